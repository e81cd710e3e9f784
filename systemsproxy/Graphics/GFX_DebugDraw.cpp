/*
 * Draws debug lines, triangles and fans by writing vertices straight into an immediate-mode
 * iterator, and keeps the vertex declarations and current colour they share.
 * gfxDebugDraw_CreateVertexFormats has to run before gfxDebugDraw_Line, which selects the position
 * and colour declaration itself; the triangle and the fan select none, so their caller must have
 * done so. Each draw reserves a vertex count, must write exactly that many, and draws nothing when
 * no iterator is given.
 */
#include "GFX_DebugDraw.h"

#include <initializer_list>

#include "PM_Draw.h"
#include "PM_Viewport.h"

namespace
{
pmVertexDecl* s_formatPC = nullptr;
pmVertexDecl* s_formatPCT = nullptr;
bool s_ready = false;
float s_colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};

pmVertexDecl* MakeFormat(pmVertexComponent* components, int32_t count)
{
    pmVertexComponent_InitialiseDecl(components, count);
    pmVertexComponent_GetStreamStride(components, count, 0);
    return pmVertexDecl_Create(components, count, 1);
}

// 0.5 gives 0x7F, and a negative value wraps as well: -0.5 becomes -127 and so 0x81.
uint32_t PackByte(float value)
{
    // Truncated and wrapped into its byte, as the packing has always done (1.5 gives 0x7E).
    return uint32_t(int32_t(value * 255.0f)) & 0xFFu;
}

// The write order must follow the declaration's component order, position and then colour.
void WriteVertex(pmVertexWriteIterator* it, const maVector3D& p, uint32_t colour)
{
    pmWrite_Float3(it, p.x, p.y, p.z);
    pmWrite_Colour(it, colour);
}
}  // namespace

// Overwrites the stored pointers, so call gfxDebugDraw_DestroyVertexFormats before creating them a
// second time.
void gfxDebugDraw_CreateVertexFormats()
{
    pmVertexComponent pc[] = {pmVertexComponent_Make(pmVertexUsage_Position, 0, 0, 3),
                              pmVertexComponent_Make(pmVertexUsage_ColorDiffuse, pmVertexRange_UnsignedNormalised, pmVertexQuality_Low, 4)};
    pmVertexComponent pct[] = {pmVertexComponent_Make(pmVertexUsage_Position, 0, 0, 3),
                               pmVertexComponent_Make(pmVertexUsage_ColorDiffuse, pmVertexRange_UnsignedNormalised, pmVertexQuality_Low, 4),
                               pmVertexComponent_Make(pmVertexUsage_TexCoords0, 0, 0, 2)};
    s_formatPC = MakeFormat(pc, 2);
    s_formatPCT = MakeFormat(pct, 3);
    s_ready = true;
}

void gfxDebugDraw_DestroyVertexFormats()
{
    if (s_formatPCT != nullptr)
        pmVertexDecl_Destroy(s_formatPCT);
    if (s_formatPC != nullptr)
        pmVertexDecl_Destroy(s_formatPC);
    // Clearing the pointers makes a second call harmless and lets the formats be created again.
    s_formatPC = nullptr;
    s_formatPCT = nullptr;
    s_ready = false;
}

pmVertexDecl* gfxDebugDraw_GetVertexFormatPC()
{
    return s_formatPC;
}

pmVertexDecl* gfxDebugDraw_GetVertexFormatPCT()
{
    return s_formatPCT;
}

bool gfxDebugDraw_AreVertexFormatsReady()
{
    return s_ready;
}

// Of the draws here only gfxDebugDraw_Triangle uses this colour; the others take theirs as an
// argument.
void gfxDebugDraw_SetColour(float red, float green, float blue, float alpha)
{
    s_colour[0] = red;
    s_colour[1] = green;
    s_colour[2] = blue;
    s_colour[3] = alpha;
}

const float* gfxDebugDraw_GetColour()
{
    // Points at the live state, so the values change with the next gfxDebugDraw_SetColour.
    return s_colour;
}

// Red goes into the lowest byte and alpha into the highest: (1, 0.5, 0, 1) packs to 0xFF007FFF.
uint32_t gfxDebugDraw_PackColour(const float* colour)
{
    return PackByte(colour[0]) | (PackByte(colour[1]) << 8) | (PackByte(colour[2]) << 16) |
           (PackByte(colour[3]) << 24);
}

void gfxDebugDraw_Line(const maVector3D& from, const maVector3D& to, const float* colour)
{
    pmVertexDecl_Set(s_formatPC);
    pmVertexWriteIterator* it = pmDrawImmediateVertices_BeginIterator(pmPrimitive_LineList, 2);
    if (it == nullptr)
        return;
    const uint32_t packed = pmUByteNormalised_FromFloats(colour[0], colour[1], colour[2], colour[3]);
    WriteVertex(it, from, packed);
    WriteVertex(it, to, packed);
    pmDrawImmediateVertices_EndIterator();
}

// The colour is rotated, not reordered by channel: 0x112233FF becomes 0xFF112233.
void gfxDebugDraw_Line2D(const maVector2D& from, const maVector2D& to, uint32_t colour)
{
    // 0xRRGGBBAA becomes the 2-D vertex colour 0xAARRGGBB.
    const uint32_t vertexColour = (colour >> 8) | (colour << 24);
    pmMatrixStack_PushIdentity();
    pmImmediate2D_SetProjectionMode(0);
    pmImmediate2D_SetViewMatrix(&maMatrix4x4_Identity);
    if (pmVertexWriteIterator* it = pmImmediate2D_Begin(pmPrimitive_LineList, 2))
    {
        for (const maVector2D& p : {from, to})
        {
            pmWrite_Float2(it, p.x, p.y);
            pmWrite_Colour2D(it, vertexColour);
            // Both vertices end with a pair of zeros; leaving it out would shift everything
            // written after it.
            pmWrite_Float2(it, 0.0f, 0.0f);
        }
        pmImmediate2D_End();
    }
    // Outside the condition, so that the push is undone even when no iterator was given.
    pmMatrixStack_PopMatrix();
}

void gfxDebugDraw_Triangle(const maVector3D& a, const maVector3D& b, const maVector3D& c, bool filled)
{
    const uint32_t colour = gfxDebugDraw_PackColour(s_colour);
    // A filled triangle needs three vertices; the outline is a strip of four, because the first
    // corner is written again to close it.
    pmVertexWriteIterator* it = filled ? pmDrawImmediateVertices_BeginIterator(pmPrimitive_TriangleStrip, 3)
                                       : pmDrawImmediateVertices_BeginIterator(pmPrimitive_LineStrip, 4);
    if (it == nullptr)
        return;
    WriteVertex(it, a, colour);
    WriteVertex(it, b, colour);
    WriteVertex(it, c, colour);
    if (!filled)
        WriteVertex(it, a, colour);
    pmDrawImmediateVertices_EndIterator();
}

// The indices are resolved here, so vertices are written out in fan order with the first one
// shared by all triangles: a count of 5 gives three triangles. The count must match the number of
// indices, and the colour is written as passed, already packed.
void gfxDebugDraw_IndexedFan(uint32_t count, const uint16_t* indices, const maVector3D* positions, uint32_t colour)
{
    pmVertexWriteIterator* it = pmDrawImmediateVertices_BeginIterator(pmPrimitive_TriangleFan, count);
    if (it == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
        WriteVertex(it, positions[indices[i]], colour);
    pmDrawImmediateVertices_EndIterator();
}
