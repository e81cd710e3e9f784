// The statistics: the configuration's point values and settings, the collector's records,
// derived values, player slots, ace-mode victims and its checkpoint block.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Database/DB_Folder.h"
#include "Database/DB_TreeFixture.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "Metagame/State/ME_StatisticsDatabase.h"
#include "Metagame/State/ME_StatisticsRecords.h"
#include "UTL_Serializer.h"

namespace
{
// Builds statistics sets by hand in the database tree. The root folder and the type registry used
// below come from tdbFixture.
class meStatisticsConfigurationTest : public tdbFixture
{
protected:
    // Makes the object by its type name, files it in the folder and returns its data as a T. The
    // cast is unchecked, so T has to be the struct the type string names. An object that can't be
    // made gives null, which the callers here dereference without a test.
    template <class T>
    T* MakeRecord(dbFolder* folder, const char* type, const char* name)
    {
        dbNamedObject* object = types->CreateObject(type, name);
        if (object == nullptr)
            return nullptr;
        folder->AddObject(object, false);
        return static_cast<T*>(object->GetData());
    }
    // Gives each of the four values its own number, so a result tells which field it was read
    // from: an entry of 3.0 answers 3.0 for a kill and 3.5 for an AI kill.
    meStatisticsPointValueEntry* AddEntry(dbFolder* folder, const char* name,
                                          std::vector<std::pair<meStatisticsCriteria, const char*>> criteria, float value)
    {
        auto* entry = MakeRecord<meStatisticsPointValueEntry>(folder, "meStatisticsPointValueEntry", name);
        for (const auto& [type, text] : criteria)
            entry->Criteria.push_back(meStatisticsCriteriaEntry{type, crString(text)});
        entry->Value = value;
        entry->AIValue = value + 0.5f;
        // The damage values are spread over the target's health: with the maxHealth of 500 used
        // below, 50 reads as 0.1 a point and 25 as 0.05.
        entry->DamageValue = 50.0f;
        entry->AIDamageValue = 25.0f;
        return entry;
    }
};

// The entry with two criteria is added before the one with a single criterion and still loses to
// it, so the first entry that fits is not simply taken.
TEST_F(meStatisticsConfigurationTest, TheLeastSpecificQualifyingEntryGivesThePointValue)
{
    dbFolder* set = root->CreateFolderPath("global/metagame/missions/statistics/default");
    AddEntry(set, "none", {}, 99.0f);
    AddEntry(set, "typeThree", {{meStatisticsCriteria_None, "x"}}, 98.0f);
    AddEntry(set, "playerAndModel", {{meStatisticsCriteria_EntityType, "PlayerAircraft"}, {meStatisticsCriteria_ModelName, "spitfire"}}, 2.0f);
    AddEntry(set, "player", {{meStatisticsCriteria_EntityType, "PlayerAircraft"}}, 3.0f);
    AddEntry(set, "logic", {{meStatisticsCriteria_LogicPropertiesID, "AceLogic"}}, 4.0f);
    AddEntry(set, "building", {{meStatisticsCriteria_EntityType, "4"}}, 5.0f);
    // No set is called "missing", so the database falls back to the "default" folder filled above.
    const meStatisticsDatabase database("missing");
    EXPECT_EQ(database.GetFolder(), set);

    struct Case
    {
        const char* model;
        int32_t type;
        const char* logic;
        float kill;
    };
    const Case cases[] = {
        {"SPITFIRE", 2, "", 3.0f},        // both qualify; the one-match entry wins
        {"Hurricane", 2, "", 3.0f},       // only the one-criterion entry qualifies
        {"Bf109", 1, "AceLogic", 4.0f},   // exact logic id
        {"Bf109", 1, "acelogic", 1.0f},   // the logic id is case-exact: nothing qualifies
        {nullptr, 4, nullptr, 5.0f},      // an unknown type name compares as a number
        {"Bf109", 0, "", 1.0f},           // no criteria or only type 3 never qualify
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.model != nullptr ? c.model : "(none)") + " " + std::to_string(c.type));
        meStatisticsEntityFacts facts;
        facts.modelName = c.model;
        facts.entityType = c.type;
        facts.logicPropertiesId = c.logic;
        facts.maxHealth = 500.0f;
        EXPECT_FLOAT_EQ(database.GetPointValue(facts, meStatisticsPointValue_Kill), c.kill);
        // A kill value of 1.0 marks the cases where no entry qualified. The fields of an entry can
        // only be checked for the others.
        if (c.kill != 1.0f)
        {
            EXPECT_FLOAT_EQ(database.GetPointValue(facts, meStatisticsPointValue_AIKill), c.kill + 0.5f);
            EXPECT_FLOAT_EQ(database.GetPointValue(facts, meStatisticsPointValue_Damage), 0.1f);
            EXPECT_FLOAT_EQ(database.GetPointValue(facts, meStatisticsPointValue_AIDamage), 0.05f);
            // Kind 7 is none of the four asked for above. It reads 1 even though an entry
            // qualified.
            EXPECT_FLOAT_EQ(database.GetPointValue(facts, 7), 1.0f);
        }
    }
}

