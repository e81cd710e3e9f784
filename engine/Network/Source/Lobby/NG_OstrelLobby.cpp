/*
 * Drives the online lobby as a state machine: callers queue a state, and each Update first
 * performs the queued transition and then polls whichever state is current. A host goes from the
 * public URL fetch through creation and URL registration to InLobby, while a client copies the
 * host's URLs, probes them, connects and asks to be admitted. The fetch, the creation and the
 * probe share one kit call context, so it has to be waited out or cancelled and reset before
 * another call uses it. Kit access goes through an ngOstrelKit object that can be replaced, and
 * its accessors give empty defaults while there is no kit host. Results reach the game through the
 * create, join and lobby-ended callbacks, the state listeners and posted errors.
 */
#include "Network/Lobby/NG_OstrelLobby.h"

#include <arpa/inet.h>

#include <cstring>

#include "Network/Accounts/NG_UserAccounts.h"
#include "Network/Lobby/NG_LobbyMessages.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_Trace.h"
#include "Network/Peers/NG_PeerList.h"
#include "Network/Peers/NG_RudpInterface.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_Time.h"

#include "kit/ClientUI/Embrin.h"
#include "kit/ClientUI/Foundation/UIPage.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Core.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Time.h"
#include "kit/Services/CVLobbyBinding.h"
#include "kit/Services/LobbyNetworkHelpers.h"

namespace
{
constexpr int32_t kStreamType = 3;
// Kit UI pages the initialised state looks at.
constexpr int32_t kPageConnectionError = 4004;
constexpr int32_t kPageMultiplayer = 4005;
constexpr int32_t kPageExternal = 4039;
constexpr int32_t kPageError = 4040;
// These ids lie above kPageMultiplayer, so the range test alone would let them start a fetch. They
// only hold back a new fetch; one already running goes on while such a page is shown.
constexpr int32_t kAccountPages[] = {4011, 4012, 4013, 4014, 4016, 4017, 4018};
// The online flow's actions are kit action ids less 2000.
constexpr uint32_t kKitActionBase = 2000;

// The hooks are process-wide and unsynchronised: each lobby sees the same ones, and null means not
// installed.
bool (*s_quittingHook)() = nullptr;
bool (*s_uiActionHook)(int32_t) = nullptr;
bool (*s_uiPageHook)(int32_t&) = nullptr;
bool (*s_createLeaderboardManager)() = nullptr;
void (*s_destroyLeaderboardManager)() = nullptr;

ngLobbyServerSettings& HeldSettings()
{
    // Built once, on first use, so no other static object has to be constructed before it. Later
    // changes stay for the life of the process and are seen by lobbies created afterwards.
    static ngLobbyServerSettings settings = [] {
        ngLobbyServerSettings defaults;
        defaults.port = ngOstrelLobby::DefaultServerPort;
        ngLobbyServerSettings::Copy(defaults.firstCredential, "k2mqz");
        ngLobbyServerSettings::Copy(defaults.secondCredential, "r3kwmpzoqla");
        return defaults;
    }();
    return settings;
}

ngOstrelLobbyLimits& HeldLimits()
{
    static ngOstrelLobbyLimits limits;
    return limits;
}

ngSystem* OnlineSystem()
{
    return ngSystem::GetInstance();
}

bool OnlineIsHost()
{
    // With no network system the answer is false, so callers take the client path.
    const ngSystem* system = OnlineSystem();
    return system != nullptr && system->IsHost();
}

void OnlineSetHost(bool host)
{
    if (ngSystem* system = OnlineSystem())
        system->SetHost(host);
}

void OnlineResetSystem()
{
    if (ngSystem* system = OnlineSystem())
        system->Reset();
}

ngRudpInterface* OnlineTransport()
{
    return ngRudpInterface::GetInstance();
}

uint16_t OnlineLocalPort()
{
    const ngRudpInterface* transport = OnlineTransport();
    return transport != nullptr ? transport->GetLocalPort() : 0;
}

// The length of a text of at most the bound; -1 when it is longer (or has no terminator within
// the bound and its terminator).
int32_t BoundedLength(const char* text)
{
    if (text == nullptr)
        return 0;
    // The bound is inclusive because the terminator may sit just after the last allowed character:
    // a text of exactly MaxTextLength characters returns that length, and one character more
    // returns -1. At most MaxTextLength + 1 characters are read.
    for (size_t i = 0; i <= ngLobbyServerSettings::MaxTextLength; ++i)
        if (text[i] == '\0')
            return int32_t(i);
    return -1;
}

// An IPv4 address text to network order; false for a text that is no dotted quad.
bool ParseAddress(const char* text, uint32_t& address)
{
    in_addr parsed{};
    // inet_pton returns 1 only for a well-formed address and does not resolve host names. On
    // failure the caller's address is left untouched, which lets callers try several texts into
    // the same variable.
    if (text == nullptr || inet_pton(AF_INET, text, &parsed) != 1)
        return false;
    address = parsed.s_addr;
    return true;
}

// Holds the kit's lock for a scope, so that several kit calls in a row see one consistent state
// and early returns still release it. Copying is forbidden because a copy would unlock a second
// time. The kit must outlive the guard and must not be replaced while it is held.
struct KitLock
{
    explicit KitLock(ngOstrelKit& kit) : m_kit(kit) { m_kit.Lock(); }
    ~KitLock() { m_kit.Unlock(); }
    KitLock(const KitLock&) = delete;
    KitLock& operator=(const KitLock&) = delete;
    ngOstrelKit& m_kit;
};
}  // namespace

// The real kit.

ngOstrelKit::~ngOstrelKit()
{
    DestroyHost();
}

bool ngOstrelKit::CreateHost(const ngLobbyServerSettings& settings)
{
    // Drops an earlier host first, so initialising twice neither leaks it nor leaves two alive.
    DestroyHost();
    m_host = new Ostrel::Embrin(Ostrel::String(settings.host), settings.port,
                                Ostrel::String(settings.firstCredential), Ostrel::String(settings.secondCredential));
    return m_host != nullptr;
}

void ngOstrelKit::DestroyHost()
{
    delete m_host;
    // Clearing the pointer makes a second call harmless, since deleting null does nothing, and it
    // switches the accessors below to their empty answers.
    m_host = nullptr;
}

int32_t ngOstrelKit::GetCurrentPageId()
{
    // The hook is asked before the kit and without taking the core lock. Its page counts only when
    // it returns true; otherwise the kit's own flow is asked.
    if (int32_t page = 0; s_uiPageHook != nullptr && s_uiPageHook(page))
        return page;
    Ostrel::ScopedCS hold(Ostrel::Core::GetCoreLock());
    Ostrel::UIFlow* flow = Ostrel::UIFlow::GetInstance();
    const Ostrel::UIPage* page = flow != nullptr ? flow->GetCurrentPage() : nullptr;
    // No page is reported as 0. That is below kPageMultiplayer, so the initialised state neither
    // starts a fetch nor keeps one going without a page.
    return page != nullptr ? int32_t(page->GetId()) : 0;
}

