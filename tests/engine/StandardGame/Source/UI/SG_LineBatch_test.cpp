// The line batcher on the null device (batches, vertices) and on the OpenGL device (pixels).
#include "StandardGame/UI/SG_LineBatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "GFX_TestDevice.h"
#include "PM_Draw.h"
#include "PM_RenderControl.h"
#include "PM_RenderState.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_TestSupport.h"
#include "PM_VertexDecl.h"
#include "PM_Viewport.h"
#include "TW_TestSupport.h"

namespace
{
// The null device lets these tests count draws and read back vertices without any pixels. Every
// test gets its own device and freshly started draw services, so no open batch or counter passes
// from one test to the next.
class SgLineBatchNull : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_control = std::make_unique<pmTestControl>(pmBackEnd_Null, 64, 64);
        ASSERT_NE(m_control->Get(), nullptr);
        pmDrawImmediateVertices_Startup(16384);
        pmVertexDeclDictionary_Create();
        pmShaderSymbols_Startup(16);
        pmMatrixStack_Startup(4);
        pmImmediate2D_Startup();
        // The counters add up over draws, so they start from zero here;
        // ARefusedBatchSkipsItsSegments relies on this and does no reset of its own.
        pmDrawStats_Reset();
    }
    void TearDown() override
    {
        // Shutdown runs in the reverse order of SetUp, and the control goes last because the other
        // services were started after it.
        pmImmediate2D_Shutdown();
        pmMatrixStack_Shutdown();
        pmShaderSymbols_Shutdown();
        pmVertexDeclDictionary_Destroy();
        pmDrawImmediateVertices_Shutdown();
        m_control.reset();
    }

    std::unique_ptr<pmTestControl> m_control;
};

// Mirrors the vertex as it lies in the draw's memory, because LastVertices copies raw bytes into
// it; the field order and types must match what is drawn.
struct LineBatchVertex
{
    float x, y;
    uint32_t colour;
    float u, v;
};
// Two floats, four colour bytes and two floats make 8 + 4 + 8 = 20. Any padding would shift every
// vertex after the first in the copy.
static_assert(sizeof(LineBatchVertex) == 20, "the immediate 2-D vertex");

// The vertices of the last draw.
std::vector<LineBatchVertex> LastVertices()
{
    // The count covers the last draw alone: after 193 lines in two batches it is 2, not 386.
    std::vector<LineBatchVertex> vertices(pmDrawStats_Get().lastCount);
    std::memcpy(vertices.data(), pmDraw_GetLastVertices(), vertices.size() * sizeof(LineBatchVertex));
    return vertices;
}

// Flattens the vertices to x, y, x, y so that a whole draw compares with a plain list of numbers;
// colour and texture coordinate are left out.
std::vector<float> Positions(const std::vector<LineBatchVertex>& vertices)
{
    std::vector<float> positions;
    for (const LineBatchVertex& vertex : vertices)
    {
        positions.push_back(vertex.x);
        positions.push_back(vertex.y);
    }
    return positions;
}
}  // namespace

