/*
 * Registers the two effect settings records with the database and gives each class its type
 * object. Each registration block binds fields by their member names, and those are the fields the
 * database can set; a field added to the header but not listed here keeps its default.
 */
#include "Graphics/Scene/Effects/GFX_EffectRecords.h"

#include "Database/DB_Registration.h"

DB_REGISTER_CLASS(gfxProximityEffectParams, dbNamedObject)
{
    DB_ATTRIBUTE(TestInterval);
    DB_ATTRIBUTE(TriggerDistance);
    DB_ATTRIBUTE(TriggerProbability);
    DB_ATTRIBUTE(TriggerCooldown);
}

// Instances report their type through this same function, so a lookup by class and one through
// GetObjectType give the same cached object.
dbObjectType* gfxProximityEffectParams::GetStaticObjectType()
{
    return dbClassTypeCache<gfxProximityEffectParams>::Get();
}

DB_REGISTER_CLASS(gfxSpeedLinesProperties, dbNamedObject)
{
    DB_ATTRIBUTE(Color1);
    DB_ATTRIBUTE(Color2);
    DB_ATTRIBUTE(SpreadMin);
    DB_ATTRIBUTE(SpreadMax);
    DB_ATTRIBUTE(SpawnDelayMin);
    DB_ATTRIBUTE(SpawnDelayMinSpeed);
    DB_ATTRIBUTE(SpawnDelayMax);
    DB_ATTRIBUTE(SpawnDelayMaxSpeed);
    DB_ATTRIBUTE(ParticleLifeTime);
    DB_ATTRIBUTE(SpawnPositionBias);
    DB_ATTRIBUTE(VelocityModifierMin);
    DB_ATTRIBUTE(VelocityModifierMinSpeed);
    DB_ATTRIBUTE(VelocityModifierMax);
    DB_ATTRIBUTE(VelocityModifierMaxSpeed);
    DB_ATTRIBUTE(OpacityMin);
    DB_ATTRIBUTE(OpacityMinSpeed);
    DB_ATTRIBUTE(OpacityMax);
    DB_ATTRIBUTE(OpacityMaxSpeed);
    DB_ATTRIBUTE(ParticleLength);
    DB_ATTRIBUTE(ParticleWidth);
    DB_ATTRIBUTE(PredictionBias);
}

dbObjectType* gfxSpeedLinesProperties::GetStaticObjectType()
{
    return dbClassTypeCache<gfxSpeedLinesProperties>::Get();
}
