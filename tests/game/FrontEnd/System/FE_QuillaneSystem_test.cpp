// The front end's UI system over a stand-in cached-file system and clock: the screen cache and
// its waits, movie loads, the loading animation's pace, the start-up data with its shared
// libraries and string tables, and the 27 behaviour names.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Core/CO_TestFramework.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "FrontEnd/System/FE_QuillaneSystem.h"
#include "Localisation/CR_StringTable.h"
#include "Metagame/State/ME_FrontEndRecords.h"
#include "PM_Texture.h"
#include "SF_FilenameArchive.h"
#include "TW_TestSupport.h"
#include "UI/Core/QLN_Hook.h"
#include "UI/Core/QLN_SharedLibrary.h"
#include "UI/Resources/QLN_Animation.h"
#include "UTL_ObjectFactory.h"

namespace
{
// A file system whose files finish (or fail) after a number of update rounds, each of which
// moves the clock on.
struct FakeFiles
{
    // An entry exists from the request until the release, and FakeKnown reports just that. Its
    // status is 0 while rounds remain and finalStatus afterwards.
    struct File
    {
        int32_t roundsLeft = 0;
        // The tests use 1 for a file that loaded and -1 for one that failed.
        int32_t finalStatus = 1;
    };
    // The key is the path as requested, with its suffix: caching "frontend/slow.qla" makes the
    // entry "frontend/slow.qla.w32".
    std::map<std::string, File> files;
    std::map<std::string, uint32_t> chunkSizes;
    // Both logs keep duplicates and order, so a second request or release of the same path shows
    // up as a count of 2.
    std::vector<std::string> requests;
    std::vector<std::string> releases;
    // Seconds. Time moves only through FakeUpdate or a test's own addition, so waits and frame
    // intervals do not depend on the speed of the machine.
    double clock = 100.0;
    double roundSeconds = 0.01;
    int32_t knownQueries = 0;
    bool mainThread = true;
    // The one open WAD: the start-up WAD before a mission, none after it.
    bool wadOpen = true;
    std::vector<std::string> wadOpens;
    int32_t wadCloses = 0;

