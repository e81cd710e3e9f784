/*
 * Holds a plane type's node lists, pose streams and skin path, and the state of each plane
 * instance: node settings, lights, crew variants, attachment points and colours. Node lookups for
 * model 0 go to the installed levels once m_lods is set, and otherwise to the lists filled by the
 * Add methods. Decals and animated models are reached through two file-wide service pointers that
 * start out null and are set from outside. A separate map leads from an entity id to its instance
 * without owning it.
 */
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"

#include <unordered_map>

#include "Collision/CN_CollisionModelPrototype.h"
#include "Graphics/Collision/Swarms/GFX_SwarmPlaneLOD.h"
#include "PM_Model.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

bool gfxSwarmActorPlane_CheckHitLocations(const char* name, const cnCollisionModelPrototype& prototype)
{
    const int32_t count = prototype.GetHitLocationTemplateCount();
    if (count <= gfxSwarmActorPlane_MaxHitLocations)
        return true;
    crLog_Error("%s has %d HitLocation and has exceeded cnCollisionModel::MaxHitLocationCount(%d).",
                name != nullptr ? name : "", count, gfxSwarmActorPlane_MaxHitLocations);
    return false;
}

// ---------------------------------------------------------------------------
gfxSwarmActorPlane::gfxSwarmActorPlane(const char* name) : m_name(name != nullptr ? name : "") {}

namespace
{
gfxSwarmPlaneDecalServices* s_decalServices = nullptr;
}  // namespace

// The pointer is stored and not taken over, so the services must stay alive while they are set.
// SetAllowDecals reads it at the moment of its call, so install the services first.
void gfxSwarmPlane_SetDecalServices(gfxSwarmPlaneDecalServices* services)
{
    s_decalServices = services;
}

gfxSwarmPlaneDecalServices* gfxSwarmPlane_GetDecalServices()
{
    return s_decalServices;
}

namespace
{
gfxSwarmPlaneAnimatedModelServices* s_animatedModelServices = nullptr;
}  // namespace

void gfxSwarmPlane_SetAnimatedModelServices(gfxSwarmPlaneAnimatedModelServices* services)
{
    s_animatedModelServices = services;
}

gfxSwarmPlaneAnimatedModelServices* gfxSwarmPlane_GetAnimatedModelServices()
{
    return s_animatedModelServices;
}

void gfxSwarmActorPlane::ReleaseAnimatedModels()
{
    for (gfxSwarmPlaneAnimatedModel*& model : m_animated)
    {
        if (model != nullptr && s_animatedModelServices != nullptr)
            s_animatedModelServices->Destroy(model);
        model = nullptr;
    }
}

void gfxSwarmActorPlane::SetAllowDecals(bool allow)
{
    // The answer is kept, not asked again: services installed later change nothing until the next
    // call, and GetSkinPackPath builds its name from it.
    m_usesDecals = allow && s_decalServices != nullptr && s_decalServices->PlaneHasDecals(m_name.c_str());
}

// For a plane "p1" and resolution "high" this gives planes/p1_dhigh.texpack.w32.chunk with decals
// and planes/p1_high.texpack.w32.chunk without; a null resolution adds nothing.
std::string gfxSwarmActorPlane::GetSkinPackPath(const char* resolution) const
{
    return "planes/" + m_name + "_" + (m_usesDecals ? "d" : "") + (resolution != nullptr ? resolution : "") +
           ".texpack.w32.chunk";
}

gfxSwarmActorPlane::~gfxSwarmActorPlane()
{
    WaitForLowChunk();
    for (pmModelStream*& stream : m_poseStreams)
        if (stream != nullptr)
        {
            pmModelStream_Destroy(stream);
            stream = nullptr;
        }
    ReleaseLevels();
    ReleaseShaders();
    ReleaseSkin();
}

// The stream is a clone of the model's transforms, so a pose written to it leaves the model's own
// stream untouched. It is made at the first request and again when the level's model changes; a
// pointer obtained before that change is dead.
pmModelStream* gfxSwarmActorPlane::GetPoseStream(int32_t lod)
{
    if (lod < 0 || lod >= gfxSwarmActorPlane_LodCount)
        return nullptr;
    const pmModel* model = GetLODModel(lod);
    if (model != m_poseModels[lod])
    {
        if (m_poseStreams[lod] != nullptr)
            pmModelStream_Destroy(m_poseStreams[lod]);
        const pmModelStream* transforms =
            model != nullptr ? pmModel_GetStreamOfType(model, pmModelStreamType_Transforms) : nullptr;
        m_poseStreams[lod] = transforms != nullptr ? pmModelStream_Clone(transforms) : nullptr;
        // Stored even when the model has no transforms, so the failed search is not repeated on
        // every call.
        m_poseModels[lod] = model;
    }
    return m_poseStreams[lod];
}

