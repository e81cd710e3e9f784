/*
 * Builds, runs and tears down the network layer behind one registered instance. Start makes the
 * lobbies, the services and, if asked, voice; PollStartup then marks the system as started, and
 * until that happens Update does no network work. Update is paced by a minimum interval and steps
 * the lobby, voice, transport, clock, objects and connections in a fixed order. Services sit in
 * one list indexed by ngServiceIndex, through which the typed getters find them. Most entry points
 * push the network pool on the way in and must pop it on the way out.
 */
#include "Network/NG_System.h"

#include "Memory/MEM_PoolTable.h"
#include "Network/Lobby/NG_LanLobby.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/Lobby/NG_OstrelLobby.h"
#include "Network/Accounts/NG_UserAccounts.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/NG_ObjectManager.h"
#include "Network/Peers/NG_PeerList.h"
#include "Network/Peers/NG_PeerRouteGraph.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_Profiler.h"
#include "Network/NG_Properties.h"
#include "Network/Peers/NG_RudpInterface.h"
#include "Network/NG_TimeManager.h"
#include "Network/NG_TrafficStatistics.h"
#include "Network/Voice/NG_LinuxVoiceController.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"
#include "kit/Core/Diagnostics/EventLog.h"

#include <cstdlib>

namespace
{
// Set by the constructor and cleared by the destructor; this pointer does not own the system.
ngSystem* s_networkSystem = nullptr;
bool (*s_connectivityHook)() = nullptr;
void (*s_profilerRollUp)(const ngProfilerBuffer& buffer) = nullptr;

// Kit trace flags the network layer wants on, and the event log's level.
constexpr uint32_t kKitTraceFlags = 0x104004;
constexpr int32_t kKitEventLevel = 1;

bool IsNetworkAvailable()
{
    return s_connectivityHook ? s_connectivityHook() : true;
}

float Now()
{
    return ngTrafficStatistics::Now();
}

// Deletion order of the services made by Start (indices into the creation order).
enum ngServiceIndex
{
    // These values are slots in m_services and follow the order in which Start fills them. A new
    // service needs a slot before Service_Count, a creation line in Start and an entry in
    // kDeletionOrder.
    Service_ObjectManager,
    Service_PeerList,
    Service_Time,
    Service_Accounts,
    Service_Players,
    Service_RouteGraph,
    Service_Transport,
    Service_SecureWorker,
    Service_Count
};
// Not the reverse of creation: the route graph and players go first, the transport goes before the
// secure worker, and the peer list and object manager go last.
const ngServiceIndex kDeletionOrder[] = {Service_RouteGraph, Service_Players,      Service_Time,     Service_Accounts,
                                         Service_Transport,  Service_SecureWorker, Service_PeerList, Service_ObjectManager};
}  // namespace

// A function-local static is built on the first call, so the list is ready even for a caller that
// runs during static initialisation.
std::vector<std::string>& ngSystem::Lifecycle()
{
    static std::vector<std::string> lines;
    return lines;
}

namespace
{
// The list outlives the network pools: its lines go to the pool current at program start.
const int32_t s_lifecyclePool = mem_GetCurrentPool();
}  // namespace

// The pool is pushed before the line is joined, so both the string and the list's growth are
// allocated there. No separator is added between the parts, so an action that takes a name must
// end in a space, as "create " does.
void ngSystem::RecordLifecycle(const char* action, const std::string& name, const std::string& detail)
{
    mem_PushPool(s_lifecyclePool);
    ngSystem::Lifecycle().push_back(action + name + detail);
    mem_PopPool();
}

ngNamedService::ngNamedService(const char* name, std::string detail) : m_name(name), m_pool(mem_GetCurrentPool())
{
    ngSystem::RecordLifecycle("create ", m_name, detail);
}

// A base destructor runs after the derived one, so the "delete" line appears once the service's
// own destructor body and members are done.
ngNamedService::~ngNamedService()
{
    ngSystem::RecordLifecycle("delete ", m_name);
}

