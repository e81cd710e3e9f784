// One machine of a network game of the whole game: it hosts a LAN game on 127.0.0.1 or joins
// one, and when the game starts plays "network_dogfight" headless at the fixed step, the host
// flying entity 0 and the client entity 2. What it saw goes to a report on exit.
//
//   ai_netplay_driver --port P --report FILE (--host | --join HOSTPORT) [--seconds S]
//                     [--user NAME] [--mode M] [--property NAME=VALUE]... [--players N]
//                     [--control [--swap | --awaitSwap | --late] [--startWith N]] [-netImpair SETTINGS]
//                     -- <game options>
//
// The game runs as a test runs it (no asset server, so not a development run of the game); the
// driver's development switch -netImpair puts the transport's seeded impairment layer under
// this machine's datagrams (loss=P,delay=MS,jitter=MS,dup=P,reorder=P,seed=N).
//
// The match, with the game's network event handlers sending the game messages (the driver counts
// the events they send by their rules, and the messages that arrive):
//   1. the host's player shoots the client's aircraft (its guns, by the input recording; the
//      host puts its copy of the target in front of its nose), and the damage reaches the client;
//   2. the host marks the end of the shooting with the damage it sent; the client, once the
//      damage is in, notes its health, which both report, and crashes its aircraft;
//   3. the death reaches the host, which picks the respawner and tells the client; the client's
//      respawn request is carried out and the respawn reaches the host;
//   4. a timer of the mission's scripts sends a script event to the other machine;
//   5. with --mode, the match runs under that game mode's rules (three rounds, the lobby's
//      game properties of --property on both machines): both machines wait until the first
//      round is decided and its result shown, the host's game-over message starts the next
//      round on the client, and the winner each saw is reported. What decides the round:
//      - deathmatch and team deathmatch: the host moves the match clock to a second before the
//        time limit (its start signal carries it to the client); the lead is shared there, so
//        sudden death begins on both (the host marks when it began there); then the host's
//        aircraft shoots the client's down (a deathmatch's player left behind is not respawned);
//      - survivor and team survivor: the client's crash leaves one aircraft, one team, alive;
//      - ace match: the host's player is credited an ace kill (its statistic change is sent);
//      - conquest and conquest war: the host's aircraft destroys the Axis depot, which decides
//        the mission's objectives on both machines ("network_conquest");
//   6. both wait for each other's end mark and leave.
// The report lists counts, healths and the dropped messages; the exit status is 0 when every
// phase was reached.
//
// With --control the match is one of who controls what, for N machines (--players, 2 by
// default): the host gives each network player's slot its aircraft (its own entity 0, the
// clients' 2 and 3 in slot order) and completes its set-up when its mission loads; each client
// asks the host for the initial control data and starts its game once the table is in. With
// --swap this client asks for the spare aircraft (entity 1) in place of its own once its game
// runs; it and every machine with --awaitSwap wait until the swap has reached them. With
// --startWith the host starts once that many clients are in; a client with --late joins the
// match while it runs (it flies nothing: its slot has no aircraft), takes the control data and
// plays on. The host damages its first AI fighter a few frames into the match. The report then
// lists the slots, the spare aircraft and each entity's owner as this machine saw them once
// every machine had seen the match through, and every entity's replicated state two seconds
// later.
//
// With --fly F both machines only fly their aircraft (by their input recordings) for F frames,
// nothing else of the match; every frame the report gets both player aircraft's positions as this
// machine shows them, at its network time ("pos <time> <entity> <x> <y> <z> <flown here>").

#include "AI/Events/EV_EventQueue.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Network/AI_NetworkController.h"
#include "AI/Network/AI_NetworkGameHooks.h"
#include "AI/Network/AI_NetworkGameVariables.h"
#include "AI/Network/AI_NetworkMatch.h"
#include "AI/Network/AI_NetworkMessages.h"
#include "AI/Network/AI_NetworkObjects.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/World/AI_EntityModify.h"
#include "Collision/CN_CollisionModel.h"
#include "Collision/CN_HitLocation.h"
#include "Core/Main/CO_Game.h"
#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_MemoryPoolTypes.h"
#include "Core/Linux/CO_PlatformLinux.h"
#include "LUAScripting/LUA_ScriptEnvironment.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "Network/Lobby/NG_LanLobby.h"
#include "Network/Peers/NG_PeerList.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_Properties.h"
#include "Network/Peers/NG_RudpInterface.h"
#include "Network/NG_System.h"
#include "Network/NG_TimeManager.h"
#include "Network/Accounts/NG_UserAccounts.h"
#include "RUDP_Host.h"
#include "RUDP_Impair.h"
#include "GameFlow/FW_FlowNodeTypes.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_Time.h"
#include "Utility/EN_Environment.h"

#include <lua.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// The driver's own mark between the two machines: a phase and a count.
class aiNetplayDriverMark : public ngDataChunk
{
    NG_DECLARE_CHUNK(aiNetplayDriverMark)
    aiNetplayDriverMark() = default;
    aiNetplayDriverMark(uint32_t phase, uint32_t value) : m_phase(phase), m_value(value) {}
    bool OnReceive(ngPeerConnectionId connection) override;
    void Serialise(ngChunkWriter& writer) const override
    {
        writer.WriteValue(m_phase, 15);
        writer.WriteValue(m_value, 0xFFFF);
    }
    void Deserialise(ngChunkReader& reader) override
    {
        m_phase = reader.ReadValue(15);
        m_value = reader.ReadValue(0xFFFF);
    }
    uint32_t m_phase = 0;
    uint32_t m_value = 0;
};
NG_DEFINE_CHUNK(aiNetplayDriverMark)

