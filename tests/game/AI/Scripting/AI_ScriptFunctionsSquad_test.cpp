// The squad, wingmen, team, little-people and searchlight script functions as scripts call them:
// argument rules, "not found" reports and defaults as one table, then what each changes.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "AI/World/AI_EntityOperations.h"
#include "AI/Squads/AI_LittlePeopleManager.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Squads/AI_SquadManager.h"
#include "AI/Wingmen/AI_Wingmen.h"
#include "AI_ScriptFunctionsGroupTestSupport.h"
#include "AI_ScriptedObjectTestSupport.h"
#include "Debugging/CR_Debug.h"

namespace
{
// Waypoint 200; escort priorities of squad 41 (with an offset, without one), of a squad that
// does not exist and of a squad without members; a hold priority; an escort of an entity; a group
// of the hold priority.
const std::string kScriptFunctionsSquadPlacements =
    "<Waypoint><ID>0</ID><PlacementID>200</PlacementID><Position>0,300,0</Position></Waypoint>"
    "<AIPriority><PlacementID>600</PlacementID><Type>Escort</Type><TargetType>Squad</TargetType><Target>41</Target>"
    "<EscortType>Offset</EscortType><EscortOffset>10,0,-20</EscortOffset></AIPriority>"
    "<AIPriority><PlacementID>601</PlacementID><Type>Escort</Type><TargetType>Squad</TargetType><Target>99</Target>"
    "</AIPriority>"
    "<AIPriority><PlacementID>602</PlacementID><Type>Escort</Type><TargetType>Squad</TargetType><Target>42</Target>"
    "</AIPriority>"
    "<AIPriority><PlacementID>603</PlacementID><Type>Hold</Type><TargetType>WaypointStart</TargetType>"
    "<Target>200</Target></AIPriority>"
    "<AIPriority><PlacementID>605</PlacementID><Type>Escort</Type><TargetType>Squad</TargetType><Target>41</Target>"
    "</AIPriority>"
    "<AIPriority><PlacementID>606</PlacementID><Type>Escort</Type><TargetType>Entity</TargetType><Target>104</Target>"
    "</AIPriority>"
    "<AIPriorityGroup><PlacementID>610</PlacementID><PrimaryPriority>603</PrimaryPriority></AIPriorityGroup>";

// Aircraft 0..2 (squad 40), aircraft 3 (squad 41, far away), a building 4, a vehicle 5, allied
// aircraft 6 at 60 and 7 at 40 above the ground and an Axis aircraft 8 at 60; squad 42 has no
// members.
class aiScriptSquadFunctions : public twScriptGroupTest
{
protected:
    // Order matters here: entities go in before Start, and the squads are filled last because
    // their member lists refer to entities by index. Scripts address the same entities by
    // placement id, which is 100 plus the index, so the building added fifth is Entity(4) here and
    // 104 in a call.
    void SetUp() override
    {
        twScriptGroupTest::SetUp();
        // The 30 unit spacing gives each member its own position, (0,200,0), (30,200,0) and
        // (60,200,0), so the escort tests can tell a member that was moved from one that stayed.
        for (int32_t i = 0; i < 3; ++i)
            Add(aiEntityType_ComplexAIAircraft, maVector3D(float(i) * 30.0f, 200.0f, 0.0f));
        // This aircraft is the sole member and therefore the leader of squad 41. The escort test
        // repeats its position as the expected destination, so both places must change together.
        Add(aiEntityType_ComplexAIAircraft, maVector3D(1000.0f, 500.0f, 0.0f));
        // The building serves as an entity that exists but is neither a spotlight nor in a squad,
        // which separates the "wrong kind" reports from the "not found" ones.
        Add(aiEntityType_Building);
        // The vehicle is in no squad and is not an aircraft; rows that use 105 depend on both.
        Add(aiEntityType_ComplexVehicle);
        // This height and the next one, 60 and 40, lie on either side of the 50 limit that the
        // bailout test exercises.
        Add(aiEntityType_ComplexAIAircraft, maVector3D(0.0f, 60.0f, 0.0f));
        Add(aiEntityType_ComplexAIAircraft, maVector3D(0.0f, 40.0f, 0.0f));
        Add(aiEntityType_ComplexAIAircraft, maVector3D(0.0f, 60.0f, 0.0f), aiTeam_Axis);
        Start(kScriptFunctionsSquadPlacements);
        // Any existing manager is dropped first, so the tests work on one with exactly three
        // squads whose ids are assigned below.
        aiSquadManager::DestroyInstance();
        aiSquadManager* squads = aiSquadManager::CreateInstance(3u);
        const int32_t ids[] = {40, 41, 42};
        for (uint32_t i = 0; i < 3; ++i)
            squads->GetSquadByIndex(i)->m_squadId = ids[i];
        // These are entity indices, not placement ids: squad 40 holds the entities that scripts
        // call 100, 101 and 102.
        const int32_t first[] = {0, 1, 2};
        const int32_t second[] = {3};
        Squad(40).SetMembers(first, 3);
        // Squad 42 gets no SetMembers call on purpose: it is the squad that can be found but has
        // no leader.
        Squad(41).SetMembers(second, 1);
    }

