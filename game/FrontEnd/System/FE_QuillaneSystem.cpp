/*
 * Keeps the front end's files, start-up data and loading animation in one file-wide state that the
 * free functions below work on. A screen is first cached, which only requests its file; loading
 * its movie later waits for that request, and uncaching releases the file. The start opens the
 * global wad if one was requested, then loads fonts, string tables and one shared library movie,
 * and the shutdown takes most of this down again. Waits run on the calling thread, pumping the
 * file system and, for some of them, drawing the loading animation. File, clock, thread and wad
 * access goes through a replaceable table of services.
 */
#include "FrontEnd/System/FE_QuillaneSystem.h"

#include <algorithm>
#include <list>
#include <map>
#include <memory>

#include "Core/CO_Display.h"
#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_MemoryPoolTypes.h"
#include "Core/CO_TestFramework.h"
#include "Core/CO_LocalisedStrings.h"
#include "Database/DB_ObjectManager.h"
#include "FileIO/FI_CachedFile.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_TableOfContents.h"
#include "FileIO/FI_Wad.h"
#include "FrontEnd/System/FE_ActionBehaviours.h"
#include "FrontEnd/System/FE_QuillaneFocusObject.h"
#include "PM_TexturePack.h"
#include "Localisation/CR_StringTable.h"
#include "Metagame/State/ME_FrontEndRecords.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "PM_Font.h"
#include "PM_RenderControl.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "SF_FilenameArchive.h"
#include "SY_Thread.h"
#include "Tracing/CR_Log.h"
#include "UI/Core/QLN_Hook.h"
#include "UI/Core/QLN_SharedLibrary.h"
#include "UI/Resources/QLN_Animation.h"
#include "StandardGame/UI/SG_Quillane.h"
#include "StandardGame/UI/SG_QuillaneRender.h"
#include "UI/Stage/QLN_InstanceManager.h"
#include "UI/Stage/QLN_Stage.h"
#include "Utility/CR_CStr.h"
#include "Utility/CR_Time.h"
#include "Utility/EN_Environment.h"
#include "Utility/UTL_LinearAllocator.h"
#include "UTL_ObjectFactory.h"

