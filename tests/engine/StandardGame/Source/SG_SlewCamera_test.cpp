// The developer slew camera: its fourteen signals, what each update hands to the manipulator's
// hooks, activation through the signals and the limits of zoom and focal distance.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Input/SignalManager/CTL_InputData.h"
#include "Input/SignalManager/CTL_SignalManager.h"
#include "Input/SignalManager/CTL_SignalName.h"
#include "String/CR_String.h"
#include "StandardGame/SG_SlewCamera.h"

namespace
{
struct SlewApply
{
    float rotation[3];
    float translation[3];
    float fieldOfView;
    float focalDistance;
    bool focalRotation;
};

struct SlewHookLog
{
    std::vector<std::string> calls;
    std::vector<SlewApply> applies;
    float blendSeconds = 0.0f;
    float (*curve)(float) = nullptr;
    bool settled = false;  // what settle answers next: the blender already on the slew camera
};
SlewHookLog g_slewLog;
int g_slewCamera = 7;  // the camera handed to the module

sgSlewCameraHooks LoggingHooks()
{
    sgSlewCameraHooks hooks;
    hooks.setUp = [](void* camera, float seconds, float (*curve)(float)) {
        EXPECT_EQ(camera, &g_slewCamera);
        g_slewLog.calls.push_back("setUp");
        g_slewLog.blendSeconds = seconds;
        g_slewLog.curve = curve;
    };
    hooks.activate = [](void* camera, float* fieldOfView, float* focalDistance) {
        EXPECT_EQ(camera, &g_slewCamera);
        g_slewLog.calls.push_back("activate");
        *fieldOfView = 0.8f;
        *focalDistance = 25.0f;
    };
    hooks.release = [](void*) { g_slewLog.calls.push_back("release"); };
    hooks.activateFromCamera = [](void*, const void* state, bool blendIn, float* fieldOfView, float* focalDistance) {
        g_slewLog.calls.push_back(blendIn ? "fromCamera blend" : "fromCamera");
        *fieldOfView = *static_cast<const float*>(state);
        *focalDistance = 3.0f;
    };
    hooks.reorient = [](void*) { g_slewLog.calls.push_back("reorient"); };
    hooks.settle = [](void*) { g_slewLog.calls.push_back("settle"); };
    hooks.apply = [](void*, const float rotation[3], const float translation[3], float fieldOfView,
                     float focalDistance, bool focalRotation) {
        SlewApply apply;
        for (int i = 0; i < 3; ++i)
        {
            apply.rotation[i] = rotation[i];
            apply.translation[i] = translation[i];
        }
        apply.fieldOfView = fieldOfView;
        apply.focalDistance = focalDistance;
        apply.focalRotation = focalRotation;
        g_slewLog.applies.push_back(apply);
    };
    return hooks;
}

// A signal manager publishing the fourteen signals by hand.
class SlewCameraTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_slewLog = SlewHookLog();
        for (const char* name : sgSlewCamera_SignalNames)
            m_signals.AddSignal(ctlSignalName_GetIndex(crString(name)));
        sgSlewCamera_SetHooks(LoggingHooks());
        sgSlewCamera_Initialise(&g_slewCamera, &m_signals, 3);
        sgSlewCamera_SetMoveSpeed(10.0f);
        sgSlewCamera_SetTurnSpeed(60.0f);
        sgSlewCamera_SetFasterFactor(4.0f);
        sgSlewCamera_SetInvertY(false);
        sgSlewCamera_ClearFocalRotation();
    }
    void TearDown() override
    {
        sgSlewCamera_Shutdown();
        sgSlewCamera_SetHooks(sgSlewCameraHooks());
    }
    void Send(const char* name, float value, float change)
    {
        ctlSignalHead* head = m_signals.FindSignalHead(ctlSignalName_GetIndex(crString(name)));
        ASSERT_NE(head, nullptr) << name;
        ctlInputData data;
        data.value = value;
        data.change = change;
        head->Send(data);
    }
    void Press(const char* name) { Send(name, 1.0f, 1.0f); }
    // Turns the camera on through its signal; zoom back to 1.
    void TurnOn()
    {
        Press("SlewCamera_Activate");
        sgSlewCamera_Update(0.0f);
        ASSERT_TRUE(sgSlewCamera_IsActive());
        Press("SlewCamera_ZoomReset");
        g_slewLog.applies.clear();
        g_slewLog.calls.clear();
    }
    const SlewApply& LastApply()
    {
        EXPECT_FALSE(g_slewLog.applies.empty());
        return g_slewLog.applies.back();
    }

    ctlSignalManager m_signals;
};
}  // namespace

