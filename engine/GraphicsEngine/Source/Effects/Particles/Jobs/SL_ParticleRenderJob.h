#pragma once
// "ParticleRenderJob": writes one run of at most 100 particles of a render entry. Inputs: word 0
// the declaration, words 1-8 each component's source at the run's first particle (none for a
// custom stream writer); output word 12 the run's place in the vertex-data buffer; scalars: 24
// the run's particle count, 25 its output bytes, 26 the scratch bytes, 27 and 28 the run's first
// and end particle.

#include <cstdint>

#include "Job/JOB_Types.h"

enum : uint32_t
{
    slParticleRenderJobWord_Decl = 0,
    slParticleRenderJobWord_Sources = 1,
    slParticleRenderJobWord_Output = 12,
    slParticleRenderJobWord_Count = 24,
    slParticleRenderJobWord_OutputBytes = 25,
    slParticleRenderJobWord_ScratchBytes = 26,
    slParticleRenderJobWord_First = 27,
    slParticleRenderJobWord_End = 28,
};

void ParticleRenderJob(const JobKernelArgs* args);
extern const JobType slParticleRenderJob_Type;
