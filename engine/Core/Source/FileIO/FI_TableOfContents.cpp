/*
 * Loads the table of contents that maps name keys to chunk locations, opens the big files it
 * refers to and answers lookups, all on the shared g_fiAsync state. fiAsync_LoadTableOfContents
 * checks the whole body before it publishes the counts and the key index. fiAsync_OpenBigFiles
 * comes after it, since both the size check and the loose-file name search walk the loaded table.
 * Loading and opening hold the file lock; the lookups take no lock and return pointers into the
 * table buffer, which the next load overwrites.
 */
#include "FileIO/FI_TableOfContents.h"

#include "FileIO/FI_Async.h"
#include "FileIO/FI_AsyncInternal.h"
#include "FileIO/FI_Wad.h"
#include "QVServe/FI_Remote.h"
#include "QVServe/QV_IPCClient.h"
#include "SY_Mutex.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

#include <cstring>

namespace
{
// Holds the file lock for a scope (no lock when the loader is off).
class fiFileLockScope
{
public:
    fiFileLockScope() : m_lock(g_fiAsync.m_fileLock)
    {
        if (m_lock != nullptr)
            syMutex_Lock(m_lock);
    }
    ~fiFileLockScope()
    {
        if (m_lock != nullptr)
            syMutex_Unlock(m_lock);
    }

private:
    // Copied once at construction, so the destructor unlocks the same mutex that was locked
    // whatever happens to g_fiAsync in between.
    syMutex* m_lock;
};
}

// Works on the raw bytes before anything reaches g_fiAsync and stops at the first fault with its
// text in error. Later code relies on these checks: the key index needs the order, the slot array
// needs the indices in range, and fiAsync_GetTocBigFileName walks the names without any bounds
// test.
bool fiToc_ValidateBody(const fiTableOfContents* header, const uint8_t* body, size_t bodySize, char* error,
                        size_t errorSize)
{
    const uint32_t count = header->m_chunkCount;
    const uint32_t bigFiles = header->m_bigFileCount;
    // A nonzero version byte means that each big-file name is followed by a zero byte, which the
    // walk below must count.
    const bool terminated = (header->m_ident >> 24) != 0;
    // Computed in 64 bits so that a huge count cannot wrap and pass: 200,000,000 entries need
    // 5,600,000,000 bytes, which 32 bits would turn into 1,305,032,704.
    const uint64_t entriesEnd = static_cast<uint64_t>(count) * fiTocEntrySize;
    if (entriesEnd > bodySize)
    {
        crCStr_Format(error, errorSize, "%u chunk entries need %llu bytes, the table holds %zu", count,
                      static_cast<unsigned long long>(entriesEnd), bodySize);
        return false;
    }
    if (bigFiles > fiMaxBigFiles)
    {
        crCStr_Format(error, errorSize, "%u big-file names, at most %d are possible", bigFiles, fiMaxBigFiles);
        return false;
    }
    uint32_t previousKey = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        fiTocEntry entry;
        std::memcpy(&entry, body + static_cast<size_t>(i) * fiTocEntrySize, sizeof(entry));
        // Strictly ascending keys let the binary search work and keep a key from naming two
        // entries. The first entry is exempt, so key 0 is allowed there.
        if (i > 0 && entry.m_key <= previousKey)
        {
            crCStr_Format(error, errorSize, "chunk entry %u (key 0x%08x) is not above the key before it (0x%08x)", i,
                          entry.m_key, previousKey);
            return false;
        }
        // Accepts -1 (the cache file) and 0 to 127; anything else would index outside the slot
        // array later.
        if (entry.m_bigFile < fiCacheBigFile || entry.m_bigFile >= fiMaxBigFiles)
        {
            crCStr_Format(error, errorSize, "chunk entry %u names big file %d", i, entry.m_bigFile);
            return false;
        }
        previousKey = entry.m_key;
    }
    // The names follow the last entry directly, each as a length byte and then its characters.
    size_t position = static_cast<size_t>(entriesEnd);
    for (uint32_t i = 0; i < bigFiles; ++i)
    {
        if (position >= bodySize)
        {
            crCStr_Format(error, errorSize, "big-file name %u lies past the end of the table", i);
            return false;
        }
        size_t length = body[position];
        // With a terminator, a name of length 4 at position 100 has its characters at 101 to 104,
        // its zero at 105 and the next name at 106.
        size_t next = position + 1 + length + (terminated ? 1 : 0);
        // A name may end exactly at the end of the body, so only a position beyond it is refused.
        // This also keeps the read of body[next - 1] inside the buffer.
        if (next > bodySize)
        {
            crCStr_Format(error, errorSize, "big-file name %u runs past the end of the table", i);
            return false;
        }
        if (terminated && body[next - 1] != 0)
        {
            crCStr_Format(error, errorSize, "big-file name %u has no terminating zero", i);
            return false;
        }
        position = next;
    }
    return true;
}

