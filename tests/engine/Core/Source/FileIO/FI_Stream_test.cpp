// Asynchronous streams: a ring of three segments filled by partial chunk requests.

#include "FI_AsyncTestSupport.h"
#include "FileIO/FI_AccessStats.h"
#include "FileIO/FI_Stream.h"

#include <unistd.h>

namespace
{
// Every test starts with one mounted set of three chunks: two written with the false argument,
// which are read in segments, and one that is refused when it is streamed.
class StreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The two buffers use different seeds, so bytes taken from the wrong chunk cannot pass a
        // comparison.
        m_small = fiTest_RandomBytes(5000, 1);
        m_long = fiTest_RandomBytes(100000, 2);
        fiTest_WriteBigFileToc(m_dir.Path() + "/chunks", {fiTest_Chunk("sounds/short.chunk", m_small, {}, false),
                                                          fiTest_Chunk("music/long.chunk", m_long, {}, false),
                                                          fiTest_Chunk("music/packed.chunk", fiTestBytes(9000, 7))});
        ASSERT_TRUE(fiTest_Mount("chunks"));
    }

    // The counter runs over the whole life of the system, so tests that do more than one thing
    // take a reading first and compare the difference.
    static uint32_t RequestsQueued()
    {
        fiAccessTotals totals;
        fiAccessStats_GetTotals(&totals);
        return totals.m_requestsQueued;
    }

    static bool WaitReady(fiAsyncStream* stream)
    {
        return fiTest_WaitUntil([stream] { return fiAsyncStream_IsReady(stream); });
    }

    // Members are destroyed in reverse order, so the system declared below goes away before the
    // directory that holds its big file.
    twScopedTempDir m_dir;
    fiTestSystem m_system{fiChunkSource_BigFiles, 64, 0x200000, fiStartupFlag_AccessStats};
    fiTestBytes m_small;
    fiTestBytes m_long;
};
}

// The chunk needs two segments, 4096 + 904 bytes, so opening queues two requests although the ring
// has a third segment.
TEST_F(StreamTest, A5000ByteChunkWith4096ByteSegmentsMakesTwoRequests)
{
    fiCountingOps ops;
    fiAsyncStream* stream = fiAsyncStreamManager_CreateStream(4096);
    ASSERT_NE(stream, nullptr);
    fiAsyncStream_Open(stream, "sounds/short.chunk");
    EXPECT_EQ(stream->m_chunkSize, 5000u);
    EXPECT_EQ(RequestsQueued(), 2u);
    ASSERT_TRUE(WaitReady(stream));
    // Available bytes are counted in whole segments, 2 * 4096 = 8192, even though the second one
    // holds only 904 bytes of data. The end of the chunk is therefore kept by m_chunkSize and not
    // by this count.
    EXPECT_EQ(stream->m_available, 8192u) << "ready once both segments arrived";
    EXPECT_EQ(ops.m_loaderReads, (std::vector<size_t>{4096, 904}));

    fiTestBytes out(10000);
    // The request is larger than the chunk on purpose: the read stops at byte 5000 and reports
    // what it copied, not the 8192 bytes counted as available.
    EXPECT_EQ(fiAsyncStream_Read(stream, out.data(), 10000), 5000u);
    out.resize(5000);
    EXPECT_TRUE(out == m_small);
    EXPECT_TRUE(fiAsyncStream_IsAtEnd(stream));
    EXPECT_EQ(fiAsyncStream_Read(stream, out.data(), 100), 0u);
    EXPECT_EQ(RequestsQueued(), 2u) << "nothing more to request";

    fiAsyncStream_Close(stream);
    // Closing alone does not free the stream. It stays busy until an update finalises it, and
    // because it belongs to no group its slot is then given up as well.
    EXPECT_EQ(fiAsyncStreamManager_CountBusy(), 1);
    fiSystem_Update();
    EXPECT_EQ(fiAsyncStreamManager_GetActiveCount(), 0);
}

