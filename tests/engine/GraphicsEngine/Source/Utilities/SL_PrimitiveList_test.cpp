// Debug labels and dynamic lists on the null device: batches of cubes per texture run, the
// grouping by texture, lines that are not in the list, labels behind the camera and
// backgrounds of alpha 0.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../../../GraphicsLibrary/Source/PM_TextureTestSupport.h"
#include "PM_Draw.h"
#include "PM_FontLayout.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_VertexDecl.h"
#include "PM_Viewport.h"
#include "SL_PrimitiveList.h"
#include "SL_PrimitiveTestSupport.h"
#include "TW_TestSupport.h"

namespace
{
// Each test fills a dynamic list or a label, renders it on the null device, and judges the result
// from the draw statistics and from the bytes of the last immediate draw. The fixture brings up
// the device first and the graphics state on it second, so the statistics start from zero in each
// test. They add up from draw to draw, so a test that renders again and wants a fresh count resets
// them first. Only the label test needs the font, which is built on demand.
class SlPrimitiveList : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(m_control.Get(), nullptr); }
    void TearDown() override
    {
        // Runs before the fixture's members are destroyed, so the font goes while the device still
        // exists. It stays null in tests that never call Font().
        if (m_font != nullptr)
            pmFont_Destroy(m_font);
    }

    // Call it once per test: a second call would overwrite the only pointer that TearDown
    // destroys.
    pmFont* Font()
    {
        m_files.Write("fonts/label.dds", pmTestDds(pmD3DFormat_A8R8G8B8, 64, 16, 1));
        // Codes 97 and 98 are 'a' and 'b', so the text "ab" gives two glyphs.
        const std::string metrics = "METRICS1 fonts/label 4 16 0\n97 0 0 8 16 8 0 16\n98 8 0 16 16 8 0 16\n";
        m_font = pmFont_LoadText(metrics.data(), metrics.size(), "label", nullptr, 0);
        return m_font;
    }

    pmTestFiles m_files;
    // Must stay above m_graphics: members are built in this order and destroyed in reverse, so the
    // graphics state is undone while the device still exists.
    pmTestControl m_control{pmBackEnd_Null, 640, 480};
    slTestGraphics m_graphics;
    pmFont* m_font = nullptr;
};
}  // namespace

TEST_F(SlPrimitiveList, CubesOfOneTextureDrawInBatchesOfAHundred)
{
    slDynamicCubeList list;
    for (int i = 0; i < 250; ++i)
        list.SetCube(list.AddCube(), maVector3D(float(i), 0, 0), maVector3D(1, 2, 3), 0xFF0000FFu, nullptr);
    list.Render();
    const pmDrawStats& stats = pmDrawStats_Get();
    // 250 cubes split into 100, 100 and 50, so the last draw holds 50 * 36 = 1800 vertices.
    EXPECT_EQ(stats.draws, 3u);
    EXPECT_EQ(stats.vertices, 250u * 36u);
    EXPECT_EQ(stats.lastCount, 50u * 36u);
    EXPECT_EQ(stats.lastKind, pmPrimitive_TriangleList);
    EXPECT_EQ(pmShader_GetCurrent(), slPrimitive_GetLitShader());
    // Each set cube went in front of the others of its texture: the first one set is drawn
    // last, its corners at its centre plus half its size.
    const uint8_t* last = pmDraw_GetLastVertices() + (50 * 36 - 1) * 36;
    // The pointer is at vertex 1799, the last of the final batch, and its first 12 bytes are the
    // position. Cube 0 is centred on the origin, so the corner is half of (1, 2, 3). The signs
    // depend on which corner comes last, hence the absolute values.
    maVector3D position;
    std::memcpy(&position, last, 12);
    EXPECT_FLOAT_EQ(std::fabs(position.x), 0.5f);
    EXPECT_FLOAT_EQ(std::fabs(position.y), 1.0f);
    EXPECT_FLOAT_EQ(std::fabs(position.z), 1.5f);
    pmDrawStats_Reset();
    list.RenderUntextured();
    EXPECT_EQ(pmDrawStats_Get().draws, 3u);
}

