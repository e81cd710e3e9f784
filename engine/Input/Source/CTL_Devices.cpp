/*
 * Keeps the process-wide state of the input devices: the source, the two ports and the switches
 * that say which kinds are in use. Initialising picks one of three set-ups: a replay of a
 * recording, live devices from the registered maker, or no devices at all. The choice is put into
 * effect by the implementor factory it installs. The implementors then take ports and consult the
 * switches on each poll, and shutting down releases the devices and deletes the source.
 */
#include "Input/CTL_Devices.h"

#include "Input/CTL_Controller.h"
#include "Input/CTL_DeviceImplementor.h"
#include "Input/CTL_DeviceSource.h"
#include "Input/CTL_Recording.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"

namespace
{
struct ctlDeviceModule
{
    ctlDeviceSourceMaker maker = nullptr;
    ctlDeviceSource* source = nullptr;
    bool portTaken[2] = {false, false};
    bool keyboard = true;
    bool joysticks = true;
    bool pads = true;
    bool mouseAcquired = true;
    // Separate from mouseAcquired: PollMouse reads the mouse just when both are true. This one
    // starts false, so the mouse gives nothing until ctl_SetMouseEnabled turns it on.
    bool mouseInUse = false;
    crString replayPath;
    // The step the replay has reached, over every controller made from it.
    int32_t replayStep = 0;
};

ctlDeviceModule& Module()
{
    // Created on first use, so a call made during static initialisation finds it ready.
    static ctlDeviceModule s_module;
    return s_module;
}

ctlControllerImplementor* MakeDeviceImplementor()
{
    return new ctlControllerImplementor_Devices();
}

ctlControllerImplementor* MakeReplayImplementor()
{
    auto* replay = new ctlControllerImplementor_Replay(Module().replayPath.c_str());
    replay->SetSharedStep(&Module().replayStep);
    return replay;
}

// Stores a switch and acquires or releases every device of a kind.
void SwitchDevices(bool* flag, bool acquired, ctlDeviceKind kind, int32_t count)
{
    *flag = acquired;
    // The flag is already stored at this point, so a switch made without a source is still
    // remembered.
    ctlDeviceSource* source = Module().source;
    if (source == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        if (acquired)
            source->Acquire(kind, i);
        else
            source->Unacquire(kind, i);
    }
}

const char* OptionValue(const char* name)
{
    enEnvironment* environment = enEnvironment_GetInstance();
    if (environment == nullptr)
        return nullptr;
    const char* value = environment->GetOptionValue(name);
    // An option given with an empty value counts as not given.
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}
}  // namespace

void ctl_SetDeviceSourceMaker(ctlDeviceSourceMaker maker)
{
    Module().maker = maker;
}

void ctl_InitialiseDevices()
{
    ctlDeviceModule& module = Module();
    module.portTaken[0] = module.portTaken[1] = false;
    // A replay takes precedence: the maker is not called, and a request to record is not looked
    // at.
    if (const char* replay = OptionValue("inputReplay"))
    {
        module.replayPath = crString(replay);
        module.replayStep = 0;
        ctl_SetImplementorFactory(&MakeReplayImplementor);
        crLog_Info("ctl_InitialiseDevices - replaying the input recording \"%s\"\n", replay);
        return;
    }
    ctlDeviceSource* source = module.maker != nullptr ? module.maker() : nullptr;
    const char* record = OptionValue("inputRecord");
    if (source == nullptr)
    {
        ctl_SetImplementorFactory(nullptr);
        if (record != nullptr)
            crLog_Error("ctl_InitialiseDevices - no input devices (a run without a window): \"%s\" records nothing\n",
                        record);
        return;
    }
    ctl_InitialiseDevicesWith(source);
    // Recording starts once the devices are set up. If it cannot start, the error is logged and
    // the devices stay in use.
    if (record != nullptr && !ctl_StartRecording(record))
        crLog_Error("ctl_InitialiseDevices - cannot write the input recording \"%s\"\n", record);
}

void ctl_InitialiseDevicesWith(ctlDeviceSource* source)
{
    ctlDeviceModule& module = Module();
    // The module owns the source and deletes the old one when it is replaced. Passing the current
    // source again keeps it and just resets the ports and switches; passing null leaves no source
    // and no factory.
    if (module.source != nullptr && module.source != source)
        delete module.source;
    module.source = source;
    module.portTaken[0] = module.portTaken[1] = false;
    module.keyboard = module.joysticks = module.pads = true;
    module.mouseAcquired = true;
    module.mouseInUse = false;
    if (source != nullptr)
        source->SetMouseExclusive(!enEnvironment_HasOption("nonExclusiveMouse"));
    ctl_SetImplementorFactory(source != nullptr ? &MakeDeviceImplementor : nullptr);
}

