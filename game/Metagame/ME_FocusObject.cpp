/*
 * Runs one frame of a focus object: input, optional drawing, then a sleep that fills the rest of
 * the time budget. Derived classes change the frame through UpdateInput and Render, while Update
 * keeps the order and timing. The sleep hook is shared by all focus objects.
 */
#include "Metagame/ME_FocusObject.h"

#include "Core/CO_Display.h"
#include "Core/CO_TimeManager.h"
#include "Input/TW_InputManager.h"
#include "PM_RenderControl.h"
#include "SY_Thread.h"
#include "Utility/CR_Time.h"

namespace
{
meFocusObject::SleepHook s_meFocusObjectSleepHook = nullptr;

// The budget's step when no time manager runs.
constexpr float kFixedStep = 1.0f / 30.0f;
} // namespace

uint32_t meFocusObject_SleepMilliseconds(float budgetSeconds, float elapsedSeconds)
{
    float remaining = budgetSeconds - elapsedSeconds;
    // Written as a negated test so that a NaN also gives 0.
    if (!(remaining > 0.0f))
        return 0;
    const float milliseconds = remaining * 1000.0f;
    // A budget of 1/30 s with 0.0125 s spent leaves 20.83 ms, so 20 is returned. The cap comes
    // before the cast because converting an out-of-range float is undefined.
    return milliseconds >= 1000.0f ? 1000u : uint32_t(milliseconds);
}

void meFocusObject::SetSleepHook(SleepHook hook)
{
    s_meFocusObjectSleepHook = hook;
}

meFocusObject::meFocusObject(fwFlowNode* owner, const crString& name) : m_owner(owner), m_name(name)
{
}

meFocusObject::~meFocusObject()
{
    m_name = crString();
}

bool meFocusObject::UpdateInput()
{
    // Disabled input skips only the polling; the frame is still drawn.
    if (m_inputEnabled)
        if (twInputManager* input = twInputManager::GetInstance())
            input->Update();
    return true;
}

void meFocusObject::Update()
{
    // Taken before the input step so that input and drawing both count against the budget.
    const uint64_t start = crTime_GetTicks();
    const bool draw = UpdateInput();
    if (!pmRenderControl_IsHidden() && draw)
    {
        coDisplay_BeginFrame();
        Render();
        coDisplay_EndFrame(1);
    }
    const float elapsed = crTime_TicksToSeconds(crTime_TicksBetween(start, crTime_GetTicks()));
    m_lastSleep = meFocusObject_SleepMilliseconds(GetFrameBudget(), elapsed);
    if (m_lastSleep != 0)
        Sleep(m_lastSleep);
}

float meFocusObject::GetFrameBudget()
{
    const coTimeManager* time = coTimeManager::GetInstance();
    // A scale of 0.5 with a 1/30 s step halves the budget to about 16.7 ms.
    return time != nullptr ? time->GetCurrentScale(coTimeScale_Simulation) * time->GetTimeStep() : kFixedStep;
}

void meFocusObject::Sleep(uint32_t milliseconds)
{
    if (s_meFocusObjectSleepHook != nullptr)
        s_meFocusObjectSleepHook(milliseconds);
    else
        syThread_Sleep(milliseconds);
}
