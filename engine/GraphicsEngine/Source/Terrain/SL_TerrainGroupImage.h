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

// Serialises the table of count self-relative words at word (pointing at table), each word's
// target (one T or none) by Serialise.
template <class T, auto Serialise>
void slTerrainGroup_SerialiseTable(crInPlaceDataBuilder& builder, crRelPtr<crRelPtr<T>>* word, crRelPtr<T>* table,
                                   uint32_t count)
{
    builder.SerialisePointer(
        word, table, count, 4,
        [](crInPlaceDataBuilder& inner, void* elements, uint32_t n, uint32_t, void*) {
            auto* words = static_cast<crRelPtr<T>*>(elements);
            for (uint32_t i = 0; i < n; ++i)
            {
                T* target = words[i].Get();
                inner.SerialisePointer(
                    &words[i], target, target != nullptr ? 1u : 0u, sizeof(T),
                    [](crInPlaceDataBuilder& t, void* e, uint32_t, uint32_t, void*) { Serialise(t, *static_cast<T*>(e)); },
                    nullptr);
            }
        },
        nullptr);
}

// One array of a group (Traits as for slTerrainArrayGroup): its two dimensions and its table, each
// record by SerialiseRecord.
template <class Traits, auto SerialiseRecord>
void slTerrainGroup_SerialiseArray(crInPlaceDataBuilder& builder, typename Traits::Array& array)
{
    builder.AddMember16(&array.m_tilesAcross);
    builder.AddMember16(&array.m_tilesDown);
    slTerrainGroup_SerialiseTable<typename Traits::Record, SerialiseRecord>(
        builder, &Traits::Table(array), Traits::Table(array).Get(), uint32_t(array.m_tilesAcross) * array.m_tilesDown);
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
        slTerrainGroup_SerialiseTable<Array, Serialise>(b, &g.m_arrays, grid, arrayCount);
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
