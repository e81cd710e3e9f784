/*
 * Draws one quad over the viewport; each corner is written as position, colour, then texture
 * coordinate, and when the batch gives no iterator nothing is written or ended.
 */
#include "PM_UnitSquare.h"

#include "PM_Draw.h"

void pmImmediate2D_DrawUnitSquare(uint32_t colour)
{
    pmImmediate2D_SetProjectionMode(pmIm2DProjectionMode_UnitSquare);
    pmVertexWriteIterator* it = pmImmediate2D_Begin(pmPrimitive_TriangleFan, 4);
    if (it == nullptr)
        return;
    const float corners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    for (const auto& corner : corners)
    {
        pmWrite_Float2(it, corner[0], corner[1]);
        pmWrite_Colour2D(it, colour);
        pmWrite_Float2(it, corner[0], corner[1]);
    }
    pmImmediate2D_End();
}
