/*
 * Builds small debug models in vertex buffers and draws them on request. A mesh constructor
 * creates a declaration and a buffer, locks the buffer, writes its vertices and unlocks it; Draw
 * then makes the shader, buffer and declaration current and issues the draw calls. The line batch
 * differs: its owner refills it between Begin and End and chooses the shader. Colours arrive as
 * 0xRRGGBBAA and are reordered for the vertex before they are written. The classes declare no
 * destructor, so the device objects live until Release.
 */
#include "GFX_DebugMeshes.h"

#include <algorithm>
#include <cmath>

#include "GFX_DebugShapes.h"
#include "GFX_RenderDevice.h"
#include "GFX_SimpleShaderManager.h"
#include "PM_Draw.h"
#include "PM_Viewport.h"

namespace
{
struct FloatColour
{
    float r, g, b, a;
};

FloatColour Unpack(uint32_t packed)
{
    // Red is in the top byte: 0xFF800040 gives about 1.0, 0.502, 0.0 and 0.251.
    return {float(packed >> 24) / 255.0f, float((packed >> 16) & 0xFF) / 255.0f, float((packed >> 8) & 0xFF) / 255.0f,
            float(packed & 0xFF) / 255.0f};
}

uint32_t VertexColour(const FloatColour& c)
{
    return pmUByteNormalised_FromFloats(c.r, c.g, c.b, c.a);
}

// Each byte / 255, normalised back to a byte, is the byte itself: the packed colour with
// its byte order reversed.
uint32_t VertexColour(uint32_t packed)
{
    // Red ends up in the lowest byte: 0x11223344 becomes 0x44332211.
    return __builtin_bswap32(packed);
}

// A declaration of its own (shared by reference count with identical ones) and a buffer
// sized by its stride.
void CreateBuffers(bool withTexture, uint32_t vertexCount, pmVertexDecl** declaration, pmVertexBuffer** buffer)
{
    pmVertexComponent components[] = {
        pmVertexComponent_Make(pmVertexUsage_Position, 0, 0, 3),
        pmVertexComponent_Make(pmVertexUsage_ColorDiffuse, pmVertexRange_UnsignedNormalised, pmVertexQuality_Low, 4),
        pmVertexComponent_Make(pmVertexUsage_TexCoords0, 0, 0, 2)};
    // The texture coordinates stand last in the array, so a format without them is the same array
    // with a shorter count.
    const int32_t count = withTexture ? 3 : 2;
    // This comes first because the declaration and the stride are both derived from the
    // initialised components.
    pmVertexComponent_InitialiseDecl(components, count);
    *declaration = pmVertexDecl_Create(components, count, 1);
    *buffer = pmVertexBuffer_Create(int32_t(vertexCount * pmVertexComponent_GetStreamStride(components, count, 0)));
}

// All count vertices of the buffer for writing; null when the lock fails.
pmVertexWriteIterator* LockVertices(pmVertexBuffer* buffer, const pmVertexDecl* declaration, uint32_t count,
                                    pmVertexWriteIterator* storage)
{
    *storage = {nullptr, nullptr};
    pmVertexBuffer_LockIterator(buffer, declaration, 0, 0, count, storage);
    // The position was cleared before the lock, so a null here means that the lock gave no memory.
    return storage->at != nullptr ? storage : nullptr;
}

// The order of writes has to match the order of the components in CreateBuffers; the box adds its
// texture coordinates after this call.
void WriteVertex(pmVertexWriteIterator* it, float x, float y, float z, uint32_t colour)
{
    pmWrite_Float3(it, x, y, z);
    pmWrite_Colour(it, colour);
}

// If the device, the manager or the shader is missing, the current shader stays and the caller's
// draw goes ahead with it.
void UseShader(gfxSimpleShaderType type)
{
    gfxRenderDevice* device = gfxRenderDevice_Get();
    gfxSimpleShaderManager* shaders = device != nullptr ? device->GetShaderManager() : nullptr;
    if (shaders != nullptr)
        if (pmShader* shader = shaders->GetShader(type))
            pmShader_SetCurrent(shader);
}

void MakeCurrent(pmVertexBuffer* buffer, pmVertexDecl* declaration)
{
    pmVertexBuffer_Set(buffer);
    pmVertexDecl_Set(declaration);
}
}  // namespace

