/*
 * Builds the competition requests and decodes their replies. A request takes the out addresses in
 * braces and then the in values, while the reader later names the out types for the same method
 * number. The two halves meet only through the context, so a change to one method's outs must be
 * made in both places, in the same order.
 */
#include "kit/Services/CompetitionProtocol.h"

#include "kit/Records/ProtocolValues.h"

namespace Ostrel
{
namespace
{
using ProtocolValues::ReadOuts;
using ProtocolValues::Request;
typedef CompetitionProtocol CompetitionCall;
}  // namespace

bool CompetitionProtocolClient::CallCompetitionMethod1(ProtocolCallContext* context, uint32_t value, bool* done)
{
    return Request(*this, context, CompetitionCall::CompetitionMethod1, {done}, value);
}

bool CompetitionProtocolClient::CallCompetitionMethod2(ProtocolCallContext* context, uint32_t first, uint32_t second,
                                                       bool* done)
{
    return Request(*this, context, CompetitionCall::CompetitionMethod2, {done}, first, second);
}

bool CompetitionProtocolClient::CallCompetitionMethod3(ProtocolCallContext* context, uint32_t value, bool* done,
                                                       CompetitionValueList* values)
{
    // The flag stands before the list because the reader takes a bool first, then the values.
    return Request(*this, context, CompetitionCall::CompetitionMethod3, {done, values}, value);
}

bool CompetitionProtocolClient::CallCompetitionMethod4(ProtocolCallContext* context, CompetitionTextList* texts)
{
    return Request(*this, context, CompetitionCall::CompetitionMethod4, {texts});
}

bool CompetitionProtocolClient::ReadResponse(Message& response, uint16_t methodId, ProtocolCallContext* context)
{
    switch (methodId)
    {
    // Both methods answer with a single bool, although they send one and two values.
    case 1: case 2:
        return ReadOuts<bool>(response, context);
    case 3:
        return ReadOuts<bool, CompetitionValueList>(response, context);
    case 4:
        return ReadOuts<CompetitionTextList>(response, context);
    // A method number outside 1 to 4 has no known layout, so the reply is refused.
    default:
        return false;
    }
}
}  // namespace Ostrel
