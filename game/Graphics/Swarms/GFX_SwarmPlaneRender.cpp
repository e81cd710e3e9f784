/*
 * Draws the swarm planes: bodies, glass, ace-kill highlights, depth, broken-off parts and debug
 * bounds. The opaque pass takes each instance's cull result, chooses its level, sets light and
 * self-shadow and draws the level; the chosen level and visibility stay on the instance. The level
 * draws meet in gfxSwarmPlane_DrawLevelNodes, which runs the model's command stream through a node
 * handler and a material hook. Those two read what to draw from s_draw, and a draw of one node
 * alone goes the same way with s_onlyNode set. This state is shared and unlocked, so draws must
 * follow one another on one thread.
 */
#include "Graphics/Swarms/GFX_SwarmActorCrew.h"
#include "Graphics/Swarms/GFX_SwarmPlaneRender.h"

#include <algorithm>

#include "Collision/Simulation/CN_PlaneChunkManager.h"

#include "DeferredShading/SL_SceneShadows.h"

#include <cmath>
#include <cstring>

#include "GFX_DebugDraw.h"
#include "PM_ModelNodeStreams.h"
#include "GFX_DebugShapes.h"
#include "Graphics/Simulation/Effects/GFX_MuzzleFlare.h"
#include "Graphics/Environmental/GFX_EnvironmentSettings.h"
#include "Graphics/Environmental/GFX_PlanetEnvironment.h"
#include "Graphics/Environmental/GFX_Water.h"
#include "Graphics/Swarms/GFX_PlaneColorAndDecals.h"
#include "Graphics/Scene/Swarms/GFX_PlaneStreamingManager.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorPlaneProperties.h"
#include "Graphics/Swarms/GFX_SwarmPlaneAnimatedModel.h"
#include "Graphics/Swarms/GFX_SwarmPlaneCull.h"
#include "Graphics/Swarms/GFX_SwarmPlanePass.h"
#include "Graphics/Collision/Swarms/GFX_SwarmPlaneLOD.h"
#include "Graphics/Scene/Swarms/GFX_SwarmPlaneRegistry.h"
#include "Graphics/Swarms/GFX_SwarmPlaneShadowManager.h"
#include "Graphics/Swarms/GFX_SwarmShipRender.h"
#include "PM_Model.h"
#include "PM_RenderState.h"
#include "PM_ShaderSymbols.h"
#include "PM_ModelCommandStream.h"
#include "PM_ModelRenderStates.h"
#include "PM_Shader.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"

namespace
{
// Decides which nodes the handler lets through: Opaque takes the nodes that are not glass, Glass
// the glass ones, Highlight those with the highlight flag. A depth draw also runs as Opaque and
// differs in its shader and materials.
enum class gfxSwarmPlanePass
{
    Opaque,
    Glass,
    Highlight
};
// What the node handler draws for: set around each level's draw.
struct gfxSwarmPlaneDrawContext
{
    // The pointers are borrowed for one level draw. The node handler reads lod and instance
    // without a null test, so it may run only while gfxSwarmPlane_DrawLevelNodes has it installed.
    const gfxSwarmPlaneLOD* lod = nullptr;
    const gfxSwarmPlaneInstance* instance = nullptr;
    int32_t level = 0;
    gfxSwarmPlanePass pass = gfxSwarmPlanePass::Opaque;
    pmShader* shader = nullptr;  // replaces the materials' shaders; null keeps them
    pmTexture* skin[2] = {nullptr, nullptr};  // the diffuse skin of intact and damaged nodes
    bool decals = false;  // each drawn node binds its colour mask and decals (the scheme is current)
    int32_t onlyNode = -1;  // a broken-off part: that node alone, whatever its state
};
gfxSwarmPlaneDrawContext s_draw;
// The node the next level draws alone (-1: the level's nodes by their states).
int32_t s_onlyNode = -1;
// Scaled placement of the player's plane when the cockpit view last left it out of the opaque
// pass. It is identity until then and keeps its old value while the cockpit view is off.
maMatrix4x4 s_cockpitTransform = maMatrix4x4_Identity;

// Looks the name up on each call and ignores a name without an id or a table that is not started,
// so callers need no test of their own.
void gfxSwarmPlane_SetSymbol(const char* name, float x, float y, float z, float w)
{
    if (!pmShaderSymbols_IsStarted())
        return;
    const pmShaderSymbolId id = pmShaderSymbols_GetId(name);
    if (id >= 0)
        pmShaderSymbolId_SetVector4D(id, x, y, z, w);
}

// Called by the command stream for each draw command; an early return leaves the node out of the
// pass. The tests come before the symbols are set, so a skipped node changes no shader state.
void gfxSwarmPlane_DrawNode(uint32_t n, uint32_t word, const uint32_t* operands)
{
    const uint16_t node = pmModelStream_GetCurrentNodex();
    // State 1 is damaged and takes the damaged skin and decals, state 2 is not drawn on the plane,
    // and other values count as intact.
    const int32_t state = s_draw.instance->GetNodeState(s_draw.level, node);
    // A part drawn alone passes over the state tests, since its node is by then hidden on the
    // plane. Its state is still read, because it picks the skin further down.
    if (s_draw.onlyNode >= 0)
    {
        if (node != uint32_t(s_draw.onlyNode))
            return;
    }
    else
    {
        // Hidden, not damaged yet, or flying on its own as a broken-off part.
        if (state == 2)
            return;
        // For a node with this flag state 0 returns here, while state 1 goes on to be drawn in
        // place of the intact piece.
        if (state != 1 && s_draw.lod->IsNodeFlagSet(node, gfxSwarmPlaneNodeFlag_DamagedOnly))
            return;
        if (s_draw.instance->IsNodeHidden(s_draw.level, node))
            return;
    }
    if (s_draw.pass == gfxSwarmPlanePass::Highlight)
    {
        if (!s_draw.lod->IsNodeFlagSet(node, gfxSwarmPlaneNodeFlag_Highlight))
            return;
        // The value becomes the highlight's visibility in the shader: 0.5 is drawn at 0.5, while
        // 0.001 or less leaves the node out altogether.
        const float value = s_draw.instance->GetNodeHighlight(node);
        if (value <= 0.001f)
            return;
        if (pmShaderSymbols_IsStarted())
        {
            const pmShaderSymbolId id = pmShaderSymbols_GetId("m_highlightVisibillity");
            if (id >= 0)
                pmShaderSymbolId_SetFloat(id, value);
        }
    }
    else
    {
        // Compares two truth values: a glass node in the opaque pass gives true against false and
        // is skipped, and so is a body node in the glass pass.
        if (s_draw.lod->IsGlassNode(node) != (s_draw.pass == gfxSwarmPlanePass::Glass))
            return;
        const pmShaderSymbolId id = pmShaderSymbols_IsStarted() ? pmShaderSymbols_GetId("m_pmDiffuseTexture") : -1;
        // Set for each node and not once per level, because intact and damaged nodes can follow
        // one another in the same stream.
        if (id >= 0)
            pmShaderSymbolId_SetTexture(id, s_draw.skin[state == 1 ? 1 : 0]);
        if (s_draw.decals)
            gfxPlaneColorAndDecals_ApplyNodeDecals(state == 1);
    }
    pmModelGeometryStream_DrawNodex(n, word, operands);
}

// Binds a node's material with the pass's shader in place of its own.
int32_t gfxSwarmPlane_BindMaterial(uint32_t batch, void* material)
{
    // Without a replacement shader the stream's default hook binds the material as usual. With
    // one, the shader becomes current first and then just the material's render settings are
    // applied.
    if (s_draw.shader == nullptr)
        return pmModelCommandStream_DefaultMaterialHook(batch, material);
    pmShader_SetCurrent(s_draw.shader);
    pmModelRenderStateStream_ApplySettings(static_cast<pmModelRenderState*>(material));
    return 1;
}
}  // namespace

