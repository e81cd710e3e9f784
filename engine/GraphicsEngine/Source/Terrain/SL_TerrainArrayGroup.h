/*
 * Builds, loads, streams, looks up and frees a grid of tile arrays, where tile (column, row) is
 * found by division to pick the array and by remainder to pick the slot in its table. A group
 * comes either from Create, in separately allocated blocks, or from an image, which is checked and
 * then has its records resolved. The group's m_image tells the two apart, and Free follows it.
 * Streaming fills single grid entries: BeginStreaming requests the read, EndStreaming checks and
 * links the filled buffer, and Detach followed by Release takes the array out again. A null grid
 * entry means that the array is not loaded.
 */
#pragma once
// The work shared by the terrain groups of arrays (tile geometry and splats): a group is a grid of
// arrays, an array a table of record pointers, and both live either in code-built memory or in
// in-place images (a whole group file, or one streamed array chunk). Traits name the types and the
// array's table (slTerrainArrayGroupTypes), the record's buffers and the words of the messages:
//   Group, Array, Record; Table(array); HasBuffers(record); ClearBuffers(record);
//   CreatedReserved (the reserved word of a group of Create);
//   GroupName ("slTerrainTileGeometryGroup"), ArrayName ("GeometryArray"),
//   Kind ("Geometry", as in BeginStreamingGeometryArrayForTile), kind ("geometry"),
//   ReportKeyOutside (an out-of-grid key to Begin is logged).
// Include it only where the group's member functions are defined.

#include "Clouds/SL_CloudMemory.h"
#include "Terrain/Collision/SL_TerrainFileIO.h"
#include "SL_TerrainGeometry.h"
#include "Tracing/CR_Log.h"

#include <algorithm>
#include <cstdio>
#include <string>

// The types half of a group's traits: group, array and record, and the array's table member.
template <class G, class A, class R, crRelPtr<crRelPtr<R>> A::*TableMember>
struct slTerrainArrayGroupTypes
{
    using Group = G;
    using Array = A;
    using Record = R;
    // The table is reached through a pointer to member, so the shared code works whatever name the
    // array type gives its table. The second overload serves the checks and look-ups that hold a
    // const array.
    static crRelPtr<crRelPtr<R>>& Table(A& array) { return array.*TableMember; }
    static const crRelPtr<crRelPtr<R>>& Table(const A& array) { return array.*TableMember; }
};

// Holds no data of its own: every function is static and works on the group or array passed in,
// with Traits supplying whatever differs between the kinds of group.
template <class Traits>
struct slTerrainArrayGroup
{
    using Group = typename Traits::Group;
    using Array = typename Traits::Array;
    using Record = typename Traits::Record;

    // The records of every slot of an array that holds one, in slot order.
    template <typename F>
    static void ForEachRecord(Array* array, F&& function)
    {
        // A null array is an empty grid entry, so callers can pass entries straight from the grid
        // without testing them. A record named by two slots is visited twice.
        if (array == nullptr || Traits::Table(*array).IsNull())
            return;
        // The cast keeps the product unsigned: 65535 x 65535 is 4294836225, which fits 32 unsigned
        // bits but not a signed int.
        const uint32_t count = uint32_t(array->m_tilesAcross) * array->m_tilesDown;
        for (uint32_t i = 0; i < count; ++i)
            if (Record* record = Traits::Table(*array)[i].Get())
                function(record);
    }

    // An array fresh from its image: every record's stale buffer ids cleared first, then
    // resolved, so a record that two slots name gets its buffers once.
    static void ResolveArrayFromImage(Array* array)
    {
        // This pass must finish before the next begins. In a single loop, the second visit to a
        // shared record would wipe the buffer ids that its first visit had just made.
        ForEachRecord(array, [](Record* record) { Traits::ClearBuffers(*record); });
        ForEachRecord(array, [](Record* record) { record->Resolve(); });
    }

    // Gives up the records' buffers only; the array keeps its memory and its place in the grid, so
    // its records can be resolved again later.
    static void UnresolveArray(Array* array)
    {
        ForEachRecord(array, [](Record* record) { record->Unresolve(); });
    }

