/*
 * Checks the containers that operations work on: stores and buffers, run lists, and the table of
 * constants. Stores are tested for their memory layout and for stopping the program on an index
 * past the count or on access to a locked buffer. The constants live in global state that the
 * DfConstants fixture sets up and shuts down around each test. Small constants are kept in the
 * table itself, while large ones are registered stores that remain the caller's. Fatal errors are
 * tested with EXPECT_DEATH, which runs its statement in a child process, so the test continues
 * with unchanged objects.
 */
#include "systemsproxy/DataFlow/DF_Constants.h"
#include "systemsproxy/DataFlow/DF_Store.h"

#include <cstring>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TW_TestSupport.h"

using ::testing::HasSubstr;

TEST(DfStore, OwnedStoresRoundTheCountUpToFourElements)
{
    struct Case
    {
        uint32_t count, stride;
        size_t lastOffset;
    };
    // For five elements of 12 bytes the last one starts at 4 * 12 = 48, and the room is rounded up
    // to eight elements, 96 bytes. A count of 8 is already a multiple of four and stays.
    const Case cases[] = {{5, 12, 48}, {1, 4, 0}, {8, 3, 21}};
    for (const Case& c : cases)
    {
        dfStore store(c.count, c.stride);
        ASSERT_NE(store.GetData(), nullptr);
        EXPECT_FALSE(store.WrapsMemory());
        EXPECT_EQ(static_cast<uint8_t*>(store.GetObject(c.count - 1)) - store.GetData(), ptrdiff_t(c.lastOffset));
        // The rounded-up room is all writable (asan checks the size).
        const size_t rounded = ((c.count + 3) / 4) * 4 * c.stride;
        std::memset(store.GetData(), 0x5A, rounded);
    }
    uint32_t memory[6] = {};
    {
        dfStore wrapped(3, 8, memory);
        EXPECT_TRUE(wrapped.WrapsMemory());
        // Element 2 starts at byte 2 * 8 = 16, which is the fifth 4-byte word.
        EXPECT_EQ(wrapped.GetObject(2), &memory[4]);
        const dfStoreDescriptor d = wrapped.GetDescriptor(0x33);
        EXPECT_EQ(d.data, reinterpret_cast<uint8_t*>(memory));
        // A plain store has no lock count; a dfBuffer hands out the address of its own.
        EXPECT_EQ(d.lockCount, nullptr);
        EXPECT_EQ(d.stride, 8u);
        EXPECT_EQ(d.count, 3u);
        EXPECT_EQ(d.access, 0x33u);
        EXPECT_EQ(d.spare, 0u);
    }
}

TEST(DfStore, OverrunsAndLockedBuffersAreFatal)
{
    dfStore store(5, 12);
    // The check uses the count that was asked for, not the rounded room: index 5 would still lie
    // inside the memory for eight elements.
    EXPECT_DEATH(store.GetObject(5), "dfStore overrun objectIndex=5, m_count=5");
    dfStore empty(0, 4);
    // A descriptor needs a first element, so an empty store fails with index 0.
    EXPECT_DEATH(empty.GetDescriptor(1), "dfStore overrun objectIndex=0, m_count=0");
    dfBuffer buffer(2, 4);
    EXPECT_NE(buffer.GetObject(1), nullptr);
    ASSERT_NE(buffer.GetDescriptor(0).lockCount, nullptr);
    EXPECT_EQ(*buffer.GetDescriptor(0).lockCount, 0);
    buffer.Lock();
    // A locked buffer still gives out descriptors, and the lock shows through their pointer.
    // Direct access to an object is what the lock forbids.
    EXPECT_EQ(*buffer.GetDescriptor(0).lockCount, 1);
    EXPECT_DEATH(buffer.GetObject(0), "dfBuffer is locked, how\\?\\?\\?");
    buffer.Unlock();
}

