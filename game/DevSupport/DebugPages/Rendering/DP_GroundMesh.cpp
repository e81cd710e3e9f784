/*
 * Gathers debug lines for the terrain collision mesh into one batch and prints the mesh's
 * statistics as text. Update turns mouse presses into a probe, kept as a start, an end, a hit
 * distance and an active flag. RenderAlways reads that state together with the four switches and
 * the player's position, fills the batch afresh and draws it. The static helpers do the geometry:
 * they walk the tile grid, skip cells without a tile and move triangles from the terrain's frame
 * into the world.
 */
#include "DevSupport/DebugPages/Rendering/DP_GroundMesh.h"

#include <algorithm>

#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "DevSupport/TW_DebugControls.h"
#include "Terrain/Collision/SL_TerrainCollision.h"
#include "Terrain/Collision/SL_TerrainCollisionTile.h"
#include "UTL_ScreenSpace.h"

namespace
{
constexpr uint32_t kProbeMissColour = 0xFF0000FFu;
constexpr uint32_t kMeshColour = 0x808080FFu;
constexpr uint32_t kDetailedTileColour = 0xFFFF00FFu;

// The row order is fixed by RenderAlways, which reads the switches by index: 0 ground height, 1
// whole mesh, 2 tile under the player, 3 most detailed tile. Moving a row here without changing
// the indices there would put a label on the wrong drawing.
const char* const kSwitchLabels[4][2] = {
    {"Render the Ground Height under the Player", "Disable Rendering Ground Height"},
    {"Render the Terrain collision mesh", "Disable Terrain collision mesh render"},
    {"Render the collision tile under player", "Disable render of collision tile under player"},
    {"Render the most detailed collision tile", "Disable render of most detailed collision tile"},
};
}  // namespace

dpGroundMesh::dpGroundMesh() : twDebugPage("Ground Mesh Information", "Tarnwing", twDebugPage::kInputFlag)
{
    // The four rows land at y 120, 150, 180 and 210, above the statistics that Render prints from
    // 275 down.
    for (int32_t i = 0; i < 4; ++i)
    {
        m_switches[i] = new twDebugControlRadioButton(kSwitchLabels[i][0], kSwitchLabels[i][1], false);
        m_switches[i]->SetPosition({64.0f, 120.0f + 30.0f * float(i)});
        AddControl(m_switches[i]);
    }
}

// Keeps the full-length end point unless the ray hits, in which case the end moves to the hit
// point. The probe becomes active either way, so a miss, or a missing scene, still leaves a line
// to draw.
void dpGroundMesh::StartProbe(const maVector3D& origin, const maVector3D& direction)
{
    m_probeStart = origin;
    m_probeEnd = maVector3D(origin.x + direction.x * kProbeLength, origin.y + direction.y * kProbeLength,
                            origin.z + direction.z * kProbeLength);
    // Cleared before the test, because ProbeHit compares with this value and would otherwise still
    // report the hit of an earlier probe.
    m_probeHitDistance = kNoHit;
    m_probeActive = true;
    const twPhysicsSceneManager* scene = twPhysicsSceneManager::GetInstance();
    cnCollisionRay ray{m_probeStart, m_probeEnd, 1.0f};
    if (scene != nullptr && scene->RayTest(ray))
    {
        m_probeEnd = ray.GetHitPoint();
        // The fraction runs along the whole segment: 0.25 gives 0.25 * 10000 = 2500 units. This is
        // a true distance only for a direction of unit length.
        m_probeHitDistance = ray.fraction * kProbeLength;
    }
}

// The start is handled before the stop, so when both buttons are pressed in the same update the
// probe ends inactive. The base update runs even without an input object.
void dpGroundMesh::Update(float dt)
{
    if (const twDebugInput* input = twDebugInput::GetInstance())
    {
        if (input->GetButton(0).pressed != 0)
        {
            maVector3D origin, direction;
            utlScreenSpace_ScreenToWorldRay(maVector2D(input->GetX(), input->GetY()), &origin, &direction);
            StartProbe(origin, direction);
        }
        if (input->GetButton(2).pressed != 0)
            StopProbe();
    }
    twDebugPage::Update(dt);
}

