// The instanced model pass on llvmpipe (the data's cityscape shader): entries of varied rotation and scale drawn by one model
// bin match the same model drawn once per entry under the placement's transform; the frames are
// kept as PNG files beside the test's run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Cityscape/Renderer/SL_CityScapeModelEntry.h"
#include "Cityscape/SL_CityScapePlacement.h"
#include "MT_Tool.h"
#include "Memory/MEM_PoolTable.h"
#include "../../../../GraphicsLibrary/Source/PM_TextureTestSupport.h"
#include "Cityscape/Renderer/SL_CityScapeImpostor.h"
#include "PM_GL.h"
#include "PM_Texture.h"
#include "PM_ModelRenderStates.h"
#include "PM_Model.h"
#include "PM_ModelCommandStream.h"
#include "PM_Screenshot.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_VertexBuffer.h"
#include "PM_Viewport.h"
#include "SL_CityScapeTestSupport.h"
#include "Cityscape/Renderer/SL_CityScapeCull.h"
#include "Job/JOB_Batch.h"
#include "Job/JOB_Manager.h"
#include "SL_CityScapeTestCity.h"

namespace
{
// The square 128-pixel frame spans 80 world units, so one unit is 1.6 pixels on both axes. The
// impostor test's expected centres and areas rest on this ratio.
constexpr uint32_t k_cityWidth = 128;
constexpr uint32_t k_cityHeight = 128;
constexpr float k_cityHalf = 40.0f;
constexpr float k_cityFar = 100.0f;

// The impostor shader: the quad around the instance position plus the offset to the sprite centre,
// facing the orthographic camera.
const char* const k_cityImpostorShader = R"(technique Default
pass P0
@vertex
#version 330 core
#include "pm_rowvectors.glsl"
in vec4 a_position;
in vec4 a_texCoord3;
uniform vec3 g_slCityScapeImpostorOffsetToSpriteCenter;
uniform vec2 g_slCityScapeImpostorHalfSpriteSize;
void main()
{
    vec3 centre = a_texCoord3.xyz + g_slCityScapeImpostorOffsetToSpriteCenter;
    vec3 corner = centre + vec3(a_position.xy * g_slCityScapeImpostorHalfSpriteSize, 0.0);
    gl_Position = pmToClip(vec4(corner, 1.0));
}
@fragment
#version 330 core
out vec4 o_colour;
void main()
{
    o_colour = vec4(1.0, 1.0, 1.0, 1.0);
}
)";

// Answers shader loads by name: the one test shader comes from the text above, and other names
// fall through to pmTestDataShaderHook, so the model tests draw with the data's shaders.
char* CityGLShaderHook(const char* name, const char* extension, size_t* size)
{
    // Names are compared in lower case, so a load of "SL_CityTestImpostor" matches. The cast to
    // unsigned char is needed because tolower is undefined for negative char values.
    std::string lower = name;
    for (char& ch : lower)
        ch = char(std::tolower(static_cast<unsigned char>(ch)));
    if (lower == "sl_citytestimpostor" && std::string(extension) != "")
        return pmTestShaderText(k_cityImpostorShader, std::strlen(k_cityImpostorShader), size);
    return pmTestDataShaderHook(name, extension, size);
}

// A box with a bar beside it (not symmetric under rotation), in the given shader.
std::string CityGLModelText(const char* shader)
{
    // The two nodes give a model entry two render bins. Only the shader name differs between
    // callers, so any difference between two frames comes from the way they were drawn and not
    // from the geometry or colour.
    return std::string("material paint\n  shader ") + shader +
           "\n  vector4 g_modelColour 0.9 0.6 0.2 1\n"
           "node body\n  parent -\n  flags 1\n  box -4 -4 -2 4 4 2\n  mesh box\n  use paint\n"
           "node bar\n  parent -\n  flags 1\n  box 4 -4 -2 9 -2 2\n  mesh box\n  use paint\n";
}

// Pixels of a whose red passes 100, and pixels whose colour differs from b's by more than 2.
void CityCompare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int* lit, int* bad)
{
    // Pixels are four bytes each, and alpha is not compared. The counters are added to and never
    // cleared here, so callers start them at 0; b must be at least as long as a.
    for (size_t i = 0; i < a.size(); i += 4)
    {
        *lit += a[i] > 100 ? 1 : 0;
        for (int k = 0; k < 3; ++k)
            if (std::abs(int(a[i + k]) - int(b[i + k])) > 2)
            {
                // Leaving the channel loop after the first difference counts a pixel once, even if
                // all three channels are off.
                ++*bad;
                break;
            }
    }
}

