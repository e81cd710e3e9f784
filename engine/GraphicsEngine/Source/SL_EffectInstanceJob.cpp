/*
 * Decides which active effect instances at least one camera can see and how far the nearest camera
 * is, then stores both per instance. The fill function packs a slice of the arrays into a job's
 * parameter words, the kernel unpacks the same words, and the plain-array function does the work.
 * Cameras and boxes are only read, so jobs with disjoint slices write disjoint results. Two
 * independent helpers size particle attribute arrays.
 */
#include "SL_EffectInstanceJob.h"

#include <cmath>

const JobType slEffectInstanceUpdateJob_Type = {SL_EffectInstanceUpdateJob, "SL_EffectInstanceUpdateJob"};

// A NaN also fails the comparison and so reads as furthest. Floats below 2^31 fit an int32 after
// truncation: 2.9 gives 2.
int32_t slEffectInstance_DistanceToInt(float distanceSquared)
{
    // Past 2^31 the conversion is undefined; it must not read as the nearest of all.
    if (!(distanceSquared < 2147483648.0f))
        return INT32_MAX;
    return static_cast<int32_t>(distanceSquared);
}

void slEffectInstance_UpdateVisibility(const slEffectInstanceVisibilityInput* instances, uint32_t count,
                                       const slEffectInstanceView* cameras, uint32_t cameraCount,
                                       const maAlignedBox* boxes, slEffectInstanceVisibility* results,
                                       int32_t fieldOfViewDegrees)
{
    // The cut-off angle is a hundredth of the field of view. At 60 degrees it is 0.6 degrees, with
    // a tangent of about 0.01047, so a box of radius 10 is dropped from about 955 units on.
    const float angle = 0.01f * (static_cast<float>(fieldOfViewDegrees) * 0.0174532924f);
    const float tangent = std::tan(angle);
    for (uint32_t i = 0; i < count; ++i)
    {
        const slEffectInstanceVisibilityInput& instance = instances[i];
        // An inactive instance's result keeps whatever it held before, so readers must check the
        // active flag first.
        if (instance.active == 0)
            continue;
        slEffectInstanceVisibility& result = results[i];
        result.visible = 0;
        result.nearestDistanceSquared = -1;
        if (cameraCount == 0)
            continue;
        // A copy, because the box is stretched to hold the instance's position and then grown,
        // while other instances may share the table entry.
        maAlignedBox box = boxes[instance.boxIndex];
        maBoundingBox_AddPoint(&box, instance.position);
        maAlignedBox_Grow(&box, 10.0f);
        maVector3D diagonal;
        maVector3D::Subtract(&diagonal, box.max, box.min);
        const float radius = maVector3D::Length(diagonal) * 0.5f;
        const float cutOff = radius / tangent;
        float nearest = 0.0f;
        for (uint32_t c = 0; c < cameraCount; ++c)
        {
            // The loop runs on after a camera sees the instance, since a later one may still be
            // nearer.
            const slEffectInstanceView& view = cameras[c];
            maVector3D offset;
            maVector3D::Subtract(&offset, instance.position, view.position);
            const float d2 = maVector3D::LengthSquared(offset);
            if (c == 0 || d2 < nearest)
                nearest = d2;
            // The distance test is far cheaper than the frustum test, so it goes first.
            if (result.visible == 0 && std::sqrt(d2) < cutOff && maFrustum_IntersectsBox(view.frustum, box))
                result.visible = 1;
        }
        result.nearestDistanceSquared = slEffectInstance_DistanceToInt(nearest);
    }
}

void SL_EffectInstanceUpdateJob(const JobKernelArgs* args)
{
    slEffectInstance_UpdateVisibility(
        static_cast<const slEffectInstanceVisibilityInput*>(args->GetPointer(slEffectInstanceJob_InstancesWord)),
        args->GetWord(slEffectInstanceJob_InstanceCountWord),
        static_cast<const slEffectInstanceView*>(args->GetPointer(slEffectInstanceJob_CamerasWord)),
        args->GetWord(slEffectInstanceJob_CameraCountWord),
        static_cast<const maAlignedBox*>(args->GetPointer(slEffectInstanceJob_BoxesWord)),
        static_cast<slEffectInstanceVisibility*>(args->GetPointer(slEffectInstanceJob_ResultsWord)),
        args->GetInt(slEffectInstanceJob_FieldOfViewWord));
}

void slEffectInstanceUpdateJob_Fill(Job* job, const slEffectInstanceVisibilityInput* instances, uint32_t first,
                                    uint32_t count, const slEffectInstanceView* cameras, uint32_t cameraCount,
                                    const maAlignedBox* boxes, slEffectInstanceVisibility* results,
                                    int32_t fieldOfViewDegrees)
{
    // Instances and results move by the same offset, so that index i means the same instance in
    // both. The box table is passed whole because boxIndex counts from its start.
    job->SetPointer(slEffectInstanceJob_InstancesWord, instances + first);
    job->SetPointer(slEffectInstanceJob_CamerasWord, cameras);
    job->SetPointer(slEffectInstanceJob_BoxesWord, boxes);
    job->SetPointer(slEffectInstanceJob_ResultsWord, results + first);
    job->SetWord(slEffectInstanceJob_InstanceCountWord, count);
    job->SetWord(slEffectInstanceJob_CameraCountWord, cameraCount);
    job->SetWord(slEffectInstanceJob_FieldOfViewWord, static_cast<uint32_t>(fieldOfViewDegrees));
}

int32_t slParticleAttribute_GetElementSize(uint32_t flag)
{
    switch (flag)
    {
    case 0x1:
    case 0x2:
    case 0x8:
    case 0x200:
    case 0x400:
    case 0x800:
        return 12;
    case 0x4:
        return 16;
    case 0x10:
    case 0x20:
    case 0x40:
    case 0x80:
    case 0x100:
    case 0x1000:
    case 0x2000:
    case 0x4000:
        return 4;
    default:
        return -1;
    }
}

int32_t slParticleAttribute_GetArraySize(uint32_t flag, int32_t count)
{
    // An unknown flag must stop here: with a size of -1 and a count of 1 the rounding below would
    // give 0, which looks like a valid size. Five elements of 12 bytes take 60, rounded up to 64.
    const int32_t size = slParticleAttribute_GetElementSize(flag);
    if (size < 0)
        return -1;
    return (count * size + 15) & ~15;
}
