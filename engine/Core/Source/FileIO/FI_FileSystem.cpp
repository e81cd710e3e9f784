/*
 * Opens, reads, writes and closes files by path, whether their bytes lie in a memory file, in an
 * open WAD or on the platform. fiOpenHandle picks the source in that order and fills a pooled
 * handle; fiRead, fiWrite and fiSeek then work from the handle's fields alone. Platform access by
 * handle goes through the operation table in g_fiSystem, chosen at start-up. fiSystem_Startup must
 * run before an open can succeed, and fiSystem_Update is needed for background loads to complete.
 */
#include "FileIO/FI_FileSystem.h"

#include "FileIO/FI_AccessStats.h"
#include "FileIO/FI_Async.h"
#include "FileIO/FI_CachedFile.h"
#include "FileIO/FI_FileSystemInternal.h"
#include "FileIO/FI_MemoryFile.h"
#include "FileIO/FI_Stream.h"
#include "FileIO/FI_Wad.h"
#include "FileIO/Linux/FI_PlatformLinux.h"
#include "QVServe/FI_Remote.h"
#include "String/CR_NameKey.h"
#include "SY_Mutex.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

#include <cstring>
#include <new>

// The one shared state of the file system. The functions here take m_lock only around the handle
// pool, so a single handle must not be used by two threads at once without other protection.
fiSystemState g_fiSystem;

void fiStartupOptions_SetDefaults(fiStartupOptions* options)
{
    // Everything not set below stays zero, which means no flags and no memory files, cached files
    // or asynchronous requests asked for.
    std::memset(options, 0, sizeof(*options));
    options->m_maxOpenFiles = 64;
    options->m_tocSizeBytes = 0x200000;
}

// ---------------------------------------------------------------------------
// Paths and name keys

static inline bool fiIsSeparator(char c)
{
    return c == '/' || c == '\\';
}

static inline bool fiIsAbsolutePath(const char* path)
{
    // Either a leading separator or a colon in second place, as in "c:/data", makes a path
    // absolute. The first test on path[0] keeps an empty string from being read past its end.
    return fiIsSeparator(path[0]) || (path[0] != '\0' && path[1] == ':');
}

// Builds the path in out, which must hold fiMaxPath characters. With the root "data/", the path
// "Maps\\A.TXT" becomes "data/maps/a.txt". On failure out is left empty.
bool fiMakePlatformPath(const char* path, char* out)
{
    out[0] = '\0';
    if (path == nullptr)
        return false;

    size_t length = 0;
    const bool absolute = fiIsAbsolutePath(path);
    if (!absolute)
    {
        length = std::strlen(g_fiSystem.m_rootPath);
        std::memcpy(out, g_fiSystem.m_rootPath, length);
    }

    // Separator runs collapse to one "/"; only the engine-relative part is lower-cased, because
    // the root and absolute paths name directories of a case-sensitive file system.
    bool previousSeparator = false;
    // A '*' ends the path just as the terminator does; what follows it is dropped.
    for (const char* p = path; *p != '\0' && *p != '*'; ++p)
    {
        char c = *p;
        if (fiIsSeparator(c))
        {
            if (previousSeparator)
                continue;
            previousSeparator = true;
            c = '/';
        }
        else
        {
            previousSeparator = false;
            if (!absolute && c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        // Keeps the last place for the terminator, so a result has at most fiMaxPath - 1
        // characters, root included. A longer path is refused rather than cut, since a cut path
        // could name another file.
        if (length + 1 >= fiMaxPath)
        {
            out[0] = '\0';
            return false;
        }
        out[length++] = c;
    }
    out[length] = '\0';
    return true;
}

uint32_t fiNormaliseName(uint32_t seed, const char* path)
{
    return crNameKey_FromPathSeeded(path != nullptr ? path : "", static_cast<size_t>(-1), seed);
}

// Reverses the order of the lowest bits of value by moving them one by one from its bottom to the
// bottom of result. For value 1 and 4 bits, result goes 1, 2, 4, 8.
uint32_t fiCrc_Reflect(uint32_t value, int32_t bits)
{
    uint32_t result = 0;
    for (int32_t i = 0; i < bits && i < 32; ++i)
    {
        result = (result << 1) | (value & 1u);
        value >>= 1;
    }
    return result;
}

// Makes the table for a CRC that takes the lowest bit first, hence the reflected polynomial. Each
// entry is one byte value pushed through eight shift steps: entry 0 stays 0, while 128 is shifted
// down to 1 in seven steps and the eighth turns it into the reflected polynomial itself.
void fiCrc_MakeTable(uint32_t polynomial, uint32_t table[256])
{
    const uint32_t reflected = fiCrc_Reflect(polynomial, 32);
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1u) ? (value >> 1) ^ reflected : value >> 1;
        table[i] = value;
    }
}