// Batches hold at most 384 vertices: 192 lines or 64 bands; the next batch opens when a segment
// arrives for a full one.
TEST_F(SgLineBatchNull, BatchesHoldAtMost384Vertices)
{
    // A line takes 2 vertices and a band 6. So 500 lines give 1000 vertices in draws of 384, 384
    // and 232, and 200 bands give 1200 in three full draws and one of 48.
    const struct
    {
        const char* name;
        bool lineMode;
        uint32_t announced;
        uint32_t added;
        uint32_t draws;
        uint32_t vertices;
        uint32_t lastCount;
        int32_t lastKind;
    } cases[] = {
        {"one line", true, 1, 1, 1, 2, 2, pmPrimitive_LineList},
        {"192 lines", true, 192, 192, 1, 384, 384, pmPrimitive_LineList},
        {"193 lines", true, 193, 193, 2, 386, 2, pmPrimitive_LineList},
        {"500 lines", true, 500, 500, 3, 1000, 232, pmPrimitive_LineList},
        {"64 bands", false, 64, 64, 1, 384, 384, pmPrimitive_TriangleList},
        {"65 bands", false, 65, 65, 2, 390, 6, pmPrimitive_TriangleList},
        {"200 bands", false, 200, 200, 4, 1200, 48, pmPrimitive_TriangleList},
        {"nothing announced", true, 0, 0, 0, 0, 0, -1},
        // Segments past the announced count draw nothing.
        {"more added than announced", true, 2, 5, 1, 4, 4, pmPrimitive_LineList},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without a reset for each case, the draws and vertices of earlier cases would count
        // towards this one.
        pmDrawStats_Reset();
        twLogCapture log;
        sgLineBatch batch;
        batch.Begin(c.announced, c.lineMode);
        // Each segment is 10 long, so no band in this test is degenerate.
        for (uint32_t i = 0; i < c.added; ++i)
            batch.AddLine(float(i), 0.0f, float(i), 10.0f, 0xFFFFFFFFu, 2.0f);
        batch.End();
        EXPECT_EQ(pmDrawStats_Get().draws, c.draws);
        EXPECT_EQ(pmDrawStats_Get().vertices, c.vertices);
        // With no draw there is no last draw to look at, so the -1 in the "nothing announced" row
        // is never compared.
        if (c.draws > 0)
        {
            EXPECT_EQ(pmDrawStats_Get().lastCount, c.lastCount);
            EXPECT_EQ(pmDrawStats_Get().lastKind, c.lastKind);
            EXPECT_EQ(pmDrawStats_Get().lastStride, 20u);
        }
        // The log must stay empty in every case, also when five segments arrive for two announced:
        // the three extra ones are dropped without a report.
        EXPECT_EQ(log.Text(), "");
    }
}

// The vertices of one segment: a line's two ends, a band's two triangles half the width either
// side; the colour's bytes reversed, the texture coordinate (0, 0).
TEST_F(SgLineBatchNull, SegmentsWriteTheirVertices)
{
    // The offset is half the width along (dy, -dx) over the length. For the diagonal, (3, 4) has
    // length 5, so the offset is (4, -3): the start gives (4, -3) and (-4, 3), the end (7, 1) and
    // (-1, 7). The triangles are start+, start-, end+ and start-, end+, end-. Lines ignore the
    // width, hence the same two points for 0 and 5.
    const struct
    {
        const char* name;
        bool lineMode;
        float x0, y0, x1, y1, width;
        std::vector<float> positions;
    } cases[] = {
        {"band along x", false, 0, 0, 10, 0, 2, {0, -1, 0, 1, 10, -1, 0, 1, 10, -1, 10, 1}},
        {"band along y", false, 5, 0, 5, 8, 4, {7, 0, 3, 0, 7, 8, 3, 0, 7, 8, 3, 8}},
        {"diagonal band", false, 0, 0, 3, 4, 10, {4, -3, -4, 3, 7, 1, -4, 3, 7, 1, -1, 7}},
        // A band without length has no direction: it is drawn degenerate at its start.
        {"band of length 0", false, 2, 3, 2, 3, 6, {2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3}},
        {"line of width 0", true, 1, 2, 3, 4, 0, {1, 2, 3, 4}},
        {"line of width 5", true, 1, 2, 3, 4, 5, {1, 2, 3, 4}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        sgLineBatch batch;
        batch.Begin(1, c.lineMode);
        batch.AddLine(c.x0, c.y0, c.x1, c.y1, 0x11223344u, c.width);
        batch.End();
        const std::vector<LineBatchVertex> vertices = LastVertices();
        const std::vector<float> positions = Positions(vertices);
        // This has to stop the test on a mismatch, since the loop below indexes both lists with
        // one counter.
        ASSERT_EQ(positions.size(), c.positions.size());
        for (size_t i = 0; i < positions.size(); ++i)
        {
            // Dividing by a length of 0 would give NaN or infinity; this check tells that apart
            // from a merely misplaced vertex.
            EXPECT_TRUE(std::isfinite(positions[i])) << i;
            EXPECT_NEAR(positions[i], c.positions[i], 1e-5f) << i;
        }
        for (const LineBatchVertex& vertex : vertices)
        {
            // The colour is passed with red in the top byte and stored with red in the lowest. The
            // byte comparison below then shows red first in memory on a little-endian machine.
            EXPECT_EQ(vertex.colour, 0x44332211u);
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&vertex.colour);
            EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
            EXPECT_EQ(vertex.u, 0.0f);
            EXPECT_EQ(vertex.v, 0.0f);
        }
    }
}