    // The lookup result is dereferenced unchecked, so pass just 40, 41 or 42. An id such as 99
    // belongs in script calls, where a missing squad is the case under test.
    static aiSquad& Squad(int32_t id) { return *aiSquadManager::GetInstance()->GetSquadById(id); }
    aiEntity& Entity(int32_t index) { return *m_entities[size_t(index)]; }
    int32_t ForcedState(int32_t index)
    {
        // Preset to 99 so that a call which writes nothing yields a recognisable value instead of
        // an uninitialised one.
        int32_t state = 99;
        aiEntity_GetForcedState(Entity(index), &state);
        return state;
    }
    static std::vector<int32_t> Banter()
    {
        std::vector<int32_t> lines;
        for (const auto& request : soSpeechManager::GetInstance()->GetBanterRequests())
        {
            lines.push_back(request.line);
            lines.push_back(request.entityId);
        }
        return lines;
    }
};

void ExpectAt(const aiEntity& entity, const maVector3D& at)
{
    const maVector3D p = entity.GetPosition();
    EXPECT_FLOAT_EQ(p.x, at.x);
    EXPECT_FLOAT_EQ(p.y, at.y);
    EXPECT_FLOAT_EQ(p.z, at.z);
}
} // namespace

TEST_F(aiScriptSquadFunctions, EveryFunctionIsInTheFamilyOnce)
{
    for (const aiScriptFunctionEntry& entry : aiScriptFunctions_GetSquadFamily())
    {
        EXPECT_EQ(entry.family, aiScriptFamily_Squad) << entry.name;
        // Comparing addresses is what proves "once": if two entries shared a name, the lookup
        // could return just one of them and the other would fail here.
        EXPECT_EQ(aiScriptFunctions_Find(entry.name), &entry) << entry.name;
    }
    // A sample across the squad, infantry, wingmen, team and spotlight functions, including one
    // without arguments, pins the declared counts that the argument check relies on.
    const struct
    {
        const char* name;
        int32_t arguments;
    } counts[] = {{"Squad_ForceObjective", 6}, {"Squad_GetDetails", 1}, {"_LittlePeople_FollowWaypoints", 5},
                  {"LittlePeople_Explode", 5}, {"Wingmen_FormUp", 0}, {"Team_SetTeamDamageScale", 3},
                  {"Spotlight_SetFixedDirection", 4}, {"ShipSpotlights_ActivateAll", 2}};
    for (const auto& count : counts)
    {
        // ASSERT rather than EXPECT, because the next line dereferences the result of the same
        // lookup.
        ASSERT_NE(aiScriptFunctions_Find(count.name), nullptr) << count.name;
        EXPECT_EQ(aiScriptFunctions_Find(count.name)->argumentCount, count.arguments) << count.name;
    }
}

// Counts and kinds are checked before anything is looked up.
TEST_F(aiScriptSquadFunctions, ArgumentsAreCheckedBeforeTheGameIsTouched)
{
    // The first three rows have a wrong number of arguments, the last three a right number with
    // one of the wrong kind. In the fourth row 1 is not accepted for a boolean.
    const struct
    {
        const char* code;
        const char* error;
    } errors[] = {
        {"Squad_GetDetails()", "Expected 1 parameter(s), received 0\n"},
        {"Squad_ForceObjective(40, 5, 0, 1, 2)", "Expected 6 parameter(s), received 5\n"},
        {"Wingmen_Break(1)", "Expected 0 parameter(s), received 1\n"},
        {"Squad_SetLogicEnabled(40, 1)", "bad argument #2 to 'Squad_SetLogicEnabled' (boolean expected, got number)"},
        {"_LittlePeople_FollowWaypoints(1, 2, 3, 0, 4)", "bad argument #4"},
        {"Squad_SetPriority('forty', 0, 603)", "bad argument #1"},
    };
    // The text is searched for as a substring, so a row may give just a fragment such as "bad
    // argument #4".
    for (const auto& error : errors)
        EXPECT_NE(ErrorOf(error.code).find(error.error), std::string::npos) << error.code << ": " << m_error;
    // One of the rejected calls named squad 40 and its logic flag, so the flag must be unchanged.
    // Argument errors surface as script errors, which is why the report count stays at zero.
    EXPECT_TRUE(Squad(40).IsLogicEnabled());
    EXPECT_EQ(ReportCount(), 0u);
    // Integers are truncated toward zero; numeric strings are numbers.
    ASSERT_TRUE(Run("Squad_SetPlayerOwnerID(40, 2.9) Squad_SetPlayerOwnerID('41', '3')"));
    // 2.9 is cut to player 2, which is slot 1; rounding would have given player 3 and slot 2. The
    // string '3' below becomes player 3 and slot 2.
    EXPECT_EQ(Squad(40).m_ownerPlayerIndex, 1);
    EXPECT_EQ(Squad(41).m_ownerPlayerIndex, 2);
}

