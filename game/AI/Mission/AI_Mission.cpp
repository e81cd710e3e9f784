/*
 * Keeps the running mission's status, time and living count per team, and hands entity events to
 * the script manager. Handlers that change a count do so before the scripts run, so a script sees
 * the numbers with the event included. Complete, Fail and EndNetworkGame end the mission: each
 * sets the status, which also stops repeats, and then informs the game state. A failed network
 * match ends through EndNetworkGame and is closed by FinishFailedNetworkMatch once its statistics
 * are synced.
 */
#include "AI/Mission/AI_Mission.h"

#include <string>

#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Mission/AI_Team.h"
#include "Core/CO_GameMemoryPools.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_Registration.h"
#include "Database/FW_MetaValues.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Input/RMB_Rumbler.h"
#include "Input/TW_InputManager.h"
#include "LUAScripting/LUA_ScriptEnvironment.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "Metagame/Simulation/ME_StatisticsEventListener.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "AI/Events/AI_SoundHooks.h"
#include "Tracing/CR_Log.h"
#include "UTL_Serializer.h"

namespace
{
// The database's create and destroy functions make and delete the singleton.
dbNamedObject* CreateMission(dbObjectType*, void*, void*)
{
    return aiMission::CreateInstance();
}

void DestroyMission(dbNamedObject*, bool)
{
    aiMission::DestroyInstance();
}

// Meta values are written under the pool of the metagame's records.
void SetMetaValue(const char* name, const char* value)
{
    fwMetaValues* values = fwMetaValues::GetInstance();
    if (values == nullptr)
        return;
    const coMemoryPoolScope scope(coMemoryPoolType_GlobalMetagame);
    values->SetMetaValue(name, value);
}
// The local player's statistics, which a completed mission's record in the profile receives.
const meStatisticsRecord* LocalPlayerStatistics()
{
    meStatisticsCollector* statistics = meGameState::GetStatistics();
    return statistics != nullptr ? statistics->GetLocalPlayerRecord() : nullptr;
}
} // namespace

DB_REGISTRATION_BODY(aiMission, "aiMission", &CreateMission, &DestroyMission, dbReg.template Base<dbNamedObject>())
{
}

dbObjectType* aiMission::GetStaticObjectType()
{
    return dbClassTypeCache<aiMission>::Get();
}

// Turns a live entity's id into the placement id. An id of -1, a missing manager or an unknown
// entity gives -1.
int32_t aiMission_GetPlacementId(int32_t entityId)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    const aiEntity* entity = manager != nullptr && entityId != -1 ? manager->GetEntity(entityId) : nullptr;
    return entity != nullptr ? entity->GetPlacementID() : -1;
}

aiMission::aiMission() : aiRecordedManager("aiMission")
{
    // The rules the previous mission's scripts set do not carry over.
    if (meGameState* state = meGameState::GetInstance())
        state->ResetMissionSettings();
}

aiMission::~aiMission() = default;

void aiMission::Initialise(const aiMissionSpec* spec)
{
    // Starting from zero keeps a second call from adding to the first. The counts come from the
    // placements, not from live entities: two Allies and three Axis placements give {0, 2, 3, 0}.
    for (int32_t& count : aliveCounts)
        count = 0;
    if (spec != nullptr)
        for (uint32_t i = 0; i < spec->GetEntityPlacementCount(); ++i)
            if (const aiEntityPlacement* placement = spec->GetEntityPlacement(i))
                if (placement->team >= 0 && placement->team < 4)
                    ++aliveCounts[placement->team];
    // Comes after the counting, so a script run from here already finds the starting numbers.
    m_scriptManager.Initialise(spec);
}

// One path saves and loads, so the order of the calls is the record's layout: status, time, four
// counts, then the script state. Changing the order makes existing checkpoints unreadable.
bool aiMission::Serialise(utlSerializer& serializer)
{
    // Read into copies: they replace the fields only once the script state is accepted.
    int32_t status = m_status;
    double missionTime = m_missionTime;
    int32_t counts[4];
    for (int32_t team = 0; team < 4; ++team)
        counts[team] = aliveCounts[team];
    // The fixed part is 4 + 8 + 16 = 28 bytes. Only loading can run short, so saving skips the
    // test.
    if (serializer.IsLoading() && serializer.GetRemaining() < sizeof(status) + sizeof(missionTime) + sizeof(counts))
    {
        crLog_Error("Checkpoint mission record refused: it ends before the mission's fields\n");
        return false;
    }
    serializer.Serialise(&status, sizeof(status));
    serializer.Serialise(&missionTime, sizeof(missionTime));
    for (int32_t& count : counts)
        serializer.Serialise(&count, sizeof(count));
    // Returning here on a refused script state leaves status, time and counts as they were before
    // the load.
    if (!m_scriptManager.Serialise(serializer))
        return false;
    if (serializer.IsLoading())
    {
        m_status = status;
        m_missionTime = missionTime;
        for (int32_t team = 0; team < 4; ++team)
            aliveCounts[team] = counts[team];
    }
    return true;
}

