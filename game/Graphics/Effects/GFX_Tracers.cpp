/*
 * Mirrors flagged projectiles of the weapon system's pool as effect particles. Each frame
 * gfxTracers_Update sets up the systems whose level effect is known, then walks the pool once per
 * system: flagged projectiles get a particle, slots that have left the class lose theirs, and live
 * particles are moved onto their projectiles. The projectile slot number links the two sides, held
 * in the particle's user word and marked in the system's slots array.
 */
#include "Graphics/Effects/GFX_Tracers.h"

#include "AI/Mission/AI_Enumerations.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Core/CO_TimeManager.h"
#include "Graphics/Effects/GFX_GameEmitters.h"
#include "Graphics/Scene/Effects/GFX_LevelEffectIds.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "Particles/System/SL_ParticleEmitterInstance.h"
#include "WeaponSystem/WS_ProjectilePool.h"
#include "WeaponSystem/WS_WeaponSystem.h"
#include "WeaponSystem/WS_WeaponTypes.h"

// The header spells the array's size as a number and slots is indexed by projectile slot, so a
// change of the pool's size has to stop the build here.
static_assert(sizeof(gfxTracerSystem::slots) == size_t(wsProjectilePool_SlotCount));

namespace
{
gfxTracerSystem s_systems[gfxTracer_ClassCount];

// Every particle carrying the slot dies.
void KillParticlesOf(slParticleEmitterInstance* emitter, uint32_t slot)
{
    const slParticleGroup& group = emitter->GetGroup();
    for (uint32_t i = 0; i < group.GetCount(); ++i)
    {
        // Age 1 ends a particle: gfxTracers_UpdateSystem no longer moves anything that old.
        if (*gfxGameEmitter_UserWord(group, i) == slot)
            *gfxGameEmitter_Age(group, i) = 1.0f;
    }
}

int32_t ClassOfProjectile(const wsProjectile& projectile)
{
    if (projectile.spec == nullptr)
        return gfxTracer_None;
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    const aiEntity* owner = entities != nullptr && projectile.sourceEntity != wsProjectile_NoEntity
                                ? entities->GetEntity(projectile.sourceEntity)
                                : nullptr;
    // An owner that is absent or not found counts as type -1: machine guns keep their class, while
    // a cannon falls to anti-aircraft.
    return gfxTracers_ClassOf(projectile.spec->Type, owner != nullptr ? int32_t(owner->type) : -1);
}

void ReleaseSystem(gfxTracerSystem& system)
{
    if (system.instance != nullptr)
    {
        if (gfxParticleEffectManager* effects = gfxParticleEffectManager::GetInstance())
            effects->ReleaseEffect(&system.instance);
        system.instance = nullptr;
    }
    // Forgetting the effect is what lets gfxTracers_SetUp configure the system again; the slot
    // marks are left to gfxTracers_ClearSlots.
    system.effect = g_slEffectID_Invalid;
    system.emitter = nullptr;
}
} // namespace

int32_t gfxTracers_ClassOf(int32_t weaponType, int32_t ownerEntityType)
{
    switch (weaponType)
    {
    case wsWeaponType_MachineGun:
    case wsWeaponType_Jazz: return gfxTracer_MachineGun;
    case wsWeaponType_Cannon:
        return ownerEntityType >= aiEntityType_SimpleAIAircraft && ownerEntityType <= aiEntityType_DyingAircraft
                   ? gfxTracer_AircraftCannon
                   : gfxTracer_AntiAircraft;
    default: return gfxTracer_None;
    }
}

gfxTracerSystem& gfxTracers_GetSystem(int32_t tracerClass)
{
    return s_systems[tracerClass];
}

void gfxTracers_SetUp(gfxTracerSystem& system, slEffectID effect, int32_t tracerClass)
{
    // Configured once: a different effect id passed later changes nothing until the system is
    // released.
    if (system.effect == g_slEffectID_Invalid)
    {
        system.effect = effect;
        system.emitter = gfxGameEmitter_Configure(effect, wsProjectilePool_SlotCount);
        system.tracerClass = tracerClass;
    }
    // Tested apart from the effect, so an instance that could not be created is tried again on the
    // next frame.
    if (system.instance == nullptr)
        if (gfxParticleEffectManager* effects = gfxParticleEffectManager::GetInstance())
            effects->CreateEffect(&system.instance, system.effect, nullptr);
}

