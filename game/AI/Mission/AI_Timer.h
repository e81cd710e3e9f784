#pragma once
// A mission timer: counts game time while active and not paused, runs its warning script once
// per cycle and its trigger script at the trigger time, then stops (once-off), starts a new
// cycle (continuous) or does so until it has fired a set number of times (set number).

#include <cstdint>

#include "AI/Scripting/AI_ScriptedObject.h"

class aiTimerPlacement;
class aiScriptManager;

struct aiTimer
{
    int32_t state = 0;
    bool paused = false;
    int32_t placementId = -1;
    // aiTimerType; 3 for an unknown type.
    int32_t type = 3;
    float elapsed = 0.0f;
    float triggerTime = 0.0f;
    // Warnings and triggers since the last reset.
    int32_t fireCount = 0;
    int32_t timesToTrigger = 0;
    // An elapsed time, not a time before the trigger.
    float warnTime = 0.0f;
    bool warned = false;
    // "Timer(%d)OnTrigger" and "Timer(%d)OnWarn", -1 for none.
    int32_t triggerScript = -1;
    int32_t warnScript = -1;

    void InitFromPlacement(const aiTimerPlacement& placement, aiScriptManager& scripts);
    // A change of state resets the timer (not paused, nothing elapsed or counted) first.
    void SetActive(bool active);
    bool GetActive() const { return state == 1; }
    // Stored as is, no reset.
    void SetPaused(bool pause) { paused = pause; }
    bool GetPaused() const { return paused; }

    // The time one update adds: the time manager's step times its frame scale in a network
    // game, its global time scale otherwise.
    static float GetFrameStep();
    // One frame of an active timer with GetFrameStep.
    void Update(aiScriptManager& scripts);
    // One frame with the given step: warns and triggers, both tested after the addition.
    void Advance(aiScriptManager& scripts, float step);
    void OnWarn(aiScriptManager& scripts);
    void OnTrigger(aiScriptManager& scripts);

    // Saved: state, paused byte, elapsed, fire count (13 bytes).
    uint32_t GetCheckpointSize() const { return 13; }
    void SaveCheckpoint(aiCheckpointWriter& out) const;
    const char* CheckCheckpoint(aiCheckpointReader in) const;
    void LoadCheckpoint(aiCheckpointReader in);

private:
    void Reset();
};
