/*
 * Holds the load pool index, -1 until a caller sets one.
 */
#include "Core/CO_LoadPool.h"

namespace
{
int32_t s_loadPoolIndex = -1;
}

int32_t coGame_GetLoadPoolIndex()
{
    return s_loadPoolIndex;
}

void coGame_SetLoadPoolIndex(int32_t index)
{
    s_loadPoolIndex = index;
}
