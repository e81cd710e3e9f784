#pragma once
// Memory files: blocks registered under a file name; fiOpen serves them before any other source.

#include <cstdint>

struct fiMemoryFile
{
    char m_name[260];
    uint32_t m_size;
    uint8_t* m_data;            // owned by whoever registered it
    uint64_t m_writtenLength;   // highest position written through a handle since the last open
    int32_t m_openCount;
};

void fiMemoryFile_Startup(int32_t count);
void fiMemoryFile_Shutdown();

void fiMemoryFile_Register(const char* name, void* data, uint32_t size);
int32_t fiMemoryFile_Find(const char* name);
int32_t fiMemoryFile_Unregister(const char* name);
fiMemoryFile* fiMemoryFile_Get(const char* name);
void* fiMemoryFile_GetData(const char* name);
bool fiMemoryFile_IsOpen(const char* name);
uint64_t fiMemoryFile_GetWrittenLength(const char* name);

void fiMemoryFile_AddOpen(fiMemoryFile* file);
void fiMemoryFile_RemoveOpen(fiMemoryFile* file);
