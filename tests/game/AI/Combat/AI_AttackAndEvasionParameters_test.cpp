/*
 * Pins down the numbers behind attack patterns, evasion reactions and bank angles: default values,
 * directions by the clock, random choices, the damage reaction's timing and the sign of a bank.
 * Most tests run a table of cases through one function and name the failing row. Random functions
 * get a seeded generator or a fixed draw, so that a run can be repeated. The damage tests feed a
 * tracker step by step, since its answer depends on the health, excess and timer it keeps from
 * earlier updates.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "AI/Combat/AI_AttackPatternParameters.h"
#include "AI/Flight/AI_ControlAngles.h"
#include "AI/Combat/AI_EvasionReactionParameters.h"
#include "Debugging/CR_Debug.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"
#include "Utility/UTL_Random.h"

namespace
{
constexpr float k_pi = 3.14159265358979f;

// Scales a horizontal direction to length 1, so Unit(1, 2) is about (0.447, 0, 0.894). The two
// arguments must not both be 0, as the division would then give NaN.
maVector3D Unit(float x, float z)
{
    const float length = std::sqrt(x * x + z * z);
    return maVector3D(x / length, 0.0f, z / length);
}

// Compares component by component, so the tolerance applies to each axis and not to the distance.
// A tolerance of 0 demands equal values.
void ExpectNear(const maVector3D& actual, const maVector3D& expected, float tolerance, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}
} // namespace

// The floats can be compared exactly: they are stored constants, not results of arithmetic.
TEST(aiAttackPatternParameters, NewRecordsHoldTheirDefaults)
{
    const aiFiringBurstParameters burst;
    EXPECT_EQ(burst.DurationVsPlayer, 1.0f);
    EXPECT_EQ(burst.IntervalVsPlayer, 2.0f);
    EXPECT_EQ(burst.WarningIntervalVsPlayer, 0.25f);
    EXPECT_EQ(burst.DurationVsAI, 0.5f);
    EXPECT_EQ(burst.IntervalVsAI, 2.0f);
    EXPECT_EQ(burst.WarningIntervalVsAI, 0.0f);
    const aiDogfightOvershootParameters overshoot;
    EXPECT_EQ(overshoot.ChanceOfOvershoot, 1.0f);
    EXPECT_EQ(overshoot.Duration, 2.5f);
    EXPECT_EQ(overshoot.InFrontWeight, 0.5f);
    const aiRocketSalvoParameters salvo;
    EXPECT_EQ(salvo.CountVsPlayer, 1u);
    EXPECT_EQ(salvo.IntervalVsPlayer, 2.0f);
    EXPECT_EQ(salvo.CountVsAI, 1u);
    EXPECT_EQ(salvo.IntervalVsAI, 2.0f);
    const aiSpecialAttackMove move;
    EXPECT_EQ(move.Probability, 0.0f);
    EXPECT_EQ(move.ClockFaceFromTarget, 0.0f);
}

TEST(aiAttackPatternParameters, ClockFaceRowsAreTheOneToTwoDiagonals)
{
    // Row n is n o'clock seen from above, with +Z at 12 and +X at 3. The hours between the axes
    // are built from sides 1 and 2, so 2 o'clock lies 63.43 degrees off the nose, not 60.
    const maVector3D expected[12] = {Unit(0, 1),   Unit(1, 2),   Unit(2, 1),  Unit(1, 0),
                                     Unit(2, -1),  Unit(1, -2),  Unit(0, -1), Unit(-1, -2),
                                     Unit(-2, -1), Unit(-1, 0),  Unit(-2, 1), Unit(-1, 2)};
    for (int32_t hour = 0; hour < 12; ++hour)
    {
        // Starts from a value that no row expects, so a component left unwritten, y included,
        // fails the comparison.
        maVector3D direction(9.0f, 9.0f, 9.0f);
        EXPECT_EQ(aiClockFace_Direction(&direction, hour), &direction);
        ExpectNear(direction, expected[hour], 1e-6f, std::to_string(hour).c_str());
    }
    // 1 o'clock is 26.57 degrees off the nose, not 30.
    maVector3D one;
    // With x to the right and z ahead, atan2(x, z) measures the angle from the nose.
    aiClockFace_Direction(&one, 1);
    EXPECT_NEAR(std::atan2(one.x, one.z), std::atan(0.5f), 1e-6f);
}

// Googletest runs suites whose names end in DeathTest before the others. The second half installs
// a handler that returns, so the function goes on after its fatal error; the child process then
// reports the check through its exit code, 0 for a zero vector and 1 for anything else.
TEST(aiAttackPatternParametersDeathTest, HoursOutsideTheTableAreFatal)
{
    // The nearest hours on either side of the valid range 0 to 11.
    for (int32_t hour : {12, -1})
    {
        // The statement runs in a child process and the text is matched as a regular expression,
        // which is why the question marks are escaped.
        EXPECT_DEATH(
            {
                maVector3D direction;
                aiClockFace_Direction(&direction, hour);
            },
            "Very bad getting here, clockface hour of " + std::to_string(hour) + "!\\?\\?\\?");
    }
    // When the fatal path returns, the result is the zero vector.
    EXPECT_EXIT(
        {
            crDebug_SetFatalErrorHandler([](const char*, va_list, void*) {}, nullptr);
            maVector3D direction(1.0f, 2.0f, 3.0f);
            aiClockFace_Direction(&direction, 12);
            std::_Exit(direction.x == 0.0f && direction.y == 0.0f && direction.z == 0.0f ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(aiAttackPatternParameters, SpecialAttackPointsGoRoundTheTargetByTheClock)
{
    const maVector3D target(100.0f, 50.0f, -20.0f);
    aiSpecialAttackMove move;
    move.Distance = 200.0f;
    // Added to the target's height, so the expected y below is 50 - 30 = 20 whatever the hour or
    // the heading.
    move.RelativeAltitude = -30.0f;
    // Hours are limited to 0 to 12 and do not wrap: 15 ends at 12 o'clock, straight ahead, where
    // wrapping would give 3 o'clock and +X. Fractions count, so 1.5 lies 45 degrees off the nose.
    const struct
    {
        float hour;
        maVector3D direction;
    } cases[] = {
        {0.0f, maVector3D(0, 0, 1)},   {3.0f, maVector3D(1, 0, 0)},   {6.0f, maVector3D(0, 0, -1)},
        {9.0f, maVector3D(-1, 0, 0)},  {12.0f, maVector3D(0, 0, 1)},  {15.0f, maVector3D(0, 0, 1)},
        {-3.0f, maVector3D(0, 0, 1)},  {1.5f, Unit(1, 1)},
    };
    for (const auto& c : cases)
    {
        move.ClockFaceFromTarget = c.hour;
        // A climbing nose counts only by its horizontal part.
        const maVector3D point = aiSpecialAttackMove_GetPoint(move, target, maVector3D(0.0f, 3.0f, 5.0f));
        ExpectNear(point,
                   maVector3D(target.x + 200.0f * c.direction.x, 20.0f, target.z + 200.0f * c.direction.z), 2e-3f,
                   std::to_string(c.hour).c_str());
    }
    // The frame turns with the target: heading +X puts 3 o'clock at -Z.
    move.ClockFaceFromTarget = 3.0f;
    // With the nose along +X the right-hand side is -Z, so z becomes -20 - 200 = -220 while x
    // stays at 100.
    ExpectNear(aiSpecialAttackMove_GetPoint(move, target, maVector3D(1.0f, 0.0f, 0.0f)),
               maVector3D(100.0f, 20.0f, -220.0f), 2e-3f, "heading +X");
    // A vertical nose falls back to +X.
    move.ClockFaceFromTarget = 0.0f;
    // Hour 0 follows the substitute heading: x = 100 + 200 = 300. Without a fallback a vertical
    // nose has no horizontal direction to measure the clock from.
    ExpectNear(aiSpecialAttackMove_GetPoint(move, target, maVector3D(0.0f, -1.0f, 0.0f)),
               maVector3D(300.0f, 20.0f, -20.0f), 2e-3f, "vertical nose");
}

TEST(aiAttackPatternParameters, SpecialAttackMoveChoice)
{
    // Sets only the probabilities, since the choice is checked by index and the other fields keep
    // their defaults.
    auto moves = [](std::vector<float> probabilities) {
        aiSpecialAttackMoveList list;
        for (float p : probabilities)
        {
            aiSpecialAttackMove move;
            move.Probability = p;
            list.push_back(move);
        }
        return list;
    };
    // Two decisions are covered. The overall probability settles whether a special move is flown,
    // with -1 for none; the moves' own probabilities then settle which one, and the last move is
    // the fallback when none is taken. Values outside 0 to 1 act like the nearest limit: 2 is
    // certain and -1 is impossible.
    const struct
    {
        aiSpecialAttackMoveList list;
        float probability;
        int32_t expected;
    } cases[] = {
        {moves({0.0f, 0.0f}), 1.0f, 1},   // none taken: the last one
        {moves({0.0f, 0.0f}), 7.0f, 1},   // clamped to 1
        {moves({1.0f, 0.0f}), 1.0f, 0},
        {moves({2.0f, 0.0f, 0.0f}), 1.0f, 0},
        {moves({-1.0f, 1.0f, 0.0f}), 1.0f, 1},
        {moves({1.0f}), 0.0f, -1},         // no special move at all
        {moves({1.0f}), -2.0f, -1},
        {moves({}), 1.0f, -1},             // an empty list flies nothing
    };
    // One generator serves all the rows, so each expected index must hold whatever numbers come
    // up. The 50 repeats per row are there to expose a result that depends on the draw.
    utlRandom generator;
    utlRandom_Initialise(&generator, 42);
    for (const auto& c : cases)
        for (int32_t run = 0; run < 50; ++run)
            ASSERT_EQ(aiSpecialAttackMove_Choose(c.list, c.probability, &generator), c.expected) << c.probability;

    // Halves: both moves come up, from the given generator only.
    const aiSpecialAttackMoveList halves = moves({0.5f, 0.5f});
    int32_t counts[2] = {};
    // Two generators with the same seed must yield the same choices. If the function drew from
    // anything but the generator passed in, the two sequences could part.
    utlRandom a, b;
    utlRandom_Initialise(&a, 7);
    utlRandom_Initialise(&b, 7);
    for (int32_t run = 0; run < 200; ++run)
    {
        const int32_t chosen = aiSpecialAttackMove_Choose(halves, 1.0f, &a);
        ASSERT_EQ(chosen, aiSpecialAttackMove_Choose(halves, 1.0f, &b));
        ASSERT_TRUE(chosen == 0 || chosen == 1);
        ++counts[chosen];
    }
    // The limits are well under an even split of 100 each; they show that both moves occur, not
    // that the shares are exact.
    EXPECT_GT(counts[0], 50);
    EXPECT_GT(counts[1], 20);
}

TEST(aiAttackPatternParameters, OvershootChance)
{
    // The run overshoots when the draw is below the chance, and gets the full duration or 0. The
    // comparison is strict: at a chance of 0.25 a draw of 0.25 does not overshoot, and at a chance
    // of 0 not even a draw of 0 does. The draw 0.9999999 stands just under 1, so a chance of 1
    // covers it.
    aiDogfightOvershootParameters overshoot;
    for (float draw : {0.0f, 0.5f, 0.9999999f})
        EXPECT_EQ(overshoot.GetRunOvershoot(draw), 2.5f) << draw;
    overshoot.ChanceOfOvershoot = 0.0f;
    for (float draw : {0.0f, 0.5f, 0.9999999f})
        EXPECT_EQ(overshoot.GetRunOvershoot(draw), 0.0f) << draw;
    overshoot.ChanceOfOvershoot = 0.25f;
    EXPECT_EQ(overshoot.GetRunOvershoot(0.2f), 2.5f);
    EXPECT_EQ(overshoot.GetRunOvershoot(0.25f), 0.0f);
}

TEST(aiMaths, HorizontalNormalised)
{
    maVector3D r;
    // The height is dropped before the length is taken: sqrt(9 + 16) = 5 gives 0.6 and -0.8, and
    // the 100 has no influence.
    maVector3D::HorizontalNormalised(&r, maVector3D(3.0f, 100.0f, -4.0f));
    ExpectNear(r, maVector3D(0.6f, 0.0f, -0.8f), 1e-6f, "flattened");
    // Nothing horizontal is left, so the result is the exact zero vector and not a division by 0.
    maVector3D::HorizontalNormalised(&r, maVector3D(0.0f, -5.0f, 0.0f));
    ExpectNear(r, maVector3D(0.0f, 0.0f, 0.0f), 0.0f, "vertical");
}

// ---------------------------------------------------------------------------
// Evasion reactions

namespace
{
// Steps a tracker at dt through a list of hits (time, health fraction lost) until the end;
// the times (from the start) at which the damage reaction started.
std::vector<float> DamageTimeline(const aiDamageEvasionReactionParameters& parameters, float dt, float end,
                                  std::vector<std::pair<float, float>> hits)
{
    aiDamageReactionTracker tracker;
    // Must equal the starting health below, or the first update would take the difference for a
    // hit.
    tracker.Reset(1.0f);
    float health = 1.0f;
    std::vector<float> starts;
    // Rounded and not truncated, so that a quotient just under a whole number does not lose the
    // last step.
    const int32_t steps = int32_t(std::lround(end / dt));
    for (int32_t step = 1; step <= steps; ++step)
    {
        // Computed from the step number, so rounding errors do not add up. A hit belongs to the
        // step whose interval, start included and end excluded, contains it: with dt = 1/64 a hit
        // at 1.0 is applied at step 65 and at no other, and a hit at 0 at step 1.
        const float now = float(step) * dt;
        // Hits that landed since the previous step.
        for (const auto& hit : hits)
            if (hit.first < now && hit.first >= now - dt)
                health -= hit.second;
        if (tracker.Update(parameters, health, dt, false))
            starts.push_back(now);
    }
    return starts;
}
} // namespace

TEST(aiEvasionReactionParameters, NewRecordsHoldTheirDefaults)
{
    const aiSmokeEvasionReactionParameters smoke;
    EXPECT_TRUE(smoke.DoReact);
    EXPECT_TRUE(smoke.Maneuvers.empty());
    const aiDamageEvasionReactionParameters damage;
    // The largest finite float: no loss of health comes near it.
    EXPECT_EQ(damage.FractionToDamage, 3.4028235e38f);
    EXPECT_EQ(damage.TimeTakenToDamage, 0.0f);
    EXPECT_TRUE(damage.Maneuvers.empty());
    const aiEvasionReactionParameters reactions;
    EXPECT_TRUE(reactions.AceKillReaction.Maneuvers.empty());

    // The defaults never start a damage reaction, not even on a wreck.
    EXPECT_TRUE(DamageTimeline(damage, 0.125f, 10.0f, {{0.0f, 0.9f}, {1.0f, 0.09f}}).empty());
    // Gives the time a usable value and leaves the fraction at its default, to show that the
    // fraction alone is enough to prevent a reaction.
    aiDamageEvasionReactionParameters hugeFraction;
    hugeFraction.TimeTakenToDamage = 2.0f;
    EXPECT_TRUE(DamageTimeline(hugeFraction, 0.125f, 10.0f, {{0.0f, 0.9f}}).empty());
}

TEST(aiEvasionReactionParameters, DamageRateTimeline)
{
    aiDamageEvasionReactionParameters parameters;
    // A fraction of 0.2 over 2 s means that excess damage drains at 0.1 of full health per second.
    // The timer runs while excess remains, and the reaction starts when it reaches 2 s. Four hits
    // of 5 % give 4 * 0.5 = 2 s, the last half second ending at 3.5; three hits stop at 1.5 s and
    // start nothing.
    parameters.FractionToDamage = 0.2f;
    parameters.TimeTakenToDamage = 2.0f;
    // A power of two, so the step times and the window that assigns hits to steps are exact.
    const float dt = 1.0f / 64.0f;
    const struct
    {
        const char* what;
        std::vector<std::pair<float, float>> hits;
        std::vector<float> expected;
    } cases[] = {
        // The excess of a 30 % hit drains in 3 s: the reaction starts 2 s after the hit.
        {"30 %", {{0.0f, 0.3f}}, {2.0f}},
        {"30 % later", {{1.0f, 0.3f}}, {3.0f}},
        // 15 % drains in 1.5 s and starts nothing ...
        {"15 %", {{0.0f, 0.15f}}, {}},
        // ... but the timer keeps its 1.5 s: a second such hit starts it 0.5 s later.
        {"15 % twice", {{0.0f, 0.15f}, {5.0f, 0.15f}}, {5.5f}},
        // Separate small hits add up: each 5 % leaves 0.5 s of excess.
        {"5 % each second", {{0.0f, 0.05f}, {1.0f, 0.05f}, {2.0f, 0.05f}, {3.0f, 0.05f}}, {3.5f}},
        {"5 % three times", {{0.0f, 0.05f}, {1.0f, 0.05f}, {2.0f, 0.05f}}, {}},
    };
    for (const auto& c : cases)
    {
        const std::vector<float> starts = DamageTimeline(parameters, dt, 12.0f, c.hits);
        // The sizes must match before the loop indexes both lists. This also shows that a 30 %
        // hit, with 10 % not yet drained at the start, triggers no second reaction.
        ASSERT_EQ(starts.size(), c.expected.size()) << c.what;
        // A start can only be seen at the end of a step, hence a tolerance of one step plus some
        // rounding.
        for (size_t i = 0; i < starts.size(); ++i)
            EXPECT_NEAR(starts[i], c.expected[i], dt + 1e-5f) << c.what;
    }
}

TEST(aiEvasionReactionParameters, DamageTrackerWhileAReactionRuns)
{
    aiDamageEvasionReactionParameters parameters;
    parameters.FractionToDamage = 0.2f;
    parameters.TimeTakenToDamage = 2.0f;
    aiDamageReactionTracker tracker;
    tracker.Reset(1.0f);
    // A hit taken during another reaction is not judged, but the health is followed.
    EXPECT_FALSE(tracker.Update(parameters, 0.5f, 0.25f, true));
    // Following the health matters afterwards: with the old value of 1.0 kept, the next judged
    // update would see the lost half as a fresh hit.
    EXPECT_EQ(tracker.m_previousHealth, 0.5f);
    EXPECT_EQ(tracker.m_excess, 0.0f);
    EXPECT_EQ(tracker.m_timer, 0.0f);
    // Ten seconds at unchanged health, far longer than the 2 s a reaction needs, show that the
    // earlier hit left nothing behind.
    for (int32_t step = 0; step < 40; ++step)
        EXPECT_FALSE(tracker.Update(parameters, 0.5f, 0.25f, false));
    // A start returns excess and timer to 0.
    bool started = false;
    // The drop from 0.5 to 0.1 takes 4 s to drain, so the timer reaches 2 s after 8 steps of 0.25
    // s. The loop ends at the start itself, because a further update could change the fields
    // checked below.
    for (int32_t step = 0; step < 8 && !started; ++step)
        started = tracker.Update(parameters, 0.1f, 0.25f, false);
    EXPECT_TRUE(started);
    EXPECT_EQ(tracker.m_excess, 0.0f);
    EXPECT_EQ(tracker.m_timer, 0.0f);
}

TEST(aiEvasionReactionParameters, HealthOfTheDamageWord)
{
    // The health is a percentage in the seven bits from bit 12 up. The bits on either side must be
    // masked off: (70 << 12) | 0xFFF still gives 0.7, and bit 19 does not add to 127, which gives
    // 1.27 because there is no cap at 1.
    const struct
    {
        uint32_t word;
        float health;
    } cases[] = {
        {100u << 12, 1.0f}, {0u, 0.0f}, {(70u << 12) | 0xFFFu, 0.7f}, {(127u << 12) | (1u << 19), 1.27f},
        {0x400u | (55u << 12), 0.55f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(aiEvasionReaction_HealthOfDamageWord(c.word), c.health) << c.word;
}

// ---------------------------------------------------------------------------
// Bank angle and level directions

TEST(aiControlAngles, BankAngleAgainstTheHorizon)
{
    const maVector3D nose(0.0f, 0.0f, 1.0f);
    // Rolled about the nose so that the right wing (+X) points straight down: +pi/2.
    maQuaternion down;
    maQuaternion_FromRotationAboutAxis(&down, maRotationAboutAxis{-k_pi / 2.0f, nose});
    maVector3D right;
    maQuaternion_GetXAxis(&right, down);
    // Confirms the direction of the rotation first, so that the sign of the bank below is judged
    // against a wing known to point down.
    ASSERT_NEAR(right.y, -1.0f, 1e-5f);
    EXPECT_NEAR(aiControl_BankAngle(down), k_pi / 2.0f, 1e-5f);

    // The bank is the negative of the rotation about the nose, positive with the right wing low.
    // The 150 degree row needs the full range up to pi; an arcsine of the wing's slope would give
    // 30 degrees.
    const struct
    {
        const char* what;
        maRotationAboutAxis rotation;
        float expected;
    } cases[] = {
        {"level", {0.0f, nose}, 0.0f},
        {"right wing up", {k_pi / 2.0f, nose}, -k_pi / 2.0f},
        {"30 degrees right", {-k_pi / 6.0f, nose}, k_pi / 6.0f},
        {"150 degrees left", {5.0f * k_pi / 6.0f, nose}, -5.0f * k_pi / 6.0f},
        // Turning and climbing keep the wings level.
        {"heading west", {k_pi / 2.0f, maVector3D(0.0f, 1.0f, 0.0f)}, 0.0f},
        {"climbing", {-k_pi / 4.0f, maVector3D(1.0f, 0.0f, 0.0f)}, 0.0f},
    };
    for (const auto& c : cases)
    {
        maQuaternion q;
        maQuaternion_FromRotationAboutAxis(&q, c.rotation);
        EXPECT_NEAR(aiControl_BankAngle(q), c.expected, 1e-5f) << c.what;
    }
    // Upside down is +-pi.
    maQuaternion inverted;
    // Both signs describe the same attitude and rounding decides between them, so only the
    // magnitude is compared.
    maQuaternion_FromRotationAboutAxis(&inverted, maRotationAboutAxis{k_pi, nose});
    EXPECT_NEAR(std::fabs(aiControl_BankAngle(inverted)), k_pi, 1e-5f);
}

TEST(aiControlAngles, NoseStraightUpOrDownStaysFinite)
{
    const maVector3D right(1.0f, 0.0f, 0.0f);
    // With the nose vertical no level right direction exists to measure the bank from. Its value
    // is therefore left open, and only a finite number within -pi to pi is demanded.
    for (float pitch : {-k_pi / 2.0f, k_pi / 2.0f})
        for (float roll : {0.0f, 0.7f, -2.0f})
        {
            maQuaternion pitched, rolled, q;
            maQuaternion_FromRotationAboutAxis(&pitched, maRotationAboutAxis{pitch, right});
            maQuaternion_FromRotationAboutAxis(&rolled, maRotationAboutAxis{roll, maVector3D(0.0f, 0.0f, 1.0f)});
            maQuaternion_Multiply(&q, rolled, pitched);
            const float bank = aiControl_BankAngle(q);
            EXPECT_TRUE(std::isfinite(bank)) << pitch << " " << roll;
            EXPECT_LE(std::fabs(bank), k_pi + 1e-5f);
        }
    // The level right vector of a vertical nose is the nose itself.
    const maVector3D up(0.0f, 1.0f, 0.0f);
    ExpectNear(aiControl_LevelRight(up), up, 0.0f, "vertical nose");
    // The nose's height and length do not count: (0, 0.5, 2) gives the same unit vector as level
    // flight along +Z.
    ExpectNear(aiControl_LevelRight(maVector3D(0.0f, 0.5f, 2.0f)), maVector3D(1.0f, 0.0f, 0.0f), 1e-6f, "north");
    ExpectNear(aiControl_LevelRight(maVector3D(3.0f, 0.0f, 0.0f)), maVector3D(0.0f, 0.0f, -1.0f), 1e-6f, "east");
}
