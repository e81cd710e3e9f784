/*
 * Tests how a mission spec loads its placement database and works out what depends on it: the
 * player's swarm actor, the physics and entity property indices, the token counts and the
 * checksum. Typically a test writes a small database, loads a mission over it through the fixture,
 * then reads placements by index, which equals the entity id here because entities are listed in
 * id order. The fixture holds the spec in one pointer, so tests that load repeatedly delete and
 * null it in between. Later tests cut files short, or unload and reload the database from a packed
 * wad. Two more check a bounded serialiser and an Adler-32 routine.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AI/World/AI_EntityPropertiesTable.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Flight/AI_PhysicsPropertiesArchive.h"
#include "AI_MissionTestSupport.h"
#include "FileIO/FI_TableOfContents.h"
#include "PK_Packer.h"
#include "UTL_Adler32.h"
#include "UTL_Serializer.h"
#include "Metagame/Simulation/ME_Difficulty.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace
{
using aiMissionDatabaseTest = twMissionFixture;

std::string ReadWhole(const char* path)
{
    return twReadFile(path);
}

// Opening with "wb" empties an existing file, so writing fewer bytes leaves a file that really is
// shorter, as the damage tests need. A fatal assertion is allowed only in a function returning
// void, and here it keeps a null file from reaching fwrite.
void WriteBytes(const char* path, const std::string& bytes)
{
    std::FILE* file = std::fopen(path, "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// Folder and object names below the mission folder, and each entity's indices.
std::vector<std::string> Describe(const aiMissionSpec& spec)
{
    // The result is plain text without pointers, so it stays valid after the database is unloaded,
    // and two states compare with one equality. Order counts as well as names. Without a mission
    // folder the list is empty, so a caller should check that it holds something before comparing.
    std::vector<std::string> lines;
    dbFolder* mission = spec.GetMissionFolder();
    if (mission == nullptr)
        return lines;
    for (uint32_t f = 0; f < mission->GetSubFolderCount(); ++f)
    {
        dbFolder* folder = mission->GetSubFolderAt(f);
        lines.push_back(std::string("/") + folder->GetName());
        for (uint32_t o = 0; o < folder->GetObjectCount(); ++o)
            lines.push_back(std::string("  ") + folder->GetObjectAt(o)->GetName());
    }
    for (uint32_t i = 0; i < spec.GetEntityPlacementCount(); ++i)
    {
        const aiEntityPlacement* e = spec.GetEntityPlacement(i);
        lines.push_back("entity " + std::to_string(e->entityID) + " actor " + std::to_string(e->swarmActorID) +
                        " physics " + std::to_string(e->physicsPropertiesIndex) + " properties " +
                        std::to_string(e->entityPropertiesIndex) + " attack " + std::to_string(e->attackTokensOnMe) +
                        " defend " + std::to_string(e->defendTokensOnMe));
    }
    return lines;
}

// Player 0 on Spitfire, wingmen 1 and 2 on Hurricane, a bandit on Bf109, a lorry, a landmark.
std::vector<twMissionEntity> Squadron()
{
    // The values are placement id, entity id, type, team and actor index, then optionally physics
    // index, attack tokens and defend tokens. Actor indices count within their own kind: the
    // lorry's 0 is the Opel, not the Spitfire. The landmark's -1 means it has no physics
    // properties.
    return {{100, 0, aiEntityType_PlayerAircraft, aiTeam_Allies, 0},
            {101, 1, aiEntityType_ComplexAIAircraft, aiTeam_Allies, 1},
            {102, 2, aiEntityType_ComplexAIAircraft, aiTeam_Allies, 1},
            {103, 3, aiEntityType_SimpleAIAircraft, aiTeam_Axis, 2, 0, 3},
            {104, 4, aiEntityType_ComplexVehicle, aiTeam_Neutral, 0},
            {105, 5, aiEntityType_LandMark, aiTeam_Neutral, 0, -1}};
}

std::vector<twMissionActor> SquadronActors()
{
    // The last value is the number of instances: two Hurricanes for the two wingmen, one of
    // everything else.
    return {{gfxSwarmActorType_Plane, "Spitfire", 1}, {gfxSwarmActorType_Plane, "Hurricane", 2},
            {gfxSwarmActorType_Plane, "Bf109", 1},    {gfxSwarmActorType_Vehicle, "Opel", 1}};
}

// These are entity ids, not placement ids: 1 and 2 are the Hurricanes placed as 101 and 102.
const char* const k_twoWingmen = "<PlayerWingman><ID>1</ID></PlayerWingman><PlayerWingman><ID>2</ID></PlayerWingman>";
}  // namespace

TEST_F(aiMissionDatabaseTest, ThePlayersPlaneReplacesTheDatabaseActorUnlessItIsThePlaceholder)
{
    struct Case
    {
        const char* plane;
        uint32_t playerActor;
        int32_t planeActors;
        int32_t spitfireCount;
    };
    const std::vector<twMissionActor> actors = SquadronActors();
    // Written once and loaded four times; only the player's plane name changes between the loads.
    WriteDatabase(Squadron(), &actors);
    // The placeholder, in either spelling, keeps the database's Spitfire: actor 0 of three, count
    // 1. Typhoon is not among the actors, so it is appended as actor 3 and makes four. SPITFIRE
    // matches the existing name regardless of case, so no actor is added and its count rises from
    // 1 to 2.
    for (const Case& c : {Case{"insertnewplanenamehere", 0, 3, 1}, Case{"InsertNewPlaneNameHere", 0, 3, 1},
                          Case{"Typhoon", 3, 4, 1}, Case{"SPITFIRE", 0, 3, 2}})
    {
        // Has to be set before the load, because that is when the player's actor is chosen.
        meGameState::GetInstance()->SetPlayerPlaneName(c.plane);
        ASSERT_NE(LoadMission("", ""), nullptr) << c.plane;
        const aiEntityPlacement* player = spec->GetEntityPlacement(0);
        EXPECT_EQ(player->swarmActorID, c.playerActor) << c.plane;
        gfxSwarmActorIndex* index = spec->GetSwarmActorIndex();
        ASSERT_NE(index, nullptr) << c.plane;
        EXPECT_EQ(index->GetActorCount(gfxSwarmActorType_Plane), c.planeActors) << c.plane;
        EXPECT_EQ(index->GetPlayerPlaneActor(), int32_t(c.playerActor)) << c.plane;
        int32_t count = 0;
        index->GetActorName(gfxSwarmActorType_Plane, 0, &count);
        EXPECT_EQ(count, c.spitfireCount) << c.plane;
        // Every actor found its properties record.
        EXPECT_NE(index->GetActorProperties(gfxSwarmActorType_Plane, 0), nullptr) << c.plane;
        // The next pass loads a new spec into the same pointer, so the old one goes here.
        delete spec;
        spec = nullptr;
    }
}

TEST_F(aiMissionDatabaseTest, WingmenOnOnePlaneActorShareOneExtraPhysicsEntry)
{
    const std::vector<twMissionActor> actors = SquadronActors();
    WriteDatabase(Squadron(), &actors);
    twLogCapture log;
    ASSERT_NE(LoadMission("", k_twoWingmen), nullptr);
    const aiPhysicsPropertiesArchive* archive = spec->GetPhysicsPropertiesArchive();
    ASSERT_NE(archive, nullptr);
    // Player + one wingman actor + three plane actors.
    EXPECT_EQ(archive->GetCapacity(), 5);
    // Spitfire (player), Hurricane (AI), Bf109 (AI), Hurricane again for the wingmen.
    ASSERT_EQ(archive->GetFlightCount(), 4);
    // Row 0 is the player's. Row 3 repeats the Hurricane of row 1 but is an AI row too, kept apart
    // for the wingmen.
    EXPECT_TRUE(archive->IsPlayerRow(0));
    EXPECT_STREQ(archive->GetFlightName(0), "Spitfire");
    EXPECT_FALSE(archive->IsPlayerRow(3));
    EXPECT_STREQ(archive->GetFlightName(3), "Hurricane");
    // Row 4 lies within the capacity of 5 but past the 4 rows in use, so its name is empty.
    EXPECT_STREQ(archive->GetFlightName(4), "");
    EXPECT_EQ(spec->GetEntityPlacement(0)->physicsPropertiesIndex, 0);
    // Both wingmen point at the shared extra row 3 instead of their actor's own row 1. The bandit
    // is no wingman and keeps row 2, that of its actor.
    EXPECT_EQ(spec->GetEntityPlacement(1)->physicsPropertiesIndex, 3);
    EXPECT_EQ(spec->GetEntityPlacement(2)->physicsPropertiesIndex, 3);
    EXPECT_EQ(spec->GetEntityPlacement(3)->physicsPropertiesIndex, 2);
    // Entity properties: one entry per distinct (actor, physics) pair.
    const aiEntityPropertiesTable* table = spec->GetEntityPropertiesTable();
    ASSERT_NE(table, nullptr);
    // Entities 1 and 2 are both actor 1 with physics row 3, so they share an entry. The player,
    // actor 0 with row 0, needs another.
    EXPECT_EQ(spec->GetEntityPlacement(1)->entityPropertiesIndex, spec->GetEntityPlacement(2)->entityPropertiesIndex);
    EXPECT_NE(spec->GetEntityPlacement(0)->entityPropertiesIndex, spec->GetEntityPlacement(1)->entityPropertiesIndex);
    // The vehicle actor's properties object is no vehicle physics record: the slot stays empty.
    EXPECT_EQ(archive->GetVehicleCount(), 1);
    EXPECT_EQ(archive->GetVehiclePhysicsProperties(0), nullptr);
    // The landmark without physics properties is no news.
    EXPECT_THAT(log.Text(), Not(HasSubstr("did not get a physics properties index")));
}

TEST_F(aiMissionDatabaseTest, EntitiesWithoutPropertyIndicesAreReportedAsInformation)
{
    struct Case
    {
        aiEntityType type;
        int32_t physics;
        const char* message;
    };
    const std::vector<twMissionActor> actors = SquadronActors();
    // With no physics index a vehicle is reported and a landmark is not; the ship has index 0, so
    // there is nothing to report. A null message means that no report on entity 7 may appear at
    // all.
    for (const Case& c : {Case{aiEntityType_LandMark, -1, nullptr},
                          Case{aiEntityType_ComplexVehicle, -1,
                               "Entity 7 did not get a physics properties index to go with it's swarm actor instance "
                               "of 0"},
                          Case{aiEntityType_Ship, 0, nullptr}})
    {
        // A fresh copy for each pass, so that entity 7 is added only once.
        std::vector<twMissionEntity> entities = Squadron();
        entities.push_back({107, 7, c.type, aiTeam_Axis, 0, c.physics});
        WriteDatabase(entities, &actors);
        // Capturing starts after the database is written, so only messages from the load are
        // searched.
        twLogCapture log;
        ASSERT_NE(LoadMission("", ""), nullptr);
        if (c.message != nullptr)
            EXPECT_THAT(log.Text(), HasSubstr(c.message)) << c.type;
        else
            EXPECT_THAT(log.Text(), Not(HasSubstr("Entity 7 did not get"))) << c.type;
        delete spec;
        spec = nullptr;
    }
}

TEST_F(aiMissionDatabaseTest, TheFourthDistinctWingmanActorIsReported)
{
    const std::vector<twMissionActor> actors = {{gfxSwarmActorType_Plane, "A", 1}, {gfxSwarmActorType_Plane, "B", 1},
                                                {gfxSwarmActorType_Plane, "C", 1}, {gfxSwarmActorType_Plane, "D", 1},
                                                {gfxSwarmActorType_Plane, "E", 1}};
    // The wingmen 1 to 5 fly actors 1, 2, 3, 1 and 4: five wingmen, but four distinct actors.
    WriteDatabase({{100, 0, aiEntityType_PlayerAircraft, aiTeam_Allies, 0},
                   {101, 1, aiEntityType_ComplexAIAircraft, aiTeam_Allies, 1},
                   {102, 2, aiEntityType_ComplexAIAircraft, aiTeam_Allies, 2},
                   {103, 3, aiEntityType_ComplexAIAircraft, aiTeam_Allies, 3},
                   {104, 4, aiEntityType_ComplexAIAircraft, aiTeam_Allies, 1},
                   {105, 5, aiEntityType_ComplexAIAircraft, aiTeam_Allies, 4}},
                  &actors);
    twLogCapture log;
    ASSERT_NE(LoadMission("", "<PlayerWingman><ID>1</ID></PlayerWingman><PlayerWingman><ID>2</ID></PlayerWingman>"
                              "<PlayerWingman><ID>3</ID></PlayerWingman><PlayerWingman><ID>4</ID></PlayerWingman>"
                              "<PlayerWingman><ID>5</ID></PlayerWingman>"),
              nullptr);
    const std::string text = log.Text();
    // Entity 4 shares actor 1 with the first wingman; entity 5 flies a fourth actor.
    EXPECT_THAT(text, Not(HasSubstr("wingman 4 flies")));
    EXPECT_THAT(text, HasSubstr("wingman 5 flies plane actor 4"));
    // Three wingman actors: three extra plane entries after the five actor entries.
    EXPECT_EQ(spec->GetPhysicsPropertiesArchive()->GetFlightCount(), 8);
    // Rows 0 to 4 belong to the five actors and rows 5 to 7 to the first three wingman actors.
    // Entity 5 gets no extra row and stays on row 4, its actor's own.
    EXPECT_EQ(spec->GetEntityPlacement(5)->physicsPropertiesIndex, 4);
}

TEST_F(aiMissionDatabaseTest, TokenCountsTakeTheTeamDefaultsWhereThePlacementGivesNone)
{
    // Only entity 1 brings its own token counts, 3 attack and 2 defend.
    WriteDatabase({{100, 0, aiEntityType_PlayerAircraft, aiTeam_Allies, 0},
                   {101, 1, aiEntityType_SimpleAIAircraft, aiTeam_Axis, 0, 0, 3, 2},
                   {102, 2, aiEntityType_SimpleAIAircraft, aiTeam_Neutral, 0},
                   {103, 3, aiEntityType_SimpleAIAircraft, aiTeam_Axis, 0},
                   {104, 4, aiEntityType_SimpleAIAircraft, aiTeam_Hostile, 0}},
                  nullptr);
    // Static because the game state is given its address, which must stay valid after the test
    // body returns. The assignment below resets it in case the test runs again in the same
    // process.
    static meDifficulty difficulty;
    difficulty = meDifficulty();
    difficulty.ExtraAttackTokensOnPlayer = 2;
    meGameState::GetInstance()->SetDifficultyRecord(&difficulty);
    ASSERT_NE(LoadMission("<AttackVsAIAxisTokens>5</AttackVsAIAxisTokens>", ""), nullptr);
    // Entity 1 keeps its own 3 and 2 although the mission sets 5 for the Axis; entity 3, also
    // Axis, gives none and takes the 5. Neutral entity 2 gets 0 attack tokens and hostile entity 4
    // gets 1. Defend tokens are 1 wherever the placement gives none.
    struct Case
    {
        uint32_t index;
        int32_t attack;
        int32_t defend;
    };
    // The player: Allies default 1 plus the difficulty's 2.
    for (const Case& c : {Case{0, 3, 1}, Case{1, 3, 2}, Case{2, 0, 1}, Case{3, 5, 1}, Case{4, 1, 1}})
    {
        EXPECT_EQ(spec->GetEntityPlacement(c.index)->attackTokensOnMe, c.attack) << c.index;
        EXPECT_EQ(spec->GetEntityPlacement(c.index)->defendTokensOnMe, c.defend) << c.index;
    }
    // An entity id that is not in the mission counts 0 tokens.
    EXPECT_EQ(spec->GetTokensOnEntity(77, 0), 0);
}

TEST_F(aiMissionDatabaseTest, TheFingerprintIsTheAdlerChecksumOfNineteenWords)
{
    const std::vector<twMissionActor> actors = SquadronActors();
    WriteDatabase(Squadron(), &actors);
    ASSERT_NE(LoadMission("<MissionName>One</MissionName>",
                          "<Squad/><Squad/><AircraftCrowd><Count>3</Count></AircraftCrowd>"),
              nullptr);
    uint8_t bytes[512] = {};
    uint32_t written = 0;
    ASSERT_TRUE(spec->WriteChecksumBytes(bytes, sizeof(bytes), &written));
    // Nineteen words of four bytes each.
    ASSERT_EQ(written, 76u);
    // Puts a word together from its lowest byte up, so the test fixes the byte order of the
    // checksum data whatever machine it runs on.
    auto word = [&](int32_t i) {
        return uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8 | uint32_t(bytes[4 * i + 2]) << 16 |
               uint32_t(bytes[4 * i + 3]) << 24;
    };
    // Words 0 to 16 are the entity counts by type, in the order of the type enumeration.
    for (int32_t type = 0; type < 17; ++type)
        EXPECT_EQ(word(type), spec->GetEntityTypeCount(type)) << type;
    EXPECT_EQ(word(aiEntityType_ComplexAIAircraft), 2u);
    // Word 17 counts the squads and word 18 the crowds. The crowd adds 1, not the 3 in its Count.
    EXPECT_EQ(word(17), 2u);
    EXPECT_EQ(word(18), 1u);
    const uint32_t fingerprint = spec->ComputeChecksum();
    // The inner call returns Adler-32's starting value, 1, so this is the standard checksum of the
    // 76 bytes.
    EXPECT_EQ(fingerprint, uint32_t(adler32(adler32(0, nullptr, 0), bytes, 76)));

    // Other names, priorities and placements leave it alone; another squad count does not.
    delete spec;
    spec = nullptr;
    ASSERT_NE(LoadMission("<MissionName>Two</MissionName>",
                          "<Squad/><SquadPoolEntity/><AITimer/><AircraftCrowd><Count>9</Count></AircraftCrowd>"),
              nullptr);
    EXPECT_EQ(spec->ComputeChecksum(), fingerprint);
    delete spec;
    spec = nullptr;
    ASSERT_NE(LoadMission("", "<Squad/><AircraftCrowd/>"), nullptr);
    EXPECT_NE(spec->ComputeChecksum(), fingerprint);
    // A buffer too small for the words is refused.
    EXPECT_FALSE(spec->WriteChecksumBytes(bytes, 75, &written));
    // 75 bytes have room for 18 whole words, which is 72 bytes. The nineteenth does not fit and no
    // part of it is written.
    EXPECT_EQ(written, 72u);
}

TEST(utlSerialSaverTest, OverflowWritesNothingFurtherAndIsFlagged)
{
    uint8_t buffer[8];
    // The fill value makes any byte written out of place visible in the final comparison.
    std::memset(buffer, 0xee, sizeof(buffer));
    // The saver is told of 6 of the 8 bytes, so writes past its limit still land inside the array,
    // where they can be seen.
    utlSerialSaver saver(buffer, 6);
    uint32_t first = 0x04030201;
    saver.Serialise(&first, 4);
    EXPECT_FALSE(saver.HasFailed());
    EXPECT_EQ(saver.GetRemaining(), 2u);
    uint32_t second = 0x08070605;
    saver.Serialise(&second, 4);
    EXPECT_TRUE(saver.HasFailed());
    // One byte would fit in the two that remain, but after a failure the saver takes nothing more,
    // so the used count stays at 4.
    uint8_t third = 0x09;
    saver.Serialise(&third, 1);
    EXPECT_EQ(saver.GetUsed(), 4u);
    // The first value comes out lowest byte first, 0x04030201 as 1, 2, 3, 4; the rest is still the
    // fill.
    const uint8_t expected[8] = {1, 2, 3, 4, 0xee, 0xee, 0xee, 0xee};
    EXPECT_EQ(std::memcmp(buffer, expected, 8), 0);
    EXPECT_FALSE(saver.IsLoading());
}

TEST(utlAdler32Test, MatchesZlibOverLengthsAndPieces)
{
    std::vector<uint8_t> bytes(20000);
    // The shifted term moves the pattern on every 128 bytes; without it the bytes would repeat
    // every 256.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 131 + (i >> 7));
    // A null buffer gives the starting value 1, even though 0 is passed in.
    EXPECT_EQ(utlAdler32(0, nullptr, 0), 1u);
    // 5552 is the longest run zlib sums before it must reduce the 32-bit totals, so 5552 and 5553
    // lie on either side of that border.
    for (size_t length : {size_t(0), size_t(1), size_t(7), size_t(76), size_t(5552), size_t(5553), size_t(20000)})
    {
        const uint32_t whole = utlAdler32(1, bytes.data(), length);
        EXPECT_EQ(whole, uint32_t(adler32(1, bytes.data(), uInt(length)))) << length;
        // The result of the first piece is the starting value of the second. Length 7 splits into
        // 2 and 5; length 1 into 0 and 1, which also covers an empty first piece.
        const size_t split = length / 3;
        EXPECT_EQ(utlAdler32(utlAdler32(1, bytes.data(), split), bytes.data() + split, length - split), whole) << length;
    }
    // Bytes of 0xff make the sums grow as fast as they can, and 70000 of them span several
    // reductions, so a sum reduced too late would overflow here.
    std::vector<uint8_t> ones(70000, 0xff);
    EXPECT_EQ(utlAdler32(1, ones.data(), ones.size()), uint32_t(adler32(1, ones.data(), uInt(ones.size()))));
}

TEST_F(aiMissionDatabaseTest, ADamagedDatabaseIsRefusedWithNothingLeftAttached)
{
    const std::vector<twMissionActor> actors = SquadronActors();
    WriteDatabase(Squadron(), &actors);
    const std::string whole = ReadWhole("missiondata.db.w32");
    // Above 200 bytes, a third of the file is more than 64, so the cuts below are all different
    // and increasing.
    ASSERT_GT(whole.size(), 200u);
    // A good load comes first, so the spec holds real placements that a failed load must not leave
    // behind.
    ASSERT_NE(LoadMission("", ""), nullptr);
    for (size_t cut : {size_t(1), size_t(16), size_t(64), whole.size() / 3, whole.size() / 2, whole.size() - 1})
    {
        // Cut from the copy in memory, because the file on disk is already damaged after the first
        // pass.
        WriteBytes("missiondata.db.w32", whole.substr(0, cut));
        // LoadDatabase is called directly here, so its folders are set up anew for each cut.
        spec->CreateDatabaseFolders();
        twLogCapture log;
        EXPECT_FALSE(spec->LoadDatabase()) << cut;
        dbFolder* mission = spec->GetMissionFolder();
        ASSERT_NE(mission, nullptr);
        // The five folders themselves remain after the failure; what must be gone is anything the
        // damaged file put in them or beside them.
        EXPECT_EQ(mission->GetSubFolderCount(), 5u) << cut;
        EXPECT_EQ(mission->GetObjectCount(), 0u) << cut;
        for (uint32_t f = 0; f < mission->GetSubFolderCount(); ++f)
        {
            EXPECT_EQ(mission->GetSubFolderAt(f)->GetObjectCount(), 0u) << cut << " " << f;
            EXPECT_EQ(mission->GetSubFolderAt(f)->GetSubFolderCount(), 0u) << cut << " " << f;
        }
        EXPECT_EQ(spec->GetEntityPlacementCount(), 0u) << cut;
    }
}

TEST_F(aiMissionDatabaseTest, ObjectsOfOtherTypesInTheEntityFolderAreLeftOut)
{
    // The stray object is added before the database is written, so that it is saved among the
    // placements.
    dbFolder* entities = root->CreateFolderPath("missionData/entityData");
    gfxSwarmActorProperties* stray = new gfxSwarmActorProperties();
    stray->SetName("stray");
    entities->AddObject(stray, false);
    WriteSmallDatabase();
    twLogCapture log;
    ASSERT_NE(LoadMission("", ""), nullptr);
    // The two placements of the small database still load; the stray is reported and skipped
    // without failing the mission.
    EXPECT_EQ(spec->GetEntityPlacementCount(), 2u);
    EXPECT_THAT(log.Text(), HasSubstr("'stray' in the entity data of level 'm' is no entity placement"));
}

// The mission wad streamed from a loose table of contents, as a checkpoint restart reads it.
class aiMissionReloadTest : public twMissionFixture
{
protected:
    void SetUp() override
    {
        // The base set-up runs first; then file access is restarted on loose files, the kind
        // MountWad writes.
        twMissionFixture::SetUp();
        files.Restart(fiChunkSource_LooseFiles, 16);
    }

    // Packs the written database into the wad chunk and mounts the table.
    void MountWad()
    {
        // Expects missiondata.db.w32 on disk already, so a test writes its database before calling
        // this. The bytes go into a wad, the wad into a chunk, and the table of contents then
        // lists the chunk.
        pkFile database;
        database.m_name = "missiondata.db.w32";
        const std::string bytes = ReadWhole("missiondata.db.w32");
        database.m_data.assign(bytes.begin(), bytes.end());
        pkBytes wad;
        std::string error;
        ASSERT_TRUE(pkBuildWad({database}, wad, error)) << error;
        pkChunk chunk;
        chunk.m_name = "wads/missions/m.wad.w32.chunk";
        chunk.m_main = wad;
        pkTocOptions options;
        options.m_seed = 0x35;
        options.m_bigFileName = "chunks";
        pkBytes toc;
        // Hides the fixture's member of the same name for the rest of this function. It receives
        // the chunk's file contents, a single entry for the single chunk.
        std::vector<pkBytes> files;
        ASSERT_TRUE(pkBuildLooseToc({chunk}, options, toc, error, &files)) << error;
        ASSERT_TRUE(tlWriteFile("chunks/chunks.toc.w32", toc, error)) << error;
        ASSERT_TRUE(tlWriteFile("chunks/" + chunk.m_name, files[0], error)) << error;
        // The table is loaded before the files are opened, and a failure there skips the second
        // call.
        ASSERT_TRUE(fiAsync_LoadTableOfContents("chunks/chunks") && fiAsync_OpenBigFiles("chunks/chunks"));
    }
};

TEST_F(aiMissionReloadTest, UnloadThenReloadGivesTheSameFoldersAndIndices)
{
    const std::vector<twMissionActor> actors = SquadronActors();
    WriteDatabase(Squadron(), &actors);
    MountWad();
    ASSERT_NE(LoadMission("", k_twoWingmen), nullptr);
    // Taken before the unload, which destroys the folders and placements it describes.
    const std::vector<std::string> before = Describe(*spec);
    const uint32_t fingerprint = spec->ComputeChecksum();
    // Two empty descriptions would compare equal, so this makes sure there is something to
    // compare.
    ASSERT_GT(before.size(), 6u);
    spec->UnloadDatabase();
    // Unloading must remove the folders, the archive and the root's missionData entry; otherwise
    // the checks after the reload could pass on old data.
    EXPECT_EQ(spec->GetMissionFolder(), nullptr);
    EXPECT_EQ(spec->GetPhysicsPropertiesArchive(), nullptr);
    EXPECT_EQ(root->FindSubFolder("missionData"), nullptr);
    ASSERT_TRUE(spec->ReloadDatabase());
    EXPECT_EQ(Describe(*spec), before);
    EXPECT_EQ(spec->ComputeChecksum(), fingerprint);
    EXPECT_NE(spec->GetPhysicsPropertiesArchive(), nullptr);
    EXPECT_EQ(spec->GetSwarmActorIndex()->GetPlayerPlaneActor(), 0);
}

TEST_F(aiMissionReloadTest, AFailedWadStreamLoadsNothing)
{
    WriteSmallDatabase();
    MountWad();
    // The wad is still whole here, so the later failure can come only from the cut.
    ASSERT_NE(LoadMission("", ""), nullptr);
    spec->UnloadDatabase();
    // The chunk file is cut short under the table.
    const std::string chunk = ReadWhole("chunks/wads/missions/m.wad.w32.chunk");
    // The table mounted earlier still describes the whole chunk, of which only the first 40 bytes
    // are left.
    WriteBytes("chunks/wads/missions/m.wad.w32.chunk", chunk.substr(0, 40));
    twLogCapture log;
    EXPECT_FALSE(spec->ReloadDatabase());
    EXPECT_THAT(log.Text(), HasSubstr("IO Error streaming mission wad m"));
    // A failed reload leaves things as they were after the unload: no folder, no placements and
    // nothing half built under the root.
    EXPECT_EQ(spec->GetMissionFolder(), nullptr);
    EXPECT_EQ(spec->GetEntityPlacementCount(), 0u);
    EXPECT_EQ(root->FindSubFolder("missionData"), nullptr);
}
