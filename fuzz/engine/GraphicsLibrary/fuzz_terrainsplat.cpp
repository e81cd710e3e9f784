// Feeds each input to the reader of a tile's splat data (a ".tsd" hunk). Whatever it accepts must
// be drawable: every index names a vertex and the arrays lie inside what was read.

#include "FZ_InPlaceImage.h"
#include "FZ_NullDevice.h"
#include "FZ_SplatData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fzNullDevice())
        return 0;
    static bool quiet = (crLog_SetOutputSink([](const char*) {}), true);
    (void)quiet;
    slSplatData* splat = slSplatData::LoadFromMemory(data, size);
    fzCheckSplat(splat);
    slSplatData::Destroy(splat);
    return 0;
}