TEST_F(aiScriptSquadFunctions, MissingThingsAreReportedWithTheRowsDefault)
{
    // Each row is a call, its results as text and the expected report, empty for none. The name in
    // a report can differ from the script's name: Squad_Activate reports as ActivateSquad,
    // Spotlight_TurnOff as Spotlight_Deactivate and LittlePeople_MoveIntoFormation as
    // LittlePeople_FormUp. The Spotlight_ForceTarget rows also fix the order of checks: the light
    // exists, then the target exists, then the light is a spotlight.
    CheckRows({
        {"Squad_Activate(99)", "false",
         "ActivateSquad(99) - Error Activating squad (either no squad, or members of squad experiencing "
         "difficulties)\n"},
        {"Squad_Spawn(99)", "false",
         "SpawnSquad(99) - Error Activating squad (either no squad, or members of squad experiencing difficulties)\n"},
        {"Squad_Deactivate(99)", "false",
         "DeactivateSquad(99) - Error Deactivating squad (either no squad, or members of squad experiencing "
         "difficulties)\n"},
        {"Squad_SetLogicEnabled(99, true)", "false", "Squad_SetLogicEnabled(99, 1) - Squad not found\n"},
        {"Squad_ForceObjective(99, 5, 0, 1, 2, 3)", "-1,-1",
         "Squad_ForceObjective(99, 5, 0, 1.000000, 2.000000, 3.000000) - Squad not found/active.\n"},
        {"Squad_ForceObjective(42, 6, -1, 0, 0, 0)", "-1,-1",
         "Squad_ForceObjective(42, 6, -1, 0.000000, 0.000000, 0.000000) - Squad not found/active.\n"},
        {"VehicleSquad_FollowWaypoints(99, 200, 3)", "", "VehicleSquad_FollowWaypoints(99, 200, 3.00) - Squad not found\n"},
        {"Squad_SetPriority(99, 0, 603)", "", "Squad_SetPriority(99, 0, 603) - squad not found\n"},
        {"Squad_SetPriority(40, 0, 777)", "", "Squad_SetPriority(40, 0, 777) - priority not found\n"},
        {"Squad_SetPriorityGroup(99, 610)", "", "Squad_SetPriorityGroup(99, 610) - squad not found\n"},
        {"Squad_SetPriorityGroup(40, 611)", "", "Squad_SetPriorityGroup(40, 611, -1) - priority group not found\n"},
        {"Squad_Escort(99, 600)", "", "Squad_Escort(99, 600) - squad not found\n"},
        {"Squad_Escort(40, 603)", "", "Squad_Escort(40, 603) - priority not an Escort priority\n"},
        {"Squad_SetPlayerOwnerID(99, 1)", "", "Squad_SetPlayerOwnerID(99, 1) - squad not found\n"},
        {"Squad_SetBreakType(99, 2)", "", "Squad_SetBreakType(99, 2) - Squad not found\n"},
        {"Squad_RemoveFromSquad(99, 100)", "", "Squad_RemoveFromSquad(99, 100) - Squad not found\n"},
        {"Squad_RemoveFromSquad(40, 999)", "", "Squad_RemoveFromSquad(40, 999) - Entity not found\n"},
        {"Squad_RemoveFromSquad(40, 105)", "", "Squad_RemoveFromSquad(40, 105) - Entity not in squad\n"},
        {"Squad_GetDetails(999)", "-1,0", "Squad_GetDetails(999) - Entity not found\n"},
        {"Squad_GetDetails(-1)", "-1,0", "Squad_GetDetails(-1) - Entity not found\n"},
        {"Squad_GetLeaderUnitType(99)", "0", "Squad_GetLeaderUnitType(99) - Squad not found\n"},
        {"Squad_GetLeaderUnitType(42)", "0", "Squad_GetLeaderUnitType(42) - Squad has no leader\n"},
        {"Squad_LeaderHasSecondaryAmmo(99)", "false", "Squad_LeaderHasSecondaryAmmo(99) - Squad not found\n"},
        {"Squad_LeaderHasSecondaryAmmo(42)", "false", "Squad_LeaderHasSecondaryAmmo(42) - Squad has no leader\n"},
        {"Squad_LeaderHasSecondaryAmmo(40)", "false",
         "Squad_LeaderHasSecondaryAmmo(40) - Entity has no secondary weapons\n"},
        {"Squad_ForceReload(99)", "false", "Squad_ForceReload(99) - Squad not found\n"},
        {"Squad_HasActiveProjectiles(99, 3)", "false", "Squad_HasActiveProjectiles(99, 3) - squad not found\n"},
        {"Team_SetTeamDamageScale(4, 0, 2)", "", "Team_SetTeamDamageScale(4, 0, 2.000000) - 4 is not a valid team!"},
        {"_LittlePeople_FollowWaypoints(42, 5, 1, false, 0)", "",
         "_LittlePeople_FollowWaypoints(42, 5, 1) - Little People Group not found\n"},
        {"_LittlePeople_Scatter(42, '1,2,3', '4,5')", "",
         "_LittlePeople_Scatter(42, 1,2,3, 4,5) - Little People Group not found\n"},
        {"LittlePeople_ParachuteFromAircraft(42, 100, 1.5)", "",
         "LittlePeople_ParachuteFromAircraft(42, 100, 1.50) - Little People Group, or jumping aircraft not found\n"},
        {"LittlePeople_MoveIntoFormation(42, 3, 1, 2, '1,2')", "",
         "LittlePeople_FormUp(42, 3, 1, 2, 1,2) - Little People Group not found\n"},
        {"LittlePeople_FireAtEntity(42, 100, 0.5)", "",
         "LittlePeople_FireAtEntity(42, 100, 0.50) - Little People Group or target entity not found\n"},
        {"LittlePeople_DieInBattle(42, 5, 10)", "",
         "LittlePeople_DieInBattle(42, 5.00, 10.00) - Little People Group not found\n"},
        {"LittlePeople_Explode(42, 1, 2, 3, 4)", "", "LittlePeople_Explode(42) - Little people group not found\n"},
        {"LittlePeople_PilotBailout(105, 1)", "", "LittlePeople_PilotBailout(105) - Aircraft to bail from not found\n"},
        {"Spotlight_TurnOff(999)", "", "Spotlight_Deactivate(999) - Entity not found!"},
        {"Spotlight_TurnOff(104)", "", "Spotlight_Deactivate(104) - Entity is not a spotlight"},
        {"Spotlight_SetFixedDirection(999, 0, 1, 0)", "",
         "Spotlight_SetFixedDirection(999, 0.000000, 1.000000, 0.000000) - Entity not found!"},
        {"Spotlight_SetFixedDirection(104, 0, 1, 0)", "",
         "Spotlight_SetFixedDirection(104, 0.000000, 1.000000, 0.000000) - Entity is not a spotlight"},
        {"Spotlight_ResumeSearching(999)", "", "Spotlight_ResumeSearching(999) - Entity not found!"},
        {"Spotlight_ResumeSearching(104)", "", "Spotlight_ResumeSearching(104) - Entity is not a spotlight"},
        {"Spotlight_ForceSearching(999)", "", "Spotlight_ForceSearching(999) - Entity not found!"},
        {"Spotlight_ForceSearching(104)", "", "Spotlight_ForceSearching(104) - Entity is not a spotlight"},
        {"Spotlight_ForceTarget(999, 998)", "", "Spotlight_ForceTarget(999, 998) - Entity not found!"},
        {"Spotlight_ForceTarget(104, 998)", "", "Spotlight_ForceTarget(104, 998) - Target not found!"},
        {"Spotlight_ForceTarget(104, 100)", "", "Spotlight_ForceTarget(104, 100) - Entity is not a spotlight"},
        {"Spotlight_GetTargetID(999)", "-1", "Spotlight_GetTargetID(999) - Entity not found!"},
        {"Spotlight_GetTargetID(104)", "-1", "Spotlight_GetTargetID(104) - Entity is not a spotlight"},
        {"Spotlight_SetLinkedEntityList(999, 400)", "", "Spotlight_SetLinkedEntityList(999, 400) - Entity not found!"},
        {"Spotlight_SetLinkedEntityList(104, 400)", "",
         "Spotlight_SetLinkedEntityList(104, 400) - Entity is not a spotlight"},
        {"ShipSpotlights_ActivateAll(999, true)", "", "ShipSpotlights_ActivateAll(pID 999) - Entity not found!"},
        // Found, or in no squad: no report.
        {"Squad_GetDetails(105)", "-1,0", ""},
        {"Squad_ForceReload(40)", "true", ""},
        {"Squad_HasActiveProjectiles(40, 3)", "false", ""},
        {"Squad_GetLeaderUnitType(40)", "0", ""},
        {"Squad_SetLogicEnabled(40, true)", "true", ""},
    });
}

