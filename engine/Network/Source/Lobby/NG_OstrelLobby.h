#pragma once
// The lobby for games found and created through the online services. The kit's own UI flow takes
// the player through login, search and creation and keeps the current game; this lobby follows
// it. A host registers its station URLs with the game and becomes the session host; a client
// copies the host's URLs, probes them, connects the game's own transport to the one that answers
// and joins through the player management. From the lobby on the kit is out of the data path.
//
// Everything here runs on the main thread in the network update. The kit's calls complete on
// its threads; the lobby reads the shared call context's state at its next update. The two waits
// that block the main thread (a call still running before a reset, the probe before connecting)
// are bounded by the settings' wait limit, after which the call is cancelled.

#include "Network/Lobby/NG_Lobby.h"

#include "kit/Calls/Core/CallContext.h"
#include "kit/Transport/Addresses/StationURL.h"
#include "kit/Transport/NAT/URLProber.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Ostrel
{
class Embrin;
}

class ngOstrelLobby;

// What the lobby uses of the online-services kit and of the network UI that shows the kit's
// pages. The base reaches the real kit (the online UI host it makes, the network object's NAT
// traversal engine, the kit's current page); tests put in their own.
class ngOstrelKit
{
public:
    virtual ~ngOstrelKit();

    // The online UI host from the server settings; false when it cannot be made.
    virtual bool CreateHost(const ngLobbyServerSettings& settings);
    virtual void DestroyHost();
    // The kit UI's current page id (0 when none is shown): the network UI manager's current page
    // (the kit's page ids) through the hook it registers while it shows the online flow, else
    // the kit flow's own page.
    virtual int32_t GetCurrentPageId();
    // A network UI action (the online flow's numbers: kit action ids less 2000): through the
    // network UI's hook when it registered one, else on the kit flow's current page.
    virtual void ExecuteUiAction(int32_t action);
    // The kit's lock (the network UI's kit lock object), re-entrant.
    virtual void Lock();
    virtual void Unlock();

    virtual bool RegisterNATAdapter();
    virtual void UnregisterNATAdapter();
    // Starts the fetch of the public URL (stream type 3) through the context.
    virtual bool StartPublicUrlFetch(Ostrel::CallContext& context);
    // The acquired public URL (stream type 3); false when there is none.
    virtual bool GetPublicUrl(Ostrel::StationURL& url);
    // The local interface addresses of the transport's NAT adapter, in its order.
    virtual std::vector<std::string> GetLocalAddresses();
    virtual uint32_t GetPrincipalId();
    virtual std::string GetPlayerName();
    virtual void RegisterLocalUrl(const Ostrel::StationURL& url);
    // The current game's host URLs; called under the kit lock.
    virtual void GetHostUrls(Ostrel::StationURLList& urls);
    virtual bool IsGameOwner();
    // The current game's gathering id: 0 until the service has registered the game.
    virtual uint32_t GetGatheringId();
    // Whether the request to make this station the session host went out.
    virtual bool SetSelfAsSessionHost();
    virtual void OpenParticipation();
    virtual void CloseParticipation();
    virtual bool GetGameFlag();
    virtual bool ProbeUrls(Ostrel::CallContext& context, Ostrel::URLProbeList& list, int32_t timeoutMs);
    virtual void OnNetworkLost();

    Ostrel::Embrin* GetHost() const { return m_host; }

private:
    Ostrel::Embrin* m_host = nullptr;
};

// The online settings that bound what the lobby takes and waits for.
struct ngOstrelLobbyLimits
{
    // Longest main-thread wait for a kit call (a call before a reset, the probe), in ms.
    int32_t callWaitMs = 10000;
    // Most host URLs copied and probed.
    uint32_t maxHostUrls = 16;
};

class ngOstrelLobbyState : public ngLobbyState
{
public:
    ngOstrelLobbyState(ngOstrelLobby& lobby, Ostrel::ProtocolCallContext& context)
        : m_lobby(lobby), m_context(context)
    {
    }
    void OnExit() override {}
    int32_t GetStep() const { return m_step; }
    void SetStep(int32_t step) { m_step = step; }

protected:
    ngOstrelLobby& m_lobby;
    Ostrel::ProtocolCallContext& m_context;
    int32_t m_step = 0;
};

