// Shapes and bitmaps: hit tests, the bodies of each version, the edge limit, the scanline walker,
// the texture each bitmap makes (row sizes, formats, the DXT size) and the render commands.
#include "QLN_MovieTestSupport.h"

#include "UI/Core/QLN_Debug.h"
#include "UI/Resources/QLN_Bitmap.h"
#include "UI/Resources/QLN_VectorShape.h"
#include "UI/Stage/QLN_RenderCommands.h"
#include "Utility/UTL_LinearAllocator.h"

#include <cstring>
#include <sstream>

namespace uiShapesTest
{
using namespace qlnMovieTest;

// Items of a raw record body.
std::string U32(uint32_t value) { return "<u32>" + std::to_string(value) + "</u32>"; }
// A stream prints six significant digits by default, enough for the short values used here; 1/3
// would be written as 0.333333.
std::string F32(float value)
{
    std::ostringstream text;
    text << "<f32>" << value << "</f32>";
    return text.str();
}
std::string Byte(uint32_t value) { return "<byte>" + std::to_string(value) + "</byte>"; }
// The pair is the two hex digits of one byte, so Bytes(2) gives "abab" and stands for 2 bytes.
std::string Bytes(size_t count, const char* pair = "ab")
{
    std::string hex;
    for (size_t i = 0; i < count; ++i)
        hex += pair;
    return "<bytes>" + hex + "</bytes>";
}
// Unlike RawRecord of the support header, this takes the whole body, so the caller decides on
// every item and must keep to the layout of the given version.
std::string Record(const char* type, uint32_t version, const std::string& body)
{
    return std::string("<record type=\"") + type + "\" version=\"" + std::to_string(version) + "\">" + body + "</record>";
}
// Records keep the order of the list, which lets a test place a bitmap behind the shapes that
// refer to it.
std::string Characters(const std::vector<std::pair<uint32_t, std::string>>& records)
{
    std::string xml = "<movie width=\"640\" height=\"480\"><characters>";
    for (const auto& record : records)
        xml += "<character id=\"" + std::to_string(record.first) + "\">" + record.second + "</character>";
    return xml + "</characters></movie>";
}

// A bitmap shape body: orientation, outline, (bounds), fill styles, paths.
std::string BitmapShapeBody(uint32_t version, uint8_t orientation, const std::vector<std::vector<float>>& paths,
                            uint32_t bitmapId = 0, float scale = 1.0f)
{
    std::string body = Byte(orientation) + F32(2.0f) + U32(0xFF0000FFu);
    // Version 1 has no bounds in its body; writing them there would shift everything that follows.
    if (version >= 2)
        body += F32(-1) + F32(-2) + F32(11) + F32(12);
    // One fill style: the bitmap's id and then a 4 x 4 matrix, row by row. The scale goes into the
    // first two diagonal elements and the other two stay 1.
    body += U32(1) + U32(bitmapId);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            body += F32(row == column ? (row < 2 ? scale : 1.0f) : 0.0f);
    body += U32(uint32_t(paths.size()));
    for (const auto& path : paths)
    {
        // A path is a flat list of x and y, so 8 floats are 4 points.
        body += U32(uint32_t(path.size() / 2));
        for (float value : path)
            body += F32(value);
        body += U32(0);
    }
    return body;
}

// The slope is the change of x for one step in y: from (0, 2) to (10, 3) it is 10. A level edge
// gets 0, which avoids a division by zero.
std::string EdgeBody(float x0, float y0, float x1, float y1, uint8_t horizontal, uint8_t fills)
{
    const float slope = y1 != y0 ? (x1 - x0) / (y1 - y0) : 0.0f;
    return F32(x0) + F32(y0) + F32(x1) + F32(y1) + F32(slope) + Byte(horizontal) + Byte(0) + Byte(fills) + Byte(1);
}

// Two colours, the edges, one line style of zeros and the bounds. Edge i runs from (0, i) to (10,
// i + 1), and the bottom bound equals the number of edges, so a test can see from the bounds
// whether the reader got past the edges correctly.
std::string RasterisedBody(uint32_t edges)
{
    std::string body = U32(2) + U32(0) + U32(0xFF00FF00u) + U32(edges);
    for (uint32_t i = 0; i < edges; ++i)
        body += EdgeBody(0, float(i), 10, float(i + 1), 0, 0x10);
    return body + U32(1) + F32(0) + U32(0) + F32(0) + F32(0) + F32(10) + F32(float(edges));
}

// Textures made while bitmaps load.
struct MadeTexture
{
    std::string name;
    uint32_t format, width, height, size;
    std::vector<uint8_t> pixels;
};
// Both this list and the release count are shared by all tests of the fixture, which resets them
// in SetUp.
std::vector<MadeTexture> s_made;
int s_released = 0;
int s_token = 0;
// Copies the pixels, so a test can look at them whatever the loader does with its buffer
// afterwards. Every texture gets the same non-null handle, the address of s_token, which is enough
// to count releases but not to tell textures apart.
void* MakeTexture(const char* name, uint32_t format, uint32_t width, uint32_t height, const void* pixels, uint32_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(pixels);
    s_made.push_back({name, format, width, height, size, std::vector<uint8_t>(bytes, bytes + size)});
    return &s_token;
}
void ReleaseTexture(void* texture)
{
    if (texture == &s_token)
        ++s_released;
}

// Redirects the texture functions, the movie name and the debug output for the length of one test.
// The animations are locals of the test bodies and are destroyed before TearDown runs, so their
// releases still reach ReleaseTexture.
class UIShapes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterKinds();
        s_made.clear();
        s_released = 0;
        // The earlier output function is kept so that TearDown can put it back.
        m_previousOutput = qlnSetDebugOutput(&Output);
        s_output.clear();
        qlnSetTextureFunctions(&MakeTexture, &ReleaseTexture);
        // This name becomes part of the texture names that the bitmap test compares.
        qlnSetCurrentMovieName("frontend/test.qla");
    }
    void TearDown() override
    {
        qlnSetTextureFunctions(nullptr, nullptr);
        qlnSetCurrentMovieName(nullptr);
        qlnSetDebugOutput(m_previousOutput);
    }
    static void Output(const char* text) { s_output += text; }
    static inline std::string s_output;

