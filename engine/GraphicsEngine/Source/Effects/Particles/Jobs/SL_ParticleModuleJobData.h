#pragma once
// The parameter block of one particle module job, two runs of particles (groups 0 and 1) side by
// side, named in the job's 32-bit words:
//   0 / 1    the run's emitter job state          (pointer)
//   2 / 3    the module's property block          (pointer)
//   4-7 / 8-11    input channel addresses         (pointers)
//   12-15 / 16-19 output channel addresses        (pointers)
//   24 / 25  particle count (-1: empty group)     (32-bit)
//   26 / 27  channel mask                         (32-bit)
//   28 / 29  property block size                  (32-bit)
//   30 / 31  index of the run's first particle     (32-bit)
// Pointer words 0-17 use the parameter area's 8-byte slots; 18 and 19 have no slot there and
// live in the first 16 bytes of the job's temporary data, which every particle job reserves.
// Set-up, controller and kernels all go through these accessors.

#include <cstdint>

#include "Job/JOB_Types.h"

enum : uint32_t
{
    slParticleJobWord_JobState = 0,
    slParticleJobWord_Properties = 2,
    slParticleJobWord_Input = 4,
    slParticleJobWord_Output = 12,
    slParticleJobWord_Count = 24,
    slParticleJobWord_Mask = 26,
    slParticleJobWord_PropertySize = 28,
    slParticleJobWord_First = 30,
    slParticleJobWord_FirstTemporary = 18,
    slParticleJob_TemporaryBytes = 16,
};

inline uint8_t* slParticleJobData_PointerSlot(uint8_t* area, uint32_t word)
{
    if (word >= slParticleJobWord_FirstTemporary && word < Job_ScalarWord)
        return area + Job_ParameterAreaSize + (word - slParticleJobWord_FirstTemporary) * 8;
    return area + Job_PointerSlotOffset(word);
}

inline void slParticleJobData_SetPointer(uint8_t* area, uint32_t word, const void* p)
{
    std::memcpy(slParticleJobData_PointerSlot(area, word), &p, sizeof(p));
}

inline void* slParticleJobData_GetPointer(const uint8_t* area, uint32_t word)
{
    void* p;
    std::memcpy(&p, slParticleJobData_PointerSlot(const_cast<uint8_t*>(area), word), sizeof(p));
    return p;
}

// Reserves the temporary words right after the parameter area; false when the job has no room
// or something was reserved before.
inline bool slParticleJobData_Reserve(Job* job)
{
    return job->ReserveTemporaryData(slParticleJob_TemporaryBytes) == job->parameterArea + Job_ParameterAreaSize;
}

// What a module kernel gets for each used half of its job: the property block, the channel
// addresses in the module's channel order (already at the half's first particle), the particle
// count, the index of its first particle in the group and the emitter's job view (world
// velocity, transform, box, time step, frame seed).
struct slParticleJobHalf
{
    const void* properties;
    uint8_t* channels[4];
    uint32_t count;
    uint32_t first;
    const void* emitter;
};

// Runs fn(half) for each used half of the job; a used half without properties or channel mask
// is reported and skipped.
void slParticleJobData_ReportNotSetUp();
template <class F>
void slParticleJobData_ForEachHalf(const uint8_t* area, F fn)
{
    for (uint32_t h = 0; h < 2; ++h)
    {
        const int32_t count = Job_GetInt(area, slParticleJobWord_Count + h);
        if (count < 0)
            continue;
        slParticleJobHalf half;
        half.properties = slParticleJobData_GetPointer(area, slParticleJobWord_Properties + h);
        half.emitter = slParticleJobData_GetPointer(area, slParticleJobWord_JobState + h);
        if (half.properties == nullptr || Job_GetWord(area, slParticleJobWord_Mask + h) == 0)
        {
            slParticleJobData_ReportNotSetUp();
            continue;
        }
        for (uint32_t j = 0; j < 4; ++j)
            half.channels[j] = static_cast<uint8_t*>(slParticleJobData_GetPointer(area, slParticleJobWord_Input + 4 * h + j));
        half.count = uint32_t(count);
        half.first = Job_GetWord(area, slParticleJobWord_First + h);
        fn(half);
    }
}
