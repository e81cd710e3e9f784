// The match options screen's rules: the mode presets, the plane pack stepped to one that exists,
// the fields and options its tables list, the quick match's picks and reported state; the
// searching screen's quick-match failure.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "MatchMaking/MM_FilterScreen.h"
#include "Network/NG_ErrorManager.h"

// Team deathmatch: kill limit 4 ("IDS_50"), time limit 2 ("IDS_10minutes"), rounds 0 ("IDS_1");
// the survivor modes: no limits ("IDS_unlimited") and rounds 1 ("IDS_3"); the rest kill limit 3.
TEST(mmFilterScreenRules, ModePresets)
{
    struct Case
    {
        int32_t mode;
        int32_t kill, time, rounds;
    };
    const Case cases[] = {{0, 3, 2, 0}, {1, 4, 2, 0}, {2, 0, 0, 1}, {3, 0, 0, 1}};
    for (const Case& c : cases)
    {
        const mmFilterScreen::ModePreset preset = mmFilterScreen::GetModePreset(c.mode);
        EXPECT_EQ(preset.killLimit, c.kill) << c.mode;
        EXPECT_EQ(preset.timeLimit, c.time) << c.mode;
        EXPECT_EQ(preset.rounds, c.rounds) << c.mode;
    }
}

// With packs 0, 2 and 5 and the current pack 2: 4 steps up to 5, 1 down to 0, 6 finds none and
// keeps 2; no packs keeps the current one.
TEST(mmFilterScreenRules, APlanePackChoiceStepsToOneThatExists)
{
    struct Case
    {
        std::vector<int32_t> ids;
        int32_t current, wanted, chosen;
    };
    const Case cases[] = {{{0, 2, 5}, 2, 4, 5}, {{0, 2, 5}, 2, 1, 0}, {{0, 2, 5}, 2, 6, 2}, {{5, 0, 2}, 2, 3, 5},
                          {{0, 2, 5}, 5, 3, 2}, {{0, 2, 5}, 2, 2, 2}, {{}, 3, 4, 3},      {{1, 3, 5}, 3, 0, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(mmFilterScreen::ChoosePlanePack(c.ids, c.current, c.wanted), c.chosen)
            << c.current << " -> " << c.wanted;
}

// The fields listed: never ranked, description or 0; the private slots only unranked off the LAN.
// The options on Create Match: a ranked game lists only the plane pack; an unranked one the
// limits and the pack with the state's table and the modifiers apart.
TEST(mmFilterScreenRules, TheTablesListTheirFieldsAndOptions)
{
    struct FieldCase
    {
        int32_t id;
        bool ranked, lan, listed;
    };
    const FieldCase fields[] = {{1015, false, false, false}, {1012, false, false, false}, {0, false, false, false},
                                {1014, true, false, false},  {1014, false, true, false},  {1014, false, false, true},
                                {1013, true, true, true},    {1020, true, false, true}};
    for (const FieldCase& c : fields)
        EXPECT_EQ(mmFilterScreen::ListsField(c.id, c.ranked, c.lan), c.listed) << c.id << " " << c.ranked << c.lan;
    struct OptionCase
    {
        const char* name;
        bool ranked;
        mmFilterScreen::OptionTable table;
    };
    const OptionCase options[] = {{"IDS_plane_pack", true, mmFilterScreen::Option_StateTable},
                                  {"IDS_kill_limit", true, mmFilterScreen::Option_None},
                                  {"IDS_health", true, mmFilterScreen::Option_None},
                                  {"IDS_plane_pack", false, mmFilterScreen::Option_StateTable},
                                  {"IDS_rounds", false, mmFilterScreen::Option_StateTable},
                                  {"IDS_modifiers", false, mmFilterScreen::Option_StateTable},
                                  {"IDS_no_overheat", false, mmFilterScreen::Option_ModifierTable},
                                  {"IDS_lead_target_no_colon", false, mmFilterScreen::Option_ModifierTable},
                                  {"IDS_map", false, mmFilterScreen::Option_None},
                                  {"SessionName", false, mmFilterScreen::Option_None}};
    for (const OptionCase& c : options)
        EXPECT_EQ(mmFilterScreen::GetOptionTable(c.name, c.ranked), c.table) << c.name << " " << c.ranked;
    EXPECT_STREQ(mmFilterScreen::GetTableForState(3), "ModifierTable");
    for (const int32_t state : {0, 1, 2, 4})
        EXPECT_STREQ(mmFilterScreen::GetTableForState(state), "FilterTable") << state;
    EXPECT_STREQ(mmFilterScreen::GetTableForState(5), "");
}

// A quick match picks a mode and a map among the four each, all of them over many seeds; it
// reports itself as creating a game.
TEST(mmFilterScreenRules, AQuickMatchPicksAmongTheFour)
{
    std::set<int32_t> modes;
    std::set<int32_t> maps;
    for (uint32_t seed = 0; seed < 200; ++seed)
    {
        int32_t mode = 0;
        int32_t map = 0;
        mmFilterScreen::PickQuickMatch(seed * 2654435761u, mode, map);
        ASSERT_GE(mode, 1);
        ASSERT_LE(mode, 4);
        ASSERT_GE(map, 1);
        ASSERT_LE(map, 4);
        modes.insert(mode);
        maps.insert(map);
    }
    EXPECT_EQ(modes.size(), 4u);
    EXPECT_EQ(maps.size(), 4u);
    mmFilterScreen screen;
    EXPECT_EQ(screen.GetReportedState(), mmFilterScreen::State_None);
}

// The searching screen resolves a quick match's failure at once and sends the menu to creating;
// other errors it leaves alone.
TEST(mmSearchingGamesScreenRules, AQuickMatchFailureIsResolvedAtOnce)
{
    fwDatabaseSet::CreateInstance();
    fwMetaValues::CreateInstance();
    mmSearchingGamesScreen screen;
    ngError other(5);
    screen.OnErrorRaised(other);
    EXPECT_EQ(other.GetResolution(), ngErrorResolution_None);
    EXPECT_STREQ(fwMetaValues::GetInstance()->GetMetaValue("mpQuickmatchFailed"), "");
    ngError failed(11);
    screen.OnErrorRaised(failed);
    EXPECT_EQ(failed.GetResolution(), ngErrorOption_Dismiss);
    EXPECT_STREQ(fwMetaValues::GetInstance()->GetMetaValue("mpQuickmatchFailed"), "1");
    fwMetaValues::DestroyInstance();
    fwDatabaseSet::DestroyInstance();
}
