#include "kit/ClientUI/States/ValidateSecretAnswerState.h"

#include "kit/ClientUI/States/AccountForm.h"
#include "kit/ClientUI/States/RecoverPasswordState.h"
#include "kit/ClientUI/States/ResetPasswordState.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Services/CVPlayerContext.h"
#include "kit/Services/EmbrinProtocolClient.h"

namespace Ostrel
{
void ValidateSecretAnswerState::BuildPage()
{
    UIPage* page = CurrentPage();
    CVPlayerContext* player = AccountForm::Player();
    if (page == nullptr || player == nullptr)
        return;
    const String& question = player->GetPasswordRecovery().secretQuestion;
    page->AddText(new UIText(UITextID::SecretQuestion, question.IsNull() ? String("") : question));
    AccountForm::AddStandardField(*page, UIFieldID::Answer);
    SetFixedFocus(UIFieldID::Answer);
    page->AddAction(new UIAction(new UICallback<ValidateSecretAnswerState>(this, &ValidateSecretAnswerState::Answer),
                                 UIActionID::Next, UIAction::Forward, nullptr));
    page->AddAction(new UIAction(new ChangeStateCallback(RecoverPasswordState::Id), UIActionID::Back,
                                 UIAction::Backward, nullptr));
}

uint32_t ValidateSecretAnswerState::Answer()
{
    UIPage* page = CurrentPage();
    CVPlayerContext* player = AccountForm::Player();
    if (page == nullptr || player == nullptr)
        return UINoTransition;
    const PasswordRecoveryInfo& recovery = player->GetPasswordRecovery();
    ProtocolCallContext* context =
        CreateProtocolCallContext(new ChangeStateCallback(ResetPasswordState::Id), new UIStateErrorCallback(this));
    EmbrinProtocolClient* protocol = player->GetGameProtocolClient();
    if (protocol == nullptr ||
        !protocol->CallAnswerSecretQuestion(context, recovery.name, recovery.email, page->GetFieldValue(UIFieldID::Answer)))
        return OnError();
    return UINoTransition;
}

void ValidateSecretAnswerState::BuildErrorPage(UIPage& page)
{
    AddTextAndAction(page, UITextID::InvalidAns, UIActionID::Ok, Id);
}

void ValidateSecretAnswerState::OnLeave()
{
    if (UIState* next = Flow()->GetNextState(); next != nullptr && next->GetId() == ResetPasswordState::Id)
        static_cast<ResetPasswordState*>(next)->SetStep(1);
}
}  // namespace Ostrel
