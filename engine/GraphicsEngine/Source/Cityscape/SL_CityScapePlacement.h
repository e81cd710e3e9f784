// One placed building of the city: a 36-byte record kept by value in its cell. The position
// comes first, then byte-encoded orientation (sine and cosine of the rotation about Y) and
// horizontal scales. The culling kernel reads these records directly, so the layout is fixed.
#pragma once

#include "Cityscape/SL_CityScapeStructure.h"
#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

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
    // The structure pointer and damage fields, unaligned: [0, 8) the structure pointer, [8, 10)
    // the placement's own total health (0: the structure's), [10, 12) the damage taken, [12]
    // the damage state; the rest is kept for the module.
    uint8_t structureAndDamage[15];

    enum : uint8_t
    {
        State_Intact = 0,
        State_Damaged = 1,
        State_HeavilyDamaged = 2,
        State_Destroyed = 3,
    };
    static constexpr uint16_t Indestructible = 0xFFFF;

    const slCityScapeStructure* GetStructure() const
    {
        const slCityScapeStructure* structure;
        std::memcpy(&structure, structureAndDamage, sizeof(structure));
        return structure;
    }
    // Stores the structure and its index in the first structure library (255 when it is not
    // there, 0 for no structure).
    void SetStructure(const slCityScapeStructure* structure)
    {
        std::memcpy(structureAndDamage, &structure, sizeof(structure));
        if (structure == nullptr)
            structureIndex = 0;
        else
        {
            const int32_t index = slCityScapeStructure_FirstLibraryIndexHook != nullptr
                                      ? slCityScapeStructure_FirstLibraryIndexHook(structure)
                                      : 255;
            structureIndex = uint8_t(index >= 0 && index < 255 ? index : 255);
        }
    }
    // Its own value, else its structure's; 65535 (indestructible) without either.
    uint16_t GetTotalHealth() const
    {
        const uint16_t own = ReadWord(8);
        if (own != 0)
            return own;
        const slCityScapeStructure* structure = GetStructure();
        return structure != nullptr ? structure->GetHealth16() : Indestructible;
    }
    void SetTotalHealth(uint16_t health) { WriteWord(8, health); }
    uint16_t GetDamageTaken() const { return ReadWord(10); }
    void SetDamageTaken(uint16_t damage) { WriteWord(10, damage); }
    uint8_t GetDamageState() const { return structureAndDamage[12]; }

    // State and condition from the damage taken and the structure's thresholds.
    void UpdateDamageState()
    {
        const uint16_t total = GetTotalHealth();
        if (total == Indestructible)
        {
            SetDamageTaken(0);
            structureAndDamage[12] = State_Intact;
            return;
        }
        const slCityScapeStructure* structure = GetStructure();
        const float minor = structure != nullptr ? structure->MinorDamageThreshold : 0.667f;
        const float major = structure != nullptr ? structure->MajorDamageThreshold : 0.333f;
        const uint16_t damage = GetDamageTaken();
        const float remaining = total != 0 ? 1.0f - float(damage) / float(total) : 0.0f;
        uint8_t state;
        if (remaining > minor)
        {
            condition = 30;
            state = State_Intact;
        }
        else if (remaining > major)
        {
            condition = 25;
            state = State_Damaged;
        }
        else
        {
            condition = 10;
            state = damage == total ? State_Destroyed : State_HeavilyDamaged;
        }
        structureAndDamage[12] = state;
    }
    void SetDamageState(int32_t state)
    {
        const uint16_t total = GetTotalHealth();
        if (total == Indestructible)
            state = State_Intact;
        const slCityScapeStructure* structure = GetStructure();
        const float minor = structure != nullptr ? structure->MinorDamageThreshold : 0.667f;
        const float major = structure != nullptr ? structure->MajorDamageThreshold : 0.333f;
        switch (state)
        {
        case State_Damaged:
            SetDamageTaken(uint16_t(float(total) * 0.5f * (minor + major)));
            break;
        case State_HeavilyDamaged:
            SetDamageTaken(total != 0 ? uint16_t(total - 1) : 0);
            break;
        case State_Destroyed:
            SetDamageTaken(total);
            break;
        default:
            SetDamageTaken(0);
            break;
        }
        UpdateDamageState();
    }
    void ApplyDamage(uint32_t amount)
    {
        const uint16_t total = GetTotalHealth();
        if (total == Indestructible)
        {
            SetDamageTaken(0);
            structureAndDamage[12] = State_Intact;
            return;
        }
        const uint32_t damage = uint32_t(GetDamageTaken()) + amount;
        SetDamageTaken(uint16_t(damage < total ? damage : total));
        UpdateDamageState();
    }
    void ResetDamage()
    {
        SetDamageTaken(0);
        structureAndDamage[12] = State_Intact;
        UpdateDamageState();
    }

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

    // The same with the placement's own structure and damage state (tw_cityscape); the render
    // entry skips a placement without a structure, the shadow entry reports it.
    void AddRenderEntry(int32_t level) const;
    void AddShadowEntry(int32_t level) const;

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
static_assert(offsetof(slCityScapePlacement, structureAndDamage) == 21);
