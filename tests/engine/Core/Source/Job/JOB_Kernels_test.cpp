/*
 * Runs the job kernels on seeded random input and compares their results with plain scalar
 * versions written out here. A test stores pointers and counts in a job's parameter area, then
 * either sends the job through a real job system with RunJobs or calls the kernel directly with
 * ArgsFor. The parameters refer to the test's own buffers, which therefore have to outlive the
 * run. Expected values are computed from the same inputs rather than hard-coded, and buffers are
 * often prefilled with impossible values to reveal missing writes. The entity test also carries
 * state from frame to frame, with the AI job's steering feeding the physics job.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <deque>
#include <random>
#include <vector>

#include "Cityscape/SL_CityScapePlacement.h"
#include "JOB_TestSupport.h"
#include "Job/JOB_Kernels.h"
#include "Maths/MA_Projection.h"

namespace
{
// Runs one batch of jobs of a table job type; fill(job, i) sets job i's parameters.
template <class F> void RunJobs(int32_t id, int count, F fill, int workers = 2)
{
    // Declared before the batch, so it is destroyed after it.
    jobTestSystem system(workers);
    JobBatch batch("KernelBatch", static_cast<uint32_t>(count), 0, 128, 1);
    for (int i = 0; i < count; ++i)
    {
        Job* job = batch.AddJob(JobType_Get(id));
        // ASSERT_NE returns from RunJobs alone; the calling test carries on with whatever is in
        // its buffers.
        ASSERT_NE(job, nullptr);
        fill(job, i);
    }
    // All parameters are in place before the first job can start, and the wait below keeps the
    // caller's buffers valid while kernels use them.
    batch.Kick();
    batch.WaitForAllJobsToFinish(true);
}

// Builds arguments for calling a kernel without a job system. The callers' arrays hold exactly
// Job_ParameterAreaSize bytes, so temporaryData points just past them and scratch is null; this
// suits kernels that touch neither.
JobKernelArgs ArgsFor(uint8_t* area)
{
    JobKernelArgs args;
    args.parameterArea = area;
    args.temporaryData = area + Job_ParameterAreaSize;
    args.scratch = nullptr;
    args.threadNumber = 2;
    return args;
}

// Unlike the raw generator, this distribution may give different values on different standard
// libraries, so no test may rely on particular numbers from it.
float Random(std::mt19937& random, float lo, float hi)
{
    return std::uniform_real_distribution<float>(lo, hi)(random);
}

// Rows 0 to 2 are the local axes and row 3 is the translation, for row vectors multiplied from the
// left. Yaw 0 leaves the axes unrotated; a quarter turn moves row 2 from +z to +x.
maMatrix4x4 YawMatrix(float yaw, float x, float y, float z)
{
    const float c = std::cos(yaw), s = std::sin(yaw);
    return {{{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {x, y, z, 1}}};
}
} // namespace

TEST(JobKernels, TableNamesTheKernels)
{
    // Literal ids pin the position of each entry: inserting one in the middle of the table would
    // fail here. Entries 0, 26 and 34 are valid to look up but empty.
    EXPECT_EQ(JobType_Get(0)->kernel, nullptr);
    EXPECT_EQ(JobType_Get(0)->name, nullptr);
    EXPECT_STREQ(JobType_Get(1)->name, "ReferenceJob");
    EXPECT_EQ(JobType_GetKernel(2), &SkinningJob);
    EXPECT_STREQ(JobType_Get(3)->name, "CityScapeJob");
    EXPECT_STREQ(JobType_Get(18)->name, "ParticleAlphaOverTimeUpdate");
    EXPECT_STREQ(JobType_Get(25)->name, "ParticleNormalsGenUpdate");
    EXPECT_EQ(JobType_Get(26)->name, nullptr);
    EXPECT_EQ(JobType_GetKernel(30), &SkeletonBoundingBoxJob);
    EXPECT_STREQ(JobType_Get(32)->name, "PrototypeEntityPhysicsJob");
    EXPECT_STREQ(JobType_Get(33)->name, "PrototypeEntityAIJob");
    EXPECT_EQ(JobType_Get(34)->kernel, nullptr);
}

TEST(JobKernels, ReferenceJobPrints)
{
    alignas(16) uint8_t area[Job_ParameterAreaSize] = {};
    Job_SetPointer(area, 24, "hello");
    const JobKernelArgs args = ArgsFor(area);
    testing::internal::CaptureStdout();
    ReferenceJob(&args);
    // Pushes buffered text out to the captured stream before it is read.
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Reference Job - hello\n");
}

// ---------------------------------------------------------------------------
namespace
{
constexpr uint32_t kStride = 48; // position 0, normal 12, weights 24, indices 40
// Random remap values reach 85, whose first row is 85 * 3 = 255, the largest that still fits in
// eight bits.
constexpr int kBones = 86;

struct SkinningScene
{
    // Four bytes for each possible index byte; the reference reads the first of each four as the
    // bone number.
    std::vector<uint8_t> remap;
    std::vector<float> bones; // kBones x 3 rows x 4
    std::vector<uint8_t> source;
    std::vector<uint8_t> destination;
};

SkinningScene MakeSkinningScene(int vertices, uint32_t seed)
{
    std::mt19937 random(seed);
    SkinningScene s;
    s.remap.resize(256 * 4);
    for (size_t i = 0; i < s.remap.size(); ++i)
        s.remap[i] = static_cast<uint8_t>(random() % kBones);
    // The highest row read is 255 + 2 = 257, and the 24 extra floats extend the array to 264 rows.
    s.bones.resize(kBones * 12 + 24);
    for (float& f : s.bones)
        f = Random(random, -2.0f, 2.0f);
    s.source.resize(static_cast<size_t>(vertices) * kStride);
    for (int v = 0; v < vertices; ++v)
    {
        uint8_t* p = &s.source[static_cast<size_t>(v) * kStride];
        // Laid out as in the vertex: position in 0 to 2, normal in 3 to 5, weights in 6 to 9.
        // Normals are not unit length, which is fine because both sides transform them without
        // normalising.
        float f[10];
        for (int i = 0; i < 6; ++i)
            f[i] = Random(random, -5.0f, 5.0f);
        float total = 0.0f;
        for (int i = 6; i < 10; ++i)
            total += f[i] = Random(random, 0.0f, 1.0f);
        // Makes the four weights add up to one.
        for (int i = 6; i < 10; ++i)
            f[i] /= total;
        // Affects vertices 3, 10, 17 and so on. Their fourth weight stays positive, so code that
        // skipped zero weights instead of stopping would give a different result.
        if (v % 7 == 3)
            f[8] = 0.0f; // stops the blend after two bones
        std::memcpy(p, f, sizeof(f));
        for (int i = 0; i < 4; ++i)
            p[40 + i] = static_cast<uint8_t>(random() % 256);
    }
    s.destination.assign(s.source.size(), 0xEE);
    return s;
}

// The range includes both first and last, and base is added to each vertex number for source and
// destination alike: first 0, last 99, base 500 handles vertices 500 to 599. The last four words
// are the byte offsets of position, normal, weights and indices.
void SetSkinningParameters(Job* job, SkinningScene& s, uint32_t first, uint32_t last, uint32_t base)
{
    job->SetPointer(0, s.remap.data());
    job->SetPointer(1, s.source.data());
    job->SetPointer(2, s.bones.data());
    job->SetPointer(12, s.destination.data());
    const uint32_t words[8] = {first, last, kStride, base, 0, 12, 24, 40};
    for (uint32_t i = 0; i < 8; ++i)
        job->SetWord(24 + i, words[i]);
}

// Weighted sum of each bone's own transform of the vertex.
void ReferenceSkin(const SkinningScene& s, uint32_t vertex, float position[3], float normal[3])
{
    const uint8_t* p = &s.source[static_cast<size_t>(vertex) * kStride];
    float f[10];
    std::memcpy(f, p, sizeof(f));
    // Starting from zero means that a vertex whose first weight is zero ends up at the origin with
    // a zero normal.
    for (int r = 0; r < 3; ++r)
        position[r] = normal[r] = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        const float w = f[6 + i];
        // Written as a negated comparison so that a NaN weight ends the blend as well as zero or a
        // negative one.
        if (!(w > 0.0f))
            break;
        // The row number wraps at eight bits: bone 5 starts at row 15, while bone 86 gives 258 and
        // starts at row 2.
        const int row = (s.remap[p[40 + i] * 4] * 3) % 256;
        for (int r = 0; r < 3; ++r)
        {
            const float* m = &s.bones[static_cast<size_t>(row + r) * 4];
            // The fourth column is the translation. It is added to the position but left out for
            // the normal, which is a direction.
            position[r] += w * (m[0] * f[0] + m[1] * f[1] + m[2] * f[2] + m[3]);
            normal[r] += w * (m[0] * f[3] + m[1] * f[4] + m[2] * f[5]);
        }
    }
}
} // namespace

TEST(JobKernels, SkinningMatchesAPlainLoop)
{
    SkinningScene s = MakeSkinningScene(600, 9);
    // Ranges, one job each; the last starts at base vertex 500.
    const uint32_t ranges[4][3] = {{0, 99, 0}, {100, 249, 0}, {250, 499, 0}, {0, 99, 500}};
    RunJobs(JobTypeId_SkinningJob, 4,
            [&](Job* job, int i) { SetSkinningParameters(job, s, ranges[i][0], ranges[i][1], ranges[i][2]); });
    for (uint32_t v = 0; v < 600; ++v)
    {
        float position[3];
        float normal[3];
        ReferenceSkin(s, v, position, normal);
        float out[6];
        std::memcpy(out, &s.destination[static_cast<size_t>(v) * kStride], sizeof(out));
        for (int r = 0; r < 3; ++r)
        {
            // The tolerance is relative for large values but does not drop below 1e-4, as a blend
            // can come out near zero.
            ASSERT_NEAR(out[r], position[r], 1e-4f * (1.0f + std::fabs(position[r]))) << "vertex " << v;
            ASSERT_NEAR(out[3 + r], normal[r], 1e-4f * (1.0f + std::fabs(normal[r]))) << "vertex " << v;
        }
        // Bytes outside position and normal are not written.
        EXPECT_EQ(s.destination[static_cast<size_t>(v) * kStride + 24], 0xEE);
    }
}

TEST(JobKernels, SkinningWeightEdgeCases)
{
    SkinningScene s = MakeSkinningScene(3, 4);
    float* f0 = reinterpret_cast<float*>(&s.source[0]);
    // With all the weight on one bone the blend is that bone's transform, which allows the exact
    // comparison below.
    const float single[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    std::memcpy(&s.source[24], single, sizeof(single));
    s.source[40] = 5;
    s.remap[5 * 4] = 86; // 86 x 3 = 258: row 2 (8-bit row index)
    // A zero in first place ends the blend before the two 0.5 weights are reached, so zeros must
    // replace the 0xEE fill.
    const float none[4] = {0.0f, 0.5f, 0.5f, 0.0f};
    std::memcpy(&s.source[kStride + 24], none, sizeof(none));

    alignas(16) uint8_t area[Job_ParameterAreaSize] = {};
    // A bare Job pointed at the local area lets the parameter helper be reused without a job
    // system.
    Job job;
    job.parameterArea = area;
    SetSkinningParameters(&job, s, 0, 1, 0);
    const JobKernelArgs args = ArgsFor(area);
    SkinningJob(&args);

    float out[6];
    std::memcpy(out, &s.destination[0], sizeof(out));
    for (int r = 0; r < 3; ++r)
    {
        const float* m = &s.bones[static_cast<size_t>(2 + r) * 4];
        EXPECT_EQ(out[r], m[0] * f0[0] + m[1] * f0[1] + m[2] * f0[2] + m[3]);
        EXPECT_EQ(out[3 + r], m[0] * f0[3] + m[1] * f0[4] + m[2] * f0[5]);
    }
    std::memcpy(out, &s.destination[kStride], sizeof(out));
    for (float v : out)
        EXPECT_EQ(v, 0.0f);
}

// ---------------------------------------------------------------------------
TEST(JobKernels, CityScapeMatchesAPlainLoop)
{
    std::mt19937 random(21);
    constexpr int kModels = 5;
    constexpr int kPlacements = 2000;
    // Each model record takes 220 bytes, of which the test fills the bounding sphere: centre at
    // 172 to 183, radius at 184 to 187.
    std::vector<uint8_t> models(kModels * 220, 0);
    for (int m = 0; m < kModels; ++m)
    {
        const float centre[3] = {Random(random, -5, 5), Random(random, -5, 5), Random(random, -5, 5)};
        const float radius = Random(random, 1, 15);
        std::memcpy(&models[m * 220 + 172], centre, sizeof(centre));
        std::memcpy(&models[m * 220 + 184], &radius, sizeof(radius));
    }
    std::vector<slCityScapePlacement> placements(kPlacements);
    for (slCityScapePlacement& p : placements)
    {
        std::memset(&p, 0, sizeof(p));
        p.position = maVector3D(Random(random, -90, 90), Random(random, -90, 90), Random(random, -90, 90));
        // Sine and cosine are drawn independently and need not form a true rotation; kernel and
        // reference only have to treat them the same way.
        p.sine = static_cast<uint8_t>(random());
        p.cosine = static_cast<uint8_t>(random());
        p.scaleX = static_cast<uint8_t>(random());
        p.scaleZ = static_cast<uint8_t>(random());
        p.structureIndex = static_cast<uint8_t>(random() % kModels);
    }
    // The box [-40, 40] on every axis, normals inwards.
    maFrustum frustum;
    const maVector3D normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // A point is inside a plane when normal * p + 40 >= 0, so the first two planes keep x between
    // -40 and 40.
    for (int i = 0; i < 6; ++i)
        frustum.planes[i] = {normals[i], 40.0f};

    // Results are 0 or 1, so a 7 left behind marks a placement that was not processed.
    std::vector<uint32_t> results(kPlacements, 7);
    // Eight jobs of 250 placements make up the 2000, each with its own slice of input and results.
    RunJobs(JobTypeId_CityScapeJob, 8,
            [&](Job* job, int i)
            {
                job->SetPointer(0, &placements[static_cast<size_t>(i) * 250]);
                job->SetPointer(1, models.data());
                job->SetPointer(2, &frustum);
                job->SetPointer(12, &results[static_cast<size_t>(i) * 250]);
                job->SetWord(24, 250);
            });

    int inside = 0;
    for (int i = 0; i < kPlacements; ++i)
    {
        const slCityScapePlacement& p = placements[i];
        const uint8_t* model = &models[p.structureIndex * 220];
        float c[3];
        float r;
        std::memcpy(c, model + 172, sizeof(c));
        std::memcpy(&r, model + 184, sizeof(r));
        // Maps byte 0 to -1 and 255 to 1. The scale below maps the same range to 0.9 and 1.1.
        auto unit = [](uint8_t b) { return (b / 255.0f - 0.5f) * 2.0f; };
        auto scale = [](uint8_t b) { return 1.0f + 0.1f * (b / 255.0f - 0.5f) * 2.0f; };
        const float sx = scale(p.scaleX), sz = scale(p.scaleZ), s = unit(p.sine), co = unit(p.cosine);
        // The centre is scaled first, then rotated about y, then moved to the placement.
        const float wx = co * (sx * c[0]) - s * (sz * c[2]) + p.position.x;
        const float wy = c[1] + p.position.y;
        const float wz = co * (sz * c[2]) + s * (sx * c[0]) + p.position.z;
        // The larger of the two scales keeps the sphere around the whole scaled model.
        const float radius = r * std::max(sx, sz);
        bool hit = true;
        // A sphere is rejected once it lies entirely behind one plane. At x = 45 the second plane
        // gives -45 + 40 + radius: a radius of 6 is kept, a radius of 4 is not.
        for (const maPlane& plane : frustum.planes)
            hit = hit && plane.normal.x * wx + plane.normal.y * wy + plane.normal.z * wz + plane.d + radius >= 0.0f;
        EXPECT_EQ(results[i], hit ? 1u : 0u) << "placement " << i;
        inside += hit ? 1 : 0;
    }
    // Makes sure that both outcomes occur often enough for the comparison to mean something.
    EXPECT_GT(inside, 100);
    EXPECT_LT(inside, kPlacements - 100);
}

// ---------------------------------------------------------------------------
namespace
{
void ReferenceSkeletonBox(const std::vector<maMatrix4x4>& joints, const std::vector<int32_t>& excluded,
                          const maMatrix4x4& model, int32_t extra, float box[6])
{
    // Minimum in 0 to 2, maximum in 3 to 5. The inverted extremes let the first joint set both.
    for (int i = 0; i < 3; ++i)
    {
        box[i] = FLT_MAX;
        box[3 + i] = -FLT_MAX;
    }
    auto grow = [&](int32_t j, float pad)
    {
        float p[3];
        // Just the joint's translation row goes through the model matrix; its rotation has no
        // effect on the box.
        for (int c = 0; c < 3; ++c)
            p[c] = joints[j].m[3][0] * model.m[0][c] + joints[j].m[3][1] * model.m[1][c] +
                   joints[j].m[3][2] * model.m[2][c] + joints[j].m[3][3] * model.m[3][c];
        for (int c = 0; c < 3; ++c)
        {
            box[c] = std::min(box[c], p[c] - pad);
            box[3 + c] = std::max(box[3 + c], p[c] + pad);
        }
    };
    for (int32_t i = 0; i < static_cast<int32_t>(joints.size()); ++i)
        if (std::find(excluded.begin(), excluded.end(), i) == excluded.end())
            grow(i, 0.1f);
    // The extra joint is added even if it is on the excluded list, with a pad of 1.0 instead of
    // 0.1; -1 means there is none.
    if (extra != -1)
        grow(extra, 1.0f);
    // Done last, so that minimum y is 0 whatever the joints contributed.
    box[1] = 0.0f;
}

void RunSkeletonBox(const std::vector<maMatrix4x4>& joints, const std::vector<int32_t>& excluded,
                    const maMatrix4x4& model, int32_t extra, float box[6])
{
    alignas(16) uint8_t area[Job_ParameterAreaSize] = {};
    Job_SetPointer(area, 0, joints.data());
    Job_SetPointer(area, 1, excluded.data());
    Job_SetPointer(area, 2, &model);
    Job_SetPointer(area, 12, box);
    Job_SetWord(area, 24, static_cast<uint32_t>(joints.size()));
    Job_SetWord(area, 25, static_cast<uint32_t>(excluded.size()));
    // The cast carries -1 through the unsigned word as all ones.
    Job_SetWord(area, 26, static_cast<uint32_t>(extra));
    const JobKernelArgs args = ArgsFor(area);
    SkeletonBoundingBoxJob(&args);
}
} // namespace

TEST(JobKernels, SkeletonBoxMatchesAPlainLoop)
{
    std::mt19937 random(17);
    std::vector<maMatrix4x4> joints;
    // The order in which these arguments are evaluated is unspecified, so compilers may build
    // different joints; the expected box comes from the same ones.
    for (int i = 0; i < 40; ++i)
        joints.push_back(
            YawMatrix(Random(random, -3, 3), Random(random, -4, 4), Random(random, 1, 8), Random(random, -4, 4)));
    const maMatrix4x4 model = YawMatrix(0.7f, 10.0f, 2.0f, -3.0f);
    const std::vector<int32_t> excluded = {3, 17, 39};
    // Joint 17 is also excluded, so the second pass checks that being the extra joint overrides
    // the exclusion.
    for (int32_t extra : {-1, 17})
    {
        float box[6];
        float expected[6];
        RunJobs(JobTypeId_SkeletonBoundingBoxJob, 1,
                [&](Job* job, int)
                {
                    job->SetPointer(0, joints.data());
                    job->SetPointer(1, excluded.data());
                    job->SetPointer(2, &model);
                    job->SetPointer(12, box);
                    job->SetWord(24, 40);
                    job->SetWord(25, 3);
                    job->SetWord(26, static_cast<uint32_t>(extra));
                });
        ReferenceSkeletonBox(joints, excluded, model, extra, expected);
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(box[i], expected[i], 1e-4f) << "extra " << extra << " component " << i;
        EXPECT_EQ(box[1], 0.0f); // every joint is above y = 0, yet the box starts at 0
    }

    // Every joint excluded and no extra joint: the empty extremes, except minimum y.
    float box[6];
    std::vector<maMatrix4x4> ten(joints.begin(), joints.begin() + 10);
    RunSkeletonBox(ten, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, model, -1, box);
    const float empty[6] = {FLT_MAX, 0.0f, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(box[i], empty[i]) << i;
}

// ---------------------------------------------------------------------------
namespace
{
// A PID controller over a sliding window of ten samples, written plainly.
struct ReferenceController
{
    // Gains for the latest sample, the sum over the window and the rate of change.
    float p, i, d;
    std::deque<std::pair<float, float>> samples; // newest last

    void Add(float sample, float dt)
    {
        // Each pair holds a sample and its time step. The eleventh sample pushes out the oldest,
        // and its share of the integral goes with it.
        samples.emplace_back(sample, dt);
        if (samples.size() > 10)
            samples.pop_front();
    }
    float Output() const
    {
        if (samples.empty())
            return 0.0f;
        // Summed in double so that the reference adds little rounding error of its own.
        double integral = 0.0;
        for (const auto& s : samples)
            integral += static_cast<double>(s.first) * s.second;
        float derivative = 0.0f;
        if (samples.size() >= 2)
        {
            const auto& latest = samples.back();
            const auto& previous = samples[samples.size() - 2];
            // A step of 0.001 or less would make the quotient explode, so a fixed large value
            // replaces it. With a single sample the derivative stays 0.
            derivative = latest.second > 0.001f ? (latest.first - previous.first) / latest.second : 999999.0f;
        }
        return p * samples.back().first + i * static_cast<float>(integral) + d * derivative;
    }
};
} // namespace

TEST(JobKernels, ControllerMatchesAPlainWindow)
{
    PrototypeEntityController controller;
    std::memset(&controller, 0, sizeof(controller));
    controller.pGain = 0.7f;
    controller.iGain = 0.3f;
    controller.dGain = 0.05f;
    EXPECT_EQ(controller.GetOutput(), 0.0f);
    controller.AddSample(0.4f, PrototypeEntity_TimeStep);
    // One sample has no derivative: 0.7 * 0.4 + 0.3 * 0.4 / 6 is about 0.28 + 0.02 = 0.30.
    EXPECT_FLOAT_EQ(controller.GetOutput(), 0.7f * 0.4f + 0.3f * 0.4f * 0.1666667f);

    ReferenceController reference{0.7f, 0.3f, 0.05f, {}};
    reference.Add(0.4f, PrototypeEntity_TimeStep);
    std::mt19937 random(3);
    for (int n = 0; n < 25; ++n)
    {
        const float sample = Random(random, -1, 1);
        // The step at n = 12 is below 0.001 and takes the fixed derivative, raising the output to
        // about 0.05 * 999999 = 50000. The relative tolerance below allows for that size.
        const float dt = n == 12 ? 0.0005f : Random(random, 0.01f, 0.2f);
        controller.AddSample(sample, dt);
        reference.Add(sample, dt);
        // One sample was added before the loop, so pass n has added n + 2 in total, capped at the
        // window's ten.
        EXPECT_EQ(controller.sampleCount, std::min(n + 2, 10));
        EXPECT_NEAR(controller.GetOutput(), reference.Output(), 1e-3f * (1.0f + std::fabs(reference.Output())))
            << "sample " << n;
    }
}

TEST(JobKernels, NearestWaypointPrefersTheFirstOfEqualDistances)
{
    std::vector<maMatrix4x4> waypoints;
    for (int i = 0; i < 9; ++i)
        waypoints.push_back(YawMatrix(0, 100.0f + i, 0, 0));
    waypoints[6] = YawMatrix(0, 1, 0, 0);
    waypoints[7] = YawMatrix(0, -1, 0, 0); // as near as 6
    EXPECT_EQ(PrototypeEntity_FindNearestWaypoint(waypoints.data(), 9, maVector3D(0, 0, 0)), 6);
    // A count of 6 hides the two close waypoints, leaving index 0 at x = 100 as the nearest. A
    // count of 0 yields -1.
    EXPECT_EQ(PrototypeEntity_FindNearestWaypoint(waypoints.data(), 6, maVector3D(0, 0, 0)), 0);
    EXPECT_EQ(PrototypeEntity_FindNearestWaypoint(waypoints.data(), 0, maVector3D(0, 0, 0)), -1);
}

TEST(JobKernels, PrototypeEntitiesMatchAPlainLoop)
{
    std::mt19937 random(8);
    constexpr int kEntities = 37;
    constexpr int kWaypoints = 13;
    std::vector<maMatrix4x4> waypoints;
    for (int i = 0; i < kWaypoints; ++i)
        waypoints.push_back(YawMatrix(0, Random(random, -200, 200), 0, Random(random, -200, 200)));
    std::vector<maMatrix4x4> entities;
    std::vector<float> headings;
    std::vector<PrototypeEntityController> controllers(kEntities);
    std::vector<ReferenceController> references;
    for (int e = 0; e < kEntities; ++e)
    {
        const float yaw = Random(random, -3, 3);
        entities.push_back(YawMatrix(yaw, Random(random, -200, 200), 5.0f, Random(random, -200, 200)));
        // Three floats for each entity, equal to row 2 of its matrix.
        headings.insert(headings.end(), {std::sin(yaw), 0.0f, std::cos(yaw)});
        std::memset(&controllers[e], 0, sizeof(PrototypeEntityController));
        controllers[e].pGain = 0.8f;
        controllers[e].iGain = 0.1f;
        controllers[e].dGain = 0.02f;
        references.push_back({0.8f, 0.1f, 0.02f, {}});
    }
    // 9 lies outside the clamped range of -1 to 1, so an entity that the AI job missed fails its
    // check.
    std::vector<float> steering(kEntities, 9.0f);

    // Controllers, entities and headings persist between frames, so the window grows to four
    // samples and each frame starts from the previous result.
    for (int frame = 0; frame < 4; ++frame)
    {
        // The physics job updates matrices and headings in place; these copies are what the
        // expected values are computed from.
        std::vector<maMatrix4x4> before = entities;
        std::vector<float> headingsBefore = headings;
        RunJobs(JobTypeId_PrototypeEntityAIJob, 1,
                [&](Job* job, int)
                {
                    job->SetPointer(0, waypoints.data());
                    job->SetPointer(1, entities.data());
                    job->SetPointer(2, controllers.data());
                    job->SetPointer(3, steering.data());
                    job->SetWord(24, kEntities);
                    job->SetWord(25, kWaypoints);
                });
        for (int e = 0; e < kEntities; ++e)
        {
            const maMatrix4x4& m = before[e];
            int best = 0;
            float bestDistance = FLT_MAX;
            for (int w = 0; w < kWaypoints; ++w)
            {
                float d = 0.0f;
                for (int c = 0; c < 3; ++c)
                    d += (waypoints[w].m[3][c] - m.m[3][c]) * (waypoints[w].m[3][c] - m.m[3][c]);
                // The strict comparison keeps the first of equally near waypoints, as the kernel's
                // search does.
                if (d < bestDistance)
                {
                    bestDistance = d;
                    best = w;
                }
            }
            // Projects the offset to the waypoint onto the entity's own axes. The angle taken from
            // it below is 0 for a waypoint straight ahead along row 2 and pi / 2 for one along row
            // 0.
            float local[3];
            for (int r = 0; r < 3; ++r)
            {
                local[r] = 0.0f;
                for (int c = 0; c < 3; ++c)
                    local[r] += (waypoints[best].m[3][c] - m.m[3][c]) * m.m[r][c];
            }
            references[e].Add(std::atan2(local[0], local[2]), PrototypeEntity_TimeStep);
            const float expected = std::clamp(references[e].Output(), -1.0f, 1.0f);
            ASSERT_NEAR(steering[e], expected, 2e-3f) << "frame " << frame << " entity " << e;
        }

        // Has to follow the AI job, whose steering it reads.
        RunJobs(JobTypeId_PrototypeEntityPhysicsJob, 1,
                [&](Job* job, int)
                {
                    job->SetPointer(0, steering.data());
                    job->SetPointer(1, headings.data());
                    job->SetPointer(2, entities.data());
                    job->SetWord(24, kEntities);
                });
        for (int e = 0; e < kEntities; ++e)
        {
            // Full steering of 1 turns the heading by 1.5 * 0.1666667 = 0.25 radians in a frame,
            // from +z towards +x when positive.
            const double turn = static_cast<double>(steering[e]) * 1.5 * 0.1666667;
            const double x = std::cos(turn) * headingsBefore[3 * e] + std::sin(turn) * headingsBefore[3 * e + 2];
            const double z = std::cos(turn) * headingsBefore[3 * e + 2] - std::sin(turn) * headingsBefore[3 * e];
            const double length = std::sqrt(x * x + z * z);
            // The axes are rebuilt from the normalised heading, while the stored heading and the
            // movement use x and z as they are.
            const double expectedRows[3][4] = {
                {z / length, 0, -x / length, 0}, {0, 1, 0, 0}, {x / length, 0, z / length, 0}};
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 4; ++c)
                    ASSERT_NEAR(entities[e].m[r][c], expectedRows[r][c], 1e-5);
            EXPECT_NEAR(headings[3 * e], x, 1e-5);
            EXPECT_NEAR(headings[3 * e + 2], z, 1e-5);
            // The entity moves along its new heading, not the old one, by 10 * 0.1666667 or about
            // 1.67 units; its height stays the same.
            EXPECT_NEAR(entities[e].m[3][0], before[e].m[3][0] + x * 10 * 0.1666667, 1e-3);
            EXPECT_NEAR(entities[e].m[3][1], before[e].m[3][1], 1e-5);
            EXPECT_NEAR(entities[e].m[3][2], before[e].m[3][2] + z * 10 * 0.1666667, 1e-3);
            EXPECT_EQ(entities[e].m[3][3], 1.0f);
        }
    }
}

TEST(JobKernels, AIWithoutWaypointsSteersStraight)
{
    maMatrix4x4 entity = YawMatrix(0.3f, 1, 2, 3);
    PrototypeEntityController controller;
    std::memset(&controller, 0, sizeof(controller));
    controller.pGain = 1.0f;
    float steering = 5.0f;
    alignas(16) uint8_t area[Job_ParameterAreaSize] = {};
    // With a waypoint count of 0 the kernel must not read through this null pointer.
    Job_SetPointer(area, 0, nullptr);
    Job_SetPointer(area, 1, &entity);
    Job_SetPointer(area, 2, &controller);
    Job_SetPointer(area, 3, &steering);
    Job_SetWord(area, 24, 1);
    Job_SetWord(area, 25, 0);
    const JobKernelArgs args = ArgsFor(area);
    PrototypeEntityAIJob(&args);
    // Steering is still written, replacing the 5, but no sample enters the controller's window.
    EXPECT_EQ(steering, 0.0f);
    EXPECT_EQ(controller.sampleCount, 0);
}
