// The shadow fit and plane cull job kernels and their helpers.
#include "Graphics/GFX_JobKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Job/JOB_Types.h"
#include "Maths/MA_Geometry.h"

namespace
{
// A distance that is not a number sorts after every other.
float gfxJobKernels_SortDistance(float distance)
{
    // NaN compares false with everything, which would break the consistent ordering std::sort
    // requires. As infinity it ties with a real infinite distance, and the index then decides.
    return std::isnan(distance) ? INFINITY : distance;
}
}  // namespace

int32_t gfxCullRecord_CompareDistance(const gfxCullRecord& a, const gfxCullRecord& b)
{
    const float da = gfxJobKernels_SortDistance(a.distance);
    const float db = gfxJobKernels_SortDistance(b.distance);
    if (da > db)
        return 1;
    if (da < db)
        return -1;
    // Equal distances fall back to the index, so the order doesn't depend on how the sort moves
    // ties. There is no 0 result: a record compared with itself gives -1.
    return a.index > b.index ? 1 : -1;
}

int32_t gfxCullRecord_CompareIndex(const gfxCullRecord& a, const gfxCullRecord& b)
{
    return a.index - b.index;
}

void gfxCullRecord_SortByDistance(gfxCullRecord* records, uint32_t count)
{
    std::sort(records, records + count, [](const gfxCullRecord& a, const gfxCullRecord& b) {
        // A record never goes before itself.
        return a.index != b.index && gfxCullRecord_CompareDistance(a, b) < 0;
    });
}

void gfxCullRecord_SortByIndex(gfxCullRecord* records, uint32_t count)
{
    std::sort(records, records + count,
              [](const gfxCullRecord& a, const gfxCullRecord& b) { return gfxCullRecord_CompareIndex(a, b) < 0; });
}

// Scales only the upper 3x3 part. Row 3, the translation, stays as it is, so an object grows about
// its own origin without moving.
void maMatrix4x4_ScaleRotationInPlace(maMatrix4x4* m, float factor)
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            m->m[row][column] *= factor;
}

namespace
{
// The six floats are the minimum corner followed by the maximum corner; adding both points extends
// the box over the whole of the other box.
void gfxJobKernels_GrowBox(maAlignedBox* box, const float corners[6])
{
    maBoundingBox_AddPoint(box, maVector3D(corners[0], corners[1], corners[2]));
    maBoundingBox_AddPoint(box, maVector3D(corners[3], corners[4], corners[5]));
}
}  // namespace

