#pragma once
// Least form of the HUD element "Crosshair": the world aim ray through the crosshair, the hit
// query (the hit location under the crosshair, its id in the target's model and the target's
// entity id), the forced ace-kill crosshair with its target, and the tutorial-gauge flag. The
// renderer (or a test) stores the ray and the hit; callers read them and count their queries.

#include <cstdint>

#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Maths/MA_Vector.h"

class cnHitLocation;

// The answer of the hit query; nothing under the crosshair gives a null location and -1 ids.
struct gfxCrosshairHit
{
    cnHitLocation* location = nullptr;
    int32_t locationId = -1;
    int32_t entityId = -1;
};

// What the sight's target search learns of one entity or one ray hit.
struct gfxCrosshairEntity
{
    int32_t id = -1;
    int32_t type = -1;
    int32_t team = 0;
    maVector3D position = maVector3D(0.0f, 0.0f, 0.0f);
    // Where its guns point (findEntity only).
    maVector3D aimPoint = maVector3D(0.0f, 0.0f, 0.0f);
};
struct gfxCrosshairRayHit
{
    int32_t entityId = -1;
    // The collision part struck (-1 none).
    int32_t part = -1;
    maVector3D point = maVector3D(0.0f, 0.0f, 0.0f);
};

// The world as the target search reads it. The game installs these (the HUD sits below the
// simulation); they only read. A null member finds nothing.
struct gfxCrosshairWorld
{
    // The collision manager's crosshair test from start to end with that flight time, skipping
    // the subject and the entities of its team (a team of -1 skips none).
    bool (*hitTest)(const maVector3D& start, const maVector3D& end, float flightTime, int32_t subjectId,
                    int32_t subjectTeam, gfxCrosshairRayHit* hit) = nullptr;
    // One entity's collision model against the ray.
    bool (*rayTestEntity)(int32_t entityId, const maVector3D& start, const maVector3D& end,
                          gfxCrosshairRayHit* hit) = nullptr;
    // Every active entity that is neither dead nor dying.
    void (*visitEntities)(void* context, void (*visit)(void* context, const gfxCrosshairEntity& entity)) = nullptr;
    // The entity's type, team and position; false when it does not exist.
    bool (*findEntity)(int32_t entityId, gfxCrosshairEntity* entity) = nullptr;
    // Cloud between two entities (0 clear).
    float (*cloudCover)(int32_t fromEntity, int32_t toEntity) = nullptr;
    bool (*areFriends)(int32_t teamA, int32_t teamB) = nullptr;
};
void gfxCrosshair_SetWorld(const gfxCrosshairWorld& world);
const gfxCrosshairWorld& gfxCrosshair_GetWorld();

// Target marker kinds.
constexpr int32_t gfxCrosshairMarker_None = -1;
constexpr int32_t gfxCrosshairMarker_Enemy = 1;
constexpr int32_t gfxCrosshairMarker_Friendly = 2;

// What one frame of the sight draws (besides the reticle's place and the lead).
struct gfxCrosshairLook
{
    bool draw = false;
    int32_t marker = gfxCrosshairMarker_None;
    bool aimOnLockablePart = false;
    bool ringShown = false;
    // The ring's strength u (alpha and thickness) and the meter that fills its wipe.
    float ringStrength = 1.0f;
    float meter = 0.0f;
    bool meterDrivesRing = false;
    uint32_t reticleColour = 0xFFFFFFFFu;
    uint32_t ringColour = 0xFFFFFFFFu;
    uint32_t cornerColour = 0xFFFFFFFFu;
    uint32_t overlayColour = 0u;
    bool overlay = false;
    bool heatMark = false;
    // Corner brackets (image 8) while the manager is ready; the fourth corner piece's image.
    bool brackets = false;
    int32_t fourthCorner = 6;
};

// One quarter of the ace-kill ring's wipe: drawn once the meter passes k / 4, as a growing
// triangle in its first half and a growing quad in its second.
struct gfxCrosshairRingPart
{
    bool drawn = false;
    bool quad = false;
    float fill = 0.0f;
};

class gfxCrosshair : public gfxHUDElement
{
public:
    static constexpr const char* ElementName = "Crosshair";
    // Hits nearer than this keep the aim at the guns' point.
    static constexpr float kAimMoveDistance = 50.0f;
    // Half-angle of the auto-aim cone, degrees.
    static constexpr float kAutoAimDegrees = 25.0f;