void ctl_ShutdownDevices()
{
    ctlDeviceModule& module = Module();
    ctl_StopRecording();
    // The factory goes first, so no new device implementor is made for a source that is about to
    // be deleted.
    ctl_SetImplementorFactory(nullptr);
    if (module.source != nullptr)
    {
        ctlDeviceSource* source = module.source;
        // A throwaway flag takes the writes, so releasing the devices leaves the module's own
        // switches unchanged.
        bool released = false;
        SwitchDevices(&released, false, ctlDeviceKind_Keyboard, source->HasKeyboard() ? 1 : 0);
        SwitchDevices(&released, false, ctlDeviceKind_Mouse, source->HasMouse() ? 1 : 0);
        SwitchDevices(&released, false, ctlDeviceKind_Joystick, source->GetJoystickCount());
        SwitchDevices(&released, false, ctlDeviceKind_None, source->GetPadCount());
        delete module.source;
        // ctl_GetDeviceSource gives null from here on, which the device implementors test for
        // before they read.
        module.source = nullptr;
    }
    module.replayPath.Clear();
}

ctlDeviceSource* ctl_GetDeviceSource()
{
    return Module().source;
}

int32_t ctl_GetReplayStep()
{
    const ctlDeviceModule& module = Module();
    // The stored path marks a running replay; without one the answer is -1, which cannot be
    // mistaken for step 0.
    return module.replayPath.empty() ? -1 : module.replayStep;
}

void ctl_SetMouseEnabled(bool enabled)
{
    ctlDeviceModule& module = Module();
    module.mouseInUse = enabled;
    // Just switching off touches the device. After switching on, the device implementor acquires
    // the mouse, in BuildInputs or when a read in PollMouse fails.
    if (!enabled && module.source != nullptr && module.source->HasMouse())
        module.source->Unacquire(ctlDeviceKind_Mouse, 0);
}

bool ctl_IsMouseEnabled()
{
    return Module().mouseInUse;
}

void ctl_SetMouseAcquired(bool acquired)
{
    ctlDeviceSource* source = Module().source;
    // A count of 0 still lets SwitchDevices store the flag when there is no mouse to switch.
    const int32_t count = source != nullptr && source->HasMouse() ? 1 : 0;
    SwitchDevices(&Module().mouseAcquired, acquired, ctlDeviceKind_Mouse, count);
}

bool ctl_IsMouseAcquired()
{
    return Module().mouseAcquired;
}

void ctl_SetKeyboardAcquired(bool acquired)
{
    ctlDeviceSource* source = Module().source;
    const int32_t count = source != nullptr && source->HasKeyboard() ? 1 : 0;
    SwitchDevices(&Module().keyboard, acquired, ctlDeviceKind_Keyboard, count);
}

bool ctl_IsKeyboardAcquired()
{
    return Module().keyboard;
}

void ctl_SetJoysticksAcquired(bool acquired)
{
    ctlDeviceSource* source = Module().source;
    const int32_t count = source != nullptr ? source->GetJoystickCount() : 0;
    SwitchDevices(&Module().joysticks, acquired, ctlDeviceKind_Joystick, count);
}

bool ctl_IsJoysticksAcquired()
{
    return Module().joysticks;
}

void ctl_SetPadsAcquired(bool acquired)
{
    ctlDeviceSource* source = Module().source;
    const int32_t count = source != nullptr ? source->GetPadCount() : 0;
    // Pads have no device kind of their own and are addressed by kind None with their index.
    SwitchDevices(&Module().pads, acquired, ctlDeviceKind_None, count);
}

bool ctl_IsPadsAcquired()
{
    return Module().pads;
}

uint32_t ctl_TakePort()
{
    ctlDeviceModule& module = Module();
    // The lowest free port wins: if 0 and 1 are taken and 0 is released, the next caller gets 0.
    // When both are taken the answer is 2, which reserves nothing and which ctl_ReleasePort
    // ignores.
    for (uint32_t port = 0; port < 2; ++port)
    {
        if (!module.portTaken[port])
        {
            module.portTaken[port] = true;
            return port;
        }
    }
    return 2;
}

void ctl_ReleasePort(uint32_t port)
{
    if (port < 2)
        Module().portTaken[port] = false;
}
