#include "FileIO/FI_Async.h"

#include "FileIO/FI_AsyncInternal.h"
#include "SY_Mutex.h"
#include "SY_Thread.h"
#include "Utility/CR_CStr.h"

#include <cstring>
#include <new>

fiAsyncLoader g_fiAsync;

void fiAsync_Startup(int32_t mode, int32_t chunkSource, int32_t maxRequests, fiPlatformOps* operations,
                     const char* projectName, int32_t tocSizeBytes)
{
    fiAsyncLoader& a = g_fiAsync;
    a.m_started = true;
    a.m_mode = mode;
    a.m_chunkSource = chunkSource;
    a.m_maxRequests = maxRequests;
    a.m_ops = operations;
    a.m_ioError.store(false);
    a.m_ioErrorCallback = nullptr;
    a.m_ioErrorCallbackRan = false;
    a.m_chunkCount = 0;
    a.m_bigFileCount = 0;
    a.m_seed = 0;
    a.m_version = 0;
    a.m_tocPath[0] = '\0';
    std::memset(&a.m_bigFiles, 0, sizeof(a.m_bigFiles));
    a.m_tocBuffer = nullptr;
    a.m_tocCapacity = 0;
    a.m_fileLock = nullptr;
    crCStr_Copy(a.m_projectName, projectName != nullptr ? projectName : "", sizeof(a.m_projectName));
    if (chunkSource == fiChunkSource_None)
        return;

    a.m_fileLock = syMutex_Create();
    a.m_tocCapacity = tocSizeBytes > 0 ? tocSizeBytes : 0;
    a.m_tocBuffer = a.m_tocCapacity > 0 ? new (std::nothrow) uint8_t[a.m_tocCapacity] : nullptr;
    if (a.m_tocBuffer == nullptr)
        a.m_tocCapacity = 0;
}

void fiAsync_Shutdown()
{
    fiAsyncLoader& a = g_fiAsync;
    if (!a.m_started)
        return;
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
    a.m_tocCapacity = 0;
    a.m_chunkCount = 0;
    a.m_bigFileCount = 0;
    if (a.m_fileLock != nullptr)
        syMutex_Destroy(a.m_fileLock);
    a.m_fileLock = nullptr;
    a.m_chunkSource = fiChunkSource_None;
    a.m_started = false;
}

int32_t fiAsync_GetChunkSource()
{
    return g_fiAsync.m_chunkSource;
}

void fiAsync_SetIOError()
{
    fiAsyncLoader& a = g_fiAsync;
    a.m_ioError.store(true);
    if (a.m_ioErrorCallback != nullptr && !a.m_ioErrorCallbackRan && syThread_IsMainThread())
    {
        a.m_ioErrorCallbackRan = true;
        a.m_ioErrorCallback();
    }
}

bool fiAsync_IsIOError()
{
    return g_fiAsync.m_ioError.load();
}

void fiAsync_SetIOErrorCallback(void (*callback)())
{
    g_fiAsync.m_ioErrorCallback = callback;
    g_fiAsync.m_ioErrorCallbackRan = false;
}

bool fiAsync_IsLoaderThread()
{
    // True only on the "Uncached Async" thread, which this loader does not start.
    return false;
}
