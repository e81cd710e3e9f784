/*
 * Turns a landmark description text into the bytes of its low and high chunks. The parser cuts the
 * text into one section per level heading and hands each section to the model parser; the builders
 * turn the resulting descriptions into model files and append them behind a fixed block of header
 * words. Offsets count from the start of the chunk, and a header pair left at 0 marks an absent
 * section. The high chunk also carries the collapse's skeleton and animation, built from the nodes
 * of damaged level 0.
 */
#include "SW_Landmark.h"

#include <cmath>
#include <sstream>

#include "Character/RG_SkeletonPrototype.h"
#include "Interpolation/RG_AnimationEdit.h"

namespace
{
bool SwlFail(std::string* error, int32_t line, const std::string& message)
{
    if (error != nullptr)
        *error = "line " + std::to_string(line) + ": " + message;
    return false;
}

// Stores the value low byte first whatever the host's byte order; the four bytes at that offset
// must already exist.
void SwlPutWord(std::vector<uint8_t>* out, size_t at, uint32_t value)
{
    for (size_t b = 0; b < 4; ++b)
        (*out)[at + b] = uint8_t(value >> (8 * b));
}

// Appends a section 16-byte aligned and writes its offset and size into the header words.
void SwlAppend(std::vector<uint8_t>* out, size_t word, const std::vector<uint8_t>& section)
{
    // An absent section leaves its two header words at 0 and adds no padding.
    if (section.empty())
        return;
    // For example, after 48 header bytes a 20-byte section lands at 48 and ends at 68, so the next
    // one starts at 80.
    while (out->size() % 16 != 0)
        out->push_back(0);
    SwlPutWord(out, word * 4, uint32_t(out->size()));
    SwlPutWord(out, word * 4 + 4, uint32_t(section.size()));
    out->insert(out->end(), section.begin(), section.end());
}

bool SwlModel(const mtDescription& description, bool present, std::vector<uint8_t>* file, std::string* error)
{
    // An absent model succeeds with an empty file, which the callers then treat as no section.
    file->clear();
    return !present || mtTool_BuildFile(description, file, error);
}
} // namespace

bool swLandmark_Parse(const std::string& text, swLandmark* out, std::string* error)
{
    *out = swLandmark();
    // The first index is 0 for plain levels and 1 for damaged ones, the second is the level
    // number.
    std::string sections[2][3];
    int32_t firstLines[2][3] = {};
    int32_t kind = -1, level = -1;
    std::istringstream lines(text);
    std::string line;
    int32_t number = 0;
    while (std::getline(lines, line))
    {
        ++number;
        std::istringstream words(line.substr(0, line.find('#')));
        std::string word;
        if ((words >> word) && (word == "level" || word == "damaged"))
        {
            if (!(words >> level) || level < 0 || level > 2)
                return SwlFail(error, number, word + " needs a number from 0 to 2");
            kind = word == "level" ? 0 : 1;
            bool& seen = kind == 0 ? out->hasLevel[level] : out->hasDamaged[level];
            if (seen)
                return SwlFail(error, number, word + " " + std::to_string(level) + " given twice");
            seen = true;
            // The section starts on the line after its heading; a model error is reported against
            // this line, since the model parser sees the section's text alone.
            firstLines[kind][level] = number + 1;
            continue;
        }
        // After the first heading this word is no longer special and goes to the model text like
        // other lines.
        if (kind < 0 && word == "collapse")
        {
            if (out->hasCollapse)
                return SwlFail(error, number, "collapse given twice");
            if (!(words >> out->collapseSeconds >> out->collapseDegrees) || !(out->collapseSeconds > 0.0f))
                return SwlFail(error, number, "collapse needs a duration above 0 and an angle");
            // The joint name is optional; left empty, the first node is the one that tips.
            words >> out->collapseJoint;
            out->hasCollapse = true;
            continue;
        }
        if (kind < 0)
        {
            if (!word.empty())
                return SwlFail(error, number, "\"" + word + "\" before the first level");
            continue;
        }
        // The line goes in whole, comment and all, and blank lines too, so lines in the section
        // keep their distance from the heading.
        sections[kind][level] += line + "\n";
    }
    for (int32_t l = 0; l < 3; ++l)
        if (!out->hasLevel[l])
            return SwlFail(error, number, "level " + std::to_string(l) + " is missing");
    // Damaged models come as a full set of three or not at all, so one of them makes the others
    // required.
    const bool anyDamaged = out->hasDamaged[0] || out->hasDamaged[1] || out->hasDamaged[2];
    for (int32_t l = 0; l < 3; ++l)
        if (anyDamaged && !out->hasDamaged[l])
            return SwlFail(error, number, "damaged " + std::to_string(l) + " is missing");
    if (out->hasCollapse && !anyDamaged)
        return SwlFail(error, number, "a collapse needs the damaged levels");
    for (int32_t k = 0; k < 2; ++k)
        for (int32_t l = 0; l < 3; ++l)
        {
            if (!(k == 0 ? out->hasLevel[l] : out->hasDamaged[l]))
                continue;
            std::string message;
            if (!mtTool_Parse(sections[k][l], k == 0 ? &out->levels[l] : &out->damaged[l], &message))
                return SwlFail(error, firstLines[k][l], std::string(k == 0 ? "level " : "damaged ") +
                                                            std::to_string(l) + ": " + message);
        }
    return true;
}

