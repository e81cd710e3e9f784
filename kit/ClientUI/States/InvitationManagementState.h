#pragma once
// The base of the two invitation pages (7, the list; 8, one invited game): Accept joins the game
// the page is about as an invited player, Decline refuses it and shows the list again (either
// way), Back. The error page follows the operation that failed.

#include "kit/ClientUI/Foundation/UIState.h"

namespace Ostrel
{
class InvitationManagementState : public UIState
{
public:
    enum Pending : uint32_t
    {
        NoOperation = 0,
        FetchingGame = 1,
        Joining = 2,
        FetchingInvitations = 3
    };
    static constexpr uint32_t InvitationsStateId = 7;
    static constexpr uint32_t InvitedGameStateId = 8;
    static constexpr uint32_t JoiningGameStateId = 21;
    static constexpr uint32_t MultiplayerStateId = 6;

    void BuildErrorPage(UIPage& page) override;
    // The gathering of the invitation the page is about; 0 when none.
    virtual uint32_t GetSelectedGatheringId() = 0;
    void AddInvitationActions(uint32_t backState);
    uint32_t AcceptSelected();
    uint32_t DeclineSelected();
    uint32_t GetPendingOperation() const { return m_pending; }

protected:
    int32_t InvitationActionStatus();
    uint32_t m_pending = NoOperation;

private:
    bool m_declined = false;
};
}  // namespace Ostrel
