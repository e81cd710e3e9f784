/*
 * Holds vertex and index data in main memory and mirrors it in GL buffers, so the same calls work
 * without GL and the storage can be made again in a new context. Data goes in between a lock and
 * an unlock; the setters only note what is current, and the two flush functions hand it to GL.
 * Dynamic buffers are filled front to back, start over when full, and bind themselves to stream 0
 * at each lock. A pool lends out buffers of one size, and one shared index buffer serves quads.
 * The current bindings are plain statics, so calls from several threads need ordering from
 * outside.
 */
#include "PM_VertexBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "PM_GL.h"
#include "PM_RenderControl.h"
#include "Tracing/CR_Log.h"

// The bytes of a vertex or index buffer (kept for read-back) and their GL storage.
struct pmBufferStorage
{
    // The size is set at creation and nothing here resizes it later, so a pointer into these bytes
    // stays valid until the buffer is destroyed.
    std::vector<uint8_t> bytes;
    GLuint glBuffer = 0;
    // The context generation in which glBuffer was made. In any other generation the name means
    // nothing and must be neither used nor deleted.
    uint32_t glGeneration = 0;
    bool locked = false;
    // The locked range in bytes, for index buffers too, although their callers count in indices.
    uint32_t lockOffset = 0;
    uint32_t lockCount = 0;
};

struct pmVertexBuffer
{
    pmBufferStorage storage;
};

struct pmIndexBuffer
{
    pmBufferStorage storage;
    int32_t type;
    // The lowest and highest index of the stretches checked last (first, count), kept until the
    // buffer is locked again; a new stretch takes the oldest entry's place. Held in the buffer
    // itself: a draw allocates nothing.
    struct Range
    {
        uint32_t first, count, lowest, highest;
    };
    // Mutable because the range query takes a const buffer and still records its answer. Only the
    // first rangesKnown entries are valid.
    mutable Range ranges[16] = {};
    mutable uint32_t rangesKnown = 0;
    mutable uint32_t rangesNext = 0;
};

// A vertex buffer written in successive pieces. It owns the buffer below it and stays in
// s_vbDynamic for its whole life, so that its GL storage can be dropped and remade along with the
// others.
struct pmDynamicVertexBuffer
{
    pmVertexBuffer* buffer;
    // The byte where the next lock starts unless that lock discards. It never passes the buffer's
    // size, which the subtraction in the lock relies on.
    uint32_t position;
    uint32_t lastOffset;
    bool lastDiscarded;
    // GL's mapping while a lock is open on one; null when the lock gave out the shadow or the
    // main-memory bytes instead.
    void* mapped;
    // Under the map guard a lock hands out this shadow instead of GL's mapping; once unlocked it
    // holds the poison byte until the next lock, which checks that nobody wrote through it since.
    std::vector<uint8_t> shadow;
    // True from a guarded lock to its unlock. While it is set the shadow holds the caller's data
    // rather than poison and must not be checked.
    bool shadowOpen = false;
};

namespace
{
constexpr uint8_t kMapGuardPoison = 0xA5;
// Off unless set, or asked for by the environment ("TW_GL_MAP_GUARD=1") when the first buffer is made.
int32_t s_mapGuard = -1;
// Counts checks that found damage, not bytes: ten stray bytes found by one check add 1.
uint32_t s_staleWrites = 0;

bool MapGuardOn()
{
    // The environment is read once, at the first lock of a non-zero size. A call to
    // pmDynamicVertexBuffer_SetMapGuard before then settles the matter and the variable is not
    // looked at.
    if (s_mapGuard < 0)
    {
        const char* value = std::getenv("TW_GL_MAP_GUARD");
        s_mapGuard = value != nullptr && value[0] == '1' ? 1 : 0;
    }
    return s_mapGuard == 1;
}

// A write through a pointer a lock gave out, made after its unlock, shows in the poisoned shadow.
void CheckShadow(pmDynamicVertexBuffer* buffer)
{
    // An open shadow is being written legitimately, and an empty one means no guarded lock has
    // been made yet.
    if (buffer->shadowOpen || buffer->shadow.empty())
        return;
    // A stray write that happens to store 0xA5 looks like poison and goes unnoticed, so the count
    // is a lower bound.
    const auto bad = std::find_if(buffer->shadow.begin(), buffer->shadow.end(),
                                  [](uint8_t byte) { return byte != kMapGuardPoison; });
    if (bad == buffer->shadow.end())
        return;
    const size_t first = size_t(bad - buffer->shadow.begin());
    const size_t changed = size_t(std::count_if(buffer->shadow.begin(), buffer->shadow.end(),
                                                [](uint8_t byte) { return byte != kMapGuardPoison; }));
    ++s_staleWrites;
    crLog_Error("pmDynamicVertexBuffer - %zu byte(s) written after the unlock of a %zu-byte lock at offset %u (the "
                "first at byte %zu): a pointer from a lock was used after its unlock\n",
                changed, buffer->shadow.size(), buffer->lastOffset, first);
    // Poisoning again keeps the same stray write from being reported at the next check too.
    std::fill(buffer->shadow.begin(), buffer->shadow.end(), kMapGuardPoison);
}
}  // namespace

void pmDynamicVertexBuffer_SetMapGuard(bool on)
{
    s_mapGuard = on ? 1 : 0;
}

uint32_t pmDynamicVertexBuffer_GetStaleWriteCount()
{
    return s_staleWrites;
}