private:
    qlnDebugOutputFunction m_previousOutput = nullptr;
};

// Gives null for a missing id and for any other type. The comparison is exact, against the type of
// a default-made T, so an object of a class derived from T gives null as well.
template <typename T>
const T* As(const qlnAnimation& movie, uint32_t id)
{
    const qlnResource* resource = movie.GetResource(id);
    return resource != nullptr && resource->GetType() == T().GetType() ? static_cast<const T*>(resource) : nullptr;
}

TEST_F(UIShapes, HitTests)
{
    // A plain shape: the bounds, edges included.
    qlnShape plain;
    // The cases below show the order: left, top, right, bottom.
    plain.m_bounds[0] = 1;
    plain.m_bounds[1] = 2;
    plain.m_bounds[2] = 3;
    plain.m_bounds[3] = 4;
    // A square wound clockwise in y-down space (right along the top, down the right side).
    const std::vector<float> square = {0, 0, 10, 0, 10, 10, 0, 10, 0, 0};
    struct Case
    {
        const char* what;
        const qlnShape* shape;  // null: the bitmap shape below
        uint8_t orientation;
        float x, y;
        bool hit;
    };
    // The two kinds differ on their border: the plain shape includes its corner (3, 4), while the
    // square's path leaves out the point (10, 5) on its right side. The last case has the same
    // centre point as the sixth and misses because of the orientation alone.
    const Case cases[] = {
        {"plain corner", &plain, 0, 1, 2, true},
        {"plain far corner", &plain, 0, 3, 4, true},
        {"plain inside", &plain, 0, 2, 3, true},
        {"plain left of", &plain, 0, 0.999f, 3, false},
        {"plain below", &plain, 0, 2, 4.001f, false},
        {"clockwise, orientation 1, centre", nullptr, 1, 5, 5, true},
        {"clockwise, orientation 1, outside", nullptr, 1, 15, 5, false},
        {"clockwise, orientation 1, on an edge", nullptr, 1, 10, 5, false},
        {"clockwise, orientation 0, centre", nullptr, 0, 5, 5, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.shape != nullptr)
        {
            EXPECT_EQ(c.shape->HitTest(c.x, c.y), c.hit);
            continue;
        }
        qlnBitmapShape shape;
        shape.m_orientation = c.orientation;
        shape.m_paths.resize(1);
        // The flat list becomes five points, the last of which repeats the first to close the
        // square.
        for (size_t i = 0; i < square.size(); i += 2)
            shape.m_paths[0].m_points.push_back({square[i], square[i + 1]});
        EXPECT_EQ(shape.HitTest(c.x, c.y), c.hit);
    }
    // Without paths a bitmap shape hits everywhere.
    EXPECT_TRUE(qlnBitmapShape().HitTest(-1000, 1000));
}

