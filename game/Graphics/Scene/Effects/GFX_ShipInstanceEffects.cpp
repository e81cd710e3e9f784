/*
 * Lets ship instances create and steer particle effects through a table of function pointers,
 * knowing each effect only by an integer id. An id is an index into s_held: Create hands it out,
 * the other hooks look it up, and Release frees it for reuse. Removal takes the hooks away,
 * releases what is left and empties the list, so ids from before it must not be used afterwards.
 */
#include "Graphics/Scene/Effects/GFX_ShipInstanceEffects.h"

#include <cstring>
#include <vector>

#include "Graphics/Scene/Effects/GFX_LevelEffectIds.h"
#include "Graphics/Scene/Swarms/GFX_SwarmShipEffectHooks.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "SL_EffectInstance.h"

namespace
{
// Held effects by id; a released id's entry is null and taken again first.
std::vector<slEffectInstance*> s_held;

// The ship group's slot of the name first (the ship's own "deadstatesmokesmall"), then any slot.
slEffectID FindLevelEffect(const char* name)
{
    // A slot counts only if its effect is loaded, so "deadstatesmokesmall" gives slot 72 when that
    // is filled and otherwise falls back to slot 9. Names are compared with case, and with the
    // snow flag off, so the strafe slot answers to its table name on snow levels too.
    for (int32_t slot = gfxLevelEffect_ShipWakeIdle; slot <= gfxLevelEffect_OilSlickSmall; ++slot)
        if (std::strcmp(gfxLevelEffect_GetName(slot, false), name) == 0 && gfxLevelEffect_Get(slot) != nullptr)
            return gfxLevelEffect_Get(slot);
    for (int32_t slot = 0; slot < gfxLevelEffect_Count; ++slot)
        if (std::strcmp(gfxLevelEffect_GetName(slot, false), name) == 0 && gfxLevelEffect_Get(slot) != nullptr)
            return gfxLevelEffect_Get(slot);
    return nullptr;
}

// The bounds check the hooks rely on: the -1 of a failed Create, or a released id, gives null and
// the call does nothing.
slEffectInstance* Held(int32_t effect)
{
    return effect >= 0 && size_t(effect) < s_held.size() ? s_held[size_t(effect)] : nullptr;
}

int32_t Create(const char* name, const maMatrix4x4& world, const maVector3D& offset)
{
    gfxParticleEffectManager* manager = gfxParticleEffectManager::GetInstance();
    const slEffectID prototype = name != nullptr ? FindLevelEffect(name) : nullptr;
    if (manager == nullptr || prototype == nullptr)
        return -1;
    slEffectInstance* instance = nullptr;
    manager->CreateEffect(&instance, prototype, nullptr);
    if (instance == nullptr)
        return -1;
    // The offset goes into the local transform, so Place can later pass just the ship's world
    // matrix.
    maMatrix4x4 local = maMatrix4x4_Identity;
    local.m[3][0] = offset.x;
    local.m[3][1] = offset.y;
    local.m[3][2] = offset.z;
    instance->SetLocalTransform(local);
    instance->SetTransform(world);
    // Takes the lowest free id: with ids 0 and 2 held, the next effect gets 1 and the one after it
    // 3.
    for (size_t id = 0; id < s_held.size(); ++id)
        if (s_held[id] == nullptr)
        {
            s_held[id] = instance;
            return int32_t(id);
        }
    s_held.push_back(instance);
    return int32_t(s_held.size() - 1);
}

void Place(int32_t effect, const maMatrix4x4& world)
{
    if (slEffectInstance* instance = Held(effect))
        instance->SetTransform(world);
}

// False for an id that is not held, so a failed Create never reads as finished.
bool Finished(int32_t effect)
{
    const slEffectInstance* instance = Held(effect);
    return instance != nullptr && instance->IsFinished();
}

void Restart(int32_t effect)
{
    if (slEffectInstance* instance = Held(effect))
        instance->Restart();
}

void Release(int32_t effect)
{
    slEffectInstance* instance = Held(effect);
    if (instance == nullptr)
        return;
    // The entry is cleared before the instance is handed back, so a second release of the same id
    // does nothing.
    s_held[size_t(effect)] = nullptr;
    instance->StopEmitting();
    if (gfxParticleEffectManager* manager = gfxParticleEffectManager::GetInstance())
        manager->ReleaseEffect(&instance);
}

// Filled by position, so the order must match the members of gfxSwarmShipEffectHooks.
const gfxSwarmShipEffectHooks k_hooks = {&Create, &Place, &Finished, &Restart, &Release};
}  // namespace

void gfxShipInstanceEffects_Install()
{
    gfxSwarmShip_SetEffectHooks(&k_hooks);
}

// The hooks go first, so that no ship can create an effect while the list is being emptied.
void gfxShipInstanceEffects_Remove()
{
    gfxSwarmShip_SetEffectHooks(nullptr);
    for (size_t id = 0; id < s_held.size(); ++id)
        Release(int32_t(id));
    // Swapping with an empty vector also frees the storage, which clear would keep.
    std::vector<slEffectInstance*>().swap(s_held);
}

slEffectInstance* gfxShipInstanceEffects_Get(int32_t effect)
{
    return Held(effect);
}

int32_t gfxShipInstanceEffects_Count()
{
    int32_t count = 0;
    // Released entries stay in the list as null, so its size can be larger than this count.
    for (const slEffectInstance* instance : s_held)
        count += instance != nullptr ? 1 : 0;
    return count;
}
