// The cameras of weapons and scripted scenes: still, cutscene, bombing, follow bomb, canned
// manoeuvre, spline, battle and death, and the camera system's calls that select them.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

#include "Core/CO_TestFramework.h"
#include "GFX_SlotCameraTestSupport.h"
#include "Graphics/Simulation/Cameras/GFX_CameraRecords.h"
#include "Graphics/Simulation/Cameras/GFX_CinematicCameras.h"
#include "Graphics/Simulation/Cameras/GFX_PlayerCameras.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Utility/CR_Time.h"

namespace
{
using maVectorOps::Mul;
using maVectorOps::Sub;

// Entity 0 at (0, 100, 0) facing +z, entity 1 at (50, 100, 100).
class gfxCinematicCameraTest : public gfxSlotCameraTest
{
protected:
    // The base fixture is set up first, and both entities are added before Build(). The order of
    // the two AddAt calls gives the indices that tests pass as numbers: 0 for first, 1 for second.
    void SetUp() override
    {
        gfxSlotCameraTest::SetUp();
        first = AddAt(maVector3D(0.0f, 100.0f, 0.0f));
        second = AddAt(maVector3D(50.0f, 100.0f, 100.0f));
        Build();
    }

    aiEntity* first = nullptr;
    aiEntity* second = nullptr;
};

// The bomb's state is in globals because the lookup below is installed as a plain function pointer
// and cannot capture anything. A test writes these before it calls Update.
maVector3D g_gfxBombPosition(0.0f, 0.0f, 0.0f);
maQuaternion g_gfxBombOrientation = maQuaternion_Identity;
bool gfxCinematicTest_Bomb(int32_t slot, maVector3D* position, maQuaternion* orientation)
{
    // Slot 3 is the one slot that holds a bomb. For any other slot the function returns false and
    // leaves both outputs unwritten, which is how the follow camera learns that there is nothing
    // to follow.
    if (slot != 3)
        return false;
    *position = g_gfxBombPosition;
    *orientation = g_gfxBombOrientation;
    return true;
}
} // namespace

TEST_F(gfxCinematicCameraTest, StillCameraWithoutSourceNeverMoves)
{
    gfxStillCameraManipulator still;
    gfxCameraBlendParameters& parameters = still.GetBlendParameters();
    parameters.first = maVector3D(10.0f, 20.0f, 30.0f);
    // Without a source, first is a world point and second is measured from it: 30 + 5 gives the
    // target's z of 35. With a source, second is measured from the entity instead, so the target's
    // z is 100 + 5 = 105.
    parameters.second = maVector3D(0.0f, 0.0f, 5.0f);
    for (int32_t frame = 0; frame < 3; ++frame)
    {
        // The entity moves 100 along x in each pass while the expected view stays the same, with a
        // tolerance of 0. An eye that followed any entity would show up at once.
        first->SetPosition(maVector3D(float(frame) * 100.0f, 50.0f, 0.0f), true);
        slCameraContext context = Start();
        still.Update(nullptr, Step, &context);
        const gfxCameraLookAt view = gfxCamera_ReadLookAt(context);
        ExpectNear(view.eye, maVector3D(10.0f, 20.0f, 30.0f), 0.0f, "eye");
        ExpectNear(view.target, maVector3D(10.0f, 20.0f, 35.0f), 0.0f, "target");
        // The field of view is in radians; this default is 50 degrees.
        EXPECT_FLOAT_EQ(context.fieldOfView, 0.87266463f);
    }
    // With a source both offsets are from it.
    parameters.entity = second;
    slCameraContext context = Start();
    still.Update(nullptr, Step, &context);
    ExpectNear(gfxCamera_ReadLookAt(context).eye, maVector3D(60.0f, 120.0f, 130.0f), 1e-4f, "from the source");
    ExpectNear(gfxCamera_ReadLookAt(context).target, maVector3D(50.0f, 100.0f, 105.0f), 1e-4f, "at the source");
}

