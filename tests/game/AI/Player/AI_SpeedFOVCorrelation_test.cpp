/*
 * Checks how repeated Update calls move a correlation value and a camera offset blend towards
 * targets set by the speed, and how ApplyToFieldOfView turns the correlation into a changed field
 * of view. A speed range has to be set before Update has any effect, so the speed tests begin with
 * SetSpeedRange and then read the getters after one or many updates. The field of view cases write
 * m_correlation directly and need neither step. The last test works on the object database, where
 * the lookup must fail with a log message until the XML data has been read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "AI/Player/AI_SpeedFOVCorrelation.h"
#include "Database/DB_FileTestTypes.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_XmlObjectFile.h"

namespace
{
// Max 100, min 40, warspeed top speed 150.
aiSpeedFOVCorrelation Ranged(float warspeedExtra = 1.0f)
{
    aiSpeedFOVCorrelation correlation;
    correlation.WarspeedExtraPercent = warspeedExtra;
    // The third argument multiplies the maximum, 100 x 1.5 = 150. Without this call the
    // correlation and the blend stay at 0.
    correlation.SetSpeedRange(100.0f, 40.0f, 1.5f);
    return correlation;
}
} // namespace

TEST(aiSpeedFOVCorrelation, DefaultsChangeNoFieldOfViewAtAnySpeed)
{
    aiSpeedFOVCorrelation correlation;
    EXPECT_EQ(correlation.ScalePercent, 1.0f);
    EXPECT_EQ(correlation.WarspeedExtraPercent, 1.0f);
    EXPECT_EQ(correlation.Smoothing, 0.1f);
    EXPECT_TRUE(correlation.ZoomIn);
    EXPECT_FALSE(correlation.EnableInLoockback);
    correlation.SetSpeedRange(100.0f, 40.0f, 1.5f);
    // The correlation does move here, but a ScalePercent of 1 makes the full value equal to the
    // given one. That is why exact equality can be asked at each step.
    for (float speed : {0.0f, 40.0f, 70.0f, 100.0f, 150.0f, 400.0f})
        for (int i = 0; i < 30; ++i)
        {
            correlation.Update(speed);
            EXPECT_EQ(correlation.ApplyToFieldOfView(60.0f), 60.0f) << speed;
        }
}

TEST(aiSpeedFOVCorrelation, ApproachesOneGeometricallyAtTopSpeed)
{
    aiSpeedFOVCorrelation correlation = Ranged();
    correlation.Update(100.0f);
    // Each update closes a tenth (Smoothing) of the remaining gap: 0 + 0.1 x 1 = 0.1, then 0.1 +
    // 0.1 x 0.9 = 0.19.
    EXPECT_FLOAT_EQ(correlation.GetCorrelation(), 0.1f);
    correlation.Update(100.0f);
    EXPECT_FLOAT_EQ(correlation.GetCorrelation(), 0.19f);
    for (int i = 0; i < 200; ++i)
        correlation.Update(100.0f);
    EXPECT_NEAR(correlation.GetCorrelation(), 1.0f, 1e-5f);
}

TEST(aiSpeedFOVCorrelation, TargetsBySpeed)
{
    // Speed, warspeed extra, the value the correlation settles at.
    const struct
    {
        // Between 40 and 100 the target is linear: (70 - 40) / 60 = 0.5. Above 100 the extra part
        // is spread up to 150: (125 - 100) / 50 = 0.5 of the extra 0.4 gives 1.2. Beyond 150 it
        // stays at the extra value.
        float speed;
        float extra;
        float settled;
    } cases[] = {
        {0.0f, 1.0f, 0.0f},    {40.0f, 1.0f, 0.0f},  {70.0f, 1.0f, 0.5f},   {100.0f, 1.0f, 1.0f},
        {150.0f, 1.0f, 1.0f},  {500.0f, 1.0f, 1.0f}, {125.0f, 1.4f, 1.2f},  {150.0f, 1.4f, 1.4f},
        {900.0f, 1.4f, 1.4f},
    };
    for (const auto& c : cases)
    {
        aiSpeedFOVCorrelation correlation = Ranged(c.extra);
        float highest = 0.0f;
        for (int i = 0; i < 400; ++i)
        {
            correlation.Update(c.speed);
            highest = std::max(highest, correlation.GetCorrelation());
        }
        EXPECT_NEAR(correlation.GetCorrelation(), c.settled, 1e-4f) << c.speed << " " << c.extra;
        if (c.extra == 1.0f)
        {
            // With no warspeed extra the value may not pass 1 even for a moment, so the peak over
            // all updates is tested and not just the final value.
            EXPECT_LE(highest, 1.0f) << c.speed;
        }
    }
}

TEST(aiSpeedFOVCorrelation, NothingMovesBeforeASpeedRange)
{
    aiSpeedFOVCorrelation correlation;
    // A scale other than 1 is needed here, or a moved correlation would not show in the field of
    // view.
    correlation.ScalePercent = 1.5f;
    for (int i = 0; i < 10; ++i)
        correlation.Update(300.0f);
    EXPECT_EQ(correlation.GetCorrelation(), 0.0f);
    EXPECT_EQ(correlation.GetCameraOffsetBlend(), 0.0f);
    EXPECT_EQ(correlation.ApplyToFieldOfView(60.0f), 60.0f);
}

TEST(aiSpeedFOVCorrelation, CameraOffsetBlendMovesAtMostTwoHundredthsPerUpdate)
{
    aiSpeedFOVCorrelation correlation = Ranged();
    int updates = 0;
    float previous = 0.0f;
    // The bound of 100 ends the loop if the blend never arrives. At 0.02 per update it takes 1 /
    // 0.02 = 50, and one update either way is allowed for float rounding.
    while (correlation.GetCameraOffsetBlend() < 1.0f && updates < 100)
    {
        correlation.Update(200.0f);
        EXPECT_LE(correlation.GetCameraOffsetBlend() - previous, 0.02f + 1e-6f);
        previous = correlation.GetCameraOffsetBlend();
        ++updates;
    }
    EXPECT_EQ(correlation.GetSpeedFraction(), 1.0f);
    EXPECT_GE(updates, 49);
    EXPECT_LE(updates, 51);
    // Back at minimum speed it falls at the same rate.
    correlation.Update(40.0f);
    EXPECT_NEAR(correlation.GetCameraOffsetBlend(), 0.98f, 1e-6f);
    // 60 steps of 0.02 could cover 1.2, more than the 0.98 left, so this also shows that the blend
    // stops at 0.
    for (int i = 0; i < 60; ++i)
        correlation.Update(10.0f);
    EXPECT_EQ(correlation.GetCameraOffsetBlend(), 0.0f);
    // Within a step of the target it lands on it.
    correlation.Update(41.0f);
    // The blend's span runs from the minimum to the warspeed top speed, 150 - 40 = 110, not to 100
    // as the lower part of the correlation does. 1 / 110 is about 0.009, less than one step.
    EXPECT_NEAR(correlation.GetCameraOffsetBlend(), 1.0f / 110.0f, 1e-6f);
}

TEST(aiSpeedFOVCorrelation, AppliesTheFullValueScaledByTheCorrelation)
{
    // Zooming out multiplies, 60 x 1.2 = 72, and zooming in divides, 60 / 1.2 = 50. The
    // correlation then blends from the given value: half way to 72 is 66, and 1.5 goes past it to
    // 60 + 1.5 x 12 = 78.
    const struct
    {
        bool zoomIn;
        float scale;
        float correlation;
        float given;
        float expected;
    } cases[] = {
        {false, 1.2f, 0.5f, 60.0f, 66.0f}, {false, 1.2f, 0.0f, 60.0f, 60.0f}, {false, 1.2f, 1.0f, 60.0f, 72.0f},
        {true, 1.2f, 1.0f, 60.0f, 50.0f},  {true, 2.0f, 0.5f, 1.0f, 0.75f},   {false, 1.2f, 1.5f, 60.0f, 78.0f},
    };
    for (const auto& c : cases)
    {
        aiSpeedFOVCorrelation correlation;
        correlation.ZoomIn = c.zoomIn;
        correlation.ScalePercent = c.scale;
        correlation.m_correlation = c.correlation;
        EXPECT_NEAR(correlation.ApplyToFieldOfView(c.given), c.expected, 1e-4f) << c.zoomIn << " " << c.correlation;
    }
}

TEST(aiSpeedFOVCorrelation, ZeroDivisorsMeanNoEffect)
{
    // ScalePercent 0 zooming in would divide by zero.
    aiSpeedFOVCorrelation zoom;
    zoom.ScalePercent = 0.0f;
    zoom.m_correlation = 0.5f;
    EXPECT_EQ(zoom.ApplyToFieldOfView(60.0f), 60.0f);
    zoom.ZoomIn = false;
    // Zooming out divides by nothing, yet 0 still means no effect: blending half way to 60 x 0
    // would have given 30.
    EXPECT_EQ(zoom.ApplyToFieldOfView(60.0f), 60.0f);

    // Minimum speed equal to maximum: no span to place the speed in.
    aiSpeedFOVCorrelation flat;
    flat.SetSpeedRange(100.0f, 100.0f, 1.0f);
    for (float speed : {50.0f, 100.0f, 120.0f})
    {
        flat.Update(speed);
        EXPECT_TRUE(std::isfinite(flat.GetCorrelation())) << speed;
        EXPECT_TRUE(std::isfinite(flat.GetCameraOffsetBlend())) << speed;
    }
    EXPECT_EQ(flat.GetSpeedFraction(), 0.0f);

    // A warspeed multiplier of 1: no warspeed span, the correlation stays 1 above top speed.
    aiSpeedFOVCorrelation noWarspeed;
    // An extra of 2 makes a wrongly used warspeed span visible, as the correlation would then
    // settle above 1.
    noWarspeed.WarspeedExtraPercent = 2.0f;
    noWarspeed.SetSpeedRange(100.0f, 40.0f, 1.0f);
    for (int i = 0; i < 300; ++i)
        noWarspeed.Update(130.0f);
    EXPECT_NEAR(noWarspeed.GetCorrelation(), 1.0f, 1e-4f);
    EXPECT_EQ(noWarspeed.GetSpeedFraction(), 1.0f);
}

// A suite name of its own is required, because gtest does not let TEST and TEST_F share one.
class aiSpeedFOVCorrelationDatabase : public tdbFixture
{
};

TEST_F(aiSpeedFOVCorrelationDatabase, FoundInTheDemoDataAndMissingIsReported)
{
    {
        // The capture has a block of its own, so it ends before the data is read. The lookup has
        // to come first, while the database holds no such object.
        twLogCapture log;
        EXPECT_EQ(aiSpeedFOVCorrelation_Find(), nullptr);
        EXPECT_NE(log.Text().find("speedFOVCorrelation not found in DB!, it will be disabled"), std::string::npos)
            << log.Text();
    }
    dbObjectType* type = types->FindObjectType("aiSpeedFOVCorrelation");
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->GetBaseTypeName(), "dbNamedObject");
    EXPECT_STREQ(type->FindAttribute("ZoomIn")->GetTypeName(), types->GetTypeInfoOf<bool>()->name.c_str());

    // The test needs TW_SOURCE_DIR in the environment and fails, not skips, when it is unset.
    const char* source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    dbFolder* global = root->CreateFolderPath("global");
    ASSERT_TRUE(dbXmlObjectReader_ReadDirectory(types, global, (std::string(source) + "/data/databases/global").c_str(),
                                                false));
    aiSpeedFOVCorrelation* correlation = aiSpeedFOVCorrelation_Find();
    ASSERT_NE(correlation, nullptr);
    EXPECT_EQ(correlation->ScalePercent, 1.15f);
    EXPECT_EQ(correlation->WarspeedExtraPercent, 1.5f);
    EXPECT_FALSE(correlation->ZoomIn);
    EXPECT_EQ(correlation->GetCorrelation(), 0.0f);
}
