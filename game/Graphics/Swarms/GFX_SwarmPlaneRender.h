#pragma once
#include <vector>
// The opaque draw of one plane actor's instances: each instance with a visible cull result gets
// its level of detail (gfxSwarmPlaneLOD_ChooseLevel with the cull's distance and rank), its
// current level and fade, and is drawn at that level under its scaled transform. A per-node
// draw handler skips hidden nodes (state 2), damaged-only nodes that are not damaged and glass
// nodes (the glass pass draws them), and restores the previous handler afterwards.

#include <cstdint>

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"
#include "PM_RenderState.h"

class gfxSwarmActorPlane;
struct cnChunkNodeDrawers;
class gfxSwarmPlaneInstance;
class gfxSwarmPlaneCuller;
class gfxSwarmPlaneLOD;
struct pmShader;
struct pmTexture;

struct gfxSwarmPlaneRenderStats
{
    static constexpr int32_t kRows = 10;

    int32_t drawn = 0;
    int32_t perLevel[5] = {0, 0, 0, 0, 0};
    // The drawn instances of the first ten plane type slots by level: intact, and with a node of
    // the drawn level damaged.
    int32_t rows[kRows][5] = {};
    int32_t damagedRows[kRows][5] = {};

    void Add(const gfxSwarmPlaneRenderStats& other)
    {
        drawn += other.drawn;
        for (int32_t l = 0; l < 5; ++l)
        {
            perLevel[l] += other.perLevel[l];
            for (int32_t r = 0; r < kRows; ++r)
            {
                rows[r][l] += other.rows[r][l];
                damagedRows[r][l] += other.damagedRows[r][l];
            }
        }
    }
};

// The render state every swarm draw starts from: back faces culled, depth tested and written,
// pixel samplers 0 to 5 as the options say (gfxSwarmPlane_SamplerState), "m_zBias" (3.0, 0.01),
// the sun's direction and the level's shadow settings; then blending off (opaque) or alpha
// blending (translucent). A swarm pass holds a gfxSwarmSamplerScope over its draws.
void gfxSwarm_SetOpaqueRenderStates();
void gfxSwarm_SetTranslucentRenderStates();

constexpr int32_t gfxSwarm_SamplerCount = 6;
// Pixel samplers 0 to 5 as the options say, alone (a swarm pass's draws that set no other state).
void gfxSwarm_SetSamplerStates();
// Held over a swarm pass: the samplers the swarm draws set go back to what they were, so the
// passes after it do not sample with the planes' filtering.
class gfxSwarmSamplerScope : public pmSamplerStateKeeper
{
public:
    gfxSwarmSamplerScope() : pmSamplerStateKeeper(0, gfxSwarm_SamplerCount) {}
};

// The shader symbols every swarm draw shares ("g_pmLightDirection0", "g_lightDirection",
// "g_pmFogRange", "g_pmFogColor", "g_shadowLength", "g_shadowAmount", "m_pmEnvironmentTexture",
// "g_pmMasksTexture", "m_zBias" and the clouds' fade), looked up once: at level start-up, by the
// front end's plane view and the asset viewer. The render states above use the ids kept (looked up
// again only when the symbol table was made anew since); the lookups so far (tests).
void gfxSwarm_LookUpShaderSymbols();
uint32_t gfxSwarm_GetShaderSymbolLookUpCount();

// The level's shadow settings the swarm draws set as "g_shadowLength" and "g_shadowAmount": the
// length of a cast (its reach per unit of the sun's slope) is the stage's scene-shadow length
// (the cityscape's shadow length + 0.5, at least 1), the amount (darkness, 0..1) the stage's
// ShadowPerc; 1 and 0.6 without a level stage.
struct gfxSwarmShadowSettings
{
    float length = 1.0f;
    float amount = 0.6f;
};
gfxSwarmShadowSettings gfxSwarm_GetShadowSettings();

// The instance transform with its three axis rows scaled.
maMatrix4x4 gfxSwarmPlane_ScaledTransform(const maMatrix4x4& transform, float scale);

