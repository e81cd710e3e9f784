// What the ace-kill mode reads of the campaign state: the running difficulty's ace-kill
// multipliers (the record's construction values without one) and the profile's list of ace-killed aircraft.

#include <gtest/gtest.h>

#include "Database/DB_Folder.h"
#include "Database/DB_TreeFixture.h"
#include "Metagame/Simulation/ME_Difficulty.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_PlayerProfileManager.h"

namespace
{
// Checks what the ace-kill mode gets from meDifficulty_GetCurrent and from the profile's list of
// ace-killed names. The fixture adds a game state singleton to the database tree, because the
// running difficulty is selected through that singleton. The difficulty test goes from no record
// to a selected one and back; the profile test needs neither the tree nor the game state.
class AceKillDifficultyTest : public tdbFixture
{
protected:
    void SetUp() override
    {
        tdbFixture::SetUp();
        meGameState::CreateInstance();
    }
    void TearDown() override
    {
        // The reverse of SetUp: an ASSERT that ends the test early leaves the record selected, so
        // the game state goes before the tree that holds the record.
        meGameState::DestroyInstance();
        tdbFixture::TearDown();
    }
};

TEST_F(AceKillDifficultyTest, TheAceKillModeReadsTheRunningDifficultyOrTheConstructionValues)
{
    // No mission has selected a record: the construction values answer.
    const meDifficulty& none = meDifficulty_GetCurrent();
    for (float value : {none.AKFillTimeMultiplier, none.AKConeMultiplier, none.AKCrosshairSpeedMultiplier,
                        none.AKTimeDilationMultiplier})
        EXPECT_EQ(value, 1.0f);
    EXPECT_EQ(none.AcekillDrainDueToHitsRatio, 0.0f);

    meDifficulty* hard = Make<meDifficulty>(root->CreateFolderPath("global/difficulty"), "Hard");
    ASSERT_NE(hard, nullptr);
    meGameState::GetInstance()->SetDifficultyRecord(hard);
    const char* const attributes[] = {"AKFillTimeMultiplier",     "AKConeMultiplier",
                                      "AKCrosshairSpeedMultiplier", "AKTimeDilationMultiplier",
                                      "AcekillDrainDueToHitsRatio", "AcekillDrainDueToHitsFromBossRatio"};
    // Paired with the names by index, so both arrays keep the same order.
    const float meDifficulty::*fields[] = {&meDifficulty::AKFillTimeMultiplier,     &meDifficulty::AKConeMultiplier,
                                           &meDifficulty::AKCrosshairSpeedMultiplier, &meDifficulty::AKTimeDilationMultiplier,
                                           &meDifficulty::AcekillDrainDueToHitsRatio,
                                           &meDifficulty::AcekillDrainDueToHitsFromBossRatio};
    float value = 0.5f;
    for (size_t i = 0; i < 6; ++i)
    {
        ASSERT_TRUE(hard->SetAttributeText(attributes[i], std::to_string(value).c_str())) << attributes[i];
        EXPECT_FLOAT_EQ(meDifficulty_GetCurrent().*fields[i], value) << attributes[i];
        value += 0.25f;
    }
    // The record itself is the answer, not a copy: that is why the writes above show at once.
    EXPECT_EQ(&meDifficulty_GetCurrent(), hard);
    meGameState::GetInstance()->SetDifficultyRecord(nullptr);
    EXPECT_EQ(meDifficulty_GetCurrent().AKConeMultiplier, 1.0f);
}

TEST(mePlayerProfileAceKills, NamesAreKeptOnceInLowerCase)
{
    mePlayerProfile profile;
    // The first spelling fixes the position. "SPITFIRE" and "Bf109" fold onto entries already
    // there and "" adds nothing, so six calls leave three names.
    for (const char* name : {"Spitfire", "", "SPITFIRE", "bf109", "Bf109", "He111"})
        profile.AddAceKilledAircraft(name);
    profile.AddAceKilledAircraft(nullptr);
    const std::vector<std::string> expected = {"spitfire", "bf109", "he111"};
    EXPECT_EQ(profile.GetAceKilledAircraft(), expected);
}
} // namespace
