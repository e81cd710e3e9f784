// The "Uncached Async" thread: takes queued requests, keeps partial reads ahead of whole-chunk
// loads, reads the bytes from big files or loose chunk files and hands compressed blocks to
// decompression jobs through a ring of staging buffers.

#include "FileIO/FI_AccessStats.h"
#include "FileIO/FI_AsyncInternal.h"
#include "FileIO/FI_Wad.h"
#include "Job/JOB_Decompression.h"
#include "Job/JOB_Manager.h"
#include "Job/JOB_Scheduler.h"
#include "SY_EventQueue.h"
#include "SY_Mutex.h"
#include "SY_Thread.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

#include <cstdarg>
#include <cstring>
#include <new>

namespace
{
constexpr uint8_t k_endOfList = 255;
constexpr int32_t k_nodeCount = fiAsync_MaxRequests;
constexpr uint32_t k_receiveBufferEvents = fiAsync_MaxRequests;
constexpr size_t k_stagingSize = fiAsync_MaxFirstPieceSize;
// Pieces read ahead of the decompression jobs: enough that the workers still have blocks while
// this thread waits to be scheduled after its oldest buffer has drained.
constexpr int32_t k_stagingBuffers = 8;

thread_local bool t_loaderThread = false;

struct fiStagingBuffer
{
    JobHandle m_handle;         // every job made from this buffer joins it
    int32_t m_pending;          // blocks not yet retired
    fiAsyncRequest* m_owner;
    uint8_t* m_data;            // piece header room, then packed blocks
};

struct fiAsyncReadWorker
{
    fiAsyncReadWorker() : m_pool("Decompression", 256, 0, 0, 1), m_next(0)
    {
        for (fiStagingBuffer& b : m_buffers)
        {
            b.m_pending = 0;
            b.m_owner = nullptr;
            b.m_data = static_cast<uint8_t*>(::operator new[](k_stagingSize, std::align_val_t(16)));
        }
    }
    ~fiAsyncReadWorker()
    {
        for (fiStagingBuffer& b : m_buffers)
            ::operator delete[](b.m_data, std::align_val_t(16));
    }
    fiAsyncReadWorker(const fiAsyncReadWorker&) = delete;
    fiAsyncReadWorker& operator=(const fiAsyncReadWorker&) = delete;

    JobPool m_pool;
    int32_t m_next;             // staging buffer to use next: the one filled longest ago
    fiStagingBuffer m_buffers[k_stagingBuffers];
};
}

struct fiAsyncReader
{
    bool m_running = true;
    syQueueEvent m_events[k_receiveBufferEvents];
    // Two ordered lists in one link array: node n links to m_links[n].
    uint8_t m_links[k_nodeCount];
    uint8_t m_partialHead = k_endOfList;
    uint8_t m_wholeHead = k_endOfList;
    uint8_t* m_cursor = &m_wholeHead;   // a link of the whole list: the next whole request to serve
    uint8_t m_freeNodes[k_nodeCount];
    int32_t m_freeCount = 0;
    fiAsyncRequest* m_requests[k_nodeCount];
    fiAsyncReadWorker m_worker;
    alignas(16) uint8_t m_scratch[fiInflate_ScratchCapacity];   // inflating here while the job system is stopped
};