void ngOstrelKit::ExecuteUiAction(int32_t action)
{
    if (s_uiActionHook != nullptr)
    {
        // An installed hook replaces the kit's flow completely: its return value is not looked at
        // and the action is not passed on.
        s_uiActionHook(action);
        return;
    }
    Ostrel::ScopedCS hold(Ostrel::Core::GetCoreLock());
    // Callers use the online flow's numbering, so action 5 reaches the kit as 2005. Without a flow
    // the action is dropped.
    if (Ostrel::UIFlow* flow = Ostrel::UIFlow::GetInstance())
        flow->ExecuteAction(uint32_t(action) + kKitActionBase);
}

void ngOstrelKit::Lock()
{
    Ostrel::Core::GetCoreLock().Enter();
}

void ngOstrelKit::Unlock()
{
    Ostrel::Core::GetCoreLock().Leave();
}

bool ngOstrelKit::RegisterNATAdapter()
{
    ngRudpInterface* transport = OnlineTransport();
    ngNATTransportAdapter* adapter = transport != nullptr ? transport->GetNATAdapter() : nullptr;
    return adapter != nullptr && Ostrel::RegisterNATTransportAdapter(kStreamType, adapter);
}

void ngOstrelKit::UnregisterNATAdapter()
{
    Ostrel::UnregisterNATTransportAdapter(kStreamType);
}

bool ngOstrelKit::StartPublicUrlFetch(Ostrel::CallContext& context)
{
    return Ostrel::StartPublicURLDiscovery(&context, kStreamType);
}

bool ngOstrelKit::GetPublicUrl(Ostrel::StationURL& url)
{
    return Ostrel::GetStationURL(kStreamType, &url);
}

std::vector<std::string> ngOstrelKit::GetLocalAddresses()
{
    const ngRudpInterface* transport = OnlineTransport();
    const ngNATTransportAdapter* adapter = transport != nullptr ? transport->GetNATAdapter() : nullptr;
    return adapter != nullptr ? adapter->GetLocalAddresses() : std::vector<std::string>();
}

uint32_t ngOstrelKit::GetPrincipalId()
{
    // The binding is looked up afresh on each call rather than kept, because it goes away with the
    // host. The accessors that follow use the same pattern.
    Ostrel::CVLobbyBinding* binding = m_host != nullptr ? m_host->GetLobbyBinding() : nullptr;
    return binding != nullptr ? binding->GetPlayerContext()->GetPrincipalId() : 0;
}

std::string ngOstrelKit::GetPlayerName()
{
    Ostrel::CVLobbyBinding* binding = m_host != nullptr ? m_host->GetLobbyBinding() : nullptr;
    const Ostrel::String* name = binding != nullptr ? binding->GetPlayerContext()->GetPlayerName() : nullptr;
    // The name is copied out, so the caller's string does not depend on the kit's object. A
    // missing binding or name gives an empty string.
    return name != nullptr ? std::string(name->CStr()) : std::string();
}

void ngOstrelKit::RegisterLocalUrl(const Ostrel::StationURL& url)
{
    if (Ostrel::CVLobbyBinding* binding = m_host != nullptr ? m_host->GetLobbyBinding() : nullptr)
        binding->GetGameContext()->RegisterLocalURL(url);
}

void ngOstrelKit::GetHostUrls(Ostrel::StationURLList& urls)
{
    // Cleared before the lookup, so that without a binding the caller gets an empty list and not
    // its old contents.
    urls.clear();
    if (Ostrel::CVLobbyBinding* binding = m_host != nullptr ? m_host->GetLobbyBinding() : nullptr)
        urls = binding->GetGameContext()->GetHostURLs();
}

bool ngOstrelKit::IsGameOwner()
{
    Ostrel::CVLobbyBinding* binding = m_host != nullptr ? m_host->GetLobbyBinding() : nullptr;
    return binding != nullptr && binding->GetGameContext()->IsOwner();
}

uint32_t ngOstrelKit::GetGatheringId()
{
    Ostrel::CVLobbyBinding* binding = m_host != nullptr ? m_host->GetLobbyBinding() : nullptr;
    // PollSessionHost reads 0 as a game that is not registered yet and asks again on a later
    // update.
    return binding != nullptr ? binding->GetGameContext()->GetGatheringId() : 0;
}

bool ngOstrelKit::SetSelfAsSessionHost()
{
    Ostrel::CVLobbyBinding* binding = m_host != nullptr ? m_host->GetLobbyBinding() : nullptr;
    return binding != nullptr && binding->GetGameContext()->SetSelfAsSessionHost();
}

void ngOstrelKit::OpenParticipation()
{
    if (Ostrel::CVLobbyBinding* binding = m_host != nullptr ? m_host->GetLobbyBinding() : nullptr)
        binding->GetGameContext()->OpenParticipation();
}

void ngOstrelKit::CloseParticipation()
{
    if (Ostrel::CVLobbyBinding* binding = m_host != nullptr ? m_host->GetLobbyBinding() : nullptr)
        binding->GetGameContext()->CloseParticipation();
}

bool ngOstrelKit::GetGameFlag()
{
    Ostrel::CVLobbyBinding* binding = m_host != nullptr ? m_host->GetLobbyBinding() : nullptr;
    return binding != nullptr && binding->GetGameContext()->IsActive();
}

bool ngOstrelKit::ProbeUrls(Ostrel::CallContext& context, Ostrel::URLProbeList& list, int32_t timeoutMs)
{
    return Ostrel::URLProber::ProbeURLs(&context, &list, timeoutMs);
}

void ngOstrelKit::OnNetworkLost()
{
    if (Ostrel::CVLobbyBinding* binding = m_host != nullptr ? m_host->GetLobbyBinding() : nullptr)
        binding->AbortConnections();
}

// The initialised state.

void ngOstrelInitialisedLobbyState::OnEnter()
{
    OnlineSetHost(false);
}

// Follows the kit's page: a suitable multiplayer page starts the public URL fetch, later updates
// poll it, and leaving those pages abandons it. The page is read once, so the start and stop
// decisions of one update agree.
void ngOstrelInitialisedLobbyState::Update(float)
{
    const int32_t page = m_lobby.GetKit().GetCurrentPageId();
    const bool external = page == kPageExternal;
    const bool errorPage = page == kPageError || page == kPageConnectionError;
    bool accountPage = false;
    for (int32_t id : kAccountPages)
        accountPage = accountPage || page == id;
    switch (m_step)
    {
    case Idle:
        // Page 4020 starts a fetch, while 4011 (account), 4039 (external) and 4040 (error) do not.
        // Page 4004 already fails the range test.
        if (page >= kPageMultiplayer && !external && !errorPage && !accountPage)
            StartFetch();
        break;
    case Fetching: PollNetworkAddress(); break;
    case Failed:
    {
        const ngSystem* system = OnlineSystem();
        const ngErrorManager* errors = system != nullptr ? system->GetErrorManager() : nullptr;
        // This step is polled on each update, so the error is posted only while the manager holds
        // none. Without the check the same failure would be posted again and again.
        if (errors != nullptr && !errors->HasErrors())
            m_lobby.PostError(ngErrorID_Service_OperationError);
        break;
    }
    default: break;
    }
    // Checked after the switch, so a step changed in this same update is covered too. Going below
    // the multiplayer pages returns the step to Idle, which allows a fresh attempt later; account
    // and error pages leave a running or acquired fetch alone.
    if (m_step > Idle && (page < kPageMultiplayer || external))
        StopFetch();
}