// The decision is made once and kept in m_pushed, so the destructor pops exactly when this pushed.
// A negative pool, or one no longer in use, leaves the caller's pool current.
ngNamedService::PoolScope::PoolScope(int32_t pool) : m_pushed(pool >= 0 && mem_IsPoolInUse(pool))
{
    if (m_pushed)
        mem_PushPool(pool);
}

ngNamedService::PoolScope::~PoolScope()
{
    if (m_pushed)
        mem_PopPool();
}

void ngSystem::SetConnectivityHook(bool (*hook)())
{
    s_connectivityHook = hook;
}

ngSystem* ngSystem::GetInstance()
{
    return s_networkSystem;
}

// Does nothing for a negative pool. PopPool makes the same test, so a pair stays balanced only if
// both calls get the same index; an early return between them would leave the pool pushed.
void ngSystem::PushPool(int32_t pool) const
{
    if (pool >= 0)
        mem_PushPool(pool);
}

void ngSystem::PopPool(int32_t pool) const
{
    if (pool >= 0)
        mem_PopPool();
}

ngSystem::ngSystem(int32_t networkPool, int32_t voicePool) : m_networkPool(networkPool), m_voicePool(voicePool)
{
    if (s_networkSystem)
        crLog_Error("Singleton initialised twice.  Can't tell you which one <ngSystem>, need to check the callstack.\n");
    s_networkSystem = this;
    m_lastUpdateTime = m_sessionStartTime = Now();
    PushPool(m_networkPool);
    m_propertyManager = std::make_unique<ngPropertyManager>();
    // The registrar has to be initialised by the program beforehand; the system does not do it
    // itself.
    if (!ngMarshallingRegistrar::IsInitialised())
        crLog_Fatal("ngMarshallingRegistrar::Initialise() must be called before creating ngSystem\n");

    // The kit's trace log and event log write to the debugger output while networking runs.
    Ostrel::TraceLog* trace = Ostrel::TraceLog::GetInstance();
    trace->SetLogDevice(new Ostrel::LogDeviceDebugOutput(), true);
    // An output format that is already set is kept, and only its date setting is changed.
    if (!trace->GetOutputFormat())
        trace->SetOutputFormat(new Ostrel::OutputFormat());
    trace->GetOutputFormat()->SetDate(true);
    // Adds to the flags already set, whereas the option below turns on every bit.
    Ostrel::TraceLog::SetFlags(Ostrel::TraceLog::GetFlags() | kKitTraceFlags);
    if (enEnvironment_HasOption("superEmbrinSpecial"))
        Ostrel::TraceLog::SetFlags(0xFFFFFFFFu);
    Ostrel::EventLog::GetInstance()->SetLogDevice(new Ostrel::LogDeviceDebugOutput(), true);
    Ostrel::EventLog::SetLevel(kKitEventLevel);
    if (enEnvironment_HasOption("netopspersecond"))
    {
        const enEnvironment* environment = enEnvironment_GetInstance();
        const char* value = environment ? environment->GetOptionValue("netopspersecond") : nullptr;
        // std::atoi must not be given null, hence the test. Text that is not a number yields 0,
        // which SetNetworkOpsPerSecond takes as 1000.
        if (value)
            SetNetworkOpsPerSecond(std::atoi(value));
    }
    // Taken a second time so that the set-up above does not count towards the session.
    m_sessionStartTime = Now();
    PopPool(m_networkPool);
}

ngSystem::~ngSystem()
{
    // m_started turns true only in PollStartup, so the service list is tested as well: a system
    // destroyed between Start and PollStartup still gets its Shutdown.
    if (m_started || !m_services.empty())
        Shutdown();
    PushPool(m_networkPool);
    Ostrel::TraceLog::GetInstance()->SetLogDevice(nullptr, true);
    Ostrel::EventLog::GetInstance()->SetLogDevice(nullptr, true);
    m_propertyManager.reset();
    PopPool(m_networkPool);
    // Clears the pointer only if it still names this object, so another instance registered since
    // then stays registered.
    if (s_networkSystem == this)
        s_networkSystem = nullptr;
}

