/*
 * Keeps models behind two kinds of record. Named handles are shared through a dictionary: creating
 * one loads its model at once or adds a reference to the handle already held, and locks hold off a
 * reload. Asynchronous models come from a fixed set of records that must be started first. Each
 * moves from the free stack to the loading list while its chunk is read into the caller's memory,
 * and a regular call to the update function turns finished reads into models in that memory.
 * Creating one from an image already in memory skips the loading list.
 */
#include "PM_ModelHandle.h"

#include "PM_Model.h"
#include "PM_Texture.h"
#include "PM_TexturePack.h"
#include "PM_VertexDecl.h"

#include <cctype>
#include <cstring>
#include <strings.h>

#include "Containers/UTL_Dictionary.h"
#include "Debugging/CR_Debug.h"
#include "FileIO/FI_Async.h"
#include "FileIO/FI_TableOfContents.h"
#include "Memory/MEM_PoolTable.h"
#include "Memory/MEM_Root.h"
#include "Tracing/CR_Log.h"

namespace
{
// Maps a handle's name to the handle. The key passed in is the handle's own name string, so an
// entry has to be removed before that string is freed.
crDictionary s_modelHandleDict;
bool s_modelHandleDictUp = false;

// The three arrays are sized together for the same number of records. The free array is a stack of
// pointers into the records, and the loading array lists reads not yet resolved, including those
// that failed. A record is listed at most once, so one slot per record is enough.
struct pmAsyncModelTables
{
    int32_t capacity = 0;
    pmAsyncModel* records = nullptr;
    pmAsyncModel** free = nullptr;
    int32_t freeCount = 0;
    pmAsyncModel** loading = nullptr;
    int32_t loadingCount = 0;
};
pmAsyncModelTables s_asyncModels;

// Gives the stored spelling of a name, in lower case with forward slashes, so "Art\Hero.MDL"
// becomes "art/hero.mdl". The loop runs to length inclusive so that the terminator is copied too.
// The handle owns the copy.
char* ModelHandleCopyName(const char* name)
{
    const size_t length = std::strlen(name);
    char* copy = static_cast<char*>(mem_Allocate(length + 1));
    for (size_t i = 0; i <= length; ++i)
        copy[i] = name[i] == '\\' ? '/' : char(std::tolower(static_cast<unsigned char>(name[i])));
    return copy;
}

// Fills both model fields together, because the command stream is looked up in the model and goes
// stale when the model is replaced.
void ModelHandleLoad(pmModelHandle* handle)
{
    handle->model = pmModel_Load(handle->name, true);
    handle->commandStream = pmModel_GetStreamOfType(handle->model, pmModelStreamType_Command);
}

void ModelHandleFree(pmModelHandle* handle)
{
    pmModel_Destroy(handle->model);
    mem_Free(handle->name);
    mem_Free(handle);
}

void ModelHandleFreeEach(const void*, uint32_t, void* value, void* list)
{
    // Collected first: the dictionary is not changed while it is walked.
    pmModelHandle** next = static_cast<pmModelHandle**>(list);
    // The list is zeroed and one entry longer than the number of handles, so its first null marks
    // the place to append and a null remains after the last one.
    while (*next != nullptr)
        ++next;
    *next = static_cast<pmModelHandle*>(value);
}

void ModelHandleDumpOne(const void*, uint32_t, void* value, void*)
{
    const pmModelHandle* handle = static_cast<const pmModelHandle*>(value);
    crLog_Info("  %s: %d reference(s), %d lock(s), %s\n", handle->name, handle->referenceCount, handle->lockCount,
               handle->model != nullptr ? "loaded" : "no model");
}

// Reads through memcpy, so the offset needs no alignment. The caller must already know that four
// bytes exist there.
uint32_t AsyncModelWord(const void* memory, size_t offset)
{
    uint32_t value;
    std::memcpy(&value, static_cast<const uint8_t*>(memory) + offset, 4);
    return value;
}

int32_t AsyncModelFindLoading(const pmAsyncModel* record)
{
    for (int32_t i = 0; i < s_asyncModels.loadingCount; ++i)
        if (s_asyncModels.loading[i] == record)
            return i;
    return -1;
}

// Fills the gap with the last entry, so order is not kept: removing index 0 from {A, B, C} leaves
// {C, B}. A loop that removes as it goes has to run from the end.
void AsyncModelRemoveLoading(int32_t index)
{
    s_asyncModels.loading[index] = s_asyncModels.loading[--s_asyncModels.loadingCount];
    s_asyncModels.loading[s_asyncModels.loadingCount] = nullptr;
}

// Pops a cleared record off the free stack, or returns null after the fatal error when none is
// left. Clearing it here means nothing from its previous use survives.
pmAsyncModel* AsyncModelTake()
{
    if (s_asyncModels.freeCount <= 0)
    {
        crDebug_FatalError("Maximum number of asynchronous models reached.");
        return nullptr;
    }
    pmAsyncModel* record = s_asyncModels.free[--s_asyncModels.freeCount];
    std::memset(record, 0, sizeof(*record));
    record->inUse = 1;
    return record;
}

// Drops the model and the pack a record holds (the declarations of asynchronous models were made
// without the dictionary, so they are released without it).
void AsyncModelRelease(pmAsyncModel* record)
{
    // The model goes before the pack, since its materials may use the pack's texture records. The
    // dictionary switch is put back to its earlier value, not simply turned on.
    if (!record->error && record->model != nullptr)
    {
        const bool enabled = pmVertexDeclDictionary_IsEnabled();
        pmVertexDeclDictionary_SetEnabled(false);
        pmModel_Destroy(record->model);
        pmVertexDeclDictionary_SetEnabled(enabled);
    }
    record->model = nullptr;
    if (record->texturePack != nullptr)
        pmTexturePack_Destroy(record->texturePack);
    record->texturePack = nullptr;
}

void AsyncModelSetError(pmAsyncModel* record, const char* reason)
{
    crLog_Error("pmAsyncModel - the image of \"%s\" is refused: %s", record->name, reason);
    record->error = 1;
}

// Resolves a loaded image in place: the pack first, then the model with texture loads by name
// suppressed, so that its materials take the pack's records.
void AsyncModelResolve(pmAsyncModel* record)
{
    record->texturePack = nullptr;
    record->model = nullptr;
    // The check comes before any offset is followed, as the code below relies on the ranges it has
    // proved.
    if (const char* reason = pmAsyncModel_CheckImage(record->memory, record->memorySize))
    {
        AsyncModelSetError(record, reason);
        return;
    }
    uint8_t* memory = static_cast<uint8_t*>(record->memory);
    const uint32_t packSize = AsyncModelWord(memory, 16);
    if (packSize != 0)
    {
        uint8_t* pack = memory + AsyncModelWord(memory, 12);
        const uint32_t headerSize = AsyncModelWord(pack, 0);
        // The pack starts with a word giving the size of its header part. With a pack of 100 bytes
        // and a header part of 40, the header part starts at byte 4 and the remaining 56 bytes
        // start at byte 44.
        record->texturePack =
            pmTexturePack_CreateFromMemorySized(pack + 4, headerSize, pack + 4 + headerSize, packSize - 4 - headerSize);
        if (record->texturePack == nullptr)
        {
            AsyncModelSetError(record, "its texture pack is bad");
            return;
        }
    }
    // Both switches affect the whole library, so they are set just around the load and put back
    // before its result is examined. An early return between them would leave later loads without
    // the dictionary or without textures.
    const bool enabled = pmVertexDeclDictionary_IsEnabled();
    pmVertexDeclDictionary_SetEnabled(false);
    pmTexture_SetLoadSuppressed(1);
    record->model = pmModel_LoadFromMemory(memory + AsyncModelWord(memory, 4), AsyncModelWord(memory, 8));
    pmTexture_SetLoadSuppressed(0);
    pmVertexDeclDictionary_SetEnabled(enabled);
    if (record->model == nullptr)
    {
        // Without a model nothing uses the pack, so it is dropped here and the failed record holds
        // neither.
        if (record->texturePack != nullptr)
            pmTexturePack_Destroy(record->texturePack);
        record->texturePack = nullptr;
        AsyncModelSetError(record, "its model does not load");
    }
}

// Queues the read of the record's name into the memory.
void AsyncModelRequest(pmAsyncModel* record, void* memory, uint32_t size)
{
    record->memory = memory;
    record->memorySize = size;
    // The caller's current pools are remembered because the model is built later, in the update,
    // when other pools may be current.
    record->pool = mem_GetCurrentPool();
    record->vramPool = memVram_GetCurrentPool();
    record->error = 0;
    record->model = nullptr;
    record->texturePack = nullptr;
    const std::pair<uint32_t, uint32_t> sizes = fiAsync_GetChunkSizes(record->name);
    // A chunk that does not fit the buffer is never read into it.
    record->request = sizes.first > 0 && sizes.first <= size ? fiAsync_RequestChunk(record->name, memory, nullptr, 1) : 0;
    if (record->request == 0)
        crLog_Error("pmAsyncModel_Load(%s) - the chunk is missing or larger than the %u bytes given", record->name,
                    size);
    // A refused request is listed as well. The next update finds its request number 0 and marks
    // the record as failed, so the caller learns of it the same way as of a failed read.
    s_asyncModels.loading[s_asyncModels.loadingCount++] = record;
}
}  // namespace

