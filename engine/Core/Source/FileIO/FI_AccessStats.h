#pragma once
// Timing statistics of the chunk loader's file access, for the file-system debug page and graph.

#include <cstdint>

struct fiPlatformOps;

// Aggregate over every retired request.
struct fiAccessTotals
{
    uint64_t m_longestRead;
    uint64_t m_totalReadTime;
    uint32_t m_unused0;
    uint32_t m_bytesRequested;
    uint32_t m_highestReadCount;
    uint32_t m_unused1;
    uint64_t m_longestSeek;
    uint64_t m_totalSeekTime;
    uint32_t m_unused2;
    uint32_t m_highestSeekCount;
    uint64_t m_longestRequest;
    uint64_t m_totalRequestTime;
    uint64_t m_longestQueue;
    uint64_t m_longestProcessing;
    uint64_t m_totalProcessingTime;
    uint32_t m_requestsQueued;
    uint32_t m_requestsRetired;
};

// Read and seek timing of file access outside the loader thread.
struct fiAccessOtherTotals
{
    uint64_t m_longestRead;
    uint64_t m_totalReadTime;
    uint32_t m_unused0;
    uint32_t m_bytesRequested;
    uint64_t m_longestSeek;
    uint64_t m_totalSeekTime;
    uint32_t m_unused1;
    uint32_t m_unused2;
};

// Summary of one retired request (ticks).
struct fiAccessRecent
{
    uint64_t m_requestTime;
    uint64_t m_queueTime;
    uint64_t m_processingTime;
    uint64_t m_readTime;
    uint64_t m_seekTime;
};

enum
{
    fiAccessStats_RecentCapacity = 10,
};

void fiAccessStats_Install(fiPlatformOps* operations, int32_t requestSlots);
void fiAccessStats_Remove();
bool fiAccessStats_IsInstalled();

void fiAccessStats_Queued(uint32_t id);
void fiAccessStats_Started(uint32_t id);
void fiAccessStats_Finished(uint32_t id);
void fiAccessStats_Retired(uint32_t id);

void fiAccessStats_GetTotals(fiAccessTotals* out);
void fiAccessStats_GetOtherThreadTotals(fiAccessOtherTotals* out);
// Zeroes both totals and drops the summaries not yet drained (every reader of them sees it).
void fiAccessStats_Reset();
// Copies retired-request summaries oldest first, at most *count; *count receives the number copied.
int32_t fiAccessStats_DrainRecent(fiAccessRecent* out, int32_t* count);
