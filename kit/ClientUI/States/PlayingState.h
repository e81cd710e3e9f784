#pragma once
// State 24: the game in play: the participants with their status ("Inactive" leaving, "Active"
// taking part), the local row disabled; Game Over ends the game (on to the debriefing) and Quit
// leaves it (to the hub, the game data dropped); a failed end or leave moves as success does.

#include "kit/ClientUI/Foundation/UIState.h"

namespace Ostrel
{
class PlayingState : public UIState
{
public:
    static constexpr uint32_t Id = 24;
    uint32_t GetId() const override { return Id; }
    uint32_t GetPageId() const override { return 4024; }
    const char* GetName() const override { return "PlayingState"; }
    void BuildPage() override;
    void OnParticipantsChanged() override;
    void OnLeave() override;
    uint32_t EndGame();
    uint32_t QuitGame();

private:
    uint32_t Terminate(bool gameOver, uint32_t next);
};
}  // namespace Ostrel
