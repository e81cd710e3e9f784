#pragma once
// The running mission: its status, its clock, the living entities of each team and its script
// state. Entity events reach the scripts through it; scripts, menus and the game flow complete
// or fail it; the front end learns the outcome from the meta value "feLastMissionStatus".

#include <cstdint>
#include <vector>

#include "AI/Mission/AI_MissionManagers.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "Database/DB_NamedObject.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"
#include "Utility/CR_Singleton.h"

class aiMissionSpec;
class luaScriptEnvironment;
class utlSerializer;
struct evEvent_DamageEffect;

enum aiMissionStatus : int32_t
{
    aiMissionStatus_Running = 0,
    aiMissionStatus_Completed = 1,
    aiMissionStatus_Failed = 2,
    aiMissionStatus_NetworkEnded = 3,
};

// The game state's mission-end states the mission sets.
constexpr int32_t aiMissionEndState_Completed = 1;
// The mission is left (a quit, or a network match's failure).
constexpr int32_t aiMissionEndState_Left = 2;
constexpr int32_t aiMissionEndState_NetworkEnded = 7;

class aiMission : public dbNamedObject, public crSingleton<aiMission>, public aiRecordedManager
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    aiMission();
    ~aiMission() override;

    // Counts the living entities of each team from the spec's entity placements, then
    // initialises the scripts.
    void Initialise(const aiMissionSpec* spec);
    // Status, clock, the four living counts, then the scripts' own data. Reading applies
    // nothing when the script-state record is refused (false).
    bool Serialise(utlSerializer& serializer);
    aiScriptManager& GetScriptManager() { return m_scriptManager; }
    double GetMissionTime() const { return m_missionTime; }
    aiMissionStatus GetStatus() const { return aiMissionStatus(m_status); }
    int32_t GetLivingCount(int32_t team) const { return team >= 0 && team < 4 ? aliveCounts[team] : 0; }

    // Advances the clock and runs the scripts' timers.
    void Update(float timeStep);

    // ---- Entity events ----
    // Lowers the team's living count; On_Dying with the killer and flags of the fatal damage.
    void OnEntityDying(int32_t entityId, int32_t team, int32_t killer = -1, uint32_t flags = 0);
    void OnEntitySpawned(int32_t entityId);
    void OnEntityDamaged(const evEvent_DamageEffect& damage);
    void OnOutOfAmmo(int32_t entityId);
    void OnSquadDying(int32_t squadId);
    void OnGunsOverheat(int32_t entityId);
    bool OnWantsToRespawn(int32_t entityId);
    // Raises the team's living count (not for team 4, no team); On_Respawn with the spawner; the
    // recyclers recount.
    void OnEntityRespawned(int32_t entityId, int32_t team, int32_t spawnerId = -1);
    // "On_FlareLanded_Bridge" ("iddd": placement id, x, y, z).
    void OnFlareLanded(int32_t entityId, const maVector3D& point);
    // "On_ObjectiveFinished" (placement id, second, third).
    void OnObjectiveFinished(int32_t entityId, int32_t second, int32_t third);
    void MoveEntityBetweenTeams(int32_t fromTeam, int32_t toTeam);
    // The living entities of the teams hostile to the team.
    int32_t CountLivingEnemies(int32_t team) const;
    // An entity died: the recyclers recount at the next script update.
    void OnEntityChanged(int32_t) { m_recyclerFlag = true; }
    // Set when entities die or come back; cleared after each script update.
    bool GetRecyclerFlag() const { return m_recyclerFlag; }

    // ---- Outcome ----
    void Complete(int32_t grantRewards);
    void Fail(const char* reason);
    void BeginFail();
    void EndNetworkGame();
    // A network match whose mission failed ends as a completed one does (statistics synced
    // first); once the end's wait is over its mission stays failed and is left.
    bool HasNetworkMatchFailed() const { return m_networkMatchFailed; }
    void FinishFailedNetworkMatch();

    int32_t aliveCounts[4] = {};
    // Raised whenever an entity begins dying, is spawned or respawns; the player objectives
    // update while it moves, and the mission clears it after each update.
    int32_t objectiveCounter = 0;
    // Crew look overrides of aircraft: {entity id, pilot or gunner index, variant}.
    struct CrewOverride
    {
        int32_t entityId;
        int32_t index;
        int32_t variant;
    };
    std::vector<CrewOverride> pilotOverrides;
    std::vector<CrewOverride> gunnerOverrides;
    // The mission plays a sequence when the player dies; its respawn view (two points) in
    // network games.
    bool playsPlayerDeathSequence = false;
    maVector3D respawnView[2] = {maVector3D(0.0f, 0.0f, 0.0f), maVector3D(0.0f, 0.0f, 0.0f)};
    bool respawnPossible = true;

private:
    // A network game outside the local network hands its players' leaderboard rows on, once per
    // game, whichever end (completed, failed once synced, the in-game flow's quit) comes first.
    void SubmitNetworkGameResults();
    int32_t m_status = aiMissionStatus_Running;
    double m_missionTime = 0.0;
    bool m_recyclerFlag = false;
    bool m_networkMatchFailed = false;
    aiScriptManager m_scriptManager;
};

// The placement id of an entity id: -1 for -1 or an id that names no entity.
int32_t aiMission_GetPlacementId(int32_t entityId);
