/*
 * Binds hit-location templates to physics boxes and render nodes, then tracks damage on the
 * instances that point at them. Bind works out what instances later read through their template:
 * local matrix, node tables and query key. Damage enters through TakeDamage or ApplyDamage and
 * passes to OnHealthChanged, which may detach chunks and switches the panel-damage bit; a changed
 * bit ends in UpdateVisuals on the entity's swarm instance. Questions about the entity or the
 * mission go through two file-wide hook slots shared by all templates and instances, so answers
 * depend on what is registered at the time of the call.
 */
#include "Collision/CN_HitLocation.h"

#include <algorithm>
#include <cstring>

#include "Collision/CN_CollisionModelPrototype.h"
#include "Database/FW_Table.h"
#include "AI/Events/EV_DamageEvents.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "PHY_Actor.h"
#include "PHY_CollisionModelPrototype.h"
#include "Tracing/CR_Log.h"

namespace
{
// All entries start null, and callers test an entry before using it. Until registration no chunks
// detach and no entity counts as the player's aircraft.
cnHitLocationEntityHooks s_cnHitLocationEntityHooks = {};
cnAceKillTargetTypeHook s_cnHitLocationAceKillHook = nullptr;

// The render nodes of each name in the levels of detail; a level-0 miss is reported when
// asked. Null for an empty list.
cnHitLocationNode* cnHitLocation_BuildNodeTable(const dbVector<crString>& names, const gfxSwarmActorPlane* actor,
                                                bool aceKillTargets, const char* templateName)
{
    // Bind turns this null into a node count of 0, so UpdateVisuals has nothing to walk.
    if (names.empty())
        return nullptr;
    // The caller owns the array and must free it with delete[]. Entry i belongs to names[i].
    cnHitLocationNode* table = new cnHitLocationNode[names.size()];
    for (size_t i = 0; i < names.size(); ++i)
    {
        cnHitLocationNode& entry = table[i];
        entry.name = names[i];
        for (int32_t lod = 0; lod < cnHitLocationNode::LodCount; ++lod)
        {
            uint32_t node = gfxSwarmNode_None;
            if (actor != nullptr)
            {
                // Without an actor no lookup runs and each level keeps gfxSwarmNode_None.
                node = aceKillTargets ? actor->FindAceKillTargetNode(0, lod, names[i].c_str())
                                      : actor->GetRenderNodeIndex(0, lod, names[i].c_str());
            }
            entry.lodNodes[lod] = node;
            // Only level 0 of ordinary names is reported; a node absent from a coarser level, or
            // an ace-kill name that is not found, passes silently.
            if (node == gfxSwarmNode_None && lod == 0 && !aceKillTargets)
            {
                crLog_Error("[%s] Failed to find node [%s] for HitLocation [%s] in LOD [%d]",
                            actor != nullptr ? actor->GetName() : "NOT A gfxSwarmActorPlane!", names[i].c_str(),
                            templateName, lod);
            }
        }
    }
    return table;
}
}  // namespace

void cnHitLocation_SetEntityHooks(const cnHitLocationEntityHooks& hooks)
{
    s_cnHitLocationEntityHooks = hooks;
}

void cnHitLocation_SetAceKillTargetTypeHook(cnAceKillTargetTypeHook hook)
{
    s_cnHitLocationAceKillHook = hook;
}

// Matching is by case-sensitive substring and the first hit wins: "LeftWingMid" gives 2, while
// "Wing" alone or "wingtip" falls through to 7.
int32_t cnHitLocation_GetPartClass(const char* locationName)
{
    if (locationName == nullptr)
        return cnHitLocationPartClass_Other;
    if (std::strstr(locationName, "WingTip") != nullptr)
        return cnHitLocationPartClass_WingTip;
    if (std::strstr(locationName, "Rudder") != nullptr || std::strstr(locationName, "HoriStab") != nullptr)
        return cnHitLocationPartClass_TailSurface;
    if (std::strstr(locationName, "WingBase") != nullptr || std::strstr(locationName, "WingMid") != nullptr)
        return cnHitLocationPartClass_WingInner;
    if (std::strstr(locationName, "Fuselage") != nullptr)
        return cnHitLocationPartClass_Fuselage;
    return cnHitLocationPartClass_Other;
}

// ---------------------------------------------------------------------------
// Records from metagame table rows.

cnAceKillOcclusionZone::cnAceKillOcclusionZone(const fwRecordItem& row)
{
    Faces = uint32_t(row.GetInt("Face"));
    Angles = row.GetVector4("Angles");
    // Must come last, because the plane normals are built from the Faces and Angles just read.
    RebuildPlanes();
}

