#pragma once
// The game's input: one controller port with its controller, the connection monitor at the head
// of the controller's chain, the signal manager behind it and the rumbler. Game code never reads
// a device: it connects handlers to the port-0 signal manager by signal name.

#include <cstdint>
#include <map>

#include "Input/CTL_ControllerStage.h"
#include "Input/SignalManager/CTL_InputConfig.h"
#include "Utility/CR_Singleton.h"

class ctlController;
class ctlSignalManager;
class rmbRumbler;
class twInputManager;

// Who hears about pressed inputs: a method of an object (the thunk receives the object) or a
// function. Key listeners get the input code, raw input listeners the input position.
struct twInputListener
{
    typedef void (*Method)(void* object, int32_t input, const char* name);
    typedef void (*Function)(int32_t input, const char* name);

    void* object = nullptr;
    Method method = nullptr;
    Function function = nullptr;
};

// The first stage of the game's controller: logs the controller going and coming back, refreshes
// the signal manager when it returns, reports pressed inputs to the manager's listeners and holds
// back every signal while the game is not the active application.
class twInputConnectionMonitor : public ctlControllerStage
{
public:
    explicit twInputConnectionMonitor(twInputManager* manager) : m_manager(manager) {}

    // The monitor's own update first; the chain behind it only when that did not stop it.
    bool Update(int32_t value, ctlController* controller) override;
    bool IsConnected() const { return m_connected; }

protected:
    bool StageUpdate(int32_t value, ctlController* controller) override;
    void StageDisconnected(ctlController* controller) override;
    void StageReconnected(ctlController* controller) override;

private:
    twInputManager* m_manager;
    bool m_connected = true;
};

class twInputManager : public crSingleton<twInputManager>
{
public:
    static constexpr int32_t kRumbleSlots = 8;

    twInputManager();
    // Takes the chain down, shuts the devices down, empties the signal names and deletes the
    // input root.
    ~twInputManager() override;

    // Creates the input root, starts the devices and the mouse, and builds the chain from
    // configuration 0 of "Win32InputMapping".
    void Initialise();
    // Rebuilds the chain from one configuration of "global/input/Win32InputMapping" and takes its
    // rumble intensities; nothing changes when the record or the configuration is missing.
    void LoadInputConfig(uint8_t index);
    // Rebuilds the chain from the signal set: game code must connect again afterwards.
    void ApplyInputSignals(ctlInputSignals signals);
    // Once a frame: poll the controller, update the chain, advance the rumble.
    void Update();
    // Whether the rumble is to stay silent (automated network tests), asked on every update;
    // the game sets it at start-up, and without it the rumble plays.
    typedef bool (*RumbleMutedHook)();
    static void SetRumbleMutedHook(RumbleMutedHook hook);
    void OnMissionLoad() {}
    // A non-zero flag switches the controller and the monitor off and silences the rumble.
    void Disable(int32_t flag);
    void Enable();

    // The pieces of the game state's active port; null when no port is active.
    ctlController* GetActiveController() const;
    rmbRumbler* GetActiveRumbler() const;
    twInputConnectionMonitor* GetActiveConnectionMonitor() const;
    // The active receiver (the signal manager of port 0) drops its pending input.
    void ClearPendingInput() const;
    // The signal manager game code connects to.
    ctlSignalManager* GetSignalManager(int32_t port = 0) const;
    ctlController* GetController() const { return m_controller; }
    twInputConnectionMonitor* GetConnectionMonitor() const { return m_monitor; }
    rmbRumbler* GetRumbler() const { return m_rumbler; }

    int32_t AddKeyListener(const twInputListener& listener);
    void RemoveKeyListener(int32_t id);
    int32_t AddRawInputListener(const twInputListener& listener);
    void RemoveRawInputListener(int32_t id);
    void NotifyKeyListeners(int32_t code, const char* name) const;
    void NotifyRawInputListeners(int32_t position, const char* name) const;

    float GetRumbleIntensityLow() const { return m_rumbleLow; }
    float GetRumbleIntensityMed() const { return m_rumbleMed; }
    float GetRumbleIntensityHigh() const { return m_rumbleHigh; }

private:
    void DestroyChain();

    ctlSignalManager** m_signalManagers = nullptr;
    ctlController* m_controller = nullptr;
    rmbRumbler* m_rumbler = nullptr;
    twInputConnectionMonitor* m_monitor = nullptr;
    float m_rumbleLow = 0.333f;
    float m_rumbleMed = 0.667f;
    float m_rumbleHigh = 1.0f;
    int32_t m_keyListenerCounter = 0;
    std::map<int32_t, twInputListener> m_keyListeners;
    int32_t m_rawListenerCounter = 0;
    std::map<int32_t, twInputListener> m_rawListeners;
    bool m_createdRoot = false;
};
