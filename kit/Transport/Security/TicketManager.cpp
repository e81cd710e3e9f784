#include "kit/Transport/Security/TicketManager.h"

#include <algorithm>
#include <cstring>

#include "kit/Calls/Core/CallContext.h"
#include "kit/Calls/Core/CallContextRegister.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Core.h"
#include "kit/Core/Threads/Job.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Result.h"
#include "kit/Core/Threads/Scheduler.h"
#include "kit/Core/Time.h"
#include "kit/Plugins/KerberosEncryption.h"
#include "kit/Plugins/Key.h"
#include "kit/Services/Base/AuthenticationClient.h"
#include "kit/Services/Base/TicketGrantingProtocol.h"
#include "kit/Transport/Security/Ticket.h"

namespace Ostrel
{
TicketManager::~TicketManager()
{
    for (auto& entry : m_tickets)
        entry.second->Release();
    m_tickets.clear();
}

Ticket* TicketManager::FindTicket(uint32_t target) const
{
    const auto found = m_tickets.find(target);
    return found != m_tickets.end() ? found->second : nullptr;
}

void TicketManager::StoreTicket(uint32_t target, Ticket* ticket)
{
    if (ticket == nullptr)
    {
        const auto found = m_tickets.find(target);
        if (found != m_tickets.end())
        {
            found->second->Release();
            m_tickets.erase(found);
        }
        return;
    }
    Ticket*& slot = m_tickets[target];
    if (slot == ticket)
        return;
    if (slot != nullptr)
        slot->Release();
    slot = ticket;
}

Ticket* TicketManager::AcceptTicketResponse(const Buffer& sealedResponse, uint32_t source, uint32_t requestedTarget)
{
    if (m_client == nullptr)
        return nullptr;
    Buffer plain(sealedResponse.GetLength());
    TicketResponse response;
    const bool opened = m_client->GetEncryption().Decrypt(sealedResponse, plain) && response.Read(plain);
    plain.Wipe();
    if (!opened || response.target != requestedTarget)
        return nullptr;
    Ticket* ticket = new ("Ticket", 0) Ticket(response.blob, source, response.target, response.sessionKey);
    response.blob.Wipe();
    response.sessionKey.Clear();
    if (ticket == nullptr)
        return nullptr;
    StoreTicket(response.target, ticket);
    ticket->AddRef();
    return ticket;
}

void TicketManager::ReleaseTicket(Ticket* ticket)
{
    if (ticket == nullptr)
        return;
    const auto found = m_tickets.find(ticket->GetTargetPrincipalId());
    const bool mapped = found != m_tickets.end() && found->second == ticket;
    if (mapped && ticket->GetRefCount() == 2)
    {
        // The user's reference and then the map's: the ticket goes.
        m_tickets.erase(found);
        ticket->Release();
    }
    ticket->Release();
}
}  // namespace Ostrel

// ---------------------------------------------------------------------------------------------
// The login and ticket jobs.

namespace Ostrel
{
namespace
{
constexpr uint32_t kConnectionFailure = 0x80030001;
constexpr uint32_t kCallNotStarted = 0x8001000D;
constexpr uint32_t kDerivationNotStarted = 0x80010001;
constexpr uint32_t kEncryptionFailure = 0x8003006A;
constexpr uint32_t kInvalidPassword = 0x80030065;
constexpr uint32_t kTicketOutcome = 0x00010001;

// A job that reports to its caller's call context, found by its id (a caller that gave up is
// told nothing and gets no outputs).
class JobTicketManagerCall : public StepSequenceJob
{
public:
    JobTicketManagerCall(const char* name, uint32_t callId, TicketManager* manager)
        : StepSequenceJob(name), m_callId(callId), m_manager(manager)
    {
    }

protected:
    AuthenticationClient* Client() const { return m_manager->GetClient(); }
    // Completes the job, then the caller's context with the outputs.
    void Finish(uint32_t state, uint32_t code)
    {
        CompleteNow();
        CallContextRegister* calls = CallContextRegister::GetCurrent();
        CallContext* context = calls != nullptr ? calls->Find(m_callId) : nullptr;
        Deliver(context != nullptr);
        if (context != nullptr)
            context->SetState(state, Result(code), true);
    }
    // The outputs, or (not delivered) what the job must give back instead.
    virtual void Deliver(bool delivered) = 0;
    // The next step once the call completes: at once when it already has (a loopback call
    // completes inside its own start), else when its completion resumes the job.
    void ContinueAfter(CallContext& call, const Step& next)
    {
        if (call.IsFinished())
        {
            SetStep(next);
            return;
        }
        ContinueOnCompletion(&call, new Step(next));
        Suspend();
    }
    // The caller's protocol-10 call on the client's end point, with its time-out.
    bool Bind(ProtocolCallContext& call) const
    {
        AuthenticationClient* client = Client();
        if (client == nullptr || !client->IsReady())
            return false;
        client->GetProtocol()->SetEndPoint(client->GetProtocolEndPoint());
        call.SetTimeout(client->GetTimeout());
        // An unanswered call expires (the register fails it) instead of holding the job forever.
        call.SetDeadline(Time::DeadlineFromTimeout(int32_t(std::min<uint32_t>(client->GetTimeout(), 0x7FFFFFFFu))));
        return true;
    }