TEST_F(gfxCinematicCameraTest, CutsceneCameraPlacesItsEyeAndTarget)
{
    const maQuaternion turned = gfxCamera_AxisAngle(maVector3D(0.0f, 1.0f, 0.0f), 1.5707964f); // forward +x
    first->SetOrientation(turned);
    struct Case
    {
        const char* name;
        // Passed to SetOffsetsLocal, which is static and so applies to all cutscene cameras, not
        // just the one in the loop.
        bool local;
        maVector3D offset;
        bool fixedHeight;
        maVector3D eye;
    };
    // The source's axes: X (0, 0, -1), Y (0, 1, 0), Z (1, 0, 0); the offset runs along -X, Y, Z.
    const Case cases[] = {
        {"own axes", false, maVector3D(2.0f, 3.0f, 4.0f), false, maVector3D(4.0f, 103.0f, 2.0f)},
        {"tiny offset ignored", false, maVector3D(0.0005f, 0.0f, -0.0005f), false, maVector3D(0.0f, 100.0f, 0.0f)},
        {"fixed height", false, maVector3D(0.0f, 3.0f, 0.0f), true, maVector3D(0.0f, 43.0f, 0.0f)},
        {"level frame", true, maVector3D(2.0f, 3.0f, 4.0f), false, maVector3D(4.0f, 103.0f, 2.0f)},
    };
    for (const Case& c : cases)
    {
        gfxCutsceneCameraManipulator camera(12);
        gfxCutsceneCameraManipulator::SetOffsetsLocal(c.local);
        // The height is 40 when the source is assigned and 100 when the camera updates. A fixed
        // height is the one taken at assignment, so that row expects 40 + 3 = 43, while the other
        // rows follow the source up to 100.
        first->SetPosition(maVector3D(0.0f, 40.0f, 0.0f), true);
        camera.SetPositionFromEntity(first, c.offset, false, 0.0f, 0.0f, c.fixedHeight);
        first->SetPosition(maVector3D(0.0f, 100.0f, 0.0f), true);
        camera.SetLookAtEntity(second, maVector3D(0.0f, 0.0f, 0.0f));
        // An explicit field of view replaces the default; the camera further down, which sets
        // none, reports 0.87266463.
        camera.SetFieldOfView(0.5f);
        slCameraContext context = Start();
        camera.Update(nullptr, Step, &context);
        const gfxCameraLookAt view = gfxCamera_ReadLookAt(context);
        ExpectNear(view.eye, c.eye, 1e-4f, c.name);
        ExpectNear(view.target, second->GetPosition(), 1e-4f, c.name);
        EXPECT_FLOAT_EQ(context.fieldOfView, 0.5f) << c.name;
    }
    // The last row leaves the static flag on. It is cleared here so that the checks below and
    // later tests start with it off.
    gfxCutsceneCameraManipulator::SetOffsetsLocal(false);

    // World points without sources; the orbit circles the source by the accumulated time.
    gfxCutsceneCameraManipulator camera(13);
    camera.SetPosition(maVector3D(1.0f, 2.0f, 3.0f));
    camera.SetLookAt(maVector3D(4.0f, 5.0f, 60.0f));
    slCameraContext context = Start();
    camera.Update(nullptr, Step, &context);
    ExpectNear(gfxCamera_ReadLookAt(context).eye, maVector3D(1.0f, 2.0f, 3.0f), 0.0f, "world eye");
    ExpectNear(gfxCamera_ReadLookAt(context).target, maVector3D(4.0f, 5.0f, 60.0f), 0.0f, "world target");
    EXPECT_FLOAT_EQ(context.fieldOfView, 0.87266463f);
    // Reuses the camera that has already run for one Step. Assigning a new source does not restart
    // its clock, so the next update of 1 - Step brings the accumulated time to exactly 1.
    camera.SetPositionFromEntity(second, maVector3D(0.0f, 0.0f, 0.0f), true, 10.0f, 5.0f, false);
    camera.Update(nullptr, 1.0f - Step, &context);
    // Time 1: sideways along X by sin 1, up by cos 1.
    const maVector3D expected = maVectorOps::Add(second->GetPosition(), maVector3D(10.0f * std::sin(1.0f), 5.0f * std::cos(1.0f), 0.0f));
    // With sin 1 = 0.841 and cos 1 = 0.540 the eye is near (58.41, 102.70, 100).
    ExpectNear(gfxCamera_ReadLookAt(context).eye, expected, 1e-3f, "orbit");
}

