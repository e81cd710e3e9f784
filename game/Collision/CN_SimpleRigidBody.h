#pragma once
// The least rigid body that breaking-off parts fly with: a world matrix moved by a constant
// acceleration and turned by an angular velocity about the world axes. No mass, no contacts.

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"

class cnSimpleRigidBody
{
public:
    cnSimpleRigidBody();
    virtual ~cnSimpleRigidBody();

    // velocity += acceleration dt; position += velocity dt; orientation turned by the rotation
    // vector angularVelocity dt.
    virtual void Update(float dt);
    virtual const maMatrix4x4& GetMatrix() const { return m_matrix; }
    virtual maVector3D GetVelocity() const { return m_velocity; }

    // Identity matrix, everything else at rest.
    void ResetBody();

    // Turns the rotation rows of m about the world axes by the rotation vector (direction the
    // axis, length the angle in radians); the translation row stays.
    static void RotateBy(maMatrix4x4* m, const maVector3D& rotation);

    maMatrix4x4 m_matrix;              // position in row 3
    maVector3D m_angularVelocity;      // radians per second about the world axes
    maVector3D m_velocity;
    maVector3D m_acceleration;
};
