/*
 * Unpacks a render job's numbered words into the typed arguments of
 * slParticleRenderDecl_WriteVertexBuffer, which does the writing, and defines the job type that
 * runs this kernel.
 */
#include "Particles/Jobs/SL_ParticleRenderJob.h"

#include "Particles/System/SL_ParticleRenderDecl.h"
#include "Particles/System/SL_ParticleRenderUtilities.h"

void ParticleRenderJob(const JobKernelArgs* args)
{
    const auto* decl = static_cast<const slParticleRenderDecl*>(args->GetPointer(slParticleRenderJobWord_Decl));
    // Sources are read from consecutive words starting at 1, so kMaxComponents above 11 would run
    // into the output word 12.
    const void* sources[slParticleRenderDecl::kMaxComponents];
    for (int32_t c = 0; c < slParticleRenderDecl::kMaxComponents; ++c)
        sources[c] = args->GetPointer(slParticleRenderJobWord_Sources + uint32_t(c));
    // The scratch and output pointers each travel with their size in bytes.
    slParticleRenderDecl_WriteVertexBuffer(*decl, sources, args->GetWord(slParticleRenderJobWord_Count),
                                           static_cast<uint8_t*>(args->scratch),
                                           args->GetWord(slParticleRenderJobWord_ScratchBytes),
                                           static_cast<uint8_t*>(args->GetPointer(slParticleRenderJobWord_Output)),
                                           args->GetWord(slParticleRenderJobWord_OutputBytes));
}

const JobType slParticleRenderJob_Type = {ParticleRenderJob, "ParticleRenderJob"};
