/*
 * Checks WAD reading from end to end, with images built by pkBuildWad or laid out by hand. WadTest
 * packs files of random bytes, writes the image to disc and keeps the sources in m_files; its
 * tests open the image from disc, from memory or under its chunk name and compare what they read
 * with those sources. The key tests work on bare entry tables and use fiSearchKey as the reference
 * for fiKeyIndex. The malformed images come from MakeWad, and each must leave a log message and no
 * open WAD.
 */
#include "FileIO/FI_Wad.h"

#include "FI_TestSupport.h"
#include "FileIO/FI_File.h"
#include "FileIO/FI_MemoryFile.h"
#include "PK_Packer.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>

namespace
{
// A packer-built WAD of files with sizes around the read-ahead boundary, written to disc.
class WadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tests below pick files by position: [5] has 1000 bytes, [6] is one byte short of the
        // read-ahead size, [9] spans more than two read-ahead blocks and [12] is the largest. Keep
        // the order when adding sizes.
        const size_t sizes[] = {0,     1,     15,    16,    17,     1000,   fiReadAheadSize - 1, fiReadAheadSize,
                                fiReadAheadSize + 1, 2 * fiReadAheadSize + 5, 100000, 3,      250000};
        uint32_t seed = 100;
        for (size_t size : sizes)
        {
            pkFile file;
            file.m_name = "dir" + std::to_string(seed % 3) + "/file" + std::to_string(seed) + ".bin";
            // The seed moves on only after the name is built, so name and contents share a number:
            // the first file is dir1/file100.bin (100 % 3 = 1), filled from seed 100.
            file.m_data = fiTest_RandomBytes(size, seed++);
            m_files.push_back(file);
        }
        std::string error;
        ASSERT_TRUE(pkBuildWad(m_files, m_wad, error)) << error;
        fiTest_WriteFile(m_dir.Path() + "/test.wad.w32", m_wad);
    }

    // Reads each file four times through a fresh handle. Pieces of at most 7 bytes make many small
    // reads, while the two larger limits allow single reads longer than the read-ahead size. An
    // ASSERT here ends only this helper, not the test that called it.
    void CheckEveryFile(std::mt19937& random)
    {
        for (const pkFile& file : m_files)
        {
            for (size_t maxPiece : {size_t(7), size_t(4096), size_t(fiReadAheadSize + 100), size_t(300000)})
            {
                fiHandle* handle = fiOpen(file.m_name.c_str(), fiOpen_Existing, fiKind_Read);
                ASSERT_NE(handle, nullptr) << file.m_name;
                EXPECT_EQ(fiGetSize(handle), file.m_data.size());
                EXPECT_EQ(fiTest_ReadInRandomPieces(handle, random, maxPiece), file.m_data) << file.m_name;
                fiClose(handle);
            }
        }
    }

    // Declared before m_system, so the directory exists before the file system starts and outlives
    // its shutdown.
    twScopedTempDir m_dir;
    fiTestSystem m_system;
    std::vector<pkFile> m_files;
    pkBytes m_wad;
};

// Mixed case and backslashes: "dir1/file100.bin" becomes "DIR1\\File100.BIN".
std::string Disguise(const std::string& name)
{
    std::string out;
    for (size_t i = 0; i < name.size(); ++i)
    {
        char c = name[i];
        // One slash turns into two backslash characters, and lower-case letters at even positions
        // of the input go to upper case: dir1/file100.bin gives DiR1\\fIlE100.bIn. The lookup
        // therefore has to fold case and treat a doubled separator as one.
        if (c == '/')
            out += "\\\\";
        else
            out += (i % 2 == 0 && c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return out;
}

fiWadEntry Entry(uint32_t key, uint32_t offset, uint32_t size, uint32_t slot = 0)
{
    // The entry stores the slot before the size, while the parameters put the slot last so that it
    // can default to 0.
    return fiWadEntry{key, offset, slot, size, 0};
}

// A WAD image from a count and entries, padded with zeros to total bytes.
pkBytes MakeWad(uint32_t count, const std::vector<fiWadEntry>& entries, size_t total)
{
    // The count is written as given and not compared with the entries, which lets a test claim
    // 1000 entries and supply one.
    pkBytes bytes(sizeof(count));
    std::memcpy(bytes.data(), &count, sizeof(count));
    for (const fiWadEntry& e : entries)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&e);
        bytes.insert(bytes.end(), p, p + sizeof(e));
    }
    // Only ever lengthens the image; a total smaller than count and entries together leaves it
    // uncut.
    if (bytes.size() < total)
        bytes.resize(total, 0);
    return bytes;
}
}

