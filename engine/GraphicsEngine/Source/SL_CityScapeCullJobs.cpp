/*
 * Culls city geometry in two kinds of job, and holds the functions that fill their argument words.
 * The pre-cull job tests whole cells against a widened frustum and leaves one state byte per cell,
 * which it reads again on its next run over the same states. The cull job tests the single
 * placements of a few entries and writes visibility bits, a detail level and, for a camera view, a
 * fade value for each. Kernels and fill functions share the word indices, so a change to one side
 * must be made on the other.
 */
#include "SL_CityScapeCullJobs.h"

#include <algorithm>
#include <cmath>

#include "SL_FrustumBox.h"

const JobType slCityscapePreCullJob_Type = {SL_CityscapePreCullJob, "SL_CityscapePreCullJob"};
const JobType slCityscapeCullJob_Type = {SL_CityscapeCullJob, "SL_CityscapeCullJob"};

// Neither job adds to these totals; the cull job counts into the counters it is handed.
slCityScapeStatsCounters slCityScapeStats = {0, 0};

namespace
{
// The largest 14-bit value: the fade shares its 16 bits with the level, which takes the top two.
constexpr float slCityScapeFade_Scale = 16383.0f;

// The fraction of the way through the level's fade; an empty span counts as faded through.
float slCityScapeFade_Fraction(float s, float lower, float upper)
{
    // Guards the division, and written this way it catches a NaN bound as well.
    if (!(upper > lower))
        return 1.0f;
    const float f = (s - lower) / (upper - lower);
    if (f >= 1.0f)
        return 1.0f;
    return f < 0.0f ? 0.0f : f;
}
} // namespace

void slCityScapeSpherePlanes::Set(const maPlane planes[6])
{
    // Turns the planes into one array per component, with eight lanes.
    for (int i = 0; i < 8; ++i)
    {
        // Two spare lanes that pass every sphere.
        const maPlane plane = i < 6 ? planes[i] : maPlane{maVector3D(0.0f, 0.0f, 0.0f), maFloatMax};
        a[i] = plane.normal.x;
        b[i] = plane.normal.y;
        c[i] = plane.normal.z;
        d[i] = plane.d;
    }
}

// Rebuilds the lanes on each call; for many spheres, build slCityScapeSpherePlanes once as the
// cull job does.
int32_t slCityScape_SphereInFrustum(const maPlane planes[6], const maBoundingSphere& sphere)
{
    return slCityScapeSpherePlanes(planes).Contains(sphere);
}

