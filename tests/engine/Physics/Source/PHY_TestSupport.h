#pragma once
// Actors with one shape placed in the world, for the shape, mesh and terrain tests.

#include "Maths/MA_Quaternion.h"
#include "PHY_Actor.h"
#include "PHY_Shape.h"
#include "PHY_ShapeTests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// An actor holding a shape made from the descriptor, at position, turned by q.
inline std::unique_ptr<phyActor> phyTest_MakeActor(const phyShape::Descriptor& descriptor, const maVector3D& position,
                                                   const maQuaternion& q = maQuaternion_Identity)
{
    auto actor = std::make_unique<phyActor>();
    actor->SetShape(phyShape_CreateFromDescriptor(descriptor));
    actor->body.position = position;
    actor->body.orientation = q;
    actor->body.UpdateWorldMatrix();
    actor->shape->UpdateBoundingRadius();
    return actor;
}

inline std::unique_ptr<phyActor> phyTest_MakeBox(const maVector3D& extents, const maVector3D& position,
                                                 const maQuaternion& q = maQuaternion_Identity)
{
    phyShapeBox::Descriptor box;
    box.extents = extents;
    return phyTest_MakeActor(box, position, q);
}

inline maQuaternion phyTest_AboutY(float radians)
{
    maQuaternion q;
    maQuaternion_FromAxisAngle(&q, maRotationAboutAxis{radians, maVector3D(0, 1, 0)});
    return q;
}

#define PHY_EXPECT_VEC(v, ex, ey, ez, tol)                                                                            \
    do                                                                                                                \
    {                                                                                                                 \
        EXPECT_NEAR((v).x, (ex), (tol));                                                                              \
        EXPECT_NEAR((v).y, (ey), (tol));                                                                              \
        EXPECT_NEAR((v).z, (ez), (tol));                                                                              \
    } while (0)
