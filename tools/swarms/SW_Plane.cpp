/*
 * Builds plane chunks from a text description and runs the tool's command line, including its
 * landmark, ship and vehicle commands. Parsing a plane sorts the lines by level into model text
 * and plane lines, parses the levels that have their own text, derives the others from those, and
 * then resolves node names to indices in the low chunk's records. The builders turn the parsed
 * levels into model files: levels 2 to 4 go into the low chunk, 0 and 1 into the high one. The
 * commands handled here return 2 on a usage error and 1 when an input cannot be read or built.
 */
#include "SW_Plane.h"
#include "SW_ChunkInputs.h"
#include "SW_Ship.h"
#include "SW_Vehicle.h"
#include "TL_OutputFiles.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "PM_Model.h"
#include "SW_Landmark.h"

namespace
{
// The plane lines given for one node, collected by name because node indices are not known until
// the whole level has been parsed.
struct NodeLines
{
    uint32_t flags = 0;
    std::vector<swLocator> locators;
    bool blade = false, propeller = false, spinner = false, highlight = false;
    bool turret = false;
    // Empty when the turret names no pitch node; the node then pitches with itself.
    std::string turretPitch;
    int32_t hidden = -1;
    std::vector<int32_t> groups;
};

// Everything read for one level before it is resolved. A level with its own text uses modelText;
// one with from set uses batches, merge and drop instead. The nodes map is filled by the parser in
// the first case and by DeriveLevel in the second.
struct LevelLines
{
    std::string modelText;
    bool wingTip = false;
    uint32_t tableA = 0;
    std::map<std::string, NodeLines> nodes;
    // A level made from another: its nodes copied, renamed to this level's prefix, simplified.
    int32_t from = -1;
    uint32_t batches = 0;  // each node keeps this many of its first batches (0: all)
    std::vector<std::string> merge, drop;  // names without the level prefix
};

bool Fail(std::string* error, int32_t line, const std::string& what)
{
    if (error != nullptr)
        *error = "line " + std::to_string(line) + ": " + what;
    return false;
}

bool ReadFloats(std::istringstream& words, float* out, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        if (!(words >> out[i]))
            return false;
    }
    return true;
}

// An open that fails leaves the stream failed without end of file, so ok is false; an empty file
// gives an empty vector with ok true.
std::vector<uint8_t> ReadFile(const char* path, bool* ok)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    *ok = bool(in) || in.eof();
    return bytes;
}

// A node name without its level prefix ("L0_LWing" and "cL0_Gun" give "LWing" and "cGun").
std::string BareName(const std::string& name, int32_t level)
{
    const std::string prefix = "L" + std::to_string(level) + "_";
    if (name.compare(0, prefix.size(), prefix) == 0)
        return name.substr(prefix.size());
    if (name.size() > 1 && name[0] == 'c' && name.compare(1, prefix.size(), prefix) == 0)
        return "c" + name.substr(1 + prefix.size());
    // The name comes back unchanged when it lacks the prefix; LevelName relies on that to tell
    // such names apart.
    return name;
}

std::string LevelName(const std::string& name, int32_t from, int32_t level)
{
    const std::string bare = BareName(name, from);
    if (bare == name)
        return name;
    const std::string prefix = "L" + std::to_string(level) + "_";
    // The c goes back in front when it stood there before: cL0_Gun becomes cL2_Gun for level 2,
    // while L0_cowl becomes L2_cowl because its full name starts with L.
    return bare[0] == 'c' && name[0] == 'c' ? "c" + prefix + bare.substr(1) : prefix + bare;
}