// Turns a rate into the shortest time between updates: 50 operations give 0.02 seconds, and 0
// stands for 1000, which gives 0.001 and avoids a division by zero. Until this is called the
// interval is 0 and Update is not held back.
void ngSystem::SetNetworkOpsPerSecond(int32_t operations)
{
    const int32_t n = operations == 0 ? 1000 : operations;
    m_updateInterval = 1.0f / float(n);
    crLog_Info("ngSystem: idling every %f seconds to approximate %d network operations per second",
               double(m_updateInterval), operations);
}

// The remaining parameters keep their defaults, so this form starts with the LAN lobby active and
// without voice.
int32_t ngSystem::Start(int32_t maxPeers, int32_t maxDirectPeers)
{
    ngSystemStartParams params;
    params.maxPeers = maxPeers;
    params.maxDirectPeers = maxDirectPeers;
    return Start(params);
}

int32_t ngSystem::Start(const ngSystemStartParams& params)
{
    PushPool(m_networkPool);
    // The profiler's queue and its one buffer: put in, then taken out as the current buffer.
    if (!m_profilerQueue)
    {
        m_profilerQueue = new ngProfilerQueue();
        m_profilerQueue->Put(new ngProfilerBuffer());
        m_profilerBuffer = m_profilerQueue->Take();
        m_profilerSeconds = 0.0f;
        ngProfiler_SetCurrent(m_profilerBuffer);
    }
    m_lanLobby = std::make_unique<ngLanLobby>();
    m_onlineLobby = std::make_unique<ngOstrelLobby>();
    // Both lobbies are made whichever is chosen; the active one is a plain pointer into one of the
    // two owners and must be changed whenever that owner is.
    m_activeLobby = params.useOnlineLobby ? m_onlineLobby.get() : m_lanLobby.get();
    m_maxPeers = params.maxPeers;
    m_maxDirectPeers = params.maxDirectPeers;
    // Only the upper end is limited: a request for 20 becomes 16, while smaller values pass
    // unchanged. This has to precede the peer list, which is built with both limits.
    if (m_maxPeers > PeerLimit)
    {
        crLog_Warning("Capping maximum number of peers to %d", PeerLimit);
        m_maxPeers = PeerLimit;
    }
    if (m_maxDirectPeers > PeerLimit)
    {
        crLog_Warning("Capping maximum number of directly connected peers to %d", PeerLimit);
        m_maxDirectPeers = PeerLimit;
    }
    m_started = false;
    m_services.clear();
    // The list gets its full size before any service exists, so a getter called from a service's
    // constructor returns null for a slot not yet filled.
    m_services.resize(Service_Count);
    m_services[Service_ObjectManager] = std::make_unique<ngObjectManager>();
    m_services[Service_PeerList] = std::make_unique<ngPeerList>(m_maxPeers, m_maxDirectPeers);
    m_services[Service_Time] = std::make_unique<ngTimeManager>();
    m_services[Service_Accounts] = std::make_unique<ngUserAccountManager>();
    m_services[Service_Players] = std::make_unique<ngPlayerManager>();
    m_services[Service_RouteGraph] = std::make_unique<ngPeerRouteGraph>();
    m_services[Service_Transport] = std::make_unique<ngRudpInterface>();
    m_services[Service_SecureWorker] = std::make_unique<ngSecureSessionWorker>();
    if (params.voiceEnabled)
    {
        // The voice pool is pushed on top of the network pool, so it must be popped first. Voice
        // comes after the services because it registers itself with the transport as receiver.
        PushPool(m_voicePool);
        ngVoiceConfig config;
        config.outputDevice = reinterpret_cast<uintptr_t>(params.soundOutputHandle);
        config.online = params.useOnlineLobby ? 1 : 0;
        m_voice = std::make_unique<ngLinuxVoiceController>(config);
        static_cast<ngRudpInterface*>(m_services[Service_Transport].get())->SetVoiceReceiver(m_voice.get());
        PopPool(m_voicePool);
    }
    ngDataChunk_ResetUnhandledLog();
    m_errorManager = std::make_unique<ngErrorManager>();
    ngErrorManager::SetSystemManager(m_errorManager.get());
    m_sessionStartTime = Now();
    PopPool(m_networkPool);
    return 1;
}

