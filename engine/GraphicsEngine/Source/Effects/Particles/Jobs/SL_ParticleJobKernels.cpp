/*
 * Links the particle update kernels to the job system in two stages. At start-up a fixed table
 * pairs job-type rows with kernel functions and hands each pair to the job-type table. At run time
 * slParticleJobData_ForEachHalf checks counts and masks, then calls the binder here to turn a
 * group's raw parameter words into the half its kernel works on. Binding also brings the input
 * data to the output addresses, so a kernel reads and writes the output side only.
 */
#include "Particles/Jobs/SL_ParticleJobKernels.h"

#include <cstdio>
#include <cstring>

#include "Particles/Jobs/SL_ParticleModuleJobData.h"
#include "Particles/Modules/SL_ParticleModuleKernels.h"
#include "Particles/System/SL_ParticleGroup.h"
#include "Tracing/CR_Log.h"

namespace
{
struct slKernelRow
{
    int32_t row;
    const char* name;
    JobKernel kernel;
};

// Rows are written out, not taken from the position, so the order of entries has no effect. Row
// and name must both agree with the job-type table.
const slKernelRow kslKernelRows[] = {
    {4, "ParticleLifetimeUpdate", ParticleLifetimeUpdate},
    {5, "ParticleVelocityUpdate", ParticleVelocityUpdate},
    {6, "ParticleVelocityOverTimeUpdate", ParticleVelocityOverTimeUpdate},
    {7, "ParticleAccelerationUpdate", ParticleAccelerationUpdate},
    {8, "ParticleAccelerationOverTimeUpdate", ParticleAccelerationOverTimeUpdate},
    {9, "ParticleRotationOverTimeUpdate", ParticleRotationOverTimeUpdate},
    {10, "ParticleRotationRateUpdate", ParticleRotationRateUpdate},
    {11, "ParticleRotationRate3DUpdate", ParticleRotationRate3DUpdate},
    {12, "ParticleRotationRateOverTimeUpdate", ParticleRotationRateOverTimeUpdate},
    {13, "ParticleSizeOverTimeUpdate", ParticleSizeOverTimeUpdate},
    {14, "ParticleSizeOverVelocityUpdate", ParticleSizeOverVelocityUpdate},
    {15, "ParticlePointAttractionUpdate", ParticlePointAttractionUpdate},
    {16, "ParticlePointAttractionOverTimeUpdate", ParticlePointAttractionOverTimeUpdate},
    {17, "ParticleLineAttractionUpdate", ParticleLineAttractionUpdate},
    {18, "ParticleAlphaOverTimeUpdate", ParticleAlphaOverTimeUpdate},
    {19, "ParticleColorOverTimeUpdate", ParticleColorOverTimeUpdate},
    {20, "ParticleGravityUpdate", ParticleGravityUpdate},
    {21, "ParticleDriftUpdate", ParticleDriftUpdate},
    {22, "ParticleCollisionPlaneUpdate", ParticleCollisionPlaneUpdate},
    {23, "ParticleTextureFrameOverTimeUpdate", ParticleTextureFrameOverTimeUpdate},
    {24, "ParticleTileableVolumeUpdate", ParticleTileableVolumeUpdate},
    {25, "ParticleNormalsGenUpdate", ParticleNormalsGenUpdate},
};
}  // namespace

bool slParticleJobKernels_Register()
{
    // A refusal doesn't end the loop: the other kernels still register and one run logs every
    // mismatch.
    bool all = true;
    for (const slKernelRow& row : kslKernelRows)
        if (!JobType_RegisterKernel(row.row, row.name, row.kernel))
        {
            crLog_Error("Job type %d refused the particle kernel %s\n", int(row.row), row.name);
            all = false;
        }
    return all;
}

void slParticleJobData_ReportNotSetUp()
{
    // The flush makes the message appear at once even when the output is buffered.
    std::printf("Particle job data wasn't set up correctly. Earlying out.\n");
    std::fflush(stdout);
}

bool slParticleJobData_BindGroup(const uint8_t* area, uint32_t g, slParticleJobHalf& half)
{
    // Read as signed so that -1 counts as empty, like 0. On this early return half is left
    // unwritten and must not be read.
    const int32_t count = Job_GetInt(area, slParticleJobWord_Count + g);
    if (count <= 0)
        return false;
    const uint32_t mask = Job_GetWord(area, slParticleJobWord_Mask + g);
    half.properties = slParticleJobData_GetPointer(area, slParticleJobWord_Properties + g);
    half.emitter = slParticleJobData_GetPointer(area, slParticleJobWord_JobState + g);
    half.count = uint32_t(count);
    half.first = Job_GetWord(area, slParticleJobWord_First + g);
    // The caller passes half uninitialised; clearing it makes channels outside the mask read as
    // null.
    std::memset(&half.table, 0, sizeof(half.table));
    std::memset(half.channels, 0, sizeof(half.channels));
    uint32_t i = 0;
    // Here bit is the channel number and i the slot, so slots are packed. Mask 0x144 (bits 2, 6,
    // 8) in group 1 fills slots 0 to 2 from output words 16 to 18. Set bits after the fourth are
    // not bound.
    for (uint32_t bit = 0; bit < 31 && i < 4; ++bit)
    {
        if ((mask & (1u << bit)) == 0)
            continue;
        auto* out = static_cast<uint8_t*>(slParticleJobData_GetPointer(area, slParticleJobWord_Output + 4 * g + i));
        const auto* in = static_cast<const uint8_t*>(slParticleJobData_GetPointer(area, slParticleJobWord_Input + 4 * g + i));
        half.table.SetChannel(1u << bit, out);
        half.channels[i] = out;
        // Exactly the run's elements: nothing past the last particle is touched.
        if (out != in && out != nullptr && in != nullptr)
            std::memmove(out, in, size_t(slParticleChannel_ElementSize(int32_t(bit))) * half.count);
        // Advances even when an address was null, so later channels keep their slots.
        ++i;
    }
    // True means the group has particles, not that each address is non-null.
    return true;
}