// The target is resolved by kind; the squad's members become squad driven; the results are the
// objective's id and the leader's placement id.
TEST_F(aiScriptSquadFunctions, ForceObjectiveResolvesItsTargetByKind)
{
    const struct
    {
        int32_t kind;
        // For the entity and waypoint kinds this is a placement id as a script would pass it.
        int32_t target;
        // What the squad should store, with -1 for no target. Entity kinds store the entity index,
        // so 104 becomes 4, while a waypoint keeps its placement id, so 200 stays 200.
        int32_t resolved;
        // The bare message; the loop below adds the "<script> " prefix and the closing newline. An
        // empty string means that nothing may be reported.
        const char* report;
    } cases[] = {
        {5, 12345, -1, ""},  // break formation: no target, whatever is given
        {11, 104, -1, ""},   // dismissed
        {3, 104, 4, ""},     // intercept: the entity id
        {10, 105, 5, ""},    // engage
        {3, 999, -1, "InterceptTarget/DestroyGroundTarget Objective given, no target found with ID 999!"},
        {4, -1, -1, "InterceptTarget/DestroyGroundTarget Objective given, no target found with ID -1!"},
        {7, 998, -1, "CarpetBombGroundTarget Objective given, no target found with ID 998!"},
        {0, 200, 200, ""},   // a known waypoint
        {8, 201, -1, "Tried to use the waypoint with placementID: 201, but it doesn't exist\n"},
    };
    for (const auto& test : cases)
    {
        // Breaking formation or dismissing hands the members back: the squad is made live again.
        Squad(40).SetLogicEnabled(true);
        // Cleared for each case, so the exact comparison of the report list sees this call's
        // messages alone.
        dsDebugMessage::GetInstance()->Clear();
        char call[128];
        std::snprintf(call, sizeof(call), "Squad_ForceObjective(40, %d, %d, 1, 2, 3)", test.kind, test.target);
        const std::string results = Eval(call);
        // The counter is read after the call, so the returned id must be the one issued most
        // recently. The second result is 100, the placement id of entity 0, which leads the squad
        // while it is alive.
        EXPECT_EQ(results, std::to_string(aiSquadObjectiveCounter_Get()) + ",100") << call;
        // The kind is stored even when the target could not be found; such an objective is still
        // given, with -1 as its target.
        EXPECT_EQ(Squad(40).GetObjectiveType(), test.kind) << call;
        EXPECT_EQ(Squad(40).GetObjectiveTarget(), test.resolved) << call;
        std::vector<std::string> expected;
        if (test.report[0] != '\0')
            expected.push_back(std::string("<script> ") + test.report + "\n");
        EXPECT_EQ(Reports(), expected) << call;
        // Members are checked in the failing cases too: a missing target does not keep them from
        // becoming squad driven.
        for (int32_t member = 0; member < 3; ++member)
            EXPECT_EQ(ForcedState(member), aiForcedState_Forced) << call;
    }
    // The leader is the squad's leader, not its first entry.
    Squad(40).SetLogicEnabled(true);
    // With entity 0 dying, leadership passes to entity 1, so the second result changes from 100 to
    // 101.
    Entity(0).m_stateFlags |= aiEntityFlag_Dying;
    const std::string results = Eval("Squad_ForceObjective(40, 6, -1, 0, 0, 0)");
    EXPECT_EQ(results, std::to_string(aiSquadObjectiveCounter_Get()) + ",101");
    // A squad whose logic is off is not alive.
    Squad(41).SetLogicEnabled(false);
    // Squad 41 exists and has a living member, yet with its logic off the script gets the same
    // -1,-1 as for a missing squad.
    EXPECT_EQ(Eval("Squad_ForceObjective(41, 6, -1, 0, 0, 0)"), "-1,-1");
    // The refused order must also leave the member's forced state alone.
    EXPECT_EQ(ForcedState(3), aiForcedState_None);
}

