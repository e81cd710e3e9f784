/*
 * Turns a texture pack, made of a header part (names, information records) and an image part, into
 * named texture records. Packs arrive by async request, from memory or by a blocking file read;
 * each path checks the header before any entry is taken, then one routine creates the textures.
 * Async packs wait in a pending list until pmTexturePack_UpdateAll finds their request finished.
 * All records come from tables sized once by pmTexturePack_Startup, so that call has to come
 * first, and a pack's entries form a chain of 16-bit indices which the iterator, reload and
 * destroy follow.
 */
#include "PM_TexturePack.h"

#include "PM_Texture.h"

#include <cstring>

#include "Debugging/CR_Debug.h"
#include "FileIO/FI_Async.h"
#include "FileIO/FI_File.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_TableOfContents.h"
#include "Memory/MEM_PoolTable.h"
#include "Memory/MEM_Root.h"
#include "SY_Thread.h"
#include "Tracing/CR_Log.h"

namespace
{
// Marks a part whose size the caller did not give; the check then treats that part as unbounded,
// and pmTexturePack_GetBufferSize reports it as 0.
constexpr uint32_t k_texPackUnknownSize = 0xFFFFFFFFu;

// The module tables, one allocation.
struct pmTexPackTables
{
    int32_t maxPacks = 0;
    int32_t maxEntries = 0;
    // The pack records handed out as pmTexturePack pointers lie in this array, so they never move
    // while the module is started.
    pmTexturePack* packs = nullptr;
    // Stack of unused pack records; the slots below freePackCount are the ones that can be taken.
    pmTexturePack** freePacks = nullptr;
    int32_t freePackCount = 0;
    // Async packs not yet created, in no fixed order. Failed packs stay here until they are
    // destroyed.
    pmTexturePack** pending = nullptr;
    int32_t pendingCount = 0;
    pmTexturePackTexture* entries = nullptr;
    // For each entry, the index of the next entry of the same pack, or the end mark. Kept apart
    // from the entries, so clearing an entry leaves its link readable.
    uint16_t* links = nullptr;
    // Stack of unused entry indices, taken from and returned at freeEntryTop.
    uint16_t* freeEntries = nullptr;
    int32_t freeEntryTop = 0;
    // Start of the single allocation behind every pointer above; non-null is also what the module
    // takes as "started".
    void* block = nullptr;
};

pmTexPackTables s_texPack;
int32_t s_texPackSizeShift = 0;

// Copies the bytes instead of casting the pointer, because name entries can begin at any byte
// offset and a direct 32-bit read there could be misaligned. The value is taken in the machine's
// own byte order.
uint32_t TexPackWord(const void* base, size_t offset)
{
    uint32_t value;
    std::memcpy(&value, static_cast<const uint8_t*>(base) + offset, 4);
    return value;
}

uint16_t TexPackHalf(const void* base, size_t offset)
{
    uint16_t value;
    std::memcpy(&value, static_cast<const uint8_t*>(base) + offset, 2);
    return value;
}

// Pops a record and resets it. Zero is a real entry index, so after the memset the chain head has
// to be set to the end mark, or an empty pack would appear to own entry 0.
pmTexturePack* TexPackTake()
{
    if (s_texPack.freePackCount <= 0)
    {
        crDebug_FatalError("Max texture packs reached.");
        return nullptr;
    }
    pmTexturePack* pack = s_texPack.freePacks[--s_texPack.freePackCount];
    std::memset(pack, 0, sizeof(*pack));
    pack->firstEntry = pmTexturePack_NoEntry;
    pack->headerSize = k_texPackUnknownSize;
    pack->dataSize = k_texPackUnknownSize;
    return pack;
}

// A record for two parts of known sizes, made in the current pool at the current size shift.
pmTexturePack* TexPackTakeFor(void* header, uint32_t headerSize, void* data, uint32_t dataSize)
{
    pmTexturePack* pack = TexPackTake();
    if (pack == nullptr)
        return nullptr;
    pack->header = header;
    pack->data = data;
    pack->headerSize = headerSize;
    pack->dataSize = dataSize;
    // Pool and size shift are captured now because an async pack creates its textures in a later
    // poll, when other settings may be current.
    pack->memoryPool = mem_GetCurrentPool();
    pack->sizeShift = s_texPackSizeShift;
    return pack;
}

// Has no check for a record already on the stack, so each taken record must come back exactly
// once.
void TexPackGiveBack(pmTexturePack* pack) { s_texPack.freePacks[s_texPack.freePackCount++] = pack; }

// Fills the hole with the last pack, so order is not kept: removing index 0 from A, B, C leaves C,
// B. The vacated slot is cleared.
void TexPackRemovePending(int32_t index)
{
    s_texPack.pending[index] = s_texPack.pending[--s_texPack.pendingCount];
    s_texPack.pending[s_texPack.pendingCount] = nullptr;
}

int32_t TexPackFindPending(const pmTexturePack* pack)
{
    for (int32_t i = 0; i < s_texPack.pendingCount; ++i)
        if (s_texPack.pending[i] == pack)
            return i;
    return -1;
}

// Binds every image of a checked pack to its texture record.
void TexPackCreateTextures(pmTexturePack* pack)
{
    const int32_t count = int32_t(TexPackWord(pack->header, 0));
    const uint32_t stride = TexPackWord(pack->header, 4);
    const uint32_t infoOffset = TexPackWord(pack->header, 8);
    const uint8_t* header = static_cast<const uint8_t*>(pack->header);
    const uint8_t* image = static_cast<const uint8_t*>(pack->data);
    // Name offsets count from the end of the offset table, not from the start of the header. With
    // 3 images the table takes 6 bytes, so a stored offset of 0 means the byte at the fixed size
    // plus 6.
    const size_t nameTable = pmTexturePack_HeaderFixedSize + 2 * size_t(count > 0 ? count : 0);
    for (int32_t i = 0; i < count; ++i)
    {
        const uint8_t* nameEntry = header + nameTable + TexPackHalf(header, pmTexturePack_HeaderFixedSize + 2 * size_t(i));
        if (s_texPack.freeEntryTop <= 0)
        {
            crDebug_FatalError("Max texture pack textures reached.");
            return;
        }
        const uint16_t index = s_texPack.freeEntries[--s_texPack.freeEntryTop];
        // Each entry is pushed at the head, so the chain runs from the last image to the first. In
        // a fresh table of 8 entries, three images take indices 7, 6 and 5, and the chain reads 5,
        // 6, 7, end.
        s_texPack.links[index] = pack->firstEntry;
        pack->firstEntry = index;
        pmTexturePackTexture* entry = &s_texPack.entries[index];
        // A name entry is a 4-byte image size followed by the terminated name. Name and info point
        // straight into the header part, which therefore has to outlive the entries.
        entry->name = reinterpret_cast<const char*>(nameEntry + 4);
        entry->info = header + infoOffset + size_t(i) * stride;
        entry->pack = pack;
        entry->imageSize = TexPackWord(nameEntry, 0);
        entry->infoStride = stride;
        entry->image = image;
        entry->texture = pmTexture_CreateNamed(entry->name);
        // The record is shared by name and may already hold a good texture; it is then left as it
        // is unless the pack asks to fill regardless.
        if (entry->texture != nullptr && (pack->alwaysFill != 0 || !pmTexture_IsGood(entry->texture)))
            pmTexture_LoadFromMemory(entry->texture, entry->image, entry->imageSize);
        // Images lie back to back without padding: sizes 100 and 50 put the images at 0 and 100,
        // and a third at 150. The position advances even when no pixels were loaded, or later
        // images would be read from the wrong place.
        image += entry->imageSize;
    }
    // Also set for a pack with no images, which counts as finished with an empty chain.
    pack->flags |= pmTexturePackFlag_Created;
}

// Checks the pack's parts (where their sizes are known) and creates its textures; false (and
// nothing created) for a bad header.
bool TexPackCheckAndCreate(pmTexturePack* pack, const char** reason)
{
    // An unknown size becomes the largest size_t, so the comparisons against the end of that part
    // cannot fail.
    const size_t headerSize = pack->headerSize == k_texPackUnknownSize ? SIZE_MAX : pack->headerSize;
    const size_t dataSize = pack->dataSize == k_texPackUnknownSize ? SIZE_MAX : pack->dataSize;
    *reason = pmTexturePack_CheckHeader(pack->header, headerSize, dataSize);
    if (*reason != nullptr)
        return false;
    TexPackCreateTextures(pack);
    return true;
}

// Moves one pending pack on. Status 0 leaves it for the next poll; an error or a refused header
// marks it failed; success creates its textures and takes it off the list.
void TexPackUpdateOne(int32_t index)
{
    pmTexturePack* pack = s_texPack.pending[index];
    // A failed pack remains listed until pmTexturePack_Destroy, so without this test its request
    // would be queried and its error logged again at every poll.
    if ((pack->flags & pmTexturePackFlag_Failed) != 0)
        return;
    const int32_t status = fiAsync_GetRequestStatus(pack->request);
    if (status == 0)
        return;
    const char* reason = nullptr;
    if (status == -1 || fiAsync_IsIOError())
    {
        crLog_Error("IO Error streaming texture pack ( async ID %i )", int32_t(pack->request));
        pack->flags |= pmTexturePackFlag_Failed;
        return;
    }
    // Applies the settings captured when the pack was requested. Both are undone below whether or
    // not creation succeeds, so textures made afterwards by other code do not inherit them.
    pmTexture_SetSizeShift(pack->sizeShift);
    mem_PushPool(pack->memoryPool);
    const bool created = TexPackCheckAndCreate(pack, &reason);
    if (created)
        TexPackRemovePending(index);
    mem_PopPool();
    pmTexture_SetSizeShift(0);
    if (!created)
    {
        crLog_Error("IO Error streaming texture pack ( async ID %i )", int32_t(pack->request));
        crLog_Info("pmTexturePack_UpdateAll - the pack of request %i is refused: %s\n", int32_t(pack->request), reason);
        pack->flags |= pmTexturePackFlag_Failed;
    }
}
}  // namespace