// Packs a sine or cosine from -1..1 into a byte, cutting off the fraction: -1 gives 0, 0 gives 127
// and 1 gives 255. Input outside that range does not fit the byte.
uint8_t CityCode(float v) { return uint8_t((v * 0.5f + 0.5f) * 255.0f); }

class SlCityScapeFrameGL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // SetUp runs again for each test in the same process, so the stream types are reset before
        // they are registered.
        pmModelStream_ResetTypes();
        pmModelStream_RegisterTypes();
        m_control = std::make_unique<pmTestControl>(pmBackEnd_Headless, k_cityWidth, k_cityHeight);
        // Rendering tests never skip: llvmpipe is part of the build's requirements.
        ASSERT_TRUE(m_control->Get() != nullptr && pmGL_IsAvailable()) << "no surfaceless EGL context with GL 4.5";
        pmShaderSymbols_Startup(1024);
        pmCommonShaderSymbols_Startup();
        pmMatrixStack_Startup(32);
        pmShader_SetLoadHook(CityGLShaderHook);
        slCityScapeRenderBins_Startup(slCityScapeRenderBinSettings{});
        pmQuadIndexBuffer_Create(64);
        // The nine placements of the first test overflow one buffer and have to be split 4 + 4 +
        // 1, which puts the change from one buffer to the next under test as well.
        m_pool = pmVertexBufferPool_Create(4 * 20, 8); // four instances a buffer: several batches
        slCityScapeInstanceBuffers_Set(m_pool, 4);
        m_viewport = pmViewport_Create();
        pmViewport_SetClearColor(m_viewport, 0.0f, 0.0f, 0.0f, 1.0f);
        // An orthographic projection with w left at 1: x = -24 lands at -0.6 in clip space and z =
        // 50 at depth 0.5, so a building's size on screen does not depend on its distance.
        const maMatrix4x4 projection = {{{1.0f / k_cityHalf, 0, 0, 0},
                                         {0, 1.0f / k_cityHalf, 0, 0},
                                         {0, 0, 1.0f / k_cityFar, 0},
                                         {0, 0, 0, 1}}};
        pmViewport_SetProjectionMatrix(m_viewport, projection);
    }
    void TearDown() override
    {
        // The current streams and shader are unbound first, so that nothing stays bound to objects
        // destroyed below.
        pmModel_BindStreams(nullptr);
        pmShader_SetCurrent(nullptr);
        // gtest calls TearDown even when an assertion has ended SetUp early, so these pointers may
        // still be null.
        if (m_viewport != nullptr)
            pmViewport_Destroy(m_viewport);
        slCityScapeRenderBins_Shutdown();
        // The renderer's reference to the pool is dropped before the pool itself is destroyed.
        slCityScapeInstanceBuffers_Set(nullptr, 0);
        if (m_pool != nullptr)
            pmVertexBufferPool_Destroy(m_pool);
        pmQuadIndexBuffer_Destroy();
        pmShader_SetLoadHook(nullptr);
        if (m_control != nullptr && m_control->Get() != nullptr)
        {
            // These three go down in the reverse order of their start.
            pmMatrixStack_Shutdown();
            pmCommonShaderSymbols_Shutdown();
            pmShaderSymbols_Shutdown();
        }
        // The control goes last because the viewport, pool and index buffer above were made while
        // it existed.
        m_control.reset();
    }

    // Runs draw inside one frame of the shared viewport and returns the pixels. An ASSERT inside
    // the passed lambda leaves only the lambda, not the test, so the comparisons after it still
    // run.
    template <class Draw>
    std::vector<uint8_t> Frame(const char* stem, Draw draw)
    {
        return pmTestRenderFrame(m_viewport, k_cityWidth, k_cityHeight, stem, draw);
    }

    std::unique_ptr<pmTestControl> m_control;
    // Owned by the fixture; slCityScapeInstanceBuffers_Set only hands the pointer to the renderer,
    // and TearDown destroys the pool.
    pmVertexBufferPool* m_pool = nullptr;
    pmViewport* m_viewport = nullptr;
};
} // namespace