const std::vector<gfxSwarmActorPlane::Node>* gfxSwarmActorPlane::GetLevel(int32_t model, int32_t lod) const
{
    if (model < 0 || model >= MaxModels || lod < 0 || lod >= gfxSwarmActorPlane_LodCount)
        return nullptr;
    return &m_levels[model][lod];
}

// Indices from the installed levels and from the added lists are not interchangeable.
// GetNodeMatrix picks its source by the same test, so an index found before m_lods was set must be
// looked up again.
uint32_t gfxSwarmActorPlane::Find(int32_t model, int32_t lod, const char* nodeName, bool aceKillTarget) const
{
    // The installed levels: any named node (ace-kill targets included) by the levels' name rules.
    if (m_lods != nullptr && model == 0)
    {
        if (lod < 0 || lod >= gfxSwarmActorPlane_LodCount || nodeName == nullptr)
            return gfxSwarmNode_None;
        return m_lods[lod].FindNodeByName(nodeName);
    }
    const std::vector<Node>* level = GetLevel(model, lod);
    if (level == nullptr || nodeName == nullptr)
        return gfxSwarmNode_None;
    // With two nodes of one name the first added wins; when aceKillTarget is set, plain nodes are
    // passed over.
    for (size_t i = 0; i < level->size(); ++i)
    {
        const Node& node = (*level)[i];
        if ((!aceKillTarget || node.aceKillTarget) && crCStr_EqualNoCase(node.name.c_str(), nodeName))
            return uint32_t(i);
    }
    return gfxSwarmNode_None;
}

uint32_t gfxSwarmActorPlane::GetRenderNodeIndex(int32_t model, int32_t lod, const char* nodeName) const
{
    return Find(model, lod, nodeName, false);
}

uint32_t gfxSwarmActorPlane::FindAceKillTargetNode(int32_t model, int32_t lod, const char* nodeName) const
{
    return Find(model, lod, nodeName, true);
}

maMatrix4x4 gfxSwarmActorPlane::GetNodeMatrix(int32_t model, int32_t lod, uint32_t node) const
{
    if (m_lods != nullptr && model == 0)
    {
        if (lod < 0 || lod >= gfxSwarmActorPlane_LodCount || node >= uint32_t(m_lods[lod].GetNodeCount()))
            return maMatrix4x4_Identity;
        return m_lods[lod].GetNodeTransform(uint16_t(node));
    }
    const std::vector<Node>* level = GetLevel(model, lod);
    if (level == nullptr || node >= level->size())
        return maMatrix4x4_Identity;
    return (*level)[node].matrix;
}

uint32_t gfxSwarmActorPlane::Add(int32_t model, int32_t lod, const char* nodeName, const maMatrix4x4& matrix,
                                 bool aceKillTarget)
{
    if (GetLevel(model, lod) == nullptr)
        return gfxSwarmNode_None;
    std::vector<Node>& level = m_levels[model][lod];
    // Keeps a new index from reaching gfxSwarmNode_None, which stands for no node.
    if (level.size() >= gfxSwarmNode_None)
        return gfxSwarmNode_None;
    level.push_back(Node{nodeName != nullptr ? nodeName : "", matrix, aceKillTarget});
    return uint32_t(level.size() - 1);
}

uint32_t gfxSwarmActorPlane::AddNode(int32_t model, int32_t lod, const char* nodeName, const maMatrix4x4& matrix)
{
    return Add(model, lod, nodeName, matrix, false);
}

uint32_t gfxSwarmActorPlane::AddAceKillTargetNode(int32_t model, int32_t lod, const char* nodeName)
{
    return Add(model, lod, nodeName, maMatrix4x4_Identity, true);
}

// ---------------------------------------------------------------------------
gfxSwarmInstance::~gfxSwarmInstance() = default;

const gfxSwarmInstance::NodeSetting* gfxSwarmInstance::Find(int32_t lod, uint32_t node) const
{
    for (const NodeSetting& setting : m_nodes)
    {
        if (setting.lod == lod && setting.node == node)
            return &setting;
    }
    return nullptr;
}

