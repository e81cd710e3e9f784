/*
 * Draws ships and swarm weapons by running their models' command streams with a node handler and a
 * material hook of its own. BeginFrame stores the frame's view, which the frame passes then use
 * for culling and distance, so it has to run before them. Ships are culled, given a level, posed
 * and drawn one instance at a time; weapons go straight from their collected or attached instances
 * to the draw. Both end in DrawModel, which passes its choices to the handler and the hook through
 * file-level pointers that are set just for the length of one draw.
 */
#include "Graphics/Swarms/GFX_SwarmShipRender.h"

#include "DeferredShading/SL_SceneShadows.h"

#include <cstring>

#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Environmental/GFX_PlanetEnvironment.h"
#include "Graphics/Environmental/GFX_Water.h"
#include "Graphics/Simulation/Swarms/GFX_AttachedWeapons.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorPlaneProperties.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorShip.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorShipProperties.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmManager.h"
#include "Graphics/Swarms/GFX_SwarmPlaneRender.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmWeapons.h"
#include "PM_Model.h"
#include "PM_ModelCommandStream.h"
#include "PM_ModelNodeStreams.h"
#include "PM_ModelRenderStates.h"
#include "PM_RenderState.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"

namespace
{
// What the node handler draws for: the level's drawn bits, else the model's own node flags (a
// weapon's), and the shader that replaces the materials' own (null keeps them).
const std::vector<uint32_t>* s_shipNodeFlags = nullptr;
const pmModelStream* s_modelNodeFlags = nullptr;
pmShader* s_shipShader = nullptr;

// Runs for the draw commands of the stream being executed and decides by the current node whether
// the geometry is drawn. Bit 0 of a node's flags means drawn; the other bits are ignored.
void gfxSwarmShip_DrawNode(uint32_t n, uint32_t word, const uint32_t* operands)
{
    const uint16_t node = pmModelStream_GetCurrentNodex();
    // A node past the end of the list counts as hidden. With flags {1, 0, 3}, nodes 0 and 2 are
    // drawn, while node 1 and anything from node 3 on are skipped.
    if (s_shipNodeFlags != nullptr && (node >= s_shipNodeFlags->size() || ((*s_shipNodeFlags)[node] & 1u) == 0))
        return;
    // The model's own flags count only when the caller gave no list. If the model has no flags
    // stream either, every node is drawn.
    if (s_shipNodeFlags == nullptr && s_modelNodeFlags != nullptr)
    {
        const uint32_t* flags =
            node < pmNodeFlagsStream_GetNodexCount(s_modelNodeFlags) ? pmNodeFlagsStream_GetFlags(s_modelNodeFlags, node) : nullptr;
        if (flags == nullptr || (*flags & 1u) == 0)
            return;
    }
    pmModelGeometryStream_DrawNodex(n, word, operands);
}

// Without a replacement shader the default hook does the whole job. With one, just the shader is
// swapped: the material's other render settings are still applied, after the shader is made
// current.
int32_t gfxSwarmShip_BindMaterial(uint32_t batch, void* material)
{
    if (s_shipShader == nullptr)
        return pmModelCommandStream_DefaultMaterialHook(batch, material);
    // The hulls receive the scene shadow: none where no level has made one.
    slSceneShadow_SetNoReceiversIfUnset();
    pmShader_SetCurrent(s_shipShader);
    pmModelRenderStateStream_ApplySettings(static_cast<pmModelRenderState*>(material));
    return 1;
}

void SetFloat(const char* name, float value)
{
    if (!pmShaderSymbols_IsStarted())
        return;
    // A name without an id is skipped silently, so a shader set that lacks the symbol does not
    // stop the draw.
    const pmShaderSymbolId id = pmShaderSymbols_GetId(name);
    if (id >= 0)
        pmShaderSymbolId_SetFloat(id, value);
}

void SetTexture(const char* name, pmTexture* texture, const pmSamplerState* sampler = nullptr)
{
    if (!pmShaderSymbols_IsStarted())
        return;
    const pmShaderSymbolId id = pmShaderSymbols_GetId(name);
    if (id < 0)
        return;
    // Without a sampler just the texture is set, leaving the symbol's sampler choice alone.
    if (sampler != nullptr)
        pmShaderSymbolId_SetTextureWithSampler(id, texture, sampler);
    else
        pmShaderSymbolId_SetTexture(id, texture);
}

void SetReflectivity(float value)
{
    if (!pmShaderSymbols_IsStarted())
        return;
    const pmShaderSymbolId id = pmShaderSymbols_GetId("g_tarnwing2Reflectivity");
    // The symbol is a vector, so the one value is written to all four components.
    if (id >= 0)
        pmShaderSymbolId_SetVector4D(id, value, value, value, value);
}

// The model's commands under the transform (after the matrix stack's top: the water's mirror
// while it draws its reflection), with node matrices (null: the model's own), drawn bits (null:
// the model's node flags) and render states (null: the model's own); false without a command
// stream.
bool DrawModel(const pmModel* model, pmModelStream* matrices, const std::vector<uint32_t>* flags,
               const maMatrix4x4& transform, pmShader* shader, pmModelStream* states = nullptr)
{
    // A null model and a model without commands end the same way: nothing has been changed yet, so
    // the early return has nothing to restore.
    const pmModelStream* commands = model != nullptr ? pmModel_GetStreamOfType(model, pmModelStreamType_Command) : nullptr;
    if (commands == nullptr)
        return false;
    // The handler and hook signatures have no room for these choices, so they travel in file-level
    // pointers. They are cleared at the end rather than restored, so DrawModel must not be called
    // from inside a running draw.
    s_shipNodeFlags = flags;
    s_modelNodeFlags = pmModel_GetStreamOfType(model, pmModelStreamType_NodeFlags);
    s_shipShader = shader;
    // The handler and the hook belong to the command stream system as a whole, so the previous
    // ones are saved here and put back for other model draws.
    const pmModelCommandHandler previous = pmModelCommandStream_GetHandler(pmModelCommand_DrawId);
    const pmModelMaterialHook previousHook = pmModelCommandStream_GetMaterialHook();
    pmModelCommandStream_SetHandler(pmModelCommand_DrawId, gfxSwarmShip_DrawNode);
    pmModelCommandStream_SetMaterialHook(gfxSwarmShip_BindMaterial);
    pmMatrixStack_PushPostMultiplyMatrix(transform);
    // The model's own streams go first; the caller's matrices and states are bound afterwards so
    // that they take the place of the model's. In the reverse order the model's would win.
    pmModel_BindStreams(model);
    if (matrices != nullptr)
        pmModelStream_Bind(matrices);
    if (states != nullptr)
        pmModelStream_Bind(states);
    pmModelCommandStream_Execute(commands);
    pmMatrixStack_PopMatrix();
    pmModelCommandStream_SetMaterialHook(previousHook);
    pmModelCommandStream_SetHandler(pmModelCommand_DrawId, previous);
    s_shipNodeFlags = nullptr;
    s_modelNodeFlags = nullptr;
    s_shipShader = nullptr;
    return true;
}
}  // namespace