std::vector<std::string> dpGroundMesh::BuildLines(const slTerrainCollision* terrain)
{
    std::vector<std::string> lines;
    if (terrain == nullptr)
        return lines;
    const int32_t columns = terrain->GetTileColumns(), rows = terrain->GetTileRows();
    // Counts grid cells, including those without a tile. The averages below divide by this number:
    // a 2 x 2 grid with three tiles of 10, 20 and 30 triangles prints 60 / 4 = 15 as the average
    // and 30 as the maximum.
    const int32_t cells = columns * rows;
    int32_t triangles = 0, vertices = 0, maxTriangles = 0, maxVertices = 0;
    for (int32_t row = 0; row < rows; ++row)
        for (int32_t column = 0; column < columns; ++column)
            if (const slTerrainCollisionTile* tile = terrain->GetTile(column, row))
            {
                triangles += tile->GetTriangleCount();
                vertices += tile->GetVertexCount();
                maxTriangles = std::max<int32_t>(maxTriangles, tile->GetTriangleCount());
                maxVertices = std::max<int32_t>(maxVertices, tile->GetVertexCount());
            }
    // An empty grid divides by 1 and so prints averages of 0. The averages are integer divisions
    // and drop the remainder.
    const int32_t divisor = cells > 0 ? cells : 1;
    lines.push_back(twDebug_Format("Number of collision tiles: %d (%d x %d)", cells, columns, rows));
    lines.push_back(twDebug_Format("Total collision triangles: %d", triangles));
    lines.push_back(twDebug_Format("Avg/Max collision triangles per tile: %d / %d", triangles / divisor, maxTriangles));
    lines.push_back(twDebug_Format("Total collision verts: %d", vertices));
    lines.push_back(twDebug_Format("Avg/Max collision verts per tile: %d / %d", vertices / divisor, maxVertices));
    return lines;
}

// Adds three lines for each triangle. An edge shared by two triangles is added once for each of
// them.
void dpGroundMesh::AddTile(twDebugLineBatch& batch, const slTerrainCollisionTile& tile, const maMatrix4x4& terrainToWorld,
                           uint32_t colour)
{
    for (uint32_t t = 0; t < tile.GetTriangleCount(); ++t)
    {
        maVector3D local[3], world[3];
        tile.GetTriangleVertices(t, local);
        for (int32_t i = 0; i < 3; ++i)
            maMatrix4x4_TransformPoint(&world[i], terrainToWorld, local[i]);
        // The modulo closes the triangle: the edges are 0-1, 1-2 and 2-0, which is why the three
        // corners are transformed before the first line is added.
        for (int32_t i = 0; i < 3; ++i)
            batch.Add(world[i], world[(i + 1) % 3], colour, colour);
    }
}

void dpGroundMesh::AddAllTiles(twDebugLineBatch& batch, const slTerrainCollision& terrain,
                               const maMatrix4x4& terrainToWorld, uint32_t colour)
{
    for (int32_t row = 0; row < terrain.GetTileRows(); ++row)
        for (int32_t column = 0; column < terrain.GetTileColumns(); ++column)
            if (const slTerrainCollisionTile* tile = terrain.GetTile(column, row))
                AddTile(batch, *tile, terrainToWorld, colour);
}

// The strict comparison keeps the earliest tile in row order: counts of 5, 9 and 9 return the
// second tile. The null test on the best tile comes first, so the first present tile is taken
// whatever its count.
const slTerrainCollisionTile* dpGroundMesh::FindMostDetailedTile(const slTerrainCollision& terrain)
{
    const slTerrainCollisionTile* best = nullptr;
    for (int32_t row = 0; row < terrain.GetTileRows(); ++row)
        for (int32_t column = 0; column < terrain.GetTileColumns(); ++column)
            if (const slTerrainCollisionTile* tile = terrain.GetTile(column, row);
                tile != nullptr && (best == nullptr || tile->GetTriangleCount() > best->GetTriangleCount()))
                best = tile;
    return best;
}

