#include "kit/Core/Text/Localization.h"

#include "kit/Core/Text/UIElement.h"

namespace Ostrel
{
namespace
{
// Made on first use, at the latest during static initialisation.
[[maybe_unused]] const String& s_missingText = Localization::GetMissingText();
}  // namespace

Localization::Localization(const char* languageName) : m_languageName(languageName) {}

Localization::~Localization() = default;

void Localization::AddMessage(uint32_t id, const String& text)
{
    m_messages.emplace(id, text);
}

void Localization::SetMessage(uint32_t id, const String& text)
{
    m_messages[id] = text;
}

const String& Localization::GetMessage(uint32_t id) const
{
    const auto found = m_messages.find(id);
    return found == m_messages.end() ? GetMissingText() : found->second;
}

bool Localization::IsComplete() const
{
    if (m_messages.size() < MinimumCompleteSize)
        return false;
    for (const UIElementName* element = GetUIElementTable(); element->id != UIElementName::LASTID; ++element)
        if (GetMessage(element->id) == GetMissingText())
            return false;
    return true;
}

const String& Localization::GetMissingText()
{
    static const String missing("NO NAME");
    return missing;
}
}  // namespace Ostrel