TEST_F(StreamTest, ReadsInRandomPiecesSkipsForwardAndRestartsOnABackwardSeek)
{
    fiAsyncStream* stream = fiAsyncStreamManager_CreateStream(4096);
    fiAsyncStream_Open(stream, "music/long.chunk");
    ASSERT_TRUE(WaitReady(stream));

    // The fixed seed makes the sequence of piece sizes the same on each run.
    std::mt19937 random(3);
    fiTestBytes got;
    while (got.size() < 60000)
    {
        // Pieces are 1 to 9000 bytes long, so some span more than two segments and the read must
        // wait for refills. The loop stops at 68999 bytes at the latest (59999 + 9000), well
        // before the end of the 100000-byte chunk, which is why each read must be complete.
        fiTestBytes piece(1 + random() % 9000);
        const uint32_t n = fiAsyncStream_Read(stream, piece.data(), static_cast<uint32_t>(piece.size()));
        ASSERT_EQ(n, piece.size());
        got.insert(got.end(), piece.begin(), piece.end());
    }
    EXPECT_TRUE(std::equal(got.begin(), got.end(), m_long.begin()));

    // Forward inside the buffered bytes: no new request.
    const uint32_t position = stream->m_readPosition;
    // Without more than 100 buffered bytes the seek below would leave the buffer and restart the
    // ring, and the check for no new request would test nothing.
    ASSERT_GT(stream->m_available, 100u);
    const uint32_t queued = RequestsQueued();
    fiAsyncStream_Seek(stream, position + 100);
    EXPECT_EQ(RequestsQueued(), queued);
    fiTestBytes piece(5000);
    ASSERT_EQ(fiAsyncStream_Read(stream, piece.data(), 5000), 5000u);
    EXPECT_TRUE(std::equal(piece.begin(), piece.end(), m_long.begin() + position + 100));

    // Backward: the ring restarts with two new requests at the new position.
    const uint32_t before = RequestsQueued();
    fiAsyncStream_Seek(stream, 1234);
    EXPECT_EQ(RequestsQueued(), before + 2);
    // The position moves at once, but the bytes buffered for the old position are dropped, so
    // nothing is available until new segments arrive.
    EXPECT_EQ(stream->m_readPosition, 1234u);
    EXPECT_EQ(stream->m_available, 0u);
    fiTestBytes rest(m_long.size());
    // One call fetches the remaining 98766 bytes, about eight times what three segments hold
    // (12288), so the read itself has to keep the ring turning until the chunk ends.
    ASSERT_EQ(fiAsyncStream_Read(stream, rest.data(), static_cast<uint32_t>(rest.size())), m_long.size() - 1234);
    EXPECT_TRUE(std::equal(m_long.begin() + 1234, m_long.end(), rest.begin()));

    // Far forward, past the buffered bytes: also a restart; past the end stops at the end.
    fiAsyncStream_Seek(stream, 10);
    // The seek to 10 goes back from the end and leaves the stream near the start. From there the
    // ring reaches at most 10 + 12288 = 12298, so 90000 cannot be among the buffered bytes. Only
    // 10000 bytes remain after it, half of what the read asks for.
    fiAsyncStream_Seek(stream, 90000);
    ASSERT_EQ(fiAsyncStream_Read(stream, rest.data(), 20000), 10000u);
    EXPECT_TRUE(std::equal(m_long.begin() + 90000, m_long.end(), rest.begin()));
    fiAsyncStream_Seek(stream, 200000);
    EXPECT_TRUE(fiAsyncStream_IsAtEnd(stream));
    fiAsyncStream_Close(stream);
}