namespace
{
constexpr const char* kGlobalWad = "wads/feglobal.wad.w32";
constexpr const char* kLoadAnimationMovie = "frontend/loading_animation.qla";
constexpr uint32_t kLoadAnimationCommandBytes = 0x20000;
// A movie's wait shows the loading animation only when its chunk is larger than this: 102400 bytes
// still waits without it, 102401 draws it.
constexpr uint32_t kProgressChunkBytes = 102400;
// The shortest time between two loading animation frames, and also the fixed step handed to the
// profile manager for each of them.
constexpr double kLoadAnimationFrameSeconds = 1.0 / 30.0;

struct LibraryKind
{
    const char* movie;
    const char* name;
};
constexpr LibraryKind kLibraries[2] = {{"frontend/helptext.qla", "HelpTextBar"},
                                       {"frontend/mp_shared_library.qla", "mp_shared_library"}};
// Only kind 1 selects the second entry. Every other value, the resting value 2 included, falls
// back to the first, so the index stays inside the array.
const LibraryKind& Library(int32_t kind)
{
    return kLibraries[kind == 1 ? 1 : 0];
}

struct StringTableFile
{
    const char* name;
    const char* file;
};
constexpr StringTableFile kStringTables[4] = {
    {"FrontEnd", "feglobal/stringtables/%s/frontend.csv"},
    {"VideoSubtitles", "feglobal/stringtables/%s/video_subtitles.csv"},
    {"BriefingSubtitles", "feglobal/stringtables/%s/briefing_subtitles.csv"},
    {"TCRStrings", "feglobal/stringtables/%s/error_strings.w32.csv"}};
constexpr StringTableFile kNetworkErrors = {"NetworkErrors", "feglobal/stringtables/%s/networkerrors.w32.csv"};

// The position is the index that muloQuillaneSystem_GetBehaviourName takes, and the text is both
// the type name registered with the factory and the key by which the create function is looked up.
// A changed name must therefore match what feBehaviour_GetCreateFunction knows.
constexpr const char* kBehaviourNames[muloQuillaneSystem_BehaviourCount] = {
    "QuillaneFocusObject", "FixedImageScreen",      "MissionBriefing",       "MissionSelectScreen",
    "PlaneSelectScreen",   "RewardViewerScreen",    "StartScreen",           "OptionsScreen",
    "Statistics",          "VideoFocusObject",      "MissionDebriefing",     "AutosaveMessage",
    "CacheScreen",         "UncacheScreen",         "CacheTerrain",          "CacheTexturePack",
    "UncacheTexturePack",  "StartCampaignTheme",    "StartMultiplayerTheme", "StartOptionsTheme",
    "StartPlaneSelectTheme", "StartBriefingTheme",  "StartMissionDebriefTheme", "StopAllThemes",
    "UnlockMissions",      "UnlockPlanes",          "UnlockManoeuvers"};

// Under "renderAllFrames" the clock is the front end's frame time (each screen update adds its
// step), so that its timers end at the same frame on every run.
double s_frameClock = 0.0;

double DefaultNow()
{
    if (enEnvironment_HasOption("renderAllFrames"))
        return s_frameClock;
    return double(crTime_TicksToSeconds(crTime_GetTicks()));
}

bool DefaultIsMainThread()
{
    // Without an engine main thread (tools, tests) the caller's thread is the main one.
    return syThread_MainThread == nullptr || syThread_IsMainThread();
}

void DefaultUpdate()
{
    fiSystem_Update();
}

// A file the data does not ship (no chunk, which the table of contents reports) is not
// requested: the cached-file system takes such a request as fatal. Its load then fails, as does
// that of a listed chunk of length zero.
// Only a few files load at once (more is fatal there): a description that caches more waits
// for a load to end, and is refused by name when failed loads hold every place.
uint32_t DefaultRequest(const char* path, uint8_t cacheFlag)
{
    char chunk[fiMaxPath];
    crCStr_Format(chunk, sizeof(chunk), "%s.chunk", path);
    if (fiAsync_FindChunk(chunk) == nullptr)
        return 0;
    // Goes on only while some load is still running, because only that can free a place. When the
    // places are all held and nothing loads, waiting would never end, so the loop stops and the
    // check below refuses the file.
    while (fiCachedFile_GetPendingCount() >= fiCachedFile_GetCapacity() && fiCachedFile_GetLoadingCount() > 0)
    {
        fiSystem_Update();
        syThread_Sleep(1);
    }
    if (fiCachedFile_GetPendingCount() >= fiCachedFile_GetCapacity())
    {
        crLog_Error("muloQuillaneSystem - %s is not cached: %d failed load(s) hold every place\n", path,
                    fiCachedFile_GetPendingCount());
        return 0;
    }
    return fiCachedFile_Request(path, cacheFlag);
}

// A path that was never requested counts as failed and has nothing to release.
int32_t DefaultStatus(const char* path)
{
    return fiCachedFile_IsKnown(path) ? fiCachedFile_GetStatus(path) : -1;
}

void DefaultRelease(const char* path)
{
    if (fiCachedFile_IsKnown(path))
        fiCachedFile_Release(path);
}

bool DefaultOpenWad(const char* name)
{
    return fiOpenWad(name, false) > 0;
}

const muloQuillaneSystemServices kDefaultServices = {&DefaultRequest,  &DefaultStatus,
                                                     &fiCachedFile_IsKnown,  &DefaultRelease,
                                                     &DefaultUpdate,         &fiAsync_GetChunkSize,
                                                     &DefaultNow,            &DefaultIsMainThread,
                                                     &fiWad_IsOpen,          &DefaultOpenWad,
                                                     &fiCloseWad};

struct State
{
    // Never null: SetServices puts the defaults back when it is given null, so Services() can
    // dereference it without a check.
    const muloQuillaneSystemServices* services = &kDefaultServices;
    // Full paths with the ".w32" ending, each at most once. An entry says that the screen was
    // asked for, not that its file loaded: it stays when the request was refused or the load
    // failed.
    std::list<crString> cachedScreens;
    qlnAnimation* loadAnimation = nullptr;
    qlnStage* loadStage = nullptr;
    std::unique_ptr<utlLinearAllocator> loadCommands;
    // Far enough in the past that the first frame passes the interval check even when the clock
    // starts at 0.
    double lastLoadAnimationTime = -1.0e9;
    uint32_t loadAnimationFrames = 0;
    const syThread* lastWrongThread = nullptr;
    bool started = false;
    bool startSucceeded = true;
    bool globalWadCached = false;
    // 2 stands for no library: ReleaseSharedLibrary puts it back and Shutdown skips the release
    // when it finds it.
    int32_t libraryKind = 2;
    // Carries the kind from Start to LoadStartupData, which takes no argument; Start sets it just
    // before the call and puts it back to 2 afterwards.
    int32_t pendingLibraryKind = 2;
    uint32_t libraryLoads = 0;
    qlnAnimation* libraryAnimation = nullptr;
    const meFontList* fontList = nullptr;
    // The listed fonts this system loaded and manages, by name.
    std::map<crString, pmFont*> startupFonts;
    // Lives longer than the other tables: Shutdown leaves it in place, a later start finds it set
    // and does not load it again, and only ReleaseNetworkErrorStrings removes it.
    crStringTable* networkErrors = nullptr;
    std::map<crString, pmTexturePackChunk> texturePacks;
};
State s;

// The autotest scripts' calls into the front end.
coTestFrontEndHooks TestHooks()
{
    coTestFrontEndHooks hooks;
    hooks.loadSharedLibs = [] { muloQuillaneSystem_Start(0); };
    hooks.shutdown = &muloQuillaneSystem_Shutdown;
    hooks.uncacheAllScreens = &muloQuillaneSystem_UncacheAllScreens;
    hooks.cacheScreen = &muloQuillaneSystem_CacheScreen;
    hooks.callHook = [](const char* hook) { qlnCallHook(hook); };
    hooks.pressKey = &muloFrontEnd_PressInput;
    return hooks;
}
// The variable exists for its initialiser: the comma expression installs the hooks during static
// initialisation, before main, and then yields true.
[[maybe_unused]] const bool s_testHooksSet = (coTestFramework_SetFrontEndHooks(TestHooks()), true);

const muloQuillaneSystemServices& Services()
{
    return *s.services;
}

// Gives the form in which the list and the services know a screen: "frontend/helptext.qla" becomes
// "frontend/helptext.qla.w32". A null name is taken as empty and gives ".w32".
crString ScreenPath(const char* name)
{
    char path[fiMaxPath];
    crCStr_Format(path, sizeof(path), "%s%s", name != nullptr ? name : "", ".w32");
    return crString(path);
}

std::list<crString>::iterator FindScreen(const crString& path)
{
    return std::find(s.cachedScreens.begin(), s.cachedScreens.end(), path);
}

// Pumps the file system until path is no longer loading; the seconds it took.
double WaitWhileLoading(const char* path, bool drawLoadAnimation)
{
    const double start = Services().now();
    while (Services().getStatus(path) == 0)
    {
        Services().update();
        syThread_Yield();
        if (drawLoadAnimation)
            muloQuillaneSystem_UpdateLoadAnimation(true);
    }
    return Services().now() - start;
}

// Callers switch it off before a blocking load and on again after it, on the failure paths too.
// UpdateLoadAnimation draws the save indicator itself during such waits. Does nothing without a
// profile manager.
void SetProfileFrameFlag(bool on)
{
    if (mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance())
        profiles->SetDrawIndicator(on);
}

qlnRenderParameters LoadAnimationParameters()
{
    return muloQuillaneSystem_MovieParameters(s.loadAnimation, float(pmRenderControl_GetWidescreenWidth()),
                                              float(pmRenderControl_GetWidescreenHeight()));
}

// A service table without this entry counts as having its wad open, so RequestGlobalWad then asks
// for the global wad only under its option.
bool WadIsOpen()
{
    return Services().isWadOpen == nullptr || Services().isWadOpen();
}

void OpenWad(const char* name)
{
    if (Services().openWad != nullptr)
        Services().openWad(name);
}

void CloseWad()
{
    if (Services().closeWad != nullptr)
        Services().closeWad();
}

// The format must hold exactly one %s, which receives the current language's name as the folder.
// The path is made at load time, so tables that are already loaded keep the language they were
// read in.
crString LanguagePath(const char* format)
{
    char path[fiMaxPath];
    crCStr_Format(path, sizeof(path), format, coLocalisedStrings_GetLanguageName().c_str());
    return crString(path);
}
} // namespace