// A batch the library refuses (another draw open) skips its segments without ending the other
// draw; the next batch opens as usual.
TEST_F(SgLineBatchNull, ARefusedBatchSkipsItsSegments)
{
    twLogCapture log;
    // This draw stays open while the batcher begins, which is what makes the library refuse the
    // first batch.
    pmVertexWriteIterator* other = pmImmediate2D_Begin(pmPrimitive_PointList, 1);
    ASSERT_NE(other, nullptr);
    sgLineBatch batch;
    // 193 lines need two batches, 192 and 1, so the refusal hits the first and leaves one segment
    // for the second.
    batch.Begin(193, true);
    // Skipped segments must still count towards the full batch; otherwise the segment added later
    // would not open a new one.
    for (uint32_t i = 0; i < 192; ++i)
        batch.AddLine(0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu, 1.0f);
    // If the batcher had ended the draw it did not open, the count would already be 1.
    EXPECT_EQ(pmDrawStats_Get().draws, 0u);
    // The other draw ends; the batcher's second batch opens and draws.
    pmImmediate2D_End();
    EXPECT_EQ(pmDrawStats_Get().draws, 1u);
    EXPECT_EQ(pmDrawStats_Get().lastKind, pmPrimitive_PointList);
    batch.AddLine(5.0f, 6.0f, 7.0f, 8.0f, 0xFFFFFFFFu, 1.0f);
    batch.End();
    EXPECT_EQ(pmDrawStats_Get().draws, 2u);
    EXPECT_EQ(pmDrawStats_Get().lastCount, 2u);
    EXPECT_EQ(Positions(LastVertices()), (std::vector<float>{5, 6, 7, 8}));
    // The refusal is the library's report; no end went unpaired.
    EXPECT_EQ(twCountOf(log.Text(), "has been called before the last call to pmImmediate2D_Begin*()"), 1) << log.Text();
    EXPECT_EQ(log.Text().find("has not been called before"), std::string::npos);
}

namespace
{
// Vertex colours as the batcher stores them: R, G, B, A from the lowest byte.
const char k_sgLineBatchShader[] = R"(technique Default
pass P0
@vertex
#version 330 core
uniform mat4 g_pmModelView2DProj2D;
in vec4 a_position;
in vec4 a_colour;
in vec2 a_texCoord;
out vec4 v_colour;
void main()
{
    gl_Position = vec4(a_position.xy, 0.0, 1.0) * g_pmModelView2DProj2D;
    v_colour = a_colour;
}
@fragment
#version 330 core
in vec4 v_colour;
out vec4 o_colour;
void main()
{
    o_colour = v_colour;
}
)";

// Supplies the text above for one shader name and passes every other request on to the test data
// hook, so other shaders still load while it is installed.
char* SgLineBatchShaderHook(const char* name, const char* extension, size_t* size)
{
    if (std::string(name) != "sg_linebatch")
        return pmTestDataShaderHook(name, extension, size);
    // The size leaves out the literal's terminating zero, so it counts the shader text alone.
    return pmTestShaderText(k_sgLineBatchShader, sizeof(k_sgLineBatchShader) - 1, size);
}
}  // namespace

