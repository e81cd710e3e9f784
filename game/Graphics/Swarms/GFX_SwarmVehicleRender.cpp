#include "Graphics/Swarms/GFX_SwarmVehicleRender.h"

#include "Graphics/Scene/Environmental/GFX_EnvironmentHandOver.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorVehicle.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmManager.h"
#include "Graphics/Swarms/GFX_SwarmPlaneRender.h"
#include "PM_Model.h"
#include "PM_RenderState.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"

namespace
{
void SetDamageSymbol(const char* name, float value)
{
    if (!pmShaderSymbols_IsStarted())
        return;
    const pmShaderSymbolId id = pmShaderSymbols_GetId(name);
    if (id >= 0)
        pmShaderSymbolId_SetFloat(id, value);
}

void SetDamageValue(float value)
{
    SetDamageSymbol("g_damageValue", value);
}

void SetVehicleReflectivity(float value)
{
    if (!pmShaderSymbols_IsStarted())
        return;
    const pmShaderSymbolId id = pmShaderSymbols_GetId("g_tarnwing2Reflectivity");
    if (id >= 0)
        pmShaderSymbolId_SetVector4D(id, value, value, value, value);
}

void SetVehicleTexture(const char* name, pmTexture* texture, const pmSamplerState* sampler)
{
    if (!pmShaderSymbols_IsStarted())
        return;
    const pmShaderSymbolId id = pmShaderSymbols_GetId(name);
    if (id < 0)
        return;
    if (sampler != nullptr)
        pmShaderSymbolId_SetTextureWithSampler(id, texture, sampler);
    else
        pmShaderSymbolId_SetTexture(id, texture);
}
}  // namespace

namespace
{
int32_t RenderVehicles(gfxSwarmActorVehicle& actor, const gfxSwarmShipView& view, pmShader* shader, bool depth)
{
    if (!actor.HasModels())
        return 0;
    actor.Cull(view.frustum, view.camera, view.fieldOfView);
    gfxSwarm_SetOpaqueRenderStates();
    // The materials' own shininess where they hold one; the level's for those that hold none. The
    // damage shader is also the ships' and the planes' shadow-buffer shader: its depth switch off
    // but for the shadows' draw.
    SetDamageSymbol("m_pmShininess", gfxEnvironmentHandOver::GetVehicleShininess());
    SetDamageSymbol("g_swDepthPass", depth ? 1.0f : 0.0f);
    // The damage texture comes with the ships' shared pack; until it holds an image, plain grey
    // (not the missing texture's colour).
    pmTexture* damage = actor.GetDamageTexture();
    SetVehicleTexture("m_damageDiffuseTexture",
                      damage != nullptr && pmTexture_IsGood(damage) ? damage : pmTextureDefaults_GetGrey(), nullptr);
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
        // The damage shader's materials (a shader given replaces them), with the world's faint
        // reflection.
        pmBlendState_Set(&pmBlendState_Opaque, 0);
        SetVehicleReflectivity(0.01f);
        SetVehicleTexture("m_pmReflectionTexture", gfxSwarmShips_GetWorldReflection(),
                          &gfxSwarmShips_WorldReflectionSampler());
        drawn += gfxSwarm_DrawModelNodes(lod->model, lod->UploadNodeMatrices(), &lod->nodeFlags, placed, shader,
                                         shader == nullptr ? lod->renderStates : nullptr)
                     ? 1
                     : 0;
        SetVehicleReflectivity(0.0f);
    }
    pmModel_BindStreams(nullptr);
    if (depth)
        SetDamageSymbol("g_swDepthPass", 0.0f);
    return drawn;
}
}  // namespace

int32_t gfxSwarmActorVehicle_Render(gfxSwarmActorVehicle& actor, const gfxSwarmShipView& view, pmShader* shader)
{
    return RenderVehicles(actor, view, shader, false);
}

int32_t gfxSwarmActorVehicle_RenderDepth(gfxSwarmActorVehicle& actor, const gfxSwarmShipView& view)
{
    if (actor.GetDepthShader() == nullptr)
        return 0;
    return RenderVehicles(actor, view, actor.GetDepthShader(), true);
}

namespace
{
int32_t RenderRegistry(int32_t kind, bool vehicles, bool flakGuns, bool depth = false)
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
            drawn += depth ? gfxSwarmActorVehicle_RenderDepth(*vehicle, *view)
                           : gfxSwarmActorVehicle_Render(*vehicle, *view, nullptr);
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

int32_t gfxSwarmVehicles_RenderShadowSplit(bool vehicles, bool flakGuns)
{
    return RenderRegistry(gfxSwarmRegistryKind_Vehicle, vehicles, flakGuns, true) +
           RenderRegistry(gfxSwarmRegistryKind_Train, vehicles, flakGuns, true);
}

int32_t gfxSwarmSpotlights_RenderAll()
{
    return RenderRegistry(gfxSwarmRegistryKind_Spotlight, true, true);
}