// The camera needs both a HUD and a point on the "BombIndicator" element. If either is absent,
// Update leaves the context as it was, and the test adds them one at a time to show this.
TEST_F(gfxCinematicCameraTest, BombingCameraLooksPastThePivotAtTheIndicator)
{
    gfxBombingCameraAttributes attributes;
    gfxBombingCameraManipulator bombing;
    bombing.SetEntity(0);
    bombing.SetAttributes(&attributes);
    slCameraContext context = Start();
    bombing.Update(nullptr, Step, &context);
    ExpectUnchanged(context, "without a HUD");
    gfxHUDManager::CreateInstance();
    // The element exists but has no values yet, and that counts as having no point.
    gfxHUDElement* indicator = gfxHUDManager::GetInstance()->AddElement("BombIndicator");
    bombing.Update(nullptr, Step, &context);
    ExpectUnchanged(context, "without the indicator's point");
    // The indicator straight below the pivot (9.6 ahead of the nose).
    indicator->SetFloat(0, 0.0f);
    // Values 0, 1 and 2 are the point's x, y and z. With y at 0 and the pivot at height 100, the
    // line from the pivot to the indicator runs straight down.
    indicator->SetFloat(1, 0.0f);
    indicator->SetFloat(2, attributes.Pivot);
    bombing.Update(nullptr, Step, &context);
    const gfxCameraLookAt view = gfxCamera_ReadLookAt(context);
    ExpectNear(view.eye, maVector3D(0.0f, 100.0f + attributes.Offset, attributes.Pivot), 1e-3f, "above the pivot");
    // The target is 10 along the view direction from the eye, hence 100 + Offset - 10.
    ExpectNear(view.target, maVector3D(0.0f, 90.0f + attributes.Offset, attributes.Pivot), 1e-3f, "10 down");
    // Looking straight down, the world's up axis is parallel to the view and cannot orient the
    // picture. The aircraft's forward axis, +z here, serves as up instead.
    ExpectNear(maVector3D_Unit(view.up), maVector3D(0.0f, 0.0f, 1.0f), 1e-5f, "nose up on the screen");
    // The attribute is in degrees and the context in radians, so the expected value is converted.
    EXPECT_NEAR(context.fieldOfView, attributes.Fov * 0.017453292f, 1e-6f);
    gfxHUDManager::DestroyInstance();
}

TEST_F(gfxCinematicCameraTest, FollowBombRidesTheBombAndWatchesItLand)
{
    // The lookup is static and shared by all follow cameras, so it is cleared at the end of the
    // test.
    gfxFollowBombCameraManipulator::SetBombLookup(&gfxCinematicTest_Bomb);
    gfxFollowBombCameraManipulator follow;
    slCameraContext context = Start();
    follow.Update(nullptr, Step, &context);
    ExpectUnchanged(context, "no bomb");
    follow.SetBomb(7);
    follow.Update(nullptr, Step, &context);
    ExpectUnchanged(context, "a slot without a bomb");

    follow.SetBomb(3);
    g_gfxBombOrientation = maQuaternion_Identity;
    // With the identity orientation the bomb points along +z. The eye is 5 behind it, 20 - 5 = 15,
    // and the target 100 ahead of the eye, 15 + 100 = 115.
    g_gfxBombPosition = maVector3D(10.0f, 300.0f, 20.0f);
    follow.Update(nullptr, Step, &context);
    gfxCameraLookAt view = gfxCamera_ReadLookAt(context);
    ExpectNear(view.eye, maVector3D(10.0f, 300.0f, 15.0f), 1e-4f, "behind the bomb");
    ExpectNear(view.target, maVector3D(10.0f, 300.0f, 115.0f), 1e-4f, "along it");
    EXPECT_NEAR(context.fieldOfView, 45.0f * 0.017453292f, 1e-6f);

    // At height 99 the eye is held at 100 instead of sinking with the bomb. It stays 5 behind in
    // z, and the target changes from a point far ahead to the bomb itself.
    g_gfxBombPosition = maVector3D(10.0f, 99.0f, 20.0f);
    follow.Update(nullptr, Step, &context);
    view = gfxCamera_ReadLookAt(context);
    ExpectNear(view.eye, maVector3D(10.0f, 100.0f, 15.0f), 1e-4f, "at height 100");
    ExpectNear(view.target, g_gfxBombPosition, 1e-4f, "looking at the bomb");
    gfxFollowBombCameraManipulator::SetBombLookup(nullptr);
}

