/*
 * Builds the table shown on a statistics page from the database table named after that page.
 * RegisterScriptFunctions makes the screen current, publishes the script functions and builds for
 * the first time; script calls then reach the screen through s_currentBoard, or step the
 * leaderboard manager, whose refresh requests and queued actions Update handles. BuildTable keeps
 * a copy per page and leaderboard and lays out the columns of the chosen plane class from it.
 * UnregisterScriptFunctions takes the functions, the tables and the current pointer away again, so
 * the two calls belong in pairs.
 */
#include "MatchMaking/MM_LeaderboardScreen.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Database/FW_DataDefinition.h"
#include "Database/FW_Database.h"
#include "Database/FW_Table.h"
#include "FrontEnd/System/FE_QuillaneFocusObject.h"
#include "MatchMaking/MM_ScreenTables.h"
#include "NetworkUI/Leaderboard/NGUI_LeaderboardManager.h"
#include "NetworkUI/NGUI_Manager.h"
#include "NetworkUI/NGUI_PageID.h"
#include "Scripting/PDR_NativeMethod.h"
#include "Tracing/CR_Log.h"
#include "UI/Objects/QLN_GlobalObjects.h"

namespace
{
// Set on registering and cleared on unregistering or destruction. The script functions test it on
// each call, so a call made with no screen up does nothing.
mmLeaderboardScreen* s_currentBoard = nullptr;

// The game data's "LeaderboardScreen" is made as this class (a plain screen registered no script
// functions: its movie found none of its calls).
[[maybe_unused]] const bool s_boardCreateSet =
    mmUiScreen_SetCreateFunction("mmLeaderboardScreen", &mmUiScreen_Create<mmLeaderboardScreen>);

// Indexed by plane class, with 0 the total. The same number picks the column group in the source
// records, so reordering the keys would put figures under the wrong class.
constexpr const char* k_planeClassKeys[mmLeaderboardScreen::kPlaneClassCount] = {
    "IDS_total",          "all_rookie_class", "all_pilot_class",  "all_veteran_class_raf",
    "all_veteran_class_usaaf", "all_speed_pack", "all_rocket_pack1", "all_rocket_pack2"};
// BuildTable names a copy by page name and leaderboard id, so "Stats" and 12 give "Stats12".
// UnregisterScriptFunctions finds the copies through these formats alone, so a further statistics
// page needs its format here for its copies to be removed.
constexpr const char* k_copyFormats[] = {"Stats%d", "FriendsStats%d", "ParticipantsStats%d", "LeaderboardStats%d"};
constexpr mmScreenColumn k_planePackColumns[] = {{"Name", 256, false, false}};
// The source's columns of plane class c: kills, deaths, assists and seconds flown.
constexpr uint32_t k_classColumnBase = 4;
constexpr uint32_t k_classColumnStride = 4;

ngUiLeaderboardManager* Leaderboards()
{
    return ngUiLeaderboardManager::GetInstance();
}

int32_t CurrentLeaderboardId()
{
    const ngUiLeaderboardManager* manager = Leaderboards();
    return manager != nullptr ? manager->GetCurrentLeaderboardID() : 0;
}

// Like the other script functions here, this returns true even when the argument count is wrong;
// only the work is skipped.
bool GetCurrentLeaderboardId(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (pdrNativeCall_CheckArgumentCount(context, arguments, 0))
        context.SetReturnValue(pdrOperand(uint32_t(CurrentLeaderboardId())));
    return true;
}

bool IsBusy()
{
    ngUiManager* ui = ngUiManager::GetInstance();
    return ui != nullptr && ui->IsBusy();
}

// A step asked for while the network UI is busy is dropped, not kept for later. The table is not
// built here: that follows in Update once the manager requests a refresh.
bool NextLeaderboard(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (pdrNativeCall_CheckArgumentCount(context, arguments, 0) && !IsBusy() && Leaderboards() != nullptr)
        Leaderboards()->SelectNext();
    return true;
}

bool PrevLeaderboard(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (pdrNativeCall_CheckArgumentCount(context, arguments, 0) && !IsBusy() && Leaderboards() != nullptr)
        Leaderboards()->SelectPrevious();
    return true;
}

bool GetCurrentPlanePackId(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!pdrNativeCall_CheckArgumentCount(context, arguments, 0))
        return true;
    if (const mmLeaderboardScreen* screen = mmLeaderboardScreen::GetCurrent())
        context.SetReturnValue(pdrOperand(uint32_t(screen->GetPlaneClass())));
    return true;
}

