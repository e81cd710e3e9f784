/*
 * Checks the table arc cosine, the scalar and vector helpers, and the 4x4 matrix code together
 * with its Euler angle, quaternion and axis-angle conversions. Exact comparisons are used where
 * the arithmetic should give the same bits, such as small whole numbers or a destination that is
 * also an operand, and tolerances elsewhere. Many tests compare two independent routes to one
 * result, or go there and back, over random input from fixed seeds. The arc cosine tests need the
 * tables to be filled before they run.
 */
#include "MA_TestSupport.h"

#include <limits>

namespace
{
constexpr int kRotations = 2000;

maMatrix4x4 RandomAffine(std::mt19937& rng)
{
    maMatrix4x4 rotation, scale, m;
    maMatrix4x4_FromQuaternion(&rotation, RandomUnitQuaternion(rng));
    maMatrix4x4_MakeScale(&scale, maVector3D(Uniform(rng, 0.5f, 2.0f), Uniform(rng, 0.5f, 2.0f), Uniform(rng, 0.5f, 2.0f)));
    maMatrix4x4_Multiply(&m, rotation, scale);
    // The translation has to be set after the multiplication, which writes the whole matrix.
    maMatrix4x4_SetAxis(&m, 3, RandomVector(rng, 100.0f), 1.0f);
    return m;
}
} // namespace

// ---- Scalars and the table arc cosine

TEST(maFastArcCos, TableEndsAndCentreAreExact)
{
    // Stops the test at once if the tables are not filled, since the comparisons after it would
    // then mean nothing.
    ASSERT_TRUE(g_maTestTablesReady);
    EXPECT_EQ(maFastArcCos(1.0f), 0.0f);
    EXPECT_EQ(maFastArcCos(-1.0f), g_maArcCosTable[0]);
    EXPECT_FLOAT_EQ(maFastArcCos(-1.0f), 3.14159265f);
    // Entry 0 belongs to -1, entry 1023 to 0 and entry 2047 to 1, so the stored angles fall from
    // pi to 0 as the index rises.
    EXPECT_EQ(maFastArcCos(0.0f), g_maArcCosTable[1023]);
    EXPECT_FLOAT_EQ(maFastArcCos(0.0f), 1.5707964f);
    EXPECT_EQ(g_maArcCosTable[2047], 0.0f);
    EXPECT_EQ(g_maArcCosInitialised, 1);
}

TEST(maFastArcCos, FollowsTheArcCosine)
{
    for (int i = 0; i <= 20000; ++i)
    {
        const float x = -1.0f + 2.0f * float(i) / 20000.0f;
        // The slope of the arc cosine grows without limit towards -1 and 1, so a table with
        // limited steps is much less exact there. Code that needs small angles must allow for an
        // error of about 0.01.
        const float tolerance = std::abs(x) < 0.9f ? 1e-5f : 1.2e-2f;
        EXPECT_NEAR(maFastArcCos(x), std::acos(double(x)), tolerance) << x;
        EXPECT_NEAR(maFastArcCosDouble(x), std::acos(double(x)), tolerance) << x;
        EXPECT_NEAR(maFastArcSinDouble(x), std::asin(double(x)), tolerance) << x;
    }
}

TEST(maFastArcCos, ClampsInputsOutsideTheRange)
{
    struct Case { float x; float expected; };
    // Values slightly past 1 are common when the dot product of two unit vectors is rounded, so
    // they must give the end entries and not an index outside the table.
    const Case cases[] = {
        {1.0005f, 0.0f}, {1.001f, 0.0f}, {1.5f, 0.0f}, {1e30f, 0.0f}, {std::numeric_limits<float>::infinity(), 0.0f},
        {-1.0005f, g_maArcCosTable[0]}, {-1.01f, g_maArcCosTable[0]}, {-7.0f, g_maArcCosTable[0]},
        {-std::numeric_limits<float>::infinity(), g_maArcCosTable[0]},
    };
    for (const Case& c : cases)
        EXPECT_EQ(maFastArcCos(c.x), c.expected) << c.x;
    EXPECT_EQ(maFastArcCosDouble(3.0), 0.0);
    EXPECT_EQ(maFastArcCosDouble(-3.0), g_maArcCosTableDouble[0]);
    // A NaN input stays inside the table.
    const float nanResult = maFastArcCos(std::numeric_limits<float>::quiet_NaN());
    // Comparisons with NaN are false, so this check would also fail if the result itself were NaN.
    EXPECT_TRUE(nanResult >= 0.0f && nanResult <= 3.1416f);
}

