/*
 * Prepares one level of a plane's model for use and decides which level to draw. InstallTables
 * copies the chunk's tables first, then the names, which start the search for glass and moving
 * parts, and on level 0 finally runs LoadModel, which sorts locators into firepoint lists and
 * pairs gunners with turrets. That order matters, since each step reads what the earlier ones
 * stored. Level choice works from distance, field of view and rank, and needs no state beyond its
 * input. Propeller discs combine a level's locators with the node states and angles held by the
 * plane instance.
 */
#include "Graphics/Collision/Swarms/GFX_SwarmPlaneLOD.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Graphics/Collision/Swarms/GFX_SwarmPropellerPrototype.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

namespace
{
// Angle factors of the level test, levels 0 to 3 (level 4 always remains).
constexpr float s_levelAngleFactors[4] = {32.0f / 180.0f, 10.0f / 180.0f, 3.0f / 180.0f, 1.5f / 180.0f};

// Weapon categories without a cache (turrets) and effect kinds without one (tires, vapour trails).
bool HasCache(int32_t list)
{
    return list != 4 && list != 9 && list != 12;
}

float SquaredDistance(const maMatrix4x4& a, const maMatrix4x4& b)
{
    // Row 3 of a matrix holds its position. The square root is left out, so limits compared with
    // this must be squared as well.
    const float x = a.m[3][0] - b.m[3][0];
    const float y = a.m[3][1] - b.m[3][1];
    const float z = a.m[3][2] - b.m[3][2];
    return x * x + y * y + z * z;
}

// Range of a level: 5 scale / tan(k fieldOfView).
float LevelRange(int32_t level, float fieldOfView, float scale)
{
    // A narrower field of view pushes every range outwards. At scale 1 and a field of view of 1
    // radian, level 0 reaches about 27.8 units and level 3 about 600.
    return 5.0f * scale / std::tan(s_levelAngleFactors[level] * fieldOfView);
}
}  // namespace

namespace
{
int32_t s_startLevel = 0;
}

void gfxSwarmPlaneLOD_SetPlanesDetail(int32_t planesDetail)
{
    // Detail 0 makes the search begin at level 2, skipping the two finest levels; any other
    // setting begins at 0.
    s_startLevel = planesDetail == 0 ? 2 : 0;
}

int32_t gfxSwarmPlaneLOD_GetStartLevel()
{
    return s_startLevel;
}

// Maps a locator kind to its firepoint list. -1 marks a known kind that has no list, and -2 an
// unknown one, which LoadModel logs. List 5 is never returned, because LoadModel fills it itself.
int32_t gfxSwarmPlaneLOD_ListOfKind(uint32_t kind)
{
    switch (kind)
    {
    case 100: return 0;
    case 101: return 1;
    case 102: return 2;
    case 103: return 3;
    case 105: return 6;
    case 106: return 7;
    case 500: return 8;
    case 501: return 9;
    case 400: return 10;
    case 502: return 11;
    case 503: return 12;
    case 504: return 13;
    case 600: return gfxSwarmPlaneLOD_PilotList;
    case 601: return gfxSwarmPlaneLOD_GunnerList;
    case 700: return gfxSwarmPlaneLOD_AlternativePilotList;
    case 104:
    case 401: return -1;
    default: break;
    }
    // These kinds share list 2 with kind 102.
    if (kind >= 201 && kind <= 217)
        return 2;
    if (kind >= 300 && kind <= 305)
        return 4;
    return -2;
}

