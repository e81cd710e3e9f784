// The checkpoint image without a mission: the script block's size, the file form written and read
// back, damaged files refused with one log line, the header's checks against the running mission
// and the manager's states.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "Database/DB_TreeFixture.h"
#include "Core/CO_TestFramework.h"
#include "Metagame/Simulation/ME_Checkpoint.h"
#include "Metagame/Simulation/ME_CheckpointManager.h"
#include "Metagame/State/ME_GameState.h"
#include "TW_TestSupport.h"

namespace
{
// A checkpoint file built word by word: two entities (the second without components) and the
// five blocks, the script text ending in 0 inside its block.
struct FileBuilder
{
    std::vector<uint8_t> bytes;

    // Appends the least significant byte first: 0x1234ABCD goes in as CD AB 34 12, whatever the
    // byte order of the machine.
    void Word(uint32_t word)
    {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(uint8_t(word >> shift));
    }
    void Bytes(const std::string& text) { bytes.insert(bytes.end(), text.begin(), text.end()); }

    // Returns 129 bytes: a header of 12, 37 for entity 0 (32 and its five component bytes), 32 for
    // entity 1, and 48 for the blocks (five size words and 28 bytes). The damage test's offsets
    // rest on this layout, so a field added here moves them.
    static std::vector<uint8_t> Valid(uint32_t version = 1, uint32_t fingerprint = 0x1234ABCD)
    {
        FileBuilder file;
        file.Word(version);
        file.Word(fingerprint);
        file.Word(2);
        // Entity 0: type 3, five component bytes, flags 0x80, health 75.5, words 3, -1, 1.
        file.Word(0);
        file.Word(3);
        file.Word(5);
        file.Bytes("ABCDE");
        file.Word(0x80);
        file.Word(0x42970000); // 75.5f
        file.Word(3);
        file.Word(0xFFFFFFFF);
        file.Word(1);
        // Entity 1: no components.
        file.Word(1);
        file.Word(7);
        file.Word(0);
        file.Word(0x08);
        file.Word(0);
        file.Word(7);
        file.Word(0xFFFFFFFF);
        file.Word(0);
        const char* blocks[] = {"generic", "", "x = 1\n\0\0", "tables", "mission"};
        // The sizes are given apart because the script text holds zeros: strlen would stop at 6
        // where the block has 8 bytes.
        const uint32_t sizes[] = {7, 0, 8, 6, 7};
        for (int i = 0; i < 5; ++i)
        {
            file.Word(sizes[i]);
            file.bytes.insert(file.bytes.end(), blocks[i], blocks[i] + sizes[i]);
        }
        return file.bytes;
    }
};

std::vector<uint8_t> FileOf(const meCheckpoint& checkpoint)
{
    // The buffer is sized from GetFileSize first, as WriteFileBytes is given only a pointer and no
    // length to stop at.
    std::vector<uint8_t> bytes(checkpoint.GetFileSize());
    checkpoint.WriteFileBytes(bytes.data());
    return bytes;
}

// Overwrites four bytes in place, in the order FileBuilder::Word uses. The index is not checked,
// so at + 3 must lie inside the vector.
void PutWordAt(std::vector<uint8_t>& bytes, size_t at, uint32_t word)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes[at + size_t(shift / 8)] = uint8_t(word >> shift);
}

