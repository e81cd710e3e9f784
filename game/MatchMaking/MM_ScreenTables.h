#pragma once
// What the matchmaking screens share for the tables their movies read: tables of text columns in
// the game database, made again from nothing, and the page-updated signal.

#include <cstdint>

#include "Database/FW_Table.h"

struct mmScreenColumn
{
    const char* name;
    uint32_t size;
    bool unique;
    bool primary;
};

// The table of that name removed and created again with the columns; null without a game
// database.
fwTable* mmScreenTable_Create(const char* name, const mmScreenColumn* columns, uint32_t count);
template <uint32_t N>
fwTable* mmScreenTable_Create(const char* name, const mmScreenColumn (&columns)[N])
{
    return mmScreenTable_Create(name, columns, N);
}
// Null without the table or a game database.
fwTable* mmScreenTable_Find(const char* name);
void mmScreenTable_Remove(const char* name);
// "ngPageUpdated" := "1".
void mmScreen_SignalPageUpdated();
// A decimal cell as a number (0 for text that is none).
int32_t mmScreen_ReadDecimal(const char* text);