TEST(maScalar, Helpers)
{
    // The difference equals the tolerance exactly, and equality counts as near.
    EXPECT_TRUE(maNearlyEqual(1.0f, 1.5f, 0.5f));
    EXPECT_FALSE(maNearlyEqual(1.0f, 1.5f, 0.4999f));
    EXPECT_EQ(maClamp(5.0f, 0.0f, 2.0f), 2.0f);
    EXPECT_EQ(maClamp(-5.0f, 0.0f, 2.0f), 0.0f);
    // The fraction comes first: 2 + 0.25 * (6 - 2) = 3.
    EXPECT_EQ(maLerp(0.25f, 2.0f, 6.0f), 3.0f);
    EXPECT_EQ(maDegreesToRadians(180.0f), 180.0f * 0.017453292f);
    // The first argument is divided by the square root of the second: 6 / sqrt(4) = 3.
    EXPECT_EQ(maRecipSqrtQuotient(6.0f, 4.0f), 3.0f);
}

// ---- Vectors

TEST(maVector3D, LengthsAndNormalisation)
{
    const maVector3D v(3.0f, 4.0f, 12.0f);
    EXPECT_EQ(maVector3D::LengthSquared(v), 169.0f);
    EXPECT_EQ(maVector3D::Length(v), 13.0f);
    EXPECT_EQ(maVector3D::Distance(v, maVector3D(3.0f, 4.0f, 0.0f)), 12.0f);
    EXPECT_FLOAT_EQ(maVector3D::InverseLength(v), 1.0f / 13.0f);

    // Squared length 2^-24 is below 2^-23: no inverse.
    const float tiny = std::sqrt(0x1p-24f);
    EXPECT_EQ(maVector3D::InverseLength(maVector3D(tiny, 0.0f, 0.0f)), 0.0f);
    // The squared length is 2^-22, just above the limit, so a real inverse comes back, and powers
    // of two make it exact.
    EXPECT_EQ(maVector3D::InverseLength(maVector3D(0x1p-11f, 0.0f, 0.0f)), 0x1p11f);

    maVector3D r;
    const maVector3D fallback(0.0f, 1.0f, 0.0f);
    // A vector too short to normalise gives the fallback, so the caller gets a usable direction
    // without a test of its own.
    EXPECT_VEC3_EQ(*maVector3D::SafeNormalised(&r, maVector3D(0.0f, 0.0f, 0.0f), fallback), fallback);
    EXPECT_VEC3_NEAR(*maVector3D::SafeNormalised(&r, v, fallback), maVector3D(3.0f / 13, 4.0f / 13, 12.0f / 13), 1e-7f);
    // The y component is dropped before normalising: (3, 4) has length 5, which gives 0.6 and 0.8.
    // A vertical vector has nothing left and takes the fallback.
    EXPECT_VEC3_NEAR(*maVector3D::HorizontalDirection(&r, maVector3D(3.0f, 100.0f, 4.0f), fallback),
                     maVector3D(0.6f, 0.0f, 0.8f), 1e-7f);
    EXPECT_VEC3_EQ(*maVector3D::HorizontalDirection(&r, maVector3D(0.0f, 5.0f, 0.0f), fallback), fallback);
    // The plain version has no such guard, so callers must not pass it a zero vector.
    maVector3D::Normalised(&r, maVector3D(0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(std::isfinite(r.x));
}

TEST(maVector3D, ProductsAndComparisons)
{
    const maVector3D x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    maVector3D r;
    EXPECT_VEC3_EQ(*maVector3D::Cross(&r, x, y), z);
    EXPECT_VEC3_EQ(*maVector3D::Cross(&r, y, z), x);
    EXPECT_EQ(maVector3D_TripleProduct(x, y, z), 1.0f);
    // Swapping two of the vectors flips the sign, which makes the triple product a test for
    // handedness.
    EXPECT_EQ(maVector3D_TripleProduct(y, x, z), -1.0f);
    EXPECT_EQ(maVector2D_Cross(maVector2D(1, 0), maVector2D(0, 1)), 1.0f);
    // Cross may write over an input.
    r = x;
    EXPECT_VEC3_EQ(*maVector3D::Cross(&r, r, y), z);
    // The tolerance applies to each component separately and includes its limit. All three differ
    // by 0.5 here, although the distance between the points is greater.
    EXPECT_TRUE(maVector3D::IsEqual(x, maVector3D(1.5f, 0.5f, -0.5f), 0.5f));
    EXPECT_FALSE(maVector3D::IsEqual(x, maVector3D(1.5f, 0.5f, -0.5001f), 0.5f));
    EXPECT_VEC3_EQ(*maVector3_Lerp(&r, 0.25f, maVector3D(0, 4, 8), maVector3D(4, 8, 0)), maVector3D(1, 5, 6));
    EXPECT_VEC3_EQ(*maVector3D_Scale(&r, maVector3D(1, 2, 3), 2.0f), maVector3D(2, 4, 6));
    EXPECT_VEC3_EQ(*maVector3D::Add(&r, 1, 2, 3, 10, 20, 30), maVector3D(11, 22, 33));
}

// ---- Matrices

TEST(maMatrix4x4, MultiplyAppliesInnerThenOuter)
{
    std::mt19937 rng(1);
    for (int i = 0; i < 200; ++i)
    {
        // The right operand acts on a point first, so the product applies inner and then outer.
        const maMatrix4x4 outer = RandomAffine(rng), inner = RandomAffine(rng);
        const maVector3D p = RandomVector(rng, 10.0f);
        maMatrix4x4 product;
        maMatrix4x4_Multiply(&product, outer, inner);
        maVector3D viaProduct, step, expected;
        maMatrix4x4_TransformPoint(&viaProduct, product, p);
        maMatrix4x4_TransformPoint(&expected, outer, *maMatrix4x4_TransformPoint(&step, inner, p));
        EXPECT_LT(MaxDifference(viaProduct, expected), 1e-3f);

        // The destination may be either operand.
        maMatrix4x4 a = outer, b = inner;
        maMatrix4x4_Multiply(&a, a, inner);
        maMatrix4x4_Multiply(&b, outer, b);
        // The operands are the same, so the results must match exactly. A difference would mean
        // that elements were overwritten while still needed.
        EXPECT_EQ(MaxDifference(a, product), 0.0f);
        EXPECT_EQ(MaxDifference(b, product), 0.0f);
        maMatrix4x4 pre;
        maMatrix4x4_PreMultiply(&pre, outer, inner);
        EXPECT_EQ(MaxDifference(pre, product), 0.0f);
    }
}

TEST(maMatrix4x4, TranslationLivesInRowThree)
{
    maMatrix4x4 t;
    maMatrix4x4_MakeTranslation(&t, maVector3D(1, 2, 3));
    EXPECT_EQ(t.m[3][0], 1.0f);
    EXPECT_EQ(t.m[3][2], 3.0f);
    // Column 3 must stay (0, 0, 0, 1), otherwise transformed points would get a w other than 1.
    EXPECT_EQ(t.m[0][3], 0.0f);
    maVector3D r;
    EXPECT_VEC3_EQ(*maMatrix4x4_TransformPoint(&r, t, maVector3D(10, 20, 30)), maVector3D(11, 22, 33));
    // Directions ignore row 3, so a translation leaves them as they are.
    EXPECT_VEC3_EQ(*maMatrix4x4_TransformVector(&r, t, maVector3D(10, 20, 30)), maVector3D(10, 20, 30));
    EXPECT_VEC3_EQ(*maMatrix4x4_GetTranslation(&r, t), maVector3D(1, 2, 3));
    maVector4D r4;
    maMatrix4x4_TransformVector4(&r4, t, maVector4D(10, 20, 30, 2));
    // w scales the translation: 10 + 2 * 1 = 12.
    EXPECT_EQ(r4.x, 12.0f);
    EXPECT_EQ(r4.w, 2.0f);
    // Here the vector is a column, so each result is a row of the matrix times the vector. The
    // translation then ends up in w and x stays 10.
    maMatrix4x4_MultiplyColumn(&r4, t, maVector4D(10, 20, 30, 1));
    EXPECT_EQ(r4.x, 10.0f);
    // Row 3 . (10, 20, 30, 1) = 10 + 40 + 90 + 1.
    EXPECT_EQ(r4.w, 141.0f);
}

TEST(maMatrix4x4, InverseTimesMatrixIsIdentity)
{
    std::mt19937 rng(2);
    for (int i = 0; i < kRotations; ++i)
    {
        const maMatrix4x4 m = RandomAffine(rng);
        maMatrix4x4 inverse, product;
        maMatrix4x4_Invert(&inverse, m);
        maMatrix4x4_Multiply(&product, inverse, m);
        EXPECT_LT(MaxDifference(product, maMatrix4x4_Identity), 1e-4f);
        // Both orders are checked because rounding affects them differently, most of all in the
        // translation.
        maMatrix4x4_Multiply(&product, m, inverse);
        EXPECT_LT(MaxDifference(product, maMatrix4x4_Identity), 1e-4f);

        // InverseOf may write over its input.
        maMatrix4x4 inPlace = m;
        maMatrix4x4_InverseOf(&inPlace, inPlace);
        EXPECT_EQ(MaxDifference(inPlace, inverse), 0.0f);
    }
}

TEST(maMatrix4x4, RigidInverseAndInverseTransforms)
{
    std::mt19937 rng(3);
    for (int i = 0; i < kRotations; ++i)
    {
        maMatrix4x4 m;
        maMatrix4x4_FromQuaternionAndPosition(&m, RandomUnitQuaternion(rng), RandomVector(rng, 100.0f));
        maMatrix4x4 inverse, general, product;
        // This shortcut is valid only for rotation plus translation. A scaled matrix needs
        // maMatrix4x4_Invert, which must agree with it on rigid input.
        maMatrix4x4_InvertOrthonormal(&inverse, m);
        maMatrix4x4_Multiply(&product, inverse, m);
        EXPECT_LT(MaxDifference(product, maMatrix4x4_Identity), 1e-5f);
        maMatrix4x4_Invert(&general, m);
        EXPECT_LT(MaxDifference(general, inverse), 1e-4f);

        const maVector3D p = RandomVector(rng, 50.0f);
        maVector3D world, back;
        maMatrix4x4_TransformPoint(&world, m, p);
        // Takes the point back through the matrix itself, so callers need not build an inverse
        // first.
        EXPECT_LT(MaxDifference(*maMatrix4x4_InverseTransformPoint(&back, m, world), p), 1e-4f);
        maMatrix4x4_TransformVector(&world, m, p);
        EXPECT_LT(MaxDifference(*maMatrix4x4_InverseTransformVector(&back, m, world), p), 1e-4f);
    }
}

TEST(maMatrix4x4, DeterminantMinorsAndSingularInverse)
{
    maMatrix4x4 scale;
    maMatrix4x4_MakeScale(&scale, maVector3D(2, 3, 4));
    EXPECT_EQ(maMatrix4x4_Determinant(scale), 24.0f);
    // Striking row 0 and column 0 leaves the diagonal 3, 4, 1, so the minor is 12.
    EXPECT_EQ(maMatrix4x4_Minor(scale, 0, 0), 12.0f);
    EXPECT_EQ(maMatrix4x4_Minor(scale, 3, 3), 24.0f);
    maMatrix4x4 cofactors, adjugate;
    maMatrix4x4_Cofactors(&cofactors, scale);
    EXPECT_EQ(cofactors.m[1][1], 8.0f);
    // The matrix is not symmetric, so an adjugate that was not the transpose of the cofactors
    // would be noticed. Its determinant is 1 * 4 - 2 * 3 = -2.
    const maMatrix4x4 m = {{{1, 2, 0, 0}, {3, 4, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}}};
    maMatrix4x4_Cofactors(&cofactors, m);
    maMatrix4x4_Adjugate(&adjugate, m);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(adjugate.m[i][j], cofactors.m[j][i]);
    EXPECT_EQ(cofactors.m[0][1], -3.0f); // -(minor of row 0, column 1)
    EXPECT_EQ(maMatrix4x4_Determinant(m), -2.0f);

    maMatrix4x4 singular = maMatrix4x4_Identity, inverse;
    // A zero on the diagonal makes the determinant 0. The inversion reports no failure, so callers
    // must check for this case beforehand or test the result.
    singular.m[2][2] = 0.0f;
    maMatrix4x4_Invert(&inverse, singular);
    EXPECT_FALSE(std::isfinite(inverse.m[0][0]));
}

TEST(maMatrix4x4, EulerAnglesMatchTheQuaternionAndTheForwardAxis)
{
    std::mt19937 rng(4);
    for (int i = 0; i < kRotations; ++i)
    {
        // x is roll, y pitch and z yaw. Pitch stays below pi / 2, about 1.571, because roll and
        // yaw cannot be told apart there.
        const maVector3D angles(Uniform(rng, -3.1f, 3.1f), Uniform(rng, -1.45f, 1.45f), Uniform(rng, -3.1f, 3.1f));
        maMatrix4x4 fromEuler, fromQuaternion;
        maQuaternion q;
        maMatrix4x4_FromEulerAngles(&fromEuler, angles);
        maMatrix4x4_FromQuaternion(&fromQuaternion, *maQuaternion_FromEulerAngles(&q, angles));
        EXPECT_LT(MaxDifference(fromEuler, fromQuaternion), 1e-5f);

        // Roll is missing from the expected forward axis because it turns about that very axis.
        const float r = angles.x, p = angles.y, h = angles.z;
        EXPECT_VEC3_NEAR(maMatrix4x4_GetAxis(fromEuler, 2),
                         maVector3D(std::cos(p) * std::sin(h), -std::sin(p), std::cos(p) * std::cos(h)), 1e-6f);
        (void)r;

        // Euler -> matrix -> Euler -> matrix, and the same through the quaternion.
        maVector3D back;
        maMatrix4x4 again;
        maMatrix4x4_ToEulerAngles(&back, fromEuler);
        maMatrix4x4_FromEulerAngles(&again, back);
        // The matrices are compared and not the angles, since angles that differ by a full turn
        // describe the same rotation. Pitch has one value in this range, so it can be compared
        // directly.
        EXPECT_LT(MaxDifference(again, fromEuler), 2e-4f) << angles.x << " " << angles.y << " " << angles.z;
        EXPECT_NEAR(back.y, angles.y, 2e-4f);
        maQuaternion_ToEulerAngles(&back, q);
        maMatrix4x4_FromEulerAngles(&again, back);
        EXPECT_LT(MaxDifference(again, fromEuler), 2e-4f);
    }
}

TEST(maMatrix4x4, PositivePitchTurnsForwardDown)
{
    maMatrix4x4 m;
    maMatrix4x4_FromEulerAngles(&m, maVector3D(0.0f, 0.5f, 0.0f));
    maVector3D forward;
    maMatrix4x4_TransformVector(&forward, m, maVector3D(0, 0, 1));
    // Forward has y = -sin(0.5), about -0.48.
    EXPECT_LT(forward.y, 0.0f);
    // Roll alone turns X towards Y (a rotation about Z).
    maMatrix4x4_FromEulerAngles(&m, maVector3D(maHalfPi, 0.0f, 0.0f));
    EXPECT_VEC3_NEAR(maMatrix4x4_GetAxis(m, 0), maVector3D(0, 1, 0), 1e-6f);
    // Yaw alone turns forward towards +X.
    maMatrix4x4_FromEulerAngles(&m, maVector3D(0.0f, 0.0f, maHalfPi));
    EXPECT_VEC3_NEAR(maMatrix4x4_GetAxis(m, 2), maVector3D(1, 0, 0), 1e-6f);
}

TEST(maMatrix4x4, GimbalLockReportsEverythingAsYaw)
{
    for (float pitch : {maHalfPi, -maHalfPi})
    {
        const maVector3D angles(0.7f, pitch, 0.2f);
        maMatrix4x4 m, again;
        maQuaternion q;
        maMatrix4x4_FromEulerAngles(&m, angles);
        maVector3D back;
        maMatrix4x4_ToEulerAngles(&back, m);
        // Roll is folded into yaw: at pitch +pi / 2 the yaw becomes 0.2 - 0.7 = -0.5, and at -pi /
        // 2 it becomes 0.2 + 0.7 = 0.9. The input angles are lost, but the rotation is kept, which
        // the rebuilt matrix shows.
        EXPECT_EQ(back.x, 0.0f);
        EXPECT_EQ(back.y, pitch);
        maMatrix4x4_FromEulerAngles(&again, back);
        EXPECT_LT(MaxDifference(again, m), 1e-5f);

        maQuaternion_ToEulerAngles(&back, *maQuaternion_FromEulerAngles(&q, angles));
        EXPECT_EQ(back.x, 0.0f);
        EXPECT_EQ(back.y, pitch);
        maMatrix4x4_FromEulerAngles(&again, back);
        EXPECT_LT(MaxDifference(again, m), 1e-5f);
    }
}

TEST(maMatrix4x4, RotationAboutAxis)
{
    const maVector3D axis(0.0f, 0.6f, 0.8f);
    maMatrix4x4 m;
    // Angles up to 0.001 in size count as no rotation and give the exact identity, while 0.0011
    // below already turns. Many tiny turns applied one by one would therefore add up to nothing.
    for (float angle : {0.001f, -0.001f, 0.0f})
    {
        maMatrix4x4_FromRotationAboutAxis(&m, {angle, axis});
        EXPECT_EQ(MaxDifference(m, maMatrix4x4_Identity), 0.0f) << angle;
    }
    maMatrix4x4_FromRotationAboutAxis(&m, {0.0011f, axis});
    EXPECT_GT(MaxDifference(m, maMatrix4x4_Identity), 0.0f);

    std::mt19937 rng(5);
    for (int i = 0; i < 500; ++i)
    {
        maVector3D n;
        maVector3D::Normalised(&n, RandomVector(rng, 1.0f));
        const maRotationAboutAxis rotation{Uniform(rng, -3.0f, 3.0f), n};
        maQuaternion q;
        maMatrix4x4 fromQuaternion;
        maMatrix4x4_FromRotationAboutAxis(&m, rotation);
        maMatrix4x4_FromQuaternion(&fromQuaternion, *maQuaternion_FromAxisAngle(&q, rotation));
        EXPECT_LT(MaxDifference(m, fromQuaternion), 1e-5f);
        maRotationAboutAxis back;
        // q and -q stand for the same rotation, so the way back may change the sign, and the
        // comparison has to accept either.
        maQuaternion_ToRotationAboutAxis(&back, q);
        maQuaternion again;
        maQuaternion_FromRotationAboutAxis(&again, back);
        // The angle comes from the table arc cosine of w, coarse where |w| nears 1.
        EXPECT_LT(QuaternionDifferenceUpToSign(again, q), std::abs(q.w) < 0.9f ? 1e-4f : 1.2e-2f);
    }
}

TEST(maMatrix4x4, OrientationAndCameraFrames)
{
    maMatrix4x4 m;
    const maVector3D position(1, 2, 3);
    // Forward has length 2 on purpose: the rows must come out with unit length. Row 0 is right,
    // row 1 up, row 2 forward and row 3 the position.
    maMatrix4x4_MakeOrientation(&m, position, maVector3D(0, 0, 2), maVector3D(0, 1, 0));
    EXPECT_LT(MaxDifference(m, maMatrix4x4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}}), 1e-7f);

    // Forward parallel to up: +Y is used as up; forward along +Y as well: +Z.
    maMatrix4x4_MakeOrientation(&m, position, maVector3D(1, 0, 0), maVector3D(3, 0, 0));
    EXPECT_VEC3_NEAR(maMatrix4x4_GetAxis(m, 1), maVector3D(0, 1, 0), 1e-7f);
    // Right is up x forward, here Y x X = -Z.
    EXPECT_VEC3_NEAR(maMatrix4x4_GetAxis(m, 0), maVector3D(0, 0, -1), 1e-7f);
    maMatrix4x4_MakeOrientation(&m, position, maVector3D(0, 1, 0), maVector3D(0, 1, 0));
    EXPECT_VEC3_NEAR(maMatrix4x4_GetAxis(m, 1), maVector3D(0, 0, 1), 1e-7f);
    EXPECT_VEC3_NEAR(maMatrix4x4_GetAxis(m, 2), maVector3D(0, 1, 0), 1e-7f);
    EXPECT_TRUE(maMatrix4x4_HasUnitAxes(m));

    maMatrix4x4_MakeCameraFrame(&m, position, maVector3D(0, 0, 1), maVector3D(0, 1, 0));
    // A camera frame looks along its negative third axis, so row 2 is the reverse of the forward
    // direction passed in.
    EXPECT_VEC3_NEAR(maMatrix4x4_GetAxis(m, 2), maVector3D(0, 0, -1), 1e-7f);
    EXPECT_VEC3_NEAR(maMatrix4x4_GetAxis(m, 1), maVector3D(0, 1, 0), 1e-7f);
    // right = back x up.
    EXPECT_VEC3_NEAR(maMatrix4x4_GetAxis(m, 0), maVector3D(1, 0, 0), 1e-7f);
    EXPECT_VEC3_EQ(maMatrix4x4_GetAxis(m, 3), position);
}

