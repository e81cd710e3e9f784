// The game's mounting of the demo data tree that the build makes with the packer.

#include "Core/CO_FileSystemStartup.h"

#include "FI_TestSupport.h"
#include "FileIO/FI_TableOfContents.h"
#include "FileIO/FI_Wad.h"

#include <cstdlib>
#include <sys/stat.h>

namespace
{
std::string DemoDataRoot()
{
    const char* binary = std::getenv("TW_BINARY_DIR");
    return std::string(binary != nullptr ? binary : ".") + "/data";
}
}

TEST(FileSystemStartup, MountsTheDemoDataAndReadsTheStartupWad)
{
    const std::string root = DemoDataRoot();
    struct stat st;
    if (stat((root + "/final/chunks.toc.w32").c_str(), &st) != 0)
        GTEST_SKIP() << "no demo data at " << root;

    for (const char* mode : {"-forceretail", "-fakecd"})
    {
        twScopedEnvironment environment({"tarnwing", "-dataroot", root, mode});
        twLogCapture log;
        ASSERT_TRUE(coFileSystem_Startup()) << log.Text();
        // With the streamed demo and crew models, the city's two model chunks and its WAD, and
        // the cloud gradient and splat page packs, the demo terrain's 64 tile texture pages, their base
        // pack, the 2 x 64 splat arrays and the 3 x 64 streamed geometry arrays, the demo terrain's
        // chunk, the demo sky's density map and cloud population, the four loading screens' WADs,
        // the common mission data's and the green screen's texture packs, the three demo planes' low
        // and high chunks and base skin packs (low and high resolution), the three level
        // environments' texture packs and the water's; the destroyer's ship chunk, the bridge's two
        // landmark chunks, the city's generic damage pack and thirteen synthesised sound banks;
        // the radio's breaker and interference, the six layers of the demo's two music tracks and
        // 25 spoken lines (the demo's two, the test mission's one, eleven generic banter lines of
        // each nationality); the three data vehicles' chunks, the six projectile models, the
        // Windmill's landmark chunks, the water bodies' WAD and the ship, tank, siren and reload
        // sound banks; the ships' common texture pack, the goods train's and the searchlight's
        // chunks, and the gun's shot and loop and the cockpit's sound banks; the front end's
        // global WAD and its fifteen movies (the autosave and loading animations, the two shared
        // libraries, the two test screens, the reward viewer and the autosave notice, the start
        // screen, its menu and the options, the mission select, the demo briefing, the plane
        // select and the debriefing); the in-game pause menu, plane select and results movies; the three plane
        // decal packs, the crew member's model chunk and the landmarks' damage and Amiens packs;
        // the little people's and the crews' swarm packs, the two alternative skins of each of the
        // three planes, the Bf 109's plain low-resolution skin (the plane view's) and the engine
        // exhaust's puff pack; the developer pages' mission and the Blenheim's model chunk and base
        // skin packs (low and high resolution); the network front end's leaderboard and debrief
        // movies; the lorry's and the tank's texture packs; the Dover, Alps, London and Berlin
        // levels' terrain, 194 chunks each (33 diffuse tile packs, 64 splat arrays, 96 geometry
        // arrays and the terrain record), and the London and Berlin city WADs.
        EXPECT_EQ(fiAsync_GetTocChunkCount(), 1345u);
        EXPECT_NE(fiAsync_GetChunkSize("wads/feglobal.wad.w32.chunk"), 0u);
        EXPECT_NE(fiAsync_GetChunkSize("frontend/loading_animation.qla.w32.chunk"), 0u);
        EXPECT_NE(fiAsync_GetChunkSize("frontend/helptext.qla.w32.chunk"), 0u);
        EXPECT_NE(fiAsync_GetChunkSize("frontend/ig_planeselect.qla.w32.chunk"), 0u);
        EXPECT_NE(fiAsync_GetChunkSize("sounds/music_combat_3.fsb.w32.chunk"), 0u);
        EXPECT_NE(fiAsync_GetChunkSize("sounds/dialogue/mission/english/demo_dogfight/VO_DEMO_BRIEFING.fsb.w32.chunk"), 0u);
        EXPECT_NE(fiAsync_GetChunkSize("sounds/dialogue/mission/english/genericbanter/GEN_GB_KILL_1.fsb.w32.chunk"), 0u);
        EXPECT_NE(fiAsync_GetChunkSize("environments/demo_dogfight/environment.texpack.w32.chunk"), 0u);
        EXPECT_NE(fiAsync_GetChunkSize("images/water.texpack.w32.chunk"), 0u);
        EXPECT_NE(fiAsync_GetChunkSize("terrain/demo.terrain.w32.chunk"), 0u);
        EXPECT_NE(fiAsync_GetChunkSize("terrain/dover.terrain.w32.chunk"), 0u);
        EXPECT_NE(fiAsync_GetChunkSize("terrain/alps.terrain.w32.chunk"), 0u);
        EXPECT_NE(fiAsync_GetChunkSize("terrain/london.terrain.w32.chunk"), 0u);
        EXPECT_NE(fiAsync_GetChunkSize("terrain/berlin.terrain.w32.chunk"), 0u);
        EXPECT_NE(fiAsync_GetChunkSize("cityscape/cities/london.wad.w32.chunk"), 0u);
        EXPECT_NE(fiAsync_GetChunkSize("cityscape/cities/berlin.wad.w32.chunk"), 0u);
        EXPECT_NE(fiAsync_GetChunkSize("images/mdata.texpack.w32.chunk"), 0u);
        EXPECT_NE(fiAsync_GetChunkSize("images/greenscreen.texpack.w32.chunk"), 0u);
        EXPECT_NE(fiAsync_GetChunkSize("planes/spitfire.plane_low.w32.chunk"), 0u);
        EXPECT_NE(fiAsync_GetChunkSize("planes/bf109.plane_high.w32.chunk"), 0u);
        EXPECT_NE(fiAsync_GetChunkSize("planes/hurricane_lo.texpack.w32.chunk"), 0u);
        EXPECT_NE(fiAsync_GetChunkSize("planes/hurricane_hi.texpack.w32.chunk"), 0u);
        EXPECT_NE(fiAsync_GetChunkSize("cloudscape/demo_dogfight.cdm.w32"), 0u);
        EXPECT_NE(fiAsync_GetChunkSize("cloudscape/demo_dogfight.cloudpop.w32.chunk"), 0u);
        EXPECT_NE(fiAsync_GetChunkSize("loadscreens/channel_english.wad.w32.chunk"), 0u);
        EXPECT_NE(fiAsync_GetChunkSize("levels/demo/TSG_0003_0003_N.w32.chunk"), 0u);
        EXPECT_NE(fiAsync_GetChunkSize("levels/demo/TGG_02_0003_0003.w32.chunk"), 0u);
        EXPECT_EQ(fiAsync_GetChunkSize("levels/demo/TGG_03_0000_0000.w32.chunk"), 0u) << "the coarsest level is whole";
        EXPECT_NE(fiAsync_GetChunkSize("levels/demo/d_0_0063.texpack.w32.chunk"), 0u);
        EXPECT_NE(fiAsync_GetChunkSize("levels/demo/D_1.texpack.w32.chunk"), 0u) << "names ignore letter case";
        EXPECT_EQ(fiAsync_GetChunkSize("levels/demo/d_0_0064.texpack.w32.chunk"), 0u);
        EXPECT_GE(fiAsync_GetBigFileSlot(0)->m_continuations, 1);
        EXPECT_EQ(fiAsync_GetBigFileSlot(1)->m_continuations, -1);
        // The start-up WAD is also a chunk of the table, byte for byte.
        struct stat wad;
        ASSERT_EQ(stat((root + "/wads/startup.wad.w32").c_str(), &wad), 0);
        EXPECT_EQ(fiAsync_GetChunkSize("wads/startup.wad.w32.chunk"), static_cast<uint32_t>(wad.st_size));
        // So are the sound banks.
        struct stat bank;
        ASSERT_EQ(stat((root + "/stage/sounds/weapons.fsb.w32").c_str(), &bank), 0);
        EXPECT_EQ(fiAsync_GetChunkSize("sounds/weapons.fsb.w32.chunk"), static_cast<uint32_t>(bank.st_size));
        EXPECT_TRUE(fiWad_IsOpen());
        EXPECT_TRUE(coFileSystem_ReadStartupFiles()) << log.Text();
        const std::string text = log.Text();
        EXPECT_NE(text.find("Tarnwing demo data: the start-up WAD."), std::string::npos) << text;
        EXPECT_NE(text.find("FS_DEMO_GREETING = \"Start-up data mounted, \"all systems\" go\""), std::string::npos)
            << text;
        coFileSystem_Shutdown();
        EXPECT_FALSE(fiSystem_IsStarted());
    }

    {
        twScopedEnvironment environment({"tarnwing", "-dataroot", root});
        EXPECT_EQ(coFileSystem_RunStartupCheck(), 0);
    }
}

