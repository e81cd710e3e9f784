#pragma once
// The connect job: turns a peer's station URLs into one connected end point. The URLs are reduced
// to one peer and ordered against the local ones; then for each technique allowed (direct, then
// through a router) every URL is tried once: NAT probing first where the URL is a public one of a
// peer behind a NAT, the transport adapter's resolution (polled every 100 ms), then the end
// point's connect. A URL whose port the NAT traversal engine changes is tried again per change.
// Each attempt gets an equal share of the time left; the caller's call context gets the outcome
// (0x80050002 when every attempt failed), or nothing once it is gone.

#include <cstdint>
#include <vector>

#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Threads/Job.h"
#include "kit/Core/Result.h"
#include "kit/Core/Time.h"
#include "kit/Transport/Addresses/StationURL.h"

namespace Ostrel
{
class Buffer;
class ConnectionManager;
class EndPoint;

class JobConnectEndPoint : public Job
{
public:
    enum Step : uint8_t
    {
        SortURLs,
        SelectConnectionTechnique,
        TryDirectConnect,
        TryConnectViaRouting,
        TestCurrentURL,
        PrepareNATTraversal,
        ResolveCurrentURL,
        WaitForURLResolution,
        TryCurrentURL,
        ProcessConnectionResult,
        ProcessConnectionFailure,
        CheckForUpdatedURL,
        ConnectionSucceeded,
        ConnectionFailed,
        ConnectionCancelled
    };
    static constexpr uint32_t ResolutionPoll = 100;

    JobConnectEndPoint(ConnectionManager* manager, uint32_t callId, Buffer* connectData, Buffer* response,
                       const StationURLList& urls, EndPoint** out, Time deadline);
    ~JobConnectEndPoint() override;
    JobConnectEndPoint(const JobConnectEndPoint&) = delete;
    JobConnectEndPoint& operator=(const JobConnectEndPoint&) = delete;

    // Runs steps until one waits or the job completes.
    void Execute() override;

    uint32_t GetAttemptTimeout() const { return m_attemptTimeout; }
    Step GetStep() const { return m_step; }
    const std::vector<StationURL>& GetURLs() const { return m_urls; }
    // Every URL an attempt went to, in order (diagnostics, tests).
    const std::vector<String>& GetAttempts() const { return m_attempts; }

    // The URLs of one peer (the first non-zero "CVCID" met), ordered against the local URLs.
    static void OrderURLs(std::vector<StationURL>& urls, const StationURLList& local);

private:
    static JobConnectEndPoint* FindSuspended(EndPoint* endPoint);
    static void OnConnected(EndPoint* endPoint, Result outcome, uint32_t* context);
    static void OnDisconnected(EndPoint* endPoint, Result outcome, uint32_t* context);
    void RunStep();
    void Finish(uint32_t state, const Result& result);
    void GiveBackEndPoint();
    bool ApplyNATUpdate();

    ConnectionManager* m_manager;
    uint32_t m_callId;
    Buffer* m_connectData;
    Buffer* m_response;
    EndPoint** m_out;
    Time m_deadline;
    uint32_t m_attemptTimeout = 0;
    std::vector<Step> m_techniques;
    CallContext m_resolution;
    std::vector<StationURL> m_urls;
    size_t m_current = 0;
    bool m_viaRouter = false;
    EndPoint* m_endPoint = nullptr;
    Result m_result{Result::Success};
    Step m_step = SortURLs;
    bool m_pause = false;
    std::vector<String> m_attempts;
};
}  // namespace Ostrel