void fiSetRootPath(const char* path)
{
    if (path == nullptr)
        return;
    char* root = g_fiSystem.m_rootPath;
    // The limit leaves two places free, for the slash that may be added below and for the
    // terminator. fiMakePlatformPath joins root and path without a separator, so a root that is
    // not empty has to end in one.
    crCStr_CopyN(root, fiMaxPath, path, fiMaxPath - 2);
    crPath_ToForwardSlashes(root);
    size_t length = std::strlen(root);
    // An empty root means paths relative to the working directory, not the file-system root.
    if (length > 0 && root[length - 1] != '/')
    {
        root[length] = '/';
        root[length + 1] = '\0';
    }
}

const char* fiGetRootPath()
{
    return g_fiSystem.m_rootPath;
}

// ---------------------------------------------------------------------------
// Start-up and shut-down

namespace
{
// The log's channel files are files of this system, created anew so that a shorter
// log never keeps the tail of an older one.
crLogChannelFile* fiSystem_OpenLogFile(const char* path)
{
    return fiOpen(path, fiCreate_Always, fiKind_Write);
}

void fiSystem_WriteLogFile(crLogChannelFile* file, const char* text)
{
    // The terminator is not written, so successive texts join up in the file.
    fiWrite(file, text, strlen(text));
}

void fiSystem_CloseLogFile(crLogChannelFile* file)
{
    fiClose(file);
}

const crLogChannelFileHooks s_logFileHooks = {fiSystem_OpenLogFile, fiSystem_WriteLogFile, fiSystem_CloseLogFile};
}  // namespace

// Sets up the parts in the order they depend on each other: state and lock, the operation table,
// memory and cached files, the handle pool, then the asynchronous loader. Null options mean the
// defaults. A second call without a shut-down in between changes nothing.
void fiSystem_Startup(const fiStartupOptions* options)
{
    fiSystemState& s = g_fiSystem;
    if (s.m_started)
    {
        crLog_Error("fiSystem_Startup - the file system is already started\n");
        return;
    }
    fiStartupOptions defaults;
    if (options == nullptr)
    {
        fiStartupOptions_SetDefaults(&defaults);
        options = &defaults;
    }

    crLog_SetChannelFileHooks(&s_logFileHooks);
    s.m_started = true;
    s.m_mode = options->m_fileMode;
    s.m_warnOutsideWads = options->m_warnOutsideWads;
    s.m_rootPath[0] = '\0';
    s.m_wadHandle = nullptr;
    s.m_wadEntryCount = 0;
    s.m_wadEntries = nullptr;
    s.m_openAttempts.store(0, std::memory_order_relaxed);
    s.m_currentBlock = nullptr;
    s.m_openingWad = false;
    s.m_lock = syMutex_Create();

    // Served: every platform operation goes to the asset server's file service.
    s.m_ops = options->m_fileMode == fiFileMode_Served ? *fiRemote_GetPlatformOps() : *fiPlatform_GetNativeOps();

    fiMemoryFile_Startup(options->m_maxMemoryFiles);
    fiCachedFile_Startup(options->m_maxCachedFiles);
    if (options->m_flags & fiStartupFlag_FileService)
        fiRemote_Connect(options);

    // A count of zero or less gives an empty pool, and fiTakeHandle then refuses each request
    // before it touches m_free.
    int32_t capacity = options->m_maxOpenFiles > 0 ? options->m_maxOpenFiles : 0;
    s.m_poolCapacity = capacity;
    s.m_poolUsed = 0;
    s.m_records = capacity > 0 ? new fiHandle[capacity] : nullptr;
    s.m_free = capacity > 0 ? new fiHandle*[capacity] : nullptr;
    // Filled backwards because fiTakeHandle takes from the end: with a capacity of 4, m_free[3]
    // points to record 0, which is therefore handed out first.
    for (int32_t i = 0; i < capacity; ++i)
        s.m_free[i] = &s.m_records[capacity - 1 - i];

    // The loader gets the address of the table in g_fiSystem rather than a copy, so the table has
    // to stay in place until fiAsync_Shutdown.
    fiAsync_Startup(options->m_fileMode, options->m_chunkSource, options->m_maxAsyncRequests, &s.m_ops,
                    options->m_projectName, options->m_tocSizeBytes);
    fiAsyncStreamManager_Startup(options->m_maxAsyncStreams);
    if (options->m_flags & fiStartupFlag_AccessStats)
        fiAccessStats_Install(&s.m_ops, options->m_maxAsyncRequests);
}

