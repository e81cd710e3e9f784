#include "StandardGame/UI/SG_LineBatch.h"

#include <cmath>

#include "PM_Draw.h"
#include "PM_VertexBuffer.h"
#include "PM_WriteIterators.h"

void sgLineBatch::Begin(uint32_t segments, bool lineMode)
{
    m_lineMode = lineMode ? 1 : 0;
    m_leftInBatch = 0;
    m_leftAfterBatch = 0;
    OpenBatch(segments);
}

void sgLineBatch::OpenBatch(uint32_t segments)
{
    const uint32_t perSegment = m_lineMode != 0 ? 2u : 6u;
    const uint32_t perBatch = kBatchVertices / perSegment;
    m_leftInBatch = segments <= perBatch ? segments : perBatch;
    m_leftAfterBatch = segments - m_leftInBatch;
    m_writer = nullptr;
    m_open = false;
    if (m_leftInBatch == 0)
        return;
    m_writer = pmImmediate2D_Begin(m_lineMode != 0 ? pmPrimitive_LineList : pmPrimitive_TriangleList,
                                   perSegment * m_leftInBatch);
    m_open = m_writer != nullptr;
}

void sgLineBatch::CloseBatch()
{
    if (m_open)
        pmImmediate2D_End();
    m_open = false;
    m_writer = nullptr;
}

void sgLineBatch::AddLine(float startX, float startY, float endX, float endY, uint32_t colour, float width)
{
    if (m_leftInBatch == 0)
    {
        if (m_leftAfterBatch == 0)
            return;
        CloseBatch();
        OpenBatch(m_leftAfterBatch);
    }
    --m_leftInBatch;
    if (m_writer == nullptr)
        return;
    // The 2-D writers store a colour with its bytes reversed: 0xRRGGBBAA lies as R, G, B, A.
    // A batch holds exactly its segments' vertices, so the writes stay inside it.
    uint8_t** at = &m_writer->at;
    if (m_lineMode != 0)
    {
        pmImmediate2D_WriteLine(at, startX, startY, endX, endY, colour, colour, 0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    const float dx = endX - startX;
    const float dy = endY - startY;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Half the width along the unit normal; a band without direction has no width.
    float hx = 0.0f;
    float hy = 0.0f;
    if (length > 0.0f)
    {
        hx = -dy / length * width * 0.5f;
        hy = dx / length * width * 0.5f;
    }
    // S - h, S + h, E - h, then S + h, E - h, E + h.
    pmImmediate2D_WriteLine(at, startX - hx, startY - hy, startX + hx, startY + hy, colour, colour, 0.0f, 0.0f, 0.0f,
                            0.0f);
    pmImmediate2D_WriteLine(at, endX - hx, endY - hy, startX + hx, startY + hy, colour, colour, 0.0f, 0.0f, 0.0f, 0.0f);
    pmImmediate2D_WriteLine(at, endX - hx, endY - hy, endX + hx, endY + hy, colour, colour, 0.0f, 0.0f, 0.0f, 0.0f);
}

void sgLineBatch::End()
{
    CloseBatch();
    m_leftInBatch = 0;
    m_leftAfterBatch = 0;
}
