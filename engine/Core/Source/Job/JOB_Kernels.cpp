/*
 * Runs the engine's built-in jobs: skinning vertices, testing city placements against a frustum,
 * boxing a skeleton, and steering and moving entities. A kernel takes pointers and counts from its
 * parameter words and works directly on the caller's arrays, so these must outlive the job. What
 * lasts from one run to the next, such as controller histories and headings, lives in that memory
 * too. The two entity jobs form a loop: the AI job turns entity matrices into steering values, and
 * the physics job turns steering into the matrices that the next AI run reads.
 */
#include "Job/JOB_Kernels.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Cityscape/SL_CityScapePlacement.h"
#include "Maths/MA_Projection.h"

namespace
{
inline void LoadFloats(float* out, const uint8_t* p, int n)
{
    // Vertex fields sit at byte offsets that need not suit a float's alignment; memcpy works at
    // any address, where reading through a float pointer would not.
    std::memcpy(out, p, sizeof(float) * static_cast<size_t>(n));
}

inline void StoreFloats(uint8_t* p, const float* v, int n)
{
    std::memcpy(p, v, sizeof(float) * static_cast<size_t>(n));
}

inline void AddPaddedPoint(maAlignedBox* box, const maVector3D& p, float pad)
{
    // Two opposite corners take in the whole cube around p: x = 2 with pad 0.1 stretches the box
    // over 1.9 to 2.1.
    maBoundingBox_AddPoint(box, maVector3D(p.x - pad, p.y - pad, p.z - pad));
    maBoundingBox_AddPoint(box, maVector3D(p.x + pad, p.y + pad, p.z + pad));
}

inline maVector3D JointPosition(const maMatrix4x4& model, const maMatrix4x4& joint)
{
    maMatrix4x4 world;
    maMatrix4x4_Multiply(&world, model, joint);
    // Row 3 of a matrix holds its translation, so the joint's origin is read straight from the
    // product.
    return maVector3D(world.m[3][0], world.m[3][1], world.m[3][2]);
}
} // namespace

// ---------------------------------------------------------------------------
void ReferenceJob(const JobKernelArgs* args)
{
    // A null text prints as an empty string, because %s with a null pointer is undefined. The job
    // carries just the pointer, so the text must stay alive until the job has run.
    const char* text = static_cast<const char*>(args->GetPointer(Job_ScalarWord));
    std::printf("Reference Job - %s\n", text != nullptr ? text : "");
}

// ---------------------------------------------------------------------------
void SkinningJob_BlendVertex(float blended[3][4], const float (*boneRows)[4], const uint8_t rowIndices[4],
                             const float weights[4])
{
    // The sums below only add, so a vertex whose first weight is 0 keeps an all-zero matrix, and
    // SkinningJob then writes its position as (0, 0, 0).
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            blended[r][c] = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        const float w = weights[i];
        // Weights must be packed at the front: {0.5, 0, 0.5, 0} blends the first bone at half
        // strength and ignores the third. Nothing rescales the sum to 1. The negated test also
        // stops at NaN.
        if (!(w > 0.0f))
            break;
        const float(*rows)[4] = boneRows + rowIndices[i];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                blended[r][c] += w * rows[r][c];
    }
}

