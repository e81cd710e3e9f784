/*
 * Builds chunk tables and big files with the packer, or byte by byte when they must be malformed,
 * and runs them through loading, mounting and lookup. The usual order is to write the files, load
 * the table, open the big files it describes, then find chunks and compare their stored bytes with
 * the source data. Loaded tables, big-file slots and the I/O error flag belong to the running
 * system, so tests restart it where an earlier mount would get in the way. Bad input is expected
 * to return false with a log message, while an occupied slot or a table too large for its buffer
 * ends the process.
 */
#include "FileIO/FI_TableOfContents.h"

#include "FI_TestSupport.h"
#include "FileIO/FI_Async.h"
#include "PK_Packer.h"

#include <cstring>
#include <sys/stat.h>

namespace
{
// Each chunk gets its own size and seeds, so a lookup that returns a neighbour shows up in both
// sizes and bytes. Every third chunk, starting with the first, also has a video part. For example
// MakeChunks(30, 900) ends with a main part of 900 + 29 * 37 = 1973 bytes and no video part.
std::vector<pkChunk> MakeChunks(size_t count, size_t baseSize)
{
    std::vector<pkChunk> chunks;
    for (size_t i = 0; i < count; ++i)
    {
        pkChunk chunk;
        chunk.m_name = "textures/chunk" + std::to_string(i) + ".tex.chunk";
        chunk.m_main = fiTest_RandomBytes(baseSize + i * 37, static_cast<uint32_t>(i) + 1);
        if (i % 3 == 0)
            chunk.m_video = fiTest_RandomBytes(50 + i, static_cast<uint32_t>(i) + 1000);
        chunks.push_back(chunk);
    }
    return chunks;
}

// Writes a table of contents and its big files under base.
void WriteBigFileToc(const std::string& base, const std::vector<pkChunk>& chunks, const pkTocOptions& options,
                     size_t* bigFileCount = nullptr)
{
    pkBytes toc;
    std::vector<pkBytes> bigFiles;
    std::string error;
    // A failed ASSERT leaves only this helper, and the calling test goes on. The count is then not
    // written, so callers that need it start from 0 and check it.
    ASSERT_TRUE(pkBuildBigFileToc(chunks, options, toc, bigFiles, error)) << error;
    ASSERT_TRUE(tlWriteFile(base + ".toc.w32", toc, error)) << error;
    for (size_t k = 0; k < bigFiles.size(); ++k)
    {
        char name[512];
        // k counts the files of this set from 0 and is not the slot number: a set that starts at
        // slot 3 is still named base, base1, base2.
        ASSERT_TRUE(fiToc_MakeBigFileName(name, sizeof(name), base.c_str(), static_cast<int32_t>(k)));
        ASSERT_TRUE(tlWriteFile(name, bigFiles[k], error)) << error;
    }
    if (bigFileCount != nullptr)
        *bigFileCount = bigFiles.size();
}

pkTocOptions Options(uint32_t seed, uint8_t version, int32_t firstIndex = 0, uint64_t limit = 0)
{
    pkTocOptions options;
    options.m_seed = seed;
    options.m_version = version;
    options.m_firstIndex = firstIndex;
    options.m_bigFileLimit = limit;
    // This is the name stored inside the table. It does not follow the base name under which the
    // tests write their files.
    options.m_bigFileName = "chunks";
    return options;
}

// The bytes of a chunk as its big file holds them.
pkBytes ReadChunk(const fiTocEntry* entry)
{
    // Returns an empty or shortened result when the slot is closed, the seek fails or the read
    // comes up short, so the caller's comparison fails rather than this helper.
    const fiBigFileSlot* slot = fiAsync_GetBigFileSlot(entry->m_bigFile);
    if (slot == nullptr || slot->m_handle == nullptr)
        return {};
    const fiPlatformOps* ops = fiSystem_GetPlatformOps();
    pkBytes data(static_cast<size_t>(entry->m_size0) + entry->m_size1);
    // Offsets are stored in units of 16 bytes, so an offset of 5 means byte 80. The cast comes
    // before the multiplication to keep a large offset from overflowing 32 bits.
    if (ops->m_seek(slot->m_handle, static_cast<int64_t>(entry->m_offset) * 16, 0) != 0)
        return {};
    data.resize(ops->m_read(slot->m_handle, data.data(), data.size()));
    return data;
}

// Lays out the header, the entries and the name table back to back. The counts in the header are
// taken as given and not derived from the entries or names, which lets a test declare more than it
// supplies.
pkBytes TocBytes(uint32_t ident, uint32_t count, uint32_t bigFiles, uint32_t seed, const std::vector<fiTocEntry>& entries,
                 const pkBytes& names)
{
    fiTableOfContents header = {ident, count, bigFiles, seed};
    pkBytes bytes(sizeof(header));
    std::memcpy(bytes.data(), &header, sizeof(header));
    for (const fiTocEntry& e : entries)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&e);
        bytes.insert(bytes.end(), p, p + sizeof(e));
    }
    bytes.insert(bytes.end(), names.begin(), names.end());
    return bytes;
}