TEST_F(gfxCinematicCameraTest, CannedManoeuvreEasesOntoTheSourceByTheLag)
{
    struct Case
    {
        // The fraction of the way from the start point to the source covered by one update: 0
        // stays at the start, 1 lands on the source. For 0.5, y is 200 - 50 = 150 and z is -100 +
        // 50 = -50.
        float lag;
        maVector3D eye;
    };
    const maVector3D start(0.0f, 200.0f, -100.0f);
    for (const Case& c : {Case{0.0f, start}, Case{1.0f, maVector3D(0.0f, 100.0f, 0.0f)},
                          Case{0.5f, maVector3D(0.0f, 150.0f, -50.0f)}})
    {
        gfxCannedManoeuvreCameraManipulator canned;
        gfxCameraBlendParameters& parameters = canned.GetBlendParameters();
        parameters.entity = first;
        parameters.first = start;
        parameters.firstValue = c.lag;
        canned.Activate();
        slCameraContext context = Start();
        canned.Update(nullptr, Step, &context);
        const gfxCameraLookAt view = gfxCamera_ReadLookAt(context);
        ExpectNear(view.eye, c.eye, 1e-4f, "eye");
        ExpectNear(view.target, first->GetPosition(), 1e-4f, "target");
        EXPECT_FLOAT_EQ(context.fieldOfView, 0.87266463f);
        // A new manoeuvre starts from its start point again.
        canned.Activate();
        // Had Activate not put the eye back, a lag of 0.5 would halve the remaining distance again
        // and give (0, 125, -25) instead of (0, 150, -50).
        canned.Update(nullptr, Step, &context);
        ExpectNear(gfxCamera_ReadLookAt(context).eye, c.eye, 1e-4f, "again");
    }
}

