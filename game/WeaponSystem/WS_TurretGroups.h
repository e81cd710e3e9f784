#pragma once
// Turret weapon groups: each turret fires through one group chosen by its weapon type (machine
// guns, cannon and jazz; flak; battle cannon), which turns the turret's wants-to-fire bit into
// bursts and pauses, the inaccuracy of each burst, the barrels' fire transforms and the shells'
// fuses, and the muzzle flashes at the barrels of vehicles and ships. Flak gun entities fire
// through aiFlakLauncher. Main thread only.

#include <cstdint>
#include <vector>

#include "AI/Combat/AI_WeaponGroup.h"
#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"
#include "SL_EffectPrototype.h"

struct aiTurret;
class aiTurretProperties;
struct utlRandom;
class slEffectInstance;
class slEffectEventHandler;

// Makes the weapon system build the turret groups and flak launchers (its group blocks). Done
// once at start-up, before any weapon system exists.
void wsTurretGroups_InstallBlocks();

// A shell weapon the battle-cannon and flak groups fire (one shell per reload).
class aiTurretShellWeapon
{
public:
    virtual ~aiTurretShellWeapon() {}
    virtual bool CanFire() const = 0;
    // Fire transform in the entity's frame and the fire point index (-1 none).
    virtual void SetFireTransform(const maMatrix4x4& transform, int32_t firePointIndex) = 0;
    // Fuse distance 3.4028235e38 for none.
    virtual void Fire(float fuseDistance) = 0;
    virtual void SetActive(bool active) = 0;
    // Flak: the three may-damage option bytes.
    virtual void SetOptions(const uint8_t options[3]) { (void)options; }
};

constexpr float aiTurretGroup_NoFuse = 3.4028235e38f;

// The handlers the turret groups give their flashes: sound events go to the sound handler and a
// "LoopPoint" event restarts the effect, so a flash loops until it is stopped.
slEffectEventHandler* aiTurretMachineGunGroup_MuzzleFlashHandler();
slEffectEventHandler* aiTurretFlakGroup_MuzzleFlashHandler();

// The muzzle flash of each barrel of a turret on a vehicle or ship: one held instance per barrel.
// Instances of an effect system emptied since they were made are never touched again.
class aiTurretBarrelFlashes
{
public:
    aiTurretBarrelFlashes() = default;
    ~aiTurretBarrelFlashes() { Release(); }
    aiTurretBarrelFlashes(const aiTurretBarrelFlashes&) = delete;
    aiTurretBarrelFlashes& operator=(const aiTurretBarrelFlashes&) = delete;

    // Restarts the barrel's flash, or creates it with the machine-gun flash handler when it has
    // none; either way it goes to the barrel's world transform. False when no flash plays (no
    // effect, no effect manager, no room).
    bool Start(int32_t barrel, slEffectID effect, const maMatrix4x4& world);
    void Move(int32_t barrel, const maMatrix4x4& world);
    // The barrel's flash stops emitting (its particles die out); it is kept for the next burst.
    void Stop(int32_t barrel);
    void StopAll();
    // Gives every held flash back to the effect manager.
    void Release();
    // The barrel's live flash, null without one.
    slEffectInstance* Get(int32_t barrel) const;

private:
    std::vector<slEffectInstance*> m_flashes;
    uint32_t m_generation = 0;
};
constexpr uint32_t aiTurretMachineGunGroup_Firing = 0x1;

// The miss offset of a burst: 0 with probability accuracy, else [1, 1.5) with a random sign.
float aiTurretGroup_DrawMissOffset(float accuracy, utlRandom* random);
// The convergence cone (degrees) of a barrel K degrees off the aim: 5 x q with q = 1 - engagement
// / 5, shrunk by (1 - (K - 5) / K) when K > 5.
float aiTurretGroup_ConeDegrees(float engagementTimer, float offAimDegrees);

class aiTurretMachineGunGroup : public aiWeaponGroup
{
public:
    aiTurretMachineGunGroup(const wsWeaponGroupProperties* properties, int32_t entity, int32_t turretIndex);
    ~aiTurretMachineGunGroup() override;

    void Initialise() override;
    void Update(float timeStep, float playerTimeStep) override;
    void StartFiring() override;
    void StopFiring() override;
    bool IsFiring() const override { return (m_flags & aiTurretMachineGunGroup_Firing) != 0; }
    int32_t GetAmmunition() const override { return 0x7fff; }
    bool RefreshActive() override;

