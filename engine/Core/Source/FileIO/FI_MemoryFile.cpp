/*
 * Keeps a set of records that tie a file name to a block of memory owned by whoever registered it.
 * Every lookup goes through one linear search by name, while the open count and written length
 * describe use through handles. Startup gives the set its size, so it comes before the first
 * registration.
 */
#include "FileIO/FI_MemoryFile.h"
#include "Containers/UTL_RecordSet.h"

#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

#include <cstring>

namespace
{
utlRecordSet<fiMemoryFile> s_memoryFiles;
}

void fiMemoryFile_Startup(int32_t count)
{
    s_memoryFiles.Startup(count);
}

void fiMemoryFile_Shutdown()
{
    s_memoryFiles.Shutdown();
}

// Stores the pointer without copying the block, so the block must outlive the record. No search is
// made for an existing name: registering one twice takes two records.
void fiMemoryFile_Register(const char* name, void* data, uint32_t size)
{
    utlRecordSet<fiMemoryFile>& s = s_memoryFiles;
    fiMemoryFile* record = s.Take();
    if (record == nullptr)
    {
        crLog_Fatal("Max memory files reached");
        return;
    }
    crCStr_Copy(record->m_name, name != nullptr ? name : "", sizeof(record->m_name));
    record->m_size = size;
    record->m_data = static_cast<uint8_t*>(data);
    record->m_writtenLength = 0;
    record->m_openCount = 0;
}

// Returns the index of the first match in list order, or -1 for a null or unknown name.
int32_t fiMemoryFile_Find(const char* name)
{
    const utlRecordSet<fiMemoryFile>& s = s_memoryFiles;
    if (name == nullptr)
        return -1;
    for (int32_t i = 0; i < s.m_count; ++i)
    {
        if (crCStr_EqualNoCase(s.m_list[i]->m_name, name))
            return i;
    }
    return -1;
}

// The returned index only tells whether a record was found, since that record is already released.
int32_t fiMemoryFile_Unregister(const char* name)
{
    int32_t index = fiMemoryFile_Find(name);
    if (index >= 0)
        s_memoryFiles.Release(index);
    return index;
}

fiMemoryFile* fiMemoryFile_Get(const char* name)
{
    int32_t index = fiMemoryFile_Find(name);
    return index >= 0 ? s_memoryFiles.m_list[index] : nullptr;
}

void* fiMemoryFile_GetData(const char* name)
{
    fiMemoryFile* record = fiMemoryFile_Get(name);
    return record != nullptr ? record->m_data : nullptr;
}

bool fiMemoryFile_IsOpen(const char* name)
{
    fiMemoryFile* record = fiMemoryFile_Get(name);
    return record != nullptr && record->m_openCount > 0;
}

uint64_t fiMemoryFile_GetWrittenLength(const char* name)
{
    fiMemoryFile* record = fiMemoryFile_Get(name);
    return record != nullptr ? record->m_writtenLength : 0;
}

void fiMemoryFile_AddOpen(fiMemoryFile* file)
{
    ++file->m_openCount;
}

void fiMemoryFile_RemoveOpen(fiMemoryFile* file)
{
    if (file->m_openCount > 0)
        --file->m_openCount;
}