namespace
{
// ---------------------------------------------------------------------------
// Failures

void fiReader_Fail(fiAsyncRequest* request, const char* format, ...) __attribute__((format(printf, 2, 3)));

void fiReader_Fail(fiAsyncRequest* request, const char* format, ...)
{
    char message[256];
    va_list args;
    va_start(args, format);
    crCStr_FormatV(message, sizeof(message), format, args);
    va_end(args);
    crLog_Error("fiAsync - request %u failed: %s\n", request->m_id.load(std::memory_order_relaxed), message);
    request->m_error.store(1, std::memory_order_release);
}

// ---------------------------------------------------------------------------
// Staging buffers

void fiReader_RetireBuffer(fiStagingBuffer& b)
{
    fiAsyncRequest* owner = b.m_owner;
    if (b.m_pending > 0 && owner != nullptr)
    {
        const int32_t outstanding = owner->m_outstanding.load(std::memory_order_relaxed);
        if (b.m_pending == outstanding)
            fiAccessStats_Finished(owner->m_id.load(std::memory_order_relaxed));
        // Nothing of the request is touched after this: a count of 0 hands it back.
        owner->m_outstanding.store(outstanding - b.m_pending, std::memory_order_release);
    }
    b.m_pending = 0;
    b.m_owner = nullptr;
    b.m_handle = JobHandle{};
}

// Retires the buffers whose jobs are done; true when one still has blocks pending.
bool fiReader_PollBuffers(fiAsyncReader& r)
{
    bool pending = false;
    for (fiStagingBuffer& b : r.m_worker.m_buffers)
    {
        if (b.m_pending > 0 && b.m_handle.IsComplete())
            fiReader_RetireBuffer(b);
        pending = pending || b.m_pending > 0;
    }
    return pending;
}

void fiReader_WaitForBuffer(fiStagingBuffer& b)
{
    if (b.m_pending == 0)
        return;
    // Sleeps until the buffer's last job has run: the processors stay with the workers.
    b.m_handle.Wait();
    fiReader_RetireBuffer(b);
}

fiStagingBuffer& fiReader_TakeBuffer(fiAsyncReader& r)
{
    fiStagingBuffer& b = r.m_worker.m_buffers[r.m_worker.m_next];
    r.m_worker.m_next = (r.m_worker.m_next + 1) % k_stagingBuffers;
    fiReader_WaitForBuffer(b);
    return b;
}

// ---------------------------------------------------------------------------
// Ordered lists

uint64_t fiReader_Offset(const fiAsyncRequest* request)
{
    return request->m_parts[0].m_offset;
}

void fiReader_Insert(fiAsyncReader& r, fiAsyncRequest* request)
{
    uint8_t* link = request->m_parts[0].m_size != -1 ? &r.m_partialHead : &r.m_wholeHead;
    const uint64_t offset = fiReader_Offset(request);
    while (*link != k_endOfList && !(offset < fiReader_Offset(r.m_requests[*link])))
        link = &r.m_links[*link];
    if (r.m_freeCount == 0)
    {
        crLog_Fatal("fiAsync - more requests queued than the reader can hold (%d)", k_nodeCount);
        return;
    }
    const uint8_t node = r.m_freeNodes[--r.m_freeCount];
    r.m_requests[node] = request;
    r.m_links[node] = *link;
    *link = node;
    // The request at the cursor stays the next one; the new one waits for the next pass.
    if (link == r.m_cursor)
        r.m_cursor = &r.m_links[node];
}

void fiReader_InsertEvents(fiAsyncReader& r, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        fiAsyncRequest* request;
        std::memcpy(&request, &r.m_events[i].data[0], sizeof(request));
        if (request == nullptr)
            r.m_running = false;
        else
            fiReader_Insert(r, request);
    }
}

// ---------------------------------------------------------------------------
// Reading

struct fiChunkSource
{
    void* m_handle = nullptr;
    bool m_opened = false;      // a loose chunk file, closed after the request
};

const char* fiReader_RequestName(const fiAsyncRequest* request)
{
    const fiAsyncLoader& a = g_fiAsync;
    if (a.m_names == nullptr)
        return "";
    const uint32_t slot = request->m_id.load(std::memory_order_relaxed) & ((1u << a.m_idShift) - 1);
    return a.m_names + static_cast<size_t>(slot - 1) * fiMaxPath;
}