// ---------------------------------------------------------------------------
// Handles

pmModelHandle* pmModelHandle_Create(const char* name)
{
    // Returns a shared handle, and each call needs its own pmModelHandle_Destroy. Without a
    // running dictionary nothing is found or added, so every call makes a separate handle. A
    // handle comes back even when its model did not load, and locking it then gives null.
    if (name == nullptr)
        return nullptr;
    if (pmModelHandle* found = pmModelHandleDictionary_Find(name))
    {
        ++found->referenceCount;
        return found;
    }
    pmModelHandle* handle = static_cast<pmModelHandle*>(mem_Allocate(sizeof(pmModelHandle)));
    handle->referenceCount = 1;
    handle->lockCount = 0;
    handle->name = ModelHandleCopyName(name);
    handle->model = nullptr;
    handle->commandStream = nullptr;
    pmModelHandleDictionary_Add(handle);
    ModelHandleLoad(handle);
    return handle;
}

void pmModelHandle_Destroy(pmModelHandle* handle)
{
    if (handle == nullptr)
        return;
    if (handle->referenceCount <= 0)
    {
        crLog_Warning("pmModelHandle_Destroy was called on a handle with a reference count of 0, something is bad.");
        --handle->referenceCount;
        return;
    }
    if (--handle->referenceCount > 0)
        return;
    // The entry is removed first, because the removal reads the name that is freed next.
    pmModelHandleDictionary_Remove(handle);
    ModelHandleFree(handle);
}

