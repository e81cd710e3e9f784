#pragma once
// Per-thread caches of recently freed small blocks, in front of the pool
// table. A free of a small block of an allocator-space pool files the block,
// still allocated as far as its space knows, on the freeing thread's cache; an
// allocation of the same block size from the same pool on that thread takes
// it back without the global memory lock. The lock is taken only to make room
// in a full cache (its blocks go back to their spaces) and, on a miss, for the
// allocation itself.
//
// Nothing outside sees a cached block: it is out of the always-on tracking
// like any freed block, and every cache is flushed (its blocks freed into
// their spaces) before a pool's statistics are read, before a space reports a
// failed allocation, when a pool stops being cacheable (locked, overflowed,
// hooked, destroyed, or a trace starts) and when its thread ends.

#include <cstddef>
#include <cstdint>

// Block sizes the caches hold (bookkeeping included): 32 bytes to 4 KiB and a little.
constexpr size_t memCache_MaxBlock = 4096 + 32;

// The block size that a space gives a request of size bytes.
inline size_t memCache_BlockOfRequest(size_t size)
{
    const size_t block = (size + 8 + 15) & ~size_t(15);
    return block < 32 ? 32 : block;
}

// Bins go by the block size of the request a block was made for (the block may
// be a little larger). Takes a cached block for a request of blockSize, or null. No lock.
void* memCache_TryTake(int32_t pool, size_t blockSize);
// Files a freed block of pool; false when the caller must free it another way
// (no cache, a full bin: see memCache_FileLocked). No lock.
bool memCache_TryFile(int32_t pool, void* address, size_t blockSize);
// Under the global memory lock: files a freed block, first giving blocks of a
// full bin back to their pools. False when the thread has no usable cache.
bool memCache_FileLocked(int32_t pool, void* address, size_t blockSize);

// Under the global memory lock: every thread's cached blocks (of one pool, or of all
// for -1) go back to their pools. Answers whether any block moved.
bool memCache_FlushAllLocked(int32_t pool);
// Under the global memory lock: forgets every cached block (the pools themselves are being reset).
void memCache_DiscardAllLocked();

// Whether blocks of pool may be cached; set by the pool table under the global
// lock, which flushes the pool's blocks when this answers that it was cacheable.
bool memCache_SetCacheable(int32_t pool, bool cacheable);
bool memCache_IsCacheable(int32_t pool);

// The pool table's half: frees a cached block into its pool's space (under the lock).
void mem_ReleaseCachedBlockLocked(int32_t pool, void* address);
