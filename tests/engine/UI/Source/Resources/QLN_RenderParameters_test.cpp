// The transform value: its four constructors, the matrix forms (the aspect on the off-diagonal),
// the inverse, the colour transform byte by byte and the concatenation of two transforms.
#include <gtest/gtest.h>

#include "UI/Resources/QLN_RenderParameters.h"

namespace uiRenderParametersTest
{
void ExpectMatrix(const qlnMatrix& m, const float (&expected)[4][4])
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_FLOAT_EQ(m.m[row][column], expected[row][column]) << row << "," << column;
}

TEST(UIRenderParameters, ConstructorsSetFlagsAndValues)
{
    const qlnRenderParameters identity;
    EXPECT_FALSE(identity.m_hasMatrix);
    EXPECT_FALSE(identity.m_hasColourTransform);
    EXPECT_TRUE(identity.IsIdentity());
    EXPECT_EQ(identity.m_scaleX, 1.0f);
    EXPECT_EQ(identity.m_colourMultiply, 0xFFFFFFFFu);
    EXPECT_EQ(identity.m_colourAdd, 0u);
    EXPECT_EQ(identity.m_aspect, 1.0f);

    const qlnRenderParameters aspect(0.75f);
    EXPECT_TRUE(aspect.IsIdentity());
    EXPECT_EQ(aspect.m_aspect, 0.75f);

    const qlnRenderParameters matrix(1, 2, 3, 4, 5, 6, 2.0f);
    EXPECT_TRUE(matrix.m_hasMatrix);
    EXPECT_FALSE(matrix.m_hasColourTransform);
    EXPECT_EQ(matrix.m_translateY, 2.0f);
    EXPECT_EQ(matrix.m_rotateSkew1, 6.0f);
    EXPECT_EQ(matrix.m_colourMultiply, 0xFFFFFFFFu);

    const qlnRenderParameters full(1, 2, 3, 4, 5, 6, 0x80808080u, 0x01020304u, 1.0f);
    EXPECT_TRUE(full.m_hasMatrix);
    EXPECT_TRUE(full.m_hasColourTransform);
    EXPECT_EQ(full.m_colourMultiply, 0x80808080u);
    EXPECT_EQ(full.m_colourAdd, 0x01020304u);
}