// The eye and the target run on separate splines that may have different numbers of points but
// share one duration and start time.
TEST_F(gfxCinematicCameraTest, SplineCameraAtItsEndsAndWithoutSegments)
{
    const maVector3D eyes[] = {maVector3D(0, 100, 0), maVector3D(50, 120, 0), maVector3D(100, 100, 0),
                               maVector3D(150, 80, 0)};
    const maVector3D targets[] = {maVector3D(0, 0, 500), maVector3D(100, 0, 500), maVector3D(200, 0, 500)};
    gfxSplineCameraManipulator spline;
    slCameraContext context = Start();
    // Unlike the cameras that leave the context alone when they have no input, this one writes a
    // view at the origin.
    spline.Update(nullptr, Step, &context);
    ExpectNear(gfxCamera_ReadLookAt(context).eye, maVector3D(0, 0, 0), 0.0f, "missing splines");

    // Duration 0: u = 1 at once, the start of the last segment (s = u (n - 1)).
    spline.Start(eyes, 4, targets, 3, 0.0f, 0.0f);
    spline.Update(nullptr, Step, &context);
    // The path ends at the second-to-last point, not the last: eyes[2] of four and targets[1] of
    // three.
    ExpectNear(gfxCamera_ReadLookAt(context).eye, eyes[2], 1e-3f, "eye end");
    ExpectNear(gfxCamera_ReadLookAt(context).target, targets[1], 1e-3f, "target end");
    EXPECT_FLOAT_EQ(context.fieldOfView, 0.87266463f);

    // Starting in the future: u = 0, the first points.
    spline.Start(eyes, 4, targets, 3, 10.0f, gfxCamera_GetRealSeconds() + 1000.0f);
    // The start lies 1000 seconds ahead with a duration of 10, so the raw fraction would be about
    // -100. It is clamped to 0.
    spline.Update(nullptr, Step, &context);
    ExpectNear(gfxCamera_ReadLookAt(context).eye, eyes[0], 1e-3f, "eye start");

    // Two points make no segment: (0, 0, 0), not a read before the first segment.
    spline.Start(eyes, 2, targets, 1, 0.0f, 0.0f);
    EXPECT_EQ(gfxSplineCameraManipulator::Evaluate(nullptr, 0.5f).x, 0.0f);
    spline.Update(nullptr, Step, &context);
    // The context still held eyes[0] from the previous update, so this origin was written by the
    // camera and is not left over.
    ExpectNear(gfxCamera_ReadLookAt(context).eye, maVector3D(0, 0, 0), 0.0f, "no segments");
    ExpectNear(gfxCamera_ReadLookAt(context).target, maVector3D(0, 0, 0), 0.0f, "no segments");
    spline.Reset();
    EXPECT_FALSE(spline.HasSplines());
}

// Both cameras have the same type and work by lending their viewer and subject to the shared
// look-to-target camera. Update changes nothing unless the viewer is a different, existing entity.
TEST_F(gfxCinematicCameraTest, BattleAndDeathCamerasBorrowTheLookToTargetView)
{
    struct Case
    {
        const char* name;
        int32_t subject;
        int32_t viewer;
        bool moves;
    };
    // Only entities 0 and 1 were added by the fixture, so index 8 stands for a viewer that no
    // longer exists, and -1 for none chosen.
    for (const Case& c : {Case{"subject is the viewer", 1, 1, false}, Case{"no viewer", 1, -1, false},
                          Case{"viewer gone", 1, 8, false}, Case{"viewer at the subject", 1, 0, true}})
    {
        for (gfxSubjectViewerCameraManipulator* camera : {gfxCamera_GetBattleCamera(), gfxCamera_GetDeathCamera()})
        {
            camera->SetSubject(c.subject);
            camera->SetViewer(c.viewer);
            slCameraContext context = Start();
            camera->Update(nullptr, Step, &context);
            if (!c.moves)
            {
                ExpectUnchanged(context, c.name);
                continue;
            }
            // This is 35 degrees in radians.
            EXPECT_NEAR(context.fieldOfView, 0.6108652f, 1e-7f) << c.name;
            ExpectNear(gfxCamera_ReadLookAt(context).target, second->GetPosition(), 1e-4f, c.name);
            // The borrowed camera keeps what it was given.
            EXPECT_EQ(gfxCamera_GetLookToTargetCamera()->GetEntity(), 0);
            // The viewer became the camera's entity and the subject its primary target, and both
            // remain after Update. Code that uses the look-to-target camera afterwards must set
            // its own values again.
            EXPECT_EQ(gfxCamera_GetLookToTargetCamera()->GetPrimaryTarget(), 1);
        }
    }
}

