// One placed building of the city: a 36-byte record kept by value in its cell. The position
// comes first, then byte-encoded orientation (sine and cosine of the rotation about Y) and
// horizontal scales. The culling kernel reads these records directly, so the layout is fixed.
#pragma once

#include "Maths/MA_Vector.h"

#include <cstddef>
#include <cstdint>

struct slCityScapePlacement
{
    maVector3D position; // world position, y up
    uint8_t condition;   // 0..30, handed to the renderer
    uint8_t fade;        // model opacity set by culling
    uint8_t sine;        // trunc((v * 0.5 + 0.5) * 255)
    uint8_t cosine;
    uint8_t scaleX;      // trunc(((k - 1) * 10 * 0.5 + 0.5) * 255): 0..255 covers 0.9..1.1
    uint8_t scaleZ;
    uint8_t areaLight;
    uint8_t reserved;
    uint8_t structureIndex; // the structure's model index in the first structure library
    // The structure pointer slot and damage fields, laid out by the cityscape module.
    uint8_t structureAndDamage[15];

    // (b / 255 - 0.5) * 2
    static float DecodeUnit(uint8_t b) { return (static_cast<float>(b) / 255.0f - 0.5f) * 2.0f; }
    // 1 + 0.1 * (b / 255 - 0.5) * 2
    static float DecodeScale(uint8_t b) { return 1.0f + 0.1f * (static_cast<float>(b) / 255.0f - 0.5f) * 2.0f; }

    // The world position of a point given in the placement's frame (scale, rotate about Y, translate).
    maVector3D* TransformPoint(maVector3D* out, const maVector3D& p) const
    {
        const float s = DecodeUnit(sine), c = DecodeUnit(cosine);
        const float x = DecodeScale(scaleX) * p.x;
        const float z = DecodeScale(scaleZ) * p.z;
        const float wx = c * x - s * z + position.x;
        const float wy = p.y + position.y;
        const float wz = c * z + s * x + position.z;
        out->x = wx;
        out->y = wy;
        out->z = wz;
        return out;
    }

    // The radius times the larger of the two horizontal scales.
    float ScaleRadius(float radius) const
    {
        const float sx = DecodeScale(scaleX), sz = DecodeScale(scaleZ);
        return radius * (sx > sz ? sx : sz);
    }
};

static_assert(sizeof(slCityScapePlacement) == 36);
static_assert(offsetof(slCityScapePlacement, sine) == 14 && offsetof(slCityScapePlacement, cosine) == 15);
static_assert(offsetof(slCityScapePlacement, scaleX) == 16 && offsetof(slCityScapePlacement, scaleZ) == 17);
static_assert(offsetof(slCityScapePlacement, structureIndex) == 20);
