/*
 * Manages the request slots of the asynchronous chunk loader, from start-up through issuing and
 * polling to shut-down. A request is checked against its table entry, given a slot and an id, and
 * pushed to the reader, which works on it while callers poll by id. The outstanding count carries
 * the state: -1 is queued, 0 is ended, and other values mean the reader is busy with it. Ended
 * requests keep their slot until a sweep under the request lock retires them, on update, on reset
 * or when the slots run out. An I/O error is sticky: it stops retirement and fails unfinished
 * requests until the loader is reset.
 */
#include "FileIO/FI_Async.h"

#include "FileIO/FI_AccessStats.h"
#include "FileIO/FI_AsyncInternal.h"
#include "SY_Mutex.h"
#include "SY_Thread.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

#include <bit>
#include <cstring>
#include <new>

fiAsyncLoader g_fiAsync;

namespace
{
// Holds the request lock for a scope.
class fiRequestLockScope
{
public:
    fiRequestLockScope() { syMutex_Lock(g_fiAsync.m_requestLock); }
    ~fiRequestLockScope() { syMutex_Unlock(g_fiAsync.m_requestLock); }
    fiRequestLockScope(const fiRequestLockScope&) = delete;
    fiRequestLockScope& operator=(const fiRequestLockScope&) = delete;
};

// Slot s is m_requests[s - 1].
int32_t fiAsync_SlotOf(const fiAsyncRequest& request)
{
    // Works by pointer difference, so the request must be an element of m_requests and not a copy.
    return static_cast<int32_t>(&request - g_fiAsync.m_requests) + 1;
}

const char* fiAsync_SlotName(int32_t slot)
{
    const fiAsyncLoader& a = g_fiAsync;
    // Names are kept only for loose files; other sources give an empty string. Each slot owns
    // fiMaxPath bytes, so slot 3 starts at 2 * fiMaxPath.
    return a.m_names != nullptr ? a.m_names + static_cast<size_t>(slot - 1) * fiMaxPath : "";
}

// Retires every complete request (under the request lock). False when the I/O error flag is up
// or a failed request was found; *raise tells the caller to raise the flag once the lock is let go.
bool fiAsync_RetireFinished(bool* raise)
{
    fiAsyncLoader& a = g_fiAsync;
    if (a.m_ioError.load(std::memory_order_acquire))
        return false;
    // Runs from the end because Release(i) changes the list during the walk; this relies on the
    // entries below i staying in place.
    for (int32_t i = a.m_slots.m_count - 1; i >= 0; --i)
    {
        fiAsyncRequest& r = *a.m_slots.m_list[i];
        // One failed request ends the sweep. Requests retired before it was reached stay retired.
        if (r.m_error.load(std::memory_order_acquire) != 0)
        {
            *raise = true;
            return false;
        }
        // Skips both queued requests (-1) and those still being read.
        if (r.m_outstanding.load(std::memory_order_acquire) != 0)
            continue;
        // Must come before the id is cleared, since the statistics find their record through it.
        fiAccessStats_Retired(r.m_id.load(std::memory_order_relaxed));
        // The id goes first, so that a status query that still sees it also sees the old state.
        r.m_id.store(0, std::memory_order_release);
        r.m_outstanding.store(-1, std::memory_order_release);
        r.m_error.store(0, std::memory_order_release);
        a.m_slots.Release(i);
    }
    return true;
}

// Takes a request that is still queued back from the reader (which then never reads it): true
// when it was taken back.
bool fiAsync_TakeBackQueued(fiAsyncRequest* r, uint32_t id)
{
    // The lock keeps the slot from being retired and given to another request between the id test
    // and the exchange.
    fiRequestLockScope lock;
    // The exchange succeeds only while the count is still -1, so a request the reader has begun is
    // left alone.
    int32_t queued = -1;
    if (r->m_id.load(std::memory_order_acquire) != id ||
        !r->m_outstanding.compare_exchange_strong(queued, 0, std::memory_order_acq_rel))
        return false;
    // Its node stays in the reader's lists until the reader is stopped.
    g_fiAsync.m_takenBack = true;
    return true;
}

// Both callers hold the request lock, which keeps the active list steady during the walk.
void fiAsync_DumpActive()
{
    const fiAsyncLoader& a = g_fiAsync;
    for (int32_t i = a.m_slots.m_count - 1; i >= 0; --i)
    {
        const fiAsyncRequest& r = *a.m_slots.m_list[i];
        const int32_t slot = fiAsync_SlotOf(r);
        crLog_Info("Request [#=%i, ID=%i, error=%i]: %s", slot, static_cast<int>(r.m_id.load(std::memory_order_relaxed)),
                   static_cast<int>(r.m_error.load(std::memory_order_relaxed)), fiAsync_SlotName(slot));
    }
}

// Takes a slot for a new request. 0 when none is free and the I/O error flag is up.
uint32_t fiAsync_AllocateRequest(const char* name)
{
    fiAsyncLoader& a = g_fiAsync;
    syMutex_Lock(a.m_requestLock);
    // Finished requests are swept here only when no slot is left, so a full list does not yet mean
    // that all of them are busy.
    if (a.m_slots.IsFull())
    {
        bool raise = false;
        if (!fiAsync_RetireFinished(&raise))
        {
            // Let go before the error is raised, because that can run the user's callback, which
            // may call back into the loader.
            syMutex_Unlock(a.m_requestLock);
            if (raise)
                fiAsync_SetIOError();
            return 0;
        }
        if (a.m_slots.IsFull())
        {
            fiAsync_DumpActive();
            syMutex_Unlock(a.m_requestLock);
            crLog_Fatal("Out of AsyncRequests");
            return 0;
        }
    }
    fiAsyncRequest& r = *a.m_slots.Take();
    const int32_t slot = fiAsync_SlotOf(r);
    ++a.m_serial;
    // With 5 slots the shift is 4, so slot 3 with serial 2 gives 3 | (2 << 4) = 35. The serial
    // sets a slot's new request apart from its earlier ones until the high bits wrap, and since
    // slots start at 1 an id is never 0.
    const uint32_t id = static_cast<uint32_t>(slot) | (a.m_serial << a.m_idShift);
    r.m_outstanding.store(-1, std::memory_order_relaxed);
    r.m_error.store(0, std::memory_order_relaxed);
    // Stored last with release order, so a thread that sees the new id also sees the fresh count
    // and error.
    r.m_id.store(id, std::memory_order_release);
    if (a.m_names != nullptr)
        crCStr_Copy(a.m_names + static_cast<size_t>(slot - 1) * fiMaxPath, name, fiMaxPath);
    syMutex_Unlock(a.m_requestLock);
    fiAccessStats_Queued(id);
    return id;
}
}