// Pixels: a band lights the rows half its width either side, a line on a pixel row that row; the
// colour shows as given.
TEST(SgLineBatchGL, BandsAndLinesLightTheirPixels)
{
    constexpr uint32_t kSize = 64;
    gfxTestGLDevice gl(kSize, kSize);
    GFX_SKIP_WITHOUT_GL(gl);
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // The alpha of 1 matters too: untouched pixels are compared below with 0, 0, 0, 255.
    std::copy(black, black + 4, gl.viewport.clearColour);
    // The hook has to be in place before the load, which gets the shader text through it.
    pmShader_SetLoadHook(SgLineBatchShaderHook);
    pmShader* shader = pmShader_Load("sg_linebatch");
    ASSERT_NE(shader, nullptr);

    const struct
    {
        const char* name;
        bool lineMode;
        float x0, y0, x1, y1, width;
        uint32_t colour;
        // A pixel is lit when its centre is covered. The white band spans y 30 to 34, with centres
        // 30.5 to 33.5, so rows 30 to 33; the red line at 10.5 runs through the centres of row 10.
        uint32_t top, bottom;  // rows lit, inclusive
        uint32_t slack;        // columns at either end that may go either way
    } cases[] = {
        {"white band", false, 8, 32, 56, 32, 4, 0xFFFFFFFFu, 30, 33, 0},
        {"red line", true, 8, 10.5f, 56, 10.5f, 1, 0xFF0000FFu, 10, 10, 1},
        {"green band", false, 8, 48, 56, 48, 2, 0x00FF00FFu, 47, 48, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        gl.Device()->BeginScene();
        pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
        // A band's two triangles wind in opposite directions, so culling either side would lose
        // half of it.
        pmRasteriserState_Set(&pmRasteriserState_CullNone);
        pmBlendState_Set(&pmBlendState_Opaque, 0xFFFFFFFFu);
        // Coordinates are pixels counted from the top left, so y in the cases is directly the row
        // index used on the frame below.
        pmImmediate2D_SetProjectionMode(pmIm2DProjectionMode_TopLeftPixels);
        pmImmediate2D_SetShader(shader);
        sgLineBatch batch;
        batch.Begin(1, c.lineMode);
        batch.AddLine(c.x0, c.y0, c.x1, c.y1, c.colour, c.width);
        batch.End();
        pmImmediate2D_SetShader(nullptr);
        std::vector<uint8_t> frame(kSize * kSize * 4);
        ASSERT_TRUE(pmRenderControl_ReadPixels(0, 0, kSize, kSize, frame.data()));
        gl.Device()->EndScene(1);

        // Taken from the top byte down: 0xFF0000FF becomes 255, 0, 0, 255, an opaque red.
        const std::vector<uint8_t> lit = {uint8_t(c.colour >> 24), uint8_t(c.colour >> 16), uint8_t(c.colour >> 8),
                                          uint8_t(c.colour)};
        const std::vector<uint8_t> clear = {0, 0, 0, 255};
        int32_t wrong = 0;
        for (uint32_t y = 0; y < kSize; ++y)
            for (uint32_t x = 0; x < kSize; ++x)
            {
                const bool inRows = y >= c.top && y <= c.bottom;
                // x runs from 8 to 56, so columns 8 to 55 have their centres covered. With a slack
                // of 1, columns 9 to 54 must be lit, while 7, 8, 55 and 56 may be lit or clear.
                const bool inside = inRows && x >= 8 + c.slack && x + c.slack <= 55;
                const bool either = inRows && !inside && x + c.slack >= 8 && x <= 55 + c.slack;
                const uint8_t* p = &frame[(y * kSize + x) * 4];
                const std::vector<uint8_t> got(p, p + 4);
                if (either ? (got != lit && got != clear) : got != (inside ? lit : clear))
                {
                    // Details are printed for the first four wrong pixels only; the count goes on,
                    // so the check after the loops shows the full extent.
                    if (wrong++ < 4)
                        ADD_FAILURE() << "pixel " << x << ", " << y << ": " << int(got[0]) << " " << int(got[1]) << " "
                                      << int(got[2]) << " " << int(got[3]);
                }
            }
        EXPECT_EQ(wrong, 0);
    }
    pmShader_Destroy(shader);
    // The hook is global, so it is taken out again before other tests load shaders.
    pmShader_SetLoadHook(nullptr);
    gl.Destroy();
}
