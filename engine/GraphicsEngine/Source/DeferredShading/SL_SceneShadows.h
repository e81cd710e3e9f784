#pragma once
// The sun's cascaded shadow: the view depth range cut into four splits, each with an
// orthographic light camera fitted around its slice of the view frustum, rendered into the four
// 1024 quadrants of one 2048 shadow map. Everything the split computation reads and writes is in
// one trivially copyable block (slShadowFrustumData), so a job can compute the splits on a copy.

#include <cstdint>
#include <type_traits>

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Projection.h"
#include "PM_RenderState.h"
#include "PM_RenderTargetPool.h"
#include "PM_ShaderSymbols.h"
#include "Utility/CR_Singleton.h"

struct pmViewport;
struct pmTarget;
struct pmTexture;
struct pmRenderControl;

struct slSceneShadowSettings
{
    uint32_t spare = 0;
    float lightDistance = 100000.0f;
    float depthRangeMin = 1.0f;
    float depthRangeMax = 5000.0f;
    float normalOffsets[4] = {1.0f, 1.0f, 1.5f, 3.0f};
};
static_assert(sizeof(slSceneShadowSettings) == 32);

enum : uint32_t
{
    slSceneShadowFlag_TexelSnap = 1u << 1,
    slSceneShadowFlag_RoundDepthRange = 1u << 2,
    slSceneShadowFlag_RoundSplits = 1u << 3,
    slSceneShadowFlag_SnapLightBounds = 1u << 4,
    slSceneShadowFlag_RefitOnChange = 1u << 7,
    slSceneShadowFlag_Default = 0x9E,
};

inline constexpr int32_t slSceneShadow_MaxSplits = 4;
// The map the splits share, from the render-target pool: its size and colour format (R32F).
inline constexpr uint32_t slSceneShadow_MapSize = 2048;
inline constexpr uint32_t slSceneShadow_MapFormat = 18;

struct slShadowSplit
{
    maMatrix4x4 WtoV;
    maMatrix4x4 m_Proj;
    maMatrix4x4 camera;      // light-to-world of the split's light camera
    maMatrix4x4 m_WtoVP;
    maMatrix4x4 viewToUV;    // camera view space to the split's quadrant of the map
    float nearDepth, farDepth;
    maVector3D corners[8];   // near plane 0-3, far plane 4-7
    maPlane cullFrustum[6];  // planes of m_WtoVP, the first two exchanged
    float lastBounds[6];     // x min, x max, y min, y max, z min, z max
    uint32_t changeBits;     // bit 0: x left the last fit, bit 1: y did
    uint32_t pad;
};

struct slShadowFrustumData
{
    maVector3D cameraPosition;
    maVector3D cameraForward;
    float fov, aspect, nearDistance, farDistance;
    float left, right, bottom, top;
    maMatrix4x4 cameraToWorld;
    maMatrix4x4 worldToView;
    uint32_t spare;
    float lightDistance;
    maVector3D lightDirection;
    maVector3D lightPosition;
    maMatrix4x4 WtoL;
    maMatrix4x4 LtoW;
    float casterBounds[6]; // min x, y, z, max x, y, z; the z pair is the split depth range
    float minPullBack;
    float spareFloat;
    float slopeExtension[2];
    float groundValue;
    float heightScale[2];
    uint8_t shadowsOn;
    uint8_t autoFade;
    uint8_t pad0[2];
    uint32_t splitWidth, splitHeight;
    float zBias[2];
    float normalOffsets[4];
    int32_t splitCount;
    int32_t cullSelector;
    int32_t updateMode;
    float depthRangeMin, depthRangeMax;
    float referenceViewDistance;
    float depthMaxFactor;
    float depthMaxFloor;
    float lightYScale;
    float snapStep;
    uint32_t frame;
    uint32_t flags;
    uint32_t pad1;
    slShadowSplit splits[slSceneShadow_MaxSplits];
};
static_assert(std::is_trivially_copyable_v<slShadowFrustumData>);

// The defaults of a new shadow (the settings' values included).
void slShadowFrustum_SetDefaults(slShadowFrustumData* data, const slSceneShadowSettings& settings);

// The sun as the cityscape renderer reads it: the light direction and the first slope extension
// (0 while g_slSceneShadow_PublishSlope is off), published by slSceneShadow::SetLightDirection.
extern maVector3D g_slSceneShadow_LightDirection;
extern float g_slSceneShadow_SlopeExtension;
extern bool g_slSceneShadow_PublishSlope;

