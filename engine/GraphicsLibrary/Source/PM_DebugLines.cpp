#include "PM_DebugLines.h"

#include "PM_Draw.h"

namespace
{
uint32_t s_colour = 0xFFFFFFFFu;
pmVertexDecl* s_format = nullptr;

pmVertexDecl* LineFormat()
{
    if (s_format == nullptr)
    {
        pmVertexComponent components[] = {{0, pmUsage_Position, pmComponent_Float3, 0, 0},
                                          {0, pmUsage_Colour, pmComponent_UByte4Normalised, 0, 0}};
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

void pmDebugLines_DrawBox(const maVector3D& min, const maVector3D& max)
{
    pmVertexDecl* previous = pmVertexDecl_GetCurrent();
    pmVertexDecl_Set(LineFormat());
    if (pmVertexWriteIterator* it = pmDrawImmediateVertices_BeginIterator(pmPrimitive_LineList, 24))
    {
        // Corner i takes max on axis k when bit k of i is set.
        auto corner = [&](int i) {
            return maVector3D((i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z);
        };
        for (int axis = 0; axis < 3; ++axis)
        {
            const int bit = 1 << axis;
            for (int i = 0; i < 8; ++i)
            {
                if (i & bit)
                    continue;
                const maVector3D a = corner(i);
                const maVector3D b = corner(i | bit);
                pmWrite_Float3(it, a.x, a.y, a.z);
                pmWrite_Colour(it, s_colour);
                pmWrite_Float3(it, b.x, b.y, b.z);
                pmWrite_Colour(it, s_colour);
            }
        }
        pmDrawImmediateVertices_EndIterator();
    }
    pmVertexDecl_Set(previous);
}

void pmDebugLines_DrawLine(const maVector3D& a, const maVector3D& b)
{
    pmVertexDecl* previous = pmVertexDecl_GetCurrent();
    pmVertexDecl_Set(LineFormat());
    if (pmVertexWriteIterator* it = pmDrawImmediateVertices_BeginIterator(pmPrimitive_LineList, 2))
    {
        pmWrite_Float3(it, a.x, a.y, a.z);
        pmWrite_Colour(it, s_colour);
        pmWrite_Float3(it, b.x, b.y, b.z);
        pmWrite_Colour(it, s_colour);
        pmDrawImmediateVertices_EndIterator();
    }
    pmVertexDecl_Set(previous);
}

void pmDebugLines_Shutdown()
{
    if (s_format != nullptr)
        pmVertexDecl_Destroy(s_format);
    s_format = nullptr;
}
