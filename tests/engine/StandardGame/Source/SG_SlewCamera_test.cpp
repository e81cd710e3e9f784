// The developer slew camera: what it passes to the slew manipulator's hooks, and when.
#include <gtest/gtest.h>

#include <vector>

#include "Input/SignalManager/CTL_InputData.h"
#include "Input/SignalManager/CTL_SignalManager.h"
#include "Input/SignalManager/CTL_SignalName.h"
#include "String/CR_String.h"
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
// A signal manager publishing the slew signals by hand.
ctlSignalManager* g_slewSignals = nullptr;

void SendSignal(const char* name, float value, float change)
{
    ctlSignalHead* head = g_slewSignals->FindSignalHead(ctlSignalName_GetIndex(crString(name)));
    ASSERT_NE(head, nullptr) << name;
    ctlInputData data;
    data.value = value;
    data.change = change;
    head->Send(data);
}

TEST_F(SlewCameraTest, SignalsAreHeardOnlyWhileOnAndFeedTheFrame)
{
    const char* names[] = {"SlewCamera_Pitch",  "SlewCamera_Yaw",         "SlewCamera_Roll",
                           "SlewCamera_Strafe", "SlewCamera_UpDown",      "SlewCamera_ForwardBack",
                           "SlewCamera_FastMove", "SlewCamera_SlowMove"};
    ctlSignalManager signals;
    for (const char* name : names)
        signals.AddSignal(ctlSignalName_GetIndex(crString(name)));
    g_slewSignals = &signals;
    sgSlewCameraHooks hooks;
    hooks.addRotation = [](float p, float y, float r) { g_slewLog.rotations.push_back({p, y, r}); };
    hooks.addMovement = [](float x, float y, float z) { g_slewLog.movements.push_back({x, y, z}); };
    hooks.inputSignals = [] { return g_slewSignals; };
    sgSlewCamera_SetHooks(hooks);

    // Off: nothing is connected and the signals are not heard.
    SendSignal("SlewCamera_Yaw", 1.0f, 1.0f);
    EXPECT_EQ(sgSlewCamera_GetLinkedSignalCount(), 0);
    EXPECT_EQ(sgSlewCamera_GetSignalInput().yaw, 0.0f);

    sgSlewCamera_Activate(false);
    EXPECT_EQ(sgSlewCamera_GetLinkedSignalCount(), 8);
    for (const char* name : names)
    {
        const ctlSignalHead* head = signals.FindSignalHead(ctlSignalName_GetIndex(crString(name)));
        ASSERT_NE(head->first, nullptr) << name;
        EXPECT_EQ(head->first->priority, 0) << name;
    }
    SendSignal("SlewCamera_Yaw", 1.0f, 1.0f);
    SendSignal("SlewCamera_ForwardBack", -0.5f, -0.5f);
    // An axis that did not change keeps its last value.
    SendSignal("SlewCamera_ForwardBack", 0.25f, 0.0f);
    SendSignal("SlewCamera_FastMove", 1.0f, 1.0f);
    EXPECT_EQ(sgSlewCamera_GetSignalInput().yaw, 1.0f);
    EXPECT_EQ(sgSlewCamera_GetSignalInput().forwardBack, -0.5f);
    EXPECT_TRUE(sgSlewCamera_GetSignalInput().fast);
    sgSlewCamera_UpdateFrame(0.5f);
    ASSERT_EQ(g_slewLog.rotations.size(), 1u);
    ASSERT_EQ(g_slewLog.movements.size(), 1u);
    EXPECT_FLOAT_EQ(g_slewLog.rotations[0][1], sgSlewCamera_TurnRate * 0.5f);
    EXPECT_FLOAT_EQ(g_slewLog.movements[0][2], -0.5f * sgSlewCamera_MoveRate * 4.0f * 0.5f);
    // A flag follows whether it is held.
    SendSignal("SlewCamera_FastMove", 0.0f, -1.0f);
    EXPECT_FALSE(sgSlewCamera_GetSignalInput().fast);

    // Off again: disconnected, the values forgotten, later signals unheard; on again reconnects.
    sgSlewCamera_Deactivate();
    EXPECT_EQ(sgSlewCamera_GetLinkedSignalCount(), 0);
    EXPECT_EQ(sgSlewCamera_GetSignalInput().yaw, 0.0f);
    EXPECT_EQ(sgSlewCamera_GetSignalInput().forwardBack, 0.0f);
    SendSignal("SlewCamera_Yaw", -1.0f, -2.0f);
    EXPECT_EQ(sgSlewCamera_GetSignalInput().yaw, 0.0f);
    sgSlewCamera_Activate(false);
    EXPECT_EQ(sgSlewCamera_GetLinkedSignalCount(), 8);
    sgSlewCamera_Deactivate();
    g_slewSignals = nullptr;
}

TEST_F(SlewCameraTest, WithoutSignalsItStillTurnsOn)
{
    sgSlewCameraHooks hooks;
    hooks.useSlewManipulator = [](bool blend) { g_slewLog.uses.push_back(blend); };
    hooks.inputSignals = []() -> ctlSignalManager* { return nullptr; };
    sgSlewCamera_SetHooks(hooks);
    sgSlewCamera_Activate(true);
    EXPECT_TRUE(sgSlewCamera_IsActive());
    EXPECT_EQ(sgSlewCamera_GetLinkedSignalCount(), 0);
    EXPECT_EQ(g_slewLog.uses, std::vector<bool>{true});
}
}  // namespace
