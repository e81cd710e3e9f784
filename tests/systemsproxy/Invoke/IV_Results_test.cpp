/*
 * Checks the result buffers through which a request gets its answer later, possibly from another
 * thread. A registry holds buffers by ID, and a handle, allocated from the thread's current
 * buffer, joins a buffer ID to a slot's byte offset. Sending finds the slot through the registry,
 * while reading and releasing go through the current buffer, which must therefore be set first.
 * The tests follow a slot from allocation through answer to release, and cover sizes, ID reuse,
 * saving, log text and fatal misuse.
 */
#include "systemsproxy/Invoke/IV_Results.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "TW_TestSupport.h"

using ::testing::HasSubstr;

namespace
{
// A registry with its buffers, freed afterwards; the thread's current buffer is put back.
class IvResults : public ::testing::Test
{
protected:
    // Room for four buffers: the size table uses up exactly that many, and the misuse test needs a
    // fifth to be refused.
    void SetUp() override { ivResultDatabase_Initialise(&m_registry, 4); }
    void TearDown() override
    {
        // Cleared first, so that the thread is not left pointing at a buffer the loop below frees.
        ivResults_SetCurrentBuffer(nullptr);
        for (uint32_t i = 0; i < m_registry.count; ++i)
            ivResultsBuffer_Free(m_registry.buffers[i]);
        // Comes after the loop, which still reads the buffer table and the count.
        ivResultDatabase_Free(&m_registry);
    }
    // IDs follow the order of these calls within a test: the first buffer is 0, the next is 1.
    // Tests that spell out an ID rely on this.
    ivResultsBuffer* Create(uint32_t slots, uint32_t dataSize)
    {
        ivResultsBuffer* buffer = ivResultsBuffer_Create(&m_registry, slots, dataSize);
        EXPECT_NE(buffer, nullptr);
        return buffer;
    }

    ivResultDatabase m_registry;
};
}  // namespace

