/*
 * Checks quaternion operations against independent routes to the same rotation: the equivalent
 * matrix, a double-precision slerp, or values worked out by hand. Random sweeps use fixed seeds,
 * so a generator repeats its sequence from run to run. Since q and -q are the same rotation, many
 * comparisons ignore the overall sign. Components are written in the order w, x, y, z.
 */
#include "MA_TestSupport.h"

namespace
{
constexpr int kQuaternionRotations = 2000;

// Double-precision reference slerp along the shorter arc.
maQuaternion ReferenceSlerp(double t, const maQuaternion& a, const maQuaternion& b)
{
    // The dot product of two unit quaternions is the cosine of the angle between them in four
    // dimensions, which is half the angle of the rotation from one to the other.
    double d = double(a.w) * b.w + double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
    double sign = 1.0;
    // A negative dot product means that -b is nearer to a than b is. Negating the weight of b has
    // the same effect as negating b and keeps the path on the shorter arc.
    if (d < 0.0)
    {
        d = -d;
        sign = -1.0;
    }
    // Rounding can lift the dot product slightly above 1, where acos returns NaN.
    const double theta = std::acos(std::fmin(d, 1.0));
    // The ends must differ, since theta = 0 makes both quotients 0/0. For theta = 60 degrees and t
    // = 0.5 both weights are 0.5 / 0.866, about 0.577; they sum to more than 1 because the
    // straight chord between the ends is shorter than the arc.
    const double s0 = std::sin((1.0 - t) * theta) / std::sin(theta);
    const double s1 = sign * std::sin(t * theta) / std::sin(theta);
    return maQuaternion(float(s0 * a.w + s1 * b.w), float(s0 * a.x + s1 * b.x), float(s0 * a.y + s1 * b.y),
                        float(s0 * a.z + s1 * b.z));
}
} // namespace

TEST(maQuaternion, RotateVectorMatchesTheMatrix)
{
    // ASSERT leaves the test at once if the flag is not set, where EXPECT would run on through the
    // whole sweep.
    ASSERT_TRUE(g_maTestTablesReady);
    std::mt19937 rng(10);
    for (int i = 0; i < kQuaternionRotations; ++i)
    {
        const maQuaternion q = RandomUnitQuaternion(rng);
        const maVector3D v = RandomVector(rng, 10.0f);
        maMatrix4x4 m;
        maMatrix4x4_FromQuaternion(&m, q);
        maVector3D byQuaternion, byMatrix, axis;
        maQuaternion_RotateVector(&byQuaternion, q, v);
        maMatrix4x4_TransformVector(&byMatrix, m, v);
        EXPECT_LT(MaxDifference(byQuaternion, byMatrix), 1e-4f);

        // The axis getters are the rows of the matrix.
        EXPECT_LT(MaxDifference(*maQuaternion_GetXAxis(&axis, q), maMatrix4x4_GetAxis(m, 0)), 1e-6f);
        EXPECT_LT(MaxDifference(*maQuaternion_GetYAxis(&axis, q), maMatrix4x4_GetAxis(m, 1)), 1e-6f);
        EXPECT_LT(MaxDifference(*maQuaternion_GetZAxis(&axis, q), maMatrix4x4_GetAxis(m, 2)), 1e-6f);

        // q . (0, v) . q* through the general product gives the same vector with w = 0.
        maQuaternion rotated;
        maQuaternion_RotateQuaternion(&rotated, q, maQuaternion(0.0f, v.x, v.y, v.z));
        EXPECT_NEAR(rotated.w, 0.0f, 1e-5f);
        EXPECT_LT(MaxDifference(maVector3D(rotated.x, rotated.y, rotated.z), byQuaternion), 1e-4f);
    }
}

