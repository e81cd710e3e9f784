// One placed building of the city: a 36-byte record kept by value in its cell. The position
// comes first, then byte-encoded orientation (sine and cosine of the rotation about Y) and
// horizontal scales. The culling kernel reads these records directly, so the layout is fixed.
#pragma once

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// The shared description of one structure model.
struct slCityScapeStructure
{
    uint16_t TotalHealth = 65535; // 65535: indestructible
    // The structure's kind as its record under "global/cityscape/structures" gives it.
    uint8_t Kind = 0;
    // The model's bounding box in its own frame (empty until the cityscape fills it).
    maVector3D BoundsMin = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D BoundsMax = maVector3D(0.0f, 0.0f, 0.0f);
};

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
    // The structure pointer slot and damage fields, laid out by the cityscape module:
    // [0, 8) the structure pointer, [8, 10) the placement's own total health (0: the
    // structure's), [10, 12) the damage taken; the rest is kept for the module.
    uint8_t structureAndDamage[15];

    const slCityScapeStructure* GetStructure() const
    {
        const slCityScapeStructure* structure;
        std::memcpy(&structure, structureAndDamage, sizeof(structure));
        return structure;
    }
    void SetStructure(const slCityScapeStructure* structure)
    {
        std::memcpy(structureAndDamage, &structure, sizeof(structure));
    }
    // Its own value, else its structure's; 65535 (indestructible) without either.
    uint16_t GetTotalHealth() const
    {
        const uint16_t own = ReadWord(8);
        if (own != 0)
            return own;
        const slCityScapeStructure* structure = GetStructure();
        return structure != nullptr ? structure->TotalHealth : uint16_t(65535);
    }
    void SetTotalHealth(uint16_t health) { WriteWord(8, health); }
    uint16_t GetDamageTaken() const { return ReadWord(10); }
    void SetDamageTaken(uint16_t damage) { WriteWord(10, damage); }

    // (b * 0.003921569 - 0.5) * 2: -1 at code 0, about +1 at 255, never exactly 0.
    static float DecodeUnit(uint8_t b) { return (static_cast<float>(b) * 0.003921569f - 0.5f) * 2.0f; }
    // 1 + 0.1 * DecodeUnit(b): 0.9 to 1.1.
    static float DecodeScale(uint8_t b) { return 1.0f + 0.1f * DecodeUnit(b); }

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

    // The world point in the placement's frame (the inverse of TransformPoint where the codes'
    // sine and cosine are a true turn).
    maVector3D* WorldToLocal(maVector3D* out, const maVector3D& world) const
    {
        const float s = DecodeUnit(sine), c = DecodeUnit(cosine);
        const float dx = world.x - position.x, dy = world.y - position.y, dz = world.z - position.z;
        const float nx = c * dx + s * dz;
        const float nz = c * dz - s * dx;
        out->x = nx / DecodeScale(scaleX);
        out->y = dy;
        out->z = nz / DecodeScale(scaleZ);
        return out;
    }

    // The placement's transform as a row-vector matrix (TransformPoint of a point is the point
    // times it): the scales, the turn about y, then the position.
    maMatrix4x4* GetMatrix(maMatrix4x4* out) const
    {
        const float s = DecodeUnit(sine), c = DecodeUnit(cosine);
        const float sx = DecodeScale(scaleX), sz = DecodeScale(scaleZ);
        *out = {{{c * sx, 0.0f, s * sx, 0.0f},
                 {0.0f, 1.0f, 0.0f, 0.0f},
                 {-s * sz, 0.0f, c * sz, 0.0f},
                 {position.x, position.y, position.z, 1.0f}}};
        return out;
    }

    // The radius times the larger of the two horizontal scales.
    float ScaleRadius(float radius) const
    {
        const float sx = DecodeScale(scaleX), sz = DecodeScale(scaleZ);
        return radius * (sx > sz ? sx : sz);
    }

private:
    uint16_t ReadWord(size_t at) const
    {
        uint16_t v;
        std::memcpy(&v, structureAndDamage + at, sizeof(v));
        return v;
    }
    void WriteWord(size_t at, uint16_t v) { std::memcpy(structureAndDamage + at, &v, sizeof(v)); }
};

static_assert(sizeof(slCityScapePlacement) == 36);
static_assert(offsetof(slCityScapePlacement, sine) == 14 && offsetof(slCityScapePlacement, cosine) == 15);
static_assert(offsetof(slCityScapePlacement, scaleX) == 16 && offsetof(slCityScapePlacement, scaleZ) == 17);
static_assert(offsetof(slCityScapePlacement, structureIndex) == 20);