// Number 0 gives "path.big.w32" and number 3 gives "path3.big.w32". Exactly one character is
// inserted, so numbers above 9 continue through the characters after '9' (10 gives ':').
bool fiToc_MakeBigFileName(char* out, size_t outSize, const char* path, int32_t number)
{
    if (number <= 0)
        return crCStr_Format(out, outSize, "%s.big.w32", path) >= 0;
    return crCStr_Format(out, outSize, "%s%c.big.w32", path, static_cast<char>('0' + number)) >= 0;
}

// ---------------------------------------------------------------------------
// Loading

static bool fiToc_Fail()
{
    // Sets the loader's error state and returns false, so a failing caller can return this call
    // directly.
    fiAsync_SetIOError();
    return false;
}

// Reads the header into a local and the rest into m_tocBuffer, with the file lock already held by
// fiAsync_LoadTableOfContents. The counts are published only after the body has passed its checks.
static bool fiToc_Load(const char* path)
{
    fiAsyncLoader& a = g_fiAsync;
    const fiPlatformOps& ops = *a.m_ops;

    char name[fiMaxPath];
    char platformPath[fiMaxPath];
    if (crCStr_Format(name, sizeof(name), "%s.toc.w32", path) < 0 || !fiMakePlatformPath(name, platformPath))
    {
        crLog_Error("Can't load toc: failed to open '%s'", path);
        return fiToc_Fail();
    }
    // Until this open succeeds, the previous table stays in use. After it the counts are zeroed,
    // so a later failure leaves an empty table rather than the old one.
    void* file = ops.m_open(platformPath, fiOpen_Existing, fiKind_Read);
    if (file == nullptr)
    {
        crLog_Error("Can't load toc: failed to open '%s'", platformPath);
        return fiToc_Fail();
    }

    // Nothing of a table that fails to load stays visible.
    a.m_chunkCount = 0;
    a.m_bigFileCount = 0;

    fiTableOfContents header;
    size_t got = ops.m_read(file, &header, sizeof(header));
    if (got < sizeof(header))
    {
        crLog_Error("Can't load toc: only read %i bytes from '%s'", static_cast<int>(got), platformPath);
        ops.m_close(file);
        return fiToc_Fail();
    }
    // Only the low 24 bits identify the file; the top byte is the version, so 0x01636F74 passes as
    // version 1.
    if ((header.m_ident & fiIdentMask) != fiTocIdent)
    {
        crLog_Error("Invalid toc magic: m_ident = 0x%x", header.m_ident);
        crLog_Error("Can't load toc: invalid header in '%s'", platformPath);
        ops.m_close(file);
        return fiToc_Fail();
    }

    const uint64_t fileSize = ops.m_getHandleSize(file);
    const uint64_t capacity = static_cast<uint64_t>(a.m_tocCapacity);
    // The capacity covers the body alone. With a capacity of 1000, a file of 1016 bytes still
    // fits, and one of 1020 is reported as 4 bytes too large.
    if (fileSize > sizeof(header) + capacity)
    {
        ops.m_close(file);
        crLog_Fatal("Can't load toc: '%s' is '%d' bytes larger then '%d'. Increase m_tocSizeBytes in "
                    "fiStartupOptions.",
                    platformPath, static_cast<int>(fileSize - sizeof(header) - capacity), a.m_tocCapacity);
        return fiToc_Fail();
    }
    // The full header has been read, so the file is at least that long and the subtraction cannot
    // wrap.
    const size_t bodySize = static_cast<size_t>(fileSize - sizeof(header));
    // A table with no body skips the read and is valid if its header announces no chunks and no
    // big files.
    got = bodySize > 0 ? ops.m_read(file, a.m_tocBuffer, bodySize) : 0;
    // Closed before the result is judged, so the failure paths below have no file left to release.
    ops.m_close(file);
    if (got < bodySize)
    {
        crLog_Error("Can't load toc: only read %i bytes from '%s'", static_cast<int>(got + sizeof(header)),
                    platformPath);
        return fiToc_Fail();
    }
    char error[256];
    if (!fiToc_ValidateBody(&header, a.m_tocBuffer, bodySize, error, sizeof(error)))
    {
        crLog_Error("Can't load toc: malformed table in '%s': %s", platformPath, error);
        return fiToc_Fail();
    }
    a.m_version = static_cast<uint8_t>(header.m_ident >> 24);
    a.m_seed = header.m_seed;
    a.m_bigFileCount = header.m_bigFileCount;
    // The index is built from the new buffer before m_chunkCount is set; while that count is zero,
    // every lookup by key misses.
    a.m_tocKeyIndex.Build(a.m_tocBuffer, header.m_chunkCount, fiTocEntrySize);
    a.m_chunkCount = header.m_chunkCount;
    return true;
}

