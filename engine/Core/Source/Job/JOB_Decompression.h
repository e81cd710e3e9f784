#pragma once
// Decompression jobs: each job inflates one raw-deflate block of at most 64 KiB
// with zlib, keeping zlib's state in the worker's scratch memory.
//
// Parameters: source in word 0, destination in word 12, packed length in word 24,
// output length in word 25, and optionally in word 26 a std::atomic<uint8_t> that the
// job sets to 1 when the block does not inflate. A block whose packed length equals its
// output length is stored and copied as it is.

#include <cstddef>
#include <cstdint>

#include "Job/JOB_Types.h"

constexpr uint32_t fiInflate_ScratchCapacity = 16384;
constexpr uint32_t fiInflate_FailureWord = Job_ScalarWord + 2;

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

// Inflates one raw-deflate block in one call. Errors are logged; the output is
// left as far as inflate got. True when the block inflated to exactly outputLength bytes.
bool fiInflateBlock(void* destination, uint32_t outputLength, const void* source, uint32_t packedLength, void* scratch,
                    uint32_t capacity);

// The kernel of job type 31, "DecompressionJob".
void DecompressionJob(const JobKernelArgs* args);