pmModel* pmModelHandle_Lock(pmModelHandle* handle)
{
    // A handle without a model is not counted as locked, and Unlock ignores it in the same way, so
    // a caller that got null has nothing to undo.
    if (handle == nullptr || handle->model == nullptr)
        return nullptr;
    ++handle->lockCount;
    return handle->model;
}

void pmModelHandle_Unlock(pmModelHandle* handle)
{
    if (handle == nullptr || handle->model == nullptr)
        return;
    if (handle->lockCount <= 0)
        crLog_Warning("pmModelHandle_Unlock called when handle is unlocked. Ensure calls to Lock are matched with "
                      "calls to Unlock.");
    --handle->lockCount;
}

bool pmModelHandle_ReloadModel(pmModelHandle* handle)
{
    // The result tells whether the handle has a model, not whether it was reloaded: a locked
    // handle with a model returns true with its old model. After a real reload, model pointers
    // obtained earlier are no longer valid.
    if (handle == nullptr)
        return false;
    if (handle->lockCount >= 1)
    {
        crLog_Warning("pmModelHandle_ReloadModel couldn't reload model \"%s\" because the handle was locked.",
                      handle->name);
        return handle->model != nullptr;
    }
    pmModel_Destroy(handle->model);
    handle->model = nullptr;
    handle->commandStream = nullptr;
    ModelHandleLoad(handle);
    return handle->model != nullptr;
}

