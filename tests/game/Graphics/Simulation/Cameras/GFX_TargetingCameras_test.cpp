// The cameras that frame a fight: the ace-kill zone's two stages, the enemy-kill-zone stage 2,
// target to target and frame two targets.

#include <gtest/gtest.h>

#include <cmath>

#include "AI/Sequences/AI_AceKillWorld.h"
#include "GFX_SlotCameraTestSupport.h"
#include "Graphics/Simulation/Cameras/GFX_TargetingCameras.h"

namespace
{
using maVectorOps::Mul;
using maVectorOps::Sub;

// The player (entity 0) at (0, 100, 0) facing +z, a target (entity 1) 200 ahead.
class gfxTargetingCameraTest : public gfxSlotCameraTest
{
protected:
    void SetUp() override
    {
        gfxSlotCameraTest::SetUp();
        player = AddAt(maVector3D(0.0f, 100.0f, 0.0f));
        target = AddAt(maVector3D(0.0f, 100.0f, 200.0f));
        Build();
        MakePlayer(0);
    }

    aiEntity* player = nullptr;
    aiEntity* target = nullptr;
};
} // namespace

TEST_F(gfxTargetingCameraTest, AceKillStagesLeaveTheCameraOutsideTheirModes)
{
    gfxAKZStage1CameraManipulator stage1;
    gfxAKZStage2CameraManipulator stage2;
    stage1.SetEntity(0);
    stage2.SetEntity(0);
    struct Case
    {
        const char* name;
        gfxWeightedCameraManipulator* camera;
        gfxAceKillCameraInputs inputs;
    };
    gfxAceKillCameraInputs inZoneNoList;
    inZoneNoList.inTheZone = true;
    inZoneNoList.currentTarget = 1;
    gfxAceKillCameraInputs listOutOfZone;
    listOutOfZone.zoneListActive = true;
    listOutOfZone.currentTarget = 1;
    gfxAceKillCameraInputs goneTarget = inZoneNoList;
    goneTarget.currentTarget = 9;
    for (const Case& c : {Case{"stage 1, no zone", &stage1, inZoneNoList},
                          Case{"stage 2, out of the zone", &stage2, listOutOfZone},
                          Case{"stage 2, target gone", &stage2, goneTarget}})
    {
        g_slotCameraAceKill = c.inputs;
        slCameraContext context = Start();
        c.camera->Update(nullptr, Step, &context);
        ExpectUnchanged(context, c.name);
    }
}

TEST_F(gfxTargetingCameraTest, AceKillStage1WidensTheViewToTheZone)
{
    g_slotCameraAceKill.zoneListActive = true;
    g_slotCameraAceKill.zoneRadius = 2.0f;
    g_slotCameraAceKill.zonePoint = maVector3D(0.0f, 105.0f, 100.0f);
    g_slotCameraAceKill.Stage1VerticalOffset = 5.0f;
    g_slotCameraAceKill.Stage1TargetOnScreenFraction = 0.5f;
    gfxAKZStage1CameraManipulator stage1;
    stage1.SetEntity(0);
    slCameraContext context = Start();
    stage1.Update(nullptr, Step, &context);
    const gfxCameraLookAt view = gfxCamera_ReadLookAt(context);
    ExpectNear(view.eye, maVector3D(0.0f, 105.0f, 0.0f), 1e-4f, "eye");
    ExpectNear(view.target, player->GetAimPoint(), 1e-4f, "target");
    // The arc tangent of the radius alone, over the fraction times the distance to the zone.
    EXPECT_NEAR(context.fieldOfView, 2.0f * std::atan(2.0f) / (0.5f * 100.0f), 1e-6f);
}

