/*
 * Checks the settings records of the object database: their defaults, the order and kinds of their
 * registered attributes, how they are created, and how they are found by path. Records are built
 * here in three ways: directly, by type name through the type manager, and from XML read under the
 * global folder. Tests in this process share one type manager, so the test that needs a fresh
 * registry replaces it in a child process. The look-up functions answer null unless a record of
 * the right type lies at the expected path, and taking the camera record also resets its runtime
 * words.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "AI/World/AI_EntitySettings.h"
#include "AI/World/AI_EntityStatistics.h"
#include "AI/Damage/AI_PlaneDamageSettings.h"
#include "Database/DB_FileTestTypes.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_Registration.h"
#include "Database/DB_XmlObjectFile.h"

TEST(aiEntitySettings, DefaultsOfNewRecords)
{
    const aiObjectiveCycling cycling;
    EXPECT_EQ(cycling.ListLifetime, 0.5f);
    EXPECT_EQ(cycling.ObjectiveHoldTime, 1.0f);
    EXPECT_EQ(cycling.TotalPrimary, 10u);
    EXPECT_EQ(cycling.TotalSecondary, 10u);
    EXPECT_EQ(cycling.TotalOther, 10u);
    EXPECT_EQ(cycling.AngleWeight, 1000.0f);
    EXPECT_EQ(cycling.DistanceWeight, 1.0f);
    EXPECT_EQ(cycling.PrimaryModifier, 0.5f);
    EXPECT_EQ(cycling.SecondaryModifier, 0.75f);
    EXPECT_EQ(cycling.AirModifier, 1.0f);
    EXPECT_EQ(cycling.SeaModifier, 1.0f);
    EXPECT_EQ(cycling.GroundModifier, 1.5f);

    const aiPlayerCameraZoom zoom;
    EXPECT_EQ(zoom.DefaultFovChangeFactor, 0.75f);
    EXPECT_EQ(zoom.TransitionTime, 1.0f);
    EXPECT_FALSE(zoom.PressAndHold);
    EXPECT_EQ(zoom.AttenuateSpeedFOVChange, 1.0f);
    EXPECT_EQ(zoom.AttenuateHandyCam, 1.0f);
    EXPECT_EQ(zoom.m_runtimeState[0], 0u);
    EXPECT_EQ(zoom.m_runtimeState[1], 0u);
}

namespace
{
// Attribute names of a type as registered, or the reason they cannot be listed.
std::vector<std::string> AttributeNames(dbTypeManager* types, const char* typeName)
{
    std::vector<std::string> names;
    dbObjectType* type = types->FindObjectType(typeName);
    // The reason is returned as if it were an attribute name, so it fails the comparison and is
    // printed with the mismatch.
    if (type == nullptr)
        return {std::string("no type ") + typeName};
    // Must come before the count, so that attributes still pending are listed too.
    type->ResolvePendingAttributes();
    for (size_t i = 0; i < type->GetAttributeCount(); ++i)
        names.push_back(type->GetAttribute(i)->GetName());
    return names;
}

// Gives an empty string when all types match, otherwise one line per differing type with the names
// actually found. The child process below turns this into its exit code.
std::string RegistrationOrderMismatches(dbTypeManager* types)
{
    const std::vector<std::pair<const char*, std::vector<std::string>>> expected = {
        {"aiObjectiveCycling",
         {"ListLifetime", "ObjectiveHoldTime", "TotalPrimary", "TotalSecondary", "TotalOther", "AngleWeight",
          "DistanceWeight", "PrimaryModifier", "SecondaryModifier", "GroundModifier", "SeaModifier", "AirModifier"}},
        // The two runtime words are not attributes.
        {"aiPlayerCameraZoom",
         {"DefaultFovChangeFactor", "TransitionTime", "PressAndHold", "AttenuateSpeedFOVChange", "AttenuateHandyCam"}},
        {"aiObjectiveStatistics", {"ObjectiveID", "ObjectiveDescription", "Time"}},
        {"aiAceKillStatistics", {"HitLocations", "PlaneType", "Time"}},
        {"aiValdryTokenStatistics", {"AceKillDetails", "ObjectiveDetails", "AceKillTokens", "MissionName"}},
    };
    std::string mismatches;
    for (const auto& [typeName, names] : expected)
    {
        // Comparing whole vectors catches a missing, extra or renamed attribute as well as a
        // changed order.
        const std::vector<std::string> actual = AttributeNames(types, typeName);
        if (actual != names)
        {
            mismatches += std::string(typeName) + ":";
            for (const std::string& name : actual)
                mismatches += " " + name;
            mismatches += "\n";
        }
    }
    return mismatches;
}
}  // namespace

// In the child the order matters: the old registry is shut down, Instance makes a new one, and the
// registrations are run again to fill it. The mismatches go to stderr, where a failing exit test
// shows them, and the exit code is 0 only if there are none.
TEST(aiEntitySettings, AttributesAreRegisteredInTheirFixedOrders)
{
    // A fresh registry holds the attributes in registration order until it sorts them; it is
    // made in a child process, so that this process keeps its own.
    EXPECT_EXIT(
        {
            dbTypeManager::Shutdown();
            dbTypeManager* types = dbTypeManager::Instance();
            dbStaticRegistration_RunAll();
            const std::string mismatches = RegistrationOrderMismatches(types);
            std::fputs(mismatches.c_str(), stderr);
            std::exit(mismatches.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(aiEntitySettings, TypesAndTheirFieldKinds)
{
    dbTypeManager* types = dbTypeManager::Instance();
    // These types derive from dbNamedObject, which is what lets the tests cast a found or created
    // object straight to its record type.
    for (const char* name : {"aiObjectiveCycling", "aiPlayerCameraZoom", "aiPlaneDamageSettings"})
    {
        dbObjectType* type = types->FindObjectType(name);
        ASSERT_NE(type, nullptr) << name;
        EXPECT_STREQ(type->GetBaseTypeName(), "dbNamedObject") << name;
    }
    // Pointer equality: the static accessor and the registry must yield the very same type object,
    // not just equal descriptions.
    EXPECT_EQ(aiObjectiveCycling::GetStaticObjectType(), types->FindObjectType("aiObjectiveCycling"));
    EXPECT_EQ(aiPlayerCameraZoom::GetStaticObjectType(), types->FindObjectType("aiPlayerCameraZoom"));
    // Unsigned totals and a one-byte switch, as the records store them.
    dbObjectType* cycling = aiObjectiveCycling::GetStaticObjectType();
    // The expected name is taken from the registry's own entry for the C++ type, so no spelling of
    // it is fixed here.
    EXPECT_STREQ(cycling->FindAttribute("TotalOther")->GetTypeName(), types->GetTypeInfoOf<uint32_t>()->name.c_str());
    EXPECT_STREQ(aiPlayerCameraZoom::GetStaticObjectType()->FindAttribute("PressAndHold")->GetTypeName(),
                 types->GetTypeInfoOf<bool>()->name.c_str());
    // The area modifiers lie in the record as air, sea, ground, whatever order they register in.
    EXPECT_LT(cycling->FindAttribute("AirModifier")->GetOffset(), cycling->FindAttribute("SeaModifier")->GetOffset());
    EXPECT_LT(cycling->FindAttribute("SeaModifier")->GetOffset(), cycling->FindAttribute("GroundModifier")->GetOffset());
}

// Adds nothing to tdbFixture, which supplies the types, objects and root used below; it only gives
// these tests a name of their own.
class aiEntitySettingsDatabase : public tdbFixture
{
};

TEST_F(aiEntitySettingsDatabase, CreatedByNameInNewOrGivenStorage)
{
    dbNamedObject* object = types->CreateObject("aiObjectiveCycling", "made");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetObjectType(), aiObjectiveCycling::GetStaticObjectType());
    EXPECT_EQ(static_cast<aiObjectiveCycling*>(object)->GroundModifier, 1.5f);
    // The flag follows the storage: false for the object that CreateObject made, true further down
    // for the one built in the caller's buffer.
    aiObjectiveCycling::GetStaticObjectType()->DestroyInstance(object, false);

    // An array of unsigned char guarantees no alignment beyond 1, so the record's own alignment is
    // asked for.
    alignas(aiPlayerCameraZoom) unsigned char storage[sizeof(aiPlayerCameraZoom)];
    dbNamedObject* placed = aiPlayerCameraZoom::GetStaticObjectType()->CreateInstance("placed", storage, nullptr);
    // The object must start exactly at the buffer, which shows that the given storage was used and
    // nothing else allocated.
    ASSERT_EQ(static_cast<void*>(placed), static_cast<void*>(storage));
    EXPECT_EQ(static_cast<aiPlayerCameraZoom*>(placed)->TransitionTime, 1.0f);
    aiPlayerCameraZoom::GetStaticObjectType()->DestroyInstance(placed, true);
}

TEST_F(aiEntitySettingsDatabase, MissingRecordsLeaveNullAndDemoDataIsFound)
{
    {
        // The inner block ends the capture before the loading steps, so their output stays out of
        // it.
        twLogCapture log;
        EXPECT_EQ(aiObjectiveCycling_Find(), nullptr);
        EXPECT_EQ(aiPlayerCameraZoom_Find(), nullptr);
        EXPECT_NE(log.Text().find("global/camera/PlayerCameraZoom"), std::string::npos) << log.Text();
    }
    // A record of another type under the name is not taken for it.
    ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(types, root,
                                                 "<dbFolder name=\"global\"><dbFolder name=\"camera\">"
                                                 "<dbNamedObject name=\"PlayerCameraZoom\" type=\"aiObjectiveCycling\" />"
                                                 "</dbFolder></dbFolder>"));
    // The object is there by path; only its type makes the typed look-up below answer null.
    EXPECT_NE(objects->FindObjectByPath("global/camera/PlayerCameraZoom"), nullptr);
    EXPECT_EQ(aiPlayerCameraZoom_Find(), nullptr);
    // Removes the wrongly typed record, so that the real one can take its path.
    objects->Clear();

    // The test needs this variable to find the data folder and fails, not skips, without it.
    const char* source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    dbFolder* global = root->CreateFolderPath("global");
    ASSERT_TRUE(dbXmlObjectReader_ReadDirectory(types, global, (std::string(source) + "/data/databases/global").c_str(),
                                                false));
    aiObjectiveCycling* cycling = aiObjectiveCycling_Find();
    ASSERT_NE(cycling, nullptr);
    EXPECT_EQ(cycling->TotalPrimary, 10u);
    EXPECT_EQ(cycling->GroundModifier, 1.5f);
    // 1.25 differs from the default of 1.0, so it can only come from the file. The other values
    // checked here equal the defaults.
    EXPECT_EQ(cycling->SeaModifier, 1.25f);
    EXPECT_EQ(cycling->AirModifier, 1.0f);

    // Fetched by plain path, because aiPlayerCameraZoom_Find would clear the runtime words that
    // are about to be marked with 7 and 9.
    aiPlayerCameraZoom* zoom = static_cast<aiPlayerCameraZoom*>(objects->FindObjectByPath("global/camera/PlayerCameraZoom"));
    ASSERT_NE(zoom, nullptr);
    zoom->m_runtimeState[0] = 7;
    zoom->m_runtimeState[1] = 9;
    // Taking the record clears what a previous player left in it.
    ASSERT_EQ(aiPlayerCameraZoom_Find(), zoom);
    EXPECT_EQ(zoom->m_runtimeState[0], 0u);
    EXPECT_EQ(zoom->m_runtimeState[1], 0u);
    EXPECT_EQ(zoom->DefaultFovChangeFactor, 0.75f);
    EXPECT_FALSE(zoom->PressAndHold);
    // The damage thresholds share the look-up.
    EXPECT_NE(aiPlaneDamageSettings_Find(), nullptr);
}
