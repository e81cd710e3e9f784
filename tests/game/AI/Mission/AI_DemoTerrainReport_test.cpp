// The test scripts' "Terrain_ValidateFiles" in the built game: the demo mission on the headless GL
// device, a few seconds in, writes its terrain's memory into the test report: the clipmap
// targets, both channels' splat slots and the geometry's streamed levels as plain lines, each
// part's sum as a passed line.
#include <gtest/gtest.h>

#include <string>

#include "AI_GameRunTestSupport.h"
#include "TW_TestSupport.h"

namespace
{
TEST(DemoTerrainReport, TheTerrainScriptWritesTheTerrainsMemoryIntoTheReport)
{
    twScopedTempDir directory;
    const twGameRun run = twRunGame("headless", 300,
                                    "-trace -autotest terrain -bootlevel demo_dogfight -disablesound -renderAllFrames "
                                    "-width 320 -height 180",
                                    "terrain_autotest.txt");
    ASSERT_TRUE(twRunEndedAsAsked(run, 0));
    const std::string report = twReadFile("TestReport_w32.html");
    // The lines in the order the terrain writes them: its textures' part, then its geometry's.
    const char* const lines[] = {
        "[TerrainMemory] Clipmaps: 8 levels of 512 x 512, 8.00MB<br>",
        "[TerrainMemory] Splats(D): ",
        " of 16 slots resident, 0.50MB<br>",
        "[TerrainMemory] Splats(N): ",
        " of 16 slots resident, 0.50MB<br>",
        "PASS:</b> [TerrainMemory] Terrain textures: 9.00MB<br>",
        "[TerrainMemory] Geometry Lod(0): ",
        "PASS:</b> [TerrainMemory] Geometry streaming: ",
        "The terrain reported in the running mission",
    };
    size_t at = 0;
    for (const char* line : lines)
    {
        const size_t found = report.find(line, at);
        ASSERT_NE(found, std::string::npos) << "\"" << line << "\" after " << at << " in:\n" << report;
        at = found + 1;
    }
    EXPECT_NE(report.find("TEST EXECUTION PASSED - OK TO SUBMIT"), std::string::npos) << report;
}
} // namespace
