#pragma once
// What the multiplayer pages do with the LAN lobby, least form: the network UI's flow creates,
// browses and joins; this notes what this machine asked, readies the lobby and aims the
// discovery, and starts the host's game once another player is in. Each page acts only on what this machine asked for (a page reached another
// way leaves the lobby alone). "-landiscovery ADDRESS:PORT" aims the discovery at one address:
// requests to PORT there, answers to PORT + 1 (tests on one machine; the broadcast otherwise).
// "-networkmission NAME" makes every map play the mission NAME (the process tests' test missions;
// every machine of the match is given the same).

#include <cstdint>

class ngLobby;

namespace mmLanMatch
{
// What this machine asked of the lobby last.
enum Ask : int32_t
{
    Ask_None = 0,
    Ask_Create,
    Ask_Browse,
    Ask_Join,
    Ask_Start,
};

// Nothing asked (the flow pages are made again); the network missions become the match's map
// list (global pool).
void Reset();
// Nothing asked and the map list emptied (the flow pages go).
void Release();
Ask GetAsk();
// The active lobby of the network system, null without one.
ngLobby* GetLobby();
// Discovery aimed as "-landiscovery" says; false (and the broadcast kept) when it is malformed.
bool ConfigureDiscovery();
// What an action about to run on the flow's page asks of the lobby (the network UI's execute
// hook): browsing readies the lobby and aims the discovery first, a create and a join are noted.
// The flow itself then talks to the lobby.
void OnActionExecuted(int32_t action, int32_t flowPage, int32_t focus);
// OnActionExecuted as the network UI manager's execute hook, once.
void Listen();
void StopListening();
// The host's start: false until another player is in the lobby.
bool CanStartGame();
bool StartGame();
// Active players in the lobby (this machine's own included).
int32_t CountPlayers();
// The mission of the default map (the one a lobby without a map plays), or "-networkmission"'s.
const char* GetFirstMission();

// The map of a new lobby ("IDS_map"): its mission is the one played when the lobby names none.
constexpr int32_t k_defaultMap = 2;
} // namespace mmLanMatch
