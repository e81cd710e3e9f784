// The tracking cameras: the spectator's zoom range, the free-move camera's speed limits and chase,
// and the maintain-altitude camera's swoop, lock and climb-only rule.

#include <gtest/gtest.h>

#include <cmath>

#include "GFX_SlotCameraTestSupport.h"
#include "Graphics/Simulation/Cameras/GFX_TrackingCameras.h"

namespace
{
using maVectorOps::Mul;
using maVectorOps::Sub;

class gfxTrackingCameraTest : public gfxSlotCameraTest
{
protected:
    void SetUp() override
    {
        gfxSlotCameraTest::SetUp();
        source = AddAt(maVector3D(0.0f, 500.0f, 0.0f));
        Build();
    }

    aiEntity* source = nullptr;
};
} // namespace

TEST_F(gfxTrackingCameraTest, SpectatorZoomsBetweenItsStartAndTwoHundredFiftyBeyond)
{
    PlaceMainCamera(maVector3D(0.0f, 0.0f, 0.0f), maVector3D(0.0f, 0.0f, 1.0f));
    gfxSpectatorCameraManipulator spectator;
    spectator.GetBlendParameters().entity = source;
    spectator.GetBlendParameters().first = maVector3D(0.0f, 15.0f, -30.0f);
    spectator.Activate();
    const float start = std::sqrt(15.0f * 15.0f + 30.0f * 30.0f);
    EXPECT_FLOAT_EQ(spectator.GetBaseDistance(), start);
    EXPECT_FLOAT_EQ(spectator.GetMaximumDistance(), start + 250.0f);
    struct Case
    {
        float zoom;
        float distance;
    };
    for (const Case& c : {Case{1.0f, start + 250.0f}, Case{-1.0f, start}})
    {
        spectator.zoomInput = c.zoom;
        slCameraContext context = Start();
        for (int32_t i = 0; i < 150; ++i)
            spectator.Update(nullptr, Step, &context);
        EXPECT_NEAR(spectator.GetDistance(), c.distance, 1e-3f) << c.zoom;
        const gfxCameraLookAt view = gfxCamera_ReadLookAt(context);
        EXPECT_NEAR(maVector3D::Length(Sub(view.eye, source->GetPosition())), c.distance, 1e-2f) << c.zoom;
        ExpectNear(view.target, source->GetPosition(), 1e-4f, "looks at the source");
    }
    // Pitch stays within 60 degrees either way.
    spectator.zoomInput = 0.0f;
    spectator.pitchInput = -1.0f;
    slCameraContext context = Start();
    for (int32_t i = 0; i < 150; ++i)
        spectator.Update(nullptr, Step, &context);
    const maVector3D offset = Sub(gfxCamera_ReadLookAt(context).eye, source->GetPosition());
    EXPECT_NEAR(std::asin(offset.y / maVector3D::Length(offset)), 1.0471976f, 1e-3f);
}

TEST_F(gfxTrackingCameraTest, FreeMoveSpeedStopsAtZeroAndNeverPassesFourThousand)
{
    gfxFreeMoveTrackTargetCameraManipulator freeMove;
    freeMove.GetBlendParameters().entity = source;
    freeMove.Activate();
    // The source has no flight data: it starts at rest.
    EXPECT_FLOAT_EQ(freeMove.GetSpeed(), 0.0f);
    ExpectNear(freeMove.GetDirection(), maVector3D(0.0f, 0.0f, 1.0f), 1e-6f, "the source's nose");
    struct Phase
    {
        float lag;
        float seconds;
        float speed;
    };
    slCameraContext context = Start();
    float travelled = 0.0f;
    for (const Phase& p : {Phase{50.0f, 2.0f, 100.0f}, Phase{-25.0f, 10.0f, 0.0f}, Phase{500.0f, 10.0f, 4000.0f}})
    {
        freeMove.GetBlendParameters().firstValue = p.lag;
        const int32_t updates = int32_t(std::lround(p.seconds / Step));
        for (int32_t i = 0; i < updates; ++i)
        {
            const float before = gfxCamera_ReadLookAt(context).eye.z;
            freeMove.Update(nullptr, Step, &context);
            travelled = gfxCamera_ReadLookAt(context).eye.z - before;
            EXPECT_GE(freeMove.GetSpeed(), 0.0f);
            EXPECT_LE(freeMove.GetSpeed(), 4000.0f);
        }
        EXPECT_NEAR(freeMove.GetSpeed(), p.speed, 1e-2f) << p.lag;
    }
    // Flying straight along the nose at the top speed, looking at the source.
    EXPECT_NEAR(travelled, 4000.0f * Step, 1e-2f);
    ExpectNear(gfxCamera_ReadLookAt(context).target, source->GetPosition(), 1e-4f, "looks at the source");
    EXPECT_FLOAT_EQ(context.fieldOfView, Start().fieldOfView);
}

