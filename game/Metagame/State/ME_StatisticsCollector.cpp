/*
 * Keeps the combat statistics of a mission in three tables: by entity, by player slot and by team.
 * A lookup by entity id tries the player records first, through their owner, and then the entity
 * table, so one add call serves a player's aircraft and other units alike. BeginMissionRecords
 * makes the team records and fills the pool of damage contributions, so it comes before players
 * are registered and damage is recorded. Contributions move between that pool and the records'
 * lists, and the resets hand them back before deleting a record. Saving and restoring a checkpoint
 * go through the same fields in the same order.
 */
#include "Metagame/State/ME_StatisticsCollector.h"

#include <algorithm>
#include <limits>
#include <cmath>

#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_MemoryPoolTypes.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_RewardManager.h"
#include "Metagame/State/ME_StatisticsDatabase.h"
#include "Tracing/CR_Log.h"
#include "UTL_Serializer.h"

namespace
{
// Changes of these ids mark the statistics changed (the plane-select screen's table).
bool meStatistics_MarksChanged(int32_t id)
{
    // This is a range test, so it depends on the enumerators between the two staying next to each
    // other.
    return id >= meStatistic_Kills && id <= meStatistic_KillsWingmen;
}

void meStatistics_NotifyReward(int32_t id)
{
    if (meRewardManager* rewards = meRewardManager::GetInstance())
        rewards->OnStatisticChanged(id);
}

bool meStatistics_IsLocalPlayerAircraft(int32_t entityId)
{
    const meGameState* state = meGameState::GetInstance();
    // Negative ids are refused before the comparison, so "no entity" cannot match a state whose
    // player id is negative as well.
    return state != nullptr && entityId >= 0 && state->GetPlayerEntityId() == entityId;
}

// Allocations and frees of the collector's records go to the metagame's pool.
struct meStatisticsPoolScope
{
    // The destructor pops what the constructor pushed, so a return in the middle of a function
    // leaves the pool stack balanced.
    meStatisticsPoolScope() { coMemoryPools::PushPool(coMemoryPoolType_GlobalMetagame); }
    ~meStatisticsPoolScope() { coMemoryPools::PopPool(coMemoryPoolType_GlobalMetagame); }
};
} // namespace

// ---- records