TEST_F(SlCityScapeFrameGL, InstancedEntriesMatchTheModelDrawnOncePerPlacement)
{
    slCityTestModel instanced(CityGLModelText("SL_CityScapeSpec"));
    slCityTestModel single(CityGLModelText("PM_Model"));
    slCityScapeModelEntry entry(slCityScapeModelEntry::Kind_Model, "frame");
    entry.SetModel(instanced.model);
    ASSERT_EQ(entry.GetRenderBinCount(), 2u); // the box and the bar
    std::vector<slCityScapePlacement> placements;
    for (int i = 0; i < 9; ++i)
    {
        slCityScapePlacement p{};
        const float angle = 0.7f * float(i);
        // A 3 by 3 grid with centres at -24, 0 and 24 on both axes, so the buildings stay within
        // the 40 units the view reaches.
        p.position = maVector3D(-24.0f + 24.0f * float(i % 3), -24.0f + 24.0f * float(i / 3), 50.0f);
        // For i = 1 the angle 0.7 packs to sine 209 and cosine 225. Both frames start from these
        // same bytes, so the rounding cannot make them differ.
        p.sine = CityCode(std::sin(angle));
        p.cosine = CityCode(std::cos(angle));
        // The two scale codes run in opposite directions, 0 to 240 and 255 down to 55, so mixing
        // up the axes would change the picture.
        p.scaleX = uint8_t(30 * i);
        p.scaleZ = uint8_t(255 - 25 * i);
        placements.push_back(p);
    }
    const std::vector<uint8_t> binFrame = Frame("cityscape_instanced", [&] {
        for (const slCityScapePlacement& p : placements)
            for (uint32_t b = 0; b < entry.GetRenderBinCount(); ++b)
                ASSERT_NE(entry.GetRenderBin(b)->AddEntry(&p), nullptr);
        // AddEntry only queues the placements in the bins; this pass draws them.
        slCityScapeRenderBins_DrawModelPass();
    });
    const std::vector<uint8_t> oneByOne = Frame("cityscape_one_by_one", [&] {
        for (const slCityScapePlacement& p : placements)
        {
            maMatrix4x4 m;
            // The reference frame turns the same packed placement into a full matrix on the CPU
            // side, while the instanced shader works from the entry's data.
            p.GetMatrix(&m);
            pmMatrixStack_PushSetMatrix(&m);
            pmModel_BindStreams(single.model);
            pmModelCommandStream_Execute(pmModelCommandStream_GetBound());
            pmMatrixStack_PopMatrix();
        }
    });
    int lit = 0, bad = 0;
    CityCompare(binFrame, oneByOne, &lit, &bad);
    // Two black frames would also match pixel for pixel, so a minimum of 180 lit pixels is
    // required before a count of 0 bad ones means anything.
    EXPECT_GT(lit, 9 * 20); // every building shows
    EXPECT_EQ(bad, 0);
    entry.ReleaseResources();
}