// A pool's loan slip for one buffer. Each handle is allocated on its own, so a handle held by a
// caller keeps its address when the pool's vector grows.
struct pmVertexBufferHandle
{
    pmVertexBuffer* buffer;
    // Non-zero while the buffer may be lent out; acquiring clears it and releasing sets it.
    uint8_t free;
    pmVertexBufferPool* pool;
};

struct pmVertexBufferPool
{
    std::vector<pmVertexBufferHandle*> handles;
    int32_t bufferSize;
    // Where the next search starts, one past the handle lent last, so that loans go round the pool
    // instead of reusing the first buffer at once.
    int32_t nextSearch;
};

namespace
{
// What one stream reads from. A negative stride means the stride of the vertex declaration that is
// current when the stride is asked for.
struct StreamBinding
{
    pmVertexBuffer* buffer;
    uint32_t offset;
    int32_t stride;
};
StreamBinding s_vbStreams[c_pmMaxVertexStreams] = {};
pmIndexBuffer* s_vbCurrentIndices = nullptr;
std::vector<pmDynamicVertexBuffer*> s_vbDynamic;
pmIndexBuffer* s_vbQuadIndices = nullptr;

bool VbHasGL()
{
    return pmGL_IsAvailable();
}

// Makes (or remakes, in a new context) the GL storage of a buffer with its current bytes.
GLuint VbEnsureGL(GLuint* name, uint32_t* generation, GLenum target, const std::vector<uint8_t>& bytes, GLenum usage)
{
    // Without GL the result is 0 and the bytes in main memory are the only copy.
    if (!VbHasGL())
        return 0;
    const uint32_t current = pmGL_GetContextGeneration();
    // A name from an earlier context is simply replaced, since it cannot be deleted from this one.
    // The upload takes the whole buffer, so writes made before the storage existed are included.
    // The new buffer is left bound to the target.
    if (*name == 0 || *generation != current)
    {
        pmGL.GenBuffers(1, name);
        *generation = current;
        pmGL.BindBuffer(target, *name);
        pmGL.BufferData(target, GLsizeiptr(bytes.size()), bytes.data(), usage);
    }
    return *name;
}

void VbReleaseGL(GLuint* name, uint32_t generation)
{
    // The generation test matters: in a new context the same number may belong to a different
    // buffer, which the delete would destroy.
    if (*name != 0 && VbHasGL() && generation == pmGL_GetContextGeneration())
    {
        pmGL.DeleteBuffers(1, name);
        // GL may give a freed name to the next buffer made, so a binding remembered by name could
        // wrongly seem to be in place already.
        pmVertexDecl_ForgetBufferBindings();
    }
    *name = 0;
}

// bytes from offset for writing; null when locked already or out of range.
uint8_t* VbLockStorage(pmBufferStorage& storage, uint64_t offset, uint64_t bytes)
{
    // Comparing against the space that is left avoids adding offset and bytes. In a 64-byte buffer
    // an offset of 48 allows 16 bytes and refuses 17. An empty range is refused as well, so a lock
    // that succeeds covers at least one byte.
    if (storage.locked || bytes == 0 || offset >= storage.bytes.size() || bytes > storage.bytes.size() - offset)
        return nullptr;
    storage.locked = true;
    storage.lockOffset = uint32_t(offset);
    storage.lockCount = uint32_t(bytes);
    return storage.bytes.data() + offset;
}

// GL storage is made on first use; once made, an unlock sends the locked range again (through
// the array target, which leaves the bound vertex array's index binding alone).
void VbUnlockStorage(pmBufferStorage& storage)
{
    if (!storage.locked)
        return;
    storage.locked = false;
    // When there is no GL buffer of this context, nothing is sent and nothing is lost: VbEnsureGL
    // uploads all the bytes when it makes one.
    if (storage.glBuffer != 0 && VbHasGL() && storage.glGeneration == pmGL_GetContextGeneration())
    {
        pmGL.BindBuffer(PM_GL_ARRAY_BUFFER, storage.glBuffer);
        pmGL.BufferSubData(PM_GL_ARRAY_BUFFER, GLintptr(storage.lockOffset), GLsizeiptr(storage.lockCount),
                           storage.bytes.data() + storage.lockOffset);
    }
}

// Makes the main-memory half only, filled with zeros; the caller adds GL storage with the usage it
// wants. The caller's name is used just for the message.
pmVertexBuffer* VbMake(int32_t size, const char* caller)
{
    if (size < 1)
    {
        crLog_Error("%s() has been called with a size parameter of %d. Size must be greater-than zero. Returning "
                    "NULL.\n",
                    caller, size);
        return nullptr;
    }
    pmVertexBuffer* buffer = new pmVertexBuffer();
    buffer->storage.bytes.assign(size_t(size), 0);
    return buffer;
}

bool VbValidStream(int32_t stream, const char* caller)
{
    if (stream >= 0 && stream < c_pmMaxVertexStreams)
        return true;
    crLog_Error("%s() has been called with a stream parameter of %d. The stream parameter must be less-than "
                "c_pmMaxVertexStreams. Aborting function.\n",
                caller, stream);
    return false;
}
}  // namespace

// ---------------------------------------------------------------------------
// Vertex buffers