namespace
{
struct gfxSwarmSharedSymbols
{
    // False until the first successful look-up. An id of -1 means that the symbol was not found or
    // not looked up yet.
    bool looked = false;
    // The symbol table the ids were read from; another generation makes all of them stale at once.
    uint32_t generation = 0;
    uint32_t lookUps = 0;
    pmShaderSymbolId lightDirection0 = -1;
    pmShaderSymbolId lightDirection = -1;
    pmShaderSymbolId fogRange = -1;
    pmShaderSymbolId fogColor = -1;
    pmShaderSymbolId shadowLength = -1;
    pmShaderSymbolId shadowAmount = -1;
    pmShaderSymbolId environmentTexture = -1;
    pmShaderSymbolId masksTexture = -1;
    pmShaderSymbolId zBias = -1;
    pmShaderSymbolId cloudFade = -1;
    pmShaderSymbolId planeViews = -1;
};
gfxSwarmSharedSymbols s_symbols;

// The kept ids, looked up once more only after the symbol table was made anew (its ids changed).
const gfxSwarmSharedSymbols& SharedSymbols()
{
    // The look-up does nothing while the symbol table is not started, so callers test that first;
    // otherwise they would get ids of -1 or of the old table.
    if (!s_symbols.looked || s_symbols.generation != pmShaderSymbols_GetGeneration())
        gfxSwarm_LookUpShaderSymbols();
    return s_symbols;
}

// The part shared by the opaque and translucent set-ups, which add their blend state after it. The
// rasteriser and depth states are set even without a symbol table; the rest needs one.
void gfxSwarm_SetRenderStates()
{
    // The mirror of the water's reflection turns every triangle's winding.
    pmRasteriserState_Set(gfxWater::IsRenderingReflection() ? &pmRasteriserState_CullCCW : &pmRasteriserState_CullCW);
    pmDepthStencilState_Set(&pmDepthStencilState_TestWrite);
    if (!pmShaderSymbols_IsStarted())
        return;
    const gfxSwarmSharedSymbols& symbols = SharedSymbols();
    const gfxSwarmPlaneRenderOptions& options = gfxSwarmPlanes_AccessOptions();
    gfxSwarm_SetSamplerStates();
    const maVector4D views = gfxSwarmPlane_ViewsVector(options);
    pmShaderSymbolId_SetVector4D(symbols.planeViews, views.x, views.y, views.z, views.w);
    // gfxSwarmPlane_BindSelfShadow sets the same pair again. The two must agree, or the bias would
    // depend on whether a plane had a shadow record.
    pmShaderSymbolId_SetVector2D(symbols.zBias, 3.0f, 0.01f);
    // No cloud thins what is drawn unless its plane says so.
    pmShaderSymbolId_SetVector4D(symbols.cloudFade, 0.0f, 0.0f, 0.0f, 0.0f);
    // The way the sunlight travels, set for every swarm draw: the passes before it leave their own
    // (a frame's first draw would take what the load or the mission before left).
    if (gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance())
    {
        const maVector4D light = environment->GetLightDirection();
        // One direction goes out under two symbols, once with four components (w is 0) and once
        // with three, so both must change together.
        pmShaderSymbolId_SetVector4D(symbols.lightDirection0, light.x, light.y, light.z, 0.0f);
        pmShaderSymbolId_SetVector3D(symbols.lightDirection, light.x, light.y, light.z);
    }
    const gfxSwarmShadowSettings shadows = gfxSwarm_GetShadowSettings();
    if (symbols.shadowLength >= 0)
        pmShaderSymbolId_SetFloat(symbols.shadowLength, shadows.length);
    if (symbols.shadowAmount >= 0)
        pmShaderSymbolId_SetFloat(symbols.shadowAmount, shadows.amount);
}
}  // namespace

// The global bias of the planes and the one of the options add up: -0.5 and 0.25 give -0.25. The
// anisotropic option replaces the filter but keeps the bias and the wrapping.
pmSamplerState gfxSwarmPlane_SamplerState(const gfxSwarmPlaneRenderOptions& options)
{
    pmSamplerState sampler = pmSamplerState_TrilinearWrap;
    sampler.mipLodBias = gfxSwarmPlaneLOD_GetMipMapLodBias() + options.mipMapBias;
    if (options.anisotropic)
    {
        sampler.filter = 10;
        sampler.maxAnisotropy = 3;
    }
    return sampler;
}

// Packs the developer views into one vector. With the options off and a spot intensity of 1 all
// four components are 0, as the intensity is stored as its difference from 1: 1.5 gives 0.5.
maVector4D gfxSwarmPlane_ViewsVector(const gfxSwarmPlaneRenderOptions& options)
{
    maVector4D views(options.normalsAsColours ? 1.0f : 0.0f, options.spotIntensity - 1.0f, 0.0f, 0.0f);
    // The two values always add up to 1: phase 0 gives dirt 0 and oil 1, a quarter turn gives 0.5
    // each, and half a turn gives dirt 1 and oil 0.
    if (options.dirtCycling)
    {
        // Dirt rises and falls, and the oil shines while the dirt is low.
        views.z = 0.5f - 0.5f * std::cos(options.dirtPhase);
        views.w = 1.0f - views.z;
    }
    return views;
}

// Without an environment or a stage the defaults of the settings type are returned, so the result
// can be used in either case.
gfxSwarmShadowSettings gfxSwarm_GetShadowSettings()
{
    gfxSwarmShadowSettings settings;
    gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance();
    const gfxStageSettings* stage = environment != nullptr ? environment->GetStage() : nullptr;
    if (stage == nullptr)
        return settings;
    // The length never falls below 1: a stage value of 0.2 gives 0.7 and is raised to 1, while 3
    // gives 3.5. The amount is held between 0 and 1.
    settings.length = std::max(1.0f, stage->CityScapeSettings.CityscapeShadowsLength + 0.5f);
    settings.amount = std::clamp(stage->LightSettings.ShadowPerc, 0.0f, 1.0f);
    return settings;
}

// Reads all the ids in one go and then notes the table's generation, which makes SharedSymbols
// take them as current. Without a started table the old contents stay untouched, and the next use
// tries again.
void gfxSwarm_LookUpShaderSymbols()
{
    if (!pmShaderSymbols_IsStarted())
        return;
    s_symbols.lightDirection0 = pmShaderSymbols_GetId("g_pmLightDirection0");
    s_symbols.lightDirection = pmShaderSymbols_GetId("g_lightDirection");
    s_symbols.fogRange = pmShaderSymbols_GetId("g_pmFogRange");
    s_symbols.fogColor = pmShaderSymbols_GetId("g_pmFogColor");
    s_symbols.shadowLength = pmShaderSymbols_GetId("g_shadowLength");
    s_symbols.shadowAmount = pmShaderSymbols_GetId("g_shadowAmount");
    s_symbols.environmentTexture = pmShaderSymbols_GetId("m_pmEnvironmentTexture");
    s_symbols.masksTexture = pmShaderSymbols_GetId("g_pmMasksTexture");
    s_symbols.zBias = pmShaderSymbols_GetId("m_zBias");
    s_symbols.cloudFade = pmShaderSymbols_GetId("g_tarnwing2CloudFade");
    s_symbols.planeViews = pmShaderSymbols_GetId("g_tarnwing2PlaneViews");
    s_symbols.generation = pmShaderSymbols_GetGeneration();
    s_symbols.looked = true;
    ++s_symbols.lookUps;
}

// Counts full look-ups. A number that rises from frame to frame shows that the ids are not being
// kept.
uint32_t gfxSwarm_GetShaderSymbolLookUpCount()
{
    return s_symbols.lookUps;
}

// Puts one sampler, built from the current options, into the slots from 0 to gfxSwarm_SamplerCount
// - 1, so a changed option takes effect at the next call.
void gfxSwarm_SetSamplerStates()
{
    const pmSamplerState sampler = gfxSwarmPlane_SamplerState(gfxSwarmPlanes_AccessOptions());
    for (int32_t i = 0; i < gfxSwarm_SamplerCount; ++i)
        pmSamplerState_Set(&sampler, i);
}

void gfxSwarm_SetOpaqueRenderStates()
{
    // The bodies drawn under these states receive the scene shadow: none where no level made one.
    slSceneShadow_SetNoReceiversIfUnset();
    gfxSwarm_SetRenderStates();
    pmBlendState_Set(&pmBlendState_Opaque, 0);
}

