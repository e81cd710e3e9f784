#include "kit/ClientUI/States/MultiplayerState.h"

#include "kit/ClientUI/States/PlayOnlineState.h"
#include "kit/ClientUI/States/QuickMatchState.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Services/CVLobbyBinding.h"

namespace Ostrel
{
void MultiplayerState::BuildPage()
{
    const struct
    {
        uint32_t item;
        uint32_t target;
    } items[] = {{UIMenuItemID::QuickMatch, QuickMatchState::Id},
                 {UIMenuItemID::BrowseMatches, 10},
                 {UIMenuItemID::CreateMatch, 9},
                 {UIMenuItemID::Friends, 32},
                 {UIMenuItemID::Stats, 35},
                 {UIMenuItemID::ShowInvitations, 7},
                 {UIMenuItemID::EditAccountInfo, 15}};
    for (const auto& item : items)
        AddMenuItem(new UIMenuItem(item.item, new ChangeStateCallback(item.target)));
    AddMenuItem(new UIMenuItem(UIMenuItemID::Logout, new UICallback<MultiplayerState>(this, &MultiplayerState::Logout)));
    CurrentPage()->AddAction(new UIAction(new UIStateMenuCallback(this), UIActionID::Select, UIAction::Forward, nullptr));
}

uint32_t MultiplayerState::Logout()
{
    SetFixedFocus(UIMenuItemID::QuickMatch);
    CVLobbyBinding* binding = CVLobbyBinding::GetInstance();
    if (binding == nullptr)
        return PlayOnlineState::Id;
    CVPlayerContext* player = binding->GetPlayerContext();
    player->GetAccountInfo().Clear();
    player->GetPasswordRecovery().Clear();
    CallContext* context = CreateCallContext(new ChangeStateCallback(PlayOnlineState::Id),
                                             new ChangeStateCallback(PlayOnlineState::Id));
    if (!player->Logout(context))
        return PlayOnlineState::Id;
    return UINoTransition;
}
}  // namespace Ostrel
