/*
 * Runs the account creation and the guest's logout as two passes through BuildPage, told apart by
 * m_step. The state that leads here must set step 1 first, as any value other than 1 or 2 adds
 * nothing to the page. Failures reach AddFailure either directly, when the call does not start, or
 * through CreationFailed.
 */
#include "kit/ClientUI/States/CreatingAccountState.h"

#include "kit/ClientUI/States/AccountForm.h"
#include "kit/ClientUI/States/CreateAccountState.h"
#include "kit/ClientUI/States/LoggingInState.h"
#include "kit/ClientUI/States/PlayOnlineState.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Services/CVLobbyBinding.h"

namespace Ostrel
{
void CreatingAccountState::BuildPage()
{
    CVPlayerContext* player = AccountForm::Player();
    if (player == nullptr)
        return;
    if (m_step == 1)
    {
        ProtocolCallContext* context = CreateProtocolCallContext(
            new ChangeStateCallback(Id), new UICallback<CreatingAccountState>(this, &CreatingAccountState::CreationFailed));
        // Moves on before the call is made, so that the re-entry on success finds step 2 and logs
        // out instead of creating the account again.
        m_step = 2;
        // Not started (the guest is not logged in): the failure page at once, not a dead end.
        if (!player->CreateAccount(context))
            AddFailure(*CurrentPage());
    }
    else if (m_step == 2)
    {
        CallContext* context = CreateCallContext(new ChangeStateCallback(LoggingInState::Id),
                                                 new ChangeStateCallback(PlayOnlineState::Id));
        // If the logout does not start, the user goes on to the login by hand with Next.
        if (!player->Logout(context))
            CurrentPage()->AddAction(new UIChangeStateAction(UIActionID::Next, UIAction::Forward, LoggingInState::Id));
    }
}

void CreatingAccountState::AddFailure(UIPage& page)
{
    const Result& result = GetLastCallResult();
    if (result.GetReturnCode() == UsernameAlreadyExists)
        page.AddText(new UIText(UITextID::ErrMsgUserAlreadyExist));
    else
    {
        CVLobbyBinding* binding = CVLobbyBinding::GetInstance();
        page.AddText(new UIText(UITextID::ErrMsgAccCreation, binding != nullptr ? binding->GetErrorString(result) : String("")));
    }
    page.AddAction(new UIChangeStateAction(UIActionID::Back, UIAction::Backward, CreateAccountState::Id));
}

uint32_t CreatingAccountState::CreationFailed()
{
    // The error state creates no page of its own, so the page it shows has to be made before the
    // change.
    AddFailure(*Flow()->NewPage(GetPageId()));
    return ErrorStateId;
}
}  // namespace Ostrel