// Depth writing stays on here, as the shared states set it. A pass that must not write depth
// switches it off afterwards, as the glass does.
void gfxSwarm_SetTranslucentRenderStates()
{
    gfxSwarm_SetRenderStates();
    pmBlendState_Set(&pmBlendState_AlphaBlend, 0);
}

// Scales the three axes and leaves the position in row 3 alone: a plane at x = 100 with scale 2 is
// twice as large and still at x = 100.
maMatrix4x4 gfxSwarmPlane_ScaledTransform(const maMatrix4x4& transform, float scale)
{
    maMatrix4x4 scaled = transform;
    for (int32_t row = 0; row < 3; ++row)
        for (int32_t column = 0; column < 3; ++column)
            scaled.m[row][column] *= scale;
    return scaled;
}

// Turns nodes in place on top of the bind pose the caller has put into the matrices: spinners
// about z, turrets about y and x, animated parts about their own axes. False means that nothing
// turned and the matrices are still the bind pose.
bool gfxSwarmPlane_PoseNodes(const gfxSwarmPlaneLOD& lod, const gfxSwarmPlaneInstance& instance, int32_t level,
                             std::vector<maMatrix4x4>& matrices)
{
    bool turned = false;
    // An angle of exactly 0 or a node beyond the matrices changes nothing and does not count as
    // turned, so a plane at rest needs no posed stream.
    const auto turn = [&](uint16_t node, const maVector3D& axis, float angle) {
        if (node >= matrices.size() || angle == 0.0f)
            return;
        maMatrix4x4 rotation;
        maMatrix4x4_FromRotationAboutAxis(&rotation, maRotationAboutAxis{angle, axis});
        // The rotation is the right-hand factor and acts before the bind matrix, so the node turns
        // about its own origin and keeps its place in the model.
        const maMatrix4x4 bind = matrices[node];
        maMatrix4x4_Multiply(&matrices[node], bind, rotation);
        turned = true;
    };
    for (uint32_t k = 0; k < lod.spinnerNodes.count; ++k)
    {
        // Spinner k belongs to the propeller at locator k. When that locator's node is in state 2
        // the spinner stays as it is; a spinner without a locator skips this test.
        const uint16_t locator = k < lod.propellerLocatorNodes.count ? lod.propellerLocatorNodes[k] : gfxSwarmLOD_NoNode;
        if (locator != gfxSwarmLOD_NoNode && instance.GetNodeState(level, locator) == 2)
            continue;
        turn(lod.spinnerNodes[k], maVector3D(0.0f, 0.0f, 1.0f), instance.GetPropellerAngle(int32_t(k)));
    }
    const gfxPlaneInstanceState& state = instance.State();
    // Bounded by the level's pairs and by the instance's array of angles; pairs beyond the array
    // keep their bind pose.
    for (uint32_t t = 0; t < lod.turretPairs.count && t < uint32_t(gfxPlaneInstance_MaxTurrets); ++t)
    {
        // The entity writes each turret's yaw, then its pitch.
        turn(lod.turretPairs[t].yaw, maVector3D(0.0f, 1.0f, 0.0f), state.turretAngles[t][0]);
        turn(lod.turretPairs[t].pitch, maVector3D(1.0f, 0.0f, 0.0f), state.turretAngles[t][1]);
    }
    constexpr float kDegrees = 0.017453292f;
    for (int32_t p = 0; p < gfxSwarmPlaneLOD_AnimatedParts; ++p)
    {
        const gfxSwarmPlaneAnimatedPart& part = lod.GetAnimatedPart(p);
        // A negative node means that this level has no such part. The index must be tested before
        // the cast to 16 bits below, which would turn it into a large number.
        if (part.node < 0)
            continue;
        const maVector3D axis(part.axis[0], part.axis[1], part.axis[2]);
        // An axis of length 0 gives no direction to turn about.
        if (maVector3D::Dot(axis, axis) <= 0.0f)
            continue;
        // The state is a share of the part's largest angle, which is in degrees: 0.5 of 30 gives
        // 15 degrees, or about 0.262 radians. The spinner and turret angles above are passed on
        // unconverted.
        turn(uint16_t(part.node), axis, state.animatedParts[p] * part.largestAngle * kDegrees);
    }
    return turned;
}

