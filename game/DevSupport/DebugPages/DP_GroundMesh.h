#pragma once
// "Ground Mesh Information": the terrain collision mesh's statistics, the ground height under the
// player and a ray probe from the mouse (left button starts it, right button ends it), drawn
// every frame while their switches are on.

#include <string>
#include <vector>

#include "DevSupport/TW_DebugDrawing.h"
#include "DevSupport/TW_DebugPageManager.h"

class slTerrainCollision;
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
