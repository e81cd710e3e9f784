/*
 * Polls one controller port and turns its inputs into listener calls, signals and rumble. Update
 * drives it each frame: the controller is polled, its stages run with the connection monitor ahead
 * of the signal manager, and then the rumbler advances by scaled time. Initialise has to come
 * first, because it creates the input root and the devices the chain works on. ApplyInputSignals
 * destroys and rebuilds that chain, so pointers taken from the getters are stale afterwards. The
 * key and raw listeners belong to the manager and survive such a rebuild.
 */
#include "Input/TW_InputManager.h"

#include "Core/CO_TimeManager.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Input/CTL_Controller.h"
#include "Input/CTL_Ctl.h"
#include "Input/CTL_Devices.h"
#include "Input/RMB_Rumbler.h"
#include "Input/SignalManager/CTL_SignalManager.h"
#include "Input/SignalManager/CTL_SignalName.h"
#include "Metagame/Input/ME_ControllerPort.h"
#include "PM_RenderControl.h"
#include "StandardGame/SG_PortSignalManagers.h"
#include "Tracing/CR_Log.h"

namespace
{
// The signal-name table's first allocation holds this many names.
constexpr int32_t kReservedSignalNames = 128;
// Shared by the whole program rather than held per manager, so it can be set before a manager
// exists. Null means not muted.
twInputManager::RumbleMutedHook s_rumbleMuted = nullptr;

// Ids only count up, so the map's order is the order of registration. Once a listener has an
// object its function is ignored, even when its method is null.
void twInputManager_Notify(const std::map<int32_t, twInputListener>& listeners, int32_t input, const char* name)
{
    for (const auto& entry : listeners)
    {
        const twInputListener& listener = entry.second;
        if (listener.object != nullptr)
        {
            if (listener.method != nullptr)
                listener.method(listener.object, input, name);
        }
        else if (listener.function != nullptr)
        {
            listener.function(input, name);
        }
    }
}
}  // namespace

// --- the connection monitor ---
bool twInputConnectionMonitor::Update(int32_t value, ctlController* controller)
{
    const bool stop = StageUpdate(value, controller);
    // A true from the monitor's own step ends the walk here, and the signal manager gets no update
    // that frame.
    if (stop || GetNext() == nullptr)
        return stop;
    return GetNext()->Update(value, controller);
}

// Only a positive change is reported: 0.4 is, 0 and -0.4 are not. Listeners are called before the
// application check, so they still hear presses while the returned true holds the signals back.
bool twInputConnectionMonitor::StageUpdate(int32_t, ctlController* controller)
{
    if (controller != nullptr && m_manager != nullptr)
    {
        const ctlInputList& inputs = controller->GetInputs();
        for (size_t position = 0; position < inputs.size(); ++position)
        {
            const ctlSingleInput* input = inputs[position];
            if (input == nullptr || !(input->GetChange() > 0.0f))
                continue;
            // A press goes to one group, never both. Position 12 without a code reaches the raw
            // listeners as 12; with code 65 it reaches the key listeners as 65.
            const int32_t code = controller->GetInputCode(int32_t(position));
            if (code == -1)
                m_manager->NotifyRawInputListeners(int32_t(position), input->GetName().c_str());
            else
                m_manager->NotifyKeyListeners(code, input->GetName().c_str());
        }
    }
    // While the game is not the active application no signal fires.
    return !pmRenderControl_IsApplicationActive();
}

// A disabled monitor ignores both connection events, so m_connected keeps its last value until an
// event arrives while it is enabled.
void twInputConnectionMonitor::StageDisconnected(ctlController*)
{
    if (!IsEnabled())
        return;
    crLog_Info("Controller was disconnected.\n");
    m_connected = false;
}

void twInputConnectionMonitor::StageReconnected(ctlController* controller)
{
    if (!IsEnabled())
        return;
    crLog_Info("Controller was reconnected.\n");
    // The stage behind gets the controller's present inputs, so it does not carry on from values
    // read before the disconnection.
    if (GetNext() != nullptr && controller != nullptr)
        GetNext()->Refresh(controller->GetInputs());
    m_connected = true;
}

// --- the manager ---
twInputManager::twInputManager() {}

twInputManager::~twInputManager()
{
    // The chain goes before the devices and signal names it was built on. Without Initialise there
    // is no root to release.
    DestroyChain();
    if (m_createdRoot)
    {
        ctl_ShutdownDevices();
        ctlSignalName_Clear();
        ctl::DestroyInstance();
    }
}

// Also runs before the first build, so each pointer may be null. The nulls it leaves make a second
// call do nothing.
void twInputManager::DestroyChain()
{
    // The rumbler was given the controller's pointer, so it goes first.
    delete m_rumbler;
    m_rumbler = nullptr;
    // The controller detaches the monitor, which detaches the signal manager behind it.
    delete m_controller;
    m_controller = nullptr;
    if (m_monitor != nullptr)
        m_monitor->SetNext(nullptr);
    delete m_monitor;
    m_monitor = nullptr;
    if (m_signalManagers != nullptr)
    {
        sgPortSignalManagers_Destroy(m_signalManagers);
        delete[] m_signalManagers;
        m_signalManagers = nullptr;
    }
}

void twInputManager::Initialise()
{
    ctl::CreateInstance();
    m_createdRoot = true;
    ctlSignalName_Reserve(kReservedSignalNames);
    // The devices find the game's window themselves (through SDL); headless runs get the null device.
    ctl_InitialiseDevices();
    ctl_SetMouseEnabled(true);
    LoadInputConfig(0);
}

