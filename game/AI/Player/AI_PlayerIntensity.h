#pragma once
// The player's combat intensity (0 to 1, read by the sound side): each frame it steps towards a
// target made of the enemies present around the player, being attacked, attacking and recent
// deaths. The weights and windows are the database object "global/playerintensitycontrolsettings",
// which also keeps the running contributions; it is shared by the mission's player aircraft.

#include <cstdint>

#include "Database/DB_NamedObject.h"

class dbObjectType;
class aiEntity;

class aiPlayerIntensityControl : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    aiPlayerIntensityControl() = default;
    // The player aircraft detaches the control before it goes.
    ~aiPlayerIntensityControl() override {}

    // Listens to deaths (type 1) and to the local player's firing (types 11, 12). One control
    // listens at a time; Detach stops it.
    void Attach();
    void Detach();
    bool IsAttached() const;
    // Zeroes the running contributions and timers (respawn).
    void Reset();

    // The player was hit: aces and other aircraft among the attackers within PresenceDistance.
    void OnAttacked(int32_t aces, int32_t others);
    // A death: a friend's weighs DeathFriendly, an ace aircraft's DeathEnemySquadLeader, any
    // other DeathEnemy. Replaces the contribution.
    void OnDeath(bool friendly, bool aceAircraft);
    // The player fired or stopped: target 0 none, 1 an ordinary entity, 2 an ace aircraft.
    void OnAttack(int32_t targetKind);

    // Advances the windows by dt and returns the target for the enemies (aces among them)
    // within PresenceDistance.
    float Update(float timeStep, int32_t enemies, int32_t aces);
    // One frame's step of the intensity towards the target (up when below, otherwise down).
    float Step(float intensity, float target) const;

    // ---- Attributes ----
    float PresenceDistance = 10000.0f;
    float PresenceEnemy = 0.0f;
    float PresenceEnemySquadLeader = 0.0f;
    float PresencePlayerHealth = 0.0f;
    float AttackedByEnemy = 0.0f;
    float AttackedByEnemySquadLeader = 0.0f;
    float AttackingEnemy = 0.0f;
    float AttackingEnemySquadLeader = 0.0f;
    float DeathEnemy = 0.0f;
    float DeathEnemySquadLeader = 0.0f;
    float DeathFriendly = 0.0f;
    float TimeLastAttackedValid = 0.0f;
    float TimeLastAttackValid = 0.0f;
    float TimeLastDeathValid = 0.0f;
    float IntensityDecreasePerUpdate = 0.0f;
    float IntensityIncreasePerUpdate = 0.0f;

    // ---- Running values, never stored ----
    float presence = 0.0f;
    float death = 0.0f;
    float attacked = 0.0f;
    float attacking = 0.0f;
    float attackedTimer = 0.0f;
    float attackingTimer = 0.0f;
    float deathTimer = 0.0f;
};

// "global/playerintensitycontrolsettings", or null (warned): the player then keeps intensity 0.
aiPlayerIntensityControl* aiPlayerIntensityControl_Find();

// The local player's updates through the running entity manager: the attackers holding attack
// tokens on the player, the enemies near it and its current target.
void aiPlayerIntensity_OnPlayerAttacked(aiPlayerIntensityControl& control, const aiEntity& player);
float aiPlayerIntensity_UpdateForPlayer(aiPlayerIntensityControl& control, const aiEntity& player, float timeStep);
