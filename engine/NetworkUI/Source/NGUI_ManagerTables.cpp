// The network UI manager's tables: what the flow shows on its current page copied into tables of
// the game database that the movies read, and the trace that dumps them. Records are reused and
// the ones past the last written are blanked, so a table never shrinks while it exists.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Database/FW_DataDefinition.h"
#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_Table.h"
#include "Localisation/CR_StringTable.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_Properties.h"
#include "Network/NG_System.h"
#include "NetworkUI/Leaderboard/NGUI_LeaderboardManager.h"
#include "NetworkUI/NGUI_Manager.h"
#include "NetworkUI/NGUI_NetworkValues.h"
#include "Tracing/CR_Log.h"

namespace
{
// One text column of a table made from a fixed layout. Every column is created as a string field,
// numbers included, so the fillers write numbers as text too.
struct Column
{
    const char* name;
    uint32_t size;
};
// The order of the columns is a contract in all these layouts: the fill methods write by position,
// not by name. FillFieldsTable, for example, puts the value at 3 and the status at 4, so a column
// moved here has to move there as well.
constexpr Column k_fieldsColumns[] = {{"ID", 16}, {"Type", 16}, {"Label", 256}, {"Value", 256}, {"ElementStatus", 16}};
// SwapActionRecords moves exactly these four columns, and ArrangeActionsByInputID reads ButtonID
// at position 2. A fifth column would stay behind when rows are swapped unless both are changed.
constexpr Column k_actionsColumns[] = {{"ID", 16}, {"Label", 256}, {"ButtonID", 16}, {"ElementStatus", 16}};
constexpr Column k_menusColumns[] = {{"ID", 16}, {"Label", 256}, {"ElementStatus", 16}};
constexpr Column k_textListColumns[] = {{"ID", 16}, {"Text", 256}, {"DynText", 256}, {"ElementStatus", 16}};
constexpr Column k_enumerationColumns[] = {{"ID", 16}, {"Value", 256}};
// The selected player's properties and the game details share one definition.
constexpr Column k_propertyColumns[] = {{"ID", 16},    {"Name", 64},   {"DisplayName", 256},
                                        {"Type", 16}, {"Value", 256}, {"DisplayValue", 256}};
// Added to a value's index to make its record ID: the third value of the selected player is
// 770002, the third of the game details 777002. The two ranges stay apart while a player has at
// most 7000 values.
constexpr int32_t k_selectedPlayerPropertyIdOffset = 770000;
constexpr int32_t k_gameDetailsPropertyIdOffset = 777000;
constexpr uint32_t k_propertyColumnSize = 256;
// The player tables' names: removed with the others, filled by the lobby's side.
const char* const k_fixedTables[] = {"NetworkUI_Fields",         "NetworkUI_Actions",     "NetworkUI_Menus",
                                     "NetworkUI_TextList",       "NetworkUI_SelectedPlayer", "NetworkUI_GameDetails",
                                     "NetworkUI_Players"};
// What a password field shows wherever its value would be written.
constexpr const char* k_hiddenPassword = "****";
constexpr uint32_t k_pageColumnSize = 33;

// Makes an empty table from one of the layouts above, with the number of columns taken from the
// array itself. It gives null when there is no game database, and callers that go on to use the
// table test for that.
template <size_t N>
fwTable* CreateTable(const char* name, const Column (&columns)[N])
{
    fwDatabase* database = fwDatabaseSet_GameDatabase();
    if (database == nullptr)
        return nullptr;
    // A table of the same name goes first, so a pointer to it obtained earlier must not be used
    // after this call.
    database->RemoveTable(name);
    fwDataDefinition definition;
    for (const Column& column : columns)
        definition.AddField(crString(column.name), fwFieldType_String, column.size, false, false, crString());
    return database->CreateTable(crString(name), definition);
}

// The player properties registered so far, in registration order: the players table's columns
// after ID, Name and FocusID.
std::vector<crString> PlayerPropertyNames()
{
    // Stays empty without a property manager; the players table then has just its three fixed
    // columns.
    std::vector<crString> names;
    if (const ngPropertyManager* properties = ngPropertyManager::GetInstance())
        for (int32_t i = 0; i < properties->GetPlayerPropertyCount(); ++i)
            if (const ngPropertyDefinition* property = properties->GetPlayerProperty(i))
                names.emplace_back(property->GetName().c_str());
    return names;
}

// ID, Name and FocusID. FillPlayersTable writes property j at column 3 + j, so that literal and
// this count have to agree.
constexpr uint32_t k_playersFixedColumns = 3;

// Works like CreateTable, but with columns known only at run time. The properties must come from
// PlayerPropertyNames, since HasPropertyColumns later compares the table with a fresh list from
// there.
fwTable* CreatePlayersTable(const char* name, const std::vector<crString>& properties)
{
    fwDatabase* database = fwDatabaseSet_GameDatabase();
    if (database == nullptr)
        return nullptr;
    database->RemoveTable(name);
    fwDataDefinition definition;
    definition.AddField(crString("ID"), fwFieldType_String, 16, false, true, crString());
    definition.AddField(crString("Name"), fwFieldType_String, 256, false, false, crString());
    definition.AddField(crString("FocusID"), fwFieldType_String, 16, false, false, crString());
    for (const crString& property : properties)
        definition.AddField(property, fwFieldType_String, k_propertyColumnSize, false, false, crString());
    return database->CreateTable(crString(name), definition);
}

// True when the table's columns after the fixed three are the properties, in order.
bool HasPropertyColumns(const fwTable& table, const std::vector<crString>& properties)
{
    const fwDataDefinition& definition = table.GetDataDefinition();
    // The counts are compared first, so the loop below never asks for a field past the end. Two
    // properties, for example, need a table of exactly five columns.
    if (definition.GetFieldCount() != k_playersFixedColumns + properties.size())
        return false;
    for (size_t i = 0; i < properties.size(); ++i)
        if (definition.GetField(uint32_t(k_playersFixedColumns + i)).m_name != properties[i])
            return false;
    return true;
}

// Tables are looked up by name at each use instead of being kept as pointers, because they are
// removed and made again while the manager runs. Null means no database or no such table.
fwTable* FindTable(const char* name)
{
    fwDatabase* database = fwDatabaseSet_GameDatabase();
    return database != nullptr ? database->FindTable(name) : nullptr;
}

// Record i of the table, appended when i is its count.
fwRecordItem Row(fwTable* table, uint32_t index)
{
    // An index beyond the count would still append just one record, at the count and not at the
    // index. Callers therefore start at 0 and go up one at a time.
    return index < table->GetRecordCount() ? table->GetRecordAt(index) : table->AddRecord();
}

void SetText(fwRecordItem& record, uint32_t field, const char* text)
{
    record.SetFieldFromString(field, text);
}

void SetNumber(fwRecordItem& record, uint32_t field, int32_t value)
{
    // Sixteen characters hold any 32-bit value: the longest, -2147483648, takes eleven and the
    // terminator.
    char text[16];
    snprintf(text, sizeof(text), "%i", value);
    record.SetFieldFromString(field, text);
}

void SwapActionRecords(fwTable* table, uint32_t a, uint32_t b)
{
    // The rows keep their places and only their texts are exchanged. The first row's text has to
    // be copied before it is overwritten, or both rows would end up with the second row's text.
    fwRecordItem first = table->GetRecordAt(a);
    fwRecordItem second = table->GetRecordAt(b);
    for (uint32_t field = 0; field < 4; ++field)
    {
        const crString kept = first.GetFieldAsText(field);
        first.SetFieldFromString(field, second.GetFieldAsText(field).c_str());
        second.SetFieldFromString(field, kept.c_str());
    }
}
// The localised text of the key prefix + name, or what says why there is none.
crString DisplayName(const char* prefix, const std::string& name)
{
    // For the prefix "GameDetails_" and the name "SessionName" the key is
    // "GameDetails_SessionName". When the text is missing, the key appears in the message
    // returned, so the gap can be traced from the screen or the dump.
    const crString key = crString::Printf("%s%s", prefix, name.c_str());
    const crStringTableManager* strings = crStringTableManager::GetInstance();
    if (strings == nullptr || strings->GetFolder() == nullptr)
        return crString::Printf("%s: string table unavailable", key.c_str());
    if (const crString* text = strings->FindString(key.c_str()))
        return *text;
    return crString::Printf("%s: no key in table", key.c_str());
}

// Records from the index on: ID, Name, DisplayName, Type, Value, DisplayValue of each value.
uint32_t FillPropertyRecords(fwTable* table, const ngPropertySet& values, int32_t idOffset, const char* prefix)
{
    // Counts rows, while j counts values. The caller passes the result to BlankRecordsFrom to
    // clear what an earlier, longer fill left behind.
    uint32_t written = 0;
    for (uint32_t j = 0; j < values.GetValueCount(); ++j)
    {
        const ngPropertyValue* value = values.GetValue(j);
        if (value == nullptr)
            continue;
        const ngPropertyDefinition* definition = value->GetDefinition();
        const std::string name = definition != nullptr ? definition->GetName() : std::string();
        std::string type;
        value->GetTypeName(type);
        fwRecordItem record = Row(table, written++);
        // The ID follows the value's index and not its row, so it still identifies the value when
        // a null one was skipped. With value 1 null, values 0 and 2 land in rows 0 and 1 but keep
        // the offsets 0 and 2.
        SetNumber(record, 0, int32_t(j) + idOffset);
        SetText(record, 1, name.c_str());
        SetText(record, 2, DisplayName(prefix, name).c_str());
        SetText(record, 3, type.c_str());
        SetText(record, 4, value->GetAsString().c_str());
        SetText(record, 5, ngUi_PropertyDisplayText(*value).c_str());
    }
    return written;
}

// The kit's current leaderboard as registered here; null without a manager or when none has its id.
ngUiLeaderboard* CurrentLeaderboard()
{
    const ngUiLeaderboardManager* leaderboards = ngUiLeaderboardManager::GetInstance();
    return leaderboards != nullptr ? leaderboards->FindLeaderboard(leaderboards->GetCurrentLeaderboardID()) : nullptr;
}

// The text list's cache of a leaderboard.
crString LeaderboardCacheName(const char* textListName, int32_t leaderboardId)
{
    // "NetworkUI_TextList" and leaderboard 12 give "NetworkUI_TextList12". RemoveFixedTables
    // builds the same names to find the caches again, so the name must be formed here for both.
    return crString::Printf("%s%d", textListName, leaderboardId);
}

// Copies by position, so both records need at least the given number of fields.
void CopyRecord(fwRecordItem& to, const fwRecordItem& from, uint32_t fields)
{
    for (uint32_t field = 0; field < fields; ++field)
        to.SetFieldFromString(field, from.GetFieldAsText(field).c_str());
}

// The flow's table columns a page table shows, in order. A statistics page has one column fewer
// than the flow reports, never shows column 2 and leaves out the leaderboard's hidden columns
// (flow column c >= 3 is leaderboard column c - 3); with no current leaderboard it shows none.
std::vector<int32_t> ShownPageColumns(ngUiAbstractFlow& flow, bool statistics, const ngUiLeaderboard* leaderboard,
                                      bool logHidden)
{
    std::vector<int32_t> shown;
    // Say a statistics flow reports 8 columns: c runs from 0 to 6, column 2 is dropped, and 3 to 6
    // are leaderboard columns 0 to 3. If leaderboard column 1 is hidden, flow column 4 goes too
    // and the result is 0, 1, 3, 5, 6.
    const int32_t count = flow.GetTableColumnCount() - (statistics ? 1 : 0);
    for (int32_t c = 0; c < count; ++c)
    {
        if (statistics)
        {
            // This test also keeps the next one from reaching through a null leaderboard.
            if (c == 2 || leaderboard == nullptr)
                continue;
            if (c >= 3 && leaderboard->GetColumnProperty(0, c - 3))
            {
                // CreatePageTable asks for the log and FillPageTable does not, so a hidden column
                // is reported when the table is made and not at each fill.
                if (logHidden)
                    crLog_Info("ColumnLabel=[%s]\n", flow.GetTableColumnLabel(c).c_str());
                continue;
            }
        }
        shown.push_back(c);
    }
    return shown;
}

bool ShowsPlayers(int32_t pageId)
{
    return pageId == ngUiPageID_CreateMatch || pageId == ngUiPageID_WaitingForPlayers || pageId == ngUiPageID_Playing ||
           pageId == ngUiPageID_GameDebriefing;
}
} // namespace