void gfxSwarmPlaneLOD::InstallTables(const gfxSwarmPlaneLowChunk& chunk, int32_t level)
{
    const gfxSwarmPlaneLevelTables& tables = chunk.GetLevel(level);
    levelNumber = level;
    wingTipFlag = tables.wingTipFlag;
    nodeFlags = tables.nodeFlags;
    tableACount = tables.tableACount;
    bladeNodes = tables.bladeNodes;
    propellerLocatorNodes = tables.propellerLocatorNodes;
    spinnerNodes = tables.spinnerNodes;
    turretPairs = tables.turretPairs;
    hiddenNodes[0] = tables.hiddenNodes[0];
    hiddenNodes[1] = tables.hiddenNodes[1];
    groupsG1 = tables.groupsG1;
    groupsG2 = tables.groupsG2;
    highlightNodes = tables.highlightNodes;
    groupTable = groupsG1.CopyWords();
    checkedGroupTable = groupsG2.CopyWords();
    checkedGroupCount = groupsG2.groupCount;

    bindMatrices.resize(tables.bindPose.count);
    for (uint32_t i = 0; i < tables.bindPose.count; ++i)
        bindMatrices[i] = tables.bindPose[i];
    parents.resize(tables.hierarchy.count);
    for (uint32_t i = 0; i < tables.hierarchy.count; ++i)
        parents[i] = tables.hierarchy[i];
    // Sphere, boxes and locators are taken from the chunk for level 0 only.
    if (level == 0)
    {
        std::memcpy(boundingSphere, chunk.GetBoundingSphere(), sizeof(boundingSphere));
        boundingData = chunk.GetBoundingData();
        locators = chunk.GetLocators();
    }
    // Names go in after the hierarchy, because setting them at once looks up the parents of the
    // wing-tip glass.
    std::vector<std::string> names(tables.names.begin(), tables.names.end());
    SetNodeNames(std::move(names));
    // This must stay last: it reads the bind matrices, locators and turret pairs installed above.
    if (level == 0)
        LoadModel();
}

void gfxSwarmPlaneLOD::SetNodeNames(std::vector<std::string> names)
{
    // Names are replaced only together with a new search, so the stored node indices cannot refer
    // to an old list.
    nodeNames = std::move(names);
    FindNamedNodes();
}

void gfxSwarmPlaneLOD::FindNamedNodes()
{
    // All results are cleared first, so a second call with other names leaves nothing behind.
    m_glass.assign(nodeNames.size(), false);
    m_wingTipCount = 0;
    m_wingTipParents[0] = m_wingTipParents[1] = gfxSwarmLOD_NoNode;
    m_wingTipGlass[0] = m_wingTipGlass[1] = gfxSwarmLOD_NoNode;
    for (size_t i = 0; i < nodeNames.size() && i < gfxSwarmLOD_NoNode; ++i)
    {
        if (nodeNames[i].find("Glass") == std::string::npos)
            continue;
        m_glass[i] = true;
        // Only the first two wing-tip nodes are linked to their parents. Further ones are still
        // marked as glass but GetWingTipGlass will not find them.
        if (nodeNames[i].find("WingTipGlass") != std::string::npos && m_wingTipCount < 2)
        {
            m_wingTipGlass[m_wingTipCount] = uint16_t(i);
            m_wingTipParents[m_wingTipCount] = GetParent(uint16_t(i));
            ++m_wingTipCount;
        }
    }

    for (gfxSwarmPlaneAnimatedPart& part : m_parts)
        part = gfxSwarmPlaneAnimatedPart();
    // Moving parts are looked up on levels 0 and 1 only; on other levels they keep their default
    // values.
    if (levelNumber != 0 && levelNumber != 1)
        return;
    auto find = [&](const char* base) -> uint16_t {
        char name[64];
        // The level's prefix is added before the search, so "Rudder" becomes "L1_Rudder" on level
        // 1. Case is ignored and the first match wins.
        std::snprintf(name, sizeof(name), "L%d_%s", levelNumber, base);
        for (size_t i = 0; i < nodeNames.size() && i < gfxSwarmLOD_NoNode; ++i)
        {
            if (crCStr_EqualNoCase(nodeNames[i].c_str(), name))
                return uint16_t(i);
        }
        return gfxSwarmLOD_NoNode;
    };
    auto setPart = [&](int32_t part, uint16_t node, bool rudder) {
        m_parts[part].node = int16_t(node);
        // Rudders get the axis (0, 1, 0), all other parts (1, 0, 0).
        m_parts[part].axis[0] = rudder ? 0.0f : 1.0f;
        m_parts[part].axis[1] = rudder ? 1.0f : 0.0f;
        m_parts[part].axis[2] = 0.0f;
        m_parts[part].largestAngle = gfxSwarmPlaneLOD_PartLargestAngle;
    };
    // Slots 0 and 1 are filled in the order found. A plane with only "Rudder1" and "Rudder2" uses
    // both, and a third match is dropped.
    int32_t rudder = 0;
    for (const char* name : {"Rudder", "Rudder1", "Rudder2"})
    {
        const uint16_t node = find(name);
        if (node != gfxSwarmLOD_NoNode && rudder < 2)
            setPart(rudder++, node, true);
    }
    // Position in this list fixes the slot, offset by the two rudders: "LElev" is slot 2 and
    // "RFlap2" slot 11. Reordering the names would move every part to another slot.
    static const char* const s_partNames[] = {"LElev", "RElev", "LAileron", "RAileron", "LFlap",
                                              "LFlap1", "LFlap2", "RFlap", "RFlap1", "RFlap2"};
    for (int32_t i = 0; i < 10; ++i)
    {
        const uint16_t node = find(s_partNames[i]);
        if (node != gfxSwarmLOD_NoNode)
            setPart(2 + i, node, false);
    }
}