// Kind -1 and kinds past 11 are reported on the script channel (a script's value never ends the
// process); the squad is given the kind with no target and the script sees no objective.
TEST_F(aiScriptSquadFunctions, ForceObjectiveWithAnInvalidKindIsReported)
{
    const struct
    {
        int32_t kind;
        const char* message;
    } cases[] = {{12, "Invalid SquadObjectiveType given 12\n"}, {-1, "Invalid SquadObjectiveType!\n"},
                 {-7, "Invalid SquadObjectiveType given -7\n"}};
    for (const auto& test : cases)
    {
        // 104 is a real entity on purpose, so the stored -1 comes from the invalid kind and not
        // from a failed lookup.
        const std::string call = "Squad_ForceObjective(40, " + std::to_string(test.kind) + ", 104, 0, 0, 0)";
        // The objective id is -1, but the leader is still returned, unlike the -1,-1 of a missing
        // squad.
        EXPECT_EQ(Eval(call), "-1,100") << test.kind;
        EXPECT_NE(LastReport().find(test.message), std::string::npos) << LastReport();
        EXPECT_EQ(Squad(40).GetObjectiveTarget(), -1);
    }
}

// Players 1 to 16 are owner slots 0 to 15; anything else stores 16, no owner.
TEST_F(aiScriptSquadFunctions, PlayerOwnerIdStoresTheSlotOrNone)
{
    const struct
    {
        int32_t player;
        // 16 has two meanings in this table: as a player it is the last valid one and maps to slot
        // 15, as a stored value it means no owner. Player 17 is the first past the range and
        // stores 16.
        int32_t stored;
    } cases[] = {{1, 0}, {16, 15}, {2, 1}, {0, 16}, {-1, 16}, {-3, 16}, {17, 16}, {300, 16}};
    // The cases run on one squad without a reset, so going from player 2 to player 0 shows that an
    // invalid number overwrites the earlier owner rather than being ignored.
    for (const auto& test : cases)
    {
        ASSERT_TRUE(Run("Squad_SetPlayerOwnerID(40, " + std::to_string(test.player) + ")"));
        EXPECT_EQ(Squad(40).m_ownerPlayerIndex, test.stored) << test.player;
    }
    // Numbers out of range count as "no owner" and are not errors, so no report is expected.
    EXPECT_EQ(ReportCount(), 0u);
}

