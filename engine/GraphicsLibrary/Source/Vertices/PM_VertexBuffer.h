#pragma once
// Vertex and index buffers: static buffers filled once, dynamic vertex buffers used as rings,
// the stream and index bindings the draws use, a pool of equal vertex buffers and the shared
// quad index buffer.

#include <cstdint>

#include "PM_VertexDecl.h"
#include "PM_WriteIterators.h"

struct pmVertexBuffer;
struct pmIndexBuffer;

// Bounded write position into locked vertex memory; writers drop what does not fit.
struct pmVertexWriteIterator
{
    uint8_t* at;
    uint8_t* end;
};

pmVertexBuffer* pmVertexBuffer_Create(int32_t size);
pmVertexBuffer* pmVertexBuffer_CreateFromData(int32_t size, const void* data);
// Clears every stream binding that holds the buffer.
void pmVertexBuffer_Destroy(pmVertexBuffer* buffer);
uint32_t pmVertexBuffer_GetSize(const pmVertexBuffer* buffer);
// Null when the range does not fit or the buffer is locked already.
void* pmVertexBuffer_Lock(pmVertexBuffer* buffer, uint32_t byteOffset, uint32_t byteCount);
void pmVertexBuffer_Unlock(pmVertexBuffer* buffer);
// vertexCount vertices of the declaration's stride of that stream from byteOffset; the iterator
// is left untouched when the lock fails.
void pmVertexBuffer_LockIterator(pmVertexBuffer* buffer, const pmVertexDecl* decl, int32_t stream, uint32_t byteOffset,
                                 uint32_t vertexCount, pmVertexWriteIterator* it);
// The bytes as last written (every buffer keeps a copy).
const uint8_t* pmVertexBuffer_GetData(const pmVertexBuffer* buffer);
bool pmVertexBuffer_IsBusy(const pmVertexBuffer* buffer);
uint32_t pmVertexBuffer_GetGLBuffer(const pmVertexBuffer* buffer);

// Stream bindings; a stride of -1 takes the current declaration's stride of that stream.
void pmVertexBuffer_SetToStream(pmVertexBuffer* buffer, int32_t stream, uint32_t byteOffset, int32_t stride);
void pmVertexBuffer_Set(pmVertexBuffer* buffer);
void pmVertexBuffer_SetStreamStartOffset(int32_t stream, uint32_t byteOffset);
pmVertexBuffer* pmVertexBuffer_GetStream(int32_t stream);
uint32_t pmVertexBuffer_GetStreamOffset(int32_t stream);
// The stride a stream is read with: its own or the current declaration's.
uint32_t pmVertexBuffer_GetStreamStride(int32_t stream);
// Binds every stream the current declaration uses to the current vertex array; false (logged)
// when one has no buffer.
bool pmVertexBuffer_FlushStreams();

pmIndexBuffer* pmIndexBuffer_Create(int32_t count, int32_t type);
pmIndexBuffer* pmIndexBuffer_CreateFromData(int32_t count, int32_t type, const void* data);
void pmIndexBuffer_Destroy(pmIndexBuffer* buffer);
int32_t pmIndexBuffer_GetType(const pmIndexBuffer* buffer);
uint32_t pmIndexBuffer_GetCount(const pmIndexBuffer* buffer);
uint32_t pmIndexType_GetSize(int32_t type);
void* pmIndexBuffer_Lock(pmIndexBuffer* buffer, uint32_t first, uint32_t count);
void pmIndexBuffer_Unlock(pmIndexBuffer* buffer);
// Locks count indices from first and starts the iterator on them.
void pmIndexBuffer_LockIterator(pmIndexBuffer* buffer, uint32_t first, uint32_t count, pmWriteII* it);
const uint8_t* pmIndexBuffer_GetData(const pmIndexBuffer* buffer);
// The lowest and highest of count indices from first, remembered for each stretch asked until the
// buffer is locked again; false when the stretch is empty, not in the buffer or it is locked.
bool pmIndexBuffer_GetIndexRange(const pmIndexBuffer* buffer, uint32_t first, uint32_t count, uint32_t* lowest,
                                 uint32_t* highest);
