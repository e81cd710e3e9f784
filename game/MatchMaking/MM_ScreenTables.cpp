/*
 * Creates, finds and removes named tables of string fields in the game database, through which
 * screens hand data to their movies, and raises the page update flag. Without a database, lookups
 * and creation give null and removal does nothing.
 */
#include "MatchMaking/MM_ScreenTables.h"

#include <cstdlib>

#include "Database/FW_DataDefinition.h"
#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"

fwTable* mmScreenTable_Create(const char* name, const mmScreenColumn* columns, uint32_t count)
{
    fwDatabase* database = fwDatabaseSet_GameDatabase();
    if (database == nullptr)
        return nullptr;
    // Removed first so that a rebuild replaces the table; pointers to the earlier one must not be
    // used afterwards.
    database->RemoveTable(name);
    fwDataDefinition definition;
    for (uint32_t i = 0; i < count; ++i)
        definition.AddField(crString(columns[i].name), fwFieldType_String, columns[i].size, columns[i].unique,
                            columns[i].primary, crString());
    return database->CreateTable(crString(name), definition);
}

fwTable* mmScreenTable_Find(const char* name)
{
    fwDatabase* database = fwDatabaseSet_GameDatabase();
    return database != nullptr ? database->FindTable(name) : nullptr;
}

void mmScreenTable_Remove(const char* name)
{
    if (fwDatabase* database = fwDatabaseSet_GameDatabase())
        database->RemoveTable(name);
}

void mmScreen_SignalPageUpdated()
{
    if (fwMetaValues* values = fwMetaValues::GetInstance())
        values->SetMetaValue("ngPageUpdated", "1");
}

int32_t mmScreen_ReadDecimal(const char* text)
{
    // Parsing stops at the first non-digit, so "12abc" gives 12.
    return text != nullptr ? int32_t(std::strtol(text, nullptr, 10)) : 0;
}
