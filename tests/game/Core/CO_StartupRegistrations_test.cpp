// The game tree's start-up registrations: once the program's static initialisers ran, every
// class the data and the scripts name is registered with its base (a base named before it is
// registered counts), and every enumeration with its value names in value order; an enumeration
// value past its table prints as its number, and text reads accept only the names. The entry
// numbers the types in the registration order, whatever order the link gave their initialisers.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <string>
#include <vector>

#include "Database/DB_EnumType.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_TypeManager.h"
#include "Core/CO_StartupRegistrations.h"

namespace
{
// One row of the expected class table: a class name, the base it must report, and the group it
// belongs to.
struct RegisteredClass
{
    // Appears in the failure text, and also places the network game's types in the numbering test,
    // which inserts them before the first row whose step is above 7. Rows therefore have to stay
    // in ascending step order.
    int step;
    const char* name;
    const char* base; // "" for a class registered without a base
};

// One expected enumeration. A name's position in values is the number it must stand for, so the
// list has to be complete and in value order.
struct RegisteredEnum
{
    int step;
    const char* name;
    std::vector<const char*> values;
};

// Row order matters here: the numbering test requires type numbers to rise from one row to the
// next, so a new class goes where it is registered, not at the end. A base may sit on a later row
// than the class that names it: aiAnchor comes first, while its base aiEntity is in the step 3
// group.
const RegisteredClass kClasses[] = {
    {1, "aiAnchor", "aiEntity"},
    {1, "aiCutsceneRTUHelper", "dbNamedObject"},
    {1, "aiEKZParameters", "dbNamedObject"},
    {1, "aiSpeedFOVCorrelation", "dbNamedObject"},
    {3, "aiPlaneDamageSettings", "dbNamedObject"},
    {3, "aiAircraftEntity", "aiEntity"},
    {3, "aiBuildingEntity", "aiEntity"},
    {3, "aiEntity", "aiEntityPlacement"},
    {3, "aiFlakGunEntity", "aiEntity"},
    {3, "aiLandMarkEntity", "aiEntity"},
    {3, "aiObjectiveCycling", "dbNamedObject"},
    {3, "aiPlayerCameraZoom", "dbNamedObject"},
    {3, "aiPlayerAircraftEntity", "aiAircraftEntity"},
    {3, "aiShipEntity", "aiEntity"},
    {3, "aiSpotlightEntity", "aiEntity"},
    {3, "aiTrainCarriageEntity", "aiEntity"},
    {3, "aiTrainLocomotiveEntity", "aiTrainCarriageEntity"},
    {3, "aiVehicleEntity", "aiEntity"},
    {4, "aiLittlePeopleGroupEntity", "aiEntity"},
    {5, "aiContainmentField", "aiPlacement"},
    {5, "aiXPLogicProperties", ""},
    {5, "aiGlobalLogicProperties", ""},
    {5, "aiSmokeEvasionReactionParameters", "dbNamedObject"},
    {5, "aiDamageEvasionReactionParameters", "dbNamedObject"},
    {5, "aiAKEvasionReactionParameters", "dbNamedObject"},
    {5, "aiEvasionReactionParameters", "dbNamedObject"},
    {5, "aiFiringBurstParameters", "dbNamedObject"},
    {5, "aiDogfightOvershootParameters", "dbNamedObject"},
    {5, "aiRocketSalvoParameters", "dbNamedObject"},
    {5, "aiSpecialAttackMove", "dbNamedObject"},
    {5, "aiLogicProperties", "dbNamedObject"},
    {5, "aiTokenSystem", "dbNamedObject"},
    {6, "aiMission", "dbNamedObject"},
    {6, "aiLandMarkSequenceList", "dbNamedObject"},
    {6, "aiMissionActionGrade", "dbNamedObject"},
    {6, "aiMissionAction", "dbNamedObject"},
    {6, "aiMissionActionSequence", "dbNamedObject"},
    {6, "aiEntityPlacement", "aiPositionablePlacement"},
    {6, "aiPlacement", "dbNamedObject"},
    {6, "aiPositionablePlacement", "aiPlacement"},
    {6, "aiMovementPath", ""},
    {6, "aiRailSegment", ""},
    {6, "aiRoadJunctionEntry", ""},
    {6, "aiRoadJunction", ""},
    {6, "aiRoadJunctionInnerPath", ""},
    {6, "aiRoadSegment", ""},
    {6, "aiRoadAndRailMap", "dbNamedObject"},
    {8, "aiGlobalPhysicsProperties", ""},
    {8, "aiFlightPhysicsPropertiesProxy", "dbNamedObject"},
    {8, "lgcyFlightModelDataProxy", "dbNamedObject"},
    {8, "LgcyDeprecatedPhysics", "dbNamedObject"},
    {8, "aiTrainPhysicsProperties", "dbNamedObject"},
    {8, "aiVehiclePhysicsProperties", "dbNamedObject"},
    {8, "aiSpotlightPhysicsProperties", "dbNamedObject"},
    {8, "aiShipPhysicsProperties", "dbNamedObject"},
    {9, "aiBattleCam", ""},
    {9, "ValdryTokenValues", ""},
    {9, "aiAceKillStatistics", ""},
    {9, "aiObjectiveStatistics", ""},
    {9, "aiValdryTokenStatistics", ""},
    {9, "aiPlayerControlData", ""},
    {9, "aiPlayerEffectsSettings", "dbNamedObject"},
    {9, "aiPlayerIntensityControl", "dbNamedObject"},
    {9, "aiAceKillXPModifiers", "dbNamedObject"},
    {9, "aiAceKillParams", "dbNamedObject"},
    {9, "aiAceKillOldCutsceneParams", "dbNamedObject"},
    {9, "aiAceKillTargetTypeParams", "dbNamedObject"},
    {9, "aiSpeedMatchingParams", ""},
    {10, "aiScriptRTUHelper", "dbNamedObject"},
    {10, "aiFireZoneParameters", "dbNamedObject"},
    {10, "aiFlakZone", "dbNamedObject"},
    {10, "aiShipSpotlightProperties", "dbNamedObject"},
    {11, "aiVehicleSquad", "aiPlacement"},
    {13, "aiTurretLoadout", "dbNamedObject"},
    {13, "aiTurretProperties", "dbNamedObject"},
    {14, "cnOctopusDeathSettings::NodeNameList", "dbNamedObject"},
    {14, "cnOctopusDeathSettings", "dbNamedObject"},
    {14, "cnBreakApartSettings", "dbNamedObject"},
    {14, "cnCollisionSettings", "dbNamedObject"},
    {14, "cnCollisionModelPrototype", "dbNamedObject"},
    {14, "cnHitLocationDeath", "dbNamedObject"},
    {14, "cnAceKillOcclusionZone", "dbNamedObject"},
    {14, "cnHitLocationTemplate", "dbNamedObject"},
    {14, "cnPlaneChunkSpec", "dbNamedObject"},
    {15, "coFileIOManager", "dbNamedObject"},
    {16, "coMemoryPoolSettings", "dbNamedObject"},
    {16, "coInGamePoolConfiguration", "dbNamedObject"},
    {18, "fePlaneRatings", "dbNamedObject"},
    {18, "feSelectablePlane", "dbNamedObject"},
    {18, "mePlaneVariant", "dbNamedObject"},
    {18, "meSelectablePlanes", "dbNamedObject"},
    {18, "SelectablePlaneLightingSettings", "dbNamedObject"},
    {18, "muloFrontEndManager", "dbNamedObject"},
    {19, "muloSubtitle", ""},
    {19, "muloSubtitlePlayer", ""},
    {20, "gfxFontNameAndPath", "dbNamedObject"},
    {20, "meFontList", "dbNamedObject"},
};

// Positions are the expected values, so in aiTeam "Neutral" is 0 and "Axis" is 2. "None" has no
// fixed place: it is value 0 of cnAKZTargetType but the last one, 25, of cnPlaneChunkType. The row
// order of this table is not checked, only the order inside each row.
const RegisteredEnum kEnums[] = {
    {1, "aiAnchor::ProximityEffect", {"None", "Birds"}},
    {3, "aiAircraftEntitySmokeTrailType", {"SmokeTrailType_Red", "SmokeTrailType_White", "SmokeTrailType_Black"}},
    {4, "aiLittlePeoplePersistence", {"Persistent", "Transient"}},
    {4, "aiLittlePeopleFormationType", {"RandomWithinRadius", "NColumns", "RandomWithinQuad"}},
    {5, "aiExperienceLevel", {"Boss", "Ace", "Veteran", "Pilot", "Rookie", "RookieMinus"}},
    {6, "aiManeuverDirection", {"Left", "Right", "Random", "Straight"}},
    {6, "aiMissionActionType", {"None", "Turn", "SidewaysDive", "UpsideDownDive", "Climb", "Roll", "Loop", "Immelmann"}},
    {6, "aiTeam", {"Neutral", "Allies", "Axis", "Hostile"}},
    {6, "aiEntityType", {"SimpleAIAircraft", "ComplexAIAircraft", "PlayerAircraft", "DyingAircraft", "Building", "LandMark", "ComplexVehicle", "SimpleVehicle", "LittlePeopleGroup", "TrainLocomotive", "TrainCarriage", "FlakGun", "Spotlight", "Ship", "DyingVehicle", "DyingShip", "Anchor"}},
    {6, "aiUnitType", {"Unknown", "Fighter", "FighterBomber", "DiveBomber", "Bomber", "Building", "LandMark", "Car", "Train", "FlakGun", "Spotlight", "AATurret", "Ship", "LittlePeople", "NightFighter"}},
    {6, "Status", {"Inactive", "Active"}},
    {14, "cnHitTestType", {"BoundingVolume", "HitLocations", "Mesh", "MeshInHitLocations"}},
    {14, "cnHitLocationTemplate::ActiveCondition", {"None", "BombsInside", "BombDoorsOpen"}},
    {14, "cnAKZTargetType", {"None", "LeftWing", "RightWing", "Cockpit", "FuelTank", "Turret", "BombBay", "Engine"}},
    {14, "cnPlaneChunkType", {"LeftWing", "RightWing", "Rudder", "FuselageFront", "FuselageBack", "EngineCover", "LeftAileron", "RightAileron", "LeftElevator", "RightElevator", "FuselageTail", "LeftHoriStab", "RightHoriStab", "Cowling_0_0", "Cowling_0_1", "Cowling_1_0", "Cowling_1_1", "Cowling_2_0", "Cowling_2_1", "Cowling_3_0", "Cowling_3_1", "LeftWingBase", "RightWingBase", "LeftWingTip", "RightWingTip", "None"}},
    {16, "coMemoryPoolType", {"Global", "GlobalSound", "GlobalMetagame", "GlobalFrontEnd", "Shaders", "FrontEnd", "GeneralGame", "RenderTargets", "SwarmsPlanes", "SwarmsOthers", "MissionPersistent", "Mission", "Lua", "Terrain", "Cityscape", "Clouds", "Particles", "WaterBodies", "VisualEffects", "HUD", "DebugPages", "InGameFrontEnd", "Common", "Game", "StartMenu", "MissionSelect", "Briefing", "PlaneSelect", "FrontEndCommon", "Network", "NetworkPopup", "Voice", "WadCache", "Startup"}},
    {18, "fePlaneTeam", {"Allied", "Axis"}},
};

// Registered with the base their classes have here (named objects found by path and name, or
// plain records held inside others): their base is not compared.
const char* const kOwnBase[] = {"aiGlobalPhysicsProperties", "aiBattleCam", "ValdryTokenValues", "aiPlayerControlData",
                                "muloSubtitlePlayer", "fePlaneRatings", "SelectablePlaneLightingSettings",
                                "gfxFontNameAndPath"};

// Exempts a class from the base comparison only; the class must still be registered. The match is
// on the whole name and is case-sensitive.
bool HasOwnBase(const char* name)
{
    for (const char* own : kOwnBase)
        if (std::strcmp(own, name) == 0)
            return true;
    return false;
}

// Enumerations are found as attributes of the registry's root type, while classes go through
// FindObjectType. A name that belongs to some other kind of type gives null from the dynamic_cast,
// so callers report it in the same way as a missing one.
dbEnumType* FindEnum(const char* name)
{
    dbObjectType* root = dbTypeManager::Instance()->GetRootType();
    return root != nullptr ? dynamic_cast<dbEnumType*>(root->FindAttribute(name)) : nullptr;
}
} // namespace