namespace
{
constexpr int32_t kHostAircraft = 0;
constexpr int32_t kClientAircraft = 2;
// The host's shooting: the target is put 200 m ahead at this frame, the recording fires from
// the next frames for a second, and the target is moved out of the way afterwards.
constexpr uint32_t kShootingFrame = 90;
constexpr uint32_t kShootingEndFrame = 130;
// A machine that has seen nothing new for this long (wall clock: the messages' delays are the
// transport's) gives up.
constexpr float kSecondsWithoutProgress = 30.0f;
constexpr float kLingerSeconds = 5.0f;
// Player aircraft are protected for their first 5 s of network time: the match begins after it.
constexpr float kMatchStartNetworkTime = 6.0f;
// The depots of "network_conquest": the host's slot controls them, as the host's set-up does.
constexpr int32_t kAlliedDepot = 4;
constexpr int32_t kAxisDepot = 5;
// The AI fighters of "network_dogfight", the host's slot's as well; the host damages the first
// (from nobody) at this frame, and every machine sees its health through the host's updates.
constexpr int32_t kAIAircraft[] = {4, 5};
constexpr uint32_t kAIHitFrame = kShootingFrame + 5;
constexpr float kAIHitDamage = 25.0f;
// The report (with the replicated state) is written this long (wall clock) after the match was
// seen through, well before any machine leaves.
constexpr float kReplicaSnapshotSeconds = 2.0f;
// The match clock moves to this long before the time limit.
constexpr float kBeforeTimeLimit = 1.0f;
// The statistics the report lists: "Kills", "Deaths", "Suicides", "AceKillSuccesses",
// "SurvivorRoundsWon"; the team's "Team_Kills" and "Team_SurvivorRoundsWon".
constexpr int32_t kAceKillSuccesses = 40;
constexpr int32_t kReportedStatistics[] = {meStatistic_Kills, meStatistic_Deaths, meStatistic_Suicides, kAceKillSuccesses, 61};
constexpr int32_t kReportedTeamStatistics[] = {meTeamStatistic_Kills, 11};

enum Phase : uint32_t
{
    Phase_Shooting = 1,  // host -> client: the shooting is over, with the damage messages sent
    Phase_Respawned = 2, // host -> client: the respawn arrived
    Phase_Finished = 3,  // both: this machine has seen everything
    Phase_SuddenDeath = 4, // host -> client: sudden death began here
    Phase_Ready = 5,       // client -> host: the mission runs here and this machine counts its events
    Phase_Count = 6,
};

struct Options
{
    uint16_t port = 0;
    std::string report;
    bool host = false;
    uint16_t join = 0;
    double seconds = 90.0;
    std::string user = "Pilot";
    std::string impairment;
    // The game mode of the match's rules; -1: none (no round ends).
    int32_t mode = -1;
    // The lobby's integer game properties.
    std::vector<std::pair<std::string, int32_t>> properties;
    int32_t players = 2;
    bool control = false;
    bool swap = false;
    // Another machine asks for the swap: this one waits until it has seen it.
    bool awaitSwap = false;
    // A client that joins the match while it runs.
    bool late = false;
    // The host's clients to start with (-1: every other player).
    int32_t startWith = -1;
    // Frames of a flight with the positions recorded; 0: the match.
    uint32_t fly = 0;
};

struct Counts
{
    uint32_t damageEvents = 0;
    uint32_t damageSent = 0;
    uint32_t damageReceived = 0;
    uint32_t dyingSent = 0;
    uint32_t dyingReceived = 0;
    uint32_t respawnSent = 0;
    uint32_t respawnReceived = 0;
    uint32_t scriptSent = 0;
    uint32_t respawnerSent = 0;
    uint32_t depotHits = 0;
};

Options s_options;
Counts s_counts;
std::vector<std::string> s_notes;
bool s_listening = false;
uint32_t s_peerMark[Phase_Count] = {};
uint32_t s_peerMarkValue[Phase_Count] = {};
float s_healthAfterHits = -1.0f;
int32_t s_respawner = -1;
bool s_crashed = false;
bool s_respawnRequested = false;
bool s_markSent[Phase_Count] = {};
// The machines whose end mark arrived, by peer node.
uint32_t s_finishedFrom = 0;
constexpr float kMarkResendSeconds = 0.5f;
uint32_t s_frame = 0;
crLogOutputSink s_previousSink = nullptr;

// ---- What decides a mode's first round ----

bool TimeLimitedMode()
{
    return s_options.mode == aiNetworkGameMode_Deathmatch || s_options.mode == aiNetworkGameMode_TeamDeathmatch;
}

bool ConquestMode()
{
    return s_options.mode == aiNetworkGameMode_Conquest || s_options.mode == aiNetworkGameMode_ConquestWar;
}

// A deathmatch's player left behind in sudden death is not respawned; the decision ends a
// team deathmatch's round before its respawn is due.
bool RespawnExpected()
{
    return !TimeLimitedMode();
}

// A survivor modes' player who went down waits for the round's result before coming back.
bool WaitsForTheRound()
{
    return s_options.mode == aiNetworkGameMode_SurvivorMode || s_options.mode == aiNetworkGameMode_TeamSurvivorMode;
}

bool s_clockMoved = false;
bool s_decided = false;

bool ReadOptions(int argc, char** argv, Options& options, std::vector<std::string>& game)
{
    int i = 1;
    for (; i < argc; ++i)
    {
        const std::string key = argv[i];
        if (key == "--")
        {
            ++i;
            break;
        }
        if (key == "--host" || key == "--control" || key == "--swap" || key == "--awaitSwap" || key == "--late")
        {
            (key == "--host"        ? options.host
             : key == "--control"   ? options.control
             : key == "--swap"      ? options.swap
             : key == "--awaitSwap" ? options.awaitSwap
                                    : options.late) = true;
            continue;
        }
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (value == nullptr)
            return false;
        ++i;
        if (key == "--port")
            options.port = uint16_t(std::atoi(value));
        else if (key == "--report")
            options.report = value;
        else if (key == "--join")
            options.join = uint16_t(std::atoi(value));
        else if (key == "--seconds")
            options.seconds = std::atof(value);
        else if (key == "--user")
            options.user = value;
        else if (key == "--mode")
            options.mode = std::atoi(value);
        else if (key == "--property")
        {
            const char* equals = std::strchr(value, '=');
            if (equals == nullptr)
                return false;
            options.properties.emplace_back(std::string(value, equals), std::atoi(equals + 1));
        }
        else if (key == "--players")
            options.players = std::atoi(value);
        else if (key == "--startWith")
            options.startWith = std::atoi(value);
        else if (key == "--fly")
            options.fly = uint32_t(std::max(std::atoi(value), 0));
        else if (key == "-netImpair")
            options.impairment = value;
        else
            return false;
    }
    game.assign(argv + i, argv + argc);
    return options.port != 0 && !options.report.empty() && (options.host != (options.join != 0));
}

// The lines of the network trace that show a message acted upon.
void CountingSink(const char* line)
{
    char expected[96];
    std::snprintf(expected, sizeof(expected), "Received NV_EventDying for (%d)", s_options.host ? kClientAircraft : kHostAircraft);
    if (std::strstr(line, expected) != nullptr)
        ++s_counts.dyingReceived;
    if (s_previousSink != nullptr)
        s_previousSink(line);
}

aiEntity* Entity(int32_t id)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    return entities != nullptr && id >= 0 ? entities->GetEntity(id) : nullptr;
}

// Sends reliably to one node, when it is another machine's.
void SendToNode(ngPeerNodeId node, const ngDataChunk& chunk)
{
    ngPeerList* peers = ngPeerList::GetInstance();
    if (peers == nullptr || node == ngInvalidId || node == peers->GetLocalNodeId())
        return;
    if (ngPeerNode* target = peers->GetNode(node))
        target->Send(chunk);
}

void SendToAll(const ngDataChunk& chunk)
{
    if (ngPeerList* peers = ngPeerList::GetInstance())
        peers->SendToAll(chunk);
}

// ---- The game events that become messages (counted by the handlers' rules) ----

void OnDamage(const void* payload)
{
    const auto& damage = *static_cast<const evEvent_DamageEffect*>(payload);
    ++s_counts.damageEvents;
    if ((damage.m_flags & evDamageFlag_FromNetwork) != 0)
    {
        if (damage.m_target == (s_options.host ? kHostAircraft : kClientAircraft))
            ++s_counts.damageReceived;
        return;
    }
    const aiEntity* target = Entity(damage.m_target);
    const aiEntity* source = Entity(damage.m_source);
    if (target == nullptr || target->IsDeadOrDying() || !target->IsActive())
        return;
    if (target->type == aiEntityType_Building)
    {
        ++s_counts.depotHits;
        return;
    }
    const bool shooterHere = source != nullptr && source->type == aiEntityType_PlayerAircraft &&
                             aiNetwork_IsEntityControlledHere(*source);
    const bool victimHere = target->type == aiEntityType_PlayerAircraft && aiNetwork_IsEntityControlledHere(*target) &&
                            (source == nullptr || source->type != aiEntityType_PlayerAircraft);
    if (!shooterHere && !victimHere)
        return;
    ++s_counts.damageSent;
}

void OnDying(const void* payload)
{
    const auto& dying = *static_cast<const evEvent_EntityDying*>(payload);
    const aiEntity* target = Entity(dying.m_target);
    if (target == nullptr || !aiNetwork_IsEntityControlledHere(*target))
        return;
    ++s_counts.dyingSent;
}

