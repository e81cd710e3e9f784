#pragma once
// The editable fields of a page. A field is an element with a kind (0 string, 1 integer, 2
// enumeration, 3 boolean (a name only), 4 password, 5 date), its value as text (as shown to and
// typed by the user) and a validation borrowed from the flow's prototype of the same id, found when
// the field is made. The host writes the user's input with SetFromText; parsing never follows the
// process locale. A password field's text is wiped when it is replaced or the field goes.
//
// The flow owns one prototype per known field (UIFieldPrototypes) and the counters of the host's
// custom fields (Customization).

#include <cstdint>
#include <map>

#include "kit/ClientUI/Foundation/UIElement.h"
#include "kit/ClientUI/Foundation/UIText.h"
#include "kit/Core/DateTime.h"

namespace Ostrel
{
class Localization;

// Judges one field of the flow's current page.
class UIFieldValidationCallbackBase : public RootObject
{
public:
    explicit UIFieldValidationCallbackBase(uint32_t fieldId) : m_fieldId(fieldId) {}
    virtual ~UIFieldValidationCallbackBase() = default;
    virtual bool Validate() = 0;
    uint32_t GetFieldId() const { return m_fieldId; }

private:
    uint32_t m_fieldId;
};

// The field of that id on the current page has a text (asked under the kit core lock).
class UIFieldValidationIsNotEmpty : public UIFieldValidationCallbackBase
{
public:
    explicit UIFieldValidationIsNotEmpty(uint32_t fieldId) : UIFieldValidationCallbackBase(fieldId) {}
    bool Validate() override;
};

class UIField : public UIElement
{
public:
    enum Kind : int32_t
    {
        StringKind = 0,
        IntKind = 1,
        EnumKind = 2,
        BooleanKind = 3,
        PasswordKind = 4,
        DateKind = 5
    };

    // Takes the status callback; the validation and prototype come from the flow's prototype of
    // the id, when there is one.
    UIField(int32_t kind, uint32_t id, UIStatusCallbackBase* statusCallback);
    ~UIField() override;

    virtual bool HasIntValue() const { return false; }
    virtual int32_t GetIntValue() const { return 0; }
    // False for kinds without an integer (nothing changes).
    virtual bool SetIntValue(int32_t) { return false; }
    virtual UIField* Clone() const = 0;
    virtual void Hook(int32_t) {}
    // The user's input; false when it does not read as a value of the kind.
    virtual bool SetFromText(const String& text) = 0;

    // True without a validation.
    bool IsValid() const;
    int32_t GetKind() const { return m_kind; }
    String GetKindName() const { return String(KindName(m_kind)); }
    static const char* KindName(int32_t kind);
    const String& GetFieldText() const { return m_text; }
    UIFieldValidationCallbackBase* GetValidation() const { return m_validation; }
    const UIField* GetPrototype() const { return m_prototype; }

    // Prototypes only: replaces (and deletes) the validation the prototype owns.
    void SetOwnedValidation(UIFieldValidationCallbackBase* validation);
    // Prototypes only: a prototype borrows from no other.
    void ForgetPrototype();

protected:
    // Replaces the text (a password's old text is wiped first).
    void SetFieldText(const String& text);
    // A copy of this field's status callback, or null.
    UIStatusCallbackBase* CloneStatusCallback() const;

private:
    int32_t m_kind;
    String m_text;
    UIFieldValidationCallbackBase* m_validation = nullptr;
    const UIField* m_prototype = nullptr;
    bool m_ownsValidation = false;
};

class UIStringField : public UIField
{
public:
    UIStringField(uint32_t id, const String& text, UIStatusCallbackBase* statusCallback = nullptr)
        : UIStringField(StringKind, id, text, statusCallback)
    {
    }
    UIField* Clone() const override;
    bool SetFromText(const String& text) override;

protected:
    UIStringField(int32_t kind, uint32_t id, const String& text, UIStatusCallbackBase* statusCallback);
};

// The text is held as typed; hiding it is the host's business.
class UIPasswordField : public UIStringField
{
public:
    UIPasswordField(uint32_t id, const String& text, UIStatusCallbackBase* statusCallback = nullptr)
        : UIStringField(PasswordKind, id, text, statusCallback)
    {
    }
    UIField* Clone() const override;
};

class UIIntField : public UIField
{
public:
    UIIntField(uint32_t id, int32_t value, UIStatusCallbackBase* statusCallback = nullptr);
    UIField* Clone() const override;
    bool HasIntValue() const override { return true; }
    int32_t GetIntValue() const override { return m_value; }
    bool SetIntValue(int32_t value) override;
    // Reads like atoi (leading blanks and a sign, up to the first non-digit, no digits 0; values
    // beyond 32 bits stop at the nearest end); always true.
    bool SetFromText(const String& text) override;

