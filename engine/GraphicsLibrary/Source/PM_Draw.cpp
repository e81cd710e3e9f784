#include "PM_Draw.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "PM_GL.h"
#include "PM_Shader.h"
#include "PM_Viewport.h"
#include "Tracing/CR_Log.h"

struct pmVertexDecl
{
    std::vector<pmVertexComponent> components;
    int32_t streamCount;
    uint32_t stride;
    int32_t refCount;
};

namespace
{
std::vector<pmVertexDecl*> s_decls;
pmVertexDecl* s_currentDecl = nullptr;

std::vector<uint8_t> s_staging;
bool s_drawOpen = false;
bool s_draw2D = false;
int32_t s_openKind = 0;
uint32_t s_openCount = 0;
pmVertexWriteIterator s_iterator = {nullptr, nullptr};
pmDrawStats s_stats = {0, 0, -1, 0, 0};

GLuint s_vertexBuffer = 0;
GLuint s_vertexArray = 0;

// 2-D drawing
pmVertexDecl* s_decl2D = nullptr;
pmVertexDecl* s_saved2DDecl = nullptr;
int32_t s_projection2D = 0;
maMatrix4x4 s_view2D = maMatrix4x4_Identity;

uint32_t ComponentSize(uint8_t type)
{
    switch (type)
    {
    case pmComponent_Float2: return 8;
    case pmComponent_Float3: return 12;
    case pmComponent_Float4: return 16;
    default: return 4;
    }
}

bool IsValidKind(int32_t kind)
{
    return kind >= pmPrimitive_PointList && kind <= pmPrimitive_TriangleFan;
}

GLenum GLKind(int32_t kind)
{
    static const GLenum kinds[] = {PM_GL_POINTS,    PM_GL_LINES,          PM_GL_LINE_STRIP,
                                   PM_GL_TRIANGLES, PM_GL_TRIANGLE_STRIP, PM_GL_TRIANGLE_FAN};
    return kinds[kind];
}

void* Open(int32_t kind, uint32_t count, pmVertexDecl* decl, const char* caller)
{
    if (decl == nullptr)
    {
        crLog_Error("%s - no vertex declaration is current\n", caller);
        return nullptr;
    }
    if (s_drawOpen)
    {
        crLog_Error("%s - an immediate draw is still open\n", caller);
        return nullptr;
    }
    if (!IsValidKind(kind))
    {
        crLog_Error("%s - primitive kind %d is not supported\n", caller, kind);
        return nullptr;
    }
    const uint64_t bytes = uint64_t(count) * decl->stride;
    if (count == 0 || bytes > s_staging.size())
    {
        crLog_Error("%s - %u vertices of %u bytes do not fit the %zu-byte buffer\n", caller, count, decl->stride,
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

void DrawOpen(pmVertexDecl* decl, const maMatrix4x4& worldViewProjection)
{
    if (!s_drawOpen)
        return;
    s_drawOpen = false;
    ++s_stats.draws;
    s_stats.vertices += s_openCount;
    s_stats.lastKind = s_openKind;
    s_stats.lastCount = s_openCount;
    s_stats.lastStride = decl->stride;
    if (!pmGL_IsAvailable() || s_vertexBuffer == 0)
        return;
    if (!pmShader_Apply(&worldViewProjection.m[0][0]))
        return;
    pmGL.BindVertexArray(s_vertexArray);
    pmGL.BindBuffer(PM_GL_ARRAY_BUFFER, s_vertexBuffer);
    pmGL.BufferSubData(PM_GL_ARRAY_BUFFER, 0, GLsizeiptr(s_openCount * decl->stride), s_staging.data());
    for (GLuint slot = 0; slot < 3; ++slot)
        pmGL.DisableVertexAttribArray(slot);
    for (const pmVertexComponent& c : decl->components)
    {
        if (c.stream != 0 || c.usage > pmUsage_TexCoord)
            continue;
        const uintptr_t offset = c.offset;
        if (c.type == pmComponent_UByte4Normalised)
            pmGL.VertexAttribPointer(c.usage, 4, PM_GL_UNSIGNED_BYTE, 1, GLsizei(decl->stride),
                                     reinterpret_cast<const void*>(offset));
        else
            pmGL.VertexAttribPointer(c.usage, GLint(ComponentSize(c.type) / 4), PM_GL_FLOAT, 0,
                                     GLsizei(decl->stride), reinterpret_cast<const void*>(offset));
        pmGL.EnableVertexAttribArray(c.usage);
    }
    pmGL.DrawArrays(GLKind(s_openKind), 0, GLsizei(s_openCount));
}
}  // namespace

void pmVertexComponent_InitialiseDecl(pmVertexComponent* components, int32_t count)
{
    uint32_t offsets[16] = {};
    for (int32_t i = 0; i < count; ++i)
    {
        const uint32_t stream = components[i].stream & 15u;
        components[i].offset = offsets[stream];
        offsets[stream] += ComponentSize(components[i].type);
    }
}

uint32_t pmVertexComponent_GetStreamStride(const pmVertexComponent* components, int32_t count, int32_t stream)
{
    uint32_t stride = 0;
    for (int32_t i = 0; i < count; ++i)
        if (components[i].stream == stream)
            stride += ComponentSize(components[i].type);
    return stride;
}

pmVertexDecl* pmVertexDecl_Create(const pmVertexComponent* components, int32_t count, int32_t streamCount)
{
    if (components == nullptr || count <= 0)
        return nullptr;
    for (pmVertexDecl* decl : s_decls)
    {
        if (decl->streamCount == streamCount && decl->components.size() == size_t(count) &&
            std::memcmp(decl->components.data(), components, sizeof(pmVertexComponent) * size_t(count)) == 0)
        {
            ++decl->refCount;
            return decl;
        }
    }
    pmVertexDecl* decl = new pmVertexDecl();
    if (decl == nullptr)
        return nullptr;
    decl->components.assign(components, components + count);
    decl->streamCount = streamCount;
    decl->stride = pmVertexComponent_GetStreamStride(components, count, 0);
    decl->refCount = 1;
    s_decls.push_back(decl);
    return decl;
}

void pmVertexDecl_Destroy(pmVertexDecl* decl)
{
    if (decl == nullptr || --decl->refCount > 0)
        return;
    std::erase(s_decls, decl);
    if (s_currentDecl == decl)
        s_currentDecl = nullptr;
    delete decl;
}

void pmVertexDecl_Set(pmVertexDecl* decl)
{
    s_currentDecl = decl;
}

pmVertexDecl* pmVertexDecl_GetCurrent()
{
    return s_currentDecl;
}

int32_t pmVertexDecl_GetRefCount(const pmVertexDecl* decl)
{
    return decl != nullptr ? decl->refCount : 0;
}

uint32_t pmVertexDecl_GetStride(const pmVertexDecl* decl)
{
    return decl != nullptr ? decl->stride : 0;
}

uint32_t pmUByteNormalised_FromFloats(float r, float g, float b, float a)
{
    auto byte = [](float v) {
        const float scaled = std::nearbyint(v * 255.0f);
        return uint32_t(scaled <= 0.0f ? 0.0f : scaled >= 255.0f ? 255.0f : scaled);
    };
    return byte(r) | (byte(g) << 8) | (byte(b) << 16) | (byte(a) << 24);
}

void pmDraw_Startup(uint32_t bytes)
{
    s_staging.assign(bytes, 0);
    s_drawOpen = false;
    if (pmGL_IsAvailable())
    {
        pmGL.GenVertexArrays(1, &s_vertexArray);
        pmGL.GenBuffers(1, &s_vertexBuffer);
        pmGL.BindBuffer(PM_GL_ARRAY_BUFFER, s_vertexBuffer);
        pmGL.BufferData(PM_GL_ARRAY_BUFFER, GLsizeiptr(bytes), nullptr, PM_GL_STREAM_DRAW);
    }
}

void pmDraw_Shutdown()
{
    if (pmGL_IsAvailable() && s_vertexBuffer != 0)
    {
        pmGL.DeleteBuffers(1, &s_vertexBuffer);
        pmGL.DeleteVertexArrays(1, &s_vertexArray);
    }
    s_vertexBuffer = 0;
    s_vertexArray = 0;
    s_staging.clear();
    s_staging.shrink_to_fit();
    s_drawOpen = false;
}

void* pmDrawImmediateVertices_Begin(int32_t kind, uint32_t count)
{
    void* memory = Open(kind, count, s_currentDecl, "pmDrawImmediateVertices_Begin");
    s_draw2D = false;
    return memory;
}

void pmDrawImmediateVertices_End()
{
    if (!s_drawOpen || s_draw2D)
        return;
    maMatrix4x4 worldToProjection;
    pmTransform_GetWorldToProjection(&worldToProjection, 0);
    maMatrix4x4 worldViewProjection;
    maMatrix4x4_Multiply(&worldViewProjection, worldToProjection, pmMatrixStack_GetTop());
    DrawOpen(s_currentDecl, worldViewProjection);
}

pmVertexWriteIterator* pmDrawImmediateVertices_BeginIterator(int32_t kind, uint32_t count)
{
    return pmDrawImmediateVertices_Begin(kind, count) != nullptr ? &s_iterator : nullptr;
}

void pmDrawImmediateVertices_EndIterator()
{
    pmDrawImmediateVertices_End();
}

void pmWrite_Float2(pmVertexWriteIterator* it, float x, float y)
{
    const float values[2] = {x, y};
    if (it != nullptr && it->end - it->at >= ptrdiff_t(sizeof(values)))
    {
        std::memcpy(it->at, values, sizeof(values));
        it->at += sizeof(values);
    }
}

void pmWrite_Float3(pmVertexWriteIterator* it, float x, float y, float z)
{
    const float values[3] = {x, y, z};
    if (it != nullptr && it->end - it->at >= ptrdiff_t(sizeof(values)))
    {
        std::memcpy(it->at, values, sizeof(values));
        it->at += sizeof(values);
    }
}

void pmWrite_Colour(pmVertexWriteIterator* it, uint32_t colour)
{
    if (it != nullptr && it->end - it->at >= ptrdiff_t(sizeof(colour)))
    {
        std::memcpy(it->at, &colour, sizeof(colour));
        it->at += sizeof(colour);
    }
}

// ---------------------------------------------------------------------------
// 2-D

void pmImmediate2D_Startup()
{
    pmVertexComponent components[] = {{0, pmUsage_Position, pmComponent_Float2, 0, 0},
                                       {0, pmUsage_Colour, pmComponent_UByte4Normalised, 0, 0},
                                       {0, pmUsage_TexCoord, pmComponent_Float2, 0, 0}};
    pmVertexComponent_InitialiseDecl(components, 3);
    s_decl2D = pmVertexDecl_Create(components, 3, 1);
    s_projection2D = 0;
    s_view2D = maMatrix4x4_Identity;
}

void pmImmediate2D_Shutdown()
{
    pmVertexDecl_Destroy(s_decl2D);
    s_decl2D = nullptr;
}

void pmImmediate2D_SetProjectionMode(int32_t mode)
{
    s_projection2D = mode;
}

void pmImmediate2D_SetViewMatrix(const maMatrix4x4& m)
{
    s_view2D = m;
}

pmVertexWriteIterator* pmImmediate2D_Begin(int32_t kind, uint32_t count)
{
    if (Open(kind, count, s_decl2D, "pmImmediate2D_Begin") == nullptr)
        return nullptr;
    s_draw2D = true;
    s_saved2DDecl = s_currentDecl;
    s_currentDecl = s_decl2D;
    return &s_iterator;
}

void pmImmediate2D_End()
{
    if (!s_drawOpen || !s_draw2D)
        return;
    // y runs down the target in modes 0 and 1; clip y +1 is the top row.
    maMatrix4x4 projection = maMatrix4x4_Identity;
    if (s_projection2D == 0 || s_projection2D == 1)
    {
        float width = 1.0f;
        float height = 1.0f;
        if (s_projection2D == 0)
        {
            const pmViewport* viewport = pmViewportStack_GetTop();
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
    s_currentDecl = s_saved2DDecl;
    s_draw2D = false;
}

void pmDrawStats_Reset()
{
    s_stats.draws = 0;
    s_stats.vertices = 0;
}

const pmDrawStats& pmDrawStats_Get()
{
    return s_stats;
}

const uint8_t* pmDraw_GetLastVertices()
{
    return s_staging.data();
}
