#pragma once
// Statistics of a gathering: two ids and a list of values.
// Marshalled as its fields in declaration order (kit/Records/RecordFields.h).

#include "kit/Records/RecordFields.h"

namespace Ostrel
{
class _DDL_GatheringStats : public RootObject
{
public:
    virtual ~_DDL_GatheringStats() = default;
    auto Fields() const { return std::tie(m_firstId, m_secondId, m_values); }
    auto Fields() { return std::tie(m_firstId, m_secondId, m_values); }
    // Every field in declaration order; the first difference decides.
    bool operator==(const _DDL_GatheringStats& other) const { return Fields() == other.Fields(); }

    uint32_t m_firstId = 0;
    uint32_t m_secondId = 0;
    FloatList m_values;
};

class GatheringStats : public _DDL_GatheringStats
{
};
}  // namespace Ostrel
