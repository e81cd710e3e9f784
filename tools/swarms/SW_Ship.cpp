/*
 * Turns a ship's text description into one binary chunk. The parser sorts the lines into joints,
 * animation settings, locators and per-level model text, then hands each level's text to the model
 * tool and resolves locator names to node indices. The build step makes a model file per present
 * level, a skeleton image and six animation images, and the chunk writer lays them out behind a
 * fixed header. Parsing must succeed before building, since the builder relies on level flags and
 * joint parents that the parser has checked.
 */
#include "SW_Ship.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>

#include "Character/RG_SkeletonPrototype.h"
#include "Interpolation/RG_AnimationEdit.h"

namespace
{
void ShipPutWord(std::vector<uint8_t>* out, size_t at, uint32_t value)
{
    // The four bytes at this position must already exist; memcpy writes them in the host's byte
    // order and needs no alignment.
    std::memcpy(out->data() + at, &value, sizeof(value));
}

// Appends a block at 16 bytes; its offset (0 for an empty block).
uint32_t ShipAppend(std::vector<uint8_t>* out, const std::vector<uint8_t>& block)
{
    // Returning before the padding means an empty block adds no bytes. Offset 0 can't be mistaken
    // for a real block, because the header is there.
    if (block.empty())
        return 0;
    // With only the 104-byte header present, this pads to 112, so the first block starts there.
    while (out->size() % 16 != 0)
        out->push_back(0);
    const uint32_t offset = uint32_t(out->size());
    out->insert(out->end(), block.begin(), block.end());
    return offset;
}

bool ShipFail(std::string* error, int32_t line, const std::string& text)
{
    if (error != nullptr)
        *error = "line " + std::to_string(line) + ": " + text;
    return false;
}
}  // namespace

std::vector<uint8_t> swShip_BuildChunk(const swShipParts& parts)
{
    // Zero-filled, so every header word that isn't written below reads as 0.
    std::vector<uint8_t> out(104, 0);
    for (int32_t l = 0; l < 4; ++l)
    {
        // The append may reallocate the buffer, but it finishes before ShipPutWord looks up the
        // data pointer. Level 2, for example, has its offset at byte 16 and its size at byte 20.
        ShipPutWord(&out, size_t(l) * 8, ShipAppend(&out, parts.models[l]));
        ShipPutWord(&out, size_t(l) * 8 + 4, uint32_t(parts.models[l].size()));
    }
    ShipPutWord(&out, 32, ShipAppend(&out, parts.skeleton));
    // The slots are 8 bytes apart, from 40 to 80, but only the offset is written; the second word
    // of each stays 0, as does the word at 36 after the skeleton's offset.
    for (int32_t a = 0; a < 6; ++a)
        ShipPutWord(&out, 40 + size_t(a) * 8, ShipAppend(&out, parts.animations[a]));
    ShipPutWord(&out, 88, ShipAppend(&out, parts.collision));
    ShipPutWord(&out, 92, uint32_t(parts.collision.size()));
    ShipPutWord(&out, 96, ShipAppend(&out, parts.texturePack));
    ShipPutWord(&out, 100, uint32_t(parts.texturePack.size()));
    while (out.size() % 16 != 0)
        out.push_back(0);
    return out;
}

bool swShip_BuildModel(const mtDescription& description, const std::vector<swShipLocator>& locators,
                       std::vector<uint8_t>* file, std::string* error)
{
    // The locators become the nodes' data items (the model tool writes their stream).
    mtDescription placed = description;
    // Locators are added after any the node already has, on a copy so the caller's description
    // stays unchanged. An index past the last node is skipped.
    for (const swShipLocator& locator : locators)
        if (locator.node < placed.nodes.size())
        {
            mtLocator item;
            item.type = locator.type;
            std::memcpy(item.matrix, locator.matrix, sizeof(item.matrix));
            placed.nodes[locator.node].locators.push_back(item);
        }
    std::string message;
    if (mtTool_BuildFile(placed, file, &message))
        return true;
    if (error != nullptr)
        *error = message;
    return false;
}

