#pragma once
// The reward manager's database record: the reward criteria the data gives (missions to beat at
// a difficulty, weapon and plane kinds, kill counts, health and accuracy limits). The game's
// meRewardManager adds the run-time members; the database tools create the record alone.

#include <cstdint>

#include "Database/DB_NamedObject.h"
#include "Database/DB_Vector.h"
#include "String/CR_String.h"

// The simulation's enumerations, as the record stores them (32 bits each).
enum aiMissionDifficulty : int32_t;
enum aiUnitType : int32_t;
enum wsWeaponType : int32_t;

// One set of missions to beat and the difficulty they are to be beaten at.
#define ME_REWARD_MISSION_SET(set)                        \
    dbVector<crString> Reward##set##_MissionsToBeat;      \
    aiMissionDifficulty Reward##set##_Difficulty = aiMissionDifficulty(0)

class meRewardRecord : public dbNamedObject
{
public:
    meRewardRecord() : dbNamedObject("") {}
    ~meRewardRecord() override {}

    // The registered type "meRewardManager".
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    // Makes what the database creates for "meRewardManager": the game installs its manager, the
    // tools get the record alone.
    typedef meRewardRecord* (*Factory)();
    static inline Factory s_factory = nullptr;

    crString RewardMission01_MissionToBeat;
    ME_REWARD_MISSION_SET(Easy01);
    ME_REWARD_MISSION_SET(Easy02);
    ME_REWARD_MISSION_SET(Easy03);
    ME_REWARD_MISSION_SET(Easy04);
    ME_REWARD_MISSION_SET(Easy05);
    ME_REWARD_MISSION_SET(Normal01);
    ME_REWARD_MISSION_SET(Normal02);
    ME_REWARD_MISSION_SET(Normal03);
    ME_REWARD_MISSION_SET(Normal04);
    ME_REWARD_MISSION_SET(Normal05);
    ME_REWARD_MISSION_SET(Hard01);
    ME_REWARD_MISSION_SET(Hard02);
    ME_REWARD_MISSION_SET(Hard03);
    ME_REWARD_MISSION_SET(Hard04);
    ME_REWARD_MISSION_SET(Hard05);
    wsWeaponType RewardSkillEasy01_WeaponType = wsWeaponType(0);
    uint32_t RewardSkillEasy02_NumKillsToGet = 0;
    wsWeaponType RewardSkillEasy03_WeaponType = wsWeaponType(0);
    wsWeaponType RewardSkillHard01_WeaponType = wsWeaponType(0);
    aiUnitType RewardSkillHard01_EnemyPlaneType = aiUnitType(0);
    uint32_t RewardSkillHard03_NumKillsInARow = 0;
    uint32_t RewardSkillHard04_NumKillsToGet = 0;
    dbVector<crString> RewardCollection01_PlanesToAceKill;
    dbVector<crString> RewardUnlocks01_PlanesToUnlock;
    float RewardNamed01_MaxPercentageHealth = 0.0f;
    float RewardNamed02_MinPercentageAccuracy = 0.0f;
    uint32_t RewardNamed03_NumKillsToGet = 0;
    uint32_t RewardNamed04_NumKillsToGet = 0;
    crString RewardNamed04_MissionName;
    float RewardNamed06_MinPercentageHealth = 0.0f;
    uint32_t RewardNamed07_NumKillsToGet = 0;
    wsWeaponType RewardNamed08_WeaponType = wsWeaponType(0);
    uint32_t RewardNamed09_NumKillsToBeat = 0;
    uint32_t RewardMultiplayer01_MinPlayersInGame = 0;
    aiUnitType RewardMultiplayer01_PlayerPlaneType = aiUnitType(0);
    uint32_t RewardMultiplayer02_MinPlayersInGame = 0;
    aiUnitType RewardMultiplayer02_PlayerPlaneType = aiUnitType(0);
    uint32_t RewardMultiplayer03_NumKillsInARow = 0;
    uint32_t RewardMultiplayer04_NumKillsTotal = 0;
    uint32_t RewardMultiplayer05_NumKillsTotal = 0;
    uint32_t RewardMultiplayer07_NumKillsToGet = 0;
    uint32_t RewardMultiplayer07_MinPlayersInGame = 0;
    uint32_t RewardMultiplayer08_NumKillsInARow = 0;
    uint32_t RewardMultiplayer08_MinPlayersInGame = 0;
};

#undef ME_REWARD_MISSION_SET
