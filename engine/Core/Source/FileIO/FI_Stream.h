#pragma once
// Asynchronous streams: sub-chunk 0 of a chunk read front to back through a ring of three equal
// segments that partial chunk requests fill ahead of the reader. Main thread only.

#include <cstdint>

enum : uint32_t
{
    fiAsyncStreamFlag_Closing = 1u << 0,
    fiAsyncStreamFlag_Claimed = 1u << 1,
    fiAsyncStreamFlag_Finalised = 1u << 2,
    fiAsyncStreamFlag_Failed = 1u << 3,
};

// Segment states.
enum
{
    fiAsyncSegment_Idle = 0,
    fiAsyncSegment_InFlight = 1,
    fiAsyncSegment_Arrived = 2,
    fiAsyncSegment_Error = 3,
};

enum
{
    fiAsyncStream_SegmentCount = 3,
    fiAsyncStream_SegmentGranularity = 2048,
};

struct fiAsyncStreamSegment
{
    uint32_t m_requestId;
    int32_t m_state;
};

struct fiAsyncStream
{
    uint32_t m_flags;
    uint32_t m_chunkSize;         // sub-chunk 0 size; 0: nothing to stream
    uint32_t m_readPosition;      // next byte the reader gets
    uint32_t m_requestPosition;   // next byte not yet requested
    uint32_t m_ringReadOffset;
    uint32_t m_segmentSize;       // B, a multiple of 2048
    int32_t m_currentSegment;     // the segment being read
    int32_t m_nextSegment;        // the segment to request next
    uint32_t m_available;         // bytes readable without waiting
    uint8_t* m_ring;              // 3 * B bytes, owned by the stream
    uint8_t* m_ringEnd;
    fiAsyncStreamSegment m_segments[fiAsyncStream_SegmentCount];
    int32_t m_group;              // 0: none
    char m_chunkName[260];
};

void fiAsyncStreamManager_Startup(int32_t capacity);
void fiAsyncStreamManager_Shutdown();
// Finalises closed streams; once a frame from fiSystem_Update.
void fiAsyncStreamManager_Update();

fiAsyncStream* fiAsyncStreamManager_CreateStream(uint32_t segmentSize);
// Makes count streams in a new group; returns the group id.
int32_t fiAsyncStreamManager_CreateStreams(int32_t count, uint32_t segmentSize);
// Claims the first unclaimed stream of a group; null when none.
fiAsyncStream* fiAsyncStreamManager_FindStream(int32_t group);
void fiAsyncStreamManager_DestroyGroup(int32_t group);
int32_t fiAsyncStreamManager_CountBusy();
int32_t fiAsyncStreamManager_GetActiveCount();

void fiAsyncStream_Open(fiAsyncStream* stream, const char* name);
bool fiAsyncStream_IsReady(fiAsyncStream* stream);
uint32_t fiAsyncStream_Read(fiAsyncStream* stream, void* buffer, uint32_t count);
void fiAsyncStream_Seek(fiAsyncStream* stream, uint32_t position);
void fiAsyncStream_Close(fiAsyncStream* stream);
// State of the current segment (fiAsyncSegment_*).
int32_t fiAsyncStream_GetSegmentStatus(fiAsyncStream* stream);
bool fiAsyncStream_IsAtEnd(const fiAsyncStream* stream);
bool fiAsyncStream_IsFinalised(const fiAsyncStream* stream);
