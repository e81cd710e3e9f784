#pragma once
// The client's record of the one online game the player is in, created here or joined: the game,
// the station URLs the peers exchange and one statistics row per participant. It makes the
// service calls that create, join, leave and end the game, register the local URLs, make this
// station the session host, open and close participation and report results, and it follows the
// service's events about the game (a new owner, participants joining and leaving, results
// processed) for the current gathering only. At most one game exists at a time; an operation that
// needs one and has none logs "CVGameContext::<operation>: Game is not active" at level 4.
//
// The statistics table, the joined statistics and the results are guarded by the context's own
// lock, taken after the kit core lock and never held across a service call. Host and participant
// URLs from the service are kept only when they parse as "udp" or "prudp" with an address and a
// port. Participants are keyed by their 32-bit principal ids.

#include <cstdint>
#include <list>
#include <map>

#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Records/EmbrinGame.h"
#include "kit/Records/EmbrinStats.h"
#include "kit/Services/EmbrinProtocolClient.h"
#include "kit/Services/NotificationEventManager.h"
#include "kit/Transport/Addresses/StationURL.h"

namespace Ostrel
{
class Leaderboard;
class MatchMakingClient;

class GameContext
{
public:
    virtual ~GameContext() = default;
    virtual bool IsActive() const = 0;
    virtual bool IsRanked() const = 0;
    virtual uint32_t GetGameMode() const = 0;
    virtual uint32_t GetAttribByID(uint32_t id) const = 0;
    virtual uint32_t GetAttrib(uint32_t index) const = 0;
    // Called by the UI flow every frame.
    virtual void Update() {}
    virtual const StationURLList& GetHostURLs() const = 0;
    virtual bool ReportStats(uint32_t principalId, const float* value, const FloatList& reported,
                             const FloatList& properties) = 0;
    virtual bool ReportPlayTime(uint32_t playTime) = 0;
    virtual void GetParticipantsIdList(EmbrinIdList& out) const = 0;
    virtual bool CloseParticipation() = 0;
    virtual bool OpenParticipation() = 0;
};

// Told when the participants or the results of the current game change (the UI states).
class GameContextListener
{
public:
    virtual ~GameContextListener() = default;
    virtual void OnParticipantsChanged() {}
    virtual void OnResultsChanged() {}
};

// What the game context reaches of the logged-in player: the lobby binding's player context by
// default; tests give their own.
class GameContextServices
{
public:
    virtual ~GameContextServices() = default;
    virtual EmbrinProtocolClient* GetGameProtocolClient() = 0;
    virtual MatchMakingClient* GetMatchMakingClient() = 0;
    virtual uint32_t GetPrincipalId() = 0;
    virtual String GetPlayerName() = 0;
    // The connection id of the player's credentials (0 logged out).
    virtual uint32_t GetConnectionId() = 0;
    virtual Leaderboard* GetLeaderboard() = 0;
    // Whether the UI flow's current state is that one; false until the UI states answer it.
    virtual bool IsFlowInState(uint32_t) { return false; }
};

typedef std::map<uint32_t, EmbrinStats, std::less<uint32_t>, KitAllocator<std::pair<const uint32_t, EmbrinStats>>>
    EmbrinStatsTable;

class CVGameContext : public GameContext, public NotificationEventHandler
{
public:
    enum Mode : uint32_t
    {
        Created = 0,
        Joined = 1
    };
    // The UI flow's waiting-for-players state: a leaving participant is removed there.
    static constexpr uint32_t WaitingForPlayersState = 23;
    static constexpr uint32_t ResultsRangeSize = 20;
    // The notification types it follows (the type divided by 1000).
    static constexpr uint32_t OwnershipChanged = 4;
    static constexpr uint32_t ParticipantChanged = 900;
    static constexpr uint32_t ResultsProcessed = 901;

    CVGameContext();
    ~CVGameContext() override;
    CVGameContext(const CVGameContext&) = delete;
    CVGameContext& operator=(const CVGameContext&) = delete;

    // Null restores the lobby binding's player context.
    void SetServices(GameContextServices* services);
    // Whether the UI flow is in a state: the flow installs the answer while it lives (null: never).
    typedef bool (*FlowStateQuery)(uint32_t state);
    static void SetFlowStateQuery(FlowStateQuery query);

    bool IsActive() const override { return m_game != nullptr; }
    bool IsRanked() const override;
    uint32_t GetGameMode() const override;
    uint32_t GetAttribByID(uint32_t id) const override;
    uint32_t GetAttrib(uint32_t index) const override;
    const StationURLList& GetHostURLs() const override;
    // SetReport on the player's row when there is one; true whenever a game exists.
    bool ReportStats(uint32_t principalId, const float* value, const FloatList& reported,
                     const FloatList& properties) override;
    bool ReportPlayTime(uint32_t playTime) override;
    void GetParticipantsIdList(EmbrinIdList& out) const override;
    bool CloseParticipation() override;
    bool OpenParticipation() override;

