/*
 * Checks a cloud generation record made by name through the type registry: the values it starts
 * with, who is told when an attribute changes, and the height offset it gives for a density map
 * channel. Each test holds its own record in a small scope guard, so no attribute value carries
 * over between tests. The change test also works on state shared by the whole process, namely the
 * registry's notification flag, the rebuild hook and two counters, so it sets these up first and
 * puts the flag and hook back last.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Database/DB_ObjectType.h"
#include "Database/DB_TypeManager.h"
#include "SL_CloudGenerationProperties.h"
#include "SL_Clouds.h"

namespace
{
// The callbacks receive nothing but the record, so their counts are kept at file level.
int s_cloudRebuilds = 0;
int s_cloudHandled = 0;
void CountCloudRebuild(slCloudGenerationProperties*)
{
    ++s_cloudRebuilds;
}
void CountCloudHandler(slCloudGenerationProperties*)
{
    ++s_cloudHandled;
}

// Owns one record for the length of a test. The destructor also runs when a failed ASSERT leaves
// the test early.
struct CloudPropertiesRecord
{
    CloudPropertiesRecord()
    {
        // Null if the registry makes no object or one of another type, hence the ASSERT_NE on the
        // record before each test uses it.
        record = dynamic_cast<slCloudGenerationProperties*>(
            dbTypeManager::Instance()->CreateObject("slCloudGenerationProperties", "props"));
    }
    ~CloudPropertiesRecord()
    {
        if (record != nullptr)
            record->GetObjectType()->DestroyInstance(record, false);
    }
    slCloudGenerationProperties* record;
};
}  // namespace

// Each attribute is registered, and a record made by the registry holds its default.
TEST(CloudGenerationProperties, TheTwentySixAttributesAndTheirDefaults)
{
    dbObjectType* type = dbTypeManager::Instance()->FindObjectType("slCloudGenerationProperties");
    ASSERT_NE(type, nullptr);
    for (const char* name : slCloudGenerationProperties_AttributeNames)
        EXPECT_NE(type->FindAttribute(name), nullptr) << name;
    CloudPropertiesRecord r;
    ASSERT_NE(r.record, nullptr);
    const struct
    {
        const char* name;
        double value;
    } defaults[] = {
        {"MaxCloudSize", 1500},         {"MinCloudSize", 400},           {"SampleSize", 80},
        {"FinishCloudDensityThreshold", 0.15}, {"FinishEdgeDensityThreshold", 0.15},
        {"FinishEdgeValidityTolerance", 0.15}, {"FinishEdgeMinimumInvalid", 3},
        {"OpacityTestMultiplier", 0.1}, {"ParticleScalarMinimum", 0.4}, {"ParticleScalarMaximum", 0.6},
        {"ParticleBaseSize", 50},       {"ParticleSpacingModifier", 2.2}, {"ParticleSizeScalarMin", 0.15},
        {"ParticleSizeScalarMax", 0.5}, {"ParticleEnlargeBias", 0.5},    {"MinimumVolumeHeightRatio", 0.1},
        {"ImpostorsMemorySizeInMB", 1}, {"LayerHeightRed", 1000},        {"LayerHeightGreen", 2000},
        {"LayerHeightBlue", 3000},      {"LayerHeightAlpha", 4000},
    };
    for (const auto& d : defaults)
    {
        char text[64] = {};
        ASSERT_TRUE(r.record->GetAttributeText(d.name, text, sizeof(text))) << d.name;
        // Text that is not a number parses as 0, which fails here because no default in the table
        // is 0.
        EXPECT_NEAR(std::strtod(text, nullptr), d.value, 1e-3) << d.name << ": " << text;
    }
    EXPECT_FALSE(r.record->TileIndefinitely);
    EXPECT_TRUE(r.record->GradientTextureName.empty());
    EXPECT_EQ(r.record->Scale.y, 400.0f);
    EXPECT_EQ(r.record->Position.x, 0.0f);
    EXPECT_FLOAT_EQ(r.record->FinishEdgeValidityTolerance, 0.15f);
    EXPECT_FALSE(r.record->HasDensityMap());
    ASSERT_TRUE(r.record->SetAttributeText("CloudDensityMapName", "europe"));
    EXPECT_TRUE(r.record->HasDensityMap());
}

// A change calls the record's handler when one is set, else the rebuild hook, once per change.
TEST(CloudGenerationProperties, AChangeCallsTheHandlerOrRebuilds)
{
    CloudPropertiesRecord r;
    ASSERT_NE(r.record, nullptr);
    slClouds_SetRebuildHook(&CountCloudRebuild);
    s_cloudRebuilds = s_cloudHandled = 0;
    dbTypeManager* types = dbTypeManager::Instance();
    const bool notifying = types->GetChangeNotification();
    // While the registry does not notify (data being read), nothing is rebuilt.
    types->SetChangeNotification(false);
    // 70 and then 64 both differ from the default 80, so each call is a real change.
    ASSERT_TRUE(r.record->SetAttributeText("SampleSize", "70"));
    EXPECT_EQ(s_cloudRebuilds, 0);
    types->SetChangeNotification(true);
    ASSERT_TRUE(r.record->SetAttributeText("SampleSize", "64"));
    EXPECT_EQ(r.record->SampleSize, 64.0f);
    EXPECT_EQ(s_cloudRebuilds, 1);
    ASSERT_TRUE(r.record->SetAttributeText("TileIndefinitely", "true"));
    EXPECT_TRUE(r.record->TileIndefinitely);
    EXPECT_EQ(s_cloudRebuilds, 2);
    // From here the handler takes the call in place of the hook: the rebuild count stays at 2.
    r.record->SetChangeHandler(&CountCloudHandler);
    ASSERT_TRUE(r.record->SetAttributeText("LayerHeightRed", "900"));
    EXPECT_EQ(s_cloudRebuilds, 2);
    EXPECT_EQ(s_cloudHandled, 1);
    types->SetChangeNotification(notifying);
    slClouds_SetRebuildHook(nullptr);
}

TEST(CloudGenerationProperties, LayerHeightsCountOnlyWithSeveralChannels)
{
    CloudPropertiesRecord r;
    ASSERT_NE(r.record, nullptr);
    r.record->Position.y = 500.0f;
    // With a single channel even the record's own height of 500 is left out.
    EXPECT_EQ(r.record->GetLayerHeightOffset(2, 1), 0.0f);
    EXPECT_EQ(r.record->GetLayerHeightOffset(0, 4), 500.0f);
    // 500 from the position plus 3000, the default of LayerHeightBlue; channel 0 above adds no
    // layer height.
    EXPECT_EQ(r.record->GetLayerHeightOffset(3, 4), 3500.0f);
}
