// The batch steps on every path against plain loops, bit for bit, and the update batches built on
// them against their modules' plain arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "Particles/Jobs/SL_ParticleBatchPaths.h"
#include "Particles/Modules/Motion/SL_ParticleModuleAcceleration.h"
#include "Particles/Modules/Motion/SL_ParticleModuleDrift.h"
#include "Particles/Modules/Motion/SL_ParticleModuleGravity.h"
#include "Particles/Modules/SL_ParticleModuleLifetime.h"
#include "Particles/Modules/Motion/SL_ParticleModulePointAttraction.h"
#include "Particles/Modules/Look/SL_ParticleModuleRotationRate.h"
#include "Particles/Modules/Look/SL_ParticleModuleRotationRate3D.h"
#include "Particles/Modules/Motion/SL_ParticleModuleTileableVolume.h"
#include "Particles/Modules/Motion/SL_ParticleModuleVelocity.h"

namespace
{
// Restores the path chosen at start-up.
class slTestBatchPath
{
public:
    // The path is shared by the whole process, so a test that switches it must put it back, or the
    // tests after it would run on the wrong one. The destructor also does this when a failed
    // assertion leaves the test early.
    slTestBatchPath() : m_saved(slParticleBatch_GetPath()) {}
    ~slTestBatchPath() { slParticleBatch_SetPath(m_saved); }
    // A copy would restore the path a second time, at a moment nobody expects.
    slTestBatchPath(const slTestBatchPath&) = delete;
    slTestBatchPath& operator=(const slTestBatchPath&) = delete;

private:
    slParticleBatchPath m_saved;
};

const slParticleBatchPath kslTestPaths[] = {slParticleBatchPath_Portable, slParticleBatchPath_SSE2,
                                            slParticleBatchPath_AVX2};

// Random floats with the awkward ones sprinkled in: NaN, infinities, zeros of both signs,
// denormals and whole zero vectors.
std::vector<float> slTest_Channel(std::mt19937& random, size_t n)
{
    std::uniform_real_distribution<float> value(-100.0f, 100.0f);
    std::vector<float> v(n);
    for (float& f : v)
        f = value(random);
    // The last two are finite but break down when squared: 1e30 overflows to infinity and -1e-30
    // underflows to zero. The distance calculations therefore meet both cases.
    const float odd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 0.0f, -0.0f, std::numeric_limits<float>::denorm_min(),
                         1e30f, -1e-30f};
    // A step of 5 shares no factor with 3, 4 or 8, so over a long array the odd values reach every
    // axis and every position within a vector register.
    for (size_t k = 0; k < n; k += 5)
        v[k] = odd[(k / 5) % std::size(odd)];
    // Runs last and overwrites any odd value in its way, so the triples really are zero. Index 12
    // starts a whole xyz vector when the arrays are read from their beginning, while 29 and 46
    // suit other starting offsets. The bound keeps the last triple inside the array.
    for (size_t k = 12; k + 3 <= n; k += 17)
        v[k] = v[k + 1] = v[k + 2] = 0.0f;
    return v;
}

// The same bits, except that any two NaNs match: which operand's NaN an addition or product
// passes on (its sign, for inf - inf against an input NaN) follows the operand order the
// compiler picks for a commutative operation, which differs between optimisation levels.
bool slTest_SameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return false;
    // Comparing the bytes tells 0.0 from -0.0, which an ordinary float comparison would treat as
    // equal.
    for (size_t k = 0; k < a.size(); ++k)
        if (std::memcmp(&a[k], &b[k], sizeof(float)) != 0 && !(std::isnan(a[k]) && std::isnan(b[k])))
            return false;
    return true;
}

// Runs body(out, in) on every path over copies of the same random arrays, for counts 1 to 9 and
// some long ones, from every start 0 to 3 floats into the arrays; the result must be want's.
struct slTestStep
{
    const char* name;
    // Sizes both arrays, so it must cover the larger need of the two. PullTowardsEach reads three
    // position floats and four single values per particle, hence its 7, although it writes only
    // three.
    uint32_t floatsPerParticle;
    // The step under test and the plain loop take the same arguments, and both change out in
    // place.
    std::function<void(float* out, const float* in, uint32_t count)> run;
    std::function<void(float* out, const float* in, uint32_t count)> want;
};