void SkinningJob(const JobKernelArgs* args)
{
    const uint8_t* remap = static_cast<const uint8_t*>(args->GetPointer(0));
    const uint8_t* source = static_cast<const uint8_t*>(args->GetPointer(1));
    const float(*boneRows)[4] = static_cast<const float(*)[4]>(args->GetPointer(2));
    uint8_t* destination = static_cast<uint8_t*>(args->GetPointer(12));
    const uint32_t first = args->GetWord(24);
    const uint32_t last = args->GetWord(25);
    const uint32_t stride = args->GetWord(26);
    const uint32_t base = args->GetWord(27);
    const uint32_t positionOffset = args->GetWord(28);
    const uint32_t normalOffset = args->GetWord(29);
    const uint32_t weightOffset = args->GetWord(30);
    const uint32_t indexOffset = args->GetWord(31);

    for (uint32_t v = first; v <= last; ++v)
    {
        // With stride 32 and base 100, v = 2 lies at byte 3264, in source and destination alike.
        // The product is formed in size_t so that large offsets do not wrap at 32 bits.
        const size_t at = static_cast<size_t>(base + v) * stride;
        const uint8_t* src = source + at;
        uint8_t* dst = destination + at;

        uint8_t rowIndices[4];
        // A vertex's bone index 7 reads remap[28]; a value of 4 there gives matrix row 12. The row
        // number is kept in a byte, so remapped bones may run from 0 to 85 (85 * 3 = 255).
        for (int i = 0; i < 4; ++i)
            rowIndices[i] = static_cast<uint8_t>(remap[src[indexOffset + i] * 4u] * 3u);
        float weights[4];
        LoadFloats(weights, src + weightOffset, 4);
        float blended[3][4];
        SkinningJob_BlendVertex(blended, boneRows, rowIndices, weights);

        // Everything needed from the source vertex is read before the stores below, so source and
        // destination may be the same buffer.
        float p[3];
        float n[3];
        LoadFloats(p, src + positionOffset, 3);
        LoadFloats(n, src + normalOffset, 3);
        float outP[3];
        float outN[3];
        // A position takes the translation in the fourth column; a normal is a direction and
        // leaves it out. The normal is not brought back to unit length.
        for (int r = 0; r < 3; ++r)
        {
            outP[r] = blended[r][0] * p[0] + blended[r][1] * p[1] + blended[r][2] * p[2] + blended[r][3];
            outN[r] = blended[r][0] * n[0] + blended[r][1] * n[1] + blended[r][2] * n[2];
        }
        // Just the position and normal are written; the destination's other vertex fields keep
        // what they held.
        StoreFloats(dst + positionOffset, outP, 3);
        StoreFloats(dst + normalOffset, outN, 3);
        // With last = 0xFFFFFFFF the loop test can never fail, since ++v wraps to 0; this break
        // ends it.
        if (v == 0xFFFFFFFFu)
            break;
    }
}

// ---------------------------------------------------------------------------
void CityScapeJob(const JobKernelArgs* args)
{
    const slCityScapePlacement* placements = static_cast<const slCityScapePlacement*>(args->GetPointer(0));
    const uint8_t* models = static_cast<const uint8_t*>(args->GetPointer(1));
    const maFrustum* frustum = static_cast<const maFrustum*>(args->GetPointer(2));
    uint32_t* results = static_cast<uint32_t*>(args->GetPointer(12));
    const uint32_t count = args->GetWord(24);

    for (uint32_t i = 0; i < count; ++i)
    {
        const slCityScapePlacement& placement = placements[i];
        // Models are raw records: structureIndex 3 starts at byte 660, with its centre at 832 and
        // its radius at 844.
        const uint8_t* model = models + static_cast<size_t>(placement.structureIndex) * CityScapeJob_ModelRecordSize;
        maVector3D centre;
        float radius;
        std::memcpy(&centre, model + CityScapeJob_ModelCentreOffset, sizeof(centre));
        std::memcpy(&radius, model + CityScapeJob_ModelRadiusOffset, sizeof(radius));
        maBoundingSphere sphere;
        // The frustum must be given in the space that placements map into, because the sphere is
        // tested after this transform.
        placement.TransformPoint(&sphere.centre, centre);
        sphere.radius = placement.ScaleRadius(radius);
        results[i] = maFrustum_IntersectsSphere(*frustum, sphere) ? 1u : 0u;
    }
}

