/*
 * Writes commands into a small pipe and reads the same bytes back. A command is a 12-byte header
 * of code, payload size and value, and its payload follows in a separate write. Closing turns the
 * write position into the count; opening again rewinds, and command reading ends at that count.
 * Some tests set the position by hand to reach the edges.
 */
#include "systemsproxy/VerennaProxy/VN_Pipe.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "Debugging/CR_Debug.h"
#include "TW_TestSupport.h"

namespace
{
class VnPipe : public ::testing::Test
{
protected:
    void Make(uint32_t capacity)
    {
        ASSERT_TRUE(vnPipe_Create(&m_pipe, capacity));
        EXPECT_EQ(m_pipe.position, vnPipe_NotOpen);
        EXPECT_EQ(vnPipe_GetCount(&m_pipe), 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(m_pipe.buffer) % 16, 0u);
        vnPipe_Open(&m_pipe);
    }
    void TearDown() override
    {
        // m_pipe starts zeroed, so a test that never got a buffer destroys nothing. The capacity
        // test destroys its own pipes and counts on a null pointer afterwards.
        if (m_pipe.buffer != nullptr)
            vnPipe_Destroy(&m_pipe);
    }

    vnPipe m_pipe = {};
};

// Returns instead of ending the process, so the state after a fatal report can be checked. user
// must point to a live std::string.
void RecordFatal(const char* format, va_list args, void* user)
{
    char text[256];
    std::vsnprintf(text, sizeof(text), format, args);
    *static_cast<std::string*>(user) = text;
}
}  // namespace

TEST_F(VnPipe, CommandsFitOnlyBelowTheCapacity)
{
    struct Case
    {
        uint32_t capacity, position, payload;
        bool accepted;
    };
    // In 32 bits 0xFFFFFFF8 + 12 wraps to 4, which would pass for a fit in 64.
    const Case cases[] = {
        {16, 0, 4, false}, // 4 + 12 = 16 is not below 16
        {16, 0, 0, true},  {16, 0, 3, true}, {64, 40, 11, true}, {64, 40, 12, false},
        {64, 0, 0xFFFFFFF8u, false}, // no wrap-around of the sum
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.capacity << "/" << c.position << "/" << c.payload);
        Make(c.capacity);
        m_pipe.position = c.position;
        if (c.accepted)
        {
            vnPipeIterator_WriteU32Command(&m_pipe, 7, c.payload, 0x01000014);
            // Only the header moves the position; the payload is checked for room but not yet
            // written.
            EXPECT_EQ(m_pipe.position, c.position + 12);
        }
        else
        {
            EXPECT_DEATH(vnPipeIterator_WriteU32Command(&m_pipe, 7, c.payload, 0),
                         "vnPipeIterator_CheckForOverflow\\(\\) - out of pipe memory, check your pipe sizes");
        }
        vnPipe_Destroy(&m_pipe);
    }
}

