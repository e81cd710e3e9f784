#pragma once
// The process-wide table of at most 64 memory pools and the per-thread stack
// of current pools. Every allocation of the program goes through it: a block
// comes from the pool on top of the calling thread's stack and goes back to
// the smallest pool whose address range holds it. One global lock guards
// every pool operation.

#include <cstddef>
#include <cstdint>

constexpr int32_t mem_MaxPoolCount = 64;
constexpr int32_t mem_PoolNameSize = 64;       // 63 characters and a terminator
constexpr int32_t mem_PoolStackSize = 64;
constexpr int32_t mem_MaxScopeLabels = 128;
#define MEM_MAXPOOLCOUNTSTRING "64"

// Pool kinds: how a pool allocates.
constexpr int32_t memPoolKind_System = 0;        // the run-time library's aligned allocation
constexpr int32_t memPoolKind_Space = 1;         // an allocator space over the pool's memory
constexpr int32_t memPoolKind_Block = 2;         // a fixed-size block allocator
constexpr int32_t memPoolKind_ExternalHeap = 3;  // an external block heap (memHeap)
constexpr int32_t memPoolKind_Callbacks = 4;     // the caller's callbacks

// Pool flags.
constexpr uint8_t memPoolFlag_Locked = 1;
constexpr uint8_t memPoolFlag_Overflowed = 2;
constexpr uint8_t memPoolFlag_NoFallback = 4;

typedef void* (*memPoolAllocateCallback)(size_t size, size_t alignment, void* user, uint32_t userValue);
typedef void (*memPoolFreeCallback)(void* address, void* user, uint32_t userValue);
typedef size_t (*memPoolCommitCallback)(void* user, uint32_t userValue);
// Called inside the global memory lock: hooks must not allocate from the pool table.
typedef void (*memPoolAllocationHook)(void* address, size_t size, void* hookPointer, uint32_t hookValue);
typedef void (*memPoolFreeHook)(void* address, void* hookPointer, uint32_t hookValue);

struct memBlockAllocator;

// The calling thread's stack of pool indices; the current pool is pools[count - 1].
struct memThreadPoolStack
{
    int32_t pools[mem_PoolStackSize];
    int32_t count;
};

// ---------------------------------------------------------------------------
// Allocation on the calling thread's current pool. An alignment of 0 means none.
void* mem_Allocate(size_t size);
void* mem_AllocateAligned(size_t size, size_t alignment);
void* mem_AllocateZeroed(size_t size);
void* mem_Reallocate(void* address, size_t size);
void mem_Free(void* address);

// ---------------------------------------------------------------------------
// The calling thread's pool stack (pool 0 at the bottom).
void mem_PushPool(int32_t index);
void mem_PopPool();
int32_t mem_GetCurrentPool();
memThreadPoolStack* mem_GetThreadPoolStack();

// Makes the root pool current while it lives: for records that outlive every other pool (a
// script call runs in the Lua pool, which must be empty when it is destroyed).
class memRootPoolScope
{
public:
    memRootPoolScope() { mem_PushPool(0); }
    ~memRootPoolScope() { mem_PopPool(); }
    memRootPoolScope(const memRootPoolScope&) = delete;
    memRootPoolScope& operator=(const memRootPoolScope&) = delete;
};

// ---------------------------------------------------------------------------
// The pool table. Creation returns the pool index, or -1 when the table is full.
int32_t mem_CreatePool(const char* name, void* base, size_t size, int32_t kind, int32_t parent);
int32_t mem_CreateDlmallocPool(const char* name, void* base, size_t size, int32_t parent);
int32_t mem_CreateBlockPool(const char* name, void* base, size_t size, memBlockAllocator* allocator, int32_t parent);
int32_t mem_CreateExternalHeapPool(const char* name, void* base, size_t size, int32_t parent);
int32_t mem_CreateCallbackPool(const char* name, void* base, size_t size, memPoolAllocateCallback allocate,
                               memPoolFreeCallback free, memPoolCommitCallback commit, void* user, uint32_t userValue,
                               int32_t parent);
int32_t mem_CreateCallbackPool(const char* name, void* base, size_t size, memPoolAllocateCallback allocate,
                               memPoolFreeCallback free, void* user, uint32_t userValue, int32_t parent);
int32_t mem_CreateSystemPool(const char* name, int32_t parent);
void mem_DestroyPool(int32_t index);
void mem_ShutdownExternalHeapPool(int32_t index);

