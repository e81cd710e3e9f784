#pragma once
// The game's network properties: the game properties (mode, map, limits, modifiers, plane pack,
// launch flags) and the player properties every player carries, registered with the property
// manager in the order of their indexes (the network UI addresses game property i as 777000 + i).

#include <cstdint>
#include <string>
#include <vector>

// The game-mode folder names by the value of "IDS_game_mode" (0-based).
constexpr const char* k_mmGameModeFolders[] = {"DeathMatch", "TeamDeathMatch", "Survivor", "TeamSurvivor",
                                               "AceMatch",   "Conquest",       "ConquestWar"};
constexpr uint32_t k_mmGameModeCount = 7;

// Every game and player property, when the multiplayer front end starts (before any lobby
// exists); the plane packs in "Id" order when their folder exists, else no "IDS_plane_pack"
// (the properties after it move up one index). The map names are rebuilt too. A property manager
// that holds them already (one that outlived the last front end) is left as it is.
void mmRegisterGameProperties();
// The map names by the value of "IDS_map": "mp_london", "mp_dover", "mp_alps", "mp_berlin" (empty
// before the first registration).
const std::vector<std::string>& mmGetMapNames();
// The game-mode folder name of a mode value (0-based); null outside.
const char* mmGetGameModeFolder(int32_t mode);
// The plane packs' distinct "Id"s, in order; a pack's name in words by its "Id" (the number
// itself for none).
std::vector<int32_t> mmPlanePackIds();
std::string mmPlanePackName(int32_t packId);
// The "Name"s of the planes of the plane pack with "Id" packId in
// "global/metagame/planepacks/<modeFolder>/<mapName>" whose records in "global/swarms/planes"
// exist, in the packs' and their planes' order (only the first pack of that "Id" when asked);
// none without the folder.
std::vector<std::string> mmPlanePackPlaneLabels(const char* modeFolder, const char* mapName, int32_t packId,
                                                bool firstPackOnly);
