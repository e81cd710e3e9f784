#pragma once
// One level of detail of a plane type: its node tables from the low chunk (read in place), the
// firepoint lists sorted by locator kind with their cached transforms, the crew positions and
// their turrets, the twelve animated control surfaces, the glass and wing-tip glass nodes, and
// the level test the render pass chooses levels with. The gfxSwarmLOD base keeps the node names,
// parents, bind matrices and group tables the node queries read.

#include <cstdint>
#include <vector>

#include "Graphics/Collision/Swarms/GFX_SwarmActorInstanceUtil.h"
#include "Graphics/Collision/Swarms/GFX_SwarmPlaneLowChunk.h"
#include "Maths/MA_Matrix.h"

class gfxSwarmPlaneInstance;
class gfxSwarmActorPropellerPrototype;

constexpr int32_t gfxSwarmPlaneLOD_Count = 5;
constexpr int32_t gfxSwarmPlaneLOD_FirepointLists = 17;
constexpr int32_t gfxSwarmPlaneLOD_WeaponCategories = 8;
constexpr int32_t gfxSwarmPlaneLOD_EffectKinds = 6;
constexpr int32_t gfxSwarmPlaneLOD_AnimatedParts = 12;
constexpr float gfxSwarmPlaneLOD_PartLargestAngle = 40.0f;
// Firepoint lists of crew positions.
constexpr int32_t gfxSwarmPlaneLOD_PilotList = 14;
constexpr int32_t gfxSwarmPlaneLOD_GunnerList = 15;
constexpr int32_t gfxSwarmPlaneLOD_AlternativePilotList = 16;

// Node flag bits (the low chunk's per-node words).
constexpr uint32_t gfxSwarmPlaneNodeFlag_DamagedOnly = 1u << 1;
constexpr uint32_t gfxSwarmPlaneNodeFlag_HiddenWhileIntact = 1u << 2;
constexpr uint32_t gfxSwarmPlaneNodeFlag_SpreadsToBlades = 1u << 3;
constexpr uint32_t gfxSwarmPlaneNodeFlag_Highlight = 1u << 9;

struct gfxSwarmPlaneFirepoint
{
    uint16_t node;
    int32_t locator;  // index among the node's locators
};

struct gfxSwarmPlaneAnimatedPart
{
    int16_t node = -1;
    float axis[3] = {0.0f, 0.0f, 0.0f};
    float largestAngle = 0.0f;  // degrees
};

// The firepoint list of a locator kind; -1 for kinds that are ignored (104, 401) and -2 for
// kinds the table does not hold.
int32_t gfxSwarmPlaneLOD_ListOfKind(uint32_t kind);

class gfxSwarmPlaneLOD : public gfxSwarmLOD
{
public:
    gfxSwarmPlaneLOD() = default;

    // Takes the level's record, tables and node streams from an opened chunk (level 0 also its
    // bounding data, locators and sphere; then LoadModel and the name-based set-up run).
    void InstallTables(const gfxSwarmPlaneLowChunk& chunk, int32_t level);
    // Names of a level whose names come from elsewhere (its model): glass, wing-tip glass and,
    // on levels 0 and 1, the animated parts are found again.
    void SetNodeNames(std::vector<std::string> names);

    // Fills the firepoint lists, caches and crew tables from the locators.
    void LoadModel();

    int32_t GetNodeCount() const { return int32_t(nodeNames.size() > nodeFlags.count ? nodeNames.size() : nodeFlags.count); }
    uint16_t FindNodeByName(const char* name) const;
    bool IsNodeFlagSet(uint16_t node, uint32_t bit) const
    {
        return node < nodeFlags.count && (nodeFlags[node] & bit) != 0;
    }
    uint16_t GetParent(uint16_t node) const { return node < parents.size() ? parents[node] : gfxSwarmLOD_NoNode; }
    // True when ancestor is node or one of its parents.
    bool IsInSubtree(uint16_t node, uint16_t ancestor) const;
    // The glass node recorded with this parent, 0xFFFF when it is none.
    uint16_t GetWingTipGlass(uint16_t parent) const;
    bool IsGlassNode(uint16_t node) const { return node < m_glass.size() && m_glass[node]; }
    int32_t GetWingTipGlassCount() const { return m_wingTipCount; }

    // Model-space transforms.
    maMatrix4x4 GetNodeTransform(uint16_t node) const { return gfxSwarmLOD_GetNodeBindTransform(*this, node); }
    maMatrix4x4 GetLocatorTransform(uint16_t node, int32_t locator) const;
    maMatrix4x4 GetFirepointTransform(int32_t list, int32_t index) const;
    // Cached transform of a weapon category (0-7) or effect kind (8-13 as list numbers); null
    // when the list has no cache.
    const maMatrix4x4* GetCachedTransform(int32_t list, int32_t index) const;