float meStatisticsRecord::Get(int32_t id) const
{
    // Stored ids read the array directly. An id the array is too short for gives 0, as does an id
    // that has no formula below.
    if (id >= 0 && id < meStatistic_StoredCount)
        return size_t(id) < values.size() ? values[size_t(id)] : 0.0f;
    // Sums and ratios of finite values (a peer's among them) stay numbers: an overflow gives the
    // largest float of its sign, a quotient of two overflows 0.
    const float derived = ComputeDerivedStatistic(id);
    // The NaN test has to come first, because clamping cannot bring a NaN into range.
    if (std::isnan(derived))
        return 0.0f;
    return std::clamp(derived, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
}

float meStatisticsRecord::ComputeDerivedStatistic(int32_t id) const
{
    auto v = [this](int32_t n) { return size_t(n) < values.size() ? values[size_t(n)] : 0.0f; };
    switch (id)
    {
    case meStatistic_PrimaryAccuracy:
        // 10 in value 26 over 40 in value 25 gives 25; 50 over 40 would be 125 and is held at 100.
        // A divisor of zero gives 0 instead of a division.
        return v(25) > 0.0f ? std::clamp(v(26) / v(25) * 100.0f, 0.0f, 100.0f) : 0.0f;
    // This ratio and the next two are plain fractions, neither multiplied by 100 nor clamped.
    case meStatistic_PrimaryAccuracyTime:
        return v(27) > 0.0f ? v(28) / v(27) : 0.0f;
    case meStatistic_SecondaryAccuracy:
        return v(29) > 0.0f ? v(30) / v(29) : 0.0f;
    case meStatistic_PercentageTalliedAccuracy:
        // Sums both numerators and both divisors before dividing, so the side with more counted
        // weighs more: 1 of 2 with 9 of 10 gives 10 / 12, about 0.83, not the mean of 0.7.
        return v(29) + v(27) > 0.0f ? (v(30) + v(28)) / (v(29) + v(27)) : 0.0f;
    case meStatistic_EnemyKills:
        return v(4) + v(0);
    case meStatistic_CurrentPointsForKillValue:
        return killValue;
    case meStatistic_CurrentPointsForKillValueAI:
        return aiKillValue;
    case meStatistic_PointsTotal:
        return v(10) - v(11);
    case meStatistic_ResourcePoints:
        // Worked out on each read, so it follows a change to any of the three values at once: 100
        // in value 12, 20 in 13 and 30 in 14 give 50.
        return v(12) - v(14) - v(13);
    case meStatistic_CurrentDamagePercent:
        return damageValue;
    case meStatistic_CurrentDamagePercentAI:
        return aiDamageValue;
    default:
        return 0.0f;
    }
}

void meStatisticsRecord::SetPointValues(float kill, float aiKill, float damage, float aiDamage)
{
    // Each current value and its base start out equal.
    killValue = killValueBase = kill;
    aiKillValue = aiKillValueBase = aiKill;
    damageValue = damageValueBase = damage;
    aiDamageValue = aiDamageValueBase = aiDamage;
}

void meStatisticsRecord::Reset()
{
    std::fill(values.begin(), values.end(), 0.0f);
    SetPointValues(1.0f, 1.0f, 0.0f, 0.0f);
    // The contributions are blanked in place. They stay in this record's list and do not return to
    // the pool here.
    for (meDamageContribution* contribution : contributions)
        *contribution = meDamageContribution();
}

void mePlayerStatisticsRecord::Reset()
{
    ace = false;
    timeOfLastDeath = 0.0f;
    statistics.Reset();
    victims.clear();
    // Without an owner the record is no longer found by its old entity id; RegisterPlayer can give
    // the slot a new one.
    owner = -1;
}

void meTeamStatisticsRecord::Reset()
{
    // Opens the team's one ace again; RecordPlayerKill closes it when it makes a player the ace.
    canHaveAce = true;
    playerCount = 0;
    std::fill(values.begin(), values.end(), 0.0f);
}

// ---- owners

const meStatisticsRecord* meStatisticsCollector::FindPlayerRecordByOwner(int32_t entityId) const
{
    // Empty slots are skipped, and if two slots had the same owner the lower one would win.
    for (const mePlayerStatisticsRecord* player : m_players)
        if (player != nullptr && player->owner == entityId)
            return &player->statistics;
    return nullptr;
}

meStatisticsRecord* meStatisticsCollector::FindPlayerRecordByOwner(int32_t entityId)
{
    // The const overload does the search. The cast only gives back the write access this non-const
    // object already had.
    return const_cast<meStatisticsRecord*>(std::as_const(*this).FindPlayerRecordByOwner(entityId));
}

const meStatisticsRecord* meStatisticsCollector::FindRecord(int32_t entityId) const
{
    // The player record wins over an entity record with the same id. An owned aircraft therefore
    // counts on its slot's record, which outlives ResetEntityRecords, while the entity table does
    // not.
    if (const meStatisticsRecord* player = FindPlayerRecordByOwner(entityId))
        return player;
    if (entityId >= 0 && size_t(entityId) < m_entities.size())
        return m_entities[size_t(entityId)];
    return nullptr;
}

meStatisticsRecord* meStatisticsCollector::FindRecord(int32_t entityId)
{
    return const_cast<meStatisticsRecord*>(std::as_const(*this).FindRecord(entityId));
}

bool meStatisticsCollector::IsStoredId(int32_t id, const char* operation) const
{
    // Derived ids have no place in the value array. The writing methods call this first because
    // they index the array without a further test.
    if (id >= 0 && id < meStatistic_StoredCount)
        return true;
    crLog_Error("meStatisticsCollector::%s - statistic %d is not a stored statistic\n", operation, id);
    return false;
}

float meStatisticsCollector::GetStatistic(int32_t entityId, int32_t id) const
{
    const meStatisticsRecord* record = FindRecord(entityId);
    return record != nullptr ? record->Get(id) : 0.0f;
}

// Tells whether this machine may count the value. Outside network games, and for ids not in the
// peer list, it always may. For a listed id in a network game it may only while m_peerValuesSent
// is clear and the entity is controlled here; with no s_controlledLocally hook installed, the
// entity is taken to be.
bool meStatisticsCollector::MeasuresHere(int32_t entityId, int32_t id) const
{
    const meGameState* state = meGameState::GetInstance();
    if (state == nullptr || !state->IsNetworkGame() ||
        std::find(std::begin(meStatistics_PeerValueIds), std::end(meStatistics_PeerValueIds), id) ==
            std::end(meStatistics_PeerValueIds))
        return true;
    return !m_peerValuesSent && (s_controlledLocally == nullptr || s_controlledLocally(entityId));
}

float meStatisticsCollector::AddToStatistic(int32_t entityId, int32_t id, float delta)
{
    if (!IsStoredId(id, "AddToStatistic"))
        return 0.0f;
    meStatisticsRecord* record = FindRecord(entityId);
    if (record == nullptr)
        return 0.0f;
    // A value measured elsewhere is left alone, and the caller gets the figure as it stands.
    if (!MeasuresHere(entityId, id))
        return record->values[size_t(id)];
    // The new sum is in place before the reward manager is told of the change.
    const float value = record->values[size_t(id)] += delta;
    if (meStatistics_IsLocalPlayerAircraft(entityId))
        meStatistics_NotifyReward(id);
    if (meStatistics_MarksChanged(id))
        m_changed = true;
    return value;
}

void meStatisticsCollector::SetStatistic(int32_t entityId, int32_t id, float value)
{
    if (!IsStoredId(id, "SetStatistic"))
        return;
    // A plain overwrite: it skips the MeasuresHere test, tells the reward manager nothing and
    // leaves m_changed as it was.
    if (meStatisticsRecord* record = FindRecord(entityId))
        record->values[size_t(id)] = value;
}

// The result is 0 on every path: it is the value after the reset, and also the answer for a
// refused id or an unknown entity.
float meStatisticsCollector::ResetStatistic(int32_t entityId, int32_t id)
{
    if (!IsStoredId(id, "ResetStatistic"))
        return 0.0f;
    if (meStatisticsRecord* record = FindRecord(entityId))
    {
        record->values[size_t(id)] = 0.0f;
        if (meStatistics_MarksChanged(id))
            m_changed = true;
    }
    return 0.0f;
}

// ---- player slots

const mePlayerStatisticsRecord* meStatisticsCollector::GetPlayerRecord(int32_t slot) const
{
    // A slot outside the list and an empty slot inside it both give null, so callers need a single
    // test.
    return slot >= 0 && size_t(slot) < m_players.size() ? m_players[size_t(slot)] : nullptr;
}

mePlayerStatisticsRecord* meStatisticsCollector::GetPlayerRecord(int32_t slot)
{
    return const_cast<mePlayerStatisticsRecord*>(std::as_const(*this).GetPlayerRecord(slot));
}

meStatisticsRecord* meStatisticsCollector::GetPlayerStatisticsRecord(int32_t slot)
{
    mePlayerStatisticsRecord* player = GetPlayerRecord(slot);
    return player != nullptr ? &player->statistics : nullptr;
}

float meStatisticsCollector::GetPlayerStatistic(int32_t slot, int32_t id) const
{
    const mePlayerStatisticsRecord* player = GetPlayerRecord(slot);
    return player != nullptr ? player->statistics.Get(id) : 0.0f;
}

// Finds the record by slot, so it also counts for a player who owns no entity. There is no
// MeasuresHere test here, and the reward manager is told when the slot is the local one, not when
// the aircraft is.
float meStatisticsCollector::AddToPlayerStatistic(int32_t slot, int32_t id, float delta)
{
    if (!IsStoredId(id, "AddToPlayerStatistic"))
        return 0.0f;
    // A slot beyond the limit is logged as an error; a slot within it that has no record yet just
    // gives 0.
    if (slot < 0 || slot >= meStatistics_MaxPlayers)
    {
        crLog_Error("meStatisticsCollector::AddToPlayerStatistic - player slot %d is out of range\n", slot);
        return 0.0f;
    }
    mePlayerStatisticsRecord* player = GetPlayerRecord(slot);
    if (player == nullptr)
        return 0.0f;
    const float value = player->statistics.values[size_t(id)] += delta;
    if (slot == m_localSlot)
        meStatistics_NotifyReward(id);
    if (meStatistics_MarksChanged(id))
        m_changed = true;
    return value;
}

void meStatisticsCollector::ResetPlayerStatistic(int32_t slot, int32_t id)
{
    if (!IsStoredId(id, "ResetPlayerStatistic"))
        return;
    if (mePlayerStatisticsRecord* player = GetPlayerRecord(slot))
    {
        player->statistics.values[size_t(id)] = 0.0f;
        if (meStatistics_MarksChanged(id))
            m_changed = true;
    }
}

// ---- teams

bool meStatisticsCollector::IsTeamId(int32_t team, int32_t id, const char* operation) const
{
    if (team >= 0 && team < meStatistics_TeamCount && id >= 0 && id < meTeamStatistic_Count)
        return true;
    crLog_Error("meStatisticsCollector::%s - team %d statistic %d is out of range\n", operation, team, id);
    return false;
}

meTeamStatisticsRecord* meStatisticsCollector::GetTeamRecord(int32_t team)
{
    // Tested against the list's real size, not the team count, because the list is empty before
    // BeginMissionRecords and again after ResetAll. A valid team number can therefore still give
    // null.
    return team >= 0 && size_t(team) < m_teams.size() ? m_teams[size_t(team)] : nullptr;
}

float meStatisticsCollector::GetTeamStatistic(int32_t team, int32_t id) const
{
    if (team < 0 || size_t(team) >= m_teams.size() || m_teams[size_t(team)] == nullptr || id < 0 ||
        id >= meTeamStatistic_Count)
        return 0.0f;
    return m_teams[size_t(team)]->values[size_t(id)];
}

float meStatisticsCollector::AddToTeamStatistic(int32_t team, int32_t id, float delta)
{
    if (!IsTeamId(team, id, "AddToTeamStatistic"))
        return 0.0f;
    meTeamStatisticsRecord* record = GetTeamRecord(team);
    return record != nullptr ? record->values[size_t(id)] += delta : 0.0f;
}

void meStatisticsCollector::SetTeamStatistic(int32_t team, int32_t id, float value)
{
    if (!IsTeamId(team, id, "SetTeamStatistic"))
        return;
    if (meTeamStatisticsRecord* record = GetTeamRecord(team))
        record->values[size_t(id)] = value;
}

bool meStatisticsCollector::CanTeamHaveAce(int32_t team) const
{
    return team >= 0 && size_t(team) < m_teams.size() && m_teams[size_t(team)] != nullptr &&
           m_teams[size_t(team)]->canHaveAce;
}

void meStatisticsCollector::SetTeamCanHaveAce(int32_t team, bool on)
{
    if (meTeamStatisticsRecord* record = GetTeamRecord(team))
        record->canHaveAce = on;
}

int32_t meStatisticsCollector::GetTeamPlayerCount(int32_t team) const
{
    return team >= 0 && size_t(team) < m_teams.size() && m_teams[size_t(team)] != nullptr
               ? m_teams[size_t(team)]->playerCount
               : 0;
}

// ---- levels and awards

float meStatisticsCollector::GetTopLevelPoints() const
{
    // The last threshold is taken as the highest, so the list has to be ascending. With none
    // loaded the top is 100.
    return m_levelThresholds.empty() ? 100.0f : m_levelThresholds.back();
}

float meStatisticsCollector::GetResourceLevelThreshold(int32_t level) const
{
    return level >= 0 && size_t(level) < m_levelThresholds.size() ? m_levelThresholds[size_t(level)] : 0.0f;
}

int32_t meStatisticsCollector::CountResourceLevels(float points) const
{
    int32_t level = 0;
    // With thresholds 10, 25 and 50, 30 points pass the first two and stop at the third, which
    // gives level 2. Reaching a threshold exactly counts as passing it. The walk stops at the
    // first one not reached, so this too needs ascending order.
    while (size_t(level) < m_levelThresholds.size() && points >= m_levelThresholds[size_t(level)])
        ++level;
    return level;
}

float meStatisticsCollector::CapAward(int32_t entityId, float points) const
{
    const float available = GetStatistic(entityId, meStatistic_ResourcePoints);
    const float top = GetTopLevelPoints();
    // Trims an award so that the resource points end at the top level: with a top of 100 and 90
    // available, an award of 25 becomes 10, while an award of 5 stays whole.
    return available + points > top ? top - available : points;
}

void meStatisticsCollector::RecordChainedAceKills(uint32_t chain)
{
    const float length = float(chain);
    // Only a chain longer than the best so far is stored. The old best is cleared first because
    // the add would sum the two: a best of 3 followed by a chain of 5 has to read 5, not 8.
    if (GetLocalPlayerStatistic(meStatistic_MaxChainedAceKillsInTheZone) < length)
    {
        ResetLocalPlayerStatistic(meStatistic_MaxChainedAceKillsInTheZone);
        AddToLocalPlayerStatistic(meStatistic_MaxChainedAceKillsInTheZone, length);
    }
}

// ---- records

void meStatisticsCollector::CreateEntityRecord(int32_t entityId)
{
    if (entityId < 0)
        return;
    meStatisticsPoolScope pool;
    // The table is indexed by entity id, so it grows up to the id and leaves null gaps: id 7 in an
    // empty table makes eight entries, of which one gets a record. A record that already exists
    // keeps its values.
    if (m_entities.size() <= size_t(entityId))
        m_entities.resize(size_t(entityId) + 1, nullptr);
    if (m_entities[size_t(entityId)] == nullptr)
        m_entities[size_t(entityId)] = new meStatisticsRecord();
}

void meStatisticsCollector::RegisterPlayer(int32_t slot, int32_t entityId, int32_t team)
{
    if (slot < 0 || slot >= meStatistics_MaxPlayers)
    {
        crLog_Error("meStatisticsCollector::RegisterPlayer - player slot %d is out of range\n", slot);
        return;
    }
    meStatisticsPoolScope pool;
    if (m_players.size() <= size_t(slot))
        m_players.resize(size_t(slot) + 1, nullptr);
    // This refers to the list entry itself, so the record made below lands in the list. The resize
    // has to come before it, as growing the vector would leave the reference dangling.
    mePlayerStatisticsRecord*& player = m_players[size_t(slot)];
    // A slot registered again keeps its record and statistics and only takes over the new entity;
    // -1 leaves the old owner in place. Returning here also keeps the player from being counted in
    // the team twice.
    if (player != nullptr)
    {
        if (entityId != player->owner && entityId != -1)
            player->owner = entityId;
        return;
    }
    player = new mePlayerStatisticsRecord();
    player->owner = entityId;
    // The team record has to exist by now, or the player is not counted. RecordPlayerKill works
    // out its limit from this count.
    if (meTeamStatisticsRecord* record = GetTeamRecord(team))
        ++record->playerCount;
}

void meStatisticsCollector::RecordPlayerKill(int32_t killerSlot, int32_t killerTeam, int32_t victimSlot,
                                             int32_t killsRequiredForAce)
{
    mePlayerStatisticsRecord* killer = GetPlayerRecord(killerSlot);
    meTeamStatisticsRecord* team = GetTeamRecord(killerTeam);
    if (killer == nullptr || team == nullptr)
        return;
    std::vector<int32_t>& victims = killer->victims;
    // Half the killer's team, rounded up: 5 players give 3.
    const size_t half = size_t(std::ceil(0.5f * float(team->playerCount)));
    const size_t position = size_t(std::find(victims.begin(), victims.end(), victimSlot) - victims.begin());
    // Early kills are listed whoever the victim is; later a victim found near the front of the
    // list is not added again. With 4 players half is 2, so the first three kills go in. The
    // fourth goes in only if its victim is not at positions 0 to 2. A victim not in the list has
    // the list's length as position, which passes.
    if (victims.size() <= half || position > half)
        victims.push_back(victimSlot);
    // The first player of the team whose list is long enough becomes the ace, and clearing
    // canHaveAce shuts out the others until it is set again. A negative requirement is raised to
    // 0, since the cast would turn it into a huge number.
    if (team->canHaveAce && victims.size() >= size_t(std::max(killsRequiredForAce, 0)))
    {
        killer->ace = true;
        team->canHaveAce = false;
    }
    // Done after the ace test, so the full length is what was compared. Dropping the oldest victim
    // keeps the list within the capacity that RestoreCheckpoint accepts.
    if (victims.size() >= meStatistics_VictimCapacity)
        victims.erase(victims.begin());
}

const mePlayerStatisticsRecord* meStatisticsCollector::FindSlotOfEntity(int32_t entityId) const
{
    // The slot comes from the installed hook, not from the records' owners. Without a hook no
    // entity has a slot, so the victim count reads 0, the ace test false, and the setters do
    // nothing.
    return s_slotFinder != nullptr ? GetPlayerRecord(s_slotFinder(entityId)) : nullptr;
}

uint32_t meStatisticsCollector::GetVictimCount(int32_t entityId) const
{
    const mePlayerStatisticsRecord* player = FindSlotOfEntity(entityId);
    return player != nullptr ? uint32_t(player->victims.size()) : 0;
}

bool meStatisticsCollector::IsPlayerAce(int32_t entityId) const
{
    const mePlayerStatisticsRecord* player = FindSlotOfEntity(entityId);
    return player != nullptr && player->ace;
}

void meStatisticsCollector::SetPlayerAce(int32_t entityId, bool ace)
{
    if (auto* player = const_cast<mePlayerStatisticsRecord*>(FindSlotOfEntity(entityId)))
        player->ace = ace;
}

float meStatisticsCollector::GetPlayerTieValue(int32_t slot) const
{
    const mePlayerStatisticsRecord* player = GetPlayerRecord(slot);
    return player != nullptr ? player->timeOfLastDeath : 0.0f;
}

float meStatisticsCollector::GetPlayerTimeOfDeath(int32_t entityId) const
{
    const mePlayerStatisticsRecord* player = FindSlotOfEntity(entityId);
    return player != nullptr ? player->timeOfLastDeath : 0.0f;
}

void meStatisticsCollector::ClearVictims(int32_t entityId)
{
    if (auto* player = const_cast<mePlayerStatisticsRecord*>(FindSlotOfEntity(entityId)))
        player->victims.clear();
}

// ---- the mission

void meStatisticsCollector::BeginMissionRecords(const meStatisticsDatabase* database)
{
    meStatisticsPoolScope pool;
    m_peerValuesSent = false;
    m_pool.reserve(meStatistics_ContributionPoolSize);
    // Tops the pool up to the vector's capacity, so a later call allocates only what is missing.
    while (m_pool.size() < m_pool.capacity())
        m_pool.push_back(new meDamageContribution());
    m_teams.reserve(meStatistics_TeamCount);
    // Only missing team records are made; those still there keep their values.
    while (m_teams.size() < size_t(meStatistics_TeamCount))
        m_teams.push_back(new meTeamStatisticsRecord());
    // Without a database the levels and assist limits set earlier stay in force. The percentage is
    // kept as a fraction, so 25 becomes 0.25.
    if (database != nullptr)
    {
        m_levelThresholds = database->GetPointsRequiredForLevel();
        m_assistTimeLimit = database->GetAssistTimeLimit();
        m_assistPointsFraction = database->GetAssistPointsPercentage() / 100.0f;
    }
    m_active = true;
    m_changed = true;
    m_missionEnded = false;
    m_leaderboardRowsWritten = false;
}

void meStatisticsCollector::ReturnAllContributions(meStatisticsRecord& record)
{
    // The callback is empty: the contributions are handed back without crediting an attacker.
    ReleaseContributions(record, [](meDamageContribution&) {});
}

void meStatisticsCollector::ResetEntityRecords()
{
    meStatisticsPoolScope pool;
    for (meStatisticsRecord*& record : m_entities)
    {
        if (record == nullptr)
            continue;
        // The record's list holds plain pointers to pooled objects, so they have to be handed back
        // before the record is deleted.
        ReturnAllContributions(*record);
        delete record;
    }
    // Swapping with an empty vector frees the storage too, which clear() would not do, and it does
    // so while the metagame's pool is still pushed.
    std::vector<meStatisticsRecord*>().swap(m_entities);
    m_active = false;
}

// Removes entity, player and team records but keeps the contribution pool and the level thresholds
// for the next mission; Clear drops those as well.
void meStatisticsCollector::ResetAll()
{
    ResetEntityRecords();
    meStatisticsPoolScope pool;
    for (mePlayerStatisticsRecord* player : m_players)
    {
        if (player == nullptr)
            continue;
        ReturnAllContributions(player->statistics);
        delete player;
    }
    std::vector<mePlayerStatisticsRecord*>().swap(m_players);
    for (meTeamStatisticsRecord* team : m_teams)
        delete team;
    std::vector<meTeamStatisticsRecord*>().swap(m_teams);
    m_active = false;
}

void meStatisticsCollector::Clear()
{
    // Has to come first: it brings the contributions held by records back into m_pool, and the
    // loop below deletes just what it finds there.
    ResetAll();
    meStatisticsPoolScope pool;
    for (meDamageContribution* contribution : m_pool)
        delete contribution;
    std::vector<meDamageContribution*>().swap(m_pool);
    std::vector<float>().swap(m_levelThresholds);
    m_active = false;
}

// ---- contributions

void meStatisticsCollector::AddContribution(meStatisticsRecord& record, int32_t attacker, float amount,
                                            int32_t weaponType, float now)
{
    // Entry 0 of the damage array is the total and entries 1 to 9 split it by weapon type. A type
    // outside that range counts in the total alone: 20 of type 3 and then 5 of type 12 leave 25 in
    // entry 0 and 20 in entry 3.
    const bool typed = weaponType >= 1 && weaponType <= 9;
    for (meDamageContribution* contribution : record.contributions)
    {
        // Each attacker has one entry per record, so repeated hits add up here and take nothing
        // more from the pool.
        if (contribution->attacker != attacker)
            continue;
        contribution->damage[0] += amount;
        if (typed)
            contribution->damage[weaponType] += amount;
        contribution->lastHitTime = now;
        return;
    }
    // An exhausted pool records no new attacker.
    if (m_pool.empty())
        return;
    // A pooled object may still hold figures from its last use, so it is set back to its defaults
    // before it is filled.
    meDamageContribution* contribution = m_pool.back();
    m_pool.pop_back();
    *contribution = meDamageContribution();
    contribution->attacker = attacker;
    contribution->damage[0] = amount;
    if (typed)
        contribution->damage[weaponType] = amount;
    contribution->lastHitTime = now;
    meStatisticsPoolScope pool;
    record.contributions.push_back(contribution);
}

// ---- checkpoints

namespace
{
// Counts past these are not a block this collector wrote.
constexpr uint32_t kMaxCheckpointValues = 4096;
constexpr uint32_t kMaxCheckpointContributions = 65536;
constexpr uint32_t kMaxCheckpointEntities = 1u << 20;

// One call serves both directions, depending on the serializer's mode, which lets SerialiseRecord
// list its fields once for saving and loading.
void meStatistics_Transfer(utlSerializer& serializer, void* data, uint32_t bytes)
{
    serializer.Serialise(data, bytes);
}

// A count read from the block fits in what remains (each item at least itemBytes) and the limit.
bool meStatistics_CountFits(const utlSerializer& serializer, uint32_t count, uint32_t itemBytes, uint32_t limit)
{
    if (count > limit)
        return false;
    // UINT32_MAX stands for an unknown remainder, and then the limit alone decides. Otherwise 100
    // items of 4 bytes need 400 bytes left. The product is taken in 64 bits so that it cannot
    // wrap.
    const uint32_t remaining = serializer.GetRemaining();
    return remaining == UINT32_MAX || uint64_t(count) * itemBytes <= remaining;
}
} // namespace

bool meStatisticsCollector::SerialiseRecord(utlSerializer& serializer, meStatisticsRecord& record)
{
    const bool loading = serializer.IsLoading();
    uint32_t valueCount = uint32_t(record.values.size());
    meStatistics_Transfer(serializer, &valueCount, 4);
    if (loading)
    {
        if (!meStatistics_CountFits(serializer, valueCount, 4, kMaxCheckpointValues))
            return false;
        // The array grows but does not shrink, because the writing methods index it up to the
        // stored count. Values the block does not cover keep what they had.
        if (valueCount > record.values.size())
            record.values.resize(valueCount, 0.0f);
    }
    for (uint32_t i = 0; i < valueCount; ++i)
        meStatistics_Transfer(serializer, &record.values[i], 4);
    // This order is part of the saved layout; changing it would make existing blocks load into the
    // wrong members.
    float* pointValues[] = {&record.killValue,    &record.killValueBase,   &record.aiKillValue,
                            &record.aiKillValueBase, &record.damageValue, &record.damageValueBase,
                            &record.aiDamageValue, &record.aiDamageValueBase};
    for (float* value : pointValues)
        meStatistics_Transfer(serializer, value, 4);
    uint32_t contributionCount = uint32_t(record.contributions.size());
    meStatistics_Transfer(serializer, &contributionCount, 4);
    if (loading)
    {
        // An entry takes 48 bytes in the block: attacker and hit time of 4 each, then ten damage
        // figures of 4.
        if (!meStatistics_CountFits(serializer, contributionCount, 48, kMaxCheckpointContributions))
            return false;
        meStatisticsPoolScope pool;
        // Contributions past the block's count go back to the pool; the list ends at its count.
        while (record.contributions.size() > contributionCount)
        {
            m_pool.push_back(record.contributions.back());
            record.contributions.pop_back();
        }
        record.contributions.resize(contributionCount, nullptr);
        for (meDamageContribution*& contribution : record.contributions)
        {
            if (contribution != nullptr)
                continue;
            // Loading takes in every contribution of the block, so an empty pool is made good with
            // a new object, where AddContribution would drop the attacker.
            if (!m_pool.empty())
            {
                contribution = m_pool.back();
                m_pool.pop_back();
            }
            else
                contribution = new meDamageContribution();
        }
    }
    // No entry is null by now, and each field is overwritten when loading, so reused objects need
    // no blanking first.
    for (meDamageContribution* contribution : record.contributions)
    {
        meStatistics_Transfer(serializer, &contribution->attacker, 4);
        meStatistics_Transfer(serializer, &contribution->lastHitTime, 4);
        for (float& damage : contribution->damage)
            meStatistics_Transfer(serializer, &damage, 4);
    }
    return true;
}

void meStatisticsCollector::SaveCheckpoint(utlSerializer& serializer)
{
    meStatistics_Transfer(serializer, &m_assistTimeLimit, 4);
    uint8_t active = m_active ? 1 : 0;
    meStatistics_Transfer(serializer, &active, 1);
    uint32_t playerCount = 0;
    // Slots from 0 up to the first empty one: every listed slot holds a record.
    while (playerCount < m_players.size() && m_players[playerCount] != nullptr)
        ++playerCount;
    meStatistics_Transfer(serializer, &playerCount, 4);
    for (uint32_t slot = 0; slot < playerCount; ++slot)
    {
        mePlayerStatisticsRecord& player = *m_players[slot];
        // The result can be ignored, since SerialiseRecord has no failing path while saving.
        SerialiseRecord(serializer, player.statistics);
        meStatistics_Transfer(serializer, &player.owner, 4);
        uint32_t victimCount = uint32_t(player.victims.size());
        meStatistics_Transfer(serializer, &victimCount, 4);
        for (int32_t& victim : player.victims)
            meStatistics_Transfer(serializer, &victim, 4);
        uint8_t ace = player.ace ? 1 : 0;
        meStatistics_Transfer(serializer, &ace, 1);
        meStatistics_Transfer(serializer, &player.timeOfLastDeath, 4);
    }
    uint32_t entityCount = uint32_t(m_entities.size());
    meStatistics_Transfer(serializer, &entityCount, 4);
    // The table has gaps, so its length and its number of records are both written, and each
    // record follows its own index. Records at 2 and 5 give a length of 6 and a count of 2.
    uint32_t present = uint32_t(std::count_if(m_entities.begin(), m_entities.end(), [](auto* r) { return r != nullptr; }));
    meStatistics_Transfer(serializer, &present, 4);
    for (uint32_t index = 0; index < entityCount; ++index)
    {
        if (m_entities[index] == nullptr)
            continue;
        meStatistics_Transfer(serializer, &index, 4);
        SerialiseRecord(serializer, *m_entities[index]);
    }
}

bool meStatisticsCollector::RestoreCheckpoint(utlSerializer& serializer)
{
    // Names the first thing found wrong. Once it is set the later steps are skipped, but what was
    // read up to then stays in the collector, so a false result can leave it partly restored.
    const char* fault = nullptr;
    meStatistics_Transfer(serializer, &m_assistTimeLimit, 4);
    uint8_t active = 0;
    meStatistics_Transfer(serializer, &active, 1);
    m_active = active != 0;
    uint32_t playerCount = 0;
    meStatistics_Transfer(serializer, &playerCount, 4);
    if (!meStatistics_CountFits(serializer, playerCount, 4, meStatistics_MaxPlayers))
        fault = "player count";
    for (uint32_t slot = 0; fault == nullptr && slot < playerCount; ++slot)
    {
        {
            meStatisticsPoolScope pool;
            if (m_players.size() <= slot)
                m_players.resize(slot + 1, nullptr);
            // A slot without a record gets one here, so players need not be registered before a
            // restore.
            if (m_players[slot] == nullptr)
                m_players[slot] = new mePlayerStatisticsRecord();
        }
        mePlayerStatisticsRecord& player = *m_players[slot];
        if (!SerialiseRecord(serializer, player.statistics))
        {
            fault = "player record";
            break;
        }
        meStatistics_Transfer(serializer, &player.owner, 4);
        uint32_t victimCount = 0;
        meStatistics_Transfer(serializer, &victimCount, 4);
        // Checked before the resize, so a damaged count cannot ask for a huge allocation.
        if (!meStatistics_CountFits(serializer, victimCount, 4, meStatistics_VictimCapacity))
        {
            fault = "victim count";
            break;
        }
        player.victims.resize(victimCount);
        for (int32_t& victim : player.victims)
            meStatistics_Transfer(serializer, &victim, 4);
        uint8_t ace = 0;
        meStatistics_Transfer(serializer, &ace, 1);
        player.ace = ace != 0;
        meStatistics_Transfer(serializer, &player.timeOfLastDeath, 4);
    }
    uint32_t entityCount = 0, present = 0;
    if (fault == nullptr)
    {
        meStatistics_Transfer(serializer, &entityCount, 4);
        meStatistics_Transfer(serializer, &present, 4);
        // A record takes at least 8 bytes, its index and its value count. There can be no more
        // records than table entries.
        if (entityCount > kMaxCheckpointEntities || present > entityCount ||
            !meStatistics_CountFits(serializer, present, 8, kMaxCheckpointEntities))
            fault = "entity count";
        else if (m_entities.size() < entityCount)
        {
            meStatisticsPoolScope pool;
            m_entities.resize(entityCount, nullptr);
        }
    }
    for (uint32_t i = 0; fault == nullptr && i < present; ++i)
    {
        uint32_t index = 0;
        meStatistics_Transfer(serializer, &index, 4);
        // Unlike player slots, entity records are not made here. CreateEntityRecord has to have
        // run for each saved entity beforehand, or the block is refused.
        if (index >= entityCount || m_entities[index] == nullptr)
            fault = "entity index";
        else if (!SerialiseRecord(serializer, *m_entities[index]))
            fault = "entity record";
    }
    // A block can pass the count tests and still run out in the middle of a field. The buffer
    // remembers that, so asking once at the end is enough. A serializer of unknown length or of
    // another kind is not asked.
    if (fault == nullptr && serializer.GetRemaining() != UINT32_MAX)
    {
        const auto* buffer = dynamic_cast<const utlSerialBufferBase*>(&serializer);
        if (buffer != nullptr && buffer->HasFailed())
            fault = "the block ends early";
    }
    if (fault != nullptr)
    {
        crLog_Error("meStatisticsCollector::RestoreCheckpoint - malformed statistics block (%s)\n", fault);
        return false;
    }
    return true;
}
