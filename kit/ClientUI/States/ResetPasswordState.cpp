#include "kit/ClientUI/States/ResetPasswordState.h"

#include "kit/ClientUI/States/AccountForm.h"
#include "kit/ClientUI/States/LoggingInState.h"
#include "kit/ClientUI/States/PlayOnlineState.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Services/AccountManagementClient.h"
#include "kit/Services/CVPlayerContext.h"

namespace Ostrel
{
ResetPasswordState::~ResetPasswordState()
{
    WipeText(m_newPassword);
}

void ResetPasswordState::BuildPage()
{
    if (m_step == 1)
        ShowForm();
    else if (m_step == 2)
        Finish();
}

uint32_t ResetPasswordState::ShowForm()
{
    UIPage* page = CurrentPage();
    page->AddText(new UIText(UITextID::EnterPassword));
    AccountForm::AddStandardField(*page, UIFieldID::Password);
    page->AddAction(new UIAction(new UICallback<ResetPasswordState>(this, &ResetPasswordState::SetPassword),
                                 UIActionID::Login, UIAction::Forward, nullptr));
    page->AddAction(new UIAction(new UICallback<ResetPasswordState>(this, &ResetPasswordState::Cancel),
                                 UIActionID::Cancel, UIAction::Backward, nullptr));
    return UINoTransition;
}

uint32_t ResetPasswordState::SetPassword()
{
    UIPage* page = CurrentPage();
    CVPlayerContext* player = AccountForm::Player();
    if (page == nullptr || player == nullptr)
        return UINoTransition;
    WipeText(m_newPassword);
    m_newPassword = page->GetFieldValue(UIFieldID::Password);
    if (m_newPassword.IsNull())
        m_newPassword = "";
    // The page with the typed password goes (its password field wiped).
    Flow()->NewPage(GetPageId());
    m_step = 2;
    const PasswordRecoveryInfo& recovery = player->GetPasswordRecovery();
    ProtocolCallContext* context = CreateProtocolCallContext(new ChangeStateCallback(Id), new UIStateErrorCallback(this));
    AccountManagementClient* client = player->GetAccountManagementClient();
    if (client == nullptr || !client->ChangePasswordByGuest(context, recovery.name, recovery.email, m_newPassword.CStr()))
        return OnError();
    return UINoTransition;
}

void ResetPasswordState::Finish()
{
    CVPlayerContext* player = AccountForm::Player();
    if (player == nullptr)
        return;
    PasswordRecoveryInfo& recovery = player->GetPasswordRecovery();
    AccountInfo& account = player->GetAccountInfo();
    account.GetName() = recovery.name;
    account.SetPassword(m_newPassword);
    WipeText(m_newPassword);
    m_newPassword = "";
    recovery.Clear();
    CallContext* context =
        CreateCallContext(new ChangeStateCallback(LoggingInState::Id), new ChangeStateCallback(Id));
    if (!player->Logout(context))
        CurrentPage()->AddAction(new UIChangeStateAction(UIActionID::Next, UIAction::Forward, LoggingInState::Id));
}

uint32_t ResetPasswordState::Cancel()
{
    if (CVPlayerContext* player = AccountForm::Player())
        player->GetPasswordRecovery().Clear();
    // Play Online at once: leaving drops the logout's context.
    LogoutGuest(PlayOnlineState::Id);
    return PlayOnlineState::Id;
}
}  // namespace Ostrel
