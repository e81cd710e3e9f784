#pragma once
// Run-time type records of the effect and particle classes: one static record per class, its
// base named by address, all complete before the program entry.

#include <cstdint>

#include "Utility/UTL_RTTI.h"

// The record of an effect or particle class by its exact name; null for a name without one.
const utlRTTI* slEffectTypeRecord_Find(const char* name);

// The record of a particle module class by class id (0 to 28); null outside.
const utlRTTI* slParticleModule_GetTypeRecord(int32_t classId);
