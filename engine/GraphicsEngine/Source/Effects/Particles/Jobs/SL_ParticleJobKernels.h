#pragma once
// The particle update kernels' rows of the engine's job-type table (4-25).

#include <cstdint>

// Registers the 22 kernels with the job-type table; false when a row refuses its kernel (its
// name differs). Later calls only repeat the check.
bool slParticleJobKernels_Register();
