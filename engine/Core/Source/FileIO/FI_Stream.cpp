/*
 * Streams a chunk through a ring buffer split into equal segments, each filled by an asynchronous
 * request. A segment goes from idle to in flight to arrived, and back to idle once its bytes are
 * counted as available; reading then requests more when little is left ahead. Streams come from a
 * fixed array of records, singly or in numbered groups whose members can be claimed and reused.
 * Closing only marks a stream: fiAsyncStreamManager_Update must run afterwards, and finalises it
 * once its requests can no longer write into the ring. A failed request marks the whole stream as
 * failed until it is opened or claimed again.
 */
#include "FileIO/FI_Stream.h"

#include "Debugging/CR_Debug.h"
#include "FileIO/FI_Async.h"
#include "FileIO/FI_AsyncInternal.h"
#include "FileIO/FI_TableOfContents.h"
#include "SY_Thread.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"
#include "Utility/CR_Time.h"

#include <cstring>
#include <new>

namespace
{
struct fiStreamManager
{
    bool m_started;
    int32_t m_capacity;
    // The records stay in place and only the pointers in m_list are reordered, so a stream pointer
    // held by a caller keeps naming the same record.
    fiAsyncStream* m_records;
    fiAsyncStream** m_list;   // the first m_count entries are active
    int32_t m_count;
    // Counts up from 1, because group 0 stands for a stream outside any group.
    int32_t m_nextGroup;
};

fiStreamManager s_streams;

// The product fits in 32 bits because fiStream_CheckCreate limits the segment size.
uint32_t fiStream_RingSize(const fiAsyncStream* s)
{
    return s->m_segmentSize * fiAsyncStream_SegmentCount;
}

// The aligned delete has to match the 16-byte aligned new in fiStream_Make. Clearing the pointers
// makes a second call on the same record harmless, which shutdown relies on.
void fiStream_FreeRing(fiAsyncStream* s)
{
    if (s->m_ring != nullptr)
        ::operator delete[](s->m_ring, std::align_val_t(16));
    s->m_ring = nullptr;
    s->m_ringEnd = nullptr;
}

// Takes the first record behind the active ones without testing the capacity, so
// fiStream_CheckCreate must have passed. The memset also wipes the ring pointer, so a record must
// give up its ring before it leaves the active part of the list.
fiAsyncStream* fiStream_Make(uint32_t segmentSize, int32_t group)
{
    fiStreamManager& m = s_streams;
    fiAsyncStream* s = m.m_list[m.m_count++];
    std::memset(s, 0, sizeof(*s));
    s->m_segmentSize = segmentSize;
    s->m_ring = static_cast<uint8_t*>(::operator new[](fiStream_RingSize(s), std::align_val_t(16), std::nothrow));
    if (s->m_ring == nullptr)
    {
        crLog_Fatal("fiAsyncStreamManager_CreateStream - no memory for a ring of %u bytes", fiStream_RingSize(s));
        return s;
    }
    s->m_ringEnd = s->m_ring + fiStream_RingSize(s);
    s->m_group = group;
    return s;
}

// Tests the whole count before a record is taken, so a group that does not fit uses up no slots.
bool fiStream_CheckCreate(int32_t count, uint32_t segmentSize)
{
    const fiStreamManager& m = s_streams;
    if (segmentSize == 0 || segmentSize % fiAsyncStream_SegmentGranularity != 0 ||
        segmentSize > UINT32_MAX / fiAsyncStream_SegmentCount)
    {
        crLog_Fatal("Buffer size must be a multiple of 2048 bytes");
        return false;
    }
    if (count < 0 || m.m_count + count > m.m_capacity)
    {
        crDebug_FatalError("fiAsyncStreamManager_CreateStream - ran out of slots for async streams ( max = %i )",
                           m.m_capacity);
        return false;
    }
    return true;
}

// Polls the loader for a segment in flight and stores the outcome, so asking for the status is
// what moves a segment on to arrived or error. The failed flag overrides the state of every
// segment, even one that has already arrived.
int32_t fiStream_SegmentStatus(fiAsyncStream* s, int32_t index)
{
    if (s->m_flags & fiAsyncStreamFlag_Failed)
        return fiAsyncSegment_Error;
    fiAsyncStreamSegment& segment = s->m_segments[index];
    if (segment.m_state != fiAsyncSegment_InFlight)
        return segment.m_state;
    if (segment.m_requestId == 0)
    {
        crLog_Fatal("No async ID for in-progress request!\n");
        return fiAsyncSegment_Error;
    }
    switch (fiAsync_GetRequestStatus(segment.m_requestId))
    {
        case -1:
            s->m_flags |= fiAsyncStreamFlag_Failed;
            if (syThread_IsMainThread())
                crLog_Error("IO Error streaming asyncstream ( async ID = %i )", static_cast<int>(segment.m_requestId));
            segment.m_state = fiAsyncSegment_Error;
            return fiAsyncSegment_Error;
        case 1:
            segment.m_state = fiAsyncSegment_Arrived;
            return fiAsyncSegment_Arrived;
        default:
            return fiAsyncSegment_InFlight;
    }
}

// Requests the next part of the chunk into the next segment in ring order, so ring order matches
// file order. It does nothing when the whole chunk has been requested or the target segment is not
// idle. The last request may be short: 5000 bytes in 2048-byte segments are requested as 2048,
// 2048 and 904.
void fiStream_RequestSegment(fiAsyncStream* s)
{
    const uint32_t left = s->m_chunkSize - s->m_requestPosition;
    const uint32_t count = left < s->m_segmentSize ? left : s->m_segmentSize;
    if (count == 0)
        return;
    fiAsyncStreamSegment& segment = s->m_segments[s->m_nextSegment];
    if (segment.m_state != fiAsyncSegment_Idle)
        return;
    uint8_t* destination = s->m_ring + static_cast<size_t>(s->m_segmentSize) * s->m_nextSegment;
    const uint32_t id = fiAsync_RequestChunkParts(s->m_chunkName, destination, s->m_requestPosition,
                                                  static_cast<int32_t>(count), nullptr, 0, 0, 0);
    segment.m_requestId = id;
    if (id == 0)
    {
        // No request could be made (missing chunk, or no slot while the loader has failed).
        s->m_flags |= fiAsyncStreamFlag_Failed;
        segment.m_state = fiAsyncSegment_Error;
        return;
    }
    segment.m_state = fiAsyncSegment_InFlight;
    // Both positions move only after a request was accepted, so they stay in step with each other.
    s->m_nextSegment = (s->m_nextSegment + 1) % fiAsyncStream_SegmentCount;
    s->m_requestPosition += count;
}

// Hands the current segment's bytes to the reader. The segment becomes idle here although its
// bytes are still unread, so the idle state alone does not mean that it may be overwritten.
void fiStream_Advance(fiAsyncStream* s)
{
    fiAsyncStreamSegment& segment = s->m_segments[s->m_currentSegment];
    if (segment.m_state != fiAsyncSegment_Arrived)
    {
        crLog_Fatal("Tried to advance a stream with no data pending!");
        return;
    }
    segment.m_state = fiAsyncSegment_Idle;
    s->m_currentSegment = (s->m_currentSegment + 1) % fiAsyncStream_SegmentCount;
    // A short last segment is counted in full as well. Three 2048-byte segments count as 6144
    // bytes for a 5000-byte chunk; fiAsyncStream_Read keeps the reader from going past 5000.
    s->m_available += s->m_segmentSize;
}

// Swaps the record with the last active one and shrinks the active part, so the list still holds
// every record once. Removing index 0 from A, B, C leaves C, B active and A free.
void fiStream_RemoveActive(int32_t index)
{
    fiStreamManager& m = s_streams;
    fiAsyncStream* s = m.m_list[index];
    m.m_list[index] = m.m_list[m.m_count - 1];
    m.m_list[m.m_count - 1] = s;
    --m.m_count;
}

// True when no request of a closing stream can still write into its ring.
bool fiStream_RequestsSettled(fiAsyncStream* s)
{
    bool settled = true;
    for (fiAsyncStreamSegment& segment : s->m_segments)
    {
        if (segment.m_state != fiAsyncSegment_InFlight)
            continue;
        if (!fiAsync_IsRequestSettled(segment.m_requestId))
        {
            settled = false;
            // Goes on to the other segments, so that those already settled become idle and are not
            // queried again on the next update.
            continue;
        }
        if (fiAsync_GetRequestStatus(segment.m_requestId) < 0)
            s->m_flags |= fiAsyncStreamFlag_Failed;
        segment.m_state = fiAsyncSegment_Idle;
    }
    return settled;
}

// Reads at most one segment's worth.
uint32_t fiStream_ReadPiece(fiAsyncStream* s, uint8_t* out, uint32_t count)
{
    const uint32_t twoSegments = 2 * s->m_segmentSize;
    while (s->m_available < count)
    {
        switch (fiStream_SegmentStatus(s, s->m_currentSegment))
        {
            case fiAsyncSegment_Idle:
                // After a skip forward the segment under the reader may not be requested yet.
                if (s->m_requestPosition - s->m_readPosition <= twoSegments && s->m_nextSegment == s->m_currentSegment)
                    fiStream_RequestSegment(s);
                if (s->m_segments[s->m_currentSegment].m_state == fiAsyncSegment_Idle)
                {
                    crLog_Fatal("Trying to read more data, but there is no next async request!\n");
                    return 0;
                }
                break;
            case fiAsyncSegment_InFlight: syThread_Sleep(1); break;
            case fiAsyncSegment_Arrived: fiStream_Advance(s); break;
            default: return 0;
        }
    }
    const uint32_t ringSize = fiStream_RingSize(s);
    // The copy splits at the end of the ring. With 192 bytes left before the end and 500 wanted,
    // 192 come from the end and 308 from the start, and the read offset becomes 308.
    const uint32_t first = ringSize - s->m_ringReadOffset < count ? ringSize - s->m_ringReadOffset : count;
    std::memcpy(out, s->m_ring + s->m_ringReadOffset, first);
    if (first < count)
        std::memcpy(out + first, s->m_ring, count - first);
    s->m_ringReadOffset += count;
    if (s->m_ringReadOffset >= ringSize)
        s->m_ringReadOffset -= ringSize;
    s->m_readPosition += count;
    s->m_available -= count;
    // This distance protects unread bytes in idle segments, as a request is made only with at most
    // two segments' worth ahead of the reader. For a 5000-byte chunk in 2048-byte segments, 4096
    // bytes are requested on opening; reading 100 leaves 3996 ahead, so the last 904 are
    // requested.
    if (s->m_requestPosition - s->m_readPosition <= twoSegments)
        fiStream_RequestSegment(s);
    return count;
}
}

