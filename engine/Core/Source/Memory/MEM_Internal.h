#pragma once
// Internals shared by the memory module's files: the global memory lock,
// reports raised while it is held, and the root-pool state.

#include <atomic>
#include <cstddef>
#include <cstdint>

// Report levels: the log's levels, plus a direct fatal error and raw output.
constexpr int32_t memReport_Fatal = 0;
constexpr int32_t memReport_Error = 1;
constexpr int32_t memReport_Warning = 2;
constexpr int32_t memReport_Info = 3;
constexpr int32_t memReport_FatalError = 4;  // crDebug_FatalError without a log line
constexpr int32_t memReport_Raw = 5;         // the text as it is to the log output

// Reports a message. While the calling thread holds the global memory lock the
// message is kept and logged when the lock is released (the log's sinks may
// allocate, and the lock is not recursive).
void mem_Report(int32_t level, int32_t occurrence, const char* format, ...) __attribute__((format(printf, 3, 4)));
void mem_FlushReports();
// Reports waiting on the calling thread (checked on every unlock without a call).
extern thread_local int32_t t_memPendingReports;

void mem_Lock();
void mem_Unlock();
bool mem_HoldsLock();

// 0 before the root pools, 1 while the root pools are made, 2 afterwards.
extern std::atomic<int32_t> g_memRootState;
// True on the thread that is making the root pools.
bool mem_IsBuildingRoot();

// Memory straight from the system (anonymous mappings, zero-filled, committed on use).
void* mem_MapSystemMemory(size_t size);
void mem_UnmapSystemMemory(void* address, size_t size);
// Zero-fills memory; large spans get fresh zero pages instead of being written.
void mem_ZeroFill(void* address, size_t size);