TEST_F(gfxTargetingCameraTest, AceKillStage2LooksAtTheHitFromTheViewpointsSide)
{
    g_slotCameraAceKill.inTheZone = true;
    g_slotCameraAceKill.currentTarget = 1;
    g_slotCameraAceKill.Stage2DistanceBehindTarget = 30.0f;
    g_slotCameraAceKill.Stage2VerticalOffset = 2.0f;
    g_slotCameraAceKill.Stage2CameraFOV = 40.0f;
    gfxAKZStage2CameraManipulator stage2;
    stage2.SetEntity(0);
    aiAceKillHitLocation location;
    location.localPoint = maVector3D(1.0f, 0.0f, 0.0f);
    stage2.GetBlendParameters().reference = &location;
    slCameraContext context = Context(maVector3D(0.0f, 100.0f, 0.0f), maVector3D(0.0f, 100.0f, 10.0f));
    stage2.Update(nullptr, Step, &context);
    const gfxCameraLookAt view = gfxCamera_ReadLookAt(context);
    const maVector3D hit(1.0f, 100.0f, 200.0f);
    ExpectNear(view.target, hit, 1e-4f, "the hit location");
    // 30 from the hit towards the player (the target has no collision bounds), 2 up.
    const maVector3D towards = maVector3D_Unit(Sub(player->GetPosition(), hit));
    ExpectNear(view.eye, maVectorOps::Add(maVectorOps::Add(hit, Mul(towards, 30.0f)), maVector3D(0.0f, 2.0f, 0.0f)), 1e-3f, "eye");
    EXPECT_NEAR(context.fieldOfView, 40.0f * 0.017453292f, 1e-6f);
    // The roll is kept: the new up stays square to the view and close to the old one.
    EXPECT_NEAR(maVector3D::Dot(maVector3D_Unit(view.up), maVector3D_Unit(Sub(view.target, view.eye))), 0.0f, 1e-4f);
    EXPECT_GT(maVector3D_Unit(view.up).y, 0.99f);
}

TEST_F(gfxTargetingCameraTest, AceKillStage2InASequenceLooksFromBehindTheEntity)
{
    // The sequence's entity is viewpoint and target at once: the camera sits on its backward axis.
    g_slotCameraAceKill.sequenceRunning = true;
    g_slotCameraAceKill.sequenceEntity = 1;
    g_slotCameraAceKill.Stage2DistanceBehindTarget = 30.0f;
    gfxAKZStage2CameraManipulator stage2;
    stage2.SetEntity(0);
    slCameraContext context = Start();
    stage2.Update(nullptr, Step, &context);
    const gfxCameraLookAt view = gfxCamera_ReadLookAt(context);
    ExpectNear(view.target, target->GetPosition(), 1e-4f, "target");
    ExpectNear(view.eye, maVector3D(0.0f, 100.0f, 170.0f), 1e-3f, "eye");
}

TEST_F(gfxTargetingCameraTest, EnemyKillZoneStage2SmoothsByATenthAFrame)
{
    gfxEKZStage2CameraManipulator stage2;
    stage2.GetBlendParameters().entity = player;
    stage2.Activate();
    // The source turns 20 degrees about up after activation.
    const float turn = 20.0f * 0.017453292f;
    player->SetOrientation(gfxCamera_AxisAngle(maVector3D(0.0f, 1.0f, 0.0f), turn));
    slCameraContext context = Start();
    stage2.Update(nullptr, Step, &context);
    const maVector3D z = gfxCamera_AxisOf(stage2.GetSmoothedOrientation(), 2);
    EXPECT_NEAR(std::atan2(z.x, z.z), 0.1f * turn, 1e-4f);
    EXPECT_NEAR(context.fieldOfView, 0.34906584f, 1e-7f);
    // 10 ahead along the smoothed axis, one unit along the old up.
    const gfxCameraLookAt view = gfxCamera_ReadLookAt(context);
    const maVector3D up = maVector3D_Unit(gfxCamera_ReadLookAt(Start()).up);
    ExpectNear(view.eye, maVectorOps::Add(maVectorOps::Add(player->GetPosition(), Mul(z, 10.0f)), up), 1e-3f, "eye");
    for (int32_t i = 0; i < 200; ++i)
        stage2.Update(nullptr, Step, &context);
    const maVector3D settled = gfxCamera_AxisOf(stage2.GetSmoothedOrientation(), 2);
    EXPECT_NEAR(std::atan2(settled.x, settled.z), turn, 1e-4f);
}