void OnRespawn(const void* payload)
{
    const auto& respawn = *static_cast<const evEvent_EntityRespawn*>(payload);
    const aiEntity* entity = Entity(respawn.entityId);
    if (entity == nullptr)
        return;
    if (!aiNetwork_IsEntityControlledHere(*entity))
    {
        // On the host the client's aircraft respawns only when its message arrives: its own, or
        // the spare one the respawn screen swapped in for it (every other aircraft is the host's).
        if (s_options.host)
            ++s_counts.respawnReceived;
        return;
    }
    if (respawn.informationalOnly != 0)
        return;
    ++s_counts.respawnSent;
}

void OnScriptMessage(const void* payload)
{
    const auto& message = *static_cast<const evEvent_ScriptMessage*>(payload);
    aiScriptManager* scripts = aiScriptManager::GetInstance();
    if (message.targetId == -1 || scripts == nullptr || scripts->FindScripter(message.targetId) == nullptr)
        return;
    ++s_counts.scriptSent;
}

// The host's shots: fired, and ended by reason.
uint32_t s_shotsFired = 0;
uint32_t s_shotsEnded[16] = {};
void OnShotFired(const void*)
{
    ++s_shotsFired;
}
void OnShotEnded(const void* payload)
{
    const auto& ended = *static_cast<const evEvent_ProjectileRemoved*>(payload);
    ++s_shotsEnded[ended.reason & 15];
}

// A player who left an unranked game has its statistics cleared on the machines that stay.
bool s_playerLeft = false;
void OnPlayerLeft(const void*)
{
    s_playerLeft = true;
}

void Listen(bool on)
{
    evEventManager* events = evEventManager::GetInstance();
    if (events == nullptr || on == s_listening)
        return;
    const struct
    {
        int32_t type;
        evEventListener listener;
    } listeners[] = {{evEventType_DamageEffect, &OnDamage},
                     {evEventType_EntityDying, &OnDying},
                     {evEventType_EntityRespawn, &OnRespawn},
                     {evEventType_ScriptMessage, &OnScriptMessage},
                     {evEventType_ProjectileFired, &OnShotFired},
                     {evEventType_ProjectileRemoved, &OnShotEnded},
                     {evEventType_NetworkPlayerLeft, &OnPlayerLeft}};
    for (const auto& entry : listeners)
    {
        if (on)
            events->AddListener(entry.type, entry.listener);
        else
            events->RemoveListener(entry.type, entry.listener);
    }
    s_listening = on;
}

int32_t ScriptCount(const char* field)
{
    luaScriptEnvironment* lua = luaScriptEnvironment::GetInstance();
    if (lua == nullptr)
        return -1;
    lua_State* state = lua->GetState();
    lua_getglobal(state, "MissionVars");
    int32_t value = -1;
    if (lua_istable(state, -1))
    {
        lua_getfield(state, -1, field);
        value = lua_isnumber(state, -1) ? int32_t(lua_tonumber(state, -1)) : 0;
        lua_pop(state, 1);
    }
    lua_pop(state, 1);
    return value;
}

// A text the mission's scripts keep in MissionVars; empty without it.
std::string ScriptText(const char* field)
{
    luaScriptEnvironment* lua = luaScriptEnvironment::GetInstance();
    if (lua == nullptr)
        return "";
    lua_State* state = lua->GetState();
    lua_getglobal(state, "MissionVars");
    std::string text;
    if (lua_istable(state, -1))
    {
        lua_getfield(state, -1, field);
        if (lua_type(state, -1) == LUA_TSTRING)
            text = lua_tostring(state, -1);
        lua_pop(state, 1);
    }
    lua_pop(state, 1);
    return text;
}

// The flight's positions, one line a player aircraft a frame.
std::string s_positions;

// Waits until the wall clock reaches the next frame's start, a fixed step after the last one's.
// Every match keeps the game's pace, its linger too: unpaced, thousands of frames a second fill
// each aircraft's history many times a second, and every full update goes reliably, so a link
// with a delay holds more unacknowledged reliable commands than the transport allows (30) and is
// dropped: the host dropped a late joiner so, which then never heard the host's end mark. A
// flight's positions are compared at the network clock, which is the wall's.
// The frames that began a whole step or more after their time: the game ran slower than the wall
// clock there, and a remote aircraft's prediction, in network time, strays from its owner's.
uint32_t s_lateFrames = 0;

void PaceFrame()
{
    constexpr auto kStep = std::chrono::microseconds(1000000 / 30);
    static auto next = std::chrono::steady_clock::now();
    next += kStep;
    const auto now = std::chrono::steady_clock::now();
    if (next > now)
        std::this_thread::sleep_until(next);
    else
    {
        if (now - next >= kStep)
            ++s_lateFrames;
        if (now - next > std::chrono::milliseconds(200))
            next = now; // a stall is not caught up frame by frame
    }
}

void RecordPositions()
{
    const float time = ngTimeManager::GetNetworkTime();
    for (int32_t id : {kHostAircraft, kClientAircraft})
        if (const aiEntity* entity = Entity(id); entity != nullptr && entity->IsActive())
        {
            const maVector3D at = entity->GetPosition();
            char line[160];
            std::snprintf(line, sizeof(line), "pos %.5f %d %.3f %.3f %.3f %d\n", double(time), int(id), double(at.x),
                          double(at.y), double(at.z), aiNetwork_IsRemotelySimulated(entity) ? 0 : 1);
            s_positions += line;
        }
}

void SendMark(Phase phase, uint32_t value)
{
    if (s_markSent[phase])
        return;
    s_markSent[phase] = true;
    // The end mark names its sender: it may come more than once.
    if (phase == Phase_Finished)
        value = aiNetwork_GetLocalPeerNode();
    SendToAll(aiNetplayDriverMark(phase, value));
    s_notes.push_back("mark sent " + std::to_string(phase) + " at frame " + std::to_string(s_frame));
}

// ---- The match, one step after each frame ----

// Where the player aircraft are and whether they fly, into the report's notes.
// The first round's decision as this machine saw it.
struct RoundSeen
{
    int32_t resultFrame = -1;
    int32_t winnerSlot = -1;
    int32_t winningTeam = -1;
    int32_t nextRoundFrame = -1;
    bool suddenDeath = false;
    int32_t front = -2;
    std::string statistics;
};

// The players' and teams' reported statistics, as one line.
std::string StatisticsLine()
{
    const meStatisticsCollector* statistics = meGameState::GetStatistics();
    std::string line;
    char value[32];
    for (int32_t slot = 0; statistics != nullptr && slot < 2; ++slot)
        for (int32_t id : kReportedStatistics)
        {
            std::snprintf(value, sizeof(value), " s%d.%d=%g", int(slot), int(id),
                          double(statistics->GetPlayerStatistic(slot, id)));
            line += value;
        }
    for (int32_t team = 1; statistics != nullptr && team <= 2; ++team)
        for (int32_t id : kReportedTeamStatistics)
        {
            std::snprintf(value, sizeof(value), " t%d.%d=%g", int(team), int(id), double(statistics->GetTeamStatistic(team, id)));
            line += value;
        }
    return line;
}
RoundSeen s_round;

void WatchRound()
{
    if (s_options.mode < 0)
        return;
    if (s_round.resultFrame < 0 && aiNetwork_AreRoundResultsShown())
    {
        s_round.resultFrame = int32_t(s_frame);
        s_round.winnerSlot = aiNetwork_GetWinners().roundWinnerSlot;
        s_round.winningTeam = aiNetwork_GetWinners().roundWinningTeam;
        s_round.front = aiNetwork_GetConquestWarFront();
        s_round.statistics = StatisticsLine();
        s_notes.push_back(std::string("round result ") + aiNetwork_GetLastObjectiveMessage());
    }
    if (aiNetwork_IsSuddenDeath() && !s_round.suddenDeath)
    {
        s_round.suddenDeath = true;
        s_notes.push_back("sudden death at frame " + std::to_string(s_frame));
    }
    if (s_round.nextRoundFrame < 0 && aiNetwork_GetRoundNumber() >= 2)
        s_round.nextRoundFrame = int32_t(s_frame);
}