void gfxSwarmPlaneLOD::LoadModel()
{
    // Everything is emptied first so that the model can be loaded again without doubling its
    // entries.
    for (auto& list : m_firepoints)
        list.clear();
    for (auto& cache : m_cache)
        cache.clear();
    m_pilotKinds.clear();
    m_gunnerKinds.clear();
    const uint32_t nodeCount = uint32_t(bindMatrices.size());
    // Nodes without locators keep 0 here, so GetLocatorTransform has to confirm that the record
    // really belongs to the node.
    m_firstLocator.assign(nodeCount + 1, 0);

    uint32_t nodeStart = 0;
    for (uint32_t i = 0; i < locators.count; ++i)
    {
        const gfxSwarmPlaneLocator locator = locators[i];
        // Locators of one node must lie next to each other. If node 4 owns records 6 to 8, its
        // first index is 6 and its firepoints get the offsets 0, 1 and 2.
        if (i == 0 || locator.node != locators[i - 1].node)
        {
            nodeStart = i;
            if (locator.node < nodeCount)
                m_firstLocator[locator.node] = i;
        }
        const int32_t list = gfxSwarmPlaneLOD_ListOfKind(locator.kind);
        if (list == -2)
            crLog_Info("gfxSwarmPlaneLOD::LoadModel() Unhandled firepoint type %d\n", int32_t(locator.kind));
        if (list < 0)
            continue;
        m_firepoints[list].push_back({locator.node, int32_t(i - nodeStart)});
        if (list == gfxSwarmPlaneLOD_PilotList)
            m_pilotKinds.push_back(0);
        else if (list == gfxSwarmPlaneLOD_GunnerList)
            m_gunnerKinds.push_back(1);
    }
    // No locator kind leads to list 5, so it gets a single entry here, and the cache below gives
    // that entry the identity matrix.
    m_firepoints[5].push_back({0, 0});

    // Runs after the loop above because GetLocatorTransform needs the finished table of first
    // locators.
    for (int32_t list = 0; list < gfxSwarmPlaneLOD_WeaponCategories + gfxSwarmPlaneLOD_EffectKinds; ++list)
    {
        if (!HasCache(list) || m_firepoints[list].empty())
            continue;
        if (list == 5)
        {
            m_cache[list].push_back(maMatrix4x4_Identity);
            continue;
        }
        for (const gfxSwarmPlaneFirepoint& point : m_firepoints[list])
            m_cache[list].push_back(GetLocatorTransform(point.node, point.locator));
    }

    // Gunners and turrets: the nearest turret within 2 units.
    const int32_t gunners = GetGunnerCount();
    const int32_t turrets = GetTurretCount();
    m_gunnerToTurret.assign(size_t(gunners), -1);
    m_turretToGunner.assign(size_t(turrets), -1);
    for (int32_t g = 0; g < gunners; ++g)
    {
        const maMatrix4x4 position = GetFirepointTransform(gfxSwarmPlaneLOD_GunnerList, g);
        float best = 0.0f;
        int32_t nearest = -1;
        for (int32_t t = 0; t < turrets; ++t)
        {
            const float d = SquaredDistance(GetNodeTransform(turretPairs[uint32_t(t)].yaw), position);
            // The strict comparison keeps the lower turret number when two are equally near.
            if (nearest < 0 || d < best)
            {
                best = d;
                nearest = t;
            }
        }
        // The limit is squared like the distance: 4 stands for 2 units. A gunner farther away
        // keeps -1.
        if (nearest >= 0 && best <= 4.0f)
            m_gunnerToTurret[size_t(g)] = nearest;
    }
    // Builds the reverse table. Several gunners may point to the same turret, but the turret
    // points back only to the lowest-numbered one.
    for (int32_t t = 0; t < turrets; ++t)
    {
        for (int32_t g = 0; g < gunners; ++g)
        {
            if (m_gunnerToTurret[size_t(g)] == t)
            {
                m_turretToGunner[size_t(t)] = g;
                break;
            }
        }
    }
}