// Finds or creates the record for this level and node. The pointer leads into m_nodes, and the
// next new record may move the vector's contents, so the setters use it at once and do not keep
// it.
gfxSwarmInstance::NodeSetting* gfxSwarmInstance::Access(int32_t lod, uint32_t node)
{
    if (node == gfxSwarmNode_None || lod < 0 || lod >= gfxSwarmActorPlane_LodCount)
        return nullptr;
    ++m_nodeCalls;
    if (const NodeSetting* found = Find(lod, node))
        return const_cast<NodeSetting*>(found);
    // Both values start at -1, the same answer the getters give for a node without a record;
    // setting a variant alone leaves the damage state at -1.
    m_nodes.push_back(NodeSetting{lod, node, -1, -1});
    return &m_nodes.back();
}

void gfxSwarmInstance::SetNodeDamageState(int32_t lod, uint32_t node, int32_t state)
{
    if (NodeSetting* setting = Access(lod, node))
        setting->damageState = state;
}

void gfxSwarmInstance::SetNodeVariant(int32_t lod, uint32_t node, int32_t variant)
{
    if (NodeSetting* setting = Access(lod, node))
        setting->variant = variant;
}

int32_t gfxSwarmInstance::GetNodeDamageState(int32_t lod, uint32_t node) const
{
    const NodeSetting* setting = Find(lod, node);
    return setting != nullptr ? setting->damageState : -1;
}

int32_t gfxSwarmInstance::GetNodeVariant(int32_t lod, uint32_t node) const
{
    const NodeSetting* setting = Find(lod, node);
    return setting != nullptr ? setting->variant : -1;
}

// ---------------------------------------------------------------------------
gfxSwarmPlaneInstance::gfxSwarmPlaneInstance() = default;

gfxSwarmPlaneInstance::~gfxSwarmPlaneInstance()
{
    MakeColorScheme(nullptr);
}

// A category or index out of range gives the plain identity even when world is asked for, so that
// result does not stand at the plane's position.
maMatrix4x4 gfxSwarmPlaneInstance::GetWeaponPointTransform(int32_t category, int32_t index, bool world) const
{
    if (category < 0 || size_t(category) >= weaponPoints.size() || index < 0 ||
        size_t(index) >= weaponPoints[size_t(category)].size())
        return maMatrix4x4_Identity;
    const maMatrix4x4& local = weaponPoints[size_t(category)][size_t(index)].transform;
    return world ? PlaceInWorld(local) : local;
}

bool gfxSwarmPlaneInstance::AddLight(const gfxPlaneInstanceLight* light)
{
    // The list is emptied by the first light added in a new frame, not when the frame begins, so
    // between the two m_lightCount still tells of the earlier frame.
    if (m_lightFrame != s_lightFrame)
    {
        m_lightFrame = s_lightFrame;
        m_lightCount = 0;
    }
    if (m_lightCount >= MaxLights)
    {
        crLog_Warning("Plane instance max lights exceeded");
        return false;
    }
    // Only the pointer is kept, so the light must live as long as the list is read.
    m_lights[m_lightCount++] = light;
    return true;
}

// Prepares an instance for use by another entity. A new member whose value must not pass from one
// entity to the next has to be reset here too. The colour scheme is reset in place, so the
// instance keeps the same object.
void gfxSwarmPlaneInstance::ResetForEntity()
{
    entityId = -1;
    playerByte = 0;
    enginesRunning = 1;
    for (float& value : engineValues)
        value = 0.0f;
    hitClock = 0.0f;
    dying = false;
    matrix = maMatrix4x4_Identity;
    // No customisation of an earlier entity stays with the instance.
    if (m_colorScheme != nullptr)
        gfxSwarmPlane_GetDecalServices()->ResetScheme(*m_colorScheme);
    skin.clear();
    defaultPropertiesApplied = false;
    m_crewEnabled = true;
    m_broken = false;
    // The entity's plane starts whole: no part off, none kept, none hidden.
    for (std::vector<uint8_t>& states : m_partStates)
        states.clear();
    m_keptNodes.clear();
    ClearHiddenNodes();
    m_modelScale = 1.0f;
}

void gfxSwarmPlaneInstance::SetCustomColour(int32_t index, const maVector3D& colour)
{
    if (m_colorScheme != nullptr && index >= 0 && index < 3)
        gfxSwarmPlane_GetDecalServices()->SetColour(*m_colorScheme, index, colour);
}

void gfxSwarmPlaneInstance::SetCustomDecal(int32_t slot, int32_t decalTexture)
{
    if (m_colorScheme != nullptr)
        gfxSwarmPlane_GetDecalServices()->SetDecal(*m_colorScheme, slot, decalTexture);
}