pmVertexBuffer* pmVertexBuffer_Create(int32_t size)
{
    // A size below 1 skips this test on purpose of order: VbMake then reports the size, and the
    // missing render control is reported only for a size that could have worked.
    if (size >= 1 && pmRenderControl_GetCurrent() == nullptr)
    {
        crLog_Error("pmVertexBuffer_CreateHeader() has been called before pmRenderControl_Create(). A render control "
                    "must be created before creating vertex buffers. Returning NULL.\n");
        return nullptr;
    }
    pmVertexBuffer* buffer = VbMake(size, "pmVertexBuffer_CreateHeader");
    if (buffer != nullptr)
        VbEnsureGL(&buffer->storage.glBuffer, &buffer->storage.glGeneration, PM_GL_ARRAY_BUFFER, buffer->storage.bytes,
                   PM_GL_STATIC_DRAW);
    return buffer;
}

pmVertexBuffer* pmVertexBuffer_CreateFromData(int32_t size, const void* data)
{
    pmVertexBuffer* buffer = pmVertexBuffer_Create(size);
    // With no data the buffer is still returned, filled with zeros.
    if (buffer == nullptr || data == nullptr)
        return buffer;
    if (void* memory = pmVertexBuffer_Lock(buffer, 0, uint32_t(size)))
    {
        std::memcpy(memory, data, size_t(size));
        pmVertexBuffer_Unlock(buffer);
    }
    return buffer;
}

void pmVertexBuffer_Destroy(pmVertexBuffer* buffer)
{
    if (buffer == nullptr)
    {
        crLog_Error(
            "pmVertexBuffer_Destroy() has been called with a NULL vertexBuffer parameter. Aborting function.\n");
        return;
    }
    // A buffer may be bound to several streams, so each one is searched. Without this a later
    // flush would follow a pointer to freed memory; now it finds null and reports it.
    for (StreamBinding& binding : s_vbStreams)
        if (binding.buffer == buffer)
            binding = {nullptr, 0, -1};
    VbReleaseGL(&buffer->storage.glBuffer, buffer->storage.glGeneration);
    delete buffer;
}

uint32_t pmVertexBuffer_GetSize(const pmVertexBuffer* buffer)
{
    return buffer != nullptr ? uint32_t(buffer->storage.bytes.size()) : 0;
}

void* pmVertexBuffer_Lock(pmVertexBuffer* buffer, uint32_t byteOffset, uint32_t byteCount)
{
    if (buffer == nullptr)
    {
        crLog_Error("pmVertexBuffer_Lock() has been called with a NULL vertexBuffer parameter. Returning NULL.\n");
        return nullptr;
    }
    const uint64_t size = buffer->storage.bytes.size();
    // A count of 0 asks for everything from the offset on: 256 bytes with an offset of 64 gives
    // 192. An offset at or past the end leaves 0, which VbLockStorage refuses. Index buffers have
    // no such shorthand.
    if (byteCount == 0)
        byteCount = uint32_t(size > byteOffset ? size - byteOffset : 0);
    uint8_t* memory = VbLockStorage(buffer->storage, byteOffset, byteCount);
    if (memory == nullptr)
        crLog_Error("pmVertexBuffer_Lock() has failed calling IDirect3DVertexBuffer9_Lock(). Returning NULL.\n");
    return memory;
}

void pmVertexBuffer_Unlock(pmVertexBuffer* buffer)
{
    if (buffer == nullptr)
    {
        crLog_Error("pmVertexBuffer_Unlock() has been called with a NULL vertexBuffer parameter. Aborting function.\n");
        return;
    }
    VbUnlockStorage(buffer->storage);
}

void pmVertexBuffer_LockIterator(pmVertexBuffer* buffer, const pmVertexDecl* decl, int32_t stream, uint32_t byteOffset,
                                 uint32_t vertexCount, pmVertexWriteIterator* it)
{
    if (buffer == nullptr)
    {
        crLog_Error("pmVertexBuffer_LockIterator() called with a NULL vertex buffer parameter. Write vertex iterator "
                    "uninitialised.\n");
        return;
    }
    if (decl == nullptr)
    {
        crLog_Error("pmVertexBuffer_LockIterator() called with a NULL vertex declaration parameter. Write vertex "
                    "iterator uninitialised.\n");
        return;
    }
    if (it == nullptr)
    {
        crLog_Error("pmVertexBuffer_LockIterator() called with a NULL write vertex iterator parameter.\n");
        return;
    }
    if (stream < 0 || stream >= c_pmMaxVertexStreams)
    {
        crLog_Error("pmVertexBuffer_LockIterator() has been passed a streamIndex larger-than-or-equal-to "
                    "c_pmMaxVertexStreams. Write vertex iterator uninitialised.\n");
        return;
    }
    // Computed in 64 bits so that a huge vertex count cannot wrap into a small lock. Three
    // vertices of 24 bytes lock 72. A stream the declaration does not use has stride 0 and is
    // turned away below.
    const uint64_t bytes = uint64_t(vertexCount) * pmVertexDecl_GetStreamStride(decl, stream);
    if (bytes == 0 || bytes > 0xFFFFFFFFu)
    {
        crLog_Error("pmVertexBuffer_LockIterator() cannot lock %u vertices of stream %d\n", vertexCount, stream);
        return;
    }
    uint8_t* memory = static_cast<uint8_t*>(pmVertexBuffer_Lock(buffer, byteOffset, uint32_t(bytes)));
    // A failed lock leaves both ends null, whereas the earlier returns leave the iterator
    // untouched. After a lock that worked, the caller still has to call pmVertexBuffer_Unlock.
    it->at = memory;
    it->end = memory != nullptr ? memory + bytes : nullptr;
}

const uint8_t* pmVertexBuffer_GetData(const pmVertexBuffer* buffer)
{
    return buffer != nullptr ? buffer->storage.bytes.data() : nullptr;
}

bool pmVertexBuffer_IsBusy(const pmVertexBuffer*)
{
    return false;
}