void slTest_CompareEveryPath(const slTestStep& step)
{
    slTestBatchPath restore;
    // The fixed seed makes a failure repeat with the same numbers.
    std::mt19937 random(125);
    // The small counts cover runs shorter than a vector of four or eight floats and every possible
    // remainder after one. The larger ones sit on and beside multiples of those widths.
    for (uint32_t count : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 15u, 16u, 17u, 63u, 64u, 65u, 131u})
        for (uint32_t start = 0; start < 4; ++start)
        {
            // The eight spare floats at the end, like those before start, belong to the
            // comparison, so a step that writes outside its range is caught.
            const size_t n = size_t(count) * step.floatsPerParticle + start + 8;
            const std::vector<float> out0 = slTest_Channel(random, n);
            const std::vector<float> in = slTest_Channel(random, n);
            std::vector<float> want = out0;
            // The expected result is computed once, outside the path loop, so all paths are held
            // to the same bits.
            step.want(want.data() + start, in.data() + start, count);
            for (slParticleBatchPath path : kslTestPaths)
            {
                // A path the processor lacks is refused and skipped. Only AVX2 may be missing, so
                // a refusal of either of the others fails the test.
                if (!slParticleBatch_SetPath(path))
                {
                    EXPECT_EQ(path, slParticleBatchPath_AVX2);
                    continue;
                }
                // The steps work in place, so every path needs a fresh copy of the starting
                // values.
                std::vector<float> got = out0;
                step.run(got.data() + start, in.data() + start, count);
                EXPECT_TRUE(slTest_SameBits(got, want))
                    << step.name << " on " << slParticleBatch_PathName(path) << ", count " << count << ", start " << start;
            }
        }
}
}  // namespace

TEST(SlParticleBatchPaths, ChosenOnceFromTheCpuAndSettableOnlyToWhatItHas)
{
    slTestBatchPath restore;
    EXPECT_TRUE(slParticleBatch_PathSupported(slParticleBatchPath_Portable));
    EXPECT_TRUE(slParticleBatch_PathSupported(slParticleBatchPath_SSE2));
    const slParticleBatchPath chosen = slParticleBatch_GetPath();
    // This holds only while the start-up choice is still in force, which is why the other tests
    // restore the path when they end.
    EXPECT_EQ(chosen, slParticleBatch_PathSupported(slParticleBatchPath_AVX2) ? slParticleBatchPath_AVX2
                                                                              : slParticleBatchPath_SSE2);
    EXPECT_TRUE(slParticleBatch_SetPath(slParticleBatchPath_Portable));
    EXPECT_EQ(slParticleBatch_GetPath(), slParticleBatchPath_Portable);
    // 7 is not one of the paths. The refusal must leave the current path alone, which the next
    // line checks.
    EXPECT_FALSE(slParticleBatch_SetPath(slParticleBatchPath(7)));
    EXPECT_EQ(slParticleBatch_GetPath(), slParticleBatchPath_Portable);
    EXPECT_STREQ(slParticleBatch_PathName(slParticleBatchPath_AVX2), "AVX2");
}

