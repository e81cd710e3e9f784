/*
 * Works out what the gun sight points at and draws the sight around it. Update takes the aim point
 * from the shared player view, places the sight along the camera's ray, then runs the lead, target
 * search and heat steps in that order, leaving their results in members. Render has ComputeLook
 * turn those members and the view into images, colours and flags, then draws them from back to
 * front. World access goes through a file-level table of callbacks set from outside, and an entry
 * left null switches off the step that needs it. The static functions are pure rules for fades,
 * ring geometry and the intercept, and touch no members.
 */
#include "Graphics/Scene/HUD/GFX_Crosshair.h"

#include <algorithm>
#include <cmath>

#include "Graphics/Scene/HUD/GFX_FlightInstruments.h"
#include "Graphics/Scene/HUD/GFX_HUDDraw.h"
#include "Graphics/Scene/HUD/GFX_HUDImages.h"
#include "Graphics/Scene/HUD/GFX_HUDPlayerView.h"
#include "PM_Draw.h"
#include "UTL_ScreenSpace.h"

// Either pointer may be null. The stored points are written even when no ray has been set, so the
// return value tells whether they mean anything.
bool gfxCrosshair::GetAimRay(maVector3D* start, maVector3D* end) const
{
    if (start != nullptr)
        *start = m_start;
    if (end != nullptr)
        *end = m_end;
    return m_raySet;
}

void gfxCrosshair::SetAimRay(const maVector3D& start, const maVector3D& end)
{
    m_start = start;
    m_end = end;
    m_raySet = true;
}

// Unit vector from the ray's start to its end, or the zero vector when no ray is set or the points
// nearly coincide (closer than about 0.00035), which keeps the division below finite.
maVector3D gfxCrosshair::GetAimDirection() const
{
    const float x = m_end.x - m_start.x;
    const float y = m_end.y - m_start.y;
    const float z = m_end.z - m_start.z;
    const float squared = x * x + y * y + z * z;
    if (!m_raySet || squared < 1.1920929e-7f)
        return maVector3D(0.0f, 0.0f, 0.0f);
    const float inverse = 1.0f / std::sqrt(squared);
    return maVector3D(x * inverse, y * inverse, z * inverse);
}

// Counts the call although the method is const, so the counter has to stay mutable. The stored hit
// is returned as it is; no ray is cast here.
gfxCrosshairHit gfxCrosshair::QueryHit() const
{
    ++m_hitQueries;
    return m_hit;
}

// Null when no element has that name or when the one found is of another type, so callers must
// test the result.
gfxCrosshair* gfxCrosshair_Find()
{
    return dynamic_cast<gfxCrosshair*>(gfxHUDManager_FindElement(gfxCrosshair::ElementName));
}

// Distance at which an object of objectSize fills the given fraction of the view; the field of
// view is in radians. Size 10, a view of 1.0 and a fraction of 0.2 give 5 / tan(0.1), about 49.8.
// A zero fraction or view angle gives 0 instead of a division by zero.
float gfxCrosshair::SightDistance(float objectSize, float fieldOfView, float fraction)
{
    const float t = std::tan(fieldOfView * fraction * 0.5f);
    return t > 0.0f ? objectSize * 0.5f / t : 0.0f;
}

// True when the entity lies inside a cone of kAutoAimDegrees around the view direction. Closeness
// is 0 on the axis and 1 at the cone's edge, measured in cosines, so it doesn't grow evenly with
// the angle. It is left unwritten on failure.
bool gfxCrosshair::AutoAim(const maVector3D& viewDirection, const maVector3D& toEntity, float* closeness)
{
    const float a = std::sqrt(viewDirection.x * viewDirection.x + viewDirection.y * viewDirection.y +
                              viewDirection.z * viewDirection.z);
    const float b = std::sqrt(toEntity.x * toEntity.x + toEntity.y * toEntity.y + toEntity.z * toEntity.z);
    // Written as negated comparisons so that a NaN length is rejected along with a zero one.
    if (!(a > 0.0f) || !(b > 0.0f))
        return false;
    const float cosine =
        (viewDirection.x * toEntity.x + viewDirection.y * toEntity.y + viewDirection.z * toEntity.z) / (a * b);
    const float edge = std::cos(kAutoAimDegrees * 0.017453292f);
    if (!(cosine > edge))
        return false;
    if (closeness != nullptr)
        *closeness = (1.0f - cosine) / (1.0f - edge);
    return true;
}

float gfxCrosshair::HitStrength(float distance, float harmonisation, float rangeMultiplier, float damageRange)
{
    return std::clamp(1.0f - gfxHUD_RangeRatio(distance, harmonisation, rangeMultiplier * damageRange), 0.0f, 1.0f);
}