bool fiAsync_LoadTableOfContents(const char* path)
{
    fiAsyncLoader& a = g_fiAsync;
    if (a.m_chunkSource == fiChunkSource_None || path == nullptr)
    {
        crLog_Error("Can't load toc: asynchronous loading is off");
        return fiToc_Fail();
    }
    // Held across the server request as well as the read, so the other users of the file lock wait
    // until the new table is in place.
    fiFileLockScope lock;
    if (a.m_chunkSource == fiChunkSource_LooseFiles)
    {
        // The asset server keeps the development table current; without its connection the
        // table on disc is used as it is.
        qvIPCClient* client = qvIPCClient_GetInstance();
        if (client != nullptr && client->IsConnected())
        {
            client->WaitUntilReady();
            // The server has to finish writing the table before it is read below. If it fails, the
            // table already in memory is left untouched.
            if (!client->SerialiseTOC(a.m_projectName, "w32"))
            {
                fiRemote_ReportFailure("QVServe couldn't serialise the TOC");
                return fiToc_Fail();
            }
        }
        else
        {
            crLog_Warning("QVServe not connected. --serve [IPAddress] must be specified on the command line. Your "
                          "chunks.toc may be out of date!");
        }
        // Remembered before the load, so fiAsync_ReloadTableOfContents can try again even if this
        // load fails.
        crCStr_Copy(a.m_tocPath, path, sizeof(a.m_tocPath));
    }
    return fiToc_Load(path);
}

// Returns false without setting the I/O error when chunks are not loose files or no path has been
// remembered yet.
bool fiAsync_ReloadTableOfContents()
{
    fiAsyncLoader& a = g_fiAsync;
    if (a.m_chunkSource != fiChunkSource_LooseFiles || a.m_tocPath[0] == '\0')
        return false;
    // A local copy is passed because the load copies its argument into m_tocPath, and source and
    // destination would otherwise be the same buffer.
    char path[fiMaxPath];
    crCStr_Copy(path, a.m_tocPath, sizeof(path));
    return fiAsync_LoadTableOfContents(path);
}

// Opens one big file (number 0) or continuation through the operations into slot index.
static void* fiBig_OpenFile(const char* path, int32_t number, char* platformPath)
{
    char name[fiMaxPath];
    if (!fiToc_MakeBigFileName(name, sizeof(name), path, number) || !fiMakePlatformPath(name, platformPath))
    {
        // platformPath is filled on this path too, since the callers print it in their error
        // messages.
        crCStr_Copy(platformPath, path, fiMaxPath);
        return nullptr;
    }
    return g_fiAsync.m_ops->m_open(platformPath, fiOpen_Existing, fiKind_Read);
}

