/*
 * Carries a remote call through both of its sides. A client call goes through BeginRequest and
 * then SendRequest, which gives the message to the end point or, in loopback, has the server
 * protocol in the same broker process it at once. ProcessResponse matches an answer to its waiting
 * context by call id and settles that context. On the server side DispatchRequest surrounds the
 * generated dispatcher with the caller's identity, the choice of locking, exception handling and
 * the counters.
 */
#include "kit/Calls/Protocol.h"

#include <exception>

#include "kit/Calls/Core/CallContextRegister.h"
#include "kit/Calls/Core/ErrorCodes.h"
#include "kit/Core/Core.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Diagnostics/PerfCounter.h"
#include "kit/Core/Time.h"
#include "kit/Transport/Reliable/EndPoint.h"
#include "kit/Transport/ProtocolRequestBroker.h"

namespace Ostrel
{
const char* const Protocol::TypeName = "Protocol";
const char* const ClientProtocol::TypeName = "ClientProtocol";
const char* const ServerProtocol::TypeName = "ServerProtocol";

namespace
{
const char* const kUnnamed = "<unknown>";

uint64_t NowMilliseconds()
{
    return SystemClock::GetCounterMilliseconds();
}
}  // namespace

Protocol::Protocol(uint32_t options) : SystemComponent(kUnnamed), m_options(options) {}

Protocol::~Protocol()
{
    // A protocol that goes while still registered would leave the broker a dangling entry.
    // (The type is no longer known here: both keys are looked at.)
    ScopedCS hold(Core::GetCoreLock());
    if (m_broker != nullptr)
        m_broker->ForgetProtocol(this);
}

void Protocol::OnInitialize()
{
    SystemComponent::OnInitialize();
    ScopedCS hold(Core::GetCoreLock());
    // A protocol already found under its key is not registered a second time.
    if (TestOptions(RegisterWhenInitialized) && m_broker != nullptr && m_broker->FindProtocol(GetKey()) != this)
        m_broker->RegisterProtocol(this);
}

void Protocol::OnTerminate()
{
    SystemComponent::OnTerminate();
    ScopedCS hold(Core::GetCoreLock());
    // Only an entry that is this very object is removed. If another protocol holds the key, that
    // one stays registered.
    if (TestOptions(RegisterWhenInitialized) && m_broker != nullptr && m_broker->FindProtocol(GetKey()) == this)
        m_broker->UnregisterProtocol(this);
}

CallProtocolMethodOperation* Protocol::GetCurrentOperation() const
{
    return m_broker != nullptr ? m_broker->GetCurrentOperation() : nullptr;
}

void Protocol::SetCurrentCaller(EndPoint* endPoint)
{
    // DispatchRequest finishes by setting a null caller. Without this return, that would wipe the
    // principal and connection given to SetLoopback after the first call.
    if (m_loopback && endPoint == nullptr)
        return;
    m_loopback = false;
    m_caller = endPoint;
    m_callerPrincipal = endPoint != nullptr ? endPoint->GetPrincipalID() : 0;
    m_callerConnection = endPoint != nullptr ? endPoint->GetConnectionID() : 0;
}

void Protocol::SetLoopback(uint32_t principalId, uint32_t connectionId)
{
    m_loopback = true;
    m_caller = nullptr;
    m_callerPrincipal = principalId;
    m_callerConnection = connectionId;
}

bool ClientProtocol::BeginRequest(Message& request, ProtocolCallContext* context, uint32_t methodId)
{
    if (context == nullptr)
        return false;
    ScopedCS hold(Core::GetCoreLock());
    if (!context->RegisterCall())
        return false;
    // ProcessResponse compares the answer with these two values, so they are noted while the
    // request is built.
    context->SetRequest(GetProtocolId(), uint16_t(methodId & 0xFFFF));
    request.Write(uint8_t(GetProtocolId() | RequestBit));
    request.Write(context->GetCallId());
    request.Write(methodId);
    return true;
}

bool ClientProtocol::SendRequest(CallContext* context, Message& request)
{
    if (context == nullptr)
        return false;
    if (m_broker == nullptr)
    {
        context->SetFailure(Result(CallResult::Unknown));
        return false;
    }
    // Loopback branches off before the lock below is taken, so that DispatchLocally can decide by
    // its option whether to take it.
    if (IsLoopback())
        return DispatchLocally(context, request);
    ScopedCS hold(Core::GetCoreLock());
    if (m_endPoint == nullptr)
    {
        context->SetFailure(Result(CallResult::Unknown));
        return false;
    }
    // Noted before the send: the answer may be processed as soon as the lock is left.
    context->SetEndPoint(m_endPoint, m_endPoint->GetConnectionID());
    const Result sent = m_endPoint->Send(request.GetBuffer(), EndPoint::SendReliable);
    if (!sent.IsSuccess())
    {
        context->SetFailure(sent);
        return false;
    }
    return true;
}

bool ClientProtocol::DispatchLocally(CallContext* context, Message& request)
{
    if (context == nullptr || m_broker == nullptr)
        return false;
    // The key with bit 7 inverted: the server side of the same id.
    ServerProtocol* target = m_broker->FindServerProtocol(GetProtocolId());
    if (target == nullptr)
    {
        context->SetFailure(Result(ProtocolRequestBroker::UnknownProtocol));
        return false;
    }
    Message incoming(request.GetBuffer());
    uint8_t key = 0;
    // The key byte is read off so that the message stands at the call id, the next value
    // BeginRequest wrote.
    incoming.Read(key);
    Result outcome;
    if (TestOptions(LeaveLockForLoopback))
        outcome = m_broker->ProcessLocalRequest(incoming, this, target, nullptr);
    else
    {
        ScopedCS hold(Core::GetCoreLock());
        outcome = m_broker->ProcessLocalRequest(incoming, this, target, nullptr);
    }
    if (outcome.IsSuccess())
        return true;
    // Processing may already have settled the call. Only one still in progress takes the outcome
    // as its failure, so an earlier result is not overwritten.
    if (context->GetState() == CallContext::CallInProgress)
        context->SetFailure(outcome);
    return false;
}

void ClientProtocol::ProcessResponse(Message& response, EndPoint* endPoint)
{
    {
        TraceIndentScope indent(2);
        Trace(0);
    }
    SetCurrentCaller(endPoint);
    uint8_t flag = 0;
    uint32_t code = CallResult::Success;
    uint32_t callId = 0;
    response.Read(flag);
    // Only the failure form has a code between flag and call id. Reading it after a success flag
    // would consume the call id instead.
    if (flag == 0)
        response.Read(code);
    // Without a call id there is no context to fail, so the answer is dropped.
    if (!response.Read(callId))
        return;
    CallContextRegister* calls = CallContextRegister::GetCurrent();
    // A missing register and an unknown id both give null here, and dynamic_cast keeps null as
    // null, so the one test below covers them.
    CallContext* found = calls != nullptr ? calls->Find(callId) : nullptr;
    // Only a remote call sent from where this answer came may take it.
    ProtocolCallContext* context = dynamic_cast<ProtocolCallContext*>(found);
    if (context == nullptr || context->GetEndPoint() != endPoint)
        return;
    if (context->GetRequestProtocol() != GetProtocolId())
    {
        context->SetFailure(Result(CallResult::UnknownMethod));
        return;
    }
    // The top bit marks a failure code: 0x80010002 is passed on as it is, while a code of 5
    // becomes CallResult::Unknown.
    if (flag == 0)
    {
        // A failure never carries a success code to the caller.
        context->SetFailure(Result((code & 0x80000000u) != 0 ? code : uint32_t(CallResult::Unknown)));
        return;
    }
    uint32_t methodId = 0;
    if (!response.Read(methodId))
    {
        context->SetFailure(Result(CallResult::Unknown));
        return;
    }
    // The answer's method id is the request's plus 0x8000, compared in 16 bits: a call of method 1
    // expects 0x8001, and the reader below is given 1 again.
    if ((methodId & 0xFFFF) != ((context->GetRequestMethod() + ResponseBit) & 0xFFFF))
    {
        context->SetFailure(Result(CallResult::UnknownMethod));
        return;
    }
    bool read = false;
    // An exception from the generated reader fails this one call instead of unwinding into whoever
    // delivered the response.
    try
    {
        read = ReadResponse(response, uint16_t((methodId & 0xFFFF) - ResponseBit), context);
    }
    catch (const std::exception&)
    {
        context->SetFailure(Result(CallResult::Exception));
        return;
    }
    // A message error is reported as Unknown. A reader that returns false while the message has no
    // error is reported as UnknownMethod.
    if (!read || response.HasError())
    {
        context->SetFailure(Result(response.HasError() ? uint32_t(CallResult::Unknown) : uint32_t(CallResult::UnknownMethod)));
        return;
    }
    // Success comes last, once the reader has stored the out values, so a caller that sees it
    // finds them in place.
    context->SetSuccess(Result(CallResult::Success));
}

// The counters start under a placeholder because the id and name can be set after construction.
// The first dispatched request names them. The object owns all three.
ServerProtocol::ServerProtocol(uint32_t options)
    : Protocol(options),
      m_calls(new ("ServerProtocol", 0) PerfCounter(kUnnamed, Time::GetTime(), false, false)),
      m_requestTraffic(new ("ServerProtocol", 0) PerfCounter(kUnnamed, Time::GetTime(), false, false)),
      m_responseTraffic(new ("ServerProtocol", 0) PerfCounter(kUnnamed, Time::GetTime(), false, false))
{
}

ServerProtocol::~ServerProtocol()
{
    delete m_calls;
    delete m_requestTraffic;
    delete m_responseTraffic;
}

// The local static is built on the first call. The language guarantees a single construction even
// when requests dispatched without the kit lock arrive here together.
PerfCounter& ServerProtocol::NonBlockingRequests()
{
    static PerfCounter s_counter("Non Blocking Requests", Time::GetTime(), false, false);
    return s_counter;
}

PerfCounter& ServerProtocol::BlockingRequests()
{
    static PerfCounter s_counter("Blocking Requests", Time::GetTime(), false, false);
    return s_counter;
}

PerfCounter& ServerProtocol::SlowRequestsTotal()
{
    static PerfCounter s_counter("Slow Requests - Total", Time::GetTime(), false, false);
    return s_counter;
}

PerfCounter& ServerProtocol::SlowRequestsExecution()
{
    static PerfCounter s_counter("Slow Requests - Execution", Time::GetTime(), false, false);
    return s_counter;
}

// Runs once, on the first request, so a later change of name does not reach the counters. An
// unnamed protocol with id 3 gets "Protocol 3/Calls".
void ServerProtocol::NameCounters()
{
    String base;
    if (GetName().IsNull() || GetName() == kUnnamed)
        base.Format("Protocol %d", int32_t(GetProtocolId()));
    else
        base = GetName();
    String name;
    name.Format("%s/Calls", base.CStr());
    m_calls->SetName(name.CStr());
    name.Format("%s/RequestTraffic", base.CStr());
    m_requestTraffic->SetName(name.CStr());
    name.Format("%s/ResponseTraffic", base.CStr());
    m_responseTraffic->SetName(name.CStr());
    m_named = true;
}

// Outside a served call there is no current operation, and the result is dropped.
void ServerProtocol::SetOperationResult(const Result& result)
{
    if (CallProtocolMethodOperation* operation = GetCurrentOperation())
        operation->SetResult(result);
}

void ServerProtocol::DispatchRequest(Message& request, Message& body, bool& respond, EndPoint* endPoint)
{
    // T0 counts the wait for the kit lock too. The counters take the kit clock once each side.
    const uint64_t t0 = NowMilliseconds();
    uint64_t t1 = t0;
    const Time start = Time::GetTime();
    {
        ScopedCS hold(Core::GetCoreLock());
        // Tested and set under the lock, so that two first requests cannot both name the counters.
        if (!m_named)
            NameCounters();
        m_calls->Add(1, start);
        SetCurrentCaller(endPoint);
    }
    Core::PushSecurityContext(GetCallerPrincipalId(), GetCallerConnectionId());
    // A length error of a container fails this call alone; the caller's context is popped.
    auto dispatch = [&] {
        try
        {
            DispatchMethod(request, body, respond);
        }
        catch (const std::exception&)
        {
            // The dispatcher may have written part of an answer before it threw. The body is
            // emptied, and respond is forced on so that the failure is reported to the client.
            body.Reset();
            SetOperationResult(Result(CallResult::Exception));
            respond = true;
        }
    };
    if (TestOptions(DispatchWithoutLock))
    {
        NonBlockingRequests().Add(1, start);
        t1 = NowMilliseconds();
        dispatch();
    }
    else
    {
        ScopedCS hold(Core::GetCoreLock());
        // Taken once the lock is held, so execution time leaves out the wait. With 450 ms of
        // waiting and 100 ms of running, the total of 550 counts as slow but the execution does
        // not. Exactly 500 is not slow.
        t1 = NowMilliseconds();
        BlockingRequests().Add(1, start);
        dispatch();
    }
    const uint64_t end = NowMilliseconds();
    const bool slowTotal = end - t0 > SlowRequest;
    const bool slowExecution = end - t1 > SlowRequest;
    // A request without an end point has crossed no network, so its bytes are not counted.
    const bool traffic = TestOptions(RegisterWhenInitialized) && endPoint != nullptr;
    // The clock is read again only when a counter below will use the value.
    const Time finish = slowTotal || slowExecution || traffic ? Time::GetTime() : start;
    if (slowTotal)
        SlowRequestsTotal().Add(1, finish);
    if (slowExecution)
        SlowRequestsExecution().Add(1, finish);
    Core::PopSecurityContext();
    ScopedCS hold(Core::GetCoreLock());
    SetCurrentCaller(nullptr);
    // Overrides the dispatcher's choice, and does so before the traffic is counted, so a
    // suppressed response adds no bytes.
    if (TestOptions(NoResponse))
        respond = false;
    if (traffic)
    {
        // The 6 added to the response body matches the key, the success flag and the 32-bit call
        // id that precede it: 1 + 1 + 4 bytes.
        m_requestTraffic->Add(request.GetPayloadLength(), finish);
        if (respond)
            m_responseTraffic->Add(body.GetPayloadLength() + 6, finish);
    }
}
}  // namespace Ostrel
