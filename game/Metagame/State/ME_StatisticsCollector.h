#pragma once
// The running mission's statistics: 32-bit float values per entity, per network player slot
// (0-15) and per team (0-3). Ids 0-61 are stored; 62-74 are derived from them on every read.
// The game state owns the collector; the event rules (ME_StatisticsRules.cpp, on the simulation's
// floor) turn the frame's game events into changes.

#include <cstdint>
#include <vector>

class utlSerializer;
class meStatisticsDatabase;
struct meStatisticsEntityFacts;
struct evEvent_StatisticChange;
struct evEvent_TeamStatisticChange;
struct evEvent_StatisticsUpdate;

// Kinds of a statistic change that travels: a delta the receiver adds, a value the host keeps
// (stored by clients only), a value the machine flying the aircraft keeps (stored everywhere).
enum meStatisticChangeKind : int32_t
{
    meStatisticChange_Delta = 0,
    meStatisticChange_HostValue = 1,
    meStatisticChange_PeerValue = 2,
};

// Where the statistics' network side sends its records; the network game's non-entity handler
// unless one is set (tests record what leaves).
class meStatisticsNetworkSink
{
public:
    virtual ~meStatisticsNetworkSink() = default;
    virtual void SendChange(const evEvent_StatisticChange& record) = 0;
    virtual void SendTeamChange(const evEvent_TeamStatisticChange& record) = 0;
    virtual void SendUpdate(const evEvent_StatisticsUpdate& record) = 0;
};

enum meStatisticId : int32_t
{
    meStatistic_Kills = 0,
    meStatistic_Assists = 1,
    meStatistic_Deaths = 2,
    meStatistic_Suicides = 3,
    meStatistic_KillsWingmen = 4,
    meStatistic_KillsVersusPlayers = 5,
    meStatistic_KillsVersusFighters = 6,
    meStatistic_KillsVersusBombers = 7,
    meStatistic_KillsVersusLandUnits = 8,
    meStatistic_KillsVersusSeaUnits = 9,
    meStatistic_PointsAwarded = 10,
    meStatistic_PointsLost = 11,
    meStatistic_ResourcePointsAwarded = 12,
    // Spending resource points goes through a statistic change of this id.
    meStatistic_SpendResourcePoints = 13,
    meStatistic_ResourcePointsLost = 14,
    meStatistic_RoundsFiredPrimary = 25,
    meStatistic_RoundsHitPrimary = 26,
    meStatistic_TimeFiringTotalPrimary = 27,
    meStatistic_TimeFiringOnTargetPrimary = 28,
    meStatistic_RoundsFiredSecondary = 29,
    meStatistic_RoundsHitSecondary = 30,
    // 30 + weapon type for types 1 (machine gun) to 8 (battle cannon).
    meStatistic_RoundsFiredMachineGun = 31,
    meStatistic_RoundsFiredBattleCannon = 38,
    meStatistic_BombersRammedKills = 51,
    meStatistic_FlightTime = 52,
    meStatistic_WarSpeedTime = 53,
    meStatistic_PrimaryObjectives = 54,
    meStatistic_SecondaryObjectives = 55,
    meStatistic_ConsecutiveKills = 56,
    meStatistic_ConsecutiveKillsWithRockets = 57,
    meStatistic_MaxChainedAceKillsInTheZone = 58,
    meStatistic_TankKillsWithRockets = 59,
    meStatistic_OnlineRankedKills = 60,
    // The last id scripts may read and add to; the stored ids end here.
    meStatistic_LastScripted = 61,
    meStatistic_StoredCount = 62,
    meStatistic_PrimaryAccuracy = 62,
    meStatistic_PrimaryAccuracyTime = 63,
    meStatistic_SecondaryAccuracy = 64,
    meStatistic_PercentageTalliedAccuracy = 65,
    meStatistic_EnemyKills = 66,
    meStatistic_CurrentPointsForKillValue = 67,
    meStatistic_CurrentPointsForKillValueAI = 68,
    meStatistic_PointsTotal = 69,
    meStatistic_ResourcePoints = 70,
    meStatistic_CurrentDamagePercent = 71,
    meStatistic_CurrentDamagePercentAI = 72,
    meStatistic_AceTokensPrimary = 73,
    meStatistic_AceTokensSecondary = 74,
    meStatistic_Count = 75,
};

