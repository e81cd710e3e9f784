/*
 * Checks the manoeuvre stack's capacity and the blanking of pushed entries, the traits given for
 * each action type, and the adjustments that each set-up makes before storing its parameters. The
 * set-up test reuses a single entry, so its checks must stand between the call they cover and the
 * next one, which overwrites the kind. Random turns draw from a current generator that the test
 * swaps for its own seeded one.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "AI/AI_ManoeuvreStack.h"
#include "Utility/UTL_Random.h"

TEST(aiManoeuvreStack, PushesFourBlankEntriesThenRefuses)
{
    aiManoeuvreStack stack;
    EXPECT_TRUE(stack.IsEmpty());
    for (int32_t i = 0; i < aiManoeuvreStack_Capacity; ++i)
    {
        // Dirties the slot first, so the checks below prove that the push resets these fields
        // rather than finding them already blank.
        stack.m_entries[i].m_owner = 5;
        stack.m_entries[i].m_origin = 9;
        stack.m_entries[i].m_flags = 1;
        aiManoeuvre* entry = aiManoeuvreStack_Push(stack);
        ASSERT_EQ(entry, &stack.m_entries[i]);
        EXPECT_EQ(entry->m_origin, 0);
        EXPECT_EQ(entry->m_owner, -1);
        EXPECT_EQ(entry->m_flags, 0);
        // m_top is the index of the newest entry, not a count: 0 after the first push and 3 after
        // the fourth.
        EXPECT_EQ(stack.m_top, i);
    }
    EXPECT_EQ(aiManoeuvreStack_Push(stack), nullptr);
    // The refused push must leave the top where it was, still on the fourth entry.
    EXPECT_EQ(stack.m_top, 3);
    stack.Clear();
    EXPECT_TRUE(stack.IsEmpty());
}

TEST(aiManoeuvreStack, TypeTraits)
{
    // -FLT_MAX lets every finite altitude pass as high enough. The last two rows, 8 and -1, lie
    // outside the named types and expect zero throughout, including a minimum altitude of 0
    // instead of -FLT_MAX.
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

TEST(aiManoeuvreStack, SetUpsStoreTheirAdjustedParameters)
{
    aiManoeuvre entry;
    // Turns: heading change by direction, aileron negated.
    const struct
    {
        int32_t direction;
        float heading;
    } turns[] = {{aiManeuverDirection_Left, 0.5f}, {aiManeuverDirection_Right, -0.5f}, {aiManeuverDirection_Straight, 0.0f}};
    for (const auto& t : turns)
    {
        // Left keeps the 0.5 heading change, Right negates it and Straight drops it to 0, while
        // the aileron 0.25 becomes -0.25 whatever the direction.
        aiManoeuvre_SetTurn(entry, t.direction, 0.5f, 0.25f, 3.0f, 80.0f);
        EXPECT_EQ(entry.m_kind, aiManoeuvreKind_Turn);
        EXPECT_EQ(entry.m_parameters.turn.headingChange, t.heading);
        EXPECT_EQ(entry.m_parameters.turn.aileron, -0.25f);
        EXPECT_EQ(entry.m_parameters.turn.duration, 3.0f);
        EXPECT_EQ(entry.m_parameters.turn.speed, 80.0f);
    }
    // A random sign, drawn from the current generator: both come up.
    utlRandom random;
    // A fixed seed makes the draws repeat from run to run, so the check that both signs appear
    // cannot fail by chance.
    utlRandom_Seed(&random, 3);
    utlRandom* previous = utlRandom_SetCurrent(&random);
    bool seen[2] = {false, false};
    for (int32_t i = 0; i < 64; ++i)
    {
        aiManoeuvre_SetTurn(entry, aiManeuverDirection_Random, 0.5f, 0.0f, 1.0f, 1.0f);
        // Only the sign may vary; the size stays at 0.5 on every draw.
        ASSERT_EQ(std::abs(entry.m_parameters.turn.headingChange), 0.5f);
        seen[entry.m_parameters.turn.headingChange > 0.0f ? 1 : 0] = true;
    }
    // The seeded generator is a local of this test, so the earlier one has to be current again
    // before it goes out of scope.
    utlRandom_SetCurrent(previous);
    EXPECT_TRUE(seen[0] && seen[1]);

    // Dives: a flag for Left and a smallest duration.
    aiManoeuvre_SetSidewaysDive(entry, -0.3f, 90.0f, 0.5f, 0.2f, aiManeuverDirection_Left, -4.0f, 0.25f);
    EXPECT_EQ(entry.m_kind, aiManoeuvreKind_SidewaysDive);
    EXPECT_EQ(entry.m_parameters.dive.left, 1);
    // The duration of -4 is raised to the minimum, whereas the 2.0 passed to the upside-down dive
    // below is stored unchanged.
    EXPECT_EQ(entry.m_parameters.dive.duration, aiManoeuvre_MinimumDuration);
    aiManoeuvre_SetUpsideDownDive(entry, 0.0f, 90.0f, 0.5f, aiManeuverDirection_Right, 2.0f, 0.25f);
    EXPECT_EQ(entry.m_kind, aiManoeuvreKind_UpsideDownDive);
    EXPECT_EQ(entry.m_parameters.dive.left, 0);
    EXPECT_EQ(entry.m_parameters.dive.duration, 2.0f);

    // Climbs: the angle as a fraction of 45 degrees within [0.05, 1].
    const float degree = 0.017453292f;
    // 22.5 degrees over 45 gives 0.5; 90 gives 2, cut to 1; 0 and -10 both rise to the 0.05 floor.
    const struct
    {
        float angle;
        float fraction;
    } climbs[] = {{22.5f * degree, 0.5f}, {90.0f * degree, 1.0f}, {0.0f, 0.05f}, {-10.0f * degree, 0.05f}};
    for (const auto& c : climbs)
    {
        aiManoeuvre_SetClimb(entry, c.angle, 2.0f, 0.25f, 70.0f);
        EXPECT_EQ(entry.m_kind, aiManoeuvreKind_Climb);
        // A tolerance is needed because the degree constant is rounded and the fraction comes from
        // a division.
        EXPECT_NEAR(entry.m_parameters.climb.fraction, c.fraction, 1e-6f);
    }
    aiManoeuvre_SetDescendingClimb(entry, -0.2f, 70.0f, 0.0f, 0.25f, 0.4f);
    EXPECT_EQ(entry.m_kind, aiManoeuvreKind_DescendingClimb);
    EXPECT_EQ(entry.m_parameters.descendingClimb.duration, aiManoeuvre_MinimumDuration);
    EXPECT_EQ(entry.m_parameters.descendingClimb.elevator, 0.4f);

    // Rolls: a sign for the side and a full turn added.
    aiManoeuvre_SetRoll(entry, 1.0f, 0.1f, aiManeuverDirection_Left, 60.0f, 0.5f);
    EXPECT_EQ(entry.m_kind, aiManoeuvreKind_Roll);
    EXPECT_EQ(entry.m_parameters.roll.sign, 1.0f);
    // The 0.5 angle is stored as about 6.783, a whole turn of 6.283 further on.
    EXPECT_FLOAT_EQ(entry.m_parameters.roll.angle, 0.5f + 6.2831853f);
    aiManoeuvre_SetRoll(entry, 1.0f, 0.1f, aiManeuverDirection_Random, 60.0f, 0.5f);
    // Random is expected to give -1 from one call without seeding, so a roll treats it as not
    // Left, unlike a turn, which draws a sign.
    EXPECT_EQ(entry.m_parameters.roll.sign, -1.0f);

    // Immelmanns: the aileron negated for Left.
    aiManoeuvre_SetImmelmann(entry, 0.5f, 0.7f, 60.0f, aiManeuverDirection_Left, 0.25f);
    EXPECT_EQ(entry.m_kind, aiManoeuvreKind_Immelmann);
    // Here the aileron's sign depends on the side, whereas a turn negates it for every direction.
    EXPECT_EQ(entry.m_parameters.immelmann.aileron, -0.5f);
    aiManoeuvre_SetImmelmann(entry, 0.5f, 0.7f, 60.0f, aiManeuverDirection_Right, 0.25f);
    EXPECT_EQ(entry.m_parameters.immelmann.aileron, 0.5f);

    aiManoeuvre_SetLoop(entry, 60.0f, 0.7f, 0.25f);
    EXPECT_EQ(entry.m_kind, aiManoeuvreKind_Loop);
    EXPECT_EQ(entry.m_parameters.loop.elevator, 0.7f);
    aiManoeuvre_SetRollFollowUp(entry, 0.3f, 60.0f);
    EXPECT_EQ(entry.m_kind, aiManoeuvreKind_RollFollowUp);
    // The follow-up keeps the aileron's sign as passed.
    EXPECT_EQ(entry.m_parameters.rollFollowUp.aileron, 0.3f);
}
