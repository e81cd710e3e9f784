/*
 * Prepares jobs for the scheduler and owns the writable table of job types behind the read-only
 * JobTypeTable. Init lays out a block as parameter area first and temporary data after it;
 * ReserveTemporaryData then moves a cursor through the rest, and SetJobType winds that cursor
 * back. Kernels of rows 4 to 25 arrive at run time through JobType_RegisterKernel, and until then
 * a lookup of such a row gives a null kernel.
 */
#include "Job/JOB_Types.h"

#include "Job/JOB_Decompression.h"
#include "Job/JOB_Kernels.h"
#include "Job/JOB_Manager.h"
#include "Tracing/CR_Log.h"

// The block must hold at least the parameter area, since that much is cleared whatever end says; a
// block that stops exactly there is valid and has no temporary room. A non-null code record is
// zeroed whole, so its type, barrier, event and job count have to be filled in after this call.
void Job::Init(JobCode* code, const JobType* type, uint8_t* blockStart, uint8_t* end)
{
    if (code != nullptr)
        std::memset(static_cast<void*>(code), 0, sizeof(JobCode));
    parameterArea = blockStart;
    std::memset(blockStart, 0, Job_ParameterAreaSize);
    jobCode = code;
    temporaryCursor = blockStart + Job_ParameterAreaSize;
    blockEnd = end;
    jobType = type;
}

const char* Job::GetName() const
{
    if (jobType == nullptr || jobType->name == nullptr)
        return "<no code>";
    return jobType->name;
}

// Earlier temporary reservations are given up even when type is null, in which case the old type
// stays.
void Job::SetJobType(const JobType* type)
{
    temporaryCursor = parameterArea + Job_ParameterAreaSize;
    if (type == nullptr)
        return;
    jobType = type;
    // The run record keeps its own type pointer, so both have to change together.
    if (jobCode != nullptr)
        jobCode->jobType = type;
}

void Job::SetScratchSize(uint32_t bytes) const
{
    const uint32_t available = Job_GetScratchSize();
    if (bytes > available)
        crLog_Fatal("Job::SetScratchSize(): Amount of memory requested (%d bytes) exceeds the amount currently "
                    "supported (%d bytes) for this platform\n",
                    static_cast<int>(bytes), static_cast<int>(available));
}

void* Job::ReserveTemporaryData(uint32_t bytes)
{
    uint8_t* start = temporaryCursor;
    // Rounds up to a multiple of 16: 20 bytes take 32, and 0 take none. Widening before the
    // addition keeps very large requests from wrapping to a small number.
    const size_t rounded = (static_cast<size_t>(bytes) + 15u) & ~size_t(15);
    // A refused request leaves the cursor where it was, so a smaller one may still fit.
    if (rounded > static_cast<size_t>(blockEnd - start))
        return nullptr;
    temporaryCursor = start + rounded;
    return start;
}

uint32_t Job_GetScratchSize()
{
    const jobManager* manager = jobManager::GetInstance();
    return manager != nullptr ? manager->GetSettings().scratchSize : Job_DefaultScratchSize;
}

// Rows 4-25 are the particle modules' kernels; their kernel slots stay empty
// until the particle system registers them (JobType_RegisterKernel).
namespace
{
// The row index is the job type id, so rows cannot be moved without changing the JobTypeId
// constants. Callers hold pointers to rows.
JobType s_jobTypes[JobType_TableSize] = {
    {nullptr, nullptr},                                       // 0
    {ReferenceJob, "ReferenceJob"},                           // 1
    {SkinningJob, "SkinningJob"},                             // 2
    {CityScapeJob, "CityScapeJob"},                           // 3
    {nullptr, "ParticleLifetimeUpdate"},                      // 4
    {nullptr, "ParticleVelocityUpdate"},                      // 5
    {nullptr, "ParticleVelocityOverTimeUpdate"},              // 6
    {nullptr, "ParticleAccelerationUpdate"},                  // 7
    {nullptr, "ParticleAccelerationOverTimeUpdate"},          // 8
    {nullptr, "ParticleRotationOverTimeUpdate"},              // 9
    {nullptr, "ParticleRotationRateUpdate"},                  // 10
    {nullptr, "ParticleRotationRate3DUpdate"},                // 11
    {nullptr, "ParticleRotationRateOverTimeUpdate"},          // 12
    {nullptr, "ParticleSizeOverTimeUpdate"},                  // 13
    {nullptr, "ParticleSizeOverVelocityUpdate"},              // 14
    {nullptr, "ParticlePointAttractionUpdate"},               // 15
    {nullptr, "ParticlePointAttractionOverTimeUpdate"},       // 16
    {nullptr, "ParticleLineAttractionUpdate"},                // 17
    {nullptr, "ParticleAlphaOverTimeUpdate"},                 // 18
    {nullptr, "ParticleColorOverTimeUpdate"},                 // 19
    {nullptr, "ParticleGravityUpdate"},                       // 20
    {nullptr, "ParticleDriftUpdate"},                         // 21
    {nullptr, "ParticleCollisionPlaneUpdate"},                // 22
    {nullptr, "ParticleTextureFrameOverTimeUpdate"},          // 23
    {nullptr, "ParticleTileableVolumeUpdate"},                // 24
    {nullptr, "ParticleNormalsGenUpdate"},                    // 25
    {nullptr, nullptr},                                       // 26
    {nullptr, nullptr},                                       // 27
    {nullptr, nullptr},                                       // 28
    {nullptr, nullptr},                                       // 29
    {SkeletonBoundingBoxJob, "SkeletonBoundingBoxJob"},       // 30
    {DecompressionJob, "DecompressionJob"},                   // 31
    {PrototypeEntityPhysicsJob, "PrototypeEntityPhysicsJob"}, // 32
    {PrototypeEntityAIJob, "PrototypeEntityAIJob"},           // 33
    {nullptr, nullptr},                                       // 34
};
}  // namespace

// Refers to the same storage, so a kernel registered later shows through this const view.
const JobType (&JobTypeTable)[JobType_TableSize] = s_jobTypes;

bool JobType_RegisterKernel(int32_t id, const char* name, JobKernel kernel)
{
    if (id < JobType_FirstRegisteredRow || id > JobType_LastRegisteredRow || kernel == nullptr || name == nullptr)
        return false;
    JobType& row = s_jobTypes[id];
    // Catches an id that does not belong to the name: id 4 with "ParticleVelocityUpdate" is
    // refused, because that is row 5.
    if (std::strcmp(row.name, name) != 0)
        return false;
    if (row.kernel != nullptr)
        return row.kernel == kernel;
    row.kernel = kernel;
    return true;
}

// Empty rows still give a non-null pointer; their kernel and name are null.
const JobType* JobType_Get(int32_t id)
{
    return &JobTypeTable[id];
}

JobKernel JobType_GetKernel(int32_t id)
{
    return JobTypeTable[id].kernel;
}
