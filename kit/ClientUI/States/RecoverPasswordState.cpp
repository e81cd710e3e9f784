#include "kit/ClientUI/States/RecoverPasswordState.h"

#include "kit/ClientUI/States/AccountForm.h"
#include "kit/ClientUI/States/LoginState.h"
#include "kit/ClientUI/States/ValidateSecretAnswerState.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Services/CVPlayerContext.h"
#include "kit/Services/EmbrinProtocolClient.h"

namespace Ostrel
{
void RecoverPasswordState::BuildPage()
{
    ShowFormAfterGuestLogin(LoginState::Id);
}

uint32_t RecoverPasswordState::ShowForm()
{
    UIPage* page = CurrentPage();
    CVPlayerContext* player = AccountForm::Player();
    if (page == nullptr || player == nullptr)
        return UINoTransition;
    PasswordRecoveryInfo& recovery = player->GetPasswordRecovery();
    page->AddField(new UIStringField(UIFieldID::Username, AccountForm::Shown(recovery.name)));
    page->AddField(new UIStringField(UIFieldID::Email, AccountForm::Shown(recovery.email)));
    page->AddAction(new UIAction(new UICallback<RecoverPasswordState>(this, &RecoverPasswordState::Ask), UIActionID::Next,
                                 UIAction::Forward, nullptr));
    page->AddAction(new UIAction(new UICallback<RecoverPasswordState>(this, &RecoverPasswordState::Back),
                                 UIActionID::Back, UIAction::Backward, nullptr));
    return UINoTransition;
}

uint32_t RecoverPasswordState::Ask()
{
    UIPage* page = CurrentPage();
    CVPlayerContext* player = AccountForm::Player();
    if (page == nullptr || player == nullptr)
        return UINoTransition;
    PasswordRecoveryInfo& recovery = player->GetPasswordRecovery();
    recovery.name = page->GetFieldValue(UIFieldID::Username);
    recovery.email = page->GetFieldValue(UIFieldID::Email);
    ProtocolCallContext* context = CreateProtocolCallContext(
        new ChangeStateCallback(ValidateSecretAnswerState::Id),
        new UICallback<RecoverPasswordState>(this, &RecoverPasswordState::NotFound));
    EmbrinProtocolClient* protocol = player->GetGameProtocolClient();
    if (protocol == nullptr ||
        !protocol->CallGetSecretQuestion(context, recovery.name, recovery.email, &recovery.secretQuestion))
        return NotFound();
    return UINoTransition;
}

uint32_t RecoverPasswordState::NotFound()
{
    UIPage* page = Flow()->NewPage(GetPageId());
    page->AddText(new UIText(UITextID::ErrMsgAccNotFound));
    page->AddAction(new UIChangeStateAction(UIActionID::Select, UIAction::Forward, Id));
    return UINoTransition;
}

uint32_t RecoverPasswordState::Back()
{
    if (CVPlayerContext* player = AccountForm::Player())
        player->GetPasswordRecovery().Clear();
    return LogoutGuest(LoginState::Id);
}
}  // namespace Ostrel
