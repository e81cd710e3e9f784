/*
 * Times reads and seeks by replacing two entries of a platform operations table with wrappers that
 * call the saved originals. On the loader thread the cost goes to the record of the request marked
 * current; on other threads it goes into a separate aggregate under the lock. A request's record
 * is stamped by the queued, started, finished and retired calls in that order, and the last folds
 * it into the totals and a small ring of summaries that the drain call empties. Everything hangs
 * off one pointer that is null while nothing is installed, and the calls that report or query then
 * do nothing or give zeros.
 */
#include "FileIO/FI_AccessStats.h"

#include "FileIO/FI_Async.h"
#include "FileIO/FI_FileSystem.h"
#include "SY_Mutex.h"
#include "Utility/CR_Time.h"

#include <bit>
#include <cstring>

namespace
{
// Working data of one request slot. It is reused by later requests, so it holds valid numbers only
// from the queued call until the slot is queued again.
struct fiRequestRecord
{
    uint64_t m_queueTime;
    uint64_t m_startTime;
    uint64_t m_finishTime;
    uint64_t m_retireTime;
    uint32_t m_readCount;
    uint64_t m_readTime;
    uint32_t m_bytesRequested;
    uint32_t m_seekCount;
    uint64_t m_seekTime;
};

struct fiAccessStats
{
    fiPlatformOps m_saved;
    fiPlatformOps* m_operations;
    fiAccessTotals m_totals;
    fiAccessOtherTotals m_other;
    fiAccessRecent m_ring[fiAccessStats_RecentCapacity];
    // The next free entry is (m_ringBegin + m_ringCount) % capacity, so begin and count together
    // describe the whole ring.
    int32_t m_ringBegin;   // oldest entry
    int32_t m_ringCount;
    int32_t m_recordCount;
    fiRequestRecord* m_records;
    // Request that reads and seeks on the loader thread are charged to. While it is null, their
    // cost is not recorded.
    fiRequestRecord* m_current;
    syMutex* m_lock;
};

fiAccessStats* s_stats = nullptr;

fiRequestRecord* fiAccessStats_Record(uint32_t id)
{
    // The slot number sits in the low bits of the id; slots count from 1.
    if (s_stats == nullptr || s_stats->m_recordCount <= 0)
        return nullptr;
    // This must give the same width as m_idShift in the loader, or ids land on the wrong record.
    // With 8 slots bit_width(7) is 3, plus 1 makes 4 bits, enough for slot 8 itself; id 0x23 is
    // then slot 3.
    const uint32_t shift = std::bit_width(static_cast<uint32_t>(s_stats->m_recordCount) - 1) + 1;
    uint32_t slot = id & ((1u << shift) - 1);
    if (slot == 0 || slot > static_cast<uint32_t>(s_stats->m_recordCount))
        return nullptr;
    return &s_stats->m_records[slot - 1];
}

inline void fiKeepLongest(uint64_t& longest, uint64_t value)
{
    if (value > longest)
        longest = value;
}

size_t fiAccessStats_Read(void* handle, void* buffer, size_t length)
{
    fiAccessStats* stats = s_stats;
    uint64_t before = crTime_GetTicks();
    size_t result = stats->m_saved.m_read(handle, buffer, length);
    uint64_t elapsed = crTime_TicksBetween(before, crTime_GetTicks());
    if (fiAsync_IsLoaderThread())
    {
        if (fiRequestRecord* record = stats->m_current)
        {
            ++record->m_readCount;
            record->m_readTime += elapsed;
            // Counts the bytes asked for, not the bytes the read returned.
            record->m_bytesRequested += static_cast<uint32_t>(length);
        }
    }
    else
    {
        // Several threads can be in this branch at once, so the shared sums need the lock; the
        // request record above is updated without it.
        syMutex_Lock(stats->m_lock);
        stats->m_other.m_totalReadTime += elapsed;
        stats->m_other.m_bytesRequested += static_cast<uint32_t>(length);
        fiKeepLongest(stats->m_other.m_longestRead, elapsed);
        syMutex_Unlock(stats->m_lock);
    }
    return result;
}

int32_t fiAccessStats_Seek(void* handle, int64_t offset, int32_t whence)
{
    fiAccessStats* stats = s_stats;
    uint64_t before = crTime_GetTicks();
    int32_t result = stats->m_saved.m_seek(handle, offset, whence);
    uint64_t elapsed = crTime_TicksBetween(before, crTime_GetTicks());
    if (fiAsync_IsLoaderThread())
    {
        if (fiRequestRecord* record = stats->m_current)
        {
            ++record->m_seekCount;
            record->m_seekTime += elapsed;
        }
    }
    else
    {
        syMutex_Lock(stats->m_lock);
        stats->m_other.m_totalSeekTime += elapsed;
        fiKeepLongest(stats->m_other.m_longestSeek, elapsed);
        syMutex_Unlock(stats->m_lock);
    }
    return result;
}
}

