// The cameras the player or a developer steers: free look (distance limits by height, zoom,
// obstruction), slew (pitch limit, realign, field-of-view change, signals), controller orbit,
// turret (angles, turning, pitch limit), cockpit, orbit and look to target.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "FileIO/FI_TestSupport.h"
#include "GFX_SlotCameraTestSupport.h"
#include "Graphics/Simulation/Cameras/GFX_CameraRecords.h"
#include "Graphics/Simulation/Cameras/GFX_PlayerCameras.h"
#include "Input/CTL_Controller.h"
#include "Input/CTL_Recording.h"
#include "Input/SignalManager/CTL_SignalManager.h"
#include "Input/SignalManager/CTL_SignalName.h"
#include "Input/TW_InputManager.h"
#include "SL_CameraManipulators.h"
#include "StandardGame/SG_SlewCamera.h"

namespace
{
using maVectorOps::Sub;

ctlInputData gfxPlayerCamerasTest_Input(float value, float change)
{
    ctlInputData data;
    data.value = value;
    data.change = change;
    return data;
}

// The player's aircraft (entity 0) 10 behind which camera 0 sits, at a height over flat ground.
class gfxFreeLookTest : public gfxSlotCameraTest
{
protected:
    void Begin(float height)
    {
        m_manager.reset();
        m_entities.clear();
        plane = maVector3D(0.0f, height, 0.0f);
        AddAt(plane);
        Build();
        MakePlayer(0);
        PlaceMainCamera(maVectorOps::Add(plane, maVector3D(0.0f, 0.0f, -10.0f)), plane);
        freeLook.SetParameters(&parameters);
        freeLook.Activate();
    }
    // Updates with the zoom input held.
    gfxCameraLookAt Zoom(float input, int32_t updates)
    {
        freeLook.zoomInput = input;
        slCameraContext context = Start();
        for (int32_t i = 0; i < updates; ++i)
            freeLook.Update(nullptr, Step, &context);
        return gfxCamera_ReadLookAt(context);
    }

    maVector3D plane;
    gfxFreeLookParameters parameters;
    gfxFreeLookCameraManipulator freeLook;
};
} // namespace

TEST_F(gfxFreeLookTest, DistanceLimitFollowsTheHeightAboveGround)
{
    struct Case
    {
        float height;
        float limit; // beyond the start distance of 10
    };
    // MaxDistance 50, MaxDistanceNearGround 10: full from 100 up, the near-ground limit on the ground.
    for (const Case& c : {Case{0.0f, 10.0f}, Case{50.0f, 30.0f}, Case{100.0f, 50.0f}, Case{400.0f, 50.0f}})
    {
        Begin(c.height);
        EXPECT_FLOAT_EQ(freeLook.DistanceLimit(c.height), 10.0f + c.limit) << c.height;
        // Zooming out for long stops at the limit (no scene in the way).
        const gfxCameraLookAt view = Zoom(1.0f, 90);
        EXPECT_NEAR(freeLook.GetDistance(), 10.0f + c.limit, 1e-3f) << c.height;
        EXPECT_NEAR(maVector3D::Length(Sub(view.eye, plane)), 10.0f + c.limit, 1e-3f) << c.height;
        ExpectNear(view.target, plane, 1e-4f, "looks at the plane");
    }
}

TEST_F(gfxFreeLookTest, ZoomingInStopsAtTheStartDistance)
{
    Begin(300.0f);
    Zoom(1.0f, 6);
    EXPECT_GT(freeLook.GetDistance(), 10.0f);
    Zoom(-1.0f, 90);
    EXPECT_FLOAT_EQ(freeLook.GetDistance(), 10.0f);
}

TEST_F(gfxFreeLookTest, AnObstructionHitHoldsTheCameraInUntilReactivated)
{
    Begin(300.0f);
    g_slotCameraRayHits = true;
    g_slotCameraRayHit = 20.0f;
    // The scene is tested every fifth update only.
    gfxCameraLookAt view = Zoom(1.0f, 4);
    EXPECT_EQ(g_slotCameraRayTests, 0);
    view = Zoom(1.0f, 1);
    EXPECT_EQ(g_slotCameraRayTests, 1);
    EXPECT_FLOAT_EQ(freeLook.GetObstructionLimit(), 18.0f);
    // The way is clear again: the distance grows, the eye stays within the hit.
    g_slotCameraRayHits = false;
    view = Zoom(1.0f, 60);
    EXPECT_GT(freeLook.GetDistance(), 40.0f);
    EXPECT_NEAR(maVector3D::Length(Sub(view.eye, plane)), 18.0f, 1e-3f);
    freeLook.Activate();
    EXPECT_FLOAT_EQ(freeLook.GetObstructionLimit(), 3.4028235e38f);
}

