#include "kit/ClientUI/States/ConfirmIdentityState.h"

#include <string_view>

#include "kit/ClientUI/Foundation/UIActionValidationFieldsAreValid.h"
#include "kit/ClientUI/States/AccountForm.h"
#include "kit/ClientUI/States/MultiplayerState.h"
#include "kit/ClientUI/States/UpdateAccountInfoState.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Services/AccountManagementClient.h"
#include "kit/Services/CVLobbyBinding.h"

namespace Ostrel
{
void ConfirmIdentityState::BuildPage()
{
    UIPage* page = CurrentPage();
    page->AddText(new UIText(UITextID::ConfirmPassword));
    SetFixedFocus(UIFieldID::Password);
    AccountForm::AddStandardField(*page, UIFieldID::Password);
    page->AddAction(new UIAction(new UICallback<ConfirmIdentityState>(this, &ConfirmIdentityState::Confirm),
                                 UIActionID::Next, UIAction::Forward, nullptr, new UIActionValidationFieldsAreValid()));
    page->AddAction(new UIAction(new ChangeStateCallback(MultiplayerState::Id), UIActionID::Back, UIAction::Backward,
                                 nullptr));
}

uint32_t ConfirmIdentityState::Confirm()
{
    UIPage* page = CurrentPage();
    CVPlayerContext* player = AccountForm::Player();
    if (page == nullptr || player == nullptr)
        return UINoTransition;
    AccountInfo& account = player->GetAccountInfo();
    const String typed = page->GetFieldValue(UIFieldID::Password);
    const bool right = !account.GetPassword().IsNull() && !typed.IsNull() &&
                       std::string_view(typed.CStr()) == std::string_view(account.GetPassword().CStr());
    if (right)
    {
        ProtocolCallContext* context =
            CreateProtocolCallContext(new ChangeStateCallback(UpdateAccountInfoState::Id), new UIStateErrorCallback(this));
        if (AccountInfoCalls::Retrieve(account, context, player->GetAccountManagementClient()))
            return UINoTransition;
        return OnError();
    }
    UIPage* error = Flow()->NewPage(ErrorPageId);
    error->AddText(new UIText(UITextID::ErrMsgWrongPasswordConfirm));
    error->AddAction(new UIChangeStateAction(UIActionID::Back, UIAction::Forward, Id));
    return ErrorStateId;
}

void ConfirmIdentityState::BuildErrorPage(UIPage& page)
{
    CVLobbyBinding* binding = CVLobbyBinding::GetInstance();
    AddErrorTextAndAction(page, binding != nullptr ? binding->GetErrorString(GetLastCallResult()) : String(""),
                          UIActionID::Ok, MultiplayerState::Id);
}
}  // namespace Ostrel
