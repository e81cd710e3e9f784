// What the ace-kill mode reads of the campaign state: the running difficulty's ace-kill
// multipliers (1 without a record) and the profile's list of ace-killed aircraft.

#include <gtest/gtest.h>

#include "Database/DB_Folder.h"
#include "Database/DB_TreeFixture.h"
#include "Metagame/ME_Difficulty.h"
#include "Metagame/ME_PlayerProfileManager.h"

namespace
{
class AceKillDifficultyTest : public tdbFixture
{
protected:
    void TearDown() override
    {
        meDifficulty_SetCurrentName("Normal");
        tdbFixture::TearDown();
    }
};

TEST_F(AceKillDifficultyTest, MultipliersComeFromTheRunningDifficultyOrAreOne)
{
    meDifficulty_SetCurrentName("Hard");
    meAceKillMultipliers none = meDifficulty_GetAceKillMultipliers();
    for (float value : {none.fillTime, none.cone, none.crosshairSpeed, none.timeDilation, none.drainDueToHits,
                        none.drainDueToHitsFromBoss})
        EXPECT_EQ(value, 1.0f);

    meDifficulty* hard = Make<meDifficulty>(root->CreateFolderPath("global/difficulty"), "Hard");
    ASSERT_NE(hard, nullptr);
    struct Case
    {
        const char* attribute;
        float meAceKillMultipliers::*field;
    };
    const Case cases[] = {
        {"AKFillTimeMultiplier", &meAceKillMultipliers::fillTime},
        {"AKConeMultiplier", &meAceKillMultipliers::cone},
        {"AKCrosshairSpeedMultiplier", &meAceKillMultipliers::crosshairSpeed},
        {"AKTimeDilationMultiplier", &meAceKillMultipliers::timeDilation},
        {"AcekillDrainDueToHitsRatio", &meAceKillMultipliers::drainDueToHits},
        {"AcekillDrainDueToHitsFromBossRatio", &meAceKillMultipliers::drainDueToHitsFromBoss},
    };
    float value = 0.5f;
    for (const Case& c : cases)
    {
        ASSERT_TRUE(hard->SetAttributeText(c.attribute, std::to_string(value).c_str())) << c.attribute;
        EXPECT_FLOAT_EQ(meDifficulty_GetAceKillMultipliers().*c.field, value) << c.attribute;
        value += 0.25f;
    }
    EXPECT_EQ(meDifficulty_GetCurrent(), hard);
    meDifficulty_SetCurrentName("Easy");
    EXPECT_EQ(meDifficulty_GetAceKillMultipliers().cone, 1.0f);
}

TEST(mePlayerProfileAceKills, NamesAreKeptOnceInLowerCase)
{
    mePlayerProfile profile;
    for (const char* name : {"Spitfire", "", "SPITFIRE", "bf109", "Bf109", "He111"})
        profile.AddAceKilledAircraft(name);
    profile.AddAceKilledAircraft(nullptr);
    const std::vector<std::string> expected = {"spitfire", "bf109", "he111"};
    EXPECT_EQ(profile.GetAceKilledAircraft(), expected);
}
} // namespace
