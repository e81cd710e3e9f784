/*
 * Builds projection matrices, derives frustum planes from them and compares both with values
 * worked out by hand or in clip space. Camera joins the chain under test: field of view to
 * projection, projection to matrix, view after that, and planes from the combined matrix, so the
 * planes are in world space. The identity matrix stands in for a camera where exact ties matter,
 * because its planes sit at round coordinates. Points are row vectors: row 3 of a matrix holds the
 * translation and column 3 yields w.
 */
#include "Maths/MA_Projection.h"

#include "MA_TestSupport.h"

#include <cstring>
#include <new>

namespace
{
struct Camera
{
    maMatrix4x4 projection, view, viewProjection;
    maFrustum frustum;
};

// A camera at position looking along forward, perspective with the given vertical fov and aspect.
Camera MakeCamera(const maVector3D& position, const maVector3D& forward, float fov, float aspect, float near,
                  float far)
{
    // The steps depend on each other: the planes come from viewProjection, which needs both
    // matrices first. The forward direction must not be parallel to the fixed up vector (0, 1, 0),
    // or the orientation has no defined side axis.
    Camera c;
    maProjection projection;
    projection.kind = maProjectionKind_Perspective;
    maProjection_FromFieldOfView(&projection, maFieldOfView{fov, aspect, near, far});
    maProjection_ToMatrix(&c.projection, projection);
    maMatrix4x4 world;
    maMatrix4x4_MakeOrientation(&world, position, forward, maVector3D(0, 1, 0));
    // The view matrix is the inverse of the camera's placement in the world. The orthonormal
    // inverse suffices because that placement only rotates and translates.
    maMatrix4x4_InvertOrthonormal(&c.view, world);
    // The second factor is applied first: a point goes through the view and then through the
    // projection.
    maMatrix4x4_Multiply(&c.viewProjection, c.projection, c.view);
    maFrustum_FromMatrix(&c.frustum, c.viewProjection);
    return c;
}

// Sets w to 1 so that the translation row counts, and leaves out the perspective divide. Callers
// divide by w themselves when they need normalised coordinates.
maVector4D Clip(const maMatrix4x4& m, const maVector3D& p)
{
    maVector4D r;
    maMatrix4x4_TransformVector4(&r, m, maVector4D(p.x, p.y, p.z, 1.0f));
    return r;
}

// Plane normals point into the frustum, so one negative distance is enough to reject the point. A
// distance of exactly 0 counts as inside.
bool InsideFrustum(const maFrustum& f, const maVector3D& p)
{
    for (const maPlane& plane : f.planes)
        if (maPlane_DistanceToPoint(p, plane) < 0.0f)
            return false;
    return true;
}
} // namespace

TEST(maProjection, PerspectiveMapsNearAndFarToZeroAndOne)
{
    maProjection p;
    p.kind = maProjectionKind_Perspective;
    maProjection_FromFieldOfView(&p, maFieldOfView{1.2f, 16.0f / 9.0f, 0.5f, 1000.0f});
    EXPECT_EQ(p.kind, maProjectionKind_Perspective);
    // The field of view is the full vertical angle, so half of 1.2 goes into the tangent: top is
    // 0.5 * tan(0.6), about 0.342, and right is 16/9 of that, about 0.608.
    EXPECT_NEAR(p.top, 0.5f * std::tan(0.6f), 1e-6f);
    EXPECT_EQ(p.bottom, -p.top);
    EXPECT_NEAR(p.right, p.top * 16.0f / 9.0f, 1e-6f);
    EXPECT_EQ(p.left, -p.right);
    maMatrix4x4 m;
    maProjection_ToMatrix(&m, p);
    // A symmetric view volume has no off-centre terms. The 1 in column 3 copies view z into w, and
    // the 0 below it keeps any constant out of w.
    EXPECT_EQ(m.m[2][0], 0.0f);
    EXPECT_EQ(m.m[2][1], 0.0f);
    EXPECT_EQ(m.m[2][3], 1.0f);
    EXPECT_EQ(m.m[3][3], 0.0f);

    // Clip w = view z; depth z/w is 0 at near and 1 at far, increasing in between.
    const maVector4D atNear = Clip(m, maVector3D(0, 0, 0.5f));
    const maVector4D atFar = Clip(m, maVector3D(0, 0, 1000.0f));
    EXPECT_EQ(atNear.w, 0.5f);
    EXPECT_NEAR(atNear.z / atNear.w, 0.0f, 1e-6f);
    EXPECT_NEAR(atFar.z / atFar.w, 1.0f, 1e-6f);
    // Depth is not linear in z: with w = z it is 1000/999.5 * (1 - 0.5/10), so a point at z = 10
    // already lies at about 0.95.
    const maVector4D middle = Clip(m, maVector3D(0, 0, 10.0f));
    EXPECT_GT(middle.z / middle.w, 0.0f);
    EXPECT_LT(middle.z / middle.w, 1.0f);
    // The top-right corner of the near rectangle goes to x = y = w.
    const maVector4D corner = Clip(m, maVector3D(p.right, p.top, 0.5f));
    EXPECT_NEAR(corner.x / corner.w, 1.0f, 1e-6f);
    EXPECT_NEAR(corner.y / corner.w, 1.0f, 1e-6f);
}

