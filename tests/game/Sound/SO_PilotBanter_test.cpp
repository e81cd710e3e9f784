// Pilot banter: the shuffle bags (no line recurs within n - 3 picks, two lines alternate), the
// generic set choice per nationality (never the same set twice in a row), the settings and their
// warnings, lines handed to the speech manager under its banter rules, and the responder search.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AI/World/AI_EntityManager.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "SO_TestSupport.h"
#include "AI/Mission/AI_TurnaroundZonePlacement.h"
#include "Sound/SO_PilotBanter.h"
#include "Sound/SO_SpeechManager.h"
#include "TW_TestSupport.h"
#include "Utility/UTL_Random.h"

namespace
{
// Sets of voice-overs in the database ("Global/Sound/Dialogue"): each category of set s holds
// `lines` lines named "<s>_<category>_<line>".
class PilotBanterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        objects = dbObjectManager::Instance();
        dbTypeManager::Instance()->SetObjectManager(objects);
        dbTypeManager::Instance()->ResolveAll();
        objects->Clear();
        m_folder = objects->GetRootFolder()->CreateFolderPath("Global/Sound/Dialogue");
    }
    void TearDown() override
    {
        soPilotBanter::DestroyInstance();
        soSpeechManager::DestroyInstance();
        objects->Clear();
    }

    soPilotBanterVoiceOvers* Set(const char* name, int32_t lines)
    {
        auto* set = new soPilotBanterVoiceOvers();
        set->SetName(name);
        for (int32_t category = 0; category < soPilotBanter_CategoryCount; ++category)
            for (int32_t line = 0; line < lines; ++line)
            {
                soPilotBanterVoiceOverSpeech speech;
                speech.SoundID =
                    crString((std::string(name) + "_" + std::to_string(category) + "_" + std::to_string(line)).c_str());
                set->GetCategory(category)->Speech.push_back(speech);
            }
        m_folder->AddObject(set, false);
        return set;
    }

    soPilotBanterSettings* Settings(std::vector<soPilotBanterVoiceOvers*> american,
                                    std::vector<soPilotBanterVoiceOvers*> british)
    {
        auto* settings = new soPilotBanterSettings();
        settings->SetName("pilotbantersettings");
        for (soPilotBanterVoiceOvers* set : american)
            settings->GenericAmerican.push_back(set);
        for (soPilotBanterVoiceOvers* set : british)
            settings->GenericBritish.push_back(set);
        m_folder->AddObject(settings, false);
        return settings;
    }

    dbObjectManager* objects = nullptr;
    dbFolder* m_folder = nullptr;
};

// Four or more lines: drawn among three, no line again within n - 3 picks, every line comes up;
// three lines: never twice in a row; two: strictly alternating; one: always it.
TEST(soPilotBanterShuffleBag, LinesDoNotRecurTooSoon)
{
    utlRandom random;
    utlRandom_Initialise(&random, 1234u);
    for (int32_t n : {1, 2, 3, 4, 5, 8})
    {
        soPilotBanterShuffleBag bag(n);
        EXPECT_EQ(bag.candidates, n >= 4 ? 3 : (n >= 2 ? n - 1 : 1)) << n;
        EXPECT_EQ(bag.history, n - bag.candidates) << n;
        std::vector<int32_t> picks;
        for (int32_t i = 0; i < 300; ++i)
            picks.push_back(bag.Pick(&random));
        const int32_t gap = n >= 4 ? n - 3 : (n >= 2 ? 1 : 0);
        for (size_t i = 0; i < picks.size(); ++i)
            for (size_t back = 1; back <= size_t(gap) && back <= i; ++back)
                ASSERT_NE(picks[i], picks[i - back]) << "n " << n << " pick " << i;
        EXPECT_EQ(std::set<int32_t>(picks.begin(), picks.end()).size(), size_t(n)) << n;
        if (n == 2)
        {
            for (size_t i = 1; i < picks.size(); ++i)
                ASSERT_NE(picks[i], picks[i - 1]);
        }
    }
}