void fiSystem_Shutdown()
{
    fiSystemState& s = g_fiSystem;
    if (!s.m_started)
        return;
    // Streams and loader stop first, because they may still be using the operation table and
    // writing into buffers that the later steps free. The WAD is closed while the handle pool
    // still exists, since its handle lives there. The lock goes last, once no handle can be taken
    // or returned.
    fiAsyncStreamManager_Shutdown();
    fiAsync_Shutdown();
    fiAccessStats_Remove();
    fiCloseWad();
    delete[] s.m_records;
    delete[] s.m_free;
    s.m_records = nullptr;
    s.m_free = nullptr;
    s.m_poolCapacity = 0;
    s.m_poolUsed = 0;
    fiRemote_Shutdown();
    fiCachedFile_Shutdown();
    fiMemoryFile_Shutdown();
    syMutex_Destroy(s.m_lock);
    s.m_lock = nullptr;
    s.m_currentBlock = nullptr;
    s.m_started = false;
}

void fiSystem_Update()
{
    if (!g_fiSystem.m_started)
        return;
    // The loader goes first, so that a load it completes can be registered by fiCachedFile_Update
    // within the same call.
    fiAsync_Update();
    fiAsyncStreamManager_Update();
    fiCachedFile_Update();
}

bool fiSystem_IsStarted()
{
    return g_fiSystem.m_started;
}

int32_t fiSystem_GetFileMode()
{
    return g_fiSystem.m_mode;
}

fiPlatformOps* fiSystem_GetPlatformOps()
{
    return &g_fiSystem.m_ops;
}

// ---------------------------------------------------------------------------
// Handles

static fiHandle* fiTakeHandle()
{
    fiSystemState& s = g_fiSystem;
    syMutex_Lock(s.m_lock);
    if (s.m_poolUsed >= s.m_poolCapacity)
    {
        // Unlocked before logging, because the log's file hooks call fiOpen, which takes this lock
        // itself.
        syMutex_Unlock(s.m_lock);
        crLog_Fatal("Maximum number of open files reached.");
        return nullptr;
    }
    // The free handles occupy the first m_poolCapacity - m_poolUsed places of m_free. With a
    // capacity of 4 and 1 in use, the next one comes from index 2.
    fiHandle* handle = s.m_free[s.m_poolCapacity - 1 - s.m_poolUsed];
    ++s.m_poolUsed;
    syMutex_Unlock(s.m_lock);
    // Done outside the lock, as the handle now belongs to this caller alone. The zeroes mean
    // position 0, no flags, no WAD entry and no buffer, and fiOpenHandle relies on them for the
    // fields it does not set.
    std::memset(handle, 0, sizeof(*handle));
    return handle;
}