void ngUiManager::CreatePlayerTables()
{
    // The names are picked by position in k_fixedTables: 4 is the selected player, 5 the game
    // details, 6 the players. Reordering that list would give these layouts to the wrong tables.
    CreateTable(k_fixedTables[4], k_propertyColumns);
    CreateTable(k_fixedTables[5], k_propertyColumns);
    CreatePlayersTable(k_fixedTables[6], PlayerPropertyNames());
}

void ngUiManager::RefreshPlayerTables()
{
    // On other pages the player tables are not touched and keep what was last written to them.
    if (!ShowsPlayers(m_currentPageId))
        return;
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    const auto present = [players](uint32_t slot) {
        const ngPlayer* player = players != nullptr ? players->GetPlayer(slot) : nullptr;
        return player != nullptr && player->m_active;
    };
    const uint32_t slots = players != nullptr ? uint32_t(players->GetPlayerCount()) : 0u;
    // A selection holds as long as its player is present. Otherwise the first present slot takes
    // over: if slot 3 was selected and its player left while slots 1 and 2 are present, slot 1 is
    // selected. With nobody present it stays at the "none" value, which is tested by itself
    // because the manager may report more slots than the UI has.
    if (m_selectedPlayer == ngUiPlayerSlotCount || m_selectedPlayer >= slots || !present(m_selectedPlayer))
    {
        m_selectedPlayer = uint8_t(ngUiPlayerSlotCount);
        for (uint32_t slot = 0; slot < slots && slot < uint32_t(ngUiPlayerSlotCount); ++slot)
            if (present(slot))
            {
                m_selectedPlayer = uint8_t(slot);
                break;
            }
    }
    if (m_selectedPlayer != ngUiPlayerSlotCount)
        FillSelectedPlayerTable(m_selectedPlayer);
    FillPlayersTable();
    FillGameDetailsTable();
}