// ---------------------------------------------------------------------------
// Start-up

void pmTexturePack_Startup(int32_t maxPacks, int32_t maxTextures)
{
    if (s_texPack.block != nullptr)
    {
        crLog_Warning("pmTexturePack_Startup() called while started. Ignoring.");
        return;
    }
    if (maxPacks < 0)
        maxPacks = 0;
    // Entry indices are 16-bit with 0xFFFF as the end mark.
    if (maxTextures < 0)
        maxTextures = 0;
    // The largest table has 65535 entries with indices 0 to 65534, so no entry can have the end
    // mark as its index.
    if (maxTextures > int32_t(pmTexturePack_NoEntry))
        maxTextures = int32_t(pmTexturePack_NoEntry);
    const size_t packBytes = sizeof(pmTexturePack) * size_t(maxPacks);
    const size_t stackBytes = sizeof(pmTexturePack*) * size_t(maxPacks);
    const size_t entryBytes = sizeof(pmTexturePackTexture) * size_t(maxTextures);
    const size_t linkBytes = sizeof(uint16_t) * size_t(maxTextures);
    // The arrays are laid out with the pointer-bearing records and pointer stacks first and the
    // 16-bit arrays last, so each begins suitably aligned without padding. The added 16 bytes keep
    // the request above zero even when both counts are 0.
    uint8_t* block = static_cast<uint8_t*>(mem_AllocateAligned(packBytes + 2 * stackBytes + entryBytes + 2 * linkBytes + 16, 16));
    std::memset(block, 0, packBytes + 2 * stackBytes + entryBytes + 2 * linkBytes);
    s_texPack.block = block;
    s_texPack.maxPacks = maxPacks;
    s_texPack.maxEntries = maxTextures;
    s_texPack.packs = reinterpret_cast<pmTexturePack*>(block);
    s_texPack.entries = reinterpret_cast<pmTexturePackTexture*>(block + packBytes);
    s_texPack.freePacks = reinterpret_cast<pmTexturePack**>(block + packBytes + entryBytes);
    s_texPack.pending = reinterpret_cast<pmTexturePack**>(block + packBytes + entryBytes + stackBytes);
    s_texPack.links = reinterpret_cast<uint16_t*>(block + packBytes + entryBytes + 2 * stackBytes);
    s_texPack.freeEntries = s_texPack.links + maxTextures;
    // Records are taken from the top of the stack: the first taken is record 0.
    for (int32_t i = 0; i < maxPacks; ++i)
        s_texPack.freePacks[i] = &s_texPack.packs[maxPacks - 1 - i];
    s_texPack.freePackCount = maxPacks;
    s_texPack.pendingCount = 0;
    // Indices go in ascending order, so entries are taken from the highest index down, unlike the
    // pack records.
    for (int32_t i = 0; i < maxTextures; ++i)
    {
        s_texPack.links[i] = pmTexturePack_NoEntry;
        s_texPack.freeEntries[i] = uint16_t(i);
    }
    s_texPack.freeEntryTop = maxTextures;
}

