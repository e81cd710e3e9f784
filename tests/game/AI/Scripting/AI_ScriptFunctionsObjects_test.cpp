// The scripted-object script functions as scripts call them: argument rules, "not found"
// reports and defaults as one table, then what the switches and queries do to each kind.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AI/Mission/AI_Anchor.h"
#include "AI/SkyDefences/AI_FireZone.h"
#include "AI/SkyDefences/AI_FlakBattery.h"
#include "AI/SkyDefences/AI_FlakZone.h"
#include "AI_ScriptFunctionsGroupTestSupport.h"
#include "Maths/MA_Quaternion.h"

namespace
{
// Two timers with one id (the first is the one found), a counter, a proximity detector watching
// entities 0 and 1, a pending and an active objective, a recycler without a pool, an inactive
// turnaround zone and an inactive battle conductor.
const std::string kPlacements =
    "<AIScripter><PlacementID>50</PlacementID></AIScripter>"
    "<AITimer><PlacementID>60</PlacementID><TriggerTime>10</TriggerTime></AITimer>"
    "<AITimer><PlacementID>60</PlacementID><TriggerTime>20</TriggerTime><Active>False</Active></AITimer>"
    "<AICounter><PlacementID>61</PlacementID><On_Increment>function On_Increment_Bridge(a, b) "
    "Record('counter ' .. a .. ' ' .. b) end</On_Increment></AICounter>"
    "<AIProximityDetector><PlacementID>62</PlacementID><Entities>0,1</Entities><Type>Sphere</Type>"
    "<InnerDistance>5</InnerDistance><OuterDistance>10</OuterDistance></AIProximityDetector>"
    "<AIPlayerObjective><PlacementID>70</PlacementID><State>Pending</State><Priority>Primary</Priority><Type>Other</Type></AIPlayerObjective>"
    "<AIPlayerObjective><PlacementID>71</PlacementID><State>Active</State><Priority>Primary</Priority><Type>Other</Type></AIPlayerObjective>"
    "<IndividualRecycler><PlacementID>80</PlacementID><On_RecycleAvailable>function On_RecycleAvailable_Bridge(r, "
    "a, b) Record('available ' .. r .. ' ' .. a .. ' ' .. b) end</On_RecycleAvailable></IndividualRecycler>"
    "<PlayerTurnaroundZone><PlacementID>90</PlacementID><Active>False</Active></PlayerTurnaroundZone>"
    "<LinearBattleConductor><PlacementID>95</PlacementID><Active>False</Active><BattleTime>90</BattleTime>"
    "</LinearBattleConductor>"
    "<AIFlakZone><PlacementID>85</PlacementID><Active>False</Active><Position>0,300,0</Position>"
    "<Dimensions>400,200,400</Dimensions></AIFlakZone>"
    "<FireZone><PlacementID>86</PlacementID><Position>0,0,0</Position><MaxRadius>50</MaxRadius></FireZone>"
    "<FireZone><PlacementID>86</PlacementID><Position>0,0,0</Position><MaxRadius>80</MaxRadius>"
    "<InitialProgress>0.5</InitialProgress></FireZone>"
    "<AIFlakBattery><PlacementID>87</PlacementID><Position>0,0,0</Position></AIFlakBattery>";

// Aircraft 0 and 1, an anchor 2 at (1, 2, 3), a building 3.
class aiScriptObjectFunctions : public twScriptGroupTest
{
protected:
    // Entity ids follow the order of the Add calls, and the scripts see them raised by 100:
    // aircraft are 100 and 101, the anchor 102, the building 103. Adding an entity before any of
    // these shifts the ids used in the tests below.
    void SetUp() override
    {
        twScriptGroupTest::SetUp();
        Add(aiEntityType_ComplexAIAircraft, maVector3D(0.0f, 100.0f, 0.0f));
        Add(aiEntityType_ComplexAIAircraft, maVector3D(0.0f, 100.0f, 50.0f));
        // The anchor alone is kept as a pointer, because its tests read orientation and marker
        // flags straight from it. The scripted objects are looked up by placement id in each test
        // instead.
        m_anchor = AddAnchor(maVector3D(1.0f, 2.0f, 3.0f));
        Add(aiEntityType_Building);
        // The placements start last, when entities 0 and 1, which the proximity detector lists,
        // already exist.
        Start(kPlacements);
    }

