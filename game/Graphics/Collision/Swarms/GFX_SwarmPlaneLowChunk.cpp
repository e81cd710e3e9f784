/*
 * Turns one plane chunk, a flat run of bytes, into typed views of the tables inside it. Open reads
 * counts and offsets from the header words, has a ChunkReader turn them into arrays, blocks and
 * group tables, and then checks the stored node indices against the node count of their level.
 * Nothing is copied except a few scalars, the sphere and the name pointers, so the caller's buffer
 * must outlive the object and whatever was taken from it. The group table accessors read without
 * bounds checks of their own and rely on the checks made while opening.
 */
#include "Graphics/Collision/Swarms/GFX_SwarmPlaneLowChunk.h"

#include <algorithm>
#include <cstdio>

namespace
{
// Marks "no node" in the lists that allow it. Node counts are kept below this value, so it can
// never be a real index.
constexpr uint16_t NoNode = 0xFFFF;

// Reads checked words and ranges of one chunk; the first failure is kept.
class ChunkReader
{
public:
    ChunkReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    // A failure sticks, so a caller can make several reads in a row and test once afterwards.
    bool Ok() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }

    // Returns false so that a bool method can fail and return in one statement. Later failures are
    // dropped because they may merely follow from the zeros returned after the first.
    bool Fail(const char* what, uint64_t offset)
    {
        if (m_error.empty())
        {
            char text[160];
            std::snprintf(text, sizeof(text), "%s at offset %llu does not fit the chunk of %zu bytes", what,
                          static_cast<unsigned long long>(offset), m_size);
            m_error = text;
        }
        return false;
    }

    // Written as a subtraction because offset + bytes could wrap. The first test keeps m_size -
    // offset from going below zero. With a size of 100, 4 bytes at 96 fit and 4 bytes at 97 do
    // not.
    bool Fits(uint64_t offset, uint64_t bytes) const { return offset <= m_size && bytes <= m_size - offset; }

    uint32_t Word(uint64_t offset)
    {
        if (!Fits(offset, 4))
        {
            Fail("a word", offset);
            // The zero stands in for the failed read; used as a count or size it gives an empty
            // view.
            return 0;
        }
        uint32_t value;
        // Copied rather than dereferenced, as the offset may not be aligned for the type.
        std::memcpy(&value, m_data + offset, 4);
        return value;
    }
    uint16_t Half(uint64_t offset)
    {
        if (!Fits(offset, 2))
        {
            Fail("a half word", offset);
            return 0;
        }
        uint16_t value;
        std::memcpy(&value, m_data + offset, 2);
        return value;
    }

    template <typename T>
    gfxChunkArray<T> Array(const char* what, uint32_t offset, uint32_t count)
    {
        gfxChunkArray<T> array;
        // An empty table is accepted whatever its offset says, since that offset is never used.
        if (count == 0)
            return array;
        // The product is taken in 64 bits: 0x40000000 four-byte items would wrap to 0 in 32 bits
        // and pass.
        if (!Fits(offset, uint64_t(count) * sizeof(T)))
        {
            Fail(what, offset);
            return array;
        }
        array.data = m_data + offset;
        array.count = count;
        return array;
    }

    gfxChunkBlock Block(const char* what, uint32_t offset, uint32_t size)
    {
        gfxChunkBlock block;
        if (size == 0)
            return block;
        if (!Fits(offset, size))
        {
            Fail(what, offset);
            return block;
        }
        block.data = m_data + offset;
        block.size = size;
        return block;
    }

    // count NUL-terminated names from offset.
    bool Names(uint32_t offset, uint32_t count, std::vector<const char*>* out)
    {
        out->clear();
        uint64_t at = offset;
        for (uint32_t i = 0; i < count; ++i)
        {
            if (at >= m_size)
                return Fail("a node name", at);
            // The search stops at the end of the chunk, so a last name without its terminator is a
            // failure and not a read past the buffer.
            const void* end = std::memchr(m_data + at, 0, m_size - size_t(at));
            if (end == nullptr)
                return Fail("a node name", at);
            out->push_back(reinterpret_cast<const char*>(m_data + at));
            // The next name starts one byte after the terminator: "ab" at 10 ends at 12, so the
            // next begins at 13.
            at = uint64_t(static_cast<const uint8_t*>(end) - m_data) + 1;
        }
        return true;
    }

