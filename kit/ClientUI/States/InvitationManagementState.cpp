#include "kit/ClientUI/States/InvitationManagementState.h"

#include "kit/ClientUI/Foundation/UIStatusCallback.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Services/CVLobbyBinding.h"
#include "kit/Services/MatchMakingClient.h"

namespace Ostrel
{
void InvitationManagementState::AddInvitationActions(uint32_t backState)
{
    UIPage* page = CurrentPage();
    typedef UIStatusCallback<InvitationManagementState> Status;
    page->AddAction(new UIAction(new UICallback<InvitationManagementState>(this, &InvitationManagementState::AcceptSelected),
                                 UIActionID::Accept, UIAction::Third,
                                 new Status(this, &InvitationManagementState::InvitationActionStatus)));
    page->AddAction(new UIAction(new UICallback<InvitationManagementState>(this, &InvitationManagementState::DeclineSelected),
                                 UIActionID::Decline, UIAction::Fourth,
                                 new Status(this, &InvitationManagementState::InvitationActionStatus)));
    page->AddAction(new UIChangeStateAction(UIActionID::Back, UIAction::Backward, backState));
}

int32_t InvitationManagementState::InvitationActionStatus()
{
    return IsCallInProgress() || GetSelectedGatheringId() == 0 ? 1 : 0;
}

uint32_t InvitationManagementState::AcceptSelected()
{
    const uint32_t gathering = GetSelectedGatheringId();
    if (gathering == 0)
        return UINoTransition;
    UIPage* page = Flow()->NewPage(GetPageId());
    page->AddText(new UIText(UITextID::JoiningGame));
    ProtocolCallContext* context =
        CreateProtocolCallContext(new ChangeStateCallback(JoiningGameStateId), new UIStateErrorCallback(this));
    m_pending = Joining;
    CVLobbyBinding* binding = CVLobbyBinding::GetInstance();
    if (binding == nullptr || !binding->GetGameContext()->JoinGameByInvitation(gathering, context))
        return OnError();
    return UINoTransition;
}

uint32_t InvitationManagementState::DeclineSelected()
{
    const uint32_t gathering = GetSelectedGatheringId();
    if (gathering == 0)
        return UINoTransition;
    ProtocolCallContext* context = CreateProtocolCallContext(new ChangeStateCallback(InvitationsStateId),
                                                             new ChangeStateCallback(InvitationsStateId));
    CVLobbyBinding* binding = CVLobbyBinding::GetInstance();
    MatchMakingClient* matchMaking = binding != nullptr ? binding->GetPlayerContext()->GetMatchMakingClient() : nullptr;
    // A decline that cannot be sent moves as a finished one: the list is fetched again.
    if (matchMaking == nullptr || !matchMaking->DeclineInvitation(context, &m_declined, gathering, String("")))
        return InvitationsStateId;
    return UINoTransition;
}

void InvitationManagementState::BuildErrorPage(UIPage& page)
{
    if (m_pending == Joining)
        AddTextAndAction(page, GetJoinErrorTextId(), UIActionID::Next, InvitationsStateId);
    else
        UIState::BuildErrorPage(page);
}
}  // namespace Ostrel