TEST(maMatrix4x4, ScaleHelpersAndOrthonormalise)
{
    maMatrix4x4 scale, m, r;
    maMatrix4x4_MakeScale(&scale, maVector3D(2, 1, 1));
    EXPECT_FALSE(maMatrix4x4_HasUnitAxes(scale));
    maVector3D lengths;
    EXPECT_VEC3_EQ(*maMatrix4x4_GetAxisLengths(&lengths, scale), maVector3D(2, 1, 1));
    m = scale;
    maMatrix4x4_RemoveScale(&m);
    EXPECT_EQ(MaxDifference(m, maMatrix4x4_Identity), 0.0f);

    // Squared lengths within 0.01 of 1 count as unit and are left alone.
    maMatrix4x4_MakeScale(&scale, maVector3D(std::sqrt(1.0099f), 1, 1));
    EXPECT_TRUE(maMatrix4x4_HasUnitAxes(scale));
    m = scale;
    // The scale left in place is about 1.005, so a matrix can still carry a small scale after this
    // call.
    EXPECT_EQ(MaxDifference(*maMatrix4x4_RemoveScale(&m), scale), 0.0f);

    maMatrix4x4_MakeTranslation(&m, maVector3D(1, 2, 3));
    // The three scaling helpers differ in what they touch: this one changes the translation alone,
    // the next one the upper 3x3 alone, and the last one every element, including the 1 in the
    // corner.
    maMatrix4x4_ScaleTranslation(&r, m, 2.0f);
    EXPECT_VEC3_EQ(maMatrix4x4_GetAxis(r, 3), maVector3D(2, 4, 6));
    EXPECT_EQ(r.m[3][3], 1.0f);
    maMatrix4x4_ScaleRotation(&r, m, 3.0f);
    EXPECT_EQ(r.m[1][1], 3.0f);
    EXPECT_EQ(r.m[3][1], 2.0f);
    maMatrix4x4_ScaleAll(&r, 2.0f, m);
    EXPECT_EQ(r.m[3][3], 2.0f);

    maMatrix4x4 t;
    maMatrix4x4_Transpose(&t, m);
    EXPECT_EQ(t.m[0][3], 1.0f);

    maMatrix4x4_Make2DTransform(&m, maVector2D(5, 6), maVector2D(2, 3), 0.0f);
    EXPECT_EQ(MaxDifference(m, maMatrix4x4{{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 1, 0}, {5, 6, 0, 1}}}), 0.0f);

    // A drifted rotation comes back orthonormal with row 2 keeping its direction.
    std::mt19937 rng(6);
    for (int i = 0; i < 200; ++i)
    {
        maMatrix4x4_FromQuaternion(&m, RandomUnitQuaternion(rng));
        // Adds small errors to the upper 3x3, as many chained multiplications would.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                m.m[row][col] += Uniform(rng, -0.01f, 0.01f);
        // Must be read before the call below, which works in place.
        const maVector3D row2 = maMatrix4x4_GetAxis(m, 2);
        maMatrix4x4_Orthonormalise(&m);
        // For an orthonormal matrix the transpose is the inverse, so this product must be the
        // identity.
        maMatrix4x4 mt, product;
        maMatrix4x4_Transpose(&mt, m);
        maMatrix4x4_Multiply(&product, mt, m);
        EXPECT_LT(MaxDifference(product, maMatrix4x4_Identity), 1e-5f);
        maVector3D direction;
        EXPECT_VEC3_NEAR(maMatrix4x4_GetAxis(m, 2), *maVector3D::Normalised(&direction, row2), 1e-6f);
        // A positive triple product shows that the axes were not mirrored, which the product with
        // the transpose would not reveal.
        EXPECT_GT(maVector3D_TripleProduct(maMatrix4x4_GetAxis(m, 0), maMatrix4x4_GetAxis(m, 1), maMatrix4x4_GetAxis(m, 2)), 0.0f);
    }
}