void aiMission::Update(float timeStep)
{
    aiStandInCalls_Add("aiMission:Update");
    // Summed as a double, so that small frame steps are not rounded away as the total grows.
    m_missionTime += double(timeStep);
    m_scriptManager.Update(timeStep);
    // The flag and the counter are reset after the scripts have run, so that this update's scripts
    // can still see what was gathered since the last one.
    m_recyclerFlag = false;
    objectiveCounter = 0;
}

void aiMission::OnEntityDying(int32_t entityId, int32_t team, int32_t killer, uint32_t flags)
{
    // The range test protects the array, as a team outside 0 to 3 has no count. With three Axis
    // left, On_Dying below already finds two.
    if (team >= 0 && team < 4)
        --aliveCounts[team];
    ++objectiveCounter;
    m_scriptManager.On_Dying(entityId, team, killer, flags);
}

void aiMission::OnEntitySpawned(int32_t entityId)
{
    // The living counts are left alone here, because Initialise has already counted the spec's
    // placements, whether spawned or not.
    ++objectiveCounter;
    m_scriptManager.On_Spawned(entityId);
}

void aiMission::OnEntityDamaged(const evEvent_DamageEffect& damage)
{
    m_scriptManager.On_Damaged(damage);
}

void aiMission::OnOutOfAmmo(int32_t entityId)
{
    m_scriptManager.On_OutOfAmmo(entityId);
}

void aiMission::OnSquadDying(int32_t squadId)
{
    m_scriptManager.On_SquadDying(squadId);
}

void aiMission::OnGunsOverheat(int32_t entityId)
{
    m_scriptManager.On_GunsOverheat(entityId);
}

// Passes back the scripts' answer and counts nothing; the team's number rises only in
// OnEntityRespawned.
bool aiMission::OnWantsToRespawn(int32_t entityId)
{
    return m_scriptManager.On_WantsToRespawn(entityId);
}

void aiMission::OnEntityRespawned(int32_t entityId, int32_t team, int32_t spawnerId)
{
    // Team 4 is no team: it is not counted.
    if (team >= 0 && team < 4)
        ++aliveCounts[team];
    ++objectiveCounter;
    m_scriptManager.On_Respawn(entityId, spawnerId);
    // Stays set until the end of the next Update.
    m_recyclerFlag = true;
}

void aiMission::OnFlareLanded(int32_t entityId, const maVector3D& point)
{
    m_scriptManager.OnFlareLanded(entityId, point);
}

void aiMission::OnObjectiveFinished(int32_t entityId, int32_t second, int32_t third)
{
    // Calls the Lua function directly, not through the script manager, and gives it the placement
    // id in place of the entity id. Without a script environment the event is dropped.
    if (luaScriptEnvironment* environment = luaScriptEnvironment::GetInstance())
        environment->CallFunction("On_ObjectiveFinished", "iii", aiMission_GetPlacementId(entityId), second, third);
}

// Keeps the total when both teams are in range: moving one from Axis to Allies turns {0, 2, 3, 0}
// into {0, 3, 2, 0}. A team outside 0 to 3 changes only the other side. No script is told.
void aiMission::MoveEntityBetweenTeams(int32_t fromTeam, int32_t toTeam)
{
    if (fromTeam >= 0 && fromTeam < 4)
        --aliveCounts[fromTeam];
    if (toTeam >= 0 && toTeam < 4)
        ++aliveCounts[toTeam];
}

// Works from the counts, not from the entities, so it is right only while deaths, respawns and
// team changes are all reported to the mission. If Axis is the only enemy of Allies, {0, 2, 3, 0}
// gives 3 for Allies.
int32_t aiMission::CountLivingEnemies(int32_t team) const
{
    int32_t count = 0;
    for (int32_t other = 0; other < 4; ++other)
        if (aiTeam_AreEnemies(aiTeam(team), aiTeam(other)))
            count += aliveCounts[other];
    return count;
}