    // Builds a group in allocated memory from a row-major list with one record pointer per tile of
    // the whole grid. The list may be null, and so may its entries, which leaves those slots
    // empty. Records are linked, not copied, so they must outlive the group. Returns null on bad
    // sizes or when an allocation fails.
    static Group* Create(uint32_t tilesAcross, uint32_t tilesDown, uint32_t tilesPerArrayAcross,
                         uint32_t tilesPerArrayDown, Record* const* records)
    {
        // Zero sizes would divide by zero below, and the array stores its dimensions in 16 bits,
        // hence the upper limit on tiles per array.
        if (tilesAcross == 0 || tilesDown == 0 || tilesPerArrayAcross == 0 || tilesPerArrayDown == 0 ||
            tilesPerArrayAcross > 0xFFFF || tilesPerArrayDown > 0xFFFF)
        {
            crLog_Error("%s::Create: %u x %u tiles in arrays of %u x %u cannot be made\n", Traits::GroupName,
                        tilesAcross, tilesDown, tilesPerArrayAcross, tilesPerArrayDown);
            return nullptr;
        }
        auto* group = static_cast<Group*>(slCloudMemory_Allocate(sizeof(Group)));
        if (group == nullptr)
            return nullptr;
        group->m_reserved = Traits::CreatedReserved;
        group->m_tilesAcross = tilesAcross;
        group->m_tilesDown = tilesDown;
        group->m_tilesPerArrayAcross = tilesPerArrayAcross;
        group->m_tilesPerArrayDown = tilesPerArrayDown;
        // Rounds up so that a partly filled last array is counted: 10 tiles in arrays of 4 give (4
        // + 10 - 1) / 4 = 3 arrays, the last holding 2 tiles.
        group->m_arraysAcross = (tilesPerArrayAcross + tilesAcross - 1) / tilesPerArrayAcross;
        group->m_arraysDown = (tilesPerArrayDown + tilesDown - 1) / tilesPerArrayDown;
        auto* grid = slCloudMemory_AllocateArray<crRelPtr<Array>>(group->m_arraysAcross * group->m_arraysDown);
        if (grid == nullptr)
        {
            slCloudMemory_Free(group);
            return nullptr;
        }
        slCloudMemory_Link(&group->m_arrays, grid);
        const uint32_t slots = tilesPerArrayAcross * tilesPerArrayDown;
        for (uint32_t row = 0; row < tilesDown; ++row)
            for (uint32_t column = 0; column < tilesAcross; ++column)
            {
                // With arrays of 4 x 4 and 3 arrays across, tile column 9, row 5 falls in entry 9
                // / 4 + 3 * (5 / 4) = 2 + 3 = 5.
                crRelPtr<Array>& entry =
                    grid[column / tilesPerArrayAcross + group->m_arraysAcross * (row / tilesPerArrayDown)];
                // The first tile that falls in an array creates it. Since the grid is rounded up
                // from the tile counts, each entry covers at least one tile and so gets an array,
                // even when it has no records.
                if (entry.IsNull())
                {
                    auto* array = slCloudMemory_AllocateArray<Array>(1);
                    auto* table = slCloudMemory_AllocateArray<crRelPtr<Record>>(slots);
                    if (array == nullptr || table == nullptr)
                    {
                        // This pair is not linked into the group yet, so Free cannot reach it and
                        // it is released here. Free then takes down the arrays linked so far, the
                        // grid and the group.
                        slCloudMemory_Free(array);
                        slCloudMemory_Free(table);
                        Free(group, true);
                        return nullptr;
                    }
                    // Arrays at the edge keep the full dimensions too, so slot arithmetic is the
                    // same everywhere; their slots beyond the last tile are never linked here.
                    array->m_tilesAcross = uint16_t(tilesPerArrayAcross);
                    array->m_tilesDown = uint16_t(tilesPerArrayDown);
                    slCloudMemory_Link(&Traits::Table(*array), table);
                    slCloudMemory_Link(&entry, array);
                }
                Record* record = records != nullptr ? records[size_t(row) * tilesAcross + column] : nullptr;
                // A record that already has buffers is only reported; it is still linked and the
                // build goes on.
                if (record != nullptr && Traits::HasBuffers(*record))
                    crLog_Error("%s::Create has been passed %sPtrArray with Resolved %s at %d %d. The %s must be "
                                "Unresolved before calling Create.",
                                Traits::GroupName, Traits::kind, Traits::kind, int(column), int(row), Traits::kind);
                // The remainders give the place inside the array: column 9, row 5 in arrays of 4 x
                // 4 is slot 1 + 4 * 1 = 5.
                slCloudMemory_Link(&Traits::Table(*entry)[(column % tilesPerArrayAcross) +
                                                          tilesPerArrayAcross * (row % tilesPerArrayDown)],
                                   record);
            }
        return group;
    }

