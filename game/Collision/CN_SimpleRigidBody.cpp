#include "Collision/CN_SimpleRigidBody.h"

#include <cmath>

cnSimpleRigidBody::cnSimpleRigidBody()
{
    ResetBody();
}

cnSimpleRigidBody::~cnSimpleRigidBody() = default;

void cnSimpleRigidBody::ResetBody()
{
    m_matrix = maMatrix4x4_Identity;
    m_angularVelocity = maVector3D(0.0f, 0.0f, 0.0f);
    m_velocity = maVector3D(0.0f, 0.0f, 0.0f);
    m_acceleration = maVector3D(0.0f, 0.0f, 0.0f);
}

void cnSimpleRigidBody::RotateBy(maMatrix4x4* m, const maVector3D& rotation)
{
    const float lengthSquared = maVector3D::LengthSquared(rotation);
    // Small steps still turn: no cut-off near zero as the axis-angle matrix helper has.
    if (!(lengthSquared > 0.0f))
        return;
    const float angle = std::sqrt(lengthSquared);
    const float inverse = 1.0f / angle;
    const float x = rotation.x * inverse, y = rotation.y * inverse, z = rotation.z * inverse;
    const float c = std::cos(angle), s = std::sin(angle), k = 1.0f - c;
    // Rodrigues' rotation for row vectors: v x R turns v about the axis by the angle.
    const float r[3][3] = {{c + k * x * x, k * x * y + s * z, k * x * z - s * y},
                           {k * x * y - s * z, c + k * y * y, k * y * z + s * x},
                           {k * x * z + s * y, k * y * z - s * x, c + k * z * z}};
    // Rows are the body axes in world space: each axis turns about the world axis.
    for (int row = 0; row < 3; ++row)
    {
        const float ax = m->m[row][0], ay = m->m[row][1], az = m->m[row][2];
        m->m[row][0] = ax * r[0][0] + ay * r[1][0] + az * r[2][0];
        m->m[row][1] = ax * r[0][1] + ay * r[1][1] + az * r[2][1];
        m->m[row][2] = ax * r[0][2] + ay * r[1][2] + az * r[2][2];
    }
}

void cnSimpleRigidBody::Update(float dt)
{
    maVector3D step;
    maVector3D::Scale(&step, dt, m_acceleration);
    maVector3D::Add(&m_velocity, m_velocity, step);
    m_matrix.m[3][0] += m_velocity.x * dt;
    m_matrix.m[3][1] += m_velocity.y * dt;
    m_matrix.m[3][2] += m_velocity.z * dt;
    maVector3D::Scale(&step, dt, m_angularVelocity);
    RotateBy(&m_matrix, step);
}