// Frees only the tables. Pack pointers die with the block, and textures or header buffers still
// held by live packs are not released here, so packs have to be destroyed first.
void pmTexturePack_Shutdown()
{
    if (s_texPack.block == nullptr)
        return;
    mem_Free(s_texPack.block);
    s_texPack = pmTexPackTables();
}

bool pmTexturePack_IsStarted() { return s_texPack.block != nullptr; }

// Affects packs taken from now on; a pack already pending keeps the shift stored in its record.
int32_t pmTexturePack_SetSizeShift(int32_t shift) { return s_texPackSizeShift = shift; }

int32_t pmTexturePack_GetPendingCount() { return s_texPack.pendingCount; }
// Entries in use are those missing from the free stack: 8 entries with 5 still free give 3.
int32_t pmTexturePack_GetEntryCount() { return s_texPack.maxEntries - s_texPack.freeEntryTop; }

// ---------------------------------------------------------------------------
// The header check

const char* pmTexturePack_CheckHeader(const void* header, size_t headerSize, size_t dataSize)
{
    if (header == nullptr)
        return "no header part";
    if (headerSize < pmTexturePack_HeaderFixedSize)
        return "the header part is shorter than its fixed fields";
    const int32_t count = int32_t(TexPackWord(header, 0));
    // A count of zero or less is accepted as an empty pack, and the remaining fields are not
    // looked at.
    if (count <= 0)
        return nullptr;
    const uint32_t stride = TexPackWord(header, 4);
    const uint32_t infoOffset = TexPackWord(header, 8);
    const uint32_t imagePartSize = TexPackWord(header, 12);
    // Sums and products are done in 64 bits, because a large count or stride taken from the header
    // could wrap in 32 bits and pass the comparison.
    const uint64_t nameTable = pmTexturePack_HeaderFixedSize + 2 * uint64_t(count);
    if (nameTable > headerSize)
        return "the name offsets run past the header part";
    // pmTexturePackTexture_GetInfo0 and pmTexturePackTexture_GetInfo1 read the words at 0 and 4 of
    // a record without a size test, so every record must hold both.
    if (stride < pmTexturePack_MinInfoStride)
        return "the information records are shorter than two words";
    if (uint64_t(infoOffset) + uint64_t(stride) * uint64_t(count) > headerSize)
        return "the information records run past the header part";
    if (imagePartSize > dataSize)
        return "the image part is larger than the part read";
    const uint8_t* bytes = static_cast<const uint8_t*>(header);
    uint64_t images = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const uint64_t entry = nameTable + TexPackHalf(header, pmTexturePack_HeaderFixedSize + 2 * size_t(i));
        // Four bytes of image size plus at least one byte of name must fit. In a header of 100
        // bytes an entry at 95 passes with one name byte at 99; an entry at 96 is refused.
        if (entry + 5 > headerSize)
            return "a name entry lies outside the header part";
        if (std::memchr(bytes + entry + 4, 0, size_t(headerSize - entry - 4)) == nullptr)
            return "a name is not terminated inside the header part";
        // The running total is tested after each image, so creation can step from image to image
        // without leaving the image part.
        images += TexPackWord(header, size_t(entry));
        if (images > imagePartSize)
            return "the images run past the image part";
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Loading

pmTexturePack* pmTexturePack_LoadAsync(const char* path, void* header, void* data, uint8_t alwaysFill)
{
    if (s_texPack.block == nullptr || path == nullptr)
    {
        crLog_Error("Failed opening texture pack '%s'", path != nullptr ? path : "(null)");
        return nullptr;
    }
    const uint32_t request = fiAsync_RequestChunk(path, header, data, 1);
    if (request == 0)
    {
        crLog_Error("Failed opening texture pack '%s'", path);
        return nullptr;
    }
    // The real part sizes let the poll check the header against true bounds instead of unknown
    // ones.
    const std::pair<uint32_t, uint32_t> sizes = fiAsync_GetChunkSizes(path);
    pmTexturePack* pack = TexPackTakeFor(header, sizes.first, data, sizes.second);
    if (pack == nullptr)
        return nullptr;
    // The list has one slot per pack record and a pack enters it once, so it cannot overflow.
    s_texPack.pending[s_texPack.pendingCount++] = pack;
    pack->request = request;
    pack->alwaysFill = alwaysFill;
    return pack;
}

// Creates the textures at once, without the pending list. The caller keeps both buffers and has to
// hold them as long as the pack, because names, information records and images are used in place.
pmTexturePack* pmTexturePack_CreateFromMemorySized(void* header, uint32_t headerSize, void* data, uint32_t dataSize)
{
    if (s_texPack.block == nullptr || header == nullptr)
        return nullptr;
    pmTexturePack* pack = TexPackTakeFor(header, headerSize, data, dataSize);
    if (pack == nullptr)
        return nullptr;
    const char* reason = nullptr;
    if (!TexPackCheckAndCreate(pack, &reason))
    {
        crLog_Error("pmTexturePack_CreateFromMemory() - bad texture pack: %s", reason);
        // The check refused the pack before any entry was taken, so returning the record is
        // enough.
        TexPackGiveBack(pack);
        return nullptr;
    }
    return pack;
}

// The third argument is ignored. With both sizes unknown, only the header's own consistency is
// checked, such as the images adding up to no more than the stated image size.
pmTexturePack* pmTexturePack_CreateFromMemory(void* header, void* data, uint32_t)
{
    return pmTexturePack_CreateFromMemorySized(header, k_texPackUnknownSize, data, k_texPackUnknownSize);
}

// Blocking load of a file laid out as a 4-byte header size, the header part and the image part.
// The pack owns what it reads, and the first reason found stops the load before a record is taken.
pmTexturePack* pmTexturePack_Load(const char* path)
{
    if (s_texPack.block == nullptr || path == nullptr)
        return nullptr;
    fiFile file(path, fiOpen_Existing, fiKind_Read);
    if (!file.IsOpen())
    {
        crLog_Error("Couldn't load texture pack (%s)", path);
        return nullptr;
    }
    const uint64_t fileSize = file.GetSize();
    uint32_t headerSize = 0;
    const char* reason = nullptr;
    uint8_t* header = nullptr;
    uint8_t* data = nullptr;
    uint32_t dataSize = 0;
    if (file.Read(&headerSize, 4) != 4 || uint64_t(headerSize) + 4 > fileSize ||
        headerSize < pmTexturePack_HeaderFixedSize)
        reason = "the header-part size does not fit the file";
    else
    {
        header = static_cast<uint8_t*>(mem_Allocate(headerSize));
        if (file.Read(header, headerSize) != headerSize)
            reason = "the header part is cut short";
        else
        {
            dataSize = TexPackWord(header, 12);
            // The earlier size test guarantees that this subtraction cannot wrap. A file of 1000
            // bytes with a 400-byte header part leaves at most 596 bytes for images.
            if (uint64_t(dataSize) > fileSize - 4 - headerSize)
                reason = "the image part is cut short";
            else
            {
                // An empty image part still gets one byte, so the allocation is never asked for
                // zero.
                data = static_cast<uint8_t*>(memVram_AllocateAligned(dataSize > 0 ? dataSize : 1, 1));
                if (file.Read(data, dataSize) != dataSize)
                    reason = "the image part is cut short";
                else
                    reason = pmTexturePack_CheckHeader(header, headerSize, dataSize);
            }
        }
    }
    file.Close();
    if (reason != nullptr)
    {
        crLog_Error("Couldn't load texture pack (%s)", path);
        crLog_Info("pmTexturePack_Load - %s: %s\n", path, reason);
        mem_Free(header);
        if (data != nullptr)
            memVram_Free(data);
        return nullptr;
    }
    pmTexturePack* pack = TexPackTakeFor(header, headerSize, data, dataSize);
    if (pack == nullptr)
        return nullptr;
    TexPackCreateTextures(pack);
    // Tells pmTexturePack_Destroy to free the header part, which stays allocated because the
    // entries' names and information records point into it.
    pack->flags |= pmTexturePackFlag_OwnsBuffers;
    // The records hold their device textures: the images are not needed any more.
    memVram_Free(data);
    // The freed image memory must not stay reachable: a null image makes
    // pmTexturePackTexture_Reload do nothing, and null data stops a second free in
    // pmTexturePack_Destroy.
    pack->data = nullptr;
    for (uint16_t index = pack->firstEntry; index != pmTexturePack_NoEntry; index = s_texPack.links[index])
        s_texPack.entries[index].image = nullptr;
    return pack;
}

// ---------------------------------------------------------------------------
// The poll

void pmTexturePack_UpdateAll()
{
    // Backwards: the pack moved into a freed place has been visited already.
    for (int32_t i = s_texPack.pendingCount - 1; i >= 0; --i)
        TexPackUpdateOne(i);
}

// Done means finished either way; ask pmTexturePack_HasFailed before using the textures.
bool pmTexturePack_IsDone(const pmTexturePack* pack)
{
    return pack != nullptr && (pack->flags & (pmTexturePackFlag_Created | pmTexturePackFlag_Failed)) != 0;
}

bool pmTexturePack_HasFailed(const pmTexturePack* pack)
{
    return pack != nullptr && (pack->flags & pmTexturePackFlag_Failed) != 0;
}

void* pmTexturePack_GetBuffer(const pmTexturePack* pack) { return pack != nullptr ? pack->header : nullptr; }
void* pmTexturePack_GetDataBuffer(const pmTexturePack* pack) { return pack != nullptr ? pack->data : nullptr; }

uint32_t pmTexturePack_GetBufferSize(const pmTexturePack* pack)
{
    return pack != nullptr && pack->headerSize != k_texPackUnknownSize ? pack->headerSize : 0;
}

int32_t pmTexturePack_GetTextureCount(const pmTexturePack* pack)
{
    // Until creation has run, the header buffer of an async pack may not have been filled, so its
    // count is not read.
    if (pack == nullptr || pack->header == nullptr || (pack->flags & pmTexturePackFlag_Created) == 0)
        return 0;
    const int32_t count = int32_t(TexPackWord(pack->header, 0));
    return count > 0 ? count : 0;
}

// Uploads again from the images kept in memory, last image first. A pack from pmTexturePack_Load
// has dropped its images, so nothing happens for it.
void pmTexturePack_ReloadTextures(pmTexturePack* pack)
{
    if (pack == nullptr)
        return;
    for (uint16_t index = pack->firstEntry; index != pmTexturePack_NoEntry; index = s_texPack.links[index])
        pmTexturePackTexture_Reload(&s_texPack.entries[index]);
}

// Ends a pack in any state: waits for a pending read, returns its entries, drops it from the
// pending list, frees owned buffers and gives the record back. The pointer is invalid afterwards,
// as the next load may reuse the record.
void pmTexturePack_Destroy(pmTexturePack* pack)
{
    if (pack == nullptr || s_texPack.block == nullptr)
        return;
    // An unfinished read may still write into the buffers, so this blocks until the pack is
    // created or failed. It drives the file system and the poll itself, which means other pending
    // packs can also be completed here.
    while ((pack->flags & (pmTexturePackFlag_Created | pmTexturePackFlag_Failed)) == 0)
    {
        fiSystem_Update();
        pmTexturePack_UpdateAll();
        syThread_Yield();
    }
    if ((pack->flags & pmTexturePackFlag_Created) != 0)
    {
        uint16_t index = pack->firstEntry;
        while (index != pmTexturePack_NoEntry)
        {
            pmTexturePackTexture* entry = &s_texPack.entries[index];
            if (entry->texture != nullptr)
            {
                pmTexture_ReleaseD3DTexture(entry->texture);
                pmTexture_Destroy(entry->texture);
            }
            *entry = pmTexturePackTexture();
            // The next index is read before the link is reset, otherwise the walk would stop after
            // the first entry.
            const uint16_t next = s_texPack.links[index];
            s_texPack.links[index] = pmTexturePack_NoEntry;
            s_texPack.freeEntries[s_texPack.freeEntryTop++] = index;
            index = next;
        }
        pack->firstEntry = pmTexturePack_NoEntry;
    }
    if ((pack->flags & pmTexturePackFlag_Failed) != 0)
    {
        // Only failed packs can still be listed, since successful creation removes them. A record
        // left in the list would be polled again after reuse.
        const int32_t at = TexPackFindPending(pack);
        if (at >= 0)
            TexPackRemovePending(at);
    }
    if ((pack->flags & pmTexturePackFlag_OwnsBuffers) != 0)
    {
        mem_Free(pack->header);
        if (pack->data != nullptr)
            memVram_Free(pack->data);
    }
    pack->header = nullptr;
    pack->data = nullptr;
    pack->flags = 0;
    TexPackGiveBack(pack);
}

// ---------------------------------------------------------------------------
// Entries and the iterator

pmTexture* pmTexturePackTexture_GetTexture(const pmTexturePackTexture* entry)
{
    return entry != nullptr ? entry->texture : nullptr;
}

// Loads the pixels even when the texture is already good, unlike creation, which may skip it.
void pmTexturePackTexture_Reload(pmTexturePackTexture* entry)
{
    if (entry == nullptr || entry->texture == nullptr || entry->image == nullptr)
        return;
    pmTexture_LoadFromMemory(entry->texture, entry->image, entry->imageSize);
}

uint32_t pmTexturePackTexture_GetInfo0(const pmTexturePackTexture* entry)
{
    return entry != nullptr ? TexPackWord(entry->info, 0) : 0;
}

uint32_t pmTexturePackTexture_GetInfo1(const pmTexturePackTexture* entry)
{
    return entry != nullptr ? TexPackWord(entry->info, 4) : 0;
}

// An iterator is just an entry index, so a null or empty pack begins at the end mark and a loop
// over it runs zero times.
pmTexturePackIterator pmTexturePackIterator_Begin(const pmTexturePack* pack)
{
    return {pack != nullptr ? pack->firstEntry : uint16_t(pmTexturePack_NoEntry)};
}

pmTexturePackIterator pmTexturePackIterator_End() { return {pmTexturePack_NoEntry}; }

bool pmTexturePackIterator_NotEqual(pmTexturePackIterator a, pmTexturePackIterator b) { return a.index != b.index; }

void pmTexturePackIterator_Next(pmTexturePackIterator* it)
{
    // Stepping from the end stays at the end. An index beyond the table is also left unchanged, so
    // such an iterator never reaches the end by stepping.
    if (it != nullptr && it->index != pmTexturePack_NoEntry && it->index < s_texPack.maxEntries)
        it->index = s_texPack.links[it->index];
}

pmTexturePackTexture* pmTexturePackIterator_Get(pmTexturePackIterator it)
{
    return it.index != pmTexturePack_NoEntry && it.index < s_texPack.maxEntries ? &s_texPack.entries[it.index] : nullptr;
}

// Stores the index unchecked; pmTexturePackIterator_Get returns null for the end mark or an index
// outside the table.
void pmTexturePackIterator_Set(pmTexturePackIterator* it, uint16_t index)
{
    if (it != nullptr)
        it->index = index;
}
