#pragma once
// One structure of a structure library: which model entry draws it at each level of detail and
// damage level, its bounds, health and damage thresholds. Placements point at these records.

#include <cmath>
#include <cstdint>

#include "Maths/MA_Vector.h"

class slCityScapeModelEntry;
class slCityScapeRenderBin;
class slCityScapeRenderBin_RenderSettings;
class phyCollisionModel;

struct slCityScapeStructure
{
    static constexpr int32_t LodCount = 4;
    static constexpr int32_t DamageCount = 4;

    slCityScapeModelEntry* ModelEntries[LodCount * DamageCount] = {}; // lod * 4 + damage
    slCityScapeRenderBin* RenderBins[LodCount * DamageCount] = {};
    slCityScapeRenderBin* ShadowRenderBin = nullptr;
    float LodDistances[LodCount] = {100.0f, 300.0f, 600.0f, 4000.0f};
    float BoundingBox[6] = {-5.0f, 0.0f, -10.0f, 5.0f, 20.0f, 0.0f}; // min x, y, z, max x, y, z
    maVector3D Centre = maVector3D(0.0f, 10.0f, -5.0f);
    float Radius = 12.247449f;
    phyCollisionModel* Collision = nullptr;
    int32_t TotalHealth = 1000; // its low 16 bits serve placements; 0xFFFF: indestructible
    uint32_t BackFaceCulling = 1;
    uint32_t CanRaze = 1;
    float MinorDamageThreshold = 0.667f;
    float MajorDamageThreshold = 0.333f;
    const char* DamageEffectString = nullptr;
    const char* DeathEffectString = nullptr;
    // The structure's kind as its record under "global/cityscape/structures" gives it.
    uint8_t Kind = 0;

    void SetModelEntry(int32_t lod, int32_t damage, slCityScapeModelEntry* entry)
    {
        ModelEntries[lod * DamageCount + damage] = entry;
    }
    slCityScapeModelEntry* GetModelEntry(int32_t lod, int32_t damage) const
    {
        return ModelEntries[lod * DamageCount + damage];
    }
    void SetLodDistances(float d0, float d1, float d2, float d3)
    {
        LodDistances[0] = d0;
        LodDistances[1] = d1;
        LodDistances[2] = d2;
        LodDistances[3] = d3;
    }
    void Initialise(int32_t totalHealth, bool canRaze, bool backFaceCulling, const float box[6])
    {
        TotalHealth = totalHealth;
        CanRaze = canRaze ? 1 : 0;
        BackFaceCulling = backFaceCulling ? 1 : 0;
        ShadowRenderBin = nullptr;
        for (int32_t i = 0; i < 6; ++i)
            BoundingBox[i] = box[i];
        Centre = maVector3D((box[0] + box[3]) * 0.5f, (box[1] + box[4]) * 0.5f, (box[2] + box[5]) * 0.5f);
        const float dx = box[3] - box[0], dy = box[4] - box[1], dz = box[5] - box[2];
        Radius = 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    maVector3D GetBoundsMin() const { return maVector3D(BoundingBox[0], BoundingBox[1], BoundingBox[2]); }
    maVector3D GetBoundsMax() const { return maVector3D(BoundingBox[3], BoundingBox[4], BoundingBox[5]); }
    // The model health placements use: the low 16 bits of TotalHealth.
    uint16_t GetHealth16() const { return uint16_t(uint32_t(TotalHealth) & 0xFFFFu); }

    // Binds each slot to its model entry's first render bin (tw_cityscape).
    void BindRenderBins(const char* name);
    void SetRenderSettings(slCityScapeRenderBin_RenderSettings* settings);
    // The slot's render bin (level x 4 + damage) receives the placement; a missing bin is reported.
    void AddRenderEntry(int32_t level, int32_t damage, const struct slCityScapePlacement& placement) const;
    // The slot model's shadow bin, or the default one, receives the placement.
    void AddShadowEntry(int32_t level, int32_t damage, const struct slCityScapePlacement& placement) const;
};

// The structure manager's answer to "where is this structure in the first library": its index
// there, or 255. Set while a structure manager exists; without one every structure is 255.
inline int32_t (*slCityScapeStructure_FirstLibraryIndexHook)(const slCityScapeStructure*) = nullptr;
