/*
 * Lays out a plane's low chunk as one growing byte buffer whose first 134 words are reserved for
 * the header. Each block is appended at its alignment, and the offset it landed on is then stored
 * in the header word that belongs to it, so readers find blocks by fixed word numbers and not by
 * their order. Absent models and an absent collision mesh leave their words at 0. Numbers are
 * copied in the byte order of the machine that runs the tool.
 */
#include "SW_LowChunk.h"

#include <algorithm>
#include <cstring>

namespace
{
class Writer
{
public:
    std::vector<uint8_t> bytes;

    uint32_t Align(size_t alignment = 4)
    {
        while (bytes.size() % alignment != 0)
            bytes.push_back(0);
        return uint32_t(bytes.size());
    }
    // Overwrites a word already in the buffer. Calls such as SetWord(i, PutArray(v)) hold because
    // the argument is worked out first and the buffer's address is read inside, after it has
    // grown.
    void SetWord(uint32_t index, uint32_t value) { std::memcpy(bytes.data() + index * 4u, &value, 4); }
    template <typename T>
    void Put(const T& value)
    {
        const size_t at = bytes.size();
        bytes.resize(at + sizeof(T));
        std::memcpy(bytes.data() + at, &value, sizeof(T));
    }
    template <typename T>
    uint32_t PutArray(const std::vector<T>& values)
    {
        const uint32_t at = Align();
        for (const T& value : values)
            Put(value);
        return at;
    }
    uint32_t PutBytes(const std::vector<uint8_t>& data, size_t alignment = 4)
    {
        const uint32_t at = Align(alignment);
        bytes.insert(bytes.end(), data.begin(), data.end());
        return at;
    }
};

// A group table (G1 or G2): one offset per group from the table start, then the lists.
std::vector<uint8_t> GroupTable(const std::vector<std::vector<uint16_t>>& groups)
{
    // Offsets are in bytes and each list opens with its count: groups {5} and {7, 8} give the
    // words 4, 8, 1, 5, 2, 7, 8.
    std::vector<uint16_t> words(groups.size(), 0);
    for (size_t g = 0; g < groups.size(); ++g)
    {
        words[g] = uint16_t(words.size() * 2);
        words.push_back(uint16_t(groups[g].size()));
        words.insert(words.end(), groups[g].begin(), groups[g].end());
    }
    std::vector<uint8_t> out(words.size() * 2);
    if (!out.empty())
        std::memcpy(out.data(), words.data(), out.size());
    return out;
}
}  // namespace

std::vector<uint8_t> swLowChunk_Write(const swLowChunk& chunk)
{
    Writer w;
    w.bytes.assign(134 * 4, 0);
    uint32_t largest = 0;
    // Finds the largest node count over the five levels, as flags hold one entry per node.
    for (const swLevel& level : chunk.levels)
        largest = std::max<uint32_t>(largest, uint32_t(level.flags.size()));
    w.SetWord(0, largest);
    for (int32_t l = 2; l <= 4; ++l)
    {
        const std::vector<uint8_t>& model = chunk.levels[l].model;
        if (model.empty())
            continue;
        w.SetWord(uint32_t(1 + 2 * (l - 2)), w.PutBytes(model, 16));
        w.SetWord(uint32_t(2 + 2 * (l - 2)), uint32_t(model.size()));
    }
    for (uint32_t i = 0; i < 2; ++i)
    {
        const swSubModel& sub = chunk.subModels[i];
        if (sub.model.empty())
            continue;
        // Six words per sub-model, from word 7 and from word 13; the fourth and sixth stay 0, as
        // the skeleton and animation get an offset without a size.
        const uint32_t base = 7 + 6 * i;
        w.SetWord(base, w.PutBytes(sub.model, 16));
        w.SetWord(base + 1, uint32_t(sub.model.size()));
        w.SetWord(base + 2, w.PutBytes(sub.skeleton, 16));
        w.SetWord(base + 4, w.PutBytes(sub.animation, 16));
    }
    if (!chunk.collision.empty())
    {
        w.SetWord(19, w.PutBytes(chunk.collision, 16));
        w.SetWord(20, uint32_t(chunk.collision.size()));
    }
    for (uint32_t l = 0; l < 5; ++l)
    {
        const swLevel& level = chunk.levels[l];
        const uint32_t base = 21 + l * 19;
        // Writes a count and an offset side by side. The count is in items, so four turret entries
        // at two per item count as 2.
        auto list = [&](uint32_t word, const std::vector<uint16_t>& nodes, uint32_t perItem) {
            w.SetWord(base + word, uint32_t(nodes.size() / perItem));
            w.SetWord(base + word + 1, w.PutArray(nodes));
        };
        w.SetWord(base + 0, level.wingTip ? 1 : 0);
        w.SetWord(base + 1, uint32_t(level.flags.size()));
        w.SetWord(base + 2, w.PutArray(level.flags));
        w.SetWord(base + 3, level.tableACount);
        list(5, level.blades, 1);
        list(7, level.propellerLocators, 1);
        list(9, level.spinners, 1);
        list(11, level.nearestSources, 1);
        list(13, level.turretPairs, 2);
        list(15, level.hidden[0], 1);
        list(17, level.hidden[1], 1);

        // Node-group table: header, G1, G2, highlight list.
        const std::vector<uint8_t> g1 = GroupTable(level.groupsG1);
        const std::vector<uint8_t> g2 = GroupTable(level.groupsG2.empty() ? level.groupsG1 : level.groupsG2);
        const uint32_t table = w.Align();
        w.Put(uint32_t(level.groupsG1.size()));
        // Offsets in this table count from its own start: 12 bytes of header, then each part
        // rounded up to 4, so a 14-byte G1 puts G2 at 28. The rounding matches the padding
        // PutBytes adds.
        const uint32_t g2Offset = uint32_t(12 + ((g1.size() + 3) & ~size_t(3)));
        w.Put(g2Offset);
        w.Put(uint32_t(g2Offset + ((g2.size() + 3) & ~size_t(3))));
        w.PutBytes(g1);
        w.PutBytes(g2);
        w.Align();
        w.Put(uint16_t(level.highlight.size()));
        for (uint16_t node : level.highlight)
            w.Put(node);
        w.SetWord(117 + l, table);

        w.SetWord(122 + l, w.PutArray(level.bindPose));
        if (l < 2)
        {
            w.SetWord(127 + l, w.PutArray(level.parents));
            const uint32_t names = w.Align();
            for (const std::string& name : level.names)
                w.bytes.insert(w.bytes.end(), name.c_str(), name.c_str() + name.size() + 1);
            w.SetWord(129 + l, names);
        }
    }
    w.SetWord(131, w.PutArray(chunk.boundingData));
    std::vector<swLocator> locators = chunk.locators;
    // Stable, so locators on the same node keep the order they were given in.
    std::stable_sort(locators.begin(), locators.end(),
                     [](const swLocator& a, const swLocator& b) { return a.node < b.node; });
    w.SetWord(132, w.Align());
    w.Put(uint32_t(locators.size()));
    for (const swLocator& locator : locators)
    {
        w.Put(locator.node);
        w.Put(uint16_t(0));
        w.Put(locator.kind);
        for (float value : locator.matrix)
            w.Put(value);
    }
    w.SetWord(133, w.Align());
    for (float value : chunk.sphere)
        w.Put(value);
    return w.bytes;
}