void ngOstrelInitialisedLobbyState::StartFetch()
{
    // The context may still hold another call or its result, so it is emptied before the deadline
    // is set and the new call is started on it.
    m_lobby.WaitAndResetCall();
    m_context.SetDeadline(Ostrel::Time::DeadlineFromTimeout(FetchTimeoutMs));
    m_lobby.GetKit().RegisterNATAdapter();
    // Set before the start is attempted, so that the failure branch below can overwrite it with
    // Failed.
    m_step = Fetching;
    // A fetch that cannot start fails as a fetch that failed.
    if (!m_lobby.GetKit().StartPublicUrlFetch(m_context) && m_context.GetState() != Ostrel::CallContext::CallSuccess)
    {
        crLog_Warning("StartFetch() could not start fetching the public URL\n");
        m_step = Failed;
    }
}

void ngOstrelInitialisedLobbyState::PollNetworkAddress()
{
    switch (m_context.GetState())
    {
    case Ostrel::CallContext::CallSuccess: m_step = Acquired; break;
    case Ostrel::CallContext::CallFailure:
    case Ostrel::CallContext::CallCancelled:
        crLog_Warning("PollNetworkAddress() CALL_FAILED contextResult=[0x%x]\n",
                      unsigned(m_context.GetResult().GetReturnCode()));
        m_step = Failed;
        break;
    default:
        // A call past its deadline with nothing heard is cancelled and counts as failed.
        if (m_context.GetState() == Ostrel::CallContext::CallInProgress && !m_context.GetDeadline().IsNull() &&
            Ostrel::Time::GetTime().GetValue() >= m_context.GetDeadline().GetValue())
        {
            crLog_Warning("PollNetworkAddress() timed out\n");
            // False means no further waiting: the deadline has passed already, so the call is
            // cancelled at once and the shared context becomes free.
            m_lobby.WaitAndResetCall(false);
            m_step = Failed;
        }
        break;
    }
}

// Undoes StartFetch. The step returns to Idle, so a new fetch is needed before RegisterLocalUrl is
// allowed to run, and the adapter registered for the fetch is taken out again.
void ngOstrelInitialisedLobbyState::StopFetch()
{
    m_step = Idle;
    m_lobby.GetKit().UnregisterNATAdapter();
}

// The creating state.

void ngOstrelCreatingLobbyState::Update(float)
{
    // Entered on the way to another state (a failed fetch queued Uninitialised): the call context
    // still holds the fetch's outcome, not the creation's.
    if (m_lobby.GetQueuedState() != ngLobbyState_CreatingGame)
        return;
    switch (m_context.GetState())
    {
    case Ostrel::CallContext::Available:
    case Ostrel::CallContext::CallSuccess:
        // Creation takes one step per update: step 0 checks the public URL and registers this
        // machine's URLs, step 1 becomes host and announces the game, and step 2 matches neither
        // branch. Entering Initialised sets the step back to 0 for the next game.
        if (m_step == 0)
        {
            // A game created before the public URL was ever fetched (the kit UI never reached a
            // logged-in page) could be reached by nobody: it fails as a creation that failed.
            if (m_lobby.GetInitialisedState().GetStep() != ngOstrelInitialisedLobbyState::Acquired)
            {
                crLog_Warning("ngOstrelCreatingLobbyState: no public URL was acquired; the game cannot be created\n");
                OnCreatingGameFailure();
                break;
            }
            m_step = 1;
            m_lobby.RegisterLocalUrl(OnlineLocalPort());
        }
        else if (m_step == 1)
        {
            // The host flag has to be set before JoinLocalPlayers, which admits the players
            // directly on a host but sends a request to a host otherwise.
            OnlineSetHost(true);
            m_lobby.QueueState(ngLobbyState_InLobby);
            m_lobby.GetPlayerManagement().JoinLocalPlayers();
            bool created = true;
            m_lobby.m_createResult(&created);
            m_step = 2;
            m_context.Reset();
            OnlineSetHost(true);
            // The kit registers the game (its gathering id) only when its creating page
            // completes, on the lobby's InLobby: the session host is asked once it has.
            m_lobby.AskSessionHostWhenRegistered();
        }
        break;
    case Ostrel::CallContext::CallFailure: OnCreatingGameFailure(); break;
    default: break;
    }
}

void ngOstrelLobby::AskSessionHostWhenRegistered()
{
    // Arms the request and tries at once. If the gathering id is still 0, the updates of InLobby,
    // GameStarting and GamePlaying keep trying until it appears.
    m_sessionHostPending = true;
    m_sessionHostAsked = false;
    PollSessionHost();
}

void ngOstrelLobby::PollSessionHost()
{
    if (!m_sessionHostPending || !OnlineIsHost())
        return;
    // One lock covers the id, the ownership test and the request, so the kit's game cannot change
    // between them.
    KitLock hold(*m_kit);
    if (m_kit->GetGatheringId() == 0)
        return;
    // Cleared before ownership is known, so the request is made at most once for a game. A host
    // that does not own the gathering sends none and does not open the game here.
    m_sessionHostPending = false;
    if (m_kit->IsGameOwner())
    {
        m_sessionHostAsked = m_kit->SetSelfAsSessionHost();
        if (!m_sessionHostAsked)
            crLog_Warning("ngOstrelLobby: the request to be the game's session host could not be sent\n");
        // The service keeps a newly registered game closed: the host takes players in.
        EnableJoining();
    }
}

void ngOstrelCreatingLobbyState::OnCreatingGameFailure()
{
    ngPrintf("ngOstrelCreatingLobbyState::OnCreatingGameFailure()\n");
    m_lobby.GetKit().ExecuteUiAction(ngOstrelLobby::ErrorAction);
    // The transition to Initialised also resets the creation step, so another creation starts from
    // the beginning.
    m_lobby.QueueState(ngLobbyState_Initialised);
    m_lobby.PostError(ngErrorID_GameCreateResult_Failed);
}

// The lobby.

