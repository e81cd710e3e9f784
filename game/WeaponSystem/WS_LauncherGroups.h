#pragma once
// An aircraft's secondary groups of bombs, torpedoes and flares (aiBombLauncher) and of rockets
// (aiRocketLauncher): one launcher weapon per weapon point; the launcher picks the loaded point
// that fires next, aims rockets, spaces drops and shots, runs the recharge of spent points,
// tells the mission when the aircraft is out of ammunition and draws what still hangs under it.

#include <cstdint>
#include <vector>

#include "AI/Combat/AI_WeaponGroup.h"

class aiEntity;
class wsLauncherWeapon;
class wsBombLauncherWeapon;
class wsRocketLauncherWeapon;
struct wsWeaponSpec;

// Launcher flags shared by both kinds.
constexpr uint32_t aiLauncher_Firing = 0x1;
constexpr uint32_t aiLauncher_PlayerCarrier = 0x2;
constexpr uint32_t aiLauncher_NetworkGame = 0x4;
constexpr uint32_t aiLauncher_ShowsWeapons = 0x8;
// Bomb launcher flags.
constexpr uint32_t aiBombLauncher_DrawnCloseUpOnly = 0x10;
constexpr uint32_t aiBombLauncher_Bomber = 0x20;
constexpr uint32_t aiBombLauncher_DiveBomber = 0x40;
constexpr uint32_t aiBombLauncher_FighterBomber = 0x80;
constexpr uint32_t aiBombLauncher_Fighter = 0x100;
constexpr uint32_t aiBombLauncher_AlwaysRenderAttached = 0x200;
// Rocket launcher flags.
constexpr uint32_t aiRocketLauncher_Bomber = 0x10;
constexpr uint32_t aiRocketLauncher_FighterBomber = 0x20;

// The fuse the launchers fire with: none.
constexpr float aiLauncher_UnlimitedFuse = 3.4028235e38f;

// Seconds a spent charge takes to come back (network modifier 11, difficulty, the
// unlimited-secondary-ammunition cheat).
float aiLauncher_GetRechargeTime(const wsWeaponSpec* spec, const aiEntity* carrier);

// Called with the carrier's entity id whenever a launcher runs out, after the mission has been
// told (tests listen here); null for none.
void aiLauncher_SetOutOfAmmoListener(void (*listener)(int32_t entityId));

// What both launchers keep beside the base fields.
class aiLauncherGroup : public aiWeaponGroup
{
public:
    aiLauncherGroup() = default;
    aiLauncherGroup(const wsWeaponGroupProperties* properties, int32_t entity, int32_t role);

    bool IsFiring() const override { return (m_flags & aiLauncher_Firing) != 0; }
    int32_t GetAmmunition() const override { return m_ammunition; }
    void SetDropPayload(int32_t value) override { m_dropPayload = value; }
    int32_t GetDropPayload() const override { return m_dropPayload; }
    bool RefreshActive() override;

    // Sets the fixed interval, then starts firing; a launcher not yet firing returns to its rate
    // of fire after the first gap.
    void StartFiringWithInterval(float interval);

    float GetShotTimer() const { return m_shotTimer; }
    float GetFixedInterval() const { return m_fixedInterval; }
    int32_t GetWeaponCount() const { return int32_t(m_handles.size()); }
    wsLauncherWeapon* GetLauncherWeapon(int32_t point) const;
    int32_t GetWeaponHandle(int32_t point) const { return m_handles[size_t(point)]; }

protected:
    // The weapons ready to fire with charges left whose fire point the carrier has (a Flare
    // weapon whatever its point when flaresExempt).
    void CollectCandidates(int32_t category, bool flaresExempt, std::vector<int32_t>* out) const;
    void RecountAmmunition();
    void SetWeaponFlags();
    // Refill every weapon; an attached model for each intact point of the category.
    void ReloadWeapons(int32_t category);
    void ReportOutOfAmmunition() const;
    // Step time for this carrier (the player's step for the player's launcher).
    float StepFor(float timeStep, float playerTimeStep) const;
    // The weapon kind's activity byte in the weapon system.
    virtual void SetWeaponsActive(bool active) = 0;

    int32_t m_ammunition = 0;
    float m_shotTimer = 0.0f;
    float m_fixedInterval = -1.0f;
    int32_t m_dropPayload = -1;
    std::vector<wsLauncherWeapon*> m_weapons;
    std::vector<int32_t> m_handles;
};

class aiBombLauncher : public aiLauncherGroup
{
public:
    aiBombLauncher() = default;
    // Registers one bomb weapon per point and sets the flags from the carrier.
    aiBombLauncher(const wsWeaponGroupProperties* properties, int32_t entity, int32_t role);

    void Initialise() override;
    void Update(float timeStep, float playerTimeStep) override;
    void StartFiring() override;
    void StopFiring() override;
    bool Reload() override;

    // One drop of a ready, loaded point chosen at random; false when none is loaded.
    bool Drop();
    // The bombs still hanging under the aircraft (each frame for an active launcher).
    void UpdateAttachedModels();
    // Whether a loaded bomb's point lies inside the box (min, max) given in the frame of matrix.
    bool AnyAttachedWeaponInside(const maVector3D& boxMin, const maVector3D& boxMax, const maMatrix4x4& matrix) const;

protected:
    void SetWeaponsActive(bool active) override;
};

class aiRocketLauncher : public aiLauncherGroup
{
public:
    aiRocketLauncher() = default;
    // Registers one rocket weapon per point and sets the flags from the carrier.
    aiRocketLauncher(const wsWeaponGroupProperties* properties, int32_t entity, int32_t role);

    void Initialise() override;
    void Update(float timeStep, float playerTimeStep) override;
    void StartFiring() override;
    void StopFiring() override;
    bool Reload() override;

    // One rocket from the last loaded point, extra going into the firing event; false when none.
    bool Fire(int32_t extra);
    void UpdateAttachedModels();
    bool AnyAttachedWeaponInside(const maVector3D& boxMin, const maVector3D& boxMax, const maMatrix4x4& matrix) const;
    float GetQueueTimer() const { return m_queueTimer; }

protected:
    void SetWeaponsActive(bool active) override;

private:
    float m_queueTimer = 0.0f;
};
