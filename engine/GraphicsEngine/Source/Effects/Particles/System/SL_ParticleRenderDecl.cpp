/*
 * Builds, shares and binds the tables that tell the vertex writers what to put where in a
 * particle's vertices. A particle type and its channel flags select a list of component
 * descriptions, which creation checks, completes with default writers and sizes, and turns into a
 * vertex declaration that supplies the offsets and stride. The result starts with one reference,
 * owned by the caller, and is freed when the last one is released. Binding to a group comes after
 * creation and fills in the channel pointers, which stay null until then.
 */
#include "Particles/System/SL_ParticleRenderDecl.h"

#include <bit>

#include "Particles/System/SL_ParticleEmitterPrototype.h"
#include "Particles/System/SL_ParticleGroup.h"
#include "PM_VertexDecl.h"
#include "Tracing/CR_Log.h"

// A macro rather than a function, so that __LINE__ gives the line of the use; it is repeated ahead
// of later errors to keep the logged position close to the failing check.
#define SL_RENDER_DECL_HERE() \
    crLog_SetSourceLocation("GraphicsEngine/Source/Effects/Particles/System/SL_ParticleRenderUtilities", __LINE__, false)

namespace
{
constexpr uint32_t kslDecl_ColourAttribute = 18;

// The writer a component type (or, for channel components, a usage) brings.
uint32_t slDecl_DefaultWriter(uint32_t type, uint32_t usage)
{
    switch (type)
    {
    case slParticleVCT_ParticleUsage:
        switch (usage)
        {
        case 1: case 2: return 1;
        case 4: return 18;
        case 2048: return 6;
        case 8: return 4;
        case 16: return 5;
        case 4096: return 7;
        case 64: case 128: return 3;
        default: return 0;
        }
    case slParticleVCT_SpriteVertexCPUTransformed: return 9;
    case slParticleVCT_SpriteVertexOffset: return 12;
    case slParticleVCT_SpriteVertexScaledOffset: return 14;
    case slParticleVCT_BeamVertexCPUTransformed: return 10;
    case slParticleVCT_BeamVertexOffset: return 13;
    case slParticleVCT_BeamVertexScaledOffset: return 15;
    case slParticleVCT_TrailVertexCPUTransformed: return 11;
    case slParticleVCT_TrailVertexScaledOffset: return 16;
    case slParticleVCT_TrailPreviousPosition: return 17;
    default: return 0;
    }
}

// The graphics library's description of a component: a packed colour (unsigned normalised
// bytes), a normal of 16-bit signed normalised values, else floats.
pmVertexComponent slDecl_VertexComponent(const slParticleRenderDeclComponent& component)
{
    // The format has to match the bytes the writer stores: writer 18 puts one byte per channel,
    // writer 6 puts four 16-bit values, and the others put 32-bit floats. Colour is recognised by
    // its attribute, not by its writer.
    if (component.attribute == kslDecl_ColourAttribute)
        return pmVertexComponent_Make(component.attribute, pmVertexRange_UnsignedNormalised, pmVertexQuality_Low,
                                      component.dimensions);
    if (component.writer == 6)
        return pmVertexComponent_Make(component.attribute, pmVertexRange_SignedNormalised, pmVertexQuality_High,
                                      component.dimensions);
    return pmVertexComponent_Make(component.attribute, pmVertexRange_Unbounded, pmVertexQuality_Full,
                                  component.dimensions);
}
}  // namespace