// ---------------------------------------------------------------------------
// Start-up and shut-down

void fiAsync_Startup(int32_t mode, int32_t chunkSource, int32_t maxRequests, fiPlatformOps* operations,
                     const char* projectName, int32_t tocSizeBytes)
{
    fiAsyncLoader& a = g_fiAsync;
    a.m_started = true;
    a.m_mode = mode;
    a.m_chunkSource = chunkSource;
    a.m_maxRequests = 0;
    a.m_ops = operations;
    a.m_ioError.store(false);
    a.m_ioErrorCallback = nullptr;
    a.m_ioErrorCallbackRan = false;
    a.m_takenBack = false;
    a.m_chunkCount = 0;
    a.m_bigFileCount = 0;
    a.m_seed = 0;
    a.m_version = 0;
    a.m_tocPath[0] = '\0';
    std::memset(&a.m_bigFiles, 0, sizeof(a.m_bigFiles));
    a.m_tocBuffer = nullptr;
    a.m_tocCapacity = 0;
    a.m_fileLock = nullptr;
    a.m_requestLock = nullptr;
    a.m_requests = nullptr;
    a.m_slots.Shutdown();
    a.m_serial = 0;
    a.m_idShift = 1;
    a.m_names = nullptr;
    a.m_thread = nullptr;
    a.m_queue = nullptr;
    a.m_reader = nullptr;
    a.m_readerStopped.store(true);
    a.m_blocks.store(0);
    a.m_cachePath[0] = '\0';
    a.m_cacheLimit = 0;
    crCStr_Copy(a.m_projectName, projectName != nullptr ? projectName : "", sizeof(a.m_projectName));
    // The loader counts as started here but has no locks, slots or reader; the null tests on
    // m_requestLock elsewhere cover this case.
    if (chunkSource == fiChunkSource_None)
        return;

    if (maxRequests > fiAsync_MaxRequests)
    {
        crLog_Fatal("fiAsync_Startup - %d request slots asked for, at most %d are possible", maxRequests,
                    static_cast<int>(fiAsync_MaxRequests));
        maxRequests = fiAsync_MaxRequests;
    }
    const int32_t m = maxRequests > 0 ? maxRequests : 0;
    a.m_maxRequests = m;
    a.m_fileLock = syMutex_Create();
    a.m_requestLock = syMutex_Create();
    a.m_tocCapacity = tocSizeBytes > 0 ? tocSizeBytes : 0;
    // A failed allocation is not fatal here; the capacity drops to 0 to match the missing buffer.
    a.m_tocBuffer = a.m_tocCapacity > 0 ? new (std::nothrow) uint8_t[a.m_tocCapacity] : nullptr;
    if (a.m_tocBuffer == nullptr)
        a.m_tocCapacity = 0;

    if (m > 0)
    {
        a.m_requests = new fiAsyncRequest[m];
        for (int32_t i = 0; i < m; ++i)
        {
            fiAsyncRequest& r = a.m_requests[i];
            r.m_id.store(0, std::memory_order_relaxed);
            r.m_outstanding.store(-1, std::memory_order_relaxed);
            r.m_entry = nullptr;
            r.m_cacheFlag.store(0, std::memory_order_relaxed);
            r.m_error.store(0, std::memory_order_relaxed);
            std::memset(r.m_parts, 0, sizeof(r.m_parts));
        }
        a.m_slots.StartupOver(a.m_requests, m);   // slot 1 is taken first
        if (chunkSource == fiChunkSource_LooseFiles)
        {
            a.m_names = new char[static_cast<size_t>(m) * fiMaxPath];
            std::memset(a.m_names, 0, static_cast<size_t>(m) * fiMaxPath);
        }
    }
    // Bits needed to hold slot numbers 1 to m. For m = 8, bit_width(7) is 3 and one more bit makes
    // room for 8 itself; for m = 5 the result is also 4. The access statistics repeat this formula
    // and must change with it.
    a.m_idShift = m > 1 ? static_cast<uint32_t>(std::bit_width(static_cast<uint32_t>(m - 1))) + 1 : 1;
    // Comes last, once the locks, slots and id layout the requests depend on are in place.
    fiAsyncReader_Start();
}

