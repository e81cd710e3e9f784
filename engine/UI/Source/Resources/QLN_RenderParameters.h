#pragma once
// The 40-byte transform value of an instance: a 2-D matrix, a colour transform and an aspect.

#include <cstdint>

struct qlnRenderParameters
{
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

    bool operator==(const qlnRenderParameters& other) const = default;
};
static_assert(sizeof(qlnRenderParameters) == 40, "the transform value is 40 bytes");