// Each batch (and the step under it) against the plain loop of its arithmetic.
TEST(SlParticleBatchPaths, EveryPathGivesThePlainLoopsBits)
{
    const float dt = 0.0166f;
    slParticleModuleAccelerationProperties acceleration;
    acceleration.SetDefaults();
    acceleration.Acceleration = maVector3D(1.5f, -9.81f, 0.25f);
    acceleration.CoordinateSpace = 1;
    slParticleModuleGravityProperties gravity;
    gravity.SetDefaults();
    gravity.Gravity = 9.81f;
    slParticleModuleDriftProperties damping;
    damping.SetDefaults();
    damping.DriftRate = -0.75f;
    slParticleModuleDriftProperties stop = damping;
    // The factor would be -1000 * 0.0166 + 1 = -15.6, which would throw the velocity backwards.
    // The expected loop shows that it stops at zero instead.
    stop.DriftRate = -1000.0f;
    const maMatrix4x4 world = maMatrix4x4_Identity;
    slParticleModuleTileableVolumeProperties box;
    box.SetDefaults();
    box.VolumeDimensions = maVector3D(4.0f, 0.0f, 3.5f);  // y (0) stays unwrapped
    maMatrix4x4 moved = maMatrix4x4_Identity;
    // The translation sits in the fourth row, so these three values are the box's origin in the
    // expected loop.
    moved.m[3][0] = 1.25f;
    moved.m[3][1] = -2.0f;
    moved.m[3][2] = 7.0f;

    // The lambdas hold references to the locals above, which is fine because every step runs
    // before this function returns.
    const slTestStep steps[] = {
        {"Lifetime", 1, [&](float* o, const float* i, uint32_t c) { slParticleModuleLifetime::UpdateRange(o, i, c, dt); },
         [&](float* o, const float* i, uint32_t c) {
             // The product is rounded before the addition. A path that fused the two into one
             // operation would round only once and could differ in the last bit.
             for (uint32_t k = 0; k < c; ++k)
                 o[k] = o[k] + i[k] * dt;
         }},
        {"Velocity", 3, [&](float* o, const float* i, uint32_t c) { slParticleModuleVelocity::UpdateRange(o, i, c, dt); },
         [&](float* o, const float* i, uint32_t c) {
             // The x, y and z floats are packed without padding, so one flat loop over three times
             // the count covers them.
             for (uint32_t k = 0; k < 3 * c; ++k)
                 o[k] = o[k] + i[k] * dt;
         }},
        {"RotationRate", 1,
         [&](float* o, const float* i, uint32_t c) { slParticleModuleRotationRate::UpdateRange(o, i, c, dt); },
         [&](float* o, const float* i, uint32_t c) {
             for (uint32_t k = 0; k < c; ++k)
                 o[k] = o[k] + i[k] * dt;
         }},
        {"RotationRate3D", 3,
         [&](float* o, const float* i, uint32_t c) { slParticleModuleRotationRate3D::UpdateRange(o, i, c, dt); },
         [&](float* o, const float* i, uint32_t c) {
             for (uint32_t k = 0; k < 3 * c; ++k)
                 o[k] = o[k] + i[k] * dt;
         }},
        {"Acceleration", 3,
         [&](float* o, const float*, uint32_t c) {
             slParticleModuleAcceleration::UpdateRange(acceleration, world, o, c, dt);
         },
         [&](float* o, const float*, uint32_t c) {
             const float a[3] = {1.5f * dt, -9.81f * dt, 0.25f * dt};
             for (uint32_t k = 0; k < 3 * c; ++k)
                 o[k] = o[k] + a[k % 3];
         }},
        {"Gravity", 3, [&](float* o, const float*, uint32_t c) { slParticleModuleGravity::UpdateRange(gravity, o, c, dt); },
         [&](float* o, const float*, uint32_t c) {
             // Starts at the y of the first particle and steps by three, so x and z must keep
             // their exact bits. A positive gravity pulls down, hence the subtraction.
             for (uint32_t k = 1; k < 3 * c; k += 3)
                 o[k] = o[k] - 9.81f * dt;
         }},
        {"Drift damping", 3,
         [&](float* o, const float*, uint32_t c) { slParticleModuleDrift::UpdateRange(damping, o, 0, c, dt, 0); },
         [&](float* o, const float*, uint32_t c) {
             // The factor is -0.75 * 0.0166 + 1 = 0.98755, formed once and applied to every axis.
             const float f = -0.75f * dt + 1.0f;
             for (uint32_t k = 0; k < 3 * c; ++k)
                 o[k] = o[k] * f;
         }},
        {"Drift damping to rest", 3,
         [&](float* o, const float*, uint32_t c) { slParticleModuleDrift::UpdateRange(stop, o, 0, c, dt, 0); },
         [&](float* o, const float*, uint32_t c) {
             // Zero is stored, not multiplied in: NaN times zero would stay NaN and a negative
             // value would become -0.0, and either would fail the comparison.
             for (uint32_t k = 0; k < 3 * c; ++k)
                 o[k] = 0.0f;
         }},
        {"TileableVolume", 3,
         [&](float* o, const float*, uint32_t c) {
             slParticleModuleTileableVolume::UpdateRange(box, moved, o, c);
         },
         [&](float* o, const float*, uint32_t c) {
             const float origin[3] = {1.25f, -2.0f, 7.0f}, size[3] = {4.0f, 0.0f, 3.5f};
             for (uint32_t k = 0; k < 3 * c; ++k)
             {
                 // The y size is 0, so wrapping it would divide by zero. The axis is left
                 // untouched.
                 if (k % 3 == 1)
                     continue;
                 const float d = o[k] - origin[k % 3];
                 // Rounding down, not towards zero, also brings in points below the origin. On x,
                 // with origin 1.25 and size 4, 10 gives d = 8.75, loses two sizes and ends at 2.
                 // A value of 0.25 gives d = -1, gains one size and ends at 4.25.
                 o[k] = origin[k % 3] + (d - std::floor(d / size[k % 3]) * size[k % 3]);
             }
         }},
        {"AddEach3 x and z", 3,
         [&](float* o, const float*, uint32_t c) {
             // The mask 5 is binary 101 and selects x and z, so the 2.0 meant for y must never be
             // added.
             const float s[3] = {-0.0f, 2.0f, std::numeric_limits<float>::quiet_NaN()};
             slParticleBatch_AddEach3(o, s, 5u, c);
         },
         [&](float* o, const float*, uint32_t c) {
             for (uint32_t k = 0; k < c; ++k)
             {
                 // Adding -0.0 leaves every number's bits as they were, whereas adding +0.0 would
                 // turn -0.0 into +0.0. A path that fills in the wrong zero fails here.
                 o[3 * k] = o[3 * k] + -0.0f;
                 o[3 * k + 2] = o[3 * k + 2] + std::numeric_limits<float>::quiet_NaN();
             }
         }},
    };
    for (const slTestStep& step : steps)
        slTest_CompareEveryPath(step);
}

