/*
 * Draws vehicle, train and searchlight swarm actors in colour, draws vehicles and trains as depth
 * into a shadow split, and lays soft blended blobs on the ground under vehicles and trains. The
 * frame entry points walk registry slots, take an actor's entity states and pass it to a per-actor
 * draw, which culls before it reads any visibility. Colour and depth share one loop that writes
 * per-instance values into global shader symbols and into matrices held by the shared level, so an
 * instance has to be written and drawn before the next is touched. Blobs are gathered as quads
 * first and sent as one triangle list, with resources made on first need and kept in s_shadow
 * until released.
 */
#include "Graphics/Swarms/GFX_SwarmVehicleRender.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Graphics/Environmental/GFX_PlanetEnvironment.h"
#include "Graphics/Scene/Environmental/GFX_EnvironmentHandOver.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorVehicle.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorVehicleProperties.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmManager.h"
#include "Graphics/Swarms/GFX_SwarmPlaneRender.h"
#include "Maths/MA_Projection.h"
#include "PM_Draw.h"
#include "PM_Model.h"
#include "PM_RenderState.h"
#include "PM_Shader.h"
#include "PM_VertexDecl.h"
#include "PM_Viewport.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"

namespace
{
// The symbol is looked up by name on each call. Nothing happens before the symbol system has
// started or when the id comes back negative, so callers need no guard of their own.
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

// The symbol takes a four-component vector, so the one value is repeated in all of them.
void SetVehicleReflectivity(float value)
{
    if (!pmShaderSymbols_IsStarted())
        return;
    const pmShaderSymbolId id = pmShaderSymbols_GetId("g_tarnwing2Reflectivity");
    if (id >= 0)
        pmShaderSymbolId_SetVector4D(id, value, value, value, value);
}

// A null sampler sets only the texture; otherwise texture and sampler are set together.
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
// A null shader keeps the materials' own shaders and hands the level's render states to the draw;
// a given shader goes with null render states instead. The result counts instances, not nodes, and
// leaves out visible ones that had no model or whose draw reported nothing.
int32_t RenderVehicles(gfxSwarmActorVehicle& actor, const gfxSwarmShipView& view, pmShader* shader, bool depth)
{
    if (!actor.HasModels())
        return 0;
    // Has to come before the loop, which reads visibility and distance per instance. The same
    // actor is culled against different views by the colour, shadow and blob passes, so an earlier
    // pass's result can't be reused.
    actor.Cull(view.frustum, view.camera, view.fieldOfView);
    // Named, so that it lives until the function returns; an unnamed temporary would end on this
    // line, before anything is drawn. The same holds for the diffuse scope below.
    const gfxSwarmSamplerScope samplers;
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
    // The paint is the materials' colour times the diffuse texture they name, if any.
    const pmCommonDiffuseWhiteScope diffuse;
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
        // Colour and depth passes both record this, so it holds the level of whichever drew the
        // instance last. Culled or skipped instances keep their earlier value.
        instance.currentLod = choice.lod;
        SetDamageValue(choice.damageValue);
        // The level's matrices are shared by every instance: written just before each draw.
        gfxSwarmVehicleLOD* lod = choice.lod;
        actor.PoseNodes(instance, *lod, &posed);
        // UploadNodeMatrices below works on the level, so this instance's pose must be in place
        // first. Without the copy, two instances at the same level would be drawn with the same
        // turret turns.
        lod->nodeMatrices = posed;
        // The actor's scale enters the placement only here. The ground blob instead takes the
        // unscaled world matrix and the scale as separate arguments.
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
        // The symbol is global, so it goes back to zero after the draw; otherwise later draws that
        // read it would pick up the vehicles' reflection.
        SetVehicleReflectivity(0.0f);
    }
    pmModel_BindStreams(nullptr);
    // Switched off again because other draws share the shader. The colour path needs no reset,
    // having written 0 before its loop.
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
    // A null shader passed on would mean the materials' own, so an actor without a depth shader is
    // left out rather than drawn in colour into the shadow.
    if (actor.GetDepthShader() == nullptr)
        return 0;
    return RenderVehicles(actor, view, actor.GetDepthShader(), true);
}

