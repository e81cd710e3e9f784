// The particle kernels' rows of the job-type table and the frame every kernel shares.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <cstring>
#include <string>
#include <vector>

#include "Job/JOB_Kernels.h"
#include "Job/JOB_Types.h"
#include "Particles/Jobs/SL_ParticleJobKernels.h"
#include "Particles/Jobs/SL_ParticleModuleJobData.h"
#include "Particles/Modules/Look/SL_ParticleModuleAlphaOverTime.h"
#include "Particles/Modules/Look/SL_ParticleModuleColorOverTime.h"
#include "Particles/Modules/SL_ParticleModuleKernels.h"
#include "Particles/Modules/Look/SL_ParticleModuleSizeOverTime.h"
#include "Particles/Modules/Look/SL_ParticleModuleSizeOverVelocity.h"
#include "Particles/Modules/SL_ParticleModuleLifetime.h"
#include "Particles/Modules/Look/SL_ParticleModuleNormalsGen.h"
#include "Particles/System/SL_ParticleModuleJobController.h"
#include "System/SL_EffectComponentInstance.h"

namespace
{
// A particle job's parameter area with its temporary words, as the controller lays it out.
struct slTestJobData
{
    // Zero-filled, so a group that a case leaves alone has null pointers and mask 0. The temporary
    // bytes follow the parameter area in the same array, where Run finds them at a fixed offset.
    alignas(16) uint8_t bytes[Job_ParameterAreaSize + slParticleJob_TemporaryBytes] = {};

    slTestJobData()
    {
        // Both counts start as 0xFFFFFFFF, which is -1 as a signed number and marks a group as
        // empty. A case that fills group 0 alone therefore leaves group 1 out of the run.
        Job_SetWord(bytes, slParticleJobWord_Count, 0xFFFFFFFFu);
        Job_SetWord(bytes, slParticleJobWord_Count + 1, 0xFFFFFFFFu);
    }
    // Fills the words of group g. The channels must come in rising order of their mask bits: for
    // 0x144 (bits 2, 6 and 8) that is colour, age, random. Each group has four slots from 4 * g
    // on, so a fifth channel of group 0 would land on group 1's first.
    void SetGroup(uint32_t g, const slEffectComponentJobView* view, const void* properties, int32_t count, uint32_t mask,
                  std::initializer_list<void*> channels)
    {
        slParticleJobData_SetPointer(bytes, slParticleJobWord_JobState + g, view);
        slParticleJobData_SetPointer(bytes, slParticleJobWord_Properties + g, properties);
        Job_SetWord(bytes, slParticleJobWord_Count + g, uint32_t(count));
        Job_SetWord(bytes, slParticleJobWord_Mask + g, mask);
        uint32_t i = 0;
        for (void* channel : channels)
        {
            // Input and output get the same pointer, so the kernel works in place. A case that
            // wants a separate output overwrites the output slot after this call.
            slParticleJobData_SetPointer(bytes, slParticleJobWord_Input + 4 * g + i, channel);
            slParticleJobData_SetPointer(bytes, slParticleJobWord_Output + 4 * g + i, channel);
            ++i;
        }
    }
    // Runs the kernel of a job-type row and returns what it printed.
    std::string Run(int32_t row)
    {
        JobKernelArgs args = {bytes, bytes + Job_ParameterAreaSize, nullptr, 2};
        // gtest allows one stdout capture at a time, so the pair must close before another Run
        // starts.
        testing::internal::CaptureStdout();
        JobType_GetKernel(row)(&args);
        return testing::internal::GetCapturedStdout();
    }
};

// SetGroup stores the address of the view, so the caller must keep the returned object alive until
// Run is done.
slEffectComponentJobView slTest_View(float dt)
{
    slEffectComponentJobView view = {};
    view.worldTransform = maMatrix4x4_Identity;
    view.lastTimeStep = dt;
    return view;
}

// Bits 6 and 7 (0x40 + 0x80), so the age goes in a group's first slot and the inverse lifetime in
// its second.
constexpr uint32_t kslLifetimeMask = 0xC0;  // age, inverse lifetime
constexpr int32_t kslLifetimeRow = 4;
const char* const kslNotSetUp = "Particle job data wasn't set up correctly. Earlying out.\n";

class SlParticleJobKernels : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running with an unfilled table. Later tests in
    // the same process register again, which the table accepts for identical entries.
    void SetUp() override { ASSERT_TRUE(slParticleJobKernels_Register()); }
};
}  // namespace

