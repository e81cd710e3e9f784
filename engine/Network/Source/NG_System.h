#pragma once
// The network system: owns the network layer while the player is in the network front end or a
// network game. It creates the network singletons in one order and deletes them in another,
// holds the session's facts and runs the network update at a bounded rate.
//
// Every service records its creation and deletion in the lifecycle list. It owns the LAN lobby
// and the online lobby over the kit.

#include "Network/NG_ErrorManager.h"
#include "Network/NG_Types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct ngSystemStartParams
{
    int32_t maxPeers = 16;
    int32_t maxDirectPeers = 15;
    bool voiceEnabled = false;
    bool useOnlineLobby = false;
    void* soundOutputHandle = nullptr;
};

// A network service's record in the lifecycle list (a service not built yet is only that).
class ngNamedService
{
public:
    ngNamedService(const char* name, std::string detail = "");
    virtual ~ngNamedService();
    const std::string& GetName() const { return m_name; }
    // The memory pool current when it was made.
    int32_t GetCreationPool() const { return m_pool; }

    // Makes the service's creation pool current while it lives: what the service keeps grows
    // there, whichever pool its caller has pushed (a mission's pool goes long before the network).
    class PoolScope
    {
    public:
        explicit PoolScope(const ngNamedService& service) : PoolScope(service.m_pool) {}
        // For what is not a service but keeps the pool it was made in the same way.
        explicit PoolScope(int32_t pool);
        ~PoolScope();
        PoolScope(const PoolScope&) = delete;
        PoolScope& operator=(const PoolScope&) = delete;

    private:
        bool m_pushed;
    };

private:
    std::string m_name;
    int32_t m_pool;
};

struct RudpPeer;

class ngLobby;
class ngPropertyManager;
class ngVoiceController;
class ngPeerList;
class ngObjectManager;
class ngTimeManager;
class ngPlayerManager;
class ngPeerRouteGraph;
class ngRudpInterface;
class ngProfilerBuffer;
class ngProfilerQueue;

class ngSystem
{
public:
    static constexpr int32_t PeerLimit = 16;

    // Network and voice pools by index (-1: the current pool).
    explicit ngSystem(int32_t networkPool = -1, int32_t voicePool = -1);
    ~ngSystem();
    ngSystem(const ngSystem&) = delete;
    ngSystem& operator=(const ngSystem&) = delete;

    static ngSystem* GetInstance();

    // Creates the network layer; 1: start-up in progress.
    int32_t Start(const ngSystemStartParams& params);
    int32_t Start(int32_t maxPeers, int32_t maxDirectPeers);
    // 0 once the transport is up, 2 while it is not.
    int32_t PollStartup();
    void Update();
    int32_t Shutdown();
    // Ends the session and keeps the network layer.
    void Reset();
    // The host becomes peer node 0.
    void SetHost(bool host);
    // The peer mesh: a connection the transport bound, or lost (or that is being dropped).
    void OnPeerConnect(ngPeerConnectionId connection);
    void OnPeerDisconnect(ngPeerConnectionId connection);
    // Cleans up a node: the delegate told, its time peer removed, the record cleared.
    void OnPeerNodeDisconnect(ngPeerNodeId node);
    // Tells every other node that the node left.
    void AnnounceDisconnection(ngPeerNodeId node, uint32_t reason);
    void DisconnectAll();
    // The active lobby hears that a node left.
    void NotifyLobbyPeerDisconnected(ngPeerNodeId node);
    int32_t GetPeerConnects() const { return m_peerConnects; }
    int32_t GetPeerDisconnects() const { return m_peerDisconnects; }
    bool IsOnlineLobbyActive() const;
    // The active lobby is the online one, the system has started and the online game's flag is set.
    bool IsOnlineLobbyReady() const;
    bool IsSecure() const;
    void SetNetworkOpsPerSecond(int32_t operations);

