/*
 * Forwards competition calls to the protocol member and returns whether the request got under way;
 * the answers arrive later, through the protocol client's response reader, so a true return
 * doesn't mean the result is there yet. The overloads differ in whether the caller supplies a flag
 * to receive the outcome.
 */
#include "kit/Services/CompetitionClient.h"

#include "kit/Records/Competition.h"
#include "kit/Services/MatchMakingClient.h"

namespace Ostrel
{
CompetitionClient::CompetitionClient(MatchMakingClient& matchMaking) : ServiceClient(CompetitionService)
{
    (void)matchMaking;  // the registry is the matchmaking clients' shared one
    // The casts give the three pointers one type, without which the braced list could not be
    // deduced. Ownership passes with a true return; on false the object still belongs to this
    // loop.
    for (Gathering* prototype : {static_cast<Gathering*>(new Competition()), static_cast<Gathering*>(new Tournament()),
                                 static_cast<Gathering*>(new Ranking())})
        if (!MatchMakingClient::RegisterPrototype(prototype))
            delete prototype;
    m_protocol.SetProtocolId(CompetitionProtocol::ProtocolId);
}

CompetitionClient::~CompetitionClient()
{
    // This has to happen in the destructor body: the protocol is a member and is already destroyed
    // when the base destructor runs.
    UnregisterAllProtocols();
}

bool CompetitionClient::RegisterProtocols()
{
    return RegisterProtocol(&m_protocol);
}

bool CompetitionClient::CompetitionMethod1(ProtocolCallContext* context, bool* done, uint32_t value)
{
    // One address serves both outcomes: the failure flag on an error, and the target for the
    // reply's bool on success.
    return m_protocol.CallCompetitionMethod1(context, value, FailureFlag(context, done));
}

bool CompetitionClient::CompetitionMethod1(ProtocolCallContext* context, uint32_t value)
{
    // The reply still carries its bool, which is read and dropped; the outcome shows only on the
    // context.
    return m_protocol.CallCompetitionMethod1(context, value, nullptr);
}

bool CompetitionClient::CompetitionMethod2(ProtocolCallContext* context, bool* done, uint32_t first, uint32_t second)
{
    return m_protocol.CallCompetitionMethod2(context, first, second, FailureFlag(context, done));
}

bool CompetitionClient::CompetitionMethod2(ProtocolCallContext* context, uint32_t first, uint32_t second)
{
    return m_protocol.CallCompetitionMethod2(context, first, second, nullptr);
}

bool CompetitionClient::CompetitionMethod3(ProtocolCallContext* context, bool* done, uint32_t value,
                                           CompetitionValueList* values)
{
    // The order changes here: the flag comes before the value in this method, but after it in the
    // protocol call.
    return m_protocol.CallCompetitionMethod3(context, value, FailureFlag(context, done), values);
}

bool CompetitionClient::CompetitionMethod3(ProtocolCallContext* context, uint32_t value, CompetitionValueList* values)
{
    return m_protocol.CallCompetitionMethod3(context, value, nullptr, values);
}

bool CompetitionClient::CompetitionMethod4(ProtocolCallContext* context, CompetitionTextList* texts)
{
    return m_protocol.CallCompetitionMethod4(context, texts);
}
}  // namespace Ostrel
