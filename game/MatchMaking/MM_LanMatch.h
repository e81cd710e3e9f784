#pragma once
// What the multiplayer pages do with the LAN lobby, least form: the host creates a game and
// starts it once another player is in; a joiner browses, joins the first game found and follows
// the host's start. Each page acts only on what this machine asked for (a page reached another
// way leaves the lobby alone). "-landiscovery ADDRESS:PORT" aims the discovery at one address:
// requests to PORT there, answers to PORT + 1 (tests on one machine; the broadcast otherwise).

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
// The lobby's game named after the mission list's first map, for up to 16 players.
bool CreateGame();
bool BrowseGames();
// Joins the first game found: false while none is.
bool JoinFirstFoundGame();
// The host's start: false until another player is in the lobby.
bool StartGame();
// Active players in the lobby (this machine's own included).
int32_t CountPlayers();
// The first of the network missions (the map list's first entry).
const char* GetFirstMission();
} // namespace mmLanMatch