TEST_F(gfxCinematicCameraTest, CameraSystemSelectsTheCinematicSlots)
{
    const maVector3D points[] = {maVector3D(0, 1, 0), maVector3D(1, 1, 0), maVector3D(2, 1, 0)};
    gfxCamera_StartSplineCamera(points, 3, points, 3, 2.0f);
    EXPECT_EQ(gfxCamera_GetDominantManipulator(), gfxCamera_SplineManipulator);
    EXPECT_TRUE(gfxCamera_GetSplineCamera()->HasSplines());
    EXPECT_FLOAT_EQ(gfxCamera_GetSplineCamera()->GetDuration(), 2.0f);
    // Stopping does two things: the chase camera becomes dominant again and the splines are
    // dropped.
    gfxCamera_StopSplineCamera();
    EXPECT_EQ(gfxCamera_GetDominantManipulator(), gfxCamera_ChaseManipulator);
    EXPECT_FALSE(gfxCamera_GetSplineCamera()->HasSplines());

    gfxCamera_SetCutscenePositionFromEntity(1, first, maVector3D(0, 0, 1), false, 0.0f, 0.0f, true);
    EXPECT_EQ(gfxCamera_GetCutsceneCamera(1)->GetPositionSource(), first);
    EXPECT_TRUE(gfxCamera_GetCutsceneCamera(1)->HasFixedHeight());
    // The height is taken from the entity at the time of the call, and first stands at y = 100.
    EXPECT_FLOAT_EQ(gfxCamera_GetCutsceneCamera(1)->GetFixedHeight(), 100.0f);
    // A world position replaces the entity entirely: both the source and the fixed height are
    // cleared.
    gfxCamera_SetCutscenePosition(1, maVector3D(5, 6, 7));
    EXPECT_EQ(gfxCamera_GetCutsceneCamera(1)->GetPositionSource(), nullptr);
    EXPECT_FALSE(gfxCamera_GetCutsceneCamera(1)->HasFixedHeight());
    // The flag picks the camera: true for the second, false for the first. Valid indices are 0 and
    // 1, so asking for camera 2 below yields null.
    gfxCamera_BlendToCutsceneCamera(true, 0.5f, 4);
    EXPECT_EQ(gfxCamera_GetLastBlend().manipulator, gfxCamera_SecondCutsceneManipulator);
    EXPECT_EQ(gfxCamera_GetCutsceneCamera(2), nullptr);

    gfxCamera_SetFollowBombProjectile(12);
    EXPECT_TRUE(gfxCamera_HasFollowBombProjectile());
    // Resetting the blends also forgets the followed projectile, so no bomb carries over.
    gfxCamera_ResetBlends();
    EXPECT_FALSE(gfxCamera_HasFollowBombProjectile());
    EXPECT_EQ(gfxCamera_GetCutsceneCamera(1)->GetPositionOffset().x, 0.0f);
}

namespace
{
// A wall clock that jumps by a varying amount at every reading.
uint64_t gfxCinematicTest_JumpingClock()
{
    // Function statics keep their values between runs, so the clock goes on from where it was. As
    // atomics they let readings from several threads each take their own step.
    static std::atomic<uint64_t> now{1000000000ull};
    static std::atomic<uint32_t> seed{777u};
    // Unsigned wraparound is intended here. It scatters the seed so that successive readings
    // advance by uneven amounts, yet the sequence of steps is repeatable.
    const uint32_t next = seed.fetch_add(0x9E3779B9u, std::memory_order_relaxed) * 2654435761u;
    // A step is between 0 and 4999 million counts, so the clock may stand still but does not run
    // backwards. fetch_add returns the value before the step.
    return now.fetch_add(uint64_t(next % 5000u) * 1000000ull, std::memory_order_relaxed);
}
} // namespace

