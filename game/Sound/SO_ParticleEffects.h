#pragma once
// The sound side of particle effects: the standard handler that turns an effect's schedule
// events into sounds. Least form: it counts what it was handed.

#include <cstdint>

#include "SL_Effects.h"

class soStandardSolvaneEffectEventHandler : public slEffectEventHandler
{
public:
    void OnEffectFinished(slEffectInstance* instance) override;
    // Schedule events of type 0 start sounds.
    void OnEffectEvent(slEffectInstance* instance, const slEffectScheduleEvent* event) override;
    void HandleEvent(slEffectInstance* instance, int32_t type, const char* text);

    uint32_t finishedCount = 0;
    uint32_t soundEventCount = 0;
};