TEST_F(VnPipe, WriteThenReadCommands)
{
    Make(64);
    vnPipe_ClearCount(&m_pipe);
    const uint32_t payload[2] = {0xAAAA, 0xBBBB};
    // Bytes 0 to 12 hold this header, 12 to 20 the payload and 20 to 32 the second header.
    vnPipeIterator_WriteU32Command(&m_pipe, 3, 8, 0x02000024);
    vnPipeIterator_CheckForOverflow(&m_pipe, 8);
    vnPipeIterator_WriteBytes(&m_pipe, payload, 8);
    vnPipeIterator_WriteU32Command(&m_pipe, 4, 0, 0);
    EXPECT_EQ(vnPipeIterator_GetPosition(&m_pipe), 32u);
    vnPipe_Close(&m_pipe);
    EXPECT_EQ(vnPipe_GetCount(&m_pipe), 32u);

    vnPipe_Open(&m_pipe);
    uint32_t code, size, value;
    ASSERT_TRUE(vnReceivePipe_ReadCommand(&m_pipe, &code, &size, &value));
    EXPECT_EQ(code, 3u);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(value, 0x02000024u);
    uint32_t read[2];
    vnReceivePipe_Read(&m_pipe, read, 8);
    EXPECT_EQ(read[1], 0xBBBBu);
    ASSERT_TRUE(vnReceivePipe_ReadCommand(&m_pipe, &code, &size, &value));
    EXPECT_EQ(code, 4u);
    EXPECT_FALSE(vnReceivePipe_ReadCommand(&m_pipe, &code, &size, &value));

    // Reading up to exactly the count is allowed; one byte more is fatal.
    m_pipe.position = 28;
    uint32_t last;
    vnReceivePipe_Read(&m_pipe, &last, 4);
    EXPECT_EQ(last, 0u);
    m_pipe.position = 28;
    vnReceivePipe_Skip(&m_pipe, 4);
    m_pipe.position = 29;
    // 29 + 4 = 33 passes the count of 32. A death statement runs in a child process, so the
    // position is still 29 for the next one.
    EXPECT_DEATH(vnReceivePipe_Read(&m_pipe, &last, 4), "Tried to read past the end of buffer in vnReceivePipe");
    EXPECT_DEATH(vnReceivePipe_Skip(&m_pipe, 4), "Tried to skip past the end of buffer in vnReceivePipe");
    // A count beyond the buffer does not let a reader out of it.
    vnPipe_SetCount(&m_pipe, 1000);
    // 60 + 8 = 68 is within the count of 1000 but past the 64 bytes of the buffer.
    m_pipe.position = 60;
    uint64_t wide = 0;
    EXPECT_DEATH(vnReceivePipe_Read(&m_pipe, &wide, 8), "Tried to read past the end of buffer in vnReceivePipe");
}

// A fatal report that returns leaves the reader where it was and the destination zeroed: a
// handler reading an argument past the end never works on stale bytes.
TEST_F(VnPipe, AReadPastTheEndThatReturnsReadsZeros)
{
    Make(64);
    vnPipeIterator_WriteU32Command(&m_pipe, 7, 4, 0);
    const uint32_t payload = 0x12345678u;
    vnPipeIterator_WriteBytes(&m_pipe, &payload, 4);
    vnPipe_Close(&m_pipe);
    vnPipe_Open(&m_pipe);
    std::string fatal;
    crDebug_SetFatalErrorHandler(RecordFatal, &fatal);
    m_pipe.position = 12;
    // Filled with ones so that zeros can only come from the failed read, which would end at 12 + 8
    // = 20, past the count of 16.
    uint32_t words[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
    vnReceivePipe_Read(&m_pipe, words, 8);
    vnReceivePipe_Skip(&m_pipe, 8);
    // The handler must go before the local string does, or a later report would write to a dead
    // object.
    crDebug_SetFatalErrorHandler(nullptr, nullptr);
    EXPECT_THAT(fatal, ::testing::HasSubstr("Tried to read past the end of buffer in vnReceivePipe"));
    EXPECT_EQ(words[0], 0u);
    EXPECT_EQ(words[1], 0u);
    EXPECT_EQ(m_pipe.position, 12u);
    vnReceivePipe_Read(&m_pipe, words, 4);
    EXPECT_EQ(words[0], payload);
}

TEST_F(VnPipe, AnEmptyPipeHasNoCommands)
{
    Make(16);
    uint32_t code, size, value;
    EXPECT_FALSE(vnReceivePipe_ReadCommand(&m_pipe, &code, &size, &value));
    vnPipe_AppendPair(&m_pipe, 1, 2);
    vnPipe_AppendWord(&m_pipe, 3);
    // The pair takes 8 bytes and the single word 8 more with a zero after it. Appends may fill the
    // capacity exactly, which a command may not.
    EXPECT_EQ(m_pipe.position, 16u);
    uint32_t words[4];
    std::memcpy(words, vnPipe_GetDataStart(&m_pipe), 16);
    EXPECT_EQ(words[0], 1u);
    EXPECT_EQ(words[1], 2u);
    EXPECT_EQ(words[2], 3u);
    EXPECT_EQ(words[3], 0u);
}
