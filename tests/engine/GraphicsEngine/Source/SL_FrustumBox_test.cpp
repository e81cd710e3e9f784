// Boxes against frustum planes: the corner choice per plane, the strict comparisons, and a
// randomised table of boxes, spheres and frusta against a plain eight-corner and centre-distance
// reference.
#include <gtest/gtest.h>

#include <random>

#include "Maths/MA_Projection.h"
#include "SL_CityScapeCullJobs.h"
#include "SL_FrustumBox.h"

namespace
{
// Checks box and sphere culling against six planes whose normals point inwards, first with
// hand-made planes, then with random frusta compared to a slow reference. A box is six floats,
// minimum x, y, z then maximum x, y, z, and a point is behind a plane when its dot product with
// the normal is below -d. slFrustum_SelectBoxVertices has to run first, because the classifiers
// take its corner indices along with the planes. For outside, crossing and inside,
// slFrustum_ClassifyBox answers 0, 1 and 2, where the other two box classifiers answer -1, 7 and
// 6.
maPlane FbPlane(float a, float b, float c, float d)
{
    return maPlane{maVector3D(a, b, c), d};
}

TEST(FrustumBoxTest, BackAndFrontCornersFollowTheNormalsSigns)
{
    struct Case
    {
        maPlane plane;
        slFrustumPlaneVertexIndices expected;
    };
    // The expected numbers index the six box floats, 0 to 2 for the minimum and 3 to 5 for the
    // maximum. For normal (1, -1, 1) the back corner is minimum x, maximum y, minimum z, so {0, 4,
    // 2}, and the front corner is the opposite one, {3, 1, 5}.
    const Case cases[] = {
        {FbPlane(1, 1, 1, 0), {{0, 1, 2}, {3, 4, 5}}},
        {FbPlane(-1, -1, -1, 0), {{3, 4, 5}, {0, 1, 2}}},
        {FbPlane(1, -1, 1, 0), {{0, 4, 2}, {3, 1, 5}}},
        {FbPlane(-0.5f, 0.5f, -0.5f, 7), {{3, 1, 5}, {0, 4, 2}}},
        // A zero component: the minimum for the back corner, the maximum for the front one.
        {FbPlane(0, 0, 0, 0), {{0, 1, 2}, {3, 4, 5}}},
        {FbPlane(-0.0f, 1, 0, 0), {{0, 1, 2}, {3, 4, 5}}},
        {FbPlane(0, -1, 0, 0), {{0, 4, 2}, {3, 1, 5}}},
    };
    for (const Case& c : cases)
    {
        slFrustumPlaneVertexIndices v;
        slFrustum_SelectBoxVertices(c.plane, &v);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(c.expected.back[i], v.back[i]) << c.plane.normal.x << " " << c.plane.normal.y << " " << i;
            EXPECT_EQ(c.expected.front[i], v.front[i]) << c.plane.normal.x << " " << c.plane.normal.y << " " << i;
        }
    }
}

// Six planes of which only plane 4 (the near plane, normal +x, through x = 10) cuts anything.
struct OnePlane
{
    explicit OnePlane(float d4)
    {
        // These planes hold wherever y >= -1e6, so the small boxes used here are in front of them
        // and plane 4 alone decides the result.
        for (maPlane& p : planes)
            p = FbPlane(0, 1, 0, 1e6f);
        planes[4] = FbPlane(1, 0, 0, d4);
        // Must follow the assignment of plane 4, since the corner indices depend on the signs of
        // its normal.
        slFrustum_SelectBoxVertices(planes, vertices);
    }
    maPlane planes[6];
    slFrustumPlaneVertexIndices vertices[6];
};