namespace
{
// The plain loops of the field pushes: attraction towards one point (no root) and towards a
// point of each particle (with the root).
void slTest_PointAttractLoop(float* v, const float* p, const float point[3], float l, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const float dx = point[0] - p[3 * i], dy = point[1] - p[3 * i + 1], dz = point[2] - p[3 * i + 2];
        const float s = dx * dx + dy * dy + dz * dz;
        // Compares the squared distance with l, so particles within the square root of l get no
        // push. The test for zero matters when l is negative, since a particle exactly on the
        // point would then pass the first test and divide by zero. A NaN distance fails the first
        // test and leaves the velocity alone.
        if (s > l && s != 0.0f)
        {
            // Dividing by the squared distance makes the added velocity l / distance long, so the
            // push weakens further out and no root is needed.
            const float k = l / s;
            v[3 * i] = v[3 * i] + dx * k;
            v[3 * i + 1] = v[3 * i + 1] + dy * k;
            v[3 * i + 2] = v[3 * i + 2] + dz * k;
        }
    }
}

void slTest_PullLoop(float* v, const float* p, const float* px, const float* py, const float* pz, const float* num,
                     uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const float dx = px[i] - p[3 * i], dy = py[i] - p[3 * i + 1], dz = pz[i] - p[3 * i + 2];
        const float e = std::sqrt(dx * dx + dy * dy + dz * dz);
        // Unlike the loop above, a NaN distance passes this test and spreads into the velocity, so
        // every path has to let it through as well.
        if (e != 0.0f)
        {
            // The offset divided by its length is a unit direction, so the push is num long at any
            // distance. For the offset (3, 0, 4) with num 10, e is 5, k is 2 and the velocity
            // gains (6, 0, 8).
            const float k = num[i] / e;
            v[3 * i] = v[3 * i] + dx * k;
            v[3 * i + 1] = v[3 * i + 1] + dy * k;
            v[3 * i + 2] = v[3 * i + 2] + dz * k;
        }
    }
}
}  // namespace

