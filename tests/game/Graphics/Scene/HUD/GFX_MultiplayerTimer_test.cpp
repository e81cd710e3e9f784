// The multiplayer timer and scoreboard over a match the test sets: the clock or the sudden-death
// banner, the mode and limit lines with the leader's progress, the survivors, the two score lines
// in their order and colours, an unknown mode reported once; the config record.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Graphics/Scene/HUD/GFX_MultiplayerTimer.h"
#include "Graphics/Scene/HUD/GFX_NetworkMessageLogConfig.h"
#include "Localisation/CR_StringTable.h"
#include "TW_TestSupport.h"

namespace multiplayer_timer_test
{
struct Slot
{
    bool inUse = false;
    bool inPlay = false;
    bool living = false;
    int32_t team = 4;
    float kills = 0.0f;
    float deaths = 0.0f;
    std::string name;
};

struct Match
{
    bool network = true;
    bool covered = false;
    int32_t mode = 0;
    float timeLimit = 0.0f;
    int32_t killLimit = 0;
    int32_t roundCount = 0;
    int32_t roundNumber = 1;
    float roundTime = 0.0f;
    float gameTime = 0.0f;
    bool suddenDeath = false;
    int32_t localSlot = 0;
    int32_t localTeam = 4;
    Slot slots[16];
    float teamKills[5] = {};
    float teamDeaths[5] = {};
    int32_t playerCount = 0;
};
Match s_match;

gfxMultiplayerMatchWorld FakeWorld()
{
    gfxMultiplayerMatchWorld w;
    w.networkGame = [] { return s_match.network; };
    w.screenCovered = [] { return s_match.covered; };
    w.gameMode = [] { return s_match.mode; };
    w.timeLimit = [] { return s_match.timeLimit; };
    w.killLimit = [] { return s_match.killLimit; };
    w.roundCount = [] { return s_match.roundCount; };
    w.roundNumber = [] { return s_match.roundNumber; };
    w.roundTime = [] { return s_match.roundTime; };
    w.gameTime = [] { return s_match.gameTime; };
    w.suddenDeath = [] { return s_match.suddenDeath; };
    w.localSlot = [] { return s_match.localSlot; };
    w.localTeam = [] { return s_match.localTeam; };
    w.slotTeam = [](int32_t slot) { return s_match.slots[slot].team; };
    w.playerName = [](int32_t slot, char* buffer, size_t size) {
        std::snprintf(buffer, size, "%s", s_match.slots[slot].name.c_str());
    };
    w.slotStatistic = [](int32_t slot, int32_t id) {
        return id == 0 ? s_match.slots[slot].kills : id == 2 ? s_match.slots[slot].deaths : 0.0f;
    };
    w.teamStatistic = [](int32_t team, int32_t id) {
        return id == 0 ? s_match.teamKills[team] : id == 1 ? s_match.teamDeaths[team] : 0.0f;
    };
    w.teamPlayersInPlay = [](int32_t team) {
        int32_t count = 0;
        for (const Slot& s : s_match.slots)
            count += s.inPlay && s.team == team ? 1 : 0;
        return count;
    };
    w.livingPlayers = [] {
        int32_t count = 0;
        for (const Slot& s : s_match.slots)
            count += s.living ? 1 : 0;
        return count;
    };
    w.livingTeamMembers = [](int32_t team) {
        int32_t count = 0;
        for (const Slot& s : s_match.slots)
            count += s.living && s.team == team ? 1 : 0;
        return count;
    };
    w.playerCount = [] { return s_match.playerCount; };
    w.fewestDeaths = [](int32_t* slot, float* value, int32_t excluded) {
        int32_t best = 16, ties = 0;
        for (int32_t s = 0; s < 16; ++s)
        {
            if (s == excluded || !s_match.slots[s].inUse)
                continue;
            if (best == 16 || s_match.slots[s].deaths < s_match.slots[best].deaths)
                best = s, ties = 1;
            else if (s_match.slots[s].deaths == s_match.slots[best].deaths)
                ++ties;
        }
        if (ties > 0)
            *slot = best, *value = s_match.slots[best].deaths;
        return ties;
    };
    w.mostKills = [](int32_t* slot, float* value, int32_t excluded) {
        int32_t best = 16;
        for (int32_t s = 0; s < 16; ++s)
            if (s != excluded && s_match.slots[s].inPlay && (best == 16 || s_match.slots[s].kills > s_match.slots[best].kills))
                best = s;
        if (best == 16)
            return false;
        *slot = best;
        *value = s_match.slots[best].kills;
        return true;
    };
    return w;
}

constexpr uint32_t kNormal = 0xFFFFFFFFu;
constexpr uint32_t kWarning = 0xFF4040FFu;
constexpr uint32_t kBanner = 0x40FF40FFu;
constexpr uint32_t kAlpha = 0xA0u;
// The colours a line is queued in: the colour's RGB with the config's alpha.
constexpr uint32_t Queued(uint32_t colour) { return (colour & 0xFFFFFF00u) | kAlpha; }

class MultiplayerScoreboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_match = Match();
        s_match.slots[0] = Slot{true, true, true, 2, 0.0f, 0.0f, "Me"};
        gfxMultiplayerTimer_SetWorld(FakeWorld());
        dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
        dbTypeManager::Instance()->ResolveAll();
        dbObjectManager::Instance()->Clear();
        dbFolder* hud = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/hud");
        ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(
            dbTypeManager::Instance(), hud,
            R"(<dbNamedObject name="MultiplayerTimer" type="gfxHUDElementDef">
                 <dbAttribute name="ClassName" value="MultiplayerTimer" />
                 <dbVector name="Colors" size="3"><dbVectorElement value="0xFFFFFFFF" />
                   <dbVectorElement value="0xFF4040FF" /><dbVectorElement value="0x40FF40FF" /></dbVector>
               </dbNamedObject>)"));
        ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(
            dbTypeManager::Instance(), hud,
            R"(<dbNamedObject name="Scoreboard" type="MultiplayerScoreboardHUDConfig">
                 <dbAttribute name="Position"><dbAttribute name="x" value="0.9" /><dbAttribute name="y" value="0.1" /></dbAttribute>
               </dbNamedObject>)"));
        ASSERT_NE(MultiplayerScoreboardHUDConfig::GetInstance(), nullptr);
        crStringTableManager::CreateInstance();
        crStringTableManager::GetInstance()->SetFolder(
            dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("stringtables"));
        auto* table = new crStringTable();
        table->SetName("multiplayer");
        const char* const entries[][2] = {
            {"IDS_deathmatch", "Deathmatch"},   {"IDS_teamdeathmatch", "Team deathmatch"},
            {"mp_survivor", "Survivor"},        {"mp_team_survivor", "Team survivor"},
            {"IDS_unlimited", "Unlimited"},     {"IDS_kills", "kills"},
            {"IDS_deaths", "deaths"},           {"IDS_rounds", "rounds"},
            {"IDS_alliedlowercase", "allied"},  {"IDS_axislowercase", "axis"},
            {"mp_survivors", "survivors"},      {"mp_axis_survivors", "axis survivors"},
            {"mp_allied_survivors", "allied survivors"}, {"IDS_sudden_death", "SUDDEN DEATH"},
            {"IDS_next_kill_wins", "NEXT KILL WINS"},
        };
        for (const auto& entry : entries)
            table->AddEntry(entry[0], entry[1]);
        ASSERT_TRUE(crStringTableManager::GetInstance()->AddTable(table));
    }
    void TearDown() override
    {
        crStringTableManager::DestroyInstance();
        dbObjectManager::Instance()->Clear();
        gfxMultiplayerTimer_SetWorld(gfxMultiplayerMatchWorld());
    }

    // The texts and colours of a layout.
    struct Laid
    {
        bool drawn = false;
        std::vector<std::string> texts;
        std::vector<uint32_t> colours;
    };
    static Laid LayOut(gfxHUDMultiplayerTimer& timer)
    {
        Laid laid;
        laid.drawn = timer.LayOut(1280.0f, 720.0f);
        for (const gfxHUDMultiplayerTimer::Line& line : timer.GetLines())
        {
            laid.texts.emplace_back(line.text.c_str());
            laid.colours.push_back(line.colour);
        }
        return laid;
    }
};

