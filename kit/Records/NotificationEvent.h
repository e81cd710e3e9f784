#pragma once
// An event the back end pushes: a value the program does not read, the type (category * 1000 +
// subtype), two parameters and a text. Marshalled as its fields in declaration order
// (kit/Records/RecordFields.h).

#include "kit/Records/RecordFields.h"

namespace Ostrel
{
class _DDL_NotificationEvent : public RootObject
{
public:
    virtual ~_DDL_NotificationEvent() = default;
    auto Fields() const { return std::tie(m_source, m_type, m_firstParameter, m_secondParameter, m_text); }
    auto Fields() { return std::tie(m_source, m_type, m_firstParameter, m_secondParameter, m_text); }
    bool operator==(const _DDL_NotificationEvent& other) const { return Fields() == other.Fields(); }

    uint32_t m_source = 0;
    uint32_t m_type = 0;
    uint32_t m_firstParameter = 0;
    uint32_t m_secondParameter = 0;
    String m_text;
};

class NotificationEvent : public _DDL_NotificationEvent
{
public:
    enum Category : uint32_t
    {
        Friendship = 1,
        GameInvitation = 3,
        OwnershipChanged = 4,
        FriendStatus = 5,
        ParticipantChange = 900,
        ResultsProcessed = 901
    };
    uint32_t GetCategory() const { return m_type / 1000; }
    uint32_t GetSubtype() const { return m_type % 1000; }
};
}  // namespace Ostrel
