#include "Metagame/ME_MissionSwarmActors.h"

#include "AI/Mission/AI_EntityPlacement.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "AI/World/AI_Entity.h"
#include "Graphics/Swarms/GFX_PlaneColorAndDecals.h"
#include "Graphics/Swarms/GFX_SwarmPlaneAnimatedModel.h"
#include "Graphics/Swarms/GFX_SwarmActorCrew.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorIndex.h"
#include "Graphics/Swarms/GFX_SwarmActorInfantry.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmManager.h"
#include "Graphics/Scene/Swarms/GFX_SwarmPlaneCrew.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorPlaneProperties.h"
#include "Graphics/Collision/Swarms/GFX_SwarmPlaneLOD.h"
#include "Graphics/Swarms/GFX_SwarmPlanePass.h"
#include "Graphics/Swarms/GFX_SwarmPlaneRender.h"
#include "Metagame/ME_GraphicsSettings.h"
#include "PM_ShaderSymbols.h"

namespace
{
struct meSwarmFamily
{
    int32_t family;
    int32_t kind;
};

// The families the entities reach their actors through, and the level registry of each.
const meSwarmFamily k_meSwarmFamilies[] = {
    {gfxSwarmFamily_Vehicle, gfxSwarmRegistryKind_Vehicle},
    {gfxSwarmFamily_Spotlight, gfxSwarmRegistryKind_Spotlight},
    {gfxSwarmFamily_Train, gfxSwarmRegistryKind_Train},
    {gfxSwarmFamily_Ship, gfxSwarmRegistryKind_Ship},
};

bool s_meSwarmActorsMade = false;
}  // namespace

bool meMissionSwarmActors_Create(const aiMissionSpec& spec, bool waitForStreaming)
{
    gfxSwarmActorIndex* index = spec.GetSwarmActorIndex();
    if (index == nullptr)
    {
        meMissionSwarmActors_Destroy();
        return false;
    }
    return meMissionSwarmActors_CreateFromIndex(*index, waitForStreaming);
}

bool meMissionSwarmActors_CreateFromIndex(gfxSwarmActorIndex& index, bool waitForStreaming)
{
    meMissionSwarmActors_Destroy();
    const meGraphicsSettings* settings = meGraphicsSettings::Get();
    gfxSwarmPlaneLOD_SetPlanesDetail(settings != nullptr ? settings->planesDetail : 1);
    gfxSwarmPlaneLOD_CheckCrewDrawDistance();
    gfxSwarmInfantryModels_InstallLoader();
    // The in-game plane render's decal module: the plane actors find their decals, decal textures
    // and decal shader in it as they load.
    gfxPlaneColorAndDecals_Startup(gfxPlaneColorAndDecals_GetDecalTextureCount());
    // The plane types build their animated sub-models as their low chunks arrive.
    gfxSwarmPlaneAnimatedModel_InstallServices();
    // The symbols every swarm draw shares, once for the level.
    gfxSwarm_LookUpShaderSymbols();
    if (pmShaderSymbols_IsStarted())
        pmShaderSymbolId_SetVector2D(pmShaderSymbols_GetId("m_zBias"), 0.0f, 0.0f);
    if (!gfxSwarmManager_CreateLevelActors(index, waitForStreaming))
    {
        gfxPlaneColorAndDecals_Shutdown();
        return false;
    }
    s_meSwarmActorsMade = true;
    gfxSwarmPlanes_CreateCullers();
    for (const meSwarmFamily& family : k_meSwarmFamilies)
        gfxSwarmRegistry_Set(family.family, gfxSwarmManager_GetRegistry(family.kind));
    const gfxSwarmSlotRegistry* boxes = gfxSwarmManager_GetRegistry(gfxSwarmRegistryKind_DebugBox);
    gfxSwarmDebugBoxActor_Set(boxes != nullptr ? dynamic_cast<gfxSwarmDebugBoxActor*>(boxes->GetActor(0)) : nullptr);
    return true;
}

void meMissionSwarmActors_Destroy()
{
    if (!s_meSwarmActorsMade)
        return;
    for (const meSwarmFamily& family : k_meSwarmFamilies)
        gfxSwarmRegistry_Set(family.family, nullptr);
    gfxSwarmDebugBoxActor_Set(nullptr);
    s_meSwarmActorsMade = false;
    gfxSwarmPlanes_DestroyCullers();
    // The crew waits for its models and lets them go before the plane types.
    if (gfxSwarmActorCrew::IsStarted())
        gfxSwarmActorCrew::Shutdown();
    gfxSwarmPlaneCrew_Clear();
    gfxSwarmManager_DestroyLevelActors();
    gfxPlaneColorAndDecals_Shutdown();
}
