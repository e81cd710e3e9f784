#pragma once
// The planes' shadow manager: each frame it chooses the shadow casters among the planes (self-shadow
// candidates near the camera, ground candidates close above the ground), sorts them by screen size
// and gives the largest their shadow records, planes of one type in the same attitude sharing one.
// The records' buffers are regions of one colour target from the render-target pool (the atlas):
// each frame binds and clears it once and draws every record's plane from the sun (level 1, else
// 3, depth only) into its region; the atlas is released on device loss and taken again on reset. The planes close above the ground are drawn into one ground map seen from the sun (each
// as its buffer's image, or a soft circle without one), which the terrain's shading receives.

#include <cstdint>
#include <functional>
#include <vector>

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"
#include "PM_RenderTargetPool.h"
#include "Utility/CR_Singleton.h"

class gfxSwarmActorPlane;
class gfxSwarmPlaneInstance;
struct pmRenderControl;
struct pmShader;
struct pmViewport;

// One plane the update looks at.
struct gfxSwarmPlaneShadowCaster
{
    const void* actor = nullptr;  // the plane type
    int32_t instance = 0;
    maVector3D position = maVector3D(0.0f, 0.0f, 0.0f);
    maQuaternion orientation = {1.0f, 0.0f, 0.0f, 0.0f};
    // Level-0 bounding radius x 0.8 x instance scale.
    float radius = 1.0f;
    // Broken-off node groups: a sharing record must hide the same ones (compared only when the type
    // has groups).
    bool hasBrokenGroups = false;
    uint64_t hiddenGroups = 0;
    // What a record draws (both set: the plane is drawn into its buffer).
    gfxSwarmActorPlane* plane = nullptr;
    gfxSwarmPlaneInstance* planeInstance = nullptr;
};

// What the update sees of the frame.
struct gfxSwarmPlaneShadowView
{
    maVector3D camera = maVector3D(0.0f, 0.0f, 0.0f);
    // tan(half field of view) x aspect ratio.
    float sizeFactor = 1.0f;
    // From the sun (the sun direction negated), unit length.
    maVector3D lightDirection = maVector3D(0.0f, -1.0f, 0.0f);
    // The sun test hit: ground candidates are looked for.
    bool sunTestHit = false;
    // Where along its ray the sun test hit (0..1): beyond 0.7 the ground shadows fade out.
    float sunTestFraction = 0.0f;
    // A sphere inside the visibility volume.
    std::function<bool(const maVector3D& centre, float radius)> inView;
    // A ray from, to: true with the hit point when it hits.
    std::function<bool(const maVector3D& from, const maVector3D& to, maVector3D* hit)> rayCast;
};

struct gfxSwarmPlaneShadowCandidate
{
    const void* actor = nullptr;
    int32_t instance = 0;
    float screenSize = 0.0f;  // the sort key
    float groundFade = 0.0f;
    int16_t record = -1;
    uint8_t groundShadow = 0;
    uint8_t selfShadow = 0;
};

// One shadow buffer: a region of the manager's atlas.
struct gfxSwarmPlaneShadow
{
    const void* actor = nullptr;
    int32_t instance = 0;
    maQuaternion orientation = {1.0f, 0.0f, 0.0f, 0.0f};
    maVector3D position = maVector3D(0.0f, 0.0f, 0.0f);
    float radius = 0.0f;
    uint64_t hiddenGroups = 0;
    // The region in the atlas (texels; GL rows, row 0 first).
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    // Model space of the drawn plane (its scaled transform) to shadow-texture space, and the world
    // to it.
    maMatrix4x4 localToShadow = maMatrix4x4_Identity;
    maMatrix4x4 worldToShadow = maMatrix4x4_Identity;
    // The atlas while the manager holds it (the region's texels are this record's), else null.
    pmTexture* colourTarget = nullptr;
};

// The atlas of `shadows` buffers: buffer 0 (1024 x 1024) at the origin, the smaller ones (256 x
// 256, 512 x 512 in the front end) in columns to its right, room kept for four at least so that one
// size serves every manager of a quality. Fills each record's region; out: the atlas's size.
void gfxSwarmPlaneShadow_AtlasLayout(std::vector<gfxSwarmPlaneShadow>* records, bool frontEndQuality,
                                     uint32_t* width, uint32_t* height);