// Gathers the box and count of the enabled casters, fits the cascades to that box on a copy of the
// shadow state, then writes the matrices and cull planes of each split. Without an output or a
// shadow nothing is written.
void gfxShadowFrustum_Run(const gfxShadowFrustumParameters& p)
{
    gfxShadowFrustumOutput* out = p.output;
    if (out == nullptr || p.shadow == nullptr)
        return;
    // Starts empty so that the first caster group sets the box by itself; a group that is
    // disabled, absent or has no casters adds neither points nor count.
    maAlignedBox box = maAlignedBox_Empty;
    int32_t count = 0;
    const gfxShadowFlags& flags = p.flags;
    if ((flags.enabled & gfxShadowKind_Terrain) != 0 && flags.terrainPresent != 0 && p.terrainCasterCount > 0)
    {
        gfxJobKernels_GrowBox(&box, p.terrainBox);
        count += p.terrainCasterCount;
    }
    if ((flags.enabled & gfxShadowKind_Landmarks) != 0 && flags.landmarkCount > 0)
    {
        gfxJobKernels_GrowBox(&box, flags.landmarkBox);
        count += flags.landmarkCount;
    }
    if ((flags.enabled & gfxShadowKind_Cityscape) != 0 && flags.cityscapePresent != 0)
    {
        slShadowBounds city;
        slSceneShadow_AccumulateBounds(&city, 0, 0, p.cityscapeRecords, p.cityscapeRecordCount);
        if (city.total > 0)
        {
            maBoundingBox_AddPoint(&box, city.box.min);
            maBoundingBox_AddPoint(&box, city.box.max);
            count += int32_t(city.total);
        }
    }
    if (p.previous != nullptr)
        std::memcpy(out->carried, p.previous, sizeof(out->carried));
    // A copy to fit: the scene shadow itself is the main thread's.
    slShadowFrustumData local = *p.shadow;
    // Cleared before the count is tested, so a run without casters reports no cascade as refitted.
    // The other cascade fields are then left as they were in the output.
    for (gfxShadowCascade& cascade : out->cascades)
        cascade.refitted = 0;
    if (count != 0)
    {
        // Depth is limited to the shadow's range before the bounds are handed over, since both the
        // splits and their fits are computed afterwards from the same local state.
        box.min.z = std::max(box.min.z, local.depthRangeMin);
        box.max.z = std::min(box.max.z, local.depthRangeMax);
        const float bounds[6] = {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z};
        slShadowFrustum_SetCasterBounds(&local, bounds);
        slShadowFrustum_ComputeSplits(&local);
        for (int32_t i = 0; i < slSceneShadow_MaxSplits; ++i)
        {
            // Asked before the update, because the answer chooses how the split is updated and is
            // also reported in refitted.
            const bool refit = slShadowFrustum_ShouldUpdateSplit(&local, i);
            // A cascade that keeps its fit only gets its texture matrix again.
            slShadowFrustum_UpdateSplit(&local, i, !refit, false);
            const slShadowSplit& split = local.splits[i];
            gfxShadowCascade& cascade = out->cascades[i];
            for (int k = 0; k < 6; ++k)
                cascade.cullFrustum[k] = split.cullFrustum[k];
            cascade.WtoV = split.WtoV;
            cascade.proj = split.m_Proj;
            cascade.WtoVP = split.m_WtoVP;
            cascade.refitted = refit ? 1 : 0;
        }
    }
    out->casterCount = count;
    out->casterBox[0] = box.min.x;
    out->casterBox[1] = box.min.y;
    out->casterBox[2] = box.min.z;
    out->casterBox[3] = box.max.x;
    out->casterBox[4] = box.max.y;
    out->casterBox[5] = box.max.z;
    out->state = local;
    out->fitted = count != 0 ? 1 : 0;
    // Runs even when nothing casts: the planes then come from the splits as copied from the input
    // shadow, so the culling views are written on each run.
    for (int32_t i = 0; i < slSceneShadow_MaxSplits; ++i)
    {
        maMatrix4x4& worldToLight = out->worldToLight[i];
        maMatrix4x4_InvertOrthonormal(&worldToLight, local.splits[i].camera);
        maMatrix4x4 product;
        maMatrix4x4_Multiply(&product, local.splits[i].m_Proj, worldToLight);
        maFrustum_FromMatrix(&out->planes[i], product);
        // The cityscape records are optional; when given, there must be one for each split.
        if (slCityScapeCullViewRecord* record = p.cityscapeSplitRecords)
        {
            std::copy_n(out->planes[i].planes, 6, record[i].planes);
            record[i].view = worldToLight;
            record[i].projection = local.splits[i].m_Proj;
        }
    }
}