    // A group of Create frees its arrays, grid and itself; one of an image unresolves every loaded
    // array (freeing arrays' own images) and frees the image only with freeImage.
    static void Free(Group* group, bool freeImage)
    {
        if (group == nullptr)
            return;
        // AdoptImage sets m_image, so this branch handles loaded groups. The group itself lies
        // inside the image, which is why nothing else is freed and why the group pointer dies with
        // the image.
        if (uint8_t* image = group->m_image.Get())
        {
            // Must come before the image is freed, because the grid, and the records of arrays
            // stored in the image, are read from that memory.
            UnresolveAll(*group);
            if (freeImage)
                slTerrainImage_Free(image);
            return;
        }
        // From here on the group is one of Create. The records were supplied by the caller and are
        // neither unresolved nor freed.
        const uint32_t arrayCount = group->m_arraysAcross * group->m_arraysDown;
        for (uint32_t i = 0; i < arrayCount; ++i)
            if (Array* array = group->m_arrays[i].Get())
            {
                // The table goes first, since its address is read from the array.
                slCloudMemory_Free(Traits::Table(*array).Get());
                slCloudMemory_Free(array);
            }
        slCloudMemory_Free(group->m_arrays.Get());
        slCloudMemory_Free(group);
    }

    // Checks one array before anything relies on its pointers. Each pointer comes from file data,
    // so its target is tested to lie within begin and end before it is read; the order of the
    // tests matters. The dimensions must match the group's, because look-ups mix the group's
    // remainders with the array's own width. A stored m_image must be null, or Release and
    // UnresolveAll would later free it as a block.
    static bool CheckArrayInImage(const Group& group, const Array* array, const uint8_t* begin, const uint8_t* end)
    {
        if (!slTerrainImage_Inside(array, sizeof(*array), begin, end, 4) ||
            array->m_tilesAcross != group.m_tilesPerArrayAcross || array->m_tilesDown != group.m_tilesPerArrayDown ||
            !array->m_image.IsNull())
            return false;
        const uint32_t slots = uint32_t(array->m_tilesAcross) * array->m_tilesDown;
        const crRelPtr<Record>* table = Traits::Table(*array).Get();
        // A table entry is 4 bytes, and the size is computed in 64 bits because 4294836225 slots
        // would need 17179344900 bytes, far beyond 32 bits.
        if (!slTerrainImage_Inside(table, uint64_t(slots) * 4, begin, end, 4))
            return false;
        // Empty slots are allowed; only records that are present must lie inside and pass their
        // own check.
        for (uint32_t i = 0; i < slots; ++i)
            if (const Record* record = table[i].Get())
                if (!slTerrainImage_Inside(record, sizeof(*record), begin, end, 4) || !record->CheckInImage(begin, end))
                    return false;
        return true;
    }

    // Checks the header, then the grid, then each array present, so that each level is known to be
    // in bounds before the next is read. Empty grid entries pass, which lets a group file leave
    // its arrays to be streamed.
    static bool CheckInImage(const Group& group, const uint8_t* begin, const uint8_t* end)
    {
        // The stored array counts must equal the same rounding up that Create uses. The sums are
        // done in 64 bits so that tile counts near the 32-bit limit do not wrap and match by
        // accident.
        if (!slTerrainImage_Inside(&group, sizeof(group), begin, end, 4) || group.m_tilesAcross == 0 ||
            group.m_tilesDown == 0 || group.m_tilesPerArrayAcross == 0 || group.m_tilesPerArrayDown == 0 ||
            group.m_tilesPerArrayAcross > 0xFFFF || group.m_tilesPerArrayDown > 0xFFFF ||
            group.m_arraysAcross !=
                (uint64_t(group.m_tilesAcross) + group.m_tilesPerArrayAcross - 1) / group.m_tilesPerArrayAcross ||
            group.m_arraysDown != (uint64_t(group.m_tilesDown) + group.m_tilesPerArrayDown - 1) / group.m_tilesPerArrayDown)
            return false;
        const uint64_t arrayCount = uint64_t(group.m_arraysAcross) * group.m_arraysDown;
        const crRelPtr<Array>* grid = group.m_arrays.Get();
        if (!slTerrainImage_Inside(grid, arrayCount * 4, begin, end, 4))
            return false;
        for (uint64_t i = 0; i < arrayCount; ++i)
            if (const Array* array = grid[i].Get())
                if (!CheckArrayInImage(group, array, begin, end))
                    return false;
        return true;
    }