TEST(meCheckpointTest, TheScriptBlockTakesTheSizePlusOneRoundedDownToThirtyTwoAndThirtyTwoMore)
{
    struct Case
    {
        uint32_t scriptSize;
        uint32_t taken;
    };
    // The size is n + 1 rounded down to a multiple of 32, plus 32. For 30, 31 goes down to 0 and
    // gives 32; for 31, 32 stays and gives 64; for 1000, 1001 goes down to 992 and gives 1024.
    const Case cases[] = {{0, 32}, {30, 32}, {31, 64}, {40, 64}, {63, 96}, {1000, 1024}};
    meCheckpoint checkpoint;
    for (const Case& c : cases)
    {
        // One checkpoint serves all cases, so without the reset the used size would add up over
        // them.
        checkpoint.Reset();
        checkpoint.AddScriptSize(c.scriptSize);
        char* block = checkpoint.GetScriptBlock();
        EXPECT_EQ(checkpoint.GetUsed(), c.taken) << c.scriptSize;
        EXPECT_EQ(checkpoint.GetBlockSize(meCheckpointBlock_Script), c.taken) << c.scriptSize;
        // Asked again, the same block and nothing more taken.
        EXPECT_EQ(checkpoint.GetScriptBlock(), block);
        EXPECT_EQ(checkpoint.GetUsed(), c.taken);
        // The last byte taken is zero, so a text of the size asked for is ended inside its block.
        EXPECT_EQ(block[c.taken - 1], '\0');
    }
}

TEST(meCheckpointTest, AFileReadsIntoTheImageAndWritesBackTheSameBytes)
{
    const std::vector<uint8_t> file = FileBuilder::Valid();
    meCheckpoint checkpoint;
    ASSERT_TRUE(checkpoint.ReadFileBytes(file.data(), file.size()));
    EXPECT_EQ(checkpoint.GetVersion(), 1u);
    EXPECT_EQ(checkpoint.GetFingerprint(), 0x1234ABCDu);
    ASSERT_EQ(checkpoint.GetEntityCount(), 2u);
    const meCheckpointEntityRecord& first = *checkpoint.GetRecord(0);
    EXPECT_EQ(first.type, 3u);
    EXPECT_EQ(first.flags, 0x80u);
    EXPECT_FLOAT_EQ(first.health, 75.5f);
    EXPECT_EQ(first.words[1], 0xFFFFFFFFu);
    ASSERT_EQ(first.componentSize, 5u);
    EXPECT_EQ(std::memcmp(checkpoint.GetComponentData(first), "ABCDE", 5), 0);
    EXPECT_EQ(checkpoint.GetRecord(1)->componentSize, 0u);
    EXPECT_EQ(checkpoint.GetRecord(2), nullptr);
    EXPECT_EQ(checkpoint.GetBlockSize(meCheckpointBlock_JobResults), 0u);
    // The block's two trailing zeros let it be read as a C string; the mission block below has
    // none, so its length is given.
    EXPECT_STREQ(reinterpret_cast<const char*>(checkpoint.GetBlock(meCheckpointBlock_Script)), "x = 1\n");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(checkpoint.GetBlock(meCheckpointBlock_Mission)), 7), "mission");
    const std::vector<uint8_t> back = FileOf(checkpoint);
    ASSERT_EQ(back.size(), file.size());
    for (size_t i = 0; i < file.size(); ++i)
        ASSERT_EQ(back[i], file[i]) << "byte " << i;
}

