/*
 * Runs a secure connect as a scheduler job that moves through a small state machine. Start queues
 * the job; RunStep gathers a ticket and the station URLs, connects with a sealed request and
 * checks the answer. While a remote call is outstanding the job is suspended, and OnCallCompleted
 * finds it by serial and makes it ready again. All of this runs under the core lock, which has to
 * be re-entrant, since Start holds it while the constructor takes it again. Finish hands the end
 * point and the result to the caller, and the destructor gives back what is left.
 */
#include "kit/Transport/Security/JobConnectSecureEndPoint.h"

#include <algorithm>
#include <cstring>

#include "kit/Calls/Core/CallContextRegister.h"
#include "kit/Core/Data/BitStream.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Core.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Threads/Scheduler.h"
#include "kit/Services/Base/AuthenticationClient.h"
#include "kit/Transport/Reliable/ConnectionManager.h"
#include "kit/Transport/Security/Credentials.h"
#include "kit/Transport/Reliable/EndPoint.h"
#include "kit/Transport/Security/KerberosAuthentication.h"
#include "kit/Transport/StreamManager.h"
#include "kit/Transport/Security/Ticket.h"
#include "kit/Transport/Security/TicketManager.h"

namespace Ostrel
{
namespace
{
// The jobs alive by serial, under the core lock: a call's completion finds its job by the serial
// it was given (never by a pointer a later job might reuse).
std::vector<std::pair<uint32_t, JobConnectSecureEndPoint*>>& LiveSecureJobs()
{
    static std::vector<std::pair<uint32_t, JobConnectSecureEndPoint*>> jobs;
    return jobs;
}

uint32_t NextSecureSerial()
{
    static uint32_t serial = 0;
    return ++serial;
}

CallContext* SecureCaller(uint32_t callId)
{
    CallContextRegister* calls = CallContextRegister::GetCurrent();
    return calls != nullptr ? calls->Find(callId) : nullptr;
}

// A station's plain "prudp" URL as the sealed one: the secure connect never goes in clear.
String SealedURLText(const String& text)
{
    // Compares the 7 characters up to the slash, so "prudp:/sid=1" becomes "prudps:/sid=1", while
    // a text that already starts with "prudps:/" differs at the sixth character and is returned as
    // it is.
    static const char plain[] = "prudp:/";
    if (strncmp(text.CStr(), plain, sizeof(plain) - 1) != 0)
        return text;
    return String("prudps:/") + String(text.CStr() + sizeof(plain) - 1);
}

// Null when a link between the client and the connection manager is absent. It is looked up again
// at each use, so a logout while the job is suspended shows as null and not as a stale pointer.
ConnectionManager* ConnectionsOf(const AuthenticationClient& client)
{
    Credentials* credentials = client.GetCredentials();
    StreamManager* manager = credentials != nullptr ? credentials->GetStreamManager() : nullptr;
    return manager != nullptr ? manager->GetConnectionManager() : nullptr;
}
}  // namespace

bool JobConnectSecureEndPoint::Start(CallContext* context, AuthenticationClient& client,
                                     SecureConnectionProtocolClient* connections, const StationURL& target,
                                     EndPoint** out, int32_t timeout)
{
    ScopedCS hold(Core::GetCoreLock());
    Core* core = Core::GetInstance();
    Scheduler* scheduler = core != nullptr ? core->GetScheduler() : nullptr;
    // The context is started last, so when an earlier test fails it has not been started and no
    // completion comes from here.
    if (context == nullptr || scheduler == nullptr || ConnectionsOf(client) == nullptr || !context->Start())
        return false;
    if (out != nullptr)
        *out = nullptr;
    // The job gets the call id, not the context pointer. The client has to outlive the job, and
    // out has to stay valid for as long as the context can be found by its id.
    auto* job = new ("JobConnectSecureEndPoint", 0)
        JobConnectSecureEndPoint(context->GetCallId(), client, connections, target, out, Time::DeadlineFromTimeout(timeout));
    if (!scheduler->Queue(job))
    {
        context->SetFailure(Result(CallRefused, "JobConnectSecureEndPoint", __LINE__));
        return false;
    }
    return true;
}

JobConnectSecureEndPoint::JobConnectSecureEndPoint(uint32_t callId, AuthenticationClient& client,
                                                   SecureConnectionProtocolClient* connections, const StationURL& target,
                                                   EndPoint** out, Time deadline)
    : Job("JobConnectSecureEndPoint"), m_serial(0), m_callId(callId), m_client(client), m_connections(connections),
      m_target(target), m_out(out), m_deadline(deadline)
{
    ScopedCS hold(Core::GetCoreLock());
    m_serial = NextSecureSerial();
    LiveSecureJobs().emplace_back(m_serial, this);
}

JobConnectSecureEndPoint::~JobConnectSecureEndPoint()
{
    // Once the entry is gone, a completion that arrives later finds no job for its serial and does
    // nothing.
    ScopedCS hold(Core::GetCoreLock());
    auto& jobs = LiveSecureJobs();
    jobs.erase(std::remove_if(jobs.begin(), jobs.end(), [this](const auto& entry) { return entry.second == this; }),
               jobs.end());
    if (m_ticket != nullptr)
        m_client.GetTicketManager().ReleaseTicket(m_ticket);
    GiveBackEndPoint();
    if (m_request != nullptr)
    {
        m_request->Wipe();
        m_request->Release();
    }
    if (m_response != nullptr)
        m_response->Release();
}

const char* JobConnectSecureEndPoint::GetStepName(uint32_t step)
{
    switch (step)
    {
    case StStartJob: return "StStartJob";
    case StRequestConnectionData: return "StRequestConnectionData";
    case StCheckConnectionData: return "StCheckConnectionData";
    case StPerformConnect: return "StPerformConnect";
    case StProcessConnectResult: return "StProcessConnectResult";
    case StCompleted: return "StCompleted";
    default: return "Unknown";
    }
}

void JobConnectSecureEndPoint::OnCallCompleted(CallContext*, uintptr_t serial)
{
    ScopedCS hold(Core::GetCoreLock());
    for (const auto& entry : LiveSecureJobs())
        if (entry.first == uint32_t(serial))
        {
            // A job that waits on two calls may get a completion when it is already ready or
            // running; only a suspended one is woken.
            if (entry.second->GetState() == JobState::Suspended)
                entry.second->SetReady();
            return;
        }
}

void JobConnectSecureEndPoint::Execute()
{
    ScopedCS hold(Core::GetCoreLock());
    // Steps that need no waiting follow one another in the same run; the loop ends when a step has
    // suspended or completed the job.
    while (GetState() == JobState::Running)
    {
        // A caller that gave its context up gets nothing; the job ends here.
        if (SecureCaller(m_callId) == nullptr)
        {
            m_step = StCompleted;
            CompleteNow();
            return;
        }
        RunStep();
    }
}

// Ends the job with one result. The end point is written to the caller's pointer before SetResult,
// because a completion handler on the context may read it as soon as the result is set. If the
// caller is gone, m_endPoint stays set and the destructor releases it.
void JobConnectSecureEndPoint::Finish(const Result& result)
{
    m_result = result;
    m_step = StCompleted;
    if (CallContext* caller = SecureCaller(m_callId))
    {
        if (result.IsSuccess())
        {
            if (m_out != nullptr)
                *m_out = m_endPoint;
            else
                m_endPoint->Release();
            m_endPoint = nullptr;
        }
        caller->SetResult(result);
    }
    CompleteNow();
}

// The field is cleared before the release, so a step and later the destructor can both call this
// without giving the use back twice.
void JobConnectSecureEndPoint::GiveBackEndPoint()
{
    if (m_endPoint == nullptr)
        return;
    EndPoint* endPoint = m_endPoint;
    m_endPoint = nullptr;
    endPoint->Release();
}

void JobConnectSecureEndPoint::RunStep()
{
    switch (m_step)
    {
    case StStartJob:
    {
        m_targetConnection = uint32_t(m_target.GetConnectionID());
        m_targetPrincipal = uint32_t(m_target.GetPrincipalID());
        // With address, port and stream id all present, the target itself becomes the one station
        // and the service is not asked. The connection id is not put on this URL but kept in the
        // record, and StPerformConnect adds it.
        if (!m_target.GetAddress().IsEmpty() && m_target.GetPort() != 0 && m_target.GetStreamID() != 0)
        {
            StationURL direct("prudps:/");
            direct.SetInetAddress(m_target.GetInetAddress());
            direct.SetStreamID(m_target.GetStreamID());
            const int32_t streamType = m_target.GetStreamType();
            if (streamType != 0)
                direct.SetStreamType(streamType);
            m_connectionData.push_back(ConnectionData{String(direct.CStr()), m_targetConnection});
        }
        if (m_targetConnection == 0 && m_targetPrincipal == 0)
            return Finish(Result(NoAddress, "JobConnectSecureEndPoint", __LINE__));
        m_step = StCheckConnectionData;
        return;
    }
    case StCheckConnectionData:
        // A connect needs both a station and a ticket. A target with an address and principal id
        // 1234 arrives with one record and no ticket, goes on to request the ticket alone, and
        // passes to the connect once that has come.
        m_step = m_targetPrincipal != 0 && !m_connectionData.empty() && m_ticket != nullptr ? StPerformConnect
                                                                                             : StRequestConnectionData;
        return;
    case StRequestConnectionData:
    {
        // A completion inside the start (loopback) makes the suspended job ready again.
        Suspend();
        Credentials* credentials = m_client.GetCredentials();
        // A call is sent only while its context is still Available, so coming back to this step
        // after one completion does not send it again.
        if (m_targetPrincipal != 0 && m_ticket == nullptr && m_ticketCall.GetState() == CallContext::Available)
        {
            m_ticketCall.AddCompletionHandler(&JobConnectSecureEndPoint::OnCallCompleted, m_serial, false, true);
            m_askedTicket = true;
            if (!m_client.GetTicketManager().AcquireTicket(&m_ticketCall, credentials->GetPrincipalId(), m_targetPrincipal,
                                                           &m_ticket))
            {
                SetRunning();
                return Finish(Result(CallRefused, "JobConnectSecureEndPoint", __LINE__));
            }
        }
        if (m_connectionData.empty() && m_connectionDataCall.GetState() == CallContext::Available)
        {
            m_askedConnectionData = true;
            m_connectionDataCall.AddCompletionHandler(&JobConnectSecureEndPoint::OnCallCompleted, m_serial, false, true);
            if (m_deadline.IsNull())
                m_connectionDataCall.SetDeadline(Time::DeadlineFromTimeout(int32_t(m_client.GetTimeout())));
            else
                m_connectionDataCall.SetDeadline(m_deadline);
            if (m_connections == nullptr ||
                !m_connections->CallRequestConnectionData(&m_connectionDataCall, m_targetConnection, m_targetPrincipal,
                                                          &m_connectionData))
            {
                SetRunning();
                return Finish(Result(CallRefused, "JobConnectSecureEndPoint", __LINE__));
            }
        }
        // One call may be done while the other still runs. The job then goes back to the check,
        // which returns here if something is missing, and this test makes it wait for the
        // remaining call.
        if (m_ticketCall.GetState() == CallContext::CallInProgress ||
            m_connectionDataCall.GetState() == CallContext::CallInProgress)
        {
            m_step = StCheckConnectionData;
            return;
        }
        // Nothing outstanding: whatever came is looked at once more, then the job gives up.
        SetRunning();
        if (m_targetPrincipal != 0 && !m_connectionData.empty() && m_ticket != nullptr)
        {
            m_step = StPerformConnect;
            return;
        }
        return Finish(Result(CallRefused, "JobConnectSecureEndPoint", __LINE__));
    }
    case StPerformConnect:
    {
        if (m_connectionData.empty())
            return Finish(Result(NoAddress, "JobConnectSecureEndPoint", __LINE__));
        BitStream request;
        if (!KerberosAuthentication::BuildConnectionRequest(request, m_client, *m_ticket, &m_checkValue))
            return Finish(Result(CallRefused, "JobConnectSecureEndPoint", __LINE__));
        if (m_request != nullptr)
        {
            m_request->Wipe();
            m_request->Release();
        }
        if (m_response != nullptr)
            m_response->Release();
        // The job keeps its own copy, because the stream is local to this step while the connect
        // goes on after it; the local bytes are wiped once copied.
        m_request = Buffer::Buffer_Copy(*request.GetBuffer());
        request.GetBuffer()->Wipe();
        m_response = new Buffer(ConnectionManager::AnswerSize);
        m_connectURLs.clear();
        for (const ConnectionData& record : m_connectionData)
        {
            StationURL url(SealedURLText(record.stationUrl));
            url.SetConnectionID(int32_t(record.connectionId));
            m_connectURLs.push_back(url);
        }
        // The next step is set and the job suspended before Connect, since a completion inside
        // that call wakes only a suspended job, and the next run has to find the result step.
        m_step = StProcessConnectResult;
        ConnectionManager* manager = ConnectionsOf(m_client);
        Suspend();
        m_connectCall.AddCompletionHandler(&JobConnectSecureEndPoint::OnCallCompleted, m_serial, false, true);
        // A null deadline is passed as -1. A deadline already passed is raised to 0 so that the
        // two cannot be confused: 250 left stays 250, and -30 becomes 0.
        const int32_t left = m_deadline.IsNull() ? -1 : std::max(0, Time::TimeoutUntilDeadline(m_deadline));
        if (manager == nullptr || !manager->Connect(&m_connectCall, m_request, m_response, m_connectURLs, &m_endPoint, left))
        {
            // The connect did not start, so the job is set running again and the loop goes
            // straight to the result step, which finishes with this m_result.
            SetRunning();
            m_result = Result(CallRefused, "JobConnectSecureEndPoint", __LINE__);
        }
        return;
    }
    case StProcessConnectResult:
    {
        if (!m_result.IsSuccess())
            return Finish(m_result);
        if (m_connectCall.GetState() != CallContext::CallSuccess || m_endPoint == nullptr)
        {
            GiveBackEndPoint();
            return Finish(Result(ConnectFailed, "JobConnectSecureEndPoint", __LINE__));
        }
        m_endPoint->SetPrincipalID(m_targetPrincipal);
        bool answered = false;
        {
            BitStream answer(m_response);
            answered = KerberosAuthentication::ValidateConnectionResponse(answer, m_checkValue);
        }
        if (!answered)
        {
            // The peer did not prove it holds the key: the connection is closed, not handed out
            // (a started disconnect gives the end point's use back when it ends).
            ConnectionManager* manager = ConnectionsOf(m_client);
            // The disconnect gets a context of its own, because the caller's is about to be
            // completed with the failure.
            CallContext* closing = new CallContext();
            if (manager != nullptr && manager->Disconnect(closing, m_endPoint))
                m_endPoint = nullptr;
            closing->Release();
            GiveBackEndPoint();
            return Finish(Result(WrongAnswer, "JobConnectSecureEndPoint", __LINE__));
        }
        return Finish(Result(Result::Success));
    }
    case StCompleted:
        CompleteNow();
        return;
    }
}
}  // namespace Ostrel