TEST(maProjection, OffCentrePerspectiveAndOrthographic)
{
    // The values after the kind are left, right, bottom, top, near and far. Left and right differ
    // in size while bottom and top mirror each other, so the shift shows up in x and not in y.
    const maProjection offCentre{maProjectionKind_Perspective, -1.0f, 3.0f, -1.0f, 1.0f, 1.0f, 100.0f};
    maMatrix4x4 m;
    maProjection_ToMatrix(&m, offCentre);
    EXPECT_EQ(m.m[2][0], (3.0f - 1.0f) / (3.0f + 1.0f));
    EXPECT_EQ(m.m[2][1], 0.0f);
    // The off-centre term adds (r' + l)/(r' - l) per unit of depth: at the near plane view x in
    // [-r', -l] = [-3, 1] maps to [-1, 1] (callers mirror view x before this projection).
    const maVector4D low = Clip(m, maVector3D(-3.0f, 0.0f, 1.0f));
    const maVector4D high = Clip(m, maVector3D(1.0f, 0.0f, 1.0f));
    EXPECT_NEAR(low.x / low.w, -1.0f, 1e-6f);
    EXPECT_NEAR(high.x / high.w, 1.0f, 1e-6f);
    // With view x at 0 the scale term drops out and just the off-centre term is left: 2 * 0.5 = 1,
    // which grows with depth.
    const maVector4D deeper = Clip(m, maVector3D(0.0f, 0.0f, 2.0f));
    EXPECT_NEAR(deeper.x, 2.0f * 0.5f, 1e-6f);

    // Near is 0 here, which an orthographic projection allows because nothing is divided by depth.
    // View x = 4 scales by 2/8 to 1, y = -2 by 2/4 to -1, and w stays 1.
    const maProjection ortho{maProjectionKind_Orthographic, -4.0f, 4.0f, -2.0f, 2.0f, 0.0f, 50.0f};
    maProjection_ToMatrix(&m, ortho);
    const maVector4D front = Clip(m, maVector3D(4.0f, -2.0f, 0.0f));
    const maVector4D back = Clip(m, maVector3D(0.0f, 0.0f, 50.0f));
    EXPECT_EQ(front.w, 1.0f);
    EXPECT_EQ(front.z, 0.0f);
    EXPECT_EQ(front.x, 1.0f);
    EXPECT_EQ(front.y, -1.0f);
    EXPECT_EQ(back.z, 1.0f);
}

TEST(maProjection, SquarePerspectiveAndFlatOrthographic)
{
    maMatrix4x4 m;
    // Half of a right angle has tangent 1, hence the unit scale. With near 1 and far 101, z = 1
    // gives 1.01 - 1.01 = 0 and z = 101 gives 102.01 - 1.01 = 101, which is w, so depth is 1.
    maMatrix4x4_MakePerspectiveFov(&m, maHalfPi, 1.0f, 101.0f);
    EXPECT_NEAR(m.m[0][0], 1.0f, 1e-6f);
    EXPECT_EQ(m.m[0][0], m.m[1][1]);
    EXPECT_EQ(m.m[2][2], 101.0f / 100.0f);
    EXPECT_EQ(m.m[3][2], -101.0f / 100.0f);
    EXPECT_EQ(m.m[2][3], 1.0f);
    EXPECT_EQ(m.m[3][3], 0.0f);

    maMatrix4x4_MakeFlatOrthographic(&m, 4.0f);
    // The scale is 2/4 with x and y mirrored. The z row is all zero and the last row puts 1 into
    // z, so a point lands at depth 1 whatever its own z, as the one at 37 shows.
    const maMatrix4x4 expected = {{{-0.5f, 0, 0, 0}, {0, -0.5f, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 1}}};
    EXPECT_EQ(MaxDifference(m, expected), 0.0f);
    const maVector4D p = Clip(m, maVector3D(2, 2, 37));
    EXPECT_EQ(p.z, 1.0f);
}

