/*
 * Shows one game asset at a time in an otherwise empty world, with a camera that circles it or
 * flies free. The flow node prepares memory pools and rendering, creates the focus object and puts
 * it on the focus stack; the focus object registers a database object whose LoadAsset method leads
 * back to it. Loading releases the shown asset, classifies the path, creates the asset and sets
 * the camera's distance. After that a frame runs input, camera, asset update and drawing, in that
 * order. Flags and pointers record what was created, so that a half-finished load and the final
 * teardown go through the same release code. The event log is shared by the whole file and
 * outlives the focus object.
 */
#include "Metagame/ME_AssetViewer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <thread>

#include "AI/Sequences/AI_CutsceneManager.h"
#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_MemoryPoolTypes.h"
#include "Core/CO_TimeManager.h"
#include "Database/DB_Folder.h"
#include "Database/DB_MethodType.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_Registration.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "FileIO/FI_FileSystem.h"
#include "GameFlow/FW_FocusStack.h"
#include "GFX_RenderDevice.h"
#include "Collision/CN_CollisionModelPrototype.h"
#include "Graphics/Cameras/GFX_FullScreenPasses.h"
#include "Cityscape/SL_CityScape.h"
#include "Graphics/Environmental/GFX_CityScape.h"
#include "Graphics/Environmental/GFX_Environment.h"
#include "Graphics/Scene/Environmental/GFX_LandMarks.h"
#include "Graphics/Environmental/GFX_PlanetEnvironment.h"
#include "Graphics/GFX_AAManager.h"
#include "Graphics/GFX_MissionLights.h"
#include "Graphics/GFX_RenderBuffer.h"
#include "Metagame/ME_GraphicsSettings.h"
#include "Metagame/InGame/ME_InGameCommon.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorIndex.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorShip.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorVehicle.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmManager.h"
#include "Graphics/Swarms/GFX_SwarmPlanePass.h"
#include "Graphics/Scene/Swarms/GFX_SwarmPlaneRegistry.h"
#include "Graphics/Swarms/GFX_SwarmPlaneRender.h"
#include "Graphics/Swarms/GFX_SwarmPropellerDraw.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Graphics/Collision/Swarms/GFX_SwarmPlaneLOD.h"
#include "Graphics/Collision/Swarms/GFX_SwarmPropellerPrototype.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorPlaneProperties.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmTexturePacks.h"
#include "Input/SignalManager/CTL_InputData.h"
#include "Input/TW_InputManager.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/ME_MissionSwarmActors.h"
#include "PM_RenderControl.h"
#include "PM_Viewport.h"
#include "SL_Camera.h"
#include "SL_CameraManipulators.h"
#include "StandardGame/SG_SlewCamera.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"

// ---- The database object ----

namespace
{
// Bridges a database method call to the focus object. A true result means the arguments were
// accepted, not that an asset appeared: the focus object's LoadAsset returns nothing and reports
// its failures to the log.
class avLoadAssetMethod : public dbMethodType
{
public:
    avLoadAssetMethod() : dbMethodType("LoadAsset", 1) { SetParameterKinds(k_kinds); }
    bool Invoke(dbNamedObject* object, const dbMethodArguments& arguments) const override
    {
        auto* viewer = dynamic_cast<gfxAssetViewer*>(object);
        // The kind has to be tested before the value is used, because the static_cast below does
        // not check what the pointer refers to. An object of another class turns into null in the
        // dynamic_cast and is refused here as well.
        if (viewer == nullptr || arguments.count < 1 || arguments.entries[0].kind != dbAttributeKind_CrString ||
            arguments.entries[0].value == nullptr)
            return false;
        const crString& path = *static_cast<const crString*>(arguments.entries[0].value);
        // A string without text keeps the shown asset.
        if (path.c_str() == nullptr || path.c_str()[0] == '\0')
            return false;
        // The back pointer is set by the focus object's constructor and cleared by its destructor.
        // Without it the call is still answered with true and has no effect.
        if (viewer->viewer != nullptr)
            viewer->viewer->LoadAsset(path.c_str());
        return true;
    }

private:
    static constexpr int32_t k_kinds[1] = {dbAttributeKind_CrString};
};

// Places that empty this vector push the global pool and swap with an empty temporary. The
// temporary takes the old buffer and frees it before the pool is popped again, whereas clear()
// would empty the vector but keep its capacity.
std::vector<std::string> s_avEvents;

// The log outlives the viewer's pools.
void AvRecord(const std::string& event)
{
    // Both the growth of the vector and the characters of the new string are allocated between
    // push and pop, so an event may be recorded while another pool is current.
    coMemoryPools::PushPool(coMemoryPoolType_Global);
    s_avEvents.emplace_back(event.c_str());
    coMemoryPools::PopPool(coMemoryPoolType_Global);
}

// The frame time: the time manager's scale times its fixed step.
float AvFrameTime()
{
    // Follows slow motion and pause. With a scale of 0.5 and a step of 1/30 s the result is 1/60
    // s; with a scale of 0 it is 0, and the orbit stands still. Without a time manager a plain
    // 1/30 s is used.
    const coTimeManager* time = coTimeManager::GetInstance();
    return time != nullptr ? time->GetCurrentScale(coTimeScale_Simulation) * time->GetTimeStep() : 1.0f / 30.0f;
}

// Keeps a memory pool current for the length of a scope. The destructor pops it on early returns
// too, which CreateAsset relies on for its many failure exits. A negative pool number means no
// pool, and then neither push nor pop happens.
class AvPool
{
public:
    explicit AvPool(int32_t pool) : m_pool(pool)
    {
        if (m_pool >= 0)
            coMemoryPools::PushPool(m_pool);
    }
    ~AvPool()
    {
        if (m_pool >= 0)
            coMemoryPools::PopPool(m_pool);
    }
    // A copy would pop the same pool a second time and unbalance the pool stack.
    AvPool(const AvPool&) = delete;
    AvPool& operator=(const AvPool&) = delete;

private:
    int32_t m_pool;
};

// The camera the landmarks are seen from: the viewer's, while it shows a landmark.
const slCamera* s_avLandmarkCamera = nullptr;

// Position and field of view come from the viewer's camera, while the matrix and the culling
// planes come from the viewport passed in, so the two callers below differ just in that viewport.
// A false result leaves the view untouched. Without a visibility volume the planes keep what the
// caller had put there.
bool AvLandmarkView(gfxLandMarkView* view, pmViewport* viewport)
{
    if (s_avLandmarkCamera == nullptr || viewport == nullptr)
        return false;
    s_avLandmarkCamera->GetPosition(&view->position);
    view->verticalFov = s_avLandmarkCamera->GetFieldOfView();
    view->viewMatrix = pmViewport_GetViewMatrix(viewport);
    if (const pmVisibilityVolume* volume = pmViewport_GetVisibilityVolume(viewport))
        view->planes = pmVisibilityVolume_GetPlanes(volume);
    return true;
}

// Uses the viewport the camera was last given. The null test is needed here although
// AvLandmarkView has its own, because the argument is evaluated before that function runs.
bool AvMainLandmarkView(gfxLandMarkView* view)
{
    return AvLandmarkView(view, s_avLandmarkCamera != nullptr ? s_avLandmarkCamera->GetViewport() : nullptr);
}

// Takes whichever viewport is on top of the stack at the moment of the call, so the view follows
// the pass being drawn.
bool AvDrawLandmarkView(gfxLandMarkView* view)
{
    return AvLandmarkView(view, pmViewportStack_GetTop());
}

// The kind's value is the index into the table, so the names must stay in the order of the kinds,
// with the none entry last. A kind added to the enumeration needs its name at the same place.
// Values outside the range give "none".
const char* AvKindName(int32_t kind)
{
    static const char* const kNames[] = {"cityscape building", "landmark", "city", "ship", "vehicle",
                                         "train", "spotlight", "flak gun", "plane", "none"};
    return kind >= 0 && kind <= meAssetKind_None ? kNames[kind] : "none";
}
} // namespace