void ngUiManager::FillSelectedPlayerTable(uint8_t slot)
{
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    const ngPlayer* player = players != nullptr ? players->GetPlayer(slot) : nullptr;
    fwTable* table = FindTable(k_fixedTables[4]);
    // The slot is checked here again, so a slot without a present player leaves the table
    // unchanged.
    if (player == nullptr || !player->m_active || table == nullptr)
        return;
    // The fill runs first, as the argument, and returns the row from which the rest is blanked.
    BlankRecordsFrom(table, FillPropertyRecords(table, player->m_properties, k_selectedPlayerPropertyIdOffset, "Player_"));
}

void ngUiManager::FillPlayersTable()
{
    fwTable* table = FindTable(k_fixedTables[6]);
    if (table == nullptr)
        return;
    // A column per player property registered now: properties registered after the table was
    // made (the game registers its own once the front end runs) remake it with theirs.
    const std::vector<crString> properties = PlayerPropertyNames();
    // This has to come before the field count is read and before any row is written: remaking the
    // table empties it and replaces the pointer.
    if (!HasPropertyColumns(*table, properties))
        table = CreatePlayersTable(k_fixedTables[6], properties);
    if (table == nullptr)
        return;
    // The holder lives until the method returns, so it covers the flow's rows that FindPlayerRow
    // reads for each player. Without a flow it is left as constructed.
    ngUiLockHolder lock;
    if (m_flow != nullptr)
        m_flow->CreateLockObject(lock);
    const uint32_t fields = table->GetDataDefinition().GetFieldCount();
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    uint32_t written = 0;
    for (uint32_t slot = 0; players != nullptr && slot < players->GetPlayerCount() && slot < uint32_t(ngUiPlayerSlotCount);
         ++slot)
    {
        const ngPlayer* player = players->GetPlayer(slot);
        if (player == nullptr || !player->m_active)
            continue;
        // Rows are closed up over empty slots, so a row number is not a slot number. With players
        // in slots 0 and 3, slot 3 is in row 1, and its ID, made from the slot, is what leads back
        // to it.
        fwRecordItem record = Row(table, written++);
        SetNumber(record, 0, int32_t(slot) + ngUiPlayerIdOffset);
        SetText(record, 1, player->m_name.c_str());
        SetNumber(record, 2, FindPlayerRow(*player));
        // A player made before a later registration has fewer values; one with more fills no more.
        for (uint32_t j = 0; j < player->m_properties.GetValueCount() && 3 + j < fields; ++j)
        {
            const ngPropertyValue* value = player->m_properties.GetValue(j);
            SetText(record, 3 + j, value != nullptr ? ngUi_PropertyDisplayText(*value).c_str() : "");
        }
    }
    BlankRecordsFrom(table, written);
}