TEST(maFrustum, PlanesOfTheIdentityMatrix)
{
    maFrustum f;
    maFrustum_FromMatrix(&f, maMatrix4x4_Identity);
    // The order is left, right, bottom, top, near, far, and a distance is normal . p + d. The near
    // plane has d = 0 because clip depth runs from 0 to 1, not from -1 to 1.
    const maPlane expected[6] = {
        {{1, 0, 0}, 1}, {{-1, 0, 0}, 1}, {{0, 1, 0}, 1}, {{0, -1, 0}, 1}, {{0, 0, 1}, 0}, {{0, 0, -1}, 1},
    };
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_VEC3_EQ(f.planes[i].normal, expected[i].normal);
        EXPECT_EQ(f.planes[i].d, expected[i].d) << i;
    }
    maAlignedBox box;
    maFrustum_GetBoundingBox(f, &box);
    EXPECT_VEC3_NEAR(box.min, maVector3D(-1, -1, 0), 1e-6f);
    EXPECT_VEC3_NEAR(box.max, maVector3D(1, 1, 1), 1e-6f);
}

TEST(maFrustum, WorldPlanesSeparateKnownPoints)
{
    // Looking along +x from x = 10, the near plane is at x = 11 and the far plane at x = 210. At x
    // = 60 the depth is 50, so the half height is 50 * tan(0.5), about 27.3, and the half width
    // 1.5 times that, about 41. The edge cases sit 0.5 to one side of those limits.
    const Camera c = MakeCamera(maVector3D(10, 5, -3), maVector3D(1, 0, 0), 1.0f, 1.5f, 1.0f, 200.0f);
    struct Case { maVector3D p; bool inside; const char* what; };
    const Case cases[] = {
        {{60, 5, -3}, true, "straight ahead"},
        {{10.5f, 5, -3}, false, "before the near plane"},
        {{11.5f, 5, -3}, true, "just beyond the near plane"},
        {{215, 5, -3}, false, "beyond the far plane"},
        {{205, 5, -3}, true, "just before the far plane"},
        {{0, 5, -3}, false, "behind the camera"},
        {{60, 5 + 50 * std::tan(0.5f) - 0.5f, -3}, true, "just below the top plane"},
        {{60, 5 + 50 * std::tan(0.5f) + 0.5f, -3}, false, "just above the top plane"},
        {{60, 5, -3 + 50 * 1.5f * std::tan(0.5f) + 0.5f}, false, "beyond a side plane"},
        {{60, 5, -3 - 50 * 1.5f * std::tan(0.5f) + 0.5f}, true, "inside the other side plane"},
    };
    for (const Case& k : cases)
    {
        EXPECT_EQ(InsideFrustum(c.frustum, k.p), k.inside) << k.what;
        // A sphere of radius 0 must give the same answer as the point test.
        EXPECT_EQ(maFrustum_IntersectsSphere(c.frustum, maBoundingSphere{k.p, 0.0f}), k.inside) << k.what;
    }
    // Normalised planes: unit normals.
    for (const maPlane& plane : c.frustum.planes)
        EXPECT_NEAR(maVector3D::Length(plane.normal), 1.0f, 1e-6f);
}