// Without settings the defaults are used, with warnings naming them; empty generic lists and a
// zero response radius are reported; without a player the team is 0 and the index -1.
TEST_F(PilotBanterTest, MissingSettingsFallBackToTheDefaultsWithWarnings)
{
    twLogCapture log;
    soPilotBanter& banter = *soPilotBanter::CreateInstance();
    const std::string text = log.Text();
    EXPECT_NE(text.find("Couldn't find DB object 'global/sound/dialogue/pilotbantersettings', using default settings"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("c_defaultPilotBanterSettings.GenericAmerican contains no V/Os, no generic American pilot "
                        "banter will play in this mission"),
              std::string::npos);
    EXPECT_NE(text.find("c_defaultPilotBanterSettings.GenericBritish contains no V/Os"), std::string::npos);
    EXPECT_EQ(text.find("FindResponseRadius is zero"), std::string::npos);
    EXPECT_NE(text.find("GetPlayer() return NULL for current mission"), std::string::npos);
    EXPECT_FLOAT_EQ(banter.GetSettings().FindResponseRadius, 2000.0f);
    EXPECT_FLOAT_EQ(banter.GetSettings().ProbabilityOfResponse, 1.0f);
    EXPECT_FLOAT_EQ(banter.GetSettings().AllyVORatio, 0.7f);
    EXPECT_FLOAT_EQ(banter.GetEnemyVORatio(), 0.5f);
    EXPECT_EQ(banter.GetPlayerTeam(), 0);
    EXPECT_EQ(banter.GetPlayerIndex(), -1);
    EXPECT_EQ(banter.ChooseSet(nullptr, 3, 0, true), nullptr);
    // A zero radius finds no responder.
    EXPECT_EQ(banter.FindResponder(0, 1.0f), -1);
}

// With a list of two or more sets, two choices in a row for one nationality never give the same
// set, even for the same pilot; a list of one set serves every pilot; Germans have no list; an
// entity with its own set keeps it and resets the generic picks.
TEST_F(PilotBanterTest, GenericSetsAreChosenWithoutRepeatsPerNationality)
{
    soPilotBanterVoiceOvers* a = Set("a", 1);
    soPilotBanterVoiceOvers* b = Set("b", 1);
    soPilotBanterVoiceOvers* c = Set("c", 1);
    soPilotBanterVoiceOvers* only = Set("only", 1);
    soPilotBanterVoiceOvers* own = Set("own", 1);
    soPilotBanterSettings* settings = Settings({a, b, c}, {only});
    settings->FindResponseRadius = 0.0f;
    twLogCapture log;
    soPilotBanter& banter = *soPilotBanter::CreateInstance();
    EXPECT_NE(log.Text().find("global/sound/dialogue/pilotbantersettings.FindResponseRadius is zero, won't find any "
                              "entities to respond to banter"),
              std::string::npos)
        << log.Text();
    EXPECT_EQ(log.Text().find("contains no V/Os"), std::string::npos);

    const soPilotBanterVoiceOvers* previous = nullptr;
    for (int32_t entity : {4, 4, 4, 7, 2, 2, 9, 0, 0, 5})
    {
        const soPilotBanterVoiceOvers* set = banter.ChooseSet(nullptr, entity, 0, true);
        ASSERT_NE(set, nullptr);
        EXPECT_NE(set, previous) << entity;
        previous = set;
    }
    // The first choice (no previous pick) is the entity index modulo the list's size.
    EXPECT_EQ(banter.ChooseSet(own, 4, 0, false), own);
    EXPECT_EQ(banter.GetLastGenericPick(0), -1);
    EXPECT_EQ(banter.ChooseSet(nullptr, 4, 0, true), b);
    for (int32_t entity : {0, 1, 2, 3})
        EXPECT_EQ(banter.ChooseSet(nullptr, entity, 1, true), only);
    EXPECT_EQ(banter.ChooseSet(nullptr, 1, 2, true), nullptr);
    // Neither an AI aircraft nor forced: no generic set.
    EXPECT_EQ(banter.ChooseSet(nullptr, 1, 0, false), nullptr);
    EXPECT_EQ(banter.FindResponder(0, 10.0f), -1);
}

// A category's line goes to the speech manager as generic banter: refused during the cooldown
// unless it answers the only queued line; empty categories and empty sound ids give nothing.
TEST_F(PilotBanterTest, LinesGoToTheSpeechManagerAsGenericBanter)
{
    soPilotBanterVoiceOvers* a = Set("a", 4);
    a->KillEnemy.Speech[0].SoundID = crString("");
    a->AmDying.Speech.clear();
    Settings({a}, {});
    soTestSoundManager sound;
    sound.settings->m_soSpeechManager_BanterCooldownTime = 3.0f;
    soSpeechManager& speech = *soSpeechManager::CreateInstance();
    soPilotBanter& banter = *soPilotBanter::CreateInstance();

    EXPECT_EQ(banter.PlayCategory(a, soPilotBanter_AmDying, false), -1);
    const int32_t line = banter.PlayCategory(a, soPilotBanter_AmUnderAttack, false);
    ASSERT_GE(line, 0);
    ASSERT_EQ(speech.GetQueueCount(soSpeech_Banter), 1);
    EXPECT_EQ(std::string(speech.GetQueued(soSpeech_Banter, 0)->name.c_str()), "a_0_" + std::to_string(line));
    EXPECT_EQ(speech.GetQueued(soSpeech_Banter, 0)->scripted, 0);
    // The cooldown runs: a plain line is refused, the answer to the only queued line is taken.
    EXPECT_GE(banter.PlayCategory(a, soPilotBanter_PlayerKillEnemy, false), 0);
    EXPECT_EQ(speech.GetQueueCount(soSpeech_Banter), 1);
    EXPECT_GE(banter.PlayCategory(a, soPilotBanter_AmUnderAttack_Response, true), 0);
    EXPECT_EQ(speech.GetQueueCount(soSpeech_Banter), 2);
    // Unknown sets and categories give nothing.
    EXPECT_EQ(banter.PlayCategory(nullptr, soPilotBanter_AmUnderAttack, false), -1);
    EXPECT_EQ(banter.PlayCategory(a, soPilotBanter_CategoryCount, false), -1);
    // An empty sound id is no line.
    int32_t empty = 0;
    for (int32_t i = 0; i < 12; ++i)
        empty += banter.PlayCategory(a, soPilotBanter_KillEnemy, true) == -1 ? 1 : 0;
    EXPECT_GT(empty, 0);
    speech.StopAll();
}
} // namespace