const muloQuillaneSystemServices& muloQuillaneSystem_DefaultServices()
{
    return kDefaultServices;
}

// Only the pointer is kept, so the table must outlive its use here. Null returns to the default
// services.
void muloQuillaneSystem_SetServices(const muloQuillaneSystemServices* services)
{
    s.services = services != nullptr ? services : &kDefaultServices;
}

double muloQuillaneSystem_Now()
{
    return Services().now();
}

// The clock adds up whether or not "renderAllFrames" is set, but the default time service reads it
// only with that option.
void muloQuillaneSystem_AdvanceFrameClock(double seconds)
{
    s_frameClock += seconds;
}

// Does not wait: the file loads while the file system is pumped. Caching is not counted, so a
// second call for the same name does nothing and a single UncacheScreen undoes both.
void muloQuillaneSystem_CacheScreen(const char* name)
{
    const crString path = ScreenPath(name);
    if (FindScreen(path) != s.cachedScreens.end())
        return;
    // The list entry and the request are made with the wad cache pool current; UncacheAllScreens
    // later checks that this pool is empty.
    coMemoryPools::PushPool(coMemoryPoolType_WadCache);
    s.cachedScreens.push_back(path);
    Services().request(path.c_str(), 1);
    coMemoryPools::PopPool(coMemoryPoolType_WadCache);
}

// Blocks until a running load has ended, so that the file is not released in the middle of it. A
// name that is not in the list is ignored, which lets callers uncache without asking first.
void muloQuillaneSystem_UncacheScreen(const char* name)
{
    const crString path = ScreenPath(name);
    const auto entry = FindScreen(path);
    if (entry == s.cachedScreens.end())
        return;
    const double seconds = WaitWhileLoading(path.c_str(), false);
    if (seconds > 0.2)
        crLog_Warning("Wasted time waiting for %s when we want to uncache it ( time = %0.3f )\n", path.c_str(),
                      seconds);
    Services().release(path.c_str());
    s.cachedScreens.erase(entry);
}

// True as soon as the screen was asked for, even while it loads or after it failed;
// GetScreenStatus tells these apart.
bool muloQuillaneSystem_IsScreenCached(const char* name)
{
    return FindScreen(ScreenPath(name)) != s.cachedScreens.end();
}

// A cached screen counts as available while it is still loading (status 0); only a failed load
// makes it unavailable. For a screen not yet cached, a chunk of size 0 counts as missing, and a
// service table without getChunkSize answers true.
bool muloQuillaneSystem_IsScreenAvailable(const char* name)
{
    const crString path = ScreenPath(name);
    if (FindScreen(path) != s.cachedScreens.end())
        return Services().getStatus(path.c_str()) >= 0;
    // Not cached yet (its node caches it when it comes up): the data must hold its chunk.
    char chunk[fiMaxPath];
    crCStr_Format(chunk, sizeof(chunk), "%s.chunk", path.c_str());
    return Services().getChunkSize == nullptr || Services().getChunkSize(chunk) > 0;
}

// Appends to the vector without clearing it. The last 4 characters, the ".w32" that ScreenPath
// added, are cut off: the 25 characters of "frontend/helptext.qla.w32" give back the 21 of
// "frontend/helptext.qla". The results can thus be passed to CacheScreen again.
void muloQuillaneSystem_GetCachedScreens(std::vector<crString>& names)
{
    for (const crString& path : s.cachedScreens)
        names.push_back(crString(path.c_str(), path.c_str() + path.size() - 4));
}

