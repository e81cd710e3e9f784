#include "kit/ClientUI/Foundation/UIText.h"

#include <cstring>
#include <string>

namespace Ostrel
{
String UIText::GetText() const
{
    const String message = UIElement::GetText();
    const char* text = message.IsNull() ? "" : message.CStr();
    const char* at = strstr(text, "%s");
    if (at == nullptr)
        return message;
    std::string joined(text, at);
    joined += m_parameter.IsNull() ? "" : m_parameter.CStr();
    joined += at + 2;
    return String(joined.c_str());
}
}  // namespace Ostrel