bool ngOstrelLobby::SetServerSettings(const char* address, uint16_t port, const char* firstCredential,
                                      const char* secondCredential)
{
    // All three texts are measured before anything is stored, so one overlong text leaves the held
    // settings entirely as they were instead of half replaced. The loop does not stop at the first
    // bad text, so each one gets its own warning.
    const struct
    {
        const char* name;
        const char* text;
    } texts[] = {{"server address", address}, {"first credential", firstCredential},
                 {"second credential", secondCredential}};
    bool usable = true;
    for (const auto& entry : texts)
        if (BoundedLength(entry.text) < 0)
        {
            // Never the value: two of them are credentials.
            crLog_Warning("ngOstrelLobby::SetServerSettings - the %s is longer than %zu characters; the server "
                          "settings stay as they were\n",
                          entry.name, ngLobbyServerSettings::MaxTextLength);
            usable = false;
        }
    if (!usable)
        return false;
    // The kit host receives these values when Initialise creates it, so a change made later takes
    // effect only at the next Initialise.
    ngLobbyServerSettings& held = HeldSettings();
    ngLobbyServerSettings::Copy(held.host, address);
    held.port = port;
    ngLobbyServerSettings::Copy(held.firstCredential, firstCredential);
    ngLobbyServerSettings::Copy(held.secondCredential, secondCredential);
    return true;
}

bool ngOstrelLobby::SetServerSettings(const ngLobbyServerSettings& settings)
{
    return SetServerSettings(settings.host, settings.port, settings.firstCredential, settings.secondCredential);
}

const ngLobbyServerSettings& ngOstrelLobby::GetServerSettings()
{
    return HeldSettings();
}

void ngOstrelLobby::ResetServerSettings()
{
    SetServerSettings("", DefaultServerPort, "k2mqz", "r3kwmpzoqla");
}

void ngOstrelLobby::SetLimits(const ngOstrelLobbyLimits& limits)
{
    HeldLimits() = limits;
}

const ngOstrelLobbyLimits& ngOstrelLobby::GetLimits()
{
    return HeldLimits();
}

void ngOstrelLobby::SetQuittingHook(bool (*hook)())
{
    s_quittingHook = hook;
}

void ngOstrelLobby::SetUiActionHook(bool (*hook)(int32_t action))
{
    s_uiActionHook = hook;
}

void ngOstrelLobby::SetUiPageHook(bool (*hook)(int32_t& page))
{
    s_uiPageHook = hook;
}

void ngOstrelLobby::SetLeaderboardManagerHooks(bool (*create)(), void (*destroy)())
{
    s_createLeaderboardManager = create;
    s_destroyLeaderboardManager = destroy;
}

void ngOstrelLobby::ReleaseLeaderboardManager()
{
    // Only a lobby whose create hook reported success destroys the manager. Clearing the flag
    // afterwards lets Shutdown and the destructor both call this without destroying it twice.
    if (m_ownsLeaderboardManager && s_destroyLeaderboardManager != nullptr)
        s_destroyLeaderboardManager();
    m_ownsLeaderboardManager = false;
}

ngOstrelLobby::ngOstrelLobby()
    : ngLobby("online lobby"), m_timeStamp(crTime_GetTicks()), m_kit(std::make_unique<ngOstrelKit>())
{
    // Both state objects get references to this lobby and to its single call context. That is why
    // they can never have separate calls in flight, and why the destructor releases them before it
    // finishes with the context.
    m_initialisedState = std::make_unique<ngOstrelInitialisedLobbyState>(*this, m_callContext);
    m_creatingState = std::make_unique<ngOstrelCreatingLobbyState>(*this, m_callContext);
}

ngOstrelLobby::~ngOstrelLobby()
{
    // The delegates capture this lobby, so they must be gone before it is. The flag keeps a lobby
    // that was never initialised, or is already shut down, from clearing delegates that another
    // lobby has installed.
    if (m_delegatesSet)
        if (ngSystem* system = OnlineSystem())
            system->ClearPeerNodeDelegates();
    m_creatingState.reset();
    m_initialisedState.reset();
    m_hostUrls.clear();
    // Nothing may complete into a context that is going: a call still running is cancelled.
    WaitAndResetCall(false);
    // The network system deletes its lobbies without a Shutdown.
    ReleaseLeaderboardManager();
    m_kit.reset();
}

void ngOstrelLobby::SetKit(std::unique_ptr<ngOstrelKit> kit)
{
    // A null kit is ignored, so m_kit stays valid for the lobby's whole life and is used without
    // checks. Replace the kit before Initialise, because the old one takes the host it created
    // with it.
    if (kit)
        m_kit = std::move(kit);
}

void ngOstrelLobby::PostError(int32_t id, uint32_t priority) const
{
    const ngSystem* system = OnlineSystem();
    if (ngErrorManager* errors = system != nullptr ? system->GetErrorManager() : nullptr)
        errors->PostError(id, priority);
}

// Leaves the shared context empty whatever happened, so a caller that needs the outcome must read
// it first. Returns true when nothing was running or the call ended in time, and false when it had
// to be cancelled; the connection probe treats false as a time-out.
bool ngOstrelLobby::WaitAndResetCall(bool wait)
{
    bool finished = true;
    if (m_callContext.GetState() == Ostrel::CallContext::CallInProgress)
    {
        const int32_t limit = GetLimits().callWaitMs;
        // The state is read again after the wait because the call may end just as the wait gives
        // up; it then counts as finished. With wait false the first test succeeds without
        // blocking.
        if ((!wait || !m_callContext.Wait(limit)) && m_callContext.GetState() == Ostrel::CallContext::CallInProgress)
        {
            crLog_Warning("ngOstrelLobby: a kit call did not end within %d ms; cancelling it\n", int(limit));
            // Cancel may refuse. The state is then forced, so that the reset below does not find
            // the context still marked as running.
            if (!m_callContext.Cancel(Ostrel::CallContext::CallCancelled) &&
                m_callContext.GetState() == Ostrel::CallContext::CallInProgress)
                m_callContext.SetState(Ostrel::CallContext::CallCancelled);
            finished = false;
        }
    }
    m_callContext.Reset();
    return finished;
}

void ngOstrelLobby::Initialise(int32_t userIndex)
{
    m_localUserIndex = userIndex;
    if (!m_kit->CreateHost(GetServerSettings()))
        crLog_Error("ngOstrelLobby::Initialise - the online UI host could not be made\n");
    WaitAndResetCall();
    if (!m_ownsLeaderboardManager && s_createLeaderboardManager != nullptr)
        m_ownsLeaderboardManager = s_createLeaderboardManager();
    QueueState(ngLobbyState_Initialised);
    // Update measures time from this stamp and subtracts m_lobbyClock, so the two are reset
    // together; resetting only one would make the next elapsed time wrong.
    m_timeStamp = crTime_GetTicks();
    m_lobbyClock = 0.0f;
    if (ngSystem* system = OnlineSystem())
    {
        system->SetPeerNodeDelegates([this](ngPeerNodeId node) { OnPeerConnect(node); },
                                     [this](ngPeerNodeId node) { OnPeerDisconnect(node); });
        m_delegatesSet = true;
    }
}

void ngOstrelLobby::Shutdown()
{
    // Peer callbacks are cut off first, so none arrives while the rest is taken down. The running
    // call is ended before the fetch's adapter is removed, and the kit host goes last.
    if (ngSystem* system = OnlineSystem())
        system->ClearPeerNodeDelegates();
    m_delegatesSet = false;
    WaitAndResetCall();
    if (m_initialisedState->GetStep() > ngOstrelInitialisedLobbyState::Idle)
        m_initialisedState->StopFetch();
    ReleaseLeaderboardManager();
    m_kit->DestroyHost();
}

