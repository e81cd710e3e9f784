// The profile manager's state machine over the save service: the states a load and a save go
// through, the clean start, upgrades and old versions, refusals while busy, the save indicator,
// press builds, damaged saves and a profile too large for the save.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "Core/Main/CO_Game.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_Registration.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_CheatRecords.h"
#include "Memory/MEM_PoolTable.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "Database/FW_RecordSet.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_Database.h"
#include "Metagame/State/ME_CheatSequences.h"
#include "Metagame/State/ME_RewardManager.h"
#include "StandardGame/UI/SG_Quillane.h"
#include "UI/Resources/QLN_Animation.h"
#include "UI/Stage/QLN_Stage.h"
#include "TW_TestSupport.h"
#include "UTL_Serializer.h"

// A plane record of "global/metagame/planes" as far as the unlocks read it.
class meTestPlaneRecord : public dbNamedObject
{
    DB_DECLARE_CLASS(meTestPlaneRecord);
    bool isDLCPlane = false;
};

// Registration lets CreateObject make the record from its type name, and the attribute exposes the
// flag by name to code that does not know this class.
DB_REGISTER_CLASS(meTestPlaneRecord, dbNamedObject)
{
    DB_ATTRIBUTE(isDLCPlane);
}

namespace mePlayerProfileManagerTest
{
// The 8 bytes before the data block are the version and the four spare bytes.
constexpr uint32_t kFileBytes = 8 + mePlayerProfileManager::kDataBytes;

bool Exists(const std::string& path)
{
    struct stat info;
    // True for anything at the path, a folder included; a failed stat counts as not there.
    return stat(path.c_str(), &info) == 0;
}

std::vector<uint8_t> Serialised(mePlayerProfile& profile)
{
    // Two passes over the same Serialise: the first counts the bytes, the second writes them into
    // a buffer of just that size. The profile is not const because Serialise takes it as writable
    // for both.
    utlSerialSizer sizer;
    profile.Serialise(sizer);
    std::vector<uint8_t> bytes(sizer.GetSize());
    utlSerialSaver saver(bytes.data(), uint32_t(bytes.size()));
    profile.Serialise(saver);
    return bytes;
}

// A save file as the service writes it: the version, four spare bytes, the data block (the
// profile bytes, zeros, the byte sum of the rest unless a sum is given).
std::string SaveFile(int32_t version, const std::vector<uint8_t>& profile, const uint32_t* sum = nullptr)
{
    // Filled with zeros first, so the spare bytes and the space behind a short profile need no
    // further writing.
    std::string file(kFileBytes, '\0');
    std::memcpy(file.data(), &version, 4);
    // Cut at the block size less 4, so that a long profile cannot run into the sum.
    std::memcpy(file.data() + 8, profile.data(), std::min(profile.size(), size_t(mePlayerProfileManager::kDataBytes - 4)));
    uint32_t total = 0;
    // Starts at 8, so version and spare bytes do not count, and stops before the sum's own four
    // bytes. The cast matters because char may be signed: a byte of 0xFF has to add 255, not take
    // away 1.
    for (size_t i = 8; i < kFileBytes - 4; ++i)
        total += uint8_t(file[i]);
    if (sum != nullptr)
        total = *sum;
    std::memcpy(file.data() + kFileBytes - 4, &total, 4);
    return file;
}

// The warnings the manager itself logged.
int ManagerWarnings(const std::string& text)
{
    int count = 0;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        // A last line without a line break runs to the end of the text; start then becomes size +
        // 1 and the loop ends.
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        // Adds 1 or 0. Both marks must stand in the same line, so warnings logged from other
        // source files are not counted.
        count += line.find("ME_PlayerProfileManager.cpp(") != std::string::npos && line.find(": WARN") != std::string::npos;
        start = end + 1;
    }
    return count;
}

// Sends the save folder to a temporary directory and builds a game state and a profile manager for
// every test. A test requests a load or save, drives it with Run and compares the states from the
// log with the expected path, in which 0 is Ready.
class meProfileManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Whether the variable existed is kept apart from its text, as an unset variable and an
        // empty one have to be restored differently.
        m_hadHome = getenv("XDG_DATA_HOME") != nullptr;
        // Copied into a string at once, because setenv may invalidate the pointer that getenv
        // returned.
        m_previousHome = m_hadHome ? getenv("XDG_DATA_HOME") : "";
        // Comes before the manager is made, so nothing it does can reach the real save folder.
        setenv("XDG_DATA_HOME", m_home.Path().c_str(), 1);
        meGameState::CreateInstance();
        m_manager = mePlayerProfileManager::CreateInstance(0);
        // Without these callbacks the manager would have no rule for taking over a save of an
        // older version.
        m_manager->SetUpgradeCallbacks(&coGame_CanUpgradeProfile, &coGame_UpgradeProfile);
    }

    void TearDown() override
    {
        // The reverse of the order in SetUp: the manager goes while the game state still exists.
        mePlayerProfileManager::DestroyInstance();
        meGameState::DestroyInstance();
        if (m_hadHome)
            setenv("XDG_DATA_HOME", m_previousHome.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }

    std::string File() const { return m_home.Path() + "/Tarnwing2/TRWSAVE.DAT"; }
    void Write(const std::string& bytes)
    {
        // The result is ignored, as the folder may already be there from an earlier write or save.
        mkdir((m_home.Path() + "/Tarnwing2").c_str(), 0700);
        // Replaces the whole file, so a shorter text leaves no rest of an earlier save behind it.
        std::FILE* file = std::fopen(File().c_str(), "wb");
        // Ends this helper alone; the calling test goes on.
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }

    // Frames until the manager is Ready again; the states it went through, from the log.
    std::vector<int> Run(twLogCapture& log, int frames = 20)
    {
        // All the frames are run, even when the manager is Ready sooner; the default of 20 is
        // enough for the longest path expected here.
        for (int frame = 0; frame < frames; ++frame)
            m_manager->Update(1.0f / 30.0f);
        std::vector<int> states;
        // The text reaches back to the capture's start. Transitions made by the request before Run
        // are therefore included, and so are those of an earlier Run with the same capture.
        const std::string text = log.Text();
        const std::string marker = "mePlayerProfileManager state transition ";
        for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1))
        {
            int from = -1, to = -1;
            if (std::sscanf(text.c_str() + at + marker.size(), "%d => %d", &from, &to) == 2)
            {
                // The first transition gives both of its ends, the later ones just their target:
                // "0 => 9" and "9 => 10" become 0, 9, 10.
                if (states.empty())
                    states.push_back(from);
                states.push_back(to);
            }
        }
        return states;
    }

    twScopedTempDir m_home;
    std::string m_previousHome;
    bool m_hadHome = false;
    // Owned by the class, not by the fixture; TearDown frees it through DestroyInstance.
    mePlayerProfileManager* m_manager = nullptr;
};

