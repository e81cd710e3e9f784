// A searchlight beam drawn on the headless GL device over black and read back, against the same
// quads blended by a plain loop on the CPU. The frame is kept as "spotlight_beam.png" in the test
// work folder.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "GFX_DebugShapes.h"
#include "GFX_RenderDevice.h"
#include "GFX_SimpleShaderManager.h"
#include "GFX_TestDevice.h"
#include "Graphics/Effects/GFX_SpotLightBeams.h"
#include "Graphics/Scene/Effects/GFX_SpotLightManager.h"
#include "Graphics/Environmental/GFX_EnvironmentSettings.h"
#include "Maths/MA_Projection.h"
#include "PM_RenderControl.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_TestSupport.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "SL_SortedRenderPhase.h"
#include "TW_ReferenceImage.h"

namespace spotlight_beam_gl_test
{
constexpr uint32_t kWidth = 256;
constexpr uint32_t kHeight = 64;
// World to clip: x / 2000 - 0.9 across, y / 400 up (the beam lies along +x from the origin).
constexpr float kScaleX = 1.0f / 2000.0f;
constexpr float kOffsetX = -0.9f;
constexpr float kScaleY = 1.0f / 400.0f;

// The colour as it is stored, untextured; positions mapped as above.
const char* const k_beamShader = R"(technique Default
pass P0
@vertex
#version 330 core
in vec4 a_position;
in vec4 a_colour;
in vec2 a_texCoord;
out vec4 v_colour;
void main()
{
    gl_Position = vec4(a_position.x / 2000.0 - 0.9, a_position.y / 400.0, 0.0, 1.0);
    v_colour = a_colour;
}
@fragment
#version 330 core
in vec4 v_colour;
layout(location = 0) out vec4 o_colour;
void main()
{
    o_colour = v_colour;
}
)";

char* BeamShaderHook(const char* name, const char* extension, size_t* size)
{
    if (std::string(name) != "test_beam")
        return pmTestDataShaderHook(name, extension, size);
    *size = std::strlen(k_beamShader);
    char* data = new char[*size];
    std::memcpy(data, k_beamShader, *size);
    return data;
}

// The plain loop: every quad of every segment as an axis-aligned square, each pixel whose centre
// it covers blended "one, one minus source alpha" in 8 bits, in drawing order.
std::vector<uint8_t> PlainLoopBeam(const gfxSpotLight& light, const gfxSpotlightSettings& s, int32_t segments)
{
    std::vector<uint8_t> grey(size_t(kWidth) * kHeight, 0);
    const int32_t q = gfxSpotLightBeam_QuadCount(light.length);
    const float b = light.length / gfxSpotLightBeam_ReferenceLength;
    for (int32_t i = 0; i < segments; ++i)
    {
        int32_t first = 0;
        int32_t count = 0;
        gfxLightBeam_QuadRange(q, float(i) / float(segments), float(i + 1) / float(segments), &first, &count);
        for (int32_t j = first; j < first + count; ++j)
        {
            const float t = float(j) / float(q - 1) * float(j) / float(q - 1);
            const float cx = light.position.x + light.direction.x * light.length * t;
            const float r = light.widthScale * (s.StartSize + (s.EndSize - s.StartSize) * t);
            float g = s.StartColor * b + (s.EndColor - s.StartColor) * b * t;
            g = g < 0.0f ? 0.0f : (g > 1.0f ? 1.0f : g);
            const int src = int(std::lround(g * 255.0f));
            const float x0 = ((cx - r) * kScaleX + kOffsetX) * 0.5f * float(kWidth) + 0.5f * float(kWidth);
            const float x1 = ((cx + r) * kScaleX + kOffsetX) * 0.5f * float(kWidth) + 0.5f * float(kWidth);
            const float y0 = (-r * kScaleY) * 0.5f * float(kHeight) + 0.5f * float(kHeight);
            const float y1 = (r * kScaleY) * 0.5f * float(kHeight) + 0.5f * float(kHeight);
            for (uint32_t py = 0; py < kHeight; ++py)
                for (uint32_t px = 0; px < kWidth; ++px)
                {
                    const float x = float(px) + 0.5f;
                    const float y = float(py) + 0.5f;
                    if (x < x0 || x >= x1 || y < y0 || y >= y1)
                        continue;
                    uint8_t& d = grey[size_t(py) * kWidth + px];
                    d = uint8_t(std::lround(float(src) + float(d) * float(255 - src) / 255.0f));
                }
        }
    }
    return grey;
}

