#include "kit/ClientUI/States/PlayOnlineState.h"

#include "kit/ClientUI/States/ConfigureNetworkState.h"
#include "kit/ClientUI/States/ExternalState.h"
#include "kit/ClientUI/States/LoginState.h"
#include "kit/Core/Text/UIElement.h"

namespace Ostrel
{
void PlayOnlineState::BuildPage()
{
    AddMenuItem(new UIMenuItem(UIMenuItemID::Login, new ChangeStateCallback(LoginState::Id)));
    AddMenuItem(new UIMenuItem(UIMenuItemID::CreateAccount, new ChangeStateCallback(12u)));
    AddMenuItem(new UIMenuItem(UIMenuItemID::ConfigureNetwork, new ChangeStateCallback(ConfigureNetworkState::Id)));
    UIPage* page = CurrentPage();
    page->AddAction(new UIAction(new UIStateMenuCallback(this), UIActionID::Select, UIAction::Forward, nullptr));
    page->AddAction(new UIChangeStateAction(UIActionID::ExitOnline, UIAction::Backward, ExternalState::Id));
}
}  // namespace Ostrel