#include "AI_EntityManagerTestSupport.h"

namespace
{
// A mission: 0 the player (Allies, at the origin), 1 a friendly AI fighter 100 m away, 2 an
// enemy AI fighter 300 m away, 3 a friendly AI fighter 5 km away, 4 a friendly AI fighter 150 m
// away; every pilot American. One generic American set of four lines a category, response on.
class PilotBanterReactionTest : public EntityManagerTest
{
protected:
    void SetUp() override
    {
        EntityManagerTest::SetUp();
        objects = dbObjectManager::Instance();
        dbTypeManager::Instance()->SetObjectManager(objects);
        dbTypeManager::Instance()->ResolveAll();
        objects->Clear();
        dbFolder* folder = objects->GetRootFolder()->CreateFolderPath("Global/Sound/Dialogue");
        set = new soPilotBanterVoiceOvers();
        set->SetName("a");
        for (int32_t category = 0; category < soPilotBanter_CategoryCount; ++category)
            for (int32_t line = 0; line < 4; ++line)
            {
                soPilotBanterVoiceOverSpeech speech;
                speech.SoundID = crString(("a_" + std::to_string(category) + "_" + std::to_string(line)).c_str());
                set->GetCategory(category)->Speech.push_back(speech);
            }
        folder->AddObject(set, false);
        settings = new soPilotBanterSettings();
        settings->SetName("pilotbantersettings");
        settings->GenericAmerican.push_back(set);
        folder->AddObject(settings, false);

        const struct
        {
            aiEntityType type;
            aiTeam team;
            float x;
        } entities[] = {{aiEntityType_PlayerAircraft, aiTeam_Allies, 0.0f},
                        {aiEntityType_ComplexAIAircraft, aiTeam_Allies, 100.0f},
                        {aiEntityType_ComplexAIAircraft, aiTeam_Axis, 300.0f},
                        {aiEntityType_ComplexAIAircraft, aiTeam_Allies, 5000.0f},
                        {aiEntityType_ComplexAIAircraft, aiTeam_Allies, -150.0f}};
        for (const auto& entry : entities)
            Add({entry.type, 100.0f, true, maVector3D(entry.x, 1000.0f, 0.0f)})->team = entry.team;
        meGameState::GetInstance()->SetPlayerEntityId(0);
        Build().ActivateInitialEntities();
        soPilotBanter::SetNationalityQuery([](int32_t) { return 0; });
        speech = soSpeechManager::CreateInstance();
    }
    void TearDown() override
    {
        soPilotBanter::DestroyInstance();
        soSpeechManager::DestroyInstance();
        soPilotBanter::SetNationalityQuery(nullptr);
        objects->Clear();
        EntityManagerTest::TearDown();
    }