// Initialised: fetches this machine's public URL while the kit UI is on a logged-in page.
class ngOstrelInitialisedLobbyState : public ngOstrelLobbyState
{
public:
    enum Step : int32_t
    {
        Idle = 0,
        Fetching = 1,
        Acquired = 2,
        Failed = 3
    };
    static constexpr int32_t FetchTimeoutMs = 30000;

    using ngOstrelLobbyState::ngOstrelLobbyState;
    void OnEnter() override;
    void Update(float elapsedSeconds) override;
    void PollNetworkAddress();
    void StartFetch();
    void StopFetch();
};

// CreatingGame: registers the host's URLs, then the lobby is hosted.
class ngOstrelCreatingLobbyState : public ngOstrelLobbyState
{
public:
    using ngOstrelLobbyState::ngOstrelLobbyState;
    void OnEnter() override { m_step = 0; }
    void Update(float elapsedSeconds) override;
    void OnCreatingGameFailure();
};

class ngOstrelLobby : public ngLobby
{
public:
    static constexpr float ConnectTimeout = 15.0f;
    static constexpr float JoinRetryInterval = 0.5f;
    static constexpr int32_t ProbeTimeoutMs = 5000;
    // The network UI's action that shows the kit's error page.
    static constexpr int32_t ErrorAction = 40;
    static constexpr uint16_t DefaultServerPort = 9815;

    enum ConnectResult : int32_t
    {
        ConnectPending = 0,
        Connected = 1,
        ConnectFailed = 2
    };
    enum ConnectingStep : int32_t
    {
        RegisterLocalUrls = 0,
        EstablishConnection = 1,
        WaitForConnection = 3
    };

    ngOstrelLobby();
    ~ngOstrelLobby() override;

    // The server every online lobby signs in to (held by the class). A text over 63 characters
    // (or one without its terminator) is refused with a message and the held set stays; the
    // credentials are never logged.
    static bool SetServerSettings(const char* address, uint16_t port, const char* firstCredential,
                                  const char* secondCredential);
    static bool SetServerSettings(const ngLobbyServerSettings& settings);
    static const ngLobbyServerSettings& GetServerSettings();
    // Back to the program's defaults: no host, port 9815 and the development credentials.
    static void ResetServerSettings();
    static void SetLimits(const ngOstrelLobbyLimits& limits);
    static const ngOstrelLobbyLimits& GetLimits();
    // Whether the application is quitting (a cancelled lobby then forces its disconnection).
    static void SetQuittingHook(bool (*hook)());
    // How the lobby runs a network UI action (the network UI manager's, which tells its hooks and
    // maps it onto the kit page); nullptr for none.
    static void SetUiActionHook(bool (*hook)(int32_t action));
    // How the lobby reads the network UI's current page (the manager's, which shows the kit's
    // pages under their ids): false when no manager shows the online flow, and then the kit
    // flow's page is read. nullptr for none.
    static void SetUiPageHook(bool (*hook)(int32_t& page));
    // How `Initialise` makes the network UI's leaderboard manager and `Shutdown` deletes it (the
    // network UI registers them). create answers whether it made one: a manager made by someone
    // else is left to its maker. nullptr for none.
    static void SetLeaderboardManagerHooks(bool (*create)(), void (*destroy)());

    // The kit the lobby uses (the real one unless a test gives another); taken over.
    void SetKit(std::unique_ptr<ngOstrelKit> kit);
    ngOstrelKit& GetKit() { return *m_kit; }

