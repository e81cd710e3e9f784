#pragma once
// The competition service's gatherings: Competition (the gathering's fields, a text and a list of
// gathering holders of any kind, all the service's) and its two kinds Tournament and Ranking,
// which add nothing but their names. The holders travel through the current gathering adapter;
// competitions nested inside competitions are read to a bounded depth only (deeper ones fail the
// read). Copying a competition copies every held gathering.

#include "kit/Records/Gathering.h"
#include "kit/Services/Base/AnyGatheringAdapter.h"

namespace Ostrel
{
class _DDL_Competition : public DataRecord<_DDL_Competition, Gathering>
{
public:
    static const char* const TypeName;
    // The most competitions read inside one another.
    static constexpr int MaxNesting = 8;

    _DDL_Competition() = default;
    _DDL_Competition(const _DDL_Competition& other);
    _DDL_Competition& operator=(const _DDL_Competition& other);

    void WriteTo(Message& message) const override;
    void ExtractFrom(Message& message) override;

    String competitionText;
    GatheringList gatherings;
};

class Competition : public DataRecord<Competition, _DDL_Competition>
{
public:
    static const char* const TypeName;
};

class Tournament : public DataRecord<Tournament, Competition>
{
public:
    static const char* const TypeName;
};

class Ranking : public DataRecord<Ranking, Competition>
{
public:
    static const char* const TypeName;
};

// A new gathering of the same kind holding the same fields, or null when the copy does not read
// back whole.
Gathering* CopyGathering(const Gathering& gathering);
}  // namespace Ostrel
