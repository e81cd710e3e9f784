#pragma once
// What an effect instance tells its owner as it runs: started, reserved, finished and each
// schedule event its clock passes. Every callback does nothing unless overridden. The interface
// sits low in the engine so that services below the effects (the cutscene player) can derive
// from it.

class slEffectInstance;
struct slEffectScheduleEvent;

class slEffectEventHandler
{
public:
    virtual ~slEffectEventHandler() {}
    virtual void OnEffectStarted(slEffectInstance*) {}
    virtual void OnEffectReserved(slEffectInstance*) {}
    virtual void OnEffectFinished(slEffectInstance*) {}
    virtual void OnEffectEvent(slEffectInstance*, const slEffectScheduleEvent*) {}
};