pmModelHandle* pmModelHandle_Reload(const char* name)
{
    // Null means that no handle has this name. A locked handle, or one whose new model failed to
    // load, is still returned, and no reference is added.
    pmModelHandle* handle = pmModelHandleDictionary_Find(name);
    if (handle == nullptr)
        return nullptr;
    if (handle->lockCount >= 1)
    {
        crLog_Warning("pmModelHandle_Reload couldn't reload model \"%s\" because the handle was locked.", name);
        return handle;
    }
    pmModelHandle_ReloadModel(handle);
    return handle;
}

void pmModelHandle_DestroyNow(pmModelHandle* handle)
{
    // Frees the handle whatever its reference and lock counts are, so every pointer to it is dead
    // afterwards.
    if (handle == nullptr)
        return;
    pmModelHandleDictionary_Remove(handle);
    ModelHandleFree(handle);
}

// ---------------------------------------------------------------------------
// The dictionary

void pmModelHandleDictionary_Create()
{
    if (s_modelHandleDictUp)
        return;
    s_modelHandleDict.Initialise(256, 1024, false);
    s_modelHandleDictUp = true;
}

void pmModelHandleDictionary_Destroy()
{
    if (!s_modelHandleDictUp)
        return;
    const uint32_t used = s_modelHandleDict.GetUsed();
    if (used > 0)
    {
        crLog_Warning("pmModelHandleDictionary_Destroy - %u model handle(s) still held; freeing them", used);
        // The handles are gathered first because destroying each one removes it from the
        // dictionary. The dictionary must still be marked as up during this loop, or those
        // removals would be skipped.
        pmModelHandle** handles = static_cast<pmModelHandle**>(mem_AllocateZeroed(sizeof(pmModelHandle*) * (used + 1)));
        s_modelHandleDict.ForEach(ModelHandleFreeEach, handles);
        for (uint32_t i = 0; i < used; ++i)
            pmModelHandle_DestroyNow(handles[i]);
        mem_Free(handles);
    }
    s_modelHandleDict.Deinitialise();
    s_modelHandleDictUp = false;
}

pmModelHandle* pmModelHandleDictionary_Find(const char* name)
{
    if (!s_modelHandleDictUp || name == nullptr)
        return nullptr;
    return static_cast<pmModelHandle*>(s_modelHandleDict.Find(name));
}

void pmModelHandleDictionary_Add(pmModelHandle* handle)
{
    if (!s_modelHandleDictUp || handle == nullptr)
        return;
    crLog_Trace("model", "pmModelHandleDictionary_Add - %s\n", handle->name);
    s_modelHandleDict.Insert(handle->name, handle);
}

void pmModelHandleDictionary_Remove(pmModelHandle* handle)
{
    if (!s_modelHandleDictUp || handle == nullptr)
        return;
    crLog_Trace("model", "pmModelHandleDictionary_Remove - %s\n", handle->name);
    if (s_modelHandleDict.Remove(handle->name) < 0)
        crLog_Warning("Couldn't remove '%s' from the dictionary", handle->name);
}

void pmModelHandleDictionary_Dump()
{
    if (!s_modelHandleDictUp)
        return;
    crLog_Info("Model handles: %u of %u\n", s_modelHandleDict.GetUsed(), s_modelHandleDict.GetCapacity());
    s_modelHandleDict.ForEach(ModelHandleDumpOne, nullptr);
}

uint32_t pmModelHandleDictionary_GetCount() { return s_modelHandleDictUp ? s_modelHandleDict.GetUsed() : 0; }

// ---------------------------------------------------------------------------
// Asynchronous models

void pmAsyncModel_Startup(int32_t count)
{
    if (s_asyncModels.records != nullptr)
    {
        crLog_Warning("pmAsyncModel_Startup() called while started. Ignoring.");
        return;
    }
    if (count < 0)
        count = 0;
    s_asyncModels.capacity = count;
    // The extra byte keeps the request above zero for a count of 0, as a non-null records pointer
    // is what marks the system as started.
    s_asyncModels.records = static_cast<pmAsyncModel*>(mem_AllocateZeroed(sizeof(pmAsyncModel) * size_t(count) + 1));
    s_asyncModels.free = static_cast<pmAsyncModel**>(mem_AllocateZeroed(sizeof(pmAsyncModel*) * size_t(count) + 1));
    s_asyncModels.loading = static_cast<pmAsyncModel**>(mem_AllocateZeroed(sizeof(pmAsyncModel*) * size_t(count) + 1));
    // Filled backwards so that records are handed out from the first one up: with a count of 3 the
    // stack is {2, 1, 0}, and the first take pops record 0.
    for (int32_t i = 0; i < count; ++i)
        s_asyncModels.free[i] = &s_asyncModels.records[count - 1 - i];
    s_asyncModels.freeCount = count;
    s_asyncModels.loadingCount = 0;
}