uint32_t pmVertexBuffer_GetGLBuffer(const pmVertexBuffer* buffer)
{
    if (buffer == nullptr)
        return 0;
    // Asking for the name may create the storage, which is why constness is cast away; the bytes
    // themselves do not change.
    pmVertexBuffer* writable = const_cast<pmVertexBuffer*>(buffer);
    return VbEnsureGL(&writable->storage.glBuffer, &writable->storage.glGeneration, PM_GL_ARRAY_BUFFER,
                      writable->storage.bytes, PM_GL_STATIC_DRAW);
}

void pmVertexBuffer_SetToStream(pmVertexBuffer* buffer, int32_t stream, uint32_t byteOffset, int32_t stride)
{
    if (!VbValidStream(stream, "pmVertexBuffer_SetToStream"))
        return;
    // Only recorded here; GL hears of it in pmVertexBuffer_FlushStreams. A null buffer is accepted
    // and clears the stream. The buffer is not owned, and destroying it removes the binding.
    s_vbStreams[stream] = {buffer, byteOffset, stride};
}

void pmVertexBuffer_Set(pmVertexBuffer* buffer)
{
    pmVertexBuffer_SetToStream(buffer, 0, 0, -1);
}

void pmVertexBuffer_SetStreamStartOffset(int32_t stream, uint32_t byteOffset)
{
    if (VbValidStream(stream, "pmVertexBuffer_SetStreamStartOffset"))
        s_vbStreams[stream].offset = byteOffset;
}

pmVertexBuffer* pmVertexBuffer_GetStream(int32_t stream)
{
    return stream >= 0 && stream < c_pmMaxVertexStreams ? s_vbStreams[stream].buffer : nullptr;
}

uint32_t pmVertexBuffer_GetStreamOffset(int32_t stream)
{
    return stream >= 0 && stream < c_pmMaxVertexStreams ? s_vbStreams[stream].offset : 0;
}

uint32_t pmVertexBuffer_GetStreamStride(int32_t stream)
{
    if (stream < 0 || stream >= c_pmMaxVertexStreams)
        return 0;
    const int32_t stride = s_vbStreams[stream].stride;
    // Resolved at each call, so a stream set with stride -1 follows a later change of declaration.
    return stride >= 0 ? uint32_t(stride) : pmVertexDecl_GetStreamStride(pmVertexDecl_GetCurrent(), stream);
}

bool pmVertexBuffer_FlushStreams()
{
    const pmVertexDecl* decl = pmVertexDecl_GetCurrent();
    for (int32_t stream = 0; stream < c_pmMaxVertexStreams; ++stream)
    {
        // A stride of 0 means the declaration reads nothing from this stream, so it needs no
        // buffer.
        if (pmVertexDecl_GetStreamStride(decl, stream) == 0)
            continue;
        pmVertexBuffer* buffer = s_vbStreams[stream].buffer;
        // The check runs without GL too, so a missing buffer is reported either way. Streams
        // before this one have already been bound when it returns false.
        if (buffer == nullptr)
        {
            crLog_Error("pmVertexBufferDX9_SetCurrentAsStreamSource() detected there is no current vertex buffer. A "
                        "vertex buffer must be set with pmVertexBuffer_Set() before calling any pmDraw calls that "
                        "depend on vertex buffers. Aborting function.\n");
            return false;
        }
        if (VbHasGL())
            pmVertexDecl_BindVertexBuffer(stream, pmVertexBuffer_GetGLBuffer(buffer),
                                          intptr_t(s_vbStreams[stream].offset),
                                          int32_t(pmVertexBuffer_GetStreamStride(stream)));
    }
    return true;
}

// ---------------------------------------------------------------------------
// Index buffers

uint32_t pmIndexType_GetSize(int32_t type)
{
    // Any type other than 32-bit counts as two bytes wide. pmIndexBuffer_Create lets only the two
    // known types through, so no third width can arise for a buffer.
    return type == pmIndexType_32Bit ? 4u : 2u;
}

pmIndexBuffer* pmIndexBuffer_Create(int32_t count, int32_t type)
{
    if (count < 1)
    {
        crLog_Error("pmIndexBuffer_CreateHeader() called with an index count of %d. Index count should be "
                    "greater-than zero. Returning NULL.\n",
                    count);
        return nullptr;
    }
    if (type != pmIndexType_16Bit && type != pmIndexType_32Bit)
    {
        crLog_Error("pmIndexBuffer_CreateHeader() called with an unknown index type. Index type should be one of the "
                    "pmIndexType enums. Returning NULL.\n");
        return nullptr;
    }
    // No GL storage is made here, unlike for vertex buffers. The first flush uploads the bytes, so
    // filling the buffer before that costs no GL call.
    pmIndexBuffer* buffer = new pmIndexBuffer();
    buffer->storage.bytes.assign(size_t(count) * pmIndexType_GetSize(type), 0);
    buffer->type = type;

    return buffer;
}

pmIndexBuffer* pmIndexBuffer_CreateFromData(int32_t count, int32_t type, const void* data)
{
    pmIndexBuffer* buffer = pmIndexBuffer_Create(count, type);
    if (buffer == nullptr || data == nullptr)
        return buffer;
    if (void* memory = pmIndexBuffer_Lock(buffer, 0, uint32_t(count)))
    {
        // The byte count comes from the buffer, so data must hold count indices of the buffer's
        // own type.
        std::memcpy(memory, data, buffer->storage.bytes.size());
        pmIndexBuffer_Unlock(buffer);
    }
    return buffer;
}

