// Feeds each input to the terrain bounding hierarchy reader, then culls what it accepts against a
// view that holds everything and one that holds a corner: the walk must end, inside the node
// array, and never write past the result array.

#include "FZ_InPlaceImage.h"
#include "Terrain/SL_TerrainBoundingHierarchy.h"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t* image = fzCopyToImageBlock(data, size);
    if (image == nullptr)
        return 0;
    slTerrainBoundingHierarchy* hierarchy = slTerrainBoundingHierarchy::LoadFromImage(image, size);
    if (hierarchy == nullptr)
    {
        mem_Free(image);
        return 0;
    }
    maPlane everything[6], corner[6];
    for (int i = 0; i < 6; ++i)
    {
        const float sign = i % 2 == 0 ? 1.0f : -1.0f;
        const maVector3D axis(i / 2 == 0 ? sign : 0.0f, i / 2 == 1 ? sign : 0.0f, i / 2 == 2 ? sign : 0.0f);
        everything[i] = maPlane{axis, 1e30f};
        corner[i] = maPlane{axis, i % 2 == 0 ? 0.0f : 100.0f};
    }
    uint16_t indices[17];
    for (const maPlane* planes : {everything, corner})
        for (uint32_t capacity : {1u, 16u})
        {
            indices[capacity] = 0xBEEF;
            const uint32_t count = hierarchy->Cull(indices, capacity, planes);
            if (count > capacity || indices[capacity] != 0xBEEF)
                std::abort();
            for (uint32_t i = 0; i < count; ++i)
                if (indices[i] >= hierarchy->GetNodeCount())
                    std::abort();
        }
    slTerrainBoundingHierarchy::Free(hierarchy);
    return 0;
}
