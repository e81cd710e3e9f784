#include "kit/ClientUI/Foundation/UIField.h"

#include <cstdio>
#include <cstring>

#include "kit/ClientUI/Foundation/UIPage.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Core.h"
#include "kit/Core/Text/Localization.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Text/UIElement.h"

namespace Ostrel
{
namespace
{
const UIField* FindPrototype(uint32_t id)
{
    const UIFlow* flow = UIFlow::GetInstance();
    return flow != nullptr ? flow->GetFieldPrototypes().Find(id) : nullptr;
}

// The C locale's white space, whatever the process locale is.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

String DecimalText(int32_t value)
{
    char text[16];
    snprintf(text, sizeof text, "%d", int(value));
    return String(text);
}
}  // namespace

bool UIFieldValidationIsNotEmpty::Validate()
{
    ScopedCS hold(Core::GetCoreLock());
    const UIFlow* flow = UIFlow::GetInstance();
    const UIPage* page = flow != nullptr ? flow->GetCurrentPage() : nullptr;
    const UIField* field = page != nullptr ? page->FindField(GetFieldId()) : nullptr;
    return field != nullptr && !field->GetFieldText().IsEmpty();
}

UIField::UIField(int32_t kind, uint32_t id, UIStatusCallbackBase* statusCallback)
    : UIElement(id, statusCallback), m_kind(kind), m_text("")
{
    if (const UIField* prototype = FindPrototype(id))
    {
        m_prototype = prototype;
        m_validation = prototype->m_validation;
    }
}

UIField::~UIField()
{
    SetFieldText(String());
    if (m_ownsValidation)
        delete m_validation;
}

void UIField::SetOwnedValidation(UIFieldValidationCallbackBase* validation)
{
    if (m_ownsValidation && validation != m_validation)
        delete m_validation;
    m_validation = validation;
    m_ownsValidation = validation != nullptr;
}

void UIField::ForgetPrototype()
{
    m_prototype = nullptr;
    if (!m_ownsValidation)
        m_validation = nullptr;
}

bool UIField::IsValid() const
{
    return m_validation == nullptr || m_validation->Validate();
}

const char* UIField::KindName(int32_t kind)
{
    switch (kind)
    {
    case StringKind: return "StringField";
    case IntKind: return "IntField";
    case EnumKind: return "EnumField";
    case BooleanKind: return "BooleanField";
    case PasswordKind: return "PasswordField";
    case DateKind: return "DateField";
    default: return "UNDEFINED FIELD";
    }
}

void UIField::SetFieldText(const String& text)
{
    if (m_kind == PasswordKind && !m_text.IsNull())
        explicit_bzero(m_text.GetBuffer(), m_text.GetCapacity());
    m_text = text;
}

UIStatusCallbackBase* UIField::CloneStatusCallback() const
{
    const UIStatusCallbackBase* callback = GetStatusCallback();
    return callback != nullptr ? callback->Clone() : nullptr;
}

UIStringField::UIStringField(int32_t kind, uint32_t id, const String& text, UIStatusCallbackBase* statusCallback)
    : UIField(kind, id, statusCallback)
{
    SetFieldText(text);
}

UIField* UIStringField::Clone() const
{
    return new UIStringField(GetId(), GetFieldText(), CloneStatusCallback());
}

bool UIStringField::SetFromText(const String& text)
{
    SetFieldText(text.IsNull() ? String("") : text);
    return true;
}

UIField* UIPasswordField::Clone() const
{
    return new UIPasswordField(GetId(), GetFieldText(), CloneStatusCallback());
}

UIIntField::UIIntField(uint32_t id, int32_t value, UIStatusCallbackBase* statusCallback)
    : UIField(IntKind, id, statusCallback), m_value(value)
{
    SetFieldText(DecimalText(value));
}

UIField* UIIntField::Clone() const
{
    return new UIIntField(GetId(), m_value, CloneStatusCallback());
}

bool UIIntField::SetIntValue(int32_t value)
{
    m_value = value;
    SetFieldText(DecimalText(value));
    return true;
}

int32_t UIIntField::ParseInteger(const char* text)
{
    if (text == nullptr)
        return 0;
    while (IsBlank(*text))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        if (value <= int64_t(INT32_MAX) + 1)
            value = value * 10 + (*text - '0');
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return int32_t(value);
}

bool UIIntField::SetFromText(const String& text)
{
    SetIntValue(ParseInteger(text.CStr()));
    return true;
}

UIEnumField::UIEnumField(uint32_t id) : UIField(EnumKind, id, nullptr) {}

UIEnumField::UIEnumField(const UIElement& element) : UIField(EnumKind, element.GetId(), nullptr)
{
    AddValue(1, UITextID::True);
    AddValue(2, UITextID::False);
}

UIEnumField::~UIEnumField()
{
    for (auto& [key, text] : m_values)
        delete text;
    m_values.clear();
}

UIField* UIEnumField::Clone() const
{
    UIEnumField* copy = new UIEnumField(GetId());
    for (const auto& [key, text] : m_values)
        copy->m_values.emplace(key, text->Clone());
    copy->Select(m_selected);
    return copy;
}

bool UIEnumField::SetIntValue(int32_t key)
{
    Select(key);
    return true;
}

bool UIEnumField::SetFromText(const String& text)
{
    const int32_t key = FindValueByText(text);
    if (key == 0)
        return false;
    Select(key);
    return true;
}

bool UIEnumField::Store(int32_t key, UIText* text)
{
    if (!m_values.emplace(key, text).second)
    {
        delete text;
        return false;
    }
    return true;
}

bool UIEnumField::AddValue(int32_t key, uint32_t textId)
{
    if (key <= 0 || m_values.count(key) != 0)
        return false;
    return Store(key, new UIText(textId));
}

bool UIEnumField::AddValueWithParameter(int32_t key, uint32_t textId, const String& parameter)
{
    if (key <= 0 || m_values.count(key) != 0)
        return false;
    return Store(key, new UIText(textId, parameter));
}

bool UIEnumField::ReplaceValue(int32_t key, uint32_t textId)
{
    const auto it = m_values.find(key);
    if (key <= 0 || it == m_values.end())
        return false;
    delete it->second;
    it->second = new UIText(textId);
    return true;
}

bool UIEnumField::AddAnyValue()
{
    if (m_values.count(-1) != 0)
        return false;
    return Store(-1, new UIText(UITextID::Any));
}

String UIEnumField::GetValueText(int32_t key) const
{
    const auto it = m_values.find(key);
    return it != m_values.end() ? it->second->GetText() : String("");
}

uint32_t UIEnumField::GetValueTextId(int32_t key) const
{
    const auto it = m_values.find(key);
    return it != m_values.end() ? it->second->GetId() : 0;
}

int32_t UIEnumField::FindValueByText(const String& text) const
{
    const String wanted = text.IsNull() ? String("") : text;
    for (const auto& [key, value] : m_values)
        if (value->GetText() == wanted)
            return key;
    return 0;
}

void UIEnumField::Select(int32_t key)
{
    m_selected = key;
    SetFieldText(GetValueText(key));
}

UIDateField::UIDateField(uint32_t id, const DateTime& date, UIStatusCallbackBase* statusCallback)
    : UIField(DateKind, id, statusCallback), m_value(date)
{
    SetFieldText(TextOf(date));
}

UIField* UIDateField::Clone() const
{
    return new UIDateField(GetId(), m_value, CloneStatusCallback());
}

String UIDateField::TextOf(const DateTime& date)
{
    if (date == DateTime::Null)
        return String("");
    char text[32];
    snprintf(text, sizeof text, "%02d-%02d-%04d", int(date.GetMonth()), int(date.GetDay()), int(date.GetYear()));
    return String(text);
}

DateTime UIDateField::Parse(const char* text)
{
    if (text == nullptr)
        return DateTime::Null;
    constexpr int MaxPieces = 32;
    int32_t pieces[3] = {};
    int count = 0;
    const char* at = text;
    while (count < MaxPieces)
    {
        while (*at == '-')
            ++at;
        if (*at == 0)
            break;
        if (count < 3)
            pieces[count] = UIIntField::ParseInteger(at);
        ++count;
        while (*at != 0 && *at != '-')
            ++at;
    }
    if (count != 3)
        return DateTime::Null;
    const int32_t month = pieces[0];
    const int32_t day = pieces[1];
    const int32_t year = pieces[2];
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1 || year > 9999)
        return DateTime::Null;
    return DateTime(uint32_t(year), uint32_t(month), uint32_t(day), 0, 0, 0);
}

