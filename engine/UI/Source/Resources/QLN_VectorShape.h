#pragma once
// Vector shapes of a movie: bitmap shapes (convex polygons filled with bitmaps) and rasterised
// shapes (colour-filled edges a scanline walker fills), and the scanline walker itself.

#include "QLN_Shape.h"

#include <cstdint>
#include <vector>

class qlnBitmap_Base;

class qlnVectorShape : public qlnShape
{
public:
    const utlRTTI* GetType() const override { return &qlnTypeIdentity::VectorShape; }
};

class qlnBitmapShape : public qlnVectorShape
{
public:
    struct Outline
    {
        float m_width = 0.0f;
        uint32_t m_colour = 0;
    };
    struct FillStyle
    {
        uint32_t m_bitmapId = 0;
        // Shape space to bitmap pixels, rows of a row-vector matrix.
        float m_matrix[4][4] = {};
    };
    struct Path
    {
        std::vector<qlnOutlinePoint> m_points;
        uint32_t m_fillStyle = 0;
    };

    const utlRTTI* GetType() const override { return &qlnTypeIdentity::BitmapShape; }
    // Inside every path (each taken as convex, wound as the orientation says); a point on an edge
    // never hits; a shape without paths hits everywhere.
    bool HitTest(float x, float y) const override;
    void BuildRenderCommand(utlLinearAllocator* allocator) const override;

    uint32_t GetPathCount() const { return uint32_t(m_paths.size()); }
    // Points - 1, or -1 for a path without points (or outside the list).
    int32_t GetEdgeCount(uint32_t path) const;
    // Point j + 1 of the path (the drawn vertices end on the closing point).
    qlnOutlinePoint GetPoint(uint32_t path, uint32_t j) const;
    // The bitmap of the path's fill style, or null (untextured).
    const qlnBitmap_Base* GetFillBitmap(uint32_t path) const;
    // (x, y, 0, 1) times the fill matrix, over the bitmap's size; false without a fill bitmap.
    bool GetTextureCoordinate(uint32_t path, uint32_t j, float& u, float& v) const;
    const Outline& GetOutline() const { return m_outline; }

    uint8_t m_orientation = 0;
    Outline m_outline;
    std::vector<FillStyle> m_fillStyles;
    std::vector<Path> m_paths;
};

// One edge of a rasterised shape, as stored (24 bytes).
struct qlnEdge
{
    float x0;
    float y0;  // top
    float x1;
    float y1;  // bottom
    float slope;
    uint8_t horizontal;
    uint8_t active;
    uint8_t fills;  // low nibble: colour on one side, high nibble: the other
    uint8_t lineStyle;
};
static_assert(sizeof(qlnEdge) == 24, "an edge is 24 bytes");

class qlnRasterisedShape : public qlnVectorShape
{
public:
    // Edges past this many are never drawn; a record with more is cut to them with a warning.
    static constexpr uint32_t MaxEdges = 1280;
    static constexpr uint32_t MaxColours = 16;

    struct LineStyle
    {
        float m_width = 0.0f;
        uint32_t m_colour = 0;
    };

    qlnRasterisedShape() : m_colours{0}, m_lineStyles{LineStyle{}} {}
    const utlRTTI* GetType() const override { return &qlnTypeIdentity::RasterisedShape; }
    // Widens the bounds over both ends of every edge.
    void UpdateBounds() override;
    void BuildRenderCommand(utlLinearAllocator* allocator) const override;

    // Colour i, 0 (no fill) outside the table.
    uint32_t GetColour(uint32_t index) const { return index < m_colours.size() ? m_colours[index] : 0; }
    // Line style i, {0, 0} (no line) outside the table.
    LineStyle GetLineStyle(uint32_t index) const { return index < m_lineStyles.size() ? m_lineStyles[index] : LineStyle{}; }
    const std::vector<qlnEdge>& GetEdges() const { return m_edges; }

    std::vector<uint32_t> m_colours;
    std::vector<qlnEdge> m_edges;
    std::vector<LineStyle> m_lineStyles;
};

// A fan of points (the first is the fan's centre record and is not drawn) in a fill colour with
// an outline in another; the host draws it as command 6. Movies do not carry it: code builds it.
class qlnTrifanShape : public qlnVectorShape
{
public:
    void BuildRenderCommand(utlLinearAllocator* allocator) const override;

    std::vector<qlnOutlinePoint> m_points;
    uint32_t m_fillColour = 0;
    uint32_t m_outlineColour = 0;
};

// The state of one fill of a rasterised shape, walked down its scanlines.
class qlnScanlineWalker
{
public:
    struct Crossing
    {
        const qlnEdge* edge;
        float x;
    };

    // Takes the shape's edges (their active flags are the walker's state), sorted by top.
    explicit qlnScanlineWalker(std::vector<qlnEdge>& edges);
    // Activates the edges that begin at or above y and retires those that end at or above it;
    // true when any edge changed state.
    bool Advance(float y);
    // The active edges' crossings of the scanline, sorted by x (ties of edges that begin on this
    // line at the same point by ascending slope).
    const std::vector<Crossing>& GetCrossings(float y);
    uint32_t GetActiveCount() const { return m_activeCount; }

    // The edge's x at y; a horizontal edge gives its left end, or its right end on request.
    static float EdgeX(const qlnEdge& edge, float y, bool horizontalMaximum = false);
    // The colour indices on the edge's two sides.
    static uint32_t FillLow(const qlnEdge& edge) { return edge.fills & 0x0F; }
    static uint32_t FillHigh(const qlnEdge& edge) { return edge.fills >> 4; }

private:
    std::vector<qlnEdge*> m_edges;
    std::vector<Crossing> m_crossings;
    uint32_t m_limit;
    uint32_t m_activeCount = 0;
    uint32_t m_next = 0;
    uint32_t m_first = 0;
};

// Registers qlnBitmapShape and qlnRasterisedShape with the record reader.
void qlnRegisterShapeTypes();
