// Asynchronous chunk requests: the "Uncached Async" thread, compressed pieces inflated by
// decompression jobs, request ids and status, the request limit, failing sources and malformed
// compressed sub-chunks.

#include "FI_AsyncTestSupport.h"

#include <algorithm>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
class AsyncRequestTest : public ::testing::Test
{
protected:
    twScopedTempDir m_dir;
    fiTestJobManager m_jobs;
    // Destinations of requests that may still be queued when a test ends: they outlive the
    // file system.
    std::vector<uint8_t> m_lasting = std::vector<uint8_t>(100);
    fiTestSystem m_system{fiChunkSource_BigFiles};
};

void ExpectBytes(const fiTestBytes& expected, const uint8_t* actual, const char* what)
{
    ASSERT_EQ(std::memcmp(expected.data(), actual, expected.size()), 0) << what;
}

// Offsets of the parts of the packed bytes of a compressed sub-chunk.
struct PackedLayout
{
    uint32_t m_words;
    std::vector<uint32_t> m_pieces;     // lengths of the following pieces
    std::vector<uint16_t> m_blocks;     // block length table
    size_t m_blockStart;                // first block in the first piece
};

PackedLayout ParsePacked(const pkBytes& packed, size_t size)
{
    PackedLayout layout;
    std::memcpy(&layout.m_words, packed.data(), 4);
    for (uint32_t i = 1; i < layout.m_words; ++i)
    {
        uint32_t length;
        std::memcpy(&length, packed.data() + 4 * i, 4);
        layout.m_pieces.push_back(length);
    }
    const size_t blocks = (size + 65535) / 65536;
    for (size_t i = 0; i < blocks; ++i)
    {
        uint16_t length;
        std::memcpy(&length, packed.data() + 4 * layout.m_words + 2 * i, 2);
        layout.m_blocks.push_back(length);
    }
    layout.m_blockStart = (4 * layout.m_words + 2 * blocks + 15) / 16 * 16;
    return layout;
}
}

TEST_F(AsyncRequestTest, ACompressed70000ByteChunkIsTwoJobsAndComesBackByteEqual)
{
    const fiTestBytes data = fiTest_TextBytes(70000, 7);
    pkPackedSubChunk packed;
    std::string error;
    ASSERT_TRUE(pkCompressSubChunk(data, packed, error)) << error;
    const PackedLayout layout = ParsePacked(packed.m_bytes, data.size());
    ASSERT_EQ(layout.m_blocks.size(), 2u);
    EXPECT_NE(layout.m_blocks[0], 0) << "text deflates";
    EXPECT_NE(layout.m_blocks[1], 0);
    EXPECT_EQ(layout.m_words, 1u);

    fiTest_WriteBigFileToc(m_dir.Path() + "/chunks", {fiTest_Chunk("sounds/wind.chunk", data)});
    ASSERT_TRUE(fiTest_Mount("chunks"));
    const fiTocEntry* entry = fiAsync_FindChunk("sounds/wind.chunk");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->m_size0, 70000u);
    EXPECT_EQ(entry->m_firstPiece0, packed.m_firstPiece);

    // The destination is exactly 70,000 bytes with a guard behind it: the second job writes 4,464.
    twLogCapture log;
    std::vector<uint8_t> destination(70000 + 256, 0xCD);
    const uint64_t blocksBefore = fiAsync_GetDecompressedBlockCount();
    const uint32_t id = fiAsync_RequestChunk("sounds/wind.chunk", destination.data(), nullptr, 0);
    ASSERT_NE(id, 0u);
    ASSERT_EQ(fiTest_WaitForRequest(id), 1) << log.Text();
    EXPECT_EQ(fiAsync_GetDecompressedBlockCount() - blocksBefore, 2u);
    ExpectBytes(data, destination.data(), "inflated chunk");
    for (size_t i = 70000; i < destination.size(); ++i)
        ASSERT_EQ(destination[i], 0xCD) << "written past the chunk at " << i;
    EXPECT_EQ(log.Text().find("ZLIB ERROR"), std::string::npos) << log.Text();
}

TEST_F(AsyncRequestTest, ChunksOfEveryShapeReadBackFromBigFilesAndLooseFiles)
{
    // Stored and deflated blocks, several pieces (a piece holds at most four 64 KiB blocks, so
    // the 2.4 MB of random bytes take ten pieces and the staging buffer that keeps the header
    // is filled again by the ninth), sub-chunk 1, and uncompressed chunks.
    fiTestBytes mixed = fiTest_RandomBytes(300000, 3);
    const fiTestBytes text = fiTest_TextBytes(400000, 4);
    mixed.insert(mixed.end(), text.begin(), text.end());
    mixed.insert(mixed.end(), 200000, 0);
    const std::vector<pkChunk> chunks = {
        fiTest_Chunk("a/tiny.chunk", fiTest_TextBytes(1, 1)),
        fiTest_Chunk("a/block.chunk", fiTest_TextBytes(65536, 2)),
        fiTest_Chunk("a/mixed.chunk", mixed, fiTest_TextBytes(70000, 5)),
        fiTest_Chunk("a/random.chunk", fiTest_RandomBytes(2400000, 6)),
        fiTest_Chunk("a/plain.chunk", fiTest_RandomBytes(5000, 8), fiTest_RandomBytes(300, 9), false),
        fiTest_Chunk("a/videoonly.chunk", {}, fiTest_TextBytes(90000, 10)),
    };
    for (int32_t source : {fiChunkSource_BigFiles, fiChunkSource_LooseFiles})
    {
        SCOPED_TRACE(source);
        m_system.Restart(source);
        // Loose chunk <name> is read from "chunks/<name>" below the root (the working directory).
        if (source == fiChunkSource_BigFiles)
            fiTest_WriteBigFileToc(m_dir.Path() + "/chunks", chunks, 0x35, 600000);
        else
            fiTest_WriteLooseToc(m_dir.Path() + "/chunks/chunks", chunks);
        ASSERT_TRUE(source == fiChunkSource_BigFiles ? fiTest_Mount("chunks")
                                                     : fiAsync_LoadTableOfContents("chunks/chunks") &&
                                                           fiAsync_OpenBigFiles("final/chunks"));

        twLogCapture log;
        std::vector<std::vector<uint8_t>> main(chunks.size());
        std::vector<std::vector<uint8_t>> video(chunks.size());
        std::vector<uint32_t> ids;
        for (size_t i = 0; i < chunks.size(); ++i)
        {
            main[i].assign(chunks[i].m_main.size(), 0xAA);
            video[i].assign(chunks[i].m_video.size(), 0xAA);
            ids.push_back(fiAsync_RequestChunk(chunks[i].m_name.c_str(), main[i].data(),
                                               video[i].empty() ? nullptr : video[i].data(), 0));
            ASSERT_NE(ids.back(), 0u) << chunks[i].m_name;
        }
        for (size_t i = 0; i < chunks.size(); ++i)
        {
            ASSERT_EQ(fiTest_WaitForRequest(ids[i]), 1) << chunks[i].m_name << log.Text();
            EXPECT_TRUE(main[i] == chunks[i].m_main) << chunks[i].m_name;
            EXPECT_TRUE(video[i] == chunks[i].m_video) << chunks[i].m_name;
        }
        EXPECT_EQ(log.Text().find("ERROR"), std::string::npos) << log.Text();
    }
}

