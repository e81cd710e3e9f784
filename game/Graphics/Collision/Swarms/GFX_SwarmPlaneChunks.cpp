// The plane actor's part lists and the plane instance's break-up state: what the breaking-off
// parts ask of the renderer.
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"

#include "Collision/CN_PlaneChunkSpec.h"
#include "Graphics/Collision/Swarms/GFX_SwarmPlaneLOD.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

namespace
{
// One value serves every plane; code elsewhere reaches it through the getter and setter below.
float s_drawDistance = 5000.0f;
}

namespace
{
// "L0_LWing" -> "LWing", "cL0_Gun" -> "cGun"; any other name stays as it is.
std::string PartName(const std::string& node)
{
    // A leading "c" is stepped over here but kept in the result. For "cL0_Gun" start is 1, the
    // digit scan stops at the underscore at index 3, and the result is "c" plus "Gun".
    const size_t start = node.size() > 1 && node[0] == 'c' && node[1] == 'L' ? 1 : 0;
    size_t at = start;
    if (at >= node.size() || node[at] != 'L')
        return node;
    ++at;
    const size_t digits = at;
    while (at < node.size() && std::isdigit(static_cast<unsigned char>(node[at])))
        ++at;
    // At least one digit and a following underscore are required, so "LWing" and "L0" both come
    // back unchanged.
    if (at == digits || at >= node.size() || node[at] != '_')
        return node;
    return node.substr(0, start) + node.substr(at + 1);
}
}  // namespace

gfxPlaneModelParts gfxSwarmPlane_MakeModelParts(const gfxSwarmPlaneLOD& level)
{
    // The level's own boxes are copied into a plain vector so that both overloads share the one
    // implementation below.
    std::vector<float> boxes(level.boundingData.count);
    for (uint32_t i = 0; i < level.boundingData.count; ++i)
        boxes[i] = level.boundingData[i];
    return gfxSwarmPlane_MakeModelParts(level, boxes);
}

// Builds one part per node with part index equal to node index, so a parent number can be used
// directly as an index into the same list. Parts without a usable box stay in the list to keep
// that numbering.
gfxPlaneModelParts gfxSwarmPlane_MakeModelParts(const gfxSwarmPlaneLOD& level, const std::vector<float>& boxes)
{
    gfxPlaneModelParts parts;
    const size_t count = level.nodeNames.size();
    parts.resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        gfxPlaneModelPart& part = parts[i];
        const uint16_t node = uint16_t(i);
        part.nodeName = PartName(level.nodeNames[i]);
        part.matrix = level.GetNodeTransform(node);
        const uint16_t parent = level.GetParent(node);
        // A parent index outside the list becomes the "none" value, so readers need only test for
        // that one value.
        part.parent = parent < count ? parent : gfxSwarmNode_None;
        // Each node owns six floats, minimum then maximum. With 12 floats only nodes 0 and 1 get a
        // box; later nodes keep their name, matrix and parent but no box.
        if ((i + 1) * 6u > boxes.size())
            continue;
        float box[6];
        for (uint32_t k = 0; k < 6; ++k)
            box[k] = boxes[uint32_t(i) * 6u + k];
        // A box with any minimum above its maximum is rejected, and so is one shrunk to a single
        // point. A box that is flat along one or two axes still counts.
        const bool ordered = box[3] >= box[0] && box[4] >= box[1] && box[5] >= box[2];
        const bool empty = box[3] == box[0] && box[4] == box[1] && box[5] == box[2];
        if (!ordered || empty)
            continue;
        // The box is split into centre and half size: x from -1 to 3 gives centre 1 and half size
        // 2. The centre is moved by the node's matrix and the box is rebuilt around it.
        const maVector3D local(0.5f * (box[0] + box[3]), 0.5f * (box[1] + box[4]), 0.5f * (box[2] + box[5]));
        maVector3D centre;
        maMatrix4x4_TransformPoint(&centre, part.matrix, local);
        const maVector3D half(0.5f * (box[3] - box[0]), 0.5f * (box[4] - box[1]), 0.5f * (box[5] - box[2]));
        part.boxMin = maVector3D(centre.x - half.x, centre.y - half.y, centre.z - half.z);
        part.boxMax = maVector3D(centre.x + half.x, centre.y + half.y, centre.z + half.z);
        part.hasBox = true;
    }
    return parts;
}

