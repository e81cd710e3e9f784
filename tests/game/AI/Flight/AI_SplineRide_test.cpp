// Spline rides: the start with its offsets, the per-frame motion, the clamp to the plane's
// limits, the end and the physics flag bits.

#include <gtest/gtest.h>

#include <cmath>

#include "AI/Flight/AI_PhysicsPropertiesArchive.h"
#include "AI/Flight/AI_PlaneSpeedLimits.h"
#include "AI/Flight/AI_SplineRide.h"
#include "AI_EntityLifeCycleTestSupport.h"

namespace
{
// A straight route of 100 along +z from the origin.
maBezierPath* Route()
{
    // Built on the first call and shared by the tests from then on. The handles sit at one and two
    // thirds of the way, which makes distance grow evenly with the curve parameter.
    static maBezierPath* path = [] {
        maBezierPath* p = maBezierPath_Create();
        const maVector3D up(0.0f, 1.0f, 0.0f);
        maBezierPath_AddSegment(p, maVector3D(0.0f, 0.0f, 0.0f), maVector3D(0.0f, 0.0f, 100.0f / 3.0f), up,
                                maVector3D(0.0f, 0.0f, 100.0f), maVector3D(0.0f, 0.0f, 200.0f / 3.0f), up);
        return p;
    }();
    return path;
}

const maBezierPath* Lookup(const char* name)
{
    // Any name but this one gives null, which is the answer a ride gets for an unknown spline.
    return std::string(name) == "route" ? Route() : nullptr;
}

class aiSplineRideTest : public LifeCycleTest
{
protected:
    void SetUp() override
    {
        LifeCycleTest::SetUp();
        // The lookup is a global hook, so it is installed for each test and removed again in
        // TearDown.
        aiSplineRide_SetSplineLookup(&Lookup);
    }
    void TearDown() override
    {
        aiSplineRide_SetSplineLookup(nullptr);
        // The archive can be a local of the test body, already destroyed by now, so the pointer to
        // it must not outlive the test.
        aiSpeedLimits_SetArchive(nullptr);
        LifeCycleTest::TearDown();
    }
    static uint32_t RideBits(const aiEntity& entity)
    {
        // Masked so that other physics flags cannot disturb a comparison with the full mask or
        // with 0.
        return Physics(entity)->m_physicsFlags & aiSplineRide_PhysicsFlags;
    }
};
} // namespace

TEST_F(aiSplineRideTest, OffsetsKeptWithoutRangeAndSpreadAlikeForEqualOffsets)
{
    aiEntity* lorry = AddEntity(aiEntityType_ComplexVehicle);
    Build();
    // The last argument is the range of the random addition. At 0 the three offsets are stored as
    // they are, negative ones included.
    ASSERT_TRUE(lorry->AttachToSpline("route", 10.0f, 3, -4, 7, 0.0f));
    EXPECT_EQ(lorry->m_splineOffset.x, 3.0f);
    EXPECT_EQ(lorry->m_splineOffset.y, -4.0f);
    EXPECT_EQ(lorry->m_splineOffset.z, 7.0f);
    EXPECT_EQ(RideBits(*lorry), aiSplineRide_PhysicsFlags);

    // Attaching again during a ride replaces the offsets. The addition is a whole number from 0 to
    // below 1000, so 5 ends up between 5 and 1004.
    ASSERT_TRUE(lorry->AttachToSpline("route", 10.0f, 5, 5, 5, 1000.0f));
    const maVector3D spread = lorry->m_splineOffset;
    EXPECT_EQ(spread.x, spread.y);
    EXPECT_EQ(spread.y, spread.z);
    EXPECT_GE(spread.x, 5.0f);
    EXPECT_LT(spread.x, 1005.0f);
    EXPECT_EQ(spread.x, std::trunc(spread.x));
    // The same offset and range give the same addition again.
    ASSERT_TRUE(lorry->AttachToSpline("route", 10.0f, 5, 6, 5, 1000.0f));
    EXPECT_EQ(lorry->m_splineOffset.x, spread.x);
    EXPECT_EQ(lorry->m_splineOffset.z, spread.x);

    lorry->DetachFromSpline();
    EXPECT_FALSE(lorry->IsOnSpline());
    EXPECT_EQ(RideBits(*lorry), 0u);
}

TEST_F(aiSplineRideTest, AnUnknownSplineOrAMissingDurationStartsNothing)
{
    aiEntity* lorry = AddEntity(aiEntityType_ComplexVehicle);
    Build();
    EXPECT_FALSE(lorry->AttachToSpline("nowhere", 10.0f, 0, 0, 0, 0.0f));
    EXPECT_FALSE(lorry->IsOnSpline());
    EXPECT_EQ(RideBits(*lorry), 0u);

    twLogCapture log;
    // NaN is in the list because it compares false with everything, so a test for "0 or less"
    // would let it through.
    for (float duration : {0.0f, -2.0f, std::nanf("")})
    {
        EXPECT_FALSE(lorry->AttachToSpline("route", duration, 0, 0, 0, 0.0f));
        EXPECT_FALSE(lorry->IsOnSpline());
        EXPECT_EQ(RideBits(*lorry), 0u);
    }
    // The zeros in the text are the duration of the first pass of the loop.
    EXPECT_NE(log.Text().find("AttachToSpline(route, 0.000000) - the duration must be above 0; not attached"),
              std::string::npos);
}

