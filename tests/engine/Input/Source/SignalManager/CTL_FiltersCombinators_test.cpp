/*
 * Tests the filters, which change a value in place, and the combinators, which merge the values of
 * several sources into one input. A combinator works in frames: BeginUpdate, a SetValue for each
 * source that has something to send, then EndUpdate, after which GetValue and GetChange hold the
 * result. ExpectFilter and RunCombinator run the tables of cases through these steps. The
 * repeating input also depends on time, so its test replaces the clock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "Input/SignalManager/CTL_InputCombinators.h"
#include "Input/SignalManager/CTL_InputFilter.h"

namespace
{
struct FilterCase
{
    float parameter;
    float in;
    float out;
};

// Runs one value through the filter. The change is an arbitrary number that the filter must hand
// back untouched, so it can be compared exactly.
void ExpectFilter(ctlInputFilter& filter, const FilterCase& c)
{
    filter.SetParameter(c.parameter);
    float value = c.in;
    float change = 0.375f;
    filter.Apply(value, change);
    EXPECT_FLOAT_EQ(value, c.out) << "t " << c.parameter << " in " << c.in;
    EXPECT_EQ(change, 0.375f) << "the change passes unchanged";
}

TEST(ctlInputFilter, DeadZone)
{
    // Up to and including the parameter the result is 0, and the rest is stretched to reach 1
    // again: with 0.2, an input of 0.6 gives (0.6 - 0.2) / (1 - 0.2) = 0.5. The sign is kept.
    const FilterCase cases[] = {
        {0.2f, 0.2f, 0.0f},  {0.2f, -0.2f, 0.0f}, {0.2f, 0.6f, 0.5f}, {0.2f, -0.6f, -0.5f}, {0.2f, 1.0f, 1.0f},
        {0.2f, -1.0f, -1.0f}, {0.2f, 0.0f, 0.0f}, {0.2f, 0.1f, 0.0f}, {0.0f, 0.3f, 0.3f},   {0.5f, 0.75f, 0.5f},
        // A zone of 1 or more has nothing to stretch into: it saturates instead of dividing by 0.
        {1.0f, 1.0f, 0.0f},  {1.0f, 1.5f, 1.0f},  {1.0f, -1.5f, -1.0f}, {1.5f, 1.2f, 0.0f}, {1.5f, 2.0f, 1.0f},
        {2.0f, -3.0f, -1.0f},
    };
    for (const FilterCase& c : cases)
    {
        ctlDeadZone filter;
        ExpectFilter(filter, c);
    }
}

TEST(ctlInputFilter, LiveZone)
{
    // Beyond the zone the result is the sign alone, 1 or -1, however far out the value is. Exactly
    // on the edge still counts as inside.
    const FilterCase cases[] = {
        {0.5f, 0.5f, 0.0f},  {0.5f, 0.51f, 1.0f}, {0.5f, -0.7f, -1.0f}, {0.5f, -0.5f, 0.0f},
        {0.5f, 0.0f, 0.0f},  {0.0f, 0.01f, 1.0f}, {0.5f, 3.0f, 1.0f},
    };
    for (const FilterCase& c : cases)
    {
        ctlLiveZone filter;
        ExpectFilter(filter, c);
    }
}

TEST(ctlInputFilter, NanPassesThroughTheZones)
{
    // A NaN fails every ordered comparison, so zone checks could easily turn it into 0 or 1. Both
    // filters have to pass it on.
    for (ctlInputFilter* filter : std::initializer_list<ctlInputFilter*>{new ctlDeadZone(0.2f), new ctlLiveZone(0.2f)})
    {
        float value = std::numeric_limits<float>::quiet_NaN();
        float change = 0.0f;
        filter->Apply(value, change);
        EXPECT_TRUE(std::isnan(value));
        delete filter;
    }
}

// Each row feeds one fresh filter a sequence and lists its outputs.
TEST(ctlInputFilter, SmartDeadZoneLearnsTheRestValue)
{
    struct Case
    {
        float parameter;
        std::vector<float> in;
        std::vector<float> out;
    };
    // In the first row 0.05 is taken as the rest value from the first call on and reads 0, while
    // 0.3 is too large and passes. The new small value 0.06 passes once and reads 0 when it comes
    // again. The results depend on earlier calls, so the order within a row matters.
    const Case cases[] = {
        {0.1f, {0.05f, 0.05f, 0.05f, 0.3f, 0.06f, 0.06f}, {0, 0, 0, 0.3f, 0.06f, 0}},
        // Too large to learn, ever.
        {0.1f, {0.2f, 0.2f, 0.2f}, {0.2f, 0.2f, 0.2f}},
        // Exactly the parameter is not below it.
        {0.1f, {0.1f, 0.1f}, {0.1f, 0.1f}},
        // Negative drift is learnt by magnitude; an old rest value reads as 0 again.
        {0.1f, {-0.04f, 0.5f, -0.04f, 0.5f}, {0, 0.5f, 0, 0.5f}},
        // A value equal to the one two calls back is learnt.
        {0.1f, {0.02f, 0.07f, 0.02f}, {0, 0.07f, 0}},
    };
    for (const Case& c : cases)
    {
        ctlSmartDeadZone filter(c.parameter);
        ASSERT_EQ(c.in.size(), c.out.size());
        for (size_t i = 0; i < c.in.size(); ++i)
        {
            float value = c.in[i];
            float change = 0.0f;
            filter.Apply(value, change);
            EXPECT_FLOAT_EQ(value, c.out[i]) << "step " << i;
        }
    }
}

// One frame of a combinator: the values its sources send (value, change, source position).
struct Input
{
    float value;
    float change;
    int32_t position;
};
// The order is the order of arrival. An empty frame is one in which no source sent anything.
typedef std::vector<Input> Frame;

struct CombinatorCase
{
    const char* what;
    std::vector<Frame> frames;
    std::vector<float> values;  // after each frame
};

// Takes a function that makes the input, not an input, because every case has to start from a
// fresh one. Frames within a case share it, which is what shows whether a value is kept or reset.
void RunCombinator(const std::function<ctlSingleInput*()>& make, const std::vector<CombinatorCase>& cases)
{
    for (const CombinatorCase& c : cases)
    {
        std::unique_ptr<ctlSingleInput> input(make());
        ASSERT_EQ(c.frames.size(), c.values.size()) << c.what;
        float previous = input->GetValue();
        for (size_t f = 0; f < c.frames.size(); ++f)
        {
            input->BeginUpdate();
            for (const Input& in : c.frames[f])
                input->SetValue(in.value, in.change, in.position);
            input->EndUpdate();
            EXPECT_FLOAT_EQ(input->GetValue(), c.values[f]) << c.what << " frame " << f;
            // The change must be the difference between the combinator's own results, whatever
            // changes the sources sent. In the first case of Single they send 0.3 and 0, but the
            // value goes from 0 to 0.7 and so does the change.
            EXPECT_FLOAT_EQ(input->GetChange(), c.values[f] - previous) << c.what << " frame " << f;
            previous = input->GetValue();
        }
    }
}

TEST(ctlCombinator, Single)
{
    // The plain input has no reset: it keeps its value through empty frames, while the combinators
    // below fall back to their empty result.
    RunCombinator([] { return new ctlSingleInput(); },
                  {{"last value wins", {{{0.3f, 0.3f, 0}, {0.7f, 0, 1}}}, {0.7f}},
                   {"nothing received keeps the value", {{{0.4f, 0.4f, 0}}, {}, {}}, {0.4f, 0.4f, 0.4f}}});
}

TEST(ctlCombinator, Or)
{
    // The result is 1 and not the value that caused it, so -0.2 gives 1 as well. A NaN differs
    // from 0 and therefore counts as pressed.
    RunCombinator([] { return new ctlOrInputs(); },
                  {{"any non-zero", {{{0, 0, 0}, {-0.2f, 0, 1}}}, {1}},
                   {"all zero", {{{0, 0, 0}, {0, 0, 1}}}, {0}},
                   {"resets each frame", {{{1, 1, 0}}, {}}, {1, 0}},
                   {"nan is not zero", {{{std::numeric_limits<float>::quiet_NaN(), 0, 0}}}, {1}}});
}

TEST(ctlCombinator, Add)
{
    RunCombinator([] { return new ctlAddInputs(); },
                  {{"clamped above", {{{0.8f, 0, 0}, {0.7f, 0, 1}}}, {1}},
                   {"clamped below", {{{-0.8f, 0, 0}, {-0.7f, 0, 1}}}, {-1}},
                   {"opposites cancel", {{{0.5f, 0, 0}, {-0.25f, 0, 1}}}, {0.25f}},
                   {"resets each frame", {{{0.5f, 0, 0}}, {}}, {0.5f, 0}}});
}

TEST(ctlCombinator, And)
{
    // Any non-zero value counts as on, even 0.2 or -1. A frame without values gives 0, although no
    // value was zero.
    RunCombinator([] { return new ctlAndInputs(); },
                  {{"nothing received", {{}}, {0}},
                   {"all non-zero", {{{0.2f, 0, 0}, {-1, 0, 1}}}, {1}},
                   {"one zero", {{{1, 0, 0}, {0, 0, 1}}}, {0}},
                   {"one value", {{{0.5f, 0, 0}}, {}}, {1, 0}}});
}

TEST(ctlCombinator, DigitalAnd)
{
    // Differs from ctlAndInputs in two ways: only exactly 1 counts as on, so 0.99 and 1.5 both
    // give 0, and a frame without values gives 1.
    RunCombinator([] { return new ctlDigitalAndInputs(); },
                  {{"nothing received", {{}}, {1}},
                   {"both exactly one", {{{1, 0, 0}, {1, 0, 1}}}, {1}},
                   {"one below one", {{{1, 0, 0}, {0.99f, 0, 1}}}, {0}},
                   {"above one", {{{1.5f, 0, 0}}}, {0}}});
}

TEST(ctlCombinator, Negative)
{
    // The sum may leave the range of -1 to 1, unlike with ctlAddInputs: 0.8 + 0.7 gives -1.5.
    RunCombinator([] { return new ctlNegativeInput(); },
                  {{"negated sum, not clamped", {{{0.8f, 0, 0}, {0.7f, 0, 1}}}, {-1.5f}},
                   {"negative in, positive out", {{{-0.25f, 0, 0}}}, {0.25f}},
                   {"resets each frame", {{{0.5f, 0, 0}}, {}}, {-0.5f, 0}}});
}

TEST(ctlCombinator, Saturate)
{
    // Limits to the range 0 to 1, so negative values are lost. Values are not summed; a later one
    // replaces the earlier.
    RunCombinator([] { return new ctlSaturateInput(); },
                  {{"negative", {{{-0.4f, 0, 0}}}, {0}},
                   {"above one", {{{1.7f, 0, 0}}}, {1}},
                   {"last value wins", {{{0.9f, 0, 0}, {0.3f, 0, 1}}}, {0.3f}},
                   {"resets each frame", {{{0.5f, 0, 0}}, {}}, {0.5f, 0}}});
}

TEST(ctlCombinator, DependentDeadZone)
{
    // The result is the value at position 0, unstretched, if position 0 or 1 lies outside the
    // zone, and otherwise 0. So 0.2 passes because position 1 has 0.5. As either may arrive first,
    // the decision has to wait until both are in.
    RunCombinator([] { return new ctlDependentDeadZone(0.25f); },
                  {{"second outside", {{{0.2f, 0, 0}, {0.5f, 0, 1}}}, {0.2f}},
                   {"both inside", {{{0.2f, 0, 0}, {0.1f, 0, 1}}}, {0}},
                   {"first outside", {{{-0.3f, 0, 0}, {0, 0, 1}}}, {-0.3f}},
                   {"on the edge is inside", {{{0.25f, 0, 0}, {-0.25f, 0, 1}}}, {0}},
                   {"other positions ignored", {{{0.1f, 0, 0}, {0.9f, 0, 2}}}, {0}},
                   {"order of arrival does not matter", {{{0.5f, 0, 1}, {0.1f, 0, 0}}}, {0.1f}}});
}

TEST(ctlCombinator, PairSignAlternatesByArrival)
{
    // Only the first arrival is subtracted: 1 then 0.25 gives -0.75, and three ones give -1 + 1 +
    // 1 = 1. A single value comes out negated.
    RunCombinator([] { return new ctlPairInputs(); },
                  {{"first subtracted", {{{1, 0, 0}, {0.25f, 0, 1}}}, {-0.75f}},
                   {"positions do not matter", {{{1, 0, 1}, {0.25f, 0, 0}}}, {-0.75f}},
                   {"one value", {{{0.5f, 0, 0}}}, {-0.5f}},
                   // After the first value every later one takes the other sign.
                   {"three values", {{{1, 0, 0}, {1, 0, 1}, {1, 0, 1}}}, {1}}});
    RunCombinator(
        [] {
            ctlPairInputs* pair = new ctlPairInputs();
            // Turns the signs round: the first value is added and the later one subtracted, 1 -
            // 0.25 = 0.75.
            pair->SetOrder(false);
            return pair;
        },
        {{"first added", {{{1, 0, 0}, {0.25f, 0, 1}}}, {0.75f}}, {"both", {{{0.5f, 0, 0}, {0.5f, 0, 1}}}, {0}}});
}

// The repeating input reads the clock the test drives.
float s_now = 0.0f;
float TestClock()
{
    return s_now;
}

TEST(ctlCombinator, RepeatingFollowsTheClock)
{
    struct Step
    {
        float time;
        float source;   // the value the source sends (none when negative)
        float change;
        float out;
    };
    // The output is 1 just in the frame of a press or repeat and 0 between them, even while the
    // source stays at 1. The repeat at 0.331 puts the next one near 0.41, so 0.40 gives 0 and 0.42
    // gives 1. The new press at 0.71 waits the full 0.25 s again: 0.95 is too early, 0.97 is not.
    const std::vector<Step> steps = {
        {0.00f, 1, 1, 1},     // the press
        {0.05f, 1, 0, 0},     {0.20f, 1, 0, 0},  {0.249f, 1, 0, 0},
        {0.25f, 1, 0, 1},     // first repeat once 0.25 s have passed
        {0.30f, 1, 0, 0},     {0.329f, 1, 0, 0},
        {0.331f, 1, 0, 1},    // then every 0.08 s
        {0.40f, 1, 0, 0},     {0.42f, 1, 0, 1},
        {0.60f, 1, 0, 1},     // a long frame repeats once
        {0.61f, 0, -1, 0},    // released: 0 at once
        {0.70f, -1, 0, 0},    // nothing received
        {0.71f, 1, 1, 1},     // a new press
        {0.80f, 1, 0, 0},     {0.95f, 1, 0, 0},  {0.97f, 1, 0, 1},
    };
    // The clock is shared by all repeating inputs, so it is taken away again at the end, before
    // other tests run.
    ctlRepeatingInput::SetClock(&TestClock);
    ctlRepeatingInput input;
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const Step& step = steps[i];
        // Set before the frame begins, so that all three calls of the frame see the same time.
        s_now = step.time;
        input.BeginUpdate();
        if (step.source >= 0.0f)
            input.SetValue(step.source, step.change, 0);
        input.EndUpdate();
        // Compared exactly, as the result is a plain 0 or 1.
        EXPECT_EQ(input.GetValue(), step.out) << "step " << i << " at " << step.time;
    }
    ctlRepeatingInput::SetClock(nullptr);
}

TEST(ctlCombinator, ClassesCarryTheirDefaultNames)
{
    // The types have to be resolved before the loop asks for an object's type and its base
    // classes.
    dbTypeManager::Instance()->ResolveAll();
    const std::vector<std::pair<ctlSingleInput*, const char*>> cases = {
        {new ctlOrInputs(), "OrInputs"},           {new ctlAddInputs(), "AddInputs"},
        {new ctlAndInputs(), "AndInputs"},         {new ctlDigitalAndInputs(), "DigitalAndInputs"},
        {new ctlNegativeInput(), "NegativeInput"}, {new ctlPairInputs(), "PairInputs"},
        {new ctlRepeatingInput(), "RepeatingInput"}, {new ctlDependentDeadZone(), "DependentDeadZone"},
        {new ctlSaturateInput(), "SaturateInput"},
    };
    for (const auto& c : cases)
    {
        EXPECT_STREQ(c.first->GetName().c_str(), c.second);
        // Stops the test here, as the next line uses the type pointer.
        ASSERT_NE(c.first->GetObjectType(), nullptr) << c.second;
        EXPECT_TRUE(c.first->GetObjectType()->IsA(ctlSingleInput::GetStaticObjectType())) << c.second;
        delete c.first;
    }
}
}  // namespace
