// The emitter bounding-box job: its kernel on one emitter read through input slot 0 (the marker,
// empty emitters, the size flag and the reference point), and a job list over 1,000 emitters on
// one and on four workers giving the boxes of a plain loop byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "../../../../../Core/Source/Job/JOB_TestSupport.h"
#include "../../../SL_JobKernelTestArea.h"
#include "Job/JOB_Batch.h"
#include "Particles/System/SL_ParticleEmitterBoundingBoxJob.h"

namespace
{
// The box put in every record before the kernel runs. No computed box in the table below equals
// it, so seeing it afterwards means the kernel left the record alone.
const maAlignedBox k_slPreviousBox = {{-7, -7, -7}, {7, 7, 7}};

// Compares exactly, without a tolerance. That works because the finite expected values are
// multiples of one half, which floats hold without rounding.
void SlExpectBox(const maAlignedBox& box, const maAlignedBox& want)
{
    EXPECT_EQ(box.min.x, want.min.x);
    EXPECT_EQ(box.min.y, want.min.y);
    EXPECT_EQ(box.min.z, want.min.z);
    EXPECT_EQ(box.max.x, want.max.x);
    EXPECT_EQ(box.max.y, want.max.y);
    EXPECT_EQ(box.max.z, want.max.z);
}
}  // namespace