TEST(maFrustum, PlanesAgreeWithTheClipVolume)
{
    std::mt19937 rng(30);
    for (int cam = 0; cam < 20; ++cam)
    {
        maVector3D forward;
        maVector3D::Normalised(&forward, RandomVector(rng, 1.0f));
        // Skips directions close to the up axis, where the side axis comes from a very short cross
        // product and loses precision.
        if (std::abs(forward.y) > 0.95f)
            continue;
        const Camera c = MakeCamera(RandomVector(rng, 100.0f), forward, Uniform(rng, 0.5f, 1.5f),
                                    Uniform(rng, 1.0f, 2.0f), Uniform(rng, 0.1f, 2.0f), Uniform(rng, 50.0f, 500.0f));
        for (int i = 0; i < 500; ++i)
        {
            const maVector3D p = RandomVector(rng, 400.0f);
            const maVector4D clip = Clip(c.viewProjection, p);
            const float w = clip.w;
            // The tolerance grows with w because rounding in the clip coordinates does too: at w =
            // 300 it is about 0.3.
            const float margin = 1e-3f * std::abs(w) + 1e-3f;
            // One value for each side of the volume -w <= x <= w, -w <= y <= w, 0 <= z <= w,
            // negative when the point is outside that side. Behind the camera w is negative; w + x
            // and w - x then sum to less than 0, so at least one of them rejects the point.
            const float slack[] = {w + clip.x, w - clip.x, w + clip.y, w - clip.y, clip.z, w - clip.z};
            bool clipInside = true, nearBoundary = false;
            for (float s : slack)
            {
                clipInside = clipInside && s >= 0.0f;
                nearBoundary = nearBoundary || std::abs(s) < margin;
            }
            // Close to a boundary the two calculations may round to different signs, so such
            // points prove nothing.
            if (nearBoundary)
                continue;
            EXPECT_EQ(InsideFrustum(c.frustum, p), clipInside);
        }
    }
}

TEST(maFrustum, SphereTieBreaks)
{
    maFrustum f;
    maFrustum_FromMatrix(&f, maMatrix4x4_Identity);
    // Exactly its radius behind the left plane (x = -1): still intersecting.
    EXPECT_TRUE(maFrustum_IntersectsSphere(f, {{-1.5f, 0, 0.5f}, 0.5f}));
    EXPECT_FALSE(maFrustum_IntersectsSphere(f, {{-1.5001f, 0, 0.5f}, 0.5f}));
    // Classification gives 0 for outside, 1 for crossing or touching from outside, and 2 for
    // wholly inside. Here the centre's distance is -1.5 + 1 = -0.5, exactly minus the radius, so
    // it still counts as 1.
    EXPECT_EQ(maFrustum_ClassifySphere(f, {{-1.5f, 0, 0.5f}, 0.5f}), 1);
    EXPECT_EQ(maFrustum_ClassifySphere(f, {{-1.5001f, 0, 0.5f}, 0.5f}), 0);
    // Touching planes from inside: wholly inside.
    EXPECT_EQ(maFrustum_ClassifySphere(f, {{-0.5f, 0, 0.5f}, 0.5f}), 2);
    EXPECT_EQ(maFrustum_ClassifySphere(f, {{-0.4999f, 0, 0.5f}, 0.5f}), 2);
    // The centre is 0.4999 in front of the left plane, less than the radius, so a sliver of the
    // sphere sticks out.
    EXPECT_EQ(maFrustum_ClassifySphere(f, {{-0.5001f, 0, 0.5f}, 0.5f}), 1);
}

