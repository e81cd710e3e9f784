#include "StandardGame/UI/SG_LineBatch.h"

#include <cmath>

#include "PM_Draw.h"

namespace
{
void WriteLineBatchVertex(pmVertexWriteIterator* writer, float x, float y, uint32_t colour)
{
    pmWrite_Float2(writer, x, y);
    pmWrite_Colour(writer, colour);
    pmWrite_Float2(writer, 0.0f, 0.0f);
}
}  // namespace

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
    // 0xRRGGBBAA lies in the vertex as R, G, B, A.
    const uint32_t stored = __builtin_bswap32(colour);
    if (m_lineMode != 0)
    {
        WriteLineBatchVertex(m_writer, startX, startY, stored);
        WriteLineBatchVertex(m_writer, endX, endY, stored);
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
    WriteLineBatchVertex(m_writer, startX - hx, startY - hy, stored);
    WriteLineBatchVertex(m_writer, startX + hx, startY + hy, stored);
    WriteLineBatchVertex(m_writer, endX - hx, endY - hy, stored);
    WriteLineBatchVertex(m_writer, startX + hx, startY + hy, stored);
    WriteLineBatchVertex(m_writer, endX - hx, endY - hy, stored);
    WriteLineBatchVertex(m_writer, endX + hx, endY + hy, stored);
}

void sgLineBatch::End()
{
    CloseBatch();
    m_leftInBatch = 0;
    m_leftAfterBatch = 0;
}
