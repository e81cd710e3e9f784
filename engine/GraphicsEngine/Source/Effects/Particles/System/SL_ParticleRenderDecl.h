#pragma once
// Particle render declarations: which particle channel feeds each vertex component, how it is
// written and where it sits in a vertex. Emitter prototypes keep the declaration their particle
// data type and channels allow; emitter instances bind it to their group every frame. The
// vertex layout is the graphics library's vertex declaration made from the components (4-byte
// floats, packed colours, 16-bit normals).

#include <cstdint>

class slParticleGroup;
struct pmVertexDecl;

enum : uint32_t
{
    slParticleUsage_None = 0x80000000u,
};

enum slParticleVCT : uint32_t
{
    slParticleVCT_ParticleUsage = 0,
    slParticleVCT_CustomStreamWriter = 1,
    slParticleVCT_SpriteVertexCPUTransformed = 2,
    slParticleVCT_SpriteVertexOffset = 3,
    slParticleVCT_SpriteVertexScaledOffset = 4,
    slParticleVCT_BeamVertexCPUTransformed = 5,
    slParticleVCT_BeamVertexOffset = 6,
    slParticleVCT_BeamVertexScaledOffset = 7,
    slParticleVCT_TrailVertexCPUTransformed = 8,
    slParticleVCT_TrailVertexScaledOffset = 10,
    slParticleVCT_TrailPreviousPosition = 11,
};

// The input of slParticleRenderDecl_Create.
struct slParticleRenderDeclComponentDesc
{
    uint32_t type;
    uint32_t usage;
    uint32_t attribute;
    uint32_t writer;      // 0: the type's default writer
    uint32_t dimensions;  // read only for custom stream writers
};

struct slParticleRenderDeclComponent
{
    uint32_t type;
    uint32_t usage;
    uint32_t attribute;
    uint32_t writer;
    const void* source;  // bound per frame
    uint32_t offset;     // bytes into a vertex
    uint32_t dimensions;
};

struct slParticleRenderDecl
{
    static constexpr int32_t kMaxComponents = 8;

    slParticleRenderDeclComponent components[kMaxComponents];
    int32_t componentCount;
    int32_t referenceCount;
    int32_t primitiveKind;          // 6; 4 for trails
    int32_t extendedPrimitiveKind;  // 1 none; 0 for sprite and beam quads
    uint32_t verticesPerParticle;   // 1; 4 for quads, 2 for trails
    uint32_t stride;                // bytes of one vertex
    pmVertexDecl* vertexDecl;       // the graphics library's, made from the components

    // Dimensions a component description gives its vertex attribute, 0 when unusable.
    static uint32_t UsageDimensions(const slParticleRenderDeclComponentDesc& desc);
    // Index of the first component of the usage, -1 when none.
    int32_t FindComponent(uint32_t usage) const;
    // Bytes of vertex data for count particles (64-bit: large emitters do not wrap).
    uint64_t GetByteSize(uint64_t count) const { return uint64_t(stride) * verticesPerParticle * count; }
};

// Null (error logged) for a bad description list.
slParticleRenderDecl* slParticleRenderDecl_Create(int32_t count, const slParticleRenderDeclComponentDesc* components);
void slParticleRenderDecl_AddRef(slParticleRenderDecl* decl);
// Drops a reference; the declaration is freed at 0. Null is ignored.
void slParticleRenderDecl_Release(slParticleRenderDecl* decl);
// Points every channel component at its channel of the group.
void slParticleRenderDecl_SetSource(slParticleRenderDecl* decl, const slParticleGroup* group);
// The declaration of sprite, beam and trail particles for the channel set; null (error logged
// where a needed channel is missing) otherwise.
slParticleRenderDecl* slParticleRender_DetermineBestRenderDecl(int32_t dataType, uint32_t usageFlags);