// The result describes the vertex attribute, not the channel element. Size (8) has three floats in
// the channel but gives 2, rotation (16) is one angle but gives 2 for its sine and cosine, and the
// normal (2048) grows from three floats to 4 values.
uint32_t slParticleRenderDecl::UsageDimensions(const slParticleRenderDeclComponentDesc& desc)
{
    switch (desc.type)
    {
    case slParticleVCT_ParticleUsage:
        switch (desc.usage)
        {
        case 1: case 2: return 3;
        case 4: case 2048: return 4;
        case 8: case 16: case 4096: return 2;
        case 64: case 128: return 1;
        default: return 0;
        }
    case slParticleVCT_CustomStreamWriter: return desc.dimensions;
    case slParticleVCT_SpriteVertexCPUTransformed: case slParticleVCT_BeamVertexCPUTransformed:
    case slParticleVCT_TrailVertexCPUTransformed: case slParticleVCT_TrailPreviousPosition:
        return 3;
    case slParticleVCT_SpriteVertexOffset: case slParticleVCT_SpriteVertexScaledOffset:
    case slParticleVCT_BeamVertexOffset: case slParticleVCT_BeamVertexScaledOffset:
        return 2;
    case slParticleVCT_TrailVertexScaledOffset: return 1;
    default:
        SL_RENDER_DECL_HERE();
        crLog_Error("slParticleRenderDecl::UsageDimensions() was passed incompatible or unknown parameters.");
        return 0;
    }
}

// A linear search in declaration order. A trail has usage 1 twice, for the position and the
// previous position, and the plain position is found because it comes first.
int32_t slParticleRenderDecl::FindComponent(uint32_t usage) const
{
    for (int32_t i = 0; i < componentCount; ++i)
        if (components[i].usage == usage)
            return i;
    return -1;
}

// Works in two passes: all descriptions are checked before anything is allocated, then the
// components are filled in. The caller owns the one reference of the result and gives it back with
// slParticleRenderDecl_Release.
slParticleRenderDecl* slParticleRenderDecl_Create(int32_t count, const slParticleRenderDeclComponentDesc* descs)
{
    SL_RENDER_DECL_HERE();
    if (descs == nullptr)
    {
        crLog_Error("slParticleRenderDecl_Create() failed. pComponents parameter was NULL!\n");
        return nullptr;
    }
    if (count <= 0 || count > slParticleRenderDecl::kMaxComponents)
    {
        crLog_Error("slParticleRenderDecl_Create() failed. nComponents parameter was zero!\n");
        return nullptr;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        const slParticleRenderDeclComponentDesc& d = descs[i];
        SL_RENDER_DECL_HERE();
        if (d.usage == slParticleUsage_None && d.type == slParticleVCT_ParticleUsage)
        {
            crLog_Error("slParticleRenderDecl_Create() failed on component %i. slParticleVCT_ParticleUsage and "
                        "slParticleUsage_None is not a valid combination!\n", i);
            return nullptr;
        }
        // Custom components have no default writer, so a 0 here would stay 0 and no vertex data
        // could be written.
        if (d.usage == slParticleUsage_None && d.type == slParticleVCT_CustomStreamWriter && d.writer == 0)
        {
            crLog_Error("slParticleRenderDecl_Create() failed on component %i. slParticleVCT_CustomStreamWriter "
                        "specified along with a NULL function pointer!\n", i);
            return nullptr;
        }
        // Scaled offsets multiply by the particle's size, which they read from a channel. Without
        // a usage, slParticleRenderDecl_SetSource would skip the component and its writer would
        // read through a null source.
        if (d.usage == slParticleUsage_None &&
            (d.type == slParticleVCT_SpriteVertexScaledOffset || d.type == slParticleVCT_BeamVertexScaledOffset ||
             d.type == slParticleVCT_TrailVertexScaledOffset))
        {
            crLog_Error("slParticleRenderDecl_Create() failed on component %i. slParticleVCT_VertexScaledOffset and "
                        "slParticleUsage_None is not a valid combination!\n", i);
            return nullptr;
        }
        // Only components with a channel are tested here; the dimensions of those without one are
        // tested in the second pass.
        if (d.usage != slParticleUsage_None && slParticleRenderDecl::UsageDimensions(d) < 1)
        {
            SL_RENDER_DECL_HERE();
            crLog_Error("slParticleRenderDecl_Create() failed on component %i. A specified ParticleUsage "
                        "(Vct%i/Use%i) cannot be used as a VertexAttribute.\n", i, int(d.type), int(d.usage));
            return nullptr;
        }
    }
    // Value-initialised, so the component count stays 0 and the unused component slots stay
    // zeroed. The primitive settings below are defaults that
    // slParticleRender_DetermineBestRenderDecl replaces for its own types.
    auto* decl = new slParticleRenderDecl{};
    decl->primitiveKind = 6;
    decl->extendedPrimitiveKind = 1;
    decl->verticesPerParticle = 1;
    pmVertexComponent layout[slParticleRenderDecl::kMaxComponents];
    for (int32_t i = 0; i < count; ++i)
    {
        const slParticleRenderDeclComponentDesc& d = descs[i];
        slParticleRenderDeclComponent& c = decl->components[i];
        c.type = d.type;
        c.usage = d.usage;
        c.attribute = d.attribute;
        c.writer = d.writer != 0 ? d.writer : slDecl_DefaultWriter(d.type, d.usage);
        c.source = nullptr;
        c.dimensions = slParticleRenderDecl::UsageDimensions(d);
        // Catches what the first pass let through, such as a custom writer without a usage whose
        // description gives 0 or 5 dimensions. The declaration exists by now and must be deleted
        // on this path.
        if (c.dimensions < 1 || c.dimensions > 4)
        {
            SL_RENDER_DECL_HERE();
            crLog_Fatal("Invalid dimensions on particle usage (must be >=1 & <= 4)");
            delete decl;
            return nullptr;
        }
        layout[i] = slDecl_VertexComponent(c);
    }
    pmVertexComponent_InitialiseDecl(layout, count);
    decl->vertexDecl = pmVertexDecl_Create(layout, count, true);
    if (decl->vertexDecl == nullptr)
    {
        delete decl;
        return nullptr;
    }
    // Offsets and stride are read back from the library instead of being summed here, so the
    // writers follow whatever layout the vertex declaration really has.
    for (int32_t i = 0; i < count; ++i)
        decl->components[i].offset = pmVertexDecl_GetComponentOffset(decl->vertexDecl, i);
    decl->componentCount = count;
    decl->stride = pmVertexDecl_GetStreamStride(decl->vertexDecl, 0);
    decl->referenceCount = 1;
    return decl;
}