// Every chunk of the loaded table stored in slots first ... last must lie inside its file: the
// table gives at least its stored bytes (a compressed sub-chunk is at least its first piece).
static bool fiBig_CheckSizes(const char* path, int32_t first, int32_t last)
{
    const fiAsyncLoader& a = g_fiAsync;
    const fiTocEntry* entries = reinterpret_cast<const fiTocEntry*>(a.m_tocBuffer);
    for (uint32_t i = 0; i < a.m_chunkCount; ++i)
    {
        fiTocEntry entry;
        std::memcpy(&entry, &entries[i], sizeof(entry));
        // Cache-file entries carry -1 and drop out here, because first is never negative.
        if (entry.m_bigFile < first || entry.m_bigFile > last)
            continue;
        // A nonzero first piece stands in for the size, as a compressed sub-chunk may occupy less
        // than its full size. With m_size0 1000 uncompressed and m_size1 4096 with a first piece
        // of 900, stored is 1900; at offset 10, in units of 16 bytes, the chunk must reach at
        // least byte 2060.
        const uint64_t stored = static_cast<uint64_t>(entry.m_firstPiece0 != 0 ? entry.m_firstPiece0 : entry.m_size0) +
                                (entry.m_firstPiece1 != 0 ? entry.m_firstPiece1 : entry.m_size1);
        const uint64_t end = static_cast<uint64_t>(entry.m_offset) * fiWadAlignment + stored;
        // Needs the slots from first to last to hold open handles, so the check runs only after
        // all continuations are open.
        const uint64_t size = a.m_ops->m_getHandleSize(a.m_bigFiles.m_slots[entry.m_bigFile].m_handle);
        if (end > size)
        {
            char name[fiMaxPath];
            char platformPath[fiMaxPath];
            // Slot first + k was opened as file number k, so the difference gives back the name of
            // the file that is too short.
            if (fiToc_MakeBigFileName(name, sizeof(name), path, entry.m_bigFile - first) &&
                fiMakePlatformPath(name, platformPath))
                crCStr_Copy(name, platformPath, sizeof(name));
            crLog_Error("Can't load big: '%s' holds %llu bytes, but chunk 0x%08x of the table of contents ends at "
                        "byte %llu",
                        name, static_cast<unsigned long long>(size), entry.m_key, static_cast<unsigned long long>(end));
            return false;
        }
    }
    return true;
}

// Closes the files of slots first ... last and empties the slots.
static void fiBig_CloseSlots(int32_t first, int32_t last)
{
    // Only for slots that hold platform handles. Slots filled by fiBig_RegisterLooseSource hold
    // names, which must not be closed.
    fiAsyncLoader& a = g_fiAsync;
    for (int32_t k = first; k <= last; ++k)
    {
        fiBigFileSlot& slot = a.m_bigFiles.m_slots[k];
        if (slot.m_handle != nullptr)
            a.m_ops->m_close(slot.m_handle);
        // An emptied slot can be taken by a later open; a handle left here would count as already
        // registered.
        slot.m_handle = nullptr;
        slot.m_continuations = 0;
    }
}

