/*
 * Both target callbacks return true whatever their input holds, and stopping the look clears its
 * three flags together.
 */
#include "AI/AI_PlayerInput.h"

bool aiPlayerInput::OnLookToTarget(const ctlInputData&) { return true; }
bool aiPlayerInput::OnNextObjective(const ctlInputData&) { return true; }
void aiPlayerInput::UpdateTargetLook(float) {}
void aiPlayerInput::StopTargetLook()
{
    m_lockEngaged = false;
    m_lookToTargetHeld = false;
    m_cameraSteer = false;
}
