/*
 * Drives the game's two profile upgrade callbacks through a profile manager and checks that 11 is
 * the one accepted version among those tried, that each answer is logged, and that a manager given
 * no callbacks refuses even 11.
 */
#include "Core/CO_Game.h"
#include "Metagame/ME_PlayerProfileManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TW_TestSupport.h"

using ::testing::HasSubstr;

TEST(coGameProfile, OnlyVersionElevenProfilesAreUpgraded)
{
    struct Case
    {
        int32_t version;
        bool upgrades;
        const char* says;
    };
    for (const Case& c : {Case{11, true, "Player profile needs upgrading from v11, can do\n"},
                          Case{10, false, "Player profile needs upgrading, but CANNOT upgrade from v10\n"},
                          Case{12, false, "Player profile needs upgrading, but CANNOT upgrade from v12\n"},
                          Case{-1, false, "Player profile needs upgrading, but CANNOT upgrade from v-1\n"}})
    {
        // Declared inside the loop so that text logged for one version cannot satisfy the search
        // for the next.
        twLogCapture capture;
        mePlayerProfileManager manager(0);
        manager.SetUpgradeCallbacks(&coGame_CanUpgradeProfile, &coGame_UpgradeProfile);
        EXPECT_EQ(manager.CanUpgrade(c.version), c.upgrades) << c.version;
        EXPECT_EQ(manager.Upgrade(nullptr, c.version), c.upgrades) << c.version;
        const std::string text = capture.Text();
        EXPECT_THAT(text, HasSubstr(c.says));
        // Ties the upgrade message to acceptance: for 10 the search gives npos, so false must
        // equal upgrades.
        EXPECT_EQ(text.find("Upgrading player profile to v12 from v11\n") != std::string::npos, c.upgrades);
    }
}

TEST(coGameProfile, AManagerWithoutCallbacksUpgradesNothing)
{
    mePlayerProfileManager manager(0);
    EXPECT_FALSE(manager.CanUpgrade(11));
    EXPECT_FALSE(manager.Upgrade(nullptr, 11));
}