// A lit beam from the origin along +x, a full reference length long: brightness factor 1, 120
// quads, four segments.
gfxSpotLight LitBeamAlongX(const maVector3D& origin)
{
    gfxSpotLight light;
    light.state = 1;
    light.position = origin;
    light.direction = maVector3D(1.0f, 0.0f, 0.0f);
    light.length = 3600.0f;
    light.widthScale = 1.0f;
    return light;
}

// Radii and grey levels at the two ends; the fade reaching all the way to the peak.
gfxSpotlightSettings BeamSettings(float startSize, float endSize, float startColour, float endColour, float fadeStart,
                                  float fadePeak)
{
    gfxSpotlightSettings settings;
    settings.StartSize = startSize;
    settings.EndSize = endSize;
    settings.StartColor = startColour;
    settings.EndColor = endColour;
    settings.FadeStartDist = fadeStart;
    settings.FadePeakDist = fadePeak;
    settings.FadeMax0to1 = 1.0f;
    return settings;
}

TEST(SpotLightBeamGL, BrightnessFallsAlongTheBeamAndQuadsCrowdTowardTheOrigin)
{
    gfxTestGLDevice gl(kWidth, kHeight);
    GFX_SKIP_WITHOUT_GL(gl);
    pmShader_SetLoadHook(BeamShaderHook);
    pmShader* shader = pmShader_Load("test_beam");
    pmShader_SetLoadHook(nullptr);
    ASSERT_NE(shader, nullptr);

    const gfxSpotLight light = LitBeamAlongX(maVector3D(0.0f, 0.0f, 0.0f));
    const gfxSpotlightSettings settings = BeamSettings(20.0f, 60.0f, 0.3f, 0.05f, 1000.0f, 2000.0f);
    const int32_t segments = gfxSpotLightBeam_SegmentCount(light.direction, light.length);
    ASSERT_EQ(segments, 4);

    gl.viewport.clearColour[0] = gl.viewport.clearColour[1] = gl.viewport.clearColour[2] = 0.0f;
    gl.viewport.clearColour[3] = 0.0f;
    gfxRenderDevice* device = gl.Device();
    device->BeginScene();
    int32_t quads = 0;
    for (int32_t i = 0; i < segments; ++i)
        quads += gfxSpotLightBeam_DrawSegment(light, i, segments, settings, 500.0f, nullptr, shader);
    // At the fade peak nothing is drawn.
    EXPECT_EQ(gfxSpotLightBeam_DrawSegment(light, 0, segments, settings, 2000.0f, nullptr, shader), 0);
    device->EndScene(1);
    EXPECT_EQ(quads, 120) << "every quad once over the segments";
    std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4);
    ASSERT_TRUE(pmRenderControl_ReadPixels(0, 0, kWidth, kHeight, rgba.data()));
    stbi_write_png((twBinaryDir() + "/test-work/spotlight_beam.png").c_str(), int(kWidth), int(kHeight), 4,
                   rgba.data(), int(kWidth * 4));
    pmShader_Destroy(shader);

    // The plain loop's picture, within the blend's rounding; a few edge pixels may differ more.
    const std::vector<uint8_t> expected = PlainLoopBeam(light, settings, segments);
    size_t matching = 0;
    for (size_t p = 0; p < expected.size(); ++p)
    {
        const bool same = std::abs(int(rgba[p * 4]) - int(expected[p])) <= 4 &&
                          std::abs(int(rgba[p * 4 + 1]) - int(expected[p])) <= 4 &&
                          std::abs(int(rgba[p * 4 + 2]) - int(expected[p])) <= 4;
        matching += same ? 1 : 0;
    }
    EXPECT_GE(matching, expected.size() - expected.size() / 100);

    // Along the middle row: bright at the origin, falling toward the end, black past it.
    const uint32_t row = kHeight / 2;
    auto at = [&](float worldX) {
        const uint32_t px = uint32_t(((worldX * kScaleX + kOffsetX) * 0.5f + 0.5f) * float(kWidth));
        return int(rgba[(size_t(row) * kWidth + px) * 4]);
    };
    EXPECT_GT(at(100.0f), at(1200.0f));
    EXPECT_GT(at(1200.0f), at(2400.0f));
    EXPECT_GT(at(2400.0f), at(3500.0f));
    EXPECT_GT(at(3500.0f), 0);
    EXPECT_EQ(rgba[(size_t(row) * kWidth + kWidth - 2) * 4], 0) << "past the end";
    // Premultiplied: the alpha written equals the grey.
    EXPECT_NEAR(int(rgba[(size_t(row) * kWidth + 40) * 4 + 3]), int(rgba[(size_t(row) * kWidth + 40) * 4]), 4);
}

