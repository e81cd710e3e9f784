// The data's demo crew member drawn on llvmpipe: the streamed skinned model, its skeleton and
// idle animation read from the data build, posed at two times and compared, pixel by pixel, with
// its triangles skinned on the CPU from the same palette and projected alike.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Graphics/Animation/GFX_AnimatedModel.h"
#include "Memory/MEM_PoolTable.h"
#include "PM_GL.h"
#include "PM_Model.h"
#include "PM_ModelGeometry.h"
#include "PM_ModelHandle.h"
#include "PM_ModelNodeStreams.h"
#include "PM_ModelRenderStates.h"
#include "PM_Shader.h"
#include "PM_SkinningTestSupport.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_TableOfContents.h"
#include "PM_TestSupport.h"
#include "PM_Texture.h"
#include "PM_TexturePackTestSupport.h"
#include "PM_Viewport.h"

namespace
{
// Both the GPU readback and the CPU triangles use this size. Under the projection below, one unit
// spans 0.8 x 64 = 51.2 pixels across and 1.2 x 64 = 76.8 down.
constexpr uint32_t k_crewWidth = 128;
constexpr uint32_t k_crewHeight = 128;
// Orthographic: x in [-1.25, 1.25], y in [-0.542, 1.125] (the seated crew), z from -5 to 5 into depth 0 to 1.
const maMatrix4x4 k_crewProjection = {{{0.8f, 0, 0, 0}, {0, 1.2f, 0, 0}, {0, 0, 0.1f, 0}, {0, -0.35f, 0.5f, 1}}};

// Each test gets its own headless renderer, loose-file data build and viewport. A failed assertion
// ends SetUp() early, yet TearDown() still runs, so the members record how far the start got.
class GfxAnimatedModelFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        maFastArcCos_Initialise();
        pmModelStream_ResetTypes();
        pmModelStream_RegisterTypes();
        m_control = std::make_unique<pmTestControl>(pmBackEnd_Headless, k_crewWidth, k_crewHeight);
        // Rendering tests never skip: llvmpipe is part of the build's requirements.
        ASSERT_TRUE(m_control->Get() != nullptr && pmGL_IsAvailable()) << "no surfaceless EGL context with GL 4.5";
        pmShaderSymbols_Startup(1024);
        pmCommonShaderSymbols_Startup();
        pmMatrixStack_Startup(32);
        // The hook has to be in place before the first shader is loaded. TearDown() removes it so
        // that later tests do not inherit it.
        pmShader_SetLoadHook(pmTestSkinningShaderHook);
        fiStartupOptions options;
        fiStartupOptions_SetDefaults(&options);
        options.m_chunkSource = fiChunkSource_LooseFiles;
        options.m_maxAsyncRequests = 127;
        fiSystem_Startup(&options);
        // Set before the assertion below, so that the file system is shut down even when the table
        // of contents cannot be read.
        m_fileSystem = true;
        fiSetRootPath((twBinaryDir() + "/data").c_str());
        ASSERT_TRUE(fiAsync_LoadTableOfContents("chunks/chunks") && fiAsync_OpenBigFiles("chunks/chunks"))
            << "the data build makes data/chunks/chunks.toc.w32";
        pmTexturePack_Startup(16, 64);
        pmAsyncModel_Startup(4);
        m_viewport = pmViewport_Create();
        pmViewport_SetClearColor(m_viewport, 0.0f, 0.0f, 0.0f, 1.0f);
        pmViewport_SetProjectionMatrix(m_viewport, k_crewProjection);
    }
    void TearDown() override
    {
        // The last draw can leave streams and a shader current, so they are let go before the
        // systems that own them shut down.
        pmModel_BindStreams(nullptr);
        pmShader_SetCurrent(nullptr);
        if (m_viewport != nullptr)
            pmViewport_Destroy(m_viewport);
        pmAsyncModel_Shutdown();
        pmTexturePack_Shutdown();
        if (m_fileSystem)
            fiSystem_Shutdown();
        pmShader_SetLoadHook(nullptr);
        if (m_control != nullptr && m_control->Get() != nullptr)
        {
            // These stop in the reverse of their starting order, with the common symbols leaving
            // before the symbol table they were added to.
            pmMatrixStack_Shutdown();
            pmCommonShaderSymbols_Shutdown();
            pmShaderSymbols_Shutdown();
        }
        // The render control goes last because everything above was created on top of it.
        m_control.reset();
    }

    // Which pixels the model covers (rows from the top).
    std::vector<uint8_t> Frame(gfxAnimatedModel* model)
    {
        std::vector<uint8_t> rgba(k_crewWidth * k_crewHeight * 4, 0), covered(k_crewWidth * k_crewHeight, 0);
        // A failed begin returns an empty mask, which the pixel comparison then reports as
        // mismatches.
        if (pmRenderControl_BeginRender() != 1)
            return covered;
        pmViewport_BeginRender(m_viewport, pmClear_All, 1.0f, 0);
        // With an identity on the stack, only the queued matrix and the palette place the
        // vertices, which matches the CPU side, where the projection alone is applied after
        // skinning.
        pmMatrixStack_PushIdentity();
        model->RenderAll();
        pmMatrixStack_PopMatrix();
        pmViewport_EndRender(m_viewport);
        pmRenderControl_EndRender();
        pmRenderControl_Present();
        EXPECT_TRUE(pmRenderControl_ReadPixels(0, 0, k_crewWidth, k_crewHeight, rgba.data()));
        // The clear colour is black with alpha 1, so alpha is left out: (0, 0, 0, 255) is
        // background and (1, 0, 0, 255) is covered. A surface shaded pure black would count as
        // background.
        for (size_t p = 0; p < covered.size(); ++p)
            covered[p] = (rgba[4 * p] | rgba[4 * p + 1] | rgba[4 * p + 2]) != 0 ? 1 : 0;
        return covered;
    }

    std::unique_ptr<pmTestControl> m_control;
    bool m_fileSystem = false;
    pmViewport* m_viewport = nullptr;
};

}  // namespace