TEST(FileSystemStartup, RetailRunsMakeNoAssetServerConnection)
{
    const std::string root = DemoDataRoot();
    struct stat st;
    if (stat((root + "/final/chunks.toc.w32").c_str(), &st) != 0)
        GTEST_SKIP() << "no demo data at " << root;

    // "-sync" without "-serve" is a retail run, as is "-forceretail": no file service is
    // connected (nothing listens on 127.0.0.1:5001 here) and the data mounts from disc.
    for (const char* option : {"-sync", "-serve"})
    {
        twScopedEnvironment environment({"tarnwing", "-dataroot", root, option, "127.0.0.1", "-forceretail"});
        twLogCapture log;
        ASSERT_TRUE(coFileSystem_Startup()) << option << "\n" << log.Text();
        EXPECT_NE(log.Text().find("file mode 2, chunk source 2"), std::string::npos) << log.Text();
        EXPECT_TRUE(coFileSystem_ReadStartupFiles()) << log.Text();
        coFileSystem_Shutdown();
    }
}

TEST(FileSystemStartup, AMissingDataRootFailsCleanly)
{
    twScopedTempDir dir;
    twScopedEnvironment environment({"tarnwing", "-dataroot", dir.Path() + "/nothing"});
    twLogCapture log;
    EXPECT_FALSE(coFileSystem_Startup());
    EXPECT_FALSE(fiSystem_IsStarted());
    EXPECT_EQ(coFileSystem_RunStartupCheck(), 1);

    // A root without a table of contents: the file system is shut down again.
    twScopedEnvironment empty({"tarnwing", "-dataroot", dir.Path()});
    EXPECT_FALSE(coFileSystem_Startup());
    EXPECT_FALSE(fiSystem_IsStarted());
    EXPECT_NE(log.Text().find("did not load"), std::string::npos);
}