void fiAsync_Shutdown()
{
    fiAsyncLoader& a = g_fiAsync;
    // Turned off even if the loader was never started, so the switch does not carry over into a
    // later start.
    fiAsync_SetWaitForRequests(false);
    if (!a.m_started)
        return;
    // The reader has to end before the files are closed and the buffers and locks freed, as it
    // could still be using them.
    if (a.m_chunkSource != fiChunkSource_None)
        fiAsyncReader_Stop();
    if (a.m_chunkSource == fiChunkSource_BigFiles)
    {
        for (fiBigFileSlot& slot : a.m_bigFiles.m_slots)
        {
            if (slot.m_handle != nullptr)
                a.m_ops->m_close(slot.m_handle);
        }
    }
    std::memset(&a.m_bigFiles, 0, sizeof(a.m_bigFiles));
    delete[] a.m_tocBuffer;
    a.m_tocBuffer = nullptr;
    a.m_tocKeyIndex.Clear();
    a.m_tocCapacity = 0;
    a.m_chunkCount = 0;
    a.m_bigFileCount = 0;
    delete[] a.m_requests;
    a.m_slots.Shutdown();
    delete[] a.m_names;
    a.m_requests = nullptr;
    a.m_names = nullptr;
    a.m_maxRequests = 0;
    // The locks are null when the loader was started without a chunk source.
    if (a.m_requestLock != nullptr)
        syMutex_Destroy(a.m_requestLock);
    if (a.m_fileLock != nullptr)
        syMutex_Destroy(a.m_fileLock);
    a.m_requestLock = nullptr;
    a.m_fileLock = nullptr;
    a.m_chunkSource = fiChunkSource_None;
    a.m_started = false;
}