void gfxDebugDraw_ReleaseBuffers(pmVertexBuffer* buffer, pmVertexDecl* declaration)
{
    pmVertexBuffer_Destroy(buffer);
    pmVertexDecl_Destroy(declaration);
}

// ---------------------------------------------------------------------------
// Line batch

gfxLineBatch::gfxLineBatch(uint32_t maxLines, bool flag) : m_capacity(maxLines * 2), m_flag(flag)
{
    // The capacity counts vertices, two for a line: maxLines 100 gives 200.
    CreateBuffers(false, m_capacity, &m_declaration, &m_vertexBuffer);
}

// Starts afresh over the old contents. If the lock fails the cursor is null, so AddLine drops its
// lines and Draw finds a count of 0.
void gfxLineBatch::Begin()
{
    m_vertexCount = 0;
    // The cursor points at m_cursorStorage inside this object, so the batch must not be copied or
    // moved between Begin and End.
    m_cursor = LockVertices(m_vertexBuffer, m_declaration, m_capacity, &m_cursorStorage);
}

void gfxLineBatch::AddLine(const maVector3D& from, uint32_t fromColour, const maVector3D& to, uint32_t toColour)
{
    // Room is tested for both ends together, so a line is written whole or not at all. With
    // maxLines 4 the capacity is 8: a fifth line would need 10 and is dropped.
    if (m_cursor == nullptr || uint32_t(m_vertexCount) + 2 > m_capacity)
        return;
    WriteVertex(m_cursor, from.x, from.y, from.z, VertexColour(fromColour));
    WriteVertex(m_cursor, to.x, to.y, to.z, VertexColour(toColour));
    m_vertexCount += 2;
}

void gfxLineBatch::End()
{
    pmVertexBuffer_Unlock(m_vertexBuffer);
    // An AddLine after End now stops at its null test instead of writing through an iterator whose
    // buffer is unlocked.
    m_cursor = nullptr;
}

void gfxLineBatch::Draw()
{
    if (m_vertexCount <= 0)
        return;
    MakeCurrent(m_vertexBuffer, m_declaration);
    pmDraw_Vertices(pmPrimitive_LineList, 0, uint32_t(m_vertexCount));
}

void gfxLineBatch::Release()
{
    gfxDebugDraw_ReleaseBuffers(m_vertexBuffer, m_declaration);
    m_vertexBuffer = nullptr;
    m_declaration = nullptr;
    m_cursor = nullptr;
    m_vertexCount = 0;
}

// ---------------------------------------------------------------------------
// Sphere

gfxSphereMesh::gfxSphereMesh(float radius, uint32_t colour) : m_radius(radius), m_indexBufferCount(kRings - 1)
{
    // The index buffer count was set from kRings, not m_rings, because m_rings is declared later
    // and is not yet initialised at that point. Eight rings, counting the two poles, have seven
    // bands between them.
    CreateBuffers(false, kVertexCount, &m_declaration, &m_vertexBuffer);
    m_indexCounts = new uint16_t[m_indexBufferCount];
    m_indexBuffers = new pmIndexBuffer*[m_indexBufferCount];
    for (uint32_t i = 0; i < m_indexBufferCount; ++i)
    {
        // The bands at the poles are fans: the pole, ten ring vertices and the first of them
        // again, 12 indices. The five bands between are strips with a closing pair, 2 * 11 = 22
        // indices.
        const bool fan = i == 0 || i == m_indexBufferCount - 1;
        m_indexCounts[i] = fan ? uint16_t(kSegments + 2) : uint16_t(2 * (kSegments + 1));
        m_indexBuffers[i] = pmIndexBuffer_Create(m_indexCounts[i], pmIndexType_16Bit);
    }
    FillVertices(colour);
    FillIndices();
}