// Only the first call takes effect until the statistics are removed. The slot count should be the
// loader's own, because the record lookup derives the id layout from it.
void fiAccessStats_Install(fiPlatformOps* operations, int32_t requestSlots)
{
    if (s_stats != nullptr || operations == nullptr)
        return;
    fiAccessStats* stats = new fiAccessStats();
    // Copied before any entry is changed, so that removal can bring back the read-at entry as
    // well.
    stats->m_saved = *operations;
    stats->m_operations = operations;
    stats->m_recordCount = requestSlots > 0 ? requestSlots : 0;
    stats->m_records = stats->m_recordCount > 0 ? new fiRequestRecord[stats->m_recordCount]() : nullptr;
    stats->m_lock = syMutex_Create();
    // Set before the table is patched, because the wrappers use this pointer without a null test.
    s_stats = stats;
    operations->m_read = fiAccessStats_Read;
    operations->m_seek = fiAccessStats_Seek;
    // Every read goes through the counted seek and read while the statistics run.
    operations->m_readAt = nullptr;
}

// Puts the table back before the state goes away, so new calls reach the originals directly. No
// read or seek may still be inside a wrapper, since it uses the state and its lock after the
// original returns.
void fiAccessStats_Remove()
{
    fiAccessStats* stats = s_stats;
    if (stats == nullptr)
        return;
    *stats->m_operations = stats->m_saved;
    s_stats = nullptr;
    syMutex_Destroy(stats->m_lock);
    delete[] stats->m_records;
    delete stats;
}

bool fiAccessStats_IsInstalled()
{
    return s_stats != nullptr;
}

void fiAccessStats_Queued(uint32_t id)
{
    fiRequestRecord* record = fiAccessStats_Record(id);
    if (record == nullptr)
        return;
    // Clears the counts left by the slot's previous request. The loader makes this call before it
    // pushes the request to the reader.
    std::memset(record, 0, sizeof(*record));
    record->m_queueTime = crTime_GetTicks();
    syMutex_Lock(s_stats->m_lock);
    ++s_stats->m_totals.m_requestsQueued;
    syMutex_Unlock(s_stats->m_lock);
}

void fiAccessStats_Started(uint32_t id)
{
    fiRequestRecord* record = fiAccessStats_Record(id);
    if (record == nullptr)
        return;
    record->m_startTime = crTime_GetTicks();
    s_stats->m_current = record;
}

void fiAccessStats_Finished(uint32_t id)
{
    fiRequestRecord* record = fiAccessStats_Record(id);
    if (record == nullptr)
        return;
    record->m_finishTime = crTime_GetTicks();
    // A request whose last blocks finish late must not end the record of the one being read.
    if (s_stats->m_current == record)
        s_stats->m_current = nullptr;
}

