// twmission: generated missions as mission text.
//   twmission furball <n> <folder>    writes <folder>/furball_<n>/ (n even, 8 to 4096)
// Exit status: 0 written, 1 failed, 2 bad usage.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "MT_Furball.h"

int main(int argc, char** argv)
{
    if (argc != 4 || std::strcmp(argv[1], "furball") != 0)
    {
        std::fprintf(stderr, "usage: twmission furball <count> <folder>\n");
        return 2;
    }
    char* end = nullptr;
    const long count = std::strtol(argv[2], &end, 10);
    if (end == argv[2] || *end != '\0')
    {
        std::fprintf(stderr, "twmission: the count '%s' is not a number\n", argv[2]);
        return 2;
    }
    std::string error;
    if (count < mtFurball_MinCount || count > mtFurball_MaxCount ||
        !mtFurball_Write(int32_t(count), argv[3], &error))
    {
        std::fprintf(stderr, "twmission: %s\n",
                     error.empty() ? "the count must be an even number from 8 to 4096" : error.c_str());
        return 1;
    }
    return 0;
}