void pmAsyncModel_Shutdown()
{
    if (s_asyncModels.records == nullptr)
        return;
    mem_Free(s_asyncModels.records);
    mem_Free(s_asyncModels.free);
    mem_Free(s_asyncModels.loading);
    s_asyncModels = pmAsyncModelTables();
}

bool pmAsyncModel_IsStarted() { return s_asyncModels.records != nullptr; }

// Returns a record whose model is not there yet; poll pmAsyncModel_IsFinished while the update
// runs. The memory stays the caller's and must remain valid while the read or the model uses it,
// as the model is resolved inside it. Null means a bad argument, a system not started or no free
// record.
pmAsyncModel* pmAsyncModel_Load(const char* name, void* memory, uint32_t size)
{
    if (memory == nullptr)
    {
        crDebug_FatalError("pmAsyncModel_Load(%s), main memory is NULL!\n", name != nullptr ? name : "");
        return nullptr;
    }
    if (s_asyncModels.records == nullptr || name == nullptr)
        return nullptr;
    pmAsyncModel* record = AsyncModelTake();
    if (record == nullptr)
        return nullptr;
    std::snprintf(record->name, sizeof(record->name), "%s", name);
    AsyncModelRequest(record, memory, size);
    return record;
}

// Takes memory that already holds the whole image and resolves it before returning. A refused
// image still gives a record, with its error set, which has to be destroyed like any other.
pmAsyncModel* pmAsyncModel_Create(void* memory, uint32_t size, const char* name)
{
    if (memory == nullptr)
    {
        crDebug_FatalError("pmAsyncModel_Create(%s), main memory is NULL!\n", name != nullptr ? name : "");
        return nullptr;
    }
    if (s_asyncModels.records == nullptr)
        return nullptr;
    pmAsyncModel* record = AsyncModelTake();
    if (record == nullptr)
        return nullptr;
    std::snprintf(record->name, sizeof(record->name), "%s", name != nullptr ? name : "");
    record->memory = memory;
    record->memorySize = size;
    record->pool = mem_GetCurrentPool();
    record->vramPool = memVram_GetCurrentPool();
    AsyncModelResolve(record);
    return record;
}

void pmAsyncModel_Reload(pmAsyncModel* record, void* memory, uint32_t size)
{
    if (record == nullptr)
        return;
    if (memory == nullptr)
    {
        crDebug_FatalError("pmAsyncModel_Reload(%s), main memory is NULL!\n", record->name);
        return;
    }
    // A failed read stays in the loading list with its error set, so being listed blocks a reload
    // just while there is no error. The old entry is removed before the new request adds one,
    // otherwise the record would be listed twice.
    const int32_t loading = AsyncModelFindLoading(record);
    if (loading >= 0 && !record->error)
    {
        crLog_Warning("pmAsyncModel_Reload(%s) - the model is still loading; not reloaded", record->name);
        return;
    }
    AsyncModelRelease(record);
    if (loading >= 0)
        AsyncModelRemoveLoading(loading);
    AsyncModelRequest(record, memory, size);
}

void pmAsyncModel_Destroy(pmAsyncModel* record)
{
    // A record already given back is ignored, which keeps it from being pushed onto the free stack
    // a second time and handed to two callers.
    if (record == nullptr || !record->inUse)
        return;
    const int32_t loading = AsyncModelFindLoading(record);
    if (loading >= 0 && !record->error)
    {
        crDebug_FatalError("pmAsyncModel_Destroy() called on a model that is still loading! - model is %s",
                           record->name);
        return;
    }
    AsyncModelRelease(record);
    if (loading >= 0)
        AsyncModelRemoveLoading(loading);
    record->inUse = 0;
    s_asyncModels.free[s_asyncModels.freeCount++] = record;
}