int32_t ngSystem::PollStartup()
{
    // The transport is up as soon as it exists.
    m_started = m_services.size() == Service_Count && m_services[Service_Transport] != nullptr;
    if (ngRudpInterface* transport = GetTransport())
        transport->SetStarted(m_started);
    // Restarts the update clock, so the first Update does not count the time spent starting up as
    // elapsed.
    m_lastUpdateTime = Now();
    return m_started ? 0 : 2;
}

void ngSystem::Update()
{
    const float now = Now();
    const float elapsed = now - m_lastUpdateTime;
    // m_lastUpdateTime moves only when an update is carried out, so short calls add up: with an
    // interval of 0.02, calls at 0.008 and 0.016 return here and one at 0.024 goes on with elapsed
    // at 0.024.
    if (m_updateInterval > elapsed)
        return;
    PushPool(m_networkPool);
    if (m_started)
    {
        const bool available = IsNetworkAvailable();
        // m_networkAvailable remembers the last known state. When the network comes back, the flag
        // is raised here and the same call runs a full update; while it stays away, the flag is
        // already false and nothing below runs.
        if (available && !m_networkAvailable)
            m_networkAvailable = true;
        if (m_networkAvailable)
        {
            if (available)
            {
                ++m_updatesDone;
                m_lastUpdateTime = now;
                m_profilerSeconds += elapsed;
                // Updates 0.4 seconds apart reach 1.2 on the third, which hands the buffer over.
                // The count then restarts at 0, not at 0.2. The roll-up must come before Flush,
                // and without one the buffer is still flushed.
                if (m_profilerSeconds > 1.0f)
                {
                    if (m_profilerBuffer)
                    {
                        if (s_profilerRollUp)
                            s_profilerRollUp(*m_profilerBuffer);
                        m_profilerBuffer->Flush();
                    }
                    m_profilerSeconds = 0.0f;
                }
                if (m_activeLobby)
                    m_activeLobby->Update();
                if (m_voice)
                    m_voice->Update();
                // The transport is used at three points: secure responses first, its own update
                // after the clock has polled, and Flush last, once objects and connections have
                // had their step.
                ngRudpInterface* transport = GetTransport();
                if (transport)
                    transport->ProcessSecureResponses();
                if (ngTimeManager* time = GetTimeManager())
                    time->Poll();
                if (transport)
                    transport->Update();
                // Objects and connections get the time really passed since the last full update,
                // not the nominal interval.
                if (ngObjectManager* objects = GetObjectManager())
                    objects->Update(elapsed);
                if (ngPeerList* peers = GetPeerList())
                    for (int32_t i = 0; i < peers->GetConnectionCount(); ++i)
                    {
                        ngPeerConnection* connection = peers->GetConnection(uint32_t(i));
                        if (connection->IsInUse())
                            connection->UpdateStep(elapsed);
                    }
                if (transport)
                    transport->Flush();
                if (ngMarshallingRegistrar* registrar = ngMarshallingRegistrar::Get())
                    registrar->AdvanceStatistics();
            }
            else
            {
                // Lost: every peer is disconnected and the lobby told, once.
                m_networkAvailable = false;
                ++m_disconnects;
                if (m_activeLobby)
                    m_activeLobby->HandleNetworkInterfaceLost();
            }
        }
    }
    PopPool(m_networkPool);
}