cnHitLocationDeath::cnHitLocationDeath(const fwRecordItem& row)
    : Name(row.GetStringField("Name")), FrequencyWeight(row.GetFloat("GeneralFrequencyWeight"))
{
}

// ---------------------------------------------------------------------------
// Templates.

void cnHitLocationTemplate::Bind(phyCollisionModelNode* node, phyHitBox* box, gfxSwarmActorPlane* actor,
                                 cnCollisionModelPrototype* prototype, int32_t boxIndex)
{
    (void)boxIndex;
    m_node = node;
    m_hitBox = box;
    // A null node counts as identity, which leaves the box's own transform as the local matrix.
    const maMatrix4x4 nodeWorld = node != nullptr ? node->GetWorldTransform() : maMatrix4x4_Identity;
    // The matrix is allocated on the first bind and overwritten by later ones, so a rebind does
    // not leak it.
    if (m_localMatrix == nullptr)
        m_localMatrix = new maMatrix4x4;
    if (box != nullptr)
        maMatrix4x4_Multiply(m_localMatrix, nodeWorld, box->transform);
    else
        *m_localMatrix = nodeWorld;

    // A target without a target type is an ordinary box.
    if (box != nullptr)
        box->queryKey = UserType == 1 && AKZTargetType == cnAKZTargetType_None ? 0u : UserType;

    m_partClass = cnHitLocation_GetPartClass(LocationName.c_str());
    if (prototype != nullptr)
    {
        m_deathIndex = prototype->FindDeathIndex(DeathbehaviourName.c_str());
        m_death = prototype->GetDeath(m_deathIndex);
    }
    else
    {
        m_deathIndex = 0;
        m_death = nullptr;
    }

    // The old tables are freed before new ones are built, which is what makes a repeated Bind
    // possible.
    delete[] m_nodes;
    m_nodes = cnHitLocation_BuildNodeTable(HitLocationNames, actor, false, GetName());
    m_nodeCount = m_nodes != nullptr ? int32_t(HitLocationNames.size()) : 0;
    delete[] m_aceKillTargetNodes;
    // No count is stored for this table: GetAceKillTargetNodeCount uses the size of
    // AceKillTargetNames. Changing that list after a bind therefore needs another bind, or the
    // count and the table disagree.
    m_aceKillTargetNodes = cnHitLocation_BuildNodeTable(AceKillTargetNames, actor, true, GetName());

    RebuildOcclusionZones();
    // A minimum x above the maximum x marks an empty box, which takes the other branch and becomes
    // a point of radius 0. GetBoxDescriptor uses the same test.
    if (box != nullptr && box->localMin.x <= box->localMax.x)
    {
        const maVector3D centre((box->localMin.x + box->localMax.x) * 0.5f, (box->localMin.y + box->localMax.y) * 0.5f,
                                (box->localMin.z + box->localMax.z) * 0.5f);
        // The centre is moved by the local matrix, while the radius is half the diagonal in the
        // box's own units. For corners (0,0,0) and (2,4,4) the local centre is (1,2,2), the
        // diagonal's length 6 and the radius 3.
        maMatrix4x4_TransformPoint(&m_centre, *m_localMatrix, centre);
        maVector3D diagonal;
        maVector3D::Subtract(&diagonal, box->localMax, box->localMin);
        m_radius = maVector3D::Length(diagonal) * 0.5f;
    }
    else
    {
        maMatrix4x4_GetTranslation(&m_centre, *m_localMatrix);
        m_radius = 0.0f;
    }
}

bool cnHitLocationTemplate::IsAceKillTarget() const
{
    // An unbound template stops here, since the query key lives in the hit box. Bind writes key 0
    // for UserType 1 without a target type, so such a box fails this test too.
    if (s_cnHitLocationAceKillHook == nullptr || m_hitBox == nullptr || m_hitBox->queryKey != 1)
        return false;
    return AKZTargetType != cnAKZTargetType_None && s_cnHitLocationAceKillHook(AKZTargetType);
}

// ---------------------------------------------------------------------------
// Hit locations.

const utlRTTI cnHitLocation::s_rtti("cnHitLocation", &phyShape::s_rtti);

const utlRTTI* cnHitLocation::GetRTTI() const
{
    return &s_rtti;
}

