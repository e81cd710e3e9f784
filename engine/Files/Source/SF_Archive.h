// The archive device: read-only files packed into one archive file and listed
// by the index "direct.bin" (a 32-bit count, then 108-byte entries: a
// 100-byte name, start and end offsets). Also whole-file loading.
#pragma once

#include "SF_FileFunctionTable.h"

#include <cstddef>
#include <cstdint>

constexpr uint32_t sfArchive_EntrySize = 108;
constexpr uint32_t sfArchive_NameSize = 100;
constexpr int32_t sfArchive_MaxArchives = 2;
constexpr int32_t sfArchive_MaxOpenFiles = 8;

// A device serving the files of the archive at path, read through baseDevice
// (or, with the text form "device:path", the device that name picks; the
// basic device when none). Null when the archive or its index cannot be read,
// when two archives exist already, or without the filename archive.
sfFileDevice* sfFileSystemArchive_Create(const char* path, sfFileDevice* baseDevice);

// Splits a name into path slot, extension slot and a name of at most 31
// characters; the slots are counted uses of the filename archive (slot 3 and
// slot 0 for no directory and no extension). False when a slot could not be taken.
bool sfFileSystemArchive_SplitName(const char* name, int32_t* pathSlot, int32_t* extensionSlot, char* shortName);

// Loads length bytes from start (length 0: to the end) into one allocation
// of the given alignment (free with mem_Free); size receives the bytes read.
void* sfLoadFileIntoAllocation(uint32_t* size, const char* path, uint32_t start, uint32_t length, uint32_t alignment);
void* sfLoadFileIntoAllocation_Aligned(uint32_t* size, const char* path, uint32_t start, uint32_t length);