// Split computation on a block: these touch nothing else, so they may run on any thread.
void slShadowFrustum_SetViewMatrices(slShadowFrustumData* data, const maMatrix4x4& cameraToWorld,
                                     const maMatrix4x4& worldToView, const maMatrix4x4& inverseProjection);
void slShadowFrustum_SetLightDirection(slShadowFrustumData* data, const maVector3D& direction);
void slShadowFrustum_SetCasterBounds(slShadowFrustumData* data, const float bounds[6]);
void slShadowFrustum_ComputeSplits(slShadowFrustumData* data);
bool slShadowFrustum_ShouldUpdateSplit(slShadowFrustumData* data, int32_t split);
void slShadowFrustum_UpdateSplit(slShadowFrustumData* data, int32_t split, bool reuse, bool boundsOnly);
// ComputeSplits, then every split updated (reusing its light camera unless it should update).
void slShadowFrustum_RunFrame(slShadowFrustumData* data);

// Snaps lo down and hi up to multiples of step, always moving away from zero by a step.
void slShadow_SnapPair(float* lo, float* hi, float step);
// Translation that puts the world origin on a texel centre of a width x height map.
maMatrix4x4* slShadow_TexelSnapMatrix(maMatrix4x4* out, const maMatrix4x4& viewProjection, uint32_t width,
                                      uint32_t height);
// The atlas matrix of a split: clip space to the split's quadrant of the map in UV.
maMatrix4x4* slShadow_AtlasMatrix(maMatrix4x4* out, int32_t split);
// Left-handed look-at (rows x, y, z axes, eye translated); an up parallel to the view falls back
// to +Z (then +X) as up.
maMatrix4x4* slShadow_LookAtLH(maMatrix4x4* out, const maVector3D& eye, const maVector3D& at, const maVector3D& up);
// The same along a direction.
maMatrix4x4* slShadow_LookToLH(maMatrix4x4* out, const maVector3D& eye, const maVector3D& direction,
                               const maVector3D& up);

// Caster bounds gathered from 32-byte records (min, max, count, spare).
struct slShadowBoundsRecord
{
    float min[3];
    float max[3];
    uint32_t count;
    uint32_t spare;
};
static_assert(sizeof(slShadowBoundsRecord) == 32);
struct slShadowBounds
{
    maAlignedBox box;
    uint32_t total;
};
void slSceneShadow_AccumulateBounds(slShadowBounds* out, int32_t selector, int32_t level,
                                    const slShadowBoundsRecord* records, int32_t count);

// The receivers' inputs with no scene shadow (no shadow anywhere): set once the shader symbols
// exist, and again when a scene shadow goes.
void slSceneShadow_SetNoReceivers();
// Binds white to the map's symbol (SetShaderConstants binds the map again). A shader that declares
// the map but does not read it (a caster's depth pass) still binds it, and llvmpipe ends its scene
// on binding a texture that a scene not yet retired draws into.
void slSceneShadow_UnbindMap();
// The same when no scene shadow has set them yet (a draw outside a running game's frame).
void slSceneShadow_SetNoReceiversIfUnset();
// While receivers are drawn mirrored about the plane y = height (the water's reflection), the
// points and normals they pass are mirrored back before the shadow is read; off again after.
void slSceneShadow_SetReceiversMirrored(bool mirrored, float height);

class slSceneShadow : public crSingleton<slSceneShadow>
{
public:
    struct DefaultTag
    {
    };
    explicit slSceneShadow(const slSceneShadowSettings& settings);
    // Defaults only, device resources only with createResources (a job's stack copy has none).
    slSceneShadow(DefaultTag, bool createResources);
    static slSceneShadow slSceneShadowDefault(bool createResources) { return slSceneShadow(DefaultTag{}, createResources); }
    ~slSceneShadow() override;