TEST_F(MultiplayerScoreboardTest, NothingOutsideANetworkGameWithoutTheRecordOrUnderTheScreens)
{
    gfxHUDMultiplayerTimer timer("MultiplayerTimer");
    EXPECT_TRUE(timer.LayOut(1280.0f, 720.0f));
    s_match.covered = true;
    EXPECT_FALSE(timer.LayOut(1280.0f, 720.0f));
    s_match.covered = false;
    s_match.network = false;
    EXPECT_FALSE(timer.LayOut(1280.0f, 720.0f));
    EXPECT_TRUE(timer.GetLines().empty());
    s_match.network = true;
    // The database's records go, the config with them; the string tables' folder goes too, so
    // their manager goes first.
    crStringTableManager::DestroyInstance();
    dbObjectManager::Instance()->Clear();
    ASSERT_EQ(MultiplayerScoreboardHUDConfig::GetInstance(), nullptr);
    EXPECT_FALSE(timer.LayOut(1280.0f, 720.0f));
}

TEST_F(MultiplayerScoreboardTest, TimeLimitZeroDrawsTheBlockWithoutAClock)
{
    gfxHUDMultiplayerTimer timer("MultiplayerTimer");
    s_match.killLimit = 10;
    Laid laid = LayOut(timer);
    EXPECT_TRUE(laid.drawn);
    EXPECT_FALSE(timer.DrewClock());
    EXPECT_STREQ(timer.GetBanner().c_str(), "");
    EXPECT_EQ(laid.texts, (std::vector<std::string>{"Deathmatch", "0/10 kills", "Me - 0 kills"}));
    s_match.timeLimit = 600.0f;
    LayOut(timer);
    EXPECT_TRUE(timer.DrewClock());
}

