// Render states on the recording null device: predefined records skip repeats, a caller's
// records are always sent, sampler requests are copied and flushed by content, kept and requested
// again by a keeper, and anisotropic ones follow the mip levels of the texture bound.
#include <gtest/gtest.h>

#include <vector>

#include "PM_GL.h"
#include "PM_NullDevice.h"
#include "PM_RenderState.h"
#include "PM_TestSupport.h"
#include "PM_Texture.h"
#include "PM_TextureTestSupport.h"

namespace
{
class PmRenderStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pmNullDevice_Reset();
        m_control = new pmTestControl(pmBackEnd_Null, 64, 64);
        ASSERT_EQ(pmRenderControl_BeginRender(), 1);
        pmSamplerState_Flush();
        pmNullDevice_ClearLog();
    }
    void TearDown() override
    {
        pmRenderControl_EndRender();
        delete m_control;
    }
    pmTestControl* m_control = nullptr;
};
}  // namespace

TEST_F(PmRenderStateTest, APredefinedStateSetTwiceReachesTheDeviceOnceACopyEveryTime)
{
    pmBlendState_Set(&pmBlendState_AlphaBlend, 0);
    pmBlendState_Set(&pmBlendState_AlphaBlend, 0);
    EXPECT_EQ(pmNullDevice_CountOf("RS BlendEnable"), 1);
    const pmBlendState copy = pmBlendState_AlphaBlend;
    pmBlendState_Set(&copy, 0);
    pmBlendState_Set(&copy, 0);
    EXPECT_EQ(pmNullDevice_CountOf("RS BlendEnable"), 3);
    // After a caller's record the predefined one is sent again.
    pmBlendState_Set(&pmBlendState_AlphaBlend, 0);
    EXPECT_EQ(pmNullDevice_CountOf("RS BlendEnable"), 4);
    // Equal contents at another address are another record.
    pmBlendState_Set(&pmBlendState_Premultiplied, 0x11223344u);
    pmBlendState_Set(&pmBlendState_Premultiplied2, 0x11223344u);
    EXPECT_EQ(pmNullDevice_CountOf("RS BlendEnable"), 6);
    EXPECT_EQ(pmNullDevice_CountOf("RS BlendFactor 0x44112233"), 2);
    // The begin of a frame forgets them.
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    EXPECT_EQ(pmNullDevice_CountOf("RS FillMode"), 1);
    pmRenderState_ForgetPredefined();
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    EXPECT_EQ(pmNullDevice_CountOf("RS FillMode"), 2);
}

TEST_F(PmRenderStateTest, DepthWritesKeepTheDepthBufferOnWithTheFunctionAlways)
{
    pmDepthStencilState_Set(&pmDepthStencilState_NoTestWrite);
    EXPECT_EQ(pmNullDevice_CountOf("RS ZEnable 1 ZWrite 1 ZFunc 7"), 1) << pmNullDevice_GetLog();
    pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
    EXPECT_EQ(pmNullDevice_CountOf("RS ZEnable 0 ZWrite 0 ZFunc 7"), 1);
    pmDepthStencilState_Set(&pmDepthStencilState_LessTestWrite);
    EXPECT_EQ(pmNullDevice_CountOf("RS ZEnable 1 ZWrite 1 ZFunc 1"), 1);
}

TEST_F(PmRenderStateTest, ASamplerRecordChangedAfterTheRequestKeepsItsOldValues)
{
    pmSamplerState sampler = pmSamplerState_LinearClamp;
    sampler.filter = 3;
    pmSamplerState_Set(&sampler, 2);
    sampler.filter = 5;
    sampler.addressU = 1;
    pmSamplerState_Flush();
    EXPECT_EQ(pmNullDevice_CountOf("SS 2 filter 3 address 2 2 2"), 1) << pmNullDevice_GetLog();
    // What the sampler already has sends nothing.
    pmNullDevice_ClearLog();
    pmSamplerState_Set(&pmSamplerState_TrilinearWrap, 0);
    pmSamplerState_Flush();
    EXPECT_EQ(pmNullDevice_CountOf("SS"), 0);
    // Vertex samplers are the device's 257 to 260.
    pmSamplerState_Set(&pmSamplerState_PointClamp, 259);
    pmSamplerState_Flush();
    EXPECT_EQ(pmNullDevice_CountOf("SS 260 filter 0"), 1);
    twLogCapture log;
    pmSamplerState_Set(&pmSamplerState_PointClamp, 16);
    EXPECT_NE(log.Text().find("pmSamplerState_Set has been passed an invalid sampler index of 16. Aborting function."),
              std::string::npos);
}