    // Files that are requested get these many rounds and this final status.
    int32_t nextRounds = 0;
    // Both values are copied into the entry at the moment of the request. Changing them later
    // leaves files already requested as they were, which lets one test mix a slow file with a
    // failed one.
    int32_t nextStatus = 1;
};
// The services are plain function pointers without a context argument, so the fakes reach the
// running test's state through this pointer. It must be set before a service is called; the fakes
// do not check it for null.
FakeFiles* g_files = nullptr;

uint32_t FakeRequest(const char* path, uint8_t)
{
    g_files->requests.push_back(path);
    // operator[] makes the entry if it is missing. A second request for the same path overwrites
    // its rounds and status, which starts the load again.
    FakeFiles::File& file = g_files->files[path];
    file.roundsLeft = g_files->nextRounds;
    file.finalStatus = g_files->nextStatus;
    // The handle is the number of requests so far, so the first is 1 and a request does not return
    // 0.
    return uint32_t(g_files->requests.size());
}
int32_t FakeStatus(const char* path)
{
    const auto found = g_files->files.find(path);
    if (found == g_files->files.end())
        return -1;
    return found->second.roundsLeft > 0 ? 0 : found->second.finalStatus;
}
bool FakeKnown(const char* path)
{
    // Counted so that a test can prove a load took the path that does not ask the cache at all.
    ++g_files->knownQueries;
    return g_files->files.count(path) != 0;
}
void FakeRelease(const char* path)
{
    // Logged before the erase and without a look at the map, so releasing an unknown path is
    // recorded too.
    g_files->releases.push_back(path);
    g_files->files.erase(path);
}
void FakeUpdate()
{
    // One round moves the clock once, however many files are pending, so files load in parallel. A
    // file requested with 3 rounds reads 0 after two calls and its final status after the third.
    g_files->clock += g_files->roundSeconds;
    for (auto& file : g_files->files)
        if (file.second.roundsLeft > 0)
            --file.second.roundsLeft;
}
uint32_t FakeChunkSize(const char* chunk)
{
    const auto found = g_files->chunkSizes.find(chunk);
    // An unlisted chunk has size 0 and so stays below the limit for the loading animation.
    return found != g_files->chunkSizes.end() ? found->second : 0;
}
double FakeNow()
{
    return g_files->clock;
}
bool FakeMainThread()
{
    return g_files->mainThread;
}
bool FakeWadOpen()
{
    return g_files->wadOpen;
}
bool FakeOpenWad(const char* name)
{
    g_files->wadOpens.push_back(name);
    g_files->wadOpen = true;
    // Opening succeeds for any name; the log of names is what the tests compare.
    return true;
}
void FakeCloseWad()
{
    ++g_files->wadCloses;
    g_files->wadOpen = false;
}
// The initialisers are matched by position, and several share a signature: FakeKnown with
// FakeOpenWad, FakeUpdate with FakeCloseWad, FakeMainThread with FakeWadOpen. Swapping two of
// those still compiles, so this order has to follow the member order of the services struct.
const muloQuillaneSystemServices kFakeServices = {&FakeRequest, &FakeStatus,    &FakeKnown,      &FakeRelease,
                                                  &FakeUpdate,  &FakeChunkSize, &FakeNow,        &FakeMainThread,
                                                  &FakeWadOpen, &FakeOpenWad,   &FakeCloseWad};

// The system under test is a set of free functions with state of its own that outlives a test, as
// do the type and object managers. SetUp and TearDown therefore bring all of it back to a known
// state, while m_files is new for each test because gtest builds a new fixture object.
class FeQuillaneSystem : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the services go in, since any fake called through them dereferences this
        // pointer.
        g_files = &m_files;
        muloQuillaneSystem_SetServices(&kFakeServices);
        types = dbTypeManager::Instance();
        objects = dbObjectManager::Instance();
        types->SetObjectManager(objects);
        types->ResolveAll();
        objects->Clear();
        // The folder comes after Clear, which would take it away along with the rest of the
        // database.
        crStringTableManager::CreateInstance()->SetFolder(
            objects->GetRootFolder()->CreateFolderPath("stringtables"));
    }
    void TearDown() override
    {
        // The shutdown releases whatever a test left cached, through FakeRelease, so it has to run
        // while the fake services and g_files are still in place. After a test that did not start
        // the system it just logs its warning.
        muloQuillaneSystem_Shutdown();
        // These strings outlast the shutdown by design of the system, so without this call the
        // next test would begin with them loaded.
        muloQuillaneSystem_ReleaseNetworkErrorStrings();
        muloQuillaneSystem_SetServices(nullptr);
        crStringTableManager::DestroyInstance();
        objects->Clear();
        g_files = nullptr;
    }
    // The start-up font list "global/ui/startupfonts" (no fonts).
    void AddFontList()
    {
        dbNamedObject* list = types->CreateObject("meFontList", "startupfonts");
        // A failed ASSERT leaves this helper, not the test that called it; the test goes on
        // without a font list.
        ASSERT_NE(list, nullptr);
        // Folder and object name together give the path "global/ui/startupfonts" that the start
        // looks for.
        objects->GetRootFolder()->CreateFolderPath("global/ui")->AddObject(list, true);
    }
    size_t Count(const std::vector<std::string>& list, const std::string& path)
    {
        // std::count returns a signed number; the cast lets the tests compare it with unsigned
        // literals such as 1u.
        return size_t(std::count(list.begin(), list.end(), path));
    }

    FakeFiles m_files;
    dbTypeManager* types = nullptr;
    dbObjectManager* objects = nullptr;
};
} // namespace

TEST_F(FeQuillaneSystem, CachingTwiceRequestsAndListsOnceAndOneUncacheReleases)
{
    muloQuillaneSystem_CacheScreen("frontend/options.qla");
    // The list is not reference counted: two calls to cache need one call to uncache, as the
    // release below shows.
    muloQuillaneSystem_CacheScreen("frontend/options.qla");
    EXPECT_EQ(Count(m_files.requests, "frontend/options.qla.w32"), 1u);
    std::vector<crString> names;
    muloQuillaneSystem_GetCachedScreens(names);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_STREQ(names[0].c_str(), "frontend/options.qla");
    EXPECT_TRUE(muloQuillaneSystem_IsScreenCached("frontend/options.qla"));

    muloQuillaneSystem_UncacheScreen("frontend/options.qla");
    EXPECT_EQ(Count(m_files.releases, "frontend/options.qla.w32"), 1u);
    EXPECT_FALSE(muloQuillaneSystem_IsScreenCached("frontend/options.qla"));
    muloQuillaneSystem_UncacheScreen("frontend/options.qla");
    EXPECT_EQ(m_files.releases.size(), 1u) << "an unlisted name does nothing";
}

