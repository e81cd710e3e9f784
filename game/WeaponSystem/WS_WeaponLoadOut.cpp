/*
 * Registers the weapon records with the object database and implements the copying and queries of
 * the load-out tree. A load-out holds its groups by value and a group holds its points by value,
 * while a point only refers to a weapon record, so copying a load-out duplicates the tree but
 * shares the records. The database supplies the attributes, and the weapon system later sets each
 * record's run-time spec, which the load-out's weapon tests depend on.
 */
#include "WeaponSystem/WS_WeaponLoadOut.h"

#include "Database/DB_Registration.h"
#include "Debugging/CR_Debug.h"
#include "Sound/Records/SO_WeaponType.h"

// The names follow the numeric values from 0, so Flak is 6, the number object files store. A new
// type needs its name at the matching place.
DB_REGISTER_ENUM(wsWeaponType, "Unknown", "MachineGun", "Cannon", "Rocket", "Bomb", "Torpedo", "Flak", "Flare",
                 "BattleCannon", "Jazz");

// The spec pointer is not registered: it is run-time state, so loading a record from the database
// does not set it.
DB_REGISTER_CLASS(wsWeaponSpecProxy, dbNamedObject)
{
    DB_ATTRIBUTE(Type);
    DB_ATTRIBUTE(ActiveProjectileLimit);
    DB_ATTRIBUTE(DamageRange);
    DB_ATTRIBUTE(VisualRange);
    DB_ATTRIBUTE(DamageStartFalloffDistance);
    DB_ATTRIBUTE(ProjectileSpeed);
    DB_ATTRIBUTE(OverheatThreshold);
    DB_ATTRIBUTE(OverheatRateOfFire);
    DB_ATTRIBUTE(HeatUpRate);
    DB_ATTRIBUTE(CoolDownRate);
    DB_ATTRIBUTE(RateOfFire);
    DB_ATTRIBUTE(AceKillRateOfFire);
    DB_ATTRIBUTE(Damage);
    DB_ATTRIBUTE(HitZoneDamage);
    DB_ATTRIBUTE(ExplosiveDamage);
    DB_ATTRIBUTE(Gravity);
    DB_ATTRIBUTE(AmmoCount);
    DB_ATTRIBUTE(ReloadTime);
    DB_ATTRIBUTE(RechargeTime);
    DB_ATTRIBUTE(ExplosionDamageRadius);
    DB_ATTRIBUTE(VisualModel);
    DB_ATTRIBUTE(VisualModelOnPlane);
    DB_ATTRIBUTE(SoundWeaponType);
}

DB_REGISTER_CLASS(wsWeaponPoint, dbNamedObject)
{
    DB_ATTRIBUTE(TimingOffset);
    DB_ATTRIBUTE(FirePointIndex);
    DB_ATTRIBUTE(WeaponSpec);
}

DB_REGISTER_CLASS(wsWeaponGroupProperties, dbNamedObject)
{
    DB_ATTRIBUTE(WeaponPoints);
    DB_ATTRIBUTE(HarmonisationDistance);
}

DB_REGISTER_CLASS(wsWeaponLoadOutSpec, dbNamedObject)
{
    DB_ATTRIBUTE(PrimaryWeaponGroup);
    DB_ATTRIBUTE(SecondaryWeaponGroups);
}

dbObjectType* wsWeaponSpecProxy::GetStaticObjectType()
{
    return dbClassTypeCache<wsWeaponSpecProxy>::Get();
}

wsWeaponSpecProxy::~wsWeaponSpecProxy() = default;

dbObjectType* wsWeaponPoint::GetStaticObjectType()
{
    return dbClassTypeCache<wsWeaponPoint>::Get();
}

// The new point refers to the same weapon record as the source. Points do not own the record, and
// destroying one leaves it alone.
wsWeaponPoint::wsWeaponPoint(const wsWeaponPoint& other)
    : dbNamedObject(other), TimingOffset(other.TimingOffset), FirePointIndex(other.FirePointIndex),
      WeaponSpec(other.WeaponSpec)
{
}

wsWeaponPoint& wsWeaponPoint::operator=(const wsWeaponPoint& other)
{
    if (this != &other)
    {
        dbNamedObject::operator=(other);
        TimingOffset = other.TimingOffset;
        FirePointIndex = other.FirePointIndex;
        WeaponSpec = other.WeaponSpec;
    }
    return *this;
}

wsWeaponPoint::~wsWeaponPoint() = default;

dbObjectType* wsWeaponGroupProperties::GetStaticObjectType()
{
    return dbClassTypeCache<wsWeaponGroupProperties>::Get();
}

// The vector copies element by element (copy construction of each point).
wsWeaponGroupProperties::wsWeaponGroupProperties(const wsWeaponGroupProperties& other)
    : dbNamedObject(other), WeaponPoints(other.WeaponPoints), HarmonisationDistance(other.HarmonisationDistance)
{
}

