#pragma once
// State shared by the front end, the WAD reader and the memory files.

#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_Wad.h"

#include <atomic>

struct syMutex;
struct fiWadEntry;

struct fiSystemState
{
    bool m_started;
    int32_t m_mode;
    int32_t m_warnOutsideWads;
    char m_rootPath[fiMaxPath];
    syMutex* m_lock;

    // The open WAD.
    fiHandle* m_wadHandle;
    uint32_t m_wadEntryCount;
    fiWadEntry* m_wadEntries;
    fiKeyIndex m_wadKeyIndex;

    // Handle pool.
    int32_t m_poolCapacity;
    int32_t m_poolUsed;
    fiHandle* m_records;
    fiHandle** m_free;

    fiPlatformOps m_ops;
    std::atomic<uint32_t> m_openAttempts;
    const char* m_currentBlock;
    bool m_openingWad;
};

extern fiSystemState g_fiSystem;