TEST_F(IvResults, SizesAndAllocationOrder)
{
    struct Case
    {
        uint32_t slots, dataSize, slotSize, total;
        std::vector<uint32_t> offsets; // successive allocations; 0 = refused
    };
    // A buffer is a 20-byte header and its slots, each the data size plus 12 bytes: 2 slots of 4
    // give 20 + 2 x 16 = 52. In a fresh buffer the search starts at slot 1 and wraps round to slot
    // 0, hence 36 before 20. Offset 0 lies in the header, so it can stand for a refusal.
    const Case cases[] = {
        {2, 4, 16, 52, {36, 20, 0}},
        {1, 0, 12, 32, {20, 0}},
        {3, 5, 17, 71, {37, 54, 20, 0}}, // slots not multiples of 4
        {0, 8, 20, 20, {0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.slots << " slots of " << c.dataSize);
        ivResultsBuffer* buffer = Create(c.slots, c.dataSize);
        EXPECT_EQ(buffer->slotSize, c.slotSize);
        EXPECT_EQ(buffer->GetTotalSize(), c.total);
        for (uint32_t offset : c.offsets)
            EXPECT_EQ(ivResultsBuffer_AllocateSlot(buffer, 0x77), offset);
    }
    EXPECT_EQ(m_registry.count, 4u);
    EXPECT_EQ(m_registry.totalSize, 52u + 32u + 71u + 20u);
    // IDs are registry indices, and handles carry them in the top byte.
    ivResults_SetCurrentBuffer(m_registry.buffers[2]);
    // The loop above left this buffer full. Freeing slot 0 leaves one place, so the allocation
    // must land at offset 20.
    ivResultSlot_Clear(ivResultsBuffer_GetSlotByIndex(m_registry.buffers[2], 0));
    const ivResult handle = ivResult_Allocate(5);
    EXPECT_EQ(handle, ivResult_Make(2, 20));
    EXPECT_EQ(ivResult_GetBufferID(handle), 2u);
    EXPECT_EQ(ivResult_GetOffset(handle), 20u);
}

TEST_F(IvResults, SizeWarningAndLimit)
{
    // 20 + 1 x (data + 12) bytes.
    const uint32_t atWarn = ivResultsBuffer_WarnSize - 32;
    {
        twLogCapture log;
        // The total is exactly the warning size here, which is still accepted in silence; one byte
        // more, below, brings the warning.
        Create(1, atWarn);
        EXPECT_EQ(log.Text().find("won't fit"), std::string::npos);
    }
    {
        twLogCapture log;
        // The warning is no refusal: Create still expects a buffer back.
        Create(1, atWarn + 1);
        EXPECT_THAT(log.Text(), HasSubstr("Result buffer is 242689 bytes in size, this won't fit in SPU memory"));
        EXPECT_EQ(log.Text().find("not supported"), std::string::npos);
    }
    // The upper limit excludes its own value: 20 + 12 + (max - 32) is exactly the maximum and is
    // fatal already. The statement runs in a child process, so the registry of this test does not
    // change.
    EXPECT_DEATH(ivResultsBuffer_Create(&m_registry, 1, ivResultsBuffer_MaxSize - 32),
                 "Result buffer is 1048576 bytes in size, not supported \\(max is 1048576 bytes\\)");
}

TEST_F(IvResults, FullBufferReportsEvery600Failures)
{
    ivResultsBuffer* buffer = Create(1, 4);
    // Takes the buffer's one slot, so that the allocations that follow must fail.
    ASSERT_EQ(ivResultsBuffer_AllocateSlot(buffer, 1), 20u);
    twLogCapture log;
    // One failure short of the report, which pins the threshold at exactly 600.
    for (int i = 0; i < 599; ++i)
        EXPECT_EQ(ivResultsBuffer_AllocateSlot(buffer, 1), 0u);
    EXPECT_EQ(twCountOf(log.Text(), "has had no free result slots"), 0);
    EXPECT_EQ(ivResultsBuffer_AllocateSlot(buffer, 1), 0u);
    EXPECT_THAT(log.Text(), HasSubstr("Buffer ID 0 has had no free result slots for 600 frames"));
    // Reporting puts the counter back to 0, so a buffer that stays full logs once per 600 failures
    // and not on each one after that.
    EXPECT_EQ(buffer->fullCount, 0u);

    // A success in between starts the count again.
    for (int i = 0; i < 300; ++i)
        ivResultsBuffer_AllocateSlot(buffer, 1);
    ivResultSlot_Clear(ivResultsBuffer_GetSlotByIndex(buffer, 0));
    EXPECT_EQ(ivResultsBuffer_AllocateSlot(buffer, 1), 20u);
    for (int i = 0; i < 599; ++i)
        ivResultsBuffer_AllocateSlot(buffer, 1);
    // Still the one report from before. Had the success not reset the counter, 300 + 599 = 899
    // failures would have passed 600 and logged a second time.
    EXPECT_EQ(twCountOf(log.Text(), "has had no free result slots"), 1);
}

TEST_F(IvResults, SendThenReadThenRelease)
{
    ivResultsBuffer* buffer = Create(4, 8);
    ivResults_SetCurrentBuffer(buffer);
    ivResult handle = ivResult_Allocate(0xABC);
    ASSERT_NE(handle, ivResult_None);
    // The slot's address is kept, so that its fields can still be inspected once the handle has
    // been released.
    ivResultSlot* slot = ivResultsBuffer_GetSlot(buffer, ivResult_GetOffset(handle), 0);
    EXPECT_EQ(ivResultSlot_GetRequestCode(slot), 0xABCu);
    EXPECT_EQ(ivResult_GetData(handle), nullptr) << "not sent yet";

    const uint32_t answer[2] = {0x11223344, 0x55667788};
    // Goes through the registry and not the current buffer, so the answering thread need not have
    // this buffer set.
    ivResult_Send(&m_registry, handle, answer, 8);
    const uint8_t* data = ivResult_GetData(handle);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::memcmp(data, answer, 8), 0);
    EXPECT_EQ(ivResultSlot_GetDataSize(slot), 8u);
    // The ready bit shares a word with the slot's own offset. The word is the bare offset while
    // the answer is pending, offset plus bit once it has arrived, and 0 when the slot is free.
    EXPECT_EQ(ivResultSlot_GetOffsetWord(slot), ivResult_GetOffset(handle) | ivResultSlot_ReadyBit);

    // Release nulls the handle it is given, so a copy is needed to play the sender that still
    // holds the old value.
    const ivResult kept = handle;
    ivResult_Release(&handle);
    EXPECT_EQ(handle, ivResult_None);
    EXPECT_EQ(ivResultSlot_GetOffsetWord(slot), 0u);
    EXPECT_EQ(ivResultSlot_GetRequestCode(slot), ivResultSlot_FreeCode);
    ivResult_Release(&handle); // the null handle: nothing
    EXPECT_EQ(ivResult_GetData(ivResult_None), nullptr);

    // A late answer into the released slot copies nothing.
    twLogCapture log;
    ivResult_Send(&m_registry, kept, answer, 8);
    EXPECT_EQ(ivResultSlot_GetOffsetWord(slot), 0u);
    EXPECT_EQ(ivResultSlot_GetDataSize(slot), 0u);
    // The text is matched in two pieces because the address between them differs from run to run.
    EXPECT_THAT(log.Text(), HasSubstr("Tried to set data (8 bytes at 0x"));
    EXPECT_THAT(log.Text(), HasSubstr("to an empty ivResultSlot (may have already been freed, which is OK)"));

    ivResult_Send(&m_registry, ivResult_None, answer, 8);
    EXPECT_THAT(log.Text(), HasSubstr("Couldn't send result data, result handle is null (ivResult_None)"));
}