bool fiReader_OpenChunkSource(fiAsyncRequest* request, fiChunkSource& source)
{
    fiAsyncLoader& a = g_fiAsync;
    const fiTocEntry* entry = request->m_entry;
    if (entry->m_bigFile == fiCacheBigFile)
    {
        fiReader_Fail(request, "the chunk lies in the cache file, which is not open");
        return false;
    }
    const fiBigFileSlot* slot =
        entry->m_bigFile >= 0 && entry->m_bigFile < fiMaxBigFiles ? &a.m_bigFiles.m_slots[entry->m_bigFile] : nullptr;
    if (slot == nullptr || slot->m_handle == nullptr)
    {
        crLog_Fatal("Big file '%d' not registerd", entry->m_bigFile);
        return false;
    }
    if (a.m_chunkSource == fiChunkSource_BigFiles)
    {
        if (a.m_ops->m_seek(slot->m_handle, static_cast<int64_t>(entry->m_offset) * fiWadAlignment, 0) != 0)
        {
            fiReader_Fail(request, "cannot seek big file %d to %llu", entry->m_bigFile,
                          static_cast<unsigned long long>(entry->m_offset) * fiWadAlignment);
            return false;
        }
        source.m_handle = slot->m_handle;
        return true;
    }

    // Loose chunk file: "<big-file name>/<chunk name>" with its 32-byte header.
    const char* bigName = static_cast<const char*>(slot->m_handle);
    const int length = static_cast<uint8_t>(bigName[-1]);
    char name[fiMaxPath];
    char platformPath[fiMaxPath];
    if (crCStr_Format(name, sizeof(name), "%.*s/%s", length, bigName, fiReader_RequestName(request)) < 0 ||
        !fiMakePlatformPath(name, platformPath))
    {
        fiReader_Fail(request, "the chunk file name of '%s' is too long", fiReader_RequestName(request));
        return false;
    }
    // The file may have gone since the table was mounted (the asset server rewrites the folder):
    // an I/O failure of this request like a failed read, not a fatal error on this thread, which
    // would leave the request pending.
    void* file = a.m_ops->m_open(platformPath, fiOpen_Existing, fiKind_Read);
    if (file == nullptr)
    {
        fiReader_Fail(request, "Chunk not found (%s)", platformPath);
        return false;
    }
    fiChunkFileHeader header;
    if (a.m_ops->m_read(file, &header, sizeof(header)) != sizeof(header))
    {
        a.m_ops->m_close(file);
        fiReader_Fail(request, "the chunk file '%s' is shorter than its header", platformPath);
        return false;
    }
    if (header.m_words[2] != entry->m_size0 || header.m_words[5] != entry->m_size1)
    {
        a.m_ops->m_close(file);
        crLog_Fatal("Entry in chunks.toc.w32 does not match chunk header (%s)", platformPath);
        return false;
    }
    source.m_handle = file;
    source.m_opened = true;
    return true;
}

bool fiReader_ReadBytes(fiAsyncRequest* request, void* handle, void* destination, size_t length)
{
    const size_t got = g_fiAsync.m_ops->m_read(handle, destination, length);
    if (got == length)
        return true;
    fiReader_Fail(request, "read %zu of %zu bytes", got, length);
    return false;
}

uint32_t fiReader_Get32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

uint16_t fiReader_Get16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

size_t fiReader_Align(size_t value)
{
    return (value + fiAsync_BlockAlignment - 1) & ~static_cast<size_t>(fiAsync_BlockAlignment - 1);
}

// Hands one block to a decompression job (or inflates it here while the job system is stopped).
void fiReader_IssueBlock(fiAsyncReader& r, fiStagingBuffer& b, fiAsyncRequest* request, const uint8_t* source,
                         uint8_t* destination, uint32_t packedLength, uint32_t outputLength)
{
    g_fiAsync.m_blocks.fetch_add(1, std::memory_order_relaxed);
    if (!JobSystem_IsStarted())
    {
        if (packedLength == outputLength)
            std::memcpy(destination, source, outputLength);
        else if (!fiInflateBlock(destination, outputLength, source, packedLength, r.m_scratch, sizeof(r.m_scratch)))
            request->m_error.store(1, std::memory_order_release);
        return;
    }
    JobPool& pool = r.m_worker.m_pool;
    Job* job = pool.AddJob(JobType_Get(JobTypeId_DecompressionJob), &b.m_handle);
    job->SetScratchSize(fiAsync_JobScratchSize);
    job->SetPointer(Job_InputWord, source);
    job->SetPointer(Job_OutputWord, destination);
    job->SetWord(Job_ScalarWord, packedLength);
    job->SetWord(Job_ScalarWord + 1, outputLength);
    // A block that does not inflate fails its request.
    job->SetPointer(DecompressionJob_FailureCountWord, &request->m_error);
    pool.KickJob(job);
}

