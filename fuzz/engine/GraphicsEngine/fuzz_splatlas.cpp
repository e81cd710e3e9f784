// Feeds each input to the splatlas file reader. A refused input changes nothing; an accepted one
// writes back to bytes that read the same.

#include "Terrain/SL_TerrainSplatlas.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    slSplatlas atlas(4, 4);
    if (!atlas.LoadFromMemory(data, size))
    {
        if (atlas.GetEntryCount() != 0 || atlas.GetWidth() != 4)
            std::abort();
        return 0;
    }
    std::vector<uint8_t> saved;
    atlas.SaveToMemory(&saved);
    slSplatlas again;
    if (!again.LoadFromMemory(saved.data(), saved.size()) || again.GetEntryCount() != atlas.GetEntryCount() ||
        again.GetLayerCount() != atlas.GetLayerCount())
        std::abort();
    for (size_t i = 0; i < atlas.GetEntryCount(); ++i)
        if (again.GetEntry(i)->name != atlas.GetEntry(i)->name || again.GetEntry(i)->layer != atlas.GetEntry(i)->layer)
            std::abort();
    return 0;
}