TEST_F(AsyncRequestTest, StatusGoesQueuedCompleteRetiredAndStaysDone)
{
    const fiTestBytes data = fiTest_RandomBytes(3000, 1);
    fiTest_WriteBigFileToc(m_dir.Path() + "/chunks", {fiTest_Chunk("c.chunk", data, {}, false)});
    ASSERT_TRUE(fiTest_Mount("chunks"));
    std::vector<uint8_t> out(data.size());

    uint32_t first = 0;
    {
        fiHoldLoader hold;
        first = fiAsync_RequestChunk("c.chunk", out.data(), nullptr, 0);
        ASSERT_NE(first, 0u);
        // Slot 1 in the low 8 bits (127 slots), the serial above.
        EXPECT_EQ(first & 0xFFu, 1u);
        EXPECT_EQ(first >> 8, 1u);
        EXPECT_EQ(fiAsync_GetRequestStatus(first), 0);
        EXPECT_EQ(fiAsync_GetRequestRecord(first)->m_outstanding.load(), -1);
        EXPECT_EQ(fiAsync_GetRequestCounts(), std::make_pair(1, 127));
        EXPECT_TRUE(fiAsync_HasFreeRequest());
    }
    // Complete without retiring: the status answers 1 and the slot stays taken until retired.
    ASSERT_EQ(fiTest_WaitForRequest(first, 20000, false), 1);
    EXPECT_EQ(fiAsync_GetRequestRecord(first)->m_outstanding.load(), 0);
    EXPECT_EQ(fiAsync_GetRequestRecord(first)->m_id.load(), first);
    EXPECT_EQ(fiAsync_GetRequestCounts(), std::make_pair(0, 127));
    EXPECT_EQ(fiAsync_GetRequestRecord(first)->m_id.load(), 0u);
    EXPECT_EQ(fiAsync_GetRequestStatus(first), 1);
    EXPECT_TRUE(out == data);

    // The slot is reused under a new id; the old id still answers 1.
    const uint32_t second = fiAsync_RequestChunk("c.chunk", out.data(), nullptr, 0);
    EXPECT_EQ(second & 0xFFu, 1u);
    EXPECT_NE(second, first);
    EXPECT_EQ(fiAsync_GetRequestStatus(first), 1);
    EXPECT_EQ(fiTest_WaitForRequest(second), 1);
    fiAsync_Update();
    EXPECT_EQ(fiAsync_GetRequestStatus(second), 1);

    // A chunk the table does not list gives id 0.
    twLogCapture log;
    EXPECT_EQ(fiAsync_RequestChunk("missing.chunk", out.data(), nullptr, 0), 0u);
    EXPECT_NE(log.Text().find("---> Couldn't find chunk 'missing.chunk'"), std::string::npos);
}

TEST_F(AsyncRequestTest, TheRequestLimitAndMixedPartsAreFatal)
{
    fiTest_WriteBigFileToc(m_dir.Path() + "/chunks", {fiTest_Chunk("c.chunk", fiTest_RandomBytes(100, 1), {}, false)});
    ASSERT_TRUE(fiTest_Mount("chunks"));
    std::vector<uint8_t>& out = m_lasting;
    EXPECT_DEATH(
        {
            fiHoldLoader hold;
            for (int i = 0; i < 127; ++i)
                fiAsync_RequestChunk("c.chunk", out.data(), nullptr, 0);
            fiAsync_RequestChunk("c.chunk", out.data(), nullptr, 0);
        },
        "Out of AsyncRequests");
    EXPECT_DEATH(fiAsync_RequestChunkParts("c.chunk", out.data(), 0, -1, nullptr, 0, 0, 0),
                 "Reading part of one sub-chunk and all of another is not supported");
    EXPECT_DEATH(fiAsync_GetRequestStatus(0), "Invalid ID");

    // With 127 pending, the I/O error flag turns the 128th request into id 0.
    fiHoldLoader hold;
    for (int i = 0; i < 127; ++i)
        ASSERT_NE(fiAsync_RequestChunk("c.chunk", out.data(), nullptr, 0), 0u);
    fiAsync_SetIOError();
    EXPECT_EQ(fiAsync_RequestChunk("c.chunk", out.data(), nullptr, 0), 0u);
    EXPECT_EQ(fiAsync_GetRequestStatus(0), -1);
}

