/*
 * Runs the particle motion modules on small groups of particles and checks the position and
 * velocity channels they write. The expected values come from hand-worked tables, from a second
 * generator with the same seed that replays the random draws, or from a plain loop that must match
 * bit for bit. Most tests build an slTestMotionRun, fill its channels, call Update or
 * SpawnParticles on a range, and compare the group's bytes before and after. Spawning draws from
 * the thread of control's current particle generator, which the run installs and later restores,
 * so a run must exist before a module spawns.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Particles/Jobs/SL_ParticleBatch.h"
#include "Particles/Modules/Motion/SL_ParticleModuleAcceleration.h"
#include "Particles/Modules/Motion/SL_ParticleModuleAccelerationOverTime.h"
#include "Particles/Modules/Motion/SL_ParticleModuleCollisionPlane.h"
#include "Particles/Modules/Motion/SL_ParticleModuleDrift.h"
#include "Particles/Modules/Motion/SL_ParticleModuleGravity.h"
#include "Particles/Modules/Motion/SL_ParticleModuleLineAttraction.h"
#include "Particles/Modules/Motion/SL_ParticleModulePointAttraction.h"
#include "Particles/Modules/Motion/SL_ParticleModulePointAttractionOverTime.h"
#include "Particles/Modules/Motion/SL_ParticleModuleTileableVolume.h"
#include "Particles/Modules/Motion/SL_ParticleModuleVelocity.h"
#include "Particles/Modules/Motion/SL_ParticleModuleVelocityOverTime.h"
#include "Particles/System/SL_ParticleGroup.h"
#include "Particles/System/SL_ParticleRandom.h"
#include "SL_ModuleTestSupport.h"
#include "Utility/UTL_Random.h"

namespace
{
// The speed tests expect this on top of the curve value, so a curve of zero still gives a tiny
// speed instead of 0. In float it shows only near small values: 1 + 2^-23 is the next float after
// 1, while 6 + 2^-23 rounds back to 6.
constexpr float kEpsilon23 = 1.1920929e-7f;

// A group of the channels with count fresh particles, and a seeded particle generator.
struct slTestMotionRun
{
    // channels is a bit mask: 0x3 holds channels 0 and 1 (position and velocity), 0x42 holds 1 and
    // 6, and 0x143 holds 0, 1, 6 and 8.
    explicit slTestMotionRun(uint32_t channels, uint32_t count, uint32_t seed = 9)
    {
        group.Init(channels, 256);
        if (count > 0)
            group.Allocate(count);
        utlRandom_Seed(&random, seed);
        // The current generator now points into this object, so the run has to stay in place and
        // outlive the calls that draw. The former pointer is kept because the destructor puts it
        // back; runs that overlap must therefore end in reverse order.
        previous = slParticleRandom_SetCurrent(&random);
    }
    ~slTestMotionRun() { slParticleRandom_SetCurrent(previous); }
    // bit is the channel's number, not its mask, and i is the particle's index. The reference
    // points straight into the group, so a test both writes inputs and reads results through it.
    maVector3D& Vector(int32_t bit, uint32_t i) { return *static_cast<maVector3D*>(group.GetElement(bit, i)); }
    float& Float(int32_t bit, uint32_t i) { return *static_cast<float*>(group.GetElement(bit, i)); }
    // Copies the group's data, so a snapshot taken before an update stays unchanged while the
    // update writes in place.
    std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(group.GetData(), group.GetData() + group.GetDataSize()); }

    slParticleGroup group;
    utlRandom random;
    utlRandom* previous;
};

// Turned 90 degrees about z (x goes to y) and moved by (5, 6, 7).
maMatrix4x4 slTest_TurnedWorld()
{
    maMatrix4x4 m = maMatrix4x4_Identity;
    // Vectors are rows here: a direction becomes x * row 0 + y * row 1 + z * row 2, so (x, y, z)
    // turns into (-y, x, z). Row 3 is the translation, which directions must not pick up.
    m.m[0][0] = 0.0f;
    m.m[0][1] = 1.0f;
    m.m[1][0] = -1.0f;
    m.m[1][1] = 0.0f;
    m.m[3][0] = 5.0f;
    m.m[3][1] = 6.0f;
    m.m[3][2] = 7.0f;
    return m;
}

float slTest_Length(const maVector3D& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

float slTest_DegreesFrom(const maVector3D& v, const maVector3D& axis)
{
    // A zero-length v makes this 0 / 0, which is NaN.
    const float c = (v.x * axis.x + v.y * axis.y + v.z * axis.z) / (slTest_Length(v) * slTest_Length(axis));
    // Rounding can push the cosine of parallel vectors just past 1, where acos gives NaN, hence
    // the clamp. fmax drops a NaN in favour of -1, so a zero vector reads as about 180 degrees and
    // fails the narrow-angle checks instead of slipping through.
    return std::acos(std::fmin(1.0f, std::fmax(-1.0f, c))) * 57.29578f;
}

bool slTest_Same(const maVector3D& a, const maVector3D& b)
{
    // Compares bits, not values: 0.0 and -0.0 differ, while two NaNs with the same bits are equal.
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// Copies x, y and z of the four-component entries and drops w. The copy lets a test compare the
// table with what a later Prepare leaves.
std::vector<maVector3D> slTest_Table(const slParticleModuleVelocity& module)
{
    std::vector<maVector3D> table;
    for (int32_t i = 0; i < slParticleModuleVelocity::kTableSize; ++i)
    {
        const maVector4D& e = module.GetVelocityTable()[i];
        table.emplace_back(e.x, e.y, e.z);
    }
    return table;
}

// The generator starts afresh from the seed at each call, so the same seed and settings give the
// same table. The default of 666 is also what the table test uses for its replay.
void slTest_Prepare(slParticleModuleVelocity& module, uint32_t seed = 666)
{
    utlRandom g;
    utlRandom_Seed(&g, seed);
    module.Prepare(&g);
}
}  // namespace

// Prepare with seed 666, one case per volume and direction: what every entry must satisfy, and
// where the samplers are called, the exact entries of the sampler with the expected frame.
TEST(SlParticleModuleVelocity, PrepareFillsTheTableFromTheVolume)
{
    // Half of the 45 degrees held in the direction's w, in radians: w is the full opening of the
    // cone, so entries may lean at most 22.5 degrees from the axis.
    const float half = 22.5f * 0.017453292f;
    const struct
    {
        const char* name;
        uint32_t volume;
        maVector4D direction;
        // These become the x of Min and Max. The box takes them as its x range, even with lo above
        // hi, while the cone, ring and sphere read them as the range of speeds.
        float lo, hi;
        // Must be true of each table entry, whatever was drawn.
        std::function<bool(const maVector3D&)> holds;
        // The sampler each entry comes from (null: no exact check).
        std::function<maVector3D(utlRandom*)> sample;
    } cases[] = {
        {"defaults: a box of x, y in [-1, 1], z = 2", slParticleModuleVelocity::Box, {0, 1, 0, 45}, 1.0f, -1.0f,
         [](const maVector3D& v) { return v.x >= -1 && v.x <= 1 && v.y >= -1 && v.y <= 1 && v.z == 2.0f; }, nullptr},
        {"cone about up: ref (0, 0, 1), V (1, 0, 0), U (0, 0, -1)", slParticleModuleVelocity::Cone, {0, 1, 0, 45}, 3.0f,
         3.0f,
         [](const maVector3D& v) {
             return std::fabs(slTest_Length(v) - 3.0f) < 3e-6f && slTest_DegreesFrom(v, {0, 1, 0}) <= 22.5f + 1e-3f;
         },
         [half](utlRandom* g) {
             // The frame comes from W = (0, 1, 0): its cross product with the up axis would be
             // zero, so (0, 0, 1) stands in. That gives V = W x ref = (1, 0, 0) and U = W x V =
             // (0, 0, -1).
             return slParticleModuleVelocity::RandomConeVelocity(g, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}, half, 3.0f, 3.0f);
         }},
        {"cone of angle 0: speed times W", slParticleModuleVelocity::Cone, {0, 2, 0, 0}, 2.0f, 4.0f,
         [](const maVector3D& v) { return v.x == 0.0f && v.z == 0.0f && v.y >= 2.0f && v.y <= 4.0f; }, nullptr},
        {"cone off the up axis: U and V a tenth long", slParticleModuleVelocity::Cone, {0.1f, 1, 0, 45}, 1.0f, 1.0f,
         [](const maVector3D& v) { return slTest_DegreesFrom(v, {0.1f, 1, 0}) < 2.5f; },
         [half](utlRandom* g) {
             // V = W x up is deliberately not normalised. W.x is 0.1 / sqrt(1.01) = 0.0995, so V =
             // (0, 0, 0.0995), and U = W x V has the same length. The cone narrows to about a
             // tenth, which is why the bound is 2.5 degrees and not 22.5. Normalising either
             // vector would change the entries.
             const maVector3D d(0.1f, 1.0f, 0.0f);
             maVector3D w, v, u;
             maVector3D::Scale(&w, maVector3D::InverseLength(d), d);
             maVector3D::Cross(&v, w, maVector3D(0, 1, 0));
             maVector3D::Cross(&u, w, v);
             EXPECT_NEAR(slTest_Length(v), 0.0995f, 1e-4f);
             return slParticleModuleVelocity::RandomConeVelocity(g, w, v, u, half, 1.0f, 1.0f);
         }},
        {"ring: perpendicular to W", slParticleModuleVelocity::Ring, {1, 0, 0, 45}, 2.0f, 2.0f,
         [](const maVector3D& v) { return std::fabs(v.x) < 1e-6f && std::fabs(slTest_Length(v) - 2.0f) < 2e-6f; },
         [](utlRandom* g) {
             // W = (1, 0, 0) is not parallel to up, so V = W x up = (0, 0, 1) and U = W x V = (0,
             // -1, 0). The order of the cross products matters, since swapping them flips signs
             // and breaks the exact match.
             return slParticleModuleVelocity::RandomDiscVelocity(g, {0, 0, 1}, {0, -1, 0}, 2.0f, 2.0f);
         }},
        {"zero direction cone: zero", slParticleModuleVelocity::Cone, {0, 0, 0, 45}, 1.0f, 5.0f,
         [](const maVector3D& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }, nullptr},
        {"zero direction ring: zero", slParticleModuleVelocity::Ring, {0, 0, 0, 45}, 1.0f, 5.0f,
         [](const maVector3D& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }, nullptr},
        {"sphere: speeds in range", slParticleModuleVelocity::Sphere, {0, 1, 0, 45}, 2.0f, 3.0f,
         [](const maVector3D& v) { return slTest_Length(v) >= 2.0f - 1e-5f && slTest_Length(v) <= 3.0f + 1e-5f; },
         [](utlRandom* g) { return slParticleModuleVelocity::RandomSphereVelocity(g, 2.0f, 3.0f); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        slParticleModuleVelocity module;
        module.SetVelocityVolume(c.volume);
        module.SetVelocityDirection(c.direction);
        // y runs from 1 down to -1 and z is 2 at both ends, so the box case also covers a reversed
        // range and an empty one. Only x varies between the cases.
        module.SetVelocityMin(maVector3D(c.lo, 1.0f, 2.0f));
        module.SetVelocityMax(maVector3D(c.hi, -1.0f, 2.0f));
        slTest_Prepare(module);
        const std::vector<maVector3D> table = slTest_Table(module);
        utlRandom check;
        // One generator replays the whole table, so the order of the entries and the draws per
        // entry are checked too: one draw too many would shift the entries that follow.
        utlRandom_Seed(&check, 666);
        for (size_t i = 0; i < table.size(); ++i)
        {
            // ASSERT stops at the first bad entry, since a slip in the draws would make the later
            // ones fail as well.
            ASSERT_TRUE(c.holds(table[i])) << i << ": " << table[i].x << " " << table[i].y << " " << table[i].z;
            if (c.sample)
            {
                ASSERT_TRUE(slTest_Same(table[i], c.sample(&check))) << i;
            }
        }
    }
    // The cone off the axis is narrow but not a line.
    slParticleModuleVelocity narrow;
    narrow.SetVelocityVolume(slParticleModuleVelocity::Cone);
    narrow.SetVelocityDirection(maVector4D(0.1f, 1, 0, 45));
    slTest_Prepare(narrow);
    float widest = 0.0f;
    for (const maVector3D& v : slTest_Table(narrow))
        widest = std::fmax(widest, slTest_DegreesFrom(v, {0.1f, 1, 0}));
    // The upper bound alone would also accept entries lying exactly on the axis, so some entry
    // must lean by more than a degree.
    EXPECT_GT(widest, 1.0f);

    // Radial zeroes the table; a volume above 4 leaves it as it was.
    slParticleModuleVelocity module;
    slTest_Prepare(module);
    const std::vector<maVector3D> box = slTest_Table(module);
    module.SetVelocityVolume(9);
    // A different seed on purpose: refilling with 666 could reproduce the same box and hide that
    // the table had been written.
    slTest_Prepare(module, 1);
    EXPECT_EQ(std::memcmp(slTest_Table(module).data(), box.data(), box.size() * sizeof(maVector3D)), 0);
    module.SetVelocityVolume(slParticleModuleVelocity::Radial);
    slTest_Prepare(module);
    for (const maVector3D& v : slTest_Table(module))
        ASSERT_TRUE(v.x == 0.0f && v.y == 0.0f && v.z == 0.0f);
}

// Spawn over particles 1-3 of five: one draw per particle picks the entry, the volumes 0-3 turn
// with the emitter in local space, radial never, and the emitter's velocity is added last.
TEST(SlParticleModuleVelocity, SpawnPicksTurnsAndInherits)
{
    const maMatrix4x4 turned = slTest_TurnedWorld();
    const float emitterVelocity[3] = {0.0f, 0.0f, 10.0f};
    const maVector3D origin(5.0f, 6.0f, 7.0f);
    const struct
    {
        const char* name;
        uint32_t volume, space, inherit;
        const maMatrix4x4* world;
        // Radial particles fly along this offset. With (2, 0, 0) and speed 3 the velocity is (3,
        // 0, 0), and with (0, -5, 0) it is (0, -3, 0) before the emitter's 10 on z is added.
        maVector3D position;  // of the new particles, relative to the emitter's origin
        // The expected velocity from the table entry drawn (or the channel's old value).
        std::function<maVector3D(const maVector3D& entry)> expected;
        uint32_t drawsPerParticle;
    } cases[] = {
        {"world box", 0, 1, 0, &turned, {}, [](const maVector3D& e) { return e; }, 1},
        {"local box, identity emitter", 0, 0, 0, &maMatrix4x4_Identity, {}, [](const maVector3D& e) { return e; }, 1},
        {"local box, turned emitter", 0, 0, 0, &turned, {}, [](const maVector3D& e) { return maVector3D(-e.y, e.x, e.z); }, 1},
        {"local box, turned, inheriting", 0, 0, 1, &turned, {},
         [](const maVector3D& e) { return maVector3D(-e.y, e.x, e.z + 10.0f); }, 1},
        {"radial at (2, 0, 0) from the origin, turned", 4, 0, 0, &turned, {2, 0, 0},
         [](const maVector3D&) { return maVector3D(3, 0, 0); }, 1},
        {"radial inheriting", 4, 1, 1, &turned, {0, -5, 0}, [](const maVector3D&) { return maVector3D(0, -3, 10); }, 1},
        {"volume 7 keeps the channel, turned and inherited", 7, 0, 1, &turned, {},
         [](const maVector3D&) { return maVector3D(-2, 1, 13); }, 0},
    };
    // The module and its table serve all the cases below. Changing the volume later only changes
    // how spawning uses the table, which keeps its box entries because Prepare isn't called again.
    slParticleModuleVelocity module;
    // Min and Max share x = 3, which fixes the x of the box entries and also makes the radial
    // speed exactly 3 whatever is drawn.
    module.SetVelocityMin(maVector3D(3.0f, -1.0f, -1.0f));
    module.SetVelocityMax(maVector3D(3.0f, 1.0f, 1.0f));
    module.SetVelocityVolume(0);
    slTest_Prepare(module);  // a box: entries (3, y, z)
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        module.SetVelocityVolume(c.volume);
        module.SetCoordinateSpace(c.space);
        module.SetInheritEmitterVelocity(c.inherit);
        slTestMotionRun run(0x3, 5, 31);
        for (uint32_t i = 0; i < 5; ++i)
        {
            // The position must be relative to the origin of the world in use: (5, 6, 7) for the
            // turned one, zero for the identity. Worlds are told apart by address, so the table
            // has to point at this same matrix object.
            const maVector3D& o = c.world == &turned ? origin : maVector3D(0, 0, 0);
            run.Vector(0, i) = maVector3D(o.x + c.position.x, o.y + c.position.y, o.z + c.position.z);
            // An old velocity that shows whether spawning overwrites it. Volume 7 starts from this
            // value: (1, 2, 3) turns into (-2, 1, 3), and inheriting adds 10 to z, giving (-2, 1,
            // 13).
            run.Vector(1, i) = maVector3D(1, 2, 3);
        }
        const std::vector<uint8_t> before = run.Bytes();
        slParticleModuleVelocity::SpawnParticles(&module, nullptr, &run.group, 0.1f, 1, 3, *c.world, emitterVelocity);
        utlRandom check;
        // The same seed as the run, so this generator repeats the draws the spawn has just made,
        // in particle order.
        utlRandom_Seed(&check, 31);
        for (uint32_t i = 1; i < 4; ++i)
        {
            // Stays as it is for volume 7, which draws nothing. For the radial volume one draw is
            // made and dropped, since a range from 3 to 3 gives the same speed for any number.
            maVector3D entry(1, 2, 3);
            if (c.volume < 4)
            {
                // The bound of 511 has to match the one used in spawning, or the replay would pick
                // other entries.
                const maVector4D& e = module.GetVelocityTable()[utlRandom_UIntUpTo(&check, 511)];
                entry = maVector3D(e.x, e.y, e.z);
            }
            else if (c.volume == 4)
                utlRandom_UInt32(&check);
            const maVector3D want = c.expected(entry);
            const maVector3D got = run.Vector(1, i);
            EXPECT_NEAR(got.x, want.x, 1e-6f) << i;
            EXPECT_NEAR(got.y, want.y, 1e-6f) << i;
            EXPECT_NEAR(got.z, want.z, 1e-6f) << i;
        }
        // Equal next values show that both generators have advanced by the same number of draws.
        EXPECT_EQ(utlRandom_UInt32(&run.random), utlRandom_UInt32(&check)) << "draws";
        // Particles 0 and 4 and the positions are untouched.
        const std::vector<uint8_t> after = run.Bytes();
        // The velocities follow the positions, at 12 bytes per particle. The first comparison
        // covers the positions and the velocity of particle 0; the second starts at 4 * 12 = 48,
        // the velocity of particle 4.
        const size_t velocities = size_t(run.group.GetOffset(1));
        EXPECT_EQ(std::memcmp(after.data(), before.data(), velocities + 12), 0);
        EXPECT_EQ(std::memcmp(&after[velocities + 48], &before[velocities + 48], 12), 0);
    }
    // A radial particle on the emitter's origin takes a sphere sample: four draws, length 3.
    module.SetVelocityVolume(slParticleModuleVelocity::Radial);
    module.SetInheritEmitterVelocity(0);
    slTestMotionRun run(0x3, 1, 5);
    // Matches the translation of the turned world, so the offset has no length and gives no
    // direction to fly in.
    run.Vector(0, 0) = origin;
    slParticleModuleVelocity::SpawnParticles(&module, nullptr, &run.group, 0.1f, 0, 1, turned, emitterVelocity);
    utlRandom check;
    utlRandom_Seed(&check, 5);
    EXPECT_TRUE(slTest_Same(run.Vector(1, 0), slParticleModuleVelocity::RandomSphereVelocity(&check, 3.0f, 3.0f)));
    EXPECT_NEAR(slTest_Length(run.Vector(1, 0)), 3.0f, 1e-5f);
    // No particles: nothing drawn or written.
    const std::vector<uint8_t> before = run.Bytes();
    // The generator's remaining count drops as it is drawn from, so an unchanged value shows that
    // nothing was drawn.
    const int32_t left = run.random.left;
    slParticleModuleVelocity::SpawnParticles(&module, nullptr, &run.group, 0.1f, 0, 0, turned, emitterVelocity);
    EXPECT_EQ(run.Bytes(), before);
    EXPECT_EQ(run.random.left, left);
}

TEST(SlParticleModuleVelocityOverTime, SetsTheSpeedAndKeepsTheDirection)
{
    const slEvaluator<float> two = slEvaluator<float>::Constant(2.0f);
    const slEvaluator<float> six = slEvaluator<float>::Constant(6.0f);
    const struct
    {
        const char* name;
        slEvaluator<float> min, max;
        maVector3D velocity;
        // Blends Min and Max: with 2, 6 and 0.25 the speed is 2 + (6 - 2) * 0.25 = 3. With Max
        // unset, Min alone counts, so 0.5 still gives 1 in the defaults case.
        float random;
        float speed;  // the expected speed (0: at rest)
    } cases[] = {
        {"defaults", slEvaluator<float>::Constant(1.0f), slEvaluator<float>::Unset(), {3, 4, 0}, 0.5f, 1.0f + kEpsilon23},
        {"at rest stays at rest", slEvaluator<float>::Constant(1.0f), slEvaluator<float>::Unset(), {0, 0, 0}, 0.5f, 0.0f},
        {"random 0 follows Min", two, six, {0, 0, -7}, 0.0f, 2.0f + kEpsilon23},
        {"random 1 follows Max", two, six, {0, 0, -7}, 1.0f, 6.0f + kEpsilon23},
        {"between", two, six, {0, 0, -7}, 0.25f, 3.0f + kEpsilon23},
        {"empty Min, unset Max", slEvaluator<float>::Unset(), slEvaluator<float>::Unset(), {1, 1, 1}, 0.5f, kEpsilon23},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        slParticleModuleVelocityOverTime module;
        module.SetVelocityOverTimeMin(c.min);
        module.SetVelocityOverTimeMax(c.max);
        slTestMotionRun run(0x143, 1);
        run.Vector(1, 0) = c.velocity;
        // The curves are constant, so this value doesn't affect the expected speed.
        run.Float(6, 0) = 0.3f;
        run.Float(8, 0) = c.random;
        module.Update(nullptr, &run.group, 0.1f, 0, 1, nullptr, maMatrix4x4_Identity);
        const maVector3D v = run.Vector(1, 0);
        // A resting particle has no direction to keep. It must come through bit for bit, and
        // leaving here also avoids dividing by its zero length below.
        if (c.speed == 0.0f)
        {
            EXPECT_TRUE(slTest_Same(v, c.velocity));
            continue;
        }
        // Rescales the old velocity to the new speed: (3, 4, 0) has length 5, so a speed of 1
        // gives k = 0.2 and (0.6, 0.8, 0). The time step plays no part.
        const float k = c.speed / slTest_Length(c.velocity);
        EXPECT_FLOAT_EQ(v.x, c.velocity.x * k);
        EXPECT_FLOAT_EQ(v.y, c.velocity.y * k);
        EXPECT_FLOAT_EQ(v.z, c.velocity.z * k);
    }
    // A negative value turns the particle round.
    slParticleModuleVelocityOverTime module;
    module.SetVelocityOverTimeMin(slEvaluator<float>::Constant(-2.0f));
    slTestMotionRun run(0x143, 1);
    run.Vector(1, 0) = maVector3D(0, 4, 0);
    module.Update(nullptr, &run.group, 0.1f, 0, 1, nullptr, maMatrix4x4_Identity);
    EXPECT_FLOAT_EQ(run.Vector(1, 0).y, -2.0f);
}

// One update of each velocity-changing module on a particle at rest.
TEST(SlParticleModuleAcceleration, AccelerationsByCoordinateSpace)
{
    const maMatrix4x4 turned = slTest_TurnedWorld();
    // Returns the module through its base class, so that one table can hold different modules and
    // call Update on them alike.
    const auto acceleration = [](uint32_t space, maVector3D a) {
        auto m = std::make_unique<slParticleModuleAcceleration>();
        m->SetCoordinateSpace(space);
        m->SetAcceleration(a);
        return std::unique_ptr<slParticleModule>(std::move(m));
    };
    const auto overTime = [](uint32_t space, slEvaluator<maVector3D> curve) {
        auto m = std::make_unique<slParticleModuleAccelerationOverTime>();
        m->SetCoordinateSpace(space);
        m->SetAccelerationOverTime(curve);
        return std::unique_ptr<slParticleModule>(std::move(m));
    };
    const auto gravity = [](float g) {
        auto m = std::make_unique<slParticleModuleGravity>();
        m->SetGravity(g);
        return std::unique_ptr<slParticleModule>(std::move(m));
    };
    slTestXml onlyX("<m><AccelerationOverTime><x><eval_method>0</eval_method><point data=\"2.000000\" "
                    "time=\"0.000000\" /></x></AccelerationOverTime></m>");
    slParticleModuleAccelerationOverTime fromFile;
    // Loading replaces the whole default curve. y and z are missing from the XML, so they end up
    // unset and add nothing; had the default y of -9.8 survived, the expected velocity would not
    // be (1, 0, 0).
    fromFile.LoadXML(onlyX.Root());
    const struct
    {
        const char* name;
        std::unique_ptr<slParticleModule> module;
        const maMatrix4x4* world;
        float dt;
        // The velocity after one step from rest: -9.8 * 0.5 = -4.9. For local space (1, 0, 0)
        // turns to (0, 1, 0) and gives (0, 0.5, 0); adding the translation by mistake would bring
        // in 5, 6 and 7.
        maVector3D expected;
    } cases[] = {
        {"acceleration defaults", std::make_unique<slParticleModuleAcceleration>(), &turned, 0.5f, {0, -4.9f, 0}},
        {"acceleration in space 2 is world", acceleration(2, {0, -9.8f, 0}), &turned, 0.5f, {0, -4.9f, 0}},
        {"local acceleration turns, never moves", acceleration(0, {1, 0, 0}), &turned, 0.5f, {0, 0.5f, 0}},
        {"zero step", std::make_unique<slParticleModuleAcceleration>(), &turned, 0.0f, {0, 0, 0}},
        {"over time defaults", std::make_unique<slParticleModuleAccelerationOverTime>(), &turned, 0.5f, {0, -4.9f, 0}},
        {"over time, local, turned", overTime(0, slEvaluator<maVector3D>::Constant({1, 0, 0})), &turned, 0.5f, {0, 0.5f, 0}},
        {"over time, a file curve with only x", overTime(1, fromFile.GetAccelerationOverTime()), &turned, 0.5f,
         {1, 0, 0}},
        {"gravity defaults ignore the emitter", std::make_unique<slParticleModuleGravity>(), &turned, 0.5f, {0, -4.9f, 0}},
        {"negative gravity lifts", gravity(-2.0f), &maMatrix4x4_Identity, 0.5f, {0, 1, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The velocity isn't set here, so the expected values rely on a freshly allocated particle
        // being at rest.
        slTestMotionRun run(0x42, 1);
        c.module->Update(nullptr, &run.group, c.dt, 0, 1, nullptr, *c.world);
        EXPECT_NEAR(run.Vector(1, 0).x, c.expected.x, 1e-6f);
        EXPECT_NEAR(run.Vector(1, 0).y, c.expected.y, 1e-6f);
        EXPECT_NEAR(run.Vector(1, 0).z, c.expected.z, 1e-6f);
    }
    // The default curve: method 0 and one point on each component.
    const slEvaluator<maVector3D> curve = slParticleModuleAccelerationOverTime().GetAccelerationOverTime();
    for (const slEvaluator<float>* component : {&curve.x, &curve.y, &curve.z})
    {
        EXPECT_EQ(component->method, slEvaluatorMethod_Constant);
        EXPECT_EQ(component->count, 1);
        EXPECT_EQ(component->time[0], 0.0f);
    }
    EXPECT_EQ(curve.y.data[0], -9.8f);
    EXPECT_EQ(fromFile.GetAccelerationOverTime().y.method, slEvaluatorMethod_Unset);
}

TEST(SlParticleModuleVelocity, UpdateMovesByVelocityTimesStep)
{
    slParticleModuleVelocity module;
    slTestMotionRun run(0x3, 1);
    run.Vector(0, 0) = maVector3D(1, 2, 3);
    run.Vector(1, 0) = maVector3D(2, 0, -4);
    module.Update(nullptr, &run.group, 0.0f, 0, 1, nullptr, maMatrix4x4_Identity);
    EXPECT_TRUE(slTest_Same(run.Vector(0, 0), maVector3D(1, 2, 3)));
    // (2, 0, -4) * 0.5 = (1, 0, -2), added to (1, 2, 3), gives (2, 2, 1). These numbers are exact
    // in float, so the bits can be compared.
    module.Update(nullptr, &run.group, 0.5f, 0, 1, nullptr, maMatrix4x4_Identity);
    EXPECT_TRUE(slTest_Same(run.Vector(0, 0), maVector3D(2, 2, 1)));
}

TEST(SlParticleModuleDrift, JittersFromTheSeedOrDamps)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Rates that leave the velocities alone, and the damping factors.
    const struct
    {
        float rate, dt;
        // The factor is rate * dt + 1, held at 0 from below: -2 at 0.1 gives 0.8, and -2 at 2
        // would give -3 but stops the particle instead of reversing it. A rate of 0 or NaN skips
        // the damping altogether.
        float factor;  // -1: unchanged
    } damping[] = {{0.0f, 0.1f, -1}, {nan, 0.1f, -1}, {-2.0f, 0.1f, 0.8f}, {-2.0f, 0.5f, 0.0f}, {-2.0f, 0.0f, 1.0f},
                   {-2.0f, 2.0f, 0.0f}};
    for (const auto& c : damping)
    {
        SCOPED_TRACE(testing::Message() << c.rate << " at " << c.dt);
        slParticleModuleDrift module;
        module.SetDriftRate(c.rate);
        slTestMotionRun run(0x2, 3);
        for (uint32_t i = 0; i < 3; ++i)
            run.Vector(1, i) = maVector3D(1.5f, -2.5f, float(i));
        const std::vector<uint8_t> before = run.Bytes();
        module.Update(nullptr, &run.group, c.dt, 0, 3, nullptr, maMatrix4x4_Identity);
        if (c.factor < 0.0f)
        {
            EXPECT_EQ(run.Bytes(), before);
            continue;
        }
        for (uint32_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(run.Vector(1, i).x, 1.5f * c.factor) << i;
            EXPECT_EQ(run.Vector(1, i).z, float(i) * c.factor) << i;
        }
    }

    // Jitter: each component moves by the kick of (seed, index, axis), whatever the step.
    slParticleModuleDriftProperties props;
    props.SetDefaults();
    std::vector<float> v(3 * 6, 0.5f);
    // The array starts at the first particle to change, and 10 only enters the hash as that
    // particle's index. Passing the start of a larger array together with 10 would not skip any
    // velocities.
    slParticleModuleDrift::UpdateRange(props, v.data(), 10, 6, 0.1f, 77);
    std::vector<float> again(3 * 6, 0.5f);
    slParticleModuleDrift::UpdateRange(props, again.data(), 10, 6, 1.0f, 77);
    EXPECT_EQ(v, again);
    for (uint32_t i = 0; i < 6; ++i)
        for (uint32_t axis = 0; axis < 3; ++axis)
        {
            // Hashes the absolute index 10 + i, so a particle's kick doesn't depend on how the
            // group is split into ranges.
            const float kick = slParticleBatch_Kick(slParticleBatch_Hash(77, 10 + i, axis), -1.0f, 1.0f);
            EXPECT_EQ(v[3 * i + axis], 0.5f + kick);
            EXPECT_LE(std::fabs(kick), 1.0f);
        }
    std::vector<float> otherSeed(3 * 6, 0.5f);
    slParticleModuleDrift::UpdateRange(props, otherSeed.data(), 10, 6, 0.1f, 78);
    EXPECT_NE(otherSeed, v);
    // The module reads the instance's frame seed; the particle generator is never drawn from.
    slTestMotionRun run(0x2, 2);
    const int32_t left = run.random.left;
    slParticleModuleDrift module;
    // With no instance the seed is 0, as the hash expected for particle 1 below shows. Particle 0
    // lies outside the range and stays at rest.
    module.Update(nullptr, &run.group, 0.1f, 1, 1, nullptr, maMatrix4x4_Identity);
    EXPECT_EQ(run.random.left, left);
    EXPECT_EQ(run.Vector(1, 0).x, 0.0f);
    EXPECT_EQ(run.Vector(1, 1).y, slParticleBatch_Kick(slParticleBatch_Hash(0, 1, 1), -1.0f, 1.0f));

    // Both ends are reachable: over 100,000 particles the kicks reach -1 and 1 exactly.
    std::vector<float> many(3 * 100000, 0.0f);
    slParticleModuleDrift::UpdateRange(props, many.data(), 0, 100000, 0.1f, 12345);
    float lowest = 0.0f, highest = 0.0f, sum = 0.0f;
    for (float k : many)
    {
        lowest = std::fmin(lowest, k);
        highest = std::fmax(highest, k);
        sum += k;
    }
    EXPECT_EQ(lowest, -1.0f);
    EXPECT_EQ(highest, 1.0f);
    // The mean of 300,000 kicks spread evenly over [-1, 1] has a standard deviation of about 0.577
    // / sqrt(300000) = 0.001, so 0.01 leaves ample room.
    EXPECT_NEAR(sum / float(many.size()), 0.0f, 0.01f);
    EXPECT_EQ(slParticleBatch_Kick(0u, -1.0f, 1.0f), -1.0f);
    EXPECT_EQ(slParticleBatch_Kick(0xFFFFFFFFu, -1.0f, 1.0f), 1.0f);
}

// Every update changes only [first, first + count); count 0 writes nothing. The particles lie
// behind the default collision plane and outside the default tileable box, so every module acts.
TEST(SlParticleModuleMotion, UpdatesKeepToTheirRange)
{
    std::vector<std::unique_ptr<slParticleModule>> modules;
    modules.push_back(std::make_unique<slParticleModuleVelocity>());
    modules.push_back(std::make_unique<slParticleModuleVelocityOverTime>());
    modules.push_back(std::make_unique<slParticleModuleAcceleration>());
    modules.push_back(std::make_unique<slParticleModuleAccelerationOverTime>());
    modules.push_back(std::make_unique<slParticleModuleDrift>());
    modules.push_back(std::make_unique<slParticleModuleGravity>());
    // A second drift module, since a negative rate takes the damping path where the default one
    // jitters. At a step of 0.1 the factor is -3 * 0.1 + 1 = 0.7.
    auto damping = std::make_unique<slParticleModuleDrift>();
    damping->SetDriftRate(-3.0f);
    modules.push_back(std::move(damping));
    modules.push_back(std::make_unique<slParticleModulePointAttraction>());
    modules.push_back(std::make_unique<slParticleModulePointAttractionOverTime>());
    modules.push_back(std::make_unique<slParticleModuleLineAttraction>());
    modules.push_back(std::make_unique<slParticleModuleCollisionPlane>());
    modules.push_back(std::make_unique<slParticleModuleTileableVolume>());
    for (const auto& module : modules)
    {
        SCOPED_TRACE(module->GetClassID());
        slTestMotionRun run(0x143, 5);
        for (uint32_t i = 0; i < 5; ++i)
        {
            run.Vector(0, i) = maVector3D(150.0f + float(i), -1.0f - float(i), 2);  // behind the floor, outside the box
            run.Vector(1, i) = maVector3D(3, float(i) + 1.0f, -1);
            run.Float(6, i) = 0.25f;
        }
        const std::vector<uint8_t> before = run.Bytes();
        // Starts at particle 1 with count 0, so an update that ignored the count would show up in
        // the bytes.
        module->Update(nullptr, &run.group, 0.1f, 1, 0, nullptr, maMatrix4x4_Identity);
        EXPECT_EQ(run.Bytes(), before);
        module->Update(nullptr, &run.group, 0.1f, 1, 3, nullptr, maMatrix4x4_Identity);
        const std::vector<uint8_t> after = run.Bytes();
        for (int32_t bit : {0, 1})
        {
            // Particle 0 sits at the channel's offset and particle 4 sits 48 bytes on; the three
            // between them may change.
            const size_t at = size_t(run.group.GetOffset(bit));
            EXPECT_EQ(std::memcmp(&after[at], &before[at], 12), 0) << bit;
            EXPECT_EQ(std::memcmp(&after[at + 48], &before[at + 48], 12), 0) << bit;
        }
        // Without this, a module that did nothing at all would pass the range checks above.
        EXPECT_NE(after, before);
    }
}

// The batch routines walk 64, 16 and 4 particles at a time in SSE2: over every count up to 150
// and unaligned starts they give the bits of a plain loop, NaN, infinities and zeros included.
TEST(SlParticleModuleMotion, BatchesEqualAPlainLoop)
{
    std::mt19937 random(2024);
    std::uniform_real_distribution<float> value(-100.0f, 100.0f);
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 0.0f, -0.0f, 1e-40f};
    // Room for 160 particles, while the furthest range ends at 2 + 150 = 152. The spare ones at
    // the end catch writes past the range, because whole arrays are compared.
    std::vector<float> positions(3 * 160), velocities(3 * 160), ages(160), randoms(160);
    auto fill = [&] {
        // About one value in 17 is a special one, mixed at random among ordinary numbers so that
        // specials meet different positions within a batch.
        for (float& f : positions)
            f = random() % 17 == 0 ? specials[random() % 6] : value(random);
        for (float& f : velocities)
            f = random() % 17 == 0 ? specials[random() % 6] : value(random);
        for (float& f : ages)
            f = float(random() % 1000) / 999.0f;
        for (float& f : randoms)
            f = float(random() % 1000) / 1000.0f;
    };
    const maMatrix4x4 turned = slTest_TurnedWorld();
    slParticleModuleAccelerationProperties acceleration;
    acceleration.SetDefaults();
    acceleration.CoordinateSpace = 0;
    // Three different components, so mixed-up lanes can't cancel out: turned, this is (9.8, 0.3,
    // 1.7).
    acceleration.Acceleration = maVector3D(0.3f, -9.8f, 1.7f);
    slParticleModuleGravityProperties gravity;
    gravity.SetDefaults();
    slParticleModuleDriftProperties drift;
    drift.DriftRate = -1.25f;
    const float dt = 0.0371f;
    // Starts of 1 and 2 shift the data by 12 and 24 bytes, neither a multiple of 16, so aligned
    // loads can't be relied on. The counts reach past two blocks of 64 and cover the leftovers of
    // the smaller steps.
    for (uint32_t start = 0; start < 3; ++start)
        for (uint32_t count = 0; count <= 150; ++count)
        {
            // Fresh values each round, because the updates below work in place and the velocities
            // would otherwise carry over.
            fill();
            float* p = positions.data() + 3 * start;
            float* v = velocities.data() + 3 * start;
            // Velocity.
            std::vector<float> expected = positions;
            // Worked out before the update, which overwrites p. The product and the sum must be
            // rounded separately, as in SSE2; a build that fuses them in this loop would give
            // other bits.
            for (uint32_t k = 0; k < 3 * count; ++k)
                expected[3 * start + k] = p[k] + v[k] * dt;
            slParticleModuleVelocity::UpdateRange(p, v, count, dt);
            // Compares bits because NaN never equals itself and -0.0 equals 0.0 by value. The
            // whole array is checked, so writes before start or after the range fail too.
            ASSERT_EQ(std::memcmp(expected.data(), positions.data(), positions.size() * 4), 0) << count;
            // Acceleration, turned.
            maVector3D a;
            maMatrix4x4_TransformVector(&a, turned, acceleration.Acceleration);
            // Scaled by the step once and then added, in the same order as the batch routine;
            // adding a * dt in another grouping could round differently.
            const float dv[3] = {a.x * dt, a.y * dt, a.z * dt};
            expected = velocities;
            for (uint32_t k = 0; k < 3 * count; ++k)
                expected[3 * start + k] = v[k] + dv[k % 3];
            slParticleModuleAcceleration::UpdateRange(acceleration, turned, v, count, dt);
            ASSERT_EQ(std::memcmp(expected.data(), velocities.data(), velocities.size() * 4), 0) << count;
            // Gravity.
            const float g = gravity.Gravity * dt;
            // Continues from expected, which the check above has shown to equal the velocities.
            // Only y changes, one float in three, so the pattern shifts from one group of four
            // floats to the next.
            for (uint32_t i = 0; i < count; ++i)
                expected[3 * (start + i) + 1] = expected[3 * (start + i) + 1] - g;
            slParticleModuleGravity::UpdateRange(gravity, v, count, dt);
            ASSERT_EQ(std::memcmp(expected.data(), velocities.data(), velocities.size() * 4), 0) << count;
            // Damping drift.
            const float f = drift.DriftRate * dt + 1.0f;
            for (uint32_t k = 0; k < 3 * count; ++k)
                expected[3 * start + k] = expected[3 * start + k] * f;
            // start and the seed 5 are passed but leave no trace in the expected values, because
            // damping uses no hash.
            slParticleModuleDrift::UpdateRange(drift, v, start, count, dt, 5);
            ASSERT_EQ(std::memcmp(expected.data(), velocities.data(), velocities.size() * 4), 0) << count;
        }
}
