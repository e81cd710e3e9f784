#pragma once
// State 35: the statistics tables of the current leaderboard in four categories (1 own, 2
// friends, 3 the leaderboard, 4 the current game's participants, shown only while a game is
// active). The category button names the category it shows next; a failed request empties the
// table and the page stays. Another player's row opens that player's actions page.

#include "kit/ClientUI/Foundation/UIState.h"
#include "kit/ClientUI/States/Convene/StatsTableHelper.h"
#include "kit/Services/EmbrinProtocolClient.h"

namespace Ostrel
{
class StatsState : public UIState
{
public:
    static constexpr uint32_t Id = 35;
    static constexpr uint32_t PlayerActionsStateId = 30;
    static constexpr uint32_t NotChosen = 2043;
    static constexpr uint32_t CategoryButtonKind = 6;
    enum Category : uint8_t
    {
        Own = 1,
        Friends = 2,
        Leaderboard = 3,
        Participants = 4
    };

    uint32_t GetId() const override { return Id; }
    uint32_t GetPageId() const override { return 4034; }
    const char* GetName() const override { return "StatsState"; }
    bool CreatesPage() const override { return false; }
    bool SetNextPage(uint32_t pageId, uint32_t actionTextId) override;
    void BuildPage() override;
    void OnLeave() override;

    uint32_t NextCategory();
    uint32_t Refresh();
    uint32_t SelectPlayer();
    uint32_t OnStatsReceived();
    uint32_t OnStatsFailed();

    uint8_t GetCategory() const { return m_category; }
    uint32_t GetBackState() const { return m_backState; }
    uint32_t GetCategoryActionText() const { return m_categoryActionText; }
    EmbrinStatsList& GetResults() { return m_results; }
    static uint32_t PageIdOf(uint8_t category);

private:
    void SkipUnavailable();
    void ShowPage();
    void FetchStats();
    uint32_t ButtonTextOf(uint8_t category) const;
    int32_t SelectStatus();

    uint8_t m_category = Leaderboard;
    EmbrinStatsList m_results;
    StatsTableHelper m_table;
    uint32_t m_backState = UINoTransition;
    uint32_t m_categoryActionText = NotChosen;
    uint32_t m_presetActionText = NotChosen;
    bool m_preset = false;
};
}  // namespace Ostrel