TEST_F(meProfileManager, ALoadWithoutASaveEndsWithTheDefaultProfile)
{
    twLogCapture log;
    m_manager->InitializeProfile();
    // Without a file the path goes from 10 straight to 7. States 1 and 4, which a load of an
    // existing save passes through, are absent.
    EXPECT_EQ(Run(log), (std::vector<int>{0, 9, 10, 7, 0}));
    EXPECT_TRUE(m_manager->IsReady());
    EXPECT_EQ(twCountOf(log.Text(), "InitializeProfile: loading player profile\n"), 1);
    // Falling back to the default profile must not write it.
    EXPECT_FALSE(Exists(File()));
}

TEST_F(meProfileManager, ASaveIsWrittenAndLoadedBack)
{
    // The 2 is the level of completion, which the check after the load asks for again.
    m_manager->GetProfile()->SetMissionCompleted("bridges", nullptr, 2, 0);
    m_manager->GetProfile()->StoreSetting("Rounds", "7");
    {
        // The save has a capture of its own, so its transitions do not appear in the list of the
        // load below.
        twLogCapture log;
        m_manager->SaveProfile(1);
        EXPECT_EQ(Run(log), (std::vector<int>{0, 2, 3, 7, 0}));
    }
    const std::string bytes = twReadFile(File());
    ASSERT_EQ(bytes.size(), size_t(kFileBytes));
    int32_t version = 0;
    std::memcpy(&version, bytes.data(), 4);
    EXPECT_EQ(version, 12);
    // Compares the whole file with one built by hand. Bytes 4 to 7 are first copied over from the
    // real file, which leaves the spare bytes out of the comparison.
    EXPECT_EQ(bytes.substr(0, kFileBytes),
              SaveFile(12, Serialised(*m_manager->GetProfile())).substr(0, kFileBytes).replace(4, 4, bytes.substr(4, 4)));

    // Changed in memory after the save: the load has to replace the profile and not merge into it,
    // so this mission must be gone.
    m_manager->GetProfile()->SetMissionCompleted("convoy", nullptr, 0, 0);
    twLogCapture log;
    m_manager->LoadProfile();
    EXPECT_EQ(Run(log), (std::vector<int>{0, 9, 10, 1, 4, 7, 0}));
    EXPECT_TRUE(m_manager->GetProfile()->IsMissionCompletedAtOrAbove("bridges", 2));
    EXPECT_FALSE(m_manager->GetProfile()->IsMissionCompleted("convoy"));
    EXPECT_STREQ(m_manager->GetProfile()->FindSetting("Rounds"), "7");
    EXPECT_EQ(ManagerWarnings(log.Text()), 0);
}

TEST_F(meProfileManager, ACleanStartSavesTheDefaultWithoutReading)
{
    mePlayerProfile old;
    old.SetMissionCompleted("bridges", nullptr, 0, 0);
    // A valid save with progress lies ready, so a start that read it would bring the mission back.
    Write(SaveFile(12, Serialised(old)));
    twScopedEnvironment environment({"tests", "-cleanProfile"});
    twLogCapture log;
    m_manager->InitializeProfile();
    // This is the path of a save; the loading states 9 and 10 do not occur.
    EXPECT_EQ(Run(log), (std::vector<int>{0, 2, 3, 7, 0}));
    EXPECT_EQ(twCountOf(log.Text(), "InitializeProfile: loading player profile"), 0);
    mePlayerProfile fresh;
    EXPECT_EQ(twReadFile(File()).substr(8, 100), SaveFile(12, Serialised(fresh)).substr(8, 100));
}

TEST_F(meProfileManager, AVersionElevenSaveIsUpgradedWithoutItsKeys)
{
    mePlayerProfile old;
    old.SetMissionCompleted("bridges", nullptr, 1, 0);
    // Gives the old profile an input signal, so that the empty list after the upgrade shows it was
    // dropped while the mission was kept.
    old.GetInputSignals().Append(ctlInputConfigSignal("Fire", InputConfigSignal_Logical, "ctlOrInputs", 0.0f, false));
    Write(SaveFile(11, Serialised(old)));
    twLogCapture log;
    m_manager->LoadProfile();
    // The same path as for a current save: the upgrade takes place within the load and adds no
    // saving states 2 and 3.
    EXPECT_EQ(Run(log), (std::vector<int>{0, 9, 10, 1, 4, 7, 0}));
    EXPECT_EQ(twCountOf(log.Text(), "Upgrading player profile to v12 from v11\n"), 1);
    EXPECT_TRUE(m_manager->GetProfile()->IsMissionCompleted("bridges"));
    EXPECT_TRUE(m_manager->GetProfile()->GetInputSignals().Signals.empty());
    // The load itself writes nothing, so it takes a save to bring version 12 into the file.
    m_manager->SaveProfile(1);
    // The returned list is not used; with the shared capture it would begin with the load's
    // transitions.
    Run(log);
    int32_t version = 0;
    // The string returned by twReadFile lives to the end of this statement, so its data is valid
    // for the copy.
    std::memcpy(&version, twReadFile(File()).data(), 4);
    EXPECT_EQ(version, 12);
}

