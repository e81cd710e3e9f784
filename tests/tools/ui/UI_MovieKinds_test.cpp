// The movie tool's shapes, bitmaps, texts and fonts, read back by the player: edges normalised
// with their fill sides, bounds from the edges, bitmap rows by version, solid DXT5 blocks, glyph
// outlines and advances from a DejaVu face, and static-text runs mapped onto the font's glyphs.
#include <gtest/gtest.h>

#include "UI/Resources/QLN_Animation.h"
#include "UI/Resources/QLN_Bitmap.h"
#include "UI/Resources/QLN_Text.h"
#include "UI/Resources/QLN_VectorShape.h"
#include "UI_Movie.h"

#include <string>
#include <vector>

namespace uiMovieKindsTest
{
bool Load(const std::string& characters, qlnAnimation& movie)
{
    qlnRegisterResourceTypes();
    std::vector<uint8_t> bytes;
    std::string error;
    const std::string xml = "<movie width=\"64\" height=\"64\"><characters>" + characters + "</characters></movie>";
    EXPECT_TRUE(twuiMovie_Build(xml, bytes, error)) << error;
    return qlnAnimation_ReadFile(bytes.data(), uint32_t(bytes.size()), "kinds.qla.w32", movie);
}

TEST(UIMovieKinds, RasterisedEdgesRunDownwardsWithTheirFillSides)
{
    qlnAnimation movie;
    ASSERT_TRUE(Load("<character id=\"1\"><qlnRasterisedShape colours=\"0 0xFF0000FF 0xFFFFFFFF\">"
                     "<polygon points=\"0 0 10 0 10 10\" fill=\"2\" line=\"0\"/></qlnRasterisedShape></character>",
                     movie));
    const auto* shape = dynamic_cast<const qlnRasterisedShape*>(movie.GetResource(1));
    ASSERT_NE(shape, nullptr);
    ASSERT_EQ(shape->GetEdges().size(), 3u);
    struct Row
    {
        float x0, y0, x1, y1, slope;
        uint8_t horizontal, fills;
    };
    // Top edge (horizontal, left to right as given); right side (downwards as given); the closing
    // diagonal ran upwards and is reversed, its fill moved to the other nibble.
    const Row rows[] = {{0, 0, 10, 0, 0, 1, 0x02}, {10, 0, 10, 10, 0, 0, 0x02}, {0, 0, 10, 10, 1, 0, 0x20}};
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const qlnEdge& edge = shape->GetEdges()[i];
        EXPECT_EQ(edge.x0, rows[i].x0);
        EXPECT_EQ(edge.y0, rows[i].y0);
        EXPECT_EQ(edge.x1, rows[i].x1);
        EXPECT_EQ(edge.y1, rows[i].y1);
        EXPECT_EQ(edge.slope, rows[i].slope);
        EXPECT_EQ(edge.horizontal, rows[i].horizontal);
        EXPECT_EQ(edge.fills, rows[i].fills);
    }
    EXPECT_EQ(shape->m_bounds[2], 10.0f);
    EXPECT_EQ(shape->m_bounds[3], 10.0f);
    EXPECT_EQ(shape->GetColour(2), 0xFFFFFFFFu);
}

