/*
 * Keeps a mission counter's state and value, runs its script on increments, and saves and restores
 * the pair. CheckCheckpoint reads the same two integers in the order SaveCheckpoint writes them,
 * so that a record can be tested before LoadCheckpoint takes it without a test.
 */
#include "AI/Mission/AI_Counter.h"

#include "AI/Mission/AI_PlacementRecords.h"
#include "AI/Scripting/AI_ScriptManager.h"

void aiCounter::InitFromPlacement(const aiCounterPlacement& placement, aiScriptManager& scripts)
{
    state = aiScriptedObject_StateOf(placement);
    placementId = placement.GetPlacementID();
    value = 0;
    incrementScript = aiScriptedObject_AddScript(scripts, placement.On_Increment, "Counter(%d)OnIncrement", placementId);
}

void aiCounter::SetActive(bool active)
{
    const int32_t next = active ? 1 : 0;
    // Cleared in both directions: a counter at 7 that is switched off and on again restarts at 0,
    // while activating it twice keeps the 7.
    if (next != state)
        value = 0;
    state = next;
}

int32_t aiCounter::Increment(aiScriptManager& scripts, int32_t amount)
{
    if (state != 1)
        return value;
    const int32_t old = value;
    // Wraps like the 32-bit field it is, rather than overflowing.
    value = int32_t(uint32_t(old) + uint32_t(amount));
    // The new value is stored before the script runs, so a script that reads the counter sees it.
    if (incrementScript != -1)
        scripts.RunScriptAndCall(incrementScript, "On_Increment_Bridge", "ii", old, value);
    return value;
}

void aiCounter::SaveCheckpoint(aiCheckpointWriter& out) const
{
    out.WriteInt(state);
    out.WriteInt(value);
}

const char* aiCounter::CheckCheckpoint(aiCheckpointReader in) const
{
    const int32_t saved = in.ReadInt();
    in.ReadInt();
    if (in.IsOverrun())
        return "the fields end early";
    return saved == 0 || saved == 1 ? nullptr : "the state is neither 0 nor 1";
}

void aiCounter::LoadCheckpoint(aiCheckpointReader in)
{
    state = in.ReadInt();
    value = in.ReadInt();
}