int32_t gfxSwarmPlaneInstance::GetDecalSlotCount() const
{
    return m_colorScheme != nullptr ? gfxSwarmPlane_GetDecalServices()->GetDecalCount(*m_colorScheme) : 0;
}

int32_t gfxSwarmPlaneInstance::GetEffectPointCount(int32_t kind) const
{
    return kind >= 0 && kind < EffectPointKinds ? int32_t(effectPoints[kind].size()) : 0;
}

maMatrix4x4 gfxSwarmPlaneInstance::GetEffectPointTransform(int32_t kind, int32_t index, bool world) const
{
    // GetEffectPointCount gives 0 for an unknown kind, so this one test also guards the access by
    // kind below.
    if (index < 0 || index >= GetEffectPointCount(kind))
        return maMatrix4x4_Identity;
    const maMatrix4x4& local = effectPoints[kind][size_t(index)];
    return world ? PlaceInWorld(local) : local;
}

maMatrix4x4 gfxSwarmPlaneInstance::PlaceInWorld(const maMatrix4x4& local) const
{
    maMatrix4x4 placed = m_state.matrix;
    // Scaling just the 3 by 3 part leaves the plane's own position alone, while the point's offset
    // grows with the model: at scale 2, an unrotated plane at x 10 puts a point with local x 1 at
    // x 12.
    for (int32_t row = 0; row < 3; ++row)
        for (int32_t column = 0; column < 3; ++column)
            placed.m[row][column] *= m_modelScale;
    maMatrix4x4 out;
    maMatrix4x4_Multiply(&out, placed, local);
    return out;
}

void gfxSwarmPlaneInstance::Set(std::vector<int32_t>& list, uint32_t index, int32_t variant)
{
    // Crew lists are short; an absurd index is ignored rather than grown to.
    constexpr uint32_t maxCrew = 64;
    if (index >= maxCrew)
        return;
    // Slots skipped over get -1, the same value Get returns past the end: setting index 2 in an
    // empty list gives -1, -1 and then the variant.
    if (list.size() <= index)
        list.resize(index + 1, -1);
    list[index] = variant;
}

int32_t gfxSwarmPlaneInstance::Get(const std::vector<int32_t>& list, uint32_t index)
{
    return index < list.size() ? list[index] : -1;
}

void gfxSwarmPlaneInstance::SetPilotVariant(uint32_t pilot, int32_t variant)
{
    Set(m_pilotVariants, pilot, variant);
}

void gfxSwarmPlaneInstance::SetGunnerVariant(uint32_t gunner, int32_t variant)
{
    Set(m_gunnerVariants, gunner, variant);
}

int32_t gfxSwarmPlaneInstance::GetPilotVariant(uint32_t pilot) const
{
    return Get(m_pilotVariants, pilot);
}

int32_t gfxSwarmPlaneInstance::GetGunnerVariant(uint32_t gunner) const
{
    return Get(m_gunnerVariants, gunner);
}

// ---------------------------------------------------------------------------
namespace
{
std::unordered_map<int32_t, gfxSwarmInstance*>& gfxSwarmInstance_Map()
{
    static std::unordered_map<int32_t, gfxSwarmInstance*> map;
    return map;
}
}  // namespace

gfxSwarmInstance* gfxSwarmInstance_FindForEntity(int32_t entityId)
{
    auto& map = gfxSwarmInstance_Map();
    const auto it = map.find(entityId);
    return it != map.end() ? it->second : nullptr;
}

// A null instance removes the entry, any other replaces it. The map does not own the instances:
// the entry must be removed before its instance is destroyed, or gfxSwarmInstance_FindForEntity
// returns a dead pointer.
void gfxSwarmInstance_SetForEntity(int32_t entityId, gfxSwarmInstance* instance)
{
    if (instance == nullptr)
    {
        auto& map = gfxSwarmInstance_Map();
        map.erase(entityId);
        // The buckets came from the pool of the mission that filled the map: they go with its last entry.
        if (map.empty())
            std::unordered_map<int32_t, gfxSwarmInstance*>().swap(map);
    }
    else
        gfxSwarmInstance_Map()[entityId] = instance;
}

void gfxSwarmInstance_ClearAll()
{
    // Swapping releases the buckets too, which clear() may keep; the instances themselves are not
    // destroyed.
    std::unordered_map<int32_t, gfxSwarmInstance*>().swap(gfxSwarmInstance_Map());
}

// The rest of m_state, the matrix included, is left as it is.
void gfxSwarmPlaneInstance::ResetAnimatedParts()
{
    for (float& part : m_state.animatedParts)
        part = 0.0f;
}
