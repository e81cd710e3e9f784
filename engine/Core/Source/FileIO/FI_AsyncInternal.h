#pragma once
// Chunk loader state shared by the requests, the reader thread and the table-of-contents reader.

#include "Containers/UTL_RecordSet.h"
#include "FileIO/FI_Async.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_TableOfContents.h"
#include "FileIO/FI_Wad.h"

#include <atomic>

struct syMutex;
struct syThread;
struct syEventQueue;
struct fiAsyncReader;

struct fiAsyncLoader
{
    bool m_started;
    int32_t m_mode;
    int32_t m_chunkSource;      // 0: the loader is off
    int32_t m_maxRequests;
    fiPlatformOps* m_ops;
    char m_projectName[32];
    syMutex* m_fileLock;        // every use of the operations, the TOC and the big files
    syMutex* m_requestLock;     // slots, ids, the free stack and the active list

    // The loaded table of contents: everything after its header.
    uint8_t* m_tocBuffer;
    int32_t m_tocCapacity;
    uint32_t m_chunkCount;
    fiKeyIndex m_tocKeyIndex; // over the chunk entries of the loaded table
    uint32_t m_bigFileCount;
    uint32_t m_seed;
    uint8_t m_version;
    char m_tocPath[fiMaxPath];  // loose chunk files only, for reloading

    fiBigFileTable m_bigFiles;

    // Requests.
    fiAsyncRequest* m_requests;   // slot s is m_requests[s - 1]
    // Over m_requests: the requests not yet retired first, then the free ones.
    utlRecordSet<fiAsyncRequest> m_slots;
    uint32_t m_serial;
    uint32_t m_idShift;
    char* m_names;                // loose chunk files: the chunk name of each slot (fiMaxPath each)

    // The reader thread.
    syThread* m_thread;
    syEventQueue* m_queue;
    fiAsyncReader* m_reader;
    std::atomic<bool> m_readerStopped;   // the thread touches no request any more
    std::atomic<uint64_t> m_blocks;      // compressed blocks handed out

    // The cache file (configured only; no cache file handle is ever opened).
    char m_cachePath[fiMaxPath];
    uint64_t m_cacheLimit;

    std::atomic<bool> m_ioError;
    bool m_takenBack;                    // a queued request was taken back (under the request lock)
    void (*m_ioErrorCallback)();
    bool m_ioErrorCallbackRan;
};

extern fiAsyncLoader g_fiAsync;

// The request record of an id's slot; null for an id no slot can have.
fiAsyncRequest* fiAsync_GetRequestRecord(uint32_t id);

// True when the loader will not touch the request's destinations any more: it is complete,
// retired, or the reader thread has stopped.
bool fiAsync_IsRequestSettled(uint32_t id);

// Whether the reader can serve the parts of a partial request from the chunk's stored bytes
// (sub-chunk 0, then sub-chunk 1 back to back). Each part is read from where the previous read
// ended, after a seek by its offset; a part of 0 bytes, or one on an empty sub-chunk, reads nothing
// and moves nothing. Each part must lie inside its own stored sub-chunk. A whole request (sizes -1)
// always passes. On false, why (size bytes) says what is wrong.
bool fiAsync_CheckParts(const fiTocEntry& entry, const fiAsyncRequestPart parts[2], char* why, size_t size);

// The reader thread (FI_AsyncReader.cpp).
void fiAsyncReader_Start();
void fiAsyncReader_Stop();
// Ends the thread (after its jobs) and drops what it left queued, keeping the reader's buffers;
// Resume starts a new thread on them.
void fiAsyncReader_Halt();
void fiAsyncReader_Resume();
void fiAsyncReader_Push(fiAsyncRequest* request);
