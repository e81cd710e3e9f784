// Deferred shading passes on a headless GL context (llvmpipe).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "../../../GraphicsLibrary/Source/PM_TestSupport.h"
#include "PM_RenderState.h"
#include "PM_RenderTargetPool.h"
#include "PM_Target.h"
#include "PM_VertexBuffer.h"
#include "PM_VertexDecl.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "SL_DeferredEffectRenderResources.h"
#include "SL_DeferredLightManager.h"
#include "SL_SceneShadows.h"

namespace
{
// The data's shaders copied below the test root, their folder made the load root.
int32_t DeferredWriteShaders(const pmTestFiles& files)
{
    for (const char* name : {"pm_im2dpct", "default"})
        files.Write(std::string("shaders/") + name + ".shader.w32",
                    pmTestFiles::SourceData(std::string("wads/startup/startup/shaders/") + name + ".shader.w32"));
    for (const char* name : {"pm_rowvectors.glsl", "sl_fogvolume.glsl", "sl_texturetodepth.shader.w32",
                             "sl_deferredfogellipsoid.shader.w32",
                             "sl_deferredfogcone.shader.w32", "sl_deferredglobalfog.shader.w32",
                             "sl_shadowdepth.shader.w32", "sl_deferredpointlight.shader.w32",
                             "sl_deferredsun.shader.w32"})
        files.Write(std::string("shaders/") + name, pmTestFiles::SourceData(std::string("wads/startup/gdata/shaders/") + name));
    const int32_t slot = sfFileManager_AddPath(sfFileManager_FindFreePathSlot(), "shaders");
    pmShader_SetLoadRoot(slot);
    return slot;
}

void DeferredShadowPool(uint32_t, uint32_t)
{
    static const pmRenderTargetPoolEntry entries[] = {{2048, 2048, 1, 18, 0}};
    pmRenderTargetPool_SetEntries(entries, 1);
}

// Both windings of the quad at height y over [x0, x1] x [z0, z1].
void DeferredAddQuad(std::vector<float>* out, float x0, float x1, float z0, float z1, float y)
{
    const float a[3] = {x0, y, z0}, b[3] = {x1, y, z0}, c[3] = {x1, y, z1}, d[3] = {x0, y, z1};
    for (const float* v : {a, b, c, a, c, d, a, c, b, a, d, c})
        out->insert(out->end(), v, v + 3);
}

// A camera 50 m over the ground plane, 60 m back from the origin, looking down ahead at it.
pmViewport* DeferredGroundCamera()
{
    pmViewport* camera = pmViewport_Create();
    maProjection projection{};
    projection.kind = maProjectionKind_Perspective;
    maProjection_FromFieldOfView(&projection, maFieldOfView{1.0f, 1.0f, 1.0f, 5000.0f});
    pmViewport_SetProjection(camera, projection);
    maMatrix4x4 cameraMatrix;
    maMatrix4x4_MakeOrientation(&cameraMatrix, maVector3D(0.0f, 50.0f, -60.0f), maVector3D(0.0f, -0.5f, 1.0f),
                                maVector3D(0.0f, 1.0f, 0.0f));
    maMatrix4x4_Orthonormalise(&cameraMatrix);
    pmViewport_SetCameraMatrix(camera, cameraMatrix);
    return camera;
}

std::vector<uint8_t> DeferredPixel(uint32_t x, uint32_t y)
{
    std::vector<uint8_t> rgba(4, 0);
    EXPECT_TRUE(pmRenderControl_ReadPixels(x, y, 1, 1, rgba.data()));
    return rgba;
}
} // namespace

// The global fog over a cleared target: clear x (1 - f) + fog x f with f = 1 - exp(-(z d)^x)
// of the fog's range vector and the view depth d (1 here, from the white texture), on every
// pixel up to the edges (the quad covers clip space exactly).
TEST(SlDeferredShadingGL, GlobalFogBlendsItsColourByTheRangeFormulaOverTheWholeTarget)
{
    constexpr uint32_t width = 64, height = 32;
    pmTestControl control(pmBackEnd_Headless, width, height);
    PM_SKIP_WITHOUT_GL(control.Get() != nullptr);
    pmTestFiles files;
    const int32_t slot = DeferredWriteShaders(files);
    pmShaderSymbols_Startup(256);
    pmMatrixStack_Startup(4);
    pmDrawImmediateVertices_Startup(4096);
    pmImmediate2D_Startup();

    twLogCapture log;
    slDeferredEffectRenderResources::Startup();
    pmShader* shadowDepth = pmShader_Load("SL_ShadowDepth");
    // Every shader of the data compiles and links.
    EXPECT_EQ(log.Text().find("Failed to create"), std::string::npos) << log.Text();
    for (int32_t kind = 0; kind < 3; ++kind)
        EXPECT_NE(slDeferredEffectRenderResources::GetFogShader(kind), nullptr) << kind;
    EXPECT_NE(slDeferredEffectRenderResources::GetTextureToDepthShader(), nullptr);
    EXPECT_NE(shadowDepth, nullptr);

    const struct
    {
        float density, range;
    } cases[] = {{1.0f, 101.0f}, {0.5f, 150.0f}, {0.0f, 1000.0f}};
    const float clear[3] = {1.0f, 0.0f, 0.0f}, fogColour[4] = {0.0f, 0.25f, 1.0f, 1.0f};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "density " << c.density << " range " << c.range);
        slDeferredLightManager manager(4);
        slFogVolume fog;
        slFogVolume_MakeGlobal(&fog, fogColour, c.density, c.range, 0.0f, 0.0f);
        manager.AddFogVolume(&fog);
        float range[4];
        slFogVolume_GlobalRange(fog, range);
        const float f = 1.0f - std::exp(-std::pow(range[2] * 1.0f, range[0]));

        pmViewport* viewport = pmViewport_Create();
        pmViewport_SetClearColor(viewport, clear[0], clear[1], clear[2], 1.0f);
        ASSERT_EQ(pmRenderControl_BeginRender(), 1);
        pmViewport_BeginRender(viewport, pmClear_All, 1.0f, 0);
        pmShaderSymbolId_SetTexture(pmShaderSymbols_GetId("m_pmDiffuseTexture"), pmTextureDefaults_GetWhite());
        manager.SetViewport(viewport);
        pmDrawStats_Reset();
        manager.DrawGlobalFog();
        EXPECT_EQ(pmDrawStats_Get().draws, 1u);
        for (const auto& at : {std::pair<uint32_t, uint32_t>{width / 2, height / 2}, {0, 0}, {width - 1, height - 1}})
        {
            const std::vector<uint8_t> p = DeferredPixel(at.first, at.second);
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(p[ch] / 255.0f, clear[ch] * (1.0f - f) + fogColour[ch] * f, 2.0f / 255.0f)
                    << "pixel " << at.first << ", " << at.second << " channel " << ch;
        }
        pmViewport_EndRender(viewport);
        pmRenderControl_EndRender();
        pmRenderControl_Present();
        pmViewport_Destroy(viewport);
    }

    pmShaderSymbolId_SetTexture(pmShaderSymbols_GetId("m_pmDiffuseTexture"), nullptr);
    if (shadowDepth != nullptr)
        pmShader_Destroy(shadowDepth);
    slDeferredEffectRenderResources::Shutdown();
    pmImmediate2D_Shutdown();
    pmDrawImmediateVertices_Shutdown();
    pmMatrixStack_Shutdown();
    pmShaderSymbols_Shutdown();
    sfFileManager_ReleasePath(slot);
    pmShader_SetLoadRoot(2);
}