void ngOstrelLobby::Update()
{
    const float c = crTime_TicksToSeconds(crTime_TicksBetween(m_timeStamp, crTime_GetTicks()));
    const float now = crTime_GetSeconds();
    // Both values are seconds since m_timeStamp: with 12.00 at the last update and 12.05 now, the
    // state is polled with 0.05.
    const float dt = c - m_lobbyClock;
    // Done before polling, so a newly entered state gets its first poll in the same update. When
    // TransitionTo holds back because a fetch is running, the current state is still Initialised,
    // and its poll below is what lets the fetch finish and the transition go through later.
    if (m_queuedState != m_currentState)
        TransitionTo(m_queuedState, now);
    switch (m_currentState)
    {
    case ngLobbyState_Initialised: m_initialisedState->Update(dt); break;
    case ngLobbyState_CreatingGame: m_creatingState->Update(dt); break;
    case ngLobbyState_Connecting: PollConnectingGame(dt); break;
    case ngLobbyState_RetrievingGameInfo: PollRetrievingGameInfo(dt); break;
    case ngLobbyState_InLobby: PollInLobby(); break;
    case ngLobbyState_GameStarting:
    case ngLobbyState_GamePlaying:
        PollSessionHost();
        SendChangedPlayers();
        SendChangedGameDetails(m_details);
        // A player admitted to the game under way is told it is starting (until the game ends).
        if (OnlineIsHost() && m_transitionToStarting)
            TellPlayersStarting();
        break;
    case ngLobbyState_CancelLobby:
    {
        const ngRudpInterface* transport = OnlineTransport();
        // With no transport the count is 0 and the state finishes at once. Otherwise it waits for
        // the connections to close, unless the quitting hook says that there is no time left.
        const int32_t active = transport != nullptr ? transport->GetActiveConnectionCount() : 0;
        if (active == 0)
        {
            ngPrintf("Finishing CancelLobby state; 0 active connections in system\n");
            QueueState(ngLobbyState_Initialised);
        }
        else if (s_quittingHook != nullptr && s_quittingHook())
        {
            ngPrintf("Shutting down but there are still %d active connections: forcing disconnect.\n", int(active));
            OnlineResetSystem();
            QueueState(ngLobbyState_Initialised);
        }
        break;
    }
    default: break;
    }
    // The exit work runs at the end of the update in which another state was queued; the
    // transition itself follows in the next update.
    if (m_queuedState != m_currentState)
        OnExitState(m_currentState);
    m_lobbyClock = c;
}

void ngOstrelLobby::TransitionTo(int32_t state, float now)
{
    if (m_currentState == ngLobbyState_Initialised)
    {
        // Returning leaves the request queued, so it is tried again on the next update until the
        // fetch has an outcome.
        if (m_initialisedState->GetStep() == ngOstrelInitialisedLobbyState::Fetching)
            return;
        if (m_initialisedState->GetStep() == ngOstrelInitialisedLobbyState::Failed)
        {
            // The requested state is still entered below, and the next update moves on to
            // Uninitialised. The creating state checks the queued state for this reason before it
            // interprets the call context.
            QueueState(ngLobbyState_Uninitialised);
            PostError(ngErrorID_Service_OperationError);
        }
    }
    ngPrintf("ngOstrelLobby performing state transition %s => %s\n", GetStateName(m_currentState),
             GetStateName(state));
    m_timeInState = 0.0f;
    const int32_t old = m_currentState;
    m_currentState = state;
    m_stateEntryTime = now;
    if (old == ngLobbyState_CancelLobby)
    {
        if (state != ngLobbyState_Initialised)
            ngPrintf("WARNING: prior CancelLobby state not finished; performing immediate ngSystem reset\n");
        // Leaving CancelLobby resets the network system in either case; only the warning depends
        // on whether it was left for Initialised.
        OnlineResetSystem();
    }
    switch (state)
    {
    case ngLobbyState_Initialised:
        // Entering Initialised wipes what the last game left behind, so the next one does not
        // inherit its start flags, connection step, details, join slots or players. The fetch step
        // is not touched here: an acquired public URL serves the next game until a page change
        // drops it.
        OnlineSetHost(false);
        m_endReason = ngLobbyEnd_None;
        m_stateEntryTime = 0.0f;
        SetLobbyEndPosted(false);
        m_creatingState->SetStep(0);
        m_sessionHostPending = false;
        m_transitionToStarting = 0;
        m_toldStarting = 0;
        m_startingHeard = false;
        m_connectingStep = RegisterLocalUrls;
        m_connectResult = ConnectPending;
        m_details.Reset();
        m_playerManagement.Reset();
        if (ngPlayerManager* players = ngPlayerManager::GetInstance())
        {
            for (uint32_t i = 0; i < players->GetPlayerCount(); ++i)
                if (ngPlayer* player = players->GetPlayer(i))
                    player->Reset();
            // The players were reset one by one, so the active count is brought up to date once
            // after the loop.
            players->RecountActivePlayers();
        }
        WaitAndResetCall();
        m_initialisedState->OnEnter();
        break;
    case ngLobbyState_CreatingGame:
        m_creatingState->OnEnter();
        m_endReason = ngLobbyEnd_None;
        SetLobbyEndPosted(false);
        break;
    case ngLobbyState_Connecting:
        // Taken once on entry; the probe and its fallback work from this copy and do not ask the
        // kit again.
        CopyHostUrls();
        m_endReason = ngLobbyEnd_None;
        SetLobbyEndPosted(false);
        break;
    case ngLobbyState_RetrievingGameInfo: m_playerManagement.JoinLocalPlayers(); break;
    case ngLobbyState_InLobby:
        // Only a client reports a successful join here. The host has already reported its success
        // through m_createResult in the creating state.
        if (!OnlineIsHost())
        {
            bool joined = true;
            m_joinResult(&joined);
        }
        break;
    case ngLobbyState_GameStarting: m_transitionToStarting = 1; break;
    case ngLobbyState_CancelLobby:
        if (ngSystem* system = OnlineSystem())
        {
            // The host drops each connection, while a client announces only that its own node is
            // leaving.
            if (system->IsHost())
                system->DisconnectAll();
            else
            {
                const ngPeerList* peers = ngPeerList::GetInstance();
                system->AnnounceDisconnection(peers != nullptr ? peers->GetLocalNodeId() : ngInvalidId,
                                              ngRudpReason_ThisSide);
            }
        }
        break;
    default: break;
    }
    // Listeners are told last, when the entry work is done. The record lives on the stack, so a
    // listener must not keep the pointer.
    const ngLobbyStateChange change{state, old};
    NotifyStateListeners(&change);
}