void pmIndexBuffer_Destroy(pmIndexBuffer* buffer)
{
    if (buffer == nullptr)
    {
        crLog_Error("pmIndexBuffer_Destroy() has been called with a NULL indexBuffer parameter. Aborting function.\n");
        return;
    }
    // Both statics may point at this buffer. Clearing them makes a later flush report a missing
    // buffer and lets pmQuadIndexBuffer_Create build a new one.
    if (s_vbCurrentIndices == buffer)
        s_vbCurrentIndices = nullptr;
    if (s_vbQuadIndices == buffer)
        s_vbQuadIndices = nullptr;
    VbReleaseGL(&buffer->storage.glBuffer, buffer->storage.glGeneration);
    delete buffer;
}

int32_t pmIndexBuffer_GetType(const pmIndexBuffer* buffer)
{
    if (buffer == nullptr)
    {
        crLog_Error("pmIndexBuffer_GetType() has been called with a NULL indexBuffer parameter. Returning "
                    "pmIndexType_Max.\n");
        return pmIndexType_Max;
    }
    return buffer->type;
}

uint32_t pmIndexBuffer_GetCount(const pmIndexBuffer* buffer)
{
    return buffer != nullptr ? uint32_t(buffer->storage.bytes.size() / pmIndexType_GetSize(buffer->type)) : 0;
}

void* pmIndexBuffer_Lock(pmIndexBuffer* buffer, uint32_t first, uint32_t count)
{
    if (buffer == nullptr)
    {
        crLog_Error("pmIndexBuffer_Lock() has been called with a NULL indexBuffer parameter. Returning NULL.\n");
        return nullptr;
    }
    const uint64_t width = pmIndexType_GetSize(buffer->type);
    // Indices become bytes in 64 bits, so a large first or count is refused by the range check
    // instead of wrapping round.
    const uint64_t offset = uint64_t(first) * width;
    const uint64_t bytes = uint64_t(count) * width;
    uint8_t* memory = VbLockStorage(buffer->storage, offset, bytes);
    // Forgetting the ranges at the lock is enough: none can be recorded before the unlock, because
    // the range query refuses a locked buffer.
    if (memory != nullptr)
        buffer->rangesKnown = 0;
    if (memory == nullptr)
        crLog_Error("pmIndexBuffer_Lock() failed in a call to IDirect3DIndexBuffer9_Lock(). Returning NULL.\n");
    return memory;
}

void pmIndexBuffer_Unlock(pmIndexBuffer* buffer)
{
    if (buffer == nullptr)
    {
        crLog_Error("pmIndexBuffer_Unlock() has been called with a NULL indexBuffer parameter. Aborting function.\n");
        return;
    }
    VbUnlockStorage(buffer->storage);
}

void pmIndexBuffer_LockIterator(pmIndexBuffer* buffer, uint32_t first, uint32_t count, pmWriteII* it)
{
    if (buffer == nullptr)
    {
        crLog_Fatal("pmIndexBuffer_LockIterator() has been called with a NULL index buffer pointer. No lock took "
                    "place.\n");
        return;
    }
    // On failure the iterator is left as it was, so the caller must not write through it. On
    // success the lock stays open until pmIndexBuffer_Unlock.
    void* memory = pmIndexBuffer_Lock(buffer, first, count);
    if (memory == nullptr)
    {
        crLog_Fatal("pmIndexBuffer_LockIterator() received NULL from pmIndexBuffer_Lock(). The write vertex iterator "
                    "is not initialised and no lock took place.\n");
        return;
    }
    pmWriteII_Initialise(it, memory, count, buffer->type);
}

bool pmIndexBuffer_GetIndexRange(const pmIndexBuffer* buffer, uint32_t first, uint32_t count, uint32_t* lowest,
                                 uint32_t* highest)
{
    // A locked buffer may be half written, so it gets no answer. Whenever the result is false,
    // lowest and highest are left unset.
    if (buffer == nullptr || count == 0 || buffer->storage.locked)
        return false;
    const uint32_t available = pmIndexBuffer_GetCount(buffer);
    // Passing this also means first + count cannot overflow in the loops below.
    if (first > available || count > available - first)
        return false;
    // Both first and count must match; a stretch inside a known one is scanned afresh.
    const pmIndexBuffer::Range* found = nullptr;
    for (uint32_t i = 0; i < buffer->rangesKnown && found == nullptr; ++i)
        if (buffer->ranges[i].first == first && buffer->ranges[i].count == count)
            found = &buffer->ranges[i];
    if (found == nullptr)
    {
        // Starting from the opposite extremes lets the first index set both. The indices 4, 5, 7,
        // 7, 5, 6 give 4 and 7.
        uint32_t low = UINT32_MAX, high = 0;
        const uint8_t* data = buffer->storage.bytes.data();
        if (buffer->type == pmIndexType_32Bit)
            for (uint32_t i = first; i < first + count; ++i)
            {
                uint32_t index = 0;
                std::memcpy(&index, data + size_t(i) * 4, 4);
                low = std::min(low, index);
                high = std::max(high, index);
            }
        else
            for (uint32_t i = first; i < first + count; ++i)
            {
                uint16_t index = 0;
                std::memcpy(&index, data + size_t(i) * 2, 2);
                low = std::min<uint32_t>(low, index);
                high = std::max<uint32_t>(high, index);
            }
        constexpr uint32_t slots = uint32_t(sizeof(buffer->ranges) / sizeof(buffer->ranges[0]));
        // The first 16 stretches fill the slots in order. After that rangesNext walks round them:
        // at 17 it picks slot 17 % 16 = 1.
        const uint32_t slot = buffer->rangesKnown < slots ? buffer->rangesKnown++ : buffer->rangesNext++ % slots;
        buffer->ranges[slot] = {first, count, low, high};
        found = &buffer->ranges[slot];
    }
    *lowest = found->lowest;
    *highest = found->highest;
    return true;
}