// The developer switches of the plane draw.
struct gfxSwarmPlaneRenderOptions
{
    int32_t levelOverride = 5;  // 0-4 forces that level; 5 chooses
    bool drawBodies = true;     // off: levels are still chosen and counted, nothing drawn
    bool cockpitView = false;   // the player's plane is neither drawn nor counted
    int32_t actorSlot = -1;     // the actor's plane-registry slot: each choice counts for streaming
    bool drawNodeBounds = false;  // each drawn plane's node boxes, in white
    bool castChunkShadows = true; // the broken-off parts in the scene shadows' cascades
    // The developer page's switches: planes drawn at all, only the planes at one level drawn and
    // counted (5 all), each drawn plane's node boxes as its bounding volumes.
    bool drawPlanes = true;
    int32_t renderedLevel = 5;
    bool drawBoundingVolumes = false;
    // The drawn level's bounding-box stream (every node's box, in yellow) and its hierarchy (a
    // line from each node to its parent, in cyan).
    bool drawBoundingVolumeStream = false;
    bool drawBoundingVolumeHierarchyStream = false;
    // Every swarm draw's samplers (gfxSwarm_SetOpaqueRenderStates): anisotropic filtering (3) or
    // trilinear, and the level-of-detail bias added to "allPlanes"' MipMapLodBias.
    bool anisotropic = true;
    float mipMapBias = 0.0f;
    // The plane bodies' views: their world normals as colours, the sun's specular spot scaled,
    // and dirt and oiliness cycling (the phase advances with the frames while it is on).
    bool normalsAsColours = false;
    float spotIntensity = 1.0f;
    bool dirtCycling = false;
    float dirtPhase = 0.0f;
};
// The body views' shader vector "g_tarnwing2PlaneViews" of the options: x normals as colours
// (0 or 1), y the spot intensity less 1, z the dirt and w the oiliness (0..1, in turn as the phase
// runs; both 0 without cycling). All 0 draw the plane as usual.
maVector4D gfxSwarmPlane_ViewsVector(const gfxSwarmPlaneRenderOptions& options);
// The sampler every swarm draw's pixel samplers 0 to 5 take from the options.
pmSamplerState gfxSwarmPlane_SamplerState(const gfxSwarmPlaneRenderOptions& options);

// instances: the actor's slots in cull order (null: not in use). Each is placed by the transform
// and scale the culler copied. fieldOfView in radians. Returns what was chosen (and drawn).
gfxSwarmPlaneRenderStats gfxSwarmPlane_RenderInstancesOpaque(gfxSwarmActorPlane& actor,
                                                             gfxSwarmPlaneInstance* const* instances, uint32_t count,
                                                             const gfxSwarmPlaneCuller& culler, float fieldOfView,
                                                             const gfxSwarmPlaneRenderOptions& options = {});
// The player's scaled transform the last draw kept for the cockpit model (cockpit view only).
const maMatrix4x4& gfxSwarmPlane_GetCockpitTransform();

// The body shader role of an instance: reflective when the actor's reflectivity is above 0.001,
// the two-point-light variant while the instance has lights this frame.
int32_t gfxSwarmPlane_ChooseBodyShader(const gfxSwarmActorPlane& actor, const gfxSwarmPlaneInstance& instance);
// Sets the two point-light symbol groups from the instance's lights (a missing light: colour
// (1, 0, 0, 1), zero position, radii (1, 1)).
void gfxSwarmPlane_ApplyLights(const gfxSwarmPlaneInstance& instance);
// Draws one level of the actor for an instance (opaque nodes only) under the current matrix,
// with its body shader and "g_tarnwing2Reflectivity" the actor's reflectivity (0 afterwards).
void gfxSwarmPlane_DrawLevelOpaque(gfxSwarmActorPlane& actor, const gfxSwarmPlaneInstance& instance, int32_t level);
// The instance's animated sub-models on levels 0 and 1, each while its deployment is below 1, at
// that deployment, under the current matrix with the shader (depth: their depth materials); none
// while one node is drawn alone (a broken-off part). The number drawn. The opaque and the depth
// draws of a level call it after the level.
int32_t gfxSwarmPlane_DrawAnimatedModels(gfxSwarmActorPlane& actor, const gfxSwarmPlaneInstance& instance,
                                         int32_t level, pmShader* shader, bool depth);
// The level's node matrices (each relative to its parent, given at the bind pose) posed as the
// instance stands: each spinner turned about its own z by its propeller's angle (not while its
// propeller is hidden), each turret's yaw node about y and pitch node about x by the turret's
// angles, each control surface about its part's axis by its value x the part's largest angle;
// every turn comes before the node's bind matrix. True when a node turned.
bool gfxSwarmPlane_PoseNodes(const gfxSwarmPlaneLOD& lod, const gfxSwarmPlaneInstance& instance, int32_t level,
                             std::vector<maMatrix4x4>& matrices);
// The depth-only draw of one level's opaque nodes under the current matrix (the shadow buffers):
// the depth shader writes the depth into the colour target's red channel.
void gfxSwarmPlane_DrawLevelDepth(gfxSwarmActorPlane& actor, const gfxSwarmPlaneInstance& instance, int32_t level);
// Self-shadow of an instance (its index among the actor's cull inputs, its transform and scale): when
// the shadow manager gave it a record this frame whose buffer exists, sets "g_tarnwing2LocalToShadow"
// (world positions to the buffer, through the record's plane when it shares one),
// "g_tarnwing2ShadowTexture" (point sampled, clamped), "g_tarnwing2ShadowTextureSize" and "m_zBias"
// (3.0, 0.01) and returns true. The reset: identity, the texture (the default black one after a
// plane, white at the start) and size (1, 1), which the plane shaders take as no shadow.
bool gfxSwarmPlane_BindSelfShadow(const gfxSwarmActorPlane& actor, int32_t instance, const maMatrix4x4& transform,
                                  float scale);
