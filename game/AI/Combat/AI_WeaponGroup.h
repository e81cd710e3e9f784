#pragma once
// Weapon groups: one load-out group bound to the entity that carries it, owning the run-time
// weapons made for its points, aiming them each frame and raising the firing events. The
// machine-gun group carries the player's guns and every computer-controlled gunner.

#include <cstdint>
#include <vector>

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"
#include "WeaponSystem/WS_WeaponTypes.h"

class aiEntity;
class wsMachineGunWeapon;
class wsWeaponGroupProperties;
struct wsWeaponSpec;
struct wsWeaponSpecResult;

// Fire-point categories of the carriers' models.
enum aiWeaponPointCategory : int32_t
{
    aiWeaponPointCategory_Gun = 0,
    aiWeaponPointCategory_Cannon = 1,
    aiWeaponPointCategory_Bomb = 2,
    aiWeaponPointCategory_Rocket = 3,
    aiWeaponPointCategory_Turret = 4,
    aiWeaponPointCategory_Flare = 5,
    aiWeaponPointCategory_Torpedo = 6,
    aiWeaponPointCategory_Jazz = 7,
};
aiWeaponPointCategory aiWeaponGroup_CategoryOf(int32_t weaponType);

// Flags bytes of the firing events.
constexpr uint8_t aiFiringEvent_MachineGun = 1;
constexpr uint8_t aiFiringEvent_Turret = 2;
constexpr uint8_t aiFiringEvent_Shot = 4;
constexpr uint8_t aiFiringEvent_OutOfFire = 8;
constexpr uint8_t aiFiringEvent_Overheating = 16;

class aiWeaponGroup
{
public:
    aiWeaponGroup();
    aiWeaponGroup(const wsWeaponGroupProperties* properties, int32_t entity, int32_t role);
    virtual ~aiWeaponGroup();

    virtual void Initialise() = 0;
    virtual void Update(float timeStep, float playerTimeStep) = 0;
    virtual void StartFiring() = 0;
    virtual void StopFiring() = 0;
    virtual bool IsFiring() const = 0;
    virtual int32_t GetAmmunition() const = 0;
    virtual void SetDropPayload(int32_t) {}
    virtual int32_t GetDropPayload() const { return -1; }
    virtual bool Reload() { return false; }
    virtual void SetFiringBlocked(bool) {}
    // Whether the group takes part this frame; writes its weapons' active bytes.
    virtual bool RefreshActive() = 0;

    const wsWeaponSpec* GetWeaponSpec(int32_t point) const;
    int32_t GetWeaponType(int32_t point) const;
    int32_t GetFirePointIndex(int32_t point) const;
    // False (after a rate-limited error) when the point's fire point is beyond the model's.
    bool ComputeFireTransform(const aiEntity& entity, int32_t point, const maVector3D& aim, maMatrix4x4* out,
                              float coneDegrees = DefaultConeDegrees) const;
    maVector3D ApplySpread(const maVector3D& aim) const;
    void AimAtPoint(maVector3D* out, const maVector3D& shooter, const maVector3D& target, bool spread) const;
    static void BuildWeaponSpecResult(const aiWeaponGroup& group, wsWeaponSpecResult* out);

    const wsWeaponGroupProperties* GetProperties() const { return m_properties; }
    int32_t GetEntityId() const { return m_entity; }
    int32_t GetRole() const { return m_role; }
    uint32_t GetFlags() const { return m_flags; }
    bool IsConstructed() const { return m_constructed != 0; }

    // Cone (degrees) of the auto-aim when the carrier has no logic properties naming one.
    static constexpr float DefaultConeDegrees = 10.0f;

protected:
    // Carrier exists, is active and neither dying nor dead.
    bool CarrierIsLive() const;

    const wsWeaponGroupProperties* m_properties;
    int32_t m_entity;
    int32_t m_role;
    uint8_t m_constructed;
    uint32_t m_flags;
};

// Direction d limited to a cone about forward (degrees); clamp false returns forward itself.
maVector3D aiWeaponGroup_ClampToCone(const maVector3D& d, const maVector3D& forward, float coneDegrees, bool clamp);

// The machine-gun weapons of a group, by registration handle and resolved.
class wsMachineGunWeaponSet
{
public:
    void Create(const wsWeaponGroupProperties& properties, bool player, int32_t entity, int32_t role);
    void Resolve();
    void StartFiring();
    void StartFiring(int32_t weapon, float fraction);
    void StopFiring();
    void StopFiring(int32_t weapon);
    void SetActive(bool active);
    void SetForcedRateOfFire(float rate);
    void SetFireTransform(int32_t weapon, const maMatrix4x4& transform, int32_t firePointIndex);
    int32_t GetCount() const { return int32_t(m_handles.size()); }
    wsMachineGunWeapon* GetWeapon(int32_t i) const { return m_weapons[size_t(i)]; }
    void Release();

private:
    std::vector<int32_t> m_handles;
    std::vector<wsMachineGunWeapon*> m_weapons;
};

// Machine-gun group flags.
constexpr uint32_t aiMachineGunGroup_Firing = 0x1;
constexpr uint32_t aiMachineGunGroup_Blocked = 0x2;
constexpr uint32_t aiMachineGunGroup_OverheatEvents = 0x4;
constexpr uint32_t aiMachineGunGroup_ForcedRate = 0x8;

class aiMachineGunGroup : public aiWeaponGroup
{
public:
    aiMachineGunGroup() = default;
    aiMachineGunGroup(const wsWeaponGroupProperties* properties, int32_t entity, int32_t role);
    ~aiMachineGunGroup() override;

    void Initialise() override;
    void Update(float timeStep, float playerTimeStep) override;
    void StartFiring() override;
    void StopFiring() override;
    bool IsFiring() const override { return (m_flags & aiMachineGunGroup_Firing) != 0; }
    int32_t GetAmmunition() const override { return 0x7fff; }
    void SetFiringBlocked(bool blocked) override;
    bool RefreshActive() override;

    const wsMachineGunWeaponSet& GetWeapons() const { return m_weapons; }
    int32_t GetLastCrosshairTarget() const { return m_lastCrosshairTarget; }
    float GetCrosshairDwell() const { return m_crosshairDwell; }

private:
    wsMachineGunWeaponSet m_weapons;
    int32_t m_lastCrosshairTarget = -1;
    float m_crosshairDwell = 0.0f;
};
