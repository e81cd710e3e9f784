// The level's terrain from the demo data the build makes, on the null device: the record, both
// splat groups and the texture cache, whose diffuse channel is packed and whose tile packs stream
// from the table of contents.
#include <gtest/gtest.h>

#include <string>

#include "../../../engine/GraphicsLibrary/Source/PM_TexturePackTestSupport.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Graphics/Environmental/GFX_LevelTerrain.h"
#include "PM_TestSupport.h"
#include "PM_Texture.h"
#include "SL_StreamingManager.h"
#include "Terrain/SL_Terrain.h"
#include "Terrain/SL_TerrainTextureCache.h"
#include "Terrain/SL_TerrainTextureCacheTiles.h"
#include "TW_TestSupport.h"

TEST(GfxLevelTerrain, TheDemoLevelLoadsWithItsDiffuseTilesPackedAndItsBasePackStreamed)
{
    const std::string data = twBinaryDir() + "/data";
    pmTestControl device{pmBackEnd_Null, 64, 64};
    pmTestChunkFiles files;
    fiSetRootPath(data.c_str());
    ASSERT_TRUE(fiAsync_LoadTableOfContents("chunks/chunks") && fiAsync_OpenBigFiles("chunks/chunks"));
    dbObjectManager::Instance()->Clear();
    dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/terrains");
    twLogCapture log;
    {
        gfxLevelTerrain terrain;
        ASSERT_TRUE(terrain.Load(data + "/levels/demo/", "levels/demo/", "demo")) << log.Text();
        ASSERT_NE(terrain.GetTerrain(), nullptr);
        slTerrainTextureCache* cache = terrain.GetTextureCache();
        ASSERT_NE(cache, nullptr);
        const slTerrainTileTextureCache* diffuse = cache->GetChannel(0).tileCache;
        ASSERT_TRUE(diffuse->IsPacked()) << "the diffuse packing is read from the level folder";
        EXPECT_FALSE(cache->GetChannel(1).tileCache->IsPacked());
        ASSERT_NE(diffuse->GetBasePack(), nullptr);
        ASSERT_TRUE(pmTestPollUntil([&] {
            cache->UpdateTileTextureCaches();
            return diffuse->GetBasePack()->m_swappedIn ||
                   log.Text().find("IO Error streaming texture pack") != std::string::npos;
        }));
        EXPECT_TRUE(diffuse->GetBasePack()->m_swappedIn) << log.Text();
        float scaleOffset[4];
        pmTexture* texture = diffuse->GetTexture(15, 15, scaleOffset);
        ASSERT_NE(texture, nullptr);
        EXPECT_STREQ(pmTexture_GetName(texture), "D_0015");
        EXPECT_EQ(pmTexture_GetWidth(texture), 32u) << "the base pack's quarter of a 128-texel page";
        EXPECT_EQ(scaleOffset[0], 0.25f) << "four tiles a page";
        EXPECT_EQ(scaleOffset[2], 0.75f) << "the last tile of its page";
    }
    EXPECT_EQ(log.Text().find("IO Error"), std::string::npos) << log.Text();
    dbObjectManager::Instance()->Clear();
}
