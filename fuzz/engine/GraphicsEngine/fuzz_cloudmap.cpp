// Feeds each input to the cloud density map loader as a loaded file; a map it accepts must
// sample every channel and walk its sample table without reading outside itself.

#include "Debugging/CR_Debug.h"
#include "FZ_InPlaceImage.h"
#include "SL_CloudDensityMap.h"

#include <cstdint>

namespace
{
volatile float s_fuzzCloudMapSink = 0.0f;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A wrong version is fatal by design: here it only returns.
    static bool quiet = (crDebug_SetFatalErrorHandler([](const char*, va_list, void*) {}, nullptr), true);
    (void)quiet;
    uint8_t* image = fzCopyToImageBlock(data, size);
    if (image == nullptr || size > UINT32_MAX)
    {
        mem_Free(image);
        return 0;
    }
    slCloudDensityMap* map = slCloudDensityMap::LoadImage(image, uint32_t(size), "fuzz.cdm.w32");
    if (map == nullptr)
        return 0;
    float sum = 0.0f;
    for (uint8_t c = 0; c < map->GetChannelCount(); ++c)
    {
        sum += map->SampleBilinear(0.3f, 0.7f, c) + map->SampleBilinear(1.0f, 1.0f, c);
        sum += map->GetValue(map->GetWidth() - 1, map->GetHeight() - 1, c);
        for (uint32_t i = 0; i < map->GetSampleCount(c); i += 4099)
        {
            float u, v;
            map->GetSample(i, c, &u, &v);
            sum += map->SampleHeightRatio(u, v, c, 0.1f);
        }
    }
    slCloudDensityMap::Release(map);
    s_fuzzCloudMapSink = sum;
    return 0;
}