// The loader calls this with its request lock held, so the order is request lock first, statistics
// lock second.
void fiAccessStats_Retired(uint32_t id)
{
    fiRequestRecord* record = fiAccessStats_Record(id);
    if (record == nullptr)
        return;
    fiAccessStats& s = *s_stats;
    syMutex_Lock(s.m_lock);
    record->m_retireTime = crTime_GetTicks();
    // With stamps queued 100, started 140, finished 190 and retired 200, the request took 100, the
    // queue 40 and the processing 50; the last 10 were spent waiting to be retired.
    const uint64_t requestTime = crTime_TicksBetween(record->m_queueTime, record->m_retireTime);
    const uint64_t queueTime = crTime_TicksBetween(record->m_queueTime, record->m_startTime);
    const uint64_t processingTime = crTime_TicksBetween(record->m_startTime, record->m_finishTime);

    fiAccessTotals& t = s.m_totals;
    // The longest read here is the summed read time of one request, whereas the figure for other
    // threads is the longest single call.
    fiKeepLongest(t.m_longestRead, record->m_readTime);
    t.m_totalReadTime += record->m_readTime;
    t.m_bytesRequested += record->m_bytesRequested;
    if (record->m_readCount > t.m_highestReadCount)
        t.m_highestReadCount = record->m_readCount;
    fiKeepLongest(t.m_longestSeek, record->m_seekTime);
    t.m_totalSeekTime += record->m_seekTime;
    if (record->m_seekCount > t.m_highestSeekCount)
        t.m_highestSeekCount = record->m_seekCount;
    fiKeepLongest(t.m_longestRequest, requestTime);
    t.m_totalRequestTime += requestTime;
    fiKeepLongest(t.m_longestQueue, queueTime);
    fiKeepLongest(t.m_longestProcessing, processingTime);
    t.m_totalProcessingTime += processingTime;
    ++t.m_requestsRetired;

    // A full ring gives up its oldest summary. With begin 3 and count 10, begin becomes 4 and
    // count 9, and the new entry goes to (4 + 9) % 10 = 3, the place just freed.
    if (s.m_ringCount == fiAccessStats_RecentCapacity)
    {
        s.m_ringBegin = (s.m_ringBegin + 1) % fiAccessStats_RecentCapacity;
        --s.m_ringCount;
    }
    fiAccessRecent& recent = s.m_ring[(s.m_ringBegin + s.m_ringCount) % fiAccessStats_RecentCapacity];
    recent.m_requestTime = requestTime;
    recent.m_queueTime = queueTime;
    recent.m_processingTime = processingTime;
    recent.m_readTime = record->m_readTime;
    recent.m_seekTime = record->m_seekTime;
    ++s.m_ringCount;
    syMutex_Unlock(s.m_lock);
}

void fiAccessStats_GetTotals(fiAccessTotals* out)
{
    if (s_stats == nullptr)
    {
        std::memset(out, 0, sizeof(*out));
        return;
    }
    syMutex_Lock(s_stats->m_lock);
    *out = s_stats->m_totals;
    syMutex_Unlock(s_stats->m_lock);
}

void fiAccessStats_GetOtherThreadTotals(fiAccessOtherTotals* out)
{
    if (s_stats == nullptr)
    {
        std::memset(out, 0, sizeof(*out));
        return;
    }
    syMutex_Lock(s_stats->m_lock);
    *out = s_stats->m_other;
    syMutex_Unlock(s_stats->m_lock);
}

// Records of requests under way are kept, so one queued before the reset and retired after it
// raises only the retired count.
void fiAccessStats_Reset()
{
    if (s_stats == nullptr)
        return;
    syMutex_Lock(s_stats->m_lock);
    std::memset(&s_stats->m_totals, 0, sizeof(s_stats->m_totals));
    std::memset(&s_stats->m_other, 0, sizeof(s_stats->m_other));
    s_stats->m_ringBegin = 0;
    s_stats->m_ringCount = 0;
    syMutex_Unlock(s_stats->m_lock);
}

int32_t fiAccessStats_DrainRecent(fiAccessRecent* out, int32_t* count)
{
    int32_t copied = 0;
    if (s_stats != nullptr && out != nullptr && count != nullptr)
    {
        fiAccessStats& s = *s_stats;
        syMutex_Lock(s.m_lock);
        // Entries leave the ring as they are copied, so each summary is handed out once. A count
        // of zero or less copies nothing.
        while (s.m_ringCount > 0 && copied < *count)
        {
            out[copied++] = s.m_ring[s.m_ringBegin];
            s.m_ringBegin = (s.m_ringBegin + 1) % fiAccessStats_RecentCapacity;
            --s.m_ringCount;
        }
        syMutex_Unlock(s.m_lock);
    }
    if (count != nullptr)
        *count = copied;
    return copied;
}
