// The save service: the file it writes, what each operation does to the descriptor and the
// folders, the once-reported status, storage switched off, and saves that a kill cannot tear.
#include "StandardGame/SG_SaveManager.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TW_ChildProcess.h"
#include "TW_TestSupport.h"


namespace sgSaveManagerTest
{
// Runs save, load, probe and delete against a temporary data home and checks the resulting files
// with plain file calls. The fixture points XDG_DATA_HOME at that folder and fills a descriptor
// with pointers to its own summary and data buffers, which the operations write out or fill. Each
// outcome shows twice: as the result of Execute and as a status that falls back to idle once read.
// The last part starts a second process that saves without end, kills it at a random moment and
// checks that the file left behind is one whole generation.
constexpr uint32_t kDataLength = 32768;
// The summary takes bytes 0 to 7 and the data block the rest, 32776 in all, so data byte n is file
// byte 8 + n.
constexpr uint32_t kFileLength = 8 + kDataLength;

bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

off_t SizeOf(const std::string& path)
{
    struct stat info;
    // A missing file gives -1, which keeps it apart from an empty one.
    return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// Reads the word low byte first: 0c 00 00 00 gives 12. The cast to uint8_t keeps a char of 0x80 or
// more from being sign-extended over the higher bytes. The caller must make sure that offset + 4
// bytes are there.
uint32_t WordAt(const std::string& bytes, size_t offset)
{
    uint32_t word = 0;
    for (size_t i = 0; i < 4; ++i)
        word |= uint32_t(uint8_t(bytes[offset + i])) << (8 * i);
    return word;
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary: it truncates an existing file and closes at the end of the
    // statement, so the bytes are in place for the next operation.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// The descriptor as the profile client makes it: an 8-byte summary whose first word is the
// version 12, a cleared 32768-byte data block.
class SgSave : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The value is copied because setenv may invalidate the pointer from getenv. The flag
        // beside it tells an unset variable from an empty one, so TearDown can restore either.
        m_previous = getenv("XDG_DATA_HOME") != nullptr ? getenv("XDG_DATA_HOME") : "";
        m_hadPrevious = getenv("XDG_DATA_HOME") != nullptr;
        setenv("XDG_DATA_HOME", m_home.Path().c_str(), 1);
        // Asked for 4 with true, the buffer reports a length of 8, which the first test checks;
        // the data block below, with false, keeps the length asked for.
        m_summary.Init(nullptr, 4, true);
        m_summary.Clear();
        m_summary.GetData()[0] = 12;
        m_data.Init(nullptr, kDataLength, false);
        m_data.Clear();
        m_descriptor.fileName = "TRWSAVE.DAT";
        m_descriptor.title = "Title";
        m_descriptor.vendorFolder = "Vendor";
        // The descriptor holds bare pointers into the fixture's buffers, so a load or probe shows
        // up directly in m_summary and m_data, and both must outlive its use.
        m_descriptor.summary = m_summary.GetData();
        m_descriptor.summaryLength = m_summary.GetLength();
        m_descriptor.data = &m_data;
    }

    void TearDown() override
    {
        if (m_hadPrevious)
            setenv("XDG_DATA_HOME", m_previous.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }

    std::string Folder() const { return m_home.Path() + "/Tarnwing2/Vendor/Title"; }
    std::string File() const { return Folder() + "/TRWSAVE.DAT"; }

    twScopedTempDir m_home;
    std::string m_previous;
    bool m_hadPrevious = false;
    sgSaveBuffer m_summary;
    sgSaveBuffer m_data;
    sgSaveDescriptor m_descriptor;
    sgSaveManager m_manager;
};

TEST_F(SgSave, AFreshSaveIsTheSummaryThenTheDataBlockEndingInItsByteSum)
{
    // The two bytes above 0x7f make a sum over signed chars differ from the expected one. sizeof
    // also counts the closing zero.
    const char text[] = "profile bytes \xff\xfe";
    std::memcpy(m_data.GetData(), text, sizeof(text));
    EXPECT_EQ(sgSaveManager::GetInstance(), &m_manager);
    EXPECT_EQ(m_descriptor.summaryLength, 8u);
    ASSERT_TRUE(m_manager.Execute(sgSaveOperation_Save, m_descriptor));
    EXPECT_EQ(m_manager.GetStatus(), sgSaveStatus_Done);
    // The first read took the outcome, so the second finds the manager idle.
    EXPECT_EQ(m_manager.GetStatus(), sgSaveStatus_Idle);

    const std::string bytes = twReadFile(File());
    ASSERT_EQ(bytes.size(), size_t(kFileLength));
    EXPECT_EQ(WordAt(bytes, 0), 12u);
    // The sum leaves out the summary and the last four bytes, where it is stored itself. At most
    // it reaches 32764 x 255 = 8354820, so it cannot overflow.
    uint32_t sum = 0;
    for (size_t i = 8; i < kFileLength - 4; ++i)
        sum += uint8_t(bytes[i]);
    EXPECT_EQ(WordAt(bytes, kFileLength - 4), sum);
    EXPECT_EQ(bytes.compare(8, sizeof(text), std::string(text, sizeof(text))), 0);
    // Holds without a load, so the save also put the sum into the buffer in memory.
    EXPECT_TRUE(m_data.VerifyChecksum());
    // Flipping the lowest bit shifts the sum by one, while the stored word stays as it was.
    m_data.GetData()[100] ^= 1;
    EXPECT_FALSE(m_data.VerifyChecksum());
    // Only the save file is left in its folder: no temporary and no lock file.
    EXPECT_EQ(twCountEntries(Folder()), 1);
}

TEST_F(SgSave, ALoadReadsBackWhatWasSavedAndAShortFileFails)
{
    m_data.GetData()[0] = 0x5a;
    // The last byte before the four of the checksum; together with byte 0 it marks both ends of
    // the payload.
    m_data.GetData()[kDataLength - 5] = 0xa5;
    ASSERT_TRUE(m_manager.Execute(sgSaveOperation_Save, m_descriptor));
    // Both buffers are wiped, so the values checked after the load can only come from the file.
    m_data.Clear();
    m_summary.Clear();
    ASSERT_TRUE(m_manager.Execute(sgSaveOperation_Load, m_descriptor));
    EXPECT_EQ(m_manager.GetStatus(), sgSaveStatus_Done);
    EXPECT_EQ(m_summary.GetData()[0], 12);
    EXPECT_EQ(m_data.GetData()[0], 0x5a);
    EXPECT_EQ(m_data.GetData()[kDataLength - 5], 0xa5);
    EXPECT_TRUE(m_data.VerifyChecksum());

    const std::string whole = twReadFile(File());
    // One byte short is enough to fail the load.
    WriteBytes(File(), whole.substr(0, kFileLength - 1));
    EXPECT_FALSE(m_manager.Execute(sgSaveOperation_Load, m_descriptor));
    EXPECT_EQ(m_manager.GetStatus(), sgSaveStatus_Failed);
    EXPECT_EQ(m_manager.GetStatus(), sgSaveStatus_Idle);

    // A longer file: the load takes its first bytes, and the next save leaves no tail.
    WriteBytes(File(), whole + "tail");
    EXPECT_TRUE(m_manager.Execute(sgSaveOperation_Load, m_descriptor));
    EXPECT_TRUE(m_manager.Execute(sgSaveOperation_Save, m_descriptor));
    EXPECT_EQ(SizeOf(File()), off_t(kFileLength));

    unlink(File().c_str());
    EXPECT_FALSE(m_manager.Execute(sgSaveOperation_Load, m_descriptor));
}

TEST_F(SgSave, AProbeSetsExistsAndReadsTheSummary)
{
    // Missing: done, exists false, the summary untouched, the folders made.
    m_descriptor.exists = 1;
    m_summary.GetData()[1] = 0x77;
    EXPECT_TRUE(m_manager.Execute(sgSaveOperation_Probe, m_descriptor));
    EXPECT_EQ(m_manager.GetStatus(), sgSaveStatus_Done);
    EXPECT_EQ(m_descriptor.exists, 0);
    EXPECT_EQ(m_summary.GetData()[1], 0x77);
    EXPECT_TRUE(Exists(Folder()));

    // Puts the 0x77 into the file too, so after the clear the probe has to bring it back.
    ASSERT_TRUE(m_manager.Execute(sgSaveOperation_Save, m_descriptor));
    m_summary.Clear();
    EXPECT_TRUE(m_manager.Execute(sgSaveOperation_Probe, m_descriptor));
    EXPECT_EQ(m_descriptor.exists, 1);
    EXPECT_EQ(m_summary.GetData()[0], 12);
    EXPECT_EQ(m_summary.GetData()[1], 0x77);

    // A file shorter than the summary: failed, but it exists.
    WriteBytes(File(), "abc");
    m_descriptor.exists = 0;
    EXPECT_FALSE(m_manager.Execute(sgSaveOperation_Probe, m_descriptor));
    EXPECT_EQ(m_manager.GetStatus(), sgSaveStatus_Failed);
    EXPECT_EQ(m_descriptor.exists, 1);
}

// The second delete finds nothing to remove and must report the system's own error number in the
// log.
TEST_F(SgSave, DeletingAMissingFileFailsWithItsErrorCode)
{
    ASSERT_TRUE(m_manager.Execute(sgSaveOperation_Save, m_descriptor));
    EXPECT_TRUE(m_manager.Execute(sgSaveOperation_Delete, m_descriptor));
    EXPECT_EQ(m_manager.GetStatus(), sgSaveStatus_Done);
    EXPECT_FALSE(Exists(File()));

    twReportEveryRepeat every;
    twLogCapture log;
    EXPECT_FALSE(m_manager.Execute(sgSaveOperation_Delete, m_descriptor));
    EXPECT_EQ(m_manager.GetStatus(), sgSaveStatus_Failed);
    EXPECT_EQ(twCountOf(log.Text(), "Delete file failed with error " + std::to_string(ENOENT)), 1);
}

TEST_F(SgSave, StorageOffAndUnknownKindsFinishDoneAndTouchNothing)
{
    struct Case
    {
        bool enabled;
        uint32_t kind;
    };
    // The cases with storage off must come first: the enabled ones create the Tarnwing2 folder,
    // and the check at the end of the loop would then find it for a disabled case.
    const Case cases[] = {
        {false, sgSaveOperation_Probe}, {false, sgSaveOperation_Load}, {false, sgSaveOperation_Save},
        {false, sgSaveOperation_Delete}, {true, 3}, {true, sgSaveOperation_Retry}, {true, 6}, {true, 0xffffffffu},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "enabled " << c.enabled << " kind " << c.kind);
        m_manager.SetEnabled(c.enabled);
        EXPECT_EQ(m_manager.IsEnabled(), c.enabled);
        // Neither 0 nor 1, so a write of either answer would show.
        m_descriptor.exists = 7;
        EXPECT_TRUE(m_manager.Execute(c.kind, m_descriptor));
        EXPECT_EQ(m_manager.GetStatus(), sgSaveStatus_Done);
        EXPECT_EQ(m_descriptor.exists, 7);
        EXPECT_FALSE(Exists(File()));
        // Storage off makes no folder either.
        EXPECT_EQ(Exists(m_home.Path() + "/Tarnwing2"), c.enabled);
    }
}

TEST_F(SgSave, PathsFollowTheDataHomeAndLeaveOutEmptyFolders)
{
    EXPECT_EQ(sgSave_GetFilePath(m_descriptor), File());
    // Empty names drop out of the path altogether, and the file lands directly in the Tarnwing2
    // folder.
    m_descriptor.vendorFolder = "";
    m_descriptor.title = "";
    EXPECT_EQ(sgSave_GetFilePath(m_descriptor), m_home.Path() + "/Tarnwing2/TRWSAVE.DAT");
    ASSERT_TRUE(m_manager.Execute(sgSaveOperation_Save, m_descriptor));
    EXPECT_EQ(SizeOf(m_home.Path() + "/Tarnwing2/TRWSAVE.DAT"), off_t(kFileLength));

    // A relative data home is ignored and the path falls back to .local/share under HOME.
    setenv("XDG_DATA_HOME", "relative/path", 1);
    const char* home = getenv("HOME");
    if (home != nullptr && home[0] == '/')
    {
        EXPECT_EQ(sgSave_GetDataFolder(), std::string(home) + "/.local/share/Tarnwing2");
    }
    // Copied before unsetenv, after which the pointer from getenv may no longer be read. TearDown
    // restores only XDG_DATA_HOME, so this test has to put HOME back itself.
    const std::string savedHome = home != nullptr ? home : "";
    unsetenv("HOME");
    EXPECT_EQ(sgSave_GetDataFolder(), "");
    // No data folder: the operation fails and touches nothing.
    EXPECT_FALSE(m_manager.Execute(sgSaveOperation_Probe, m_descriptor));
    EXPECT_EQ(m_manager.GetStatus(), sgSaveStatus_Failed);
    if (home != nullptr)
        setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(SgSave, ASaveFailsWhileAnotherWriterHoldsTheFolderAndKeepsTheOldFile)
{
    m_data.GetData()[0] = 1;
    ASSERT_TRUE(m_manager.Execute(sgSaveOperation_Save, m_descriptor));
    const int folder = open(Folder().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    // A flock belongs to the open file description, so this one also shuts out the manager, which
    // runs in the same process. The save fails at once instead of waiting for the lock.
    ASSERT_EQ(flock(folder, LOCK_EX), 0);
    m_data.GetData()[0] = 2;
    EXPECT_FALSE(m_manager.Execute(sgSaveOperation_Save, m_descriptor));
    EXPECT_EQ(m_manager.GetStatus(), sgSaveStatus_Failed);
    // Closing the only descriptor drops the lock, which lets the last save through.
    close(folder);
    // File byte 8 is the first data byte: still 1, so the failed save left the old content alone.
    EXPECT_EQ(twReadFile(File())[8], 1);
    EXPECT_TRUE(m_manager.Execute(sgSaveOperation_Save, m_descriptor));
    EXPECT_EQ(twReadFile(File())[8], 2);
}

TEST(SgSystemMessage, StandsAnsweredAndShowsNothing)
{
    sgSaveManager manager;
    // Done and answered before Show is ever called, so code that waits for an answer does not
    // hang.
    EXPECT_EQ(manager.GetSystemMessage().IsDone(), 1);
    EXPECT_EQ(manager.GetSystemMessage().GetAnswer(), 6);
    twReportEveryRepeat every;
    twLogCapture log;
    manager.GetSystemMessage().Show("Caption", "Text", 3);
    EXPECT_EQ(twCountOf(log.Text(), "Windows message box not implemented yet"), 1);
    EXPECT_EQ(twCountOf(log.Text(), "Attempting to display message Caption:Text"), 1);
}

// A generation's data block: its number, then bytes that follow from it.
void FillGeneration(uint8_t* data, uint32_t generation)
{
    // The number lands in file bytes 8 to 11, where SgSave_GenerationOf looks for it.
    std::memcpy(data, &generation, 4);
    // Stops before the last four bytes, which the save fills with the checksum. Values wrap at
    // 256: generation 2 at byte 4 gives 262 + 28 = 290, stored as 34. A mix of two generations
    // would therefore not match the pattern.
    for (uint32_t i = 4; i < kDataLength - 4; ++i)
        data[i] = uint8_t(generation * 131u + i * 7u);
}

// The writer a kill test starts (in a process of its own, XDG_DATA_HOME set to the test's):
// saves generation after generation from SG_SAVE_WRITER_FIRST on, until it is killed.
TEST(SgSaveWriter, KilledWriter)
{
    // In an ordinary run the variable is unset and the test skips; without that check the endless
    // loop below would hang the whole run.
    const char* first = getenv("SG_SAVE_WRITER_FIRST");
    if (first == nullptr)
        GTEST_SKIP() << "run by AKillAtAnyPointLeavesThePreviousOrTheNewSaveWhole";
    sgSaveManager manager;
    sgSaveBuffer summary;
    summary.Init(nullptr, 4, true);
    summary.Clear();
    summary.GetData()[0] = 12;
    sgSaveBuffer data;
    data.Init(nullptr, kDataLength, false);
    data.Clear();
    sgSaveDescriptor descriptor;
    descriptor.fileName = "TRWSAVE.DAT";
    descriptor.title = "Title";
    descriptor.vendorFolder = "Vendor";
    descriptor.summary = summary.GetData();
    descriptor.summaryLength = summary.GetLength();
    descriptor.data = &data;
    // Has no end condition: only the kill stops it.
    for (uint32_t generation = uint32_t(std::strtoul(first, nullptr, 10));; ++generation)
    {
        FillGeneration(data.GetData(), generation);
        manager.Execute(sgSaveOperation_Save, descriptor);
        manager.GetStatus();
    }
}

// The generation of the save file as it stands; 0 when there is none.
uint32_t SgSave_GenerationOf(const std::string& path)
{
    const std::string bytes = twReadFile(path);
    // 8 bytes of summary and 4 of generation are the least that can be read. 0 can stand for no
    // save because the rounds start at generation 1.
    return bytes.size() >= 12 ? WordAt(bytes, 8) : 0;
}

TEST_F(SgSave, AKillAtAnyPointLeavesThePreviousOrTheNewSaveWhole)
{
    const auto GenerationOnDisk = [this] { return SgSave_GenerationOf(File()); };
    // The fixed seed repeats the same delays in every run, though where a kill lands in a save
    // still depends on scheduling.
    std::mt19937 random(148);
    uint32_t next = 1;
    uint32_t last = 0;
    for (int round = 0; round < 40; ++round)
    {
        SCOPED_TRACE(round);
        const pid_t child = twStartSelf("SgSaveWriter.KilledWriter", {"SG_SAVE_WRITER_FIRST=" + std::to_string(next),
                                                                      "XDG_DATA_HOME=" + m_home.Path()});
        ASSERT_GT(child, 0);
        // Once the writer's first save of the round shows, a random time into its stream of saves.
        for (int wait = 0; wait < 10000 * twTimeoutScale() && GenerationOnDisk() < next; ++wait)
            usleep(1000);
        // Up to 20 ms more, so that kills fall at varying points of later saves.
        usleep(useconds_t(std::uniform_int_distribution<int>(0, 20000)(random)));
        kill(child, SIGKILL);
        int status = 0;
        // Besides reaping the child, this waits until it is really gone, so the file cannot change
        // during the checks.
        waitpid(child, &status, 0);
        // Proves the writer was still saving when killed; one that had skipped or failed would
        // have exited by itself.
        ASSERT_TRUE(WIFSIGNALED(status));

        ASSERT_TRUE(m_manager.Execute(sgSaveOperation_Load, m_descriptor));
        ASSERT_EQ(SizeOf(File()), off_t(kFileLength));
        // The sum alone would accept swapped bytes or another generation's whole block, so the
        // content is compared as well.
        ASSERT_TRUE(m_data.VerifyChecksum());
        uint32_t generation = 0;
        std::memcpy(&generation, m_data.GetData(), 4);
        // Never older than the save seen before the kill.
        ASSERT_GE(generation, next);
        std::vector<uint8_t> expected(kDataLength);
        FillGeneration(expected.data(), generation);
        // The checksum bytes are left out: FillGeneration does not set them, and they are still
        // zero in expected.
        ASSERT_EQ(std::memcmp(expected.data(), m_data.GetData(), kDataLength - 4), 0);
        last = generation;
        // Starting one higher makes the next round's wait end only on a save by the new writer,
        // not on the file left by this one.
        next = generation + 1;
    }
    // A killed writer's temporary goes with the next save.
    ASSERT_TRUE(m_manager.Execute(sgSaveOperation_Save, m_descriptor));
    EXPECT_EQ(twCountEntries(Folder()), 1);
    // Guards against a run in which no generation was ever loaded.
    EXPECT_GT(last, 0u);
}
} // namespace sgSaveManagerTest