float gfxSwarmActorPlane_GetDrawDistance()
{
    return s_drawDistance;
}

void gfxSwarmActorPlane_SetDrawDistance(float distance)
{
    s_drawDistance = distance;
}

const gfxPlaneModelParts* gfxSwarmActorPlane::GetModelParts(int32_t lodSet) const
{
    // The pointer leads into the actor's own storage, so it must not be used after the actor is
    // gone. A set number out of range gives null.
    return lodSet >= 0 && lodSet < MaxModels ? &m_parts[lodSet] : nullptr;
}

gfxPlaneModelParts* gfxSwarmActorPlane::AccessModelParts(int32_t lodSet)
{
    return lodSet >= 0 && lodSet < MaxModels ? &m_parts[lodSet] : nullptr;
}

void gfxSwarmPlaneInstance::SetActor(gfxSwarmActorPlane* actor, int32_t lodSet)
{
    m_actor = actor;
    // An invalid set falls back to set 0, so the stored number can always index the per-set
    // arrays.
    m_lodSet = lodSet >= 0 && lodSet < gfxSwarmActorPlane::MaxModels ? lodSet : 0;
}

const gfxPlaneModelParts* gfxSwarmPlaneInstance::GetModelParts(int32_t lodSet) const
{
    return m_actor != nullptr ? m_actor->GetModelParts(lodSet) : nullptr;
}

// Matches names without regard to case and returns the first hit, so the lowest index wins among
// duplicates. No actor, a bad set, a null name or no match all give -1.
int32_t gfxSwarmPlaneInstance::FindPart(int32_t lodSet, const char* nodeName) const
{
    const gfxPlaneModelParts* parts = GetModelParts(lodSet);
    if (parts == nullptr || nodeName == nullptr)
        return -1;
    for (size_t i = 0; i < parts->size(); ++i)
        if (strcasecmp((*parts)[i].nodeName.c_str(), nodeName) == 0)
            return int32_t(i);
    return -1;
}

uint8_t gfxSwarmPlaneInstance::GetPartState(int32_t lodSet, int32_t part) const
{
    // Attached is the answer for everything not recorded, which lets the state lists stay shorter
    // than the part lists.
    if (lodSet < 0 || lodSet >= gfxSwarmActorPlane::MaxModels || part < 0)
        return gfxPlanePart_Attached;
    const std::vector<uint8_t>& states = m_partStates[lodSet];
    return size_t(part) < states.size() ? states[size_t(part)] : gfxPlanePart_Attached;
}

void gfxSwarmPlaneInstance::SetPartState(int32_t lodSet, int32_t part, uint8_t state)
{
    if (lodSet < 0 || lodSet >= gfxSwarmActorPlane::MaxModels || part < 0)
        return;
    std::vector<uint8_t>& states = m_partStates[lodSet];
    // The list grows on demand: setting part 5 on an empty list creates six entries, with the
    // first five attached.
    if (size_t(part) >= states.size())
        states.resize(size_t(part) + 1, gfxPlanePart_Attached);
    states[size_t(part)] = state;
    // The state is recorded for any valid set, but nodes are hidden or shown only for the set this
    // instance draws. A kept node gets its state recorded as well, yet its visibility is left
    // alone.
    const gfxPlaneModelParts* parts = lodSet == m_lodSet ? GetModelParts(lodSet) : nullptr;
    if (parts != nullptr && size_t(part) < parts->size() && !IsNodeKept((*parts)[size_t(part)].nodeName.c_str()))
        HidePartNodes((*parts)[size_t(part)].nodeName, state == gfxPlanePart_Detached);
}