    void Initialise(int32_t userIndex) override;
    void Shutdown() override;
    void Update() override;
    void CancelLobby() override;
    void JoinGame(const ngLobby_GameDetails& details) override;
    bool CreateGame(const ngLobby_GameDetails& details) override;
    void StartGame() override;
    ngLobby_GameDetails& GetGameDetails() override { return m_details; }
    const ngLobby_GameDetails* GetFoundGame(int32_t) const override { return &m_details; }
    void GetFoundGameNames(std::vector<std::string>& names) const override;
    int32_t GetFoundGameCount() const override { return 0; }
    int32_t GetMaxFoundGames() const override { return 0; }
    bool IsGameFlagSet() const override;
    void UseOnlineAccount() override;
    bool SupportsPrivateSlots() const override { return true; }
    void EnableJoining() override;
    void DisableJoining() override;
    void Reset() override;
    void TransitionTo(int32_t state, float now) override;
    void OnExitState(int32_t) override {}
    void OnNetworkInterfaceLost() override;
    void OnReceiveLobbyEnded(ngPeerNodeId node, int32_t reason) override;
    void OnReceiveTransitionToStarting(ngPeerNodeId node) override;
    void OnPeerConnect(ngPeerNodeId node) override;
    void RemovePlayer(ngPlayerIndex) override {}

    void RegisterLocalUrl(uint16_t localPort);
    void EstablishPeerConnection();
    void PollConnectingGame(float elapsed);
    void PollRetrievingGameInfo(float elapsed);
    void PollInLobby();
    // The kit's host station URLs the transport can use, at most the settings' count.
    void CopyHostUrls();
    // The back end's station URLs the transport can use ("udp", a port, a non-zero IPv4
    // address), in order, at most limit of them; a warning for each skipped and one at the bound.
    static void CopyUsableHostUrls(const Ostrel::StationURLList& urls, uint32_t limit,
                                   Ostrel::StationURLList& usable);
    static bool IsUsableHostUrl(const Ostrel::StationURL& url);
    void CheckConnectResult();
    // Waits (bounded) for a call still running, cancels it when the limit passes, then resets
    // the context; false when the call had to be cancelled. Without the wait a running call is
    // cancelled at once.
    bool WaitAndResetCall(bool wait = true);

    Ostrel::ProtocolCallContext& GetCallContext() { return m_callContext; }
    ngOstrelInitialisedLobbyState& GetInitialisedState() { return *m_initialisedState; }
    ngOstrelCreatingLobbyState& GetCreatingState() { return *m_creatingState; }
    int32_t GetConnectResult() const { return m_connectResult; }
    int32_t GetConnectingStep() const { return m_connectingStep; }
    const Ostrel::StationURLList& GetHostUrls() const { return m_hostUrls; }
    int32_t GetLocalUserIndex() const { return m_localUserIndex; }
    // Whether this lobby's Initialise made the leaderboard manager (its Shutdown deletes it).
    bool OwnsLeaderboardManager() const { return m_ownsLeaderboardManager; }
    // The host asks to be the session host once the service has registered its game.
    bool IsSessionHostPending() const { return m_sessionHostPending; }
    bool IsSessionHostAsked() const { return m_sessionHostAsked; }
    // Once the game is registered and this station owns it: asks to be the session host and
    // opens the game to participants (the service keeps a new game closed).
    void AskSessionHostWhenRegistered();
    void PollSessionHost();
    float GetTimeInState() const { return m_timeInState; }
    // Raises a network error with the given flags (the priority of the lobby's errors).
    void PostError(int32_t id, uint32_t priority = 8) const;

protected:
    // A client's transport has a connected peer (its host).
    virtual bool IsConnectedToHost() const;

private:
    // The call failed to finish in time: the client gives up as on a time-out.
    void FailConnectTimeout(const char* message);
    void PostLobbyEnd(bool clearSlots);
    void ReleaseLeaderboardManager();

    float m_timeInState = 0.0f;
    ngLobby_GameDetails m_details;
    float m_lobbyClock = 0.0f;
    uint64_t m_timeStamp = 0;
    std::unique_ptr<ngOstrelKit> m_kit;
    Ostrel::ProtocolCallContext m_callContext;
    int32_t m_localUserIndex = 0;
    std::unique_ptr<ngOstrelInitialisedLobbyState> m_initialisedState;
    std::unique_ptr<ngOstrelCreatingLobbyState> m_creatingState;
    int32_t m_connectResult = ConnectPending;
    int32_t m_connectingStep = RegisterLocalUrls;
    Ostrel::StationURLList m_hostUrls;
    Ostrel::URLProbeList m_probeList;
    bool m_delegatesSet = false;
    bool m_sessionHostPending = false;
    bool m_sessionHostAsked = false;
    bool m_ownsLeaderboardManager = false;
};