// Takes the world point back into the terrain's frame, asks the grid for the cells around it and
// adds the tiles found there. A point for which the grid gives no range adds nothing.
void dpGroundMesh::AddTilesAt(twDebugLineBatch& batch, const slTerrainCollision& terrain,
                              const maMatrix4x4& terrainToWorld, const maVector3D& world, uint32_t colour)
{
    maMatrix4x4 worldToTerrain;
    // This shortcut inverse holds for a rotation with a translation; a transform with scale would
    // lead to the wrong cells.
    maMatrix4x4_InvertOrthonormal(&worldToTerrain, terrainToWorld);
    maVector3D local;
    maMatrix4x4_TransformPoint(&local, worldToTerrain, world);
    // A box with no extent turns the range query into a point query.
    maAlignedBox box{local, local};
    slTerrainTileRange range;
    if (!terrain.GetTileRange(&box, &range))
        return;
    // Both ends of the range are inclusive, so equal minimum and maximum still visit one cell.
    for (int32_t row = range.minRow; row <= range.maxRow; ++row)
        for (int32_t column = range.minColumn; column <= range.maxColumn; ++column)
            if (const slTerrainCollisionTile* tile = terrain.GetTile(column, row))
                AddTile(batch, *tile, terrainToWorld, colour);
}

void dpGroundMesh::Render()
{
    twDebugPage::Render();
    const twPhysicsSceneManager* scene = twPhysicsSceneManager::GetInstance();
    // Without a scene BuildLines gets null and returns no lines, so the page shows just what the
    // base class draws.
    const std::vector<std::string> lines = BuildLines(scene != nullptr ? scene->GetTerrainCollision() : nullptr);
    for (size_t i = 0; i < lines.size(); ++i)
        twDebug_PrintText(lines[i].c_str(), 64.0f, 275.0f + 25.0f * float(i), 0.6f, twDebugColour_White);
}

void dpGroundMesh::RenderAlways()
{
    // The batch is a member and keeps its lines after Draw, so without this the lines of earlier
    // frames would pile up.
    m_batch.lines.clear();
    const twPhysicsSceneManager* scene = twPhysicsSceneManager::GetInstance();
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    const aiEntity* player = manager != nullptr ? manager->GetPlayerEntity() : nullptr;
    const slTerrainCollision* terrain = scene != nullptr ? scene->GetTerrainCollision() : nullptr;
    // The identity only gives the reference something to bind to: without a scene the terrain is
    // null as well, and no tile is transformed.
    const maMatrix4x4& toWorld = scene != nullptr ? scene->GetTerrainTransform() : maMatrix4x4_Identity;
    if (m_switches[0]->GetState() && scene != nullptr && player != nullptr)
    {
        const maVector3D& p = player->position;
        // A vertical line: x and z stay the player's, and only y changes to the ground height.
        m_batch.Add(p, maVector3D(p.x, scene->GetGroundHeight(p, nullptr), p.z), twDebugColour_White, twDebugColour_White);
    }
    if (terrain != nullptr)
    {
        if (m_switches[1]->GetState())
            AddAllTiles(m_batch, *terrain, toWorld, kMeshColour);
        if (m_switches[3]->GetState())
            if (const slTerrainCollisionTile* tile = FindMostDetailedTile(*terrain))
                AddTile(m_batch, *tile, toWorld, kDetailedTileColour);
        if (m_switches[2]->GetState() && player != nullptr)
            AddTilesAt(m_batch, *terrain, toWorld, player->position, twDebugColour_White);
    }
    // The probe follows no switch; it is drawn until StopProbe clears the flag.
    if (m_probeActive)
    {
        const uint32_t colour = ProbeHit() ? twDebugColour_White : kProbeMissColour;
        m_batch.Add(m_probeStart, m_probeEnd, colour, colour);
        if (ProbeHit())
        {
            m_batch.AddHorizontalCircle(m_probeEnd, 0.1f, 8, twDebugColour_White);
            // After a hit the probe's end is the hit point, so this outlines the collision tile
            // that the ray reached.
            if (terrain != nullptr)
                AddTilesAt(m_batch, *terrain, toWorld, m_probeEnd, twDebugColour_White);
        }
    }
    m_batch.Draw();
}
