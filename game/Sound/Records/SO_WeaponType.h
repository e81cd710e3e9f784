#pragma once
// The sound records a weapon record names (SoundWeaponType): a plain weapon sound type and its
// rocket, bomb, torpedo and gun kinds. The kind lets the projectile sounds check a record
// against the weapon that names it.

#include <cstdint>

#include "Database/DB_NamedObject.h"
#include "Database/DB_Registration.h"
#include "Database/DB_Vector.h"

namespace SNV
{
class SoundProperties;
}

enum soWeaponKind : int32_t
{
    soWeaponKind_Rocket = 0,
    soWeaponKind_Bomb = 1,
    soWeaponKind_Torpedo = 2,
    soWeaponKind_Gun = 3,
    soWeaponKind_Plain = 4,
};

class soWeaponType : public dbNamedObject
{
    DB_DECLARE_CLASS(soWeaponType);

public:
    soWeaponType() = default;
    ~soWeaponType() override;
    int32_t GetWeaponKind() const { return m_weaponKind; }

protected:
    explicit soWeaponType(int32_t kind) : m_weaponKind(kind) {}

private:
    int32_t m_weaponKind = soWeaponKind_Plain;
};

class soRocketWeaponType : public soWeaponType
{
    DB_DECLARE_CLASS(soRocketWeaponType);

public:
    soRocketWeaponType() : soWeaponType(soWeaponKind_Rocket) {}
    SNV::SoundProperties* OnFired_Properties = nullptr;
    SNV::SoundProperties* OnFlight_Properties = nullptr;
};

class soBombWeaponType : public soWeaponType
{
    DB_DECLARE_CLASS(soBombWeaponType);

public:
    soBombWeaponType() : soWeaponType(soWeaponKind_Bomb) {}
    SNV::SoundProperties* OnRelease_Properties = nullptr;
    SNV::SoundProperties* OnDescent_Properties = nullptr;
};

class soTorpedoWeaponType : public soWeaponType
{
    DB_DECLARE_CLASS(soTorpedoWeaponType);

public:
    soTorpedoWeaponType() : soWeaponType(soWeaponKind_Torpedo) {}
    SNV::SoundProperties* OnRelease_Properties = nullptr;
    SNV::SoundProperties* OnDescent_Properties = nullptr;
    SNV::SoundProperties* OnSubmerge_Properties = nullptr;
};

class soGunWeaponType : public soWeaponType
{
    DB_DECLARE_CLASS(soGunWeaponType);

public:
    // The gun's sound set, in this order (the first is never set).
    enum SoundSlot : int32_t
    {
        Sound_None = 0,
        Sound_Fire = 1,
        Sound_Shot = 2,
        Sound_Mechanics = 3,
        Sound_Jammed = 4,
        Sound_Count = 5,
    };

    soGunWeaponType() : soWeaponType(soWeaponKind_Gun) {}
    // The set's sound of a slot; null outside 0..4.
    SNV::SoundProperties* GetSound(int32_t slot) const;

    // Hand-over points of the player's gun sound, in milliseconds from the sound's start.
    dbVector<uint32_t> Markers;
    SNV::SoundProperties* m_none = nullptr;
    SNV::SoundProperties* Fire_Properties = nullptr;
    SNV::SoundProperties* Shot_Properties = nullptr;
    SNV::SoundProperties* Mechanics_Properties = nullptr;
    SNV::SoundProperties* Jammed_Properites = nullptr;
};