const uint8_t* pmIndexBuffer_GetData(const pmIndexBuffer* buffer)
{
    return buffer != nullptr ? buffer->storage.bytes.data() : nullptr;
}

void pmIndexBuffer_Set(pmIndexBuffer* buffer)
{
    s_vbCurrentIndices = buffer;
}

pmIndexBuffer* pmIndexBuffer_GetCurrent()
{
    return s_vbCurrentIndices;
}

bool pmIndexBuffer_Flush()
{
    pmIndexBuffer* buffer = s_vbCurrentIndices;
    if (buffer == nullptr)
    {
        crLog_Error("pmIndexBufferDX9_SetCurrentAsIndexSource() has been called with a NULL current index buffer. "
                    "Ensure that a valid, non-NULL index buffer is set, before a pmDraw call that requires indices. No "
                    "new index buffer has been set current. Aborting function.\n");
        crLog_Warning("pmIndexBuffer_Flush() failed in a call to pmIndexBufferDX9_SetCurrentAsIndexSource(). Consult "
                      "earlier messages for diagnosis. Aborting function.\n");
        return false;
    }
    // The first flush in a context uploads the indices; later ones only fetch the name. Without GL
    // the call still succeeds, as the bytes are all there is.
    if (VbHasGL())
        pmVertexDecl_BindIndexBuffer(VbEnsureGL(&buffer->storage.glBuffer, &buffer->storage.glGeneration,
                                                PM_GL_ELEMENT_ARRAY_BUFFER, buffer->storage.bytes, PM_GL_STATIC_DRAW));
    return true;
}

// ---------------------------------------------------------------------------
// Dynamic vertex buffers

pmDynamicVertexBuffer* pmDynamicVertexBuffer_Create(int32_t size)
{
    // Goes straight to VbMake, so no render control is demanded here and the GL storage gets the
    // dynamic usage hint.
    pmVertexBuffer* storage = VbMake(size, "pmDynamicVertexBufferDX9_Create");
    if (storage == nullptr)
        return nullptr;
    VbEnsureGL(&storage->storage.glBuffer, &storage->storage.glGeneration, PM_GL_ARRAY_BUFFER, storage->storage.bytes,
               PM_GL_DYNAMIC_DRAW);
    pmDynamicVertexBuffer* buffer = new pmDynamicVertexBuffer{storage, 0, 0, false, nullptr, {}, false};
    s_vbDynamic.push_back(buffer);
    return buffer;
}

void pmDynamicVertexBuffer_Destroy(pmDynamicVertexBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // Unlocking first ends any GL mapping while its buffer still exists. The check then catches
    // late writes one last time before the shadow goes, and leaving the list keeps ReleaseAll and
    // RecreateAll off freed memory.
    pmDynamicVertexBuffer_Unlock(buffer);
    CheckShadow(buffer);
    std::erase(s_vbDynamic, buffer);
    pmVertexBuffer_Destroy(buffer->buffer);
    delete buffer;
}

uint32_t pmDynamicVertexBuffer_GetSize(const pmDynamicVertexBuffer* buffer)
{
    return buffer != nullptr ? pmVertexBuffer_GetSize(buffer->buffer) : 0;
}

