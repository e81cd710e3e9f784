#pragma once
// The switchboard between a stream's end points and its protocols. Every received message becomes
// a job (JobProcessProtocolMessage) on the kit scheduler; the job hands it back here, and the key
// byte after the length (protocol id, bit 7 set for a request) picks the protocol: a request is
// dispatched to a server protocol and answered on the same end point, a response goes to a client
// protocol, which completes the call. Requests for unknown protocols are answered with 0x80010002
// (protocol 1, the remote log, is dropped silently), responses for unknown ones dropped with a
// warning; a message that does not read is logged with its details. Nothing thrown by a dispatch
// leaves it.
//
// A message whose key no protocol has goes to the raw handler when one is installed (the test
// server's echo, transport tests). With "EnableBandwidthCounters" it counts message and response
// bytes per protocol id in the counter set "Protocol".

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>

#include "kit/Core/Threads/CallPolicy.h"
#include "kit/Core/MemoryManager.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/OperationHooks.h"
#include "kit/Core/Result.h"
#include "kit/Transport/Sockets/BandwidthCounter.h"
#include "kit/Transport/JobProcessProtocolEvent.h"

namespace Ostrel
{
class Buffer;
class ClientProtocol;
class EndPoint;
class Message;
class Protocol;
class ServerProtocol;
class WaterMark;

// The operation of one remote method call being served: its outcome starts as success.
class CallProtocolMethodOperation : public Operation
{
public:
    static constexpr uint32_t EventKind = 17;
    CallProtocolMethodOperation() : Operation(EventKind) {}
    static const char* GetName() { return "CallProtocolMethod"; }
    void Begin()
    {
        ++m_nesting;
        m_result = Result(Result::Success);
    }
    uint32_t GetNesting() const { return m_nesting; }
    const Result& GetResult() const { return m_result; }
    void SetResult(const Result& result) { m_result = result; }

private:
    uint32_t m_nesting = 0;
    Result m_result{Result::Success};
};

class ProtocolRequestBroker : public RootObject
{
public:
    typedef std::function<void(ProtocolRequestBroker&, EndPoint*, Buffer*)> MessageHandler;
    typedef std::function<void(EndPoint*, uint32_t)> FaultHandler;
    static constexpr uint32_t UnknownProtocol = 0x80010002;
    static constexpr uint8_t RemoteLogProtocol = 1;

    ProtocolRequestBroker();
    virtual ~ProtocolRequestBroker();
    ProtocolRequestBroker(const ProtocolRequestBroker&) = delete;
    ProtocolRequestBroker& operator=(const ProtocolRequestBroker&) = delete;

    // Queues the message as a job on the current kit scheduler (dropped without one).
    virtual void OnMessage(Buffer* message, EndPoint* endPoint);
    // Tells every protocol (when the end point has both ids) and fails the calls sent on it.
    virtual void OnDisconnection(EndPoint* endPoint);
    virtual void OnEndPointEvent(EndPoint* endPoint, uint32_t event);
    // The transport's notifications: a fault is an end point event (and goes to the fault
    // handler), a disconnection by the peer a disconnection.
    void OnFault(EndPoint* endPoint, uint32_t reason);
    void OnDisconnect(EndPoint* endPoint) { OnDisconnection(endPoint); }

    // Under the kit lock. False (the protocol's component is told of the fault) when its key is
    // taken; the protocol's broker becomes this one.
    bool RegisterProtocol(Protocol* protocol);
    void UnregisterProtocol(Protocol* protocol);
    // Drops every entry of the protocol, without a fault (a protocol being destroyed).
    void ForgetProtocol(Protocol* protocol);
    Protocol* FindProtocol(uint8_t key);
    Protocol* FindProtocol(uint8_t id, uint32_t type);
    ServerProtocol* FindServerProtocol(uint8_t id);
    ClientProtocol* FindClientProtocol(uint8_t id);
    uint32_t GetProtocolCount();

    // What the job runs: to the protocol of the key, else to the raw handler when one is set,
    // else the full processing (unknown protocols answered or dropped).
    void ProcessMessage(EndPoint* endPoint, Buffer* message);
    void ProcessMessage(CallProtocolMethodOperation& operation, EndPoint* endPoint, Buffer* message);
    // A loopback request (its key already read) from the caller to the target of this broker,
    // run at once; the response goes straight to the caller. The result is the outcome.
    Result ProcessLocalRequest(Message& request, ClientProtocol* caller, ServerProtocol* target, EndPoint* endPoint);
    // Sends a reliable answer on the end point, counted as outgoing.
    bool SendResponse(EndPoint* endPoint, Buffer* message);

    // The operation served on the calling thread by this broker, or null.
    CallProtocolMethodOperation* GetCurrentOperation() const;
    EndPoint* GetCurrentEndPoint() const { return m_currentEndPoint.load(); }
    OperationHooks& GetOperationHooks() { return m_operations; }

    void SetMessageHandler(MessageHandler handler) { m_onMessage = std::move(handler); }
    void SetFaultHandler(FaultHandler handler) { m_onFault = std::move(handler); }
    BandwidthCounterSet& GetCounters() { return m_counters; }
    uint32_t GetProcessedCount() const { return m_processed.load(); }
    // The jobs made for this broker that still exist.
    int32_t GetPendingJobs() const { return m_pending.load(); }
    void AddPendingJob() { m_pending.fetch_add(1); }
    void RemovePendingJob() { m_pending.fetch_sub(1); }

    // "Nb of Protocol Msg in progress": the message jobs of the process that exist.
    static WaterMark& MessagesInProgress();
    static void CountMessageJob(bool created);

private:
    void Count(uint8_t protocolId, uint32_t bytes, bool incoming);
    void DispatchRequest(uint8_t key, Message& request, Message& response, bool& respond, EndPoint* endPoint);
    void DispatchResponse(uint8_t key, Message& response, EndPoint* endPoint);
    // Runs a server protocol's dispatch inside the call policy; an exception fails the call.
    void RunServerDispatch(ServerProtocol* protocol, Message& request, Message& body, bool& respond, EndPoint* endPoint);
    void BeginOperation(CallProtocolMethodOperation& operation);
    void EndOperation(CallProtocolMethodOperation& operation);
    void LogReadFailure(Buffer* message, uint8_t key, EndPoint* endPoint);
    void NotifyProtocols(EndPoint* endPoint, bool disconnected, uint32_t event);

    BandwidthCounterSet m_counters;
    std::map<uint8_t, Protocol*, std::less<uint8_t>, KitAllocator<std::pair<const uint8_t, Protocol*>>> m_protocols;
    std::atomic<EndPoint*> m_currentEndPoint{nullptr};
    OperationHooks m_operations;
    // A leaf lock: the hooks' stack is shared by the threads that dispatch.
    CriticalSection m_operationsLock;
    SingleThreadCallPolicy m_policy;
    MessageHandler m_onMessage;
    FaultHandler m_onFault;
    std::atomic<uint32_t> m_processed{0};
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
