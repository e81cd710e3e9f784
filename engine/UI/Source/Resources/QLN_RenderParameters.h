#pragma once
// The 40-byte transform value of an instance: a 2-D matrix, a colour transform and an aspect.
// Points are row vectors (x, y, 0, 1) times the matrix whose rows are (scale x, rotate/skew 0),
// (rotate/skew 1, scale y), (0, 0, 1, 0) and (translate x, translate y, 0, 1).

#include <cstdint>

struct qlnMatrix
{
    float m[4][4];

    static qlnMatrix Identity();
    // this then other: a point passes through this matrix first.
    qlnMatrix operator*(const qlnMatrix& other) const;
    // The point (x, y, 0, 1) through the matrix.
    void TransformPoint(float x, float y, float& outX, float& outY) const;
};

struct qlnRenderParameters
{
    // Identity (no matrix, no colour transform), with an aspect of 1 or the given one.
    qlnRenderParameters() = default;
    explicit qlnRenderParameters(float aspect) : m_aspect(aspect) {}
    // A matrix without a colour transform.
    qlnRenderParameters(float translateX, float translateY, float scaleX, float scaleY, float rotateSkew0,
                        float rotateSkew1, float aspect);
    // A matrix and a colour transform.
    qlnRenderParameters(float translateX, float translateY, float scaleX, float scaleY, float rotateSkew0,
                        float rotateSkew1, uint32_t multiply, uint32_t add, float aspect);

    bool IsIdentity() const { return !m_hasMatrix && !m_hasColourTransform; }
    // The identity matrix without a matrix.
    qlnMatrix ToMatrix() const;
    // ToMatrix with element (0, 1) multiplied by the aspect and element (1, 0) divided by it.
    qlnMatrix ToMatrixWithAspect() const;
    // The general inverse of ToMatrix (false, and the identity, when it has none).
    bool GetInverseMatrix(qlnMatrix& inverse) const;
    // Each byte of the colour through the multiply and add bytes at its position.
    uint32_t ApplyColour(uint32_t colour) const;
    // other inside this: points pass through other's matrix first, then this one's; both flags set.
    qlnRenderParameters Concatenate(const qlnRenderParameters& other) const;

    bool operator==(const qlnRenderParameters& other) const = default;

    bool m_hasMatrix = false;
    bool m_hasColourTransform = false;
    float m_translateX = 0.0f;
    float m_translateY = 0.0f;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    float m_rotateSkew0 = 0.0f;
    float m_rotateSkew1 = 0.0f;
    uint32_t m_colourMultiply = 0xFFFFFFFFu;
    uint32_t m_colourAdd = 0;
    float m_aspect = 1.0f;
};
static_assert(sizeof(qlnRenderParameters) == 40, "the transform value is 40 bytes");