TEST(FrustumBoxTest, StrictComparisonsAtThePlane)
{
    const OnePlane frustum(-10.0f); // inside where x >= 10
    struct Case
    {
        const char* what;
        float minX, maxX;
        int32_t classify, againstPlane;
    };
    const Case cases[] = {
        {"wholly behind", 0, 9, 0, -1},
        {"behind, front corner exactly on the plane", 0, 10, 1, 7},
        {"across", 5, 15, 1, 7},
        {"in front, back corner exactly on the plane", 10, 20, 2, 6},
        {"wholly in front", 11, 20, 2, 6},
        {"flat, on the plane", 10, 10, 2, 6},
    };
    for (const Case& c : cases)
    {
        const float box[6] = {c.minX, 0, 0, c.maxX, 1, 1};
        EXPECT_EQ(c.classify, slFrustum_ClassifyBox(box, frustum.planes, frustum.vertices)) << c.what;
        EXPECT_EQ(c.againstPlane, slFrustum_ClassifyBoxAgainstPlane(box, frustum.planes[4], frustum.vertices[4]))
            << c.what;
        // Starts at a value that is never expected, so a call that left the index unwritten would
        // fail the check below.
        int32_t plane = -5;
        EXPECT_EQ(c.againstPlane, slFrustum_ClassifyBoxFindPlane(box, frustum.planes, frustum.vertices, &plane))
            << c.what;
        EXPECT_EQ(c.againstPlane == -1 ? 4 : 6, plane) << c.what;
    }
}

TEST(FrustumBoxTest, FindPlaneNamesTheFirstRejectingPlaneAndTestsEveryPlane)
{
    maPlane planes[6];
    for (maPlane& p : planes)
        p = FbPlane(0, 1, 0, 1e6f);
    planes[1] = FbPlane(1, 0, 0, -10);  // x >= 10
    planes[3] = FbPlane(0, 0, 1, -10);  // z >= 10
    planes[5] = FbPlane(0, -1, 0, 5);   // y <= 5
    slFrustumPlaneVertexIndices v[6];
    slFrustum_SelectBoxVertices(planes, v);
    int32_t plane;
    // Behind both plane 1 (x up to 1, needs 10) and plane 3 (z likewise); the lower index is the
    // one reported.
    const float rejectedTwice[6] = {0, 0, 0, 1, 1, 1};
    EXPECT_EQ(-1, slFrustum_ClassifyBoxFindPlane(rejectedTwice, planes, v, &plane));
    EXPECT_EQ(1, plane);
    // Passes planes 1 and 3, but its lowest y is 6, above the limit of 5, so only the last plane
    // rejects it.
    const float onlyLast[6] = {20, 6, 20, 30, 8, 30};
    EXPECT_EQ(-1, slFrustum_ClassifyBoxFindPlane(onlyLast, planes, v, &plane));
    EXPECT_EQ(5, plane);
    // With y from 0 to 8 the box straddles y = 5: it is not rejected, so the index is 6, one past
    // the last plane.
    const float crossesLast[6] = {20, 0, 20, 30, 8, 30};
    EXPECT_EQ(7, slFrustum_ClassifyBoxFindPlane(crossesLast, planes, v, &plane));
    EXPECT_EQ(6, plane);
    EXPECT_EQ(1, slFrustum_ClassifyBox(crossesLast, planes, v));
}

// The reference: every corner against every plane; every plane's centre distance for spheres.
int32_t EightCornerClassify(const float box[6], const maPlane planes[6], int32_t* rejecting)
{
    int32_t result = 2;
    for (int32_t i = 0; i < 6; ++i)
    {
        int32_t behind = 0;
        for (int corner = 0; corner < 8; ++corner)
        {
            // The corner's bits pick the maximum on x, y and z: corner 5 (binary 101) takes
            // box[3], box[1] and box[5].
            const maVector3D p(box[(corner & 1) ? 3 : 0], box[(corner & 2) ? 4 : 1], box[(corner & 4) ? 5 : 2]);
            const float value = planes[i].normal.x * p.x + planes[i].normal.y * p.y + planes[i].normal.z * p.z;
            // Strict, so a corner exactly on the plane is not behind: with d = -10 and x = 10, 10
            // > 10 is false.
            behind += -planes[i].d > value ? 1 : 0;
        }
        if (behind == 8)
        {
            *rejecting = i;
            return 0;
        }
        // A crossing does not end the loop, because a later plane may still have all eight corners
        // behind it.
        if (behind > 0)
            result = 1;
    }
    *rejecting = 6;
    return result;
}

