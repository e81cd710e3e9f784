/*
 * Checks how mission placement records are filled from XML elements, copied, held in arrays and
 * carried through a byte-order round trip. Most tests walk a table of cases: aiTestChild and
 * aiTestElement build the markup, aiTestXml supplies the element, a record is constructed from it,
 * and its fields are compared with the row. Where a reader is expected to complain, a twLogCapture
 * is opened before the record is constructed and its text is searched afterwards. The later tests
 * cover array creation and release, badly formed input, and the list of words in the records that
 * must survive the byte-order change. The tests share only stateless helpers, so they do not
 * depend on the order in which they run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AI/Mission/AI_PlacementRecords.h"
#include "AI_TestSupport.h"
#include "TW_TestSupport.h"

namespace
{
// Turns a pointer and count into a vector so that a failed comparison prints the whole list. A
// null pointer gives an empty vector whatever the count says, so tests that care about the count
// check it separately.
std::vector<int32_t> Ids(const int32_t* ids, uint32_t count)
{
    return ids != nullptr ? std::vector<int32_t>(ids, ids + count) : std::vector<int32_t>();
}

// Puts the three components in a vector, which EXPECT_EQ can compare and print in one go. The
// comparison is exact, so the expected values in the tables are ones a float holds without
// rounding.
std::vector<float> Floats(const maVector3D& v)
{
    return {v.x, v.y, v.z};
}

// "1,2,...,count"
std::string NumberList(int count)
{
    // The comma goes before every number but the first, so there is no trailing separator: a count
    // of 3 gives "1,2,3", and a count of 0 gives an empty string.
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += (i > 1 ? "," : "") + std::to_string(i);
    return text;
}
}  // namespace

// ---------------------------------------------------------------------------
TEST(aiSquadPlacement, FormationsMembersAndTheirMessages)
{
    struct Case
    {
        const char* what;
        std::string children;
        int32_t formation;
        std::vector<int32_t> members;
        // A non-empty text only has to appear somewhere in the log, while an empty one demands
        // that nothing at all was logged.
        const char* message;  // expected in the log ("" for a quiet read)
    };
    // Formation names are matched with regard to case, so "fingerfour" is treated as a number and
    // ends up as 0, whereas "7" ends up as 7; both are reported. A member of -1 ends the list:
    // "10,11,-1,12,13" keeps only 10 and 11. Exceeding what a formation supports only logs:
    // Diamond with five members still keeps all five, and the message names the squad by its
    // PlacementID, 23.
    const Case cases[] = {
        {"FingerFour", aiTestChild("FormationType", "FingerFour") + aiTestChild("Members", "4,5"), 1, {4, 5}, ""},
        {"lower case", aiTestChild("FormationType", "fingerfour"), 0, {},
         "Unknown FormationType 'fingerfour'.  Using direct number, may not be desired result.  Will error "
         "eventually, you have been warned."},
        // Without the attribute the squad keeps "no formation", quietly.
        {"absent", "", aiFormationType_None, {}, ""},
        {"number", aiTestChild("FormationType", "7"), 7, {}, "Unknown FormationType '7'."},
        {"PoolSquadFormation", aiTestChild("FormationType", "PoolSquadFormation"), 8, {}, ""},
        {"third member -1", aiTestChild("FormationType", "V") + aiTestChild("Members", "10,11,-1,12,13"), 0,
         {10, 11}, ""},
        {"Diamond with four", aiTestChild("FormationType", "Diamond") + aiTestChild("Members", "1,2,3,4"), 6,
         {1, 2, 3, 4}, ""},
        {"Diamond with five",
         aiTestChild("PlacementID", "23") + aiTestChild("FormationType", "Diamond") +
             aiTestChild("Members", "1,2,3,4,5"),
         6, {1, 2, 3, 4, 5}, "Formation Diamond does not support more than 4 members.  (Squad 23)"},
    };
    for (const Case& c : cases)
    {
        // Adds the row's label to any failure in the loop body, since the line number alone would
        // not tell which case failed.
        SCOPED_TRACE(c.what);
        aiTestXml xml(aiTestElement("Squad", c.children));
        // The capture has to exist before the squad is constructed, because the messages are
        // logged while the element is being read.
        twLogCapture log;
        const aiSquadPlacement squad(xml.Element());
        EXPECT_EQ(squad.FormationType, c.formation);
        EXPECT_EQ(Ids(squad.Members, squad.MemberCount), c.members);
        // Slots past MemberCount must hold -1, the same value that ends a member list, so stale or
        // uninitialised entries would show up here.
        for (uint32_t i = squad.MemberCount; i < aiSquadPlacement::kMaxMembers; ++i)
            EXPECT_EQ(squad.Members[i], -1) << "slot " << i;
        if (c.message[0] == '\0')
        {
            EXPECT_EQ(log.Text(), "");
        }
        else
        {
            EXPECT_NE(log.Text().find(c.message), std::string::npos) << log.Text();
        }
    }
}

// The list runs from 1 to 70 and the limit is 60, so slot 59 must hold 60 and the last ten numbers
// are dropped. The overflow is reported in the log rather than ending the read.
TEST(aiSquadPlacement, SeventyMembersKeepSixty)
{
    aiTestXml xml(aiTestElement("SquadPoolEntity",
                                aiTestChild("FormationType", "LineAstern") + aiTestChild("Members", NumberList(70))));
    twLogCapture log;
    const aiSquadPlacement squad(xml.Element());
    EXPECT_EQ(squad.MemberCount, 60u);
    EXPECT_EQ(squad.Members[0], 1);
    EXPECT_EQ(squad.Members[59], 60);
    EXPECT_NE(log.Text().find("Squad exists with more than 60 members listed (the maximum).  Extra members will not "
                              "be part of the squad!"),
              std::string::npos)
        << log.Text();
}

TEST(aiSquadPlacement, DefaultsAndOtherFields)
{
    // A squad built without any element shows the values that apply before reading starts. Both
    // ends of the Members array are checked so that a fill covering only part of it is noticed.
    const aiSquadPlacement empty;
    EXPECT_EQ(empty.FormationType, 9);
    EXPECT_EQ(empty.MemberCount, 0u);
    EXPECT_EQ(empty.Members[0], -1);
    EXPECT_EQ(empty.Members[59], -1);
    EXPECT_EQ(empty.JinkSpaceMultiplier, 1.0f);

    struct Case
    {
        const char* text;
        int32_t breakType;
    };
    // BreakType is matched with regard to case: "Auto" gives 3 but "auto" gives 0. Unknown and
    // empty text also give 0, the same value as "None", so the result cannot tell them apart.
    const Case breaks[] = {{"None", 0}, {"Jink", 1}, {"LeaveFormation", 2}, {"Auto", 3}, {"auto", 0}, {"", 0},
                           {"Sideways", 0}};
    for (const Case& c : breaks)
    {
        aiTestXml xml(aiTestElement("Squad", aiTestChild("FormationType", "V") + aiTestChild("BreakType", c.text) +
                                                 aiTestChild("JinkSpaceMultiplier", "2.5") +
                                                 aiTestChild("On_SquadDying", "Squad_Dead")));
        const aiSquadPlacement squad(xml.Element());
        EXPECT_EQ(squad.BreakType, c.breakType) << c.text;
        // The remaining children are the same in every row, which shows that a bad BreakType does
        // not disturb the other fields.
        EXPECT_EQ(squad.JinkSpaceMultiplier, 2.5f);
        EXPECT_EQ(squad.On_SquadDying, "Squad_Dead");
        EXPECT_TRUE(squad.IsActive());
    }
}

// ---------------------------------------------------------------------------
TEST(aiRecyclerPlacement, FieldsAndTheSquadLeaderDefault)
{
    struct Case
    {
        std::string children;
        uint32_t active;
        const char* leader;
    };
    // The leader falls back to the first non-empty name in PrototypeEntity when its own list holds
    // no name. In the third row ",," contains only empty entries, and ",Bf110" starts with one, so
    // the leader becomes "Bf110". With no PrototypeEntity the leader stays empty. Active is read
    // without regard to case, as "tRUE" shows.
    const Case cases[] = {
        {aiTestChild("PrototypeEntity", "Bf109,Bf110"), 1, "Bf109"},
        {aiTestChild("PrototypeEntity", "Bf109,Bf110") + aiTestChild("PrototypeSquadLeader", "Ju88"), 1, "Ju88"},
        {aiTestChild("PrototypeEntity", ",Bf110") + aiTestChild("PrototypeSquadLeader", ",,"), 1, "Bf110"},
        {aiTestChild("Active", "false"), 0, ""},
        {aiTestChild("Active", "tRUE"), 1, ""},
    };
    for (const Case& c : cases)
    {
        aiTestXml xml(aiTestElement("IndividualRecycler", c.children + aiTestChild("PlacementID", "3") +
                                                              aiTestChild("Pool", "8")));
        const aiRecyclerPlacement recycler(xml.Element());
        EXPECT_EQ(recycler.Active, c.active) << c.children;
        EXPECT_EQ(recycler.PrototypeSquadLeader, c.leader) << c.children;
        EXPECT_EQ(recycler.PlacementID, 3);
        EXPECT_EQ(recycler.Pool, 8);
    }
    // A null element must give the defaults: the recycler is active, and -1 stands for both the
    // missing placement and the missing pool.
    const aiRecyclerPlacement empty(nullptr);
    EXPECT_EQ(empty.Active, 1u);
    EXPECT_EQ(empty.PlacementID, -1);
    EXPECT_EQ(empty.Pool, -1);
}

// Existing and reserved IDs end up in one array, existing ones first: "3,4" and "10" give 3, 4, 10
// with a count of 3. Squads work the same way, and the reserved list alone is enough to fill the
// array.
TEST(aiRecyclePool, IdsFromExistingAndReservedLists)
{
    aiTestXml xml(aiTestElement("AIRecyclerPool", aiTestChild("ExistingEntities", "3,4") +
                                                      aiTestChild("ReservedEntityIDs", "10") +
                                                      aiTestChild("ReservedSquads", "7,8")));
    const aiRecyclePool pool(xml.Element());
    EXPECT_EQ(pool.EntityCount, 3u);
    EXPECT_EQ(Ids(pool.EntityIDs, pool.EntityCount), (std::vector<int32_t>{3, 4, 10}));
    EXPECT_EQ(Ids(pool.SquadIDs, pool.SquadCount), (std::vector<int32_t>{7, 8}));

    // With no IDs there is no array at all, so code that uses a pool has to go by the count or
    // test the pointer before reading an entry.
    const aiRecyclePool empty;
    EXPECT_EQ(empty.EntityCount, 0u);
    EXPECT_EQ(empty.EntityIDs, nullptr);
    EXPECT_EQ(empty.SquadIDs, nullptr);
}

// The pool holds its IDs through raw pointers, so copying must duplicate the arrays. If two pools
// shared one, destroying the first would leave the second with a dangling pointer and lead to a
// double delete.
TEST(aiRecyclePool, CopiesOwnTheirIdArrays)
{
    aiTestXml xml(aiTestElement("AIRecyclerPool", aiTestChild("PlacementID", "5") +
                                                      aiTestChild("ExistingEntities", "1,2") +
                                                      aiTestChild("ExistingSquads", "9")));
    // Allocated on the heap so that the source can be destroyed in the middle of the test, while
    // both copies are still in use.
    auto* source = new aiRecyclePool(xml.Element());

    // Assignment over a pool that already holds arrays: the old ones go, new ones come.
    aiTestXml other(aiTestElement("AIRecyclerPool", aiTestChild("ExistingEntities", "40,41,42")));
    // The target starts with three entity IDs and no squad IDs, and the source has two entities
    // and one squad. The assignment therefore has to replace one array with a shorter one and
    // create the other from nothing.
    aiRecyclePool assigned(other.Element());
    assigned = *source;
    const aiRecyclePool constructed(*source);
    // The cast gives both list entries the type const aiRecyclePool*. Without it the non-const and
    // const pointers would differ, and the braced list would have no single element type to
    // deduce.
    for (const aiRecyclePool* copy : {static_cast<const aiRecyclePool*>(&assigned), &constructed})
    {
        EXPECT_EQ(copy->GetPlacementID(), 5);
        // Different addresses show that the arrays were duplicated; the value checks below show
        // that the contents came along.
        EXPECT_NE(copy->EntityIDs, source->EntityIDs);
        EXPECT_NE(copy->SquadIDs, source->SquadIDs);
        EXPECT_EQ(Ids(copy->EntityIDs, copy->EntityCount), (std::vector<int32_t>{1, 2}));
        EXPECT_EQ(Ids(copy->SquadIDs, copy->SquadCount), (std::vector<int32_t>{9}));
    }
    // The copies outlive the source: each frees its own arrays once (checked under the sanitizers).
    delete source;
    // Reads through the copies once the source's arrays are gone. A shallow copy would be reading
    // freed memory at this point.
    EXPECT_EQ(assigned.EntityIDs[1], 2);
    EXPECT_EQ(constructed.SquadIDs[0], 9);

    // Assigning an empty pool leaves no arrays.
    assigned = aiRecyclePool();
    EXPECT_EQ(assigned.EntityCount, 0u);
    EXPECT_EQ(assigned.EntityIDs, nullptr);
    // Self-assignment of the now empty pool must leave its array pointers null.
    assigned = assigned;
    EXPECT_EQ(assigned.SquadIDs, nullptr);
}

// ---------------------------------------------------------------------------
TEST(aiBattleConductorPlacement, FieldsAndPrioritySlots)
{
    struct Case
    {
        const char* slot;
        int32_t value;
    };
    // Slot names are matched without regard to case, so "tertiary" gives 2. Empty and unknown text
    // give 0, which is also the value for "Primary".
    const Case cases[] = {{"Primary", 0}, {"Secondary", 1}, {"tertiary", 2}, {"", 0}, {"Fourth", 0}};
    for (const Case& c : cases)
    {
        aiTestXml xml(aiTestElement("LinearBattleConductor",
                                    aiTestChild("PrioritySlot", c.slot) + aiTestChild("GroupOne", "4") +
                                        aiTestChild("GroupTwoSurvivors", "2") + aiTestChild("On_Complete", "Done")));
        const aiLinearBattleConductorPlacement conductor(xml.Element());
        EXPECT_EQ(conductor.PrioritySlot, c.value) << c.slot;
        EXPECT_EQ(conductor.GroupOne, 4);
        // GroupTwo has no child here and so shows its default of -1. BattleTime and
        // GroupOneSurvivors likewise show their defaults, 60 and 0, next to fields that were read.
        EXPECT_EQ(conductor.GroupTwo, -1);
        EXPECT_EQ(conductor.BattleTime, 60.0f);
        EXPECT_EQ(conductor.GroupOneSurvivors, 0);
        EXPECT_EQ(conductor.GroupTwoSurvivors, 2);
        EXPECT_EQ(conductor.On_Complete, "Done");
    }
}

TEST(aiTurnaroundZonePlacement, ShapesSizesAndFloors)
{
    struct Case
    {
        std::string children;
        int32_t shape;
        const char* message;
    };
    // Shape names ignore case, and an unknown one is reported and becomes 0, the cylinder. The
    // floor check logs only when the inner floor is below the outer one: 10 against 20 is
    // reported, 20 against 10 is not. Rows without floors stay quiet because both default to -1
    // and equal heights pass.
    const Case cases[] = {
        {"", 0, ""},
        {aiTestChild("Shape", "capsule"), 1, ""},
        {aiTestChild("Shape", "RECTANGLE"), 2, ""},
        {aiTestChild("Shape", "Sphere"), 0, "Unknown TurnaroundZone shape 'Sphere' - defaulting to cylinder"},
        {aiTestChild("InnerFloor", "10") + aiTestChild("OuterFloor", "20"), 0,
         "Turn around zone InnerFloorHeight[10.00] < OuterFloorHeight[20.00]"},
        {aiTestChild("InnerFloor", "20") + aiTestChild("OuterFloor", "10"), 0, ""},
    };
    for (const Case& c : cases)
    {
        aiTestXml xml(aiTestElement("PlayerTurnaroundZone", c.children + aiTestChild("RectangleSize", "10,20,30")));
        twLogCapture log;
        const aiTurnaroundZonePlacement zone(xml.Element());
        EXPECT_EQ(zone.Shape, c.shape) << c.children;
        // The middle component of the rectangle is forced to zero, so "10,20,30" must come back as
        // 10, 0, 30.
        EXPECT_EQ(Floats(zone.RectangleSize), (std::vector<float>{10, 0, 30}));
        if (c.message[0] == '\0')
        {
            EXPECT_EQ(log.Text(), "") << c.children;
        }
        else
        {
            EXPECT_NE(log.Text().find(c.message), std::string::npos) << log.Text();
        }
    }
    const aiTurnaroundZonePlacement empty(nullptr);
    EXPECT_EQ(empty.InnerFloor, -1.0f);
    EXPECT_EQ(empty.OuterFloor, -1.0f);
    EXPECT_EQ(empty.CentreOn, -1);
}

// ---------------------------------------------------------------------------
TEST(aiScripterPlacement, SlotsAndTheSpawnerMark)
{
    struct Case
    {
        const char* tag;
        const char* listener;
        bool isSpawner;
        bool isListener;
    };
    // The spawner mark comes from the element's tag, and "AISpawner2" shows that a suffix after
    // the name does not prevent it. The listener flag needs the exact text "True"; lower case
    // "true" leaves it off.
    const Case cases[] = {
        {"AIScripter", "True", false, true},
        {"AISpawner2", "true", true, false},
        {"AIScripter", "", false, false},
    };
    for (const Case& c : cases)
    {
        aiTestXml xml(aiTestElement(c.tag, aiTestChild("IsNetworkListener", c.listener) +
                                               aiTestChild("Event0", "OnStart") + aiTestChild("Script0", "Go") +
                                               aiTestChild("Script9", "Last") + aiTestChild("Script10", "Ignored")));
        const aiScripterPlacement scripter(xml.Element());
        EXPECT_EQ(scripter.IsSpawner, c.isSpawner) << c.tag;
        EXPECT_EQ(scripter.IsNetworkListener, c.isListener) << c.listener;
        EXPECT_EQ(scripter.Events[0], "OnStart");
        EXPECT_EQ(scripter.Scripts[0], "Go");
        // Slots run from 0 to 9. Script9 fills the last one, and Script10 lies past the end and
        // must be ignored instead of being written beyond the array.
        EXPECT_EQ(scripter.Scripts[9], "Last");
        // Event and script slots are filled independently: Script9 is given without an Event9, so
        // the event in that slot stays empty.
        EXPECT_EQ(scripter.Events[9], "");
        EXPECT_EQ(scripter.ReplicateTo, -1);
    }
}

TEST(aiSpawnerPlacement, PlayerSpawnerAndSpawnTypes)
{
    struct Case
    {
        const char* playerSpawner;
        const char* spawnType;
        bool isPlayerSpawner;
        int32_t type;
    };
    // Only the exact spelling "True" marks a player spawner; "true" and "TRUE" do not. A SpawnType
    // that matches no known name, including empty text, gives 3 instead of falling back to 0.
    const Case cases[] = {
        {"True", "NonTeam", true, 0}, {"true", "team", false, 1}, {"TRUE", "Conquest", false, 2},
        {"", "", false, 3},           {"False", "Other", false, 3},
    };
    for (const Case& c : cases)
    {
        aiTestXml xml(aiTestElement("AISpawner", aiTestChild("IsPlayerSpawner", c.playerSpawner) +
                                                     aiTestChild("SpawnType", c.spawnType) +
                                                     aiTestChild("SpawnList3", "Reserves") +
                                                     aiTestChild("Position", "1,2,3")));
        const aiSpawnerPlacement spawner(xml.Element());
        EXPECT_EQ(spawner.IsPlayerSpawner, c.isPlayerSpawner) << c.playerSpawner;
        EXPECT_EQ(spawner.SpawnType, c.type) << c.spawnType;
        EXPECT_EQ(spawner.SpawnLists[3], "Reserves");
        EXPECT_EQ(spawner.GetPosition().z, 3.0f);
    }
}

// The name tables read from "Type" (without regard to case) and their fall-backs.
TEST(aiPlacementRecords, TypeNameTables)
{
    struct Case
    {
        const char* kind;
        const char* text;  // null: no "Type" child
        int32_t value;
    };
    // A missing "Type" and an unrecognised one are different cases. A timer without the child is
    // OnceOff, while "Twice" gives Unknown; objectives and detectors follow the same pattern with
    // Other and Cylinder as their defaults.
    const Case cases[] = {
        {"AITimer", nullptr, aiTimerType_OnceOff},
        {"AITimer", "continuous", aiTimerType_Continuous},
        {"AITimer", "SetNumber", aiTimerType_SetNumber},
        {"AITimer", "Twice", aiTimerType_Unknown},
        {"AIPlayerObjective", nullptr, aiObjectiveType_Other},
        {"AIPlayerObjective", "Attack", aiObjectiveType_Attack},
        {"AIPlayerObjective", "PROTECT", aiObjectiveType_Protect},
        {"AIPlayerObjective", "Escort", aiObjectiveType_Unknown},
        {"AIProximityDetector", nullptr, aiDetectorShape_Cylinder},
        {"AIProximityDetector", "sphere", aiDetectorShape_Sphere},
        {"AIProximityDetector", "Cube", aiDetectorShape_Cube},
        {"AIProximityDetector", "Cone", aiDetectorShape_Unknown},
    };
    for (const Case& c : cases)
    {
        // The null test is needed because building a std::string from a null pointer is undefined
        // behaviour.
        SCOPED_TRACE(std::string(c.kind) + " " + (c.text != nullptr ? c.text : "(absent)"));
        aiTestXml xml(aiTestElement(c.kind, c.text != nullptr ? aiTestChild("Type", c.text) : std::string()));
        // Held as a std::string so that the comparisons below look at the characters; comparing
        // two const char pointers would only compare addresses.
        const std::string kind = c.kind;
        int32_t value = -100;
        // The last branch takes whatever is neither a timer nor an objective, so a row with a new
        // kind needs its own branch here or it would be read as a detector.
        if (kind == "AITimer")
            value = aiTimerPlacement(xml.Element()).TimerType;
        else if (kind == "AIPlayerObjective")
            value = aiPlayerObjectivePlacement(xml.Element()).ObjectiveType;
        else
            value = aiProximityDetectorPlacement(xml.Element()).DetectorShape;
        EXPECT_EQ(value, c.value);
    }
}

TEST(aiPlacementRecords, TextAndNumberFields)
{
    aiTestXml timerXml(aiTestElement("AITimer", aiTestChild("TriggerTime", "12.5") + aiTestChild("WarnTime", "2") +
                                                    aiTestChild("TimesToTrigger", "3") +
                                                    aiTestChild("On_Trigger", "Boom") + aiTestChild("On_Warn", "")));
    const aiTimerPlacement timer(timerXml.Element());
    // Values such as 12.5 and 0.25 are exact in binary floating point, which is why this test can
    // compare floats with EXPECT_EQ.
    EXPECT_EQ(timer.TriggerTime, 12.5f);
    EXPECT_EQ(timer.WarnTime, 2.0f);
    EXPECT_EQ(timer.TimesToTrigger, 3);
    EXPECT_EQ(timer.On_Trigger, "Boom");
    EXPECT_EQ(timer.On_Warn, "");

    aiTestXml objectiveXml(aiTestElement("AIPlayerObjective", aiTestChild("Description", "Sink the fleet") +
                                                                  aiTestChild("Entities", "4,5") +
                                                                  aiTestChild("AppliesToPlayers", "0")));
    const aiPlayerObjectivePlacement objective(objectiveXml.Element());
    EXPECT_EQ(objective.Description, "Sink the fleet");
    // Entities stays the text from the file, unlike a squad's Members, which is parsed into
    // numbers. EntityList below and the Members of a flak battery are kept as text too.
    EXPECT_EQ(objective.Entities, "4,5");
    EXPECT_EQ(objective.Threshold, -1);
    EXPECT_EQ(objective.AppliesToPlayers, "0");

    aiTestXml detectorXml(aiTestElement("AIProximityDetector", aiTestChild("InnerDistance", "100") +
                                                                   aiTestChild("OuterDistance", "250") +
                                                                   aiTestChild("On_ExitInner", "Left")));
    const aiProximityDetectorPlacement detector(detectorXml.Element());
    EXPECT_EQ(detector.InnerDistance, 100.0f);
    EXPECT_EQ(detector.OuterDistance, 250.0f);
    EXPECT_EQ(detector.On_ExitInner, "Left");

    aiTestXml listXml(aiTestElement("AIEntityList", aiTestChild("PlacementID", "70") +
                                                        aiTestChild("EntityList", "1,2,3")));
    const aiEntityListPlacement list(listXml.Element());
    EXPECT_EQ(list.GetPlacementID(), 70);
    EXPECT_EQ(list.EntityList, "1,2,3");

    aiTestXml counterXml(aiTestElement("AICounter", aiTestChild("On_Increment", "Count")));
    EXPECT_EQ(aiCounterPlacement(counterXml.Element()).On_Increment, "Count");

    aiTestXml fireXml(aiTestElement("FireZone", aiTestChild("InitialProgress", "0.25") +
                                                    aiTestChild("MaxRadius", "40")));
    const aiFireZonePlacement fire(fireXml.Element());
    EXPECT_EQ(fire.InitialProgress, 0.25f);
    EXPECT_EQ(fire.MaxRadius, 40.0f);
}

// ---------------------------------------------------------------------------
TEST(aiFlakZonePlacement, DimensionsAreHalved)
{
    struct Case
    {
        std::string children;
        std::vector<float> half;
    };
    // The record stores half of each dimension: "4,6,8" becomes 2, 3, 4. A missing or empty child
    // counts as 1 in each direction and gives 0.5. When only some components are given, the others
    // are zero, so "10" becomes 5, 0, 0 and does not use the default of 1.
    const Case cases[] = {
        {aiTestChild("Dimensions", "4,6,8"), {2, 3, 4}},
        {"", {0.5f, 0.5f, 0.5f}},
        {aiTestChild("Dimensions", ""), {0.5f, 0.5f, 0.5f}},
        {aiTestChild("Dimensions", "10"), {5, 0, 0}},
    };
    for (const Case& c : cases)
    {
        aiTestXml xml(aiTestElement("AIFlakZone", c.children));
        const aiFlakZonePlacement zone(xml.Element());
        EXPECT_EQ(Floats(zone.HalfDimensions), c.half) << c.children;
        EXPECT_EQ(zone.RateOfFire, 1.0f);
        EXPECT_EQ(zone.m_effectWord, 0u);
    }
}

TEST(aiFlakBatteryPlacement, DefaultsAndTheTwoSides)
{
    // BatteryActive differs between the two ways of building a battery: it is false after default
    // construction but true once an element has been read, even one with no children.
    const aiFlakBatteryPlacement constructed;
    EXPECT_EQ(constructed.BatteryPlacementID, -1);
    EXPECT_FALSE(constructed.BatteryActive);

    aiTestXml emptyXml(aiTestElement("AIFlakBattery", ""));
    const aiFlakBatteryPlacement defaults(emptyXml.Element());
    EXPECT_EQ(defaults.BatteryPlacementID, -1);
    EXPECT_TRUE(defaults.BatteryActive);
    EXPECT_EQ(defaults.Accuracy_AI, 1.0f);
    EXPECT_EQ(defaults.ShotsMax_Player, 1);
    EXPECT_TRUE(defaults.Enabled_AI);
    EXPECT_TRUE(defaults.Enabled_Player);

    aiTestXml xml(aiTestElement(
        "AIFlakBattery", aiTestChild("PlacementID", "44") + aiTestChild("Active", "FALSE") +
                             aiTestChild("MarkerTimeMin", "2") + aiTestChild("MarkerTimeMax_Player", "9") +
                             aiTestChild("MarkerTimeMin_AI", "7") + aiTestChild("ShotsMin_AI", "3") +
                             aiTestChild("Enabled_Player", "Default") + aiTestChild("Enabled_AI", "no") +
                             aiTestChild("Members", "12,13")));
    const aiFlakBatteryPlacement battery(xml.Element());
    EXPECT_EQ(battery.GetPlacementID(), 44);
    // The placement ID and the active state are each held twice, once in the base record and once
    // in the battery's own fields, and the two must agree after reading.
    EXPECT_EQ(battery.BatteryPlacementID, 44);
    EXPECT_FALSE(battery.IsActive());
    EXPECT_FALSE(battery.BatteryActive);
    // The AI side reads the names without a suffix.
    EXPECT_EQ(battery.MarkerTimeMin_AI, 2.0f);
    EXPECT_EQ(battery.MarkerTimeMax_Player, 9.0f);
    // The shot count does use the suffixed name, as its 3 comes from the child "ShotsMin_AI". The
    // marker time above comes from the plain "MarkerTimeMin", and the 7 given under
    // "MarkerTimeMin_AI" is ignored.
    EXPECT_EQ(battery.ShotsMin_AI, 3);
    // "Default" counts as enabled, just like a missing child, while "no" switches the side off.
    EXPECT_TRUE(battery.Enabled_Player);
    EXPECT_FALSE(battery.Enabled_AI);
    EXPECT_EQ(battery.Members, "12,13");
}

// ---------------------------------------------------------------------------
TEST(aiPlacementArray, CreateAssignAndRelease)
{
    aiTestXml xml(aiTestElement("AIRecyclerPool", aiTestChild("ExistingEntities", "6,7")));
    aiRecyclePool* pools = aiPlacementArray_Create<aiRecyclePool>(3);
    // ASSERT rather than EXPECT, because the loop below writes through the pointer and the test
    // has to stop if it is null.
    ASSERT_NE(pools, nullptr);
    for (uint32_t i = 0; i < 3; ++i)
    {
        // The temporary is destroyed at the end of each pass, so the array elements must own
        // separate copies of its IDs for the checks after the loop to hold.
        aiRecyclePool temporary(xml.Element());
        pools[i] = temporary;
    }
    EXPECT_EQ(Ids(pools[2].EntityIDs, pools[2].EntityCount), (std::vector<int32_t>{6, 7}));
    EXPECT_NE(pools[0].EntityIDs, pools[1].EntityIDs);
    aiPlacementArray_Release(pools);
    // Release takes the caller's pointer by reference and sets it to null. That makes the second
    // call below a release of null, which must do nothing.
    EXPECT_EQ(pools, nullptr);
    aiPlacementArray_Release(pools);

    // A count of zero gives a null pointer, not an empty allocation, so null here does not mean
    // that creation failed.
    aiSquadPlacement* none = aiPlacementArray_Create<aiSquadPlacement>(0);
    EXPECT_EQ(none, nullptr);
    aiPlacementArray_Release(none);

    // Text fields share their buffers between copies and stay valid after the source goes.
    aiTimerPlacement* timers = aiPlacementArray_Create<aiTimerPlacement>(2);
    {
        aiTestXml timerXml(aiTestElement("AITimer", aiTestChild("On_Trigger", "Fire")));
        aiTimerPlacement temporary(timerXml.Element());
        timers[0] = temporary;
        // Copies from an array element instead of from the temporary, giving a chain of two copies
        // whose last link is checked after the source has been destroyed.
        timers[1] = timers[0];
    }
    EXPECT_EQ(timers[1].On_Trigger, "Fire");
    aiPlacementArray_Release(timers);
}

// ---------------------------------------------------------------------------
// Malformed and hostile elements: every reader keeps to its defaults and bounds.
TEST(aiPlacementRecords, MalformedElementsAreReadSafely)
{
    const std::string longList(20000, ',');
    const std::string longText = std::string(9000, 'x');
    // The rows combine very long lists and texts, empty entries, numbers too large for their type,
    // "nan", surplus vector components and children nested where text is expected. The same
    // element goes to several unrelated readers, so each row also gives them children meant for
    // another type.
    const std::string cases[] = {
        "",
        aiTestChild("Members", longList + "5"),
        aiTestChild("Members", "-1") + aiTestChild("FormationType", longText),
        aiTestChild("Members", "99999999999999999999,abc,,-,7"),
        aiTestChild("PlacementID", "nan") + aiTestChild("Position", ",,,,,,,,,") + aiTestChild("Orientation", "x"),
        aiTestChild("Dimensions", "1e40,-1e40,nan") + aiTestChild("Shape", longText),
        aiTestChild("ExistingEntities", longList) + aiTestChild("ReservedEntityIDs", NumberList(2000)),
        aiTestChild("PrototypeEntity", ",,,,") + aiTestChild("PrototypeSquadLeader", longText),
        "<Members><Members>1,2</Members></Members><Event0><x/></Event0>",
    };
    for (const std::string& children : cases)
    {
        // Only the first 60 characters go into the trace, as some rows are thousands of characters
        // long and would swamp the failure output.
        SCOPED_TRACE(children.substr(0, 60));
        aiTestXml xml(aiTestElement("Anything", children));
        twLogCapture log;
        const aiSquadPlacement squad(xml.Element());
        EXPECT_LE(squad.MemberCount, aiSquadPlacement::kMaxMembers);
        const aiRecyclePool pool(xml.Element());
        // Count and pointer have to agree in both directions: an array exists exactly when there
        // is at least one ID. A list made only of commas must therefore leave the pointer null.
        EXPECT_EQ(pool.EntityCount != 0, pool.EntityIDs != nullptr);
        // This record, like most of those after it, has no expectation of its own; the test is
        // that constructing and destroying it on such input completes.
        const aiRecyclerPlacement recycler(xml.Element());
        const aiTurnaroundZonePlacement zone(xml.Element());
        EXPECT_EQ(zone.RectangleSize.y, 0.0f);
        const aiFlakZonePlacement flak(xml.Element());
        const aiScripterPlacement scripter(xml.Element());
        const aiSpawnerPlacement spawner(xml.Element());
        const aiFlakBatteryPlacement battery(xml.Element());
        const aiLinearBattleConductorPlacement conductor(xml.Element());
    }
    // No element at all reads every default.
    const aiSquadPlacement squad(nullptr);
    EXPECT_EQ(squad.GetPlacementID(), -1);
    EXPECT_TRUE(squad.IsActive());
    EXPECT_EQ(squad.MemberCount, 0u);
}

// ---------------------------------------------------------------------------
TEST(aiPlacementRecordsHunk, LayoutsReadBackInTheOtherByteOrder)
{
    // Takes the record by reference because the returned addresses point into it. With a by-value
    // parameter they would refer to a copy that is gone when the lambda returns.
    auto baseWords = [](const aiPlacement& p) {
        return std::vector<const void*>{&p.m_placementID, &p.m_status};
    };
    // Builds on the base words, so a type with a position starts from this lambda and one without
    // starts from baseWords. Using the wrong one would leave out the position and orientation.
    auto positionableWords = [&](const aiPositionablePlacement& p) {
        std::vector<const void*> words = baseWords(p);
        aiTestAddWords(words, p.position);
        aiTestAddWords(words, p.orientation);
        return words;
    };
    {
        aiSquadPlacement r;
        std::vector<const void*> words = baseWords(r);
        // The casts give the entries one common type. The fields are a mix of integers and floats,
        // and a braced list in a range-based for cannot deduce its element type from different
        // pointer types.
        for (const void* w : {(const void*)&r.FormationType, (const void*)&r.MemberCount,
                              (const void*)&r.BreakType, (const void*)&r.JinkSpaceMultiplier})
            words.push_back(w);
        // All the member slots are listed, not only the used ones, since the array is a fixed part
        // of the record and its unused entries have to survive as well.
        for (const int32_t& m : r.Members)
            words.push_back(&m);
        SCOPED_TRACE("squad");
        aiTestHunkRoundTrip(r, words);
    }
    {
        aiRecyclerPlacement r;
        SCOPED_TRACE("recycler");
        // The recycler lists its own Active and PlacementID here and does not go through
        // baseWords, unlike the other records in this test.
        aiTestHunkRoundTrip(r, {&r.Active, &r.PlacementID, &r.Pool});
    }
    {
        aiRecyclePool r;
        std::vector<const void*> words = baseWords(r);
        words.push_back(&r.EntityCount);
        words.push_back(&r.SquadCount);
        SCOPED_TRACE("recycle pool");
        aiTestHunkRoundTrip(r, words);
        // This pool never had any ID arrays, so its counts are put back to zero before it is
        // destroyed, whatever values the round trip left in them.
        r.EntityCount = r.SquadCount = 0;
    }
    {
        aiLinearBattleConductorPlacement r;
        std::vector<const void*> words = baseWords(r);
        for (const void* w : {(const void*)&r.BattleTime, (const void*)&r.GroupOne, (const void*)&r.GroupTwo,
                              (const void*)&r.GroupOnePriority, (const void*)&r.GroupTwoPriority,
                              (const void*)&r.PrioritySlot, (const void*)&r.GroupOneSurvivors,
                              (const void*)&r.GroupTwoSurvivors})
            words.push_back(w);
        SCOPED_TRACE("battle conductor");
        aiTestHunkRoundTrip(r, words);
    }
    {
        aiTurnaroundZonePlacement r;
        std::vector<const void*> words = positionableWords(r);
        words.push_back(&r.Shape);
        // Each vector contributes its words through aiTestAddWords, while the single numbers are
        // added directly.
        aiTestAddWords(words, r.CapsuleStart);
        aiTestAddWords(words, r.CapsuleEnd);
        aiTestAddWords(words, r.RectangleSize);
        for (const void* w : {(const void*)&r.InnerRadius, (const void*)&r.OuterRadius, (const void*)&r.InnerHeight,
                              (const void*)&r.OuterHeight, (const void*)&r.InnerFloor, (const void*)&r.OuterFloor,
                              (const void*)&r.CentreOn})
            words.push_back(w);
        SCOPED_TRACE("turnaround zone");
        aiTestHunkRoundTrip(r, words);
    }
    {
        aiScripterPlacement r;
        std::vector<const void*> words = baseWords(r);
        words.push_back(&r.ReplicateTo);
        SCOPED_TRACE("scripter");
        aiTestHunkRoundTrip(r, words);
    }
    {
        aiSpawnerPlacement r;
        std::vector<const void*> words = positionableWords(r);
        words.push_back(&r.SpawnType);
        SCOPED_TRACE("spawner");
        aiTestHunkRoundTrip(r, words);
    }
    {
        aiTimerPlacement r;
        std::vector<const void*> words = baseWords(r);
        for (const void* w : {(const void*)&r.TimerType, (const void*)&r.TriggerTime, (const void*)&r.TimesToTrigger,
                              (const void*)&r.WarnTime})
            words.push_back(w);
        SCOPED_TRACE("timer");
        aiTestHunkRoundTrip(r, words);
    }
    {
        aiCounterPlacement r;
        SCOPED_TRACE("counter");
        aiTestHunkRoundTrip(r, baseWords(r));
    }
    {
        aiEntityListPlacement r;
        SCOPED_TRACE("entity list");
        aiTestHunkRoundTrip(r, baseWords(r));
    }
    {
        aiPlayerObjectivePlacement r;
        std::vector<const void*> words = baseWords(r);
        words.push_back(&r.ObjectiveType);
        words.push_back(&r.Threshold);
        SCOPED_TRACE("objective");
        aiTestHunkRoundTrip(r, words);
    }
    {
        aiProximityDetectorPlacement r;
        std::vector<const void*> words = positionableWords(r);
        for (const void* w : {(const void*)&r.DetectorShape, (const void*)&r.InnerDistance,
                              (const void*)&r.OuterDistance})
            words.push_back(w);
        SCOPED_TRACE("detector");
        aiTestHunkRoundTrip(r, words);
    }
    {
        aiFlakBatteryPlacement r;
        std::vector<const void*> words = positionableWords(r);
        // The two sides are listed separately because they do not have quite the same fields:
        // MaxMarkers_Player appears without an AI counterpart. The bool fields are not in the
        // list, while m_batteryWord is.
        for (const void* w :
             {(const void*)&r.BatteryPlacementID, (const void*)&r.MarkerTimeMin_AI, (const void*)&r.MarkerTimeMax_AI,
              (const void*)&r.Accuracy_AI, (const void*)&r.MarkerAccuracy_AI, (const void*)&r.RateOfFire_AI,
              (const void*)&r.Pause_AI, (const void*)&r.MarkerDistMin_AI, (const void*)&r.MarkerDistMax_AI,
              (const void*)&r.ShotsMin_AI, (const void*)&r.ShotsMax_AI, (const void*)&r.Accuracy_Player,
              (const void*)&r.MarkerAccuracy_Player, (const void*)&r.MarkerTimeMin_Player,
              (const void*)&r.MarkerTimeMax_Player, (const void*)&r.RateOfFire_Player, (const void*)&r.Pause_Player,
              (const void*)&r.MarkerDistMin_Player, (const void*)&r.MarkerDistMax_Player,
              (const void*)&r.MaxMarkers_Player, (const void*)&r.ShotsMin_Player, (const void*)&r.ShotsMax_Player,
              (const void*)&r.m_batteryWord})
            words.push_back(w);
        SCOPED_TRACE("flak battery");
        aiTestHunkRoundTrip(r, words);
    }
    {
        aiFlakZonePlacement r;
        std::vector<const void*> words = positionableWords(r);
        // HalfDimensions takes part as stored, already halved; the halving belongs to reading the
        // element and must not happen again here.
        aiTestAddWords(words, r.HalfDimensions);
        words.push_back(&r.RateOfFire);
        words.push_back(&r.m_effectWord);
        SCOPED_TRACE("flak zone");
        aiTestHunkRoundTrip(r, words);
    }
    {
        aiFireZonePlacement r;
        std::vector<const void*> words = positionableWords(r);
        words.push_back(&r.InitialProgress);
        words.push_back(&r.MaxRadius);
        SCOPED_TRACE("fire zone");
        aiTestHunkRoundTrip(r, words);
    }
}