TEST_F(meProfileManager, AVersionTenSaveIsSetAsideAndOverwritten)
{
    mePlayerProfile old;
    old.SetMissionCompleted("bridges", nullptr, 1, 0);
    const std::string file = SaveFile(10, Serialised(old));
    Write(file);
    twLogCapture log;
    m_manager->LoadProfile();
    // After 10 the load drops back to 0 instead of going on to 1 and 4, and a save follows by
    // itself: 2, 3, 7, 0.
    EXPECT_EQ(Run(log), (std::vector<int>{0, 9, 10, 0, 2, 3, 7, 0}));
    EXPECT_EQ(twCountOf(log.Text(), "Summary shows old version of save game, overwriting"), 1);
    EXPECT_FALSE(m_manager->GetProfile()->IsMissionCompleted("bridges"));
    // The old save has to survive byte for byte under the new name before its place is
    // overwritten.
    EXPECT_EQ(twReadFile(File() + ".bad"), file);
    EXPECT_EQ(twReadFile(File()).size(), size_t(kFileBytes));
    // The first byte is the low byte of the version, stored with the lowest byte first.
    EXPECT_EQ(twReadFile(File())[0], 12);
}

TEST_F(meProfileManager, RequestsWhileBusyAreRefused)
{
    twLogCapture log;
    // Moves the manager to state 9 at once, before any Update, so both requests that follow find
    // it busy.
    m_manager->LoadProfile();
    m_manager->SaveProfile(1);
    m_manager->LoadProfile();
    EXPECT_EQ(twCountOf(log.Text(), "SaveProfile earlying out, in state 9 instead of Ready.\n"), 1);
    EXPECT_EQ(twCountOf(log.Text(), "LoadProfile earlying out, in state 9 instead of Ready.\n"), 1);
    Run(log);
    // A refused save is dropped and not queued: even after the load has finished, no file appears.
    EXPECT_FALSE(Exists(File()));
}

TEST_F(meProfileManager, TheIndicatorStaysAtLeastItsTimeAfterASave)
{
    m_manager->SaveProfile(1);
    float shown = 0.0f;
    // The first three frames run whatever the mode is, as the indicator may not be on yet and the
    // loop would end too early. The limit of 200 frames, 10 seconds, stops a test whose indicator
    // never goes off.
    for (int frame = 0; frame < 200 && (frame < 3 || m_manager->GetIndicatorMode() != 0); ++frame)
    {
        m_manager->Update(0.05f);
        if (m_manager->GetIndicatorMode() != 0)
            shown += 0.05f;
    }
    EXPECT_TRUE(m_manager->IsReady());
    EXPECT_EQ(m_manager->GetIndicatorMode(), 0);
    // The small allowance covers the rounding error of adding 0.05 many times over; the upper
    // bound below leaves four frames of slack.
    EXPECT_GE(shown, mePlayerProfileManager::kIndicatorSeconds - 1e-4f);
    EXPECT_LT(shown, mePlayerProfileManager::kIndicatorSeconds + 0.2f);
}