DB_REGISTRATION_BODY(gfxAssetViewer, "gfxAssetViewer", dbCreateOf<gfxAssetViewer>(), &dbClass_Destroy<gfxAssetViewer>,
                     dbReg.template Base<dbNamedObject>())
{
    // The method belongs to the type and not to one instance; gfxAssetViewer_CallLoadAsset looks
    // it up by name through the object's type.
    dbReg.GetType()->AddMethod(new avLoadAssetMethod());
}

dbObjectType* gfxAssetViewer::GetStaticObjectType()
{
    return dbClassTypeCache<gfxAssetViewer>::Get();
}

// Wraps a plain path in a one-argument call. A null path becomes an empty string, which the method
// refuses, so the result is false and the shown asset stays. The argument list holds the address
// of the local string, so the string has to live until the call returns.
bool gfxAssetViewer_CallLoadAsset(dbNamedObject* object, const char* path)
{
    crString text(path != nullptr ? path : "");
    dbMethodArguments arguments;
    arguments.Add(dbAttributeKind_CrString, &text);
    return gfxAssetViewer_CallLoadAsset(object, arguments);
}

bool gfxAssetViewer_CallLoadAsset(dbNamedObject* object, const dbMethodArguments& arguments)
{
    if (object == nullptr)
        return false;
    // The method's own answer (the type's CallMethod answers only whether it found one).
    const dbMethodType* method = object->GetObjectType()->FindMethod("LoadAsset");
    return method != nullptr && method->Invoke(object, arguments);
}

// Hands out the live vector, not a copy. It is emptied when a focus object is constructed and
// again when the flow node deactivates, so references to its entries do not last beyond that, nor
// beyond the next recorded event that makes it grow.
std::vector<std::string>& meAssetViewer_GetEventLog()
{
    return s_avEvents;
}

// ---- The camera ----

namespace
{
// Around the fixed target at a distance the asset's size sets, turning slowly.
class avOrbitManipulator : public slCameraUpdateManipulator
{
public:
    // Places the camera on a sphere around the target. The yaw grows by 0.35 rad per second, a
    // full turn in about 18 s. The pitch is fixed at 0.3 rad: at a distance of 20 the camera is 20
    // * sin(0.3) = 5.9 above the target and 20 * cos(0.3) = 19.1 away horizontally, which together
    // give 20 again.
    void Update(slCamera*, float frameTime, slCameraContext* context) override
    {
        m_yaw += frameTime * 0.35f;
        const maVector3D at = target != nullptr ? target->GetPosition() : maVector3D(0.0f, 0.0f, 0.0f);
        const float pitch = 0.3f;
        slCameraLookAt look;
        look.target = maVector4D(at.x, at.y, at.z, 1.0f);
        look.position = maVector4D(at.x + std::sin(m_yaw) * std::cos(pitch) * distance,
                                   at.y + std::sin(pitch) * distance,
                                   at.z + std::cos(m_yaw) * std::cos(pitch) * distance, 1.0f);
        look.up = maVector4D(0.0f, 1.0f, 0.0f, 0.0f);
        context->SetLookAt(look, true);
        context->ToMatrix();
    }

    // Not owned: the focus object holds the target and moves it to the middle of a city. Null
    // makes the orbit turn around the origin.
    const FixedTarget* target = nullptr;
    float distance = 20.0f;

private:
    float m_yaw = 0.6f;
};
} // namespace

// The viewer's camera record: the camera system's first camera (a camera of its own without
// one) on the main viewport, run by the orbit manipulator or by the slew camera: the game's
// developer slew camera (its keys, the engine's slew manipulator) on an engine camera, else an
// engine slew manipulator of its own. The engine camera's settings come back when it goes.
class meAssetViewerCamera
{
public:
    // Picks the camera first and then derives from that choice whether it belongs to the engine.
    // The flag decides later which of the two slew cameras is used.
    explicit meAssetViewerCamera(const FixedTarget* target)
        : m_camera(slCamera_GetCount() > 0 ? slCamera_Get(0) : &m_own), m_engine(m_camera != &m_own)
    {
        m_orbit.target = target;
        // The five settings are read before the lines below overwrite them, since the destructor
        // gives them back to a camera that may live on after the viewer.
        m_saved.viewport = m_camera->GetViewport();
        m_saved.stream = m_camera->GetManipulatorStream();
        m_saved.fieldOfView = m_camera->GetFieldOfView();
        m_saved.nearPlane = m_camera->GetNearPlane();
        m_saved.farPlane = m_camera->GetFarPlane();
        m_camera->SetFieldOfView(0.9f);
        m_camera->SetNearPlane(0.5f);
        m_camera->SetFarPlane(20000.0f);
        m_camera->SetManipulatorStream(&m_orbit);
        if (m_engine)
            sgSlewCamera_SetCamera(m_camera);
    }
    ~meAssetViewerCamera()
    {
        // Stopping the slew camera first makes the saved manipulator the last one set on the
        // camera, whatever the deactivation does to it.
        if (m_engine && sgSlewCamera_IsActive())
            sgSlewCamera_Deactivate();
        m_camera->SetManipulatorStream(m_saved.stream);
        m_camera->SetViewport(m_saved.viewport);
        m_camera->SetFieldOfView(m_saved.fieldOfView);
        m_camera->SetNearPlane(m_saved.nearPlane);
        m_camera->SetFarPlane(m_saved.farPlane);
    }
    // m_camera may point at m_own, and the camera in turn at m_orbit or m_slew. A copy would
    // therefore refer to the insides of the object it came from, and its destructor would restore
    // the settings a second time.
    meAssetViewerCamera(const meAssetViewerCamera&) = delete;
    meAssetViewerCamera& operator=(const meAssetViewerCamera&) = delete;

