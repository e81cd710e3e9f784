#include "Graphics/Swarms/GFX_SwarmVehicleRender.h"

#include "Graphics/Simulation/Swarms/GFX_SwarmActorVehicle.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmManager.h"
#include "Graphics/Swarms/GFX_SwarmPlaneRender.h"
#include "PM_Model.h"
#include "PM_ShaderSymbols.h"

namespace
{
void SetDamageValue(float value)
{
    if (!pmShaderSymbols_IsStarted())
        return;
    const pmShaderSymbolId id = pmShaderSymbols_GetId("g_damageValue");
    if (id >= 0)
        pmShaderSymbolId_SetFloat(id, value);
}
}  // namespace

int32_t gfxSwarmActorVehicle_Render(gfxSwarmActorVehicle& actor, const gfxSwarmShipView& view, pmShader* shader)
{
    if (!actor.HasModels())
        return 0;
    actor.Cull(view.frustum, view.camera, view.fieldOfView);
    gfxSwarm_SetOpaqueRenderStates();
    int32_t drawn = 0;
    std::vector<maMatrix4x4> posed;
    for (uint32_t i = 0; i < actor.GetInstanceCount(); ++i)
    {
        if (!actor.IsVisible(int32_t(i)))
            continue;
        gfxSwarmVehicleInstance& instance = *actor.GetInstance(int32_t(i));
        const gfxSwarmActorVehicle::DrawChoice choice =
            actor.ChooseDraw(instance, actor.GetDistanceSquared(int32_t(i)), view.fieldOfView);
        if (choice.lod == nullptr || choice.lod->model == nullptr)
            continue;
        instance.currentLod = choice.lod;
        SetDamageValue(choice.damageValue);
        // The level's matrices are shared by every instance: written just before each draw.
        gfxSwarmVehicleLOD* lod = choice.lod;
        actor.PoseNodes(instance, *lod, &posed);
        lod->nodeMatrices = posed;
        const maMatrix4x4 placed = gfxSwarmPlane_ScaledTransform(actor.GetWorldMatrix(int32_t(i)), actor.GetScale());
        drawn += gfxSwarm_DrawModelNodes(lod->model, lod->UploadNodeMatrices(), &lod->nodeFlags, placed, shader) ? 1 : 0;
    }
    pmModel_BindStreams(nullptr);
    return drawn;
}

namespace
{
int32_t RenderRegistry(int32_t kind, bool vehicles, bool flakGuns)
{
    const gfxSwarmShipView* view = gfxSwarmShips_GetFrameView();
    const gfxSwarmSlotRegistry* registry = gfxSwarmManager_GetRegistry(kind);
    if (view == nullptr || registry == nullptr)
        return 0;
    int32_t drawn = 0;
    for (uint32_t slot = 0; slot < registry->GetCount(); ++slot)
        if (auto* vehicle = dynamic_cast<gfxSwarmActorVehicle*>(registry->GetActor(int32_t(slot))))
        {
            if (!gfxSwarmVehicles_ShouldDraw(*vehicle, vehicles, flakGuns))
                continue;
            vehicle->TakeEntityStates();
            drawn += gfxSwarmActorVehicle_Render(*vehicle, *view, nullptr);
        }
    return drawn;
}
}  // namespace

bool gfxSwarmVehicles_ShouldDraw(const gfxSwarmActorVehicle& actor, bool vehicles, bool flakGuns)
{
    return dynamic_cast<const gfxSwarmActorFlakGun*>(&actor) != nullptr ? flakGuns : vehicles;
}

int32_t gfxSwarmVehicles_RenderAll(bool vehicles, bool flakGuns)
{
    return RenderRegistry(gfxSwarmRegistryKind_Vehicle, vehicles, flakGuns) +
           RenderRegistry(gfxSwarmRegistryKind_Train, vehicles, flakGuns);
}

int32_t gfxSwarmSpotlights_RenderAll()
{
    return RenderRegistry(gfxSwarmRegistryKind_Spotlight, true, true);
}