static void fiReturnHandle(fiHandle* handle)
{
    fiSystemState& s = g_fiSystem;
    syMutex_Lock(s.m_lock);
    // Lowering the count first makes the index point to the first place past the free handles.
    // Handles may come back in any order, because the place is found by count and not by record.
    --s.m_poolUsed;
    s.m_free[s.m_poolCapacity - 1 - s.m_poolUsed] = handle;
    syMutex_Unlock(s.m_lock);
}

// Compares the start of path with the block name, ignoring case and separator style.
static bool fiPathBeginsWith(const char* path, const char* prefix)
{
    // An empty prefix matches every path. The match may end in the middle of a name, so the block
    // "maps/a" also admits "maps/ab.txt".
    for (; *prefix != '\0'; ++path, ++prefix)
    {
        if (crNameKey_FoldMap[static_cast<unsigned char>(*path)] !=
            crNameKey_FoldMap[static_cast<unsigned char>(*prefix)])
            return false;
    }
    return true;
}

void fiParseModeText(const char* mode, int32_t* creationMode, int32_t* kind)
{
    // Only the first two characters count: "r+b" opens for reading and writing, whereas "rb+"
    // opens for reading. A null, empty or unknown text means reading an existing file.
    const bool plus = mode != nullptr && mode[0] != '\0' && mode[1] == '+';
    switch (mode != nullptr ? mode[0] : '\0')
    {
        case 'r': *creationMode = fiOpen_Existing; *kind = plus ? fiKind_ReadWrite : fiKind_Read; break;
        case 'w': *creationMode = fiCreate_Always; *kind = plus ? fiKind_ReadWrite : fiKind_Write; break;
        case 'a': *creationMode = fiOpen_Append; *kind = plus ? fiKind_ReadWrite : fiKind_Write; break;
        default: *creationMode = fiOpen_Existing; *kind = fiKind_Read; break;
    }
}