// Set-up connects every signal at the priority and readies the blender; the camera starts off.
TEST_F(SlewCameraTest, InitialiseConnectsTheFourteenSignals)
{
    EXPECT_EQ(sgSlewCamera_GetLinkedSignalCount(), 14);
    for (const char* name : sgSlewCamera_SignalNames)
    {
        const ctlSignalHead* head = m_signals.FindSignalHead(ctlSignalName_GetIndex(crString(name)));
        ASSERT_NE(head->first, nullptr) << name;
        EXPECT_EQ(head->first->priority, 3) << name;
    }
    EXPECT_EQ(g_slewLog.calls, std::vector<std::string>{"setUp"});
    EXPECT_EQ(g_slewLog.blendSeconds, 1.0f);
    ASSERT_NE(g_slewLog.curve, nullptr);
    EXPECT_FALSE(sgSlewCamera_IsActive());
    // The smoother step: 0 and 1 at the ends, one half in the middle, flat at both ends.
    EXPECT_EQ(g_slewLog.curve(0.0f), 0.0f);
    EXPECT_EQ(g_slewLog.curve(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(g_slewLog.curve(0.5f), 0.5f);
    EXPECT_NEAR(g_slewLog.curve(0.25f), 0.103515625f, 1e-6f);

    sgSlewCamera_Shutdown();
    EXPECT_EQ(sgSlewCamera_GetLinkedSignalCount(), 0);
    EXPECT_EQ(sgSlewCamera_GetState().camera, nullptr);
}

// Activate acts only while off, Deactivate only while on; the toggle happens at the next update.
TEST_F(SlewCameraTest, ActivationSignalsToggleAtTheNextUpdate)
{
    Press("SlewCamera_Deactivate");
    sgSlewCamera_Update(0.1f);
    EXPECT_FALSE(sgSlewCamera_IsActive());
    EXPECT_EQ(g_slewLog.calls, std::vector<std::string>{"setUp"});

    Press("SlewCamera_Activate");
    EXPECT_FALSE(sgSlewCamera_IsActive());
    sgSlewCamera_Update(0.1f);
    EXPECT_TRUE(sgSlewCamera_IsActive());
    EXPECT_EQ(g_slewLog.calls, (std::vector<std::string>{"setUp", "activate", "settle"}));
    EXPECT_EQ(sgSlewCamera_GetState().baseFieldOfView, 0.8f);
    EXPECT_EQ(sgSlewCamera_GetState().focalDistance, 25.0f);

    Press("SlewCamera_Activate");
    sgSlewCamera_Update(0.1f);
    EXPECT_TRUE(sgSlewCamera_IsActive());

    g_slewLog.calls.clear();
    g_slewLog.applies.clear();
    Press("SlewCamera_Deactivate");
    sgSlewCamera_Update(0.1f);
    EXPECT_FALSE(sgSlewCamera_IsActive());
    EXPECT_EQ(g_slewLog.calls, std::vector<std::string>{"release"});
    EXPECT_TRUE(g_slewLog.applies.empty());
    // A held (not newly pressed) Activate does nothing.
    Send("SlewCamera_Activate", 1.0f, 0.0f);
    sgSlewCamera_Update(0.1f);
    EXPECT_FALSE(sgSlewCamera_IsActive());
}

// Movement and turning gather during the frame and are scaled by the frame time; Faster and
// Slower scale movement only, for that frame.
TEST_F(SlewCameraTest, MotionTable)
{
    TurnOn();
    const struct
    {
        const char* name;
        const char* modifier;
        float speed;  // movement factor
    } cases[] = {
        {"plain", nullptr, 1.0f},
        {"faster", "SlewCamera_Faster", 4.0f},
        {"slower", "SlewCamera_Slower", 0.25f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.modifier != nullptr)
            Send(c.modifier, 1.0f, 0.0f);
        Send("SlewCamera_ForwardBackward", 0.5f, 0.0f);
        Send("SlewCamera_ForwardBackward", 0.5f, 0.0f);  // twice in one frame adds up
        Send("SlewCamera_StrafeLeftRight", 1.0f, 0.0f);
        Send("SlewCamera_StrafeUpDown", -0.5f, 0.0f);
        Send("SlewCamera_RotateLeftRight", 1.0f, 0.0f);
        Send("SlewCamera_RotateUpDown", 0.5f, 0.0f);
        sgSlewCamera_Update(0.5f);
        const SlewApply& apply = LastApply();
        EXPECT_FLOAT_EQ(apply.translation[0], -1.0f * 10.0f * 0.5f * c.speed);
        EXPECT_FLOAT_EQ(apply.translation[1], 0.5f * 10.0f * 0.5f * c.speed);
        EXPECT_FLOAT_EQ(apply.translation[2], 1.0f * 10.0f * 0.5f * c.speed);
        EXPECT_FLOAT_EQ(apply.rotation[0], -0.5f * 60.0f * 0.5f);
        EXPECT_FLOAT_EQ(apply.rotation[1], -1.0f * 60.0f * 0.5f);
        EXPECT_EQ(apply.rotation[2], 0.0f);
        // Cleared after the update: the next frame without input is still.
        sgSlewCamera_Update(0.5f);
        EXPECT_EQ(LastApply().translation[2], 0.0f);
        EXPECT_EQ(LastApply().rotation[1], 0.0f);
    }
    // Inverted Y turns the other way.
    sgSlewCamera_SetInvertY(true);
    Send("SlewCamera_RotateUpDown", 0.5f, 0.0f);
    sgSlewCamera_Update(0.5f);
    EXPECT_FLOAT_EQ(LastApply().rotation[0], 0.5f * 60.0f * 0.5f);
}

// Zoom stays within 0.05 and 2 and resets to 1; it scales the base field of view.
TEST_F(SlewCameraTest, ZoomTable)
{
    TurnOn();
    const struct
    {
        const char* name;
        float input;
        int times;
        float zoom;
    } cases[] = {
        {"in a little", 10.0f, 1, 1.1f},
        {"past 2", 50.0f, 3, 2.0f},
        {"down past 0.05", -100.0f, 3, 0.05f},
        {"up from the floor", 5.0f, 1, 0.1f},
    };
    for (const auto& c : cases)
    {
        for (int i = 0; i < c.times; ++i)
            Send("SlewCamera_ZoomInOut", c.input, 0.0f);
        EXPECT_NEAR(sgSlewCamera_GetState().zoom, c.zoom, 1e-6f) << c.name;
        sgSlewCamera_Update(0.1f);
        EXPECT_NEAR(LastApply().fieldOfView, c.zoom * 0.8f, 1e-6f) << c.name;
    }
    Press("SlewCamera_ZoomReset");
    EXPECT_EQ(sgSlewCamera_GetState().zoom, 1.0f);
}

// Focal distance moves even while off and never goes below 0.01; focal rotation toggles only
// while on; a reorient request is passed on once.
TEST_F(SlewCameraTest, FocalDistanceRotationAndReorient)
{
    Send("SlewCamera_FocalDistanceInOut", -1000.0f, 0.0f);
    EXPECT_FLOAT_EQ(sgSlewCamera_GetState().focalDistance, 0.01f);
    Send("SlewCamera_FocalDistanceInOut", 10.0f, 0.0f);
    EXPECT_FLOAT_EQ(sgSlewCamera_GetState().focalDistance, 1.01f);
    Press("SlewCamera_ToggleFocalRotation");
    Press("SlewCamera_ReorientUp");
    EXPECT_FALSE(sgSlewCamera_GetState().focalRotation);
    EXPECT_FALSE(sgSlewCamera_GetState().reorientRequested);

    TurnOn();
    Send("SlewCamera_FocalDistanceInOut", -1000.0f, 0.0f);
    Press("SlewCamera_ToggleFocalRotation");
    Press("SlewCamera_ReorientUp");
    sgSlewCamera_Update(0.1f);
    EXPECT_EQ(g_slewLog.calls, (std::vector<std::string>{"reorient", "settle"}));
    EXPECT_FLOAT_EQ(LastApply().focalDistance, 0.01f);
    EXPECT_TRUE(LastApply().focalRotation);
    sgSlewCamera_Update(0.1f);
    EXPECT_EQ(g_slewLog.calls, (std::vector<std::string>{"reorient", "settle", "settle"}));
    sgSlewCamera_ClearFocalRotation();
    sgSlewCamera_Update(0.1f);
    EXPECT_FALSE(LastApply().focalRotation);
}

// Taking a camera state sets the base field of view and focal distance; it does not turn on.
TEST_F(SlewCameraTest, ActivateFromCameraTakesTheState)
{
    const float stateFieldOfView = 1.2f;
    sgSlewCamera_ActivateFromCamera(&stateFieldOfView, true);
    EXPECT_EQ(g_slewLog.calls.back(), "fromCamera blend");
    EXPECT_EQ(sgSlewCamera_GetState().baseFieldOfView, 1.2f);
    EXPECT_EQ(sgSlewCamera_GetState().focalDistance, 3.0f);
    EXPECT_FALSE(sgSlewCamera_IsActive());
    sgSlewCamera_ActivateFromCamera(&stateFieldOfView, false);
    EXPECT_EQ(g_slewLog.calls.back(), "fromCamera");
}

// Without hooks or a receiver nothing is called and the module still runs.
TEST(SlewCameraBare, MissingHooksAndReceiverAreSkipped)
{
    sgSlewCamera_SetHooks(sgSlewCameraHooks());
    sgSlewCamera_Initialise(nullptr, nullptr, 0);
    EXPECT_EQ(sgSlewCamera_GetLinkedSignalCount(), 0);
    sgSlewCamera_Activate();
    EXPECT_TRUE(sgSlewCamera_IsActive());
    sgSlewCamera_Update(0.1f);
    sgSlewCamera_ActivateFromCamera(nullptr, true);
    sgSlewCamera_Deactivate();
    EXPECT_FALSE(sgSlewCamera_IsActive());
    sgSlewCamera_Shutdown();
}