TEST_F(MultiplayerScoreboardTest, TheLimitLineAndItsWarningColour)
{
    struct Case
    {
        int32_t killLimit;
        float leaderKills;
        const char* text;
        uint32_t colour;
    };
    // 8 of 10 is not above the threshold 0.8; 9 is.
    const Case cases[] = {
        {0, 3.0f, "Unlimited kills", kNormal},
        {-1, 30.0f, "Unlimited kills", kNormal},
        {10, 8.0f, "8/10 kills", kNormal},
        {10, 9.0f, "9/10 kills", kWarning},
        {10, 0.0f, "0/10 kills", kNormal},
    };
    for (const Case& c : cases)
    {
        gfxHUDMultiplayerTimer timer("MultiplayerTimer");
        s_match.killLimit = c.killLimit;
        s_match.slots[4] = Slot{true, true, true, 1, c.leaderKills, 0.0f, "Leader"};
        const Laid laid = LayOut(timer);
        ASSERT_GE(laid.texts.size(), 2u);
        EXPECT_EQ(laid.texts[1], c.text) << c.killLimit << " " << c.leaderKills;
        EXPECT_EQ(laid.colours[1], Queued(c.colour)) << c.killLimit << " " << c.leaderKills;
    }
}

TEST_F(MultiplayerScoreboardTest, FreeForAllOrdersTheLeaderFirstAndTheRivalOnATie)
{
    const uint32_t player = Queued(MultiplayerScoreboardHUDConfig::GetInstance()->PlayerColor);
    struct Case
    {
        float own;
        const char* first;
        const char* second;
        uint32_t firstColour;
    };
    // The rival is the best of the others (slot 5 over slot 3) even when the local player leads.
    const Case cases[] = {
        {5.0f, "Me - 5 kills", "Five - 4 kills", player},
        {4.0f, "Five - 4 kills", "Me - 4 kills", Queued(kNormal)},
        {1.0f, "Five - 4 kills", "Me - 1 kills", Queued(kNormal)},
    };
    for (const Case& c : cases)
    {
        gfxHUDMultiplayerTimer timer("MultiplayerTimer");
        s_match.slots[0].kills = c.own;
        s_match.slots[3] = Slot{true, true, true, 1, 2.0f, 0.0f, "Three"};
        s_match.slots[5] = Slot{true, true, true, 1, 4.0f, 0.0f, "Five"};
        const Laid laid = LayOut(timer);
        ASSERT_EQ(laid.texts.size(), 4u) << c.own;
        EXPECT_EQ(laid.texts[2], c.first);
        EXPECT_EQ(laid.texts[3], c.second);
        EXPECT_EQ(laid.colours[2], c.firstColour) << c.own;
        // The local line is in PlayerColor wherever it stands.
        EXPECT_EQ(laid.colours[laid.texts[2].rfind("Me", 0) == 0 ? 2 : 3], player);
    }
    // Alone in the match: only the own line.
    s_match.slots[3] = Slot();
    s_match.slots[5] = Slot();
    gfxHUDMultiplayerTimer alone("MultiplayerTimer");
    const Laid laid = LayOut(alone);
    EXPECT_EQ(laid.texts.back(), "Me - 1 kills");
    EXPECT_EQ(laid.texts.size(), 3u);
}