TEST_F(StreamTest, ReadyAnswersFromTheAvailableBytesWhileASegmentIsInFlight)
{
    fiAsyncStream* stream = fiAsyncStreamManager_CreateStream(4096);
    {
        // The hold must exist before the stream is opened, otherwise a request could complete
        // before the in-flight state is checked. It lasts until the inner scope ends.
        fiHoldLoader hold;
        fiAsyncStream_Open(stream, "music/long.chunk");
        EXPECT_FALSE(fiAsyncStream_IsReady(stream));
        EXPECT_EQ(fiAsyncStream_GetSegmentStatus(stream), fiAsyncSegment_InFlight);
        EXPECT_EQ(stream->m_currentSegment, 0);
        // A closed stream is not finalised while its requests are in flight.
        fiAsyncStream_Close(stream);
        fiSystem_Update();
        EXPECT_FALSE(fiAsyncStream_IsFinalised(stream));
        EXPECT_EQ(fiAsyncStreamManager_GetActiveCount(), 1);
    }
    // The hold is gone here, so the requests can finish and the closed stream can be finalised.
    // That takes a moment, hence the wait instead of a direct check.
    EXPECT_TRUE(fiTest_WaitUntil([] { return fiAsyncStreamManager_GetActiveCount() == 0; }));
}

TEST_F(StreamTest, GroupsHandOutTheirStreamsAgainAfterClosing)
{
    const int32_t group = fiAsyncStreamManager_CreateStreams(2, 2048);
    // Members of a group count as active from their creation, but as busy only once FindStream has
    // handed them out. With both taken, a third search finds nothing.
    EXPECT_EQ(fiAsyncStreamManager_GetActiveCount(), 2);
    fiAsyncStream* a = fiAsyncStreamManager_FindStream(group);
    fiAsyncStream* b = fiAsyncStreamManager_FindStream(group);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(fiAsyncStreamManager_FindStream(group), nullptr);
    EXPECT_EQ(fiAsyncStreamManager_CountBusy(), 2);

    fiAsyncStream_Open(a, "sounds/short.chunk");
    ASSERT_TRUE(WaitReady(a));
    fiAsyncStream_Close(a);
    // A finalised member goes back to its group instead of being freed. Only b is still busy then,
    // and the next search returns a and takes its finalised state away again.
    ASSERT_TRUE(fiTest_WaitUntil([a] { return fiAsyncStream_IsFinalised(a); }));
    EXPECT_EQ(fiAsyncStreamManager_CountBusy(), 1);
    EXPECT_EQ(fiAsyncStreamManager_FindStream(group), a) << "a finalised member is found again";
    EXPECT_FALSE(fiAsyncStream_IsFinalised(a));

    fiAsyncStreamManager_DestroyGroup(group);
    EXPECT_EQ(fiAsyncStreamManager_GetActiveCount(), 0);
    // A group left alive at shut-down does not hold the shut-down up.
    fiAsyncStreamManager_CreateStreams(3, 2048);
}

TEST_F(StreamTest, BadSegmentSizesAndTooManyStreamsAreFatal)
{
    // A death test runs its statement in a child process, so streams created there use no slots in
    // this one. The loop below thus starts with all eight slots free and dies at the ninth stream,
    // while the last check asks for nine in a single group.
    EXPECT_DEATH(fiAsyncStreamManager_CreateStream(3000), "Buffer size must be a multiple of 2048 bytes");
    EXPECT_DEATH(
        {
            for (int i = 0; i < 9; ++i)
                fiAsyncStreamManager_CreateStream(2048);
        },
        "fiAsyncStreamManager_CreateStream - ran out of slots for async streams \\( max = 8 \\)");
    EXPECT_DEATH(fiAsyncStreamManager_CreateStreams(9, 2048), "ran out of slots for async streams");
}

