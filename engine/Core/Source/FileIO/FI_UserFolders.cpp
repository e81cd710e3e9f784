/*
 * Picks an absolute base folder from the environment and appends the game's folder name; the
 * result is empty when there is none, so callers must test it before adding a file name.
 */
#include "FileIO/FI_UserFolders.h"

#include <cstdlib>

namespace
{
// A relative XDG path is ignored, as the base-directory rules ask.
std::string fiUserFolder_Get(const char* variable, const char* homeFallback)
{
    const char* base = std::getenv(variable);
    const char* home = std::getenv("HOME");
    std::string folder;
    // A variable that is set but empty fails this test too.
    if (base != nullptr && base[0] == '/')
        folder = base;
    else if (home != nullptr && home[0] == '/')
        folder = std::string(home) + homeFallback;
    else
        return std::string();
    return folder + "/Tarnwing2";
}
} // namespace

std::string fiUserFolder_GetData()
{
    return fiUserFolder_Get("XDG_DATA_HOME", "/.local/share");
}

std::string fiUserFolder_GetConfig()
{
    return fiUserFolder_Get("XDG_CONFIG_HOME", "/.config");
}
