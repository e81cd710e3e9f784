/*
 * Holds one global table that callers fill through the returned pointer and that owner queries
 * scan linearly.
 */
#include "WeaponSystem/WS_ProjectileQuery.h"

#include <cstring>

namespace
{
wsProjectileEntry g_pool[wsProjectilePool_Capacity];
} // namespace

wsProjectileEntry* wsProjectilePool_GetEntries()
{
    return g_pool;
}

void wsProjectilePool_Clear()
{
    for (wsProjectileEntry& entry : g_pool)
        entry = wsProjectileEntry();
}

bool wsProjectilePool_HasActive(int32_t ownerId, const char* weapon)
{
    for (const wsProjectileEntry& entry : g_pool)
    {
        if (!entry.active || entry.ownerId != ownerId)
            continue;
        // Names compare by text, not address; an unnamed entry matches only a null weapon.
        if (weapon == nullptr || (entry.weapon != nullptr && std::strcmp(entry.weapon, weapon) == 0))
            return true;
    }
    return false;
}
