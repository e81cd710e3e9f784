/*
 * Checks the rigid body's arithmetic with numbers small enough to work out by hand. The tests
 * follow a body's path: mass and inertia are set, impulses or forces change its velocities,
 * integration turns those into position, orientation and world matrix, and the sleep timer stops
 * it. The flag bits are tried along the way, because they act differently on impulses, forces,
 * rotation and the setters.
 */
#include "PHY_Body.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Starts from identity so the remaining entries stay valid. Different values per axis make a
// mixed-up axis show in the result.
maMatrix4x4 Diagonal(float x, float y, float z)
{
    maMatrix4x4 m = maMatrix4x4_Identity;
    m.m[0][0] = x;
    m.m[1][1] = y;
    m.m[2][2] = z;
    return m;
}

TEST(RigidBody, DefaultsAndMass)
{
    phyBody body;
    EXPECT_EQ(body.mass, 0.0f);
    EXPECT_EQ(body.inverseMass, 0.0f);
    EXPECT_TRUE(body.awake);
    EXPECT_EQ(body.properties.impulseScale, 1.0f);
    EXPECT_EQ(body.properties.maxAngularVelocity.x, maFloatMax);
    EXPECT_EQ(body.timeToSleep, 1.0f);

    body.SetMass(4.0f);
    EXPECT_EQ(body.inverseMass, 0.25f);
    // Zero, negative and maximal masses all end as mass 0 with a zero inverse inertia, and SetMass
    // clears the linear velocity as well.
    for (float bad : {0.0f, -1.0f, maFloatMax})
    {
        phyBody other;
        other.linearVelocity = maVector3D(1, 2, 3);
        other.SetMass(bad);
        EXPECT_EQ(other.mass, 0.0f);
        EXPECT_EQ(other.inverseMass, 0.0f);
        EXPECT_EQ(other.inverseInertia.m[0][0], 0.0f);
        EXPECT_EQ(other.linearVelocity.x, 0.0f);
    }
}

// Mass 0 from SetMass: impulses change nothing. Only reset: inverse mass 0 but an identity inverse
// inertia, so impulses still turn it.
TEST(RigidBody, ImpulsesOnMasslessBodies)
{
    phyBody set;
    set.SetMass(0.0f);
    // Set after SetMass, which would have cleared it; the x of 1 below shows the impulse left it
    // alone.
    set.linearVelocity = maVector3D(1, 0, 0);
    set.ApplyImpulseAtPoint(maVector3D(0, 10, 0), maVector3D(1, 0, 0));
    EXPECT_EQ(set.linearVelocity.x, 1.0f);
    EXPECT_EQ(set.linearVelocity.y, 0.0f);
    EXPECT_EQ(maVector3D::LengthSquared(set.angularVelocity), 0.0f);

    phyBody reset;
    reset.ApplyImpulseAtPoint(maVector3D(0, 10, 0), maVector3D(1, 0, 0));
    EXPECT_EQ(reset.linearVelocity.y, 0.0f);
    EXPECT_NEAR(reset.angularVelocity.z, 10.0f, 1e-5f);  // (1, 0, 0) x (0, 10, 0)
}

