// The memory trace: allocations and frees written to a text file, 19 events at a time.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "Memory/MEM_Internal.h"
#include "Memory/MEM_PoolTable.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

// Read without the lock as a quick test by the flush, stop and query calls, but set only under the
// global memory lock, together with the element table it vouches for.
bool g_memTraceOn = false;
// Index of the one pool to trace, or -1 for no limit; mem_SetTracePool writes it under the lock.
// Recording here doesn't test it.
int32_t g_memTraceFilter = -1;

namespace
{
// One recorded event, kept in memory until its batch is formatted. The label pointers are stored
// without their text, so a label string must outlive the batch, not just the scope that pushed it.
struct memTraceElement
{
    int32_t event;
    const void* address;
    int32_t pool;
    size_t size;
    int32_t labelCount;
    const char* labels[mem_MaxScopeLabels];
};

struct memScopeLabels
{
    // Slots at and past count hold no live label. count itself may exceed mem_MaxScopeLabels, so
    // every index into this array is checked against both.
    const char* labels[mem_MaxScopeLabels];
    int32_t count;
};

constexpr size_t kTraceFileNameSize = 260;
constexpr size_t kLineSize = 2048;
constexpr size_t kWriteBufferSize = 20479;

char s_traceFileName[kTraceFileNameSize] = "memorytrace.txt";
int s_traceFile = -1;
// Set when a trace starts, so that the pool list goes out once, ahead of the first batch.
bool s_headerPending = false;
int32_t s_tracePool = 0;
memTraceElement** s_elements = nullptr;
// Elements filled since the last write, and the index of the next free one. It stays below
// mem_TraceElementCount because reaching that number writes the batch and resets it.
int32_t s_pending = 0;
// The write buffer; used only while the global memory lock is held.
char s_writeBuffer[kWriteBufferSize];

thread_local memScopeLabels t_labels;

void WriteAll(const char* text, size_t length)
{
    mem_WriteTraceFile(s_traceFile, text, length);
}

// Writes the pending elements; the caller holds the global memory lock.
void WriteTraceLocked()
{
    size_t used = 0;
    if (s_headerPending)
    {
        size_t length = 0;
        mem_FormatPoolList(s_writeBuffer, sizeof(s_writeBuffer), &length);
        used = length;
        s_headerPending = false;
    }
    // A line is shorter than kLineSize, far below the write buffer's size, so it fits once the
    // buffer has been emptied.
    char line[kLineSize];
    for (int32_t i = 0; i < s_pending; ++i)
    {
        const memTraceElement& element = *s_elements[i];
        const char* poolName = mem_GetPoolName(element.pool);
        if (poolName == nullptr)
            poolName = "";
        if (element.event == memTraceEvent_Alloc)
        {
            // A 64-byte block at 0x1f40 in a pool named Heap, under the label Load, becomes
            // "ALLOC,1f40,Heap,64,Load": the address is hexadecimal without a prefix, the size
            // decimal, and each label adds a column.
            crCStr_Format(line, sizeof(line), "ALLOC,%" PRIxPTR ",%s,%zu", reinterpret_cast<uintptr_t>(element.address),
                          poolName, element.size);
            for (int32_t label = 0; label < element.labelCount; ++label)
            {
                crCStr_Append(line, sizeof(line), ",");
                crCStr_Append(line, sizeof(line), element.labels[label] != nullptr ? element.labels[label] : "");
            }
            crCStr_Append(line, sizeof(line), "\r\n");
        }
        else
        {
            crCStr_Format(line, sizeof(line), "FREE,%" PRIxPTR ",%s\r\n", reinterpret_cast<uintptr_t>(element.address),
                          poolName);
        }
        const size_t length = strlen(line);
        // With 20000 bytes used and a line of 600, 20600 exceeds 20479, so the 20000 bytes go out
        // first and the line starts again at offset 0.
        if (used + length > sizeof(s_writeBuffer))
        {
            WriteAll(s_writeBuffer, used);
            used = 0;
        }
        memcpy(s_writeBuffer + used, line, length);
        used += length;
    }
    WriteAll(s_writeBuffer, used);
    s_pending = 0;
}
}  // namespace

// Records one event; the caller holds the global memory lock.
void mem_RecordTraceLocked(int32_t event, const void* address, int32_t pool, size_t size)
{
    if (!g_memTraceOn || s_elements == nullptr)
        return;
    memTraceElement& element = *s_elements[s_pending];
    element.event = event;
    element.address = address;
    element.pool = pool;
    element.size = event == memTraceEvent_Free ? 0 : size;
    const memScopeLabels& labels = t_labels;
    // The labels are those of the calling thread. Scopes nested deeper than the array are counted
    // but not stored, so the count is clamped before the copy.
    element.labelCount = labels.count < mem_MaxScopeLabels ? labels.count : mem_MaxScopeLabels;
    memcpy(element.labels, labels.labels, sizeof(const char*) * size_t(element.labelCount));
    if (++s_pending == mem_TraceElementCount)
        WriteTraceLocked();
}