TEST_F(SlParticleJobKernels, RowsFourToTwentyFiveHoldTheKernelsUnderTheirNames)
{
    // The index is row - 4: names[0] belongs to row 4 and names[21] to row 25.
    const char* const names[22] = {
        "ParticleLifetimeUpdate", "ParticleVelocityUpdate", "ParticleVelocityOverTimeUpdate",
        "ParticleAccelerationUpdate", "ParticleAccelerationOverTimeUpdate", "ParticleRotationOverTimeUpdate",
        "ParticleRotationRateUpdate", "ParticleRotationRate3DUpdate", "ParticleRotationRateOverTimeUpdate",
        "ParticleSizeOverTimeUpdate", "ParticleSizeOverVelocityUpdate", "ParticlePointAttractionUpdate",
        "ParticlePointAttractionOverTimeUpdate", "ParticleLineAttractionUpdate", "ParticleAlphaOverTimeUpdate",
        "ParticleColorOverTimeUpdate", "ParticleGravityUpdate", "ParticleDriftUpdate",
        "ParticleCollisionPlaneUpdate", "ParticleTextureFrameOverTimeUpdate", "ParticleTileableVolumeUpdate",
        "ParticleNormalsGenUpdate"};
    for (int32_t row = 4; row <= 25; ++row)
    {
        EXPECT_STREQ(JobType_Get(row)->name, names[row - 4]);
        EXPECT_NE(JobType_GetKernel(row), nullptr) << row;
    }
    EXPECT_EQ(JobType_GetKernel(kslLifetimeRow), &ParticleLifetimeUpdate);
    EXPECT_EQ(JobType_GetKernel(25), &ParticleNormalsGenUpdate);
    // Registering again is only the check; a wrong name, another kernel or a row outside 4-25 is
    // refused and changes nothing.
    EXPECT_TRUE(slParticleJobKernels_Register());
    EXPECT_TRUE(JobType_RegisterKernel(4, "ParticleLifetimeUpdate", ParticleLifetimeUpdate));
    // The refusals: row 4 with row 5's pair, row 5's name with another kernel, rows 3 and 26 just
    // outside the range, and a null kernel under row 6's right name.
    EXPECT_FALSE(JobType_RegisterKernel(4, "ParticleVelocityUpdate", ParticleVelocityUpdate));
    EXPECT_FALSE(JobType_RegisterKernel(5, "ParticleVelocityUpdate", ParticleLifetimeUpdate));
    EXPECT_FALSE(JobType_RegisterKernel(3, "CityScapeJob", ParticleLifetimeUpdate));
    EXPECT_FALSE(JobType_RegisterKernel(26, "ParticleLifetimeUpdate", ParticleLifetimeUpdate));
    EXPECT_FALSE(JobType_RegisterKernel(6, "ParticleVelocityOverTimeUpdate", nullptr));
    EXPECT_EQ(JobType_GetKernel(5), &ParticleVelocityUpdate);
    EXPECT_EQ(JobType_GetKernel(3), &CityScapeJob);
    EXPECT_EQ(JobType_GetKernel(26), nullptr);
}