TEST_F(AsyncRequestTest, PartialReadsOvertakeWholeOnesInOffsetOrder)
{
    const fiTestBytes data = fiTest_RandomBytes(10000, 2);
    fiTest_WriteBigFileToc(m_dir.Path() + "/chunks", {fiTest_Chunk("music.chunk", data, {}, false),
                                                      fiTest_Chunk("first.chunk", fiTest_RandomBytes(333, 3), {}, false)});
    ASSERT_TRUE(fiTest_Mount("chunks"));
    fiCountingOps ops;
    std::vector<uint8_t> first(333);
    std::vector<uint8_t> whole(data.size());
    std::vector<uint8_t> at4096(200);
    std::vector<uint8_t> at0(100);
    uint32_t ids[4];
    // The loader must be idle in its queue wait, not between polls that take the file lock.
    ASSERT_TRUE(fiTest_WaitUntil([] { return syEventTrigger_GetWaiterCount(&g_fiAsync.m_queue->triggers) > 0; }));
    {
        // The reader takes the first request and waits for the file lock to serve it; the other
        // three queue meanwhile and arrive together once it is served.
        fiHoldLoader hold;
        ids[0] = fiAsync_RequestChunk("first.chunk", first.data(), nullptr, 0);
        ASSERT_TRUE(fiTest_WaitUntil([] { return syEventQueue_GetCount(g_fiAsync.m_queue) == 0; }));
        ids[1] = fiAsync_RequestChunk("music.chunk", whole.data(), nullptr, 0);
        ids[2] = fiAsync_RequestChunkParts("music.chunk", at4096.data(), 4096, 200, nullptr, 0, 0, 0);
        ids[3] = fiAsync_RequestChunkParts("music.chunk", at0.data(), 0, 100, nullptr, 0, 0, 0);
    }
    for (uint32_t id : ids)
        ASSERT_EQ(fiTest_WaitForRequest(id), 1);
    EXPECT_EQ(ops.m_loaderReads, (std::vector<size_t>{333, 100, 200, 10000}));
    EXPECT_EQ(ops.m_loaderRelativeSeeks, (std::vector<int64_t>{0, 4096}));
    EXPECT_TRUE(whole == data);
    EXPECT_EQ(std::memcmp(at0.data(), data.data(), 100), 0);
    EXPECT_EQ(std::memcmp(at4096.data(), data.data() + 4096, 200), 0);
}

// A truncated source: the request fails (-1) instead of hanging; every case in a fresh file
// system, because the I/O error flag stays up.
TEST_F(AsyncRequestTest, ATruncatedBigFileFailsTheRequestAndNeverHangs)
{
    fiTestBytes mixed = fiTest_RandomBytes(600000, 3);
    const fiTestBytes text = fiTest_TextBytes(100000, 4);
    mixed.insert(mixed.end(), text.begin(), text.end());
    struct Case
    {
        const char* m_name;
        bool m_compress;
        int64_t m_keep;    // bytes of the chunk kept in the big file
        int32_t m_offset;  // partial read: offset and size; size -1 reads whole
        int32_t m_size;
    };
    const Case cases[] = {
        {"uncompressed", false, 5000, 0, -1},
        {"inside the first piece", true, 1000, 0, -1},
        {"inside a later piece", true, 400000, 0, -1},
        {"partial read", false, 5000, 4000, 4096},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        m_system.Restart(fiChunkSource_BigFiles);
        fiTest_WriteBigFileToc(m_dir.Path() + "/chunks", {fiTest_Chunk("x.chunk", mixed, {}, c.m_compress)});
        // Mounted whole, then shortened under the loader (the chunk starts at byte 16, behind the header).
        ASSERT_TRUE(fiTest_Mount("chunks"));
        ASSERT_EQ(truncate((m_dir.Path() + "/chunks.big.w32").c_str(), 16 + c.m_keep), 0);
        twLogCapture log;
        std::vector<uint8_t> out(mixed.size());
        const uint32_t id = c.m_size == -1
                                ? fiAsync_RequestChunk("x.chunk", out.data(), nullptr, 0)
                                : fiAsync_RequestChunkParts("x.chunk", out.data(), c.m_offset, c.m_size, nullptr, 0, 0, 0);
        ASSERT_NE(id, 0u);
        EXPECT_EQ(fiTest_WaitForRequest(id), -1) << log.Text();
        EXPECT_TRUE(fiAsync_IsIOError());
        EXPECT_NE(log.Text().find("request " + std::to_string(id) + " failed"), std::string::npos) << log.Text();
        // The loader lets go of the request: nothing writes into its destination any more.
        EXPECT_TRUE(fiTest_WaitUntil([id] { return fiAsync_IsRequestSettled(id); }));
        // Later requests report the failure too.
        const uint32_t later = fiAsync_RequestChunkParts("x.chunk", out.data(), 0, 16, nullptr, 0, 0, 0);
        EXPECT_EQ(fiAsync_GetRequestStatus(later), -1);
    }
}

TEST_F(AsyncRequestTest, AShortLooseChunkFileReportsItsReadAndFails)
{
    m_system.Restart(fiChunkSource_LooseFiles);
    const fiTestBytes data = fiTest_RandomBytes(8000, 5);
    fiTest_WriteLooseToc(m_dir.Path() + "/chunks/chunks", {fiTest_Chunk("s.chunk", data, {}, false)});
    ASSERT_TRUE(fiAsync_LoadTableOfContents("chunks/chunks") && fiAsync_OpenBigFiles("final/chunks"));
    ASSERT_EQ(truncate((m_dir.Path() + "/chunks/s.chunk").c_str(), 32 + 6000), 0);
    twLogCapture log;
    std::vector<uint8_t> out(4096);
    const uint32_t id = fiAsync_RequestChunkParts("s.chunk", out.data(), 3000, 4096, nullptr, 0, 0, 0);
    EXPECT_EQ(fiTest_WaitForRequest(id), -1);
    EXPECT_NE(log.Text().find("File caching error in fiRead file s.chunk, Seek return 0, Got 3000 bytes, Expected "
                              "4096 bytes"),
              std::string::npos)
        << log.Text();
}