// Common body of both plane-pack functions. It does not wait for a busy network UI, as the rebuild
// reads tables already in the local database.
bool StepPlanePack(pdrArgumentList& arguments, pdrCallContext& context, bool forward)
{
    if (!pdrNativeCall_CheckArgumentCount(context, arguments, 0))
        return true;
    if (mmLeaderboardScreen* screen = mmLeaderboardScreen::GetCurrent())
        screen->StepPlaneClass(forward);
    return true;
}

bool NextPlanePack(pdrArgumentList& arguments, pdrCallContext& context)
{
    return StepPlanePack(arguments, context, true);
}

bool PrevPlanePack(pdrArgumentList& arguments, pdrCallContext& context)
{
    return StepPlanePack(arguments, context, false);
}

bool ClearTable(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!pdrNativeCall_CheckArgumentCount(context, arguments, 0))
        return true;
    if (mmLeaderboardScreen* screen = mmLeaderboardScreen::GetCurrent())
        screen->ClearTable();
    return true;
}

struct BoardFunction
{
    const char* name;
    pdrNativeMethod method;
};
// Registration hands out the address of each method, so the table has static storage and must not
// become a local.
BoardFunction s_boardFunctions[] = {
    {"getCurrentLeaderboardId", pdrNativeMethod(nullptr, nullptr, &GetCurrentLeaderboardId)},
    {"nextLeaderboard", pdrNativeMethod(nullptr, nullptr, &NextLeaderboard)},
    {"prevLeaderboard", pdrNativeMethod(nullptr, nullptr, &PrevLeaderboard)},
    {"getCurrentPlanePackId", pdrNativeMethod(nullptr, nullptr, &GetCurrentPlanePackId)},
    {"nextPlanePack", pdrNativeMethod(nullptr, nullptr, &NextPlanePack)},
    {"prevPlanePack", pdrNativeMethod(nullptr, nullptr, &PrevPlanePack)},
    {"clearTable", pdrNativeMethod(nullptr, nullptr, &ClearTable)},
};

// The cell as text; the empty text for a column past the record's.
const char* Cell(fwRecordItem& record, uint32_t column)
{
    const fwDataDefinition* definition = record.GetDataDefinition();
    if (definition == nullptr || column >= definition->GetFieldCount())
        return "";
    return record.GetText(column);
}

// The field is looked for in the record's definition first, so a source without that column gives
// an empty cell.
const char* CellByName(fwRecordItem& record, const char* name)
{
    const fwDataDefinition* definition = record.GetDataDefinition();
    if (definition == nullptr || !definition->HasField(name))
        return "";
    return record.GetText(name);
}
} // namespace

mmLeaderboardScreen::~mmLeaderboardScreen()
{
    // Only the screen that is still current clears the pointer; one destroyed after another has
    // registered leaves the newer one in place.
    if (s_currentBoard == this)
        s_currentBoard = nullptr;
}

mmLeaderboardScreen* mmLeaderboardScreen::GetCurrent()
{
    return s_currentBoard;
}

const char* mmLeaderboardScreen::GetPlaneClassKey(int32_t planeClass)
{
    return planeClass >= 0 && planeClass < kPlaneClassCount ? k_planeClassKeys[planeClass] : nullptr;
}

