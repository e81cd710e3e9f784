// A debug page drawn on the headless GL device and read back: text in three colours with a
// justified paragraph, a box, a sphere, a grid and a label over its background. Each glyph's
// box holds its colour where the layout put it; the line shapes cover the pixels of their
// lines projected on the CPU (within a pixel). Uses the data's own shaders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "PM_DDS.h"
#include "PM_Draw.h"
#include "PM_FontLayout.h"
#include "PM_GL.h"
#include "PM_RenderState.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "PM_VertexDecl.h"
#include "PM_Viewport.h"
#include "SL_PrimitiveList.h"
#include "SL_PrimitiveTestSupport.h"
#include "TW_TestSupport.h"

namespace
{
// The 4:3 shape matches the projection window of 2 x 1.5 used below, so a world unit covers as
// many pixels across as down.
constexpr uint32_t kWidth = 320, kHeight = 240;

// Shaders and their includes from the data's start-up WAD.
char* DataShaderHook(const char* name, const char* extension, size_t* size)
{
    // The joined name is lowercased, so a request in mixed case finds a lowercase file. The lambda
    // takes unsigned char because tolower is undefined for negative values.
    std::string file = std::string(name) + extension;
    std::transform(file.begin(), file.end(), file.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const char* folder : {"wads/startup/gdata/shaders/", "wads/startup/startup/shaders/"})
    {
        const std::string text = pmTestFiles::SourceData(std::string(folder) + file);
        // An empty result counts as not found, so the second folder is tried only when the first
        // has nothing.
        if (text.empty())
            continue;
        // The caller receives a new[] buffer without a terminator; its length travels only through
        // size, which stays untouched when null is returned.
        char* data = new char[text.size()];
        std::memcpy(data, text.data(), text.size());
        *size = text.size();
        return data;
    }
    return nullptr;
}

// A white font texture: every glyph cell is solid.
std::string WhiteTexture()
{
    // With every byte 0xFF the channel order is irrelevant, and a drawn glyph shows its text
    // colour unchanged over the whole cell.
    std::vector<uint8_t> pixels(256 * 64 * 4, 0xFF);
    // The image only points at pixels, so the vector has to live until pmDds_Write is done.
    pmDdsImage image = {pmD3DFormat_A8R8G8B8, 256, 64, 1, 1, 1, false, false, pixels.data(), pixels.size()};
    std::vector<uint8_t> file;
    pmDds_Write(image, &file);
    return std::string(file.begin(), file.end());
}

// Letters a-z and the space in cells of 8 x 16; each glyph advances 8.
std::string PageMetrics()
{
    std::string text = "METRICS1 fonts/page 4 16 0\n";
    // A character's position here is its cell number: 'c' is 2, giving "99 16 0 24 16 8 0 16". All
    // 28 cells take 224 texels, within the texture's 256.
    const char cells[] = "abcdefghijklmnopqrstuvwxyz .";
    for (int i = 0; cells[i] != '\0'; ++i)
        text += std::to_string(int(cells[i])) + " " + std::to_string(i * 8) + " 0 " + std::to_string(i * 8 + 8) +
                " 16 8 0 16\n";
    return text;
}

struct Rgba
{
    uint8_t r, g, b, a;
};

class SlDebugPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_control = std::make_unique<pmTestControl>(pmBackEnd_Headless, kWidth, kHeight);
        // Without a device the graphics and font stay null; the test then skips, and TearDown has
        // to cope with that state.
        if (!Ready())
            return;
        m_graphics = std::make_unique<slTestGraphics>(DataShaderHook);
        m_files.Write("fonts/page.dds", WhiteTexture());
        const std::string metrics = PageMetrics();
        m_font = pmFont_LoadText(metrics.data(), metrics.size(), "page", nullptr, 0);
    }
    void TearDown() override
    {
        // Teardown runs in reverse of SetUp: the font goes while graphics and device still exist,
        // and the device goes last.
        if (m_font != nullptr)
            pmFont_Destroy(m_font);
        m_graphics.reset();
        m_control.reset();
    }
    bool Ready() const { return m_control->Get() != nullptr && pmGL_IsAvailable(); }

    Rgba Pixel(int x, int y) const
    {
        // Rows count from the top, four bytes a pixel: (12, 24) starts at (24 * 320 + 12) * 4 =
        // 30768. There is no range check, so callers keep x and y inside the frame.
        const uint8_t* p = &m_pixels[(size_t(y) * kWidth + size_t(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    static bool Near(Rgba a, uint32_t rgba, int tolerance = 24)
    {
        // Colours are packed as 0xRRGGBBAA. Alpha is not compared, so 0x000000FF simply means
        // black.
        const int want[3] = {int(rgba >> 24), int((rgba >> 16) & 0xFF), int((rgba >> 8) & 0xFF)};
        return std::abs(a.r - want[0]) <= tolerance && std::abs(a.g - want[1]) <= tolerance &&
               std::abs(a.b - want[2]) <= tolerance;
    }
    // Some pixel within one of (x, y) has the colour.
    bool Covered(float x, float y, uint32_t rgba) const
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                const int px = int(std::floor(x)) + dx, py = int(std::floor(y)) + dy;
                // Neighbours outside the frame are skipped before Pixel is called, so a point on
                // the border is still valid.
                if (px >= 0 && py >= 0 && px < int(kWidth) && py < int(kHeight) && Near(Pixel(px, py), rgba))
                    return true;
            }
        return false;
    }
    // Pixel position of a world point through the viewport's projection (camera at the origin).
    maVector3D Project(const maVector3D& p) const
    {
        maVector4D clip;
        maMatrix4x4_TransformVector4(&clip, pmViewport_GetProjectionMatrix(m_viewport), maVector4D(p.x, p.y, p.z, 1.0f));
        // Dividing by w gives -1 to 1 on each axis, and y is negated because pixel rows grow
        // downwards. The point must lie in front of the camera, and m_viewport must already have
        // its projection.
        return maVector3D((clip.x / clip.w * 0.5f + 0.5f) * float(kWidth), (-clip.y / clip.w * 0.5f + 0.5f) * float(kHeight),
                          clip.z / clip.w);
    }
    // Every pixel along the projected segment is covered by the colour.
    void ExpectLine(const maVector3D& a, const maVector3D& b, uint32_t rgba, const char* what) const
    {
        const maVector3D pa = Project(a), pb = Project(b);
        const float length = std::hypot(pb.x - pa.x, pb.y - pa.y);
        // Steps are about a pixel long: a length of 64.5 gives 64 steps and 63 tested points, the
        // two ends left out. The minimum of 2 still tests the midpoint of a very short segment.
        const int samples = std::max(2, int(length));
        // Misses are counted, so a broken line gives one failure with its end points and not one
        // for each pixel.
        int missed = 0;
        for (int i = 1; i < samples; ++i)
        {
            const float t = float(i) / float(samples);
            missed += Covered(pa.x + (pb.x - pa.x) * t, pa.y + (pb.y - pa.y) * t, rgba) ? 0 : 1;
        }
        EXPECT_EQ(missed, 0) << what << " from (" << pa.x << ", " << pa.y << ") to (" << pb.x << ", " << pb.y << ")";
    }

    pmTestFiles m_files;
    std::unique_ptr<pmTestControl> m_control;
    std::unique_ptr<slTestGraphics> m_graphics;
    pmFont* m_font = nullptr;
    pmViewport* m_viewport = nullptr;
    // Filled by a single read-back after the frame is presented; Pixel, Covered and ExpectLine all
    // depend on it.
    std::vector<uint8_t> m_pixels;
};
}  // namespace