// 4,096 aircraft take 512 buffers: a handle names its own buffer past ID 255, and the IDs of
// freed buffers are given out again, so a mission's restarts do not fill the registry.
TEST(IvResultsRegistry, HandlesNameBuffersPastTwoHundredAndFiftyFiveAndFreedIdsComeBack)
{
    // Built without the fixture, whose registry has room for four buffers only, so this test does
    // its own clean-up.
    ivResultDatabase registry;
    ivResultDatabase_Initialise(&registry, 1024);
    std::vector<ivResultsBuffer*> buffers;
    for (int i = 0; i < 600; ++i)
        buffers.push_back(ivResultsBuffer_Create(&registry, 2, 4));
    // 255 and 256 lie on either side of what one byte can hold; 599 is the last ID given out.
    for (uint32_t id : {0u, 255u, 256u, 300u, 599u})
    {
        ivResultsBuffer* buffer = buffers[id];
        ASSERT_EQ(buffer->id, id);
        ivResults_SetCurrentBuffer(buffer);
        ivResult handle = ivResult_Allocate(7);
        ASSERT_NE(handle, ivResult_None);
        EXPECT_EQ(ivResult_GetBufferID(handle), id);
        // The answer differs for each buffer, so one delivered to the wrong buffer would show up
        // in the comparison.
        const uint32_t answer = 0xC0FFEE00u + id;
        ivResult_Send(&registry, handle, &answer, 4);
        const uint8_t* data = ivResult_GetData(handle);
        ASSERT_NE(data, nullptr) << id;
        uint32_t read = 0;
        std::memcpy(&read, data, 4);
        EXPECT_EQ(read, answer);
        ivResult_Release(&handle);
        ivResults_SetCurrentBuffer(nullptr);
    }
    // Freed IDs are given out again, lowest first; the count falls back with the last ones.
    const uint32_t size = registry.totalSize;
    // 300 is given up before 10, so getting 10 back first shows that the lowest free ID is chosen
    // and not the one freed earliest.
    ivResultDatabase_Unregister(&registry, buffers[300]);
    ivResultDatabase_Unregister(&registry, buffers[10]);
    EXPECT_EQ(ivResultDatabase_GetBuffer(&registry, 300), nullptr);
    EXPECT_LT(registry.totalSize, size);
    ivResultsBuffer* again = ivResultsBuffer_Create(&registry, 2, 4);
    EXPECT_EQ(again->id, 10u);
    ivResultsBuffer* more = ivResultsBuffer_Create(&registry, 2, 4);
    EXPECT_EQ(more->id, 300u);
    // Unregistering only took these two out of the registry. Their memory is still allocated, and
    // their places in the vector must go to the new buffers, or the loops below would use freed
    // ones.
    ivResultsBuffer_Free(buffers[300]);
    ivResultsBuffer_Free(buffers[10]);
    buffers[10] = again;
    buffers[300] = more;
    for (ivResultsBuffer*& buffer : buffers)
        ivResultDatabase_Unregister(&registry, buffer);
    EXPECT_EQ(registry.count, 0u);
    EXPECT_EQ(registry.totalSize, 0u);
    for (ivResultsBuffer* buffer : buffers)
        ivResultsBuffer_Free(buffer);
    ivResultDatabase_Free(&registry);
}

