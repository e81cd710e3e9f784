#pragma once
// Least form of the UI system as the game flow uses it: the front-end UI system's start and
// stop and its movie cache (no movies are played yet, so they only keep their state), and the
// hook-function callback through which a movie's "qlnHookFunction" call reaches the game.

#include <cstddef>
#include <cstdint>

#include "String/CR_String.h"

typedef void (*qlnHookFunction)(const char* command, void* context);

struct qlnHookInstallation
{
    qlnHookFunction function = nullptr;
    void* context = nullptr;
    int32_t value = 0;
};

// Installs the callback and answers the one it replaced.
qlnHookInstallation qlnSetHookFunction(qlnHookFunction function, void* context, int32_t value);
qlnHookInstallation qlnGetHookFunction();
// A movie's hook call: hands the text to the installed callback; false when there is none.
bool qlnCallHookFunction(const char* command);

// The front-end UI system: mode 0 single player, 1 multiplayer.
void muloQuillaneSystem_Start(int32_t mode);
// Logs "Trying to shutdown non-started QuillaneSystem" when it was not started.
void muloQuillaneSystem_Shutdown();
bool muloQuillaneSystem_IsStarted();
void muloQuillaneSystem_CacheScreen(const char* moviePath);
void muloQuillaneSystem_StartCachingFrontEndWad();
void muloQuillaneSystem_ReleaseCachedMovies();
// Movies cached since the last release.
uint32_t muloQuillaneSystem_GetCachedMovieCount();

// A UI movie as far as the loading screens show one. The movie player is not built: a movie
// file "frontend/<name>.qla.w32" is the movie header (byte-order flag 0, version 1) and one
// placeholder block "PHLD": the background colour (0xRRGGBBAA) and a caption (32-bit length,
// then the bytes), made from text by the UI tool.
struct muloMovie
{
    crString name;
    uint32_t background = 0x000000FFu;
    crString caption;
};

constexpr uint32_t muloMovie_Version = 1;
constexpr uint32_t muloMovie_MaxCaption = 1024;

// Reads a movie file's bytes; false with the reason in error for a malformed file.
bool muloMovie_Parse(const void* data, size_t size, muloMovie* movie, char* error, size_t errorSize);
// Loads "frontend/<name>.qla.w32" from the file system (the open wad first); null, with an
// error logged, when it is missing or malformed. The two flags are kept for the player.
muloMovie* muloQuillaneSystem_LoadMovie(const char* name, int32_t flags, int32_t cache);
void muloQuillaneSystem_DeleteMovie(muloMovie* movie);