// Writes the top pole, six rings of ten from top to bottom, then the bottom pole: 1 + 60 + 1 = 62
// vertices. FillIndices depends on this order. The radius is left to Draw.
void gfxSphereMesh::FillVertices(uint32_t colour)
{
    const uint32_t c = VertexColour(colour);
    pmVertexWriteIterator storage;
    pmVertexWriteIterator* it = LockVertices(m_vertexBuffer, m_declaration, m_vertexCount, &storage);
    WriteVertex(it, 0.0f, 1.0f, 0.0f, c);
    for (int k = 1; k <= m_rings - 2; ++k)
    {
        // k = 1 is 180 / 7, about 25.7 degrees from the top. k = 0 and k = 7 would be the poles,
        // which are written outside the loop.
        const float theta = (float(k) / float(m_rings - 1)) * 3.1415927f;
        for (int j = 0; j < m_segments; ++j)
        {
            const float phi = (float(j) / float(m_segments)) * 6.2831855f;
            maVector3D p(std::cos(phi) * std::sin(theta), std::cos(theta), std::sin(phi) * std::sin(theta));
            maVector3D unit;
            maVector3D::SafeNormalised(&unit, p, p);
            WriteVertex(it, unit.x, unit.y, unit.z, c);
        }
    }
    WriteVertex(it, 0.0f, -1.0f, 0.0f, c);
    pmVertexBuffer_Unlock(m_vertexBuffer);
}

void gfxSphereMesh::FillIndices()
{
    const uint16_t last = uint16_t(m_vertexCount - 1);
    for (uint32_t b = 0; b < m_indexBufferCount; ++b)
    {
        uint16_t* out = static_cast<uint16_t*>(pmIndexBuffer_Lock(m_indexBuffers[b], 0, m_indexCounts[b]));
        if (out == nullptr)
            continue;
        uint16_t n = 0;
        if (b == 0)
        {
            // Gives 0, 1, 10, 9, ... 1: the pole, then the ring backwards, with vertex 1 at both
            // ends to close the fan.
            out[n++] = 0;
            out[n++] = 1;
            for (uint16_t j = m_segments; j >= 1; --j)
                out[n++] = j;
        }
        else if (b == m_indexBufferCount - 1)
        {
            // Gives 61, 60, 51, 52, ... 60. The ring runs forwards here, so that the triangles
            // keep the same winding when seen from outside.
            out[n++] = last;
            out[n++] = uint16_t(last - 1);
            for (uint16_t j = 0; j < m_segments; ++j)
                out[n++] = uint16_t(last - m_segments + j);
        }
        else
        {
            // Upper and lower ring of the band. For b = 1 they start at 1 and 11, and the strip is
            // 11, 1, 12, 2, ... 20, 10, 11, 1.
            const uint16_t r0 = uint16_t((b - 1) * m_segments + 1);
            const uint16_t r1 = uint16_t(r0 + m_segments);
            for (uint16_t j = 0; j < m_segments; ++j)
            {
                out[n++] = uint16_t(r1 + j);
                out[n++] = uint16_t(r0 + j);
            }
            out[n++] = r1;
            out[n++] = r0;
        }
        pmIndexBuffer_Unlock(m_indexBuffers[b]);
    }
}