namespace
{
// outsideWad: a loose file beside the data (a video the platform's player reads), never looked
// for in the open WAD, not reported as outside it and not held to the current block.
fiHandle* fiOpenHandle(const char* path, int32_t creationMode, int32_t kind, bool outsideWad)
{
    fiSystemState& s = g_fiSystem;
    // Counts every attempt, failed ones included. Relaxed order is enough because no other data
    // depends on the counter.
    s.m_openAttempts.fetch_add(1, std::memory_order_relaxed);
    if (!s.m_started || path == nullptr)
        return nullptr;

    fiHandle* handle = nullptr;
    // A registered memory file wins over the WAD and the platform, whatever the creation mode, the
    // kind or outsideWad say.
    if (fiMemoryFile* memory = fiMemoryFile_Get(path))
    {
        handle = fiTakeHandle();
        if (handle == nullptr)
            return nullptr;
        fiMemoryFile_AddOpen(memory);
        memory->m_writtenLength = 0;
        handle->m_source = memory;
        // The whole image serves as an already filled buffer, so reads never go to the platform
        // and writes cannot grow the file.
        handle->m_size = handle->m_bufferCapacity = handle->m_bufferedLength = memory->m_size;
        handle->m_buffer = memory->m_data;
        handle->m_flags = fiHandleFlag_Memory;
    }
    else if (s.m_wadEntries != nullptr && kind == fiKind_Read && !outsideWad)
    {
        // While a WAD is open, reading looks nowhere else: a missing entry fails the open even if
        // a loose file of that name exists. Opens for writing take the platform branch below.
        const fiWadEntry* entry = fiWad_FindEntry(path);
        if (entry == nullptr)
        {
            crLog_Warning("Could not find file %s within WAD file (current block is \"%s\")\n", path,
                          s.m_currentBlock != nullptr ? s.m_currentBlock : "");
            return nullptr;
        }
        handle = fiTakeHandle();
        if (handle == nullptr)
            return nullptr;
        const fiHandle* wad = s.m_wadHandle;
        // All entries share the platform file of the WAD, which is why fiClose leaves the source
        // open for a handle with a WAD entry.
        handle->m_source = wad->m_source;
        handle->m_wadEntry = entry;
        handle->m_size = entry->m_size;
        if (wad->m_flags & fiHandleFlag_Memory)
        {
            // Entry offsets count units of fiWadAlignment, so offset 3 starts 3 * fiWadAlignment
            // bytes in. The cast makes the product 64 bits wide, which large archives need.
            handle->m_buffer = wad->m_buffer + static_cast<uint64_t>(entry->m_offset) * fiWadAlignment;
            handle->m_bufferCapacity = handle->m_bufferedLength = entry->m_size;
            handle->m_flags = wad->m_flags;
        }
    }
    else
    {
        if (s.m_warnOutsideWads == 1 && kind == fiKind_Read && !s.m_openingWad && !outsideWad)
            crLog_Fatal("Trying to open file %s outside any WAD files - will crash on CD builds", path);
        char platformPath[fiMaxPath];
        if (!fiMakePlatformPath(path, platformPath))
        {
            crLog_Warning("Couldn't open file %s, the path is longer than %d characters", path, fiMaxPath - 1);
            return nullptr;
        }
        if (s.m_currentBlock != nullptr && kind != fiKind_Write && !outsideWad &&
            !fiPathBeginsWith(path, s.m_currentBlock))
            crLog_Fatal("Opening file %s which is not within file IO block %s\n", path, s.m_currentBlock);
        void* source = s.m_ops.m_open(platformPath, creationMode, kind);
        if (source == nullptr)
            return nullptr;
        handle = fiTakeHandle();
        if (handle == nullptr)
        {
            // No handle will own the platform file, so it has to be closed here.
            s.m_ops.m_close(source);
            return nullptr;
        }
        handle->m_source = source;
        handle->m_size = s.m_ops.m_getHandleSize(source);
        if (kind != fiKind_Read)
            handle->m_flags = fiHandleFlag_Writable;
        // Both positions start at the end, so the first write appends without a seek.
        if (creationMode == fiOpen_Append)
            handle->m_position = handle->m_platformPosition = handle->m_size;
    }

    if (handle->m_buffer == nullptr)
    {
        const uint64_t readAhead = fiReadAheadSize;
        // Files shorter than the read-ahead size get a buffer of just their own length, and an
        // empty file gets none. If the allocation fails, the capacity of 0 makes fiRead go
        // straight to the caller's buffer, so the open still succeeds.
        uint64_t capacity = handle->m_size < readAhead ? handle->m_size : readAhead;
        if (capacity > 0)
        {
            handle->m_buffer = new (std::nothrow) uint8_t[capacity];
            handle->m_bufferCapacity = handle->m_buffer != nullptr ? capacity : 0;
        }
    }
    return handle;
}
}  // namespace

fiHandle* fiOpen(const char* path, int32_t creationMode, int32_t kind)
{
    return fiOpenHandle(path, creationMode, kind, false);
}

fiHandle* fiOpenOutsideWad(const char* path, int32_t creationMode, int32_t kind)
{
    return fiOpenHandle(path, creationMode, kind, true);
}

