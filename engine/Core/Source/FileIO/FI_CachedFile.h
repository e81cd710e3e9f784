#pragma once
// Cached files: chunks fetched by the chunk loader and registered as memory files (the main part
// under the path, the video part under the path followed by "VRAM") once they arrive.

#include <cstdint>

struct fiCachedFileLoad
{
    char m_fileName[260];     // the path given to the request (without ".chunk")
    uint32_t m_mainSize;
    uint8_t* m_mainBuffer;
    uint32_t m_videoSize;
    uint8_t* m_videoBuffer;
    uint32_t m_requestId;
    bool m_failed;
};

void fiCachedFile_Startup(int32_t count);
void fiCachedFile_Shutdown();

// Requests the chunk "<path>.chunk" into buffers from the current pool; returns the request id.
// A chunk missing from the table of contents is fatal; a listed chunk of length zero is logged
// by name and its load fails (id 0, status -1 until it is released).
uint32_t fiCachedFile_Request(const char* path, uint8_t cacheFlag);
// -1 failed (or the loader's I/O error flag is up), 0 pending, 1 cached.
int32_t fiCachedFile_GetStatus(const char* path);
bool fiCachedFile_IsKnown(const char* path);
// Unregisters the memory files of path and frees their buffers; also drops a failed load of path
// once the loader has let go of its buffers.
void fiCachedFile_Release(const char* path);
// Registers the loads that finished; once a frame from fiSystem_Update.
void fiCachedFile_Update();
int32_t fiCachedFile_GetPendingCount();
// The loads that may be pending at once (more is fatal), and the pending ones not failed.
int32_t fiCachedFile_GetCapacity();
int32_t fiCachedFile_GetLoadingCount();
