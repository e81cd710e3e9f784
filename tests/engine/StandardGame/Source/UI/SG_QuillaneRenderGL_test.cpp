// The UI host's drawing on the headless GL device: a scene of a background, a half-transparent
// bitmap shape, a rasterised shape, a mask clipping the instances up to its depth and an instance
// after the clip, drawn in the centred 16:9 area of a 160 x 120 frame. The frame is read back,
// written as "uihost_scene.png" in the test work folder with its probes as text
// ("uihost_scene_probes.txt"), and matched within a tolerance against a CPU rasterisation of the
// same commands.
#include "StandardGame/UI/SG_QuillaneRender.h"

#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "GFX_RenderDevice.h"
#include "GFX_TestDevice.h"
#include "PM_Draw.h"
#include "PM_RenderControl.h"
#include "PM_Shader.h"
#include "PM_TestSupport.h"
#include "PM_Viewport.h"
#include "StandardGame/UI/SG_Quillane.h"
#include "TW_TestSupport.h"
#include "UI/Resources/QLN_Animation.h"
#include "UI/Resources/QLN_RenderParameters.h"
#include "UI/Stage/QLN_InstanceManager.h"
#include "UI/Stage/QLN_Stage.h"
#include "UI/Resources/QLN_VectorShape.h"
#include "UI/Stage/QLN_RenderCommands.h"
#include "Utility/UTL_LinearAllocator.h"