// A loose chunk file that goes away (or turns unreadable or short) after its table is mounted:
// the request settles as failed with the loader's I/O error, never stays pending; chunks
// loaded before it are intact, and after a reset the other chunks load again.
TEST_F(AsyncRequestTest, ALooseChunkFileGoneAfterMountingFailsItsRequest)
{
    const fiTestBytes good = fiTest_TextBytes(70000, 41);
    const fiTestBytes lost = fiTest_RandomBytes(8000, 42);
    const std::string lostPath = m_dir.Path() + "/chunks/lost.chunk";
    struct Case
    {
        const char* m_name;
        std::function<void()> m_break;
        bool m_partial;           // a partial read (bytes 1000 ... 5095) instead of the whole chunk
        const char* m_message;    // in the log of the failed request
        bool m_permissions = false;   // only its mode changes: a user who may read anything (root) still reads it
    };
    const Case cases[] = {
        {"deleted", [&] { ASSERT_EQ(unlink(lostPath.c_str()), 0); }, false, "Chunk not found ("},
        {"deleted, partial read", [&] { ASSERT_EQ(unlink(lostPath.c_str()), 0); }, true, "Chunk not found ("},
        {"a directory in its place",
         [&] {
             ASSERT_EQ(unlink(lostPath.c_str()), 0);
             ASSERT_EQ(mkdir(lostPath.c_str(), 0755), 0);
         },
         false, "Chunk not found ("},
        {"unreadable", [&] { ASSERT_EQ(chmod(lostPath.c_str(), 0), 0); }, false, "Chunk not found (", true},
        {"cut inside its header", [&] { ASSERT_EQ(truncate(lostPath.c_str(), 20), 0); }, false,
         "shorter than its header"},
        {"cut inside its data", [&] { ASSERT_EQ(truncate(lostPath.c_str(), 32 + 3000), 0); }, false,
         "read 3000 of 8000 bytes"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        m_system.Restart(fiChunkSource_LooseFiles);
        rmdir(lostPath.c_str());
        chmod(lostPath.c_str(), 0644);
        fiTest_WriteLooseToc(m_dir.Path() + "/chunks/chunks",
                             {fiTest_Chunk("good.chunk", good), fiTest_Chunk("lost.chunk", lost, {}, false)});
        ASSERT_TRUE(fiAsync_LoadTableOfContents("chunks/chunks") && fiAsync_OpenBigFiles("final/chunks"));
        std::vector<uint8_t> before(good.size());
        ASSERT_EQ(fiTest_WaitForRequest(fiAsync_RequestChunk("good.chunk", before.data(), nullptr, 0)), 1);

        c.m_break();
        std::vector<uint8_t> out(lost.size());
        if (c.m_permissions && access(lostPath.c_str(), R_OK) == 0)
        {
            // Still readable for this user: the chunk just loads.
            ASSERT_EQ(fiTest_WaitForRequest(fiAsync_RequestChunk("lost.chunk", out.data(), nullptr, 0)), 1);
            EXPECT_TRUE(out == lost);
            continue;
        }
        twLogCapture log;
        const uint32_t id = c.m_partial
                                ? fiAsync_RequestChunkParts("lost.chunk", out.data(), 1000, 4096, nullptr, 0, 0, 0)
                                : fiAsync_RequestChunk("lost.chunk", out.data(), nullptr, 0);
        ASSERT_NE(id, 0u);
        EXPECT_EQ(fiTest_WaitForRequest(id), -1) << log.Text();
        EXPECT_TRUE(fiAsync_IsIOError());
        EXPECT_NE(log.Text().find("request " + std::to_string(id) + " failed"), std::string::npos) << log.Text();
        EXPECT_NE(log.Text().find(c.m_message), std::string::npos) << log.Text();
        EXPECT_TRUE(fiTest_WaitUntil([id] { return fiAsync_IsRequestSettled(id); }));
        // The failure stays reported, for this request and the ones after it.
        EXPECT_EQ(fiAsync_GetRequestStatus(id), -1);
        const uint32_t later = fiAsync_RequestChunk("good.chunk", out.data(), nullptr, 0);
        EXPECT_EQ(fiAsync_GetRequestStatus(later), -1);
        EXPECT_TRUE(before == good) << "a chunk loaded before the failure is untouched";

        // Reset and mounted again, the loader serves the chunks that are still there.
        fiAsync_Reset();
        ASSERT_TRUE(fiAsync_LoadTableOfContents("chunks/chunks") && fiAsync_OpenBigFiles("final/chunks"));
        std::vector<uint8_t> after(good.size());
        ASSERT_EQ(fiTest_WaitForRequest(fiAsync_RequestChunk("good.chunk", after.data(), nullptr, 0)), 1);
        EXPECT_TRUE(after == good);
    }
}

// Compressed sub-chunks whose piece header, piece lengths or block lengths do not add up: a clear
// error and a failed request, never a crash or a read outside the staging buffers.
TEST_F(AsyncRequestTest, MalformedCompressedSubChunksFailCleanly)
{
    const fiTestBytes data = fiTest_RandomBytes(600000, 11);   // stored blocks: 3 pieces
    pkPackedSubChunk good;
    std::string error;
    ASSERT_TRUE(pkCompressSubChunk(data, good, error)) << error;
    const PackedLayout layout = ParsePacked(good.m_bytes, data.size());
    ASSERT_EQ(layout.m_words, 3u);

    auto put32 = [](pkBytes& bytes, size_t at, uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); };
    auto put16 = [](pkBytes& bytes, size_t at, uint16_t value) { std::memcpy(bytes.data() + at, &value, 2); };
    struct Case
    {
        const char* m_name;
        std::function<void(pkBytes&, uint32_t&)> m_change;   // bytes and first piece size
        const char* m_message;
    };
    const size_t table = 4 * layout.m_words;
    const Case cases[] = {
        {"no piece words", [&](pkBytes& b, uint32_t&) { put32(b, 0, 0); }, "bad piece header"},
        {"more piece words than the piece holds", [&](pkBytes& b, uint32_t&) { put32(b, 0, 0x10000000); },
         "bad piece header"},
        {"too few pieces", [&](pkBytes& b, uint32_t&) { put32(b, 0, 2); }, "failed:"},
        {"a piece longer than a staging buffer", [&](pkBytes& b, uint32_t&) { put32(b, 4, 262145); },
         "piece 1 has 262145 bytes"},
        {"an empty piece", [&](pkBytes& b, uint32_t&) { put32(b, 8, 0); }, "piece 2 has 0 bytes"},
        {"a block running past its piece", [&](pkBytes& b, uint32_t&) { put16(b, table, 0xFFF0); },
         "runs past the end of its piece"},
        {"a first piece larger than a staging buffer", [&](pkBytes&, uint32_t& f) { f = 268289; },
         "first piece of 268289 bytes"},
        {"a first piece too short for its word count", [&](pkBytes&, uint32_t& f) { f = 2; }, "first piece of 2 bytes"},
        {"a short first piece", [&](pkBytes&, uint32_t& f) { f -= 16; }, "runs past the end of its piece"},
        {"a header past the staging room", [&](pkBytes& b, uint32_t&) { put32(b, 0, 1540); }, "bad piece header"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        m_system.Restart(fiChunkSource_BigFiles);
        // The packed bytes as a stored chunk, then its entry marks them compressed.
        pkBytes bytes = good.m_bytes;
        uint32_t firstPiece = good.m_firstPiece;
        c.m_change(bytes, firstPiece);
        fiTest_WriteBigFileToc(m_dir.Path() + "/chunks", {fiTest_Chunk("bad.chunk", bytes, {}, false)});
        pkBytes toc = fiTest_ReadFile(m_dir.Path() + "/chunks.toc.w32");
        fiTocEntry entry;
        std::memcpy(&entry, toc.data() + fiTocHeaderSize, sizeof(entry));
        entry.m_size0 = static_cast<uint32_t>(data.size());
        entry.m_firstPiece0 = firstPiece;
        std::memcpy(toc.data() + fiTocHeaderSize, &entry, sizeof(entry));
        fiTest_WriteFile(m_dir.Path() + "/chunks.toc.w32", toc);
        ASSERT_TRUE(fiTest_Mount("chunks"));

        twLogCapture log;
        std::vector<uint8_t> out(data.size());
        const uint32_t id = fiAsync_RequestChunk("bad.chunk", out.data(), nullptr, 0);
        ASSERT_NE(id, 0u);
        EXPECT_EQ(fiTest_WaitForRequest(id), -1);
        EXPECT_NE(log.Text().find(c.m_message), std::string::npos) << log.Text();
        EXPECT_TRUE(fiTest_WaitUntil([id] { return fiAsync_IsRequestSettled(id); }));
    }
}

namespace
{
// Writes "chunks" with one compressed chunk "z.chunk" of 70,000 text bytes whose second block is
// scrambled so that inflate reports an error.
void WriteCorruptDeflateChunk(const std::string& directory, const fiTestBytes& data)
{
    pkPackedSubChunk packed;
    std::string error;
    ASSERT_TRUE(pkCompressSubChunk(data, packed, error)) << error;
    const PackedLayout layout = ParsePacked(packed.m_bytes, data.size());
    const size_t second = layout.m_blockStart + (layout.m_blocks[0] + 15u) / 16 * 16;
    for (size_t i = 0; i < 8; ++i)
        packed.m_bytes[second + i] = 0xFF;
    fiTest_WriteBigFileToc(directory + "/chunks", {fiTest_Chunk("z.chunk", packed.m_bytes, {}, false)});
    pkBytes toc = fiTest_ReadFile(directory + "/chunks.toc.w32");
    fiTocEntry entry;
    std::memcpy(&entry, toc.data() + fiTocHeaderSize, sizeof(entry));
    entry.m_size0 = static_cast<uint32_t>(data.size());
    entry.m_firstPiece0 = packed.m_firstPiece;
    std::memcpy(toc.data() + fiTocHeaderSize, &entry, sizeof(entry));
    fiTest_WriteFile(directory + "/chunks.toc.w32", toc);
}

// Loads the chunk of WriteCorruptDeflateChunk: the request fails and the intact block arrives.
void ExpectCorruptDeflateFails(const fiTestBytes& data)
{
    ASSERT_TRUE(fiTest_Mount("chunks"));
    twLogCapture log;
    std::vector<uint8_t> out(data.size());
    const uint32_t id = fiAsync_RequestChunk("z.chunk", out.data(), nullptr, 0);
    EXPECT_EQ(fiTest_WaitForRequest(id), -1) << log.Text();
    EXPECT_TRUE(fiAsync_IsRequestSettled(id));
    EXPECT_NE(log.Text().find("ZLIB ERROR"), std::string::npos) << log.Text();
    EXPECT_EQ(std::memcmp(out.data(), data.data(), 65536), 0) << "the first block is intact";
}

// A job kernel that reports it runs and then waits until the test lets it go.
struct fiTestWorkerGate
{
    std::atomic<int32_t> m_running{0};
    std::atomic<bool> m_open{false};
};

void fiTest_GateKernel(const JobKernelArgs* args)
{
    fiTestWorkerGate* gate = static_cast<fiTestWorkerGate*>(args->GetPointer(0));
    gate->m_running.fetch_add(1);
    while (!gate->m_open.load())
        syThread_Sleep(1);
}
const JobType k_gateJob = {fiTest_GateKernel, "TestGate"};
}

TEST_F(AsyncRequestTest, CorruptDeflateDataFailsTheRequest)
{
    const fiTestBytes data = fiTest_TextBytes(70000, 12);
    WriteCorruptDeflateChunk(m_dir.Path(), data);
    ExpectCorruptDeflateFails(data);
}

TEST(AsyncRequestWithoutJobs, CorruptDeflateDataInflatedOnTheLoaderThreadFailsTheRequest)
{
    twScopedTempDir dir;
    fiTestSystem system(fiChunkSource_BigFiles);
    const fiTestBytes data = fiTest_TextBytes(70000, 12);
    WriteCorruptDeflateChunk(dir.Path(), data);
    ExpectCorruptDeflateFails(data);
}

// A compressed request that fails part-way answers -1 only once the jobs it started have run:
// a caller that frees its destination on -1 never has it written afterwards.
TEST_F(AsyncRequestTest, AFailedCompressedRequestAnswersOnlyAfterItsJobsHaveRun)
{
    const fiTestBytes data = fiTest_TextBytes(10 * 65536, 21);
    pkPackedSubChunk packed;
    std::string error;
    ASSERT_TRUE(pkCompressSubChunk(data, packed, error)) << error;
    const PackedLayout layout = ParsePacked(packed.m_bytes, data.size());
    ASSERT_EQ(layout.m_words, 1u) << "one piece";
    // The last block's length runs past the piece: nine blocks go to jobs, then the read fails.
    const uint16_t tooLong = 0xFFF0;
    std::memcpy(packed.m_bytes.data() + 4 * layout.m_words + 2 * 9, &tooLong, 2);
    fiTest_WriteBigFileToc(m_dir.Path() + "/chunks", {fiTest_Chunk("late.chunk", packed.m_bytes, {}, false)});
    pkBytes toc = fiTest_ReadFile(m_dir.Path() + "/chunks.toc.w32");
    fiTocEntry entry;
    std::memcpy(&entry, toc.data() + fiTocHeaderSize, sizeof(entry));
    entry.m_size0 = static_cast<uint32_t>(data.size());
    entry.m_firstPiece0 = packed.m_firstPiece;
    std::memcpy(toc.data() + fiTocHeaderSize, &entry, sizeof(entry));
    fiTest_WriteFile(m_dir.Path() + "/chunks.toc.w32", toc);
    ASSERT_TRUE(fiTest_Mount("chunks"));

    // Both workers wait on the gate, so the decompression jobs cannot run yet.
    fiTestWorkerGate gate;
    JobPool pool("Gate", 8, 0, 0, 1);
    JobHandle handle;
    for (int i = 0; i < 2; ++i)
    {
        Job* job = pool.AddJob(&k_gateJob, &handle);
        job->SetPointer(0, &gate);
        pool.KickJob(job);
    }
    ASSERT_TRUE(fiTest_WaitUntil([&gate] { return gate.m_running.load() == 2; }));

    twLogCapture log;
    std::vector<uint8_t> out(data.size(), 0);
    const uint32_t id = fiAsync_RequestChunk("late.chunk", out.data(), nullptr, 0);
    ASSERT_NE(id, 0u);
    const fiAsyncRequest* record = fiAsync_GetRequestRecord(id);
    ASSERT_TRUE(fiTest_WaitUntil([record] { return record->m_error.load() != 0; })) << log.Text();
    for (int poll = 0; poll < 20; ++poll)
    {
        fiSystem_Update();
        ASSERT_EQ(fiAsync_GetRequestStatus(id), 0) << "failed while its jobs are still to write";
    }
    gate.m_open.store(true);
    EXPECT_EQ(fiTest_WaitForRequest(id), -1);
    // Every block handed out was written before the answer.
    EXPECT_EQ(std::memcmp(out.data(), data.data(), 9 * 65536), 0);
    EXPECT_NE(log.Text().find("runs past the end of its piece"), std::string::npos) << log.Text();
    while (!handle.IsComplete())
        syThread_Sleep(1);
}

// With waiting on, the first poll of a request its jobs still hold answers only once it is over:
// a fixed-step run sees the same bytes at the same poll however slow the workers are.
TEST_F(AsyncRequestTest, WaitingForRequestsMakesTheFirstPollSeeTheReadOver)
{
    const fiTestBytes data = fiTest_TextBytes(3 * 65536, 24);
    fiTest_WriteBigFileToc(m_dir.Path() + "/chunks", {fiTest_Chunk("slow.chunk", data)});
    ASSERT_TRUE(fiTest_Mount("chunks"));
    for (const bool wait : {false, true})
    {
        SCOPED_TRACE(wait ? "waiting" : "not waiting");
        fiTestWorkerGate gate;
        JobPool pool("Gate", 8, 0, 0, 1);
        JobHandle handle;
        for (int i = 0; i < 2; ++i)
        {
            Job* job = pool.AddJob(&k_gateJob, &handle);
            job->SetPointer(0, &gate);
            pool.KickJob(job);
        }
        ASSERT_TRUE(fiTest_WaitUntil([&gate] { return gate.m_running.load() == 2; }));
        std::vector<uint8_t> out(data.size(), 0);
        const uint32_t id = fiAsync_RequestChunk("slow.chunk", out.data(), nullptr, 0);
        ASSERT_NE(id, 0u);
        // The blocks can only inflate once the gate opens, a little after the poll starts.
        std::thread opener([&gate] {
            syThread_Sleep(50);
            gate.m_open.store(true);
        });
        fiAsync_SetWaitForRequests(wait);
        const int32_t first = fiAsync_GetRequestStatus(id);
        fiAsync_SetWaitForRequests(false);
        opener.join();
        if (wait)
        {
            EXPECT_EQ(first, 1);
            EXPECT_EQ(std::memcmp(out.data(), data.data(), data.size()), 0) << "every block written at the first poll";
        }
        else
        {
            EXPECT_EQ(first, 0) << "pending while the workers are held";
            EXPECT_EQ(fiTest_WaitForRequest(id), 1);
        }
        while (!handle.IsComplete())
            syThread_Sleep(1);
    }
}

// A partial request the chunk cannot serve is refused on its own: the loader goes on serving.
TEST_F(AsyncRequestTest, AnUnservablePartialRequestFailsAlone)
{
    const fiTestBytes plain = fiTest_RandomBytes(5000, 22);
    const fiTestBytes packed = fiTest_TextBytes(70000, 23);
    fiTest_WriteBigFileToc(m_dir.Path() + "/chunks",
                           {fiTest_Chunk("plain.chunk", plain, {}, false), fiTest_Chunk("packed.chunk", packed)});
    ASSERT_TRUE(fiTest_Mount("chunks"));
    struct Case
    {
        const char* m_name;
        const char* m_chunk;
        uint64_t m_offset;
        int32_t m_size;
        const char* m_message;
    };
    const Case cases[] = {
        {"past the end", "plain.chunk", 4000, 1001, "part 0 reads bytes 4000 ... 5001 of the chunk"},
        {"starting past the end", "plain.chunk", 5001, 1, "outside the 5000 bytes of sub-chunk 0"},
        {"a negative size", "plain.chunk", 0, -2, "part 0 asks for -2 bytes"},
        {"an offset beyond 4 GiB", "plain.chunk", (1ull << 32) + 10, 16, "outside the 5000 bytes of sub-chunk 0"},
        {"a compressed sub-chunk", "packed.chunk", 0, 100, "sub-chunk 0 is compressed and cannot be read in part"},
    };
    std::vector<uint8_t> out(70000);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        twLogCapture log;
        EXPECT_EQ(fiAsync_RequestChunkParts(c.m_chunk, out.data(), c.m_offset, c.m_size, nullptr, 0, 0, 0), 0u);
        EXPECT_NE(log.Text().find(c.m_message), std::string::npos) << log.Text();
        EXPECT_FALSE(fiAsync_IsIOError());
    }
    // The exact end still reads, and so do whole requests.
    const uint32_t tail = fiAsync_RequestChunkParts("plain.chunk", out.data(), 4000, 1000, nullptr, 0, 0, 0);
    ASSERT_EQ(fiTest_WaitForRequest(tail), 1);
    EXPECT_EQ(std::memcmp(out.data(), plain.data() + 4000, 1000), 0);
    const uint32_t whole = fiAsync_RequestChunk("packed.chunk", out.data(), nullptr, 0);
    ASSERT_EQ(fiTest_WaitForRequest(whole), 1);
    EXPECT_EQ(std::memcmp(out.data(), packed.data(), packed.size()), 0);
}