namespace
{
// The frame's view with the frustum of the viewport on top (a scene shadow's split while it draws):
// what lies off the camera's view but in the split's still casts into it. The distances, and so
// the levels, stay the camera's.
gfxSwarmShipView SplitView(const gfxSwarmShipView& view)
{
    gfxSwarmShipView split = view;
    if (const pmViewport* top = pmViewportStack_GetTop())
    {
        maMatrix4x4 viewProjection;
        // Projection times view takes world space to clip space, so the planes drawn from it are
        // in world space, where the instances are placed.
        maMatrix4x4_Multiply(&viewProjection, pmViewport_GetProjectionMatrix(top), pmViewport_GetViewMatrix(top));
        maFrustum_FromMatrix(&split.frustum, viewProjection);
    }
    return split;
}

}  // namespace

// The top viewport is read on each call, so the split's viewport must already be pushed when this
// runs.
int32_t gfxSwarmActorVehicle_RenderDepthInSplit(gfxSwarmActorVehicle& actor, const gfxSwarmShipView& frameView)
{
    return gfxSwarmActorVehicle_RenderDepth(actor, SplitView(frameView));
}

namespace
{
int32_t RenderRegistry(int32_t kind, bool vehicles, bool flakGuns, bool depth = false)
{
    const gfxSwarmShipView* frameView = gfxSwarmShips_GetFrameView();
    const gfxSwarmSlotRegistry* registry = gfxSwarmManager_GetRegistry(kind);
    if (frameView == nullptr || registry == nullptr)
        return 0;
    const gfxSwarmShipView* view = frameView;
    int32_t drawn = 0;
    // The cast drops empty slots as well as actors of another type, since a dynamic_cast of null
    // gives null.
    for (uint32_t slot = 0; slot < registry->GetCount(); ++slot)
        if (auto* vehicle = dynamic_cast<gfxSwarmActorVehicle*>(registry->GetActor(int32_t(slot))))
        {
            if (!gfxSwarmVehicles_ShouldDraw(*vehicle, vehicles, flakGuns))
                continue;
            // Comes before the draw so that culling and posing see the states taken here, and
            // after the switch test so that a hidden actor skips the work. Each pass takes them
            // for itself and doesn't rely on another having run.
            vehicle->TakeEntityStates();
            drawn += depth ? gfxSwarmActorVehicle_RenderDepthInSplit(*vehicle, *view)
                           : gfxSwarmActorVehicle_Render(*vehicle, *view, nullptr);
        }
    return drawn;
}
}  // namespace

// The switches are independent: a flak gun, or a type derived from it, looks only at flakGuns, and
// any other actor, trains included, only at vehicles.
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
    // Both switches are passed as true, so the vehicle and flak gun settings can't hide a
    // searchlight.
    return RenderRegistry(gfxSwarmRegistryKind_Spotlight, true, true);
}

// ---- Ground shadows ----

