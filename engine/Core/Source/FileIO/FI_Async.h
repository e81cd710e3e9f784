#pragma once
// Chunk loader: asynchronous requests for named chunks of the table of contents, read on the
// "Uncached Async" thread and inflated by decompression jobs; the loaded table of contents, the
// big files, the file lock and the I/O error flag.

#include <atomic>
#include <cstdint>
#include <utility>

struct fiPlatformOps;
struct fiTocEntry;

enum
{
    fiAsync_MaxRequests = 127,          // request slots the reader's lists can hold
    fiAsync_BlockSize = 65536,          // output bytes of one compressed block
    fiAsync_PieceHeaderSize = 6144,     // room kept for the first piece's header
    fiAsync_MaxPieceSize = 262144,      // packed bytes of a following piece
    fiAsync_MaxFirstPieceSize = fiAsync_PieceHeaderSize + fiAsync_MaxPieceSize,
    fiAsync_BlockAlignment = 16,        // packed blocks are padded to this
    fiAsync_JobScratchSize = 81920,     // scratch each decompression job asks for
};

// One of the two sub-chunks of a request.
struct fiAsyncRequestPart
{
    void* m_destination;    // null: the bytes are read and dropped
    int32_t m_size;         // -1: the whole sub-chunk
    uint64_t m_offset;      // partial reads: from the position after the previous part
};

struct fiAsyncRequest
{
    std::atomic<uint32_t> m_id;           // slot | serial << shift; 0 when free
    std::atomic<int32_t> m_outstanding;   // -1 queued; >0 being read (1 + blocks pending); 0 complete
    const fiTocEntry* m_entry;
    std::atomic<uint8_t> m_cacheFlag;
    std::atomic<uint32_t> m_error;        // non-zero: the request failed (decompression jobs count into it)
    fiAsyncRequestPart m_parts[2];
};

void fiAsync_Startup(int32_t mode, int32_t chunkSource, int32_t maxRequests, fiPlatformOps* operations,
                     const char* projectName, int32_t tocSizeBytes);
void fiAsync_Shutdown();
// Puts a started loader back to how start-up left it, without starting it again: closes the big
// files, forgets the table of contents and every request, clears the I/O error flag and starts
// a new reader thread. Requests still queued are dropped (nothing writes their destinations
// afterwards); their ids are no longer valid.
void fiAsync_Reset();
int32_t fiAsync_GetChunkSource();

// Requests both sub-chunks of a chunk whole. Returns the request id, 0 when the chunk is missing
// (or no slot is free while the I/O error flag is up).
uint32_t fiAsync_RequestChunk(const char* name, void* destination0, void* destination1, uint8_t cacheFlag);
// Requests parts of the two sub-chunks: size -1 reads a sub-chunk whole, 0 nothing, otherwise
// size bytes at offset from the position the previous part left.
uint32_t fiAsync_RequestChunkParts(const char* name, void* destination0, uint64_t offset0, int32_t size0,
                                   void* destination1, uint64_t offset1, int32_t size1, uint8_t cacheFlag);
// 1 done (also once retired), 0 pending, -1 failed.
int32_t fiAsync_GetRequestStatus(uint32_t id);
// On: a status poll of a pending request waits until it is over, so that what a fixed-step run
// sees of its reads never hangs on how fast the reader thread ran. Off at start-up.
void fiAsync_SetWaitForRequests(bool wait);
// Retires finished requests; once a frame from fiSystem_Update.
void fiAsync_Update();
// (slots in use, slot count) after retiring.
std::pair<int32_t, int32_t> fiAsync_GetRequestCounts();
bool fiAsync_HasFreeRequest();
void fiAsync_DumpRequests();

void fiAsync_SetIOError();
bool fiAsync_IsIOError();
void fiAsync_SetIOErrorCallback(void (*callback)());
bool fiAsync_IsLoaderThread();

void fiAsync_SetCacheDirectory(const char* directory);
const char* fiAsync_GetCachePath();
void fiAsync_SetCacheLimit(uint64_t bytes);

// Compressed blocks handed to decompression jobs (or inflated on the loader thread while the job
// system is stopped) since start-up.
uint64_t fiAsync_GetDecompressedBlockCount();