size_t fiRead(fiHandle* handle, void* buffer, size_t length)
{
    if (handle == nullptr || buffer == nullptr || handle->m_position >= handle->m_size)
        return 0;
    uint64_t available = handle->m_size - handle->m_position;
    // The request is cut at the end of the file, so the result may be smaller than length; at or
    // past the end it is 0.
    const uint64_t n = length < available ? length : available;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint64_t remaining = n;

    // Serve what the read-ahead buffer (or the memory image) holds.
    if (handle->m_position >= handle->m_bufferStart &&
        handle->m_position < handle->m_bufferStart + handle->m_bufferedLength)
    {
        // With bytes 0 to 99 buffered and the position at 90, a request for 30 takes 10 here and
        // leaves 20 for the platform.
        uint64_t inBuffer = handle->m_bufferStart + handle->m_bufferedLength - handle->m_position;
        uint64_t take = remaining < inBuffer ? remaining : inBuffer;
        std::memcpy(out, handle->m_buffer + (handle->m_position - handle->m_bufferStart), take);
        handle->m_position += take;
        out += take;
        remaining -= take;
    }
    if (remaining == 0 || (handle->m_flags & fiHandleFlag_Memory))
        return n - remaining;

    const fiPlatformOps& ops = g_fiSystem.m_ops;
    if (handle->m_wadEntry != nullptr && ops.m_readAt != nullptr)
    {
        // Inside a WAD: positioned reads of the shared platform file, no seek.
        const uint64_t base = static_cast<uint64_t>(handle->m_wadEntry->m_offset) * fiWadAlignment;
        uint64_t ahead = handle->m_size - handle->m_position;
        if (ahead > handle->m_bufferCapacity)
            ahead = handle->m_bufferCapacity;
        // A request smaller than the read-ahead fills the buffer and is copied out of it, so the
        // next small reads cost no platform call. A request at least that large is read directly
        // into the caller's memory, which saves the copy.
        if (remaining < ahead)
        {
            size_t got = ops.m_readAt(handle->m_source, handle->m_buffer, static_cast<size_t>(ahead),
                                      base + handle->m_position);
            handle->m_bufferStart = handle->m_position;
            handle->m_bufferedLength = got;
            uint64_t take = remaining < got ? remaining : got;
            std::memcpy(out, handle->m_buffer, take);
            handle->m_position += take;
            remaining -= take;
        }
        else
        {
            size_t got = ops.m_readAt(handle->m_source, out, static_cast<size_t>(remaining), base + handle->m_position);
            handle->m_position += got;
            remaining -= got;
        }
        handle->m_platformPosition = handle->m_position;
        return n - remaining;
    }
    // Without positioned reads, an entry in a WAD has to seek every time, because handles of other
    // entries move the same platform file.
    if (handle->m_platformPosition != handle->m_position || handle->m_wadEntry != nullptr)
    {
        uint64_t base = handle->m_wadEntry != nullptr
                            ? static_cast<uint64_t>(handle->m_wadEntry->m_offset) * fiWadAlignment
                            : 0;
        if (ops.m_seek(handle->m_source, static_cast<int64_t>(base + handle->m_position), 0) != 0)
            return n - remaining;
        handle->m_platformPosition = handle->m_position;
    }

    uint64_t ahead = handle->m_size - handle->m_platformPosition;
    if (ahead > handle->m_bufferCapacity)
        ahead = handle->m_bufferCapacity;
    if (remaining < ahead)
    {
        // Refill the read-ahead buffer and serve the rest from it. A short read keeps only what
        // arrived, so stale bytes are never handed out.
        size_t got = ops.m_read(handle->m_source, handle->m_buffer, static_cast<size_t>(ahead));
        handle->m_bufferStart = handle->m_platformPosition;
        handle->m_bufferedLength = got;
        // The platform position now runs ahead of m_position: after buffering 1000 bytes and
        // handing out 100 from the start of a file, they are 1000 and 100. The next platform
        // access compares the two and seeks if needed.
        handle->m_platformPosition += got;
        uint64_t take = remaining < got ? remaining : got;
        std::memcpy(out, handle->m_buffer, take);
        handle->m_position += take;
        remaining -= take;
    }
    else
    {
        size_t got = ops.m_read(handle->m_source, out, static_cast<size_t>(remaining));
        handle->m_platformPosition += got;
        handle->m_position += got;
        remaining -= got;
    }
    return n - remaining;
}