    // The group of a whole image, resolved, checked and with its records resolved; null when unsound.
    static Group* AdoptImage(uint8_t* image, size_t size)
    {
        // On failure the image is not freed here; that is left to the caller, as Load owns its
        // image and LoadFromImage does not.
        auto* group = static_cast<Group*>(slTerrainImage_Resolve(image, size));
        if (group == nullptr || !slTerrainImage_Inside(group, sizeof(*group), image, image + size, 4) ||
            !CheckInImage(*group, image, image + size))
            return nullptr;
        // Set only after the checks have passed; from now on Free treats the group as one that
        // lives in an image.
        group->m_image.Set(image);
        const uint32_t arrayCount = group->m_arraysAcross * group->m_arraysDown;
        for (uint32_t i = 0; i < arrayCount; ++i)
            ResolveArrayFromImage(group->m_arrays[i].Get());
        return group;
    }

    // The memory stays the caller's, also on failure. A null image returns null without a warning,
    // while an unsound one is reported.
    static Group* LoadFromImage(void* image, size_t size)
    {
        if (image == nullptr)
            return nullptr;
        Group* group = AdoptImage(static_cast<uint8_t*>(image), size);
        if (group == nullptr)
        {
            // The counter is a static inside a template, so each kind of group counts its own
            // occurrences.
            static int32_t s_occurrence = 0;
            crLog_WarningRepeated(++s_occurrence, "%s::Load couldn't resolve to valid %s data.\n", Traits::GroupName,
                                  Traits::GroupName);
        }
        return group;
    }

    // Reads a whole group file and adopts it. On success the image lives on as the group's memory,
    // to be released through Free with freeImage set.
    static Group* Load(const std::string& name)
    {
        size_t size = 0;
        uint8_t* image = slTerrainFile_ReadAligned(name.c_str(), &size);
        if (image == nullptr)
        {
            static int32_t s_occurrence = 0;
            crLog_WarningRepeated(++s_occurrence, "%s::Load couldn't read \"%s\".\n", Traits::GroupName, name.c_str());
            return nullptr;
        }
        Group* group = AdoptImage(image, size);
        if (group == nullptr)
        {
            static int32_t s_occurrence = 0;
            crLog_WarningRepeated(++s_occurrence, "%s::Load couldn't resolve \"%s\" to valid %s data.\n",
                                  Traits::GroupName, name.c_str(), Traits::GroupName);
            // No group took the image over, so it would leak if it were not freed here.
            slTerrainImage_Free(image);
        }
        return group;
    }

    // Null means that the key lies outside, that the group has no grid, or that the array is not
    // loaded; callers that must tell these apart test the key themselves.
    static Array* GetArray(const Group& group, const slTerrainArrayKey& key)
    {
        if (key.column >= group.m_arraysAcross || key.row >= group.m_arraysDown || group.m_arrays.IsNull())
            return nullptr;
        return group.m_arrays[size_t(key.column) + size_t(group.m_arraysAcross) * key.row].Get();
    }

    static Record* GetTile(const Group& group, uint32_t column, uint32_t row)
    {
        // Tested against the tile counts, which are tighter than the grid: 10 tiles in arrays of 4
        // have slots for 12 columns, and columns 10 and 11 are refused here.
        if (column >= group.m_tilesAcross || row >= group.m_tilesDown)
            return nullptr;
        const Array* array = GetArray(group, group.KeyOfTile(column, row));
        if (array == nullptr || Traits::Table(*array).IsNull())
            return nullptr;
        return Traits::Table(*array)[(column % group.m_tilesPerArrayAcross) +
                                     size_t(array->m_tilesAcross) * (row % group.m_tilesPerArrayDown)]
            .Get();
    }