bool UIDateField::SetFromText(const String& text)
{
    m_value = Parse(text.CStr());
    SetFieldText(TextOf(m_value));
    return !(m_value == DateTime::Null);
}

UIFieldPrototypes::~UIFieldPrototypes()
{
    Clear();
}

void UIFieldPrototypes::Clear()
{
    for (auto& [id, field] : m_fields)
    {
        field->SetOwnedValidation(nullptr);
        delete field;
    }
    m_fields.clear();
}

bool UIFieldPrototypes::Add(UIField* field)
{
    if (field == nullptr)
        return false;
    field->ForgetPrototype();
    if (!m_fields.emplace(field->GetId(), field).second)
    {
        delete field;
        return false;
    }
    return true;
}

UIField* UIFieldPrototypes::Find(uint32_t id) const
{
    const auto it = m_fields.find(id);
    return it != m_fields.end() ? it->second : nullptr;
}

bool UIFieldPrototypes::SetValidation(uint32_t id, UIFieldValidationCallbackBase* validation)
{
    UIField* field = Find(id);
    if (field == nullptr)
    {
        delete validation;
        return false;
    }
    field->SetOwnedValidation(validation);
    return true;
}

void UIFieldPrototypes::HookAll(int32_t value)
{
    for (auto& [id, field] : m_fields)
        field->Hook(value);
}