// Ready means that no load is running any more. A failed screen does not hold this back, and an
// empty list is ready.
bool muloQuillaneSystem_AreCachedScreensReady()
{
    for (const crString& path : s.cachedScreens)
        if (Services().getStatus(path.c_str()) == 0)
            return false;
    return true;
}

void muloQuillaneSystem_WaitForCachedScreens()
{
    for (const crString& path : s.cachedScreens)
        WaitWhileLoading(path.c_str(), false);
}

// Answers -2 for a screen that is not in the list, which keeps it apart from -1 for a failed load
// and 0 for one still running.
int32_t muloQuillaneSystem_GetScreenStatus(const char* name)
{
    const crString path = ScreenPath(name);
    if (FindScreen(path) == s.cachedScreens.end())
        return -2;
    return Services().getStatus(path.c_str());
}

// True means there is nothing left to wait for: the load ended, well or badly, or the screen was
// never cached. False comes only at the limit. With a limit of 0 a loading screen answers false at
// once, before the file system is pumped.
bool muloQuillaneSystem_WaitForScreen(const char* name, double limitSeconds)
{
    const crString path = ScreenPath(name);
    if (FindScreen(path) == s.cachedScreens.end())
        return true;
    const double start = Services().now();
    while (Services().getStatus(path.c_str()) == 0)
    {
        if (Services().now() - start >= limitSeconds)
            return false;
        Services().update();
        syThread_Yield();
    }
    return true;
}

// Waits for each running load before releasing it, as UncacheScreen does, but leaves the list
// whole until the end, because erasing inside the loop would invalidate its iterator.
void muloQuillaneSystem_UncacheAllScreens()
{
    for (const crString& path : s.cachedScreens)
    {
        if (Services().isKnown(path.c_str()))
        {
            const double seconds = WaitWhileLoading(path.c_str(), false);
            if (seconds > 0.1)
                crLog_Warning("Wasted time waiting to uncache a file we hadn't finished caching ( %0.3f secs "
                              "wasted for %s )\n",
                              seconds, path.c_str());
        }
        Services().release(path.c_str());
    }
    // The entries are freed with the same pool current as when CacheScreen made them, and before
    // the check below, which would otherwise still find them there.
    coMemoryPools::PushPool(coMemoryPoolType_WadCache);
    s.cachedScreens.clear();
    coMemoryPools::PopPool(coMemoryPoolType_WadCache);
    if (coMemoryPools* pools = coMemoryPools::GetInstance())
        pools->CheckPoolIsEmpty(coMemoryPoolType_WadCache);
}

// Never returns null: after a failure the caller gets an empty movie, which NullWhenEmpty can turn
// into null. The caller owns the result. With waitForCache the screen should have been cached
// first, since an unknown file is not requested here but treated as failed; without it the load
// goes ahead with no check or wait.
qlnAnimation* muloQuillaneSystem_LoadMovie(const char* name, bool waitForCache, bool showProgress)
{
    const crString path = ScreenPath(name);
    bool ioFailure = false;
    if (waitForCache)
    {
        if (!Services().isKnown(path.c_str()))
        {
            // Reported; the file system refuses a front-end file outside its block that was not
            // cached, so the screen gets the empty movie.
            if (FindScreen(path) != s.cachedScreens.end())
                crLog_Info("muloQuillaneSystem - %s is not in the data\n", path.c_str());
            else
                crLog_Error("Trying to load front end file %s which we didn't even try to cache\n", path.c_str());
            ioFailure = true;
        }
        else
        {
            const double start = Services().now();
            char chunk[fiMaxPath];
            crCStr_Format(chunk, sizeof(chunk), "%s.chunk", path.c_str());
            const uint32_t chunkSize = Services().getChunkSize(chunk);
            SetProfileFrameFlag(false);
            // Both conditions must hold: the caller allows the animation and the chunk is over the
            // size limit, so short loads pass without drawn frames.
            WaitWhileLoading(path.c_str(), showProgress && chunkSize > kProgressChunkBytes);
            SetProfileFrameFlag(true);
            ioFailure = Services().getStatus(path.c_str()) == -1;
            const double seconds = Services().now() - start;
            if (seconds > 0.5)
                crLog_Warning("Took too long to wait for %s ( time = %0.3f )\n", path.c_str(), seconds);
        }
    }
    qlnAnimation* animation = new qlnAnimation();
    if (ioFailure)
    {
        // An unknown file was already reported above, so only a load that really failed is logged
        // here.
        if (Services().isKnown(path.c_str()))
            crLog_Error("IO Error streaming %s\n", path.c_str());
        return animation;
    }
    // Takes the plain name; the path with ".w32" serves only the list and the file services.
    qlnAnimation_Load(name, *animation);
    return animation;
}

void muloQuillaneSystem_DeleteMovie(qlnAnimation* movie)
{
    delete movie;
}

// The stage goes before the movie, since it plays that movie and must not outlive it. The three
// arguments are references and end up null, so a second call with the same variables does nothing.
void muloQuillaneSystem_ReleaseScreen(qlnStage*& stage, std::unique_ptr<utlLinearAllocator>& commands,
                                     qlnAnimation*& movie)
{
    if (stage != nullptr)
        stage->Release();
    stage = nullptr;
    if (commands != nullptr)
        commands->ResetAndFree();
    commands.reset();
    muloQuillaneSystem_DeleteMovie(movie);
    movie = nullptr;
}

