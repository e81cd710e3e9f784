// Reads each input as a texture pack in the plain-file form (header-part size, header part,
// image part), each part copied into a block of its own size: a header the check refuses
// creates nothing; one it accepts binds every entry inside the two parts, and destroying the
// pack returns every entry. The same bytes are also tried as an asynchronous-model image.

#include "PM_ModelHandle.h"
#include "PM_Texture.h"
#include "PM_TexturePack.h"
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
    static bool started = (crLog_SetOutputSink(Quiet), pmTexturePack_Startup(4, 4096), true);
    (void)started;
    if (size < 4)
        return 0;
    uint32_t headerSize = 0;
    std::memcpy(&headerSize, data, 4);
    if (uint64_t(headerSize) + 4 > size)
        headerSize = uint32_t(size - 4);
    std::vector<uint8_t> header(data + 4, data + 4 + headerSize);
    std::vector<uint8_t> images(data + 4 + headerSize, data + size);
    // More textures than the entry table holds is the fatal error of a full table, not a bad header.
    int32_t count = 0;
    if (header.size() >= 4)
        std::memcpy(&count, header.data(), 4);
    if (count > 4096)
        return 0;
    const char* reason = pmTexturePack_CheckHeader(header.data(), header.size(), images.size());
    pmTexturePack* pack = pmTexturePack_CreateFromMemorySized(header.data(), uint32_t(header.size()), images.data(),
                                                               uint32_t(images.size()));
    if ((reason == nullptr) != (pack != nullptr))
        std::abort();
    if (pack != nullptr)
    {
        const uint8_t* imageEnd = images.data() + images.size();
        for (pmTexturePackIterator it = pmTexturePackIterator_Begin(pack);
             pmTexturePackIterator_NotEqual(it, pmTexturePackIterator_End()); pmTexturePackIterator_Next(&it))
        {
            const pmTexturePackTexture* entry = pmTexturePackIterator_Get(it);
            if (entry->name < reinterpret_cast<const char*>(header.data()) ||
                entry->name + std::strlen(entry->name) >= reinterpret_cast<const char*>(header.data() + header.size()))
                std::abort();
            if (entry->imageSize > 0 && (entry->image < images.data() || entry->image + entry->imageSize > imageEnd))
                std::abort();
            (void)pmTexturePackTexture_GetInfo0(entry);
            (void)pmTexturePackTexture_GetInfo1(entry);
        }
        pmTexturePack_Destroy(pack);
    }
    if (pmTexturePack_GetEntryCount() != 0)
        std::abort();
    // The same bytes as the words of a model image (the model itself is the model fuzzer's).
    std::vector<uint8_t> image(data, data + size);
    (void)pmAsyncModel_CheckImage(image.data(), image.size());
    return 0;
}