uint32_t mmLeaderboardScreen::FlyingSecondsOfCell(const char* cell)
{
    const double minutes = cell != nullptr ? std::strtod(cell, nullptr) : 0.0;
    // Written as a negated test so that a NaN, which strtod can return for the text "nan", also
    // ends up as 0. A plain "minutes < 1.0" would let it through to the integer conversion.
    if (!(minutes >= 1.0))
        return 0;
    // The limit is 71582788 minutes, or 4294967280 seconds, the last whole minute that fits 32
    // bits. Below it the cast drops the fraction before multiplying: "3.7" becomes 3 and then 180.
    constexpr uint32_t largest = UINT32_MAX / 60u;
    return minutes >= double(largest) ? largest * 60u : uint32_t(minutes) * 60u;
}

// Minutes are not folded into hours: 185 gives "3:05" and 7260 gives "121:00". Text longer than
// the capacity is cut, still terminated.
void mmLeaderboardScreen::FormatFlyingTime(uint32_t seconds, char* out, size_t capacity)
{
    std::snprintf(out, capacity, "%d:%02d", int32_t(seconds / 60u), int32_t(seconds % 60u));
}

void mmLeaderboardScreen::RegisterScriptFunctions(int32_t previousPage)
{
    (void)previousPage;
    // Set before the functions are added, so that a script call finds the screen from the first
    // one on.
    s_currentBoard = this;
    for (BoardFunction& function : s_boardFunctions)
        qlnAddGlobalMethod(function.name, pdrOperand(&function.method));
    if (const ngUiLeaderboardManager* manager = Leaderboards())
        for (int32_t i = 0; i < manager->GetLeaderboardCount(); ++i)
            if (ngUiLeaderboard* board = manager->GetLeaderboard(i))
                board->MarkAllPagesStale();
    // Each visit starts at the total. Emptying the note as well lets the first filled table be
    // reported even if it equals the last one of the previous visit.
    m_planeClass = 0;
    m_shownRows.clear();
    BuildTable();
    // One row per key in array order, so row n of this table is plane class n.
    if (fwTable* classes = mmScreenTable_Create(kPlanePackTable, k_planePackColumns))
        for (const char* key : k_planeClassKeys)
        {
            fwRecordItem record = classes->AddRecord();
            record.SetFieldFromString(uint32_t(0), key);
        }
}

void mmLeaderboardScreen::UnregisterScriptFunctions(int32_t nextPage)
{
    (void)nextPage;
    for (const BoardFunction& function : s_boardFunctions)
        qlnRemoveGlobalMethod(function.name);
    mmScreenTable_Remove(kTable);
    mmScreenTable_Remove(kPlanePackTable);
    // No record is kept of which copies were made, so each format is tried with the id of each
    // leaderboard, whether or not that copy was ever built.
    if (const ngUiLeaderboardManager* manager = Leaderboards())
        for (int32_t i = 0; i < manager->GetLeaderboardCount(); ++i)
            if (const ngUiLeaderboard* board = manager->GetLeaderboard(i))
                for (const char* format : k_copyFormats)
                {
                    char name[64];
                    std::snprintf(name, sizeof(name), format, board->GetID());
                    mmScreenTable_Remove(name);
                }
    // The note of the rows shown grew in whatever pool was current (the network's, for a
    // leaderboard stepped to): the screen outlives that pool, so it keeps nothing past leaving.
    std::string().swap(m_shownRows);
    if (s_currentBoard == this)
        s_currentBoard = nullptr;
}

void mmLeaderboardScreen::Update(float seconds)
{
    (void)seconds;
    ngUiLeaderboardManager* manager = Leaderboards();
    if (manager == nullptr)
        return;
    if (manager->IsRefreshRequested())
    {
        BuildTable();
        manager->SetRefreshRequested(false);
    }
    // The shown table is removed before the queued action runs, so that rows of the previous
    // leaderboard do not stay on the page meanwhile. A later refresh request builds it again.
    if (manager->HasQueuedAction())
    {
        mmScreenTable_Remove(kTable);
        manager->Update();
    }
}

