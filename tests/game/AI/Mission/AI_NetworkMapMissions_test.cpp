// The four network maps' missions ("mp_london", "mp_dover", "mp_alps", "mp_berlin"): each names
// its level (terrain, and for London and Berlin their own city, lakes and rivers), carries sixteen
// player aircraft and the starts of every mode (team starts of both sides, free-for-all and
// conquest starts), a depot a side that the conquest objectives name, the timer that fails the
// match and the computer's flights (a raid of two bombers with an escort, two Axis fighters);
// each loads and plays on the null device with its level's terrain loaded, and on the headless GL
// device at 640 x 360 frame 60 shows the level's ground, matches
// "<mission>_frame60.png" in "reference/" and ends with the null device's state hash.
// The references are made anew, never in CI, by
//     TW_UPDATE_REFERENCE_IMAGES=1 ctest --test-dir build/release -R NetworkMapMissions
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AI/Mission/AI_EntityPlacement.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Mission/AI_PlacementRecords.h"
#include "AI_GameRunTestSupport.h"
#include "AI_MissionTestSupport.h"
#include "TW_ReferenceImage.h"
#include "TW_ScreenReference.h"
#include "TW_TestSupport.h"

namespace
{
struct MapMission
{
    const char* mission;
    const char* level;
    const char* city;
    // The level's grid as the terrain's load reports it ("16 x 32").
    const char* cells;
    // The level's own lakes and rivers as the environment's load counts them (none: no water file).
    const char* water;
};

const MapMission k_maps[] = {
    {"mp_london", "london", "london", "32 x 16", "2 lake(s), 1 river(s)"},
    {"mp_dover", "dover", "", "16 x 32", ""},
    {"mp_alps", "alps", "", "16 x 32", ""},
    {"mp_berlin", "berlin", "berlin", "32 x 16", "2 lake(s), 1 river(s)"},
};

using NetworkMapMissions = twMissionFixture;

TEST_F(NetworkMapMissions, EachMapsMissionHasItsLevelItsPlayersAndEveryModesStarts)
{
    for (const MapMission& map : k_maps)
    {
        SCOPED_TRACE(map.mission);
        if (!LoadBuiltMission(map.mission))
            GTEST_SKIP() << "the data tree has not been built";
        ASSERT_NE(spec, nullptr);
        EXPECT_STREQ(spec->GetTerrainName(), map.level);
        EXPECT_STREQ(spec->GetCityScapeName(), map.city);
        EXPECT_EQ(spec->GetEntityTypeCount(aiEntityType_PlayerAircraft), 16u);
        EXPECT_EQ(spec->GetEntityTypeCount(aiEntityType_Building), 2u);
        // The computer's flights: the raid's two bombers in their squad and its escort, two Axis
        // fighters; the route the bombers fly (three waypoints) and the two timers (the route's, the
        // match's).
        EXPECT_EQ(spec->GetEntityTypeCount(aiEntityType_ComplexAIAircraft), 5u);
        ASSERT_EQ(spec->GetSquadCount(), 1u);
        EXPECT_EQ(spec->GetSquad(0)->GetPlacementID(), 300);
        ASSERT_NE(spec->GetWaypointMap(), nullptr);
        for (int32_t waypoint : {600, 601, 602})
        {
            EXPECT_NE(spec->GetWaypointMap()->FindWaypoint(waypoint), nullptr) << waypoint;
        }
        // Team starts: eight a side (the fight's, 410, the Allies' first); free-for-all: four open
        // to every side; conquest: two a side.
        int team[2] = {}, open = 0, conquest[2] = {};
        int32_t firstAllied = -1;
        for (uint32_t i = 0; i < spec->GetSpawnerCount(); ++i)
        {
            const aiSpawnerPlacement* start = spec->GetSpawner(i);
            ASSERT_NE(start, nullptr);
            EXPECT_TRUE(start->IsPlayerSpawner);
            const std::string teams = start->ValidForTeams.c_str();
            const int side = teams == "Allies" ? 0 : teams == "Axis" ? 1 : -1;
            if (start->SpawnType == aiSpawnType_Team && side >= 0)
            {
                ++team[side];
                if (side == 0 && firstAllied < 0)
                    firstAllied = start->GetPlacementID();
            }
            else if (start->SpawnType == aiSpawnType_Conquest && side >= 0)
                ++conquest[side];
            else if (start->SpawnType == aiSpawnType_NonTeam && teams == "Allies,Axis,Hostile")
                ++open;
            else
                ADD_FAILURE() << "start " << start->GetPlacementID() << " of kind " << start->SpawnType << " for " << teams;
        }
        EXPECT_EQ(team[0], 8);
        EXPECT_EQ(team[1], 8);
        EXPECT_EQ(open, 4);
        EXPECT_EQ(conquest[0], 2);
        EXPECT_EQ(conquest[1], 2);
        EXPECT_EQ(firstAllied, 410);
        EXPECT_EQ(spec->GetTimerCount(), 2u);
        delete spec;
        spec = nullptr;
    }
}

twGameRun MapRun(const char* mission, const std::string& device, const std::string& directory)
{
    const std::string build = twBinaryDir();
    return twRunCommand("TW_GFX_DEVICE=" + device + " " + twTimeoutPrefix(240) + build + "/tarnwing -trace -bootlevel " +
                            mission + " -disablesound -renderAllFrames -dataroot " + build +
                            "/data -width 640 -height 360 -screenshotframe 60 -screenshotexit -screenshotdir " +
                            directory,
                        directory + "/run.txt");
}

// The ground's pixels in the lower half of the frame: not the bluish grey of the sky and the haze.
int GroundPixels(const std::string& png)
{
    return twCountPixels(png, 640, 360, 0, 200, 640, 360,
                         [](int r, int g, int b, int) { return !(b > r + 12 && b >= g); });
}

TEST(NetworkMapMissionsRun, EachLoadsItsLevelAndDrawsItsGroundWithTheNullDevicesState)
{
    for (const MapMission& map : k_maps)
    {
        SCOPED_TRACE(map.mission);
        twScopedTempDir directory;
        const std::string nullDir = directory.Path() + "/null";
        const std::string glDir = directory.Path() + "/gl";
        std::filesystem::create_directories(nullDir);
        std::filesystem::create_directories(glDir);
        const twGameRun null = MapRun(map.mission, "null", nullDir);
        ASSERT_TRUE(twRunEndedAsAsked(null, 0));
        EXPECT_NE(null.log.find(std::string("gfxLevelTerrain: ") + map.level + ", " + map.cells), std::string::npos)
            << null.log;
        EXPECT_NE(null.log.find("Terrain loaded"), std::string::npos);
        EXPECT_EQ(null.log.find("was not localised"), std::string::npos);
        // Every player aircraft and the five computer aircraft get their pilots.
        EXPECT_EQ(twCountOf(null.log, "aiCrewManager - 21 aircraft with 21 pilots"), 1);
        if (*map.city != '\0')
        {
            EXPECT_NE(null.log.find(std::string("Cityscape mem settings for ") + map.city), std::string::npos);
        }
        if (*map.water != '\0')
        {
            EXPECT_NE(null.log.find(std::string("water: ") + map.water), std::string::npos);
        }

        const twGameRun drawn = MapRun(map.mission, "headless", glDir);
        TW_SKIP_WITHOUT_HEADLESS_GL(drawn.log, "");
        ASSERT_TRUE(twRunEndedAsAsked(drawn, 0));
        EXPECT_EQ(twStateHash(drawn.log), twStateHash(null.log));
        const std::string png = glDir + "/screenshot000.png";
        ASSERT_TRUE(std::filesystem::exists(png));
        twExpectScreenMatchesReference(png, std::string(TW_MISSION_REFERENCE_DIR) + "/" + map.mission + "_frame60.png");
        // The level's ground fills most of the frame's lower half.
        EXPECT_GT(GroundPixels(png), 640 * 160 * 6 / 10);
    }
}
} // namespace