// Problems are collected in two strings and checked after the loop, so a single run names every
// missing class and every wrong base instead of stopping at the first.
TEST(StartupRegistrations, EveryClassIsRegisteredWithItsBase)
{
    dbTypeManager* types = dbTypeManager::Instance();
    std::string missing;
    std::string wrongBase;
    for (const RegisteredClass& entry : kClasses)
    {
        const dbObjectType* type = types->FindObjectType(entry.name);
        if (type == nullptr)
        {
            missing += std::string(" ") + entry.name + " (step " + std::to_string(entry.step) + ")";
            continue;
        }
        // A type without a base may report a null name. It is turned into an empty string, which
        // matches the table's "" and keeps strcmp and the message below from reading a null
        // pointer.
        const char* base = type->GetBaseTypeName() != nullptr ? type->GetBaseTypeName() : "";
        if (std::strcmp(base, entry.base) != 0 && !HasOwnBase(entry.name))
            wrongBase += std::string(" ") + entry.name + " (base \"" + base + "\", not \"" + entry.base + "\")";
    }
    EXPECT_TRUE(missing.empty()) << "not registered:" << missing;
    EXPECT_TRUE(wrongBase.empty()) << "other bases:" << wrongBase;
}

// Missing enumerations are gathered and reported together at the end, but a wrong value count ends
// the test on the spot.
TEST(StartupRegistrations, EveryEnumerationHasItsValueNamesInOrder)
{
    std::string missing;
    for (const RegisteredEnum& entry : kEnums)
    {
        dbEnumType* enumeration = FindEnum(entry.name);
        if (enumeration == nullptr)
        {
            missing += std::string(" ") + entry.name + " (step " + std::to_string(entry.step) + ")";
            continue;
        }
        // Checked before the names, so that the loop below stays within both lists. It also
        // catches a registered value that the table lacks, which comparing names alone would let
        // through.
        ASSERT_EQ(enumeration->GetValueCount(), int32_t(entry.values.size())) << entry.name;
        for (size_t i = 0; i < entry.values.size(); ++i)
            EXPECT_STREQ(enumeration->GetValueName(int32_t(i)), entry.values[i]) << entry.name << " value " << i;
    }
    EXPECT_TRUE(missing.empty()) << "not registered:" << missing;
}