namespace
{
// The level's transforms posed for the instance into the actor's pose stream of the level; null
// when nothing turns (the model's own stream draws as it is).
pmModelStream* gfxSwarmPlane_PosedTransforms(gfxSwarmActorPlane& actor, const gfxSwarmPlaneInstance& instance,
                                             int32_t level)
{
    const pmModel* model = actor.GetLODModel(level);
    const pmModelStream* bind = model != nullptr ? pmModel_GetStreamOfType(model, pmModelStreamType_Transforms) : nullptr;
    if (bind == nullptr || actor.GetLODs() == nullptr)
        return nullptr;
    // Made for the draw and let go with it: the draw's pool must end as it started.
    const uint32_t count = pmModelTransformStream_GetNodexCount(bind);
    std::vector<maMatrix4x4> matrices(count);
    // Posing works on a copy, since the model's stream holds the bind pose that other instances at
    // this level start from.
    for (uint32_t n = 0; n < count; ++n)
        std::memcpy(&matrices[n], pmModelTransformStream_GetMatrix(bind, uint16_t(n)), sizeof(maMatrix4x4));
    if (!gfxSwarmPlane_PoseNodes(actor.GetLODs()[level], instance, level, matrices))
        return nullptr;
    // The stream is fetched by actor and level, not by instance, so its contents count for the
    // draw that follows and the next instance may overwrite them.
    pmModelStream* pose = actor.GetPoseStream(level);
    if (pose == nullptr)
        return nullptr;
    // The smaller of the two counts keeps the copy inside both the pose stream and the matrices.
    const uint32_t writable = std::min(count, pmModelTransformStream_GetNodexCount(pose));
    for (uint32_t n = 0; n < writable; ++n)
        std::memcpy(pmModelTransformStream_GetMatrix(pose, uint16_t(n)), &matrices[n], sizeof(maMatrix4x4));
    return pose;
}

// Executes a level's command stream through the node handler and the pass's material binding;
// false without a model or stream.
bool gfxSwarmPlane_DrawLevelNodes(gfxSwarmActorPlane& actor, const gfxSwarmPlaneInstance& instance, int32_t level,
                                  gfxSwarmPlanePass pass, pmShader* shader, bool decals = false, bool depth = false)
{
    // The bodies receive the scene shadow: none where no level has made one.
    slSceneShadow_SetNoReceiversIfUnset();
    // The level must already be in range, as it indexes the levels of detail directly. A missing
    // model, level table or command stream returns false before the draw context, handler or hook
    // is touched.
    const pmModel* model = actor.GetLODModel(level);
    const gfxSwarmPlaneLOD* lods = actor.GetLODs();
    if (model == nullptr || lods == nullptr)
        return false;
    const pmModelStream* commands = pmModel_GetStreamOfType(model, pmModelStreamType_Command);
    if (commands == nullptr)
        return false;
    // Kept and put back at the end rather than cleared, so a draw made inside another does not
    // lose the outer one's context.
    const gfxSwarmPlaneDrawContext previousContext = s_draw;
    s_draw = gfxSwarmPlaneDrawContext{&lods[level], &instance, level, pass, shader, {nullptr, nullptr}, decals,
                                      s_onlyNode};
    // The actor's skin, white until its pack has filled it.
    for (int32_t damaged = 0; damaged < 2; ++damaged)
    {
        pmTexture* skin = actor.GetSkinTexture(damaged != 0 ? gfxSwarmActorPlane::Skin_DamagedDiffuse
                                                            : gfxSwarmActorPlane::Skin_Diffuse,
                                               instance.GetSkin());
        s_draw.skin[damaged] = skin != nullptr ? skin : pmTextureDefaults_GetWhite();
    }
    // The handler and the hook belong to the command stream as a whole. If they stayed installed,
    // other models would be drawn through this plane's node tests.
    const pmModelCommandHandler previous = pmModelCommandStream_GetHandler(pmModelCommand_DrawId);
    const pmModelMaterialHook previousHook = pmModelCommandStream_GetMaterialHook();
    pmModelCommandStream_SetHandler(pmModelCommand_DrawId, gfxSwarmPlane_DrawNode);
    pmModelCommandStream_SetMaterialHook(gfxSwarmPlane_BindMaterial);
    // A plane seen through cloud thins out: the body and glass leave out that share of their
    // pixels (the opaque pass cannot blend).
    const float cloudFade = 1.0f - std::clamp(instance.visibilityFactor, 0.0f, 1.0f);
    // A visibility of 1 leaves out nothing and 0.25 leaves out 0.75 of the pixels; values outside
    // 0 to 1 are clamped first.
    gfxSwarmPlane_SetSymbol("g_tarnwing2CloudFade", cloudFade, cloudFade, cloudFade, cloudFade);
    // The model's own streams are bound first, and the posed transforms and the pass's materials
    // then take the place of theirs. The other way round the plane would be drawn in its bind pose
    // with the model's materials.
    pmModel_BindStreams(model);
    if (pmModelStream* posed = gfxSwarmPlane_PosedTransforms(actor, instance, level))
        pmModelStream_Bind(posed);
    // The level's materials prepared for the pass (the glass draws with the main ones).
    const int32_t materialPass = depth                                  ? gfxSwarmActorPlane::Materials_Depth
                                 : pass == gfxSwarmPlanePass::Highlight ? gfxSwarmActorPlane::Materials_Highlight
                                                                        : gfxSwarmActorPlane::Materials_Main;
    if (pmModelStream* materials = actor.GetLevelMaterials(level, materialPass))
        pmModelStream_Bind(materials);
    // Those materials hold no specular or normal texture of their own: the actor's skin (white and
    // the unit normal until its pack has filled it).
    if (pass != gfxSwarmPlanePass::Highlight && pmShaderSymbols_IsStarted())
    {
        pmTexture* specular = actor.GetSkinTexture(gfxSwarmActorPlane::Skin_Specular);
        pmTexture* normal = actor.GetSkinTexture(gfxSwarmActorPlane::Skin_Normal);
        const pmShaderSymbolId specularId = pmShaderSymbols_GetId("m_pmSpecularTexture");
        const pmShaderSymbolId normalId = pmShaderSymbols_GetId("m_pmNormalTexture");
        if (specularId >= 0)
            pmShaderSymbolId_SetTexture(specularId, specular != nullptr ? specular : pmTextureDefaults_GetWhite());
        if (normalId >= 0)
            pmShaderSymbolId_SetTexture(normalId, normal != nullptr ? normal : pmTextureDefaults_GetUnitNormalZ());
    }
    pmModelCommandStream_Execute(commands);
    // Back to 0, so that the next draw that does not set the fade is not thinned by this plane's
    // cloud.
    gfxSwarmPlane_SetSymbol("g_tarnwing2CloudFade", 0.0f, 0.0f, 0.0f, 0.0f);
    pmModelCommandStream_SetMaterialHook(previousHook);
    pmModelCommandStream_SetHandler(pmModelCommand_DrawId, previous);
    s_draw = previousContext;
    return true;
}

// The symbol keeps its value between draws and is shared by bodies and glass, so the draws here
// that raise it return it to 0 afterwards.
void gfxSwarmPlane_SetReflectivity(float reflectivity)
{
    gfxSwarmPlane_SetSymbol("g_tarnwing2Reflectivity", reflectivity, reflectivity, reflectivity, reflectivity);
}

// Source x 1 + destination x (1 - constant), for colour and alpha.
pmBlendState GlassBlendState()
{
    // Starts from the opaque state so that fields not named here keep its values. The constant is
    // not part of the state; gfxSwarmPlane_DrawLevelGlass passes it along with each draw.
    pmBlendState blend = pmBlendState_Opaque;
    blend.blendEnable[0] = 1;
    blend.source = 1;
    blend.destination = 12;
    blend.operation = 0;
    blend.sourceAlpha = 1;
    blend.destinationAlpha = 12;
    blend.alphaOperation = 0;
    return blend;
}
}  // namespace

// Writes both light slots each time, because symbols keep their values: a plane with one light
// drawn after a plane with two would otherwise inherit the second.
void gfxSwarmPlane_ApplyLights(const gfxSwarmPlaneInstance& instance)
{
    static const char* const names[2][3] = {{"g_pmLightPosition1", "g_pmLightColor1", "g_pmLightRadius1"},
                                            {"g_pmLightPosition2", "g_pmLightColor2", "g_pmLightRadius2"}};
    for (int32_t i = 0; i < 2; ++i)
    {
        const gfxPlaneInstanceLight* light = instance.GetLight(i);
        if (light != nullptr)
        {
            gfxSwarmPlane_SetSymbol(names[i][0], light->position[0], light->position[1], light->position[2], 1.0f);
            gfxSwarmPlane_SetSymbol(names[i][1], light->colour[0], light->colour[1], light->colour[2], 1.0f);
            gfxSwarmPlane_SetSymbol(names[i][2], light->radius[0], light->radius[1], 0.0f, 0.0f);
        }
        else
        {
            // An empty slot has w = 0 in its position where a real light has 1, and its radii are
            // kept away from 0.
            gfxSwarmPlane_SetSymbol(names[i][0], 0.0f, 0.0f, 0.0f, 0.0f);
            gfxSwarmPlane_SetSymbol(names[i][1], 1.0f, 0.0f, 0.0f, 1.0f);
            gfxSwarmPlane_SetSymbol(names[i][2], 1.0f, 1.0f, 0.0f, 0.0f);
        }
    }
}

// Decals come first: such a plane takes the plain body shader even when it is reflective or lit.
// Otherwise a reflectivity of 0.3 with one light gives ReflectiveBody2PointLights, without lights
// ReflectiveBody, and a reflectivity of 0 with a light Body2PointLights.
int32_t gfxSwarmPlane_ChooseBodyShader(const gfxSwarmActorPlane& actor, const gfxSwarmPlaneInstance& instance)
{
    if (actor.UsesDecals())
        return gfxSwarmActorPlane::Shader_Body;
    const bool reflective = actor.GetReflectivity() > 0.001f;
    if (instance.GetLightCount() == 0)
        return reflective ? gfxSwarmActorPlane::Shader_ReflectiveBody : gfxSwarmActorPlane::Shader_Body;
    return reflective ? gfxSwarmActorPlane::Shader_ReflectiveBody2PointLights
                      : gfxSwarmActorPlane::Shader_Body2PointLights;
}

void gfxSwarmPlane_DrawLevelOpaque(gfxSwarmActorPlane& actor, const gfxSwarmPlaneInstance& instance, int32_t level)
{
    const int32_t role = gfxSwarmPlane_ChooseBodyShader(actor, instance);
    // The same condition under which the chosen shader has point lights; it must be kept in step
    // with gfxSwarmPlane_ChooseBodyShader.
    if (instance.GetLightCount() > 0 && !actor.UsesDecals())
        gfxSwarmPlane_ApplyLights(instance);
    gfxSwarmPlane_SetReflectivity(actor.GetReflectivity());
    // The instance's colours and decals: the scheme before the plane, each node's entries in the
    // node handler.
    const gfxPlaneColorScheme* scheme = actor.UsesDecals() ? instance.GetColorScheme() : nullptr;
    if (scheme != nullptr)
        gfxPlaneColorAndDecals_ApplyScheme(scheme);
    gfxSwarmPlane_DrawLevelNodes(actor, instance, level, gfxSwarmPlanePass::Opaque, actor.GetShader(role),
                                 scheme != nullptr);
    // Cleared before the animated models, which share the body's shader and reflectivity but are
    // not drawn under the plane's colour scheme.
    if (scheme != nullptr)
        gfxPlaneColorAndDecals_ClearCurrentScheme();
    gfxSwarmPlane_DrawAnimatedModels(actor, instance, level, actor.GetShader(role), false);
    gfxSwarmPlane_SetReflectivity(0.0f);
}

