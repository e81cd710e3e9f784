#pragma once
// State 28: the quick-match search ("Searching for games", Cancel to the quick-match form). The
// game protocol's search for ranked or unranked games, then a probe of each found game's hosts
// (5000 ms at most); both done, the found-game state gets the games, the ranked flag and a copy of
// the probes. A failed search shows the quick-match failure with Retry and Cancel.

#include "kit/Calls/ProbeResult.h"
#include "kit/ClientUI/Foundation/UIState.h"
#include "kit/ClientUI/States/Convene/HostProbe.h"
#include "kit/Services/Base/AnyGatheringAdapter.h"
#include "kit/Services/EmbrinProtocolClient.h"

namespace Ostrel
{
class SearchingGamesState : public UIState
{
public:
    static constexpr uint32_t Id = 28;
    // Sent with the ranked flag; their meaning is the service's.
    static constexpr uint32_t SearchFirstValue = 3;
    static constexpr uint32_t SearchSecondValue = 50;
    static constexpr uint32_t RangeSize = 20;
    uint32_t GetId() const override { return Id; }
    uint32_t GetPageId() const override { return 4027; }
    const char* GetName() const override { return "SearchingGamesState"; }
    void BuildPage() override;
    void OnLeave() override;
    void BuildErrorPage(UIPage& page) override;
    // Ranked exactly when the value is 1.
    void SetQuickMatchRanked(int32_t value) { m_ranked = value == 1; }
    bool IsRanked() const { return m_ranked; }

    uint32_t Search();
    uint32_t OnSearchDone();
    // The search's out values (the service's answer) and the probes.
    GatheringList& GetFoundGames() { return m_games; }
    GatheringURLsRecordList& GetHostURLs() { return m_urls; }
    const ProbeResultList& GetProbes() const { return m_probes; }
    bool IsProbing() const { return m_probe.IsRunning(); }

private:
    GatheringList m_games;
    GatheringURLsRecordList m_urls;
    ProbeResultList m_probes;
    bool m_ranked = false;
    HostProbe m_probe;
};
}  // namespace Ostrel