cnHitLocation::cnHitLocation(cnHitLocationTemplate* hitLocationTemplate)
    : m_template(hitLocationTemplate),
      m_templateHealth(hitLocationTemplate != nullptr ? hitLocationTemplate->MaxHealth : 0.0f)
{
    // Runs after m_template is set, so any virtual call made from it reaches this class's
    // overrides with the template in place.
    UpdateBoundingRadius();
}

// The template is only pointed at, not owned, and outlives this object's destruction.
cnHitLocation::~cnHitLocation() = default;

maMatrix4x4 cnHitLocation::GetLocalTransform() const
{
    return m_template != nullptr ? m_template->GetLocalMatrix() : maMatrix4x4_Identity;
}

phyShapeBox::Descriptor cnHitLocation::GetBoxDescriptor() const
{
    // Full side lengths, not half extents: corners (-1,-2,0) and (1,2,3) give (2,4,3). They stay
    // zero without a bound box or with an empty one.
    maVector3D extents(0.0f, 0.0f, 0.0f);
    const phyHitBox* box = m_template != nullptr ? m_template->GetHitBox() : nullptr;
    if (box != nullptr && box->localMin.x <= box->localMax.x)
        maVector3D::Subtract(&extents, box->localMax, box->localMin);
    return Descriptor(GetLocalTransform(), extents);
}

bool cnHitLocation::TakeDamage(aiEntity* entity, const evEvent_DamageEffect& damage, int32_t pairIndex, float scale)
{
    // Guards the array read below; a bad pair index leaves both healths untouched.
    if (pairIndex < 0 || pairIndex >= evDamage_PairCount)
        return false;
    return ApplyDamage(entity, damage.m_hitLocationDamages[pairIndex] * scale, damage.IsCollision());
}

bool cnHitLocation::ApplyDamage(aiEntity* entity, float amount, bool collision)
{
    // Must be read before the subtraction, as OnHealthChanged needs the old value to detect a
    // crossing.
    const float previous = m_health;
    m_templateHealth = std::max(0.0f, m_templateHealth - amount);
    m_health = std::max(0.0f, m_health - amount);
    return OnHealthChanged(previous, entity, true, collision);
}

void cnHitLocation::SetHealthFraction(float fraction, aiEntity* entity, bool allowEffects)
{
    const float previous = m_templateHealth;
    m_templateHealth = (m_template != nullptr ? m_template->MaxHealth : 0.0f) * fraction;
    OnHealthChanged(previous, entity, allowEffects, false);
}

void cnHitLocation::SetHealth(float value, aiEntity* entity)
{
    const float previous = m_templateHealth;
    m_templateHealth = value;
    OnHealthChanged(previous, entity, true, false);
}

bool cnHitLocation::OnHealthChanged(float previous, aiEntity* entity, bool allowEffects, bool collision)
{
    if (m_template == nullptr)
        return false;
    const float threshold = m_template->DetachChunkThreshold * m_maxHealth;
    // True only on the step that reaches or passes the threshold. With DetachChunkThreshold 0.5
    // and a maximum of 200 the threshold is 100: falling from 120 to 100 crosses, falling on from
    // 100 to 80 does not.
    const bool crossed = previous > threshold && threshold >= m_health;
    // The plain crossing is the answer unless a detach is attempted, whose outcome then replaces
    // it. With effects disallowed, true therefore means a crossing and not a lost chunk.
    bool result = crossed;
    const cnHitLocationEntityHooks& hooks = s_cnHitLocationEntityHooks;
    if (allowEffects && crossed && entity != nullptr && hooks.mayDetachChunks != nullptr &&
        hooks.mayDetachChunks(*entity) && m_template->DetachChunkType != 0)
    {
        result = DetachChunk(entity, collision, true);
    }
    // The player's aircraft shows no panel damage.
    if (entity != nullptr && hooks.isPlayerAircraft != nullptr && hooks.isPlayerAircraft(*entity))
        return result;
    // Also reached with a null entity or with effects disallowed. With PanelDamageThreshold 0.4
    // and a maximum of 200, health 80 sets the bit and 81 clears it again.
    if (m_health <= m_template->PanelDamageThreshold * m_maxHealth)
        SetStateFlag(cnHitLocationState_PanelDamage);
    else
        ClearStateFlag(cnHitLocationState_PanelDamage);
    return result;
}

bool cnHitLocation::DetachChunk(aiEntity* entity, bool collision, bool allowEffects)
{
    if (entity == nullptr || m_template == nullptr || s_cnHitLocationEntityHooks.detachChunks == nullptr)
        return false;
    return s_cnHitLocationEntityHooks.detachChunks(*entity, m_template->DetachChunkType, collision, allowEffects);
}

