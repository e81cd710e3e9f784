#pragma once
// The live view of one aircraft behind a front-end movie: the second base of the screens that
// show a plane. The derived screen asks for a plane by name (SetPlane) and calls Update and Render
// from its own hooks. A new request is loaded 0.2 s after the old plane was released, so scrolling
// quickly through planes loads only the last one; the plane then flies in from its record's start
// to its end position and keeps rocking and bobbing.
//
// The plane's model, its swarm instance and its drawing go through hooks the game sets
// (muloCommonPlaneScreen_SetModelHooks, the plane renderer's model of FE_PlaneViewModel); without
// them the view keeps the plane's records, its flight path and its background image and draws no
// model. The view draws into its own viewport (its targets from the render-target pool: the
// colour target multisampled in anti-aliasing modes 3 and 4), whose colour is then laid over the
// screen before the movie goes on top.
//
// The view's world (the weapon system with its sound off and a swarm weapon for every weapon spec
// with a model) is made at the view's first update and goes with the view.
//
// With the game's sound on, the shown plane's engine plays (the front-end sound manager's engine
// sample of the plane's kind, taken through hooks the sound side sets), fading in over 1 s once
// the plane is placed; the engine of the plane before fades out over 1.5 s.

#include <cstdint>
#include <memory>
#include <vector>

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"
#include "PM_RenderTargetPool.h"
#include "String/CR_String.h"

class feSelectablePlane;
class slScene;
struct pmTexture;
struct pmViewport;
namespace SNV
{
class Sample;
class SoundProperties;
}

// A weapon hung on the shown plane: its weapon spec's index (the swarm weapon's id), the plane's
// weapon point and the swarm weapon slot (the point's category).
struct muloPlaneWeapon
{
    int32_t spec;
    int32_t point;
    int32_t slot;
};

// The swarm side of the view: start loading a model (false: none could be made), whether it has
// finished streaming, place it with a matrix, release it, whether the release has finished, draw
// the shown model into the current viewport, and hang this frame's weapons on it; then the shared
// resources every plane needs (the crew): one step of their loading (true once they are ready)
// and their release when the view goes (the last four may be null: no weapons, no resources).
struct muloPlaneModelHooks
{
    bool (*load)(const char* name);
    bool (*streamed)();
    void (*place)(const maMatrix4x4& matrix);
    void (*release)();
    bool (*released)();
    void (*draw)();
    void (*attach)(const muloPlaneWeapon* weapons, uint32_t count);
    bool (*loadResources)();
    void (*releaseResources)();
    // The shown plane's self-shadow buffer drawn from the light (its direction from the sun); null:
    // the plane is drawn in full sun.
    void (*shadow)(const maVector3D& lightDirection);
};
void muloCommonPlaneScreen_SetModelHooks(const muloPlaneModelHooks* hooks);
// "CacheTerrain": the planet environment (made when there is none) makes the current mission's
// terrain and is held for the mission; the plane screens light their planes with it and leave it
// standing, the mission's load takes it over.
void muloCommonPlaneScreen_CacheTerrain();

// What the view's engine sound needs of the game's sound: the engine sample record of a kind
// (muloCommonPlaneScreen::Engine_*; null: none) and the volume of sound category 0.
struct muloPlaneEngineSoundHooks
{
    SNV::SoundProperties* (*engineProperties)(int32_t kind);
    float (*effectsVolume)();
};
void muloCommonPlaneScreen_SetEngineSoundHooks(const muloPlaneEngineSoundHooks* hooks);

// The fly-in: ease-out from start to end over the fly-in time, a slow roll and a bob on top.
struct muloPlanePresentation
{
    static constexpr float kRockFrequency = 0.5f;
    static constexpr float kRockAmplitude = 0.1f;
    static constexpr float kBobFrequency = 0.5f;
    static constexpr float kBobAmplitude = 0.25f;

    muloPlanePresentation(const maVector3D& start, const maVector3D& end, float flyInTime);
    // Advances by dt and gives the plane's matrix.
    maMatrix4x4 Update(float dt);
    // The eased share of the way (0..1) at the elapsed time; a fly-in time of 0 or less arrives at once.
    float Progress() const;

    float elapsed = 0.0f;
    float flyInTime;
    maVector3D startPosition;
    maVector3D endPosition;
    maMatrix4x4 baseOrientation;
};

class muloCommonPlaneScreen
{
public:
    static constexpr float kSwitchPause = 0.2f;
    static constexpr float kWidescreen = 1.7777778f;
    // Colour targets 0-3, depth and stencil.
    static constexpr uint32_t kClearFlags = 126;
    static constexpr float kFieldOfView = 0.785398f;
    enum PlaneState : int32_t
    {
        Plane_Start = 0,
        Plane_Load = 1,
        Plane_Streaming = 2,
        Plane_Place = 3,
        Plane_Shown = 4,
        Plane_Releasing = 5,
    };

    // The engine sample records, in the front-end sound manager's order (slots 13, 14, 15).
    enum EngineKind : int32_t
    {
        Engine_Jet = 0,
        Engine_Fighter = 1,
        Engine_Bomber = 2,
        Engine_Count = 3,
        Engine_None = -1,
    };
    static constexpr float kEngineFadeIn = 1.0f;
    static constexpr float kEngineFadeOut = 1.5f;

    muloCommonPlaneScreen();
    virtual ~muloCommonPlaneScreen();

