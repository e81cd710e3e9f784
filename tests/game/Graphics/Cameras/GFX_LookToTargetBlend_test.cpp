// The look-to-target blend run by the real blender on a live mission: the chase camera (slot 2)
// follows an aircraft looked up in the demo camera records, the look-to-target slot (10) aims at
// a second entity, and the share of the look-to-target view follows the target's place ahead of
// the plane and on the incoming camera's screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "AI_EntityManagerTestSupport.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "FileIO/FI_TestSupport.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Simulation/Cameras/GFX_FollowPlaneCamera.h"
#include "Graphics/Simulation/Cameras/GFX_PlayerCameras.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Scalar.h"
#include "Maths/MA_VectorValue.h"
#include "PM_Viewport.h"
#include "SL_Camera.h"
#include "SL_CameraContext.h"

namespace
{
using maVectorOps::Mul;
using maVectorOps::Sub;

constexpr float gfxLookToTargetTest_Fov = 0.7853982f; // 45 degrees
constexpr float gfxLookToTargetTest_Aspect = 1.5f;

// The followed aircraft (entity 0) at (0, 100, 0), level and facing +z; the look-to-target
// camera aims at entity 1. The chase camera's attribute sets come from the demo camera records.
class gfxLookToTargetBlendTest : public EntityManagerTest
{
protected:
    void SetUp() override
    {
        EntityManagerTest::SetUp();
        // The chase camera as the demo's "GameState" record sets it up.
        meGameState::GetInstance()->EnableCameraCrosshairAvoidance = false;
        meGameState::GetInstance()->CentreCrosshairOnScreen = false;
        maFastArcCos_Initialise();
        dbTypeManager* types = dbTypeManager::Instance();
        objects = dbObjectManager::Instance();
        types->SetObjectManager(objects);
        types->ResolveAll();
        objects->Clear();
        const char* source = std::getenv("TW_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        ASSERT_TRUE(dbXmlObjectReader_ReadDirectory(types, objects->GetRootFolder()->CreateFolderPath("global/camera"),
                                                    (std::string(source) + "/data/databases/global/camera").c_str(),
                                                    false));

        Add({aiEntityType_ComplexAIAircraft, 100.0f, true, plane});
        Add({aiEntityType_ComplexAIAircraft, 100.0f, true, maVectorOps::Add(plane, maVector3D(0.0f, 0.0f, 300.0f))});
        Build();

        viewport = pmViewport_Create();
        const float settings[4] = {gfxLookToTargetTest_Fov, gfxLookToTargetTest_Aspect, 1.0f, 8000.0f};
        slCamera_CreateAll(1, settings);
        slCamera_Get(0)->SetViewport(viewport);
        gfxCamera_ResetBlends();
        gfxCamera_Startup();
        gfxFollowPlaneCameraManipulator::SetStyleOverride(0);
        gfxCamera_FollowEntity(0);
        follow = gfxCamera_GetFollowPlaneManipulator();
        ASSERT_EQ(gfxCamera_GetFollowedEntityRecord(), m_manager->GetEntity(0));
        ASSERT_NE(follow->GetStandardSet(), nullptr);
        look = gfxCamera_GetManipulator(gfxCamera_LookToTargetManipulator);
        gfxCamera_SetLookToTargetEntity(0);
        gfxCamera_SetLookToTargetPrimaryTarget(1);
    }
    void TearDown() override
    {
        // The chase camera outlives the mission: let go of its entity while the records are there.
        if (follow != nullptr)
            follow->SetEntity(nullptr);
        gfxFollowPlaneCameraManipulator::SetStyleOverride(-1);
        gfxCamera_Shutdown();
        gfxCamera_ResetBlends();
        slCamera_DestroyAll();
        if (viewport != nullptr)
            pmViewport_Destroy(viewport);
        if (objects != nullptr)
            objects->Clear();
        EntityManagerTest::TearDown();
    }

    void PlaceTarget(const maVector3D& offset)
    {
        m_manager->GetEntity(1)->SetPosition(maVectorOps::Add(plane, offset), true);
    }

    // The line from the incoming camera's eye to the point at the offset from the plane.
    maVector3D FromEye(const maVector3D& offset) const { return Sub(maVectorOps::Add(plane, offset), eye); }
    // The vector turned by the angle about the world's up.
    static maVector3D TurnedAboutUp(const maVector3D& v, float angle)
    {
        maVector3D turned;
        maQuaternion_RotateVector(&turned, maQuaternion(std::cos(angle * 0.5f), 0.0f, std::sin(angle * 0.5f), 0.0f), v);
        return turned;
    }
    // The blend the blender hands slots 2 and 10 to.
    const gfxLookToTargetBlend* CustomBlend() const
    {
        return static_cast<const gfxLookToTargetBlend*>(gfxCamera_GetBlender()->FindCustomBlend({follow, look}));
    }

    // Starts the look-to-target view as game code does (the blend takes the next visibility as
    // it is), then holds the two slots at the weights.
    void StartLookToTarget(float w2, float w10)
    {
        gfxCamera_BlendToLookToTarget();
        gfxCamera_GetBlender()->StopAllBlends();
        follow->SetWeight(w2);
        look->SetWeight(w10);
    }