enum meTeamStatisticId : int32_t
{
    meTeamStatistic_Kills = 0,
    meTeamStatistic_Deaths = 1,
    meTeamStatistic_Suicides = 2,
    meTeamStatistic_KillsWingmen = 3,
    meTeamStatistic_KillsVersusPlayers = 4,
    meTeamStatistic_KillsVersusFighters = 5,
    meTeamStatistic_KillsVersusBombers = 6,
    meTeamStatistic_KillsVersusLandUnits = 7,
    meTeamStatistic_KillsVersusSeaUnits = 8,
    meTeamStatistic_PointsAwarded = 9,
    meTeamStatistic_PointsLost = 10,
    meTeamStatistic_SurvivorRoundsWon = 11,
    meTeamStatistic_Count = 12,
};

constexpr int32_t meStatistics_MaxPlayers = 16;
constexpr int32_t meStatistics_TeamCount = 4;
constexpr uint32_t meStatistics_ContributionPoolSize = 100;
constexpr uint32_t meStatistics_VictimCapacity = 15;

// Damage one attacker did to the owner since the owner's last death.
struct meDamageContribution
{
    int32_t attacker = -1; // -1: free
    // Entry 0 the total, entries 1-9 by weapon type.
    float damage[10] = {};
    float lastHitTime = 0.0f;
};

// One owner's statistics.
struct meStatisticsRecord
{
    std::vector<float> values = std::vector<float>(meStatistic_StoredCount, 0.0f);
    float killValue = 1.0f, killValueBase = 1.0f;
    float aiKillValue = 1.0f, aiKillValueBase = 1.0f;
    float damageValue = 0.0f, damageValueBase = 0.0f;
    float aiDamageValue = 0.0f, aiDamageValueBase = 0.0f;
    // Used here; the collector's pool owns them.
    std::vector<meDamageContribution*> contributions;

    // A stored value, or a derived one for 62-74; 0 for any other id.
    float Get(int32_t id) const;
    float ComputeDerivedStatistic(int32_t id) const;
    // Kill, AI kill, damage and AI damage values, current and base.
    void SetPointValues(float kill, float aiKill, float damage, float aiDamage);
    // Values 0, kill values 1, damage values 0, every contribution cleared in place.
    void Reset();
};

struct mePlayerStatisticsRecord
{
    mePlayerStatisticsRecord() { victims.reserve(meStatistics_VictimCapacity); }
    int32_t owner = -1;
    meStatisticsRecord statistics;
    std::vector<int32_t> victims;
    bool ace = false;
    float timeOfLastDeath = 0.0f;

    void Reset();
};

struct meTeamStatisticsRecord
{
    std::vector<float> values = std::vector<float>(meTeamStatistic_Count, 0.0f);
    bool canHaveAce = true;
    int32_t playerCount = 0;

    void Reset();
};

// An aircraft's peer values: rounds fired and hit, firing times (and flying time at the end of the
// game), in the order they leave.
inline constexpr int32_t meStatistics_PeerValueIds[] = {
    meStatistic_RoundsFiredPrimary,        meStatistic_RoundsHitPrimary,         meStatistic_RoundsFiredSecondary,
    meStatistic_RoundsHitSecondary,        meStatistic_TimeFiringOnTargetPrimary, meStatistic_TimeFiringTotalPrimary,
    meStatistic_FlightTime,
};

class meStatisticsCollector
{
public:
    meStatisticsCollector() = default;
    ~meStatisticsCollector() { Clear(); }
    meStatisticsCollector(const meStatisticsCollector&) = delete;
    meStatisticsCollector& operator=(const meStatisticsCollector&) = delete;