TEST(AsyncRequestWithoutJobs, BlocksInflateOnTheLoaderThreadWhileTheJobSystemIsStopped)
{
    twScopedTempDir dir;
    fiTestSystem system(fiChunkSource_BigFiles);
    const fiTestBytes data = fiTest_TextBytes(200000, 13);
    fiTest_WriteBigFileToc(dir.Path() + "/chunks", {fiTest_Chunk("t.chunk", data)});
    ASSERT_TRUE(fiTest_Mount("chunks"));
    std::vector<uint8_t> out(data.size());
    const uint32_t id = fiAsync_RequestChunk("t.chunk", out.data(), nullptr, 0);
    ASSERT_EQ(fiTest_WaitForRequest(id), 1);
    EXPECT_TRUE(out == data);
}

TEST(AsyncRequestStartup, LoaderOffAndIdsForOtherSlotCounts)
{
    {
        fiTestSystem system(fiChunkSource_None);
        EXPECT_EQ(fiAsync_RequestChunk("anything", nullptr, nullptr, 0), 0u);
        EXPECT_FALSE(fiAsync_IsLoaderThread());
        fiSystem_Update();
    }
    fiAsync_SetCacheDirectory("C:\\cache");
    EXPECT_STREQ(fiAsync_GetCachePath(), "C:/cache/cache.big");
    fiAsync_SetCacheDirectory("data/");
    EXPECT_STREQ(fiAsync_GetCachePath(), "data/cache.big");
}