// A box top 10 m over a ground plane, the sun straight overhead: split 0 renders into its
// 1024 quadrant of the map, which reads back the box's light depth inside its footprint and
// the plane's around it (the box is drawn first: the depth test keeps it).
// A quad high above the plane lies before the split's near plane (the split's depth range is fitted
// to its slice of the view): the depth is clamped, not clipped, so it still covers the plane there.
TEST(SlDeferredShadingGL, ABoxOverAPlaneRendersItsDepthIntoSplitZerosQuadrantAndACasterNearerThanItStillCasts)
{
    pmRenderTargetPool_SetCreationCallback(DeferredShadowPool);
    {
        pmTestControl control(pmBackEnd_Headless, 64, 64);
        PM_SKIP_WITHOUT_GL(control.Get() != nullptr);
        pmTestFiles files;
        const int32_t slot = DeferredWriteShaders(files);
        pmShaderSymbols_Startup(256);
        pmMatrixStack_Startup(4);
        pmShader* depthShader = pmShader_Load("SL_ShadowDepth");
        ASSERT_NE(depthShader, nullptr);

        pmViewport* camera = DeferredGroundCamera();

        {
            slSceneShadow shadow{slSceneShadowSettings()};
            shadow.SetDisabled(false);
            ASSERT_NE(shadow.GetShadowMap(), nullptr);
            shadow.SetView(camera);
            shadow.SetLightDirection(maVector3D(0.0f, -1.0f, 0.0f));
            const float bounds[6] = {-3000.0f, 0.0f, 1.0f, 3000.0f, 10.0f, 5000.0f};
            shadow.SetCasterBounds(bounds);
            shadow.ComputeSplits();
            shadow.UpdateSplit(0, false, false);

            std::vector<float> vertices;
            DeferredAddQuad(&vertices, -5.0f, 5.0f, -5.0f, 5.0f, 10.0f);
            DeferredAddQuad(&vertices, -3000.0f, 3000.0f, -3000.0f, 3000.0f, 0.0f);
            DeferredAddQuad(&vertices, -9.5f, -6.5f, 6.5f, 9.5f, 2000.0f);
            pmVertexComponent components[1] = {pmVertexComponent_Make(pmVertexUsage_Position, 0, 0, 3)};
            pmVertexDecl* decl = pmVertexDecl_Create(components, 1, false);
            pmVertexBuffer* buffer =
                pmVertexBuffer_CreateFromData(int32_t(vertices.size() * sizeof(float)), vertices.data());

            ASSERT_EQ(pmRenderControl_BeginRender(), 1);
            shadow.BeginShadowRender();
            shadow.BeginSplitRender(0);
            pmShader_SetCurrent(depthShader);
            pmVertexDecl_Set(decl);
            pmVertexBuffer_Set(buffer);
            pmDraw_Vertices(pmPrimitive_TriangleList, 0, uint32_t(vertices.size() / 3));
            shadow.SetSplitUVMatrix(0);
            shadow.EndShadowRender();
            pmRenderControl_EndRender();
            pmRenderControl_Present();

            std::vector<float> map(size_t(2048) * 2048, -1.0f);
            ASSERT_EQ(pmTarget_GetPixels(shadow.GetShadowTarget(), map.data(), map.size() * sizeof(float)), 1);
            const maMatrix4x4& toClip = shadow.Frustum().splits[0].m_WtoVP;
            const struct
            {
                float x, y, z;
            } probes[] = {{0, 10, 0}, {4, 10, 4}, {-4, 10, -4}, {4, 10, -4}, // the box top
                          {0, 0, 9}, {9, 0, 0}, {-9, 0, -9}, {0, 0, 60}};     // the plane around it
            for (const auto& p : probes)
            {
                maVector4D clip;
                maMatrix4x4_TransformVector4(&clip, toClip, maVector4D(p.x, p.y, p.z, 1.0f));
                ASSERT_LE(std::abs(clip.x), 1.0f);
                ASSERT_LE(std::abs(clip.y), 1.0f);
                // The map's texel where the lighting looks it up: the atlas puts split 0 in the
                // first rows and columns, v down.
                maMatrix4x4 atlas;
                slShadow_AtlasMatrix(&atlas, 0);
                maVector4D uv;
                maMatrix4x4_TransformVector4(&uv, atlas, clip);
                const uint32_t column = uint32_t(uv.x * 2048.0f);
                const uint32_t row = uint32_t(uv.y * 2048.0f);
                ASSERT_LT(column, 1024u);
                ASSERT_LT(row, 1024u);
                EXPECT_NEAR(map[size_t(row) * 2048 + column], clip.z, 1e-4f) << p.x << " " << p.y << " " << p.z;
            }
            {
                maVector4D high, ground, uv;
                maMatrix4x4_TransformVector4(&high, toClip, maVector4D(-8.0f, 2000.0f, 8.0f, 1.0f));
                maMatrix4x4_TransformVector4(&ground, toClip, maVector4D(-8.0f, 0.0f, 8.0f, 1.0f));
                ASSERT_LT(high.z, 0.0f) << "the high quad is before the near plane";
                maMatrix4x4 atlas;
                slShadow_AtlasMatrix(&atlas, 0);
                maMatrix4x4_TransformVector4(&uv, atlas, ground);
                const float stored = map[size_t(uv.y * 2048.0f) * 2048 + size_t(uv.x * 2048.0f)];
                // The plane below reads something nearer the light than itself: it is shadowed.
                EXPECT_LT(stored, ground.z - 0.01f);
                EXPECT_LE(stored, 0.0f);
            }
            pmVertexBuffer_Set(nullptr);
            pmVertexDecl_Set(nullptr);
            pmShader_SetCurrent(nullptr);
            pmVertexBuffer_Destroy(buffer);
            pmVertexDecl_Destroy(decl);
        }
        pmViewport_Destroy(camera);
        pmShader_Destroy(depthShader);
        pmMatrixStack_Shutdown();
        pmShaderSymbols_Shutdown();
        sfFileManager_ReleasePath(slot);
        pmShader_SetLoadRoot(2);
    }
    pmRenderTargetPool_SetCreationCallback(nullptr);
}