    aiAnchor* m_anchor = nullptr;
};

// Directions read back from a quaternion carry rounding, so each component may differ by 1e-5
// instead of having to match exactly. The checks are not fatal, so one failing call still shows
// all three components.
void ExpectNear(const maVector3D& value, const maVector3D& expected)
{
    EXPECT_NEAR(value.x, expected.x, 1e-5f);
    EXPECT_NEAR(value.y, expected.y, 1e-5f);
    EXPECT_NEAR(value.z, expected.z, 1e-5f);
}
} // namespace

TEST_F(aiScriptObjectFunctions, TheFamilyHoldsEveryObjectFunctionOnce)
{
    // The look-up by name has to lead back to the very same row. If two rows shared a name, the
    // look-up could return only one of them and the address check would fail for the other.
    for (const aiScriptFunctionEntry& entry : aiScriptFunctions_GetScriptedObjectFamily())
    {
        EXPECT_EQ(entry.family, aiScriptFamily_ScriptedObject) << entry.name;
        EXPECT_EQ(aiScriptFunctions_Find(entry.name), &entry) << entry.name;
    }
    // A sample of argument counts. The leading underscore is part of the registered name, so it
    // has to be kept when a function is looked up.
    const struct
    {
        const char* name;
        int32_t arguments;
    } counts[] = {{"_Recycler_RecycleSquad", 6}, {"_Recycler_RecycleEntity", 4}, {"Recycler_GetAvailable", 1},
                  {"Objective_SetState", 2},     {"_Anchor_PointAt", 2},         {"ContainmentField_SetActive", 2}};
    for (const auto& count : counts)
    {
        // This check is fatal because the next line goes through the pointer; an unregistered name
        // would otherwise crash the run instead of failing the test.
        ASSERT_NE(aiScriptFunctions_Find(count.name), nullptr) << count.name;
        EXPECT_EQ(aiScriptFunctions_Find(count.name)->argumentCount, count.arguments) << count.name;
    }
}

TEST_F(aiScriptObjectFunctions, ArgumentsAreCheckedBeforeTheObjectIsTouched)
{
    // Two kinds of refusal are covered: a wrong number of arguments, too few or too many, and a
    // wrong type. In Lua 0 counts as true in a condition, yet it is refused where a boolean is
    // expected, and 'two' is no number. The texts are fragments, since the check only searches for
    // them inside the full error.
    const struct
    {
        const char* code;
        const char* error;
    } errors[] = {
        {"Timer_SetActive(60)", "Expected 2 parameter(s), received 1\n"},
        {"Timer_SetActive(60, 0)", "bad argument #2 to 'Timer_SetActive' (boolean expected, got number)"},
        {"Counter_Increment(61, 'two')", "bad argument #2"},
        {"_Recycler_RecycleSquad(80, 1, 0, 0, 0)", "Expected 6 parameter(s), received 5\n"},
        {"Recycler_GetAvailable(80, 1)", "Expected 1 parameter(s), received 2\n"},
    };
    for (const auto& error : errors)
        EXPECT_NE(ErrorOf(error.code).find(error.error), std::string::npos) << error.code << ": " << m_error;
    // Timer 60 starts active and counter 61 starts at zero. A missing second argument taken as
    // false would have switched the timer off, so these two values show that the refused calls
    // stopped before reaching their object.
    EXPECT_TRUE(Scripts().FindTimer(60)->GetActive());
    EXPECT_EQ(Scripts().FindCounter(61)->GetValue(), 0);
    // Bad arguments raise a script error and leave no entry in the report list; that list is for
    // calls that ran but could not find or change their object.
    EXPECT_TRUE(Reports().empty());
}

