#pragma once
// Turret weapon groups: each turret fires through one group chosen by its weapon type (machine
// guns, cannon and jazz; flak; battle cannon), which turns the turret's wants-to-fire bit into
// bursts and pauses, the inaccuracy of each burst, the barrels' fire transforms and the shells'
// fuses. Flak gun entities fire through aiFlakLauncher. Main thread only.

#include <cstdint>

#include "AI/Combat/AI_WeaponGroup.h"
#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"

struct aiTurret;
class aiTurretProperties;
struct utlRandom;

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

private:
    void Aim();
    bool FireTransformOf(const aiEntity& entity, int32_t weapon, maMatrix4x4* barrel) const;

    aiTurret* m_turret = nullptr;
    int32_t m_turretIndex;
    float m_burstTimer = 0.0f;
    float m_missOffset = 0.0f;
    wsMachineGunWeaponSet m_weapons;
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