// The light's view of a sphere: looking along the light at the centre from `radius` back,
// orthographic, `radius` wide on each side, depth range 2 x radius. Out: the world-to-view and
// projection matrices; the result is world to shadow-texture space (bias 0.5, -0.5; 0.5, 0.5).
maMatrix4x4 gfxSwarmPlaneShadow_LightView(const maVector3D& lightDirection, const maVector3D& centre, float radius,
                                          maMatrix4x4* worldToView, maMatrix4x4* projection);

class gfxSwarmPlaneShadowManager : public crSingleton<gfxSwarmPlaneShadowManager>
{
public:
    static constexpr float SelfShadowRange = 1000.0f;
    static constexpr float GroundRange = 600.0f;
    static constexpr float GroundFadeStart = 420.0f;
    static constexpr float MinSelfScreenSize = 0.05f;
    static constexpr float MinGroundScreenSize = 0.01f;
    static constexpr float SameAttitude = 0.05f;

    // Setup(shadows, candidateCapacity, frontEndQuality) at once. With self-shadows enabled (the
    // graphics settings' plane shadows) the device loss and reset callbacks are registered; without,
    // no record takes a target and nothing is drawn.
    gfxSwarmPlaneShadowManager(int32_t shadows, int32_t candidateCapacity, int32_t frontEndQuality,
                               bool selfShadows = false);
    ~gfxSwarmPlaneShadowManager();
    gfxSwarmPlaneShadowManager(const gfxSwarmPlaneShadowManager&) = delete;
    gfxSwarmPlaneShadowManager& operator=(const gfxSwarmPlaneShadowManager&) = delete;
    // The records (buffer 0 1024 x 1024, the others 256 x 256, 512 x 512 in the front end) and the
    // candidates' room.
    void Setup(int32_t shadows, int32_t candidateCapacity, bool frontEndQuality);

    // Chooses this frame's casters and gives them their records; the shadows in use.
    int32_t ChooseCasters(const std::vector<gfxSwarmPlaneShadowCaster>& casters, const gfxSwarmPlaneShadowView& view);

    bool SelfShadowsEnabled() const { return m_selfShadows; }
    // The records take the atlas (with self-shadows enabled; level and front-end start and device
    // reset); one already held is released first, with the error. The number of records holding
    // it: all of them, or none (with the error) when the pool has no atlas.
    int32_t AcquireShadowTargets();
    // The records return the atlas (device loss, the end).
    void ReleaseShadowTargets();
    // The frame's update (self-shadows enabled only): chooses the casters and draws every record
    // that was given one into its region of the atlas, bound and cleared once. The records drawn.
    int32_t Update(const std::vector<gfxSwarmPlaneShadowCaster>& casters, const gfxSwarmPlaneShadowView& view);
    // Draws a record's plane into its region from the light (level 1 when it has a model, else 3;
    // depth only) with the weapons attached to the instance (shader "ShadowBuffer", each within
    // the frame's view and the bomb draw distance), and sets its local-to-shadow matrix. Outside
    // the update it binds and clears the atlas itself. False without a target or a plane.
    bool DrawShadow(int32_t record, gfxSwarmActorPlane& plane, gfxSwarmPlaneInstance& instance,
                    const maVector3D& lightDirection);
    // The texture holding a record's buffer, the atlas (null without one); its region is the
    // record's x, y, width and height.
    pmTexture* GetShadowTexture(int32_t record) const;
    uint32_t GetAtlasWidth() const { return m_atlasWidth; }
    uint32_t GetAtlasHeight() const { return m_atlasHeight; }
    // The record this frame's choice gave a plane (-1 for none).
    int32_t FindRecord(const void* actor, int32_t instance) const;

    int32_t GetShadowCount() const { return int32_t(m_shadows.size()); }
    // The candidate capacity, under the name its callers read.
    int32_t GetDistance() const { return m_capacity; }
    int32_t GetFlags() const { return m_frontEndQuality ? 1 : 0; }
    int32_t GetShadowsInUse() const { return m_inUse; }
    bool IsGroundPassWanted() const { return m_groundPass; }
    // The frame's ground fade from the sun test: 1, falling to 0 as its hit goes from 0.7 to all of
    // its ray (0 without a hit). Each ground shadow's alpha is its own fade times this one.
    float GetGroundFade() const { return m_groundFade; }