    // A group table at tableOffset with groupCount groups; every list must fit.
    gfxSwarmPlaneGroupTable Groups(uint64_t tableOffset, uint32_t groupCount)
    {
        // The table starts with one 16-bit byte offset per group, counted from the table's start.
        // Each leads to a list: a 16-bit count, then that many nodes. The result stays empty until
        // all lists have passed.
        gfxSwarmPlaneGroupTable table;
        if (groupCount == 0)
            return table;
        if (groupCount > NoNode || !Fits(tableOffset, uint64_t(groupCount) * 2))
        {
            Fail("a group table", tableOffset);
            return table;
        }
        // Grows to the furthest byte used, as lists may come in any order. With two groups the
        // offsets take 4 bytes; a list at offset 4 with 3 nodes ends at 4 + 2 + 6 = 12.
        uint64_t extent = uint64_t(groupCount) * 2;
        for (uint32_t group = 0; group < groupCount; ++group)
        {
            const uint16_t listOffset = Half(tableOffset + group * 2u);
            // Even offsets keep the lists on whole 16-bit words, which a copy of the table as
            // words depends on.
            if (listOffset % 2 != 0)
            {
                Fail("an odd group list offset", tableOffset + listOffset);
                return table;
            }
            const uint16_t count = Half(tableOffset + listOffset);
            // Ok is tested too because a failed Half returns 0, which would look like an empty
            // list.
            if (!Ok() || !Fits(tableOffset + listOffset, 2 + uint64_t(count) * 2))
            {
                Fail("a group list", tableOffset + listOffset);
                return table;
            }
            extent = std::max<uint64_t>(extent, uint64_t(listOffset) + 2 + uint64_t(count) * 2);
        }
        table.data = m_data + tableOffset;
        table.groupCount = groupCount;
        table.byteSize = uint32_t(extent);
        return table;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    std::string m_error;
};

// Does no bounds check; the offset must lie in a table that Groups has accepted.
uint16_t ReadHalf(const uint8_t* data, uint32_t offset)
{
    uint16_t value;
    std::memcpy(&value, data + offset, 2);
    return value;
}

// Every node of a list names a node of the level (0xFFFF too when allowNone).
bool NodesInRange(const gfxChunkArray<uint16_t>& nodes, uint32_t nodeCount, bool allowNone)
{
    for (uint32_t i = 0; i < nodes.count; ++i)
    {
        const uint16_t node = nodes[i];
        if (node >= nodeCount && !(allowNone && node == NoNode))
            return false;
    }
    return true;
}

// No list entry may be 0xFFFF here, since node counts stay below it. A table without groups
// passes.
bool GroupNodesInRange(const gfxSwarmPlaneGroupTable& table, uint32_t nodeCount)
{
    for (uint32_t group = 0; group < table.groupCount; ++group)
    {
        for (uint32_t i = 0; i < table.GetGroupSize(group); ++i)
        {
            if (table.GetNode(group, i) >= nodeCount)
                return false;
        }
    }
    return true;
}

bool LevelNodesInRange(const gfxSwarmPlaneLevelTables& t)
{
    const uint32_t n = t.nodeCount;
    // Just the nearest-node sources and the hierarchy may hold 0xFFFF, there meaning no source or
    // no parent.
    bool ok = NodesInRange(t.bladeNodes, n, false) && NodesInRange(t.propellerLocatorNodes, n, false) &&
              NodesInRange(t.spinnerNodes, n, false) && NodesInRange(t.nearestNodeSources, n, true) &&
              NodesInRange(t.hiddenNodes[0], n, false) && NodesInRange(t.hiddenNodes[1], n, false) &&
              NodesInRange(t.highlightNodes, n, false) && NodesInRange(t.hierarchy, n, true) &&
              GroupNodesInRange(t.groupsG1, n) && GroupNodesInRange(t.groupsG2, n);
    for (uint32_t i = 0; i < t.turretPairs.count && ok; ++i)
        ok = t.turretPairs[i].yaw < n && t.turretPairs[i].pitch < n;
    // A parent chain must end: parents come before their children.
    for (uint32_t i = 0; i < t.hierarchy.count && ok; ++i)
        ok = t.hierarchy[i] == NoNode || t.hierarchy[i] < i;
    // An empty hierarchy passes, as on the levels for which Open reads none. Otherwise node 5 may
    // have parent 4 or none, but not 5 or 7, so a walk up the parents cannot loop.
    return ok;
}
}  // namespace