TEST_F(SlDebugPage, TextShapesAndALabelLandWhereTheyWereLaidOut)
{
    PM_SKIP_WITHOUT_GL(Ready());
    ASSERT_NE(m_font, nullptr);
    ASSERT_TRUE(slPrimitive_AreShadersLoaded());
    const uint32_t red = 0xFF0000FFu, green = 0x00FF00FFu, blue = 0x0000FFFFu;
    const uint32_t magenta = 0xFF00FFFFu, cyan = 0x00FFFFFFu, yellow = 0xFFFF00FFu, grey = 0x606060FFu;
    pmFont_SetColorTableEntry(m_font, 1, red);
    pmFont_SetColorTableEntry(m_font, 2, green);
    pmFont_SetColorTableEntry(m_font, 3, blue);
    // A colour code is three characters, "\c" and a table digit, and takes no width. The codes sit
    // mid-text so that a colour also has to carry over a line break.
    const char* text = "\\c1abcd efgh \\c2ijkl mnop \\c3qrst uvwx yzab cdef";
    const pmTextRegion region = {10.0f, 8.0f, 150.0f, 200.0f, pmTextAlign_Justify, 0};
    pmFont_SetRegion(m_font, &region);
    const pmTextTransform transform = {0.0f, 0.0f, 1.0f, 1.0f, 2.0f};
    pmTextLayoutLine lines[8];
    pmTextLayout layout{};
    pmTextLayout_Initialise(&layout, lines, 8);
    ASSERT_EQ(pmFont_GenerateLayoutA(m_font, &layout, &transform, text, 0), 1);
    // Three four-letter words and two spaces take 14 * 8 = 112 of the 150 units; a fourth word
    // would need 19 * 8 = 152. Eight words therefore break as 3, 3 and 2.
    ASSERT_EQ(layout.m_lineCount, 3u);
    // Justifying stretches only the spaces: the first line has 150 - 96 = 54 left for two of them,
    // so 27 each and a factor of 3.375.
    EXPECT_GT(lines[0].spaceFactor, 1.0f);

    m_viewport = pmViewport_Create();
    pmViewport_SetClearColor(m_viewport, 0.0f, 0.0f, 0.0f, 1.0f);
    const maProjection projection = {maProjectionKind_Perspective, -1.0f, 1.0f, -0.75f, 0.75f, 1.0f, 100.0f};
    pmViewport_SetProjection(m_viewport, projection);
    ASSERT_EQ(pmRenderControl_BeginRender(), 1);
    pmViewport_BeginRender(m_viewport, pmClear_All, 1.0f, 0);

    // Shapes, in the lower half.
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    pmBlendState_Set(&pmBlendState_Opaque, 0xFFFFFFFFu);
    // With depth testing off, whatever is drawn later wins, so the shapes, text and label are
    // placed where they do not overlap.
    pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
    const maVector3D boxMin(-8.0f, -6.0f, 10.0f), boxMax(-4.0f, -2.0f, 12.0f);
    slBoundingBox(boxMin, boxMax, magenta, nullptr, nullptr).Render();
    slSphere sphere(1.5f, 6.2831855f, 16, 8);
    maMatrix4x4 at;
    maMatrix4x4_MakeTranslation(&at, maVector3D(0.0f, -4.0f, 10.0f));
    pmMatrixStack_PushPostMultiplyMatrix(at);
    sphere.Render();
    // Popped before the grid pushes its own translation; otherwise the two offsets would add up.
    pmMatrixStack_PopMatrix();
    slGrid grid(4.0f, 4.0f, 2, 2);
    grid.m_colour = cyan;
    maMatrix4x4_MakeTranslation(&at, maVector3D(6.0f, -5.0f, 10.0f));
    pmMatrixStack_PushPostMultiplyMatrix(at);
    grid.Render();
    pmMatrixStack_PopMatrix();

    // Text and a label.
    pmFont_SetScaleAndRenderStates(m_font, 1.0f, float(kWidth), float(kHeight));
    // Takes the same transform, text and layout that the glyph walk below uses, so both start from
    // the same positions.
    pmFont_PrintLayoutA(m_font, &transform, text, &layout, 0, -1);
    slLabel label("ab", m_font, 200.0f, 20.0f, 60.0f, 40.0f, 1.0f, grey);
    label.m_textColour = yellow;
    label.Render();

    pmViewport_EndRender(m_viewport);
    pmRenderControl_EndRender();
    pmRenderControl_Present();
    m_pixels.assign(size_t(kWidth) * kHeight * 4, 0);
    ASSERT_TRUE(pmRenderControl_ReadPixels(0, 0, kWidth, kHeight, m_pixels.data()));

    // Each glyph's box, walked along the layout: the inside of the cell in its colour.
    const uint32_t colours[4] = {0xFFFFFFFFu, red, green, blue};
    int glyphs = 0;
    for (uint32_t i = 0; i < layout.m_lineCount; ++i)
    {
        float x = transform.x + region.x + lines[i].x;
        const float y = transform.y + region.y + lines[i].y;
        // A line starts in the colour still active from the one before: "mnop" opens the second
        // line in green, although its code stands before "ijkl".
        uint32_t colour = colours[lines[i].colourIndex];
        for (uint32_t at = lines[i].start; at < lines[i].end; ++at)
        {
            if (text[at] == '\\')
            {
                colour = colours[text[at + 2] - '0'];
                // Together with the loop's own increment this passes all three characters, and x
                // stays where it is.
                at += 2;
                continue;
            }
            if (text[at] == ' ')
            {
                x += 8.0f * lines[i].spaceFactor;
                continue;
            }
            // The probes keep at least 1.5 from the cell's edges, so rounding a fractional x down
            // cannot reach a neighbouring glyph or the background.
            for (const auto& inside : {std::pair<float, float>{1.5f, 1.5f}, {6.5f, 14.5f}, {4.0f, 8.0f}})
                EXPECT_TRUE(Near(Pixel(int(x + inside.first), int(y + inside.second)), colour))
                    << "glyph '" << text[at] << "' of line " << i << " at (" << x << ", " << y << ")";
            ++glyphs;
            x += 8.0f;
        }
        if (i == 0)
        {
            // On the first line x runs 10, 42, 69, 101, 128, 160, which is the region's left edge
            // 10 plus its width 150.
            EXPECT_NEAR(x, region.x + region.width, 0.01f);   // justified to the right edge
        }
    }
    // Eight words of four letters. The count proves that the walk visited every glyph and did not
    // pass by checking none.
    EXPECT_EQ(glyphs, 32);
    // Between the lines (the gap of 2) nothing is drawn.
    EXPECT_TRUE(Near(Pixel(12, int(region.y + 16.5f)), 0x000000FFu, 8));

    // The box's twelve edges and the grid's lines.
    const float xs[2] = {boxMin.x, boxMax.x}, ys[2] = {boxMin.y, boxMax.y}, zs[2] = {boxMin.z, boxMax.z};
    for (int axis = 0; axis < 3; ++axis)
        for (int corner = 0; corner < 4; ++corner)
        {
            // The two bits of corner choose the minimum or maximum on the other two axes. Axis 1
            // with corner 2 gives i = 0 and j = 1, the upright edge from (-8, -6, 12) to (-8, -2,
            // 12).
            const int i = corner & 1, j = corner >> 1;
            const maVector3D a = axis == 0 ? maVector3D(xs[0], ys[i], zs[j])
                                 : axis == 1 ? maVector3D(xs[i], ys[0], zs[j])
                                             : maVector3D(xs[i], ys[j], zs[0]);
            const maVector3D b = axis == 0 ? maVector3D(xs[1], ys[i], zs[j])
                                 : axis == 1 ? maVector3D(xs[i], ys[1], zs[j])
                                             : maVector3D(xs[i], ys[j], zs[1]);
            ExpectLine(a, b, magenta, "box edge");
        }
    // Two cells over a size of 4 make three lines each way, at -2, 0 and 2 from the grid's centre
    // (6, -5, 10).
    for (float offset : {-2.0f, 0.0f, 2.0f})
    {
        ExpectLine(maVector3D(6.0f + offset, -5.0f, 12.0f), maVector3D(6.0f + offset, -5.0f, 8.0f), cyan, "grid x line");
        ExpectLine(maVector3D(8.0f, -5.0f, 10.0f + offset), maVector3D(4.0f, -5.0f, 10.0f + offset), cyan, "grid z line");
    }
    // The sphere covers its centre, not what lies beyond its radius.
    const maVector3D centre = Project(maVector3D(0.0f, -4.0f, 10.0f));
    const Rgba middle = Pixel(int(centre.x), int(centre.y));
    EXPECT_GT(middle.r, 100) << "sphere centre";
    // Equal red and blue tell the sphere from the red, blue, cyan and yellow drawn elsewhere.
    EXPECT_EQ(middle.r, middle.b);
    // Two units from the centre against a radius of 1.5. At depth 10 that is 32 pixels aside,
    // while the sphere reaches about 24.
    const maVector3D beyond = Project(maVector3D(2.0f, -4.0f, 10.0f));
    EXPECT_TRUE(Near(Pixel(int(beyond.x), int(beyond.y)), 0x000000FFu, 8));

    // The label: its background, its yellow text one pixel right and a line lower.
    EXPECT_TRUE(Near(Pixel(255, 55), grey, 8));
    // The offsets 4 and 12 are the middles of the two 8-wide cells, and 8 is half the glyph
    // height.
    EXPECT_TRUE(Near(Pixel(201 + 4, 20 + 16 + 8), yellow));
    EXPECT_TRUE(Near(Pixel(201 + 12, 20 + 16 + 8), yellow));
    EXPECT_TRUE(Near(Pixel(265, 30), 0x000000FFu, 8));   // beside the background

    pmViewport_Destroy(m_viewport);
}