pmTexture* gfxSwarmShips_GetWorldReflection()
{
    const gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance();
    pmTexture* texture =
        environment != nullptr ? environment->GetNamedTexture(gfxEnvironmentTexture_WorldReflection) : nullptr;
    // Black stands in for a missing texture, so the ship draw has something to bind even without
    // an environment.
    return texture != nullptr ? texture : pmTextureDefaults_GetBlack();
}

const pmSamplerState& gfxSwarmShips_WorldReflectionSampler()
{
    return pmSamplerState_LinearClamp;
}

pmModelStream* gfxSwarmShipLOD_ChooseRenderStates(const gfxSwarmShipLOD& level, bool reflection)
{
    return reflection ? level.reflectionRenderStates : level.renderStates;
}

int32_t gfxSwarmActorShip_Render(gfxSwarmActorShip& actor, const gfxSwarmShipView& view, pmShader* shader)
{
    // Level 0 is required even if it is not the one drawn: its sphere gives the distance
    // thresholds and the culling volume for the whole actor.
    gfxSwarmShipLOD* base = actor.GetLevel(0);
    if (base == nullptr)
        return 0;
    // The water's mirrored pass draws the reflection states; the normal pass the damage texture,
    // shininess and the world's faint reflection. The instances are placed, and culled, under the
    // matrix stack's top: the water's mirror while it draws its reflection.
    const bool reflection = gfxWater::IsRenderingReflection();
    // Taken once, before the loop. DrawModel pops what it pushes, so the top is the same for each
    // instance.
    const maMatrix4x4 parent = pmMatrixStack_GetTop();
    SetTexture("m_damageDiffuseTexture",
               actor.GetDamageTexture() != nullptr ? actor.GetDamageTexture() : pmTextureDefaults_GetBlack());
    float thresholds[3];
    // The thresholds depend on the radius and the field of view alone, so one set serves all
    // instances of the actor.
    gfxSwarmShip_LevelThresholds(base->sphere.radius, view.fieldOfView, thresholds);
    // An actor without properties is treated as having a single level.
    const int32_t numLODs = actor.GetProperties() != nullptr ? actor.GetProperties()->NumLODs : 1;
    const gfxSwarmSamplerScope samplers;
    gfxSwarm_SetOpaqueRenderStates();
    // The hulls' paint is their colour times the diffuse texture their material names, if any.
    const pmCommonDiffuseWhiteScope diffuse;
    int32_t drawn = 0;
    for (uint32_t i = 0; i < actor.GetInstanceCount(); ++i)
    {
        // Reset before the tests, so an instance that is unused, culled or without a level reads
        // as not drawn instead of keeping its last level.
        actor.SetDrawnLevel(int32_t(i), -1);
        if (!actor.IsInUse(int32_t(i)))
            continue;
        gfxSwarmShipInstance& instance = *actor.GetInstance(int32_t(i));
        maMatrix4x4 placed;
        // This product is for culling alone. DrawModel gets the instance's own transform and
        // multiplies it with the stack's top itself; passing the product there would apply the
        // parent twice.
        maMatrix4x4_Multiply(&placed, parent, instance.transform);
        maVector3D centre;
        maMatrix4x4_TransformPoint(&centre, placed, base->sphere.centre);
        if (!maFrustum_IntersectsSphere(view.frustum, maBoundingSphere{centre, base->sphere.radius}))
            continue;
        // The distance uses the instance's position without the parent, so with the same view the
        // mirrored pass chooses the same level as the normal one. An offset of (3, 4, 0) gives 25,
        // as no root is taken.
        const maVector3D offset(instance.transform.m[3][0] - view.camera.x, instance.transform.m[3][1] - view.camera.y,
                                instance.transform.m[3][2] - view.camera.z);
        const float distanceSquared = maVector3D::Dot(offset, offset);
        int32_t level = gfxSwarmShip_ChooseLevel(distanceSquared, thresholds, numLODs, instance.forcedLod);
        gfxSwarmShipLOD* lod = actor.GetLevel(level);
        // The chosen level may not exist; the instance then stays at -1 and is not drawn.
        if (lod == nullptr)
            continue;
        actor.SetDrawnLevel(int32_t(i), level);
        instance.drawnLod = lod;
        // Turns the shade into a damage amount that grows as the shade falls: 1 gives 0, 0.5 gives
        // 1.5 and 0 gives 3.
        SetFloat("g_damageValue", (1.0f - instance.damageShade) * 3.0f);
        // The level is shared by the actor's instances, so its node states and matrices are
        // rewritten for each one and uploaded before its draw. Moving these steps out of the loop
        // would draw ships with another ship's turrets and damage.
        instance.ApplyNodeStates(*lod);
        instance.UpdateAnimatedNodes(actor.GetPose());
        pmModelStream* matrices = lod->UploadNodeMatrices();
        pmModelStream* states = shader == nullptr ? gfxSwarmShipLOD_ChooseRenderStates(*lod, reflection) : nullptr;
        // Set again for each instance because the end of the previous pass through the loop leaves
        // alpha blending on.
        pmBlendState_Set(&pmBlendState_Opaque, 0);
        SetReflectivity(0.01f);
        SetTexture("m_pmReflectionTexture", gfxSwarmShips_GetWorldReflection(), &gfxSwarmShips_WorldReflectionSampler());
        // Counts the instance only if its model had a command stream to run.
        drawn += DrawModel(lod->model, matrices, &lod->nodeFlags, instance.transform, shader, states) ? 1 : 0;
        // What draws after the ships blends by its alpha.
        pmBlendState_Set(&pmBlendState_AlphaBlend, 0);
        SetReflectivity(0.0f);
    }
    // DrawModel leaves the last model's streams bound; binding null once here ends that for the
    // whole actor.
    pmModel_BindStreams(nullptr);
    return drawn;
}