// Follows the group's offset to its list and reads the count there. An unknown group has size 0,
// which also makes GetNode return 0xFFFF for it.
uint32_t gfxSwarmPlaneGroupTable::GetGroupSize(uint32_t group) const
{
    if (group >= groupCount)
        return 0;
    return ReadHalf(data, ReadHalf(data, group * 2u));
}

uint16_t gfxSwarmPlaneGroupTable::GetNode(uint32_t group, uint32_t index) const
{
    if (index >= GetGroupSize(group))
        return NoNode;
    // Skips the count: index 2 of a list at offset 12 is read at 12 + 2 + 4 = 18.
    return ReadHalf(data, ReadHalf(data, group * 2u) + 2u + index * 2u);
}

// The copy keeps the layout, so stored offsets are still in bytes and must be halved to index the
// words.
std::vector<uint16_t> gfxSwarmPlaneGroupTable::CopyWords() const
{
    std::vector<uint16_t> words((byteSize + 1) / 2, 0);
    if (byteSize != 0)
        std::memcpy(words.data(), data, byteSize);
    return words;
}

// On failure the object is left empty and error, when given, receives the first problem; on
// success error is not touched.
bool gfxSwarmPlaneLowChunk::Open(const uint8_t* data, size_t size, std::string* error)
{
    *this = gfxSwarmPlaneLowChunk();
    ChunkReader reader(data, size);
    if (data == nullptr || size < gfxSwarmPlaneLowChunk_HeaderWords * 4)
    {
        if (error != nullptr)
            *error = "the chunk is shorter than its header";
        return false;
    }
    auto word = [&](uint32_t index) { return reader.Word(uint64_t(index) * 4); };

    m_largestNodeCount = word(0);
    // The largest count allowed is 0xFFFE, which keeps 0xFFFF free as the marker.
    if (m_largestNodeCount >= NoNode)
        reader.Fail("the node count", 0);
    for (int32_t i = 0; i < 3; ++i)
        m_models[i] = reader.Block("a level model", word(1 + 2 * i), word(2 + 2 * i));
    for (int32_t i = 0; i < 2; ++i)
    {
        const uint32_t base = 7 + 6 * uint32_t(i);
        SubModel& sub = m_subModels[i];
        sub.model = reader.Block("an animated sub-model", word(base), word(base + 1));
        // An absent or rejected sub-model leaves its skeleton and animation pointers unset.
        if (sub.model.size != 0)
        {
            const uint32_t skeleton = word(base + 2);
            const uint32_t animation = word(base + 4);
            if (!reader.Fits(skeleton, 4) || !reader.Fits(animation, 4))
                reader.Fail("a sub-model's skeleton or animation", skeleton);
            else
            {
                sub.skeleton = data + skeleton;
                sub.animation = data + animation;
            }
        }
    }
    m_collision = reader.Block("the collision mesh", word(19), word(20));

    for (uint32_t level = 0; level < gfxSwarmPlaneLowChunk_LevelCount && reader.Ok(); ++level)
    {
        gfxSwarmPlaneLevelTables& tables = m_levels[level];
        const uint32_t base = 21 + level * gfxSwarmPlaneLowChunk_LevelRecordWords;
        auto record = [&](uint32_t i) { return word(base + i); };
        tables.wingTipFlag = record(0) != 0;
        tables.nodeCount = record(1);
        // Must come before the tables below, many of which are sized by this count.
        if (tables.nodeCount > m_largestNodeCount)
        {
            reader.Fail("a level's node count above the largest", uint64_t(base + 1) * 4);
            break;
        }
        tables.nodeFlags = reader.Array<uint32_t>("the node flags", record(2), tables.nodeCount);
        tables.tableACount = record(3);
        // The record stores the count before the offset, so the later word is passed first, here
        // and in the lists below.
        tables.bladeNodes = reader.Array<uint16_t>("the propeller blades", record(6), record(5));
        tables.propellerLocatorNodes = reader.Array<uint16_t>("the propeller locators", record(8), record(7));
        tables.spinnerNodes = reader.Array<uint16_t>("the spinners", record(10), record(9));
        tables.nearestNodeSources = reader.Array<uint16_t>("the nearest-node sources", record(12), record(11));
        tables.turretPairs = reader.Array<gfxSwarmPlaneTurretPair>("the turret pairs", record(14), record(13));
        tables.hiddenNodes[0] = reader.Array<uint16_t>("the sub-model 0 nodes", record(16), record(15));
        tables.hiddenNodes[1] = reader.Array<uint16_t>("the sub-model 1 nodes", record(18), record(17));

        // Node-group table.
        const uint32_t groupOffset = word(117 + level);
        // The block opens with three words: the group count shared by both tables, then the
        // offsets of the second table and of the highlight list, counted from the block's start.
        // The first table follows at byte 12.
        const uint32_t groupCount = reader.Word(groupOffset);
        const uint32_t g2Offset = reader.Word(uint64_t(groupOffset) + 4);
        const uint32_t highlightOffset = reader.Word(uint64_t(groupOffset) + 8);
        if (!reader.Ok())
            break;
        tables.groupsG1 = reader.Groups(uint64_t(groupOffset) + 12, groupCount);
        tables.groupsG2 = reader.Groups(uint64_t(groupOffset) + g2Offset, groupCount);
        const uint64_t highlightAt = uint64_t(groupOffset) + highlightOffset;
        const uint16_t highlightCount = reader.Half(highlightAt);
        // Array takes a 32-bit offset, so a position beyond that range is not narrowed.
        if (reader.Ok() && highlightAt + 2 <= UINT32_MAX)
            tables.highlightNodes = reader.Array<uint16_t>("the highlight list", uint32_t(highlightAt + 2), highlightCount);

        tables.bindPose = reader.Array<maMatrix4x4>("a bind pose", word(122 + level), tables.nodeCount);
        // Parents and names are read for levels 0 and 1; on the others they stay empty.
        if (level < 2)
        {
            tables.hierarchy = reader.Array<uint16_t>("a hierarchy", word(127 + level), tables.nodeCount);
            reader.Names(word(129 + level), tables.nodeCount, &tables.names);
        }
        // Runs last because it needs the lists filled, and is skipped after a failure, when some
        // may be missing.
        if (reader.Ok() && !LevelNodesInRange(tables))
            reader.Fail("a node index out of the level's range", uint64_t(base) * 4);
    }
    if (reader.Ok())
    {
        const uint32_t level0Nodes = m_levels[0].nodeCount;
        // Six floats per node; with fewer than 65535 nodes the product cannot overflow.
        m_boundingData = reader.Array<float>("the bounding data", word(131), level0Nodes * 6u);
        const uint32_t locatorOffset = word(132);
        const uint32_t locatorCount = reader.Word(locatorOffset);
        if (reader.Ok() && locatorOffset <= UINT32_MAX - 4)
            m_locators = reader.Array<gfxSwarmPlaneLocator>("the locator table", locatorOffset + 4, locatorCount);
        for (uint32_t i = 0; i < m_locators.count && reader.Ok(); ++i)
        {
            const uint16_t node = m_locators[i].node;
            // Locators must be sorted by node, so that those of one node form a single run. Nodes
            // 3, 3, 5 pass; 5, 3 fails.
            if (node >= level0Nodes || (i > 0 && node < m_locators[i - 1].node))
                reader.Fail("a locator's node", uint64_t(locatorOffset) + 4 + uint64_t(i) * gfxSwarmPlaneLowChunk_LocatorBytes);
        }
        const gfxChunkArray<float> sphere = reader.Array<float>("the bounding sphere", word(133), 4);
        for (uint32_t i = 0; i < sphere.count; ++i)
            m_sphere[i] = sphere[i];
    }
    // All failures after the header test end here, and the reset drops views already filled, so no
    // half-opened chunk is left.
    if (!reader.Ok())
    {
        if (error != nullptr)
            *error = reader.Error();
        *this = gfxSwarmPlaneLowChunk();
        return false;
    }
    m_data = data;
    m_size = size;
    return true;
}

gfxChunkBlock gfxSwarmPlaneLowChunk::GetLevelModel(int32_t level) const
{
    // Levels 2 to 4 map to entries 0 to 2; any other level gives an empty block.
    return level >= 2 && level <= 4 ? m_models[level - 2] : gfxChunkBlock{};
}

gfxSwarmPlaneLowChunk::SubModel gfxSwarmPlaneLowChunk::GetSubModel(int32_t index) const
{
    return index == 0 || index == 1 ? m_subModels[index] : SubModel{};
}
