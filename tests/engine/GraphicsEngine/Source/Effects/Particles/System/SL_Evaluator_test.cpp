/*
 * Checks slEvaluator, which turns a time into a value by its current method, against results
 * worked out by hand. Curve builds evaluators from lists of points, and the tests read back the
 * evaluated values, the stored points or the result of AddPoint. The method has to be set before
 * points go in, because an unset evaluator refuses them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Particles/System/SL_Evaluator.h"

namespace
{
struct slCurvePoint
{
    float time, value;
};

slEvaluator<float> Curve(int32_t method, std::vector<slCurvePoint> points)
{
    slEvaluator<float> curve = slEvaluator<float>::Unset();
    curve.SetMethod(method);
    // AddPoint's result is dropped, so a refused point just goes missing from the curve. It takes
    // the value first and the time second, the reverse of slCurvePoint.
    for (const slCurvePoint& p : points)
        curve.AddPoint(p.value, p.time);
    return curve;
}
}  // namespace

TEST(SlEvaluator, EvaluatesEachMethod)
{
    // Method 2 runs straight lines through the points and carries the end lines on: {0, 1}, {1, 3}
    // gives 5 at t = 2. Before the first point, or with one point alone, the line starts at (0,
    // 0), so {0.5, 4} gives 2 at 0.25 and 8 at 1. Method 1 takes the values as coefficients: 1 + 2
    // * 2 + 3 * 4 = 17.
    const struct
    {
        const char* what;
        slEvaluator<float> curve;
        float t, want;
    } cases[] = {
        {"keys at first point", Curve(2, {{0, 1}, {1, 3}}), 0.0f, 1.0f},
        {"keys halfway", Curve(2, {{0, 1}, {1, 3}}), 0.5f, 2.0f},
        {"keys at last point", Curve(2, {{0, 1}, {1, 3}}), 1.0f, 3.0f},
        {"keys extrapolated", Curve(2, {{0, 1}, {1, 3}}), 2.0f, 5.0f},
        {"before the first point from the origin", Curve(2, {{0.5f, 4}, {1, 6}}), 0.25f, 2.0f},
        {"one point, before it", Curve(2, {{0.5f, 4}}), 0.25f, 2.0f},
        {"one point, beyond it", Curve(2, {{0.5f, 4}}), 1.0f, 8.0f},
        {"polynomial 1 + 2t + 3t^2", Curve(1, {{0, 1}, {0, 2}, {0, 3}}), 2.0f, 17.0f},
        {"polynomial of one term", Curve(1, {{0, 4}}), 9.0f, 4.0f},
        {"constant", slEvaluator<float>::Constant(5.0f), 123.0f, 5.0f},
        {"unknown method reads data[0]", Curve(7, {{0, 6}, {1, 9}}), 0.5f, 6.0f},
        {"unset", slEvaluator<float>::Unset(), 1.0f, 0.0f},
        // Ends sharing a time take the end point's value instead of dividing by zero.
        {"single point at 0, t beyond", Curve(2, {{0, 4}}), 1.0f, 4.0f},
        {"first point at 0, t below", Curve(2, {{0, 4}, {1, 8}}), -1.0f, 4.0f},
        {"two points at one time, beyond", Curve(2, {{1, 2}, {1, 7}}), 3.0f, 7.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(c.curve.Evaluate(c.t), c.want) << c.what;
    EXPECT_EQ(slEvaluator<float>::Constant(5.0f).count, 1);
}

TEST(SlEvaluator, AddingPointsKeepsTimesInOrderAndAtMostEight)
{
    // The point at 0.2 follows one at 0.5 and is refused, not sorted in, so 0.8 lands at index 2.
    slEvaluator<float> curve = Curve(2, {{0, 1}, {0.5f, 2}, {0.2f, 3}, {0.8f, 4}});
    EXPECT_EQ(curve.count, 3);
    EXPECT_FLOAT_EQ(curve.time[2], 0.8f);
    EXPECT_FLOAT_EQ(curve.data[2], 4.0f);

    std::vector<slCurvePoint> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back({float(i), float(i * 10)});
    slEvaluator<float> full = Curve(2, ten);
    EXPECT_EQ(full.count, 8);
    // Time 100 is later than the last stored time, 7, so only the full array can cause this
    // refusal.
    EXPECT_FALSE(full.AddPoint(1, 100));

    slEvaluator<float> unset = Curve(-1, {{0, 1}, {1, 2}, {2, 3}});
    EXPECT_EQ(unset.count, 0);
    EXPECT_TRUE(unset.IsUnset());
    EXPECT_FLOAT_EQ(unset.Evaluate(1.0f), 0.0f);
    slEvaluator<float> cleared = Curve(2, {{0, 1}});
    // Going back to method -1 also empties the curve.
    cleared.SetMethod(-1);
    EXPECT_EQ(cleared.count, 0);
}

TEST(SlEvaluator, ThreeComponentsEvaluateApart)
{
    slEvaluator<maVector3D> colour;
    colour.Init();
    EXPECT_FALSE(colour.AddPoint(maVector3D(1, 1, 1), 0));  // unset refuses
    colour.SetMethod(2);
    EXPECT_TRUE(colour.AddPoint(maVector3D(0, 1, 2), 0));
    EXPECT_TRUE(colour.AddPoint(maVector3D(2, 1, 0), 1));
    // Time 0.5 is before the last point's 1. Had it been stored, the middle would read 5 and not
    // 1.
    EXPECT_FALSE(colour.AddPoint(maVector3D(5, 5, 5), 0.5f));
    const maVector3D v = colour.Evaluate(0.5f);
    EXPECT_FLOAT_EQ(v.x, 1.0f);
    EXPECT_FLOAT_EQ(v.y, 1.0f);
    EXPECT_FLOAT_EQ(v.z, 1.0f);
}