// aiTeam value 4 is past its table: it prints as "4"; a text read takes the names (and numbers,
// which stored files may hold), never another word.
TEST(StartupRegistrations, AValuePastItsTablePrintsAsItsNumberAndReadsTakeOnlyNames)
{
    dbEnumType* team = FindEnum("aiTeam");
    ASSERT_NE(team, nullptr);
    // The aiTeam table covers 0 to 3, so 4 is the first value without a name.
    int32_t value = 4;
    char text[16] = {};
    ASSERT_TRUE(team->GetAsText(&value, text, sizeof(text)));
    EXPECT_STREQ(text, "4");
    // Reset to a value other than the expected 2, so the check below can only pass if the read
    // really stored something.
    value = 0;
    EXPECT_TRUE(team->SetFromText(&value, "Axis", nullptr));
    EXPECT_EQ(value, 2);
    // "axis" shows that the match is case-sensitive, "Nobody" is an unknown word, and the empty
    // text must not count as a value either.
    for (const char* bad : {"axis", "Nobody", ""})
    {
        // A refused read has to leave the old value alone. Starting from 1 also exposes a read
        // that clears the value to 0 before it fails.
        value = 1;
        EXPECT_FALSE(team->SetFromText(&value, bad, nullptr)) << bad;
        EXPECT_EQ(value, 1) << bad;
    }
}

