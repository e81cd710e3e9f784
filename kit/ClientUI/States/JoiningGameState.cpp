#include "kit/ClientUI/States/JoiningGameState.h"

#include "kit/ClientUI/States/MultiplayerState.h"
#include "kit/ClientUI/States/WaitingForPlayersState.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Services/CVLobbyBinding.h"

namespace Ostrel
{
void JoiningGameState::BuildPage()
{
    UIPage* page = CurrentPage();
    page->AddText(new UIText(UITextID::JoinGameHidden));
    page->AddAction(new UIAction(new UICallback<JoiningGameState>(this, &JoiningGameState::FinishJoin),
                                 UIActionID::Success, UIAction::Forward, nullptr));
    page->AddAction(new UIAction(new UICallback<JoiningGameState>(this, &JoiningGameState::AbortJoin),
                                 UIActionID::Error, UIAction::Backward, nullptr));
}

uint32_t JoiningGameState::FinishJoin()
{
    if (CVLobbyBinding* binding = CVLobbyBinding::GetInstance())
        binding->GetGameContext()->CompleteJoin();
    return WaitingForPlayersState::Id;
}

uint32_t JoiningGameState::AbortJoin()
{
    CVLobbyBinding* binding = CVLobbyBinding::GetInstance();
    if (binding == nullptr)
        return UINoTransition;
    ProtocolCallContext* context = CreateProtocolCallContext(new UIStateErrorCallback(this), new UIStateErrorCallback(this));
    return binding->GetGameContext()->CancelJoin(context) ? UINoTransition : OnError();
}

void JoiningGameState::BuildErrorPage(UIPage& page)
{
    AddTextAndAction(page, UITextID::ErrMsgJoiningGame, UIActionID::Cancel, MultiplayerState::Id);
}
}  // namespace Ostrel
