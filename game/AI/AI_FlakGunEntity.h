#pragma once
// An anti-aircraft gun of a mission: one flak weapon with one weapon point, aimed by its battery.

#include <cstdint>

#include "AI/AI_Entity.h"

class wsWeaponGroup;

class aiFlakGunEntity : public aiEntity
{
public:
    // Its database type, registered under the class's name.
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    aiFlakGunEntity();
    ~aiFlakGunEntity() override;

    aiUnitType GetUnitType() const override { return aiUnitType_FlakGun; }
    // A flak gun only gives back its model instance on death.
    void OnDead(const aiEntityId& dead) override;

    // The flak weapon group: handle in the weapon system (-1 none) and resolved object.
    int32_t m_weaponGroupHandle = -1;
    wsWeaponGroup* m_weaponGroup = nullptr;
    // Gun state: the barrel's aim direction and its two aim angles (radians).
    maVector3D m_aimDirection = {0.0f, 0.0f, 1.0f};
    float m_aimYaw = 0.0f;
    float m_aimPitch = 0.0f;
    uint8_t m_gunFlags[3] = {1, 1, 1};
};