void pmIndexBuffer_Set(pmIndexBuffer* buffer);
pmIndexBuffer* pmIndexBuffer_GetCurrent();
// Binds the current index buffer to the current vertex array; false (logged) without one.
bool pmIndexBuffer_Flush();

// Dynamic vertex buffers: a lock that fits after the write position does not overwrite what
// the GPU may still read (an unsynchronised map); one that does not fit, or fills the whole
// buffer, starts again at 0 on fresh storage (orphaning).
struct pmDynamicVertexBuffer;
pmDynamicVertexBuffer* pmDynamicVertexBuffer_Create(int32_t size);
void pmDynamicVertexBuffer_Destroy(pmDynamicVertexBuffer* buffer);
uint32_t pmDynamicVertexBuffer_GetSize(const pmDynamicVertexBuffer* buffer);
// Also binds the buffer to stream 0 at the lock position with the stride.
void* pmDynamicVertexBuffer_Lock(pmDynamicVertexBuffer* buffer, uint32_t stride, uint32_t vertexCount);
void pmDynamicVertexBuffer_Unlock(pmDynamicVertexBuffer* buffer);
uint32_t pmDynamicVertexBuffer_GetPosition(const pmDynamicVertexBuffer* buffer);
// Where the last lock started and whether it discarded.
uint32_t pmDynamicVertexBuffer_GetLastLockOffset(const pmDynamicVertexBuffer* buffer);
bool pmDynamicVertexBuffer_LastLockDiscarded(const pmDynamicVertexBuffer* buffer);
pmVertexBuffer* pmDynamicVertexBuffer_GetBuffer(pmDynamicVertexBuffer* buffer);
// Device loss and reset: the GL storage of every dynamic buffer is dropped, then made again.
void pmDynamicVertexBuffer_ReleaseAll();
void pmDynamicVertexBuffer_RecreateAll();
// A debug switch (also "TW_GL_MAP_GUARD=1"): locks hand out a shadow of the range, poisoned after
// the unlock, and the next lock or the destroy counts and logs any write made through the pointer
// after its unlock, which on GL would land in storage the driver may have freed.
void pmDynamicVertexBuffer_SetMapGuard(bool on);
uint32_t pmDynamicVertexBuffer_GetStaleWriteCount();

// Equal vertex buffers handed out round-robin.
struct pmVertexBufferPool;
struct pmVertexBufferHandle;
enum : int32_t
{
    pmVertexBufferPool_Blocking = 0,
    pmVertexBufferPool_NonBlocking = 1,
    pmVertexBufferPool_Growing = 2,
};
pmVertexBufferPool* pmVertexBufferPool_Create(int32_t bufferSize, int32_t count);
void pmVertexBufferPool_Destroy(pmVertexBufferPool* pool);
pmVertexBufferHandle* pmVertexBufferPool_AquireHandle(pmVertexBufferPool* pool, int32_t mode);
void pmVertexBufferPool_ReleaseHandle(pmVertexBufferHandle* handle);
int32_t pmVertexBufferPool_GetHandleCount(const pmVertexBufferPool* pool);
int32_t pmVertexBufferPool_GetBufferSize(const pmVertexBufferPool* pool);
pmVertexBuffer* pmVertexBufferHandle_GetBuffer(const pmVertexBufferHandle* handle);

// Six 16-bit indices per quad q: 4q, 4q+1, 4q+3, 4q+3, 4q+1, 4q+2.
constexpr int32_t g_pmDraw_MaxQuadListQuads = 8192;
void pmQuadIndexBuffer_Create(int32_t quadCount);
void pmQuadIndexBuffer_Destroy();
pmIndexBuffer* pmQuadIndexBuffer_Get();