// ---------------------------------------------------------------------------
// Manager

void fiAsyncStreamManager_Startup(int32_t capacity)
{
    fiStreamManager& m = s_streams;
    m.m_capacity = capacity > 0 ? capacity : 0;
    m.m_count = 0;
    m.m_nextGroup = 1;
    m.m_records = m.m_capacity > 0 ? new fiAsyncStream[m.m_capacity] : nullptr;
    m.m_list = m.m_capacity > 0 ? new fiAsyncStream*[m.m_capacity] : nullptr;
    for (int32_t i = 0; i < m.m_capacity; ++i)
    {
        std::memset(&m.m_records[i], 0, sizeof(fiAsyncStream));
        m.m_list[i] = &m.m_records[i];
    }
    m.m_started = true;
}

// Blocks until the loader has finished with every ring, because freeing one earlier would let a
// request write into released memory. A warning is logged about every five seconds of waiting.
void fiAsyncStreamManager_Shutdown()
{
    fiStreamManager& m = s_streams;
    if (!m.m_started)
        return;
    // Groups still alive are released so that the update can finalise their streams.
    for (int32_t i = 0; i < m.m_count; ++i)
    {
        fiAsyncStream* s = m.m_list[i];
        s->m_flags = (s->m_flags & ~fiAsyncStreamFlag_Claimed) | fiAsyncStreamFlag_Closing;
        s->m_group = 0;
    }
    const uint64_t start = crTime_GetTicks();
    double nextWarning = 5000.0;
    for (;;)
    {
        fiAsyncStreamManager_Update();
        if (m.m_count == 0)
            break;
        const double waited = crTime_TicksToMilliseconds(crTime_TicksBetween(start, crTime_GetTicks()));
        if (waited >= nextWarning)
        {
            crLog_Warning("fiAsyncStreamManager_Shutdown - still waiting for the requests of %d stream(s)", m.m_count);
            nextWarning += 5000.0;
        }
        syThread_Sleep(1);
    }
    for (int32_t i = 0; i < m.m_capacity; ++i)
        fiStream_FreeRing(&m.m_records[i]);
    delete[] m.m_records;
    delete[] m.m_list;
    // Clears m_started too, so a second shutdown returns at once.
    m = fiStreamManager();
}