TEST_F(SlPrimitiveList, CubesOfOneTextureLieTogether)
{
    slDynamicCubeList list;
    // Made-up addresses: grouping needs only two distinct values that are not null. No texture
    // lies behind them, so nothing this test reaches may read through them.
    pmTexture* first = reinterpret_cast<pmTexture*>(0x10);
    pmTexture* second = reinterpret_cast<pmTexture*>(0x20);
    slDynamicCubeList::Cube* a = list.AddCube();
    slDynamicCubeList::Cube* b = list.AddCube();
    slDynamicCubeList::Cube* c = list.AddCube();
    slDynamicCubeList::Cube* d = list.AddCube();
    // The values a cube has between AddCube and its first SetCube. All four cubes start with the
    // null texture, so they form one group in order of adding.
    EXPECT_EQ(a->size.y, 1.0f);
    EXPECT_EQ(a->texture, nullptr);
    EXPECT_EQ(a->owner, &list);
    list.SetCube(c, maVector3D(0, 0, 0), maVector3D(1, 1, 1), 0, first);   // no other: to the end
    EXPECT_EQ(list.GetCubes(), (std::vector<slDynamicCubeList::Cube*>{a, b, d, c}));
    list.SetCube(a, maVector3D(0, 0, 0), maVector3D(1, 1, 1), 0, first);   // beside c
    EXPECT_EQ(list.GetCubes(), (std::vector<slDynamicCubeList::Cube*>{b, d, a, c}));
    list.SetCube(b, maVector3D(0, 0, 0), maVector3D(1, 1, 1), 0, second);
    // No other cube has the second texture yet, so b goes to the end. The next call then puts d
    // directly in front of b.
    EXPECT_EQ(list.GetCubes(), (std::vector<slDynamicCubeList::Cube*>{d, a, c, b}));
    list.SetCube(d, maVector3D(0, 0, 0), maVector3D(1, 1, 1), 0, second);
    EXPECT_EQ(list.GetCubes(), (std::vector<slDynamicCubeList::Cube*>{a, c, d, b}));
    // One draw per run of a texture.
    list.Render();
    // The order a, c, d, b has two runs: a and c with the first texture, d and b with the second.
    EXPECT_EQ(pmDrawStats_Get().draws, 2u);
    list.RemoveCube(c);
    EXPECT_EQ(list.GetCount(), 3);
    pmDrawStats_Reset();
    list.RenderUntextured();
    // Without textures the runs no longer matter: the three cubes left share one draw although
    // they still have two textures.
    EXPECT_EQ(pmDrawStats_Get().draws, 1u);
    EXPECT_EQ(pmDrawStats_Get().lastCount, 3u * 36u);
}

TEST_F(SlPrimitiveList, LinesNotInTheListChangeNothing)
{
    slDynamicLineList list;
    slDynamicLineList other;
    slDynamicLineList::Line* a = list.AddLine();
    slDynamicLineList::Line* b = list.AddLine();
    slDynamicLineList::Line* stranger = other.AddLine();
    list.SetLine(a, 0x11223344u, maVector3D(0, 0, 0), maVector3D(1, 0, 0));
    list.SetLine(b, 0x55667788u, maVector3D(0, 0, 0), maVector3D(2, 0, 0));
    other.SetLine(stranger, 0, maVector3D(0, 0, 0), maVector3D(3, 0, 0));
    // The line belongs to the other list, so this call must leave it alone: its end stays at 3,
    // not 9. The removal below must likewise leave the count at 2.
    list.SetLine(stranger, 1, maVector3D(0, 0, 0), maVector3D(9, 0, 0));
    EXPECT_FLOAT_EQ(stranger->end.x, 3.0f);
    list.RemoveLine(stranger);
    EXPECT_EQ(list.GetCount(), 2);
    list.Render();
    EXPECT_EQ(pmDrawStats_Get().lastCount, 4u);
    EXPECT_EQ(pmDrawStats_Get().lastKind, pmPrimitive_LineList);
    list.RemoveLine(a);
    EXPECT_EQ(list.GetLines(), (std::vector<slDynamicLineList::Line*>{b}));
    list.RemoveLine(b);
    pmDrawStats_Reset();
    list.Render();
    EXPECT_EQ(pmDrawStats_Get().draws, 0u);
    EXPECT_EQ(list.GetType(), &slPrimitive::TypeInfo());
}

