/*
 * Counts what an effect hands over: each finish, and through HandleEvent each schedule event of
 * type 0; instance and text affect neither count.
 */
#include "Sound/SO_ParticleEffects.h"

void soStandardSolvaneEffectEventHandler::OnEffectFinished(slEffectInstance*)
{
    ++finishedCount;
}

void soStandardSolvaneEffectEventHandler::OnEffectEvent(slEffectInstance* instance, const slEffectScheduleEvent* event)
{
    HandleEvent(instance, event->eventType, event->eventString.c_str());
}

void soStandardSolvaneEffectEventHandler::HandleEvent(slEffectInstance*, int32_t type, const char*)
{
    if (type == 0)
        ++soundEventCount;
}