bool RoundDone()
{
    return s_options.mode < 0 || (s_round.resultFrame >= 0 && s_round.nextRoundFrame >= 0);
}

void NoteAircraft(const char* when)
{
    for (int32_t id = 0; id < 4; ++id)
        if (const aiEntity* entity = Entity(id))
        {
            const maVector3D at = entity->GetPosition();
            char text[160];
            std::snprintf(text, sizeof(text), "%s frame %u entity %d active %d dead %d health %.2f at %.1f %.1f %.1f", when,
                          s_frame, int(id), entity->IsActive() ? 1 : 0, entity->IsDeadOrDying() ? 1 : 0,
                          double(entity->currentHealth), double(at.x), double(at.y), double(at.z));
            s_notes.push_back(text);
        }
}

// The host's part of deciding the first round (see the top of the file).
void HostDecides()
{
    if (s_options.mode < 0)
        return;
    if (TimeLimitedMode() && !s_clockMoved && s_frame >= kShootingEndFrame)
    {
        const int32_t limit = aiNetworkGame_GetTimeLimitSeconds();
        const float at = float(limit) - kBeforeTimeLimit;
        if (limit > 0 && aiNetwork_SetAuthoritativeTime(at))
        {
            s_clockMoved = true;
            SendToAll(NV_HostSignalStartGame(at));
            s_notes.push_back("match clock at " + std::to_string(at) + " at frame " + std::to_string(s_frame));
        }
    }
    if (TimeLimitedMode() && aiNetwork_IsSuddenDeath())
        SendMark(Phase_SuddenDeath, 0);
    if (s_decided || s_counts.respawnReceived == 0)
        return;
    if (s_options.mode == aiNetworkGameMode_Acematch)
    {
        // An ace kill of the host's player: the statistic changes here and its change goes out.
        if (meStatisticsCollector* statistics = meGameState::GetStatistics())
        {
            s_decided = true;
            statistics->AddToStatistic(kHostAircraft, kAceKillSuccesses, 1.0f);
            evEvent_StatisticChange change;
            change.ownerId = kHostAircraft;
            change.statisticId = kAceKillSuccesses;
            change.value = 1.0f;
            change.mode = aiNetworkStatistic_Delta;
            if (evEventManager* events = evEventManager::GetInstance())
                events->RaiseEvent(evEventType_StatisticChange, &change);
            s_notes.push_back("ace kill at frame " + std::to_string(s_frame));
        }
    }
    else if (ConquestMode())
    {
        if (aiEntity* depot = Entity(kAxisDepot))
        {
            s_decided = true;
            evEvent_DamageEffect hit(kHostAircraft, kAxisDepot, 100000.0f);
            depot->TakeDamage(hit);
            s_notes.push_back("axis depot hit at frame " + std::to_string(s_frame));
        }
    }
}

// The host's damage to its first AI fighter, from nobody: every other machine has its health
// only from the host's updates (a machine that joins later too).
void HitTheAIFighter()
{
    if (s_frame != kAIHitFrame || ConquestMode())
        return;
    if (aiEntity* fighter = Entity(kAIAircraft[0]); fighter != nullptr && !fighter->IsDeadOrDying())
    {
        evEvent_DamageEffect hit(-1, kAIAircraft[0], kAIHitDamage);
        fighter->TakeDamage(hit);
        s_notes.push_back("AI aircraft hit at frame " + std::to_string(s_frame) + ", health " +
                          std::to_string(fighter->currentHealth));
    }
}

void HostStep()
{
    aiEntity* own = Entity(kHostAircraft);
    aiEntity* target = Entity(kClientAircraft);
    if (own == nullptr || target == nullptr)
        return;
    if (s_frame == kShootingFrame + 1)
        NoteAircraft("host");
    if (s_frame == kShootingFrame)
    {
        // The client's aircraft as this machine sees it (nothing moves it here), 200 m ahead.
        const maVector3D nose = own->GetForwardVector();
        const maVector3D at = own->GetPosition();
        aiEntityModify::SetPosition(kClientAircraft,
                                    maVector3D(at.x + nose.x * 200.0f, at.y + nose.y * 200.0f, at.z + nose.z * 200.0f),
                                    false);
        target->SetOrientation(own->GetOrientation());
    }
    // The client's aircraft may fly here as its machine flies it (once its flight replicates):
    // through the shooting the host's aircraft keeps 200 m behind it, its nose on it.
    if (s_frame > kShootingFrame && s_frame < kShootingEndFrame)
    {
        const maVector3D nose = own->GetForwardVector();
        const maVector3D at = target->GetPosition();
        aiEntityModify::SetPosition(kHostAircraft,
                                    maVector3D(at.x - nose.x * 200.0f, at.y - nose.y * 200.0f, at.z - nose.z * 200.0f), false);
    }
    if (s_frame == kShootingEndFrame)
    {
        const maVector3D at = own->GetPosition();
        aiEntityModify::SetPosition(kClientAircraft, maVector3D(at.x + 3000.0f, at.y + 1500.0f, at.z), false);
        s_healthAfterHits = target->currentHealth;
        SendMark(Phase_Shooting, s_counts.damageSent);
    }
    // The death arrived: the host picks where the client comes back and tells it.
    if (s_counts.dyingReceived > 0 && s_respawner == -1)
        if (aiNetworkController* controller = aiNetworkController::GetInstance())
        {
            s_respawner = controller->SelectRandomizedSpawn(kClientAircraft);
            const ngPeerNodeId client = controller->GetEntityOwnerPeerNode(kClientAircraft);
            if (s_respawner != -1)
            {
                SendToNode(client, NV_NetworkSetRespawner(s_respawner, client));
                ++s_counts.respawnerSent;
            }
        }
    HitTheAIFighter();
    if (s_counts.respawnReceived > 0)
        SendMark(Phase_Respawned, s_counts.respawnReceived);
    HostDecides();
}

void ClientStep()
{
    aiEntity* own = Entity(kClientAircraft);
    if (own == nullptr)
        return;
    // Every damage message came before the mark on the same ordered stream. Under a time limit
    // the aircraft goes down only once sudden death has begun on both machines.
    if (s_peerMark[Phase_Shooting] != 0 && !s_crashed && s_counts.damageReceived >= s_peerMarkValue[Phase_Shooting] &&
        (!TimeLimitedMode() || (aiNetwork_IsSuddenDeath() && s_peerMark[Phase_SuddenDeath] != 0)))
    {
        s_healthAfterHits = own->currentHealth;
        s_crashed = true;
        if (TimeLimitedMode())
        {
            // Shot down by the host's player: a kill for the host.
            evEvent_DamageEffect kill(kHostAircraft, kClientAircraft, 100000.0f);
            own->TakeDamage(kill);
        }
        else
        {
            // A crash into the ground: fatal, from nobody.
            evEvent_DamageEffect crash(-1, kClientAircraft, 100000.0f);
            crash.m_flags = evDamageFlags_GroundImpact;
            own->TakeDamage(crash);
        }
        s_notes.push_back("client aircraft down at frame " + std::to_string(s_frame));
    }
    // The respawn screen's request, once the host chose where (the controller carries it out).
    const aiNetworkController* controller = aiNetworkController::GetInstance();
    if (s_crashed && !s_respawnRequested && own->IsDeadOrDying() && controller != nullptr &&
        controller->GetChosenRespawner() != -1 && (!WaitsForTheRound() || s_round.resultFrame >= 0 || aiNetwork_GetRoundNumber() >= 2))
    {
        s_respawnRequested = true;
        aiNetwork_RequestRespawn();
    }
}

// ---- The lobby ----