bool swShip_Parse(const std::string& text, swShip* out, std::string* error)
{
    *out = swShip();
    std::string modelText[4];
    struct NamedLocator
    {
        std::string node;
        swShipLocator locator;
    };
    // Locators are held by node name until the level's model text is parsed, because node indices
    // don't exist before then.
    std::vector<NamedLocator> named[4];
    int32_t level = -1;
    std::string node;
    std::istringstream lines(text);
    std::string line;
    int32_t number = 0;
    while (std::getline(lines, line))
    {
        ++number;
        // Without a '#', find gives npos and substr keeps the whole line. Blank and comment-only
        // lines yield no word but are still counted, so error messages match the source.
        std::istringstream words(line.substr(0, line.find('#')));
        std::string word;
        if (!(words >> word))
            continue;
        if (word == "level")
        {
            if (!(words >> level) || level < 0 || level > 3)
                return ShipFail(error, number, "level needs a number from 0 to 3");
            // A level may be opened more than once; later lines are appended to the same model
            // text.
            out->hasLevel[level] = true;
            // A locator must follow a node line in its own level, so the previous level's node is
            // forgotten.
            node.clear();
        }
        else if (word == "joint")
        {
            std::string name;
            int32_t parent = -1;
            // A parent must be below the current joint count, so parents always come before
            // children: the first joint can't name 0, the second can.
            if (!(words >> name >> parent) || parent >= int32_t(out->joints.size()))
                return ShipFail(error, number, "joint needs a name and an earlier parent (-1 for the root)");
            out->joints.push_back(name);
            out->jointParents.push_back(parent);
        }
        else if (word == "animation")
        {
            int32_t slot = 0;
            float seconds = 0.0f;
            // Written as a negated comparison so that a NaN duration is refused along with zero
            // and negative ones.
            if (!(words >> slot >> seconds) || slot < 1 || slot > 6 || !(seconds > 0.0f))
                return ShipFail(error, number, "animation needs an image 1 to 6, a duration and an optional roll");
            out->animationSeconds[slot - 1] = seconds;
            float roll = 0.0f;
            // A missing roll is no error; the slot then keeps the value it had.
            if (words >> roll)
                out->animationRoll[slot - 1] = roll;
        }
        else if (level < 0)
            return ShipFail(error, number, "\"" + word + "\" before the first level");
        else if (word == "locator")
        {
            NamedLocator locator;
            locator.node = node;
            // Elements 12 to 14 hold the translation; the rest of the matrix stays identity, so a
            // locator has a position but no rotation.
            if (node.empty() || !(words >> locator.locator.type >> locator.locator.matrix[12] >>
                                  locator.locator.matrix[13] >> locator.locator.matrix[14]))
                return ShipFail(error, number, "locator needs a node, a type and a position");
            named[level].push_back(locator);
        }
        else
        {
            // The name is remembered for the locators that follow, and the line still goes on to
            // the model text, like any other word not handled above.
            if (word == "node")
                words >> node;
            modelText[level] += line + "\n";
        }
    }
    for (int32_t l = 0; l < 4; ++l)
    {
        if (!out->hasLevel[l])
            continue;
        std::string modelError;
        if (!mtTool_Parse(modelText[l], &out->levels[l], &modelError))
        {
            if (error != nullptr)
                *error = "level " + std::to_string(l) + ": " + modelError;
            return false;
        }
        // The level's nodes are now known, so each name is swapped for its index.
        for (const NamedLocator& locator : named[l])
            for (size_t n = 0; n < out->levels[l].nodes.size(); ++n)
                if (out->levels[l].nodes[n].name == locator.node)
                {
                    swShipLocator placed = locator.locator;
                    placed.node = uint16_t(n);
                    out->locators[l].push_back(placed);
                }
    }
    if (!out->hasLevel[0])
        return ShipFail(error, number, "a ship needs level 0");
    return true;
}

bool swShip_Build(const swShip& ship, const std::vector<uint8_t>& collision, std::vector<uint8_t>* out,
                  std::string* error)
{
    swShipParts parts;
    // A level that is absent leaves its model empty, which the chunk writer records as offset 0
    // and size 0.
    for (int32_t l = 0; l < 4; ++l)
        if (ship.hasLevel[l] && !swShip_BuildModel(ship.levels[l], ship.locators[l], &parts.models[l], error))
            return false;
    std::vector<rgJointDesc> joints;
    // At least one joint must exist, because every animation below is keyed to names[0].
    const std::vector<std::string> names = ship.joints.empty() ? std::vector<std::string>{"joint_root"} : ship.joints;
    for (size_t j = 0; j < names.size(); ++j)
    {
        rgJointDesc joint;
        joint.m_name = names[j];
        // The fallback joint has no parent entry and so becomes the root.
        joint.m_parent = j < ship.jointParents.size() ? ship.jointParents[j] : -1;
        joint.m_index = int32_t(j);
        joints.push_back(joint);
    }
    parts.skeleton = rgSkeletonPrototype::BuildImage(joints);
    for (int32_t a = 0; a < 6; ++a)
    {
        rgEditAnimation animation;
        animation.m_name = "ship" + std::to_string(a + 1);
        animation.m_duration = ship.animationSeconds[a];
        // From no turn to the roll about z; quaternions are (w, x, y, z).
        const float half = ship.animationRoll[a] * 0.5f * 0.017453292f;
        // Two keys, at time 0 and at the end. A quaternion takes half the angle, so a roll of 90
        // degrees gives about (0.707, 0, 0, 0.707), while a roll of 0 gives identity at both ends
        // and no motion.
        animation.m_tables[rgTable_Rotation].push_back(
            rgChannel_CreateQuaternion(0, names[0].c_str(), {0.0f, animation.m_duration},
                                       {maQuaternion_Identity, maQuaternion(std::cos(half), 0.0f, 0.0f, std::sin(half))}));
        parts.animations[a] = rgEditAnimation_BuildImage(animation, error);
        // An empty image is how the animation builder's failure shows.
        if (parts.animations[a].empty())
            return false;
    }
    parts.collision = collision;
    *out = swShip_BuildChunk(parts);
    return true;
}
