// The player support's settings records: the feedback-effect settings and the combat-intensity
// control. Linked into the data tools as well, so only their registration lives here.
#include "AI/Player/AI_PlayerEffects.h"
#include "AI/Player/AI_PlayerIntensity.h"
#include "Database/DB_Registration.h"

// Ties the class to its base dbNamedObject and lists its attributes by member name, so a member
// renamed in the class has to be renamed here as well.
DB_REGISTER_CLASS(aiPlayerEffectsSettings, dbNamedObject)
{
    DB_ATTRIBUTE(MaxFlakNearMissDistance);
    DB_ATTRIBUTE(ClimbDiveAngleStartRumble);
    DB_ATTRIBUTE(ClimbDiveAngleMaxRumble);
    DB_ATTRIBUTE(EngineLoadStartRumble);
    DB_ATTRIBUTE(EngineLoadMaxRumble);
    DB_ATTRIBUTE(SpeedStartRumble);
    DB_ATTRIBUTE(SpeedMaxRumble);
    DB_ATTRIBUTE(EnemyDeathRumble);
    DB_ATTRIBUTE(ExplosionDistanceFactor);
    DB_ATTRIBUTE(HeartBeatRepeatTime);
    DB_ATTRIBUTE(BomberRumbleDistance);
    DB_ATTRIBUTE(AdditionalBomberPercentage);
}

// The cache is a template on the class, so the argument must name this very class; another one
// would return that class's type object.
dbObjectType* aiPlayerEffectsSettings::GetStaticObjectType()
{
    return dbClassTypeCache<aiPlayerEffectsSettings>::Get();
}

// The same pattern as the effects record: the base comes second, and each entry must match a
// member of aiPlayerIntensityControl by name.
DB_REGISTER_CLASS(aiPlayerIntensityControl, dbNamedObject)
{
    DB_ATTRIBUTE(PresenceDistance);
    DB_ATTRIBUTE(PresenceEnemy);
    DB_ATTRIBUTE(PresenceEnemySquadLeader);
    DB_ATTRIBUTE(PresencePlayerHealth);
    DB_ATTRIBUTE(AttackedByEnemy);
    DB_ATTRIBUTE(AttackedByEnemySquadLeader);
    DB_ATTRIBUTE(AttackingEnemy);
    DB_ATTRIBUTE(AttackingEnemySquadLeader);
    DB_ATTRIBUTE(DeathEnemy);
    DB_ATTRIBUTE(DeathEnemySquadLeader);
    DB_ATTRIBUTE(DeathFriendly);
    DB_ATTRIBUTE(TimeLastAttackedValid);
    DB_ATTRIBUTE(TimeLastAttackValid);
    DB_ATTRIBUTE(TimeLastDeathValid);
    DB_ATTRIBUTE(IntensityDecreasePerUpdate);
    DB_ATTRIBUTE(IntensityIncreasePerUpdate);
}

// Answers from the cache entry of aiPlayerIntensityControl, separate from the effects record's
// entry.
dbObjectType* aiPlayerIntensityControl::GetStaticObjectType()
{
    return dbClassTypeCache<aiPlayerIntensityControl>::Get();
}