int32_t RemotePlayers()
{
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    ngPeerList* peers = ngPeerList::GetInstance();
    int32_t count = 0;
    for (uint32_t i = 0; players != nullptr && peers != nullptr && i < players->GetPlayerCount(); ++i)
    {
        const ngPlayer* player = players->GetPlayer(i);
        if (player == nullptr || !player->m_active || player->m_peerNodeId == peers->GetLocalNodeId())
            continue;
        const ngPeerNode* node = peers->GetNode(player->m_peerNodeId);
        if (node != nullptr && node->m_route != nullptr)
            ++count;
    }
    return count;
}

bool TimeLeft(float start)
{
    return crTime_GetSeconds() - start < float(s_options.seconds);
}

// Hosts or joins on the LAN lobby until the game plays on both machines.
bool PlayLobby(ngSystem& system, float start)
{
    ngRudpInterface* transport = system.GetTransport();
    if (transport->StartHost(s_options.port, ngRudp_GetGameVersion()) != ngRudpStatus_Done)
        return false;
    // The player signs in with a LAN account of the given name.
    ngUserAccountManager* accounts = ngUserAccountManager::GetInstance();
    accounts->AddAccount(s_options.user.c_str(), "", 1000 + s_options.port);
    accounts->GetAccount(0)->m_kind = ngUserAccount::LAN;
    accounts->SetUserAccount(0, 0);
    accounts->CompleteSignIn();
    auto* lobby = static_cast<ngLanLobby*>(system.GetActiveLobby());
    lobby->Initialise(0);
    lobby->Update();
    if (s_options.host)
    {
        ngLobby_GameDetails details;
        details.SetName("netplay");
        details.m_publicSlots = uint8_t(s_options.players);
        lobby->CreateGame(details);
    }
    else
    {
        ngLobby_GameDetails details;
        details.m_hostAddress = rudp_address_parse_ip("127.0.0.1");
        details.m_hostPort = s_options.join;
        lobby->JoinGame(details);
    }
    float fullSince = -1.0f;
    bool started = false;
    while (TimeLeft(start))
    {
        uint32_t condition = RUDP_SOCKET_WAIT_RECEIVE;
        rudp_socket_wait(transport->GetHost()->socket, &condition, 2);
        const float now = crTime_GetSeconds();
        const int32_t state = lobby->GetCurrentState();
        if (s_options.host && state == ngLobbyState_InLobby)
        {
            if (RemotePlayers() < (s_options.startWith >= 0 ? s_options.startWith : s_options.players - 1))
                fullSince = -1.0f;
            else if (fullSince < 0.0f)
                fullSince = now;
            // A second with the client in: a machine still fetching the details misses the start.
            if (!started && fullSince >= 0.0f && now - fullSince >= 1.0f)
            {
                started = true;
                lobby->StartGame();
            }
        }
        if (state == ngLobbyState_GameStarting && lobby->GetQueuedState() == ngLobbyState_GameStarting)
            lobby->SetGamePlaying();
        // Admitted to a game that plays: into it, as the lobby screen of a running match does.
        if (s_options.late && state == ngLobbyState_InLobby && lobby->GetQueuedState() == ngLobbyState_InLobby &&
            RemotePlayers() >= 1)
            lobby->SetGamePlaying();
        if (state == ngLobbyState_GamePlaying)
            return true;
        system.Update();
    }
    return false;
}

// The host's mission starts once every client's runs: a client still loading when the host's
// guns fire would take the damage before it counts it.
bool WaitForClients(ngSystem& system, float start)
{
    while (TimeLeft(start))
    {
        if (s_peerMark[Phase_Ready] >= uint32_t(s_options.players - 1))
            return true;
        uint32_t condition = RUDP_SOCKET_WAIT_RECEIVE;
        rudp_socket_wait(system.GetTransport()->GetHost()->socket, &condition, 5);
        system.Update();
    }
    return false;
}

bool WaitForNetworkTime(ngSystem& system, float start)
{
    while (TimeLeft(start))
    {
        if (ngTimeManager::GetNetworkTime() >= kMatchStartNetworkTime)
            return true;
        uint32_t condition = RUDP_SOCKET_WAIT_RECEIVE;
        rudp_socket_wait(system.GetTransport()->GetHost()->socket, &condition, 5);
        system.Update();
    }
    return false;
}

// The match's game properties on this machine's lobby (the matchmaking screens do not register
// their definitions yet, so both machines set the same values).
std::vector<std::unique_ptr<ngPropertyDefinition>> s_definitions;
void SetLobbyProperties()
{
    ngSystem* system = ngSystem::GetInstance();
    ngLobby* lobby = system != nullptr ? system->GetActiveLobby() : nullptr;
    if (lobby == nullptr)
        return;
    ngPropertySet& values = lobby->GetGameDetails().m_values;
    for (const auto& [name, value] : s_options.properties)
    {
        ngPropertyValue* property = values.FindValue(name.c_str());
        if (property == nullptr)
        {
            s_definitions.push_back(std::make_unique<ngPropertyDefinition>(name.c_str(), ngPropertyKind_Integer));
            auto* fresh = new ngPropertyIntValue();
            fresh->SetDefinition(s_definitions.back().get());
            values.AddValue(fresh);
            property = fresh;
        }
        property->SetFromInt(value);
        s_notes.push_back("lobby " + name + " " + std::to_string(value));
    }
}

// The slots as the host's set-up of the control data will make them: each network player's
// slot flies the host's or the client's aircraft, and the two others are spare.
bool PrepareMatch()
{
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    ngPeerList* peers = ngPeerList::GetInstance();
    if (players == nullptr || peers == nullptr)
        return false;
    aiNetworkController& controller = *aiNetworkController::CreateInstance();
    int32_t localEntity = -1;
    for (uint32_t i = 0; i < players->GetPlayerCount() && i < uint32_t(aiNetwork_SlotCount); ++i)
    {
        const ngPlayer* player = players->GetPlayer(i);
        if (player == nullptr || !player->m_active)
            continue;
        const int32_t entity = player->m_peerNodeId == 0 ? kHostAircraft : kClientAircraft;
        controller.SetPlayerActiveFlagWithoutActivation(i, true);
        controller.SetNetPlayerEntity(i, entity);
        controller.GetSlot(i)->ownedEntities.assign(1, entity);
        std::vector<int32_t>& owned = controller.GetSlot(i)->ownedEntities;
        if (entity == kHostAircraft && ConquestMode())
            owned.insert(owned.end(), {kAlliedDepot, kAxisDepot});
        else if (entity == kHostAircraft)
            owned.insert(owned.end(), std::begin(kAIAircraft), std::end(kAIAircraft));
        if (player->m_peerNodeId == peers->GetLocalNodeId())
            localEntity = entity;
        s_notes.push_back("slot " + std::to_string(i) + " node " + std::to_string(player->m_peerNodeId) + " entity " +
                          std::to_string(entity));
    }
    controller.GetInactiveEntities() = {1, 3};
    controller.CompleteInitialSetup();
    controller.DumpAuthorityData();
    meGameState* state = meGameState::GetInstance();
    if (state == nullptr || localEntity < 0)
        return false;
    state->SetNetworkGame(true);
    state->SetPlayerEntityId(localEntity);
    aiNetwork_SetHost(s_options.host);
    aiNetwork_SetGameHasStarted(true);
    if (s_options.fly > 0)
    {
        // Every player flies from the start, on every machine: the physics chunks go to players
        // in the game.
        static const ngPropertyDefinition k_inGame("InGameState", ngPropertyKind_Integer);
        for (uint32_t i = 0; i < players->GetPlayerCount(); ++i)
            if (ngPlayer* player = players->GetPlayer(i); player != nullptr && player->m_active)
            {
                ngPropertyValue* inGame = player->m_properties.FindValue("InGameState");
                if (inGame == nullptr)
                {
                    inGame = k_inGame.CreateValue();
                    player->m_properties.AddValue(inGame);
                }
                if (inGame != nullptr)
                    inGame->SetFromInt(2);
            }
        aiNetwork_ResetGameVariables();
    }
    if (s_options.mode >= 0)
    {
        aiNetwork_GetSettings().gameMode = s_options.mode;
        aiNetwork_GetSettings().roundCount = 3;
        SetLobbyProperties();
        aiNetwork_ResetGameVariables();
    }
    return true;
}

