#pragma once
// The pool index that level loading allocates its long-lived pieces from (-1: none).

#include <cstdint>

int32_t coGame_GetLoadPoolIndex();
void coGame_SetLoadPoolIndex(int32_t index);