// The full-screen quad spans clip space exactly: a one-texel checkerboard the size of the
// target comes back texel for pixel, unblurred.
TEST(SlDeferredShadingGL, TheFullScreenQuadMapsTexelsOntoPixelsWithoutAShift)
{
    constexpr uint32_t width = 64, height = 32;
    pmTestControl control(pmBackEnd_Headless, width, height);
    PM_SKIP_WITHOUT_GL(control.Get() != nullptr);
    pmTestFiles files;
    const int32_t slot = DeferredWriteShaders(files);
    pmShaderSymbols_Startup(256);
    pmMatrixStack_Startup(4);
    pmDrawImmediateVertices_Startup(4096);
    pmImmediate2D_Startup();

    pmTexture* checker = pmTexture_Create2D("checker", width, height, 1, 1);
    ASSERT_NE(checker, nullptr);
    std::vector<uint32_t> texels(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            texels[size_t(y) * width + x] = ((x + y) & 1) != 0 ? 0xFFFFFFFFu : 0x00000000u;
    ASSERT_NE(pmTexture_FillFromRGBA(checker, texels.data()), 0);

    pmViewport* viewport = pmViewport_Create();
    pmViewport_SetClearColor(viewport, 0.5f, 0.5f, 0.5f, 1.0f);
    ASSERT_EQ(pmRenderControl_BeginRender(), 1);
    pmViewport_BeginRender(viewport, pmClear_All, 1.0f, 0);
    pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    pmBlendState_Set(&pmBlendState_Opaque, 0xFFFFFFFFu);
    const pmShaderSymbolId diffuse = pmShaderSymbols_GetId("m_pmDiffuseTexture");
    pmShaderSymbolId_SetTextureWithSampler(diffuse, checker, &pmSamplerState_LinearClamp);
    slDeferredEffectRenderResources::DrawFullScreenQuad(nullptr);
    std::vector<uint8_t> image(size_t(width) * height * 4);
    ASSERT_TRUE(pmRenderControl_ReadPixels(0, 0, width, height, image.data()));
    // Whatever the row order, neighbours alternate and nothing is grey.
    int32_t wrong = 0;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            const uint8_t red = image[(size_t(y) * width + x) * 4];
            const uint8_t first = image[size_t(y) * width * 4];
            const bool sameParity = ((x & 1) == 0);
            const uint8_t expected = sameParity ? first : uint8_t(255 - first);
            if ((red != 0 && red != 255) || red != expected)
                ++wrong;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_NE(image[0], image[size_t(width) * 4]) << "rows alternate too";
    pmViewport_EndRender(viewport);
    pmRenderControl_EndRender();
    pmRenderControl_Present();

    pmShaderSymbolId_SetTexture(diffuse, nullptr);
    pmTexture_Destroy(checker);
    pmViewport_Destroy(viewport);
    pmImmediate2D_Shutdown();
    pmDrawImmediateVertices_Shutdown();
    pmMatrixStack_Shutdown();
    pmShaderSymbols_Shutdown();
    sfFileManager_ReleasePath(slot);
    pmShader_SetLoadRoot(2);
}

namespace
{
// A receiver that writes the sun's share the scene shadow leaves it (its normal straight up) into
// every channel.
const char k_sunShareShader[] = R"(technique Default
pass P0
@vertex
#version 330 core
#include "pm_rowvectors.glsl"
in vec4 a_position;
out vec3 v_world;
void main()
{
    gl_Position = pmToClip(a_position);
    v_world = a_position.xyz;
}
@fragment
#version 330 core
#include "sl_sceneshadow.glsl"
in vec3 v_world;
out vec4 o_colour;
void main()
{
    float share = slSceneShadowSunShare(v_world, vec3(0.0, 1.0, 0.0));
    o_colour = vec4(share, share, share, 1.0);
}
)";

// The low sun (20 degrees over the horizon, from +x) over the ground plane y = 0 seen from 50 m up;
// split 0 takes the casters, drawn filled and, for those listed as outlines, by their edges too;
// then the ground is drawn with the receiver into the 64 x 64 target, which is read back.
struct SunShareScene
{
    static constexpr uint32_t kSize = 64;
    // The pool's entries are made with the device: the callback goes first.
    struct Pool
    {
        Pool() { pmRenderTargetPool_SetCreationCallback(DeferredShadowPool); }
        ~Pool() { pmRenderTargetPool_SetCreationCallback(nullptr); }
    } pool;
    pmTestControl control{pmBackEnd_Headless, kSize, kSize};
    pmTestFiles files;
    int32_t slot = -1;
    pmShader* depthShader = nullptr;
    pmShader* receiver = nullptr;
    pmViewport* camera = nullptr;
    pmVertexDecl* decl = nullptr;

    SunShareScene()
    {
        if (control.Get() == nullptr)
            return;
        slot = DeferredWriteShaders(files);
        files.Write("shaders/sl_sceneshadow.glsl",
                    pmTestFiles::SourceData("wads/startup/gdata/shaders/sl_sceneshadow.glsl"));
        files.Write("shaders/sl_sunsharetest.shader.w32", k_sunShareShader);
        pmShaderSymbols_Startup(256);
        pmMatrixStack_Startup(4);
        depthShader = pmShader_Load("SL_ShadowDepth");
        receiver = pmShader_Load("SL_SunShareTest");
        camera = DeferredGroundCamera();
        pmViewport_SetClearColor(camera, 0.0f, 0.0f, 1.0f, 1.0f);
        pmVertexComponent components[1] = {pmVertexComponent_Make(pmVertexUsage_Position, 0, 0, 3)};
        decl = pmVertexDecl_Create(components, 1, false);
    }
    ~SunShareScene()
    {
        if (control.Get() != nullptr)
        {
            pmVertexDecl_Destroy(decl);
            pmViewport_Destroy(camera);
            if (receiver != nullptr)
                pmShader_Destroy(receiver);
            if (depthShader != nullptr)
                pmShader_Destroy(depthShader);
            pmMatrixStack_Shutdown();
            pmShaderSymbols_Shutdown();
            sfFileManager_ReleasePath(slot);
            pmShader_SetLoadRoot(2);
        }
    }

    // Triangles of vertices floatsPerVertex floats long (the declaration's layout).
    static void Draw(pmShader* shader, pmVertexDecl* decl, const std::vector<float>& vertices, uint32_t floatsPerVertex = 3)
    {
        if (vertices.empty())
            return;
        pmVertexBuffer* buffer = pmVertexBuffer_CreateFromData(int32_t(vertices.size() * sizeof(float)), vertices.data());
        pmShader_SetCurrent(shader);
        pmVertexDecl_Set(decl);
        pmVertexBuffer_Set(buffer);
        pmDraw_Vertices(pmPrimitive_TriangleList, 0, uint32_t(vertices.size() / floatsPerVertex));
        pmVertexBuffer_Set(nullptr);
        pmVertexDecl_Set(nullptr);
        pmShader_SetCurrent(nullptr);
        pmVertexBuffer_Destroy(buffer);
    }

    static std::vector<float> Ground()
    {
        std::vector<float> ground;
        DeferredAddQuad(&ground, -3000.0f, 3000.0f, -3000.0f, 3000.0f, 0.0f);
        return ground;
    }

    // Begins the frame and draws the ground and the casters into every split (the outlines filled
    // and by their edges), the sun travelling along sunward; the receivers' constants are set.
    void DrawMap(slSceneShadow& shadow, const std::vector<float>& casters, const std::vector<float>& outlines)
    {
        shadow.SetShadowsOn(true);
        shadow.SetView(camera);
        shadow.SetLightDirection(sunward);
        const float bounds[6] = {-3000.0f, 0.0f, 1.0f, 3000.0f, 30.0f, 5000.0f};
        shadow.SetCasterBounds(bounds);
        shadow.ComputeSplits();
        for (int32_t split = 0; split < slSceneShadow_MaxSplits; ++split)
            shadow.UpdateSplit(split, false, false);
        EXPECT_EQ(pmRenderControl_BeginRender(), 1);
        shadow.BeginShadowRender();
        for (int32_t split = 0; split < slSceneShadow_MaxSplits; ++split)
        {
            shadow.BeginSplitRender(split);
            std::vector<float> all = Ground();
            all.insert(all.end(), casters.begin(), casters.end());
            all.insert(all.end(), outlines.begin(), outlines.end());
            Draw(depthShader, decl, all);
            shadow.SetCasterOutlineStates();
            Draw(depthShader, decl, outlines);
            shadow.SetCasterStates();
        }
        shadow.EndShadowRender();
        shadow.SetAllShaderConstants();
        shadow.SetFade(1.0f, 5000.0f, 0.0f);
        shadow.SetUpReceivers(true);
    }

    // After DrawMap: the receivers drawn by the camera into view (the camera by default), whose
    // first colour target is read back; the frame ends.
    std::vector<uint8_t> DrawReceivers(const std::function<void()>& draw, pmViewport* view = nullptr)
    {
        view = view != nullptr ? view : camera;
        pmViewport_BeginRender(view, pmClear_All, 1.0f, 0);
        pmRasteriserState_Set(&pmRasteriserState_CullNone);
        pmDepthStencilState_Set(&pmDepthStencilState_TestWrite);
        draw();
        std::vector<uint8_t> rgba(size_t(kSize) * kSize * 4, 0);
        EXPECT_TRUE(pmRenderControl_ReadPixels(0, 0, kSize, kSize, rgba.data()));
        pmViewport_EndRender(view);
        pmRenderControl_EndRender();
        pmRenderControl_Present();
        return rgba;
    }

    // The red channel (0..255) of the pixels; the sky (the clear colour's blue) is -1.
    static std::vector<int> Reds(const std::vector<uint8_t>& rgba)
    {
        std::vector<int> reds(rgba.size() / 4);
        for (size_t i = 0; i < reds.size(); ++i)
            reds[i] = rgba[i * 4 + 2] == 255 && rgba[i * 4] == 0 ? -1 : rgba[i * 4];
        return reds;
    }

    // The shares (0..255) of the ground's pixels drawn with the test receiver; the sky is -1.
    std::vector<int> Render(slSceneShadow& shadow, const std::vector<float>& casters, const std::vector<float>& outlines)
    {
        DrawMap(shadow, casters, outlines);
        return Reds(DrawReceivers([&] { Draw(receiver, decl, Ground()); }));
    }

    // The way the sunlight travels: 20 degrees over the horizon, from +x.
    maVector3D sunward{-std::cos(0.349f), -std::sin(0.349f), 0.0f};
};

struct ShareCounts
{
    int ground = 0, shaded = 0, dark = 0;
};

// Ground pixels, those the shadow takes anything from, those it takes most of the sun from.
ShareCounts CountShares(const std::vector<int>& shares)
{
    ShareCounts counts;
    for (int share : shares)
        if (share >= 0)
        {
            ++counts.ground;
            counts.shaded += share < 250 ? 1 : 0;
            counts.dark += share < 64 ? 1 : 0;
        }
    std::printf("%d ground pixels, %d shaded, %d dark\n", counts.ground, counts.shaded, counts.dark);
    return counts;
}

// Both windings of the quad from corner a along the edges e and f.
void SunShareAddQuad(std::vector<float>* out, const maVector3D& a, const maVector3D& e, const maVector3D& f)
{
    const maVector3D b(a.x + e.x, a.y + e.y, a.z + e.z);
    const maVector3D c(b.x + f.x, b.y + f.y, b.z + f.z), d(a.x + f.x, a.y + f.y, a.z + f.z);
    for (const maVector3D* v : {&a, &b, &c, &a, &c, &d, &a, &c, &b, &a, &d, &c})
        out->insert(out->end(), {v->x, v->y, v->z});
}
} // namespace