    // The slew camera is moved before the camera itself, so the frame uses its newest position.
    // The rest needs a viewport and is left out without one.
    void Update(float frameTime, pmViewport* viewport)
    {
        if (m_engine && sgSlewCamera_IsActive())
            sgSlewCamera_Update(frameTime);
        if (viewport == nullptr)
            return;
        m_camera->SetViewport(viewport);
        const pmViewportRect rect = pmViewport_GetViewportRect(viewport);
        // The test avoids a division by zero and keeps the former ratio for an empty rectangle. A
        // viewport of 1920 by 1080 gives 1.78. The projection is forced afterwards, so that it is
        // built from the new ratio.
        if (rect.width > 0 && rect.height > 0)
            m_camera->SetAspectRatio(float(rect.width) / float(rect.height));
        m_camera->ForceProjection(0);
        m_camera->Update(frameTime);
    }
    // Switches what drives the camera. Returning to the orbit does not continue from the slew
    // camera's place: m_orbit keeps its own yaw while it is detached, and the camera goes back to
    // the circle at that angle.
    void UseOrbit(bool orbit)
    {
        if (orbit)
        {
            if (m_engine && sgSlewCamera_IsActive())
                sgSlewCamera_Deactivate();
            m_camera->SetManipulatorStream(&m_orbit);
            return;
        }
        // The slew camera goes on from where the orbit left it.
        slCameraFrame frame;
        // The pose has to be read while the orbit is still attached. The orbit's distance goes
        // along as the target distance, so the slew camera starts out with the asset at its focus.
        frame.matrix = m_camera->GetCameraMatrix();
        frame.targetDistance = m_orbit.distance;
        slCameraContext context(slCameraContextForm_Matrix);
        context.SetMatrix(frame, false);
        context.fieldOfView = m_camera->GetFieldOfView();
        if (m_engine)
        {
            sgSlewCamera_ActivateFromCamera(&context, false);
            sgSlewCamera_Activate();
            return;
        }
        // Without an engine camera the viewer's own manipulator takes the same starting pose. It
        // is filled in completely before it is attached, so the first update after the switch
        // already finds it.
        m_slew.SetContext(context);
        m_slew.SetUseOwnContext(true);
        m_slew.SetFieldOfView(m_camera->GetFieldOfView());
        m_slew.SetFocalDistance(m_orbit.distance);
        m_camera->SetManipulatorStream(&m_slew);
    }
    bool IsOrbit() const { return m_camera->GetManipulatorStream() == &m_orbit; }
    const slCamera* GetCamera() const { return m_camera; }
    void SetDistance(float distance) { m_orbit.distance = distance; }
    const maMatrix4x4& GetMatrix() const { return m_camera->GetCameraMatrix(); }

private:
    // m_engine is computed from m_camera, and members are initialised in the order of their
    // declaration, so m_camera must stay above m_engine.
    slCamera m_own;
    slCamera* m_camera;
    bool m_engine;
    avOrbitManipulator m_orbit;
    slSlewCameraManipulator m_slew;
    struct
    {
        pmViewport* viewport = nullptr;
        slCameraUpdateManipulator* stream = nullptr;
        float fieldOfView = 1.0f;
        float nearPlane = 1.0f;
        float farPlane = 1000.0f;
    } m_saved;
};

// ---- The focus object ----

meAssetViewerFocusObject::meAssetViewerFocusObject(fwFlowNode* owner)
    : meFocusObject(owner, crString("AssetViewer")), m_target(new FixedTarget(maVector3D(0.0f, 0.0f, 0.0f)))
{
    // Each viewer starts with an empty log. This has to come before the first Show or LoadAsset of
    // the new object, or their events would be lost.
    coMemoryPools::PushPool(coMemoryPoolType_Global);
    std::vector<std::string>().swap(s_avEvents);
    coMemoryPools::PopPool(coMemoryPoolType_Global);
    if (dbObjectManager* objects = dbObjectManager::GetInstance())
    {
        m_object = static_cast<gfxAssetViewer*>(
            gfxAssetViewer::GetStaticObjectType()->CreateInstance("gfxAssetViewer", nullptr, nullptr));
        if (m_object != nullptr)
        {
            // Link first, then publish: once the object is in the root folder it can be found and
            // called, and by then the method reaches this focus object.
            m_object->viewer = this;
            objects->GetRootFolder()->AddObject(m_object, false);
        }
    }

    // The action names do not tell what happens here. Cancel switches the camera and Activate
    // changes the asset's state. The four wingmen actions move two numbers: InterceptLeft raises
    // the first and InterceptRight lowers it, Engage lowers the second and InterceptDown raises
    // it.
    static const meInputBinding kActions[] = {
        {"Cancel", ctlInputMethodOf<meAssetViewerFocusObject, &meAssetViewerFocusObject::OnCancel>},
        {"Activate", ctlInputMethodOf<meAssetViewerFocusObject, &meAssetViewerFocusObject::OnActivate>},
        {"PageLeft", ctlInputMethodOf<meAssetViewerFocusObject, &meAssetViewerFocusObject::OnPageLeft>},
        {"PageRight", ctlInputMethodOf<meAssetViewerFocusObject, &meAssetViewerFocusObject::OnPageRight>},
        {"PlayerControl_WingmenInterceptLeft",
         ctlInputMethodOf<meAssetViewerFocusObject, &meAssetViewerFocusObject::OnFirstValueUp>},
        {"PlayerControl_WingmenInterceptRight",
         ctlInputMethodOf<meAssetViewerFocusObject, &meAssetViewerFocusObject::OnFirstValueDown>},
        {"PlayerControl_WingmenEngage",
         ctlInputMethodOf<meAssetViewerFocusObject, &meAssetViewerFocusObject::OnSecondValueDown>},
        {"PlayerControl_WingmenInterceptDown",
         ctlInputMethodOf<meAssetViewerFocusObject, &meAssetViewerFocusObject::OnSecondValueUp>},
    };
    m_bindings = std::make_unique<meInputBindings<meAssetViewerFocusObject, 32>>(this, kActions,
                                                                                 uint32_t(std::size(kActions)));
    // Without an input manager, or without its signal manager 0, the bindings exist but stay
    // unbound. The viewer still runs then, and IsInputBound reports the difference.
    const twInputManager* input = twInputManager::GetInstance();
    if (ctlSignalManager* receiver = input != nullptr ? input->GetSignalManager(0) : nullptr)
        m_bindings->Bind(*receiver, 0);

    if (meGameState* state = meGameState::GetInstance())
    {
        // The names outlive the viewer's pools.
        AvPool global(coMemoryPoolType_Global);
        state->SetCurrentMission("AssetViewer");
        state->EnableTerrain = false;
        state->EnableOcean = false;
        state->SetSoundEnabled(false);
        state->SelectedCityScape = crString();
    }
    {
        // The empty world's sky and light.
        AvPool pool(coMemoryPoolType_VisualEffects);
        // An environment that already exists is used and left alive at the end. The flag makes the
        // destructor destroy just the one created here. Initialise runs in both cases.
        if (gfxPlanetEnvironment::GetInstance() == nullptr)
        {
            gfxPlanetEnvironment_Create();
            m_ownsPlanet = true;
        }
        gfxPlanetEnvironment::GetInstance()->Initialise();
    }
    m_camera = std::make_unique<meAssetViewerCamera>(m_target.get());

    // Ownership works as for the planet environment: a message list found here is shared, one
    // created here is destroyed with the viewer.
    if (dsDebugMessage::GetInstance() == nullptr)
    {
        dsDebugMessage::CreateInstance();
        m_ownsDebugMessages = true;
    }
    for (const char* help : {"Enter/X/A:  State change", "Back/O/B:  Toggle Orbit/Slew cams",
                             "PgUp/PgDn/L1/R1:  Toggle asset LODs"})
        if (dsDebugMessage* messages = dsDebugMessage::GetInstance())
            messages->AddMessage(crString(help));
}

