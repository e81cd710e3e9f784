// The developer slew camera: what it passes to the slew manipulator's hooks, and when.
#include <gtest/gtest.h>

#include <vector>

#include "StandardGame/SG_SlewCamera.h"

namespace
{
struct SlewHookLog
{
    std::vector<bool> uses;
    int releases = 0;
    std::vector<std::vector<float>> rotations;
    std::vector<std::vector<float>> movements;
};
SlewHookLog g_slewLog;

class SlewCameraTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_slewLog = SlewHookLog();
        sgSlewCameraHooks hooks;
        hooks.useSlewManipulator = [](bool blend) { g_slewLog.uses.push_back(blend); };
        hooks.releaseSlewManipulator = [] { ++g_slewLog.releases; };
        hooks.addRotation = [](float p, float y, float r) { g_slewLog.rotations.push_back({p, y, r}); };
        hooks.addMovement = [](float x, float y, float z) { g_slewLog.movements.push_back({x, y, z}); };
        sgSlewCamera_SetHooks(hooks);
    }
    void TearDown() override
    {
        sgSlewCamera_Deactivate();
        sgSlewCamera_SetSpeedScale(1.0f);
        sgSlewCamera_SetHooks(sgSlewCameraHooks());
    }
};

TEST_F(SlewCameraTest, ActivationTakesTheViewOnceAndDeactivationGivesItBackOnce)
{
    EXPECT_FALSE(sgSlewCamera_IsActive());
    sgSlewCamera_Deactivate();
    EXPECT_EQ(g_slewLog.releases, 0);
    sgSlewCamera_Activate(true);
    sgSlewCamera_Activate(false);
    EXPECT_TRUE(sgSlewCamera_IsActive());
    EXPECT_EQ(g_slewLog.uses, std::vector<bool>{true});
    sgSlewCamera_Deactivate();
    sgSlewCamera_Deactivate();
    EXPECT_FALSE(sgSlewCamera_IsActive());
    EXPECT_EQ(g_slewLog.releases, 1);
}

TEST_F(SlewCameraTest, OffOrWithoutTimeNothingIsFed)
{
    sgSlewCameraInput input;
    input.yaw = 1.0f;
    input.forwardBack = 1.0f;
    sgSlewCamera_Update(input, 0.5f);
    sgSlewCamera_Activate(false);
    sgSlewCamera_Update(input, 0.0f);
    sgSlewCamera_Update(input, -1.0f);
    EXPECT_TRUE(g_slewLog.rotations.empty());
    EXPECT_TRUE(g_slewLog.movements.empty());
    // A still stick feeds nothing either: the manipulator keeps its camera.
    sgSlewCamera_Update(sgSlewCameraInput(), 0.5f);
    EXPECT_TRUE(g_slewLog.rotations.empty());
    EXPECT_TRUE(g_slewLog.movements.empty());
}

TEST_F(SlewCameraTest, InputScalesByFrameTimeRatesAndSpeed)
{
    struct Case
    {
        const char* what;
        bool fast, slow;
        float scale;
        float speed;  // movement a second at full stick
    };
    const Case cases[] = {
        {"plain", false, false, 1.0f, sgSlewCamera_MoveRate},
        {"fast", true, false, 1.0f, sgSlewCamera_MoveRate * 4.0f},
        {"slow", false, true, 1.0f, sgSlewCamera_MoveRate * 0.25f},
        {"both cancel", true, true, 1.0f, sgSlewCamera_MoveRate},
        {"scaled", false, false, 3.0f, sgSlewCamera_MoveRate * 3.0f},
        {"a scale of 0 is ignored", false, false, 0.0f, sgSlewCamera_MoveRate},
    };
    sgSlewCamera_Activate(false);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        g_slewLog.rotations.clear();
        g_slewLog.movements.clear();
        sgSlewCamera_SetSpeedScale(1.0f);
        sgSlewCamera_SetSpeedScale(c.scale);
        sgSlewCameraInput input;
        input.pitch = 0.5f;
        input.yaw = -1.0f;
        input.roll = 0.25f;
        input.strafe = 1.0f;
        input.upDown = -0.5f;
        input.forwardBack = 0.25f;
        input.fast = c.fast;
        input.slow = c.slow;
        sgSlewCamera_Update(input, 0.5f);
        ASSERT_EQ(g_slewLog.rotations.size(), 1u);
        ASSERT_EQ(g_slewLog.movements.size(), 1u);
        // Turning ignores the speed.
        const float turn = sgSlewCamera_TurnRate * 0.5f;
        EXPECT_FLOAT_EQ(g_slewLog.rotations[0][0], 0.5f * turn);
        EXPECT_FLOAT_EQ(g_slewLog.rotations[0][1], -turn);
        EXPECT_FLOAT_EQ(g_slewLog.rotations[0][2], 0.25f * turn);
        EXPECT_FLOAT_EQ(g_slewLog.movements[0][0], c.speed * 0.5f);
        EXPECT_FLOAT_EQ(g_slewLog.movements[0][1], -0.5f * c.speed * 0.5f);
        EXPECT_FLOAT_EQ(g_slewLog.movements[0][2], 0.25f * c.speed * 0.5f);
    }
}

TEST_F(SlewCameraTest, MissingHooksAreSkipped)
{
    sgSlewCamera_SetHooks(sgSlewCameraHooks());
    sgSlewCamera_Activate(true);
    sgSlewCameraInput input;
    input.yaw = 1.0f;
    input.strafe = 1.0f;
    sgSlewCamera_Update(input, 0.1f);
    sgSlewCamera_Deactivate();
    EXPECT_TRUE(g_slewLog.uses.empty());
    EXPECT_EQ(g_slewLog.releases, 0);
}
}  // namespace