// Forgets all requests and open big files but keeps the slots, locks and table buffer for further
// use. The serial also runs on, so new ids do not repeat recent old ones.
void fiAsync_Reset()
{
    fiAsyncLoader& a = g_fiAsync;
    if (!a.m_started || a.m_chunkSource == fiChunkSource_None)
        return;
    // An idle reader serves on; otherwise it ends (after every job it started) and a new one
    // starts, so that no earlier request is touched after this.
    bool idle = false;
    {
        // The result is not used, because the error flag is cleared further down anyway.
        bool raise = false;
        fiRequestLockScope lock;
        fiAsync_RetireFinished(&raise);
        // Requests that ended (done or failed) are inert; one queued, being read or taken back
        // still has a node in the reader's lists.
        idle = !a.m_takenBack && !a.m_readerStopped.load(std::memory_order_acquire);
        // One request that has not ended is enough: counts of 0, 0 and -1 make the reader not idle
        // and lead to a halt.
        for (int32_t i = 0; i < a.m_slots.m_count && idle; ++i)
            idle = a.m_slots.m_list[i]->m_outstanding.load(std::memory_order_acquire) == 0;
    }
    if (!idle)
        fiAsyncReader_Halt();
    {
        syMutex_Lock(a.m_fileLock);
        if (a.m_chunkSource == fiChunkSource_BigFiles)
        {
            for (fiBigFileSlot& slot : a.m_bigFiles.m_slots)
            {
                if (slot.m_handle != nullptr)
                    a.m_ops->m_close(slot.m_handle);
            }
        }
        std::memset(&a.m_bigFiles, 0, sizeof(a.m_bigFiles));
        a.m_chunkCount = 0;
        a.m_bigFileCount = 0;
        a.m_tocPath[0] = '\0';
        syMutex_Unlock(a.m_fileLock);
    }
    {
        fiRequestLockScope lock;
        // Goes over all slots, not just the active ones. With the ids cleared, an id from before
        // the reset polls as finished.
        for (int32_t i = 0; i < a.m_maxRequests; ++i)
        {
            fiAsyncRequest& r = a.m_requests[i];
            r.m_id.store(0, std::memory_order_relaxed);
            r.m_outstanding.store(-1, std::memory_order_relaxed);
            r.m_error.store(0, std::memory_order_relaxed);
        }
        a.m_slots.Reset();
        a.m_takenBack = false;
    }
    a.m_ioError.store(false);
    a.m_ioErrorCallbackRan = false;
    fiAsyncReader_Resume();
}

int32_t fiAsync_GetChunkSource()
{
    return g_fiAsync.m_chunkSource;
}

// ---------------------------------------------------------------------------
// Requests

uint32_t fiAsync_RequestChunk(const char* name, void* destination0, void* destination1, uint8_t cacheFlag)
{
    // A size of -1 for both parts asks for both sub-chunks whole.
    return fiAsync_RequestChunkParts(name, destination0, 0, -1, destination1, 0, -1, cacheFlag);
}