meAssetViewerFocusObject::~meAssetViewerFocusObject()
{
    // Update leaves a scene open between frames. After the first drawn frame that last scene has
    // to be ended here, before the objects drawn in it are released.
    if (!m_firstFrame)
        if (gfxRenderDevice* device = gfxRenderDevice_Get(); device != nullptr && device->IsInitialised())
            device->EndScene(2);
    // Has to come before the rest of the teardown. It moves m_target, asks the planet environment
    // to destroy the city, and clears the global pointer to the landmark camera, which would
    // otherwise outlive m_camera.
    ReleaseAsset();
    if (m_ownsPlanet)
    {
        AvPool pool(coMemoryPoolType_VisualEffects);
        gfxPlanetEnvironment::DestroyInstance();
    }
    if (m_ownsDebugMessages)
        dsDebugMessage::DestroyInstance();
    // The orbit manipulator inside the camera holds a plain pointer to the target, so the camera
    // goes first. Its destructor also gives the engine camera its former settings back.
    m_camera.reset();
    m_target.reset();
    if (m_bindings != nullptr)
        m_bindings->Unbind();
    m_bindings.reset();
    if (m_object != nullptr)
    {
        // The folder must let go of the object before it is destroyed, or a later search would
        // find a dead entry. The back pointer is cleared in between, so that nothing can reach
        // this focus object through it.
        if (auto* folder = dynamic_cast<dbFolder*>(m_object->GetFolder()))
            folder->RemoveObject(m_object);
        m_object->viewer = nullptr;
        gfxAssetViewer::GetStaticObjectType()->DestroyInstance(m_object, false);
        m_object = nullptr;
    }
}

bool meAssetViewerFocusObject::IsInputBound() const
{
    return m_bindings != nullptr && m_bindings->IsBound();
}

// Identity stands in when there is no camera, so callers need no test of their own.
maMatrix4x4 meAssetViewerFocusObject::GetCameraMatrix() const
{
    return m_camera != nullptr ? m_camera->GetMatrix() : maMatrix4x4_Identity;
}

// Sends one text to the event log, the program log and the screen. The text is passed as an
// argument of "%s" and not as the format, so a percent sign in an asset's name is printed as it
// is.
void meAssetViewerFocusObject::Show(const std::string& message)
{
    AvRecord(message);
    crLog_Info("meAssetViewer - %s\n", message.c_str());
    if (dsDebugMessage* messages = dsDebugMessage::GetInstance())
        messages->AddMessage(crString(message.c_str()));
}

void meAssetViewerFocusObject::LoadAsset(const char* path)
{
    // Released before the path is judged, so a refused or unknown path leaves the viewer empty
    // instead of keeping the previous asset.
    ReleaseAsset();
    crLog_Info("Trying to load asset %s\n", path != nullptr ? path : "");
    m_stateCounter = 0;
    m_forcedLod = -1;
    // No level has this number, so the first level a plane reports is announced even if it is 0.
    m_lastLodShown = -1;
    m_dead = false;
    std::string error;
    if (!meAssetViewer_IsPathAllowed(path, &error))
    {
        crLog_Error("meAssetViewer - %s\n", error.c_str());
        AvRecord("refused");
        return;
    }
    const meAssetViewerAsset asset = meAssetViewer_Classify(path);
    if (asset.kind == meAssetKind_None)
        return;
    Show(asset.message);
    // Creation can fail halfway, with managers already made. m_kind is still none at that point,
    // and the release below finds what to undo through m_swarmActors, m_landmarks and m_city.
    if (!CreateAsset(asset))
    {
        crLog_Error("meAssetViewer - the %s \"%s\" could not be made\n", AvKindName(asset.kind), asset.name.c_str());
        ReleaseAsset();
        return;
    }
    m_kind = asset.kind;
    m_name = asset.name;
    m_lodCount = meAssetViewer_GetLodCount(asset.kind);
    // AssetRadius reads m_kind, so the kind must be stored first. The distance is three radii: 7 *
    // 3 = 21 for a plane, 40 * 3 = 120 for a ship.
    m_camera->SetDistance(AssetRadius() * 3.0f);
    ApplyForcedLod();
}