// Full strength up to damageRange, then a straight fall to 0 over fadeDistance: with a range of
// 800 and a fade of 200, a distance of 850 gives 0.75. Without a fade distance it becomes a hard
// step at damageRange.
float gfxCrosshair::LeadFade(float distance, float damageRange, float fadeDistance)
{
    if (!(fadeDistance > 0.0f))
        return distance < damageRange ? 1.0f : 0.0f;
    return 1.0f - std::clamp((distance - damageRange) / fadeDistance, 0.0f, 1.0f);
}

// Alpha byte of the lead marker, blended from alphaLow to alphaHigh by the marker's screen
// distance from the target. With 0.2 and 0.8, halfway between the distances gives 0.5; a leadFade
// of 0.5 makes that 0.25, which truncates to 63. Option 0 turns the marker off and option 2 also
// applies the difficulty factor.
uint32_t gfxCrosshair::LeadAlpha(int32_t leadOption, float screenDistancePercent, float alphaLow, float alphaHigh,
                                 float distanceLow, float distanceHigh, float difficultyFactor, float leadFade,
                                 bool networkModifierOff)
{
    if (leadOption == 0 || networkModifierOff)
        return 0;
    const float p = std::clamp(gfxHUD_RangeRatio(screenDistancePercent, distanceLow, distanceHigh), 0.0f, 1.0f);
    float alpha = alphaLow + (alphaHigh - alphaLow) * p;
    if (leadOption == 2)
        alpha *= difficultyFactor;
    const float level = std::clamp(leadFade * alpha, 0.0f, 1.0f);
    // std::clamp lets a NaN through, and converting one to an integer is undefined, hence the test
    // before the cast.
    return std::isfinite(level) ? uint32_t(level * 255.0f) : 0u;
}

// Splits the 0..1 meter into four quarters of two eighths: the first eighth is a growing triangle,
// the second a growing quad. At a meter of 0.3, quarter 0 is a quad with fill 1, quarter 1 a
// triangle with fill 0.05 * 8 = 0.4, and quarters 2 and 3 aren't drawn.
gfxCrosshairRingPart gfxCrosshair::RingQuarter(float meter, int32_t quarter)
{
    gfxCrosshairRingPart part;
    const float start = float(quarter) * 0.25f;
    if (!(meter > start))
        return part;
    part.drawn = true;
    if (meter < start + 0.125f)
        part.fill = std::clamp((meter - start) * 8.0f, 0.0f, 1.0f);
    else
    {
        part.quad = true;
        part.fill = std::clamp((meter - start - 0.125f) * 8.0f, 0.0f, 1.0f);
    }
    return part;
}

// p and v are the target's position and velocity relative to the shooter. A still target 100 away
// and a speed of 50 give a = -2500, b = 0, c = 10000, so the roots are 2 and -2 and the time is 2.
// On false, *time is left untouched.
bool gfxCrosshair::SolveIntercept(const maVector3D& p, const maVector3D& v, float speed, float* time)
{
    // |p + v t| = speed t: (v.v - s^2) t^2 + 2 (p.v) t + p.p = 0, the smallest positive root.
    const float a = v.x * v.x + v.y * v.y + v.z * v.z - speed * speed;
    const float b = 2.0f * (p.x * v.x + p.y * v.y + p.z * v.z);
    const float c = p.x * p.x + p.y * p.y + p.z * p.z;
    float t = -1.0f;
    // With target and projectile equally fast the square term vanishes and dividing by 2a would
    // blow up, so the linear equation is solved instead. The -1 stands for no solution and fails
    // the final test.
    if (std::fabs(a) < 1e-6f)
        t = std::fabs(b) > 0.0f ? -c / b : -1.0f;
    else
    {
        const float d = b * b - 4.0f * a * c;
        if (d < 0.0f)
            return false;
        const float root = std::sqrt(d);
        const float t1 = (-b - root) / (2.0f * a);
        const float t2 = (-b + root) / (2.0f * a);
        const float low = std::min(t1, t2);
        const float high = std::max(t1, t2);
        // The roots have opposite signs when the projectile is the faster one, so the lower root
        // is taken only if it lies in the future.
        t = low > 0.0f ? low : high;
    }
    if (!(t > 0.0f) || !std::isfinite(t))
        return false;
    *time = t;
    return true;
}

