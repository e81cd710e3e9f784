#include "Collision/CN_SimpleRigidBody.h"

#include "Maths/MA_Quaternion.h"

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
    const float angle = maVector3D::Length(rotation);
    // Small steps still turn: the quaternion form has no cut-off near zero.
    if (!(angle > 0.0f))
        return;
    maRotationAboutAxis about;
    about.angle = angle;
    maVector3D::Scale(&about.axis, 1.0f / angle, rotation);
    maQuaternion q;
    maQuaternion_FromAxisAngle(&q, about);
    maMatrix4x4 turn;
    maMatrix4x4_FromQuaternion(&turn, q);
    // Rows are the body axes in world space: each axis turns about the world axis.
    for (int row = 0; row < 3; ++row)
    {
        maVector3D axis = maMatrix4x4_GetAxis(*m, row);
        maMatrix4x4_TransformVector(&axis, turn, axis);
        maMatrix4x4_SetAxis(m, row, axis, m->m[row][3]);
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
