#include <gtest/gtest.h>

#include <cmath>

#include "Collision/CN_SimpleRigidBody.h"

namespace
{
void ExpectNear(const maVector3D& expected, const maVector3D& actual, float tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

TEST(SimpleRigidBody, StepsVelocityBeforePosition)
{
    cnSimpleRigidBody body;
    body.m_velocity = maVector3D(1.0f, 0.0f, 0.0f);
    body.m_acceleration = maVector3D(0.0f, -10.0f, 0.0f);
    body.Update(0.5f);
    ExpectNear(maVector3D(1.0f, -5.0f, 0.0f), body.GetVelocity(), 1e-6f);
    // Position takes the new velocity: (0.5, -2.5, 0).
    ExpectNear(maVector3D(0.5f, -2.5f, 0.0f), maMatrix4x4_GetAxis(body.GetMatrix(), 3), 1e-6f);
}

TEST(SimpleRigidBody, TurnsAboutWorldAxes)
{
    cnSimpleRigidBody body;
    const float quarter = 1.5707963f;
    body.m_angularVelocity = maVector3D(0.0f, quarter, 0.0f);
    body.Update(1.0f);
    // A quarter turn about world Y takes the body's X axis to -Z (row vectors, right-handed).
    ExpectNear(maVector3D(0.0f, 0.0f, -1.0f), maMatrix4x4_GetAxis(body.GetMatrix(), 0), 1e-5f);
    ExpectNear(maVector3D(0.0f, 1.0f, 0.0f), maMatrix4x4_GetAxis(body.GetMatrix(), 1), 1e-6f);

    // The axis is a world axis, not the body's: a body tipped on its side still turns about world Y.
    cnSimpleRigidBody tipped;
    cnSimpleRigidBody::RotateBy(&tipped.m_matrix, maVector3D(quarter, 0.0f, 0.0f));
    const maVector3D up = maMatrix4x4_GetAxis(tipped.GetMatrix(), 1);
    tipped.m_angularVelocity = maVector3D(0.0f, quarter, 0.0f);
    tipped.Update(1.0f);
    maVector3D turned = maMatrix4x4_GetAxis(tipped.GetMatrix(), 1);
    ExpectNear(maVector3D(up.z, up.y, -up.x), turned, 1e-5f);
}

TEST(SimpleRigidBody, SmallTurnsAccumulateAndStayOrthonormal)
{
    cnSimpleRigidBody body;
    body.m_angularVelocity = maVector3D(0.3f, -0.2f, 0.1f);
    // 1000 steps of 1 ms: each turn is far below a milliradian (float rounding drifts by ~1e-4).
    for (int i = 0; i < 1000; ++i)
        body.Update(0.001f);
    const maMatrix4x4& m = body.GetMatrix();
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            EXPECT_NEAR(a == b ? 1.0f : 0.0f,
                        maVector3D::Dot(maMatrix4x4_GetAxis(m, a), maMatrix4x4_GetAxis(m, b)), 1e-3f);
    // One whole step of the same rotation vector agrees.
    cnSimpleRigidBody once;
    once.m_angularVelocity = body.m_angularVelocity;
    once.Update(1.0f);
    for (int row = 0; row < 3; ++row)
        ExpectNear(maMatrix4x4_GetAxis(once.GetMatrix(), row), maMatrix4x4_GetAxis(m, row), 1e-4f);
}

TEST(SimpleRigidBody, ZeroSpinAndResetLeaveIdentity)
{
    cnSimpleRigidBody body;
    body.m_velocity = maVector3D(1.0f, 2.0f, 3.0f);
    body.Update(1.0f);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            EXPECT_EQ(maMatrix4x4_Identity.m[row][col], body.GetMatrix().m[row][col]);
    body.ResetBody();
    ExpectNear(maVector3D(0, 0, 0), maMatrix4x4_GetAxis(body.GetMatrix(), 3), 0.0f);
    ExpectNear(maVector3D(0, 0, 0), body.GetVelocity(), 0.0f);
}
}  // namespace
