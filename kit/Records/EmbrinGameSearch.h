#pragma once
// The game's own search criteria: whether the games are ranked ("" any, "1" ranked only, "0"
// unranked only), one criterion per custom attribute (criterion i, 1-based, for attribute i - 1:
// "" any value, else the decimal value) and the game mode ("" any, else the decimal mode).
// Marshalled as its fields in declaration order (kit/Records/RecordFields.h).

#include "kit/Records/RecordFields.h"

namespace Ostrel
{
class _DDL_EmbrinGameSearch : public RootObject
{
public:
    virtual ~_DDL_EmbrinGameSearch() = default;
    auto Fields() const { return std::tie(m_rankedCriterion, m_attributeCriteria, m_gameModeCriterion); }
    auto Fields() { return std::tie(m_rankedCriterion, m_attributeCriteria, m_gameModeCriterion); }
    // Every field in declaration order; the first difference decides.
    bool operator==(const _DDL_EmbrinGameSearch& other) const { return Fields() == other.Fields(); }

    String m_rankedCriterion;
    TextVector m_attributeCriteria;
    String m_gameModeCriterion;
};

class EmbrinGameSearch : public _DDL_EmbrinGameSearch
{
public:
    EmbrinGameSearch() { Reset(); }
    // Both criteria texts empty, no attribute criterion.
    void Reset()
    {
        m_rankedCriterion = "";
        m_gameModeCriterion = "";
        m_attributeCriteria.clear();
    }
    // Criterion of a 1-based index; "" (and nothing changed) for an index outside 1 .. count.
    String GetParam(uint32_t index) const
    {
        return IsIndex(index) ? m_attributeCriteria[index - 1] : String("");
    }
    void SetParam(uint32_t index, const String& criterion)
    {
        if (IsIndex(index))
            m_attributeCriteria[index - 1] = criterion;
    }
    // Grows with empty criteria or cuts to n.
    void SetParamCount(uint32_t n) { m_attributeCriteria.resize(n, String("")); }
    uint32_t GetParamCount() const { return uint32_t(m_attributeCriteria.size()); }

private:
    bool IsIndex(uint32_t index) const { return index >= 1 && index <= m_attributeCriteria.size(); }
};
}  // namespace Ostrel