void gfxSphereMesh::Draw()
{
    // The vertices form a unit sphere, so the radius goes in as a scale on top of the caller's
    // matrix; the pop at the end restores that matrix.
    maMatrix4x4 scale = maMatrix4x4_Identity;
    for (int i = 0; i < 3; ++i)
        scale.m[i][i] = m_radius;
    pmMatrixStack_PushPostMultiplyMatrix(scale);
    UseShader(gfxSimpleShader_Im3D_PC);
    MakeCurrent(m_vertexBuffer, m_declaration);
    for (uint32_t b = 0; b < m_indexBufferCount; ++b)
    {
        pmIndexBuffer_Set(m_indexBuffers[b]);
        const bool fan = b == 0 || b == m_indexBufferCount - 1;
        pmDraw_IndexedVertices(fan ? pmPrimitive_TriangleFan : pmPrimitive_TriangleStrip, 0, m_indexCounts[b], 0, 0,
                               m_vertexCount - 1);
    }
    // Keeps the last band's index buffer from staying current after the draw.
    pmIndexBuffer_Set(nullptr);
    pmMatrixStack_PopMatrix();
}

// The buffer count keeps its value while the arrays become null, so Draw and the index getters
// must not be called after this.
void gfxSphereMesh::Release()
{
    if (m_indexBuffers != nullptr)
        for (uint32_t b = 0; b < m_indexBufferCount; ++b)
            pmIndexBuffer_Destroy(m_indexBuffers[b]);
    delete[] m_indexBuffers;
    delete[] m_indexCounts;
    m_indexBuffers = nullptr;
    m_indexCounts = nullptr;
    gfxDebugDraw_ReleaseBuffers(m_vertexBuffer, m_declaration);
    m_vertexBuffer = nullptr;
    m_declaration = nullptr;
}

// ---------------------------------------------------------------------------
// Dome

gfxDomeMesh::gfxDomeMesh(float radius, int32_t segments, int32_t rings, uint32_t horizonColour, uint32_t topColour)
    : m_radius(radius), m_segments(segments), m_rings(rings), m_verticesPerStrip(2 * segments + 2)
{
    // Both numbers are divisors below. With m_rings at 0 GetVertexCount returns 0, and the null
    // buffer makes Draw return at once.
    if (segments < 1 || rings < 1)
    {
        m_rings = 0;
        return;
    }
    CreateBuffers(false, GetVertexCount(), &m_declaration, &m_vertexBuffer);
    const FloatColour horizon = Unpack(horizonColour);
    const FloatColour top = Unpack(topColour);
    const auto colourAt = [&](float y) {
        // The blend is complete at a quarter of the radius: y = radius / 8 gives t = 0.5, and from
        // radius / 4 upwards the result is the top colour.
        const float t = std::clamp(4.0f * y / radius, 0.0f, 1.0f);
        return VertexColour(FloatColour{horizon.r + t * (top.r - horizon.r), horizon.g + t * (top.g - horizon.g),
                                        horizon.b + t * (top.b - horizon.b), horizon.a + t * (top.a - horizon.a)});
    };
    const float azimuthStep = (360.0f / float(segments)) * 0.017453292f;
    const float elevationStep = (90.0f / float(rings)) * 0.017453292f;
    pmVertexWriteIterator storage;
    pmVertexWriteIterator* it = LockVertices(m_vertexBuffer, m_declaration, GetVertexCount(), &storage);
    float e0 = 0.0f;
    for (int32_t i = 0; i < rings; ++i, e0 += elevationStep)
    {
        // The loop steps e0 by the same sum, so the top edge of one strip is the bottom edge of
        // the next. Four rings give steps of 22.5 degrees.
        const float e1 = e0 + elevationStep;
        float phi = 0.0f;
        // The extra column at j = segments returns to the first direction and closes the strip. A
        // column is a lower and an upper vertex, hence 2 * segments + 2 per strip.
        for (int32_t j = 0; j <= segments; ++j, phi += azimuthStep)
            for (float e : {e0, e1})
            {
                const float y = radius * std::sin(e);
                WriteVertex(it, radius * std::cos(e) * std::cos(phi), y, radius * std::cos(e) * std::sin(phi),
                            colourAt(y));
            }
    }
    pmVertexBuffer_Unlock(m_vertexBuffer);
}