TEST_F(FeQuillaneSystem, UncachingALoadingFileWaitsAndWarnsPastTwoTenths)
{
    struct Case
    {
        // The wait is rounds times 0.01 s, so 19 rounds take 0.19 s and 21 take 0.21 s. Twenty
        // would sit on the limit, where the rounding of the repeated additions decides.
        int32_t rounds;
        bool warned;
    };
    // Rounds of 0.01 s each: 19 rounds stay under 0.2 s, 21 are past it.
    for (const Case& c : {Case{0, false}, Case{19, false}, Case{21, true}, Case{60, true}})
    {
        SCOPED_TRACE(c.rounds);
        m_files.nextRounds = c.rounds;
        muloQuillaneSystem_CacheScreen("frontend/slow.qla");
        // The capture starts after the caching, so the text holds what the uncaching logs. The
        // uncache at the end of each pass also lets the next case request the same name afresh
        // with its own number of rounds.
        twLogCapture log;
        muloQuillaneSystem_UncacheScreen("frontend/slow.qla");
        // FakeRelease erases the entry, so a count of 0 means the release did happen, even for the
        // file that was still loading.
        EXPECT_EQ(m_files.files.count("frontend/slow.qla.w32"), 0u) << "released after the load ended";
        EXPECT_EQ(log.Text().find("Wasted time waiting for frontend/slow.qla.w32 when we want to uncache it") !=
                      std::string::npos,
                  c.warned)
            << log.Text();
    }
}

TEST_F(FeQuillaneSystem, CachedScreensAreReadyOnceNoneIsLoadingAFailedOneCounts)
{
    EXPECT_TRUE(muloQuillaneSystem_AreCachedScreensReady()) << "an empty list";
    m_files.nextRounds = 3;
    muloQuillaneSystem_CacheScreen("frontend/loading.qla");
    // The first file keeps its 3 rounds; these new values apply to the second, which has failed as
    // soon as it is requested.
    m_files.nextRounds = 0;
    m_files.nextStatus = -1;
    muloQuillaneSystem_CacheScreen("frontend/failed.qla");
    // One pending file is enough for a no, although the other has already ended.
    EXPECT_FALSE(muloQuillaneSystem_AreCachedScreensReady());
    // Three rounds take the first file to its final status of 1. The second stays at -1, so the
    // yes that follows shows that a failure does not hold the front end up.
    for (int round = 0; round < 3; ++round)
        FakeUpdate();
    EXPECT_TRUE(muloQuillaneSystem_AreCachedScreensReady());
    muloQuillaneSystem_UncacheAllScreens();
    // The failed file is released as well: an entry on the list needs its release whatever its
    // status.
    EXPECT_EQ(m_files.releases.size(), 2u);
    std::vector<crString> names;
    muloQuillaneSystem_GetCachedScreens(names);
    EXPECT_TRUE(names.empty());
}

TEST_F(FeQuillaneSystem, LoadingWithoutWaitingReadsTheFileAndNeverAsksTheCache)
{
    twLogCapture log;
    // The second argument asks for a wait on the cached file, the third for the loading animation
    // meanwhile.
    qlnAnimation* movie = muloQuillaneSystem_LoadMovie("frontend/nothing_here.qla", false, false);
    ASSERT_NE(movie, nullptr) << "never null";
    EXPECT_EQ(m_files.knownQueries, 0);
    EXPECT_TRUE(m_files.requests.empty());
    EXPECT_TRUE(movie->m_resources.empty());
    // A missing file yields a movie without resources. Callers that want to test for null pass it
    // through this function, which maps such a movie to null.
    EXPECT_EQ(muloQuillaneSystem_NullWhenEmpty(movie), nullptr);
    // That message belongs to the waited load of a file the cache does not know; the next test
    // provokes it.
    EXPECT_EQ(log.Text().find("didn't even try to cache"), std::string::npos);
}

