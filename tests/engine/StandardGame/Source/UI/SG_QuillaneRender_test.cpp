// The UI host's command interpreter on the null device: what each kind draws (draws, primitive
// kinds, vertices), the clip and mask states, shaders, custom handlers and bad commands.
#include "StandardGame/UI/SG_QuillaneRender.h"
#include "SG_QuillaneTestFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PM_Draw.h"
#include "PM_NullDevice.h"
#include "PM_RenderControl.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_TestSupport.h"
#include "PM_VertexDecl.h"
#include "PM_Viewport.h"
#include "StandardGame/UI/SG_Quillane.h"
#include "StandardGame/UI/SG_QuillaneShaders.h"
#include "TW_TestSupport.h"
#include "UI/Resources/QLN_RenderParameters.h"
#include "UI/Resources/QLN_VectorShape.h"
#include "UI/Stage/QLN_RenderCommands.h"
#include "Utility/UTL_LinearAllocator.h"

namespace sgQuillaneRenderTest
{
using SgQuillaneRenderNull = sgQuillaneTest::UIHostNull;
using sgQuillaneTest::Vertex;

qlnBitmapShape* Square(qlnBitmapShape& shape, uint32_t points)
{
    shape.m_paths.resize(1);
    // The first point opens the path; the drawn vertices are the points after it.
    const float corners[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    for (uint32_t i = 0; i < points; ++i)
        shape.m_paths[0].m_points.push_back({corners[i % 5][0] * 10.0f, corners[i % 5][1] * 10.0f});
    shape.m_bounds[0] = 0.0f;
    shape.m_bounds[1] = 0.0f;
    shape.m_bounds[2] = 10.0f;
    shape.m_bounds[3] = 10.0f;
    return &shape;
}

// A rectangle of fill colour 1 between two vertical edges.
void RectangleShape(qlnRasterisedShape& shape, float x0, float y0, float x1, float y1, uint32_t colour)
{
    shape.m_colours = {0, colour};
    shape.m_edges.clear();
    shape.m_edges.push_back({x0, y0, x0, y1, 0.0f, 0, 0, 0x10, 0});
    shape.m_edges.push_back({x1, y0, x1, y1, 0.0f, 0, 0, 0x01, 0});
    shape.UpdateBounds();
}

TEST_F(SgQuillaneRenderNull, AHeaderAloneDrawsNothing)
{
    Header();
    Draw();
    EXPECT_EQ(pmDrawStats_Get().draws, 0u);
    EXPECT_EQ(m_buffer.GetUnread(), 0u);
}

TEST_F(SgQuillaneRenderNull, AShortHeaderDrawsNothing)
{
    const float half[2] = {1.0f, 2.0f};
    std::memcpy(m_buffer.Allocate(sizeof(half)), half, sizeof(half));
    Draw();
    EXPECT_EQ(pmDrawStats_Get().draws, 0u);
}

// Each kind alone: the draws it makes and the primitive of the last.
TEST_F(SgQuillaneRenderNull, KindsDrawTheirPrimitives)
{
    qlnBitmapShape square;
    Square(square, 5);
    qlnRasterisedShape rectangle;
    RectangleShape(rectangle, 0.0f, 0.0f, 0.1f, 0.1f, 0xFF0000FFu);
    qlnTrifanShape fan;
    fan.m_points = {{0, 0}, {0, 0}, {10, 0}, {10, 10}};
    fan.m_fillColour = 0x00FF00FFu;
    fan.m_outlineColour = 0xFFFFFFFFu;
    const qlnStageHeaderCommand background = {0x102030FFu, 0.0f, 0.0f, 1280.0f, 720.0f};
    const qlnStageHeaderCommand clear = {0x10203000u, 0.0f, 0.0f, 1280.0f, 720.0f};
    const qlnRenderParameters scale(0.0f, 0.0f, 1280.0f, 720.0f, 0.0f, 0.0f, 1.0f);
    const uint32_t depth = 1;

    const struct
    {
        const char* name;
        std::function<void(SgQuillaneRenderNull&)> write;
        uint32_t draws;
        int32_t lastKind;
        uint32_t lastCount;
    } cases[] = {
        {"0 push, 1 pop", [&](SgQuillaneRenderNull& t) { t.Command(0, scale); t.Command(1); }, 0, -1, 0},
        {"2 bitmap shape", [&](SgQuillaneRenderNull& t) { t.Command(2, &square); }, 1, pmPrimitive_TriangleFan, 4},
        {"4 rasterised shape", [&](SgQuillaneRenderNull& t) { t.Command(0, scale); t.Command(4, &rectangle); t.Command(1); },
         1, pmPrimitive_LineList, 256},
        {"6 trifan", [&](SgQuillaneRenderNull& t) { t.Command(6, &fan); }, 2, pmPrimitive_LineStrip, 3},
        {"7 and 9", [&](SgQuillaneRenderNull& t) { t.Command(7, depth); t.Command(9); }, 0, -1, 0},
        {"10 background", [&](SgQuillaneRenderNull& t) { t.Command(10, background); }, 1, pmPrimitive_TriangleFan, 4},
        {"10 with alpha 0", [&](SgQuillaneRenderNull& t) { t.Command(10, clear); }, 0, -1, 0},
        {"11 and 12 unregistered", [&](SgQuillaneRenderNull& t) { t.Command(11, std::pair<const char*, void*>("none", nullptr)); t.Command(12); },
         0, -1, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_buffer.Reset();
        Header();
        c.write(*this);
        pmDrawStats_Reset();
        Draw();
        EXPECT_EQ(pmDrawStats_Get().draws, c.draws);
        if (c.draws > 0)
        {
            EXPECT_EQ(pmDrawStats_Get().lastKind, c.lastKind);
            EXPECT_EQ(pmDrawStats_Get().lastCount, c.lastCount);
        }
        EXPECT_EQ(m_buffer.GetUnread(), 0u);
    }
}

// The stage background: its corners as given, the colour's bytes reversed (R, G, B, A in memory).
TEST_F(SgQuillaneRenderNull, TheBackgroundFillsItsCorners)
{
    Header();
    Command(10, qlnStageHeaderCommand{0x11223344u, 8.0f, 4.0f, 100.0f, 50.0f});
    Draw();
    const std::vector<Vertex> vertices = LastVertices();
    ASSERT_EQ(vertices.size(), 4u);
    const float expected[4][4] = {{8, 4, 0, 0}, {100, 4, 1, 0}, {100, 50, 1, 1}, {8, 50, 0, 1}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(vertices[i].x, expected[i][0]);
        EXPECT_EQ(vertices[i].y, expected[i][1]);
        EXPECT_EQ(vertices[i].u, expected[i][2]);
        EXPECT_EQ(vertices[i].v, expected[i][3]);
        uint8_t bytes[4];
        std::memcpy(bytes, &vertices[i].colour, 4);
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
    }
}

// Bitmap shapes: fills of 2 vertices are skipped; positions go through the transform; an alpha
// multiplier of 0 makes every colour byte 0 (premultiplied); without a bitmap the texture
// coordinates are (1, 1).
TEST_F(SgQuillaneRenderNull, BitmapShapesArePremultiplied)
{
    qlnBitmapShape two;
    Square(two, 3);
    Header();
    Command(2, &two);
    Draw();
    EXPECT_EQ(pmDrawStats_Get().draws, 0u);

    const struct
    {
        const char* name;
        uint32_t multiply;
        uint32_t add;
        std::vector<uint8_t> colour;
    } cases[] = {
        {"alpha multiplier 0", 0xFFFFFF00u, 0, {0, 0, 0, 0}},
        {"half alpha", 0xFFFFFF80u, 0, {0x80, 0x80, 0x80, 0x80}},
        {"red only", 0xFF0000FFu, 0, {0xFF, 0, 0, 0xFF}},
    };
    qlnBitmapShape square;
    Square(square, 5);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_buffer.Reset();
        pmDrawStats_Reset();
        Header();
        Command(0, qlnRenderParameters(5.0f, 6.0f, 2.0f, 3.0f, 0.0f, 0.0f, c.multiply, c.add, 1.0f));
        Command(2, &square);
        Command(1);
        Draw();
        ASSERT_EQ(pmDrawStats_Get().draws, 1u);
        const std::vector<Vertex> vertices = LastVertices();
        ASSERT_EQ(vertices.size(), 4u);
        EXPECT_EQ(vertices[0].x, 25.0f);
        EXPECT_EQ(vertices[0].y, 6.0f);
        EXPECT_EQ(vertices[1].x, 25.0f);
        EXPECT_EQ(vertices[1].y, 36.0f);
        for (const Vertex& vertex : vertices)
        {
            uint8_t bytes[4];
            std::memcpy(bytes, &vertex.colour, 4);
            EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), c.colour);
            EXPECT_EQ(vertex.u, 1.0f);
            EXPECT_EQ(vertex.v, 1.0f);
        }
    }
}