void gfxDomeMesh::Draw()
{
    if (m_vertexBuffer == nullptr)
        return;
    UseShader(gfxSimpleShader_Im3D_PC);
    MakeCurrent(m_vertexBuffer, m_declaration);
    // With 8 segments a strip has 18 vertices, so ring 2 starts at vertex 36. Separate draws spare
    // the joining vertices between strips.
    for (int32_t i = 0; i < m_rings; ++i)
        pmDraw_Vertices(pmPrimitive_TriangleStrip, uint32_t(i * m_verticesPerStrip), uint32_t(m_verticesPerStrip));
}

void gfxDomeMesh::Release()
{
    gfxDebugDraw_ReleaseBuffers(m_vertexBuffer, m_declaration);
    m_vertexBuffer = nullptr;
    m_declaration = nullptr;
}

// ---------------------------------------------------------------------------
// Marker

gfxMarkerMesh::gfxMarkerMesh(float a, float w, float h, uint32_t baseColour, uint32_t finColour)
{
    CreateBuffers(false, m_vertexCount, &m_declaration, &m_vertexBuffer);
    const uint32_t base = VertexColour(baseColour);
    const uint32_t fin = VertexColour(finColour);
    pmVertexWriteIterator storage;
    pmVertexWriteIterator* it = LockVertices(m_vertexBuffer, m_declaration, m_vertexCount, &storage);
    // The base lies at y = 0 and points along +z; the fin stands at x = 0 and is highest at the
    // tail. For a = 4, w = 2, h = 1 the base is (0,0,2), (1,0,-2), (-1,0,-2) and the fin's peak
    // (0,1,-2).
    WriteVertex(it, 0.0f, 0.0f, a / 2, base);
    WriteVertex(it, w / 2, 0.0f, -a / 2, base);
    WriteVertex(it, -w / 2, 0.0f, -a / 2, base);
    WriteVertex(it, 0.0f, 0.0f, 0.0f, fin);
    WriteVertex(it, 0.0f, h, -a / 2, fin);
    WriteVertex(it, 0.0f, 0.0f, -a / 2, fin);
    pmVertexBuffer_Unlock(m_vertexBuffer);
}

void gfxMarkerMesh::Draw()
{
    UseShader(gfxSimpleShader_Im3D_PC);
    MakeCurrent(m_vertexBuffer, m_declaration);
    pmDraw_Vertices(pmPrimitive_TriangleList, 0, 3);
    pmDraw_Vertices(pmPrimitive_TriangleList, 3, 3);
}

void gfxMarkerMesh::Release()
{
    gfxDebugDraw_ReleaseBuffers(m_vertexBuffer, m_declaration);
    m_vertexBuffer = nullptr;
    m_declaration = nullptr;
}

// ---------------------------------------------------------------------------
// Box

gfxBoxMesh::gfxBoxMesh(const maVector3D& halfExtents, uint32_t colour)
{
    CreateBuffers(true, m_vertexCount, &m_declaration, &m_vertexBuffer);
    maVector3D c[8];
    gfxDebugDraw_GetBoxCorners(halfExtents, c);
    // Corner numbers follow gfxDebugDraw_GetBoxCorners and must change with it. Sixteen vertices
    // make 14 triangles: twelve cover the six faces, while the fourth (4, 5, 2) and the twelfth
    // (4, 5, 3) lie on the +x face again, where the strip turns.
    static const struct
    {
        uint8_t corner;
        uint8_t u, v;
    } strip[16] = {{0, 0, 0}, {6, 0, 1}, {2, 1, 0}, {4, 1, 1}, {5, 1, 0}, {2, 0, 1}, {3, 0, 0}, {0, 1, 1},
                   {1, 1, 0}, {6, 0, 1}, {7, 0, 0}, {4, 1, 1}, {5, 1, 0}, {3, 1, 1}, {7, 0, 0}, {1, 0, 1}};
    const uint32_t vertexColour = VertexColour(colour);
    pmVertexWriteIterator storage;
    pmVertexWriteIterator* it = LockVertices(m_vertexBuffer, m_declaration, m_vertexCount, &storage);
    for (const auto& s : strip)
    {
        WriteVertex(it, c[s.corner].x, c[s.corner].y, c[s.corner].z, vertexColour);
        pmWrite_Float2(it, float(s.u), float(s.v));
    }
    pmVertexBuffer_Unlock(m_vertexBuffer);
}

