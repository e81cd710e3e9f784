#pragma once
// The lobby for games on the local network, with no online service: a host creates a game and
// answers broadcast discovery; clients browse the announced games, connect to the chosen host
// over the reliable transport and join it through the player management.

#include "Network/Lobby/NG_LanLobbyGameDiscovery.h"
#include "Network/Lobby/NG_Lobby.h"

#include <memory>

class ngSystem;

class ngLanLobby : public ngLobby
{
public:
    // Longest a client waits in Connecting for its host, in seconds.
    static constexpr float ConnectTimeout = 7.5f;
    // A browsing client's request cycle and a host's discovery reading interval, in seconds.
    static constexpr float RequestInterval = 3.0f;
    static constexpr float AnswerInterval = 0.5f;

    ngLanLobby();
    ~ngLanLobby() override;

    void Initialise(int32_t userIndex) override;
    void Shutdown() override;
    void Update() override;
    void CancelLobby() override;
    void JoinGame(const ngLobby_GameDetails& details) override;
    bool CreateGame(const ngLobby_GameDetails& details) override;
    void StartGame() override;
    ngLobby_GameDetails& GetGameDetails() override { return m_details; }
    const ngLobby_GameDetails* GetFoundGame(int32_t index) const override;
    void GetFoundGameNames(std::vector<std::string>& names) const override;
    int32_t GetFoundGameCount() const override;
    int32_t GetMaxFoundGames() const override { return ngLanDiscovery_MaxFoundGames; }
    bool SupportsPrivateSlots() const override { return false; }
    void EnableJoining() override;
    void DisableJoining() override;
    void Reset() override;
    void TransitionTo(int32_t state, float now) override;
    void OnExitState(int32_t state) override;
    void OnNetworkInterfaceLost() override;
    void OnReceiveLobbyEnded(ngPeerNodeId node, int32_t reason) override;
    void OnReceiveTransitionToStarting(ngPeerNodeId node) override;
    void OnPeerConnect(ngPeerNodeId node) override;

    bool IsConnectedToHost() const;
    bool ConnectToHost();
    void OnGameCreated();

    ngLanLobbyGameDiscovery& GetDiscovery() { return *m_discovery; }
    int32_t GetLocalUserIndex() const { return m_localUserIndex; }
    float GetLastDiscoveryTime() const { return m_lastDiscoveryTime; }

    // Whether the application is quitting (a cancelled lobby then stops waiting for its
    // connections to end); null: never.
    static void SetQuittingHook(bool (*hook)());

protected:
    void DoStateWork() override;

private:
    // Posts the lobby end once: the join slots cleared and the lobby-ended delegate called.
    void PostLobbyEnd();
    void AnswerDiscovery(float t);
    void PostError(int32_t id) const;
    // Back to no game: not hosting, no end reason or posted end, no start under way.
    void ClearGameState(ngSystem* system);

    std::unique_ptr<ngLanLobbyGameDiscovery> m_discovery;
    float m_lastDiscoveryTime = 0.0f;
    ngLobby_GameDetails m_details;
    int32_t m_localUserIndex = -1;
    bool m_delegatesSet = false;
};
