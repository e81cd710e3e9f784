#pragma once
// State 33: invites the player the actions page was about into the local game; then offers to
// invite another (back to the state that opened the actions page) or to go back to the lobby. A
// failed invitation shows its error with Retry to that state.

#include "kit/ClientUI/Foundation/UIState.h"

namespace Ostrel
{
class InviteToGameState : public UIState
{
public:
    static constexpr uint32_t Id = 33;
    static constexpr uint32_t WaitingForPlayersStateId = 23;
    uint32_t GetId() const override { return Id; }
    uint32_t GetPageId() const override { return 4032; }
    const char* GetName() const override { return "InviteToGameState"; }
    void BuildPage() override;
    void BuildErrorPage(UIPage& page) override;
    void SetInvitee(const String& name, uint32_t principalId, uint32_t gatheringId, uint32_t returnState);
    uint32_t OnInvited();
    uint32_t GetReturnState() const { return m_returnState; }
    uint32_t GetGatheringId() const { return m_gatheringId; }
    uint32_t GetInviteeId() const { return m_inviteeId; }

private:
    String m_name{""};
    uint32_t m_inviteeId = 0;
    uint32_t m_gatheringId = 0;
    uint32_t m_returnState = UINoTransition;
    bool m_done = false;
};
}  // namespace Ostrel