    // Per-frame inputs.
    void SetView(pmViewport* viewport);
    void SetLightDirection(const maVector3D& direction);
    void SetCasterBounds(const float bounds[6]) { slShadowFrustum_SetCasterBounds(&m_Frustum, bounds); }
    void SetViewDistance(float distance);
    void SetDepthMaxFloor(float value) { m_Frustum.depthMaxFloor = value; }
    void SetDepthMaxFactor(float value) { m_Frustum.depthMaxFactor = value; }
    void SetGroundValue(float value) { m_Frustum.groundValue = value; }
    void SetLightYScale(float value) { m_Frustum.lightYScale = value; }
    void SetNormalOffset(float value) { m_Frustum.normalOffsets[0] = value; }
    void SetNormalOffsets(const float values[4]);
    void SetUpdateMode(int32_t mode) { m_Frustum.updateMode = mode; }
    int32_t GetUpdateMode() const { return m_Frustum.updateMode; }
    uint8_t* GetAutoFadeAddress() { return &m_Frustum.autoFade; }
    void SetShadowsOn(bool on) { m_Frustum.shadowsOn = on ? 1 : 0; }
    void SetFlags(uint32_t flags) { m_Frustum.flags = flags; }
    // The developer page's values: bit 0 of the debug-display flags shows the maps (the frame
    // draws DrawDebugOverlay while it is set); the eight split-update counters.
    uint32_t GetDebugDisplayFlags() const { return m_DebugDisplayFlags; }
    void SetDebugDisplayFlags(uint32_t flags) { m_DebugDisplayFlags = flags; }
    const uint32_t* GetSplitUpdateCounters() const { return m_SplitUpdateCounters; }
    // A fit taken with that many splits refitted: counter 0 is the running total, counters 1-7
    // the refitted splits of the seven latest fits, the newest first.
    void CountSplitUpdates(uint32_t updated)
    {
        m_SplitUpdateCounters[0] += updated;
        for (int32_t i = 7; i > 1; --i)
            m_SplitUpdateCounters[i] = m_SplitUpdateCounters[i - 1];
        m_SplitUpdateCounters[1] = updated;
    }

    void ComputeSplits() { slShadowFrustum_ComputeSplits(&m_Frustum); }
    bool ShouldUpdateSplit(int32_t split) { return slShadowFrustum_ShouldUpdateSplit(&m_Frustum, split); }
    void UpdateSplit(int32_t split, bool reuse, bool boundsOnly)
    {
        slShadowFrustum_UpdateSplit(&m_Frustum, split, reuse, boundsOnly);
    }
    void AdvanceFrame() { ++m_Frustum.frame; }

    // Copy-out for the caster job.
    void GetSplitCullData(int32_t split, maPlane frustum[6], maMatrix4x4* WtoV, maMatrix4x4* proj,
                          maMatrix4x4* WtoVP) const;
    void GetSplitMapSize(uint32_t* width, uint32_t* height) const;
    const float* GetSplitBounds(int32_t split) const { return m_Frustum.splits[split].lastBounds; }
    // Debug lines; return the number of characters written (snprintf's).
    int32_t FormatSplitRanges(char* out, uint32_t size) const;
    int32_t FormatSplitFrame(char* out, uint32_t size, int32_t split) const;

    slShadowFrustumData& Frustum() { return m_Frustum; }
    // Forgets what the fits of earlier frames left (the view and light placement, the caster
    // bounds, the splits and their last bounds): the next fit is as the first after the shadow
    // was made. The settings given since stay.
    void ResetFitHistory();
    const slShadowFrustumData& Frustum() const { return m_Frustum; }