    uint32_t m_callId;
    TicketManager* m_manager;
};

class JobTicketManagerLogin : public JobTicketManagerCall
{
public:
    JobTicketManagerLogin(uint32_t callId, TicketManager* manager, Result* loginResult, const String& userName,
                          const char* password, uint32_t* principalId, LoginConnectionData* connection,
                          String* returnMessage, const Buffer& loginData)
        : JobTicketManagerCall("JobTicketManagerLogin", callId, manager),
          m_userName(userName),
          m_password(uint32_t(strlen(password)) + 1),
          m_principalOut(principalId),
          m_connectionOut(connection),
          m_messageOut(returnMessage),
          m_loginResultOut(loginResult),
          m_ticket(1024)
    {
        m_password.WriteAt(password, uint32_t(strlen(password)) + 1, 0);
        m_loginData.Assign(loginData);
        SetStep(Step::Of(&JobTicketManagerLogin::InitiateLogin, "JobTicketManagerLogin::InitiateLogin"));
    }
    ~JobTicketManagerLogin() override
    {
        m_password.Wipe();
        m_loginData.Wipe();
        m_ticket.Wipe();
        m_key.Clear();
    }

private:
    void InitiateLogin()
    {
        if (!Bind(m_call))
            return Finish(CallContext::CallFailure, kConnectionFailure);
        // LoginEx when extra login data was given.
        TicketGrantingProtocolClient* protocol = Client()->GetProtocol();
        const bool sent = m_loginData.GetLength() != 0
                              ? protocol->CallLoginEx(&m_call, m_userName, m_loginData, &m_loginResult, &m_principal,
                                                      &m_ticket, &m_connection, &m_message)
                              : protocol->CallLogin(&m_call, m_userName, &m_loginResult, &m_principal, &m_ticket,
                                                    &m_connection, &m_message);
        if (!sent)
            // A call that failed at once (served here) carries its own result.
            return Finish(CallContext::CallFailure, m_call.GetState() == CallContext::CallFailure
                                                        ? m_call.GetResult().GetReturnCode()
                                                        : kCallNotStarted);
        ContinueAfter(m_call, Step::Of(&JobTicketManagerLogin::ProcessLoginResult, "JobTicketManagerLogin::ProcessLoginResult"));
    }
    void ProcessLoginResult()
    {
        if (m_call.GetState() != CallContext::CallSuccess)
            return Finish(CallContext::CallFailure, m_call.GetResult().GetReturnCode());
        if (!m_loginResult.IsSuccess())
            return Finish(m_call.GetState(), m_call.GetResult().GetReturnCode());
        SetStep(Step::Of(&JobTicketManagerLogin::DeriveKey, "JobTicketManagerLogin::DeriveKey"));
    }
    void DeriveKey()
    {
        const char* password = reinterpret_cast<const char*>(m_password.GetContent());
        SetStep(Step::Of(&JobTicketManagerLogin::ValidateKey, "JobTicketManagerLogin::ValidateKey"));
        if (GetUseThreads())
        {
            KerberosEncryption::DeriveKey(m_key, m_principal, password);
            return;
        }
        m_derivation.SetTimeout(Client()->GetTimeout());
        m_asynchronous = true;
        if (!KerberosEncryption::DeriveKeyAsync(&m_derivation, m_principal, password, &m_key))
            return Finish(CallContext::CallFailure, kDerivationNotStarted);
        ContinueAfter(m_derivation, Step::Of(&JobTicketManagerLogin::ValidateKey, "JobTicketManagerLogin::ValidateKey"));
    }
    void ValidateKey()
    {
        m_password.Wipe();
        if (m_asynchronous && m_derivation.GetState() != CallContext::CallSuccess)
            return Finish(m_derivation.GetState(), m_derivation.GetResult().GetReturnCode());
        AuthenticationClient* client = Client();
        Buffer plain(m_ticket.GetLength());
        const bool opened = client->GetEncryption().SetKey(m_key) && client->GetEncryption().Decrypt(m_ticket, plain);
        plain.Wipe();
        m_key.Clear();
        if (!opened)
        {
            m_loginResult = Result(kInvalidPassword);
            return Finish(CallContext::CallSuccess, kEncryptionFailure);
        }
        Finish(m_call.GetState(), kTicketOutcome);
    }
    void Deliver(bool delivered) override
    {
        m_password.Wipe();
        // Only an answered login has outputs.
        if (!delivered || m_call.GetState() != CallContext::CallSuccess)
            return;
        if (m_loginResultOut != nullptr)
            *m_loginResultOut = m_loginResult;
        if (m_principalOut != nullptr)
            *m_principalOut = m_principal;
        if (m_connectionOut != nullptr)
            *m_connectionOut = m_connection;
        if (m_messageOut != nullptr)
            *m_messageOut = m_message;
    }