TEST_F(UIShapes, BitmapShapeVersionsAndFills)
{
    // The second path is empty on purpose, for the edge counts below.
    const std::vector<std::vector<float>> paths = {{0, 0, 8, 0, 8, 4, 0, 0}, {}};
    // The bitmap with id 7 comes behind both shapes in the file, so neither can find it while its
    // own record is being read.
    const std::string xml = Characters({{1, Record("qlnBitmapShape", 2, BitmapShapeBody(2, 1, paths, 7, 1.0f))},
                                        {2, Record("qlnBitmapShape", 1, BitmapShapeBody(1, 1, paths, 7, 1.0f))},
                                        {7, Record("qlnBitmap", 2, U32(16) + U32(8) + U32(32) + U32(0) + U32(0) +
                                                                       Bytes(16 * 8 * 4))}});
    LogCapture log;
    qlnAnimation movie;
    ASSERT_TRUE(Read(Build(xml), movie)) << log.All();
    const auto* current = As<qlnBitmapShape>(movie, 1);
    const auto* old = As<qlnBitmapShape>(movie, 2);
    ASSERT_NE(current, nullptr);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(current->m_bounds[0], -1.0f);
    EXPECT_EQ(current->m_bounds[3], 12.0f);
    // The old body carries no bounds, so they keep their zeros.
    for (float bound : old->m_bounds)
        EXPECT_EQ(bound, 0.0f);
    // Only the version 1 shape is out of date; the other shape and the bitmap are at version 2.
    EXPECT_EQ(log.Count(k_outOfDate), 1);
    for (const qlnBitmapShape* shape : {current, old})
    {
        EXPECT_EQ(shape->m_orientation, 1);
        EXPECT_EQ(shape->GetOutline().m_width, 2.0f);
        EXPECT_EQ(shape->GetOutline().m_colour, 0xFF0000FFu);
        ASSERT_EQ(shape->m_fillStyles.size(), 1u);
        EXPECT_EQ(shape->m_fillStyles[0].m_bitmapId, 7u);
        ASSERT_EQ(shape->GetPathCount(), 2u);
        // The number of points less one: 4 points give 3 edges and an empty path gives -1. An
        // index past the last path gives -1 too.
        EXPECT_EQ(shape->GetEdgeCount(0), 3);
        EXPECT_EQ(shape->GetEdgeCount(1), -1);
        EXPECT_EQ(shape->GetEdgeCount(2), -1);
        // Point j + 1: the drawn vertices end on the closing point.
        EXPECT_EQ(shape->GetPoint(0, 0).x, 8.0f);
        // Index 2 is stored point 3, the closing point (0, 0).
        EXPECT_EQ(shape->GetPoint(0, 2).x, 0.0f);
        EXPECT_EQ(shape->GetFillBitmap(0), movie.GetResource(7));
        // Texture coordinates: pixels over the bitmap's size.
        float u = 0, v = 0;
        // Index 1 is stored point 2, (8, 4), by the same shift. On a bitmap of 16 x 8 that gives 8
        // / 16 and 4 / 8.
        ASSERT_TRUE(shape->GetTextureCoordinate(0, 1, u, v));
        EXPECT_FLOAT_EQ(u, 0.5f);
        EXPECT_FLOAT_EQ(v, 0.5f);
    }
}

TEST_F(UIShapes, FillBitmapsThatAreNoBitmapsDrawUntextured)
{
    const std::vector<std::vector<float>> paths = {{0, 0, 1, 0, 1, 1, 0, 0}};
    // Two ways to have no bitmap: id 99 does not exist, and id 1 exists but is a shape.
    const std::string xml = Characters({{1, Record("qlnBitmapShape", 2, BitmapShapeBody(2, 1, paths, 99))},
                                        {2, Record("qlnBitmapShape", 2, BitmapShapeBody(2, 1, paths, 1))}});
    qlnAnimation movie;
    ASSERT_TRUE(Read(Build(xml), movie));
    for (uint32_t id : {1u, 2u})
    {
        const auto* shape = As<qlnBitmapShape>(movie, id);
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->GetFillBitmap(0), nullptr);
        float u = 0, v = 0;
        EXPECT_FALSE(shape->GetTextureCoordinate(0, 0, u, v));
    }
}

