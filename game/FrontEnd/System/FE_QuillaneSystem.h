#pragma once
// The front end's UI system: the screens' cached movie files, the loading of a movie, the loading
// animation drawn during blocking waits, the front end's start-up data (global wad, start-up
// fonts, string tables, shared UI library) and the front end's behaviour type names. Module
// state on the main thread; names are given without the platform suffix ".w32".

#include <cstdint>
#include <memory>
#include <vector>

#include "PM_TexturePackChunk.h"
#include "String/CR_String.h"
#include "UI/Resources/QLN_RenderParameters.h"

class qlnAnimation;
class qlnStage;
struct pmFont;
class utlLinearAllocator;
class utlObjectFactory_Base;

// The file system and clock the module waits on; tests put their own in.
struct muloQuillaneSystemServices
{
    uint32_t (*request)(const char* path, uint8_t cacheFlag);
    int32_t (*getStatus)(const char* path); // -1 failed, 0 loading, 1 cached
    bool (*isKnown)(const char* path);
    void (*release)(const char* path);
    void (*update)();                        // one round of the file system
    uint32_t (*getChunkSize)(const char* chunkName);
    double (*now)();                         // seconds
    bool (*isMainThread)();
    // The file system's one open WAD (null entries: a WAD is open, opening and closing do nothing).
    bool (*isWadOpen)() = nullptr;
    bool (*openWad)(const char* name) = nullptr; // name without ".wad.w32"
    void (*closeWad)() = nullptr;
};
// The engine's services (the cached-file system, the tick clock, the main thread).
const muloQuillaneSystemServices& muloQuillaneSystem_DefaultServices();
// Null puts the engine's services back.
void muloQuillaneSystem_SetServices(const muloQuillaneSystemServices* services);

// The services' clock, in seconds: the engine's tick clock, or with "renderAllFrames" the front
// end's frame time, which each screen's update advances by its time step.
double muloQuillaneSystem_Now();
void muloQuillaneSystem_AdvanceFrameClock(double seconds);

// Screen cache.
void muloQuillaneSystem_CacheScreen(const char* name);
void muloQuillaneSystem_UncacheScreen(const char* name);
bool muloQuillaneSystem_IsScreenCached(const char* name);
// A screen that can show its movie: cached and not failed (a pending load counts), or not cached
// yet and in the data.
bool muloQuillaneSystem_IsScreenAvailable(const char* name);
void muloQuillaneSystem_GetCachedScreens(std::vector<crString>& names);
bool muloQuillaneSystem_AreCachedScreensReady();
// Pumps the file system until no cached screen is loading any more.
void muloQuillaneSystem_WaitForCachedScreens();
// The cached screen's file: -1 failed, 0 loading, 1 cached; -2 when the screen is not cached.
int32_t muloQuillaneSystem_GetScreenStatus(const char* name);
// Pumps the file system while the cached screen's file loads, for at most the seconds of the
// services' clock: false when it still loads then.
bool muloQuillaneSystem_WaitForScreen(const char* name, double limitSeconds);
void muloQuillaneSystem_UncacheAllScreens();

// Loads the movie name (e.g. "frontend/options.qla", its file with ".w32"); never null, an empty
// animation when the file failed. The caller owns it (muloQuillaneSystem_DeleteMovie).
qlnAnimation* muloQuillaneSystem_LoadMovie(const char* name, bool waitForCache, bool showProgress);
void muloQuillaneSystem_DeleteMovie(qlnAnimation* movie);
// The movie, or null (the movie deleted) when it loaded empty.
qlnAnimation* muloQuillaneSystem_NullWhenEmpty(qlnAnimation* movie);
// The root transform that draws a movie's stage over a frame of width x height: the movie's
// shapes are in its own units, so its size is scaled onto the frame (a movie without a size is
// taken to be the frame's size).
qlnRenderParameters muloQuillaneSystem_MovieParameters(const qlnAnimation* movie, float width, float height);
// A screen's teardown: its stage released, its command allocator freed, its movie deleted (all
// left null).
void muloQuillaneSystem_ReleaseScreen(qlnStage*& stage, std::unique_ptr<utlLinearAllocator>& commands,
                                     qlnAnimation*& movie);