// Id 99 is used by no placement and lies just below the first entity id, 100, so it is missing for
// both kinds of look-up. Where a function takes two ids, each one is made to fail in turn, for
// example objective 99 with player 100, then objective 70 with player 999.
TEST_F(aiScriptObjectFunctions, MissingObjectsAreReportedWithTheRowsDefault)
{
    // Each row holds the call, its result as text and the report. Report texts are matched as
    // written, including number formats (12.5 appears as 12.50) and cases where the report names
    // another function than the one called, so changing a text means changing its row. Removing an
    // entity from a detector checks three things in order: the detector, the entity, then whether
    // it is watched; building 103 exists and fails only the last. The closing rows matter because
    // a found recycler can answer the same -1 as a missing one, and only the report tells them
    // apart.
    CheckRows({
        {"Scripter_SetActive(99, true)", "false", "Scripter_SetActive(99, true) - scripter not found\n"},
        {"Scripter_GetActive(99)", "false", "Scripter_SetActive(99) - scripter not found\n"},
        {"Timer_SetActive(99, false)", "false", "Timer_SetActive(99, false) - timer not found\n"},
        {"Timer_GetActive(99)", "false", "Timer_GetActive(99) - timer not found\n"},
        {"Timer_SetPaused(99, true)", "false", "Timer_SetPaused(99, true) - timer not found\n"},
        {"Timer_GetPaused(99)", "false", "Timer_GetPaused(99) - timer not found\n"},
        {"Counter_SetActive(99, true)", "false", "Counter_SetActive(99, true) - counter not found\n"},
        {"Counter_GetActive(99)", "false", "Counter_GetActive(99) - counter not found\n"},
        {"Counter_Increment(99, 3)", "0", "Counter_Increment(99, 3) - counter not found\n"},
        {"Counter_GetValue(99)", "0", "Counter_GetCount(99) - counter not found\n"},
        {"Objective_SetState(99, 1)", "false", "Objective_SetState(99, 1) - objective not found\n"},
        {"Objective_GetState(99)", "-1", "Objective_SetState(99) - objective not found\n"},
        {"Network_IsObjectiveForPlayer(70, 999)", "false", "Network_IsObjectiveForPlayer(70, 999) - player not found\n"},
        {"Network_IsObjectiveForPlayer(99, 100)", "false",
         "Network_IsObjectiveForPlayer(99, 100) - objective not found\n"},
        {"ProxDetector_SetActive(99, true)", "false", "ProxDetector_SetActive(99, true) - proximity detector not found\n"},
        {"ProxDetector_GetActive(99)", "false", "ProxDetector_SetActive(99) - proximity detector not found\n"},
        {"ProxDetector_RemoveEntity(99, 100)", "false",
         "ProxDetector_RemoveEntity(99, 100) - proximity detector not found\n"},
        {"ProxDetector_RemoveEntity(62, 999)", "false", "ProxDetector_RemoveEntity(62, 999) - entity not found\n"},
        {"ProxDetector_RemoveEntity(62, 103)", "false",
         "ProxDetector_RemoveEntity(62, 103) - entity not in proximity detector\n"},
        {"Recycler_SetActive(99, true)", "", "Recycler_SetActive(99, true) - recycler not found\n"},
        {"Recycler_GetActive(99)", "false", "Recycler_GetActive(99) - recycler not found\n"},
        {"Recycler_GetAvailable(99)", "-1,-1", "Recycler_GetAvailable(99) - recycler not found. Returning -1, -1\n"},
        {"Recycler_GetPrototypeEntity(99, 0)", "-1", "Recycler_GetPrototypeEntity(99) - recycler not found. -1\n"},
        {"_Recycler_RecycleEntity(99, 2, 0, -1)", "-1,-1", "Recycle_Entity(99) - recycler not found.  Returning -1\n"},
        {"_Recycler_RecycleSquad(99, 2, 1, 0, -1, 1)", "-1,-1,-1",
         "Recycle_Squad(99, 2, 1) - recycler not found. Returning -1, -1\n"},
        {"TurnaroundZone_SetActive(99, true)", "", "TurnaroundZone_SetActive(99, 1) - TurnaroundZone not found!\n"},
        {"TurnaroundZone_SetCentreOn(99, 100)", "", "TurnaroundZone_SetCentreOn(99, 100) - TurnaroundZone not found!\n"},
        {"BattleConductor_SetActive(99, true)", "", "BattleConductor_SetActive(99, true) - conductor not found\n"},
        {"BattleConductor_GetActive(99)", "false", "BattleConductor_GetActive(99) - conductor not found\n"},
        {"BattleConductor_SetBattleTime(99, 12.5)", "", "BattleConductor_SetBattleTime(99, 12.50) - conductor not found\n"},
        {"BattleConductor_SetCurrentTime(99, 1)", "", "BattleConductor_SetCurrentTime(99, 1.00) - conductor not found\n"},
        {"BattleConductor_ResetFitness(99)", "", "BattleConductor_ResetFitness(99) - conductor not found\n"},
        {"BattleConductor_SetPaused(99, false)", "", "BattleConductor_SetPaused(99, false) - conductor not found\n"},
        {"_Anchor_SetPosition(99, '1,2,3')", "", "_Anchor_SetPosition(99, 1,2,3) - Anchor not found\n"},
        {"_Anchor_PointAt(100, '1,2,3')", "", "_Anchor_PointAt(100, 1,2,3) - Anchor not found\n"},
        {"Anchor_MakeTargetable(999, true)", "", "Anchor_MakeTargetable(999) - Invalid id."},
        {"Anchor_MakeTargetable(103, true)", "", "Anchor_MakeTargetable(103) - called on non-anchor type."},
        {"Anchor_DisableOffscreenMarker(-1)", "", "Anchor_DisableOffscreenMarker(-1) - Invalid id."},
        {"Anchor_DisableOffscreenMarker(100)", "", "Anchor_DisableOffscreenMarker(100) - called on non-anchor type."},
        {"ContainmentField_SetActive(99, true)", "", "ContainmentField_SetActive(99, 1) - field not found\n"},
        {"FlakZone_GetActive(99)", "false", "FlakZone_GetActive(99) - FlakZone not found\n"},
        {"FlakZone_SetActive(99, true)", "", "FlakZone_SetActive(99) - FlakZone not found\n"},
        {"FlakZone_SetRateOfFire(99, 2)", "", "FlakZone_SetRateOfFire(99) - FlakZone not found\n"},
        {"FlakZone_CentreOn(99, 100)", "", "FlakZone_CentreOn(99, 100) - FlakZone or entity not found\n"},
        {"FlakZone_CentreOn(85, 999)", "", "FlakZone_CentreOn(85, 999) - FlakZone or entity not found\n"},
        {"FlakBattery_SetActive(99, true)", "", "FlakBattery_SetActive(99) - FlakBattery not found\n"},
        {"FireZone_SetProgress(99, 0.25)", "false", "FireZone_SetProgress(99, 0.25) - object not found\n"},
        {"FireZone_GetProgress(99)", "0", "FireZone_GetProgress(99) - object not found\n"},
        // Found: no report.
        {"Scripter_GetActive(50)", "true", ""},
        {"Recycler_GetAvailable(80)", "0,0", ""},
        {"Recycler_GetPrototypeEntity(80, 0)", "-1", ""},
        {"BattleConductor_GetActive(95)", "false", ""},
    });
}

