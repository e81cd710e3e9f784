#include "PM_Draw.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "PM_GL.h"
#include "PM_Shader.h"
#include "PM_Viewport.h"
#include "Tracing/CR_Log.h"

struct pmVertexBuffer {
  std::vector<uint8_t> bytes;
  uint32_t stride;
  uint32_t count;
  GLuint glBuffer;
  bool locked;
  pmVertexWriteIterator iterator;
};

struct pmIndexBuffer {
  std::vector<uint16_t> indices;
  bool locked;
};

namespace {
pmVertexBuffer *s_currentVertexBuffer = nullptr;
pmIndexBuffer *s_currentIndexBuffer = nullptr;

std::vector<uint8_t> s_staging;
bool s_drawOpen = false;
bool s_draw2D = false;
int32_t s_openKind = 0;
uint32_t s_openCount = 0;
pmVertexWriteIterator s_iterator = {nullptr, nullptr};
pmDrawStats s_stats = {0, 0, -1, 0, 0};

GLuint s_vertexBuffer = 0;

// 2-D drawing
pmVertexDecl *s_decl2D = nullptr;
pmVertexDecl *s_saved2DDecl = nullptr;
int32_t s_projection2D = 0;
maMatrix4x4 s_view2D = maMatrix4x4_Identity;

bool IsValidKind(int32_t kind) {
  return kind >= pmPrimitive_PointList && kind <= pmPrimitive_TriangleFan;
}

GLenum GLKind(int32_t kind) {
  static const GLenum kinds[] = {PM_GL_POINTS,         PM_GL_LINES,
                                 PM_GL_LINE_STRIP,     PM_GL_TRIANGLES,
                                 PM_GL_TRIANGLE_STRIP, PM_GL_TRIANGLE_FAN};
  return kinds[kind];
}

void *Open(int32_t kind, uint32_t count, pmVertexDecl *decl,
           const char *caller) {
  if (decl == nullptr) {
    crLog_Error("%s - no vertex declaration is current\n", caller);
    return nullptr;
  }
  if (s_drawOpen) {
    crLog_Error("%s - an immediate draw is still open\n", caller);
    return nullptr;
  }
  if (!IsValidKind(kind)) {
    crLog_Error("%s - primitive kind %d is not supported\n", caller, kind);
    return nullptr;
  }
  const uint64_t bytes =
      uint64_t(count) * pmVertexDecl_GetStreamStride(decl, 0);
  if (count == 0 || bytes > s_staging.size()) {
    crLog_Error("%s - %u vertices of %u bytes do not fit the %zu-byte buffer\n",
                caller, count, pmVertexDecl_GetStreamStride(decl, 0),
                s_staging.size());
    return nullptr;
  }
  s_drawOpen = true;
  s_openKind = kind;
  s_openCount = count;
  std::memset(s_staging.data(), 0, size_t(bytes));
  s_iterator.at = s_staging.data();
  s_iterator.end = s_staging.data() + bytes;
  return s_staging.data();
}

void CountDraw(int32_t kind, uint32_t count, uint32_t stride) {
  ++s_stats.draws;
  s_stats.vertices += count;
  s_stats.lastKind = kind;
  s_stats.lastCount = count;
  s_stats.lastStride = stride;
}

// Draws count vertices from vertex first of a GL buffer laid out by the
// declaration.
void DrawBuffer(GLuint buffer, pmVertexDecl *decl, int32_t kind, uint32_t first,
                uint32_t count, const maMatrix4x4 &worldViewProjection) {
  if (!pmShader_Apply(&worldViewProjection.m[0][0]))
    return;
  pmVertexDecl *previous = pmVertexDecl_GetCurrent();
  pmVertexDecl_Set(decl);
  pmVertexDecl_Flush();
  pmVertexDecl_Set(previous);
  pmGL.BindVertexBuffer(0, buffer, 0,
                        GLsizei(pmVertexDecl_GetStreamStride(decl, 0)));
  pmGL.DrawArrays(GLKind(kind), GLint(first), GLsizei(count));
}

void DrawOpen(pmVertexDecl *decl, const maMatrix4x4 &worldViewProjection) {
  if (!s_drawOpen)
    return;
  s_drawOpen = false;
  CountDraw(s_openKind, s_openCount, pmVertexDecl_GetStreamStride(decl, 0));
  if (!pmGL_IsAvailable() || s_vertexBuffer == 0)
    return;
  pmGL.BindBuffer(PM_GL_ARRAY_BUFFER, s_vertexBuffer);
  pmGL.BufferSubData(
      PM_GL_ARRAY_BUFFER, 0,
      GLsizeiptr(s_openCount * pmVertexDecl_GetStreamStride(decl, 0)),
      s_staging.data());
  DrawBuffer(s_vertexBuffer, decl, s_openKind, 0, s_openCount,
             worldViewProjection);
}

maMatrix4x4 WorldViewProjection3D() {
  maMatrix4x4 worldToProjection;
  pmTransform_GetWorldToProjection(&worldToProjection, 0);
  maMatrix4x4 worldViewProjection;
  maMatrix4x4_Multiply(&worldViewProjection, worldToProjection,
                       pmMatrixStack_GetTop());
  return worldViewProjection;
}
} // namespace

