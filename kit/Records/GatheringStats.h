#pragma once
// One row of values reported for a gathering: its id, its flags and the values (compared as
// floats, so rows holding NaN are unequal).
// Marshalled as its fields in declaration order (kit/Records/RecordFields.h).

#include "kit/Records/RecordFields.h"

namespace Ostrel
{
class _DDL_GatheringStats : public RootObject
{
public:
    virtual ~_DDL_GatheringStats() = default;
    auto Fields() const { return std::tie(m_rowId, m_rowFlags, m_values); }
    auto Fields() { return std::tie(m_rowId, m_rowFlags, m_values); }
    // Every field in declaration order; the first difference decides.
    bool operator==(const _DDL_GatheringStats& other) const { return Fields() == other.Fields(); }

    uint32_t m_rowId = 0;
    uint32_t m_rowFlags = 0;
    FloatList m_values;
};

class GatheringStats : public _DDL_GatheringStats
{
};
}  // namespace Ostrel