TEST_F(SlPrimitiveList, LabelsBehindTheCameraOrWithoutABackgroundAlpha)
{
    pmFont* font = Font();
    ASSERT_NE(font, nullptr);
    pmViewport* viewport = pmViewport_Create();
    // The width to height ratio is 2 : 1.5, the same as 640 : 480. At depth 1 the view reaches
    // from -1 to 1 in x, so the case at x = 100 and z = 1 lies far outside it.
    const maProjection projection = {maProjectionKind_Perspective, -1.0f, 1.0f, -0.75f, 0.75f, 1.0f, 1000.0f};
    pmViewport_SetProjection(viewport, projection);
    pmViewportStack_Push(viewport);
    // The camera at the origin looks along +z.
    struct Case
    {
        const char* name;
        maVector3D at;
        uint32_t draws;
    } cases[] = {{"ahead", {0, 0, 10}, 1}, {"beside", {5, 0, 0}, 0}, {"behind", {0, 0, -10}, 0},
                 {"off screen", {100, 0, 1}, 0}};
    for (const Case& c : cases)
    {
        slLabel label("ab", font, 40.0f, 20.0f, 1.0f, 0x00000000u);
        maMatrix4x4 place;
        maMatrix4x4_MakeTranslation(&place, c.at);
        // Render takes the label's place from the top of the matrix stack. Each push needs its
        // pop, which the depth check further down confirms.
        pmMatrixStack_PushSetMatrix(&place);
        pmDrawStats_Reset();
        label.Render();
        pmMatrixStack_PopMatrix();
        EXPECT_EQ(pmDrawStats_Get().draws, c.draws) << c.name;
        if (c.draws > 0)
        {
            // A point straight ahead projects to the middle of the 640 x 480 target. Render leaves
            // the projected place in m_x and m_y.
            EXPECT_NEAR(label.m_x, 320.0f, 1e-3f);
            EXPECT_NEAR(label.m_y, 240.0f, 1e-3f);
        }
    }

    // Fixed labels: a background of alpha 0 draws only the text; of alpha 255 first a strip.
    slLabel hidden("ab", font, 10.0f, 30.0f, 50.0f, 20.0f, 1.0f, 0xFF000000u);
    // Alpha is the lowest byte of the colour: 0xFF000000 has alpha 0 and 0x000000FF has alpha 255.
    pmDrawStats_Reset();
    hidden.Render();
    EXPECT_EQ(pmDrawStats_Get().draws, 1u);
    EXPECT_EQ(pmDrawStats_Get().lastCount, 12u);   // two glyph quads
    slLabel shown("ab", font, 10.0f, 30.0f, 50.0f, 20.0f, 1.0f, 0x000000FFu);
    shown.m_textColour = 0x11223344u;
    pmDrawStats_Reset();
    shown.Render();
    EXPECT_EQ(pmDrawStats_Get().draws, 2u);
    // Render passes the label's text colour on through entry 0 of the font's colour table.
    EXPECT_EQ(pmFont_GetColorTableEntry(font, 0), 0x11223344u);
    // The text goes one pixel right of the label, a line lower.
    float x0 = 0.0f, y0 = 0.0f;
    // The strip is drawn first, so the last draw is the text, and its first vertex begins with x
    // and y.
    std::memcpy(&x0, pmDraw_GetLastVertices(), 4);
    std::memcpy(&y0, pmDraw_GetLastVertices() + 4, 4);
    EXPECT_FLOAT_EQ(x0, 11.0f);
    EXPECT_FLOAT_EQ(y0, 30.0f + 16.0f);
    EXPECT_EQ(pmMatrixStack_GetDepth(), 0);

    // Long texts keep 511 characters.
    const std::string long_(600, 'a');
    slLabel longer(long_.c_str(), font, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0);
    // 600 characters are cut to 511, and strlen finding that length shows that the cut text still
    // ends in a null.
    EXPECT_EQ(std::strlen(longer.m_text), 511u);

    // The fixture started the primitives once, so this one call takes the count to zero and Render
    // must only log. The start-up below brings them back.
    slPrimitive_Shutdown();
    twLogCapture log;
    shown.Render();
    EXPECT_NE(log.Text().find(" slLabel::Render() was called before slPrimitive_Startup(). Aborting function. "),
              std::string::npos);
    slPrimitive_Startup();
    pmViewportStack_Pop();
    pmViewport_Destroy(viewport);
}