// Reads a compressed sub-chunk of size bytes whose first piece has firstPiece bytes.
void fiReader_CompressedRead(fiAsyncReader& r, fiAsyncRequest* request, void* handle, uint8_t* destination,
                             uint32_t size, uint32_t firstPiece)
{
    if (firstPiece < 4 || firstPiece > fiAsync_MaxFirstPieceSize)
    {
        fiReader_Fail(request, "first piece of %u bytes (4 ... %d are possible)", firstPiece,
                      static_cast<int>(fiAsync_MaxFirstPieceSize));
        return;
    }
    fiStagingBuffer* b = &fiReader_TakeBuffer(r);
    if (!fiReader_ReadBytes(request, handle, b->m_data, firstPiece))
        return;

    // The header stays in the first buffer: later pieces land behind its room there.
    const uint8_t* header = b->m_data;
    const uint64_t blocks = (static_cast<uint64_t>(size) + fiAsync_BlockSize - 1) / fiAsync_BlockSize;
    const uint64_t words = fiReader_Get32(header);
    const uint64_t headerBytes = 4 * words + 2 * blocks;
    if (words == 0 || headerBytes > firstPiece || fiReader_Align(headerBytes) > fiAsync_PieceHeaderSize)
    {
        fiReader_Fail(request, "bad piece header: %llu words and %llu block lengths in a first piece of %u bytes",
                      static_cast<unsigned long long>(words), static_cast<unsigned long long>(blocks), firstPiece);
        return;
    }
    const uint8_t* lengths = header + 4 * words;

    request->m_outstanding.fetch_add(static_cast<int32_t>(blocks), std::memory_order_relaxed);
    b->m_owner = request;
    const uint8_t* piece = b->m_data;
    size_t pieceEnd = firstPiece;
    size_t cursor = fiReader_Align(headerBytes);
    uint64_t nextPiece = 1;
    uint64_t issued = 0;
    for (; issued < blocks; ++issued)
    {
        if (cursor == pieceEnd)
        {
            if (nextPiece >= words)
            {
                fiReader_Fail(request, "the %llu pieces end before block %llu of %llu",
                              static_cast<unsigned long long>(words), static_cast<unsigned long long>(issued),
                              static_cast<unsigned long long>(blocks));
                break;
            }
            const uint32_t length = fiReader_Get32(header + 4 * nextPiece);
            ++nextPiece;
            if (length == 0 || length > fiAsync_MaxPieceSize)
            {
                fiReader_Fail(request, "piece %llu has %u bytes (1 ... %d are possible)",
                              static_cast<unsigned long long>(nextPiece - 1), length,
                              static_cast<int>(fiAsync_MaxPieceSize));
                break;
            }
            b = &fiReader_TakeBuffer(r);
            if (!fiReader_ReadBytes(request, handle, b->m_data + fiAsync_PieceHeaderSize, length))
                break;
            b->m_owner = request;
            piece = b->m_data + fiAsync_PieceHeaderSize;
            pieceEnd = length;
            cursor = 0;
        }
        const bool last = issued + 1 == blocks;
        const uint32_t tail = size % fiAsync_BlockSize;
        const uint32_t output = last && tail != 0 ? tail : static_cast<uint32_t>(fiAsync_BlockSize);
        const uint16_t table = fiReader_Get16(lengths + 2 * issued);
        const uint32_t packed = table != 0 ? table : output;
        if (cursor > pieceEnd || packed > pieceEnd - cursor)
        {
            fiReader_Fail(request, "block %llu (%u bytes) runs past the end of its piece",
                          static_cast<unsigned long long>(issued), packed);
            break;
        }
        ++b->m_pending;
        if (destination != nullptr)
            fiReader_IssueBlock(r, *b, request, piece + cursor, destination + issued * fiAsync_BlockSize, packed, output);
        cursor += fiReader_Align(packed);
    }
    if (issued < blocks)
    {
        // Blocks never handed out will never be retired.
        request->m_outstanding.fetch_sub(static_cast<int32_t>(blocks - issued), std::memory_order_relaxed);
        return;
    }
    if (cursor != pieceEnd || nextPiece != words)
        fiReader_Fail(request, "the pieces do not end with the last block (%llu of %llu pieces read)",
                      static_cast<unsigned long long>(nextPiece), static_cast<unsigned long long>(words));
}

void fiReader_ReadPart(fiAsyncReader& r, fiAsyncRequest* request, void* handle, bool loose, int32_t index)
{
    const fiTocEntry* entry = request->m_entry;
    const fiAsyncRequestPart& part = request->m_parts[index];
    const uint32_t size = index == 0 ? entry->m_size0 : entry->m_size1;
    const uint32_t firstPiece = index == 0 ? entry->m_firstPiece0 : entry->m_firstPiece1;
    uint8_t* destination = static_cast<uint8_t*>(part.m_destination);
    const fiPlatformOps& ops = *g_fiAsync.m_ops;
    if (part.m_size == 0)
        return;
    if (firstPiece != 0)
    {
        // Only whole: fiAsync_CheckParts refused a part of it.
        fiReader_CompressedRead(r, request, handle, destination, size, firstPiece);
        return;
    }
    if (size == 0)
        return;
    if (part.m_size == -1)
    {
        if (destination != nullptr)
            fiReader_ReadBytes(request, handle, destination, size);
        else if (ops.m_seek(handle, size, 1) != 0)
            fiReader_Fail(request, "cannot skip %u bytes", size);
        return;
    }

    // The request's parts were placed inside their sub-chunks before the first was read.
    const uint32_t wanted = static_cast<uint32_t>(part.m_size);
    const int32_t seek = ops.m_seek(handle, static_cast<int64_t>(part.m_offset), 1);
    const size_t got = seek == 0 ? ops.m_read(handle, destination, wanted) : 0;
    if (got == wanted)
        return;
    if (loose)
        crLog_Error("File caching error in fiRead file %s, Seek return %d, Got %d bytes, Expected %d bytes\n",
                    fiReader_RequestName(request), seek, static_cast<int>(got), static_cast<int>(wanted));
    fiReader_Fail(request, "read %zu of %u bytes at offset %llu", got, wanted,
                  static_cast<unsigned long long>(part.m_offset));
}

