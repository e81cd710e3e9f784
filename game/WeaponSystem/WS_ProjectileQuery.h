#pragma once
// Least form of the projectile pool as entities query it: which owners have active projectiles
// of which weapon. The pool's own code registers what flies; until then tests fill it.

#include <cstdint>

constexpr int32_t wsProjectilePool_Capacity = 608;

struct wsProjectileEntry
{
    bool active = false;
    int32_t ownerId = -1;
    // The weapon's name ("global/weapons").
    const char* weapon = nullptr;
};

// The pool's entries (wsProjectilePool_Capacity of them).
wsProjectileEntry* wsProjectilePool_GetEntries();
void wsProjectilePool_Clear();
// True when an active projectile of the owner exists; weapon null matches any weapon.
bool wsProjectilePool_HasActive(int32_t ownerId, const char* weapon);
