#include "kit/Transport/ProtocolRequestBroker.h"

#include <exception>
#include <mutex>
#include <vector>

#include "kit/Calls/Core/CallContextRegister.h"
#include "kit/Calls/Core/ErrorCodes.h"
#include "kit/Calls/Protocol.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Core.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Diagnostics/Log.h"
#include "kit/Core/Diagnostics/LogToClientController.h"
#include "kit/Core/Data/Message.h"
#include "kit/Core/Threads/Scheduler.h"
#include "kit/Core/Text/StringStream.h"
#include "kit/Core/SystemSetting.h"
#include "kit/Core/Diagnostics/WaterMark.h"
#include "kit/Transport/Reliable/EndPoint.h"

namespace Ostrel
{
namespace
{
// The operations this thread serves, innermost last, with their brokers.
struct ServedOperation
{
    const ProtocolRequestBroker* broker;
    CallProtocolMethodOperation* operation;
};
thread_local std::vector<ServedOperation> t_served;

std::mutex& MessageJobLock()
{
    static std::mutex lock;
    return lock;
}

// The key byte of a received buffer whose length field agrees with its size; false otherwise.
bool PeekKey(const Buffer* message, uint8_t* key)
{
    if (message == nullptr || message->GetLength() <= Message::HeaderSize)
        return false;
    const uint8_t* bytes = message->GetContent();
    const uint32_t count = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    if (uint64_t(count) + Message::HeaderSize != message->GetLength())
        return false;
    *key = bytes[Message::HeaderSize];
    return true;
}

// Writes the response: key, then the outcome and the call id, then on success the body.
void WriteResponse(Message& response, uint8_t key, const Result& outcome, uint32_t callId, const Message& body)
{
    response.Write(uint8_t(key & 0x7F));
    if (outcome.IsSuccess())
    {
        response.Write(uint8_t(1));
        response.Write(callId);
        response.AppendPayload(body);
    }
    else
    {
        response.Write(uint8_t(0));
        response.Write(outcome.GetReturnCode());
        response.Write(callId);
    }
}
}  // namespace

ProtocolRequestBroker::ProtocolRequestBroker() : m_counters("Protocol")
{
    // The log's "CID:%d|" and "PID:%d|" prefixes read the caller of the request being served.
    static std::once_flag s_providers;
    std::call_once(s_providers, [] {
        SetConnectionIdProvider(&Core::GetCallerConnectionID);
        SetPrincipalIdProvider(&Core::GetCallerPrincipalID);
    });
}

ProtocolRequestBroker::~ProtocolRequestBroker()
{
    // The protocols are not touched; only their link back here goes.
    ScopedCS hold(Core::GetCoreLock());
    for (auto& entry : m_protocols)
        if (entry.second->GetBroker() == this)
            entry.second->SetBroker(nullptr);
    m_protocols.clear();
}

WaterMark& ProtocolRequestBroker::MessagesInProgress()
{
    static WaterMark s_mark("Nb of Protocol Msg in progress", true, 60000);
    return s_mark;
}

void ProtocolRequestBroker::CountMessageJob(bool created)
{
    std::lock_guard<std::mutex> hold(MessageJobLock());
    if (created)
        MessagesInProgress().Add(1);
    else
        MessagesInProgress().Subtract(1);
}

void ProtocolRequestBroker::Count(uint8_t protocolId, uint32_t bytes, bool incoming)
{
    if (KitSettings::EnableBandwidthCounters.GetValue() == 0)
        return;
    ScopedCS hold(Core::GetCoreLock());
    BandwidthCounterPair& pair = m_counters.GetPair(protocolId & 0x7F);
    (incoming ? pair.Incoming() : pair.Outgoing()).Add(bytes);
}

void ProtocolRequestBroker::OnMessage(Buffer* message, EndPoint* endPoint)
{
    Core* core = Core::GetInstance();
    Scheduler* scheduler = core != nullptr ? core->GetScheduler() : nullptr;
    if (scheduler == nullptr || message == nullptr)
        return;
    // The scheduler takes the job's reference over (and gives it back when it refuses the job).
    scheduler->Queue(new ("ProtocolRequestBroker", 0) JobProcessProtocolMessage(this, endPoint, message));
}

bool ProtocolRequestBroker::RegisterProtocol(Protocol* protocol)
{
    if (protocol == nullptr)
        return false;
    ScopedCS hold(Core::GetCoreLock());
    const uint8_t key = protocol->GetKey();
    if (m_protocols.count(key) != 0)
    {
        protocol->OnComponentFault();
        return false;
    }
    protocol->SetBroker(this);
    m_protocols[key] = protocol;
    return true;
}

void ProtocolRequestBroker::UnregisterProtocol(Protocol* protocol)
{
    if (protocol == nullptr)
        return;
    ScopedCS hold(Core::GetCoreLock());
    auto found = m_protocols.find(protocol->GetKey());
    if (found == m_protocols.end() || found->second != protocol)
    {
        protocol->OnComponentFault();
        return;
    }
    m_protocols.erase(found);
    // An unregistered protocol may outlive the broker: it keeps no link back here.
    if (protocol->GetBroker() == this)
        protocol->SetBroker(nullptr);
}

void ProtocolRequestBroker::ForgetProtocol(Protocol* protocol)
{
    ScopedCS hold(Core::GetCoreLock());
    for (auto entry = m_protocols.begin(); entry != m_protocols.end();)
        entry = entry->second == protocol ? m_protocols.erase(entry) : std::next(entry);
}

Protocol* ProtocolRequestBroker::FindProtocol(uint8_t key)
{
    ScopedCS hold(Core::GetCoreLock());
    auto found = m_protocols.find(key);
    return found != m_protocols.end() ? found->second : nullptr;
}

Protocol* ProtocolRequestBroker::FindProtocol(uint8_t id, uint32_t type)
{
    return FindProtocol(uint8_t((id & 0x7F) | (type == Protocol::ServerType ? Protocol::RequestBit : 0)));
}

ServerProtocol* ProtocolRequestBroker::FindServerProtocol(uint8_t id)
{
    return static_cast<ServerProtocol*>(FindProtocol(id, Protocol::ServerType));
}

ClientProtocol* ProtocolRequestBroker::FindClientProtocol(uint8_t id)
{
    return static_cast<ClientProtocol*>(FindProtocol(id, Protocol::ClientType));
}

uint32_t ProtocolRequestBroker::GetProtocolCount()
{
    ScopedCS hold(Core::GetCoreLock());
    return uint32_t(m_protocols.size());
}

CallProtocolMethodOperation* ProtocolRequestBroker::GetCurrentOperation() const
{
    for (auto served = t_served.rbegin(); served != t_served.rend(); ++served)
        if (served->broker == this)
            return served->operation;
    return nullptr;
}

void ProtocolRequestBroker::BeginOperation(CallProtocolMethodOperation& operation)
{
    operation.Begin();
    t_served.push_back({this, &operation});
    ScopedCS hold(m_operationsLock);
    m_operations.BeginOperation(&operation);
}

void ProtocolRequestBroker::EndOperation(CallProtocolMethodOperation& operation)
{
    {
        ScopedCS hold(m_operationsLock);
        m_operations.EndOperation(&operation);
    }
    for (auto served = t_served.rbegin(); served != t_served.rend(); ++served)
        if (served->operation == &operation)
        {
            t_served.erase(std::next(served).base());
            break;
        }
}

void ProtocolRequestBroker::ProcessMessage(EndPoint* endPoint, Buffer* message)
{
    m_processed.fetch_add(1);
    uint8_t key = 0;
    if (m_onMessage && (!PeekKey(message, &key) || FindProtocol(key) == nullptr))
    {
        if (message != nullptr && message->GetLength() > Message::HeaderSize)
            Count(message->GetContent()[Message::HeaderSize], message->GetLength(), true);
        ScopedCS hold(Core::GetCoreLock());
        m_onMessage(*this, endPoint, message);
        return;
    }
    CallProtocolMethodOperation operation;
    ProcessMessage(operation, endPoint, message);
}

void ProtocolRequestBroker::ProcessMessage(CallProtocolMethodOperation& operation, EndPoint* endPoint, Buffer* message)
{
    if (message == nullptr)
        return;
    EndPoint* previous = m_currentEndPoint.exchange(endPoint);
    Message incoming(message);
    uint8_t key = 0;
    if (incoming.Read(key))
    {
        Count(key, message->GetLength(), true);
        if ((key & Protocol::RequestBit) != 0)
        {
            BeginOperation(operation);
            Message response;
            bool respond = false;
            {
                ScopedCS hold(Core::GetCoreLock());
                LogToClientController::OnCallStart();
            }
            DispatchRequest(key, incoming, response, respond, endPoint);
            {
                ScopedCS hold(Core::GetCoreLock());
                LogToClientController::OnCallEnd(endPoint != nullptr ? endPoint->GetConnectionID() : 0);
            }
            if (respond && endPoint != nullptr)
            {
                Buffer* out = response.GetBuffer();
                Count(key, out->GetLength(), false);
                endPoint->Send(out, EndPoint::SendReliable);
            }
            EndOperation(operation);
        }
        else
        {
            ScopedCS hold(Core::GetCoreLock());
            DispatchResponse(key, incoming, endPoint);
        }
    }
    if (incoming.HasError())
        LogReadFailure(message, key, endPoint);
    m_currentEndPoint.store(previous);
}

void ProtocolRequestBroker::RunServerDispatch(ServerProtocol* protocol, Message& request, Message& body, bool& respond,
                                              EndPoint* endPoint)
{
    CallPolicyScope policy(m_policy);
    try
    {
        protocol->DispatchRequest(request, body, respond, endPoint);
    }
    catch (const std::exception&)
    {
        // A list count past what a container can hold: this call fails, the dispatch goes on.
        body.Reset();
        protocol->SetOperationResult(Result(CallResult::Exception));
        respond = true;
    }
}

void ProtocolRequestBroker::DispatchRequest(uint8_t key, Message& request, Message& response, bool& respond, EndPoint* endPoint)
{
    respond = false;
    ServerProtocol* protocol = static_cast<ServerProtocol*>(FindProtocol(key));
    const uint8_t id = key & 0x7F;
    if (protocol == nullptr && id == RemoteLogProtocol)
        return;
    uint32_t callId = 0;
    // A request whose call id does not read is not answered (the read failure is logged).
    if (!request.Read(callId))
        return;
    Message body;
    if (protocol != nullptr)
        RunServerDispatch(protocol, request, body, respond, endPoint);
    else
    {
        if (EventLog::GetLevel() <= EventLog::Warning)
        {
            StringStream text;
            text << "Received a message sent to an unknown protocol (ID " << uint32_t(id) << ", Type "
                 << ((key & Protocol::RequestBit) != 0 ? "server" : "client") << ")";
            EventLog::Log(EventLog::Warning, "%s", text.CStr());
        }
        respond = true;
        if (CallProtocolMethodOperation* operation = GetCurrentOperation())
            operation->SetResult(Result(UnknownProtocol));
    }
    // Nothing goes back for a request that did not read whole.
    if (request.HasError())
        respond = false;
    if (respond)
    {
        CallProtocolMethodOperation* operation = GetCurrentOperation();
        WriteResponse(response, key, operation != nullptr ? operation->GetResult() : Result(Result::Success), callId, body);
    }
}

void ProtocolRequestBroker::DispatchResponse(uint8_t key, Message& response, EndPoint* endPoint)
{
    Protocol* protocol = FindProtocol(key);
    if (protocol == nullptr || protocol->GetProtocolType() != Protocol::ClientType)
    {
        if (EventLog::GetLevel() <= EventLog::Warning)
        {
            StringStream text;
            text << "Received a message sent to an unknown client protocol (ID " << uint32_t(key & 0x7F) << ")";
            EventLog::Log(EventLog::Warning, "%s", text.CStr());
        }
        return;
    }
    static_cast<ClientProtocol*>(protocol)->ProcessResponse(response, endPoint);
}

Result ProtocolRequestBroker::ProcessLocalRequest(Message& request, ClientProtocol* caller, ServerProtocol* target, EndPoint* endPoint)
{
    if (target != nullptr)
    {
        if (target->GetBroker() == nullptr)
            target->SetBroker(this);
        if (caller != nullptr && caller->IsLoopback())
            target->SetLoopback(caller->GetCallerPrincipalId(), caller->GetCallerConnectionId());
    }
    const uint8_t key = target != nullptr ? target->GetKey() : uint8_t(caller != nullptr ? caller->GetKey() | Protocol::RequestBit : 0);
    CallProtocolMethodOperation operation;
    BeginOperation(operation);
    Message response;
    bool respond = false;
    uint32_t callId = 0;
    if (request.Read(callId))
    {
        Message body;
        if (target != nullptr)
            RunServerDispatch(target, request, body, respond, endPoint);
        else
        {
            respond = true;
            operation.SetResult(Result(UnknownProtocol));
        }
        if (request.HasError())
            respond = false;
        if (respond)
            WriteResponse(response, key, operation.GetResult(), callId, body);
    }
    const Result outcome = request.HasError() ? Result(Result::Failure) : operation.GetResult();
    EndOperation(operation);
    if (respond && caller != nullptr)
    {
        // Read back as if it had come from the network, with no end point.
        Message answer(response.GetBuffer());
        uint8_t answerKey = 0;
        ScopedCS hold(Core::GetCoreLock());
        if (answer.Read(answerKey))
            caller->ProcessResponse(answer, nullptr);
    }
    return outcome;
}

bool ProtocolRequestBroker::SendResponse(EndPoint* endPoint, Buffer* message)
{
    if (endPoint == nullptr || message == nullptr)
        return false;
    if (message->GetLength() > Message::HeaderSize)
        Count(message->GetContent()[Message::HeaderSize], message->GetLength(), false);
    return endPoint->Send(message, EndPoint::SendReliable).IsSuccess();
}

void ProtocolRequestBroker::NotifyProtocols(EndPoint* endPoint, bool disconnected, uint32_t event)
{
    if (endPoint == nullptr)
        return;
    ScopedCS hold(Core::GetCoreLock());
    if (endPoint->GetPrincipalID() != 0 && endPoint->GetConnectionID() != 0)
    {
        std::vector<Protocol*, KitAllocator<Protocol*>> protocols;
        for (auto& entry : m_protocols)
            protocols.push_back(entry.second);
        for (Protocol* protocol : protocols)
        {
            Core::PushSecurityContext(endPoint->GetPrincipalID(), endPoint->GetConnectionID());
            if (disconnected)
                protocol->OnEndPointDisconnected(endPoint);
            else
                protocol->OnEndPointEvent(endPoint, event);
            Core::PopSecurityContext();
        }
    }
}

void ProtocolRequestBroker::OnDisconnection(EndPoint* endPoint)
{
    NotifyProtocols(endPoint, true, 0);
    if (endPoint == nullptr)
        return;
    if (CallContextRegister* calls = CallContextRegister::GetCurrent())
        calls->CancelCalls(endPoint, endPoint->GetConnectionID());
}

void ProtocolRequestBroker::OnEndPointEvent(EndPoint* endPoint, uint32_t event)
{
    NotifyProtocols(endPoint, false, event);
    if (endPoint == nullptr)
        return;
    if (CallContextRegister* calls = CallContextRegister::GetCurrent())
        calls->CancelCalls(endPoint, endPoint->GetConnectionID());
}

void ProtocolRequestBroker::OnFault(EndPoint* endPoint, uint32_t reason)
{
    if (m_onFault)
        m_onFault(endPoint, reason);
    OnEndPointEvent(endPoint, reason);
}

void ProtocolRequestBroker::LogReadFailure(Buffer* message, uint8_t key, EndPoint* endPoint)
{
    if (EventLog::GetLevel() > EventLog::Error)
        return;
    StringStream text;
    text << "ProtocolRequestBroker: Error processing message. pBuffer=" << static_cast<const void*>(message)
         << " key=" << uint32_t(key) << " CntSize=" << message->GetLength() << " Size=" << message->GetCapacity();
    if (endPoint != nullptr)
        text << "  EndPoint: CID=" << endPoint->GetConnectionID() << " PID=" << endPoint->GetPrincipalID()
             << " URL=" << endPoint->GetURL().CStr();
    else
        text << "  <EndPoint is NULL>";
    EventLog::Log(EventLog::Error, "%s", text.CStr());
}

JobProcessProtocolMessage::JobProcessProtocolMessage(ProtocolRequestBroker* broker, EndPoint* endPoint, Buffer* message)
    : JobProcessProtocolEvent(broker, endPoint, "ProcessProtocoMessage"), m_message(message)
{
    if (m_message != nullptr)
        m_message->AddRef();
    ProtocolRequestBroker::CountMessageJob(true);
}

JobProcessProtocolMessage::~JobProcessProtocolMessage()
{
    if (m_message != nullptr)
        m_message->Release();
    ProtocolRequestBroker::CountMessageJob(false);
}

void JobProcessProtocolMessage::Execute()
{
    MarkProcessingStart();
    if (GetBroker() != nullptr)
        GetBroker()->ProcessMessage(GetEndPoint(), m_message);
    CompleteNow();
}
}  // namespace Ostrel
