// The water's and the sea's passes on llvmpipe (320 x 180, frames kept as PNG files beside the run): a lake and a
// river crossing it over the sea, with the mirrored view of a coloured ceiling, drawn by the water's
// passes, match a plain loop that draws the same surfaces in the colours the constants give. The
// river, drawn first, keeps the pixels the nearer lake overlaps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../../../engine/GraphicsLibrary/Source/PM_TestSupport.h"
#include "GFX_TestDevice.h"
#include "Graphics/Environmental/GFX_EnvironmentSettings.h"
#include "Graphics/Environmental/GFX_Ocean.h"
#include "Graphics/Environmental/GFX_Water.h"
#include "Graphics/Collision/Environmental/GFX_WaterPolygon.h"
#include "Maths/MA_Projection.h"
#include "PM_DDS.h"
#include "PM_Draw.h"
#include "PM_RenderControl.h"
#include "PM_RenderState.h"
#include "PM_RenderTargetPool.h"
#include "PM_Screenshot.h"
#include "PM_Shader.h"
#include "PM_Target.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "PM_VertexBuffer.h"
#include "PM_VertexDecl.h"
#include "PM_Viewport.h"
#include "TX_Tool.h"

namespace
{
constexpr uint32_t kWgWidth = 320;
constexpr uint32_t kWgHeight = 180;

// The water's two reflection targets, the sea's normal map and the copy of the scene, as the
// game's pool holds them.
void WaterTestPool(uint32_t, uint32_t)
{
    static const pmRenderTargetPoolEntry entries[] = {{512, 512, 1, pmTextureFormat(11), 0},
                                                      {512, 512, 1, pmTextureFormat(21), 0},
                                                      {512, 256, 1, pmTextureFormat(11), 0},
                                                      {kWgWidth, kWgHeight, 1, pmTextureFormat(11), 0}};
    pmRenderTargetPool_SetEntries(entries, 4);
}

// An off-screen view of the test's size with one colour target of a format, cleared to a colour.
pmViewport* ClearedView(uint32_t format, float r, float g, float b, float a)
{
    pmTargetParameters params = {};
    params.width = kWgWidth;
    params.height = kWgHeight;
    params.colourCount = 1;
    params.colourFormats[0] = pmTextureFormat(format);
    for (int i = 1; i < 4; ++i)
        params.colourFormats[i] = pmTextureFormat_None;
    params.depthFormat = pmTextureFormat_None;
    pmViewport* viewport = pmViewport_CreateOffscreen(&params);
    pmTarget* target = pmViewport_GetTarget(viewport);
    pmTexture* texture = pmTarget_CreateMatchingColorTexture("water_test_view", target, 0, 1);
    pmTarget_SetColorTexture(target, texture, 0);
    pmTexture_Destroy(texture);
    pmViewport_SetClearColor(viewport, r, g, b, a);
    return viewport;
}

// A lake 200 x 200 at height 2 and a river 40 wide crossing it at height 0 (the lake is nearer
// the camera where they overlap).
const char* const kWgWaterFile = R"(<WaterBodies>
  <BasicRiver Height="0" FlowSpeed="0" MaxVisibleDepth="10">
    <Color r="255" g="0" b="0" a="255"/>
    <ControlPoints>
      <Vector4D X="-300" Y="100" Z="0" W="40"/>
      <Vector4D X="300" Y="100" Z="0" W="40"/>
    </ControlPoints>
  </BasicRiver>
  <WaterBody Height="2" MaxVisibleDepth="10">
    <Color r="0" g="0" b="255" a="128"/>
    <ControlPoints>
      <Vector2D X="-100" Y="0"/><Vector2D X="100" Y="0"/><Vector2D X="100" Y="200"/><Vector2D X="-100" Y="200"/>
    </ControlPoints>
    <ControlPointIndexList>
      <IndexList><Index>0</Index><Index>1</Index><Index>2</Index><Index>3</Index></IndexList>
    </ControlPointIndexList>
  </WaterBody>
</WaterBodies>)";

