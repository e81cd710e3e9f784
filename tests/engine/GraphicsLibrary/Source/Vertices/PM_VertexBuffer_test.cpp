/*
 * Runs vertex and index buffers through their life: create, lock, write, unlock, then read the
 * stored bytes, offsets or index ranges back. Dynamic buffers hand out successive parts of a ring,
 * pools hand out whole buffers, and the quad buffer is one shared list of indices. Stream
 * bindings, the current index buffer, the map guard and its counter are shared by the whole
 * process, so tests clear them through destruction, switch them back or compare differences. Plain
 * vertex buffers and pools need a render control first; the dynamic and index buffers here are
 * made without one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "PM_TestSupport.h"
#include "PM_VertexBuffer.h"
#include "TW_TestSupport.h"

// Two locks of 400 bytes fit into 1000, at 0 and 400. A third would end at 1200, so it goes back
// to 0 and discards the old contents, which the device may still be reading. The first lock also
// starts at 0 but has nothing to discard.
TEST(PmDynamicVertexBuffer, LocksOverwriteNothingUntilTheyWrap)
{
    pmDynamicVertexBuffer* buffer = pmDynamicVertexBuffer_Create(1000);
    ASSERT_NE(buffer, nullptr);
    const struct
    {
        uint32_t offset;
        bool discard;
    } expected[] = {{0, false}, {400, false}, {0, true}};
    for (const auto& e : expected)
    {
        // 40 % of the buffer: 20 vertices of 20 bytes.
        ASSERT_NE(pmDynamicVertexBuffer_Lock(buffer, 20, 20), nullptr);
        EXPECT_EQ(pmDynamicVertexBuffer_GetLastLockOffset(buffer), e.offset);
        EXPECT_EQ(pmDynamicVertexBuffer_LastLockDiscarded(buffer), e.discard);
        // Bound to stream 0 at the lock position with the stride.
        EXPECT_EQ(pmVertexBuffer_GetStream(0), pmDynamicVertexBuffer_GetBuffer(buffer));
        EXPECT_EQ(pmVertexBuffer_GetStreamOffset(0), e.offset);
        EXPECT_EQ(pmVertexBuffer_GetStreamStride(0), 20u);
        pmDynamicVertexBuffer_Unlock(buffer);
    }
    // The position is the end of the last lock: after the wrap 0 + 400, not 1200.
    EXPECT_EQ(pmDynamicVertexBuffer_GetPosition(buffer), 400u);
    pmDynamicVertexBuffer_Destroy(buffer);
    // Locking bound the buffer to stream 0, so destroying it must clear that stream or a dangling
    // pointer would stay bound.
    EXPECT_EQ(pmVertexBuffer_GetStream(0), nullptr);
}

// A lock of 16 x 4 = 64 bytes fills the buffer. Here even the first lock discards, unlike the
// first partial lock, and each one starts at 0 and leaves the position at the end.
TEST(PmDynamicVertexBuffer, AWholeBufferLockAlwaysDiscards)
{
    pmDynamicVertexBuffer* buffer = pmDynamicVertexBuffer_Create(64);
    for (int i = 0; i < 2; ++i)
    {
        uint8_t* memory = static_cast<uint8_t*>(pmDynamicVertexBuffer_Lock(buffer, 16, 4));
        ASSERT_NE(memory, nullptr);
        // Writes the last byte of the lock with a different value in each round, so the 2 found
        // afterwards can only come from the second.
        memory[63] = uint8_t(i + 1);
        EXPECT_TRUE(pmDynamicVertexBuffer_LastLockDiscarded(buffer));
        EXPECT_EQ(pmDynamicVertexBuffer_GetLastLockOffset(buffer), 0u);
        EXPECT_EQ(pmDynamicVertexBuffer_GetPosition(buffer), 64u);
        pmDynamicVertexBuffer_Unlock(buffer);
    }
    EXPECT_EQ(pmVertexBuffer_GetData(pmDynamicVertexBuffer_GetBuffer(buffer))[63], 2);
    // Recreation after a device reset starts the ring again.
    pmDynamicVertexBuffer_ReleaseAll();
    pmDynamicVertexBuffer_RecreateAll();
    EXPECT_EQ(pmDynamicVertexBuffer_GetPosition(buffer), 0u);
    pmDynamicVertexBuffer_Destroy(buffer);
}

// Under the map guard what a lock's writer put in reaches the buffer at the unlock, and a write
// through the lock's pointer after its unlock (into storage GL may have freed) is counted and
// logged at the next lock or at the destroy, once.
TEST(PmDynamicVertexBuffer, TheMapGuardFindsAWriteAfterTheUnlock)
{
    // The stale bytes 5 and 63 lie inside the 64 locked ones, 63 being the last. The middle case
    // also goes through the destroy, and its count of 1 shows that a write already reported is not
    // reported again.
    const struct
    {
        const char* what;
        int staleByte;  // -1 for none
        bool destroyFirst;
        uint32_t found;
    } cases[] = {
        {"no write after the unlock", -1, false, 0},
        {"a write after the unlock, found by the next lock", 5, false, 1},
        {"a write after the unlock, found by the destroy", 63, true, 1},
    };
    // The guard is a global switch. It goes on before the buffers are made and off at the end, so
    // that other tests run without it.
    pmDynamicVertexBuffer_SetMapGuard(true);
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.what);
        pmDynamicVertexBuffer* buffer = pmDynamicVertexBuffer_Create(256);
        ASSERT_NE(buffer, nullptr);
        // The counter runs on for the whole process, so only its growth during a case is compared.
        const uint32_t before = pmDynamicVertexBuffer_GetStaleWriteCount();
        uint8_t* memory = static_cast<uint8_t*>(pmDynamicVertexBuffer_Lock(buffer, 16, 4));
        ASSERT_NE(memory, nullptr);
        // The written value 7 differs from the 0 written later through the old pointer, so the
        // late write really changes a byte and can be noticed.
        std::memset(memory, 7, 64);
        pmDynamicVertexBuffer_Unlock(buffer);
        EXPECT_EQ(pmVertexBuffer_GetData(pmDynamicVertexBuffer_GetBuffer(buffer))[63], 7);
        // Capture starts after the proper unlock, so a warning found below belongs to the late
        // write.
        twLogCapture capture;
        if (test.staleByte >= 0)
            memory[test.staleByte] = 0;
        if (!test.destroyFirst)
        {
            ASSERT_NE(pmDynamicVertexBuffer_Lock(buffer, 16, 4), nullptr);
            pmDynamicVertexBuffer_Unlock(buffer);
        }
        pmDynamicVertexBuffer_Destroy(buffer);
        EXPECT_EQ(pmDynamicVertexBuffer_GetStaleWriteCount() - before, test.found);
        const std::vector<std::string> lines = capture.Take();
        const bool logged = std::any_of(lines.begin(), lines.end(), [](const std::string& line)
                                        { return line.find("a pointer from a lock was used after its unlock") != std::string::npos; });
        EXPECT_EQ(logged, test.found != 0);
    }
    pmDynamicVertexBuffer_SetMapGuard(false);
}

// Covers what a pool does when its handles run out, one case for each way of asking. Two handles
// are taken first, so every later request meets a full pool until one is released.
TEST(PmVertexBufferPool, GrowingAddsAHandleAndBlockingAnswersNull)
{
    pmTestControl control(pmBackEnd_Null, 64, 64);
    ASSERT_NE(control.Get(), nullptr);
    pmVertexBufferPool* pool = pmVertexBufferPool_Create(256, 2);
    ASSERT_NE(pool, nullptr);
    pmVertexBufferHandle* a = pmVertexBufferPool_AquireHandle(pool, pmVertexBufferPool_Blocking);
    pmVertexBufferHandle* b = pmVertexBufferPool_AquireHandle(pool, pmVertexBufferPool_NonBlocking);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    // An empty-handed answer is normal for the non-blocking request. The blocking one below does
    // not wait either: it returns null too, but logs a message.
    EXPECT_EQ(pmVertexBufferPool_AquireHandle(pool, pmVertexBufferPool_NonBlocking), nullptr);
    twLogCapture log;
    EXPECT_EQ(pmVertexBufferPool_AquireHandle(pool, pmVertexBufferPool_Blocking), nullptr);
    EXPECT_NE(log.Text().find("pmVertexBufferPool_AquireHandle() is blocking"), std::string::npos);
    pmVertexBufferHandle* grown = pmVertexBufferPool_AquireHandle(pool, pmVertexBufferPool_Growing);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(pmVertexBufferPool_GetHandleCount(pool), 3);
    // The added buffer has the size given when the pool was made, so callers need not tell it from
    // the first ones.
    EXPECT_EQ(pmVertexBuffer_GetSize(pmVertexBufferHandle_GetBuffer(grown)), 256u);
    // Round-robin: the search goes on after the last handle taken.
    pmVertexBufferPool_ReleaseHandle(a);
    pmVertexBufferPool_ReleaseHandle(b);
    // The last handle taken was the third, so the search wraps to the first and finds a, then goes
    // on to b.
    EXPECT_EQ(pmVertexBufferPool_AquireHandle(pool, pmVertexBufferPool_NonBlocking), a);
    EXPECT_EQ(pmVertexBufferPool_AquireHandle(pool, pmVertexBufferPool_NonBlocking), b);
    pmVertexBufferPool_Destroy(pool);
}

// One buffer may be bound to several streams. Destroying it has to clear streams 0 and 3 and leave
// stream 1, which holds another buffer, with its offset.
TEST(PmVertexBuffer, DestroyingClearsEveryStreamHoldingIt)
{
    pmTestControl control(pmBackEnd_Null, 64, 64);
    ASSERT_NE(control.Get(), nullptr);
    pmVertexBuffer* buffer = pmVertexBuffer_Create(64);
    pmVertexBuffer* other = pmVertexBuffer_Create(64);
    pmVertexBuffer_SetToStream(buffer, 0, 0, -1);
    pmVertexBuffer_SetToStream(other, 1, 16, 8);
    pmVertexBuffer_SetToStream(buffer, 3, 8, 12);
    EXPECT_EQ(pmVertexBuffer_GetStreamStride(3), 12u);
    pmVertexBuffer_Destroy(buffer);
    EXPECT_EQ(pmVertexBuffer_GetStream(0), nullptr);
    EXPECT_EQ(pmVertexBuffer_GetStream(3), nullptr);
    EXPECT_EQ(pmVertexBuffer_GetStream(1), other);
    EXPECT_EQ(pmVertexBuffer_GetStreamOffset(1), 16u);
    // Moves the start of a stream and keeps its buffer bound.
    pmVertexBuffer_SetStreamStartOffset(1, 24);
    EXPECT_EQ(pmVertexBuffer_GetStreamOffset(1), 24u);
    twLogCapture log;
    // Streams run from 0 to 15, so 16 is the first one refused. Both calls must log it, hence the
    // count of two.
    pmVertexBuffer_SetToStream(other, 16, 0, -1);
    pmVertexBuffer_SetStreamStartOffset(16, 0);
    EXPECT_EQ(twCountOf(log.Text(), "must be less-than c_pmMaxVertexStreams"), 2);
    pmVertexBuffer_Destroy(other);
    EXPECT_EQ(pmVertexBuffer_GetStream(1), nullptr);
}

TEST(PmVertexBuffer, LocksAreBoundedAndIteratorsUseTheDeclarationStride)
{
    pmTestControl control(pmBackEnd_Null, 64, 64);
    ASSERT_NE(control.Get(), nullptr);
    twLogCapture log;
    EXPECT_EQ(pmVertexBuffer_Create(0), nullptr);
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    pmVertexBuffer* buffer = pmVertexBuffer_CreateFromData(8, bytes);
    EXPECT_EQ(std::memcmp(pmVertexBuffer_GetData(buffer), bytes, 8), 0);
    // Offset and size are in bytes: 4 + 8 = 12 passes the end of the 8-byte buffer, while 4 + 4
    // just fits. The refused lock leaves the buffer unlocked, as the next one succeeds.
    EXPECT_EQ(pmVertexBuffer_Lock(buffer, 4, 8), nullptr);
    void* locked = pmVertexBuffer_Lock(buffer, 4, 4);
    ASSERT_NE(locked, nullptr);
    EXPECT_EQ(pmVertexBuffer_Lock(buffer, 0, 4), nullptr);  // already locked
    pmVertexBuffer_Unlock(buffer);
    pmVertexBuffer_Destroy(buffer);

    // The last argument is the stream, so the two components lie in different streams and each
    // stream has its own stride.
    pmVertexComponent components[2] = {pmVertexComponent_Make(pmVertexUsage_Position, 0, 0, 3, 0),
                                       pmVertexComponent_Make(pmVertexUsage_Normal, 0, 0, 2, 1)};
    pmVertexDecl* decl = pmVertexDecl_Create(components, 2, false);
    pmVertexBuffer* streams = pmVertexBuffer_Create(64);
    pmVertexWriteIterator it = {nullptr, nullptr};
    // The iterator's start is given in bytes and its length in vertices. Stream 1 has a stride of
    // 8, so three vertices from byte 8 cover 24 bytes, up to byte 32.
    pmVertexBuffer_LockIterator(streams, decl, 1, 8, 3, &it);
    ASSERT_NE(it.at, nullptr);
    EXPECT_EQ(it.at, pmVertexBuffer_GetData(streams) + 8);
    EXPECT_EQ(it.end - it.at, 24);
    pmVertexBuffer_Unlock(streams);
    pmVertexWriteIterator untouched = {nullptr, nullptr};
    // A stream out of range and a null declaration must leave the iterator as it was, so a caller
    // who starts it with nulls can test it.
    pmVertexBuffer_LockIterator(streams, decl, 16, 0, 1, &untouched);
    pmVertexBuffer_LockIterator(streams, nullptr, 0, 0, 1, &untouched);
    EXPECT_EQ(untouched.at, nullptr);
    pmVertexBuffer_Destroy(streams);
    pmVertexDecl_Destroy(decl);
}

// Vertex buffers are device objects: none before a render control exists.
TEST(PmVertexBuffer, CreationNeedsARenderControl)
{
    // Guards the precondition: a control left by an earlier test would make the refusals below
    // succeed.
    ASSERT_EQ(pmRenderControl_GetCurrent(), nullptr);
    twLogCapture log;
    EXPECT_EQ(pmVertexBuffer_Create(64), nullptr);
    EXPECT_EQ(pmVertexBuffer_CreateFromData(4, "abc"), nullptr);
    EXPECT_EQ(pmVertexBufferPool_Create(64, 2), nullptr);
    EXPECT_EQ(twCountOf(log.Text(), "has been called before pmRenderControl_Create()"), 3);
    pmTestControl control(pmBackEnd_Null, 64, 64);
    // The same call works once a control exists. The buffer is destroyed before the control goes
    // out of scope.
    pmVertexBuffer* buffer = pmVertexBuffer_Create(64);
    EXPECT_NE(buffer, nullptr);
    pmVertexBuffer_Destroy(buffer);
}

TEST(PmIndexBuffer, TypesWidthsAndLocks)
{
    twLogCapture log;
    EXPECT_EQ(pmIndexBuffer_GetType(nullptr), pmIndexType_Max);
    EXPECT_EQ(pmIndexBuffer_Create(0, pmIndexType_16Bit), nullptr);
    EXPECT_EQ(pmIndexBuffer_Create(4, 2), nullptr);
    EXPECT_EQ(pmIndexType_GetSize(pmIndexType_32Bit), 4u);
    EXPECT_EQ(pmIndexType_GetSize(pmIndexType_16Bit), 2u);
    // 70000 does not fit into 16 bits, so the comparison of 12 bytes would fail if the indices
    // were stored narrow.
    const uint32_t wide[3] = {70000, 1, 2};
    pmIndexBuffer* buffer = pmIndexBuffer_CreateFromData(3, pmIndexType_32Bit, wide);
    EXPECT_EQ(pmIndexBuffer_GetCount(buffer), 3u);
    EXPECT_EQ(std::memcmp(pmIndexBuffer_GetData(buffer), wide, 12), 0);
    // Index locks count in indices, not in bytes. First 2 plus count 2 passes the end at 3; first
    // 2 plus count 1 fits and points to byte 2 * 4 = 8.
    EXPECT_EQ(pmIndexBuffer_Lock(buffer, 2, 2), nullptr);
    uint8_t* last = static_cast<uint8_t*>(pmIndexBuffer_Lock(buffer, 2, 1));
    EXPECT_EQ(last, pmIndexBuffer_GetData(buffer) + 8);
    pmIndexBuffer_Unlock(buffer);
    pmIndexBuffer_Set(buffer);
    pmIndexBuffer_Destroy(buffer);
    // The buffer was set as the current one, so destroying it has to clear that too.
    EXPECT_EQ(pmIndexBuffer_GetCurrent(), nullptr);
}

// The range of a stretch of indices: refused outside the buffer and while it is locked, each
// stretch's own when several are drawn in turn, and read anew after a lock (every stretch).
TEST(PmIndexBuffer, RangesFollowTheStretchAndTheLatestWrite)
{
    const uint16_t indices[5] = {4, 9, 2, 6, 3};
    pmIndexBuffer* buffer = pmIndexBuffer_CreateFromData(5, pmIndexType_16Bit, indices);
    // Starting at 2 with three indices covers 2, 6, 3, so the range is 2 to 6. The refused rows
    // pass the end (0 + 6, 5 + 1) or are empty. Known stretches come back in another order after
    // the refusals, to show that remembered ranges are not mixed up.
    const struct
    {
        uint32_t first, count;
        bool known;
        uint32_t lowest, highest;
    } stretches[] = {{0, 5, true, 2, 9}, {0, 5, true, 2, 9}, {2, 3, true, 2, 6}, {3, 2, true, 3, 6},
                     {4, 1, true, 3, 3}, {0, 6, false, 0, 0}, {5, 1, false, 0, 0}, {2, 0, false, 0, 0},
                     {2, 3, true, 2, 6}, {0, 5, true, 2, 9}, {3, 2, true, 3, 6}, {4, 1, true, 3, 3}};
    for (const auto& s : stretches)
    {
        uint32_t lowest = 0, highest = 0;
        EXPECT_EQ(pmIndexBuffer_GetIndexRange(buffer, s.first, s.count, &lowest, &highest), s.known)
            << s.first << "+" << s.count;
        if (s.known)
        {
            EXPECT_EQ(lowest, s.lowest) << s.first << "+" << s.count;
            EXPECT_EQ(highest, s.highest) << s.first << "+" << s.count;
        }
    }
    uint32_t lowest = 0, highest = 0;
    // Makes sure that the range of the whole buffer is known before the write, so an outdated
    // answer would show.
    ASSERT_TRUE(pmIndexBuffer_GetIndexRange(buffer, 0, 5, &lowest, &highest));
    uint16_t* first = static_cast<uint16_t*>(pmIndexBuffer_Lock(buffer, 0, 1));
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(pmIndexBuffer_GetIndexRange(buffer, 0, 5, &lowest, &highest));
    *first = 40;
    pmIndexBuffer_Unlock(buffer);
    // The indices are now 40, 9, 2, 6, 3. The highest has gone from 9 to 40 and the lowest is
    // still 2.
    ASSERT_TRUE(pmIndexBuffer_GetIndexRange(buffer, 0, 5, &lowest, &highest));
    EXPECT_EQ(lowest, 2u);
    EXPECT_EQ(highest, 40u);
    // A write into the last index: the stretches known before that hold it are read again.
    uint16_t* last = static_cast<uint16_t*>(pmIndexBuffer_Lock(buffer, 4, 1));
    ASSERT_NE(last, nullptr);
    *last = 1;
    pmIndexBuffer_Unlock(buffer);
    // With the last index now 1, the stretch from 2 reads 2, 6, 1 and gives 1 to 6. The stretch of
    // 9 and 2 does not hold the changed index and keeps 2 to 9.
    for (const auto& [first, count, low, high] :
         {std::tuple{2u, 3u, 1u, 6u}, std::tuple{4u, 1u, 1u, 1u}, std::tuple{1u, 2u, 2u, 9u}})
    {
        ASSERT_TRUE(pmIndexBuffer_GetIndexRange(buffer, first, count, &lowest, &highest)) << first << "+" << count;
        EXPECT_EQ(lowest, low) << first << "+" << count;
        EXPECT_EQ(highest, high) << first << "+" << count;
    }
    EXPECT_FALSE(pmIndexBuffer_GetIndexRange(nullptr, 0, 1, &lowest, &highest));
    pmIndexBuffer_Destroy(buffer);

    // More stretches in turn than a buffer remembers: each still has its own range.
    std::vector<uint16_t> ascending(64);
    for (size_t i = 0; i < ascending.size(); ++i)
        ascending[i] = uint16_t(i);
    pmIndexBuffer* many = pmIndexBuffer_CreateFromData(64, pmIndexType_16Bit, ascending.data());
    // The second round asks again for stretches that later ones may have pushed out. As the values
    // ascend, a stretch from first gives first to first + 2; the last one ends at 41, inside the
    // 64 indices.
    for (int round = 0; round < 2; ++round)
        for (uint32_t first = 0; first < 40; ++first)
        {
            ASSERT_TRUE(pmIndexBuffer_GetIndexRange(many, first, 3, &lowest, &highest)) << first;
            EXPECT_EQ(lowest, first);
            EXPECT_EQ(highest, first + 2);
        }
    pmIndexBuffer_Destroy(many);
}

// The list has 49152 / 6 = 8192 quads of four vertices. The last quad, 8191, reaches vertex 4 *
// 8191 + 3 = 32767, so 16-bit indices are enough.
TEST(PmQuadIndexBuffer, SixIndicesPerQuadInTheSharedPattern)
{
    twLogCapture log;
    pmQuadIndexBuffer_Create(g_pmDraw_MaxQuadListQuads);
    const pmIndexBuffer* quads = pmQuadIndexBuffer_Get();
    ASSERT_NE(quads, nullptr);
    ASSERT_EQ(pmIndexBuffer_GetCount(quads), 49152u);
    EXPECT_EQ(pmIndexBuffer_GetType(quads), pmIndexType_16Bit);
    const uint8_t* data = pmIndexBuffer_GetData(quads);
    for (uint32_t q : {0u, 1u, 4095u, 8191u})
    {
        // Six indices of two bytes make 12 bytes per quad. They are copied out, so the byte
        // pointer need not be read as another type.
        uint16_t six[6];
        std::memcpy(six, data + q * 12, sizeof(six));
        // Two triangles that share the edge between corners 1 and 3. Quad 1 gives 4, 5, 7 and 7,
        // 5, 6.
        const uint32_t expected[6] = {4 * q, 4 * q + 1, 4 * q + 3, 4 * q + 3, 4 * q + 1, 4 * q + 2};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(six[i], uint16_t(expected[i])) << q << " " << i;
    }
    // Written completely: no warning from the iterator.
    EXPECT_TRUE(log.Text().empty()) << log.Text();
    pmQuadIndexBuffer_Destroy();
    EXPECT_EQ(pmQuadIndexBuffer_Get(), nullptr);
}