void UIFieldPrototypes::AddStandard()
{
    Add(new UIStringField(UIFieldID::Username, ""));
    Add(new UIPasswordField(UIFieldID::Password, ""));
    Add(new UIPasswordField(UIFieldID::VerifyPassword, ""));
    for (uint32_t id : {UIFieldID::Email, UIFieldID::SecretQuestion, UIFieldID::Answer, UIFieldID::Realname})
        Add(new UIStringField(id, ""));
    UIEnumField* gender = new UIEnumField(UIFieldID::Gender);
    gender->AddValue(1, UITextID::EnumMale);
    gender->AddValue(2, UITextID::EnumFemale);
    gender->Select(1);
    Add(gender);
    Add(new UIDateField(UIFieldID::Birthdate, DateTime::Null));
    for (uint32_t id : {UIFieldID::Country, UIFieldID::ValidateSecretAnswer})
        Add(new UIStringField(id, ""));
    Add(new UIPasswordField(UIFieldID::EnterYourNewPassword, ""));
    Add(new UIStringField(UIFieldID::Description, ""));
    Add(new UIIntField(UIFieldID::NbPublic, 2));
    Add(new UIIntField(UIFieldID::NbPrivate, 2));
    UIEnumField* ranked = new UIEnumField(UIFieldID::Ranked);
    ranked->AddValue(1, UITextID::Yes);
    ranked->AddValue(2, UITextID::No);
    ranked->Select(1);
    Add(ranked);
    Add(new UIStringField(UIFieldID::Playername, ""));
    Add(new UIStringField(UIFieldID::Address, ""));
    Add(new UIIntField(UIFieldID::Port, 0));
    Add(new UIStringField(UIFieldID::AccessKey, ""));
    Add(new UIEnumField(UIFieldID::GameMode));
    for (uint32_t id : {UIFieldID::Username, UIFieldID::Password, UIFieldID::VerifyPassword, UIFieldID::Playername,
                        UIFieldID::Address, UIFieldID::Port, UIFieldID::AccessKey})
        SetValidation(id, new UIFieldValidationIsNotEmpty(id));
}

bool Customization::AddEnumField(const String& label, UIEnumField* field)
{
    const uint32_t n = uint32_t(m_enumFieldCount);
    m_english.AddMessage(EnumFieldBase + n, label);
    String format(label);
    format += String(" %s ");
    m_english.AddMessage(EnumFormatBase + n, format);
    m_prototypes.Add(field);
    ++m_enumFieldCount;
    return true;
}

bool Customization::AddStringField(const String& label, const String& initial)
{
    if (m_stringFieldCount >= MaxStringFields)
        return false;
    return AddStringField(label, new UIStringField(UIFieldID::Custom1 + uint32_t(m_stringFieldCount), initial));
}

bool Customization::AddStringField(const String& label, UIField* field)
{
    if (m_stringFieldCount >= MaxStringFields)
    {
        delete field;
        return false;
    }
    m_english.SetMessage(UIFieldID::Custom1 + uint32_t(m_stringFieldCount), label);
    m_prototypes.Add(field);
    ++m_stringFieldCount;
    return true;
}

bool Customization::AddIntField(const String& label)
{
    if (m_intFieldCount >= MaxIntFields)
        return false;
    const uint32_t id = UIFieldID::Stats1 + uint32_t(m_intFieldCount);
    m_english.SetMessage(id, label);
    m_prototypes.Add(new UIIntField(id, 0));
    ++m_intFieldCount;
    return true;
}
}  // namespace Ostrel