    // Device side: the 2048 shadow map (R32F from the render-target pool, with a D24S8 depth of
    // its own), the main and split viewports and the shader constants. Main thread only.
    void SetDisabled(bool disabled);
    bool IsDisabled() const { return m_Disabled != 0; }
    // Between BeginShadowRender and EndShadowRender (the landmarks then draw without their
    // sampler override and fade blending).
    bool IsRenderInProgress() const { return m_RenderInProgress != 0; }
    void SetEnabled(bool enabled) { m_Enabled = enabled ? 1 : 0; }
    void SetDepthBias(float depthBias, float slopeScaledBias)
    {
        m_DepthBias = depthBias;
        m_SlopeScaledDepthBias = slopeScaledBias;
    }
    void UpdateViewOnly(pmViewport* viewport);
    void BeginShadowRender();
    void BeginSplitRender(int32_t split);
    // The split's caster states again (after a pass that set its own): both faces, the depth bias,
    // the scissor, depth tested and written, opaque, and the depth clamped, so that a caster between
    // the light and the split's near plane still writes its (nearest) depth.
    void SetCasterStates() const;
    // The caster states with the triangles drawn as their edges: drawn after the filled pass of a
    // small caster (a part a texel or two wide, turning), its edges take every texel they cross, so
    // it casts in every frame and not only when it covers a texel's centre. SetCasterStates after.
    void SetCasterOutlineStates() const;
    void SetSplitUVMatrix(int32_t split);
    void EndShadowRender();
    void SetShaderConstants();
    void SetAllShaderConstants();
    void SetShadowsEnabledSymbol();
    // The receivers' inputs of the frame: whether the map was drawn (else they take the full sun),
    // the fade near the ground (1 full shadow), the view distance where the shadows end and the
    // ground height below the camera.
    void SetFade(float fade, float distance, float groundHeight);
    float GetFade() const { return m_Fade; }
    float GetFadeDistance() const { return m_FadeDistance; }
    void SetUpReceivers(bool mapDrawn);
    // The world to a split's quadrant of the map: the camera's world-to-view times the split's
    // view-to-map matrix, made once a frame for every receiver's shader.
    maMatrix4x4 GetSplitWorldToUV(int32_t split) const;
    void DrawDebugOverlay();
    pmViewport* GetMainViewport() const { return m_MainViewport; }
    pmViewport* GetSplitViewport(int32_t split) const { return m_SplitViewports[split]; }
    pmTarget* GetShadowTarget() const { return m_Target; }
    pmTexture* GetShadowMap() const { return m_Set.textures[0]; }
    bool HasResources() const { return m_HasResources != 0; }

private:
    void CreateResources();
    void AcquireTarget();
    // The whole map cleared to the far depth.
    void ClearMap();
    void ReturnTarget();
    static void OnDeviceLost(void* user);
    static void OnDeviceReset(pmRenderControl* control, uint32_t width, uint32_t height, void* user);

    slShadowFrustumData m_Frustum;
    slShadowFrustumData m_InitialFrustum{};

    uint8_t m_RenderInProgress = 0;
    uint8_t m_Enabled = 1;
    uint8_t m_Disabled = 1;
    uint8_t m_HasResources = 0;
    uint8_t m_CallbacksRegistered = 0;
    float m_SlopeScaledDepthBias = 0.0f;
    pmRasteriserState m_CasterRasteriser = {};
    float m_DepthBias = 0.0f;
    uint32_t m_Counters[2] = {0, 0};
    uint32_t m_SavedWriteMask = 0xF;
    pmRenderTargetRequest m_Request = {};
    pmRenderTargetSet m_Set = {};
    pmTarget* m_Target = nullptr;
    pmTexture* m_Depth = nullptr;
    pmViewport* m_SplitViewports[slSceneShadow_MaxSplits] = {};
    pmViewport* m_MainViewport = nullptr;
    pmShaderSymbolId m_SymShadowsEnabled = -1;
    pmShaderSymbolId m_SymShadowMap = -1;
    pmShaderSymbolId m_SymViewToLightProjUV[slSceneShadow_MaxSplits] = {-1, -1, -1, -1};
    pmShaderSymbolId m_SymViewSplits = -1;
    pmShaderSymbolId m_SymNormOffs = -1;
    pmShaderSymbolId m_SymZRange = -1;
    pmShaderSymbolId m_SymZBias = -1;
    pmShaderSymbolId m_SymWorldToLightProjUV[slSceneShadow_MaxSplits] = {-1, -1, -1, -1};
    pmShaderSymbolId m_SymViewDepth = -1;
    pmShaderSymbolId m_SymFade = -1;
    float m_Fade = 1.0f;
    float m_FadeDistance = 3.4028235e38f;
    float m_GroundHeight = 0.0f;
    uint32_t m_DebugDisplayFlags = 0;
    uint32_t m_SplitUpdateCounters[8] = {};
};

// The kinds of scene that cast into the scene shadows, as the level sets them: bit 1 the
// cityscape, bit 2 the terrain, bit 4 the landmarks (all by default).
constexpr uint32_t slSceneShadowCaster_CityScape = 1u;
constexpr uint32_t slSceneShadowCaster_Terrain = 2u;
constexpr uint32_t slSceneShadowCaster_Landmarks = 4u;
void slSceneShadow_SetCasterBits(uint32_t bits);
uint32_t slSceneShadow_GetCasterBits();