void aiMission::Complete(int32_t grantRewards)
{
    // A repeated call ends here, so the profile is not given the same completion twice.
    if (m_status == aiMissionStatus_Completed)
        return;
    const bool network = aiNetwork_IsNetworkGame();
    // Skipped in a network game, where the local player going down does not hold up the end.
    // Outside one, the return comes before the status is set, so completion can be asked for again
    // later.
    if (!network)
    {
        const aiEntityManager* manager = aiEntityManager::GetInstance();
        const aiEntity* player = manager != nullptr ? manager->GetPlayerEntity() : nullptr;
        // A mission cannot be completed while the player is going down.
        if (player != nullptr && player->IsDeadOrDying())
            return;
    }
    m_status = aiMissionStatus_Completed;
    crLog_Info("Mission Status - Mission Complete!\n");
    meGameState* state = meGameState::GetInstance();
    if (network)
        SubmitNetworkGameResults();
    else if (mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance())
    {
        // Covers both the reading of the mission name and the profile's update, so that memory
        // taken through the pool scope for them comes from the metagame pool.
        const coMemoryPoolScope scope(coMemoryPoolType_GlobalMetagame);
        const fwMetaValues* values = fwMetaValues::GetInstance();
        const std::string mission = values != nullptr ? values->GetMetaValue("feCurrentMission") : "";
        mePlayerProfile* profile = profiles->GetProfile();
        profile->SetMissionCompleted(mission.c_str(), LocalPlayerStatistics(), profile->GetDifficulty(),
                                     grantRewards);
    }
    if (state != nullptr)
        state->SetMissionEndState(aiMissionEndState_Completed);
    SetMetaValue("feLastMissionStatus", "Complete");
    // Stops rumble that is still playing when the mission ends; either the input manager or the
    // active rumbler may be absent.
    if (twInputManager* input = twInputManager::GetInstance())
        if (rmbRumbler* rumbler = input->GetActiveRumbler())
            rumbler->StopAll();
}

// The first steps of a failure: status, speech, HUD message and meta value. The log line and the
// flow signal are added by Fail.
void aiMission::BeginFail()
{
    if (m_status == aiMissionStatus_Failed)
        return;
    m_status = aiMissionStatus_Failed;
    const meGameState* state = meGameState::GetInstance();
    // A missing game state is treated as sound being enabled, so speech is stopped in that case
    // too.
    if (state == nullptr || state->IsSoundEnabled())
        aiSound_StopAllSpeech();
    // The zero time step updates the objective message at once without any time passing for it.
    if (const gfxHUDManager* hud = gfxHUDManager::GetInstance())
        if (gfxHUDElement* message = hud->FindElement("ObjectiveMessage"))
            message->Update(0.0f);
    SetMetaValue("feLastMissionStatus", "Failed");
}

void aiMission::SubmitNetworkGameResults()
{
    // A game outside the local network writes its players' leaderboard rows (once per game: the
    // in-game flow's end may have written them).
    meGameState* state = meGameState::GetInstance();
    if (state != nullptr && !state->NetworkLANMode)
        if (meStatisticsCollector* statistics = state->GetStatisticsCollector())
            muloLeaderboard_SubmitGameResults(*statistics);
}

void aiMission::Fail(const char* reason)
{
    if (m_status == aiMissionStatus_Failed)
        return;
    const bool network = aiNetwork_IsNetworkGame();
    // A network match that has ended (completed or failed) is not failed again.
    if (network && m_status == aiMissionStatus_NetworkEnded)
        return;
    // Sets the status to Failed first. In a network match EndNetworkGame then replaces it with
    // NetworkEnded, so m_networkMatchFailed is what still tells the failure from an ordinary end.
    BeginFail();
    std::string text = "Mission Failed";
    // A null or empty reason leaves the plain text; "Convoy lost" would give "Mission Failed -
    // Convoy lost".
    if (reason != nullptr && reason[0] != '\0')
        text = std::string("Mission Failed - ") + reason;
    crLog_Info("Mission Status - %s\n", text.c_str());
    if (network)
    {
        // A network match has no failure pause: it ends as a completed one does, every
        // player's statistics synced before the mission is left.
        m_networkMatchFailed = true;
        // The status is Failed by now, not Running, so the line about the match being over is not
        // logged as well.
        EndNetworkGame();
    }
    else if (meGameState* state = meGameState::GetInstance())
        state->PostFlowSignal("failed");
    SetMetaValue("feLastMissionStatus", "Failed");
}

// To be called only after the sync started by EndNetworkGame is done, since the rows are submitted
// from the collector straight away.
void aiMission::FinishFailedNetworkMatch()
{
    // Its statistics synced, the failed match writes its rows as a completed one does.
    SubmitNetworkGameResults();
    // Restores the failure that NetworkEnded had replaced: a failed match goes from Running to
    // Failed, NetworkEnded and Failed again.
    m_status = aiMissionStatus_Failed;
    if (meGameState* state = meGameState::GetInstance())
        state->SetMissionEndState(aiMissionEndState_Left);
    SetMetaValue("feLastMissionStatus", "Failed");
}

void aiMission::EndNetworkGame()
{
    // A match its own rules end (a kill limit, a time limit, the last round) says so as a
    // completion or a failure does.
    if (m_status == aiMissionStatus_Running)
        crLog_Info("Mission Status - Mission Ended - the match is over\n");
    // From here on Fail returns early in a network game, so a late failure cannot end the match a
    // second time.
    m_status = aiMissionStatus_NetworkEnded;
    if (meGameState* state = meGameState::GetInstance())
        state->SetMissionEndState(aiMissionEndState_NetworkEnded);
    // This machine's aircraft sends what only it measured; its player is then synced.
    if (meStatisticsCollector* statistics = meGameState::GetStatistics())
        statistics->PerformEndOfGameStatisticsSync();
}
