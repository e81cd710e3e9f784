#pragma once
// The particles of (part of) one cloud as camera-facing quads in one vertex buffer, drawn through
// a ring of five index buffers that each sort rewrites back to front.
//
// The record is the 176-byte layout a cloud image holds. Device objects and run-time pointers
// (declaration, buffers, shadow copy, sort array, locked memory) live in a run-time record beside
// it, never in its 32-bit words; an image's group starts with local vertex data and no device
// objects.

#include <cstdint>

#include "InPlaceData/CR_RelPtr.h"
#include "Maths/MA_Geometry.h"
#include "Maths/MA_Matrix.h"

class crInPlaceDataBuilder;
struct pmVertexDecl;
struct pmVertexBuffer;
struct pmIndexBuffer;

// 16-bit indices address quad q as 4q .. 4q + 3.
constexpr uint32_t slCloudParticleGroup_MaxParticles = 16384;
constexpr int32_t slCloudParticleGroup_IndexBufferCount = 5;

// What a draw into the view may leave out: particles whose quads lie wholly outside one of the
// view's planes (inside is positive), or wholly beyond fadeRange from the eye, where the sprite
// shader fades them to nothing. centreScale and cornerScale place a quad as the shader does: its
// centre scaled in group space, its corner offsets (as MeasurePuffReach reads them) scaled in
// world units.
struct slCloudParticleCull
{
    maPlane planes[6];
    maVector3D eye;
    float fadeRange;  // <= 0: no range test
    float centreScale;
    float cornerScale;
};

struct slCloudSortRecord
{
    uint16_t index;
    uint16_t unused;
    float key;
};
static_assert(sizeof(slCloudSortRecord) == 8);

class slCloudParticleGroup
{
public:
    // A new group in the cloud record memory (identity transform, everything zero).
    static slCloudParticleGroup* Create();
    // A group built in code: local vertex data of bytesPerParticle a particle holding the byte
    // pattern seed + 7 i, the particles at positions and its bounds theirs. Null when refused.
    static slCloudParticleGroup* CreateLocalPattern(const maVector3D* positions, uint32_t count,
                                                    uint32_t bytesPerParticle, uint8_t seed);
    // Releases everything and frees a group made by Create.
    static void Destroy(slCloudParticleGroup* group);

    void Construct();

    // The declaration is set once; a second one is refused.
    void SetVertexDecl(pmVertexDecl* decl);
    pmVertexDecl* GetVertexDecl() const;

    bool AllocateLocal(uint32_t particleCount, uint32_t byteSize);
    bool AllocateVideo(uint32_t particleCount, uint32_t byteSize);

    // The vertex data to fill: the local data, else the locked vertex buffer.
    uint8_t* LockVertexData();
    void UnlockVertexData();
    // While locked: copies the locked vertex data into the shadow copy.
    void CopyToShadow();

    bool CreateIndexBuffer();
    // Makes the vertex buffer from the local data when there is none, then the index buffers
    // when there are none.
    void CreateVideoObjects();
    void ReleaseVideoObjects();
    // Frees the positions, the device objects and the shadow copy; the local vertex data stays.
    void ReleaseAll();
    // ReleaseAll and the local vertex data: the group may allocate again.
    void ReleaseVertexData();

    // Orders the particles by decreasing distance along the plane (group space) into the next
    // index buffer of the ring, which becomes buffer 0.
    void Sort(const maPlane& plane);
    void Draw() const;
    // The same order with the particles the cull leaves out dropped (under the current matrix
    // stack, as Draw places the group); without a sort, or without vertex data to read the
    // quads from, the whole group is drawn. The particles sent, for the caller's count.
    uint32_t Draw(const slCloudParticleCull& cull) const;

    // The largest corner offset of a particle's quad from its centre, as the sprite shader turns
    // it, read from the local vertex data, else the shadow copy the group keeps; -1 when neither
    // is at hand or its size is not the particle layout's. Values that are not finite are passed
    // over.
    float MeasurePuffReach() const;
    // The same of data in the particle layout of this group's size (e.g. its locked vertex data).
    float MeasurePuffReach(const uint8_t* data) const;

    // Describes the group to an image writer; complains about device objects that are set.
    void WriteInPlace(crInPlaceDataBuilder& builder);

    maMatrix4x4& Transform() { return m_transform; }
    const maMatrix4x4& GetTransform() const { return m_transform; }
    uint32_t GetParticleCount() const { return m_particleCount; }
    uint32_t GetIndexCount() const { return m_indexCount; }
    maAlignedBox& Bounds() { return m_bounds; }
    const maAlignedBox& GetBounds() const { return m_bounds; }
    uint32_t GetVertexDataSize() const { return m_vertexDataSize; }
    const uint8_t* GetLocalVertexData() const { return m_localVertexData.Get(); }
    maVector3D* GetPositions() const { return m_positions.Get(); }
    const maVector3D& GetSortDirection() const { return m_sortDirection; }
    uint32_t GetVideoBytes() const { return m_videoBytes; }
    void SetKeepShadowCopy(bool keep) { m_keepShadowCopy = keep ? 1 : 0; }
    bool GetKeepShadowCopy() const { return m_keepShadowCopy != 0; }

    pmVertexBuffer* GetVertexBuffer() const;
    pmIndexBuffer* GetIndexBuffer(int32_t index) const;
    const uint8_t* GetShadowCopy() const;
    const slCloudSortRecord* GetSortArray() const;

private:
    maMatrix4x4 m_transform;
    uint32_t m_particleCount;
    uint32_t m_indexCount;
    maAlignedBox m_bounds;
    // Words of the device pointers: always 0 (the objects are in the run-time record).
    uint32_t m_vertexDeclWord;
    uint32_t m_vertexBufferWord;
    uint32_t m_vertexDataSize;
    crRelPtr<uint8_t> m_localVertexData;
    uint32_t m_reserved;
    crRelPtr<maVector3D> m_positions;
    uint32_t m_shadowWord;
    uint32_t m_indexBufferWords[slCloudParticleGroup_IndexBufferCount];
    uint32_t m_sortArrayWord;
    maVector3D m_sortDirection;
    uint32_t m_videoBytes;
    uint32_t m_lockedWord;
    uint8_t m_keepShadowCopy;
    uint8_t m_padding[3];
    uint32_t m_reservedTail;
};
static_assert(sizeof(slCloudParticleGroup) == 176, "the group's image layout");
