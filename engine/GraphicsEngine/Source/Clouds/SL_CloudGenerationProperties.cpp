/*
 * Registers the cloudscape settings with the database and passes on changes to them. Each
 * attribute is registered with the same callback, which finds the changed record and calls its
 * OnChanged. That runs the record's own handler or, without one, the rebuild hook, a single
 * pointer shared by all records. The layer height lookup stands apart and only reads the record.
 */
#include "SL_CloudGenerationProperties.h"

#include "SL_Clouds.h"

// The order must match the registration body below, so a new attribute has to be added at the same
// place in both and the array size raised.
const char* const slCloudGenerationProperties_AttributeNames[26] = {
    "CloudDensityMapName",     "Position",
    "Scale",                   "MaxCloudSize",
    "MinCloudSize",            "SampleSize",
    "FinishCloudDensityThreshold", "FinishEdgeDensityThreshold",
    "FinishEdgeValidityTolerance", "FinishEdgeMinimumInvalid",
    "OpacityTestMultiplier",   "ParticleScalarMinimum",
    "ParticleScalarMaximum",   "ParticleBaseSize",
    "GradientTextureName",     "TileIndefinitely",
    "ParticleSpacingModifier", "ParticleSizeScalarMin",
    "ParticleSizeScalarMax",   "ParticleEnlargeBias",
    "MinimumVolumeHeightRatio", "ImpostorsMemorySizeInMB",
    "LayerHeightRed",          "LayerHeightGreen",
    "LayerHeightBlue",         "LayerHeightAlpha",
};

namespace
{
// While this is null, a change to a record without a handler does nothing.
slCloudsRebuildHook s_cloudsRebuildHook = nullptr;
}  // namespace

void slClouds_SetRebuildHook(slCloudsRebuildHook hook)
{
    s_cloudsRebuildHook = hook;
}

slCloudsRebuildHook slClouds_GetRebuildHook()
{
    return s_cloudsRebuildHook;
}

// A set handler replaces the rebuild altogether, so it must start one itself if it wants one.
void slCloudGenerationProperties::OnChanged()
{
    if (m_changeHandler != nullptr)
    {
        m_changeHandler(this);
        return;
    }
    if (slCloudsRebuildHook rebuild = slClouds_GetRebuildHook())
        rebuild(this);
}

// Layer heights are absolute, so the record's own height is taken off: channel 1 at the default
// 2000 with Position.y of 300 gives 1700. A channel outside 0 to 3 gives 0.
float slCloudGenerationProperties::GetLayerHeightOffset(int32_t channel, int32_t channelCount) const
{
    if (channelCount <= 1)
        return 0.0f;
    const float heights[4] = {LayerHeightRed, LayerHeightGreen, LayerHeightBlue, LayerHeightAlpha};
    if (channel < 0 || channel > 3)
        return 0.0f;
    return heights[channel] - Position.y;
}

namespace
{
void CloudGenerationPropertyChanged(const dbAttributeChangeInfo* info)
{
    // The dynamic_cast gives null for an object of another class, which is then ignored.
    auto* record = dynamic_cast<slCloudGenerationProperties*>(static_cast<dbNamedObject*>(info->GetObject()));
    if (record != nullptr)
        record->OnChanged();
}
}  // namespace

DB_REGISTRATION_BODY(slCloudGenerationProperties, "slCloudGenerationProperties",
                     dbCreateOf<slCloudGenerationProperties>(), &dbClass_Destroy<slCloudGenerationProperties>,
                     dbReg.template Base<dbNamedObject>())
{
    // An attribute registered without this callback could change without OnChanged being called.
    const dbAttributeChangeCallback changed = &CloudGenerationPropertyChanged;
    DB_ATTRIBUTE_NOTIFY(CloudDensityMapName, changed);
    DB_ATTRIBUTE_NOTIFY(Position, changed);
    DB_ATTRIBUTE_NOTIFY(Scale, changed);
    DB_ATTRIBUTE_NOTIFY(MaxCloudSize, changed);
    DB_ATTRIBUTE_NOTIFY(MinCloudSize, changed);
    DB_ATTRIBUTE_NOTIFY(SampleSize, changed);
    DB_ATTRIBUTE_NOTIFY(FinishCloudDensityThreshold, changed);
    DB_ATTRIBUTE_NOTIFY(FinishEdgeDensityThreshold, changed);
    DB_ATTRIBUTE_NOTIFY(FinishEdgeValidityTolerance, changed);
    DB_ATTRIBUTE_NOTIFY(FinishEdgeMinimumInvalid, changed);
    DB_ATTRIBUTE_NOTIFY(OpacityTestMultiplier, changed);
    DB_ATTRIBUTE_NOTIFY(ParticleScalarMinimum, changed);
    DB_ATTRIBUTE_NOTIFY(ParticleScalarMaximum, changed);
    DB_ATTRIBUTE_NOTIFY(ParticleBaseSize, changed);
    DB_ATTRIBUTE_NOTIFY(GradientTextureName, changed);
    DB_ATTRIBUTE_NOTIFY(TileIndefinitely, changed);
    DB_ATTRIBUTE_NOTIFY(ParticleSpacingModifier, changed);
    DB_ATTRIBUTE_NOTIFY(ParticleSizeScalarMin, changed);
    DB_ATTRIBUTE_NOTIFY(ParticleSizeScalarMax, changed);
    DB_ATTRIBUTE_NOTIFY(ParticleEnlargeBias, changed);
    DB_ATTRIBUTE_NOTIFY(MinimumVolumeHeightRatio, changed);
    DB_ATTRIBUTE_NOTIFY(ImpostorsMemorySizeInMB, changed);
    DB_ATTRIBUTE_NOTIFY(LayerHeightRed, changed);
    DB_ATTRIBUTE_NOTIFY(LayerHeightGreen, changed);
    DB_ATTRIBUTE_NOTIFY(LayerHeightBlue, changed);
    DB_ATTRIBUTE_NOTIFY(LayerHeightAlpha, changed);
}
