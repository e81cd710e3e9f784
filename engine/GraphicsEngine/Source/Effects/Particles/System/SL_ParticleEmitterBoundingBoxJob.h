#pragma once
// The emitter bounding-box job: one job per running emitter recomputes its axis-aligned box from
// its live particles. The particle runtime's job controller adds one job per emitter instance to
// its bounding-box job list and kicks the list with its other particle jobs; each job writes only
// the box of its own emitter.

#include <cstdint>

#include "Job/JOB_Types.h"
#include "Maths/MA_Geometry.h"

class JobBatch;
class JobList;

// What the job reads from an emitter instance, and the box it writes there.
struct slParticleEmitterBoundsData
{
    int32_t marker;               // -1: nothing to bound, the previous box stays
    int32_t particleCount;        // of the instance's particle list
    const float* positions;       // x, y, z per particle (12 bytes)
    const float* sizes;           // 12 bytes per particle, the first two floats used
    int32_t sizeFlag;             // above 0: the sizes widen the box
    const float* referencePoint;  // three floats of the record the instance points to
    maAlignedBox box;             // minimum x, y, z, then maximum x, y, z
};

// The job's input pointer slot: the emitter's record.
enum : uint32_t
{
    slParticleEmitterBoundingBoxJob_EmitterWord = 0,
};

void SL_ParticleEmitterGenerateBoundingBoxesJob(const JobKernelArgs* args);
extern const JobType slParticleEmitterGenerateBoundingBoxesJob_Type;

// What one job does for its emitter.
void slParticleEmitter_GenerateBoundingBox(slParticleEmitterBoundsData* emitter);

// Adds a list of one job per emitter to the batch; null when the batch has no room for it.
JobList* slParticleEmitterBoundingBoxJobs_AddList(JobBatch* batch, slParticleEmitterBoundsData* emitters,
                                                  uint32_t count);