TEST(SpotLightBeamGL, QueuedSegmentsDrawFromTheFramesCopiesOfTheRecords)
{
    gfxTestGLDevice gl(kWidth, kHeight);
    GFX_SKIP_WITHOUT_GL(gl);
    pmShader_SetLoadHook(BeamShaderHook);
    pmShader* shader = pmShader_Load("test_beam");
    pmShader_SetLoadHook(nullptr);
    ASSERT_NE(shader, nullptr);

    gfxSpotLightManager lights;
    const int32_t off = lights.AddSpotLight(maVector3D(0.0f, 0.0f, 0.0f), 3600.0f, 1.0f);
    const int32_t vertical = lights.AddSpotLight(maVector3D(100.0f, 0.0f, 0.0f), 3600.0f, 1.0f);
    const int32_t level = lights.AddSpotLight(maVector3D(0.0f, 0.0f, 0.0f), 2500.0f, 1.0f);
    lights.SetDirection(vertical, maVector3D(0.0f, 1.0f, 0.0f));
    lights.SetDirection(level, maVector3D(1.0f, 0.0f, 0.0f));
    lights.SetState(vertical, 1);
    lights.SetState(level, 2);
    (void)off;
    slSortedRenderPhase phase;
    phase.Init(64, slSortMode_FarToNear);
    maPlane planes[6] = {};
    planes[4] = maPlane{maVector3D(0.0f, 0.0f, 1.0f), 0.0f};
    phase.SetView(planes, maVector3D(0.0f, 0.0f, 0.0f));
    // The states as the simulation is kicked: one segment for the vertical beam, three for the
    // level one, none for the light that is off.
    lights.CopyFrameStates();
    EXPECT_EQ(gfxSpotLightBeams_Queue(lights, phase, nullptr), 4);
    EXPECT_EQ(phase.GetCount(), 4u);
    // The searchlights move on before the beams draw: the frame's copies count.
    lights.SetState(level, 0);
    lights.GetSpotLight(vertical)->length = 0.0f;
    gfxSpotlightSettings settings;
    settings.FadeStartDist = 10000.0f;
    settings.FadePeakDist = 20000.0f;
    gfxSpotLightBeams_SetDrawContext(&settings, maVector3D(0.0f, 0.0f, 0.0f), lights.GetTexture(), shader,
                                     lights.GetDiffuseSymbol());
    ASSERT_NE(lights.GetTexture(), nullptr);
    ASSERT_GE(lights.GetDiffuseSymbol(), 0);
    gl.Device()->BeginScene();
    phase.Render();
    gl.Device()->EndScene(1);
    EXPECT_EQ(gfxSpotLightBeams_GetDrawnQuads(), gfxSpotLightBeam_QuadCount(3600.0f) + gfxSpotLightBeam_QuadCount(2500.0f));
    // The beams drew with the manager's "lightglow" texture on "m_pmDiffuseTexture".
    EXPECT_EQ(pmShaderSymbolId_SetTexture(pmShaderSymbols_GetId("m_pmDiffuseTexture"), nullptr), lights.GetTexture());
    gfxSpotLightBeams_SetDrawContext(nullptr, maVector3D(0.0f, 0.0f, 0.0f), nullptr, nullptr);
    pmShader_Destroy(shader);
}