TEST_F(IvResults, SaveAndRestoreAllBuffers)
{
    ivResultsBuffer* a = Create(2, 4);
    ivResultsBuffer* b = Create(3, 6);
    ivResults_SetCurrentBuffer(b);
    const ivResult handle = ivResult_Allocate(9);
    const uint32_t value = 0xCAFEF00D;
    ivResult_Send(&m_registry, handle, &value, 4);
    // The image needs totalSize bytes: here 20 + 2 x 16 = 52 for the first buffer and 20 + 3 x 18
    // = 74 for the second, 126 together, laid end to end in ID order.
    std::vector<uint8_t> image(m_registry.totalSize);
    ivResultDatabase_SaveAll(&m_registry, image.data());
    EXPECT_EQ(std::memcmp(image.data(), a, a->GetTotalSize()), 0);
    EXPECT_EQ(std::memcmp(image.data() + a->GetTotalSize(), b, b->GetTotalSize()), 0);

    // Both buffers are changed after saving, so that the restore has something to undo. Slot 1 of
    // b is the one that held the answer, being the first a fresh buffer gives out.
    ivResultsBuffer_AllocateSlot(a, 3);
    ivResultSlot_Clear(ivResultsBuffer_GetSlotByIndex(b, 0));
    ivResultSlot_Clear(ivResultsBuffer_GetSlotByIndex(b, 1));
    ivResultDatabase_RestoreAll(&m_registry, image.data());
    EXPECT_EQ(std::memcmp(image.data(), a, a->GetTotalSize()), 0);
    uint32_t restored;
    // The old handle works again because it holds an ID and an offset, and the restore writes into
    // the same registered buffer.
    std::memcpy(&restored, ivResult_GetData(handle), 4);
    EXPECT_EQ(restored, value);
}

TEST_F(IvResults, PushAndPopTheCurrentBuffer)
{
    ivResultsBuffer* a = Create(1, 4);
    ivResultsBuffer* b = Create(1, 4);
    ivResults_SetCurrentBuffer(a);
    // The buffer to push is named by its ID: 1 is b, the second one created.
    ivResults_PushCurrentBuffer(&m_registry, 1);
    EXPECT_EQ(ivResults_GetCurrentBuffer(), b);
    ivResults_PopCurrentBuffer();
    EXPECT_EQ(ivResults_GetCurrentBuffer(), a);
}

