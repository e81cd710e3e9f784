#include "kit/ClientUI/States/AccountForm.h"

#include "kit/ClientUI/Foundation/UIField.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Services/CVLobbyBinding.h"
#include "kit/Services/CVPlayerContext.h"

namespace Ostrel
{
namespace
{

int32_t CustomStringCount()
{
    UIFlow* flow = UIFlow::GetInstance();
    return flow != nullptr ? flow->GetCustomization().GetStringFieldCount() : 0;
}
}  // namespace

String AccountForm::Shown(const String& text)
{
    return text.IsNull() ? String("") : text;
}

CVPlayerContext* AccountForm::Player()
{
    CVLobbyBinding* binding = CVLobbyBinding::GetInstance();
    return binding != nullptr ? binding->GetPlayerContext() : nullptr;
}

UIField* AccountForm::AddStandardField(UIPage& page, uint32_t fieldId)
{
    return page.AddFieldFromPrototype(fieldId) ? page.FindField(fieldId) : nullptr;
}

void AccountForm::AddDetailFields(UIPage& page, AccountInfo& account)
{
    page.AddField(new UIStringField(UIFieldID::Email, Shown(account.accountData.email)));
    page.AddField(new UIStringField(UIFieldID::SecretQuestion, Shown(account.GetSecretQuestion())));
    page.AddField(new UIStringField(UIFieldID::Answer, Shown(account.GetAnswer())));
    page.AddField(new UIStringField(UIFieldID::Realname, Shown(account.GetRealName())));
    if (UIField* field = AddStandardField(page, UIFieldID::Gender))
    {
        if (field->GetKind() == UIField::EnumKind)
        {
            UIEnumField* gender = static_cast<UIEnumField*>(field);
            const uint32_t wanted = account.GetGender() ? UITextID::EnumMale : UITextID::EnumFemale;
            for (const auto& value : gender->GetValues())
                if (gender->GetValueTextId(value.first) == wanted)
                    gender->Select(value.first);
        }
    }
    page.AddField(new UIDateField(UIFieldID::Birthdate, account.GetBirthDate()));
    page.AddField(new UIStringField(UIFieldID::Country, Shown(account.GetCountry())));
    const int32_t customs = CustomStringCount();
    for (int32_t i = 0; i < customs; ++i)
        if (UIField* field = AddStandardField(page, UIFieldID::Custom1 + uint32_t(i)))
            field->SetFromText(Shown(account.GetCustom(uint32_t(i) + 1)));
}

void AccountForm::Read(const UIPage& page, AccountInfo& account)
{
    account.GetName() = page.GetFieldValue(UIFieldID::Username);
    account.SetPassword(page.GetFieldValue(UIFieldID::Password));
    account.accountData.email = page.GetFieldValue(UIFieldID::Email);
    account.SetSecretQuestion(page.GetFieldValue(UIFieldID::SecretQuestion));
    account.SetAnswer(page.GetFieldValue(UIFieldID::Answer));
    account.SetRealName(page.GetFieldValue(UIFieldID::Realname));
    account.SetCountry(page.GetFieldValue(UIFieldID::Country));
    if (const UIField* field = page.FindField(UIFieldID::Gender); field != nullptr && field->GetKind() == UIField::EnumKind)
    {
        const UIEnumField* gender = static_cast<const UIEnumField*>(field);
        account.SetGender(gender->GetValueTextId(gender->GetIntValue()) == UITextID::EnumMale);
    }
    if (const UIField* field = page.FindField(UIFieldID::Birthdate); field != nullptr && field->GetKind() == UIField::DateKind)
        account.SetBirthDate(static_cast<const UIDateField*>(field)->GetDate());
    const int32_t customs = CustomStringCount();
    for (int32_t i = 0; i < customs; ++i)
        if (page.FindField(UIFieldID::Custom1 + uint32_t(i)) != nullptr)
            account.SetCustom(uint32_t(i) + 1, page.GetFieldValue(UIFieldID::Custom1 + uint32_t(i)));
}

void GuestAccountState::ShowFormAfterGuestLogin(uint32_t fromState)
{
    const UIState* previous = Flow()->GetPreviousState();
    CVPlayerContext* player = AccountForm::Player();
    if (previous == nullptr || previous->GetId() != fromState || player == nullptr)
    {
        ShowForm();
        return;
    }
    CallContext* context =
        CreateCallContext(new UICallback<GuestAccountState>(this, &GuestAccountState::ShowForm), new UIStateErrorCallback(this));
    if (!player->LoginAsGuest(context))
        BuildErrorPage(*CurrentPage());
}

uint32_t GuestAccountState::LogoutGuest(uint32_t target)
{
    CVPlayerContext* player = AccountForm::Player();
    if (player == nullptr)
        return target;
    CallContext* context = CreateCallContext(new ChangeStateCallback(target), new ChangeStateCallback(target));
    return player->Logout(context) ? UINoTransition : target;
}
}  // namespace Ostrel