// The indicator's movie as the data build made it plays while the indicator shows, and its
// commands go to the UI host only then.
TEST_F(meProfileManager, TheSaveIndicatorPlaysItsMovieWhileItShows)
{
    twLogCapture log;
    // Neither movie nor UI player: nothing, with the error.
    EXPECT_FALSE(m_manager->CreateSaveIndicator());
    EXPECT_EQ(twCountOf(log.Text(), "no save indicator (frontend/autosave_animation.qla"), 1);
    EXPECT_EQ(m_manager->GetSaveIndicatorStage(), nullptr);

    // The UI player registers the movie's resource kinds.
    ASSERT_TRUE(sgQuillane::Startup());
    // Read from the data build's output, so the movies have to be built before this test can run.
    const std::string bytes = twReadFile(twBinaryDir() + "/data/movies/frontend/autosave_animation.qla.w32");
    ASSERT_FALSE(bytes.empty());
    auto* movie = new qlnAnimation();
    ASSERT_TRUE(qlnAnimation_ReadFile(bytes.data(), uint32_t(bytes.size()), "autosave_animation.qla.w32", *movie));
    // Hands the movie to the manager; the test does not delete it.
    ASSERT_TRUE(m_manager->CreateSaveIndicator(movie));
    qlnStage* stage = m_manager->GetSaveIndicatorStage();
    ASSERT_NE(stage, nullptr);
    // Made once: a second call keeps the stage.
    EXPECT_TRUE(m_manager->CreateSaveIndicator());
    EXPECT_EQ(m_manager->GetSaveIndicatorStage(), stage);
    EXPECT_EQ(stage->GetFrameCount(), 12u);
    const uint32_t idleFrame = stage->GetCurrentFrame();
    // With no save going on the movie has to stand still, however many updates pass.
    for (int frame = 0; frame < 5; ++frame)
        m_manager->Update(1.0f / 30.0f);
    EXPECT_EQ(stage->GetCurrentFrame(), idleFrame);
    EXPECT_FALSE(m_manager->DrawSaveIndicator());

    m_manager->SaveProfile(1);
    int shownFrames = 0;
    uint32_t frames = 0;
    // The frames play while a screen's own pool is current; what they place must not stay there
    // (the screen's pool goes before the indicator does).
    alignas(64) static char screenMemory[256 * 1024];
    const int32_t screenPool = mem_CreateDlmallocPool("screen", screenMemory, sizeof(screenMemory), 0);
    ASSERT_GE(screenPool, 0);
    int32_t screenBlocks = 0; // blocks of the screen's pool not freed again
    // The last pointer is handed to both hooks: an allocation adds 1 to the counter and a release
    // takes 1 away. The lambdas capture nothing, so they convert to plain function pointers.
    mem_SetPoolHooks(
        screenPool, [](void*, size_t, void* count, uint32_t) { ++*static_cast<int32_t*>(count); },
        [](void*, void* count, uint32_t) { --*static_cast<int32_t*>(count); }, &screenBlocks, 0);
    // The same loop condition as in the timing test: three frames to let the indicator come on,
    // then until it is off.
    for (int frame = 0; frame < 200 && (frame < 3 || m_manager->GetIndicatorMode() != 0); ++frame)
    {
        const uint32_t before = stage->GetCurrentFrame();
        // The screen's pool is current during Update alone, so the count covers what playing the
        // movie allocates.
        mem_PushPool(screenPool);
        m_manager->Update(1.0f / 30.0f);
        mem_PopPool();
        if (m_manager->GetIndicatorMode() != 0)
        {
            ++shownFrames;
            // Adds 1 when the update moved the movie to another frame; the jump from the last
            // frame back to the first counts too.
            frames += stage->GetCurrentFrame() != before;
        }
    }
    // Temporary blocks are allowed as long as they are freed again; one left over would point into
    // memory that goes away with the screen.
    EXPECT_EQ(screenBlocks, 0);
    // The hooks go before the pool does, so destroying it cannot touch the counter.
    mem_SetPoolHooks(screenPool, nullptr, nullptr, nullptr, 0);
    mem_DestroyPool(screenPool);
    EXPECT_TRUE(Exists(File()));
    // 1.2 s at 30 frames a second, the movie looping all along.
    EXPECT_GE(shownFrames, 36);
    // No shown frame may repeat the one before: 36 frames take the 12-frame movie round three
    // times.
    EXPECT_EQ(frames, uint32_t(shownFrames));
    // The counts from walking the movie's drawing commands: one stage header and four instances on
    // a 1280 by 720 frame.
    const sgQuillane::CommandWalk& walk = m_manager->GetSaveIndicatorCommands();
    EXPECT_FALSE(walk.malformed);
    EXPECT_EQ(walk.stageHeaders, 1u);
    EXPECT_EQ(walk.instances, 4u);
    EXPECT_EQ(walk.frameWidth, 1280.0f);
    EXPECT_EQ(walk.frameHeight, 720.0f);
    // Off again: nothing drawn; neither with saving switched off.
    EXPECT_FALSE(m_manager->DrawSaveIndicator());
    m_manager->SaveProfile(1);
    // One update is enough to bring the indicator on, which the next two checks need.
    m_manager->Update(1.0f / 30.0f);
    EXPECT_NE(m_manager->GetIndicatorMode(), 0);
    EXPECT_TRUE(m_manager->DrawSaveIndicator());
    // The indicator's mode is still on at this point, so the refusal to draw comes from the switch
    // alone.
    sgSaveManager::GetInstance()->SetEnabled(false);
    EXPECT_FALSE(m_manager->DrawSaveIndicator());

    // The stage is released while the UI player is still running, and the player is shut down
    // afterwards.
    m_manager->ReleaseSaveIndicator();
    EXPECT_EQ(m_manager->GetSaveIndicatorStage(), nullptr);
    sgQuillane::Shutdown();
}

TEST_F(meProfileManager, APressBuildNeverTouchesTheFile)
{
    meGameState::GetInstance()->PressBuild = true;
    // These nine bytes are no valid save: a load that read them would set them aside and a save
    // would overwrite them. Finding them unchanged at the end rules out both.
    Write("untouched");
    twLogCapture log;
    m_manager->InitializeProfile();
    m_manager->LoadProfile();
    Run(log);
    EXPECT_TRUE(m_manager->IsReady());
    // Changes the profile, so the save that follows would have something new to write.
    m_manager->GetProfile()->SetMissionCompleted("bridges", nullptr, 0, 0);
    m_manager->SaveProfile(1);
    Run(log);
    EXPECT_TRUE(m_manager->IsReady());
    EXPECT_EQ(twReadFile(File()), "untouched");
}

