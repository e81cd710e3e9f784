#pragma once
// The game's look-up of localised texts by key in the loaded string tables.

#include "String/CR_String.h"

// The text of the first loaded table that has the key; the empty text for an empty key, and
// for a key no table has (with a thinned-out warning).
crString coLocalisedStrings_GetString(const char* key);
