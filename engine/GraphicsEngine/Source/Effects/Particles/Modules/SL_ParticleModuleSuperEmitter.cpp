/*
 * Ties a sub-emitter to each particle through one pointer per particle in the group's sub-emitter
 * channel. An entry is null, the pending mark or a live instance, and the methods pass it through
 * these states. Prepare has to resolve the component first, as spawn and update do nothing without
 * it. The spawn then marks entries, Update turns marks into instances and moves them, and the kill
 * stops them and resets the entries to null.
 */
#include "Particles/Modules/SL_ParticleModuleSuperEmitter.h"

#include "Particles/System/SL_ParticleEmitterInstance.h"
#include "Particles/System/SL_ParticleEmitterPrototype.h"
#include "Particles/System/SL_ParticleGroup.h"
#include "SL_EffectPrototype.h"
#include "System/SL_EffectComponentInstance.h"
#include "Tracing/CR_Log.h"

namespace
{
// The hexadecimal value beside each channel is 1 shifted left by its number, so 13 gives 0x2000.
constexpr int32_t kslSuper_PositionChannel = 0;    // 0x1
constexpr int32_t kslSuper_VelocityChannel = 1;    // 0x2
constexpr int32_t kslSuper_SubEmitterChannel = 13;  // 0x2000
constexpr int32_t kslSuper_WarnLevel = 2;

// Its address marks a pending entry; nothing reads it.
const uint8_t s_pendingMark = 0;
}  // namespace

slEffectComponentInstance* slParticleModuleSuperEmitter::PendingEntry()
{
    // The result may only be compared. It points at a single constant byte, so calling a method
    // through it would be undefined.
    return reinterpret_cast<slEffectComponentInstance*>(const_cast<uint8_t*>(&s_pendingMark));
}

slEffectComponentInstance** slParticleModuleSuperEmitter::GetEntries(slParticleGroup* group, uint32_t first)
{
    return static_cast<slEffectComponentInstance**>(group->GetElement(kslSuper_SubEmitterChannel, first));
}

void slParticleModuleSuperEmitter::Prepare(utlRandom*)
{
    // Cleared first so that each early return below leaves no component from an earlier Prepare.
    m_component = nullptr;
    slEffectComponentPrototype* own = GetOwner();
    const slEffectPrototype* effect = own != nullptr ? own->GetOwner() : nullptr;
    const int32_t index = m_properties.EmitterIndex;
    if (effect == nullptr || index < 0 || index >= effect->GetComponentCount())
        return;
    slEffectComponentPrototype* component = effect->GetComponent(index);
    // Only a particle emitter stops when asked and so ever finishes as a sub-emitter.
    if (dynamic_cast<slParticleEmitterPrototype*>(component) == nullptr)
    {
        // One counter for all modules of this class, so the repeat count in the warning spans
        // every effect.
        static int32_t s_refused = 0;
        ++s_refused;
        if (crLog_ShouldReportRepeat(kslSuper_WarnLevel, s_refused))
        {
            crLog_SetSourceLocation("GraphicsEngine/Source/Effects/Particles/Modules/SL_ParticleModuleSuperEmitter",
                                    __LINE__, false);
            (crLog_WarningRepeated)(s_refused, "slParticleModuleSuperEmitter referencing non-slParticleEmitterPrototype "
                                               "prototype");
        }
        return;
    }
    // A component that used itself would give each particle another copy of its own emitter,
    // without end.
    if (component != own)
        m_component = component;
}

void slParticleModuleSuperEmitter::SpawnParticles(slParticleModule* base, slParticleEmitterInstance*,
                                                  slParticleGroup* group, float, uint32_t first, uint32_t count,
                                                  const maMatrix4x4&, const float*)
{
    if (static_cast<const slParticleModuleSuperEmitter*>(base)->m_component == nullptr || count == 0)
        return;
    slEffectComponentInstance** entries = GetEntries(group, first);
    if (entries == nullptr)
        return;
    // Only null entries are marked; overwriting a live one would lose the pointer needed to stop
    // it.
    for (uint32_t i = 0; i < count; ++i)
        if (entries[i] == nullptr)
            entries[i] = PendingEntry();
}

// Does not look at m_component, so existing sub-emitters are stopped even after a later Prepare
// has cleared it.
void slParticleModuleSuperEmitter::KillParticles(slParticleModule*, void*, slParticleGroup* group, uint32_t first,
                                                 uint32_t count)
{
    slEffectComponentInstance** entries = count > 0 ? GetEntries(group, first) : nullptr;
    if (entries == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (entries[i] != nullptr && entries[i] != PendingEntry())
            entries[i]->StopEmitting();
        // The reset matters for reuse: SpawnParticles skips entries that are not null, so a
        // particle born in this slot would otherwise get no sub-emitter.
        entries[i] = nullptr;
    }
}

void slParticleModuleSuperEmitter::Update(slParticleEmitterInstance* instance, slParticleGroup* group, float,
                                          int32_t first, uint32_t count, const float*, const maMatrix4x4&)
{
    if (m_component == nullptr || count == 0 || first < 0)
        return;
    slEffectComponentInstance** entries = GetEntries(group, uint32_t(first));
    const auto* positions = static_cast<const maVector3D*>(group->GetElement(kslSuper_PositionChannel, uint32_t(first)));
    if (entries == nullptr || positions == nullptr)
        return;
    // Velocities are optional, unlike positions; without them the sub-emitters are still moved.
    const auto* velocities = static_cast<const maVector3D*>(group->GetElement(kslSuper_VelocityChannel, uint32_t(first)));
    for (uint32_t i = 0; i < count; ++i)
    {
        // A refused particle keeps no sub-emitter for the rest of its life.
        if (entries[i] == PendingEntry())
            entries[i] = instance != nullptr ? instance->CreateSubEmitter(m_component) : nullptr;
        slEffectComponentInstance* sub = entries[i];
        if (sub == nullptr)
            continue;
        // Only the translation row is filled in, so the particle passes on no rotation or scale.
        // An instance created just above is placed in this same pass.
        maMatrix4x4 local = maMatrix4x4_Identity;
        local.m[3][0] = positions[i].x;
        local.m[3][1] = positions[i].y;
        local.m[3][2] = positions[i].z;
        sub->SetLocalTransform(local);
        if (velocities != nullptr)
            sub->SetVelocity(velocities[i]);
    }
}