TEST_F(FeQuillaneSystem, AWaitedLoadThatFailedGivesAnEmptyMovieAndAnUncachedOneIsReported)
{
    m_files.nextStatus = -1;
    // With 0 rounds and status -1 the file is known to the cache but has failed, so the load
    // reports an IO error and not a missing request.
    muloQuillaneSystem_CacheScreen("frontend/broken.qla");
    {
        twLogCapture log;
        qlnAnimation* movie = muloQuillaneSystem_LoadMovie("frontend/broken.qla", true, false);
        ASSERT_NE(movie, nullptr);
        EXPECT_NE(log.Text().find("IO Error streaming frontend/broken.qla.w32"), std::string::npos);
        muloQuillaneSystem_DeleteMovie(movie);
    }
    twLogCapture log;
    // No request came before this one, so FakeKnown says no and the load reports that, yet it
    // still hands back a movie to delete.
    qlnAnimation* movie = muloQuillaneSystem_LoadMovie("frontend/never_cached.qla", true, false);
    EXPECT_NE(log.Text().find("Trying to load front end file frontend/never_cached.qla.w32 which we didn't even try "
                              "to cache"),
              std::string::npos);
    muloQuillaneSystem_DeleteMovie(movie);
}

TEST_F(FeQuillaneSystem, OnlyChunksLargerThan102400BytesShowTheLoadingAnimation)
{
    struct Case
    {
        uint32_t chunk;
        bool progress;
        bool shown;
    };
    // Rounds of 0.05 s: each round may draw a frame.
    m_files.roundSeconds = 0.05;
    // The limit itself, 102400, does not count as larger, while 102401 does. The last row is far
    // above it but asks for no progress display, so both conditions are needed.
    for (const Case& c : {Case{102400, true, false}, Case{102401, true, true}, Case{500000, false, false}})
    {
        SCOPED_TRACE(c.chunk);
        // The size is looked up under the file's name with ".chunk" appended; under another key it
        // would read 0 and no case would show the animation.
        m_files.chunkSizes["frontend/big.qla.w32.chunk"] = c.chunk;
        // Five rounds of 0.05 s make a wait of 0.25 s, and each step is longer than the 1/30 s
        // between frames, so the pace limit cannot hide the animation.
        m_files.nextRounds = 5;
        muloQuillaneSystem_CacheScreen("frontend/big.qla");
        // The counter runs on from case to case, so each one compares it with its own starting
        // value.
        const uint32_t before = muloQuillaneSystem_GetLoadAnimationFrameCount();
        muloQuillaneSystem_DeleteMovie(muloQuillaneSystem_LoadMovie("frontend/big.qla", true, c.progress));
        EXPECT_EQ(muloQuillaneSystem_GetLoadAnimationFrameCount() > before, c.shown);
        muloQuillaneSystem_UncacheScreen("frontend/big.qla");
    }
}

TEST_F(FeQuillaneSystem, TheLoadingAnimationDrawsAtMostOnceAThirtiethOfASecond)
{
    // The clock goes from 100 to 110, and the frame drawn there starts the interval for the calls
    // below.
    m_files.clock += 10.0;
    EXPECT_TRUE(muloQuillaneSystem_UpdateLoadAnimation(false));
    m_files.clock += 0.02;
    EXPECT_FALSE(muloQuillaneSystem_UpdateLoadAnimation(false)) << "less than 1/30 s after the last frame";
    m_files.clock += 0.02;
    // At 110.04 s the last drawn frame is 0.04 s old, more than 1/30 s. The refused call at 110.02
    // must not restart the interval, or this one would come just 0.02 s after it and be refused
    // too.
    EXPECT_TRUE(muloQuillaneSystem_UpdateLoadAnimation(false));

    m_files.mainThread = false;
    // A whole second has passed, so the pace would allow a frame and the refusal comes from the
    // thread check alone.
    m_files.clock += 1.0;
    twLogCapture log;
    EXPECT_FALSE(muloQuillaneSystem_UpdateLoadAnimation(false));
    EXPECT_NE(log.Text().find("WHEN IT'S NOT THE MAIN THREAD"), std::string::npos);
}