// ---- The control-data match ----

constexpr int32_t kSpareAircraft = 1;
constexpr uint32_t kSwapFrame = 60;
constexpr uint32_t kControlEndFrame = 120;
bool s_swapAsked = false;
uint32_t s_swapSeenFrame = 0;

// The host's slots fly their aircraft; a client waits for the host's table.
bool PrepareControlMatch(ngSystem& system, float start)
{
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    meGameState* state = meGameState::GetInstance();
    if (players == nullptr || state == nullptr)
        return false;
    aiNetworkController& controller = *aiNetworkController::CreateInstance();
    state->SetNetworkGame(true);
    aiNetwork_SetHost(s_options.host);
    aiNetwork_SetGameHasStarted(true);
    if (s_options.host)
    {
        int32_t next = kClientAircraft;
        for (uint32_t i = 0; i < players->GetPlayerCount() && i < uint32_t(aiNetwork_SlotCount); ++i)
        {
            const ngPlayer* player = players->GetPlayer(i);
            if (player == nullptr || !player->m_active)
                continue;
            const int32_t entity = player->m_peerNodeId == 0 ? kHostAircraft : next++;
            controller.SetPlayerActiveFlagWithoutActivation(i, true);
            controller.SetNetPlayerEntity(i, entity);
            s_notes.push_back("slot " + std::to_string(i) + " node " + std::to_string(player->m_peerNodeId) +
                              " entity " + std::to_string(entity));
        }
        state->SetPlayerEntityId(kHostAircraft);
        return true;
    }
    controller.RequestAuthorityDataFromHost();
    while (TimeLeft(start) && !controller.IsInitialSetupComplete())
    {
        uint32_t condition = RUDP_SOCKET_WAIT_RECEIVE;
        rudp_socket_wait(system.GetTransport()->GetHost()->socket, &condition, 5);
        system.Update();
        controller.Update();
    }
    const int32_t local = aiNetwork_GetLocalNetPlayerIndex();
    const int32_t entity = local >= 0 ? controller.GetNetPlayerEntity(uint32_t(local)) : -1;
    s_notes.push_back("control data " + std::string(controller.IsInitialSetupComplete() ? "in" : "missing") +
                      ", slot " + std::to_string(local) + " entity " + std::to_string(entity));
    state->SetPlayerEntityId(entity);
    // A late joiner's slot has no aircraft yet.
    return controller.IsInitialSetupComplete() && (entity >= 0 || s_options.late);
}

// The end mark again now and then, for a machine that joins later (its own end may come before
// the first copy reaches it: the others' last copies go out while they linger).
void ResendFinished(float& last)
{
    if (!s_markSent[Phase_Finished] || crTime_GetSeconds() - last < kMarkResendSeconds)
        return;
    last = crTime_GetSeconds();
    SendToAll(aiNetplayDriverMark(Phase_Finished, aiNetwork_GetLocalPeerNode()));
}

uint32_t FinishedPeers()
{
    return uint32_t(std::popcount(s_finishedFrom));
}

// True once this machine has seen what the match asks for.
bool ControlStep()
{
    aiNetworkController* controller = aiNetworkController::GetInstance();
    if (controller == nullptr || !controller->IsInitialSetupComplete())
        return false;
    if (s_options.host)
        HitTheAIFighter();
    if (s_options.swap && !s_swapAsked && s_frame >= kSwapFrame)
    {
        aiNetworkCandidateQuery query;
        query.kind = aiNetworkCandidateKind_ByTeam;
        const std::vector<int32_t> candidates = aiNetwork_BuildRespawnCandidates(query);
        s_notes.push_back("swap asked at frame " + std::to_string(s_frame) + " with " +
                          std::to_string(candidates.size()) + " candidates");
        controller->RequestRespawnSwap(candidates);
        s_swapAsked = true;
    }
    const bool swapped = !controller->IsInactiveEntity(kSpareAircraft);
    if (swapped && s_swapSeenFrame == 0)
    {
        s_swapSeenFrame = s_frame;
        s_notes.push_back("swap seen at frame " + std::to_string(s_frame));
    }
    return s_frame >= kControlEndFrame && (swapped || !(s_options.swap || s_options.awaitSwap));
}

std::string IdList(const std::vector<int32_t>& ids)
{
    std::string text;
    for (int32_t id : ids)
        text += " " + std::to_string(id);
    return text;
}

// The slots, the spare aircraft and the owners as this machine sees them when it has seen the
// match through (before any machine leaves: a departure empties its slot).
std::string s_statisticsLines;
std::string s_controlSnapshot;
void TakeControlSnapshot()
{
    aiNetworkController* controller = aiNetworkController::GetInstance();
    if (controller == nullptr || !s_controlSnapshot.empty())
        return;
    std::string& text = s_controlSnapshot;
    text += "local_node " + std::to_string(aiNetwork_GetLocalPeerNode()) + "\n";
    for (uint32_t i = 0; i < uint32_t(aiNetwork_SlotCount); ++i)
        if (const aiNetworkPlayerSlot* slot = controller->GetSlot(i); slot != nullptr && slot->active)
            text += "authority slot " + std::to_string(i) + " player " + std::to_string(slot->playerEntity) +
                    " owned" + IdList(slot->ownedEntities) + "\n";
    text += "authority inactive" + IdList(controller->GetInactiveEntities()) + "\n";
    for (int32_t id = 0; id < 4; ++id)
        text += "owner_" + std::to_string(id) + " " + std::to_string(controller->GetEntityOwnerPeerNode(id)) + "\n";
}

// Each player aircraft's scoreboard statistics (the snapshot's fourteen) and the armies' kills
// and deaths, which every machine keeps in step: the report's lines as they stand now.
std::string StatisticsLines()
{
    std::string lines;
    if (const meStatisticsCollector* statistics = meGameState::GetStatistics())
    {
        // A player's statistics follow the slot from aircraft to aircraft (a respawn, a next round):
        // the host's slot 0 and the client's slot 1, under the aircraft each started in.
        const struct
        {
            int32_t aircraft;
            int32_t slot;
        } players[] = {{kHostAircraft, 0}, {kClientAircraft, 1}};
        for (const auto& player : players)
        {
            lines += "stats_" + std::to_string(player.aircraft);
            const bool registered = statistics->GetPlayerRecord(player.slot) != nullptr;
            const int32_t* ids = NV_StatisticsUpdate::GetStatisticIds();
            for (int32_t i = 0; i < NV_StatisticsUpdate::kStatisticCount; ++i)
                lines += " " + std::to_string(registered ? statistics->GetPlayerStatistic(player.slot, ids[i])
                                                         : statistics->GetStatistic(player.aircraft, ids[i]));
            lines += "\n";
        }
        lines += "team_stats";
        for (int32_t team = 0; team < 4; ++team)
            for (int32_t id : {meTeamStatistic_Kills, meTeamStatistic_Deaths})
                lines += " " + std::to_string(statistics->GetTeamStatistic(team, id));
        lines += "\n";
    }
    return lines;
}

