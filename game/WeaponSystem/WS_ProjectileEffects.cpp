/*
 * Starts particle effects by name and keeps a list of those that follow a projectile, keyed by
 * slot. The list holds its effects through useCount: adding an entry raises the count, and
 * removing it or clearing the list lowers it again through wsEffect_Release. Apart from the list,
 * a table shared by the whole program counts how often each name was asked for.
 */
#include "WeaponSystem/WS_ProjectileEffects.h"

#include <map>
#include <string>

#include "Particles/GFX_ParticleEffectManager.h"
#include "SL_Effects.h"

namespace
{
// The table is built on first use, so it exists however early a caller asks for it.
std::map<std::string, uint32_t>& StartCounts()
{
    static std::map<std::string, uint32_t> counts;
    return counts;
}
} // namespace

wsProjectileEffectList::wsProjectileEffectList()
{
    // Room for 64 entries without reallocation; it is not a limit.
    m_entries.reserve(64);
}

wsProjectileEffectList::~wsProjectileEffectList()
{
    ReleaseAll();
}

int32_t wsProjectileEffectList::Find(int32_t slot) const
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].slot == slot)
            return int32_t(i);
    return -1;
}

slEffectInstance* wsProjectileEffectList::GetEffect(int32_t slot) const
{
    const int32_t i = Find(slot);
    return i >= 0 ? m_entries[size_t(i)].effect : nullptr;
}

void wsProjectileEffectList::MoveTo(int32_t slot, const maVector3D& position)
{
    if (slEffectInstance* effect = GetEffect(slot))
        effect->SetPosition(position.x, position.y, position.z);
}

void wsProjectileEffectList::Add(slEffectInstance* effect, int32_t slot)
{
    // A second effect for the same slot is ignored and its count left alone, so the caller still
    // has to deal with it.
    if (Has(slot))
        return;
    if (effect != nullptr)
        ++effect->useCount;
    m_entries.push_back({effect, slot});
}

void wsProjectileEffectList::Remove(int32_t slot)
{
    const int32_t i = Find(slot);
    if (i < 0)
        return;
    if (slEffectInstance* effect = m_entries[size_t(i)].effect)
    {
        effect->StopEmitting();
        wsEffect_Release(effect);
    }
    // Erasing shifts the later entries, so an index from Find is stale after this call.
    m_entries.erase(m_entries.begin() + i);
}

void wsProjectileEffectList::ReleaseAll()
{
    // Unlike Remove, this does not tell the effects to stop emitting.
    for (const Entry& entry : m_entries)
        wsEffect_Release(entry.effect);
    m_entries.clear();
}

slEffectInstance* wsEffect_Start(const char* name, const maVector3D& position, slEffectEventHandler* handler)
{
    if (name == nullptr)
        return nullptr;
    // Counted before the manager and the name are looked up, so requests that create nothing are
    // included.
    ++StartCounts()[name];
    gfxParticleEffectManager* manager = gfxParticleEffectManager::GetInstance();
    if (manager == nullptr)
        return nullptr;
    const slEffectID prototype = gfxParticleEffectManager_GetEffect(name, true);
    if (prototype == nullptr)
        return nullptr;
    slEffectInstance* effect = nullptr;
    manager->CreateEffect(&effect, prototype, handler);
    if (effect != nullptr)
        effect->SetPosition(position.x, position.y, position.z);
    return effect;
}

void wsEffect_Release(slEffectInstance* effect)
{
    // The effect plays on by itself; only the hold goes.
    if (effect != nullptr && effect->useCount > 0)
        --effect->useCount;
}

uint32_t wsEffect_GetStartCount(const char* name)
{
    // Uses find rather than the index operator, so asking about a name does not add it to the
    // table.
    const auto found = StartCounts().find(name != nullptr ? name : "");
    return found != StartCounts().end() ? found->second : 0;
}

void wsEffect_ResetStartCounts()
{
    StartCounts().clear();
}