void twInputManager::LoadInputConfig(uint8_t index)
{
    dbObjectManager* objects = dbObjectManager::GetInstance();
    dbFolder* folder = objects != nullptr ? objects->FindObject("global/input") : nullptr;
    dbNamedObject* object = folder != nullptr ? folder->FindObjectByPath("Win32InputMapping") : nullptr;
    // The record's data is untyped, so its object type must match before the cast below may be
    // made.
    if (object == nullptr || object->GetObjectType() != ctlInputConfig::GetStaticObjectType() ||
        object->GetData() == nullptr)
    {
        crLog_Warning("twInputManager::LoadInputConfig - no input configuration \"Win32InputMapping\"\n");
        return;
    }
    const ctlInputConfig* config = static_cast<const ctlInputConfig*>(object->GetData());
    // With two configurations, indexes 0 and 1 pass and 2 is refused.
    if (index >= config->Configurations.size())
    {
        crLog_Warning("twInputManager::LoadInputConfig - \"Win32InputMapping\" has no configuration %u\n",
                      unsigned(index));
        return;
    }
    ApplyInputSignals(config->Configurations[index]);
    m_rumbleLow = config->RumbleIntensityLow;
    m_rumbleMed = config->RumbleIntensityMed;
    m_rumbleHigh = config->RumbleIntensityHigh;
}

void twInputManager::ApplyInputSignals(ctlInputSignals signals)
{
    DestroyChain();
    m_signalManagers = sgPortSignalManagers_Create(signals);
    m_monitor = new twInputConnectionMonitor(this);
    m_controller = new ctlController();
    m_controller->SetStage(m_monitor);
    m_controller->SetControllerIndex(0);
    m_controller->SetEnabled(true);
    m_rumbler = new rmbRumbler(m_controller, kRumbleSlots);
    m_rumbler->output = true;
    // Behind the attached monitor, the signal manager is attached too: its device signals resolve.
    m_monitor->SetNext(m_signalManagers[0]);
}

void twInputManager::Update()
{
    if (m_controller == nullptr)
        return;
    m_controller->Update();
    m_controller->UpdateStages(0);
    if (m_rumbler == nullptr)
        return;
    // Copied on every update, so an intensity loaded later reaches the rumbler without further
    // steps. The low and medium values are only handed out through their getters.
    m_rumbler->intensity = m_rumbleHigh;
    const coTimeManager* time = coTimeManager::GetInstance();
    // Rumble follows the player's time scale: a step of 0.02 at scale 0.5 advances it by 0.01.
    // Without a time manager the default step is used unscaled.
    const float step = time != nullptr ? time->GetTimeStep() * time->GetCurrentScale(coTimeScale_Player)
                                       : coTimeManager::DefaultTimeStep;
    m_rumbler->Update(step);
    // Automated network tests run without rumble.
    m_rumbler->output = !(s_rumbleMuted != nullptr && s_rumbleMuted());
}

void twInputManager::SetRumbleMutedHook(RumbleMutedHook hook)
{
    s_rumbleMuted = hook;
}

// A zero flag does nothing; in particular it does not switch the input back on, which takes
// Enable.
void twInputManager::Disable(int32_t flag)
{
    if (flag == 0)
        return;
    if (m_monitor != nullptr)
        m_monitor->SetEnabled(false);
    if (m_controller != nullptr)
        m_controller->SetEnabled(false);
    if (m_rumbler != nullptr)
        m_rumbler->output = false;
}

void twInputManager::Enable()
{
    if (m_monitor != nullptr)
        m_monitor->SetEnabled(true);
    if (m_controller != nullptr)
        m_controller->SetEnabled(true);
    if (m_rumbler != nullptr)
        m_rumbler->output = true;
}

// The only chain is that of port 0, so any other active port gives null, and callers must check
// for it.
ctlController* twInputManager::GetActiveController() const
{
    return meGameState_GetActiveControllerPort() == 0 ? m_controller : nullptr;
}

rmbRumbler* twInputManager::GetActiveRumbler() const
{
    return meGameState_GetActiveControllerPort() == 0 ? m_rumbler : nullptr;
}

twInputConnectionMonitor* twInputManager::GetActiveConnectionMonitor() const
{
    return meGameState_GetActiveControllerPort() == 0 ? m_monitor : nullptr;
}

ctlSignalManager* twInputManager::GetSignalManager(int32_t port) const
{
    return port == 0 && m_signalManagers != nullptr ? m_signalManagers[0] : nullptr;
}

// Goes to port 0 directly, whichever port the game state calls active.
void twInputManager::ClearPendingInput() const
{
    if (ctlSignalManager* signals = GetSignalManager(0))
        signals->ClearPendingInput();
}

// The first id is 0 and removed ids are not handed out again, so a late removal cannot hit a newer
// listener. Raw listeners count separately: id 0 may exist in both maps and has to be removed
// through the matching method.
int32_t twInputManager::AddKeyListener(const twInputListener& listener)
{
    const int32_t id = m_keyListenerCounter++;
    m_keyListeners[id] = listener;
    return id;
}

void twInputManager::RemoveKeyListener(int32_t id)
{
    m_keyListeners.erase(id);
}

int32_t twInputManager::AddRawInputListener(const twInputListener& listener)
{
    const int32_t id = m_rawListenerCounter++;
    m_rawListeners[id] = listener;
    return id;
}

void twInputManager::RemoveRawInputListener(int32_t id)
{
    m_rawListeners.erase(id);
}

void twInputManager::NotifyKeyListeners(int32_t code, const char* name) const
{
    twInputManager_Notify(m_keyListeners, code, name);
}

void twInputManager::NotifyRawInputListeners(int32_t position, const char* name) const
{
    twInputManager_Notify(m_rawListeners, position, name);
}