// A cutscene through the first cutscene camera, a blend to the second and the spline camera, run
// by the camera system frame by frame: with every frame one step ("renderAllFrames") the camera's
// path is the same on a second run and under a wall clock that jumps at every reading.
TEST_F(gfxCinematicCameraTest, CutscenePathThroughBothCutsceneCamerasAndTheSplineRepeats)
{
    coTestFramework::CreateInstance();
    coTestFramework::GetInstance()->SetRenderAllFrames(true);
    const maVector3D eyes[] = {maVector3D(0, 150, -100), maVector3D(50, 160, 0), maVector3D(100, 150, 100),
                               maVector3D(150, 140, 200)};
    const maVector3D targets[] = {maVector3D(0, 100, 0), maVector3D(50, 100, 100), maVector3D(100, 100, 200)};
    // Plays the whole scene once and returns the camera's position after each frame. Startup,
    // ResetBlends and the entity's position are repeated at the top so that nothing from the
    // previous run affects the next.
    auto run = [&](bool jumping) {
        if (jumping)
            crTime_SetCounterSource(&gfxCinematicTest_JumpingClock);
        gfxCamera_Startup();
        gfxCamera_ResetBlends();
        first->SetPosition(maVector3D(0.0f, 100.0f, 0.0f), true);
        std::vector<maVector3D> path;
        auto frames = [&](int32_t count) {
            for (int32_t i = 0; i < count; ++i)
            {
                // The entity moves before the camera system updates, so frame n sees it at z = 3n.
                first->SetPosition(maVectorOps::Add(first->GetPosition(), maVector3D(0.0f, 0.0f, 3.0f)), true);
                gfxCamera_Update(Step);
                maVector3D position;
                slCamera_Get(0)->GetPosition(&position);
                path.push_back(position);
            }
        };
        // The orbit sways the eye in x and y, which is why only z is compared for this part below.
        gfxCamera_SetCutscenePositionFromEntity(0, first, maVector3D(0.0f, 5.0f, -20.0f), true, 2.0f, 1.0f, false);
        gfxCamera_SetCutsceneLookAtEntity(0, first, maVector3D(0.0f, 0.0f, 0.0f));
        gfxCamera_BlendToCutsceneCamera(false, 0.0f, 6);
        frames(30);
        // The second camera gets its position and target before the blend to it begins.
        gfxCamera_SetCutscenePosition(1, maVector3D(60.0f, 130.0f, 40.0f));
        gfxCamera_SetCutsceneLookAtEntity(1, second, maVector3D(0.0f, 0.0f, 0.0f));
        gfxCamera_BlendToCutsceneCamera(true, 0.5f, 4);
        frames(30);
        gfxCamera_StartSplineCamera(eyes, 4, targets, 3, 1.0f);
        frames(40);
        // Called after the last recorded frame, so the return to the chase camera is not part of
        // the path.
        gfxCamera_StopSplineCamera();
        // Puts back the default clock after every run, so the jumping one does not reach later
        // code.
        crTime_SetCounterSource(nullptr);
        return path;
    };
    const std::vector<maVector3D> path = run(false);
    // 30 + 30 + 40 frames. This is an ASSERT because the fixed indices below would read past the
    // end of a shorter path.
    ASSERT_EQ(path.size(), 100u);
    // The first camera rides 20 behind the entity; the second is a fixed point once blended; the
    // spline ends (after its second of game time) at the start of its last segment.
    EXPECT_NEAR(path[29].z, 30.0f * 3.0f - 20.0f, 1e-3f);
    ExpectNear(path[59], maVector3D(60.0f, 130.0f, 40.0f), 1e-3f, "the second camera");
    ExpectNear(path[99], eyes[2], 1e-3f, "the spline's end");
    // The first pass repeats the run under the normal clock, the second under the jumping one.
    // Both are compared with the same reference path.
    for (bool jumping : {false, true})
    {
        const std::vector<maVector3D> again = run(jumping);
        ASSERT_EQ(again.size(), path.size());
        for (size_t i = 0; i < path.size(); ++i)
        {
            // Exact equality is deliberate: a tolerance would hide small influences of real time
            // on the path.
            EXPECT_EQ(again[i].x, path[i].x) << i << (jumping ? " jumping" : "");
            EXPECT_EQ(again[i].y, path[i].y) << i << (jumping ? " jumping" : "");
            EXPECT_EQ(again[i].z, path[i].z) << i << (jumping ? " jumping" : "");
        }
    }
    gfxCamera_Shutdown();
    coTestFramework::DestroyInstance();
}
