#pragma once
// The process-wide table of signal names. Signals, maps and connection look-ups key on a name's
// index in this table, never on its text; an index stays valid until the table is cleared.

#include <cstdint>

#include "String/CR_String.h"

// The index of the name (case-sensitive); a name not seen before is appended and gets the old count.
int32_t ctlSignalName_GetIndex(const crString& name);
// The index of a name already in the table, or -1; never adds (look-ups allocate nothing).
int32_t ctlSignalName_FindIndex(const crString& name);
// The name at an index; null outside the table.
const crString* ctlSignalName_GetName(int32_t index);
int32_t ctlSignalName_GetCount();
void ctlSignalName_Reserve(int32_t count);
// Empties the table and the key alias map.
void ctlSignalName_Clear();