void mmLeaderboardScreen::StepPlaneClass(bool forward)
{
    // Adding the count before subtracting 1 keeps the left side from going negative: back from
    // class 0 is (0 + 8 - 1) % 8 = 7, and forward from 7 is 0.
    m_planeClass = forward ? (m_planeClass + 1) % kPlaneClassCount
                           : (m_planeClass + kPlaneClassCount - 1) % kPlaneClassCount;
    BuildTable();
    // Signalled after the build, so the movie is not sent to read the table before the new class
    // has been laid out.
    mmScreen_SignalPageUpdated();
}

void mmLeaderboardScreen::BuildTable()
{
    const ngUiManager* ui = ngUiManager::GetInstance();
    BuildTable(ui != nullptr ? ui->GetCurrentPageId() : int32_t(ngUiPageID_None), CurrentLeaderboardId());
}

// Works in two stages: the page's table is copied under its page name and leaderboard id, then
// "LeaderboardTable" is filled from that copy. An existing copy is reused until its leaderboard
// reports updated data, so stepping the plane class or returning to a leaderboard works from the
// rows already held. Without a source table for the page it returns early and the shown table
// stays as it was.
void mmLeaderboardScreen::BuildTable(int32_t pageId, int32_t leaderboardId)
{
    const char* pageName = ngUiPageID_GetName(pageId);
    fwDatabase* database = fwDatabaseSet_GameDatabase();
    fwTable* source = pageName != nullptr && database != nullptr ? database->FindTable(pageName) : nullptr;
    if (source == nullptr)
        return;
    // From here the old table is gone. If the copy or the new table cannot be created, the page is
    // left without one until a later build succeeds.
    database->RemoveTable(kTable);
    ngUiLeaderboardManager* manager = Leaderboards();
    ngUiLeaderboard* board = manager != nullptr ? manager->FindLeaderboard(leaderboardId) : nullptr;
    const std::string copyName = std::string(pageName) + std::to_string(leaderboardId);
    fwTable* copy = database->FindTable(copyName.c_str());
    // When the manager knows no leaderboard of this id, a copy already present is kept as it is.
    if (copy == nullptr || (board != nullptr && board->IsDataUpdated()))
    {
        database->RemoveTable(copyName.c_str());
        // The copy takes over the source's definition, so the column numbers worked out from the
        // plane class below hold for it too.
        copy = database->CreateTable(crString(copyName.c_str()), source->GetDataDefinition());
        if (copy == nullptr)
            return;
        // The source's records may move while it is read: each is looked up again.
        for (uint32_t i = 0; i < source->GetRecordCount(); ++i)
        {
            if (!source->IsRecordValid(i))
                continue;
            fwRecordItem added = copy->AddRecord();
            added.CopyFrom(source->GetRecordAt(i));
        }
        // Cleared only once the rows are in the copy; the early return above leaves the flag set.
        if (board != nullptr)
            board->SetDataUpdated(false);
    }
    else
    {
        mmScreen_SignalPageUpdated();
    }

    const bool classColumns = m_planeClass > 0;
    // Nine is the most there can be: four leading columns, "TotalKills" for a class above 0, and
    // four figures. The total uses eight. A further column means enlarging this array and the
    // cells array below together.
    mmScreenColumn columns[9];
    uint32_t count = 0;
    for (const char* name : {"ID", "ElementStatus", "Name", "Rank"})
        columns[count++] = {name, 256, false, std::string(name) == "Name"};
    if (classColumns)
        columns[count++] = {"TotalKills", 256, false, false};
    for (const char* name : {"Kills", "Deaths", "Assists", "TimeFlying"})
        columns[count++] = {name, 256, false, false};
    fwTable* table = mmScreenTable_Create(kTable, columns, count);
    if (table == nullptr)
        return;
    const bool classBoard = leaderboardId >= kFirstClassBoard && leaderboardId <= kLastClassBoard;
    // Class 2 starts at 4 + 4 * 2 = 12: kills, deaths and assists are fields 12 to 14, and the
    // flying time, read as minutes, is field 15. Class 0 starts at 4.
    const uint32_t base = k_classColumnBase + k_classColumnStride * uint32_t(m_planeClass);
    for (uint32_t i = 0; i < copy->GetRecordCount(); ++i)
    {
        if (!copy->IsRecordValid(i))
            continue;
        fwRecordItem from = copy->GetRecordAt(i);
        // Every cell is written, so a row shorter than the columns shows empty cells.
        std::string cells[9];
        uint32_t at = 0;
        for (const char* name : {"ID", "ElementStatus", "Name", "Rank"})
            cells[at++] = CellByName(from, name);
        // On a leaderboard outside 11 to 41 only the four leading cells are filled; the figures
        // stay empty under their headings.
        if (classBoard)
        {
            // This has to follow the same condition as the column list above, or each later cell
            // would land one column off.
            if (classColumns)
                cells[at++] = CellByName(from, "TotalKills");
            for (uint32_t c = 0; c < 3; ++c)
                cells[at++] = Cell(from, base + c);
            const fwDataDefinition* definition = from.GetDataDefinition();
            // The text stays empty when the record has no such field, so a short row shows a blank
            // and not "0:00".
            char time[32] = "";
            if (definition != nullptr && base + 3 < definition->GetFieldCount())
                FormatFlyingTime(FlyingSecondsOfCell(Cell(from, base + 3)), time, sizeof(time));
            cells[at++] = time;
        }
        fwRecordItem record = table->AddRecord();
        for (uint32_t c = 0; c < count; ++c)
            record.SetFieldFromString(c, cells[c].c_str());
    }
    NoteShownRows(leaderboardId);
}

