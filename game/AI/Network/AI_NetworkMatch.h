#pragma once
// The match of a network game: its seven modes, the lobby's modifier set, the beginning and end
// of a network game on each machine, the host's start of the match, the per-round state, the
// round-end check (per mode, with a time limit and sudden death), the round and match winners
// and the statistics they earn, the result messages and the step to the next round or the end.
//
// Round timing reads the match clock hook (the in-game focus object's pacing clock), which tests
// and the fixed step replace, so every machine times rounds with the same code.

#include <bitset>
#include <cstdint>

// ---- Modes ----
enum aiNetworkGameMode : int32_t
{
    aiNetworkGameMode_Deathmatch = 0,
    aiNetworkGameMode_TeamDeathmatch = 1,
    aiNetworkGameMode_SurvivorMode = 2,
    aiNetworkGameMode_TeamSurvivorMode = 3,
    aiNetworkGameMode_Acematch = 4,
    aiNetworkGameMode_Conquest = 5,
    aiNetworkGameMode_ConquestWar = 6,
};
// "unknown_game_mode" for -1, "deathmatch" .. "conquest_war", else "" with the error
// "Invalid game mode: %i" (once per match).
const char* aiNetwork_GetGameModeName(int32_t mode);
bool aiNetwork_IsTeamGameMode(int32_t mode);
bool aiNetwork_IsConquestMode(int32_t mode);

// ---- Modifiers: an enabled flag and 84 bits ----
constexpr int32_t aiNetwork_ModifierCount = 84;
using aiNetworkModifierSet = std::bitset<aiNetwork_ModifierCount>;
void aiNetwork_ClearModifiers();
// From the active lobby's game properties ("IDS_modifiers", "IDS_health", ...).
void aiNetwork_ApplyLobbyModifiers();
bool aiNetwork_AreModifiersEnabled();
void aiNetwork_SetModifiersEnabled(bool enabled);
// False while modifiers are disabled or for a bit outside 0..83.
bool aiNetwork_IsModifierActive(int32_t bit);
void aiNetwork_SetModifier(int32_t bit, bool on);

// ---- Round state ----
void aiNetwork_RequestRespawn();
bool aiNetwork_IsRespawnRequested();
void aiNetwork_ClearRespawnRequest();
bool aiNetwork_IsRoundOver();
void aiNetwork_SetRoundOver(bool over);
bool aiNetwork_AreRoundResultsShown();
bool aiNetwork_AreMatchResultsShown();
bool aiNetwork_IsEndTimerStopped();
float aiNetwork_GetRespawnCountdown();
void aiNetwork_SetRespawnCountdown(float seconds);
void aiNetwork_AdvanceRound();
// The in-game screens stamp the start of each round.
void aiNetwork_StampRoundStart();
int32_t aiNetwork_GetConquestWarFront();
void aiNetwork_SetConquestWarFront(int32_t front);
bool aiNetwork_GetHudToggle();
void aiNetwork_SetHudToggle(bool on);
// Clears respawn request, round over, round results shown, end timer and match results shown
// (not sudden death).
void aiNetwork_ResetRoundState();
// Everything of the round state back to its load values (tests, a new program run).
void aiNetwork_ResetMatchState();

// Winner fields.
struct aiNetworkWinners
{
    uint8_t roundWinnerSlot = 16;
    int32_t roundWinningTeam = 0;
    uint8_t matchWinnerSlot = 16;
    int32_t matchWinningTeam = 0;
};
aiNetworkWinners& aiNetwork_GetWinners();

// ---- The game on each machine ----
namespace aiNetwork
{
void BeginGame();
} // namespace aiNetwork
void aiNetwork_EndGame();
void aiNetwork_PostNetworkStart();
// The host starts the match: "GameHasStarted" 1, the match clock at 0, NV_HostSignalStartGame.
void aiNetwork_StartMatch();
bool aiNetwork_HasGameEnded();
void aiNetwork_SetGameHasEnded();

