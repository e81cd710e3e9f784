#pragma once
// The processor the calling thread runs on.

#include <cstdint>

// Number of the processor running the calling thread, -1 when the system cannot tell.
int32_t syProcessor_GetCurrent();
