#pragma once
// An effect's event handler that hands the effect's schedule events and its end to the sound
// (through the sound hooks) for the standard effect sound handler: the sound plays the events of
// type 0.

#include <cstdint>

#include "AI/Events/AI_SoundHooks.h"
#include "SL_Effects.h"

class aiSoundEffectHandler : public slEffectEventHandler
{
public:
    void OnEffectFinished(slEffectInstance* instance) override { aiSound_EffectFinished(instance); }
    void OnEffectEvent(slEffectInstance* instance, const slEffectScheduleEvent* event) override
    {
        aiSound_EffectEvent(instance, event);
    }
};