TEST_F(gfxFreeLookTest, NearTheGroundTheCameraStaysAbove)
{
    // 5 above the ground with the camera 10 out: pitching down (the camera below) is held at the
    // small upward angle.
    Begin(5.0f);
    freeLook.pitchInput = 1.0f;
    const gfxCameraLookAt view = Zoom(0.0f, 90);
    EXPECT_GT(view.eye.y, plane.y);
    EXPECT_NEAR(std::asin((view.eye.y - plane.y) / 10.0f), 0.05f, 1e-3f);
}

TEST_F(gfxFreeLookTest, WithoutAPlayerTheCameraIsLeftAlone)
{
    Begin(100.0f);
    MakePlayer(-1);
    slCameraContext context = Start();
    freeLook.Update(nullptr, Step, &context);
    ExpectUnchanged(context);
}

// ---- Slew ----

TEST_F(gfxSlotCameraTest, SlewPitchIsLimitedAndRealignKeepsTheYaw)
{
    gfxSlewCameraManipulator slew;
    slCameraContext context = Start();
    slew.OnPitch(gfxPlayerCamerasTest_Input(-1.0f, -1.0f));
    slew.OnYaw(gfxPlayerCamerasTest_Input(0.5f, 0.5f));
    slew.OnRoll(gfxPlayerCamerasTest_Input(1.0f, 1.0f));
    for (int32_t i = 0; i < 60; ++i)
        slew.Update(nullptr, 0.0f, &context);
    EXPECT_FLOAT_EQ(slew.GetPitch(), 89.9f * 0.017453292f);
    EXPECT_NE(slew.GetRoll(), 0.0f);
    const float yaw = slew.GetYaw();
    EXPECT_NEAR(yaw, -0.5f * 2.5f * 60.0f * Step, 1e-4f);
    // An axis whose value did not change keeps the stored input.
    slew.OnPitch(gfxPlayerCamerasTest_Input(0.0f, 0.0f));
    slew.OnYaw(gfxPlayerCamerasTest_Input(0.0f, -0.5f));
    slew.OnRoll(gfxPlayerCamerasTest_Input(0.0f, -1.0f));
    slew.OnRealignCamera(gfxPlayerCamerasTest_Input(1.0f, 1.0f));
    slew.Update(nullptr, 0.0f, &context);
    EXPECT_FLOAT_EQ(slew.GetRoll(), 0.0f);
    EXPECT_FLOAT_EQ(slew.GetPitch(), 0.0f);
    EXPECT_FLOAT_EQ(slew.GetYaw(), yaw);
    // Level again: up is the world's.
    ExpectNear(maVector3D_Unit(gfxCamera_ReadLookAt(context).up), maVector3D(0.0f, 1.0f, 0.0f), 1e-5f, "up");
}

TEST_F(gfxSlotCameraTest, SlewMovesAlongItsViewUnlessTheFieldOfViewIsChanging)
{
    struct Case
    {
        const char* name;
        bool changeFov;
        bool fast;
        float moved; // along the view
        float fieldOfView;
    };
    for (const Case& c : {Case{"plain", false, false, 75.0f * Step, 1.0f},
                          Case{"fast", false, true, 750.0f * Step, 1.0f},
                          Case{"changing the field of view", true, false, 0.0f, 1.1f},
                          Case{"changing it fast", true, true, 0.0f, 2.0f}})
    {
        gfxSlewCameraManipulator slew;
        slew.OnForwardBack(gfxPlayerCamerasTest_Input(1.0f, 1.0f));
        slew.OnChangeFOV(gfxPlayerCamerasTest_Input(c.changeFov ? 1.0f : 0.0f, c.changeFov ? 1.0f : 0.0f));
        slew.OnFastMove(gfxPlayerCamerasTest_Input(c.fast ? 1.0f : 0.0f, c.fast ? 1.0f : 0.0f));
        slCameraContext context = Context(maVector3D(0.0f, 0.0f, 0.0f), maVector3D(0.0f, 0.0f, 1.0f));
        slew.Update(nullptr, 0.0f, &context);
        // The slew's own angles are 0: it looks along +z.
        ExpectNear(gfxCamera_ReadLookAt(context).eye, maVector3D(0.0f, 0.0f, c.moved), 1e-4f, c.name);
        EXPECT_NEAR(context.fieldOfView, c.fieldOfView, 1e-5f) << c.name;
    }
}