TEST_F(StreamTest, AFailedSourceStopsTheStreamWithoutHanging)
{
    // The cut comes after SetUp has mounted the file, because a big file shorter than its table is
    // refused at mount. The 11016 bytes left cannot hold the 100000 bytes of the long chunk, so a
    // later read must fail.
    ASSERT_EQ(truncate((m_dir.Path() + "/chunks.big.w32").c_str(), 16 + 5000 + 6000), 0);
    twLogCapture log;
    fiAsyncStream* stream = fiAsyncStreamManager_CreateStream(4096);
    fiAsyncStream_Open(stream, "music/long.chunk");
    fiTestBytes out(m_long.size());
    uint32_t total = 0;
    // 49 reads of 2048 bytes would cover the whole chunk, so the limit of 100 only keeps the loop
    // finite. A read that returns 0 is the expected way out.
    for (int i = 0; i < 100; ++i)
    {
        const uint32_t n = fiAsyncStream_Read(stream, out.data() + total, 2048);
        total += n;
        if (n == 0)
            break;
    }
    EXPECT_LT(total, m_long.size());
    EXPECT_EQ(fiAsyncStream_GetSegmentStatus(stream), fiAsyncSegment_Error);
    EXPECT_NE(log.Text().find("IO Error streaming asyncstream"), std::string::npos) << log.Text();
    // How far the stream got depends on where the data ended, so the position is noted here rather
    // than compared with a fixed number.
    const uint32_t position = stream->m_readPosition;
    fiAsyncStream_Seek(stream, 0);
    EXPECT_EQ(stream->m_readPosition, position) << "a failed stream does not seek";
    fiAsyncStream_Close(stream);
    EXPECT_TRUE(fiTest_WaitUntil([] { return fiAsyncStreamManager_GetActiveCount() == 0; }));
}

// A stream that failed once reads again when it is opened anew: directly, and after it went back
// to its group and was handed out again. (A compressed chunk cannot be streamed: its requests are
// refused alone, without the loader's I/O error that would stop every later read too.)
TEST_F(StreamTest, AFailedStreamReadsAgainWhenReopenedOrHandedOutAgain)
{
    twLogCapture log;
    // Succeeds when the stream fails as intended: the read returns nothing instead of waiting for
    // ever, and the segment reports the error.
    const auto fail = [](fiAsyncStream* stream) {
        fiAsyncStream_Open(stream, "music/packed.chunk");
        uint8_t out[2048];
        return fiAsyncStream_Read(stream, out, sizeof(out)) == 0u &&
               fiAsyncStream_GetSegmentStatus(stream) == fiAsyncSegment_Error;
    };
    // Neither closes the stream first nor waits for it to be ready: opening has to clear what an
    // earlier failure left, and the read waits for the data.
    const auto readsShort = [this](fiAsyncStream* stream) {
        fiAsyncStream_Open(stream, "sounds/short.chunk");
        fiTestBytes out(m_small.size());
        return fiAsyncStream_Read(stream, out.data(), 5000) == 5000u && out == m_small;
    };
    const auto closeAndWait = [](fiAsyncStream* stream) {
        fiAsyncStream_Close(stream);
        return fiTest_WaitUntil([stream] { return fiAsyncStream_IsFinalised(stream); });
    };

    const int32_t group = fiAsyncStreamManager_CreateStreams(1, 4096);
    fiAsyncStream* stream = fiAsyncStreamManager_FindStream(group);
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(fail(stream));
    ASSERT_TRUE(closeAndWait(stream));
    ASSERT_EQ(fiAsyncStreamManager_FindStream(group), stream);
    // The flag must be gone before the stream is opened again, so this checks the hand-out alone;
    // the direct reopening further down checks fiAsyncStream_Open.
    EXPECT_EQ(stream->m_flags & fiAsyncStreamFlag_Failed, 0u) << "a stream handed out again starts clean";
    EXPECT_TRUE(readsShort(stream)) << "handed out again after a failure";

    ASSERT_TRUE(fail(stream));
    EXPECT_TRUE(readsShort(stream)) << "opened again straight after a failure";
    EXPECT_NE(log.Text().find("cannot be read in part"), std::string::npos) << log.Text();

    ASSERT_TRUE(closeAndWait(stream));
    fiAsyncStreamManager_DestroyGroup(group);
    EXPECT_EQ(fiAsyncStreamManager_GetActiveCount(), 0);
}
