#pragma once
// Debug geometry kept in device buffers: built once (or refilled once a frame) and drawn
// with one draw call each, with the blend, depth and model matrix the caller has set.
// Colours are packed 0xRRGGBBAA. Owners call Release before they free an object.

#include <cstdint>

#include "Maths/MA_Vector.h"
#include "PM_VertexBuffer.h"

struct pmIndexBuffer;
struct pmVertexBuffer;
struct pmVertexDecl;

// Destroys the buffer, then the declaration.
void gfxDebugDraw_ReleaseBuffers(pmVertexBuffer* buffer, pmVertexDecl* declaration);

// Coloured 3-D lines refilled by their owner: Begin, AddLine..., End, then Draw any number of
// times with the current shader (the line set-up).
class gfxLineBatch
{
public:
    gfxLineBatch(uint32_t maxLines, bool flag);

    void Begin();
    // Lines beyond the capacity are dropped until the next Begin.
    void AddLine(const maVector3D& from, uint32_t fromColour, const maVector3D& to, uint32_t toColour);
    void End();
    // One line list of every line written; nothing for an empty batch.
    void Draw();
    void Release();

    int32_t GetVertexCount() const { return m_vertexCount; }
    uint32_t GetCapacity() const { return m_capacity; }
    const pmVertexBuffer* GetVertexBuffer() const { return m_vertexBuffer; }

private:
    pmVertexWriteIterator* m_cursor = nullptr;
    pmVertexWriteIterator m_cursorStorage = {nullptr, nullptr};
    uint32_t m_capacity;
    int32_t m_vertexCount = 0;
    pmVertexDecl* m_declaration = nullptr;
    pmVertexBuffer* m_vertexBuffer = nullptr;
    bool m_flag;
};

// A low-polygon unit sphere of one colour (62 vertices, seven index buffers), scaled by the
// radius when drawn.
class gfxSphereMesh
{
public:
    static constexpr uint16_t kSegments = 10;
    static constexpr uint16_t kRings = 8;
    static constexpr uint16_t kVertexCount = 62;

    gfxSphereMesh(float radius, uint32_t colour);
    void Draw();
    void Release();

    uint32_t GetIndexBufferCount() const { return m_indexBufferCount; }
    uint16_t GetIndexCount(uint32_t buffer) const { return m_indexCounts[buffer]; }
    const pmIndexBuffer* GetIndexBuffer(uint32_t buffer) const { return m_indexBuffers[buffer]; }
    const pmVertexBuffer* GetVertexBuffer() const { return m_vertexBuffer; }

private:
    void FillVertices(uint32_t colour);
    void FillIndices();

    float m_radius;
    uint32_t m_indexBufferCount;
    pmVertexDecl* m_declaration = nullptr;
    pmVertexBuffer* m_vertexBuffer = nullptr;
    uint16_t* m_indexCounts = nullptr;
    pmIndexBuffer** m_indexBuffers = nullptr;
    uint16_t m_vertexCount = kVertexCount;
    uint16_t m_segments = kSegments;
    uint16_t m_rings = kRings;
};

// A hemisphere of rings triangle strips, shaded from the horizon colour to the top colour.
class gfxDomeMesh
{
public:
    gfxDomeMesh(float radius, int32_t segments, int32_t rings, uint32_t horizonColour, uint32_t topColour);
    void Draw();
    void Release();
    const pmVertexBuffer* GetVertexBuffer() const { return m_vertexBuffer; }
    uint32_t GetVertexCount() const { return uint32_t(m_rings * m_verticesPerStrip); }

private:
    float m_radius;
    int32_t m_segments;
    int32_t m_rings;
    int32_t m_verticesPerStrip;
    pmVertexDecl* m_declaration = nullptr;
    pmVertexBuffer* m_vertexBuffer = nullptr;
};

// A flat arrow marker with a fin.
class gfxMarkerMesh
{
public:
    gfxMarkerMesh(float length, float width, float finHeight, uint32_t baseColour, uint32_t finColour);
    void Draw();
    void Release();
    const pmVertexBuffer* GetVertexBuffer() const { return m_vertexBuffer; }

private:
    uint32_t m_vertexCount = 6;
    pmVertexDecl* m_declaration = nullptr;
    pmVertexBuffer* m_vertexBuffer = nullptr;
};

// A box as one textured triangle strip of 16 vertices.
class gfxBoxMesh
{
public:
    gfxBoxMesh(const maVector3D& halfExtents, uint32_t colour);
    gfxBoxMesh(float halfSize, uint32_t colour);
    void Draw();
    void Release();
    const pmVertexBuffer* GetVertexBuffer() const { return m_vertexBuffer; }

private:
    uint32_t m_vertexCount = 16;
    pmVertexDecl* m_declaration = nullptr;
    pmVertexBuffer* m_vertexBuffer = nullptr;
};

// Three axes with arrow heads: a line list of 6 vertices and a triangle list of 9.
class gfxAxesMesh
{
public:
    gfxAxesMesh(float length, float headSize);
    void Draw();
    void Release();
    const pmVertexBuffer* GetVertexBuffer() const { return m_vertexBuffer; }

private:
    pmVertexDecl* m_declaration = nullptr;
    pmVertexBuffer* m_vertexBuffer = nullptr;
};