TEST_F(WadTest, EveryFileReadsBackByteEqualFromDisc)
{
    // On success the result is the number of bytes taken by the header and the index, not the size
    // of the WAD.
    EXPECT_EQ(fiOpenWad("test", false), fiWadHeaderSize + m_files.size() * sizeof(fiWadEntry));
    ASSERT_TRUE(fiWad_IsOpen());
    EXPECT_EQ(fiWad_GetEntryCount(), m_files.size());
    std::mt19937 random(5);
    CheckEveryFile(random);

    // Two handles inside the WAD share its platform file; interleaved reads stay correct.
    const pkFile& a = m_files[9];
    const pkFile& b = m_files[12];
    fiHandle* ha = fiOpen(a.m_name.c_str(), fiOpen_Existing, fiKind_Read);
    fiHandle* hb = fiOpen(b.m_name.c_str(), fiOpen_Existing, fiKind_Read);
    ASSERT_NE(ha, nullptr);
    ASSERT_NE(hb, nullptr);
    fiTestBytes ra, rb;
    for (size_t i = 0; i < 40; ++i)
    {
        uint8_t buffer[5000];
        size_t got = fiRead(ha, buffer, sizeof(buffer));
        ra.insert(ra.end(), buffer, buffer + got);
        // Asking for one byte less makes the two positions drift apart (5000 against 4999, then
        // 10000 against 9998), so a position shared by mistake would show up as wrong bytes.
        got = fiRead(hb, buffer, sizeof(buffer) - 1);
        rb.insert(rb.end(), buffer, buffer + got);
    }
    // Compared as prefixes, since the loop may stop before the end: 40 reads of 4999 bytes give
    // 199960 of the 250000 bytes in b.
    EXPECT_EQ(ra, fiTestBytes(a.m_data.begin(), a.m_data.begin() + static_cast<std::ptrdiff_t>(ra.size())));
    EXPECT_EQ(rb, fiTestBytes(b.m_data.begin(), b.m_data.begin() + static_cast<std::ptrdiff_t>(rb.size())));
    fiClose(ha);
    fiClose(hb);
    fiCloseWad();
    EXPECT_FALSE(fiWad_IsOpen());
}

namespace
{
std::atomic<int32_t> s_seeks{0};
std::atomic<int32_t> s_positionedReads{0};
// The platform's own functions, which the two counters forward to. It must be filled before either
// counter is installed.
fiPlatformOps s_native;
int32_t CountSeek(void* handle, int64_t offset, int32_t whence)
{
    ++s_seeks;
    return s_native.m_seek(handle, offset, whence);
}
size_t CountReadAt(void* handle, void* buffer, size_t length, uint64_t offset)
{
    ++s_positionedReads;
    return s_native.m_readAt(handle, buffer, length, offset);
}
} // namespace

// Files inside a WAD on disc are read with positioned reads: no seek per read,
// and the bytes are right however the handles interleave.
TEST_F(WadTest, ReadsInsideAWadMakeNoSeeks)
{
    ASSERT_GT(fiOpenWad("test", false), 0u);
    fiPlatformOps* ops = fiSystem_GetPlatformOps();
    ASSERT_NE(ops->m_readAt, nullptr);
    // The hooks go in after fiOpenWad, so seeks made while opening the WAD and loading its index
    // are not counted. The whole table is saved here and put back before the checks.
    s_native = *ops;
    ops->m_seek = CountSeek;
    ops->m_readAt = CountReadAt;
    s_seeks = 0;
    s_positionedReads = 0;
    std::mt19937 random(9);
    CheckEveryFile(random);
    *ops = s_native;
    EXPECT_EQ(s_seeks.load(), 0);
    // Shows that the reads went through the hook; without it, zero seeks could also mean that
    // nothing was counted.
    EXPECT_GT(s_positionedReads.load(), 0);
    fiCloseWad();
}

