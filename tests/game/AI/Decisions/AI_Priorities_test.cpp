/*
 * Checks the AI priority code from name parsing, through choosing and evaluating a slot, up to the
 * full job update. The fixture holds one aircraft's logic, knowledge, physics and controls. A test
 * publishes a priority table as a large constant, points slots at its rows by index and then calls
 * one function directly or runs the whole update. Parsing and evaluation problems are checked
 * through captured log text, the rest through return values and the fixture's own state.
 * Constants, the squad manager and the pipes are set up outside the functions under test, so setup
 * and teardown order matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Decisions/AI_Objective.h"
#include "AI/Wingmen/AI_Orders.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Decisions/AI_Priorities.h"
#include "AI/Squads/AI_SquadManager.h"
#include "AI_GoalTestSupport.h"
#include "AI_PriorityTestSupport.h"
#include "TW_TestSupport.h"
#include "systemsproxy/DataFlow/DF_Constants.h"
#include "systemsproxy/DataFlow/DF_Store.h"

namespace
{
// The mission's priority table published as constant 60, and one aircraft's records.
class PrioritiesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The constants may already be running when a test starts. Only the fixture that
        // initialised them shuts them down, which is what the ownership flag records.
        if (!dfConstants_IsInitialised())
        {
            dfConstants_Initialise(dfConstants_GameMaxID, dfConstants_GameSmallLimit);
            m_ownsConstants = true;
        }
        // Orders start goals that post queries and requests: bind the pipes a job has.
        m_jobBindings = std::make_unique<twGoalRig>();
        // The starting point is no slot chosen, order id -1 and an empty queue, so a later id or
        // slot can only come from the call under test.
        m_logic.currentSlot = aiPrioritySlot_None;
        m_logic.objective.head.orderId = -1;
        aiActionQueue_Init(m_logic.actionQueue);
        m_physics = {};
        m_physics.m_common.m_entityId = 3;
        m_knowledge = {};
        for (aiPrioritySlot& slot : m_knowledge.prioritySlots)
        {
            // Index -1 refers to no record, the state is short of ready, and strategic value 2
            // keeps a slot out of the stay-near average. An unset slot therefore affects neither
            // slot choice nor the averaged centre.
            slot.priorityIndex = -1;
            slot.slotState = aiPrioritySlotState_Possible;
            slot.strategicValue = 2;
        }
    }
    void TearDown() override
    {
        // The table is unregistered while the store is still alive and before the constants can be
        // shut down. The queue is emptied before the pipes bound for its goals are released. Tests
        // that never publish a table have no store and skip the first step.
        if (m_store != nullptr)
            dfConstants_UnregisterLarge(aiPriorityLargeConstant_Table, m_store.get());
        aiActionQueue_Clear(m_logic.actionQueue);
        m_jobBindings.reset();
        if (m_ownsConstants)
            dfConstants_Shutdown();
    }

    // Moves the records into the fixture before building the store, because the store is given a
    // pointer to them and that pointer must outlast this call. Call it once per test, since
    // teardown unregisters only the store held at the end.
    void Publish(std::vector<aiPriorityRecord> records)
    {
        m_records = std::move(records);
        m_store = std::make_unique<dfStore>(uint32_t(m_records.size()), uint32_t(sizeof(aiPriorityRecord)),
                                            m_records.data());
        dfConstants_RegisterLarge(aiPriorityLargeConstant_Table, m_store.get());
    }

    // The index is a row of the published table, not a placement id. Strategic value, flags,
    // centre and distances stay as they were.
    void SetSlot(int32_t slot, int32_t index, int32_t state)
    {
        m_knowledge.prioritySlots[slot].priorityIndex = index;
        m_knowledge.prioritySlots[slot].slotState = state;
    }

    // Declared before the store so that it is destroyed after it, as members are destroyed in
    // reverse order.
    std::vector<aiPriorityRecord> m_records;
    std::unique_ptr<dfStore> m_store;
    std::unique_ptr<twGoalRig> m_jobBindings;
    bool m_ownsConstants = false;
    aiLogicComplex m_logic{};
    aiKnowledgeComplex m_knowledge{};
    aiFlightPhysics m_physics{};
    aiFlightControls m_controls{};
};

// Builds a zeroed message with a fixed sender and first value. The other id is the part the tests
// follow, as many order types copy it into the objective's order id.
aiEntityMessage Order(int32_t type, int32_t otherId)
{
    aiEntityMessage message = {};
    message.type = type;
    message.senderId = 9;
    message.otherId = otherId;
    message.value0 = 100.0f;
    return message;
}
} // namespace

// ---------------------------------------------------------------------------
// Names

TEST(aiPriorityNames, ExactNamesElseTheLeadingNumberWithTheWarning)
{
    struct Case
    {
        const char* text;
        int32_t type;
        int32_t target;
        bool warned;
    };
    // Matching is case-sensitive, so "hold" falls through to the number path and gives 0. That
    // path reads leading digits and ignores the rest, so "12abc" gives 12. It does not clamp, so
    // "-3" comes back as -3. Even a plain number such as "7" logs the warning.
    const Case cases[] = {
        {"Hold", 1, 0, false},       {"Containment", 5, 0, false}, {"hold", 0, 0, true},
        {"7", 7, 7, true},           {"12abc", 12, 12, true},      {"", 0, 0, true},
        {"-3", -3, -3, true},
    };
    for (const Case& c : cases)
    {
        // A fresh capture for each row keeps an earlier row's warning from satisfying this one.
        // The comparison with the flag checks that the warning is absent as well as present.
        twLogCapture log;
        EXPECT_EQ(aiPriority_ParseType(c.text), c.type) << c.text;
        EXPECT_EQ(log.Text().find("Unknown PriorityType '" + std::string(c.text) + "'.  Using direct number") !=
                      std::string::npos,
                  c.warned)
            << c.text;
    }
    // The position in this array is the expected value, so the order of the names must follow the
    // target numbering.
    const char* targets[] = {"Invalid", "EntityList", "Squad", "WaypointStart", "WaypointEnd", "Anchor", "Entity"};
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(aiPriority_ParseTarget(targets[i]), i);
    // The fallback value 0 is also what "Invalid" gives, so only the log tells a failed match from
    // a real one.
    twLogCapture log;
    EXPECT_EQ(aiPriority_ParseTarget("entity"), 0);
    EXPECT_NE(log.Text().find("Unknown PriorityTarget 'entity'"), std::string::npos);
    EXPECT_EQ(aiPriority_ParseEscortType("Offset"), 1);
    EXPECT_EQ(aiPriority_ParseEscortType("Join"), 2);
    // For escort types an unmatched name and a null pointer both give 3, not 0.
    EXPECT_EQ(aiPriority_ParseEscortType("join"), 3);
    EXPECT_EQ(aiPriority_ParseEscortType(nullptr), 3);
}

// ---------------------------------------------------------------------------
// Slot choice

TEST_F(PrioritiesTest, TheFirstReadySlotWinsAndUnusableSlotsAreSkipped)
{
    // The middle row has placement id -1, which makes it unusable although its index is in range.
    // The arguments are placement id, type, target type and target id.
    Publish({twPriorityRecord(10, aiPriorityType_Attack, aiPriorityTarget_EntityList, 1),
             twPriorityRecord(-1, aiPriorityType_Hold, aiPriorityTarget_WaypointStart, 2),
             twPriorityRecord(12, aiPriorityType_Hold, aiPriorityTarget_WaypointStart, 3)});
    struct Case
    {
        int32_t indices[4];
        int32_t states[4];
        int32_t expected;
    };
    // State 2 is ready and 1 is possible. In the second row slot 0 is ready but points at the
    // record with placement id -1, slot 1 has a good record but is only possible, and the others
    // have no index, so the answer is -1.
    const Case cases[] = {
        // A possible primary does not stop a ready secondary.
        {{0, 2, 2, -1}, {1, 2, 2, 1}, 1},
        // A record whose placement id is -1 never qualifies.
        {{1, 2, -1, -1}, {2, 1, 2, 2}, -1},
        // A ready primary overrides everything.
        {{0, 2, 2, 2}, {2, 2, 2, 2}, 0},
        // An index past the table is skipped, never read.
        {{7, 2, -1, -1}, {2, 2, 2, 2}, 1},
        {{-1, -1, -1, -1}, {2, 2, 2, 2}, -1},
    };
    for (const Case& c : cases)
    {
        for (int32_t s = 0; s < 4; ++s)
            SetSlot(s, c.indices[s], c.states[s]);
        EXPECT_EQ(aiPriority_SelectSlot(m_logic, m_knowledge), c.expected)
            << c.indices[0] << c.indices[1] << c.indices[2] << c.indices[3];
    }
    // The table has three rows, so 3 is the first index past the end. Both ends of the range give
    // null.
    EXPECT_EQ(aiPriority_GetRecord(3), nullptr);
    EXPECT_EQ(aiPriority_GetRecord(-1), nullptr);
    ASSERT_NE(aiPriority_GetRecord(2), nullptr);
    EXPECT_EQ(aiPriority_GetRecord(2)->placementId, 12);
}

// ---------------------------------------------------------------------------
// Stay-near test

TEST_F(PrioritiesTest, StayNearAveragesTheStrategicSlotsAndTakesTheSmallestDistances)
{
    // Places a slot on the x axis, so distances can be read straight from x. Both flags are set
    // because a slot without them is not counted.
    auto set = [&](int32_t s, float x, float inner, float outer, int32_t state, int32_t value) {
        aiPrioritySlot& slot = m_knowledge.prioritySlots[s];
        slot.centre[0] = x;
        slot.centre[1] = 0.0f;
        slot.centre[2] = 0.0f;
        slot.innerDistance = inner;
        slot.outerDistance = outer;
        slot.slotState = state;
        slot.strategicValue = value;
        slot.slotFlags = aiPrioritySlotFlag_CentreKnown | aiPrioritySlotFlag_DistancesKnown;
    };
    // Starts at 9 to show that the centre is written even when no slot counts. The result is then
    // 2, the same as being within the inner distance.
    maVector3D centre(9.0f, 9.0f, 9.0f);
    EXPECT_EQ(aiPriority_StayNearTest(m_physics.m_common, m_knowledge, &centre), 2);
    EXPECT_EQ(centre.x, 0.0f);
    EXPECT_EQ(centre.y, 0.0f);

    set(0, 0.0f, 100.0f, 400.0f, aiPrioritySlotState_Possible, 1);
    set(1, 100.0f, 300.0f, 200.0f, aiPrioritySlotState_Ready, 1);
    set(2, 5000.0f, 1.0f, 1.0f, aiPrioritySlotState_NotPossible, 1); // not possible: left out
    set(3, 5000.0f, 1.0f, 1.0f, aiPrioritySlotState_Ready, 2);       // not strategic: left out
    // The centre is the mean of slots 0 and 1, (0 + 100) / 2 = 50. Inner is the smaller of 100 and
    // 300, outer the smaller of 400 and 200, so the two limits come from different slots. Counting
    // slot 2 as well would move the centre to 1700.
    struct Case
    {
        float x;
        int32_t expected;
    };
    // Centre (50, 0, 0), inner 100, outer 200.
    const Case cases[] = {{50.0f, 2}, {149.0f, 2}, {150.0f, 1}, {250.0f, 1}, {250.5f, 0}, {-151.0f, 0}};
    // Results are 2 for near, 1 for between and 0 for outside. At x = 150 the distance is exactly
    // 100 and gives 1, so the inner limit is exclusive. At x = 250 it is exactly 200 and still
    // gives 1, so the outer limit is inclusive.
    for (const Case& c : cases)
    {
        m_physics.m_common.m_trajectory.m_position = maVector3D(c.x, 0.0f, 0.0f);
        EXPECT_EQ(aiPriority_StayNearTest(m_physics.m_common, m_knowledge, &centre), c.expected) << c.x;
        EXPECT_EQ(centre.x, 50.0f);
    }
    // Outside the height band (once it is set) counts as outside.
    dfConstants_SetFloat(48, 10.0f);
    // The band now runs from 10 to 20. Height 0 fails although the aircraft is at the centre,
    // while height 15 passes and is still well within the inner distance of 100. Both calls also
    // show that the centre output may be null.
    dfConstants_SetFloat(49, 20.0f);
    m_physics.m_common.m_trajectory.m_position = maVector3D(50.0f, 0.0f, 0.0f);
    EXPECT_EQ(aiPriority_StayNearTest(m_physics.m_common, m_knowledge, nullptr), 0);
    m_physics.m_common.m_trajectory.m_position = maVector3D(50.0f, 15.0f, 0.0f);
    EXPECT_EQ(aiPriority_StayNearTest(m_physics.m_common, m_knowledge, nullptr), 2);
    // The constants can outlive this fixture, so the band is put back to zero for the tests that
    // follow.
    dfConstants_SetFloat(48, 0.0f);
    dfConstants_SetFloat(49, 0.0f);
}

// ---------------------------------------------------------------------------
// Evaluation

TEST_F(PrioritiesTest, EvaluationOfBadDataLeavesTheSlotAndTypeSixIsNotPossible)
{
    aiPrioritySlot& slot = m_knowledge.prioritySlots[0];
    // Ready with no flags is a state that evaluation would visibly change, so finding it intact
    // proves that bad data wrote neither field.
    slot.slotState = aiPrioritySlotState_Ready;
    slot.slotFlags = 0;
    struct Case
    {
        aiPriorityRecord record;
        const char* message;
    };
    // The escort row does use a squad target. Its message covers two causes, and here the cause is
    // that squad 3 does not exist.
    const Case cases[] = {
        {twPriorityRecord(4, aiPriorityType_Hold, aiPriorityTarget_Squad, 1),
         "Priority 4 is aiPriorityType_Hold, targetType(2) was not aiPriorityTarget_WaypointStart or "
         "aiPriorityTarget_WaypointEnd!"},
        {twPriorityRecord(5, aiPriorityType_Attack, aiPriorityTarget_Squad, 1),
         "Priority 5 is aiPriorityType_Attack, targetType(2) was not aiPriorityTarget_EntityList!"},
        {twPriorityRecord(6, aiPriorityType_Defend, aiPriorityTarget_Anchor, 1),
         "Priority 6 is aiPriorityType_Defend, targetType(5) was not aiPriorityTarget_EntityList!"},
        {twPriorityRecord(7, aiPriorityType_Escort, aiPriorityTarget_Squad, 3),
         "Priority 7 is aiPriorityType_Escort, targetType(2) was not aiPriorityTarget_Squad, or squad 3 does not "
         "exist!"},
        {twPriorityRecord(8, aiPriorityType_Containment, aiPriorityTarget_WaypointEnd, 1),
         "aiPriority 8 is of type Containment, TargetType 4, not valid for Containment!"},
        {twPriorityRecord(9, aiPriorityType_Containment, aiPriorityTarget_Anchor, 44),
         "aiPriority 9 is of type Containment, TargetType Anchor, references aiAnchor 44 which does not exist!"},
        {twPriorityRecord(9, aiPriorityType_Invalid, aiPriorityTarget_Anchor, 44), "Invalid priority type."},
    };
    for (const Case& c : cases)
    {
        twLogCapture log;
        aiPriority_Evaluate(slot, m_physics.m_common, c.record);
        EXPECT_NE(log.Text().find(c.message), std::string::npos) << c.message;
        EXPECT_EQ(slot.slotState, aiPrioritySlotState_Ready) << c.message;
        EXPECT_EQ(slot.slotFlags, 0u) << c.message;
    }
    twLogCapture log;
    // Unlike bad data, this type counts as a completed evaluation: both flags are set and the
    // distances get the fixed values 1 and 2.
    aiPriority_Evaluate(slot, m_physics.m_common, twPriorityRecord(1, aiPriorityType_Invalid6, 0, 0));
    EXPECT_EQ(slot.slotState, aiPrioritySlotState_NotPossible);
    EXPECT_EQ(slot.innerDistance, 1.0f);
    EXPECT_EQ(slot.outerDistance, 2.0f);
    EXPECT_EQ(slot.slotFlags, aiPrioritySlotFlag_CentreKnown | aiPrioritySlotFlag_DistancesKnown);

    // Hold is ready at once; a missing waypoint gives the zero centre.
    aiPriorityRecord hold = twPriorityRecord(2, aiPriorityType_Hold, aiPriorityTarget_WaypointEnd, 555);
    hold.zoneInner = 50.0f;
    hold.zoneOuter = 60.0f;
    hold.strategicValue = 1;
    // The slot is still not possible from the call above, so this also shows that evaluation can
    // bring a slot back to ready. Distances and strategic value come from the record.
    aiPriority_Evaluate(slot, m_physics.m_common, hold);
    EXPECT_EQ(slot.slotState, aiPrioritySlotState_Ready);
    EXPECT_EQ(slot.strategicValue, 1);
    EXPECT_EQ(slot.centre[0], 0.0f);
    EXPECT_EQ(slot.innerDistance, 50.0f);
    EXPECT_EQ(slot.outerDistance, 60.0f);
}

// ---------------------------------------------------------------------------
// Orders

TEST_F(PrioritiesTest, TheOrderTableSetsTheOrderIdAndClearsTheQueueRowByRow)
{
    // The first flag means that the message's other id becomes the order id, otherwise it becomes
    // -1. The second means that the action queue is emptied. Type 10, for example, ends with id 77
    // and its queued action still there, while type 6 ends with -1 and an empty queue.
    struct Row
    {
        int32_t type;
        bool keepsOrderId;
        bool clears;
    };
    const Row rows[] = {
        {6, false, true},  {7, false, true},  {8, true, true},   {9, true, true},   {10, true, false},
        {12, false, false}, {13, false, false}, {14, true, true}, {15, false, false}, {16, true, true},
        {17, true, true},  {18, true, true},  {19, true, true},  {20, true, true},  {21, true, true},
        {22, true, true},  {23, true, true},  {25, true, true},  {26, true, false}, {27, true, false},
        {28, true, false}, {29, true, false}, {30, false, false},
    };
    for (const Row& row : rows)
    {
        // Each row starts with one queued action and the stale id 1234. Neither expected id equals
        // 1234, so an order that left the id untouched would fail.
        aiActionQueue_Init(m_logic.actionQueue);
        ASSERT_NE(aiActionQueue_Push(m_logic.actionQueue), nullptr);
        m_logic.objective.head.orderId = 1234;
        EXPECT_TRUE(aiOrders_Dispatch(Order(row.type, 77), m_logic, m_physics)) << row.type;
        EXPECT_EQ(m_logic.objective.head.orderId, row.keepsOrderId ? 77 : -1) << row.type;
        EXPECT_EQ(m_logic.actionQueue.IsEmpty(), row.clears) << row.type;
    }
    // The idle objective of type 11: kind 4, weight 1, third word 0, queue cleared.
    ASSERT_NE(aiActionQueue_Push(m_logic.actionQueue), nullptr);
    // This order sets the id to 0, neither 77 nor -1, so it does not fit the two-way flag of the
    // table above.
    EXPECT_TRUE(aiOrders_Dispatch(Order(11, 77), m_logic, m_physics));
    EXPECT_EQ(m_logic.objective.head.orderId, 0);
    EXPECT_TRUE(m_logic.actionQueue.IsEmpty());
}

// Types 5 and 31 lie just outside the accepted range of 6 to 30, and 24 is a gap inside it. State
// is prepared once, before the loop, so a change made by one refused type would also show in the
// checks after it.
TEST_F(PrioritiesTest, TypesOutsideTheOrdersAndTypeTwentyFourChangeNothing)
{
    ASSERT_NE(aiActionQueue_Push(m_logic.actionQueue), nullptr);
    m_logic.objective.head.orderId = 1234;
    for (int32_t type : {0, 1, 5, 24, 31, -6})
    {
        EXPECT_FALSE(aiOrders_Dispatch(Order(type, 77), m_logic, m_physics)) << type;
        EXPECT_EQ(m_logic.objective.head.orderId, 1234) << type;
        EXPECT_EQ(m_logic.actionQueue.GetCount(), 1) << type;
    }
}

// ---------------------------------------------------------------------------
// The job routine

TEST_F(PrioritiesTest, OrdersActEvenWhileOrdersRuleAndTheSlotIsLeftAlone)
{
    Publish({twPriorityRecord(10, aiPriorityType_Hold, aiPriorityTarget_WaypointStart, 1)});
    SetSlot(0, 0, aiPrioritySlotState_Ready);
    // Slot 0 is ready and would normally be picked up, so the forced value must survive the update
    // for the last slot check to hold.
    m_logic.currentSlot = aiPrioritySlot_Forced;
    m_knowledge.messages.slots[0] = Order(20, 55);
    m_controls.controlFlags = 0x600 | 0x8;
    // Starts non-zero so that the zero expected below shows the update resets it.
    m_controls.yaw = 0.5f;
    aiPriorities_Update(m_logic, m_knowledge, m_physics, m_controls);
    EXPECT_EQ(m_logic.objective.head.orderId, 55);
    EXPECT_EQ(m_logic.currentSlot, aiPrioritySlot_Forced);
    EXPECT_EQ(m_controls.yaw, 0.0f);
}

TEST_F(PrioritiesTest, ASlotThatGoesAwayEndsTheObjectiveEvenOneAnOrderStarted)
{
    Publish({twPriorityRecord(10, aiPriorityType_Hold, aiPriorityTarget_WaypointStart, 1)});
    SetSlot(0, 0, aiPrioritySlotState_Ready);
    // The first update adopts slot 0. An objective started from a slot carries order id -1, which
    // tells it apart from one started by an order.
    aiPriorities_Update(m_logic, m_knowledge, m_physics, m_controls);
    EXPECT_EQ(m_logic.currentSlot, 0);
    EXPECT_EQ(m_logic.objective.head.orderId, -1);

    // An order takes over; then the slot stops being ready: back to no slot, order id -1.
    m_knowledge.messages.slots[0] = Order(19, 66);
    aiPriorities_Update(m_logic, m_knowledge, m_physics, m_controls);
    EXPECT_EQ(m_logic.objective.head.orderId, 66);
    // The message is emptied so that the next update sees no order and reacts only to the slot
    // change.
    m_knowledge.messages.slots[0] = {};
    // A possible slot does not qualify, so selection finds nothing. The update then drops the
    // objective, including the id 66 that the order had set.
    SetSlot(0, 0, aiPrioritySlotState_Possible);
    aiPriorities_Update(m_logic, m_knowledge, m_physics, m_controls);
    EXPECT_EQ(m_logic.currentSlot, aiPrioritySlot_None);
    EXPECT_EQ(m_logic.objective.head.orderId, -1);
}

// ---------------------------------------------------------------------------
// Squads behind Escort and Containment priorities

TEST_F(PrioritiesTest, EscortAndContainmentOnASquadTakeTheSquadsCentreAndZone)
{
    aiSquadManager::CreateInstance(1u);
    aiSquad& squad = *aiSquadManager::GetInstance()->GetSquadByIndex(0);
    // Evaluation finds the squad by this id, which the record below carries as its target id.
    squad.m_squadId = 70;
    squad.m_centre = maVector3D(100.0f, 2000.0f, -300.0f);
    squad.m_radius = 40.0f;
    aiPrioritySlot& slot = m_knowledge.prioritySlots[1];
    struct Case
    {
        int32_t type;
    } cases[] = {{aiPriorityType_Escort}, {aiPriorityType_Containment}};
    for (const Case& c : cases)
    {
        // Reset for each type, so the second case cannot pass on values left by the first.
        slot = {};
        slot.slotState = aiPrioritySlotState_Ready;
        twLogCapture log;
        aiPriority_Evaluate(slot, m_physics.m_common, twPriorityRecord(30 + c.type, c.type, aiPriorityTarget_Squad, 70));
        EXPECT_EQ(log.Text().find("does not exist"), std::string::npos) << c.type;
        // A squad whose members are all gone (here: none) is no longer possible.
        EXPECT_EQ(slot.slotState, aiPrioritySlotState_NotPossible) << c.type;
        EXPECT_EQ(slot.centre[0], 100.0f) << c.type;
        EXPECT_EQ(slot.centre[1], 2000.0f) << c.type;
        EXPECT_EQ(slot.centre[2], -300.0f) << c.type;
        // The expected distances lie 500 and 1000 beyond the squad's radius of 40, giving 540 and
        // 1040.
        EXPECT_EQ(slot.innerDistance, 540.0f) << c.type;
        EXPECT_EQ(slot.outerDistance, 1040.0f) << c.type;
        EXPECT_EQ(slot.slotFlags, aiPrioritySlotFlag_CentreKnown | aiPrioritySlotFlag_DistancesKnown) << c.type;
    }
    // The manager is a shared instance, so it is removed here to keep squad 70 out of later tests.
    // The checks above do not abort on failure, so this line is still reached.
    aiSquadManager::DestroyInstance();
}

TEST_F(PrioritiesTest, AMissingEscortSquadIsReportedOnceAndLeavesTheSlot)
{
    aiPrioritySlot& slot = m_knowledge.prioritySlots[0];
    slot.slotFlags = 0;
    const aiPriorityRecord record = twPriorityRecord(44, aiPriorityType_Escort, aiPriorityTarget_Squad, 71);
    twLogCapture log;
    // Repeats the same failing evaluation as successive updates would. One capture spans all the
    // calls, so a second report from any of them would be found.
    for (int32_t frame = 0; frame < 100; ++frame)
        aiPriority_Evaluate(slot, m_physics.m_common, record);
    const std::string text = log.Text();
    const std::string message = "Priority 44 is aiPriorityType_Escort";
    const size_t first = text.find(message);
    ASSERT_NE(first, std::string::npos);
    // Searching again from one past the first hit finds a repeat anywhere later in the log.
    EXPECT_EQ(text.find(message, first + 1), std::string::npos);
    EXPECT_EQ(slot.slotFlags, 0u);
}

TEST_F(PrioritiesTest, AnUntouchedSlotFeedsNoCentreIntoTheStayNearTest)
{
    // Slot 0 was evaluated at (1000, 0, 0); slot 1 is strategic and possible but no evaluation
    // has placed it (its squad is missing), so its zero centre must not pull the average.
    aiPrioritySlot& placed = m_knowledge.prioritySlots[0];
    placed.slotState = aiPrioritySlotState_Ready;
    placed.strategicValue = 1;
    placed.centre[0] = 1000.0f;
    placed.innerDistance = 100.0f;
    placed.outerDistance = 200.0f;
    // These flags are what separates the two slots. If the other one counted, the centre would be
    // (1000 + 0) / 2 = 500, leaving the aircraft 500 away and outside, and its zero distances
    // would become the smallest ones.
    placed.slotFlags = aiPrioritySlotFlag_CentreKnown | aiPrioritySlotFlag_DistancesKnown;
    aiPrioritySlot& untouched = m_knowledge.prioritySlots[1];
    untouched.slotState = aiPrioritySlotState_Possible;
    untouched.strategicValue = 1;
    untouched.slotFlags = 0;
    m_physics.m_common.m_trajectory.m_position = maVector3D(1000.0f, 0.0f, 0.0f);
    maVector3D centre;
    EXPECT_EQ(aiPriority_StayNearTest(m_physics.m_common, m_knowledge, &centre), 2);
    EXPECT_EQ(centre.x, 1000.0f);
}