int32_t ngUiManager::FindPlayerRow(const ngPlayer& player)
{
    // The flow's table is searched only on the two pages named here; on the others the answer is
    // -1, which FillPlayersTable writes as the FocusID. The null test has to stay ahead of the
    // column count, which is read through the flow.
    if (!player.m_active || m_flow == nullptr ||
        (m_currentPageId != ngUiPageID_WaitingForPlayers && m_currentPageId != ngUiPageID_Playing) ||
        m_flow->GetTableColumnCount() == 0)
        return -1;
    const int32_t rows = m_flow->GetTableRowCount();
    // Players are matched by the text of column 0, which must equal the name exactly. If two rows
    // carry the same name, the first one's ID is given.
    for (int32_t r = 0; r < rows; ++r)
        if (m_flow->GetTableRowValue(r, 0) == player.m_name.c_str())
            return m_flow->GetTableRowID(r);
    return -1;
}

void ngUiManager::FillGameDetailsTable()
{
    fwTable* table = FindTable(k_fixedTables[5]);
    ngLobby* lobby = ngUi_ActiveLobby();
    // Without an active lobby the last details stay in the table.
    if (table == nullptr || lobby == nullptr)
        return;
    const ngLobby_GameDetails& details = lobby->GetGameDetails();
    uint32_t written = FillPropertyRecords(table, details.m_values, k_gameDetailsPropertyIdOffset, "GameDetails_");
    // The session name is not among the property values, so it gets a row of its own right after
    // them, laid out like theirs.
    fwRecordItem record = Row(table, written);
    // The ID is based on the number of values and not on the rows written, so it cannot meet a
    // value's ID even when null values were skipped. With five values, one of them null, the
    // session name is in row 4 with the ID 777005.
    SetNumber(record, 0, int32_t(details.m_values.GetValueCount()) + k_gameDetailsPropertyIdOffset);
    SetText(record, 1, "SessionName");
    SetText(record, 2, DisplayName("GameDetails_", "SessionName").c_str());
    SetText(record, 3, "string");
    SetText(record, 4, details.GetName());
    SetText(record, 5, details.GetName());
    // One past the values' rows, or the session name just written would be blanked.
    BlankRecordsFrom(table, written + 1);
}

void ngUiManager::CreateFixedTables()
{
    // This removes all seven fixed tables, but only four are made below. The player tables come
    // from CreatePlayerTables, which therefore has to run after this method and not before.
    RemoveFixedTables();
    CreateTable(k_fixedTables[0], k_fieldsColumns);
    CreateTable(k_fixedTables[1], k_actionsColumns);
    CreateTable(k_fixedTables[2], k_menusColumns);
    CreateTable(k_fixedTables[3], k_textListColumns);
}

