#pragma once
// The in-place images of a terrain group of arrays (tile geometry or splats, records with the same
// seven words, array grid and image word): the group with the arrays it holds, or one array. A
// group built without its arrays has every grid word cleared while it is built (a streamed group's
// file), then put back.

#include "Clouds/SL_CloudMemory.h"
#include "InPlaceData/CR_InPlaceData.h"

#include <cstdint>
#include <vector>

inline uint8_t* slTerrainGroup_TakeImage(crInPlaceDataBuilder& builder, uint32_t* size)
{
    uint32_t bytes = 0;
    uint8_t* image = builder.GetImage(crInPlaceData_LittleEndian, &bytes);
    if (size != nullptr)
        *size = bytes;
    return image;
}

// Serialise registers one array's members and serialises its table.
template <class Group, class Array, void (*Serialise)(crInPlaceDataBuilder&, Array&)>
uint8_t* slTerrainGroup_BuildImage(Group* group, bool withArrays, uint32_t* size)
{
    if (group == nullptr)
        return nullptr;
    const uint32_t arrayCount = group->m_arraysAcross * group->m_arraysDown;
    crRelPtr<Array>* grid = group->m_arrays.Get();
    std::vector<Array*> arrays(arrayCount, nullptr);
    for (uint32_t i = 0; i < arrayCount; ++i)
    {
        arrays[i] = grid[i].Get();
        if (!withArrays)
            grid[i].Set(nullptr);
    }
    crInPlaceDataBuilder builder;
    builder.SerialiseRoot(group, [&](crInPlaceDataBuilder& b, Group& g) {
        b.AddMembers32(&g.m_reserved, 7);
        b.SerialisePointer(
            &g.m_arrays, grid, arrayCount, 4,
            [](crInPlaceDataBuilder& inner, void* elements, uint32_t count, uint32_t, void*) {
                auto* words = static_cast<crRelPtr<Array>*>(elements);
                for (uint32_t i = 0; i < count; ++i)
                {
                    Array* array = words[i].Get();
                    inner.SerialisePointer(
                        &words[i], array, array != nullptr ? 1u : 0u, sizeof(Array),
                        [](crInPlaceDataBuilder& a, void* e, uint32_t, uint32_t, void*) {
                            Serialise(a, *static_cast<Array*>(e));
                        },
                        nullptr);
                }
            },
            nullptr);
    });
    uint8_t* image = slTerrainGroup_TakeImage(builder, size);
    for (uint32_t i = 0; i < arrayCount; ++i)
        slCloudMemory_Link(&grid[i], arrays[i]);
    return image;
}

template <class Array, void (*Serialise)(crInPlaceDataBuilder&, Array&)>
uint8_t* slTerrainGroup_BuildArrayImage(Array* array, uint32_t* size)
{
    if (array == nullptr)
        return nullptr;
    crInPlaceDataBuilder builder;
    builder.SerialiseRoot(array, [](crInPlaceDataBuilder& b, Array& a) { Serialise(b, a); });
    return slTerrainGroup_TakeImage(builder, size);
}
