/*
 * Allocates and frees the pipe buffers and keeps the 32-bit count at their head. A pipe goes from
 * create to open, through writes that advance the position, to close, which turns the position
 * into the count. A reader with its own position then takes commands until it reaches that count.
 */
#include "systemsproxy/VerennaProxy/VN_Pipe.h"

#include "Memory/MEM_PoolTable.h"
#include "Tracing/CR_Log.h"

#include <cstring>

bool vnPipe_Create(vnPipe* pipe, uint32_t capacity)
{
    // The count sits in front of the data, so a capacity of 1024 takes 1028 bytes; widening before
    // the addition keeps the sum from wrapping.
    pipe->buffer = static_cast<uint8_t*>(mem_AllocateAligned(size_t(capacity) + 4, 16));
    pipe->capacity = pipe->buffer != nullptr ? capacity : 0;
    // Until the pipe is opened this large position makes a checked write overflow for any capacity
    // up to it.
    pipe->position = vnPipe_NotOpen;
    if (pipe->buffer == nullptr)
    {
        crLog_Error("vnPipe_Create - could not allocate a pipe of %u bytes\n", capacity);
        return false;
    }
    vnPipe_ClearCount(pipe);
    return true;
}

void vnPipe_Destroy(vnPipe* pipe)
{
    mem_Free(pipe->buffer);
    pipe->buffer = nullptr;
    pipe->capacity = 0;
    pipe->position = vnPipe_NotOpen;
}

void vnPipe_ClearCount(vnPipe* pipe)
{
    vnPipe_SetCount(pipe, 0);
}

void vnPipe_Close(vnPipe* pipe)
{
    vnPipe_SetCount(pipe, pipe->position);
}

uint32_t vnPipe_GetCount(const vnPipe* pipe)
{
    uint32_t count;
    std::memcpy(&count, pipe->buffer, sizeof(count));
    return count;
}

void vnPipe_SetCount(vnPipe* pipe, uint32_t count)
{
    std::memcpy(pipe->buffer, &count, sizeof(count));
}

void vnPipe_AppendPair(vnPipe* pipe, uint32_t first, uint32_t second)
{
    const uint32_t pair[2] = {first, second};
    vnPipeIterator_WriteBytes(pipe, pair, sizeof(pair));
}

void vnPipe_AppendWord(vnPipe* pipe, uint32_t word)
{
    vnPipe_AppendPair(pipe, word, 0);
}

void vnPipeIterator_ReportOverflow(const vnPipe*, uint64_t)
{
    crLog_Fatal("vnPipeIterator_CheckForOverflow() - out of pipe memory, check your pipe sizes");
}

void vnReceivePipe_ReportOverrun(const vnReceivePipe*, bool skip)
{
    crLog_Fatal(skip ? "Tried to skip past the end of buffer in vnReceivePipe"
                     : "Tried to read past the end of buffer in vnReceivePipe");
}

bool vnReceivePipe_ReadCommand(vnReceivePipe* pipe, uint32_t* code, uint32_t* payloadSize, uint32_t* value)
{
    if (pipe->position >= vnReceivePipe_ReadableEnd(pipe))
        return false;
    // The reads follow the order in which the writer stored the words. The position then stands on
    // the payload, which the caller must read or skip before asking for the next command.
    vnReceivePipe_Read(pipe, code, 4);
    vnReceivePipe_Read(pipe, payloadSize, 4);
    vnReceivePipe_Read(pipe, value, 4);
    return true;
}