// The network game's own database types.
TEST(StartupRegistrations, TheNetworkGamesTypesAreRegistered)
{
    // Only the presence of these three is checked here. Their place in the numbering is covered by
    // the type number test, which names them again.
    dbTypeManager* types = dbTypeManager::Instance();
    for (const char* name : {"aiNetworkGlobals", "NetPhysicsLODInfo", "NetPhysicsLODManager"})
        EXPECT_NE(types->FindObjectType(name), nullptr) << name;
}

// A type's registered name: its display name, or its type name when the two are the same.
std::string RegisteredName(const dbObjectType& type)
{
    // An empty display name, not a null one, marks the case where both names are the same.
    return type.GetDisplayName()[0] != '\0' ? type.GetDisplayName() : type.GetTypeName();
}

// The registry's types as "id name" lines, in number order.
std::string Listing()
{
    const dbTypeManager* types = dbTypeManager::Instance();
    std::string listing;
    for (size_t i = 0; i < types->GetObjectTypeCount(); ++i)
    {
        const dbObjectType* type = types->GetObjectType(i);
        // The number printed is the type's own, not the loop index, so a type whose number
        // disagrees with its position changes the listing.
        listing += std::to_string(type->GetTypeId()) + " " + RegisteredName(*type) + "\n";
    }
    return listing;
}