// Loading animation.
void muloQuillaneSystem_InitialiseLoadAnimation();
void muloQuillaneSystem_ReleaseLoadAnimation();
// True when a frame was drawn (at most one each 1/30 s, only on the main thread).
bool muloQuillaneSystem_UpdateLoadAnimation(bool updateProfileManager);
void muloQuillaneSystem_DrawLoadAnimation();
void muloQuillaneSystem_AdvanceLoadAnimation();
bool muloQuillaneSystem_HasLoadAnimation();
// Frames of the loading animation (advanced on the main thread) since program start.
uint32_t muloQuillaneSystem_GetLoadAnimationFrameCount();

// Global wad and start-up data. The request is made while the front end's files are not open
// (no WAD open: a mission closed the start-up WAD; or "teststartupwads"); the next Start, or a
// Shutdown without one, releases it.
void muloQuillaneSystem_RequestGlobalWad();
// A global wad request is waiting for Start.
bool muloQuillaneSystem_IsGlobalWadRequested();
bool muloQuillaneSystem_OpenGlobalWad(bool showProgress);
// Kind 0 help-text library, 1 multiplayer library.
void muloQuillaneSystem_Start(int32_t libraryKind);
// False when the start-up font list is missing (the start-up data stops there).
bool muloQuillaneSystem_LoadStartupData();
void muloQuillaneSystem_LoadSharedLibrary(int32_t kind);
void muloQuillaneSystem_ReleaseSharedLibrary();
// The start-up fonts leave the managed names (their own entries only) although another holder
// may keep a font: a mission then loads its own fonts of those names.
void muloQuillaneSystem_Shutdown();
void muloQuillaneSystem_ReleaseNetworkErrorStrings();
// The managed font of that name the start-up data loaded and still manages; null for a name it
// did not load (not listed, unreadable, or already managed by another when it loaded).
pmFont* muloQuillaneSystem_GetStartupFont(const char* name);
bool muloQuillaneSystem_IsStarted();
// False after a start whose start-up data failed (no start-up font list).
bool muloQuillaneSystem_StartSucceeded();
// 0 help text, 1 multiplayer, 2 none.
int32_t muloQuillaneSystem_GetLibraryKind();
// Shared-library loads since program start (both kinds).
uint32_t muloQuillaneSystem_GetLibraryLoadCount();
bool muloQuillaneSystem_HasNetworkErrorStrings();
qlnAnimation* muloQuillaneSystem_GetSharedLibraryAnimation(const char* name);
void muloQuillaneSystem_ReleaseSharedLibraryAnimation(qlnAnimation* library);

// Releases a texture pack once its read has ended, pumping the file system meanwhile (and
// drawing the loading animation when asked).
void muloQuillaneSystem_ReleaseTexturePackChunk(pmTexturePackChunk& load, bool drawLoadAnimation);

// Texture packs the front-end flow caches (file: the pack's name without ".w32.chunk").
void muloQuillaneSystem_CacheTexturePack(const char* file);
void muloQuillaneSystem_UncacheTexturePack(const char* file);
bool muloQuillaneSystem_IsTexturePackLoaded(const char* file);
// Cached, loaded or not.
bool muloQuillaneSystem_IsTexturePackCached(const char* file);
void muloQuillaneSystem_UncacheAllTexturePacks();

// The 27 front-end behaviour and focus-object type names, in registration order.
constexpr uint32_t muloQuillaneSystem_BehaviourCount = 27;
const char* muloQuillaneSystem_GetBehaviourName(uint32_t index);
void muloQuillaneSystem_RegisterBehaviours(utlObjectFactory_Base* factory);
void muloQuillaneSystem_UnregisterBehaviours(utlObjectFactory_Base* factory);
