#pragma once
// Fire zones: a circle of burning city around a point. At initialisation the zone collects the
// cityscape buildings within its maximum radius, nearest first (once the terrain collision under
// its centre has loaded, so that it stands on the ground; until then a progress is only kept); a script sets its progress
// between 0 and 1 and the fire front moves to progress x MaxRadius: buildings just behind the
// front burn small, every n-th building well inside burns large, and fires beyond a receding
// front go out. No per-frame update: the work happens when the progress changes.

#include <cstdint>
#include <vector>

#include "AI/SkyDefences/AI_FireZoneParameters.h"
#include "AI/Scripting/AI_ScriptedObject.h"
#include "Maths/MA_Vector.h"

class aiFireZonePlacement;
class aiScriptManager;

constexpr int32_t aiFireSize_None = -1;
constexpr int32_t aiFireSize_Small = 1;
constexpr int32_t aiFireSize_Large = 4;

struct aiFireZoneBuilding
{
    // From the zone's centre; -1 before it is filled.
    float distance = -1.0f;
    // Fire index (gfxFires), -1 for none.
    int32_t fire = -1;
    int32_t size = aiFireSize_None;
    // The cityscape placement: cell index, entry index.
    int32_t building[2] = {-1, -1};
    // The placement's position when the zone was built.
    maVector3D position = maVector3D(0.0f, 0.0f, 0.0f);
};

class aiFireZone : public aiScriptedObject
{
public:
    static constexpr int32_t kMaxFires = 21;
    // Progress changes smaller than this do nothing.
    static constexpr float kProgressEpsilon = 0.0001f;

    // Looks the parameters up once.
    aiFireZone();
    // A copy takes the zone's settings and buildings but none of its fires (they stay the
    // original's, which puts them out).
    aiFireZone(const aiFireZone& other);
    aiFireZone& operator=(const aiFireZone& other);
    // Stops every fire the zone holds at once.
    ~aiFireZone() override;

    // Takes the placement and grounds the zone at once when the terrain under its centre is there
    // (or no physics scene exists); else the zone waits for Ground.
    void InitFromPlacement(const aiFireZonePlacement& placement);
    // Puts the centre on the ground, collects and sorts the buildings and applies the progress
    // kept so far. A zone whose terrain has not loaded waits unless force is set (then the ground
    // is what the height query answers). True once the zone is grounded.
    bool Ground(bool force);
    bool IsGrounded() const { return m_grounded; }
    // The fire pool was cleared (a mission restart): the zone forgets its fires' indices without
    // stopping them, since other zones may be handed the same indices again.
    void DropFires();
    // Clamps to [0, 1]; moves the front and starts, resizes or stops fires (a zone not yet
    // grounded only keeps the progress).
    void SetProgress(float progress);
    float GetProgress() const { return m_progress; }
    // The smaller of MaxRadius and MaxRadius x progress.
    float GetCurrentRadius() const;
    float GetBurningRadius() const { return m_burningRadius; }
    const maVector3D& GetFireCentre() const { return m_fireCentre; }
    const maVector3D& GetCentre() const { return m_centre; }
    int32_t GetFireCount() const { return m_fireCount; }
    float GetMaxRadius() const { return m_maxRadius; }
    // The fire light's size: the burning radius.
    float GetLightSize() const { return m_burningRadius; }
    // In [-1, 1), a new value every frame from the fire lights (presentation only).
    float GetFlicker() const { return m_flicker; }
    void SetFlicker(float flicker) { m_flicker = flicker; }
    const std::vector<aiFireZoneBuilding>& GetBuildings() const { return m_buildings; }
    const aiFireZoneSettings& GetSettings() const { return m_settings; }
    void SetSettings(const aiFireZoneSettings& settings) { m_settings = settings; }

    // Checkpoint fields: state (int32) and progress (float); a load applies the progress.
    uint32_t GetCheckpointSize() const { return 8; }
    void SaveCheckpoint(aiCheckpointWriter& out) const;
    const char* CheckCheckpoint(aiCheckpointReader in) const;
    void LoadCheckpoint(aiCheckpointReader in);

private:
    void SetFireSize(int32_t index, int32_t size, int32_t proportion);
    int32_t StartFire(const maVector3D& position, int32_t size);
    void StopFire(int32_t index);
    void ReleaseFires();
    void UpdateBurningRadius(float front);

    aiFireZoneSettings m_settings;
    maVector3D m_centre = maVector3D(0.0f, 0.0f, 0.0f);
    float m_maxRadius = 0.0f;
    float m_progress = 0.0f;
    std::vector<aiFireZoneBuilding> m_buildings;
    maVector3D m_fireCentre = maVector3D(0.0f, 0.0f, 0.0f);
    int32_t m_fireCount = 0;
    float m_burningRadius = 0.0f;
    float m_flicker = 0.0f;
    bool m_grounded = false;
};

// Script side: the zone with the placement id in the running mission, or null.
aiFireZone* aiFireZone_Find(int32_t placementId);
