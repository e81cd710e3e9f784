#pragma once
// The secure connect: a connection to a principal's station that proves, with a ticket for that
// principal and an authenticator under the ticket's session key, who the caller is, and checks
// from the answer (the check value + 1) that the peer holds the key the ticket names.
//
// The target is a "prudps" URL: with an address, a port and a "sid" it is connected to as it
// stands; with only a "PID" the secure-connection service is asked for the principal's stations.
// The ticket comes from the authentication client's ticket store; the connect goes through the
// credentials' connection manager (the end-point connect job, direct or through the router), and
// the sealed stream under it keeps the traffic private. The caller's call context gets the
// outcome; nothing is reported once the context is gone.
//
// Results: 0x10001 success; 0x80050003 no principal and no connection id, or no station listed;
// 0x8001000D a remote call or the connect could not start, or neither call is outstanding;
// 0x80050001 the connect did not succeed; 0x8005000A the answer does not carry the check value + 1
// (the connection is given back).

#include <cstdint>
#include <vector>

#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Threads/Job.h"
#include "kit/Core/Result.h"
#include "kit/Core/Time.h"
#include "kit/Services/Base/SecureConnectionProtocol.h"
#include "kit/Transport/Addresses/StationURL.h"

namespace Ostrel
{
class AuthenticationClient;
class BitStream;
class Buffer;
class EndPoint;
class Ticket;

class JobConnectSecureEndPoint : public Job
{
public:
    enum Step : uint8_t
    {
        StStartJob,
        StRequestConnectionData,
        StCheckConnectionData,
        StPerformConnect,
        StProcessConnectResult,
        StCompleted
    };
    static constexpr uint32_t NoAddress = 0x80050003u;
    static constexpr uint32_t ConnectFailed = 0x80050001u;
    static constexpr uint32_t WrongAnswer = 0x8005000Au;
    static constexpr uint32_t CallRefused = 0x8001000Du;

    // Starts the caller's context and queues the job: false, nothing queued, when the context
    // cannot start, the client has no credentials with a stream manager, or no scheduler runs.
    // `connections` (protocol 11, not owned; may be null) serves targets named by principal only.
    // On success *out gets the connected end point with one use; it carries the target's
    // principal id and its connection id.
    static bool Start(CallContext* context, AuthenticationClient& client, SecureConnectionProtocolClient* connections,
                      const StationURL& target, EndPoint** out, int32_t timeout);

    JobConnectSecureEndPoint(uint32_t callId, AuthenticationClient& client, SecureConnectionProtocolClient* connections,
                             const StationURL& target, EndPoint** out, Time deadline);
    ~JobConnectSecureEndPoint() override;
    JobConnectSecureEndPoint(const JobConnectSecureEndPoint&) = delete;
    JobConnectSecureEndPoint& operator=(const JobConnectSecureEndPoint&) = delete;

    void Execute() override;

    Step GetStep() const { return m_step; }
    static const char* GetStepName(uint32_t step);
    // What the job asked for (tests, diagnostics).
    bool AskedForTicket() const { return m_askedTicket; }
    bool AskedForConnectionData() const { return m_askedConnectionData; }
    // The URLs the connect went to, in order, each with its "CID".
    const StationURLList& GetConnectURLs() const { return m_connectURLs; }

private:
    static void OnCallCompleted(CallContext* context, uintptr_t serial);
    void RunStep();
    void Finish(const Result& result);
    void GiveBackEndPoint();

    uint32_t m_serial;
    uint32_t m_callId;
    AuthenticationClient& m_client;
    SecureConnectionProtocolClient* m_connections;
    StationURL m_target;
    EndPoint** m_out;
    Time m_deadline;
    uint32_t m_targetPrincipal = 0;
    uint32_t m_targetConnection = 0;
    Step m_step = StStartJob;
    Result m_result{Result::Success};
    uint32_t m_checkValue = 0;
    ProtocolCallContext m_ticketCall;
    Ticket* m_ticket = nullptr;
    ProtocolCallContext m_connectionDataCall;
    ConnectionDataList m_connectionData;
    CallContext m_connectCall;
    Buffer* m_request = nullptr;
    Buffer* m_response = nullptr;
    EndPoint* m_endPoint = nullptr;
    StationURLList m_connectURLs;
    bool m_askedTicket = false;
    bool m_askedConnectionData = false;
};
}  // namespace Ostrel
