/*
 * Waits for the outcome of the game's creation, which arrives as one of two page actions. Success
 * runs FinishCreation, whose call to the service ends in CreationCompleted or in the deletion
 * state. Back runs CreationFailed, which makes no call to the service and ends on an error page.
 */
#include "kit/ClientUI/States/CreatingGameState.h"

#include "kit/ClientUI/States/DeletingGameState.h"
#include "kit/ClientUI/States/MultiplayerState.h"
#include "kit/ClientUI/States/WaitingForPlayersState.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Services/CVLobbyBinding.h"

namespace Ostrel
{
void CreatingGameState::BuildPage()
{
    UIPage* page = CurrentPage();
    page->AddAction(new UIAction(new UICallback<CreatingGameState>(this, &CreatingGameState::FinishCreation),
                                 UIActionID::Success, UIAction::Forward, nullptr));
    page->AddAction(new UIAction(new UICallback<CreatingGameState>(this, &CreatingGameState::CreationFailed),
                                 UIActionID::Back, UIAction::Backward, nullptr));
}

uint32_t CreatingGameState::FinishCreation()
{
    CVLobbyBinding* binding = CVLobbyBinding::GetInstance();
    if (binding == nullptr)
        return UINoTransition;
    ProtocolCallContext* context =
        CreateProtocolCallContext(new UICallback<CreatingGameState>(this, &CreatingGameState::CreationCompleted),
                                  new ChangeStateCallback(DeletingGameState::Id));
    // Not started (no game, not logged in): a failed completion.
    return binding->GetGameContext()->CompleteCreation(context) ? UINoTransition : DeletingGameState::Id;
}

uint32_t CreatingGameState::CreationCompleted()
{
    // An answer without a gathering id created nothing.
    CVLobbyBinding* binding = CVLobbyBinding::GetInstance();
    // A call that succeeds is not enough, since the gathering id must also be set. An id of 57
    // leads to the lobby, while 0 or a missing binding leads to the deletion page.
    const bool created = binding != nullptr && binding->GetGameContext()->GetGatheringId() != 0;
    return created ? WaitingForPlayersState::Id : DeletingGameState::Id;
}

uint32_t CreatingGameState::CreationFailed()
{
    // Made here because the error state only shows the page it finds.
    UIPage* page = Flow()->NewPage(ErrorPageId);
    page->AddText(new UIText(UITextID::ErrMsgGameCreation));
    page->AddAction(new UIChangeStateAction(UIActionID::Cancel, UIAction::Forward, MultiplayerState::Id));
    // Without a binding there is no game context to empty, but the error page is still shown.
    if (CVLobbyBinding* binding = CVLobbyBinding::GetInstance())
        binding->GetGameContext()->DeleteData();
    return ErrorStateId;
}
}  // namespace Ostrel