wsWeaponGroupProperties& wsWeaponGroupProperties::operator=(const wsWeaponGroupProperties& other)
{
    if (this != &other)
    {
        // The base part is assigned explicitly, since a hand-written operator would otherwise
        // leave the named-object state unchanged. A member added to the class must be added here
        // and in the copy constructor too.
        dbNamedObject::operator=(other);
        WeaponPoints = other.WeaponPoints;
        HarmonisationDistance = other.HarmonisationDistance;
    }
    return *this;
}

wsWeaponGroupProperties::~wsWeaponGroupProperties() = default;

const wsWeaponPoint& wsWeaponGroupProperties::GetWeaponPoint(int32_t index) const
{
    // The negative test has to precede the conversion to size_t below, where -1 would become a
    // huge index. A group of 4 points accepts 0 to 3.
    if (index < 0 || index >= GetWeaponPointCount())
    {
        crDebug_FatalError("GetWeaponPoint(%d) index out of range (size is %d)", index, GetWeaponPointCount());
        // Not reached: the fatal error ends the program.
        static const wsWeaponPoint none;
        return none;
    }
    return WeaponPoints[size_t(index)];
}

bool wsWeaponGroupProperties::AllPointsHaveWeaponSpec() const
{
    for (const wsWeaponPoint& point : WeaponPoints)
        if (point.WeaponSpec == nullptr)
            return false;
    return true;
}

void wsWeaponGroupProperties::AddWeaponPoint(const wsWeaponPoint& point)
{
    WeaponPoints.push_back(point);
}

// Looks at the first point only, so a group of mixed weapons reports the type of its first one.
wsWeaponType wsWeaponGroupProperties::GetFirstWeaponType() const
{
    if (WeaponPoints.empty() || WeaponPoints[0].WeaponSpec == nullptr)
        return wsWeaponType_Unknown;
    const uint32_t type = WeaponPoints[0].WeaponSpec->Type;
    // Type is a plain number from data, so it is range-checked before the cast: 6 gives Flak, and
    // a value at or past wsWeaponType_Count gives Unknown rather than an invalid enum value.
    return type < uint32_t(wsWeaponType_Count) ? wsWeaponType(type) : wsWeaponType_Unknown;
}

dbObjectType* wsWeaponLoadOutSpec::GetStaticObjectType()
{
    return dbClassTypeCache<wsWeaponLoadOutSpec>::Get();
}

wsWeaponLoadOutSpec::wsWeaponLoadOutSpec(const wsWeaponLoadOutSpec& other)
    : dbNamedObject(other), PrimaryWeaponGroup(other.PrimaryWeaponGroup),
      SecondaryWeaponGroups(other.SecondaryWeaponGroups)
{
}

wsWeaponLoadOutSpec& wsWeaponLoadOutSpec::operator=(const wsWeaponLoadOutSpec& other)
{
    if (this != &other)
    {
        dbNamedObject::operator=(other);
        PrimaryWeaponGroup = other.PrimaryWeaponGroup;
        SecondaryWeaponGroups = other.SecondaryWeaponGroups;
    }
    return *this;
}

wsWeaponLoadOutSpec::~wsWeaponLoadOutSpec() = default;

namespace
{
// At least one point, and the first point's record exists and has been loaded.
bool HasLoadedFirstWeapon(const wsWeaponGroupProperties& group)
{
    // The order matters, as each test guards the dereference in the next. Later points are not
    // examined, and a complete record still fails until the weapon system has loaded it.
    return !group.WeaponPoints.empty() && group.WeaponPoints[0].WeaponSpec != nullptr &&
           group.WeaponPoints[0].WeaponSpec->spec != nullptr;
}
} // namespace

bool wsWeaponLoadOutSpec::HasPrimaryWeapon() const
{
    return HasLoadedFirstWeapon(PrimaryWeaponGroup);
}

bool wsWeaponLoadOutSpec::HasSecondaryWeapons() const
{
    // Only the first secondary group counts: if its first point has no loaded weapon, the answer
    // is false even when later groups are armed.
    return !SecondaryWeaponGroups.empty() && HasLoadedFirstWeapon(SecondaryWeaponGroups[0]);
}

const wsWeaponGroupProperties* wsWeaponLoadOutSpec::GetSecondaryWeaponGroup(int32_t index) const
{
    // Tested before the range, so a load-out without secondary groups yields null for whatever
    // index is asked. With two groups, 0 and 1 are valid while -1 and 2 are fatal.
    if (SecondaryWeaponGroups.empty())
        return nullptr;
    if (index < 0 || index >= GetSecondaryWeaponGroupCount())
    {
        crDebug_FatalError("No secondary weapon with an index of %d exists, the index is out of range.", index);
        return nullptr;
    }
    // Points into the load-out's own vector, so it must not be kept after the groups are
    // reassigned or the load-out is destroyed.
    return &SecondaryWeaponGroups[size_t(index)];
}