uint16_t gfxSwarmPlaneLOD::FindNodeByName(const char* name) const
{
    return gfxSwarmLOD_FindNode(*this, name, gfxSwarmPlaneLOD_Count);
}

// Climbs from the node to the root, and a node counts as part of its own subtree. The step limit
// ends the climb even if the parent table contains a loop.
bool gfxSwarmPlaneLOD::IsInSubtree(uint16_t node, uint16_t ancestor) const
{
    for (size_t steps = 0; node != gfxSwarmLOD_NoNode && steps <= parents.size(); ++steps)
    {
        if (node == ancestor)
            return true;
        node = GetParent(node);
    }
    return false;
}

uint16_t gfxSwarmPlaneLOD::GetWingTipGlass(uint16_t parent) const
{
    for (int32_t i = 0; i < m_wingTipCount; ++i)
    {
        // A glass node without a parent is stored with the "no node" value; the second test keeps
        // such a query from matching it.
        if (m_wingTipParents[i] == parent && parent != gfxSwarmLOD_NoNode)
            return m_wingTipGlass[i];
    }
    return gfxSwarmLOD_NoNode;
}

maMatrix4x4 gfxSwarmPlaneLOD::GetLocatorTransform(uint16_t node, int32_t locator) const
{
    if (node >= m_firstLocator.size() || locator < 0)
        return maMatrix4x4_Identity;
    const uint32_t index = m_firstLocator[node] + uint32_t(locator);
    // Catches both a node without locators, whose first index is 0, and an offset that runs on
    // into the next node's records.
    if (index >= locators.count || locators[index].node != node)
        return maMatrix4x4_Identity;
    const gfxSwarmPlaneLocator record = locators[index];
    maMatrix4x4 local;
    std::memcpy(&local, record.matrix, sizeof(local));
    maMatrix4x4 out;
    // The locator's own matrix is applied first and the node's second, which places a point given
    // relative to the node in the model.
    maMatrix4x4_Multiply(&out, local, GetNodeTransform(node));
    return out;
}