// Each part is tested before it is taken down, so this also works when Start never ran or when it
// is called twice.
int32_t ngSystem::Shutdown()
{
    PushPool(m_networkPool);
    if (m_voice)
    {
        PushPool(m_voicePool);
        // Voice goes while the transport still exists, and its pointer is withdrawn first so that
        // the transport does not keep one to a deleted receiver. A receiver set by someone else is
        // left alone.
        if (ngRudpInterface* transport = GetTransport(); transport && transport->GetVoiceReceiver() == m_voice.get())
            transport->SetVoiceReceiver(nullptr);
        m_voice->DetachFromLobby();
        m_voice.reset();
        PopPool(m_voicePool);
    }
    if (ngErrorManager::GetSystemManager() == m_errorManager.get())
        ngErrorManager::SetSystemManager(nullptr);
    m_errorManager.reset();
    if (m_services.size() == Service_Count)
    {
        // The list keeps its full size during the loop, so getters go on finding the services
        // still alive and return null for those already reset.
        for (ngServiceIndex index : kDeletionOrder)
            m_services[index].reset();
    }
    m_services.clear();
    // Cleared before the lobbies are deleted, since it may point to either.
    m_activeLobby = nullptr;
    m_lanLobby.reset();
    m_onlineLobby.reset();
    m_started = false;
    if (m_profilerQueue)
    {
        if (ngProfiler_GetCurrent() == m_profilerBuffer)
            ngProfiler_SetCurrent(nullptr);
        // Start took the buffer out of the queue; it goes back before the queue is deleted, as
        // nothing here deletes the buffer itself.
        m_profilerQueue->Put(m_profilerBuffer);
        delete m_profilerQueue;
        m_profilerQueue = nullptr;
        m_profilerBuffer = nullptr;
    }
    PopPool(m_networkPool);
    return 0;
}

namespace
{
// The cast is unchecked, so the index must match the type asked for. Before Start and after
// Shutdown the list is empty and the result is null.
template <class Service>
Service* ServiceAt(const std::vector<std::unique_ptr<ngNamedService>>& services, size_t index)
{
    return services.size() == Service_Count ? static_cast<Service*>(services[index].get()) : nullptr;
}
}  // namespace

ngObjectManager* ngSystem::GetObjectManager() const
{
    return ServiceAt<ngObjectManager>(m_services, Service_ObjectManager);
}

ngPeerList* ngSystem::GetPeerList() const
{
    return ServiceAt<ngPeerList>(m_services, Service_PeerList);
}

ngRudpInterface* ngSystem::GetTransport() const
{
    return ServiceAt<ngRudpInterface>(m_services, Service_Transport);
}

ngTimeManager* ngSystem::GetTimeManager() const
{
    return ServiceAt<ngTimeManager>(m_services, Service_Time);
}

ngPlayerManager* ngSystem::GetPlayerManager() const
{
    return ServiceAt<ngPlayerManager>(m_services, Service_Players);
}

ngPeerRouteGraph* ngSystem::GetRouteGraph() const
{
    return ServiceAt<ngPeerRouteGraph>(m_services, Service_RouteGraph);
}

// Keeps the services, lobbies and voice, and clears only session state. The transport is
// disconnected before it is reset, and the peer list is reset last. Each lifecycle line is written
// before the step it names.
void ngSystem::Reset()
{
    PushPool(m_networkPool);
    crLog_Info("ngSystem::Reset()");
    // Has to be read before the flag is cleared below: a host restarts the session clock, a client
    // keeps its old start time.
    if (m_isHost)
        m_sessionStartTime = Now();
    if (m_services.size() == Service_Count)
    {
        RecordLifecycle("disconnect transport interface");
        GetTransport()->Disconnect();
        RecordLifecycle("reset transport interface");
        GetTransport()->Reset();
        RecordLifecycle("clear player manager");
        GetPlayerManager()->Clear();
        RecordLifecycle("reset time manager");
        GetTimeManager()->Reset();
        GetPeerList()->Reset();
    }
    m_isHost = false;
    if (ngTimeManager* time = GetTimeManager())
        time->SetHostRole(false);
    m_joinCounter = 0;
    PopPool(m_networkPool);
}