TEST_F(gfxSlotCameraTest, EulerAnglesTurnYawThenPitchThenRoll)
{
    const maQuaternion q = gfxEulerToQuaternion(0.3f, 0.2f, 0.7f);
    const maQuaternion expected =
        gfxCamera_Product(gfxCamera_Product(gfxCamera_AxisAngle(maVector3D(0, 1, 0), 0.7f),
                                            gfxCamera_AxisAngle(maVector3D(1, 0, 0), 0.2f)),
                          gfxCamera_AxisAngle(maVector3D(0, 0, 1), 0.3f));
    EXPECT_NEAR(std::fabs(maQuaternion_Dot(q, expected)), 1.0f, 1e-6f);
}

// ---- Signals of the slew and controller orbit (the demo mapping, a replayed controller) ----

namespace
{
ctlInputRecording g_gfxSlewRecording;
ctlControllerImplementor* gfxPlayerCamerasTest_Replay()
{
    return new ctlControllerImplementor_Replay(g_gfxSlewRecording);
}

class gfxCameraSignalsTest : public gfxSlotCameraTest
{
protected:
    void SetUp() override
    {
        gfxSlotCameraTest::SetUp();
        ctlSignalName_Clear();
        dbTypeManager::Instance()->ResolveAll();
        dbObjectManager* objects = dbObjectManager::Instance();
        dbTypeManager::Instance()->SetObjectManager(objects);
        objects->Clear();
        const char* source = std::getenv("TW_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        ASSERT_TRUE(dbXmlObjectReader_ReadFileInto(
            dbTypeManager::Instance(), objects->GetRootFolder()->CreateFolderPath("global/input"),
            (std::string(source) + "/data/databases/global/input/Win32InputMapping.db.xml").c_str()));
        ctl_SetImplementorFactory(&gfxPlayerCamerasTest_Replay);
    }
    void TearDown() override
    {
        twInputManager::DestroyInstance();
        ctl_SetImplementorFactory(nullptr);
        ctlSignalName_Clear();
        dbObjectManager::Instance()->Clear();
        gfxSlotCameraTest::TearDown();
    }
    void Record(const char* recording)
    {
        crString error;
        ASSERT_TRUE(g_gfxSlewRecording.Parse(recording, std::strlen(recording), &error)) << error.c_str();
        m_inputs = twInputManager::CreateInstance();
        m_inputs->LoadInputConfig(0);
        ASSERT_NE(gfxCamera_GetInputSignals(), nullptr);
    }

    fiTestSystem m_files;
    twInputManager* m_inputs = nullptr;
};
} // namespace

TEST_F(gfxCameraSignalsTest, SlewSignalsConnectAtPriorityZeroWhileActive)
{
    // The right stick pushed up (pitch) from step 2 on.
    Record("TarnwingInputRecording 1\n2 159 0.8\nend 100\n");
    gfxSlewCameraManipulator slew;
    slew.Activate();
    EXPECT_TRUE(gfxCamera_IsSlewCameraActive());
    const auto& connections = slew.GetConnections();
    ASSERT_EQ(connections.GetCount(), 10);
    for (int32_t i = 0; i < connections.GetCount(); ++i)
    {
        EXPECT_TRUE(connections.GetRecord(i).IsLinked()) << i;
        EXPECT_EQ(connections.GetRecord(i).GetPriority(), 0) << i;
    }
    slCameraContext context = Start();
    for (int32_t i = 0; i < 4; ++i)
    {
        m_inputs->Update();
        slew.Update(nullptr, 0.0f, &context);
    }
    EXPECT_LT(slew.GetPitch(), 0.0f);

    slew.Deactivate();
    EXPECT_FALSE(gfxCamera_IsSlewCameraActive());
    EXPECT_FALSE(connections.IsConnected());
    EXPECT_FALSE(connections.GetRecord(0).IsLinked());
    // Deactivated, the inputs are cleared: the camera holds still.
    const float pitch = slew.GetPitch();
    m_inputs->Update();
    slew.Update(nullptr, 0.0f, &context);
    EXPECT_EQ(slew.GetPitch(), pitch);
}

