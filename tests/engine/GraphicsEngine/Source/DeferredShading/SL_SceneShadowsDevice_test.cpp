// The shadow's device side on the null device: the pooled map, the device callbacks and the
// shader constants.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../../../GraphicsLibrary/Source/PM_TestSupport.h"
#include "PM_RenderTargetPool.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "SL_SceneShadows.h"

namespace
{
void ShadowPoolCallback(uint32_t, uint32_t)
{
    static const pmRenderTargetPoolEntry entries[] = {{2048, 2048, 1, 18, 0}, {1024, 1024, 1, 11, 0}};
    pmRenderTargetPool_SetEntries(entries, 2);
}

slSceneShadow* s_probeShadow = nullptr;
std::vector<pmTexture*> s_mapAtLoss;
void ProbeLost(void*) { s_mapAtLoss.push_back(s_probeShadow->GetShadowMap()); }
void ProbeReset(pmRenderControl*, uint32_t, uint32_t, void*) {}

// The number of callbacks registered before the probe (the slot it gets).
int32_t CallbacksBeforeProbe()
{
    const int32_t slot = pmRenderControl_AddDeviceResetCallback(ProbeReset, nullptr);
    pmRenderControl_RemoveDeviceResetCallback(ProbeReset);
    return slot;
}

struct ShadowDeviceFixture : ::testing::Test
{
    void SetUp() override
    {
        pmRenderTargetPool_SetCreationCallback(ShadowPoolCallback);
        control = std::make_unique<pmTestControl>(pmBackEnd_Null, 640, 360);
        pmShaderSymbols_Startup(256);
    }
    void TearDown() override
    {
        pmShaderSymbols_Shutdown();
        control.reset();
        pmRenderTargetPool_SetCreationCallback(nullptr);
    }
    static const float* Symbol(const char* name) { return pmShaderSymbolId_Get(pmShaderSymbols_GetId(name)); }
    std::unique_ptr<pmTestControl> control;
};
} // namespace

TEST_F(ShadowDeviceFixture, ViewSplitsHoldTheNearDepthsInReverseSplitOrder)
{
    slSceneShadow shadow{slSceneShadowSettings()};
    const float bounds[6] = {0, 0, 1, 0, 0, 5000};
    shadow.SetCasterBounds(bounds);
    shadow.ComputeSplits();
    shadow.SetShaderConstants();
    const float* splits = Symbol("g_vViewSplits");
    ASSERT_NE(splits, nullptr);
    EXPECT_EQ(splits[0], 2170.0f);
    EXPECT_EQ(splits[1], 1280.0f);
    EXPECT_EQ(splits[2], 620.0f);
    EXPECT_EQ(splits[3], 1.0f);
    const float* range = Symbol("g_csmZRange");
    EXPECT_EQ(range[0], 1.0f);
    EXPECT_EQ(range[1], 5000.0f);
    EXPECT_FLOAT_EQ(range[3], 1.0f / 4999.0f);
    const float* offsets = Symbol("m_csmVNormOffs");
    EXPECT_EQ(offsets[2], 1.5f);
    EXPECT_EQ(offsets[3], 3.0f);
    // Every split's UV matrix has its own symbol.
    EXPECT_NE(pmShaderSymbolId_GetType(pmShaderSymbols_GetId("g_mViewToLightProjUV3")), pmShaderSymbolType_Invalid);
}

TEST_F(ShadowDeviceFixture, DisabledHoldsNoMapAndRegistersNoCallbacks)
{
    const int32_t before = CallbacksBeforeProbe();
    {
        slSceneShadow shadow{slSceneShadowSettings()};
        shadow.SetDisabled(true);
        EXPECT_EQ(shadow.GetShadowMap(), nullptr);
        EXPECT_EQ(CallbacksBeforeProbe(), before);
    }
    EXPECT_EQ(CallbacksBeforeProbe(), before);
    // A job copy has no device part at all.
    slSceneShadow copy = slSceneShadow::slSceneShadowDefault(false);
    EXPECT_FALSE(copy.HasResources());
    EXPECT_EQ(copy.GetMainViewport(), nullptr);
}

TEST_F(ShadowDeviceFixture, EnablingAcquiresTheMapAndALostDeviceReturnsItUntilTheReset)
{
    const int32_t before = CallbacksBeforeProbe();
    {
        slSceneShadow shadow{slSceneShadowSettings()};
        shadow.SetDisabled(false);
        ASSERT_NE(shadow.GetShadowMap(), nullptr);
        EXPECT_EQ(CallbacksBeforeProbe(), before + 1);

        s_probeShadow = &shadow;
        s_mapAtLoss.clear();
        pmRenderControl_AddDeviceLostCallback(ProbeLost, nullptr);
        pmRenderControl_ResetDevice(control->Get());
        pmRenderControl_RemoveDeviceLostCallback(ProbeLost);
        ASSERT_EQ(s_mapAtLoss.size(), 1u);
        EXPECT_EQ(s_mapAtLoss[0], nullptr) << "the loss returned the map to the pool";
        EXPECT_NE(shadow.GetShadowMap(), nullptr) << "the reset acquired it again";
    }
    EXPECT_EQ(CallbacksBeforeProbe(), before) << "the destructor removed its callbacks";
}

// The casters draw into the map, and a caster's shader may declare the map without reading it: the
// map's symbol holds white from the casters' start until the constants are set again after them
// (slSceneShadow_UnbindMap does the same at the frame's start). llvmpipe ends its scene on binding
// a texture that a scene of its own draws into.
TEST_F(ShadowDeviceFixture, TheMapIsUnboundWhileTheCastersDrawAndBoundForTheReceiversAfter)
{
    slSceneShadow shadow{slSceneShadowSettings()};
    shadow.SetDisabled(false);
    ASSERT_NE(shadow.GetShadowMap(), nullptr);
    const pmShaderSymbolId map = pmShaderSymbols_GetId("g_txSceneShadowMap");
    shadow.SetAllShaderConstants();
    EXPECT_EQ(pmShaderSymbolId_GetAsTexture(map), shadow.GetShadowMap());
    shadow.BeginShadowRender();
    EXPECT_EQ(pmShaderSymbolId_GetAsTexture(map), pmTextureDefaults_GetWhite());
    shadow.BeginSplitRender(0);
    EXPECT_EQ(pmShaderSymbolId_GetAsTexture(map), pmTextureDefaults_GetWhite());
    shadow.EndShadowRender();
    shadow.SetAllShaderConstants();
    EXPECT_EQ(pmShaderSymbolId_GetAsTexture(map), shadow.GetShadowMap());
    slSceneShadow_UnbindMap();
    EXPECT_EQ(pmShaderSymbolId_GetAsTexture(map), pmTextureDefaults_GetWhite());
}