// Setting the state a timer has changes nothing; a change resets it; pausing never does.
TEST_F(aiScriptObjectFunctions, TimerSwitchesResetOnlyOnAChange)
{
    aiTimer& timer = *Scripts().FindTimer(60);
    // Both timers with id 60 are in the mission, with trigger times 10 and 20; reading 10 shows
    // that the rest of the test works on the first, active one.
    EXPECT_EQ(timer.triggerTime, 10.0f);
    // Three seconds stay below the trigger time of 10, so the timer does not fire and the elapsed
    // time is a clear mark of whether a later call reset it.
    timer.Advance(Scripts(), 3.0f);
    // The timer is already active, so the call succeeds without restarting it and the 3 seconds
    // remain.
    EXPECT_EQ(Eval("Timer_SetActive(60, true)"), "true");
    EXPECT_EQ(timer.elapsed, 3.0f);
    EXPECT_EQ(Eval("Timer_SetPaused(60, true)"), "true");
    EXPECT_EQ(Eval("Timer_GetPaused(60)"), "true");
    EXPECT_EQ(timer.elapsed, 3.0f);
    // This is a real change from active to inactive. It clears the elapsed time and also lifts the
    // pause set above, as the last two queries show.
    EXPECT_EQ(Eval("Timer_SetActive(60, false)"), "true");
    EXPECT_EQ(Eval("Timer_GetActive(60)"), "false");
    EXPECT_EQ(timer.elapsed, 0.0f);
    EXPECT_EQ(Eval("Timer_GetPaused(60)"), "false");
    EXPECT_TRUE(Reports().empty());
}