    // The read request of the named chunk of the key's array into buffer; 0 when the key lies
    // outside, the chunk is absent (silently), larger than the buffer (a repeat-limited warning)
    // or the array already loaded (fatal).
    static uint32_t BeginStreaming(const Group& group, const std::string& name, const slTerrainArrayKey& key,
                                   void* buffer, uint32_t bufferSize)
    {
        // Tested apart from GetArray, whose null would make a key outside the grid look like an
        // array still to be loaded.
        if (key.column >= group.m_arraysAcross || key.row >= group.m_arraysDown)
        {
            if (Traits::ReportKeyOutside)
                crLog_Error("%s: array %u, %u lies outside the %u x %u arrays\n", Traits::GroupName, key.column, key.row,
                            group.m_arraysAcross, group.m_arraysDown);
            return 0;
        }
        if (GetArray(group, key) != nullptr)
        {
            crLog_Fatal("%s::BeginStreaming%sArrayForTile called to stream %s array that is already loaded! Call "
                        "Is%sArrayForTileLoaded before calling this function.",
                        Traits::GroupName, Traits::Kind, Traits::kind, Traits::Kind);
            return 0;
        }
        // The size is fetched first because RequestChunk is given no buffer size, so the
        // comparison below is what keeps the read within the buffer.
        const uint32_t size = slTerrainFileIO_Get()->GetChunkSize(name.c_str());
        if (size == 0)
            return 0;
        if (size > bufferSize)
        {
            static int32_t s_occurrence = 0;
            crLog_WarningRepeated(++s_occurrence,
                                  "%s::BeginStreaming%sArrayForTile cannot stream %s array file \"%s\" because the file "
                                  "size (%d) is larger than the buffer size (%d)",
                                  Traits::GroupName, Traits::Kind, Traits::kind, name.c_str(), int(size),
                                  int(bufferSize));
            return 0;
        }
        return slTerrainFileIO_Get()->RequestChunk(name.c_str(), buffer);
    }

    // Resolves the filled buffer (a block of slTerrainImage_Allocate) as the key's array; false
    // (a repeat-limited warning, the entry stays empty) when it is not a sound array of the group.
    static bool EndStreaming(Group& group, const slTerrainArrayKey& key, void* buffer, uint32_t bufferSize)
    {
        // Stays null through each kind of failure, whether a bad key, an entry already filled, a
        // null buffer or unsound data, so that one warning and return serve them all.
        Array* array = nullptr;
        if (key.column < group.m_arraysAcross && key.row < group.m_arraysDown && GetArray(group, key) == nullptr &&
            buffer != nullptr)
        {
            const uint8_t* begin = static_cast<const uint8_t*>(buffer);
            array = static_cast<Array*>(slTerrainImage_Resolve(buffer, bufferSize));
            if (array != nullptr && !CheckArrayInImage(group, array, begin, begin + bufferSize))
                array = nullptr;
        }
        if (array == nullptr)
        {
            static int32_t s_occurrence = 0;
            crLog_WarningRepeated(++s_occurrence,
                                  "%s::EndStreaming%sArrayForTile couldn't resolve to valid %s::%s data.",
                                  Traits::GroupName, Traits::Kind, Traits::GroupName, Traits::ArrayName);
            return false;
        }
        // The buffer remains the property of whoever streamed into it: with a null m_image,
        // Release and UnresolveAll unresolve the records but free no memory.
        array->m_image.Set(nullptr);
        // The grid's 32-bit words reach arrays in buffers of the terrain image memory only.
        if (!group.m_arrays[size_t(key.column) + size_t(group.m_arraysAcross) * key.row].Set(array))
        {
            crLog_Error("%s: the buffer at %p lies beyond the reach of the group's array grid; stream into blocks "
                        "from slTerrainImage_Allocate\n",
                        Traits::GroupName, buffer);
            return false;
        }
        // Done last, once the grid entry is set, so the failures above leave no record buffers to
        // undo.
        ResolveArrayFromImage(array);
        return true;
    }