TEST_F(WadTest, EveryFileReadsBackFromAMemoryResidentWad)
{
    // Registered under the full platform name, because fiOpenWad adds the .wad.w32 ending to
    // "mem". No file of that name is written to disc, so the data can come only from memory.
    fiMemoryFile_Register("mem.wad.w32", m_wad.data(), static_cast<uint32_t>(m_wad.size()));
    ASSERT_GT(fiOpenWad("mem", false), 0u);
    std::mt19937 random(6);
    CheckEveryFile(random);
    fiCloseWad();
    // Closing the WAD must also release the memory file beneath it.
    EXPECT_FALSE(fiMemoryFile_IsOpen("mem.wad.w32"));
}

TEST_F(WadTest, ChunkedWadName)
{
    // With true as its second argument, fiOpenWad looks for the name with .chunk after the usual
    // ending.
    fiTest_WriteFile(m_dir.Path() + "/chunked.wad.w32.chunk", m_wad);
    EXPECT_GT(fiOpenWad("chunked", true), 0u);
    EXPECT_EQ(fiWad_GetEntryCount(), m_files.size());
}

TEST_F(WadTest, NamesInMixedCaseOrWithBackslashesFindTheSameEntry)
{
    ASSERT_GT(fiOpenWad("test", false), 0u);
    for (const pkFile& file : m_files)
    {
        const std::string disguised = Disguise(file.m_name);
        const fiWadEntry* entry = fiWad_FindEntry(disguised.c_str());
        ASSERT_NE(entry, nullptr) << disguised;
        // Compares addresses, not contents: both spellings must lead to the same element of the
        // index.
        EXPECT_EQ(entry, fiWad_FindEntry(file.m_name.c_str()));
        EXPECT_TRUE(fiFileExists(disguised.c_str()));
        EXPECT_EQ(fiGetFileSize(disguised.c_str()), file.m_data.size());
        fiHandle* handle = fiOpen(disguised.c_str(), fiOpen_Existing, fiKind_Read);
        ASSERT_NE(handle, nullptr);
        fiTestBytes data(file.m_data.size());
        EXPECT_EQ(fiRead(handle, data.data(), data.size()), data.size());
        EXPECT_EQ(data, file.m_data);
        fiClose(handle);
    }
}

TEST_F(WadTest, MissingNameFailsWhileWritesGoToDisc)
{
    // The platform file exists, but a read-only open with a WAD open looks only in the WAD.
    fiTest_WriteFile(m_dir.Path() + "/loose.bin", fiTestBytes(8, 1));
    ASSERT_GT(fiOpenWad("test", false), 0u);
    // Capture starts before the failing open, so that its message is caught.
    twLogCapture log;
    EXPECT_EQ(fiOpen("loose.bin", fiOpen_Existing, fiKind_Read), nullptr);
    EXPECT_NE(log.Text().find("Could not find file loose.bin within WAD file"), std::string::npos);
    EXPECT_FALSE(fiFileExists("loose.bin"));
    EXPECT_EQ(fiGetFileSize("loose.bin"), 0u);

    fiHandle* write = fiOpen("written.bin", fiCreate_Always, fiKind_Write);
    ASSERT_NE(write, nullptr);
    EXPECT_EQ(fiWrite(write, "disc", 4), 4u);
    fiClose(write);
    EXPECT_EQ(fiTest_ReadFile(m_dir.Path() + "/written.bin").size(), 4u);

    // Files inside a WAD take no writes, whatever they were opened as.
    fiHandle* inside = fiOpen(m_files[5].m_name.c_str(), fiOpen_Existing, fiKind_Read);
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(fiWrite(inside, "x", 1), 0u);
    fiClose(inside);
    fiCloseWad();
    // Neither the refused write nor the file created beside it may have changed the WAD on disc.
    EXPECT_EQ(fiTest_ReadFile(m_dir.Path() + "/test.wad.w32"), m_wad);
}