TEST_F(aiScriptObjectFunctions, CountersCountWhileActiveAndSwitchingClearsThem)
{
    // The increment is added to the value and the new total is returned: 0 + 2 gives 2, then 2 - 5
    // gives -3. Totals below zero are kept, not clamped.
    EXPECT_EQ(Eval("Counter_Increment(61, 2)"), "2");
    EXPECT_EQ(Eval("Counter_Increment(61, -5)"), "-3");
    // The placement's hook gets the value before and after each increment, which is why the second
    // entry starts with the 2 that the first one ended on.
    EXPECT_EQ(twScriptRecorded(), (std::vector<std::string>{"counter 0 2", "counter 2 -3"}));
    // Setting the state it already has leaves the count at -3; only the real switch to inactive
    // two calls later brings it back to 0.
    EXPECT_EQ(Eval("Counter_SetActive(61, true)"), "true");
    EXPECT_EQ(Eval("Counter_GetValue(61)"), "-3");
    EXPECT_EQ(Eval("Counter_SetActive(61, false)"), "true");
    EXPECT_EQ(Eval("Counter_GetValue(61)"), "0");
    // Inactive: the value stays and is still returned.
    EXPECT_EQ(Eval("Counter_Increment(61, 4)"), "0");
    EXPECT_EQ(Eval("Counter_GetActive(61)"), "false");
    // Still the two entries from before: an increment on an inactive counter does not run the
    // hook.
    EXPECT_EQ(twScriptRecorded().size(), 2u);
}

// A finished objective keeps its state, whatever is asked; states outside 0 to 3 are reported as
// an objective not found.
TEST_F(aiScriptObjectFunctions, ObjectiveStatesOnlyMoveFromPendingOrActive)
{
    // The rows build on each other, so their order matters. Asking for state 4 shows which test
    // comes first: while objective 70 is pending the range is what fails, but once it is in state
    // 2 the same call reports it as already completed. Repeating state 1 is accepted, and
    // objective 71 shows the same lock for state 3, the failed one.
    CheckRows({
        {"Objective_SetState(70, 4)", "false", "Objective_SetState(70, 4) - objective not found\n"},
        {"Objective_SetState(70, -1)", "false", "Objective_SetState(70, -1) - objective not found\n"},
        {"Objective_GetState(70)", "0", ""},
        {"Objective_SetState(70, 1)", "true", ""},
        {"Objective_SetState(70, 1)", "true", ""},
        {"Objective_SetState(70, 2)", "true", ""},
        {"Objective_GetState(70)", "2", ""},
        {"Objective_SetState(70, 1)", "false", "Objective_SetState(70, 1) - cannot set state, already completed\n"},
        {"Objective_SetState(70, 4)", "false", "Objective_SetState(70, 4) - cannot set state, already completed\n"},
        {"Objective_SetState(71, 3)", "true", ""},
        {"Objective_SetState(71, 0)", "false", "Objective_SetState(71, 0) - cannot set state, already failed\n"},
        {"Objective_SetState(71, -2)", "false", "Objective_SetState(71, -2) - cannot set state, already failed\n"},
        {"Objective_GetState(71)", "3", ""},
    });
}

TEST_F(aiScriptObjectFunctions, ObjectivesForPlayersFollowTheirList)
{
    // The placement names no players, and an objective without a list counts for everyone.
    EXPECT_EQ(Eval("Network_IsObjectiveForPlayer(70, 101)"), "true");
    // The list holds ids without the offset of 100 that scripts use, so an entry of 1 matches
    // player 101 and leaves out 100.
    Scripts().FindPlayerObjective(70)->players = {1};
    EXPECT_EQ(Eval("Network_IsObjectiveForPlayer(70, 101)"), "true");
    EXPECT_EQ(Eval("Network_IsObjectiveForPlayer(70, 100)"), "false");
    EXPECT_TRUE(Reports().empty());
}