int32_t gfxSwarmPlane_DrawAnimatedModels(gfxSwarmActorPlane& actor, const gfxSwarmPlaneInstance& instance,
                                         int32_t level, pmShader* shader, bool depth)
{
    // Animated models are drawn at levels 0 and 1 only. While a single node is drawn they are left
    // out, or each broken-off part would bring them along.
    if (level < 0 || level >= 2 || s_onlyNode >= 0)
        return 0;
    int32_t drawn = 0;
    for (int32_t i = 0; i < 2; ++i)
    {
        gfxSwarmPlaneAnimatedModel* model = actor.GetAnimatedModel(i);
        const float deployment = instance.GetDeployment(i);
        // A deployment of 1 or more draws nothing; below that the model is drawn at its value, for
        // example at 0.4. The count goes up only when the draw itself succeeds.
        if (model != nullptr && deployment < 1.0f && model->Draw(deployment, shader, depth))
            ++drawn;
    }
    return drawn;
}

void gfxSwarmPlane_DrawLevelDepth(gfxSwarmActorPlane& actor, const gfxSwarmPlaneInstance& instance, int32_t level)
{
    // The depth shader is also the ships' body shader: its depth pass is switched on for the draw.
    // Without ships in the level their symbols were never set: they take neutral values.
    const pmShaderSymbolId depthPass = pmShaderSymbols_IsStarted() ? pmShaderSymbols_GetId("g_swDepthPass") : -1;
    if (depthPass >= 0)
    {
        pmShaderSymbolId_SetFloat(depthPass, 1.0f);
        // Returns the id only while the symbol exists and has never been given a value, so what
        // the ships have set is not overwritten.
        const auto unset = [](const char* name) {
            const pmShaderSymbolId id = pmShaderSymbols_GetId(name);
            return id >= 0 && pmShaderSymbolId_GetType(id) == pmShaderSymbolType_Invalid ? id : -1;
        };
        for (const char* name : {"m_pmShininess", "g_damageValue"})
            if (const pmShaderSymbolId id = unset(name); id >= 0)
                pmShaderSymbolId_SetFloat(id, 1.0f);
        for (const char* name : {"m_damageDiffuseTexture", "m_pmReflectionTexture"})
            if (const pmShaderSymbolId id = unset(name); id >= 0)
                pmShaderSymbolId_SetTexture(id, pmTextureDefaults_GetWhite());
    }
    // The body shader reads the reflectivity in every pass; a depth draw before the frame's first
    // opaque one would read it unset.
    gfxSwarmPlane_SetReflectivity(0.0f);
    // Running as the opaque pass keeps glass nodes out of the depth; the last argument picks the
    // depth materials.
    gfxSwarmPlane_DrawLevelNodes(actor, instance, level, gfxSwarmPlanePass::Opaque,
                                 actor.GetShader(gfxSwarmActorPlane::Shader_Depth), false, true);
    gfxSwarmPlane_DrawAnimatedModels(actor, instance, level, actor.GetShader(gfxSwarmActorPlane::Shader_Depth), true);
    if (depthPass >= 0)
        pmShaderSymbolId_SetFloat(depthPass, 0.0f);
}

// Takes the transform without scale and the scale apart. False means that no symbol was changed;
// after true the caller has to call gfxSwarmPlane_ResetSelfShadow once the plane is drawn.
bool gfxSwarmPlane_BindSelfShadow(const gfxSwarmActorPlane& actor, int32_t instance, const maMatrix4x4& transform,
                                  float scale)
{
    const gfxSwarmPlaneShadowManager* manager = gfxSwarmPlaneShadowManager::GetInstance();
    if (manager == nullptr || !pmShaderSymbols_IsStarted() || actor.GetLODs() == nullptr)
        return false;
    const int32_t record = manager->FindRecord(&actor, instance);
    pmTexture* buffer = manager->GetShadowTexture(record);
    if (buffer == nullptr)
        return false;
    const gfxSwarmPlaneShadow& shadow = manager->GetShadow(record);
    // A plane sharing the record (its type, in the same attitude) is moved and scaled onto the
    // drawn one: world positions scale by E about the plane and move to the record's place.
    const float radius = actor.GetLODs()[0].boundingSphere[3] * 0.8f * scale;
    // The ratio of the recorded plane's radius to this one's: 12 against 6 gives 2. A radius of 0
    // falls back to 1 and avoids the division.
    const float e = radius > 0.0f ? shadow.radius / radius : 1.0f;
    maMatrix4x4 onto = maMatrix4x4_Identity;
    onto.m[0][0] = onto.m[1][1] = onto.m[2][2] = e;
    // With E = 2, this plane at x = 100 and the record at x = 50 the offset is 50 - 200 = -150. A
    // point at 103 then lands at 206 - 150 = 56, twice its distance of 3 from the plane's centre.
    onto.m[3][0] = shadow.position.x - e * transform.m[3][0];
    onto.m[3][1] = shadow.position.y - e * transform.m[3][1];
    onto.m[3][2] = shadow.position.z - e * transform.m[3][2];
    maMatrix4x4 toShadow;
    // The move onto the recorded plane acts first and the record's own shadow matrix after it.
    maMatrix4x4_Multiply(&toShadow, shadow.worldToShadow, onto);
    pmShaderSymbolId_SetMatrix(pmShaderSymbols_GetId("g_tarnwing2LocalToShadow"), toShadow);
    static const pmSamplerState s_shadowSampler = pmSamplerState_PointClamp;
    pmShaderSymbolId_SetTextureWithSampler(pmShaderSymbols_GetId("g_tarnwing2ShadowTexture"), buffer,
                                           &s_shadowSampler);
    // The record's region of the atlas.
    pmShaderSymbolId_SetVector2D(pmShaderSymbols_GetId("g_tarnwing2ShadowTextureSize"), float(shadow.width),
                                 float(shadow.height));
    pmShaderSymbolId_SetVector2D(pmShaderSymbols_GetId("g_tarnwing2ShadowRegion"), float(shadow.x), float(shadow.y));
    pmShaderSymbolId_SetVector2D(pmShaderSymbols_GetId("m_zBias"), 3.0f, 0.01f);
    return true;
}

// Takes the atlas out of the symbols again, so that later draws do not sample another plane's
// shadow. Without a texture of the caller's, black is bound.
void gfxSwarmPlane_ResetSelfShadow(pmTexture* texture)
{
    if (!pmShaderSymbols_IsStarted())
        return;
    pmShaderSymbolId_SetMatrix(pmShaderSymbols_GetId("g_tarnwing2LocalToShadow"), maMatrix4x4_Identity);
    pmShaderSymbolId_SetTexture(pmShaderSymbols_GetId("g_tarnwing2ShadowTexture"),
                                texture != nullptr ? texture : pmTextureDefaults_GetBlack());
    pmShaderSymbolId_SetVector2D(pmShaderSymbols_GetId("g_tarnwing2ShadowTextureSize"), 1.0f, 1.0f);
    pmShaderSymbolId_SetVector2D(pmShaderSymbols_GetId("g_tarnwing2ShadowRegion"), 0.0f, 0.0f);
}

// The distance counts for other planes only and chrome for the player's only; the argument that
// does not apply is ignored.
void gfxSwarmPlane_SetPlaneLighting(bool player, bool chrome, float distance)
{
    gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance();
    if (environment == nullptr || !pmShaderSymbols_IsStarted())
        return;
    if (!player)
        environment->SetNPCPlaneLighting(distance);
    else if (chrome)
        environment->SetPlayerChromePlaneLighting();
    else
        environment->SetPlayerPlaneLighting();
}

// Multiplies the light values that are set at the moment, so it must follow the plane's lighting.
// Used twice without new lighting it would add up: 0.5 twice gives a quarter.
void gfxSwarmPlane_ApplyLightFactor(const gfxSwarmPlaneInstance& instance)
{
    if (!pmShaderSymbols_IsStarted() || instance.lightFactor == 1.0f)
        return;
    // A negative factor counts as 0, which makes the light black. The fourth component is left as
    // it is.
    const float factor = std::max(instance.lightFactor, 0.0f);
    for (const char* name : {"g_pmLightColor0", "g_pmLightSpecular0"})
    {
        const pmShaderSymbolId id = pmShaderSymbols_GetId(name);
        const float* value = id >= 0 ? pmShaderSymbolId_Get(id) : nullptr;
        if (value != nullptr)
            pmShaderSymbolId_SetVector4D(id, value[0] * factor, value[1] * factor, value[2] * factor, value[3]);
    }
}