// Only the key and the big-file index vary, since these are the entry fields the malformed tables
// are about.
fiTocEntry TocEntry(uint32_t key, int32_t bigFile = 0)
{
    return fiTocEntry{key, 1, bigFile, 4, 0, 0, 0};
}

// A name in version 1 form: a length byte that does not count the terminator, the letters, then a
// zero byte.
const pkBytes k_oneName = {6, 'c', 'h', 'u', 'n', 'k', 's', 0};

class TableOfContentsTest : public ::testing::Test
{
protected:
    // Declared before the system so that it is destroyed after it, when the files in it are no
    // longer in use.
    twScopedTempDir m_dir;
    fiTestSystem m_system{fiChunkSource_BigFiles};
};
}

TEST_F(TableOfContentsTest, BothNameTableVersionsLoadAndFindChunksByAnySpelling)
{
    const std::vector<pkChunk> chunks = MakeChunks(40, 100);
    for (uint8_t version : {uint8_t(0), uint8_t(1)})
    {
        const std::string base = "v" + std::to_string(version);
        WriteBigFileToc(m_dir.Path() + "/" + base, chunks, Options(0x1A5, version));
        ASSERT_TRUE(fiAsync_LoadTableOfContents(base.c_str())) << int(version);
        EXPECT_EQ(fiAsync_GetTocVersion(), version);
        EXPECT_EQ(fiAsync_GetTocChunkCount(), chunks.size());
        EXPECT_EQ(fiAsync_GetTocSeed(), 0x1A5u);
        ASSERT_EQ(fiAsync_GetTocBigFileCount(), 1u);
        // The name has to be taken with its length, because version 0 tables store no zero byte
        // after it.
        uint32_t length = 0;
        const char* name = fiAsync_GetTocBigFileName(0, &length);
        EXPECT_EQ(std::string(name, length), "chunks");
        EXPECT_EQ(fiAsync_GetTocBigFileName(1, &length), nullptr);
        ASSERT_TRUE(fiAsync_OpenBigFiles(base.c_str()));

        for (const pkChunk& chunk : chunks)
        {
            std::string upper = chunk.m_name;
            // Changes case and separators together, so the lookup works only if both are
            // normalised before hashing. The cast to unsigned char is needed because toupper is
            // undefined for negative values other than EOF.
            for (char& c : upper)
                c = (c == '/') ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            const fiTocEntry* entry = fiAsync_FindChunk(upper.c_str());
            ASSERT_NE(entry, nullptr) << upper;
            EXPECT_EQ(entry, fiAsync_FindChunk(chunk.m_name.c_str()));
            EXPECT_EQ(entry->m_key, fiAsync_GetChunkHash(chunk.m_name.c_str()));
            // The key depends on the seed stored in the table as well as on the name, so the same
            // chunk has another key under another seed.
            EXPECT_EQ(entry->m_key, fiNormaliseName(0x1A5, chunk.m_name.c_str()));
            EXPECT_EQ(fiAsync_GetChunkSizes(chunk.m_name.c_str()),
                      std::make_pair(uint32_t(chunk.m_main.size()), uint32_t(chunk.m_video.size())));
            EXPECT_EQ(fiAsync_GetChunkSize(chunk.m_name.c_str()), chunk.m_main.size());
            // The big file holds the video part directly behind the main part, and a single read
            // of both sizes returns them joined.
            pkBytes expected = chunk.m_main;
            expected.insert(expected.end(), chunk.m_video.begin(), chunk.m_video.end());
            EXPECT_EQ(ReadChunk(entry), expected);
        }
        twLogCapture log;
        // An unknown name is logged and yields null or zero sizes, but it is not an I/O error, as
        // the flag check below confirms.
        EXPECT_EQ(fiAsync_FindChunk("not/a/chunk"), nullptr);
        EXPECT_NE(log.Text().find("---> Couldn't find chunk 'not/a/chunk'"), std::string::npos);
        EXPECT_EQ(fiAsync_FindChunk(""), nullptr);
        EXPECT_EQ(fiAsync_GetChunkSizes("not/a/chunk"), std::make_pair(0u, 0u));
        EXPECT_FALSE(fiAsync_IsIOError());

        // The next table replaces this one; its big file takes the same slot, so start afresh.
        m_system.Restart(fiChunkSource_BigFiles);
    }
}

