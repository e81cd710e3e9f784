/*
 * Lays out and fills the player table for two uses, the stats page and the other pages, which show
 * a new rating with its change. ComputeColumns picks the column numbers from the current state and
 * leaderboard, and AddHeaders adds the header cells in that same order. Rows take their size from
 * the table's column count, so the headers must be added before any row. Each cell's text is cut
 * to its header's width on the way in.
 */
#include "kit/ClientUI/States/Convene/StatsTableHelper.h"

#include <cstdio>
#include <string>

#include "kit/ClientUI/Foundation/UIText.h"
#include "kit/ClientUI/States/Convene/CompetitionSharedPage.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Services/LobbyBinding.h"

namespace Ostrel
{
namespace
{
const LeaderboardEntry* StatsTableLeaderboard()
{
    Leaderboard* leaderboard = LobbyBinding::GetLeaderboard();
    return leaderboard != nullptr ? leaderboard->GetCurrentEntry() : nullptr;
}

// Leaves value untouched when the index is past the end, so callers set their default first.
bool StatsValueAt(const FloatList& values, uint32_t index, float& value)
{
    uint32_t i = 0;
    for (float v : values)
        if (i++ == index)
        {
            value = v;
            return true;
        }
    return false;
}

String StatsPrinted(const char* format, double value)
{
    // The format must take exactly one double; text beyond 63 characters is cut.
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return String(text);
}
}  // namespace

String ColumnText(const UIPage& page, uint32_t column, const String& text)
{
    // Passed as an argument, not as the format, so a percent sign in a player's name is printed as
    // it is.
    const String shown = UIText::Format("%s", text.IsNull() ? "" : text.CStr());
    const auto& headers = page.GetTable().GetHeaderCells();
    if (column >= headers.size() || headers[column]->GetWidth() <= 0)
        return shown;
    // Whole characters only: a multi-byte sequence is never split.
    const size_t width = size_t(headers[column]->GetWidth());
    const char* bytes = shown.CStr();
    size_t end = 0;
    size_t characters = 0;
    while (bytes[end] != 0)
    {
        // Only a byte that starts a UTF-8 character is counted; continuation bytes (10xxxxxx) go
        // along with it. With width 2, "éab" stops at "b" after three bytes and gives "éa".
        if ((static_cast<unsigned char>(bytes[end]) & 0xC0) != 0x80 && characters++ == width)
            break;
        ++end;
    }
    return String(std::string(bytes, end).c_str());
}

void StatsTableHelper::ComputeColumns()
{
    UIFlow* flow = UIFlow::GetInstance();
    const bool statsPage = flow != nullptr && flow->GetCurrentStateId() == StatsStateId;
    const LeaderboardEntry* leaderboard = StatsTableLeaderboard();
    const uint32_t properties = leaderboard != nullptr ? uint32_t(leaderboard->columns.size()) : 0;
    // With 3 properties the stats page has name 0, rank 1, rating 2, stats 3 to 5, play time 6, 7
    // columns in all. Elsewhere it is name 0, rating 1, stats 2 to 4, 5 columns in all.
    m_name = 0;
    m_rank = statsPage ? 1 : 0;
    m_rating = statsPage ? 2 : 1;
    m_firstStat = m_rating + 1;
    // With no property the last column is the one before the first.
    m_lastStat = m_firstStat + properties - 1;
    m_playTime = statsPage ? m_firstStat + properties : NoColumn;
    m_columnCount = m_firstStat + properties + (statsPage ? 1 : 0);
}

void StatsTableHelper::AddHeaders(UIPage& page)
{
    // Comes first, so the numbers belong to the same state and leaderboard as the headers added
    // below.
    ComputeColumns();
    page.AddTableHeaderCell(new UITableHeaderCell(UITableHeaderID::Name, 0));
    if (OnStatsPage())
    {
        page.AddTableHeaderCell(new UITableHeaderCell(UITableHeaderID::Ranking, 0));
        page.AddTableHeaderCell(new UITableHeaderCell(UITableHeaderID::Rating, 0));
    }
    else
        page.AddTableHeaderCell(new UITableHeaderCell(UITableHeaderID::NewRating, 0));
    if (const LeaderboardEntry* leaderboard = StatsTableLeaderboard())
        for (const LeaderboardColumn& column : leaderboard->columns)
            page.AddTableHeaderCell(new UITableHeaderCell(column.value, 0));
    if (OnStatsPage())
        page.AddTableHeaderCell(new UITableHeaderCell(UITableHeaderID::Playtime, 0));
}

void StatsTableHelper::SetCell(UIPage& page, UITableRow& row, uint32_t column, const String& text) const
{
    // A column outside the row, such as a stat beyond the headers present, is skipped silently.
    if (column < row.GetCells().size())
        row.GetCell(column) = ColumnText(page, column, text);
}

void StatsTableHelper::AddStatsRow(UIPage& page, const EmbrinStats& record) const
{
    UITableRow* row = new UITableRow(page.GetTable().GetColumnCount(), new PlayerRowStatusCallback(record.principalId));
    SetCell(page, *row, m_name, record.name);
    if (OnStatsPage())
    {
        // The cast drops the fraction before printing, where "%.0f" alone would round: 12.9 gives
        // "12 min". With no time recorded the cell is left as it was.
        float minutes = 0.0f;
        if (StatsValueAt(record.times, 0, minutes))
            SetCell(page, *row, m_playTime, StatsPrinted("%.0f min", double(int64_t(minutes))));
        // Written on the stats page only: elsewhere m_rank is 0, the name's column, and would
        // overwrite the name.
        SetCell(page, *row, m_rank, RatingText(record, 0, 4));
    }
    SetCell(page, *row, m_rating, RatingText(record, 1, 3));
    // The leaderboard's properties start at value 5 of a record, so column m_firstStat + 2 shows
    // value 7.
    for (uint32_t k = 0; k < StatCount(); ++k)
        SetCell(page, *row, m_firstStat + k, ValueText(record, 5 + k));
    row->userData = record.principalId;
    page.AddTableRow(row);
}

void StatsTableHelper::AddDebriefRow(UIPage& page, const EmbrinStats& stats, const EmbrinStats& result) const
{
    // A player without stats values gets no row, even when there is a result.
    if (!stats.HasValues())
        return;
    UITableRow* row = new UITableRow(page.GetTable().GetColumnCount(), new PlayerRowStatusCallback(stats.principalId));
    SetCell(page, *row, m_name, stats.name);
    // The numbers come from the result record, while the name and principal id come from the stats
    // record.
    for (uint32_t k = 0; k < StatCount(); ++k)
        SetCell(page, *row, m_firstStat + k, ValueText(result, 5 + k));
    SetCell(page, *row, m_rating, RatingText(result, 1, 3));
    row->userData = stats.principalId;
    page.AddTableRow(row);
}

void StatsTableHelper::FillStats(UIPage& page, const EmbrinStatsList& records) const
{
    page.ClearTable();
    for (const EmbrinStats& record : records)
        AddStatsRow(page, record);
}

String StatsTableHelper::ValueText(const EmbrinStats& record, uint32_t index)
{
    float value = -1.0f;
    // Both a missing value and an exact -1 mean not available. Others are rounded and padded on
    // the right to 5 characters: 42 gives "42" and three spaces.
    if (!StatsValueAt(record.values, index, value) || value == -1.0f)
        return String("N\\A");
    return StatsPrinted("%-5.0f", double(value));
}

String StatsTableHelper::RatingText(const EmbrinStats& record, uint32_t value, uint32_t change) const
{
    // The stats page shows the plain value and ignores the change index.
    if (OnStatsPage())
        return ValueText(record, value);
    float v = 0.0f;
    float c = 0.0f;
    // Missing entries keep the 0 set above, so a missing rating prints "0" and a missing change
    // adds nothing.
    StatsValueAt(record.values, value, v);
    StatsValueAt(record.values, change, c);
    std::string text = StatsPrinted("%0.0f", double(v)).CStr();
    // 1200 with change 15 gives "1200 (+15)". A change of -8 is negated first because the format
    // holds the minus sign, giving "1200 (-8)".
    if (c > 0)
        text += StatsPrinted(" (+%0.0f)", double(c)).CStr();
    else if (c < 0)
        text += StatsPrinted(" (-%0.0f)", double(-c)).CStr();
    return String(text.c_str());
}
}  // namespace Ostrel