// The host's first start waits until no player is joining any more: a player of another machine
// whose "InGameState" is 1 (launched, its machine still waiting for the control data or loading
// the mission) holds it; 2 (its mission began), 0, 3 or a player who left does not. One still
// joining when the wait has lasted the limit is dropped (its machine's connection closed,
// logged as a warning) and the match starts without it. Polled each frame with the wall clock's
// seconds until it opens; once open it stays open until Reset.
class aiNetworkStartGate
{
public:
    static constexpr float kDefaultLimitSeconds = 60.0f;
    // "-matchStartWait <seconds>" when it gives more than 0, else the default.
    static float GetConfiguredLimit();

    explicit aiNetworkStartGate(float limitSeconds = GetConfiguredLimit());
    // True once every player is in (or the ones left over were dropped): the match may start.
    bool Poll(double now);
    bool IsOpen() const { return m_open; }
    void Reset();
    float GetLimit() const { return m_limit; }
    // The players (bit per player index) the last poll found still joining.
    uint32_t GetWaiting() const { return m_waiting; }
    // The players the gate dropped at its limit.
    uint32_t GetDropped() const { return m_dropped; }

private:
    float m_limit;
    double m_waitStart = -1.0;
    uint32_t m_waiting = 0;
    uint32_t m_dropped = 0;
    bool m_open = false;
};

// ---- Rules ----
// The leading slot over the active slots in the game by "Kills" (minus "Suicides" when counting
// them), the excluded slot left out: leader 16 and score -1000 when none; returns how many slots
// share the leading score.
int32_t aiNetwork_FindLeader(uint8_t* leader, float* score, bool countSuicides, uint32_t excluded);
bool aiNetwork_IsLeadShared();
// The scripts' leader: aiNetwork_FindLeader over every slot, suicides counted only in a
// deathmatch's sudden death; 16 when no slot leads.
int32_t aiNetwork_GetLeadingKillsPlayer();
// The slot's way to the match goal in percent: its kills (deathmatch) or its team's kills (team
// deathmatch) of the kill limit, the round counter of the rounds (survivor modes); 0 otherwise,
// without a positive kill limit or for a slot that is not active.
float aiNetwork_GetKillProgress(int32_t slot);
// Every frame while the match runs: true when the round ends now.
bool aiNetwork_CheckRoundEnd();
bool aiNetwork_CanPlayAnotherRound();
// 1 for a ranked match ("feMPGameType" "ranked"), 2 otherwise.
int32_t aiNetwork_GetMatchKind();
void aiNetwork_SettleRoundWinner();
void aiNetwork_SettleMatchWinner();
void aiNetwork_ShowResult(bool final);
void aiNetwork_AwardMatchStatistics();
// The next round: the round counter grows, the round's state is cleared and "networkstart"
// goes to the in-game focus object.
void aiNetwork_BeginNextRound();
// The host tells every peer that the round is over (NV_NetworkGameOver with 0).
void aiNetwork_SendGameOver();
// A mission script's failure ("Mission_Failed" with the reason's key) in a network match: the
// host decides it, tells every client (NV_NetworkMissionFailed) and fails its mission, which ends
// the match; a client's own failure is left to the host.
void aiNetwork_DecideMissionFailure(const char* reasonKey);
// Fails the running mission with the localised reason (a client, on the host's word).
void aiNetwork_FailMission(const char* reasonKey);
// Push-to-talk over the network system's voice controller (nothing without one). The per-frame
// step of a started match: a team of more than four players in the game closes the microphone
// after a second without speech, a smaller one keeps it open; talk permissions follow the
// players' "InGameState" and "Team".
void aiNetwork_UpdatePushToTalk();
// The press (each frame the signal is held): opens the microphone or restarts its silence timer.
void aiNetwork_OnPushToTalkPressed();
// The end of a network game: the microphone open and every talk permission granted.
void aiNetwork_ForceMicrophoneOn();
bool aiNetwork_HasTalkedRecently();
bool aiNetwork_IsLargeTeam();

// ---- Counting helpers ----
int32_t aiNetwork_CountLivePlayers(int32_t team);
int32_t aiNetwork_CountAlivePlayerAircraft();
int32_t aiNetwork_CountTeamPlayersInGame(int32_t team);
int32_t aiNetwork_CountTeamPlayers(int32_t team);
int32_t aiNetwork_CountJoiningPlayers();

// The times a mode value named no mode this match (its error is logged once).
uint32_t aiNetwork_GetInvalidModeReports();