// Every entity's replicated state as this machine sees it: its owner, health (and its hit
// locations') and weapon fire, the same on every machine once the owner's updates are in; and,
// apart, what arrived from the owner (a health update, a full flight state).
std::string s_replicaSnapshot;
void TakeReplicaSnapshot()
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    aiNetworkController* controller = aiNetworkController::GetInstance();
    const aiNetworkObjectManager* objects = aiNetworkObjectManager::GetInstance();
    if (entities == nullptr || controller == nullptr || !s_replicaSnapshot.empty())
        return;
    char line[200];
    if (!s_options.control)
        s_replicaSnapshot += "local_node " + std::to_string(aiNetwork_GetLocalPeerNode()) + "\n";
    for (int32_t id = 0; id < entities->GetEntityCount(); ++id)
    {
        const aiEntity* entity = entities->GetEntity(id);
        if (entity == nullptr)
            continue;
        const bool here = aiNetwork_IsEntityControlledHere(*entity);
        float locations = 0.0f;
        int32_t locationCount = 0;
        if (const cnCollisionModel* model = entity->GetCollisionModel())
            for (locationCount = 0; locationCount < model->GetHitLocationCount(); ++locationCount)
                if (const cnHitLocation* location = model->GetHitLocation(locationCount))
                    locations += location->GetHealth();
        const aiPhysicsNetworkObject* physics = objects != nullptr ? objects->GetPhysicsObject(id) : nullptr;
        const aiHealthNetworkObject* health = objects != nullptr ? objects->GetHealthObject(id) : nullptr;
        const aiEffectsNetworkObject* effects = objects != nullptr ? objects->GetEffectsObject(id) : nullptr;
        // The fire requests: the owner's as it sends them, a receiver's as they arrived.
        uint32_t fire = 0;
        if (here && effects != nullptr)
            fire = ((effects->m_fireBits & 0x10u) != 0 ? 1u : 0u) | ((effects->m_fireBits & 0x20u) != 0 ? 2u : 0u);
        else if (physics != nullptr)
            fire = (physics->m_fire1 ? 1u : 0u) | (physics->m_fire2 ? 2u : 0u);
        std::snprintf(line, sizeof(line), "replica %d owner %d health %.3f locations %d %.3f fire %u dead %d\n", int(id),
                      int(controller->GetEntityOwnerPeerNode(id)), double(entity->currentHealth), int(locationCount),
                      double(locations), fire, entity->IsDeadOrDying() ? 1 : 0);
        s_replicaSnapshot += line;
        // "all": every object the entity has heard from its owner; else what has not.
        std::string arrived = "arrived " + std::to_string(id);
        if (here)
            arrived += " owned";
        else if (physics == nullptr && health == nullptr && effects == nullptr)
            arrived += " none";
        else if ((health != nullptr && !health->m_arrived) || (physics != nullptr && !physics->m_hasState))
            arrived += std::string(" missing") + (health != nullptr && !health->m_arrived ? " health" : "") +
                       (physics != nullptr && !physics->m_hasState ? " state" : "");
        else
            arrived += " all";
        s_replicaSnapshot += arrived + "\n";
    }
    const aiNetworkObjectCounts& dropped = aiNetworkObjects_GetCounts();
    std::snprintf(line, sizeof(line), "objects_dropped %u %u %u %u\n", dropped.noObject, dropped.notFromOwner,
                  dropped.badValue, dropped.notInitialised);
    s_replicaSnapshot += line;
}

void WriteReport(bool complete)
{
    FILE* file = std::fopen(s_options.report.c_str(), "w");
    if (file == nullptr)
        return;
    std::fprintf(file, "role %s\n", s_options.host ? "host" : "client");
    if (s_options.control)
        std::fputs(s_controlSnapshot.c_str(), file);
    TakeReplicaSnapshot();
    std::fputs(s_replicaSnapshot.c_str(), file);
    std::fprintf(file, "frames %u\n", s_frame);
    std::fprintf(file, "damage_events %u\n", s_counts.damageEvents);
    std::fprintf(file, "damage_sent %u\n", s_counts.damageSent);
    std::fprintf(file, "damage_received %u\n", s_counts.damageReceived);
    std::fprintf(file, "dying_sent %u\n", s_counts.dyingSent);
    std::fprintf(file, "dying_received %u\n", s_counts.dyingReceived);
    std::fprintf(file, "respawn_sent %u\n", s_counts.respawnSent);
    std::fprintf(file, "respawn_received %u\n", s_counts.respawnReceived);
    std::fprintf(file, "respawner_sent %u\n", s_counts.respawnerSent);
    std::fprintf(file, "script_sent %u\n", s_counts.scriptSent);
    std::fprintf(file, "depot_hits %u\n", s_counts.depotHits);
    std::fprintf(file, "script_received %d\n", int(ScriptCount("networkHellos")));
    // The network game's script functions as the mission's query timer found them.
    std::fprintf(file, "script_queries %s\n", ScriptText("networkQueries").c_str());
    std::fprintf(file, "health_after_hits %.6f\n", double(s_healthAfterHits));
    for (int32_t id : {kHostAircraft, kClientAircraft})
        if (const aiEntity* entity = Entity(id))
            std::fprintf(file, "health %d %.6f dead %d active %d\n", int(id), double(entity->currentHealth),
                         entity->IsDeadOrDying() ? 1 : 0, entity->IsActive() ? 1 : 0);
    std::string shots = "shots fired " + std::to_string(s_shotsFired) + ", ended by reason";
    for (uint32_t reason = 0; reason < 16; ++reason)
        if (s_shotsEnded[reason] != 0)
            shots += " " + std::to_string(reason) + ":" + std::to_string(s_shotsEnded[reason]);
    s_notes.push_back(shots);
    std::fputs((s_statisticsLines.empty() ? StatisticsLines() : s_statisticsLines).c_str(), file);
    const aiNetworkMessageCounts& dropped = aiNetworkMessages_GetCounts();
    std::fprintf(file, "dropped %u %u\n", dropped.notFromController, dropped.notFromHost);
    std::fprintf(file, "late_frames %u\n", s_lateFrames);
    if (s_options.mode >= 0)
    {
        std::fprintf(file, "mode %d\n", int(aiNetwork_GetGameMode()));
        std::fprintf(file, "round_result_frame %d\n", int(s_round.resultFrame));
        std::fprintf(file, "round_winner %d\n", int(s_round.winnerSlot));
        std::fprintf(file, "round_team %d\n", int(s_round.winningTeam));
        std::fprintf(file, "next_round_frame %d\n", int(s_round.nextRoundFrame));
        std::fprintf(file, "round_number %d\n", int(aiNetwork_GetRoundNumber()));
        std::fprintf(file, "sudden_death %d\n", s_round.suddenDeath ? 1 : 0);
        std::fprintf(file, "front %d\n", int(s_round.front));
        std::fprintf(file, "invalid_mode_reports %u\n", aiNetwork_GetInvalidModeReports());
        // The statistics as they stood when the round's result showed.
        std::fprintf(file, "statistics %s\n", s_round.statistics.c_str());
    }
    std::fputs(s_positions.c_str(), file);
    for (const std::string& note : s_notes)
        std::fprintf(file, "note %s\n", note.c_str());
    std::fprintf(file, "%s\n", complete ? "complete" : "incomplete");
    std::fclose(file);
}

