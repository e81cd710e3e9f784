/*
 * Describes the weapon sound records to the database, with four kinds derived from one base, and
 * picks a gun's sound by slot number.
 */
#include "Sound/Records/SO_WeaponType.h"

#include "Sound/SNV_SoundProperties.h"

// The base adds no attributes. The weapon kind is not registered either, because each class's
// constructor sets it.
DB_REGISTER_CLASS(soWeaponType, dbNamedObject)
{
}

DB_REGISTER_CLASS(soRocketWeaponType, soWeaponType)
{
    DB_ATTRIBUTE(OnFired_Properties);
    DB_ATTRIBUTE(OnFlight_Properties);
}

DB_REGISTER_CLASS(soBombWeaponType, soWeaponType)
{
    DB_ATTRIBUTE(OnRelease_Properties);
    DB_ATTRIBUTE(OnDescent_Properties);
}

DB_REGISTER_CLASS(soTorpedoWeaponType, soWeaponType)
{
    DB_ATTRIBUTE(OnRelease_Properties);
    DB_ATTRIBUTE(OnDescent_Properties);
    DB_ATTRIBUTE(OnSubmerge_Properties);
}

// m_none is not in the list, so it keeps its initial null unless code assigns it.
DB_REGISTER_CLASS(soGunWeaponType, soWeaponType)
{
    DB_ATTRIBUTE(Fire_Properties);
    DB_ATTRIBUTE(Shot_Properties);
    DB_ATTRIBUTE(Mechanics_Properties);
    DB_ATTRIBUTE(Jammed_Properites);
    DB_ATTRIBUTE(Markers);
}

soWeaponType::~soWeaponType() = default;

// Slot 2 gives Shot_Properties; slot 0 has no case and falls to the default, like 5 or -1. A valid
// slot can also give null when its sound is not assigned.
SNV::SoundProperties* soGunWeaponType::GetSound(int32_t slot) const
{
    switch (slot)
    {
    case Sound_Fire:
        return Fire_Properties;
    case Sound_Shot:
        return Shot_Properties;
    case Sound_Mechanics:
        return Mechanics_Properties;
    case Sound_Jammed:
        return Jammed_Properites;
    default:
        return nullptr;
    }
}