    // --- owners (an entity that owns a player slot reads and writes through the slot) ---
    meStatisticsRecord* FindRecord(int32_t entityId);
    const meStatisticsRecord* FindRecord(int32_t entityId) const;
    meStatisticsRecord* FindPlayerRecordByOwner(int32_t entityId);
    const meStatisticsRecord* FindPlayerRecordByOwner(int32_t entityId) const;
    float GetStatistic(int32_t entityId, int32_t id) const;
    // Adds and answers the new value (0 and nothing without a record); ids 0-4 set changed, and a
    // change of the local player's aircraft is reported to the reward manager. Ids outside 0-61
    // are refused with an error.
    float AddToStatistic(int32_t entityId, int32_t id, float delta);
    // The same, then the delta goes to every peer (kind 0) in a network game.
    float AddToStatisticAndBroadcast(int32_t entityId, int32_t id, float delta);
    void SetStatistic(int32_t entityId, int32_t id, float value);
    float ResetStatistic(int32_t entityId, int32_t id);

    // --- player slots ---
    float GetPlayerStatistic(int32_t slot, int32_t id) const;
    // What breaks a tie in the lead once every player aircraft is down: the network time of the
    // slot's last death (a later death, a longer survival, ranks higher); 0 without a record.
    float GetPlayerTieValue(int32_t slot) const;
    float GetLocalPlayerStatistic(int32_t id) const { return GetPlayerStatistic(m_localSlot, id); }
    // The same for a slot; changes of the local slot are reported to the reward manager.
    float AddToPlayerStatistic(int32_t slot, int32_t id, float delta);
    float AddToLocalPlayerStatistic(int32_t id, float delta) { return AddToPlayerStatistic(m_localSlot, id, delta); }
    void ResetPlayerStatistic(int32_t slot, int32_t id);
    void ResetLocalPlayerStatistic(int32_t id) { ResetPlayerStatistic(m_localSlot, id); }
    mePlayerStatisticsRecord* GetPlayerRecord(int32_t slot);
    const mePlayerStatisticsRecord* GetPlayerRecord(int32_t slot) const;
    meStatisticsRecord* GetPlayerStatisticsRecord(int32_t slot);
    meStatisticsRecord* GetLocalPlayerRecord() { return GetPlayerStatisticsRecord(m_localSlot); }
    uint32_t GetPlayerRecordCount() const { return uint32_t(m_players.size()); }
    // The local player's slot (0 outside network games).
    int32_t GetLocalSlot() const { return m_localSlot; }
    void SetLocalSlot(int32_t slot) { m_localSlot = slot; }

    // --- teams ---
    float GetTeamStatistic(int32_t team, int32_t id) const;
    float AddToTeamStatistic(int32_t team, int32_t id, float delta);
    // The same, then the delta goes to every peer (kind 0) in a network game.
    float AddToTeamStatisticAndBroadcast(int32_t team, int32_t id, float delta);
    void SetTeamStatistic(int32_t team, int32_t id, float value);
    void ResetTeamStatistic(int32_t team, int32_t id) { SetTeamStatistic(team, id, 0.0f); }
    meTeamStatisticsRecord* GetTeamRecord(int32_t team);
    bool CanTeamHaveAce(int32_t team) const;
    void SetTeamCanHaveAce(int32_t team, bool on);
    int32_t GetTeamPlayerCount(int32_t team) const;

    static bool IsDerivedStatistic(int32_t id) { return id >= meStatistic_StoredCount && id < meStatistic_Count; }
    // The last level threshold, 100 without thresholds.
    float GetTopLevelPoints() const;
    const std::vector<float>& GetLevelThresholds() const { return m_levelThresholds; }
    // A level's threshold (0 past the table); the leading levels the points reach.
    float GetResourceLevelThreshold(int32_t level) const;
    int32_t CountResourceLevels(float points) const;
    void SetLevelThresholds(const std::vector<float>& thresholds) { m_levelThresholds = thresholds; }
    // The award of points to the owner that keeps its available resource points at the top.
    float CapAward(int32_t entityId, float points) const;
    void RecordChainedAceKills(uint32_t chain);