TEST_F(gfxTrackingCameraTest, FreeMoveChaseWithANegativeLagBacksAway)
{
    gfxFreeMoveTrackTargetCameraManipulator freeMove;
    freeMove.GetBlendParameters().entity = source;
    freeMove.GetBlendParameters().firstValue = -25.0f;
    freeMove.GetBlendParameters().flag = 1;
    freeMove.Activate();
    EXPECT_FLOAT_EQ(freeMove.GetSpeed(), -25.0f);
    slCameraContext context = Context(maVector3D(0.0f, 500.0f, -10.0f), maVector3D(0.0f, 500.0f, 0.0f));
    freeMove.Update(nullptr, 1.0f, &context);
    ExpectNear(gfxCamera_ReadLookAt(context).eye, maVector3D(0.0f, 500.0f, -35.0f), 1e-3f, "25 further back");
    EXPECT_FLOAT_EQ(freeMove.GetSpeed(), -25.0f);
}

TEST_F(gfxTrackingCameraTest, MaintainAltitudeHermiteAndUpHelpers)
{
    using Camera = gfxMaintainAltitudeTrackTargetCameraManipulator;
    EXPECT_FLOAT_EQ(Camera::Hermite(0.0f, 0.2f, 1.0f, 0.5f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(Camera::Hermite(0.0f, 0.2f, 1.0f, 0.5f, 1.0f), 1.0f);
    // Slope 0.2 at the start.
    EXPECT_NEAR(Camera::Hermite(0.0f, 0.2f, 1.0f, 0.5f, 1e-3f) / 1e-3f, 0.2f, 1e-2f);
    const maVector3D up = Camera::MakeUp(maVector3D(0.0f, 0.0f, 5.0f), maVector3D(0.0f, 1.0f, 1.0f));
    ExpectNear(up, maVector3D(0.0f, 1.0f, 0.0f), 1e-5f);
    // A reference along the view: the fallback square to the view and x.
    const maVector3D fallback = Camera::MakeUp(maVector3D(0.0f, 0.0f, 5.0f), maVector3D(0.0f, 0.0f, 1.0f));
    EXPECT_NEAR(maVector3D::Dot(fallback, maVector3D(0.0f, 0.0f, 1.0f)), 0.0f, 1e-5f);
    EXPECT_GT(maVector3D::LengthSquared(fallback), 0.0f);
}

TEST_F(gfxTrackingCameraTest, MaintainAltitudeSwoopsInAndLocksWithoutDescending)
{
    gfxMaintainAltitudeTrackTargetCameraManipulator camera;
    camera.GetBlendParameters().entity = source;
    camera.GetBlendParameters().first = maVector3D(0.0f, 10.0f, -40.0f);
    camera.GetBlendParameters().flag = 1;
    camera.Activate();
    const maVector3D desired = maVectorOps::Add(source->GetPosition(), maVector3D(0.0f, 10.0f, -40.0f));
    slCameraContext context = Start();
    // 0.7 s in steps of 1/30: the eye swoops in from 12 out while the timer runs, then lands on
    // the point and locks on the update after the timer ends.
    float lastDistance = 1e9f;
    int32_t swoops = 0;
    while (camera.GetTimer() > 0.0f && swoops < 40)
    {
        camera.Update(nullptr, Step, &context);
        const float distance = maVector3D::Length(Sub(gfxCamera_ReadLookAt(context).eye, desired));
        EXPECT_LT(distance, lastDistance) << swoops;
        EXPECT_LE(distance, 12.0f + 1e-3f) << swoops;
        lastDistance = distance;
        EXPECT_FALSE(camera.IsLocked()) << swoops;
        ++swoops;
    }
    EXPECT_NEAR(float(swoops), 21.0f, 1.0f);
    camera.Update(nullptr, Step, &context);
    ExpectNear(gfxCamera_ReadLookAt(context).eye, desired, 1e-4f, "at the point");
    EXPECT_TRUE(camera.IsLocked());
    EXPECT_FLOAT_EQ(context.fieldOfView, 0.87266463f);

    // The source dives 300: the camera follows it sideways, never down.
    source->SetPosition(maVector3D(20.0f, 200.0f, 0.0f), true);
    camera.Update(nullptr, Step, &context);
    ExpectNear(gfxCamera_ReadLookAt(context).eye, maVector3D(20.0f, 510.0f, -40.0f), 1e-4f, "held altitude");
    // It climbs above the camera: the camera climbs with it.
    source->SetPosition(maVector3D(20.0f, 700.0f, 0.0f), true);
    camera.Update(nullptr, Step, &context);
    ExpectNear(gfxCamera_ReadLookAt(context).eye, maVector3D(20.0f, 710.0f, -40.0f), 1e-4f, "climbed");
}

TEST_F(gfxTrackingCameraTest, MaintainAltitudeLookingSteeplyDownNeverLocks)
{
    gfxMaintainAltitudeTrackTargetCameraManipulator camera;
    camera.GetBlendParameters().entity = source;
    camera.GetBlendParameters().first = maVector3D(0.0f, -30.0f, -10.0f); // normalised y about -0.95
    camera.Activate();
    slCameraContext context = Start();
    for (int32_t i = 0; i < 40; ++i)
        camera.Update(nullptr, Step, &context);
    EXPECT_FALSE(camera.IsLocked());
    source->SetPosition(maVector3D(0.0f, 100.0f, 0.0f), true);
    camera.Update(nullptr, Step, &context);
    ExpectNear(gfxCamera_ReadLookAt(context).eye, maVector3D(0.0f, 70.0f, -10.0f), 1e-4f, "follows it down");
}