uint32_t fiAsync_RequestChunkParts(const char* name, void* destination0, uint64_t offset0, int32_t size0,
                                   void* destination1, uint64_t offset1, int32_t size1, uint8_t cacheFlag)
{
    if ((size0 == -1) != (size1 == -1))
    {
        crLog_Fatal("Reading part of one sub-chunk and all of another is not supported");
        return 0;
    }
    const fiTocEntry* entry = fiAsync_FindChunk(name);
    if (entry == nullptr)
        return 0;
    // A part that cannot be served is refused here: it fails alone, without the loader's I/O error.
    const fiAsyncRequestPart parts[2] = {{destination0, size0, offset0}, {destination1, size1, offset1}};
    char why[200];
    if (!fiAsync_CheckParts(*entry, parts, why, sizeof(why)))
    {
        crLog_Error("fiAsync - '%s': %s\n", name, why);
        return 0;
    }
    const uint32_t id = fiAsync_AllocateRequest(name);
    if (id == 0)
        return 0;
    // No null test is needed, since the id was issued just above and its slot is in range.
    fiAsyncRequest* r = fiAsync_GetRequestRecord(id);
    r->m_entry = entry;
    r->m_cacheFlag.store(cacheFlag, std::memory_order_relaxed);
    r->m_parts[0] = parts[0];
    r->m_parts[1] = parts[1];
    // The request must be completely filled in by now, because from here on the reader may work on
    // it.
    fiAsyncReader_Push(r);
    return id;
}

// Part offsets are relative to where the previous part ended, not to their own sub-chunk. With
// sub-chunks of 100 and 50 bytes, reading 20 bytes at offset 10 leaves the position at 30, so the
// second part needs offset 70 to reach byte 100, where sub-chunk 1 starts. On refusal the reason
// is written to why.
bool fiAsync_CheckParts(const fiTocEntry& entry, const fiAsyncRequestPart parts[2], char* why, size_t size)
{
    if (parts[0].m_size == -1 && parts[1].m_size == -1)
        return true;
    const uint32_t sizes[2] = {entry.m_size0, entry.m_size1};
    const uint32_t pieces[2] = {entry.m_firstPiece0, entry.m_firstPiece1};
    const uint64_t starts[2] = {0, entry.m_size0};
    // The reader's position, counted from the start of sub-chunk 0.
    uint64_t position = 0;
    for (int32_t i = 0; i < 2; ++i)
    {
        const fiAsyncRequestPart& part = parts[i];
        // A skipped part does not move the position. If part 0 has size 0, the offset of part 1
        // counts from the start of the chunk.
        if (part.m_size == 0 || sizes[i] == 0)
            continue;
        // Catches negative sizes, which would turn into huge values in the unsigned arithmetic
        // below.
        if (part.m_size < 0)
        {
            crCStr_Format(why, size, "part %d asks for %d bytes", i, part.m_size);
            return false;
        }
        if (pieces[i] != 0)
        {
            crCStr_Format(why, size, "sub-chunk %d is compressed and cannot be read in part", i);
            return false;
        }
        // Behind packed bytes the stored position of sub-chunk 1 is not known.
        if (i == 1 && pieces[0] != 0)
        {
            crCStr_Format(why, size, "sub-chunk 1 lies behind the compressed sub-chunk 0 and cannot be read in part");
            return false;
        }
        // Calculated in 64 bits, so two large 32-bit sizes cannot wrap.
        const uint64_t end = starts[i] + sizes[i];
        const uint64_t wanted = static_cast<uint64_t>(part.m_size);
        // position <= end here, so the sums below cannot overflow once the offset is bounded.
        const bool inside = part.m_offset <= end - position && position + part.m_offset >= starts[i] &&
                            wanted <= end - (position + part.m_offset);
        if (!inside)
        {
            // Used only in the message. If the sum would wrap, the bare offset is shown instead.
            const uint64_t from = part.m_offset <= UINT64_MAX - position ? position + part.m_offset : part.m_offset;
            crCStr_Format(why, size,
                          "part %d reads bytes %llu ... %llu of the chunk, outside the %u bytes of sub-chunk %d "
                          "(bytes %llu ... %llu)",
                          i, static_cast<unsigned long long>(from), static_cast<unsigned long long>(from + wanted),
                          sizes[i], i, static_cast<unsigned long long>(starts[i]), static_cast<unsigned long long>(end));
            return false;
        }
        // Stays at or below the end of this sub-chunk, which is what the next round's subtraction
        // relies on.
        position += part.m_offset + wanted;
    }
    return true;
}