// A part's name has lost its level prefix, so the node is looked up again on each level, where its
// index may differ. Levels without such a node are skipped.
void gfxSwarmPlaneInstance::HidePartNodes(const std::string& nodeName, bool hide)
{
    const gfxSwarmPlaneLOD* lods = m_actor != nullptr ? m_actor->GetLODs() : nullptr;
    if (lods == nullptr || nodeName.empty())
        return;
    for (int32_t lod = 0; lod < gfxSwarmActorPlane_LodCount; ++lod)
    {
        const uint16_t node = lods[lod].FindNodeByName(nodeName.c_str());
        if (node == gfxSwarmLOD_NoNode)
            continue;
        // Level and node are packed into one number, level in the upper 16 bits: level 2, node 5
        // gives 0x20005. HideChunkNodes and IsNodeHidden must use the same layout.
        const uint32_t key = (uint32_t(lod) << 16) | node;
        const auto found = std::find(m_hiddenNodes.begin(), m_hiddenNodes.end(), key);
        // A key is added only when absent, so erasing a single entry is enough to show the node
        // again.
        if (hide && found == m_hiddenNodes.end())
            m_hiddenNodes.push_back(key);
        else if (!hide && found != m_hiddenNodes.end())
            m_hiddenNodes.erase(found);
    }
}

void gfxSwarmPlaneInstance::MarkAllPartsDetached()
{
    for (int32_t set = 0; set < gfxSwarmActorPlane::MaxModels; ++set)
    {
        const gfxPlaneModelParts* parts = GetModelParts(set);
        const size_t count = parts != nullptr ? parts->size() : 0;
        // The larger of the two sizes is used so that states recorded beyond the part list, or
        // without an actor, are marked detached too.
        m_partStates[set].assign(std::max(count, m_partStates[set].size()), gfxPlanePart_Detached);
        for (size_t i = 0; set == m_lodSet && i < count; ++i)
            if (!IsNodeKept((*parts)[i].nodeName.c_str()))
                HidePartNodes((*parts)[i].nodeName, true);
    }
}

void gfxSwarmPlaneInstance::HideChunkNodes(const cnPlaneChunkSpec& spec)
{
    for (int32_t i = 0; i < spec.GetChunkNodeCount(); ++i)
    {
        const cnPlaneChunkNode* node = spec.GetChunkNode(i);
        // A negative entry means that the chunk node does not exist at that level. The hidden test
        // keeps duplicate keys out of the list, as HidePartNodes relies on.
        for (int32_t lod = 0; node != nullptr && lod < cnPlaneChunkNode::LodCount; ++lod)
            if (node->lodNodes[lod] >= 0 && !IsNodeHidden(lod, uint32_t(node->lodNodes[lod])))
                m_hiddenNodes.push_back((uint32_t(lod) << 16) | uint32_t(node->lodNodes[lod]));
    }
}

bool gfxSwarmPlaneInstance::IsNodeHidden(int32_t lod, uint32_t node) const
{
    // The mask stops a large node number from spilling into the level bits.
    const uint32_t key = (uint32_t(lod) << 16) | (node & 0xFFFFu);
    return std::find(m_hiddenNodes.begin(), m_hiddenNodes.end(), key) != m_hiddenNodes.end();
}

// Exempts a node from hiding from now on. If its part has already come off, its nodes are shown
// again, while the recorded state stays detached.
void gfxSwarmPlaneInstance::KeepNode(const char* nodeName)
{
    if (nodeName != nullptr && !IsNodeKept(nodeName))
    {
        m_keptNodes.emplace_back(nodeName);
        const int32_t part = FindPart(m_lodSet, nodeName);
        if (part >= 0 && GetPartState(m_lodSet, part) == gfxPlanePart_Detached)
            HidePartNodes((*GetModelParts(m_lodSet))[size_t(part)].nodeName, false);
    }
}

bool gfxSwarmPlaneInstance::IsNodeKept(const char* nodeName) const
{
    // The name must not be null here, because strcasecmp reads it as soon as the list has an
    // entry; KeepNode tests for null before calling.
    for (const std::string& kept : m_keptNodes)
        if (strcasecmp(kept.c_str(), nodeName) == 0)
            return true;
    return false;
}