// Each state byte holds a plane index in its upper four bits and the flags in its lower four. The
// byte is input as well as output, so the states must persist between runs for the remembered
// plane to help.
void SL_CityscapePreCullJob(const JobKernelArgs* args)
{
    uint8_t* states = static_cast<uint8_t*>(args->GetPointer(slCityScapePreCullJob_StatesWord));
    const slCityScapePreCullParams& params =
        *static_cast<const slCityScapePreCullParams*>(args->GetPointer(slCityScapePreCullJob_ParamsWord));
    const slCityScapePreCullCell* cells =
        static_cast<const slCityScapePreCullCell*>(args->GetPointer(slCityScapePreCullJob_CellsWord));
    const uint32_t count = args->GetWord(slCityScapePreCullJob_CountWord);
    if (count == 0)
        return;

    // Every plane but the far one moves back along the widening direction by up to the reach.
    maPlane planes[6];
    std::copy_n(params.planes, 6, planes);
    for (int i = 0; i < 5; ++i)
    {
        // Only planes whose normal leans along the widening direction move. With a reach of 50, a
        // normal parallel to a unit direction adds 50 to d, one at 60 degrees adds 25, and one
        // facing away adds nothing.
        const float w = std::max(0.0f, maVector3D::Dot(params.wideningDirection, planes[i].normal));
        planes[i].d += w * params.wideningReach;
    }
    slFrustumPlaneVertexIndices vertices[6];
    slFrustum_SelectBoxVertices(planes, vertices);

    for (uint32_t i = 0; i < count; ++i)
    {
        const slCityScapePreCullCell& cell = cells[i];
        uint8_t& state = states[i];
        // No draw distance means never visible; this also resets the remembered plane to 0.
        if (!(cell.drawDistance > 0.0f))
        {
            state = 0;
            continue;
        }
        // The plane stored last time is tried first, as a cell it rejected is likely to fail it
        // again, which saves the full test. Four bits can hold up to 15, so the check against 6
        // keeps the index within the arrays.
        const uint32_t remembered = state >> 4;
        if (remembered < 6 &&
            slFrustum_ClassifyBoxAgainstPlane(cell.box, planes[remembered], vertices[remembered]) ==
                slFrustumPlaneBox_Outside)
        {
            state = static_cast<uint8_t>(remembered << 4);
            continue;
        }
        int32_t plane;
        const int32_t result = slFrustum_ClassifyBoxFindPlane(cell.box, planes, vertices, &plane);
        if (result == slFrustumPlaneBox_Outside)
        {
            // No flags are set, so the cell is not visible; plane 3 gives 0x30.
            state = static_cast<uint8_t>(plane << 4);
            continue;
        }
        // Measured to the near side of the cell: a centre at depth 100 with radius 20 gives 80.
        // The draw and impostor distances are compared with the scaled value, the shadow range
        // with the unscaled one.
        const float distance =
            std::fabs(maPlane_DistanceToPoint(cell.centre, params.depthPlane) - cell.radius);
        const float scaled = distance * params.distanceScale;
        uint32_t flags = 0;
        if (params.distanceCulling == 0 || scaled < cell.drawDistance)
        {
            flags = slCityScapePreCull_Visible;
            if (scaled >= cell.impostorDistance)
                flags |= slCityScapePreCull_Far;
            if (distance < params.shadowRange)
                flags |= slCityScapePreCull_Near;
            if (result == slFrustumPlaneBox_Inside)
                flags |= slCityScapePreCull_Inside;
        }
        // The plane is kept even when the cell is too far away and has no flags.
        state = static_cast<uint8_t>((static_cast<uint32_t>(plane) << 4) | flags);
    }
}

