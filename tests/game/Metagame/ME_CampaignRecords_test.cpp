// The campaign's database records: registration order, construction values, enumerations,
// look-ups by folder with their type check, and the demo data.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Database/DB_EnumType.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_PointerBinder.h"
#include "Database/DB_Registration.h"
#include "Database/DB_TreeFixture.h"
#include "Database/DB_Vector.h"
#include "Database/DB_XmlObjectFile.h"
#include "Metagame/State/ME_CheatRecords.h"
#include "Metagame/Simulation/ME_Difficulty.h"
#include "Metagame/State/ME_FrontEndRecords.h"
#include "Metagame/Simulation/ME_MetagameRecords.h"
#include "Metagame/Simulation/ME_PlanePack.h"

namespace
{
// Checks the campaign's records from their registration to their use: attribute order and bases,
// the values a new record holds, the look-ups, and the demo data read from disk. AttributeNames
// and RewardAttributeNames give the found and the expected names that RegistrationMismatches
// compares, and the registration test runs that comparison in a child process. The other tests
// share the tdbFixture tree and its type registry. Those that read the demo data take its place
// from TW_SOURCE_DIR and fail without it.
std::vector<std::string> AttributeNames(const dbObjectType* type)
{
    std::vector<std::string> names;
    // A null type ends the loop before its first step and gives an empty list.
    for (size_t i = 0; type != nullptr && i < type->GetAttributeCount(); ++i)
        names.push_back(type->GetAttribute(i)->GetName());
    return names;
}

// Adds nothing to tdbFixture and only gives the tests their suite name. The registration test
// stands outside it, since it builds a registry of its own.
class meCampaignRecords : public tdbFixture
{
};

// The reward record's 60 attributes: the first mission, fifteen missions-and-difficulty pairs by
// level, then the skill, collection, named and multiplayer criteria.
std::vector<std::string> RewardAttributeNames()
{
    // The list is compared element by element with the registration, so the order counts as much
    // as the names: 1 first mission + 3 levels x 5 sets x 2 names + 29 spelt out below = 60.
    std::vector<std::string> names = {"RewardMission01_MissionToBeat"};
    for (const char* level : {"Easy", "Normal", "Hard"})
        for (int set = 1; set <= 5; ++set)
        {
            // Level "Easy" with set 3 gives "RewardEasy03", and from it
            // "RewardEasy03_MissionsToBeat" and "RewardEasy03_Difficulty". The fixed "0" keeps the
            // number at two digits as long as the sets stay below 10.
            const std::string prefix = std::string("Reward") + level + "0" + std::to_string(set);
            names.push_back(prefix + "_MissionsToBeat");
            names.push_back(prefix + "_Difficulty");
        }
    // The numbers have gaps (there is no RewardSkillHard02, RewardNamed05 or RewardMultiplayer06)
    // and the endings vary, so a loop like the one above could not build these names.
    for (const char* name :
         {"RewardSkillEasy01_WeaponType", "RewardSkillEasy02_NumKillsToGet", "RewardSkillEasy03_WeaponType",
          "RewardSkillHard01_WeaponType", "RewardSkillHard01_EnemyPlaneType", "RewardSkillHard03_NumKillsInARow",
          "RewardSkillHard04_NumKillsToGet", "RewardCollection01_PlanesToAceKill", "RewardUnlocks01_PlanesToUnlock",
          "RewardNamed01_MaxPercentageHealth", "RewardNamed02_MinPercentageAccuracy", "RewardNamed03_NumKillsToGet",
          "RewardNamed04_NumKillsToGet", "RewardNamed04_MissionName", "RewardNamed06_MinPercentageHealth",
          "RewardNamed07_NumKillsToGet", "RewardNamed08_WeaponType", "RewardNamed09_NumKillsToBeat",
          "RewardMultiplayer01_MinPlayersInGame", "RewardMultiplayer01_PlayerPlaneType",
          "RewardMultiplayer02_MinPlayersInGame", "RewardMultiplayer02_PlayerPlaneType",
          "RewardMultiplayer03_NumKillsInARow", "RewardMultiplayer04_NumKillsTotal",
          "RewardMultiplayer05_NumKillsTotal", "RewardMultiplayer07_NumKillsToGet",
          "RewardMultiplayer07_MinPlayersInGame", "RewardMultiplayer08_NumKillsInARow",
          "RewardMultiplayer08_MinPlayersInGame"})
        names.push_back(name);
    return names;
}

// The type's attributes in registration order and its base, one line per type that differs.
std::string RegistrationMismatches(dbTypeManager* types)
{
    // An empty base stands for a type registered without one. It must not be null, because it is
    // compared with a std::string.
    struct Case
    {
        const char* type;
        const char* base;
        std::vector<std::string> attributes;
    };
    // The lists are complete for their types: an attribute added to one of these records fails the
    // test until its name stands here at the same position.
    const Case cases[] = {
        {"meMissionInfo", "dbNamedObject",
         {"MissionName", "DefaultPlane", "TerrainName", "OpeningCutscene", "MissionLocation", "MissionYear",
          "MissionCode", "EnvironmentSettings", "UseHighVisMarkers", "SecondaryWeaponReq"}},
        {"meUpgradeInfo", "dbNamedObject", {"Unlocks", "Type", "AceTokensRequired", "Description"}},
        {"mePlanePack", "dbNamedObject", {"Planes", "Id"}},
        {"mePlanePackPlane", "dbNamedObject", {"Plane", "Team", "UnitType", "Health"}},
        {"meMissionPlanePack", "dbNamedObject", {"PlanePack"}},
        {"meNetworkMission", "dbNamedObject", {"Mission", "Description", "Objectives"}},
        {"meConquestWarMissions", "dbNamedObject", {"Missions"}},
        {"meSellScreen", "", {"TextureFile", "TimeoutTime", "IsSkippable"}},
        {"meSellScreenCollection", "", {"Screens", "TransitionTime", "OnExitSignal", "OnExitSignalParameter"}},
        {"meDifficulty", "dbNamedObject",
         {"PlayerHealthRechargeRate", "ExtraAttackTokensOnPlayer", "GateAddCheckpointHealthRefill",
          "PlayerMaxHealthMultiplier", "DamageToPlayerMultiplier", "DamageByPlayerMultiplier",
          "WeaponHeatUpMultiplier", "WeaponCoolDownMultiplier", "PlayerBulletCollisionScaling",
          "PlaneCollisionModifer", "AKFillTimeMultiplier", "AKConeMultiplier", "AKCrosshairSpeedMultiplier",
          "AKTimeDilationMultiplier", "WarSpeedMaxSpeedMultiplier", "WarSpeedCooldownMultiplier",
          "WarSpeedOverheatMultiplier", "SpeedMatchingParameters", "SecondaryWeaponRespawnMultiplier",
          "GroundCollisionAngleAboveAndDie", "GroundCollisionAngleBelowAndNoDamage",
          "GroundCollisionDamageMultiplierBySpeed", "GroundCollisionDamageMultiplierByAngle",
          "GroundCollisionBounceBackAngle", "WaterCollisionAngleAboveAndDie", "WaterCollisionAngleBelowAndNoDamage",
          "WaterCollisionDamageMultiplierBySpeed", "WaterCollisionDamageMultiplierByAngle",
          "WaterCollisionBounceBackAngle", "LeadTargetBeadOpacity", "AcekillDrainDueToHitsRatio",
          "AcekillDrainDueToHitsFromBossRatio"}},
        {"meGameState", "dbNamedObject",
         {"DemoMode", "CurrentMission", "SelectedPlayerPlane", "AutotestPlayerPlane", "SelectedCollisionGeometry",
          "SelectedCityScape", "FrontendConfigFile", "RunAssetViewer", "RunUI", "RunNetworkUI", "NetworkLANMode",
          "NetworkPlayerID", "TraceToLogFiles", "RunNetwork", "EnableTimeBubbleEvents", "HostAddress",
          "EnableTerrainASyncLoading", "EnableFullScreenEffects", "EnableClouds", "EnableTerrain", "EnableOcean",
          "EnableSound", "EnableParticles", "EnableCityScape", "EnableAADefences", "DefaultFOV", "CameraStyle",
          "EnableCameraCrosshairAvoidance", "CentreCrosshairOnScreen", "NetworkPausable", "SpecialManoeuvresEnabled",
          "DesignerObjectiveMessagesEnabled", "DrawNetworkStatsOnHUD", "MaximumVisibleHUDMarkerRange",
          "MinimumVisibleHUDMarkerRange", "EnableVisibleUnsafeArea", "PressBuild", "EnableCheatsMenu",
          "ForceLanguage"}},
        {"meStatisticsCriteriaEntry", "", {"CriteriaType", "CriteriaValue"}},
        {"meStatisticsPointValueEntry", "", {"Criteria", "Value", "AIValue", "DamageValue", "AIDamageValue"}},
        {"meStatisticsConfiguration", "", {"AssistTimeLimit", "AssistPointsPercentage", "PointsRequiredForLevel"}},
        {"feSelectablePlane", "dbNamedObject",
         {"ModelPath", "ModelFile", "ImageFile", "StartPosition", "EndPosition", "FlyInTime", "LightingSettings",
          "AudioID", "isDLCPlane", "PlaneRatings"}},
        {"SelectablePlaneLightingSettings", "",
         {"AmbientColor", "AmbientColor2", "LightDirection0", "LightColor0", "LightSpecular0", "LightDirection1",
          "LightColor1", "LightSpecular1", "FogRange", "FogColor"}},
        {"fePlaneRatings", "", {"WeaponsRating", "SpeedRating", "AgilityRating", "ArmorRating"}},
        {"mePlaneVariant", "dbNamedObject", {"PlaneTeam", "NumVariants"}},
        {"meSelectablePlanes", "dbNamedObject", {"SelectablePlanes"}},
        {"gfxFontNameAndPath", "", {"FontName", "FontPath"}},
        {"meFontList", "dbNamedObject", {"Fonts"}},
        {"meRewardManager", "dbNamedObject", RewardAttributeNames()},
    };
    std::string mismatches;
    for (const Case& c : cases)
    {
        // A missing type gets its own line and is skipped, so one gap does not hide the mismatches
        // of the types after it.
        dbObjectType* type = types->FindObjectType(c.type);
        if (type == nullptr)
        {
            mismatches += std::string("no type ") + c.type + "\n";
            continue;
        }
        // Has to come before AttributeNames, which reads the attribute list as it stands at that
        // moment.
        type->ResolvePendingAttributes();
        // Null for a type without a base. Both uses below put "" in its place, since a std::string
        // cannot be made from a null pointer.
        const char* base = type->GetBaseTypeName();
        if (AttributeNames(type) != c.attributes || std::string(base != nullptr ? base : "") != c.base)
        {
            // The line shows what was found, not what was expected. Were the two attributes of
            // mePlanePack registered the other way round, it would read "mePlanePack: Id Planes
            // (base dbNamedObject)".
            mismatches += std::string(c.type) + ":";
            for (const std::string& name : AttributeNames(type))
                mismatches += " " + name;
            mismatches += std::string(" (base ") + (base != nullptr ? base : "") + ")\n";
        }
    }
    // Empty when every case matches; the caller turns that into the exit code of its child
    // process.
    return mismatches;
}

// The child writes the mismatches to its error output and exits with 0 only when there are none.
// The empty pattern accepts whatever was written, so the exit code alone decides, and the text is
// there to be read when the test fails.
TEST(meCampaignRecordTypes, AttributesAreRegisteredInTheTablesOrderWithTheirBase)
{
    // Checks the generated list itself first, so that a slip in building it is not taken for a
    // wrong registration.
    ASSERT_EQ(RewardAttributeNames().size(), 60u);
    // A fresh registry holds the attributes in registration order until it sorts them; it is
    // made in a child process, so that this process keeps its own.
    EXPECT_EXIT(
        {
            dbTypeManager::Shutdown();
            dbTypeManager* types = dbTypeManager::Instance();
            dbStaticRegistration_RunAll();
            const std::string mismatches = RegistrationMismatches(types);
            std::fputs(mismatches.c_str(), stderr);
            std::exit(mismatches.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Goes both ways: from a value to its name through the enumeration type, and from a text to its
// value through a record's attribute. The difficulty level names are then held against the same
// table.
TEST_F(meCampaignRecords, EnumerationsCountFromZeroInNameOrder)
{
    struct Case
    {
        const char* enumeration;
        std::vector<std::string> names;
    };
    // The second entry is used again below as the list of level names (cases[1]), so
    // aiMissionDifficulty has to stay in that place.
    const Case cases[] = {
        {"meMissionRequirement", {"Any", "Bombs", "Rockets", "Torpedos", "BombsOrRockets", "None"}},
        {"aiMissionDifficulty", {"Normal", "Intermediate", "Hard", "Multiplayer"}},
        {"meStatisticsCriteria", {"ModelName", "EntityType", "LogicPropertiesID"}},
        {"fePlaneTeam", {"Allied", "Axis"}},
    };
    // Enumerations are registered as attributes of the root type, not of the records that use
    // them, so they are looked for there by name.
    const dbObjectType* root = types->GetRootType();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.enumeration);
        const dbEnumType* found = nullptr;
        // The loop runs on after a match, so the last attribute of that name counts. An attribute
        // that is no enumeration makes the cast give null, which the assertion below catches.
        for (size_t i = 0; i < root->GetAttributeCount(); ++i)
            if (std::string(root->GetAttribute(i)->GetName()) == c.enumeration)
                found = dynamic_cast<const dbEnumType*>(root->GetAttribute(i));
        ASSERT_NE(found, nullptr);
        // An ASSERT, because the loop below indexes the registered names by the expected count and
        // would read past the end of a shorter enumeration.
        ASSERT_EQ(found->GetValueCount(), int32_t(c.names.size()));
        for (size_t value = 0; value < c.names.size(); ++value)
            EXPECT_EQ(found->GetValueNames()[value], c.names[value]);
    }
    // The text of a value gives its index.
    meMissionInfo* mission = Make<meMissionInfo>(nullptr, "m");
    ASSERT_NE(mission, nullptr);
    // In the table above these texts stand at 0, 3 and 5: the first, one from the middle and the
    // last.
    for (const auto& [text, value] : {std::pair{"Any", meMissionRequirement_Any}, {"Torpedos", meMissionRequirement_Torpedos},
                                      {"None", meMissionRequirement_None}})
    {
        ASSERT_TRUE(mission->SetAttributeText("SecondaryWeaponReq", text)) << text;
        EXPECT_EQ(mission->SecondaryWeaponReq, value) << text;
    }
    for (int32_t level = 0; level < aiMissionDifficulty_Count; ++level)
        EXPECT_EQ(aiMissionDifficulty_GetName(level), cases[1].names[size_t(level)]);
    // Outside the range the answer is null, not a name. With four levels, -1 and 4 are the nearest
    // indices on either side.
    EXPECT_EQ(aiMissionDifficulty_GetName(-1), nullptr);
    EXPECT_EQ(aiMissionDifficulty_GetName(4), nullptr);
    // The record was made without a folder, so no tree frees it.
    delete mission;
}

// Creates each record by its type name and reads the value back as text, so the way values are
// written is checked along with the defaults: a float has three decimals (100 is "100.000"), a
// flag is "True" or "False", and an enumeration value is its name.
TEST_F(meCampaignRecords, RecordsMadeByTheDatabaseHoldTheConstructionValues)
{
    char text[64];
    struct Case
    {
        const char* type;
        const char* attribute;
        const char* value;
    };
    // CriteriaType reads back as the number 3, not as a name: the three names of
    // meStatisticsCriteria in the test above take 0 to 2, so 3 matches none of them.
    const Case cases[] = {
        {"mePlanePackPlane", "Plane", ""},
        {"mePlanePackPlane", "Team", "Neutral"},
        {"mePlanePackPlane", "UnitType", "Fighter"},
        {"mePlanePackPlane", "Health", "100.000"},
        {"mePlanePack", "Id", "4294967295"},
        {"meSellScreenCollection", "TransitionTime", "2.000"},
        {"meSellScreenCollection", "OnExitSignal", ""},
        {"meSellScreen", "TimeoutTime", "0.000"},
        {"meSellScreen", "IsSkippable", "False"},
        {"meMissionInfo", "SecondaryWeaponReq", "Any"},
        {"meMissionInfo", "UseHighVisMarkers", "False"},
        {"meDifficulty", "PlayerHealthRechargeRate", "0.000"},
        {"meDifficulty", "PlayerMaxHealthMultiplier", "1.000"},
        {"meDifficulty", "WarSpeedOverheatMultiplier", "1.000"},
        {"meDifficulty", "SecondaryWeaponRespawnMultiplier", "1.000"},
        {"meDifficulty", "LeadTargetBeadOpacity", "1.000"},
        {"meDifficulty", "AcekillDrainDueToHitsRatio", "0.000"},
        {"meDifficulty", "AcekillDrainDueToHitsFromBossRatio", "0.000"},
        {"meGameState", "HostAddress", "127.0.0.1"},
        {"meGameState", "RunUI", "True"},
        {"meGameState", "EnableTerrainASyncLoading", "True"},
        {"meGameState", "EnableAADefences", "True"},
        {"meGameState", "DefaultFOV", "50.000"},
        {"meGameState", "MaximumVisibleHUDMarkerRange", "4000.000"},
        {"meGameState", "MinimumVisibleHUDMarkerRange", "1.000"},
        {"meGameState", "CentreCrosshairOnScreen", "True"},
        {"meGameState", "SelectedPlayerPlane", ""},
        {"meStatisticsCriteriaEntry", "CriteriaType", "3"},
        {"meStatisticsPointValueEntry", "Value", "1.000"},
        {"meStatisticsConfiguration", "AssistTimeLimit", "0.000"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + "." + c.attribute);
        // Works for the types without a dbNamedObject base too, such as meSellScreen: they are
        // handled through a dbNamedObject pointer like the others.
        dbNamedObject* object = types->CreateObject(c.type, "x");
        ASSERT_NE(object, nullptr);
        // The buffer is shared by all the cases. Without this ASSERT a failed read could leave the
        // text of the case before it to be compared.
        ASSERT_TRUE(object->GetAttributeText(c.attribute, text, sizeof(text)));
        EXPECT_STREQ(text, c.value);
        // Plain records come wrapped: the type's destroy frees both.
        object->GetObjectType()->DestroyInstance(object, false);
    }
    // Every multiplier of the difficulty record starts at 1.
    const meDifficulty difficulty;
    // This record is a plain C++ object that the registry had no part in, so the values can only
    // come from its own construction.
    for (float multiplier :
         {difficulty.PlayerMaxHealthMultiplier, difficulty.DamageToPlayerMultiplier, difficulty.DamageByPlayerMultiplier,
          difficulty.WeaponHeatUpMultiplier, difficulty.WeaponCoolDownMultiplier, difficulty.PlayerBulletCollisionScaling,
          difficulty.PlaneCollisionModifer, difficulty.AKFillTimeMultiplier, difficulty.AKConeMultiplier,
          difficulty.AKCrosshairSpeedMultiplier, difficulty.AKTimeDilationMultiplier,
          difficulty.WarSpeedMaxSpeedMultiplier, difficulty.WarSpeedCooldownMultiplier,
          difficulty.WarSpeedOverheatMultiplier, difficulty.SecondaryWeaponRespawnMultiplier})
        EXPECT_EQ(multiplier, 1.0f);
    // Follows from the recharge rate, which the table above expects to start at 0.
    EXPECT_FALSE(difficulty.DoesPlayerHealthRecharge());
}

// Elements of a list are made by the list, not by CreateObject, so this is a second way to a new
// record and has to end in the same values as the test above.
TEST_F(meCampaignRecords, DefaultElementsOfTheListsHoldTheConstructionValues)
{
    mePlanePack pack;
    // One element comes from the insertion and two from the growth to 3, so both ways of making a
    // default element are covered.
    pack.Planes.InsertDefault(0);
    pack.Planes.Resize(3);
    for (const mePlanePackPlane& plane : pack.Planes)
    {
        EXPECT_STREQ(plane.Plane.c_str(), "");
        EXPECT_EQ(plane.Team, aiTeam_Neutral);
        EXPECT_EQ(plane.UnitType, aiUnitType_Fighter);
        EXPECT_EQ(plane.Health, 100.0f);
    }
    meSellScreenCollection collection;
    // As above: one screen is inserted and one comes from the growth to 2.
    collection.Screens.InsertDefault(0);
    collection.Screens.Resize(2);
    for (const meSellScreen& screen : collection.Screens)
    {
        EXPECT_STREQ(screen.TextureFile.c_str(), "");
        EXPECT_EQ(screen.TimeoutTime, 0.0f);
        EXPECT_FALSE(screen.IsSkippable);
    }
    // Without a signal of its own the collection ends with "ExitGame" "SellScreensDone".
    EXPECT_STREQ(collection.GetExitSignal(), "ExitGame");
    EXPECT_STREQ(collection.GetExitSignalParameter(), "SellScreensDone");
    // Once the two fields hold text of their own, the getters return it in place of the fixed
    // pair.
    collection.OnExitSignal = crString("Next");
    collection.OnExitSignalParameter = crString("Screen2");
    EXPECT_STREQ(collection.GetExitSignal(), "Next");
    EXPECT_STREQ(collection.GetExitSignalParameter(), "Screen2");
}

// Builds near misses next to the real records: the right type in the wrong folder, and the right
// folder or name with the wrong type. Each of them has to come back as null, never as a record of
// another type.
TEST_F(meCampaignRecords, LookUpsFindRecordsOnlyInTheirFolderAndOfTheirType)
{
    // The tree has none of the folders yet, so a look-up has to cope with a missing folder as well
    // as with a missing record.
    EXPECT_EQ(meMissionInfo::Find("m1"), nullptr);
    EXPECT_EQ(meConquestWarMissions::Find(), nullptr);
    meMissionInfo* mission = Make<meMissionInfo>(root->CreateFolderPath("global/metagame/missions"), "m1");
    meUpgradeInfo* upgrade = Make<meUpgradeInfo>(root->CreateFolderPath("global/metagame/upgrades"), "u1");
    // A conquest war of another type is not one; a mission elsewhere is not found.
    Make<meNetworkMission>(root->CreateFolderPath("global/network/missions"), "ConquestWar");
    // Right type, wrong folder: this is one level above the missions.
    Make<meMissionInfo>(root->CreateFolderPath("global/metagame"), "m2");
    // Right folder, wrong type. The folder exists since "m1" was made, so it is found here and not
    // created.
    Make<meUpgradeInfo>(root->FindFolder("global/metagame/missions"), "u2");
    EXPECT_EQ(meMissionInfo::Find("m1"), mission);
    EXPECT_EQ(meMissionInfo::Find("m2"), nullptr);
    EXPECT_EQ(meMissionInfo::Find("u2"), nullptr);
    // A null name is allowed and finds nothing.
    EXPECT_EQ(meMissionInfo::Find(nullptr), nullptr);
    EXPECT_EQ(meUpgradeInfo::Find("u1"), upgrade);
    // The tree now has an object named "ConquestWar", but it is a meNetworkMission. The name alone
    // would have matched; the type check turns it down.
    EXPECT_EQ(meConquestWarMissions::Find(), nullptr);
    EXPECT_EQ(meDifficulty_Find("m1"), nullptr);
}

TEST_F(meCampaignRecords, TheDemoDataHoldsTheCampaignRecords)
{
    // Without the variable the test fails and is not skipped, so a wrong set-up cannot pass for
    // good data.
    const char* source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    dbFolder* global = root->CreateFolderPath("global");
    ASSERT_TRUE(dbXmlObjectReader_ReadDirectory(types, global, (std::string(source) + "/data/databases/global").c_str(),
                                                false));
    // A difficulty record is found by the name of its level, so the data needs one record for each
    // name of the enumeration.
    for (int32_t level = 0; level < aiMissionDifficulty_Count; ++level)
        EXPECT_NE(meDifficulty_Find(aiMissionDifficulty_GetName(level)), nullptr) << level;
    // "Easy" occurs in the reward attributes, but it is not one of the enumeration's names, which
    // begin at "Normal".
    EXPECT_EQ(meDifficulty_Find("Easy"), nullptr);
    const meDifficulty* normal = meDifficulty_Find("Normal");
    ASSERT_NE(normal, nullptr);
    // The member is called SpeedMatchingParams, while the attribute is registered as
    // SpeedMatchingParameters: data and code use different names for it.
    EXPECT_EQ(normal->SpeedMatchingParams.EnabledSinglePlayer, 1);
    EXPECT_EQ(normal->SpeedMatchingParams.InterpolationStrength, 0.5f);
    // The data has to hold both answers: health recharges on "Normal" and does not in
    // "Multiplayer".
    EXPECT_TRUE(normal->DoesPlayerHealthRecharge());
    EXPECT_FALSE(meDifficulty_Find("Multiplayer")->DoesPlayerHealthRecharge());

    const meMissionInfo* mission = meMissionInfo::Find("demo_dogfight");
    ASSERT_NE(mission, nullptr);
    EXPECT_STREQ(mission->DefaultPlane.c_str(), "spitfire1");
    EXPECT_EQ(mission->SecondaryWeaponReq, meMissionRequirement_Any);
    ASSERT_NE(meUpgradeInfo::Find("SpitfireMkV"), nullptr);
    EXPECT_EQ(meUpgradeInfo::Find("SpitfireMkV")->AceTokensRequired, 3);

    // The directory reader binds a reference only to an object read before it: the binary
    // database the game loads binds them all (its start-up test reports no unbound reference).
    const meConquestWarMissions* war = meConquestWarMissions::Find();
    ASSERT_NE(war, nullptr);
    // Only the number of entries is checked, because an entry whose mission was read later may
    // still be null here. The two missions are looked up by name instead, and
    // TheConquestWarRefersToItsNetworkMissions checks the bound pointers.
    ASSERT_EQ(war->Missions.size(), 2u);
    for (const char* name : {"ChannelDogfight", "NetworkConquest"})
        ASSERT_NE(meRecord_Find("global/network/missions", name, meNetworkMission::GetStaticObjectType()), nullptr)
            << name;
    // Found by its path, which says nothing of the type, so the type is compared separately.
    dbNamedObject* tie = objects->FindObjectByPath("global/metagame/planepacks/DemoDogfight");
    ASSERT_NE(tie, nullptr);
    EXPECT_EQ(tie->GetObjectType(), meMissionPlanePack::GetStaticObjectType());

    const meSellScreenCollection* screens = meSellScreenCollection::Find("PreGame");
    ASSERT_NE(screens, nullptr);
    ASSERT_EQ(screens->Screens.size(), 2u);
    EXPECT_EQ(screens->Screens[0].TimeoutTime, 3.0f);
    EXPECT_EQ(screens->TransitionTime, 1.5f);
    // This is also the text GetExitSignalParameter falls back to, so it holds whether the data
    // gives the parameter or leaves it out.
    EXPECT_STREQ(screens->GetExitSignalParameter(), "SellScreensDone");

    dbNamedObject* fonts = objects->FindObjectByPath("global/ui/startupfonts");
    ASSERT_NE(fonts, nullptr);
    // An ASSERT, because the static_cast in the next step is valid only for a meFontList.
    ASSERT_EQ(fonts->GetObjectType(), meFontList::GetStaticObjectType());
    const dbVector<gfxFontNameAndPath>& list = static_cast<meFontList*>(fonts)->Fonts;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_STREQ(list[0].FontName.c_str(), "Futura");
    EXPECT_STREQ(list[1].FontPath.c_str(), "Calibri");
}

// The front end's planes, their variants and menu order, the press unlocks and the cheat codes of
// the demo data: each read back as its own type.
TEST_F(meCampaignRecords, TheDemoDataHoldsTheFrontEndPlanesThePressUnlocksAndTheCheatCodes)
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    dbFolder* global = root->CreateFolderPath("global");
    ASSERT_TRUE(dbXmlObjectReader_ReadDirectory(types, global, (std::string(source) + "/data/databases/global").c_str(),
                                                false));
    // Gives null both for a missing object and for one of another type, so the callers'
    // static_cast never meets a wrong type; their own ASSERT then stops on the null. The checks in
    // here are EXPECTs because a failing ASSERT returns without a value, which a function that
    // returns a pointer does not allow.
    auto find = [&](const char* path, dbObjectType* type) -> dbNamedObject* {
        dbNamedObject* object = objects->FindObjectByPath(path);
        EXPECT_NE(object, nullptr) << path;
        if (object != nullptr)
        {
            EXPECT_EQ(object->GetObjectType(), type) << path;
        }
        return object != nullptr && object->GetObjectType() == type ? object : nullptr;
    };

    const meSelectablePlanes* order = static_cast<const meSelectablePlanes*>(
        find("global/metagame/planeSelectOrder", meSelectablePlanes::GetStaticObjectType()));
    ASSERT_NE(order, nullptr);
    ASSERT_EQ(order->SelectablePlanes.size(), 2u);
    // Each base name in the menu has its variant record, and its first variant a plane record.
    const fePlaneTeam sides[] = {fePlaneTeam_Allied, fePlaneTeam_Axis};
    // The menu position also picks the expected side: the first plane is Allied, the second Axis.
    // The size check above keeps the index within the two sides.
    for (size_t i = 0; i < order->SelectablePlanes.size(); ++i)
    {
        const std::string base = order->SelectablePlanes[i].c_str();
        SCOPED_TRACE(base);
        const mePlaneVariant* variant = static_cast<const mePlaneVariant*>(
            find(("global/metagame/planevariants/" + base).c_str(), mePlaneVariant::GetStaticObjectType()));
        ASSERT_NE(variant, nullptr);
        EXPECT_EQ(variant->PlaneTeam, sides[i]);
        EXPECT_EQ(variant->NumVariants, 1u);
        // A plane record is named by its base name and the variant's number: base "bf109" with
        // variant 1 is "bf1091". With NumVariants at 1 there is just the one to look for.
        const feSelectablePlane* plane = static_cast<const feSelectablePlane*>(
            find(("global/metagame/planes/" + base + "1").c_str(), feSelectablePlane::GetStaticObjectType()));
        ASSERT_NE(plane, nullptr);
        EXPECT_FALSE(plane->isDLCPlane);
        EXPECT_GT(plane->FlyInTime, 0.0f);
        EXPECT_GT(plane->PlaneRatings.AgilityRating, 0.0f);
        // No lighting in the data: the plane view's default lights.
        EXPECT_EQ(plane->LightingSettings.LightDirection0.y, -0.97f);
    }

    const mePressUnlocks* press = mePressUnlocks::Find();
    ASSERT_NE(press, nullptr);
    ASSERT_EQ(press->Missions.size(), 1u);
    EXPECT_STREQ(press->Missions[0].c_str(), "demo_dogfight");
    ASSERT_EQ(press->Planes.size(), 2u);
    // The press unlocks name planes by variant, with the number at the end, not by the base name
    // the menu uses.
    EXPECT_STREQ(press->Planes[1].c_str(), "bf1091");

    // The data holds the code twice, in the general folder and in the win32 one, and both copies
    // have to agree on kind and length.
    for (const char* path : {"global/cheats/DemoCheatMenu", "global/cheats_win32/DemoCheatMenu"})
    {
        const cheatSequence* code =
            static_cast<const cheatSequence*>(find(path, cheatSequence::GetStaticObjectType()));
        ASSERT_NE(code, nullptr);
        EXPECT_EQ(code->CheatType, cheatType_UnlockCheatMenu) << path;
        EXPECT_EQ(code->InputSequence.size(), 8u) << path;
        // Entered is 0 after reading: no part of the code counts as typed in yet.
        EXPECT_EQ(code->Entered, 0) << path;
    }
}

// A plane variant without a side is on neither (2); a selectable plane without lighting has the
// plane view's default lights; what the data gives is kept.
TEST_F(meCampaignRecords, FrontEndPlaneRecordsWithoutSideOrLightingKeepTheirDefaults)
{
    // Each variant leaves out what the other gives: "spitfire" has no PlaneTeam and "bf109" no
    // NumVariants. Every default is thus checked beside a value that was read, and a reader that
    // reset the whole record would show.
    ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(
        types, root,
        "<dbFolder name=\"global\"><dbFolder name=\"metagame\">"
        "<dbFolder name=\"planevariants\">"
        "<dbNamedObject name=\"spitfire\" type=\"mePlaneVariant\"><dbAttribute name=\"NumVariants\" value=\"3\" />"
        "</dbNamedObject>"
        "<dbNamedObject name=\"bf109\" type=\"mePlaneVariant\"><dbAttribute name=\"PlaneTeam\" value=\"Axis\" />"
        "</dbNamedObject></dbFolder>"
        "<dbFolder name=\"planes\">"
        "<dbNamedObject name=\"spitfire1\" type=\"feSelectablePlane\">"
        "<dbAttribute name=\"ModelFile\" value=\"spitfire\" /><dbAttribute name=\"FlyInTime\" value=\"2.5\" />"
        "<dbAttribute name=\"isDLCPlane\" value=\"True\" /></dbNamedObject>"
        "</dbFolder></dbFolder></dbFolder>"));
    const auto* spitfire =
        static_cast<const mePlaneVariant*>(objects->FindObjectByPath("global/metagame/planevariants/spitfire"));
    const auto* bf109 = static_cast<const mePlaneVariant*>(objects->FindObjectByPath("global/metagame/planevariants/bf109"));
    ASSERT_NE(spitfire, nullptr);
    ASSERT_NE(bf109, nullptr);
    ASSERT_EQ(spitfire->GetObjectType(), mePlaneVariant::GetStaticObjectType());
    // The enumeration has two names, Allied at 0 and Axis at 1. The default 2 lies past both, so
    // it cannot be mistaken for a side given in the data.
    EXPECT_EQ(spitfire->PlaneTeam, fePlaneTeam_Neither);
    EXPECT_EQ(spitfire->NumVariants, 3u);
    EXPECT_EQ(bf109->PlaneTeam, fePlaneTeam_Axis);
    // Without the attribute the count is 0, so a variant record that gives only its side announces
    // no planes.
    EXPECT_EQ(bf109->NumVariants, 0u);

    const auto* plane = static_cast<const feSelectablePlane*>(objects->FindObjectByPath("global/metagame/planes/spitfire1"));
    ASSERT_NE(plane, nullptr);
    ASSERT_EQ(plane->GetObjectType(), feSelectablePlane::GetStaticObjectType());
    EXPECT_STREQ(plane->ModelFile.c_str(), "spitfire");
    // ModelPath was left out and stays empty, although ModelFile beside it was given.
    EXPECT_STREQ(plane->ModelPath.c_str(), "");
    EXPECT_EQ(plane->FlyInTime, 2.5f);
    EXPECT_TRUE(plane->isDLCPlane);
    // Compares exactly and without a tolerance, since the defaults are plain constants that
    // nothing has calculated with. The name goes into the message because a failure for any of the
    // vectors would otherwise point at the same four checks.
    auto expectVector = [](const maVector4D& actual, float x, float y, float z, float w, const char* what) {
        EXPECT_EQ(actual.x, x) << what;
        EXPECT_EQ(actual.y, y) << what;
        EXPECT_EQ(actual.z, z) << what;
        EXPECT_EQ(actual.w, w) << what;
    };
    const SelectablePlaneLightingSettings& light = plane->LightingSettings;
    // The two ambient colours differ only in green and blue, which trade places (0.25, 0.35
    // against 0.35, 0.25), so mixing up the two fields would fail here.
    expectVector(light.AmbientColor, 0.25f, 0.25f, 0.35f, 1.0f, "AmbientColor");
    expectVector(light.AmbientColor2, 0.25f, 0.35f, 0.25f, 1.0f, "AmbientColor2");
    expectVector(light.LightColor0, 0.9f, 0.9f, 0.9f, 1.0f, "LightColor0");
    // The specular colours have 0 as their fourth component, where the ambient and light colours
    // have 1.
    expectVector(light.LightSpecular0, 0.7f, 0.6f, 0.5f, 0.0f, "LightSpecular0");
    expectVector(light.LightColor1, 0.9f, 0.9f, 0.9f, 1.0f, "LightColor1");
    expectVector(light.LightSpecular1, 0.7f, 0.6f, 0.5f, 0.0f, "LightSpecular1");
    expectVector(light.FogColor, 0.0f, 0.0f, 0.0f, 0.0f, "FogColor");
    // Both lights have the same colour and specular values, so the directions are what tells them
    // apart.
    EXPECT_EQ(light.LightDirection0.y, -0.97f);
    EXPECT_EQ(light.LightDirection0.z, 0.3f);
    EXPECT_EQ(light.LightDirection1.z, 1.0f);
    EXPECT_EQ(light.FogRange.x, 0.0f);
}

// Checks the pointers that the demo data test leaves open: a list entry has to reach its mission
// even when that mission comes later in the text.
TEST_F(meCampaignRecords, TheConquestWarRefersToItsNetworkMissions)
{
    // References bind once the whole text is read, whatever the order.
    dbPointerBinder* binder = objects->CreatePointerBinder();
    // Holds binding back during the read. "Later" does not exist yet when the list that names it
    // is read, so binding at that moment would find nothing for the second entry.
    ++binder->suspendCount;
    // "First" stands before the list and "Later" after it, so one text covers a reference
    // backwards and one forwards.
    ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(
        types, root,
        "<dbFolder name=\"global\"><dbFolder name=\"network\"><dbFolder name=\"missions\">"
        "<dbNamedObject name=\"First\" type=\"meNetworkMission\"><dbAttribute name=\"Mission\" value=\"m1\" />"
        "</dbNamedObject>"
        "<dbNamedObject name=\"ConquestWar\" type=\"meConquestWarMissions\"><dbVector name=\"Missions\" size=\"2\">"
        "<dbVectorElement value=\"/global/network/missions/First\" />"
        "<dbVectorElement value=\"/global/network/missions/Later\" />"
        "</dbVector></dbNamedObject>"
        "<dbNamedObject name=\"Later\" type=\"meNetworkMission\"><dbAttribute name=\"Mission\" value=\"m2\" />"
        "</dbNamedObject></dbFolder></dbFolder></dbFolder>"));
    // The order matters: the count goes down to end the suspension, Bind then resolves what was
    // collected, and only after that may the binder be destroyed.
    --binder->suspendCount;
    binder->Bind();
    objects->DestroyPointerBinder();
    // The same path as in the look-up test, but this time the object there has the right type and
    // is found.
    const meConquestWarMissions* war = meConquestWarMissions::Find();
    ASSERT_NE(war, nullptr);
    ASSERT_EQ(war->Missions.size(), 2u);
    // An unbound entry would be null, so both are asserted before they are followed.
    ASSERT_NE(war->Missions[0], nullptr);
    ASSERT_NE(war->Missions[1], nullptr);
    EXPECT_STREQ(war->Missions[0]->Mission.c_str(), "m1");
    // "m2" can only come from "Later", which shows that the forward reference was bound and that
    // the entries kept their order.
    EXPECT_STREQ(war->Missions[1]->Mission.c_str(), "m2");
}
} // namespace