// Loose files beside the data (videos) open from the disc while a WAD is open and a block is
// current; the WAD's own entries are not found that way, and a memory file still comes first.
TEST_F(WadTest, OutsideWadOpenReadsTheLooseFile)
{
    const fiTestBytes loose = fiTest_RandomBytes(40000, 3);
    std::filesystem::create_directories(m_dir.Path() + "/videos");
    fiTest_WriteFile(m_dir.Path() + "/videos/loose.bin", loose);
    ASSERT_GT(fiOpenWad("test", false), 0u);
    static const char block[] = "gdata";
    fiBeginBlock(block);
    twLogCapture log;
    // The name differs from the file on disc in case and separator, so this also covers name
    // folding for loose files.
    fiHandle* handle = fiOpenOutsideWad("Videos\\loose.bin", fiOpen_Existing, fiKind_Read);
    ASSERT_NE(handle, nullptr);
    // A null m_wadEntry marks a handle that does not read from inside the WAD.
    EXPECT_EQ(handle->m_wadEntry, nullptr);
    EXPECT_EQ(fiGetSize(handle), loose.size());
    std::mt19937 random(4);
    EXPECT_EQ(fiTest_ReadInRandomPieces(handle, random, 5000), loose);
    fiClose(handle);
    // This name exists in the WAD but not as a loose file, so finding it would mean the WAD had
    // been searched.
    EXPECT_EQ(fiOpenOutsideWad(m_files[5].m_name.c_str(), fiOpen_Existing, fiKind_Read), nullptr);
    EXPECT_EQ(log.Text().find("within WAD file"), std::string::npos);

    fiFile file;
    uint8_t memory[3] = {'a', 'b', 'c'};
    fiMemoryFile_Register("videos/loose.bin", memory, sizeof(memory));
    ASSERT_TRUE(file.OpenOutsideWad("videos/loose.bin", fiOpen_Existing, fiKind_Read));
    // The loose file has 40000 bytes, so a size of 3 proves that the memory file was chosen.
    EXPECT_EQ(file.GetSize(), 3u);
    file.Close();
    fiEndBlock();
    // The WAD itself is still what plain opens read.
    fiHandle* inside = fiOpen(m_files[5].m_name.c_str(), fiOpen_Existing, fiKind_Read);
    EXPECT_NE(inside, nullptr);
    fiClose(inside);
    fiCloseWad();
}

TEST_F(WadTest, MemoryFileShadowsAWadEntry)
{
    ASSERT_GT(fiOpenWad("test", false), 0u);
    uint8_t memory[3] = {'a', 'b', 'c'};
    fiMemoryFile_Register(m_files[6].m_name.c_str(), memory, sizeof(memory));
    fiHandle* handle = fiOpen(m_files[6].m_name.c_str(), fiOpen_Existing, fiKind_Read);
    ASSERT_NE(handle, nullptr);
    // The packed entry of this name has fiReadAheadSize - 1 bytes, so the size tells which source
    // answered.
    EXPECT_EQ(fiGetSize(handle), 3u);
    fiClose(handle);
}

TEST_F(WadTest, OpeningAMissingWadIsFatal)
{
    // The death test runs the call in a child process, so the fatal exit does not end the test
    // run.
    EXPECT_DEATH(fiOpenWad("nowhere", false), "Failed to open WAD file nowhere.wad.w32");
}

TEST(WadKeySearch, FindsEveryPresentKeyAndNoAbsentOne)
{
    std::mt19937 random(3);
    for (uint32_t count = 0; count <= 600; ++count)
    {
        // The set drops repeated draws and yields its keys in ascending unsigned order, the order
        // the search relies on.
        std::set<uint32_t> keys;
        while (keys.size() < count)
            keys.insert(static_cast<uint32_t>(random()) | 1u);   // odd keys; even ones are absent
        std::vector<fiWadEntry> table;
        for (uint32_t key : keys)
            table.push_back(Entry(key, 0, 0));
        for (uint32_t i = 0; i < count; ++i)
        {
            ASSERT_EQ(fiSearchKey(table.data(), count, sizeof(fiWadEntry), table[i].m_key), static_cast<int32_t>(i))
                << "count " << count << " index " << i;
            // Present keys are odd, so both neighbours are even and absent. This holds at the top
            // too, where 0xFFFFFFFF + 1 wraps to 0.
            ASSERT_EQ(fiSearchKey(table.data(), count, sizeof(fiWadEntry), table[i].m_key + 1), -1);
            ASSERT_EQ(fiSearchKey(table.data(), count, sizeof(fiWadEntry), table[i].m_key - 1), -1);
        }
        ASSERT_EQ(fiSearchKey(table.data(), count, sizeof(fiWadEntry), 0), -1);
        ASSERT_EQ(fiSearchKey(table.data(), count, sizeof(fiWadEntry), 0xFFFFFFFEu), -1);
    }
}

