/*
 * Runs single particle modules on a small particle group and compares the channels they write with
 * values worked out by hand. slTestModuleRun builds the group from a channel mask and makes its
 * own seeded generator the current one, from which the spawn routines draw. Tests that care about
 * randomness seed a second generator alike and replay the draws, which checks both their number
 * and their order. Spawn routines are called directly as static functions with the module as first
 * argument, so these tests do not pass through the dispatch by class id; updates are called on the
 * module.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../System/SL_EmitterTestSupport.h"
#include "Particles/Modules/Look/SL_ParticleModuleColor.h"
#include "Particles/Modules/Look/SL_ParticleModuleColorOverTime.h"
#include "Particles/Modules/SL_ParticleModuleLifetime.h"
#include "Particles/Modules/SL_ParticleModuleLocation.h"
#include "Particles/Modules/Look/SL_ParticleModuleSize.h"
#include "Particles/Modules/Look/SL_ParticleModuleSizeOverTime.h"
#include "Particles/Modules/Look/SL_ParticleModuleSizeOverVelocity.h"
#include "Particles/Modules/Motion/SL_ParticleModuleVelocity.h"
#include "Particles/System/SL_ParticleRandom.h"
#include "Utility/UTL_Random.h"

namespace
{
// A group of the module's channels with count fresh particles, and a seeded particle generator.
struct slTestModuleRun
{
    // Bit n of channels is the channel that GetElement takes as number n. The generator made
    // current is a member, so the object must not be copied or moved while in use, and nested runs
    // have to end in reverse order for the right previous generator to come back.
    explicit slTestModuleRun(uint32_t channels, uint32_t count = 0, uint32_t seed = 7)
    {
        group.Init(channels, 64);
        // With a count of 0 the run serves only for its freshly seeded generator.
        if (count > 0)
            group.Allocate(count);
        utlRandom_Seed(&random, seed);
        previous = slParticleRandom_SetCurrent(&random);
    }
    ~slTestModuleRun() { slParticleRandom_SetCurrent(previous); }
    // Needs a group made with bit 0 in its mask.
    maVector3D Position(uint32_t i) const { return *static_cast<const maVector3D*>(group.GetElement(0, i)); }
    // Takes the bit number, not the mask: a group made with 0x8 is read with 3.
    float* Floats(int32_t bit, uint32_t i = 0) { return static_cast<float*>(group.GetElement(bit, i)); }

    slParticleGroup group;
    utlRandom random;
    utlRandom* previous;
};

constexpr float kPi = 3.14159265f;
}  // namespace

TEST(SlParticleModuleLocation, GridFillsCellsXThenZThenY)
{
    slParticleModuleLocation module;
    module.SetVolumeType(slParticleModuleLocation::Grid);
    // With 3, 1 and 2 cells over a size of 3, 1 and 2, each cell is one unit wide, so positions
    // step by 1.
    module.SetVolumeExtra(maVector4D(3.0f, 1.0f, 2.0f, 0.0f));
    module.SetSize(maVector3D(3.0f, 1.0f, 2.0f));
    module.SetCenter(maVector3D(10.0f, 20.0f, 30.0f));
    slTestModuleRun run(0x1, 7);
    slParticleModuleLocation::SpawnParticles(&module, nullptr, &run.group, 0.1f, 0, 7, maMatrix4x4_Identity, nullptr);
    // The first cell lies half the cell count, rounded down, below the centre: x 10 - 1 = 9, z 30
    // - 1 = 29, y 20 - 0 = 20. There are 3 * 1 * 2 = 6 cells, so the seventh particle starts again
    // in the first.
    const float x[] = {9, 10, 11, 9, 10, 11, 9};
    const float z[] = {29, 29, 29, 30, 30, 30, 29};
    for (uint32_t i = 0; i < 7; ++i)
    {
        EXPECT_FLOAT_EQ(run.Position(i).x, x[i]) << i;
        EXPECT_FLOAT_EQ(run.Position(i).y, 20.0f) << i;
        EXPECT_FLOAT_EQ(run.Position(i).z, z[i]) << i;
    }
    // Zero, negative and huge cell counts stay within one cell and a 32-bit product.
    for (const maVector4D& extra : {maVector4D(0, -3, 0, 0), maVector4D(1e30f, 1e30f, 1e30f, 0)})
    {
        // Converting 1e30 to an integer without limiting it first is undefined in C++, and a count
        // of 0 would divide by zero.
        module.SetVolumeExtra(extra);
        slParticleModuleLocation::SpawnParticles(&module, nullptr, &run.group, 0.1f, 0, 2, maMatrix4x4_Identity, nullptr);
        EXPECT_TRUE(std::isfinite(run.Position(1).x));
    }
    EXPECT_FLOAT_EQ(run.Position(0).y, 20.0f);
}

TEST(SlParticleModuleLocation, PlacesByVolumeSpaceAndFrame)
{
    // Declared first and so destroyed last, after the emitter and its instance.
    slTestEmitterFactories factories;
    auto emitter = slTest_MakeEmitter(slParticleDataType_Sprite, 8, {0}, 1.0f, -1.0f);
    auto instance = slTest_Instance(*emitter);
    instance->Advance(0.5f);  // age 0.5
    maMatrix4x4 world = maMatrix4x4_Identity;
    // Row 3 of the matrix holds the translation.
    world.m[3][0] = 100.0f;
    auto* module = slTest_Module<slParticleModuleLocation>(*emitter);
    module->SetCenter(maVector3D(1.0f, 2.0f, 3.0f));
    module->SetSize(maVector3D(2.0f, 5.0f, 0.0f));
    // Space 0 goes through the world matrix, so x is 1 + 100 = 101, while space 1 keeps 1. Size
    // does not affect Point. Orbit turns by pi * 0.5 s, a quarter turn, and ends Size.x away from
    // the centre: 1 + 2 = 3.
    const struct
    {
        uint32_t volume, space;
        maVector4D extra;
        maVector3D expected;
    } cases[] = {
        {slParticleModuleLocation::Point, 0, {}, {101.0f, 2.0f, 3.0f}},
        {slParticleModuleLocation::Point, 1, {}, {1.0f, 2.0f, 3.0f}},
        {9, 1, {}, {1.0f, 2.0f, 3.0f}},  // unknown volumes place at the centre
        // Orbit about (0, 1, 0) at pi rad/s after 0.5 s: Center + (Size.x, 0, 0).
        {slParticleModuleLocation::Orbit, 1, {0.0f, 1.0f, 0.0f, kPi}, {3.0f, 2.0f, 3.0f}},
    };
    for (const auto& c : cases)
    {
        module->SetVolumeType(c.volume);
        module->SetCoordinateSpace(c.space);
        module->SetVolumeExtra(c.extra);
        slTestModuleRun run(0x1, 2);
        // No velocity is passed, so the two particles of a case have to land on the same spot.
        slParticleModuleLocation::SpawnParticles(module, instance.get(), &run.group, 0.1f, 0, 2, world, nullptr);
        for (uint32_t i = 0; i < 2; ++i)
        {
            EXPECT_NEAR(run.Position(i).x, c.expected.x, 1e-5f) << c.volume;
            EXPECT_NEAR(run.Position(i).y, c.expected.y, 1e-5f) << c.volume;
            EXPECT_NEAR(run.Position(i).z, c.expected.z, 1e-5f) << c.volume;
        }
        // Compares with a fresh run of the same default seed. That temporary run makes its own
        // generator current and puts this one back at the end of the statement.
        EXPECT_EQ(run.random.left, slTestModuleRun(0x1).random.left) << "no draws for " << c.volume;
    }
}

TEST(SlParticleModuleLocation, BoxScalesShortFramesAndSpreadsAlongThePath)
{
    slParticleModuleLocation module;
    module.SetVolumeType(slParticleModuleLocation::Box);
    module.SetCenter(maVector3D(4.0f, 0.0f, 0.0f));
    module.SetSize(maVector3D(2.0f, 2.0f, 2.0f));
    utlRandom prepare;
    utlRandom_Seed(&prepare, 666);
    // Fills the table of 512 positions that Box spawning picks from, so it has to run before the
    // spawns below.
    module.Prepare(&prepare);
    // The entries already include the centre: x is 4 with half of size 2 on either side, so 3 to
    // 5.
    for (const maVector4D& entry : std::vector<maVector4D>(module.GetPositionTable(), module.GetPositionTable() + 512))
    {
        ASSERT_GE(entry.x, 3.0f);
        ASSERT_LE(entry.x, 5.0f);
    }
    // The same draws at 1/60 s and 1/30 s: the entries are halved, the centre with them.
    for (const float dt : {1.0f / 60.0f, 1.0f / 30.0f, 0.1f})
    {
        // The seed starts again for each step length, so the same table entries are picked and
        // only the scale differs.
        slTestModuleRun run(0x1, 4, 3);
        slParticleModuleLocation::SpawnParticles(&module, nullptr, &run.group, dt, 0, 4, maMatrix4x4_Identity, nullptr);
        utlRandom check;
        utlRandom_Seed(&check, 3);
        // At 1/60 s the factor is 0.5. The step of 1/30 s equals the limit, is not below it, and
        // keeps the full position.
        const float f = dt < 1.0f / 30.0f ? 0.5f : 1.0f;
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(run.Position(i).x, f * module.GetPositionTable()[utlRandom_UIntUpTo(&check, 511)].x) << dt;
    }
    // An emitter moving at (10, 0, 0) for 0.1 s: the second of two particles is 1 behind.
    module.SetVolumeType(slParticleModuleLocation::Point);
    // The path is 10 * 0.1 = 1 long. With two particles the whole of it lies between them, so x is
    // 4 for the first and 3 for the second.
    const float velocity[3] = {10.0f, 0.0f, 0.0f};
    slTestModuleRun run(0x1, 3);
    slParticleModuleLocation::SpawnParticles(&module, nullptr, &run.group, 0.1f, 0, 2, maMatrix4x4_Identity, velocity);
    EXPECT_FLOAT_EQ(run.Position(0).x, 4.0f);
    EXPECT_FLOAT_EQ(run.Position(1).x, 3.0f);
    // One particle, or a still emitter, is not spread.
    slParticleModuleLocation::SpawnParticles(&module, nullptr, &run.group, 0.1f, 2, 1, maMatrix4x4_Identity, velocity);
    EXPECT_FLOAT_EQ(run.Position(2).x, 4.0f);
}

TEST(SlParticleModuleLifetime, DrawsTwiceAndAgesToOne)
{
    slParticleModuleLifetime module;
    // Equal bounds fix the lifetime at 2 whatever is drawn, so channel 7, which holds one over the
    // lifetime, must be 0.5.
    module.SetLifetimeMin(2.0f);
    module.SetLifetimeMax(2.0f);
    // The mask 0x1C0 is bits 6, 7 and 8: age, one over the lifetime, and the random number kept
    // for each particle.
    slTestModuleRun run(0x1C0, 3, 11);
    slParticleModuleLifetime::SpawnParticles(&module, nullptr, &run.group, 0.1f, 0, 3, maMatrix4x4_Identity, nullptr);
    utlRandom check;
    utlRandom_Seed(&check, 11);
    for (uint32_t i = 0; i < 3; ++i)
    {
        // The first draw of each particle goes into its lifetime and is dropped here. The two
        // draws alternate particle by particle, so drawing all lifetimes first would fail the
        // comparison.
        utlRandom_Float(&check);
        EXPECT_FLOAT_EQ(*run.Floats(7, i), 0.5f);
        EXPECT_EQ(*run.Floats(8, i), utlRandom_Float(&check));  // the second draw
    }
    // Age runs from 0 to 1 over a life: each step adds 0.5 * 0.5 = 0.25, and four steps reach 1.
    for (int step = 0; step < 4; ++step)
        module.Update(nullptr, &run.group, 0.5f, 0, 3, nullptr, maMatrix4x4_Identity);
    EXPECT_FLOAT_EQ(*run.Floats(6, 2), 1.0f);
    // Lifetime 0 with a zero step: the age is not a number, and such a particle has expired.
    module.SetLifetimeMin(0.0f);
    // One over 0 is infinity, and infinity times a step of 0 is not a number. Comparisons with it
    // are false, so testing for age >= 1 alone would not find such a particle.
    module.SetLifetimeMax(0.0f);
    slParticleModuleLifetime::SpawnParticles(&module, nullptr, &run.group, 0.1f, 0, 1, maMatrix4x4_Identity, nullptr);
    module.Update(nullptr, &run.group, 0.0f, 0, 1, nullptr, maMatrix4x4_Identity);
    EXPECT_TRUE(std::isnan(*run.Floats(6, 0)));
}

TEST(SlParticleModuleSize, SwizzlesPickTheAxesDrawn)
{
    slParticleModuleSize module;
    // The range of x does not overlap that of y and z, so a value shows which axis it was drawn
    // for.
    module.SetSizeMin(maVector3D(1.0f, 5.0f, 5.0f));
    module.SetSizeMax(maVector3D(2.0f, 9.0f, 9.0f));
    const struct
    {
        // The last case, 7, is no known swizzle and has to behave like Uniform.
        uint32_t swizzle;
        int draws;
    } cases[] = {{slParticleSizeSwizzle_Uniform, 1}, {slParticleSizeSwizzle_XY, 2}, {slParticleSizeSwizzle_XYZ, 3}, {7, 1}};
    for (const auto& c : cases)
    {
        module.SetSwizzle(c.swizzle);
        slTestModuleRun run(0x8, 5, 21);
        slParticleModuleSize::SpawnParticles(&module, nullptr, &run.group, 0.1f, 0, 5, maMatrix4x4_Identity, nullptr);
        utlRandom check;
        utlRandom_Seed(&check, 21);
        // Skips the draws expected for five particles. The next number of both generators then
        // matches only if the module drew exactly that many, 10 for XY for example.
        for (int d = 0; d < 5 * c.draws; ++d)
            utlRandom_UInt32(&check);
        EXPECT_EQ(utlRandom_UInt32(&run.random), utlRandom_UInt32(&check)) << c.swizzle;
        for (uint32_t i = 0; i < 5; ++i)
        {
            const float* s = run.Floats(3, i);
            EXPECT_GE(s[0], 1.0f);
            EXPECT_LE(s[0], 2.0f);
            // Uniform copies x to the other axes, XY leaves z at 1, and XYZ draws z from its own
            // range.
            const bool axes = c.draws == 1   ? s[1] == s[0] && s[2] == s[0]
                              : c.draws == 2 ? s[1] >= 5.0f && s[2] == 1.0f
                                             : s[1] >= 5.0f && s[2] >= 5.0f && s[2] <= 9.0f;
            EXPECT_TRUE(axes) << c.swizzle << " " << i;
        }
    }
}

TEST(SlParticleModuleColor, ColoursLieOnTheLineBetweenTheEnds)
{
    slParticleModuleColor module;
    // A single random number has to mix all four components. With t = 0.25 the colour is (0.75, 0,
    // 0.25, 0.75): red and blue add up to 1 and alpha equals red. Separate draws per component
    // would break both relations.
    module.SetColorMin(maVector4D(1.0f, 0.0f, 0.0f, 1.0f));
    module.SetColorMax(maVector4D(0.0f, 0.0f, 1.0f, 0.0f));
    slTestModuleRun run(0x4, 20);
    slParticleModuleColor::SpawnParticles(&module, nullptr, &run.group, 0.1f, 0, 20, maMatrix4x4_Identity, nullptr);
    for (uint32_t i = 0; i < 20; ++i)
    {
        const float* c = run.Floats(2, i);
        EXPECT_NEAR(c[0] + c[2], 1.0f, 1e-6f);
        EXPECT_FLOAT_EQ(c[3], c[0]);
        EXPECT_EQ(c[1], 0.0f);
    }
}

TEST(SlParticleModuleOverTime, CurvesSetSizeAndColourOverAge)
{
    // Bits 1, 2, 3, 6 and 8. Age (6) and the random number (8) are set by hand below instead of by
    // a Lifetime module, then size (3) and colour (2) are read back.
    slTestModuleRun run(0x14E, 3);
    const float ages[3] = {0.0f, 0.5f, 1.0f};
    for (uint32_t i = 0; i < 3; ++i)
    {
        *run.Floats(6, i) = ages[i];
        *run.Floats(8, i) = 0.25f;
        run.Floats(2, i)[3] = 0.6f;
    }
    // Defaults: size 2a - 2a^2 on all axes, colour 1 - a^2, alpha untouched.
    slParticleModuleSizeOverTime size;
    size.Update(nullptr, &run.group, 0.1f, 0, 3, nullptr, maMatrix4x4_Identity);
    slParticleModuleColorOverTime colour;
    colour.Update(nullptr, &run.group, 0.1f, 0, 3, nullptr, maMatrix4x4_Identity);
    // At age 0.5 the size is 2 * 0.5 - 2 * 0.25 = 0.5 and the colour 1 - 0.25 = 0.75.
    const float sizes[3] = {0.0f, 0.5f, 0.0f}, colours[3] = {1.0f, 0.75f, 0.0f};
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(run.Floats(3, i)[2], sizes[i]);
        EXPECT_FLOAT_EQ(run.Floats(2, i)[1], colours[i]);
        EXPECT_FLOAT_EQ(run.Floats(2, i)[3], 0.6f);
    }
    // XYZ with Max = Min: the random number changes nothing.
    size.SetSwizzle(slParticleSizeSwizzle_XYZ);
    // The random number mixes between the two curves, so with equal curves age 0.5 gives 0.5
    // again.
    size.SetSizeOverTimeMax(size.GetSizeOverTimeMin());
    size.Update(nullptr, &run.group, 0.1f, 0, 3, nullptr, maMatrix4x4_Identity);
    EXPECT_FLOAT_EQ(run.Floats(3, 1)[0], 0.5f);
    // A maximum curve with only y set still spreads Uniform sizes: towards x's 0 by a quarter.
    slEvaluator<maVector3D> onlyY = slEvaluator<maVector3D>::Unset();
    // The 9 must not show up, as Uniform reads x only. The empty x counts as 0, and 0.5 moved a
    // quarter of the way to 0 is 0.375.
    onlyY.y = slEvaluator<float>::Constant(9.0f);
    size.SetSwizzle(slParticleSizeSwizzle_Uniform);
    size.SetSizeOverTimeMax(onlyY);
    size.Update(nullptr, &run.group, 0.1f, 0, 3, nullptr, maMatrix4x4_Identity);
    EXPECT_FLOAT_EQ(run.Floats(3, 1)[1], 0.375f);
    // Colours clamp to [0, 1]: a minimum of 2 gives 1, of -1 gives 0.
    for (const auto& [value, expected] : {std::pair{2.0f, 1.0f}, std::pair{-1.0f, 0.0f}})
    {
        slEvaluator<maVector3D> flat = slEvaluator<maVector3D>::Unset();
        // Constant curves make the particle's age irrelevant, so reading particle 2 is enough.
        flat.x = flat.y = flat.z = slEvaluator<float>::Constant(value);
        colour.SetColorOverTimeMin(flat);
        colour.Update(nullptr, &run.group, 0.1f, 0, 3, nullptr, maMatrix4x4_Identity);
        EXPECT_EQ(run.Floats(2, 2)[0], expected);
        EXPECT_EQ(run.Floats(2, 2)[3], 0.6f);
    }
}

TEST(SlParticleModuleSizeOverVelocity, MapsSpeedThroughTheInputRange)
{
    slParticleModuleSizeOverVelocity module;
    slTestModuleRun run(0xA, 4);
    // Only y is set, so the speed is that value.
    const float speeds[4] = {0.0f, 500.0f, 2000.0f, 10.0f};
    for (uint32_t i = 0; i < 4; ++i)
        run.Floats(1, i)[1] = speeds[i];
    // The second range has its ends swapped and must give the same sizes.
    for (const maVector3D& range : {maVector3D(0, 1000, 0), maVector3D(1000, 0, 0)})
    {
        module.SetInputRange(range);
        module.Update(nullptr, &run.group, 0.1f, 0, 4, nullptr, maMatrix4x4_Identity);
        // With the default curve 2t - 2t^2, speed 500 gives t = 0.5 and size 0.5. Speed 2000 is
        // limited to t = 1 and size 0, and speed 10 gives t = 0.01 and size 0.0198.
        const float expected[4] = {0.0f, 0.5f, 0.0f, 2.0f * 0.01f - 2.0f * 0.0001f};
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_NEAR(run.Floats(3, i)[0], expected[i], 1e-6f) << i;
    }
    // Equal ends: at or above them t = 1, below t = 0.
    module.SetInputRange(maVector3D(10, 10, 0));
    slEvaluator<maVector3D> line = slEvaluator<maVector3D>::Unset();
    line.x = slEvaluator<float>::Unset();
    line.x.SetMethod(2);
    // The only point is the value 3 at time 1, and at time 0 the curve is expected to give 0, so
    // the size tells t = 0 from t = 1.
    line.x.AddPoint(3.0f, 1.0f);
    module.SetSizeOverVelocity(line);
    module.SetSwizzle(slParticleSizeSwizzle_XY);
    module.Update(nullptr, &run.group, 0.1f, 0, 4, nullptr, maMatrix4x4_Identity);
    const float expected[4] = {0.0f, 3.0f, 3.0f, 3.0f};
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(run.Floats(3, i)[0], expected[i]) << i;
        EXPECT_EQ(run.Floats(3, i)[1], 0.0f);  // an empty y component gives 0
        EXPECT_EQ(run.Floats(3, i)[2], 1.0f);
    }
}

TEST(SlParticleModuleSpawn, ZeroParticlesWriteAndDrawNothing)
{
    slParticleModuleLocation location;
    location.SetVolumeType(slParticleModuleLocation::Box);
    slParticleModuleLifetime lifetime;
    slParticleModuleSize size;
    slParticleModuleColor colour;
    // The mask covers bits 0, 2, 3, 6, 7 and 8, the channels the four modules write. Two particles
    // exist, so a stray write to the first would change the copied bytes.
    slTestModuleRun run(0x1CD, 2);
    std::vector<uint8_t> before(run.group.GetData(), run.group.GetData() + run.group.GetDataSize());
    // This generator field changes as numbers are drawn, so an equal value afterwards stands for
    // no draws.
    const int left = run.random.left;
    slParticleModuleLocation::SpawnParticles(&location, nullptr, &run.group, 0.1f, 0, 0, maMatrix4x4_Identity, nullptr);
    slParticleModuleLifetime::SpawnParticles(&lifetime, nullptr, &run.group, 0.1f, 0, 0, maMatrix4x4_Identity, nullptr);
    slParticleModuleSize::SpawnParticles(&size, nullptr, &run.group, 0.1f, 0, 0, maMatrix4x4_Identity, nullptr);
    slParticleModuleColor::SpawnParticles(&colour, nullptr, &run.group, 0.1f, 0, 0, maMatrix4x4_Identity, nullptr);
    lifetime.Update(nullptr, &run.group, 0.1f, 0, 0, nullptr, maMatrix4x4_Identity);
    EXPECT_EQ(std::vector<uint8_t>(run.group.GetData(), run.group.GetData() + run.group.GetDataSize()), before);
    EXPECT_EQ(run.random.left, left);
}

TEST(SlParticleModuleVelocity, PropertiesInBlockOrder)
{
    slParticleModuleVelocity module;
    EXPECT_EQ(slParticleModuleVelocity::GetStaticClassID(), 7);
    const std::string text = module.GetParameterSourceText().c_str();
    const char* const lines[] = {"crUInt32 slParticleModuleVelocity_InheritEmitterVelocity",
                                 "crUInt32 slParticleModuleVelocity_VelocityVolume",
                                 "crUInt32 slParticleModuleVelocity_CoordinateSpace",
                                 "maVector3D slParticleModuleVelocity_VelocityMax",
                                 "maVector3D slParticleModuleVelocity_VelocityMin",
                                 "maVector4D slParticleModuleVelocity_VelocityDirection = GetVelocityDirection();"};
    size_t at = 0;
    // Each search starts at the previous hit, so a property that comes earlier in the text than
    // the one before it is not found. That makes the order count, not just the presence.
    for (const char* line : lines)
    {
        const size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << line;
        at = found;
    }
    module.SetVelocityDirection(maVector4D(0, 1, 0, 0.5f));
    EXPECT_EQ(module.GetVelocityDirection().w, 0.5f);
}

TEST(SlParticleModuleVelocity, ConeAndDiscSamplers)
{
    // W is the axis of the cone; P and Q span the plane across it.
    const maVector3D w(0, 1, 0), p(1, 0, 0), q(0, 0, 1);
    utlRandom g, check;
    utlRandom_Seed(&g, 5);
    utlRandom_Seed(&check, 5);
    // Half-angle 0 and equal bounds: exactly s W, three draws a call.
    for (int i = 0; i < 4; ++i)
    {
        // The result is fixed by the arguments, yet three numbers are still drawn, so a caller's
        // random sequence does not depend on the angle or bounds.
        const maVector3D v = slParticleModuleVelocity::RandomConeVelocity(&g, w, p, q, 0.0f, 3.0f, 3.0f);
        EXPECT_EQ(v.x, 0.0f);
        EXPECT_EQ(v.y, 3.0f);
        EXPECT_EQ(v.z, 0.0f);
    }
    // Four calls with three draws each make 12, after which both generators must agree on the next
    // number.
    for (int d = 0; d < 12; ++d)
        utlRandom_UInt32(&check);
    EXPECT_EQ(utlRandom_UInt32(&g), utlRandom_UInt32(&check));
    // Discs lie in the plane of P and Q at the drawn speed; bounds may come in either order.
    for (int i = 0; i < 50; ++i)
    {
        // The bounds are passed as 5 and 2, larger first, and the length must still lie between 2
        // and 5, with a little room for rounding.
        const maVector3D v = slParticleModuleVelocity::RandomDiscVelocity(&g, p, q, 5.0f, 2.0f);
        EXPECT_EQ(v.y, 0.0f);
        const float length = std::sqrt(v.x * v.x + v.z * v.z);
        EXPECT_GE(length, 2.0f - 1e-5f);
        EXPECT_LE(length, 5.0f + 1e-5f);
    }
    // A cone keeps its tilt from the axis within the half-angle.
    for (int i = 0; i < 50; ++i)
    {
        const maVector3D v = slParticleModuleVelocity::RandomConeVelocity(&g, w, p, q, 0.3f, 1.0f, 1.0f);
        // At speed 1 the y component is the cosine of the tilt from W, so a tilt of at most 0.3
        // means y is at least cos(0.3), about 0.955.
        EXPECT_GE(v.y, std::cos(0.3f) - 1e-5f);
    }
}
