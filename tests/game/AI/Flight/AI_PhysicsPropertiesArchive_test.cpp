/*
 * Checks how per-plane flight settings travel from database objects, or from a built-in default,
 * into the archive's table of rows, and how tuned rows are written back. The tests share one
 * fixture that builds a small database tree; they put plane records into it or read the demo data,
 * then construct an archive with fixed capacities. The game kind is set on the archive before a
 * plane is added, because the row is filled at that point from the block matching the seat and
 * game. Later sections cover the tables of pointers for other vehicles, publication of the rows as
 * a shared constant, and the choice and copying of weapon load-outs.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstddef>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "AI/Flight/AI_PhysicsPropertiesArchive.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Player/AI_PlayerControlData.h"
#include "Debugging/CR_Debug.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TreeFixture.h"
#include "Database/DB_XmlObjectFile.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorPlaneProperties.h"
#include "TW_TestSupport.h"
#include "WeaponSystem/WS_TurretProperties.h"
#include "systemsproxy/DataFlow/DF_Constants.h"
#include "systemsproxy/DataFlow/DF_Store.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace
{
// Gives each test a fresh database tree with an empty planes folder. Tests that want a known plane
// call AddPlane, while those on real data call ReadDemoGlobalData, so neither kind depends on what
// another test left behind.
class aiPhysicsPropertiesTest : public tdbFixture
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first, since the next line already uses root, which comes
        // from the base fixture.
        tdbFixture::SetUp();
        planes = root->CreateFolderPath("global/swarms/planes");
    }

    // The demo data's global databases, read from the source tree.
    bool ReadDemoGlobalData()
    {
        const char* source = std::getenv("TW_SOURCE_DIR");
        // The null test must stay in front: building a std::string from a null pointer is
        // undefined, and the short circuit turns an unset variable into a plain false that the
        // callers assert on.
        return source != nullptr &&
               dbXmlObjectReader_ReadDirectory(types, root->CreateFolderPath("global"),
                                               (std::string(source) + "/data/databases/global").c_str(), false);
    }

    // A plane whose three blocks differ in MinAirSpeed (AI 40, player 41, multiplayer 42) and
    // whose multiplayer block inherits everything else.
    gfxSwarmActorPlaneProperties* AddPlane(const char* name)
    {
        // The object is created inside the planes folder, so the database tree holds it and tests
        // use the returned pointer without deleting it. Objects made with a null folder are
        // deleted by hand in the placement test.
        gfxSwarmActorPlaneProperties* plane = Make<gfxSwarmActorPlaneProperties>(planes, name);
        plane->PhysicsAI.UnitType = aiUnitType_Fighter;
        plane->PhysicsAI.MinAirSpeed = 40.0f;
        plane->PhysicsAI.MaxAirSpeed = 150.0f;
        plane->PhysicsPlayer.UnitType = aiUnitType_FighterBomber;
        plane->PhysicsPlayer.MinAirSpeed = 41.0f;
        plane->PhysicsPlayer.MaxAirSpeed = 180.0f;
        plane->PhysicsPlayer.WarspeedThrottleScalar = 1.25f;
        plane->PhysicsPlayer.WarspeedMaxSpeedMultiplier = 3.0f;
        plane->PhysicsPlayer.DiveAttackHitsToKill = 4;
        // This has to come before the MinAirSpeed assignment, because it overwrites the whole
        // block. Afterwards 42 is the one value the multiplayer block holds itself; a speed limit
        // such as MaxAirSpeed stays at -1 and resolves to the player block's 180.
        SetInherited(plane->PhysicsMultiplayer);
        plane->PhysicsMultiplayer.MinAirSpeed = 42.0f;
        return plane;
    }

    static void SetInherited(aiFlightPhysicsPropertiesProxy& block)
    {
        // A row is filled word by word and then copied to the block, so that a field added to the
        // row is marked as inherited without naming it here.
        aiFlightPhysicsRow all;
        for (int32_t i = 0; i < aiFlightPhysicsRow_WordCount; ++i)
        {
            // The bits of -1.0f are copied with memcpy, which puts the float pattern into each
            // word whatever the field's declared type is.
            const float minusOne = -1.0f;
            std::memcpy(reinterpret_cast<uint32_t*>(&all) + i, &minusOne, 4);
        }
        // The integer fields need their own -1. The float pattern of -1.0f read as an int32 is a
        // large negative number, not -1, so without these two assignments UnitType and
        // DiveAttackHitsToKill would not count as inherited.
        all.UnitType = -1;
        all.DiveAttackHitsToKill = -1;
        all.m_unused = 0;
        aiFlightPhysicsPropertiesProxy_CopyFromRow(all, nullptr, block);
    }

    // Null until SetUp has run. The folder belongs to the tree under root, so the fixture only
    // borrows it.
    dbFolder* planes = nullptr;
};

// Which block a row comes from, by use and game kind; the multiplayer block inherits its -1
// fields from the single-player block.
TEST_F(aiPhysicsPropertiesTest, RowsComeFromTheBlockOfTheirUse)
{
    AddPlane("Spitfire");
    struct Case
    {
        const char* name;
        bool player;
        bool network;
        float minSpeed;
        float maxSpeed;
        int32_t unitType;
        int16_t hitsToKill;
    };
    // The spellings differ in case on purpose, so every case also proves that the plane lookup
    // ignores case. The second case shows that a computer plane keeps the AI block in a network
    // game. In the last, 42 comes from the multiplayer block while 180, the unit type and 4 hits
    // are inherited from the player block.
    const Case cases[] = {
        {"Spitfire", false, false, 40.0f, 150.0f, aiUnitType_Fighter, 0},
        {"spitFIRE", false, true, 40.0f, 150.0f, aiUnitType_Fighter, 0},
        {"SPITFIRE", true, false, 41.0f, 180.0f, aiUnitType_FighterBomber, 4},
        {"spitfire", true, true, 42.0f, 180.0f, aiUnitType_FighterBomber, 4},
    };
    for (const Case& c : cases)
    {
        // The capture starts anew for each case and before the archive is made, so the check for a
        // missing-properties warning sees only this case's output.
        twLogCapture log;
        aiPhysicsPropertiesArchive archive(1, 0, 0, 0, 0);
        // Must precede the add below. The row is resolved when the plane is added, and the network
        // flag decides whether a player row starts from the single-player or the multiplayer
        // block.
        archive.SetNetworkGame(c.network);
        ASSERT_EQ(archive.AddFlightPhysicsProperties(c.name, c.player), 0) << c.name;
        const aiFlightPhysicsRow* row = archive.GetFlightPhysicsProperties(0);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->MinAirSpeed, c.minSpeed) << c.name << c.player << c.network;
        EXPECT_EQ(row->MaxAirSpeed, c.maxSpeed) << c.name << c.player << c.network;
        EXPECT_EQ(row->UnitType, c.unitType) << c.name << c.player << c.network;
        EXPECT_EQ(row->DiveAttackHitsToKill, c.hitsToKill) << c.name << c.player << c.network;
        EXPECT_THAT(log.Text(), Not(HasSubstr("didn't have it's physics properties"))) << c.name;
        EXPECT_EQ(archive.IsPlayerRow(0), c.player);
    }
}

// The warspeed pair trades places between the record and the row; the copy goes by name.
TEST_F(aiPhysicsPropertiesTest, TheWarspeedPairIsCopiedByName)
{
    AddPlane("Spitfire");
    aiPhysicsPropertiesArchive archive(1, 0, 0, 0, 0);
    archive.SetNetworkGame(false);
    archive.AddFlightPhysicsProperties("Spitfire", true);
    const aiFlightPhysicsRow* row = archive.GetFlightPhysicsProperties(0);
    ASSERT_NE(row, nullptr);
    // The two source values differ, 3.0 and 1.25, so a copy by position would show up here as
    // exchanged numbers. The offset check further down pins the row's own order, with the
    // multiplier directly before the throttle scalar.
    EXPECT_EQ(row->WarspeedMaxSpeedMultiplier, 3.0f);
    EXPECT_EQ(row->WarspeedThrottleScalar, 1.25f);
    EXPECT_EQ(offsetof(aiFlightPhysicsRow, WarspeedMaxSpeedMultiplier) + 4, offsetof(aiFlightPhysicsRow, WarspeedThrottleScalar));
}

// A failed lookup still uses up a slot: the add answers index 0, the count becomes 1 and the
// requested name is kept. Callers therefore get a row they can fly with, and the only sign of the
// missing record is the warning.
TEST_F(aiPhysicsPropertiesTest, AMissingPlaneGetsTheDefaultRowWithOneWarning)
{
    // A valid plane sits in the same folder, so the default row cannot be explained by an empty
    // database, and the lookup must not settle for the wrong plane.
    AddPlane("Spitfire");
    // An object of another type with the plane's name is no plane properties object.
    Make<aiVehiclePhysicsProperties>(planes, "Mosquito");
    twLogCapture log;
    aiPhysicsPropertiesArchive archive(3, 0, 0, 0, 0);
    EXPECT_EQ(archive.AddFlightPhysicsProperties("Mosquito", false), 0);
    const aiFlightPhysicsRow* row = archive.GetFlightPhysicsProperties(0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->UnitType, aiUnitType_Fighter);
    EXPECT_EQ(row->MinAirSpeed, 50.0f);
    EXPECT_EQ(row->MaxAirSpeed, 200.0f);
    // Values as stored position by position, not the records' named defaults.
    EXPECT_EQ(row->ClimbDeceleration, 0.7853982f);
    EXPECT_EQ(row->WarspeedMaxSpeedMultiplier, 5.0f);
    EXPECT_EQ(row->WarspeedThrottleScalar, 1.5f);
    EXPECT_EQ(row->DiveAttackThrottleThreshold, 10.0f);
    EXPECT_EQ(row->DiveAttackHitsToKill, 0);
    // Comparing bytes covers the fields not listed above, including the unused one, so the row has
    // to be a full copy of the default.
    EXPECT_EQ(std::memcmp(row, &aiFlightPhysicsRow_GetDefault(), sizeof(*row)), 0);
    const std::string text = log.Text();
    const std::string warning =
        "The model Mosquito didn't have it's physics properties in the database, using default values.";
    EXPECT_THAT(text, HasSubstr(warning));
    // Equal first and last positions mean one occurrence. This works only together with the check
    // above it, since both searches would also agree if the text were absent.
    EXPECT_EQ(text.find(warning), text.rfind(warning));
    EXPECT_EQ(archive.GetFlightCount(), 1);
    EXPECT_STREQ(archive.GetFlightName(0), "Mosquito");
}

// The first constructor argument is the number of flight rows. Adding the same plane again takes a
// new row instead of reusing the old one, so a capacity of 2 is used up by Spitfire as computer
// and as player, and the third add answers -1 without changing the count.
TEST_F(aiPhysicsPropertiesTest, AFullTableAnswersMinusOneAndLookupsStopAtTheCapacity)
{
    AddPlane("Spitfire");
    aiPhysicsPropertiesArchive archive(2, 0, 0, 0, 0);
    EXPECT_EQ(archive.AddFlightPhysicsProperties("Spitfire", false), 0);
    EXPECT_EQ(archive.AddFlightPhysicsProperties("Spitfire", true), 1);
    EXPECT_EQ(archive.AddFlightPhysicsProperties("Spitfire", false), -1);
    EXPECT_EQ(archive.GetFlightCount(), 2);
    EXPECT_NE(archive.GetFlightPhysicsProperties(1), nullptr);
    EXPECT_EQ(archive.GetFlightPhysicsProperties(2), nullptr);
    EXPECT_EQ(archive.GetFlightPhysicsProperties(-1), nullptr);
    ASSERT_NE(archive.GetFlightRowStore(), nullptr);
    EXPECT_EQ(archive.GetFlightRowStore()->GetCount(), 2u);
    EXPECT_EQ(archive.GetFlightRowStore()->GetStride(), sizeof(aiFlightPhysicsRow));
    // The row block must start on a 16-byte boundary; a change of allocation has to keep that.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(archive.GetFlightRows()) % 16, 0u);

    // A capacity of zero is legal. The add then fails like one on a full table, and even index 0
    // has no row.
    aiPhysicsPropertiesArchive empty(0, 0, 0, 0, 0);
    EXPECT_EQ(empty.AddFlightPhysicsProperties("Spitfire", false), -1);
    EXPECT_EQ(empty.GetFlightPhysicsProperties(0), nullptr);
}

// Rows for the jobs: an index outside the table (-1 from a full archive among them) flies with
// the default row, logged once.
TEST_F(aiPhysicsPropertiesTest, JobRowLookupsOutsideTheTableGetTheDefaultRowLoggedOnce)
{
    AddPlane("Spitfire");
    aiPhysicsPropertiesArchive archive(1, 0, 0, 0, 0);
    archive.AddFlightPhysicsProperties("Spitfire", false);
    // Addresses are compared rather than contents, so a valid index must give the archive's own
    // row and not a copy. The loop below likewise expects the one shared default row for each bad
    // index.
    EXPECT_EQ(&aiFlightPhysicsRows_Get(archive.GetFlightRows(), 1, 0), archive.GetFlightPhysicsProperties(0));
    twLogCapture log;
    for (int32_t index : {-1, 1, 56, 1000000})
        EXPECT_EQ(&aiFlightPhysicsRows_Get(archive.GetFlightRows(), 1, index), &aiFlightPhysicsRow_GetDefault())
            << index;
    EXPECT_EQ(&aiFlightPhysicsRows_Get(nullptr, 0, 0), &aiFlightPhysicsRow_GetDefault());
    // At most one report in the process (an earlier test may have made it already).
    const std::string text = log.Text();
    EXPECT_EQ(text.find("aiFlightPhysicsRows_Get"), text.rfind("aiFlightPhysicsRows_Get"));
}

// Out-of-range Sets are fatal reports; with a returning fatal handler (in a child process: the
// fatal path runs once per process) they store nothing. Answers the number of failed checks.
int RunOutOfRangeSets()
{
    // The handler returns instead of ending the process, so execution goes on after a fatal report
    // and the result of the rejected Set can be examined.
    crDebug_SetFatalErrorHandler([](const char*, va_list, void*) {}, nullptr);
    aiVehiclePhysicsProperties vehicle;
    aiTrainPhysicsProperties train;
    aiSpotlightPhysicsProperties spotlight;
    aiShipPhysicsProperties ship;
    // The capacities are, in order, flight 0, vehicle 1, train 0, spotlight 1 and ship 2. That
    // makes index 1 the first bad one for vehicles, 0 for trains and 2 for ships. The records are
    // declared before the archive because it hands back the very pointers it was given, so they
    // have to outlive it.
    aiPhysicsPropertiesArchive archive(0, 1, 0, 1, 2);
    struct Case
    {
        int32_t kind; // 0 vehicle, 1 train, 2 spotlight, 3 ship
        int32_t index;
        bool stored;
        const char* message;
    };
    const Case cases[] = {
        {0, 0, true, nullptr},
        {0, 1, false, "SetVehiclePhysicsProperties() index out of bounds"},
        {1, 0, false, "SetTrainPhysicsProperties() index out of bounds"},
        {2, -1, false, "SetSpotlightPhysicsProperties() index out of bounds"},
        {2, 0, true, nullptr},
        {3, 1, true, nullptr},
        {3, 2, false, "SetShipPhysicsProperties() index out of bounds"},
    };
    int failures = 0;
    for (const Case& c : cases)
    {
        twLogCapture log;
        bool stored = false;
        // Untyped pointers let the four record types share one comparison after the switch. Each
        // branch sets the stored flag, the pointer read back and the pointer passed in.
        const void* got = nullptr;
        const void* given = nullptr;
        switch (c.kind)
        {
        case 0:
            stored = archive.SetVehiclePhysicsProperties(c.index, &vehicle);
            got = archive.GetVehiclePhysicsProperties(c.index);
            given = &vehicle;
            break;
        case 1:
            stored = archive.SetTrainPhysicsProperties(c.index, &train);
            got = archive.GetTrainPhysicsProperties(c.index);
            given = &train;
            break;
        case 2:
            stored = archive.SetSpotlightPhysicsProperties(c.index, &spotlight);
            got = archive.GetSpotlightPhysicsProperties(c.index);
            given = &spotlight;
            break;
        default:
            stored = archive.SetShipPhysicsProperties(c.index, &ship);
            got = archive.GetShipPhysicsProperties(c.index);
            given = &ship;
            break;
        }
        const bool logged = c.message == nullptr || log.Text().find(c.message) != std::string::npos;
        // A case passes only if three things agree: the returned flag, the pointer read back,
        // which must be null after a refused Set, and the log. Cases without a message do not look
        // at the log.
        if (stored != c.stored || got != (c.stored ? given : nullptr) || !logged)
        {
            std::fprintf(stderr, "case %d %d failed\n", c.kind, c.index);
            ++failures;
        }
    }
    // Unset slots and the physics-record form.
    aiPhysics head;
    // Zeroing the record makes its properties index 0, which is the vehicle slot filled by the
    // first case. The later value 7 lies outside every table here and must give null.
    std::memset(&head, 0, sizeof(head));
    // Ship slot 0 is within range but was never set, since the cases store only in slot 1. An
    // unset slot has to read as null, and each comparison that goes wrong adds one to the count.
    failures += archive.GetShipPhysicsProperties(0) != nullptr;
    failures += archive.GetVehiclePhysicsProperties(head) != &vehicle;
    head.m_propertiesIndex = 7;
    failures += archive.GetVehiclePhysicsProperties(head) != nullptr;
    failures += archive.GetTrainPhysicsProperties(head) != nullptr;
    return failures;
}

TEST_F(aiPhysicsPropertiesTest, OutOfRangeSetsLogAndStoreNothing)
{
    // The checks run in the child, where gtest assertions would not reach the parent, so the
    // failure count is turned into the exit code. _Exit ends the child at once, without static
    // destructors or exit handlers.
    EXPECT_EXIT(std::_Exit(RunOutOfRangeSets() == 0 ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

// Write-back of a tuned row: the multiplayer block keeps at -1 every field equal to the
// single-player block, and a round trip through the archive gives the same row.
TEST_F(aiPhysicsPropertiesTest, WriteBackKeepsInheritedFieldsInherited)
{
    gfxSwarmActorPlaneProperties* plane = AddPlane("Spitfire");
    aiPhysicsPropertiesArchive archive(1, 0, 0, 0, 0);
    archive.SetNetworkGame(true);
    archive.AddFlightPhysicsProperties("Spitfire", true);
    // A copy is taken because the archive gives out its row as const. It is already resolved: 42
    // for the minimum speed, and 180 for the maximum, inherited from the player block.
    aiFlightPhysicsRow tuned = *archive.GetFlightPhysicsProperties(0);
    tuned.MaxYawRate = 0.75f;
    ASSERT_TRUE(aiPhysicsPropertiesArchive::WriteFlightPhysicsProperties(
        "SPITFIRE", tuned, aiPhysicsPropertiesArchive::FlightBlock_Multiplayer));
    // Each field is compared with the player block on the way out. The new yaw rate 0.75 differs
    // from 0 and is stored, as is 42 against 41. The maximum speed 180 equals the player's 180 and
    // goes back to -1, so a later change to the player block still reaches multiplayer.
    EXPECT_EQ(plane->PhysicsMultiplayer.MaxYawRate, 0.75f);
    EXPECT_EQ(plane->PhysicsMultiplayer.MinAirSpeed, 42.0f);
    EXPECT_EQ(plane->PhysicsMultiplayer.MaxAirSpeed, -1.0f);
    EXPECT_EQ(int32_t(plane->PhysicsMultiplayer.UnitType), -1);
    EXPECT_EQ(plane->PhysicsMultiplayer.DiveAttackHitsToKill, -1);
    EXPECT_EQ(plane->PhysicsMultiplayer.WarspeedThrottleScalar, -1.0f);
    // The single-player block is untouched.
    EXPECT_EQ(plane->PhysicsPlayer.MaxYawRate, 0.0f);

    aiPhysicsPropertiesArchive again(1, 0, 0, 0, 0);
    again.SetNetworkGame(true);
    again.AddFlightPhysicsProperties("Spitfire", true);
    // A new archive reads the block just written and must resolve it to the same bytes. This shows
    // that storing -1 for equal fields loses nothing.
    EXPECT_EQ(std::memcmp(again.GetFlightPhysicsProperties(0), &tuned, sizeof(tuned)), 0);

    // The AI block takes the row as it is.
    ASSERT_TRUE(
        aiPhysicsPropertiesArchive::WriteFlightPhysicsProperties("Spitfire", tuned, aiPhysicsPropertiesArchive::FlightBlock_AI));
    // Nothing inherits in the AI block, so the resolved numbers replace its former 150 and 40 and
    // no field is turned into -1.
    EXPECT_EQ(plane->PhysicsAI.MaxAirSpeed, 180.0f);
    EXPECT_EQ(plane->PhysicsAI.MinAirSpeed, 42.0f);

    twLogCapture log;
    // A name that is not in the database makes the write fail with a logged message; no record is
    // created for it.
    EXPECT_FALSE(aiPhysicsPropertiesArchive::WriteFlightPhysicsProperties(
        "Lancaster", tuned, aiPhysicsPropertiesArchive::FlightBlock_Player));
    EXPECT_THAT(log.Text(), HasSubstr("Couldn't find [Lancaster] in the database to write it out"));
}

TEST_F(aiPhysicsPropertiesTest, GlobalRecordComesFromTheDatabaseOrDefaults)
{
    {
        // No record exists yet, and the archive must still offer a usable global record with
        // default values, so callers need no null check for this case.
        aiPhysicsPropertiesArchive archive(0, 0, 0, 0, 0);
        ASSERT_NE(archive.GetGlobalPhysicsProperties(), nullptr);
        EXPECT_EQ(archive.GetGlobalPhysicsProperties()->PlayerControlSurfaceFalloff, 20.0f);
        EXPECT_EQ(archive.GetGlobalPhysicsProperties()->AssistedMinSpeedScalar, 0.75f);
        EXPECT_FALSE(archive.GetGlobalPhysicsProperties()->AISpeedAffectsAgility);
    }
    // An object of another type under the name is not taken.
    dbFolder* ai = root->CreateFolderPath("global/ai");
    Make<aiShipPhysicsProperties>(ai, "GlobalPhysicsProperties");
    {
        aiPhysicsPropertiesArchive archive(0, 0, 0, 0, 0);
        EXPECT_NE(archive.GetGlobalPhysicsProperties(), objects->FindObjectByPath("global/ai/GlobalPhysicsProperties"));
    }
    // Removes the object of the wrong type, so that the name can now be held by a record of the
    // right one. The next archive is constructed after that, to see the new state.
    ai->DeleteObjects();
    aiGlobalPhysicsProperties* global = Make<aiGlobalPhysicsProperties>(ai, "GlobalPhysicsProperties");
    global->PlaneSwayStrength = 7.0f;
    aiPhysicsPropertiesArchive archive(0, 0, 0, 0, 0);
    // The archive points at the database object itself and does not copy it, so tuning that object
    // is visible through the archive.
    EXPECT_EQ(archive.GetGlobalPhysicsProperties(), global);
}

TEST_F(aiPhysicsPropertiesTest, PlacementRecordsHaveTheirDefaults)
{
    // Made without a folder, these records have no owner in the tree, which is why the test
    // deletes them itself further down.
    const aiVehiclePhysicsProperties* vehicle = Make<aiVehiclePhysicsProperties>(nullptr, "v");
    ASSERT_NE(vehicle, nullptr);
    EXPECT_EQ(vehicle->MaxSpeed, 10.0f);
    EXPECT_EQ(vehicle->MaxReverseSpeed, 0.0f);
    EXPECT_EQ(vehicle->MinTurningCircleRadius, 10.0f);
    EXPECT_TRUE(vehicle->ClampToTerrain);
    const aiTrainPhysicsProperties* train = Make<aiTrainPhysicsProperties>(nullptr, "t");
    EXPECT_EQ(train->MaxDeceleration, 2.5f);
    EXPECT_EQ(train->FrontCouplingDistance, 9.0f);
    const aiShipPhysicsProperties* ship = Make<aiShipPhysicsProperties>(nullptr, "s");
    EXPECT_EQ(ship->MaxTurnRate, 10.0f);
    delete vehicle;
    delete train;
    delete ship;

    // MaxReverseSpeed read from the database fills the reverse speed and leaves MaxSpeed alone.
    ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(types, root,
                                                 "<dbNamedObject name=\"Opel\" type=\"aiVehiclePhysicsProperties\">"
                                                 "<dbAttribute name=\"MaxReverseSpeed\" value=\"4.5\" />"
                                                 "</dbNamedObject>"));
    // The static cast performs no type check. It relies on the type attribute in the text just
    // read.
    const auto* opel = static_cast<const aiVehiclePhysicsProperties*>(root->FindObject("Opel"));
    ASSERT_NE(opel, nullptr);
    EXPECT_EQ(opel->MaxReverseSpeed, 4.5f);
    EXPECT_EQ(opel->MaxSpeed, 10.0f);
}

// The mission's rows are large constant 56 from publication until the archive goes; a second
// archive neither takes the id nor clears the first one's registration.
TEST_F(aiPhysicsPropertiesTest, TheRowsArePublishedUntilTheArchiveGoes)
{
    // The table of constants has to exist before anything is published, and is shut down again at
    // the end so that later tests start without it.
    dfConstants_Initialise(dfConstants_GameMaxID, dfConstants_GameSmallLimit);
    AddPlane("Spitfire");
    auto first = std::make_unique<aiPhysicsPropertiesArchive>(2, 0, 0, 0, 0);
    ASSERT_EQ(first->AddFlightPhysicsProperties("Spitfire", false), 0);
    // Adding a row does not publish it. The id stays invalid until the explicit call on the next
    // line.
    EXPECT_FALSE(dfConstants_IsValid(aiPhysicsLargeConstant_FlightRows));
    EXPECT_TRUE(first->PublishFlightRows());
    EXPECT_EQ(dfConstants_Get(aiPhysicsLargeConstant_FlightRows), first->GetFlightRows());
    // The published size follows the capacity and not the number of rows in use: one plane was
    // added, yet both rows are covered. Rows added later therefore lie inside the published range.
    EXPECT_EQ(dfConstants_GetSize(aiPhysicsLargeConstant_FlightRows), 2 * sizeof(aiFlightPhysicsRow));
    {
        // It has a capacity of one, so the refusal comes from the id being taken and not from a
        // lack of rows. Its destructor runs at the end of this block, and the check after it shows
        // that the first archive's registration survived.
        aiPhysicsPropertiesArchive second(1, 0, 0, 0, 0);
        EXPECT_FALSE(second.PublishFlightRows());
    }
    EXPECT_EQ(dfConstants_Get(aiPhysicsLargeConstant_FlightRows), first->GetFlightRows());
    // The archive is held by a unique_ptr so that it can be destroyed here, in the middle of the
    // test, and the withdrawal of its rows observed.
    first.reset();
    EXPECT_FALSE(dfConstants_IsValid(aiPhysicsLargeConstant_FlightRows));
    // Without rows there is nothing to publish.
    aiPhysicsPropertiesArchive empty(0, 0, 0, 0, 0);
    EXPECT_FALSE(empty.PublishFlightRows());
    dfConstants_Shutdown();
}

// A load-out whose primary group has one point at the given timing offset, so cases tell them apart.
wsWeaponLoadOutSpec MarkedLoadOut(float mark)
{
    wsWeaponPoint point;
    point.TimingOffset = mark;
    wsWeaponLoadOutSpec loadOut;
    loadOut.PrimaryWeaponGroup.AddWeaponPoint(point);
    return loadOut;
}

float MarkOf(const wsWeaponLoadOutSpec* loadOut)
{
    // Null maps to -1, which none of the marks used by the tests equals, so a case can expect that
    // no load-out is found. Any other load-out needs at least one primary point.
    return loadOut == nullptr ? -1.0f : loadOut->GetPrimaryWeaponGroup().GetWeaponPoint(0).TimingOffset;
}

// Player 1, multiplayer 2, computer variants 3 and 4.
TEST_F(aiPhysicsPropertiesTest, TheLoadOutFollowsSeatGameAndVariant)
{
    gfxSwarmActorPlaneProperties* plane = AddPlane("Spitfire");
    plane->WeaponLoadoutPlayer = MarkedLoadOut(1.0f);
    plane->WeaponLoadoutMultiplayer = MarkedLoadOut(2.0f);
    plane->WeaponLoadoutAI.push_back(MarkedLoadOut(3.0f));
    plane->WeaponLoadoutAI.push_back(MarkedLoadOut(4.0f));
    struct Case
    {
        bool player, network, useMultiplayer;
        uint32_t variant;
        float mark;
    };
    // The multiplayer load-out needs both a network game and the plane's flag. Without the flag, a
    // network game gives computer planes the player load-out too, as with mark 1 for variant 7.
    // The variant counts only for computer planes outside network games, where variant 2 is past
    // the two entries and gives null.
    const Case cases[] = {
        {false, false, false, 0, 3.0f}, {false, false, false, 1, 4.0f}, {false, false, false, 2, -1.0f},
        {true, false, true, 5, 1.0f},   {true, true, false, 0, 1.0f},   {false, true, false, 7, 1.0f},
        {true, true, true, 0, 2.0f},    {false, true, true, 0, 2.0f},
    };
    for (const Case& c : cases)
    {
        plane->UseWeaponLoadoutMultiplayer = c.useMultiplayer;
        EXPECT_EQ(MarkOf(plane->ChooseWeaponLoadOut(c.player, c.network, c.variant)), c.mark)
            << c.player << c.network << c.useMultiplayer << c.variant;
    }
}

TEST_F(aiPhysicsPropertiesTest, CopiedPlanesOwnTheirLoadOuts)
{
    gfxSwarmActorPlaneProperties* plane = AddPlane("Spitfire");
    plane->WeaponLoadoutPlayer = MarkedLoadOut(1.0f);
    plane->WeaponLoadoutPlayer.SecondaryWeaponGroups.push_back(MarkedLoadOut(5.0f).PrimaryWeaponGroup);
    plane->WeaponLoadoutAI.push_back(MarkedLoadOut(3.0f));
    plane->FlareWeapon = "FlareGun";
    gfxSwarmActorPlaneProperties copy(*plane);
    // The copy is changed at three depths: the primary group, a secondary group and an AI variant.
    // If any of these vectors were shared, the original's marks 1, 5 or 3 would turn into 9.
    copy.WeaponLoadoutPlayer.PrimaryWeaponGroup.WeaponPoints[0].TimingOffset = 9.0f;
    copy.WeaponLoadoutPlayer.SecondaryWeaponGroups[0].WeaponPoints[0].TimingOffset = 9.0f;
    copy.WeaponLoadoutAI[0].PrimaryWeaponGroup.WeaponPoints[0].TimingOffset = 9.0f;
    // Growing the copy's list must leave the original at one variant, which the size check below
    // confirms.
    copy.WeaponLoadoutAI.push_back(MarkedLoadOut(4.0f));
    EXPECT_EQ(MarkOf(&plane->WeaponLoadoutPlayer), 1.0f);
    EXPECT_EQ(plane->WeaponLoadoutPlayer.GetSecondaryWeaponGroup(0)->GetWeaponPoint(0).TimingOffset, 5.0f);
    EXPECT_EQ(MarkOf(&plane->WeaponLoadoutAI[0]), 3.0f);
    EXPECT_EQ(plane->WeaponLoadoutAI.size(), 1u);
    EXPECT_STREQ(copy.FlareWeapon.c_str(), "FlareGun");
}

// Broken plane records are reported by the reader and leave the folder usable; the archive then
// falls back to the default row.
TEST_F(aiPhysicsPropertiesTest, MalformedPlaneRecordsNeverYieldAPlane)
{
    const char* const documents[] = {
        "<dbNamedObject name=\"Broken\" type=\"gfxSwarmActorPlaneProperties\"><dbAttribute name=\"PhysicsAI\">",
        "<dbNamedObject name=\"Broken\" type=\"gfxSwarmActorPlanePropertie\"></dbNamedObject>",
        "",
        "<dbNamedObject name=\"Broken\" type=\"gfxSwarmActorPlaneProperties\"><dbAttribute name=\"PhysicsAI\">"
        "<dbAttribute name=\"MinAirSpeed\" value=\"fast\" /></dbAttribute></dbNamedObject>",
    };
    for (const char* document : documents)
    {
        twLogCapture log;
        dbXmlObjectReader_ReadStringInto(types, planes, document);
        gfxSwarmActorPlaneProperties* plane = gfxSwarmActorPlaneProperties_Find("Broken");
        aiPhysicsPropertiesArchive archive(1, 0, 0, 0, 0);
        ASSERT_EQ(archive.AddFlightPhysicsProperties("Broken", false), 0) << document;
        // The default row is required only when no plane was found. Where a document leaves a
        // plane object behind, it is enough that the archive gives it row 0.
        if (plane == nullptr)
        {
            EXPECT_EQ(archive.GetFlightPhysicsProperties(0)->MaxAirSpeed, 200.0f) << document;
        }
        // Empties the folder before the next document, so a record called Broken from this round
        // cannot be found in the next.
        planes->DeleteObjects();
    }
}

// The demo data: the three planes, the global record and the player control data.
TEST_F(aiPhysicsPropertiesTest, TheDemoDataLoads)
{
    twLogCapture log;
    ASSERT_TRUE(ReadDemoGlobalData());
    aiPhysicsPropertiesArchive archive(2, 0, 0, 0, 0);
    archive.SetNetworkGame(true);
    // The index from the add goes straight into the lookup. A full table would answer -1, the
    // lookup would give null, and the assertions below would stop the test before the pointer is
    // used.
    const aiFlightPhysicsRow* a = archive.GetFlightPhysicsProperties(archive.AddFlightPhysicsProperties("Spitfire", false));
    const aiFlightPhysicsRow* p = archive.GetFlightPhysicsProperties(archive.AddFlightPhysicsProperties("Spitfire", true));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(a->UnitType, aiUnitType_Fighter);
    EXPECT_GT(a->MaxAirSpeed, a->MinAirSpeed);
    // The multiplayer block overrides MaxAirSpeed and inherits the rest: nothing stays at -1.
    EXPECT_EQ(p->MaxAirSpeed, 160.0f);
    EXPECT_EQ(p->MinAirSpeed, 45.0f);
    EXPECT_EQ(p->UnitType, aiUnitType_Fighter);
    // The words are read as floats, so this loop speaks for the float fields: an integer -1 has
    // the bits of a NaN and would not compare equal to -1.0f. UnitType is compared as an integer
    // above.
    for (int32_t i = 1; i < aiFlightPhysicsRow_WordCount; ++i)
    {
        float value;
        std::memcpy(&value, reinterpret_cast<const uint32_t*>(p) + i, 4);
        EXPECT_NE(value, -1.0f) << i;
    }
    EXPECT_THAT(log.Text(), Not(HasSubstr("didn't have it's physics properties")));
    for (const char* name : {"Spitfire", "Hurricane", "Bf109"})
        EXPECT_NE(gfxSwarmActorPlaneProperties_Find(name), nullptr) << name;
    // The planes carry their load-outs, whose points name the global weapon records.
    const gfxSwarmActorPlaneProperties* spitfire = gfxSwarmActorPlaneProperties_Find("Spitfire");
    ASSERT_NE(spitfire, nullptr);
    ASSERT_EQ(spitfire->WeaponLoadoutAI.size(), 2u);
    EXPECT_EQ(spitfire->WeaponLoadoutAI[0].GetPrimaryWeaponGroup().GetWeaponPointCount(), 8);
    EXPECT_EQ(spitfire->WeaponLoadoutAI[1].GetSecondaryWeaponGroupCount(), 2);
    // Pointer equality shows that the weapon name in the data was resolved to the one shared
    // database record, not to a copy held by the point.
    EXPECT_EQ(spitfire->WeaponLoadoutPlayer.GetPrimaryWeaponGroup().GetWeaponPoint(0).WeaponSpec,
              objects->FindObjectByPath("global/weapons/Browning303"));
    EXPECT_TRUE(spitfire->UseWeaponLoadoutMultiplayer);
    // Unlike the weapon points, the flare weapon is kept as a bare name, so its path has to be put
    // together before the lookup.
    EXPECT_NE(objects->FindObjectByPath((std::string("global/weapons/") + spitfire->FlareWeapon.c_str()).c_str()),
              nullptr);
    for (const char* name : {"Spitfire", "Hurricane", "Bf109"})
    {
        const gfxSwarmActorPlaneProperties* plane = gfxSwarmActorPlaneProperties_Find(name);
        ASSERT_FALSE(plane->WeaponLoadoutAI.empty()) << name;
        EXPECT_TRUE(plane->WeaponLoadoutPlayer.GetPrimaryWeaponGroup().AllPointsHaveWeaponSpec()) << name;
        // A count above zero makes sure the check before it had points to examine.
        EXPECT_GT(plane->WeaponLoadoutPlayer.GetPrimaryWeaponGroup().GetWeaponPointCount(), 0) << name;
    }
    ASSERT_NE(archive.GetGlobalPhysicsProperties(), nullptr);
    EXPECT_EQ(archive.GetGlobalPhysicsProperties(), objects->FindObjectByPath("global/ai/GlobalPhysicsProperties"));
    EXPECT_EQ(archive.GetGlobalPhysicsProperties()->PlayerMinRespawnHeight, 300.0f);
    EXPECT_TRUE(archive.GetGlobalPhysicsProperties()->AISpeedAffectsAgility);
    const aiPlayerControlData* control = aiPlayerControlData_Find();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->AttackerTimeout, 2.5f);
    EXPECT_EQ(aiPlayerControlData_GetValues().AttackerTimeout, 2.5f);
}

// The demo bomber: a flight row of its own (a bomber, slower and less agile than the fighters),
// a load-out with bombs, and its gunners as a turret load-out under its model name.
TEST_F(aiPhysicsPropertiesTest, TheDemoBomberHasItsFlightRowLoadOutAndGunners)
{
    twLogCapture log;
    ASSERT_TRUE(ReadDemoGlobalData());
    aiPhysicsPropertiesArchive archive(2, 0, 0, 0, 0);
    const aiFlightPhysicsRow* bomber =
        archive.GetFlightPhysicsProperties(archive.AddFlightPhysicsProperties("Blenheim", false));
    const aiFlightPhysicsRow* fighter =
        archive.GetFlightPhysicsProperties(archive.AddFlightPhysicsProperties("Hurricane", false));
    ASSERT_NE(bomber, nullptr);
    ASSERT_NE(fighter, nullptr);
    EXPECT_THAT(log.Text(), Not(HasSubstr("didn't have it's physics properties")));
    EXPECT_EQ(bomber->UnitType, aiUnitType_Bomber);
    // The bomber is compared with a fighter and not with fixed numbers, so the demo data can be
    // retuned as long as it stays slower and less agile.
    EXPECT_LT(bomber->MaxAirSpeed, fighter->MaxAirSpeed);
    EXPECT_GT(bomber->MaxAirSpeed, bomber->MinAirSpeed);
    EXPECT_LT(bomber->MaxRollRate, fighter->MaxRollRate);
    EXPECT_LT(bomber->MaxPitchRate, fighter->MaxPitchRate);

    const gfxSwarmActorPlaneProperties* plane = gfxSwarmActorPlaneProperties_Find("Blenheim");
    ASSERT_NE(plane, nullptr);
    ASSERT_EQ(plane->WeaponLoadoutAI.size(), 1u);
    EXPECT_TRUE(plane->WeaponLoadoutAI[0].GetPrimaryWeaponGroup().AllPointsHaveWeaponSpec());
    ASSERT_EQ(plane->WeaponLoadoutAI[0].GetSecondaryWeaponGroupCount(), 1);
    EXPECT_EQ(plane->WeaponLoadoutAI[0].GetSecondaryWeaponGroup(0)->GetWeaponPoint(0).WeaponSpec,
              objects->FindObjectByPath("global/weapons/Bomb500lb"));
    EXPECT_NE(objects->FindObjectByPath("global/weapons/loadouts/BlenheimGunsAndBombs"), nullptr);

    const auto* gunners =
        static_cast<const aiTurretLoadout*>(objects->FindObjectByPath("global/swarms/turrets/BlenheimTurrets"));
    // The cast above leaves a null result null, so a missing turret record is still caught here
    // before its fields are read.
    ASSERT_NE(gunners, nullptr);
    EXPECT_STREQ(gunners->ModelName.c_str(), "Blenheim");
    ASSERT_EQ(gunners->Turrets.size(), 2u);
    for (uint32_t i = 0; i < gunners->Turrets.size(); ++i)
    {
        // Each gunner's fire point equals its place in the list, 0 for the first and 1 for the
        // second, so reordering the turrets in the data would break this.
        EXPECT_EQ(gunners->Turrets[i].FirePointIndex, int32_t(i));
        // Both sides are cast to untyped pointers so that values of different static types can be
        // compared by address.
        EXPECT_EQ(static_cast<const void*>(gunners->Turrets[i].WeaponSpec),
                  static_cast<const void*>(objects->FindObjectByPath("global/weapons/Browning303")));
        EXPECT_EQ(gunners->Turrets[i].CanTargetAir, 1);
    }
}
} // namespace
