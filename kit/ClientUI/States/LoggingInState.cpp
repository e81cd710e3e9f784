#include "kit/ClientUI/States/LoggingInState.h"

#include "kit/ClientUI/States/LoginState.h"
#include "kit/ClientUI/States/MultiplayerState.h"
#include "kit/ClientUI/States/PlayOnlineState.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Services/CVLobbyBinding.h"

namespace Ostrel
{
namespace
{
constexpr uint32_t LoginUnknownName = 0x80030064;
constexpr uint32_t LoginWrongPassword = 0x80030065;
}  // namespace

void LoggingInState::BuildPage()
{
    CVLobbyBinding* binding = CVLobbyBinding::GetInstance();
    if (binding == nullptr)
        return;
    CallContext* context =
        CreateCallContext(new ChangeStateCallback(MultiplayerState::Id), new UIStateErrorCallback(this));
    if (!binding->GetPlayerContext()->Login(context))
        AddTextAndTwoActions(*CurrentPage(), UITextID::ErrMsgLoginUser, UIActionID::Retry, LoginState::Id,
                             UIActionID::Cancel, PlayOnlineState::Id);
}

uint32_t LoggingInState::LoginErrorTextId(const Result& result)
{
    switch (result.GetReturnCode())
    {
    case LoginUnknownName: return UITextID::ErrMsgUserNotFound;
    case LoginWrongPassword: return UITextID::InvalidPassword;
    default: return UITextID::ErrMsgLoginUser;
    }
}

void LoggingInState::BuildErrorPage(UIPage& page)
{
    AddTextAndTwoActions(page, LoginErrorTextId(GetLastCallResult()), UIActionID::Retry, LoginState::Id,
                         UIActionID::Cancel, PlayOnlineState::Id);
}
}  // namespace Ostrel
