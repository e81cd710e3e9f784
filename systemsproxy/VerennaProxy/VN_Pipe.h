#pragma once
// Command pipes: flat buffers written by one side and read by the other, with no locking
// (the job system's completion orders writer and reader). The buffer is capacity + 4 bytes,
// 16-byte aligned: a 32-bit byte count (the valid data, stored when the writer is done),
// then the data. Overflow and reading past the end are fatal: pipe sizes are chosen so that
// a frame's commands always fit.
//
// A command is three 32-bit words (code, payload size, value: the result handle of a
// request that expects an answer, else 0) followed by the payload.

#include <cstdint>
#include <cstring>

struct vnPipe
{
    uint8_t* buffer;
    uint32_t capacity; // bytes of data
    uint32_t position; // byte offset into the data; vnPipe_NotOpen until opened
};

constexpr uint32_t vnPipe_NotOpen = 0x7FFFFFFF;
constexpr uint32_t vnPipe_CommandHeaderSize = 12;

// The reading cursor is the same record.
typedef vnPipe vnReceivePipe;

bool vnPipe_Create(vnPipe* pipe, uint32_t capacity);
void vnPipe_Destroy(vnPipe* pipe);
inline void vnPipe_Open(vnPipe* pipe)
{
    pipe->position = 0;
}
void vnPipe_ClearCount(vnPipe* pipe);
// Stores the position as the byte count: the writer is done.
void vnPipe_Close(vnPipe* pipe);
uint32_t vnPipe_GetCount(const vnPipe* pipe);
void vnPipe_SetCount(vnPipe* pipe, uint32_t count);
inline uint8_t* vnPipe_GetDataStart(const vnPipe* pipe)
{
    return pipe->buffer + 4;
}
// One 8-byte item (the two words, or the word and 0) at the position; no overflow check.
void vnPipe_AppendPair(vnPipe* pipe, uint32_t first, uint32_t second);
void vnPipe_AppendWord(vnPipe* pipe, uint32_t word);

// ---------------------------------------------------------------------------
// Writer
// The writer's calls are inline: request pipes are written per entity per frame.
void vnPipeIterator_ReportOverflow(const vnPipe* pipe, uint64_t n);
// Fatal unless position + n stays below the capacity (a write ending exactly at it is refused).
inline void vnPipeIterator_CheckForOverflow(const vnPipe* pipe, uint32_t n)
{
    if (uint64_t(pipe->position) + n >= pipe->capacity) [[unlikely]]
        vnPipeIterator_ReportOverflow(pipe, n);
}
// Copies n bytes at the position and advances (callers check first).
inline void vnPipeIterator_WriteBytes(vnPipe* pipe, const void* source, uint32_t n)
{
    std::memcpy(vnPipe_GetDataStart(pipe) + pipe->position, source, n);
    pipe->position += n;
}
// Checks room for the command and its payload, writes the three words; the caller writes the payload.
inline void vnPipeIterator_WriteU32Command(vnPipe* pipe, uint32_t code, uint32_t payloadSize, uint32_t value)
{
    const uint64_t needed = uint64_t(payloadSize) + vnPipe_CommandHeaderSize;
    if (uint64_t(pipe->position) + needed >= pipe->capacity) [[unlikely]]
        vnPipeIterator_ReportOverflow(pipe, needed);
    const uint32_t words[3] = {code, payloadSize, value};
    vnPipeIterator_WriteBytes(pipe, words, sizeof(words));
}
inline uint8_t* vnPipeIterator_GetData(const vnPipe* pipe, uint32_t offset)
{
    return vnPipe_GetDataStart(pipe) + offset;
}
inline uint32_t vnPipeIterator_GetPosition(const vnPipe* pipe)
{
    return pipe->position;
}
inline void vnPipeIterator_Advance(vnPipe* pipe, uint32_t n)
{
    pipe->position += n;
}

// ---------------------------------------------------------------------------
// Reader (reads and skips up to exactly the byte count are allowed)
// The reader's calls are inline too: the jobs' pipes are replayed record by record each frame.
void vnReceivePipe_ReportOverrun(const vnReceivePipe* pipe, bool skip);
// The readable end: the byte count, never more than the buffer holds (a corrupt count must
// not let a reader leave the buffer).
inline uint32_t vnReceivePipe_ReadableEnd(const vnReceivePipe* pipe)
{
    uint32_t count;
    std::memcpy(&count, pipe->buffer, sizeof(count));
    return count < pipe->capacity ? count : pipe->capacity;
}
// Fatal past the readable end: nothing is read (the destination zeroed, never left to garbage)
// and the position is kept.
inline void vnReceivePipe_Read(vnReceivePipe* pipe, void* destination, uint32_t n)
{
    if (uint64_t(pipe->position) + n > vnReceivePipe_ReadableEnd(pipe)) [[unlikely]]
    {
        if (n != 0)
            std::memset(destination, 0, n);
        vnReceivePipe_ReportOverrun(pipe, false);
        return;
    }
    std::memcpy(destination, vnPipe_GetDataStart(pipe) + pipe->position, n);
    pipe->position += n;
}
inline void vnReceivePipe_Skip(vnReceivePipe* pipe, uint32_t n)
{
    if (uint64_t(pipe->position) + n > vnReceivePipe_ReadableEnd(pipe)) [[unlikely]]
    {
        vnReceivePipe_ReportOverrun(pipe, true);
        return;
    }
    pipe->position += n;
}
// False at or past the byte count; otherwise reads the command's three words.
bool vnReceivePipe_ReadCommand(vnReceivePipe* pipe, uint32_t* code, uint32_t* payloadSize, uint32_t* value);
