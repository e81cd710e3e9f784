#pragma once
// Least form of the UI system as the game flow uses it: the front-end UI system's start and
// stop and its movie cache (kept as counts until the front end plays its screens) and the loading
// of one movie. Movies reach the game through the UI player's hook (UI/Core/QLN_Hook.h).

#include <cstdint>

class qlnAnimation;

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

// Loads the UI movie "frontend/<name>.qla" (its file "frontend/<name>.qla.w32", the open wad
// first) with the UI player's reader; null, with the reader's error logged, when it is missing or
// malformed. The two flags are kept for the front end's cache.
qlnAnimation* muloQuillaneSystem_LoadMovie(const char* name, int32_t flags, int32_t cache);
void muloQuillaneSystem_DeleteMovie(qlnAnimation* movie);