TEST_F(MultiplayerScoreboardTest, TeamDeathmatchComparesTheTeamsKills)
{
    s_match.mode = 1;
    s_match.killLimit = 20;
    s_match.localTeam = 2;
    s_match.teamKills[2] = 7.0f;
    s_match.teamKills[1] = 12.0f;
    gfxHUDMultiplayerTimer timer("MultiplayerTimer");
    // No allied player in play: the own line alone, the leader is the own team.
    Laid laid = LayOut(timer);
    EXPECT_EQ(laid.texts, (std::vector<std::string>{"Team deathmatch", "7/20 kills", "axis - 7 kills"}));
    s_match.slots[6] = Slot{true, true, true, 1, 0.0f, 0.0f, "Ally"};
    laid = LayOut(timer);
    EXPECT_EQ(laid.texts,
              (std::vector<std::string>{"Team deathmatch", "12/20 kills", "allied - 12 kills", "axis - 7 kills"}));
    EXPECT_EQ(laid.colours[3], Queued(MultiplayerScoreboardHUDConfig::GetInstance()->PlayerColor));
}

TEST_F(MultiplayerScoreboardTest, SurvivorModesCountRoundsAndSurvivors)
{
    // Free-for-all survivor: the second of five rounds, fewest deaths lead.
    s_match.mode = 2;
    s_match.roundCount = 5;
    s_match.roundNumber = 2;
    s_match.playerCount = 4;
    s_match.slots[0].deaths = 1.0f;
    s_match.slots[1] = Slot{true, true, true, 1, 0.0f, 0.0f, "One"};
    s_match.slots[2] = Slot{true, true, false, 1, 0.0f, 2.0f, "Two"};
    s_match.slots[3] = Slot{true, true, true, 1, 0.0f, 3.0f, "Three"};
    gfxHUDMultiplayerTimer timer("MultiplayerTimer");
    Laid laid = LayOut(timer);
    EXPECT_EQ(laid.texts, (std::vector<std::string>{"Survivor", "2/5 rounds", "3/4 survivors", "One - 0 deaths",
                                                     "Me - 1 deaths"}));
    EXPECT_EQ(laid.colours[2], Queued(kNormal));

    // Team survivor: the rival team's living members over its players in play; two left warn.
    s_match = Match();
    s_match.mode = 3;
    s_match.roundCount = 5;
    s_match.roundNumber = 5;
    s_match.localTeam = 1;
    s_match.slots[0] = Slot{true, true, true, 1, 0.0f, 0.0f, "Me"};
    for (int32_t s = 1; s <= 3; ++s)
        s_match.slots[s] = Slot{true, true, true, 2, 0.0f, 0.0f, "Axis"};
    s_match.teamDeaths[1] = 2.0f;
    s_match.teamDeaths[2] = 4.0f;
    laid = LayOut(timer);
    ASSERT_EQ(laid.texts.size(), 5u);
    EXPECT_EQ(laid.texts[1], "5/5 rounds");
    EXPECT_EQ(laid.colours[1], Queued(kWarning));
    EXPECT_EQ(laid.texts[2], "3/3 axis survivors");
    EXPECT_EQ(laid.colours[2], Queued(kNormal));
    EXPECT_EQ(laid.texts[3], "allied - 2 deaths");
    EXPECT_EQ(laid.texts[4], "axis - 4 deaths");
    s_match.slots[3].living = false;
    laid = LayOut(timer);
    EXPECT_EQ(laid.texts[2], "2/3 axis survivors");
    EXPECT_EQ(laid.colours[2], Queued(kWarning));
}