    void SetPlane(const char* name);
    // One frame of loading and presenting (dt: the frame time).
    void Update(float dt);
    // The same with the time manager's frame time at its game scale.
    void Update();
    // The view into its own viewport, laid over the current one (nothing without a device).
    void Render();

    // The own viewport at the size for the anti-aliasing mode (multisampled in modes 3 and 4); a
    // pool that has no matching targets is logged and the viewport kept without them.
    void CreateAAViewport(int32_t mode, int32_t width, int32_t height);
    void ReleaseAAViewport();
    pmViewport* GetViewport() const { return m_viewport; }
    // The view's scene renderer (made with the services): phase 0 the opaque draws near to far,
    // phase 1 the blended ones far to near; null before the services are ready.
    const slScene* GetScene() const { return m_scene.get(); }
    // The view's camera: at the origin looking down the axis the planes fly in along.
    const maMatrix4x4& GetCameraMatrix() const { return m_camera; }
    bool OwnsGameCamera() const { return m_ownsCamera; }
    // The view's world: made once, at the first update.
    bool AreServicesReady() const { return m_ready; }
    void SetDrawBackground(bool draw) { m_drawBackground = draw; }
    pmTexture* GetBackgroundTexture() const { return m_backgroundTexture; }

    // The record of the name in "global/metagame/planes", else (with a warning) the folder's first.
    static feSelectablePlane* FindSelectablePlane(const char* name);
    // The largest 16:9 size inside the given one, rounded to the nearest pixel.
    static void FitToWidescreen(int32_t& width, int32_t& height);
    // The swarm weapon slot of a weapon kind.
    static int32_t WeaponSlotOfKind(int32_t kind);
    // Per weapon group of the plane's swarm record (its own, else "default", with a warning; none
    // without either), the points whose weapon has a model and is known to the weapon system.
    static std::vector<std::vector<muloPlaneWeapon>> BuildWeaponList(const char* name);
    const std::vector<std::vector<muloPlaneWeapon>>& GetWeaponList() const { return m_weapons; }

    const crString& GetRequestedPlane() const { return m_requested; }
    const crString& GetLoadedPlane() const { return m_loaded; }
    int32_t GetPlaneState() const { return m_planeState; }
    bool IsPresented() const { return m_presented; }
    const muloPlanePresentation* GetPresentation() const { return m_presentation.get(); }
    // The plane presented and flown into its place (the screens' shots wait for it).
    bool IsPlaneInPlace() const
    {
        return m_presented && (m_presentation == nullptr || m_presentation->Progress() >= 1.0f);
    }
    const crString& GetBackgroundImage() const { return m_background; }
    // How many model loads were started (tests).
    uint32_t GetLoadCount() const { return m_loads; }
    // The engine kind of a plane's engine event ("TrwSounds/Plane/Player_Engine/FighterA/FighterA"
    // and its jet and bomber twins; Engine_None for any other).
    static int32_t EngineKindOf(const char* eventName);
    SNV::Sample* GetEngineSound() const { return m_engine; }
    SNV::Sample* GetPreviousEngineSound() const { return m_previousEngine; }
    float GetEngineFadeIn() const { return m_fadeIn; }
    float GetEngineFadeOut() const { return m_fadeOut; }

private:
    void CreatePlaneServices();
    void DestroyPlaneServices();
    void LoadPlaneImage();
    void UnloadPlane();
    void LoadPlaneModel(const char* name);
    bool UpdatePlaneLoading();
    void SetupPlaneInstance();
    void AttachWeapons();
    void StartEngineSound(const char* name);
    void UpdateEngineSounds(float dt);
    void ReleaseEngineSounds();
    void TakeCamera();
    void GiveCameraBack();
    void UpdateCamera(float dt);
    // The scene's entry of the plane: the model's draw.
    static void DrawPlaneEntry(void* user, int32_t argument);

    crString m_requested;
    crString m_loaded;
    crString m_background;
    std::unique_ptr<muloPlanePresentation> m_presentation;
    int32_t m_planeState = Plane_Start;
    bool m_hasInstance = false;
    bool m_presented = false;
    bool m_switchPause = false;
    float m_switchTimer = 0.0f;
    uint32_t m_loads = 0;
    bool m_ready = false;
    bool m_ownsWeaponSystem = false;
    bool m_ownsEnvironment = false;
    bool m_ownsShadows = false;
    std::unique_ptr<slScene> m_scene;
    bool m_drawBackground = true;
    pmTexture* m_backgroundTexture = nullptr;
    pmViewport* m_viewport = nullptr;
    pmRenderTargetRequest m_targetRequest{};
    pmRenderTargetSet m_targets{};
    float m_aspectRatio = kWidescreen;
    // The game camera in its cutscene mode (slot 12) when the camera system runs; the view's
    // camera matrix comes from it, else the view keeps its own fixed camera.
    bool m_ownsCamera = false;
    int32_t m_previousCamera = -1;
    float m_cameraAspect = kWidescreen;
    float m_cameraNear = 1.0f;
    maMatrix4x4 m_camera = maMatrix4x4_Identity;
    std::vector<std::vector<muloPlaneWeapon>> m_weapons;
    std::vector<muloPlaneWeapon> m_attached;
    // The engine sounds.
    bool m_sound = false;
    SNV::SoundProperties* m_engineRecords[Engine_Count] = {};
    SNV::Sample* m_engine = nullptr;
    SNV::Sample* m_previousEngine = nullptr;
    float m_fadeIn = kEngineFadeIn;
    float m_fadeOut = kEngineFadeOut;
};