// The game's own unfogged record and shader, loaded as the game loads its global shaders, under a
// scene fog that would turn anything fogged at the beam's depth red: the beam draws grey (its
// colour alone) and a debug glow quad drawn after another shader takes the unfogged one too. The
// frame is compared with "reference/spotlight_beam_unfogged.png".
TEST(SpotLightBeamGL, TheGamesUnfoggedShaderDrawsTheBeamsUnderFog)
{
    constexpr uint32_t kW = 256;
    constexpr uint32_t kH = 128;
    gfxTestGLDevice gl(kW, kH);
    GFX_SKIP_WITHOUT_GL(gl);
    pmShader_SetLoadHook(BeamShaderHook);
    pmShader* other = pmShader_Load("test_beam");
    ASSERT_NE(other, nullptr);
    dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
    dbTypeManager::Instance()->ResolveAll();
    dbObjectManager::Instance()->Clear();
    const std::string record = pmTestFiles::SourceData("databases/global/shaders/PM_Im3DPCT_NoFog.db.xml");
    ASSERT_FALSE(record.empty());
    ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(
        dbTypeManager::Instance(), dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/shaders"),
        record.c_str()));
    gfxSimpleShaderManager* shaders = gl.Device()->GetShaderManager();
    ASSERT_NE(shaders, nullptr);
    shaders->LoadGlobalShaders();
    pmShader* noFog = shaders->GetShader(gfxSimpleShader_Im3D_PCT_NoFog);
    ASSERT_NE(noFog, nullptr);
    EXPECT_STREQ(pmShader_GetName(noFog), "PM_Im3DPCT_NoFog");

    pmViewport* viewport = pmViewport_Create();
    pmViewport_SetClearColor(viewport, 0.0f, 0.0f, 0.0f, 1.0f);
    maProjection projection{};
    maProjection_FromFieldOfView(&projection, maFieldOfView{0.9f, float(kW) / float(kH), 1.0f, 10000.0f});
    pmViewport_SetProjection(viewport, projection);
    pmViewport_SetCameraMatrix(viewport, maMatrix4x4_Identity);
    // A global fog as the deferred pass sets it: full red by view depth 10.
    pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_pmFogColor"), 1.0f, 0.0f, 0.0f, 1.0f);
    pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_pmFogGlobalRange"), 1.0f, 0.0f, 0.5f, 0.0f);

    const gfxSpotLight light = LitBeamAlongX(maVector3D(-1800.0f, -300.0f, 3000.0f));
    const gfxSpotlightSettings settings = BeamSettings(40.0f, 200.0f, 0.8f, 0.2f, 10000.0f, 20000.0f);
    const int32_t segments = gfxSpotLightBeam_SegmentCount(light.direction, light.length);
    int32_t quads = 0;
    pmShader* afterGlow = nullptr;
    const std::vector<uint8_t> rgba =
        pmTestRenderFrame(viewport, kW, kH, "test-work/spotlight_beam_unfogged", [&] {
            for (int32_t i = 0; i < segments; ++i)
                quads += gfxSpotLightBeam_DrawSegment(light, i, segments, settings, 0.0f, pmTextureDefaults_GetWhite(),
                                                      nullptr);
            // The glow quad of the debug shapes, after another shader was made current.
            pmShader_SetCurrent(other);
            const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            gfxDraw_Billboard(maVector3D(0.0f, 500.0f, 3000.0f), 150.0f, white);
            afterGlow = pmShader_GetCurrent();
        });
    pmViewport_Destroy(viewport);
    EXPECT_EQ(quads, gfxSpotLightBeam_QuadCount(light.length));
    EXPECT_EQ(afterGlow, noFog) << "the glow quad keeps the shader set before it";

    // Lit pixels: every one grey (red, green and blue alike); fog would have reddened them.
    size_t lit = 0;
    size_t tinted = 0;
    for (size_t p = 0; p < size_t(kW) * kH; ++p)
    {
        const uint8_t* px = &rgba[p * 4];
        if (px[0] < 16)
            continue;
        ++lit;
        tinted += std::abs(int(px[0]) - int(px[1])) > 3 || std::abs(int(px[0]) - int(px[2])) > 3 ? 1 : 0;
    }
    EXPECT_GT(lit, size_t(kW) * kH / 20) << "the beam and the glow draw";
    EXPECT_EQ(tinted, 0u) << "drawn fogged";

    const std::string reference = std::string(TW_EFFECTS_REFERENCE_DIR) + "/spotlight_beam_unfogged.png";
    if (twUpdatingReferenceImages())
        stbi_write_png(reference.c_str(), int(kW), int(kH), 4, rgba.data(), int(kW * 4));
    const size_t total = size_t(kW) * kH;
    EXPECT_GE(twCompareWithReference(rgba.data(), kW, kH, 4, reference, 2).matching, total - total / 500)
        << reference;
    dbObjectManager::Instance()->Clear();
    pmShader_Destroy(other);
}