// Takes over the movie: an empty one is deleted here, so the caller must go on with the returned
// pointer and not the one it passed. A movie with resources or commands comes back unchanged.
qlnAnimation* muloQuillaneSystem_NullWhenEmpty(qlnAnimation* movie)
{
    if (movie != nullptr && movie->m_resources.empty() && movie->m_commands.empty())
    {
        delete movie;
        return nullptr;
    }
    return movie;
}

// Scales the movie's own size to the given one: a movie 1280 wide shown at 1920 gets 1920 / 1280 =
// 1.5. A null movie, or one without a positive size, is taken to have the target size and gets 1.
// The last checks keep a target of 0 from causing a division by zero.
qlnRenderParameters muloQuillaneSystem_MovieParameters(const qlnAnimation* movie, float width, float height)
{
    const float movieWidth = movie != nullptr && movie->m_width > 0.0f ? movie->m_width : width;
    const float movieHeight = movie != nullptr && movie->m_height > 0.0f ? movie->m_height : height;
    qlnRenderParameters parameters;
    parameters.m_hasMatrix = true;
    parameters.m_hasColourTransform = true;
    parameters.m_scaleX = movieWidth > 0.0f ? width / movieWidth : 1.0f;
    parameters.m_scaleY = movieHeight > 0.0f ? height / movieHeight : 1.0f;
    return parameters;
}

void muloQuillaneSystem_InitialiseLoadAnimation()
{
    coMemoryPools::PushPool(coMemoryPoolType_GlobalFrontEnd);
    if (s.loadAnimation != nullptr)
    {
        crLog_Error("muloQuillaneSystem::InitialiseLoadAnimation() was called twice - this shouldnt be happening!\n");
    }
    else
    {
        // The movie must have been cached before this call. Progress is off because the stage that
        // would show it is only created below. A failed load still gives a movie, if an empty one,
        // so HasLoadAnimation is true afterwards.
        s.loadAnimation = muloQuillaneSystem_LoadMovie(kLoadAnimationMovie, true, false);
        if (qlnInstanceManager* instances = qlnInstanceManager::GetInstance())
            s.loadStage = instances->CreateStage(s.loadAnimation, LoadAnimationParameters());
        if (s.loadStage != nullptr)
            s.loadStage->SetStateFlag(false);
        s.loadCommands = std::make_unique<utlLinearAllocator>();
        s.loadCommands->Init(kLoadAnimationCommandBytes);
        s.loadCommands->Reset();
    }
    coMemoryPools::PopPool(coMemoryPoolType_GlobalFrontEnd);
}

// Stage first, then its command memory, then the movie the stage plays. Everything is set to null,
// so the call can be repeated and InitialiseLoadAnimation can run again afterwards.
void muloQuillaneSystem_ReleaseLoadAnimation()
{
    coMemoryPools::PushPool(coMemoryPoolType_GlobalFrontEnd);
    if (s.loadStage != nullptr)
        s.loadStage->Release();
    s.loadStage = nullptr;
    if (s.loadCommands != nullptr)
        s.loadCommands->ResetAndFree();
    s.loadCommands.reset();
    delete s.loadAnimation;
    s.loadAnimation = nullptr;
    coMemoryPools::PopPool(coMemoryPoolType_GlobalFrontEnd);
}

bool muloQuillaneSystem_HasLoadAnimation()
{
    return s.loadAnimation != nullptr;
}

uint32_t muloQuillaneSystem_GetLoadAnimationFrameCount()
{
    return s.loadAnimationFrames;
}

void muloQuillaneSystem_AdvanceLoadAnimation()
{
    if (s.loadStage == nullptr)
        return;
    s.loadStage->Update();
    s.loadStage->SetStateValue(0);
}

// Made to be called from tight wait loops: a call that comes less than 1/30 s after the last frame
// returns at once. True means a frame was presented. While rendering is hidden the movie and the
// profile manager still advance and the frame is counted, but nothing is drawn and the answer is
// false.
bool muloQuillaneSystem_UpdateLoadAnimation(bool updateProfileManager)
{
    const double now = Services().now();
    if (now - s.lastLoadAnimationTime < kLoadAnimationFrameSeconds)
        return false;
    if (!Services().isMainThread())
    {
        const syThreadInfo* info = syThread_GetCurrentInfo();
        const syThread* thread = info != nullptr ? info->thread : nullptr;
        // A wait loop would otherwise log on every pass: the same thread is reported once until
        // another one takes its place. A thread without info cannot be told apart from others and
        // is reported each time.
        if (thread != s.lastWrongThread || thread == nullptr)
        {
            char name[64] = "unknown";
            if (thread != nullptr)
                syThread_GetName(thread, name, sizeof(name));
            crLog_Error("What is your damage?! Why are you trying to render on thread %s, WHEN IT'S NOT THE MAIN "
                        "THREAD?!?!?! I'ma stop you...\n",
                        name);
            s.lastWrongThread = thread;
        }
        return false;
    }
    s.lastLoadAnimationTime = now;
    ++s.loadAnimationFrames;
    muloQuillaneSystem_AdvanceLoadAnimation();
    mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance();
    // The profile manager moves on by a fixed 1/30 s per frame, however long the gap since the
    // last one was.
    if (updateProfileManager && profiles != nullptr)
        profiles->Update(float(kLoadAnimationFrameSeconds));
    if (pmRenderControl_IsHidden())
        return false;
    coDisplay_BeginFrame();
    if (s.loadAnimation != nullptr)
        muloQuillaneSystem_DrawLoadAnimation();
    if (profiles != nullptr)
        profiles->DrawSaveIndicator();
    coDisplay_EndFrame(1);
    return true;
}

