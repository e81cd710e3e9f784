/*
 * Exercises the plane records of the swarm database through the process-wide type and object
 * managers. Records enter the "global/swarms/planes" folder either as XML text or as objects built
 * in code, and the free lookup functions are then expected to find them there by name. The fixture
 * empties the object manager around each test, so a lookup sees just what its own test added. The
 * cases cover registered field names, defaults, the rules for falling back to another value or
 * record, and writing a record to a source file. Log text is captured where the message is part of
 * the behaviour.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "FileIO/FI_FileSystem.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorPlaneProperties.h"
#include "TW_TestSupport.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace
{
class gfxPlanePropertiesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The type manager gets its object manager before the types are resolved. The clear that
        // follows drops records left in the shared singleton, which could otherwise satisfy a
        // lookup that is meant to fail.
        dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
        dbTypeManager::Instance()->ResolveAll();
        dbObjectManager::Instance()->Clear();
    }
    void TearDown() override
    {
        dbObjectManager::Instance()->Clear();
    }

    // Runs on each use instead of keeping a pointer, since the clearing in SetUp and TearDown may
    // drop the folders. Tests that add two records rely on repeated calls reaching the same
    // folder.
    dbFolder* Planes() { return dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/swarms/planes"); }
    void Read(const std::string& xml)
    {
        // A failed ASSERT returns from this helper only, not from the test that called it. Callers
        // therefore still check the record they look up before using it.
        ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(dbTypeManager::Instance(), Planes(), xml.c_str())) << xml;
    }
    gfxSwarmActorPlaneProperties* AddPlane(const char* name)
    {
        // Allocated on the heap because the record stays in the folder after this call. The
        // returned pointer lets a test change fields afterwards, and it must not be used once the
        // database has been cleared.
        gfxSwarmActorPlaneProperties* plane = new gfxSwarmActorPlaneProperties();
        plane->SetName(name);
        Planes()->AddObject(plane, false);
        return plane;
    }
};

// Returns the names in registration order. The callers compare them without regard to order, so
// moving a registration does not fail a test.
std::vector<std::string> AttributeNames(dbObjectType* type)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < type->GetAttributeCount(); ++i)
        names.emplace_back(type->GetAttribute(i)->GetName());
    return names;
}
}  // namespace

TEST_F(gfxPlanePropertiesTest, RecordsRegisterTheirFields)
{
    // The match is exact in both directions: a field missing from the type fails, and so does a
    // registered field missing from this list. Adding or renaming a plane field means changing
    // this list too.
    const std::vector<std::string> plane = {
        "Name", "CockpitModel", "HealthInitial", "HealthMax", "HealthInitialMultiplayer", "HealthMaxMultiplayer",
        "Audio", "AudioPlayer", "ScaleDefault", "ScalePeakDistance", "ScalePeakFactor", "ScaleStartDistance",
        "PhysicsAI", "PhysicsPlayer", "PhysicsMultiplayer", "PhysicsLGCY", "Turrets", "WeaponLoadoutPlayer",
        "WeaponLoadoutMultiplayer", "UseWeaponLoadoutMultiplayer", "WeaponLoadoutAI", "FlareWeapon",
        "AlwaysRenderAttachedBombs", "BombingHeightMin", "BombingHeightMax", "BombingSpeedMin", "BombingSpeedMax",
        "BombingAngleMin", "BombingAngleMax", "DiveBombingAngleMin", "TorpedoHeightMin", "TorpedoHeightMax",
        "TorpedoSpeedMin", "TorpedoSpeedMax", "TorpedoAngleMin", "TorpedoAngleMax", "TorpedoCameraOffset",
        "TorpedoCameraTransitionTime", "CrewPilot", "CrewGunner", "RocketQueueTimeEach", "RocketQueueTimeForceAll",
        "Decals", "PropellerPrototype", "HasSkinA", "HasSkinB", "LightingChromePlayerPlane", "PlaneSoundType",
        "Reflectivity", "ReflectivityUI", "ModelReplacement", "AttachedBombsCloseUpOnly"};
    EXPECT_THAT(AttributeNames(gfxSwarmActorPlaneProperties::GetStaticObjectType()),
                ::testing::UnorderedElementsAreArray(plane));
    const std::vector<std::string> all = {"GlassAlpha",      "GlassReflectivity", "UIGlassAlpha",
                                          "UIGlassReflectivity", "DecalBoost",  "ChunkDrawDistance",
                                          "CrewDrawDistance", "ShowAllEffects",    "MipMapLodBias",
                                          "BombDrawDistance"};
    EXPECT_THAT(AttributeNames(gfxSwarmActorPlaneAllProperties::GetStaticObjectType()),
                ::testing::UnorderedElementsAreArray(all));
    EXPECT_THAT(AttributeNames(PlaneAudioProperties::GetStaticObjectType()),
                ::testing::UnorderedElementsAre("Engine", "Damage", "PilotNationality"));
}

TEST_F(gfxPlanePropertiesTest, ARecordReadsItsValuesAndKeepsTheDefaultsOfTheRest)
{
    // Mixes the three shapes a field can take in the text: a plain value, a nested record with its
    // own attribute, and a vector whose elements are listed under a stated size.
    Read(R"(<dbNamedObject name="Typhoon" type="gfxSwarmActorPlaneProperties">
        <dbAttribute name="HealthInitial" value="80" />
        <dbAttribute name="ModelReplacement" value="Tempest" />
        <dbAttribute name="AudioPlayer"><dbAttribute name="PilotNationality" value="German" /></dbAttribute>
        <dbVector name="CrewGunner" size="2"><dbVectorElement value="Rear" /><dbVectorElement value="Belly" /></dbVector>
    </dbNamedObject>)");
    // The record is named "Typhoon" and looked up as "typhoon", so the search has to ignore case.
    gfxSwarmActorPlaneProperties* plane = gfxSwarmActorPlaneProperties_Find("typhoon");
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->HealthInitial, 80.0f);
    EXPECT_EQ(plane->HealthMax, 0.0f);
    EXPECT_EQ(plane->RocketQueueTimeEach, 1.0f);
    EXPECT_EQ(plane->RocketQueueTimeForceAll, 10.0f);
    // Both audio fields have a PilotNationality, and the text sets it for AudioPlayer alone. Audio
    // must keep its American default, which shows that the nested read does not spill into its
    // sibling.
    EXPECT_EQ(plane->AudioPlayer.PilotNationality, PlanePilotNationality_German);
    EXPECT_EQ(plane->Audio.PilotNationality, PlanePilotNationality_American);
    ASSERT_EQ(plane->CrewGunner.size(), 2u);
    EXPECT_STREQ(plane->CrewGunner[1].c_str(), "Belly");
    EXPECT_EQ(plane->PropellerPrototype, nullptr);
    EXPECT_EQ(plane->PlaneSoundType, nullptr);
    EXPECT_FALSE(plane->AttachedBombsCloseUpOnly);
    // A replacement names the files only; an empty one is ignored.
    EXPECT_STREQ(plane->GetModelName(), "Tempest");
    plane->ModelReplacement = crString("");
    EXPECT_STREQ(plane->GetModelName(), "Typhoon");
}

TEST_F(gfxPlanePropertiesTest, NetworkHealthTakesTheSinglePlayerValueOnlyForMinusOne)
{
    // This plane never enters the database, because the two getters work from the record's own
    // fields.
    gfxSwarmActorPlaneProperties plane;
    plane.HealthInitial = 100.0f;
    plane.HealthMax = 120.0f;
    struct Case
    {
        float multiplayer;
        bool network;
        float expected;
    };
    // Only exactly -1 stands for "use the single-player value". Zero is a real multiplayer health,
    // and -0.5 is returned as it is, so a test for any negative number would be wrong. Without a
    // network the multiplayer field is ignored: 55 still gives 100.
    for (const Case& c : {Case{-1.0f, true, 100.0f}, Case{0.0f, true, 0.0f}, Case{55.0f, true, 55.0f},
                          Case{55.0f, false, 100.0f}, Case{-1.0f, false, 100.0f}, Case{-0.5f, true, -0.5f}})
    {
        plane.HealthInitialMultiplayer = c.multiplayer;
        plane.HealthMaxMultiplayer = c.multiplayer;
        EXPECT_EQ(plane.GetHealthInitial(c.network), c.expected) << c.multiplayer << " " << c.network;
        // One table serves both getters. An expected 100 means the single-player value was chosen,
        // which for the maximum is 120; this works because no case uses 100 as its multiplayer
        // value.
        EXPECT_EQ(plane.GetHealthMax(c.network), c.expected == 100.0f ? 120.0f : c.expected)
            << c.multiplayer << " " << c.network;
    }
}

TEST_F(gfxPlanePropertiesTest, AMissingRecordWarnsAndTakesTheDefault)
{
    gfxSwarmActorPlaneProperties* spitfire = AddPlane("Spitfire");
    gfxSwarmActorPlaneProperties* fallback = AddPlane("default");
    twLogCapture log;
    EXPECT_EQ(gfxSwarmActorPlaneProperties_Resolve("SPITFIRE"), spitfire);
    // Has to come before the lookup of "Mosquito", since the capture keeps collecting and would
    // then contain the warning.
    EXPECT_THAT(log.Text(), Not(HasSubstr("using default")));
    EXPECT_EQ(gfxSwarmActorPlaneProperties_Resolve("Mosquito"), fallback);
    EXPECT_THAT(log.Text(), HasSubstr("Failed to find specific database configuration for Mosquito, using default"));
}

using gfxPlanePropertiesDeathTest = gfxPlanePropertiesTest;

// GoogleTest runs suites whose names end in DeathTest ahead of the others, which is the reason for
// the alias of the fixture.
TEST_F(gfxPlanePropertiesDeathTest, WithoutTheDefaultAMissingRecordIsFatal)
{
    AddPlane("Spitfire");
    // The call runs in a child process, so the fatal exit does not end the test run. The text is
    // matched as a regular expression, hence the escaped square brackets.
    EXPECT_DEATH(gfxSwarmActorPlaneProperties_Resolve("Mosquito"),
                 "Failed to find \\[global/swarms/planes/Mosquito\\] or \\[global/swarms/planes/default\\] in the "
                 "database");
}

TEST_F(gfxPlanePropertiesTest, SharedValuesComeFromAllPlanesElseTheFixedFallbacks)
{
    struct Reading
    {
        float chunk, crew, bomb, bias, glass, uiGlass, reflectivity;
    };
    // Called once before and once after the record is read. The second reading would fail if a
    // getter held on to the fallback it returned the first time.
    auto read = [] {
        return Reading{gfxSwarmPlaneLOD_GetChunkDrawDistance(), gfxSwarmPlaneLOD_GetCrewDrawDistance(),
                       gfxSwarmPlaneLOD_GetBombDrawDistance(),  gfxSwarmPlaneLOD_GetMipMapLodBias(),
                       gfxSwarmPlaneLOD_GetGlassAlpha(false),   gfxSwarmPlaneLOD_GetGlassAlpha(true),
                       gfxSwarmPlaneLOD_GetGlassReflectivity(false)};
    };
    Reading missing = read();
    EXPECT_EQ(gfxSwarmActorPlaneAllProperties_Get(), nullptr);
    EXPECT_EQ(missing.chunk, 0.0f);
    EXPECT_EQ(missing.crew, 0.0f);
    // The bomb distance is the one fallback here that is not zero.
    EXPECT_EQ(missing.bomb, 300.0f);
    EXPECT_EQ(missing.bias, 0.0f);
    EXPECT_EQ(missing.glass, 0.0f);
    EXPECT_EQ(missing.reflectivity, 0.0f);

    Read(R"(<dbNamedObject name="allPlanes" type="gfxSwarmActorPlaneAllProperties">
        <dbAttribute name="ChunkDrawDistance" value="1500" />
        <dbAttribute name="CrewDrawDistance" value="250" />
        <dbAttribute name="BombDrawDistance" value="600" />
        <dbAttribute name="UIGlassAlpha" value="0.7" />
    </dbNamedObject>)");
    Reading present = read();
    EXPECT_EQ(present.chunk, 1500.0f);
    EXPECT_EQ(present.crew, 250.0f);
    EXPECT_EQ(present.bomb, 600.0f);
    // The text does not set GlassAlpha, so 0.4 is the default of the record itself. A missing
    // record gives 0 and a present record without the field gives 0.4; the two cases must stay
    // apart.
    EXPECT_FLOAT_EQ(present.glass, 0.4f);
    EXPECT_FLOAT_EQ(present.uiGlass, 0.7f);
    EXPECT_FLOAT_EQ(present.reflectivity, 0.4f);
    // "allPlanes" is no plane record.
    EXPECT_EQ(gfxSwarmActorPlaneProperties_Find("allPlanes"), nullptr);
}

// The start-up check: without "allPlanes", or with a crew draw distance below 0.1, crews are not
// drawn and the error says so; from 0.1 on it is quiet.
TEST_F(gfxPlanePropertiesTest, TheCrewDrawDistanceCheckComplainsWithoutAUsableDistance)
{
    {
        twLogCapture log;
        EXPECT_FALSE(gfxSwarmPlaneLOD_CheckCrewDrawDistance());
        EXPECT_THAT(log.Text(), HasSubstr("Crew draw distance set to 0"));
    }
    Read(R"(<dbNamedObject name="allPlanes" type="gfxSwarmActorPlaneAllProperties">
        <dbAttribute name="CrewDrawDistance" value="0.05" />
    </dbNamedObject>)");
    // The cases below change the distance through this pointer, which works because the check
    // reads the live record each time.
    gfxSwarmActorPlaneAllProperties* all = gfxSwarmActorPlaneAllProperties_Get();
    ASSERT_NE(all, nullptr);
    // The limit itself, 0.1, counts as usable, and negative distances are refused like zero.
    const struct
    {
        float distance;
        bool usable;
    } cases[] = {{0.05f, false}, {0.0f, false}, {-5.0f, false}, {0.1f, true}, {250.0f, true}};
    for (const auto& c : cases)
    {
        all->CrewDrawDistance = c.distance;
        // A fresh capture for each case keeps the message of an earlier failing case out of the
        // search.
        twLogCapture log;
        EXPECT_EQ(gfxSwarmPlaneLOD_CheckCrewDrawDistance(), c.usable) << c.distance;
        EXPECT_EQ(log.Text().find("Crew draw distance set to 0") != std::string::npos, !c.usable) << c.distance;
    }
}

TEST_F(gfxPlanePropertiesTest, WriteBackStaysInsideTheSourceFolder)
{
    twScopedTempDir temp;
    fiStartupOptions options;
    fiStartupOptions_SetDefaults(&options);
    fiSystem_Startup(&options);
    // Shuts the file system down even when the test returns early. Locals are destroyed in reverse
    // order, so this happens before the temporary folder declared above it goes away.
    struct Shutdown
    {
        ~Shutdown() { fiSystem_Shutdown(); }
    } shutdown;
    const std::string design = std::filesystem::current_path().string() + "/design";
    std::filesystem::create_directories(design + "/global/swarms/planes");
    // Supplies the command line from which the source folder is derived: the -designDatabase path
    // followed by the planes folder.
    twScopedEnvironment environment({"tests", "-designDatabase", design});
    const std::string folder = design + "/global/swarms/planes";
    EXPECT_EQ(gfxSwarmActorPlaneProperties_GetSourceFolder(), folder);
    gfxSwarmActorPlaneProperties* plane = AddPlane("Spitfire");
    plane->HealthInitial = 42.0f;
    {
        twLogCapture log;
        EXPECT_TRUE(plane->WriteSource());
        EXPECT_THAT(log.Text(), HasSubstr("Writing database source file: " + folder + "/Spitfire.db.xml"));
    }
    const std::string written = twReadFile(folder + "/Spitfire.db.xml");
    EXPECT_THAT(written, HasSubstr("HealthInitial"));
    EXPECT_THAT(written, HasSubstr("42"));

    // The record name becomes the file name, so names with either kind of slash, the parent folder
    // and the empty name are refused. The refusal comes before the "Writing" message, which shows
    // that no write was begun.
    for (const char* name : {"../Spitfire", "sub/Spitfire", "sub\\Spitfire", "..", ""})
    {
        gfxSwarmActorPlaneProperties bad;
        bad.SetName(name);
        twLogCapture log;
        EXPECT_FALSE(bad.WriteSource()) << name;
        EXPECT_THAT(log.Text(), HasSubstr("is it open for edit?")) << name;
        EXPECT_THAT(log.Text(), Not(HasSubstr("Writing database source file"))) << name;
    }
    // A folder that cannot be written: reported, nothing else changes.
    std::filesystem::remove_all(design);
    twLogCapture log;
    // The folder is gone and WriteSource does not create it again, so the write fails with the
    // full path in the message.
    EXPECT_FALSE(plane->WriteSource());
    EXPECT_THAT(log.Text(), HasSubstr("Failed to write " + folder + "/Spitfire.db.xml, is it open for edit?"));
    EXPECT_EQ(plane->HealthInitial, 42.0f);
}