TEST_F(TableOfContentsTest, ContinuationFilesFillConsecutiveSlots)
{
    const std::vector<pkChunk> chunks = MakeChunks(30, 900);
    size_t files = 0;
    // The chunks hold 43095 main and 635 video bytes, 43730 in all. With a limit of 16000 per
    // file, two files are too few and three are enough.
    WriteBigFileToc(m_dir.Path() + "/cont", chunks, Options(7, 1, 3, 16000), &files);
    ASSERT_EQ(files, 3u);   // X = 2
    struct stat st;
    EXPECT_EQ(stat((m_dir.Path() + "/cont1.big.w32").c_str(), &st), 0);
    EXPECT_EQ(stat((m_dir.Path() + "/cont2.big.w32").c_str(), &st), 0);

    ASSERT_TRUE(fiAsync_LoadTableOfContents("cont"));
    ASSERT_TRUE(fiAsync_OpenBigFiles("cont"));
    EXPECT_EQ(fiAsync_GetBigFileSlot(2)->m_handle, nullptr);
    // The first slot of a set records how many continuation files follow, and the slots of those
    // files are marked with -1. Slots 2 and 6 on either side must stay untouched.
    EXPECT_EQ(fiAsync_GetBigFileSlot(3)->m_continuations, 2);
    EXPECT_EQ(fiAsync_GetBigFileSlot(4)->m_continuations, -1);
    EXPECT_EQ(fiAsync_GetBigFileSlot(5)->m_continuations, -1);
    EXPECT_NE(fiAsync_GetBigFileSlot(5)->m_handle, nullptr);
    EXPECT_EQ(fiAsync_GetBigFileSlot(6)->m_handle, nullptr);
    EXPECT_EQ(fiAsync_GetBigFileSlot(128), nullptr);
    EXPECT_EQ(fiAsync_GetBigFileSlot(-1), nullptr);

    // Guards the test itself: if no chunk lay in the last continuation file, the byte comparisons
    // would say nothing about slot 5.
    bool usedLast = false;
    for (const pkChunk& chunk : chunks)
    {
        const fiTocEntry* entry = fiAsync_FindChunk(chunk.m_name.c_str());
        ASSERT_NE(entry, nullptr);
        usedLast = usedLast || entry->m_bigFile == 5;
        pkBytes expected = chunk.m_main;
        expected.insert(expected.end(), chunk.m_video.begin(), chunk.m_video.end());
        EXPECT_EQ(ReadChunk(entry), expected) << chunk.m_name;
    }
    EXPECT_TRUE(usedLast);

    // Slot 3 is still held by the first mount, and a second claim on it is fatal instead of
    // returning false.
    EXPECT_DEATH(fiAsync_OpenBigFiles("cont"), "Big file is already registered with same index '3'");
}

TEST_F(TableOfContentsTest, BadMagicSetsTheErrorFlagAndOpensNothing)
{
    const std::vector<pkChunk> chunks = MakeChunks(5, 10);
    WriteBigFileToc(m_dir.Path() + "/good", chunks, Options(0, 1));
    // A valid table is loaded first so that the checks at the end can show that a failed load also
    // discards the table that was there before.
    ASSERT_TRUE(fiAsync_LoadTableOfContents("good"));
    ASSERT_NE(fiAsync_FindChunk(chunks[0].m_name.c_str()), nullptr);

    pkBytes toc = fiTest_ReadFile(m_dir.Path() + "/good.toc.w32");
    // Changes only the first byte of the identifier. Everything else stays valid, so nothing but
    // the magic check can reject the table.
    toc[0] = 'x';
    fiTest_WriteFile(m_dir.Path() + "/bad.toc.w32", toc);
    twLogCapture log;
    EXPECT_FALSE(fiAsync_LoadTableOfContents("bad"));
    EXPECT_TRUE(fiAsync_IsIOError());
    EXPECT_NE(log.Text().find("Invalid toc magic: m_ident = 0x"), std::string::npos);
    EXPECT_NE(log.Text().find("Can't load toc: invalid header in"), std::string::npos);
    EXPECT_EQ(fiAsync_GetTocChunkCount(), 0u);
    EXPECT_EQ(fiAsync_FindChunk(chunks[0].m_name.c_str()), nullptr);
}