// Bit 0 of a visibility byte stands for the view itself and bits 1 to 4 for the shadow cascades.
// Where visibility is 0, lod and fade are not written, so they mean something only for visible
// placements.
void SL_CityscapeCullJob(const JobKernelArgs* args)
{
    const slCityScapeStructureCullInfo* infos =
        static_cast<const slCityScapeStructureCullInfo*>(args->GetPointer(slCityScapeCullJob_InfoWord));
    const slCityScapeCullView& view = *static_cast<const slCityScapeCullView*>(args->GetPointer(slCityScapeCullJob_ViewWord));
    slCityScapeDepthRange& range = *static_cast<slCityScapeDepthRange*>(args->GetPointer(slCityScapeCullJob_RangeWord));
    slCityScapeCullCounters& counters =
        *static_cast<slCityScapeCullCounters*>(args->GetPointer(slCityScapeCullJob_CountersWord));
    slCityScapeCullOutput& output = *static_cast<slCityScapeCullOutput*>(args->GetPointer(slCityScapeCullJob_OutputWord));
    const uint32_t insideMask = args->GetWord(slCityScapeCullJob_InsideMaskWord);

    range.Reset();
    counters.Reset();
    // Local copies: the output bytes may alias anything, which would reload these every placement.
    const slCityScapeCullViewParams params = *static_cast<const slCityScapeCullViewParams*>(
        args->GetPointer(slCityScapeCullJob_ViewParamsWord));
    slCityScapeCullCounters local;
    local.Reset();
    uint32_t* counter = local.counters;
    const slCityScapeSpherePlanes planes(view.records[0].planes);
    const maMatrix4x4 viewMatrix = view.records[0].view;
    const bool testView = (params.flags & slCityScapeCullView_TestFrustum) != 0;
    const bool shadowView = params.kind == slCityScapeCullView_Shadow;
    slCityScapeSpherePlanes cascades[5];
    // Record 0 is the view and records 1 to 4 are the cascades. Lanes are filled just for cascades
    // in the mask, and the loop below checks the same mask before using them.
    for (uint32_t c = 1; c <= 4 && shadowView; ++c)
        if ((params.cascadeMask & (1u << c)) != 0)
            cascades[c].Set(view.records[c].planes);

    for (uint32_t k = 0; k < slCityScapeCull_EntriesPerJob; ++k)
    {
        // An entry holds at most 64 placements: the output has no room for more.
        const uint32_t count =
            std::min(args->GetWord(slCityScapeCullJob_FirstCountWord + k), slCityScapeCull_PlacementsPerEntry);
        const slCityScapePlacement* placements =
            static_cast<const slCityScapePlacement*>(args->GetPointer(slCityScapeCullJob_FirstPlacementWord + k));
        // Output rows of an unused entry are left as they were.
        if (count == 0 || placements == nullptr)
            continue;
        const bool inside = (insideMask & (1u << k)) != 0;
        for (uint32_t j = 0; j < count; ++j)
        {
            const slCityScapePlacement& placement = placements[j];
            // Index 255: a structure outside the first library has no row; it is never drawn.
            if (placement.structureIndex == 255)
            {
                output.visibility[k][j] = 0;
                continue;
            }
            const slCityScapeStructureCullInfo& info = infos[placement.structureIndex];
            maBoundingSphere sphere;
            // The offset is added unrotated.
            maVector3D::Add(&sphere.centre, placement.position, info.sphereOffset);
            sphere.radius = info.sphereRadius;
            uint32_t visibility = 1;

            // An entry marked as inside skips the sphere test. Its placements still count as kept,
            // so the kept count can exceed the tested one.
            if (!inside && testView)
            {
                ++counter[slCityScapeCullCounter_ViewTested];
                if (planes.Contains(sphere) == 0)
                {
                    output.visibility[k][j] = 0;
                    continue;
                }
            }
            ++counter[slCityScapeCullCounter_ViewKept];

            const float depth = slView_Depth(&viewMatrix.m[0][0], sphere.centre.x, sphere.centre.y, sphere.centre.z);
            const float s = depth * params.distanceScale;
            const float* t = info.lodDistances;
            // The highest threshold passed decides, so the distances must ascend. With 50, 100 and
            // 200, an s of 120 gives level 2, while exactly 100 stays at level 1.
            const uint32_t level = s > t[2] ? 3u : s > t[1] ? 2u : s > t[0] ? 1u : 0u;
            output.lod[k][j] = static_cast<uint8_t>(level);

            // Unscaled, like the shadow range it is compared with; 0 once the sphere reaches the
            // camera's depth.
            const float nearest = std::max(depth - sphere.radius, 0.0f);
            if (params.kind == slCityScapeCullView_Camera)
            {
                const float lower = level == 0 ? 0.0f : t[level - 1];
                const float upper = level < 3 ? t[level] : params.farDistance;
                const float f = slCityScapeFade_Fraction(s, lower, upper);
                // With the distances 50, 100 and 200, an s of 120 is 0.2 of the way through level
                // 2: 0.2 * 16383 is cut to 3276, and 2 << 14 adds 32768, giving 36044. The
                // fraction never exceeds 1, so the fade cannot spill into the level bits.
                output.fade[k][j] = static_cast<uint16_t>(static_cast<uint32_t>(f * slCityScapeFade_Scale) | (level << 14));
                // Only placements near enough for shadows widen the depth range.
                if (nearest < params.shadowRange)
                    range.AddSphere(sphere, viewMatrix);
            }
            else if (shadowView && nearest < params.shadowRange)
            {
                for (uint32_t c = 1; c <= 4; ++c)
                {
                    if ((params.cascadeMask & (1u << c)) == 0)
                        continue;
                    // The cascade number is added to the counter's base, so the four slots after
                    // each base must belong to the cascades.
                    ++counter[slCityScapeCullCounter_ViewTested + c];
                    const slCityScapeCullViewRecord& cascade = view.records[c];
                    // Contains has to return exactly 0 or 1, because the value is shifted into the
                    // visibility bits and added to a counter; a 2 would set the next cascade's
                    // bit.
                    uint32_t in = static_cast<uint32_t>(cascades[c].Contains(sphere));
                    // Sizes, not signs: the viewport mirrors view x in the projection.
                    if (in != 0 && (sphere.radius * std::fabs(cascade.projection.m[0][0])) *
                                           (sphere.radius * std::fabs(cascade.projection.m[1][1])) <
                                       params.minimumProjectedSize)
                    {
                        in = 0;
                        ++counter[slCityScapeCullCounter_CascadeTooSmall + c];
                    }
                    // Being in cascades 1 and 3 gives 1 + 2 + 8 = 11. Bit 0 stays set even if no
                    // cascade takes the placement, so shadow users must look at the cascade's own
                    // bit.
                    visibility |= in << c;
                    counter[slCityScapeCullCounter_ViewKept + c] += in;
                }
            }
            output.visibility[k][j] = static_cast<uint8_t>(visibility);
        }
    }
    // Written once at the end; until then the caller's counters read as reset.
    counters = local;
}

