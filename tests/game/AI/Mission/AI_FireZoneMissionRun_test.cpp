// The fire zones of a whole mission in the built game.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "AI_GameRunTestSupport.h"
#include "TW_TestSupport.h"

namespace
{
// The graphics views mission's fire zone stands among houses some 45 m up. On the null device
// the level's terrain collision streams in at the end of the load; the zone grounds after it,
// on the ground there, and the two houses within its 25 m burn.
TEST(FireZoneMissionRun, TheGraphicsViewsZoneStandsOnTheStreamedGroundAndBurnsItsHouses)
{
    twScopedTempDir directory;
    const std::string build = twBinaryDir();
    const twGameRun run = twRunCommand("TW_GFX_DEVICE=null " + twTimeoutPrefix(180) + build +
                                           "/tarnwing -trace -bootlevel graphics_views -disablesound -dataroot " +
                                           build + "/data -frames 5",
                                       directory.Path() + "/run.txt");
    ASSERT_TRUE(twRunEndedAsAsked(run, 0, 5));
    const size_t terrain = run.log.find("Terrain loaded");
    const size_t line = run.log.find("FireZone(700) stands at (");
    ASSERT_NE(line, std::string::npos) << run.log.substr(run.log.size() > 3000 ? run.log.size() - 3000 : 0);
    ASSERT_NE(terrain, std::string::npos);
    EXPECT_LT(terrain, line);
    float x = 0.0f, y = 0.0f, z = 0.0f, radius = 0.0f;
    int buildings = -1, fires = -1;
    ASSERT_EQ(std::sscanf(run.log.c_str() + line, "FireZone(700) stands at (%f, %f, %f): %d building(s) within %f, %d fire(s)",
                          &x, &y, &z, &buildings, &radius, &fires),
              6)
        << run.log.substr(line, 120);
    EXPECT_FLOAT_EQ(x, 840.0f);
    EXPECT_FLOAT_EQ(z, 1110.0f);
    EXPECT_GT(y, 40.0f);
    EXPECT_LT(y, 50.0f);
    EXPECT_FLOAT_EQ(radius, 25.0f);
    EXPECT_EQ(buildings, 2);
    EXPECT_EQ(fires, 2);
}
} // namespace
