#pragma once
// The processors of the calling thread.

#include <cstdint>

// Number of the processor running the calling thread, -1 when the system cannot tell.
int32_t syProcessor_GetCurrent();
// Processors the process may run on (its CPU mask, as taskset sets it); the machine's count
// when the mask cannot be read, and at least 1.
int32_t syProcessor_GetAvailableCount();