maMatrix4x4 gfxSwarmPlaneLOD::GetFirepointTransform(int32_t list, int32_t index) const
{
    if (list < 0 || list >= gfxSwarmPlaneLOD_FirepointLists || index < 0 ||
        size_t(index) >= m_firepoints[list].size())
        return maMatrix4x4_Identity;
    // The cache is tried first; lists without one are worked out from the locator on each call. An
    // invalid list or index has already returned the identity.
    if (const maMatrix4x4* cached = GetCachedTransform(list, index))
        return *cached;
    const gfxSwarmPlaneFirepoint& point = m_firepoints[list][size_t(index)];
    return GetLocatorTransform(point.node, point.locator);
}

const maMatrix4x4* gfxSwarmPlaneLOD::GetCachedTransform(int32_t list, int32_t index) const
{
    if (list < 0 || list >= gfxSwarmPlaneLOD_WeaponCategories + gfxSwarmPlaneLOD_EffectKinds || index < 0 ||
        size_t(index) >= m_cache[list].size())
        return nullptr;
    // The pointer leads into the cache and is valid only until LoadModel runs again.
    return &m_cache[list][size_t(index)];
}

int32_t gfxSwarmPlaneLOD::GetGunnerTurret(int32_t gunner) const
{
    return gunner >= 0 && size_t(gunner) < m_gunnerToTurret.size() ? m_gunnerToTurret[size_t(gunner)] : -1;
}

int32_t gfxSwarmPlaneLOD::GetCrewPoseFlag(int32_t list, int32_t position) const
{
    const std::vector<int32_t>* kinds = list == gfxSwarmPlaneLOD_PilotList    ? &m_pilotKinds
                                        : list == gfxSwarmPlaneLOD_GunnerList ? &m_gunnerKinds
                                                                              : nullptr;
    // Pilots carry 0 and gunners 1; any other list or an unknown position also gives 1.
    return kinds != nullptr && position >= 0 && size_t(position) < kinds->size() ? (*kinds)[size_t(position)] : 1;
}

int32_t gfxSwarmPlaneLOD::GetTurretGunner(int32_t turret) const
{
    return turret >= 0 && size_t(turret) < m_turretToGunner.size() ? m_turretToGunner[size_t(turret)] : -1;
}

bool gfxSwarmPlaneLOD::IsWithinRange(float distanceSquared, float fieldOfView, float scale) const
{
    // Levels outside 0 to 3 have no range of their own and are accepted at any distance.
    if (levelNumber < 0 || levelNumber > 3)
        return true;
    const float range = LevelRange(levelNumber, fieldOfView, scale);
    return range * range > distanceSquared;
}