namespace sgQuillaneRenderGLTest
{
constexpr uint32_t kWidth = 160;
constexpr uint32_t kHeight = 120;
// The UI area: 160 x 90, 15 rows down.
constexpr float kUIWidth = 160.0f;
constexpr float kUIHeight = 90.0f;
constexpr uint32_t kTop = 15;

struct Rect
{
    float x0, y0, x1, y1;  // unit square of the stage
};

// One drawn rectangle of the scene, as the CPU draws it.
struct Layer
{
    Rect rect;
    uint32_t colour;    // 0xRRGGBBAA, premultiplied when the layer says so
    bool premultiplied;
    bool mask;          // drawn into the stencil only
    bool clipped;       // drawn only where the stencil is set
};

const uint32_t kBackground = 0x203040FFu;
const Layer kLayers[] = {
    {{0.05f, 0.05f, 0.25f, 0.35f}, 0x80808080u, true, false, false},   // white at half alpha
    {{0.35f, 0.10f, 0.55f, 0.50f}, 0xFF0000FFu, false, false, false},  // red
    {{0.60f, 0.10f, 0.95f, 0.30f}, 0xFFFFFFFFu, true, true, false},    // the mask
    {{0.60f, 0.00f, 0.95f, 0.90f}, 0x00FF00FFu, false, false, true},   // green, clipped
    {{0.70f, 0.50f, 0.90f, 0.80f}, 0xFFFF00FFu, false, false, false},  // yellow, after the clip
};

void BitmapRect(qlnBitmapShape& shape, const Rect& r)
{
    shape.m_paths.resize(1);
    shape.m_paths[0].m_points = {{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}, {r.x0, r.y0}};
    shape.m_bounds[0] = r.x0;
    shape.m_bounds[1] = r.y0;
    shape.m_bounds[2] = r.x1;
    shape.m_bounds[3] = r.y1;
}

void RasterRect(qlnRasterisedShape& shape, const Rect& r, uint32_t colour)
{
    shape.m_colours = {0, colour};
    shape.m_edges = {{r.x0, r.y0, r.x0, r.y1, 0.0f, 0, 0, 0x10, 0}, {r.x1, r.y0, r.x1, r.y1, 0.0f, 0, 0, 0x01, 0}};
    shape.UpdateBounds();
}

void Write(utlLinearAllocator& buffer, uint32_t kind, const void* payload, uint32_t size)
{
    ASSERT_NE(qlnWriteRenderCommand(&buffer, kind, payload, size), nullptr);
}

// The scene drawn on the CPU: pixel centres inside a rectangle take its colour, blended as the
// UI blends (premultiplied or alpha), a mask marks the stencil, clipped layers test it.
std::vector<uint8_t> CpuScene()
{
    std::vector<uint8_t> image(size_t(kWidth) * kHeight * 4, 0);
    for (uint32_t i = 0; i < kWidth * kHeight; ++i)
        image[i * 4 + 3] = 0;
    std::vector<uint8_t> stencil(size_t(kWidth) * kHeight, 0);
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
        {
            uint8_t* p = &image[(size_t(y) * kWidth + x) * 4];
            if (y < kTop || y >= kTop + uint32_t(kUIHeight))
                continue;
            float colour[4] = {float(kBackground >> 24) / 255.0f, float((kBackground >> 16) & 0xFF) / 255.0f,
                               float((kBackground >> 8) & 0xFF) / 255.0f, 1.0f};
            const float u = (float(x) + 0.5f) / kUIWidth;
            const float v = (float(y - kTop) + 0.5f) / kUIHeight;
            for (const Layer& layer : kLayers)
            {
                if (u < layer.rect.x0 || u >= layer.rect.x1 || v < layer.rect.y0 || v >= layer.rect.y1)
                    continue;
                if (layer.mask)
                {
                    ++stencil[size_t(y) * kWidth + x];
                    continue;
                }
                if (layer.clipped && stencil[size_t(y) * kWidth + x] == 0)
                    continue;
                const float source[4] = {float(layer.colour >> 24) / 255.0f, float((layer.colour >> 16) & 0xFF) / 255.0f,
                                         float((layer.colour >> 8) & 0xFF) / 255.0f, float(layer.colour & 0xFF) / 255.0f};
                for (int c = 0; c < 4; ++c)
                    colour[c] = (layer.premultiplied ? source[c] : source[c] * source[3]) + colour[c] * (1.0f - source[3]);
            }
            for (int c = 0; c < 3; ++c)
                p[c] = uint8_t(colour[c] * 255.0f + 0.5f);
            p[3] = 255;
        }
    return image;
}

// The frame's clear colour outside the UI area is the device's; only the UI area is compared.
TEST(SgQuillaneRenderGL, TheSceneMatchesItsCpuRasterisation)
{
    gfxTestGLDevice gl(kWidth, kHeight);
    GFX_SKIP_WITHOUT_GL(gl);
    pmShader_SetLoadHook(pmTestDataShaderHook);
    sgQuillane::Core::CreateInstance();
    ASSERT_NE(sgQuillane::Core::GetInstance()->GetDefaultShader(), nullptr);

    qlnBitmapShape half, mask;
    BitmapRect(half, kLayers[0].rect);
    BitmapRect(mask, kLayers[2].rect);
    qlnRasterisedShape red, green, yellow;
    RasterRect(red, kLayers[1].rect, kLayers[1].colour);
    RasterRect(green, kLayers[3].rect, kLayers[3].colour);
    RasterRect(yellow, kLayers[4].rect, kLayers[4].colour);

    utlLinearAllocator buffer;
    buffer.Init(8192);
    const float header[4] = {550.0f, 400.0f, kUIWidth, kUIHeight};
    std::memcpy(buffer.Allocate(sizeof(header)), header, sizeof(header));
    const qlnStageHeaderCommand background = {kBackground, 0.0f, 0.0f, kUIWidth, kUIHeight};
    Write(buffer, qlnRenderCommand_StageHeader, &background, sizeof(background));
    const qlnRenderParameters root(0.0f, 0.0f, kUIWidth, kUIHeight, 0.0f, 0.0f, 1.0f);
    Write(buffer, qlnRenderCommand_PushTransform, &root, sizeof(root));
    const auto instance = [&](uint32_t depth, uint32_t kind, const void* shape, const qlnRenderParameters* transform) {
        if (transform != nullptr)
            Write(buffer, qlnRenderCommand_PushTransform, transform, sizeof(*transform));
        Write(buffer, qlnRenderCommand_BeginInstance, &depth, sizeof(depth));
        Write(buffer, kind, &shape, sizeof(shape));
        Write(buffer, qlnRenderCommand_EndInstance, nullptr, 0);
        if (transform != nullptr)
            Write(buffer, qlnRenderCommand_PopTransform, nullptr, 0);
    };
    const qlnRenderParameters halfAlpha(0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0xFFFFFF80u, 0u, 1.0f);
    instance(1, qlnRenderCommand_BitmapShape, &half, &halfAlpha);
    instance(2, qlnRenderCommand_RasterisedShape, &red, nullptr);
    const uint32_t clip[2] = {3, 5};
    Write(buffer, qlnRenderCommand_BeginClipLayer, clip, sizeof(clip));
    const void* maskShape = &mask;
    Write(buffer, qlnRenderCommand_BitmapShape, &maskShape, sizeof(maskShape));
    Write(buffer, qlnRenderCommand_EndInstance, nullptr, 0);
    instance(4, qlnRenderCommand_RasterisedShape, &green, nullptr);
    instance(6, qlnRenderCommand_RasterisedShape, &yellow, nullptr);
    Write(buffer, qlnRenderCommand_PopTransform, nullptr, 0);

    std::vector<uint8_t> frame(size_t(kWidth) * kHeight * 4);
    gl.Device()->BeginScene();
    pmViewport* viewport = pmViewportStack_GetTop();
    ASSERT_NE(viewport, nullptr);
    sgQuillane::BeginUIViewport(viewport);
    sgQuillane::Core::GetInstance()->RenderCommandBuffer(buffer, -1);
    sgQuillane::EndUIViewport(viewport);
    pmImmediate2D_SetShader(nullptr);
    ASSERT_TRUE(pmRenderControl_ReadPixels(0, 0, kWidth, kHeight, frame.data()));
    gl.Device()->EndScene(1);
    EXPECT_EQ(buffer.GetUnread(), 0u);
    EXPECT_TRUE(sgQuillane::IsMaskWriting());

    const std::string work = twBinaryDir() + "/test-work/";
    stbi_write_png((work + "uihost_scene.png").c_str(), int(kWidth), int(kHeight), 4, frame.data(), int(kWidth) * 4);
    const std::vector<uint8_t> expected = CpuScene();

    // Probes inside each layer and the background, kept as text beside the picture.
    const struct
    {
        const char* name;
        uint32_t x, y;
    } probes[] = {{"background", 5, kTop + 80},  {"half white", 24, kTop + 18}, {"red", 72, kTop + 27},
                  {"green in the mask", 124, kTop + 18}, {"green outside the mask", 124, kTop + 40},
                  {"yellow after the clip", 128, kTop + 58}};
    std::string text;
    for (const auto& probe : probes)
    {
        SCOPED_TRACE(probe.name);
        const uint8_t* got = &frame[(size_t(probe.y) * kWidth + probe.x) * 4];
        const uint8_t* want = &expected[(size_t(probe.y) * kWidth + probe.x) * 4];
        char line[160];
        std::snprintf(line, sizeof(line), "%s (%u, %u): %u %u %u, expected %u %u %u\n", probe.name, probe.x, probe.y,
                      got[0], got[1], got[2], want[0], want[1], want[2]);
        text += line;
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(int(got[c]), int(want[c]), 3) << line;
    }
    if (std::FILE* file = std::fopen((work + "uihost_scene_probes.txt").c_str(), "w"))
    {
        std::fputs(text.c_str(), file);
        std::fclose(file);
    }

    // The whole UI area: only pixels on a shape's edge may differ.
    int differing = 0;
    for (uint32_t y = kTop; y < kTop + uint32_t(kUIHeight); ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
        {
            const uint8_t* got = &frame[(size_t(y) * kWidth + x) * 4];
            const uint8_t* want = &expected[(size_t(y) * kWidth + x) * 4];
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(got[c]) - int(want[c])) > 3)
                {
                    ++differing;
                    break;
                }
        }
    // The edges of five rectangles: at most about 400 pixels of 14400.
    EXPECT_LT(differing, 400);

