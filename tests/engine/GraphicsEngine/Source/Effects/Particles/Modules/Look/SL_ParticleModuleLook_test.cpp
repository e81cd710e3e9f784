// The planar and three-axis rotation modules (classes 12-17), normals (22), alpha over time (23) and the texture frame
// modules (24, 25) on particle groups: spawn draws, updates over the particles' ages, the curve
// rules, and the range they touch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Particles/Modules/Look/SL_ParticleModuleAlphaOverTime.h"
#include "Particles/Modules/Look/SL_ParticleModuleNormalsGen.h"
#include "Particles/Modules/Look/SL_ParticleModuleRotation.h"
#include "Particles/Modules/Look/SL_ParticleModuleRotation3D.h"
#include "Particles/Modules/Look/SL_ParticleModuleRotationOverTime.h"
#include "Particles/Modules/Look/SL_ParticleModuleRotationRate.h"
#include "Particles/Modules/Look/SL_ParticleModuleRotationRate3D.h"
#include "Particles/Modules/Look/SL_ParticleModuleRotationRateOverTime.h"
#include "Particles/Modules/Look/SL_ParticleModuleTextureFrameOverTime.h"
#include "Particles/Modules/Look/SL_ParticleModuleTextureFrameRandom.h"
#include "Particles/System/SL_ParticleGroup.h"
#include "Particles/System/SL_ParticleRandom.h"
#include "SL_ModuleTestSupport.h"
#include "Utility/UTL_Random.h"

namespace
{
// Channel indices, each the number of a bit in the group's channel mask: 2, 4, 5, 6 and 8 together
// make 0x174, the mask slTestLookRun asks for.
enum : int32_t
{
    kColour = 2,
    kRotation = 4,
    kRate = 5,
    kAge = 6,
    kRandom = 8,
};

// A group of the rotation, rate, colour, age and random channels with count particles whose
// channels the case fills, and a seeded particle generator.
struct slTestLookRun
{
    // With count 0 the group has its channels but no particles. The seed is fixed, so a second
    // generator with the same seed can predict the draws of a spawn.
    explicit slTestLookRun(uint32_t count, uint32_t seed = 5)
    {
        group.Init(0x174, 64);
        if (count > 0)
            group.Allocate(count);
        utlRandom_Seed(&random, seed);
        // The spawn functions take no generator argument, so this run's own becomes the current
        // one. The previous one is kept for the destructor; without the restore, later code could
        // draw from a destroyed object.
        previous = slParticleRandom_SetCurrent(&random);
    }
    ~slTestLookRun() { slParticleRandom_SetCurrent(previous); }
    // Gives one particle's float in place for reading or writing. It fits the channels with a
    // single float; for colour it would reach the red value only, which is why Alpha exists.
    float& At(int32_t bit, uint32_t i) { return *static_cast<float*>(group.GetElement(bit, i)); }
    float& Alpha(uint32_t i) { return static_cast<float*>(group.GetElement(kColour, i))[3]; }
    // A copy of the group's whole data, so a before-and-after comparison also notices writes to
    // channels that a case doesn't check by name.
    std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(group.GetData(), group.GetData() + group.GetDataSize()); }

    slParticleGroup group;
    utlRandom random;
    utlRandom* previous;
};

// Each pair is value first, then time: {{0, 0}, {2, 1}} climbs from 0 at time 0 to 2 at time 1 and
// gives 1 at time 0.5.
slEvaluator<float> slTest_Keys(std::initializer_list<std::pair<float, float>> points)
{
    slEvaluator<float> curve = slEvaluator<float>::Unset();
    curve.SetMethod(slEvaluatorMethod_Keys);
    for (const auto& [value, time] : points)
        curve.AddPoint(value, time);
    return curve;
}

// A curve of the method with no points.
slEvaluator<float> slTest_Empty(int32_t method)
{
    // The fields are set directly because the method must be a real one while no point exists. As
    // the Min of rotation or alpha such a curve makes the stored value the start; as the Max of
    // alpha it counts as unset.
    slEvaluator<float> curve = slEvaluator<float>::Unset();
    curve.method = method;
    curve.count = 0;
    return curve;
}

// Method -1 with a point, which still counts as unset.
slEvaluator<float> slTest_UnsetWithPoint()
{
    // The 7 is a marker: taken as a Max with random 0.5 against the default Min of 1, it would
    // give 4.
    slEvaluator<float> curve = slEvaluator<float>::Constant(7.0f);
    curve.method = slEvaluatorMethod_Unset;
    curve.count = 1;
    return curve;
}

const maMatrix4x4 kslTestIdentity = maMatrix4x4_Identity;
}  // namespace

