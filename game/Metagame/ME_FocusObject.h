#pragma once
// The game's base of focus objects: an owning flow node, a name, an input switch and the frame
// driver. Each frame the driver runs the input step, draws between the device's begin and end of
// scene when the step asks for it and the window is not hidden, then sleeps out what is left of
// the frame budget (the time manager's simulation scale times its fixed step).

#include <cstdint>

#include "GameFlow/FW_FocusStack.h"
#include "String/CR_String.h"

class fwFlowNode;

// Milliseconds the driver sleeps: the budget less the seconds the frame took, truncated, never
// below 0 or above 1000.
uint32_t meFocusObject_SleepMilliseconds(float budgetSeconds, float elapsedSeconds);

class meFocusObject : public fwFocusObject
{
public:
    meFocusObject(fwFlowNode* owner, const crString& name);
    ~meFocusObject() override;

    // The frame driver.
    void Update() override;
    void OnReceiveSignal(const crString&, const crString&) override {}
    // The render step: nothing in the base.
    virtual void Render() {}
    // The input step: polls the input manager while input is enabled; true draws the frame.
    virtual bool UpdateInput();

    fwFlowNode* GetOwner() const { return m_owner; }
    const crString& GetName() const { return m_name; }
    bool IsInputEnabled() const { return m_inputEnabled; }
    void SetInputEnabled(bool enabled) { m_inputEnabled = enabled; }
    // What the last frame slept, in milliseconds.
    uint32_t GetLastSleepMilliseconds() const { return m_lastSleep; }

    // Stands in for the thread's sleep (tests); null sleeps.
    typedef void (*SleepHook)(uint32_t milliseconds);
    static void SetSleepHook(SleepHook hook);
    // Sleeps through the hook when one is set.
    static void Sleep(uint32_t milliseconds);
    // The frame budget: the time manager's simulation scale times its fixed step (1/30 s without one).
    static float GetFrameBudget();

private:
    fwFlowNode* m_owner;
    crString m_name;
    bool m_inputEnabled = true;
    uint32_t m_lastSleep = 0;
};