int32_t gfxSwarmWeapons_DrawAll(const maFrustum& volume, float drawDistance, pmShader* shader)
{
    // A negative distance asks for the default. Zero is a real distance and is passed on as it is.
    const float distance = drawDistance >= 0.0f ? drawDistance : gfxSwarmPlaneLOD_GetBombDrawDistance();
    const gfxSwarmSamplerScope samplers;
    gfxSwarm_SetOpaqueRenderStates();
    int32_t drawn = 0;
    // The loop stops at the first null, so weapon indices must run without gaps from 0.
    for (int32_t w = 0; gfxSwarmWeapon* weapon = gfxSwarmWeapons_GetWeapon(w); ++w)
    {
        const pmModel* model = weapon->GetLoadedModel(false);
        if (model == nullptr)
            continue;
        for (const gfxSwarmWeaponInstance* instance : weapon->CollectDrawn(volume, distance))
        {
            const maMatrix4x4 placed = gfxSwarmPlane_ScaledTransform(instance->transform, instance->scale);
            // No matrices or drawn bits are given, so the model's own node matrices and node flags
            // decide how it looks. The instance's scale is already in the transform.
            drawn += DrawModel(model, nullptr, nullptr, placed, shader, weapon->GetRenderStates(false)) ? 1 : 0;
        }
    }
    pmModel_BindStreams(nullptr);
    return drawn;
}

