// Feeds each input to the fire pool's checkpoint reader over a pool holding a few fires: a refused
// image must leave the pool exactly as it was, an accepted one must save back to the same bytes.
#include "Graphics/Simulation/Effects/GFX_Fires.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gfxFires_Startup();
    for (int32_t i = 0; i < 5; ++i)
        gfxFires_StartFire(maVector3D(float(i), 0.0f, 0.0f), i);
    gfxFires_PutOutFire(2);
    std::vector<uint8_t> before(gfxFires_GetSaveSize());
    gfxFires_Save(before.data(), uint32_t(before.size()));
    const uint32_t length = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(size);
    const bool loaded = gfxFires_Load(data, length);
    std::vector<uint8_t> after(gfxFires_GetSaveSize());
    gfxFires_Save(after.data(), uint32_t(after.size()));
    if (!loaded && after != before)
        std::abort();
    if (loaded)
    {
        // An accepted image saves back to what was read, apart from the bytes after each active
        // flag and the effect words, which are written 0.
        if (after.size() != size)
            std::abort();
        std::vector<uint8_t> expected(data, data + size);
        for (uint32_t i = 0; i < uint32_t(gfxFires_PoolSize); ++i)
        {
            uint8_t* record = expected.data() + 4 + size_t(i) * gfxFires_RecordBytes;
            std::memset(record + 1, 0, 3);
            std::memset(record + 16, 0, 4);
        }
        if (after != expected)
            std::abort();
    }
    gfxFires_Shutdown();
    return 0;
}
