#pragma once
// Instruction streams built by hand for the processor's tests.

#include "systemsproxy/DataFlow/DF_InstructionProcessor.h"
#include "systemsproxy/VerennaProxy/VN_Pipe.h"

#include <cstring>
#include <vector>

// A pipe holding a stream whose completion counter is its own member.
class dfTestStream
{
public:
    explicit dfTestStream(uint32_t capacity = 4096)
    {
        vnPipe_Create(&m_pipe, capacity);
        vnPipe_Open(&m_pipe);
        vnPipe_ClearCount(&m_pipe);
        int32_t* counter = &m_counter;
        Bytes(&counter, sizeof(counter));
    }
    ~dfTestStream() { vnPipe_Destroy(&m_pipe); }
    dfTestStream(const dfTestStream&) = delete;
    dfTestStream& operator=(const dfTestStream&) = delete;

    dfTestStream& Word(uint32_t word) { return Bytes(&word, 4); }
    dfTestStream& Bytes(const void* bytes, uint32_t size)
    {
        vnPipeIterator_CheckForOverflow(&m_pipe, size);
        vnPipeIterator_WriteBytes(&m_pipe, bytes, size);
        return *this;
    }
    // Closes the stream (the byte count is the position) without adding the end opcode.
    void Close() { vnPipe_Close(&m_pipe); }
    void End()
    {
        Word(dfOpcode_EndStream);
        Close();
    }
    // The stream copied into a buffer of exactly its own size, so that a read past its end
    // leaves the allocation (the address sanitizer sees it).
    std::vector<uint8_t> ExactCopy() const
    {
        const uint32_t count = vnPipe_GetCount(&m_pipe);
        return std::vector<uint8_t>(m_pipe.buffer, m_pipe.buffer + 4 + count);
    }

    vnPipe* Pipe() { return &m_pipe; }
    int32_t Counter() const { return m_counter; }

private:
    vnPipe m_pipe;
    int32_t m_counter = 0;
};