TEST_F(IvResults, DumpLines)
{
    ivResultsBuffer* buffer = Create(4, 40);
    ivResultSlot* slot = ivResultsBuffer_GetSlotByIndex(buffer, 0);
    // Init leaves the slot pending, with its own offset stored: slot 0 begins right after the
    // header, at 0x14 = 20.
    ivResultSlot_Init(slot, 0x2A, buffer);
    twLogCapture log;
    ivResultSlot_Dump(slot, 3);
    EXPECT_THAT(log.Text(), HasSubstr("3 [proc=0x2A, size=0, offset=0x14 (data pending)]"));

    uint32_t words[10];
    for (uint32_t i = 0; i < 10; ++i)
        words[i] = 0xA0 + i;
    struct Case
    {
        uint32_t size;
        const char* text;
    };
    // Data is printed in whole words, eight at most. 31 bytes give 31 / 4 = 7 words and the last
    // three bytes are not shown; 32 fill all eight; 40 print eight and then the dots.
    const Case cases[] = {
        {4, "7 [proc=0x2A, size=4, data = 0x000000A0 ]"},
        {8, "7 [proc=0x2A, size=8, data = 0x000000A0 000000A1 ]"},
        {31, "7 [proc=0x2A, size=31, data = 0x000000A0 000000A1 000000A2 000000A3 000000A4 000000A5 000000A6 ]"},
        {32, "size=32, data = 0x000000A0 000000A1 000000A2 000000A3 000000A4 000000A5 000000A6 000000A7 ]"},
        {40, "size=40, data = 0x000000A0 000000A1 000000A2 000000A3 000000A4 000000A5 000000A6 000000A7 ... ]"},
    };
    for (const Case& c : cases)
    {
        ivResultSlot_Init(slot, 0x2A, buffer);
        ivResultSlot_SetData(slot, words, c.size);
        log.Take();
        ivResultSlot_Dump(slot, 7);
        EXPECT_THAT(log.Text(), HasSubstr(c.text)) << c.size;
    }
}

TEST_F(IvResults, MisuseIsFatal)
{
    ivResultsBuffer* a = Create(2, 8);
    ivResultsBuffer* b = Create(2, 8);
    ivResults_SetCurrentBuffer(a);
    // Made by hand to name b's first slot while a is current. The buffer ID is checked before data
    // is handed out.
    const ivResult fromB = ivResult_Make(b->id, 20);
    EXPECT_DEATH(ivResult_GetData(fromB),
                 "Trying to get ivResult\\(buffer 1\\) when current buffer is 0 \\(passing ivResult between jobs with "
                 "differing result buffers\\?\\)");
    const ivResult handle = ivResult_Allocate(1);
    const uint8_t nine[9] = {};
    // Slots here hold 8 bytes, so one byte too many is fatal and the answer is not cut short.
    EXPECT_DEATH(ivResult_Send(&m_registry, handle, nine, 9),
                 "Tried to copy 9 bytes into buffer \\(ID=0\\) of max slot size 8 bytes");
    EXPECT_DEATH(ivResultDatabase_Register(&m_registry, a),
                 "Buffer is already registered, or has an otherwise invalid ID \\(0\\)");
    // These two bring the registry to its four places, so the next creation is the one too many.
    Create(1, 1);
    Create(1, 1);
    EXPECT_DEATH(ivResultsBuffer_Create(&m_registry, 1, 1), "Too many registered buffers");
    // Handles from pipes are checked against the slot layout before anything is written.
    EXPECT_DEATH(ivResult_Send(&m_registry, ivResult_Make(0, 21), nine, 4), "offset 0x15 names no slot of buffer 0");
    // Slots of 8 + 12 = 20 bytes start at 20 and 40. The 21 above falls inside a slot; 60 is on
    // the grid but one past the last slot.
    EXPECT_DEATH(ivResult_Send(&m_registry, ivResult_Make(0, 20 + 2 * 20), nine, 4), "names no slot of buffer 0");
    EXPECT_DEATH(ivResult_Send(&m_registry, ivResult_Make(9, 20), nine, 4), "names buffer 9, which is not registered");
    ivResults_SetCurrentBuffer(nullptr);
    EXPECT_DEATH(ivResult_Allocate(1), "ivResult_Allocate - no current results buffer on this thread");
}
