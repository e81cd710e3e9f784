#pragma once
// The game's folders in the user's home, by the XDG base-directory rules: data (saves,
// checkpoints, stored accounts) and configuration (settings, keys).

#include <string>

// $XDG_DATA_HOME/Tarnwing2 ($HOME/.local/share when the variable is unset or relative); empty
// when neither is an absolute path.
std::string fiUserFolder_GetData();
// $XDG_CONFIG_HOME/Tarnwing2 ($HOME/.config when the variable is unset or relative); empty when
// neither is an absolute path.
std::string fiUserFolder_GetConfig();