TEST_F(gfxCameraSignalsTest, DeveloperSlewListensToItsSignalsAndTakesTheView)
{
    // The right stick pushed up (slew up/down turning) from step 1 on.
    Record("TarnwingInputRecording 1\n1 159 0.8\nend 100\n");
    gfxCamera_Startup();
    ASSERT_TRUE(gfxCamera_IsMainChainActive());
    slCamera* camera = slCamera_Get(0);
    // Every signal of the mapping is linked from the start; the blender is on the slew camera.
    EXPECT_EQ(sgSlewCamera_GetLinkedSignalCount(), sgSlewCamera_SignalCount);
    EXPECT_EQ(slCamera_GetSlewBlender()->GetCurrentManipulator(), slCamera_GetSlewManipulator());
    // Off, the stick does nothing to the view.
    m_inputs->Update();
    sgSlewCamera_Update(0.5f);
    EXPECT_TRUE(gfxCamera_IsMainChainActive());

    sgSlewCamera_Activate();
    EXPECT_EQ(camera->GetManipulatorStream(), slCamera_GetSlewBlender());
    m_inputs->Update();
    EXPECT_NE(sgSlewCamera_GetState().rotation[0], 0.0f);
    const maMatrix4x4 before = camera->GetCameraMatrix();
    sgSlewCamera_Update(0.5f);
    camera->Update(0.5f);
    const maVector3D forwardBefore = maMatrix4x4_GetAxis(before, 2);
    const maVector3D forwardAfter = maMatrix4x4_GetAxis(camera->GetCameraMatrix(), 2);
    EXPECT_LT(maVectorOps::Dot(forwardAfter, forwardBefore), 0.99f) << "the stick turned the view";

    sgSlewCamera_Deactivate();
    EXPECT_TRUE(gfxCamera_IsMainChainActive());
    gfxCamera_Shutdown();
    EXPECT_EQ(sgSlewCamera_GetLinkedSignalCount(), 0);
}

// A replayed recording: F9 turns the slew camera on, the left stick flies it forward, held
// faster for a while, then back; F9 again gives the view back. The camera's position each frame
// follows the table (forward speed 10 a second times the stick's value and the speed factor).
TEST_F(gfxCameraSignalsTest, DeveloperSlewFliesTheRecordedPath)
{
    Record("TarnwingInputRecording 1\n"
           "1 98 1\n2 98 0\n"                   // F9 pressed at step 1
           "3 157 1\n"                          // left stick full forward from step 3
           "5 149 1\n"                          // faster from step 5 (right shoulder)
           "6 149 0\n"
           "7 157 -1\n"                         // full back from step 7
           "8 157 0\n"
           "9 98 1\n10 98 0\n"
           "end 12\n");
    gfxCamera_Startup();
    slCamera* camera = slCamera_Get(0);
    constexpr float kStep = 0.1f;
    std::vector<maVector3D> positions;
    maVector3D startForward(0.0f, 0.0f, 0.0f);
    for (int step = 0; step < 12; ++step)
    {
        m_inputs->Update();
        sgSlewCamera_Update(kStep);
        camera->Update(kStep);
        maVector3D position;
        camera->GetPosition(&position);
        positions.push_back(position);
        if (step == 0)
            camera->GetForwardAxis(&startForward);
    }
    EXPECT_FALSE(sgSlewCamera_IsActive());
    // Distance flown along the starting view direction after each recorded step (the n-th input
    // update reads step n of the recording).
    const struct
    {
        int step;
        float distance;
    } path[] = {
        {1, 0.0f}, {2, 0.0f}, {3, 1.0f}, {4, 2.0f}, {5, 6.0f}, {6, 7.0f}, {7, 6.0f}, {8, 6.0f},
    };
    for (const auto& p : path)
    {
        const maVector3D& at = positions[size_t(p.step - 1)];
        const maVector3D moved(at.x - positions[0].x, at.y - positions[0].y, at.z - positions[0].z);
        EXPECT_NEAR(maVectorOps::Dot(moved, startForward), p.distance, 1e-3f) << "step " << p.step;
        EXPECT_NEAR(std::sqrt(maVectorOps::Dot(moved, moved)), std::fabs(p.distance), 1e-3f) << "step " << p.step;
    }
    gfxCamera_Shutdown();
}

