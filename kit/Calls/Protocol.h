#pragma once
// One side of one remote-call interface. A protocol has an id (0..127), is registered with the
// request broker of its stream under its key byte (the id, OR 0x80 for a server protocol) and
// is bound to the end point that carries its traffic. Client protocols build requests and read
// responses into the caller's out values; server protocols read requests, run the method and
// write the response body, and keep call statistics. A protocol "in loopback" talks to a peer
// protocol registered with its own broker, synchronously, without the network.
//
// Wire form (all integers little-endian, after the message's 32-bit length):
//   request:           key | 0x80, call id (32), method id (32), in values
//   response, success: key, 1, call id (32), method id + 0x8000 (32), out values
//   response, failure: key, 0, code (32), call id (32)

#include <cstdint>

#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Data/Message.h"
#include "kit/Core/SystemComponent.h"

namespace Ostrel
{
class CallProtocolMethodOperation;
class EndPoint;
class PerfCounter;
class ProtocolRequestBroker;

class Protocol : public SystemComponent
{
public:
    static const char* const TypeName;
    enum Options : uint32_t
    {
        // Registers with the broker while initialised; counts request and response traffic.
        RegisterWhenInitialized = 1,
        // Requests are dispatched without the kit lock.
        DispatchWithoutLock = 2,
        // No response is sent after a request has been dispatched.
        NoResponse = 8,
        // In loopback a request builder leaves the kit lock before sending.
        LeaveLockForLoopback = 16
    };
    enum Type : uint32_t
    {
        ClientType = 0,
        ServerType = 1
    };
    static constexpr uint8_t RequestBit = 0x80;
    static constexpr uint32_t ResponseBit = 0x8000;

    explicit Protocol(uint32_t options);
    ~Protocol() override;

    const char* GetType() const override { return TypeName; }
    bool IsAKindOf(const char* type) const override { return type == TypeName || SystemComponent::IsAKindOf(type); }
    void DeclareType() override {}
    void OnInitialize() override;
    void OnTerminate() override;

    virtual uint32_t GetProtocolType() const = 0;
    // The broker tells every protocol of an end point that went away or reported an event.
    virtual void OnEndPointDisconnected(EndPoint*) {}
    virtual void OnEndPointEvent(EndPoint*, uint32_t) {}
    virtual Protocol* CreateForPeer(EndPoint*) { return nullptr; }
    // The broker refused a registration (key taken) or an unregistration (key unknown).
    virtual void OnComponentFault() { ++m_faults; }
    uint32_t GetFaultCount() const { return m_faults; }

    void SetProtocolId(uint8_t id) { m_id = uint8_t(id & 0x7F); }
    uint8_t GetProtocolId() const { return m_id; }
    // The broker key: the id, OR 0x80 for a server protocol.
    uint8_t GetKey() const { return uint8_t(m_id | (GetProtocolType() == ServerType ? RequestBit : 0)); }
    void SetEndPoint(EndPoint* endPoint) { m_endPoint = endPoint; }
    EndPoint* GetEndPoint() const { return m_endPoint; }
    void SetBroker(ProtocolRequestBroker* broker) { m_broker = broker; }
    ProtocolRequestBroker* GetBroker() const { return m_broker; }
    void SetOptions(uint32_t bits) { m_options |= bits; }
    void ClearOptions(uint32_t bits) { m_options &= ~bits; }
    bool TestOptions(uint32_t bits) const { return (m_options & bits) == bits; }
    void CopyOptions(const Protocol& other) { m_options = other.m_options; }