void* pmDynamicVertexBuffer_Lock(pmDynamicVertexBuffer* buffer, uint32_t stride, uint32_t vertexCount)
{
    if (buffer == nullptr)
    {
        crLog_Error("pmDynamicVertexBufferDX9_Lock() has been passed a NULL vertexBuffer parameter. Returning NULL.\n");
        return nullptr;
    }
    const uint32_t size = pmVertexBuffer_GetSize(buffer->buffer);
    // 64-bit, so that stride times count is compared with the size before anything is cut to 32
    // bits.
    const uint64_t bytes = uint64_t(stride) * vertexCount;
    if (bytes > size)
    {
        crLog_Fatal("pmDynamicVertexBufferDX9_Lock() has been called to lock more bytes (%d) than the buffer allows "
                    "(%d). Returning NULL.\n",
                    int32_t(bytes), int32_t(size));
        return nullptr;
    }
    // A lock left open is closed here rather than refused, so the earlier pointer is dead from
    // this point on.
    if (buffer->mapped != nullptr || buffer->buffer->storage.locked)
        pmDynamicVertexBuffer_Unlock(buffer);
    // Must come before lastOffset changes, since the message names the offset of the lock whose
    // pointer was misused.
    CheckShadow(buffer);
    bool discard = false;
    // A piece that would exactly fill the rest also starts over: with 100 bytes and position 60,
    // 39 bytes go at 60 but 40 go at 0. After a full-size lock the position equals the size, so
    // the next lock starts at 0 whatever it asks for.
    if (bytes == size || bytes >= size - buffer->position)
    {
        buffer->position = 0;
        discard = true;
    }
    const uint32_t offset = buffer->position;
    // Each lock rebinds stream 0 to the new piece, so vertex 0 of the following draw is the first
    // one written here. A caller who had another buffer on that stream must set it again.
    pmVertexBuffer_SetToStream(buffer->buffer, 0, offset, int32_t(stride));
    buffer->lastOffset = offset;
    buffer->lastDiscarded = discard;
    buffer->position = offset + uint32_t(bytes);
    pmVertexBuffer* storage = buffer->buffer;
    // The fields are set by hand because VbLockStorage would refuse an empty lock, which is
    // allowed here.
    storage->storage.locked = true;
    storage->storage.lockOffset = offset;
    storage->storage.lockCount = uint32_t(bytes);
    if (bytes > 0 && MapGuardOn())
    {
        // The unlock copies the shadow into the bytes and sends them to GL.
        buffer->shadow.assign(size_t(bytes), 0);
        // The shadow is exactly as long as the lock, and is zeroed so that no poison from the last
        // round passes for data.
        buffer->shadowOpen = true;
        return buffer->shadow.data();
    }
    if (bytes > 0 && VbHasGL() && pmVertexBuffer_GetGLBuffer(storage) != 0)
    {
        // A piece that does not discard lies beyond everything written since the last discard, so
        // mapping it unsynchronised cannot disturb vertices the GPU is still reading. That holds
        // only while position moves forward.
        pmGL.BindBuffer(PM_GL_ARRAY_BUFFER, storage->storage.glBuffer);
        // A discard invalidates the whole buffer: the driver gives fresh storage when the GPU may
        // still read the old, and the same storage when it is idle.
        const GLbitfield access = discard ? PM_GL_MAP_WRITE_BIT | PM_GL_MAP_INVALIDATE_BUFFER_BIT
                                          : PM_GL_MAP_WRITE_BIT | PM_GL_MAP_UNSYNCHRONIZED_BIT;
        buffer->mapped = pmGL.MapBufferRange(PM_GL_ARRAY_BUFFER, GLintptr(offset), GLsizeiptr(bytes), access);
        if (buffer->mapped == nullptr)
        {
            // No mapping exists, so the lock is taken back; otherwise the next unlock would treat
            // the buffer as held.
            storage->storage.locked = false;
            crLog_Fatal("pmDynamicVertexBufferDX9_Lock() has failed calling IDirect3DVertexBuffer9_Lock(). HRESULT = "
                        "%d. Returning NULL.\n",
                        int32_t(pmGL.GetError()));
            return nullptr;
        }
        return buffer->mapped;
    }
    // Reached without GL, or for an empty lock. The caller writes straight into the bytes, and the
    // unlock has nothing to copy.
    return storage->storage.bytes.data() + offset;
}

void pmDynamicVertexBuffer_Unlock(pmDynamicVertexBuffer* buffer)
{
    if (buffer == nullptr || !buffer->buffer->storage.locked)
        return;
    pmVertexBuffer* storage = buffer->buffer;
    // How the lock was made decides the path, not the current guard setting, so switching the
    // guard between lock and unlock still delivers the data.
    if (buffer->shadowOpen)
    {
        std::memcpy(storage->storage.bytes.data() + storage->storage.lockOffset, buffer->shadow.data(),
                    buffer->shadow.size());
        VbUnlockStorage(storage->storage);
        std::fill(buffer->shadow.begin(), buffer->shadow.end(), kMapGuardPoison);
        buffer->shadowOpen = false;
        return;
    }
    storage->storage.locked = false;
    if (buffer->mapped != nullptr)
    {
        // Keep the copy in step for read-back by tests and tools.
        std::memcpy(storage->storage.bytes.data() + storage->storage.lockOffset, buffer->mapped,
                    storage->storage.lockCount);
        // Unmapping acts on whatever the array target holds, and that may have changed since the
        // lock.
        pmGL.BindBuffer(PM_GL_ARRAY_BUFFER, storage->storage.glBuffer);
        pmGL.UnmapBuffer(PM_GL_ARRAY_BUFFER);
        buffer->mapped = nullptr;
    }
}

uint32_t pmDynamicVertexBuffer_GetPosition(const pmDynamicVertexBuffer* buffer)
{
    return buffer != nullptr ? buffer->position : 0;
}

uint32_t pmDynamicVertexBuffer_GetLastLockOffset(const pmDynamicVertexBuffer* buffer)
{
    return buffer != nullptr ? buffer->lastOffset : 0;
}

bool pmDynamicVertexBuffer_LastLockDiscarded(const pmDynamicVertexBuffer* buffer)
{
    return buffer != nullptr && buffer->lastDiscarded;
}

pmVertexBuffer* pmDynamicVertexBuffer_GetBuffer(pmDynamicVertexBuffer* buffer)
{
    return buffer != nullptr ? buffer->buffer : nullptr;
}

// Drops the GL side only. The objects, their bytes and their place in the list remain, ready for
// pmDynamicVertexBuffer_RecreateAll. Open locks are ended first, as a mapping cannot outlive its
// buffer.
void pmDynamicVertexBuffer_ReleaseAll()
{
    for (pmDynamicVertexBuffer* buffer : s_vbDynamic)
    {
        pmDynamicVertexBuffer_Unlock(buffer);
        VbReleaseGL(&buffer->buffer->storage.glBuffer, buffer->buffer->storage.glGeneration);
    }
}

void pmDynamicVertexBuffer_RecreateAll()
{
    for (pmDynamicVertexBuffer* buffer : s_vbDynamic)
    {
        // The old contents return from main memory, again with the dynamic hint.
        VbEnsureGL(&buffer->buffer->storage.glBuffer, &buffer->buffer->storage.glGeneration, PM_GL_ARRAY_BUFFER,
                   buffer->buffer->storage.bytes, PM_GL_DYNAMIC_DRAW);
        // The next lock writes from the start, as on a newly made buffer.
        buffer->position = 0;
    }
}

