#pragma once
// State 23, the game's lobby: the participants' table (the local player's row disabled), kept
// current while the state listens to the game context; Start Game, Friends, Stats, a participant
// chosen (handed to the player actions page), Cancel leaving the game (its failure moves as its success).

#include "kit/ClientUI/Foundation/UIState.h"

namespace Ostrel
{
class WaitingForPlayersState : public UIState
{
public:
    static constexpr uint32_t Id = 23;
    static constexpr uint32_t PlayerActionsStateId = 30;
    uint32_t GetId() const override { return Id; }
    uint32_t GetPageId() const override { return 4022; }
    const char* GetName() const override { return "WaitingForPlayersState"; }
    void BuildPage() override;
    void OnParticipantsChanged() override;
    void OnLeave() override;
    uint32_t SelectParticipant();
    uint32_t LeaveGame();

    // A row per participant of the game context: its name (and status text when asked), the
    // principal id as user data, disabled for the local player.
    static void FillParticipants(UIPage& page, bool withStatus);
    // The selected row when it shows another player: PlayerActionsState; else no move.
    static uint32_t SelectOtherPlayer(UIPage& page);
    // Leaving for PlayerActionsState: the selected participant handed to it.
    static void HandOverSelectedPlayer(UIPage* page, UIState* next);
};
}  // namespace Ostrel
