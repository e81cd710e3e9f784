#include "FileIO/FI_MemoryFile.h"

#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

#include <cstring>

namespace
{
struct fiMemoryFileState
{
    int32_t m_capacity;
    int32_t m_count;
    fiMemoryFile* m_records;
    fiMemoryFile** m_list;   // the first m_count entries are in use
};

fiMemoryFileState s_memoryFiles;
}

void fiMemoryFile_Startup(int32_t count)
{
    fiMemoryFileState& s = s_memoryFiles;
    s.m_capacity = count > 0 ? count : 0;
    s.m_count = 0;
    s.m_records = s.m_capacity > 0 ? new fiMemoryFile[s.m_capacity] : nullptr;
    s.m_list = s.m_capacity > 0 ? new fiMemoryFile*[s.m_capacity] : nullptr;
    for (int32_t i = 0; i < s.m_capacity; ++i)
        s.m_list[i] = &s.m_records[i];
}

void fiMemoryFile_Shutdown()
{
    fiMemoryFileState& s = s_memoryFiles;
    delete[] s.m_records;
    delete[] s.m_list;
    s = fiMemoryFileState();
}

void fiMemoryFile_Register(const char* name, void* data, uint32_t size)
{
    fiMemoryFileState& s = s_memoryFiles;
    if (s.m_count >= s.m_capacity)
    {
        crLog_Fatal("Max memory files reached");
        return;
    }
    fiMemoryFile* record = s.m_list[s.m_count++];
    crCStr_Copy(record->m_name, name != nullptr ? name : "", sizeof(record->m_name));
    record->m_size = size;
    record->m_data = static_cast<uint8_t*>(data);
    record->m_writtenLength = 0;
    record->m_openCount = 0;
}

int32_t fiMemoryFile_Find(const char* name)
{
    const fiMemoryFileState& s = s_memoryFiles;
    if (name == nullptr)
        return -1;
    for (int32_t i = 0; i < s.m_count; ++i)
    {
        if (crCStr_EqualNoCase(s.m_list[i]->m_name, name))
            return i;
    }
    return -1;
}

int32_t fiMemoryFile_Unregister(const char* name)
{
    fiMemoryFileState& s = s_memoryFiles;
    int32_t index = fiMemoryFile_Find(name);
    if (index < 0)
        return -1;
    fiMemoryFile* record = s.m_list[index];
    s.m_list[index] = s.m_list[s.m_count - 1];
    s.m_list[s.m_count - 1] = record;
    --s.m_count;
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
