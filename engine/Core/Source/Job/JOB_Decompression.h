#pragma once
// Decompression jobs: each job inflates one raw-deflate block of at most 64 KiB.
// Whole blocks are inflated with libdeflate (one decompressor per thread, made
// on the thread's first block); a block that fails is inflated again with zlib,
// keeping zlib's state in the worker's scratch memory, so that the log names
// the failure as zlib does.
//
// Parameters: source in word 0, destination in word 12, packed length in word 24,
// output length in word 25. A block whose packed length equals its output length
// is stored and copied as it is. Optional: a pointer in word 13 to a std::atomic<uint32_t>
// failure count that every failed block raises by one (atomically, so that the
// blocks of one request can share it). The job writes its result to word 26:
// 0 when the block is complete, 1 when it failed.

#include <cstddef>
#include <cstdint>

#include "Job/JOB_Types.h"

constexpr uint32_t fiInflate_ScratchCapacity = 16384;
constexpr uint32_t DecompressionJob_FailureCountWord = Job_OutputWord + 1;
constexpr uint32_t DecompressionJob_ResultWord = Job_ScalarWord + 2;

// Hands its one block of scratch memory out once at a time. A second request
// while it is in use, or a request larger than the block, gets null and an error
// in the log: inflate then fails with a memory error that the job reports.
struct fiScratchAllocator
{
    void* scratch;
    uint32_t capacity;
    bool used;

    fiScratchAllocator(void* scratchMemory, uint32_t bytes) : scratch(scratchMemory), capacity(bytes), used(false) {}
    void* Allocate(size_t bytes);
    void Free(void* p);
};

// zlib's allocation hooks over an fiScratchAllocator passed as the opaque value.
void* fiScratchAllocator_Alloc(void* opaque, unsigned int count, unsigned int size);
void fiScratchAllocator_Free(void* opaque, void* p);

// Inflates one raw-deflate block in one call. True when the block inflated to
// exactly outputLength bytes. Errors are logged; the output then holds what zlib
// could inflate, and the bytes behind it are undefined.
bool fiInflateBlock(void* destination, uint32_t outputLength, const void* source, uint32_t packedLength, void* scratch,
                    uint32_t capacity);

// The kernel of job type 31, "DecompressionJob".
void DecompressionJob(const JobKernelArgs* args);