    bool IsHost() const { return m_isHost; }
    bool IsStarted() const { return m_started; }
    int32_t GetMaxPeers() const { return m_maxPeers; }
    int32_t GetMaxDirectPeers() const { return m_maxDirectPeers; }
    float GetUpdateInterval() const { return m_updateInterval; }
    int32_t GetUpdatesDone() const { return m_updatesDone; }
    ngErrorManager* GetErrorManager() const { return m_errorManager.get(); }
    ngLobby* GetActiveLobby() const { return m_activeLobby; }
    ngLobby* GetLanLobby() const;
    ngLobby* GetOnlineLobby() const;
    // Makes one of the system's lobbies (or, in tests, another) the active one.
    void SetActiveLobby(ngLobby* lobby) { m_activeLobby = lobby; }
    // Puts another lobby in the online lobby's place (tests); the active lobby follows it.
    void SetOnlineLobby(std::unique_ptr<ngLobby> lobby);
    int32_t GetDisconnectCount() const { return m_disconnects; }

    ngObjectManager* GetObjectManager() const;
    ngPeerList* GetPeerList() const;
    ngRudpInterface* GetTransport() const;
    ngTimeManager* GetTimeManager() const;
    ngPlayerManager* GetPlayerManager() const;
    ngPeerRouteGraph* GetRouteGraph() const;
    int32_t GetJoinCounter() const { return m_joinCounter; }
    float GetSessionStartTime() const { return m_sessionStartTime; }
    ngPropertyManager* GetPropertyManager() const;
    ngVoiceController* GetVoice() const;

    // Filled by the active lobby while it runs: a peer node arrived or left.
    using PeerNodeDelegate = std::function<void(ngPeerNodeId)>;
    void SetPeerNodeDelegates(PeerNodeDelegate connected, PeerNodeDelegate disconnected);
    void ClearPeerNodeDelegates();
    void NotifyPeerNodeConnected(ngPeerNodeId node);
    void NotifyPeerNodeDisconnected(ngPeerNodeId node);

    // Takes the profiler buffer once a second of update time (the network debug pages fold it into
    // their figures); the buffer is flushed after each hand-over.
    static void SetProfilerRollUp(void (*rollUp)(const ngProfilerBuffer& buffer));

    // The machine's network connectivity (the transport's answer until it exists); null: always.
    static void SetConnectivityHook(bool (*hook)());
    // "create <name>" and "delete <name>" lines of the stand-ins, in order.
    static std::vector<std::string>& Lifecycle();
    static void RecordLifecycle(const char* action, const std::string& name = "", const std::string& detail = "");

private:
    void AdmitPeer(ngPeerConnectionId connection);
    void MatchClientPeer(ngPeerConnectionId connection);
    void PushPool(int32_t pool) const;
    void PopPool(int32_t pool) const;

    int32_t m_networkPool;
    int32_t m_voicePool;
    int32_t m_maxPeers = 64;
    int32_t m_maxDirectPeers = 16;
    bool m_isHost = false;
    bool m_started = false;
    bool m_networkAvailable = true;
    float m_lastUpdateTime = 0.0f;
    float m_sessionStartTime = 0.0f;
    float m_updateInterval = 0.0f;
    int32_t m_updatesDone = 0;
    int32_t m_joinCounter = 0;
    float m_profilerSeconds = 0.0f;
    ngProfilerQueue* m_profilerQueue = nullptr;
    ngProfilerBuffer* m_profilerBuffer = nullptr;
    std::unique_ptr<ngPropertyManager> m_propertyManager;
    PeerNodeDelegate m_peerNodeConnected;
    PeerNodeDelegate m_peerNodeDisconnected;
    int32_t m_disconnects = 0;
    int32_t m_peerConnects = 0;
    int32_t m_peerDisconnects = 0;
    ngLobby* m_activeLobby = nullptr;
    std::unique_ptr<ngLobby> m_lanLobby;
    std::unique_ptr<ngLobby> m_onlineLobby;
    std::unique_ptr<ngErrorManager> m_errorManager;
    std::unique_ptr<ngVoiceController> m_voice;
    // Object manager, peer list, time, accounts, players, route graph, transport, secure worker.
    std::vector<std::unique_ptr<ngNamedService>> m_services;
};
