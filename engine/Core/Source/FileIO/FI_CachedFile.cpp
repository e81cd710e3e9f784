/*
 * Loads chunk files in the background and publishes them as memory files. fiCachedFile_Request
 * allocates buffers and adds a record to s_cached, fiCachedFile_Update polls the loader and turns
 * each finished record into registered memory files, and fiCachedFile_Release unregisters and
 * frees them. A path is therefore first a pending record and later a memory file, and the status
 * queries look in that order. fiCachedFile_Startup has to run first, since it sets how many
 * records can be pending.
 */
#include "FileIO/FI_CachedFile.h"

#include "FileIO/FI_Async.h"
#include "FileIO/FI_AsyncInternal.h"
#include "FileIO/FI_MemoryFile.h"
#include "Containers/UTL_RecordSet.h"
#include "FileIO/FI_TableOfContents.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"
#include "Utility/EN_Environment.h"

#include <cstring>
#include <new>

namespace
{
// Pending loads.
utlRecordSet<fiCachedFileLoad> s_cached;

const char* const k_videoSuffix = "VRAM";

// Buffers of cached files: 16-byte aligned, from the caller's current pool.
uint8_t* fiCachedFile_Allocate(uint32_t size)
{
    // The nothrow form returns null when memory runs out, which fiCachedFile_Request checks for;
    // the matching delete must name the same alignment.
    return static_cast<uint8_t*>(::operator new[](size, std::align_val_t(16), std::nothrow));
}

void fiCachedFile_Free(void* buffer)
{
    if (buffer != nullptr)
        ::operator delete[](buffer, std::align_val_t(16));
}

bool fiCachedFile_VideoName(const char* path, char* out)
{
    return crCStr_Format(out, fiMaxPath, "%s%s", path, k_videoSuffix) >= 0;
}

// Names are compared byte for byte, so a different case or separator style does not find the
// record. Returns -1 when there is none.
int32_t fiCachedFile_FindPending(const char* path)
{
    const utlRecordSet<fiCachedFileLoad>& s = s_cached;
    for (int32_t i = 0; i < s.m_count; ++i)
    {
        if (std::strcmp(s.m_list[i]->m_fileName, path) == 0)
            return i;
    }
    return -1;
}

void fiCachedFile_RemovePending(int32_t index)
{
    s_cached.Release(index);
}

void fiCachedFile_ReleaseMemoryFile(const char* name)
{
    // The pointer is fetched while the name is still registered, because the buffer can no longer
    // be reached by name afterwards. It is freed only when the unregistering succeeded.
    void* data = fiMemoryFile_GetData(name);
    if (fiMemoryFile_Unregister(name) >= 0)
        fiCachedFile_Free(data);
}
}

void fiCachedFile_Startup(int32_t count)
{
    s_cached.Startup(count);
}

void fiCachedFile_Shutdown()
{
    utlRecordSet<fiCachedFileLoad>& s = s_cached;
    // The loader has stopped: nothing writes into pending buffers any more.
    for (int32_t i = 0; i < s.m_count; ++i)
    {
        // Covers failed loads too, as they keep their buffers until they are released. Buffers
        // already registered as memory files have no record here and are not touched.
        fiCachedFile_Free(s.m_list[i]->m_mainBuffer);
        fiCachedFile_Free(s.m_list[i]->m_videoBuffer);
    }
    s.Shutdown();
}

uint32_t fiCachedFile_Request(const char* path, uint8_t cacheFlag)
{
    utlRecordSet<fiCachedFileLoad>& s = s_cached;
    if (path == nullptr)
        path = "";
    char chunkName[fiMaxPath];
    const bool fits = crCStr_Format(chunkName, sizeof(chunkName), "%s.chunk", path) >= 0;
    const fiTocEntry* entry = fits ? fiAsync_FindChunk(chunkName) : nullptr;
    if (entry == nullptr)
    {
        crLog_Fatal("Trying to cache a non-existent file - %s", path);
        return 0;
    }
    const std::pair<uint32_t, uint32_t> sizes(entry->m_size0, entry->m_size1);
    // A listed chunk that holds nothing comes from damaged data, not from the caller: its load
    // fails by name (status -1 for this path only) and the game goes on.
    const bool empty = sizes.first == 0 && sizes.second == 0;
    if (empty)
        crLog_Error("fiCachedFile_Request - %s: its chunk is empty; the load fails\n", path);
    // Failed records count towards the capacity until they are released, so the full list is
    // logged before the fatal error.
    if (s.m_count >= s.m_capacity)
    {
        for (int32_t i = 0; i < s.m_count; ++i)
            crLog_Info("File %s is cached", s.m_list[i]->m_fileName);
        crLog_Info("Wanting to cache %s", path);
        crLog_Fatal("Max cache file load requests reached");
        return 0;
    }

    // The record is filled in the first slot past the end and m_count is raised only once the
    // buffers exist, so an early return leaves no half-made load for fiCachedFile_Update to find.
    fiCachedFileLoad* record = s.m_list[s.m_count];
    // Clearing leaves both buffers null, which is what a part of size zero keeps: with sizes 4096
    // and 0 only m_mainBuffer is allocated.
    std::memset(record, 0, sizeof(*record));
    crCStr_Copy(record->m_fileName, path, sizeof(record->m_fileName));
    record->m_mainSize = sizes.first;
    record->m_videoSize = sizes.second;
    if (empty)
    {
        // Request id 0: nothing is queued, so the failed record is settled and may be released.
        record->m_failed = true;
        ++s.m_count;
        return 0;
    }
    if (sizes.first != 0 && (record->m_mainBuffer = fiCachedFile_Allocate(sizes.first)) == nullptr)
    {
        crLog_Fatal("Not enough memory for caching of <%s>", path);
        return 0;
    }
    if (sizes.second != 0 && (record->m_videoBuffer = fiCachedFile_Allocate(sizes.second)) == nullptr)
    {
        fiCachedFile_Free(record->m_mainBuffer);
        crLog_Fatal("Not enough VRAM for caching of <%s>", path);
        return 0;
    }
    ++s.m_count;
    record->m_requestId = fiAsync_RequestChunk(chunkName, record->m_mainBuffer, record->m_videoBuffer, cacheFlag);
    record->m_failed = false;
    crLog_Trace("fileio", "fiCachedFile_Request - '%s': %u + %u bytes, request %u", path, sizes.first, sizes.second,
                record->m_requestId);
    return record->m_requestId;
}

