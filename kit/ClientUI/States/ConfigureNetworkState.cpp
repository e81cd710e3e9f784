#include "kit/ClientUI/States/ConfigureNetworkState.h"

#include "kit/ClientUI/Foundation/UIActionValidationFieldsAreValid.h"
#include "kit/ClientUI/States/PlayOnlineState.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Services/CVLobbyBinding.h"

namespace Ostrel
{
void ConfigureNetworkState::BuildPage()
{
    SetFixedFocus(UIFieldID::Address);
    UIPage* page = CurrentPage();
    const CVLobbyBinding* binding = CVLobbyBinding::GetInstance();
    const ConnectionInfo production =
        binding != nullptr ? binding->GetConnectionSettings().GetProduction() : ConnectionInfo();
    page->AddField(new UIStringField(UIFieldID::Address, production.GetHost().IsNull() ? String("") : production.GetHost()));
    page->AddField(new UIIntField(UIFieldID::Port, production.GetPort()));
    page->AddField(new UIPasswordField(UIFieldID::AccessKey, production.GetFirstCredential().IsNull()
                                                                 ? String("")
                                                                 : production.GetFirstCredential()));
    page->AddAction(new UIAction(new UICallback<ConfigureNetworkState>(this, &ConfigureNetworkState::Apply),
                                 UIActionID::Apply, UIAction::Forward, nullptr, new UIActionValidationFieldsAreValid()));
    page->AddAction(new UIChangeStateAction(UIActionID::Cancel, UIAction::Backward, PlayOnlineState::Id));
}

uint32_t ConfigureNetworkState::Apply()
{
    UIPage* page = CurrentPage();
    CVLobbyBinding* binding = CVLobbyBinding::GetInstance();
    if (page == nullptr || binding == nullptr)
        return UINoTransition;
    const UIField* port = page->FindField(UIFieldID::Port);
    const int32_t portValue = port != nullptr ? port->GetIntValue() : 0;
    const String key = page->GetFieldValue(UIFieldID::AccessKey);
    const char* refusal = nullptr;
    if (key.GetLength() > MaxAccessKeyLength)
        refusal = "The access key is longer than 127 characters";
    else if (portValue < 0 || portValue > 0xFFFF)
        refusal = "The port is not between 0 and 65535";
    if (refusal != nullptr)
    {
        page->ClearTexts();
        page->AddText(new UIText(UITextID::ErrMsg, refusal));
        page->SetFocus(key.GetLength() > MaxAccessKeyLength ? uint32_t(UIFieldID::AccessKey)
                                                            : uint32_t(UIFieldID::Port));
        return UINoTransition;
    }
    const ConnectionInfo& current = binding->GetConnectionSettings().GetProduction();
    binding->SetConnectionSettings(SandboxConnectionInfo::SandboxConnectionInfo_AllFrom(
        page->GetFieldValue(UIFieldID::Address), uint16_t(portValue), key, current.GetSecondCredential()));
    return PlayOnlineState::Id;
}
}  // namespace Ostrel