void muloQuillaneSystem_DrawLoadAnimation()
{
    if (s.loadStage == nullptr || s.loadCommands == nullptr)
        return;
    // Set again for each frame, so that a changed screen size reaches the scale.
    s.loadStage->SetRenderParameters(LoadAnimationParameters());
    // The scene is recorded from scratch each time; without the reset the frames would pile up in
    // the fixed buffer of 0x20000 bytes.
    s.loadCommands->Reset();
    s.loadStage->BuildRootScene(s.loadCommands.get(), float(pmRenderControl_GetWidescreenWidth()),
                                float(pmRenderControl_GetWidescreenHeight()));
    sgQuillane::Core* core = sgQuillane::Core::GetInstance();
    pmViewport* viewport = pmViewportStack_GetTop();
    if (core == nullptr || viewport == nullptr)
        return;
    sgQuillane::BeginUIViewport(viewport);
    core->RenderCommandBuffer(*s.loadCommands, -1);
    sgQuillane::EndUIViewport(viewport);
}

// Only starts the request; OpenGlobalWad, called by Start, does the waiting. It has to come before
// Start, because once the front end is started it does nothing until a shutdown.
void muloQuillaneSystem_RequestGlobalWad()
{
    if (s.started)
        return;
    // The front end's files are in the start-up WAD while it is open; a mission closes it, and the
    // way back then reads them from the global wad (the option asks for it always).
    if (!enEnvironment_HasOption("teststartupwads") && WadIsOpen())
    {
        s.globalWadCached = false;
        return;
    }
    // Set even when the file is already known and no new request is made: it tells OpenGlobalWad
    // to wait for the wad and open it, and Start or Shutdown to release it.
    s.globalWadCached = true;
    if (!Services().isKnown(kGlobalWad))
    {
        coMemoryPools::PushPool(coMemoryPoolType_WadCache);
        Services().request(kGlobalWad, 1);
        coMemoryPools::PopPool(coMemoryPoolType_WadCache);
    }
}

bool muloQuillaneSystem_OpenGlobalWad(bool showProgress)
{
    if (s.globalWadCached)
    {
        SetProfileFrameFlag(false);
        while (Services().getStatus(kGlobalWad) == 0)
        {
            Services().update();
            syThread_Yield();
            // Passes false, so these frames do not advance the profile manager, unlike those drawn
            // by WaitWhileLoading.
            if (showProgress)
                muloQuillaneSystem_UpdateLoadAnimation(false);
        }
        SetProfileFrameFlag(true);
        if (Services().getStatus(kGlobalWad) == -1)
        {
            crLog_Error("IO Error streaming feglobal.wad\n");
            return false;
        }
        OpenWad("wads/feglobal");
    }
    // Reached with or without the global wad; the block is not begun when streaming the wad
    // failed.
    fiBeginBlock("feglobal");
    return true;
}

// The first call loads everything. A call while started only exchanges the shared library, and
// only if the kind differs. The library wanted must have been cached beforehand, since its movie
// is loaded from the cache.
void muloQuillaneSystem_Start(int32_t libraryKind)
{
    coMemoryPools::PushPool(coMemoryPoolType_FrontEndCommon);
    if (s.started)
    {
        if (libraryKind != s.libraryKind)
        {
            muloQuillaneSystem_ReleaseSharedLibrary();
            muloQuillaneSystem_LoadSharedLibrary(libraryKind);
        }
        // Loading a library uncaches its own file, so this is for files that were cached but not
        // needed, as when the kind was already the right one. For a file that is not cached the
        // calls do nothing.
        muloQuillaneSystem_UncacheScreen(kLibraries[1].movie);
        muloQuillaneSystem_UncacheScreen(kLibraries[0].movie);
    }
    else
    {
        muloQuillaneSystem_OpenGlobalWad(true);
        // The start-up data's textures load from an empty root in a slot of their own; the
        // previous root comes back with the slot's release (a later loader takes that slot for
        // its own folder, which would then prefix every texture name).
        const int32_t previousRoot = pmTexture_GetLoadRoot();
        const int32_t slot = sfFileManager_FindFreePathSlot();
        if (slot >= 0)
            sfFileManager_AddPath(slot, "");
        pmTexture_SetLoadRoot(slot >= 0 ? slot : 0);
        s.pendingLibraryKind = libraryKind;
        SetProfileFrameFlag(false);
        s.startSucceeded = true;
        // The start-up data loads to its end before the front end goes on (the blocking load).
        muloQuillaneSystem_LoadStartupData();
        SetProfileFrameFlag(true);
        s.pendingLibraryKind = 2;
        // The wad was needed only for the start-up data, so it is closed and released as soon as
        // that is loaded.
        if (s.globalWadCached)
        {
            CloseWad();
            Services().release(kGlobalWad);
            s.globalWadCached = false;
        }
        // Set whatever LoadStartupData answered; StartSucceeded holds that result.
        s.started = true;
        // The old root comes back before the slot is released, so the load root never points at a
        // freed slot.
        pmTexture_SetLoadRoot(previousRoot);
        if (slot >= 0)
            sfFileManager_ReleasePathSlot(slot);
    }
    coMemoryPools::PopPool(coMemoryPoolType_FrontEndCommon);
}

