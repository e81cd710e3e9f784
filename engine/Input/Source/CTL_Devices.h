#pragma once
// The devices of the process: one device source, the port flags and the switches that the
// device implementors read, and the choice of the implementor new controllers get.
//
// ctl_InitialiseDevices (once at start-up, after the root ctl is made):
// - with the option "inputReplay <file>", controllers replay that recording;
// - otherwise the platform's device source, when the platform layer registered one and it has
//   devices to offer (a window for keyboard and mouse); with the option "inputRecord <file>"
//   the inputs of controller index 0 are also written to a recording;
// - otherwise the null device.

#include <cstdint>

class ctlDeviceSource;
class ctlController;

// Makes the platform's device source, or null when there is none.
typedef ctlDeviceSource* (*ctlDeviceSourceMaker)();
void ctl_SetDeviceSourceMaker(ctlDeviceSourceMaker maker);

void ctl_InitialiseDevices();
// Starts with the given source (owned from now on); for tests and tools.
void ctl_InitialiseDevicesWith(ctlDeviceSource* source);
void ctl_ShutdownDevices();
// The source of the devices, null when there is none.
ctlDeviceSource* ctl_GetDeviceSource();
// The step a replayed recording has reached (the polls so far); -1 when no recording replays.
int32_t ctl_GetReplayStep();

void ctl_SetMouseEnabled(bool enabled);
bool ctl_IsMouseEnabled();
void ctl_SetMouseAcquired(bool acquired);
bool ctl_IsMouseAcquired();
void ctl_SetKeyboardAcquired(bool acquired);
bool ctl_IsKeyboardAcquired();
void ctl_SetJoysticksAcquired(bool acquired);
bool ctl_IsJoysticksAcquired();
void ctl_SetPadsAcquired(bool acquired);
bool ctl_IsPadsAcquired();

// Takes a port (0 or 1) for a new implementor; 2 when both are taken.
uint32_t ctl_TakePort();
void ctl_ReleasePort(uint32_t port);
