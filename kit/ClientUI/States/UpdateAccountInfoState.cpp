#include "kit/ClientUI/States/UpdateAccountInfoState.h"

#include <string_view>

#include "kit/ClientUI/Foundation/UIActionValidationFieldsAreValid.h"
#include "kit/ClientUI/Foundation/UIStatusCallback.h"
#include "kit/ClientUI/States/AccountForm.h"
#include "kit/ClientUI/States/MultiplayerState.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Services/AccountManagementClient.h"
#include "kit/Services/CVPlayerContext.h"

namespace Ostrel
{
void UpdateAccountInfoState::BuildPage()
{
    UIPage* page = CurrentPage();
    CVPlayerContext* player = AccountForm::Player();
    if (page == nullptr || player == nullptr)
        return;
    AccountInfo& account = player->GetAccountInfo();
    SetFixedFocus(UIFieldID::Password);
    const String& name = account.GetName();
    page->AddField(new UIStringField(UIFieldID::Username, name.IsNull() ? String("") : name, new UIStatusConstant(1)));
    const String& password = account.GetPassword();
    page->AddField(new UIPasswordField(UIFieldID::Password, password.IsNull() ? String("") : password));
    page->AddField(new UIPasswordField(UIFieldID::VerifyPassword, password.IsNull() ? String("") : password));
    AccountForm::AddDetailFields(*page, account);
    page->SetFieldValue(UIFieldID::Answer, "");
    page->AddAction(new UIAction(new UICallback<UpdateAccountInfoState>(this, &UpdateAccountInfoState::Update),
                                 UIActionID::Update, UIAction::Forward, nullptr, new UIActionValidationFieldsAreValid()));
    page->AddAction(new UIChangeStateAction(UIActionID::Back, UIAction::Backward, MultiplayerState::Id));
}

uint32_t UpdateAccountInfoState::Update()
{
    UIPage* page = CurrentPage();
    CVPlayerContext* player = AccountForm::Player();
    if (page == nullptr || player == nullptr)
        return UINoTransition;
    const String password = page->GetFieldValue(UIFieldID::Password);
    const String verify = page->GetFieldValue(UIFieldID::VerifyPassword);
    if (std::string_view(password.IsNull() ? "" : password.CStr()) != std::string_view(verify.IsNull() ? "" : verify.CStr()))
    {
        UIPage* error = Flow()->NewPage(GetPageId());
        AddTextAndTwoActions(*error, UITextID::ErrMsgWrongPasswordConfirm, UIActionID::Retry, Id, UIActionID::Cancel,
                             MultiplayerState::Id);
        return ErrorStateId;
    }
    AccountForm::Read(*page, player->GetAccountInfo());
    ProtocolCallContext* context =
        CreateProtocolCallContext(new ChangeStateCallback(MultiplayerState::Id), new UIStateErrorCallback(this));
    if (!AccountInfoCalls::Submit(player->GetAccountInfo(), context, player->GetAccountManagementClient()))
        return OnError();
    return UINoTransition;
}

void UpdateAccountInfoState::BuildErrorPage(UIPage& page)
{
    AddTextAndAction(page, UITextID::ErrMsgAccUpdate, UIActionID::Ok, MultiplayerState::Id);
}
}  // namespace Ostrel
