// The mission, game-state and script-control script functions: mission end and rules,
// checkpoints, delayed calls, events and logging, difficulty, profile, statistics, the state of
// a network match, the platform and the script tests.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "AI/Network/AI_NetworkController.h"
#include "AI/Network/AI_NetworkGameVariables.h"
#include "AI/Network/AI_NetworkMatch.h"
#include "AI/Flight/AI_BuildingEntity.h"
#include "AI/World/AI_Entity.h"
#include "AI/Decisions/AI_LogicPropertiesArchive.h"
#include "AI/Mission/AI_Mission.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Scripting/AI_ScriptFunctions.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "AI/Events/EV_EventQueue.h"
#include "Core/CO_LocalisedStrings.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "Metagame/Simulation/ME_CheckpointManager.h"
#include "Metagame/Simulation/ME_Difficulty.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "String/CR_String.h"
#include "Tracing/CR_Log.h"

namespace
{
// Answers the calls that mission scripts make into the game. The functions look up the manager,
// settings record or entity they need at the moment of the call, and most give a neutral answer
// when it is missing. Scripts name entities by placement id, which is resolved to an entity before
// the statistics and network code is asked by entity id. Waits are turned into absolute mission
// times and handed to the script manager. The table near the end ties script names to the
// functions, and the accessor after it is the way out of the unnamed namespace.
constexpr const char* kScriptFunctionsMissionChannel = "script";

// With no mission the clock reads 0.0, so a delay scheduled then gets a due time equal to the
// delay itself.
double MissionTime()
{
    const aiMission* mission = aiMission::GetInstance();
    return mission != nullptr ? mission->GetMissionTime() : 0.0;
}

// Null when there is no profile manager, so callers test the result before using it.
mePlayerProfile* Profile()
{
    mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance();
    return profiles != nullptr ? profiles->GetProfile() : nullptr;
}

// The settings are fetched anew for every call and may be null; the setters below then drop their
// value without a report.
meMissionSettings* MissionSettings() { return meGameState::GetRunningMissionSettings(); }


// ---------------------------------------------------------------------------
// Mission end and mission rules

bool MissionComplete()
{
    aiMission* mission = aiMission::GetInstance();
    // The answer is true on every path, so a script cannot learn from it whether a mission was
    // there to complete.
    if (mission == nullptr)
        return true;
    // A network match ends first: every player's statistics are synced, then the network end
    // completes the mission.
    if (aiNetwork_IsNetworkGame())
    {
        // Only a running mission ends the match, so a call that arrives after the mission has left
        // that status does nothing.
        if (mission->GetStatus() == aiMissionStatus_Running)
            mission->EndNetworkGame();
    }
    else
        mission->Complete(1);
    return true;
}

bool MissionFailed(const char* key)
{
    // In a network match the unresolved key is passed on and the mission is not failed here; the
    // network code decides what comes of it.
    if (aiNetwork_IsNetworkGame())
    {
        aiNetwork_DecideMissionFailure(key);
        return true;
    }
    // The text is kept in a named local so that the pointer from c_str() stays valid throughout
    // the Fail() call. It dies when this function returns.
    const crString reason = coLocalisedStrings_GetString(key);
    if (aiMission* mission = aiMission::GetInstance())
        mission->Fail(reason.c_str());
    return true;
}

void MissionSetTakeoffHeight(float height)
{
    if (meMissionSettings* settings = MissionSettings())
        settings->takeoffHeight = height;
}

void MissionDisableMissionCompleteScreen(bool disable)
{
    // The flag has the negative sense: true turns the screen off, false allows it again.
    if (meMissionSettings* settings = MissionSettings())
        settings->missionCompleteScreenDisabled = disable;
}

void MissionPlayerDeathEndsMission(bool ends)
{
    if (meMissionSettings* settings = MissionSettings())
        settings->playerDeathEndsMission = ends;
}

void MissionDoPlayerDeathEffect(bool enable)
{
    if (meMissionSettings* settings = MissionSettings())
        settings->playerDeathEffect = enable;
}

// The clock is a double and is narrowed for the script. A float keeps about 0.0002 s of resolution
// after one hour and about 0.002 s after 16384 s, so scripts should compare times with >= and not
// for equality.
float GetElapsedTime() { return float(MissionTime()); }

// ---------------------------------------------------------------------------
// Checkpoints

void TriggerCheckpoint(const char* event)
{
    // The event is stored before the checkpoint is requested, so it is already in place whenever
    // the request is acted on. The two managers are tested separately, and a missing one does not
    // stop the other step.
    if (aiScriptManager* scripts = aiScriptManager::GetInstance())
        scripts->SetPendingCheckpointEvent(event);
    if (meCheckpointManager* checkpoints = meCheckpointManager::GetInstance())
        checkpoints->RequestCheckpoint(0);
}

// Works in two passes over the same texts. With sizing set, the length is only added to the
// reserved size; without it, the text is appended to the space reserved. Texts of 10 and 5 bytes
// reserve 15, and the second pass must not bring more than that.
bool CheckpointWrite(const char* text, bool sizing)
{
    meCheckpointManager* checkpoints = meCheckpointManager::GetInstance();
    if (checkpoints == nullptr)
        return true;
    // The terminating zero is not counted, neither in the reserved size nor in the bytes appended.
    const size_t length = std::strlen(text);
    const size_t reserved = checkpoints->GetLuaReservedSize();
    if (sizing)
    {
        // Written as a subtraction because the sum itself could wrap where size_t has 32 bits.
        // With 4294967290 bytes reserved, 5 more are accepted and 6 are refused; a refused text
        // leaves the reserved size as it was.
        if (length > UINT32_MAX - reserved)
        {
            dsReportError(kScriptFunctionsMissionChannel, "CheckpointWrite() - the checkpoint text passes 4 GB\n");
            crLog_Error("CheckpointWrite() - the checkpoint text passes 4 GB\n");
        }
        else
            checkpoints->SetLuaReservedSize(uint32_t(reserved + length));
    }
    else if (!checkpoints->AppendLuaText(text, length))
    {
        // A cut text would restore another state than the one saved: nothing of it is kept.
        const size_t written = checkpoints->GetLuaText().size();
        // The report gives the length that failed, the space reserved and the bytes held after the
        // failed append, which together show how far the two passes drifted apart.
        dsReportError(kScriptFunctionsMissionChannel, "CheckpointWrite() - %zu bytes do not fit the %zu reserved (%zu written)\n", length,
                      reserved, written);
        crLog_Error("CheckpointWrite() - %zu bytes do not fit the %zu reserved (%zu written)\n", length, reserved,
                    written);
    }
    // Reached in both passes and after a failed one as well; only the early return for a missing
    // checkpoint manager skips it.
    if (aiScriptManager* scripts = aiScriptManager::GetInstance())
        scripts->CheckLuaMemory(true);
    // A text that was refused also answers true, so the reports above are the only sign of it.
    return true;
}

void CheckpointLUAFinished()
{
    // Only the state changes here; the text gathered by CheckpointWrite() is left alone.
    if (meCheckpointManager* checkpoints = meCheckpointManager::GetInstance())
        checkpoints->SetState(meCheckpointState_ScriptsFinished);
}

// ---------------------------------------------------------------------------
// Delayed calls, events and logging

bool DelayEvaluation(const char* function, float delay)
{
    // The manager gets an absolute due time: a delay of 2.5 at mission time 120 is due at 122.5.
    // Unlike ResumeIn() below, a delay of zero is passed on as it is, and a negative one gives a
    // time already past.
    if (aiScriptManager* scripts = aiScriptManager::GetInstance())
        scripts->AddDelayedEvaluation(function, MissionTime() + double(delay));
    return true;
}

bool ResumeIn(const char* name, float delay, const char* description)
{
    // A wait of nothing still waits for the next update in which the clock moves.
    double wait = double(delay);
    // The absolute value catches tiny negative waits too: 0, 0.00005 and -0.00005 all become
    // 0.00001. A wait of -1 is not caught and gives a due time in the past.
    if (std::fabs(wait) <= 0.0001)
        wait = 0.00001;
    // The sum must stay in double. At mission time 1000 neighbouring floats lie about 0.00006
    // apart, so the minimum wait of 0.00001 would be rounded away and the script would be due at
    // once.
    if (aiScriptManager* scripts = aiScriptManager::GetInstance())
        scripts->AddWaitingScript(name, MissionTime() + wait, description);
    return true;
}

int32_t FireEvent(const char* event)
{
    aiScriptManager* scripts = aiScriptManager::GetInstance();
    // Without a script manager the answer is -1; otherwise it is whatever LogEvent() returns.
    return scripts != nullptr ? scripts->LogEvent(event) : -1;
}

bool ErrorMessage(const char* text)
{
    // The script's text is passed as an argument and not as the format, so a percent sign in it is
    // printed and not interpreted.
    dsReportError(kScriptFunctionsMissionChannel, "<ERROR>:%s\n", text);
    // The log gets the text at info level and without the prefix, so a search of the log for
    // errors does not turn it up.
    crLog_Info("%s\n", text);
    return true;
}

bool LogMessage(const char* text)
{
    // Goes to the debug report only; unlike ErrorMessage() it leaves no line in the log.
    dsReportError(kScriptFunctionsMissionChannel, "%s\n", text);
    return true;
}

// ---------------------------------------------------------------------------
// Difficulty, profile and rewards

const char* CurrentDifficultyGetLevel()
{
    // Indexed by the profile's difficulty number, so the order of the names matters. Scripts
    // receive these exact strings, and string literals stay valid after the return.
    static const char* const kNames[] = {"Normal", "Intermediate", "Hard", "Multiplayer"};
    const mePlayerProfile* profile = Profile();
    // No profile counts as difficulty 0, which answers "Normal" without an error.
    const int32_t difficulty = profile != nullptr ? profile->GetDifficulty() : 0;
    // The upper bound is the last index of the name table; the two must be changed together.
    if (difficulty < 0 || difficulty > 3)
    {
        crLog_Error("CurrentDifficulty_GetLevel() - the profile's difficulty %d is not a difficulty\n", difficulty);
        return kNames[0];
    }
    return kNames[difficulty];
}

// The running mission's difficulty; before a mission selected one the call is reported and the
// record's construction values answer.
const meDifficulty& aiScriptMission_Difficulty(const char* function)
{
    const meGameState* state = meGameState::GetInstance();
    // The test decides only whether to report. Both outcomes reach the same return, so callers use
    // the reference without a check of their own.
    if (state == nullptr || state->GetDifficultyRecord() == nullptr)
        dsReportError(kScriptFunctionsMissionChannel,
                      "%s() - Attempted to access game difficulty settings before mission started\n", function);
    return meDifficulty_GetCurrent();
}

int32_t CurrentDifficultyDoesPlayerHealthRecharge()
{
    // The answer is a number, not a boolean. Lua treats 0 as true, so a script has to compare the
    // result with 1 or 0.
    return aiScriptMission_Difficulty("CurrentDifficulty_DoesPlayerHealthRecharge").DoesPlayerHealthRecharge() ? 1 : 0;
}

int32_t CurrentDifficultyGetExtraAttackTokensOnPlayer()
{
    return int32_t(aiScriptMission_Difficulty("CurrentDifficulty_GetExtraAttackTokensOnPlayer").ExtraAttackTokensOnPlayer);
}

float CurrentDifficultyGetPlayerMaxHealthMultiplier()
{
    return aiScriptMission_Difficulty("CurrentDifficulty_GetPlayerMaxHealthMultiplier").PlayerMaxHealthMultiplier;
}

float CurrentDifficultyGetDamageToPlayerMultiplier()
{
    return aiScriptMission_Difficulty("CurrentDifficulty_GetDamageToPlayerMultiplier").DamageToPlayerMultiplier;
}

float CurrentDifficultyGetMaxCheckpointHealthRefill()
{
    // Kept for old scripts; a script's call never ends the game.
    dsReportError("script", "Why are you calling CurrentDifficulty_GetMaxCheckpointHealthRefill()?\n");
    return 1.0f;
}

bool CurrentProfileHasPlaneBeenRewarded(const char* plane)
{
    const mePlayerProfile* profile = Profile();
    // A missing profile looks the same as a plane not yet rewarded.
    return profile != nullptr && profile->HasPlaneBeenRewarded(plane);
}

void CurrentProfileSetPlaneRewarded(const char* plane)
{
    // Without a profile the reward is not recorded, and the query above goes on answering false.
    if (mePlayerProfile* profile = Profile())
        profile->SetPlaneRewarded(plane);
}

// Does nothing, but its entry in the table keeps the name callable for scripts.
void RewardUnlockReward(int32_t) {}

bool TrainingIsYAxisInverted()
{
    const mePlayerProfile* profile = Profile();
    return profile != nullptr && profile->IsYAxisInverted();
}

// ---------------------------------------------------------------------------
// Statistics

bool IsScriptStatistic(int32_t statistic) { return statistic >= 0 && statistic <= meStatistic_LastScripted; }

float StatisticsIncrementForEntity(int32_t placementId, int32_t statistic, float amount)
{
    // The range runs from 0 up to and including meStatistic_LastScripted. It is tested before the
    // entity is looked up, so when both arguments are wrong only the statistic is reported.
    if (!IsScriptStatistic(statistic))
    {
        dsReportError(kScriptFunctionsMissionChannel, "Statistics_IncrementForEntity(%d, %d, %f) - Stat ID is not valid!", placementId,
                      statistic, double(amount));
        return 0.0f;
    }
    const aiEntity* entity = aiScript_FindEntity(placementId);
    if (entity == nullptr)
    {
        dsReportError(kScriptFunctionsMissionChannel, "Statistics_IncrementForEntity(%d, %d, %f) - Entity not found!", placementId, statistic,
                      double(amount));
        return 0.0f;
    }
    meStatisticsCollector* statistics = meGameState::GetStatistics();
    // The collector keys its values by entity id, not by the placement id the script passed. A
    // missing collector gives 0 without a report, which a script cannot tell from a real 0.
    return statistics != nullptr ? statistics->AddToStatistic(entity->GetId(), statistic, amount) : 0.0f;
}

float StatisticsIncrementForLocalPlayer(int32_t statistic, float amount)
{
    if (!IsScriptStatistic(statistic))
    {
        dsReportError(kScriptFunctionsMissionChannel, "Statistics_IncrementForLocalPlayer(%d, %f) - Stat ID is not valid!", statistic,
                      double(amount));
        return 0.0f;
    }
    meStatisticsCollector* statistics = meGameState::GetStatistics();
    // No entity is looked up here; the collector itself settles who the local player is.
    return statistics != nullptr ? statistics->AddToLocalPlayerStatistic(statistic, amount) : 0.0f;
}

float StatisticsGetForEntity(int32_t placementId, int32_t statistic)
{
    if (!IsScriptStatistic(statistic))
    {
        dsReportError(kScriptFunctionsMissionChannel, "Statistics_GetForEntity(%d, %d) - Stat ID is not valid!", placementId, statistic);
        return 0.0f;
    }
    const aiEntity* entity = aiScript_FindEntity(placementId);
    if (entity == nullptr)
    {
        dsReportError(kScriptFunctionsMissionChannel, "Statistics_GetForEntity(%d, %d) - Entity not found!", placementId, statistic);
        return 0.0f;
    }
    const meStatisticsCollector* statistics = meGameState::GetStatistics();
    // The same id conversion as in the increment above, so both functions reach the same value for
    // one placement id.
    return statistics != nullptr ? statistics->GetStatistic(entity->GetId(), statistic) : 0.0f;
}

float StatisticsGetForLocalPlayer(int32_t statistic)
{
    if (!IsScriptStatistic(statistic))
    {
        dsReportError(kScriptFunctionsMissionChannel, "Statistics_GetForLocalPlayer(%d) - Stat ID is not valid!", statistic);
        return 0.0f;
    }
    const meStatisticsCollector* statistics = meGameState::GetStatistics();
    return statistics != nullptr ? statistics->GetLocalPlayerStatistic(statistic) : 0.0f;
}

void StatisticsIncrementForEntityAndBroadcast(int32_t, int32_t, float)
{
    // Only reports the call. No statistic changes and nothing is sent, whatever the arguments.
    dsReportError(kScriptFunctionsMissionChannel, "Statistics_IncrementForEntityAndBroadcast is deprecated and should no longer be used.");
}

// The levels the entity's resource points reach.
int32_t ResourceLevelsOf(const aiEntity& entity)
{
    // No collector means 0 levels. The spending function below relies on this: it asks for at
    // least one level, so it gives up before it would use a missing collector.
    const meStatisticsCollector* statistics = meGameState::GetStatistics();
    if (statistics == nullptr)
        return 0;
    return statistics->CountResourceLevels(statistics->GetStatistic(entity.GetId(), meStatistic_ResourcePoints));
}

int32_t StatisticsGetResourceLevelsForEntity(int32_t placementId)
{
    const aiEntity* entity = aiScript_FindEntity(placementId);
    if (entity == nullptr)
    {
        dsReportError(kScriptFunctionsMissionChannel, "Statistics_GetResourcePointsLevelForEntity(%d) - Entity not found!", placementId);
        return 0;
    }
    // An unknown entity was answered with 0 above, so a script sees the same value for it as for
    // an entity that has reached no level.
    return ResourceLevelsOf(*entity);
}

void StatisticsSpendResourceLevelsForEntity(int32_t placementId, int32_t levels)
{
    const aiEntity* entity = aiScript_FindEntity(placementId);
    if (entity == nullptr)
    {
        dsReportError(kScriptFunctionsMissionChannel, "Statistics_SpendResourceLevelsForEntity(%d, %d) - Entity not found!", placementId,
                      levels);
        return;
    }
    // Has to come before the threshold lookup, where 0 levels would ask for index -1.
    if (levels <= 0)
    {
        dsReportError(kScriptFunctionsMissionChannel, "Statistics_SpendResourceLevelsForEntity(%d, %d) - Can't spend negative or zero levels!",
                      placementId, levels);
        return;
    }
    // Spending everything is allowed: with 3 levels reached, a request for 3 passes and a request
    // for 4 is refused.
    if (ResourceLevelsOf(*entity) < levels)
    {
        dsReportError(kScriptFunctionsMissionChannel,
                      "Statistics_SpendResourceLevelsForEntity(%d, %d) - Can't spend more levels than are available!",
                      placementId, levels);
        return;
    }
    // The statistics code takes the points of the levels off when it hears the change.
    evEvent_StatisticChange change;
    change.ownerId = entity->GetId();
    change.statisticId = meStatistic_SpendResourcePoints;
    // Thresholds are counted from 0, so spending 2 levels takes the value at index 1. The
    // collector is used without a null test because the check above passes only when
    // ResourceLevelsOf() found one. The amount is not negated; the statistic id marks it as
    // spending.
    change.value = meGameState::GetStatistics()->GetResourceLevelThreshold(levels - 1);
    change.mode = 0;
    // Raised last, when all fields are filled in.
    RaiseStatisticChange(change);
}

// ---------------------------------------------------------------------------
// Network match

bool NetworkIsHost()
{
    // Outside a network match the answer is false and the call is reported, so scripts shared with
    // single player should not use this to find out who runs the mission.
    if (!aiNetwork_IsNetworkGame())
    {
        dsReportError(kScriptFunctionsMissionChannel, "Network_IsHost() - game is not a network game!\n");
        return false;
    }
    return aiNetwork_IsHost();
}

bool NetworkIsEntityLocallyControlled(int32_t placementId)
{
    const aiEntity* entity = aiScript_FindEntity(placementId);
    if (entity == nullptr)
    {
        dsReportError(kScriptFunctionsMissionChannel, "Network_IsEntityLocallyControlled(%d) - no such entity\n", placementId);
        return false;
    }
    // Unlike its neighbours this does not ask whether a network match is running; the question
    // goes straight to the network code.
    return aiNetwork_IsSimulatedLocally(entity->GetId());
}

int32_t NetworkGetPlayerIndexForEntity(int32_t placementId)
{
    const aiEntity* entity = aiScript_FindEntity(placementId);
    // Two causes share one report and one answer, -1.
    if (entity == nullptr || !aiNetwork_IsNetworkGame())
    {
        dsReportError(kScriptFunctionsMissionChannel, "Network_GetPlayerIndexForEntity(%d) - no such entity, or not a network game\n",
                      placementId);
        return -1;
    }
    const uint8_t slot = aiNetwork_FindNetPlayerByEntity(entity->GetId());
    // Scripts count players from 1, the network code from 0: slot 0 is returned as player 1. A
    // slot at or past aiNetwork_SlotCount means that no player has this entity.
    return slot < aiNetwork_SlotCount ? int32_t(slot) + 1 : -1;
}

int32_t NetworkGetEntityForPlayerIndex(int32_t player)
{
    // Outside a network match this answers -1 silently, while the opposite lookup above reports
    // the call.
    if (!aiNetwork_IsNetworkGame())
        return -1;
    // The reverse step: player 1 reads slot 0. The range is tested before the conversion to
    // unsigned, since player 0 would otherwise become slot 4294967295.
    const int32_t entityId = player >= 1 && player <= aiNetwork_MaxPlayers ? aiNetwork_GetNetPlayerEntity(uint32_t(player - 1)) : -1;
    const int32_t placementId = aiMission_GetPlacementId(entityId);
    // An index out of range went through the placement lookup as entity -1, so this single test
    // relies on that lookup answering -1 for it.
    if (placementId == -1)
        dsReportError(kScriptFunctionsMissionChannel, "Network_GetEntityForPlayerIndex(%d) - no such player index, or invalid player entity\n",
                      player);
    return placementId;
}

int32_t NetworkGetGameMode()
{
    const meGameState* state = meGameState::GetInstance();
    // Without a game state the answer is 0, which a script cannot tell apart from a game mode
    // numbered 0.
    return state != nullptr ? state->GetGameMode() : 0;
}

const char* NetworkGetLocalisedString(const char* key)
{
    // The result outlives the string (whose pool may go with the mission) until it is pushed;
    // every text a string holds fits.
    static char s_text[crString::kMaxCharacters + 1];
    const crString text = coLocalisedStrings_GetString(key);
    // The extra byte copies the terminating zero, for which the buffer has one place beyond the
    // longest text. The buffer is shared by all calls, so the next call overwrites the text a
    // previous one returned.
    std::memcpy(s_text, text.c_str(), text.length() + 1);
    return s_text;
}

int32_t NetworkGetLeadingKillsPlayer() { return aiNetwork_GetLeadingKillsPlayer(); }

float NetworkGetPlayerKillPercentageCompleted(int32_t slot)
{
    // Slots count from 0 here, while the player index functions above count from 1. Passing one of
    // their indices unchanged would ask about the next player.
    if (slot < 0 || slot >= aiNetwork_MaxPlayers)
    {
        dsReportError(kScriptFunctionsMissionChannel, "Network_GetPlayerKillPercentageCompleted(%d) - no such player slot\n", slot);
        return 0.0f;
    }
    return aiNetwork_GetKillProgress(slot);
}

float NetworkGetPercentageTimeElapsed()
{
    // A match without a time limit has no share of it elapsed.
    const float limit = aiNetworkGame_GetTimeLimit();
    // 150 elapsed of a limit of 600 gives 25. The result is not clamped, so it passes 100 when the
    // match runs beyond its limit. The test also keeps a limit of 0 out of the division.
    return limit != 0.0f ? aiNetworkGame_GetElapsedTime() / limit * 100.0f : 0.0f;
}

// The two answer crosswise on purpose, as the mission scripts read them: "time limited" from
// the kill limit (-1, none, counts as limited) and "kills limited" from the time limit.
bool NetworkIsTimeLimited() { return aiNetworkGame_GetKillLimit() != 0; }

// A limit of exactly 0 counts as none, the same rule the elapsed percentage above uses.
bool NetworkIsKillsLimited() { return aiNetworkGame_GetTimeLimit() != 0.0f; }

// ---------------------------------------------------------------------------
// Platform, tests and debugging

bool SystemIsWindows() { return true; }
// Entered in the table under two platform names, both of which therefore answer false.
bool SystemIsOther() { return false; }

// Hands the argument straight back, so a script can check that an integer survives the trip in
// both directions; the next function does the same for a float.
int32_t TestScript(int32_t value) { return value; }
float TestScriptF(float value) { return value; }
// The text is ignored; the call only shows that a string argument gets through.
bool TestScriptS(const char*) { return true; }

void TestDumpofState()
{
    // Only raises a flag on the script manager; no dump is written during this call.
    if (aiScriptManager* scripts = aiScriptManager::GetInstance())
        scripts->dumpState = true;
}

void EnvironmentPhaseInNextStage() {}

void DebugBoxMakeCrosshairTargetable(int32_t placementId)
{
    aiEntity* entity = aiScript_FindEntity(placementId);
    // The type field is compared first, so the cast is tried only on entities marked as buildings.
    // An unknown id, another type and a failed cast all end as null, and one test below handles
    // the three.
    aiBuildingEntity* building =
        entity != nullptr && entity->type == aiEntityType_Building ? dynamic_cast<aiBuildingEntity*>(entity) : nullptr;
    if (building == nullptr)
    {
        dsReportError(kScriptFunctionsMissionChannel, "DebugBox_MakeCrosshairTargetable() - Failed to find a building entity [pID=%d]\n",
                      placementId);
        return;
    }
    // The mark is only ever set here; calling again changes nothing, and no script function in the
    // table clears it.
    building->m_crosshairTargetable = true;
}

// Keeps the family tag short in the table, where every entry repeats it.
constexpr aiScriptFamily M = aiScriptFamily_Mission;

// The string is the name a script calls, so changing it breaks scripts, while the C++ name can
// change freely. The two do not always match: some script names begin with an underscore. The
// function is a template argument, so its parameter and return types are known to the entry at
// compile time.
const aiScriptFunctionEntry kMissionFamily[] = {
    aiScriptEntry<&MissionComplete>("Mission_Complete", M),
    aiScriptEntry<&MissionFailed>("Mission_Failed", M),
    aiScriptEntry<&MissionSetTakeoffHeight>("Mission_SetTakeoffHeight", M),
    aiScriptEntry<&MissionDisableMissionCompleteScreen>("Mission_DisableMissionCompleteScreen", M),
    aiScriptEntry<&MissionPlayerDeathEndsMission>("Mission_PlayerDeathEndsMission", M),
    aiScriptEntry<&MissionDoPlayerDeathEffect>("Mission_DoPlayerDeathEffect", M),
    aiScriptEntry<&GetElapsedTime>("GetElapsedTime", M),
    aiScriptEntry<&TriggerCheckpoint>("_TriggerCheckpoint", M),
    aiScriptEntry<&CheckpointWrite>("CheckpointWrite", M),
    aiScriptEntry<&CheckpointLUAFinished>("CheckpointLUAFinished", M),
    aiScriptEntry<&DelayEvaluation>("DelayEvaluation", M),
    aiScriptEntry<&ResumeIn>("ResumeIn", M),
    aiScriptEntry<&FireEvent>("_FireEvent", M),
    aiScriptEntry<&ErrorMessage>("ErrorMessage", M),
    aiScriptEntry<&LogMessage>("_LogMessage", M),
    aiScriptEntry<&CurrentDifficultyGetLevel>("CurrentDifficulty_GetLevel", M),
    aiScriptEntry<&CurrentDifficultyDoesPlayerHealthRecharge>("CurrentDifficulty_DoesPlayerHealthRecharge", M),
    aiScriptEntry<&CurrentDifficultyGetExtraAttackTokensOnPlayer>("CurrentDifficulty_GetExtraAttackTokensOnPlayer", M),
    aiScriptEntry<&CurrentDifficultyGetPlayerMaxHealthMultiplier>("CurrentDifficulty_GetPlayerMaxHealthMultiplier", M),
    aiScriptEntry<&CurrentDifficultyGetDamageToPlayerMultiplier>("CurrentDifficulty_GetDamageToPlayerMultiplier", M),
    aiScriptEntry<&CurrentDifficultyGetMaxCheckpointHealthRefill>("CurrentDifficulty_GetMaxCheckpointHealthRefill", M),
    aiScriptEntry<&CurrentProfileHasPlaneBeenRewarded>("CurrentProfile_HasPlaneBeenRewarded", M),
    aiScriptEntry<&CurrentProfileSetPlaneRewarded>("CurrentProfile_SetPlaneRewarded", M),
    aiScriptEntry<&RewardUnlockReward>("Reward_UnlockReward", M),
    aiScriptEntry<&TrainingIsYAxisInverted>("Training_IsYAxisInverted", M),
    aiScriptEntry<&StatisticsIncrementForEntity>("_Statistics_IncrementForEntity", M),
    aiScriptEntry<&StatisticsIncrementForLocalPlayer>("_Statistics_IncrementForLocalPlayer", M),
    aiScriptEntry<&StatisticsGetForEntity>("Statistics_GetForEntity", M),
    aiScriptEntry<&StatisticsGetForLocalPlayer>("Statistics_GetForLocalPlayer", M),
    aiScriptEntry<&StatisticsIncrementForEntityAndBroadcast>("_Statistics_IncrementForEntityAndBroadcast", M),
    aiScriptEntry<&StatisticsGetResourceLevelsForEntity>("Statistics_GetResourceLevelsForEntity", M),
    aiScriptEntry<&StatisticsSpendResourceLevelsForEntity>("Statistics_SpendResourceLevelsForEntity", M),
    aiScriptEntry<&NetworkIsHost>("Network_IsHost", M),
    aiScriptEntry<&NetworkIsEntityLocallyControlled>("Network_IsEntityLocallyControlled", M),
    aiScriptEntry<&NetworkGetPlayerIndexForEntity>("Network_GetPlayerIndexForEntity", M),
    aiScriptEntry<&NetworkGetEntityForPlayerIndex>("Network_GetEntityForPlayerIndex", M),
    aiScriptEntry<&NetworkGetGameMode>("Network_GetGameMode", M),
    aiScriptEntry<&NetworkGetLocalisedString>("Network_GetLocalisedString", M),
    aiScriptEntry<&NetworkGetLeadingKillsPlayer>("Network_GetLeadingKillsPlayer", M),
    aiScriptEntry<&NetworkGetPlayerKillPercentageCompleted>("Network_GetPlayerKillPercentageCompleted", M),
    aiScriptEntry<&NetworkGetPercentageTimeElapsed>("Network_GetPercentageTimeElapsed", M),
    aiScriptEntry<&NetworkIsTimeLimited>("Network_IsTimeLimited", M),
    aiScriptEntry<&NetworkIsKillsLimited>("Network_IsKillsLimited", M),
    aiScriptEntry<&SystemIsWindows>("System_IsWindows", M),
    aiScriptEntry<&SystemIsOther>("System_IsPS3", M),
    aiScriptEntry<&SystemIsOther>("System_Is360", M),
    aiScriptEntry<&TestScript>("TestScript", M),
    aiScriptEntry<&TestScriptF>("TestScriptF", M),
    aiScriptEntry<&TestScriptS>("TestScriptS", M),
    aiScriptEntry<&TestDumpofState>("TestDumpofState", M),
    aiScriptEntry<&EnvironmentPhaseInNextStage>("EnvironmentPhaseInNextStage", M),
    aiScriptEntry<&DebugBoxMakeCrosshairTargetable>("DebugBox_MakeCrosshairTargetable", M),
};
// An entry added or lost by accident stops the build; the number has to be changed together with
// the table.
static_assert(sizeof(kMissionFamily) / sizeof(kMissionFamily[0]) == 52);
} // namespace

// The span views the table without copying it. The table has static storage, so the view stays
// valid for the whole run.
std::span<const aiScriptFunctionEntry> aiScriptFunctions_GetMissionFamily() { return kMissionFamily; }
