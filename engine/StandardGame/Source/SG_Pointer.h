#pragma once
// The on-screen pointer: a position request is taken at the pointer's next input. Without a
// window (headless) there is no pointer: requests are kept for inspection and do nothing else.

#include <cstdint>

void sgPointer_RequestPosition(int32_t x, int32_t y);
// The last request and how many were made.
void sgPointer_GetLastRequest(int32_t* x, int32_t* y);
uint32_t sgPointer_GetRequestCount();
void sgPointer_ResetRequests();
