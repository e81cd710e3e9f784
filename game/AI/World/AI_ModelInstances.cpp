/*
 * Allocates swarm render instances for entities and frees them again, with the entity manager's
 * swarm table holding the index in between. Create and Destroy both pick the actor through
 * aiModelInstance_FindActor and both turn to the debug-box actor when it returns null. Destroy has
 * to reach the same actor as Create did, so the family passed in, the entity's swarmActorID and
 * the registries behind them must not change between the two calls; otherwise an index from one
 * pool would be freed in another.
 */
#include "AI/World/AI_ModelInstances.h"

#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "Debugging/CR_Debug.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmManager.h"

namespace
{
// The level registry of a family's kind, null outside a level.
const gfxSwarmSlotRegistry* aiModelInstance_LevelRegistry(int32_t family)
{
    // A family outside these four has no level registry, so FindActor goes on to
    // gfxSwarmRegistry_Get for it.
    switch (family)
    {
        case gfxSwarmFamily_Vehicle: return gfxSwarmManager_GetRegistry(gfxSwarmRegistryKind_Vehicle);
        case gfxSwarmFamily_Spotlight: return gfxSwarmManager_GetRegistry(gfxSwarmRegistryKind_Spotlight);
        case gfxSwarmFamily_Train: return gfxSwarmManager_GetRegistry(gfxSwarmRegistryKind_Train);
        case gfxSwarmFamily_Ship: return gfxSwarmManager_GetRegistry(gfxSwarmRegistryKind_Ship);
        default: return nullptr;
    }
}
}  // namespace

gfxSwarmInstancePool* aiModelInstance_FindActor(const aiEntity& entity, int32_t family)
{
    // In a level the entity's slot names its actor.
    if (const gfxSwarmSlotRegistry* level = aiModelInstance_LevelRegistry(family))
        return level->GetActor(int32_t(entity.swarmActorID));
    // Reached only without a level registry: a null from GetActor above is returned as it is, and
    // Create then takes a debug box.
    const gfxSwarmRegistryInterface* registry = gfxSwarmRegistry_Get(family);
    return registry != nullptr ? registry->GetActor(int32_t(entity.swarmActorID)) : nullptr;
}

int32_t aiModelInstance_Get(const aiEntity& entity)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    return manager != nullptr ? manager->GetSwarmInstance(entity.GetId()) : -1;
}

void aiModelInstance_Create(const aiEntity& entity, int32_t family)
{
    aiEntityManager* manager = aiEntityManager::GetInstance();
    if (manager == nullptr)
    {
        crLog_Error("aiEntity::CreateModelInstance - no entity manager for entity %d\n", entity.GetId());
        return;
    }
    // One instance per entity: a second allocation would overwrite the stored index, and the first
    // instance could no longer be freed.
    if (manager->GetSwarmInstance(entity.GetId()) != -1)
    {
        crDebug_FatalError("CreateModelInstance called, entity %d has a model instance already!\n", entity.GetId());
        return;
    }
    // Both stay -1 when neither actor exists, which the table reads as no instance. A debug box
    // sets the instance only and leaves the slot at -1.
    int32_t instance = -1;
    int32_t slot = -1;
    if (gfxSwarmInstancePool* actor = aiModelInstance_FindActor(entity, family))
    {
        instance = actor->AllocateInstance();
        slot = int32_t(entity.swarmActorID);
    }
    else if (gfxSwarmDebugBoxActor* debugBoxes = gfxSwarmDebugBoxActor_Get())
    {
        instance = debugBoxes->AllocateInstance();
        if (gfxSwarmDebugBoxInstance* box = debugBoxes->GetInstance(instance))
        {
            // The entities that get a box keep their place (buildings and landmarks).
            box->transform = entity.GetWorldMatrix();
            box->entity = int32_t(entity.GetId());
            if (entity.hasDebugBox)
            {
                box->colour = entity.debugBoxColor;
                // The entity stores full lengths, the box half lengths: 4 by 2 by 6 becomes 2, 1,
                // 3.
                box->halfExtents[0] = entity.debugBoxDimensions.x * 0.5f;
                box->halfExtents[1] = entity.debugBoxDimensions.y * 0.5f;
                box->halfExtents[2] = entity.debugBoxDimensions.z * 0.5f;
            }
            else
            {
                box->colour = aiModelInstance_DefaultDebugBoxColour;
                for (float& half : box->halfExtents)
                    half = aiModelInstance_DefaultDebugBoxHalfExtent;
            }
        }
    }
    manager->SetSwarmInstance(entity.GetId(), instance, slot);
}

void aiModelInstance_Destroy(const aiEntity& entity, int32_t family)
{
    aiEntityManager* manager = aiEntityManager::GetInstance();
    if (manager == nullptr)
    {
        crLog_Error("aiEntity::DestroyModelInstance - no entity manager for entity %d\n", entity.GetId());
        return;
    }
    const int32_t instance = manager->GetSwarmInstance(entity.GetId());
    if (instance == -1)
    {
        crDebug_FatalError("DestroyModelInstance called, entity %d doesn't have a model instance!\n",
                           entity.GetId());
        // Returns before Free, so index -1 never reaches an actor if the fatal handler comes back.
        manager->SetSwarmInstance(entity.GetId(), -1);
        return;
    }
    gfxSwarmInstancePool* actor = aiModelInstance_FindActor(entity, family);
    if (actor == nullptr)
        actor = gfxSwarmDebugBoxActor_Get();
    if (actor != nullptr)
        actor->Free(instance);
    // Cleared even when no actor was found, so that a later Create is accepted.
    manager->SetSwarmInstance(entity.GetId(), -1);
}
