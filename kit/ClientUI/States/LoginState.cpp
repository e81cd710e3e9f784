#include "kit/ClientUI/States/LoginState.h"

#include "kit/ClientUI/Foundation/UIActionValidationFieldsAreValid.h"
#include "kit/ClientUI/States/LoggingInState.h"
#include "kit/ClientUI/States/PlayOnlineState.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Services/CVLobbyBinding.h"

namespace Ostrel
{
namespace
{

AccountInfo* LoginAccount()
{
    CVLobbyBinding* binding = CVLobbyBinding::GetInstance();
    return binding != nullptr ? &binding->GetPlayerContext()->GetAccountInfo() : nullptr;
}
}  // namespace

void LoginState::BuildPage()
{
    UIPage* page = CurrentPage();
    const UIState* previous = Flow()->GetPreviousState();
    AccountInfo* account = LoginAccount();
    if (previous != nullptr && previous->GetId() == ErrorStateId && account != nullptr)
    {
        SetFixedFocus(UIFieldID::Password);
        const String& name = account->GetName();
        page->AddField(new UIStringField(UIFieldID::Username, name.IsNull() ? String("") : name));
    }
    else
    {
        SetFixedFocus(UIFieldID::Username);
        page->AddFieldFromPrototype(UIFieldID::Username);
    }
    page->AddFieldFromPrototype(UIFieldID::Password);
    page->AddAction(new UIAction(new UICallback<LoginState>(this, &LoginState::Login), UIActionID::Login,
                                 UIAction::Forward, nullptr, new UIActionValidationFieldsAreValid()));
    page->AddAction(new UIAction(new UICallback<LoginState>(this, &LoginState::Back), UIActionID::Back,
                                 UIAction::Backward, nullptr));
    page->AddAction(new UIChangeStateAction(UIActionID::ForgotPassword, UIAction::Third, 17u));
}

uint32_t LoginState::Login()
{
    UIPage* page = CurrentPage();
    AccountInfo* account = LoginAccount();
    if (page == nullptr || account == nullptr)
        return UINoTransition;
    account->GetName() = page->GetFieldValue(UIFieldID::Username);
    account->SetPassword(page->GetFieldValue(UIFieldID::Password));
    return LoggingInState::Id;
}

uint32_t LoginState::Back()
{
    if (AccountInfo* account = LoginAccount())
        account->Clear();
    if (UIPage* page = CurrentPage())
        page->SetFieldValue(UIFieldID::Password, "");
    return PlayOnlineState::Id;
}
}  // namespace Ostrel
