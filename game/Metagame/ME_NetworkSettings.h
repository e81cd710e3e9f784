#pragma once
// The online server's settings, read from "network.ini" in the configuration folder (beside
// "GraphicsSettings.ini", by the same reader and limits): "ServerHost" (empty: no online server),
// "ServerPort" (1 to 65535), "FirstCredential" and "SecondCredential" (texts of at most 63
// characters). A key missing or unusable keeps its default; nothing is written back (the
// credentials are kept out of files and logs).

#include <cstddef>
#include <string>

#include "Network/Lobby/NG_Lobby.h"

namespace meNetworkSettings
{
constexpr const char* kFileName = "network.ini";
constexpr uint16_t kDefaultPort = 30960;

// The defaults: no host, port 30960 and the game's two credentials.
ngLobbyServerSettings GetDefaults();
// The text's keys over the defaults.
ngLobbyServerSettings ReadText(const char* text, size_t length);
// The file's settings (the defaults when it is missing or refused).
ngLobbyServerSettings Read();
// "<configuration folder>/network.ini"; empty without a configuration folder.
std::string GetFilePath();
} // namespace meNetworkSettings