void mmLeaderboardScreen::NoteShownRows(int32_t leaderboardId)
{
    fwTable* table = mmScreenTable_Find(kTable);
    if (table == nullptr)
        return;
    const uint32_t fields = table->GetDataDefinition().GetFieldCount();
    // The note is one string of leaderboard, class and every cell, beginning for example "12/2|".
    // A change in any of them makes it differ from the last one.
    std::string shown = std::to_string(leaderboardId) + "/" + std::to_string(m_planeClass);
    uint32_t rows = 0;
    for (uint32_t i = 0; i < table->GetRecordCount(); ++i)
    {
        if (!table->IsRecordValid(i))
            continue;
        ++rows;
        fwRecordItem record = table->GetRecordAt(i);
        for (uint32_t c = 0; c < fields; ++c)
            shown.append("|").append(record.GetText(c));
    }
    // An empty table is not noted, so the note still holds the last filled one. The same rows
    // coming back after an empty spell are therefore not reported again.
    if (rows == 0 || shown == m_shownRows)
        return;
    m_shownRows = shown;
    crLog_Info("mmLeaderboardScreen - leaderboard %d, plane class %d: %u row(s) shown\n", int(leaderboardId),
               int(m_planeClass), unsigned(rows));
    if (muloQuillaneFocusObject* focus = GetFocusObject())
        focus->WriteFrameAgain();
}

// Only the texts are emptied; the rows stay, so the record count does not change. The
// per-leaderboard copy is not touched, and the next BuildTable brings the values back from it.
void mmLeaderboardScreen::ClearTable()
{
    fwTable* table = mmScreenTable_Find(kTable);
    if (table == nullptr)
        return;
    const uint32_t fields = table->GetDataDefinition().GetFieldCount();
    for (uint32_t i = 0; i < table->GetRecordCount(); ++i)
    {
        if (!table->IsRecordValid(i))
            continue;
        fwRecordItem record = table->GetRecordAt(i);
        for (uint32_t c = 0; c < fields; ++c)
            record.SetFieldFromString(c, "");
    }
}