TEST_F(aiScriptSquadFunctions, DetailsCountTheMembersStillFlying)
{
    // The argument is a member's placement id, not a squad id; the results are the id of its squad
    // and the number of members still flying.
    EXPECT_EQ(Eval("Squad_GetDetails(101)"), "40,3");
    Entity(2).m_stateFlags |= aiEntityFlag_Dying;
    EXPECT_EQ(Eval("Squad_GetDetails(101)"), "40,2");
    EXPECT_EQ(Eval("Squad_GetDetails(103)"), "41,1");
    // Removing 101 leaves entities 0 and 2 in the squad. Entity 2 is already dying, so the count
    // asked for through 100 drops to 1, and 101 itself now answers as an entity without a squad.
    ASSERT_TRUE(Run("Squad_RemoveFromSquad(40, 101)"));
    EXPECT_EQ(Eval("Squad_GetDetails(101)"), "-1,0");
    EXPECT_EQ(Eval("Squad_GetDetails(100)"), "40,1");
    EXPECT_EQ(ReportCount(), 0u);
}

// Priorities go to the living members only, looked up once.
TEST_F(aiScriptSquadFunctions, PrioritiesGoToTheLivingMembers)
{
    Entity(1).m_stateFlags |= aiEntityFlag_Dying;
    ASSERT_TRUE(Run("Squad_SetPriority(40, 2, 603)"));
    // Slots hold the priority's index in the mission spec, not its placement id, so 603 has to be
    // translated before comparing.
    const int32_t hold = spec->FindPriorityIndex(603);
    for (int32_t member = 0; member < 3; ++member)
    {
        aiPrioritySlotHead slot;
        ASSERT_TRUE(aiEntity_GetPrioritySlot(Entity(member), 2, &slot));
        // The dying member 1 must still have an empty slot, which reads as -1.
        EXPECT_EQ(slot.priorityIndex, member == 1 ? -1 : hold) << member;
    }
    // Group 610 names just a primary priority: slot 0 receives it and slot 1 is expected to be
    // empty.
    ASSERT_TRUE(Run("Squad_SetPriorityGroup(40, 610)"));
    aiPrioritySlotHead slot;
    ASSERT_TRUE(aiEntity_GetPrioritySlot(Entity(2), 0, &slot));
    EXPECT_EQ(slot.priorityIndex, hold);
    ASSERT_TRUE(aiEntity_GetPrioritySlot(Entity(2), 1, &slot));
    EXPECT_EQ(slot.priorityIndex, -1);
    EXPECT_EQ(ReportCount(), 0u);
}

// The escort squad is placed round the escorted squad's leader and its own logic goes off; a
// member that holds the priority makes it its active slot.
TEST_F(aiScriptSquadFunctions, EscortPlacesTheSquadAndSwitchesItsLogicOff)
{
    const maVector3D leader(1000.0f, 500.0f, 0.0f);
    // Just entity 2 holds the priority, in slot 1. That slot number is the value expected from
    // ForcedState(2) below, and entity 0, which does not hold it, must not show it.
    Entity(2).SetPriority(1, spec->FindPriorityIndex(605));
    ASSERT_TRUE(Run("Squad_Escort(40, 605)"));
    // Priority 605 has no offset, so the three members land on the very position of the leader.
    for (int32_t member = 0; member < 3; ++member)
        ExpectAt(Entity(member), leader);
    EXPECT_FALSE(Squad(40).IsLogicEnabled());
    EXPECT_EQ(ForcedState(2), 1);
    EXPECT_NE(ForcedState(0), 1);
    EXPECT_EQ(ReportCount(), 0u);

    // With an offset: the escorted squad's escort position of each member.
    Squad(40).SetLogicEnabled(true);
    // The expected places are computed before the call, while nothing has moved yet. The escorted
    // squad 41 is asked for them, not the escorting squad 40, and its answer is relative to the
    // leader, hence the addition.
    std::vector<maVector3D> expected;
    for (int32_t member = 0; member < 3; ++member)
    {
        const maVector3D offset = Squad(41).GetEscortPosition(member, maVector3D(10.0f, 0.0f, -20.0f), true);
        expected.push_back(maVector3D(leader.x + offset.x, leader.y + offset.y, leader.z + offset.z));
    }
    ASSERT_TRUE(Run("Squad_Escort(40, 600)"));
    for (int32_t member = 0; member < 3; ++member)
        ExpectAt(Entity(member), expected[size_t(member)]);
    // This check has meaning because the logic was switched on again after the first escort;
    // otherwise the flag would still be off from that call.
    EXPECT_FALSE(Squad(40).IsLogicEnabled());
}