// False for a negative slot, an unknown type or a type without properties, so the caller can pass
// its slot unchecked.
bool gfxSwarmPlane_UsesChromePlayerLighting(int32_t actorSlot)
{
    const gfxPlaneType* type = actorSlot >= 0 ? gfxSwarmPlaneRegistry_FindType(actorSlot) : nullptr;
    return type != nullptr && type->properties != nullptr && type->properties->LightingChromePlayerPlane;
}

// Draws the flagged nodes under full white ambient light and then puts the ambient back. Levels
// above 2 have no highlight.
bool gfxSwarmPlane_DrawLevelHighlight(gfxSwarmActorPlane& actor, const gfxSwarmPlaneInstance& instance,
                                      int32_t level)
{
    if (level < 0 || level > 2)
        return false;
    gfxSwarmPlane_SetSymbol("m_pmdiffusecolor", 1.0f, 1.0f, 1.0f, 1.0f);
    // Filled with 1 beforehand, so a symbol without a value to save ends up white.
    float ambient[2][4] = {{1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
    const char* const ambientNames[2] = {"g_pmAmbientColor", "g_pmAmbientColor2"};
    const bool symbols = pmShaderSymbols_IsStarted();
    for (int32_t i = 0; symbols && i < 2; ++i)
    {
        const pmShaderSymbolId id = pmShaderSymbols_GetId(ambientNames[i]);
        const float* value = id >= 0 ? pmShaderSymbolId_Get(id) : nullptr;
        // Copied rather than kept as a pointer, because the symbol is overwritten before its value
        // is needed again.
        if (value != nullptr)
            std::memcpy(ambient[i], value, sizeof(ambient[i]));
    }
    gfxSwarmPlane_SetSymbol(ambientNames[0], 1.0f, 1.0f, 1.0f, 1.0f);
    gfxSwarmPlane_SetSymbol(ambientNames[1], 1.0f, 1.0f, 1.0f, 1.0f);
    const bool drawn = gfxSwarmPlane_DrawLevelNodes(actor, instance, level, gfxSwarmPlanePass::Highlight,
                                                    actor.GetShader(gfxSwarmActorPlane::Shader_Highlight));
    for (int32_t i = 0; i < 2; ++i)
        gfxSwarmPlane_SetSymbol(ambientNames[i], ambient[i][0], ambient[i][1], ambient[i][2], ambient[i][3]);
    return drawn;
}

// Entry i of the instances must be input i of the culler. Always draws level 0, whatever level the
// body was drawn at.
int32_t gfxSwarmPlane_RenderAceKillHighlights(gfxSwarmActorPlane& actor, gfxSwarmPlaneInstance* const* instances,
                                              uint32_t count, const gfxSwarmPlaneCuller& culler)
{
    actor.ResolveModels();
    int32_t drawn = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const gfxSwarmPlaneInstance* instance = instances[i];
        // Tests whether the input is in use but not the cull result, so a highlight is drawn even
        // for a plane the cull has left out.
        if (instance == nullptr || !culler.IsInputActive(i) || instance->State().aceKill == 0 ||
            instance->entityId < 0)
            continue;
        const maMatrix4x4 scaled = gfxSwarmPlane_ScaledTransform(culler.GetInputTransform(i), culler.GetInputScale(i));
        pmMatrixStack_PushSetMatrix(&scaled);
        drawn += gfxSwarmPlane_DrawLevelHighlight(actor, *instance, 0) ? 1 : 0;
        pmMatrixStack_PopMatrix();
    }
    return drawn;
}

// Repeats the alpha as a byte in all four channels: 0.5 gives 127.5, cut to 127, and so
// 0x7F7F7F7F. Clamping comes first, since a negative number must not reach the unsigned
// conversion.
uint32_t gfxSwarmPlane_GlassBlendFactor(float alpha)
{
    const float clamped = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
    const uint32_t a = uint32_t(std::trunc(clamped * 255.0f));
    return a << 24 | a << 16 | a << 8 | a;
}

bool gfxSwarmPlane_DrawLevelGlass(gfxSwarmActorPlane& actor, const gfxSwarmPlaneInstance& instance, int32_t level,
                                  bool frontEnd)
{
    const gfxSwarmPlaneLOD* lods = actor.GetLODs();
    // The last level is never drawn with glass, and neither is a level whose table A is empty.
    if (level < 0 || level >= gfxSwarmPlaneLOD_Count - 1 || lods == nullptr || lods[level].tableACount == 0 ||
        !actor.HasLODModel(level))
        return false;
    // Kept because the glass writes all four channels, whatever the caller had enabled.
    const uint32_t mask = pmWriteMask_Get(0);
    pmWriteMask_Set(0xF, 0);
    pmRasteriserState_Set(&pmRasteriserState_CullCCW);
    // Glass is hidden by what stands before it but writes no depth, so one pane does not cut out
    // another drawn after it.
    pmDepthStencilState_Set(&pmDepthStencilState_TestNoWrite);
    static const pmBlendState s_glassBlend = GlassBlendState();
    pmBlendState_Set(&s_glassBlend, gfxSwarmPlane_GlassBlendFactor(gfxSwarmPlaneLOD_GetGlassAlpha(frontEnd)));
    gfxSwarmPlane_SetReflectivity(gfxSwarmPlaneLOD_GetGlassReflectivity(frontEnd));
    // A plane with decals draws its glass unlit by point lights.
    const bool lights = instance.GetLightCount() > 0 && !actor.UsesDecals();
    const int32_t role = lights ? gfxSwarmActorPlane::Shader_Glass2PointLights : gfxSwarmActorPlane::Shader_Glass;
    if (lights)
        gfxSwarmPlane_ApplyLights(instance);
    const bool drawn =
        gfxSwarmPlane_DrawLevelNodes(actor, instance, level, gfxSwarmPlanePass::Glass, actor.GetShader(role));
    gfxSwarmPlane_SetReflectivity(0.0f);
    // Depth and blending go to the fixed opaque states, not to what was set before, while the
    // write mask returns to the value read on entry.
    pmDepthStencilState_Set(&pmDepthStencilState_TestWrite);
    pmBlendState_Set(&pmBlendState_Opaque, 0);
    pmWriteMask_Set(mask, 0);
    return drawn;
}

// The culler must hold these instances under the same indices, with its cull finished. Each
// instance's visible flag and level are written here even when bodies are not drawn, and the
// statistics count it too.
gfxSwarmPlaneRenderStats gfxSwarmPlane_RenderInstancesOpaque(gfxSwarmActorPlane& actor,
                                                             gfxSwarmPlaneInstance* const* instances, uint32_t count,
                                                             const gfxSwarmPlaneCuller& culler, float fieldOfView,
                                                             const gfxSwarmPlaneRenderOptions& options)
{
    gfxSwarmPlaneRenderStats stats;
    const gfxSwarmPlaneLOD* lods = actor.GetLODs();
    if (lods == nullptr)
        return stats;
    // Comes before the models are asked for, so that the level choice works with what is there
    // now.
    actor.ResolveModels();
    bool hasModel[gfxSwarmPlaneLOD_Count];
    for (int32_t l = 0; l < gfxSwarmPlaneLOD_Count; ++l)
        hasModel[l] = actor.HasLODModel(l);
    const bool chrome = gfxSwarmPlane_UsesChromePlayerLighting(options.actorSlot);
    for (uint32_t i = 0; i < count; ++i)
    {
        gfxSwarmPlaneInstance* instance = instances[i];
        if (instance == nullptr)
            continue;
        // Cleared before any test, so that an instance that is unused, culled or left out does not
        // keep the last frame's flag.
        instance->visible = false;
        if (!culler.IsInputActive(i))
            continue;
        const float scale = culler.GetInputScale(i);
        const maMatrix4x4 scaled = gfxSwarmPlane_ScaledTransform(culler.GetInputTransform(i), scale);
        // In the cockpit view the player's own plane is not drawn, counted or marked visible; just
        // its placement is kept for gfxSwarmPlane_GetCockpitTransform.
        if (options.cockpitView && instance->playerByte != 0 && instance->entityId >= 0)
        {
            s_cockpitTransform = scaled;
            continue;
        }
        const gfxCullRecord* result = culler.GetResult(i);
        if (result == nullptr || result->visible == 0)
            continue;
        instance->visible = true;
        gfxSwarmPlaneLevelInput in;
        in.lods = lods;
        in.hasModel = hasModel;
        // The cull's distance is squared, so 10000 stands for 100 units. The lighting further down
        // takes the root of it.
        in.distanceSquared = result->distance;
        in.rank = result->slot;
        in.fieldOfView = fieldOfView;
        in.scale = scale;
        in.startLevel = gfxSwarmPlaneLOD_GetStartLevel();
        in.forcedLevel = instance->forcedLevel;
        in.levelOverride = options.levelOverride;
        in.levelCap = instance->levelCap;
        in.nodeStatesChanged = instance->AreNodeStatesChanged();
        const gfxSwarmPlaneLevelChoice choice = gfxSwarmPlaneLOD_ChooseLevel(in);
        // Streaming is told the requested level and not the one drawn, so it learns what is wanted
        // even where another level has to stand in.
        if (gfxPlaneStreamingManager* streaming = gfxPlaneStreamingManager::GetInstance();
            streaming != nullptr && options.actorSlot >= 0)
            streaming->NoteUse(options.actorSlot, instance->GetSkin(), choice.requestedLevel);
        instance->currentLod = choice.level;
        instance->levelFade = choice.fade;
        // Another level than the one asked for is neither drawn nor counted (nor its glass).
        if (options.renderedLevel != 5 && choice.level != options.renderedLevel)
        {
            // A renderedLevel of 5 lets all levels pass. With 2, an instance that chose level 1
            // ends here, after its level and fade were stored.
            instance->visible = false;
            continue;
        }
        if (gfxPlaneColorScheme* scheme = instance->GetColorScheme())
            scheme->SetLevel(uint32_t(choice.level));
        ++stats.drawn;
        ++stats.perLevel[choice.level];
        // One table for planes with damaged nodes at this level and one for the others, with the
        // actor's slot as the row. A slot beyond the rows still counts in the totals above.
        if (options.actorSlot >= 0 && options.actorSlot < gfxSwarmPlaneRenderStats::kRows)
            ++(instance->HasDamagedNodes(choice.level) ? stats.damagedRows : stats.rows)[options.actorSlot][choice.level];
        if (!options.drawBodies)
            continue;
        gfxSwarmActorCrew::QueuePlaneCrew(actor, *instance, scaled, choice.level, result->distance);
        // The lighting is set anew for each plane and only then multiplied by the plane's factor;
        // in the other order the new lighting would replace the factor.
        gfxSwarmPlane_SetPlaneLighting(instance->playerByte != 0, chrome, std::sqrt(result->distance));
        gfxSwarmPlane_ApplyLightFactor(*instance);
        const bool shadowed = gfxSwarmPlane_BindSelfShadow(actor, int32_t(i), culler.GetInputTransform(i), scale);
        pmMatrixStack_PushSetMatrix(&scaled);
        gfxSwarmPlane_DrawLevelOpaque(actor, *instance, choice.level);
        pmMatrixStack_PopMatrix();
        if (options.drawNodeBounds || options.drawBoundingVolumes || options.drawBoundingVolumeStream ||
            options.drawBoundingVolumeHierarchyStream)
        {
            gfxDebugDraw_SetupLineShader();
            if (options.drawNodeBounds || options.drawBoundingVolumes)
            {
                gfxDebugDraw_SetColour(1.0f, 1.0f, 1.0f, 1.0f);
                // These boxes come from level 0, starting at node 0, whatever level was drawn. The
                // two streams below are shown for the chosen level.
                gfxSwarmPlane_DrawNodeBounds(lods[0], 0, scale, culler.GetInputTransform(i));
            }
            if (options.drawBoundingVolumeStream)
            {
                gfxDebugDraw_SetColour(1.0f, 1.0f, 0.0f, 1.0f);
                gfxSwarmPlane_DrawBoundsStream(actor, choice.level, scale, culler.GetInputTransform(i));
            }
            if (options.drawBoundingVolumeHierarchyStream)
            {
                gfxDebugDraw_SetColour(0.0f, 1.0f, 1.0f, 1.0f);
                gfxSwarmPlane_DrawHierarchyStream(actor, choice.level, scale, culler.GetInputTransform(i));
            }
            // The debug lines have changed the shader and states, and the weapons and the next
            // plane need the opaque ones.
            gfxSwarm_SetOpaqueRenderStates();
        }
        gfxSwarmPlane_DrawAttachedWeapons(*instance, nullptr);
        // After the weapons, so that they are drawn while the plane's shadow is still bound.
        if (shadowed)
            gfxSwarmPlane_ResetSelfShadow();
    }
    return stats;
}

const maMatrix4x4& gfxSwarmPlane_GetCockpitTransform()
{
    return s_cockpitTransform;
}

namespace
{
// Runs a level draw with one node alone, under the transform.
template <class Draw>
bool gfxSwarmPlane_DrawOneNode(gfxSwarmActorPlane& actor, int32_t level, uint16_t node, const maMatrix4x4& transform,
                               Draw draw)
{
    const gfxSwarmPlaneLOD* lods = actor.GetLODs();
    if (lods == nullptr || level < 0 || level >= gfxSwarmPlaneLOD_Count || node == gfxSwarmLOD_NoNode ||
        !actor.HasLODModel(level))
        return false;
    const int32_t previous = s_onlyNode;
    // Must be set before the draw, since gfxSwarmPlane_DrawLevelNodes copies it into its context
    // when it starts. The value before it is put back afterwards.
    s_onlyNode = node;
    pmMatrixStack_PushSetMatrix(&transform);
    const bool drawn = draw();
    pmMatrixStack_PopMatrix();
    s_onlyNode = previous;
    return drawn;
}
}  // namespace

bool gfxSwarmPlane_DrawMaterial(gfxSwarmActorPlane& actor, const gfxSwarmPlaneInstance& instance, int32_t level,
                                uint16_t node, const maMatrix4x4& transform, bool useExtraTextures)
{
    return gfxSwarmPlane_DrawOneNode(actor, level, node, transform, [&] {
        // The level was checked before this runs, so the index is in range. A glass node gives
        // false and is left to gfxSwarmPlane_DrawGlassMaterial.
        if (actor.GetLODs()[level].IsGlassNode(node))
            return false;
        gfxSwarmPlane_SetReflectivity(actor.GetReflectivity());
        const gfxPlaneColorScheme* scheme =
            useExtraTextures && actor.UsesDecals() ? instance.GetColorScheme() : nullptr;
        if (scheme != nullptr)
            gfxPlaneColorAndDecals_ApplyScheme(scheme);
        // A part alone takes no point lights, so only the plain and the reflective body come into
        // question, and decals again rule out the reflective one.
        const int32_t role = actor.GetReflectivity() > 0.001f && !actor.UsesDecals()
                                 ? gfxSwarmActorPlane::Shader_ReflectiveBody
                                 : gfxSwarmActorPlane::Shader_Body;
        const bool drawn = gfxSwarmPlane_DrawLevelNodes(actor, instance, level, gfxSwarmPlanePass::Opaque,
                                                        actor.GetShader(role), scheme != nullptr);
        if (scheme != nullptr)
            gfxPlaneColorAndDecals_ClearCurrentScheme();
        gfxSwarmPlane_SetReflectivity(0.0f);
        return drawn;
    });
}

bool gfxSwarmPlane_DrawGlassMaterial(gfxSwarmActorPlane& actor, const gfxSwarmPlaneInstance& instance, int32_t level,
                                     uint16_t node, const maMatrix4x4& transform, bool frontEnd)
{
    return gfxSwarmPlane_DrawOneNode(actor, level, node, transform, [&] {
        return actor.GetLODs()[level].IsGlassNode(node) &&
               gfxSwarmPlane_DrawLevelGlass(actor, instance, level, frontEnd);
    });
}

bool gfxSwarmPlane_DrawMaterialDepth(gfxSwarmActorPlane& actor, const gfxSwarmPlaneInstance& instance, int32_t level,
                                     uint16_t node, const maMatrix4x4& transform)
{
    return gfxSwarmPlane_DrawOneNode(actor, level, node, transform, [&] {
        if (actor.GetLODs()[level].IsGlassNode(node))
            return false;
        gfxSwarmPlane_DrawLevelDepth(actor, instance, level);
        // Means that the node was one to draw; the depth draw itself reports no result.
        return true;
    });
}

namespace
{
// A broken-off part is lit as another plane at its distance from the camera drawing it.
void gfxSwarmPlane_SetChunkLighting(const maMatrix4x4& transform)
{
    // Without a viewport there is no camera to measure from, and the lighting set before stays.
    const pmViewport* viewport = pmViewportStack_GetTop();
    if (viewport == nullptr)
        return;
    const maMatrix4x4& camera = pmViewport_GetCameraMatrix(viewport);
    const float dx = transform.m[3][0] - camera.m[3][0];
    const float dy = transform.m[3][1] - camera.m[3][1];
    const float dz = transform.m[3][2] - camera.m[3][2];
    // Never the player's lighting, even for a part that came off the player's plane. Offsets of 3,
    // 4 and 0 give a distance of 5.
    gfxSwarmPlane_SetPlaneLighting(false, false, std::sqrt(dx * dx + dy * dy + dz * dz));
}
}  // namespace

const cnChunkNodeDrawers& gfxSwarmPlane_ChunkDrawers()
{
    // Built at the first call and kept, so the reference stays valid. The order is body, glass,
    // depth; the depth drawer sets no lighting.
    static const cnChunkNodeDrawers s_drawers = {
        [](gfxSwarmActorPlane& actor, const gfxSwarmPlaneInstance& instance, int32_t level, uint16_t node,
           const maMatrix4x4& transform) {
            gfxSwarmPlane_SetChunkLighting(transform);
            return gfxSwarmPlane_DrawMaterial(actor, instance, level, node, transform, true);
        },
        [](gfxSwarmActorPlane& actor, const gfxSwarmPlaneInstance& instance, int32_t level, uint16_t node,
           const maMatrix4x4& transform) {
            gfxSwarmPlane_SetChunkLighting(transform);
            return gfxSwarmPlane_DrawGlassMaterial(actor, instance, level, node, transform);
        },
        &gfxSwarmPlane_DrawMaterialDepth,
    };
    return s_drawers;
}

namespace
{
// A node's box {min x, y, z, max x, y, z} about its centre in the node, the node in the model, then
// the placement; false (nothing drawn) for an empty box.
bool DrawNodeBox(const float* box, const maMatrix4x4& node, const maMatrix4x4& placed)
{
    // Written as a negated comparison so that a box with NaN is refused as well. A flat box, with
    // equal minimum and maximum, is still drawn.
    if (!(box[3] >= box[0] && box[4] >= box[1] && box[5] >= box[2]))
        return false;
    maMatrix4x4 centre = maMatrix4x4_Identity;
    // A box from 0, 0, 0 to 2, 4, 6 has its centre at 1, 2, 3 and the half sizes 1, 2, 3, which
    // are passed to the drawing below.
    centre.m[3][0] = 0.5f * (box[0] + box[3]);
    centre.m[3][1] = 0.5f * (box[1] + box[4]);
    centre.m[3][2] = 0.5f * (box[2] + box[5]);
    maMatrix4x4 inModel, world;
    maMatrix4x4_Multiply(&inModel, node, centre);
    maMatrix4x4_Multiply(&world, placed, inModel);
    gfxDebugDraw_OrientedBox(world, maVector3D(0.5f * (box[3] - box[0]), 0.5f * (box[4] - box[1]), 0.5f * (box[5] - box[2])));
    return true;
}

int32_t gfxSwarmPlane_DrawNodeBoundsAt(const gfxSwarmPlaneLOD& lod, uint16_t node, const maMatrix4x4& placed,
                                       uint32_t depth)
{
    // Six floats for each node.
    const uint32_t count = lod.boundingData.count / 6u;
    // A parent chain deeper than the node count is a cycle.
    if (node >= count || depth > count)
        return 0;
    int32_t drawn = 0;
    float box[6];
    for (uint32_t i = 0; i < 6; ++i)
        box[i] = lod.boundingData[uint32_t(node) * 6u + i];
    drawn += DrawNodeBox(box, lod.GetNodeTransform(node), placed) ? 1 : 0;
    // Finds the children by going through all nodes for those that name this one as parent. A node
    // that is its own parent is skipped, or it would call itself until the depth limit.
    for (uint32_t child = 0; child < count; ++child)
        if (child != node && lod.GetParent(uint16_t(child)) == node)
            drawn += gfxSwarmPlane_DrawNodeBoundsAt(lod, uint16_t(child), placed, depth + 1);
    return drawn;
}
}  // namespace

// Shows the boxes of the model's bounds stream, placed by the node transforms of the level of
// detail, so a mismatch between the two becomes visible.
int32_t gfxSwarmPlane_DrawBoundsStream(const gfxSwarmActorPlane& actor, int32_t level, float scale,
                                       const maMatrix4x4& transform)
{
    const pmModel* model = actor.GetLODModel(level);
    const pmModelStream* bounds = model != nullptr ? pmModel_GetStreamOfType(model, pmModelStreamType_Bounds) : nullptr;
    if (bounds == nullptr || actor.GetLODs() == nullptr)
        return 0;
    const gfxSwarmPlaneLOD& lod = actor.GetLODs()[level];
    const maMatrix4x4 placed = gfxSwarmPlane_ScaledTransform(transform, scale);
    int32_t drawn = 0;
    const uint32_t nodes = pmModelStream_GetNodexCount(bounds);
    for (uint32_t n = 0; n < nodes; ++n)
        if (const auto* box = static_cast<const float*>(pmModelStream_GetNodexItem(bounds, uint16_t(n), 0)))
            drawn += DrawNodeBox(box, lod.GetNodeTransform(uint16_t(n)), placed) ? 1 : 0;
    return drawn;
}

int32_t gfxSwarmPlane_DrawHierarchyStream(const gfxSwarmActorPlane& actor, int32_t level, float scale,
                                          const maMatrix4x4& transform)
{
    if (actor.GetLODs() == nullptr || !actor.HasLODModel(level))
        return 0;
    const gfxSwarmPlaneLOD& lod = actor.GetLODs()[level];
    const maMatrix4x4 placed = gfxSwarmPlane_ScaledTransform(transform, scale);
    // A node's origin is row 3 of its transform, carried into the world by the scaled placement.
    const auto origin = [&](uint16_t node) {
        maVector3D at;
        maMatrix4x4_TransformPoint(&at, placed, maMatrix4x4_GetAxis(lod.GetNodeTransform(node), 3));
        return at;
    };
    int32_t drawn = 0;
    const int32_t nodes = lod.GetNodeCount();
    for (int32_t n = 0; n < nodes; ++n)
    {
        const uint16_t parent = lod.GetParent(uint16_t(n));
        // Roots, parents outside the node list and nodes that are their own parent get no line, so
        // the count can be below the number of nodes.
        if (parent == gfxSwarmLOD_NoNode || parent >= nodes || parent == uint16_t(n))
            continue;
        gfxDebugDraw_Line(origin(uint16_t(n)), origin(parent), gfxDebugDraw_GetColour());
        ++drawn;
    }
    return drawn;
}

// Draws the node and all its descendants. The scale is applied once here, so the recursion passes
// the finished placement down unchanged.
int32_t gfxSwarmPlane_DrawNodeBounds(const gfxSwarmPlaneLOD& lod, uint16_t node, float scale,
                                     const maMatrix4x4& transform)
{
    return gfxSwarmPlane_DrawNodeBoundsAt(lod, node, gfxSwarmPlane_ScaledTransform(transform, scale), 0);
}
