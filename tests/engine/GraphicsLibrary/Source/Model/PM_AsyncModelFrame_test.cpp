// The data's streamed demo model drawn on llvmpipe: its image (model and texture pack) read from
// the data build's loose chunks by the asynchronous file thread, resolved by the per-frame update,
// and each node shows its texture of the pack (read back within 2/255). No texture file is opened
// outside the loader thread.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FileIO/FI_AccessStats.h"
#include "PM_GL.h"
#include "PM_Model.h"
#include "PM_ModelCommandStream.h"
#include "PM_ModelHandle.h"
#include "PM_Shader.h"
#include "PM_TestSupport.h"
#include "PM_TexturePackTestSupport.h"
#include "PM_Viewport.h"

namespace
{
// The image is 4:3 like the 8 by 6 unit view the fixture projects, so one world unit covers 16
// pixels on both axes.
constexpr uint32_t k_asyncFrameWidth = 128;
constexpr uint32_t k_asyncFrameHeight = 96;
constexpr const char* k_asyncFrameChunk = "models/demo_textured.model.w32.chunk";

int s_asyncFrameTextureLoads = 0;
// Counts each texture load that reaches the hook and supplies no data, so a node could not get its
// colour this way. The test expects the count to stay at zero.
void* AsyncFrameTextureHook(const char*, pmTexture*, size_t* size)
{
    ++s_asyncFrameTextureLoads;
    *size = 0;
    return nullptr;
}

class PmAsyncModelFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pmModelStream_ResetTypes();
        pmModelStream_RegisterTypes();
        // A failed assertion here ends SetUp early, yet gtest still runs TearDown. The members
        // keep their defaults in that case, which is why TearDown tests m_control, m_fileSystem
        // and m_viewport before using them.
        m_control = std::make_unique<pmTestControl>(pmBackEnd_Headless, k_asyncFrameWidth, k_asyncFrameHeight);
        // Rendering tests never skip: llvmpipe is part of the build's requirements.
        ASSERT_TRUE(m_control->Get() != nullptr && pmGL_IsAvailable()) << "no surfaceless EGL context with GL 4.5";
        pmShaderSymbols_Startup(1024);
        pmCommonShaderSymbols_Startup();
        pmMatrixStack_Startup(32);
        pmShader_SetLoadHook(pmTestDataShaderHook);
        pmTexture_SetLoadHook(AsyncFrameTextureHook);
        s_asyncFrameTextureLoads = 0;
        fiStartupOptions options;
        fiStartupOptions_SetDefaults(&options);
        options.m_chunkSource = fiChunkSource_LooseFiles;
        // The test compares byte totals for the other threads, so access statistics are switched
        // on before the file system starts.
        options.m_flags |= fiStartupFlag_AccessStats;
        options.m_maxAsyncRequests = 127;
        fiSystem_Startup(&options);
        // Set before the table of contents is loaded, so that a failed assertion below still shuts
        // the file system down.
        m_fileSystem = true;
        fiSetRootPath((twBinaryDir() + "/data").c_str());
        ASSERT_TRUE(fiAsync_LoadTableOfContents("chunks/chunks") && fiAsync_OpenBigFiles("chunks/chunks"))
            << "the data build makes data/chunks/chunks.toc.w32";
        pmTexturePack_Startup(16, 64);
        pmAsyncModel_Startup(4);
        m_viewport = pmViewport_Create();
        pmViewport_SetClearColor(m_viewport, 0.0f, 0.0f, 0.0f, 1.0f);
        // Orthographic: x in [-4, 4], y in [-3, 3], depth 0 to 10.
        const maMatrix4x4 projection = {{{0.25f, 0, 0, 0}, {0, 1.0f / 3.0f, 0, 0}, {0, 0, 0.1f, 0}, {0, 0, 0, 1}}};
        pmViewport_SetProjectionMatrix(m_viewport, projection);
    }
    void TearDown() override
    {
        pmModel_BindStreams(nullptr);
        pmShader_SetCurrent(nullptr);
        if (m_viewport != nullptr)
            pmViewport_Destroy(m_viewport);
        // Shutdown runs against the start order: async models, then texture packs, then the file
        // system they were started on.
        pmAsyncModel_Shutdown();
        pmTexturePack_Shutdown();
        if (m_fileSystem)
            fiSystem_Shutdown();
        pmShader_SetLoadHook(nullptr);
        pmTexture_SetLoadHook(nullptr);
        if (m_control != nullptr && m_control->Get() != nullptr)
        {
            pmMatrixStack_Shutdown();
            pmCommonShaderSymbols_Shutdown();
            pmShaderSymbols_Shutdown();
        }
        m_control.reset();
    }

    // Draws the model once and returns the RGBA pixels. If the frame cannot begin, the result is
    // all zeros, which passes the check of the black corner but fails both coloured ones.
    std::vector<uint8_t> Frame(pmModel* model)
    {
        std::vector<uint8_t> rgba(k_asyncFrameWidth * k_asyncFrameHeight * 4, 0);
        if (pmRenderControl_BeginRender() != 1)
            return rgba;
        pmViewport_BeginRender(m_viewport, pmClear_All, 1.0f, 0);
        pmMatrixStack_PushIdentity();
        // Binding comes before execution because the next line asks for whichever command stream
        // is bound.
        pmModel_BindStreams(model);
        pmModelCommandStream_Execute(pmModelCommandStream_GetBound());
        pmMatrixStack_PopMatrix();
        pmViewport_EndRender(m_viewport);
        pmRenderControl_EndRender();
        pmRenderControl_Present();
        EXPECT_TRUE(pmRenderControl_ReadPixels(0, 0, k_asyncFrameWidth, k_asyncFrameHeight, rgba.data()));
        return rgba;
    }

    std::unique_ptr<pmTestControl> m_control;
    bool m_fileSystem = false;
    pmViewport* m_viewport = nullptr;
};