// ---------------------------------------------------------------------------
void SkeletonBoundingBoxJob(const JobKernelArgs* args)
{
    const maMatrix4x4* joints = static_cast<const maMatrix4x4*>(args->GetPointer(0));
    const int32_t* excluded = static_cast<const int32_t*>(args->GetPointer(1));
    const maMatrix4x4* model = static_cast<const maMatrix4x4*>(args->GetPointer(2));
    float* output = static_cast<float*>(args->GetPointer(12));
    const int32_t jointCount = args->GetInt(24);
    const int32_t excludedCount = args->GetInt(25);
    const int32_t extraJoint = args->GetInt(26);

    maAlignedBox box = maAlignedBox_Empty;
    for (int32_t i = 0; i < jointCount; ++i)
    {
        // The list is searched afresh for each joint, so its order and duplicates do not matter,
        // and an index outside the joint range matches nothing.
        bool skip = false;
        for (int32_t k = 0; k < excludedCount && !skip; ++k)
            skip = excluded[k] == i;
        if (skip)
            continue;
        AddPaddedPoint(&box, JointPosition(*model, joints[i]), 0.1f);
    }
    // The extra joint gets the wider padding even when it is on the excluded list. It is not
    // checked against jointCount, so the caller must pass a valid index or -1.
    if (extraJoint != -1)
        AddPaddedPoint(&box, JointPosition(*model, joints[extraJoint]), 1.0f);
    // The box is made to start at height 0 whatever the joints say: a single joint at y = 5 gives
    // 0 to 5.1.
    box.min.y = 0.0f;
    const float out[6] = {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z};
    std::memcpy(output, out, sizeof(out));
}

// ---------------------------------------------------------------------------
void PrototypeEntityController::AddSample(float sample, float timeStep)
{
    // The samples form a ring. From a zeroed controller the first sample lands in slot 1 and the
    // tenth in slot 0, so the eleventh finds the oldest in slot 1. That one's share must leave the
    // integral before the slot is overwritten.
    previousIndex = latestIndex;
    latestIndex = (latestIndex + 1) % 10;
    if (sampleCount >= 10)
        integral -= samples[latestIndex] * timeSteps[latestIndex];
    samples[latestIndex] = sample;
    timeSteps[latestIndex] = timeStep;
    integral += sample * timeStep;
    if (sampleCount < 10)
        ++sampleCount;
}

float PrototypeEntityController::GetOutput() const
{
    const float latest = sampleCount > 0 ? samples[latestIndex] : 0.0f;
    float derivative = 0.0f;
    // A slope needs two samples. Errors of 0.2 and then 0.5, a sixth of a second apart, give (0.5
    // - 0.2) / 0.1667 = 1.8.
    if (sampleCount >= 2)
    {
        const float dt = timeSteps[latestIndex];
        derivative = dt > 0.001f ? (samples[latestIndex] - samples[previousIndex]) / dt : 999999.0f;
    }
    return pGain * latest + iGain * integral + dGain * derivative;
}

int32_t PrototypeEntity_FindNearestWaypoint(const maMatrix4x4* waypoints, int32_t count, const maVector3D& position)
{
    int32_t best = -1;
    float bestDistance = 0.0f;
    auto consider = [&](int32_t i)
    {
        const float dx = waypoints[i].m[3][0] - position.x;
        const float dy = waypoints[i].m[3][1] - position.y;
        const float dz = waypoints[i].m[3][2] - position.z;
        const float d = dx * dx + dy * dy + dz * dz;
        // Squared distances order the same as real ones, so no root is taken. The first waypoint
        // is accepted whatever its distance, which is why bestDistance may start at 0.
        if (best < 0 || d < bestDistance)
        {
            best = i;
            bestDistance = d;
        }
    };
    int32_t i = 0;
    // Ten waypoints take two rounds of four, then 8 and 9 singly. Indices still rise throughout,
    // which keeps the first of equal distances.
    for (; i + 4 <= count; i += 4)
    {
        consider(i);
        consider(i + 1);
        consider(i + 2);
        consider(i + 3);
    }
    for (; i < count; ++i)
        consider(i);
    return best;
}