TEST_F(FeQuillaneSystem, TheBehaviourNamesRegisterInOrderAndGoAtShutdown)
{
    const std::vector<std::string> expected = {
        "QuillaneFocusObject",   "FixedImageScreen",     "MissionBriefing",       "MissionSelectScreen",
        "PlaneSelectScreen",     "RewardViewerScreen",   "StartScreen",           "OptionsScreen",
        "Statistics",            "VideoFocusObject",     "MissionDebriefing",     "AutosaveMessage",
        "CacheScreen",           "UncacheScreen",        "CacheTerrain",          "CacheTexturePack",
        "UncacheTexturePack",    "StartCampaignTheme",   "StartMultiplayerTheme", "StartOptionsTheme",
        "StartPlaneSelectTheme", "StartBriefingTheme",   "StartMissionDebriefTheme", "StopAllThemes",
        "UnlockMissions",        "UnlockPlanes",         "UnlockManoeuvers"};
    // An ASSERT, because the loop below indexes expected up to BehaviourCount and would run past
    // its end if the list were shorter.
    ASSERT_EQ(expected.size(), size_t(muloQuillaneSystem_BehaviourCount));
    for (uint32_t index = 0; index < muloQuillaneSystem_BehaviourCount; ++index)
        EXPECT_EQ(muloQuillaneSystem_GetBehaviourName(index), expected[index]) << index;

    // A factory local to the test, so the names it lacks after the unregistering are the ones this
    // test put in.
    utlObjectFactory_Base factory;
    muloQuillaneSystem_RegisterBehaviours(&factory);
    for (const std::string& name : expected)
    {
        utlObject* object = factory.CreateFromText(crString(name.c_str()), crString());
        EXPECT_NE(object, nullptr) << name;
        delete object;
    }
    muloQuillaneSystem_UnregisterBehaviours(&factory);
    for (const std::string& name : expected)
    {
        utlObject* object = factory.CreateFromText(crString(name.c_str()), crString());
        EXPECT_EQ(object, nullptr) << name;
        // The object is expected to be null here, and deleting null does nothing; the line matters
        // if a name is still registered.
        delete object;
    }
}

TEST_F(FeQuillaneSystem, StartSwapsTheSharedLibraryOnlyWhenTheKindChanges)
{
    AddFontList();
    muloQuillaneSystem_CacheScreen("frontend/helptext.qla");
    muloQuillaneSystem_Start(0);
    ASSERT_TRUE(muloQuillaneSystem_IsStarted());
    EXPECT_EQ(muloQuillaneSystem_GetLibraryKind(), 0);
    ASSERT_NE(qlnSharedLibraryManager::GetInstance(), nullptr);
    // One registration means one library at a time. It is checked again after the swap to show
    // that the old library went when the new one came.
    EXPECT_EQ(qlnSharedLibraryManager::GetInstance()->GetRegistrationCount(), 1u);
    // The load count is taken as a baseline and compared by difference, so the test does not
    // depend on how many loads a start needs.
    const uint32_t loads = muloQuillaneSystem_GetLibraryLoadCount();

    // Kind 0 again: nothing loads, both library movies are uncached.
    muloQuillaneSystem_CacheScreen("frontend/helptext.qla");
    muloQuillaneSystem_CacheScreen("frontend/mp_shared_library.qla");
    // Starting an already started system is allowed. With the kind unchanged it loads nothing, but
    // it still clears both library movies from the cache.
    muloQuillaneSystem_Start(0);
    EXPECT_EQ(muloQuillaneSystem_GetLibraryLoadCount(), loads);
    EXPECT_FALSE(muloQuillaneSystem_IsScreenCached("frontend/helptext.qla"));
    EXPECT_FALSE(muloQuillaneSystem_IsScreenCached("frontend/mp_shared_library.qla"));

    // Kind 1: the help text goes, the multiplayer library comes.
    muloQuillaneSystem_CacheScreen("frontend/mp_shared_library.qla");
    muloQuillaneSystem_Start(1);
    EXPECT_EQ(muloQuillaneSystem_GetLibraryLoadCount(), loads + 1);
    EXPECT_EQ(muloQuillaneSystem_GetLibraryKind(), 1);
    EXPECT_EQ(qlnSharedLibraryManager::GetInstance()->GetRegistrationCount(), 1u);

    muloQuillaneSystem_Shutdown();
    EXPECT_FALSE(muloQuillaneSystem_IsStarted());
    // After a shutdown the kind is 2, which equals neither 0 nor 1, so a later start of either
    // kind differs from it.
    EXPECT_EQ(muloQuillaneSystem_GetLibraryKind(), 2);
    EXPECT_EQ(qlnSharedLibraryManager::GetInstance(), nullptr);
}