TEST_F(TableOfContentsTest, MalformedTablesAreRejected)
{
    pkBytes twoNames = k_oneName;
    twoNames.insert(twoNames.end(), {3, 'a', 'b', 'c', 0});
    // The version sits in the top byte of the identifier; the lower three bytes spell the magic.
    const uint32_t v1 = fiTocIdent | (1u << 24);
    struct Case
    {
        const char* what;
        pkBytes bytes;
        const char* message;
    };
    // Each row breaks one rule and expects the message for it. A count of 0xFFFFFFFF times the
    // entry size does not fit 32 bits, so a wrapped product could look small enough to pass. Keys
    // must rise strictly, hence 9 before 3 fails. Three names are declared where two exist, so
    // name 2 would start at the end of the data. A length of 40 with two letters behind it runs
    // out of the file, and a length of 2 followed by three letters has 'c' where the zero belongs.
    const Case cases[] = {
        {"empty", {}, "only read 0 bytes"},
        {"short header", pkBytes{'t', 'o', 'c', 1, 0, 0}, "only read 6 bytes"},
        {"count beyond the file", TocBytes(v1, 50, 1, 0, {TocEntry(1)}, k_oneName), "50 chunk entries need"},
        {"count near 2^32", TocBytes(v1, 0xFFFFFFFFu, 1, 0, {}, k_oneName), "chunk entries need"},
        {"unsorted", TocBytes(v1, 2, 1, 0, {TocEntry(9), TocEntry(3)}, k_oneName), "is not above the key"},
        {"big-file index 128", TocBytes(v1, 1, 1, 0, {TocEntry(1, 128)}, k_oneName), "names big file 128"},
        {"big-file index -2", TocBytes(v1, 1, 1, 0, {TocEntry(1, -2)}, k_oneName), "names big file -2"},
        {"too many names", TocBytes(v1, 0, 129, 0, {}, k_oneName), "129 big-file names"},
        {"name past the end", TocBytes(v1, 0, 3, 0, {}, twoNames), "big-file name 2 lies past the end"},
        {"name runs past the end", TocBytes(v1, 0, 1, 0, {}, pkBytes{40, 'a', 'b'}), "runs past the end"},
        {"no terminating zero", TocBytes(v1, 0, 1, 0, {}, pkBytes{2, 'a', 'b', 'c'}), "no terminating zero"},
    };
    for (const Case& c : cases)
    {
        // All rows overwrite one file and share one system, so a rejected table must leave nothing
        // behind that would change the result of the next.
        fiTest_WriteFile(m_dir.Path() + "/bad.toc.w32", c.bytes);
        twLogCapture log;
        EXPECT_FALSE(fiAsync_LoadTableOfContents("bad")) << c.what;
        EXPECT_EQ(fiAsync_GetTocChunkCount(), 0u) << c.what;
        EXPECT_EQ(fiAsync_GetTocBigFileCount(), 0u) << c.what;
        EXPECT_NE(log.Text().find(c.message), std::string::npos) << c.what << ": " << log.Text();
    }
    EXPECT_TRUE(fiAsync_IsIOError());

    // Version 0 packs names without the zero byte; the entry of the cache file (-1) is allowed.
    fiTest_WriteFile(m_dir.Path() + "/v0.toc.w32",
                     TocBytes(fiTocIdent, 1, 2, 0, {TocEntry(1, -1)}, pkBytes{2, 'a', 'b', 3, 'c', 'd', 'e'}));
    // The error flag is still set from the rows above, and a valid table must load all the same.
    ASSERT_TRUE(fiAsync_LoadTableOfContents("v0"));
    uint32_t length = 0;
    const char* name = fiAsync_GetTocBigFileName(1, &length);
    // Without zero bytes the second name starts at offset 3, right after the length byte and two
    // letters of the first. Stepping over a terminator here would misread its length.
    EXPECT_EQ(std::string(name, length), "cde");
}

