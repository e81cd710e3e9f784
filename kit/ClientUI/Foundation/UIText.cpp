#include "kit/ClientUI/Foundation/UIText.h"

#include <string>

namespace Ostrel
{
String UIText::Format(const char* message, const char* parameter)
{
    if (message == nullptr)
        message = "";
    if (parameter == nullptr)
        parameter = "";
    std::string text;
    for (const char* at = message; *at != 0 && text.size() < MaxLength; ++at)
    {
        if (at[0] == '%' && at[1] == 's')
        {
            text += parameter;
            ++at;
        }
        else
            text += *at;
    }
    if (text.size() > MaxLength)
        text.resize(MaxLength);
    return String(text.c_str());
}

String UIText::GetText() const
{
    return Format(UIElement::GetText().CStr(), m_parameter.CStr());
}
}  // namespace Ostrel