// The curve blend and the field pushes: out is the values or velocities, in holds the
// positions, then the per-particle arrays.
TEST(SlParticleBatchPaths, CurveBlendAndFieldPushesGiveThePlainLoopsBitsOnEveryPath)
{
    const float dt = 0.0166f;
    const maMatrix4x4 world = maMatrix4x4_Identity;
    slParticleModulePointAttractionProperties origin;
    origin.SetDefaults();
    origin.CoordinateSpace = 1;
    origin.Point = maVector3D(0.0f, 0.0f, 0.0f);  // the channels' zero vectors sit on it
    origin.Strength = 50.0f;
    slParticleModulePointAttractionProperties wide = origin;
    wide.Point = maVector3D(2.0f, -1.0f, 0.5f);
    wide.Strength = 300000.0f;  // reaches about 70 units: some particles inside, some out
    slParticleModulePointAttractionProperties moved = wide;
    // In this space the matrix moves the point: x becomes 2 + 10 = 12, which is the value the
    // expected loop uses.
    moved.CoordinateSpace = 0;
    maMatrix4x4 shifted = maMatrix4x4_Identity;
    shifted.m[3][0] = 10.0f;

    // The stride is captured by value, so the returned lambda stays valid after this call has
    // ended.
    const auto blend = [](uint32_t stride) {
        return [stride](float* o, const float* i, uint32_t c) {
            for (uint32_t k = 0; k < c; ++k)
            {
                float& v = o[size_t(k) * stride];
                // Moves the value towards its target by the weight: 2 with target 6 and weight
                // 0.25 becomes 3. The targets fill the first c floats of the input and the weights
                // start at 2 * c, so the c floats between them are not read.
                v = v + (i[k] - v) * i[2 * c + k];
            }
        };
    };
    const slTestStep steps[] = {
        {"BlendTowards stride 1", 4,
         [](float* o, const float* i, uint32_t c) { slParticleBatch_BlendTowards(o, 1, i, i + 2 * c, c); }, blend(1)},
        {"BlendTowards stride 4 (alpha)", 4,
         [](float* o, const float* i, uint32_t c) { slParticleBatch_BlendTowards(o + 3, 4, i, i + 2 * c, c); },
         [&](float* o, const float* i, uint32_t c) { blend(4)(o + 3, i, c); }},
        {"PointAttraction at the origin", 3,
         [&](float* o, const float* i, uint32_t c) {
             slParticleModulePointAttraction::UpdateRange(origin, world, i, o, c, dt);
         },
         [&](float* o, const float* i, uint32_t c) {
             const float at[3] = {0.0f, 0.0f, 0.0f};
             // l is 50 * 0.0166 = 0.83, so only particles within about 0.91 units of the origin
             // are left alone.
             slTest_PointAttractLoop(o, i, at, 50.0f * dt, c);
         }},
        {"PointAttraction wide", 3,
         [&](float* o, const float* i, uint32_t c) { slParticleModulePointAttraction::UpdateRange(wide, world, i, o, c, dt); },
         [&](float* o, const float* i, uint32_t c) {
             const float at[3] = {2.0f, -1.0f, 0.5f};
             slTest_PointAttractLoop(o, i, at, 300000.0f * dt, c);
         }},
        {"PointAttraction in local space", 3,
         [&](float* o, const float* i, uint32_t c) {
             slParticleModulePointAttraction::UpdateRange(moved, shifted, i, o, c, dt);
         },
         [&](float* o, const float* i, uint32_t c) {
             const float at[3] = {12.0f, -1.0f, 0.5f};
             slTest_PointAttractLoop(o, i, at, 300000.0f * dt, c);
         }},
        {"PullTowardsEach", 7,
         [](float* o, const float* i, uint32_t c) {
             // The input holds 3 * c position floats followed by four arrays of c floats each: the
             // x, y and z of the points, then the strengths.
             slParticleBatch_PullTowardsEach(o, i, i + 3 * c, i + 4 * c, i + 5 * c, i + 6 * c, c);
         },
         [](float* o, const float* i, uint32_t c) { slTest_PullLoop(o, i, i + 3 * c, i + 4 * c, i + 5 * c, i + 6 * c, c); }},
        {"PullTowardsEach onto the positions", 3,
         [](float* o, const float* i, uint32_t c) {
             // Every particle at its own point (x, y, z read from the positions' first floats
             // only where they match): zero distances mixed in.
             std::vector<float> px(c), py(c), pz(c), num(c, 5.0f);
             for (uint32_t k = 0; k < c; ++k)
             {
                 px[k] = i[3 * k];
                 // Even particles with finite positions sit exactly on their point and must not
                 // move, while odd ones are offset in y only. Neighbours in one vector register
                 // thus need different treatment, so a path has to decide for each particle.
                 py[k] = k % 2 == 0 ? i[3 * k + 1] : 1.0f;
                 pz[k] = i[3 * k + 2];
             }
             slParticleBatch_PullTowardsEach(o, i, px.data(), py.data(), pz.data(), num.data(), c);
         },
         [](float* o, const float* i, uint32_t c) {
             // The same arrays are built again from the untouched input, so both sides see
             // identical points.
             std::vector<float> px(c), py(c), pz(c), num(c, 5.0f);
             for (uint32_t k = 0; k < c; ++k)
             {
                 px[k] = i[3 * k];
                 py[k] = k % 2 == 0 ? i[3 * k + 1] : 1.0f;
                 pz[k] = i[3 * k + 2];
             }
             slTest_PullLoop(o, i, px.data(), py.data(), pz.data(), num.data(), c);
         }},
    };
    for (const slTestStep& step : steps)
        slTest_CompareEveryPath(step);
}