TEST(DfRunList, SizesAndBytes)
{
    // Each size is a 4-byte length plus the run bytes rounded up to four: 5 gives 4 + 8 = 12, and
    // 127 gives 4 + 128 = 132.
    const uint32_t sizes[][2] = {{0, 4}, {1, 8}, {4, 8}, {5, 12}, {8, 12}, {127, 132}};
    for (const auto& s : sizes)
        EXPECT_EQ(dfRunList_GetSize(s[0]), s[1]) << s[0];
    dfRunList* list = dfRunList_Create(5, 3, true);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->length, 5u);
    for (uint32_t i = 0; i < 5; ++i)
    {
        // The byte is the on bit 0x80 together with the length 3.
        EXPECT_EQ(*dfRunList_GetByte(list, i), 0x83);
        EXPECT_EQ(dfRunList_GetRunLength(list, i), 3u);
    }
    // Five bytes are padded to eight, so index 5 is the first padding byte.
    EXPECT_EQ(list->Bytes()[5], 0) << "padding is zero";
    EXPECT_EQ(dfRunList_GetRunLengthOrOne(list, 0, 0), 0u);
    // Without a list the answer is 1, which fits operations that treat each element as a run of
    // its own.
    EXPECT_EQ(dfRunList_GetRunLengthOrOne(nullptr, 7, 0), 1u);
    EXPECT_EQ(dfRunList_GetRunLengthOrOne(list, 7, 1), 3u);
    dfRunList_Free(list);
    dfRunList_Free(nullptr);
    // 0x7F is the longest run that seven bits can hold; as the run is off, the byte equals the
    // length.
    dfRunList* off = dfRunList_Create(2, 0x7F, false);
    EXPECT_EQ(*dfRunList_GetByte(off, 1), 0x7F);
    dfRunList_Free(off);
}

namespace
{
class DfConstants : public ::testing::Test
{
protected:
    void SetUp() override { dfConstants_Initialise(dfConstants_GameMaxID, dfConstants_GameSmallLimit); }
    void TearDown() override { dfConstants_Shutdown(); }
};
}  // namespace

TEST_F(DfConstants, SmallAndLargeConstants)
{
    // 67 IDs of 4 bytes each. The table has a word for large IDs too, although small constants end
    // at 55.
    EXPECT_EQ(dfConstants_GetSmallSize(), 268u);
    for (uint32_t id = 0; id < 67; ++id)
        EXPECT_EQ(dfConstants_GetSmallTable()[id], 0u);
    dfConstants_SetFloat(55, 2.5f);
    EXPECT_EQ(dfConstants_Get(55), dfConstants_GetSmall(55));
    EXPECT_FLOAT_EQ(dfConstants_GetFloat(55), 2.5f);
    EXPECT_TRUE(dfConstants_IsValid(0));
    // ID 56 is the first large one and stays invalid until a store is registered for it.
    EXPECT_FALSE(dfConstants_IsValid(56));
    EXPECT_DEATH(dfConstants_Get(56), "Tried to access invalid constant\\(s\\) ID=56");
    EXPECT_DEATH(dfConstants_GetSize(56), "Internal error - tried to send non-existent constant data to job");
    // Sizes can be asked for registered large constants alone; a small ID is fatal even though it
    // is valid.
    EXPECT_DEATH(dfConstants_GetSize(3), "Internal error - tried to send small constant data individually to job");

    dfStore records(3, 164);
    dfStore other(1, 4);
    dfConstants_RegisterLarge(56, &records);
    EXPECT_TRUE(dfConstants_IsValid(56));
    EXPECT_EQ(dfConstants_Get(56), records.GetData());
    EXPECT_EQ(dfConstants_GetSize(56), 3u * 164u);
    {
        twLogCapture log;
        dfConstants_RegisterLarge(56, &other);
        EXPECT_THAT(log.Text(), HasSubstr("dfConstants with ID 56 (count=1,stride=4) have been registered twice, or set "
                                          "before being registered"));
        // The second registration is logged and ignored, so pointers taken from the first one stay
        // right.
        EXPECT_EQ(dfConstants_Get(56), records.GetData()) << "the first registration stays";
    }
    EXPECT_DEATH(dfConstants_RegisterLarge(12, &other),
                 "Trying to register small constant ID 12 - only register large constant data");
    EXPECT_DEATH(dfConstants_Get(67), "Tried to access invalid constant\\(s\\) ID=67");

    // Reset zeroes the small constants and forgets the registrations, but the stores belong to the
    // caller.
    dfConstants_Reset();
    EXPECT_FALSE(dfConstants_IsValid(56));
    EXPECT_EQ(dfConstants_GetSmallTable()[55], 0u);
    EXPECT_EQ(records.GetCount(), 3u) << "stores are not deleted";
}

TEST_F(DfConstants, BadSmallConstantsAndLimitsAreFatal)
{
    const uint64_t big = 1;
    EXPECT_DEATH(dfConstants_SetSmall(1, &big, 8), "Small constant must be 4 bytes or less \\(was 8 bytes\\)");
    const uint32_t word = 1;
    // The limit is exclusive: 55 is accepted, 56 is refused.
    EXPECT_DEATH(dfConstants_SetSmall(56, &word, 4), "Small constant has illegal ID of 56, maximum allowed is 56");
    EXPECT_DEATH(dfConstants_Initialise(10, 11),
                 "maxConstantsID must be >= maxSmallConstantsID \\(were 10 and 11 respectively\\)");
}