TEST_F(FeQuillaneSystem, TheStartUpDataLoadsTheStringTablesAndTheNetworkErrorsOnce)
{
    AddFontList();
    crStringTableManager* tables = crStringTableManager::GetInstance();
    muloQuillaneSystem_Start(0);
    for (const char* name : {"FrontEnd", "VideoSubtitles", "BriefingSubtitles", "TCRStrings", "NetworkErrors"})
        EXPECT_NE(tables->FindTable(name), nullptr) << name;
    // The address is kept to tell the same table from an equal one loaded again.
    const crStringTable* errors = tables->FindTable("NetworkErrors");
    muloQuillaneSystem_Shutdown();
    for (const char* name : {"FrontEnd", "VideoSubtitles", "BriefingSubtitles", "TCRStrings"})
        EXPECT_EQ(tables->FindTable(name), nullptr) << name;
    EXPECT_EQ(tables->FindTable("NetworkErrors"), errors) << "kept across the shutdown";

    muloQuillaneSystem_Start(0);
    EXPECT_EQ(tables->FindTable("NetworkErrors"), errors) << "not loaded a second time";
    muloQuillaneSystem_Shutdown();
    // The network errors need their own release, since the shutdown just before leaves them in
    // place.
    muloQuillaneSystem_ReleaseNetworkErrorStrings();
    EXPECT_EQ(tables->FindTable("NetworkErrors"), nullptr);
    EXPECT_FALSE(muloQuillaneSystem_HasNetworkErrorStrings());
}

TEST_F(FeQuillaneSystem, TheStartPutsBackTheTextureLoadRootWithItsPathSlot)
{
    // The slot the start loads from is free again afterwards: a later loader that takes it for
    // its own folder must not become the root every texture name is read below.
    AddFontList();
    sfFileManager_InitFilenameArchive(16, 4);
    // The load root is shared by the whole process, so the old value is put back at the end for
    // the tests that follow.
    const int32_t previousRoot = pmTexture_GetLoadRoot();
    pmTexture_SetLoadRoot(3);
    // Asking for a free slot does not take it. The same question after the start gives the same
    // number only if the start handed its slot back.
    const int32_t freeSlot = sfFileManager_FindFreePathSlot();
    ASSERT_GE(freeSlot, 0);
    muloQuillaneSystem_Start(0);
    ASSERT_TRUE(muloQuillaneSystem_IsStarted());
    EXPECT_EQ(pmTexture_GetLoadRoot(), 3);
    EXPECT_EQ(sfFileManager_FindFreePathSlot(), freeSlot);
    pmTexture_SetLoadRoot(previousRoot);
    sfFileManager_FreeFilenameArchive();
}

TEST_F(FeQuillaneSystem, WithoutTheStartUpFontListTheStartEndsTheProgramWithItsLine)
{
    // EXPECT_DEATH runs the start in a child process and matches its error output. The parent's
    // system stays unstarted, and TearDown runs there as usual.
    EXPECT_DEATH(muloQuillaneSystem_Start(0), "Failed to find startup font list");
}

TEST_F(FeQuillaneSystem, ShutdownWithoutAStartWarnsAndStillReleasesTheCaches)
{
    muloQuillaneSystem_CacheScreen("frontend/early.qla");
    twLogCapture log;
    muloQuillaneSystem_Shutdown();
    EXPECT_NE(log.Text().find("Trying to shutdown non-started QuillaneSystem"), std::string::npos);
    EXPECT_EQ(Count(m_files.releases, "frontend/early.qla.w32"), 1u);
}

