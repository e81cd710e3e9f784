#pragma once
// The database record of a level's cloudscape generation settings: the density map and how it
// lies over the world, how cloud boxes grow on it, how particles are sized and spaced, the
// layer heights and the impostor memory. A change of any attribute calls the record's change
// handler, or without one rebuilds the cloudscape (slClouds_SetRebuildHook).

#include <cstdint>

#include "Database/DB_NamedObject.h"
#include "Database/DB_Registration.h"
#include "Maths/MA_Vector.h"
#include "String/CR_String.h"

class slCloudGenerationProperties : public dbNamedObject
{
    DB_DECLARE_CLASS(slCloudGenerationProperties);

public:
    typedef void (*ChangeHandler)(slCloudGenerationProperties* properties);

    slCloudGenerationProperties() = default;

    bool HasDensityMap() const { return !CloudDensityMapName.empty(); }
    void SetChangeHandler(ChangeHandler handler) { m_changeHandler = handler; }
    ChangeHandler GetChangeHandler() const { return m_changeHandler; }
    // The handler when set, else the rebuild hook.
    void OnChanged();

    // The height offset of a cloud of the map channel (0 red .. 3 alpha) when the map has more
    // than one channel; 0 for a one-channel map.
    float GetLayerHeightOffset(int32_t channel, int32_t channelCount) const;

    crString CloudDensityMapName;
    maVector3D Position{0.0f, 0.0f, 0.0f};
    maVector3D Scale{1000.0f, 400.0f, 1000.0f};
    float MaxCloudSize = 1500.0f;
    float MinCloudSize = 400.0f;
    float SampleSize = 80.0f;
    float FinishCloudDensityThreshold = 0.15f;
    float FinishEdgeDensityThreshold = 0.15f;
    float FinishEdgeValidityTolerance = 0.15f;
    int32_t FinishEdgeMinimumInvalid = 3;
    float OpacityTestMultiplier = 0.1f;
    float ParticleScalarMinimum = 0.4f;
    float ParticleScalarMaximum = 0.6f;
    float ParticleBaseSize = 50.0f;
    crString GradientTextureName;
    bool TileIndefinitely = false;
    float ParticleSpacingModifier = 2.2f;
    float ParticleSizeScalarMin = 0.15f;
    float ParticleSizeScalarMax = 0.5f;
    float ParticleEnlargeBias = 0.5f;
    float MinimumVolumeHeightRatio = 0.1f;
    int32_t ImpostorsMemorySizeInMB = 1;
    float LayerHeightRed = 1000.0f;
    float LayerHeightGreen = 2000.0f;
    float LayerHeightBlue = 3000.0f;
    float LayerHeightAlpha = 4000.0f;

private:
    ChangeHandler m_changeHandler = nullptr;
};

// The 26 attribute names in registration order.
extern const char* const slCloudGenerationProperties_AttributeNames[26];