    // The ground map (1024 x 1024, from the render-target pool, taken for the scene pass): false,
    // with the warning, when the pool has none.
    bool AcquireRenderTargets();
    void ReleaseRenderTargets();
    // Draws the frame's ground casters into the ground map seen from the sun (when the pass is
    // wanted and the map is held); the casters drawn.
    int32_t RenderGroundShadows();
    pmTexture* GetGroundShadowTexture() const { return m_groundTexture; }
    // The soft circle a caster without a buffer leaves in the ground map: the texture "ShadowCircle"
    // (the shadow's cover in its red channel), the mission's common pack's, looked up by name and
    // not held (null while no pack has it); the ground pass draws the circle itself without it.
    static pmTexture* GetCircleTexture();
    // Developer overlay on the viewport being rendered (pixels): the shadow buffers in use, at most
    // four, as 128-pixel squares at (128, 128), (256, 128), (128, 256) and (256, 256), and, when
    // this frame's ground pass drew and its map is still held, the ground map at (384, 128). The
    // squares drawn.
    int32_t DrawDebug();
    // The world to the ground map's texture space (set by the ground pass).
    const maMatrix4x4& GetWorldToGroundMap() const { return m_worldToGround; }
    // The sun's direction the frame's casters were chosen with.
    const maVector3D& GetLightDirection() const { return m_lightDirection; }

    // A plane over the ground this frame: where it is, its radius and fade, its buffer's record.
    struct GroundCaster
    {
        maVector3D position;
        float radius;
        float fade;
        int32_t record;
    };
    const std::vector<GroundCaster>& GetGroundCasters() const { return m_ground; }
    const std::vector<gfxSwarmPlaneShadowCandidate>& GetCandidates() const { return m_candidates; }
    const gfxSwarmPlaneShadow& GetShadow(int32_t index) const { return m_shadows[size_t(index)]; }

private:
    void DestroyRecords();
    // Binds the atlas with its depth target and clears both; false without them.
    bool BeginAtlas();
    void EndAtlas();
    static void OnDeviceLost(void* user);
    static void OnDeviceReset(pmRenderControl* control, uint32_t width, uint32_t height, void* user);

    std::vector<gfxSwarmPlaneShadow> m_shadows;
    std::vector<const gfxSwarmPlaneShadowCaster*> m_chosen;  // each record's caster this frame
    std::vector<gfxSwarmPlaneShadowCandidate> m_candidates;
    int32_t m_capacity = 0;
    int32_t m_inUse = 0;
    bool m_frontEndQuality = false;
    bool m_groundPass = false;
    float m_groundFade = 0.0f;
    bool m_selfShadows = false;
    bool m_callbacks = false;
    // The atlas: its viewport, the pool's colour and depth targets, its size; open while drawn.
    pmViewport* m_atlasViewport = nullptr;
    pmTexture* m_atlas = nullptr;
    pmTexture* m_atlasDepth = nullptr;
    uint32_t m_atlasWidth = 0;
    uint32_t m_atlasHeight = 0;
    bool m_atlasOpen = false;
    pmShader* m_weaponShader = nullptr;  // "ShadowBuffer", loaded with the first buffer drawn
    bool m_weaponShaderTried = false;
    std::vector<GroundCaster> m_ground;
    maVector3D m_lightDirection = maVector3D(0.0f, -1.0f, 0.0f);
    maMatrix4x4 m_worldToGround = maMatrix4x4_Identity;
    pmViewport* m_groundViewport = nullptr;
    pmTexture* m_groundTexture = nullptr;
    pmShader* m_copyShader = nullptr;  // "ShadowBufferCopy", loaded with the first ground pass
    bool m_copyShaderTried = false;
    bool m_groundDrawn = false;            // the ground pass drew into the map held now
};

// The ground map's size and the share of the sunlight a plane's ground shadow takes away.
constexpr uint32_t gfxSwarmPlaneShadow_GroundMapSize = 1024;
constexpr float gfxSwarmPlaneShadow_GroundStrength = 0.55f;
// A world point's place in a ground map: the sun's orthographic view of the casters' bounds
// (across the light, each caster's radius around it), as world to texture space (bias 0.5, -0.5;
// 0.5, 0.5). Identity without casters.
maMatrix4x4 gfxSwarmPlaneShadow_GroundView(const maVector3D& lightDirection,
                                           const std::vector<gfxSwarmPlaneShadowManager::GroundCaster>& casters);

// The render-target pool's entries of the plane shadows: the buffers' atlas, its depth target
// (taken while the buffers draw) and, in game, the ground map.
void gfxSwarmPlaneShadow_DescribeTargetPool(std::vector<pmRenderTargetPoolEntry>* entries, bool frontEndQuality);