    // --- records ---
    void CreateEntityRecord(int32_t entityId);
    uint32_t GetEntityRecordCount() const { return uint32_t(m_entities.size()); }
    // Makes the slot's record (counting the player on its team) or gives it the new owner.
    void RegisterPlayer(int32_t slot, int32_t entityId, int32_t team);
    void RegisterLocalPlayer(int32_t entityId, int32_t team) { RegisterPlayer(0, entityId, team); }

    // --- ace mode (network games): the slot of the entity is the caller's ---
    void RecordPlayerKill(int32_t killerSlot, int32_t killerTeam, int32_t victimSlot, int32_t killsRequiredForAce);
    // The network player slot an entity flies (-1: none); the network game installs it, and
    // without it the entity operations below find no slot.
    using SlotFinder = int32_t (*)(int32_t entityId);
    static void SetSlotFinder(SlotFinder finder) { s_slotFinder = finder; }
    // By the entity's slot record: 0, false and no effect without a finder or a record.
    uint32_t GetVictimCount(int32_t entityId) const;
    bool IsPlayerAce(int32_t entityId) const;
    void SetPlayerAce(int32_t entityId, bool ace);
    float GetPlayerTimeOfDeath(int32_t entityId) const;
    void ClearVictims(int32_t entityId);

    // --- network synchronisation (defined with the network game, ME_StatisticsNetwork.cpp) ---
    // The host's current value (derived ids computed) to every peer as a host value.
    void SendStatistic(int32_t entityId, int32_t id);
    void SendTeamStatistic(int32_t team, int32_t id);
    // The value of an aircraft this machine controls to every peer as a peer value.
    void SendPeerControlledStatistic(int32_t entityId, int32_t id);
    // Host only: the owner's scoreboard snapshot and the match time to one peer node.
    void SendStatisticsUpdate(int32_t entityId, uint8_t destination);
    // Host only: ids 12-14 and the snapshot of every active slot's aircraft, then the two
    // armies' deaths and kills; the changed flag is set on every machine.
    void BroadcastAllStatistics(uint8_t destination);
    // The local aircraft's peer values at the end of a network game; its "SyncedStats" set to 1.
    void PerformEndOfGameStatisticsSync();
    // Receivers: answer whether a value was written. Owner -1, ids outside 0-61 (teams outside
    // 0-3, team ids outside 0-11), unknown kinds and values that are no number change nothing.
    bool OnStatisticChange(const evEvent_StatisticChange& record);
    bool OnTeamStatisticChange(const evEvent_TeamStatisticChange& record);
    // The fourteen carried values; the match clock restarts at the host's time.
    bool OnStatisticsUpdate(const evEvent_StatisticsUpdate& record);
    // The records the receivers did not write (malformed, or a host value at the host).
    uint32_t GetRefusedNetworkRecords() const { return m_refusedNetworkRecords; }
    // Whether this machine measures the value of the entity: in a network game an aircraft's
    // peer values (rounds, firing times, flying time) are measured only where it is controlled,
    // and only until that machine's end-of-game sync has sent them.
    bool MeasuresHere(int32_t entityId, int32_t id) const;
    // Whether this machine controls an entity, answered by the network game's side (unset: every
    // entity is this machine's).
    using ControlledLocallyQuery = bool (*)(int32_t entityId);
    static void SetControlledLocallyQuery(ControlledLocallyQuery query) { s_controlledLocally = query; }
    static bool IsControlledHere(int32_t entityId) { return s_controlledLocally == nullptr || s_controlledLocally(entityId); }
    // False while a present player's "SyncedStats" reads 0.
    bool AreAllPlayersStatisticsSynced() const;
    static void SetNetworkSink(meStatisticsNetworkSink* sink) { s_networkSink = sink; }
    static meStatisticsNetworkSink* GetNetworkSink() { return s_networkSink; }

