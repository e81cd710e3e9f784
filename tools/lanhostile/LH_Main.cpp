// twlanhostile --target a.b.c.d:port [--target ...] [--seed N] [--seconds S] [--rate R] [--count N]
//              [--source a.b.c.d]
// Sends bad datagrams (random bytes, transport-framed packets with random commands and fields, LAN
// discovery requests and answers with random fields) to the targets for the given time (20 s by
// default) at the given rate (200 a second by default, at most 5000); the same seed sends the
// same datagrams in the same order. Prints what it sent; exits 0, 2 for bad arguments, 1 when
// it cannot send at all.
#include "LH_Hostile.h"

#include <cstdio>

int main(int argc, char** argv)
{
    lhOptions options;
    std::string error;
    if (!lhParseArguments(argc, argv, &options, &error))
    {
        std::fprintf(stderr, "twlanhostile: %s\n", error.c_str());
        std::fprintf(stderr, "usage: twlanhostile --target a.b.c.d:port [--target ...] [--seed N] [--seconds S] "
                             "[--rate R] [--count N] [--source a.b.c.d]\n");
        return 2;
    }
    lhCounts counts;
    if (!lhRun(options, &counts, &error))
    {
        std::fprintf(stderr, "twlanhostile: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", lhSummary(options, counts).c_str());
    return 0;
}