int32_t DriverMain(int, char**)
{
    // "trace" forces logging on, as the game main does.
    if (enEnvironment* environment = enEnvironment_GetInstance(); environment != nullptr && enEnvironment_HasOption("trace"))
        environment->SetLoggingForced(true);
    coMemoryPools::CreateInstance();
    coMemoryPools::PushPool(coMemoryPoolType_Global);
    s_previousSink = crLog_SetOutputSink(&CountingSink);
    bool complete = false;
    int32_t result = 2;
    {
        coGame game(&coMainLinux_PumpMessages);
        const float start = crTime_GetSeconds();
        if (game.Startup() && game.Initialise())
        {
            // The network system in the global pool: the network front end's pool configuration
            // would not outlive the switch to the mission's (it holds a Network pool of its own).
            auto* system = new ngSystem();
            system->Start(16, 15);
            // The players' in-game state, registered as the matchmaking screens do: the match
            // flow and the replication read it by peer node (the mission load puts the local
            // player in the game). Under a mode's rules the driver's own round flow does not
            // bring a player back in for the next round as a reload would: those matches run
            // without it, every player counting as in the game.
            if (s_options.mode < 0)
                system->GetPropertyManager()->AddPlayerProperty(
                    ngPropertyDefinition("InGameState", ngPropertyKind_Integer));
            result = 3;
            if (system->PollStartup() == 0 && PlayLobby(*system, start) &&
                (s_options.control ? PrepareControlMatch(*system, start) : PrepareMatch()) &&
                WaitForNetworkTime(*system, start))
            {
                result = 4;
                const bool waits = s_options.host && !s_options.control && s_options.fly == 0;
                if (waits)
                    s_notes.push_back("the host waits for its clients' missions");
                if (!waits || WaitForClients(*system, start))
                    game.GetRootNode()->Start();
                // For a test that waits for the match to run (a late joiner's).
                std::printf("ai_netplay_driver: match running\n");
                std::fflush(stdout);
                float lastProgress = crTime_GetSeconds();
                float lastResend = lastProgress;
                uint32_t progress = 0;
                while (TimeLeft(start) && !coMainLinux_PumpMessages())
                {
                    if (!game.Update())
                        break;
                    s_frame = meInGame_GetFrameNumber();
                    PaceFrame();
                    if (s_options.fly > 0)
                    {
                        RecordPositions();
                        if (s_frame >= s_options.fly)
                            SendMark(Phase_Finished, 0);
                        if (s_markSent[Phase_Finished] && s_peerMark[Phase_Finished] != 0)
                        {
                            complete = true;
                            break;
                        }
                        continue;
                    }
                    if (s_options.control)
                    {
                        if (ControlStep())
                            SendMark(Phase_Finished, 0);
                        ResendFinished(lastResend);
                        if (s_markSent[Phase_Finished] && FinishedPeers() >= uint32_t(s_options.players - 1))
                        {
                            TakeControlSnapshot();
                            complete = true;
                            break;
                        }
                        // A client that lost the host hears no more end marks: it fails now, not at
                        // its time limit.
                        const ngLobby* lobby = system->GetActiveLobby();
                        if (!s_options.host && (lobby == nullptr || lobby->GetCurrentState() != ngLobbyState_GamePlaying))
                        {
                            s_notes.push_back("the game ended before the match was seen through, at frame " +
                                              std::to_string(s_frame));
                            break;
                        }
                        continue;
                    }
                    Listen(true);
                    if (!s_options.host && s_listening)
                        SendMark(Phase_Ready, 0);
                    if (s_options.host)
                        HostStep();
                    else
                        ClientStep();
                    // What the steps raised goes out now: the next frame starts a fresh pass.
                    if (evEventManager* events = evEventManager::GetInstance())
                        events->DispatchEvents();
                    WatchRound();
                    const bool scripted = ScriptCount("networkHellos") >= 1 && RoundDone();
                    const bool seen =
                        s_options.host ? (s_counts.respawnReceived >= 1 || !RespawnExpected()) && s_counts.dyingReceived >= 1
                                       : RespawnExpected() ? s_peerMark[Phase_Respawned] != 0 : s_crashed;
                    if (seen && scripted)
                        SendMark(Phase_Finished, 0);
                    // Under a mode's rules the frames of the round's wait are progress too.
                    const uint32_t now = s_counts.damageSent + s_counts.damageReceived + s_counts.dyingReceived +
                                         s_counts.respawnReceived + s_peerMark[1] + s_peerMark[2] + s_peerMark[3] + s_peerMark[4] +
                                         (RoundDone() ? 0u : s_frame);
                    if (now != progress)
                    {
                        progress = now;
                        lastProgress = crTime_GetSeconds();
                    }
                    if (s_markSent[Phase_Finished] && s_peerMark[Phase_Finished] != 0)
                    {
                        complete = true;
                        break;
                    }
                    if (crTime_GetSeconds() - lastProgress > kSecondsWithoutProgress && s_frame > kShootingEndFrame)
                        break;
                }
                // The other machine may still wait for this one's end mark (resent when lost): the
                // network runs on for a while before this machine leaves.
                // The report is written while the others still play: once a machine has left, its
                // slot is empty here, and its aircraft's statistics and owner with it (a machine
                // that ends its linger first must not change what the later one reports).
                // A player leaving an unranked game has its statistics cleared here: the report's
                // statistics are the last ones seen while every player was in.
                s_statisticsLines = StatisticsLines();
                const float lingerStart = crTime_GetSeconds();
                bool reported = false;
                while (crTime_GetSeconds() - lingerStart < kLingerSeconds && game.Update())
                {
                    PaceFrame();
                    if (!s_playerLeft)
                        s_statisticsLines = StatisticsLines();
                    if (complete && !reported && crTime_GetSeconds() - lingerStart >= kReplicaSnapshotSeconds)
                    {
                        TakeReplicaSnapshot();
                        WriteReport(complete);
                        reported = true;
                    }
                    if (s_options.control)
                        ResendFinished(lastResend);
                }
                if (!reported)
                    WriteReport(complete);
                Listen(false);
                if (enEnvironment* environment = enEnvironment_GetInstance())
                    environment->SetShuttingDown();
                game.GetRootNode()->Stop();
                result = complete ? 0 : 1;
            }
            else
                WriteReport(false);
            aiNetworkController::DestroyInstance();
            if (ngLobby* lobby = system->GetActiveLobby())
                lobby->Shutdown();
            system->GetTransport()->Shutdown();
            system->Shutdown();
            delete system;
        }
        game.Shutdown();
    }
    crLog_SetOutputSink(s_previousSink);
    coMemoryPools::PopPool(coMemoryPoolType_Global);
    coMemoryPools::DestroyInstance();
    return result;
}
} // namespace

bool aiNetplayDriverMark::OnReceive(ngPeerConnectionId)
{
    if (m_phase == Phase_Finished && m_value < 16)
    {
        if ((s_finishedFrom & (1u << m_value)) != 0)
            return true;
        s_finishedFrom |= 1u << m_value;
    }
    if (m_phase < Phase_Count)
    {
        ++s_peerMark[m_phase];
        s_peerMarkValue[m_phase] = m_value;
        s_notes.push_back("mark received " + std::to_string(m_phase) + " value " + std::to_string(m_value) +
                          " at frame " + std::to_string(s_frame));
    }
    return true;
}

int main(int argc, char** argv)
{
    std::vector<std::string> game;
    rudpImpairSettings impairment;
    if (!ReadOptions(argc, argv, s_options, game) ||
        (!s_options.impairment.empty() && rudp_impair_parse(s_options.impairment.c_str(), &impairment) != 0))
    {
        std::fprintf(stderr, "usage: ai_netplay_driver --port P --report FILE (--host | --join HOSTPORT) "
                             "[--seconds S] [--user NAME] [-netImpair SETTINGS] -- <game options>\n");
        return 2;
    }
    if (!s_options.impairment.empty())
        rudp_impair_enable(impairment);
    std::vector<std::string> arguments = {argv[0]};
    arguments.insert(arguments.end(), game.begin(), game.end());
    std::vector<char*> pointers;
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    return coMainLinux_Run(int(arguments.size()), pointers.data(), &DriverMain);
}
