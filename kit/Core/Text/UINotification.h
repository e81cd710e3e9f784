#pragma once
// A notification the UI shows: its id (UINotificationID), a value (a player or a subject), a text
// (empty) and a serial from a process-wide counter (1 for the first notification made, then one
// more each; made under the kit core lock).

#include <cstdint>

#include "kit/Core/MemoryManager.h"
#include "kit/Core/Text/String.h"

namespace Ostrel
{
class UINotification : public RootObject
{
public:
    UINotification(uint32_t id, uint32_t value) : m_id(id), m_value(value), m_serial(s_nextSerial++) {}
    virtual ~UINotification() = default;
    uint32_t GetID() const { return m_id; }
    uint32_t GetValue() const { return m_value; }
    uint32_t GetSerial() const { return m_serial; }
    const String& GetText() const { return m_text; }
    void SetText(const String& text) { m_text = text; }

private:
    uint32_t m_id;
    uint32_t m_value;
    String m_text;
    uint32_t m_serial;
    static inline uint32_t s_nextSerial = 1;
};
}  // namespace Ostrel