    // The incoming camera at the eye (plane height, behind and left of the plane), looking along
    // the direction.
    static slCameraContext Incoming(const maVector3D& eye, const maVector3D& forward)
    {
        slCameraFrame frame;
        maMatrix4x4_MakeOrientation(&frame.matrix, eye, maVector3D_Unit(forward), maVector3D(0.0f, 1.0f, 0.0f));
        frame.targetDistance = 10.0f;
        slCameraContext context(slCameraContextForm_Matrix);
        context.SetMatrix(frame, true);
        context.fieldOfView = gfxLookToTargetTest_Fov;
        return context;
    }

    static maMatrix4x4 MatrixOf(const slCameraContext& context)
    {
        slCameraFrame frame;
        context.GetMatrix(&frame);
        return frame.matrix;
    }
    static maQuaternion OrientationOf(const maMatrix4x4& m)
    {
        maQuaternion q;
        maQuaternion_FromMatrix(&q, m);
        return q;
    }
    static float AngleBetween(const maQuaternion& a, const maQuaternion& b)
    {
        return 2.0f * std::acos(std::min(1.0f, std::fabs(maQuaternion_Dot(a, b))));
    }

    // One blended frame. The share of the look-to-target view is read back twice: from where the
    // plane sits in the blended camera's frame (between its place in the chase view and in the
    // look-to-target view) and from how far the orientation has turned between the two views.
    struct Result
    {
        float sharePosition;
        float shareOrientation;
        float fieldOfView;
        float chaseFieldOfView;
    };
    Result Blend(const slCameraContext& incoming)
    {
        // A twin of the chase camera gives this frame's chase view without touching its state;
        // the look-to-target camera keeps no state between updates.
        gfxFollowPlaneCameraManipulator twin = *follow;
        slCameraContext chase = incoming;
        twin.Update(slCamera_Get(0), dt, &chase);
        slCameraContext lookView = incoming;
        gfxCamera_GetLookToTargetCamera()->Update(slCamera_Get(0), dt, &lookView);
        slCameraContext blended = incoming;
        gfxCamera_GetBlender()->Update(slCamera_Get(0), dt, &blended);

        const maMatrix4x4 m2 = MatrixOf(chase), m10 = MatrixOf(lookView), m = MatrixOf(blended);
        maVector3D l2, l10, l;
        maMatrix4x4_InverseTransformPoint(&l2, m2, plane);
        maMatrix4x4_InverseTransformPoint(&l10, m10, plane);
        maMatrix4x4_InverseTransformPoint(&l, m, plane);
        const maVector3D span = Sub(l10, l2);
        Result r;
        r.sharePosition = maVector3D::Dot(Sub(l, l2), span) / maVector3D::Dot(span, span);
        const maQuaternion q2 = OrientationOf(m2), q10 = OrientationOf(m10), q = OrientationOf(m);
        r.shareOrientation = AngleBetween(q2, q) / AngleBetween(q2, q10);
        r.fieldOfView = blended.fieldOfView;
        r.chaseFieldOfView = chase.fieldOfView;
        return r;
    }

    const maVector3D plane = maVector3D(0.0f, 100.0f, 0.0f);
    const maVector3D eye = maVectorOps::Add(plane, maVector3D(-60.0f, 0.0f, -40.0f));
    const float dt = 1.0f / 30.0f;
    fiTestSystem files;
    dbObjectManager* objects = nullptr;
    pmViewport* viewport = nullptr;
    gfxFollowPlaneCameraManipulator* follow = nullptr;
    gfxWeightedCameraManipulator* look = nullptr;
};

