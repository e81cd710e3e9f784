#pragma once
// State 11: the games matching the browse form, one row per game whose hosts were probed, fastest
// first (silent hosts "N/A", last; a game without host URLs gets no row, a game listed twice one).
// Join joins the selected row's game; Refresh searches again; a failed or empty search shows "No
// game found" with Refresh, Create and Back. A failed join shows its failure with Next, which
// searches again.

#include "kit/Calls/ProbeResult.h"
#include "kit/ClientUI/Foundation/UIState.h"
#include "kit/ClientUI/States/Convene/CompetitionSharedPage.h"
#include "kit/ClientUI/States/Convene/HostProbe.h"
#include "kit/Records/EmbrinGameSearch.h"
#include "kit/Services/Base/AnyGatheringAdapter.h"
#include "kit/Services/EmbrinProtocolClient.h"

namespace Ostrel
{
class BrowseMatchesResultState : public UIState
{
public:
    static constexpr uint32_t Id = 11;
    static constexpr uint32_t RangeSize = 20;
    uint32_t GetId() const override { return Id; }
    uint32_t GetPageId() const override { return 4010; }
    const char* GetName() const override { return "BrowseMatchesResultState"; }
    void BuildPage() override;
    void OnLeave() override;
    void BuildErrorPage(UIPage& page) override;

    // Reads the browse form on the current page into the criteria; every column but ranking.
    void SetSearch();
    uint32_t Search();
    uint32_t OnSearchDone();
    uint32_t OnProbesDone();
    uint32_t JoinSelected();

    const EmbrinGameSearch& GetSearch() const { return m_search; }
    EmbrinGameSearch& GetSearch() { return m_search; }
    GatheringList& GetFoundGames() { return m_games; }
    GatheringURLsRecordList& GetHostURLs() { return m_urls; }
    ProbeResultList& GetProbes() { return m_probes; }
    bool HasTable() const { return m_hasTable; }
    bool IsProbing() const { return m_probe.IsRunning(); }

private:
    bool StartSearch();
    void ShowActions(bool withTable);
    void AddGameRow(UIPage& page, const CVGameDescription& description, int32_t ping);
    int32_t JoinStatus();

    EmbrinGameSearch m_search;
    GatheringList m_games;
    GatheringURLsRecordList m_urls;
    ProbeResultList m_probes;
    GamePropertySelection m_columns;
    bool m_hasTable = false;
    HostProbe m_probe;
};
}  // namespace Ostrel
