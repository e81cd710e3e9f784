#include "kit/ClientUI/States/InvitedGameState.h"

#include "kit/ClientUI/States/Convene/CompetitionSharedPage.h"
#include "kit/ClientUI/States/InvitationsState.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Records/EmbrinGame.h"
#include "kit/Services/CVLobbyBinding.h"
#include "kit/Services/MatchMakingClient.h"

namespace Ostrel
{
void InvitedGameState::BuildPage()
{
    // The page still shown is the invitations page: its selected row names the game.
    m_selected = 0;
    String description("");
    if (UIPage* list = CurrentPage())
    {
        const int32_t selected = list->GetTable().selectedRow;
        if (const UITableRow* row = selected != -1 ? list->GetTable().FindRow(uint32_t(selected)) : nullptr)
        {
            m_selected = row->userData;
            description = row->GetCells().size() > 2 ? row->GetCells()[2] : String("");
        }
    }
    // The cell holds what its column shows; the list's record has the whole description.
    if (auto* invitations = dynamic_cast<InvitationsState*>(Flow()->FindState(InvitationsStateId)))
        for (const DetailedInvitation& invitation : invitations->GetInvitations())
            if (m_selected != 0 && invitation.m_gatheringId == m_selected && !invitation.m_description.IsNull())
            {
                description = invitation.m_description;
                break;
            }
    UIPage* page = Flow()->NewPage(GetPageId());
    CompetitionSharedTextList(*page, CompetitionSharedPage::AttributeCount()).AddDescriptionText(description);
    FetchGame();
}

void InvitedGameState::FetchGame()
{
    ProtocolCallContext* context = CreateProtocolCallContext(
        new UICallback<InvitedGameState>(this, &InvitedGameState::OnGameReceived), new UIStateErrorCallback(this));
    m_pending = FetchingGame;
    m_found = false;
    m_game.Reset();
    CVLobbyBinding* binding = CVLobbyBinding::GetInstance();
    MatchMakingClient* matchMaking = binding != nullptr ? binding->GetPlayerContext()->GetMatchMakingClient() : nullptr;
    // A fetch that cannot start: the game cannot be shown.
    if (m_selected == 0 || matchMaking == nullptr ||
        !matchMaking->FindGatheringById(context, &m_found, m_selected, &m_game))
        AddTextAndAction(*CurrentPage(), UITextID::ErrMsgMatchNotExist, UIActionID::Next, InvitationsStateId);
}

uint32_t InvitedGameState::OnGameReceived()
{
    // Not found (no gathering, or another one than asked for): never read as the game.
    if (m_game.IsEmpty() || m_game->GetID() != m_selected)
        return OnError();
    UIPage* page = CurrentPage();
    CompetitionSharedTextList texts(*page, CompetitionSharedPage::AttributeCount());
    CVGameDescription description(dynamic_cast<EmbrinGame*>(m_game.Get()));
    texts.AddGameTexts(description, texts.GetSelection());
    AddInvitationActions(InvitationsStateId);
    return UINoTransition;
}

void InvitedGameState::OnLeave()
{
    m_selected = 0;
}

void InvitedGameState::BuildErrorPage(UIPage& page)
{
    if (m_pending == FetchingGame)
        AddTextAndAction(page, UITextID::ErrMsgMatchNotExist, UIActionID::Next, InvitationsStateId);
    else
        InvitationManagementState::BuildErrorPage(page);
}
}  // namespace Ostrel