// Rasterised shapes: one span a scan line between the edges, in the fill colour through the
// colour transform, batched 128 to a draw.
TEST_F(SgQuillaneRenderNull, RasterisedShapesDrawSpans)
{
    qlnRasterisedShape rectangle;
    RectangleShape(rectangle, 0.0f, 0.0f, 1.0f, 1.0f, 0x4080C0FFu);
    Header();
    // 300 pixel rows: three batches of 128 spans.
    Command(0, qlnRenderParameters(0.0f, 0.0f, 100.0f, 300.0f, 0.0f, 0.0f, 1.0f));
    Command(4, &rectangle);
    Command(1);
    Draw();
    EXPECT_EQ(pmDrawStats_Get().draws, 3u);
    EXPECT_EQ(pmDrawStats_Get().lastKind, pmPrimitive_LineList);
    const std::vector<Vertex> vertices = LastVertices();
    ASSERT_EQ(vertices.size(), 256u);
    // The first span of the last batch runs from the left edge to the right one.
    EXPECT_EQ(vertices[0].x, 0.0f);
    EXPECT_EQ(vertices[1].x, 1.0f);
    EXPECT_EQ(vertices[0].y, vertices[1].y);
    uint8_t bytes[4];
    std::memcpy(bytes, &vertices[0].colour, 4);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{0x40, 0x80, 0xC0, 0xFF}));
    // Unused slots are degenerate.
    EXPECT_EQ(vertices[255].x, vertices[254].x);
    EXPECT_EQ(vertices[255].y, vertices[254].y);
}