void fiReader_ReadRequest(fiAsyncReader& r, fiAsyncRequest* request, void* handle, bool loose)
{
    const uint32_t id = request->m_id.load(std::memory_order_relaxed);
    fiAccessStats_Started(id);
    // The table of contents may have been loaded again since the request was made.
    char why[200];
    if (!fiAsync_CheckParts(*request->m_entry, request->m_parts, why, sizeof(why)))
        fiReader_Fail(request, "%s", why);
    else
        fiReader_ReadPart(r, request, handle, loose, 0);
    if (request->m_error.load(std::memory_order_relaxed) == 0)
        fiReader_ReadPart(r, request, handle, loose, 1);
    const int32_t outstanding = request->m_outstanding.load(std::memory_order_relaxed);
    if (outstanding == 1)
        fiAccessStats_Finished(id);
    request->m_outstanding.store(outstanding - 1, std::memory_order_release);
}

// Serves the request at a list link and unlinks it (the link then names the next request).
void fiReader_Process(fiAsyncReader& r, uint8_t* link)
{
    const uint8_t node = *link;
    fiAsyncRequest* request = r.m_requests[node];
    fiChunkSource source;
    // A queued request that a status query has given up (after an I/O error) is not read.
    int32_t queued = -1;
    if (request->m_outstanding.compare_exchange_strong(queued, 1, std::memory_order_acq_rel))
    {
        if (fiReader_OpenChunkSource(request, source))
        {
            fiReader_ReadRequest(r, request, source.m_handle, g_fiAsync.m_chunkSource == fiChunkSource_LooseFiles);
            if (source.m_opened)
                g_fiAsync.m_ops->m_close(source.m_handle);
        }
        else
        {
            request->m_outstanding.store(0, std::memory_order_release);
        }
    }
    *link = r.m_links[node];
    r.m_freeNodes[r.m_freeCount++] = node;

    fiReader_PollBuffers(r);
    fiReader_InsertEvents(r, syEventQueue_TryReceive(g_fiAsync.m_queue, r.m_events, k_receiveBufferEvents));
}

// Takes queued events: waits for one unless staging buffers still have blocks pending, in which
// case it keeps retiring them while it looks for events.
int32_t fiReader_Receive(fiAsyncReader& r)
{
    fiAsyncLoader& a = g_fiAsync;
    for (;;)
    {
        syMutex_Lock(a.m_fileLock);
        const bool pending = fiReader_PollBuffers(r);
        // The buffer filled first finishes first.
        JobHandle oldest;
        for (int32_t i = 0; i < k_stagingBuffers && oldest.tracker == nullptr; ++i)
        {
            const fiStagingBuffer& b = r.m_worker.m_buffers[(r.m_worker.m_next + i) % k_stagingBuffers];
            if (b.m_pending > 0)
                oldest = b.m_handle;
        }
        syMutex_Unlock(a.m_fileLock);
        if (!pending)
            return syEventQueue_Receive(a.m_queue, r.m_events, k_receiveBufferEvents);
        const int32_t count = syEventQueue_TryReceive(a.m_queue, r.m_events, k_receiveBufferEvents);
        if (count > 0)
            return count;
        // A request's end is seen as soon as its last blocks are in; a new request waits a
        // millisecond at most.
        oldest.WaitFor(1);
    }
}

