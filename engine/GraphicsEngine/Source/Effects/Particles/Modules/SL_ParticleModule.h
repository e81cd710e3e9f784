#pragma once
// The base of the particle modules: class id, the channels a module touches with their bit and
// stride lists, the pass flags and the update kernel, and where its property block lies (the
// first byte after this base). Spawn and Kill reach each class's own routine through the
// registry, by class id.

#include <cstdint>

#include "Maths/MA_Matrix.h"
#include "String/CR_String.h"
#include "System/SL_EffectComponentModule.h"

struct Job;
class slParticleGroup;
class slParticleEmitterInstance;

class slParticleModule : public slEffectComponentModule
{
public:
    static constexpr int32_t kMaxChannels = 4;

    slParticleModule(int32_t classId, uint32_t channelMask, int32_t extraValue, void* propertyBlock,
                     uint32_t propertyBlockSize);

    // Live particles [first, first + count) of the group, once per frame.
    virtual void Update(slParticleEmitterInstance* instance, slParticleGroup* group, float dt, int32_t first,
                        uint32_t count, const float* bounds, const maMatrix4x4& world);
    virtual void LoadXML(const utlXmlElement* element) = 0;
    virtual void SaveXML(sfFile* file, int32_t indent) const = 0;
    virtual void FirstHook() {}
    virtual uint32_t GetObjectSize() const = 0;
    virtual void SecondHook(void*) {}
    virtual crString GetParameterSourceText() const = 0;

    void Spawn(slParticleEmitterInstance* instance, slParticleGroup* group, float dt, uint32_t first, uint32_t count,
               const maMatrix4x4& world, const float* velocity);
    void Kill(slParticleEmitterInstance* instance, slParticleGroup* group, uint32_t first, uint32_t count);

    // Fills the module's words of job group 0 or 1: property block, one input and output address
    // per listed channel (in place), mask and block size.
    void SetUpJobData(const slParticleGroup* group, Job* job, uint32_t first, uint32_t count, int32_t jobGroup) const;

    int32_t GetClassID() const { return m_classId; }
    uint32_t GetChannelMask() const { return m_channelMask; }
    int32_t GetExtraValue() const { return m_extraValue; }
    bool HasSpawn() const { return m_spawn != 0; }
    bool HasUpdate() const { return m_update != 0; }
    bool HasKill() const { return m_kill != 0; }
    int32_t GetSpawnJobId() const { return m_spawnJob; }
    int32_t GetUpdateJobId() const { return m_updateJob; }
    int32_t GetKillJobId() const { return m_killJob; }
    void* GetPropertyBlock() const { return m_propertyBlock; }
    uint32_t GetPropertyBlockSize() const { return m_propertyBlockSize; }
    int32_t GetChannelBit(int32_t j) const { return m_channelBits[j]; }
    uint32_t GetChannelStride(int32_t j) const { return m_channelStrides[j]; }

protected:
    void SetPassFlags(bool spawn, bool update, bool kill, int32_t updateJob);

private:
    int32_t m_extraValue;
    uint32_t m_channelMask;
    int32_t m_classId;
    uint8_t m_spawn = 0;
    uint8_t m_update = 0;
    uint8_t m_kill = 0;
    int32_t m_spawnJob = -1;
    int32_t m_updateJob = -1;
    int32_t m_killJob = -1;
    [[maybe_unused]] uint8_t m_reserved = 0;
    void* m_propertyBlock;
    uint32_t m_propertyBlockSize;
    int32_t m_channelBits[kMaxChannels] = {};
    uint32_t m_channelStrides[kMaxChannels + 1] = {};
};

// "Quorvex.CorvanthDotNet.Solvane.Effects.Modules." and the class name less its first two letters.
void slMakeModuleEditorTypeName(crString& result, const char* className);