// The global wad is asked for only where the front end's files are not open (a mission closed
// the start-up WAD); the request is the UI system's until the next start or a shutdown without
// one releases it, so nothing of it outlives the front end.
TEST_F(FeQuillaneSystem, TheGlobalWadIsAskedForWithoutAnOpenWadAndReleasedByTheNextStartOrShutdown)
{
    struct Case
    {
        const char* name;
        bool wadOpen;
        bool start;         // Start (0) follows the request; else a shutdown without a start
        size_t requests;    // of "wads/feglobal.wad.w32"
        size_t opens;       // of "wads/feglobal"
    };
    const Case cases[] = {
        {"start-up WAD open, then start", true, true, 0, 0},
        {"no WAD open (back from a mission), then start", false, true, 1, 1},
        {"no WAD open, shutdown without a start", false, false, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh database: the string tables' folder goes with it and is made again.
        objects->Clear();
        crStringTableManager::GetInstance()->SetFolder(objects->GetRootFolder()->CreateFolderPath("stringtables"));
        AddFontList();
        // Assigning to the member keeps its address, so g_files stays valid while logs, counters
        // and clock go back to their defaults.
        m_files = FakeFiles();
        m_files.wadOpen = c.wadOpen;
        // The wad needs three update rounds to finish, so the start and the shutdown are tried
        // with a file that is not ready at once.
        m_files.nextRounds = 3;
        muloQuillaneSystem_RequestGlobalWad();
        EXPECT_EQ(muloQuillaneSystem_IsGlobalWadRequested(), c.requests != 0);
        EXPECT_EQ(Count(m_files.requests, "wads/feglobal.wad.w32"), c.requests);
        twLogCapture log;
        if (c.start)
        {
            muloQuillaneSystem_Start(0);
            ASSERT_TRUE(muloQuillaneSystem_IsStarted());
            // The expected list is c.opens copies of the name, empty for 0, so one comparison
            // checks both the number of openings and the name.
            EXPECT_EQ(m_files.wadOpens, std::vector<std::string>(c.opens, "wads/feglobal"));
            EXPECT_EQ(size_t(m_files.wadCloses), c.opens) << "the start closes the wad it opened";
            // A started system asks for nothing more.
            m_files.wadOpen = false;
            muloQuillaneSystem_RequestGlobalWad();
            EXPECT_EQ(Count(m_files.requests, "wads/feglobal.wad.w32"), c.requests);
        }
        // Checked before the shutdown: a start has released its request by now, while the row
        // without a start still holds it.
        EXPECT_EQ(Count(m_files.releases, "wads/feglobal.wad.w32"), c.start ? c.requests : 0u)
            << "released by the start";
        muloQuillaneSystem_Shutdown();
        EXPECT_FALSE(muloQuillaneSystem_IsGlobalWadRequested());
        // The total is the same for both ways out, so after a start the shutdown must not release
        // the wad again.
        EXPECT_EQ(Count(m_files.releases, "wads/feglobal.wad.w32"), c.requests) << "released once";
        EXPECT_EQ(log.Text().find("Trying to shutdown non-started QuillaneSystem") != std::string::npos, !c.start);
    }
}

namespace
{
// The callback's signature is fixed by the hook interface, so it records into a global that the
// test clears before the script runs.
std::vector<std::string> g_hooks;
int32_t RecordHook(const char* hook, void*, int32_t)
{
    g_hooks.push_back(hook);
    return 0;
}
} // namespace

TEST_F(FeQuillaneSystem, AnAutotestScriptCachesUncachesAndHooksThroughTheSystem)
{
    AddFontList();
    coTestFramework::CreateInstance();
    const std::string report = std::string("report_") +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".html";
    ASSERT_TRUE(coTestFramework::GetInstance()->BeginReport(report.c_str()));
    // The stream is a temporary and closes at the end of this statement, so the script is
    // completely written before it is run.
    std::ofstream("frontend_script.lua") << "CacheScreen('frontend/first.qla')\n"
                                            "CacheScreen('frontend/second.qla')\n"
                                            "UncacheAllScreens()\n"
                                            "CacheScreen('frontend/third.qla')\n"
                                            "LoadQuillaneSharedLibs()\n"
                                            "CallHookFunction('goto:Second')\n"
                                            "ShutdownQuillaneSystem()\n";
    g_hooks.clear();
    // The callback is process-wide. The installation it replaces is kept and put back in all three
    // parts after the script.
    const qlnHookInstallation previous = qlnSetHookFunctionCallback(&RecordHook, nullptr, 0);
    coTestFramework::GetInstance()->RunTestScript("frontend_script.lua");
    qlnSetHookFunctionCallback(previous.function, previous.object, previous.value);
    coTestFramework::GetInstance()->EndReport();
    coTestFramework::GetInstance()->UninstallHooks();
    coTestFramework::DestroyInstance();

    // UncacheAllScreens accounts for the first two releases. The third screen is cached after that
    // line, so its release has to come from a later step of the script.
    for (const char* path : {"frontend/first.qla.w32", "frontend/second.qla.w32", "frontend/third.qla.w32"})
    {
        EXPECT_EQ(Count(m_files.requests, path), 1u) << path;
        EXPECT_EQ(Count(m_files.releases, path), 1u) << path;
    }
    EXPECT_EQ(muloQuillaneSystem_GetLibraryLoadCount() > 0, true);
    EXPECT_FALSE(muloQuillaneSystem_IsStarted()) << "shut down by the script";
    EXPECT_EQ(g_hooks, std::vector<std::string>{"goto:Second"});
}
