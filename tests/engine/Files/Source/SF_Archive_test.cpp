/*
 * Checks a read-only archive device and the function that loads a range of a file into memory. The
 * fixture writes an archive and its separate index, direct.bin, then stacks two devices: a prefix
 * device on the directory, registered as "arcroot", and the archive device on top of it,
 * registered as "arc". Test data holds each byte's own offset as its value, so a value read back
 * tells where it came from.
 */
#include "Memory/MEM_PoolTable.h"
#include "SF_Archive.h"
#include "SF_FilenameArchive.h"
#include "SF_TestSupport.h"

#include <cstring>
#include <sys/stat.h>

namespace
{
struct Entry
{
    const char* name;
    uint32_t start, end;
};

// Builds an index: a 4-byte count, then fixed-size entries with the name at offset 0, the start at
// 100 and the end at 104. The count is a separate argument so that a test can make it disagree
// with the entries.
std::vector<uint8_t> Index(const std::vector<Entry>& entries, uint32_t count)
{
    std::vector<uint8_t> bytes(4 + entries.size() * sfArchive_EntrySize, 0);
    std::memcpy(bytes.data(), &count, 4);
    for (size_t i = 0; i < entries.size(); ++i)
    {
        uint8_t* e = bytes.data() + 4 + i * sfArchive_EntrySize;
        // strncpy fills the rest of the field with zeros and adds no terminator to a name that
        // takes all of it.
        std::strncpy(reinterpret_cast<char*>(e), entries[i].name, sfArchive_NameSize);
        std::memcpy(e + 100, &entries[i].start, 4);
        std::memcpy(e + 104, &entries[i].end, 4);
    }
    return bytes;
}

class ArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mkdir(m_files.Path("arc").c_str(), 0755);
        std::vector<uint8_t> data(140);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = uint8_t(i);
        m_files.Write("arc/game.arc", data);
        // The end offset is exclusive: plane.bin holds bytes 0 to 29. Names mix cases and both
        // slashes to exercise the lookup.
        m_files.Write("arc/direct.bin", Index({{"models\\plane.bin", 0, 30},
                                                {"Textures/Sky.DDS", 30, 130},
                                                {"readme.txt", 130, 140},
                                                {"bad.bin", 50, 40}},
                                               4));
        sfFileManager_InitFilenameArchive(100, 50);
        sfFileManager_InstallBasic(10);
        m_base = sfDevice_Prefix((m_files.Path("arc") + "/").c_str());
        // A fatal assertion in SetUp keeps the test body from running on devices that do not
        // exist.
        ASSERT_TRUE(sfFileManager_RegisterDevice(m_base, "arcroot"));
        twLogCapture log;
        m_archive = sfFileSystemArchive_Create("game.arc", m_base);
        ASSERT_NE(m_archive, nullptr);
        ASSERT_TRUE(sfFileManager_RegisterDevice(m_archive, "arc"));
    }
    void TearDown() override
    {
        sfFileManager_Uninstall();
        sfFileManager_FreeFilenameArchive();
    }

    sfTestFiles m_files;
    sfFileDevice* m_base = nullptr;
    sfFileDevice* m_archive = nullptr;
};
}  // namespace