    // Burst control alone (the aiming left out): what Update does first.
    void UpdateBursts(float dt, bool entityActive, bool limitedFlight);
    int32_t GetTurretIndex() const { return m_turretIndex; }
    float GetBurstTimer() const { return m_burstTimer; }
    float GetMissOffset() const { return m_missOffset; }
    aiTurret* GetCachedTurret() const { return m_turret; }
    // Tests and the weapon system's refresh: the turret the group serves.
    void SetCachedTurret(aiTurret* turret) { m_turret = turret; }
    const aiTurretBarrelFlashes& GetFlashes() const { return m_flashes; }

private:
    void Aim();
    bool FireTransformOf(const aiEntity& entity, int32_t weapon, maMatrix4x4* barrel) const;
    // Vehicles and ships: every barrel's flash restarted (or made) at its fire point, or stopped.
    void StartFlashes(const aiEntity& entity);
    void StopFlashes(const aiEntity* entity);

    aiTurret* m_turret = nullptr;
    int32_t m_turretIndex;
    float m_burstTimer = 0.0f;
    float m_missOffset = 0.0f;
    wsMachineGunWeaponSet m_weapons;
    aiTurretBarrelFlashes m_flashes;
};

class aiTurretBattleCannonGroup : public aiWeaponGroup
{
public:
    aiTurretBattleCannonGroup(const wsWeaponGroupProperties* properties, int32_t entity, int32_t turretIndex);
    void Initialise() override {}
    void Update(float timeStep, float playerTimeStep) override;
    void StartFiring() override {}
    void StopFiring() override {}
    bool IsFiring() const override { return false; }
    int32_t GetAmmunition() const override { return 0x7fff; }
    bool RefreshActive() override;

    void SetWeapon(aiTurretShellWeapon* weapon) { m_weapon = weapon; }
    // One step for a turret: fires when it wants to, the weapon is ready and the shot timer ran
    // out; the fire transform aims at the ground under the target's predicted position.
    void Step(float dt, aiTurret& turret, const aiTurretProperties& properties, const aiEntity* entity);
    int32_t GetShotCounter() const { return m_shotCounter; }
    float GetShotTimer() const { return m_shotTimer; }

private:
    aiTurretShellWeapon* m_weapon = nullptr;
    int32_t m_turretIndex;
    int32_t m_shotCounter = 0;
    float m_shotTimer = 0.0f;
};

enum aiTurretFlakState : int32_t
{
    aiTurretFlakState_Waiting = 0,
    aiTurretFlakState_Marker = 1,
    aiTurretFlakState_Burst = 2,
};

class aiTurretFlakGroup : public aiWeaponGroup
{
public:
    aiTurretFlakGroup(const wsWeaponGroupProperties* properties, int32_t entity, int32_t turretIndex);
    void Initialise() override {}
    void Update(float timeStep, float playerTimeStep) override;
    void StartFiring() override {}
    void StopFiring() override {}
    bool IsFiring() const override { return false; }
    int32_t GetAmmunition() const override { return 0x7fff; }
    bool RefreshActive() override;

    void SetWeapon(aiTurretShellWeapon* weapon) { m_weapon = weapon; }
    // One step of the waiting -> marker -> burst cycle; entityPosition and entityWorld place
    // the shells.
    void Step(float dt, const aiTurret& turret, const aiTurretProperties& properties, const maMatrix4x4& entityWorld,
              utlRandom* random);
    int32_t GetState() const { return m_state; }
    const maVector3D& GetBurstCentre() const { return m_burstCentre; }
    float GetMarkerTimer() const { return m_markerTimer; }

private:
    void FireShell(const maMatrix4x4& entityWorld, utlRandom* random);

    int32_t m_state = aiTurretFlakState_Waiting;
    aiTurretShellWeapon* m_weapon = nullptr;
    int32_t m_turretIndex;
    float m_pauseTimer = 0.0f;
    float m_burstTimer = 0.0f;
    maVector3D m_burstCentre = maVector3D(0.0f, 0.0f, 0.0f);
    float m_markerTimer = 0.0f;
};

class aiFlakLauncher : public aiWeaponGroup
{
public:
    aiFlakLauncher(const wsWeaponGroupProperties* properties, int32_t entity, int32_t role);
    void Initialise() override {}
    // Never called: the flak gun fires through StartFiring.
    void Update(float timeStep, float playerTimeStep) override;
    void StartFiring() override;
    void StopFiring() override { m_hold = 0; }
    bool IsFiring() const override { return m_hold != 0; }
    int32_t GetAmmunition() const override { return 0x7fff; }
    bool RefreshActive() override;

    void SetWeapon(aiTurretShellWeapon* weapon) { m_weapon = weapon; }
    void SetHold(bool hold) { m_hold = hold ? 1 : 0; }
    void SetOption(int32_t option, bool value) { m_options[option] = value ? 1 : 0; }
    // The flak gun's aim point (the fuse reaches it).
    void SetAimPoint(const maVector3D& point) { m_aimPoint = point; }

private:
    uint8_t m_hold = 0;
    uint8_t m_options[3] = {1, 1, 1};
    aiTurretShellWeapon* m_weapon = nullptr;
    maVector3D m_aimPoint = maVector3D(0.0f, 0.0f, 0.0f);
};
