/*
 * Builds the account form, checks what was typed and passes it on through the player's shared
 * AccountInfo. ShowForm fills the name from that record and Create writes the form back into it
 * only after its own checks pass, so a refused form leaves the record as it was. Back empties the
 * record before the guest logs out. OnLeave prepares the creating state, which does nothing until
 * its step has been set.
 */
#include "kit/ClientUI/States/CreateAccountState.h"

#include <string_view>

#include "kit/ClientUI/Foundation/UIActionValidationFieldsAreValid.h"
#include "kit/ClientUI/States/AccountForm.h"
#include "kit/ClientUI/States/CreatingAccountState.h"
#include "kit/ClientUI/States/PlayOnlineState.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Services/CVPlayerContext.h"

namespace Ostrel
{
void CreateAccountState::BuildPage()
{
    ShowFormAfterGuestLogin(PlayOnlineState::Id);
}

uint32_t CreateAccountState::ShowForm()
{
    UIPage* page = CurrentPage();
    CVPlayerContext* player = AccountForm::Player();
    if (page == nullptr || player == nullptr)
        return UINoTransition;
    AccountInfo& account = player->GetAccountInfo();
    SetFixedFocus(UIFieldID::Username);
    const String& name = account.GetName();
    // A null name becomes an empty string, so the field starts with real text on a first visit.
    page->AddField(new UIStringField(UIFieldID::Username, name.IsNull() ? String("") : name));
    AccountForm::AddStandardField(*page, UIFieldID::Password);
    AccountForm::AddStandardField(*page, UIFieldID::VerifyPassword);
    AccountForm::AddDetailFields(*page, account);
    page->AddAction(new UIAction(new UICallback<CreateAccountState>(this, &CreateAccountState::Create),
                                 UIActionID::Create, UIAction::Forward, nullptr,
                                 new UIActionValidationFieldsAreValid()));
    page->AddAction(new UIAction(new UICallback<CreateAccountState>(this, &CreateAccountState::Back),
                                 UIActionID::Back, UIAction::Backward, nullptr));
    page->SetFocus(UIFieldID::Username);
    return UINoTransition;
}

// Stays in this state, since the message page replaces the form under the same page id. Retry
// re-enters the state by its own Id and so rebuilds the form from the AccountInfo, not from the
// refused input.
uint32_t CreateAccountState::Refuse(uint32_t textId)
{
    UIPage* page = Flow()->NewPage(GetPageId());
    page->AddText(new UIText(textId));
    page->AddAction(new UIChangeStateAction(UIActionID::Retry, UIAction::Forward, Id));
    page->AddAction(new UIAction(new UICallback<CreateAccountState>(this, &CreateAccountState::Back),
                                 UIActionID::Back, UIAction::Backward, nullptr));
    return UINoTransition;
}

uint32_t CreateAccountState::Create()
{
    UIPage* page = CurrentPage();
    CVPlayerContext* player = AccountForm::Player();
    if (page == nullptr || player == nullptr)
        return UINoTransition;
    const String name = page->GetFieldValue(UIFieldID::Username);
    bool blank = true;
    // A null or empty name never enters the loop and stays blank. A space followed by a tab is
    // blank too, while " a" passes.
    for (const char* c = name.IsNull() ? "" : name.CStr(); *c != '\0'; ++c)
        blank = blank && (*c == ' ' || *c == '\t');
    if (blank)
        return Refuse(UITextID::ErrMsgUsernameEmpty);
    const String password = page->GetFieldValue(UIFieldID::Password);
    const String verify = page->GetFieldValue(UIFieldID::VerifyPassword);
    // Compares the contents, with null counted as empty, so a null field and an empty one match.
    const bool same = std::string_view(password.IsNull() ? "" : password.CStr()) ==
                      std::string_view(verify.IsNull() ? "" : verify.CStr());
    if (!same)
        return Refuse(UITextID::ErrMsgWrongPasswordConfirm);
    AccountForm::Read(*page, player->GetAccountInfo());
    return CreatingAccountState::Id;
}

uint32_t CreateAccountState::Back()
{
    if (CVPlayerContext* player = AccountForm::Player())
        player->GetAccountInfo().Clear();
    return LogoutGuest(PlayOnlineState::Id);
}

void CreateAccountState::BuildErrorPage(UIPage& page)
{
    AddTextAndAction(page, UITextID::ErrMsgLoginGuest, UIActionID::Next, PlayOnlineState::Id);
}

void CreateAccountState::OnLeave()
{
    // Step 1 has to be set on each such departure, because an earlier attempt leaves the step at 2
    // and the state would then log out without creating an account. The id check comes first
    // because static_cast verifies nothing.
    if (UIState* next = Flow()->GetNextState(); next != nullptr && next->GetId() == CreatingAccountState::Id)
        static_cast<CreatingAccountState*>(next)->SetStep(1);
}
}  // namespace Ostrel