void gfxSwarmPlane_ResetSelfShadow(pmTexture* texture = nullptr);
// The level environment's lighting set for one plane's draw (nothing without the environment):
// the player's plane takes the player set (the chrome one when its type asks for it), any other
// the set of its distance from the camera. Every plane draw sets its own, so that what a plane
// shows never depends on what the frame before drew last.
void gfxSwarmPlane_SetPlaneLighting(bool player, bool chrome, float distance);
// The sun's colour and specular of the lighting just set ("g_pmLightColor0", "g_pmLightSpecular0")
// times the instance's light factor.
void gfxSwarmPlane_ApplyLightFactor(const gfxSwarmPlaneInstance& instance);
// Whether the plane type in a registry slot asks for the chrome player lighting.
bool gfxSwarmPlane_UsesChromePlayerLighting(int32_t actorSlot);
// The ace-kill highlight of one level (0 to 2) under the current matrix: only highlight nodes
// (flag 0x200) that are not hidden and whose highlight value is above 0.001, with the highlight
// shader and that value as "m_highlightVisibillity"; "m_pmdiffusecolor" and both ambient colours
// are (1, 1, 1, 1) for the draw, the ambient colours restored afterwards. False for other levels
// or without a model.
bool gfxSwarmPlane_DrawLevelHighlight(gfxSwarmActorPlane& actor, const gfxSwarmPlaneInstance& instance,
                                      int32_t level);
// Level 0's highlight of every instance that is highlighted (ace kill), has an entity and was
// in use when the culler copied the instances, under the scaled transform it copied. The number
// drawn.
int32_t gfxSwarmPlane_RenderAceKillHighlights(gfxSwarmActorPlane& actor, gfxSwarmPlaneInstance* const* instances,
                                              uint32_t count, const gfxSwarmPlaneCuller& culler);

// The glass pass's blend factor: trunc(alpha x 255) in all four channels (0xRRGGBBAA).
uint32_t gfxSwarmPlane_GlassBlendFactor(float alpha);
// Draws the glass nodes of one level under the current matrix with the glass shader (its
// two-point-light variant while the instance has lights): nothing for level 4, a level
// without a model or one whose table A is empty. Front faces culled, depth tested but not
// written, colour written to all four channels of target 0, blended as source + destination x
// (1 - a) with a = the glass alpha of "allPlanes" (in-game or front-end values; 0 without the
// record) as the constant factor, "g_tarnwing2Reflectivity" the glass reflectivity. Afterwards
// the reflectivity is 0, depth is tested and written, blending is off and the mask restored.
// Whether anything was drawn.
bool gfxSwarmPlane_DrawLevelGlass(gfxSwarmActorPlane& actor, const gfxSwarmPlaneInstance& instance, int32_t level,
                                  bool frontEnd = false);

// One node of a level alone (a part broken off the plane) under the transform, whatever the
// instance's state for it: its damaged skin when that state is 1. The opaque draw takes the body
// shader and, with useExtraTextures, the instance's colours and decals; the glass draw the glass
// states and values of gfxSwarmPlane_DrawLevelGlass. A glass node draws only in the glass draw
// and a body node only in the opaque one; the depth draw takes the depth shader (shadow
// buffers). Whether anything was drawn.
bool gfxSwarmPlane_DrawMaterial(gfxSwarmActorPlane& actor, const gfxSwarmPlaneInstance& instance, int32_t level,
                                uint16_t node, const maMatrix4x4& transform, bool useExtraTextures);
bool gfxSwarmPlane_DrawGlassMaterial(gfxSwarmActorPlane& actor, const gfxSwarmPlaneInstance& instance, int32_t level,
                                     uint16_t node, const maMatrix4x4& transform, bool frontEnd = false);
bool gfxSwarmPlane_DrawMaterialDepth(gfxSwarmActorPlane& actor, const gfxSwarmPlaneInstance& instance, int32_t level,
                                     uint16_t node, const maMatrix4x4& transform);
// The three node draws as the broken-off parts' drawers (the body with the instance's colours
// and decals, the in-game glass, the depth). The body and glass take the lighting of a plane at
// the part's distance from the camera.
const cnChunkNodeDrawers& gfxSwarmPlane_ChunkDrawers();
// Developer drawing of a level's own streams under the scaled transform, in the current debug
// colour: the bounding-box stream's box of every node under the node's transform, and a line from
// every node's origin to its parent's. The boxes and the lines drawn (0 without the stream).
int32_t gfxSwarmPlane_DrawBoundsStream(const gfxSwarmActorPlane& actor, int32_t level, float scale,
                                       const maMatrix4x4& transform);
int32_t gfxSwarmPlane_DrawHierarchyStream(const gfxSwarmActorPlane& actor, int32_t level, float scale,
                                          const maMatrix4x4& transform);
// Developer drawing: the node's box from level 0's bounding data and those of the nodes below
// it, recursively, each under the node's bind transform in model space, the scale and the
// transform, in the current debug colour. The boxes drawn.
int32_t gfxSwarmPlane_DrawNodeBounds(const gfxSwarmPlaneLOD& lod, uint16_t node, float scale,
                                     const maMatrix4x4& transform);