    // --- the mission ---
    // Fills the contribution pool and the team records, takes the configuration's thresholds and
    // assist settings (none without a database) and becomes active and changed. The point values
    // of the owners are the caller's (the event rules' BeginMission).
    void BeginMissionRecords(const meStatisticsDatabase* database);
    // Entity records go, their contributions back to the pool; player and team records stay.
    void ResetEntityRecords();
    // Every record goes, every contribution back to the pool.
    void ResetAll();
    // Everything freed (the game state's end).
    void Clear();
    bool IsActive() const { return m_active; }
    // Set when the mission's end handed the values over; the mission's beginning clears it.
    bool IsMissionEnded() const { return m_missionEnded; }
    void SetMissionEnded(bool ended) { m_missionEnded = ended; }
    // Set once the game's leaderboard rows were handed on; the mission's beginning clears it.
    bool AreLeaderboardRowsWritten() const { return m_leaderboardRowsWritten; }
    void SetLeaderboardRowsWritten(bool written) { m_leaderboardRowsWritten = written; }
    bool IsChanged() const { return m_changed; }
    void SetChanged(bool changed) { m_changed = changed; }
    float GetAssistTimeLimit() const { return m_assistTimeLimit; }
    float GetAssistPointsFraction() const { return m_assistPointsFraction; }
    void SetAssistSettings(float timeLimit, float pointsFraction)
    {
        m_assistTimeLimit = timeLimit;
        m_assistPointsFraction = pointsFraction;
    }
    uint32_t GetPoolSize() const { return uint32_t(m_pool.size()); }

    // --- contributions (the damage rule) ---
    // Adds the damage to the attacker's contribution on the owner record, or takes a new one from
    // the pool (nothing when the pool is empty).
    void AddContribution(meStatisticsRecord& record, int32_t attacker, float amount, int32_t weaponType, float now);
    // Hands the record's contributions back to the pool, last first, calling visit on each.
    template <class Visit>
    void ReleaseContributions(meStatisticsRecord& record, Visit&& visit)
    {
        while (!record.contributions.empty())
        {
            meDamageContribution* contribution = record.contributions.back();
            record.contributions.pop_back();
            visit(*contribution);
            m_pool.push_back(contribution);
        }
    }

    // The checkpoint block: assist time limit, active, player records, entity records.
    void SaveCheckpoint(utlSerializer& serializer);
    // False (and the collector unchanged where it was not yet read) on a malformed block.
    bool RestoreCheckpoint(utlSerializer& serializer);

private:
    const mePlayerStatisticsRecord* FindSlotOfEntity(int32_t entityId) const;
    bool IsStoredId(int32_t id, const char* operation) const;
    bool IsTeamId(int32_t team, int32_t id, const char* operation) const;
    void ReturnAllContributions(meStatisticsRecord& record);
    bool SerialiseRecord(utlSerializer& serializer, meStatisticsRecord& record);

    std::vector<meStatisticsRecord*> m_entities;
    std::vector<mePlayerStatisticsRecord*> m_players;
    std::vector<meTeamStatisticsRecord*> m_teams;
    std::vector<float> m_levelThresholds;
    std::vector<meDamageContribution*> m_pool;
    float m_assistTimeLimit = 0.0f;
    float m_assistPointsFraction = 0.0f;
    bool m_active = false;
    bool m_changed = false;
    bool m_missionEnded = false;
    bool m_leaderboardRowsWritten = false;
    int32_t m_localSlot = 0;
    uint32_t m_refusedNetworkRecords = 0;
    bool m_peerValuesSent = false;
    static inline SlotFinder s_slotFinder = nullptr;
    static inline meStatisticsNetworkSink* s_networkSink = nullptr;
    static inline ControlledLocallyQuery s_controlledLocally = nullptr;
};
