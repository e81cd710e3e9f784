#pragma once
// Least form of the HUD element "Crosshair": the world aim ray through the crosshair, the hit
// query (the hit location under the crosshair, its id in the target's model and the target's
// entity id), the forced ace-kill crosshair with its target, and the tutorial-gauge flag. The
// renderer (or a test) stores the ray and the hit; callers read them and count their queries.

#include <cstdint>

#include "Graphics/HUD/GFX_HUDManager.h"
#include "Maths/MA_Vector.h"

class cnHitLocation;

// The answer of the hit query; nothing under the crosshair gives a null location and -1 ids.
struct gfxCrosshairHit
{
    cnHitLocation* location = nullptr;
    int32_t locationId = -1;
    int32_t entityId = -1;
};

class gfxCrosshair : public gfxHUDElement
{
public:
    static constexpr const char* ElementName = "Crosshair";

    explicit gfxCrosshair(const char* name = ElementName) : gfxHUDElement(name) {}

    // The aim ray in world space; false (start and end at the origin) until one is set.
    bool GetAimRay(maVector3D* start, maVector3D* end) const;
    void SetAimRay(const maVector3D& start, const maVector3D& end);
    // The ray's unit direction; the zero vector when it is shorter than 2^-23 in squared length
    // or not set.
    maVector3D GetAimDirection() const;

    gfxCrosshairHit QueryHit() const;
    void SetHit(const gfxCrosshairHit& hit) { m_hit = hit; }
    uint32_t GetHitQueryCount() const { return m_hitQueries; }

    // The forced ace-kill crosshair and its target (-1 none).
    void SetForced(bool forced, int32_t targetId)
    {
        m_forced = forced;
        m_forcedTarget = targetId;
    }
    bool IsForced() const { return m_forced; }
    int32_t GetForcedTarget() const { return m_forcedTarget; }
    void SetTutorialGauge(bool on) { m_tutorialGauge = on; }
    bool IsTutorialGauge() const { return m_tutorialGauge; }

    // The blend between the normal and the in-zone projection: the ace-kill manager's camera
    // weight, 0..1, as the crosshair last read it.
    void SetZoneBlend(float weight) { m_zoneBlend = weight; }
    float GetZoneBlend() const { return m_zoneBlend; }

private:
    maVector3D m_start = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D m_end = maVector3D(0.0f, 0.0f, 0.0f);
    bool m_raySet = false;
    gfxCrosshairHit m_hit;
    mutable uint32_t m_hitQueries = 0;
    bool m_forced = false;
    int32_t m_forcedTarget = -1;
    bool m_tutorialGauge = false;
    float m_zoneBlend = 0.0f;
};

// The HUD's "Crosshair" element when it is a gfxCrosshair, else null (no HUD, no element).
gfxCrosshair* gfxCrosshair_Find();
