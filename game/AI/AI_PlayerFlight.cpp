/*
 * Answers the pitch, roll, yaw, throttle and warspeed callbacks with false without reading their
 * input; the ground and steering updates change nothing.
 */
#include "AI/AI_PlayerInput.h"

bool aiPlayerInput::OnPitch(const ctlInputData&) { return false; }
bool aiPlayerInput::OnRoll(const ctlInputData&) { return false; }
bool aiPlayerInput::OnYaw(const ctlInputData&) { return false; }
bool aiPlayerInput::OnThrottle(const ctlInputData&) { return false; }
bool aiPlayerInput::OnWarspeed(const ctlInputData&) { return false; }
void aiPlayerInput::UpdateGroundState(float, aiPhysics*) {}
void aiPlayerInput::UpdateAssistedSteering(float) {}
