#pragma once
// The message table of the online UI: display texts by UI element id (kit/Core/Text/UIElement.h).
// A lookup of an id the table does not hold gives "NO NAME".

#include <cstdint>
#include <functional>
#include <map>

#include "kit/Core/MemoryManager.h"
#include "kit/Core/Text/String.h"

namespace Ostrel
{
class Localization : public RootObject
{
public:
    // The fewest entries a complete table holds.
    static constexpr size_t MinimumCompleteSize = 214;

    explicit Localization(const char* languageName);
    virtual ~Localization();
    Localization(const Localization&) = delete;
    Localization& operator=(const Localization&) = delete;

    // Inserts the text when the id is absent; a present id keeps its text.
    void AddMessage(uint32_t id, const String& text);
    // Inserts or replaces.
    void SetMessage(uint32_t id, const String& text);
    // The text under the id, or the missing-text value.
    const String& GetMessage(uint32_t id) const;
    bool HasMessage(uint32_t id) const { return m_messages.count(id) != 0; }
    size_t GetSize() const { return m_messages.size(); }
    const String& GetLanguageName() const { return m_languageName; }
    // At least MinimumCompleteSize entries and no id of the id table reading the missing text.
    bool IsComplete() const;

    // "NO NAME".
    static const String& GetMissingText();

private:
    typedef std::map<uint32_t, String, std::less<uint32_t>, KitAllocator<std::pair<const uint32_t, String>>> Messages;
    Messages m_messages;
    String m_languageName;
};
}  // namespace Ostrel