TEST_F(gfxTargetingCameraTest, TargetToTargetKeepsTheSourcesViewForATargetAhead)
{
    gfxTargetToTargetCameraManipulator camera;
    camera.GetBlendParameters().entity = player;
    camera.GetBlendParameters().first = maVector3D(1.0f, 2.0f, -10.0f);
    camera.GetBlendParameters().secondValue = 1.0f;
    camera.SetTarget(1);
    slCameraContext context = Start();
    camera.Update(nullptr, Step, &context);
    gfxCameraLookAt view = gfxCamera_ReadLookAt(context);
    ExpectNear(view.eye, maVector3D(1.0f, 102.0f, -10.0f), 1e-4f, "eye in the source's frame");
    ExpectNear(Sub(view.target, view.eye), maVector3D(0.0f, 0.0f, 1.0f), 1e-5f, "straight ahead");
    EXPECT_NEAR(context.fieldOfView, 50.0f * 0.017453292f, 1e-6f);
    // A target off to the side turns the view part of the way, by at most the turn limit.
    target->SetPosition(maVector3D(200.0f, 100.0f, 0.0f), true);
    camera.GetBlendParameters().secondValue = 0.25f;
    camera.Update(nullptr, Step, &context);
    view = gfxCamera_ReadLookAt(context);
    EXPECT_NEAR(AngleBetween(Sub(view.target, view.eye), maVector3D(0.0f, 0.0f, 1.0f)), 0.25f * 1.5707964f, 1e-3f);
}

TEST_F(gfxTargetingCameraTest, FrameTwoTargetsKeepsTheTargetInsideTheHalfView)
{
    meGameState::GetInstance()->SetDefaultFOV(60.0f);
    gfxFrameTwoTargetsCameraManipulator camera;
    camera.GetBlendParameters().entity = player;
    camera.GetBlendParameters().first = maVector3D(0.0f, 0.0f, -100.0f);
    camera.SetTarget(1);
    struct Case
    {
        const char* name;
        maVector3D targetPosition;
        float degreesFromSource;
    };
    // From the eye 100 behind the source: a target 90 degrees off (h = 25, k = 65/90) and one on
    // the source's line of sight.
    for (const Case& c : {Case{"ninety degrees", maVector3D(100.0f, 100.0f, -100.0f), 69.0f},
                          Case{"same line", maVector3D(0.0f, 100.0f, 500.0f), 0.0f}})
    {
        target->SetPosition(c.targetPosition, true);
        slCameraContext context = Start();
        camera.Update(nullptr, Step, &context);
        const gfxCameraLookAt view = gfxCamera_ReadLookAt(context);
        ExpectNear(view.eye, maVector3D(0.0f, 100.0f, -100.0f), 1e-4f, c.name);
        const maVector3D direction = Sub(view.target, view.eye);
        EXPECT_NEAR(AngleBetween(direction, maVector3D(0.0f, 0.0f, 1.0f)) * 57.29578f, c.degreesFromSource, 0.2f)
            << c.name;
        EXPECT_NEAR(context.fieldOfView, 60.0f * 0.017453292f, 1e-6f) << c.name;
    }
    // The blend itself: 0.28 of the source's direction and 0.72 of the target's.
    const slCameraContext context = [&] {
        target->SetPosition(maVector3D(100.0f, 100.0f, -100.0f), true);
        slCameraContext c = Start();
        camera.Update(nullptr, Step, &c);
        return c;
    }();
    const gfxCameraLookAt view = gfxCamera_ReadLookAt(context);
    ExpectNear(Sub(view.target, view.eye), maVector3D(65.0f / 90.0f, 0.0f, 25.0f / 90.0f), 5e-3f, "weights");
}
