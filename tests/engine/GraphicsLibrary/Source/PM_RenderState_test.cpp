// Render states on the recording null device: predefined records skip repeats, a caller's
// records are always sent, sampler requests are copied and flushed by content.
#include <gtest/gtest.h>

#include <vector>

#include "PM_GL.h"
#include "PM_NullDevice.h"
#include "PM_RenderState.h"
#include "PM_TestSupport.h"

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
    constexpr GLenum k_samplerBinding = 0x8919;
    const auto boundTo = [](GLuint unit) {
        GLint name = 0;
        pmGL.ActiveTexture(PM_GL_TEXTURE0 + unit);
        pmGL.GetIntegerv(k_samplerBinding, &name);
        pmGL.ActiveTexture(PM_GL_TEXTURE0);
        return name;
    };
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
            names.push_back(boundTo(unit));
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