TEST_F(SlCityScapeFrameGL, EachImpostorQuadIsCentredOnItsProjectedOffset)
{
    // No slCityScapeManager exists in this test, so the shader manager is created and destroyed by
    // hand.
    slCityScapeModelShaderManager* shaders = slCityScapeModelShaderManager::CreateInstance();
    shaders->LoadShaders();
    const std::string dds = pmTestDds(pmD3DFormat_A8R8G8B8, 4, 4, 1);
    pmTexture* diffuse = pmTexture_CreateFromMemory("frame_3_d", dds.data(), dds.size());
    ASSERT_NE(diffuse, nullptr);
    slCityScapeModelEntry entry(slCityScapeModelEntry::Kind_Impostor, "frame");
    const float offset[3] = {3.0f, 5.0f, 0.0f};
    // Half sizes: each quad is 8 by 12 units, or 12.8 by 19.2 pixels.
    const float half[2] = {4.0f, 6.0f};
    entry.SetImpostor("frame", offset, half);
    ASSERT_EQ(entry.GetRenderBinCount(), 1u);
    auto* bin = static_cast<slCityScapeModelEntry_Impostor::RenderBin*>(entry.GetRenderBin(0));
    pmShader* shader = pmShader_Load("SL_CityTestImpostor");
    ASSERT_NE(shader, nullptr);
    // The flat white shader replaces the bin's own, so a lit pixel shows where the quad is,
    // whatever the texture holds.
    bin->m_shader = shader;
    std::vector<maVector3D> positions;
    for (int i = 0; i < 6; ++i)
        positions.push_back(maVector3D(-30.0f + 22.0f * float(i % 3), -28.0f + 30.0f * float(i / 3), 50.0f));
    const std::vector<uint8_t> frame = Frame("cityscape_impostors", [&] {
        for (const maVector3D& position : positions)
        {
            slCityScapePlacement p{};
            p.position = position;
            // The placement p is gone before the passes run, so this relies on AddEntry having
            // taken what it needs from it.
            ASSERT_NE(bin->AddEntry(&p), nullptr);
        }
        // The impostors have to be prepared after the last AddEntry and before the pass that draws
        // them.
        slCityScapeRenderBins_PrepareImpostors();
        slCityScapeRenderBins_DrawImpostorPass();
    });
    // Each quad's lit pixels are centred on its projected sprite centre, within a pixel.
    for (const maVector3D& position : positions)
    {
        // For the first position (-30, -28) the sprite centre is (-27, -23), which gives pixel
        // (20.8, 100.8). The y term is subtracted because image rows count downwards.
        const float cx = (position.x + offset[0]) / k_cityHalf * 0.5f * k_cityWidth + k_cityWidth * 0.5f;
        const float cy = k_cityHeight * 0.5f - (position.y + offset[1]) / k_cityHalf * 0.5f * k_cityHeight;
        double sx = 0.0, sy = 0.0;
        int n = 0;
        // The window reaches 12 pixels each way, enough for the quad's half size of 6.4 by 9.6.
        // The nearest neighbour's edge is over 28 pixels away, so no other quad is counted.
        for (int y = int(cy) - 12; y <= int(cy) + 12; ++y)
            for (int x = int(cx) - 12; x <= int(cx) + 12; ++x)
                if (x >= 0 && y >= 0 && x < int(k_cityWidth) && y < int(k_cityHeight) &&
                    frame[4 * (size_t(y) * k_cityWidth + size_t(x))] > 128)
                {
                    // Half a pixel is added to measure from pixel centres, as cx and cy do.
                    sx += x + 0.5;
                    sy += y + 0.5;
                    ++n;
                }
        // This must stop the test when nothing is lit, since n is the divisor below.
        ASSERT_GT(n, 0) << position.x << " " << position.y;
        EXPECT_NEAR(sx / n, cx, 1.0) << position.x;
        EXPECT_NEAR(sy / n, cy, 1.0) << position.y;
        // The area is 96 square units times 1.6 squared, about 246 pixels; the margin of 40 allows
        // for partly covered edges.
        EXPECT_NEAR(double(n), 8.0 * 12.0 * (k_cityWidth / (2.0 * k_cityHalf)) * (k_cityWidth / (2.0 * k_cityHalf)), 40.0);
    }
    // Six quads of four vertices each make 24.
    EXPECT_EQ(slRenderStats_GetVertices() >= 24u, true);
    entry.ReleaseResources();
    pmShader_Destroy(shader);
    pmTexture_Destroy(diffuse);
    slCityScapeModelShaderManager::DestroyInstance();
}

TEST_F(SlCityScapeFrameGL, TheDataShadersOfEverySetCompileAndLink)
{
    // Rows follow the shading mode and columns the order of the loaded array below; both have to
    // change together.
    const char* const setNames[3][3] = {
        {"SL_CityScapeImpostor", "SL_CityScapeSpec", "SL_CityScapeSpec_Undamaged"},
        {"SL_CityScapeImpostorD", "SL_CityScapeSpecD", "SL_CityScapeSpec_UndamagedD"},
        {"SL_CityScapeImpostorALight", "SL_CityScapeSpecALight", "SL_CityScapeSpec_UndamagedALight"},
    };
    for (int32_t set = 0; set < 3; ++set)
    {
        twLogCapture log;
        // The mode is set before the manager loads its shaders because it decides which set of
        // names is loaded.
        slCityScape_SetShadingMode(set);
        slCityScapeModelShaderManager* shaders = slCityScapeModelShaderManager::CreateInstance();
        shaders->LoadShaders();
        const pmShader* loaded[] = {shaders->GetImpostorShader(), shaders->GetSpecularShader(),
                                    shaders->GetUndamagedSpecularShader()};
        for (int32_t role = 0; role < 3; ++role)
        {
            // A null shader ends the test here, before its name is read, and the captured log is
            // printed as the reason.
            ASSERT_NE(loaded[role], nullptr) << setNames[set][role] << "\n" << log.Text();
            EXPECT_STREQ(pmShader_GetName(loaded[role]), setNames[set][role]);
        }
        EXPECT_NE(shaders->m_impostorDepth, nullptr);
        EXPECT_NE(shaders->GetShadowShader(0), nullptr);
        EXPECT_NE(shaders->GetShadowShader(1), nullptr);
        // A logged complaint containing "does not" fails the set even when every shader pointer is
        // valid.
        EXPECT_EQ(log.Text().find("does not"), std::string::npos) << log.Text();
        slCityScapeModelShaderManager::DestroyInstance();
    }
    // The shading mode is global, so it is put back to 0 for the tests that follow.
    slCityScape_SetShadingMode(0);
}