void pmDraw_Startup(uint32_t bytes) {
  s_staging.assign(bytes, 0);
  s_drawOpen = false;
  if (pmGL_IsAvailable()) {
    pmGL.GenBuffers(1, &s_vertexBuffer);
    pmGL.BindBuffer(PM_GL_ARRAY_BUFFER, s_vertexBuffer);
    pmGL.BufferData(PM_GL_ARRAY_BUFFER, GLsizeiptr(bytes), nullptr,
                    PM_GL_STREAM_DRAW);
  }
}

void pmDraw_Shutdown() {
  if (pmGL_IsAvailable() && s_vertexBuffer != 0) {
    pmGL.DeleteBuffers(1, &s_vertexBuffer);
  }
  s_vertexBuffer = 0;
  s_staging.clear();
  s_staging.shrink_to_fit();
  s_drawOpen = false;
}

void *pmDrawImmediateVertices_Begin(int32_t kind, uint32_t count) {
  void *memory = Open(kind, count, pmVertexDecl_GetCurrent(),
                      "pmDrawImmediateVertices_Begin");
  s_draw2D = false;
  return memory;
}

void pmDrawImmediateVertices_End() {
  if (!s_drawOpen || s_draw2D)
    return;
  DrawOpen(pmVertexDecl_GetCurrent(), WorldViewProjection3D());
}

pmVertexWriteIterator *pmDrawImmediateVertices_BeginIterator(int32_t kind,
                                                             uint32_t count) {
  return pmDrawImmediateVertices_Begin(kind, count) != nullptr ? &s_iterator
                                                               : nullptr;
}

void pmDrawImmediateVertices_EndIterator() { pmDrawImmediateVertices_End(); }

void pmWrite_Float2(pmVertexWriteIterator *it, float x, float y) {
  const float values[2] = {x, y};
  if (it != nullptr && it->end - it->at >= ptrdiff_t(sizeof(values))) {
    std::memcpy(it->at, values, sizeof(values));
    it->at += sizeof(values);
  }
}

void pmWrite_Float3(pmVertexWriteIterator *it, float x, float y, float z) {
  const float values[3] = {x, y, z};
  if (it != nullptr && it->end - it->at >= ptrdiff_t(sizeof(values))) {
    std::memcpy(it->at, values, sizeof(values));
    it->at += sizeof(values);
  }
}

void pmWrite_Colour(pmVertexWriteIterator *it, uint32_t colour) {
  if (it != nullptr && it->end - it->at >= ptrdiff_t(sizeof(colour))) {
    std::memcpy(it->at, &colour, sizeof(colour));
    it->at += sizeof(colour);
  }
}

// ---------------------------------------------------------------------------
// 2-D