gfxBoxMesh::gfxBoxMesh(float halfSize, uint32_t colour) : gfxBoxMesh(maVector3D(halfSize, halfSize, halfSize), colour)
{
}

void gfxBoxMesh::Draw()
{
    // No texture is set here; that is left to the caller.
    UseShader(gfxSimpleShader_Im3D_PCT);
    MakeCurrent(m_vertexBuffer, m_declaration);
    pmDraw_Vertices(pmPrimitive_TriangleStrip, 0, m_vertexCount);
}

void gfxBoxMesh::Release()
{
    gfxDebugDraw_ReleaseBuffers(m_vertexBuffer, m_declaration);
    m_vertexBuffer = nullptr;
    m_declaration = nullptr;
}

// ---------------------------------------------------------------------------
// Axes

gfxAxesMesh::gfxAxesMesh(float L, float s)
{
    CreateBuffers(false, 15, &m_declaration, &m_vertexBuffer);
    // The heads reach past the end of the axis. For L = 1 and s = 0.2, H is 0.15 and W is 0.1: a
    // head runs from 0.85 to 1.15 and is 0.2 wide at its base.
    const float H = 0.75f * s;
    const float W = 0.5f * s;
    const uint32_t green = pmUByteNormalised_FromFloats(0, 1, 0, 1);
    const uint32_t red = pmUByteNormalised_FromFloats(1, 0, 0, 1);
    const uint32_t blue = pmUByteNormalised_FromFloats(0, 0, 1, 1);
    pmVertexWriteIterator storage;
    pmVertexWriteIterator* it = LockVertices(m_vertexBuffer, m_declaration, 15, &storage);
    // The six line vertices must come before the nine head vertices, because Draw uses 0 to 5 as
    // lines and 6 to 14 as triangles.
    WriteVertex(it, 0, 0, 0, green);
    WriteVertex(it, 0, L, 0, green);
    WriteVertex(it, 0, 0, 0, red);
    WriteVertex(it, L, 0, 0, red);
    WriteVertex(it, 0, 0, 0, blue);
    WriteVertex(it, 0, 0, L, blue);
    WriteVertex(it, W, L - H, 0, green);
    WriteVertex(it, 0, L + H, 0, green);
    WriteVertex(it, -W, L - H, 0, green);
    WriteVertex(it, L - H, 0, -W, red);
    WriteVertex(it, L + H, 0, 0, red);
    WriteVertex(it, L - H, 0, W, red);
    WriteVertex(it, W, 0, L - H, blue);
    WriteVertex(it, 0, 0, L + H, blue);
    WriteVertex(it, -W, 0, L - H, blue);
    pmVertexBuffer_Unlock(m_vertexBuffer);
}

void gfxAxesMesh::Draw()
{
    UseShader(gfxSimpleShader_Im3D_PC);
    MakeCurrent(m_vertexBuffer, m_declaration);
    pmDraw_Vertices(pmPrimitive_LineList, 0, 6);
    pmDraw_Vertices(pmPrimitive_TriangleList, 6, 9);
}

void gfxAxesMesh::Release()
{
    pmVertexBuffer_Destroy(m_vertexBuffer);
    pmVertexDecl_Destroy(m_declaration);
    m_vertexBuffer = nullptr;
    m_declaration = nullptr;
}