void ngOstrelLobby::Reset()
{
    ngLobby::Reset();
    m_timeInState = 0.0f;
    m_lobbyClock = 0.0f;
    WaitAndResetCall();
    m_timeStamp = crTime_GetTicks();
    m_connectResult = ConnectPending;
    m_connectingStep = RegisterLocalUrls;
    m_hostUrls.clear();
    m_creatingState->SetStep(0);
    m_sessionHostPending = false;
}

void ngOstrelLobby::CancelLobby()
{
    // There is nothing to leave in Initialised, and in CancelLobby the leaving is already under
    // way.
    if (m_currentState == ngLobbyState_Initialised || m_currentState == ngLobbyState_CancelLobby)
        return;
    // The players leave and the end message is sent while the connections still exist, because
    // entering CancelLobby on the next update closes them. The end reason becomes Cancelled here,
    // so a caller that needs another reason must set it afterwards.
    m_playerManagement.LeaveLocalPlayers();
    m_endReason = ngLobbyEnd_Cancelled;
    ngMessage_LobbyEnded ended;
    ended.m_endReason = ngLobbyEnd_Cancelled;
    if (ngPeerList* peers = ngPeerList::GetInstance())
    {
        if (OnlineIsHost())
            peers->SendToAll(ended);
        else if (peers->GetNodeCount() > 0)
            if (ngPeerNode* host = peers->GetNode(0))
                host->Send(ended);
    }
    QueueState(ngLobbyState_CancelLobby);
}

// The details are not used: the host's URLs come from the kit when Connecting is entered.
void ngOstrelLobby::JoinGame(const ngLobby_GameDetails&)
{
    WaitAndResetCall();
    ResetNetworkStatistics();
    QueueState(ngLobbyState_Connecting);
}

bool ngOstrelLobby::CreateGame(const ngLobby_GameDetails& details)
{
    m_details.CopyFrom(details);
    // Online games have no private slots, so they are added to the public ones: 6 public and 2
    // private become 8 and 0. The sum is stored in a uint8_t and must not exceed 255. The order
    // matters, as the private count is cleared only after it was added.
    m_details.m_publicSlots = uint8_t(m_details.m_publicSlots + m_details.m_privateSlots);
    m_details.m_privateSlots = 0;
    ResetNetworkStatistics();
    QueueState(ngLobbyState_CreatingGame);
    // The game is only queued here. Success arrives later through m_createResult, and failure as a
    // posted error.
    return false;
}

void ngOstrelLobby::StartGame()
{
    if (m_currentState != ngLobbyState_InLobby)
        return;
    // Host and client both queue the state, but only the host marks the players ready and informs
    // the other machines.
    QueueState(ngLobbyState_GameStarting);
    if (!OnlineIsHost())
        return;
    ngPlayerManager* players = ngPlayerManager::GetInstance();
    ngPeerList* peers = ngPeerList::GetInstance();
    m_toldStarting = 0;
    for (uint32_t i = 0; players != nullptr && i < players->GetPlayerCount(); ++i)
    {
        ngPlayer* player = players->GetPlayer(i);
        if (player == nullptr || !player->m_active)
            continue;
        player->m_ready = true;
        if (peers == nullptr || player->m_peerNodeId == peers->GetLocalNodeId())
            continue;
        if (ngPeerNode* node = peers->GetNode(player->m_peerNodeId); node != nullptr && node->m_route != nullptr)
        {
            node->Send(ngMessage_LobbyTransitionToStarting());
            // One bit per peer node, so node 3 sets 0x8. Nodes from 32 up still get the message
            // but no bit, since shifting a 32-bit value that far is undefined.
            if (player->m_peerNodeId < 32)
                m_toldStarting |= 1u << player->m_peerNodeId;
        }
    }
}

void ngOstrelLobby::GetFoundGameNames(std::vector<std::string>& names) const
{
    names.assign(1, m_details.GetName());
}

bool ngOstrelLobby::IsGameFlagSet() const
{
    return m_kit->GetGameFlag();
}

void ngOstrelLobby::EnableJoining()
{
    if (m_currentState == ngLobbyState_Initialised || m_currentState == ngLobbyState_CancelLobby ||
        m_currentState == ngLobbyState_QuittingCreateGame)
        return;
    // Two gates are opened: the kit's participation, which only the host controls, and this
    // machine's own acceptance of join requests. DisableJoining closes the same pair.
    if (OnlineIsHost())
        m_kit->OpenParticipation();
    m_playerManagement.EnableJoins();
}

void ngOstrelLobby::DisableJoining()
{
    if (OnlineIsHost())
        m_kit->CloseParticipation();
    m_playerManagement.DisableJoins();
}

void ngOstrelLobby::OnNetworkInterfaceLost()
{
    m_kit->OnNetworkLost();
    PostError(ngErrorID_NetworkInterfaceDisconnected, 3);
}

void ngOstrelLobby::OnReceiveLobbyEnded(ngPeerNodeId node, int32_t reason)
{
    // On the host this message means that one client is going, so the lobby carries on.
    if (OnlineIsHost())
    {
        ngPrintf("Client peer[%d] is leaving the lobby. Reason %d\n", int(node), int(reason));
        return;
    }
    ngPrintf("Received lobby end message, reason = %d\n", int(reason));
    // During play any reason is handled as a lost host, even a kick; the kicked branch is reached
    // only outside play.
    if (m_currentState == ngLobbyState_GamePlaying || reason == ngLobbyEnd_Cancelled)
    {
        CancelLobby();
        m_endReason = ngLobbyEnd_Cancelled;
        PostError(ngErrorID_Session_ConnectionToHostLost);
    }
    else if (reason == ngLobbyEnd_Kicked)
    {
        CancelLobby();
        // Set after CancelLobby, which has just stored Cancelled as the reason.
        m_endReason = ngLobbyEnd_Kicked;
        PostError(ngErrorID_GameJoinResult_ErrorYouHaveBeenKicked);
        QueueState(ngLobbyState_Initialised);
    }
    else
        PostError(ngErrorID_GameJoinResult_MatchDoesNotExist);
}

void ngOstrelLobby::OnReceiveTransitionToStarting(ngPeerNodeId)
{
    if (OnlineIsHost())
        return;
    // A client in the lobby starts right away. One still retrieving the game's information
    // remembers the message, and PollInLobby acts on it once the lobby is entered. Other states
    // ignore it.
    if (m_currentState == ngLobbyState_InLobby)
        QueueState(ngLobbyState_GameStarting);
    else if (m_currentState == ngLobbyState_RetrievingGameInfo)
        m_startingHeard = true;  // a game under way: its start comes with the join's answer
}

void ngOstrelLobby::OnPeerConnect(ngPeerNodeId node)
{
    ngLobby::OnPeerConnect(node);
    // CheckConnectResult waits for this value, so it is what moves a connecting client on to
    // RetrievingGameInfo.
    m_connectResult = Connected;
    SendGameDetailsUpdate(m_details);
}

