#pragma once
// Least form of the remote-call broker that a stream manager owns: one job per incoming message
// (JobProcessProtocolMessage) hands the message to a handler the host installs; no protocol
// dispatch yet. With "EnableBandwidthCounters" it counts message and response bytes per protocol
// id (the message's first byte without its top bit) in the counter set "Protocol".

#include <atomic>
#include <cstdint>
#include <functional>

#include "kit/Core/MemoryManager.h"
#include "kit/Transport/BandwidthCounter.h"
#include "kit/Transport/JobProcessProtocolEvent.h"

namespace Ostrel
{
class Buffer;
class EndPoint;

class ProtocolRequestBroker : public RootObject
{
public:
    typedef std::function<void(ProtocolRequestBroker&, EndPoint*, Buffer*)> MessageHandler;
    typedef std::function<void(EndPoint*, uint32_t)> FaultHandler;

    ProtocolRequestBroker();
    virtual ~ProtocolRequestBroker() = default;

    // Runs on the scheduler's dispatching thread, under the core lock.
    virtual void ProcessMessage(EndPoint* endPoint, Buffer* message);
    virtual void OnFault(EndPoint* endPoint, uint32_t reason);
    virtual void OnDisconnect(EndPoint* endPoint);
    // Sends a reliable answer on the end point, counted as outgoing.
    bool SendResponse(EndPoint* endPoint, Buffer* message);

    void SetMessageHandler(MessageHandler handler) { m_onMessage = std::move(handler); }
    void SetFaultHandler(FaultHandler handler) { m_onFault = std::move(handler); }
    BandwidthCounterSet& GetCounters() { return m_counters; }
    uint32_t GetProcessedCount() const { return m_processed; }
    // The jobs made for this broker that still exist.
    int32_t GetPendingJobs() const { return m_pending.load(); }
    void AddPendingJob() { m_pending.fetch_add(1); }
    void RemovePendingJob() { m_pending.fetch_sub(1); }

private:
    void Count(Buffer* message, bool incoming);

    BandwidthCounterSet m_counters;
    MessageHandler m_onMessage;
    FaultHandler m_onFault;
    uint32_t m_processed = 0;
    std::atomic<int32_t> m_pending{0};
};

class JobProcessProtocolMessage : public JobProcessProtocolEvent
{
public:
    JobProcessProtocolMessage(ProtocolRequestBroker* broker, EndPoint* endPoint, Buffer* message);
    ~JobProcessProtocolMessage() override;
    void Execute() override;

private:
    Buffer* m_message;
};
}  // namespace Ostrel