    // Empties the grid entry and hands the array over with its records still resolved. Afterwards
    // the key counts as not loaded and can be streamed again; the caller passes the array to
    // Release.
    static Array* Detach(Group& group, const slTerrainArrayKey& key)
    {
        Array* array = GetArray(group, key);
        if (array != nullptr)
            group.m_arrays[size_t(key.column) + size_t(group.m_arraysAcross) * key.row].Set(nullptr);
        return array;
    }

    // Does not touch any grid, so an array still in one must be detached first. An array that owns
    // an image is gone after this call; for a streamed one the buffer may be reused once its
    // records are unresolved.
    static void Release(Array* array)
    {
        if (array == nullptr)
            return;
        UnresolveArray(array);
        if (uint8_t* image = array->m_image.Get())
            slTerrainImage_Free(image);
    }

    // Unlike ResolveArrayFromImage, this does not clear the buffer ids first, since records of a
    // running group may hold live ones that would be lost.
    static void ResolveAll(Group& group)
    {
        const uint32_t arrayCount = group.m_arraysAcross * group.m_arraysDown;
        for (uint32_t i = 0; i < arrayCount; ++i)
            ForEachRecord(group.m_arrays[i].Get(), [](Record* record) { record->Resolve(); });
    }

    // Arrays without an image of their own stay in the grid, ready for ResolveAll; only images
    // owned by single arrays are freed.
    static void UnresolveAll(Group& group)
    {
        const uint32_t arrayCount = group.m_arraysAcross * group.m_arraysDown;
        for (uint32_t i = 0; i < arrayCount; ++i)
            if (Array* array = group.m_arrays[i].Get())
            {
                UnresolveArray(array);
                if (uint8_t* image = array->m_image.Get())
                {
                    // Cleared before the free, because the array holding this field may lie inside
                    // the very image being released.
                    array->m_image.Set(nullptr);
                    slTerrainImage_Free(image);
                }
            }
    }

    // The tools' check of every array chunk (named by chunkName(column, row)) against a budget in
    // bytes; label names the budget ("Geometry Lod(0)", "Splats(D)") in the "[TerrainValidation]" texts.
    template <typename ChunkName>
    static bool ValidateStreamingBudget(const Group& group, const char* label, ChunkName&& chunkName, uint32_t budget,
                                        slTerrainReporter info, slTerrainReporter error)
    {
        // Longer messages, for instance with a very long chunk name, are cut to fit by snprintf.
        char text[1024];
        bool failed = false;
        uint32_t largest = 0;
        for (uint32_t row = 0; row < group.m_arraysDown; ++row)
            for (uint32_t column = 0; column < group.m_arraysAcross; ++column)
            {
                const std::string name = chunkName(column, row);
                // Only the size is asked for, so the check loads no chunk. A size of 0 is taken as
                // a missing file and fails the check just as an oversized chunk does.
                const uint32_t size = slTerrainFileIO_Get()->GetChunkSize(name.c_str());
                largest = std::max(largest, size);
                // The region is given in tiles with an exclusive end: column 2 in arrays of 4
                // reads as 8 to 12, even if the terrain stops at tile 10.
                if (size == 0)
                    std::snprintf(text, sizeof(text), "[TerrainValidation] Missing file \"%s\"", name.c_str());
                else if (size > budget)
                    std::snprintf(text, sizeof(text),
                                  "[TerrainValidation] %s budget. Region (%i,%i)-(%i,%i). Size %.2fMB, Limit %.2fMB",
                                  label, int(column * group.m_tilesPerArrayAcross), int(row * group.m_tilesPerArrayDown),
                                  int((column + 1) * group.m_tilesPerArrayAcross),
                                  int((row + 1) * group.m_tilesPerArrayDown), slTerrainGeometry_Megabytes(size),
                                  slTerrainGeometry_Megabytes(budget));
                else
                    continue;
                // The loop carries on after a failure, so one run reports each missing or
                // oversized chunk.
                failed = true;
                if (error != nullptr)
                    error(text);
            }
        if (failed)
            return false;
        std::snprintf(text, sizeof(text), "[TerrainValidation] %s budget. Maximum Size: %.2fMB", label,
                      slTerrainGeometry_Megabytes(largest));
        // Either reporter may be null; the texts are then dropped, but the result is the same.
        if (info != nullptr)
            info(text);
        return true;
    }
};