// The hash index answers as the search does: spread keys, keys packed
// into a narrow range, the extreme keys, tables too small for an index, an index
// rebuilt for another table, and a count below the one it was built for.
TEST(WadKeySearch, KeyIndexAgreesWithTheSearch)
{
    std::mt19937 random(8);
    fiKeyIndex index;
    // 15, 16 and 17 surround the smallest table that gets an index. The same index object is
    // rebuilt on each pass, so slots left from an earlier table would cause wrong answers.
    for (uint32_t count : {0u, 1u, 15u, 16u, 17u, 100u, 600u, 5000u, 70000u})
    {
        for (int clustered = 0; clustered < 2; ++clustered)
        {
            std::set<uint32_t> keys;
            if (count >= 2)
                keys = {0u, 0xFFFFFFFFu};
            while (keys.size() < count)
            {
                const uint32_t r = static_cast<uint32_t>(random());
                // Clustered keys are even and lie between 0x9E000000 and 0x9EFFFFFE, so they share
                // their top byte; spread keys are odd and use the whole range.
                keys.insert(clustered ? (0x9E000000u | (r & 0x00FFFFFEu)) : (r | 1u));
            }
            std::vector<fiWadEntry> table;
            for (uint32_t key : keys)
                table.push_back(Entry(key, 0, 0));
            index.Build(table.data(), count, sizeof(fiWadEntry));
            EXPECT_EQ(index.m_slots != nullptr, count >= 16) << count;
            // The count is a parameter so that the index can be asked about fewer entries than it
            // was built for. With 16 entries and n = 8, a key at position 12 must come back as
            // absent, although the index holds it.
            auto check = [&](uint32_t key, uint32_t n)
            {
                ASSERT_EQ(index.Find(table.data(), n, sizeof(fiWadEntry), key),
                          fiSearchKey(table.data(), n, sizeof(fiWadEntry), key))
                    << "count " << n << " key " << key;
            };
            // The step keeps large tables quick: below 2000 entries each one is tried, while 70000
            // entries give a step of 36.
            for (uint32_t i = 0; i < count; i += 1 + count / 2000)
            {
                check(table[i].m_key, count);
                check(table[i].m_key + 1, count);
                check(table[i].m_key - 1, count);
            }
            for (int k = 0; k < 2000; ++k)
                check(static_cast<uint32_t>(random()), count);
            // Entries beyond a smaller count are not found.
            if (count > 2)
                for (uint32_t i = 0; i < count; i += 1 + count / 500)
                    check(table[i].m_key, count / 2);
        }
    }
    index.Clear();
    EXPECT_EQ(index.m_slots, nullptr);
}

