/*
 * Registers the ship record, its hit-location records and their damage thresholds with the object
 * database, and looks up a ship's hit location by name.
 */
#include "Graphics/Simulation/Swarms/GFX_SwarmActorShipProperties.h"

#include <cstring>

#include "Database/DB_ObjectType.h"
#include "Database/DB_Registration.h"
#include "Sound/Records/SO_ShipType.h"

DB_REGISTER_STRUCT(gfxSwarmActorNodeVisiblility)
{
    DB_ATTRIBUTE(Threshold);
    DB_ATTRIBUTE(TurnNodesOff);
    DB_ATTRIBUTE(TurnNodesOn);
}

DB_REGISTER_CLASS(gfxSwarmActorShipHitLocationProperties, dbNamedObject)
{
    DB_ATTRIBUTE(DamageThresholds);
    DB_ATTRIBUTE(Name);
    DB_ATTRIBUTE(InitialHealth);
}

DB_REGISTER_CLASS(gfxSwarmActorShipProperties, gfxSwarmActorProperties)
{
    DB_ATTRIBUTE(ShipSoundType);
    DB_ATTRIBUTE(NumLODs);
    DB_ATTRIBUTE(Turrets);
    DB_ATTRIBUTE(Physics);
    DB_ATTRIBUTE(Spotlights);
    DB_ATTRIBUTE(Animated);
    DB_ATTRIBUTE(UseHitAnimations);
    DB_ATTRIBUTE(TakesDamageFromMachineGun);
    DB_ATTRIBUTE(HitLocations);
    DB_ATTRIBUTE(CriticalHitLocations);
    DB_ATTRIBUTE(Name);
}

dbObjectType* gfxSwarmActorShipHitLocationProperties::GetStaticObjectType()
{
    return dbClassTypeCache<gfxSwarmActorShipHitLocationProperties>::Get();
}

dbObjectType* gfxSwarmActorShipProperties::GetStaticObjectType()
{
    return dbClassTypeCache<gfxSwarmActorShipProperties>::Get();
}

// Linear search with an exact, case-sensitive match, so "turret1" does not find "Turret1". The
// result points into HitLocations rather than to a copy, so it must not be kept across a change to
// that list.
const gfxSwarmActorShipHitLocationProperties* gfxSwarmActorShipProperties::FindHitLocation(const char* name) const
{
    // strcmp needs two valid strings, so a null name ends here as not found.
    if (name == nullptr)
        return nullptr;
    // List order decides between duplicates: of two records with the same name, the first is
    // returned.
    for (const gfxSwarmActorShipHitLocationProperties& record : HitLocations)
        if (std::strcmp(record.Name.c_str(), name) == 0)
            return &record;
    return nullptr;
}
