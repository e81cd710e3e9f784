// The developer slew camera's state and its frame feed.

#include "StandardGame/SG_SlewCamera.h"

#include <memory>

#include "Input/SignalManager/CTL_InputConnectionSet.h"
#include "Input/SignalManager/CTL_InputData.h"

namespace
{
struct sgSlewCameraState
{
    sgSlewCameraHooks hooks;
    bool active = false;
    float speedScale = 1.0f;
    sgSlewCameraInput input;
    std::unique_ptr<ctlInputConnectionSet> connections;
};

sgSlewCameraState& sgSlewCamera_State()
{
    static sgSlewCameraState state;
    return state;
}

// Axes keep the value of their last change; flags whether they are held.
template <float sgSlewCameraInput::*Axis>
bool sgSlewCamera_OnAxis(void* state, const ctlInputData& data)
{
    if (data.GetChange() != 0.0f)
        static_cast<sgSlewCameraState*>(state)->input.*Axis = data.GetValue();
    return false;
}

template <bool sgSlewCameraInput::*Flag>
bool sgSlewCamera_OnFlag(void* state, const ctlInputData& data)
{
    static_cast<sgSlewCameraState*>(state)->input.*Flag = data.IsDown();
    return false;
}

void sgSlewCamera_Connect(sgSlewCameraState& state)
{
    ctlSignalManager* signals = state.hooks.inputSignals != nullptr ? state.hooks.inputSignals() : nullptr;
    if (signals == nullptr)
        return;
    struct Binding
    {
        const char* name;
        ctlInputMethod handler;
    };
    const Binding bindings[] = {
        {"SlewCamera_Pitch", &sgSlewCamera_OnAxis<&sgSlewCameraInput::pitch>},
        {"SlewCamera_Yaw", &sgSlewCamera_OnAxis<&sgSlewCameraInput::yaw>},
        {"SlewCamera_Roll", &sgSlewCamera_OnAxis<&sgSlewCameraInput::roll>},
        {"SlewCamera_Strafe", &sgSlewCamera_OnAxis<&sgSlewCameraInput::strafe>},
        {"SlewCamera_UpDown", &sgSlewCamera_OnAxis<&sgSlewCameraInput::upDown>},
        {"SlewCamera_ForwardBack", &sgSlewCamera_OnAxis<&sgSlewCameraInput::forwardBack>},
        {"SlewCamera_FastMove", &sgSlewCamera_OnFlag<&sgSlewCameraInput::fast>},
        {"SlewCamera_SlowMove", &sgSlewCamera_OnFlag<&sgSlewCameraInput::slow>},
    };
    state.connections = std::make_unique<ctlInputConnectionSet>();
    for (const Binding& binding : bindings)
        state.connections->Connect(*signals, binding.name, &state, binding.handler, 0);
}

void sgSlewCamera_Disconnect(sgSlewCameraState& state)
{
    if (state.connections != nullptr)
        state.connections->DisconnectAll();
    state.connections.reset();
    state.input = sgSlewCameraInput();
}
}  // namespace

void sgSlewCamera_SetHooks(const sgSlewCameraHooks& hooks)
{
    sgSlewCamera_State().hooks = hooks;
}

void sgSlewCamera_Activate(bool blend)
{
    sgSlewCameraState& state = sgSlewCamera_State();
    if (state.active)
        return;
    state.active = true;
    sgSlewCamera_Connect(state);
    if (state.hooks.useSlewManipulator != nullptr)
        state.hooks.useSlewManipulator(blend);
}

void sgSlewCamera_Deactivate()
{
    sgSlewCameraState& state = sgSlewCamera_State();
    if (!state.active)
        return;
    state.active = false;
    sgSlewCamera_Disconnect(state);
    if (state.hooks.releaseSlewManipulator != nullptr)
        state.hooks.releaseSlewManipulator();
}

bool sgSlewCamera_IsActive()
{
    return sgSlewCamera_State().active;
}

void sgSlewCamera_SetSpeedScale(float scale)
{
    if (scale > 0.0f)
        sgSlewCamera_State().speedScale = scale;
}

float sgSlewCamera_GetSpeedScale()
{
    return sgSlewCamera_State().speedScale;
}

void sgSlewCamera_Update(const sgSlewCameraInput& input, float frameTime)
{
    const sgSlewCameraState& state = sgSlewCamera_State();
    if (!state.active || !(frameTime > 0.0f))
        return;
    const float turn = sgSlewCamera_TurnRate * frameTime;
    float speed = sgSlewCamera_MoveRate * state.speedScale * frameTime;
    if (input.fast && !input.slow)
        speed *= 4.0f;
    else if (input.slow && !input.fast)
        speed *= 0.25f;
    if (state.hooks.addRotation != nullptr && (input.pitch != 0.0f || input.yaw != 0.0f || input.roll != 0.0f))
        state.hooks.addRotation(input.pitch * turn, input.yaw * turn, input.roll * turn);
    if (state.hooks.addMovement != nullptr &&
        (input.strafe != 0.0f || input.upDown != 0.0f || input.forwardBack != 0.0f))
        state.hooks.addMovement(input.strafe * speed, input.upDown * speed, input.forwardBack * speed);
}

void sgSlewCamera_UpdateFrame(float frameTime)
{
    sgSlewCamera_Update(sgSlewCamera_State().input, frameTime);
}

const sgSlewCameraInput& sgSlewCamera_GetSignalInput()
{
    return sgSlewCamera_State().input;
}

int sgSlewCamera_GetLinkedSignalCount()
{
    const sgSlewCameraState& state = sgSlewCamera_State();
    return state.connections != nullptr ? int(state.connections->GetLinkedCount()) : 0;
}
