/*
 * Recomputes the axis-aligned box of one emitter at a time, as a job kernel with the function it
 * wraps and the helper that queues the jobs. The helper stores the address of each emitter record
 * in its job, and the kernel reads it back and writes the new box into the same record. The record
 * array must therefore stay in place until the list has run.
 */
#include "SL_ParticleEmitterBoundingBoxJob.h"

#include "Job/JOB_Batch.h"

const JobType slParticleEmitterGenerateBoundingBoxesJob_Type = {SL_ParticleEmitterGenerateBoundingBoxesJob,
                                                                "SL_ParticleEmitterGenerateBoundingBoxesJob"};

void slParticleEmitter_GenerateBoundingBox(slParticleEmitterBoundsData* emitter)
{
    if (emitter == nullptr || emitter->marker == -1)
        return;
    // Starts inverted, so the first point added sets both corners. With no particles and no
    // reference point the inverted box is what gets stored.
    maAlignedBox box = {{3.4028235e38f, 3.4028235e38f, 3.4028235e38f},
                        {-3.4028235e38f, -3.4028235e38f, -3.4028235e38f}};
    // A missing position array counts as no particles, leaving the reference point alone to shape
    // the box.
    const int32_t count = emitter->positions != nullptr ? emitter->particleCount : 0;
    const float* p = emitter->positions;
    if (count > 0 && emitter->sizeFlag > 0 && emitter->sizes != nullptr)
    {
        // The first size widens x, the second z; y always gets a half extent of 0.5.
        const float* s = emitter->sizes;
        for (int32_t i = 0; i < count; ++i, p += 3, s += 3)
        {
            const float hx = s[0] * 0.5f, hz = s[1] * 0.5f;
            maBoundingBox_AddPoint(&box, maVector3D(p[0] - hx, p[1] - 0.5f, p[2] - hz));
            maBoundingBox_AddPoint(&box, maVector3D(p[0] + hx, p[1] + 0.5f, p[2] + hz));
        }
    }
    else if (count > 0)
    {
        for (int32_t i = 0; i < count; ++i, p += 3)
            maBoundingBox_AddPoint(&box, maVector3D(p[0], p[1], p[2]));
        // Widening once after the loop equals widening each point: particles at x 2 and 5 give 1.5
        // to 5.5. The reference point is added afterwards, so it gets no margin.
        box.min = maVector3D(box.min.x - 0.5f, box.min.y - 0.5f, box.min.z - 0.5f);
        box.max = maVector3D(box.max.x + 0.5f, box.max.y + 0.5f, box.max.z + 0.5f);
    }
    if (const float* r = emitter->referencePoint)
        maBoundingBox_AddPoint(&box, maVector3D(r[0], r[1], r[2]));
    emitter->box = box;
}

void SL_ParticleEmitterGenerateBoundingBoxesJob(const JobKernelArgs* args)
{
    slParticleEmitter_GenerateBoundingBox(
        static_cast<slParticleEmitterBoundsData*>(args->GetPointer(slParticleEmitterBoundingBoxJob_EmitterWord)));
}

JobList* slParticleEmitterBoundingBoxJobs_AddList(JobBatch* batch, slParticleEmitterBoundsData* emitters,
                                                  uint32_t count)
{
    JobList* list = batch != nullptr ? batch->AddJobList(count) : nullptr;
    if (list == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < count; ++i)
        if (Job* job = list->AddJob(&slParticleEmitterGenerateBoundingBoxesJob_Type))
            job->SetPointer(slParticleEmitterBoundingBoxJob_EmitterWord, &emitters[i]);
    return list;
}