// Looks only at the slot bits and does not tell whether the id is still current; callers that need
// this compare m_id. With a shift of 4, id 35 gives 35 & 15 = 3, which is m_requests[2].
fiAsyncRequest* fiAsync_GetRequestRecord(uint32_t id)
{
    const fiAsyncLoader& a = g_fiAsync;
    const uint32_t slot = id & ((1u << a.m_idShift) - 1);
    if (slot == 0 || slot > static_cast<uint32_t>(a.m_maxRequests))
        return nullptr;
    return &a.m_requests[slot - 1];
}

namespace
{
std::atomic<bool> s_fiAsyncWaitForRequests{false};

// Returns 1 when done, 0 while pending and -1 when failed. It takes no lock except to take a
// queued request back, so it reads the id again after the other fields to be sure they belong to
// this request.
int32_t fiAsync_PollRequestStatus(uint32_t id)
{
    fiAsyncLoader& a = g_fiAsync;
    fiAsyncRequest* r = id != 0 ? fiAsync_GetRequestRecord(id) : nullptr;
    if (r == nullptr)
    {
        // An id of 0 is what a refused request returns, so with the error flag up it counts as a
        // failure and not as misuse.
        if (id == 0 && a.m_ioError.load(std::memory_order_acquire))
            return -1;
        crLog_Fatal("Invalid ID");
        return -1;
    }
    // A different id in the slot means the request was retired.
    if (r->m_id.load(std::memory_order_acquire) != id)
        return 1;
    // The count before the error flag: a count of 0 makes every error of the request's jobs visible.
    int32_t outstanding = r->m_outstanding.load(std::memory_order_acquire);
    const uint32_t error = r->m_error.load(std::memory_order_acquire);
    const bool readerStopped = a.m_readerStopped.load(std::memory_order_acquire);
    // Retiring clears the id before it touches count and error, so finding the same id again means
    // the values read in between were this request's own.
    if (r->m_id.load(std::memory_order_acquire) != id)
        return 1;
    // Tested before the loader's error flag, so a request that completed still reports success
    // after another one failed.
    if (error == 0 && outstanding == 0)
        return 1;
    if (error == 0 && !a.m_ioError.load(std::memory_order_acquire))
        return 0;
    // Failed: -1 only once nothing writes into the request's destinations any more, so that a
    // caller may free them on -1. A request still queued is taken back from the reader.
    if (outstanding == -1 && !readerStopped && fiAsync_TakeBackQueued(r, id))
        outstanding = 0;
    // The slot may have been retired since the last check, in which case the values read earlier
    // no longer matter.
    if (r->m_id.load(std::memory_order_acquire) != id)
        return 1;
    // A failed request with blocks still outstanding stays pending, for instance with a count of
    // 2, until the count reaches 0 or the reader has stopped.
    if (outstanding != 0 && !readerStopped)
        return 0;
    // Raised from the poll as well, which gives the error callback a chance to run when the poller
    // is the main thread.
    if (error != 0)
        fiAsync_SetIOError();
    return -1;
}
} // namespace

int32_t fiAsync_GetRequestStatus(uint32_t id)
{
    int32_t status = fiAsync_PollRequestStatus(id);
    // The loader thread never waits here, since it would hold up the very work it is waiting for.
    if (status != 0 || !s_fiAsyncWaitForRequests.load(std::memory_order_relaxed) || fiAsync_IsLoaderThread())
        return status;
    // Waiting: the read is seen over at its first poll, however busy the reader is. Bounded, so a
    // reader that never finishes shows as a pending request, not a hang.
    for (int32_t spins = 0; status == 0 && spins < 60000; ++spins)
    {
        syThread_Sleep(1);
        status = fiAsync_PollRequestStatus(id);
    }
    if (status == 0)
        crLog_Error("fiAsync: request %u still pending after a minute of waiting", unsigned(id));
    return status;
}

void fiAsync_SetWaitForRequests(bool wait)
{
    s_fiAsyncWaitForRequests.store(wait, std::memory_order_relaxed);
}

