#pragma once
// The damage record of every hit (event type 0) and the dying record (event type 1). Both are
// plain fixed-size values of consecutive 32-bit fields: they are copied by value into events,
// job pipes and network messages.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Maths/MA_Vector.h"

// Kinds of damage in evEvent_DamageEffect::m_flags.
constexpr uint32_t evDamageFlag_AceKill = 0x001;
constexpr uint32_t evDamageFlag_Collision = 0x002;
constexpr uint32_t evDamageFlag_Ground = 0x004;        // always with Collision
constexpr uint32_t evDamageFlag_Water = 0x008;         // always with Collision
constexpr uint32_t evDamageFlag_Multiplied = 0x020;    // projectile with a multiplier above 1
constexpr uint32_t evDamageFlag_DiveBomb = 0x040;
constexpr uint32_t evDamageFlag_FromNetwork = 0x080;
constexpr uint32_t evDamageFlag_ProjectileAceKill = 0x100;  // always with AceKill
constexpr uint32_t evDamageFlags_Mask = 0x1ff;
// Collision damage as the collision runtime deals it.
constexpr uint32_t evDamageFlags_EntityContact = evDamageFlag_Collision;
constexpr uint32_t evDamageFlags_GroundImpact = evDamageFlag_Collision | evDamageFlag_Ground;
constexpr uint32_t evDamageFlags_WaterImpact = evDamageFlag_Collision | evDamageFlag_Water;

constexpr int32_t evDamage_PairCount = 8;

struct evEvent_DamageEffect
{
public:
    // A cleared record.
    evEvent_DamageEffect() { Clear(); }
    // No impact point or direction, every pair empty, flags and weapon type 0.
    evEvent_DamageEffect(int32_t source, int32_t target, float amount);
    // The first pair is (firstHitLocation, firstDamage), the other seven empty.
    evEvent_DamageEffect(int32_t source, int32_t target, float amount, float firstDamage,
                         const maVector3D& impactPoint, const maVector3D& direction, int32_t firstHitLocation,
                         uint32_t flags, int32_t weaponType);

    // Source and target -1, amount 0, vectors zero, every pair (-1, 0), flags and weapon type 0.
    void Clear();
    // Every pair (-1, 0).
    void ClearPairs();

    // A contact between two entities carries exactly the collision bit.
    bool IsEntityContact() const { return m_flags == evDamageFlags_EntityContact; }
    bool IsCollision() const { return (m_flags & evDamageFlag_Collision) != 0; }
    bool IsAceKill() const { return (m_flags & evDamageFlag_AceKill) != 0; }
    // Pairs whose damage is above 0 count; consumers skip the others.
    int32_t CountDamagedPairs() const;

    int32_t m_source;
    int32_t m_target;
    float m_amount;
    maVector3D m_localSpaceImpactPoint;
    maVector3D m_direction;
    int32_t m_hitLocations[evDamage_PairCount];
    float m_hitLocationDamages[evDamage_PairCount];
    uint32_t m_flags;
    int32_t m_weaponType;
};

static_assert(std::is_standard_layout_v<evEvent_DamageEffect> && std::is_trivially_copyable_v<evEvent_DamageEffect>);
static_assert(sizeof(evEvent_DamageEffect) == 27 * 4, "the damage record is 27 32-bit values");
static_assert(offsetof(evEvent_DamageEffect, m_localSpaceImpactPoint) == 3 * 4 &&
              offsetof(evEvent_DamageEffect, m_direction) == 6 * 4 &&
              offsetof(evEvent_DamageEffect, m_hitLocations) == 9 * 4 &&
              offsetof(evEvent_DamageEffect, m_hitLocationDamages) == 17 * 4 &&
              offsetof(evEvent_DamageEffect, m_flags) == 25 * 4 && offsetof(evEvent_DamageEffect, m_weaponType) == 26 * 4);

struct evEvent_EntityDying
{
public:
    // Target -1, team 0, death type 0, a cleared fatal damage, experience -1, time 0.
    evEvent_EntityDying();
    // Time 0: the authority stamps it when the entity begins dying.
    evEvent_EntityDying(int32_t target, int32_t targetTeam, int32_t deathTypeIndex,
                        const evEvent_DamageEffect& fatalDamage, int32_t experience);

    int32_t m_target;
    int32_t m_targetTeam;
    // Negative values are the aircraft's special deaths.
    int32_t m_deathTypeIndex;
    evEvent_DamageEffect m_fatalDamage;
    // "ExpLevel" of the entity's logic properties; -1 without, or when it came from the network.
    int32_t m_experience;
    // Network time at which the authority began the dying.
    float m_time;
};

static_assert(std::is_standard_layout_v<evEvent_EntityDying> && std::is_trivially_copyable_v<evEvent_EntityDying>);
static_assert(sizeof(evEvent_EntityDying) == 32 * 4, "the dying record is 32 32-bit values");
static_assert(offsetof(evEvent_EntityDying, m_fatalDamage) == 3 * 4 &&
              offsetof(evEvent_EntityDying, m_experience) == 30 * 4 && offsetof(evEvent_EntityDying, m_time) == 31 * 4);

// What a receiver of a dying message acts on: experience -1, a death type below 1 becomes 0.
void evEvent_EntityDying_PrepareReceived(evEvent_EntityDying& dying);