TEST_F(ArchiveTest, ShortReadsSetTheEndFlagUntilASeek)
{
    sfFile* f = sfFile_Open("arc:MODELS/Plane.bin", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(sfFile_Size(f), 30);
    uint32_t words[10] = {};
    // Like fread, the call returns whole items: 30 bytes hold 7 words of 4 bytes, with 2 bytes
    // over. Asking for 40 bytes hits the end and sets the flag.
    EXPECT_EQ(sfFile_Read(words, 4, 10, f), 7u);
    // Bytes 4 to 7 read as a little-endian word.
    EXPECT_EQ(words[1], 0x07060504u);
    EXPECT_EQ(sfFile_EndTest(f), 1);
    EXPECT_EQ(sfFile_Read(words, 1, 1, f), 0u);
    // Origin 2 counts from the end, so this goes to offset 28 and the next two bytes are 28 and
    // 29. A successful seek clears the end flag.
    EXPECT_EQ(sfFile_Seek(f, -2, 2), 0);
    EXPECT_EQ(sfFile_EndTest(f), 0);
    uint8_t last[2];
    EXPECT_EQ(sfFile_Read(last, 1, 2, f), 2u);
    EXPECT_EQ(last[1], 29);
    // Targets outside the 30-byte file are refused, on either side.
    EXPECT_EQ(sfFile_Seek(f, 31, 0), -1);
    EXPECT_EQ(sfFile_Seek(f, -1, 0), -1);
    sfFile_Close(f);
}

TEST_F(ArchiveTest, LooksUpNamesAndFallsThroughToTheBase)
{
    // Lookup ignores case and takes either slash: the index spells this "Textures/Sky.DDS".
    EXPECT_EQ(sfFile_Exists("arc:textures\\sky.dds"), 1);
    EXPECT_EQ(sfFile_Exists("arc:direct.bin"), 1);      // only the base device has it
    EXPECT_EQ(sfFile_Exists("arc:sky.dds"), 0);         // the directory is part of the name
    EXPECT_EQ(sfFile_Open("arc:bad.bin", "rb"), nullptr);  // an entry that ends before it starts is dropped
    sfFile* f = sfFile_Open("arc:readme.txt", "rb");
    ASSERT_NE(f, nullptr);
    uint8_t bytes[16];
    // The entry runs from 130 to 140, so a request for 16 bytes stops after 10 and never runs on
    // past the entry.
    EXPECT_EQ(sfFile_Read(bytes, 1, 16, f), 10u);
    EXPECT_EQ(bytes[0], 130);
    sfFile_Close(f);
    char out[256];
    sfFileManager_ResolvePath("arc:readme.txt", out, sizeof(out));
    EXPECT_STREQ(out, "readme.txt");
}

TEST_F(ArchiveTest, EightOpenFilesAtMost)
{
    std::vector<sfFile*> open;
    for (int i = 0; i < 8; ++i)
    {
        open.push_back(sfFile_Open("arc:readme.txt", "rb"));
        EXPECT_NE(open.back(), nullptr);
    }
    // The limit is on open handles, not on different files: all eight are the same entry. Closing
    // one makes room for the next.
    EXPECT_EQ(sfFile_Open("arc:readme.txt", "rb"), nullptr);
    sfFile_Close(open.back());
    open.back() = sfFile_Open("arc:readme.txt", "rb");
    EXPECT_NE(open.back(), nullptr);
    for (sfFile* f : open)
        sfFile_Close(f);
}

TEST_F(ArchiveTest, BackwardSeeksAreLogged)
{
    sfFile* sky = sfFile_Open("arc:textures/sky.dds", "rb");
    sfFile* plane = sfFile_Open("arc:models/plane.bin", "rb");
    uint8_t bytes[8];
    // This read leaves the archive at offset 38. The plane's data starts at 0, so its first read
    // has to move the shared archive backwards; that succeeds and is only logged.
    ASSERT_EQ(sfFile_Read(bytes, 1, 8, sky), 8u);
    twLogCapture log;
    ASSERT_EQ(sfFile_Read(bytes, 1, 8, plane), 8u);
    EXPECT_EQ(bytes[0], 0);
    const std::string text = log.Text();
    EXPECT_NE(text.find("seeking backwards in archive"), std::string::npos);
    // The slash of the index entry is logged as a backslash.
    EXPECT_NE(text.find("Old file: textures\\Sky.DDS"), std::string::npos);
    EXPECT_NE(text.find("New file: models\\plane.bin"), std::string::npos);
    sfFile_Close(sky);
    sfFile_Close(plane);
}

TEST_F(ArchiveTest, AThirdArchiveAndBrokenIndexesAreRefused)
{
    twLogCapture log;
    // With the fixture's archive this makes two, the most that can exist at once. Without a base
    // device, the path finds its device by the "arcroot:" prefix.
    sfFileDevice* second = sfFileSystemArchive_Create("arcroot:game.arc", nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(sfFileSystemArchive_Create("game.arc", m_base), nullptr);
    // Gives the place back, so the refusals below come from the index or the missing file and not
    // from the limit.
    delete second;

    // A count larger than the index, and an index cut inside an entry.
    m_files.Write("arc/direct.bin", Index({{"a.bin", 0, 4}}, 1000000));
    EXPECT_EQ(sfFileSystemArchive_Create("game.arc", m_base), nullptr);
    std::vector<uint8_t> cut = Index({{"a.bin", 0, 4}, {"b.bin", 4, 8}}, 2);
    cut.resize(cut.size() - 50);
    m_files.Write("arc/direct.bin", cut);
    EXPECT_EQ(sfFileSystemArchive_Create("game.arc", m_base), nullptr);
    EXPECT_EQ(sfFileSystemArchive_Create("missing.arc", m_base), nullptr);
    // Names that fill all 100 bytes are cut at the field.
    std::vector<uint8_t> full = Index({{"x", 0, 4}}, 1);
    // Leaves the name without a terminator, directly in front of the start offset, so the reader
    // has to stop after 100 bytes.
    std::memset(full.data() + 4, 'n', 100);
    m_files.Write("arc/direct.bin", full);
    sfFileDevice* device = sfFileSystemArchive_Create("game.arc", m_base);
    EXPECT_NE(device, nullptr);
    delete device;
}

TEST(LoadFileIntoAllocation, RangesOfAFile)
{
    sfTestFiles files;
    std::vector<uint8_t> data(100);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i);
    files.Write("hundred.bin", data);
    const std::string path = files.Path("hundred.bin");
    struct Case
    {
        uint32_t start, length, size, first;
    };
    // A length of 0 means up to the end of the file: from 16 that is 100 - 16 = 84 bytes. A length
    // that runs past the end is cut, so 50 bytes from 90 become 10.
    const Case cases[] = {{16, 0, 84, 16}, {0, 0, 100, 0}, {10, 5, 5, 10}, {90, 50, 10, 90}, {99, 0, 1, 99}};
    for (const Case& c : cases)
    {
        uint32_t size = 12345;
        uint8_t* block = static_cast<uint8_t*>(sfLoadFileIntoAllocation(&size, path.c_str(), c.start, c.length, 64));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(block[0], c.first);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u);
        // The caller owns the block and gives it back with mem_Free.
        mem_Free(block);
    }
    // A start at or past the end reads nothing, never bytes from the file's start.
    const uint32_t past[][2] = {{200, 0}, {200, 5}, {100, 0}, {101, 1}, {0x80000000u, 0}};
    for (const auto& p : past)
    {
        uint32_t size = 12345;
        EXPECT_EQ(sfLoadFileIntoAllocation(&size, path.c_str(), p[0], p[1], 4), nullptr) << p[0] << " " << p[1];
        EXPECT_EQ(size, 0u);
    }
    // 12345 shows whether the size was written: a file that does not open leaves it alone, while
    // an empty one sets it to 0.
    uint32_t size = 12345;
    EXPECT_EQ(sfLoadFileIntoAllocation_Aligned(&size, files.Path("none.bin").c_str(), 0, 0), nullptr);
    EXPECT_EQ(size, 12345u);
    files.Write("empty.bin", {});
    EXPECT_EQ(sfLoadFileIntoAllocation_Aligned(&size, files.Path("empty.bin").c_str(), 0, 0), nullptr);
    EXPECT_EQ(size, 0u);
}