TEST_F(TableOfContentsTest, MalformedBigFilesAreRejected)
{
    struct Case
    {
        const char* what;
        pkBytes header;
        const char* message;
    };
    // Writes just the header, with no chunk data behind it: identifier, first slot and number of
    // continuation files. No table is loaded in this test, so the refusals come from the files
    // themselves.
    auto header = [](uint32_t ident, int32_t first, int32_t continuations) {
        fiBigFileHeader h = {ident, first, continuations};
        pkBytes bytes(sizeof(h));
        std::memcpy(bytes.data(), &h, sizeof(h));
        return bytes;
    };
    const uint32_t big = fiBigIdent | (1u << 24);
    // Slots run from 0 to 127, and the first index plus the continuations must stay within them:
    // 120 with 8 would need slot 128. The last row has a valid header, but the continuation file
    // it announces does not exist.
    const Case cases[] = {
        {"short header", pkBytes{'b', 'i', 'g'}, "read only 3 header bytes"},
        {"bad magic", header(0x12345678, 0, 0), "Invalid big magic: m_ident = 0x12345678"},
        {"index 128", header(big, 128, 0), "index 128 with 0 continuation files does not fit"},
        {"negative index", header(big, -1, 0), "index -1 with 0"},
        {"continuations past the table", header(big, 120, 8), "index 120 with 8 continuation files"},
        {"negative continuations", header(big, 0, -3), "with -3 continuation files"},
        {"missing continuation", header(big, 10, 1), "Failed opening extra big file"},
    };
    for (const Case& c : cases)
    {
        fiTest_WriteFile(m_dir.Path() + "/bad.big.w32", c.header);
        twLogCapture log;
        EXPECT_FALSE(fiAsync_OpenBigFiles("bad")) << c.what;
        EXPECT_NE(log.Text().find(c.message), std::string::npos) << c.what << ": " << log.Text();
    }
    EXPECT_TRUE(fiAsync_IsIOError());
    // Nothing of a big file that failed to open keeps a slot, not even one whose continuation is missing.
    for (int32_t slot = 0; slot < fiMaxBigFiles; ++slot)
        EXPECT_EQ(fiAsync_GetBigFileSlot(slot)->m_handle, nullptr) << slot;
    twLogCapture log;
    EXPECT_FALSE(fiAsync_OpenBigFiles("absent"));
    EXPECT_NE(log.Text().find("Failed opening big file"), std::string::npos);
}

TEST_F(TableOfContentsTest, TableLargerThanItsBufferIsFatal)
{
    // The last argument limits the table buffer to 100 bytes, less than ten entries and their
    // header take up.
    m_system.Restart(fiChunkSource_BigFiles, 64, 100);
    const std::vector<pkChunk> chunks = MakeChunks(10, 10);
    WriteBigFileToc(m_dir.Path() + "/large", chunks, Options(0, 1));
    EXPECT_DEATH(fiAsync_LoadTableOfContents("large"), "bytes larger then '100'. Increase m_tocSizeBytes");
}

TEST(TableOfContentsSources, LooseChunkFilesAndNoSource)
{
    twScopedTempDir dir;
    {
        // The inner scopes keep the two systems apart: the first is shut down before the second
        // one starts with another source.
        fiTestSystem system(fiChunkSource_LooseFiles);
        const std::vector<pkChunk> chunks = MakeChunks(4, 20);
        pkBytes toc;
        std::string error;
        ASSERT_TRUE(pkBuildLooseToc(chunks, Options(3, 1), toc, error)) << error;
        ASSERT_TRUE(tlWriteFile(dir.Path() + "/dev/chunks.toc.w32", toc, error));
        {
            twLogCapture log;
            ASSERT_TRUE(fiAsync_LoadTableOfContents("dev/chunks"));
            EXPECT_NE(log.Text().find("QVServe not connected."), std::string::npos);
            EXPECT_TRUE(fiAsync_ReloadTableOfContents());
        }
        // The slot of the matching name points at the name inside the table.
        ASSERT_TRUE(fiAsync_OpenBigFiles("final\\chunks.big"));
        uint32_t length = 0;
        EXPECT_EQ(fiAsync_GetBigFileSlot(0)->m_handle, fiAsync_GetTocBigFileName(0, &length));
        EXPECT_DEATH(fiAsync_OpenBigFiles("final/other"), "Failed opening big file: 'final/other' is not in toc\\.");

        const pkBytes file = pkBuildChunkFile(chunks[0]);
        fiChunkFileHeader header;
        std::memcpy(&header, file.data(), sizeof(header));
        // The header keeps the two sizes apart from each other. For this chunk they are 20 and 50,
        // so the file is 32 + 20 + 50 = 102 bytes long.
        EXPECT_EQ(header.m_words[2], chunks[0].m_main.size());
        EXPECT_EQ(header.m_words[5], chunks[0].m_video.size());
        EXPECT_EQ(file.size(), 32 + chunks[0].m_main.size() + chunks[0].m_video.size());
    }
    {
        fiTestSystem system(fiChunkSource_None);
        // With no chunk source, opening counts as success because there is nothing to mount, while
        // lookups give null or 0 and a reload reports false.
        EXPECT_TRUE(fiAsync_OpenBigFiles("final/chunks"));
        EXPECT_EQ(fiAsync_FindChunk("anything"), nullptr);
        EXPECT_EQ(fiAsync_GetChunkHash("anything"), 0u);
        EXPECT_FALSE(fiAsync_ReloadTableOfContents());
    }
}