void fiAsyncStreamManager_Update()
{
    fiStreamManager& m = s_streams;
    // Runs backwards because a removal moves the last active stream into slot i, and that stream
    // has already been visited.
    for (int32_t i = m.m_count - 1; i >= 0; --i)
    {
        fiAsyncStream* s = m.m_list[i];
        if (!(s->m_flags & fiAsyncStreamFlag_Closing) || !fiStream_RequestsSettled(s))
            continue;
        // The flag stays in a removed record until fiStream_Make clears it for the next stream, so
        // the former user can still see that closing has finished.
        s->m_flags |= fiAsyncStreamFlag_Finalised;
        s->m_flags &= ~(fiAsyncStreamFlag_Closing | fiAsyncStreamFlag_Claimed);
        // A stream in a group keeps its ring and its place in the list, ready for
        // fiAsyncStreamManager_FindStream to claim again.
        if (s->m_group == 0)
        {
            fiStream_FreeRing(s);
            fiStream_RemoveActive(i);
        }
    }
}

fiAsyncStream* fiAsyncStreamManager_CreateStream(uint32_t segmentSize)
{
    if (!fiStream_CheckCreate(1, segmentSize))
        return nullptr;
    return fiStream_Make(segmentSize, 0);
}

int32_t fiAsyncStreamManager_CreateStreams(int32_t count, uint32_t segmentSize)
{
    if (!fiStream_CheckCreate(count, segmentSize))
        return 0;
    const int32_t group = s_streams.m_nextGroup++;
    for (int32_t i = 0; i < count; ++i)
        fiStream_Make(segmentSize, group);
    return group;
}