// The known names come first because the capture gathers everything logged: it can only be seen to
// be empty before the first unknown name is looked up.
TEST_F(meStatisticsConfigurationTest, UnknownEntityTypesWarnAndReadAsNumbers)
{
    twLogCapture capture;
    EXPECT_EQ(aiEntityType_FromName("PlayerAircraft"), 2);
    EXPECT_EQ(aiEntityType_FromName("Anchor"), 16);
    EXPECT_TRUE(capture.Text().empty());
    // Names are matched by exact case. A text that matches none is read as a number from its
    // leading digits, so this one gives 0 and "12abc" gives 12.
    EXPECT_EQ(aiEntityType_FromName("playeraircraft"), 0);
    EXPECT_EQ(aiEntityType_FromName("12abc"), 12);
    EXPECT_THAT(capture.Text(), testing::HasSubstr("Unknown EntityType '12abc'.  Using direct number"));
}

// Only the "demo" set exists here. With no "default" folder to fall back on, another name finds
// nothing at all.
TEST_F(meStatisticsConfigurationTest, TheNamedSetOrTheDefaultGivesTheSettings)
{
    dbFolder* named = root->CreateFolderPath("global/metagame/missions/statistics/demo");
    auto* configuration = MakeRecord<meStatisticsConfiguration>(named, "meStatisticsConfiguration", "Configuration");
    configuration->AssistTimeLimit = 10.0f;
    configuration->AssistPointsPercentage = 50.0f;
    configuration->PointsRequiredForLevel.push_back(100.0f);
    configuration->PointsRequiredForLevel.push_back(250.0f);
    const meStatisticsDatabase demo("demo");
    EXPECT_EQ(demo.GetAssistTimeLimit(), 10.0f);
    EXPECT_EQ(demo.GetAssistPointsPercentage(), 50.0f);
    EXPECT_EQ(demo.GetPointsRequiredForLevel(), (std::vector<float>{100.0f, 250.0f}));

    // Neither the set nor "default": every answer is its default, and the collector's cap is 100.
    const meStatisticsDatabase missing("nothing");
    EXPECT_EQ(missing.GetFolder(), nullptr);
    EXPECT_EQ(missing.GetAssistTimeLimit(), 0.0f);
    EXPECT_TRUE(missing.GetPointsRequiredForLevel().empty());
    meStatisticsCollector collector;
    // A database without a folder is still a valid argument: the collector then runs on the
    // default answers.
    collector.BeginMissionRecords(&missing);
    EXPECT_EQ(collector.GetAssistTimeLimit(), 0.0f);
    EXPECT_EQ(collector.GetAssistPointsFraction(), 0.0f);
    EXPECT_EQ(collector.GetTopLevelPoints(), 100.0f);
    // Beginning again on the same collector replaces its settings. The percentage 50 is kept as
    // the fraction 0.5, and the last level's 250 points become the cap.
    collector.BeginMissionRecords(&demo);
    EXPECT_EQ(collector.GetAssistPointsFraction(), 0.5f);
    EXPECT_EQ(collector.GetTopLevelPoints(), 250.0f);
}