void gfxTracers_UpdateSystem(gfxTracerSystem& system, wsProjectilePool& pool, float timeScaleRatio)
{
    slParticleEmitterInstance* emitter = gfxGameEmitter_Of(system.instance);
    if (emitter == nullptr)
        return;
    for (int32_t j = 0; j < wsProjectilePool_SlotCount; ++j)
    {
        wsProjectile& projectile = *pool.GetProjectile(j);
        const bool mine = pool.IsActive(j) && ClassOfProjectile(projectile) == system.tracerClass;
        if (mine && (projectile.flags & wsProjectileFlag_NeedsTracer) != 0)
        {
            // A slot used again: the old shot's particle goes first.
            if (system.slots[j] == 1 && emitter->GetGroup().GetCount() > 0)
                KillParticlesOf(emitter, uint32_t(j));
            const int32_t particle = gfxGameEmitter_Spawn(emitter, 0.0f);
            if (particle >= 0)
            {
                *gfxGameEmitter_UserWord(emitter->GetGroup(), uint32_t(particle)) = uint32_t(j);
                // The request is cleared only once a particle exists, so a failed spawn is tried
                // again on the next update while the projectile lives.
                system.slots[j] = 1;
                projectile.flags &= ~uint32_t(wsProjectileFlag_NeedsTracer);
            }
        }
        else if (!mine)
        {
            // The shot has ended or the slot now belongs to another class; the mark saves scanning
            // the particles for slots that had none.
            if (system.slots[j] == 1)
                KillParticlesOf(emitter, uint32_t(j));
            system.slots[j] = 0;
        }
    }
    const float s = timeScaleRatio > 0.0f ? timeScaleRatio : 1.0f;
    const slParticleGroup& group = emitter->GetGroup();
    for (uint32_t i = 0; i < group.GetCount(); ++i)
    {
        float* age = gfxGameEmitter_Age(group, i);
        if (!(*age < 1.0f))
            continue;
        const uint32_t j = *gfxGameEmitter_UserWord(group, i);
        // Catches particles that the slot marks no longer cover, for instance after
        // gfxTracers_ClearSlots.
        if (j >= uint32_t(wsProjectilePool_SlotCount) || !pool.IsActive(int32_t(j)))
        {
            *age = 1.0f;
            continue;
        }
        const wsProjectile& projectile = *pool.GetProjectile(int32_t(j));
        // Divides the time scale ratio out of the velocity: with a ratio of 0.5 k is 1.6, so a
        // projectile speed of 100 becomes 160. The position is set from the projectile on each
        // update, so no drift builds up.
        const float k = 0.8f / s;
        if (maVector3D* velocity = gfxGameEmitter_Velocity(group, i))
            *velocity = maVector3D(projectile.velocity.x * k, projectile.velocity.y * k, projectile.velocity.z * k);
        *gfxGameEmitter_Position(group, i) = projectile.position;
        // Held back so that the particle cannot reach age 1 before its projectile ends; 0.9 goes
        // back to 0.75.
        if (*age > gfxTracer_MaxFlyingAge)
            *age = gfxTracer_MaxFlyingAge;
    }
}

void gfxTracers_Update(float)
{
    const struct
    {
        int32_t tracerClass;
        int32_t slot;
    } setUps[] = {{gfxTracer_MachineGun, gfxLevelEffect_MgTracerFire},
                  {gfxTracer_AntiAircraft, gfxLevelEffect_AaTracerBurst},
                  {gfxTracer_AircraftCannon, gfxLevelEffect_CannonTracer}};
    for (const auto& setUp : setUps)
        if (slEffectID effect = gfxLevelEffect_Get(setUp.slot))
            gfxTracers_SetUp(s_systems[setUp.tracerClass], effect, setUp.tracerClass);
    wsWeaponSystem* weapons = wsWeaponSystem::GetInstance();
    wsProjectilePool* pool = weapons != nullptr ? weapons->GetProjectilePool() : nullptr;
    if (pool == nullptr)
        return;
    const coTimeManager* time = coTimeManager::GetInstance();
    // Stays 1 when the world scale is 0, which would otherwise be a division by zero; simulation
    // 0.5 over world 1 gives 0.5.
    float ratio = 1.0f;
    if (time != nullptr && time->GetCurrentScale(coTimeScale_World) > 0.0f)
        ratio = time->GetCurrentScale(coTimeScale_Simulation) / time->GetCurrentScale(coTimeScale_World);
    for (int32_t tracerClass : {gfxTracer_MachineGun, gfxTracer_AircraftCannon, gfxTracer_AntiAircraft})
        gfxTracers_UpdateSystem(s_systems[tracerClass], *pool, ratio);
}

void gfxTracers_Release()
{
    for (gfxTracerSystem& system : s_systems)
        ReleaseSystem(system);
}

void gfxTracers_Reset()
{
    gfxTracers_Release();
}

void gfxTracers_ClearSlots()
{
    // Only the marks go; particles still alive are not ended here.
    for (gfxTracerSystem& system : s_systems)
        for (uint8_t& slot : system.slots)
            slot = 0;
}
