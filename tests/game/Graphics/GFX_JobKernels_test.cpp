// The shadow fit job, and the plane cull job: single cases by hand, then seeded sets against a brute-force reference, run
// as jobs on one and four workers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "Graphics/GFX_JobKernels.h"
#include "../../engine/Core/Source/Job/JOB_TestSupport.h"
#include "Maths/MA_Projection.h"

namespace
{
constexpr float kPi = 3.14159265f;

// Camera at the origin looking along +z, 60 degrees, near 1, far 10000.
maFrustum ViewFrustum()
{
    maMatrix4x4 projection;
    maMatrix4x4_MakePerspectiveFov(&projection, 60.0f * kPi / 180.0f, 1.0f, 10000.0f);
    maFrustum frustum;
    // The camera sits at the origin unrotated, so its view is the identity and the planes of the
    // projection alone are already in world space.
    maFrustum_FromMatrix(&frustum, projection);
    return frustum;
}

maMatrix4x4 At(float x, float y, float z, float yaw = 0.0f)
{
    // Vectors are rows here: rows 0 to 2 are the model's axes in the world and row 3 its position.
    // The yaw turns x and z about y, so row 1 stays as the identity has it.
    maMatrix4x4 m = maMatrix4x4_Identity;
    m.m[0][0] = std::cos(yaw);
    m.m[0][2] = -std::sin(yaw);
    m.m[2][0] = std::sin(yaw);
    m.m[2][2] = std::cos(yaw);
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

// Owns the arrays that its parameters point into. Call Ready after the last Add, because a growing
// vector may move its storage and leave those pointers stale. Moving a set keeps them valid, as
// the vectors hand over their buffers; the parameters of a copy would still point at the source's
// arrays.
struct CullSet
{
    std::vector<maMatrix4x4> matrices;
    std::vector<float> scales;
    std::vector<uint8_t> enabled;
    std::vector<gfxCullRecord> results;
    gfxPlaneCullParameters parameters;

    void Add(const maMatrix4x4& m, float scale = 1.0f, bool on = true)
    {
        matrices.push_back(m);
        scales.push_back(scale);
        enabled.push_back(on ? 1 : 0);
    }
    // Ready to run: a sphere of radius 10 about (0, 0, 1) in model space.
    const gfxPlaneCullParameters& Ready(float radius = 10.0f)
    {
        // Sevens in every field, so one the cull fails to write shows up instead of passing as a
        // plausible zero.
        results.assign(matrices.size(), gfxCullRecord{7, 7.0f, 7, 7});
        parameters.matrices = matrices.data();
        parameters.scales = scales.data();
        parameters.enabled = enabled.data();
        parameters.frustum = ViewFrustum();
        parameters.sphere[0] = 0.0f;
        parameters.sphere[1] = 0.0f;
        // The centre lies off the model's origin, so that a cull which ignores the matrix's
        // rotation or scale puts the sphere in the wrong place.
        parameters.sphere[2] = 1.0f;
        parameters.sphere[3] = radius;
        parameters.results = results.data();
        parameters.count = uint32_t(matrices.size());
        // Must agree with the angle in ViewFrustum; the cull takes the size limit from this number
        // and the planes from the frustum.
        parameters.fieldOfViewDegrees = 60;
        return parameters;
    }
};

TEST(gfxPlaneCull, SingleInstances)
{
    // A sphere of radius 10 spans 1 % of 60 degrees out to 10 / tan(0.3 degrees), about 1909.9.
    struct Case
    {
        const char* what;
        maMatrix4x4 matrix;
        float scale;
        bool enabled;
        int32_t visible;
    };
    // At x = -65 the centre is outside the view: with z = 101 it lies 65 * cos(30) - 101 *
    // sin(30), about 5.8, beyond the side plane, less than the radius of 10, so it counts. At x =
    // 500 the same sum gives about 382. A distance of 1950 is past the 1 % limit of 1909.9, but
    // scale 2 doubles the radius and with it the limit, to about 3820.
    const Case cases[] = {
        {"ahead", At(0.0f, 0.0f, 100.0f), 1.0f, true, 1},
        {"behind the camera", At(0.0f, 0.0f, -100.0f), 1.0f, true, 0},
        {"beside the view", At(500.0f, 0.0f, 100.0f), 1.0f, true, 0},
        {"its sphere reaching into the view", At(-65.0f, 0.0f, 100.0f), 1.0f, true, 1},
        {"inside the view but spanning under 1 %", At(0.0f, 0.0f, 1950.0f), 1.0f, true, 0},
        {"just over 1 %", At(0.0f, 0.0f, 1880.0f), 1.0f, true, 1},
        {"scaled up, over 1 % again", At(0.0f, 0.0f, 1950.0f), 2.0f, true, 1},
        {"disabled", At(0.0f, 0.0f, 100.0f), 1.0f, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CullSet set;
        // A disabled instance goes first, so the tested one has index 1. Its slot of 0 then shows
        // that slots number the visible instances and aren't indices.
        set.Add(At(0.0f, 0.0f, 50.0f), 1.0f, false);
        set.Add(c.matrix, c.scale, c.enabled);
        gfxPlaneCull_Run(set.Ready());
        const gfxCullRecord& record = set.results[1];
        EXPECT_EQ(record.index, 1);
        EXPECT_EQ(record.visible, c.visible);
        EXPECT_EQ(record.slot, c.visible != 0 ? 0 : -1);
        // The squared distance to the camera at the origin, measured from the matrix's position
        // and not from the sphere's centre. The y term is left out because each case has y = 0.
        const float d = c.matrix.m[3][0] * c.matrix.m[3][0] + c.matrix.m[3][2] * c.matrix.m[3][2];
        // An instance that is enabled but culled still gets its distance: the one behind the
        // camera has 10000 and no slot.
        EXPECT_FLOAT_EQ(record.distance, c.enabled ? d : 0.0f);
        // The disabled neighbour: nothing but its index.
        EXPECT_EQ(set.results[0].visible, 0);
        EXPECT_EQ(set.results[0].distance, 0.0f);
        EXPECT_EQ(set.results[0].slot, -1);
        EXPECT_EQ(set.results[0].index, 0);
    }
}

TEST(gfxPlaneCull, EqualDistancesGetDistinctSlotsInIndexOrder)
{
    CullSet set;
    set.Add(At(0.0f, 0.0f, 300.0f));
    set.Add(At(0.0f, 0.0f, 100.0f, 1.0f));
    set.Add(At(0.0f, 0.0f, 300.0f, 2.0f));
    set.Add(At(0.0f, 0.0f, -300.0f));
    set.Add(At(0.0f, 0.0f, 300.0f, 3.0f));
    gfxPlaneCull_Run(set.Ready());
    // By distance the order is 1 (100 away), then 0, 2 and 4 (all 300 away, kept in index order);
    // 3 is behind the camera and gets -1. Read back by index, that gives 1, 0, 2, -1, 3. The yaws
    // differ but don't change the distances.
    const int32_t slots[] = {1, 0, 2, -1, 3};
    for (int32_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(set.results[size_t(i)].index, i);
        EXPECT_EQ(set.results[size_t(i)].slot, slots[i]) << i;
    }
}

TEST(gfxPlaneCull, ComparisonsNeverAnswerEqualForDistinctRecords)
{
    // The fields are visible, distance, slot and index. The records near and tie differ in index
    // only, so the index has to decide between them.
    const gfxCullRecord near{1, 4.0f, 0, 3};
    const gfxCullRecord far{1, 9.0f, 0, 1};
    const gfxCullRecord tie{1, 4.0f, 0, 5};
    // It has the lowest index of the four, so if an unordered distance were treated as a tie it
    // would sort first. It must come last instead.
    const gfxCullRecord lost{1, NAN, 0, 0};
    EXPECT_EQ(gfxCullRecord_CompareDistance(near, far), -1);
    EXPECT_EQ(gfxCullRecord_CompareDistance(far, near), 1);
    EXPECT_EQ(gfxCullRecord_CompareDistance(near, tie), -1);
    EXPECT_EQ(gfxCullRecord_CompareDistance(tie, near), 1);
    EXPECT_EQ(gfxCullRecord_CompareDistance(lost, far), 1);
    EXPECT_EQ(gfxCullRecord_CompareDistance(far, lost), -1);
    // The index comparison gives the difference itself, 5 - 1 = 4, not just a sign.
    EXPECT_EQ(gfxCullRecord_CompareIndex(tie, far), 4);
    // A large run of equal and unordered distances sorts without leaving the array.
    std::vector<gfxCullRecord> records(600);
    // Every third distance is NaN, the others are 0 or 1, and the indices run downwards from 599,
    // so neither order is there to begin with.
    for (size_t i = 0; i < records.size(); ++i)
        records[i] = {1, i % 3 == 0 ? NAN : float(i % 2), 0, int32_t(599 - i)};
    gfxCullRecord_SortByDistance(records.data(), uint32_t(records.size()));
    // Strictly below zero for each pair of neighbours: a zero would mean that two records compare
    // equal and their order is left to chance.
    for (size_t i = 1; i < records.size(); ++i)
        EXPECT_LT(gfxCullRecord_CompareDistance(records[i - 1], records[i]), 0) << i;
    gfxCullRecord_SortByIndex(records.data(), uint32_t(records.size()));
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(records[i].index, int32_t(i));
}

// The reference: each instance tested on its own, its slot counted over all the others.
std::vector<gfxCullRecord> BruteForce(const CullSet& set)
{
    const gfxPlaneCullParameters& p = set.parameters;
    // The tangent of half of 1 % of the view angle: for 60 degrees that is tan(0.3 degrees). A
    // radius divided by it is the greatest distance at which the sphere still spans 1 %, about
    // 1528 for a radius of 8.
    const float reach = std::tan(0.005f * float(p.fieldOfViewDegrees) * kPi / 180.0f);
    std::vector<gfxCullRecord> expected(p.count);
    for (uint32_t i = 0; i < p.count; ++i)
    {
        // A disabled instance keeps just this: not visible, distance 0, slot -1 and its own index.
        expected[i] = {0, 0.0f, -1, int32_t(i)};
        if (set.enabled[i] == 0)
            continue;
        const maMatrix4x4& m = set.matrices[i];
        const float s = set.scales[i];
        maVector3D centre(m.m[3][0], m.m[3][1], m.m[3][2]);
        // Takes the sphere's centre from model space to the world: position plus each scaled
        // centre coordinate along that row's axis. The scale isn't part of the matrix, so it is
        // applied here and again to the radius.
        for (int axis = 0; axis < 3; ++axis)
            centre = maVector3D(centre.x + s * p.sphere[axis] * m.m[axis][0], centre.y + s * p.sphere[axis] * m.m[axis][1],
                                centre.z + s * p.sphere[axis] * m.m[axis][2]);
        const float radius = p.sphere[3] * s;
        bool inside = true;
        // The plane normals point into the view. A sphere is out only when its centre lies more
        // than a radius behind some plane.
        for (const maPlane& plane : p.frustum.planes)
            inside = inside && maPlane_DistanceToPoint(centre, plane) >= -radius;
        const float dx = m.m[3][0] - p.camera[0], dy = m.m[3][1] - p.camera[1], dz = m.m[3][2] - p.camera[2];
        expected[i].distance = dx * dx + dy * dy + dz * dz;
        // Both sides are squared, which saves a root and matches the squared distance kept in the
        // record. The limit itself is excluded.
        expected[i].visible = inside && (radius / reach) * (radius / reach) > expected[i].distance ? 1 : 0;
    }
    // A second loop, because a slot depends on the visibility and distance of all the other
    // instances, later ones included.
    for (uint32_t i = 0; i < p.count; ++i)
    {
        if (expected[i].visible == 0)
            continue;
        expected[i].slot = 0;
        // Counts the visible instances that come before this one: the nearer ones and, at the same
        // distance, those with a lower index. No two instances can end up with the same slot.
        for (uint32_t j = 0; j < p.count; ++j)
            if (expected[j].visible != 0 && (expected[j].distance < expected[i].distance ||
                                             (expected[j].distance == expected[i].distance && j < i)))
                ++expected[i].slot;
    }
    return expected;
}

CullSet SeededSet(uint32_t seed, uint32_t count)
{
    // The same seed repeats the same set on one build. The distributions may give other numbers
    // with another standard library, which does no harm, since the reference is worked out from
    // the very set that is culled.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> spread(-1500.0f, 1500.0f);
    std::uniform_real_distribution<float> ahead(-200.0f, 3000.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    CullSet set;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Some share a position, so equal distances come up.
        if (i > 0 && unit(random) < 0.1f)
            set.Add(set.matrices[i - 1], set.scales[i - 1], true);
        else
            set.Add(At(spread(random), spread(random) * 0.2f, ahead(random), unit(random) * 6.0f),
                    0.5f + unit(random) * 2.0f, unit(random) > 0.2f);
    }
    // Comes after the last Add, so the pointers are taken from arrays that have stopped growing.
    set.Ready(8.0f);
    // Moves only the point that distances are measured from. The frustum stays at the origin, so a
    // cull that mixes up the two fails against the reference.
    set.parameters.camera[0] = 20.0f;
    set.parameters.camera[1] = -5.0f;
    return set;
}

TEST(gfxPlaneCull, JobsMatchTheBruteForceReferenceOnOneAndFourWorkers)
{
    // Takes in the empty set, whose job must finish without touching a record, and single
    // instances, where there is nothing to sort.
    const uint32_t counts[] = {0, 1, 2, 37, 128};
    for (int32_t workers : {1, 4})
    {
        jobTestSystem system(workers);
        for (uint32_t seed = 1; seed <= 6; ++seed)
        {
            std::vector<CullSet> sets;
            for (uint32_t count : counts)
                sets.push_back(SeededSet(seed * 100 + count, count));
            // Sized once and not changed afterwards, since each job is given the address of its
            // handle.
            std::vector<JobHandle> handles(sets.size());
            for (size_t k = 0; k < sets.size(); ++k)
            {
                // Points the output at the set as it now stands in the vector, the same array that
                // is compared below.
                sets[k].parameters.results = sets[k].results.data();
                Job* job = system.Manager()->AddJob(&gfxPlaneCullJobType, &handles[k]);
                gfxPlaneCull_SetupJob(job, &sets[k].parameters);
                system.Manager()->KickJob(job);
            }
            // A second loop, so that all jobs are kicked before the first wait; with four workers
            // they can then run side by side.
            for (size_t k = 0; k < sets.size(); ++k)
            {
                // The results belong to the job until this returns.
                handles[k].Wait();
                SCOPED_TRACE(testing::Message() << workers << " workers, seed " << seed << ", " << counts[k]);
                const std::vector<gfxCullRecord> expected = BruteForce(sets[k]);
                ASSERT_EQ(sets[k].results.size(), expected.size());
                for (size_t i = 0; i < expected.size(); ++i)
                {
                    EXPECT_EQ(sets[k].results[i].index, expected[i].index) << i;
                    EXPECT_EQ(sets[k].results[i].visible, expected[i].visible) << i;
                    EXPECT_EQ(sets[k].results[i].slot, expected[i].slot) << i;
                    EXPECT_FLOAT_EQ(sets[k].results[i].distance, expected[i].distance) << i;
                }
            }
        }
    }
}
}  // namespace

// The shadow fit: the scene shadow's defaults seen from a camera at the origin looking along +z,
// the sun from above and behind.
namespace
{
slShadowFrustumData ShadowState(uint32_t flags, int32_t updateMode)
{
    slShadowFrustumData data{};
    slShadowFrustum_SetDefaults(&data, slSceneShadowSettings());
    maMatrix4x4 projection;
    maMatrix4x4_MakePerspectiveFov(&projection, 60.0f * kPi / 180.0f, 1.0f, 10000.0f);
    maMatrix4x4 inverseProjection;
    maMatrix4x4_Invert(&inverseProjection, projection);
    slShadowFrustum_SetViewMatrices(&data, maMatrix4x4_Identity, maMatrix4x4_Identity, inverseProjection);
    slShadowFrustum_SetLightDirection(&data, maVector3D(0.3f, -1.0f, 0.4f));
    // Set after SetDefaults, which would otherwise be free to overwrite the flags and mode that
    // the test asks for.
    data.flags = flags;
    data.updateMode = updateMode;
    return data;
}

std::vector<uint8_t> Carried()
{
    std::vector<uint8_t> bytes(gfxShadowFrustum_CarriedBytes);
    // A pattern that repeats only after 256 bytes, as 7 is odd: 3, 10, 17 and so on, with byte 37
    // wrapping from 262 to 6. A copy that is shifted or cut short won't match it.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7 + 3);
    return bytes;
}

maFrustum LightFrustum(const slShadowSplit& split)
{
    maMatrix4x4 worldToLight;
    // The short inverse holds only while the split's camera is a pure rotation and translation;
    // scale in it would make the planes wrong.
    maMatrix4x4_InvertOrthonormal(&worldToLight, split.camera);
    maMatrix4x4 product;
    // World to light first, then the projection, so the planes taken from the product are in world
    // space.
    maMatrix4x4_Multiply(&product, split.m_Proj, worldToLight);
    maFrustum frustum;
    maFrustum_FromMatrix(&frustum, product);
    return frustum;
}

// Derives the planes again from the state in the output, not from the input state, so they must
// belong to the splits that the run itself wrote. The comparison is exact: it holds as long as the
// kernel gets its planes through the same operations in the same order.
void ExpectPlanesOf(const gfxShadowFrustumOutput& out)
{
    for (int32_t i = 0; i < slSceneShadow_MaxSplits; ++i)
    {
        const maFrustum expected = LightFrustum(out.state.splits[i]);
        for (int k = 0; k < maFrustumPlane_Count; ++k)
        {
            EXPECT_EQ(out.planes[i].planes[k].normal.x, expected.planes[k].normal.x) << i << " " << k;
            EXPECT_EQ(out.planes[i].planes[k].normal.y, expected.planes[k].normal.y) << i << " " << k;
            EXPECT_EQ(out.planes[i].planes[k].normal.z, expected.planes[k].normal.z) << i << " " << k;
            EXPECT_EQ(out.planes[i].planes[k].d, expected.planes[k].d) << i << " " << k;
        }
    }
}
}  // namespace

TEST(gfxShadowFrustum, NoCastersKeepsTheStateAndStillWritesThePlanes)
{
    const slShadowFrustumData state = ShadowState(slSceneShadowFlag_Default, 0);
    const std::vector<uint8_t> previous = Carried();
    auto out = std::make_unique<gfxShadowFrustumOutput>();
    gfxShadowFrustumParameters p;
    // Casters the flags drop: terrain without its kind bit, a cityscape that is not present,
    // landmarks enabled but none.
    p.flags.enabled = gfxShadowKind_Cityscape | gfxShadowKind_Landmarks;
    p.flags.terrainPresent = 1;
    p.terrainCasterCount = 5;
    const float terrain[6] = {-100, -10, -100, 100, 10, 100};
    std::copy(terrain, terrain + 6, p.terrainBox);
    // Three casters that would count if the cityscape were marked present; the flags leave that at
    // its default.
    const slShadowBoundsRecord city{{0, 0, 0}, {10, 10, 10}, 3, 0};
    p.cityscapeRecords = &city;
    p.cityscapeRecordCount = 1;
    p.previous = previous.data();
    p.shadow = &state;
    p.output = out.get();
    gfxShadowFrustum_Run(p);
    EXPECT_EQ(out->casterCount, 0);
    // With nothing to fit, the bytes carried from the previous frame must come through unchanged
    // for the next one.
    EXPECT_EQ(std::memcmp(out->carried, previous.data(), previous.size()), 0);
    for (const gfxShadowCascade& cascade : out->cascades)
        EXPECT_EQ(cascade.refitted, 0);
    for (int32_t i = 0; i < slSceneShadow_MaxSplits; ++i)
    {
        EXPECT_EQ(std::memcmp(&out->state.splits[i].camera, &state.splits[i].camera, sizeof(maMatrix4x4)), 0);
        EXPECT_EQ(std::memcmp(&out->state.splits[i].m_Proj, &state.splits[i].m_Proj, sizeof(maMatrix4x4)), 0);
    }
    EXPECT_EQ(std::memcmp(out->state.casterBounds, state.casterBounds, sizeof(state.casterBounds)), 0);
    ExpectPlanesOf(*out);
}

// Which casters count, and the box they make, its z range clamped to the shadow's depth range.
TEST(gfxShadowFrustum, CastersOfTheEnabledKindsMakeTheBoxClampedInDepth)
{
    const slShadowFrustumData state = ShadowState(slSceneShadowFlag_Default, 0);
    // Read from the state, so the expected boxes follow the shadow's default depth range.
    const float lo = state.depthRangeMin, hi = state.depthRangeMax;
    // The second record has no casters. Its box reaches x = 220, so it would show in the result if
    // it were merged by mistake.
    const slShadowBoundsRecord cityRecords[2] = {{{-50, 0, 20}, {-40, 30, 60}, 4, 0}, {{200, 0, 10}, {220, 5, 15}, 0, 0}};
    struct Case
    {
        const char* name;
        uint32_t enabled;
        uint8_t terrainPresent, cityscapePresent;
        int32_t landmarks;
        int32_t expectedCount;
        float expectedBox[6];
    };
    // Boxes are the minimum corner, then the maximum. With all three kinds the count is 9 + 2 + 4
    // = 15, the landmarks raise the top from 40 to 50, and the terrain gives the other sides. Only
    // z is clamped; the terrain's x and y pass as they are.
    const Case cases[] = {
        {"terrain only, deep box clamped", gfxShadowKind_Terrain, 1, 0, 0, 9, {-300, -20, lo, 300, 40, hi}},
        {"landmarks only", gfxShadowKind_Landmarks, 0, 0, 2, 2, {10, 0, 30, 20, 50, 40}},
        {"cityscape records with casters only", gfxShadowKind_Cityscape, 0, 1, 0, 4, {-50, 0, 20, -40, 30, 60}},
        {"all three", gfxShadowKind_Terrain | gfxShadowKind_Landmarks | gfxShadowKind_Cityscape, 1, 1, 2, 15,
         {-300, -20, lo, 300, 50, hi}},
        {"terrain absent though enabled", gfxShadowKind_Terrain | gfxShadowKind_Landmarks, 0, 0, 2, 2,
         {10, 0, 30, 20, 50, 40}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto out = std::make_unique<gfxShadowFrustumOutput>();
        gfxShadowFrustumParameters p;
        p.flags.enabled = c.enabled;
        p.flags.terrainPresent = c.terrainPresent;
        p.flags.cityscapePresent = c.cityscapePresent;
        p.flags.landmarkCount = c.landmarks;
        // The landmark, terrain and city data are filled in for each case, so the flags and the
        // landmark count alone decide what takes part.
        const float landmarkBox[6] = {10, 0, 30, 20, 50, 40};
        std::copy(landmarkBox, landmarkBox + 6, p.flags.landmarkBox);
        p.terrainCasterCount = 9;
        const float terrain[6] = {-300, -20, -1.0e6f, 300, 40, 1.0e6f};
        std::copy(terrain, terrain + 6, p.terrainBox);
        p.cityscapeRecords = cityRecords;
        p.cityscapeRecordCount = 2;
        p.shadow = &state;
        p.output = out.get();
        gfxShadowFrustum_Run(p);
        EXPECT_EQ(out->casterCount, c.expectedCount);
        // Exact equality is fair here: the box is picked from the inputs by minimum, maximum and
        // clamp, with no arithmetic to round it.
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(out->casterBox[k], c.expectedBox[k]) << k;
        ExpectPlanesOf(*out);
    }
}

// A shadow refitting one cascade a frame (update mode 1) refits only that one; the job gives what
// the direct call gives.
TEST(gfxShadowFrustum, RotatingUpdateRefitsOneCascadeAndTheJobMatchesTheCall)
{
    // Refit on change is taken out, so that only the rotation decides which cascade is fitted.
    slShadowFrustumData state = ShadowState(slSceneShadowFlag_Default & ~slSceneShadowFlag_RefitOnChange, 1);
    // In this mode the frame number picks the cascade: frame 2 refits cascade 2 and leaves the
    // others.
    state.frame = 2;
    gfxShadowFrustumParameters p;
    p.flags.enabled = gfxShadowKind_Terrain;
    p.flags.terrainPresent = 1;
    p.terrainCasterCount = 1;
    const float terrain[6] = {-500, -10, 0, 500, 60, 3000};
    std::copy(terrain, terrain + 6, p.terrainBox);
    p.shadow = &state;
    auto direct = std::make_unique<gfxShadowFrustumOutput>();
    p.output = direct.get();
    gfxShadowFrustum_Run(p);
    for (int32_t i = 0; i < slSceneShadow_MaxSplits; ++i)
        EXPECT_EQ(direct->cascades[i].refitted, i == 2 ? 1 : 0) << i;

    auto viaJob = std::make_unique<gfxShadowFrustumOutput>();
    // Same inputs, own output. Both runs read the one state, so the direct call must leave it as
    // it was for the two results to agree.
    gfxShadowFrustumParameters q = p;
    q.output = viaJob.get();
    jobTestSystem system(1);
    JobHandle handle;
    Job* job = system.Manager()->AddJob(&gfxShadowFrustumJobType, &handle);
    // The job is handed the address of q, which stays alive until the wait below has returned.
    gfxShadowFrustum_SetupJob(job, &q);
    system.Manager()->KickJob(job);
    handle.Wait();
    EXPECT_STREQ(gfxShadowFrustumJobType.name, "GFX_ShadowFrustumJob");
    EXPECT_EQ(viaJob->casterCount, direct->casterCount);
    for (int32_t i = 0; i < slSceneShadow_MaxSplits; ++i)
    {
        EXPECT_EQ(viaJob->cascades[i].refitted, direct->cascades[i].refitted);
        // Compared as bytes, which is stricter than comparing floats: even 0 and -0 would differ.
        EXPECT_EQ(std::memcmp(&viaJob->cascades[i].WtoVP, &direct->cascades[i].WtoVP, sizeof(maMatrix4x4)), 0) << i;
        EXPECT_EQ(std::memcmp(&viaJob->planes[i], &direct->planes[i], sizeof(maFrustum)), 0) << i;
    }
}

// The casters' culls of the splits run after the fit in the same batch and read what it writes:
// each split's light view, and, when asked for, the city's cull records (the split frustum, its
// view and projection). The enable byte is set only when something cast.
TEST(gfxShadowFrustum, TheSplitsCullDataFollowTheFitAndItsEnableByteTheCasters)
{
    const slShadowFrustumData state = ShadowState(slSceneShadowFlag_Default, 0);
    // The landmark box is the same in both rounds and only the count changes, so a box without
    // casters must not trigger a fit.
    for (const int32_t casters : {0, 3})
    {
        SCOPED_TRACE(casters);
        auto out = std::make_unique<gfxShadowFrustumOutput>();
        slCityScapeCullViewRecord records[slSceneShadow_MaxSplits] = {};
        gfxShadowFrustumParameters p;
        p.flags.enabled = gfxShadowKind_Landmarks;
        p.flags.landmarkCount = casters;
        const float landmarkBox[6] = {-40, 0, 30, 20, 50, 400};
        std::copy(landmarkBox, landmarkBox + 6, p.flags.landmarkBox);
        p.shadow = &state;
        p.output = out.get();
        p.cityscapeSplitRecords = records;
        gfxShadowFrustum_Run(p);
        // Tells the culls whether the splits have anything to draw. The matrices and planes below
        // are written either way.
        EXPECT_EQ(out->fitted, casters != 0 ? 1 : 0);
        for (int32_t i = 0; i < slSceneShadow_MaxSplits; ++i)
        {
            // Built from the camera in the output, which a fit may have changed, and not from the
            // one in the input state.
            maMatrix4x4 worldToLight;
            maMatrix4x4_InvertOrthonormal(&worldToLight, out->state.splits[i].camera);
            EXPECT_EQ(std::memcmp(&out->worldToLight[i], &worldToLight, sizeof(maMatrix4x4)), 0) << i;
            EXPECT_EQ(std::memcmp(&records[i].view, &worldToLight, sizeof(maMatrix4x4)), 0) << i;
            EXPECT_EQ(std::memcmp(&records[i].projection, &out->state.splits[i].m_Proj, sizeof(maMatrix4x4)), 0) << i;
            // The city's records must hold the very planes of the output, so that both culls of a
            // split agree on what is inside.
            EXPECT_EQ(std::memcmp(records[i].planes, out->planes[i].planes, sizeof(records[i].planes)), 0) << i;
        }
        ExpectPlanesOf(*out);
    }
}