TEST(maFrustum, BoxAndRectangleTieBreaks)
{
    maFrustum f;
    maFrustum_FromMatrix(&f, maMatrix4x4_Identity);
    struct Case { maAlignedBox box; bool intersects; int classified; const char* what; };
    // A box is outside when one single plane has all of it behind. The last two cases each leave
    // one plane to do that: the first spans x = 1 and is rejected by top, the second spans y = 1
    // and is rejected by right.
    const Case cases[] = {
        {{{-1, -0.5f, 0.25f}, {0, 0.5f, 0.75f}}, true, 2, "corners on the left plane"},
        {{{-0.5f, -0.5f, 0.25f}, {0.5f, 0.5f, 0.75f}}, true, 2, "inside"},
        {{{-2, -0.5f, 0.25f}, {0, 0.5f, 0.75f}}, true, 1, "across the left plane"},
        {{{-3, -0.5f, 0.25f}, {-1.0001f, 0.5f, 0.75f}}, false, 0, "behind the left plane"},
        {{{-3, -0.5f, 0.25f}, {-1, 0.5f, 0.75f}}, true, 1, "touching the left plane from outside"},
        {{{0, 0, 1.5f}, {1, 1, 2}}, false, 0, "beyond the far plane"},
        {{{1.1f, 1.1f, 0.5f}, {3, 3, 0.6f}}, false, 0, "behind right and top"},
        {{{0.5f, 1.5f, 0.5f}, {3, 3, 0.6f}}, false, 0, "behind top"},
        {{{1.5f, -3, 0.5f}, {3, 3, 0.6f}}, false, 0, "behind right"},
    };
    for (const Case& k : cases)
    {
        EXPECT_EQ(maFrustum_IntersectsBox(f, k.box), k.intersects) << k.what;
        EXPECT_EQ(maFrustum_ClassifyBox(f, k.box), k.classified) << k.what;
    }

    // Conservative: a box outside the far right edge of a perspective frustum (x <= z, z <= 100)
    // that no single plane excludes counts as intersecting.
    const Camera c = MakeCamera(maVector3D(0, 0, 0), maVector3D(0, 0, 1), maHalfPi, 1.0f, 1.0f, 100.0f);
    // Points of this box with z <= 100 have x >= 101, so none is in the frustum. Yet its corner at
    // x = 101, z = 150 passes the right plane and its corners at z = 99.5 pass the far plane.
    const maAlignedBox corner{{101.0f, -1.0f, 99.5f}, {200.0f, 1.0f, 150.0f}};
    EXPECT_TRUE(maFrustum_IntersectsBox(c.frustum, corner));
    EXPECT_EQ(maFrustum_ClassifyBox(c.frustum, corner), 1);

    // Rectangles: degenerate ones test their centre.
    EXPECT_TRUE(maFrustum_IntersectsRectangle(f, maVector3D(0, 0, 0.5f), maVector3D(0, 0, 0), maVector3D(0, 0, 0)));
    EXPECT_TRUE(maFrustum_IntersectsRectangle(f, maVector3D(-1, 0, 0.5f), maVector3D(0, 0, 0), maVector3D(0, 0, 0)));
    EXPECT_FALSE(maFrustum_IntersectsRectangle(f, maVector3D(-1.001f, 0, 0.5f), maVector3D(0, 0, 0), maVector3D(0, 0, 0)));
    // The two vectors reach from the centre to the edges, so they are half extents: -1.5 + 0.6 =
    // -0.9 crosses the plane at -1, while -1.5 + 0.4 = -1.1 stays behind it.
    EXPECT_TRUE(maFrustum_IntersectsRectangle(f, maVector3D(-1.5f, 0, 0.5f), maVector3D(0.6f, 0, 0),
                                              maVector3D(0, 0.5f, 0)));
    EXPECT_FALSE(maFrustum_IntersectsRectangle(f, maVector3D(-1.5f, 0, 0.5f), maVector3D(0.4f, 0, 0),
                                               maVector3D(0, 0.5f, 0)));
}

TEST(maFrustum, BoundingBoxOfAPerspectiveFrustum)
{
    const Camera c = MakeCamera(maVector3D(0, 0, 0), maVector3D(0, 0, 1), maHalfPi, 2.0f, 1.0f, 100.0f);
    maAlignedBox box;
    maFrustum_GetBoundingBox(c.frustum, &box);
    // The near plane sets the smallest z and the far corners set the rest: at depth 100 the half
    // height is 100 * tan(45 degrees) = 100 and the aspect of 2 makes the half width 200.
    // Tolerances widen with the size of the values.
    EXPECT_NEAR(box.min.z, 1.0f, 1e-3f);
    EXPECT_NEAR(box.max.z, 100.0f, 1e-2f);
    EXPECT_NEAR(box.max.y, 100.0f, 1e-2f);
    EXPECT_NEAR(box.min.x, -200.0f, 2e-2f);
    EXPECT_NEAR(box.max.x, 200.0f, 2e-2f);
}

// A projection made without a kind and filled from a field of view is perspective, whatever the
// memory under it held (a stale orthographic kind made screen projections fail at random).
TEST(maProjection, ADefaultProjectionIsPerspective)
{
    alignas(maProjection) unsigned char storage[sizeof(maProjection)];
    const int32_t orthographic = maProjectionKind_Orthographic;
    // The kind is the first member, so these bytes land on it.
    std::memcpy(storage, &orthographic, sizeof(orthographic));
    // Without parentheses, new runs default initialisation, which leaves members that have no
    // initialiser of their own undefined. Adding parentheses or braces could zero the storage and
    // hide a kind that is not set.
    maProjection* p = new (storage) maProjection;
    maProjection_FromFieldOfView(p, maFieldOfView{1.0f, 1.5f, 1.0f, 100.0f});
    EXPECT_EQ(p->kind, maProjectionKind_Perspective);
    maMatrix4x4 m;
    maProjection_ToMatrix(&m, *p);
    // These two entries tell the kinds apart in the matrix itself: perspective takes w from z,
    // while orthographic keeps w at 1.
    EXPECT_EQ(m.m[2][3], 1.0f);
    EXPECT_EQ(m.m[3][3], 0.0f);
}
