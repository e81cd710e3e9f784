#pragma once
// A range of search results: the offset of the first and how many.
// Marshalled as its fields in declaration order (kit/Records/RecordFields.h).

#include "kit/Records/RecordFields.h"

namespace Ostrel
{
class _DDL_ResultRange : public RootObject
{
public:
    virtual ~_DDL_ResultRange() = default;
    auto Fields() const { return std::tie(m_offset, m_size); }
    auto Fields() { return std::tie(m_offset, m_size); }
    // Every field in declaration order; the first difference decides.
    bool operator==(const _DDL_ResultRange& other) const { return Fields() == other.Fields(); }

    uint32_t m_offset = 0;
    uint32_t m_size = 20;
};

class ResultRange : public _DDL_ResultRange
{
public:
    ResultRange() = default;
    ResultRange(uint32_t offset, uint32_t size)
    {
        m_offset = offset;
        m_size = size;
    }
    virtual uint32_t GetOffset() const { return m_offset; }
    virtual uint32_t GetSize() const { return m_size; }
};
}  // namespace Ostrel
