// Script functions of the mission's scripted objects: scripters, timers, counters, player
// objectives, proximity detectors, recyclers, flak zones and batteries, fire zones, turnaround
// zones, battle conductors, anchors and containment fields. Each object is found by its
// placement id (the first of its kind with the id); a missing one is reported on the "script"
// channel and the row's default is returned.
#include "AI/AI_ScriptFunctions.h"

#include "AI/AI_ContainmentField.h"

namespace
{
void ContainmentFieldSetActive(int32_t field, bool active) { aiContainmentField_SetActive(field, active ? 1 : 0); }

constexpr aiScriptFamily O = aiScriptFamily_ScriptedObject;

constexpr aiScriptFunctionEntry kScriptedObjectFamily[] = {
    aiScriptEntry<&ContainmentFieldSetActive>("ContainmentField_SetActive", O),
};
} // namespace

std::span<const aiScriptFunctionEntry> aiScriptFunctions_GetScriptedObjectFamily() { return kScriptedObjectFamily; }