bool Listed(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Row vectors: p M.
void TransformPoint(const float* m, const float* p, float* out)
{
    // Elements 12 to 14 hold the translation. The input is read again after the first output is
    // written, so out must not overlap p.
    for (int32_t k = 0; k < 3; ++k)
        out[k] = p[0] * m[k] + p[1] * m[4 + k] + p[2] * m[8 + k] + m[12 + k];
}

// With row vectors the product applies a first and b second. It is built in a local array, so out
// may be the same matrix as a or b, which DeriveLevel uses for node.matrix.
void Multiply(const float* a, const float* b, float* out)
{
    float r[16];
    for (int32_t i = 0; i < 4; ++i)
        for (int32_t j = 0; j < 4; ++j)
            r[i * 4 + j] = a[i * 4] * b[j] + a[i * 4 + 1] * b[4 + j] + a[i * 4 + 2] * b[8 + j] + a[i * 4 + 3] * b[12 + j];
    std::memcpy(out, r, sizeof(r));
}

// Keeps a node's first count batches, their materials and the vertices they use.
void KeepBatches(mtNode* node, uint32_t count)
{
    if (count == 0 || node->batches.size() <= count)
        return;
    node->batches.resize(count);
    if (node->materials.size() > count)
        node->materials.resize(count);
    // The index list is cut where the last kept batch ends, which counts on batches being stored
    // in index order.
    const mtBatch& last = node->batches.back();
    node->indices.resize(last.firstIndex + last.indexCount);
    // Vertices are cut after the highest index still in use, so the remaining indices need no
    // renumbering: indices 0, 1, 2, 2, 1, 3 keep 4 vertices, with 12 position and 8 uv numbers.
    uint32_t vertices = 0;
    for (uint32_t index : node->indices)
        vertices = std::max(vertices, index + 1);
    node->positions.resize(size_t(vertices) * 3);
    if (!node->uvs.empty())
        node->uvs.resize(size_t(vertices) * 2);
    if (!node->bones.empty())
        node->bones.resize(vertices);
}

// Puts a node's geometry (already in the target's frame by toTarget) into the target node.
void MergeInto(mtNode* target, const mtNode& node, const float* toTarget)
{
    // Taken before anything is appended, as the node's indices and batches are shifted by these
    // counts.
    const uint32_t firstVertex = uint32_t(target->positions.size() / 3);
    const uint32_t firstIndex = uint32_t(target->indices.size());
    // Once either side has uvs, the side without gets zeros, so there are two numbers per vertex:
    // a target of 4 vertices without uvs taking in 3 with them ends up with 8 zeros and then 6
    // values.
    const bool uvs = !target->uvs.empty() || !node.uvs.empty();
    if (uvs)
        target->uvs.resize(size_t(firstVertex) * 2, 0.0f);
    for (size_t v = 0; v + 2 < node.positions.size(); v += 3)
    {
        float p[3];
        TransformPoint(toTarget, &node.positions[v], p);
        target->positions.insert(target->positions.end(), p, p + 3);
    }
    if (uvs)
    {
        target->uvs.insert(target->uvs.end(), node.uvs.begin(), node.uvs.end());
        target->uvs.resize(target->positions.size() / 3 * 2, 0.0f);
    }
    for (uint32_t index : node.indices)
        target->indices.push_back(firstVertex + index);
    for (mtBatch batch : node.batches)
    {
        batch.firstIndex += firstIndex;
        target->batches.push_back(batch);
    }
    target->materials.insert(target->materials.end(), node.materials.begin(), node.materials.end());
    target->textured = target->textured || node.textured;
    // A box holds its minimum in 0 to 2 and its maximum in 3 to 5; equal ends on all three axes
    // mean no box, and the target's box is then left alone.
    const float* b = node.box;
    if (b[0] == b[3] && b[1] == b[4] && b[2] == b[5])
        return;
    float* t = target->box;
    const bool empty = t[0] == t[3] && t[1] == t[4] && t[2] == t[5];
    // All eight corners are moved, since a rotation can turn any of them into an extreme. The bits
    // of c pick the ends: 5 takes the largest x, the smallest y and the largest z.
    for (int32_t c = 0; c < 8; ++c)
    {
        const float corner[3] = {b[(c & 1) ? 3 : 0], b[(c & 2) ? 4 : 1], b[(c & 4) ? 5 : 2]};
        float p[3];
        TransformPoint(toTarget, corner, p);
        for (int32_t k = 0; k < 3; ++k)
        {
            // The first corner replaces an empty target box, which would otherwise stretch the
            // result to the point it holds.
            t[k] = empty && c == 0 ? p[k] : std::min(t[k], p[k]);
            t[3 + k] = empty && c == 0 ? p[k] : std::max(t[3 + k], p[k]);
        }
    }
}

// Level `level` made from level `from`: its nodes renamed to the level's prefix, each keeping its
// first batches; the merged nodes drawn as part of their nearest kept ancestor, the dropped
// ones left out with their subtrees. The plane lines follow their nodes, without locators (they
// belong to level 0).
bool DeriveLevel(const LevelLines& sourceLines, const mtDescription& source, int32_t from, int32_t level,
                 LevelLines* lines, mtDescription* out, std::string* error)
{
    // Marks nodes left out and is also the starting value of into, so it must differ from any node
    // index.
    constexpr int32_t dropped = -2;
    const size_t count = source.nodes.size();
    std::vector<int32_t> into(count, dropped);  // the kept source node that draws each node
    // Takes each node's own frame to the frame of the node that draws it; identity for a kept
    // node.
    std::vector<std::array<float, 16>> toTarget(count);
    // Source index to index in the new level, -1 for nodes that are merged or left out.
    std::vector<int32_t> renumbered(count, -1);
    std::vector<std::string> used;
    *out = mtDescription();
    out->materials = source.materials;
    out->hasBounds = source.hasBounds;
    std::memcpy(out->bounds, source.bounds, sizeof(out->bounds));
    // Relies on parents coming before their children, since the parent's entries in into, toTarget
    // and renumbered are read while the child is handled.
    for (size_t i = 0; i < count; ++i)
    {
        mtNode node = source.nodes[i];
        const std::string bare = BareName(node.name, from);
        const int32_t parent = node.parent;
        const bool merge = Listed(lines->merge, bare), drop = Listed(lines->drop, bare);
        // Noted before the skip below, so a listed node inside a dropped subtree still counts as
        // found.
        if (merge || drop)
            used.push_back(bare);
        if (drop || (parent >= 0 && into[size_t(parent)] == dropped))
            continue;
        // Cut before merging, so a merged node brings its own first batches, not a share of the
        // target's.
        KeepBatches(&node, lines->batches);
        if (merge)
        {
            if (parent < 0)
            {
                *error = "the root " + bare + " cannot be merged";
                return false;
            }
            if (!node.joints.empty())
            {
                *error = "the skinned node " + bare + " cannot be merged";
                return false;
            }
            // The parent's target is inherited, so chains collapse: with B merged into A and C
            // under B merged too, C goes straight into A through C's matrix times B's.
            into[i] = into[size_t(parent)];
            Multiply(node.matrix, toTarget[size_t(parent)].data(), toTarget[i].data());
            MergeInto(&out->nodes[size_t(renumbered[size_t(into[i])])], node, toTarget[i].data());
            continue;
        }
        into[i] = int32_t(i);
        toTarget[i] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        if (parent >= 0)
        {
            // Under a merged parent: the parent's frame in the node it went into.
            Multiply(node.matrix, toTarget[size_t(parent)].data(), node.matrix);
            // The parent may have been merged, so the link goes to the node that draws it, by its
            // number in the new level.
            node.parent = renumbered[size_t(into[size_t(parent)])];
        }
        // Looked up before the renaming, since the source's lines are kept under the source's
        // names. Lines of merged nodes are not carried over.
        const auto found = sourceLines.nodes.find(node.name);
        node.name = LevelName(node.name, from, level);
        if (found != sourceLines.nodes.end())
        {
            NodeLines copy = found->second;
            copy.locators.clear();
            if (!copy.turretPitch.empty())
                copy.turretPitch = LevelName(copy.turretPitch, from, level);
            lines->nodes[node.name] = copy;
        }
        renumbered[i] = int32_t(out->nodes.size());
        out->nodes.push_back(std::move(node));
    }
    // A listed name that matched no source node is refused, so a misspelt merge or drop does not
    // pass unnoticed.
    for (const std::vector<std::string>* names : {&lines->merge, &lines->drop})
        for (const std::string& name : *names)
            if (!Listed(used, name))
            {
                *error = "no node " + name + " in level " + std::to_string(from);
                return false;
            }
    // A turret whose pitch node went into another node pitches with itself.
    for (auto& [name, copy] : lines->nodes)
    {
        bool present = copy.turretPitch.empty();
        for (const mtNode& node : out->nodes)
            present = present || node.name == copy.turretPitch;
        if (!present)
            copy.turretPitch.clear();
    }
    return true;
}

}  // namespace