void slParticleRenderDecl_AddRef(slParticleRenderDecl* decl)
{
    if (decl != nullptr)
        ++decl->referenceCount;
}

// The vertex declaration belongs to this object alone and goes with it, so it must not be used
// after the last release.
void slParticleRenderDecl_Release(slParticleRenderDecl* decl)
{
    if (decl != nullptr && --decl->referenceCount <= 0)
    {
        pmVertexDecl_Destroy(decl->vertexDecl);
        delete decl;
    }
}

// Has to run again whenever the group or its data block changes, because raw pointers into the
// group's data are stored.
void slParticleRenderDecl_SetSource(slParticleRenderDecl* decl, const slParticleGroup* group)
{
    if (decl == nullptr || group == nullptr)
        return;
    for (int32_t i = 0; i < decl->componentCount; ++i)
    {
        slParticleRenderDeclComponent& c = decl->components[i];
        // Generated components, such as the quad corners of writer 8, read no channel and keep a
        // null source.
        if (c.usage == slParticleUsage_None)
            continue;
        // Usages are single-bit flags while the group looks channels up by bit number: size, 8,
        // becomes 3 and the normal, 2048, becomes 11.
        const int32_t bit = std::countr_zero(c.usage);
        const int64_t offset = group->GetOffset(bit);
        if (offset < 0)
        {
            SL_RENDER_DECL_HERE();
            crLog_Error("slParticleRenderDecl_SetSource() failed, ParticleGroup is missing a required attribute (%i)",
                        int(c.usage));
            return;
        }
        // Points at the channel's first element, not at the first particle to draw; the writers
        // add the particle index themselves.
        c.source = group->GetData() + offset;
    }
}

