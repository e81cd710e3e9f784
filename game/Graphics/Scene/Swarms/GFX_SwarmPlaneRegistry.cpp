/*
 * Looks up plane types by actor slot, works out what a type's model is fitted with, and takes a
 * plane pool's render actor from load to use. StartRenderActor begins the load, and
 * CompleteRenderActorLoad is then called until it returns true, which hands the levels of detail
 * to the instances. The registry stores bare pointers, so a type has to outlive its entry. The
 * pool's node queries fetch a level first and fall back to a fixed answer when there is none.
 */
#include "Graphics/Scene/Swarms/GFX_SwarmPlaneRegistry.h"

#include "Collision/CN_CollisionModelPrototype.h"
#include "Collision/CN_HitLocation.h"

gfxPlaneType* gfxSwarmPlaneRegistry::GetPlaneType(int32_t slot) const
{
    const auto found = m_types.find(slot);
    return found != m_types.end() ? found->second : nullptr;
}

void gfxSwarmPlaneRegistry::SetPlaneType(int32_t slot, gfxPlaneType* type)
{
    // Storing null removes the entry, so m_types holds no null pointers and GetSlots lists only
    // slots that have a type.
    if (type == nullptr)
        m_types.erase(slot);
    else
        m_types[slot] = type;
}

std::vector<int32_t> gfxSwarmPlaneRegistry::GetSlots() const
{
    std::vector<int32_t> slots;
    for (const auto& entry : m_types)
        slots.push_back(entry.first);
    return slots;
}

gfxPlaneType* gfxSwarmPlaneRegistry_FindType(int32_t slot)
{
    const gfxSwarmPlaneRegistry* registry = gfxSwarmPlaneRegistry::GetInstance();
    return registry != nullptr ? registry->GetPlaneType(slot) : nullptr;
}

void gfxPlaneType_ReadFittings(gfxPlaneType& type)
{
    // Cleared first, so that reading a type again, or one whose pool is gone, does not keep old
    // answers.
    type.hasBombDoors = false;
    type.hasLandingGear = false;
    if (type.pool == nullptr)
        return;
    if (const cnCollisionModelPrototype* prototype = type.pool->GetCollisionPrototype())
        for (int32_t i = 0; i < prototype->GetHitLocationTemplateCount(); ++i)
            if (const cnHitLocationTemplate* location = prototype->GetHitLocationTemplate(i);
                location != nullptr && (location->AKZTargetType == cnAKZTargetType_BombBay ||
                                        location->ActiveCondition == cnHitLocationTemplate::ActiveCondition_BombDoorsOpen))
                type.hasBombDoors = true;
    // Wheels are effect point kind 1 of every instance of the pool.
    if (const gfxSwarmPlaneInstance* instance = type.pool->GetInstanceCount() > 0 ? type.pool->GetInstance(0) : nullptr)
        type.hasLandingGear = instance->GetEffectPointCount(1) > 0;
}

namespace
{
bool s_defaultScaling = true;
}

gfxSwarmPlanePool::~gfxSwarmPlanePool() = default;

void gfxSwarmPlanePool::StartRenderActor(const char* modelName, bool allowDecals)
{
    m_renderActor = std::make_unique<gfxSwarmActorPlane>(modelName);
    m_renderActor->SetAllowDecals(allowDecals);
    // Lets the next CompleteRenderActorLoad do its hand-over for the new actor; left true, that
    // call would return at once.
    m_renderStateMade = false;
    m_renderActor->StartLoad();
}

bool gfxSwarmPlanePool::CompleteRenderActorLoad()
{
    if (m_renderActor == nullptr || m_renderStateMade)
        return true;
    if (!m_renderActor->CompleteLoad())
        return false;
    // Set before the levels are looked at, so a failed load counts as finished too: this call
    // returns true and later ones do nothing.
    m_renderStateMade = true;
    if (m_renderActor->GetLODs() == nullptr)
        return true;
    if (m_renderActor->HasCollisionMesh())
        SetCollisionPrototype(m_renderActor->CreateCollisionPrototype());
    for (uint32_t i = 0; i < GetInstanceCount(); ++i)
        if (gfxSwarmPlaneInstance* instance = GetInstance(int32_t(i)))
            instance->InitRenderState(m_renderActor->GetLODs(), m_renderActor->GetNodeStride(),
                                      m_renderActor->GetDecalSet());
    return true;
}

bool gfxSwarmPlane_IsDefaultScalingEnabled()
{
    return s_defaultScaling;
}

void gfxSwarmPlane_SetDefaultScalingEnabled(bool enabled)
{
    s_defaultScaling = enabled;
}

uint16_t gfxSwarmPlanePool::FindNode(const char* name, int32_t lod)
{
    const gfxSwarmLOD* level = GetLOD(lod);
    return level != nullptr ? gfxSwarmLOD_FindNode(*level, name, gfxSwarmLOD_PlanePrefixLevels) : gfxSwarmLOD_NoNode;
}

maMatrix4x4 gfxSwarmPlanePool::GetNodeBindTransform(uint16_t node, int32_t lod)
{
    const gfxSwarmLOD* level = GetLOD(lod);
    return level != nullptr ? gfxSwarmLOD_GetNodeBindTransform(*level, node) : maMatrix4x4_Identity;
}

uint16_t gfxSwarmPlanePool::GetGroupNode(uint32_t group, uint32_t position, int32_t lod)
{
    const gfxSwarmLOD* level = GetLOD(lod);
    // The -1 stands where GetGroupNodeChecked passes its table's group count.
    return level != nullptr ? gfxSwarmLOD_GetGroupNode(level->groupTable, -1, group, position) : gfxSwarmLOD_NoNode;
}

uint16_t gfxSwarmPlanePool::GetGroupNodeChecked(uint32_t group, uint32_t position, int32_t lod)
{
    const gfxSwarmLOD* level = GetLOD(lod);
    return level != nullptr ? gfxSwarmLOD_GetGroupNode(level->checkedGroupTable, int32_t(level->checkedGroupCount),
                                                       group, position)
                            : gfxSwarmLOD_NoNode;
}