TEST(SlParticleEmitterBoundingBoxJob, KernelBoundsOneEmitter)
{
    const float origin[3] = {0, 0, 0};
    // Pulls a box out on some sides only. The box (-2, -0.5, -1) to (2, 0.5, 1) grows to x = 10
    // and y = -3, while z = 0.5 is already inside and changes nothing.
    const float far[3] = {10, -3, 0.5f};
    // Equal to the single particle's position, so as a reference point it cannot grow the box.
    const float inside[3] = {1, 2, 3};
    const float one[3] = {1, 2, 3};
    const float pair[6] = {-1, 4, 2, 3, -2, -5};
    // The first size is the full width in x and the second the full depth in z, while y always
    // gets half a unit each way. So (4, 2) at the origin gives x from -2 to 2, y from -0.5 to 0.5
    // and z from -1 to 1.
    const float sizes42[3] = {4, 2, 99};        // the third float is not used
    // With `pair`, the first particle spans x -2 to 0 and z -1 to 5, the second x 1 to 5 and z
    // -5.5 to -4.5. The -4 counts as 4. Together they give x -2 to 5 and z -5.5 to 5.
    const float pairSizes[6] = {2, 6, 0, -4, 1, 0};  // a negative size still gives a box
    // The largest float. With nothing to bound, the minimum stays at +big and the maximum at -big,
    // an inverted box that the first point added would replace.
    const float big = 3.4028235e38f;
    const struct
    {
        const char* name;
        int32_t marker, count;
        const float* positions;
        const float* sizes;
        int32_t sizeFlag;
        const float* reference;
        maAlignedBox want;
    } cases[] = {
        {"marker -1 keeps the previous box", -1, 1, one, nullptr, 0, far, k_slPreviousBox},
        {"no particles: the reference point", 0, 0, one, nullptr, 0, far, {{10, -3, 0.5f}, {10, -3, 0.5f}}},
        {"a negative count is no particles", 3, -4, one, nullptr, 0, far, {{10, -3, 0.5f}, {10, -3, 0.5f}}},
        {"no position array is no particles", 0, 2, nullptr, nullptr, 1, far, {{10, -3, 0.5f}, {10, -3, 0.5f}}},
        {"sizes (4, 2) at the origin", 0, 1, origin, sizes42, 1, origin, {{-2, -0.5f, -1}, {2, 0.5f, 1}}},
        {"sizes, grown by the reference point", 5, 1, origin, sizes42, 1, far, {{-2, -3, -1}, {10, 0.5f, 1}}},
        {"no size flag: half a unit around (1, 2, 3)", 0, 1, one, sizes42, 0, inside, {{0.5f, 1.5f, 2.5f}, {1.5f, 2.5f, 3.5f}}},
        {"no size flag, grown by the reference point", 0, 1, one, nullptr, 0, far, {{0.5f, -3, 0.5f}, {10, 2.5f, 3.5f}}},
        {"a negative size flag is none", 0, 1, one, sizes42, -1, inside, {{0.5f, 1.5f, 2.5f}, {1.5f, 2.5f, 3.5f}}},
        {"a size flag without sizes is none", 0, 1, one, nullptr, 2, inside, {{0.5f, 1.5f, 2.5f}, {1.5f, 2.5f, 3.5f}}},
        {"two particles with sizes", 0, 2, pair, pairSizes, 1, origin, {{-2, -2.5f, -5.5f}, {5, 4.5f, 5}}},
        {"two particles without sizes", 0, 2, pair, pairSizes, 0, origin, {{-1.5f, -2.5f, -5.5f}, {3.5f, 4.5f, 2.5f}}},
        {"no reference record: particles only", 0, 1, one, nullptr, 0, nullptr, {{0.5f, 1.5f, 2.5f}, {1.5f, 2.5f, 3.5f}}},
        {"nothing at all: the empty box", 0, 0, nullptr, nullptr, 0, nullptr, {{big, big, big}, {-big, -big, -big}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Built anew for each case, because the kernel writes its result into the record's own
        // box.
        slParticleEmitterBoundsData emitter = {c.marker, c.count, c.positions, c.sizes, c.sizeFlag, c.reference,
                                               k_slPreviousBox};
        slJobKernelTestArea area;
        // The job carries only the record's address, so the record must stay in place until Run
        // returns, and the result is read straight from it.
        area.job.SetPointer(slParticleEmitterBoundingBoxJob_EmitterWord, &emitter);
        area.Run(SL_ParticleEmitterGenerateBoundingBoxesJob);
        SlExpectBox(emitter.box, c.want);
    }
    EXPECT_STREQ(slParticleEmitterGenerateBoundingBoxesJob_Type.name, "SL_ParticleEmitterGenerateBoundingBoxesJob");
}

// 1,000 emitters of up to 64 particles, some with sizes and some marked -1, bounded by a job list
// on one and on four workers: the same bytes as a plain loop.
TEST(SlParticleEmitterBoundingBoxJob, JobListMatchesAPlainLoopOnOneAndFourWorkers)
{
    constexpr uint32_t kEmitters = 1000;
    std::mt19937 random(92);
    std::uniform_real_distribution<float> coordinate(-500.0f, 500.0f);
    std::uniform_real_distribution<float> size(0.0f, 30.0f);
    std::vector<std::vector<float>> positions(kEmitters), sizes(kEmitters);
    std::vector<float> references(kEmitters * 3);
    std::vector<slParticleEmitterBoundsData> source(kEmitters);
    for (uint32_t i = 0; i < kEmitters; ++i)
    {
        // Gives 0 to 64 particles, so empty emitters are part of the mix.
        const int32_t count = int32_t(random() % 65);
        positions[i].resize(size_t(count) * 3);
        sizes[i].resize(size_t(count) * 3);
        for (float& v : positions[i])
            v = coordinate(random);
        for (float& v : sizes[i])
            v = size(random);
        for (int k = 0; k < 3; ++k)
            references[i * 3 + k] = coordinate(random);
        const int32_t marker = random() % 10 == 0 ? -1 : int32_t(i);
        // Gives -1, 0 or 1, and only the 1 makes the sizes count.
        const int32_t sizeFlag = int32_t(random() % 3) - 1;
        // The records point into the vectors above. Those got their full outer size in advance and
        // each inner one is resized before its address is taken, so the pointers stay valid.
        source[i] = {marker, count, positions[i].data(), sizes[i].data(), sizeFlag, &references[i * 3],
                     k_slPreviousBox};
    }
    // A copy shares the position and size arrays but has its own boxes, so the expected result is
    // computed without touching `source`.
    std::vector<slParticleEmitterBoundsData> plain = source;
    for (slParticleEmitterBoundsData& emitter : plain)
        slParticleEmitter_GenerateBoundingBox(&emitter);

    for (int32_t workers : {1, 4})
    {
        SCOPED_TRACE(workers);
        jobTestSystem system(workers);
        ASSERT_EQ(system.Manager()->GetWorkerThreadCount(), workers);
        // Each worker count starts from the untouched records, so boxes from the earlier pass
        // cannot hide a job that did not run.
        std::vector<slParticleEmitterBoundsData> emitters = source;
        JobBatch batch("ParticleEmitterBoundingBoxes", 0, 0, 4, 0);
        JobList* list = slParticleEmitterBoundingBoxJobs_AddList(&batch, emitters.data(), kEmitters);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetCount(), kEmitters);
        // The same list is kicked three times. The result must still equal the single plain pass,
        // so running a record again may not change its box.
        for (int frame = 0; frame < 3; ++frame)
        {
            batch.Kick();
            // The jobs write into `emitters`, so it may not be read, nor the batch kicked again,
            // before they are done.
            batch.WaitForAllJobsToFinish(true);
        }
        // Compares whole records, so a stray write to any other field shows as well. The pointers
        // match because both sides are copies of `source`.
        EXPECT_EQ(std::memcmp(emitters.data(), plain.data(), emitters.size() * sizeof(emitters[0])), 0);
    }
}