TEST_F(aiSplineRideTest, TheRideMovesAtItsEvenSpeedAndEndsInTheFrameElapsedPassesTheDuration)
{
    aiEntity* lorry = AddEntity(aiEntityType_ComplexVehicle);
    Build();
    // A length of 100 in 1 second gives the speed of 100 checked in each frame.
    ASSERT_TRUE(lorry->AttachToSpline("route", 1.0f, 3, 0, 0, 0.0f));
    float lastZ = -1.0f;
    for (int32_t frame = 1; frame <= 4; ++frame)
    {
        // Quarters add up exactly in binary: after four frames elapsed time equals the duration
        // but has not passed it, so the ride goes on until the fifth.
        aiSplineRide_UpdateAll(0.25f);
        ASSERT_TRUE(lorry->IsOnSpline()) << frame;
        const maVector3D where = lorry->GetPosition();
        EXPECT_GT(where.z, lastZ) << frame;
        // The offset turns with the entity, which faces along the route.
        EXPECT_NEAR(where.x, 3.0f, 1e-3f) << frame;
        EXPECT_NEAR(Physics(*lorry)->m_trajectory.m_speed, 100.0f, 1e-3f);
        lastZ = where.z;
    }
    EXPECT_NEAR(lastZ, 100.0f, 2.0f);
    EXPECT_NEAR(lorry->GetForwardVector().z, 1.0f, 1e-4f);
    aiSplineRide_UpdateAll(0.25f);
    EXPECT_FALSE(lorry->IsOnSpline());
    EXPECT_EQ(RideBits(*lorry), 0u);
    EXPECT_EQ(lorry->m_splineElapsed, 0.0f);
    EXPECT_EQ(lorry->m_splineSpeed, 0.0f);
}

TEST_F(aiSplineRideTest, AnAircraftsSpeedIsClampedToItsPlane)
{
    aiEntity* fighter = AddEntity(aiEntityType_ComplexAIAircraft);
    Build();
    aiPhysicsPropertiesArchive archive(1, 0, 0, 0, 0);
    {
        twLogCapture quiet;
        ASSERT_EQ(archive.AddFlightPhysicsProperties("Spitfire", false), 0);
    }
    // The archive hands out rows as const, so the cast is what lets the test set limits of its
    // own.
    aiFlightPhysicsRow* row = const_cast<aiFlightPhysicsRow*>(archive.GetFlightPhysicsProperties(0));
    row->MinAirSpeed = 40.0f;
    row->MaxAirSpeed = 160.0f;
    aiSpeedLimits_SetArchive(&archive);
    // The index picks the row from the archive; together they give this fighter its limits of 40
    // and 160.
    Physics(*fighter)->m_propertiesIndex = 0;

    // 100 over 10 seconds is 10, below the plane's minimum.
    ASSERT_TRUE(fighter->AttachToSpline("route", 10.0f, 0, 0, 0, 0.0f));
    twLogCapture log;
    fighter->UpdateSplineMotion(0.1f);
    EXPECT_EQ(Physics(*fighter)->m_trajectory.m_speed, 40.0f);
    // The clamped value is stored in the ride as well, not only in the trajectory.
    EXPECT_EQ(fighter->m_splineSpeed, 40.0f);
    EXPECT_TRUE(log.Text().empty());
    // 100 over 0.5 seconds is 200, above its maximum.
    ASSERT_TRUE(fighter->AttachToSpline("route", 0.5f, 0, 0, 0, 0.0f));
    fighter->UpdateSplineMotion(0.1f);
    EXPECT_EQ(Physics(*fighter)->m_trajectory.m_speed, 160.0f);
}

TEST_F(aiSplineRideTest, ADeadOrDyingEntityLeavesTheSpline)
{
    aiEntity* lorry = AddEntity(aiEntityType_ComplexVehicle);
    aiEntity* truck = AddEntity(aiEntityType_ComplexVehicle);
    Build();
    for (aiEntity* entity : {lorry, truck})
        ASSERT_TRUE(entity->AttachToSpline("route", 5.0f, 0, 0, 0, 0.0f));
    // One entity gets each flag, so that either of them alone must end a ride.
    lorry->m_stateFlags |= aiEntityFlag_Dying;
    truck->m_stateFlags |= aiEntityFlag_Dead;
    const maVector3D before = lorry->GetPosition();
    aiSplineRide_UpdateAll(0.1f);
    for (aiEntity* entity : {lorry, truck})
    {
        EXPECT_FALSE(entity->IsOnSpline());
        EXPECT_EQ(RideBits(*entity), 0u);
    }
    // A step of 0.1 in a 5 second ride would cover 2 units of z. An unchanged z shows that the
    // entity is released before it is moved.
    EXPECT_EQ(lorry->GetPosition().z, before.z);
}