// A reset loader serves again after an I/O error, with nothing left of the earlier table.
TEST_F(AsyncRequestTest, AResetLoaderServesAgainAfterAnIOError)
{
    const fiTestBytes data = fiTest_TextBytes(70000, 31);
    fiTest_WriteBigFileToc(m_dir.Path() + "/chunks", {fiTest_Chunk("r.chunk", data)});
    ASSERT_TRUE(fiTest_Mount("chunks"));
    EXPECT_FALSE(fiAsync_LoadTableOfContents("absent"));
    ASSERT_TRUE(fiAsync_IsIOError());
    std::vector<uint8_t> out(data.size());
    EXPECT_EQ(fiTest_WaitForRequest(fiAsync_RequestChunk("r.chunk", out.data(), nullptr, 0)), -1);

    fiAsync_Reset();
    EXPECT_FALSE(fiAsync_IsIOError());
    EXPECT_EQ(fiAsync_GetTocChunkCount(), 0u);
    EXPECT_EQ(fiAsync_GetBigFileSlot(0)->m_handle, nullptr);
    EXPECT_EQ(fiAsync_GetRequestCounts(), std::make_pair(0, 127));
    ASSERT_TRUE(fiTest_Mount("chunks"));
    const uint32_t id = fiAsync_RequestChunk("r.chunk", out.data(), nullptr, 0);
    ASSERT_EQ(fiTest_WaitForRequest(id), 1);
    EXPECT_TRUE(out == data);
}

