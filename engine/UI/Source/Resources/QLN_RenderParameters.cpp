/*
 * Turns the placement of an instance into matrices and colours, and combines nested placements.
 * The geometry starts from ToMatrix, which fills a 4 x 4 matrix from the 2-D fields; points are
 * row vectors, so the left factor of a product acts first. Colours are handled byte by byte with
 * the same rule for each byte, so the code does not depend on the channel order.
 */
#include "QLN_RenderParameters.h"

#include <algorithm>
#include <cmath>

qlnMatrix qlnMatrix::Identity()
{
    qlnMatrix result{};
    for (int i = 0; i < 4; ++i)
        result.m[i][i] = 1.0f;
    return result;
}

qlnMatrix qlnMatrix::operator*(const qlnMatrix& other) const
{
    qlnMatrix result{};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += m[row][k] * other.m[k][column];
            result.m[row][column] = sum;
        }
    return result;
}

void qlnMatrix::TransformPoint(float x, float y, float& outX, float& outY) const
{
    // With z = 0 the third row drops out, and w = 1 adds the translation once. With scale x 2, no
    // skew and translate x 10, x = 3 becomes 16.
    outX = x * m[0][0] + y * m[1][0] + m[3][0];
    outY = x * m[0][1] + y * m[1][1] + m[3][1];
}

qlnRenderParameters::qlnRenderParameters(float translateX, float translateY, float scaleX, float scaleY,
                                         float rotateSkew0, float rotateSkew1, float aspect)
    : m_hasMatrix(true),
      m_translateX(translateX),
      m_translateY(translateY),
      m_scaleX(scaleX),
      m_scaleY(scaleY),
      m_rotateSkew0(rotateSkew0),
      m_rotateSkew1(rotateSkew1),
      m_aspect(aspect)
{
}

// The delegated constructor sets the matrix part and its flag; only the colour part remains to be
// set here.
qlnRenderParameters::qlnRenderParameters(float translateX, float translateY, float scaleX, float scaleY,
                                         float rotateSkew0, float rotateSkew1, uint32_t multiply, uint32_t add,
                                         float aspect)
    : qlnRenderParameters(translateX, translateY, scaleX, scaleY, rotateSkew0, rotateSkew1, aspect)
{
    m_hasColourTransform = true;
    m_colourMultiply = multiply;
    m_colourAdd = add;
}

qlnMatrix qlnRenderParameters::ToMatrix() const
{
    qlnMatrix result = qlnMatrix::Identity();
    // Without the flag the stored translation, scale and skew are ignored, even if they hold other
    // values.
    if (!m_hasMatrix)
        return result;
    result.m[0][0] = m_scaleX;
    result.m[0][1] = m_rotateSkew0;
    result.m[1][0] = m_rotateSkew1;
    result.m[1][1] = m_scaleY;
    result.m[3][0] = m_translateX;
    result.m[3][1] = m_translateY;
    return result;
}

qlnMatrix qlnRenderParameters::ToMatrixWithAspect() const
{
    qlnMatrix result = ToMatrix();
    // Only the two skew elements change. With an aspect of 2, skews of 0.5 and -0.5 become 1 and
    // -0.25.
    result.m[0][1] *= m_aspect;
    result.m[1][0] /= m_aspect;
    return result;
}