TEST(RigidBody, ImpulsesWithInertiaScaleAndFlags)
{
    phyBody body;
    body.SetMass(2.0f);
    body.SetInertia(Diagonal(2, 4, 8));
    body.properties.impulseScale = 0.5f;
    body.ApplyImpulseAtPoint(maVector3D(0, 0, 8), maVector3D(0, 1, 0));
    EXPECT_NEAR(body.linearVelocity.z, 2.0f, 1e-6f);   // 8 / 2 * 0.5
    EXPECT_NEAR(body.angularVelocity.x, 4.0f, 1e-6f);  // (0, 1, 0) x (0, 0, 8) = (8, 0, 0), / 2

    // Turned 90 degrees about y, the body's x axis is the world's -z: the world x torque meets
    // the body's z inertia.
    phyBody turned;
    turned.SetMass(1.0f);
    turned.SetInertia(Diagonal(2, 4, 8));
    maQuaternion q;
    maQuaternion_FromAxisAngle(&q, maRotationAboutAxis{maPi / 2, maVector3D(0, 1, 0)});
    turned.SetOrientationQuaternion(q);
    // The world torque is (8, 0, 0). Divided by the body's z inertia of 8 it gives 1; using the x
    // inertia of 2 without turning it would give 4.
    turned.ApplyImpulseAtPoint(maVector3D(0, 0, 8), maVector3D(0, 1, 0));
    EXPECT_NEAR(turned.angularVelocity.x, 1.0f, 1e-5f);

    // Flag bit 0: never rotates.
    phyBody fixed;
    fixed.properties.flags = phyActorFlags_Static;
    fixed.SetMass(1.0f);
    fixed.ApplyImpulseAtPoint(maVector3D(0, 0, 8), maVector3D(0, 1, 0));
    EXPECT_EQ(maVector3D::LengthSquared(fixed.angularVelocity), 0.0f);
    fixed.SetAngularVelocity(maVector3D(1, 1, 1));
    EXPECT_EQ(maVector3D::LengthSquared(fixed.angularVelocity), 0.0f);

    // Bits 0, 1 and 2 together: impulses ignored.
    phyBody frozen;
    frozen.properties.flags = phyActorFlags_Static | phyActorFlags_Kinematic | phyActorFlags_NoResponse;
    // A normal mass, so the unchanged velocity comes from the flags and not from a zero inverse
    // mass.
    frozen.SetMass(1.0f);
    frozen.ApplyImpulseAtPoint(maVector3D(0, 0, 8), maVector3D(0, 1, 0));
    EXPECT_EQ(frozen.linearVelocity.z, 0.0f);
}

TEST(RigidBody, AngularVelocityIsClampedPerAxis)
{
    phyBody body;
    body.properties.maxAngularVelocity = maVector3D(1, 2, 3);
    // Each axis is limited on its own and keeps its sign: 5 becomes 1, -5 becomes -2, and 2 is
    // under its limit of 3. The vector is not scaled as a whole, so its direction can change.
    body.SetAngularVelocity(maVector3D(5, -5, 2));
    EXPECT_EQ(body.angularVelocity.x, 1.0f);
    EXPECT_EQ(body.angularVelocity.y, -2.0f);
    EXPECT_EQ(body.angularVelocity.z, 2.0f);
}

TEST(RigidBody, ForcesAreIgnoredWhenStaticKinematicOrWithoutResponse)
{
    // Each bit alone is enough to block forces, unlike impulses, whose linear part is tested as
    // blocked with all three bits set.
    for (uint32_t flags : {0u, 1u, 2u, 4u})
    {
        phyBody body;
        body.properties.flags = flags;
        // The torque is (0, 1, 0) x (0, 0, 1) = (1, 0, 0), hence the check on x.
        body.AddForceAtPoint(maVector3D(0, 0, 1), maVector3D(0, 1, 0));
        EXPECT_EQ(body.force.z, flags == 0 ? 1.0f : 0.0f) << flags;
        EXPECT_EQ(body.torque.x, flags == 0 ? 1.0f : 0.0f) << flags;
    }
}

TEST(RigidBody, IntegrationMovesTurnsAndDamps)
{
    phyBody body;
    body.SetMass(2.0f);
    body.AddForce(maVector3D(4, 0, 0));
    // Force 4 over mass 2 is an acceleration of 2; over 0.5 s that gives a velocity of 1, and the
    // 2 s position step below then moves the body by 2.
    body.IntegrateVelocity(0.5f);
    EXPECT_NEAR(body.linearVelocity.x, 1.0f, 1e-6f);
    body.ClearForces();
    body.IntegratePosition(2.0f);
    EXPECT_NEAR(body.position.x, 2.0f, 1e-6f);
    EXPECT_NEAR(body.worldMatrix.m[3][0], 2.0f, 1e-6f);

    // A quarter turn about y in small steps.
    body.SetAngularVelocity(maVector3D(0, maPi / 2, 0));
    // 1000 steps of 0.001 s make one second at pi/2 per second. The length check afterwards shows
    // that the repeated steps do not stretch the axis.
    for (int i = 0; i < 1000; ++i)
        body.IntegratePosition(0.001f);
    const maVector3D x = maMatrix4x4_GetAxis(body.worldMatrix, 0);
    EXPECT_NEAR(x.z, -1.0f, 2e-3f);
    EXPECT_NEAR(maVector3D::Length(x), 1.0f, 1e-4f);

    // Damping of 2 per second over 0.25 s halves the angular velocity.
    body.properties.angularDamping = maVector3D(0, 2, 0);
    body.SetAngularVelocity(maVector3D(0, 4, 0));
    // The factor is linear, 1 - 2 * 0.25 = 0.5, so 4 becomes 2. An exponential decay would give
    // about 2.43 and fail.
    body.IntegrateVelocity(0.25f);
    EXPECT_NEAR(body.angularVelocity.y, 2.0f, 1e-5f);

    // Asleep: nothing moves.
    body.awake = false;
    const maVector3D before = body.position;
    body.linearVelocity = maVector3D(5, 5, 5);
    body.IntegratePosition(1.0f);
    EXPECT_EQ(body.position.x, before.x);
}