void pmAsyncModel_UpdateAll()
{
    // Runs from the end because removing entry i moves the last entry into its place, and that one
    // has already been visited.
    for (int32_t i = s_asyncModels.loadingCount - 1; i >= 0; --i)
    {
        pmAsyncModel* record = s_asyncModels.loading[i];
        // Status 0 means the read is still pending and -1 that it failed; any other value is taken
        // as done.
        const int32_t status = record->request != 0 ? fiAsync_GetRequestStatus(record->request) : -1;
        if (status == 0)
            continue;
        if (status == -1 || fiAsync_IsIOError())
        {
            crLog_Error("IO Error streaming async model ( async ID = %i )", int32_t(record->request));
            record->error = 1;
            continue;
        }
        // Puts back the pools that were current when the load was requested, so that what the
        // resolve allocates goes where the caller meant it to.
        mem_PushPool(record->pool);
        memVram_PushPool(record->vramPool);
        AsyncModelResolve(record);
        AsyncModelRemoveLoading(i);
        memVram_PopPool();
        mem_PopPool();
    }
}

pmModel* pmAsyncModel_GetModel(const pmAsyncModel* record) { return record != nullptr ? record->model : nullptr; }
void* pmAsyncModel_GetMemory(const pmAsyncModel* record) { return record != nullptr ? record->memory : nullptr; }
uint32_t pmAsyncModel_GetMemorySize(const pmAsyncModel* record) { return record != nullptr ? record->memorySize : 0; }
const char* pmAsyncModel_GetName(const pmAsyncModel* record) { return record != nullptr ? record->name : nullptr; }

// True on failure too, so check pmAsyncModel_HasError or the model pointer before using the
// result.
bool pmAsyncModel_IsFinished(const pmAsyncModel* record)
{
    return record != nullptr && (record->model != nullptr || record->error != 0);
}

bool pmAsyncModel_HasError(const pmAsyncModel* record) { return record != nullptr && record->error != 0; }

pmAsyncModel* pmAsyncModel_Find(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // Finds records that are loading or failed as well as finished ones, ignoring case. The same
    // name can be loaded twice, and then the earliest record in the array is returned.
    for (int32_t i = 0; i < s_asyncModels.capacity; ++i)
        if (s_asyncModels.records[i].inUse && strcasecmp(s_asyncModels.records[i].name, name) == 0)
            return &s_asyncModels.records[i];
    return nullptr;
}

int32_t pmAsyncModel_GetLoadingCount() { return s_asyncModels.loadingCount; }

// Returns null when the image can be used, otherwise the reason for refusing it.
const char* pmAsyncModel_CheckImage(const void* memory, size_t size)
{
    if (memory == nullptr || size < 20)
        return "the image is shorter than its five words";
    // The words are widened to 64 bits so that the sums below cannot wrap: in 32 bits, offset
    // 0xFFFFFFF0 plus size 0x20 would give 0x10 and pass.
    const uint64_t hunkOffset = AsyncModelWord(memory, 4);
    const uint64_t hunkSize = AsyncModelWord(memory, 8);
    const uint64_t packOffset = AsyncModelWord(memory, 12);
    const uint64_t packSize = AsyncModelWord(memory, 16);
    if (hunkSize == 0 || hunkOffset + hunkSize > size)
        return "the model hunk lies outside the buffer";
    // The address itself is tested, not just the offset, so the caller's buffer alignment counts:
    // an offset of 32 in a buffer at an address ending in 8 is refused.
    if ((reinterpret_cast<uintptr_t>(memory) + hunkOffset) % 16 != 0)
        return "the model hunk is not aligned to 16 bytes";
    // A size of 0 means the image has no pack, and its offset is then not looked at.
    if (packSize == 0)
        return nullptr;
    if (packOffset + packSize > size || packSize < 4)
        return "the texture pack lies outside the buffer";
    // Guarantees that the size left after the header part, worked out when the pack is created,
    // does not go below zero.
    if (uint64_t(AsyncModelWord(memory, size_t(packOffset))) + 4 > packSize)
        return "the texture pack's header part runs past the pack";
    return nullptr;
}