    String m_userName;
    Buffer m_password;
    Buffer m_loginData;
    uint32_t* m_principalOut;
    LoginConnectionData* m_connectionOut;
    String* m_messageOut;
    Result* m_loginResultOut;
    ProtocolCallContext m_call;
    CallContext m_derivation;
    bool m_asynchronous = false;
    Key m_key;
    Result m_loginResult;
    uint32_t m_principal = 0;
    Buffer m_ticket;
    LoginConnectionData m_connection;
    String m_message;
};

class JobTicketManagerAcquireTicket : public JobTicketManagerCall
{
public:
    JobTicketManagerAcquireTicket(uint32_t callId, TicketManager* manager, uint32_t source, uint32_t target, Ticket** out)
        : JobTicketManagerCall("JobTicketManagerAcquireTicket", callId, manager),
          m_source(source),
          m_target(target),
          m_out(out),
          m_response(1024)
    {
        if (m_out != nullptr)
            *m_out = nullptr;
        SetStep(Step::Of(&JobTicketManagerAcquireTicket::PrepareCall, "JobTicketManagerAcquireTicket::PrepareCall"));
    }
    ~JobTicketManagerAcquireTicket() override
    {
        if (m_ticket != nullptr)
            m_manager->ReleaseTicket(m_ticket);
        m_response.Wipe();
    }

private:
    void PrepareCall()
    {
        if (Ticket* held = m_manager->FindTicket(m_target))
        {
            held->AddRef();
            m_ticket = held;
            return Finish(CallContext::CallSuccess, kTicketOutcome);
        }
        if (!Bind(m_call) ||
            !Client()->GetProtocol()->CallRequestTicket(&m_call, m_source, m_target, &m_result, &m_response))
            return Finish(CallContext::CallFailure, kTicketOutcome);
        ContinueAfter(m_call, Step::Of(&JobTicketManagerAcquireTicket::ProcessResponse,
                                       "JobTicketManagerAcquireTicket::ProcessResponse"));
    }
    void ProcessResponse()
    {
        if (m_call.GetState() != CallContext::CallSuccess)
            return Finish(m_call.GetState(), kTicketOutcome);
        // An answer that does not open, is short, or names another target stores nothing.
        m_ticket = m_manager->AcceptTicketResponse(m_response, m_source, m_target);
        m_response.Wipe();
        Finish(m_ticket != nullptr ? CallContext::CallSuccess : CallContext::CallFailure, kTicketOutcome);
    }
    void Deliver(bool delivered) override
    {
        if (!delivered || m_out == nullptr)
            return;
        // The caller takes the job's reference.
        *m_out = m_ticket;
        m_ticket = nullptr;
    }

    uint32_t m_source;
    uint32_t m_target;
    Ticket** m_out;
    Ticket* m_ticket = nullptr;
    ProtocolCallContext m_call;
    Result m_result;
    Buffer m_response;
};

// Starts the context and queues the job under the core lock; a job that cannot be queued fails
// the call it started.
bool QueueTicketJob(CallContext* context, StepSequenceJob* job)
{
    Core* core = Core::GetInstance();
    Scheduler* scheduler = core != nullptr ? core->GetScheduler() : nullptr;
    if (job == nullptr || scheduler == nullptr || !scheduler->Queue(job))
    {
        if (job != nullptr)
            job->Release();
        context->SetFailure(Result(Result::Failure));
        return false;
    }
    return true;
}

bool CanStart(CallContext* context)
{
    Core* core = Core::GetInstance();
    return context != nullptr && core != nullptr && core->GetScheduler() != nullptr && context->Start();
}
}  // namespace

bool TicketManager::Login(CallContext* context, Result* loginResult, const String& userName, const char* password,
                          uint32_t* principalId, LoginConnectionData* connection, String* returnMessage,
                          const DataHolder* loginData)
{
    ScopedCS hold(Core::GetCoreLock());
    // The extra data goes in its wire form: the caller's holder need not outlive the call.
    Buffer encoded;
    if (password == nullptr || (loginData != nullptr && !TicketGrantingProtocolClient::EncodeLoginData(*loginData, encoded)) ||
        !CanStart(context))
        return false;
    const bool queued = QueueTicketJob(context, new ("JobTicketManagerLogin", 0) JobTicketManagerLogin(
                                                    context->GetCallId(), this, loginResult, userName, password,
                                                    principalId, connection, returnMessage, encoded));
    encoded.Wipe();
    return queued;
}

bool TicketManager::AcquireTicket(CallContext* context, uint32_t source, uint32_t target, Ticket** out)
{
    ScopedCS hold(Core::GetCoreLock());
    if (!CanStart(context))
        return false;
    if (m_client != nullptr)
        context->SetTimeout(m_client->GetTimeout());
    return QueueTicketJob(context, new ("JobTicketManagerAcquireTicket", 0) JobTicketManagerAcquireTicket(
                                       context->GetCallId(), this, source, target, out));
}
}  // namespace Ostrel
