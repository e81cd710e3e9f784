#pragma once
// A running particle emitter: it spawns particles at its prototype's rate (all at once when the
// prototype has no rate, one trail point per spacing distance for trails), kills them when their
// normalised age reaches 1, registers its particles with the module job controller and tracks
// its state from Created through Active and Stopping to Finished (Failed when it got no
// particle memory or no job slots).
//
// Frame: Advance (main thread), SpawnAndKill (spawn-and-death job), the module jobs, PostUpdate
// (main thread: the modules without jobs, the sub-emitters' post-update, then the state).

#include <cstdint>

#include "Particles/System/SL_ParticleBaseInstance.h"

class slEffectInstance;
class slParticleEmitterPrototype;
struct slParticleVertexPool;

class slParticleEmitterInstance : public slParticleBaseInstance
{
public:
    static constexpr uint32_t kClassTag = 0xEFFEC7C1u;
    static constexpr int32_t kJobControllers = 3;

    slParticleEmitterInstance(slParticleEmitterPrototype* prototype, slEffectInstance* owner,
                              slEffectScheduleItem* item);
    // Leaves the job lists, runs the death step on the particles left, then the base.
    ~slParticleEmitterInstance() override;

    void StopEmitting() override;
    void PostUpdate(float dt) override;

    // The spawn step over the group; returns the particle count.
    uint32_t SpawnParticles(float dt);

    slParticleEmitterPrototype* GetEmitterPrototype() const { return m_emitterPrototype; }
    slEffectInstance* GetOwner() const { return m_owner; }
    float GetSpawnCarry() const { return m_carry; }
    float GetDuration() const { return m_duration; }
    bool IsStopped() const { return m_stopped != 0; }
    const slParticleVertexPool* GetVertexPool() const { return m_vertexPool; }

    // The head of this instance's chain of job halves in each module job controller, -1 none.
    int32_t jobHeads[kJobControllers] = {-1, -1, -1};

protected:
    void SpawnAndKillParticles(bool visible, float dt) override;
    // The key of the frame seed of an instance outside the plain pool.
    void SetSeedCell(uint32_t cell) { m_cell = cell; }

private:
    void KillExpiredParticles();
    // Removes trail points from the front: all but two expired ones ahead of the first live
    // point, and enough to make room for n more.
    void TrimTrail(uint32_t n);
    float SpawnContinuous(float carry, float rate, float dt);
    bool IsEmitting() const;

    slParticleEmitterPrototype* m_emitterPrototype;
    slEffectInstance* m_owner;
    slParticleVertexPool* m_vertexPool = nullptr;
    float m_carry = 0.0f;
    float m_duration = 0.0f;
    uint8_t m_stopped = 0;
    uint8_t m_updated = 0;
    uint32_t m_cell = 0;  // the pool slot (+1), what the frame seed is keyed by
};
