// Reads each input as a placeholder UI movie file. A movie that reads has a caption no longer
// than the limit and free of zero bytes; a refused one names its reason and keeps the movie as
// it was.

#include "FrontEnd/FE_QuillaneSystem.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    muloMovie movie;
    movie.background = 0x12345678u;
    char error[128] = {};
    if (muloMovie_Parse(data, size, &movie, error, sizeof(error)))
    {
        const size_t length = std::strlen(movie.caption.c_str());
        if (length > muloMovie_MaxCaption || length + 17 != size)
            std::abort();
    }
    else if (error[0] == '\0' || movie.background != 0x12345678u)
        std::abort();
    return 0;
}
