#pragma once
// The station URLs of one gathering.
// Marshalled as its fields in declaration order (kit/Records/RecordFields.h).

#include "kit/Records/RecordFields.h"

namespace Ostrel
{
class _DDL_GatheringURLs : public RootObject
{
public:
    virtual ~_DDL_GatheringURLs() = default;
    auto Fields() const { return std::tie(m_gatheringId, m_urls); }
    auto Fields() { return std::tie(m_gatheringId, m_urls); }
    // Every field in declaration order; the first difference decides.
    bool operator==(const _DDL_GatheringURLs& other) const { return Fields() == other.Fields(); }

    uint32_t m_gatheringId = 0;
    StationURLList m_urls;
};

class GatheringURLs : public _DDL_GatheringURLs
{
};
}  // namespace Ostrel
