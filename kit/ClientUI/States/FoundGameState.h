#pragma once
// State 29: the quick match's outcome. Of the games the search found, the one whose host answered
// the probe fastest is offered (description, ping, players, ranked, game mode, attributes) with
// Join; a game whose host never answered is never offered. Search Again drops the offered game and
// offers the next while games and probes remain, else searches again; "No game found" offers
// Create. A failed join shows its failure with Search Again and Cancel.

#include "kit/Calls/ProbeResult.h"
#include "kit/ClientUI/Foundation/UIState.h"
#include "kit/Services/Base/AnyGatheringAdapter.h"

namespace Ostrel
{
class FoundGameState : public UIState
{
public:
    static constexpr uint32_t Id = 29;
    uint32_t GetId() const override { return Id; }
    uint32_t GetPageId() const override { return 4028; }
    const char* GetName() const override { return "FoundGameState"; }
    void BuildPage() override;
    void OnLeave() override;
    void BuildErrorPage(UIPage& page) override;

    // The searching state's games move over (holders own their records); the probes are copied.
    void SetResults(GatheringList& games, bool ranked, const ProbeResultList& probes);
    uint32_t JoinGame();
    uint32_t SkipGame();
    uint32_t GetChosenGame() const { return m_chosenGame; }
    bool IsQuickMatchRanked() const { return m_quickMatchRanked; }
    const GatheringList& GetGames() const { return m_games; }
    const ProbeResultList& GetProbes() const { return m_probes; }

private:
    void OfferBestGame(UIPage& page);
    static void AddNoGame(UIPage& page);

    GatheringList m_games;
    ProbeResultList m_probes;
    uint32_t m_chosenGame = 0;
    bool m_quickMatchRanked = false;
};
}  // namespace Ostrel
