#include "kit/ClientUI/States/InviteToGameState.h"

#include "kit/Core/Text/UIElement.h"
#include "kit/Services/CVLobbyBinding.h"
#include "kit/Services/MatchMakingClient.h"

namespace Ostrel
{
void InviteToGameState::SetInvitee(const String& name, uint32_t principalId, uint32_t gatheringId,
                                   uint32_t returnState)
{
    m_name = name.IsNull() ? String("") : name;
    m_inviteeId = principalId;
    m_gatheringId = gatheringId;
    m_returnState = returnState;
}

void InviteToGameState::BuildPage()
{
    CVLobbyBinding* binding = CVLobbyBinding::GetInstance();
    ProtocolCallContext* context = CreateProtocolCallContext(
        new UICallback<InviteToGameState>(this, &InviteToGameState::OnInvited), new UIStateErrorCallback(this));
    MatchMakingClient* matchMaking = binding != nullptr ? binding->GetPlayerContext()->GetMatchMakingClient() : nullptr;
    m_done = false;
    // An invitation that cannot be sent shows its failure on the page at once.
    if (matchMaking == nullptr || !matchMaking->Invite(context, &m_done, m_gatheringId, m_inviteeId, String("")))
        BuildErrorPage(*CurrentPage());
}

uint32_t InviteToGameState::OnInvited()
{
    UIPage* page = CurrentPage();
    page->AddText(new UIText(UITextID::MsgInvitation, m_name));
    page->AddAction(new UIChangeStateAction(UIActionID::InviteAnother, UIAction::Forward, m_returnState));
    page->AddAction(new UIChangeStateAction(UIActionID::BackToGame, UIAction::Third, WaitingForPlayersStateId));
    return UINoTransition;
}

void InviteToGameState::BuildErrorPage(UIPage& page)
{
    AddTextAndAction(page, UITextID::ErrMsgInvitation, UIActionID::Retry, m_returnState);
}
}  // namespace Ostrel
