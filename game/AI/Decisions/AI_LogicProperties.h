#pragma once
// The behaviour constants of a computer-controlled pilot kind (aiLogicProperties, one database
// record per kind in "global/ai/logicproperties" and its direct sub-folders), and the pursuit
// constants per experience level (aiGlobalLogicProperties, "global/ai/logicpropertiesglobal"),
// which reach the AI jobs as large dataflow constant 65 while a mission runs. The archive that
// loads and hands out the records is AI_LogicPropertiesArchive.h.

#include <cstdint>

#include "AI/Combat/AI_AttackPatternParameters.h"
#include "AI/Combat/AI_EvasionReactionParameters.h"
#include "AI/Mission/AI_MissionActionSequence.h"
#include "Database/DB_NamedObject.h"
#include "Database/DB_Vector.h"
#include "String/CR_String.h"

class dbEnumType;
class dbObjectType;

enum aiExperienceLevel : int32_t
{
    aiExperienceLevel_Boss = 0,
    aiExperienceLevel_Ace,
    aiExperienceLevel_Veteran,
    aiExperienceLevel_Pilot,
    aiExperienceLevel_Rookie,
    aiExperienceLevel_RookieMinus,
    aiExperienceLevel_Count,
};

extern const char* const k_aiExperienceLevelNames[aiExperienceLevel_Count];
// The registered enumeration (null before registration).
dbEnumType* aiExperienceLevel_GetEnumType();

// Large dataflow constant: the global record's 72 bytes, from mission start to mission end.
constexpr uint32_t aiLogicLargeConstant_GlobalLogicProperties = 65;

class aiLogicProperties : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~aiLogicProperties() override {}

    // Display name (validation messages, developer display); look-ups go by the object name.
    crString Name;
    aiExperienceLevel ExpLevel = aiExperienceLevel_RookieMinus;
    // Metres per second of the combat manoeuvres.
    float CombatSpeed = 80.0f;
    // Above 1 a speed; 0 to 1 a fraction between the type's reference speeds; negative their
    // midpoint.
    float HoldingPatternSpeed = -1.0f;
    // Seconds of an attack run on the player, from its first shot.
    float BurstToEndRunTime = 60.0f;
    float PostAttackRunTokenLimitTime = 0.1f;
    float PostAttackRunTokenLockoutTime = 0.0f;
    // Degrees.
    float EvasiveConeAngle = 30.0f;
    // Metres.
    float EvasiveDistance = 300.0f;
    // Seconds a threat-table entry counts as current (readers use 30 without logic properties).
    float ThreatKnowledgeTime = 30.0f;
    // Degrees (the weapon code uses 10 without logic properties).
    float AutoAimAngle = 0.0f;
    float BattleCamAutoAimAngle = 0.0f;
    float BreakAttackCloudOpacityThreshold = 2.0f;
    float BreakAttackCloudDurationThreshold = 3.4028235e38f;
    float BreakAttackAfterBurstChance = 0.5f;
    float BreakAttackDuration = 5.0f;
    float StayNearPrioritiesSpeedRatio = 1.0f;
    aiDogfightOvershootParameters DogfightOvershooting;
    aiFiringBurstParameters FiringBurst;
    aiRocketSalvoParameters RocketSalvo;
    aiEvasionReactionParameters EvasionReaction;
    // The sequences the Evade goal flies.
    aiMissionActionSequenceList Maneuvers;
    // The logic a squad member falls back to when its leader dies; the archive fills it in.
    aiLogicProperties* DowngradedLogic = nullptr;
    float SpecialAttackMoveProbability = 0.0f;
    aiSpecialAttackMoveList SpecialAttackMoves;
};

// Pursuit constants of one experience level.
struct aiXPLogicProperties
{
    float MinAIPursueRange = 0.0f;
    float MaxAIPursueRange = 0.0f;
    float AIPursueRubberBandStrength = 0.0f;
};

struct aiGlobalLogicProperties
{
    aiXPLogicProperties GlobalBossLogic;
    aiXPLogicProperties GlobalAceLogic;
    aiXPLogicProperties GlobalVeteranLogic;
    aiXPLogicProperties GlobalPilotLogic;
    aiXPLogicProperties GlobalRookieLogic;
    aiXPLogicProperties GlobalRookieMinusLogic;
};
static_assert(sizeof(aiGlobalLogicProperties) == 72, "constant 65 holds 72 bytes");

// The entry of a level: levels 0 to 4 by position, any other value GlobalRookieMinusLogic.
const aiXPLogicProperties& aiGlobalLogicProperties_SelectLevel(const aiGlobalLogicProperties& global,
                                                               int32_t level);
// The registered object type of the global record (for look-ups by type).
dbObjectType* aiGlobalLogicProperties_GetObjectType();