// Claims a free member of the group, or returns null when none is left. A closing stream keeps its
// claim until it is finalised, so it cannot be handed out while requests may still write into its
// ring.
fiAsyncStream* fiAsyncStreamManager_FindStream(int32_t group)
{
    fiStreamManager& m = s_streams;
    for (int32_t i = 0; i < m.m_count; ++i)
    {
        fiAsyncStream* s = m.m_list[i];
        if (s->m_group == group && !(s->m_flags & fiAsyncStreamFlag_Claimed))
        {
            // A stream back from the pool starts clean, whatever its last use ended in.
            s->m_flags = (s->m_flags | fiAsyncStreamFlag_Claimed) & ~(fiAsyncStreamFlag_Finalised | fiAsyncStreamFlag_Failed);
            return s;
        }
    }
    return nullptr;
}

// Closes the members whether claimed or not. Setting the group to 0 makes the update free their
// rings instead of keeping them; members with unsettled requests are left to later updates.
void fiAsyncStreamManager_DestroyGroup(int32_t group)
{
    fiStreamManager& m = s_streams;
    bool found = false;
    for (int32_t i = m.m_count - 1; i >= 0; --i)
    {
        fiAsyncStream* s = m.m_list[i];
        if (s->m_group != group)
            continue;
        s->m_flags = (s->m_flags & ~fiAsyncStreamFlag_Claimed) | fiAsyncStreamFlag_Closing;
        s->m_group = 0;
        found = true;
    }
    if (found)
        fiAsyncStreamManager_Update();
}

// Unclaimed members of a group that are not closing do not count as busy, though they do count as
// active.
int32_t fiAsyncStreamManager_CountBusy()
{
    const fiStreamManager& m = s_streams;
    int32_t busy = 0;
    for (int32_t i = 0; i < m.m_count; ++i)
    {
        if (m.m_list[i]->m_flags & (fiAsyncStreamFlag_Claimed | fiAsyncStreamFlag_Closing))
            ++busy;
    }
    return busy;
}

int32_t fiAsyncStreamManager_GetActiveCount()
{
    return s_streams.m_count;
}

// ---------------------------------------------------------------------------
// Streams

void fiAsyncStream_Open(fiAsyncStream* s, const char* name)
{
    // A failure belongs to the last chunk read, not to the stream.
    s->m_flags &= ~fiAsyncStreamFlag_Failed;
    crCStr_Copy(s->m_chunkName, name != nullptr ? name : "", sizeof(s->m_chunkName));
    s->m_chunkSize = fiAsync_GetChunkSize(s->m_chunkName);
    if (s->m_chunkSize == 0)
        return;
    s->m_readPosition = 0;
    s->m_requestPosition = 0;
    s->m_ringReadOffset = 0;
    s->m_available = 0;
    s->m_currentSegment = 0;
    s->m_nextSegment = 0;
    // Drops the segment states without waiting, so no request from an earlier chunk may still be
    // in flight when a stream is opened.
    std::memset(s->m_segments, 0, sizeof(s->m_segments));
    s->m_ringEnd = s->m_ring + fiStream_RingSize(s);
    fiStream_RequestSegment(s);
    fiStream_RequestSegment(s);
}

