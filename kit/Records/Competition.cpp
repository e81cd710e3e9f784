/*
 * Copies and marshals competitions, whose gatherings may be competitions in turn. CopyGathering
 * writes the source to a message and has a new instance read it back. Copying thus runs
 * ExtractFrom, and its nesting bound applies to copies too.
 */
#include "kit/Records/Competition.h"

namespace Ostrel
{
const char* const _DDL_Competition::TypeName = "Competition";
const char* const Competition::TypeName = "Competition";
const char* const Tournament::TypeName = "Tournament";
const char* const Ranking::TypeName = "Ranking";

namespace
{
// Competitions being read inside one another on this thread.
thread_local int t_nesting = 0;

// Empty holders and failed copies are left out, so the target can end shorter than the source.
void CopyGatherings(const GatheringList& from, GatheringList& to)
{
    to.clear();
    for (const GatheringHolder& holder : from)
        if (!holder.IsEmpty())
            if (Gathering* copy = CopyGathering(*holder.Get()))
                to.emplace_back(copy);
}
}  // namespace

Gathering* CopyGathering(const Gathering& gathering)
{
    Gathering* copy = static_cast<Gathering*>(gathering.CreateInstance());
    if (copy == nullptr)
        return nullptr;
    // The written bytes lack the carried type name, so it is set separately.
    if (gathering.IsA(DynamicGathering::TypeName))
        static_cast<DynamicGathering*>(copy)->SetTypeName(gathering.GetDataType());
    Message bytes;
    gathering.WriteTo(bytes);
    bytes.Seek(Message::HeaderSize);
    copy->ExtractFrom(bytes);
    if (bytes.HasError())
    {
        delete copy;
        return nullptr;
    }
    return copy;
}

_DDL_Competition::_DDL_Competition(const _DDL_Competition& other)
    : DataRecord(other), competitionText(other.competitionText)
{
    CopyGatherings(other.gatherings, gatherings);
}

_DDL_Competition& _DDL_Competition::operator=(const _DDL_Competition& other)
{
    // CopyGatherings clears its target first, so assigning to itself would lose the gatherings.
    if (this == &other)
        return *this;
    DataRecord::operator=(other);
    competitionText = other.competitionText;
    CopyGatherings(other.gatherings, gatherings);
    return *this;
}

void _DDL_Competition::WriteTo(Message& message) const
{
    DataRecord::WriteTo(message);
    RecordField::Write(message, competitionText);
    if (!WriteGatherings(message, gatherings))
        message.SetError();
}

void _DDL_Competition::ExtractFrom(Message& message)
{
    DataRecord::ExtractFrom(message);
    RecordField::Read(message, competitionText);
    if (message.HasError())
        return;
    // The outermost competition sees 0, the eighth 7; a ninth sees 8 and fails.
    if (t_nesting >= MaxNesting)
    {
        gatherings.clear();
        message.SetError();
        return;
    }
    ++t_nesting;
    if (!ReadGatherings(message, gatherings))
        message.SetError();
    // Runs after a failed read too, or later reads on this thread would start too deep.
    --t_nesting;
}
}  // namespace Ostrel