bool muloQuillaneSystem_LoadStartupData()
{
    coMemoryPools::PushPool(coMemoryPoolType_FrontEndCommon);
    dbObjectManager* database = dbObjectManager::Instance();
    dbNamedObject* object = database != nullptr ? database->FindObjectByPath("global/ui/startupfonts") : nullptr;
    // The type is checked before the cast: an object of another type under this path counts as no
    // list at all.
    s.fontList = object != nullptr && object->GetObjectType() == meFontList::GetStaticObjectType()
                     ? static_cast<const meFontList*>(object)
                     : nullptr;
    if (s.fontList == nullptr)
    {
        // Without the list no font loads: the front end does not start (a fatal error).
        s.startSucceeded = false;
        crLog_Fatal("Failed to find startup font list\n");
        // This early return needs its own pop to keep the pool stack balanced.
        coMemoryPools::PopPool(coMemoryPoolType_FrontEndCommon);
        return false;
    }
    for (const gfxFontNameAndPath& entry : s.fontList->Fonts)
    {
        char path[fiMaxPath];
        crCStr_Format(path, sizeof(path), "feglobal/fonts/%s.font", entry.FontPath.c_str());
        // A font that cannot be read is skipped, and the start goes on without it.
        pmFont* font = pmFont_LoadFile(path);
        if (font == nullptr)
            continue;
        pmFont_ManageFont(font, entry.FontName.c_str());
        // A name another already manages keeps its font (and stays its owner's to release).
        if (pmFont_IsManagedFont(entry.FontName.c_str()) == 0 || pmFont_FindManagedFont(entry.FontName.c_str()) != font)
            pmFont_Destroy(font);
        else
            s.startupFonts[entry.FontName] = font;
    }
    crStringTableManager* tables = crStringTableManager::GetInstance();
    for (const StringTableFile& file : kStringTables)
    {
        crStringTable* table = crStringTable_Load(file.name, LanguagePath(file.file).c_str());
        // The table is deleted here only if the manager did not take it; after a successful
        // AddTable it is removed by name, in Shutdown.
        if (tables == nullptr || !tables->AddTable(table))
            delete table;
    }
    if (s.networkErrors == nullptr)
    {
        // Loaded with the global pool current rather than the front end's common one, because this
        // table stays through Shutdown.
        coMemoryPools::PushPool(coMemoryPoolType_GlobalFrontEnd);
        crStringTable* table = crStringTable_Load(kNetworkErrors.name, LanguagePath(kNetworkErrors.file).c_str());
        if (tables != nullptr && tables->AddTable(table))
            s.networkErrors = table;
        else
            delete table;
        coMemoryPools::PopPool(coMemoryPoolType_GlobalFrontEnd);
    }
    muloQuillaneSystem_LoadSharedLibrary(s.pendingLibraryKind);
    coMemoryPools::PopPool(coMemoryPoolType_FrontEndCommon);
    return true;
}

// Ignores the name, since only one shared library is held at a time.
qlnAnimation* muloQuillaneSystem_GetSharedLibraryAnimation(const char*)
{
    return s.libraryAnimation;
}

// Empty on purpose: the movie given out stays owned by this system, and ReleaseSharedLibrary
// deletes it.
void muloQuillaneSystem_ReleaseSharedLibraryAnimation(qlnAnimation*)
{
}

// A library that is already loaded must be released first, as Start does, because its pointer is
// overwritten here. The movie is stored before the registration, whose callback hands out that
// pointer. Once the movie is built its cached file is no longer needed and is released.
void muloQuillaneSystem_LoadSharedLibrary(int32_t kind)
{
    qlnSharedLibraryManager* registry = qlnSharedLibraryManager::CreateInstance();
    const LibraryKind& library = Library(kind);
    s.libraryAnimation = muloQuillaneSystem_LoadMovie(library.movie, true, true);
    registry->Register(library.name, nullptr, nullptr, &muloQuillaneSystem_GetSharedLibraryAnimation, nullptr,
                       nullptr, &muloQuillaneSystem_ReleaseSharedLibraryAnimation);
    muloQuillaneSystem_UncacheScreen(library.movie);
    s.libraryKind = kind;
    ++s.libraryLoads;
}

// The name leaves the registry before the movie is deleted, so the callback cannot hand out a
// deleted movie. It is looked up by the stored kind, which is why that is reset last.
void muloQuillaneSystem_ReleaseSharedLibrary()
{
    if (qlnSharedLibraryManager* registry = qlnSharedLibraryManager::GetInstance())
    {
        registry->Unregister(Library(s.libraryKind).name);
        qlnSharedLibraryManager::DestroyInstance();
    }
    delete s.libraryAnimation;
    s.libraryAnimation = nullptr;
    s.libraryKind = 2;
}

