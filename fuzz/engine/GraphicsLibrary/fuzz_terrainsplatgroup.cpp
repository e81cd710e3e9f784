// Feeds each input to the splat group readers: as a group image, and as the array chunk of the
// 4 x 4 tiles' array (1, 1) of a group in arrays of 2 x 2. Whatever they accept must be drawable:
// every record's indices name its vertices and its arrays lie inside the image.

#include "FZ_InPlaceImage.h"
#include "FZ_NullDevice.h"
#include "FZ_SplatData.h"

namespace
{
void fzCheckSplatGroup(const slTerrainTileSplatGroup* group)
{
    for (uint32_t row = 0; row < group->m_tilesDown && row < 64; ++row)
        for (uint32_t column = 0; column < group->m_tilesAcross && column < 64; ++column)
            fzCheckSplat(group->GetTile(column, row));
}

// A group image of 4 x 4 tiles in arrays of 2 x 2 with an empty grid, in the terrain image memory.
uint8_t* fzEmptySplatGroupImage(size_t* size)
{
    slTerrainTileSplatGroup* group = slTerrainTileSplatGroup::Create(4, 4, 2, 2, nullptr);
    uint32_t bytes = 0;
    uint8_t* built = slTerrainTileSplatGroup_BuildGroupImage(group, false, &bytes);
    slTerrainTileSplatGroup::Free(group);
    uint8_t* image = built != nullptr ? slTerrainImage_Allocate(bytes) : nullptr;
    if (image != nullptr)
        std::memcpy(image, built, bytes);
    mem_Free(built);
    *size = bytes;
    return image;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fzNullDevice())
        return 0;
    if (uint8_t* image = fzCopyToImageBlock(data, size))
    {
        if (slTerrainTileSplatGroup* group = slTerrainTileSplatGroup::LoadFromImage(image, size))
        {
            fzCheckSplatGroup(group);
            slTerrainTileSplatGroup::Free(group, true);
        }
        else
            mem_Free(image);
    }
    // Streamed arrays live in blocks of the terrain image memory, which the group's grid reaches.
    size_t groupSize = 0;
    uint8_t* groupImage = fzEmptySplatGroupImage(&groupSize);
    uint8_t* chunk = size > 0 ? slTerrainImage_Allocate(size) : nullptr;
    slTerrainTileSplatGroup* group = slTerrainTileSplatGroup::LoadFromImage(groupImage, groupSize);
    if (group != nullptr && chunk != nullptr)
    {
        std::memcpy(chunk, data, size);
        if (group->EndStreamingSplatArrayForTile({1, 1}, chunk, uint32_t(size)))
            fzCheckSplatGroup(group);
        slTerrainTileSplatGroup::ReleaseSplatArray(group->DetachSplatArrayForTile({1, 1}));
    }
    if (group != nullptr)
        slTerrainTileSplatGroup::Free(group, true);
    else
        slTerrainImage_Free(groupImage);
    slTerrainImage_Free(chunk);
    return 0;
}
