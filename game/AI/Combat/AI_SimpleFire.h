#pragma once
// Fire decisions of computer-controlled aircraft. They do not aim: they fly so that the target
// passes through a fixed cone ahead of the nose and request fire while it does, by setting bit
// 0x10 (primary) or 0x20 (secondary) in the Controls' controlFlags. Bombs and torpedoes are
// released when the predicted impact point falls close enough to the target.

#include <cstdint>

#include "AI/Flight/AI_PhysicsRecord.h"
#include "Maths/MA_Vector.h"

struct wsWeaponSpecResult;

// Weapon types of the weapon-state answer as the fire decisions read them.
enum aiFireWeaponType : int32_t
{
    aiFireWeaponType_MachineGun = 1,
    aiFireWeaponType_Cannon = 2,
    aiFireWeaponType_Rocket = 3,
    aiFireWeaponType_Bomb = 4,
    aiFireWeaponType_Torpedo = 7,  // released like a bomb, predicted with a quarter of the velocity
    aiFireWeaponType_Jazz = 9,
};

// Controls bit: on target, holding fire until the burst delay has run.
constexpr uint32_t aiControlFlag_OnTargetHolding = 0x40;

// Built on the caller's stack for one decision.
struct aiAimCone
{
    float cosine;                       // cosine of the half angle
    float range;                        // maximum distance
    float reserved = 0.0f;
    uint8_t alwaysPass = 0;             // bomb test: skip the overflight check
    float* missRecord = nullptr;        // bomb test: best squared miss so far (may be null)
    const wsWeaponSpecResult* weaponState = nullptr; // the group's weapon-state answer (may be null)
    float burstLength = 0.0f;           // seconds of fire per burst
    float coolDown = 0.0f;              // seconds between bursts
    float burstDelay = 0.0f;            // seconds on target before the first shot
};

// Largest release tolerance (metres) the bomb test accepts; doubled for the test.
constexpr float aiFire_MaxReleaseTolerance = 25.0f;
// Gravity of a release without a weapon state.
constexpr float aiFire_DefaultGravity = 9.8f;

// Flag 16 (primary): the cone test. Flag 32 (secondary): by the weapon type: 1, 2, 3 or 9 the
// cone test, 4 or 7 the release test, others false; no weapon state: the release test. Any
// other flag logs "Invalid aiEffectControlFlag %d passed to aiSimple_FireWeapon()" and gives
// false. When it fires it ORs the flag into controlFlags.
bool aiSimple_FireWeapon(const aiPhysics& physics, int32_t flag, const maVector3D& target, const aiAimCone& cone,
                         aiControls& controls);
// Distance not above the range and nose . unit direction above the cosine.
bool aiFire_ConeTest(const aiAimCone& cone, const aiPhysics& physics, const maVector3D& target);
// True at the release moment over the target; keeps the best miss in the cone's miss record.
// No release when gravity is not positive or the aircraft is not above the point.
bool aiFire_BombRelease(const aiPhysics& physics, const maVector3D& target, const aiAimCone& cone);

// The entities of small constants 41 (holds its fire once the delay has run) and 42 (on target
// its delay is raised to at least burst delay - 0.15); -1 without a table.
struct aiFireConstants
{
    int32_t holdFireEntity = -1;
    int32_t quickDelayEntity = -1;
};
aiFireConstants aiFireConstants_FromTable(const uint32_t* constants);

// Burst timing of the guns: burstTimer counts up while firing and is negative while cooling;
// delayTimer counts the time on target before the first shot. True when it fired (bit 0x10).
bool aiFire_Burst(const aiPhysics& physics, const maVector3D& target, const aiAimCone& cone, aiControls& controls,
                  float& burstTimer, float& delayTimer, float dt, const aiFireConstants& constants);
// A salvo of the secondary weapons: on target bit 0x20 and the timer becomes -coolDown + dt;
// off target the timer is reset to dt. True when it fired.
bool aiFire_Salvo(const aiPhysics& physics, const maVector3D& target, const aiAimCone& cone, aiControls& controls,
                  float& burstTimer, float dt);

// Firing window of rocket and torpedo runs.
struct aiFireWindow
{
    float minHeight;           // height of the attacker above the target
    float maxHeight;
    float minSpeed;
    float maxSpeed;
    float range;               // the window lies between 0.4 and 0.8 of it
};
// True (and bit 0x20 set) when the height difference, the attacker's speed and the distance lie
// inside the window.
bool aiFire_Window(const aiPhysics& attacker, const maVector3D& target, const aiFireWindow& window,
                   aiControls& controls);