namespace
{
// The cast reaches at most this many of the vehicle's heights (a low sun).
constexpr float kShadowMaxReach = 4.0f;
// Lifted off the ground the vehicle stands on.
constexpr float kShadowLift = 0.05f;
constexpr uint32_t kShadowTextureSize = 32;

// One set serves all blobs. tried records that creation was attempted, not that it worked, so a
// failed load isn't repeated every frame; only the release clears it.
struct VehicleShadowResources
{
    pmTexture* texture = nullptr;
    pmShader* shader = nullptr;
    pmVertexDecl* decl = nullptr;
    bool tried = false;
};
VehicleShadowResources s_shadow;

// White, its alpha a soft rounded rectangle: full over the middle, fading to nothing at the edge.
pmTexture* MakeShadowTexture()
{
    std::vector<uint32_t> texels(size_t(kShadowTextureSize) * kShadowTextureSize);
    for (uint32_t y = 0; y < kShadowTextureSize; ++y)
        for (uint32_t x = 0; x < kShadowTextureSize; ++x)
        {
            // Distance of the texel's centre from the middle, 0 to 1 on each axis: x = 0 gives
            // 0.96875 and x = 16 gives 0.03125, the same as x = 15, so the blob is symmetric.
            const float u = std::fabs((float(x) + 0.5f) / float(kShadowTextureSize) * 2.0f - 1.0f);
            const float v = std::fabs((float(y) + 0.5f) / float(kShadowTextureSize) * 2.0f - 1.0f);
            // The fourth-power norm gives a square with rounded corners where a second power would
            // give a circle.
            const float d = std::pow(u * u * u * u + v * v * v * v, 0.25f);
            // Full up to d = 0.55 and zero from d = 1, eased between. For example d = 0.8875 gives
            // a = 0.25, smooth = 0.0625 * 2.5 = 0.15625 and an alpha byte of 40.
            const float a = std::clamp((1.0f - d) / 0.45f, 0.0f, 1.0f);
            const float smooth = a * a * (3.0f - 2.0f * a);
            // R, G, B, A from the high byte down.
            texels[size_t(y) * kShadowTextureSize + x] = 0xFFFFFF00u | uint32_t(std::lround(smooth * 255.0f));
        }
    pmTexture* texture = pmTexture_Create2D("vehicleshadow", kShadowTextureSize, kShadowTextureSize, 1, 1);
    if (texture != nullptr)
        pmTexture_FillFromRGBA(texture, texels.data());
    return texture;
}

// True only when all three resources exist. After a partial failure this stays false on later
// calls, while what was made is held until the release.
bool ReadyShadowResources()
{
    if (!s_shadow.tried)
    {
        s_shadow.tried = true;
        s_shadow.texture = MakeShadowTexture();
        s_shadow.shader = pmShader_Load("SL_PrimitivePCT");
        // Position, colour, texture coordinates: the draw writes its vertices in this order and
        // must change along with it.
        pmVertexComponent components[3] = {
            pmVertexComponent_Make(pmVertexUsage_Position, pmVertexRange_Unbounded, pmVertexQuality_Full, 3),
            pmVertexComponent_Make(pmVertexUsage_ColorDiffuse, pmVertexRange_UnsignedNormalised, pmVertexQuality_High, 4),
            pmVertexComponent_Make(pmVertexUsage_TexCoords0, pmVertexRange_Unbounded, pmVertexQuality_Full, 2)};
        pmVertexComponent_InitialiseDecl(components, 3);
        s_shadow.decl = pmVertexDecl_Create(components, 3, true);
    }
    return s_shadow.texture != nullptr && s_shadow.shader != nullptr && s_shadow.decl != nullptr;
}

// The caller's record comes first, then the one currently held, then plain defaults. The defaults
// are static, so the returned reference stays valid after the call.
const gfxSwarmActorVehicleAllProperties& AllVehicles(const gfxSwarmActorVehicleAllProperties* given)
{
    static const gfxSwarmActorVehicleAllProperties s_defaults;
    if (given != nullptr)
        return *given;
    const gfxSwarmActorVehicleAllProperties* held = gfxSwarmActorVehicleAllProperties_Get();
    return held != nullptr ? *held : s_defaults;
}
}  // namespace

