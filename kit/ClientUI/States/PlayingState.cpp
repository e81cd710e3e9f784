#include "kit/ClientUI/States/PlayingState.h"

#include "kit/ClientUI/States/GameDebriefingState.h"
#include "kit/ClientUI/States/MultiplayerState.h"
#include "kit/ClientUI/States/WaitingForPlayersState.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Services/CVLobbyBinding.h"

namespace Ostrel
{
void PlayingState::BuildPage()
{
    UIPage* page = CurrentPage();
    page->AddTableHeaderCell(new UITableHeaderCell(UITableHeaderID::Playername, 0));
    page->AddTableHeaderCell(new UITableHeaderCell(UITableHeaderID::PlayingStatus, 0));
    OnParticipantsChanged();
    page->AddAction(new UIAction(new UICallback<PlayingState>(this, &PlayingState::EndGame), UIActionID::GameOver,
                                 UIAction::Forward, nullptr));
    page->AddAction(new UIAction(new UICallback<PlayingState>(this, &PlayingState::QuitGame), UIActionID::QuitGame,
                                 UIAction::Backward, nullptr));
    if (CVLobbyBinding* binding = CVLobbyBinding::GetInstance())
        binding->GetGameContext()->AddParticipantListener(this);
}

void PlayingState::OnParticipantsChanged()
{
    if (UIPage* page = CurrentPage())
        WaitingForPlayersState::FillParticipants(*page, true);
    RestoreTableSelection();
}

uint32_t PlayingState::Terminate(bool gameOver, uint32_t next)
{
    CVLobbyBinding* binding = CVLobbyBinding::GetInstance();
    if (binding == nullptr)
        return next;
    ProtocolCallContext* context = CreateProtocolCallContext(new ChangeStateCallback(next), new ChangeStateCallback(next));
    return binding->GetGameContext()->Terminate(context, gameOver) ? UINoTransition : next;
}

uint32_t PlayingState::EndGame()
{
    return Terminate(true, GameDebriefingState::Id);
}

uint32_t PlayingState::QuitGame()
{
    return Terminate(false, MultiplayerState::Id);
}

void PlayingState::OnLeave()
{
    CVLobbyBinding* binding = CVLobbyBinding::GetInstance();
    if (binding == nullptr)
        return;
    binding->GetGameContext()->RemoveParticipantListener(this);
    const UIState* next = Flow()->GetNextState();
    if (next != nullptr && next->GetId() == MultiplayerState::Id)
        binding->GetGameContext()->DeleteData();
}
}  // namespace Ostrel