// Once numbered at the entry, the classes of the table (the network game's types between the
// missions' and the flight physics') have increasing type numbers in the table's order. Types
// created in another order (as another link order would create them: here the reverse of the
// present one) take the same numbers again: the listing is the same.
TEST(StartupRegistrations, TypeNumbersFollowTheRegistrationOrderWhateverTheLinkOrder)
{
    // Before this call the numbers still depend on the order in which the static initialisers ran,
    // so nothing below would hold without it.
    coStartupRegistrations_FixTypeOrder();
    dbTypeManager* types = dbTypeManager::Instance();
    std::vector<const char*> expected;
    bool networkTypes = false;
    for (const RegisteredClass& entry : kClasses)
    {
        // The first row above step 7 is aiGlobalPhysicsProperties, so the three network names land
        // between aiRoadAndRailMap and it. The flag keeps them from being inserted again at each
        // later row.
        if (entry.step > 7 && !networkTypes)
        {
            expected.insert(expected.end(), {"aiNetworkGlobals", "NetPhysicsLODInfo", "NetPhysicsLODManager"});
            networkTypes = true;
        }
        expected.push_back(entry.name);
    }
    // Numbers start at 1, so even the first expected class passes the strict comparison with 0.
    int32_t previous = 0;
    const char* previousName = "(the built-in types)";
    for (const char* name : expected)
    {
        const dbObjectType* type = types->FindObjectType(name);
        ASSERT_NE(type, nullptr) << name;
        // Only the relative order is required. Types outside the table may take numbers in between
        // without failing this.
        EXPECT_GT(type->GetTypeId(), previous) << name << " is numbered before " << previousName;
        previous = type->GetTypeId();
        previousName = name;
    }
    for (size_t i = 0; i < types->GetObjectTypeCount(); ++i)
        EXPECT_EQ(types->GetObjectType(i)->GetTypeId(), int32_t(i + 1)) << "numbers follow from 1 without gaps";

    // Taken while the entry's numbering is in force; this is the listing that has to come back at
    // the end.
    const std::string first = Listing();
    std::vector<std::string> kept;
    // The condition tests i and then lowers it, so with three types the body sees 2, 1, 0, and the
    // unsigned index never wraps inside the loop.
    for (size_t i = types->GetObjectTypeCount(); i-- > 0;)
        kept.push_back(RegisteredName(*types->GetObjectType(i)));
    // Filled in a second pass, once kept has stopped growing. A push into kept can move its
    // strings, and pointers taken earlier with c_str would then dangle.
    std::vector<const char*> names;
    for (const std::string& name : kept)
        names.push_back(name.c_str());
    types->Renumber(names.data(), names.size());
    // Guards the final comparison: if the reversed order had changed nothing, finding the first
    // listing again would prove nothing.
    ASSERT_NE(Listing(), first) << "the other order numbers differently before the entry's numbering";
    coStartupRegistrations_FixTypeOrder();
    EXPECT_EQ(Listing(), first);
}

// The listing program's output and exit status.
struct ProgramListing
{
    // Stays -1 when the program could not be started, which the caller's check for 0 rejects.
    int status = -1;
    std::string created;  // as the initialisers made the types
    std::string numbered; // as the entry numbers them
};

// Runs the command through the shell, collects its whole standard output and splits it at the
// marker line into the order of creation and the entry's numbering.
ProgramListing RunListing(const char* program)
{
    ProgramListing listing;
    FILE* pipe = popen(program, "r");
    if (pipe == nullptr)
        return listing;
    std::string output;
    char buffer[4096];
    size_t read = 0;
    // The output may be longer than the buffer, so pieces are appended until fread returns 0. The
    // explicit length matters because fread does not terminate the buffer.
    while ((read = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, read);
    const int status = pclose(pipe);
    // A death by signal is reported as the shell does it: signal 11 gives 139, which cannot be
    // mistaken for success.
    listing.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    const size_t split = output.find("numbered\n");
    // Without the marker both parts stay empty, and the caller's check that the numbered part is
    // not empty fails. The 9 added below is the length of "numbered" plus its line break.
    if (split != std::string::npos)
    {
        listing.created = output.substr(0, split);
        listing.numbered = output.substr(split + 9);
    }
    return listing;
}

// The game's type objects linked in two orders: their initialisers create the types in two
// orders, and the entry's numbering gives both programs the same registry.
TEST(StartupRegistrations, TwoLinkOrdersGiveTheSameTypeNumbers)
{
    const ProgramListing forward = RunListing(CO_REGISTRY_LISTING_FORWARD);
    const ProgramListing reverse = RunListing(CO_REGISTRY_LISTING_REVERSE);
    ASSERT_EQ(forward.status, 0);
    ASSERT_EQ(reverse.status, 0);
    ASSERT_FALSE(forward.numbered.empty());
    // Makes sure the two programs really differ before numbering. If both links created the types
    // in the same order, equal numbering would say nothing about link order.
    EXPECT_NE(forward.created, reverse.created) << "the two links make the types in the same order";
    EXPECT_EQ(forward.numbered, reverse.numbered);
    // The space in front and the line break behind force a match on the whole name aiEntity with
    // its base, and show that the listing holds real types rather than two equal but useless
    // texts.
    EXPECT_NE(forward.numbered.find(" aiEntity aiEntityPlacement\n"), std::string::npos);
}
