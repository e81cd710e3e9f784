#pragma once
// The rendering half of a running mission, second base of the in-game focus object: the shadow
// job batch "ShadowJobBatch" and the frame's render passes in their fixed order. The passes belong
// to the rendering subsystems; here are their order, their conditions and their labels. Every
// step is named (profiling scope and the step recorder), empty where its piece does not exist yet,
// so that the pieces fill the steps in place. The next simulation batch is kicked once a frame,
// in the middle of the scene pass, after the shadow results are consumed.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Job/JOB_Wait.h"
#include "Maths/MA_Matrix.h"

class JobBatch;
struct pmViewport;
struct meShadowJobData;

// The shadow casters of a frame: bit 1 cityscape, bit 2 terrain, bit 4 landmarks.
constexpr uint32_t meShadowCaster_Cityscape = 1;
constexpr uint32_t meShadowCaster_Terrain = 2;
constexpr uint32_t meShadowCaster_Landmarks = 4;
// The frame's caster mask: the global mask without the cityscape or terrain when they are off.
uint32_t meInGameCommon_ShadowCasterMask(uint32_t globalMask, bool cityscapeEnabled, bool terrainEnabled);
// The shadow fade near the ground: 1, unless the ground below the camera is under 1000 and the
// camera above it by less than the fade height; then the altitude over the fade height, at least
// the minimum fade.
float meInGameCommon_ShadowFade(float groundHeight, float cameraHeight, float fadeHeight, float minimumFade);
// The fade's settings: its height over terrain that casts, over other ground, the least fade,
// and the shadow distance as a share of the shadows' depth range.
constexpr float meShadowFade_TerrainHeight = 50.0f;
constexpr float meShadowFade_Height = 100.0f;
constexpr float meShadowFade_Minimum = 0.25f;
constexpr float meShadowFade_DistanceFactor = 1.0f;

// The renderer's per-mission timing values back to their start: the water's and the sea's
// animation clocks and flow, the clouds' frame counters and impostors (a mission started or
// started again draws its first frame alike).
void meInGameCommon_ResetMissionTiming();

class aiAceKillZone;

// The ace-kill zone as the frame's kill-zone step draws it (developer option "drawAceKillZone"):
// the target group's extents across the view as a red ellipse round its centroid (the camera's
// right and up axes), each aircraft in range a white box of half-size 1, the current target's a
// yellow one. Nothing without an aircraft in range. The shapes drawn (the ellipse and the boxes).
int32_t meInGameCommon_DrawAceKillZone(const aiAceKillZone& zone, const maMatrix4x4& camera);

// The full-screen passes' switches from the player's post-processing settings: one per pass kind
// (monochrome to depth of field, in the passes' order), vignetting, glare and bloom; a pass whose
// quality is 0 is left out of the chain. Without settings every pass is on.
struct gfxFullScreenQuality;
class meGraphicsSettings;
gfxFullScreenQuality meInGameCommon_FullScreenQuality(const meGraphicsSettings* settings);

class meInGameCommon
{
public:
    meInGameCommon();
    virtual ~meInGameCommon();
    meInGameCommon(const meInGameCommon&) = delete;
    meInGameCommon& operator=(const meInGameCommon&) = delete;

    // Overridden by the focus object: starts the next frame's simulation jobs.
    virtual void KickSimulation(float) {}

    // From the world step, while the world is visible.
    void PrepareShadowJobs(pmViewport* mainViewport);
    // The frame's passes (between the device's begin and end of scene).
    void RenderFrame(bool paused, float timeStep);
    void FlushParticleCompositor();

    JobBatch* GetShadowBatch() const { return m_shadowBatch.get(); }
    bool IsShadowBatchKicked() const { return m_shadowKicked; }
    // The shadow casters of the frame (set when its shadow jobs are prepared).
    uint32_t GetShadowCasterMask() const { return m_casterMask; }
    // The broken-off parts' nodes the last shadow pass drew into the cascades (all splits).
    int32_t GetChunkShadowNodes() const { return m_chunkShadowNodes; }
    // Vehicle and train instances the last shadow step drew into the splits (all splits summed).
    int32_t GetVehicleShadowDraws() const { return m_vehicleShadowDraws; }
    // The ground vehicles' shadow blobs the frame's scene drew.
    int32_t GetVehicleGroundShadows() const { return m_vehicleGroundShadows; }
    // The deferred lights (point and fire lights) and fog volumes the frame drew over its scene.
    int32_t GetLightsDrawn() const { return m_lightsDrawn; }
    int32_t GetFogVolumesDrawn() const { return m_fogVolumesDrawn; }

    // Tests and tools: the names of the steps as they run (null stops recording).
    static void SetStepRecorder(std::vector<std::string>* recorder);
    // Drawings over the lit scene after the kill zones, before the HUD's scene pass: the entities'
    // hook, then the global one (each with its user value; null: none). Higher floors and
    // developer tools install them.
    using DrawHook = void (*)(void* user);
    static void SetEntityDrawHook(DrawHook hook, void* user);
    static void SetGlobalDrawHook(DrawHook hook, void* user);
    // Records a step (the world step names its steps through it too).
    static void Step(const char* name);
    // The render device's main viewport, null without one.
    static pmViewport* MainViewport();

protected:
    void DoOffscreenRender(pmViewport* viewport, float timeStep, bool composite);
    void RenderSeaNormalMap();
    void RenderScene(pmViewport* viewport);
    // The lit emitters' buffers drawn and the main view's effects submitted, once a frame.
    void PreDrawParticles();
    // The particles' phase 1, then the end of the frame's particle pass.
    void DrawParticlesPhase1();
    // Over the scene image in the viewport being rendered: the deferred lights, the fog volumes,
    // then the water (its refraction copied from the viewport, or from the scene buffer when given
    // and the viewport's colour cannot be read).
    void DrawSceneLightsAndWater(pmViewport* viewport, pmViewport* sceneBuffer);
    void ProcessShadowJobResults();
    void GenerateShadows();
    // Waits for a kicked shadow batch and empties it; nothing when it was not kicked.
    void FinishShadowJobs();
    void RenderHud(bool paused);
    // Adds the frame's shadow fit job ("GFX_ShadowFrustumJob") to the shadow batch, its data the
    // casters of the view (true when there is a scene shadow switched on and so a job); the
    // city's splits set to the scene shadow's split views.
    bool QueueShadowFit(pmViewport* viewport);
    // The casters' culls of the four splits, in a list after the fit job's signal: terrain
    // tiles and the city's blocks, each reading the fitted cascades when it runs.
    void QueueShadowCasterCulls();
    // The fit's results taken by the scene shadow and its split views (true when something cast).
    bool TakeShadowFit();

private:
    std::unique_ptr<JobBatch> m_shadowBatch;
    // Set by the shadow batch's last list; its wait is fatal after the job system's event limit.
    JobEvent m_shadowEvent;
    bool m_shadowKicked = false;
    bool m_shadowsActive = false;
    bool m_splitsFitted = false;
    std::unique_ptr<meShadowJobData> m_shadowJob;
    bool m_planeShadowsDrawn = false;
    uint32_t m_casterMask = 0;
    int32_t m_chunkShadowNodes = 0;
    int32_t m_vehicleShadowDraws = 0;
    int32_t m_vehicleGroundShadows = 0;
    int32_t m_lightsDrawn = 0;
    int32_t m_fogVolumesDrawn = 0;
    bool m_particlesPreDrawn = false;
};