TEST(maQuaternion, MultiplyComposesRotations)
{
    std::mt19937 rng(11);
    for (int i = 0; i < 500; ++i)
    {
        const maQuaternion a = RandomUnitQuaternion(rng), b = RandomUnitQuaternion(rng);
        maQuaternion ab;
        maQuaternion_Multiply(&ab, a, b);
        // (a b) v (a b)* = a (b v b*) a*: b is applied first, so M(ab) = Multiply(outer M(a), inner M(b)).
        maMatrix4x4 ma, mb, mab, product;
        maMatrix4x4_FromQuaternion(&ma, a);
        maMatrix4x4_FromQuaternion(&mb, b);
        maMatrix4x4_FromQuaternion(&mab, ab);
        maMatrix4x4_Multiply(&product, ma, mb);
        EXPECT_LT(MaxDifference(product, mab), 1e-5f);
    }
    maQuaternion pure;
    // The vector acts as a quaternion with w = 0, so multiplying by the identity must return (0,
    // 1, 2, 3).
    maQuaternion_MultiplyPure(&pure, maQuaternion(1, 0, 0, 0), maVector3D(1, 2, 3));
    EXPECT_EQ(pure.w, 0.0f);
    EXPECT_EQ(pure.z, 3.0f);
}

TEST(maQuaternion, MatrixRoundTripAgreesUpToSign)
{
    std::mt19937 rng(12);
    for (int i = 0; i < kQuaternionRotations * 5; ++i)
    {
        const maQuaternion q = RandomUnitQuaternion(rng);
        maMatrix4x4 m;
        maQuaternion back;
        maMatrix4x4_FromQuaternion(&m, q);
        maQuaternion_FromMatrix(&back, m);
        // Near w = 0 the first branch divides by a small w taken from the trace, so the length
        // of the result drifts by up to about 1e-3; its direction stays accurate.
        EXPECT_LT(QuaternionDifferenceUpToSign(back, q), 2e-3f);
        // Rescaling to unit length separates the two errors: the raw result may be off by 2e-3
        // through its length, but its direction must agree to 1e-4.
        const float inverseLength = 1.0f / std::sqrt(maQuaternion_Dot(back, back));
        const maQuaternion unit(back.w * inverseLength, back.x * inverseLength, back.y * inverseLength,
                                back.z * inverseLength);
        EXPECT_LT(QuaternionDifferenceUpToSign(unit, q), 1e-4f);
    }
}

TEST(maQuaternion, FromMatrixNearAHalfTurnKeepsTheRotation)
{
    // Rotations by slightly less than pi about each axis take the largest-diagonal branches.
    const maVector3D axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.6f, 0.8f, 0.0f}};
    // The last axis mixes x and y. Near a half turn its matrix diagonal is about 2 * 0.36 - 1 =
    // -0.28, 2 * 0.64 - 1 = 0.28 and -1, so y is the largest entry.
    for (const maVector3D& axis : axes)
    {
        for (float angle : {3.14159f, 3.1415f, -3.14159f})
        {
            maQuaternion q, back;
            maMatrix4x4 m;
            maQuaternion_FromAxisAngle(&q, {angle, axis});
            maMatrix4x4_FromQuaternion(&m, q);
            // Guards the premise of the test. For a unit quaternion this sum is 4w², so the limit
            // means |w| <= 0.005; at 3.1415 it is only about 1e-8, apart from rounding.
            ASSERT_LE(m.m[0][0] + m.m[1][1] + m.m[2][2] + 1.0f, 0.0001f);
            maQuaternion_FromMatrix(&back, m);
            EXPECT_LT(QuaternionDifferenceUpToSign(back, q), 1e-3f);
            maVector3D v(0.3f, -0.5f, 0.7f), r1, r2;
            maQuaternion_RotateVector(&r1, q, v);
            maQuaternion_RotateVector(&r2, back, v);
            EXPECT_LT(MaxDifference(r1, r2), 1e-3f);
        }
    }
}

TEST(maQuaternion, NonUnitQuaternionStillGivesARotation)
{
    maMatrix4x4 unit, scaled;
    maMatrix4x4_FromQuaternion(&unit, maQuaternion(0.5f, 0.5f, 0.5f, 0.5f));
    // Four times the quaternion above, with squared length 16 instead of 1. The matrices agree
    // only if the conversion divides by the squared length.
    maMatrix4x4_FromQuaternion(&scaled, maQuaternion(2.0f, 2.0f, 2.0f, 2.0f));
    EXPECT_LT(MaxDifference(unit, scaled), 1e-6f);
}