void pmImmediate2D_Startup() {
  pmVertexComponent components[] = {
      pmVertexComponent_Make(pmVertexUsage_Position, 0, 0, 2),
      pmVertexComponent_Make(pmVertexUsage_ColorDiffuse,
                             pmVertexRange_UnsignedNormalised,
                             pmVertexQuality_Low, 4),
      pmVertexComponent_Make(pmVertexUsage_TexCoords0, 0, 0, 2)};
  pmVertexComponent_InitialiseDecl(components, 3);
  s_decl2D = pmVertexDecl_Create(components, 3, 1);
  s_projection2D = 0;
  s_view2D = maMatrix4x4_Identity;
}

void pmImmediate2D_Shutdown() {
  pmVertexDecl_Destroy(s_decl2D);
  s_decl2D = nullptr;
}

void pmImmediate2D_SetProjectionMode(int32_t mode) { s_projection2D = mode; }

void pmImmediate2D_SetViewMatrix(const maMatrix4x4 &m) { s_view2D = m; }

pmVertexWriteIterator *pmImmediate2D_Begin(int32_t kind, uint32_t count) {
  if (Open(kind, count, s_decl2D, "pmImmediate2D_Begin") == nullptr)
    return nullptr;
  s_draw2D = true;
  s_saved2DDecl = pmVertexDecl_GetCurrent();
  pmVertexDecl_Set(s_decl2D);
  return &s_iterator;
}

void pmImmediate2D_End() {
  if (!s_drawOpen || !s_draw2D)
    return;
  // y runs down the target in modes 0 and 1; clip y +1 is the top row.
  maMatrix4x4 projection = maMatrix4x4_Identity;
  if (s_projection2D == 0 || s_projection2D == 1) {
    float width = 1.0f;
    float height = 1.0f;
    if (s_projection2D == 0) {
      const pmViewport *viewport = pmViewportStack_GetTop();
      const pmViewportRect rect = pmViewport_GetViewportRect(viewport);
      width = rect.width > 0 ? float(rect.width) : 1.0f;
      height = rect.height > 0 ? float(rect.height) : 1.0f;
    }
    projection.m[0][0] = 2.0f / width;
    projection.m[1][1] = -2.0f / height;
    projection.m[3][0] = -1.0f;
    projection.m[3][1] = 1.0f;
  }
  maMatrix4x4 modelView;
  maMatrix4x4_Multiply(&modelView, s_view2D, pmMatrixStack_GetTop());
  maMatrix4x4 all;
  maMatrix4x4_Multiply(&all, projection, modelView);
  DrawOpen(s_decl2D, all);
  pmVertexDecl_Set(s_saved2DDecl);
  s_draw2D = false;
}

void pmDrawStats_Reset() {
  s_stats.draws = 0;
  s_stats.vertices = 0;
}

const pmDrawStats &pmDrawStats_Get() { return s_stats; }

const uint8_t *pmDraw_GetLastVertices() { return s_staging.data(); }

// ---------------------------------------------------------------------------
// Vertex and index buffers

pmVertexBuffer *pmVertexBuffer_Create(uint32_t count, uint32_t stride) {
  if (count == 0 || stride == 0 || uint64_t(count) * stride > 0x7FFFFFFFu) {
    crLog_Error("pmVertexBuffer_Create - bad size: %u vertices of %u bytes\n",
                count, stride);
    return nullptr;
  }
  pmVertexBuffer *buffer = new pmVertexBuffer();
  if (buffer == nullptr)
    return nullptr;
  buffer->bytes.assign(size_t(count) * stride, 0);
  buffer->stride = stride;
  buffer->count = count;
  buffer->glBuffer = 0;
  buffer->locked = false;
  buffer->iterator = {nullptr, nullptr};
  if (pmGL_IsAvailable()) {
    pmGL.GenBuffers(1, &buffer->glBuffer);
    pmGL.BindBuffer(PM_GL_ARRAY_BUFFER, buffer->glBuffer);
    pmGL.BufferData(PM_GL_ARRAY_BUFFER, GLsizeiptr(buffer->bytes.size()),
                    buffer->bytes.data(), PM_GL_STREAM_DRAW);
  }
  return buffer;
}

