#include "Job/JOB_Decompression.h"

#include <zlib.h>

#include <atomic>
#include <cstring>

#include "Tracing/CR_Log.h"

void* fiScratchAllocator::Allocate(size_t bytes)
{
    // zlib asks for its window only when a stream cannot finish in one call
    // (a truncated block); that request gets null rather than ending the program.
    if (used || bytes > capacity)
    {
        crLog_Error("Zlib tried to allocate too much temporary space.\n");
        return nullptr;
    }
    used = true;
    return scratch;
}

void fiScratchAllocator::Free(void* p)
{
    if (p == scratch)
        used = false;
}

void* fiScratchAllocator_Alloc(void* opaque, unsigned int count, unsigned int size)
{
    const size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(size);
    return static_cast<fiScratchAllocator*>(opaque)->Allocate(bytes);
}

void fiScratchAllocator_Free(void* opaque, void* p)
{
    static_cast<fiScratchAllocator*>(opaque)->Free(p);
}

bool fiInflateBlock(void* destination, uint32_t outputLength, const void* source, uint32_t packedLength, void* scratch,
                    uint32_t capacity)
{
    fiScratchAllocator allocator(scratch, capacity);
    z_stream stream;
    std::memset(&stream, 0, sizeof(stream));
    stream.next_in = static_cast<Bytef*>(const_cast<void*>(source));
    stream.avail_in = packedLength;
    stream.next_out = static_cast<Bytef*>(destination);
    stream.avail_out = outputLength;
    stream.zalloc = fiScratchAllocator_Alloc;
    stream.zfree = fiScratchAllocator_Free;
    stream.opaque = &allocator;

    int result = inflateInit2(&stream, -15);
    if (result != Z_OK)
    {
        crLog_Error("ZLIB ERROR: inflate error (%d)\n", result);
        return false;
    }
    bool ok = true;
    result = inflate(&stream, Z_FINISH);
    if (result != Z_STREAM_END)
    {
        crLog_Error("ZLIB ERROR: inflate error (%d)\n", result);
        ok = false;
    }
    // What inflate wrote, also when it stopped with an error.
    const uint32_t produced = outputLength - stream.avail_out;
    result = inflateEnd(&stream);
    if (result != Z_OK)
    {
        crLog_Error("ZLIB ERROR: inflateEnd error (%d)\n", result);
        ok = false;
    }
    if (produced != outputLength)
    {
        crLog_Error("ZLIB ERROR: Stream decompressed to size different from expected (%d != %d)\n",
                    static_cast<int>(produced), static_cast<int>(outputLength));
        ok = false;
    }
    return ok;
}

void DecompressionJob(const JobKernelArgs* args)
{
    const void* source = args->GetPointer(Job_InputWord);
    void* destination = args->GetPointer(Job_OutputWord);
    const uint32_t packedLength = args->GetWord(Job_ScalarWord);
    const uint32_t outputLength = args->GetWord(Job_ScalarWord + 1);
    if (packedLength == outputLength)
    {
        std::memcpy(destination, source, outputLength);
        return;
    }
    // Never more than the worker's scratch buffer holds.
    const uint32_t scratchSize = Job_GetScratchSize();
    const uint32_t capacity = scratchSize < fiInflate_ScratchCapacity ? scratchSize : fiInflate_ScratchCapacity;
    if (!fiInflateBlock(destination, outputLength, source, packedLength, args->scratch, capacity))
    {
        if (void* failed = args->GetPointer(fiInflate_FailureWord))
            static_cast<std::atomic<uint8_t>*>(failed)->store(1, std::memory_order_release);
    }
}