    // The atoi-like reading, without the process locale.
    static int32_t ParseInteger(const char* text);

private:
    int32_t m_value;
};

// Values by key (a key above 0, or -1 for "Any"), each a text; the selected key (0: none).
class UIEnumField : public UIField
{
public:
    explicit UIEnumField(uint32_t id);
    // A yes/no field under the element's id: 1 "True", 2 "False", nothing selected.
    explicit UIEnumField(const UIElement& element);
    ~UIEnumField() override;
    UIField* Clone() const override;
    bool HasIntValue() const override { return true; }
    int32_t GetIntValue() const override { return m_selected; }
    bool SetIntValue(int32_t key) override;
    // The key whose text reads exactly so; false (nothing changes) when none does.
    bool SetFromText(const String& text) override;

    // False for a key of 0 or below, or one already present; the selection stays.
    bool AddValue(int32_t key, uint32_t textId);
    bool AddValueWithParameter(int32_t key, uint32_t textId, const String& parameter);
    // False for a key of 0 or below, or one absent.
    bool ReplaceValue(int32_t key, uint32_t textId);
    // Key -1 with "Any", once.
    bool AddAnyValue();
    String GetValueText(int32_t key) const;
    String GetSelectedText() const { return GetValueText(m_selected); }
    // 0 for an absent key.
    uint32_t GetValueTextId(int32_t key) const;
    // The first key, in key order, whose text reads exactly so; 0 when none.
    int32_t FindValueByText(const String& text) const;
    // Any key (present or not); the text follows (empty for an absent key).
    void Select(int32_t key);
    const std::map<int32_t, UIText*>& GetValues() const { return m_values; }

private:
    bool Store(int32_t key, UIText* text);

    std::map<int32_t, UIText*> m_values;
    int32_t m_selected = 0;
};

// Month-day-year ("%02d-%02d-%04d"); the null date has the empty text.
class UIDateField : public UIField
{
public:
    UIDateField(uint32_t id, const DateTime& date, UIStatusCallbackBase* statusCallback = nullptr);
    UIField* Clone() const override;
    // Three pieces between '-' (runs count as one): month 1-12, day 1-31, year 1-9999; anything
    // else gives the null date. True when the date is not null.
    bool SetFromText(const String& text) override;
    const DateTime& GetDate() const { return m_value; }
    static String TextOf(const DateTime& date);
    // The date the text reads as, or the null date.
    static DateTime Parse(const char* text);

private:
    DateTime m_value;
};

// The flow's field prototypes by id, each owning its validation.
class UIFieldPrototypes
{
public:
    UIFieldPrototypes() = default;
    ~UIFieldPrototypes();
    UIFieldPrototypes(const UIFieldPrototypes&) = delete;
    UIFieldPrototypes& operator=(const UIFieldPrototypes&) = delete;

    // Takes the field; an id already present keeps its prototype (the new one is deleted): false.
    bool Add(UIField* field);
    UIField* Find(uint32_t id) const;
    // Takes the callback; false (and deleted) for an absent id.
    bool SetValidation(uint32_t id, UIFieldValidationCallbackBase* validation);
    void HookAll(int32_t value);
    // The standard prototypes, in id order.
    void AddStandard();
    void Clear();

private:
    std::map<uint32_t, UIField*> m_fields;
};

// The host's own fields: custom enumerations (ids and label texts 1100 + n, value formats
// 6100 + n), up to 3 custom strings (1021-1023) and 10 custom integers (1024-1033).
class Customization
{
public:
    static constexpr uint32_t EnumFieldBase = 1100;
    static constexpr uint32_t EnumFormatBase = 6100;
    static constexpr int32_t MaxStringFields = 3;
    static constexpr int32_t MaxIntFields = 10;

    Customization(UIFieldPrototypes& prototypes, Localization& english) : m_prototypes(prototypes), m_english(english)
    {
    }
    // Takes the field (expected under id 1100 + the count); keeps texts already present.
    bool AddEnumField(const String& label, UIEnumField* field);
    bool AddStringField(const String& label, const String& initial = String(""));
    // Takes the field (expected under id 1021 + the count); deleted when refused.
    bool AddStringField(const String& label, UIField* field);
    bool AddIntField(const String& label);

    int32_t GetEnumFieldCount() const { return m_enumFieldCount; }
    int32_t GetStringFieldCount() const { return m_stringFieldCount; }
    int32_t GetIntFieldCount() const { return m_intFieldCount; }

private:
    UIFieldPrototypes& m_prototypes;
    Localization& m_english;
    int32_t m_enumFieldCount = 0;
    int32_t m_stringFieldCount = 0;
    int32_t m_intFieldCount = 0;
};
}  // namespace Ostrel