// Resets out first and fills it in stages, so after a failure it holds a partial plane that must
// not be built.
bool swPlane_Parse(const std::string& text, swPlane* out, std::string* error)
{
    *out = swPlane();
    LevelLines levels[5];
    int32_t level = -1;
    std::string node;
    std::istringstream lines(text);
    std::string line;
    int32_t number = 0;
    while (std::getline(lines, line))
    {
        ++number;
        const std::string content = line.substr(0, line.find('#'));
        std::istringstream words(content);
        std::string word;
        if (!(words >> word))
        {
            if (level >= 0)
                levels[level].modelText += "\n";
            continue;
        }
        // Tested ahead of the level checks, so this line may stand before the first level or
        // inside one.
        if (word == "sphere")
        {
            if (!ReadFloats(words, out->low.sphere, 4))
                return Fail(error, number, "sphere needs four numbers");
            continue;
        }
        if (word == "level")
        {
            if (!(words >> level) || level < 0 || level > 4)
                return Fail(error, number, "level needs a number from 0 to 4");
            std::string from;
            if (words >> from)
            {
                int32_t source = -1;
                if (from != "from" || !(words >> source) || source < 0 || source > 4 || source == level)
                    return Fail(error, number, "level " + std::to_string(level) + " from needs another level");
                // Whether the source is itself derived is checked after all lines are read, as its
                // heading may come later.
                levels[level].from = source;
            }
            node.clear();
            continue;
        }
        if (level < 0)
            return Fail(error, number, "\"" + word + "\" before the first level");
        LevelLines& current = levels[level];
        if (word == "wingtip")
        {
            current.wingTip = true;
            continue;
        }
        if (word == "tablea")
        {
            if (!(words >> current.tableA))
                return Fail(error, number, "tablea needs a count");
            continue;
        }
        // A derived level takes its nodes from elsewhere, so model text and node words are refused
        // here.
        if (current.from >= 0)
        {
            if (word == "batches")
            {
                if (!(words >> current.batches) || current.batches == 0)
                    return Fail(error, number, "batches needs a count above 0");
                continue;
            }
            if (word != "merge" && word != "drop")
                return Fail(error, number, "\"" + word + "\" in a level made from another");
            std::vector<std::string>& names = word == "merge" ? current.merge : current.drop;
            std::string name;
            while (words >> name)
                names.push_back(name);
            continue;
        }
        static const char* const nodeWords[] = {"swarmflags", "locator", "blade", "propeller", "spinner",
                                                "highlight", "turret", "hidden", "group"};
        bool isNodeWord = false;
        for (const char* nodeWord : nodeWords)
            isNodeWord = isNodeWord || word == nodeWord;
        if (isNodeWord)
        {
            if (node.empty())
                return Fail(error, number, "\"" + word + "\" outside a node");
            NodeLines& n = current.nodes[node];
            if (word == "swarmflags" && !(words >> n.flags))
                return Fail(error, number, "swarmflags needs a number");
            if (word == "locator")
            {
                swLocator locator;
                float at[3];
                if (!(words >> locator.kind) || !ReadFloats(words, at, 3))
                    return Fail(error, number, "locator needs a kind and a position");
                // The matrix starts as identity, and row vectors keep the translation in elements
                // 12 to 14.
                locator.matrix[12] = at[0];
                locator.matrix[13] = at[1];
                locator.matrix[14] = at[2];
                n.locators.push_back(locator);
            }
            n.blade = n.blade || word == "blade";
            n.propeller = n.propeller || word == "propeller";
            n.spinner = n.spinner || word == "spinner";
            n.highlight = n.highlight || word == "highlight";
            if (word == "turret")
            {
                n.turret = true;
                words >> n.turretPitch;
            }
            if (word == "hidden" && (!(words >> n.hidden) || n.hidden < 0 || n.hidden > 1))
                return Fail(error, number, "hidden needs sub-model 0 or 1");
            if (word == "group")
            {
                int32_t group = -1;
                if (!(words >> group) || group < 0 || group > 255)
                    return Fail(error, number, "group needs a number from 0 to 255");
                n.groups.push_back(group);
            }
            continue;
        }
        // A node line both selects the node for the plane lines below it and stays in the model
        // text.
        if (word == "node")
            words >> node;
        current.modelText += line + "\n";
    }

    // First the levels with text of their own, so that the next loop finds its sources ready
    // whatever their numbers; level 0 may be made from level 3.
    for (int32_t l = 0; l < 5; ++l)
    {
        std::string modelError;
        if (levels[l].from < 0 && !mtTool_Parse(levels[l].modelText, &out->levels[l], &modelError))
        {
            if (error != nullptr)
                *error = "level " + std::to_string(l) + ": " + modelError;
            return false;
        }
    }
    for (int32_t l = 0; l < 5; ++l)
    {
        const int32_t from = levels[l].from;
        if (from < 0)
            continue;
        // One step of derivation at most: the source must already be complete from the loop above.
        if (levels[from].from >= 0)
        {
            if (error != nullptr)
                *error = "level " + std::to_string(l) + " is made from level " + std::to_string(from) +
                         ", which is made from another";
            return false;
        }
        std::string deriveError;
        if (!DeriveLevel(levels[from], out->levels[from], from, l, &levels[l], &out->levels[l], &deriveError))
        {
            if (error != nullptr)
                *error = "level " + std::to_string(l) + ": " + deriveError;
            return false;
        }
    }
    for (int32_t l = 0; l < 5; ++l)
    {
        mtDescription& d = out->levels[l];
        if (d.nodes.empty())
        {
            if (error != nullptr)
                *error = "level " + std::to_string(l) + " has no nodes";
            return false;
        }
        swLevel& record = out->low.levels[l];
        record.wingTip = levels[l].wingTip;
        record.tableACount = levels[l].tableA;
        // Later lookups go by name; should two nodes share one, the last wins.
        std::map<std::string, uint16_t> index;
        for (size_t i = 0; i < d.nodes.size(); ++i)
            index[d.nodes[i].name] = uint16_t(i);
        for (size_t i = 0; i < d.nodes.size(); ++i)
        {
            const mtNode& n = d.nodes[i];
            record.names.push_back(n.name);
            record.parents.push_back(n.parent < 0 ? uint16_t(0xFFFF) : uint16_t(n.parent));
            record.bindPose.insert(record.bindPose.end(), n.matrix, n.matrix + 16);
            // One entry per node even without a plane line, because the number of flags serves as
            // the level's node count.
            record.flags.push_back(0);
            if (l == 0)
                out->low.boundingData.insert(out->low.boundingData.end(), n.box, n.box + 6);
        }
        std::map<int32_t, std::vector<uint16_t>> groups;
        // The map runs in name order, so the lists below follow names and not node indices.
        for (const auto& [name, lines] : levels[l].nodes)
        {
            const auto found = index.find(name);
            if (found == index.end())
            {
                if (error != nullptr)
                    *error = "level " + std::to_string(l) + ": no node " + name;
                return false;
            }
            const uint16_t i = found->second;
            record.flags[i] = lines.flags;
            for (swLocator locator : lines.locators)
            {
                if (l != 0)
                {
                    if (error != nullptr)
                        *error = "level " + std::to_string(l) + ": locators belong to level 0";
                    return false;
                }
                locator.node = i;
                out->low.locators.push_back(locator);
            }
            if (lines.blade)
                record.blades.push_back(i);
            if (lines.propeller)
                record.propellerLocators.push_back(i);
            if (lines.spinner)
                record.spinners.push_back(i);
            if (lines.highlight)
                record.highlight.push_back(i);
            if (lines.hidden >= 0)
                record.hidden[lines.hidden].push_back(i);
            if (lines.turret)
            {
                // Yaw and pitch go in as a pair; without a named pitch node both are this node, so
                // node 7 alone gives 7, 7.
                uint16_t pitch = i;
                if (!lines.turretPitch.empty())
                {
                    const auto pitchNode = index.find(lines.turretPitch);
                    if (pitchNode == index.end())
                    {
                        if (error != nullptr)
                            *error = "level " + std::to_string(l) + ": no node " + lines.turretPitch;
                        return false;
                    }
                    pitch = pitchNode->second;
                }
                record.turretPairs.push_back(i);
                record.turretPairs.push_back(pitch);
            }
            for (int32_t group : lines.groups)
                groups[group].push_back(i);
        }
        if (!groups.empty())
        {
            // Sized by the highest group number, with unused numbers left as empty lists: groups 1
            // and 3 give four entries. groupsG2 stays empty, and the writer then repeats G1.
            record.groupsG1.resize(size_t(groups.rbegin()->first) + 1);
            for (const auto& [group, nodes] : groups)
                record.groupsG1[size_t(group)] = nodes;
        }
    }
    return true;
}