    // The categories of the banter lines queued, in order; the queue is emptied.
    std::vector<int32_t> Said()
    {
        std::vector<int32_t> categories;
        for (int32_t i = 0; i < speech->GetQueueCount(soSpeech_Banter); ++i)
            categories.push_back(std::stoi(std::string(speech->GetQueued(soSpeech_Banter, i)->name.c_str()).substr(2)));
        speech->StopAll();
        return categories;
    }

    dbObjectManager* objects = nullptr;
    soPilotBanterVoiceOvers* set = nullptr;
    soPilotBanterSettings* settings = nullptr;
    soSpeechManager* speech = nullptr;
};

// The nearest active friendly aircraft inside the box answers; never the speaker, the player, an
// enemy of the speaker or one beyond the radius (times the scale).
TEST_F(PilotBanterReactionTest, TheNearestFriendlyAircraftInTheBoxResponds)
{
    soPilotBanter& banter = *soPilotBanter::CreateInstance();
    EXPECT_EQ(banter.GetPlayerIndex(), 0);
    EXPECT_EQ(banter.GetPlayerTeam(), int32_t(aiTeam_Allies));
    EXPECT_EQ(banter.FindResponder(0, 1.0f), 1);
    EXPECT_EQ(banter.FindResponder(1, 1.0f), 4);
    EXPECT_EQ(banter.FindResponder(2, 1.0f), -1);
    EXPECT_EQ(banter.FindResponder(3, 1.0f), -1);
    EXPECT_EQ(banter.FindResponder(3, 10.0f), 1);
    m_manager->DeactivateEntity(1);
    EXPECT_EQ(banter.FindResponder(0, 1.0f), 4);
}

// Hits: with EnemyVORatio 0 (as in German) an enemy hit by a friendly never calls out; a friendly
// hit by an enemy calls out (AllyVORatio 1) and the nearest friendly answers.
TEST_F(PilotBanterReactionTest, HitsMakeTheTargetCallOutByTheRatios)
{
    settings->EnemyVORatio = 0.0f;
    settings->AllyVORatio = 1.0f;
    soPilotBanter& banter = *soPilotBanter::CreateInstance();
    for (int32_t i = 0; i < 50; ++i)
        banter.OnDamage(1, 2);
    EXPECT_TRUE(Said().empty());
    banter.OnDamage(2, 1);
    EXPECT_EQ(Said(), (std::vector<int32_t>{soPilotBanter_AmUnderAttack, soPilotBanter_AmUnderAttack_Response}));
    // A hit from a friend says nothing.
    banter.OnDamage(4, 1);
    EXPECT_TRUE(Said().empty());
}

// Kills: a dying enemy fighter says it is dying (a friend near it answers); a ground victim of the
// player is praised by a friendly AI near the player; the turnaround warning is called by one.
TEST_F(PilotBanterReactionTest, KillsAndTurnaroundsAreCalledOut)
{
    settings->AllyVORatio = 1.0f;
    settings->EnemyVORatio = 1.0f;
    soPilotBanter& banter = *soPilotBanter::CreateInstance();
    banter.OnEntityDying(2, 1);
    EXPECT_EQ(Said(), (std::vector<int32_t>{soPilotBanter_AmDying}));
    // A friendly killed by the enemy: the killer boasts.
    banter.OnEntityDying(1, 2);
    EXPECT_EQ(Said(), (std::vector<int32_t>{soPilotBanter_KillEnemy}));
    soPilotBanter_PlayLine(aiTurnaroundZone::kLeavingAreaLine, 1);
    EXPECT_EQ(Said(), (std::vector<int32_t>{soPilotBanter_PlayerTurnaround}));
    soPilotBanter_PlayLine(aiTurnaroundZone::kTooHighLine, 1);
    EXPECT_EQ(Said(), (std::vector<int32_t>{soPilotBanter_PlayerTurnaroundCeiling}));
}

// A torpedo event whose projectile no longer exists is reported and says nothing.
TEST_F(PilotBanterReactionTest, AVanishedTorpedoIsReportedAndSaysNothing)
{
    soPilotBanter& banter = *soPilotBanter::CreateInstance();
    twLogCapture log;
    banter.OnProjectileFired(3, 5);
    EXPECT_NE(log.Text().find("Tried to load a VO for a torpedo that doesn't exist."), std::string::npos) << log.Text();
    banter.OnProjectileFired(3, 1);
    EXPECT_EQ(log.Text().find("Tried to load a VO for a torpedo that doesn't exist.", log.Text().find("exist.") + 6),
              std::string::npos);
    EXPECT_TRUE(Said().empty());
}
} // namespace
