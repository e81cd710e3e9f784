// Reads each input as a DDS file: a file the reader accepts has every surface inside the
// data and writes back to the same bytes it was read from; the texture loader (without a
// device) either fills a record or leaves it without a device texture.

#include "PM_DDS.h"
#include "PM_Texture.h"
#include "Tracing/CR_Log.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
void Quiet(const char*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = (crLog_SetOutputSink(Quiet), true);
    (void)started;
    pmDdsImage image;
    const char* reason = nullptr;
    if (pmDds_Parse(data, size, &image, &reason))
    {
        if (image.data != data + pmDds_HeaderSize || image.dataSize > size - pmDds_HeaderSize)
            std::abort();
        for (uint32_t face = 0; face < image.faces; ++face)
            for (uint32_t level = 0; level < image.levels; ++level)
            {
                const size_t offset = pmDds_SurfaceOffset(image, face, level);
                const size_t bytes = pmDds_LevelSize(image.format, pmDds_MipSize(image.width, level),
                                                     pmDds_MipSize(image.height, level)) *
                                     (image.volume ? pmDds_MipSize(image.depth, level) : 1);
                if (offset + bytes > image.dataSize)
                    std::abort();
            }
        std::vector<uint8_t> written;
        if (!image.volume && pmDds_Write(image, &written))
        {
            pmDdsImage again;
            if (!pmDds_Parse(written.data(), written.size(), &again, nullptr) || again.format != image.format ||
                again.width != image.width || again.height != image.height || again.levels != image.levels ||
                again.faces != image.faces || again.dataSize != image.dataSize ||
                std::memcmp(again.data, image.data, image.dataSize) != 0)
                std::abort();
        }
    }
    else if (reason == nullptr)
        std::abort();
    pmTexture* texture = pmTexture_CreateNamed("fuzz");
    const int32_t loaded = pmTexture_LoadFromMemory(texture, data, size);
    if (loaded != pmTexture_IsGood(texture))
        std::abort();
    pmTexture_Destroy(texture);
    return 0;
}
