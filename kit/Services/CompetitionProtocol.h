#pragma once
// The competition protocol of the back end (protocol 26, 4 methods whose meaning is the
// service's). Each proxy writes its in values in wire order and registers where its out values
// go; the response reader reads every out value of the method before it delivers any, so a reply
// that does not read whole fails its call and leaves the caller's values as they were. A list
// reply replaces the caller's list.

#include <cstdint>
#include <list>

#include "kit/Calls/Protocol.h"
#include "kit/Core/Text/String.h"

namespace Ostrel
{
typedef std::list<uint32_t, KitAllocator<uint32_t>> CompetitionValueList;
typedef std::list<String, KitAllocator<String>> CompetitionTextList;

struct CompetitionProtocol
{
    static constexpr uint8_t ProtocolId = 26;
    enum Method : uint32_t
    {
        CompetitionMethod1 = 1,
        CompetitionMethod2 = 2,
        CompetitionMethod3 = 3,
        CompetitionMethod4 = 4,
        MethodCount = 4
    };
};

class CompetitionProtocolClient : public ClientProtocol
{
public:
    CompetitionProtocolClient() { SetProtocolId(CompetitionProtocol::ProtocolId); }
    ~CompetitionProtocolClient() override = default;

    // Every proxy: false when the call did not start or the request was not sent. Out addresses
    // may be null.
    bool CallCompetitionMethod1(ProtocolCallContext* context, uint32_t value, bool* done);
    bool CallCompetitionMethod2(ProtocolCallContext* context, uint32_t first, uint32_t second, bool* done);
    bool CallCompetitionMethod3(ProtocolCallContext* context, uint32_t value, bool* done, CompetitionValueList* values);
    bool CallCompetitionMethod4(ProtocolCallContext* context, CompetitionTextList* texts);

    bool ReadResponse(Message& response, uint16_t methodId, ProtocolCallContext* context) override;
};
}  // namespace Ostrel
