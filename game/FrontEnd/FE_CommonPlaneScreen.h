#pragma once
// The live view of one aircraft behind a front-end movie: the second base of the screens that
// show a plane. The derived screen asks for a plane by name (SetPlane) and calls Update and Render
// from its own hooks. A new request is loaded 0.2 s after the old plane was released, so scrolling
// quickly through planes loads only the last one; the plane then flies in from its record's start
// to its end position and keeps rocking and bobbing.
//
// The plane's model, its swarm instance and its drawing go through hooks the graphics side sets
// (muloCommonPlaneScreen_SetModelHooks); without them the view keeps the plane's records, its
// flight path and its background image and draws no model.

#include <cstdint>
#include <memory>

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"
#include "String/CR_String.h"

class feSelectablePlane;

// The swarm side of the view: start loading a model (false: none could be made), whether it has
// finished streaming, place it with a matrix, release it, whether the release has finished.
struct muloPlaneModelHooks
{
    bool (*load)(const char* name);
    bool (*streamed)();
    void (*place)(const maMatrix4x4& matrix);
    void (*release)();
    bool (*released)();
};
void muloCommonPlaneScreen_SetModelHooks(const muloPlaneModelHooks* hooks);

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
    enum PlaneState : int32_t
    {
        Plane_Start = 0,
        Plane_Load = 1,
        Plane_Streaming = 2,
        Plane_Place = 3,
        Plane_Shown = 4,
        Plane_Releasing = 5,
    };

    muloCommonPlaneScreen();
    virtual ~muloCommonPlaneScreen();

    void SetPlane(const char* name);
    // One frame of loading and presenting (dt: the frame time).
    void Update(float dt);
    void Render();

    // The record of the name in "global/metagame/planes", else (with a warning) the folder's first.
    static feSelectablePlane* FindSelectablePlane(const char* name);
    // The largest 16:9 size inside the given one, rounded to the nearest pixel.
    static void FitToWidescreen(int32_t& width, int32_t& height);
    // The swarm weapon slot of a weapon kind.
    static int32_t WeaponSlotOfKind(int32_t kind);

    const crString& GetRequestedPlane() const { return m_requested; }
    const crString& GetLoadedPlane() const { return m_loaded; }
    int32_t GetPlaneState() const { return m_planeState; }
    bool IsPresented() const { return m_presented; }
    const muloPlanePresentation* GetPresentation() const { return m_presentation.get(); }
    const crString& GetBackgroundImage() const { return m_background; }
    // How many model loads were started (tests).
    uint32_t GetLoadCount() const { return m_loads; }

private:
    void UnloadPlane();
    void LoadPlaneModel(const char* name);
    bool UpdatePlaneLoading();
    void SetupPlaneInstance();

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
};