// The ids form one run: stored statistics end at 61, derived ones go from 62 to 74, and team
// statistics have a table of their own ending at 11. The ids on either side of the edges are asked
// for, so a table that grows or shrinks shows here.
TEST(meStatisticsNames, NamesEndAtTheirTables)
{
    EXPECT_STREQ(meStatisticsDatabase::GetStatisticName(0), "Kills");
    EXPECT_STREQ(meStatisticsDatabase::GetStatisticName(61), "SurvivorRoundsWon");
    EXPECT_STREQ(meStatisticsDatabase::GetStatisticName(74), "Derived_AceTokensSecondary");
    EXPECT_STREQ(meStatisticsDatabase::GetStatisticName(75), "");
    EXPECT_STREQ(meStatisticsDatabase::GetStatisticName(-1), "");
    EXPECT_STREQ(meStatisticsDatabase::GetTeamStatisticName(11), "Team_SurvivorRoundsWon");
    EXPECT_STREQ(meStatisticsDatabase::GetTeamStatisticName(12), "");
}

// ---- the collector

class meStatisticsCollectorTest : public ::testing::Test
{
protected:
    // Begins a mission without a database and gives five entities a record. Ids 4 to 6 have none,
    // and the test that writes to entity 5 depends on that gap.
    void SetUp() override
    {
        collector.BeginMissionRecords(nullptr);
        for (int32_t id : {0, 1, 2, 3, 7})
            collector.CreateEntityRecord(id);
    }
    meStatisticsCollector collector;
};