// Chooses in a fixed order: forced level, override, then rank and distance. The cap, the fade, the
// pairing and the check for a loaded model follow, each working on the result of the one before.
gfxSwarmPlaneLevelChoice gfxSwarmPlaneLOD_ChooseLevel(const gfxSwarmPlaneLevelInput& in)
{
    gfxSwarmPlaneLevelChoice choice;
    int32_t level;
    if (in.forcedLevel != -1)
        level = in.forcedLevel;
    else if (in.levelOverride != 5)
        level = in.levelOverride;
    else if (in.rank >= 8)
        level = in.lods[3].IsWithinRange(in.distanceSquared, in.fieldOfView, in.scale) ? 3 : 4;
    else
    {
        level = 4;
        // Finds the first level whose range still covers the distance, starting from the start
        // level; if none does, level 4 remains.
        for (int32_t l = in.startLevel < 0 ? 0 : in.startLevel; l <= 3; ++l)
        {
            if (in.lods[l].IsWithinRange(in.distanceSquared, in.fieldOfView, in.scale))
            {
                level = l;
                break;
            }
        }
        // Rank limits the detail: ranks 2 and 3 get level 1 at best, ranks 4 to 7 level 2, and
        // from 8 on only 3 or 4 are possible. Ranks below 2 are not limited.
        if ((in.rank == 2 || in.rank == 3) && level < 1)
            level = 1;
        else if (in.rank >= 4 && in.rank <= 7 && level < 2)
            level = 2;
    }
    if (level < 0 || level > 4)
        level = 4;
    // Recorded before cap, pairing and model check, so it can differ from the level finally drawn.
    choice.requestedLevel = level;

    if (in.levelCap != -1 && level > in.levelCap)
        level = in.levelCap;

    if (level == 3)
    {
        const float a = LevelRange(2, in.fieldOfView, in.scale);
        const float b = LevelRange(3, in.fieldOfView, in.scale);
        // Fading begins three quarters of the way from the range of level 2 to that of level 3.
        // With ranges 100 and 200 it begins at 175, where the squared distance is 30625; at
        // 35312.5 the fade is 0.5, and at 40000 it is 0.
        const float near = (a + 0.75f * (b - a)) * (a + 0.75f * (b - a));
        choice.fade = in.distanceSquared > near ? 1.0f - (in.distanceSquared - near) / (b * b - near) : 1.0f;
    }
    else
        choice.fade = level == 4 ? 0.0f : 1.0f;

    // Levels work in pairs, 0 with 1 and 2 with 3. Changed node states select the even one, so 3
    // becomes 2; otherwise the odd one is used, so 2 becomes 3. Level 4 and overridden levels are
    // left alone.
    if (in.lods[1].wingTipFlag && in.levelOverride == 5 && level < 4)
        level = in.nodeStatesChanged ? level & ~1 : level | 1;
    // The cap holds after the pairing too.
    if (in.levelCap != -1 && level > in.levelCap)
        level = in.levelCap;

    // Moving by two keeps the level on its side of the pair: 0 becomes 2 and 1 becomes 3. Without
    // a model table neither of the two finest levels counts as available.
    if ((level == 0 || level == 1) && (in.hasModel == nullptr || !in.hasModel[level]))
        level += 2;
    choice.level = level;
    return choice;
}

int32_t gfxSwarmPlaneLOD::AddPropellerDiscs(int32_t level, const maMatrix4x4& plane,
                                            const gfxSwarmPlaneInstance& instance, const maMatrix4x4* nodeMatrices,
                                            const gfxSwarmActorPropellerPrototype* prototype) const
{
    // A broken plane shows no discs. At level 4 they are added only while the instance still has
    // some fade left.
    if ((level >= 4 && !(instance.levelFade > 0.0f)) || !instance.IsIntact())
        return 0;
    const float threshold = gfxSwarmActorPropeller_GetCommonProperties().TexturePropellerThreshold;
    int32_t added = 0;
    for (uint32_t i = 0; i < propellerLocatorNodes.count; ++i)
    {
        const uint16_t node = propellerLocatorNodes[i];
        if (node == gfxSwarmLOD_NoNode)
            continue;
        const int32_t state = instance.GetNodeState(level, node);
        // A hidden propeller gets no disc, and a damaged one keeps it only while its spin is above
        // the threshold. The blades follow a separate threshold in UpdatePropellers.
        if (state == 2 || (state == 1 && instance.GetPropellerSpin(int32_t(i)) <= threshold))
            continue;
        // The caller's matrices, indexed by node, take precedence; without them the level's own
        // node transform is used.
        const maMatrix4x4 matrix = nodeMatrices != nullptr ? nodeMatrices[node] : GetNodeTransform(node);
        const maVector3D hub = maMatrix4x4_GetAxis(matrix, 3);
        maVector3D direction;
        maMatrix4x4_TransformVector(&direction, matrix, maVector3D(0.0f, 0.0f, 1.0f));
        // Only discs that were accepted are counted, so the result can be lower than the number of
        // propellers tried.
        if (gfxSwarmActorPropeller_Add(plane, &hub, &direction, 1, instance.GetPropellerAngle(int32_t(i)), prototype,
                                       instance.levelFade))
            ++added;
    }
    return added;
}
