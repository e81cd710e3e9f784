#include "kit/ClientUI/Foundation/UIElement.h"

#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Text/Localization.h"

namespace Ostrel
{
UIElement::UIElement(uint32_t id, UIStatusCallbackBase* statusCallback) : m_id(id), m_label(TextOf(id)), m_secondText("")
{
    SetStatusCallback(statusCallback);
}

UIElement::~UIElement()
{
    delete m_statusCallback;
}

String UIElement::TextOf(uint32_t id)
{
    if (const UIFlow* flow = UIFlow::GetInstance())
        return flow->GetLocalization().GetMessage(id);
    return Localization::GetMissingText();
}

String UIElement::GetText() const
{
    return TextOf(m_id);
}

void UIElement::SetStatusCallback(UIStatusCallbackBase* callback)
{
    if (callback != m_statusCallback)
        delete m_statusCallback;
    m_statusCallback = callback;
    m_status = callback != nullptr ? callback->GetStatus() : 0;
}

bool UIElement::RefreshStatus()
{
    if (m_statusCallback == nullptr)
        return false;
    const int32_t previous = m_status;
    m_status = m_statusCallback->GetStatus();
    return m_status != previous;
}
}  // namespace Ostrel
