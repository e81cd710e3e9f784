/*
 * Keeps the last requested position and a running request count in file-level variables until a
 * reset zeroes all three.
 */
#include "StandardGame/SG_Pointer.h"

namespace
{
int32_t g_requestX = 0;
int32_t g_requestY = 0;
uint32_t g_requests = 0;
} // namespace

void sgPointer_RequestPosition(int32_t x, int32_t y)
{
    g_requestX = x;
    g_requestY = y;
    ++g_requests;
}

void sgPointer_GetLastRequest(int32_t* x, int32_t* y)
{
    // Either output may be null.
    if (x != nullptr)
        *x = g_requestX;
    if (y != nullptr)
        *y = g_requestY;
}

uint32_t sgPointer_GetRequestCount()
{
    return g_requests;
}

void sgPointer_ResetRequests()
{
    g_requestX = 0;
    g_requestY = 0;
    g_requests = 0;
}