namespace
{
// The swarm kinds: the actor type of the index, the registry the actor lands in and where its
// settings are (the default's folder when it has none of its own).
struct AvSwarmKind
{
    int32_t kind;
    int32_t actorType;
    int32_t registry;
    const char* folder;
    const char* defaultFolder;
};
// Two rows break the pattern. A spotlight without settings of its own falls back to the default in
// the vehicles' folder, and a flak gun has its own folder but uses the vehicles' actor type and
// registry. Landmarks, cities and single buildings have no row, so the lookup returns null for
// them, and other functions use that as the test for a swarm kind.
const AvSwarmKind k_avSwarmKinds[] = {
    {meAssetKind_Plane, gfxSwarmActorType_Plane, gfxSwarmRegistryKind_Plane, "global/swarms/planes",
     "global/swarms/planes"},
    {meAssetKind_Ship, gfxSwarmActorType_Ship, gfxSwarmRegistryKind_Ship, "global/swarms/ships", "global/swarms/ships"},
    {meAssetKind_Vehicle, gfxSwarmActorType_Vehicle, gfxSwarmRegistryKind_Vehicle, "global/swarms/vehicles",
     "global/swarms/vehicles"},
    {meAssetKind_Train, gfxSwarmActorType_Train, gfxSwarmRegistryKind_Train, "global/swarms/trains",
     "global/swarms/trains"},
    {meAssetKind_Spotlight, gfxSwarmActorType_Spotlight, gfxSwarmRegistryKind_Spotlight, "global/swarms/spotlights",
     "global/swarms/vehicles"},
    // A vehicle with weapon points is a flak gun.
    {meAssetKind_FlakGun, gfxSwarmActorType_Vehicle, gfxSwarmRegistryKind_Vehicle, "global/swarms/flakguns",
     "global/swarms/flakguns"},
};

const AvSwarmKind* AvFindSwarmKind(int32_t kind)
{
    for (const AvSwarmKind& swarm : k_avSwarmKinds)
        if (swarm.kind == kind)
            return &swarm;
    return nullptr;
}

// The actor index of one asset: its type, name and settings object.
bool AvSwarmIndex(const meAssetViewerAsset& asset, gfxSwarmActorIndex* index)
{
    const AvSwarmKind* swarm = AvFindSwarmKind(asset.kind);
    if (swarm == nullptr)
        return false;
    // Looked up before anything is added to the index, so a missing settings object fails with the
    // index still empty. The asset's own entry is preferred to the default one.
    dbNamedObject* settings = meAssetViewer_FindSettings(swarm->folder, asset.name.c_str(), swarm->defaultFolder);
    if (settings == nullptr)
    {
        crLog_Error("meAssetViewer - neither %s/%s nor %s/default is in the database\n", swarm->folder,
                    asset.name.c_str(), swarm->defaultFolder);
        return false;
    }
    // A negative position means that the actor was not added, and it must not reach GetActor.
    const int32_t position = index->AddActor(swarm->actorType, asset.name.c_str(), 1);
    gfxSwarmActor* actor = position >= 0 ? index->GetActor(swarm->actorType, position) : nullptr;
    if (actor == nullptr)
        return false;
    actor->properties = settings;
    if (swarm->actorType == gfxSwarmActorType_Plane)
        index->SetPlayerPlaneActor(position);
    return true;
}

// The shown swarm actor (its registry's first), null for the other kinds.
gfxSwarmInstancePool* AvShownActor(int32_t kind)
{
    // The index holds a single actor, so the shown one is the first of its registry. Null also
    // covers a missing or an empty registry, which is why callers test the result even for a swarm
    // kind.
    const AvSwarmKind* swarm = AvFindSwarmKind(kind);
    const gfxSwarmSlotRegistry* actors = swarm != nullptr ? gfxSwarmManager_GetRegistry(swarm->registry) : nullptr;
    return actors != nullptr && actors->GetCount() > 0 ? actors->GetActor(0) : nullptr;
}

// A plane's hit locations: its collision prototype's templates.
int32_t AvHitLocationCount(const gfxSwarmInstancePool& actor)
{
    const cnCollisionModelPrototype* prototype = actor.GetCollisionPrototype();
    return prototype != nullptr ? prototype->GetHitLocationTemplateCount() : 0;
}
} // namespace

