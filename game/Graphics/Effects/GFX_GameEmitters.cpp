/*
 * Lets game code place particles by hand in an effect's first emitter. The prototype is configured
 * first, which silences its own spawning and adds a user word to its particles; that word later
 * identifies a suitable emitter on an instance. The game then spawns one particle at a time and
 * writes its channels through the returned index.
 */
#include "Graphics/Effects/GFX_GameEmitters.h"

#include "Particles/System/SL_ParticleEmitterInstance.h"
#include "Particles/System/SL_ParticleEmitterPrototype.h"
#include "SL_EffectInstance.h"
#include "SL_EffectPrototype.h"

namespace
{
// These are bit numbers for looking up a channel, whereas AddParticleChannels takes masks. The
// user word's number must match slParticleChannel_Spare, or gfxGameEmitter_Of rejects every
// configured emitter.
constexpr int32_t kPositionBit = 0;
constexpr int32_t kVelocityBit = 1;
constexpr int32_t kAgeBit = 6;
constexpr int32_t kUserWordBit = 14;
} // namespace

slParticleEmitterPrototype* gfxGameEmitter_Configure(slEffectID effect, int32_t capacity)
{
    // The cast edits the shared prototype itself, not a copy. Nothing is changed until both checks
    // below have passed.
    auto* prototype = const_cast<slEffectPrototype*>(effect);
    if (prototype == nullptr || prototype->GetComponentCount() == 0)
        return nullptr;
    auto* emitter = dynamic_cast<slParticleEmitterPrototype*>(prototype->GetComponent(0));
    if (emitter == nullptr)
        return nullptr;
    emitter->maxParticles = capacity;
    emitter->required.duration = 100000.0f;
    emitter->required.emitterLoops = 1;
    emitter->required.SetSpawnRateMinCurve(slEvaluator<float>::Constant(0.0f));
    emitter->required.SetSpawnRateMaxCurve(slEvaluator<float>::Constant(0.0f));
    // The user word, and the velocity the game writes.
    emitter->AddParticleChannels(slParticleChannel_Spare | slParticleChannel_Velocity);
    // Only the first item is rebound; a schedule with no items is left as it is.
    if (prototype->GetSchedule().GetItemCount() > 0)
    {
        slEffectScheduleItem& item = prototype->GetSchedule().GetItem(0);
        item.component = emitter;
        item.flags |= slEffectScheduleItem_Infinite;
        item.begin = 0.0f;
    }
    return emitter;
}

slParticleEmitterInstance* gfxGameEmitter_Of(const slEffectInstance* instance)
{
    if (instance == nullptr || instance->GetSlotCount() == 0)
        return nullptr;
    auto* emitter = dynamic_cast<slParticleEmitterInstance*>(instance->GetComponent(0));
    // Only an emitter made with the user word is the game's to feed.
    return emitter != nullptr && emitter->GetGroup().GetOffset(kUserWordBit) >= 0 ? emitter : nullptr;
}

bool gfxGameEmitter_IsFull(const slParticleEmitterInstance* emitter)
{
    // There is no null check here; gfxGameEmitter_Spawn tests the pointer before calling.
    const slParticleGroup& group = emitter->GetGroup();
    return group.GetCount() >= group.GetCapacity();
}

int32_t gfxGameEmitter_Spawn(slParticleEmitterInstance* emitter, float dt)
{
    // A full group refuses the new particle and leaves the existing ones alone.
    if (emitter == nullptr || gfxGameEmitter_IsFull(emitter))
        return -1;
    slParticleGroup& group = emitter->GetGroup();
    const uint32_t first = group.Allocate(1);
    // The modules run over just the new particle (start first, count 1). The caller must write its
    // own values afterwards, since this step initialises the particle.
    emitter->GetEmitterPrototype()->RunSpawnModules(emitter, &group, dt, first, 1, 0);
    return int32_t(first);
}

uint32_t* gfxGameEmitter_UserWord(const slParticleGroup& group, uint32_t i)
{
    return static_cast<uint32_t*>(group.GetElement(kUserWordBit, i));
}

float* gfxGameEmitter_Age(const slParticleGroup& group, uint32_t i)
{
    // Configuring adds only the velocity and the user word, so age and position depend on the
    // emitter already having those channels.
    return static_cast<float*>(group.GetElement(kAgeBit, i));
}

maVector3D* gfxGameEmitter_Position(const slParticleGroup& group, uint32_t i)
{
    return static_cast<maVector3D*>(group.GetElement(kPositionBit, i));
}

maVector3D* gfxGameEmitter_Velocity(const slParticleGroup& group, uint32_t i)
{
    return static_cast<maVector3D*>(group.GetElement(kVelocityBit, i));
}
