#pragma once
// A message text of a page in its least form: the message id and a parameter. Its text is the
// message in the current language with the parameter in place of the first "%s": the parameter is
// data (a player's name, a subject) and never read as a format.

#include <cstdint>

#include "kit/ClientUI/Foundation/UIElement.h"

namespace Ostrel
{
class UIText : public UIElement
{
public:
    explicit UIText(uint32_t textId, const String& parameter = String(""))
        : UIElement(textId, nullptr), m_parameter(parameter)
    {
    }
    UIText* Clone() const { return new UIText(GetId(), m_parameter); }
    String GetText() const override;
    const String& GetParameter() const { return m_parameter; }
    void SetParameter(const String& parameter) { m_parameter = parameter; }

private:
    String m_parameter;
};
}  // namespace Ostrel