// Stores only pointers, so the states, parameters and cells must stay alive until the job has run.
void slCityscapePreCullJob_Fill(Job* job, uint8_t* states, const slCityScapePreCullParams* params,
                                const slCityScapePreCullCell* cells, uint32_t cellCount)
{
    job->SetPointer(slCityScapePreCullJob_StatesWord, states);
    job->SetPointer(slCityScapePreCullJob_ParamsWord, params);
    job->SetPointer(slCityScapePreCullJob_CellsWord, cells);
    job->SetWord(slCityScapePreCullJob_CountWord, cellCount);
    job->SetPointer(slCityScapePreCullJob_StatesAgainWord, states);
}

// The entries array is read only here, but the placements it points to and the other arguments
// must outlive the job.
void slCityscapeCullJob_Fill(Job* job, const slCityScapeStructureCullInfo* info,
                             const slCityScapeCullViewParams* viewParams, const slCityScapeCullView* view,
                             const slCityScapeCullJobEntry* entries, uint32_t entryCount, slCityScapeDepthRange* range,
                             slCityScapeCullCounters* counters, slCityScapeCullOutput* output)
{
    job->SetPointer(slCityScapeCullJob_InfoWord, info);
    job->SetPointer(slCityScapeCullJob_ViewParamsWord, viewParams);
    job->SetPointer(slCityScapeCullJob_ViewWord, view);
    job->SetPointer(slCityScapeCullJob_RangeWord, range);
    job->SetPointer(slCityScapeCullJob_CountersWord, counters);
    job->SetPointer(slCityScapeCullJob_OutputWord, output);
    uint32_t insideMask = 0;
    // Every slot is written, so a reused job keeps no entry from before. Entries beyond
    // slCityScapeCull_EntriesPerJob are ignored, and counts go in unclamped because the job limits
    // them itself.
    for (uint32_t k = 0; k < slCityScapeCull_EntriesPerJob; ++k)
    {
        const bool used = k < entryCount && entries[k].count > 0;
        job->SetPointer(slCityScapeCullJob_FirstPlacementWord + k, used ? entries[k].placements : nullptr);
        job->SetWord(slCityScapeCullJob_FirstCountWord + k, used ? entries[k].count : 0u);
        if (used && entries[k].inside)
            insideMask |= 1u << k;
    }
    job->SetWord(slCityScapeCullJob_InsideMaskWord, insideMask);
}

void slCityScapeStats_Reset()
{
    slCityScapeStats.instancesRendered = 0;
    slCityScapeStats.verticesRendered = 0;
}

// Nothing to release: the statistics are a plain global.
void slCityScapeStats_Shutdown() {}