void ngUiManager::RemoveFixedTables()
{
    fwDatabase* database = fwDatabaseSet_GameDatabase();
    if (database == nullptr)
        return;
    for (const char* name : k_fixedTables)
        database->RemoveTable(name);
    // The cache names are worked out from the leaderboards registered at this moment, so the call
    // has to come while they are still registered; the cache of one already gone would not be
    // found.
    if (const ngUiLeaderboardManager* leaderboards = ngUiLeaderboardManager::GetInstance())
        for (int32_t i = 0; i < leaderboards->GetLeaderboardCount(); ++i)
            database->RemoveTable(LeaderboardCacheName(k_fixedTables[3], leaderboards->GetLeaderboard(i)->GetID()).c_str());
}

void ngUiManager::RemoveEnumerationTables()
{
    fwDatabase* database = fwDatabaseSet_GameDatabase();
    // The list is emptied even when there is no database, so no name outlives the call.
    while (!m_enumerationTables.empty())
    {
        if (database != nullptr)
            database->RemoveTable(m_enumerationTables.back().c_str());
        m_enumerationTables.pop_back();
    }
}

void ngUiManager::RefreshTables()
{
    if (m_flow == nullptr)
        return;
    // A table that is missing is passed over, not made again. The page's own table is not handled
    // here but in UpdatePageTable.
    if (fwTable* table = FindTable("NetworkUI_Menus"))
        FillMenusTable(table);
    if (fwTable* table = FindTable("NetworkUI_Fields"))
        FillFieldsTable(table);
    if (fwTable* table = FindTable("NetworkUI_Actions"))
        FillActionsTable(table);
    if (fwTable* table = FindTable("NetworkUI_TextList"))
        FillTextListTable(table);
    RefreshPlayerTables();
}

void ngUiManager::BlankRecordsFrom(fwTable* table, uint32_t index)
{
    const uint32_t fields = table->GetDataDefinition().GetFieldCount();
    // With five records and three written, records 3 and 4 are emptied. An index at or past the
    // count does nothing, so callers need no test of their own.
    for (uint32_t i = index; i < table->GetRecordCount(); ++i)
    {
        fwRecordItem record = table->GetRecordAt(i);
        for (uint32_t field = 0; field < fields; ++field)
            record.SetFieldFromString(field, "");
    }
}

void ngUiManager::FillMenusTable(fwTable* table)
{
    const int32_t count = m_flow->GetMenuItemCount();
    for (int32_t i = 0; i < count; ++i)
    {
        fwRecordItem record = Row(table, uint32_t(i));
        SetNumber(record, 0, m_flow->GetMenuItemID(i));
        SetText(record, 1, m_flow->GetMenuItemLabel(i).c_str());
        SetNumber(record, 2, m_flow->GetMenuItemStatus(i));
    }
    BlankRecordsFrom(table, uint32_t(count));
}

void ngUiManager::FillFieldsTable(fwTable* table)
{
    const int32_t count = m_flow->GetFieldCount();
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t type = m_flow->GetFieldType(i);
        fwRecordItem record = Row(table, uint32_t(i));
        SetNumber(record, 0, m_flow->GetFieldID(i));
        SetText(record, 1, ngUiFieldType_GetName(type));
        SetText(record, 2, m_flow->GetFieldLabel(i).c_str());
        // The type decides which of the flow's getters is used. A password shows the same four
        // characters whatever its length, and stays empty when nothing was entered, so the movie
        // can tell only those two cases apart.
        if (ngUiFieldType_IsInteger(type))
            SetNumber(record, 3, m_flow->GetFieldValueInt(i));
        else if (type == ngUiFieldType_Password)
            SetText(record, 3, m_flow->GetFieldValue(i).empty() ? "" : k_hiddenPassword);
        else
            SetText(record, 3, m_flow->GetFieldValue(i).c_str());
        SetNumber(record, 4, m_flow->GetFieldStatus(i));
        // The choices do not fit in the field's single row, so they go into a table of their own,
        // made when the field is first shown.
        if (type == ngUiFieldType_Enumeration)
            FillEnumerationTable(i);
    }
    BlankRecordsFrom(table, uint32_t(count));
}

void ngUiManager::FillEnumerationTable(int32_t fieldIndex)
{
    char name[32];
    // The name uses the field's ID and not its index on the page, so the movie can work it out
    // from the ID column: field 42 has "Enumeration_42". The longest name is 23 characters, within
    // the buffer.
    snprintf(name, sizeof(name), "Enumeration_%i", m_flow->GetFieldID(fieldIndex));
    fwTable* table = FindTable(name);
    if (table == nullptr)
        table = CreateEnumerationTable(name);
    if (table == nullptr)
        return;
    const int32_t count = m_flow->GetFieldEnumerationCount(fieldIndex);
    for (int32_t j = 0; j < count; ++j)
    {
        fwRecordItem record = Row(table, uint32_t(j));
        SetNumber(record, 0, m_flow->GetFieldEnumerationID(fieldIndex, j));
        SetText(record, 1, m_flow->GetFieldEnumerationValue(fieldIndex, j).c_str());
    }
    BlankRecordsFrom(table, uint32_t(count));
}

