#pragma once
// The sound's side of the simulation's sound hooks: fills them with the sound stand-ins and
// registers the sound script family. The game does it once at start-up; doing it again changes
// nothing. The hooks stay for the life of the process (each stand-in does nothing while its
// manager is not made).

#include "Sound/SO_ParticleManager.h"

void soSound_RegisterHooks();
// Clears the hooks (and the script family) that soSound_RegisterHooks set.
void soSound_UnregisterHooks();
// The handler that the simulation's effects hand their schedule events to.
soStandardSolvaneEffectEventHandler& soSound_GetEffectHandler();