TEST_F(aiScriptObjectFunctions, DetectorsForgetRemovedEntities)
{
    aiProximityDetector& detector = *Scripts().FindProximityDetector(62);
    EXPECT_EQ(Eval("ProxDetector_RemoveEntity(62, 101)"), "true");
    // Removal empties the slot and does not move the others up: slot 1 becomes -1 while slot 0
    // still watches entity 0. Code that walks the slots has to expect gaps.
    EXPECT_EQ(detector.GetWatched(1), -1);
    EXPECT_EQ(detector.GetWatched(0), 0);
    // Entity 101 still exists, so removing it a second time fails on membership, not on the entity
    // look-up.
    CheckRows({{"ProxDetector_RemoveEntity(62, 101)", "false",
                "ProxDetector_RemoveEntity(62, 101) - entity not in proximity detector\n"},
               {"ProxDetector_SetActive(62, false)", "true", ""},
               {"ProxDetector_GetActive(62)", "false", ""},
               {"ProxDetector_SetActive(62, true)", "true", ""},
               {"ProxDetector_GetActive(62)", "true", ""}});
}

// Switching a recycler on recounts what its pool supplies every time, also when it already was
// on; switching it off does not.
TEST_F(aiScriptObjectFunctions, RecyclersRecountWheneverSwitchedOn)
{
    aiRecycler& recycler = *Scripts().FindRecycler(80);
    // The placement does not set the active flag, so this confirms the starting state on which the
    // off and on steps below depend.
    ASSERT_TRUE(recycler.GetActive());
    // A made-up count that the missing pool could never supply. It has to be gone after a recount,
    // which makes the recount visible.
    recycler.availableEntities = 5;
    ASSERT_TRUE(Run("Recycler_SetActive(80, false)"));
    EXPECT_EQ(Eval("Recycler_GetActive(80)"), "false");
    // Switching off leaves the hook alone, so nothing has been recorded yet.
    EXPECT_TRUE(twScriptRecorded().empty());
    ASSERT_TRUE(Run("Recycler_SetActive(80, true)"));
    // The hook receives the recycler id and the two recounted numbers; without a pool both are 0,
    // so the 5 written above was replaced.
    EXPECT_EQ(twScriptRecorded(), std::vector<std::string>{"available 80 0 0"});
    // The recycler is already on here. The stale 2 and the second hook entry show that switching
    // on again is not skipped the way it is for a timer.
    recycler.availableSquads = 2;
    ASSERT_TRUE(Run("Recycler_SetActive(80, true)"));
    EXPECT_EQ(twScriptRecorded(), (std::vector<std::string>{"available 80 0 0", "available 80 0 0"}));
    EXPECT_EQ(Eval("Recycler_GetAvailable(80)"), "0,0");
    // Nothing to bring back: no entity, and the pool's count.
    EXPECT_EQ(Eval("_Recycler_RecycleEntity(80, 0, 0, -1)"), "-1,0");
}