void PrototypeEntityAIJob(const JobKernelArgs* args)
{
    const maMatrix4x4* waypoints = static_cast<const maMatrix4x4*>(args->GetPointer(0));
    const maMatrix4x4* entities = static_cast<const maMatrix4x4*>(args->GetPointer(1));
    PrototypeEntityController* controllers = static_cast<PrototypeEntityController*>(args->GetPointer(2));
    float* steering = static_cast<float*>(args->GetPointer(3));
    const int32_t entityCount = args->GetInt(24);
    const int32_t waypointCount = args->GetInt(25);

    for (int32_t e = 0; e < entityCount; ++e)
    {
        const maMatrix4x4& entity = entities[e];
        const maVector3D position(entity.m[3][0], entity.m[3][1], entity.m[3][2]);
        const int32_t nearest = PrototypeEntity_FindNearestWaypoint(waypoints, waypointCount, position);
        if (nearest < 0)
        {
            // No target: no new sample, no steering.
            steering[e] = 0.0f;
            continue;
        }
        const maVector3D target(waypoints[nearest].m[3][0], waypoints[nearest].m[3][1], waypoints[nearest].m[3][2]);
        maVector3D local;
        // In the entity's own frame +z is straight ahead and +x gives a positive angle: a target
        // at (1, 0, 1) is 0.785 radians off.
        maMatrix4x4_InverseTransformPoint(&local, entity, target);
        // A waypoint at the entity's own position gives no direction: heading error 0.
        float angle = 0.0f;
        const float length = std::sqrt(local.x * local.x + local.y * local.y + local.z * local.z);
        if (length > 0.0f)
            angle = std::atan2(local.x / length, local.z / length);
        PrototypeEntityController& controller = controllers[e];
        controller.AddSample(angle, PrototypeEntity_TimeStep);
        float output = controller.GetOutput();
        // Just the output is limited; the controller keeps its raw samples. A steering of 1 lets
        // the physics job turn by at most 1.5 * 0.1667 = 0.25 radians a step.
        if (output < -1.0f)
            output = -1.0f;
        if (output > 1.0f)
            output = 1.0f;
        steering[e] = output;
    }
}

void PrototypeEntityPhysicsJob(const JobKernelArgs* args)
{
    const float* steering = static_cast<const float*>(args->GetPointer(0));
    float* headings = static_cast<float*>(args->GetPointer(1));
    maMatrix4x4* entities = static_cast<maMatrix4x4*>(args->GetPointer(2));
    const int32_t count = args->GetInt(24);

    for (int32_t e = 0; e < count; ++e)
    {
        float* heading = headings + 3 * e;
        const float turn = steering[e] * 1.5f * PrototypeEntity_TimeStep;
        const float c = std::cos(turn);
        const float s = std::sin(turn);
        // Rotates about the y axis: a positive turn swings (0, 0, 1) towards +x, the same sense as
        // the AI job's angle. Both results are computed before either is stored, since each needs
        // the old x and z.
        const float x = c * heading[0] + s * heading[2];
        const float y = heading[1];
        const float z = c * heading[2] - s * heading[0];
        heading[0] = x;
        heading[2] = z;

        maMatrix4x4& m = entities[e];
        // A vertical heading has no horizontal direction: the frame stays as it is.
        const float horizontal = std::sqrt(x * x + z * z);
        if (horizontal > 0.0f)
        {
            // The frame is built from the flattened heading, so the entity stays upright while it
            // climbs or dives. Heading (0, 0, 1) gives the identity axes.
            const float nx = x / horizontal;
            const float nz = z / horizontal;
            maMatrix4x4_SetAxis(&m, 0, maVector3D(nz, 0.0f, -nx), 0.0f);
            maMatrix4x4_SetAxis(&m, 1, maVector3D(0.0f, 1.0f, 0.0f), 0.0f);
            maMatrix4x4_SetAxis(&m, 2, maVector3D(nx, 0.0f, nz), 0.0f);
        }
        // The heading's own length scales the speed: a unit heading moves about 1.67 units a step.
        // Height changes too, and a vertical heading still moves the entity.
        m.m[3][0] += x * 10.0f * PrototypeEntity_TimeStep;
        m.m[3][1] += y * 10.0f * PrototypeEntity_TimeStep;
        m.m[3][2] += z * 10.0f * PrototypeEntity_TimeStep;
        m.m[3][3] = 1.0f;
    }
}