TEST_F(UIShapes, RasterisedShapesReadTheirEdgesAndBounds)
{
    LogCapture log;
    // The three records are a normal one, the same body at a version that is no longer read, and
    // one without edges.
    const std::string xml = Characters({{1, Record("qlnRasterisedShape", 2, RasterisedBody(3))},
                                        {2, Record("qlnRasterisedShape", 1, RasterisedBody(3))},
                                        {3, Record("qlnRasterisedShape", 2, RasterisedBody(0))}});
    qlnAnimation movie;
    ASSERT_TRUE(Read(Build(xml), movie)) << log.All();
    // Version 1 is below the minimum: skipped with the warning, the next entry read.
    EXPECT_EQ(movie.GetResource(2), nullptr);
    EXPECT_EQ(log.Count(k_unsupported), 1);
    EXPECT_NE(As<qlnRasterisedShape>(movie, 3), nullptr);
    const auto* shape = As<qlnRasterisedShape>(movie, 1);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->m_colours, (std::vector<uint32_t>{0, 0xFF00FF00u}));
    EXPECT_EQ(shape->GetColour(1), 0xFF00FF00u);
    // An index past the two stored colours gives 0 instead of reading beyond the list.
    EXPECT_EQ(shape->GetColour(16), 0u);
    ASSERT_EQ(shape->GetEdges().size(), 3u);
    EXPECT_EQ(shape->GetEdges()[2].y0, 2.0f);
    EXPECT_EQ(shape->GetEdges()[2].lineStyle, 1);
    EXPECT_EQ(shape->GetLineStyle(0).m_width, 0.0f);
    // Line styles treat an index out of range the same way; only style 0 is stored.
    EXPECT_EQ(shape->GetLineStyle(5).m_colour, 0u);
    EXPECT_EQ(shape->m_bounds[3], 3.0f);
    // Recomputing the bounds widens them over the edges only.
    qlnRasterisedShape copy;
    copy.m_edges = shape->m_edges;
    // Only this end moves left of the others, so the left bound becomes -4 while right and bottom
    // stay at 10 and 3.
    copy.m_edges[0].x0 = -4;
    copy.UpdateBounds();
    EXPECT_EQ(copy.m_bounds[0], -4.0f);
    EXPECT_EQ(copy.m_bounds[2], 10.0f);
    EXPECT_EQ(copy.m_bounds[3], 3.0f);
    // A new shape has colour 0 and line style {0, 0}.
    const qlnRasterisedShape fresh;
    EXPECT_EQ(fresh.m_colours, (std::vector<uint32_t>{0}));
    EXPECT_EQ(fresh.m_lineStyles.size(), 1u);
}

TEST_F(UIShapes, EdgesPastTheLimitAreCutWithAWarning)
{
    // One edge over the limit and exactly at the limit, so that an error of one in either
    // direction shows.
    const std::string xml = Characters({{1, Record("qlnRasterisedShape", 2, RasterisedBody(1281))},
                                        {2, Record("qlnRasterisedShape", 2, RasterisedBody(1280))}});
    qlnAnimation movie;
    LogCapture log;
    ASSERT_TRUE(Read(Build(xml), movie)) << log.All();
    const auto* cut = As<qlnRasterisedShape>(movie, 1);
    const auto* full = As<qlnRasterisedShape>(movie, 2);
    ASSERT_NE(cut, nullptr);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(cut->GetEdges().size(), 1280u);
    EXPECT_EQ(full->GetEdges().size(), 1280u);
    // The rest of the body (line styles, bounds) is read behind the dropped edge.
    EXPECT_EQ(cut->m_bounds[3], 1281.0f);
    EXPECT_NE(s_output.find("holds 1281 edges; only the first 1280 are kept"), std::string::npos);
    // The shape at the limit must not warn. The warning about the other one says "1280 are kept",
    // which does not match this text.
    EXPECT_EQ(s_output.find("1280 edges;"), std::string::npos);
}