int32_t cnHitLocation::GetOwnerEntityId() const
{
    return owner != nullptr ? owner->userId : -1;
}

void cnHitLocation::SetStateFlag(uint8_t flag)
{
    // Skips the redraw when nothing changes, which matters because OnHealthChanged calls this on
    // each health change, not just on a crossing.
    if ((m_state & flag) == flag)
        return;
    m_state = uint8_t(m_state | flag);
    UpdateVisuals(GetOwnerEntityId());
}

void cnHitLocation::ClearStateFlag(uint8_t flag)
{
    if ((m_state & flag) == 0)
        return;
    m_state = uint8_t(m_state & ~flag);
    UpdateVisuals(GetOwnerEntityId());
}

void cnHitLocation::UpdateVisuals(int32_t entityId)
{
    gfxSwarmInstance* instance = gfxSwarmInstance_FindForEntity(entityId);
    if (instance == nullptr || m_template == nullptr)
        return;
    // Computed once, so all nodes in all levels of detail show the same state.
    const int32_t state = GetDamageState();
    for (int32_t i = 0; i < m_template->GetNodeCount(); ++i)
    {
        const cnHitLocationNode* entry = m_template->GetNodeEntry(i);
        for (int32_t lod = 0; lod < cnHitLocationNode::LodCount; ++lod)
            instance->SetNodeDamageState(lod, entry->lodNodes[lod], state);
    }
    // Aircraft (drawn by plane instances) also switch their ace-kill targets and crew.
    gfxSwarmPlaneInstance* plane = instance->AsPlane();
    if (plane == nullptr)
        return;
    // Broken overrides Variant: state 0x04 gives 1, 0x0C gives 0.
    const int32_t variant =
        (m_state & cnHitLocationState_Variant) != 0 && (m_state & cnHitLocationState_Broken) == 0 ? 1 : 0;
    for (int32_t i = 0; i < m_template->GetAceKillTargetNodeCount(); ++i)
        plane->SetNodeVariant(0, m_template->GetAceKillTargetNodeEntry(i)->lodNodes[0], variant);
    for (int32_t i = 0; i < m_template->GetAceKillTargetPilotCount(); ++i)
        plane->SetPilotVariant(m_template->GetAceKillTargetPilot(i), variant);
    for (int32_t i = 0; i < m_template->GetAceKillTargetGunnerCount(); ++i)
        plane->SetGunnerVariant(m_template->GetAceKillTargetGunner(i), variant);
}

void cnHitLocation::Reset()
{
    m_templateHealth = m_template != nullptr ? m_template->MaxHealth : 0.0f;
    // Written directly, without the refresh that ClearStateFlag does. The entity share held in
    // m_health and m_maxHealth is not touched either.
    m_state = 0;
}

int32_t cnHitLocation::GetDamageState() const
{
    // Tested first, so it wins over heavy damage: state 0x12 (panel and heavy) gives 1, not 2.
    if ((m_state & (cnHitLocationState_Damaged | cnHitLocationState_PanelDamage)) != 0)
        return 1;
    if ((m_state & cnHitLocationState_HeavilyDamaged) != 0)
        return 2;
    return 0;
}

bool cnHitLocation::IsAceKillTarget() const
{
    // The template's answer is shared by its instances; the broken bit ends target status for this
    // one alone.
    return m_template != nullptr && m_template->IsAceKillTarget() && !IsBroken();
}

bool cnHitLocation::IsRayStartOccluded(const maVector3D& start, const maMatrix4x4& modelWorld, float scale) const
{
    // Avoids the matrix inversion for locations without zones.
    if (m_template == nullptr || m_template->GetOcclusionZoneCount() == 0)
        return false;
    // World -> model -> unscaled model -> the location's frame.
    maVector3D point;
    // Steps undo the placement from the outside in, so their order matters. A model-space point
    // (10,0,0) at scale 2 becomes (5,0,0), and a local matrix that only translates by (3,0,0) then
    // gives (2,0,0).
    maMatrix4x4_InverseTransformPoint(&point, modelWorld, start);
    // A zero or negative scale is ignored, which also keeps the division from hitting zero.
    if (scale > 0.0f)
        maVector3D::Scale(&point, 1.0f / scale, point);
    maMatrix4x4 toLocation;
    maMatrix4x4_InverseOf(&toLocation, m_template->GetLocalMatrix());
    maMatrix4x4_TransformPoint(&point, toLocation, point);
    return m_template->IsPointOccluded(point);
}
