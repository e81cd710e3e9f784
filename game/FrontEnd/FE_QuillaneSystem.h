#pragma once
// Least form of the UI system as the game flow uses it: the front-end UI system's start and
// stop and its movie cache (no movies are played yet, so they only keep their state), and the
// hook-function callback through which a movie's "qlnHookFunction" call reaches the game.

#include <cstdint>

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