// A priority that names no squad, or a squad without a leader, places nobody; both are reported.
TEST_F(aiScriptSquadFunctions, EscortWithoutAnEscortedLeaderDoesNothing)
{
    const struct
    {
        const char* call;
        // The whole list is compared, order included. For 777 the priority lookup reports first
        // with its own arguments, then the escort function. The double newline is the message's
        // own plus the one the channel adds.
        std::vector<std::string> reports;
    } cases[] = {
        {"Squad_Escort(40, 601)", {"<script> Squad_Escort(40, 601) - escorted squad 99 not found\n\n"}},
        {"Squad_Escort(40, 602)", {"<script> Squad_Escort(40, 602) - escorted squad 42 has no leader\n\n"}},
        {"Squad_Escort(40, 777)",
         {"<script> Squad_Escort(-1, 4, 777) - priority not found\n\n",
          "<script> Squad_Escort(40, 777) - priority not found\n\n"}},
    };
    for (const auto& test : cases)
    {
        dsDebugMessage::GetInstance()->Clear();
        ASSERT_TRUE(Run(test.call));
        EXPECT_EQ(Reports(), test.reports) << test.call;
        // A failed escort must not stop halfway: logic stays on, and member 1 is still where SetUp
        // put it.
        EXPECT_TRUE(Squad(40).IsLogicEnabled()) << test.call;
        ExpectAt(Entity(1), maVector3D(30.0f, 200.0f, 0.0f));
    }
}

TEST_F(aiScriptSquadFunctions, TeamDamageScalesStayInsideTheTable)
{
    // The two teams are given in the order that GetDamageScale takes them. The pair (2, 1) checked
    // below shows that setting (1, 2) does not change the reverse direction.
    ASSERT_TRUE(Run("Team_SetTeamDamageScale(1, 2, 0.5) Team_SetTeamDamageScale(3, 0, 4)"));
    EXPECT_FLOAT_EQ(spec->GetDamageScale(1, 2), 0.5f);
    EXPECT_FLOAT_EQ(spec->GetDamageScale(3, 0), 4.0f);
    EXPECT_FLOAT_EQ(spec->GetDamageScale(2, 1), 1.0f);
    // Valid teams are 0 to 3, so 4 is the first value past the end; both arguments are also tried
    // below zero.
    CheckRows({
        {"Team_SetTeamDamageScale(0, 4, 2)", "", "Team_SetTeamDamageScale(0, 4, 2.000000) - 4 is not a valid team!"},
        {"Team_SetTeamDamageScale(-1, 0, 2)", "", "Team_SetTeamDamageScale(-1, 0, 2.000000) - -1 is not a valid team!"},
        {"Team_SetTeamDamageScale(0, -4, 2)", "", "Team_SetTeamDamageScale(0, -4, 2.000000) - -4 is not a valid team!"},
    });
    // The whole table is read again to show that the rejected calls wrote nowhere. In a flat table
    // of four by four, for example, (0, 4) would fall on the cell of (1, 0), which must still be
    // 1.
    for (int32_t attacker = 0; attacker < 4; ++attacker)
    {
        for (int32_t victim = 0; victim < 4; ++victim)
        {
            const float expected = attacker == 1 && victim == 2 ? 0.5f : attacker == 3 && victim == 0 ? 4.0f : 1.0f;
            EXPECT_FLOAT_EQ(spec->GetDamageScale(attacker, victim), expected) << attacker << " " << victim;
        }
    }
    // Done last because it takes the mission spec away. The teams in the following call are valid,
    // so the missing spec is the sole reason for its report.
    meGameState::GetInstance()->SetMissionSpec(nullptr);
    CheckRows({{"Team_SetTeamDamageScale(1, 1, 3)", "",
                "Team_SetTeamDamageScale(1, 1, 3.000000) - MissionSpec not valid.  You in trouble."}});
}

TEST_F(aiScriptSquadFunctions, WingmenCommandsArePendingForTheManager)
{
    aiWingmenManager& wingmen = *aiWingmenManager::GetInstance();
    ASSERT_TRUE(Run("Wingmen_FormUp()"));
    // The calls leave a command on the manager and mark it pending, and that is what is checked
    // here.
    EXPECT_EQ(wingmen.GetCommand(), aiWingmenCommand_FormUp);
    EXPECT_TRUE(wingmen.IsCommandPending());
    ASSERT_TRUE(Run("Wingmen_Break()"));
    // Break is stored as the engage command and replaces the form-up that was still pending.
    EXPECT_EQ(wingmen.GetCommand(), aiWingmenCommand_Engage);
    EXPECT_TRUE(wingmen.IsCommandPending());
}

