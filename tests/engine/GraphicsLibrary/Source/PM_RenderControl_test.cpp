#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <SDL2/SDL.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <string>
#include <vector>

#include "PM_Draw.h"
#include "PM_GL.h"
#include "PM_NullDevice.h"
#include "PM_Profile.h"
#include "PM_RenderControl.h"
#include "PM_Shader.h"
#include "PM_TestSupport.h"
#include "PM_Viewport.h"

TEST(PmRenderControl, ParsesBackEndNames)
{
    const struct
    {
        const char* text;
        int32_t expected;
    } cases[] = {{"null", pmBackEnd_Null},       {"NULL", pmBackEnd_Null},     {"headless", pmBackEnd_Headless},
                 {"egl", pmBackEnd_Headless},    {"window", pmBackEnd_Window}, {"sdl", pmBackEnd_Window},
                 {"auto", pmBackEnd_Auto},       {"vulkan", -1},               {"", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(pmRenderControl_ParseBackEnd(c.text), c.expected) << c.text;
    EXPECT_EQ(pmRenderControl_ParseBackEnd(nullptr), -1);
}

TEST(PmRenderControl, NullDeviceCountsFramesAndAllowsOneControl)
{
    pmNullDevice_Reset();
    pmTestControl control(pmBackEnd_Null, 320, 200);
    ASSERT_NE(control.Get(), nullptr);
    EXPECT_EQ(pmRenderControl_GetCurrent(), control.Get());
    EXPECT_EQ(pmRenderControl_GetBackEnd(control.Get()), pmBackEnd_Null);
    EXPECT_EQ(pmRenderControl_GetViewportWidth(), 320u);
    EXPECT_EQ(pmRenderControl_GetViewportHeight(), 200u);
    // The new back buffer was cleared and shown three times.
    EXPECT_EQ(pmNullDevice_CountOf("CreateDevice 320x200 windowed 1"), 1);
    EXPECT_EQ(pmNullDevice_CountOf("ColorFill"), 3);

    EXPECT_EQ(pmRenderControl_BeginRender(), 1);
    pmRenderControl_EndRender();
    pmRenderControl_Present();
    pmRenderControl_Present();
    const pmRenderControlStats stats = pmRenderControl_GetStats();
    EXPECT_EQ(stats.beginRenders, 1u);
    EXPECT_EQ(stats.endRenders, 1u);
    EXPECT_EQ(stats.presents, 2u);
    EXPECT_EQ(pmRenderControl_GetBeginCount(), 1u);
    // Nothing to read back, and no window to close.
    uint8_t pixel[4];
    EXPECT_FALSE(pmRenderControl_ReadPixels(0, 0, 1, 1, pixel));
    EXPECT_FALSE(pmRenderControl_PumpEvents());

    // A second control shares the device with a back buffer of its own and becomes current.
    pmRenderControlParams params = {2, 64, 64, 3, 2, 2, nullptr, 0, 0};
    pmRenderControl* second = pmRenderControl_Create(&params);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(pmRenderControl_GetCurrent(), second);
    EXPECT_EQ(pmRenderControl_GetControlCount(), 2);
    EXPECT_FALSE(pmRenderControl_OwnsDevice(second));
    EXPECT_EQ(pmNullDevice_CountOf("CreateDevice"), 1);
    EXPECT_EQ(pmNullDevice_CountOf("CreateAdditionalSwapChain 64x64"), 1);
    // With two controls a mode switch is refused.
    EXPECT_EQ(pmRenderControl_ToggleFullScreen(second, 0), pmResult_Abort);
    pmRenderControl_Destroy(second);
    EXPECT_EQ(pmRenderControl_GetCurrent(), control.Get());
    EXPECT_EQ(pmRenderControl_GetControlCount(), 1);
}

// The window's swap interval follows the device's presentation interval: immediate swaps at once,
// the default waits for one vertical blank, two to four wait that many.
TEST(PmRenderControl, TheSwapIntervalFollowsThePresentationInterval)
{
    const struct
    {
        uint32_t presentation;
        int32_t swap;
    } cases[] = {{pmPresentInterval_Immediate, 0}, {0u, 1}, {1u, 1}, {2u, 2}, {3u, 3}, {4u, 4}, {8u, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(pmRenderControl_GetSwapInterval(c.presentation), c.swap) << c.presentation;
}

TEST(PmRenderControl, RefusesBadSizes)
{
    twLogCapture log;
    pmRenderControl_SetBackEnd(pmBackEnd_Null);
    pmDirect3D_Startup();
    for (const auto& size : {std::pair<uint32_t, uint32_t>{0, 100}, {100, 0}, {16385, 100}, {100, 100000}})
    {
        pmRenderControlParams params = {2, size.first, size.second, 3, 2, 2, nullptr, 0, 0};
        EXPECT_EQ(pmRenderControl_Create(&params), nullptr) << size.first << "x" << size.second;
    }
    pmDirect3D_Shutdown();
    pmRenderControl_SetBackEnd(pmBackEnd_Auto);
    EXPECT_EQ(pmRenderControl_GetCurrent(), nullptr);
}

TEST(PmRenderControl, WidescreenAreaIsTheLargest16By9Inside)
{
    const struct
    {
        uint32_t width, height;
        int32_t wideWidth, wideHeight;
    } cases[] = {{1280, 720, 1280, 720}, {1280, 1024, 1280, 720}, {2560, 1080, 1920, 1080}, {640, 360, 640, 360}};
    for (const auto& c : cases)
    {
        pmTestControl control(pmBackEnd_Null, c.width, c.height);
        EXPECT_EQ(pmRenderControl_GetWidescreenWidth(), c.wideWidth) << c.width << "x" << c.height;
        EXPECT_EQ(pmRenderControl_GetWidescreenHeight(), c.wideHeight) << c.width << "x" << c.height;
    }
}

TEST(PmRenderControl, ModeSwitchOnlyConcernsWindows)
{
    pmTestControl control(pmBackEnd_Null, 64, 64);
    // The headless adapter has no full-screen mode of 200 x 200 or more: nothing changes.
    pmRenderControl_RequestModeSwitch(control.Get(), 0);
    EXPECT_FALSE(pmRenderControl_IsFullScreen());
    pmRenderControl_SetToggleIgnoresResolution(true);
    EXPECT_TRUE(pmRenderControl_GetToggleIgnoresResolution());
    pmRenderControl_SetToggleIgnoresResolution(false);
}

// ---------------------------------------------------------------------------
// The GL path: a surfaceless EGL context on Mesa.

namespace
{
std::vector<uint8_t> Pixel(uint32_t x, uint32_t y)
{
    std::vector<uint8_t> rgba(4, 0);
    EXPECT_TRUE(pmRenderControl_ReadPixels(x, y, 1, 1, rgba.data()));
    return rgba;
}

// The index ranges the indexed draws hand the driver (first and last index, base vertex),
// recorded on the way through.
struct DrawnRange
{
    GLuint start, end;
    GLint baseVertex;
    bool operator==(const DrawnRange&) const = default;
};
std::vector<DrawnRange> s_drawnRanges;
decltype(pmGLFunctions::DrawRangeElementsBaseVertex) s_drawRange = nullptr;
void RecordDrawRange(GLenum kind, GLuint start, GLuint end, GLsizei count, GLenum type, const void* offset,
                     GLint baseVertex)
{
    s_drawnRanges.push_back({start, end, baseVertex});
    s_drawRange(kind, start, end, count, type, offset, baseVertex);
}

// The world point the draws' transform takes to the normalised device point (x, y, z): the
// inverse of the CPU product of the viewport's world-to-projection and the matrix stack.
maVector3D WorldPointAt(float x, float y, float z)
{
    maMatrix4x4 worldToProjection;
    pmTransform_GetWorldToProjection(&worldToProjection, 0);
    maMatrix4x4 all;
    maMatrix4x4_Multiply(&all, worldToProjection, pmMatrixStack_GetTop());
    maMatrix4x4 inverse;
    maMatrix4x4_Invert(&inverse, all);
    const float in[4] = {x, y, z, 1.0f};
    float out[4] = {};
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            out[j] += in[i] * inverse.m[i][j];
    return maVector3D(out[0] / out[3], out[1] / out[3], out[2] / out[3]);
}

// Writes the start-up shaders of the data into the test's folder and makes that folder the
// shaders' load root; answers the path slot.
int32_t WriteStartupShaders(const pmTestFiles& files)
{
    // Engine-relative names are looked up lower-cased.
    for (const char* name : {"pm_im2dpct", "default"})
        files.Write(std::string("startup/shaders/") + name + ".shader.w32",
                    pmTestFiles::SourceData(std::string("wads/startup/startup/shaders/") + name + ".shader.w32"));
    const int32_t slot = sfFileManager_AddPath(sfFileManager_FindFreePathSlot(), "startup/shaders");
    pmShader_SetLoadRoot(slot);
    return slot;
}
}  // namespace

// Alt+Enter on the headless device (no window, no display modes) leaves it as it is, at once and
// when it comes inside a frame.
TEST(PmRenderControlGL, AltEnterLeavesTheHeadlessDeviceWindowed)
{
    twLogCapture quiet;
    pmTestControl control(pmBackEnd_Headless, 640, 360);
    PM_SKIP_WITHOUT_GL(control.Get() != nullptr);
    for (const bool inFrame : {false, true})
    {
        if (inFrame)
        {
            ASSERT_EQ(pmRenderControl_BeginRender(), 1);
        }
        pmRenderControl_HandleMessage(nullptr, pmWindowMessage_AltEnter, 0, 0);
        if (inFrame)
            pmRenderControl_EndRender();
        EXPECT_FALSE(pmRenderControl_IsFullScreen()) << inFrame;
        EXPECT_EQ(pmRenderControl_GetPendingRequests(control.Get()), 0u) << inFrame;
        EXPECT_EQ(pmRenderControl_GetBackBufferWidth(), 640u) << inFrame;
        EXPECT_EQ(pmRenderControl_GetBackBufferHeight(), 360u) << inFrame;
        EXPECT_EQ(pmRenderControl_GetCurrent(), control.Get()) << inFrame;
    }
}

TEST(PmRenderControlGL, ClearsAndDrawsIntoTheBackBufferTopRowFirst)
{
    pmTestControl control(pmBackEnd_Headless, 64, 32);
    PM_SKIP_WITHOUT_GL(control.Get() != nullptr);
    ASSERT_TRUE(pmGL_IsAvailable());

    pmTestFiles files;
    const int32_t slot = WriteStartupShaders(files);
    pmShader* shader = pmShader_Load("default");
    ASSERT_NE(shader, nullptr);
    pmShaderSymbols_Startup(16);
    pmMatrixStack_Startup(4);
    pmDrawImmediateVertices_Startup(4096);
    pmImmediate2D_Startup();
    pmDrawStats_Reset();

    pmViewport* viewport = pmViewport_Create();
    pmViewport_SetClearColor(viewport, 1.0f, 0.0f, 0.0f, 1.0f);
    ASSERT_EQ(pmRenderControl_BeginRender(), 1);
    pmViewport_BeginRender(viewport, pmClear_All, 1.0f, 0);
    EXPECT_EQ(Pixel(5, 5), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(Pixel(63, 31), (std::vector<uint8_t>{255, 0, 0, 255}));

    // Green over the top-left quarter, in pixels from the top-left, with the 2-D shader.
    pmShader_SetCurrent(shader);
    pmTestDrawQuad2D(0.0f, 0.0f, 32.0f, 16.0f, 0xFF00FF00u);
    EXPECT_EQ(pmShader_GetCurrent(), shader);
    pmViewport_EndRender(viewport);
    pmRenderControl_EndRender();
    pmRenderControl_Present();
    EXPECT_EQ(Pixel(4, 2), (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(Pixel(31, 15), (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(Pixel(33, 2), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(Pixel(4, 17), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(pmDrawStats_Get().draws, 1u);

    // Outside the buffer nothing is read.
    uint8_t rgba[4];
    EXPECT_FALSE(pmRenderControl_ReadPixels(64, 0, 1, 1, rgba));
    EXPECT_FALSE(pmRenderControl_ReadPixels(60, 0, 5, 1, rgba));

    // Buffer draws through the declaration's vertex array: a blue triangle list at the top
    // left, a white indexed strip (base vertex 3) at the bottom right and a green quad list
    // (stream offset of 7 vertices) at the bottom left, placed by the CPU transform.
    pmVertexComponent components[2] = {
        pmVertexComponent_Make(pmVertexUsage_Position, 0, 0, 3),
        pmVertexComponent_Make(pmVertexUsage_ColorDiffuse, pmVertexRange_UnsignedNormalised, pmVertexQuality_Low, 4)};
    pmVertexDecl* decl = pmVertexDecl_Create(components, 2, false);
    ASSERT_EQ(pmVertexDecl_GetStreamStride(decl, 0), 16u);
    ASSERT_EQ(pmRenderControl_BeginRender(), 1);
    pmViewport_BeginRender(viewport, pmClear_All, 1.0f, 0);
    const uint32_t blue = pmUByteNormalised_FromFloats(0.0f, 0.0f, 1.0f, 1.0f);
    const uint32_t white = pmUByteNormalised_FromFloats(1.0f, 1.0f, 1.0f, 1.0f);
    const uint32_t green = pmUByteNormalised_FromFloats(0.0f, 1.0f, 0.0f, 1.0f);
    const struct
    {
        float x, y;
        uint32_t colour;
    } corners[11] = {{-0.9f, 0.9f, blue},   {-0.1f, 0.9f, blue},   {-0.9f, 0.1f, blue},  {0.1f, -0.1f, white},
                     {0.9f, -0.1f, white},  {0.1f, -0.9f, white},  {0.9f, -0.9f, white}, {-0.9f, -0.1f, green},
                     {-0.1f, -0.1f, green}, {-0.1f, -0.9f, green}, {-0.9f, -0.9f, green}};
    pmVertexBuffer* buffer = pmVertexBuffer_Create(11 * 16);
    pmVertexWriteIterator it = {nullptr, nullptr};
    pmVertexBuffer_LockIterator(buffer, decl, 0, 0, 11, &it);
    ASSERT_NE(it.at, nullptr);
    for (const auto& c : corners)
    {
        const maVector3D p = WorldPointAt(c.x, c.y, 0.5f);
        pmWrite_Float3(&it, p.x, p.y, p.z);
        pmWrite_Colour(&it, c.colour);
    }
    pmVertexBuffer_Unlock(buffer);
    const uint16_t stripIndices[4] = {0, 1, 2, 3};
    pmIndexBuffer* indices = pmIndexBuffer_CreateFromData(4, pmIndexType_16Bit, stripIndices);
    pmVertexDecl_Set(decl);
    pmVertexBuffer_Set(buffer);
    pmDraw_Vertices(pmPrimitive_TriangleList, 0, 3);
    pmIndexBuffer_Set(indices);
    // The driver is told the stretch's own indices, not the caller's wider bounds (the strip's
    // vertices 3 to 6; 3 to 10 exist): it fetches and shades those only.
    s_drawRange = pmGL.DrawRangeElementsBaseVertex;
    pmGL.DrawRangeElementsBaseVertex = &RecordDrawRange;
    s_drawnRanges.clear();
    pmDraw_IndexedVertices(pmPrimitive_TriangleStrip, 0, 4, 3, 0, 7);
    pmGL.DrawRangeElementsBaseVertex = s_drawRange;
    EXPECT_EQ(s_drawnRanges, (std::vector<DrawnRange>{{0, 3, 3}}));
    pmVertexBuffer_SetToStream(buffer, 0, 7 * 16, -1);
    pmDrawVertices_Extended(pmExtendedPrimitive_QuadList, 4);
    EXPECT_EQ(pmIndexBuffer_GetCurrent(), indices);
    pmViewport_EndRender(viewport);
    pmRenderControl_EndRender();
    pmRenderControl_Present();
    // Centroid of the triangle, centres of the strip and the quad, then a point of none.
    EXPECT_EQ(Pixel(11, 5), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(Pixel(48, 24), (std::vector<uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(Pixel(16, 24), (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(Pixel(48, 5), (std::vector<uint8_t>{255, 0, 0, 255}));
    // Just outside the strip's edges (x 35.2 .. 60.8 pixels).
    EXPECT_EQ(Pixel(34, 24), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(Pixel(62, 24), (std::vector<uint8_t>{255, 0, 0, 255}));
    pmIndexBuffer_Set(nullptr);
    pmVertexBuffer_Set(nullptr);
    pmVertexDecl_Set(nullptr);
    pmIndexBuffer_Destroy(indices);
    pmVertexBuffer_Destroy(buffer);
    pmVertexDecl_Destroy(decl);

    pmShader_SetCurrent(nullptr);
    pmViewport_Destroy(viewport);
    pmImmediate2D_Shutdown();
    pmDrawImmediateVertices_Shutdown();
    pmMatrixStack_Shutdown();
    pmShaderSymbols_Shutdown();
    pmShader_Destroy(shader);
    sfFileManager_ReleasePath(slot);
    pmShader_SetLoadRoot(2);
}

// Immediate 2D with its own declaration and shader: mode 0 in pixels of the viewport, mode 1
// the unit square with y down; the packed colour reaches the target as given, and the
// declaration and shader in force before a batch are in force after it.
TEST(PmRenderControlGL, Immediate2DDrawsInPixelsAndInTheUnitSquare)
{
    constexpr uint32_t width = 160, height = 96;
    pmTestControl control(pmBackEnd_Headless, width, height);
    PM_SKIP_WITHOUT_GL(control.Get() != nullptr);
    pmTestFiles files;
    const int32_t slot = WriteStartupShaders(files);
    pmShader* other = pmShader_Load("default");
    ASSERT_NE(other, nullptr);
    pmShaderSymbols_Startup(16);
    pmMatrixStack_Startup(4);
    pmDrawImmediateVertices_Startup(4096);
    pmImmediate2D_Startup();
    ASSERT_NE(pmImmediate2D_GetShader(), nullptr);
    pmVertexComponent components[1] = {pmVertexComponent_Make(pmVertexUsage_Position, 0, 0, 3)};
    pmVertexDecl* decl = pmVertexDecl_Create(components, 1, false);
    pmViewport* viewport = pmViewport_Create();
    pmViewport_SetClearColor(viewport, 0.0f, 0.0f, 0.0f, 1.0f);

    const uint32_t red = 0xFFFF0000u, green = 0xFF00FF00u, blue = 0xFF0000FFu;
    const struct
    {
        int32_t mode;
        float x0, y0, x1, y1;
        uint32_t colour;
        uint32_t left, top, right, bottom;  // the pixels covered, right and bottom excluded
    } cases[] = {
        {pmIm2DProjectionMode_TopLeftPixels, 10.0f, 20.0f, 110.0f, 70.0f, red, 10, 20, 110, 70},
        {pmIm2DProjectionMode_UnitSquare, 0.0f, 0.0f, 0.5f, 0.5f, green, 0, 0, 80, 48},
        {pmIm2DProjectionMode_UnitSquare, 0.5f, 0.5f, 1.0f, 1.0f, blue, 80, 48, 160, 96},
        {pmIm2DProjectionMode_MinusOneToOne, -1.0f, 1.0f, 0.0f, 0.0f, red, 0, 0, 80, 48},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " at " << c.x0 << ", " << c.y0);
        ASSERT_EQ(pmRenderControl_BeginRender(), 1);
        pmViewport_BeginRender(viewport, pmClear_All, 1.0f, 0);
        pmImmediate2D_SetProjectionMode(c.mode);
        pmVertexDecl_Set(decl);
        pmShader_SetCurrent(other);
        pmVertexWriteIterator* it = pmImmediate2D_Begin(pmPrimitive_TriangleList, 6);
        ASSERT_NE(it, nullptr);
        pmImmediate2D_WriteRect(&it->at, c.x0, c.y0, c.x1, c.y1, c.colour, 0.0f, 0.0f, 1.0f, 1.0f);
        pmImmediate2D_End();
        EXPECT_EQ(pmVertexDecl_GetCurrent(), decl);
        EXPECT_EQ(pmShader_GetCurrent(), other);
        pmViewport_EndRender(viewport);
        pmRenderControl_EndRender();
        pmRenderControl_Present();

        std::vector<uint8_t> image(size_t(width) * height * 4);
        ASSERT_TRUE(pmRenderControl_ReadPixels(0, 0, width, height, image.data()));
        const std::vector<uint8_t> painted = {uint8_t(c.colour >> 16), uint8_t(c.colour >> 8), uint8_t(c.colour), 255};
        const std::vector<uint8_t> clear = {0, 0, 0, 255};
        int32_t wrong = 0;
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
            {
                const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                const uint8_t* p = &image[(size_t(y) * width + x) * 4];
                if (std::vector<uint8_t>(p, p + 4) != (inside ? painted : clear) && wrong++ < 4)
                    ADD_FAILURE() << "pixel " << x << ", " << y << (inside ? " should be painted" : " should be clear");
            }
        EXPECT_EQ(wrong, 0);
    }

    pmVertexDecl_Set(nullptr);
    pmShader_SetCurrent(nullptr);
    pmVertexDecl_Destroy(decl);
    pmViewport_Destroy(viewport);
    pmImmediate2D_Shutdown();
    pmDrawImmediateVertices_Shutdown();
    pmMatrixStack_Shutdown();
    pmShaderSymbols_Shutdown();
    pmShader_Destroy(other);
    sfFileManager_ReleasePath(slot);
    pmShader_SetLoadRoot(2);
}

// Stream frequencies become vertex divisors and instanced draws; an occlusion query counts
// the samples of all the instances.
TEST(PmRenderControlGL, InstancedDrawsAndOcclusionQueries)
{
    pmTestControl control(pmBackEnd_Headless, 64, 32);
    PM_SKIP_WITHOUT_GL(control.Get() != nullptr);
    pmTestFiles files;
    const int32_t slot = WriteStartupShaders(files);
    files.Write("startup/shaders/instanced.shader.w32",
                "technique Default\npass P0\n@vertex\n#version 330 core\nin vec4 a_position;\nin vec2 a_texCoord1;\n"
                "void main() { gl_Position = vec4(a_position.xy + a_texCoord1, 0.0, 1.0); }\n@fragment\n"
                "#version 330 core\nout vec4 o_colour;\nvoid main() { o_colour = vec4(1.0); }\n");
    pmShader* shader = pmShader_Load("instanced");
    ASSERT_NE(shader, nullptr);
    pmShaderSymbols_Startup(16);
    pmMatrixStack_Startup(4);
    pmVertexComponent components[2] = {pmVertexComponent_Make(pmVertexUsage_Position, 0, 0, 2, 0),
                                       pmVertexComponent_Make(pmVertexUsage_TexCoords0 + 1, 0, 0, 2, 1)};
    pmVertexDecl* decl = pmVertexDecl_Create(components, 2, false);
    // A quad over the top-left 16 x 8 pixels, and three offsets (clip units) for its instances.
    const float quad[8] = {-1.0f, 1.0f, -0.5f, 1.0f, -1.0f, 0.5f, -0.5f, 0.5f};
    const float offsets[6] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, -1.0f};
    pmVertexBuffer* geometry = pmVertexBuffer_CreateFromData(sizeof(quad), quad);
    pmVertexBuffer* instances = pmVertexBuffer_CreateFromData(sizeof(offsets), offsets);
    pmViewport* viewport = pmViewport_Create();
    pmViewport_SetClearColor(viewport, 0.0f, 0.0f, 0.0f, 1.0f);

    ASSERT_EQ(pmRenderControl_BeginRender(), 1);
    pmViewport_BeginRender(viewport, pmClear_All, 1.0f, 0);
    pmShader_SetCurrent(shader);
    pmVertexDecl_Set(decl);
    pmVertexBuffer_SetToStream(geometry, 0, 0, -1);
    pmVertexBuffer_SetToStream(instances, 1, 0, -1);
    pmDraw_SetStreamFrequency(0, pmStreamFrequency_IndexedData, 3);
    pmDraw_SetStreamFrequency(1, pmStreamFrequency_InstanceData, 1);
    pmQuery* query = pmQuery_Create(pmQueryType_Occlusion);
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(pmQuery_GetResult(query), 0u);  // created issued and ended: nothing drawn
    pmQuery_Begin(query);
    pmDraw_Vertices(pmPrimitive_TriangleStrip, 0, 4);
    pmQuery_End(query);
    // With waiting on, the first read after the end is the device's count, not the last result
    // (a fixed-step run must not see how far the device had got).
    pmQuery* waited = pmQuery_Create(pmQueryType_Occlusion);
    pmQuery_SetWaitForResults(true);
    pmQuery_Begin(waited);
    pmDraw_Vertices(pmPrimitive_TriangleStrip, 0, 4);
    pmQuery_End(waited);
    EXPECT_EQ(pmQuery_GetResult(waited), 3u * 16u * 8u);
    pmQuery_SetWaitForResults(false);
    pmQuery_Destroy(waited);
    pmDraw_SetStreamFrequency(0, pmStreamFrequency_Normal, 1);
    pmDraw_SetStreamFrequency(1, pmStreamFrequency_Normal, 1);
    pmViewport_EndRender(viewport);
    pmRenderControl_EndRender();
    pmRenderControl_Present();
    pmGL.Finish();
    EXPECT_EQ(pmQuery_GetResult(query), 3u * 16u * 8u);

    const std::vector<uint8_t> white = {255, 255, 255, 255}, black = {0, 0, 0, 255};
    const struct
    {
        uint32_t x, y;
        bool drawn;
    } pixels[] = {{8, 4, true}, {40, 4, true}, {8, 20, true}, {24, 4, false}, {40, 20, false}, {15, 7, true},
                  {16, 4, false}};
    for (const auto& p : pixels)
        EXPECT_EQ(Pixel(p.x, p.y), p.drawn ? white : black) << p.x << ", " << p.y;

    pmQuery_Destroy(query);
    pmVertexBuffer_SetToStream(nullptr, 1, 0, -1);
    pmVertexBuffer_Set(nullptr);
    pmVertexDecl_Set(nullptr);
    pmShader_SetCurrent(nullptr);
    pmVertexBuffer_Destroy(instances);
    pmVertexBuffer_Destroy(geometry);
    pmVertexDecl_Destroy(decl);
    pmViewport_Destroy(viewport);
    pmMatrixStack_Shutdown();
    pmShaderSymbols_Shutdown();
    pmShader_Destroy(shader);
    sfFileManager_ReleasePath(slot);
    pmShader_SetLoadRoot(2);
}

namespace
{
// The folder of the data shader being loaded: its includes are read from there, by lower-case
// names as the game's file system reads them.
std::string s_dataShaderFolder;
std::string s_dataShaderText;

char* DataShaderHook(const char* name, const char* extension, size_t* size)
{
    std::string file = name;
    std::transform(file.begin(), file.end(), file.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const std::string text = extension[0] != '\0' ? s_dataShaderText : twReadFile(s_dataShaderFolder + "/" + file);
    if (text.empty())
        return nullptr;
    char* data = new char[text.size()];
    std::memcpy(data, text.data(), text.size());
    *size = text.size();
    return data;
}
}  // namespace

TEST(PmRenderControlGL, EveryDataShaderCompilesAndLinks)
{
    pmTestControl control(pmBackEnd_Headless, 16, 16);
    PM_SKIP_WITHOUT_GL(control.Get() != nullptr);
    const char* source = std::getenv("TW_SOURCE_DIR");
    const std::filesystem::path data = std::filesystem::path(source != nullptr ? source : ".") / "data";
    std::vector<std::filesystem::path> shaders;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data))
    {
        const std::string file = entry.path().filename().string();
        if (entry.is_regular_file() && file.size() > 11 && file.compare(file.size() - 11, 11, ".shader.w32") == 0)
            shaders.push_back(entry.path());
    }
    // The two start-up shaders at least.
    for (const char* name : {"default", "pm_im2dpct"})
        EXPECT_NE(std::find(shaders.begin(), shaders.end(),
                            data / "wads/startup/startup/shaders" / (std::string(name) + ".shader.w32")),
                  shaders.end())
            << name;
    pmShader_SetLoadHook(DataShaderHook);
    for (const std::filesystem::path& path : shaders)
    {
        s_dataShaderFolder = path.parent_path().string();
        s_dataShaderText = twReadFile(path.string());
        ASSERT_FALSE(s_dataShaderText.empty()) << path;
        twLogCapture log;
        const std::string file = path.filename().string();
        pmShader* shader = pmShader_Load(file.substr(0, file.size() - 11).c_str());
        EXPECT_NE(shader, nullptr) << path << "\n" << log.Text();
        pmShader_Destroy(shader);
    }
    pmShader_SetLoadHook(nullptr);
}

TEST(PmRenderControlGL, AShaderThatDoesNotCompileIsRefused)
{
    pmTestControl control(pmBackEnd_Headless, 16, 16);
    PM_SKIP_WITHOUT_GL(control.Get() != nullptr);
    twLogCapture log;
    pmShader_SetLoadHook([](const char*, const char*, size_t* size) {
        const std::string text = "@vertex\n#version 330 core\nvoid main() { nonsense; }\n@fragment\n#version 330 core\nvoid main() {}\n";
        char* data = new char[text.size()];
        std::memcpy(data, text.data(), text.size());
        *size = text.size();
        return data;
    });
    EXPECT_EQ(pmShader_Load("broken"), nullptr);
    pmShader_SetLoadHook(nullptr);
    EXPECT_NE(log.Text().find("vertex stage of \"broken\" does not compile"), std::string::npos);
    EXPECT_EQ(pmShader_Find("broken"), nullptr);
}

// A driver that frees its frame's memory and takes it again in the next frame must find it still
// with the process: freeing less than the pad leaves the heap at its size.
TEST(PmRenderControlGL, FreedDriverMemoryStaysWithTheProcess)
{
    pmTestControl control(pmBackEnd_Headless, 16, 16);
    PM_SKIP_WITHOUT_GL(control.Get() != nullptr);
#if defined(__GLIBC__)
    ASSERT_GT(pmGL_GetHeapTopPad(), 0);
#endif
    // A sanitizer's allocator does not use glibc's heap: there is nothing more to check.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    constexpr size_t kBlock = 64 << 10;
    const size_t count = size_t(pmGL_GetHeapTopPad()) / 2 / kBlock;
    std::vector<void*> blocks(count);
    for (void*& block : blocks)
    {
        block = std::malloc(kBlock);
        ASSERT_NE(block, nullptr);
        std::memset(block, 1, kBlock);
    }
    const size_t peak = mallinfo2().arena;
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        std::free(*it);
    // Trimming may still round off a little; without the pad the whole freed top goes back.
    EXPECT_GE(mallinfo2().arena + count * kBlock / 4, peak);
#endif
}

namespace
{
// SDL's off-screen video driver gives a real window back end with no display server.
class OffscreenVideo
{
public:
    OffscreenVideo()
    {
        const char* previous = std::getenv("SDL_VIDEODRIVER");
        m_had = previous != nullptr;
        m_saved = m_had ? previous : "";
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
    ~OffscreenVideo()
    {
        if (m_had)
            setenv("SDL_VIDEODRIVER", m_saved.c_str(), 1);
        else
            unsetenv("SDL_VIDEODRIVER");
    }

private:
    bool m_had = false;
    std::string m_saved;
};

void PushAltEnter()
{
    SDL_Event event;
    std::memset(&event, 0, sizeof(event));
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = SDLK_RETURN;
    event.key.keysym.mod = KMOD_LALT;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}
}  // namespace

TEST(PmRenderControlWindow, PresentsThroughAnSdlWindowAndSwitchesModesBetweenFrames)
{
#if defined(TW_SANITIZE)
    GTEST_SKIP() << "SDL's off-screen GL driver leaks allocations of its own; the release build runs this";
#endif
    OffscreenVideo video;
    twLogCapture quiet;
    pmTestControl control(pmBackEnd_Window, 320, 240);
    PM_SKIP_WITHOUT_GL(control.Get() != nullptr);
    EXPECT_EQ(pmRenderControl_GetBackEnd(control.Get()), pmBackEnd_Window);
    EXPECT_EQ(pmRenderControl_GetBackBufferWidth(), 320u);
    EXPECT_EQ(pmRenderControl_GetBackBufferHeight(), 240u);
    pmViewport* viewport = pmViewport_Create();
    pmViewport_SetClearColor(viewport, 0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(pmRenderControl_BeginRender(), 1);
    pmViewport_BeginRender(viewport, pmClear_All, 1.0f, 0);
    EXPECT_EQ(Pixel(10, 10), (std::vector<uint8_t>{0, 0, 255, 255}));
    pmViewport_EndRender(viewport);
    pmRenderControl_EndRender();
    pmRenderControl_Present();
    EXPECT_FALSE(pmRenderControl_PumpEvents());

    // Alt+Enter inside a frame waits for the end of the frame.
    ASSERT_EQ(pmRenderControl_BeginRender(), 1);
    PushAltEnter();
    EXPECT_FALSE(pmRenderControl_PumpEvents());
    EXPECT_FALSE(pmRenderControl_IsFullScreen());
    EXPECT_EQ(pmRenderControl_GetPendingRequests(control.Get()), pmRequest_Toggle);
    pmRenderControl_EndRender();
    EXPECT_TRUE(pmRenderControl_IsFullScreen());
    EXPECT_EQ(pmRenderControl_GetPendingRequests(control.Get()), 0u);
    pmRenderControl_Present();

    // Back to the window: its size comes back.
    PushAltEnter();
    pmRenderControl_PumpEvents();
    EXPECT_FALSE(pmRenderControl_IsFullScreen());
    EXPECT_EQ(pmRenderControl_GetBackBufferWidth(), 320u);
    EXPECT_EQ(pmRenderControl_GetBackBufferHeight(), 240u);
    uint32_t width = 0;
    uint32_t height = 0;
    pmRenderControl_GetClientSize(&width, &height);
    EXPECT_EQ(width, 320u);
    EXPECT_EQ(height, 240u);
    pmViewport_Destroy(viewport);
}