TEST_F(GfxAnimatedModelFrame, TheCrewCoversItsCpuSkinnedTrianglesAtTwoPoses)
{
    gfxAnimatedModel model(2, "models/crew.model.w32.chunk", "animation/crew.rgs.w32", true);
    ASSERT_EQ(model.AddAnimation("animation/crew_idle.rga.w32"), 0u);
    // The load advances only while it is pumped here. UpdateStreaming() also returns false when
    // there is no chunk to wait for, so the model pointer must be checked afterwards.
    ASSERT_TRUE(pmTestPollUntil([&] {
        pmAsyncModel_UpdateAll();
        return !model.UpdateStreaming();
    }));
    ASSERT_NE(model.GetModel(), nullptr) << "the data build makes models/crew.model.w32.chunk";
    // The crews' texture pack is not read here: its textures paint white, as in the crew module.
    pmModelRenderStateStream_ReplaceMissingTextures(
        pmModel_GetStreamOfType(model.GetModel(), pmModelStreamType_RenderStates), pmTextureDefaults_GetWhite());

    std::vector<uint8_t> frames[2];
    const float times[2] = {0.0f, 0.5f};
    for (int f = 0; f < 2; ++f)
    {
        // Queue() appends, so without the clear the second pose would land in slot 1 while slot 0
        // is the one compared. Update() has to come before both the draw and the palette read, so
        // that both use the same pose.
        model.ClearQueue();
        model.Queue(maMatrix4x4_Identity, 0, times[f], nullptr, 0);
        model.Update();
        frames[f] = Frame(&model);
        const std::vector<pmTestTriangle> triangles =
            pmTestSkinOnCpu(model.GetModel(), model.GetSlot(0).m_palette, k_crewProjection, k_crewWidth, k_crewHeight);
        // A box has six faces of two triangles, so eleven boxes give 132.
        ASSERT_EQ(triangles.size(), 11u * 12u) << "eleven boxes";
        uint32_t covered = 0, mismatched = 0;
        for (uint32_t y = 0; y < k_crewHeight; ++y)
        {
            for (uint32_t x = 0; x < k_crewWidth; ++x)
            {
                // Coverage is sampled at pixel centres, so pixel (0, 0) is tested at (0.5, 0.5).
                const float px = float(x) + 0.5f, py = float(y) + 0.5f;
                bool inside = false;
                float nearEdge = 1e9f;
                for (const pmTestTriangle& t : triangles)
                {
                    // The union of all triangles is the silhouette, so depth order does not
                    // matter. The edge distance is the minimum over every triangle, including
                    // edges inside the silhouette or hidden behind other boxes.
                    inside = inside || pmTestTriangle_Inside(t, px, py);
                    nearEdge = std::fmin(nearEdge, pmTestTriangle_EdgeDistance(t, px, py));
                }
                covered += inside ? 1 : 0;
                // Within one pixel of an edge the two rasterisations may round differently, so
                // those pixels are not judged; all others must agree exactly.
                if (nearEdge > 1.0f && inside != (frames[f][y * k_crewWidth + x] != 0))
                    ++mismatched;
            }
        }
        // 500 of the 16384 pixels is about 3%, enough to show that the comparison did not pass on
        // a nearly empty frame.
        EXPECT_GT(covered, 500u) << "the crew fills a good part of the frame";
        EXPECT_EQ(mismatched, 0u) << "at " << times[f] << " s";
    }
    // An animation stuck at one pose would pass both comparisons above, since the CPU side uses
    // the same palette; only this count catches it.
    uint32_t differing = 0;
    for (size_t p = 0; p < frames[0].size(); ++p)
        differing += frames[0][p] != frames[1][p] ? 1 : 0;
    EXPECT_GT(differing, 10u) << "the two poses differ";
}

