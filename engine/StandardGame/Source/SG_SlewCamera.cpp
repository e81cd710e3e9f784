// The developer slew camera's state, its signal handlers and its frame update.

#include "StandardGame/SG_SlewCamera.h"

#include <memory>

#include "Input/SignalManager/CTL_InputConnectionSet.h"
#include "Input/SignalManager/CTL_InputData.h"

namespace
{
// Zoom multiplies the base field of view, so these limits bound the view angle as well: with a
// base of 1.0 radian it stays between 0.05 and 2.0, and it cannot reach zero.
constexpr float kMinZoom = 0.05f;
constexpr float kMaxZoom = 2.0f;
constexpr float kMinFocalDistance = 0.01f;
// Fixed, unlike the faster factor, which has a setter: 10 units a second become 2.5.
constexpr float kSlowerFactor = 0.25f;

// The one shared state behind every function here. Signal handlers write requests and motion rates
// into the state during a frame, the update consumes them, and the hooks carry the result to the
// camera.
struct sgSlewCameraModule
{
    // Any hook may be null; each call site tests its own hook first.
    sgSlewCameraHooks hooks;
    sgSlewCameraState state;
    // Null before the first Initialise, after a Shutdown, and when Initialise was given no
    // receiver.
    std::unique_ptr<ctlInputConnectionSet> connections;
};

// The empty initialiser clears the flags, the motion and the camera pointer; only values that must
// not start at zero are set below. Speed factor and zoom are multipliers, so 1 is neutral.
sgSlewCameraState DefaultState()
{
    sgSlewCameraState state = {};
    state.moveSpeed = 10.0f;
    state.turnSpeed = 60.0f;
    state.fasterFactor = 4.0f;
    state.speedFactor = 1.0f;
    state.zoom = 1.0f;
    state.zoomRate = 0.01f;
    state.focalDistance = 1.0f;
    state.focalRate = 0.1f;
    state.baseFieldOfView = 1.0f;
    return state;
}

// Built on the first call, so the hooks and speeds can be set before Initialise, which keeps them.
sgSlewCameraModule& Module()
{
    static sgSlewCameraModule module{sgSlewCameraHooks(), DefaultState(), nullptr};
    return module;
}

sgSlewCameraState& State()
{
    return Module().state;
}

// Run after each applied update: rates gathered in one frame must not carry into the next, and the
// faster or slower factor lasts only while its signal keeps arriving.
void ClearMotion(sgSlewCameraState& state)
{
    for (int i = 0; i < 3; ++i)
    {
        state.translation[i] = 0.0f;
        state.rotation[i] = 0.0f;
    }
    state.speedFactor = 1.0f;
}

float Clamp(float value, float low, float high)
{
    return value < low ? low : (value > high ? high : value);
}

// Handlers: every one leaves the signal to the receivers after it.
bool OnActivate(void*, const ctlInputData& data)
{
    // Only a request is stored; the hooks run later from the update. This handler and OnDeactivate
    // test opposite states, and the flag does not change between updates, so one button linked to
    // both signals still asks for a single toggle.
    if (data.IsPressed() && !State().active)
        State().toggleRequested = true;
    return false;
}
bool OnDeactivate(void*, const ctlInputData& data)
{
    if (data.IsPressed() && State().active)
        State().toggleRequested = true;
    return false;
}
bool OnReorientUp(void*, const ctlInputData& data)
{
    if (data.IsPressed() && State().active)
        State().reorientRequested = true;
    return false;
}
bool OnForwardBackward(void*, const ctlInputData& data)
{
    // Inputs of one frame add up as a rate, not a distance. A value of 0.5 at 10 units a second
    // adds 5, which a 0.02 second frame turns into 0.1 units.
    if (State().active)
        State().translation[2] += data.GetValue() * State().moveSpeed;
    return false;
}
bool OnStrafeLeftRight(void*, const ctlInputData& data)
{
    if (State().active)
        State().translation[0] -= data.GetValue() * State().moveSpeed;
    return false;
}
bool OnStrafeUpDown(void*, const ctlInputData& data)
{
    if (State().active)
        State().translation[1] -= data.GetValue() * State().moveSpeed;
    return false;
}
bool OnRotateLeftRight(void*, const ctlInputData& data)
{
    if (State().active)
        State().rotation[1] -= data.GetValue() * State().turnSpeed;
    return false;
}
bool OnRotateUpDown(void*, const ctlInputData& data)
{
    sgSlewCameraState& state = State();
    // Up/down turning is the one axis whose sign the player setting flips.
    if (state.active)
        state.rotation[0] += (state.invertY ? 1.0f : -1.0f) * data.GetValue() * state.turnSpeed;
    return false;
}
bool OnZoomInOut(void*, const ctlInputData& data)
{
    sgSlewCameraState& state = State();
    // Unlike movement, zoom is kept between frames and is not scaled by the frame time: a value of
    // 1 adds 0.01 per call, so 100 calls go from 1.0 to the upper limit.
    if (state.active)
        state.zoom = Clamp(state.zoom + data.GetValue() * state.zoomRate, kMinZoom, kMaxZoom);
    return false;
}
bool OnZoomReset(void*, const ctlInputData& data)
{
    if (data.IsPressed() && State().active)
        State().zoom = 1.0f;
    return false;
}
bool OnFaster(void*, const ctlInputData& data)
{
    // Tests for held rather than just pressed, because the factor is reset to 1 after each update.
    // Faster and slower both assign, so the later one in a frame wins.
    if (data.IsDown() && State().active)
        State().speedFactor = State().fasterFactor;
    return false;
}
bool OnSlower(void*, const ctlInputData& data)
{
    if (data.IsDown() && State().active)
        State().speedFactor = kSlowerFactor;
    return false;
}
bool OnToggleFocalRotation(void*, const ctlInputData& data)
{
    if (data.IsPressed() && State().active)
        State().focalRotation = !State().focalRotation;
    return false;
}
bool OnFocalDistanceInOut(void*, const ctlInputData& data)
{
    sgSlewCameraState& state = State();
    state.focalDistance += data.GetValue() * state.focalRate;
    // The negated comparison also catches a NaN, which a plain "less than" would let through.
    if (!(state.focalDistance >= kMinFocalDistance))
        state.focalDistance = kMinFocalDistance;
    return false;
}

// Must keep the order of sgSlewCamera_SignalNames: Initialise pairs the two tables by index.
const ctlInputMethod kHandlers[sgSlewCamera_SignalCount] = {
    &OnActivate,        &OnDeactivate,      &OnReorientUp,          &OnForwardBackward,   &OnStrafeLeftRight,
    &OnStrafeUpDown,    &OnRotateLeftRight, &OnRotateUpDown,        &OnZoomInOut,         &OnZoomReset,
    &OnFaster,          &OnSlower,          &OnToggleFocalRotation, &OnFocalDistanceInOut,
};

void Disconnect(sgSlewCameraModule& module)
{
    if (module.connections != nullptr)
        module.connections->DisconnectAll();
    module.connections.reset();
}
}  // namespace