    // The distance at which an object of that size fills the fraction of the field of view.
    static float SightDistance(float objectSize, float fieldOfView, float fraction);
    // Auto-aim: true when the entity's direction lies strictly inside the cone about the view
    // direction; closeness 0 on the axis to 1 at the cone's edge.
    static bool AutoAim(const maVector3D& viewDirection, const maVector3D& toEntity, float* closeness);
    // 1 up to the harmonisation distance, fading to 0 at rangeMultiplier x damageRange (the
    // range's end, 0, when that is no farther than the harmonisation distance).
    static float HitStrength(float distance, float harmonisation, float rangeMultiplier, float damageRange);
    static bool HitMovesAim(float distance) { return distance > kAimMoveDistance; }
    // The lead's fade beyond the weapon range: 1 inside it, 0 past range + fadeDistance (a
    // fade distance of 0 cuts at the range).
    static float LeadFade(float distance, float damageRange, float fadeDistance);
    // The lead indicator's alpha byte: lead option 0 none; Floats 10-13 over the screen
    // distance (percent); option 2 times the difficulty's factor; 0 when the network modifiers
    // switch it off.
    static uint32_t LeadAlpha(int32_t leadOption, float screenDistancePercent, float alphaLow, float alphaHigh,
                              float distanceLow, float distanceHigh, float difficultyFactor, float leadFade,
                              bool networkModifierOff);
    static gfxCrosshairRingPart RingQuarter(float meter, int32_t quarter);
    // The time at which a projectile of that speed fired from the shooter meets the target
    // (relative position and velocity); false without a positive solution.
    static bool SolveIntercept(const maVector3D& relativePosition, const maVector3D& relativeVelocity, float speed,
                               float* time);

    // How the quarter's part covers its unit square (x outward from the vertical axis, y
    // outward from the horizontal one, before the quarter's mirroring): 3 or 4 corners.
    static int32_t RingQuarterShape(const gfxCrosshairRingPart& part, int32_t quarter, maVector2D* corners);

    void Reset() override;
    void Init() override { Reset(); }
    // The view point, the lead and the target search (from the player view and the world);
    // the weapons' aim stays with the stored ray and hit.
    void Update(float frameTime) override;
    // The frame's look from the state of the last update and the player view.
    gfxCrosshairLook ComputeLook() const;
    void Render() override;

    int32_t GetTargetId() const { return m_targetId; }
    int32_t GetHitPart() const { return m_hitPart; }
    const maVector3D& GetAimPoint() const { return m_aimPoint; }
    const maVector3D& GetAimOffset() const { return m_aimOffset; }
    float GetHitStrength() const { return m_hitStrength; }
    float GetCloudCover() const { return m_cloudCover; }
    float GetAutoAimCloseness() const { return m_closeness; }
    void SetAutoAim(bool on) { m_autoAim = on; }
    bool IsAutoAim() const { return m_autoAim; }
    bool IsHeatMarkShown() const { return m_heatShown; }
    uint32_t GetHeatColour() const { return m_heatColour; }
    // The player support code's lock highlight.
    void SetLockHighlight(bool on) { m_lockHighlight = on; }
    bool IsLockHighlight() const { return m_lockHighlight; }
    float GetLastMeter() const { return m_lastMeter; }
    // With always-draw set, the aim and view point follow this entity instead (-1 none).
    void SetOverrideEntity(int32_t id) { m_overrideEntity = id; }
    int32_t GetOverrideEntity() const { return m_overrideEntity; }

    const maVector3D& GetViewPoint() const { return m_viewPoint; }
    bool IsLeadValid() const { return m_leadValid; }
    const maVector3D& GetLeadPoint() const { return m_leadPoint; }
    float GetLeadFadeValue() const { return m_leadFade; }
    float GetSmoothedTargetSpeed() const { return m_targetSpeed; }
    // Float 4 .. Float 5 by the zoom blend: the reticle's share of the view.
    float GetSightFraction(float zoomBlend) const;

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

    maVector3D m_viewPoint = maVector3D(0.0f, 0.0f, 0.0f);
    bool m_leadValid = false;
    maVector3D m_leadPoint = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D m_leadTarget = maVector3D(0.0f, 0.0f, 0.0f);
    float m_targetSpeed = -1.0f;
    float m_leadFade = 1.0f;

    void UpdateLead();
    void Search(const maVector3D& direction);
    void RenderRing(const gfxCrosshairLook& look, const maVector2D& centre, const maVector2D& size);
    void TestZoneEntity(int32_t entityId, const maVector3D& start, const maVector3D& end, float* nearest);
    void UpdateHeat();

    int32_t m_targetId = -1;
    int32_t m_targetType = -1;
    int32_t m_targetTeam = 0;
    int32_t m_hitPart = -1;
    maVector3D m_aimPoint = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D m_aimOffset = maVector3D(0.0f, 0.0f, 0.0f);
    float m_hitStrength = 0.0f;
    bool m_autoAim = false;
    float m_closeness = 3.4028235e38f;
    float m_cloudCover = 0.0f;
    float m_frameTime = 0.0f;
    float m_lastMeter = 1.0f;
    bool m_zoneTested = false;
    bool m_lockHighlight = false;
    bool m_heatShown = false;
    uint32_t m_heatColour = 0u;
    int32_t m_overrideEntity = -1;
};

// The HUD's "Crosshair" element when it is a gfxCrosshair, else null (no HUD, no element).
gfxCrosshair* gfxCrosshair_Find();