TEST_F(meProfileManager, DamagedSavesAreSetAsideAndTheDefaultProfileLoads)
{
    mePlayerProfile good;
    good.SetMissionCompleted("bridges", nullptr, 1, 0);
    good.UnlockPlane("Spitfire");
    const std::vector<uint8_t> profile = Serialised(good);
    const uint32_t wrongSum = 12345;
    std::vector<uint8_t> pastTheBuffer = profile;
    const uint32_t huge = 0x00ffffffu;
    // Offset 283 into the profile bytes, which holds as long as the serialised layout before the
    // count stays the same; a change there has to move it. The count becomes 16777215, while the
    // profile has a single mission.
    std::memcpy(pastTheBuffer.data() + 31 + 248 + 4, &huge, 4);  // the mission count
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(148);
    // Fills the block right up to the sum, leaving no zeros behind the noise.
    std::vector<uint8_t> noise(mePlayerProfileManager::kDataBytes - 4);
    for (uint8_t& byte : noise)
        byte = uint8_t(random());

    struct Case
    {
        const char* name;
        std::string file;
    };
    // Each file is wrong in one way: a byte short, 3 bytes where the summary needs 8, an unknown
    // version 99, a false sum, or contents that cannot be read. The last two carry a correct sum,
    // so the damage has to be noticed while the profile itself is read.
    const Case cases[] = {
        {"truncated", SaveFile(12, profile).substr(0, kFileBytes - 1)},
        {"shorter than its summary", "abc"},
        {"a wrong summary", SaveFile(99, profile)},
        {"a wrong sum", SaveFile(12, profile, &wrongSum)},
        {"a count past the buffer", SaveFile(12, pastTheBuffer)},
        {"random bytes", SaveFile(12, noise)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Removes the copy of the previous case, so the check on the .bad file cannot pass with an
        // old one.
        std::remove((File() + ".bad").c_str());
        Write(c.file);
        // Puts something into the profile in memory. The empty list after the load then shows that
        // the default profile replaced it.
        m_manager->GetProfile()->UnlockPlane("Hurricane");
        twLogCapture log;
        m_manager->LoadProfile();
        Run(log);
        // A damaged file must not leave the manager stuck, or the save further down would be
        // refused.
        EXPECT_TRUE(m_manager->IsReady());
        // One line says it: one warning of the manager, no error.
        EXPECT_EQ(ManagerWarnings(log.Text()), 1) << log.Text();
        EXPECT_EQ(twCountOf(log.Text(), ": ERROR"), 0) << log.Text();
        EXPECT_EQ(twCountOf(log.Text(), "is kept as"), 1);
        EXPECT_TRUE(m_manager->GetProfile()->GetUnlockedPlanes().empty());
        EXPECT_FALSE(m_manager->GetProfile()->IsMissionCompleted("bridges"));
        EXPECT_EQ(twReadFile(File() + ".bad"), c.file);

        // The next save writes afresh.
        m_manager->SaveProfile(1);
        Run(log);
        EXPECT_EQ(twReadFile(File()).size(), size_t(kFileBytes));
        // Clears the fresh save away, so the next case starts with nothing but its own file.
        std::remove(File().c_str());
    }
}

TEST_F(meProfileManager, AProfileTooLargeForTheSaveIsRefusedAndTheOldFileKept)
{
    m_manager->SaveProfile(1);
    // This capture is there to satisfy Run; its states are not looked at.
    twLogCapture first;
    Run(first);
    const std::string before = twReadFile(File());
    ASSERT_EQ(before.size(), size_t(kFileBytes));

    // The name alone is as long as the whole room for the profile, so with everything else in it
    // the profile cannot fit.
    m_manager->GetProfile()->StoredAccountName = std::string(mePlayerProfileManager::kProfileBytes, 'x');
    twLogCapture log;
    m_manager->SaveProfile(1);
    Run(log);
    EXPECT_TRUE(m_manager->IsReady());
    EXPECT_EQ(twCountOf(log.Text(), "Save Buffer is too small"), 1);
    // The size has to be found out before the file is opened for writing, or the good save would
    // be lost.
    EXPECT_EQ(twReadFile(File()), before);
}
} // namespace mePlayerProfileManagerTest

namespace mePlayerProfileManagerTest
{
// The manager over a database: cheat codes, press unlocks and plane records.
class meProfileManagerRecords : public meProfileManager
{
protected:
    // The base comes first, so the manager exists before the database is filled. The types get
    // their object manager before they are resolved, and Clear removes objects left in the shared
    // manager by earlier tests.
    void SetUp() override
    {
        meProfileManager::SetUp();
        types = dbTypeManager::Instance();
        objects = dbObjectManager::Instance();
        types->SetObjectManager(objects);
        types->ResolveAll();
        objects->Clear();
    }
    void TearDown() override
    {
        objects->Clear();
        // Also runs after tests that made no reward manager, so it relies on the call accepting
        // that.
        meRewardManager::DestroyInstance();
        meProfileManager::TearDown();
    }
    template <class T>
    T* Make(const char* folder, const char* type, const char* name)
    {
        // The type is named by text and the cast below is unchecked, so the name has to match T.
        // An unknown type gives a failed check and null, not an end of the test.
        dbNamedObject* object = types->CreateObject(type, name);
        EXPECT_NE(object, nullptr) << type;
        if (object != nullptr)
            objects->GetRootFolder()->CreateFolderPath(folder)->AddObject(object, false);
        return static_cast<T*>(object);
    }
    // Returns the names in the order of the profile's records and, on the way, checks that none of
    // them counts as completed or has statistics. The unlocks add missions; they do not mark them
    // as flown.
    std::vector<std::string> Missions()
    {
        std::vector<std::string> names;
        for (const mePlayerProfile::MissionRecord& record : m_manager->GetProfile()->GetMissionRecords())
        {
            EXPECT_EQ(record.completed, (std::array<uint8_t, 3>{0, 0, 0})) << record.name;
            EXPECT_TRUE(record.statistics.empty()) << record.name;
            names.push_back(record.name);
        }
        return names;
    }