size_t fiWrite(fiHandle* handle, const void* source, size_t length)
{
    // Files inside a WAD are read-only: their bytes belong to the WAD.
    if (handle == nullptr || source == nullptr || handle->m_wadEntry != nullptr)
        return 0;

    if (handle->m_flags & fiHandleFlag_Memory)
    {
        if (handle->m_position >= handle->m_size)
            return 0;
        uint64_t room = handle->m_size - handle->m_position;
        // A memory file keeps its size, so a write that reaches the end is cut and returns the
        // smaller count.
        uint64_t n = length < room ? length : room;
        std::memcpy(handle->m_buffer + handle->m_position, source, n);
        handle->m_position += n;
        fiMemoryFile* memory = static_cast<fiMemoryFile*>(handle->m_source);
        // Keeps the furthest point written since the file was last opened; seeking back and
        // overwriting does not lower it.
        if (memory->m_writtenLength < handle->m_position)
            memory->m_writtenLength = handle->m_position;
        return n;
    }

    const fiPlatformOps& ops = g_fiSystem.m_ops;
    // Buffered reading or fiSeek may have left the platform file elsewhere, and the bytes would
    // then land in the wrong place.
    if (handle->m_platformPosition != handle->m_position)
    {
        if (ops.m_seek(handle->m_source, static_cast<int64_t>(handle->m_position), 0) != 0)
            return 0;
        handle->m_platformPosition = handle->m_position;
    }
    // Kept for the overlap test below, as m_position has moved by then. With bytes 0 to 99
    // buffered, writing 20 bytes at 90 drops the buffer, while writing at 100 leaves it valid.
    const uint64_t start = handle->m_position;
    size_t written = ops.m_write(handle->m_source, source, length);
    handle->m_position += written;
    handle->m_platformPosition += written;
    if (handle->m_size < handle->m_position)
        handle->m_size = handle->m_position;
    // Read-ahead bytes that were just overwritten are stale.
    if (written > 0 && start < handle->m_bufferStart + handle->m_bufferedLength &&
        handle->m_position > handle->m_bufferStart)
        handle->m_bufferedLength = 0;
    return written;
}

// Only changes m_position; the platform file is moved by the next read or write that needs it.
// Whence 1 counts from the current position, 2 from the end, and any other value from the start.
// With a size of 100, whence 2 and offset -10 give 90.
int32_t fiSeek(fiHandle* handle, int64_t offset, int32_t whence)
{
    if (handle == nullptr)
        return 0;
    int64_t base = 0;
    if (whence == 1)
        base = static_cast<int64_t>(handle->m_position);
    else if (whence == 2)
        base = static_cast<int64_t>(handle->m_size);
    int64_t target;
    if (__builtin_add_overflow(base, offset, &target) || target < 0)
        return -1;
    // Only a writable platform handle may go past the end, where a write can extend the file. The
    // end itself is allowed for every handle.
    if (!(handle->m_flags & fiHandleFlag_Writable) && static_cast<uint64_t>(target) > handle->m_size)
        return -1;
    handle->m_position = static_cast<uint64_t>(target);
    return 0;
}

int64_t fiTell(fiHandle* handle)
{
    return handle != nullptr ? static_cast<int64_t>(handle->m_position) : -1;
}

uint64_t fiGetSize(fiHandle* handle)
{
    return handle != nullptr ? handle->m_size : 0;
}

void fiClose(fiHandle* handle)
{
    if (handle == nullptr)
        return;
    // A WAD entry borrows its source from the WAD's own handle, so nothing is closed or counted
    // down for it.
    if (handle->m_wadEntry == nullptr)
    {
        if (handle->m_flags & fiHandleFlag_Memory)
            fiMemoryFile_RemoveOpen(static_cast<fiMemoryFile*>(handle->m_source));
        else
            g_fiSystem.m_ops.m_close(handle->m_source);
    }
    // The buffer of a memory handle is the image itself and belongs to the memory file; only a
    // read-ahead buffer was allocated by fiOpenHandle.
    if (!(handle->m_flags & fiHandleFlag_Memory))
        delete[] handle->m_buffer;
    handle->m_buffer = nullptr;
    fiReturnHandle(handle);
}