void pmVertexBuffer_Destroy(pmVertexBuffer *buffer) {
  if (buffer == nullptr)
    return;
  if (s_currentVertexBuffer == buffer)
    s_currentVertexBuffer = nullptr;
  if (buffer->glBuffer != 0 && pmGL_IsAvailable())
    pmGL.DeleteBuffers(1, &buffer->glBuffer);
  delete buffer;
}

pmVertexWriteIterator *pmVertexBuffer_LockIterator(pmVertexBuffer *buffer,
                                                   int32_t stream,
                                                   uint32_t first,
                                                   uint32_t count) {
  if (buffer == nullptr || stream != 0 || buffer->locked ||
      first > buffer->count || count > buffer->count - first) {
    crLog_Error("pmVertexBuffer_LockIterator - cannot lock vertices %u..+%u\n",
                first, count);
    return nullptr;
  }
  buffer->locked = true;
  buffer->iterator.at = buffer->bytes.data() + size_t(first) * buffer->stride;
  buffer->iterator.end = buffer->iterator.at + size_t(count) * buffer->stride;
  return &buffer->iterator;
}

void pmVertexBuffer_Unlock(pmVertexBuffer *buffer) {
  if (buffer == nullptr || !buffer->locked)
    return;
  buffer->locked = false;
  buffer->iterator = {nullptr, nullptr};
  if (buffer->glBuffer != 0 && pmGL_IsAvailable()) {
    pmGL.BindBuffer(PM_GL_ARRAY_BUFFER, buffer->glBuffer);
    pmGL.BufferSubData(PM_GL_ARRAY_BUFFER, 0, GLsizeiptr(buffer->bytes.size()),
                       buffer->bytes.data());
  }
}

void pmVertexBuffer_Set(pmVertexBuffer *buffer) {
  s_currentVertexBuffer = buffer;
}

const uint8_t *pmVertexBuffer_GetData(const pmVertexBuffer *buffer) {
  return buffer != nullptr ? buffer->bytes.data() : nullptr;
}

uint32_t pmVertexBuffer_GetCount(const pmVertexBuffer *buffer) {
  return buffer != nullptr ? buffer->count : 0;
}

pmIndexBuffer *pmIndexBuffer_Create(uint32_t count, int32_t format) {
  if (count == 0 || format != pmIndexFormat_16) {
    crLog_Error(
        "pmIndexBuffer_Create - bad index buffer: %u indices, format %d\n",
        count, format);
    return nullptr;
  }
  pmIndexBuffer *buffer = new pmIndexBuffer();
  if (buffer == nullptr)
    return nullptr;
  buffer->indices.assign(count, 0);
  buffer->locked = false;
  return buffer;
}

void pmIndexBuffer_Destroy(pmIndexBuffer *buffer) {
  if (buffer == nullptr)
    return;
  if (s_currentIndexBuffer == buffer)
    s_currentIndexBuffer = nullptr;
  delete buffer;
}

uint16_t *pmIndexBuffer_Lock(pmIndexBuffer *buffer) {
  if (buffer == nullptr || buffer->locked)
    return nullptr;
  buffer->locked = true;
  return buffer->indices.data();
}

void pmIndexBuffer_Unlock(pmIndexBuffer *buffer) {
  if (buffer != nullptr)
    buffer->locked = false;
}

void pmIndexBuffer_Set(pmIndexBuffer *buffer) { s_currentIndexBuffer = buffer; }

uint32_t pmIndexBuffer_GetCount(const pmIndexBuffer *buffer) {
  return buffer != nullptr ? uint32_t(buffer->indices.size()) : 0;
}