TEST_F(SlParticleJobKernels, FrameLeavesJobsWithoutParticlesOrWithoutAMaskAlone)
{
    const slEffectComponentJobView view = slTest_View(0.1f);
    const slParticleModuleLifetimeProperties props = {};
    // Had a group run, its ages would have grown from 0.25 to 0.25 + 0.5 x 0.1 = 0.3, so an
    // unchanged 0.25 shows that it was skipped.
    std::vector<float> ages0(100, 0.25f), inverse0(100, 0.5f), ages1(3, 0.25f), inverse1(3, 0.5f);

    // Both groups empty (counts -1 and 0): nothing runs and nothing is printed.
    slTestJobData empty;
    empty.SetGroup(0, &view, &props, -1, kslLifetimeMask, {ages0.data(), inverse0.data()});
    empty.SetGroup(1, &view, &props, 0, kslLifetimeMask, {ages1.data(), inverse1.data()});
    EXPECT_EQ(empty.Run(kslLifetimeRow), "");
    EXPECT_EQ(ages0[0], 0.25f);
    EXPECT_EQ(ages1[0], 0.25f);

    // Group 0 has particles and no mask: the message once, and group 1 is left alone too.
    slTestJobData broken;
    broken.SetGroup(0, &view, &props, 100, 0, {ages0.data(), inverse0.data()});
    // Group 1 is complete on its own and would run beside an empty group 0; here the missing mask
    // of group 0 ends the whole job first.
    broken.SetGroup(1, &view, &props, 3, kslLifetimeMask, {ages1.data(), inverse1.data()});
    EXPECT_EQ(broken.Run(kslLifetimeRow), kslNotSetUp);
    EXPECT_EQ(ages0, std::vector<float>(100, 0.25f));
    EXPECT_EQ(ages1, std::vector<float>(3, 0.25f));
}

TEST_F(SlParticleJobKernels, EachGroupRunsWithItsOwnStatePropertiesAndChannels)
{
    // Group 1 run with this view by mistake would add 0.5 x 1000 = 500 to each age instead of
    // 0.05.
    const slEffectComponentJobView unused = slTest_View(1000.0f);
    const slEffectComponentJobView view = slTest_View(0.1f);
    const slParticleModuleLifetimeProperties props = {};
    std::vector<float> ages0(5, 0.25f), ages1 = {0.0f, 0.99f, 1.5f, -0.5f, 0.5f};
    const std::vector<float> inverse0(5, 7.0f), inverse1(5, 0.5f);

    // Group 0 empty, group 1 full: only group 1, with its own time step.
    slTestJobData job;
    // Mask 0 would bring the message if group 0 had particles. With count -1 the group is passed
    // over before its mask matters, so the output stays empty.
    job.SetGroup(0, &unused, &props, -1, 0, {ages0.data(), const_cast<float*>(inverse0.data())});
    job.SetGroup(1, &view, &props, 4, kslLifetimeMask, {ages1.data(), const_cast<float*>(inverse1.data())});
    EXPECT_EQ(job.Run(kslLifetimeRow), "");
    EXPECT_EQ(ages0, std::vector<float>(5, 0.25f));
    // Age grows by inverse x dt (0.05) with no clamp; the fifth particle is past the count.
    const float dt = 0.1f;
    // The expected ages repeat the arithmetic in float, because EXPECT_EQ on vectors compares
    // exactly: 0.99 ends near 1.04 and -0.5 near -0.45.
    EXPECT_EQ(ages1, (std::vector<float>{0.0f + 0.5f * dt, 0.99f + 0.5f * dt, 1.5f + 0.5f * dt, -0.5f + 0.5f * dt, 0.5f}));
    EXPECT_GT(ages1[2], 1.0f);
}