    dbTypeManager* types = nullptr;
    dbObjectManager* objects = nullptr;
};

TEST_F(meProfileManagerRecords, ALoadResetsTheCheatsOfTheCheatsFolderOnly)
{
    // Two codes with the same name in different folders, so the reset has to go by folder and not
    // by name.
    cheatSequence* reset = Make<cheatSequence>("global/cheats", "cheatSequence", "planes");
    cheatSequence* kept = Make<cheatSequence>("global/cheats_win32", "cheatSequence", "planes");
    // An object of another type among the codes, which the reset has to pass over.
    Make<meTestPlaneRecord>("global/cheats", "meTestPlaneRecord", "notACheat");
    ASSERT_NE(reset, nullptr);
    ASSERT_NE(kept, nullptr);
    reset->Entered = 1;
    kept->Entered = 1;
    meGameState* state = meGameState::GetInstance();
    state->EnableCheatsMenu = true;
    state->SetCheats(0x3fffu);
    meRewardManager::CreateInstance()->SetBlocked(true);
    // No Update follows: the reset happens within the request itself, before any loading.
    m_manager->LoadProfile();
    EXPECT_EQ(reset->Entered, 0);
    EXPECT_EQ(kept->Entered, 1);
    EXPECT_FALSE(state->EnableCheatsMenu);
    // Of the bits 0 to 13 in 0x3fff the lower twelve are cleared, and bits 12 and 13 stay: 0x3000.
    EXPECT_EQ(state->GetCheats(), 0x3000u);
    EXPECT_FALSE(meRewardManager::GetInstance()->IsBlocked());
    // Refused while busy: nothing is reset.
    reset->Entered = 1;
    // The first load is still under way, as no frame has run since.
    m_manager->LoadProfile();
    EXPECT_EQ(reset->Entered, 1);
}

TEST_F(meProfileManagerRecords, PressUnlocksAreAppendedInAPressBuildOnly)
{
    struct Case
    {
        const char* what;
        bool press;
        bool record;
        std::vector<std::string> missions;
        std::vector<std::string> planes;
    };
    // "bridges" and "spitfire3" appear twice on purpose: names are appended as they come, without
    // a check for duplicates.
    const Case cases[] = {
        {"press build", true, true, {"bridges", "malta", "bridges"}, {"spitfire3", "me1093", "spitfire3"}},
        {"no record", true, false, {}, {}},
        {"not a press build", false, true, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Records and profile start empty in every case, otherwise the appended names would pile
        // up.
        objects->Clear();
        *m_manager->GetProfile() = mePlayerProfile();
        meGameState::GetInstance()->PressBuild = c.press;
        // Without a record the same path gets an object of another type, which has to be treated
        // as if nothing were there.
        if (c.record)
        {
            mePressUnlocks* unlocks = Make<mePressUnlocks>("global", "mePressUnlocks", "PressUnlocks");
            ASSERT_NE(unlocks, nullptr);
            for (const char* name : {"bridges", "malta", "bridges"})
                unlocks->Missions.push_back(crString(name));
            for (const char* name : {"spitfire3", "me1093", "spitfire3"})
                unlocks->Planes.push_back(crString(name));
        }
        else
            Make<cheatSequence>("global", "cheatSequence", "PressUnlocks");
        m_manager->ApplyPressUnlocks();
        EXPECT_EQ(Missions(), c.missions);
        EXPECT_EQ(m_manager->GetProfile()->GetUnlockedPlanes(), c.planes);
        // A press build's profile is never saved.
        EXPECT_TRUE(m_manager->IsReady());
    }
}

TEST_F(meProfileManagerRecords, DownloadedPlanesAreUnlockedOnceAndSaved)
{
    // One plane of each kind that matters: not downloadable, downloadable and new, downloadable
    // but already owned.
    const struct
    {
        const char* name;
        bool dlc;
    } planes[] = {{"spitfire", false}, {"p51", true}, {"me262", true}, {"owned", true}};
    for (const auto& plane : planes)
        Make<meTestPlaneRecord>("global/metagame/planes", "meTestPlaneRecord", plane.name)->isDLCPlane = plane.dlc;
    m_manager->GetProfile()->UnlockPlane("owned");
    twLogCapture log;
    // True means that at least one plane was new, which is also what requests the save.
    EXPECT_TRUE(m_manager->UnlockDLCPlanes());
    // The plane owned before stays first and is not repeated, the new ones follow in the order of
    // the folder, and "spitfire" is left out.
    EXPECT_EQ(m_manager->GetProfile()->GetUnlockedPlanes(), (std::vector<std::string>{"owned", "p51", "me262"}));
    // Checked before any Update, so the request must have come from the call itself.
    EXPECT_EQ(m_manager->GetState(), int32_t(mePlayerProfileManager::State_SaveRequested));
    EXPECT_EQ(Run(log), (std::vector<int>{0, 2, 3, 7, 0}));
    EXPECT_EQ(twReadFile(File()).size(), size_t(kFileBytes));
    // Nothing new: no save.
    EXPECT_FALSE(m_manager->UnlockDLCPlanes());
    EXPECT_TRUE(m_manager->IsReady());
    EXPECT_EQ(m_manager->GetProfile()->GetUnlockedPlanes().size(), 3u);
    // Neither in a press build, where unlocks change nothing.
    objects->Clear();
    // A plane that is not unlocked yet: outside a press build it would give true, so the false
    // below is due to the press build alone.
    Make<meTestPlaneRecord>("global/metagame/planes", "meTestPlaneRecord", "typhoon")->isDLCPlane = true;
    meGameState::GetInstance()->PressBuild = true;
    EXPECT_FALSE(m_manager->UnlockDLCPlanes());
    EXPECT_TRUE(m_manager->IsReady());
}

TEST_F(meProfileManagerRecords, TheAccountsPathIsUnderProfile)
{
    // The folder name is put behind "profile/"; setting another folder changes the last part only.
    EXPECT_EQ(m_manager->GetAccountsPath(), "profile/accounts");
    m_manager->SetAccountsFolder("stored");
    EXPECT_EQ(m_manager->GetAccountsPath(), "profile/stored");
}

// The start screen's cheat matcher over the codes of "global/cheats_win32", with the meta values
// the unlocks set.
class meCheatMatching : public meProfileManagerRecords
{
protected:
    void SetUp() override
    {
        meProfileManagerRecords::SetUp();
        // Set up on top of the record fixture and taken down in reverse; the reward manager made
        // here is destroyed by the parent's TearDown.
        fwDatabaseSet::CreateInstance();
        fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
        // Written in capitals on purpose: the matcher has to accept this as well as the "true" of
        // a later test.
        fwMetaValues::CreateInstance()->SetMetaValue("feSkipIntro", "TRUE");
        meRewardManager::CreateInstance();
    }
    void TearDown() override
    {
        fwMetaValues::DestroyInstance();
        fwRecordSetLinkerPool::DestroyInstance();
        fwDatabaseSet::DestroyInstance();
        meProfileManagerRecords::TearDown();
    }
    cheatSequence* Code(const char* name, cheatType type, std::initializer_list<const char*> inputs)
    {
        // The matcher looks for codes in this folder, so a code placed here takes part in every
        // check from then on.
        cheatSequence* code = Make<cheatSequence>("global/cheats_win32", "cheatSequence", name);
        code->CheatType = type;
        for (const char* input : inputs)
            code->InputSequence.push_back(crString(input));
        return code;
    }
    static std::vector<std::string> TrueUnlockValues()
    {
        std::vector<std::string> names;
        // Returns the names in this fixed order, and just those whose text is exactly "true". An
        // unlock that wrote the word in another case would not be listed.
        for (const char* name : {"feUnlockMissionsActivated", "feUnlockPlanesActivated", "feUnlockCheatsMenuActivated",
                                 "feUnlockMe1093Activated", "feUnlockSpitfireActivated"})
            if (std::string(fwMetaValues::GetInstance()->GetMetaValue(name)) == "true")
                names.emplace_back(name);
        return names;
    }
};

TEST_F(meCheatMatching, ACodeMatchesTheTailOfTheHistoryCaseBlindOnceUntilTheReset)
{
    // The code is shared by all the cases, which is why its Entered flag is cleared at the start
    // of each.
    cheatSequence* code = Code("menu", cheatType_UnlockCheatMenu, {"Up", "Up", "Down"});
    struct Case
    {
        const char* what;
        std::vector<const char*> inputs;
        bool entered;
    };
    // For Left, Down, Up, Up, Down the last three inputs are the code, so it matches. For Up,
    // Left, Up, Down the last three are Left, Up, Down, so it does not.
    const Case cases[] = {
        {"the code", {"Up", "Up", "Down"}, true},
        {"other case", {"up", "UP", "dOWN"}, true},
        {"the tail of a longer history", {"Left", "Down", "Up", "Up", "Down"}, true},
        {"another input between", {"Up", "Left", "Up", "Down"}, false},
        {"too short", {"Up", "Down"}, false},
        {"the wrong order", {"Down", "Up", "Up"}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        code->Entered = 0;
        meGameState::GetInstance()->EnableCheatsMenu = false;
        // A new matcher per case starts with an empty history, so inputs of the previous case
        // cannot complete the code.
        meCheatMatcher matcher;
        std::vector<int32_t> applied;
        // Gathers the results over all the inputs, so a code that fired twice or too early would
        // show up in the count.
        for (const char* input : c.inputs)
            for (int32_t type : matcher.CheckCheatSequences(input))
                applied.push_back(type);
        EXPECT_EQ(code->Entered, c.entered ? 1 : 0);
        EXPECT_EQ(applied.size(), c.entered ? 1u : 0u);
        EXPECT_EQ(meGameState::GetInstance()->EnableCheatsMenu, c.entered);
        // A match empties the history.
        if (c.entered)
        {
            EXPECT_TRUE(matcher.GetHistory().empty());
            // Entered again without a reset: nothing.
            for (const char* input : c.inputs)
                EXPECT_TRUE(matcher.CheckCheatSequences(input).empty());
            EXPECT_EQ(matcher.GetHistory().size(), c.inputs.size());
        }
    }
}

TEST_F(meCheatMatching, NothingIsMatchedBeforeTheIntroIsSkippedAndALongHistoryIsEmptied)
{
    Code("menu", cheatType_UnlockCheatMenu, {"Up", "Up", "Down"});
    // While this is not true, inputs are dropped and not stored; typing the code before the intro
    // is skipped leaves nothing to build on.
    fwMetaValues::GetInstance()->SetMetaValue("feSkipIntro", "false");
    meCheatMatcher matcher;
    for (const char* input : {"Up", "Up", "Down"})
        EXPECT_TRUE(matcher.CheckCheatSequences(input).empty());
    EXPECT_TRUE(matcher.GetHistory().empty());
    fwMetaValues::GetInstance()->SetMetaValue("feSkipIntro", "true");
    // The history may grow to exactly the limit. One input more empties it altogether, that input
    // included, and does not just push out the oldest.
    for (size_t i = 1; i <= meCheatMatcher::kHistoryLimit; ++i)
    {
        matcher.CheckCheatSequences("Left");
        EXPECT_EQ(matcher.GetHistory().size(), i);
    }
    matcher.CheckCheatSequences("Left");
    EXPECT_TRUE(matcher.GetHistory().empty());
}

TEST_F(meCheatMatching, EachTypeAppliesItsUnlockAndOnlyTheProgressCheatsBlockRewardsAndSaving)
{
    Make<meTestPlaneRecord>("global/metagame/planes", "meTestPlaneRecord", "spitfire1");
    Make<meTestPlaneRecord>("global/metagame/planes", "meTestPlaneRecord", "bf1091");
    // The mission is made with the plane test class too, as the check below needs nothing of it
    // but its name.
    Make<meTestPlaneRecord>("global/metagame/missions", "meTestPlaneRecord", "bridges");
    struct Case
    {
        cheatType type;
        // Whether the unlock gives progress; such an unlock blocks the rewards and switches saving
        // off.
        bool progress;
        const char* metaValue;
    };
    const Case cases[] = {
        {cheatType_UnlockMissions, true, "feUnlockMissionsActivated"},
        {cheatType_UnlockPlanes, true, "feUnlockPlanesActivated"},
        {cheatType_UnlockCheatMenu, true, "feUnlockCheatsMenuActivated"},
        {cheatType_UnlockSpitfire3, false, "feUnlockSpitfireActivated"},
        {cheatType_UnlockMe1093, false, "feUnlockMe1093Activated"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.metaValue);
        *m_manager->GetProfile() = mePlayerProfile();
        // Rewards and saving are put back before each unlock, as a progress cheat of an earlier
        // case would have left them changed.
        meRewardManager::GetInstance()->SetBlocked(false);
        sgSaveManager::GetInstance()->SetEnabled(true);
        // The previous unlock's meta value is turned off by this one.
        fwMetaValues::GetInstance()->SetMetaValue("feUnlockPlanesActivated", "true");
        meCheat_ApplyUnlock(c.type);
        EXPECT_EQ(meRewardManager::GetInstance()->IsBlocked(), c.progress);
        EXPECT_EQ(sgSaveManager::GetInstance()->IsEnabled(), !c.progress);
        // Comparing the whole list proves both sides: the new value is on and no other one has
        // stayed on.
        EXPECT_EQ(TrueUnlockValues(), std::vector<std::string>{c.metaValue});
    }
    const mePlayerProfile& profile = *m_manager->GetProfile();
    // The profile was made new before the last case, so it holds the one plane of that unlock,
    // although no such record is in the planes folder.
    EXPECT_EQ(profile.GetUnlockedPlanes(), std::vector<std::string>{"me1093"});
    *m_manager->GetProfile() = mePlayerProfile();
    meCheat_ApplyUnlock(cheatType_UnlockPlanes);
    // Here the names do come from the folder, in the order in which the records were added.
    EXPECT_EQ(m_manager->GetProfile()->GetUnlockedPlanes(), (std::vector<std::string>{"spitfire1", "bf1091"}));
    meCheat_ApplyUnlock(cheatType_UnlockMissions);
    EXPECT_TRUE(m_manager->GetProfile()->IsMissionCompleted("bridges"));
}

// The demo data's code of "global/cheats_win32", typed after other inputs, opens the cheat menu.
TEST_F(meCheatMatching, TheDemoCodeTypedIntoTheMatcherUnlocksTheCheatMenu)
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    // Stops here when the variable is not set, as building a string from null is undefined.
    ASSERT_NE(source, nullptr);
    // The code file read as text and parsed into its folder.
    std::ifstream file(std::string(source) + "/data/databases/global/cheats_win32/DemoCheatMenu.db.xml");
    ASSERT_TRUE(file.good());
    // The brackets around the first iterator are needed: without them the line would declare a
    // function instead of a string.
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    dbFolder* codes = objects->GetRootFolder()->CreateFolderPath("global/cheats_win32");
    ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(types, codes, text.c_str()));
    auto* code = static_cast<cheatSequence*>(objects->FindObjectByPath("global/cheats_win32/DemoCheatMenu"));
    ASSERT_NE(code, nullptr);
    // The cast above does not check the type, so this has to hold before the code's own fields are
    // read.
    ASSERT_EQ(code->GetObjectType(), cheatSequence::GetStaticObjectType());
    meRewardManager::GetInstance()->SetBlocked(false);
    meCheatMatcher matcher;
    std::vector<int32_t> applied;
    for (const char* input : {"Down", "Up", "Up", "Down", "Down", "Left", "Right", "Left", "Right"})
    {
        // Looks at the result of the inputs so far. With nine inputs it must still be empty before
        // the ninth, so the code may fire on the last one and not sooner.
        EXPECT_TRUE(applied.empty()) << input;
        applied = matcher.CheckCheatSequences(input);
    }
    // The ninth input's result is checked after the loop, since the check inside comes before each
    // input.
    EXPECT_EQ(applied, std::vector<int32_t>{cheatType_UnlockCheatMenu});
    EXPECT_EQ(code->Entered, 1);
    EXPECT_TRUE(meGameState::GetInstance()->EnableCheatsMenu);
    EXPECT_EQ(TrueUnlockValues(), std::vector<std::string>{"feUnlockCheatsMenuActivated"});
    EXPECT_TRUE(meRewardManager::GetInstance()->IsBlocked());
}

TEST_F(meCheatMatching, UnlockSpitfire3WithTheSpitfireOwnedLeavesNoUnlockValueTrue)
{
    m_manager->GetProfile()->UnlockPlane("spitfire3");
    // A value left on by an earlier unlock, which has to go off even though this unlock brings
    // nothing new.
    fwMetaValues::GetInstance()->SetMetaValue("feUnlockMissionsActivated", "true");
    Code("spitfire", cheatType_UnlockSpitfire3, {"A", "B"});
    meCheatMatcher matcher;
    matcher.CheckCheatSequences("a");
    // The match is still reported with its type, although the plane is already owned.
    EXPECT_EQ(matcher.CheckCheatSequences("b"), std::vector<int32_t>{cheatType_UnlockSpitfire3});
    EXPECT_TRUE(TrueUnlockValues().empty());
    // The plane stays in the list once; the unlock adds no second entry.
    EXPECT_EQ(m_manager->GetProfile()->GetUnlockedPlanes(), std::vector<std::string>{"spitfire3"});
}
} // namespace mePlayerProfileManagerTest