// Stores the model files and the collision in the plane's own record before writing it, which is
// why plane is not const.
bool swPlane_BuildLow(swPlane& plane, const std::vector<uint8_t>& collision, std::vector<uint8_t>* out,
                      std::string* error)
{
    for (int32_t l = 2; l <= 4; ++l)
    {
        if (!mtTool_BuildFile(plane.levels[l], &plane.low.levels[l].model, error))
            return false;
    }
    plane.low.collision = collision;
    *out = swLowChunk_Write(plane.low);
    return true;
}

bool swPlane_BuildHigh(const swPlane& plane, std::vector<uint8_t>* out, std::string* error)
{
    std::vector<uint8_t> models[2];
    for (int32_t l = 0; l < 2; ++l)
    {
        if (!mtTool_BuildFile(plane.levels[l], &models[l], error))
            return false;
    }
    // Four words, an offset and a size for each model, filled in at the end once the places are
    // known. A first model of 100 bytes starts at 16 and ends at 116, so the second starts at 128.
    out->assign(16, 0);
    uint32_t words[4];
    for (int32_t l = 0; l < 2; ++l)
    {
        while (out->size() % 16 != 0)
            out->push_back(0);
        words[l * 2] = uint32_t(out->size());
        words[l * 2 + 1] = uint32_t(models[l].size());
        out->insert(out->end(), models[l].begin(), models[l].end());
    }
    std::memcpy(out->data(), words, sizeof(words));
    return true;
}