TEST_F(SlParticleJobKernels, OutputsThatDifferFromTheInputsTakeExactlyTheRun)
{
    const slEffectComponentJobView view = slTest_View(0.5f);
    const slParticleModuleLifetimeProperties props = {};
    // Five particles: twenty bytes copied, not rounded up to thirty-two.
    std::vector<float> in = {1, 2, 3, 4, 5, 6, 7, 8}, out(8, -9.0f), inverse(8, 2.0f);
    slTestJobData job;
    job.SetGroup(0, &view, &props, 5, kslLifetimeMask, {in.data(), inverse.data()});
    // Must follow SetGroup, which writes this slot too. Only the age output moves to out; the
    // inverse lifetime keeps one pointer for both directions.
    slParticleJobData_SetPointer(job.bytes, slParticleJobWord_Output, out.data());
    EXPECT_EQ(job.Run(kslLifetimeRow), "");
    // Each age grows by 2 x 0.5 = 1. The three -9 markers show that nothing past the count was
    // written; a copy in whole blocks of four floats would have replaced them.
    EXPECT_EQ(out, (std::vector<float>{2, 3, 4, 5, 6, -9, -9, -9}));
    EXPECT_EQ(in, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(SlParticleJobKernels, ChannelTableSetsOnlyChannelBits)
{
    slParticleJobChannels table = {};
    int a = 0, b = 0;
    // A channel's index is the number of its mask bit: 0x800 is bit 11 and 0x4000 is bit 14.
    table.SetChannel(0x800, &a);
    table.SetChannel(0x4000, &b);
    table.SetChannel(0x3, &b);     // two bits: not a channel
    table.SetChannel(0x8000, &b);  // past the fifteen channels
    for (uint32_t k = 0; k < 15; ++k)
        EXPECT_EQ(table.Get(k), k == 11 ? static_cast<void*>(&a) : k == 14 ? static_cast<void*>(&b) : nullptr) << k;
}

// NormalsGen's job binds velocity beside position and normal (mask 0x803) and writes the unit
// velocities, as its Update does; without a velocity channel (mask 0x801) it writes nothing.
TEST_F(SlParticleJobKernels, NormalsGenJobsWriteTheUnitVelocities)
{
    const slEffectComponentJobView view = slTest_View(0.1f);
    slParticleModuleNormalsGenProperties props = {};
    props.Method = slParticleNormalsMethod_Velocity;
    std::vector<maVector3D> positions(3, maVector3D(0, 0, 0));
    // Lengths 5, 0 and 2: the first becomes (0.6, 0, 0.8), the zero vector gives a zero normal
    // instead of a division by zero, and the last becomes (0, -1, 0).
    std::vector<maVector3D> velocities = {maVector3D(3, 0, 4), maVector3D(0, 0, 0), maVector3D(0, -2, 0)};
    std::vector<maVector3D> normals(3, maVector3D(9, 9, 9));
    slTestJobData job;
    job.SetGroup(0, &view, &props, 3, 0x803, {positions.data(), velocities.data(), normals.data()});
    EXPECT_EQ(job.Run(25), "");
    EXPECT_FLOAT_EQ(normals[0].x, 0.6f);
    EXPECT_FLOAT_EQ(normals[0].z, 0.8f);
    EXPECT_EQ(normals[1].x, 0.0f);
    EXPECT_EQ(normals[1].y, 0.0f);
    EXPECT_EQ(normals[2].y, -1.0f);

    std::vector<maVector3D> kept(3, maVector3D(9, 9, 9));
    slTestJobData without;
    // Slots are packed by the bits that are set, so without bit 1 the normals move up to the
    // second slot. The job still counts as set up correctly and prints nothing.
    without.SetGroup(0, &view, &props, 3, 0x801, {positions.data(), kept.data()});
    EXPECT_EQ(without.Run(25), "");
    EXPECT_EQ(kept[0].x, 9.0f);
}

// The colour kernels clamp to [0, 1] but leave a value that is not a number as it is, where the
// modules' Update makes it 1; ColorOverTime keeps alpha, AlphaOverTime the colour.
TEST_F(SlParticleJobKernels, ColourKernelsClampButLeaveNaN)
{
    const slEffectComponentJobView view = slTest_View(0.1f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> ages = {0.0f, 0.5f, 1.0f};
    const std::vector<float> randoms = {0.0f, nan, 0.5f};

    slParticleModuleColorOverTimeProperties colour;
    colour.SetDefaults();
    colour.ColorOverTimeMin = slEvaluator<maVector3D>::Constant(maVector3D(1.5f, -0.5f, 0.25f));
    colour.ColorOverTimeMax = slEvaluator<maVector3D>::Constant(maVector3D(0.5f, 0.5f, 0.5f));
    std::vector<float> job(12, 0.75f), update(12, 0.75f);
    slTestJobData data;
    data.SetGroup(0, &view, &colour, 3, 0x144,
                  {job.data(), const_cast<float*>(ages.data()), const_cast<float*>(randoms.data())});
    EXPECT_EQ(data.Run(19), "");
    // The same inputs go through the module's own range update into a second buffer, for the
    // contrast on NaN.
    slParticleModuleColorOverTime::UpdateRange(colour, update.data(), ages.data(), randoms.data(), 3);
    // Particle 0: r 0 keeps Min (1.5 -> 1, -0.5 -> 0); particle 1: r NaN; particle 2 halfway.
    EXPECT_EQ((std::vector<float>{job[0], job[1], job[2], job[3]}), (std::vector<float>{1.0f, 0.0f, 0.25f, 0.75f}));
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_TRUE(std::isnan(job[4 + c])) << c;
        EXPECT_EQ(update[4 + c], 1.0f) << c;
    }
    EXPECT_EQ(job[7], 0.75f);
    // Random 0.5 gives red 1.5 - 0.5 = 1, green -0.5 + 0.5 = 0 and blue 0.25 + 0.125 = 0.375. The
    // fourth float is the alpha, still 0.75.
    EXPECT_EQ((std::vector<float>{job[8], job[9], job[10], job[11]}), (std::vector<float>{1.0f, 0.0f, 0.375f, 0.75f}));

    slParticleModuleAlphaOverTimeProperties alpha;
    alpha.SetDefaults();
    alpha.AlphaOverTimeMin = slEvaluator<float>::Constant(1.5f);
    alpha.AlphaOverTimeMax = slEvaluator<float>::Constant(-2.0f);
    std::vector<float> fade(12, 0.75f), fadeUpdate(12, 0.75f);
    slTestJobData alphaData;
    alphaData.SetGroup(0, &view, &alpha, 3, 0x144,
                       {fade.data(), const_cast<float*>(ages.data()), const_cast<float*>(randoms.data())});
    EXPECT_EQ(alphaData.Run(18), "");
    slParticleModuleAlphaOverTime::UpdateRange(alpha, fadeUpdate.data(), ages.data(), randoms.data(), 3);
    // Alpha is the fourth float of each particle, hence indices 3, 7 and 11. Random 0 keeps Min,
    // and 1.5 is cut to 1.
    EXPECT_EQ(fade[3], 1.0f);
    EXPECT_TRUE(std::isnan(fade[7]));
    EXPECT_EQ(fadeUpdate[7], 1.0f);
    EXPECT_EQ(fade[11], 0.0f);  // 1.5 + (-2 - 1.5) / 2 = -0.25
    EXPECT_EQ(fade[4], 0.75f);
}

// The size kernels as jobs: SizeOverTime's swizzles without a Max curve, and SizeOverVelocity's
// input range (ends swapped when reversed, equal ends a step).
TEST_F(SlParticleJobKernels, SizeKernelsFollowTheirSwizzlesAndRanges)
{
    const slEffectComponentJobView view = slTest_View(0.1f);
    const std::vector<float> ages = {0.0f, 1.0f}, randoms = {0.5f, 0.5f};
    // Each want holds two particles of three floats, at ages 0 and 1. Swizzle 5 gives the same
    // result as 0.
    const struct
    {
        uint32_t swizzle;
        bool emptyX;
        std::vector<float> want;
    } overTime[] = {
        // Min is (1 + a, 2, 3): swizzle 1 writes x and y and sets z to 1; 2 writes all three;
        // 0 copies x to y and z; an empty x keeps the old first floats (7 and 8).
        {1, false, {1, 2, 1, 2, 2, 1}},
        {2, false, {1, 2, 3, 2, 2, 3}},
        {0, false, {1, 1, 1, 2, 2, 2}},
        {5, false, {1, 1, 1, 2, 2, 2}},
        {0, true, {7, 7, 7, 8, 8, 8}},
    };
    for (const auto& c : overTime)
    {
        slParticleModuleSizeOverTimeProperties props;
        props.SetDefaults();
        props.Swizzle = c.swizzle;
        props.SizeOverTimeMin = slEvaluator<maVector3D>::Unset();
        if (!c.emptyX)
        {
            // AddPoint takes the value first and the time second, so x runs from 1 at age 0 to 2
            // at age 1.
            props.SizeOverTimeMin.x.SetMethod(2);
            props.SizeOverTimeMin.x.AddPoint(1.0f, 0.0f);
            props.SizeOverTimeMin.x.AddPoint(2.0f, 1.0f);
        }
        props.SizeOverTimeMin.y = slEvaluator<float>::Constant(2.0f);
        props.SizeOverTimeMin.z = slEvaluator<float>::Constant(3.0f);
        std::vector<float> sizes = {7, 9, 9, 8, 9, 9};
        slTestJobData job;
        job.SetGroup(0, &view, &props, 2, 0x148,
                     {sizes.data(), const_cast<float*>(ages.data()), const_cast<float*>(randoms.data())});
        EXPECT_EQ(job.Run(13), "");
        EXPECT_EQ(sizes, c.want) << "swizzle " << c.swizzle << (c.emptyX ? " without x" : "");
    }

    // t is the expected place of the speed in the range: 5 in 10..0 gives 0.5 once the ends are
    // swapped, 2.5 in 0..10 gives 0.25, and with 2..2 the result jumps from 0 to 1 at speed 2
    // itself.
    const struct
    {
        maVector3D range;
        std::vector<float> speeds;
        std::vector<float> t;
    } overVelocity[] = {
        {maVector3D(2, 2, 0), {0.0f, 1.9f, 2.0f, 50.0f}, {0, 0, 1, 1}},
        {maVector3D(10, 0, 0), {5.0f, 0.0f, 10.0f, 20.0f}, {0.5f, 0, 1, 1}},
        {maVector3D(0, 10, 0), {5.0f, 2.5f, -1.0f, 100.0f}, {0.5f, 0.25f, 0.1f, 1}},
    };
    for (const auto& c : overVelocity)
    {
        slParticleModuleSizeOverVelocityProperties props;
        props.SetDefaults();
        props.Swizzle = 2;
        props.InputRange = c.range;
        props.SizeOverVelocity = slEvaluator<maVector3D>::Unset();
        // A straight line from 0 to 1, so the size in x equals t.
        props.SizeOverVelocity.x.SetMethod(2);
        props.SizeOverVelocity.x.AddPoint(0.0f, 0.0f);
        props.SizeOverVelocity.x.AddPoint(1.0f, 1.0f);
        std::vector<float> velocities, sizes(12, 9.0f);
        // The speed lies along z, so the vector's length is the speed. The entry -1 is turned into
        // a speed of 1, hence its expected 0.1 in the range 0..10.
        for (float speed : c.speeds)
            velocities.insert(velocities.end(), {0.0f, 0.0f, speed < 0.0f ? 1.0f : speed});
        slTestJobData job;
        job.SetGroup(0, &view, &props, 4, 0xA, {velocities.data(), sizes.data()});
        EXPECT_EQ(job.Run(14), "");
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ(sizes[3 * i], c.t[i]) << c.range.x << ".." << c.range.y << " particle " << i;
            // An axis without points writes 0 over the old 9 here, unlike the empty x of
            // SizeOverTime above, which keeps the old size.
            EXPECT_EQ(sizes[3 * i + 1], 0.0f);  // y without points: 0
        }
    }
}