TEST(WadKeySearch, KeysAboveTheSignBitSortAfterSmallerOnes)
{
    // Keys compare as unsigned numbers: 0x80000000 and up come last.
    const std::vector<fiWadEntry> table = {Entry(5, 0, 0), Entry(0x7FFFFFFF, 0, 0), Entry(0x80000000u, 0, 0),
                                           Entry(0xFFFFFFF0u, 0, 0)};
    for (uint32_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(fiSearchKey(table.data(), 4, sizeof(fiWadEntry), table[i].m_key), static_cast<int32_t>(i));

    // The packer sorts the same way.
    std::vector<pkFile> files;
    for (int i = 0; i < 50; ++i)
        files.push_back(pkFile{"name" + std::to_string(i), {}});
    pkBytes wad;
    std::string error;
    ASSERT_TRUE(pkBuildWad(files, wad, error));
    uint32_t previous = 0;
    bool sawHigh = false;
    for (int i = 0; i < 50; ++i)
    {
        fiWadEntry entry;
        // Skips the 4-byte count. Copying avoids reading an entry through a pointer that may not
        // be aligned for it.
        std::memcpy(&entry, wad.data() + 4 + i * sizeof(fiWadEntry), sizeof(entry));
        EXPECT_TRUE(i == 0 || entry.m_key > previous);
        sawHigh = sawHigh || entry.m_key > 0x7FFFFFFFu;
        previous = entry.m_key;
    }
    // At least one key must have its top bit set, otherwise a signed sort would pass the order
    // check as well.
    EXPECT_TRUE(sawHigh);
}

TEST(WadPacker, RefusesNamesWithOneKey)
{
    // The names differ only in case and separator, which the key ignores, so packing both would
    // leave one of them unreachable.
    std::vector<pkFile> files = {pkFile{"a/b.txt", {1}}, pkFile{"A\\B.TXT", {2}}};
    pkBytes wad;
    std::string error;
    EXPECT_FALSE(pkBuildWad(files, wad, error));
    EXPECT_NE(error.find("same name key"), std::string::npos);
}

TEST(WadMalformed, RejectedWithAClearErrorAndNothingOpen)
{
    twScopedTempDir dir;
    fiTestSystem system;
    const uint32_t k1 = 100, k2 = 200;
    struct Case
    {
        const char* what;
        pkBytes bytes;
        // A fragment that the log must contain, which ties each rejection to its intended rule and
        // not merely to some failure.
        const char* message;
    };
    // The numbers fit 20-byte entries and offsets counted in 16-byte units. In "data past the
    // end", offset 2 is byte 32, and 32 + 40 = 72 exceeds 64. In "data inside the index", offset 1
    // is byte 16, but two entries fill the image up to byte 44.
    const Case cases[] = {
        {"truncated count", pkBytes{1, 0}, "shorter than its entry count"},
        {"count beyond the file", MakeWad(1000, {Entry(k1, 4, 1)}, 64), "1000 entries need"},
        {"count near 2^32", MakeWad(0xFFFFFFFFu, {}, 64), "entries need"},
        {"unsorted", MakeWad(2, {Entry(k2, 3, 4), Entry(k1, 4, 4)}, 80), "is not above the key before it"},
        {"duplicate keys", MakeWad(2, {Entry(k1, 3, 4), Entry(k1, 4, 4)}, 80), "is not above the key before it"},
        {"slot other than 0", MakeWad(1, {Entry(k1, 2, 4, 1)}, 64), "names WAD slot 1"},
        {"data past the end", MakeWad(1, {Entry(k1, 2, 40)}, 64), "lies outside the data"},
        {"offset near 2^32", MakeWad(1, {Entry(k1, 0xFFFFFFFFu, 1)}, 64), "lies outside the data"},
        {"data inside the index", MakeWad(2, {Entry(k1, 1, 8), Entry(k2, 4, 4)}, 96), "lies outside the data"},
    };
    for (const Case& c : cases)
    {
        fiTest_WriteFile(dir.Path() + "/bad.wad.w32", c.bytes);
        twLogCapture log;
        // A malformed WAD is reported and returns 0, unlike a missing one, which is fatal.
        EXPECT_EQ(fiOpenWad("bad", false), 0u) << c.what;
        EXPECT_FALSE(fiWad_IsOpen()) << c.what;
        const std::string text = log.Text();
        EXPECT_NE(text.find("Malformed WAD file bad.wad.w32"), std::string::npos) << c.what << ": " << text;
        EXPECT_NE(text.find(c.message), std::string::npos) << c.what << ": " << text;
    }

    // A good WAD afterwards opens: no handle leaked by the failures (the pool holds 64).
    for (int i = 0; i < 70; ++i)
        EXPECT_EQ(fiOpenWad("bad", false), 0u);
    // One entry ends at byte 24 and its data takes bytes 32 to 35 of 48, so this image keeps the
    // rules broken above.
    fiTest_WriteFile(dir.Path() + "/good.wad.w32", MakeWad(1, {Entry(k1, 2, 4)}, 48));
    EXPECT_GT(fiOpenWad("good", false), 0u);
    EXPECT_TRUE(fiWad_IsOpen());

    // An empty WAD is valid and finds nothing.
    fiTest_WriteFile(dir.Path() + "/empty.wad.w32", MakeWad(0, {}, 4));
    // Four bytes are the count alone, so a non-zero result still means success when there are no
    // entries.
    EXPECT_EQ(fiOpenWad("empty", false), 4u);
    EXPECT_TRUE(fiWad_IsOpen());
    EXPECT_EQ(fiOpen("anything", fiOpen_Existing, fiKind_Read), nullptr);
}
