#pragma once
// The game's own search criteria: a text, a list of texts and a second text.
// Marshalled as its fields in declaration order (kit/Records/RecordFields.h).

#include "kit/Records/RecordFields.h"

namespace Ostrel
{
class _DDL_EmbrinGameSearch : public RootObject
{
public:
    virtual ~_DDL_EmbrinGameSearch() = default;
    auto Fields() const { return std::tie(m_firstText, m_texts, m_secondText); }
    auto Fields() { return std::tie(m_firstText, m_texts, m_secondText); }
    // Every field in declaration order; the first difference decides.
    bool operator==(const _DDL_EmbrinGameSearch& other) const { return Fields() == other.Fields(); }

    String m_firstText;
    TextVector m_texts;
    String m_secondText;
};

class EmbrinGameSearch : public _DDL_EmbrinGameSearch
{
};
}  // namespace Ostrel