TEST_F(UIShapes, ScanlineWalker)
{
    // A triangle: two edges from the apex (5, 0) down to y = 10 and a horizontal base, and an
    // edge that begins further down.
    std::vector<qlnEdge> edges = {
        {5, 0, 10, 10, 0.5f, 0, 0, 0x01, 0},
        {0, 10, 10, 10, 0, 1, 0, 0x01, 0},
        {5, 0, 0, 10, -0.5f, 0, 0, 0x10, 0},
        {20, 4, 20, 8, 0, 0, 0, 0x21, 0},
    };
    qlnScanlineWalker walker(edges);
    // The result tells whether the set of active edges changed. At 0 the two sides begin; at 2
    // nothing does; at 4 the edge at x = 20 joins them.
    EXPECT_TRUE(walker.Advance(0));
    EXPECT_EQ(walker.GetActiveCount(), 2u);
    // Both begin at (5, 0): ordered by slope.
    auto crossings = walker.GetCrossings(0);
    ASSERT_EQ(crossings.size(), 2u);
    // The list above holds the edge with slope 0.5 first, so this order comes from the walker and
    // not from the input.
    EXPECT_EQ(crossings[0].edge->slope, -0.5f);
    EXPECT_EQ(crossings[1].edge->slope, 0.5f);
    EXPECT_FALSE(walker.Advance(2));
    EXPECT_TRUE(walker.Advance(4));
    crossings = walker.GetCrossings(4);
    ASSERT_EQ(crossings.size(), 3u);
    // Four lines below the apex the sides are at 5 - 0.5 * 4 = 3 and 5 + 0.5 * 4 = 7.
    EXPECT_FLOAT_EQ(crossings[0].x, 3.0f);
    EXPECT_FLOAT_EQ(crossings[1].x, 7.0f);
    EXPECT_FLOAT_EQ(crossings[2].x, 20.0f);
    // The fills are two halves of one byte: 0x21 has 1 in the low four bits and 2 in the high
    // four.
    EXPECT_EQ(qlnScanlineWalker::FillLow(*crossings[2].edge), 1u);
    EXPECT_EQ(qlnScanlineWalker::FillHigh(*crossings[2].edge), 2u);
    // At y = 10 the sides end and the base (horizontal: y0 = y1) begins and ends.
    EXPECT_TRUE(walker.Advance(10));
    EXPECT_EQ(walker.GetActiveCount(), 0u);
    EXPECT_TRUE(walker.GetCrossings(10).empty());
    // A horizontal edge crosses at its left end, or its right end on request.
    const qlnEdge flat{9, 3, 4, 3, 0, 1, 0, 0, 0};
    EXPECT_EQ(qlnScanlineWalker::EdgeX(flat, 3), 4.0f);
    EXPECT_EQ(qlnScanlineWalker::EdgeX(flat, 3, true), 9.0f);
}

