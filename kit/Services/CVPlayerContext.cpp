/*
 * Runs the player's session from login to logout. A login, with the account's own name or as
 * guest, starts a job that fills the credentials; its completion handler then builds the service
 * clients on them and only afterwards marks the player logged in. Logout goes the other way: the
 * game record and the clients go before the credentials are given up. The client pointers are null
 * outside a session, and other code relies on that to tell whether a call can be made.
 */
#include "kit/Services/CVPlayerContext.h"

#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Core.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Records/EmbrinGame.h"
#include "kit/Services/AccountManagementClient.h"
#include "kit/Services/CVLobbyBinding.h"
#include "kit/Services/CompetitionClient.h"
#include "kit/Services/EmbrinProtocolClient.h"
#include "kit/Services/FriendsClient.h"
#include "kit/Services/MatchMakingClient.h"
#include "kit/Services/NATTraversalClient.h"
#include "kit/Transport/Security/Credentials.h"
#include "kit/Transport/Reliable/EndPoint.h"

namespace Ostrel
{
CVPlayerContext::~CVPlayerContext()
{
    // Harmless after an earlier logout: with no credentials Logout returns false, nothing is
    // waited for, and the clients are already null.
    LogoutAndWait();
}

void CVPlayerContext::LogoutAndWait()
{
    CallContext* context = new CallContext();
    // Waiting is right only after Logout returns true. Without credentials it returns false before
    // the context is handed to anything, so nothing would ever complete it.
    if (Logout(context))
        context->Wait(-1);
    context->Release();
    // Logout has already done this when it ran; the call matters when it returned false early, and
    // on null pointers it deletes nothing.
    DestroyClients();
}

bool CVPlayerContext::IsConnected() const
{
    const Credentials* credentials = m_services.GetCredentials();
    const EndPoint* secure = credentials != nullptr ? credentials->GetSecureEndPoint() : nullptr;
    // Asks the secure end point and not m_loggedIn, so the two can differ: after a dropped
    // connection the player may still count as logged in while this gives false.
    return secure != nullptr && secure->IsConnected();
}

uint32_t CVPlayerContext::GetPrincipalId() const
{
    return m_credentials != nullptr ? m_credentials->GetPrincipalId() : 0;
}

bool CVPlayerContext::Login(CallContext* context)
{
    return StartLogin(context, m_account.GetName(), m_account.GetPassword());
}

bool CVPlayerContext::LoginAsGuest(CallContext* context)
{
    CVLobbyBinding* binding = CVLobbyBinding::GetInstance();
    if (binding == nullptr)
        return false;
    // The guest password is the production entry's second credential; the first one serves as the
    // access key.
    return StartLogin(context, GuestName, binding->GetConnectionSettings().GetProduction().GetSecondCredential());
}

bool CVPlayerContext::CreateAccount(ProtocolCallContext* context)
{
    // This client exists only after a completed login, so an account is created from within a
    // session, for instance the guest's.
    if (m_accountManagement == nullptr)
        return false;
    // Holders found empty get their default records first.
    m_account.Public();
    m_account.Private();
    // A null password is sent as an empty string, so the client never receives a null pointer.
    const char* password = m_account.password.IsNull() ? "" : m_account.password.CStr();
    return m_accountManagement->CreateAccountWithCustomData(context, m_account.GetName(), password, 32,
                                                            m_account.accountData.email, &m_account.publicData,
                                                            &m_account.privateData);
}

bool CVPlayerContext::StartLogin(CallContext* context, const String& name, const String& password)
{
    CVLobbyBinding* binding = CVLobbyBinding::GetInstance();
    if (context == nullptr || binding == nullptr)
        return false;
    const ConnectionInfo& production = binding->GetConnectionSettings().GetProduction();
    // The login's job runs in a later dispatch, which needs the core lock: the completion handler
    // is in place before the login can end, and only on a login that started.
    ScopedCS hold(Core::GetCoreLock());
    // The login is given the address of m_credentials and fills it later, and the handler below
    // gets this object as a plain integer. The object must therefore stay alive until the login
    // has ended, which the caller can follow through the context.
    if (!m_services.Login(context, name, password.CStr(), production.GetHost(), production.GetPort(), &m_credentials,
                          nullptr))
        return false;
    context->AddCompletionHandler(&CVPlayerContext::OnLoginComplete, uintptr_t(this), false, false);
    return true;
}

void CVPlayerContext::OnLoginComplete(CallContext* context, uintptr_t self)
{
    CVPlayerContext* player = reinterpret_cast<CVPlayerContext*>(self);
    // After a failed or cancelled login nothing is built and m_loggedIn keeps its value.
    if (context->GetState() != CallContext::CallSuccess || player->m_credentials == nullptr)
        return;
    player->CreateClients();
    // Set last, so that whoever sees the flag true also finds the clients in place.
    player->m_loggedIn = true;
}

void CVPlayerContext::CreateClients()
{
    // A second login without a logout between would otherwise overwrite the old pointers and leak
    // those clients.
    DestroyClients();
    m_accountManagement = new AccountManagementClient();
    m_accountManagement->Bind(m_credentials);
    m_gameProtocol = new EmbrinProtocolClient();
    m_gameProtocol->SetProtocolId(EmbrinProtocol::ProtocolId);
    m_matchMaking = new MatchMakingClient();
    m_matchMaking->Bind(m_credentials);
    // The game protocol client gets no Bind of its own: it is registered with the match making
    // client, which is bound just before. DestroyClients has to undo this link while both objects
    // exist.
    m_matchMaking->RegisterProtocol(m_gameProtocol);
    // The game's own gatherings travel by their kind (a prototype already there stays).
    EmbrinGame* prototype = new EmbrinGame();
    // A refused prototype still belongs to this method; this is the usual case from the second
    // login on, when the first one is already registered.
    if (!MatchMakingClient::RegisterPrototype(prototype))
        delete prototype;
    // It takes the match making client by reference, so it must be destroyed before that client.
    m_competition = new CompetitionClient(*m_matchMaking);
    m_competition->Bind(m_credentials);
    m_friends = new FriendsClient();
    m_friends->Bind(m_credentials);
    m_natTraversal = new NATTraversalClient();
    m_natTraversal->Bind(m_credentials);
    // The station's NAT traversal engine gets the relay, echo and connection id now: without
    // them it probes nothing (a quick match's hosts would all stay unanswered).
    m_natTraversal->BindEndPoints();
    if (CVLobbyBinding* binding = CVLobbyBinding::GetInstance())
        m_services.RegisterNotificationHandler(binding->GetNotificationManager());
}

void CVPlayerContext::DestroyClients()
{
    // Notifications are cut off before the first client is deleted, so none is delivered to the
    // binding's manager halfway through.
    if (CVLobbyBinding* binding = CVLobbyBinding::GetInstance())
        m_services.UnregisterNotificationHandler(binding->GetNotificationManager());
    delete m_competition;
    m_competition = nullptr;
    // Unregistering needs both objects alive, so it stands ahead of either delete. Each pointer is
    // set to null after its delete, which makes repeated calls harmless.
    if (m_matchMaking != nullptr && m_gameProtocol != nullptr)
        m_matchMaking->UnregisterProtocol(m_gameProtocol);
    delete m_matchMaking;
    m_matchMaking = nullptr;
    delete m_natTraversal;
    m_natTraversal = nullptr;
    delete m_friends;
    m_friends = nullptr;
    delete m_accountManagement;
    m_accountManagement = nullptr;
    delete m_gameProtocol;
    m_gameProtocol = nullptr;
}

bool CVPlayerContext::Logout(CallContext* context)
{
    if (m_credentials == nullptr)
        return false;
    // The game record goes first, while the clients its pending calls were made through still
    // exist. It is dropped locally only; the service is not told that the player left the game.
    if (CVLobbyBinding* binding = CVLobbyBinding::GetInstance())
        binding->GetGameContext()->DeleteData();
    DestroyClients();
    // The credentials are handed over before the pointer is cleared. From then on GetPrincipalId
    // gives 0 and a second Logout returns false without touching its context.
    m_services.Logout(context, m_credentials);
    m_credentials = nullptr;
    m_loggedIn = false;
    return true;
}
}  // namespace Ostrel