// Start values: one draw per new particle between Min and Max (Max below Min still between),
// into the module's own channel only, over [first, first + count).
TEST(SlParticleModuleRotation, SpawnDrawsBetweenMinAndMax)
{
    // One table serves both modules: rate chooses RotationRate or Rotation, and first and count
    // give the range handed to the spawn in a group of eight particles.
    const struct
    {
        const char* name;
        bool rate;
        float min, max;
        uint32_t first, count;
    } cases[] = {
        {"rotation, Min = Max", false, 0.7f, 0.7f, 0, 8},
        {"rotation, Max below Min", false, 2.0f, 1.0f, 0, 8},
        {"rotation, defaults", false, 0.0f, 0.0f, 0, 8},
        {"rotation, a range inside", false, -3.0f, 3.0f, 2, 4},
        {"rate, Min = Max", true, 2.5f, 2.5f, 0, 8},
        {"rate, Max below Min", true, 1.0f, -1.0f, 3, 5},
        {"rate, nothing new", true, 1.0f, 4.0f, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        slTestLookRun run(8);
        for (uint32_t i = 0; i < 8; ++i)
        {
            // Each particle gets its own marker, 100 + i for rotation and 200 + i for rate, so a
            // write to the wrong channel or particle shows up as a changed number.
            run.At(kRotation, i) = 100.0f + float(i);
            run.At(kRate, i) = 200.0f + float(i);
        }
        const std::vector<uint8_t> before = run.Bytes();
        utlRandom expected;
        // Same seed as the run's default of 5, so this generator repeats the sequence the module
        // draws from.
        utlRandom_Seed(&expected, 5);
        if (c.rate)
        {
            slParticleModuleRotationRate module;
            module.SetRotationRateMin(c.min);
            module.SetRotationRateMax(c.max);
            slParticleModuleRotationRate::SpawnParticles(&module, nullptr, &run.group, 0.1f, c.first, c.count,
                                                         kslTestIdentity, nullptr);
        }
        else
        {
            slParticleModuleRotation module;
            module.SetRotationMin(c.min);
            module.SetRotationMax(c.max);
            slParticleModuleRotation::SpawnParticles(&module, nullptr, &run.group, 0.1f, c.first, c.count,
                                                     kslTestIdentity, nullptr);
        }
        const int32_t written = c.rate ? kRate : kRotation;
        const int32_t kept = c.rate ? kRotation : kRate;
        for (uint32_t i = 0; i < 8; ++i)
        {
            EXPECT_EQ(run.At(kept, i), (c.rate ? 100.0f : 200.0f) + float(i)) << i;
            // Particles outside the range must keep their marker. They take nothing from expected
            // either, so a module that drew for particles before first would be out of step with
            // the values checked next.
            if (i < c.first || i >= c.first + c.count)
            {
                EXPECT_EQ(run.At(written, i), (c.rate ? 200.0f : 100.0f) + float(i)) << i;
                continue;
            }
            const float value = run.At(written, i);
            // Exact equality holds only if the module makes the same ranged draws in the same
            // particle order, starting at first.
            EXPECT_EQ(value, utlRandomRange(&expected, c.min, c.max)) << i;
            // fmin and fmax put the bounds in order, because with Min 2 and Max 1 the draw lies in
            // [1, 2].
            EXPECT_GE(value, std::fmin(c.min, c.max)) << i;
            EXPECT_LE(value, std::fmax(c.min, c.max)) << i;
            if (c.min == c.max)
            {
                EXPECT_EQ(value, c.min) << i;
            }
        }
        if (c.count == 0)
        {
            EXPECT_EQ(run.Bytes(), before);
        }
    }
}

// Updates: a rate of 2 for 0.25 s adds 0.5; the over-time modules follow their curves by each
// particle's age and random value.
TEST(SlParticleModuleRotation, UpdatesFollowRatesAndCurves)
{
    // update wraps one module with its curves, so the loop below can run each case on a fresh
    // group. The fields after it are the values stored beforehand, the time step, and the rotation
    // and rate expected afterwards.
    const struct
    {
        const char* name;
        std::function<void(slParticleGroup*, float, int32_t, uint32_t)> update;
        float rotation, rate, age, random;
        float dt;
        float rotationAfter, rateAfter;
    } cases[] = {
        {"rate 2 for 0.25 s",
         [](slParticleGroup* g, float dt, int32_t first, uint32_t n) {
             // 1 + 2 x 0.25 = 1.5. The rate is only read and stays 2.
             slParticleModuleRotationRate().Update(nullptr, g, dt, first, n, nullptr, kslTestIdentity);
         },
         1.0f, 2.0f, 0.5f, 0.5f, 0.25f, 1.5f, 2.0f},
        {"over time, defaults: 1",
         [](slParticleGroup* g, float dt, int32_t first, uint32_t n) {
             // The curve's value replaces the rotation instead of adding to it, so the old 5 is
             // gone and the default Min gives 1.
             slParticleModuleRotationOverTime().Update(nullptr, g, dt, first, n, nullptr, kslTestIdentity);
         },
         5.0f, 3.0f, 0.4f, 0.9f, 0.25f, 1.0f, 3.0f},
        {"over time, an empty Min and an unset Max keep the rotation",
         [](slParticleGroup* g, float dt, int32_t first, uint32_t n) {
             slParticleModuleRotationOverTime m;
             m.SetRotationOverTimeMin(slTest_Empty(slEvaluatorMethod_Keys));
             m.Update(nullptr, g, dt, first, n, nullptr, kslTestIdentity);
         },
         5.0f, 3.0f, 0.4f, 0.9f, 0.25f, 5.0f, 3.0f},
        {"over time, an empty Min moves towards Max by the random value",
         [](slParticleGroup* g, float dt, int32_t first, uint32_t n) {
             slParticleModuleRotationOverTime m;
             // The empty Min makes the present rotation the start of the blend: 5 + (9 - 5) x 0.25
             // = 6. Since the start is the stored value, a second update would move on from 6.
             m.SetRotationOverTimeMin(slTest_Empty(slEvaluatorMethod_Polynomial));
             m.SetRotationOverTimeMax(slEvaluator<float>::Constant(9.0f));
             m.Update(nullptr, g, dt, first, n, nullptr, kslTestIdentity);
         },
         5.0f, 3.0f, 0.4f, 0.25f, 0.25f, 6.0f, 3.0f},
        {"over time, halfway between the keyed curves",
         [](slParticleGroup* g, float dt, int32_t first, uint32_t n) {
             slParticleModuleRotationOverTime m;
             // At age 0.5 Min is 1 and Max is 5, and the random value 0.5 gives 1 + (5 - 1) x 0.5
             // = 3.
             m.SetRotationOverTimeMin(slTest_Keys({{0.0f, 0.0f}, {2.0f, 1.0f}}));
             m.SetRotationOverTimeMax(slTest_Keys({{4.0f, 0.0f}, {6.0f, 1.0f}}));
             m.Update(nullptr, g, dt, first, n, nullptr, kslTestIdentity);
         },
         5.0f, 3.0f, 0.5f, 0.5f, 0.25f, 3.0f, 3.0f},
        {"over time, random 0 follows Min",
         [](slParticleGroup* g, float dt, int32_t first, uint32_t n) {
             slParticleModuleRotationOverTime m;
             m.SetRotationOverTimeMin(slTest_Keys({{0.0f, 0.0f}, {2.0f, 1.0f}}));
             m.SetRotationOverTimeMax(slTest_Keys({{4.0f, 0.0f}, {6.0f, 1.0f}}));
             m.Update(nullptr, g, dt, first, n, nullptr, kslTestIdentity);
         },
         5.0f, 3.0f, 0.5f, 0.0f, 0.25f, 1.0f, 3.0f},
        {"over time, a Max of method -1 with points is unset",
         [](slParticleGroup* g, float dt, int32_t first, uint32_t n) {
             slParticleModuleRotationOverTime m;
             // The method decides, not the point count, so the result is the default Min's 1.
             m.SetRotationOverTimeMax(slTest_UnsetWithPoint());
             m.Update(nullptr, g, dt, first, n, nullptr, kslTestIdentity);
         },
         5.0f, 3.0f, 0.5f, 0.5f, 0.25f, 1.0f, 3.0f},
        {"over time, a Max of method 0 gives its first point",
         [](slParticleGroup* g, float dt, int32_t first, uint32_t n) {
             slParticleModuleRotationOverTime m;
             // AddPoint leaves a second point of value 100 behind the constant 3. Method 0 reads
             // the first alone, so the blend is 1 + (3 - 1) x 0.5 = 2.
             slEvaluator<float> max = slEvaluator<float>::Constant(3.0f);
             max.AddPoint(100.0f, 0.5f);
             m.SetRotationOverTimeMax(max);
             m.Update(nullptr, g, dt, first, n, nullptr, kslTestIdentity);
         },
         5.0f, 3.0f, 0.75f, 0.5f, 0.25f, 2.0f, 3.0f},
        {"rate over time, defaults: rate 1, turned by dt",
         [](slParticleGroup* g, float dt, int32_t first, uint32_t n) {
             // The stored rate of 3 is replaced by the curve's 1 first, and the turn uses the new
             // rate: 5 + 1 x 0.25 = 5.25. The old rate would have given 5.75.
             slParticleModuleRotationRateOverTime().Update(nullptr, g, dt, first, n, nullptr, kslTestIdentity);
         },
         5.0f, 3.0f, 0.4f, 0.9f, 0.25f, 5.25f, 1.0f},
        {"rate over time, halfway to a constant Max",
         [](slParticleGroup* g, float dt, int32_t first, uint32_t n) {
             slParticleModuleRotationRateOverTime m;
             // The rate becomes 1 + (3 - 1) x 0.5 = 2, replacing 7, and the rotation 5 + 2 x 0.5 =
             // 6.
             m.SetRotationRateOverTimeMax(slEvaluator<float>::Constant(3.0f));
             m.Update(nullptr, g, dt, first, n, nullptr, kslTestIdentity);
         },
         5.0f, 7.0f, 0.4f, 0.5f, 0.5f, 6.0f, 2.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Particles 1 and 2 are updated; 0 and 3 keep their values.
        slTestLookRun run(4);
        // All four particles start alike, so the only difference afterwards is whether a particle
        // was in the range.
        for (uint32_t i = 0; i < 4; ++i)
        {
            run.At(kRotation, i) = c.rotation;
            run.At(kRate, i) = c.rate;
            run.At(kAge, i) = c.age;
            run.At(kRandom, i) = c.random;
            run.Alpha(i) = 0.25f;
        }
        c.update(&run.group, c.dt, 1, 2);
        for (uint32_t i = 0; i < 4; ++i)
        {
            const bool inside = i == 1 || i == 2;
            EXPECT_FLOAT_EQ(run.At(kRotation, i), inside ? c.rotationAfter : c.rotation) << i;
            EXPECT_FLOAT_EQ(run.At(kRate, i), inside ? c.rateAfter : c.rate) << i;
            EXPECT_EQ(run.At(kAge, i), c.age) << i;
            EXPECT_EQ(run.Alpha(i), 0.25f) << i;
        }
        // A count of 0 changes nothing.
        const std::vector<uint8_t> before = run.Bytes();
        // The bytes in before were taken after the first update, so this call is measured against
        // the updated group and not the start values.
        c.update(&run.group, c.dt, 0, 0);
        EXPECT_EQ(run.Bytes(), before);
    }
}

// Alpha over time: the polynomial 1 - t^2 by default, blended towards a set Max by the random
// value and limited to [0, 1]; red, green and blue keep their values.
TEST(SlParticleModuleAlphaOverTime, AlphaFollowsTheCurvesWithinZeroAndOne)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Worked values for the default Min: age 0.5 gives 0.75, and a Max of 1 with random 0.5 lifts
    // it to 0.75 + 0.25 x 0.5 = 0.875. At age 1.5 the polynomial gives -1.25, which the limit
    // turns into 0.
    const struct
    {
        const char* name;
        std::function<void(slParticleModuleAlphaOverTime&)> set;
        float alpha, age, random;
        float after;
    } cases[] = {
        {"defaults, age 0", [](slParticleModuleAlphaOverTime&) {}, 0.5f, 0.0f, 0.3f, 1.0f},
        {"defaults, age 0.5", [](slParticleModuleAlphaOverTime&) {}, 0.5f, 0.5f, 0.3f, 0.75f},
        {"defaults, age 1", [](slParticleModuleAlphaOverTime&) {}, 0.5f, 1.0f, 0.3f, 0.0f},
        {"defaults, past the end", [](slParticleModuleAlphaOverTime&) {}, 0.5f, 1.5f, 0.3f, 0.0f},
        {"defaults ignore the random value", [](slParticleModuleAlphaOverTime&) {}, 0.5f, 0.5f, 0.9f, 0.75f},
        {"a constant Max of 1, random 0.5",
         [](slParticleModuleAlphaOverTime& m) { m.SetAlphaOverTimeMax(slEvaluator<float>::Constant(1.0f)); }, 0.5f,
         0.5f, 0.5f, 0.875f},
        {"a constant Max of 1, random 0",
         [](slParticleModuleAlphaOverTime& m) { m.SetAlphaOverTimeMax(slEvaluator<float>::Constant(1.0f)); }, 0.5f,
         0.5f, 0.0f, 0.75f},
        {"a Max of method 1 without points is unset",
         [](slParticleModuleAlphaOverTime& m) { m.SetAlphaOverTimeMax(slTest_Empty(slEvaluatorMethod_Polynomial)); },
         0.5f, 0.5f, 0.9f, 0.75f},
        {"an empty Min only limits: 1.5 becomes 1",
         [](slParticleModuleAlphaOverTime& m) { m.SetAlphaOverTimeMin(slTest_Empty(slEvaluatorMethod_Keys)); }, 1.5f,
         0.5f, 0.5f, 1.0f},
        {"an empty Min only limits: not a number becomes 1",
         [](slParticleModuleAlphaOverTime& m) { m.SetAlphaOverTimeMin(slTest_Empty(slEvaluatorMethod_Keys)); }, nan,
         0.5f, 0.5f, 1.0f},
        {"an empty Min only limits: -2 becomes 0",
         [](slParticleModuleAlphaOverTime& m) { m.SetAlphaOverTimeMin(slTest_Empty(slEvaluatorMethod_Keys)); }, -2.0f,
         0.5f, 0.5f, 0.0f},
        {"an empty Min moves towards Max",
         [](slParticleModuleAlphaOverTime& m) {
             // The stored alpha is the start of the blend here: 0.8 + (0 - 0.8) x 0.25 = 0.6.
             m.SetAlphaOverTimeMin(slTest_Empty(slEvaluatorMethod_Keys));
             m.SetAlphaOverTimeMax(slEvaluator<float>::Constant(0.0f));
         },
         0.8f, 0.5f, 0.25f, 0.6f},
        {"curves above 1 are limited",
         [](slParticleModuleAlphaOverTime& m) {
             // The blend gives 3 + (5 - 3) x 0.5 = 4, which the limit brings down to 1.
             m.SetAlphaOverTimeMin(slEvaluator<float>::Constant(3.0f));
             m.SetAlphaOverTimeMax(slEvaluator<float>::Constant(5.0f));
         },
         0.5f, 0.5f, 0.5f, 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        slParticleModuleAlphaOverTime module;
        c.set(module);
        slTestLookRun run(4);
        for (uint32_t i = 0; i < 4; ++i)
        {
            float* colour = static_cast<float*>(run.group.GetElement(kColour, i));
            colour[0] = 0.1f;
            colour[1] = 0.2f;
            colour[2] = 0.3f;
            colour[3] = c.alpha;
            run.At(kAge, i) = c.age;
            run.At(kRandom, i) = c.random;
        }
        // Particles 0 and 3 lie outside this range and show that the limiting stops there too: a
        // stored alpha of 1.5 or -2 survives in them.
        module.Update(nullptr, &run.group, 0.1f, 1, 2, nullptr, kslTestIdentity);
        for (uint32_t i = 0; i < 4; ++i)
        {
            const float* colour = static_cast<const float*>(run.group.GetElement(kColour, i));
            EXPECT_EQ(colour[0], 0.1f) << i;
            EXPECT_EQ(colour[1], 0.2f) << i;
            EXPECT_EQ(colour[2], 0.3f) << i;
            if (i == 1 || i == 2)
            {
                EXPECT_FLOAT_EQ(colour[3], c.after) << i;
            }
            else if (std::isnan(c.alpha))
            {
                // NaN compares unequal to itself, so an untouched NaN needs its own check;
                // EXPECT_EQ would fail on it.
                EXPECT_TRUE(std::isnan(colour[3])) << i;
            }
            else
            {
                EXPECT_EQ(colour[3], c.alpha) << i;
            }
        }
    }
    // The default Min: 1 - t^2 as a polynomial of three coefficients.
    const slEvaluator<float> min = slParticleModuleAlphaOverTime().GetAlphaOverTimeMin();
    EXPECT_EQ(min.method, slEvaluatorMethod_Polynomial);
    // Fatal, because the next lines read data[0] to data[2]. The coefficients run from the
    // constant term up, so {1, 0, -1} is 1 + 0 t - t^2.
    ASSERT_EQ(min.count, 3);
    EXPECT_EQ(min.data[0], 1.0f);
    EXPECT_EQ(min.data[1], 0.0f);
    EXPECT_EQ(min.data[2], -1.0f);
    EXPECT_TRUE(slParticleModuleAlphaOverTime().GetAlphaOverTimeMax().IsUnset());
}

// The curve properties round-trip through their elements.
TEST(SlParticleModuleRotation, CurvesRoundTripThroughTheirElements)
{
    slParticleModuleRotationRateOverTime module;
    module.SetRotationRateOverTimeMax(slTest_Keys({{0.5f, 0.0f}, {6.0f, 1.0f}}));
    slTestWrittenText out;
    module.SaveXML(out.File(), 0);
    // SaveXML writes the elements alone; the wrapper gives the parser the single root that LoadXML
    // reads from.
    const std::string text = "<slParticleModule>" + out.Text() + "</slParticleModule>";
    slTestXml xml(text);
    ASSERT_NE(xml.Root(), nullptr) << text;
    slParticleModuleRotationRateOverTime read;
    read.LoadXML(xml.Root());
    // Compares the whole property block, so the Min left at its default must come back as well.
    // The keys 0.5, 0, 6 and 1 pass through decimal text without rounding.
    EXPECT_EQ(std::memcmp(read.GetPropertyBlock(), module.GetPropertyBlock(), module.GetPropertyBlockSize()), 0) << text;
}

// Cell rectangles: the update's edges in steps of 255 div the count, the kernel's rounded to
// 255ths (the same where the count divides 255); a count of 0 is drawn as 1.
TEST(SlParticleModuleTextureFrame, CellsGiveTheirRectangles)
{
    // direct and rounded list uStart, vStart, uEnd, vEnd; columns give u and rows give v. With
    // four cells the direct step is 255 div 4 = 63, so the last cell ends at 252. The rounded
    // edges 63.75, 127.5 and 191.25 become 64, 128 and 191, and the last cell ends at 255. With 16
    // columns the last cell starts at 15 x 15 = 225 in the direct form and at 239 in the rounded
    // one.
    const struct
    {
        uint8_t rows, columns;
        int32_t row, column;
        std::vector<int32_t> direct, rounded;
    } cases[] = {
        {4, 4, 0, 0, {0, 0, 63, 63}, {0, 0, 64, 64}},
        {4, 4, 1, 1, {63, 63, 126, 126}, {64, 64, 128, 128}},
        {4, 4, 3, 3, {189, 189, 252, 252}, {191, 191, 255, 255}},
        {1, 1, 0, 0, {0, 0, 255, 255}, {0, 0, 255, 255}},
        {3, 5, 2, 4, {204, 170, 255, 255}, {204, 170, 255, 255}},
        {1, 16, 0, 15, {225, 0, 240, 255}, {239, 0, 255, 255}},
        {0, 0, 0, 0, {0, 0, 255, 255}, {0, 0, 255, 255}},
        // A negative row (a negative curve value): the low 8 bits of the products.
        {4, 4, -1, 0, {0, 193, 63, 0}, {0, 193, 64, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << int(c.rows) << " x " << int(c.columns) << " at " << c.row << ", " << c.column);
        // For row -1 the expected start is -63 in its low 8 bits, 256 - 63 = 193, and the end is
        // 0.
        const slParticleTextureFrame direct = slParticleTextureFrame_Cell(c.row, c.column, c.rows, c.columns);
        const slParticleTextureFrame rounded = slParticleTextureFrame_CellRounded(c.row, c.column, c.rows, c.columns);
        EXPECT_EQ((std::vector<int32_t>{direct.uStart, direct.vStart, direct.uEnd, direct.vEnd}), c.direct);
        EXPECT_EQ((std::vector<int32_t>{rounded.uStart, rounded.vStart, rounded.uEnd, rounded.vEnd}), c.rounded);
    }
}

// The cell a curve value picks: n = value x cells + 0.5 truncated, wrapped by the cell count.
TEST(SlParticleModuleTextureFrame, CurveValuesPickCells)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // On 4 x 4, 0.3 gives 4.8 + 0.5 = 5.3, so cell 5: row 1, column 1. 31/32 gives exactly 16,
    // which wraps to cell 0, so the end of the curve already shows the first cell again. -0.3
    // gives -4.3, cut to -4: row -1, column 0, since C++ division keeps the sign. NaN and 1e20 end
    // in cell 0.
    const struct
    {
        float value;
        uint8_t rows, columns;
        int32_t row, column;
    } cases[] = {
        {0.0f, 4, 4, 0, 0},        {0.3f, 4, 4, 1, 1},     {31.0f / 32.0f, 4, 4, 0, 0}, {0.96f, 4, 4, 3, 3},
        {1.0f, 4, 4, 0, 0},        {1.25f, 4, 4, 1, 0},    {0.95f, 3, 5, 2, 4},         {-0.3f, 4, 4, -1, 0},
        {nan, 4, 4, 0, 0},         {1e20f, 4, 4, 0, 0},    {0.5f, 0, 0, 0, 0},          {0.99f, 3, 5, 0, 0},
        // 255 x 255 cells are -511 as a signed 16-bit count: n = -255.
        {0.5f, 255, 255, -1, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.value << " on " << int(c.rows) << " x " << int(c.columns));
        // 99 is no case's answer, so an output that PickCell left unwritten would fail the check.
        int32_t row = 99, column = 99;
        slParticleTextureFrame_PickCell(c.value, c.rows, c.columns, &row, &column);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(column, c.column);
    }
}

// Spawn: the random module draws the column, then the row, for each new particle; the over-time
// module gives every new particle the cell of age 0; only [first, first + count) changes.
TEST(SlParticleModuleTextureFrame, SpawnWritesTheNewParticlesCells)
{
    const slParticleTextureFrame untouched = {1, 2, 3, 4};
    const struct
    {
        const char* name;
        bool random;
        uint8_t rows, columns;
        uint32_t first, count;
    } cases[] = {
        {"random 4 x 4", true, 4, 4, 1, 3},   {"random, one row", true, 1, 4, 0, 5},
        {"random, none new", true, 4, 4, 0, 0}, {"over time 4 x 4", false, 4, 4, 1, 3},
        {"over time, 3 x 5", false, 3, 5, 0, 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        slTestLookRun run(5, 11);
        slParticleGroup& group = run.group;
        // Only the seeded generator of this run is used as it stands; the group is set up again
        // with bits 6 and 12 (0x1040), age and texture frame.
        group.Init(0x1040, 8);
        group.Allocate(5);
        for (uint32_t i = 0; i < 5; ++i)
        {
            *static_cast<slParticleTextureFrame*>(group.GetElement(12, i)) = untouched;
            *static_cast<float*>(group.GetElement(6, i)) = 0.1f * float(i + 1);
        }
        utlRandom expected;
        utlRandom_Seed(&expected, 11);
        std::vector<slParticleTextureFrame> cells;
        if (c.random)
        {
            slParticleModuleTextureFrameRandom module;
            module.SetTextureRows(c.rows);
            module.SetTextureColumns(c.columns);
            slParticleModuleTextureFrameRandom::SpawnParticles(&module, nullptr, &group, 0.1f, c.first, c.count,
                                                               kslTestIdentity, nullptr);
            for (uint32_t i = 0; i < c.count; ++i)
            {
                // The column's draw must come before the row's, as in the module: swapping the two
                // lines would pair the draws with the wrong axis.
                const int32_t column = int32_t(utlRandom_UInt32(&expected) % c.columns);
                const int32_t row = int32_t(utlRandom_UInt32(&expected) % c.rows);
                cells.push_back(slParticleTextureFrame_Cell(row, column, c.rows, c.columns));
            }
        }
        else
        {
            slParticleModuleTextureFrameOverTime module;
            module.SetTextureRows(c.rows);
            module.SetTextureColumns(c.columns);
            // A constant curve, so the ages stored above have no influence: on 4 x 4 the value 0.3
            // picks row 1, column 1 for each new particle.
            module.SetCellIndexOverTime(slEvaluator<float>::Constant(0.3f));
            slParticleModuleTextureFrameOverTime::SpawnParticles(&module, nullptr, &group, 0.1f, c.first, c.count,
                                                                 kslTestIdentity, nullptr);
            int32_t row = 0, column = 0;
            // Nothing is drawn from expected in this branch, so the closing comparison of the
            // generators also shows that the over-time spawn uses no random numbers.
            slParticleTextureFrame_PickCell(0.3f, c.rows, c.columns, &row, &column);
            cells.assign(c.count, slParticleTextureFrame_Cell(row, column, c.rows, c.columns));
        }
        for (uint32_t i = 0; i < 5; ++i)
        {
            const auto* frame = static_cast<const slParticleTextureFrame*>(group.GetElement(12, i));
            const bool inside = i >= c.first && i < c.first + c.count;
            const slParticleTextureFrame& want = inside ? cells[i - c.first] : untouched;
            EXPECT_EQ(std::memcmp(frame, &want, sizeof(want)), 0) << i;
            // With one row the row's draw still takes place but can only give 0, and the cell
            // covers the full height.
            if (c.random && c.rows == 1)
            {
                EXPECT_EQ(frame->vStart, 0) << i;
                EXPECT_EQ(frame->vEnd, 255) << i;
            }
        }
        // The random module took exactly two draws per new particle.
        EXPECT_EQ(utlRandom_UInt32(&run.random), utlRandom_UInt32(&expected));
    }
}

// Update: each particle's cell by its age (the default curve is the age itself); the kernel's
// form rounds the edges; a curve without points gives cell 0.
TEST(SlParticleModuleTextureFrame, UpdatesPlayThroughTheCells)
{
    // No case sets rows or columns, and the frames are those of a 4 x 4 grid. Age 0.3 plays cell
    // 5, and 31/32 has already wrapped to cell 0.
    const struct
    {
        const char* name;
        bool rounded;
        bool noPoints;
        std::vector<std::vector<int32_t>> frames;  // particles 1 and 2 (ages 0.3 and 31/32)
    } cases[] = {
        {"update", false, false, {{63, 63, 126, 126}, {0, 0, 63, 63}}},
        {"kernel form", true, false, {{64, 64, 128, 128}, {0, 0, 64, 64}}},
        {"no points", false, true, {{0, 0, 63, 63}, {0, 0, 63, 63}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        slParticleGroup group;
        group.Init(0x1040, 8);
        group.Allocate(4);
        const float ages[4] = {0.0f, 0.3f, 31.0f / 32.0f, 0.5f};
        for (uint32_t i = 0; i < 4; ++i)
        {
            *static_cast<float*>(group.GetElement(6, i)) = ages[i];
            *static_cast<slParticleTextureFrame*>(group.GetElement(12, i)) = {1, 2, 3, 4};
        }
        slParticleModuleTextureFrameOverTime module;
        // A curve without points writes the first cell; it does not leave the old frame in place
        // as an empty Min leaves the rotation.
        if (c.noPoints)
            module.SetCellIndexOverTime(slTest_Empty(slEvaluatorMethod_Keys));
        if (c.rounded)
        {
            // The range form takes pointers to the first particle and a count, so element 1 and 2
            // mean the same particles as Update's first 1 and count 2. The last argument chooses
            // the rounded edges.
            slParticleModuleTextureFrameOverTime::UpdateRange(
                *static_cast<const slParticleModuleTextureFrameOverTimeProperties*>(module.GetPropertyBlock()),
                static_cast<const float*>(group.GetElement(6, 1)),
                static_cast<slParticleTextureFrame*>(group.GetElement(12, 1)), 2, true);
        }
        else
        {
            module.Update(nullptr, &group, 0.1f, 1, 2, nullptr, kslTestIdentity);
        }
        for (uint32_t i = 0; i < 4; ++i)
        {
            const auto* f = static_cast<const slParticleTextureFrame*>(group.GetElement(12, i));
            const std::vector<int32_t> got = {f->uStart, f->vStart, f->uEnd, f->vEnd};
            const std::vector<int32_t> want = (i == 1 || i == 2) ? c.frames[i - 1] : std::vector<int32_t>{1, 2, 3, 4};
            EXPECT_EQ(got, want) << i;
        }
    }
}

// Three axes: the angles load from x, y, z into the memory order z, x, y and save back as given;
// spawn draws x, then y, then z per particle; a rate turns each angle by its own rate dt.
TEST(SlParticleModuleRotation3D, AnglesKeepTheirAxes)
{
    slParticleModuleRotation3D module;
    slTestXml xml("<m><Rotation3DMax x=\"1\" y=\"2\" z=\"3\" /></m>");
    ASSERT_NE(xml.Root(), nullptr);
    module.LoadXML(xml.Root());
    // Reading the members by name and then the raw floats checks two things: that each attribute
    // reached its own axis, and that the memory order is 3, 1, 2.
    const maEulerAngles max = module.GetRotation3DMax();
    EXPECT_EQ(std::vector<float>({max.z, max.x, max.y}), std::vector<float>({3.0f, 1.0f, 2.0f}));
    float memory[3];
    std::memcpy(memory, &max, sizeof(memory));
    EXPECT_EQ(std::vector<float>(memory, memory + 3), std::vector<float>({3.0f, 1.0f, 2.0f}));
    slTestWrittenText out;
    module.SaveXML(out.File(), 0);
    EXPECT_NE(out.Text().find("<Rotation3DMax x=\"1.000000\" y=\"2.000000\" z=\"3.000000\" />"), std::string::npos)
        << out.Text();

    // Braced angles fill the members in memory order, z, x, y. {-1, 0.5, 2} to {1, 0.5, 4}
    // therefore fixes x at 0.5 and draws z from -1 to 1 and y from 2 to 4.
    const struct
    {
        const char* name;
        bool rates;
        maEulerAngles min, max;
        uint32_t first, count;
    } cases[] = {
        {"angles, x fixed", false, {-1.0f, 0.5f, 2.0f}, {1.0f, 0.5f, 4.0f}, 1, 3},
        {"angles, Max below Min", false, {3.0f, 2.0f, 1.0f}, {-3.0f, -2.0f, -1.0f}, 0, 4},
        {"rates, defaults", true, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0, 4},
        {"rates, none new", true, {1.0f, 1.0f, 1.0f}, {2.0f, 2.0f, 2.0f}, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        slParticleGroup group;
        group.Init(0x600, 8);
        group.Allocate(4);
        utlRandom random, expected;
        utlRandom_Seed(&random, 3);
        utlRandom_Seed(&expected, 3);
        // This loop uses a bare group, so it sets its generator by hand and must restore the
        // previous one before random goes out of scope.
        utlRandom* previous = slParticleRandom_SetCurrent(&random);
        // Angles are bit 9 and rates bit 10, which together make the mask 0x600.
        const int32_t bit = c.rates ? 10 : 9;
        for (uint32_t i = 0; i < 4; ++i)
            *static_cast<maEulerAngles*>(group.GetElement(bit, i)) = {9.0f, 9.0f, 9.0f};
        if (c.rates)
        {
            slParticleModuleRotationRate3D rate;
            rate.SetRotationRate3DMin(c.min);
            rate.SetRotationRate3DMax(c.max);
            slParticleModuleRotationRate3D::SpawnParticles(&rate, nullptr, &group, 0.1f, c.first, c.count,
                                                           kslTestIdentity, nullptr);
        }
        else
        {
            slParticleModuleRotation3D angles;
            angles.SetRotation3DMin(c.min);
            angles.SetRotation3DMax(c.max);
            slParticleModuleRotation3D::SpawnParticles(&angles, nullptr, &group, 0.1f, c.first, c.count,
                                                       kslTestIdentity, nullptr);
        }
        slParticleRandom_SetCurrent(previous);
        for (uint32_t i = 0; i < 4; ++i)
        {
            const maEulerAngles& a = *static_cast<const maEulerAngles*>(group.GetElement(bit, i));
            if (i < c.first || i >= c.first + c.count)
            {
                EXPECT_EQ(std::vector<float>({a.z, a.x, a.y}), std::vector<float>({9.0f, 9.0f, 9.0f})) << i;
                continue;
            }
            // Draws go by axis name and not by memory position. Drawing in the order z, x, y would
            // use up as many numbers but give them to other axes.
            const float x = utlRandomRange(&expected, c.min.x, c.max.x);
            const float y = utlRandomRange(&expected, c.min.y, c.max.y);
            const float z = utlRandomRange(&expected, c.min.z, c.max.z);
            EXPECT_EQ(std::vector<float>({a.x, a.y, a.z}), std::vector<float>({x, y, z})) << i;
        }
        // Equal next numbers show that the spawn used up exactly what three ranged draws per new
        // particle take, and nothing when count is 0.
        EXPECT_EQ(utlRandom_UInt32(&random), utlRandom_UInt32(&expected));
    }

    // Rates x 1 (second float) and z 2 (first float) for 0.5 s; the update touches [1, 3) only.
    slParticleGroup group;
    group.Init(0x600, 8);
    group.Allocate(4);
    // Even particles turn about x and odd ones about z, so the two updated particles test
    // different axes. Particles 0 and 3 have rates too, which makes their unchanged angles a check
    // of the range.
    for (uint32_t i = 0; i < 4; ++i)
    {
        *static_cast<maEulerAngles*>(group.GetElement(9, i)) = {10.0f, 20.0f, 30.0f};
        *static_cast<maEulerAngles*>(group.GetElement(10, i)) =
            i % 2 == 0 ? maEulerAngles{0.0f, 1.0f, 0.0f} : maEulerAngles{2.0f, 0.0f, 0.0f};
    }
    slParticleModuleRotationRate3D rate;
    // Particle 1 goes from z 10 to 10 + 2 x 0.5 = 11 and particle 2 from x 20 to 20 + 1 x 0.5 =
    // 20.5. The rates come from the group's channel, since the module keeps its default
    // properties.
    rate.Update(nullptr, &group, 0.5f, 1, 2, nullptr, kslTestIdentity);
    const std::vector<std::vector<float>> after = {{10, 20, 30}, {11, 20, 30}, {10, 20.5f, 30}, {10, 20, 30}};
    for (uint32_t i = 0; i < 4; ++i)
    {
        float memory3[3];
        std::memcpy(memory3, group.GetElement(9, i), sizeof(memory3));
        EXPECT_EQ(std::vector<float>(memory3, memory3 + 3), after[i]) << i;
    }
}

// Normals: method 0 from the emitter's position at birth only, method 1 along the velocity at
// birth and every update, zero for vectors shorter than 2^-23 squared, nothing for other methods
// or (method 1) without velocities; only [first, first + count) is written.
TEST(SlParticleModuleNormalsGen, NormalsFollowTheMethod)
{
    // Position (10, 3, 4) less the emitter at (10, 0, 0) is (0, 3, 4), of length 5, hence (0, 0.6,
    // 0.8). A velocity of 0.0001 has the squared length 1e-8, below 2^-23 (about 1.2e-7), so its
    // normal is zero.
    const struct
    {
        const char* name;
        uint32_t method;
        bool velocities;
        maVector3D position, velocity;
        maVector3D spawned;  // after the spawn
        maVector3D updated;  // after the velocity changed to (3, 0, -4) and an update
    } cases[] = {
        {"from the emitter", 0, true, {10, 3, 4}, {0, 0, 0}, {0, 0.6f, 0.8f}, {0, 0.6f, 0.8f}},
        {"at the emitter", 0, true, {10, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {"along the velocity", 1, true, {1, 2, 3}, {0, -5, 0}, {0, -1, 0}, {0.6f, 0, -0.8f}},
        {"at rest", 1, true, {1, 2, 3}, {0, 0, 0}, {0, 0, 0}, {0.6f, 0, -0.8f}},
        {"almost at rest", 1, true, {1, 2, 3}, {0.0001f, 0, 0}, {0, 0, 0}, {0.6f, 0, -0.8f}},
        {"no velocities", 1, false, {1, 2, 3}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {"method 2", 2, true, {10, 3, 4}, {0, -5, 0}, {0, 0, 0}, {0, 0, 0}},
    };
    maMatrix4x4 world = maMatrix4x4_Identity;
    // Row 3 of the matrix holds the translation, which puts the emitter at x = 10.
    world.m[3][0] = 10.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        slParticleGroup group;
        // Bit 0 is the position, bit 1 the velocity and bit 11 the normal. Without bit 1 the group
        // has no velocity channel, so each write to it below is guarded by the same flag.
        group.Init(c.velocities ? 0x803u : 0x801u, 8);
        group.Allocate(4);
        for (uint32_t i = 0; i < 4; ++i)
        {
            *static_cast<maVector3D*>(group.GetElement(0, i)) = c.position;
            if (c.velocities)
                *static_cast<maVector3D*>(group.GetElement(1, i)) = c.velocity;
        }
        slParticleModuleNormalsGen module;
        module.SetMethod(c.method);
        slParticleModuleNormalsGen::SpawnParticles(&module, nullptr, &group, 0.1f, 1, 2, world, nullptr);
        auto normal = [&](uint32_t i) { return *static_cast<const maVector3D*>(group.GetElement(11, i)); };
        // Normalised vectors carry rounding, so each axis may differ by less than 1e-6.
        auto same = [](const maVector3D& a, const maVector3D& b) {
            return std::fabs(a.x - b.x) < 1e-6f && std::fabs(a.y - b.y) < 1e-6f && std::fabs(a.z - b.z) < 1e-6f;
        };
        for (uint32_t i = 0; i < 4; ++i)
        {
            // The test writes no normals itself, so the zeros expected in particles 0 and 3 also
            // rest on the group starting with zeroed elements.
            const maVector3D n = normal(i);
            EXPECT_TRUE(same(n, (i == 1 || i == 2) ? c.spawned : maVector3D(0, 0, 0)))
                << i << ": " << n.x << " " << n.y << " " << n.z;
        }
        // All four velocities change, those outside the range included, so a normal in particle 0
        // or 3 would reveal an update that went too far.
        if (c.velocities)
            for (uint32_t i = 0; i < 4; ++i)
                *static_cast<maVector3D*>(group.GetElement(1, i)) = maVector3D(3, 0, -4);
        *static_cast<maVector3D*>(group.GetElement(0, 1)) = maVector3D(50, 50, 50);
        // Particle 1 was just moved to (50, 50, 50). Under method 0 its normal must stay as
        // spawned, which shows that Update doesn't work it out again from the position.
        module.Update(nullptr, &group, 0.1f, 1, 2, nullptr, world);
        for (uint32_t i = 0; i < 4; ++i)
        {
            const maVector3D n = normal(i);
            EXPECT_TRUE(same(n, (i == 1 || i == 2) ? c.updated : maVector3D(0, 0, 0)))
                << i << ": " << n.x << " " << n.y << " " << n.z;
        }
    }
}
