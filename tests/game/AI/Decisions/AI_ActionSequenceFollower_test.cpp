/*
 * Tests how scripted manoeuvre lists become queued flight actions. A follower walks a list of
 * sequences, picks an action, a side and a grade, and lets the action push its manoeuvres onto an
 * action queue. Much of this draws from the thread's current random generator, so most tests
 * install a seeded one first and keep it in scope. The small builders make grades, actions and
 * sequences with known values; sequences only point at actions, so the object that owns the
 * actions must outlive them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "AI/World/AI_EntityModify.h"
#include "AI/Decisions/AI_Action.h"
#include "AI/Decisions/AI_ManoeuvreActions.h"
#include "AI/Mission/AI_MissionActionSequence.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Scripting/AI_RemoteCalls.h"
#include "TW_TestSupport.h"
#include "Utility/UTL_Random.h"

namespace
{
// A seeded generator made current on this thread for the scope.
class SeededRandom
{
public:
    // Saves the generator that was current before, so scopes can nest and each one puts back what
    // it found.
    explicit SeededRandom(uint32_t seed)
    {
        utlRandom_Seed(&m_random, seed);
        m_previous = utlRandom_SetCurrent(&m_random);
    }
    ~SeededRandom() { utlRandom_SetCurrent(m_previous); }
    // The current generator is a pointer to this object's member, so a copy would restore the old
    // one twice and leave the pointer in doubt.
    SeededRandom(const SeededRandom&) = delete;
    SeededRandom& operator=(const SeededRandom&) = delete;
    // Gives tests the live state, which they copy to predict how many numbers a call will take.
    utlRandom& Get() { return m_random; }

private:
    utlRandom m_random;
    utlRandom* m_previous;
};

// Fixed inputs that the tests look for again in the queue. The default for assisted is 2, a value
// for which no flight flag command is sent.
aiMissionActionGrade Grade(float speed, float elevator = 0.0f, int32_t assisted = 2)
{
    aiMissionActionGrade grade;
    grade.Angle = 30.0f;
    grade.Duration = 2.0f;
    grade.Aileron = 0.5f;
    grade.Elevator = elevator;
    grade.Rudder = 0.25f;
    grade.Assisted = assisted;
    grade.Speed = speed;
    return grade;
}

// Actions kept at fixed addresses for the sequences that point at them.
class Actions
{
public:
    // Each action starts with one grade of speed 100, so it can be performed at once. Tests that
    // need more grades, or none, edit the list afterwards.
    aiMissionAction* Add(const char* name, aiMissionActionType type,
                         aiManeuverDirection direction = aiManeuverDirection_Straight)
    {
        aiMissionAction& action = m_actions.emplace_back();
        action.Name = crString(name);
        action.Type = type;
        action.Direction = direction;
        action.Grades.push_back(Grade(100.0f));
        return &action;
    }

private:
    // A deque does not move its elements when it grows at the end, so pointers handed out earlier
    // stay valid. A vector could leave the sequences with dangling ones.
    std::deque<aiMissionAction> m_actions;
};

aiMissionActionSequence Sequence(bool ordered, uint32_t loops, std::vector<aiMissionAction*> actions)
{
    aiMissionActionSequence sequence;
    sequence.IsAnOrderedSequence = ordered;
    sequence.LoopCount = loops;
    for (aiMissionAction* action : actions)
        sequence.Maneuvers.push_back(action);
    return sequence;
}

// Everything but the status word and the speed is zero. Status supplies the bits that select a
// grade, and speed feeds the limit on dive times.
aiPhysics Component(uint32_t status = 0, float speed = 100.0f)
{
    aiPhysics component = {};
    component.m_entityWord = status;
    component.m_trajectory.m_speed = speed;
    return component;
}

// Owns a pipe buffer for the length of a test. Block only describes that buffer, so it must not be
// used after this object is gone.
struct TestPipe
{
    explicit TestPipe(uint32_t capacity = 256) { vnPipe_Create(&pipe, capacity); }
    ~TestPipe() { vnPipe_Destroy(&pipe); }
    ivPipeBlock Block() const { return {pipe.buffer, pipe.capacity}; }
    vnPipe pipe;
};

// Names of the actions the follower chooses, with "!" after a choice that finished the list.
std::string Walk(aiActionSequenceFollower& follower, const aiMissionActionSequenceList& list, int32_t count)
{
    std::string text;
    for (int32_t i = 0; i < count; ++i)
    {
        // Altitude 1000 is above the minimum of both dive types, so height never causes a redraw
        // here.
        const aiActionSequenceChoice choice = follower.ChooseNext(list, 0, 1000.0f);
        text += choice.m_action != nullptr ? choice.m_action->Name.c_str() : "-";
        text += choice.m_sequenceFinished ? "! " : " ";
    }
    return text;
}
} // namespace

// A pass is complete when the sequence comes back to its first action, so that action is chosen
// once more to close it. The next sequence then goes on from its second action: A0 A1 A2 A0 is
// followed by B1. The finished mark falls on the choice that closes the last pass of the last
// sequence, such as the seventh choice with three actions and LoopCount 2.
TEST(aiActionSequenceFollower, OrderedSequencesRunInOrderAndCountTheirPasses)
{
    SeededRandom random(7);
    Actions actions;
    aiMissionAction* a[3] = {actions.Add("A0", aiMissionActionType_Turn), actions.Add("A1", aiMissionActionType_Loop),
                             actions.Add("A2", aiMissionActionType_Roll)};
    aiMissionAction* b[3] = {actions.Add("B0", aiMissionActionType_Climb), actions.Add("B1", aiMissionActionType_Turn),
                             actions.Add("B2", aiMissionActionType_Immelmann)};
    struct Case
    {
        const char* what;
        aiMissionActionSequenceList list;
        int32_t choices;
        const char* expected;
    } cases[] = {
        {"one sequence, LoopCount 2",
         {Sequence(true, 2, {a[0], a[1], a[2]})},
         13,
         "A0 A1 A2 A0 A1 A2 A0! A1 A2 A0 A1 A2 A0! "},
        {"A then B, LoopCount 1",
         {Sequence(true, 1, {a[0], a[1], a[2]}), Sequence(true, 1, {b[0], b[1], b[2]})},
         10,
         "A0 A1 A2 A0 B1 B2 B0! A1 A2 A0 "},
        {"LoopCount 0 acts like 1",
         {Sequence(true, 0, {a[0], a[1]}), Sequence(true, 0, {b[0]})},
         6,
         "A0 A1 A0 B0! A1 A0 "},
    };
    for (const Case& c : cases)
    {
        // A new follower for each row, because position and pass count live in the follower and
        // not in the list.
        aiActionSequenceFollower follower;
        follower.Reset();
        EXPECT_EQ(Walk(follower, c.list, c.choices), c.expected) << c.what;
    }
}

// In an unordered sequence every choice is a complete pass, so a LoopCount of 3 gives three random
// choices, and 0 acts like 1. The ordered sequence behind it has a single action, so one choice
// both closes its pass and finishes the list. The second round shows that the walk returns to the
// start with its counts reset.
TEST(aiActionSequenceFollower, UnorderedSequencesCountEveryChoiceAsAPass)
{
    SeededRandom random(11);
    Actions actions;
    aiMissionAction* left = actions.Add("L", aiMissionActionType_Turn, aiManeuverDirection_Left);
    aiMissionAction* loop = actions.Add("O", aiMissionActionType_Loop);
    aiMissionAction* next = actions.Add("N", aiMissionActionType_Climb);
    const struct
    {
        uint32_t loops;
        int32_t randomChoices;
    } cases[] = {{3, 3}, {1, 1}, {0, 1}};
    for (const auto& c : cases)
    {
        const aiMissionActionSequenceList list = {Sequence(false, c.loops, {left, loop}),
                                                  Sequence(true, 1, {next})};
        aiActionSequenceFollower follower;
        follower.Reset();
        for (int32_t round = 0; round < 2; ++round)
        {
            for (int32_t i = 0; i < c.randomChoices; ++i)
            {
                const aiActionSequenceChoice choice = follower.ChooseNext(list, 0, 1000.0f);
                ASSERT_TRUE(choice.m_action == left || choice.m_action == loop) << c.loops;
                EXPECT_FALSE(choice.m_sequenceFinished);
                // Random choices leave the index at 0, because an unordered sequence does not step
                // through its actions.
                EXPECT_EQ(follower.m_currentAction, 0);
            }
            const aiActionSequenceChoice last = follower.ChooseNext(list, 0, 1000.0f);
            EXPECT_EQ(last.m_action, next) << c.loops;
            EXPECT_TRUE(last.m_sequenceFinished);
        }
    }
}

TEST(aiActionSequenceFollower, EmptyListsAndOutOfRangeIndices)
{
    SeededRandom random(3);
    aiActionSequenceFollower follower;
    follower.Reset();
    // An arbitrary count, set so that the check below can tell a kept value from a reset one.
    follower.m_loopCount = 5;
    // With an empty list the result is neutral even though every status bit is set, and the
    // follower's own position is not touched.
    aiActionSequenceChoice choice = follower.ChooseNext({}, 0xffffffff, 0.0f);
    EXPECT_EQ(choice.m_action, nullptr);
    EXPECT_EQ(choice.m_direction, aiManeuverDirection_Straight);
    EXPECT_EQ(choice.m_grade, 0u);
    EXPECT_TRUE(choice.m_sequenceFinished);
    EXPECT_EQ(follower.m_loopCount, 5u);
    EXPECT_EQ(follower.m_currentAction, -1);

    // Step on an empty list performs nothing and reports the list finished.
    aiActionQueue stack{};
    EXPECT_TRUE(follower.Step(stack, Component(), {}, 4, 1000.0f, 90.0f));
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_STREQ(follower.GetActionName({}), "");

    Actions actions;
    const aiMissionActionSequenceList list = {
        Sequence(true, 1, {actions.Add("A0", aiMissionActionType_Turn), actions.Add("A1", aiMissionActionType_Turn)}),
        Sequence(true, 1, {actions.Add("B0", aiMissionActionType_Turn), actions.Add("B1", aiMissionActionType_Turn)})};
    // Has to be alive before ChooseNext is called, since it collects the warnings checked at the
    // end.
    twLogCapture log;
    follower.Reset();
    // Both indices are beyond the list of two sequences with two actions each. They are brought
    // down to 1 and 1, and the normal step then wraps to action 0, which closes the last sequence.
    follower.m_currentSequence = 9;
    follower.m_currentAction = 7;
    choice = follower.ChooseNext(list, 0, 1000.0f);
    // Clamped to the last sequence and its last action, then wrapped to its first.
    EXPECT_STREQ(choice.m_action->Name.c_str(), "B0");
    EXPECT_TRUE(choice.m_sequenceFinished);
    const std::string text = log.Text();
    EXPECT_NE(text.find("Crisis Averted! aiActionSequenceFollower::ChooseNext had an out of range "
                        "m_currentSequence=[9] max=[1]"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("out of range m_currentAction=[7] max=[1]"), std::string::npos) << text;
}

// The statement runs in a child process that is expected to end with this message, so the follower
// in this process is left as it was.
TEST(aiActionSequenceFollower, UnorderedSequenceWithoutAnActionIsFatal)
{
    const aiMissionActionSequenceList list = {Sequence(false, 1, {nullptr})};
    aiActionSequenceFollower follower;
    follower.Reset();
    EXPECT_DEATH(follower.ChooseNext(list, 0, 0.0f), "aiActionSequenceFollower::ChooseNext - m_action is NULL!");
}

// A drawn side equal to the last one is drawn again once. Repeating left therefore takes two left
// draws, 1/2 * 1/2 = 1/4, while both sides stay equally common over the whole run.
TEST(aiActionSequenceFollower, RandomDirectionsAvoidRepeatingASide)
{
    SeededRandom random(1234);
    aiActionSequenceFollower follower;
    follower.Reset();
    int32_t sides[2] = {0, 0};
    int32_t repeats = 0;
    int32_t afterLeft = 0;
    int32_t previous = follower.ResolveDirection(aiManeuverDirection_Random);
    const int32_t draws = 20000;
    for (int32_t i = 0; i < draws; ++i)
    {
        const int32_t side = follower.ResolveDirection(aiManeuverDirection_Random);
        // The side also indexes the two counters below, so a wrong value must stop the test here.
        ASSERT_TRUE(side == aiManeuverDirection_Left || side == aiManeuverDirection_Right);
        EXPECT_EQ(follower.m_lastRandomDirection, side);
        ++sides[side];
        // Only draws that follow a left one are counted, because the quarter is a chance given the
        // previous side.
        if (previous == aiManeuverDirection_Left)
        {
            ++afterLeft;
            repeats += side == aiManeuverDirection_Left ? 1 : 0;
        }
        previous = side;
    }
    EXPECT_NEAR(double(repeats) / afterLeft, 0.25, 0.02);
    EXPECT_NEAR(double(sides[0]) / draws, 0.5, 0.02);

    // A direction that is not random clears the memory: the sides are even again.
    int32_t again = 0;
    int32_t lefts = 0;
    for (int32_t i = 0; i < draws; ++i)
    {
        // Waits for a left draw to start each trial, so the last side in memory is left just
        // before it is cleared.
        if (follower.ResolveDirection(aiManeuverDirection_Random) != aiManeuverDirection_Left)
            continue;
        ++lefts;
        EXPECT_EQ(follower.ResolveDirection(aiManeuverDirection_Straight), aiManeuverDirection_Straight);
        EXPECT_EQ(follower.m_lastRandomDirection, aiActionSequenceFollower::k_noRandomDirection);
        again += follower.ResolveDirection(aiManeuverDirection_Random) == aiManeuverDirection_Left ? 1 : 0;
    }
    // Without a remembered side nothing is redrawn, so left follows left half of the time instead
    // of a quarter.
    EXPECT_NEAR(double(again) / lefts, 0.5, 0.03);
}

// The same rule for action types: a draw of the type chosen last is replaced by one further draw,
// which may be the same again. The row with a Random direction is left out of this rule, so its
// repeats stay at one half.
TEST(aiActionSequenceFollower, UnorderedDrawsAvoidTheLastTypeOnce)
{
    SeededRandom random(99);
    Actions actions;
    aiMissionAction* turn = actions.Add("T", aiMissionActionType_Turn);
    aiMissionAction* loop = actions.Add("O", aiMissionActionType_Loop);
    aiMissionAction* randomTurn = actions.Add("R", aiMissionActionType_Turn, aiManeuverDirection_Random);
    const struct
    {
        aiMissionAction* repeated;
        double expected;
    } cases[] = {
        {turn, 0.25},       // redrawn once: 1/2 x 1/2
        {randomTurn, 0.5},  // a Random direction is never redrawn
    };
    for (const auto& c : cases)
    {
        // A single unordered sequence follows itself, so all 20000 choices come from the same pair
        // of actions.
        const aiMissionActionSequenceList list = {Sequence(false, 1, {c.repeated, loop})};
        aiActionSequenceFollower follower;
        follower.Reset();
        int32_t afterRepeated = 0;
        int32_t repeats = 0;
        const aiMissionAction* previous = nullptr;
        for (int32_t i = 0; i < 20000; ++i)
        {
            const aiMissionAction* action = follower.ChooseNext(list, 0, 1000.0f).m_action;
            // Choices that follow the loop are skipped, since the expected value is the chance of
            // a repeat right after this action.
            if (previous == c.repeated)
            {
                ++afterRepeated;
                repeats += action == c.repeated ? 1 : 0;
            }
            previous = action;
        }
        EXPECT_NEAR(double(repeats) / afterRepeated, c.expected, 0.02) << c.repeated->Name.c_str();
    }
}

// An upside-down dive needs an altitude of 500. At 400 the draw is repeated up to three times, and
// since the list holds nothing else the dive is chosen after all.
TEST(aiActionSequenceFollower, LowAircraftRedrawAtMostThreeTimesThenDiveAnyway)
{
    SeededRandom random(5);
    Actions actions;
    aiMissionAction* dive = actions.Add("Dive", aiMissionActionType_UpsideDownDive);
    const aiMissionActionSequenceList list = {Sequence(false, 1, {dive})};
    aiActionSequenceFollower follower;
    follower.Reset();
    // A one-action draw takes one number: four draws in all (no direction draw for Straight).
    utlRandom expected = random.Get();
    for (int32_t i = 0; i < 4; ++i)
        utlRandom_UInt32(&expected);
    const aiActionSequenceChoice choice = follower.ChooseNext(list, 0, 400.0f);
    EXPECT_EQ(choice.m_action, dive);
    EXPECT_EQ(utlRandom_UInt32(&expected), utlRandom_UInt32(&random.Get()));

    // High enough: one draw.
    follower.Reset();
    expected = random.Get();
    utlRandom_UInt32(&expected);
    // 600 is above the minimum of 500, so the first draw is kept.
    follower.ChooseNext(list, 0, 600.0f);
    EXPECT_EQ(utlRandom_UInt32(&expected), utlRandom_UInt32(&random.Get()));
}

// For a turn, bit 0x40 adds 1 and bit 0x80 adds 2, so both together give grade 3. An upside-down
// dive reacts to 0x100 instead: grade 2 when its first grade has an elevator value, grade 1 when
// that value is 0. A roll with no bits set gives 0.
TEST(aiActionSequenceFollower, GradesComeFromTheStatusBits)
{
    SeededRandom random(17);
    Actions actions;
    const struct
    {
        aiMissionActionType type;
        aiManeuverDirection direction;
        float firstElevator;
        uint32_t status;
        uint32_t grade;
    } cases[] = {
        {aiMissionActionType_Turn, aiManeuverDirection_Left, 0.0f, 0x40 | 0x80, 3},
        {aiMissionActionType_Turn, aiManeuverDirection_Right, 0.0f, 0x80, 2},
        {aiMissionActionType_Turn, aiManeuverDirection_Right, 0.0f, 0x40, 1},
        {aiMissionActionType_Turn, aiManeuverDirection_Straight, 0.5f, 0x80 | 0x100, 2},
        {aiMissionActionType_SidewaysDive, aiManeuverDirection_Left, 0.0f, 0x1C0, 1},
        {aiMissionActionType_UpsideDownDive, aiManeuverDirection_Straight, 0.5f, 0x100, 2},
        {aiMissionActionType_UpsideDownDive, aiManeuverDirection_Straight, 0.0f, 0x100, 1},
        {aiMissionActionType_Climb, aiManeuverDirection_Straight, -0.5f, 0x1C0, 2},
        {aiMissionActionType_None, aiManeuverDirection_Left, 0.0f, 0xffffffff, 1},
        {aiMissionActionType_Roll, aiManeuverDirection_Left, 0.0f, 0, 0},
    };
    for (const auto& c : cases)
    {
        aiMissionAction* action = actions.Add("X", c.type, c.direction);
        // Set before the choice, because the elevator of the first grade takes part in choosing
        // the grade.
        action->Grades[0].Elevator = c.firstElevator;
        const aiMissionActionSequenceList list = {Sequence(true, 1, {action})};
        aiActionSequenceFollower follower;
        follower.Reset();
        const aiActionSequenceChoice choice = follower.ChooseNext(list, c.status, 1000.0f);
        EXPECT_EQ(choice.m_grade, c.grade) << k_aiMissionActionTypeNames[c.type] << " " << c.status;
        EXPECT_EQ(choice.m_direction, c.direction);
        // The type is remembered even in ordered sequences, ready for a later random draw.
        EXPECT_EQ(follower.m_lastType, c.type);
    }

    // Grade 3 of an action with two grades performs the second.
    aiMissionAction* turn = actions.Add("Turn", aiMissionActionType_Turn, aiManeuverDirection_Left);
    turn->Grades.push_back(Grade(140.0f));
    // An index past the end gives the last grade instead of failing, so the chosen grade may be
    // higher than the number of grades an action has.
    EXPECT_EQ(turn->GetGrade(3), &turn->Grades[1]);
    EXPECT_EQ(turn->GetGrade(0), &turn->Grades[0]);
    aiActionSequenceFollower follower;
    follower.Reset();
    aiActionQueue stack{};
    const aiMissionActionSequenceList list = {Sequence(true, 1, {turn})};
    // Status 0xC0 asks for grade 3, and the action has two, so the second one with speed 140 is
    // flown. The result is false because this first choice does not close the pass.
    EXPECT_FALSE(follower.Step(stack, Component(0xC0), list, 8, 1000.0f, 90.0f));
    ASSERT_EQ(stack.GetCount(), 1);
    EXPECT_EQ(stack.m_slots[0].As<aiAction_LevelTurn>().speed, 140.0f);
    // The name is found again from indices into the list.
    EXPECT_EQ(follower.m_nameSequence, 0);
    EXPECT_EQ(follower.m_nameAction, 0);
    EXPECT_STREQ(follower.GetActionName(list), "Turn");
}

// Performs each type once and looks at the raw queue slots. Only the first manoeuvre carries the
// entity to restore; the level-out that follows a roll has -1 there.
TEST(aiMissionAction, PerformPushesTheTypesManoeuvresOwnedByTheEntity)
{
    SeededRandom random(21);
    // Grades hold degrees and the queued actions hold radians, so 30 becomes about 0.5236.
    const float radians = 30.0f * 0.017453292f;
    const struct
    {
        aiMissionActionType type;
        float elevator;
        float angle;
        // Kinds of the expected slots in order; a 0 in second place means that only one manoeuvre
        // is pushed.
        int32_t kinds[2];
    } cases[] = {
        {aiMissionActionType_Turn, 0.0f, 30.0f, {aiActionType_LevelTurn, 0}},
        {aiMissionActionType_SidewaysDive, 0.0f, 30.0f, {aiActionType_SidewaysDive, 0}},
        {aiMissionActionType_UpsideDownDive, 0.0f, 30.0f, {aiActionType_UpsideDownDive, 0}},
        {aiMissionActionType_Climb, 0.0f, 30.0f, {aiActionType_Climb, 0}},
        {aiMissionActionType_Climb, -0.4f, 30.0f, {aiActionType_Dive, 0}},
        {aiMissionActionType_Roll, 0.0f, 0.0f, {aiActionType_Roll, 0}},
        {aiMissionActionType_Roll, 0.0f, 30.0f, {aiActionType_Roll, aiActionType_LevelOut}},
        {aiMissionActionType_Loop, 0.3f, 30.0f, {aiActionType_Loop, 0}},
        {aiMissionActionType_Immelmann, 0.3f, 30.0f, {aiActionType_Immelman, 0}},
        {aiMissionActionType_None, 0.0f, 30.0f, {aiActionType_LevelTurn, 0}},
    };
    for (const auto& c : cases)
    {
        aiMissionAction action;
        action.Type = c.type;
        // A speed of -1 means that none is given, so the 90 passed to Perform should appear in the
        // queue.
        action.Grades.push_back(Grade(-1.0f, c.elevator));
        action.Grades[0].Angle = c.angle;
        aiActionQueue stack{};
        action.Perform(stack, 0, aiManeuverDirection_Right, Component(), 12, 5000.0f, 90.0f);
        // Only a roll with an angle above 0 adds a level-out; with angle 0 the roll stands alone.
        const int32_t count = c.kinds[1] != 0 ? 2 : 1;
        ASSERT_EQ(stack.GetCount(), count) << k_aiMissionActionTypeNames[c.type];
        EXPECT_EQ(stack.m_slots[0].m_update, c.kinds[0]);
        EXPECT_EQ(stack.m_slots[0].m_destruct, 21);
        EXPECT_EQ(stack.m_slots[0].restoreEntity, 12);
        EXPECT_EQ(stack.m_slots[0].restoreFlagSet, 0);
        if (count == 2)
        {
            EXPECT_EQ(stack.m_slots[1].m_update, c.kinds[1]);
            EXPECT_EQ(stack.m_slots[1].m_destruct, 0);
            EXPECT_EQ(stack.m_slots[1].restoreEntity, -1);
            EXPECT_EQ(stack.m_slots[1].As<aiAction_LevelOut>().scale, 0.5f);
            EXPECT_EQ(stack.m_slots[1].As<aiAction_LevelOut>().speed, 90.0f);
        }
        // One view of the slot's parameters, valid only where the slot really holds a level turn.
        // The cases for other types read the slot through their own type.
        const aiAction_LevelTurn& turn = stack.m_slots[0].As<aiAction_LevelTurn>();
        switch (c.type)
        {
        case aiMissionActionType_Turn:
            // Speed -1: the caller's default speed.
            EXPECT_EQ(turn.speed, 90.0f);
            EXPECT_EQ(turn.pullTime, 2.0f);
            // A turn to the right banks to the negative side.
            EXPECT_EQ(turn.bankAngle, -radians);
            break;
        case aiMissionActionType_SidewaysDive:
            EXPECT_EQ(stack.m_slots[0].As<aiAction_SidewaysDive>().diveAngle, -radians);
            EXPECT_EQ(stack.m_slots[0].As<aiAction_SidewaysDive>().rudderStrength, 0.25f);
            break;
        case aiMissionActionType_Climb:
            // A climb with a negative elevator becomes a dive: the angle turns negative and -0.4
            // becomes a push of 0.4.
            if (c.elevator < 0.0f)
            {
                EXPECT_EQ(stack.m_slots[0].As<aiAction_Dive>().diveAngle, -radians);
                EXPECT_EQ(stack.m_slots[0].As<aiAction_Dive>().pushStrength, 0.4f);
            }
            else
            {
                EXPECT_EQ(stack.m_slots[0].As<aiAction_Climb>().climbAngle, radians);
            }
            break;
        // Without a type the entity still gets something to fly: a level turn with no bank and a
        // slight push, held for a random time between 0.5 and 1.5.
        case aiMissionActionType_None:
            EXPECT_EQ(turn.bankAngle, 0.0f);
            EXPECT_EQ(turn.pull, -0.1f);
            EXPECT_GE(turn.pullTime, 0.5f);
            EXPECT_LE(turn.pullTime, 1.5f);
            break;
        default:
            break;
        }
    }
}

// Each Perform draws its inputs anew around the grade's values. With 0.5 and a variance of 0.1 the
// elevator must stay within 0.4 to 0.6.
TEST(aiMissionAction, InputsVaryWithinTheirVariances)
{
    SeededRandom random(31);
    aiMissionAction action;
    action.Type = aiMissionActionType_Loop;
    aiMissionActionGrade grade = Grade(120.0f, 0.5f);
    grade.ElevatorVariance = 0.1f;
    action.Grades.push_back(grade);
    // Started at the wrong ends, so the first value drawn replaces both.
    float low = 1.0f;
    float high = 0.0f;
    for (int32_t i = 0; i < 2000; ++i)
    {
        aiActionQueue stack{};
        action.Perform(stack, 0, aiManeuverDirection_Straight, Component(), 1, 1000.0f, 90.0f);
        const float elevator = stack.m_slots[0].As<aiAction_Loop>().pull;
        low = std::min(low, elevator);
        high = std::max(high, elevator);
    }
    EXPECT_GE(low, 0.4f);
    EXPECT_LE(high, 0.6f);
    // The draws must also come close to both ends. The last 0.01 is a twentieth of the range,
    // which 2000 draws reach easily if they are spread evenly.
    EXPECT_LT(low, 0.41f);
    EXPECT_GT(high, 0.59f);

    // A duration that is not above 0 becomes 0.
    action.Type = aiMissionActionType_Turn;
    action.Grades[0].Duration = -3.0f;
    aiActionQueue stack{};
    action.Perform(stack, 0, aiManeuverDirection_Left, Component(), 1, 1000.0f, 90.0f);
    EXPECT_EQ(stack.m_slots[0].As<aiAction_LevelTurn>().pullTime, 0.0f);
}

// A dive may last only as long as the height above the type's minimum allows at the current speed.
// From 700 at speed 100 with a minimum of 500 this is (700 - 500) / 100 = 2, so a drawn 5 is cut
// to 2 while a shorter one is kept. Speed 0 skips the limit, and with it a division by zero.
TEST(aiMissionAction, DiveDurationsAreLimitedByTheHeightLeft)
{
    SeededRandom random(41);
    const struct
    {
        aiMissionActionType type;
        float duration;
        float altitude;
        float speed;
        float expected;
    } cases[] = {
        {aiMissionActionType_SidewaysDive, 5.0f, 400.0f, 50.0f, 2.0f},  // (400 - 300) / 50
        {aiMissionActionType_SidewaysDive, 1.0f, 400.0f, 50.0f, 1.0f},
        {aiMissionActionType_UpsideDownDive, 5.0f, 700.0f, 100.0f, 2.0f},
        // Below the minimum altitude the limit is negative: the set-up's smallest duration.
        {aiMissionActionType_UpsideDownDive, 5.0f, 400.0f, 100.0f, aiAction_MinimumTime},
        // At speed 0 the drawn duration stands.
        {aiMissionActionType_UpsideDownDive, 5.0f, 400.0f, 0.0f, 5.0f},
        {aiMissionActionType_UpsideDownDive, 5.0f, 500.0f, 0.0f, 5.0f},
        {aiMissionActionType_SidewaysDive, 3.0f, 1000.0f, 0.0f, 3.0f},
    };
    for (const auto& c : cases)
    {
        aiMissionAction action;
        action.Type = c.type;
        action.Grades.push_back(Grade(100.0f));
        action.Grades[0].Duration = c.duration;
        aiActionQueue stack{};
        action.Perform(stack, 0, aiManeuverDirection_Left, Component(0, c.speed), 1, c.altitude, 90.0f);
        ASSERT_EQ(stack.GetCount(), 1);
        const aiAction& slot = stack.m_slots[0];
        const bool sideways = c.type == aiMissionActionType_SidewaysDive;
        // The two dives keep their time and side in different parameter layouts, so the slot has
        // to be read as the type that was pushed.
        EXPECT_EQ(sideways ? slot.As<aiAction_SidewaysDive>().diveTime : slot.As<aiAction_UpsideDownDive>().diveTime,
                  c.expected)
            << k_aiMissionActionTypeNames[c.type] << " " << c.altitude << " " << c.speed;
        // Left takes side row 0.
        EXPECT_EQ(sideways ? slot.As<aiAction_SidewaysDive>().side : int32_t(slot.As<aiAction_UpsideDownDive>().side), 0);
    }
}

// A grade with Assisted 1 sets the flight flag, 0 clears it, and any other value leaves it alone
// by sending nothing.
TEST(aiMissionAction, AssistedPhysicsIsChangedThroughTheEntityModifyPipe)
{
    SeededRandom random(51);
    const struct
    {
        int32_t assisted;
        uint32_t command;
    } cases[] = {{0, 0x0EE00006}, {1, 0x0EE00007}, {2, 0}, {-1, 0}};
    for (const auto& c : cases)
    {
        aiMissionAction action;
        action.Type = aiMissionActionType_Turn;
        action.Grades.push_back(Grade(100.0f, 0.0f, c.assisted));
        TestPipe pipe;
        uint32_t written = 0;
        {
            // Declared after the pipe and closed before the pipe is read. The number of bytes has
            // to be fetched while the scope still exists.
            ivInvokeScope scope;
            scope.Bind(ivInvokeTarget_EntityModify, pipe.Block());
            aiActionQueue stack{};
            action.Perform(stack, 0, aiManeuverDirection_Left, Component(), 33, 1000.0f, 90.0f);
            written = scope.GetBytesWritten(ivInvokeTarget_EntityModify);
        }
        if (c.command == 0)
        {
            EXPECT_EQ(written, 0u) << c.assisted;
            continue;
        }
        // Header {command, size, -} then the entity and the 16-bit flags.
        ASSERT_EQ(written, 18u) << c.assisted;
        uint32_t command = 0;
        int32_t entity = 0;
        uint16_t bits = 0;
        // Copied out byte by byte, since the buffer is plain bytes and need not be aligned for
        // these types.
        std::memcpy(&command, pipe.pipe.buffer + 4, 4);
        std::memcpy(&entity, pipe.pipe.buffer + 16, 4);
        std::memcpy(&bits, pipe.pipe.buffer + 20, 2);
        EXPECT_EQ(command, c.command);
        EXPECT_EQ(command, c.assisted == 0 ? uint32_t(aiEntityModify::Id_ClearFlightFlags)
                                           : uint32_t(aiEntityModify::Id_SetFlightFlags));
        EXPECT_EQ(entity, 33);
        EXPECT_EQ(bits, 0x40);
    }
}

// Perform must refuse quietly: an action without grades is logged by name and pushes nothing, and
// a full queue keeps what it already has.
TEST(aiMissionAction, ActionsWithoutGradesOrRoomAreRefused)
{
    SeededRandom random(61);
    aiMissionAction empty;
    empty.Name = crString("Nothing");
    empty.Type = aiMissionActionType_Roll;
    EXPECT_EQ(empty.GetGrade(0), nullptr);
    aiActionQueue stack{};
    {
        twLogCapture log;
        empty.Perform(stack, 2, aiManeuverDirection_Left, Component(), 1, 1000.0f, 90.0f);
        EXPECT_TRUE(stack.IsEmpty());
        EXPECT_NE(log.Text().find("Nothing"), std::string::npos);
    }

    // A roll with a positive angle on a queue with one free slot keeps the roll and drops the level-out.
    aiMissionAction roll;
    roll.Type = aiMissionActionType_Roll;
    roll.Grades.push_back(Grade(100.0f));
    // Fills three of the four slots with empty actions.
    for (int32_t i = 0; i < 3; ++i)
        aiActionQueue_Push(stack);
    twLogCapture log;
    roll.Perform(stack, 0, aiManeuverDirection_Left, Component(), 1, 1000.0f, 90.0f);
    EXPECT_EQ(stack.GetCount(), 4);
    EXPECT_EQ(stack.m_slots[3].m_update, aiActionType_Roll);
    // Now there is no free slot at all, so even the roll is dropped and the count stays at 4.
    roll.Perform(stack, 0, aiManeuverDirection_Left, Component(), 1, 1000.0f, 90.0f);
    EXPECT_EQ(stack.GetCount(), 4);
    EXPECT_NE(log.Text().find("full"), std::string::npos);
}

// A list passes when each of its sequences has actions, none of them is null and each has at least
// one grade. A list without sequences passes too, but a sequence without actions fails.
TEST(aiMissionActionSequence, ListsAreCheckedBeforeUse)
{
    Actions actions;
    aiMissionAction* good = actions.Add("Good", aiMissionActionType_Turn);
    aiMissionAction* gradeless = actions.Add("Gradeless", aiMissionActionType_Loop);
    // Add always gives an action one grade, so it has to be taken away to build the faulty entry.
    gradeless->Grades.clear();
    {
        twLogCapture log;
        EXPECT_TRUE(aiMissionActionSequence_ValidateList({Sequence(true, 1, {good}), Sequence(false, 2, {good})}, "Ace"));
        EXPECT_TRUE(aiMissionActionSequence_ValidateList({}, "Ace"));
        // Lists that pass must not write anything to the log.
        EXPECT_EQ(log.Text(), "");
    }
    const struct
    {
        aiMissionActionSequenceList list;
        const char* message;
    } cases[] = {
        {{Sequence(true, 1, {good}), Sequence(true, 1, {})}, "The action count of Ace is 0."},
        {{Sequence(false, 1, {good, nullptr})},
         "The logic properties of Ace contains a NULL manoeuvre in it's evasion reaction action sequences"},
        {{Sequence(false, 1, {gradeless})}, "Gradeless"},
    };
    for (const auto& c : cases)
    {
        twLogCapture log;
        EXPECT_FALSE(aiMissionActionSequence_ValidateList(c.list, "Ace")) << c.message;
        // The message names the owner for list errors and the action itself when its grades are
        // the problem.
        EXPECT_NE(log.Text().find(c.message), std::string::npos) << log.Text();
    }
}

// Runs the same walk on this thread and on a second one and compares every value. State shared
// between threads or drawn from elsewhere would make the two differ.
TEST(aiActionSequenceFollower, ResultsDependOnlyOnTheCurrentGeneratorNotTheThread)
{
    Actions actions;
    aiMissionAction* a = actions.Add("A", aiMissionActionType_Turn, aiManeuverDirection_Random);
    aiMissionAction* b = actions.Add("B", aiMissionActionType_SidewaysDive, aiManeuverDirection_Random);
    // The variances make Perform draw numbers as well, so the trace depends on the whole sequence
    // of draws and not just on the chosen actions.
    a->Grades[0].DurationVariance = 1.0f;
    b->Grades[0].AileronVariance = 0.2f;
    const aiMissionActionSequenceList list = {Sequence(false, 4, {a, b}), Sequence(true, 1, {b, a})};
    auto run = [&list]() {
        // Seeded inside the lambda because the current generator is set per thread; each run has
        // to install its own.
        SeededRandom random(777);
        aiActionSequenceFollower follower;
        follower.Reset();
        std::vector<float> trace;
        for (int32_t i = 0; i < 40; ++i)
        {
            // Starts zeroed each time, so parameter words that a manoeuvre does not write are
            // equal in both runs.
            aiActionQueue stack{};
            trace.push_back(follower.Step(stack, Component(0xC0), list, 2, 800.0f, 90.0f) ? 1.0f : 0.0f);
            for (int32_t word = 0; word < 8; ++word)
                trace.push_back(reinterpret_cast<const float*>(stack.m_slots[0].m_parameters)[word]);
        }
        return trace;
    };
    const std::vector<float> here = run();
    std::vector<float> there;
    std::thread worker([&]() { there = run(); });
    // The worker writes to a variable of this thread, so it must have ended before the comparison
    // reads it.
    worker.join();
    EXPECT_EQ(here, there);
}

// The table behind grade choice and dive limits. Types without a height limit use -FLT_MAX, which
// no altitude can be below. Values outside the types, 8 and -1, give an all-zero entry instead of
// reading past the table.
TEST(aiMissionAction, TypeTraits)
{
    const struct
    {
        int32_t type;
        uint32_t mask;
        uint32_t flag;
        float altitude;
    } cases[] = {
        {aiMissionActionType_None, 0, 0, -FLT_MAX},        {aiMissionActionType_Turn, 0xC0, 1, -FLT_MAX},
        {aiMissionActionType_Roll, 0xC0, 1, -FLT_MAX},     {aiMissionActionType_SidewaysDive, 0, 0, 300.0f},
        {aiMissionActionType_UpsideDownDive, 0x100, 1, 500.0f}, {aiMissionActionType_Climb, 0x100, 1, -FLT_MAX},
        {aiMissionActionType_Loop, 0x100, 1, -FLT_MAX},    {aiMissionActionType_Immelmann, 0x100, 1, -FLT_MAX},
        {8, 0, 0, 0.0f},                                   {-1, 0, 0, 0.0f},
    };
    for (const auto& c : cases)
    {
        const aiMissionActionTypeTraits traits = aiMissionActionType_GetTraits(c.type);
        EXPECT_EQ(traits.gradeMask, c.mask) << c.type;
        EXPECT_EQ(traits.flag, c.flag) << c.type;
        EXPECT_EQ(traits.minimumAltitude, c.altitude) << c.type;
    }
}

// The sign that stands for a side differs between manoeuvres: left is 1 for a roll, -0.5 for the
// half roll of an Immelmann, and a positive bank for a turn. Dives use a row number instead, 0 for
// left and 1 for right. Straight gives a turn no bank.
TEST(aiMissionAction, SidesReachTheActionsAsBefore)
{
    SeededRandom random(61);
    const struct
    {
        aiMissionActionType type;
        int32_t direction;
        float expected; // roll direction, half-roll command or side row
    } cases[] = {
        {aiMissionActionType_Roll, aiManeuverDirection_Left, 1.0f},
        {aiMissionActionType_Roll, aiManeuverDirection_Right, -1.0f},
        {aiMissionActionType_Immelmann, aiManeuverDirection_Left, -0.5f},
        {aiMissionActionType_Immelmann, aiManeuverDirection_Right, 0.5f},
        {aiMissionActionType_SidewaysDive, aiManeuverDirection_Left, 0.0f},
        {aiMissionActionType_SidewaysDive, aiManeuverDirection_Right, 1.0f},
        {aiMissionActionType_UpsideDownDive, aiManeuverDirection_Right, 1.0f},
        {aiMissionActionType_Turn, aiManeuverDirection_Left, 30.0f * 0.017453292f},
        {aiMissionActionType_Turn, aiManeuverDirection_Straight, 0.0f},
    };
    for (const auto& c : cases)
    {
        aiMissionAction action;
        action.Type = c.type;
        action.Grades.push_back(Grade(100.0f, 0.3f));
        aiActionQueue queue{};
        // Altitude 5000 leaves plenty of height, so only the direction shapes the value being
        // read.
        action.Perform(queue, 0, c.direction, Component(), 1, 5000.0f, 90.0f);
        ASSERT_FALSE(queue.IsEmpty());
        const aiAction& slot = queue.m_slots[0];
        float value = 0.0f;
        // Each manoeuvre keeps its side in a field of its own, so the slot must be read as the
        // type that was pushed. The default serves the turn rows.
        switch (c.type)
        {
        case aiMissionActionType_Roll:
            value = slot.As<aiAction_Roll>().direction;
            break;
        case aiMissionActionType_Immelmann:
            value = slot.As<aiAction_Immelman>().halfRoll;
            break;
        case aiMissionActionType_SidewaysDive:
            value = float(slot.As<aiAction_SidewaysDive>().side);
            break;
        case aiMissionActionType_UpsideDownDive:
            value = float(slot.As<aiAction_UpsideDownDive>().side);
            break;
        default:
            value = slot.As<aiAction_LevelTurn>().bankAngle;
            break;
        }
        EXPECT_FLOAT_EQ(value, c.expected) << k_aiMissionActionTypeNames[c.type] << " " << c.direction;
    }
}