TEST_F(UIShapes, BitmapRowSizesAndFormats)
{
    // One bitmap record and what must come of it. The name is null where no texture is expected,
    // and is only compared when there is one.
    struct Case
    {
        const char* what;
        const char* type;
        uint32_t version, width, height, bpp, format;
        uint32_t pixelBytes;  // what the record holds
        bool texture;
        const char* name;
    };
    const Case cases[] = {
        // Rows of a 24-bit bitmap of width 3: 12 bytes in version 2 (as many as the upload of 32-bit
        // pixels takes), 9 in version 1 (too few for the upload: no texture).
        {"24-bit v2", "qlnBitmap", 2, 3, 2, 24, 0, 24, true, "quillane serialiser, animation'frontend/test.qla', rgb, width:3, height:2"},
        {"24-bit v1", "qlnBitmap", 1, 3, 2, 24, 0, 18, false, nullptr},
        {"32-bit rgb", "qlnBitmap", 2, 2, 2, 32, 0, 16, true, "quillane serialiser, animation'frontend/test.qla', rgb, width:2, height:2"},
        {"32-bit luminance", "qlnBitmap", 2, 2, 1, 32, 2, 8, true, "quillane serialiser, animation'frontend/test.qla', rgb, width:2, height:1"},
        {"format 1", "qlnBitmap", 2, 2, 2, 32, 1, 0, false, nullptr},
        {"format 4", "qlnBitmap", 2, 2, 2, 32, 4, 0, false, nullptr},
        {"dxt 64 x 64", "qlnDxtBitmap", 1, 64, 64, 0, 3, 4096, true, "quillane serialiser, animation'frontend/test.qla', dxt5, width:64, height:64"},
        {"dxt of format 5 reads nothing", "qlnDxtBitmap", 1, 4, 4, 0, 5, 0, false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Textures are counted for each case, so those of the previous one must go.
        s_made.clear();
        std::string body = U32(c.width) + U32(c.height);
        // The two bodies differ behind the size: a plain bitmap has bits per pixel, format and
        // palette length, a DXT bitmap its format and a byte count.
        if (std::strcmp(c.type, "qlnBitmap") == 0)
            body += U32(c.bpp) + U32(c.format) + U32(0);
        else
            body += U32(c.format) + U32(12345);  // a stored size that is not used
        // The number of bytes has to be exactly what the reader takes. For the DXT case that is 64
        // * 64 = 4096, one byte for each pixel and not the stored 12345. The formats that are not
        // read have none.
        body += Bytes(c.pixelBytes, "5a");
        // A marker behind the body shows that the reader stayed in step: the next record reads.
        const std::string xml = Characters({{1, Record(c.type, c.version, body)},
                                            {2, Record("qlnRasterisedShape", 2, RasterisedBody(1))}});
        qlnAnimation movie;
        LogCapture log;
        ASSERT_TRUE(Read(Build(xml), movie)) << log.All();
        ASSERT_NE(movie.GetResource(2), nullptr);
        const auto* bitmap = static_cast<const qlnBitmap_Base*>(movie.GetResource(1));
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->m_width, c.width);
        // Size and format are kept even when no pixels are read.
        EXPECT_EQ(bitmap->m_format, c.format);
        EXPECT_EQ(bitmap->GetTexture() != nullptr, c.texture);
        ASSERT_EQ(s_made.size(), c.texture ? 1u : 0u);
        // Pixels too few for a 32-bit upload are warned about.
        EXPECT_EQ(s_output.find("fewer than its texture needs") != std::string::npos,
                  std::strcmp(c.what, "24-bit v1") == 0);
        // The next case must not find the warning of this one.
        s_output.clear();
        if (c.texture)
        {
            EXPECT_EQ(s_made[0].name, c.name);
            EXPECT_EQ(s_made[0].size, c.pixelBytes);
            EXPECT_EQ(s_made[0].format, c.format);
            // The last byte shows that the block was handed over up to its end.
            EXPECT_EQ(s_made[0].pixels.back(), 0x5a);
        }
    }
    // Each texture was released with its bitmap.
    EXPECT_EQ(s_released, 4);
    // Three pixels of 24 bits are 9 bytes. Version 2 rounds a row up to a multiple of 4, which
    // gives 12, and version 1 does not. A single 1-bit pixel takes one byte, rounded up to 4.
    EXPECT_EQ(qlnBitmap::PixelBytes(2, 3, 1, 24), 12u);
    EXPECT_EQ(qlnBitmap::PixelBytes(1, 3, 1, 24), 9u);
    EXPECT_EQ(qlnBitmap::PixelBytes(2, 1, 1, 1), 4u);
}

TEST_F(UIShapes, EightBitBitmapsKeepIndicesAndPalette)
{
    // Rows of 3 indices are padded to 4 bytes, so two rows take 8. The two palette entries follow
    // the pixels.
    const std::string body = U32(3) + U32(2) + U32(8) + U32(0) + U32(2) + Bytes(8, "07") + U32(0x11223344u) +
                             U32(0xAABBCCDDu);
    qlnAnimation movie;
    ASSERT_TRUE(Read(Build(Characters({{1, Record("qlnBitmap", 2, body)}})), movie));
    const auto* bitmap = As<qlnBitmap>(movie, 1);
    ASSERT_NE(bitmap, nullptr);
    // Indices are no colours yet, so nothing is uploaded and both parts stay in the bitmap.
    EXPECT_EQ(bitmap->GetTexture(), nullptr);
    EXPECT_TRUE(s_made.empty());
    EXPECT_EQ(bitmap->m_pixels.size(), 8u);  // rows of 4 bytes
    EXPECT_EQ(bitmap->m_palette, (std::vector<uint32_t>{0x11223344u, 0xAABBCCDDu}));
}

