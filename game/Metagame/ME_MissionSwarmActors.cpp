#include "Metagame/ME_MissionSwarmActors.h"

#include "AI/Mission/AI_EntityPlacement.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "AI/World/AI_Entity.h"
#include "Graphics/Swarms/GFX_SwarmActorIndex.h"
#include "Graphics/Swarms/GFX_SwarmManager.h"

namespace
{
struct meSwarmFamily
{
    int32_t family;
    int32_t actorType;
    int32_t kind;
};

const meSwarmFamily k_meSwarmFamilies[] = {
    {gfxSwarmFamily_Vehicle, gfxSwarmActorType_Vehicle, gfxSwarmRegistryKind_Vehicle},
    {gfxSwarmFamily_Spotlight, gfxSwarmActorType_Spotlight, gfxSwarmRegistryKind_Spotlight},
    {gfxSwarmFamily_Train, gfxSwarmActorType_Train, gfxSwarmRegistryKind_Train},
    {gfxSwarmFamily_Ship, gfxSwarmActorType_Ship, gfxSwarmRegistryKind_Ship},
};

gfxSwarmRegistry* s_meFamilyRegistries = nullptr;
}  // namespace

bool meMissionSwarmActors_Create(const aiMissionSpec& spec)
{
    meMissionSwarmActors_Destroy();
    gfxSwarmActorIndex* index = spec.GetSwarmActorIndex();
    if (index == nullptr || !gfxSwarmManager_CreateLevelActors(*index))
        return false;
    s_meFamilyRegistries = new gfxSwarmRegistry[gfxSwarmFamily_Count];
    for (const meSwarmFamily& family : k_meSwarmFamilies)
    {
        const gfxSwarmSlotRegistry* slots = gfxSwarmManager_GetRegistry(family.kind);
        for (uint32_t i = 0; slots != nullptr && i < spec.GetEntityPlacementCount(); ++i)
        {
            const aiEntityPlacement* placement = spec.GetEntityPlacement(i);
            if (placement == nullptr || aiEntity_GetSwarmKind(placement->type) != family.actorType)
                continue;
            if (gfxSwarmInstancePool* actor = slots->GetActor(int32_t(placement->swarmActorID)))
                s_meFamilyRegistries[family.family].SetActor(placement->physicsPropertiesIndex, actor);
        }
        gfxSwarmRegistry_Set(family.family, &s_meFamilyRegistries[family.family]);
    }
    const gfxSwarmSlotRegistry* boxes = gfxSwarmManager_GetRegistry(gfxSwarmRegistryKind_DebugBox);
    gfxSwarmDebugBoxActor_Set(boxes != nullptr ? dynamic_cast<gfxSwarmDebugBoxActor*>(boxes->GetActor(0)) : nullptr);
    return true;
}

void meMissionSwarmActors_Destroy()
{
    if (s_meFamilyRegistries == nullptr)
        return;
    for (const meSwarmFamily& family : k_meSwarmFamilies)
        gfxSwarmRegistry_Set(family.family, nullptr);
    gfxSwarmDebugBoxActor_Set(nullptr);
    delete[] s_meFamilyRegistries;
    s_meFamilyRegistries = nullptr;
    gfxSwarmManager_DestroyLevelActors();
}