// Mode 0 never, mode 2 always, mode 1 by chance; never below 50 above the ground. Allied
// aircraft get banter 160 for a pilot who jumps and 220 for one who stays.
TEST_F(aiScriptSquadFunctions, PilotBailoutByModeChanceAndHeight)
{
    const struct
    {
        int32_t mode;
        int32_t aircraft;
        // Chances of 1 and 0 make the outcome of mode 1 certain, so the test does not depend on a
        // random draw.
        float chance;
        // The expected banter as line and entity index, empty for none. Aircraft 107 at height 40
        // is silent in mode 2, but in mode 1 with chance 0 its pilot still gets 220, so staying by
        // chance is announced below the height limit as well. The Axis aircraft 108 gets no banter
        // in either mode.
        std::vector<int32_t> banter;
    } cases[] = {
        {0, 106, 1.0f, {}},        {0, 999, 1.0f, {}},        {2, 106, 0.0f, {160, 6}},
        {2, 107, 1.0f, {}},        {1, 106, 1.0f, {160, 6}},  {1, 106, 0.0f, {220, 6}},
        {1, 107, 0.0f, {220, 7}},  {2, 108, 1.0f, {}},        {1, 108, 0.0f, {}},
    };
    for (const auto& test : cases)
    {
        // A new speech manager for each case, so that requests left by the previous one do not
        // show up in the comparison.
        soSpeechManager::DestroyInstance();
        soSpeechManager::CreateInstance();
        char call[128];
        // Mode and bailout run in one script, so the mode is in force when the bailout is decided.
        std::snprintf(call, sizeof(call), "LittlePeople_SetPilotBailoutMode(%d) LittlePeople_PilotBailout(%d, %g)",
                      test.mode, test.aircraft, double(test.chance));
        ASSERT_TRUE(Run(call));
        EXPECT_EQ(aiLittlePeopleManager::GetInstance()->GetPilotBailoutMode(), test.mode);
        EXPECT_EQ(Banter(), test.banter) << call;
    }
    // The table includes the missing aircraft 999 in mode 0, so that mode must return without
    // reporting it.
    EXPECT_EQ(ReportCount(), 0u);
}

// The infantry waypoint order takes its number from the counter of the forced behaviours.
TEST_F(aiScriptSquadFunctions, InfantryOrdersShareTheForcedBehaviourCounter)
{
    // Taken as a reference because the counter is shared and its starting value is not fixed by
    // this test.
    const int32_t before = aiForcedBehaviour_GetLastId();
    ASSERT_TRUE(Run("_LittlePeople_FollowWaypoints(42, 5, 1, true, 0)"));
    // A group that is not found takes no number.
    EXPECT_EQ(aiForcedBehaviour_GetLastId(), before);
    // Getting exactly the next number confirms that the failed order used none up. This call
    // itself moves the counter on.
    EXPECT_EQ(aiForcedBehaviour_NewId(), before + 1);
}

// A dead or dying light is left alone without a report; only the target query still answers.
TEST_F(aiScriptSquadFunctions, DeadLightsAreLeftAlone)
{
    // Entity 4 is the building, which while alive is reported as "not a spotlight". The empty
    // reports below therefore show that the dying check comes before the check of the kind.
    Entity(4).m_stateFlags |= aiEntityFlag_Dying;
    CheckRows({
        {"Spotlight_TurnOff(104)", "", ""},
        {"Spotlight_SetFixedDirection(104, 1, 0, 0)", "", ""},
        {"Spotlight_ResumeSearching(104)", "", ""},
        {"Spotlight_ForceSearching(104)", "", ""},
        {"Spotlight_ForceTarget(104, 100)", "", ""},
        {"Spotlight_SetLinkedEntityList(104, 400)", "", ""},
        {"ShipSpotlights_ActivateAll(104, false)", "", ""},
        {"Spotlight_GetTargetID(104)", "-1", "Spotlight_GetTargetID(104) - Entity is not a spotlight"},
    });
}

// An escort priority that escorts anything but a squad has no places to give: reported, and
// nobody moves.
TEST_F(aiScriptSquadFunctions, EscortOfSomethingElseThanASquadIsReported)
{
    Run("Squad_Escort(40, 606)");
    // Priority 606 does have the escort type, so it passes that check and fails later, on its
    // target being an entity.
    EXPECT_NE(LastReport().find("Can't snap to individual escort positions!\n"), std::string::npos) << LastReport();
    const maVector3D p = Entity(1).GetPosition();
    EXPECT_TRUE(Squad(40).IsLogicEnabled());
    // The position from SetUp is compared exactly, since a member that was never moved keeps the
    // same values.
    EXPECT_EQ(p.x, 30.0f);
    EXPECT_EQ(p.y, 200.0f);
}