    // Ignored in loopback for a null end point; otherwise leaves loopback and notes the end point
    // and its ids (0 for none).
    void SetCurrentCaller(EndPoint* endPoint);
    void SetLoopback(uint32_t principalId, uint32_t connectionId);
    bool IsLoopback() const { return m_loopback; }
    EndPoint* GetCurrentCaller() const { return m_caller; }
    // The operation of the call this protocol's broker serves on the calling thread, or null.
    CallProtocolMethodOperation* GetCurrentOperation() const;
    uint32_t GetCallerPrincipalId() const { return m_callerPrincipal; }
    uint32_t GetCallerConnectionId() const { return m_callerConnection; }

protected:
    EndPoint* m_endPoint = nullptr;
    ProtocolRequestBroker* m_broker = nullptr;

private:
    uint8_t m_id = 0;
    uint32_t m_options;
    EndPoint* m_caller = nullptr;
    bool m_loopback = false;
    uint32_t m_callerPrincipal = 0;
    uint32_t m_callerConnection = 0;
    uint32_t m_faults = 0;
};

class ClientProtocol : public Protocol
{
public:
    static const char* const TypeName;
    explicit ClientProtocol(uint32_t options = RegisterWhenInitialized) : Protocol(options) {}
    const char* GetType() const override { return TypeName; }
    bool IsAKindOf(const char* type) const override { return type == TypeName || Protocol::IsAKindOf(type); }
    uint32_t GetProtocolType() const override { return ClientType; }

    // Under the kit lock: writes the key, registers the call (the context must be startable),
    // then writes the call id and the method id. False, with nothing to send, when the call did
    // not start. The caller then writes the in values, adds the out addresses, and sends.
    bool BeginRequest(Message& request, ProtocolCallContext* context, uint32_t methodId);
    // Sends the request: to the peer protocol of the own broker in loopback, else on the end
    // point as reliable data. False when it was not sent; the call then has failed.
    bool SendRequest(CallContext* context, Message& request);
    // The loopback path: the server protocol of the same id in the own broker processes the
    // request at once. False without one (the call fails with 0x80010002) or when the processing
    // failed (the call, still in progress, fails with its result).
    bool DispatchLocally(CallContext* context, Message& request);

    // A response whose length and key the broker has read. Responses from another end point than
    // the call's are dropped; one for another protocol or method fails the call with 0x80010002.
    virtual void ProcessResponse(Message& response, EndPoint* endPoint);
    // The generated reader: the out values of the method (its id without the response bit) into
    // the context's addresses, written only once all of them have read. False for a method it
    // does not know or values that do not read.
    virtual bool ReadResponse(Message& response, uint16_t methodId, ProtocolCallContext* context) = 0;
};

class ServerProtocol : public Protocol
{
public:
    static const char* const TypeName;
    static constexpr uint32_t SlowRequest = 500;

    explicit ServerProtocol(uint32_t options = RegisterWhenInitialized);
    ~ServerProtocol() override;
    const char* GetType() const override { return TypeName; }
    bool IsAKindOf(const char* type) const override { return type == TypeName || Protocol::IsAKindOf(type); }
    uint32_t GetProtocolType() const override { return ServerType; }

    // Called by the broker once the call id is read: counts, runs the generated dispatcher (under
    // the kit lock unless option 2), fills the body and the respond flag.
    void DispatchRequest(Message& request, Message& body, bool& respond, EndPoint* endPoint);
    // The generated dispatcher: reads the method id (low 16 bits) and the in values; for a known
    // method runs it, writes method id + 0x8000 and the out values into the body and sets the
    // respond flag; for an unknown one SetOperationResult (0x80010002).
    virtual void DispatchMethod(Message& request, Message& body, bool& respond) = 0;
    // The outcome of the call being served (the response's success flag or failure code).
    void SetOperationResult(const Result& result);

    PerfCounter* GetCallCounter() const { return m_calls; }
    PerfCounter* GetRequestTrafficCounter() const { return m_requestTraffic; }
    PerfCounter* GetResponseTrafficCounter() const { return m_responseTraffic; }
    // Shared by every server protocol of the process.
    static PerfCounter& NonBlockingRequests();
    static PerfCounter& BlockingRequests();
    static PerfCounter& SlowRequestsTotal();
    static PerfCounter& SlowRequestsExecution();

private:
    void NameCounters();

    PerfCounter* m_calls;
    PerfCounter* m_requestTraffic;
    PerfCounter* m_responseTraffic;
    bool m_named = false;
};

// Helpers of the generated readers and dispatchers.
namespace ProtocolWire
{
// Stores the value at the context's out address of the index (when one was given).
template <class T>
inline void Deliver(ProtocolCallContext* context, uint32_t index, const T& value)
{
    if (context != nullptr)
        if (T* address = static_cast<T*>(context->GetOutValue(index)))
            *address = value;
}
}  // namespace ProtocolWire
}  // namespace Ostrel