namespace
{
// Shared by all crosshair instances. Its callbacks may be null, so each use tests the pointer
// first.
gfxCrosshairWorld s_world;

maVector3D Sub(const maVector3D& a, const maVector3D& b) { return maVector3D(a.x - b.x, a.y - b.y, a.z - b.z); }
float Length(const maVector3D& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
maVector3D AddScaled(const maVector3D& a, const maVector3D& b, float s)
{
    return maVector3D(a.x + b.x * s, a.y + b.y * s, a.z + b.z * s);
}

// The sight's subject: the entity the view names, else the player.
int32_t SubjectId(const gfxHUDPlayerView& view) { return view.subjectId >= 0 ? view.subjectId : view.playerId; }
int32_t SubjectTeam(const gfxHUDPlayerView& view) { return view.subjectId >= 0 ? view.subjectTeam : view.playerTeam; }
const maVector3D& SubjectPosition(const gfxHUDPlayerView& view)
{
    return view.subjectId >= 0 ? view.subjectPosition : view.position;
}
const maVector3D& SubjectVelocity(const gfxHUDPlayerView& view)
{
    return view.subjectId >= 0 ? view.subjectVelocity : view.velocity;
}
// A secondary weapon alone gives a sight only in limited mode.
bool HasSightWeapons(const gfxHUDPlayerView& view) { return view.hasPrimary || (view.limitedMode && view.hasSecondary); }
bool InAceKillZone(const gfxHUDPlayerView& view) { return view.aceKillState == 2 || view.aceKillState == 3; }
// Turns a 0..1 level into an alpha byte, truncating: 0.5 becomes 127. NaN and infinity become 0,
// since the strengths and ratios fed in here may not be finite.
uint32_t AlphaByte(float level)
{
    return std::isfinite(level) ? uint32_t(std::clamp(level, 0.0f, 1.0f) * 255.0f) : 0u;
}
} // namespace

void gfxCrosshair_SetWorld(const gfxCrosshairWorld& world) { s_world = world; }
const gfxCrosshairWorld& gfxCrosshair_GetWorld() { return s_world; }

// Writes the quarter's outline in unit coordinates, with the sight's centre at (0, 0) and both
// axes growing outwards, and returns the corner count: 0, 3 or 4. corners needs room for four
// entries. A quad at fill 0 covers the same area as the triangle at fill 1, so the wipe passes
// from one shape to the other without a jump.
int32_t gfxCrosshair::RingQuarterShape(const gfxCrosshairRingPart& part, int32_t quarter, maVector2D* corners)
{
    // The wipe runs clockwise: even quarters start on their vertical axis, odd ones on their
    // horizontal axis, so the odd quarters swap x and y.
    const bool swap = (quarter & 1) != 0;
    const auto put = [swap](float x, float y) { return swap ? maVector2D(y, x) : maVector2D(x, y); };
    if (!part.drawn)
        return 0;
    corners[0] = put(0.0f, 0.0f);
    corners[1] = put(0.0f, 1.0f);
    if (!part.quad)
    {
        corners[2] = put(part.fill, 1.0f);
        return 3;
    }
    // Strip order: the quad's corners as two triangles.
    corners[2] = put(1.0f, 1.0f - part.fill);
    corners[3] = put(1.0f, 1.0f);
    return 4;
}

// Forgets the hit, lead and target; the aim ray stays set. The largest float as closeness means
// that auto-aim has picked nothing, which ComputeLook reads as full reticle alpha.
void gfxCrosshair::Reset()
{
    m_hit = gfxCrosshairHit();
    m_leadValid = false;
    m_targetId = -1;
    m_hitPart = -1;
    m_closeness = 3.4028235e38f;
}

// Blends from Float 4 (unzoomed) to Float 5 (fully zoomed). Update uses it for the sight's
// distance and Render for its size, so the two have to keep sharing this one rule.
float gfxCrosshair::GetSightFraction(float zoomBlend) const
{
    return GetFloat(4) + (GetFloat(5) - GetFloat(4)) * zoomBlend;
}

void gfxCrosshair::Update(float frameTime)
{
    m_frameTime = frameTime;
    const gfxHUDPlayerView& view = gfxHUD_GetPlayerView();
    if (!view.hasPlayer)
        return;
    // Held by value because the override below may replace it.
    maVector3D subject = SubjectPosition(view);
    m_aimPoint = HasSightWeapons(view) ? view.aimPoint : maVector3D(0.0f, 0.0f, 0.0f);
    gfxCrosshairEntity overridden;
    // The override entity counts only while the element is set to draw always, and only if the
    // world still finds it; otherwise the view's subject and aim point stand.
    if (m_overrideEntity >= 0 && IsAlwaysDraw() && s_world.findEntity != nullptr &&
        s_world.findEntity(m_overrideEntity, &overridden))
    {
        subject = overridden.position;
        m_aimPoint = overridden.aimPoint;
    }
    // Taken before Search, which may move the aim point onto a hit, so the offset refers to the
    // original aim point.
    m_aimOffset = Sub(m_aimPoint, subject);
    // The view point: along the camera's ray to the aim point, where an object of Float 2 fills
    // the reticle's share of the view.
    const maVector3D toAim = Sub(m_aimPoint, view.cameraPosition);
    const float length = Length(toAim);
    const float distance = SightDistance(GetFloat(2), view.cameraFieldOfView, GetSightFraction(view.zoomBlend));
    const maVector3D direction =
        length > 0.0f ? maVector3D(toAim.x / length, toAim.y / length, toAim.z / length) : maVector3D(0.0f, 0.0f, 0.0f);
    // With the aim point on the camera there is no direction, and the previous view point is kept.
    if (length > 0.0f)
        m_viewPoint = AddScaled(view.cameraPosition, direction, distance);
    if (!HasSightWeapons(view))
        return;
    // UpdateHeat must follow Search, because it reads the zone flag that Search sets.
    UpdateLead();
    Search(direction);
    UpdateHeat();
}

void gfxCrosshair::UpdateLead()
{
    const gfxHUDPlayerView& view = gfxHUD_GetPlayerView();
    // Cleared first, so that every early return below leaves no lead marker.
    m_leadValid = false;
    if (view.leadOption == 0 || view.targetId < 0 || view.targetType < 0 || view.targetType > 2)
        return;
    const float speed = Length(view.targetVelocity);
    // A negative speed marks the first sample, which is taken whole. Later ones close 80% of the
    // gap per call, whatever the frame time: from 100 towards 110 gives 108.
    m_targetSpeed = m_targetSpeed < 0.0f ? speed : m_targetSpeed + (speed - m_targetSpeed) * 0.8f;
    const maVector3D& position = SubjectPosition(view);
    const maVector3D relative = Sub(view.targetPosition, position);
    const maVector3D relativeVelocity = Sub(view.targetVelocity, SubjectVelocity(view));
    float t = 0.0f;
    if (!SolveIntercept(relative, relativeVelocity, view.projectileSpeedPrimary, &t))
        return;
    // The time comes from the relative motion, but the point is a world position, so the target's
    // own velocity carries it forward.
    const maVector3D intercept = AddScaled(view.targetPosition, view.targetVelocity, t);
    const float d = Length(Sub(intercept, position));
    // Past this distance LeadFade would give 0 anyway. The negated comparison also drops a NaN
    // distance.
    if (!(d < view.damageRange + GetFloat(14)))
        return;
    m_leadValid = true;
    m_leadPoint = intercept;
    m_leadTarget = view.targetPosition;
    m_leadFade = LeadFade(d, view.damageRange, GetFloat(14));
}

// Tests the ray against one kill-zone entity and makes it the target if its hit is closer than
// *nearest. The caller passes the same nearest through a series of calls, so the closest entity
// wins whatever the order.
void gfxCrosshair::TestZoneEntity(int32_t entityId, const maVector3D& start, const maVector3D& end, float* nearest)
{
    const gfxHUDPlayerView& view = gfxHUD_GetPlayerView();
    // The cover is collected before the ray test, so the thickest cloud over any tested entity
    // counts, even if the ray misses that entity.
    if (s_world.cloudCover != nullptr)
        m_cloudCover = std::max(m_cloudCover, s_world.cloudCover(SubjectId(view), entityId));
    gfxCrosshairRayHit hit;
    if (s_world.rayTestEntity == nullptr || !s_world.rayTestEntity(entityId, start, end, &hit))
        return;
    const float distance = Length(Sub(hit.point, start));
    if (!(distance < *nearest))
        return;
    *nearest = distance;
    m_targetId = entityId;
    m_hitPart = hit.part;
    m_aimPoint = hit.point;
}

// Picks the target along the view ray. An ace kill zone comes first, then an enemy kill zone in
// state 4, and only outside both the general hit test with auto-aim as its fallback. Results are
// cleared at the top, so a search that finds nothing leaves target -1 and hit strength 0.
void gfxCrosshair::Search(const maVector3D& direction)
{
    const gfxHUDPlayerView& view = gfxHUD_GetPlayerView();
    m_targetId = -1;
    m_targetType = -1;
    m_hitPart = -1;
    m_closeness = 3.4028235e38f;
    m_cloudCover = 0.0f;
    m_hitStrength = 0.0f;
    m_zoneTested = false;
    const int32_t subjectId = SubjectId(view);
    const maVector3D& subject = SubjectPosition(view);
    // The view ray from the camera past the subject to the farthest the hit fade reaches.
    const float reach = Length(Sub(subject, view.cameraPosition)) + view.damageRange * std::max(GetFloat(8), 1.0f);
    const maVector3D start = view.cameraPosition;
    const maVector3D end = AddScaled(start, direction, reach);
    float nearest = 3.4028235e38f;
    if (InAceKillZone(view))
    {
        m_zoneTested = true;
        // The count is capped at the array's size, so a larger aceZoneCount can't read past its
        // end.
        for (int32_t i = 0; i < std::min(view.aceZoneCount, gfxHUDPlayerView::kMaxZoneEntities); ++i)
            TestZoneEntity(view.aceZoneEntities[i], start, end, &nearest);
    }
    else if (view.enemyKillZoneActive && view.enemyKillZoneState == 4)
    {
        m_zoneTested = true;
        TestZoneEntity(view.enemyKillZoneEntity, start, end, &nearest);
    }
    else
    {
        gfxCrosshairRayHit hit;
        const float flightTime = view.projectileSpeedPrimary > 0.0f ? view.damageRange / view.projectileSpeedPrimary : 0.0f;
        if (s_world.hitTest != nullptr && s_world.hitTest(start, end, flightTime, subjectId, SubjectTeam(view), &hit) &&
            hit.entityId >= 0)
        {
            // Measured from the subject rather than the camera, since the strength depends on how
            // far the shot travels.
            const float distance = Length(Sub(hit.point, subject));
            m_hitStrength = HitStrength(distance, view.harmonisationDistance, GetFloat(8), view.damageRange);
            if (HitMovesAim(distance))
                m_aimPoint = hit.point;
            m_targetId = hit.entityId;
            m_hitPart = hit.part;
        }
        else if (m_autoAim && s_world.visitEntities != nullptr)
        {
            // Carries the running best through the visitor's context pointer, as the lambda
            // captures nothing. The pointers refer to locals, which is fine while the visit
            // finishes within the call.
            struct Best
            {
                const maVector3D* direction;
                const maVector3D* subject;
                int32_t subjectId;
                int32_t id;
                float closeness;
            } best = {&direction, &subject, subjectId, -1, 3.4028235e38f};
            s_world.visitEntities(&best, [](void* context, const gfxCrosshairEntity& entity) {
                Best& b = *static_cast<Best*>(context);
                float closeness = 0.0f;
                // Leaves out the subject itself. The strict comparison keeps the first of two
                // equally close entities.
                if (entity.id != b.subjectId && AutoAim(*b.direction, Sub(entity.position, *b.subject), &closeness) &&
                    closeness < b.closeness)
                {
                    b.closeness = closeness;
                    b.id = entity.id;
                }
            });
            if (best.id >= 0)
            {
                // An auto-aimed target has no hit part and keeps hit strength 0; its closeness
                // later fades the reticle.
                m_targetId = best.id;
                m_closeness = best.closeness;
            }
        }
        // The kill-zone branches have already gathered their cover in TestZoneEntity.
        if (m_targetId >= 0 && s_world.cloudCover != nullptr)
            m_cloudCover = s_world.cloudCover(subjectId, m_targetId);
    }
    gfxCrosshairEntity entity;
    if (m_targetId >= 0 && s_world.findEntity != nullptr && s_world.findEntity(m_targetId, &entity))
    {
        m_targetType = entity.type;
        m_targetTeam = entity.team;
    }
}

// Float 16 is the alpha at heat 1, in 0..255: 200 at heat 0.5 gives 100. Inside a tested kill zone
// the mark is hidden whatever the heat.
void gfxCrosshair::UpdateHeat()
{
    const gfxHUDPlayerView& view = gfxHUD_GetPlayerView();
    m_heatShown = view.heat != 0.0f && !view.deadOrDying && !m_zoneTested;
    const float level = GetFloat(16) * view.heat;
    const uint32_t alpha = m_heatShown && std::isfinite(level) ? uint32_t(std::clamp(level, 0.0f, 255.0f)) : 0u;
    m_heatColour = gfxHUD_WithAlpha(GetColor(13), alpha);
}

// Decides everything Render draws without changing any member. The early returns come before draw
// is set, so they leave the sight undrawn.
gfxCrosshairLook gfxCrosshair::ComputeLook() const
{
    const gfxHUDPlayerView& view = gfxHUD_GetPlayerView();
    gfxCrosshairLook look;
    if (view.enemyKillZoneActive || view.aceKillState == 4)
        return look;
    const bool alive = view.hasPlayer && !view.deadOrDying;
    // Drawing always skips both the alive test and the weapon test. Otherwise a dead player keeps
    // the sight only if aceKeepsHUD is set, and weapons are still needed.
    if (!IsAlwaysDraw() && (!(alive || view.aceKeepsHUD) || !HasSightWeapons(view)))
        return look;
    look.draw = true;
    const bool zone = InAceKillZone(view);
    // Any measurable cloud cover on the target removes its marker.
    const bool clear = std::fabs(m_cloudCover) <= 1.1920929e-7f;
    if (m_targetId >= 0 && clear)
    {
        // Inside an ace kill zone a target is marked as an enemy whatever its team, and so it is
        // when no areFriends callback is set.
        const bool friendly = !zone && s_world.areFriends != nullptr && s_world.areFriends(m_targetTeam, view.playerTeam);
        look.marker = friendly ? gfxCrosshairMarker_Friendly : gfxCrosshairMarker_Enemy;
        look.aimOnLockablePart = zone && m_hitPart >= 0;
    }

    // The ace-kill ring and its strength.
    const float meter = view.aceMeter;
    const bool zoneEntities = view.aceZoneCount > 0 || view.aceForced;
    const bool candidates = view.aceCandidateCount > 0;
    look.meter = meter;
    // The order of these cases matters: only the candidate case sets a strength from distance, and
    // only the last one lets the meter drive the ring's alpha.
    if (zoneEntities)
        look.ringShown = true;
    else if (view.aceReady && meter > 0.0f)
        look.ringShown = true;
    else if (candidates && view.aceCandidateDistance <= view.aceCandidateThreshold + kAimMoveDistance)
    {
        look.ringShown = true;
        // Strength is 1 at the threshold distance and falls to 0 one kAimMoveDistance beyond it,
        // so a candidate a quarter of the way out gives 0.75.
        look.ringStrength = std::clamp(
            (view.aceCandidateThreshold + kAimMoveDistance - view.aceCandidateDistance) / kAimMoveDistance, 0.0f, 1.0f);
    }
    else if (view.aceReady)
        look.ringShown = true;
    else if (meter > 0.0f)
    {
        look.ringShown = true;
        look.meterDrivesRing = true;
    }
    // Overrides the cases above: with neither zone entities nor candidates, an empty or full meter
    // hides the ring, while 0.5 shows it.
    if (!zoneEntities && !candidates)
        look.ringShown = look.ringShown && meter > 0.0f && meter < 1.0f;

    // Colours, then their alpha bytes.
    uint32_t reticle = 0xFFFFFF00u;
    uint32_t ring = 0xFFFFFF00u;
    uint32_t corner = 0xFFFFFF00u;
    look.overlayColour = GetColor(0);
    if (look.marker == gfxCrosshairMarker_Enemy)
    {
        reticle = GetColor(0);
        look.overlay = true;
    }
    const bool aceColours = zoneEntities || (view.aceReady && meter > 0.0f) || (candidates && !look.ringShown);
    // First match wins: a lockable part or the lock highlight, then zone entities, then a friendly
    // target, then the plain ace colours. That last case leaves the reticle alone, so an enemy's
    // colour set above survives it.
    if (aceColours && (look.aimOnLockablePart || m_lockHighlight))
    {
        reticle = GetColor(6);
        ring = GetColor(8);
        corner = GetColor(7);
        look.overlayColour = GetColor(6);
    }
    else if (view.aceZoneCount > 0 && (meter >= view.aceMeterThreshold || view.aceReady || view.aceKillState == 2))
    {
        reticle = GetColor(0);
        ring = GetColor(2);
        corner = GetColor(1);
    }
    else if (look.marker == gfxCrosshairMarker_Friendly)
    {
        reticle = GetColor(3);
        ring = GetColor(5);
        corner = GetColor(4);
    }
    else if (aceColours)
    {
        ring = GetColor(2);
        corner = GetColor(view.aceReady ? 6 : 1);
    }
    // Fades an auto-aimed reticle towards the cone's edge: closeness 0.25 gives alpha 0.75, or
    // byte 191. Without an auto-aim pick the closeness is the largest float and the reticle stays
    // opaque.
    const float reticleAlpha = m_autoAim && m_closeness < 1.0f ? 1.0f - m_closeness : 1.0f;
    const float ringAlpha = look.meterDrivesRing && !view.aceReady ? meter : look.ringStrength;
    look.reticleColour = gfxHUD_WithAlpha(reticle, AlphaByte(reticleAlpha));
    look.ringColour = gfxHUD_WithAlpha(ring, AlphaByte(ringAlpha));
    look.cornerColour = gfxHUD_WithAlpha(corner, AlphaByte(look.ringStrength));

    // The overlay over an enemy (its strength from the hit), or the token overlay.
    if (look.overlay)
    {
        // The low byte of a colour is its alpha, which the hit strength scales down. Auto-aimed
        // and kill-zone targets have strength 0, so their overlay is fully transparent.
        const uint32_t base = GetColor(11);
        look.overlayColour = gfxHUD_WithAlpha(base, AlphaByte(m_hitStrength * float(base & 0xFFu) / 255.0f));
    }
    else if (view.aceTokens >= 1)
    {
        look.overlay = true;
        look.overlayColour = GetColor(6);
    }
    look.heatMark = m_heatShown && look.marker == gfxCrosshairMarker_Enemy && m_targetType >= 0 && m_targetType <= 2;
    look.brackets = view.aceReady;
    look.fourthCorner = look.aimOnLockablePart && !view.aceReady ? 7 : 6;
    return look;
}

// Draws lead marker, overlay, heat mark, reticle, target marker and ring in that order, so later
// parts cover earlier ones.
void gfxCrosshair::Render()
{
    const gfxHUDPlayerView& view = gfxHUD_GetPlayerView();
    const gfxCrosshairLook look = ComputeLook();
    if (!look.draw)
        return;
    maVector2D centre;
    if (!utlScreenSpace_WorldToScreen(m_viewPoint, &centre) && !IsAlwaysDraw())
        return;
    const maVector2D size = gfxHUD_VirtualFractionToScreenFraction(
        maVector2D(GetSightFraction(view.zoomBlend), GetSightFraction(view.zoomBlend) * 1.7777778f));
    const maVector2D screen = gfxHUD_GetScreenSize();
    const float aspect = screen.y > 0.0f ? screen.x / screen.y : 1.0f;

    maVector2D lead;
    maVector2D leadTarget;
    // Both the lead point and the target must project onto the screen, because the alpha depends
    // on the distance between them.
    if (view.leadOption != 0 && m_leadValid && !InAceKillZone(view) && utlScreenSpace_WorldToScreen(m_leadPoint, &lead) &&
        utlScreenSpace_WorldToScreen(m_leadTarget, &leadTarget))
    {
        const float dx = lead.x - leadTarget.x;
        const float dy = lead.y - leadTarget.y;
        // Screen positions are fractions, so 100 times their distance is a percentage: offsets of
        // 0.03 and 0.04 give 5.
        const uint32_t alpha =
            LeadAlpha(view.leadOption, 100.0f * std::sqrt(dx * dx + dy * dy), GetFloat(10), GetFloat(11), GetFloat(12),
                      GetFloat(13), view.leadFactor, m_leadFade, view.network && view.networkModifiers && !view.leadModifier);
        // The height is multiplied by the aspect ratio because width and height are fractions of
        // different screen sides; this keeps the picture square.
        gfxHUD_DrawImageCentred(lead.x, lead.y, GetFloat(9), GetFloat(9) * aspect, GetImage(11),
                                gfxHUD_WithAlpha(GetColor(12), alpha));
    }
    if (look.overlay)
        gfxHUD_DrawImageCentred(centre.x, centre.y, size.x, size.y, GetImage(10), look.overlayColour);
    if (look.heatMark && screen.x > 0.0f && screen.y > 0.0f)
    {
        const maVector2D virtualScreen = gfxHUD_GetVirtualScreenSize();
        gfxHUD_DrawImageCentred(centre.x, centre.y, GetFloat(15) / virtualScreen.x, GetFloat(15) / virtualScreen.y,
                                GetImage(12), m_heatColour);
    }
    gfxHUD_DrawImageCentred(centre.x, centre.y, size.x, size.y, GetImage(0), look.reticleColour);
    if (look.marker != gfxCrosshairMarker_None)
    {
        // The marker keeps its own size relative to the reticle's picture.
        const gfxHUDImage* reticle = GetImage(0);
        // The marker's enum value doubles as its image index, so the enum and the image order have
        // to change together.
        const gfxHUDImage* marker = GetImage(look.marker);
        float sx = 1.0f;
        float sy = 1.0f;
        if (reticle != nullptr && marker != nullptr && reticle->UV.z > 0.0f && reticle->UV.w > 0.0f)
        {
            sx = marker->UV.z / reticle->UV.z;
            sy = marker->UV.w / reticle->UV.w;
        }
        gfxHUD_DrawImageCentred(centre.x, centre.y, size.x * sx, size.y * sy, marker, look.reticleColour);
    }
    if (look.ringShown)
        RenderRing(look, centre, size);
    gfxHUD_Apply2DState();
    m_lastMeter = look.meter;
}

// Draws the optional brackets, the four corner pictures and the meter's ring around the reticle.
// kSigns mirrors a top-right quarter into the others, with y growing downwards on the screen.
void gfxCrosshair::RenderRing(const gfxCrosshairLook& look, const maVector2D& centre, const maVector2D& size)
{
    const maVector2D screen = gfxHUD_GetScreenSize();
    // Pushes the corners out by up to 16 pixels, closing in as the strength rises: on a screen
    // 1600 wide, strength 0.75 gives 0.01 * 0.25 = 0.0025.
    const float thickness = screen.x > 0.0f ? 16.0f / screen.x * (1.0f - look.ringStrength) : 0.0f;
    const float halfW = size.x * 0.5f + thickness;
    const float halfH = size.y * 0.5f + thickness;
    // Quarter signs, clockwise from the top right.
    static const float kSigns[4][2] = {{1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}, {-1.0f, -1.0f}};
    // The corner brackets: image 8 as the top-right quarter, mirrored into the others.
    const gfxHUDImage* bracket = GetImage(8);
    // A missing image is drawn as an untextured rectangle, but an image without a texture is
    // skipped. The ring below follows the same rule.
    if (look.brackets && (bracket == nullptr || bracket->texture != nullptr))
        for (const auto& sign : kSigns)
        {
            const float uL = bracket != nullptr ? bracket->uL : 0.0f;
            const float uR = bracket != nullptr ? bracket->uR : 1.0f;
            const float vT = bracket != nullptr ? bracket->vT : 0.0f;
            const float vB = bracket != nullptr ? bracket->vB : 1.0f;
            // Swapping the left and right or top and bottom texture edges does the mirroring, so
            // one picture serves four quarters.
            gfxHUD_DrawImageRect(sign[0] > 0.0f ? centre.x : centre.x - halfW, sign[1] > 0.0f ? centre.y : centre.y - halfH,
                                 halfW, halfH, bracket != nullptr ? bracket->texture : nullptr, sign[0] > 0.0f ? uL : uR,
                                 sign[1] > 0.0f ? vB : vT, sign[0] > 0.0f ? uR : uL, sign[1] > 0.0f ? vT : vB,
                                 look.cornerColour, pmIm2DProjectionMode_UnitSquare);
        }
    const int32_t corners[4] = {3, 4, 5, look.fourthCorner};
    for (int32_t k = 0; k < 4; ++k)
    {
        // Image 7 is drawn in white with just the corner colour's alpha, so it keeps the picture's
        // own colours.
        const uint32_t colour = corners[k] == 7 ? gfxHUD_WithAlpha(0xFFFFFFFFu, look.cornerColour & 0xFFu) : look.cornerColour;
        gfxHUD_DrawImageCentred(centre.x + kSigns[k][0] * halfW * 0.5f, centre.y + kSigns[k][1] * halfH * 0.5f, halfW,
                                halfH, GetImage(corners[k]), colour);
    }
    const float offsetX = size.x * GetFloat(6);
    const float offsetY = size.y * GetFloat(7);
    const gfxHUDImage* image = GetImage(9);
    for (int32_t k = 0; k < 4; ++k)
    {
        // Quarter k of the meter uses the same index as kSigns, so the ring fills clockwise from
        // the top.
        const gfxCrosshairRingPart part = RingQuarter(look.meter, k);
        maVector2D unit[4];
        const int32_t count = RingQuarterShape(part, k, unit);
        if (count == 0)
            continue;
        maVector2D positions[4];
        maVector2D uvs[4];
        for (int32_t i = 0; i < count; ++i)
        {
            positions[i] = maVector2D(centre.x + kSigns[k][0] * (offsetX + unit[i].x * halfW),
                                      centre.y + kSigns[k][1] * (offsetY + unit[i].y * halfH));
            // The picture is the top-right quarter; the others mirror it.
            const float u = image != nullptr ? image->uL + (image->uR - image->uL) * unit[i].x : unit[i].x;
            // Unit y grows away from the centre, so 0 maps to the picture's bottom edge and 1 to
            // its top.
            const float v = image != nullptr ? image->vB + (image->vT - image->vB) * unit[i].y : 1.0f - unit[i].y;
            uvs[i] = maVector2D(u, v);
        }
        if (image != nullptr && image->texture == nullptr)
            continue;
        gfxHUD_DrawPolygon(positions, uvs, uint32_t(count), image != nullptr ? image->texture : nullptr,
                           look.ringColour, pmIm2DProjectionMode_UnitSquare);
    }
}