// After an allocation warning: the trace so far goes to the file.
void mem_FlushTraceAfterWarning()
{
    if (g_memTraceOn)
        mem_FlushTrace();
}

void mem_RecordTrace(int32_t event, const void* address, int32_t pool, size_t size)
{
    // Callers may arrive with or without the global memory lock; it is taken here only when this
    // thread doesn't hold it yet.
    if (mem_HoldsLock())
    {
        mem_RecordTraceLocked(event, address, pool, size);
        return;
    }
    mem_Lock();
    mem_RecordTraceLocked(event, address, pool, size);
    mem_Unlock();
}

void mem_WriteTrace()
{
    if (mem_HoldsLock())
    {
        if (s_elements != nullptr)
            WriteTraceLocked();
        return;
    }
    mem_Lock();
    // Tested under the lock, because mem_StopTrace clears the table under the same lock.
    if (s_elements != nullptr)
        WriteTraceLocked();
    mem_Unlock();
}

void mem_SetTraceFileName(const char* name)
{
    // The name is used when mem_StartTrace creates the file, so a change during a trace applies to
    // the next one.
    crCStr_Copy(s_traceFileName, name != nullptr ? name : "memorytrace.txt", sizeof(s_traceFileName));
}

void mem_StartTrace()
{
    if (g_memTraceOn)
        return;
    mem_PushPool(s_tracePool);
    s_traceFile = mem_CreateTraceFile(s_traceFileName);
    s_headerPending = true;
    crLog_Info("numberOfTraceElements is %i\n", mem_TraceElementCount);
    memTraceElement** elements =
        static_cast<memTraceElement**>(mem_Allocate(sizeof(memTraceElement*) * mem_TraceElementCount));
    if (elements == nullptr)
        crLog_Fatal("Couldn't allocate memory for memory tracing\n");
    // The elements are allocated while tracing is still off, so the trace doesn't record its own
    // memory.
    for (int32_t i = 0; elements != nullptr && i < mem_TraceElementCount; ++i)
    {
        elements[i] = static_cast<memTraceElement*>(mem_Allocate(sizeof(memTraceElement)));
        if (elements[i] == nullptr)
        {
            crLog_Fatal("Couldn't allocate memory for memory tracing\n");
            mem_PopPool();
            return;
        }
    }
    mem_Lock();
    s_elements = elements;
    s_pending = 0;
    g_memTraceOn = elements != nullptr;
    mem_RefreshThreadCachesLocked();
    mem_Unlock();
    mem_PopPool();
}

void mem_SetTracePool(const char* name)
{
    int32_t filter = -1;
    if (name != nullptr)
    {
        for (int32_t i = 0; i < mem_MaxPoolCount; ++i)
        {
            const char* poolName = mem_GetPoolName(i);
            if (poolName != nullptr && strcmp(poolName, name) == 0)
            {
                filter = i;
                break;
            }
        }
    }
    mem_Lock();
    g_memTraceFilter = filter;
    mem_Unlock();
    if (filter >= 0)
        crLog_Info("Limiting memory tracing to pool [%s]", name);
}

void mem_FlushTrace()
{
    if (!g_memTraceOn)
        return;
    mem_WriteTrace();
    if (s_traceFile >= 0)
        fdatasync(s_traceFile);
}

void mem_StopTrace()
{
    if (!g_memTraceOn)
        return;
    mem_Lock();
    // The flag goes off before the last write, and the table is detached before the file closes.
    // The elements are freed after the unlock, when recording is already off and these frees leave
    // no events.
    g_memTraceOn = false;
    mem_RefreshThreadCachesLocked();
    WriteTraceLocked();
    memTraceElement** elements = s_elements;
    s_elements = nullptr;
    mem_CloseTraceFile(s_traceFile);
    s_traceFile = -1;
    mem_Unlock();
    for (int32_t i = 0; i < mem_TraceElementCount; ++i)
        mem_Free(elements[i]);
    mem_Free(elements);
}

bool mem_IsTracing()
{
    return g_memTraceOn;
}

// ---------------------------------------------------------------------------
// Scope labels

void mem_PushScopeLabel(const char* label)
{
    memScopeLabels& labels = t_labels;
    if (labels.count < mem_MaxScopeLabels)
        labels.labels[labels.count] = label;
    // Counting goes on past the array's end so that pushes and pops stay paired: two pushes too
    // many, then two pops, leave the stored labels untouched.
    ++labels.count;
}

void mem_PopScopeLabel()
{
    memScopeLabels& labels = t_labels;
    if (labels.count > 0)
        --labels.count;
    if (labels.count < mem_MaxScopeLabels)
        labels.labels[labels.count] = nullptr;
}

int32_t mem_GetScopeLabelCount()
{
    return t_labels.count;
}

const char* mem_GetScopeLabel(int32_t index)
{
    const memScopeLabels& labels = t_labels;
    // Null also answers for a scope that was counted but too deep to be stored.
    if (index < 0 || index >= labels.count || index >= mem_MaxScopeLabels)
        return nullptr;
    return labels.labels[index];
}