TEST_F(gfxLookToTargetBlendTest, TheLookToTargetShareFollowsTheTargetsPlaceAheadAndOnScreen)
{
    // The screen turn that puts a target straight ahead of the camera at 7/8 of the way from the
    // middle to the right edge: room 1/8, so its visibility is halved.
    const float edgeTurn = std::atan(0.875f * std::tan(gfxLookToTargetTest_Fov * 0.5f) * gfxLookToTargetTest_Aspect);
    enum class gfxAim
    {
        AtTarget,
        NearEdge,
        Away
    };
    struct Case
    {
        const char* name;
        maVector3D target; // from the plane
        gfxAim aim;
        float w2, w10;
        float share; // of the look-to-target view
    };
    const Case cases[] = {
        // Straight ahead and mid-screen: fully visible, the chase view takes all.
        {"ahead, mid-screen", maVector3D(0.0f, 0.0f, 300.0f), gfxAim::AtTarget, 0.25f, 0.75f, 0.0f},
        // 36.9 degrees off the nose (forward component 0.8): visibility 0.5 > w2.
        {"off the nose, mid-screen", maVector3D(180.0f, 0.0f, 240.0f), gfxAim::AtTarget, 0.25f, 0.75f, 0.5f},
        // The same visibility below the chase weight changes nothing: the plain ratio.
        {"off the nose, chase heavier", maVector3D(180.0f, 0.0f, 240.0f), gfxAim::AtTarget, 0.6f, 0.4f, 0.4f},
        // Straight ahead near the screen's edge: visibility 1 x 4 x 1/8.
        {"ahead, near the edge", maVector3D(0.0f, 0.0f, 300.0f), gfxAim::NearEdge, 0.25f, 0.75f, 0.5f},
        // Further off the nose than a forward component of 0.6: no visibility, the plain ratio.
        {"wide of the nose", maVector3D(259.8f, 0.0f, 150.0f), gfxAim::AtTarget, 0.25f, 0.75f, 0.75f},
        // Behind the plane, though mid-screen: the plain ratio.
        {"behind the plane", maVector3D(0.0f, 0.0f, -300.0f), gfxAim::AtTarget, 0.25f, 0.75f, 0.75f},
        {"behind the plane, mid-blend", maVector3D(0.0f, 0.0f, -300.0f), gfxAim::AtTarget, 0.6f, 0.4f, 0.4f},
        // Ahead of the plane but behind the incoming camera: the projection fails, the plain ratio.
        {"behind the camera", maVector3D(0.0f, 0.0f, 300.0f), gfxAim::Away, 0.25f, 0.75f, 0.75f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PlaceTarget(c.target);
        const maVector3D toTarget = FromEye(c.target);
        maVector3D forward = toTarget;
        if (c.aim == gfxAim::NearEdge)
            forward = TurnedAboutUp(toTarget, edgeTurn);
        else if (c.aim == gfxAim::Away)
            forward = Mul(toTarget, -1.0f);
        StartLookToTarget(c.w2, c.w10);
        const Result r = Blend(Incoming(eye, forward));
        EXPECT_NEAR(r.sharePosition, c.share, 1e-3f);
        EXPECT_NEAR(r.shareOrientation, c.share, 1e-2f);
        // The field of view is the chase view's.
        EXPECT_FLOAT_EQ(r.fieldOfView, r.chaseFieldOfView);
        // The slots keep their weights: only the blend's own copies move.
        EXPECT_EQ(follow->GetWeight(), c.w2);
        EXPECT_EQ(look->GetWeight(), c.w10);
    }
}

TEST_F(gfxLookToTargetBlendTest, TheVisibilityIsSmoothedAfterTheFirstFrameAndTakenAsItIsAfterARestart)
{
    // Fully visible on the first frame.
    PlaceTarget(maVector3D(0.0f, 0.0f, 300.0f));
    StartLookToTarget(0.25f, 0.75f);
    const maVector3D ahead = FromEye(maVector3D(0.0f, 0.0f, 300.0f));
    EXPECT_NEAR(Blend(Incoming(eye, ahead)).sharePosition, 0.0f, 1e-3f);
    // Then behind the plane: the visibility falls by a tenth of the way, 0.9, still above w2.
    PlaceTarget(maVector3D(0.0f, 0.0f, -300.0f));
    const maVector3D behind = FromEye(maVector3D(0.0f, 0.0f, -300.0f));
    EXPECT_NEAR(Blend(Incoming(eye, behind)).sharePosition, 0.1f, 1e-3f);
    const gfxLookToTargetBlend* blend = CustomBlend();
    ASSERT_NE(blend, nullptr);
    EXPECT_NEAR(blend->GetSmoothedVisibility(), 0.9f, 1e-5f);
    // 0.81 next.
    EXPECT_NEAR(Blend(Incoming(eye, behind)).sharePosition, 0.19f, 1e-3f);
    // Starting the look-to-target view again takes the visibility as it is: the plain ratio.
    StartLookToTarget(0.25f, 0.75f);
    EXPECT_NEAR(Blend(Incoming(eye, behind)).sharePosition, 0.75f, 1e-3f);
    EXPECT_EQ(blend->GetSmoothedVisibility(), 0.0f);
}

TEST_F(gfxLookToTargetBlendTest, ATargetOffTheScreenHasNoVisibilityAndNoNegativeOne)
{
    // Straight ahead of the plane, but 60 degrees to the side of the incoming camera's view: in
    // front of it, outside the 45 degree view.
    PlaceTarget(maVector3D(0.0f, 0.0f, 300.0f));
    const maVector3D ahead = FromEye(maVector3D(0.0f, 0.0f, 300.0f));
    const maVector3D aside = TurnedAboutUp(ahead, 1.0471976f);
    StartLookToTarget(0.05f, 0.95f);
    EXPECT_NEAR(Blend(Incoming(eye, aside)).sharePosition, 0.95f, 1e-3f);
    const gfxLookToTargetBlend* blend = CustomBlend();
    ASSERT_NE(blend, nullptr);
    EXPECT_EQ(blend->GetSmoothedVisibility(), 0.0f);
    // In view the next frame: a tenth of the way up, 0.1, already above w2.
    EXPECT_NEAR(Blend(Incoming(eye, ahead)).sharePosition, 0.9f, 1e-3f);
}
} // namespace