TEST(meCheckpointTest, TheFileIsWrittenBesideTheProfileAndReadsBack)
{
    twScopedTempDir home;
    const char* previous = std::getenv("XDG_DATA_HOME");
    // Copied at once, because the setenv below may invalidate the pointer that getenv returned.
    const std::string kept = previous != nullptr ? previous : "";
    setenv("XDG_DATA_HOME", home.Path().c_str(), 1);
    const std::vector<uint8_t> file = FileBuilder::Valid();
    meCheckpoint written;
    ASSERT_TRUE(written.ReadFileBytes(file.data(), file.size()));
    const uint32_t used = written.GetUsed();
    EXPECT_TRUE(written.WriteToFile(meCheckpointManager::kFileName));
    // The bytes lent for the file are given back.
    EXPECT_EQ(written.GetUsed(), used);
    const std::string path = home.Path() + "/Tarnwing2/checkpoint.bcpdata";
    EXPECT_EQ(meCheckpoint_GetFilePath(meCheckpointManager::kFileName), path);
    const std::string onDisk = twReadFile(path);
    // The disk holds the same 129 bytes as the form in memory, with nothing added in front or
    // behind.
    EXPECT_EQ(std::vector<uint8_t>(onDisk.begin(), onDisk.end()), file);
    meCheckpoint read;
    EXPECT_TRUE(read.ReadFromFile(meCheckpointManager::kFileName));
    EXPECT_EQ(FileOf(read), file);
    {
        twLogCapture capture;
        EXPECT_FALSE(read.ReadFromFile("missing.bcpdata"));
        EXPECT_EQ(capture.Take().size(), 1u);
    }
    // The image held two entities before the missing file was asked for: a failed read empties it
    // instead of keeping the old contents.
    EXPECT_EQ(read.GetEntityCount(), 0u);
    // An unset variable and an empty one differ, so a variable that was not there is removed
    // instead of being set to an empty string.
    if (previous != nullptr)
        setenv("XDG_DATA_HOME", kept.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST(meCheckpointTest, DamagedFilesAreRefusedWithOneLogLineAndLeaveNoCheckpoint)
{
    const std::vector<uint8_t> valid = FileBuilder::Valid();
    // Offsets into the valid file: entity 0's component size, entity 1's id, the generic block's
    // size, the script block's size.
    constexpr size_t kFirstComponentSize = 20;
    // Entity 1 starts at 49: the 12 header bytes, entity 0's three words, its five component bytes
    // and its five closing words. From there the generic size is at 81 and the script size at 96.
    constexpr size_t kSecondId = 12 + 12 + 5 + 20;
    constexpr size_t kGenericSize = kSecondId + 32;
    constexpr size_t kScriptSize = kGenericSize + 4 + 7 + 4;
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* line;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, "Checkpoint file refused: it is shorter than its header\n"});
    cases.push_back({"wrong version", FileBuilder::Valid(2), "Checkpoint version mismatch\n"});
    cases.push_back({"version 0", FileBuilder::Valid(0), "Checkpoint version mismatch\n"});
    std::vector<uint8_t> bytes = valid;
    PutWordAt(bytes, 8, 0x10000000);
    cases.push_back({"entity count past the file", bytes, "Checkpoint file refused: its entity count passes the file's end\n"});
    bytes = valid;
    // The component bytes start at 24. Added in 32 bits, 24 + 0xFFFFFFF0 wraps to 8, which looks
    // like a place inside the file, so the value also tests the reader's arithmetic.
    PutWordAt(bytes, kFirstComponentSize, 0xFFFFFFF0);
    cases.push_back({"component size past the file", bytes,
                     "Checkpoint file refused: an entity's component size passes the file's end\n"});
    bytes = valid;
    PutWordAt(bytes, kSecondId, 5);
    cases.push_back({"records out of order", bytes, "Checkpoint file refused: its entity records are out of order\n"});
    bytes = valid;
    PutWordAt(bytes, kGenericSize, 0x7FFFFFFF);
    cases.push_back({"block size past the file", bytes, "Checkpoint file refused: a block's size passes the file's end\n"});
    bytes = valid;
    // Both trailing zeros are overwritten, bytes 106 and 107 of the file; one left alone would
    // still end the text inside the block.
    bytes[kScriptSize + 4 + 6] = 'y';
    bytes[kScriptSize + 4 + 7] = 'z';
    cases.push_back({"script text without its end", bytes,
                     "Checkpoint file refused: its script text does not end inside its block\n"});
    bytes = valid;
    bytes.push_back(0);
    cases.push_back({"a byte past the end", bytes, "Checkpoint file refused: it holds bytes past its last block\n"});
    // Every cut of the valid file.
    for (size_t length = 1; length < valid.size(); ++length)
        cases.push_back({"truncated", std::vector<uint8_t>(valid.begin(), valid.begin() + std::ptrdiff_t(length)), nullptr});
    // Random bytes, and random bytes behind a good header.
    std::mt19937 random(149);
    // The generator has a fixed seed and std::mt19937 gives the same sequence with every standard
    // library, so a failing case comes back on the next run.
    for (int i = 0; i < 200; ++i)
    {
        std::vector<uint8_t> noise(size_t(random() % 300));
        for (uint8_t& byte : noise)
            byte = uint8_t(random());
        // Odd rounds take the valid version, fingerprint and entity count, so their noise gets
        // past the header and is read as records. Fewer than 12 bytes could not hold the copy.
        if (i % 2 == 1 && noise.size() >= 12)
            std::copy(valid.begin(), valid.begin() + 12, noise.begin());
        cases.push_back({"random", noise, nullptr});
    }

    // Many cases log the same text, the two version cases for example, and the count below needs a
    // line from each.
    twReportEveryRepeat everyRepeat;
    meCheckpoint checkpoint;
    for (const Case& c : cases)
    {
        // A good file first, so that a refusal must take it away.
        ASSERT_TRUE(checkpoint.ReadFileBytes(valid.data(), valid.size()));
        // Made after the good read, so the lines counted belong to the refusal alone.
        twLogCapture capture;
        EXPECT_FALSE(checkpoint.ReadFileBytes(c.bytes.data(), c.bytes.size())) << c.what << " " << c.bytes.size();
        const std::vector<std::string> lines = capture.Take();
        ASSERT_EQ(lines.size(), 1u) << c.what << " " << c.bytes.size();
        // The cuts and the noise have no expected text: which check refuses them depends on where
        // the bytes go wrong.
        if (c.line != nullptr)
        {
            EXPECT_NE(lines[0].find(c.line), std::string::npos) << c.what << ": " << lines[0];
        }
        EXPECT_EQ(checkpoint.GetEntityCount(), 0u) << c.what;
        EXPECT_EQ(checkpoint.GetVersion(), 0u) << c.what;
        EXPECT_EQ(checkpoint.GetUsed(), 0u) << c.what;
    }
}

