#include "Sound/SO_ParticleEffects.h"

void soStandardSolvaneEffectEventHandler::OnEffectFinished(slEffectInstance*)
{
    ++finishedCount;
}

void soStandardSolvaneEffectEventHandler::OnEffectEvent(slEffectInstance*, int32_t type, const char*)
{
    if (type == 0)
        ++soundEventCount;
}
