/*
 * Gives fixed answers for the player's input: name lookups find nothing, controls report as
 * disabled, and the callbacks here return false without reading their data. The setters and
 * updates keep no state, so the order in which they are called makes no difference to the getters.
 */
#include "AI/AI_PlayerInput.h"

// Null for each type, so the result must be checked before it is used as a string.
const char* PlayerInputType_GetName(int32_t)
{
    return nullptr;
}

// The result is -1 for each name, including null, as the pointer is never read.
int32_t PlayerInputType_FromName(const char*)
{
    return -1;
}

const char* aiPlayerInput_GetSignalName(int32_t)
{
    return nullptr;
}

aiPlayerInput::aiPlayerInput() {}
aiPlayerInput::~aiPlayerInput() {}
void aiPlayerInput::ConnectInput() {}
void aiPlayerInput::DisconnectInput() {}
void aiPlayerInput::ResetInputState() {}
void aiPlayerInput::CentreCursor(bool) {}
void aiPlayerInput::EnableControl(int32_t, bool, bool) {}
// A negative time stands apart from 0, which could be a control pressed just now.
float aiPlayerInput::GetControlHoldTime(int32_t) const { return -1.0f; }
// EnableControl stores nothing, so this stays false even after a call that asks for a control to
// be enabled.
bool aiPlayerInput::IsControlEnabled(int32_t) const { return false; }
void aiPlayerInput::SetControlSensitivity(float) {}
void aiPlayerInput::SuspendControls(float) {}
void aiPlayerInput::SetPendingTarget(int32_t) {}
// SetPendingTarget does not keep its id: after setting 5, this still returns -1.
int32_t aiPlayerInput::GetPendingTarget() const { return -1; }
// Repeated calls give the same answer, as there is no stored request to clear.
bool aiPlayerInput::ConsumeViewChangeRequest() { return false; }
int32_t aiPlayerInput::GetSpectatedAircraft() const { return -1; }
void aiPlayerInput::Update(float) {}
void aiPlayerInput::ResetOnDeath() {}
void aiPlayerInput::SpectateEntity(int32_t) {}
void aiPlayerInput::CycleSpectatedPlayer(int32_t) {}
// This and the two getters below return null, so callers must check before they dereference the
// player, its logic or its physics.
aiPlayerAircraftEntity* aiPlayerInput::GetPlayer() { return nullptr; }
aiPlayerLogic* aiPlayerInput::GetPlayerLogic() { return nullptr; }
aiPhysics* aiPlayerInput::GetPlayerPhysics() { return nullptr; }
// No value passes the gate, whichever axis is asked about.
bool aiPlayerInput::PassesAxisGate(int32_t, const ctlInputData&) const { return false; }
void aiPlayerInput::TrackHoldTime(int32_t, const ctlInputData&) {}
bool aiPlayerInput::OnFreeLookRotate(const ctlInputData&) { return false; }
bool aiPlayerInput::OnFreeLookPitch(const ctlInputData&) { return false; }
bool aiPlayerInput::OnFreeLookZoom(const ctlInputData&) { return false; }
bool aiPlayerInput::OnAceKill(const ctlInputData&) { return false; }
bool aiPlayerInput::OnLookBack(const ctlInputData&) { return false; }
bool aiPlayerInput::OnFocusCamera(const ctlInputData&) { return false; }
bool aiPlayerInput::OnChangeView(const ctlInputData&) { return false; }
bool aiPlayerInput::OnZoom(const ctlInputData&) { return false; }
bool aiPlayerInput::OnWingmenEngage(const ctlInputData&) { return false; }
bool aiPlayerInput::OnWingmenInterceptLeft(const ctlInputData&) { return false; }
bool aiPlayerInput::OnWingmenInterceptDown(const ctlInputData&) { return false; }
bool aiPlayerInput::OnWingmenInterceptRight(const ctlInputData&) { return false; }
bool aiPlayerInput::OnCycleSecondaryWeapon(const ctlInputData&) { return false; }
bool aiPlayerInput::OnSpectatorPrev(const ctlInputData&) { return false; }
bool aiPlayerInput::OnSpectatorNext(const ctlInputData&) { return false; }
bool aiPlayerInput::OnToggleHud(const ctlInputData&) { return false; }
