// Feeds each input to the WAV reader of the voice capture source ("-voicecapture <file>"): a file
// it takes holds at most half its size in samples, and looped through the capture device into
// the voice input its frames read back whole; a file it refuses gives a reason.

#include "Network/Voice/NG_VoiceInput.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
double s_now = 0.0;
double Now()
{
    return s_now;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<int16_t> samples;
    std::string error;
    if (!ngVoiceWav_Parse(data, size, samples, error))
    {
        if (error.empty())
            abort();
        return 0;
    }
    if (samples.size() > size / 2)
        abort();
    if (samples.empty())
        return 0;
    s_now = 0.0;
    ngVoiceLoopCapture device(samples, &Now);
    ngLinuxVoiceInput input(&device);
    if (!input.Open())
        abort();
    uint8_t frame[480];
    for (int step = 1; step <= 8; ++step)
    {
        s_now = step * 0.03;
        while (input.GetBytesAvailable() >= sizeof(frame))
            if (input.Read(frame, sizeof(frame)) != sizeof(frame))
                abort();
    }
    return 0;
}