// Position (1), colour (4) and size (8) are needed by every type, so they are tested before the
// type is looked at. An unsupported type returns null without an error of its own.
slParticleRenderDecl* slParticleRender_DetermineBestRenderDecl(int32_t dataType, uint32_t flags)
{
    SL_RENDER_DECL_HERE();
    if ((flags & 1u) == 0)
    {
        crLog_Error("slParticleRender::DetermineBestRenderDecl failed, Position stream is not present in particle data");
        return nullptr;
    }
    if ((flags & 4u) == 0)
    {
        crLog_Error("slParticleRender::DetermineBestRenderDecl failed, Color stream is not present in particle data");
        return nullptr;
    }
    if ((flags & 8u) == 0)
    {
        crLog_Error("slParticleRender::DetermineBestRenderDecl failed, Size stream is not present in particle data");
        return nullptr;
    }
    // The fields are type, usage, attribute, writer and dimensions. With channel 4096 the texture
    // coordinates come from each particle's own rectangle (writer 7); otherwise writer 8 generates
    // the full 0 to 1 range, and its 2 dimensions must be given because it is a custom writer.
    const slParticleRenderDeclComponentDesc texture =
        (flags & 4096u) != 0 ? slParticleRenderDeclComponentDesc{0, 4096, 6, 0, 0}
                             : slParticleRenderDeclComponentDesc{1, slParticleUsage_None, 6, 8, 2};
    slParticleRenderDeclComponentDesc d[slParticleRenderDecl::kMaxComponents];
    int32_t n = 0;
    bool quads = true;
    switch (dataType)
    {
    case slParticleDataType_Sprite:
        // A sprite uses at most six components, within the limit of eight. The order of the list
        // is also the order in which slParticleRenderDecl_WriteVertexBuffer expects its sources.
        d[n++] = {0, 1, 0, 0, 0};
        d[n++] = {0, 4, 18, 0, 0};
        d[n++] = texture;
        d[n++] = {4, 8, 7, 0, 0};
        // Rotation and normal are optional and add their bytes to each vertex only when the group
        // has the channel.
        if ((flags & 16u) != 0)
            d[n++] = {0, 16, 8, 0, 0};
        if ((flags & 2048u) != 0)
            d[n++] = {0, 2048, 4, 0, 0};
        break;
    case slParticleDataType_Beam:
        if ((flags & 2u) == 0)
        {
            crLog_Error("slParticleRender::DetermineBestMethod failed for Beam type, Velocity stream is not present in "
                        "particle data");
            return nullptr;
        }
        d[n++] = {0, 1, 0, 0, 0};
        d[n++] = {0, 4, 18, 0, 0};
        d[n++] = {0, 2, 8, 0, 0};
        d[n++] = texture;
        d[n++] = {7, 8, 7, 0, 0};
        break;
    case slParticleDataType_Trail:
        d[n++] = {0, 1, 0, 0, 0};
        // Reads the position channel a second time, through writer 17, to give each point the
        // position of the one before it.
        d[n++] = {11, 1, 7, 0, 0};
        d[n++] = {0, 4, 18, 0, 0};
        // A trail does not use the 4096 rectangle even when present: its coordinates run across
        // the two sides and along the points.
        d[n++] = {1, slParticleUsage_None, 6, 8, 2};
        d[n++] = {10, 8, 8, 0, 0};
        quads = false;
        break;
    default:
        return nullptr;
    }
    slParticleRenderDecl* decl = slParticleRenderDecl_Create(n, d);
    if (decl == nullptr)
        return nullptr;
    // Set after creation because the layout describes a single vertex; the stride stays the same
    // and only the number of vertices per particle changes.
    if (quads)
    {
        decl->extendedPrimitiveKind = 0;
        decl->verticesPerParticle = 4;
    }
    else
    {
        decl->primitiveKind = 4;
        decl->verticesPerParticle = 2;
    }
    return decl;
}