// Tests each instance against the frustum and a size limit, then numbers the visible ones from
// nearest to farthest. Results stay in instance order and slots count from 0 within this call.
void gfxPlaneCull_Run(const gfxPlaneCullParameters& p)
{
    if (p.results == nullptr)
        return;
    const float fieldOfView = float(p.fieldOfViewDegrees) * 3.14159265f / 180.0f;
    // Half of 1 % of the view angle. At 60 degrees this is tan(0.00524), about 0.00524, so a
    // sphere of radius 10 is dropped from a distance of about 1910.
    const float spanTangent = std::tan(0.5f * 0.01f * fieldOfView);
    for (uint32_t i = 0; i < p.count; ++i)
    {
        gfxCullRecord& record = p.results[i];
        // Written before the tests, so an instance that is skipped still has a valid index and
        // counts as not visible.
        record = {0, 0.0f, 0, int32_t(i)};
        if (p.enabled == nullptr || p.enabled[i] == 0 || p.matrices == nullptr)
            continue;
        // A copy, because the scaling below must not change the caller's matrices.
        maMatrix4x4 m = p.matrices[i];
        const float dx = m.m[3][0] - p.camera[0];
        const float dy = m.m[3][1] - p.camera[1];
        const float dz = m.m[3][2] - p.camera[2];
        // Squared, and measured from the instance's origin rather than from its sphere's centre.
        const float d = dx * dx + dy * dy + dz * dz;
        const float s = p.scales != nullptr ? p.scales[i] : 1.0f;
        maMatrix4x4_ScaleRotationInPlace(&m, s);
        maBoundingSphere sphere;
        const float c[3] = {p.sphere[0], p.sphere[1], p.sphere[2]};
        // The centre goes through the scaled axes, so its offset grows with the instance: offset
        // (1, 0, 0), scale 2, no rotation and position (10, 0, 0) give (12, 0, 0).
        sphere.centre = maVector3D(c[0] * m.m[0][0] + c[1] * m.m[1][0] + c[2] * m.m[2][0] + m.m[3][0],
                                   c[0] * m.m[0][1] + c[1] * m.m[1][1] + c[2] * m.m[2][1] + m.m[3][1],
                                   c[0] * m.m[0][2] + c[1] * m.m[1][2] + c[2] * m.m[2][2] + m.m[3][2]);
        sphere.radius = p.sphere[3] * s;
        // The distance at which the sphere's diameter still spans 1 % of the field of view.
        const float r = spanTangent > 0.0f ? sphere.radius / spanTangent : 0.0f;
        record.distance = d;
        // Both sides are squared, which avoids a root. With a field of view of 0, r is 0 and no
        // instance passes.
        record.visible = maFrustum_IntersectsSphere(p.frustum, sphere) && r * r > d ? 1 : 0;
    }
    // Draw slots: the rank of each visible record by distance, then instance index (the order
    // gfxCullRecord_CompareDistance gives). Only the visible records are ranked, as keys of
    // distance bits over index (squared distances are never negative, so their bits order as
    // the values do); the records stay in instance order.
    uint64_t local[gfxPlaneCull_ChunkSize];
    // Allocated only when the count exceeds the chunk size; smaller runs sort in the stack array.
    std::vector<uint64_t> heap;
    uint64_t* keys = local;
    if (p.count > gfxPlaneCull_ChunkSize)
    {
        heap.resize(p.count);
        keys = heap.data();
    }
    uint32_t visible = 0;
    for (uint32_t i = 0; i < p.count; ++i)
    {
        gfxCullRecord& record = p.results[i];
        // Records that aren't visible keep -1 and take no rank.
        record.slot = -1;
        if (record.visible == 0)
            continue;
        const float distance = gfxJobKernels_SortDistance(record.distance);
        uint32_t bits;
        std::memcpy(&bits, &distance, sizeof(bits));
        // The shift binds before the OR: distance bits fill the high half and the index the low
        // half, so one integer comparison settles both distance and ties.
        keys[visible++] = uint64_t(bits) << 32 | i;
    }
    std::sort(keys, keys + visible);
    // The cast keeps the low 32 bits, which are the index. Visible instances 0, 2 and 5 at squared
    // distances 9, 4 and 4 sort as 2, 5, 0 and get slots 2, 0 and 1 respectively.
    for (uint32_t rank = 0; rank < visible; ++rank)
        p.results[uint32_t(keys[rank])].slot = int32_t(rank);
}

namespace
{
void gfxJobKernels_PlaneCull(const JobKernelArgs* args)
{
    // Argument 0 must hold the parameter type this kernel casts to, as the matching setup function
    // stores it. A null pointer makes the job do nothing.
    if (const auto* parameters = static_cast<const gfxPlaneCullParameters*>(args->GetPointer(0)))
        gfxPlaneCull_Run(*parameters);
}

void gfxJobKernels_ShadowFrustum(const JobKernelArgs* args)
{
    if (const auto* parameters = static_cast<const gfxShadowFrustumParameters*>(args->GetPointer(0)))
        gfxShadowFrustum_Run(*parameters);
}
}  // namespace

const JobType gfxPlaneCullJobType = {gfxJobKernels_PlaneCull, "SwarmActorPlaneJob"};
const JobType gfxShadowFrustumJobType = {gfxJobKernels_ShadowFrustum, "GFX_ShadowFrustumJob"};

void gfxShadowFrustum_SetupJob(Job* job, const gfxShadowFrustumParameters* parameters)
{
    // The kernel reads the parameters through this pointer when it runs, so they and the buffers
    // they point to must stay alive until the job has finished.
    job->SetPointer(0, parameters);
}

void gfxPlaneCull_SetupJob(Job* job, const gfxPlaneCullParameters* parameters)
{
    job->SetPointer(0, parameters);
}
