#pragma once
// The sound bindings of effect prototypes: an effect registered here has its schedule events
// played as sounds by the standard effect handler. Least form: the registered prototypes are
// remembered (and counted) until they are unregistered.

#include <cstdint>

#include "SL_Effects.h"

void soParticleManager_RegisterEffectPrototype(slEffectID prototype);
void soParticleManager_UnregisterEffectPrototype(slEffectID prototype);
bool soParticleManager_IsRegistered(slEffectID prototype);
uint32_t soParticleManager_GetRegisteredCount();
