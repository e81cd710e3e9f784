#pragma once
// The marshalling of gathering holders and lists of them in the protocol proxies and response
// readers: through the current gathering adapter, a holder or list that does not read whole
// failing the reply.

#include "kit/Records/ProtocolValues.h"
#include "kit/Services/Base/AnyGatheringAdapter.h"

namespace Ostrel
{
template <>
struct ProtocolValue<GatheringHolder>
{
    static void Put(Message& request, const GatheringHolder& holder) { WriteGatheringHolder(request, holder); }
    static bool Take(Message& response, GatheringHolder& holder)
    {
        return ReadGatheringHolder(response, holder) && !response.HasError();
    }
};

template <>
struct ProtocolValue<GatheringList>
{
    static bool Take(Message& response, GatheringList& gatherings) { return ReadGatherings(response, gatherings); }
};
}  // namespace Ostrel
