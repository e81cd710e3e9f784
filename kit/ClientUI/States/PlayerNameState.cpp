#include "kit/ClientUI/States/PlayerNameState.h"

#include "kit/ClientUI/Foundation/UIActionValidationFieldsAreValid.h"
#include "kit/ClientUI/States/AccountForm.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Services/CVPlayerContext.h"
#include "kit/Services/FriendsClient.h"

namespace Ostrel
{
void PlayerNameState::BuildPage()
{
    UIPage* page = CurrentPage();
    AccountForm::AddStandardField(*page, UIFieldID::Playername);
    SetFixedFocus(UIFieldID::Playername);
    page->AddAction(new UIAction(new UICallback<PlayerNameState>(this, &PlayerNameState::AddFriend), UIActionID::Next,
                                 UIAction::Forward, nullptr, new UIActionValidationFieldsAreValid()));
    page->AddAction(new UIChangeStateAction(UIActionID::Back, UIAction::Backward, FriendsStateId));
}

uint32_t PlayerNameState::AddFriend()
{
    UIPage* page = CurrentPage();
    CVPlayerContext* player = AccountForm::Player();
    if (page == nullptr || player == nullptr)
        return UINoTransition;
    ProtocolCallContext* context =
        CreateProtocolCallContext(new ChangeStateCallback(FriendsStateId), new UIStateErrorCallback(this));
    FriendsClient* friends = player->GetFriendsClient();
    if (friends == nullptr || !friends->AddFriendByName(context, page->GetFieldValue(UIFieldID::Playername), 0, String("")))
        return OnError();
    return UINoTransition;
}

void PlayerNameState::BuildErrorPage(UIPage& page)
{
    AddTextAndTwoActions(page, UITextID::ErrMsgAddFriend, UIActionID::Next, Id, UIActionID::Cancel, FriendsStateId);
}
}  // namespace Ostrel