void fiReader_Serve(fiAsyncReader& r)
{
    fiAsyncLoader& a = g_fiAsync;
    while ((r.m_partialHead != k_endOfList || r.m_wholeHead != k_endOfList) && !a.m_ioError.load())
    {
        while (r.m_partialHead != k_endOfList && !a.m_ioError.load())
        {
            syMutex_Lock(a.m_fileLock);
            fiReader_Process(r, &r.m_partialHead);
            syMutex_Unlock(a.m_fileLock);
        }
        if (*r.m_cursor == k_endOfList)
            r.m_cursor = &r.m_wholeHead;
        if (*r.m_cursor != k_endOfList && !a.m_ioError.load())
        {
            syMutex_Lock(a.m_fileLock);
            fiReader_Process(r, r.m_cursor);
            syMutex_Unlock(a.m_fileLock);
        }
        if (!r.m_running)
            return;
    }
}

uint64_t fiReader_ThreadMain(uint64_t)
{
    t_loaderThread = true;
    fiAsyncLoader& a = g_fiAsync;
    fiAsyncReader& r = *a.m_reader;
    // After an I/O error the thread serves nothing more (fiReader_Serve stops) but keeps retiring
    // the staging buffers of jobs in flight until it is stopped or the loader is reset.
    while (r.m_running)
    {
        fiReader_InsertEvents(r, fiReader_Receive(r));
        if (!r.m_running)
            break;
        fiReader_Serve(r);
    }
    // No job may still write into a destination once the thread is gone.
    syMutex_Lock(a.m_fileLock);
    for (fiStagingBuffer& b : r.m_worker.m_buffers)
        fiReader_WaitForBuffer(b);
    syMutex_Unlock(a.m_fileLock);
    a.m_readerStopped.store(true, std::memory_order_release);
    return 0;
}
}

// ---------------------------------------------------------------------------

void fiAsyncReader_Start()
{
    fiAsyncLoader& a = g_fiAsync;
    // Room for a request in every slot and the stop event: a sender never waits for a reader
    // that has stopped.
    a.m_queue = syEventQueue_Create("Uncached Async Requests", a.m_maxRequests + 2);
    a.m_reader = new fiAsyncReader();
    fiAsyncReader& r = *a.m_reader;
    for (int32_t i = 0; i < k_nodeCount; ++i)
        r.m_freeNodes[i] = static_cast<uint8_t>(k_nodeCount - 1 - i);
    r.m_freeCount = k_nodeCount;
    a.m_readerStopped.store(false, std::memory_order_release);
    a.m_thread = syThread_NewDefault(fiReader_ThreadMain, 0, 0, -1, "Uncached Async");
}

void fiAsyncReader_Halt()
{
    fiAsyncLoader& a = g_fiAsync;
    if (a.m_thread == nullptr || a.m_reader == nullptr)
        return;
    // The thread waits for its jobs before it ends; what it left queued is dropped.
    fiAsyncReader_Push(nullptr);
    syThread_Destroy(a.m_thread);
    a.m_thread = nullptr;
    fiAsyncReader& r = *a.m_reader;
    while (syEventQueue_TryReceive(a.m_queue, r.m_events, k_receiveBufferEvents) > 0)
    {
    }
    r.m_running = true;
    r.m_partialHead = k_endOfList;
    r.m_wholeHead = k_endOfList;
    r.m_cursor = &r.m_wholeHead;
    for (int32_t i = 0; i < k_nodeCount; ++i)
        r.m_freeNodes[i] = static_cast<uint8_t>(k_nodeCount - 1 - i);
    r.m_freeCount = k_nodeCount;
    r.m_worker.m_next = 0;
}

void fiAsyncReader_Resume()
{
    fiAsyncLoader& a = g_fiAsync;
    if (a.m_thread != nullptr || a.m_reader == nullptr)
        return;
    a.m_readerStopped.store(false, std::memory_order_release);
    a.m_thread = syThread_NewDefault(fiReader_ThreadMain, 0, 0, -1, "Uncached Async");
}

void fiAsyncReader_Stop()
{
    fiAsyncLoader& a = g_fiAsync;
    if (a.m_thread != nullptr)
    {
        fiAsyncReader_Push(nullptr);
        syThread_Destroy(a.m_thread);
        a.m_thread = nullptr;
    }
    a.m_readerStopped.store(true, std::memory_order_release);
    if (a.m_queue != nullptr)
        syEventQueue_Destroy(a.m_queue);
    a.m_queue = nullptr;
    delete a.m_reader;
    a.m_reader = nullptr;
}

void fiAsyncReader_Push(fiAsyncRequest* request)
{
    syQueueEvent event;
    std::memset(&event, 0, sizeof(event));
    std::memcpy(&event.data[0], &request, sizeof(request));
    syEventQueue_PushBack(g_fiAsync.m_queue, &event);
}

bool fiAsync_IsLoaderThread()
{
    return t_loaderThread;
}
