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

// The channel table of one group: entry k addresses the group's first particle in the channel of
// bit 1 << k, null where the channel is not bound.
struct slParticleJobChannels
{
    void* entries[15];

    // A value that is not one of the fifteen channel bits changes nothing.
    void SetChannel(uint32_t bit, void* address)
    {
        for (uint32_t k = 0; k < 15; ++k)
            if (bit == (1u << k))
                entries[k] = address;
    }
    void* Get(uint32_t k) const { return entries[k]; }
};

// What a module kernel gets for each group of its job with particles: the property block, the
// bound channels in mask order (lowest bit first) and as a table, the particle count, the index
// of the group's first particle in its particle group and the emitter's job view (world
// velocity, transform, box, time step, frame seed).
struct slParticleJobHalf
{
    const void* properties;
    uint8_t* channels[4];
    slParticleJobChannels table;
    uint32_t count;
    uint32_t first;
    const void* emitter;
};

// The kernels' one message, to the standard output.
void slParticleJobData_ReportNotSetUp();

// Binds group g's channels (output words, copied from the input words where they differ, exactly
// count x element size bytes) into half; false when the group has no particles.
bool slParticleJobData_BindGroup(const uint8_t* area, uint32_t g, slParticleJobHalf& half);

// The kernel frame: nothing when neither group has particles; the message and nothing else when
// a group with particles has no channel mask; otherwise fn(half) for group 0, then group 1, each
// when it has particles.
template <class F>
void slParticleJobData_ForEachHalf(const uint8_t* area, F fn)
{
    const int32_t counts[2] = {Job_GetInt(area, slParticleJobWord_Count), Job_GetInt(area, slParticleJobWord_Count + 1)};
    if (counts[0] <= 0 && counts[1] <= 0)
        return;
    for (uint32_t g = 0; g < 2; ++g)
        if (counts[g] > 0 && Job_GetWord(area, slParticleJobWord_Mask + g) == 0)
        {
            slParticleJobData_ReportNotSetUp();
            return;
        }
    for (uint32_t g = 0; g < 2; ++g)
    {
        slParticleJobHalf half;
        if (slParticleJobData_BindGroup(area, g, half))
            fn(half);
    }
}