    bool CreateGame(const EmbrinGame& game);
    bool JoinGame(uint32_t gatheringId, ProtocolCallContext* context);
    bool JoinGameByInvitation(uint32_t gatheringId, ProtocolCallContext* context);
    // Registers the created game (mode 0 only) with the local URLs.
    bool CompleteCreation(ProtocolCallContext* context);
    // Registers the local URLs with the joined game; nothing waits for it.
    void CompleteJoin();
    // Leaves a joined game; the game is dropped whatever the request does.
    bool CancelJoin(ProtocolCallContext* context);
    // Ends (gameOver) or leaves the game.
    bool Terminate(ProtocolCallContext* context, bool gameOver);
    // Drops the current game without telling the service.
    bool DeleteData();
    void RegisterLocalURL(const StationURL& url);
    bool SetSelfAsSessionHost();
    bool ModifyCurrentGameAttribute(ProtocolCallContext* context, uint32_t id, uint32_t value);

    // Null without a game or while a join is pending.
    EmbrinGame* GetEmbrinGame();
    uint32_t GetGatheringId() const { return m_game != nullptr ? m_game->game.GetID() : 0; }
    bool IsOwner() const { return m_game != nullptr && m_game->owner; }
    bool IsJoinPending() const { return m_game != nullptr && m_game->joinPending; }
    // The lowest principal id's row has values.
    bool SomeStatsReported();
    bool GetParticipantStats(uint32_t principalId, EmbrinStats* out);
    void GetParticipantsStats(EmbrinStatsList& out);
    bool HasResults();
    EmbrinStatsList* GetResults();
    const StationURLList* GetLocalURLs() const { return m_game != nullptr ? &m_game->localURLs : nullptr; }

    void AddParticipantListener(GameContextListener* listener) { m_participantListeners.push_back(listener); }
    void RemoveParticipantListener(GameContextListener* listener) { m_participantListeners.remove(listener); }
    void AddResultsListener(GameContextListener* listener) { m_resultsListeners.push_back(listener); }
    void RemoveResultsListener(GameContextListener* listener) { m_resultsListeners.remove(listener); }

    void ProcessNotificationEvent(const NotificationEvent& event) override;

    // A URL the service sent about a peer is kept only as "udp" or "prudp" with address and port.
    static bool IsPeerURL(const StationURL& url);

private:
    struct GameRecord
    {
        EmbrinGame game;
        uint32_t mode = Created;
        bool owner = false;
        bool joinPending = false;
        GatheringHolder joinedGame;
        URLTextList participantURLTexts;
        StationURLList hostURLs;
        EmbrinStatsList joinedStats;
        EmbrinStatsTable stats;
        EmbrinStatsList results;
        uint32_t playTime = 0;
        ProtocolCallContext resultsCall;
        ProtocolCallContext sessionHostCall;
        StationURLList localURLs;
        // The call whose completion may still drop this record (join or registration): its id
        // while it is out, and the context only to know it again (a finished call has no id).
        uint32_t pendingCallId = 0;
        const CallContext* pendingCall = nullptr;
    };

    bool CreateData(const EmbrinGame& game, uint32_t mode);
    bool Join(uint32_t gatheringId, ProtocolCallContext* context, bool byInvitation);
    // Drops the record, cancelling its own calls first.
    void DropRecord();
    void GameJoinCompletionCallbackImpl();
    static void OnJoinCompleted(CallContext* context, uintptr_t self);
    static void OnCreationCompleted(CallContext* context, uintptr_t self);
    static void OnResultsCompleted(CallContext* context, uintptr_t self);
    bool ParticipationCall(bool open);
    void OnOwnershipChange(const NotificationEvent& event);
    void OnParticipantProcessed(const NotificationEvent& event);
    void OnStatsProcessed(const NotificationEvent& event);
    // Logs "CVGameContext::<operation>: Game is not active" when there is no game.
    bool Active(const char* operation) const;
    GameContextServices& Services() const { return *m_services; }

    // The statistics table's lock (profiling argument 0x40000000), taken after the core lock.
    mutable CriticalSection m_lock{0x40000000u};
    GameRecord* m_game = nullptr;
    bool m_productFlag = false;
    std::list<GameContextListener*> m_participantListeners;
    std::list<GameContextListener*> m_resultsListeners;
    GameContextServices* m_services;
};
}  // namespace Ostrel