// ---------------------------------------------------------------------------
// Queries by path

bool fiFileExists(const char* path)
{
    // While a WAD is open only its entries count; loose files on the platform are not looked for.
    if (g_fiSystem.m_wadEntries != nullptr)
        return fiWad_FindEntry(path) != nullptr;
    char platformPath[fiMaxPath];
    return fiMakePlatformPath(path, platformPath) && g_fiSystem.m_ops.m_fileExists(platformPath);
}

uint64_t fiGetFileSize(const char* path)
{
    if (g_fiSystem.m_wadEntries != nullptr)
    {
        const fiWadEntry* entry = fiWad_FindEntry(path);
        // A missing file also gives 0, so the size alone cannot tell it from an empty one.
        return entry != nullptr ? entry->m_size : 0;
    }
    char platformPath[fiMaxPath];
    return fiMakePlatformPath(path, platformPath) ? g_fiSystem.m_ops.m_getFileSize(platformPath) : 0;
}

bool fiDeleteFile(const char* path)
{
    char platformPath[fiMaxPath];
    // Works on the platform path whether or not a WAD is open; a path that is too long or null
    // gives false.
    return fiMakePlatformPath(path, platformPath) && fiPlatform_DeleteFile(platformPath);
}

bool fiIsDirectory(const char* path)
{
    char platformPath[fiMaxPath];
    return fiMakePlatformPath(path, platformPath) && fiPlatform_IsDirectory(platformPath);
}

void fiCreateDirectories(const char* path)
{
    char platformPath[fiMaxPath];
    if (!fiMakePlatformPath(path, platformPath) || platformPath[0] == '\0')
        return;
    // Every directory after the root prefix, then the full path.
    const bool absolute = fiIsAbsolutePath(path);
    // The root's own directories are not created one by one. With the root "data/" and the path
    // "a/b", the loop starts at index 5 and makes "data/a", and the last call makes "data/a/b".
    size_t start = absolute ? 1 : std::strlen(g_fiSystem.m_rootPath);
    for (size_t i = start; platformPath[i] != '\0'; ++i)
    {
        if (platformPath[i] == '/' && i > 0)
        {
            platformPath[i] = '\0';
            // The result is ignored because the directory usually exists already; a real failure
            // shows when a file is opened in it.
            fiPlatform_CreateDirectory(platformPath);
            platformPath[i] = '/';
        }
    }
    fiPlatform_CreateDirectory(platformPath);
}

// ---------------------------------------------------------------------------
// Blocks, extensions, counters

void fiBeginBlock(const char* name)
{
    crLog_Trace("fileio", "-------------- START BLOCK %s --------------", name != nullptr ? name : "");
    // Only the pointer is kept, so the name must stay valid until fiEndBlock. Blocks do not nest:
    // a second begin replaces the first, and one end clears it.
    g_fiSystem.m_currentBlock = name;
}

void fiEndBlock()
{
    crLog_Trace("fileio", "-------------- END BLOCK %s --------------",
                g_fiSystem.m_currentBlock != nullptr ? g_fiSystem.m_currentBlock : "");
    g_fiSystem.m_currentBlock = nullptr;
}

const char* fiGetCurrentBlock()
{
    return g_fiSystem.m_currentBlock;
}

const char* fiGetPlatformExtension(int32_t platform)
{
    switch (platform)
    {
        case 1:
        case 2: return ".w32";
        case 3: return ".360";
        case 4: return ".ps3";
        default:
            crLog_Fatal("fiGetPlatformExtension has been passed an unhandled platform (%d).", platform);
            return nullptr;
    }
}

uint32_t fiGetOpenedFileCount()
{
    // The count runs from the last start-up and includes opens that failed.
    return g_fiSystem.m_openAttempts.load(std::memory_order_relaxed);
}