TEST(RigidBody, SleepsAfterMoreThanTheTimeToSleep)
{
    phyBody body;
    body.linearVelocity = maVector3D(0.3f, 0, 0);  // 0.09 squared: under 0.2
    int fellAsleep = 0;
    // 0.25 is exact in binary, so four steps add up to exactly 1.0 and the comparison at the limit
    // is not blurred by rounding.
    for (int step = 0; step < 4; ++step)
        fellAsleep += body.UpdateSleep(0.25f) ? 1 : 0;
    EXPECT_TRUE(body.awake);  // exactly 1.0 s is not more than 1.0 s
    EXPECT_EQ(fellAsleep, 0);
    // The fifth step brings the timer to 1.25 and puts the body to sleep. True is returned for
    // that change only: the timer is reset, and the next call on the sleeping body returns false.
    EXPECT_TRUE(body.UpdateSleep(0.25f));
    EXPECT_FALSE(body.awake);
    EXPECT_EQ(body.sleepTimer, 0.0f);
    EXPECT_FALSE(body.UpdateSleep(0.1f));

    phyBody moving;
    moving.linearVelocity = maVector3D(0.5f, 0, 0);  // 0.25 squared: moving
    // Three seconds in all, well past the one-second limit, so only the movement keeps the body
    // awake.
    for (int step = 0; step < 30; ++step)
        EXPECT_FALSE(moving.UpdateSleep(0.1f));
    EXPECT_TRUE(moving.awake);
    moving.angularVelocity = maVector3D(0, 0.4f, 0);
    // With no linear velocity the angular part must count alone. Its 0.16 would be under the
    // linear limit of 0.2, so this also shows that the two limits are separate.
    moving.linearVelocity = maVector3D(0, 0, 0);
    EXPECT_TRUE(moving.IsMoving());  // 0.16 squared is over 0.15
}

TEST(RigidBody, KinematicSettersRefreshTheWorldMatrix)
{
    phyBody body;
    body.SetPosition(maVector3D(1, 2, 3));
    // Without the kinematic flag SetPosition leaves the world matrix as it was; for such a body
    // the integration test above sees it refreshed by IntegratePosition.
    EXPECT_EQ(body.worldMatrix.m[3][0], 0.0f);
    body.properties.flags = phyActorFlags_Kinematic;
    // The same position as before, so the refresh comes from the flag and does not need a changed
    // value.
    body.SetPosition(maVector3D(1, 2, 3));
    EXPECT_EQ(body.worldMatrix.m[3][2], 3.0f);
    maQuaternion q;
    maQuaternion_FromAxisAngle(&q, maRotationAboutAxis{maPi / 2, maVector3D(0, 0, 1)});
    body.SetOrientationQuaternion(q);
    // A quarter turn about z takes the x axis, row 0 of the matrix, to +y.
    EXPECT_NEAR(body.worldMatrix.m[0][1], 1.0f, 1e-6f);
    body.SaveBackup();
    // Written directly to the member, so the value 1 below can only come from the backup.
    body.position = maVector3D(9, 9, 9);
    body.RestoreBackup();
    EXPECT_EQ(body.position.x, 1.0f);
}
}  // namespace