// The header of the first file decides the slots. With index 5 and 2 continuations, "path.big.w32"
// goes to slot 5, "path1.big.w32" to slot 6 and "path2.big.w32" to slot 7. The table of contents
// must be loaded already, or the size check has no entries to compare.
static bool fiBig_OpenBigFiles(const char* path)
{
    fiAsyncLoader& a = g_fiAsync;
    const fiPlatformOps& ops = *a.m_ops;
    char platformPath[fiMaxPath];
    void* file = fiBig_OpenFile(path, 0, platformPath);
    if (file == nullptr)
    {
        crLog_Error("Failed opening big file '%s'", platformPath);
        return fiToc_Fail();
    }
    fiBigFileHeader header;
    size_t got = ops.m_read(file, &header, sizeof(header));
    if (got < sizeof(header))
    {
        crLog_Error("Can't load big: read only %i header bytes in '%s'", static_cast<int>(got), platformPath);
        ops.m_close(file);
        return fiToc_Fail();
    }
    if ((header.m_ident & fiIdentMask) != fiBigIdent)
    {
        crLog_Error("Invalid big magic: m_ident = 0x%x", header.m_ident);
        crLog_Error("Can't load big: invalid header in '%s'", platformPath);
        ops.m_close(file);
        return fiToc_Fail();
    }
    const int32_t first = header.m_firstIndex;
    const int32_t continuations = header.m_continuations;
    // The limit is written as a subtraction because first + continuations could overflow with
    // values taken from the file. With first at 126, one continuation fits (slot 127) and two are
    // refused.
    if (first < 0 || first >= fiMaxBigFiles || continuations < 0 || continuations >= fiMaxBigFiles - first)
    {
        crLog_Error("Can't load big: index %d with %d continuation files does not fit the %d slots in '%s'", first,
                    continuations, fiMaxBigFiles, platformPath);
        ops.m_close(file);
        return fiToc_Fail();
    }

    fiBigFileSlot* slots = a.m_bigFiles.m_slots;
    if (slots[first].m_handle != nullptr)
    {
        ops.m_close(file);
        crLog_Fatal("Big file is already registered with same index '%d' as '%s'", first, platformPath);
        return false;
    }
    slots[first].m_continuations = continuations;
    slots[first].m_handle = file;
    for (int32_t k = 1; k <= continuations; ++k)
    {
        fiBigFileSlot& slot = slots[first + k];
        if (slot.m_handle != nullptr)
        {
            crLog_Fatal("Big file is already registered with same index '%d' as '%s'", first + k, platformPath);
            return false;
        }
        void* extra = fiBig_OpenFile(path, k, platformPath);
        if (extra == nullptr)
        {
            crLog_Error("Failed opening extra big file '%s'", platformPath);
            // Slot first + k is still empty at this point, so the range to close ends one before
            // it.
            fiBig_CloseSlots(first, first + k - 1);
            return fiToc_Fail();
        }
        slot.m_continuations = -1;
        slot.m_handle = extra;
    }
    // A short big file is refused here, not at the first read of a chunk in it.
    if (!fiBig_CheckSizes(path, first, first + continuations))
    {
        fiBig_CloseSlots(first, first + continuations);
        return fiToc_Fail();
    }
    return true;
}

// Opens nothing: it finds the path's file name, without folder and extension, among the table's
// big-file names and marks the slot of the same index as present.
static bool fiBig_RegisterLooseSource(const char* path)
{
    fiAsyncLoader& a = g_fiAsync;
    const char* name = nullptr;
    const char* extension = nullptr;
    crPath_Split(path, &name, &extension);
    const size_t length = static_cast<size_t>(extension - name);
    for (uint32_t i = 0; i < a.m_bigFileCount; ++i)
    {
        uint32_t nameLength = 0;
        const char* bigName = fiAsync_GetTocBigFileName(i, &nameLength);
        // Compared by length and bytes, because names in a version 0 table have no terminating
        // zero.
        if (nameLength == length && std::memcmp(bigName, name, length) == 0)
        {
            a.m_bigFiles.m_slots[i].m_continuations = 0;
            // The slot borrows the name inside the table buffer and does not own it; the cast is
            // there only because the field is a plain void pointer.
            a.m_bigFiles.m_slots[i].m_handle = const_cast<char*>(bigName);
            return true;
        }
    }
    crLog_Fatal("Failed opening big file: '%s' is not in toc.", path);
    return false;
}

bool fiAsync_OpenBigFiles(const char* path)
{
    fiAsyncLoader& a = g_fiAsync;
    // With the loader off there is nothing to open, and that counts as success here, whereas
    // loading a table in that state is an error.
    if (a.m_chunkSource == fiChunkSource_None)
        return true;
    if (path == nullptr)
        return false;
    fiFileLockScope lock;
    if (a.m_chunkSource == fiChunkSource_BigFiles)
        return fiBig_OpenBigFiles(path);
    return fiBig_RegisterLooseSource(path);
}

// ---------------------------------------------------------------------------
// Lookups