TEST_F(PmRenderStateTest, TheFirstFlushOfAFrameSendsEverySampler)
{
    pmRenderControl_EndRender();
    ASSERT_EQ(pmRenderControl_BeginRender(), 1);
    pmNullDevice_ClearLog();
    pmSamplerState_Flush();
    EXPECT_EQ(pmNullDevice_CountOf("SS "), 20);
    pmSamplerState_Flush();
    EXPECT_EQ(pmNullDevice_CountOf("SS "), 20);
}

// A keeper puts back what its samplers were asked for when it was made: a library record by its
// address, a caller's by the values it had then (the record itself may have changed since); the
// samplers outside its run keep what was asked inside it.
TEST_F(PmRenderStateTest, AKeeperRequestsAgainWhatItsSamplersHadWhenItWasMade)
{
    pmSamplerState own = pmSamplerState_LinearClamp;
    own.mipLodBias = 1.5f;
    pmSamplerState_Set(&pmSamplerState_PointClamp, 0);
    pmSamplerState_Set(&own, 1);
    pmSamplerState_Set(&pmSamplerState_LinearWrap, 2);
    pmSamplerState_Flush();
    own.mipLodBias = -3.0f;
    {
        pmSamplerStateKeeper keeper(0, 2);
        for (int32_t slot = 0; slot < 3; ++slot)
            pmSamplerState_Set(&pmSamplerState_TrilinearWrap, slot);
        pmSamplerState_Flush();
        EXPECT_EQ(pmSamplerState_GetRequested(0), &pmSamplerState_TrilinearWrap);
    }
    EXPECT_EQ(pmSamplerState_GetRequested(0), &pmSamplerState_PointClamp);
    ASSERT_NE(pmSamplerState_GetRequested(1), nullptr);
    EXPECT_EQ(pmSamplerState_GetRequested(1)->mipLodBias, 1.5f);
    EXPECT_EQ(pmSamplerState_GetRequested(1)->filter, pmSamplerState_LinearClamp.filter);
    EXPECT_EQ(pmSamplerState_GetRequested(2), &pmSamplerState_TrilinearWrap);
    pmNullDevice_ClearLog();
    pmSamplerState_Flush();
    EXPECT_EQ(pmNullDevice_CountOf("SS 0 filter 0 address 2 2 2"), 1) << pmNullDevice_GetLog();
    EXPECT_EQ(pmNullDevice_CountOf("SS 1 filter 7 address 2 2 2 bias 1.5"), 1);
    EXPECT_EQ(pmNullDevice_CountOf("SS "), 2);
    // A run past the pixel samplers keeps only theirs; indices that are no sampler have no request.
    pmSamplerState_Set(&pmSamplerState_PointWrap, 257);
    {
        pmSamplerStateKeeper keeper(14, 8);
        pmSamplerState_Set(&pmSamplerState_LinearClamp, 257);
    }
    EXPECT_EQ(pmSamplerState_GetRequested(257), &pmSamplerState_LinearClamp);
    EXPECT_EQ(pmSamplerState_GetRequested(16), nullptr);
    EXPECT_EQ(pmSamplerState_GetRequested(-1), nullptr);
}

// An anisotropic request follows the texture on its unit: trilinear on a texture of one level (or
// none), anisotropic on a mip chain, sent again when the texture changes with no new request;
// other filters go as asked whatever the texture.
TEST_F(PmRenderStateTest, AnAnisotropicRequestIsSentAsTrilinearOnATextureOfOneLevel)
{
    const std::string oneLevel = pmTestDds(pmD3DFormat_A8R8G8B8, 16, 16, 1);
    const std::string chain = pmTestDds(pmD3DFormat_A8R8G8B8, 16, 16, 5);
    pmTexture* flat = pmTexture_CreateFromMemory("flat", oneLevel.data(), oneLevel.size());
    pmTexture* mipped = pmTexture_CreateFromMemory("mipped", chain.data(), chain.size());
    ASSERT_NE(flat, nullptr);
    ASSERT_NE(mipped, nullptr);
    ASSERT_EQ(pmTexture_GetLevelCount(flat), 1u);
    ASSERT_EQ(pmTexture_GetLevelCount(mipped), 5u);
    pmSamplerState anisotropic = pmSamplerState_TrilinearWrap;
    anisotropic.filter = 10;
    anisotropic.maxAnisotropy = 3;
    const char* const trilinear = "SS 1 filter 9 address 0 0 0 bias 0 aniso 1";
    const char* const filtered = "SS 1 filter 10 address 0 0 0 bias 0 aniso 3";
    pmSamplerState_Set(&pmSamplerState_PointClamp, 1);
    pmSamplerState_Flush();
    const struct
    {
        const char* name;
        pmTexture* texture;
        const pmSamplerState* request;  // null: none since the last step
        const char* sent;                // null: nothing sent
    } steps[] = {
        {"nothing bound", nullptr, &anisotropic, trilinear},
        {"a mip chain bound", mipped, nullptr, filtered},
        {"the same again", mipped, &anisotropic, nullptr},
        {"one level bound", flat, nullptr, trilinear},
        {"asked again on one level", flat, &anisotropic, nullptr},
        {"point filtering on one level", flat, &pmSamplerState_PointWrap, "SS 1 filter 0 address 0 0 0"},
        {"point filtering on a mip chain", mipped, nullptr, nullptr},
    };
    for (const auto& step : steps)
    {
        pmNullDevice_ClearLog();
        pmTexture_BindToUnit(step.texture, 1);
        if (step.request != nullptr)
            pmSamplerState_Set(step.request, 1);
        pmSamplerState_Flush();
        EXPECT_EQ(pmNullDevice_CountOf("SS "), step.sent != nullptr ? 1 : 0) << step.name << "\n" << pmNullDevice_GetLog();
        if (step.sent != nullptr)
        {
            EXPECT_EQ(pmNullDevice_CountOf(step.sent), 1) << step.name << "\n" << pmNullDevice_GetLog();
        }
    }
    pmTexture_BindToUnit(nullptr, 1);
    pmTexture_Destroy(flat);
    pmTexture_Destroy(mipped);
}

