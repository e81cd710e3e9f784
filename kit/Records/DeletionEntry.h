#pragma once
// A deletion entry: three 32-bit values.
// Marshalled as its fields in declaration order (kit/Records/RecordFields.h).

#include "kit/Records/RecordFields.h"

namespace Ostrel
{
class _DDL_DeletionEntry : public RootObject
{
public:
    virtual ~_DDL_DeletionEntry() = default;
    auto Fields() const { return std::tie(m_first, m_second, m_third); }
    auto Fields() { return std::tie(m_first, m_second, m_third); }
    // Every field in declaration order; the first difference decides.
    bool operator==(const _DDL_DeletionEntry& other) const { return Fields() == other.Fields(); }

    uint32_t m_first = 0;
    uint32_t m_second = 0;
    uint32_t m_third = 0;
};

class DeletionEntry : public _DDL_DeletionEntry
{
};
}  // namespace Ostrel
