/*
 * Describes the entity placement to the database and picks one of its three priority ids by kind.
 * The attribute list decides which fields the database knows; a field added to the class stays
 * unknown to it until it is listed here.
 */
#include "AI/Mission/AI_EntityPlacement.h"

#include "Database/DB_Registration.h"
#include "Debugging/CR_Debug.h"

// The result is a placement id, not an index into the mission's priorities. A priority that was
// left unset is also -1, so callers cannot tell it from an unknown kind.
int32_t aiEntityPlacement::GetPriority(int32_t kind) const
{
    switch (kind)
    {
    case aiPriorityKind_Primary:
        return primaryPriority;
    case aiPriorityKind_Secondary:
        return secondaryPriority;
    case aiPriorityKind_Tertiary:
        return tertiaryPriority;
    // This kind and the three after it each have their own message, so the error tells which one
    // was asked for. The -1 matters only if crDebug_FatalError returns.
    case aiPriorityKind_Containment:
        crDebug_FatalError("Entity Placement does not specify a Containment Priority\n");
        return -1;
    case aiPriorityKind_Max:
        crDebug_FatalError("Entity Placement does not specify a 'MAX' Priority\n");
        return -1;
    case aiPriorityKind_Forced:
        crDebug_FatalError("Entity Placement does not specify a 'Forced' Priority\n");
        return -1;
    case aiPriorityKind_None:
        crDebug_FatalError("Entity Placement does not specify a 'None' Priority\n");
        return -1;
    // Reached by kinds outside -2 to 4: kind 7, for example, gives -1 without an error.
    default:
        return -1;
    }
}

// Two members have no entry: currentType, which the entity sets itself, and m_unexposed.
DB_REGISTER_CLASS(aiEntityPlacement, aiPositionablePlacement)
{
    // Starts as aiEntityType_None, value 17, one past the last type that has a name in the
    // enumeration's table.
    DB_ATTRIBUTE(type);
    DB_ATTRIBUTE(team);
    DB_ATTRIBUTE(swarmActorID);
    DB_ATTRIBUTE(physicsPropertiesIndex);
    DB_ATTRIBUTE(entityPropertiesIndex);
    DB_ATTRIBUTE(logicPropertiesID);
    DB_ATTRIBUTE(damageFlags);
    DB_ATTRIBUTE(initialHealth);
    DB_ATTRIBUTE(currentHealth);
    DB_ATTRIBUTE(maxHealth);
    DB_ATTRIBUTE(linkPlacementID);
    DB_ATTRIBUTE(onTakeoff);
    DB_ATTRIBUTE(onDying);
    DB_ATTRIBUTE(onSpawned);
    DB_ATTRIBUTE(onDamaged);
    DB_ATTRIBUTE(onOutOfAmmo);
    DB_ATTRIBUTE(onWantsToRespawn);
    DB_ATTRIBUTE(onRespawn);
    DB_ATTRIBUTE(onVisitWaypoint);
    DB_ATTRIBUTE(onChooseWaypoint);
    DB_ATTRIBUTE(onGunsOverheat);
    DB_ATTRIBUTE(priorityGroup);
    // These three are the ids GetPriority returns for kinds 0, 1 and 2.
    DB_ATTRIBUTE(primaryPriority);
    DB_ATTRIBUTE(secondaryPriority);
    DB_ATTRIBUTE(tertiaryPriority);
    DB_ATTRIBUTE(modelSkin);
    DB_ATTRIBUTE(modelName);
    DB_ATTRIBUTE(weaponLoadOutVariant);
    DB_ATTRIBUTE(hasDebugBox);
    DB_ATTRIBUTE(debugBoxColor);
    DB_ATTRIBUTE(debugBoxDimensions);
    DB_ATTRIBUTE(maxAngle);
    DB_ATTRIBUTE(minRange);
    DB_ATTRIBUTE(range);
    DB_ATTRIBUTE(entityID);
    DB_ATTRIBUTE(attackTokensOnMe);
    DB_ATTRIBUTE(defendTokensOnMe);
    DB_ATTRIBUTE(floorHeight);
    DB_ATTRIBUTE(ceilingHeight);
    DB_ATTRIBUTE(topBound);
    DB_ATTRIBUTE(bottomBound);
    DB_ATTRIBUTE(leftBound);
    DB_ATTRIBUTE(rightBound);
    DB_ATTRIBUTE(maxPitchRate);
    DB_ATTRIBUTE(maxYawRate);
    DB_ATTRIBUTE(targetListID);
    DB_ATTRIBUTE(damageScale);
    DB_ATTRIBUTE(voiceOvers);
    DB_ATTRIBUTE(entityName);
}

dbObjectType* aiEntityPlacement::GetStaticObjectType()
{
    return dbClassTypeCache<aiEntityPlacement>::Get();
}
