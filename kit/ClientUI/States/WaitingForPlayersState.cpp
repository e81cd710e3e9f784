#include "kit/ClientUI/States/WaitingForPlayersState.h"

#include "kit/ClientUI/States/Convene/CompetitionSharedPage.h"
#include "kit/ClientUI/States/Convene/StatsTableHelper.h"
#include "kit/ClientUI/States/MultiplayerState.h"
#include "kit/ClientUI/States/PlayerActionsState.h"
#include "kit/ClientUI/States/PlayingState.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Services/CVLobbyBinding.h"

namespace Ostrel
{
namespace
{
constexpr uint32_t FriendsStateId = 32;
constexpr uint32_t StatsStateId = 35;

CVGameContext* Game()
{
    CVLobbyBinding* binding = CVLobbyBinding::GetInstance();
    return binding != nullptr ? binding->GetGameContext() : nullptr;
}
}  // namespace

void WaitingForPlayersState::BuildPage()
{
    UIPage* page = CurrentPage();
    page->AddAction(new UIChangeStateAction(UIActionID::StartGame, UIAction::Forward, PlayingState::Id));
    page->AddAction(new UIChangeStateAction(UIActionID::Friends, UIAction::Third, FriendsStateId));
    page->AddAction(new UIChangeStateAction(UIActionID::Stats, UIAction::Fourth, StatsStateId));
    page->AddAction(new UIAction(new UICallback<WaitingForPlayersState>(this, &WaitingForPlayersState::SelectParticipant),
                                 UIActionID::Select, 5, nullptr));
    page->AddAction(new UIAction(new UICallback<WaitingForPlayersState>(this, &WaitingForPlayersState::LeaveGame),
                                 UIActionID::Cancel, UIAction::Backward, nullptr));
    page->AddTableHeaderCell(new UITableHeaderCell(UITableHeaderID::Playername, 0));
    OnParticipantsChanged();
    if (CVGameContext* game = Game())
        game->AddParticipantListener(this);
}

void WaitingForPlayersState::FillParticipants(UIPage& page, bool withStatus)
{
    page.ClearTable();
    CVGameContext* game = Game();
    if (game == nullptr)
        return;
    EmbrinStatsList participants;
    game->GetParticipantsStats(participants);
    for (const EmbrinStats& participant : participants)
    {
        UITableRow* row = new UITableRow(withStatus ? 2 : 1, new PlayerRowStatusCallback(participant.principalId));
        row->GetCell(0) = ColumnText(page, 0, participant.name);
        if (withStatus)
            row->GetCell(1) = participant.status == EmbrinStats::Leaving      ? String("Inactive")
                              : participant.status == EmbrinStats::TakingPart ? String("Active")
                                                                              : String("");
        row->userData = participant.principalId;
        page.AddTableRow(row);
    }
}

void WaitingForPlayersState::OnParticipantsChanged()
{
    if (UIPage* page = CurrentPage())
        FillParticipants(*page, false);
    RestoreTableSelection();
}

uint32_t WaitingForPlayersState::SelectOtherPlayer(UIPage& page)
{
    const UITableRow* row = page.GetTable().FindRow(uint32_t(page.GetTable().selectedRow));
    if (row == nullptr)
        return UINoTransition;
    CVLobbyBinding* binding = CVLobbyBinding::GetInstance();
    const uint32_t self = binding != nullptr ? binding->GetPlayerContext()->GetPrincipalId() : 0;
    return row->userData != self ? PlayerActionsStateId : UINoTransition;
}

uint32_t WaitingForPlayersState::SelectParticipant()
{
    UIPage* page = CurrentPage();
    return page != nullptr ? SelectOtherPlayer(*page) : UINoTransition;
}

uint32_t WaitingForPlayersState::LeaveGame()
{
    CVGameContext* game = Game();
    if (game == nullptr)
        return MultiplayerState::Id;
    ProtocolCallContext* context = CreateProtocolCallContext(new ChangeStateCallback(MultiplayerState::Id),
                                                             new ChangeStateCallback(MultiplayerState::Id));
    return game->Terminate(context, false) ? UINoTransition : MultiplayerState::Id;
}

void WaitingForPlayersState::HandOverSelectedPlayer(UIPage* page, UIState* next)
{
    CVGameContext* game = Game();
    if (page == nullptr || next == nullptr || next->GetId() != PlayerActionsStateId || game == nullptr)
        return;
    const UITableRow* row = page->GetTable().FindRow(uint32_t(page->GetTable().selectedRow));
    if (row == nullptr)
        return;
    // The participant's whole name: the cell shows what its column holds.
    EmbrinStats stats;
    const String name = game->GetParticipantStats(row->userData, &stats) && !stats.name.IsNull() ? stats.name
                                                                                                 : row->GetCells()[0];
    static_cast<PlayerActionsState*>(next)->SetPlayer(name, row->userData);
}

void WaitingForPlayersState::OnLeave()
{
    CVGameContext* game = Game();
    if (game == nullptr)
        return;
    game->RemoveParticipantListener(this);
    HandOverSelectedPlayer(CurrentPage(), Flow()->GetNextState());
    const UIState* next = Flow()->GetNextState();
    if (next != nullptr && next->GetId() == MultiplayerState::Id)
        game->DeleteData();
}
}  // namespace Ostrel
