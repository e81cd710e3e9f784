#include "kit/ClientUI/States/ConnectionErrorState.h"

#include "kit/ClientUI/States/PlayOnlineState.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Services/CVLobbyBinding.h"

namespace Ostrel
{
void ConnectionErrorState::BuildPage()
{
    UIPage* page = CurrentPage();
    page->AddText(new UIText(UITextID::ErrMsgConnection));
    page->AddAction(new UIAction(new UICallback<ConnectionErrorState>(this, &ConnectionErrorState::Ok), UIActionID::Ok,
                                 UIAction::Forward, nullptr));
}

uint32_t ConnectionErrorState::Ok()
{
    CVLobbyBinding* binding = CVLobbyBinding::GetInstance();
    if (binding == nullptr || !binding->GetPlayerContext()->IsLoggedIn())
        return PlayOnlineState::Id;
    CVPlayerContext* player = binding->GetPlayerContext();
    player->GetPasswordRecovery().Clear();
    player->GetAccountInfo().Clear();
    CallContext* context = CreateCallContext(new ChangeStateCallback(PlayOnlineState::Id),
                                             new ChangeStateCallback(PlayOnlineState::Id));
    if (!player->Logout(context))
        return PlayOnlineState::Id;
    return UINoTransition;
}
}  // namespace Ostrel