// Footprint and cast are merged into one rectangle along the vehicle's own axes, then its corners
// are carried into world space, so the blob tilts with the vehicle. Every false return comes
// before the first write, leaving quad untouched.
bool gfxVehicleShadow_MakeQuad(const maMatrix4x4& world, const maAlignedBox& box, float scale, const maVector3D& light,
                               const gfxSwarmActorVehicleAllProperties& all, const gfxSwarmShadowSettings& settings,
                               gfxVehicleShadowQuad* quad)
{
    // Written as negated comparisons so that NaN is refused too. A box without height passes: it
    // casts no length but still has a footprint.
    if (quad == nullptr || !(box.max.x > box.min.x) || !(box.max.z > box.min.z) || !(scale > 0.0f))
        return false;
    const float alpha = std::clamp(all.ShadowAlpha * settings.amount, 0.0f, 1.0f);
    if (!(alpha > 0.0f))
        return false;
    // The first three rows are the axes and the fourth the position. The axes must be unscaled,
    // because scale is applied to the box below and would otherwise count twice.
    const maVector3D x(world.m[0][0], world.m[0][1], world.m[0][2]);
    const maVector3D y(world.m[1][0], world.m[1][1], world.m[1][2]);
    const maVector3D z(world.m[2][0], world.m[2][1], world.m[2][2]);
    const maVector3D origin(world.m[3][0], world.m[3][1], world.m[3][2]);
    // The sunlight in the vehicle's frame: it must come down onto the vehicle's ground.
    const float down = -maVector3D::Dot(light, y);
    // down is also the divisor below, so this bound keeps the cast finite. For a unit light it
    // asks for a sun about 3 degrees or more above the vehicle's ground plane.
    if (!(down > 0.05f))
        return false;
    const float height = std::max(0.0f, box.max.y - box.min.y) * scale;
    // Height times the light's sideways travel per unit of descent. On a level vehicle 2 high,
    // with light (0.6, -0.8, 0) and length 1, castX is 0.6 / 0.8 * 2 = 1.5 and castZ is 0.
    float castX = maVector3D::Dot(light, x) / down * height * settings.length;
    float castZ = maVector3D::Dot(light, z) / down * height * settings.length;
    const float reach = std::sqrt(castX * castX + castZ * castZ);
    // Both parts shrink by the same ratio, so the direction is kept. At height 2 the limit is 8,
    // and a cast of (6, 8), reach 10, becomes (4.8, 6.4). The length setting is already included
    // and can't push past the limit.
    if (reach > kShadowMaxReach * height && reach > 0.0f)
    {
        castX *= kShadowMaxReach * height / reach;
        castZ *= kShadowMaxReach * height / reach;
    }
    // The footprint, widened and lengthened, and its cast: one rectangle in the vehicle's frame.
    const float halfWidth = 0.5f * (box.max.x - box.min.x) * scale * all.ShadowWidthFactor + 0.5f * std::fabs(castX);
    const float halfLength = 0.5f * (box.max.z - box.min.z) * scale * all.ShadowLengthFactor + 0.5f * std::fabs(castZ);
    // Half the cast widens the rectangle and half shifts its centre, so the side towards the sun
    // stays put and the far side moves by the whole cast. A box from -1 to 1 at scale and width
    // factor 1 with castX 1.5 has half width 1.75 and centre 0.75, and so spans -1 to 2.5.
    const float centreX = 0.5f * (box.max.x + box.min.x) * scale + 0.5f * castX;
    const float centreZ = 0.5f * (box.max.z + box.min.z) * scale + 0.5f * castZ;
    // The lift is added after scaling, so it is the same world distance for any actor scale.
    const float ground = box.min.y * scale + kShadowLift;
    // Corners go round the rectangle, neighbours sharing an edge. The index and texture coordinate
    // tables of the draw rely on this order.
    const float signs[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    for (int32_t c = 0; c < 4; ++c)
    {
        const float u = centreX + signs[c][0] * halfWidth;
        const float w = centreZ + signs[c][1] * halfLength;
        quad->corners[c] = maVector3D(origin.x + x.x * u + y.x * ground + z.x * w, origin.y + x.y * u + y.y * ground + z.y * w,
                                      origin.z + x.z * u + y.z * ground + z.z * w);
    }
    quad->alpha = alpha;
    return true;
}

bool gfxSwarmActorVehicle_CastsGroundShadow(const gfxSwarmActorVehicle& actor)
{
    // A null record and one of an unrelated type both fail the cast and count as casting nothing.
    const auto* record = dynamic_cast<const gfxSwarmActorVehiclePropertiesBase*>(actor.properties);
    return record != nullptr && record->ShadowEnabled;
}

int32_t gfxSwarmActorVehicle_RenderGroundShadows(gfxSwarmActorVehicle& actor, const gfxSwarmShipView& view,
                                                 const maVector3D& light, const gfxSwarmShadowSettings& settings,
                                                 const gfxSwarmActorVehicleAllProperties* all)
{
    // Level 0's box serves every instance whatever level it is drawn with, so a blob doesn't
    // change size as the camera moves away.
    const gfxSwarmVehicleLOD* level = actor.GetLevel(0);
    if (level == nullptr || !gfxSwarmActorVehicle_CastsGroundShadow(actor))
        return 0;
    actor.Cull(view.frustum, view.camera, view.fieldOfView);
    const gfxSwarmActorVehicleAllProperties& values = AllVehicles(all);
    std::vector<gfxVehicleShadowQuad> quads;
    for (uint32_t i = 0; i < actor.GetInstanceCount(); ++i)
    {
        gfxVehicleShadowQuad quad;
        if (actor.IsVisible(int32_t(i)) &&
            gfxVehicleShadow_MakeQuad(actor.GetWorldMatrix(int32_t(i)), level->bounds, actor.GetScale(), light, values,
                                      settings, &quad))
            quads.push_back(quad);
    }
    // Tested in this order, the resources are made only once something casts, and no render state
    // has been touched when this returns.
    if (quads.empty() || !ReadyShadowResources())
        return 0;
    // Without culling the blob shows whichever way its corners wind in the view. Without depth
    // writes it can't hide blobs or geometry drawn after it.
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    pmDepthStencilState_Set(&pmDepthStencilState_TestNoWrite);
    // The ground's colour darkened; what the scene buffer keeps in its alpha stays.
    pmBlendState_Set(&pmBlendState_AlphaBlendKeepAlpha, 0);
    pmVertexDecl_Set(s_shadow.decl);
    pmShader_SetCurrent(s_shadow.shader);
    pmCommonShaderSymbols_SetDiffuseTextureAndSampler(s_shadow.texture, &pmSamplerState_TrilinearClamp);
    // The corners are already in world space, so no model transform may be applied to them.
    pmMatrixStack_PushIdentity();
    // Six vertices for each quad, as two triangles; the count has to match what the loops below
    // write.
    pmVertexWriteIterator* it = pmDrawImmediateVertices_BeginIterator(pmPrimitive_TriangleList, uint32_t(quads.size() * 6));
    if (it != nullptr)
    {
        // The two triangles share the diagonal from corner 0 to corner 2.
        static const int32_t kCorners[6] = {0, 1, 2, 0, 2, 3};
        static const float kUV[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
        // The darkness goes into the vertex alpha: 0.5 rounds to 128 and gives the colour
        // 0x80000000.
        for (const gfxVehicleShadowQuad& quad : quads)
        {
            // Black, R, G, B, A in memory order.
            const uint32_t colour = uint32_t(std::lround(quad.alpha * 255.0f)) << 24;
            for (int32_t corner : kCorners)
            {
                const maVector3D& p = quad.corners[corner];
                pmWrite_Float3(it, p.x, p.y, p.z);
                pmWrite_Colour(it, colour);
                pmWrite_Float2(it, kUV[corner][0], kUV[corner][1]);
            }
        }
        pmDrawImmediateVertices_EndIterator();
    }
    // Outside the iterator test, so the push is matched and the states below are put back even
    // when no vertices could be written.
    pmMatrixStack_PopMatrix();
    pmBlendState_Set(&pmBlendState_Opaque, 0);
    pmDepthStencilState_Set(&pmDepthStencilState_TestWrite);
    return it != nullptr ? int32_t(quads.size()) : 0;
}

int32_t gfxSwarmVehicles_RenderGroundShadows(bool vehicles, bool flakGuns)
{
    const gfxSwarmShipView* view = gfxSwarmShips_GetFrameView();
    if (view == nullptr)
        return 0;
    // Used when there is no environment: on a level vehicle it gives a blob with no cast, just the
    // footprint.
    maVector3D light(0.0f, -1.0f, 0.0f);
    if (gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance())
    {
        const maVector4D direction = environment->GetLightDirection();
        light = maVector3D(direction.x, direction.y, direction.z);
    }
    const gfxSwarmShadowSettings settings = gfxSwarm_GetShadowSettings();
    int32_t drawn = 0;
    for (int32_t kind : {int32_t(gfxSwarmRegistryKind_Vehicle), int32_t(gfxSwarmRegistryKind_Train)})
    {
        const gfxSwarmSlotRegistry* registry = gfxSwarmManager_GetRegistry(kind);
        // A missing registry skips only its own kind; the other is still drawn.
        if (registry == nullptr)
            continue;
        for (uint32_t slot = 0; slot < registry->GetCount(); ++slot)
            if (auto* vehicle = dynamic_cast<gfxSwarmActorVehicle*>(registry->GetActor(int32_t(slot))))
            {
                // The per-actor draw tests the shadow setting again; testing it here spares actors
                // that cast nothing from taking their entity states.
                if (!gfxSwarmVehicles_ShouldDraw(*vehicle, vehicles, flakGuns) ||
                    !gfxSwarmActorVehicle_CastsGroundShadow(*vehicle))
                    continue;
                vehicle->TakeEntityStates();
                drawn += gfxSwarmActorVehicle_RenderGroundShadows(*vehicle, *view, light, settings);
            }
    }
    return drawn;
}

void gfxSwarmVehicles_ReleaseGroundShadows()
{
    if (s_shadow.texture != nullptr)
        pmTexture_Destroy(s_shadow.texture);
    if (s_shadow.shader != nullptr)
    {
        // The shader, and the declaration below, are unset first if current, so that neither is
        // left current after being destroyed.
        if (pmShader_GetCurrent() == s_shadow.shader)
            pmShader_SetCurrent(nullptr);
        pmShader_Destroy(s_shadow.shader);
    }
    if (s_shadow.decl != nullptr)
    {
        if (pmVertexDecl_GetCurrent() == s_shadow.decl)
            pmVertexDecl_Set(nullptr);
        pmVertexDecl_Destroy(s_shadow.decl);
    }
    // Clears tried along with the pointers, which is what lets a later draw build the set again.
    s_shadow = VehicleShadowResources();
}

// Ownership stays with s_shadow, so a pointer obtained here must not be used after the release.
pmTexture* gfxSwarmVehicles_GetGroundShadowTexture()
{
    return s_shadow.texture;
}
