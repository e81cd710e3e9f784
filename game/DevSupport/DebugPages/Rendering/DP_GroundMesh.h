#pragma once
// "Ground Mesh Information": the terrain collision mesh's statistics, the ground height under the
// player and a ray probe from the mouse (left button starts it, right button ends it), drawn
// every frame while their switches are on.

#include <string>
#include <vector>

#include "DevSupport/TW_DebugDrawing.h"
#include "DevSupport/TW_DebugPageManager.h"

class slTerrainCollision;
class slTerrainCollisionTile;
class twDebugControlRadioButton;

class dpGroundMesh : public twDebugPage
{
public:
    static constexpr float kProbeLength = 10000.0f;
    static constexpr float kNoHit = 3.4028235e38f;

    dpGroundMesh();

    void Update(float dt) override;
    void Render() override;
    void RenderAlways() override;

    // A probe from the origin 10000 units along the direction, tested against the ground.
    void StartProbe(const maVector3D& origin, const maVector3D& direction);
    void StopProbe() { m_probeActive = false; }
    // The statistics lines of the terrain collision data (none without it).
    static std::vector<std::string> BuildLines(const slTerrainCollision* terrain);
    // Every triangle edge of the tile, from the terrain's frame into the world.
    static void AddTile(twDebugLineBatch& batch, const slTerrainCollisionTile& tile, const maMatrix4x4& terrainToWorld,
                        uint32_t colour);
    // Every tile of the whole grid; the present tile with the most triangles (the first on ties),
    // null without one; every tile whose cells cover the world point.
    static void AddAllTiles(twDebugLineBatch& batch, const slTerrainCollision& terrain,
                            const maMatrix4x4& terrainToWorld, uint32_t colour);
    static const slTerrainCollisionTile* FindMostDetailedTile(const slTerrainCollision& terrain);
    static void AddTilesAt(twDebugLineBatch& batch, const slTerrainCollision& terrain, const maMatrix4x4& terrainToWorld,
                           const maVector3D& world, uint32_t colour);

    bool IsProbeActive() const { return m_probeActive; }
    bool ProbeHit() const { return m_probeHitDistance != kNoHit; }
    const maVector3D& GetProbeStart() const { return m_probeStart; }
    const maVector3D& GetProbeEnd() const { return m_probeEnd; }
    twDebugControlRadioButton* GetSwitch(int32_t index) const { return m_switches[index]; }
    const twDebugLineBatch& GetBatch() const { return m_batch; }

private:
    bool m_probeActive = false;
    maVector3D m_probeStart = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D m_probeEnd = maVector3D(0.0f, 0.0f, 0.0f);
    float m_probeHitDistance = kNoHit;
    twDebugControlRadioButton* m_switches[4] = {};  // ground height, mesh, tile under the player, most detailed
    twDebugLineBatch m_batch;
};
