#pragma once
// ctlController: owns the inputs its implementor fills once a frame and hands them down a
// chain of receivers headed by a stage.

#include <cstdint>

#include "Input/CTL_SingleInput.h"

class ctlControllerImplementor;
class ctlControllerStage;

class ctlController
{
public:
    // With the platform's implementor (ctl_CreateImplementor).
    ctlController();
    // With the given implementor, which the controller owns.
    explicit ctlController(ctlControllerImplementor* implementor);
    virtual ~ctlController();

    // Installs the first stage (attaching it and, while connected, refreshing it), detaches
    // the previous one and returns it.
    ctlControllerStage* SetStage(ctlControllerStage* stage);
    ctlControllerStage* GetStage() const { return m_stage; }
    // Sets the first stage's enabled flag too.
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_enabled; }
    void SetControllerIndex(uint32_t index) { m_controllerIndex = index; }
    uint32_t GetControllerIndex() const { return m_controllerIndex; }
    bool IsConnected() const { return m_connected; }
    ctlInputList& GetInputs() { return m_inputs; }
    ctlControllerImplementor* GetImplementor() const { return m_implementor; }

    // The position of the input with the code; 160 when no input has it.
    int32_t GetInputPosition(int32_t code) const;
    // The smallest code recorded at the position; -1 when none.
    int32_t GetInputCode(int32_t position) const;

    // Attaches the first stage again and, when it is enabled, refreshes it.
    void Reattach();
    // The per-frame update: begins the inputs, tracks the connection, polls, ends the inputs
    // and refreshes the chain.
    void Update();
    // Updates the chain when enabled and connected (or without an implementor).
    void UpdateStages(int32_t value);

private:
    ctlController(const ctlController&) = delete;
    ctlController& operator=(const ctlController&) = delete;

    void Construct();

    ctlInputList m_inputs;
    ctlControllerStage* m_stage = nullptr;
    ctlControllerImplementor* m_implementor = nullptr;
    bool m_connected = false;
    uint32_t m_controllerIndex = 0;
    bool m_enabled = true;
};

// The platform's implementor for a new controller: the one the devices layer installed with
// ctl_SetImplementorFactory, or a null device (connected, nothing ever changes).
ctlControllerImplementor* ctl_CreateImplementor();
typedef ctlControllerImplementor* (*ctlImplementorFactory)();
void ctl_SetImplementorFactory(ctlImplementorFactory factory);
// Whether new controllers get an implementor of their own (devices or a replay); false when they
// get the null device, so no player can ever answer (a run without a window or a replay).
bool ctl_HasPlayerInput();