void ngOstrelLobby::RegisterLocalUrl(uint16_t localPort)
{
    if (m_initialisedState->GetStep() != ngOstrelInitialisedLobbyState::Acquired)
    {
        crLog_Fatal("Entered RegisterLocalUrl without acquiring our local URL. This should never happen. But it did. :)");
        return;
    }
    const int32_t pid = int32_t(m_kit->GetPrincipalId());
    Ostrel::StationURL publicUrl;
    if (m_kit->GetPublicUrl(publicUrl))
    {
        // Each URL carries the principal id as its connection id. The public URL keeps the port
        // that discovery found, while the local ones below get the transport's own port.
        publicUrl.SetCVConnectionID(pid);
        publicUrl.SetType(2);
        ngPrintf("RegisterLocalUrl() %s\n", publicUrl.CStr());
        m_kit->RegisterLocalUrl(publicUrl);
    }
    for (const std::string& address : m_kit->GetLocalAddresses())
    {
        Ostrel::StationURL local("udp:/");
        // An address the URL class does not accept is skipped, and the remaining ones are still
        // registered.
        if (!local.SetAddress(address.c_str()))
            continue;
        local.SetPort(localPort);
        local.SetCVConnectionID(pid);
        local.SetType(1);
        ngPrintf("RegisterLocalUrl() %s\n", local.CStr());
        m_kit->RegisterLocalUrl(local);
    }
}

bool ngOstrelLobby::IsUsableHostUrl(const Ostrel::StationURL& url)
{
    uint32_t address = 0;
    // Accepts UDP with a non-zero port and a numeric IPv4 address other than the all-zero one. A
    // host name fails, because ParseAddress does not resolve names.
    return url.IsValid() && url.GetURLType() == Ostrel::StationURL::UDP && url.GetPort() != 0 &&
           ParseAddress(url.GetAddress().CStr(), address) && address != 0;
}

void ngOstrelLobby::CopyHostUrls()
{
    Ostrel::StationURLList urls;
    {
        // The lock covers only the copying; filtering and logging work on the private list after
        // it is released.
        KitLock hold(*m_kit);
        m_kit->GetHostUrls(urls);
    }
    CopyUsableHostUrls(urls, GetLimits().maxHostUrls, m_hostUrls);
}

void ngOstrelLobby::CopyUsableHostUrls(const Ostrel::StationURLList& urls, uint32_t limit,
                                       Ostrel::StationURLList& usable)
{
    usable.clear();
    for (const Ostrel::StationURL& url : urls)
    {
        // Tested before the limit, so unusable URLs do not use up places. With a limit of 2, the
        // list bad, A, B, C gives A and B, and the warning about the limit comes at C.
        if (!IsUsableHostUrl(url))
        {
            crLog_Warning("ngOstrelLobby::CopyHostUrls - skipping a host station URL the transport cannot use\n");
            continue;
        }
        if (usable.size() >= limit)
        {
            crLog_Warning("ngOstrelLobby::CopyHostUrls - more than %u host station URLs; the rest are skipped\n",
                          unsigned(limit));
            break;
        }
        usable.push_back(url);
    }
}

void ngOstrelLobby::FailConnectTimeout(const char* message)
{
    ngPrintf("%s\n", message);
    m_connectResult = ConnectFailed;
    CancelLobby();
    // The callback gets the address of a local, so a listener must read the value during the call.
    bool joined = false;
    m_joinResult(&joined);
    PostError(ngErrorID_GameJoinResult_JoinTimeout);
}

void ngOstrelLobby::PollConnectingGame(float elapsed)
{
    switch (m_callContext.GetState())
    {
    case Ostrel::CallContext::Available:
    case Ostrel::CallContext::CallSuccess:
        // Connecting takes its steps over successive updates: register this machine's URLs, probe
        // and connect, then wait for the answer. The steps advance only while no kit call is
        // running, because the context's state is examined first.
        if (m_connectingStep == RegisterLocalUrls)
        {
            switch (m_initialisedState->GetStep())
            {
            case ngOstrelInitialisedLobbyState::Fetching:
                crLog_Info("Waiting for FetchLocalURL to return a result\n");
                // The fetch still answers only in the initialised state's poll.
                m_initialisedState->PollNetworkAddress();
                break;
            case ngOstrelInitialisedLobbyState::Acquired:
                RegisterLocalUrl(OnlineLocalPort());
                m_connectingStep = EstablishConnection;
                break;
            default:
            {
                ngPrintf("ConnectingGameState_RequestingParticipatingUrls failed\n");
                m_connectResult = ConnectFailed;
                CancelLobby();
                bool joined = false;
                m_joinResult(&joined);
                PostError(ngErrorID_GameJoinResult_ServiceFailed);
                break;
            }
            }
        }
        else if (m_connectingStep == EstablishConnection)
        {
            EstablishPeerConnection();
            // A failure inside EstablishPeerConnection is recorded in m_connectResult or queues
            // the cancel, so this step only has to look at the result on the next update.
            m_connectingStep = WaitForConnection;
            // Restarted so that the wait for the peer gets the full ConnectTimeout, not what the
            // URL fetch and the probe left of it.
            m_timeInState = 0.0f;
        }
        else if (m_connectingStep == WaitForConnection)
        {
            CheckConnectResult();
            m_timeInState += elapsed;
            // CheckConnectResult may just have queued another state. Testing both current and
            // queued state keeps a connection that succeeded in this very update from being failed
            // as timed out.
            if (m_currentState == ngLobbyState_Connecting && m_queuedState == ngLobbyState_Connecting &&
                m_timeInState > ConnectTimeout)
                FailConnectTimeout("ConnectingGameState_WaitingConnectionAcknowledge state timed out");
        }
        break;
    case Ostrel::CallContext::CallInProgress:
        m_timeInState += elapsed;
        if (m_timeInState > ConnectTimeout)
        {
            WaitAndResetCall(false);
            FailConnectTimeout("PollConnectingGame timed out");
        }
        break;
    default:
        ngPrintf("PollConnectingGame() call FAILED\n");
        m_connectResult = ConnectFailed;
        CancelLobby();
        PostError(ngErrorID_GameJoinResult_ServiceFailed);
        break;
    }
}

void ngOstrelLobby::CheckConnectResult()
{
    if (m_connectResult == Connected)
        QueueState(ngLobbyState_RetrievingGameInfo);
    else if (m_connectResult == ConnectFailed)
    {
        CancelLobby();
        PostError(ngErrorID_GameJoinResult_ErrorServerBusy);
    }
}