TEST_F(gfxCameraSignalsTest, ControllerOrbitDistanceMayPassZeroToTheFarSide)
{
    // The right trigger held: the orbit closes in at 75 a second and goes through the target.
    Record("TarnwingInputRecording 1\n1 155 1\nend 200\n");
    aiEntity* target = AddAt(maVector3D(0.0f, 50.0f, 0.0f));
    Build();
    PlaceMainCamera(maVector3D(0.0f, 50.0f, -30.0f), target->GetPosition());
    gfxControllerOrbitCameraManipulator orbit;
    orbit.SetTarget(target);
    orbit.Activate();
    ASSERT_EQ(orbit.GetConnections().GetCount(), 5);
    EXPECT_FLOAT_EQ(orbit.GetDistance(), 30.0f);
    slCameraContext context = Start();
    m_inputs->Update();
    orbit.Update(nullptr, 0.1f, &context);
    ExpectNear(gfxCamera_ReadLookAt(context).eye, maVector3D(0.0f, 50.0f, -22.5f), 1e-3f, "closing in");
    for (int32_t i = 0; i < 9; ++i)
    {
        m_inputs->Update();
        orbit.Update(nullptr, 0.1f, &context);
    }
    EXPECT_FLOAT_EQ(orbit.GetDistance(), -45.0f);
    const gfxCameraLookAt view = gfxCamera_ReadLookAt(context);
    ExpectNear(view.eye, maVector3D(0.0f, 50.0f, 45.0f), 1e-3f, "the far side");
    ExpectNear(view.target, target->GetPosition(), 1e-4f, "still looking at the target");
    orbit.Deactivate();
    EXPECT_FALSE(orbit.GetConnections().IsConnected());
}

// ---- Turret ----

TEST(gfxTurretCamera, AnglesToATarget)
{
    struct Case
    {
        maVector3D direction;
        float pitch;
        float yaw;
    };
    const float half = 1.5707964f;
    for (const Case& c : {Case{maVector3D(0, 0, 1), 0.0f, 0.0f}, Case{maVector3D(1, 0, 0), 0.0f, -half},
                          Case{maVector3D(-1, 0, 0), 0.0f, half}, Case{maVector3D(0, 1, 0), -half, 0.0f},
                          Case{maVector3D(0, -1, 0), half, 0.0f}})
    {
        float pitch = 9.0f;
        float yaw = 9.0f;
        gfxTurretCameraManipulator::GetAnglesToTarget(maMatrix4x4_Identity, c.direction, &pitch, &yaw);
        EXPECT_NEAR(pitch, c.pitch, 1e-5f) << c.direction.x << c.direction.y << c.direction.z;
        EXPECT_NEAR(yaw, c.yaw, 1e-5f) << c.direction.x << c.direction.y << c.direction.z;
    }
}

TEST(gfxTurretCamera, TurnTowardsNeverOvershootsAndTakesTheShortWayRound)
{
    struct Case
    {
        const char* name;
        float pitch, yaw, targetPitch, targetYaw, time;
        float expectedPitch, expectedYaw;
    };
    // (L + 0.25) t along the line to the target: 0.3 of a 0.5 turn in 0.4 s.
    const Case cases[] = {
        {"part way", 0.0f, 0.0f, 0.0f, 0.5f, 0.4f, 0.0f, 0.3f},
        {"arrives", 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.0f, 0.5f},
        {"long step", 0.2f, -0.1f, -0.3f, 0.4f, 50.0f, -0.3f, 0.4f},
        {"across the back", 0.0f, 3.0f, 0.0f, -3.0f, 0.1f, 0.0f, 3.0f + 0.1f * (0.2831853f + 0.25f)},
        {"in proportion", 0.0f, 0.0f, 0.3f, 0.4f, 0.2f, 0.09f, 0.12f},
    };
    for (const Case& c : cases)
    {
        float pitch = c.pitch;
        float yaw = c.yaw;
        gfxTurretCameraManipulator::TurnTowards(&pitch, &yaw, c.targetPitch, c.targetYaw, c.time);
        EXPECT_NEAR(pitch, c.expectedPitch, 1e-5f) << c.name;
        EXPECT_NEAR(gfxCamera_WrapAngle(yaw - c.expectedYaw), 0.0f, 1e-5f) << c.name;
        EXPECT_LE(std::fabs(yaw), 3.1415927f) << c.name;
    }
}