bool CentreDistanceInside(const maPlane planes[6], const maBoundingSphere& sphere)
{
    // Unlike the box test, touching counts as outside: a centre 5 behind a plane with radius 5
    // sums to 0 and is rejected.
    for (int i = 0; i < 6; ++i)
        if (maPlane_DistanceToPoint(sphere.centre, planes[i]) + sphere.radius <= 0.0f)
            return false;
    return true;
}

TEST(FrustumBoxTest, RandomisedBoxesAndSpheresAgreeWithThePlainReference)
{
    std::mt19937 random(20161);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), angle(0.3f, 1.5f), extent(0.5f, 200.0f);
    int32_t seen[3] = {0, 0, 0};
    int32_t spheresIn = 0;
    for (int f = 0; f < 40; ++f)
    {
        maMatrix4x4 camera;
        maMatrix4x4_MakeCameraFrame(&camera, maVector3D(unit(random) * 100, unit(random) * 100, unit(random) * 100),
                                    maVector3D(unit(random), unit(random), unit(random) + 0.01f),
                                    maVector3D(0, 1, 0));
        maMatrix4x4 view, projection, viewProjection;
        maMatrix4x4_InvertOrthonormal(&view, camera);
        // The last argument ranges from 400 to 1200, as unit gives -1 to 1.
        maMatrix4x4_MakePerspectiveFov(&projection, angle(random), 1.0f, 400.0f + 400.0f * (unit(random) + 1.0f));
        maMatrix4x4_Multiply(&viewProjection, projection, view);
        maFrustum frustum;
        maFrustum_FromMatrix(&frustum, viewProjection);
        slFrustumPlaneVertexIndices v[6];
        // Corner indices depend only on the planes, so one selection serves the 500 boxes tested
        // against this frustum.
        slFrustum_SelectBoxVertices(frustum.planes, v);
        for (int b = 0; b < 500; ++b)
        {
            const maVector3D centre(unit(random) * 600, unit(random) * 600, unit(random) * 600);
            const maVector3D half(extent(random), extent(random), extent(random));
            const float box[6] = {centre.x - half.x, centre.y - half.y, centre.z - half.z,
                                  centre.x + half.x, centre.y + half.y, centre.z + half.z};
            int32_t expectedPlane;
            const int32_t expected = EightCornerClassify(box, frustum.planes, &expectedPlane);
            // Tallies outcomes by the reference's code, so the checks after the loops can show
            // that the random boxes were not nearly all of one kind.
            ++seen[expected];
            ASSERT_EQ(expected, slFrustum_ClassifyBox(box, frustum.planes, v)) << f << " " << b;
            int32_t plane;
            const int32_t found = slFrustum_ClassifyBoxFindPlane(box, frustum.planes, v, &plane);
            ASSERT_EQ(expected == 0 ? -1 : expected == 1 ? 7 : 6, found) << f << " " << b;
            ASSERT_EQ(expectedPlane, plane) << f << " " << b;

            const maBoundingSphere sphere{centre, half.x};
            const bool in = CentreDistanceInside(frustum.planes, sphere);
            spheresIn += in ? 1 : 0;
            ASSERT_EQ(in ? 1 : 0, slCityScape_SphereInFrustum(frustum.planes, sphere)) << f << " " << b;
        }
    }
    // The table reaches every outcome.
    EXPECT_GT(seen[0], 100);
    EXPECT_GT(seen[1], 100);
    EXPECT_GT(seen[2], 20);
    EXPECT_GT(spheresIn, 100);
}
} // namespace
