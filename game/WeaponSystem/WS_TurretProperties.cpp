// The turret database types. Kept apart from the archive so that the database tool links them
// without the mission code.
#include "WeaponSystem/WS_TurretProperties.h"

#include "Database/DB_ObjectType.h"
#include "Database/DB_Registration.h"
#include "WeaponSystem/WS_WeaponLoadOut.h"

// Registers the attributes of turret properties and loadouts with the database, and derives from
// the stored properties the values used at run time. Stored angles and rates are in degrees;
// ConvertUnits writes them in radians to separate fields and copies speed and type from the chosen
// weapon spec.
DB_REGISTER_CLASS(aiTurretProperties, dbNamedObject)
{
    DB_ATTRIBUTE(FirePointIndex);
    DB_ATTRIBUTE(FirePointCount);
    DB_ATTRIBUTE(LeftBound);
    DB_ATTRIBUTE(RightBound);
    DB_ATTRIBUTE(TopBound);
    DB_ATTRIBUTE(BottomBound);
    DB_ATTRIBUTE(MaxPitchRate);
    DB_ATTRIBUTE(MaxYawRate);
    DB_ATTRIBUTE(Range);
    DB_ATTRIBUTE(BurstTime);
    DB_ATTRIBUTE(DelayTime);
    DB_ATTRIBUTE(Accuracy);
    DB_ATTRIBUTE(AccuracyPlayer);
    DB_ATTRIBUTE(ArcSweepTime);
    DB_ATTRIBUTE(MuzzleFlashEffectName);
    DB_ATTRIBUTE(CanTargetAir);
    DB_ATTRIBUTE(CanTargetGround);
    DB_ATTRIBUTE(CanTargetSea);
    DB_ATTRIBUTE(WeaponSpec);
    DB_ATTRIBUTE(WeaponSpecMultiplayer);
}

DB_REGISTER_CLASS(aiTurretLoadout, dbNamedObject)
{
    DB_ATTRIBUTE(ModelName);
    DB_ATTRIBUTE(Turrets);
}

dbObjectType* aiTurretProperties::GetStaticObjectType()
{
    return dbClassTypeCache<aiTurretProperties>::Get();
}

dbObjectType* aiTurretLoadout::GetStaticObjectType()
{
    return dbClassTypeCache<aiTurretLoadout>::Get();
}

aiTurretProperties::~aiTurretProperties() = default;
aiTurretLoadout::~aiTurretLoadout() = default;

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;
} // namespace

// The multiplayer spec is optional: a network game without one uses the ordinary spec, and the
// result is null when that is missing too.
const wsWeaponSpecProxy* aiTurretProperties::GetChosenWeaponSpec(bool networkGame) const
{
    return networkGame && WeaponSpecMultiplayer != nullptr ? WeaponSpecMultiplayer : WeaponSpec;
}

// Reads the stored fields and writes the derived ones, so repeated calls do not convert twice: a
// LeftBound of 90 gives about 1.571 each time.
void aiTurretProperties::ConvertUnits(bool networkGame)
{
    leftBound = LeftBound * kDegreesToRadians;
    rightBound = RightBound * kDegreesToRadians;
    topBound = TopBound * kDegreesToRadians;
    bottomBound = BottomBound * kDegreesToRadians;
    pitchRate = MaxPitchRate * kDegreesToRadians;
    yawRate = MaxYawRate * kDegreesToRadians;
    if (const wsWeaponSpecProxy* spec = GetChosenWeaponSpec(networkGame))
    {
        projectileSpeed = spec->ProjectileSpeed;
        weaponType = spec->Type;
    }
}

void aiTurretProperties::NotifyChanged()
{
    // Runs before the base class is notified, so the derived values are already fresh by then. It
    // uses the ordinary spec; ConvertUnits(true) selects the multiplayer one.
    ConvertUnits(false);
    dbNamedObject::NotifyChanged();
}