// The colour is packed as 0xRRGGBBAA: shifts of 24, 16 and 8 pick red, green and blue, so
// 0xC04020FF expects 192, 64 and 32. Alpha is not compared.
void ExpectColour(const std::vector<uint8_t>& rgba, uint32_t x, uint32_t y, uint32_t colour)
{
    const uint8_t* p = &rgba[(size_t(y) * k_asyncFrameWidth + x) * 4];
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(int(p[c]), int((colour >> (24 - 8 * c)) & 0xFF), 2) << "channel " << c << " at " << x << ", " << y;
}
}  // namespace

TEST_F(PmAsyncModelFrame, TheStreamedDemoModelShowsItsPacksTextures)
{
    const uint32_t size = fiAsync_GetChunkSizes(k_asyncFrameChunk).first;
    ASSERT_GT(size, 0u) << "the data build makes " << k_asyncFrameChunk;
    fiAccessOtherTotals before;
    fiAccessStats_GetOtherThreadTotals(&before);
    void* memory = mem_AllocateAligned(size, 64);
    pmAsyncModel* record = pmAsyncModel_Load(k_asyncFrameChunk, memory, size);
    ASSERT_NE(record, nullptr);
    // The finished flag is read after an update on each poll, because this test has no other
    // caller of the update that resolves the loaded data.
    ASSERT_TRUE(pmTestPollUntil([&] {
        pmAsyncModel_UpdateAll();
        return pmAsyncModel_IsFinished(record);
    }));
    ASSERT_FALSE(pmAsyncModel_HasError(record));
    pmModel* model = pmAsyncModel_GetModel(record);
    ASSERT_NE(model, nullptr);
    const std::vector<uint8_t> rgba = Frame(model);
    // The fuselage's centre (-1, 0) and the wing's (2, 0.25), and the empty corner.
    ExpectColour(rgba, 48, 48, 0xC04020FF);
    // World (x, y) lands on pixel ((x + 4) * 16, (3 - y) * 16), rows counted from the top: (2,
    // 0.25) gives (96, 44) and (-1, 0) gives (48, 48).
    ExpectColour(rgba, 96, 44, 0x3080E0FF);
    ExpectColour(rgba, 4, 4, 0x000000FF);
    fiAccessOtherTotals after;
    fiAccessStats_GetOtherThreadTotals(&after);
    // The chunk is read on the loader thread, so equal totals mean the other threads requested no
    // bytes between the two snapshots.
    EXPECT_EQ(after.m_bytesRequested, before.m_bytesRequested);
    EXPECT_EQ(s_asyncFrameTextureLoads, 0);
    // Frame leaves the model's streams bound, so they are unbound before the record is destroyed,
    // and the memory handed to the load is freed last.
    pmModel_BindStreams(nullptr);
    pmAsyncModel_Destroy(record);
    mem_Free(memory);
}
