#pragma once
// The competition service client (service 15): it owns the competition protocol client (protocol
// 26) and forwards each call to it. Made with the matchmaking client, it offers that client's
// prototype registry a Competition, a Tournament and a Ranking (each refused one is deleted; the
// registry keeps the ones it took after the client goes). The forms with a flag address record it
// as the context's failure flag, so a failed call leaves false there.

#include <cstdint>

#include "kit/Services/CompetitionProtocol.h"
#include "kit/Services/Base/ServiceClient.h"

namespace Ostrel
{
class MatchMakingClient;

class CompetitionClient : public ServiceClient
{
public:
    explicit CompetitionClient(MatchMakingClient& matchMaking);
    ~CompetitionClient() override;
    bool RegisterProtocols() override;

    bool CompetitionMethod1(ProtocolCallContext* context, bool* done, uint32_t value);
    bool CompetitionMethod1(ProtocolCallContext* context, uint32_t value);
    bool CompetitionMethod2(ProtocolCallContext* context, bool* done, uint32_t first, uint32_t second);
    bool CompetitionMethod2(ProtocolCallContext* context, uint32_t first, uint32_t second);
    bool CompetitionMethod3(ProtocolCallContext* context, bool* done, uint32_t value, CompetitionValueList* values);
    bool CompetitionMethod3(ProtocolCallContext* context, uint32_t value, CompetitionValueList* values);
    bool CompetitionMethod4(ProtocolCallContext* context, CompetitionTextList* texts);

    CompetitionProtocolClient& GetProtocol() { return m_protocol; }

private:
    CompetitionProtocolClient m_protocol;
};
}  // namespace Ostrel