TEST_F(GfxAnimatedModelFrame, RangesOutsideTheQueueDrawNothingAndDestroyingWaitsForTheRead)
{
    gfxAnimatedModel model(3, "models/crew.model.w32.chunk", "animation/crew.rgs.w32", true);
    model.AddAnimation("animation/crew_idle.rga.w32");
    ASSERT_TRUE(pmTestPollUntil([&] {
        pmAsyncModel_UpdateAll();
        return !model.UpdateStreaming();
    }));
    ASSERT_NE(model.GetModel(), nullptr);
    // Static, so that the callback can reach it without capturing anything.
    static std::vector<uint32_t> s_drawn;
    auto count = [](gfxAnimatedModel*, uint32_t slot, uint32_t user) -> int32_t {
        // The slot is recorded before returning, so the list shows which slots were asked about,
        // whatever the answer: slot 0 returns 1 and slot 1 returns 0.
        s_drawn.push_back(slot);
        return int32_t(user);
    };
    model.ClearQueue();
    model.Queue(maMatrix4x4_Identity, 0, 0.0f, count, 1);
    model.Queue(maMatrix4x4_Identity, 0, 0.5f, count, 0);
    model.Update();
    // Ranges are half open over the two queued slots. {0, 3} fits the capacity of 3 but passes the
    // queued count, so it is refused whole and not clipped to {0, 2}. {2, 1} is reversed and {2,
    // 2} is empty.
    const struct
    {
        uint32_t first, last;
        std::vector<uint32_t> drawn;
    } cases[] = {{2, 1, {}}, {0, 3, {}}, {0, 2, {0, 1}}, {1, 2, {1}}, {2, 2, {}}};
    for (const auto& c : cases)
    {
        s_drawn.clear();
        if (pmRenderControl_BeginRender() == 1)
        {
            pmViewport_BeginRender(m_viewport, pmClear_All, 1.0f, 0);
            model.Render(c.first, c.last);
            pmViewport_EndRender(m_viewport);
            pmRenderControl_EndRender();
        }
        EXPECT_EQ(s_drawn, c.drawn) << c.first << ".." << c.last;
    }
    // A model destroyed while its chunk is still being read waits for the read.
    {
        gfxAnimatedModel early(1, "models/crew.model.w32.chunk", "animation/crew.rgs.w32", true);
    }
    // Nothing pumps the loader between the constructor and this check, so a read left behind by
    // the destructor would still be counted.
    EXPECT_EQ(pmAsyncModel_GetLoadingCount(), 0);
}

TEST_F(GfxAnimatedModelFrame, NodesNamedAfterJointsFollowTheirLocalMatrices)
{
    gfxAnimatedModel model(1, "models/crew.model.w32.chunk", "animation/crew.rgs.w32", false);
    model.AddAnimation("animation/crew_idle.rga.w32");
    ASSERT_TRUE(pmTestPollUntil([&] {
        pmAsyncModel_UpdateAll();
        return !model.UpdateStreaming();
    }));
    ASSERT_NE(model.GetModel(), nullptr);
    // The map has one entry per model node, holding the index of the joint with the same name or
    // gfxAnimatedModel_NoJoint.
    const std::vector<uint32_t>& map = model.GetNodeMap();
    ASSERT_EQ(map.size(), 4u);
    // Nodes body, head, arms, legs: only "head" is a joint's name (joint 5).
    EXPECT_EQ(map, (std::vector<uint32_t>{gfxAnimatedModel_NoJoint, 5, gfxAnimatedModel_NoJoint, gfxAnimatedModel_NoJoint}));
    model.ClearQueue();
    model.Queue(maMatrix4x4_Identity, 0, 1.0f, nullptr, 0);
    model.Update();
    const float* head = pmModelTransformStream_GetMatrix(model.GetDrawNodeStream(), 1);
    const float* body = pmModelTransformStream_GetMatrix(model.GetDrawNodeStream(), 0);
    ASSERT_NE(head, nullptr);
    ASSERT_NE(body, nullptr);
    // Compared byte for byte over 16 floats, so the joint's local matrix must arrive unchanged,
    // without further arithmetic.
    EXPECT_EQ(std::memcmp(head, &model.GetSkeletonInstance()->GetLocalMatrix(5), 64), 0);
    EXPECT_EQ(std::memcmp(body, &maMatrix4x4_Identity, 64), 0) << "an unmatched node keeps its stored matrix";
    const pmModelStream* stored = pmModel_GetStreamOfType(model.GetModel(), pmModelStreamType_Transforms);
    EXPECT_EQ(std::memcmp(pmModelTransformStream_GetMatrix(stored, 1), &maMatrix4x4_Identity, 64), 0)
        << "the model's own stream is left alone";
}
