// The developer slew camera's state and its frame feed.

#include "StandardGame/SG_SlewCamera.h"

namespace
{
struct sgSlewCameraState
{
    sgSlewCameraHooks hooks;
    bool active = false;
    float speedScale = 1.0f;
};

sgSlewCameraState& sgSlewCamera_State()
{
    static sgSlewCameraState state;
    return state;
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
    if (state.hooks.useSlewManipulator != nullptr)
        state.hooks.useSlewManipulator(blend);
}

void sgSlewCamera_Deactivate()
{
    sgSlewCameraState& state = sgSlewCamera_State();
    if (!state.active)
        return;
    state.active = false;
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