TEST(meCheckpointTest, TheHeaderIsCheckedAgainstTheRunningMissionWithThePartsTexts)
{
    const std::vector<uint8_t> file = FileBuilder::Valid();
    meCheckpoint checkpoint;
    ASSERT_TRUE(checkpoint.ReadFileBytes(file.data(), file.size()));
    struct Case
    {
        uint32_t fingerprint;
        uint32_t entities;
        const char* line;
    };
    // A null line stands for acceptance, and the expected return value is derived from it. The
    // other two cases change one value each, so a single check has to refuse them.
    const Case cases[] = {
        {0x1234ABCD, 2, nullptr},
        {0x1234ABCE, 2, "Checkpoint was saved using different level/misison data\n"},
        {0x1234ABCD, 3, "Checkpoint contains a differing number of entities\n\n"},
    };
    twReportEveryRepeat everyRepeat;
    for (const Case& c : cases)
    {
        twLogCapture capture;
        EXPECT_EQ(checkpoint.ValidateHeader(c.fingerprint, c.entities), c.line == nullptr);
        const std::vector<std::string> lines = capture.Take();
        if (c.line == nullptr)
        {
            EXPECT_TRUE(lines.empty());
        }
        else
        {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(c.line), std::string::npos) << lines[0];
        }
    }
    // An image that was never filled has no valid version, so it is refused even when the running
    // mission offers zeros for both other values.
    meCheckpoint empty;
    twLogCapture capture;
    EXPECT_FALSE(empty.ValidateHeader(0, 0));
    EXPECT_NE(capture.Text().find("Checkpoint version mismatch\n"), std::string::npos);
}

class meCheckpointManagerTest : public tdbFixture
{
protected:
    void SetUp() override
    {
        // The database fixture comes up first and goes down last; the game state and the manager
        // live inside its span.
        tdbFixture::SetUp();
        state = meGameState::CreateInstance();
        manager = meCheckpointManager::CreateInstance();
    }
    void TearDown() override
    {
        meCheckpointManager::DestroyInstance();
        // One test of this fixture creates it; destroying it here keeps its state from reaching
        // the next test.
        aiAceKillZoneManager::DestroyInstance();
        meGameState::DestroyInstance();
        tdbFixture::TearDown();
    }
    meGameState* state = nullptr;
    meCheckpointManager* manager = nullptr;
};

