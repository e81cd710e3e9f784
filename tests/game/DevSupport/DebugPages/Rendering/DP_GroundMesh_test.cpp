// The ground mesh page without terrain: a probe that hits nothing keeps its 10000-unit ray and
// draws it red, the right button's stop ends it, and no statistics without collision data; over a
// flat ground its mesh and tile drawings.
#include <gtest/gtest.h>

#include "Collision/TW_PhysicsSceneManager.h"
#include "DevSupport/DebugPages/Rendering/DP_GroundMesh.h"
#include "DevSupport/TW_DebugControls.h"
#include "Metagame/ME_LevelTransform.h"
#include "Terrain/Collision/SL_TerrainCollision.h"
#include "Terrain/Collision/SL_TerrainCollisionTile.h"
#include "Terrain/Collision/SL_TerrainHeightGrid.h"

TEST(GroundMeshPage, AProbeThatHitsNothingDrawsARedLine)
{
    dpGroundMesh page;
    EXPECT_STREQ(page.GetSwitch(0)->GetText(), "Render the Ground Height under the Player");
    EXPECT_EQ(page.GetSwitch(3)->GetY(), 210.0f);
    page.RenderAlways();
    EXPECT_TRUE(page.GetBatch().lines.empty());
    page.StartProbe(maVector3D(1.0f, 500.0f, 2.0f), maVector3D(0.0f, -1.0f, 0.0f));
    EXPECT_TRUE(page.IsProbeActive());
    EXPECT_FALSE(page.ProbeHit());
    EXPECT_FLOAT_EQ(page.GetProbeEnd().y, 500.0f - dpGroundMesh::kProbeLength);
    page.RenderAlways();
    ASSERT_EQ(page.GetBatch().lines.size(), 1u);
    EXPECT_EQ(page.GetBatch().lines[0].toColour, 0xFF0000FFu);
    page.StopProbe();
    page.RenderAlways();
    EXPECT_TRUE(page.GetBatch().lines.empty());
    EXPECT_TRUE(dpGroundMesh::BuildLines(nullptr).empty());
}

// Over a flat 40 x 40 ground of 10-unit cells: the mesh, the most detailed tile, the tiles under a
// point and a probe that hits, all drawn in the world where the tiles lie.
TEST(GroundMeshPage, TheMeshTilesAndAHitProbeAreDrawnOnTheGround)
{
    meGameState_GetLevelTransform() = maMatrix4x4_Identity;
    twPhysicsSceneManager* scene = twPhysicsSceneManager::CreateInstance();
    slTerrainHeightGrid ground;
    ground.cellsX = ground.cellsZ = 4;
    ground.cellSize = 10.0f;
    ground.heights.assign(25, 3.0f);
    scene->SetTerrain(&ground, 0, 0, 0);
    const slTerrainCollision* terrain = scene->GetTerrainCollision();
    ASSERT_NE(terrain, nullptr);
    int32_t triangles = 0, tiles = 0;
    for (int32_t row = 0; row < terrain->GetTileRows(); ++row)
        for (int32_t column = 0; column < terrain->GetTileColumns(); ++column)
            if (const slTerrainCollisionTile* tile = terrain->GetTile(column, row))
            {
                triangles += tile->GetTriangleCount();
                ++tiles;
            }
    ASSERT_GT(triangles, 0);

    dpGroundMesh page;
    page.GetSwitch(1)->Activate();  // the whole mesh
    page.RenderAlways();
    ASSERT_EQ(page.GetBatch().lines.size(), size_t(3 * triangles));
    for (const twDebugLineBatch::Line& line : page.GetBatch().lines)
    {
        EXPECT_FLOAT_EQ(line.from.y, 3.0f);
        EXPECT_GE(line.from.x, 0.0f);
        EXPECT_LE(line.from.x, 40.0f);
    }
    page.GetSwitch(1)->Activate();
    page.GetSwitch(3)->Activate();  // the most detailed tile only
    page.RenderAlways();
    const slTerrainCollisionTile* detailed = dpGroundMesh::FindMostDetailedTile(*terrain);
    ASSERT_NE(detailed, nullptr);
    EXPECT_EQ(page.GetBatch().lines.size(), size_t(3 * detailed->GetTriangleCount()));
    page.GetSwitch(3)->Activate();

    // A probe straight down hits at the ground's height: a white line, the hit's little circle and
    // the tiles there.
    page.StartProbe(maVector3D(15.0f, 100.0f, 15.0f), maVector3D(0.0f, -1.0f, 0.0f));
    ASSERT_TRUE(page.ProbeHit());
    EXPECT_NEAR(page.GetProbeEnd().y, 3.0f, 1e-3f);
    page.RenderAlways();
    ASSERT_GT(page.GetBatch().lines.size(), 1u + 8u);
    EXPECT_EQ(page.GetBatch().lines[0].fromColour, 0xFFFFFFFFu);
    twDebugLineBatch there;
    dpGroundMesh::AddTilesAt(there, *terrain, maMatrix4x4_Identity, page.GetProbeEnd(), 0xFFFFFFFFu);
    EXPECT_FALSE(there.lines.empty());
    EXPECT_EQ(page.GetBatch().lines.size(), 1u + 8u + there.lines.size());
    // Outside the grid no tile.
    twDebugLineBatch outside;
    dpGroundMesh::AddTilesAt(outside, *terrain, maMatrix4x4_Identity, maVector3D(-500.0f, 0.0f, -500.0f), 0xFFFFFFFFu);
    EXPECT_TRUE(outside.lines.empty());
    EXPECT_LE(tiles, terrain->GetTileColumns() * terrain->GetTileRows());
    twPhysicsSceneManager::DestroyInstance();
}