// Takes in at most one segment per call, so it must be polled: a chunk larger than one segment
// needs both opening segments and therefore at least two calls.
bool fiAsyncStream_IsReady(fiAsyncStream* s)
{
    const int32_t status = fiStream_SegmentStatus(s, s->m_currentSegment);
    if (status == fiAsyncSegment_Idle || status == fiAsyncSegment_Error)
        return false;
    if (status == fiAsyncSegment_Arrived)
        fiStream_Advance(s);
    const uint32_t wanted = s->m_chunkSize > s->m_segmentSize ? 2 * s->m_segmentSize : s->m_segmentSize;
    return s->m_available == wanted;
}

// Sleeps while data is in flight. A result below the requested count means the end of the chunk or
// a failure, which fiAsyncStream_IsAtEnd tells apart.
uint32_t fiAsyncStream_Read(fiAsyncStream* s, void* buffer, uint32_t count)
{
    if (fiStream_SegmentStatus(s, s->m_currentSegment) == fiAsyncSegment_Error)
        return 0;
    const uint32_t left = s->m_chunkSize - s->m_readPosition;
    if (count > left)
        count = left;
    // A segment at a time, so that the ring is topped up between the pieces of a large read.
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < count)
    {
        const uint32_t piece = count - done < s->m_segmentSize ? count - done : s->m_segmentSize;
        const uint32_t got = fiStream_ReadPiece(s, out + done, piece);
        done += got;
        if (got < piece)
            break;
    }
    return done;
}

// A forward move inside the available bytes only shifts the reader: at position 1000 with 3096
// bytes available, seeking to 1500 leaves 2596. Any other move, including every move backwards,
// discards the ring and may block.
void fiAsyncStream_Seek(fiAsyncStream* s, uint32_t position)
{
    if ((s->m_flags & fiAsyncStreamFlag_Failed) || position == s->m_readPosition)
        return;
    if (position > s->m_chunkSize)
        position = s->m_chunkSize;
    const int64_t distance = static_cast<int64_t>(position) - s->m_readPosition;
    const int64_t remaining = static_cast<int64_t>(s->m_available) - distance;
    const uint32_t ringSize = fiStream_RingSize(s);
    if (distance > 0 && remaining >= 0 && remaining <= ringSize)
    {
        s->m_readPosition = position;
        s->m_ringReadOffset = static_cast<uint32_t>((s->m_ringReadOffset + distance) % ringSize);
        s->m_available = static_cast<uint32_t>(remaining);
        return;
    }

    // Restart the ring at the new position once no request writes into it any more.
    s->m_readPosition = position;
    s->m_requestPosition = position;
    // The next request goes into m_nextSegment, so the reader has to start at that segment too.
    // The new position then lies at the start of a segment, whatever its alignment in the chunk.
    s->m_currentSegment = s->m_nextSegment;
    s->m_available = 0;
    s->m_ringReadOffset = s->m_segmentSize * static_cast<uint32_t>(s->m_currentSegment);
    for (int32_t i = 0; i < fiAsyncStream_SegmentCount; ++i)
    {
        int32_t status;
        while ((status = fiStream_SegmentStatus(s, i)) == fiAsyncSegment_InFlight)
            syThread_Sleep(1);
        if (status == fiAsyncSegment_Error)
            break;
        s->m_segments[i].m_state = fiAsyncSegment_Idle;
    }
    // The positions have already moved, but a failed stream gets no new requests.
    if (s->m_flags & fiAsyncStreamFlag_Failed)
        return;
    fiStream_RequestSegment(s);
    fiStream_RequestSegment(s);
}

void fiAsyncStream_Close(fiAsyncStream* s)
{
    s->m_flags |= fiAsyncStreamFlag_Closing;
}

// Can change the stream, as it polls the loader and may record an arrival or a failure.
int32_t fiAsyncStream_GetSegmentStatus(fiAsyncStream* s)
{
    return fiStream_SegmentStatus(s, s->m_currentSegment);
}

bool fiAsyncStream_IsAtEnd(const fiAsyncStream* s)
{
    return s->m_readPosition == s->m_chunkSize;
}

bool fiAsyncStream_IsFinalised(const fiAsyncStream* s)
{
    return (s->m_flags & fiAsyncStreamFlag_Finalised) != 0;
}
