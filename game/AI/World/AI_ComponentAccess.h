#pragma once
// Main-thread access to an entity's component records. A record the entity holds itself is
// returned as it is; a record of the type's component table is checked against the groups of
// the frame's AI program that write it (a read that would race if the groups ran as parallel
// jobs is logged, and served anyway).

#include <cstdint>

#include "AI/World/AI_EntityComponents.h"

class aiEntity;

// The entity's record of the component, or null when the type lacks it or the entity owns no
// instance of it. The entity's own GetPhysicsData, GetLogicData ... read the same way.
void* aiEntity_GetComponentData(const aiEntity& entity, int32_t component);

inline void* aiEntity_GetPhysicsData(const aiEntity& entity)
{
    return aiEntity_GetComponentData(entity, aiEntityComponentType_Physics);
}
inline void* aiEntity_GetKnowledgeData(const aiEntity& entity)
{
    return aiEntity_GetComponentData(entity, aiEntityComponentType_Knowledge);
}
inline void* aiEntity_GetLogicData(const aiEntity& entity)
{
    return aiEntity_GetComponentData(entity, aiEntityComponentType_Logic);
}
inline void* aiEntity_GetControlsData(const aiEntity& entity)
{
    return aiEntity_GetComponentData(entity, aiEntityComponentType_Controls);
}
inline void* aiEntity_GetTurretData(const aiEntity& entity)
{
    return aiEntity_GetComponentData(entity, aiEntityComponentType_Turret);
}
inline void* aiEntity_GetAvoidanceData(const aiEntity& entity)
{
    return aiEntity_GetComponentData(entity, aiEntityComponentType_AvoidanceData);
}
inline void* aiEntity_GetNetworkPhysicsData(const aiEntity& entity)
{
    return aiEntity_GetComponentData(entity, aiEntityComponentType_NetworkPhysics);
}
inline void* aiEntity_GetSpotlightData(const aiEntity& entity)
{
    return aiEntity_GetComponentData(entity, aiEntityComponentType_Spotlight);
}
inline void* aiEntity_GetTokensData(const aiEntity& entity)
{
    return aiEntity_GetComponentData(entity, aiEntityComponentType_Tokens);
}

// The instances of one component of one entity: first record and count, consecutive records
// stride bytes apart. Count 0 (first null) when the type lacks the component or the entity
// owns none; 1 for a component without per-slot counts.
struct aiEntityComponentArray
{
    void* first = nullptr;
    uint32_t count = 0;
    uint32_t stride = 0;

    void* At(uint32_t index) const
    {
        return index < count ? static_cast<uint8_t*>(first) + size_t(index) * stride : nullptr;
    }

    static aiEntityComponentArray FromComponent(const aiEntity& entity, int32_t component);
    static aiEntityComponentArray FromPhysics(const aiEntity& entity)
    {
        return FromComponent(entity, aiEntityComponentType_Physics);
    }
    static aiEntityComponentArray FromKnowledge(const aiEntity& entity)
    {
        return FromComponent(entity, aiEntityComponentType_Knowledge);
    }
    static aiEntityComponentArray FromLogic(const aiEntity& entity)
    {
        return FromComponent(entity, aiEntityComponentType_Logic);
    }
    static aiEntityComponentArray FromControls(const aiEntity& entity)
    {
        return FromComponent(entity, aiEntityComponentType_Controls);
    }
    static aiEntityComponentArray FromTurrets(const aiEntity& entity)
    {
        return FromComponent(entity, aiEntityComponentType_Turret);
    }
    static aiEntityComponentArray FromAvoidanceData(const aiEntity& entity)
    {
        return FromComponent(entity, aiEntityComponentType_AvoidanceData);
    }
    static aiEntityComponentArray FromNetworkPhysics(const aiEntity& entity)
    {
        return FromComponent(entity, aiEntityComponentType_NetworkPhysics);
    }
};