TEST(UIMovieKinds, BitmapsByVersionAndSolidDxtBlocks)
{
    std::vector<uint8_t> seen;
    static std::vector<uint8_t>* s_seen = nullptr;
    s_seen = &seen;
    static int s_texture = 0;
    qlnSetTextureFunctions(
        [](const char*, uint32_t, uint32_t, uint32_t, const void* pixels, uint32_t size) -> void* {
            const auto* bytes = static_cast<const uint8_t*>(pixels);
            s_seen->assign(bytes, bytes + size);
            return &s_texture;
        },
        nullptr);
    qlnAnimation movie;
    ASSERT_TRUE(Load("<character id=\"1\"><qlnBitmap width=\"2\" height=\"2\" fill=\"0x11223344\">"
                     "<rect box=\"1 1 1 1\" colour=\"0xAABBCCDD\"/></qlnBitmap></character>",
                     movie));
    ASSERT_EQ(seen.size(), 16u);
    EXPECT_EQ(seen[0], 0x44);
    EXPECT_EQ(seen[3], 0x11);
    EXPECT_EQ(seen[12], 0xDD);  // pixel (1, 1), little-endian
    // A 24-bit bitmap of width 3: rows of 12 bytes in version 2 and 9 in version 1.
    qlnAnimation rows;
    ASSERT_TRUE(Load("<character id=\"1\"><qlnBitmap bpp=\"24\" width=\"3\" height=\"1\" fill=\"0x030201\"/></character>"
                     "<character id=\"2\"><qlnBitmap version=\"1\" bpp=\"8\" width=\"3\" height=\"2\" fill=\"5\""
                     " palette=\"0xFF000000 0xFFFFFFFF\"/></character>",
                     rows));
    EXPECT_EQ(seen.size(), 12u);
    EXPECT_EQ(seen[3], 0x01);
    EXPECT_EQ(seen[9], 0x00);  // the row's padding
    const auto* indexed = dynamic_cast<const qlnBitmap*>(rows.GetResource(2));
    ASSERT_NE(indexed, nullptr);
    EXPECT_EQ(indexed->m_pixels, std::vector<uint8_t>(6, 5));
    EXPECT_EQ(indexed->m_palette, (std::vector<uint32_t>{0xFF000000u, 0xFFFFFFFFu}));
    // Solid DXT5: alpha 255, both end colours the 5:6:5 colour.
    qlnAnimation dxt;
    ASSERT_TRUE(Load("<character id=\"1\"><qlnDxtBitmap width=\"8\" height=\"4\" colour=\"0xFF0000\"/></character>", dxt));
    ASSERT_EQ(seen.size(), 32u);
    const std::vector<uint8_t> block = {255, 255, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(seen.begin(), seen.begin() + 16), block);
    EXPECT_EQ(std::vector<uint8_t>(seen.begin() + 16, seen.end()), block);
    EXPECT_EQ(dynamic_cast<const qlnDxtBitmap*>(dxt.GetResource(1))->m_dataSize, 32u);
    qlnSetTextureFunctions(nullptr, nullptr);
}

TEST(UIMovieKinds, FontsFromAFaceAndTextsInThem)
{
    qlnAnimation movie;
    ASSERT_TRUE(Load("<character id=\"4\"><qlnFont name=\"Futura\" face=\"DejaVuSans.ttf\" characters=\"iW é\"/>"
                     "</character><character id=\"5\"><qlnStaticText><run font=\"4\" x=\"0\" y=\"20\" height=\"20\">"
                     "WiéW</run></qlnStaticText></character>",
                     movie));
    const auto* font = dynamic_cast<const qlnFont*>(movie.GetResource(4));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->m_glyphCodes, (std::vector<uint32_t>{'i', 'W', ' ', 0xE9}));
    ASSERT_EQ(font->GetGlyphCount(), 4u);
    // Outlines in em units, y down from the baseline: a 'W' spans most of an em above it.
    const auto* w = dynamic_cast<const qlnRasterisedShape*>(font->GetGlyphShape(1));
    ASSERT_NE(w, nullptr);
    EXPECT_GT(w->GetEdges().size(), 8u);
    EXPECT_LT(w->m_bounds[1], -0.6f);
    EXPECT_GT(w->m_bounds[1], -1.0f);
    EXPECT_NEAR(w->m_bounds[3], 0.0f, 0.01f);
    EXPECT_EQ(w->GetColour(1), 0xFFFFFFFFu);
    // The space has no outline; the 'i' has two contours (stem and dot).
    const auto* space = dynamic_cast<const qlnRasterisedShape*>(font->GetGlyphShape(2));
    ASSERT_NE(space, nullptr);
    EXPECT_TRUE(space->GetEdges().empty());
    const auto* text = dynamic_cast<const qlnStaticText*>(movie.GetResource(5));
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->GetRunCount(), 1u);
    const auto& glyphs = text->m_runs[0].m_glyphs;
    ASSERT_EQ(glyphs.size(), 4u);
    EXPECT_EQ(glyphs[0].m_index, 1u);
    EXPECT_EQ(glyphs[1].m_index, 0u);
    EXPECT_EQ(glyphs[2].m_index, 3u);
    // Advances scale with the height; both W's alike, wider than the i.
    EXPECT_EQ(glyphs[0].m_advance, glyphs[3].m_advance);
    EXPECT_GT(glyphs[0].m_advance, glyphs[1].m_advance);
    EXPECT_GT(glyphs[0].m_advance, 10.0f);
    EXPECT_LT(glyphs[0].m_advance, 25.0f);
    EXPECT_EQ(text->GetFont(0), font);
}
}  // namespace uiMovieKindsTest