TEST(maQuaternion, SlerpEndPointsAndHalfway)
{
    std::mt19937 rng(13);
    for (int i = 0; i < kQuaternionRotations; ++i)
    {
        const maQuaternion a = RandomUnitQuaternion(rng), b = RandomUnitQuaternion(rng);
        maQuaternion r;
        maQuaternion_Slerp(&r, 0.0f, a, b);
        EXPECT_LT(QuaternionDifferenceUpToSign(r, a), 1e-6f);
        maQuaternion_Slerp(&r, 1.0f, a, b);
        // The short arc may end at -b instead of b, so the sign is ignored here as well.
        EXPECT_LT(QuaternionDifferenceUpToSign(r, b), 1e-5f);

        // Halfway lies along a + b (short arc) at unit length, within the table's accuracy.
        maQuaternion_Slerp(&r, 0.5f, a, b);
        const maQuaternion reference = ReferenceSlerp(0.5, a, b);
        EXPECT_LT(QuaternionDifferenceUpToSign(r, reference), 2e-3f);
        EXPECT_NEAR(std::sqrt(maQuaternion_Dot(r, r)), 1.0f, 2e-3f);
        maQuaternion_Slerp(&r, 0.25f, a, b);
        EXPECT_LT(QuaternionDifferenceUpToSign(r, ReferenceSlerp(0.25, a, b)), 2e-3f);
    }
}

TEST(maQuaternion, SlerpTakesTheShortArcAndBlendsNearlyEqualEnds)
{
    // These two have a dot product of -1. Flipping one makes the ends identical, so no value of t
    // may move the result: at 0.3 it is 0.7 * 0.5 + 0.3 * 0.5 = 0.5. The arc formula would divide
    // by sin(0) here.
    const maQuaternion q(0.5f, 0.5f, -0.5f, 0.5f);
    const maQuaternion minusQ(-0.5f, -0.5f, 0.5f, -0.5f);
    for (float t : {0.0f, 0.3f, 0.5f, 1.0f})
    {
        maQuaternion r;
        maQuaternion_Slerp(&r, t, q, minusQ);
        EXPECT_EQ(r.w, q.w);
        EXPECT_EQ(r.x, q.x);
        EXPECT_EQ(r.y, q.y);
        EXPECT_EQ(r.z, q.z);
    }
    // Nearly equal ends: the plain linear blend of the components.
    const maQuaternion a(1.0f, 0.0f, 0.0f, 0.0f), b(0.9999995f, 0.0f, 0.0f, 0.0f);
    maQuaternion r;
    maQuaternion_Slerp(&r, 0.25f, a, b);
    // The blend is about 0.99999988 and is not scaled back to unit length, which would have given
    // 1.
    EXPECT_EQ(r.w, 0.75f * 1.0f + 0.25f * 0.9999995f);
}

TEST(maQuaternion, FromForwardAndUp)
{
    maQuaternion q;
    // A half turn about x, unlike the result expected from the first call, so it is easy to tell
    // when the fallback was used.
    const maQuaternion fallback(0.0f, 1.0f, 0.0f, 0.0f);
    maQuaternion_FromForwardAndUp(&q, maVector3D(1, 0, 0), maVector3D(0, 1, 0), fallback);
    maVector3D axis;
    EXPECT_VEC3_NEAR(*maQuaternion_GetZAxis(&axis, q), maVector3D(1, 0, 0), 1e-6f);
    // The x axis is up cross forward: (0, 1, 0) x (1, 0, 0) = (0, 0, -1).
    EXPECT_VEC3_NEAR(*maQuaternion_GetXAxis(&axis, q), maVector3D(0, 0, -1), 1e-6f);
    EXPECT_VEC3_NEAR(*maQuaternion_GetYAxis(&axis, q), maVector3D(0, 1, 0), 1e-6f);

    // Forward is parallel to up, so their cross product is zero and gives no side axis. The
    // fallback must come back instead.
    maQuaternion_FromForwardAndUp(&q, maVector3D(0, 2, 0), maVector3D(0, 1, 0), fallback);
    EXPECT_EQ(q.x, 1.0f);
    EXPECT_EQ(q.w, 0.0f);
}