fwTable* ngUiManager::CreateEnumerationTable(const char* name)
{
    // The name can still be listed although FindTable found nothing, when the table was removed
    // elsewhere. Taking it out first keeps each name in the list once.
    for (auto it = m_enumerationTables.begin(); it != m_enumerationTables.end(); ++it)
        if (*it == name)
        {
            m_enumerationTables.erase(it);
            break;
        }
    fwTable* table = CreateTable(name, k_enumerationColumns);
    if (table == nullptr)
        return nullptr;
    // Equal size and capacity mean that the next line makes the vector reallocate. The warning
    // only reports this; the name is added all the same.
    if (m_enumerationTables.size() == m_enumerationTables.capacity())
        crLog_Warning("Resizing m_enumerationTableList. Increase the reserve.\n");
    m_enumerationTables.push_back(crString(name));
    return table;
}

void ngUiManager::FillActionsTable(fwTable* table)
{
    const int32_t count = m_flow->GetActionCount();
    for (int32_t i = 0; i < count; ++i)
    {
        fwRecordItem record = Row(table, uint32_t(i));
        // The movies number actions from 1.
        SetNumber(record, 0, m_flow->GetActionID(i) + 1);
        SetText(record, 1, m_flow->GetActionLabel(i).c_str());
        SetNumber(record, 2, m_flow->GetActionInputID(i));
        SetNumber(record, 3, m_flow->GetActionStatus(i));
    }
    // Blanking comes before the arranging, which goes over all rows: an old action left past the
    // count would otherwise be moved among the current ones. A blank row reads as input 0 and is
    // left alone.
    BlankRecordsFrom(table, uint32_t(count));
    ArrangeActionsByInputID(table);
}

void ngUiManager::ArrangeActionsByInputID(fwTable* table)
{
    // Each action into the row its input names (input n: row n - 1).
    for (uint32_t i = 0; i < table->GetRecordCount(); ++i)
    {
        const int32_t input = atoi(table->GetRecordAt(i).GetFieldAsText(2).c_str());
        // An action without an input, or one already in its row, stays where it is.
        if (input <= 0 || uint32_t(input - 1) == i)
            continue;
        const uint32_t target = uint32_t(input - 1);
        if (target < table->GetRecordCount())
            SwapActionRecords(table, i, target);
        else
        {
            // Only one row is added at a time. The action moves into it and is met again when the
            // loop gets there. A single action with input 3 goes from row 0 to 1, then from 1 to
            // 2, and stops.
            fwRecordItem added = table->AddRecord();
            for (uint32_t field = 0; field < 4; ++field)
                added.SetFieldFromString(field, "");
            SwapActionRecords(table, i, table->GetRecordCount() - 1);
        }
    }
    // Blank rows at the front rotate to the end.
    const uint32_t count = table->GetRecordCount();
    // Each turn carries row 0 to the end by neighbouring swaps and keeps the order of the rest.
    // The single action with input 3 from above is back in row 0 after two turns. The limit on
    // turns ends the loop when every row is blank, and an empty table never reaches the read of
    // row 0.
    for (uint32_t turn = 0; turn < count && table->GetRecordAt(0).GetFieldAsText(0).empty(); ++turn)
        for (uint32_t k = 1; k < count; ++k)
            SwapActionRecords(table, k, k - 1);
}

void ngUiManager::FillTextListTable(fwTable* table)
{
    // The page decides the source: statistics pages go through the leaderboard's cache, all others
    // straight to the flow.
    if (ngUiPageID_IsStatisticsPage(m_currentPageId))
    {
        FillLeaderboardTextList(table);
        return;
    }
    BlankRecordsFrom(table, WriteTextListRecords(table, nullptr));
}

uint32_t ngUiManager::WriteTextListRecords(fwTable* table, fwTable* copy)
{
    const uint32_t fields = table->GetDataDefinition().GetFieldCount();
    const int32_t count = m_flow->GetTextListCount();
    for (int32_t i = 0; i < count; ++i)
    {
        fwRecordItem record = Row(table, uint32_t(i));
        SetNumber(record, 0, m_flow->GetTextListID(i));
        SetText(record, 1, m_flow->GetTextListText(i).c_str());
        SetText(record, 2, m_flow->GetTextListDynText(i).c_str());
        SetNumber(record, 3, m_flow->GetTextListStatus(i));
        // Records are appended to the copy and never reused, so it has to be passed in empty and
        // with the same columns as the table.
        if (copy != nullptr)
        {
            fwRecordItem copied = copy->AddRecord();
            CopyRecord(copied, record, fields);
        }
    }
    return uint32_t(count);
}

