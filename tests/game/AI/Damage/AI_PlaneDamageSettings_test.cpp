/*
 * Pins the default thresholds of the plane damage settings, the level they give for a health
 * fraction, and how the settings record is found in the object database. The first test needs only
 * a default object. The second loads records under a root folder and looks them up again after
 * each change, so each stage depends on the objects being cleared before the next.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "AI/Mission/AI_LandMarkSequenceList.h"
#include "AI/Damage/AI_PlaneDamageSettings.h"
#include "Database/DB_FileTestTypes.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_XmlObjectFile.h"

TEST(aiPlaneDamageSettings, DefaultsStepDownAndChooseLevels)
{
    const aiPlaneDamageSettings settings;
    const float states[] = {settings.NoDamageLevel, settings.VeryLightDamageLevel, settings.LightDamageLevel,
                            settings.MediumDamageLevel, settings.HeavyDamageLevel};
    EXPECT_EQ(states[0], 1.0f);
    EXPECT_EQ(states[4], 0.0f);
    for (int32_t i = 1; i < 5; ++i)
        EXPECT_LT(states[i], states[i - 1]);
    const float levels[] = {settings.DamageLevel_1, settings.DamageLevel_2, settings.DamageLevel_3,
                            settings.DamageLevel_4, settings.DamageLevel_5, settings.DamageLevel_6,
                            settings.DamageLevel_7};
    // Steps of an eighth from 0.875 down to 0.125. These values are exact in binary, so equality
    // is a fair test here and at the boundaries below.
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(levels[i], 0.875f - 0.125f * float(i));
    EXPECT_EQ(settings.EngineCoverDamageLevelLow, 0.75f);
    EXPECT_EQ(settings.EngineCoverDamageLevelHigh, 0.9f);

    // A level is reached when health falls strictly below its threshold: 0.75 still gives 0 and
    // 0.74 gives 1. The last threshold also includes its own value, so 0.125 gives 6, not 5.
    // Health below 0 stays at 6.
    struct Case
    {
        float health;
        int32_t level;
    } cases[] = {{1.0f, -1}, {0.875f, -1}, {0.87f, 0}, {0.75f, 0}, {0.74f, 1}, {0.625f, 1}, {0.6f, 2},
                 {0.5f, 2},  {0.45f, 3},  {0.375f, 3}, {0.3f, 4}, {0.25f, 4}, {0.2f, 5}, {0.125f, 6},
                 {0.0f, 6},  {-1.0f, 6}};
    for (const Case& c : cases)
        EXPECT_EQ(settings.GetDamageLevel(c.health), c.level) << c.health;
}

class aiPlaneDamageSettingsDatabase : public tdbFixture
{
};

TEST_F(aiPlaneDamageSettingsDatabase, FoundInTheDemoDataAndAbsentOtherwise)
{
    // Before anything is loaded the lookup gives null rather than a default object.
    EXPECT_EQ(aiPlaneDamageSettings_Find(), nullptr);

    const char* source = std::getenv("TW_SOURCE_DIR");
    // Building a std::string from a null pointer is undefined, so the test has to stop here when
    // the variable is not set.
    ASSERT_NE(source, nullptr);
    dbFolder* global = root->CreateFolderPath("global");
    ASSERT_TRUE(dbXmlObjectReader_ReadDirectory(types, global, (std::string(source) + "/data/databases/global").c_str(),
                                                false));
    aiPlaneDamageSettings* settings = aiPlaneDamageSettings_Find();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->DamageLevel_7, 0.125f);
    EXPECT_EQ(settings->EngineCoverDamageLevelHigh, 0.9f);
    EXPECT_EQ(settings->GetDamageLevel(0.3f), 4);

    // Values the record gives win over the defaults.
    objects->Clear();
    ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(types, root,
                                                 "<dbFolder name=\"global\"><dbFolder name=\"ai\">"
                                                 "<dbNamedObject name=\"PlaneDamageSettings\" type=\"aiPlaneDamageSettings\">"
                                                 "<dbAttribute name=\"DamageLevel_1\" value=\"0.95\" />"
                                                 "</dbNamedObject></dbFolder></dbFolder>"));
    settings = aiPlaneDamageSettings_Find();
    ASSERT_NE(settings, nullptr);
    // 0.9 is under the record's 0.95 but above the default 0.875, so level 0 can only come from
    // the loaded value. The attribute the record leaves out keeps its default.
    EXPECT_EQ(settings->GetDamageLevel(0.9f), 0);
    EXPECT_EQ(settings->DamageLevel_2, 0.75f);

    // An object of another type under that name is not taken for the record.
    objects->Clear();
    ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(types, root,
                                                 "<dbFolder name=\"global\"><dbFolder name=\"ai\">"
                                                 "<dbNamedObject name=\"PlaneDamageSettings\" type=\"aiLandMarkSequenceList\" />"
                                                 "</dbFolder></dbFolder>"));
    // The object does exist at that path, so the null result below comes from its type and not
    // from a failed load.
    EXPECT_NE(objects->FindObjectByPath("global/ai/PlaneDamageSettings"), nullptr);
    EXPECT_EQ(aiPlaneDamageSettings_Find(), nullptr);
}
