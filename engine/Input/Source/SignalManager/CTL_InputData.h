#pragma once
// The record every input handler receives: valid only during the call.

#include <cstdint>

#include "String/CR_String.h"

struct ctlInputData
{
    const crString* name = nullptr;  // the name of the signal that fired (not owned)
    float value = 0.0f;
    float change = 0.0f;             // since the previous update, as the source computed it
    uint8_t controllerIndex = 0;

    const crString* GetName() const { return name; }
    float GetValue() const { return value; }
    float GetChange() const { return change; }
    uint8_t GetControllerIndex() const { return controllerIndex; }
    bool IsPressed() const { return change > 0.0f; }
    bool IsReleased() const { return change < 0.0f; }
    // Strictly above one half.
    bool IsDown() const { return value > 0.5f; }
};