void ngOstrelLobby::EstablishPeerConnection()
{
    WaitAndResetCall();
    m_probeList.Clear();
    m_probeList.AddGroup(m_hostUrls);
    bool haveTarget = false;
    uint32_t address = 0;
    uint16_t port = 0;
    // The probe starts only when there are URLs. The call fills m_probeList while it runs, which
    // is why the list is a member and not a local.
    if (!m_hostUrls.empty() && m_kit->ProbeUrls(m_callContext, m_probeList, ProbeTimeoutMs))
    {
        // Bounded: a prober that never ends is cancelled and the join fails as on a time-out.
        if (!WaitAndResetCall())
        {
            FailConnectTimeout("EstablishPeerConnection() probe timed out");
            return;
        }
        Ostrel::StationURL found;
        // The first group with a reachable IPv4 address and a non-zero port wins; the loop
        // condition ends the search there.
        for (uint32_t group = 0; group < m_probeList.GetGroupCount() && !haveTarget; ++group)
            if (m_probeList.GetFoundURL(group, &found) && ParseAddress(found.GetAddress().CStr(), address) &&
                found.GetPort() != 0)
            {
                port = found.GetPort();
                haveTarget = true;
            }
    }
    else
        WaitAndResetCall();
    // No probe answered, so a host URL is chosen unprobed. The first whose address differs from
    // this machine's public one is preferred: with own address A, the list A, B, C gives B. If
    // they all equal A, the last is used, since each pass stores its target before the comparison.
    if (!haveTarget && !m_hostUrls.empty())
    {
        Ostrel::StationURL own;
        const std::string ownAddress = m_kit->GetPublicUrl(own) ? own.GetAddress().CStr() : "";
        for (const Ostrel::StationURL& url : m_hostUrls)
        {
            if (!ParseAddress(url.GetAddress().CStr(), address))
                continue;
            port = url.GetPort();
            haveTarget = true;
            if (ownAddress != url.GetAddress().CStr())
                break;
        }
    }
    if (!haveTarget)
    {
        m_connectResult = ConnectFailed;
        return;
    }
    ngPrintf("EstablishPeerConnection() Address=[%x:%d]\n", unsigned(address), int(port));
    // Set to pending before connecting, so that a connect callback arriving later is not
    // overwritten.
    m_connectResult = ConnectPending;
    OnlineSetHost(false);
    m_details.m_hostAddress = address;
    m_details.m_hostPort = port;
    m_details.m_reserved = 0;
    ngRudpInterface* transport = OnlineTransport();
    RudpAddress target = {};
    target.host = address;
    target.port = port;
    // Only an immediate failure is recorded here. Any other status leaves the result pending until
    // OnPeerConnect or the time-out decides.
    if (transport == nullptr || transport->ConnectToAddress(target) == ngRudpStatus_Failed)
        m_connectResult = ConnectFailed;
}

void ngOstrelLobby::PollRetrievingGameInfo(float elapsed)
{
    m_timeInState += elapsed;
    if (OnlineIsHost())
    {
        QueueState(ngLobbyState_InLobby);
        return;
    }
    if (!IsConnectedToHost())
    {
        bool joined = false;
        m_joinResult(&joined);
        ngPrintf("Client disconnected from host in PollRetrievingGameInfo\n");
        CancelLobby();
        PostError(ngErrorID_GameJoinResult_ServiceFailed);
        return;
    }
    // Asks again at intervals in case the earlier request was refused or timed out. This relies on
    // JoinLocalPlayers doing nothing while a join is under way, so a pending request is not
    // doubled.
    if (m_timeInState > JoinRetryInterval)
    {
        m_timeInState = 0.0f;
        m_playerManagement.JoinLocalPlayers();
    }
    m_playerManagement.CheckJoinTimeouts(crTime_GetSeconds());
}

bool ngOstrelLobby::IsConnectedToHost() const
{
    const ngRudpInterface* transport = OnlineTransport();
    return transport != nullptr && transport->GetConnectedCount() > 0;
}

void ngOstrelLobby::PostLobbyEnd(bool clearSlots)
{
    // The end is reported once per lobby. The flag is cleared again when Initialised, CreatingGame
    // or Connecting is entered.
    if (IsLobbyEndPosted())
        return;
    crLog_Info("Setting lobby end flag.\n");
    SetLobbyEndPosted(true);
    // Done before the callback, so listeners that look at the join slots find them already empty.
    if (clearSlots)
        m_playerManagement.ClearJoinSlots();
    // Listeners get a copy, so writing through the pointer cannot change the lobby's own reason.
    int32_t reason = m_endReason;
    m_lobbyEnded(&reason);
}

void ngOstrelLobby::PollInLobby()
{
    PollSessionHost();
    SendChangedPlayers();
    SendChangedGameDetails(m_details);
    if (OnlineIsHost())
        return;
    if (!IsConnectedToHost())
    {
        // Posted before CancelLobby, because that overwrites m_endReason with Cancelled and the
        // listeners would get the wrong reason. The join slots are kept until the local players
        // have left and are cleared after that.
        PostLobbyEnd(false);
        CancelLobby();
        m_playerManagement.ClearJoinSlots();
        return;
    }
    // A remembered start is honoured only while no end reason is set; an ended lobby takes one of
    // the branches below instead.
    if (m_endReason == ngLobbyEnd_None && m_startingHeard)
    {
        m_startingHeard = false;
        QueueState(ngLobbyState_GameStarting);
    }
    else if (m_endReason == ngLobbyEnd_None)
        m_playerManagement.RecountSlots();
    else if (m_endReason == ngLobbyEnd_HostEnded)
    {
        // When the host has ended the lobby, the client goes to LobbyEnded and does not cancel.
        // Any other reason reaches the last branch, which the posted flag limits to one run.
        PostLobbyEnd(false);
        QueueState(ngLobbyState_LobbyEnded);
    }
    else if (!IsLobbyEndPosted())
    {
        PostLobbyEnd(true);
        CancelLobby();
    }
}

void ngOstrelLobby::UseOnlineAccount()
{
    ngUserAccountManager* accounts = ngUserAccountManager::GetInstance();
    if (accounts == nullptr)
        return;
    const ngUserAccount* first = accounts->GetAccount(0);
    // Account 0 is reused when it holds anything; otherwise a new one is added first.
    if (accounts->GetAccountCount() == 0 || first == nullptr || first->m_state == ngUserAccount::State_Empty)
    {
        if (!accounts->AddAccount("", "", 0))
            crLog_Fatal("Failed to allocate space for new user account");
    }
    accounts->CountStoredAccounts();
    // Looked up again, because the earlier pointer may be null or stale after an account was
    // added.
    ngUserAccount* account = accounts->GetAccount(0);
    if (account == nullptr)
        return;
    account->m_userName = crString(m_kit->GetPlayerName().c_str());
    account->SetPassword("");
    account->SetRemainSignedIn(false);
    // Saved where the accounts are kept (a manager without a folder keeps them in memory).
    if (accounts->GetStoredAccountDatabasePath().c_str()[0] != '\0')
        accounts->SaveAccounts();
    accounts->SetUserAccount(m_localUserIndex, 0);
    // The user entry exists for this index only after SetUserAccount has assigned account 0. It is
    // marked as chosen and as an online account before the sign-in is completed, so the completion
    // sees both.
    if (ngUserAccount* user = accounts->GetUser(m_localUserIndex))
    {
        user->m_state = ngUserAccount::State_Chosen;
        user->m_kind = ngUserAccount::Ostrel;
    }
    accounts->CompleteSignIn();
}