// Works on a bare record instead of the collector, because the collector refuses writes by id to
// derived statistics and the inputs have to be set directly.
TEST_F(meStatisticsCollectorTest, DerivedStatisticsAreComputedOnRead)
{
    struct Case
    {
        std::vector<std::pair<int32_t, float>> stored;
        int32_t id;
        float expected;
    };
    // Each case lists the stored inputs, the derived id and its value. For 62 the inputs 4 and 1
    // give 1 / 4 * 100 = 25. For 70 the inputs 30, 5 and 2 give 30 - 5 - 2 = 23. The cases with
    // nothing stored show that a zero divisor gives 0 and no NaN.
    const Case cases[] = {
        {{}, 62, 0.0f},
        {{{25, 2.0f}, {26, 3.0f}}, 62, 100.0f}, // clamped, not 150
        {{{25, 4.0f}, {26, 1.0f}}, 62, 25.0f},
        {{{27, 10.0f}, {28, 4.0f}}, 63, 0.4f},  // a ratio
        {{{29, 4.0f}, {30, 1.0f}}, 64, 0.25f},
        {{{27, 2.0f}, {28, 1.0f}, {29, 2.0f}, {30, 1.0f}}, 65, 0.5f},
        {{{0, 2.0f}, {4, 3.0f}}, 66, 5.0f},
        {{}, 67, 1.0f},
        {{}, 68, 1.0f},
        {{{10, 30.0f}, {11, 5.0f}}, 69, 25.0f},
        {{{12, 30.0f}, {13, 5.0f}, {14, 2.0f}}, 70, 23.0f},
        {{}, 71, 0.0f},
        {{{10, 9.0f}}, 73, 0.0f},
        {{{10, 9.0f}}, 74, 0.0f},
        {{}, 75, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        // A fresh record for each case, so no input of an earlier one remains.
        meStatisticsRecord record;
        for (const auto& [id, value] : c.stored)
            record.values[size_t(id)] = value;
        EXPECT_FLOAT_EQ(record.Get(c.id), c.expected);
    }
    EXPECT_TRUE(meStatisticsCollector::IsDerivedStatistic(62));
    EXPECT_FALSE(meStatisticsCollector::IsDerivedStatistic(61));
}

// An entity that owns a player slot is read and written through the slot's record; its own record
// lies untouched until the slot passes to another entity.
TEST_F(meStatisticsCollectorTest, ASlotsOwnerReadsThroughTheSlotAndTheOldAircraftReturnsToItsOwn)
{
    // These two kills go to the entity's own record, as it owns no slot yet. Registration hides
    // them and does not carry them over, so the next read gives 0.
    collector.AddToStatistic(3, meStatistic_Kills, 2.0f);
    collector.RegisterPlayer(0, 3, 1);
    EXPECT_EQ(collector.GetTeamPlayerCount(1), 1);
    EXPECT_EQ(collector.GetStatistic(3, meStatistic_Kills), 0.0f);
    collector.AddToStatistic(3, meStatistic_Kills, 1.0f);
    EXPECT_EQ(collector.GetPlayerStatistic(0, meStatistic_Kills), 1.0f);
    EXPECT_EQ(collector.GetLocalPlayerStatistic(meStatistic_Kills), 1.0f);
    // The slot takes a new aircraft; the old one reads its own record again.
    collector.RegisterPlayer(0, 7, 1);
    // Registering a slot again on the same team does not count the player twice.
    EXPECT_EQ(collector.GetTeamPlayerCount(1), 1);
    EXPECT_EQ(collector.GetStatistic(3, meStatistic_Kills), 2.0f);
    // The kill made by entity 3 while it owned the slot stays with the slot, so the new owner
    // reads it.
    EXPECT_EQ(collector.GetStatistic(7, meStatistic_Kills), 1.0f);
    // -1 keeps the owner.
    collector.RegisterPlayer(0, -1, 1);
    EXPECT_EQ(collector.GetPlayerRecord(0)->owner, 7);
    // No record: reads 0, writes nothing.
    EXPECT_EQ(collector.AddToStatistic(5, meStatistic_Kills, 1.0f), 0.0f);
    EXPECT_EQ(collector.GetStatistic(5, meStatistic_Kills), 0.0f);
    // Slot 9 was never registered. Reading it gives 0, as reading an entity without a record does.
    EXPECT_EQ(collector.GetPlayerStatistic(9, meStatistic_Kills), 0.0f);
}

// The changed flag depends on both the statistic and the operation: adding and resetting raise it
// for the two kill statistics, while setting a value raises it for none of the four.
TEST_F(meStatisticsCollectorTest, KillsSetChangedAndPointsDoNot)
{
    struct Case
    {
        int32_t id;
        bool changed;
    };
    for (const Case& c : {Case{meStatistic_Kills, true}, Case{meStatistic_KillsWingmen, true},
                          Case{meStatistic_PointsAwarded, false}, Case{meStatistic_KillsVersusPlayers, false}})
    {
        SCOPED_TRACE(c.id);
        collector.SetChanged(false);
        collector.AddToStatistic(1, c.id, 1.0f);
        EXPECT_EQ(collector.IsChanged(), c.changed);
        // The flag has to be cleared between the operations. Otherwise the one raised by the
        // addition would still stand when SetStatistic is checked.
        collector.SetChanged(false);
        collector.SetStatistic(1, c.id, 4.0f);
        EXPECT_FALSE(collector.IsChanged());
        // Resetting follows the same rule as adding, although the value it stores is 0.
        collector.ResetStatistic(1, c.id);
        EXPECT_EQ(collector.IsChanged(), c.changed);
        EXPECT_EQ(collector.GetStatistic(1, c.id), 0.0f);
    }
}

// Each refused call uses an id outside its range: 62 is the first derived statistic, 16 the first
// slot past the last and 12 the first team statistic past its table. A refused addition returns 0,
// where an accepted one returns the new total.
TEST_F(meStatisticsCollectorTest, WritesOutOfBoundsAreRefusedWithAnError)
{
    twLogCapture capture;
    collector.RegisterPlayer(0, 1, 1);
    EXPECT_EQ(collector.AddToStatistic(1, 62, 1.0f), 0.0f);
    EXPECT_EQ(collector.AddToStatistic(1, -1, 1.0f), 0.0f);
    collector.SetStatistic(1, 80, 1.0f);
    EXPECT_EQ(collector.AddToPlayerStatistic(16, 0, 1.0f), 0.0f);
    EXPECT_EQ(collector.AddToTeamStatistic(4, 0, 1.0f), 0.0f);
    EXPECT_EQ(collector.AddToTeamStatistic(1, 12, 1.0f), 0.0f);
    collector.RegisterPlayer(16, 2, 1);
    // Only slot 0 counts: the refused registration of slot 16 left no record behind.
    EXPECT_EQ(collector.GetPlayerRecordCount(), 1u);
    EXPECT_THAT(capture.Text(), testing::HasSubstr("statistic 62 is not a stored statistic"));
    EXPECT_THAT(capture.Text(), testing::HasSubstr("player slot 16 is out of range"));
    EXPECT_THAT(capture.Text(), testing::HasSubstr("team 4 statistic 0 is out of range"));
    // A valid team statistic still works after the refusals, and the new total comes back.
    EXPECT_EQ(collector.AddToTeamStatistic(1, meTeamStatistic_Kills, 2.0f), 2.0f);
}

// A repeated victim is appended while the killer's list is short against half the killer's team,
// and passed over after that. Here the team has four players, so h is 2: victim 5 goes in at
// lengths 0, 1 and 2 and is refused at length 3.
TEST_F(meStatisticsCollectorTest, TheVictimListAppendsByHalfTheTeamAndMakesOneAcePerTeam)
{
    for (int32_t slot = 0; slot < 4; ++slot)
        collector.RegisterPlayer(slot, 10 + slot, 1);
    // These two are on team 2 and must not raise the count of team 1, from which h is taken.
    collector.RegisterPlayer(5, 20, 2);
    collector.RegisterPlayer(6, 21, 2);
    ASSERT_EQ(collector.GetTeamPlayerCount(1), 4); // h = 2
    // Held by reference, so each check below sees the list as the latest kill left it.
    const std::vector<int32_t>& victims = collector.GetPlayerRecord(0)->victims;
    for (int32_t kill = 0; kill < 3; ++kill)
        collector.RecordPlayerKill(0, 1, 5, 5);
    EXPECT_EQ(victims, (std::vector<int32_t>{5, 5, 5}));
    collector.RecordPlayerKill(0, 1, 5, 5); // found at 0, the list is longer than 2
    EXPECT_EQ(victims, (std::vector<int32_t>{5, 5, 5}));
    collector.RecordPlayerKill(0, 1, 6, 5);
    EXPECT_EQ(victims, (std::vector<int32_t>{5, 5, 5, 6}));
    EXPECT_FALSE(collector.GetPlayerRecord(0)->ace);
    // The fifth victim: ace, and no team mate can be ace any more.
    collector.RecordPlayerKill(0, 1, 7, 5);
    EXPECT_TRUE(collector.GetPlayerRecord(0)->ace);
    EXPECT_FALSE(collector.CanTeamHaveAce(1));
    // Slot 1 also reaches five victims, all different, but the ace of its team is already slot 0.
    for (int32_t victim = 0; victim < 5; ++victim)
        collector.RecordPlayerKill(1, 1, 20 + victim, 5);
    EXPECT_FALSE(collector.GetPlayerRecord(1)->ace);
    // The list never reaches its capacity of 15.
    for (int32_t victim = 0; victim < 20; ++victim)
        collector.RecordPlayerKill(2, 1, 100 + victim, 5);
    // Twenty different victims are recorded and the oldest are dropped: 100 to 105 are gone, 106
    // to 119 remain.
    EXPECT_EQ(collector.GetPlayerRecord(2)->victims.size(), 14u);
    EXPECT_EQ(collector.GetPlayerRecord(2)->victims.front(), 106);
}

// The collector has a fixed pool of 100 contributions shared by its records. One target hit by 100
// attackers empties it, and a hit from a further attacker is dropped without growing the list.
TEST_F(meStatisticsCollectorTest, AnExhaustedPoolRecordsNoNewAttackers)
{
    meStatisticsRecord& target = *collector.FindRecord(1);
    for (int32_t attacker = 0; attacker < 100; ++attacker)
        collector.AddContribution(target, attacker, 1.0f, 1, 0.0f);
    EXPECT_EQ(collector.GetPoolSize(), 0u);
    collector.AddContribution(target, 500, 1.0f, 1, 0.0f);
    ASSERT_EQ(target.contributions.size(), 100u);
    // Existing attackers go on.
    collector.AddContribution(target, 3, 2.5f, 3, 4.0f);
    // Entry 0 of the damage array is the total over the weapon kinds, and the others hold the
    // damage of one kind each. Attacker 3 did 1.0 with kind 1 and now 2.5 with kind 3, so the
    // total is 3.5. The attackers were added in order, which is why index 3 is attacker 3.
    EXPECT_EQ(target.contributions[3]->damage[0], 3.5f);
    EXPECT_EQ(target.contributions[3]->damage[3], 2.5f);
    EXPECT_EQ(target.contributions[3]->damage[1], 1.0f);
    EXPECT_EQ(target.contributions[3]->lastHitTime, 4.0f);
    // The entity reset hands them back.
    collector.ResetEntityRecords();
    EXPECT_EQ(collector.GetPoolSize(), 100u);
    EXPECT_FALSE(collector.IsActive());
}

// Fills slots, entities, victims, point values and contributions with different numbers, so that a
// field lost or swapped on the way changes the bytes compared at the end.
TEST_F(meStatisticsCollectorTest, TheCheckpointBlockRoundTripsByteForByte)
{
    collector.RegisterPlayer(0, 3, 1);
    collector.RegisterPlayer(1, 2, 2);
    collector.AddToStatistic(3, meStatistic_Kills, 4.0f);
    collector.AddToStatistic(7, meStatistic_Deaths, 2.0f);
    // The repeated 0 matters: the list keeps duplicates and order, and the block has to bring back
    // both.
    collector.GetPlayerRecord(1)->victims = {0, 0, 3};
    collector.GetPlayerRecord(1)->ace = true;
    collector.GetPlayerRecord(1)->timeOfLastDeath = 12.5f;
    collector.FindRecord(7)->SetPointValues(5.0f, 2.0f, 0.25f, 0.125f);
    collector.AddContribution(*collector.FindRecord(7), 3, 40.0f, 2, 8.0f);
    collector.AddContribution(*collector.FindRecord(3), 2, 10.0f, 9, 1.0f);

    // The same function runs twice, first to count the bytes and then to write them. The collector
    // must not change between the passes, or the block would no longer have the right size.
    utlSerialSizer sizer;
    collector.SaveCheckpoint(sizer);
    std::vector<uint8_t> block(sizer.GetSize());
    utlSerialSaver saver(block.data(), uint32_t(block.size()));
    collector.SaveCheckpoint(saver);
    ASSERT_FALSE(saver.HasFailed());

    meStatisticsCollector restored;
    restored.BeginMissionRecords(nullptr);
    // The entity records are made before the restore, with the same ids as in the saved collector.
    for (int32_t id : {0, 1, 2, 3, 7})
        restored.CreateEntityRecord(id);
    utlSerialLoader loader(block.data(), uint32_t(block.size()));
    ASSERT_TRUE(restored.RestoreCheckpoint(loader));
    // The four kills were added while entity 3 owned slot 0, so they are in the slot's record.
    // Finding them by entity id shows that the ownership was restored too.
    EXPECT_EQ(restored.GetStatistic(3, meStatistic_Kills), 4.0f);
    EXPECT_EQ(restored.GetStatistic(7, meStatistic_CurrentPointsForKillValue), 5.0f);
    EXPECT_EQ(restored.GetPlayerRecord(1)->victims, (std::vector<int32_t>{0, 0, 3}));

    // Saving the restored collector again covers the fields not read one by one above, such as the
    // time of the last death and the contributions.
    std::vector<uint8_t> again(block.size());
    utlSerialSaver second(again.data(), uint32_t(again.size()));
    restored.SaveCheckpoint(second);
    EXPECT_EQ(again, block);
}

// A checkpoint restart restores the block over a mission played on: records holding more
// contributions than the block give the surplus back to the pool, and nothing is lost.
TEST_F(meStatisticsCollectorTest, RestoringOverMoreContributionsGivesTheSurplusBackToThePool)
{
    // The only contribution in the block. What is added after the save must vanish with the
    // restore.
    collector.AddContribution(*collector.FindRecord(7), 3, 40.0f, 2, 8.0f);
    utlSerialSizer sizer;
    collector.SaveCheckpoint(sizer);
    std::vector<uint8_t> block(sizer.GetSize());
    utlSerialSaver saver(block.data(), uint32_t(block.size()));
    collector.SaveCheckpoint(saver);
    ASSERT_FALSE(saver.HasFailed());

    // Play on: more attackers of 7, a first one of 1.
    for (int32_t attacker : {0, 1, 2})
        collector.AddContribution(*collector.FindRecord(7), attacker, 5.0f, 1, 9.0f);
    collector.AddContribution(*collector.FindRecord(1), 2, 5.0f, 1, 9.0f);
    // Five are out: the saved one, three more on entity 7 and one on entity 1.
    ASSERT_EQ(collector.GetPoolSize(), meStatistics_ContributionPoolSize - 5);

    utlSerialLoader loader(block.data(), uint32_t(block.size()));
    ASSERT_TRUE(collector.RestoreCheckpoint(loader));
    ASSERT_EQ(collector.FindRecord(7)->contributions.size(), 1u);
    EXPECT_EQ(collector.FindRecord(7)->contributions[0]->attacker, 3);
    EXPECT_EQ(collector.FindRecord(7)->contributions[0]->damage[0], 40.0f);
    EXPECT_TRUE(collector.FindRecord(1)->contributions.empty());
    // Four of the five went back. Had the restore only cleared the lists, the pool would still
    // stand five short.
    EXPECT_EQ(collector.GetPoolSize(), meStatistics_ContributionPoolSize - 1);
    // A restart's reset hands every one back.
    collector.ResetAll();
    EXPECT_EQ(collector.GetPoolSize(), meStatistics_ContributionPoolSize);
}

// The damage ranges from a block that ends too early to counts that promise more than the block or
// the collector can hold. Each must make the restore return false and log the error, and none may
// cause a read past the bytes.
TEST_F(meStatisticsCollectorTest, AMalformedCheckpointBlockIsAClearError)
{
    utlSerialSizer sizer;
    collector.SaveCheckpoint(sizer);
    std::vector<uint8_t> block(sizer.GetSize());
    utlSerialSaver saver(block.data(), uint32_t(block.size()));
    collector.SaveCheckpoint(saver);
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> hugePlayers = block;
    // The player count begins at byte 5, after a four-byte field and a single byte. Setting its
    // first byte makes it far more than the 16 slots.
    hugePlayers[5] = 0xFF; // player count
    std::vector<uint8_t> badIndex = block;
    badIndex.resize(block.size() + 4, 0);
    const uint32_t present = 1, index = 99;
    // Writes a present count of 1 over the last four bytes of the block and puts index 99 in the
    // four appended ones. No record body follows.
    std::memcpy(&badIndex[block.size() - 4], &present, 4);
    std::memcpy(&badIndex[block.size()], &index, 4);
    // Blocks written field by field: the head, one owner record, the entity counts.
    struct Writer
    {
        std::vector<uint8_t> bytes;
        Writer& U32(uint32_t value)
        {
            // Appends the four bytes as they lie in memory, so the number has the byte order of
            // the machine running the test.
            bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(&value), reinterpret_cast<uint8_t*>(&value) + 4);
            return *this;
        }
        Writer& Byte(uint8_t value)
        {
            bytes.push_back(value);
            return *this;
        }
        // Writes a value count, that many zero values with eight more four-byte fields, and a
        // contribution count. Record(62, 0) is thus 72 words or 288 bytes. The contributions
        // themselves are never written, so a count above 0 promises data that isn't there.
        Writer& Record(uint32_t values, uint32_t contributions)
        {
            U32(values);
            for (uint32_t i = 0; i < values + 8; ++i)
                U32(0);
            return U32(contributions);
        }
    };
    // The nine bytes every block starts with, ending in the player count.
    const auto head = [](uint32_t players) { return Writer().U32(0).Byte(1).U32(players); };
    // The counts lie just past a limit or far past the data: 17 players for 16 slots, 16 victims
    // for a capacity of 15, 2 records present out of 1. The cut block ends after 6 bytes, inside
    // the player count.
    const Case cases[] = {
        {"empty", {}},
        {"cut", std::vector<uint8_t>(block.begin(), block.begin() + 6)},
        {"players", hugePlayers},
        {"index", badIndex},
        {"17 players", head(17).bytes},
        {"16 victims", head(1).Record(62, 0).U32(0).U32(16).bytes},
        {"values past the block", head(0).U32(1).U32(1).U32(0).U32(4000).bytes},
        {"contributions past the block", head(0).U32(1).U32(1).U32(0).Record(62, 1000).bytes},
        {"more present than entities", head(0).U32(1).U32(2).bytes},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        twLogCapture capture;
        // A new collector for each case, since a failed restore may have changed the one before.
        // Its single record gives index 0 of the handwritten blocks an entity to refer to.
        meStatisticsCollector restored;
        restored.CreateEntityRecord(0);
        utlSerialLoader loader(c.bytes.data(), uint32_t(c.bytes.size()));
        EXPECT_FALSE(restored.RestoreCheckpoint(loader));
        EXPECT_THAT(capture.Text(), testing::HasSubstr("malformed statistics block"));
    }
}

