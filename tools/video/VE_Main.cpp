// twvideo: encodes a test-pattern video.
//   twvideo <out.wmv> [width height frames fps [codec [sound rate]]]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "VE_Encoder.h"

int main(int argc, char** argv)
{
    // The four numbers come together or not at all, so counts of 3 to 5 are refused.
    if (argc != 2 && argc != 6 && argc != 7 && argc != 8)
    {
        std::fprintf(stderr, "usage: twvideo <out.wmv> [width height frames fps [codec [sound rate]]]\n");
        return 2;
    }
    veVideoSpec spec;
    // Without the numbers, the defaults of veVideoSpec stand.
    if (argc >= 6)
    {
        spec.width = std::atoi(argv[2]);
        spec.height = std::atoi(argv[3]);
        spec.frames = std::atoi(argv[4]);
        spec.framesPerSecond = std::atoi(argv[5]);
    }
    if (argc >= 7)
        spec.codec = argv[6];
    // Text that is not a number reads as 0, which means no sound track.
    if (argc == 8)
        spec.audioRate = std::atoi(argv[7]);
    std::string error;
    // Exit code 1 marks a failed encode, 2 a wrong command line.
    if (!veEncoder_WriteVideo(argv[1], spec, veTestPattern, &error))
    {
        std::fprintf(stderr, "twvideo: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
