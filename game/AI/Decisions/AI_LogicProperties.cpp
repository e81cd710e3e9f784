/*
 * Makes the pilot logic records known to the database by registering the experience-level
 * enumeration, the attributes of each record type and the accessors for their type objects. The
 * enumeration's pointer is filled when its registrar runs, while the object types come from the
 * class type cache. At run time the level selector picks one level's pursuit constants out of the
 * global record.
 */
#include "AI/Decisions/AI_LogicProperties.h"

#include "Database/DB_Registration.h"

// Indexed by the aiExperienceLevel value, so names and enumerators must change together. A level
// added without a name would leave a null pointer at the end, since the enumeration's count sets
// the array size.
const char* const k_aiExperienceLevelNames[aiExperienceLevel_Count] = {"Boss",  "Ace",    "Veteran",
                                                                       "Pilot", "Rookie", "RookieMinus"};

namespace
{
dbEnumType* s_experienceLevelEnum = nullptr;

void aiExperienceLevel_Register()
{
    s_experienceLevelEnum = dbEnum_Register<aiExperienceLevel>(k_aiExperienceLevelNames, aiExperienceLevel_Count);
}
// The function reaches the registrar as a template argument; nothing here calls it directly.
dbStaticRegistrar<&aiExperienceLevel_Register> s_experienceLevelRegistrar;
} // namespace

dbEnumType* aiExperienceLevel_GetEnumType()
{
    return s_experienceLevelEnum;
}

// The order of the attribute list (and of written files), which differs from the members'.
DB_REGISTER_CLASS(aiLogicProperties, dbNamedObject)
{
    DB_ATTRIBUTE(Name);
    DB_ATTRIBUTE(ExpLevel);
    DB_ATTRIBUTE(CombatSpeed);
    DB_ATTRIBUTE(HoldingPatternSpeed);
    DB_ATTRIBUTE(EvasiveConeAngle);
    DB_ATTRIBUTE(EvasiveDistance);
    DB_ATTRIBUTE(ThreatKnowledgeTime);
    DB_ATTRIBUTE(AutoAimAngle);
    DB_ATTRIBUTE(BattleCamAutoAimAngle);
    DB_ATTRIBUTE(BreakAttackCloudOpacityThreshold);
    DB_ATTRIBUTE(BreakAttackCloudDurationThreshold);
    DB_ATTRIBUTE(BreakAttackAfterBurstChance);
    DB_ATTRIBUTE(BreakAttackDuration);
    DB_ATTRIBUTE(BurstToEndRunTime);
    DB_ATTRIBUTE(PostAttackRunTokenLimitTime);
    DB_ATTRIBUTE(PostAttackRunTokenLockoutTime);
    DB_ATTRIBUTE(DogfightOvershooting);
    DB_ATTRIBUTE(FiringBurst);
    DB_ATTRIBUTE(RocketSalvo);
    DB_ATTRIBUTE(EvasionReaction);
    DB_ATTRIBUTE(Maneuvers);
    DB_ATTRIBUTE(StayNearPrioritiesSpeedRatio);
    DB_ATTRIBUTE(DowngradedLogic);
    DB_ATTRIBUTE(SpecialAttackMoves);
    DB_ATTRIBUTE(SpecialAttackMoveProbability);
}

// Three floats make 12 bytes, and six levels fill the 72 bytes asserted for the global record.
// Another member here would break that assertion and the size of constant 65.
DB_REGISTER_STRUCT(aiXPLogicProperties)
{
    DB_ATTRIBUTE(MinAIPursueRange);
    DB_ATTRIBUTE(MaxAIPursueRange);
    DB_ATTRIBUTE(AIPursueRubberBandStrength);
}

DB_REGISTER_STRUCT(aiGlobalLogicProperties)
{
    DB_ATTRIBUTE(GlobalBossLogic);
    DB_ATTRIBUTE(GlobalAceLogic);
    DB_ATTRIBUTE(GlobalVeteranLogic);
    DB_ATTRIBUTE(GlobalPilotLogic);
    DB_ATTRIBUTE(GlobalRookieLogic);
    DB_ATTRIBUTE(GlobalRookieMinusLogic);
}

dbObjectType* aiLogicProperties::GetStaticObjectType()
{
    return dbClassTypeCache<aiLogicProperties>::Get();
}

dbObjectType* aiGlobalLogicProperties_GetObjectType()
{
    return dbClassTypeCache<aiGlobalLogicProperties>::Get();
}

// Takes a plain integer, so values outside the enumeration are accepted: 5, -1 and 17 all reach
// the default. The result refers into the given record and is valid only as long as that record
// lives.
const aiXPLogicProperties& aiGlobalLogicProperties_SelectLevel(const aiGlobalLogicProperties& global, int32_t level)
{
    switch (level)
    {
    case aiExperienceLevel_Boss:
        return global.GlobalBossLogic;
    case aiExperienceLevel_Ace:
        return global.GlobalAceLogic;
    case aiExperienceLevel_Veteran:
        return global.GlobalVeteranLogic;
    case aiExperienceLevel_Pilot:
        return global.GlobalPilotLogic;
    case aiExperienceLevel_Rookie:
        return global.GlobalRookieLogic;
    default:
        return global.GlobalRookieMinusLogic;
    }
}
