#pragma once
// The null device: a connected controller with one input per input code (named by its key
// name) whose values never change. Headless runs and tests use it.

#include "Input/CTL_ControllerImplementor.h"

class ctlControllerImplementor_Null : public ctlControllerImplementor
{
public:
    ctlControllerImplementor_Null();
    ~ctlControllerImplementor_Null() override;

    bool Poll(int32_t value) override;
    int32_t GetConnectionState() override { return ctlConnectionState_Connected; }
    void BuildInputs() override;

protected:
    // The input of a code (null before the inputs are built or outside 0..159).
    ctlSingleInput* GetInputOfCode(int32_t code) const;
};
