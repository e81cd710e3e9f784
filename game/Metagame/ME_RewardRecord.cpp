/*
 * Describes meRewardRecord to the object database: how one is made, how it is destroyed and which
 * members are attributes. The type is registered as "meRewardManager", which is not its C++ class
 * name. Nothing here decides whether a reward has been earned.
 */
#include "Metagame/State/ME_RewardRecord.h"

#include "AI/Mission/AI_Enumerations.h"
#include "Database/DB_Registration.h"
#include "Metagame/Simulation/ME_Difficulty.h"
#include "WeaponSystem/WS_WeaponTypes.h"

dbObjectType* meRewardRecord::GetStaticObjectType()
{
    return dbClassTypeCache<meRewardRecord>::Get();
}

namespace
{
// Chooses the object's storage in a fixed order. Memory supplied by the caller is constructed in
// place and s_factory is not consulted; without memory the factory makes the object if one is set,
// and plain new is the last resort.
dbNamedObject* meRewardRecord_Create(dbObjectType*, void* memory, void*)
{
    if (memory != nullptr)
        return ::new (memory) meRewardRecord();
    if (meRewardRecord::s_factory != nullptr)
        return meRewardRecord::s_factory();
    return new meRewardRecord();
}
} // namespace

// Pastes the set's name into two member names: Easy01 registers RewardEasy01_MissionsToBeat and
// RewardEasy01_Difficulty. The last line has no semicolon, so each use supplies its own.
#define ME_REWARD_MISSION_SET(set)               \
    DB_ATTRIBUTE(Reward##set##_MissionsToBeat); \
    DB_ATTRIBUTE(Reward##set##_Difficulty)

DB_REGISTRATION_BODY(meRewardRecord, "meRewardManager", &meRewardRecord_Create, &dbClass_Destroy<meRewardRecord>,
                     (void)0)
{
    dbReg.Base<dbNamedObject>();
    // Stays outside the macro because its name has the singular MissionToBeat and no difficulty is
    // registered with it.
    DB_ATTRIBUTE(RewardMission01_MissionToBeat);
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
    // From here on the attributes follow no common pattern, so each is listed by itself. The
    // numbers have gaps, such as RewardNamed05 and RewardMultiplayer06, for which nothing is
    // registered.
    DB_ATTRIBUTE(RewardSkillEasy01_WeaponType);
    DB_ATTRIBUTE(RewardSkillEasy02_NumKillsToGet);
    DB_ATTRIBUTE(RewardSkillEasy03_WeaponType);
    DB_ATTRIBUTE(RewardSkillHard01_WeaponType);
    DB_ATTRIBUTE(RewardSkillHard01_EnemyPlaneType);
    DB_ATTRIBUTE(RewardSkillHard03_NumKillsInARow);
    DB_ATTRIBUTE(RewardSkillHard04_NumKillsToGet);
    DB_ATTRIBUTE(RewardCollection01_PlanesToAceKill);
    DB_ATTRIBUTE(RewardUnlocks01_PlanesToUnlock);
    DB_ATTRIBUTE(RewardNamed01_MaxPercentageHealth);
    DB_ATTRIBUTE(RewardNamed02_MinPercentageAccuracy);
    DB_ATTRIBUTE(RewardNamed03_NumKillsToGet);
    DB_ATTRIBUTE(RewardNamed04_NumKillsToGet);
    DB_ATTRIBUTE(RewardNamed04_MissionName);
    DB_ATTRIBUTE(RewardNamed06_MinPercentageHealth);
    DB_ATTRIBUTE(RewardNamed07_NumKillsToGet);
    DB_ATTRIBUTE(RewardNamed08_WeaponType);
    DB_ATTRIBUTE(RewardNamed09_NumKillsToBeat);
    DB_ATTRIBUTE(RewardMultiplayer01_MinPlayersInGame);
    DB_ATTRIBUTE(RewardMultiplayer01_PlayerPlaneType);
    DB_ATTRIBUTE(RewardMultiplayer02_MinPlayersInGame);
    DB_ATTRIBUTE(RewardMultiplayer02_PlayerPlaneType);
    DB_ATTRIBUTE(RewardMultiplayer03_NumKillsInARow);
    DB_ATTRIBUTE(RewardMultiplayer04_NumKillsTotal);
    DB_ATTRIBUTE(RewardMultiplayer05_NumKillsTotal);
    DB_ATTRIBUTE(RewardMultiplayer07_NumKillsToGet);
    DB_ATTRIBUTE(RewardMultiplayer07_MinPlayersInGame);
    DB_ATTRIBUTE(RewardMultiplayer08_NumKillsInARow);
    DB_ATTRIBUTE(RewardMultiplayer08_MinPlayersInGame);
}
