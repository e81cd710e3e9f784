#pragma once
// The statistics table of the statistics and debriefing pages: name, rank and rating (the
// statistics page) or the new rating (elsewhere), one column per property of the current
// leaderboard, and the play time on the statistics page. Also the cell text of any table filled
// from the back end: the text as a "%s" parameter, cut to its column's width.

#include <cstdint>

#include "kit/ClientUI/Foundation/UIPage.h"
#include "kit/Services/EmbrinProtocolClient.h"

namespace Ostrel
{
// The text as UIText shows a "%s" parameter, cut to the width of the page's column (whole when
// the page has no such column).
String ColumnText(const UIPage& page, uint32_t column, const String& text);

class StatsTableHelper
{
public:
    static constexpr uint32_t StatsStateId = 35;
    static constexpr uint32_t NoColumn = 0xFFFFFFFFu;

    // The layout for the flow's current state and the current leaderboard.
    void ComputeColumns();
    void AddHeaders(UIPage& page);
    void AddStatsRow(UIPage& page, const EmbrinStats& record) const;
    // Nothing for a participant whose statistics hold no value.
    void AddDebriefRow(UIPage& page, const EmbrinStats& stats, const EmbrinStats& result) const;
    void FillStats(UIPage& page, const EmbrinStatsList& records) const;

    // "%-5.0f" of the value, "N\A" for -1 (and for a value the record lacks).
    static String ValueText(const EmbrinStats& record, uint32_t index);
    // The value text on the statistics page; elsewhere "%0.0f" with the change (" (+n)", " (-n)").
    String RatingText(const EmbrinStats& record, uint32_t value, uint32_t change) const;

    uint32_t GetColumnCount() const { return m_columnCount; }
    uint32_t GetFirstStatColumn() const { return m_firstStat; }
    uint32_t GetLastStatColumn() const { return m_lastStat; }
    uint32_t GetPlayTimeColumn() const { return m_playTime; }
    uint32_t GetNameColumn() const { return m_name; }
    uint32_t GetRankColumn() const { return m_rank; }
    uint32_t GetRatingColumn() const { return m_rating; }

private:
    bool OnStatsPage() const { return m_playTime != NoColumn; }
    uint32_t StatCount() const { return m_lastStat + 1 - m_firstStat; }
    void SetCell(UIPage& page, UITableRow& row, uint32_t column, const String& text) const;

    uint32_t m_columnCount = 0;
    uint32_t m_firstStat = 0;
    uint32_t m_lastStat = 0;
    uint32_t m_playTime = NoColumn;
    uint32_t m_name = 0;
    uint32_t m_rank = 0;
    uint32_t m_rating = 1;
};
}  // namespace Ostrel