// The ground under a sun 20 degrees high casts into the map and receives from it. With the split's
// depth bias and normal offsets it takes the full sun everywhere; with both at 0 its own depth,
// read a texel away, shades it in stripes (acne). A box top 10 m up still shades the ground with
// the bias, fully in the middle of its shadow and only in part along its edges (the filtered test).
TEST(SlDeferredShadingGL, TheReceiversBiasKeepsTheLowSunsGroundFreeOfAcneAndStillShadowedUnderACaster)
{
    SunShareScene scene;
    PM_SKIP_WITHOUT_GL(scene.control.Get() != nullptr);
    ASSERT_NE(scene.depthShader, nullptr);
    ASSERT_NE(scene.receiver, nullptr);
    std::vector<float> box;
    DeferredAddQuad(&box, -5.0f, 5.0f, 0.0f, 30.0f, 10.0f);
    const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const struct
    {
        const char* name;
        bool biased;
        bool withBox;
    } cases[] = {{"biased ground", true, false}, {"unbiased ground", false, false}, {"biased box", true, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        slSceneShadow shadow{slSceneShadowSettings()};
        shadow.SetDisabled(false);
        ASSERT_NE(shadow.GetShadowMap(), nullptr);
        if (!c.biased)
        {
            shadow.SetNormalOffsets(none);
            shadow.Frustum().zBias[0] = shadow.Frustum().zBias[1] = 0.0f;
        }
        const ShareCounts counts = CountShares(scene.Render(shadow, c.withBox ? box : std::vector<float>(), {}));
        ASSERT_GT(counts.ground, int(SunShareScene::kSize * SunShareScene::kSize / 2));
        if (!c.biased)
        {
            EXPECT_GT(counts.shaded, counts.ground / 4) << "acne";
            continue;
        }
        if (!c.withBox)
        {
            EXPECT_EQ(counts.shaded, 0);
            continue;
        }
        EXPECT_GT(counts.dark, 20);
        EXPECT_GT(counts.shaded, counts.dark) << "a soft edge";
        EXPECT_LT(counts.shaded, counts.ground / 2);
    }
}

// A quad 20 m up, edge-on to the sun (spanned by the sun's direction and the z axis), covers no
// texel's centre of the map when drawn filled: alone it casts nothing. Drawn by its edges as well
// (the small casters' outline pass) it writes the line it makes in the map, and the ground below
// takes its shadow.
TEST(SlDeferredShadingGL, ACasterEdgeOnToTheSunCastsOnlyWithItsOutlinePass)
{
    SunShareScene scene;
    PM_SKIP_WITHOUT_GL(scene.control.Get() != nullptr);
    ASSERT_NE(scene.depthShader, nullptr);
    ASSERT_NE(scene.receiver, nullptr);
    std::vector<float> edgeOn;
    const maVector3D sunward(-3.0f * std::cos(0.349f), -3.0f * std::sin(0.349f), 0.0f);
    SunShareAddQuad(&edgeOn, maVector3D(0.0f, 20.0f, 5.0f), sunward, maVector3D(0.0f, 0.0f, 20.0f));
    for (const bool outlined : {false, true})
    {
        SCOPED_TRACE(outlined ? "outlined" : "filled only");
        slSceneShadow shadow{slSceneShadowSettings()};
        shadow.SetDisabled(false);
        ASSERT_NE(shadow.GetShadowMap(), nullptr);
        const std::vector<float> none;
        const ShareCounts counts =
            CountShares(scene.Render(shadow, outlined ? none : edgeOn, outlined ? edgeOn : none));
        ASSERT_GT(counts.ground, int(SunShareScene::kSize * SunShareScene::kSize / 2));
        if (outlined)
            EXPECT_GT(counts.shaded, 5);
        else
            EXPECT_EQ(counts.shaded, 0);
    }
}

namespace
{
// The box x -20..20, y 0..10, z 0..40 on the ground, five faces, both windings, each vertex its
// position followed by the floats of extra.
std::vector<float> ReceiverBox(const std::vector<float>& extra)
{
    std::vector<float> faces;
    SunShareAddQuad(&faces, maVector3D(-20, 10, 0), maVector3D(40, 0, 0), maVector3D(0, 0, 40));
    SunShareAddQuad(&faces, maVector3D(-20, 0, 0), maVector3D(40, 0, 0), maVector3D(0, 10, 0));
    SunShareAddQuad(&faces, maVector3D(-20, 0, 40), maVector3D(40, 0, 0), maVector3D(0, 10, 0));
    SunShareAddQuad(&faces, maVector3D(20, 0, 0), maVector3D(0, 0, 40), maVector3D(0, 10, 0));
    SunShareAddQuad(&faces, maVector3D(-20, 0, 0), maVector3D(0, 0, 40), maVector3D(0, 10, 0));
    std::vector<float> out;
    for (size_t i = 0; i < faces.size(); i += 3)
    {
        out.insert(out.end(), faces.begin() + std::ptrdiff_t(i), faces.begin() + std::ptrdiff_t(i) + 3);
        out.insert(out.end(), extra.begin(), extra.end());
    }
    return out;
}

// The shaders a landmark and a city building are drawn with, and the terrain's deferred variant,
// with the files they include.
void WriteReceiverShaders(const pmTestFiles& files)
{
    for (const char* name :
         {"sl_sceneshadowlit.glsl", "landmarks_vertex.glsl", "landmarks_diffuse.glsl", "landmarks_diffnormspec.shader.w32",
          "landmarks_diffnormspec1alight.shader.w32", "landmarks_diffnormspec2alight.shader.w32",
          "landmarks_diffnormspec_fogged.shader.w32", "sl_cityscape.glsl", "sl_cityscapemodel.glsl",
          "sl_cityscapefirelight.glsl", "sl_cityscapearealight.glsl", "sl_cityscapespec.shader.w32",
          "sl_cityscapespecd.shader.w32", "sl_cityscapespec_undamaged.shader.w32",
          "sl_cityscapespec_undamagedd.shader.w32", "sl_cityscapespecalight.shader.w32",
          "sl_cityscapespec_undamagedalight.shader.w32", "sl_cityscapeimpostor.glsl", "sl_cityscapeimpostorlit.glsl",
          "sl_cityscapeimpostor.shader.w32", "sl_cityscapeimpostord.shader.w32",
          "sl_cityscapeimpostoralight.shader.w32", "landmarks_reflection.shader.w32",
          "sl_terrain.glsl", "terrainubershader.cgfxh", "staticuntextureddeferred.shader.w32",
          "staticuntextured.shader.w32"})
        files.Write(std::string("shaders/") + name, pmTestFiles::SourceData(std::string("wads/startup/gdata/shaders/") + name));
}

// The scene with the receivers' shaders written and the common symbols (the world and view
// matrices those shaders read) started while it lives.
struct ReceiverScene : SunShareScene
{
    ReceiverScene()
    {
        if (control.Get() == nullptr)
            return;
        WriteReceiverShaders(files);
        pmCommonShaderSymbols_Startup();
    }
    ~ReceiverScene()
    {
        if (control.Get() != nullptr)
            pmCommonShaderSymbols_Shutdown();
    }
};

// The four-target G-buffer as the terrain's deferred variants write it: diffuse, specular, normal
// and view depth (cleared to 0, alpha included), and a depth-stencil target, seen by the camera.
struct TerrainGBuffer : pmTestOffscreenViewport
{
    explicit TerrainGBuffer(pmViewport* camera)
        : pmTestOffscreenViewport(pmTestTargetParameters(SunShareScene::kSize, SunShareScene::kSize,
                                                         {pmTextureFormat(11), pmTextureFormat(11), pmTextureFormat(11),
                                                          pmTextureFormat(18)},
                                                         pmTextureFormat(21)),
                                  camera)
    {
        if (viewport != nullptr)
            pmViewport_SetClearColor(viewport, 0.0f, 0.0f, 0.0f, 0.0f);
    }
};

void SetReceiverLighting(float ambient, float sun)
{
    pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_pmAmbientColor"), ambient, ambient, ambient, 0.0f);
    pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_pmLightColor0"), sun, sun, sun, 1.0f);
    pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_modelColour"), 1.0f, 1.0f, 1.0f, 1.0f);
    pmShaderSymbolId_SetTexture(pmShaderSymbols_GetId("m_pmDiffuseTexture"), pmTextureDefaults_GetWhite());
}

// The receivers' box under a sun from (1, 1, -1), lit by 0.3 ambient and 0.7 sun: a plate 15 m
// over the top of a box whose footprint starts at (x, z) shades the top's middle, whose core keeps
// the ambient light only, 0.3 / (0.3 + 0.7 cos) of the colour.
struct BoxUnderPlateScene : ReceiverScene
{
    BoxUnderPlateScene() { sunward = maVector3D(-0.57735f, -0.57735f, 0.57735f); }
    static std::vector<float> Plate(float x = -20.0f, float z = 0.0f)
    {
        std::vector<float> plate;
        DeferredAddQuad(&plate, x + 30.0f, x + 40.0f, z, z + 10.0f, 25.0f);
        return plate;
    }
    static constexpr float kCosine = 0.57735f;
    static constexpr int kCore = int(255.0f * 0.3f / (0.3f + 0.7f * kCosine) + 0.5f);
};
} // namespace

// A white box drawn by every landmark and city building shader that receives, under a sun from (1, 1, -1), a plate
// 15 m over its top (beside the box, not itself drawn) shading the top's middle. Without the plate
// every pixel of the box keeps its full colour (no acne on the top or the sunlit wall); with it the
// top shows a shadow whose core keeps the ambient light only: 0.3 / (0.3 + 0.7 cos) of the colour.
TEST(SlDeferredShadingGL, LandmarksAndCityBuildingsTakeTheSunOffWhatACasterShadesAndNothingBesideIt)
{
    BoxUnderPlateScene scene;
    PM_SKIP_WITHOUT_GL(scene.control.Get() != nullptr);
    ASSERT_NE(scene.depthShader, nullptr);
    twLogCapture log;
    const std::vector<float> plate = BoxUnderPlateScene::Plate();
    // The city's placement codes: no turn (sine 0, cosine 1) and no scaling.
    const std::vector<float> codes = {0.5f, 1.0f, 0.5f, 0.5f};
    pmVertexComponent cityComponents[2] = {pmVertexComponent_Make(pmVertexUsage_Position, 0, 0, 3),
                                           pmVertexComponent_Make(pmVertexUsage_TexCoords0 + 4, 0, 0, 4)};
    pmVertexDecl* cityDecl = pmVertexDecl_Create(cityComponents, 2, false);
    const struct
    {
        const char* shader;
        bool city;
    } receivers[] = {{"LandMarks_DiffNormSpec", false},        {"LandMarks_DiffNormSpec1ALight", false},
                     {"LandMarks_DiffNormSpec2Alight", false},  {"LandMarks_DiffNormSpec_Fogged", false},
                     {"SL_CityScapeSpec", true},                {"SL_CityScapeSpecD", true},
                     {"SL_CityScapeSpec_Undamaged", true},      {"SL_CityScapeSpec_UndamagedD", true},
                     {"SL_CityScapeSpecALight", true},          {"SL_CityScapeSpec_UndamagedALight", true}};
    const int core = BoxUnderPlateScene::kCore;
    for (const auto& r : receivers)
    {
        pmShader* shader = pmShader_Load(r.shader);
        ASSERT_NE(shader, nullptr) << r.shader << log.Text();
        for (const bool shaded : {false, true})
        {
            SCOPED_TRACE(testing::Message() << r.shader << (shaded ? " under the plate" : " alone"));
            slSceneShadow shadow{slSceneShadowSettings()};
            shadow.SetDisabled(false);
            ASSERT_NE(shadow.GetShadowMap(), nullptr);
            const std::vector<float> box = ReceiverBox(r.city ? codes : std::vector<float>());
            const std::vector<float> boxPositions = ReceiverBox({});
            std::vector<float> casters = boxPositions;
            if (shaded)
                casters.insert(casters.end(), plate.begin(), plate.end());
            scene.DrawMap(shadow, casters, {});
            SetReceiverLighting(0.3f, 0.7f);
            const std::vector<int> reds = SunShareScene::Reds(scene.DrawReceivers([&] {
                SunShareScene::Draw(shader, r.city ? cityDecl : scene.decl, box, r.city ? 7u : 3u);
            }));
            int drawn = 0, shadedPixels = 0, darkest = 255;
            for (int red : reds)
                if (red >= 0)
                {
                    ++drawn;
                    shadedPixels += red < 250 ? 1 : 0;
                    darkest = std::min(darkest, red);
                }
            std::printf("%s: %d box pixels, %d shaded, darkest %d\n", r.shader, drawn, shadedPixels, darkest);
            ASSERT_GT(drawn, 300);
            if (!shaded)
            {
                EXPECT_EQ(shadedPixels, 0) << "acne";
                continue;
            }
            EXPECT_GT(shadedPixels, 15);
            EXPECT_LT(shadedPixels, drawn / 4);
            EXPECT_NEAR(darkest, core, 6) << "the ambient light stays";
        }
        pmShader_Destroy(shader);
    }
    pmShaderSymbolId_SetTexture(pmShaderSymbols_GetId("m_pmDiffuseTexture"), nullptr);
    pmVertexDecl_Destroy(cityDecl);
    EXPECT_EQ(log.Text().find("Failed"), std::string::npos) << log.Text();
}

// The landmarks mirrored in the water take the sun off where the scene shadow falls on the
// landmark itself: the box under the plate drawn by the reflection's shader, mirrored about the
// ground (the water's plane) and seen from the camera's mirror image below it, shows the roof's
// shadow as the landmark's own shader shows it from above (the same count of shaded pixels, as
// dark), and nothing shaded without the plate. The shadow read at the mirrored point itself (under
// the ground, its normal turned down) shades the whole face or nothing of it.
TEST(SlDeferredShadingGL, LandmarksMirroredInTheWaterTakeTheShadowWhereTheLandmarkStands)
{
    BoxUnderPlateScene scene;
    PM_SKIP_WITHOUT_GL(scene.control.Get() != nullptr);
    ASSERT_NE(scene.depthShader, nullptr);
    twLogCapture log;
    pmShader* landmark = pmShader_Load("LandMarks_DiffNormSpec");
    pmShader* reflection = pmShader_Load("LandMarks_Reflection");
    ASSERT_NE(landmark, nullptr) << log.Text();
    ASSERT_NE(reflection, nullptr) << log.Text();
    pmViewport* below = DeferredGroundCamera();
    maMatrix4x4 belowMatrix;
    maMatrix4x4_MakeOrientation(&belowMatrix, maVector3D(0.0f, -50.0f, -60.0f), maVector3D(0.0f, 0.5f, 1.0f),
                                maVector3D(0.0f, 1.0f, 0.0f));
    maMatrix4x4_Orthonormalise(&belowMatrix);
    pmViewport_SetCameraMatrix(below, belowMatrix);
    pmViewport_SetClearColor(below, 0.0f, 0.0f, 1.0f, 1.0f);
    maMatrix4x4 mirror = maMatrix4x4_Identity;
    mirror.m[1][1] = -1.0f;
    const std::vector<float> plate = BoxUnderPlateScene::Plate();
    const std::vector<float> box = ReceiverBox({});
    const int core = BoxUnderPlateScene::kCore;
    struct Counts
    {
        int drawn = 0, shaded = 0, darkest = 255;
    };
    const auto render = [&](bool shaded, bool mirrored) {
        slSceneShadow shadow{slSceneShadowSettings()};
        shadow.SetDisabled(false);
        EXPECT_NE(shadow.GetShadowMap(), nullptr);
        std::vector<float> casters = box;
        if (shaded)
            casters.insert(casters.end(), plate.begin(), plate.end());
        scene.DrawMap(shadow, casters, {});
        SetReceiverLighting(0.3f, 0.7f);
        const std::vector<int> reds = SunShareScene::Reds(scene.DrawReceivers(
            [&] {
                if (!mirrored)
                {
                    SunShareScene::Draw(landmark, scene.decl, box);
                    return;
                }
                pmMatrixStack_PushPreMultiplyMatrix(mirror);
                slSceneShadow_SetReceiversMirrored(true, 0.0f);
                SunShareScene::Draw(reflection, scene.decl, box);
                slSceneShadow_SetReceiversMirrored(false, 0.0f);
                pmMatrixStack_PopMatrix();
            },
            mirrored ? below : nullptr));
        Counts counts;
        for (int red : reds)
            if (red >= 0)
            {
                ++counts.drawn;
                counts.shaded += red < 250 ? 1 : 0;
                counts.darkest = std::min(counts.darkest, red);
            }
        std::printf("%s%s: %d box pixels, %d shaded, darkest %d\n", mirrored ? "mirrored" : "landmark",
                    shaded ? " under the plate" : " alone", counts.drawn, counts.shaded, counts.darkest);
        return counts;
    };
    const Counts alone = render(false, true);
    ASSERT_GT(alone.drawn, 300);
    EXPECT_EQ(alone.shaded, 0) << "acne";
    const Counts landmarkShaded = render(true, false);
    const Counts mirroredShaded = render(true, true);
    ASSERT_GT(landmarkShaded.shaded, 15);
    EXPECT_NEAR(mirroredShaded.drawn, landmarkShaded.drawn, landmarkShaded.drawn / 10);
    EXPECT_NEAR(mirroredShaded.shaded, landmarkShaded.shaded, 2 + landmarkShaded.shaded / 10);
    EXPECT_NEAR(mirroredShaded.darkest, core, 6) << "the ambient light stays";
    pmViewport_Destroy(below);
    pmShader_Destroy(reflection);
    pmShader_Destroy(landmark);
    pmShaderSymbolId_SetTexture(pmShaderSymbols_GetId("m_pmDiffuseTexture"), nullptr);
    EXPECT_EQ(log.Text().find("Failed"), std::string::npos) << log.Text();
}

namespace
{
// A city building's impostor as the impostor pass draws one instance: the sprite's quad (corner x,
// y and texture u, v), the placement (texture coordinates 3) and its turn and scale codes (4).
std::vector<float> ImpostorQuad(const maVector3D& placement, const std::vector<float>& codes)
{
    const float corners[4][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {1, -1, 1, 1}, {-1, -1, 0, 1}};
    std::vector<float> out;
    for (const int corner : {0, 1, 2, 0, 2, 3})
    {
        out.insert(out.end(), corners[corner], corners[corner] + 4);
        out.insert(out.end(), {placement.x, placement.y, placement.z, 1.0f});
        out.insert(out.end(), codes.begin(), codes.end());
    }
    return out;
}
} // namespace

// The box of the building test above seen as its impostor: a picture on a camera-facing quad
// through the box's middle, the sprite as wide and high as the box. Where the picture covers the
// box, each impostor shader gives the pixel the building model gives it (so the shadow stays as
// the model turns into its impostor): no shade alone, and under the plate the same shaded
// pixels, as dark, as the model's. Both the box as placed and turned a quarter about y.
TEST(SlDeferredShadingGL, CityImpostorsTakeTheSceneShadowWhereTheirBuildingModelTakesIt)
{
    BoxUnderPlateScene scene;
    PM_SKIP_WITHOUT_GL(scene.control.Get() != nullptr);
    ASSERT_NE(scene.depthShader, nullptr);
    twLogCapture log;
    pmVertexComponent modelComponents[3] = {pmVertexComponent_Make(pmVertexUsage_Position, 0, 0, 3),
                                            pmVertexComponent_Make(pmVertexUsage_TexCoords0 + 3, 0, 0, 4),
                                            pmVertexComponent_Make(pmVertexUsage_TexCoords0 + 4, 0, 0, 4)};
    pmVertexDecl* modelDecl = pmVertexDecl_Create(modelComponents, 3, false);
    pmVertexComponent impostorComponents[3] = {pmVertexComponent_Make(pmVertexUsage_Position, 0, 0, 4),
                                               pmVertexComponent_Make(pmVertexUsage_TexCoords0 + 3, 0, 0, 4),
                                               pmVertexComponent_Make(pmVertexUsage_TexCoords0 + 4, 0, 0, 4)};
    pmVertexDecl* impostorDecl = pmVertexDecl_Create(impostorComponents, 3, false);
    pmShader* model = pmShader_Load("SL_CityScapeSpec");
    ASSERT_NE(model, nullptr) << log.Text();
    // The sprite of the box x -20..20, y 0..10, z 0..40 about a placement at its footprint's middle
    // (the building model's vertices are the box less that placement); never faded.
    const auto setSprite = [] {
        pmShaderSymbolId_SetVector3D(pmShaderSymbols_GetId("g_slCityScapeImpostorOffsetToSpriteCenter"), 0.0f, 5.0f, 0.0f);
        pmShaderSymbolId_SetVector2D(pmShaderSymbols_GetId("g_slCityScapeImpostorHalfSpriteSize"), 20.0f, 5.0f);
        pmShaderSymbolId_SetFloat(pmShaderSymbols_GetId("g_slCityScapeImpostorFadeOutNear"), 1e6f);
        pmShaderSymbolId_SetFloat(pmShaderSymbols_GetId("g_slCityScapeImpostorFovScalar"), 1.0f);
        pmShaderSymbolId_SetFloat(pmShaderSymbols_GetId("g_impostorColorFactor"), 1.0f);
    };
    const struct
    {
        const char* name;
        std::vector<float> codes; // sine, cosine, x and z scale codes
        maVector3D placement;
    } placements[] = {{"as placed", {0.5f, 1.0f, 0.5f, 0.5f}, maVector3D(0.0f, 0.0f, 20.0f)},
                      {"turned 30 degrees and stretched", {0.75f, 0.9330127f, 1.0f, 0.0f}, maVector3D(10.0f, 0.0f, 20.0f)}};
    for (const auto& p : placements)
    {
        // The model's box about the placement (its footprint's middle), and the box in the world
        // as the codes turn and scale it (the city's model vertex stage).
        const std::vector<float> box = ReceiverBox({});
        std::vector<float> modelVertices, casters;
        const float sine = 2.0f * p.codes[0] - 1.0f, cosine = 2.0f * p.codes[1] - 1.0f;
        const float scaleX = 1.0f + 0.1f * (2.0f * p.codes[2] - 1.0f), scaleZ = 1.0f + 0.1f * (2.0f * p.codes[3] - 1.0f);
        for (size_t i = 0; i < box.size(); i += 3)
        {
            const float x = box[i], y = box[i + 1], z = box[i + 2] - 20.0f;
            modelVertices.insert(modelVertices.end(), {x, y, z, p.placement.x, p.placement.y, p.placement.z, 1.0f});
            modelVertices.insert(modelVertices.end(), p.codes.begin(), p.codes.end());
            const float sx = scaleX * x, sz = scaleZ * z;
            casters.insert(casters.end(),
                           {cosine * sx - sine * sz + p.placement.x, y, cosine * sz + sine * sx + p.placement.z});
        }
        // The sun along (-1, -1, 1) takes the plate's shadow 15 m down onto the top's middle.
        const std::vector<float> plate = BoxUnderPlateScene::Plate(p.placement.x - 20.0f, p.placement.z - 20.0f);
        for (const char* impostorName : {"SL_CityScapeImpostor", "SL_CityScapeImpostorD", "SL_CityScapeImpostorALight"})
        {
            pmShader* impostor = pmShader_Load(impostorName);
            ASSERT_NE(impostor, nullptr) << impostorName << log.Text();
            for (const bool shaded : {false, true})
            {
                SCOPED_TRACE(testing::Message() << impostorName << ", " << p.name << (shaded ? ", under the plate" : ", alone"));
                std::vector<float> all = casters;
                if (shaded)
                    all.insert(all.end(), plate.begin(), plate.end());
                const auto draw = [&](const std::function<void()>& receiver) {
                    slSceneShadow shadow{slSceneShadowSettings()};
                    shadow.SetDisabled(false);
                    EXPECT_NE(shadow.GetShadowMap(), nullptr);
                    scene.DrawMap(shadow, all, {});
                    SetReceiverLighting(0.3f, 0.7f);
                    setSprite();
                    return SunShareScene::Reds(scene.DrawReceivers(receiver));
                };
                const std::vector<int> modelReds = draw([&] { SunShareScene::Draw(model, modelDecl, modelVertices, 11u); });
                const std::vector<int> impostorReds = draw(
                    [&] { SunShareScene::Draw(impostor, impostorDecl, ImpostorQuad(p.placement, p.codes), 12u); });
                int both = 0, differing = 0, shadedModel = 0, shadedImpostor = 0, darkest = 255;
                for (size_t i = 0; i < modelReds.size(); ++i)
                {
                    if (modelReds[i] < 0 || impostorReds[i] < 0)
                        continue;
                    ++both;
                    differing += std::abs(modelReds[i] - impostorReds[i]) > 8 ? 1 : 0;
                    shadedModel += modelReds[i] < 250 ? 1 : 0;
                    shadedImpostor += impostorReds[i] < 250 ? 1 : 0;
                    darkest = std::min(darkest, impostorReds[i]);
                }
                std::printf("%s, %s%s: %d pixels of both, %d differ, shaded %d (model %d), darkest %d\n", impostorName,
                            p.name, shaded ? " shaded" : "", both, differing, shadedImpostor, shadedModel, darkest);
                ASSERT_GT(both, 100);
                EXPECT_LE(differing, both / 50) << "the impostor's pixels are the model's";
                if (!shaded)
                {
                    EXPECT_EQ(shadedImpostor, 0) << "acne";
                    continue;
                }
                EXPECT_GT(shadedModel, 15);
                EXPECT_NEAR(shadedImpostor, shadedModel, 2 + shadedModel / 10);
                EXPECT_LT(darkest, 160) << "the sun taken off";
            }
            pmShader_Destroy(impostor);
        }
    }
    pmShader_Destroy(model);
    pmShaderSymbolId_SetTexture(pmShaderSymbols_GetId("m_pmDiffuseTexture"), nullptr);
    pmVertexDecl_Destroy(impostorDecl);
    pmVertexDecl_Destroy(modelDecl);
    EXPECT_EQ(log.Text().find("Failed"), std::string::npos) << log.Text();
}

// The terrain's deferred variant writes the albedo and the normal into the G-buffer's first two
// targets and the sun's share the scene shadow leaves each point into the normal's alpha: the full
// share on the low sun's ground alone (no acne), a dark core and a soft edge under a box top 10 m up.
TEST(SlDeferredShadingGL, TheTerrainsDeferredVariantCarriesTheSunShareInTheNormalTargetsAlpha)
{
    ReceiverScene scene;
    PM_SKIP_WITHOUT_GL(scene.control.Get() != nullptr);
    ASSERT_NE(scene.depthShader, nullptr);
    twLogCapture log;
    pmShader* terrain = pmShader_Load("StaticUntexturedDeferred");
    ASSERT_NE(terrain, nullptr) << log.Text();

    constexpr uint32_t size = SunShareScene::kSize;
    const TerrainGBuffer gbuffer(scene.camera);
    ASSERT_TRUE(gbuffer.Complete());

    std::vector<float> box;
    DeferredAddQuad(&box, -5.0f, 5.0f, 0.0f, 30.0f, 10.0f);
    for (const bool withBox : {false, true})
    {
        SCOPED_TRACE(withBox ? "under a box top" : "the ground alone");
        slSceneShadow shadow{slSceneShadowSettings()};
        shadow.SetDisabled(false);
        ASSERT_NE(shadow.GetShadowMap(), nullptr);
        scene.DrawMap(shadow, withBox ? box : std::vector<float>(), {});
        scene.DrawReceivers([&] { SunShareScene::Draw(terrain, scene.decl, SunShareScene::Ground()); }, gbuffer.viewport);
        // The normal target, the third (after the diffuse and the specular).
        std::vector<uint8_t> texels(size_t(size) * size * 4, 0);
        ASSERT_TRUE(gbuffer.Read(2, texels.data(), texels.size()));
        ShareCounts counts;
        for (size_t i = 0; i < texels.size(); i += 4)
        {
            // Drawn ground: its normal points up (the packed y near 1); the cleared sky is 0.
            const uint8_t up = texels[i + 1];
            const int share = texels[i + 3];
            if (up < 200)
                continue;
            ++counts.ground;
            counts.shaded += share < 250 ? 1 : 0;
            counts.dark += share < 64 ? 1 : 0;
        }
        ASSERT_GT(counts.ground, int(size * size / 2));
        if (!withBox)
        {
            EXPECT_EQ(counts.shaded, 0) << "acne";
            continue;
        }
        EXPECT_GT(counts.dark, 20);
        EXPECT_GT(counts.shaded, counts.dark) << "a soft edge";
        EXPECT_LT(counts.shaded, counts.ground / 2);
    }
    pmShader_Destroy(terrain);
    EXPECT_EQ(log.Text().find("Failed"), std::string::npos) << log.Text();
}

// The sun pass over the terrain's deferred G-buffer gives the forward variant's picture: the ground,
// a box top 10 m up shading it and a ramp turned to the sun, under the low sun with the same
// ambient and sun colours, within the normal's 8-bit packing, with and without the level's global
// fog over it (the pass fogs by the G-buffer's view depth, as the forward ground fogs by its own),
// and the view depth goes on into the second target. Without a directional light in the list the
// pass draws nothing and the target keeps its clear colour.
TEST(SlDeferredShadingGL, TheSunPassOverTheTerrainsGBufferMatchesTheForwardTerrain)
{
    ReceiverScene scene;
    PM_SKIP_WITHOUT_GL(scene.control.Get() != nullptr);
    ASSERT_NE(scene.depthShader, nullptr);
    pmDrawImmediateVertices_Startup(4096);
    pmImmediate2D_Startup();
    twLogCapture log;
    slDeferredEffectRenderResources::Startup();
    ASSERT_NE(slDeferredEffectRenderResources::GetSunLightShader(), nullptr) << log.Text();
    pmShader* forward = pmShader_Load("StaticUntextured");
    pmShader* deferred = pmShader_Load("StaticUntexturedDeferred");
    ASSERT_NE(forward, nullptr) << log.Text();
    ASSERT_NE(deferred, nullptr) << log.Text();

    constexpr uint32_t size = SunShareScene::kSize;
    const TerrainGBuffer gbuffer(scene.camera);
    ASSERT_TRUE(gbuffer.Complete());
    // The scene's colour and view depth, as the frame's render buffer holds them.
    pmTestOffscreenViewport lit(pmTestTargetParameters(size, size, {pmTextureFormat(11), pmTextureFormat(18)},
                                                       pmTextureFormat(21)),
                                scene.camera);
    ASSERT_NE(lit.viewport, nullptr);
    pmViewport_SetClearColor(lit.viewport, 0.0f, 0.0f, 1.0f, 1.0f);

    std::vector<float> box, receivers = SunShareScene::Ground();
    DeferredAddQuad(&box, -5.0f, 5.0f, 0.0f, 30.0f, 10.0f);
    SunShareAddQuad(&receivers, maVector3D(20.0f, 0.0f, 0.0f), maVector3D(0.0f, 0.0f, 30.0f), maVector3D(-20.0f, 15.0f, 0.0f));
    receivers.insert(receivers.end(), box.begin(), box.end());
    const float ambient = 0.25f, sun = 0.8f;
    SetReceiverLighting(ambient, sun);
    const maMatrix4x4& view = pmViewport_GetViewMatrix(scene.camera);
    const maVector3D& d = scene.sunward;
    pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_pmLightDirection_ViewSpace"),
                                 d.x * view.m[0][0] + d.y * view.m[1][0] + d.z * view.m[2][0],
                                 d.x * view.m[0][1] + d.y * view.m[1][1] + d.z * view.m[2][1],
                                 d.x * view.m[0][2] + d.y * view.m[1][2] + d.z * view.m[2][2], 0.0f);

    // The sun pass into the scene's targets, cleared to the forward picture's sky.
    const auto sunPass = [&](slDeferredLightManager& lights, int32_t* drawn, std::vector<float>* depths) {
        EXPECT_EQ(pmRenderControl_BeginRender(), 1);
        pmViewport_BeginRender(lit.viewport, pmClear_All, 1.0f, 0);
        *drawn = lights.DrawSunLight(gbuffer.colours[0], gbuffer.colours[2], gbuffer.colours[3]);
        pmViewport_EndRender(lit.viewport);
        pmRenderControl_EndRender();
        pmRenderControl_Present();
        std::vector<uint8_t> rgba(size_t(size) * size * 4, 0);
        // The target's texels read as blue, green, red, alpha.
        EXPECT_TRUE(lit.Read(0, rgba.data(), rgba.size()));
        for (size_t i = 0; i < rgba.size(); i += 4)
            std::swap(rgba[i], rgba[i + 2]);
        if (depths != nullptr)
        {
            depths->assign(size_t(size) * size, -1.0f);
            EXPECT_TRUE(lit.Read(1, depths->data(), depths->size() * sizeof(float)));
        }
        return rgba;
    };
    slDeferredLightManager lights(4);
    slLightDescription point;
    slLightDescription_MakePoint(&point, maMatrix4x4_Identity, maVector3D(1.0f, 1.0f, 1.0f), maVector3D(0.0f, 0.0f, 0.0f), 10.0f, 10.0f);
    lights.AddLight(point);
    slLightDescription sunLight;
    slLightDescription_MakeDirectional(&sunLight, scene.sunward, maVector3D(ambient, ambient, ambient),
                                       maVector3D(ambient, ambient, ambient), maVector3D(sun, sun, sun),
                                       maVector3D(0.0f, 0.0f, 0.0f));

    const struct
    {
        const char* name;
        float colour[4];
        float range[4];
    } fogs[] = {
        {"no fog", {0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}},
        // A third of the colour gone into the grey fog about 100 m out.
        {"global fog", {0.6f, 0.6f, 0.7f, 1.0f}, {1.0f, 0.0f, 0.004f, 0.0f}},
    };
    std::vector<uint8_t> unfogged;
    for (const auto& fog : fogs)
    {
        SCOPED_TRACE(fog.name);
        const pmShaderSymbolId colourId = pmShaderSymbols_GetId("g_pmFogColor");
        const pmShaderSymbolId rangeId = pmShaderSymbols_GetId("g_pmFogGlobalRange");
        pmShaderSymbolId_SetVector4D(colourId, fog.colour[0], fog.colour[1], fog.colour[2], fog.colour[3]);
        pmShaderSymbolId_SetVector4D(rangeId, fog.range[0], fog.range[1], fog.range[2], fog.range[3]);
        slSceneShadow shadow{slSceneShadowSettings()};
        shadow.SetDisabled(false);
        ASSERT_NE(shadow.GetShadowMap(), nullptr);
        scene.DrawMap(shadow, box, {});
        const std::vector<uint8_t> forwardPicture =
            scene.DrawReceivers([&] { SunShareScene::Draw(forward, scene.decl, receivers); });
        scene.DrawMap(shadow, box, {});
        scene.DrawReceivers([&] { SunShareScene::Draw(deferred, scene.decl, receivers); }, gbuffer.viewport);
        std::vector<float> storedDepths(size_t(size) * size, -1.0f);
        ASSERT_TRUE(gbuffer.Read(3, storedDepths.data(), storedDepths.size() * sizeof(float)));

        int32_t drawn = -1;
        if (unfogged.empty())
        {
            slDeferredLightManager pointOnly(4);
            pointOnly.AddLight(point);
            const std::vector<uint8_t> unlit = sunPass(pointOnly, &drawn, nullptr);
            EXPECT_EQ(drawn, 0) << "no directional light";
            for (size_t i = 0; i < unlit.size(); i += 4)
                ASSERT_TRUE(unlit[i] == 0 && unlit[i + 1] == 0 && unlit[i + 2] == 255)
                    << "pixel " << i / 4 << ": " << int(unlit[i]) << " " << int(unlit[i + 1]) << " " << int(unlit[i + 2]);
            lights.AddLight(sunLight);
        }
        std::vector<float> passDepths;
        const std::vector<uint8_t> relit = sunPass(lights, &drawn, &passDepths);
        EXPECT_EQ(drawn, 1);
        // The green of the sunlit flat ground (its albedo's 0.42, the sun 20 degrees high).
        const float sunlitGreen = 255.0f * 0.42f * (ambient + sun * std::sin(0.349f));
        int ground = 0, shaded = 0, worst = 0, fogged = 0, depthsMissed = 0;
        std::vector<int> greens;
        for (size_t i = 0; i < forwardPicture.size(); i += 4)
        {
            if (forwardPicture[i + 2] == 255 && forwardPicture[i] == 0)
            {
                EXPECT_TRUE(relit[i + 2] == 255 && relit[i] == 0) << "sky at pixel " << i / 4;
                continue;
            }
            ++ground;
            for (int ch = 0; ch < 3; ++ch)
                worst = std::max(worst, std::abs(int(forwardPicture[i + ch]) - int(relit[i + ch])));
            shaded += forwardPicture[i + 1] < 0.8f * sunlitGreen ? 1 : 0;
            greens.push_back(forwardPicture[i + 1]);
            if (!unfogged.empty())
                fogged += std::abs(int(unfogged[i]) - int(relit[i])) > 20 ? 1 : 0;
            depthsMissed += storedDepths[i / 4] > 1.0f && passDepths[i / 4] == storedDepths[i / 4] ? 0 : 1;
        }
        std::sort(greens.begin(), greens.end());
        std::printf("%s: %d drawn pixels, %d shaded, %d fogged, greens %d..%d, largest difference %d\n", fog.name,
                    ground, shaded, fogged, greens.empty() ? -1 : greens.front(), greens.empty() ? -1 : greens.back(),
                    worst);
        ASSERT_GT(ground, int(size * size / 2));
        if (unfogged.empty())
        {
            EXPECT_GT(shaded, 10) << "the box top's shadow is in the picture";
            EXPECT_GT(greens.back() - greens.front(), 30) << "the ramp, the ground and the shadow differ";
        }
        EXPECT_LE(worst, 3);
        EXPECT_EQ(depthsMissed, 0) << "the view depth goes into the second target";
        if (unfogged.empty())
            unfogged = relit;
        else
            EXPECT_GT(fogged, ground / 2) << "the fog is in the picture";
    }

    pmShader_Destroy(deferred);
    pmShader_Destroy(forward);
    slDeferredEffectRenderResources::Shutdown();
    pmImmediate2D_Shutdown();
    pmDrawImmediateVertices_Shutdown();
    pmShaderSymbolId_SetTexture(pmShaderSymbols_GetId("m_pmDiffuseTexture"), nullptr);
    EXPECT_EQ(log.Text().find("Failed"), std::string::npos) << log.Text();
}