// Tells whether the request's destinations are free of further writes, not whether the read
// succeeded. Id 0, ids out of range and retired ids count as settled and raise no fatal error.
bool fiAsync_IsRequestSettled(uint32_t id)
{
    const fiAsyncLoader& a = g_fiAsync;
    fiAsyncRequest* r = id != 0 ? fiAsync_GetRequestRecord(id) : nullptr;
    if (r == nullptr || r->m_id.load(std::memory_order_acquire) != id)
        return true;
    const int32_t outstanding = r->m_outstanding.load(std::memory_order_acquire);
    // A stopped reader writes nothing more, so the count does not matter then.
    if (outstanding == 0 || a.m_readerStopped.load(std::memory_order_acquire))
        return true;
    // After an I/O error a queued request is never served: taken back, it is settled.
    return outstanding == -1 && a.m_ioError.load(std::memory_order_acquire) && fiAsync_TakeBackQueued(r, id);
}

void fiAsync_Update()
{
    fiAsyncLoader& a = g_fiAsync;
    if (a.m_requestLock == nullptr)
        return;
    bool raise = false;
    {
        fiRequestLockScope lock;
        fiAsync_RetireFinished(&raise);
    }
    // Raised after the scope has released the lock, because the callback may enter the loader
    // again.
    if (raise)
        fiAsync_SetIOError();
}

// Gives used slots first and the total second. Finished requests are retired beforehand so that
// they do not count as used; after an I/O error they are not retired and do count.
std::pair<int32_t, int32_t> fiAsync_GetRequestCounts()
{
    fiAsync_Update();
    const fiAsyncLoader& a = g_fiAsync;
    return {a.m_slots.m_count, a.m_maxRequests};
}

bool fiAsync_HasFreeRequest()
{
    const std::pair<int32_t, int32_t> counts = fiAsync_GetRequestCounts();
    // With no slots at all this is 0 < 0, so the answer is false.
    return counts.first < counts.second;
}

void fiAsync_DumpRequests()
{
    fiAsyncLoader& a = g_fiAsync;
    if (a.m_requestLock == nullptr)
        return;
    fiRequestLockScope lock;
    crLog_Info("fiAsync_DumpRequests - %d of %d request slots in use", a.m_slots.m_count, a.m_maxRequests);
    fiAsync_DumpActive();
}

uint64_t fiAsync_GetDecompressedBlockCount()
{
    return g_fiAsync.m_blocks.load(std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------
// I/O errors and the cache file

void fiAsync_SetIOError()
{
    fiAsyncLoader& a = g_fiAsync;
    a.m_ioError.store(true);
    if (a.m_ioErrorCallback != nullptr && !a.m_ioErrorCallbackRan && syThread_IsMainThread())
    {
        // Marked before the call, so a callback that leads back here does not start itself again.
        a.m_ioErrorCallbackRan = true;
        a.m_ioErrorCallback();
    }
}

bool fiAsync_IsIOError()
{
    return g_fiAsync.m_ioError.load();
}

// Registering a callback arms it again, even if the previous one already ran. If the error flag is
// already up, the new one waits for the next time an error is raised.
void fiAsync_SetIOErrorCallback(void (*callback)())
{
    g_fiAsync.m_ioErrorCallback = callback;
    g_fiAsync.m_ioErrorCallbackRan = false;
}

// Builds the full path of the cache file: "d:\x" becomes "d:/x/cache.big". A null or empty
// directory gives plain "cache.big".
void fiAsync_SetCacheDirectory(const char* directory)
{
    char* path = g_fiAsync.m_cachePath;
    crCStr_Copy(path, directory != nullptr ? directory : "", fiMaxPath);
    const size_t length = std::strlen(path);
    // The length test keeps an empty directory from turning into a path at the root.
    if (length > 0 && path[length - 1] != '/' && path[length - 1] != '\\')
        crCStr_Append(path, fiMaxPath, "/");
    crCStr_Append(path, fiMaxPath, "cache.big");
    crPath_ToForwardSlashes(path);
}

// Points into the loader's own buffer, so the text changes with the next call that sets the
// directory and is emptied by start-up.
const char* fiAsync_GetCachePath()
{
    return g_fiAsync.m_cachePath;
}

void fiAsync_SetCacheLimit(uint64_t bytes)
{
    g_fiAsync.m_cacheLimit = bytes;
}
