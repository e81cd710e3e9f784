/*
 * Draws coloured debug lines and box edges through immediate drawing. The public calls collect
 * pairs of points and hand them to DrawLines, which opens a line-list iterator, writes a position
 * and a colour per point and closes it. The colour is file-wide state read while the points are
 * written, so it has to be set before the draw it should affect.
 */
#include "PM_DebugLines.h"

#include "PM_Draw.h"

namespace
{
uint32_t s_colour = 0xFFFFFFFFu;
pmVertexDecl* s_format = nullptr;

pmVertexDecl* LineFormat()
{
    // Made on first use and kept. Shutdown nulls the pointer, so a later draw builds it again.
    if (s_format == nullptr)
    {
        pmVertexComponent components[] = {pmVertexComponent_Make(pmVertexUsage_Position, 0, 0, 3),
                                          pmVertexComponent_Make(pmVertexUsage_ColorDiffuse, pmVertexRange_UnsignedNormalised, pmVertexQuality_Low, 4)};
        pmVertexComponent_InitialiseDecl(components, 2);
        s_format = pmVertexDecl_Create(components, 2, 1);
    }
    return s_format;
}
}  // namespace

void pmDebugLines_SetColour(uint32_t colour)
{
    s_colour = colour;
}

uint32_t pmDebugLines_GetColour()
{
    return s_colour;
}

namespace
{
// Pairs of points as one line list in the current colour, under the caller's declaration.
void DrawLines(const maVector3D* points, uint32_t count)
{
    pmVertexDecl* previous = pmVertexDecl_GetCurrent();
    pmVertexDecl_Set(LineFormat());
    if (pmVertexWriteIterator* it = pmDrawImmediateVertices_BeginIterator(pmPrimitive_LineList, count))
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            pmWrite_Float3(it, points[i].x, points[i].y, points[i].z);
            pmWrite_Colour(it, s_colour);
        }
        pmDrawImmediateVertices_EndIterator();
    }
    // Restored even when the begin was refused, so the caller's declaration survives either way.
    pmVertexDecl_Set(previous);
}
}  // namespace

void pmDebugLines_DrawBox(const maVector3D& min, const maVector3D& max)
{
    // Corner i takes max on axis k when bit k of i is set; each edge joins corners one bit apart.
    auto corner = [&](int i) {
        return maVector3D((i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z);
    };
    maVector3D points[24];
    uint32_t count = 0;
    for (int axis = 0; axis < 3; ++axis)
    {
        const int bit = 1 << axis;
        for (int i = 0; i < 8; ++i)
        {
            // Skipping corners with the bit set yields each edge once: on axis 1, corners 0, 1, 4
            // and 5 pair with 2, 3, 6 and 7.
            if (i & bit)
                continue;
            points[count++] = corner(i);
            points[count++] = corner(i | bit);
        }
    }
    DrawLines(points, count);
}

void pmDebugLines_DrawLine(const maVector3D& a, const maVector3D& b)
{
    const maVector3D points[2] = {a, b};
    DrawLines(points, 2);
}

void pmDebugLines_Shutdown()
{
    if (s_format != nullptr)
        pmVertexDecl_Destroy(s_format);
    s_format = nullptr;
}
