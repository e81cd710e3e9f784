#pragma once
// A mission counter: an integer that scripts increase while the counter is active; each
// increase runs the counter's script with the old and the new value.

#include <cstdint>

#include "AI/Scripting/AI_ScriptedObject.h"

class aiCounterPlacement;
class aiScriptManager;

struct aiCounter
{
    int32_t state = 0;
    int32_t placementId = -1;
    int32_t value = 0;
    // "Counter(%d)OnIncrement", -1 for none.
    int32_t incrementScript = -1;

    // State and placement id from the placement, value 0, the increment script compiled.
    void InitFromPlacement(const aiCounterPlacement& placement, aiScriptManager& scripts);
    // A change of state clears the value; setting the state it has changes nothing.
    void SetActive(bool active);
    bool GetActive() const { return state == 1; }
    int32_t GetValue() const { return value; }
    // Adds the amount (any sign) and calls "On_Increment_Bridge" (old, new) while active;
    // an inactive counter keeps its value. The value afterwards.
    int32_t Increment(aiScriptManager& scripts, int32_t amount);

    // Saved: state, value.
    uint32_t GetCheckpointSize() const { return 8; }
    void SaveCheckpoint(aiCheckpointWriter& out) const;
    const char* CheckCheckpoint(aiCheckpointReader in) const;
    void LoadCheckpoint(aiCheckpointReader in);
};
