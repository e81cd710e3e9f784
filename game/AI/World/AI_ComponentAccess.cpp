/*
 * Finds an entity's component record, first in the entity's own cache and then through the entity
 * manager. FromComponent builds on that lookup and adds the count and stride from the type's
 * table, and the aiEntity getters at the end are thin wrappers around it.
 */
#include "AI/World/AI_ComponentAccess.h"

#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"

void* aiEntity_GetComponentData(const aiEntity& entity, int32_t component)
{
    if (component < 0 || component >= aiEntityComponentType_Count)
        return nullptr;
    // The range test must come before the shift, which is undefined for a component number of 32
    // or more. A cached record is returned without asking the manager.
    if (uint32_t(component) < uint32_t(aiEntity_ComponentCacheSize) &&
        (entity.m_componentCacheMask & (1u << component)) != 0)
        return entity.m_componentCache[component];
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    return manager != nullptr ? manager->GetComponent(entity, component, aiComponentAccess_Reading) : nullptr;
}

aiEntityComponentArray aiEntityComponentArray::FromComponent(const aiEntity& entity, int32_t component)
{
    aiEntityComponentArray view;
    view.first = aiEntity_GetComponentData(entity, component);
    // Past this point the component number is known to be in range, since the lookup gives null
    // for others.
    if (view.first == nullptr)
        return view;
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    const aiEntityComponents* table = manager != nullptr ? manager->GetComponents(entity.currentType) : nullptr;
    if (table == nullptr)
    {
        // A record the entity holds itself, outside any table.
        view.count = 1;
        return view;
    }
    const aiEntityComponentBlock& block = table->GetBlock(component);
    view.stride = block.descriptor.elementSize;
    // A record found although the table has no such block counts as a single instance.
    view.count = block.present ? table->GetInstanceCount(component, entity.m_componentSlot) : 1;
    if (view.count == 0)
        view.first = nullptr;
    return view;
}

// Defines one aiEntity getter per use; the getter's name and the component's name may differ, as
// for Avoidance.
#define AI_ENTITY_ACCESSOR(name, component)                                                                            \
    void* aiEntity::Get##name##Data() const                                                                            \
    {                                                                                                                  \
        return aiEntity_GetComponentData(*this, aiEntityComponentType_##component);                                   \
    }
AI_ENTITY_ACCESSOR(Physics, Physics)
AI_ENTITY_ACCESSOR(Knowledge, Knowledge)
AI_ENTITY_ACCESSOR(Logic, Logic)
AI_ENTITY_ACCESSOR(Controls, Controls)
AI_ENTITY_ACCESSOR(Turret, Turret)
AI_ENTITY_ACCESSOR(Avoidance, AvoidanceData)
AI_ENTITY_ACCESSOR(NetworkPhysics, NetworkPhysics)
AI_ENTITY_ACCESSOR(Spotlight, Spotlight)
AI_ENTITY_ACCESSOR(Tokens, Tokens)
#undef AI_ENTITY_ACCESSOR