namespace {
bool CanDrawFromBuffers(const char *caller, int32_t kind) {
  if (s_currentVertexBuffer == nullptr ||
      pmVertexDecl_GetCurrent() == nullptr) {
    crLog_Error("%s - no vertex buffer or declaration is current\n", caller);
    return false;
  }
  if (s_currentVertexBuffer->locked || !IsValidKind(kind)) {
    crLog_Error("%s - the vertex buffer is locked or the primitive kind %d is "
                "not supported\n",
                caller, kind);
    return false;
  }
  if (pmVertexDecl_GetStreamStride(pmVertexDecl_GetCurrent(), 0) !=
      s_currentVertexBuffer->stride) {
    crLog_Error(
        "%s - the declaration's stride %u differs from the buffer's %u\n",
        caller, pmVertexDecl_GetStreamStride(pmVertexDecl_GetCurrent(), 0),
        s_currentVertexBuffer->stride);
    return false;
  }
  return true;
}
} // namespace

void pmDraw_Vertices(int32_t kind, uint32_t first, uint32_t count) {
  if (!CanDrawFromBuffers("pmDraw_Vertices", kind))
    return;
  pmVertexBuffer *buffer = s_currentVertexBuffer;
  if (count == 0 || first > buffer->count || count > buffer->count - first) {
    crLog_Error(
        "pmDraw_Vertices - vertices %u..+%u lie outside the buffer of %u\n",
        first, count, buffer->count);
    return;
  }
  CountDraw(kind, count, buffer->stride);
  if (pmGL_IsAvailable() && buffer->glBuffer != 0)
    DrawBuffer(buffer->glBuffer, pmVertexDecl_GetCurrent(), kind, first, count,
               WorldViewProjection3D());
}

void pmDraw_IndexedVertices(int32_t kind, int32_t baseVertex,
                            uint32_t minVertex, uint32_t vertexCount,
                            uint32_t firstIndex, uint32_t indexCount) {
  if (!CanDrawFromBuffers("pmDraw_IndexedVertices", kind))
    return;
  pmVertexBuffer *buffer = s_currentVertexBuffer;
  const pmIndexBuffer *indices = s_currentIndexBuffer;
  if (indices == nullptr || indexCount == 0 ||
      firstIndex > indices->indices.size() ||
      indexCount > indices->indices.size() - firstIndex) {
    crLog_Error("pmDraw_IndexedVertices - indices %u..+%u are not in the "
                "current index buffer\n",
                firstIndex, indexCount);
    return;
  }
  // Every index must name a vertex of the buffer inside the stated range.
  const uint64_t rangeEnd = uint64_t(minVertex) + vertexCount;
  for (uint32_t i = 0; i < indexCount; ++i) {
    const int64_t vertex =
        int64_t(baseVertex) + indices->indices[firstIndex + i];
    if (vertex < int64_t(minVertex) || uint64_t(vertex) >= rangeEnd ||
        uint64_t(vertex) >= buffer->count) {
      crLog_Error("pmDraw_IndexedVertices - index %u names vertex %lld outside "
                  "the buffer\n",
                  firstIndex + i, (long long)vertex);
      return;
    }
  }
  CountDraw(kind, indexCount, buffer->stride);
  if (!pmGL_IsAvailable() || s_vertexBuffer == 0)
    return;
  // The vertices are gathered in index order into the stream buffer and drawn
  // from there.
  const uint64_t bytes = uint64_t(indexCount) * buffer->stride;
  if (bytes > s_staging.size()) {
    crLog_Error("pmDraw_IndexedVertices - %u indexed vertices do not fit the "
                "%zu-byte buffer\n",
                indexCount, s_staging.size());
    return;
  }
  std::vector<uint8_t> gathered(static_cast<size_t>(bytes));
  for (uint32_t i = 0; i < indexCount; ++i)
    std::memcpy(gathered.data() + size_t(i) * buffer->stride,
                buffer->bytes.data() +
                    size_t(baseVertex + indices->indices[firstIndex + i]) *
                        buffer->stride,
                buffer->stride);
  pmGL.BindBuffer(PM_GL_ARRAY_BUFFER, s_vertexBuffer);
  pmGL.BufferSubData(PM_GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), gathered.data());
  DrawBuffer(s_vertexBuffer, pmVertexDecl_GetCurrent(), kind, 0, indexCount,
             WorldViewProjection3D());
}