void ngUiManager::FillLeaderboardTextList(fwTable* table)
{
    const ngUiLeaderboardManager* leaderboards = ngUiLeaderboardManager::GetInstance();
    fwDatabase* database = fwDatabaseSet_GameDatabase();
    // While the flow is busy nothing is written, so neither the table nor the cache takes up a
    // list at that time.
    if (leaderboards == nullptr || database == nullptr || IsBusy())
        return;
    const int32_t id = leaderboards->GetCurrentLeaderboardID();
    const ngUiLeaderboard* leaderboard = leaderboards->FindLeaderboard(id);
    // A kit leaderboard registered nowhere here has no cache: the flow's list is shown as it is.
    if (leaderboard == nullptr)
    {
        BlankRecordsFrom(table, WriteTextListRecords(table, nullptr));
        return;
    }
    const crString cacheName = LeaderboardCacheName(table->GetName().c_str(), id);
    fwTable* cache = database->FindTable(cacheName.c_str());
    const uint32_t fields = table->GetDataDefinition().GetFieldCount();
    // The cache is used only when it exists and the leaderboard is not marked as updated;
    // FillPageTable sets that mark for the current leaderboard. A first visit has no cache yet and
    // goes on to the flow.
    if (!leaderboard->IsDataUpdated() && cache != nullptr)
    {
        const uint32_t count = cache->GetRecordCount();
        for (uint32_t i = 0; i < count; ++i)
        {
            fwRecordItem record = Row(table, i);
            CopyRecord(record, cache->GetRecordAt(i), fields);
        }
        BlankRecordsFrom(table, count);
        return;
    }
    // The old cache is removed first because WriteTextListRecords only appends to it. If the new
    // one cannot be made, the pointer is null and the list is still shown, just not cached.
    database->RemoveTable(cacheName.c_str());
    cache = database->CreateTable(cacheName, table->GetDataDefinition());
    BlankRecordsFrom(table, WriteTextListRecords(table, cache));
}

fwTable* ngUiManager::CreatePageTable(const crString& name)
{
    fwDatabase* database = fwDatabaseSet_GameDatabase();
    // A page added with an empty table name has no table.
    if (database == nullptr || name.empty())
        return nullptr;
    database->RemoveTable(name.c_str());
    fwDataDefinition definition;
    definition.AddField(crString("ID"), fwFieldType_String, 16, false, false, crString());
    definition.AddField(crString("ElementStatus"), fwFieldType_String, 16, false, false, crString());
    const bool statistics = ngUiPageID_IsStatisticsPage(m_currentPageId);
    // The flow's labels become the field names, starting at column 2 after ID and ElementStatus.
    // FillPageTable relies on the same list in the same order to know which flow column belongs to
    // each field.
    for (int32_t c : ShownPageColumns(*m_flow, statistics, statistics ? CurrentLeaderboard() : nullptr, true))
        definition.AddField(m_flow->GetTableColumnLabel(c), fwFieldType_String, k_pageColumnSize, false, false, crString());
    return database->CreateTable(name, definition);
}

void ngUiManager::FillPageTable(fwTable* table)
{
    const uint32_t fields = table->GetDataDefinition().GetFieldCount();
    // Nothing but ID and ElementStatus means that no flow column is shown, so there are no rows to
    // write.
    if (fields <= 2)
        return;
    const bool statistics = ngUiPageID_IsStatisticsPage(m_currentPageId);
    ngUiLeaderboard* leaderboard = nullptr;
    if (statistics)
        if (ngUiLeaderboardManager* leaderboards = ngUiLeaderboardManager::GetInstance())
        {
            // Filling a statistics page also leaves marks for others: a refresh is requested from
            // the leaderboard manager, and the current leaderboard counts as updated, which makes
            // FillLeaderboardTextList take the flow's list and cache it anew.
            leaderboards->SetRefreshRequested(true);
            leaderboard = CurrentLeaderboard();
            if (leaderboard != nullptr)
                leaderboard->SetDataUpdated(true);
        }
    // Each table column reads the flow column it was made from (the statistics pages leave some out).
    std::vector<int32_t> columns = ShownPageColumns(*m_flow, statistics, leaderboard, false);
    if (!statistics)
    {
        // On ordinary pages the columns are counted from the table and not from the flow, since
        // the table may have been kept from an earlier update. A table of six fields reads flow
        // columns 0 to 3.
        columns.clear();
        for (int32_t c = 0; c < int32_t(fields - 2); ++c)
            columns.push_back(c);
    }
    // The smaller count keeps the writes inside the table when the hidden columns have changed
    // since it was made. Without a current leaderboard it is 0, so the cell loop below never
    // reaches the null pointer.
    const uint32_t cells = std::min(uint32_t(columns.size()), fields - 2);
    const int32_t rows = m_flow->GetTableRowCount();
    for (int32_t r = 0; r < rows; ++r)
    {
        fwRecordItem record = Row(table, uint32_t(r));
        SetNumber(record, 0, m_flow->GetTableRowID(r));
        SetNumber(record, 1, m_flow->GetTableRowStatus(r));
        for (uint32_t k = 0; k < cells; ++k)
        {
            const int32_t c = columns[k];
            const crString text = m_flow->GetTableRowValue(r, c);
            if (statistics && c >= 3 && leaderboard->GetColumnProperty(1, c - 3))
            {
                // Two decimals, at most 15 characters.
                char number[16];
                // "12.3456" becomes "12.35"; text that does not start with a number becomes
                // "0.00".
                snprintf(number, sizeof(number), "%0.2f", atof(text.c_str()));
                SetText(record, k + 2, number);
            }
            else
                SetText(record, k + 2, text.c_str());
        }
    }
    BlankRecordsFrom(table, uint32_t(rows));
}