void muloQuillaneSystem_Shutdown()
{
    // A shutdown without a start is logged but still goes on, since screens and texture packs can
    // have been cached without one. A global wad that was requested but never used is waited for
    // and released here, as no Start did it.
    if (!s.started)
    {
        if (s.globalWadCached)
        {
            WaitWhileLoading(kGlobalWad, false);
            Services().release(kGlobalWad);
            s.globalWadCached = false;
        }
        crLog_Warning("Trying to shutdown non-started QuillaneSystem\n");
    }
    if (s.libraryKind != 2)
        muloQuillaneSystem_ReleaseSharedLibrary();
    muloQuillaneSystem_UncacheAllTexturePacks();
    muloQuillaneSystem_UncacheAllScreens();
    if (s.started)
        if (crStringTableManager* tables = crStringTableManager::GetInstance())
            for (const StringTableFile& file : kStringTables)
                tables->RemoveTable(file.name);
    // Taken out rather than unmanaged: a font the network error dialog still holds for its
    // movie would otherwise keep its name managed through the mission.
    for (const auto& [name, font] : s.startupFonts)
        if (pmFont_AreManagedFontsStarted() && pmFont_IsManagedFont(name.c_str()) != 0 &&
            pmFont_FindManagedFont(name.c_str()) == font)
            pmFont_Destroy(pmFont_TakeManagedFont(name.c_str()));
    s.startupFonts.clear();
    s.fontList = nullptr;
    s.started = false;
}

void muloQuillaneSystem_ReleaseNetworkErrorStrings()
{
    if (s.networkErrors == nullptr)
        return;
    if (crStringTableManager* tables = crStringTableManager::GetInstance())
        tables->RemoveTable(kNetworkErrors.name);
    s.networkErrors = nullptr;
}

// Finds only fonts that this system loaded and manages. A listed name that another owner already
// held gives null here, even though the font manager knows it.
pmFont* muloQuillaneSystem_GetStartupFont(const char* name)
{
    if (name == nullptr)
        return nullptr;
    const auto it = s.startupFonts.find(crString(name));
    return it != s.startupFonts.end() ? it->second : nullptr;
}

bool muloQuillaneSystem_IsGlobalWadRequested()
{
    return s.globalWadCached;
}

bool muloQuillaneSystem_IsStarted()
{
    return s.started;
}

// Also true before the first start; only a missing font list makes it false, and the next full
// start sets it to true again.
bool muloQuillaneSystem_StartSucceeded()
{
    return s.startSucceeded;
}

int32_t muloQuillaneSystem_GetLibraryKind()
{
    return s.libraryKind;
}

uint32_t muloQuillaneSystem_GetLibraryLoadCount()
{
    return s.libraryLoads;
}

bool muloQuillaneSystem_HasNetworkErrorStrings()
{
    return s.networkErrors != nullptr;
}

// Starts the load and returns; IsTexturePackLoaded tells when it is done. The pack is stored under
// the name as given, without the ".w32.chunk" added for the file, so the other calls must use the
// same spelling. A second call for the same name does nothing.
void muloQuillaneSystem_CacheTexturePack(const char* file)
{
    const crString name(file != nullptr ? file : "");
    if (s.texturePacks.count(name) != 0)
        return;
    char chunk[fiMaxPath];
    crCStr_Format(chunk, sizeof(chunk), "%s.w32.chunk", name.c_str());
    s.texturePacks[name].Load(chunk);
}

// Waits until the pack is done or has failed before releasing it. Both the file system and the
// texture packs are pumped in the loop, as the pack's state is what ends it. A load without a pack
// goes straight to its release.
void muloQuillaneSystem_ReleaseTexturePackChunk(pmTexturePackChunk& load, bool drawLoadAnimation)
{
    while (load.pack != nullptr && !pmTexturePack_IsDone(load.pack) && !pmTexturePack_HasFailed(load.pack))
    {
        syThread_Yield();
        Services().update();
        pmTexturePack_UpdateAll();
        if (drawLoadAnimation)
            muloQuillaneSystem_UpdateLoadAnimation(false);
    }
    load.Release();
}

void muloQuillaneSystem_UncacheTexturePack(const char* file)
{
    const auto entry = s.texturePacks.find(crString(file != nullptr ? file : ""));
    if (entry == s.texturePacks.end())
        return;
    muloQuillaneSystem_ReleaseTexturePackChunk(entry->second, false);
    s.texturePacks.erase(entry);
}

// False while the pack is still loading and after it failed, where IsTexturePackCached already
// answers true.
bool muloQuillaneSystem_IsTexturePackLoaded(const char* file)
{
    const auto entry = s.texturePacks.find(crString(file != nullptr ? file : ""));
    return entry != s.texturePacks.end() && entry->second.pack != nullptr && pmTexturePack_IsDone(entry->second.pack);
}

bool muloQuillaneSystem_IsTexturePackCached(const char* file)
{
    return s.texturePacks.count(crString(file != nullptr ? file : "")) != 0;
}

// Unlike the uncaching of a single pack, this draws the loading animation while it waits, so that
// animation must still exist if it is to be seen during Shutdown.
void muloQuillaneSystem_UncacheAllTexturePacks()
{
    for (auto& entry : s.texturePacks)
        muloQuillaneSystem_ReleaseTexturePackChunk(entry.second, true);
    s.texturePacks.clear();
}

const char* muloQuillaneSystem_GetBehaviourName(uint32_t index)
{
    return index < muloQuillaneSystem_BehaviourCount ? kBehaviourNames[index] : nullptr;
}

void muloQuillaneSystem_RegisterBehaviours(utlObjectFactory_Base* factory)
{
    for (uint32_t index = 0; index < muloQuillaneSystem_BehaviourCount; ++index)
        factory->RegisterType(crString(kBehaviourNames[index]), feBehaviour_GetCreateFunction(kBehaviourNames[index]),
                             nullptr);
}

void muloQuillaneSystem_UnregisterBehaviours(utlObjectFactory_Base* factory)
{
    for (const char* name : kBehaviourNames)
        factory->UnregisterType(crString(name));
}