// ---------------------------------------------------------------------------
// Pool

pmVertexBufferPool* pmVertexBufferPool_Create(int32_t bufferSize, int32_t count)
{
    pmVertexBufferPool* pool = new pmVertexBufferPool{{}, bufferSize, 0};
    // A count of 0 gives an empty pool, which acquiring in the growing mode can still fill.
    for (int32_t i = 0; i < count; ++i)
    {
        pmVertexBuffer* buffer = pmVertexBuffer_Create(bufferSize);
        if (buffer == nullptr)
        {
            // Gives back the buffers made so far, so a pool is returned either with its full count
            // or not at all.
            pmVertexBufferPool_Destroy(pool);
            return nullptr;
        }
        pool->handles.push_back(new pmVertexBufferHandle{buffer, 1, pool});
    }
    return pool;
}

void pmVertexBufferPool_Destroy(pmVertexBufferPool* pool)
{
    if (pool == nullptr)
        return;
    for (pmVertexBufferHandle* handle : pool->handles)
    {
        // Handles still on loan are freed as well, so none may be used or released after this.
        pmVertexBuffer_Destroy(handle->buffer);
        delete handle;
    }
    delete pool;
}

pmVertexBufferHandle* pmVertexBufferPool_AquireHandle(pmVertexBufferPool* pool, int32_t mode)
{
    if (pool == nullptr)
        return nullptr;
    const int32_t count = int32_t(pool->handles.size());
    int32_t freeButBusy = 0;
    for (int32_t n = 0; n < count; ++n)
    {
        // The search wraps round: four handles and nextSearch 3 are tried as 3, 0, 1, 2. An empty
        // pool never enters the loop, so the remainder by zero does not arise.
        const int32_t i = (pool->nextSearch + n) % count;
        pmVertexBufferHandle* handle = pool->handles[size_t(i)];
        if (!handle->free)
            continue;
        if (pmVertexBuffer_IsBusy(handle->buffer))
        {
            ++freeButBusy;
            continue;
        }
        pool->nextSearch = i + 1 < count ? i + 1 : 0;
        handle->free = 0;
        return handle;
    }
    // Every handle is on loan by now, and the mode decides: null at once, one more buffer, or a
    // warning and then null. Callers must expect null in each mode, as growing can fail too.
    if (mode == pmVertexBufferPool_NonBlocking)
        return nullptr;
    if (mode == pmVertexBufferPool_Growing)
    {
        pmVertexBuffer* buffer = pmVertexBuffer_Create(pool->bufferSize);
        if (buffer == nullptr)
            return nullptr;
        // Born on loan, with free at 0, and therefore not offered again until it is released.
        pmVertexBufferHandle* handle = new pmVertexBufferHandle{buffer, 0, pool};
        pool->handles.push_back(handle);
        return handle;
    }
    crLog_Warning("pmVertexBufferPool_AquireHandle() is blocking\n");
    // Buffers are never busy here, so waiting could not free one.
    (void)freeButBusy;
    return nullptr;
}

void pmVertexBufferPool_ReleaseHandle(pmVertexBufferHandle* handle)
{
    // The contents are not cleared, so the next borrower sees the old bytes until it writes its
    // own.
    if (handle != nullptr)
        handle->free = 1;
}

int32_t pmVertexBufferPool_GetHandleCount(const pmVertexBufferPool* pool)
{
    return pool != nullptr ? int32_t(pool->handles.size()) : 0;
}

int32_t pmVertexBufferPool_GetBufferSize(const pmVertexBufferPool* pool)
{
    return pool != nullptr ? pool->bufferSize : 0;
}

pmVertexBuffer* pmVertexBufferHandle_GetBuffer(const pmVertexBufferHandle* handle)
{
    return handle != nullptr ? handle->buffer : nullptr;
}

// ---------------------------------------------------------------------------
// Quad indices

void pmQuadIndexBuffer_Create(int32_t quadCount)
{
    // The first call fixes the size; a later one with a larger count keeps the existing buffer.
    if (s_vbQuadIndices != nullptr)
        return;
    s_vbQuadIndices = pmIndexBuffer_Create(6 * quadCount, pmIndexType_16Bit);
    if (s_vbQuadIndices == nullptr)
        return;
    pmWriteII it;
    pmIndexBuffer_LockIterator(s_vbQuadIndices, 0, uint32_t(6 * quadCount), &it);
    // Each quad has four vertices in order round its edge, split into 0, 1, 3 and 3, 1, 2; quad 2
    // becomes 8, 9, 11, 11, 9, 10. Sixteen-bit indices reach 16384 quads, whose last vertex is 4 *
    // 16383 + 3 = 65535.
    for (uint32_t q = 0; q < uint32_t(quadCount); ++q)
        for (uint32_t corner : {0u, 1u, 3u, 3u, 1u, 2u})
            pmWriteII16_Index(&it, 4 * q + corner);
    pmWriteII_End(&it);
    pmIndexBuffer_Unlock(s_vbQuadIndices);
}

void pmQuadIndexBuffer_Destroy()
{
    if (s_vbQuadIndices != nullptr)
        pmIndexBuffer_Destroy(s_vbQuadIndices);
    s_vbQuadIndices = nullptr;
}

pmIndexBuffer* pmQuadIndexBuffer_Get()
{
    // Null before creation and after destruction. The pointer is shared, so callers do not destroy
    // it themselves.
    return s_vbQuadIndices;
}