bool qlnRenderParameters::GetInverseMatrix(qlnMatrix& inverse) const
{
    // Adjugate over determinant, by cofactors of the 4 x 4 matrix.
    const qlnMatrix a = ToMatrix();
    float cofactor[4][4];
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            float minor[3][3];
            for (int r = 0, mr = 0; r < 4; ++r)
            {
                // The minor leaves out the row and column of its cofactor; mr and mc advance only
                // for kept elements, so they stay within 0 to 2.
                if (r == row)
                    continue;
                for (int c = 0, mc = 0; c < 4; ++c)
                    if (c != column)
                        minor[mr][mc++] = a.m[r][c];
                ++mr;
            }
            const float det3 = minor[0][0] * (minor[1][1] * minor[2][2] - minor[1][2] * minor[2][1]) -
                               minor[0][1] * (minor[1][0] * minor[2][2] - minor[1][2] * minor[2][0]) +
                               minor[0][2] * (minor[1][0] * minor[2][1] - minor[1][1] * minor[2][0]);
            // Signs alternate like a chessboard: plus where row + column is even.
            cofactor[row][column] = ((row + column) % 2 == 0) ? det3 : -det3;
        }
    // Expansion along the first row. For these 2-D matrices it comes to scale x * scale y - skew 0
    // * skew 1, so scales of 2 and 4 without skew give 8.
    float determinant = 0.0f;
    for (int column = 0; column < 4; ++column)
        determinant += a.m[0][column] * cofactor[0][column];
    // A scale of zero without skew ends here, as do infinities and NaN. The test is for exactly
    // zero, so very small determinants are still inverted.
    if (determinant == 0.0f || !std::isfinite(determinant))
    {
        inverse = qlnMatrix::Identity();
        return false;
    }
    // The swapped indices transpose the cofactors, which makes them the adjugate.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            inverse.m[row][column] = cofactor[column][row] / determinant;
    return true;
}

uint32_t qlnRenderParameters::ApplyColour(uint32_t colour) const
{
    if (!m_hasColourTransform)
        return colour;
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const float channel = float((colour >> shift) & 0xFF);
        const float multiply = float((m_colourMultiply >> shift) & 0xFF);
        const float add = float((m_colourAdd >> shift) & 0xFF);
        // A multiply byte of 255 means one. Channel 200 with multiply 128 and add 10 gives 110.39,
        // cut to 110. The limit of 255 keeps a sum from spilling into the next byte; no lower
        // limit is needed, as no term is negative.
        const float value = std::min(255.0f, std::trunc(channel * multiply / 255.0f + add));
        result |= uint32_t(value) << shift;
    }
    return result;
}

qlnRenderParameters qlnRenderParameters::Concatenate(const qlnRenderParameters& other) const
{
    qlnRenderParameters result;
    // The flags are set even when both inputs are identities, so IsIdentity is false for every
    // result.
    result.m_hasMatrix = true;
    result.m_hasColourTransform = true;
    qlnMatrix matrix = other.ToMatrix();
    // Other's matrix is the left factor because points must meet it first. Swapping the factors
    // would, for instance, leave other's translation unscaled by this matrix.
    if (m_hasMatrix)
        matrix = matrix * ToMatrix();
    result.m_translateX = matrix.m[3][0];
    result.m_translateY = matrix.m[3][1];
    result.m_scaleX = matrix.m[0][0];
    result.m_scaleY = matrix.m[1][1];
    result.m_rotateSkew0 = matrix.m[0][1];
    result.m_rotateSkew1 = matrix.m[1][0];
    if (m_hasColourTransform)
    {
        uint32_t multiply = 0;
        // A missing transform counts as 255 in each byte, which leaves the product below
        // unchanged.
        const uint32_t otherMultiply = other.m_hasColourTransform ? other.m_colourMultiply : 0xFFFFFFFFu;
        for (int shift = 0; shift < 32; shift += 8)
        {
            // Integer division rounds down: 128 * 128 / 255 gives 64, while 255 * 128 / 255 gives
            // exactly 128.
            const uint32_t product = ((otherMultiply >> shift) & 0xFF) * ((m_colourMultiply >> shift) & 0xFF) / 255;
            multiply |= product << shift;
        }
        result.m_colourMultiply = multiply;
        result.m_colourAdd = other.ApplyColour(m_colourAdd);
    }
    else
    {
        result.m_colourMultiply = other.m_hasColourTransform ? other.m_colourMultiply : 0xFFFFFFFFu;
        result.m_colourAdd = other.m_hasColourTransform ? other.m_colourAdd : 0;
    }
    result.m_aspect = other.m_aspect * m_aspect;
    return result;
}
