#pragma once
// State 26: the debriefing. Until the game's statistics are processed it shows the provisional
// scores of the participants that reported values; then the final table (name, new rating and
// the leaderboard's properties; rows only for participants with statistics). A participant chosen
// is handed to the player actions page. Quit drops the game data; Play Again asks the service who
// creates the next game: this player creates it (a copy of the settings with the marked
// description), anyone else waits for it (25).

#include "kit/ClientUI/Foundation/UIState.h"

namespace Ostrel
{
class GameDebriefingState : public UIState
{
public:
    static constexpr uint32_t Id = 26;
    uint32_t GetId() const override { return Id; }
    uint32_t GetPageId() const override { return 4025; }
    const char* GetName() const override { return "GameDebriefingState"; }
    void BuildPage() override;
    void OnStatsProcessed() override;
    void OnLeave() override;
    void BuildErrorPage(UIPage& page) override;
    uint32_t LeaveDebriefing();
    uint32_t SelectParticipant();
    uint32_t PlayAgain();
    uint32_t OnNextHostKnown();
    const String& GetMarkedDescription() const { return m_marked; }

private:
    void AddDebriefActions(UIPage& page);
    uint32_t m_nextHost = 0;
    String m_marked{""};
};
}  // namespace Ostrel