TEST(SpotLightBeams, QuadsCrowdTowardTheOriginAndEachSegmentDrawsItsShare)
{
    // 120 quads at s = j / 119 placed at s^2: half of them in the first quarter of the beam.
    int32_t first = 0;
    int32_t count = 0;
    int32_t total = 0;
    int32_t next = 0;
    for (int32_t i = 0; i < 4; ++i)
    {
        gfxLightBeam_QuadRange(120, float(i) / 4.0f, float(i + 1) / 4.0f, &first, &count);
        EXPECT_EQ(first, next) << i;
        next = first + count;
        total += count;
    }
    EXPECT_EQ(total, 120);
    int32_t nearOrigin = 0;
    for (int32_t j = 0; j < 120; ++j)
    {
        const float s = float(j) / 119.0f;
        nearOrigin += s * s < 0.25f ? 1 : 0;
    }
    EXPECT_EQ(nearOrigin, 60);
    // A range past the end or empty draws nothing.
    gfxLightBeam_QuadRange(120, 0.5f, 0.5f, &first, &count);
    EXPECT_EQ(count, 0);
    gfxLightBeam_QuadRange(1, 0.0f, 1.0f, &first, &count);
    EXPECT_EQ(count, 0);
}

TEST(SpotLightBeams, ALightThatIsOffOrFadedOutDrawsNothing)
{
    gfxSpotLight light;
    light.length = 3600.0f;
    gfxSpotlightSettings settings;
    settings.FadeStartDist = 100.0f;
    settings.FadePeakDist = 200.0f;
    EXPECT_EQ(gfxSpotLightBeam_DrawSegment(light, 0, 1, settings, 0.0f, nullptr, nullptr), 0) << "state 0";
    light.state = 2;
    EXPECT_EQ(gfxSpotLightBeam_DrawSegment(light, 0, 1, settings, 200.0f, nullptr, nullptr), 0) << "at the peak";
}
} // namespace spotlight_beam_gl_test
