#pragma once
// An editable field of a page, in its least form: the element (id, label, status), a kind (0
// string, 1 integer, 2 enumeration, 3 boolean, 4 password, 5 date), the value's text as shown to
// and typed by the user, and whether it must be filled (a mandatory field with no text is not
// valid). A password field's text is wiped when it is replaced or the field goes.

#include <cstdint>

#include "kit/ClientUI/Foundation/UIElement.h"

namespace Ostrel
{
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

    UIField(uint32_t id, int32_t kind, bool mandatory = false, UIStatusCallbackBase* statusCallback = nullptr)
        : UIElement(id, statusCallback), m_kind(kind), m_text(""), m_mandatory(mandatory)
    {
    }
    ~UIField() override;

    int32_t GetKind() const { return m_kind; }
    const String& GetFieldText() const { return m_text; }
    // The user's input; true.
    virtual bool SetFromText(const String& text);
    bool IsMandatory() const { return m_mandatory; }
    bool IsValid() const { return !m_mandatory || !m_text.IsEmpty(); }

private:
    void WipeIfPassword();

    int32_t m_kind;
    String m_text;
    bool m_mandatory;
};
}  // namespace Ostrel
