#pragma once
// The statistics' event rules: damage becomes contributions and damage points, a death becomes
// kills, assists, deaths and kill points, a launch becomes rounds fired, and a player leaving a
// game that is not ranked loses its values. The listener attaches them to the game events.

#include <cstdint>
#include <string>

#include "Utility/CR_Singleton.h"

class meStatisticsCollector;
class meStatisticsDatabase;
struct evEvent_DamageEffect;
struct evEvent_EntityDying;
struct evEvent_ProjectileFired;
struct evEvent_NetworkPlayerLeft;

class meStatisticsEventListener : public crSingleton<meStatisticsEventListener>
{
public:
    // Adds the damage, dying and launch rules and the empty listeners of types 4, 5, 7, 8, 10.
    meStatisticsEventListener();
    ~meStatisticsEventListener() override;
};

void meStatistics_OnDamageEvent(const void* payload);
void meStatistics_OnEntityDyingEvent(const void* payload);
void meStatistics_OnProjectileLaunchedEvent(const void* payload);
void meStatistics_OnPlayerLeftEvent(const void* payload);

// The rules on a collector (the game state's through the listeners).
void meStatistics_OnDamage(meStatisticsCollector& collector, const evEvent_DamageEffect& damage);
void meStatistics_OnEntityDying(meStatisticsCollector& collector, const evEvent_EntityDying& dying);
void meStatistics_OnProjectileLaunched(meStatisticsCollector& collector, const evEvent_ProjectileFired& launch);
void meStatistics_OnPlayerLeft(meStatisticsCollector& collector, const evEvent_NetworkPlayerLeft& left);

// The mission begins: pool, teams, the point values of every record from the configuration
// (when there is one), the network players' slots, the player-left rule attached.
void meStatistics_BeginMission(meStatisticsCollector& collector, const meStatisticsDatabase* database);
// The mission ends (once): the player-left rule detached, the local player's values handed to
// the profile (career totals; in a network game the totals of the map and game mode).
void meStatistics_EndMission(meStatisticsCollector& collector);
// The mission unloads: the player-left rule detached and the mission's tally logged.
void meStatistics_UnloadMission(meStatisticsCollector& collector);
// Every non-zero stored value as one line, in a fixed order every machine of a network game
// shares: " s<slot>.<id>=<value>" for the players' records, " e<entity>.<id>=<value>" for the
// other entities', " t<team>.<id>=<value>" for the teams'. The machines of a game compare it at
// the end (it is logged then as "Statistics table -" in a network game).
std::string meStatistics_FormatTable(const meStatisticsCollector& collector);
// The values of a network game that a leaderboard row and its performance value depend on.
struct muloLeaderboardGame
{
    int32_t mode = 0;
    std::string planePack;
    // The dogfight target (the kill limit) and the round count.
    int32_t target = 0;
    int32_t rounds = 0;
};
// The current network game's values (game mode, plane pack, kill limit, round count).
muloLeaderboardGame muloLeaderboard_ReadGame();
// For each statistics slot, in order, whose network player exists and is active: the row
// (kills, deaths, assists, time flying, by the game's plane pack) and the performance value (by
// game mode, target and rounds) to the leaderboard manager with the player's two 32-bit online
// ids. A value that is not finite is sent as 0 (logged once a call). The count of rows handed
// on; nothing without a manager or a player list.
int32_t muloLeaderboard_WriteGameRows(const meStatisticsCollector& collector, const muloLeaderboardGame& game);
// At the end of a network game outside the local network (the in-game flow and the mission
// both call it): the game's rows, once per game whichever caller comes first online.
void muloLeaderboard_SubmitGameResults(meStatisticsCollector& collector);
// A player's aircraft begins dying in a network game with ace mode: an ace loses its flag (its
// team may have an ace again) and its victim list empties.
void meStatistics_OnPlayerAircraftDying(meStatisticsCollector& collector, int32_t entityId, int32_t team);
// An entity is made: its record, priced by the configuration when there is one; outside network
// games the player aircraft registers slot 0.
void meStatistics_OnEntityCreated(meStatisticsCollector& collector, int32_t entityId);