const char* const sgSlewCamera_SignalNames[sgSlewCamera_SignalCount] = {
    "SlewCamera_Activate",          "SlewCamera_Deactivate",        "SlewCamera_ReorientUp",
    "SlewCamera_ForwardBackward",   "SlewCamera_StrafeLeftRight",   "SlewCamera_StrafeUpDown",
    "SlewCamera_RotateLeftRight",   "SlewCamera_RotateUpDown",      "SlewCamera_ZoomInOut",
    "SlewCamera_ZoomReset",         "SlewCamera_Faster",            "SlewCamera_Slower",
    "SlewCamera_ToggleFocalRotation", "SlewCamera_FocalDistanceInOut",
};

float sgSlewCamera_SmootherStep(float t)
{
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

void sgSlewCamera_SetHooks(const sgSlewCameraHooks& hooks)
{
    Module().hooks = hooks;
}

// Old connections go first, so a second call does not link the handlers twice. Set the hooks
// before this call, or the blender set-up is skipped.
void sgSlewCamera_Initialise(void* camera, ctlSignalManager* receiver, int32_t priority)
{
    sgSlewCameraModule& module = Module();
    Disconnect(module);
    module.state.camera = camera;
    if (receiver != nullptr)
    {
        module.connections = std::make_unique<ctlInputConnectionSet>();
        for (int i = 0; i < sgSlewCamera_SignalCount; ++i)
            module.connections->Connect(*receiver, sgSlewCamera_SignalNames[i], &module, kHandlers[i], priority);
    }
    if (module.hooks.setUp != nullptr)
        module.hooks.setUp(camera, 1.0f, &sgSlewCamera_SmootherStep);
    ClearMotion(module.state);
    module.state.active = false;
    module.state.toggleRequested = false;
    module.state.reorientRequested = false;
}

void sgSlewCamera_Shutdown()
{
    sgSlewCameraModule& module = Module();
    // Must run before the camera pointer is cleared below, since the hook needs it. It runs
    // whether or not the slew camera is active.
    if (module.hooks.release != nullptr && module.state.camera != nullptr)
        module.hooks.release(module.state.camera);
    Disconnect(module);
    module.state.camera = nullptr;
    module.state.active = false;
    module.state.toggleRequested = false;
    module.state.reorientRequested = false;
    ClearMotion(module.state);
}

// Takes over the given state's field of view and focal distance but leaves the active flag alone;
// the update moves the camera only while that flag is set.
void sgSlewCamera_ActivateFromCamera(const void* cameraState, bool blendIn)
{
    sgSlewCameraModule& module = Module();
    if (module.hooks.activateFromCamera != nullptr)
        module.hooks.activateFromCamera(module.state.camera, cameraState, blendIn, &module.state.baseFieldOfView,
                                        &module.state.focalDistance);
}

void sgSlewCamera_Activate()
{
    sgSlewCameraModule& module = Module();
    if (module.hooks.activate != nullptr)
        module.hooks.activate(module.state.camera, &module.state.baseFieldOfView, &module.state.focalDistance);
    // The hook writes the focal distance straight into the state, past the handler's limit, so the
    // minimum is enforced again here.
    if (module.state.focalDistance < kMinFocalDistance)
        module.state.focalDistance = kMinFocalDistance;
    module.state.active = true;
}

void sgSlewCamera_Deactivate()
{
    sgSlewCameraModule& module = Module();
    if (module.hooks.release != nullptr)
        module.hooks.release(module.state.camera);
    module.state.active = false;
}

void sgSlewCamera_Update(float dt)
{
    sgSlewCameraModule& module = Module();
    sgSlewCameraState& state = module.state;
    if (state.toggleRequested)
    {
        // Cleared before acting, so one request gives one toggle. Switching off ends the update
        // here; switching on falls through, and the camera is already driven this frame.
        state.toggleRequested = false;
        if (state.active)
        {
            sgSlewCamera_Deactivate();
            return;
        }
        sgSlewCamera_Activate();
    }
    if (!state.active)
        return;
    if (state.reorientRequested)
    {
        if (module.hooks.reorient != nullptr)
            module.hooks.reorient(state.camera);
        state.reorientRequested = false;
    }
    if (module.hooks.settle != nullptr)
        module.hooks.settle(state.camera);
    float rotation[3];
    float translation[3];
    for (int i = 0; i < 3; ++i)
    {
        rotation[i] = state.rotation[i] * dt;
        // The speed factor scales movement only, never turning: 10 units a second, four times
        // faster, over 0.02 seconds moves 0.8 units.
        translation[i] = state.translation[i] * dt * state.speedFactor;
    }
    if (module.hooks.apply != nullptr)
        module.hooks.apply(state.camera, rotation, translation, state.zoom * state.baseFieldOfView,
                           state.focalDistance, state.focalRotation);
    ClearMotion(state);
}

// Swaps the pointer only; no hook is called for the old or the new camera.
void sgSlewCamera_SetCamera(void* camera)
{
    State().camera = camera;
}

void sgSlewCamera_SetMoveSpeed(float unitsPerSecond)
{
    State().moveSpeed = unitsPerSecond;
}

void sgSlewCamera_SetTurnSpeed(float degreesPerSecond)
{
    State().turnSpeed = degreesPerSecond;
}

void sgSlewCamera_SetInvertY(bool invert)
{
    State().invertY = invert;
}

void sgSlewCamera_SetFasterFactor(float factor)
{
    State().fasterFactor = factor;
}

bool sgSlewCamera_IsActive()
{
    return State().active;
}

void sgSlewCamera_ClearFocalRotation()
{
    State().focalRotation = false;
}

// A reference to the live state, so its values change with later signals and updates.
const sgSlewCameraState& sgSlewCamera_GetState()
{
    return State();
}

int sgSlewCamera_GetLinkedSignalCount()
{
    const sgSlewCameraModule& module = Module();
    return module.connections != nullptr ? int(module.connections->GetLinkedCount()) : 0;
}
