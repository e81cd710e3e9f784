#include "kit/ClientUI/Foundation/UIField.h"

#include <cstring>

namespace Ostrel
{
UIField::~UIField()
{
    WipeIfPassword();
}

void UIField::WipeIfPassword()
{
    if (m_kind == PasswordKind && !m_text.IsNull())
        explicit_bzero(m_text.GetBuffer(), m_text.GetCapacity());
}

bool UIField::SetFromText(const String& text)
{
    WipeIfPassword();
    m_text = text;
    return true;
}
}  // namespace Ostrel
