#pragma once
// Key names: the text by which configurations and screens name each input code.

#include <cstdint>

#include "String/CR_String.h"

// The key name of a code, or an empty text for codes outside 0..159.
const char* ctlKeyName_GetName(int32_t code);
// The code of a name: the alias map first, then the key-name table; -1 when neither has it.
int32_t ctlKeyName_GetCode(const crString& name);
int32_t ctlKeyName_GetCode(const char* name);
// Adds (or replaces) an alias of a code.
void ctlKeyName_AddAlias(const char* name, int32_t code);
// Empties the alias map.
void ctlKeyName_ClearAliases();