TEST_F(MultiplayerScoreboardTest, SuddenDeathTogglesItsBannerEveryTwoSecondsOfTheRoundClock)
{
    s_match.timeLimit = 300.0f;
    s_match.suddenDeath = true;
    gfxHUDMultiplayerTimer timer("MultiplayerTimer");
    struct Step
    {
        float clock;
        const char* banner;
        int32_t colour;
    };
    const Step steps[] = {
        {0.0f, "SUDDEN DEATH", 2},   {1.5f, "SUDDEN DEATH", 2}, {2.5f, "NEXT KILL WINS", 1},
        {4.0f, "NEXT KILL WINS", 1}, {4.6f, "SUDDEN DEATH", 2}, {4.6f, "SUDDEN DEATH", 2},
    };
    for (const Step& step : steps)
    {
        s_match.roundTime = step.clock;
        LayOut(timer);
        EXPECT_STREQ(timer.GetBanner().c_str(), step.banner) << step.clock;
        EXPECT_EQ(timer.GetBannerColourIndex(), step.colour) << step.clock;
        EXPECT_FALSE(timer.DrewClock());
    }
}

TEST_F(MultiplayerScoreboardTest, AnUnknownModeIsReportedOnceAndHasNoModeLine)
{
    twReportEveryRepeat everyRepeat;
    twLogCapture log;
    s_match.killLimit = 5;
    gfxHUDMultiplayerTimer timer("MultiplayerTimer");
    for (int32_t mode : {5, 5, 4, 5, 6})
    {
        s_match.mode = mode;
        const Laid laid = LayOut(timer);
        ASSERT_TRUE(laid.drawn);
        EXPECT_EQ(laid.texts, (std::vector<std::string>{"0/5 kills"})) << mode;
    }
    EXPECT_EQ(twCountOf(log.Text(), "Unknown game mode!"), 3);
}