void ngUiManager::UpdatePageTable(const crString& name, bool recreate)
{
    fwDatabase* database = fwDatabaseSet_GameDatabase();
    if (database == nullptr || name.empty())
        return;
    fwTable* table = database->FindTable(name.c_str());
    // Reads the flow without a test, so the caller must have one. A flow that reports no columns
    // has its page table removed instead of blanked.
    if (m_flow->GetTableColumnCount() != 0)
    {
        // An existing table keeps the columns it was made with, so the caller has to ask for a new
        // one when the page's columns may differ.
        if (recreate || table == nullptr)
            table = CreatePageTable(name);
        if (table != nullptr)
            FillPageTable(table);
    }
    else if (table != nullptr)
        database->RemoveTable(name.c_str());
}

void ngUiManager::DumpTable(fwTable* table)
{
    const fwDataDefinition& definition = table->GetDataDefinition();
    const uint32_t fields = definition.GetFieldCount();
    // Columns are printed at their defined size, but no wider than 32, so a 256-character label is
    // cut in the trace only. A cell then needs at most 34 characters with its space and
    // terminator, well within the buffer.
    auto width = [&](uint32_t field) {
        const uint32_t size = definition.GetField(field).m_size;
        return int(size < 32 ? size : 32);
    };
    crLog_Info("\nTable %s:\n\n", table->GetName().c_str());
    std::string line;
    char cell[80];
    for (uint32_t f = 0; f < fields; ++f)
    {
        snprintf(cell, sizeof(cell), "%-*.*s ", width(f), width(f), definition.GetField(f).m_name.c_str());
        line += cell;
    }
    crLog_Info("%s\n", line.c_str());
    line.clear();
    for (uint32_t f = 0; f < fields; ++f)
        line += std::string(size_t(width(f)), '-') + " ";
    crLog_Info("%s\n", line.c_str());
    for (uint32_t r = 0; r < table->GetRecordCount(); ++r)
    {
        fwRecordItem record = table->GetRecordAt(r);
        // An empty first field is how BlankRecordsFrom leaves a row, so such rows are printed as
        // one short line.
        if (record.GetFieldAsText(0).empty())
        {
            crLog_Info("<blank>\n");
            continue;
        }
        line.clear();
        for (uint32_t f = 0; f < fields; ++f)
        {
            snprintf(cell, sizeof(cell), "%-*.*s ", width(f), width(f), record.GetFieldAsText(f).c_str());
            line += cell;
        }
        crLog_Info("%s\n", line.c_str());
    }
}

void ngUiManager::DumpTrace()
{
    if (!m_traceEnabled || m_flow == nullptr)
        return;
    crLog_Info("\n~~~~~ Dumping NGUI Fablewood tables ~~~~~\n");
    for (const char* name : {"NetworkUI_Actions", "NetworkUI_Fields", "NetworkUI_Menus", "NetworkUI_TextList",
                             "NetworkUI_Players", "NetworkUI_SelectedPlayer", "NetworkUI_GameDetails"})
        if (fwTable* table = FindTable(name))
            DumpTable(table);
    // The index into m_pages is used only after this check has found a current entry.
    if (GetCurrentEntryPage() != nullptr)
    {
        const crString& name = m_pages[size_t(m_currentPageIndex)].tableName;
        if (!name.empty())
            if (fwTable* table = FindTable(name.c_str()))
                DumpTable(table);
    }
    // A listed name whose table has since been removed is skipped.
    for (const crString& name : m_enumerationTables)
        if (fwTable* table = FindTable(name.c_str()))
            DumpTable(table);
    crLog_Info("\n~~~~~ Finished dumping NGUI Fablewood tables. ~~~~~\n");
    crLog_Info("\n~~~~~ Dumping NGUI Metavalues. ~~~~~\n");
    const fwMetaValues* values = fwMetaValues::GetInstance();
    for (const char* name : {"ngCurrentPage", "ngTableName", "ngCurrentPageTitle", "ngFriendRequestNotify", "ngGameInviteNotify"})
        crLog_Info("%32s = %-32s\n", name, values != nullptr ? values->GetMetaValue(name) : "");
    crLog_Info("\n~~~~~ Finished dumping NGUI Metavalues. ~~~~~\n");
    crLog_Info("\n~~~~~ Dumping NGUI Misc. ~~~~~\n");
    crLog_Info("Current FocusID %d\n", m_flow->GetCurrentFocus());
    crLog_Info("\n~~~~~ Finished dumping NGUI Misc. ~~~~~\n");
}
