#pragma once
// A notification the UI shows: its id (UINotificationID) and a value (a player or a subject).

#include <cstdint>

#include "kit/Core/MemoryManager.h"

namespace Ostrel
{
class UINotification : public RootObject
{
public:
    UINotification(uint32_t id, uint32_t value) : m_id(id), m_value(value) {}
    virtual ~UINotification() = default;
    uint32_t GetID() const { return m_id; }
    uint32_t GetValue() const { return m_value; }

private:
    uint32_t m_id;
    uint32_t m_value;
};
}  // namespace Ostrel