class GfxWaterGL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pmRenderTargetPool_SetCreationCallback(&WaterTestPool);
        m_gl = std::make_unique<gfxTestGLDevice>(kWgWidth, kWgHeight);
        if (!m_gl->Ready())
            return;
        pmShader_SetLoadHook(pmTestDataShaderHook);
        m_flat = pmShader_Load("landmarks_reflection");
        m_colourId = pmShaderSymbols_GetId("g_modelColour");
        pmVertexComponent position[1] = {pmVertexComponent_Make(pmVertexUsage_Position, 0, 0, 3)};
        m_flatDecl = pmVertexDecl_Create(position, 1, false);
        // Flat maps: the surface's normal stays up and the reflection is not shifted.
        FillNamed("water_normalmap", 0x80, 0x80, 0xFF);
        FillNamed("water_dudvmap", 0x80, 0x80, 0x80);
        // The sea's noise volume as the water's pack holds it.
        {
            const char* root = std::getenv("TW_SOURCE_DIR");
            std::ifstream in(std::string(root != nullptr ? root : ".") + "/data/texpacks/images/water_noisevolume.dds.txt");
            std::stringstream text;
            text << in.rdbuf();
            txDescription volume;
            std::string error;
            std::vector<uint8_t> file;
            ASSERT_TRUE(txTool_Parse(text.str(), &volume, &error)) << error;
            ASSERT_TRUE(txTool_BuildDds(volume, &file, &error)) << error;
            pmTexture* texture = pmTexture_CreateNamed("water_noisevolume");
            pmTexture_LoadFromMemory(texture, file.data(), file.size());
            m_fills.push_back(texture);
        }

        m_viewport = pmViewport_Create();
        pmViewport_SetClearColor(m_viewport, 0.0f, 0.0f, 0.0f, 1.0f);
        maProjection projection{};
        maProjection_FromFieldOfView(&projection,
                                     maFieldOfView{0.9f, float(kWgWidth) / float(kWgHeight), 1.0f, 4000.0f});
        pmViewport_SetProjection(m_viewport, projection);
        LookFrom(maVector3D(0.0f, 250.0f, -150.0f), maVector3D(0.0f, -1.0f, 0.9f));
        gfxWater::SetMainViewport(m_viewport);
        ASSERT_TRUE(m_water.LoadBuffer(kWgWaterFile, std::strlen(kWgWaterFile), "water_gl.xml"));
        ASSERT_EQ(m_water.GetRivers().size(), 1u);
        ASSERT_EQ(m_water.GetWaterBodies().size(), 1u);
    }
    void TearDown() override
    {
        if (m_gl->Ready())
        {
            if (gfxWater::IsStarted())
                gfxWater::Shutdown();
            for (pmTexture* texture : m_fills)
                pmTexture_Destroy(texture);
            pmVertexDecl_Destroy(m_flatDecl);
            pmShader_Destroy(m_flat);
            pmViewport_Destroy(m_viewport);
            pmShader_SetCurrent(nullptr);
            pmShader_SetLoadHook(nullptr);
        }
        gfxWater::SetMainViewport(nullptr);
        gfxWater::SetReflectionsQuality(1);
        m_water.Clear();
        m_gl->Destroy();
        pmRenderTargetPool_SetCreationCallback(nullptr);
    }

    // A named texture filled as the water's pack fills it: a 4 x 4 image of one colour.
    void FillNamed(const char* name, uint8_t r, uint8_t g, uint8_t b)
    {
        std::vector<uint8_t> texels;
        for (int i = 0; i < 16; ++i)
            texels.insert(texels.end(), {b, g, r, 0xFF});
        const pmDdsImage image = {pmD3DFormat_A8R8G8B8, 4, 4, 1, 1, 1, false, false, texels.data(), texels.size()};
        std::vector<uint8_t> file;
        ASSERT_TRUE(pmDds_Write(image, &file));
        pmTexture* texture = pmTexture_CreateNamed(name);
        ASSERT_NE(texture, nullptr);
        pmTexture_LoadFromMemory(texture, file.data(), file.size());
        m_fills.push_back(texture);
    }

    void LookFrom(const maVector3D& position, const maVector3D& forward)
    {
        maVector3D f;
        maVector3D::Normalised(&f, forward);
        maMatrix4x4 camera;
        maMatrix4x4_MakeOrientation(&camera, position, f, maVector3D(0.0f, 1.0f, 0.0f));
        pmViewport_SetCameraMatrix(m_viewport, camera);
    }

    void Start(int32_t implementation)
    {
        m_shiny.Implementation = implementation;
        m_shiny.FakeFresnelExponent = 0.0f; // the reflectance is the maximum everywhere
        m_shiny.MaximumReflectance = 0.6f;
        gfxWater::Startup(false, &m_ocean, &m_shiny);
        gfxWater::SetLevelWater(&m_water);
    }

    // The sea mirrors at 0.6 without highlight or distortion, seen from 10 m up looking ahead.
    void StartMirroringSea()
    {
        m_ocean.WaterColor = maVector4D(0.1f, 0.3f, 0.6f, 1.0f);
        m_ocean.SpecularStrength = 0.0f;
        m_ocean.Reflectance = 0.6f;
        m_ocean.OceanGeoReflectionDistortionFactor = 0.0f;
        Start(gfxShinyWaterSettings::DisabledUseOldWater);
        LookFrom(maVector3D(0.0f, 10.0f, 0.0f), maVector3D(0.0f, -0.05f, 1.0f));
    }

    // Flat triangles in one colour (the reflection's ceiling and the plain loop's surfaces).
    void DrawFlat(const std::vector<maVector3D>& vertices, const std::vector<uint32_t>& indices, int32_t kind,
                  const float colour[4])
    {
        pmShader_SetCurrent(m_flat);
        pmShaderSymbolId_SetVector4D(m_colourId, colour[0], colour[1], colour[2], colour[3]);
        pmVertexBuffer* vb = pmVertexBuffer_CreateFromData(int32_t(vertices.size() * sizeof(maVector3D)), vertices.data());
        pmIndexBuffer* ib = pmIndexBuffer_CreateFromData(int32_t(indices.size()), pmIndexType_32Bit, indices.data());
        pmVertexDecl_Set(m_flatDecl);
        pmVertexBuffer_SetToStream(vb, 0, 0, int32_t(sizeof(maVector3D)));
        pmIndexBuffer_Set(ib);
        pmDraw_IndexedVertices(kind, 0, uint32_t(indices.size()), 0, 0, uint32_t(vertices.size() - 1));
        pmIndexBuffer_Set(nullptr);
        pmIndexBuffer_Destroy(ib);
        pmVertexBuffer_Destroy(vb);
    }

    // A ceiling at height 150 over the whole scene: mirrored about 0, it lies under every water pixel.
    void DrawCeiling()
    {
        const std::vector<maVector3D> quad = {{-5000.0f, 150.0f, -5000.0f}, {5000.0f, 150.0f, -5000.0f},
                                              {5000.0f, 150.0f, 5000.0f}, {-5000.0f, 150.0f, 5000.0f}};
        // Both windings, so that it shows whichever way the mirror turns it.
        DrawFlat(quad, {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2}, pmPrimitive_TriangleList, kCeiling);
    }

    // One frame: the water's off-screen phase (test and reflection) with the contents given and
    // then the caller's own off-screen step, the main view drawn by the caller, the targets given
    // back as the game's frame gives them.
    template <typename Offscreen, typename Main>
    std::vector<uint8_t> Frame(const std::string& stem, const gfxWaterReflectionContents& contents,
                               Offscreen offscreen, Main main)
    {
        std::vector<uint8_t> rgba(size_t(kWgWidth) * kWgHeight * 4, 0);
        if (pmRenderControl_BeginRender() != 1)
            return rgba;
        pmMatrixStack_PushIdentity();
        gfxWater::RenderOffscreen(contents);
        offscreen();
        pmViewport_BeginRender(m_viewport, pmClear_All, 1.0f, 0);
        main();
        pmViewport_EndRender(m_viewport);
        gfxWater::EndFrame();
        pmMatrixStack_PopMatrix();
        pmRenderControl_EndRender();
        pmRenderControl_Present();
        EXPECT_TRUE(pmRenderControl_ReadPixels(0, 0, kWgWidth, kWgHeight, rgba.data()));
        Keep(stem, rgba);
        return rgba;
    }

    // The water over the mirrored ceiling.
    std::vector<uint8_t> WaterFrame(const std::string& stem)
    {
        gfxWaterReflectionContents contents;
        contents.opaque = [this](float) { DrawCeiling(); };
        return Frame(
            stem, contents, [this] { m_hadTargets = gfxWater::HasReflectionTargets(); },
            [] { gfxWater::RenderFrame(nullptr, nullptr); });
    }

    // The sea alone, its normal map made in the frame.
    std::vector<uint8_t> SeaFrame(const std::string& stem, const gfxWaterReflectionContents& contents)
    {
        return Frame(
            stem, contents,
            [this] {
                gfxOcean::RenderOffscreen(m_viewport);
                EXPECT_TRUE(gfxOcean::IsSeaInView());
                EXPECT_NE(gfxOcean::GetGenerator()->GetNormalMap(), nullptr) << "the frame's normal map was generated";
            },
            [this] { gfxOcean::Render(m_viewport); });
    }

    static void Keep(const std::string& stem, const std::vector<uint8_t>& rgba)
    {
        const char* binary = std::getenv("TW_BINARY_DIR");
        pmScreenshot_WriteFiles((std::string(binary != nullptr ? binary : ".") + "/" + stem).c_str(), rgba.data(),
                                kWgWidth, kWgHeight);
    }

    // The plain loop: the lake in its colour, then the river over it (it claimed those pixels first).
    std::vector<uint8_t> PlainFrame(const std::string& stem, const float lake[4], const float river[4])
    {
        return pmTestRenderFrame(m_viewport, kWgWidth, kWgHeight, stem, [&] {
            pmRasteriserState_Set(&pmRasteriserState_CullNone);
            pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
            for (const gfxWaterSurface* surface : m_water.GetWaterBodies())
            {
                const auto* body = static_cast<const gfxWaterBody*>(surface);
                std::vector<maVector3D> points;
                for (const gfxWaterVertex& v : body->vertices)
                    points.push_back(v.position);
                for (const std::vector<uint16_t>& fan : body->fans)
                    DrawFlat(points, std::vector<uint32_t>(fan.begin(), fan.end()), pmPrimitive_TriangleFan, lake);
            }
            for (const gfxWaterSurface* surface : m_water.GetRivers())
            {
                const auto* r = static_cast<const gfxRiver*>(surface);
                std::vector<maVector3D> points;
                for (const gfxWaterVertex& v : r->vertices)
                    points.push_back(v.position);
                DrawFlat(points, r->indices, pmPrimitive_TriangleList, river);
            }
            pmDepthStencilState_Set(&pmDepthStencilState_TestWrite);
            pmRasteriserState_Set(&pmRasteriserState_CullCW);
        });
    }

    // The surface's colour over the reflection r of the ceiling.
    static void Mixed(const float surface[4], float r, float out[4])
    {
        for (int i = 0; i < 3; ++i)
            out[i] = surface[i] * (1.0f - r) + kCeiling[i] * r;
        out[3] = 1.0f;
    }

    static int Lit(const std::vector<uint8_t>& rgba)
    {
        int lit = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            lit += (rgba[i] > 16 || rgba[i + 1] > 16 || rgba[i + 2] > 16) ? 1 : 0;
        return lit;
    }
    static int Off(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
    {
        int off = 0;
        for (size_t i = 0; i < a.size(); i += 4)
            for (size_t c = 0; c < 3; ++c)
                if (std::abs(int(a[i + c]) - int(b[i + c])) > 16)
                {
                    ++off;
                    break;
                }
        return off;
    }

    static constexpr float kCeiling[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    static constexpr float kRiver[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    static constexpr float kLake[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    std::unique_ptr<gfxTestGLDevice> m_gl;
    gfxOceanSettings m_ocean;
    gfxShinyWaterSettings m_shiny;
    gfxLevelWater m_water;
    pmShader* m_flat = nullptr;
    pmShaderSymbolId m_colourId = -1;
    pmVertexDecl* m_flatDecl = nullptr;
    std::vector<pmTexture*> m_fills;
    bool m_hadTargets = false;
    pmViewport* m_viewport = nullptr;
};
} // namespace

// The old water: the river mirrors half the ceiling and keeps the overlap; the lake mirrors it
// by its fresnel share, between the smallest (0.05 by default) and the largest reflectance (0.6),
// more when the view grazes the surface than when it looks down on it.
TEST_F(GfxWaterGL, OldWaterMirrorsHalfTheCeilingInTheRiverAndTheLakeByItsFresnel)
{
    GFX_SKIP_WITHOUT_GL(*m_gl);
    ASSERT_NE(m_flat, nullptr);
    Start(gfxShinyWaterSettings::DisabledUseOldWater);
    float lake[4], river[4];
    Mixed(kLake, 0.5f, lake);
    Mixed(kRiver, 0.5f, river);
    // One view: the mean share of the mirrored ceiling over the lake's pixels (the plain loop's
    // half blue, half green ones mark them); every other pixel as the plain loop draws it.
    const auto view = [&](const char* stem, int minLit) {
        const std::vector<uint8_t> drawn = WaterFrame(stem);
        EXPECT_TRUE(gfxWater::IsVisible());
        EXPECT_TRUE(m_hadTargets);
        EXPECT_EQ(gfxWater::GetLastDrawCount(), 2u) << "one river segment, one lake fan";
        const std::vector<uint8_t> plain = PlainFrame(std::string(stem) + "_reference", lake, river);
        EXPECT_GT(Lit(plain), minLit) << stem;
        std::vector<uint8_t> drawnRest = drawn;
        std::vector<uint8_t> plainRest = plain;
        double share = 0.0;
        int lakePixels = 0;
        int badLake = 0;
        for (size_t i = 0; i < plain.size(); i += 4)
        {
            if (plain[i] > 16 || std::abs(int(plain[i + 1]) - 128) > 16 || std::abs(int(plain[i + 2]) - 128) > 16)
                continue;
            ++lakePixels;
            const int g = drawn[i + 1];
            const int b = drawn[i + 2];
            badLake += drawn[i] > 16 || std::abs(g + b - 255) > 24 || g < int(0.05f * 255) - 16 ||
                       g > int(0.6f * 255) + 16;
            share += double(g) / 255.0;
            std::fill_n(drawnRest.begin() + std::ptrdiff_t(i), 4, uint8_t(0));
            std::fill_n(plainRest.begin() + std::ptrdiff_t(i), 4, uint8_t(0));
        }
        EXPECT_GT(lakePixels, minLit / 4) << stem;
        EXPECT_LE(badLake, lakePixels / 100) << stem << ": lake pixels not a mix of the lake and the mirrored ceiling";
        EXPECT_LE(Off(drawnRest, plainRest), int(kWgWidth * kWgHeight / 100)) << stem << ": pixels off by more than 16";
        return lakePixels > 0 ? share / lakePixels : 0.0;
    };
    const double down = view("water_old", int(kWgWidth * kWgHeight / 20));
    LookFrom(maVector3D(0.0f, 40.0f, -300.0f), maVector3D(0.0f, -0.12f, 1.0f));
    const double grazing = view("water_old_grazing", int(kWgWidth * kWgHeight / 60));
    EXPECT_NEAR(down, 0.05, 0.03);
    EXPECT_GT(grazing, down + 0.05) << "looking down " << down << ", grazing " << grazing;
}

// The lake's waves: with a rippled normal map the lake's pixels change from one moment of the
// water's clock to the next.
TEST_F(GfxWaterGL, TheLakesWavesMoveWithTheWatersClock)
{
    GFX_SKIP_WITHOUT_GL(*m_gl);
    // A normal map of 4 x 4 texels tilted four ways.
    std::vector<uint8_t> texels;
    for (int i = 0; i < 16; ++i)
        texels.insert(texels.end(), {0xFF, uint8_t((i & 1) != 0 ? 0x60 : 0xA0), uint8_t((i & 4) != 0 ? 0x60 : 0xA0),
                                     0xFF});
    const pmDdsImage image = {pmD3DFormat_A8R8G8B8, 4, 4, 1, 1, 1, false, false, texels.data(), texels.size()};
    std::vector<uint8_t> file;
    ASSERT_TRUE(pmDds_Write(image, &file));
    // The fixture's map, refilled; each name taken is given back at the end.
    pmTexture* normals = pmTexture_CreateNamed("water_normalmap");
    m_fills.push_back(normals);
    pmTexture_LoadFromMemory(normals, file.data(), file.size());
    Start(gfxShinyWaterSettings::DisabledUseOldWater);
    gfxWater::SetFrameTimeStep(0.0f);
    const std::vector<uint8_t> first = WaterFrame("water_waves_first");
    // The clock moves 0.015 a second at each of the two passes: a 20 s step moves the wave layers
    // by about half their texture.
    gfxWater::SetFrameTimeStep(20.0f);
    const std::vector<uint8_t> later = WaterFrame("water_waves_later");
    EXPECT_GT(Off(first, later), int(kWgWidth * kWgHeight / 200)) << "pixels changed by more than 16";
    // A mission starting again sets the clock (and the step) back: its first picture is the first one.
    gfxWater::ResetTime();
    EXPECT_EQ(gfxWater::GetWaterTime(), 0.0f);
    const std::vector<uint8_t> again = WaterFrame("water_waves_again");
    EXPECT_EQ(Off(first, again), 0) << "the clock set back draws the first picture";
}

TEST_F(GfxWaterGL, ShinyWaterMirrorsTheMaximumReflectance)
{
    GFX_SKIP_WITHOUT_GL(*m_gl);
    Start(gfxShinyWaterSettings::ShinyWater);
    const std::vector<uint8_t> drawn = WaterFrame("water_shiny");
    float lake[4], river[4];
    Mixed(kLake, 0.6f, lake);
    Mixed(kRiver, 0.6f, river);
    const std::vector<uint8_t> plain = PlainFrame("water_shiny_reference", lake, river);
    EXPECT_LE(Off(drawn, plain), int(kWgWidth * kWgHeight / 100)) << "pixels off by more than 16";
}

TEST_F(GfxWaterGL, WithoutReflectionsTheSurfacesKeepTheirOwnColours)
{
    GFX_SKIP_WITHOUT_GL(*m_gl);
    gfxWater::SetReflectionsQuality(0);
    Start(gfxShinyWaterSettings::DisabledUseOldWater);
    const std::vector<uint8_t> drawn = WaterFrame("water_no_reflection");
    EXPECT_FALSE(m_hadTargets);
    const std::vector<uint8_t> plain = PlainFrame("water_no_reflection_reference", kLake, kRiver);
    EXPECT_LE(Off(drawn, plain), int(kWgWidth * kWgHeight / 100)) << "pixels off by more than 16";
}

TEST_F(GfxWaterGL, LookingUpDrawsNothingAndTakesNoTargets)
{
    GFX_SKIP_WITHOUT_GL(*m_gl);
    Start(gfxShinyWaterSettings::DisabledUseOldWater);
    LookFrom(maVector3D(0.0f, 50.0f, 0.0f), maVector3D(0.0f, 1.0f, 0.01f));
    bool drewCeiling = false;
    gfxWaterReflectionContents contents;
    contents.opaque = [&](float) { drewCeiling = true; };
    gfxWater::RenderOffscreen(contents);
    EXPECT_FALSE(gfxWater::IsVisible());
    EXPECT_FALSE(gfxWater::HasReflectionTargets());
    EXPECT_FALSE(drewCeiling);
    const std::vector<uint8_t> drawn = pmTestRenderFrame(m_viewport, kWgWidth, kWgHeight, "water_looking_up",
                                                         [] { gfxWater::RenderFrame(nullptr, nullptr); });
    EXPECT_EQ(gfxWater::GetLastDrawCount(), 0u);
    EXPECT_EQ(Lit(drawn), 0);
}

TEST_F(GfxWaterGL, TheMirroredPassHoldsItsMirrorAndDrawsTheShipsOnlyWhenAsked)
{
    GFX_SKIP_WITHOUT_GL(*m_gl);
    m_ocean.ReflectionHeight = 10.0f;
    m_ocean.ShipReflectionColorMultiplier = 0.25f;
    Start(gfxShinyWaterSettings::DisabledUseOldWater);
    const pmShaderSymbolId multiplier = pmShaderSymbols_GetId("m_shipReflectionColorMultiplier");
    struct Seen
    {
        bool flag = false;
        float y = 0.0f;
        float multiplier = 0.0f;
    };
    std::vector<std::string> order;
    Seen opaque, ships;
    auto look = [&](Seen* seen) {
        seen->flag = gfxWater::IsRenderingReflection();
        maVector3D out;
        maMatrix4x4_TransformPoint(&out, pmMatrixStack_GetTop(), maVector3D(3.0f, 12.0f, -4.0f));
        seen->y = out.y;
        seen->multiplier = pmShaderSymbolId_Get(multiplier)[0];
    };
    gfxWaterReflectionContents contents;
    contents.opaque = [&](float) { order.push_back("opaque"); look(&opaque); };
    contents.ships = [&] { order.push_back("ships"); look(&ships); };
    contents.effects = [&](pmViewport* viewport) {
        order.push_back("effects");
        EXPECT_EQ(viewport, gfxWater::GetReflectionViewport());
    };
    for (const bool enabled : {false, true})
    {
        m_ocean.ShipReflectionsEnabled = enabled;
        order.clear();
        ASSERT_EQ(pmRenderControl_BeginRender(), 1);
        pmMatrixStack_PushIdentity();
        gfxWater::RenderOffscreen(contents);
        EXPECT_FALSE(gfxWater::IsRenderingReflection());
        EXPECT_EQ(pmMatrixStack_GetDepth(), 1) << "the mirror is popped";
        gfxWater::EndFrame();
        pmMatrixStack_PopMatrix();
        pmRenderControl_EndRender();
        const std::vector<std::string> expected =
            enabled ? std::vector<std::string>{"opaque", "ships", "effects"} : std::vector<std::string>{"opaque", "effects"};
        EXPECT_EQ(order, expected) << enabled;
    }
    // Inside the pass: the flag set and the mirror about y = 10 on the stack; the landmarks at
    // multiplier 1, the ships at the ocean's, 1 again after them.
    EXPECT_TRUE(opaque.flag);
    EXPECT_FLOAT_EQ(opaque.y, 8.0f);
    EXPECT_FLOAT_EQ(opaque.multiplier, 1.0f);
    EXPECT_TRUE(ships.flag);
    EXPECT_FLOAT_EQ(ships.y, 8.0f);
    EXPECT_FLOAT_EQ(ships.multiplier, 0.25f);
    EXPECT_FLOAT_EQ(pmShaderSymbolId_Get(multiplier)[0], 1.0f);
}

TEST_F(GfxWaterGL, ARiverOutOfViewDrawsNoSegment)
{
    GFX_SKIP_WITHOUT_GL(*m_gl);
    Start(gfxShinyWaterSettings::DisabledUseOldWater);
    // Far along x, looking down at open water away from both.
    LookFrom(maVector3D(3000.0f, 100.0f, 100.0f), maVector3D(0.0f, -1.0f, 0.01f));
    WaterFrame("water_out_of_view");
    EXPECT_TRUE(gfxWater::IsVisible());
    EXPECT_EQ(gfxWater::GetLastDrawCount(), 0u);
    // The developer switch draws them whatever the view.
    gfxWater::SetCullingEnabled(false);
    WaterFrame("water_out_of_view_unculled");
    gfxWater::SetCullingEnabled(true);
    EXPECT_EQ(gfxWater::GetLastDrawCount(), 2u);
}

// Without reflections or a highlight the sea is one colour wherever the grid lands: its own; or,
// with the depth-colour map (absent: its level is 0) at a minimum of full weight, that minimum;
// darkened by the clouds' shadow strength where the tiling shadow (white without the mission's
// cloud record) is dense.
TEST_F(GfxWaterGL, TheSeaCoversTheViewBelowTheHorizonInItsColour)
{
    GFX_SKIP_WITHOUT_GL(*m_gl);
    struct Case
    {
        const char* stem;
        maVector4D depthColourMin;
        float cloudShadow;
        float expected[4];
    };
    const Case cases[] = {
        {"water_sea", maVector4D(0.0f, 0.0f, 0.0f, 0.0f), 0.0f, {0.1f, 0.3f, 0.6f, 1.0f}},
        {"water_sea_depth_colour", maVector4D(0.8f, 0.6f, 0.2f, 1.0f), 0.0f, {0.8f, 0.6f, 0.2f, 1.0f}},
        {"water_sea_cloud_shadow", maVector4D(0.8f, 0.6f, 0.2f, 1.0f), 0.5f, {0.4f, 0.3f, 0.1f, 1.0f}},
    };
    gfxWater::SetReflectionsQuality(0);
    m_ocean.WaterColor = maVector4D(0.1f, 0.3f, 0.6f, 1.0f);
    m_ocean.SpecularStrength = 0.0f;
    Start(gfxShinyWaterSettings::DisabledUseOldWater);
    LookFrom(maVector3D(0.0f, 40.0f, 0.0f), maVector3D(0.0f, -0.3f, 1.0f));
    ASSERT_TRUE(gfxOcean::IsInitialised());
    EXPECT_FALSE(gfxOcean::HasCloudGeneration());
    for (const Case& c : cases)
    {
        m_ocean.DepthAdjColorMin = c.depthColourMin;
        m_ocean.DepthAdjColorMax = c.depthColourMin;
        m_ocean.CloudShadow = c.cloudShadow;
        const std::vector<uint8_t> drawn = SeaFrame(c.stem, gfxWaterReflectionContents());
        EXPECT_EQ(gfxOcean::GetDrawCount(), 1u) << c.stem;
        EXPECT_EQ(gfxOcean::GetGenerator()->GetNormalMap(), nullptr) << c.stem << ": the normal map went back";
        // The plain loop: the sea plane itself, to the far clip, in the expected colour.
        const std::vector<uint8_t> plain =
            pmTestRenderFrame(m_viewport, kWgWidth, kWgHeight, std::string(c.stem) + "_reference", [&] {
                pmRasteriserState_Set(&pmRasteriserState_CullNone);
                const std::vector<maVector3D> quad = {{-50000.0f, 0.0f, -50000.0f}, {50000.0f, 0.0f, -50000.0f},
                                                      {50000.0f, 0.0f, 50000.0f}, {-50000.0f, 0.0f, 50000.0f}};
                DrawFlat(quad, {0, 1, 2, 0, 2, 3}, pmPrimitive_TriangleList, c.expected);
                pmRasteriserState_Set(&pmRasteriserState_CullCW);
            });
        EXPECT_GT(Lit(plain), int(kWgWidth * kWgHeight / 4)) << c.stem;
        EXPECT_LE(Off(drawn, plain), int(kWgWidth * kWgHeight / 100)) << c.stem << ": pixels off by more than 16";
    }
}

// The sea shows the mirrored view where a mirror would: a white wall standing on the water to one
// side, 300 m ahead, shows in the sea at the pixels of the wall drawn straight into the view under
// the mirror (below its foot, in its columns), and nowhere else; without reflections it does not
// show at all.
TEST_F(GfxWaterGL, TheSeaShowsTheMirroredViewUnderWhatItMirrors)
{
    GFX_SKIP_WITHOUT_GL(*m_gl);
    StartMirroringSea();
    static constexpr float kWall[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const auto drawWall = [this] {
        const std::vector<maVector3D> quad = {{40.0f, 0.0f, 300.0f}, {120.0f, 0.0f, 300.0f},
                                              {120.0f, 60.0f, 300.0f}, {40.0f, 60.0f, 300.0f}};
        DrawFlat(quad, {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2}, pmPrimitive_TriangleList, kWall);
    };
    gfxWaterReflectionContents wall;
    wall.opaque = [&](float) { drawWall(); };
    // Where the mirror image belongs: the wall under the mirror, drawn straight into the view.
    const std::vector<uint8_t> mirrored =
        pmTestRenderFrame(m_viewport, kWgWidth, kWgHeight, "water_sea_mirror_reference", [&] {
            pmRasteriserState_Set(&pmRasteriserState_CullNone);
            pmMatrixStack_PushPreMultiplyMatrix(gfxWater::MakeReflectionMirror(0.0f));
            drawWall();
            pmMatrixStack_PopMatrix();
            pmRasteriserState_Set(&pmRasteriserState_CullCW);
        });
    const int expected = Lit(mirrored);
    ASSERT_GT(expected, 200) << "the mirrored wall lies in view";
    struct Case
    {
        const char* stem;
        int32_t quality;
    };
    for (const Case& c : {Case{"water_sea_mirror", 1}, Case{"water_sea_mirror_off", 0}})
    {
        SCOPED_TRACE(c.stem);
        gfxWater::SetReflectionsQuality(c.quality);
        const std::vector<uint8_t> without = SeaFrame(std::string(c.stem) + "_empty", gfxWaterReflectionContents());
        const std::vector<uint8_t> with = SeaFrame(c.stem, wall);
        int inside = 0, outside = 0;
        for (size_t i = 0; i < with.size(); i += 4)
        {
            bool changed = false;
            for (size_t k = 0; k < 3; ++k)
                changed = changed || std::abs(int(with[i + k]) - int(without[i + k])) > 16;
            if (changed)
                ++(mirrored[i] > 16 ? inside : outside);
        }
        if (c.quality == 0)
        {
            EXPECT_EQ(inside + outside, 0) << "no mirrored view, nothing mirrored";
            continue;
        }
        EXPECT_GE(inside, expected * 9 / 10) << "the mirror image fills the mirrored wall's pixels";
        // A rim of a pixel round it is blurred by the filtering.
        EXPECT_LE(outside, expected / 20) << "and shows nowhere else";
    }
}

// Contents that say nothing can be mirrored leave the mirrored pass out: the sea is the same to
// the byte as over a pass that ran and drew nothing, and none of the contents draws; contents that
// can still mirror.
TEST_F(GfxWaterGL, ThePassWithNothingToMirrorIsLeftOutAndTheSeaIsTheSame)
{
    GFX_SKIP_WITHOUT_GL(*m_gl);
    StartMirroringSea();
    static constexpr float kWall[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    int drawn = 0;
    int effects = 0;
    pmViewport* effectsView = nullptr;
    gfxWaterReflectionContents wall;
    wall.opaque = [&](float) {
        ++drawn;
        const std::vector<maVector3D> quad = {{40.0f, 0.0f, 300.0f}, {120.0f, 0.0f, 300.0f},
                                              {120.0f, 60.0f, 300.0f}, {40.0f, 60.0f, 300.0f}};
        DrawFlat(quad, {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2}, pmPrimitive_TriangleList, kWall);
    };
    wall.effects = [&](pmViewport* view) {
        ++effects;
        effectsView = view;
    };
    const std::vector<uint8_t> ran = SeaFrame("water_sea_pass_ran_empty", gfxWaterReflectionContents());
    struct Case
    {
        const char* stem;
        bool anything;
        int drawn;
        bool same;
    };
    for (const Case& c : {Case{"water_sea_pass_left_out", false, 0, true}, Case{"water_sea_pass_kept", true, 1, false}})
    {
        SCOPED_TRACE(c.stem);
        drawn = 0;
        effects = 0;
        effectsView = reinterpret_cast<pmViewport*>(1);
        gfxWaterReflectionContents contents = wall;
        contents.anything = [&c] { return c.anything; };
        const std::vector<uint8_t> frame = SeaFrame(c.stem, contents);
        EXPECT_EQ(drawn, c.drawn);
        EXPECT_EQ(effects, 1) << "the effects hear of the frame either way";
        EXPECT_EQ(effectsView == nullptr, !c.anything) << "with no view when the pass is left out";
        EXPECT_EQ(frame == ran, c.same);
    }
    EXPECT_EQ(gfxWater::GetReflectionTexture(), nullptr) << "no targets kept outside a frame";
}

TEST_F(GfxWaterGL, NoSeaInViewDrawsNothingAndGivesTheMapBack)
{
    GFX_SKIP_WITHOUT_GL(*m_gl);
    Start(gfxShinyWaterSettings::DisabledUseOldWater);
    LookFrom(maVector3D(0.0f, 3000.0f, 0.0f), maVector3D(0.0f, 1.0f, 0.01f));
    ASSERT_EQ(pmRenderControl_BeginRender(), 1);
    pmMatrixStack_PushIdentity();
    gfxOcean::RenderOffscreen(m_viewport);
    EXPECT_FALSE(gfxOcean::IsSeaInView());
    gfxOcean::Render(m_viewport);
    pmMatrixStack_PopMatrix();
    pmRenderControl_EndRender();
    EXPECT_EQ(gfxOcean::GetDrawCount(), 0u);
    EXPECT_EQ(gfxOcean::GetGenerator()->GetNormalMap(), nullptr);
}

TEST_F(GfxWaterGL, ShinyWaterSetsItsOwnConstantsAndOldWaterLeavesThem)
{
    GFX_SKIP_WITHOUT_GL(*m_gl);
    const pmShaderSymbolId depth = pmShaderSymbols_GetId("g_fOneOverVisibleDepth");
    const pmShaderSymbolId attenuation = pmShaderSymbols_GetId("g_fOneOverScatterAttenuation");
    pmShaderSymbolId_SetFloat(depth, 5.0f);
    pmShaderSymbolId_SetFloat(attenuation, 6.0f);
    Start(gfxShinyWaterSettings::DisabledUseOldWater);
    EXPECT_STREQ(gfxWater::PassShaderName(&m_shiny, 0), "water");
    EXPECT_STREQ(gfxWater::PassShaderName(&m_shiny, 1), "water_lake");
    gfxWater::SetupPass(1);
    EXPECT_EQ(pmShaderSymbolId_Get(depth)[0], 5.0f);
    EXPECT_EQ(pmShaderSymbolId_Get(attenuation)[0], 6.0f);
    EXPECT_STREQ(pmShader_GetName(pmShader_GetCurrent()), "water_lake");
    gfxWater::Shutdown();

    m_shiny.VisibleDepth = 0.0f;
    m_shiny.ScatterAttenuationDistance = 1000.0f;
    Start(gfxShinyWaterSettings::ShinyWater);
    EXPECT_STREQ(gfxWater::PassShaderName(&m_shiny, 0), "water_Stream");
    gfxWater::SetupPass(0);
    EXPECT_FLOAT_EQ(pmShaderSymbolId_Get(depth)[0], 1.0f / 1.1920929e-7f) << "no division by zero";
    EXPECT_NEAR(pmShaderSymbolId_Get(attenuation)[0], 0.001f, 1e-9f);
    EXPECT_STREQ(pmShader_GetName(pmShader_GetCurrent()), "water_Stream");
}

// The scene below: a yellow scene copied while it is drawn, with a view depth far below the
// water. Clear water (a visible depth far deeper) shows the scene; murky water (a visible depth of
// 1) shows its own colour; the copy goes back to the pool with the frame, so each frame has one.
TEST_F(GfxWaterGL, TheSceneBelowShowsThroughUpToTheVisibleDepth)
{
    GFX_SKIP_WITHOUT_GL(*m_gl);
    gfxWater::SetReflectionsQuality(0);
    m_shiny.UseGlobalVisibleDepth = true;
    Start(gfxShinyWaterSettings::DisabledUseOldWater);
    pmViewport* scene = ClearedView(11, 1.0f, 1.0f, 0.0f, 1.0f);
    ASSERT_NE(scene, nullptr);
    // The scene's view depth: 5000 everywhere, far below the water's surface.
    std::vector<float> far(16, 5000.0f);
    const pmDdsImage image = {pmD3DFormat_R32F, 4, 4, 1, 1, 1, false, false,
                              reinterpret_cast<const uint8_t*>(far.data()), far.size() * sizeof(float)};
    std::vector<uint8_t> file;
    ASSERT_TRUE(pmDds_Write(image, &file));
    pmTexture* depth = pmTexture_CreateNamed("water_test_view_depth");
    ASSERT_NE(depth, nullptr);
    pmTexture_LoadFromMemory(depth, file.data(), file.size());
    auto frame = [&](float visibleDepth, const std::string& stem, bool* copied) {
        m_shiny.VisibleDepth = visibleDepth;
        std::vector<uint8_t> rgba(size_t(kWgWidth) * kWgHeight * 4, 0);
        if (pmRenderControl_BeginRender() != 1)
            return rgba;
        pmMatrixStack_PushIdentity();
        gfxWater::RenderOffscreen(gfxWaterReflectionContents());
        pmViewport_BeginRender(scene, pmClear_All, 1.0f, 0);
        pmTexture* copy = gfxWater::CopySceneColour(scene);
        pmViewport_EndRender(scene);
        *copied = copy != nullptr;
        pmViewport_BeginRender(m_viewport, pmClear_All, 1.0f, 0);
        gfxWater::RenderFrame(copy, depth);
        pmViewport_EndRender(m_viewport);
        pmMatrixStack_PopMatrix();
        pmRenderControl_EndRender();
        pmRenderControl_Present();
        EXPECT_TRUE(pmRenderControl_ReadPixels(0, 0, kWgWidth, kWgHeight, rgba.data()));
        Keep(stem, rgba);
        return rgba;
    };
    const float yellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    const std::vector<uint8_t> yellowPlain = PlainFrame("water_refraction_reference", yellow, yellow);
    const std::vector<uint8_t> ownPlain = PlainFrame("water_murky_reference", kLake, kRiver);
    EXPECT_GT(Lit(yellowPlain), int(kWgWidth * kWgHeight / 20));
    struct Case
    {
        float visibleDepth;
        const char* stem;
        const std::vector<uint8_t>* expected;
    };
    for (const Case& c : {Case{1e9f, "water_refraction", &yellowPlain}, Case{1.0f, "water_murky", &ownPlain},
                          Case{1e9f, "water_refraction_again", &yellowPlain}})
    {
        bool copied = false;
        const std::vector<uint8_t> drawn = frame(c.visibleDepth, c.stem, &copied);
        EXPECT_TRUE(copied) << c.stem;
        EXPECT_EQ(gfxWater::GetLastDrawCount(), 2u) << c.stem;
        EXPECT_LE(Off(drawn, *c.expected), int(kWgWidth * kWgHeight / 100)) << c.stem << ": pixels off by more than 16";
    }
    // Without the copy or the depth the water is opaque.
    m_shiny.VisibleDepth = 1e9f;
    const std::vector<uint8_t> opaque = pmTestRenderFrame(m_viewport, kWgWidth, kWgHeight, "water_no_refraction",
                                                          [&] { gfxWater::Render(nullptr, depth); });
    EXPECT_LE(Off(opaque, ownPlain), int(kWgWidth * kWgHeight / 100)) << "pixels off by more than 16";
    pmTexture_Destroy(depth);
    pmViewport_Destroy(scene);
}

// The scene's colour is copied for the rivers and lakes only: not when the view sees none of
// them (nor when it sees nothing below the horizon), but whatever the view with the culling off.
TEST_F(GfxWaterGL, TheScenesCopyIsTakenOnlyWhileARiverOrALakeIsInView)
{
    GFX_SKIP_WITHOUT_GL(*m_gl);
    gfxWater::SetReflectionsQuality(0);
    Start(gfxShinyWaterSettings::DisabledUseOldWater);
    pmViewport* scene = ClearedView(11, 1.0f, 1.0f, 0.0f, 1.0f);
    ASSERT_NE(scene, nullptr);
    const maMatrix4x4 ahead = pmViewport_GetCameraMatrix(m_viewport);
    // The copy taken while the scene, seen as the main view sees it, is drawn.
    auto copied = [&] {
        pmViewport_SetProjection(scene, pmViewport_GetProjectionParams(m_viewport));
        pmViewport_SetCameraMatrix(scene, pmViewport_GetCameraMatrix(m_viewport));
        if (pmRenderControl_BeginRender() != 1)
            return false;
        pmMatrixStack_PushIdentity();
        gfxWater::RenderOffscreen(gfxWaterReflectionContents());
        pmViewport_BeginRender(scene, pmClear_All, 1.0f, 0);
        const bool inView = gfxWater::AnySurfaceInView();
        pmTexture* copy = gfxWater::CopySceneColour(scene);
        gfxWater::RenderFrame(copy, nullptr);
        const uint32_t draws = gfxWater::GetLastDrawCount();
        pmViewport_EndRender(scene);
        pmMatrixStack_PopMatrix();
        pmRenderControl_EndRender();
        pmRenderControl_Present();
        EXPECT_EQ(inView, draws > 0) << "in view exactly when something is drawn";
        return copy != nullptr;
    };
    struct Case
    {
        const char* name;
        maVector3D from, forward;
        bool culling;
        bool copied;
    };
    const Case cases[] = {
        {"far along x, looking down at open water", {3000.0f, 100.0f, 100.0f}, {0.0f, -1.0f, 0.01f}, true, false},
        {"the same with the culling off", {3000.0f, 100.0f, 100.0f}, {0.0f, -1.0f, 0.01f}, false, true},
        {"looking up", {0.0f, 50.0f, 0.0f}, {0.0f, 1.0f, 0.01f}, true, false},
    };
    pmViewport_SetCameraMatrix(m_viewport, ahead);
    EXPECT_TRUE(copied()) << "ahead, over the river and the lake";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LookFrom(c.from, c.forward);
        gfxWater::SetCullingEnabled(c.culling);
        EXPECT_EQ(copied(), c.copied);
        gfxWater::SetCullingEnabled(true);
    }
    pmViewport_SetCameraMatrix(m_viewport, ahead);
    EXPECT_TRUE(copied()) << "ahead again";
    pmViewport_Destroy(scene);
}