namespace
{
// "landmark low <landmark.txt> <out> [collision] [--pack <pack>]" and "landmark high <landmark.txt>
// <out>" (argv from "low" or "high"); the pack's header goes into the low chunk.
int SwLandmarkMain(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    swChunkInputs inputs;
    // Parsing the optional words is part of the test and fills inputs as it goes; argc is checked
    // first, so index 4 starts just past the output path. The high form leaves inputs empty, and
    // the read and write below then handle the output alone.
    const bool usage = !(command == "low" && argc >= 4 && swChunkInputs_Parse(argc, argv, 4, &inputs)) &&
                       !(command == "high" && argc == 4);
    if (usage)
    {
        std::fprintf(stderr, "usage: twswarm landmark low <landmark.txt> <out.chunk> [collision] [--pack <pack>]\n"
                             "       twswarm landmark high <landmark.txt> <out.chunk>\n");
        return 2;
    }
    const bool low = command == "low";
    bool ok = false;
    const std::vector<uint8_t> source = ReadFile(argv[2], &ok);
    std::string error;
    swLandmark landmark;
    if (!ok || !swLandmark_Parse(std::string(source.begin(), source.end()), &landmark, &error))
    {
        std::fprintf(stderr, "twswarm: %s: %s\n", argv[2], ok ? error.c_str() : "cannot be read");
        return 1;
    }
    if (!swChunkInputs_Read(&inputs))
        return 1;
    std::vector<uint8_t> chunk;
    if (!(low ? swLandmark_BuildLow(landmark, inputs.collision, inputs.packHeader, &chunk, &error)
              : swLandmark_BuildHigh(landmark, &chunk, &error)))
    {
        std::fprintf(stderr, "twswarm: %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    return swChunkInputs_Write(inputs, argv[2], argv[3], chunk);
}
} // namespace

int swTool_Main(int argc, char** argv)
{
    // Done before any command is chosen, so each of them finds the types registered.
    pmModelStream_RegisterTypes();
    // Passed on with the program name dropped, so the word landmark takes the place of argv[0].
    if (argc > 1 && std::string(argv[1]) == "landmark")
        return SwLandmarkMain(argc - 1, argv + 1);
    const std::string command = argc > 1 ? argv[1] : "";
    const bool low = command == "low" && (argc == 4 || argc == 5);
    const bool high = command == "high" && argc == 4;
    const bool ship = command == "ship" && (argc == 4 || argc == 5);
    const bool vehicle = command == "vehicle" && argc >= 4;
    if (!low && !high && !ship && !vehicle)
    {
        std::fprintf(stderr, "usage: twswarm low <plane.txt> <out.chunk> [collision]\n"
                             "       twswarm high <plane.txt> <out.chunk>\n"
                             "       twswarm landmark low <landmark.txt> <out.chunk> [collision] [--pack <pack>]\n"
                             "       twswarm landmark high <landmark.txt> <out.chunk>\n"
                             "       twswarm ship <ship.txt> <out.chunk> [collision]\n"
                             "       twswarm vehicle <vehicle.txt> <out.chunk> [collision] [--pack <pack>]\n");
        return 2;
    }
    if (ship)
        return swShip_Main(argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
    if (vehicle)
        return swVehicle_Main(argc - 1, argv + 1);
    bool ok = false;
    const std::vector<uint8_t> source = ReadFile(argv[2], &ok);
    std::string error;
    swPlane plane;
    // A failed read skips the parser and leaves error empty, hence the separate message.
    if (!ok || !swPlane_Parse(std::string(source.begin(), source.end()), &plane, &error))
    {
        std::fprintf(stderr, "twswarm: %s: %s\n", argv[2], ok ? error.c_str() : "cannot be read");
        return 1;
    }
    std::vector<uint8_t> collision;
    if (low && argc == 5)
    {
        collision = ReadFile(argv[4], &ok);
        if (!ok)
        {
            std::fprintf(stderr, "twswarm: %s cannot be read\n", argv[4]);
            return 1;
        }
    }
    std::vector<uint8_t> chunk;
    if (!(low ? swPlane_BuildLow(plane, collision, &chunk, &error) : swPlane_BuildHigh(plane, &chunk, &error)))
    {
        std::fprintf(stderr, "twswarm: %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    std::vector<std::string> inputs = {argv[2]};
    if (low && argc == 5)
        inputs.push_back(argv[4]);
    return tlWriteOutputs("twswarm", {{argv[3], chunk}}, inputs);
}

// A null collisionPath means a ship without a collision file; the ship is then built with an empty
// one.
int swShip_Main(const char* source, const char* output, const char* collisionPath)
{
    bool ok = false;
    const std::vector<uint8_t> text = ReadFile(source, &ok);
    std::string error;
    swShip ship;
    if (!ok || !swShip_Parse(std::string(text.begin(), text.end()), &ship, &error))
    {
        std::fprintf(stderr, "twswarm: %s: %s\n", source, ok ? error.c_str() : "cannot be read");
        return 1;
    }
    std::vector<uint8_t> collision;
    // The comma reads the file first and then tests ok, so the null check guards both.
    if (collisionPath != nullptr && (collision = ReadFile(collisionPath, &ok), !ok))
    {
        std::fprintf(stderr, "twswarm: cannot read %s\n", collisionPath);
        return 1;
    }
    std::vector<uint8_t> chunk;
    if (!swShip_Build(ship, collision, &chunk, &error))
    {
        std::fprintf(stderr, "twswarm: %s: %s\n", source, error.c_str());
        return 1;
    }
    std::vector<std::string> inputs = {source};
    if (collisionPath != nullptr)
        inputs.push_back(collisionPath);
    return tlWriteOutputs("twswarm", {{output, chunk}}, inputs);
}