TEST_F(meCheckpointManagerTest, ARestartWithoutACheckpointRestartsTheMission)
{
    EXPECT_FALSE(manager->HasCheckpoint());
    // With no image to restore, the call asks the game state for request 2, the mission's restart,
    // and the manager does not leave Idle.
    manager->RestartFromCheckpoint(false);
    EXPECT_EQ(state->GetRestartRequest(), 2);
    EXPECT_EQ(manager->GetState(), meCheckpointState_Idle);
}

TEST_F(meCheckpointManagerTest, InitArmsOnceTheAceKillModeIsIdle)
{
    // No ace kill manager has been created yet, so Init arms the save at once.
    manager->Init(true);
    EXPECT_TRUE(manager->GetFileOutput());
    EXPECT_EQ(manager->GetState(), meCheckpointState_Requested);
    aiAceKillZoneManager* aceKill = aiAceKillZoneManager::CreateInstance();
    aceKill->state = 2;
    ASSERT_FALSE(aceKill->IsIdle());
    // With the mode busy, Init only notes the request. Update looks again on each call and
    // promotes it to Requested when the mode is idle.
    manager->Init(false);
    EXPECT_EQ(manager->GetState(), meCheckpointState_RequestedAceKill);
    manager->Update();
    EXPECT_EQ(manager->GetState(), meCheckpointState_RequestedAceKill);
    aceKill->state = 0;
    manager->Update();
    EXPECT_EQ(manager->GetState(), meCheckpointState_Requested);
}

TEST_F(meCheckpointManagerTest, AScriptTextCutShortIsNoCheckpoint)
{
    manager->ResetImage();
    manager->SetLuaReservedSize(4);
    // Eight characters do not fit the four reserved. The refusal still counts when the save is
    // made, which is why it yields no checkpoint.
    EXPECT_FALSE(manager->AppendLuaText("too long", 8));
    manager->RequestSave();
    manager->Update();
    EXPECT_FALSE(manager->HasCheckpoint());
    EXPECT_EQ(manager->GetState(), meCheckpointState_Idle);
    // A complete text without a mission is a checkpoint of nothing but that text.
    manager->ResetImage();
    // Five characters fit a reserve of exactly five; the terminating zero need not be counted, as
    // the string comparison at the end shows.
    manager->SetLuaReservedSize(5);
    EXPECT_TRUE(manager->AppendLuaText("a = 1", 5));
    manager->RequestSave();
    manager->Update();
    EXPECT_TRUE(manager->HasCheckpoint());
    EXPECT_STREQ(reinterpret_cast<const char*>(manager->GetCheckpoint().GetBlock(meCheckpointBlock_Script)), "a = 1");
}

// The focus object asks for the restore on every frame its restart request stands: a refused image
// (here: no mission running) is reported once, dropped, and the mission restarts from its start.
TEST_F(meCheckpointManagerTest, ARefusedRestoreIsReportedOnceAndRestartsTheMission)
{
    manager->ResetImage();
    manager->SetLuaReservedSize(5);
    ASSERT_TRUE(manager->AppendLuaText("a = 1", 5));
    manager->RequestSave();
    manager->Update();
    ASSERT_TRUE(manager->HasCheckpoint());

    state->SetRestartRequest(1);
    twLogCapture capture;
    int restores = 0;
    // Frame 0 starts the restore, and its Update refuses it, drops the image and changes the
    // request to 2. Frames 1 to 4 then skip the branch, so restores and refusals both stop at 1.
    for (int frame = 0; frame < 5; ++frame)
    {
        if (state->GetRestartRequest() == 1)
        {
            manager->RestartFromCheckpoint(false);
            // Read before Update, while the restore is still pending.
            restores += manager->IsRestoring() ? 1 : 0;
        }
        manager->Update();
    }
    EXPECT_EQ(restores, 1);
    size_t refusals = 0;
    for (const std::string& line : capture.Take())
        refusals += line.find("Checkpoint restore refused") != std::string::npos ? 1 : 0;
    EXPECT_EQ(refusals, 1u);
    EXPECT_FALSE(manager->HasCheckpoint());
    EXPECT_EQ(state->GetRestartRequest(), 2);
    EXPECT_EQ(manager->GetState(), meCheckpointState_Idle);
}