int32_t mem_GetPoolType(int32_t index);
void* mem_GetPoolBase(int32_t index);
size_t mem_GetPoolSize(int32_t index);
int32_t mem_GetPoolParent(int32_t index);
const char* mem_GetPoolName(int32_t index);
bool mem_IsPoolInUse(int32_t index);
bool mem_HasPoolOverflowed(int32_t index);
size_t mem_GetExternalAllocationSize(void* address);
void mem_SetPoolLocked(int32_t index, bool locked);
bool mem_IsPoolLocked(int32_t index);
void mem_SetPoolFallbackAllowed(int32_t index, bool allowed);
bool mem_IsPoolFallbackAllowed(int32_t index);
void mem_SetPoolHooks(int32_t index, memPoolAllocationHook allocationHook, memPoolFreeHook freeHook, void* hookPointer,
                      uint32_t hookValue);
// The in-use pool with base <= address < base + size and the smallest size
// (the lower index on equal sizes); -1 when none.
int32_t mem_FindPoolOfAddress(const void* address);
// Whether the address lies in the memory of one of the last pools destroyed (the newest such
// pool's name into name); a block freed after its pool went is found so.
bool mem_FindDestroyedPoolOfAddress(const void* address, char* name, size_t nameSize);

// Each takes the global memory lock.
void* mem_AllocateFromPool(int32_t index, size_t size, size_t alignment);
void* mem_ReallocateFromPool(int32_t index, void* address, size_t size, size_t alignment);
void mem_FreeToPool(int32_t index, void* address);

// ---------------------------------------------------------------------------
// Statistics and checks.
size_t mem_GetTotalCommit(int32_t index);
size_t mem_GetLargestFreeBlock(int32_t index);
size_t mem_GetFragmentation(int32_t index);
void mem_CheckPool(int32_t index);
void mem_CheckAllPools();
void mem_FormatPoolUsage(int32_t index, char* buffer, size_t bufferSize);
void mem_LogPoolUsage(int32_t index);
void mem_LogAllPoolUsage();
void mem_DumpPoolContents(int32_t index);
// Returns the length written (also stored in outLength when given).
size_t mem_FormatPoolList(char* buffer, size_t bufferSize, size_t* outLength);

// ---------------------------------------------------------------------------
// Memory trace: every allocation and free (of one pool, or of all) written to
// "memorytrace.txt" with the scope labels active on the allocating thread.
constexpr int32_t mem_TraceElementCount = 19;
constexpr int32_t memTraceEvent_Alloc = 0;
constexpr int32_t memTraceEvent_Free = 1;

void mem_SetTraceFileName(const char* name);
void mem_StartTrace();
void mem_SetTracePool(const char* name);
void mem_FlushTrace();

// Reallocates an array in the current pool, keeping min(old, new) elements.
// A new count of 0 frees the array and returns null.
void* crMem_ResizeArray(void* array, size_t elementSize, size_t oldCount, size_t newCount);
void mem_StopTrace();
bool mem_IsTracing();
void mem_RecordTrace(int32_t event, const void* address, int32_t pool, size_t size);
void mem_WriteTrace();

// The calling thread's scope labels (static texts): its named call stack. A push beyond 128 only
// counts; a pop clears the entry it leaves.
void mem_PushScopeLabel(const char* label);
void mem_PopScopeLabel();
int32_t mem_GetScopeLabelCount();
// Entry i, outermost first; null beyond the stored entries.
const char* mem_GetScopeLabel(int32_t index);
// The label on the calling thread's stack while the scope lasts.
class memScopeLabel
{
public:
    explicit memScopeLabel(const char* label) { mem_PushScopeLabel(label); }
    ~memScopeLabel() { mem_PopScopeLabel(); }
    memScopeLabel(const memScopeLabel&) = delete;
    memScopeLabel& operator=(const memScopeLabel&) = delete;
};

// ---------------------------------------------------------------------------
// Start and end (run by the root-pool set-up before the program entry).
void mem_InitCore();
void mem_InitTls();
void mem_FreeTls();
void mem_CloseCore();

// Builds with TW_POOLS_USE_MALLOC send every new pool allocation to malloc so
// that sanitizers see each block; tests of the pools themselves switch it off.
// Frees always go by address: a block inside a pool returns to that pool.
void mem_SetRouteToMalloc(bool on);
bool mem_GetRouteToMalloc();