// Builds the asset and records what was made. m_kind is set by LoadAsset after success, so code
// that runs in here has to take the kind from the asset and not from the member.
bool meAssetViewerFocusObject::CreateAsset(const meAssetViewerAsset& asset)
{
    AvRecord(std::string("create ") + AvKindName(asset.kind) + " " + asset.name);
    AvPool pool(asset.pool);
    switch (asset.kind)
    {
    case meAssetKind_Landmark:
    {
        // The landmark manager asks these functions for its view, so the camera and both sources
        // are in place before the manager is created and updated.
        s_avLandmarkCamera = m_camera->GetCamera();
        gfxLandMarkBuildings::SetMainViewSource(&AvMainLandmarkView);
        gfxLandMarkBuildings::SetDrawViewSource(&AvDrawLandmarkView);
        gfxLandMarkBuildings* landmarks = gfxLandMarkBuildings::CreateInstance();
        // Set before AddLandmark can fail, so the release after a failure also destroys the
        // manager.
        m_landmarks = true;
        if (landmarks->AddLandmark(asset.name.c_str(), maVector3D(0.0f, 0.0f, 0.0f),
                                   maQuaternion(1.0f, 0.0f, 0.0f, 0.0f), 0) == nullptr)
            return false;
        landmarks->AllocateHighLodBuffers();
        // Blocks the caller until the landmark is loaded, and no frame is drawn meanwhile. The
        // file system has to be driven from here, since the normal frame that might do so is not
        // running. A frame time of 0 advances the loading without moving time on.
        while (landmarks->IsLoading())
        {
            if (fiSystem_IsStarted())
                fiSystem_Update();
            landmarks->Update(0.0f);
            std::this_thread::yield();
        }
        return true;
    }
    case meAssetKind_EntireCity:
    {
        gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance();
        if (environment == nullptr)
            return false;
        {
            AvPool visual(coMemoryPoolType_VisualEffects);
            environment->CreateCityScape(asset.name.c_str(), coMemoryPoolType_SwarmsPlanes);
        }
        // Set before the checks below, so a city that fails them is still destroyed by the
        // release.
        m_city = true;
        for (;;)
        {
            bool streaming = false;
            {
                AvPool city(coMemoryPoolType_Cityscape);
                // The second question is asked only when the first answers false; the loop ends
                // when both do. The inner scope takes the cityscape pool off again before the file
                // update and the sleep, which therefore run under the asset's own pool.
                streaming = environment->StreamCityScape() || environment->IsCityScapeStreaming();
            }
            if (!streaming)
                break;
            if (fiSystem_IsStarted())
                fiSystem_Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        const gfxCityScape* city = environment->GetCityScape();
        if (city == nullptr || city->GetEngineCityScape() == nullptr)
            return false;
        // The orbit turns around the city's middle.
        const slCityScapeGrid& grid = city->GetEngineCityScape()->GetGrid();
        m_target->SetPosition(maVector3D(0.5f * (grid.boxMin.x + grid.boxMax.x), 0.5f * (grid.boxMin.y + grid.boxMax.y),
                                         0.5f * (grid.boxMin.z + grid.boxMax.z)));
        // Half of the longer horizontal side; the height does not count. A box from (-4000, 0,
        // -3000) to (4000, 200, 3000) puts the target at (0, 100, 0) and gives 0.5 * 8000 = 4000.
        m_cityRadius = 0.5f * std::max(grid.boxMax.x - grid.boxMin.x, grid.boxMax.z - grid.boxMin.z);
        crLog_Info("meAssetViewer - the city spans (%.0f, %.0f, %.0f) to (%.0f, %.0f, %.0f)\n", grid.boxMin.x, grid.boxMin.y,
                   grid.boxMin.z, grid.boxMax.x, grid.boxMax.y, grid.boxMax.z);
        return true;
    }
    case meAssetKind_CityscapeBuilding:
        crLog_Error("meAssetViewer - one cityscape building (\"cityscape%s\") cannot be shown alone yet\n",
                    asset.name.c_str());
        return false;
    default:
        break;
    }
    // The swarm kinds: the level's actor registries with this one actor.
    gfxSwarmActorIndex index;
    if (!AvSwarmIndex(asset, &index))
        return false;
    if (!meMissionSwarmActors_CreateFromIndex(index))
        return false;
    m_swarmActors = true;
    gfxSwarmInstancePool* actor = AvShownActor(asset.kind);
    if (actor == nullptr)
        return false;
    // The instance is put at the origin, where the camera's target rests for these kinds. A plane
    // keeps a second matrix in its own state, so both are set. A negative instance number means
    // that no slot was free, and the result is then false.
    m_instance = actor->Allocate();
    if (gfxSwarmInstanceTransform* transform = actor->GetTransform(m_instance))
        transform->matrix = maMatrix4x4_Identity;
    if (auto* planes = dynamic_cast<gfxSwarmPlanePool*>(actor))
        if (gfxSwarmPlaneInstance* plane = planes->GetInstance(m_instance))
            plane->State().matrix = maMatrix4x4_Identity;
    if (m_instance >= 0 && asset.kind == meAssetKind_Plane)
        StartPlaneEngines(asset.name,
                          meAssetViewer_FindSettings("global/swarms/planes", asset.name.c_str(), "global/swarms/planes"));
    return m_instance >= 0;
}

void meAssetViewerFocusObject::StartPlaneEngines(const std::string& name, const dbNamedObject* settings)
{
    // The kind is written out because m_kind is still none while CreateAsset runs;
    // AvShownActor(m_kind) would find nothing here.
    auto* pool = dynamic_cast<gfxSwarmPlanePool*>(AvShownActor(meAssetKind_Plane));
    gfxSwarmPlaneInstance* instance = pool != nullptr ? pool->GetInstance(m_instance) : nullptr;
    if (instance == nullptr)
        return;
    // The plane pass takes the propeller record (and the discs' texture) from the slot's type.
    if (gfxSwarmPlaneRegistry::GetInstance() == nullptr)
    {
        gfxSwarmPlaneRegistry::CreateInstance();
        m_ownsPlaneRegistry = true;
    }
    // The registry is given a plain pointer to this record, so m_planeType has to stay alive until
    // ReleasePlaneType has emptied slot 0. The pool and the properties are filled in before the
    // fittings are read, because the record is the sole input of that call.
    m_planeType = std::make_unique<gfxPlaneType>();
    m_planeType->name = name;
    m_planeType->pool = pool;
    m_planeType->properties = dynamic_cast<const gfxSwarmActorPlaneProperties*>(settings);
    gfxPlaneType_ReadFittings(*m_planeType);
    gfxSwarmPlaneRegistry::GetInstance()->SetPlaneType(0, m_planeType.get());
    // The engines run, the propellers at full spin (turned by the frame's update).
    const gfxSwarmActorPropellerPrototype* prototype =
        m_planeType->properties != nullptr ? m_planeType->properties->PropellerPrototype : nullptr;
    instance->enginesRunning = 1;
    instance->SetIntact(true);
    const gfxSwarmActorPlane* model = pool->GetRenderActor();
    const gfxSwarmPlaneLOD* lods = model != nullptr ? model->GetLODs() : nullptr;
    crLog_Info("meAssetViewer - the engines start: %u propeller(s)%s\n",
               lods != nullptr ? lods[0].propellerLocatorNodes.count : 0u,
               prototype != nullptr ? "" : ", no propeller record");
}

// Reads the propeller angle from the live instance, so ReleaseAsset calls it before it destroys
// the swarm actors. Without a plane it returns at once.
void meAssetViewerFocusObject::ReleasePlaneType()
{
    if (m_planeType == nullptr)
        return;
    auto* pool = dynamic_cast<gfxSwarmPlanePool*>(AvShownActor(meAssetKind_Plane));
    const gfxSwarmPlaneInstance* instance = pool != nullptr ? pool->GetInstance(m_instance) : nullptr;
    crLog_Info("meAssetViewer - the first propeller stops at %.4f rad; %u propeller disc(s) drawn\n",
               instance != nullptr ? double(instance->GetPropellerAngle(0)) : 0.0, gfxSwarmActorPropeller_GetDrawnCount());
    // The slot is emptied only if it still holds this record, so an entry set by someone else
    // stays. The registry goes only if it was created here, and the record itself goes last, when
    // nothing in the registry points to it.
    if (gfxSwarmPlaneRegistry* registry = gfxSwarmPlaneRegistry::GetInstance();
        registry != nullptr && registry->GetPlaneType(0) == m_planeType.get())
        registry->SetPlaneType(0, nullptr);
    if (m_ownsPlaneRegistry)
        gfxSwarmPlaneRegistry::DestroyInstance();
    m_ownsPlaneRegistry = false;
    m_planeType.reset();
}

// Undoes whatever the flags say was made, whether the load succeeded or stopped halfway. A second
// call in a row returns at the first test, so LoadAsset and the destructor can call it without
// asking first.
void meAssetViewerFocusObject::ReleaseAsset()
{
    if (m_kind == meAssetKind_None && !m_swarmActors && !m_landmarks && !m_city)
        return;
    AvRecord(std::string("release ") + AvKindName(m_kind));
    ReleasePlaneType();
    if (m_swarmActors)
    {
        // 5 is the value ApplyForcedLod uses for planes when no level is forced. The option is
        // global, so it has to be put back or it would affect planes drawn after the viewer.
        gfxSwarmPlanes_AccessOptions().levelOverride = 5;
        meMissionSwarmActors_Destroy();
        m_swarmActors = false;
    }
    if (m_landmarks)
    {
        AvPool pool(coMemoryPoolType_SwarmsOthers);
        gfxLandMarkBuildings::DestroyInstance();
        gfxLandMarkBuildings::SetMainViewSource(nullptr);
        gfxLandMarkBuildings::SetDrawViewSource(nullptr);
        s_avLandmarkCamera = nullptr;
        m_landmarks = false;
    }
    if (m_city)
    {
        AvPool pool(coMemoryPoolType_Cityscape);
        if (gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance())
            environment->DestroyCityScape();
        m_city = false;
    }
    m_instance = -1;
    m_target->SetPosition(maVector3D(0.0f, 0.0f, 0.0f));
    m_cityRadius = 0.0f;
    m_kind = meAssetKind_None;
    m_name.clear();
    m_lodCount = 0;
}

// Rough sizes for the camera distance, not measured ones. For a city with a half span of 4000 the
// result is 4000 * 0.25 = 1000, and LoadAsset's factor of 3 puts the camera at 3000, three
// quarters of the half span. A half span of 1 or less gives 400, so a distance of 1200.
float meAssetViewerFocusObject::AssetRadius() const
{
    switch (m_kind)
    {
    case meAssetKind_EntireCity:
        // Near enough for the buildings' nearer levels: a third of the way in.
        return m_cityRadius > 1.0f ? m_cityRadius * 0.25f : 400.0f;
    case meAssetKind_Ship:
        return 40.0f;
    case meAssetKind_Landmark:
        return 25.0f;
    default:
        return 7.0f;
    }
}

// Carries m_forcedLod to where the kind reads it. Planes share one global option, vehicles and
// ships have a field in the instance, with -1 for none. Forcing level 2 on a ship sets its
// instance to 2 and leaves the planes' option at 5. Landmarks are handled in UpdateAsset.
void meAssetViewerFocusObject::ApplyForcedLod()
{
    gfxSwarmPlanes_AccessOptions().levelOverride = m_kind == meAssetKind_Plane && m_forcedLod >= 0 ? m_forcedLod : 5;
    gfxSwarmInstancePool* actor = AvShownActor(m_kind);
    if (actor == nullptr || m_instance < 0)
        return;
    if (auto* vehicle = dynamic_cast<gfxSwarmActorVehicle*>(actor))
    {
        if (gfxSwarmVehicleInstance* instance = vehicle->GetInstance(m_instance))
            instance->forcedLod = m_forcedLod;
    }
    else if (auto* ship = dynamic_cast<gfxSwarmActorShip*>(actor))
    {
        if (gfxSwarmShipInstance* instance = ship->GetInstance(m_instance))
            instance->forcedLod = m_forcedLod;
    }
}

void meAssetViewerFocusObject::UpdateAsset(float frameTime)
{
    if (m_landmarks)
        if (gfxLandMarkBuildings* landmarks = gfxLandMarkBuildings::GetInstance())
        {
            AvPool pool(coMemoryPoolType_SwarmsOthers);
            landmarks->Update(frameTime);
            // The sign has to be tested before the cast: -1 would become a huge unsigned level.
            if (gfxLandMarkBuilding* building = landmarks->GetLandmark(0); building != nullptr && m_forcedLod >= 0)
                building->SetLodState(uint32_t(m_forcedLod));
        }
    if (gfxSwarmInstancePool* actor = AvShownActor(m_kind))
    {
        // Written again in each update from m_dead, so StateChange needs to flip just the flag for
        // the swarm kinds.
        if (gfxSwarmInstanceTransform* transform = actor->GetTransform(m_instance))
            transform->damageLevel = m_dead ? 1.0f : 0.0f;
        if (auto* ship = dynamic_cast<gfxSwarmActorShip*>(actor))
        {
            // The shade is written after the entity states are taken and before the instances are
            // updated, so the update works with the value set here.
            ship->TakeEntityStates();
            if (gfxSwarmShipInstance* instance = ship->GetInstance(m_instance))
                instance->damageShade = m_dead ? 1.0f : 0.0f;
            ship->UpdateInstances(frameTime);
        }
        // A plane's propellers and nose spinners turn a step a frame.
        if (m_kind == meAssetKind_Plane && m_planeType != nullptr)
            gfxSwarmPlanes_UpdateInstances(frameTime);
        if (auto* planes = dynamic_cast<gfxSwarmPlanePool*>(actor))
            if (const gfxSwarmPlaneInstance* plane = planes->GetInstance(m_instance);
                plane != nullptr && plane->currentLod != m_lastLodShown)
            {
                m_lastLodShown = plane->currentLod;
                char text[32];
                std::snprintf(text, sizeof(text), "LOD %i", int(m_lastLodShown));
                Show(text);
            }
    }
    ApplyForcedLod();
}

// The order matters. Key handlers may switch the camera or the forced level, so input runs before
// both are used. The camera is moved before the city's precull and the shadow jobs, which take the
// main viewport. With input disabled, just the polling is skipped.
bool meAssetViewerFocusObject::UpdateInput()
{
    const float frameTime = AvFrameTime();
    if (dsDebugMessage* messages = dsDebugMessage::GetInstance())
        messages->Update(frameTime);
    if (IsInputEnabled())
        if (twInputManager* input = twInputManager::GetInstance())
            input->Update();
    m_camera->Update(frameTime, MainViewport());
    UpdateAsset(frameTime);
    if (m_city && gfxRender_HasCityScape())
        if (gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance())
            environment->StartCityScapePrecull(MainViewport());
    // The city's view cull and the shadow casters run in the shadow batch, as in a mission.
    PrepareShadowJobs(MainViewport());
    return true;
}

// A scene is begun and filled in one frame and ended in the next. The first drawn frame opens an
// empty scene so that there is one to end: begin, end, begin, render. From the second on it is
// end, begin, render. While the render control is hidden, or without a device, the open scene
// simply waits.
void meAssetViewerFocusObject::Update()
{
    const bool draw = UpdateInput();
    gfxRenderDevice* device = gfxRenderDevice_Get();
    const bool drawing = device != nullptr && device->IsInitialised() && !pmRenderControl_IsHidden();
    if (drawing)
    {
        // The scene begun at the end of the last frame is ended (and presented) here.
        if (m_firstFrame)
            device->BeginScene();
        m_firstFrame = false;
        device->EndScene(2);
        if (draw)
        {
            device->BeginScene();
            Render();
        }
    }
}

void meAssetViewerFocusObject::Render()
{
    RenderFrame(false, AvFrameTime());
}

// ---- Keys ----

bool meAssetViewerFocusObject::OnCancel(const ctlInputData& input)
{
    if (input.IsPressed())
    {
        m_orbit = !m_orbit;
        m_camera->UseOrbit(m_orbit);
        AvRecord(m_orbit ? "orbit camera" : "slew camera");
        crLog_Info("meAssetViewer - %s camera\n", m_orbit ? "orbit" : "slew");
    }
    return true;
}

bool meAssetViewerFocusObject::OnActivate(const ctlInputData& input)
{
    if (input.IsPressed())
        StateChange();
    return true;
}

void meAssetViewerFocusObject::StateChange()
{
    switch (m_kind)
    {
    case meAssetKind_CityscapeBuilding:
    case meAssetKind_EntireCity:
        // Runs 0, 1, 2, 3 and back to 0. LoadAsset sets the counter to 0, so the first press on a
        // new city shows state 1.
        m_stateCounter = (m_stateCounter + 1) % 4;
        Show(meAssetViewer_CityStateName(m_stateCounter));
        break;
    case meAssetKind_Landmark:
        // Unlike the swarm kinds, a landmark has to be told at the moment of the change:
        // destruction is started on the one landmark, and the way back resets the damage through
        // the manager.
        m_dead = !m_dead;
        if (gfxLandMarkBuildings* landmarks = gfxLandMarkBuildings::GetInstance())
        {
            if (m_dead)
            {
                if (gfxLandMarkBuilding* building = landmarks->GetLandmark(0))
                    building->StartDestruction();
            }
            else
                landmarks->ResetAllDamage();
        }
        Show(m_dead ? "Playing Animation" : "Undamaged state");
        break;
    case meAssetKind_Ship:
    case meAssetKind_Vehicle:
    case meAssetKind_Train:
    case meAssetKind_Spotlight:
    case meAssetKind_FlakGun:
        m_dead = !m_dead;
        Show(m_dead ? "Dead state" : "Live state");
        break;
    case meAssetKind_Plane:
    {
        const gfxSwarmInstancePool* actor = AvShownActor(m_kind);
        const int32_t hitLocations = actor != nullptr ? AvHitLocationCount(*actor) : 0;
        // One press goes through five steps. The counter returned by a step is the input of the
        // next one and is kept for the next press, so the walk continues where it stopped.
        for (int32_t press = 0; press < 5; ++press)
        {
            const meAssetViewerHitStep step = meAssetViewer_StepHitLocation(m_stateCounter, hitLocations);
            Show(step.message);
            m_stateCounter = step.nextCounter;
        }
        break;
    }
    default:
        break;
    }
}

void meAssetViewerFocusObject::StepLod(int32_t step)
{
    // The count is 0 while nothing is shown, because ReleaseAsset clears it, so the keys have no
    // effect then.
    if (m_lodCount <= 0)
        return;
    m_forcedLod = meAssetViewer_StepLod(m_forcedLod, m_lodCount, step);
    Show(meAssetViewer_LodMessage(m_forcedLod));
    ApplyForcedLod();
}

bool meAssetViewerFocusObject::OnPageLeft(const ctlInputData& input)
{
    if (input.IsPressed())
        StepLod(-1);
    return true;
}

bool meAssetViewerFocusObject::OnPageRight(const ctlInputData& input)
{
    if (input.IsPressed())
        StepLod(1);
    return true;
}

// The index is 0 or 1 in the handlers below. The step is a fixed 0.01 and is not scaled by the
// frame time, so the speed depends on how often a handler is called with the key down: ten calls
// move the value by 0.1.
void meAssetViewerFocusObject::Nudge(int32_t which, float amount)
{
    m_values[which] += amount;
}

bool meAssetViewerFocusObject::OnFirstValueUp(const ctlInputData& input)
{
    if (input.IsDown())
        Nudge(0, 0.01f);
    return true;
}

bool meAssetViewerFocusObject::OnFirstValueDown(const ctlInputData& input)
{
    if (input.IsDown())
        Nudge(0, -0.01f);
    return true;
}

bool meAssetViewerFocusObject::OnSecondValueDown(const ctlInputData& input)
{
    if (input.IsDown())
        Nudge(1, -0.01f);
    return true;
}

bool meAssetViewerFocusObject::OnSecondValueUp(const ctlInputData& input)
{
    if (input.IsDown())
        Nudge(1, 0.01f);
    return true;
}

// ---- The flow node ----

meAssetViewerFlowNode::~meAssetViewerFlowNode()
{
    // Covers a node destroyed without OnDeactivate. After OnDeactivate the pointer is null and the
    // delete does nothing.
    delete m_focusObject;
}

void meAssetViewerFlowNode::OnActivate()
{
    crLog_Info("meAssetViewerFlowNode - activating\n");
    fiEndBlock();
    if (coMemoryPools* pools = coMemoryPools::GetInstance())
        pools->ApplyInGameConfiguration("InLevel", "AssetViewer", true);
    // The flag keeps push and pop in balance: a second activation does not push again, and
    // OnDeactivate pops only what was pushed here.
    if (!m_poolPushed)
    {
        coMemoryPools::PushPool(coMemoryPoolType_GeneralGame);
        m_poolPushed = true;
    }
    gfxRenderBuffer_RecreateTargetPool(gfxTargetPoolMode_InGame);
    {
        // The frame's render buffer, its lights and the full-screen passes, as a mission has them.
        AvPool pool(coMemoryPoolType_VisualEffects);
        // A missing environment is taken as the sign that this whole group has yet to be started.
        // m_renderBufferStarted then notes that the group belongs to this node, so OnDeactivate
        // leaves a group started elsewhere alone.
        if (gfxEnvironment::GetInstance() == nullptr)
        {
            gfxEnvironment::CreateInstance();
            gfxEnvironment::GetInstance()->LoadStageSettings();
            gfxEnvironment::GetInstance()->CreateLightingTextures();
            gfxRenderBuffer_Startup(gfxAAManager_GetMode());
            gfxRenderBuffer_ResolveFrameSymbols();
            gfxLightManager::CreateInstance();
            gfxLightManager::GetInstance()->SetDiffuseTextureDimensions();
            gfxFullScreenEffects_Startup();
            gfxFullScreenEffects_SetQuality(meInGameCommon_FullScreenQuality(meGraphicsSettings::Get()));
            m_renderBufferStarted = true;
        }
    }
    // Replaces an object left from an earlier activation; deleting null is allowed. It is made
    // after the rendering set-up because its constructor and a first LoadAsset already build on
    // the environment and the pools.
    delete m_focusObject;
    m_focusObject = new meAssetViewerFocusObject(this);
    const enEnvironment* environment = enEnvironment_GetInstance();
    // An asset named by the viewasset option is loaded at once, before OnStart puts the focus
    // object on the stack. Without the option the viewer starts empty and waits for a LoadAsset
    // call.
    const char* first = environment != nullptr ? environment->GetOptionValue("viewasset") : nullptr;
    if (first != nullptr && first[0] != '\0')
        m_focusObject->LoadAsset(first);
}

void meAssetViewerFlowNode::OnStart()
{
    if (m_focusObject != nullptr)
        if (fwFocusStack* stack = fwFocusStack::GetInstance())
            stack->PushBack(m_focusObject, false);
}

void meAssetViewerFlowNode::OnStop()
{
    if (m_focusObject != nullptr)
        if (fwFocusStack* stack = fwFocusStack::GetInstance())
            stack->Remove(m_focusObject, true);
}

void meAssetViewerFlowNode::OnDeactivate()
{
    crLog_Info("meAssetViewerFlowNode - deactivating\n");
    // The stack holds a plain pointer, so the object must be off it before the delete, even if
    // OnStop has not run.
    if (m_focusObject != nullptr)
        if (fwFocusStack* stack = fwFocusStack::GetInstance())
            stack->Remove(m_focusObject, true);
    delete m_focusObject;
    m_focusObject = nullptr;
    // The viewer's log goes with the mode.
    coMemoryPools::PushPool(coMemoryPoolType_Global);
    // Emptied after the delete, because the focus object's destructor can still write a release
    // event into the log.
    std::vector<std::string>().swap(s_avEvents);
    coMemoryPools::PopPool(coMemoryPoolType_Global);
    if (m_renderBufferStarted)
    {
        AvPool pool(coMemoryPoolType_VisualEffects);
        // Stops the group in the exact reverse of the order in which OnActivate started it, under
        // the same pool.
        gfxFullScreenEffects_Shutdown();
        gfxLightManager::DestroyInstance();
        gfxRenderBuffer_Shutdown();
        gfxEnvironment::DestroyInstance();
        m_renderBufferStarted = false;
    }
    if (m_poolPushed)
    {
        coMemoryPools::PopPool(coMemoryPoolType_GeneralGame);
        m_poolPushed = false;
    }
    // The render targets are given up before the memory pools are rearranged for the front end,
    // and are made again afterwards in the new layout.
    gfxRenderBuffer_DestroyTargetPool();
    if (coMemoryPools* pools = coMemoryPools::GetInstance())
        pools->ApplyInGameConfiguration("FrontEnd", static_cast<const char*>(nullptr), true);
    gfxRenderBuffer_RecreateTargetPool(gfxTargetPoolMode_FrontEnd);
}
