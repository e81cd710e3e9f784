/*
 * Adds a scaled frame step to a timer's elapsed time and runs its scripts once the warning and
 * trigger times are reached. Control goes from Update through Advance to OnWarn and OnTrigger,
 * which share one counter and hand it to the script they run. A checkpoint holds only the fields
 * that change while running, so the times, type and scripts must already have been set by
 * InitFromPlacement.
 */
#include "AI/Mission/AI_Timer.h"

#include <cmath>

#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Mission/AI_PlacementRecords.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "Core/CO_TimeManager.h"
#include "Debugging/CR_Debug.h"

void aiTimer::InitFromPlacement(const aiTimerPlacement& placement, aiScriptManager& scripts)
{
    state = aiScriptedObject_StateOf(placement);
    paused = false;
    placementId = placement.GetPlacementID();
    type = placement.TimerType;
    triggerTime = placement.TriggerTime;
    timesToTrigger = placement.TimesToTrigger;
    warnTime = placement.WarnTime;
    elapsed = 0.0f;
    fireCount = 0;
    warned = false;
    triggerScript = aiScriptedObject_AddScript(scripts, placement.On_Trigger, "Timer(%d)OnTrigger", placementId);
    warnScript = aiScriptedObject_AddScript(scripts, placement.On_Warn, "Timer(%d)OnWarn", placementId);
}

// Also makes the timer inactive, which is how OnTrigger ends one; SetActive therefore writes the
// new state after this call.
void aiTimer::Reset()
{
    state = 0;
    paused = false;
    elapsed = 0.0f;
    fireCount = 0;
    warned = false;
}

void aiTimer::SetActive(bool active)
{
    const int32_t next = active ? 1 : 0;
    if (next != state)
        Reset();
    state = next;
}

float aiTimer::GetFrameStep()
{
    const coTimeManager* time = coTimeManager::GetInstance();
    // Without a time manager the default step is returned unscaled.
    if (time == nullptr)
        return coTimeManager::DefaultTimeStep;
    // The simulation scale is the frame scale of network games; the world scale the global one.
    const coTimeScale scale = aiNetwork_IsNetworkGame() ? coTimeScale_Simulation : coTimeScale_World;
    return time->GetTimeStep() * time->GetCurrentScale(scale);
}

void aiTimer::Update(aiScriptManager& scripts)
{
    Advance(scripts, GetFrameStep());
}

void aiTimer::Advance(aiScriptManager& scripts, float step)
{
    // Only the pause is tested here; whether the timer is active is left to the caller.
    if (paused)
        return;
    elapsed += step;
    // A long step can warn and trigger in the same frame: with times 8 and 10, going from 7.5 to
    // 10.5 runs both scripts, the warning first.
    if (warnScript != -1 && elapsed >= warnTime && !warned)
        OnWarn(scripts);
    if (elapsed >= triggerTime)
        OnTrigger(scripts);
}

void aiTimer::OnWarn(aiScriptManager& scripts)
{
    if (warnScript == -1)
        return;
    ++fireCount;
    scripts.RunScriptAndCall(warnScript, "On_Warn_Bridge", "i", fireCount);
    warned = true;
}

void aiTimer::OnTrigger(aiScriptManager& scripts)
{
    if (triggerScript == -1)
        return;
    ++fireCount;
    scripts.RunScriptAndCall(triggerScript, "On_Trigger_Bridge", "i", fireCount);
    switch (type)
    {
    case aiTimerType_OnceOff:
        Reset();
        return;
    case aiTimerType_SetNumber:
        // The count includes warnings: with timesToTrigger 4 and a warning in each cycle, the
        // calls count 1, 2, 3, 4 and the timer stops at its second trigger.
        if (fireCount >= timesToTrigger)
        {
            Reset();
            return;
        }
        break;
    case aiTimerType_Continuous:
        break;
    default:
        crDebug_FatalError("What the hell, aiTimer %d bad type?", placementId);
        break;
    }
    warned = false;
    // The overshoot is dropped: a trigger at 10 reached with 10.4 starts the next cycle at 0, not
    // 0.4.
    elapsed = 0.0f;
}

void aiTimer::SaveCheckpoint(aiCheckpointWriter& out) const
{
    out.WriteInt(state);
    out.WriteByte(paused ? 1 : 0);
    out.WriteFloat(elapsed);
    out.WriteInt(fireCount);
}

const char* aiTimer::CheckCheckpoint(aiCheckpointReader in) const
{
    const int32_t savedState = in.ReadInt();
    const uint8_t savedPaused = in.ReadByte();
    const float savedElapsed = in.ReadFloat();
    // Any fire count is accepted, but it must still be read so that the overrun test covers all
    // four fields.
    in.ReadInt();
    if (in.IsOverrun())
        return "the fields end early";
    if (savedState != 0 && savedState != 1)
        return "the state is neither 0 nor 1";
    if (savedPaused > 1)
        return "the paused flag is neither 0 nor 1";
    // A timer whose elapsed time is no number would never trigger again.
    return std::isfinite(savedElapsed) ? nullptr : "the elapsed time is not a finite number";
}

void aiTimer::LoadCheckpoint(aiCheckpointReader in)
{
    state = in.ReadInt();
    paused = in.ReadByte() != 0;
    elapsed = in.ReadFloat();
    fireCount = in.ReadInt();
    // Not saved: a timer restored between its warning and its trigger warns again.
    warned = false;
}