// Resetting the mission drops the entity records in both passes. The player and team statistics
// survive only in game mode 6. Both passes are network games, so the mode is the only difference.
TEST(meStatisticsGameState, ConquestWarKeepsPlayersAndTeamsOthersStartOver)
{
    for (const bool conquest : {false, true})
    {
        SCOPED_TRACE(conquest);
        meGameState* state = meGameState::CreateInstance();
        meStatisticsCollector& collector = *state->GetStatisticsCollector();
        state->SetNetworkGame(true);
        state->SetGameMode(conquest ? 6 : 0);
        collector.BeginMissionRecords(nullptr);
        collector.CreateEntityRecord(4);
        collector.RegisterPlayer(0, 4, 1);
        // Entity 4 owns slot 0 by now, so these kills go to the player's record, the one that is
        // or is not kept.
        collector.AddToStatistic(4, meStatistic_Kills, 3.0f);
        collector.AddToTeamStatistic(1, meTeamStatistic_Kills, 3.0f);
        state->ResetMissionStatistics();
        EXPECT_EQ(collector.GetPlayerStatistic(0, meStatistic_Kills), conquest ? 3.0f : 0.0f);
        EXPECT_EQ(collector.GetTeamStatistic(1, meTeamStatistic_Kills), conquest ? 3.0f : 0.0f);
        EXPECT_EQ(collector.GetEntityRecordCount(), 0u);
        EXPECT_FALSE(collector.IsActive());
        // Destroyed within the loop, so the second pass starts from a new game state. The
        // collector reference belongs to this instance and ends with it.
        meGameState::DestroyInstance();
    }
}
} // namespace
