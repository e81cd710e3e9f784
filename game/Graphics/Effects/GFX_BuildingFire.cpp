/*
 * Keeps burning-building effects in a fixed array, where a fire's handle is the index of its slot.
 * Start claims the first free slot and tries to create the effect; the other calls check the
 * handle through Find. Stop and Release both end in EndEffect, which clears the slot at once, so
 * the same number can soon name a new fire and callers should drop a handle after ending it.
 */
#include "Graphics/Effects/GFX_BuildingFire.h"

#include <algorithm>

#include "Graphics/Effects/GFX_PreloadedEffects.h"
#include "Particles/GFX_ParticleEffectManager.h"

namespace
{
struct BuildingFire
{
    bool burning = false;
    int32_t size = -1;
    maVector3D position = maVector3D(0.0f, 0.0f, 0.0f);
    // Can be null while the slot burns, when the effect could not be created.
    slEffectInstance* instance = nullptr;
    // The effect system's generation when the effect started: once it changed the instance is gone.
    uint32_t generation = 0;
};

BuildingFire s_fires[gfxBuildingFire_PoolSize];

BuildingFire* Find(int32_t handle)
{
    // The range is tested before the array is read, so -1 is as harmless as the handle of a free
    // slot.
    if (handle < 0 || handle >= gfxBuildingFire_PoolSize || !s_fires[handle].burning)
        return nullptr;
    return &s_fires[handle];
}

// When the last schedule item of the effect closes.
float ScheduleEnd(slEffectID prototype)
{
    float end = 0.0f;
    if (prototype != nullptr)
        for (int32_t i = 0; i < prototype->GetSchedule().GetItemCount(); ++i)
        {
            const slEffectScheduleItem& item = prototype->GetSchedule().GetItem(i);
            // Items may overlap, so the latest end counts and not the last item's: 0 + 5 and 2 + 1
            // give 5.
            end = std::max(end, item.begin + item.lifetime);
        }
    return end;
}

// Lets go of the effect: it stops emitting (or ends now) and is no longer held.
void EndEffect(BuildingFire& fire, bool atOnce)
{
    gfxParticleEffectManager* effects = gfxParticleEffectManager::GetInstance();
    // After a generation change the pointer must not be touched; the slot is still cleared below.
    if (fire.instance != nullptr && effects != nullptr && fire.generation == slEffectSystem::GetGeneration())
    {
        fire.instance->StopEmitting();
        // Seeking past the schedule has to come before ReleaseEffect, while the instance is still
        // held.
        if (atOnce)
            fire.instance->SeekToTime(ScheduleEnd(fire.instance->GetPrototype()));
        effects->ReleaseEffect(&fire.instance);
    }
    fire = BuildingFire();
}
} // namespace

int32_t gfxBuildingFire_Start(const maVector3D& position, int32_t size)
{
    for (int32_t i = 0; i < gfxBuildingFire_PoolSize; ++i)
    {
        BuildingFire& fire = s_fires[i];
        if (fire.burning)
            continue;
        fire.burning = true;
        fire.size = size;
        fire.position = position;
        fire.instance = nullptr;
        fire.generation = slEffectSystem::GetGeneration();
        const slEffectID effect =
            gfxPreloadedEffect_Get(size == 4 ? gfxPreloadedEffect_FireLarge : gfxPreloadedEffect_FireSmall);
        gfxParticleEffectManager* effects = gfxParticleEffectManager::GetInstance();
        // The slot is claimed whether or not this succeeds: without an effect the caller still
        // gets a valid handle, and the fire counts as burning.
        if (effect != nullptr && effects != nullptr &&
            effects->CreateEffect(&fire.instance, effect, nullptr) != nullptr)
            fire.instance->SetPosition(position.x, position.y, position.z);
        return i;
    }
    return -1;
}

maVector3D gfxBuildingFire_GetPosition(int32_t handle)
{
    const BuildingFire* fire = Find(handle);
    return fire != nullptr ? fire->position : maVector3D(0.0f, 0.0f, 0.0f);
}

void gfxBuildingFire_Stop(int32_t handle)
{
    if (BuildingFire* fire = Find(handle))
        EndEffect(*fire, false);
}

void gfxBuildingFire_Release(int32_t handle)
{
    if (BuildingFire* fire = Find(handle))
        EndEffect(*fire, true);
}

bool gfxBuildingFire_IsBurning(int32_t handle)
{
    return Find(handle) != nullptr;
}

int32_t gfxBuildingFire_GetSize(int32_t handle)
{
    const BuildingFire* fire = Find(handle);
    return fire != nullptr ? fire->size : -1;
}

int32_t gfxBuildingFire_GetBurningCount()
{
    int32_t count = 0;
    for (const BuildingFire& fire : s_fires)
        count += fire.burning ? 1 : 0;
    return count;
}

void gfxBuildingFire_ReleaseAll()
{
    for (BuildingFire& fire : s_fires)
        if (fire.burning)
            EndEffect(fire, true);
}