TEST_F(aiScriptObjectFunctions, ZoneAndConductorSwitches)
{
    aiTurnaroundZone& zone = *Scripts().FindTurnaroundZone(90);
    ASSERT_TRUE(Run("TurnaroundZone_SetActive(90, true) TurnaroundZone_SetCentreOn(90, 101)"));
    EXPECT_TRUE(zone.IsActive());
    // The zone keeps the id exactly as the script gave it, 101, as a pending centre. The flak zone
    // further down stores the entity's own id instead, so the two cannot be compared directly.
    EXPECT_EQ(zone.pendingCentre, 101);
    ASSERT_TRUE(Run("TurnaroundZone_SetActive(90, false)"));
    EXPECT_FALSE(zone.IsActive());

    aiLinearBattleConductor& conductor = *Scripts().FindBattleConductor(95);
    // All three settings are accepted while the conductor is inactive. The battle time of 40
    // replaces the 90 from the placement.
    ASSERT_TRUE(Run("BattleConductor_SetPaused(95, true) BattleConductor_SetBattleTime(95, 40) "
                    "BattleConductor_SetCurrentTime(95, 12.5)"));
    EXPECT_TRUE(conductor.IsPaused());
    EXPECT_EQ(conductor.GetBattleTime(), 40.0f);
    EXPECT_EQ(conductor.GetCurrentTime(), 12.5f);
    // Row order matters: resetting the fitness is silent before activation and reports after it.
    // The conductor becomes active even though it found no entities, so the report is a warning
    // and not a refusal.
    CheckRows({{"BattleConductor_ResetFitness(95)", "", ""},
               // Activation runs the conductor's hook, which finds no one to conduct.
               {"BattleConductor_SetActive(95, true)", "",
                "BattleConductor(95) has no entities: recyclers may be used incorrectly, the entities have to be "
                "recycled before the conductor runs\n"},
               {"BattleConductor_GetActive(95)", "true", ""},
               {"BattleConductor_ResetFitness(95)", "",
                "BattleConductor_ResetFitness(95) - conductor was Active, resetting fitness won't do anything!\n"}});
}

TEST_F(aiScriptObjectFunctions, AnchorsMoveTurnAndShowThemselves)
{
    ASSERT_TRUE(Run("_Anchor_SetPosition(102, '4,5,6')"));
    ExpectNear(m_anchor->GetPosition(), maVector3D(4.0f, 5.0f, 6.0f));
    // Forward (z) along the direction to the point, up from world up.
    ASSERT_TRUE(Run("_Anchor_PointAt(102, '14,5,6')"));
    maVector3D forward;
    maVector3D up;
    maQuaternion_GetZAxis(&forward, m_anchor->GetOrientation());
    maQuaternion_GetYAxis(&up, m_anchor->GetOrientation());
    ExpectNear(forward, maVector3D(1.0f, 0.0f, 0.0f));
    ExpectNear(up, maVector3D(0.0f, 1.0f, 0.0f));
    // The anchor's own position: no direction, no turn.
    const maQuaternion before = m_anchor->GetOrientation();
    ASSERT_TRUE(Run("_Anchor_PointAt(102, '4,5,6')"));
    // Exact comparison is intended: the orientation must be left alone, not recomputed to nearly
    // the same value. A zero offset has no direction to normalise.
    EXPECT_EQ(m_anchor->GetOrientation().x, before.x);
    EXPECT_EQ(m_anchor->GetOrientation().w, before.w);

    ASSERT_TRUE(Run("Anchor_MakeTargetable(102, true) Anchor_DisableOffscreenMarker(102)"));
    EXPECT_TRUE(m_anchor->m_targetable);
    EXPECT_FALSE(m_anchor->m_offscreenMarker);
    ASSERT_TRUE(Run("Anchor_MakeTargetable(102, false)"));
    EXPECT_FALSE(m_anchor->m_targetable);
    EXPECT_TRUE(Reports().empty());
}

// The test mission's own scripter calls functions of the squad and the scripted-object families
// when the level starts.
class aiScriptTestMissionFunctions : public twScriptGroupTest
{
};

TEST_F(aiScriptTestMissionFunctions, TheTestMissionsScripterCallsBothFamilies)
{
    // This test reads the built mission data from disk. Without it there is nothing to test, so it
    // is skipped and not failed.
    if (!StartBuilt("test_mission"))
        GTEST_SKIP() << "the data tree has not been built";
    aiScripter* scripter = Scripts().FindScripter(730);
    ASSERT_NE(scripter, nullptr);
    // The script's hook writes its results under this global table. It has to exist first, because
    // indexing a nil global raises an error in Lua.
    ASSERT_TRUE(Run("MissionVars = {}"));
    EXPECT_TRUE(Scripts().OnScripterEvent(*scripter, "StartingLevel", 0));
    // No entity has placement id 101 here: the squad look-up reports it and answers -1, 0.
    EXPECT_EQ(Eval("MissionVars.groupOrders.squad, MissionVars.groupOrders.members"), "-1,0");
    // These answers come from the scripted-object functions the hook called: a count of 0, a
    // successful timer call and objective state 1.
    EXPECT_EQ(Eval("MissionVars.groupOrders.counter, MissionVars.groupOrders.timer, "
                   "MissionVars.groupOrders.objective"),
              "0,true,1");
    // The raw list is compared here, so each text has the script prefix and one more line break
    // than the same kind of text in the row tables. Both the order and the absence of further
    // reports are checked.
    EXPECT_EQ(Reports(), (std::vector<std::string>{"<script> Squad_GetDetails(101) - Entity not found\n\n",
                                                   "<script> Squad_GetLeaderUnitType(300) - Squad not found\n\n"}));
}

