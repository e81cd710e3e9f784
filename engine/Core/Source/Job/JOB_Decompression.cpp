#include "Job/JOB_Decompression.h"

#include <libdeflate.h>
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

namespace
{
// One libdeflate decompressor per thread, made on the thread's first block and
// freed when the thread ends.
struct fiThreadDecompressor
{
    libdeflate_decompressor* decompressor = nullptr;
    ~fiThreadDecompressor() { libdeflate_free_decompressor(decompressor); }
};

libdeflate_decompressor* fiGetThreadDecompressor()
{
    thread_local fiThreadDecompressor t;
    if (t.decompressor == nullptr)
        t.decompressor = libdeflate_alloc_decompressor();
    return t.decompressor;
}

// One inflate call with zlib, its state in the scratch memory; logs what goes wrong.
bool fiInflateBlockZlib(void* destination, uint32_t outputLength, const void* source, uint32_t packedLength,
                        void* scratch, uint32_t capacity)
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
} // namespace

bool fiInflateBlock(void* destination, uint32_t outputLength, const void* source, uint32_t packedLength, void* scratch,
                    uint32_t capacity)
{
    if (libdeflate_decompressor* decompressor = fiGetThreadDecompressor())
    {
        // A whole block in one call; the output length must come out exactly.
        if (libdeflate_deflate_decompress(decompressor, source, packedLength, destination, outputLength, nullptr) ==
            LIBDEFLATE_SUCCESS)
            return true;
    }
    // Failed (or no decompressor): zlib inflates what it can and reports why.
    return fiInflateBlockZlib(destination, outputLength, source, packedLength, scratch, capacity);
}

void DecompressionJob(const JobKernelArgs* args)
{
    const void* source = args->GetPointer(Job_InputWord);
    void* destination = args->GetPointer(Job_OutputWord);
    const uint32_t packedLength = args->GetWord(Job_ScalarWord);
    const uint32_t outputLength = args->GetWord(Job_ScalarWord + 1);
    bool ok = true;
    if (packedLength == outputLength)
        std::memcpy(destination, source, outputLength);
    else
    {
        // Never more than the worker's scratch buffer holds.
        const uint32_t scratchSize = Job_GetScratchSize();
        const uint32_t capacity = scratchSize < fiInflate_ScratchCapacity ? scratchSize : fiInflate_ScratchCapacity;
        ok = fiInflateBlock(destination, outputLength, source, packedLength, args->scratch, capacity);
    }
    // The result stays with the job and, when asked for, with the caller's count.
    Job_SetWord(args->parameterArea, DecompressionJob_ResultWord, ok ? 0u : 1u);
    if (!ok)
        if (auto* failures = static_cast<std::atomic<uint32_t>*>(args->GetPointer(DecompressionJob_FailureCountWord)))
            failures->fetch_add(1, std::memory_order_release);
}