// Masks: a mask instance clears the stencil and writes it; its end starts the clip test; an
// instance at the clip depth stays clipped, one deeper ends the clip; kind 9 after kind 7
// changes no state.
TEST_F(SgQuillaneRenderNull, MasksClipUpToTheirDepth)
{
    const uint32_t mask[2] = {1, 3};
    const struct
    {
        const char* name;
        std::vector<uint32_t> depths;  // instances after the mask
        int stencilOff;                // default states applied after the mask's test began
    } cases[] = {
        {"at the clip depth", {2, 3}, 0},
        {"one deeper", {2, 4}, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_buffer.Reset();
        Header();
        Command(8, mask);
        Command(9);
        for (uint32_t depth : c.depths)
        {
            Command(7, depth);
            Command(9);
        }
        pmNullDevice_ClearLog();
        Draw();
        const std::string log = Log();
        EXPECT_EQ(twCountOf(log, "Clear"), 1) << log;
        EXPECT_EQ(twCountOf(log, "RS StencilFront 0 0 6 7 Back 0 0 6 7"), 1) << log;
        EXPECT_EQ(twCountOf(log, "RS StencilFront 0 0 0 5 Back 0 0 0 5"), 1) << log;
        EXPECT_EQ(twCountOf(log, "RS Stencil 0 masks"), c.stencilOff) << log;
        EXPECT_TRUE(sgQuillane::IsMaskWriting());
    }

    // A plain instance alone changes no state.
    m_buffer.Reset();
    Header();
    Command(7, uint32_t(5));
    Command(9);
    pmNullDevice_ClearLog();
    Draw();
    EXPECT_EQ(twCountOf(Log(), "RS Stencil"), 0) << Log();
    EXPECT_EQ(twCountOf(Log(), "Clear"), 0) << Log();
}

// Shaders: kind 12 with one shader in force resets the UI's default 2-D shader, with two it
// begins the outer one again; the registered callbacks run; an unknown name leaves the shader.
std::vector<std::string> g_shaderCalls;
void OnBegin(const char* name, pdrScriptObject*) { g_shaderCalls.push_back(std::string("begin ") + name); }
void OnEnd(const char* name, pdrScriptObject*) { g_shaderCalls.push_back(std::string("end ") + name); }

TEST_F(SgQuillaneRenderNull, ShadersNestAndRestore)
{
    g_shaderCalls.clear();
    sgQuillane::RegisterUIShader("outer", "pm_im3dpc", &OnBegin, &OnEnd);
    sgQuillane::RegisterUIShader("inner", "pm_im3dpct", &OnBegin, &OnEnd);
    pmShader* outer = pmShader_Find("pm_im3dpc");
    pmShader* inner = pmShader_Find("pm_im3dpct");
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(inner, nullptr);
    pmShader* uiDefault = sgQuillane::Core::GetInstance()->GetDefaultShader();
    ASSERT_NE(uiDefault, nullptr);

    // A handler on kind 2 records the shader in force at each drawn command.
    static std::vector<pmShader*> seen;
    seen.clear();
    sgQuillane::Core::GetInstance()->SetRenderCommandHandler(
        2, [](utlLinearAllocator& buffer, const qlnRenderParameters&, const float*) {
            seen.push_back(pmImmediate2D_GetShader());
            buffer.Skip(16);
        });
    const std::pair<const char*, void*> outerCommand("outer", nullptr), innerCommand("inner", nullptr),
        unknown("unknown", nullptr);
    const void* none = nullptr;
    Header();
    Command(11, outerCommand);
    Command(2, none);
    Command(11, innerCommand);
    Command(2, none);
    Command(11, unknown);
    Command(2, none);
    Command(12);
    Command(12);
    Command(2, none);
    Command(12);
    Command(2, none);
    Draw();
    EXPECT_EQ(seen, (std::vector<pmShader*>{outer, inner, inner, outer, uiDefault}));
    EXPECT_EQ(g_shaderCalls, (std::vector<std::string>{"begin outer", "begin inner", "begin inner", "end inner",
                                                        "begin outer", "end outer"}));
    sgQuillane::Core::GetInstance()->SetRenderCommandHandler(2, nullptr);
}

// The "Bounds" symbol gets a bitmap shape's screen corners while a UI shader is in force.
TEST_F(SgQuillaneRenderNull, BitmapShapesUnderAShaderSetTheirBounds)
{
    sgQuillane::RegisterUIShader("glow", "pm_im3dpc", nullptr, nullptr);
    qlnBitmapShape square;
    Square(square, 5);
    Header();
    Command(11, std::pair<const char*, void*>("glow", nullptr));
    Command(0, qlnRenderParameters(100.0f, 50.0f, 2.0f, 4.0f, 0.0f, 0.0f, 1.0f));
    Command(2, &square);
    Command(1);
    Command(12);
    Draw();
    float bounds[4] = {};
    ASSERT_TRUE(pmShaderSymbolId_GetAsVector4D(sgQuillane::Core::GetInstance()->GetBoundsSymbol(), bounds, 0));
    EXPECT_EQ(std::vector<float>(bounds, bounds + 4), (std::vector<float>{100, 50, 120, 90}));
}

// Bad commands: a size past the buffer ends the walk, unknown kinds are skipped by their size,
// short payloads skip their action; nothing is read past the buffer.
TEST_F(SgQuillaneRenderNull, BadCommandsAreSkippedOrEndTheWalk)
{
    const uint64_t eight = 0x0123456789ABCDEFull;
    const qlnStageHeaderCommand background = {0xFFFFFFFFu, 0.0f, 0.0f, 10.0f, 10.0f};
    const struct
    {
        const char* name;
        std::function<void(SgQuillaneRenderNull&)> write;
        uint32_t draws;
        uint32_t unread;
    } cases[] = {
        {"kind 17 of size 8 then a background",
         [&](SgQuillaneRenderNull& t) { t.Raw(17, 8, &eight, 8); t.Command(10, background); }, 1, 0},
        {"kind 99 of size 0", [&](SgQuillaneRenderNull& t) { t.Raw(99, 0, nullptr, 0); t.Command(10, background); }, 1, 0},
        {"a size past the buffer", [&](SgQuillaneRenderNull& t) { t.Command(10, background); t.Raw(10, 1000, &background, 20); },
         1, 28},
        {"a size of 0xFFFFFFF8", [&](SgQuillaneRenderNull& t) { t.Raw(3, 0xFFFFFFF8u, &eight, 8); }, 0, 16},
        {"a header cut short",
         [&](SgQuillaneRenderNull& t) {
             t.Command(10, background);
             const uint32_t kind = 10;
             std::memcpy(t.m_buffer.Allocate(4), &kind, 4);
         },
         1, 4},
        {"a background of 12 bytes", [&](SgQuillaneRenderNull& t) { t.Raw(10, 12, &background, 12); }, 0, 0},
        {"a pointer of 4 bytes", [&](SgQuillaneRenderNull& t) { t.Raw(2, 4, &eight, 4); }, 0, 0},
        {"a transform whose flag bytes are 8",
         [&](SgQuillaneRenderNull& t) {
             uint8_t raw[40] = {};
             raw[0] = 8;
             raw[1] = 8;
             t.Raw(0, 40, raw, 40);
             t.Command(10, background);
             t.Command(1);
         },
         1, 0},
        {"a transform of 36 bytes past the end", [&](SgQuillaneRenderNull& t) { t.Raw(0, 36, &background, 20); }, 0, 28},
        {"a pop without a push, an end without a begin, a shader end without a begin",
         [&](SgQuillaneRenderNull& t) { t.Command(1); t.Command(9); t.Command(12); t.Command(10, background); }, 1, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_buffer.Reset();
        Header();
        c.write(*this);
        pmDrawStats_Reset();
        Draw();
        EXPECT_EQ(pmDrawStats_Get().draws, c.draws);
        EXPECT_EQ(m_buffer.GetUnread(), c.unread);
    }

    // A byte count stops the walk: only the first of two backgrounds.
    m_buffer.Reset();
    Header();
    Command(10, background);
    Command(10, background);
    pmDrawStats_Reset();
    Draw(16 + 28);
    EXPECT_EQ(pmDrawStats_Get().draws, 1u);
    EXPECT_EQ(m_buffer.GetUnread(), 28u);
}

// The UI viewport: the largest 16:9 area centred in the viewport, and back.
TEST_F(SgQuillaneRenderNull, TheUIViewportIsTheCentredWidescreenArea)
{
    const pmViewportRect before = pmViewport_GetViewportRect(m_viewport);
    sgQuillane::BeginUIViewport(m_viewport);
    const pmViewportRect inside = pmViewport_GetViewportRect(m_viewport);
    EXPECT_EQ(inside.width, pmRenderControl_GetWidescreenWidth());
    EXPECT_EQ(inside.height, pmRenderControl_GetWidescreenHeight());
    EXPECT_EQ(inside.x, before.x + (before.width - inside.width) / 2);
    EXPECT_EQ(inside.y, before.y + (before.height - inside.height) / 2);
    EXPECT_EQ(inside.height, 720);
    EXPECT_EQ(inside.y - before.y, 152);
    sgQuillane::EndUIViewport(m_viewport);
    const pmViewportRect after = pmViewport_GetViewportRect(m_viewport);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height);
}
}  // namespace sgQuillaneRenderTest