// Progress is clamped to 0 to 1 before the zone takes it; the first zone with the id is used.
TEST_F(aiScriptObjectFunctions, FireZoneProgressIsClamped)
{
    // Each value is pasted into the call as Lua source, which is how 0/0 gets in as not-a-number.
    // Such a value passes a plain pair of less-than and greater-than tests unchanged, so the
    // expected 0 demands that the clamp deals with it on purpose. The others show both ends: 1.5
    // is stored as 1 and -0.5 as 0.
    const struct
    {
        const char* progress;
        const char* stored;
    } cases[] = {{"0.25", "0.25"}, {"1.5", "1"}, {"-0.5", "0"}, {"1", "1"}, {"0", "0"}, {"0/0", "0"}};
    for (const auto& test : cases)
    {
        EXPECT_EQ(Eval(std::string("FireZone_SetProgress(86, ") + test.progress + ")"), "true") << test.progress;
        EXPECT_EQ(Eval("FireZone_GetProgress(86)"), test.stored) << test.progress;
        // Two zones share id 86, with radii 50 and 80; reading 50 confirms that the first one is
        // the zone being set and read.
        EXPECT_EQ(Scripts().FindFireZone(86)->GetMaxRadius(), 50.0f);
    }
    // Values outside the range are clamped silently and still answer true.
    EXPECT_TRUE(Reports().empty());
}

TEST_F(aiScriptObjectFunctions, FlakZoneAndBatterySwitches)
{
    aiFlakZone& zone = *Scripts().FindFlakZone(85);
    CheckRows({{"FlakZone_GetActive(85)", "false", ""},
               {"FlakZone_SetActive(85, true)", "", ""},
               {"FlakZone_GetActive(85)", "true", ""},
               {"FlakZone_SetRateOfFire(85, 2.5)", "", ""},
               {"FlakZone_CentreOn(85, 101)", "", ""},
               {"FlakZone_SetActive(85, false)", "", ""},
               {"FlakZone_GetActive(85)", "false", ""}});
    // The rate is kept when the zone is switched off, since the last rows above did that after
    // setting it.
    EXPECT_EQ(zone.GetRateOfFire(), 2.5f);
    // Script id 101 has been turned into the entity's own id, 1.
    EXPECT_EQ(zone.GetCentreEntity(), 1);

    // The batteries are kept in a list apart from the scripted objects and are created here from
    // the mission's spec. The check that follows is fatal because the later lines go through the
    // found pointer.
    aiFlakBatteries_Create(*spec);
    ASSERT_NE(aiFlakBatteries_Find(87), nullptr);
    CheckRows({{"FlakBattery_SetActive(87, false)", "", ""}});
    EXPECT_FALSE(aiFlakBatteries_Find(87)->IsActive());
    CheckRows({{"FlakBattery_SetActive(87, true)", "", ""}});
    EXPECT_TRUE(aiFlakBatteries_Find(87)->IsActive());
    // The batteries go before the entity manager is released below, and both steps come at the end
    // because the earlier calls need them.
    aiFlakBatteries_Destroy();
    // Without an entity manager there are no batteries to tell about.
    m_manager.reset();
    // Id 99 is reported as not found in the table of missing objects. Here the same call stays
    // silent, because without a manager the function leaves before it looks for a battery.
    CheckRows({{"FlakBattery_SetActive(99, true)", "", ""}});
}
