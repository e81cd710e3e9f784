/*
 * Builds physics actors and flat collision meshes for tests. A descriptor goes through
 * phyTest_MakeActor, which creates the shape, sets the pose and then refreshes the values derived
 * from both. The grid helpers share one vertex numbering, so positions and triangles must be made
 * with the same n.
 */
#pragma once
// Actors with one shape placed in the world, for the shape, mesh and terrain tests.

#include "Maths/MA_Quaternion.h"
#include "PHY_Actor.h"
#include "PHY_Shape.h"
#include "PHY_ShapeTests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "PHY_CollisionMesh.h"

// An actor holding a shape made from the descriptor, at position, turned by q.
inline std::unique_ptr<phyActor> phyTest_MakeActor(const phyShape::Descriptor& descriptor, const maVector3D& position,
                                                   const maQuaternion& q = maQuaternion_Identity)
{
    // The pose is written before UpdateWorldMatrix, and the shape is attached before its bounding
    // radius is updated. A test that moves the actor later has to refresh the matrix again.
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

// The do/while makes the three checks one statement, usable in an unbraced if. The argument v is
// evaluated three times, so pass a value without side effects.
#define PHY_EXPECT_VEC(v, ex, ey, ez, tol)                                                                            \
    do                                                                                                                \
    {                                                                                                                 \
        EXPECT_NEAR((v).x, (ex), (tol));                                                                              \
        EXPECT_NEAR((v).y, (ey), (tol));                                                                              \
        EXPECT_NEAR((v).z, (ez), (tol));                                                                              \
    } while (0)

// A flat grid of quads, two triangles each, over [0, n] x [0, n] at height y.
inline std::vector<float> GridPositions(int n, float y)
{
    std::vector<float> p;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
        {
            p.push_back(float(i));
            p.push_back(y);
            p.push_back(float(j));
        }
    return p;
}
inline std::vector<uint16_t> GridTriangles(int n)
{
    std::vector<uint16_t> t;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
        {
            // Rows hold n + 1 vertices. For n = 2 the first quad has a = 0, b = 1, c = 3, d = 4,
            // giving triangles 0 3 1 and 1 3 4, both wound to face +Y. Indices fit 16 bits up to n
            // = 255.
            const uint16_t a = uint16_t(j * (n + 1) + i), b = uint16_t(a + 1), c = uint16_t(a + n + 1),
                           d = uint16_t(c + 1);
            t.insert(t.end(), {a, c, b, b, c, d});
        }
    return t;
}

// The caller owns the returned mesh. The quadtree is built last, over the finished geometry.
inline phyCollisionMesh* MakeGridMesh(int n, float y = 0.0f)
{
    auto* mesh = new phyCollisionMesh;
    const std::vector<float> p = GridPositions(n, y);
    const std::vector<uint16_t> t = GridTriangles(n);
    mesh->BuildFromGeometry(p.data(), uint32_t(p.size() / 3), t.data(), uint32_t(t.size() / 3), 2, 0.0f);
    mesh->BuildQuadTree();
    return mesh;
}