TEST_F(MultiplayerScoreboardTest, LinesGrowTheBoxAndTheUpdateCountsToTheLimit)
{
    s_match.timeLimit = 600.0f;
    s_match.gameTime = 125.0f;
    gfxHUDMultiplayerTimer timer("MultiplayerTimer");
    EXPECT_TRUE(timer.IsTimerEnabled());
    EXPECT_FLOAT_EQ(timer.GetRemaining(), 600.0f);
    timer.Step(0.0f);
    timer.Update(0.0f);
    EXPECT_NEAR(timer.GetRemaining(), 475.0f, 0.1f);
    // Without a font the lines measure nothing: the box is the anchor's column.
    ASSERT_TRUE(timer.LayOut(1000.0f, 500.0f));
    EXPECT_FLOAT_EQ(timer.GetBoxMax().x, 900.0f);
    EXPECT_FLOAT_EQ(timer.GetBoxMin().x, 900.0f);
    EXPECT_FLOAT_EQ(timer.GetBoxMin().y, 50.0f);
    // Outside a network game the timer keeps its own count.
    s_match.network = false;
    gfxHUDMultiplayerTimer idle("MultiplayerTimer");
    EXPECT_FALSE(idle.IsTimerEnabled());
}

TEST_F(MultiplayerScoreboardTest, TheConfigRecordKeepsItsDefaultsAndASecondIsFatal)
{
    const MultiplayerScoreboardHUDConfig* config = MultiplayerScoreboardHUDConfig::GetInstance();
    EXPECT_FLOAT_EQ(config->Position.x, 0.9f);
    EXPECT_FLOAT_EQ(config->FontScale, 0.9f);
    EXPECT_FLOAT_EQ(config->BetweenLineScale, 1.0f);
    EXPECT_FLOAT_EQ(config->AfterGameInfoScale, 1.1f);
    EXPECT_FLOAT_EQ(config->WarningThreshold, 0.8f);
    EXPECT_EQ(config->PlayerColor, 0xFFFF00FFu);
    EXPECT_EQ(config->BorderColor, 0x00FF00FFu);
    EXPECT_EQ(config->ColorAlpha, 0x000000A0u);
    EXPECT_EQ(dbTypeManager::Instance()->FindObjectType("MultiplayerScoreboardHUDConfig"),
              MultiplayerScoreboardHUDConfig::GetStaticObjectType());
    EXPECT_DEATH(MultiplayerScoreboardHUDConfig::CreateFromDatabase(nullptr, nullptr, nullptr),
                 "Singleton initialised twice");
}
} // namespace multiplayer_timer_test

namespace multiplayer_timer_test
{
// The records of the game's data read into a database of their own.
TEST(HUDConfigRecords, TheDataRecordsLoadAsTheSingletons)
{
    const char* source = getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
    dbTypeManager::Instance()->ResolveAll();
    dbObjectManager::Instance()->Clear();
    dbFolder* hud = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/hud");
    for (const char* file : {"MultiplayerScoreboardHUDConfig", "NetworkMessageLogConfig", "MultiplayerTimer"})
    {
        const std::string xml =
            twReadFile(std::string(source) + "/data/databases/global/hud/" + file + ".db.xml");
        ASSERT_FALSE(xml.empty()) << file;
        ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(dbTypeManager::Instance(), hud, xml.c_str())) << file;
    }
    const MultiplayerScoreboardHUDConfig* scoreboard = MultiplayerScoreboardHUDConfig::GetInstance();
    ASSERT_NE(scoreboard, nullptr);
    EXPECT_GT(scoreboard->Position.x, 0.5f);
    EXPECT_LT(scoreboard->BackgroundFeather, 0.05f);
    EXPECT_EQ(scoreboard->PlayerColor, 0xFFFF00FFu);
    const NetworkMessageLogConfig* log = NetworkMessageLogConfig::GetInstance();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->ColorBackgroundWeWereKilled, 0xFF111166u);
    EXPECT_FLOAT_EQ(log->Location.y, 0.2f);
    // The timer's three colours: normal, warning, banner.
    gfxHUDMultiplayerTimer timer("MultiplayerTimer");
    EXPECT_EQ(timer.GetColorCount(), 3);
    dbObjectManager::Instance()->Clear();
    EXPECT_EQ(MultiplayerScoreboardHUDConfig::GetInstance(), nullptr);
    EXPECT_EQ(NetworkMessageLogConfig::GetInstance(), nullptr);
}
} // namespace multiplayer_timer_test