TEST_F(gfxSlotCameraTest, TurretPitchIsLimitedAndTheAimFollowsTheAngles)
{
    AddAt(maVector3D(0.0f, 100.0f, 0.0f));
    AddAt(maVector3D(100.0f, 100.0f, 0.0f));
    Build();
    gfxTurretCameraManipulator turret;
    turret.SetEntity(0);
    turret.SetInput(10.0f, 0.0f);
    slCameraContext context = Start();
    for (int32_t i = 0; i < 30; ++i)
        turret.Update(nullptr, Step, &context);
    EXPECT_FLOAT_EQ(turret.GetPitch(), 1.5457964f);
    turret.SetInput(-10.0f, 0.0f);
    for (int32_t i = 0; i < 60; ++i)
        turret.Update(nullptr, Step, &context);
    EXPECT_FLOAT_EQ(turret.GetPitch(), -1.5457964f);

    // Tracking the entity on the right: the aim turns onto it, 1000 long.
    turret.ClearInput();
    turret.SetTrackedTarget(1);
    for (int32_t i = 0; i < 300; ++i)
        turret.Update(nullptr, Step, &context);
    ExpectNear(turret.GetAimOffset(), maVector3D(1000.0f, 0.0f, 0.0f), 0.05f, "aim");
    ExpectNear(turret.GetAimPoint(), maVector3D(1000.0f, 100.0f, 0.0f), 0.05f, "aim point");
    const gfxCameraLookAt view = gfxCamera_ReadLookAt(context);
    // Behind the entity along the aim (no collision radius) and 15 off the aim line.
    EXPECT_NEAR(view.eye.x, 0.0f, 0.05f);
    EXPECT_NEAR(maVector3D::Length(Sub(view.eye, maVector3D(0.0f, 100.0f, 0.0f))), 15.0f, 1e-3f);
}

TEST_F(gfxSlotCameraTest, TurretOfAnEntityTrackingItselfOrGoneIsLeftAlone)
{
    AddAt(maVector3D(0.0f, 100.0f, 0.0f));
    Build();
    struct Case
    {
        const char* name;
        int32_t entity;
        int32_t tracked;
    };
    for (const Case& c : {Case{"own target", 0, 0}, Case{"no entity", -1, -1}, Case{"gone", 5, -1}})
    {
        gfxTurretCameraManipulator turret;
        turret.SetEntity(c.entity);
        turret.SetTrackedTarget(c.tracked);
        turret.SetInput(1.0f, 1.0f);
        slCameraContext context = Start();
        turret.Update(nullptr, Step, &context);
        ExpectUnchanged(context, c.name);
        EXPECT_FALSE(turret.HasView()) << c.name;
        EXPECT_EQ(turret.GetPitch(), 0.0f) << c.name;
    }
}

// ---- Cockpit, orbit, look to target ----

TEST_F(gfxSlotCameraTest, CockpitSitsAtTheOffsetInTheEntitysFrame)
{
    const maQuaternion turned = gfxCamera_AxisAngle(maVector3D(0.0f, 1.0f, 0.0f), 1.5707964f);
    AddAt(maVector3D(10.0f, 100.0f, 0.0f), turned);
    Build();
    gfxCockpitOffset offsets;
    offsets.Offset = maVector3D(0.0f, 1.0f, 2.0f);
    offsets.FOV = 60.0f;
    offsets.NearPlane = 0.25f;
    offsets.Pitch = 0.1f;
    gfxCockpitCameraManipulator cockpit;
    cockpit.SetEntity(0);
    slCameraContext context = Start();
    cockpit.Update(nullptr, Step, &context);
    ExpectUnchanged(context, "without offsets");
    cockpit.SetOffsets(&offsets);
    cockpit.Update(nullptr, Step, &context);
    const gfxCameraLookAt view = gfxCamera_ReadLookAt(context);
    // Turned a quarter about up: forward is +x.
    ExpectNear(view.eye, maVector3D(12.0f, 101.0f, 0.0f), 1e-4f, "eye");
    ExpectNear(view.target, maVector3D(13.0f, 100.9f, 0.0f), 1e-4f, "target");
    EXPECT_NEAR(context.fieldOfView, 60.0f * 0.017453292f, 1e-6f);
    EXPECT_FLOAT_EQ(slCamera_Get(0)->GetNearPlane(), 0.25f);
}

