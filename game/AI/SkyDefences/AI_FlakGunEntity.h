#pragma once
// An anti-aircraft gun of a mission: one flak weapon with one weapon point, aimed by its battery.

#include <cstdint>
#include <memory>

#include "AI/World/AI_Entity.h"

class wsWeaponGroup;
class wsWeaponGroupProperties;

class aiFlakGunEntity : public aiEntity
{
public:
    // Its database type, registered under the class's name.
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    // Light speed: flak shells are treated as arriving at once.
    static constexpr float kProjectileSpeed = 299792450.0f;

    aiFlakGunEntity();
    ~aiFlakGunEntity() override;

    // Makes the flak group of the swarm type's first weapon point (fatal without one, or when
    // its weapon is no flak).
    void CreateComponents(aiEntityComponents& table) override;
    void DestroyComponents() override;
    aiUnitType GetUnitType() const override { return aiUnitType_FlakGun; }
    // The flak group object from its handle.
    void BindWeaponGroups() override;
    wsWeaponGroup* GetSelectedWeaponGroup() const override { return m_weaponGroup; }
    // Exactly one point: the barrel.
    int32_t GetWeaponPointCount(int32_t) const override { return 1; }
    maMatrix4x4 GetWeaponPointTransform(int32_t group, int32_t point) const override;
    void AllocateModelInstance() override;
    void DeallocateModelInstance() override;
    void CloneFromPrototype(aiEntity& prototype) override;
    // A flak gun only gives back its model instance on death.
    void OnDead(const aiEntityId& dead) override;

    // Turns the two aim angles towards the target point, each by at most timeStep x pi/4.
    void AimAt(float timeStep, const maVector3D& target);

    // The flak weapon group: handle in the weapon system (-1 none) and resolved object.
    int32_t m_weaponGroupHandle = -1;
    wsWeaponGroup* m_weaponGroup = nullptr;
    // Gun state: the barrel's aim direction and its two aim angles (radians).
    maVector3D m_aimDirection = {0.0f, 0.0f, 1.0f};
    float m_aimYaw = 0.0f;
    float m_aimPitch = 0.0f;
    uint8_t m_gunFlags[3] = {1, 1, 1};
    // The group's one-point specification (the group points at it).
    std::unique_ptr<wsWeaponGroupProperties> m_groupSpecification;
};