const fiTocEntry* fiAsync_LookUpChunk(const char* name)
{
    const fiAsyncLoader& a = g_fiAsync;
    // Null and empty names are turned away before the key is computed, and nothing is looked up
    // while the loader is off.
    if (name == nullptr || name[0] == '\0' || a.m_chunkSource == fiChunkSource_None)
        return nullptr;
    // The key must be made with the seed of the loaded table, since the entries' keys were made
    // with it.
    const int32_t index =
        a.m_tocKeyIndex.Find(a.m_tocBuffer, a.m_chunkCount, fiTocEntrySize, fiNormaliseName(a.m_seed, name));
    if (index < 0)
        return nullptr;
    return reinterpret_cast<const fiTocEntry*>(a.m_tocBuffer + static_cast<size_t>(index) * fiTocEntrySize);
}

const fiTocEntry* fiAsync_FindChunk(const char* name)
{
    const fiTocEntry* entry = fiAsync_LookUpChunk(name);
    // The conditions repeat those of the lookup so that only a real miss is logged, not an empty
    // name or a loader that is off.
    if (entry == nullptr && name != nullptr && name[0] != '\0' && g_fiAsync.m_chunkSource != fiChunkSource_None)
        crLog_Warning("---> Couldn't find chunk '%s'", name);
    return entry;
}

// A missing chunk gives {0, 0}, the same as a chunk with two empty sub-chunks; use
// fiAsync_LookUpChunk to tell them apart.
std::pair<uint32_t, uint32_t> fiAsync_GetChunkSizes(const char* name)
{
    const fiTocEntry* entry = fiAsync_FindChunk(name);
    if (entry == nullptr)
        return {0, 0};
    return {entry->m_size0, entry->m_size1};
}

// Covers sub-chunk 0 only, and 0 can mean either a missing chunk or an empty sub-chunk.
uint32_t fiAsync_GetChunkSize(const char* name)
{
    const fiTocEntry* entry = fiAsync_FindChunk(name);
    return entry != nullptr ? entry->m_size0 : 0;
}

// Computes the key without searching the table, so a result does not show that the chunk exists.
// It depends on the loaded table's seed and may change when another table is loaded.
uint32_t fiAsync_GetChunkHash(const char* name)
{
    if (g_fiAsync.m_chunkSource == fiChunkSource_None)
        return 0;
    return fiNormaliseName(g_fiAsync.m_seed, name);
}

uint32_t fiAsync_GetTocChunkCount()
{
    return g_fiAsync.m_chunkCount;
}

uint32_t fiAsync_GetTocBigFileCount()
{
    return g_fiAsync.m_bigFileCount;
}

uint32_t fiAsync_GetTocSeed()
{
    return g_fiAsync.m_seed;
}

uint32_t fiAsync_GetTocVersion()
{
    return g_fiAsync.m_version;
}

// The pointer does not tell whether a table is loaded; only the first fiAsync_GetTocChunkCount
// entries are valid.
const fiTocEntry* fiAsync_GetTocEntries()
{
    return reinterpret_cast<const fiTocEntry*>(g_fiAsync.m_tocBuffer);
}

// Walks from the first name on each call, as the records differ in length. Callers should use the
// returned length, because a version 0 name is not terminated.
const char* fiAsync_GetTocBigFileName(uint32_t index, uint32_t* length)
{
    const fiAsyncLoader& a = g_fiAsync;
    if (index >= a.m_bigFileCount)
    {
        if (length != nullptr)
            *length = 0;
        return nullptr;
    }
    // Names were checked against the buffer when the table was loaded.
    size_t position = static_cast<size_t>(a.m_chunkCount) * fiTocEntrySize;
    // Skips the length byte, the characters and, in versions above 0, the zero: after a name "ab"
    // in a version 1 table, the next record starts 1 + 2 + 1 = 4 bytes further on.
    for (uint32_t i = 0; i < index; ++i)
        position += 1 + a.m_tocBuffer[position] + (a.m_version != 0 ? 1 : 0);
    if (length != nullptr)
        *length = a.m_tocBuffer[position];
    return reinterpret_cast<const char*>(a.m_tocBuffer + position + 1);
}

// Null means an index out of range. An unused slot is still returned, with a null handle.
const fiBigFileSlot* fiAsync_GetBigFileSlot(int32_t index)
{
    if (index < 0 || index >= fiMaxBigFiles)
        return nullptr;
    return &g_fiAsync.m_bigFiles.m_slots[index];
}