void fiCachedFile_Update()
{
    utlRecordSet<fiCachedFileLoad>& s = s_cached;
    // Runs from the end because finished records are removed on the way; the indices still to
    // visit all lie below the removed one.
    for (int32_t i = s.m_count - 1; i >= 0; --i)
    {
        fiCachedFileLoad* record = s.m_list[i];
        if (record->m_failed)
            continue;
        const int32_t status = fiAsync_GetRequestStatus(record->m_requestId);
        if (status == 0)
            continue;
        if (status < 0)
        {
            // The record stays in the list with its buffers, so that fiCachedFile_GetStatus can
            // report -1 until fiCachedFile_Release or shut-down drops it.
            record->m_failed = true;
            continue;
        }
        if (record->m_mainSize != 0)
            fiMemoryFile_Register(record->m_fileName, record->m_mainBuffer, record->m_mainSize);
        if (record->m_videoSize != 0)
        {
            char videoName[fiMaxPath];
            if (fiCachedFile_VideoName(record->m_fileName, videoName))
                fiMemoryFile_Register(videoName, record->m_videoBuffer, record->m_videoSize);
        }
        // From here the memory files refer to the buffers, so only the record goes and the buffers
        // are not freed.
        fiCachedFile_RemovePending(i);
    }
}

int32_t fiCachedFile_GetStatus(const char* path)
{
    // The loader's error flag outranks everything else: while it is up, even a file that is
    // already cached reports -1.
    if (fiAsync_IsIOError())
        return -1;
    if (path == nullptr)
        path = "";
    const int32_t pending = fiCachedFile_FindPending(path);
    if (pending >= 0)
        return s_cached.m_list[pending]->m_failed ? -1 : 0;
    if (fiMemoryFile_Find(path) < 0)
    {
        // Asking for an unknown path is fatal, except during shut-down, when files may already
        // have been released; the answer is then 1.
        const enEnvironment* environment = enEnvironment_GetInstance();
        if (environment == nullptr || !environment->IsShuttingDown())
            crLog_Fatal("%s is not cached, and hasn't been requested to be cached", path);
    }
    return 1;
}

bool fiCachedFile_IsKnown(const char* path)
{
    if (path == nullptr)
        return false;
    return fiCachedFile_FindPending(path) >= 0 || fiMemoryFile_Find(path) >= 0;
}

void fiCachedFile_Release(const char* path)
{
    if (path == nullptr)
        return;
    fiCachedFile_ReleaseMemoryFile(path);
    char videoName[fiMaxPath];
    if (fiCachedFile_VideoName(path, videoName))
        fiCachedFile_ReleaseMemoryFile(videoName);

    // A failed load would otherwise hold its record and buffers until shut-down.
    const int32_t pending = fiCachedFile_FindPending(path);
    if (pending >= 0)
    {
        fiCachedFileLoad* record = s_cached.m_list[pending];
        // Buffers may be freed only after the loader has finished with them. A load that has not
        // failed is left alone here and still becomes a memory file later.
        if (record->m_failed && fiAsync_IsRequestSettled(record->m_requestId))
        {
            fiCachedFile_Free(record->m_mainBuffer);
            fiCachedFile_Free(record->m_videoBuffer);
            fiCachedFile_RemovePending(pending);
        }
    }
}

int32_t fiCachedFile_GetPendingCount()
{
    return s_cached.m_count;
}

int32_t fiCachedFile_GetCapacity()
{
    return s_cached.m_capacity;
}

int32_t fiCachedFile_GetLoadingCount()
{
    int32_t loading = 0;
    for (int32_t i = 0; i < s_cached.m_count; ++i)
        loading += s_cached.m_list[i]->m_failed ? 0 : 1;
    return loading;
}