void ngSystem::SetHost(bool host)
{
    PushPool(m_networkPool);
    m_isHost = host;
    if (ngTimeManager* time = GetTimeManager())
        time->SetHostRole(host);
    ngPeerList* peers = GetPeerList();
    // Node 0 is claimed only if the peer list has nodes at all. Giving up the host role changes
    // the flag and the time manager's role but leaves node 0 as it is.
    if (host && peers && peers->GetNodeCount() > 0)
    {
        peers->SetLocalNodeId(0);
        ngPeerNode* node = peers->GetNode(0);
        node->m_inUse = true;
        node->m_disconnectReason = 0;
        node->m_id = 0;
    }
    PopPool(m_networkPool);
}

void ngSystem::SetPeerNodeDelegates(PeerNodeDelegate connected, PeerNodeDelegate disconnected)
{
    m_peerNodeConnected = std::move(connected);
    m_peerNodeDisconnected = std::move(disconnected);
}

void ngSystem::ClearPeerNodeDelegates()
{
    m_peerNodeConnected = nullptr;
    m_peerNodeDisconnected = nullptr;
}

// The delegate hears of an arrival before voice does; on a departure the order is reversed. Either
// may be absent.
void ngSystem::NotifyPeerNodeConnected(ngPeerNodeId node)
{
    PushPool(m_networkPool);
    if (m_peerNodeConnected)
        m_peerNodeConnected(node);
    if (m_voice)
        m_voice->OnPeerConnected(node);
    PopPool(m_networkPool);
}

void ngSystem::NotifyPeerNodeDisconnected(ngPeerNodeId node)
{
    PushPool(m_networkPool);
    if (m_voice)
        m_voice->OnPeerDisconnected(node);
    if (m_peerNodeDisconnected)
        m_peerNodeDisconnected(node);
    PopPool(m_networkPool);
}

void ngSystem::SetProfilerRollUp(void (*rollUp)(const ngProfilerBuffer& buffer))
{
    s_profilerRollUp = rollUp;
}

ngPropertyManager* ngSystem::GetPropertyManager() const
{
    return m_propertyManager.get();
}

ngVoiceController* ngSystem::GetVoice() const
{
    return m_voice.get();
}

ngLobby* ngSystem::GetLanLobby() const
{
    return m_lanLobby.get();
}

ngLobby* ngSystem::GetOnlineLobby() const
{
    return m_onlineLobby.get();
}

void ngSystem::SetOnlineLobby(std::unique_ptr<ngLobby> lobby)
{
    // Worked out before the assignment, which destroys the old lobby and would leave m_activeLobby
    // dangling. The null test keeps two null pointers from counting as a match, so a lobby put in
    // before Start does not become active.
    const bool active = m_activeLobby != nullptr && m_activeLobby == m_onlineLobby.get();
    m_onlineLobby = std::move(lobby);
    if (active)
        m_activeLobby = m_onlineLobby.get();
}

bool ngSystem::IsOnlineLobbyActive() const
{
    return m_activeLobby && m_activeLobby == m_onlineLobby.get();
}

bool ngSystem::IsOnlineLobbyReady() const
{
    return IsOnlineLobbyActive() && m_started && m_activeLobby->IsGameFlagSet();
}

// True in a retail build and for a started system on the online lobby. Otherwise, as on a LAN in a
// development build, the "securelan" option decides.
bool ngSystem::IsSecure() const
{
    if (enEnvironment_IsRetail())
        return true;
    if (m_activeLobby && m_activeLobby == m_onlineLobby.get() && m_started)
        return true;
    return enEnvironment_HasOption("securelan");
}