TEST(UIRenderParameters, MatrixFormsAndPoints)
{
    const qlnRenderParameters t(10, 20, 2, 3, 0.5f, 0.25f, 2.0f);
    ExpectMatrix(t.ToMatrix(), {{2, 0.5f, 0, 0}, {0.25f, 3, 0, 0}, {0, 0, 1, 0}, {10, 20, 0, 1}});
    ExpectMatrix(t.ToMatrixWithAspect(), {{2, 1.0f, 0, 0}, {0.125f, 3, 0, 0}, {0, 0, 1, 0}, {10, 20, 0, 1}});
    // x' = x sx + y r1 + tx, y' = x r0 + y sy + ty.
    float x = 0, y = 0;
    t.ToMatrix().TransformPoint(1, 1, x, y);
    EXPECT_FLOAT_EQ(x, 12.25f);
    EXPECT_FLOAT_EQ(y, 23.5f);
    // Without a matrix (even with values in the fields) the identity.
    qlnRenderParameters flagless = t;
    flagless.m_hasMatrix = false;
    ExpectMatrix(flagless.ToMatrix(), {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
}

TEST(UIRenderParameters, InverseUndoesTheMatrix)
{
    const qlnRenderParameters t(10, -20, 2, 4, 0.5f, -1.0f, 1.0f);
    qlnMatrix inverse;
    ASSERT_TRUE(t.GetInverseMatrix(inverse));
    const qlnMatrix product = t.ToMatrix() * inverse;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(product.m[row][column], row == column ? 1.0f : 0.0f, 1e-5f);
    float x = 0, y = 0;
    t.ToMatrix().TransformPoint(3, 7, x, y);
    inverse.TransformPoint(x, y, x, y);
    EXPECT_NEAR(x, 3.0f, 1e-4f);
    EXPECT_NEAR(y, 7.0f, 1e-4f);
    // A collapsed matrix has none.
    EXPECT_FALSE(qlnRenderParameters(0, 0, 0, 1, 0, 0, 1.0f).GetInverseMatrix(inverse));
}

TEST(UIRenderParameters, ColourChannelsByPosition)
{
    struct Case
    {
        uint32_t multiply, add, colour, expected;
    };
    const Case cases[] = {
        {0xFFFFFFFFu, 0x00000000u, 0x12345678u, 0x12345678u},  // unchanged
        {0x80808080u, 0x00000000u, 0xFFFFFFFFu, 0x80808080u},  // 255 * 128 / 255
        {0x00000000u, 0x0A141E28u, 0xFFFFFFFFu, 0x0A141E28u},  // only the add
        {0xFFFFFFFFu, 0x10101010u, 0xF8F8F8F8u, 0xFFFFFFFFu},  // saturates at 255
        {0x7F000000u, 0x00000001u, 0xC8000001u, 0x63000001u},  // trunc(200 * 127 / 255) = 99; 1 * 0 + 1
    };
    for (const Case& c : cases)
    {
        const qlnRenderParameters t(0, 0, 1, 1, 0, 0, c.multiply, c.add, 1.0f);
        EXPECT_EQ(t.ApplyColour(c.colour), c.expected) << std::hex << c.colour;
    }
    // Without a colour transform the colour passes.
    EXPECT_EQ(qlnRenderParameters(0, 0, 1, 1, 0, 0, 1.0f).ApplyColour(0xDEADBEEFu), 0xDEADBEEFu);
}

TEST(UIRenderParameters, ConcatenationCombinesMatrixColourAndAspect)
{
    // A parent that scales by 2 and moves by (100, 0); a child that moves by (5, 7).
    const qlnRenderParameters parent(100, 0, 2, 2, 0, 0, 0x80FFFFFFu, 0x00000010u, 2.0f);
    const qlnRenderParameters child(5, 7, 1, 1, 0, 0, 0x80FFFFFFu, 0x00000020u, 0.5f);
    const qlnRenderParameters both = parent.Concatenate(child);
    EXPECT_TRUE(both.m_hasMatrix);
    EXPECT_TRUE(both.m_hasColourTransform);
    // A child point passes through the child first: (1, 1) -> (6, 8) -> (112, 16).
    float x = 0, y = 0;
    both.ToMatrix().TransformPoint(1, 1, x, y);
    EXPECT_FLOAT_EQ(x, 112.0f);
    EXPECT_FLOAT_EQ(y, 16.0f);
    EXPECT_EQ(both.m_scaleX, 2.0f);
    EXPECT_EQ(both.m_translateX, 110.0f);
    // Multiplies: trunc(128 * 128 / 255) = 64 in the top byte; the add is the child's transform
    // applied to the parent's add: 0x10 * 255 / 255 + 0x20.
    EXPECT_EQ(both.m_colourMultiply, 0x40FFFFFFu);
    EXPECT_EQ(both.m_colourAdd, 0x00000030u);
    EXPECT_EQ(both.m_aspect, 1.0f);

    // A parent without matrix or colour takes the child's.
    const qlnRenderParameters plain;
    const qlnRenderParameters taken = plain.Concatenate(child);
    EXPECT_EQ(taken.m_translateX, 5.0f);
    EXPECT_EQ(taken.m_colourMultiply, 0x80FFFFFFu);
    EXPECT_EQ(taken.m_colourAdd, 0x00000020u);
    // Neither has anything: both flags set on an identity.
    const qlnRenderParameters none = plain.Concatenate(plain);
    EXPECT_TRUE(none.m_hasMatrix && none.m_hasColourTransform);
    EXPECT_EQ(none.m_scaleX, 1.0f);
    EXPECT_EQ(none.m_colourMultiply, 0xFFFFFFFFu);
    EXPECT_EQ(none.m_colourAdd, 0u);
}
}  // namespace uiRenderParametersTest
