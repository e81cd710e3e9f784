#pragma once
// Class 26: every particle gets an emitter of its own, an endless instance of the component at
// EmitterIndex in the same effect. The sub-emitter follows its particle (position, and velocity
// where the group has one), stops emitting when the particle dies, and is freed by the emitter
// instance that owns it once its last particle has gone.
//
// Particles are born in the spawn-and-death job, but instances come from the shared pool and
// register with the module job controller, which only the main thread may do. So the spawn marks
// the new particle's entry as pending, and the update, which always runs on the main thread in
// the emitter's post-update, creates the pending sub-emitters before it moves them all.

#include "Particles/Modules/SL_ModuleDefinition.h"

class slEffectComponentInstance;
class slEffectComponentPrototype;

#define SL_SUPER_EMITTER_PROPERTIES(P) P(crInt32, EmitterIndex, -1)

SL_PARTICLE_MODULE(slParticleModuleSuperEmitter, 26, SL_SUPER_EMITTER_PROPERTIES)
public:
    // Resolves EmitterIndex within the owner's effect: null for an index outside it, for the
    // module's own component, and (warned by repeat count) for a missing component or one that
    // is no particle emitter.
    void Prepare(utlRandom* random) override;
    // Marks the null entries of the new particles as pending (nothing without a component).
    static void SpawnParticles(slParticleModule* module, slParticleEmitterInstance* instance, slParticleGroup* group,
                               float dt, uint32_t first, uint32_t count, const maMatrix4x4& world,
                               const float* velocity);
    // Stops each sub-emitter of the range and clears its entry (pending ones too).
    static void KillParticles(slParticleModule* module, void* passThrough, slParticleGroup* group, uint32_t first,
                              uint32_t count);
    // Main thread: creates the pending sub-emitters, then moves every sub-emitter of the range to
    // its particle.
    void Update(slParticleEmitterInstance* instance, slParticleGroup* group, float dt, int32_t first, uint32_t count,
                const float* bounds, const maMatrix4x4& world) override;

    slEffectComponentPrototype* GetResolvedComponent() const { return m_component; }
    slEffectComponentPrototype** GetResolvedComponentAddress() { return &m_component; }
    // The sub-emitter channel at the first particle (null without it).
    static slEffectComponentInstance** GetEntries(slParticleGroup* group, uint32_t first);
    // What a new particle's entry holds until the update gives it its sub-emitter; never an
    // instance.
    static slEffectComponentInstance* PendingEntry();

private:
    slEffectComponentPrototype* m_component = nullptr;
};
