/*
 * Runs a component that only waits: each instance takes its duration from the prototype when
 * built, and PostUpdate compares its age with it.
 */
#include "System/SL_TimedComponent.h"

slEffectComponentInstance* slTimedComponentPrototype::CreateComponentInstance(slEffectInstance*,
                                                                               slEffectScheduleItem* item)
{
    CountCreated();
    return new slTimedComponentInstance(this, item);
}

void slTimedComponentPrototype::DestroyComponentInstance(slEffectComponentInstance* instance)
{
    if (instance == nullptr)
        return;
    CountDestroyed();
    delete instance;
}

void slTimedComponentInstance::PostUpdate(float)
{
    const float x = jobView.worldTransform.m[3][0], y = jobView.worldTransform.m[3][1], z = jobView.worldTransform.m[3][2];
    const float box[6] = {x, y, z, x, y, z};
    SetBoundingBox(box);
    // Reaching the duration exactly already counts as over, so a duration of 0 finishes at the
    // first PostUpdate.
    const bool over = m_stopped || GetAge() >= m_duration;
    const int32_t state = over ? slEffectComponentState_Finished : slEffectComponentState_Active;
    if (state != GetState())
        SetState(state);
}
