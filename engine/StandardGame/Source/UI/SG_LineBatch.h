#pragma once
// sgLineBatch: 2-D line segments announced in advance, drawn through the graphics library's
// immediate 2-D drawing as lines (line mode) or as bands of two triangles (quad mode), in
// batches of at most 384 vertices. The caller sets the blend state and transform; between Begin
// and End the immediate 2-D drawing is the batcher's. Colours are 0xRRGGBBAA.

#include <cstdint>

struct pmVertexWriteIterator;

class sgLineBatch
{
public:
    static constexpr uint32_t kBatchVertices = 384;

    sgLineBatch() : m_writer(nullptr), m_leftInBatch(0), m_leftAfterBatch(0), m_lineMode(1), m_open(false) {}

    // Records the mode and opens the first batch for the announced number of segments.
    void Begin(uint32_t segments, bool lineMode);
    // Draws one segment, drawing the full batch and opening the next one first when needed.
    // Width is the band's (unused in line mode). A band of length 0 is drawn degenerate at the
    // start. Segments past the announced count draw nothing.
    void AddLine(float startX, float startY, float endX, float endY, uint32_t colour, float width);
    // Draws the open batch and ends the run.
    void End();

private:
    // Opens a batch for the segments still to draw. When the library gives no vertex writer
    // (another draw open), the batch's segments are counted and skipped.
    void OpenBatch(uint32_t segments);
    void CloseBatch();

    pmVertexWriteIterator* m_writer;
    uint32_t m_leftInBatch;
    uint32_t m_leftAfterBatch;
    uint8_t m_lineMode;
    // Whether this batcher holds an open immediate draw (it never ends another's).
    bool m_open;
};