TEST_F(gfxSlotCameraTest, OrbitCirclesTheTargetAtTheOffsetDistance)
{
    aiEntity* target = AddAt(maVector3D(0.0f, 100.0f, 0.0f));
    Build();
    gfxOrbitCameraManipulator orbit;
    gfxCameraBlendParameters& parameters = orbit.GetBlendParameters();
    parameters.entity = target;
    parameters.first = maVector3D(0.0f, 0.0f, -20.0f);
    parameters.secondValue = 0.25f; // a quarter turn a second
    orbit.Activate();
    slCameraContext context = Start();
    orbit.Update(nullptr, 1.0f, &context);
    ExpectNear(gfxCamera_ReadLookAt(context).eye, maVector3D(0.0f, 100.0f, -20.0f), 1e-3f, "start");
    orbit.Update(nullptr, 1.0f, &context);
    const maVector3D eye = gfxCamera_ReadLookAt(context).eye;
    EXPECT_NEAR(maVector3D::Length(Sub(eye, target->GetPosition())), 20.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(eye.x), 20.0f, 1e-3f);
    for (int32_t i = 0; i < 3; ++i)
        orbit.Update(nullptr, 1.0f, &context);
    // Five quarters: the phase wrapped.
    EXPECT_NEAR(orbit.GetPhase(), 0.25f, 1e-5f);
}

TEST_F(gfxSlotCameraTest, LookToTargetFramesTheTargetPastThePlane)
{
    AddAt(maVector3D(0.0f, 100.0f, 0.0f));
    AddAt(maVector3D(0.0f, 103.0f, 200.0f));
    Build();
    gfxLookToTargetAttributes attributes;
    gfxLookToTargetCameraManipulator look;
    look.SetAttributes(&attributes);
    look.SetEntity(0);
    slCameraContext context = Start();
    look.Update(nullptr, Step, &context);
    ExpectUnchanged(context, "no target");
    look.SetPrimaryTarget(0);
    look.Update(nullptr, Step, &context);
    ExpectUnchanged(context, "the entity itself");
    look.SetPrimaryTarget(1);
    look.SetAlternativeTarget(0);
    look.Update(nullptr, Step, &context);
    const gfxCameraLookAt view = gfxCamera_ReadLookAt(context);
    // The pivot is VerticalOffset (3) above the plane; without a collision radius the eye is on it.
    ExpectNear(view.eye, maVector3D(0.0f, 103.0f, 0.0f), 1e-4f, "eye");
    ExpectNear(view.target, maVector3D(0.0f, 103.0f, 200.0f), 1e-4f, "target");
    EXPECT_NEAR(context.fieldOfView, gfxCamera_GetFollowFov() * 0.017453292f, 1e-6f);
    look.SetUseAlternative(true);
    EXPECT_EQ(look.GetTarget(), 0);
}

TEST_F(gfxSlotCameraTest, SlewChainAndControllerOrbitTakeCameraZero)
{
    aiEntity* target = AddAt(maVector3D(0.0f, 50.0f, 0.0f));
    Build();
    gfxCamera_Startup();
    ASSERT_TRUE(gfxCamera_IsMainChainActive());
    gfxCamera_UseSlewChain();
    EXPECT_TRUE(gfxCamera_IsSlewChainActive());
    EXPECT_TRUE(gfxCamera_IsSlewCameraActive());
    gfxCamera_SetSlewSpeedScale(3.0f);
    EXPECT_FLOAT_EQ(gfxCamera_GetSlewCamera()->GetSpeedScale(), 3.0f);
    gfxCamera_UseMainChain();
    EXPECT_TRUE(gfxCamera_IsMainChainActive());
    EXPECT_FALSE(gfxCamera_IsSlewCameraActive());

    gfxCamera_OrbitObject(target);
    EXPECT_FALSE(gfxCamera_IsMainChainActive());
    EXPECT_EQ(gfxCamera_GetOrbitObject(), target);
    gfxCamera_UseMainChain();
    EXPECT_TRUE(gfxCamera_IsMainChainActive());
    // A second start-up lets camera 0 go of the old chains first.
    gfxCamera_Startup();
    EXPECT_TRUE(gfxCamera_IsMainChainActive());
    gfxCamera_Shutdown();
    EXPECT_EQ(slCamera_Get(0)->GetManipulatorStream(), nullptr);
    EXPECT_EQ(gfxCamera_GetSlewCamera(), nullptr);
}