    sgQuillane::Core::DestroyInstance();
    pmShader_SetLoadHook(nullptr);
    gl.Destroy();
}
}  // namespace sgQuillaneRenderGLTest

namespace sgQuillaneRenderGLTest
{
// The data's test movie (data/movies/test/scene.qla, built by twui from its text) played on a root
// stage and drawn as a screen draws it: a mask over a bitmap-filled shape, texts and a clip with a
// colour transform, in the UI area of a 320 x 240 frame ("uihost_movie.png"): the whole buffer is
// drawn and the stage background fills the UI area. (The movie's shapes are in movie units while
// the root transform maps the stage's unit square: they fall outside the frame until the scene
// writer maps the one onto the other.)
TEST(SgQuillaneRenderGL, TheTestMovieDrawsThroughItsStage)
{
    constexpr uint32_t kFrameWidth = 320, kFrameHeight = 240;
    gfxTestGLDevice gl(kFrameWidth, kFrameHeight);
    GFX_SKIP_WITHOUT_GL(gl);
    pmShader_SetLoadHook(pmTestDataShaderHook);
    sgQuillane::Core::CreateInstance();
    std::vector<uint8_t> frame(size_t(kFrameWidth) * kFrameHeight * 4);
    {
        qlnAnimation movie;
        const std::string bytes = twReadFile(twBinaryDir() + "/data/movies/test/scene.qla.w32");
        ASSERT_FALSE(bytes.empty());
        ASSERT_TRUE(qlnAnimation_ReadFile(bytes.data(), uint32_t(bytes.size()), "scene.qla.w32", movie));
        qlnStage* stage = qlnInstanceManager::GetInstance()->CreateStage(&movie, qlnRenderParameters());
        ASSERT_NE(stage, nullptr);
        stage->Update();
        const float width = float(pmRenderControl_GetWidescreenWidth());
        const float height = float(pmRenderControl_GetWidescreenHeight());
        stage->SetRenderParameters(qlnRenderParameters(0.0f, 0.0f, width, height, 0.0f, 0.0f, 0xFFFFFFFFu, 0u, 1.0f));
        utlLinearAllocator buffer;
        buffer.Init(64 * 1024);
        gl.Device()->BeginScene();
        pmViewport* viewport = pmViewportStack_GetTop();
        ASSERT_NE(viewport, nullptr);
        sgQuillane::BeginUIViewport(viewport);
        stage->BuildRootScene(&buffer, width, height);
        sgQuillane::Core::GetInstance()->RenderCommandBuffer(buffer, -1);
        sgQuillane::EndUIViewport(viewport);
        pmImmediate2D_SetShader(nullptr);
        ASSERT_TRUE(pmRenderControl_ReadPixels(0, 0, kFrameWidth, kFrameHeight, frame.data()));
        gl.Device()->EndScene(1);
        EXPECT_EQ(buffer.GetUnread(), 0u);
        stage->Release();
    }
    stbi_write_png((twBinaryDir() + "/test-work/uihost_movie.png").c_str(), int(kFrameWidth), int(kFrameHeight), 4,
                   frame.data(), int(kFrameWidth) * 4);
    // The UI area is rows 30 to 209; the background 0x102030.
    for (const uint32_t y : {31u, 120u, 208u})
    {
        const uint8_t* p = &frame[(size_t(y) * kFrameWidth + 300) * 4];
        EXPECT_NEAR(int(p[0]), 0x10, 2) << y;
        EXPECT_NEAR(int(p[1]), 0x20, 2) << y;
        EXPECT_NEAR(int(p[2]), 0x30, 2) << y;
    }
    sgQuillane::Core::DestroyInstance();
    pmShader_SetLoadHook(nullptr);
    gl.Destroy();
}
}  // namespace sgQuillaneRenderGLTest