namespace
{
// The callback takes no argument, so its count has to live outside the test. The test sets it back
// to 0 because it would survive a repeated run in the same process.
int s_callbackRuns = 0;
void CountCallback()
{
    ++s_callbackRuns;
}
}

TEST(TableOfContentsErrors, ErrorCallbackRunsOnceOnTheMainThread)
{
    fiTestSystem system(fiChunkSource_BigFiles);
    s_callbackRuns = 0;
    fiAsync_SetIOErrorCallback(CountCallback);
    EXPECT_FALSE(fiAsync_IsIOError());
    fiAsync_SetIOError();
    // The second report finds the flag already set and must not run the callback again. The count
    // is checked without waiting, so the callback has to run inside the call.
    fiAsync_SetIOError();
    EXPECT_TRUE(fiAsync_IsIOError());
    EXPECT_EQ(s_callbackRuns, 1);
}

// A big file shorter than its table says is refused when it is mounted, not at the first read.
TEST_F(TableOfContentsTest, BigFilesShorterThanTheTableAreRefusedAtMount)
{
    std::vector<pkChunk> chunks = MakeChunks(30, 900);
    chunks[29].m_compress = true;   // the last chunk of the last file: a compressed first piece
    struct Case
    {
        const char* m_name;
        const char* m_file;
        // A negative value stands for cutting the file down to nothing, and a row without a file
        // name leaves the set whole.
        int64_t m_cut;   // bytes taken off the end
    };
    const Case cases[] = {
        {"whole", nullptr, 0},
        // Files but the last end padded to 16 bytes: 16 bytes short is always short of data.
        {"the first big file 16 bytes short", "cont.big.w32", 16},
        {"a continuation file 16 bytes short", "cont1.big.w32", 16},
        {"the last file inside a compressed first piece", "cont2.big.w32", 40},
        {"an empty continuation file", "cont2.big.w32", -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        // A set mounted by an earlier row would still hold slots 3 to 5, which makes the next
        // mount fatal, and an error flag left set would spoil the check for the whole set.
        m_system.Restart(fiChunkSource_BigFiles);
        size_t files = 0;
        // Writes all three files again, which undoes the cut made for the previous row.
        WriteBigFileToc(m_dir.Path() + "/cont", chunks, Options(7, 1, 3, 16000), &files);
        ASSERT_EQ(files, 3u);
        if (c.m_file != nullptr)
        {
            const std::string path = m_dir.Path() + "/" + c.m_file;
            struct stat st;
            ASSERT_EQ(stat(path.c_str(), &st), 0);
            ASSERT_EQ(truncate(path.c_str(), c.m_cut < 0 ? 0 : st.st_size - c.m_cut), 0);
        }
        // The table must be loaded before the big files are opened, since the needed length of
        // each file follows from its entries.
        ASSERT_TRUE(fiAsync_LoadTableOfContents("cont"));
        twLogCapture log;
        const bool mounted = fiAsync_OpenBigFiles("cont");
        EXPECT_EQ(mounted, c.m_file == nullptr);
        EXPECT_EQ(fiAsync_IsIOError(), c.m_file == nullptr ? false : true);
        if (c.m_file == nullptr)
            continue;
        EXPECT_NE(log.Text().find("Can't load big: '"), std::string::npos) << log.Text();
        EXPECT_NE(log.Text().find(std::string(c.m_file) + "' holds"), std::string::npos) << log.Text();
        // One short file refuses the whole set: the slots of the intact files must be empty too,
        // whichever of the three was cut.
        for (int32_t slot = 3; slot <= 5; ++slot)
            EXPECT_EQ(fiAsync_GetBigFileSlot(slot)->m_handle, nullptr) << slot;
    }
}
