#pragma once
// State 8: one invited game, the row chosen on the invitations page: its description at once,
// then the game as the service describes it, with Accept, Decline and Back to the list. A game the
// service no longer has (the fetch failed, or succeeded without a game) shows "Error: Match no
// longer exists" with Next to the list; a missing game is never read.

#include "kit/ClientUI/States/InvitationManagementState.h"
#include "kit/Records/Gathering.h"

namespace Ostrel
{
class InvitedGameState : public InvitationManagementState
{
public:
    static constexpr uint32_t Id = 8;
    uint32_t GetId() const override { return Id; }
    uint32_t GetPageId() const override { return 4007; }
    const char* GetName() const override { return "InvitedGameState"; }
    bool CreatesPage() const override { return false; }
    void BuildPage() override;
    void OnLeave() override;
    void BuildErrorPage(UIPage& page) override;
    uint32_t GetSelectedGatheringId() override { return m_selected; }

    uint32_t OnGameReceived();
    GatheringHolder& GetGame() { return m_game; }

private:
    void FetchGame();
    uint32_t m_selected = 0;
    bool m_found = false;
    GatheringHolder m_game;
};
}  // namespace Ostrel
