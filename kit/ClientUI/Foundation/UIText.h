#pragma once
// A message text of a page: the id of a message of the flow's table and a parameter. Its text is
// the message in the current language with the parameter in place of each "%s". Neither the
// message nor the parameter (a player's name, a secret question, a custom label) is ever read as a
// format: every other '%' shows as it stands, and the text stays within MaxLength characters.

#include <cstdint>

#include "kit/ClientUI/Foundation/UIElement.h"

namespace Ostrel
{
class UIText : public UIElement
{
public:
    static constexpr uint32_t MaxLength = 4096;

    explicit UIText(uint32_t textId, const String& parameter = String(""))
        : UIElement(textId, nullptr), m_parameter(parameter)
    {
    }
    UIText(const UIText& other) : UIText(other.GetId(), other.m_parameter) {}
    UIText* Clone() const { return new UIText(*this); }
    String GetText() const override;
    const String& GetParameter() const { return m_parameter; }
    void SetParameter(const String& parameter) { m_parameter = parameter; }

    // The message with the parameter in place of each "%s", cut to MaxLength characters.
    static String Format(const char* message, const char* parameter);

private:
    String m_parameter;
};
}  // namespace Ostrel
