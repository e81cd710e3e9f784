/*
 * Checks which saved profile versions the game's two upgrade callbacks accept through a
 * mePlayerProfileManager, and what is left of a profile afterwards. OlderProfile supplies the
 * bytes, and the version is passed beside them as a plain number. The manager takes its decision
 * from the callbacks set on it, so the second test leaves them out and expects a refusal.
 */
#include "Core/Main/CO_Game.h"
#include "Metagame/State/ME_PlayerProfileManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "TW_TestSupport.h"
#include "UTL_Serializer.h"

using ::testing::HasSubstr;

namespace
{
// A saved profile with a completed mission and a key binding.
std::vector<uint8_t> OlderProfile()
{
    mePlayerProfile profile;
    profile.SetMissionCompleted("bridges", nullptr, 0, 0);
    // This binding gives the upgrade something to drop; without it, the later check for an empty
    // signal list would prove nothing.
    ctlInputConfigSignal fire("Fire", InputConfigSignal_Logical, "ctlOrInputs", 0.0f, false);
    profile.GetInputSignals().Append(fire);
    // Serialise runs twice: first into the sizer to learn the byte count, then into a buffer of
    // that size. The profile must not change in between.
    utlSerialSizer sizer;
    profile.Serialise(sizer);
    std::vector<uint8_t> bytes(sizer.GetSize());
    utlSerialSaver saver(bytes.data(), uint32_t(bytes.size()));
    profile.Serialise(saver);
    return bytes;
}
} // namespace

TEST(coGameProfile, OnlyVersionElevenProfilesAreUpgraded)
{
    struct Case
    {
        int32_t version;
        bool upgrades;
        const char* says;
    };
    // Version 12 is the upgrade's target, yet it is refused like 10 and -1: only 11 counts as
    // upgradable.
    for (const Case& c : {Case{11, true, "Player profile needs upgrading from v11, can do\n"},
                          Case{10, false, "Player profile needs upgrading, but CANNOT upgrade from v10\n"},
                          Case{12, false, "Player profile needs upgrading, but CANNOT upgrade from v12\n"},
                          Case{-1, false, "Player profile needs upgrading, but CANNOT upgrade from v-1\n"}})
    {
        // A new capture for each case keeps the messages of one version out of the next one's
        // text.
        twLogCapture capture;
        mePlayerProfileManager manager(0);
        manager.SetUpgradeCallbacks(&coGame_CanUpgradeProfile, &coGame_UpgradeProfile);
        EXPECT_EQ(manager.CanUpgrade(c.version), c.upgrades) << c.version;
        const std::vector<uint8_t> saved = OlderProfile();
        utlSerialLoader loader(saved.data(), uint32_t(saved.size()));
        EXPECT_EQ(manager.Upgrade(loader, c.version), c.upgrades) << c.version;
        if (c.upgrades)
        {
            // Read as it stands, its key configuration dropped.
            EXPECT_TRUE(manager.GetProfile()->IsMissionCompleted("bridges"));
            EXPECT_TRUE(manager.GetProfile()->GetInputSignals().Signals.empty());
            EXPECT_FALSE(manager.GetProfile()->IsInputConfigChanged());
        }
        const std::string text = capture.Text();
        EXPECT_THAT(text, HasSubstr(c.says));
        // Both sides must agree: for version 10 the text is absent, so false is compared with
        // false.
        EXPECT_EQ(text.find("Upgrading player profile to v12 from v11\n") != std::string::npos, c.upgrades);
    }
}

TEST(coGameProfile, AManagerWithoutCallbacksUpgradesNothing)
{
    mePlayerProfileManager manager(0);
    // Version 11 is the one the callbacks would accept, so the refusal comes from their absence.
    EXPECT_FALSE(manager.CanUpgrade(11));
    const std::vector<uint8_t> saved = OlderProfile();
    utlSerialLoader loader(saved.data(), uint32_t(saved.size()));
    EXPECT_FALSE(manager.Upgrade(loader, 11));
}