bool swLandmark_BuildLow(const swLandmark& landmark, const std::vector<uint8_t>& collision,
                         const std::vector<uint8_t>& packHeader, std::vector<uint8_t>* out, std::string* error)
{
    std::vector<uint8_t> models[4];
    if (!SwlModel(landmark.levels[1], landmark.hasLevel[1], &models[0], error) ||
        !SwlModel(landmark.levels[2], landmark.hasLevel[2], &models[1], error) ||
        !SwlModel(landmark.damaged[1], landmark.hasDamaged[1], &models[2], error) ||
        !SwlModel(landmark.damaged[2], landmark.hasDamaged[2], &models[3], error))
        return false;
    out->assign(48, 0);
    for (size_t i = 0; i < 4; ++i)
        SwlAppend(out, i * 2, models[i]);
    SwlAppend(out, 8, collision);
    // The pack's header part runs to the end of the main part; word 11 says it is there.
    SwlAppend(out, 10, packHeader);
    // SwlAppend has just put the header's size into word 11, at byte 44; this replaces it with the
    // presence flag and so has to come after.
    SwlPutWord(out, 44, packHeader.empty() ? 0u : 1u);
    return true;
}

bool swLandmark_BuildHigh(const swLandmark& landmark, std::vector<uint8_t>* out, std::string* error)
{
    std::vector<uint8_t> models[2];
    if (!SwlModel(landmark.levels[0], landmark.hasLevel[0], &models[0], error) ||
        !SwlModel(landmark.damaged[0], landmark.hasDamaged[0], &models[1], error))
        return false;
    std::vector<uint8_t> skeleton, animation;
    // Built before the chunk is laid out; without a collapse both images stay empty and their
    // offset words 0.
    if (landmark.hasCollapse && !swLandmark_BuildCollapse(landmark, &skeleton, &animation, error))
        return false;
    out->assign(32, 0);
    for (size_t i = 0; i < 2; ++i)
        SwlAppend(out, i * 2, models[i]);
    // The skeleton's and the animation's offsets alone: their images know their sizes.
    for (const auto& [word, image] : {std::pair<size_t, const std::vector<uint8_t>*>{4, &skeleton}, {6, &animation}})
    {
        if (image->empty())
            continue;
        while (out->size() % 16 != 0)
            out->push_back(0);
        SwlPutWord(out, word * 4, uint32_t(out->size()));
        out->insert(out->end(), image->begin(), image->end());
    }
    // The damage word: the damaged near model is resolved with the near one.
    SwlPutWord(out, 28, models[1].empty() ? 0u : 1u);
    return true;
}

bool swLandmark_BuildCollapse(const swLandmark& landmark, std::vector<uint8_t>* skeleton,
                              std::vector<uint8_t>* animation, std::string* error)
{
    const std::vector<mtNode>& nodes = landmark.damaged[0].nodes;
    if (!landmark.hasCollapse || !landmark.hasDamaged[0] || nodes.empty())
    {
        if (error != nullptr)
            *error = "a collapse needs a damaged level 0 with nodes";
        return false;
    }
    std::vector<rgJointDesc> joints;
    for (size_t j = 0; j < nodes.size(); ++j)
    {
        rgJointDesc joint;
        joint.m_name = nodes[j].name;
        joint.m_parent = nodes[j].parent;
        joint.m_index = int32_t(j);
        for (int32_t r = 0; r < 4; ++r)
            for (int32_t c = 0; c < 4; ++c)
                joint.m_localBind.m[r][c] = nodes[j].matrix[r * 4 + c];
        joint.m_animationBind = joint.m_localBind;
        joints.push_back(joint);
    }
    // Without a joint name the search stops at node 0; a name that matches nothing runs the count
    // up to the number of nodes, which is the failure tested below.
    int32_t tipped = 0;
    while (!landmark.collapseJoint.empty() && size_t(tipped) < nodes.size() &&
           nodes[size_t(tipped)].name != landmark.collapseJoint)
        ++tipped;
    if (size_t(tipped) == nodes.size())
    {
        if (error != nullptr)
            *error = "the collapse's joint " + landmark.collapseJoint + " is no node of damaged level 0";
        return false;
    }
    *skeleton = rgSkeletonPrototype::BuildImage(joints);
    rgEditAnimation collapse;
    collapse.m_name = "collapse";
    collapse.m_duration = landmark.collapseSeconds;
    // A quaternion holds half the turn: for 90 degrees half is about 0.785, giving a cosine and a
    // sine of about 0.707 each, with the sine on x.
    const float half = 0.5f * landmark.collapseDegrees * 3.14159265f / 180.0f;
    collapse.m_tables[rgTable_Rotation].push_back(
        rgChannel_CreateQuaternion(tipped, nodes[size_t(tipped)].name, {0.0f, collapse.m_duration},
                                   {maQuaternion_Identity, maQuaternion(std::cos(half), std::sin(half), 0.0f, 0.0f)}));
    *animation = rgEditAnimation_BuildImage(collapse, error);
    return !skeleton->empty() && !animation->empty();
}