TEST_F(PmRenderStateTest, WriteMasksOfAnInvalidTargetGoToTargetZeroUnremembered)
{
    pmWriteMask_Set(7, 1);
    EXPECT_EQ(pmWriteMask_Get(1), 7u);
    twLogCapture log;
    pmWriteMask_Set(3, 4);
    EXPECT_NE(log.Text().find("Not a valid W32DX9 render target index!"), std::string::npos);
    EXPECT_EQ(pmNullDevice_CountOf("RS ColorWriteEnable 0 0x3"), 1);
    EXPECT_EQ(pmWriteMask_Get(0), 15u);
    EXPECT_EQ(pmWriteMask_Get(1), 7u);
    EXPECT_EQ(pmWriteMask_Get(4), 0u);
    EXPECT_NE(log.Text().find("pmWriteMask_Get has been passed an invalid target index of 4. Aborting function."),
              std::string::npos);
    pmWriteMask_Set(15, 1);
}

// On GL each set of sampler values is one sampler object: a slot going back to a state binds the
// object it had, slots share it, and a new context makes its objects anew (a name of the old
// context bound in the new one is an error and leaves the unit without a sampler).
TEST(PmRenderStateGL, EachSamplerStateIsOneObjectSharedBySlotsAndMadeAgainInANewContext)
{
    pmSamplerState custom = pmSamplerState_PointClamp;  // a caller's record with the same values
    const struct
    {
        const char* name;
        const pmSamplerState* state;
        int32_t slot;
        int32_t sameAs;  // the step whose object it binds, or -1 for one of its own
    } steps[] = {
        {"point clamp", &pmSamplerState_PointClamp, 0, -1},
        {"linear wrap", &pmSamplerState_LinearWrap, 0, -1},
        {"point clamp again", &pmSamplerState_PointClamp, 0, 0},
        {"a copy of point clamp", &custom, 0, 0},
        {"point clamp on another slot", &pmSamplerState_PointClamp, 3, 0},
        {"linear wrap on a vertex sampler", &pmSamplerState_LinearWrap, 257, 1},
    };
    for (int context = 0; context < 2; ++context)
    {
        pmTestControl control(pmBackEnd_Headless, 64, 64);
        PM_SKIP_WITHOUT_GL(control.Get() != nullptr && pmGL_IsAvailable());
        ASSERT_EQ(pmRenderControl_BeginRender(), 1);
        pmSamplerState_Flush();
        std::vector<GLint> names;
        for (const auto& step : steps)
        {
            pmSamplerState_Set(step.state, step.slot);
            pmSamplerState_Flush();
            const GLuint unit = GLuint(step.slot < 256 ? step.slot : 16 + step.slot - 256);
            names.push_back(pmTestBoundSampler(unit));
            EXPECT_EQ(pmGL.GetError(), PM_GL_NO_ERROR) << context << " " << step.name;
            EXPECT_NE(names.back(), 0) << context << " " << step.name;
            if (step.sameAs >= 0)
                EXPECT_EQ(names.back(), names[size_t(step.sameAs)]) << context << " " << step.name;
            else
                for (size_t i = 0; i + 1 < names.size(); ++i)
                    EXPECT_NE(names.back(), names[i]) << context << " " << step.name;
        }
        pmRenderControl_EndRender();
    }
}
