#pragma once
// File system front end: start-up, file handles, platform paths and name keys.

#include <cstddef>
#include <cstdint>

struct fiWadEntry;

enum
{
    fiMaxPath = 260,            // platform path buffers, terminator included
    fiReadAheadSize = 0x8000,   // read-ahead buffer of a handle (or the file size when smaller)
};

// fiStartupOptions::m_flags
enum : uint32_t
{
    fiStartupFlag_FileService = 1u << 0,   // connect to the asset server's file service
    fiStartupFlag_AccessStats = 1u << 1,   // collect file-access statistics
};

// fiStartupOptions::m_fileMode
enum
{
    fiFileMode_Local = 0,
    fiFileMode_Served = 1,
    fiFileMode_Disc = 2,
    fiFileMode_Synced = 3,
};

// fiStartupOptions::m_chunkSource
enum
{
    fiChunkSource_None = 0,
    fiChunkSource_LooseFiles = 1,
    fiChunkSource_BigFiles = 2,
};

// Creation modes of fiOpen.
enum
{
    fiCreate_New = 1,         // fails when the file exists
    fiCreate_Always = 2,      // truncates
    fiOpen_Existing = 3,
    fiOpen_Always = 4,
    fiTruncate_Existing = 5,
    fiOpen_Append = 6,        // open existing, positioned at the end
};

// Access kinds of fiOpen.
enum
{
    fiKind_Read = 1,
    fiKind_Write = 2,
    fiKind_ReadWrite = 3,
};

// fiHandle::m_flags
enum : uint32_t
{
    fiHandleFlag_Memory = 1u << 0,     // the buffer is the file's own memory
    fiHandleFlag_Writable = 1u << 1,   // opened for writing; may seek past the end
};

struct fiStartupOptions
{
    uint32_t m_flags;
    int32_t m_fileMode;
    int32_t m_maxOpenFiles;
    int32_t m_warnOutsideWads;
    int32_t m_maxAsyncRequests;
    int32_t m_chunkSource;
    int32_t m_maxAsyncStreams;
    const char* m_serverAddress;
    const char* m_projectName;
    int32_t m_maxMemoryFiles;
    int32_t m_maxCachedFiles;
    int32_t m_tocSizeBytes;
    int32_t m_reserved;
};

void fiStartupOptions_SetDefaults(fiStartupOptions* options);

// One open file. Records come from a fixed pool and are zeroed when taken.
struct fiHandle
{
    const fiWadEntry* m_wadEntry;   // set for a file inside the open WAD
    void* m_source;                 // platform handle, or the memory-file record
    uint64_t m_size;
    uint64_t m_platformPosition;    // inside a WAD: relative to the entry's data
    uint64_t m_position;
    uint64_t m_bufferStart;
    uint64_t m_bufferCapacity;
    uint64_t m_bufferedLength;
    uint8_t* m_buffer;
    uint32_t m_flags;
};

// Replaceable table of platform file operations (native files or the asset server's file service).
struct fiPlatformOps
{
    uint64_t (*m_getFileSize)(const char* path);                          // 0 when absent
    bool (*m_fileExists)(const char* path);
    uint64_t (*m_getHandleSize)(void* handle);
    void* (*m_open)(const char* path, int32_t creationMode, int32_t kind);  // null on failure
    size_t (*m_read)(void* handle, void* buffer, size_t length);
    size_t (*m_write)(void* handle, const void* buffer, size_t length);
    int32_t (*m_seek)(void* handle, int64_t offset, int32_t whence);      // 0 on success
    void (*m_close)(void* handle);
    // Reads at an offset without moving the file position (files inside a WAD
    // share the WAD's platform file). Null: a seek and a read instead.
    size_t (*m_readAt)(void* handle, void* buffer, size_t length, uint64_t offset);
};

// Start-up and shut-down of the whole file subsystem; the per-frame update.
void fiSystem_Startup(const fiStartupOptions* options);
void fiSystem_Shutdown();
void fiSystem_Update();
bool fiSystem_IsStarted();
// The file mode the system was started with (fiFileMode_...).
int32_t fiSystem_GetFileMode();
fiPlatformOps* fiSystem_GetPlatformOps();

fiHandle* fiOpen(const char* path, int32_t creationMode, int32_t kind);
// fiOpen for a loose file below the root path (videos): a registered memory file, else the
// platform file, also while a WAD is open; no outside-WAD warning and no file-block check.
fiHandle* fiOpenOutsideWad(const char* path, int32_t creationMode, int32_t kind);
size_t fiRead(fiHandle* handle, void* buffer, size_t length);
size_t fiWrite(fiHandle* handle, const void* source, size_t length);
int32_t fiSeek(fiHandle* handle, int64_t offset, int32_t whence);
int64_t fiTell(fiHandle* handle);
uint64_t fiGetSize(fiHandle* handle);
void fiClose(fiHandle* handle);

// Maps an fopen-style mode text ("r", "w+", "a", ...) to a creation mode and a kind.
void fiParseModeText(const char* mode, int32_t* creationMode, int32_t* kind);

bool fiFileExists(const char* path);
uint64_t fiGetFileSize(const char* path);
bool fiDeleteFile(const char* path);
bool fiIsDirectory(const char* path);
void fiCreateDirectories(const char* path);

void fiSetRootPath(const char* path);
const char* fiGetRootPath();

// Builds the platform path of an engine path into out (fiMaxPath bytes). The root path and
// absolute paths are kept as given; only the engine-relative part is lower-cased. Returns false
// (out empty) when the result would not fit.
bool fiMakePlatformPath(const char* path, char* out);

// Name key: CRC-32 of the path with separator runs collapsed, lower-cased and "\" turned to "/",
// after XORing the low byte of seed into its first character.
uint32_t fiNormaliseName(uint32_t seed, const char* path);

// CRC helpers beside the name keys: the table of a reflected CRC-32 for any polynomial (given in
// its normal form, 0x04C11DB7 for the name keys' table) and the reversal of the low bits of a value.
void fiCrc_MakeTable(uint32_t polynomial, uint32_t table[256]);
uint32_t fiCrc_Reflect(uint32_t value, int32_t bits);

void fiBeginBlock(const char* name);
void fiEndBlock();
const char* fiGetCurrentBlock();

const char* fiGetPlatformExtension(int32_t platform);
uint32_t fiGetOpenedFileCount();