// A checkpoint file that cannot be read restarts the mission and leaves the checkpoint in memory.
TEST_F(meCheckpointManagerTest, AnUnreadableCheckpointFileRestartsTheMissionAndKeepsTheImage)
{
    twScopedTempDir home;
    const char* previous = std::getenv("XDG_DATA_HOME");
    const std::string kept = previous != nullptr ? previous : "";
    // The directory is new and holds no checkpoint file, so the read is bound to fail.
    setenv("XDG_DATA_HOME", home.Path().c_str(), 1);

    manager->ResetImage();
    manager->SetLuaReservedSize(5);
    ASSERT_TRUE(manager->AppendLuaText("a = 1", 5));
    manager->RequestSave();
    manager->Update();
    ASSERT_TRUE(manager->HasCheckpoint());
    {
        twLogCapture capture;
        // Passing true asks for the image in the file; the tests above pass false to use the one
        // in memory.
        manager->RestartFromCheckpoint(true);
        manager->Update();
        EXPECT_NE(capture.Text().find("Checkpoint restore refused (file)"), std::string::npos);
    }
    EXPECT_TRUE(manager->HasCheckpoint());
    EXPECT_EQ(state->GetRestartRequest(), 2);

    if (previous != nullptr)
        setenv("XDG_DATA_HOME", kept.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}
} // namespace

// An autotest script's restarts ask the game state as the pause menu's "restartCheckpoint" and
// "restartMission" do (the in-game update acts on the request); the checkpoint's needs the
// checkpoint manager.
TEST_F(meCheckpointManagerTest, AutotestRestartsAskTheGameStateAsThePauseMenuDoes)
{
    struct Case
    {
        const char* script;
        bool manager;
        int32_t request;
    };
    // Request 0 means nothing was asked: a checkpoint restart without the manager leaves the state
    // alone, while a mission restart needs no manager.
    const Case cases[] = {{"RestartMission()", true, 2},
                          {"RestartMission()", false, 2},
                          {"RestartMissionFromCheckpoint()", true, 1},
                          {"RestartMissionFromCheckpoint()", false, 0}};
    twScopedTempDir directory;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.script) + (c.manager ? " with" : " without") + " the checkpoint manager");
        // The manager is destroyed for the second case, made anew for the third and destroyed for
        // the fourth. The fixture's own pointer is stale after the first destruction, so code here
        // must go through GetInstance.
        if (!c.manager)
            meCheckpointManager::DestroyInstance();
        else if (meCheckpointManager::GetInstance() == nullptr)
            meCheckpointManager::CreateInstance();
        // Without this the 2 left by the first case would pass for the second one's result.
        state->SetRestartRequest(0);
        coTestFramework::CreateInstance();
        ASSERT_TRUE(coTestFramework::GetInstance()->BeginReport("report.html"));
        std::FILE* file = std::fopen("restart.lua", "wb");
        ASSERT_NE(file, nullptr);
        std::fputs(c.script, file);
        // Closed before the script runs, as the text may lie in the stream's buffer until then.
        std::fclose(file);
        coTestFramework::GetInstance()->RunTestScript("restart.lua");
        coTestFramework::GetInstance()->EndReport();
        coTestFramework::GetInstance()->UninstallHooks();
        coTestFramework::DestroyInstance();
        EXPECT_EQ(state->GetRestartRequest(), c.request);
        // Nothing is restored before the update acts.
        if (meCheckpointManager* checkpoints = meCheckpointManager::GetInstance())
        {
            EXPECT_EQ(checkpoints->GetState(), meCheckpointState_Idle);
        }
    }
}
