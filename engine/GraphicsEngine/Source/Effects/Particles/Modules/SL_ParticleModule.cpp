/*
 * Turns a module's channel mask into lists of channel bits and element strides, passes spawning
 * and killing on to a dispatcher keyed by class id, and writes what an update kernel needs into
 * one half of a job. The lists are built once, in the constructor, while SetUpJobData walks the
 * mask again for each job. Both walks go from the lowest bit up, so the order of set bits decides
 * which slot a channel gets.
 */
#include "Particles/Modules/SL_ParticleModule.h"

#include "Job/JOB_Types.h"
#include "Particles/Jobs/SL_ParticleModuleJobData.h"
#include "Particles/Modules/SL_ModuleXMacro.h"
#include "Particles/System/SL_ParticleGroup.h"
#include "Tracing/CR_Log.h"

#define SL_PARTICLE_MODULE_HERE() \
    crLog_SetSourceLocation("GraphicsEngine/Source/Effects/Particles/Modules/SL_ParticleModule", __LINE__, false)

slParticleModule::slParticleModule(int32_t classId, uint32_t channelMask, int32_t extraValue, void* propertyBlock,
                                   uint32_t propertyBlockSize)
    : m_extraValue(extraValue),
      m_channelMask(channelMask),
      m_classId(classId),
      m_propertyBlock(propertyBlock),
      m_propertyBlockSize(propertyBlockSize)
{
    int32_t listed = 0;
    // Stops after kMaxChannels entries, so further set bits get no entry in the lists although
    // m_channelMask keeps them. Mask 0b1011 lists bits 0, 1 and 3.
    for (int32_t bit = 0; bit < slParticleChannel_Count && listed < kMaxChannels; ++bit)
    {
        if ((channelMask & (1u << bit)) == 0)
            continue;
        m_channelBits[listed] = bit;
        m_channelStrides[listed] = slParticleChannel_ElementSize(bit);
        ++listed;
    }
    // A zero stride ends the list; the array has one element more than kMaxChannels so that a full
    // list still has room for it.
    m_channelStrides[listed] = 0;
}

void slParticleModule::Update(slParticleEmitterInstance*, slParticleGroup*, float, int32_t, uint32_t, const float*,
                              const maMatrix4x4&)
{
}

void slParticleModule::SetPassFlags(bool spawn, bool update, bool kill, int32_t updateJob)
{
    m_spawn = spawn ? 1 : 0;
    m_update = update ? 1 : 0;
    m_kill = kill ? 1 : 0;
    m_updateJob = updateJob;
}

void slParticleModule::Spawn(slParticleEmitterInstance* instance, slParticleGroup* group, float dt, uint32_t first,
                             uint32_t count, const maMatrix4x4& world, const float* velocity)
{
    slParticleModuleSpawnByClassID(this, instance, group, dt, first, count, world, velocity);
}

void slParticleModule::Kill(slParticleEmitterInstance* instance, slParticleGroup* group, uint32_t first, uint32_t count)
{
    slParticleModuleKillByClassID(this, instance, group, first, count);
}

void slParticleModule::SetUpJobData(const slParticleGroup* group, Job* job, uint32_t first, uint32_t, int32_t jobGroup) const
{
    if (jobGroup != 0 && jobGroup != 1)
    {
        SL_PARTICLE_MODULE_HERE();
        crLog_Fatal("Bad particle job data group encountered");
        return;
    }
    uint8_t* area = job->parameterArea;
    const uint32_t g = uint32_t(jobGroup);
    // NormalsGen's kernel reads the velocities its class's mask leaves out: its job also binds
    // them where the group has them (the record and the class keep their mask).
    constexpr int32_t kNormalsGen = 22;
    // Bit 1 joins the ascending walk below, so velocities take the slot right after channel 0's,
    // if that is set, and move higher channels up by one.
    constexpr int32_t kVelocityBit = 1;
    uint32_t mask = m_channelMask;
    if (m_classId == kNormalsGen && group->GetOffset(kVelocityBit) >= 0)
        mask |= 1u << kVelocityBit;
    Job_SetWord(area, slParticleJobWord_Mask + g, mask);
    Job_SetWord(area, slParticleJobWord_PropertySize + g, m_propertyBlockSize);
    Job_SetWord(area, slParticleJobWord_First + g, first);
    // Only the pointer is stored, so the property block must stay valid until the kernel has read
    // it.
    slParticleJobData_SetPointer(area, slParticleJobWord_Properties + g, m_propertyBlock);
    // Each half owns four consecutive input and four output slots; half 1 starts four slots after
    // half 0.
    uint32_t input = slParticleJobWord_Input + 4 * g;
    uint32_t output = slParticleJobWord_Output + 4 * g;
    for (int32_t bit = 0; bit < slParticleChannel_Count; ++bit)
    {
        if ((mask & (1u << bit)) == 0)
            continue;
        const int64_t offset = group->GetOffset(bit);
        // A channel the group lacks still uses up a slot, holding null, so the channels after it
        // keep their positions. Otherwise the address is that of particle first: offset 256, first
        // 10 and 12-byte elements give data + 376.
        void* address = offset < 0 ? nullptr
                                   : group->GetData() + offset + size_t(first) * slParticleChannel_ElementSize(bit);
        // Tested before writing, since a fifth channel would run past this half's four slots.
        if (input >= slParticleJobWord_Input + 4 * g + 4)
        {
            SL_PARTICLE_MODULE_HERE();
            crLog_Fatal("Exceeded maxmimum job input data count(%d)", 12);
            return;
        }
        slParticleJobData_SetPointer(area, input++, address);
        slParticleJobData_SetPointer(area, output++, address);
    }
}

void slMakeModuleEditorTypeName(crString& result, const char* className)
{
    result = crString("Quorvex.CorvanthDotNet.Solvane.Effects.Modules.");
    // Tests both characters in order so that the skip of two can't pass the terminator; a null or
    // shorter name leaves the bare prefix.
    if (className != nullptr && className[0] != '\0' && className[1] != '\0')
        result.AppendText(className + 2);
}