// A small city whose buildings are all at level 0: the culled frame (pre-cull, view cull jobs,
// gathering, model pass) and the forced-level drawing give the same picture.
TEST_F(SlCityScapeFrameGL, TheCulledCityMatchesTheForcedLevelDrawing)
{
    jobManagerSettings settings;
    settings.workerThreadCount = 2;
    // The cull batch runs on these workers, so they are started before anything is kicked.
    jobManager::CreateInstance(settings)->Start();
    slCityScapeManager::CreateInstance(m_pool, 8u, false, false);
    ASSERT_TRUE(slCityTestLoadLibrary());
    slCityTestModel instanced(CityGLModelText("SL_CityScapeSpec"));
    slCityScapeModelEntry entry(slCityScapeModelEntry::Kind_Model, "frame");
    entry.SetModel(instanced.model);
    slCityScapeStructure* structure = slCityScapeStructureManager::GetInstance()->GetStructure(7u << 16);
    // All 16 slots hold the same bin and entry, so the picture does not depend on which slot a
    // building ends up using.
    for (int32_t slot = 0; slot < 16; ++slot)
    {
        structure->RenderBins[slot] = entry.GetRenderBin(0);
        structure->ModelEntries[slot] = &entry;
    }
    std::vector<maVector3D> positions;
    for (int i = 0; i < 5; ++i)
        positions.push_back(maVector3D(120.0f + 15.0f * float(i), float(i % 2) * 10.0f, 50.0f));
    slCityScape city;
    ASSERT_TRUE(slCityTestLoad(city, 3, 1, positions));
    maMatrix4x4 camera = maMatrix4x4_Identity;
    // The camera sits at the middle of the row: x from 110 to 190 is in view and the buildings
    // stand from 120 to 180.
    camera.m[3][0] = 150.0f;
    camera.m[3][1] = 5.0f;
    pmViewport_SetCameraMatrix(m_viewport, camera);
    slCityScapeCullView frustum{};
    slCityScape_MakeCullViewRecord(m_viewport, &frustum.records[0]);
    JobBatch batch("frame", 16, 0, 16, 0);

    const std::vector<uint8_t> culled = Frame("cityscape_culled", [&] {
        city.StartPrecull(m_viewport);
        slCityScapeCullRequest view;
        view.viewport = m_viewport;
        // The request holds pointers only; the viewport, batch and frustum have to outlive the
        // wait below.
        view.jobBatch = &batch;
        view.frustumData = &frustum;
        city.Cull(view);
        batch.Kick();
        // GetCulled gathers what the jobs have written, so it may only run once the batch has
        // finished.
        batch.WaitForAllJobsToFinish(true);
        city.GetCulled(1, 0, 0);
        slCityScapeRenderBins_DrawModelPass();
        slCityScapeRenderBins_FrameReset();
    });
    // If a building had picked another level, the forced level 0 frame would not be a fair
    // reference.
    EXPECT_EQ(slCityScape_GetCullStats().levels[0], 5u);
    const std::vector<uint8_t> forced = Frame("cityscape_forced_level", [&] { city.RenderAllAtLod(m_viewport, 0); });
    int lit = 0, bad = 0;
    CityCompare(culled, forced, &lit, &bad);
    EXPECT_GT(lit, 5 * 20); // every building shows
    EXPECT_EQ(bad, 0);
    entry.ReleaseResources();
    slCityScapeManager::DestroyInstance();
    // Destroying the manager leaves the instance pool unset, so the fixture's own pool and
    // capacity are restored.
    slCityScapeInstanceBuffers_Set(m_pool, 4);
    jobManager::DestroyInstance();
}