// Partial requests against the chunk's own bytes (sub-chunk 0 then sub-chunk 1, back to back), from
// big files and from loose chunk files: each part is read from where the previous part's read
// ended, after a seek by its offset, and must lie inside its own sub-chunk; a part of 0 bytes, or
// one on an empty sub-chunk, reads nothing, moves nothing and leaves its buffer untouched.
TEST_F(AsyncRequestTest, PartsAreMeasuredFromTheEndOfThePreviousPartAndServeTheChunksBytes)
{
    const fiTestBytes main = fiTest_RandomBytes(5000, 31);
    const fiTestBytes video = fiTest_RandomBytes(300, 32);
    const std::vector<pkChunk> chunks = {
        fiTest_Chunk("two.chunk", main, video, false), fiTest_Chunk("novideo.chunk", main, {}, false),
        fiTest_Chunk("nomain.chunk", {}, video, false), fiTest_Chunk("packed.chunk", fiTest_TextBytes(70000, 33))};
    // Where a served part's bytes start in the chunk (sub-chunk 1 starts at 5000 in "two.chunk" and
    // at 0 in "nomain.chunk"); kUntouched: the part reads nothing.
    constexpr int64_t kUntouched = -1;
    struct Served
    {
        const char* m_name;
        const char* m_chunk;
        uint64_t m_offset0;
        int32_t m_size0;
        uint64_t m_offset1;
        int32_t m_size1;
        int64_t m_from0;
        int64_t m_from1;
    };
    const Served served[] = {
        {"part 0 alone", "two.chunk", 100, 50, 0, 0, 100, kUntouched},
        {"part 1 right behind part 0", "two.chunk", 4990, 10, 0, 20, 4990, 5000},
        {"part 1 after a gap", "two.chunk", 0, 10, 4995, 5, 0, 5005},
        {"part 1 alone, from the chunk's start", "two.chunk", 0, 0, 5200, 100, kUntouched, 5200},
        {"the whole last sub-chunk", "two.chunk", 0, 0, 5000, 300, kUntouched, 5000},
        {"both parts up to their ends", "two.chunk", 4000, 1000, 250, 50, 4000, 5250},
        {"a 0-byte part 0 anywhere moves nothing", "two.chunk", 99999, 0, 5010, 8, kUntouched, 5010},
        {"a 0-byte part 1 far past the end", "two.chunk", 0, 16, 1ull << 40, 0, 0, kUntouched},
        {"a part on an empty sub-chunk 1", "novideo.chunk", 4000, 16, 123, 64, 4000, kUntouched},
        {"a part on an empty sub-chunk 0", "nomain.chunk", 70, 32, 10, 20, kUntouched, 10},
        {"0-byte parts of a compressed sub-chunk", "packed.chunk", 5, 0, 0, 0, kUntouched, kUntouched},
    };
    struct Refused
    {
        const char* m_name;
        const char* m_chunk;
        uint64_t m_offset0;
        int32_t m_size0;
        uint64_t m_offset1;
        int32_t m_size1;
        const char* m_message;
    };
    const Refused refused[] = {
        {"part 0 one past its end", "two.chunk", 4000, 1001, 0, 0,
         "part 0 reads bytes 4000 ... 5001 of the chunk, outside the 5000 bytes of sub-chunk 0 (bytes 0 ... 5000)"},
        {"part 0 crossing into sub-chunk 1", "two.chunk", 4990, 20, 0, 0, "outside the 5000 bytes of sub-chunk 0"},
        {"part 1 lying in sub-chunk 0", "two.chunk", 0, 10, 0, 10,
         "part 1 reads bytes 10 ... 20 of the chunk, outside the 300 bytes of sub-chunk 1 (bytes 5000 ... 5300)"},
        {"part 1 crossing back into sub-chunk 0", "two.chunk", 0, 0, 4999, 2, "reads bytes 4999 ... 5001"},
        {"part 1 one past the chunk's end", "two.chunk", 100, 10, 5191, 100, "reads bytes 5301 ... 5401"},
        {"part 1 starting past the end", "two.chunk", 0, 0, 5301, 1, "outside the 300 bytes of sub-chunk 1"},
        {"an offset beyond 4 GiB", "two.chunk", 0, 0, 1ull << 32, 4, "outside the 300 bytes of sub-chunk 1"},
        {"an offset that wraps the position", "two.chunk", 10, 10, ~0ull - 5, 4, "outside the 300 bytes"},
        {"a negative size", "two.chunk", 0, -2, 0, 0, "part 0 asks for -2 bytes"},
        {"a compressed sub-chunk", "packed.chunk", 0, 100, 0, 0, "sub-chunk 0 is compressed and cannot be read in part"},
    };
    for (int32_t source : {fiChunkSource_BigFiles, fiChunkSource_LooseFiles})
    {
        SCOPED_TRACE(source);
        m_system.Restart(source);
        if (source == fiChunkSource_BigFiles)
            fiTest_WriteBigFileToc(m_dir.Path() + "/chunks", chunks);
        else
            fiTest_WriteLooseToc(m_dir.Path() + "/chunks/chunks", chunks);
        ASSERT_TRUE(source == fiChunkSource_BigFiles ? fiTest_Mount("chunks")
                                                     : fiAsync_LoadTableOfContents("chunks/chunks") &&
                                                           fiAsync_OpenBigFiles("chunks/chunks"));
        std::vector<uint8_t> out0(6000), out1(6000);
        for (const Served& c : served)
        {
            SCOPED_TRACE(c.m_name);
            fiTestBytes bytes;
            for (const pkChunk& chunk : chunks)
                if (chunk.m_name == c.m_chunk)
                {
                    bytes = chunk.m_main;
                    bytes.insert(bytes.end(), chunk.m_video.begin(), chunk.m_video.end());
                }
            std::fill(out0.begin(), out0.end(), 0xEE);
            std::fill(out1.begin(), out1.end(), 0xEE);
            twLogCapture log;
            const uint32_t id = fiAsync_RequestChunkParts(c.m_chunk, out0.data(), c.m_offset0, c.m_size0, out1.data(),
                                                          c.m_offset1, c.m_size1, 0);
            ASSERT_NE(id, 0u) << log.Text();
            ASSERT_EQ(fiTest_WaitForRequest(id), 1) << log.Text();
            const std::pair<int64_t, int32_t> parts[2] = {{c.m_from0, c.m_size0}, {c.m_from1, c.m_size1}};
            const std::vector<uint8_t>* outs[2] = {&out0, &out1};
            for (int32_t i = 0; i < 2; ++i)
            {
                const std::vector<uint8_t>& out = *outs[i];
                const size_t written = parts[i].first == kUntouched ? 0 : size_t(parts[i].second);
                if (written > 0)
                {
                    EXPECT_EQ(std::memcmp(out.data(), bytes.data() + parts[i].first, written), 0) << "part " << i;
                }
                EXPECT_EQ(size_t(std::count(out.begin() + std::ptrdiff_t(written), out.end(), 0xEE)),
                          out.size() - written)
                    << "part " << i << " wrote past its bytes";
            }
            EXPECT_FALSE(fiAsync_IsIOError());
        }
        for (const Refused& c : refused)
        {
            SCOPED_TRACE(c.m_name);
            twLogCapture log;
            EXPECT_EQ(fiAsync_RequestChunkParts(c.m_chunk, out0.data(), c.m_offset0, c.m_size0, out1.data(),
                                                c.m_offset1, c.m_size1, 0),
                      0u);
            EXPECT_NE(log.Text().find(c.m_message), std::string::npos) << log.Text();
            EXPECT_FALSE(fiAsync_IsIOError());
        }
    }
}

// Behind a compressed sub-chunk 0 the stored start of sub-chunk 1 is not known: a part of it is
// refused (the packer compresses both sub-chunks or neither, so the entry is made here).
TEST(AsyncRequestParts, APartBehindACompressedSubChunkIsRefused)
{
    const fiTocEntry entry = {0, 0, 0, 70000, 4096, 300, 0};
    char why[200] = "";
    const fiAsyncRequestPart behind[2] = {{nullptr, 0, 0}, {nullptr, 10, 0}};
    EXPECT_FALSE(fiAsync_CheckParts(entry, behind, why, sizeof(why)));
    EXPECT_STREQ(why, "sub-chunk 1 lies behind the compressed sub-chunk 0 and cannot be read in part");
    const fiAsyncRequestPart empty[2] = {{nullptr, 0, 0}, {nullptr, 0, 0}};
    EXPECT_TRUE(fiAsync_CheckParts(entry, empty, why, sizeof(why)));
    const fiAsyncRequestPart whole[2] = {{nullptr, -1, 0}, {nullptr, -1, 0}};
    EXPECT_TRUE(fiAsync_CheckParts(entry, whole, why, sizeof(why)));
}