    const std::vector<gfxSwarmPlaneFirepoint>& GetFirepoints(int32_t list) const { return m_firepoints[list]; }
    int32_t GetPilotCount() const { return int32_t(m_firepoints[gfxSwarmPlaneLOD_PilotList].size()); }
    int32_t GetGunnerCount() const { return int32_t(m_firepoints[gfxSwarmPlaneLOD_GunnerList].size()); }
    int32_t GetTurretCount() const { return int32_t(turretPairs.count); }
    int32_t GetGunnerTurret(int32_t gunner) const;
    int32_t GetTurretGunner(int32_t turret) const;
    // The pose flag a crew position hands to the crew drawing (pilots 0, gunners 1); 1 out of range.
    int32_t GetCrewPoseFlag(int32_t list, int32_t position) const;
    const gfxSwarmPlaneAnimatedPart& GetAnimatedPart(int32_t part) const { return m_parts[part]; }

    // The level test: (5 scale / tan(k fieldOfView))² > distanceSquared, k by level number.
    bool IsWithinRange(float distanceSquared, float fieldOfView, float scale) const;

    // The discs of this level (its number given) for an instance drawn under the plane's world
    // transform: none from a broken plane or from level 4 and beyond while its fade is not above 0;
    // none for a hidden locator node or a damaged one at or below the disc threshold. Node
    // matrices in model space (null: the bind transforms). Returns the discs added.
    int32_t AddPropellerDiscs(int32_t level, const maMatrix4x4& plane, const gfxSwarmPlaneInstance& instance,
                              const maMatrix4x4* nodeMatrices, const gfxSwarmActorPropellerPrototype* prototype) const;

    // From the low chunk.
    bool wingTipFlag = false;
    float boundingSphere[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    gfxChunkArray<uint32_t> nodeFlags;
    uint32_t tableACount = 0;
    gfxChunkArray<uint16_t> bladeNodes;
    gfxChunkArray<uint16_t> propellerLocatorNodes;
    gfxChunkArray<uint16_t> spinnerNodes;
    gfxChunkArray<gfxSwarmPlaneTurretPair> turretPairs;
    gfxChunkArray<uint16_t> hiddenNodes[2];
    gfxSwarmPlaneGroupTable groupsG1;
    gfxSwarmPlaneGroupTable groupsG2;
    gfxChunkArray<uint16_t> highlightNodes;
    gfxChunkArray<float> boundingData;
    gfxChunkArray<gfxSwarmPlaneLocator> locators;

private:
    void FindNamedNodes();

    std::vector<gfxSwarmPlaneFirepoint> m_firepoints[gfxSwarmPlaneLOD_FirepointLists];
    std::vector<maMatrix4x4> m_cache[gfxSwarmPlaneLOD_WeaponCategories + gfxSwarmPlaneLOD_EffectKinds];
    std::vector<int32_t> m_pilotKinds;
    std::vector<int32_t> m_gunnerKinds;
    std::vector<int32_t> m_gunnerToTurret;
    std::vector<int32_t> m_turretToGunner;
    // Per node: the index of its first locator (locators are sorted by node).
    std::vector<uint32_t> m_firstLocator;
    std::vector<bool> m_glass;
    int32_t m_wingTipCount = 0;
    uint16_t m_wingTipParents[2] = {gfxSwarmLOD_NoNode, gfxSwarmLOD_NoNode};
    uint16_t m_wingTipGlass[2] = {gfxSwarmLOD_NoNode, gfxSwarmLOD_NoNode};
    gfxSwarmPlaneAnimatedPart m_parts[gfxSwarmPlaneLOD_AnimatedParts];
};

// The finest level the automatic choice starts from: 2 while the graphics setting "PlanesDetail"
// is 0, else 0. The mission's swarm set-up passes the setting.
void gfxSwarmPlaneLOD_SetPlanesDetail(int32_t planesDetail);
int32_t gfxSwarmPlaneLOD_GetStartLevel();

// Choice of a plane's level of detail in the opaque pass.
struct gfxSwarmPlaneLevelInput
{
    const gfxSwarmPlaneLOD* lods = nullptr;  // five levels
    const bool* hasModel = nullptr;          // five flags: a model is installed
    float distanceSquared = 0.0f;
    int32_t rank = 0;              // among the visible instances of its block of 128
    float fieldOfView = 0.0f;      // radians
    float scale = 1.0f;
    int32_t startLevel = 0;        // 2 while "PlanesDetail" is 0
    int32_t forcedLevel = -1;
    int32_t levelOverride = 5;     // the developer override, 5 automatic
    int32_t levelCap = -1;
    bool nodeStatesChanged = false;
};
struct gfxSwarmPlaneLevelChoice
{
    int32_t level = 4;
    float fade = 0.0f;
    // The level before the cap, the pairing and the model fallback (streaming's usage count).
    int32_t requestedLevel = 4;
};
gfxSwarmPlaneLevelChoice gfxSwarmPlaneLOD_ChooseLevel(const gfxSwarmPlaneLevelInput& input);