// Bodies shorter than their pixels, or pixel sizes past 32 bits, reject the movie with a reason.
TEST_F(UIShapes, ShortPixelDataRejectsTheMovie)
{
    struct Case
    {
        const char* what;
        std::string record;
        const char* reason;
    };
    // The first body is one byte short of 64 * 64. The next two need 2^32 and 2^36 bytes, which as
    // 32-bit numbers would both wrap to 0 and seem to fit, so the size has to be worked out in 64
    // bits. In the last the 4 bytes of pixels are there, but three palette entries need 12 bytes
    // and only 4 follow.
    const Case cases[] = {
        {"dxt short", Record("qlnDxtBitmap", 1, U32(64) + U32(64) + U32(3) + U32(4096) + Bytes(4095)),
         "qlnDxtBitmap needs 4096 bytes of pixels"},
        {"dxt past 32 bits", Record("qlnDxtBitmap", 1, U32(0x10000) + U32(0x10000) + U32(3) + U32(0) + Bytes(16)),
         "qlnDxtBitmap needs 4294967296 bytes of pixels"},
        {"bitmap past 32 bits", Record("qlnBitmap", 2, U32(0x40000000) + U32(0x10) + U32(32) + U32(0) + U32(0)),
         "qlnBitmap needs 68719476736 bytes of pixels"},
        {"palette short", Record("qlnBitmap", 2, U32(4) + U32(1) + U32(8) + U32(0) + U32(3) + Bytes(4) + U32(1)),
         "qlnBitmap's palette needs 12 bytes"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        qlnAnimation movie;
        EXPECT_FALSE(Read(Build(Characters({{1, c.record}})), movie));
        EXPECT_TRUE(movie.m_resources.empty());
        EXPECT_EQ(log.Count(c.reason), 1) << log.All();
        // The size is checked before the upload, so a rejected bitmap leaves no texture behind.
        EXPECT_TRUE(s_made.empty());
    }
}

TEST_F(UIShapes, ShapesWriteTheirRenderCommands)
{
    utlLinearAllocator buffer;
    buffer.Init(256);
    buffer.Reset();
    qlnBitmapShape bitmapShape;
    qlnRasterisedShape rasterised;
    // A plain shape has no command of its own; it is called last to show that it adds nothing to
    // the buffer.
    qlnShape plain;
    bitmapShape.BuildRenderCommand(&buffer);
    rasterised.BuildRenderCommand(&buffer);
    plain.BuildRenderCommand(&buffer);
    // Each command is an 8-byte header and one pointer, 32 bytes for the two where pointers have 8
    // bytes.
    ASSERT_EQ(buffer.GetUsed(), 2 * (8 + sizeof(void*)));
    const uint8_t* at = buffer.GetBuffer();
    const qlnResource* expected[] = {&bitmapShape, &rasterised};
    const uint32_t types[] = {qlnRenderCommand_BitmapShape, qlnRenderCommand_RasterisedShape};
    for (int i = 0; i < 2; ++i)
    {
        qlnRenderCommandHeader header;
        // Copied out because the buffer is plain bytes, with no promise that a header or pointer
        // in it is aligned.
        std::memcpy(&header, at, sizeof(header));
        EXPECT_EQ(header.m_type, types[i]);
        // The size covers only what follows the header, so a reader moves on by the header plus
        // m_size.
        EXPECT_EQ(header.m_size, sizeof(void*));
        const qlnResource* pointer = nullptr;
        std::memcpy(&pointer, at + sizeof(header), sizeof(pointer));
        // The command holds the address of the shape and not a copy, so the shape has to live
        // until the buffer has been used.
        EXPECT_EQ(pointer, expected[i]);
        at += sizeof(header) + sizeof(void*);
    }
    // A full buffer writes nothing.
    utlLinearAllocator full;
    // Room for the header but not, with 8-byte pointers, for the 16 bytes of a whole command. The
    // buffer must stay untouched, as a header without its pointer would mislead whoever walks it.
    full.Init(12);
    full.Reset();
    rasterised.BuildRenderCommand(&full);
    EXPECT_EQ(full.GetUsed(), 0u);
}
}  // namespace uiShapesTest