bool gfxSwarmWeapon_DrawAttached(const gfxSwarmWeapon& weapon, const gfxSwarmWeaponInstance& instance, pmShader* shader)
{
    const pmModel* model = weapon.GetLoadedModel(true);
    if (model == nullptr)
        return false;
    const maMatrix4x4 placed = gfxSwarmPlane_ScaledTransform(instance.transform, instance.scale);
    const bool drawn = DrawModel(model, nullptr, nullptr, placed, shader, weapon.GetRenderStates(true));
    // Unbinds after each single draw, unlike the weapon pass, which does it once after its loop.
    pmModel_BindStreams(nullptr);
    return drawn;
}

namespace
{
// Holds meaningful values only while s_hasFrameView is true; clearing the view lowers the flag and
// leaves the old values in place.
gfxSwarmShipView s_frameView;
bool s_hasFrameView = false;
}  // namespace

void gfxSwarmShips_BeginFrame(pmViewport* viewport)
{
    // A viewport without a visibility volume clears the view just as a null viewport does.
    const pmVisibilityVolume* volume = viewport != nullptr ? pmViewport_GetVisibilityVolume(viewport) : nullptr;
    s_hasFrameView = volume != nullptr;
    if (!s_hasFrameView)
        return;
    s_frameView.frustum = volume->frustum;
    const maMatrix4x4& camera = pmViewport_GetCameraMatrix(viewport);
    // The camera's position is the translation in row 3 of its matrix, the same row the ship draw
    // reads for an instance's position.
    s_frameView.camera = maVector3D(camera.m[3][0], camera.m[3][1], camera.m[3][2]);
    s_frameView.fieldOfView = gfxCamera_GetFieldOfView();
}

int32_t gfxSwarmShips_RenderAll()
{
    const gfxSwarmSlotRegistry* ships = gfxSwarmManager_GetRegistry(gfxSwarmRegistryKind_Ship);
    if (!s_hasFrameView || ships == nullptr)
        return 0;
    int32_t drawn = 0;
    for (uint32_t slot = 0; slot < ships->GetCount(); ++slot)
        if (auto* ship = dynamic_cast<gfxSwarmActorShip*>(ships->GetActor(int32_t(slot))))
            drawn += gfxSwarmActorShip_Render(*ship, s_frameView, nullptr);
    return drawn;
}

int32_t gfxSwarmWeapons_RenderFrame()
{
    if (!s_hasFrameView)
        return 0;
    // The loose weapons are lit as the player's plane, the default lighting back afterwards.
    gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance();
    if (environment != nullptr)
        environment->SetPlayerPlaneLighting();
    // The -1 selects the default bomb draw distance. The lighting is set before and reset after
    // this call, so the change covers the loose weapons alone.
    const int32_t drawn = gfxSwarmWeapons_DrawAll(s_frameView.frustum, -1.0f, nullptr);
    if (environment != nullptr)
        environment->SetDefaultLighting();
    return drawn;
}

int32_t gfxSwarmPlane_DrawAttachedWeapons(const gfxSwarmPlaneInstance& instance, pmShader* shader)
{
    const float distance = gfxSwarmPlaneLOD_GetBombDrawDistance();
    int32_t drawn = 0;
    for (const gfxAttachedWeaponModel* attached : gfxAttachedWeapons_GetFor(&instance))
    {
        const gfxSwarmWeaponInstance* weapon = attached->weaponInstance;
        // An attachment may have no weapon instance, or one that names no weapon; both are skipped
        // before the view test uses them.
        if (weapon == nullptr || weapon->weapon == nullptr)
            continue;
        if (s_hasFrameView && !weapon->weapon->IsInView(*weapon, s_frameView.frustum, distance))
            continue;
        drawn += gfxSwarmWeapon_DrawAttached(*weapon->weapon, *weapon, shader) ? 1 : 0;
    }
    return drawn;
}

const gfxSwarmShipView* gfxSwarmShips_GetFrameView()
{
    // Points at the shared view, whose contents change at the next BeginFrame, so callers should
    // copy what they want to keep.
    return s_hasFrameView ? &s_frameView : nullptr;
}

bool gfxSwarm_DrawModelNodes(const pmModel* model, pmModelStream* matrices, const std::vector<uint32_t>* flags,
                             const maMatrix4x4& transform, pmShader* shader, pmModelStream* states)
{
    // With null flags the model's own node flags still apply, so nodes whose bit 0 is clear there
    // are skipped. The streams stay bound afterwards, as this does not bind null the way the
    // passes above do.
    return DrawModel(model, matrices, flags, transform, shader, states);
}
