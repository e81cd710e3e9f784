/*
 * Works out where the reticle and the lead marker belong and draws them. Update reads the HUD
 * player view and stores world points: the reticle's view point and, when an intercept lies within
 * range, the lead point with its target and fade. Render projects those stored points, so it shows
 * what the last Update left. The aim ray and the hit stay outside that path: they are set by
 * callers and read back here.
 */
#include "Graphics/HUD/GFX_Crosshair.h"

#include <algorithm>
#include <cmath>

#include "Graphics/HUD/GFX_FlightInstruments.h"
#include "Graphics/HUD/GFX_HUDDraw.h"
#include "Graphics/HUD/GFX_HUDPlayerView.h"
#include "UTL_ScreenSpace.h"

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

maVector3D gfxCrosshair::GetAimDirection() const
{
    const float x = m_end.x - m_start.x;
    const float y = m_end.y - m_start.y;
    const float z = m_end.z - m_start.z;
    const float squared = x * x + y * y + z * z;
    // Tested before the division, since a zero-length ray would give infinite or NaN components.
    if (!m_raySet || squared < 1.1920929e-7f)
        return maVector3D(0.0f, 0.0f, 0.0f);
    const float inverse = 1.0f / std::sqrt(squared);
    return maVector3D(x * inverse, y * inverse, z * inverse);
}

gfxCrosshairHit gfxCrosshair::QueryHit() const
{
    // Counted inside a const method, which is why the counter is mutable.
    ++m_hitQueries;
    return m_hit;
}

gfxCrosshair* gfxCrosshair_Find()
{
    return dynamic_cast<gfxCrosshair*>(gfxHUDManager_FindElement(gfxCrosshair::ElementName));
}

// Half the size over the tangent of half the angle the object should fill. A size of 10 at a field
// of view of 1 radian and a fraction of 0.1 gives 5 / tan(0.05), about 99.9. An angle of zero
// gives 0 instead of a division by zero.
float gfxCrosshair::SightDistance(float objectSize, float fieldOfView, float fraction)
{
    const float t = std::tan(fieldOfView * fraction * 0.5f);
    return t > 0.0f ? objectSize * 0.5f / t : 0.0f;
}

bool gfxCrosshair::AutoAim(const maVector3D& viewDirection, const maVector3D& toEntity, float* closeness)
{
    const float a = std::sqrt(viewDirection.x * viewDirection.x + viewDirection.y * viewDirection.y +
                              viewDirection.z * viewDirection.z);
    const float b = std::sqrt(toEntity.x * toEntity.x + toEntity.y * toEntity.y + toEntity.z * toEntity.z);
    // The negated comparisons turn away NaN lengths as well as zero ones.
    if (!(a > 0.0f) || !(b > 0.0f))
        return false;
    const float cosine =
        (viewDirection.x * toEntity.x + viewDirection.y * toEntity.y + viewDirection.z * toEntity.z) / (a * b);
    const float edge = std::cos(kAutoAimDegrees * 0.017453292f);
    if (!(cosine > edge))
        return false;
    // 0 dead ahead, 1 at the cone's edge, and linear in the cosine, not the angle: in a 10 degree
    // cone, 5 degrees off gives about 0.25. Written only when the entity is inside the cone.
    if (closeness != nullptr)
        *closeness = (1.0f - cosine) / (1.0f - edge);
    return true;
}

float gfxCrosshair::HitStrength(float distance, float harmonisation, float rangeMultiplier, float damageRange)
{
    return std::clamp(1.0f - gfxHUD_RangeRatio(distance, harmonisation, rangeMultiplier * damageRange), 0.0f, 1.0f);
}

float gfxCrosshair::LeadFade(float distance, float damageRange, float fadeDistance)
{
    // Without a fade distance the lead cuts off at the damage range, which also avoids dividing by
    // zero. Otherwise a range of 500 with a fade of 100 gives 0.75 at 525.
    if (!(fadeDistance > 0.0f))
        return distance < damageRange ? 1.0f : 0.0f;
    return 1.0f - std::clamp((distance - damageRange) / fadeDistance, 0.0f, 1.0f);
}

uint32_t gfxCrosshair::LeadAlpha(int32_t leadOption, float screenDistancePercent, float alphaLow, float alphaHigh,
                                 float distanceLow, float distanceHigh, float difficultyFactor, float leadFade,
                                 bool networkModifierOff)
{
    if (leadOption == 0 || networkModifierOff)
        return 0;
    const float p = std::clamp(gfxHUD_RangeRatio(screenDistancePercent, distanceLow, distanceHigh), 0.0f, 1.0f);
    float alpha = alphaLow + (alphaHigh - alphaLow) * p;
    // Only option 2 is scaled by difficulty. Alphas 0.2 and 1.0 at a ratio of 0.5 give 0.6; a
    // factor of 0.5 makes it 0.3, and with full lead fade the result is 76.
    if (leadOption == 2)
        alpha *= difficultyFactor;
    const float level = std::clamp(leadFade * alpha, 0.0f, 1.0f);
    // The clamp lets NaN through, and converting that to an integer is undefined.
    return std::isfinite(level) ? uint32_t(level * 255.0f) : 0u;
}

// Each quarter fills in two halves of an eighth: first the part without the quad, then the quad. A
// meter of 0.4 leaves quarter 0 full, gives quarter 1 the quad at 0.2 and quarter 2 nothing.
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

bool gfxCrosshair::SolveIntercept(const maVector3D& p, const maVector3D& v, float speed, float* time)
{
    // |p + v t| = speed t: (v.v - s^2) t^2 + 2 (p.v) t + p.p = 0, the smallest positive root.
    const float a = v.x * v.x + v.y * v.y + v.z * v.z - speed * speed;
    const float b = 2.0f * (p.x * v.x + p.y * v.y + p.z * v.z);
    const float c = p.x * p.x + p.y * p.y + p.z * p.z;
    float t = -1.0f;
    // At nearly equal speeds the square term vanishes and dividing by it would blow up, so the
    // linear rest is solved.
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
        // The sign of a decides which root is smaller, so they are sorted. With p = (100, 0, 0), v
        // = (10, 0, 0) and speed 60 the roots are 2 and about -1.43, and 2 is taken.
        const float low = std::min(t1, t2);
        const float high = std::max(t1, t2);
        t = low > 0.0f ? low : high;
    }
    if (!(t > 0.0f) || !std::isfinite(t))
        return false;
    *time = t;
    return true;
}

// Drops the hit and the lead; the aim ray, the view point and the smoothed target speed carry
// over.
void gfxCrosshair::Reset()
{
    m_hit = gfxCrosshairHit();
    m_leadValid = false;
}

float gfxCrosshair::GetSightFraction(float zoomBlend) const
{
    // Update and Render both use this blend, so the view point's distance and the drawn size
    // follow the same fraction.
    return GetFloat(4) + (GetFloat(5) - GetFloat(4)) * zoomBlend;
}

void gfxCrosshair::Update(float)
{
    const gfxHUDPlayerView& view = gfxHUD_GetPlayerView();
    if (!view.hasPlayer)
        return;
    const maVector3D aim = view.hasPrimary ? view.aimPoint : maVector3D(0.0f, 0.0f, 0.0f);
    // The view point: along the camera's ray to the aim point, where an object of Float 2 fills
    // the reticle's share of the view.
    const maVector3D toAim(aim.x - view.cameraPosition.x, aim.y - view.cameraPosition.y, aim.z - view.cameraPosition.z);
    const float length = std::sqrt(toAim.x * toAim.x + toAim.y * toAim.y + toAim.z * toAim.z);
    const float distance = SightDistance(GetFloat(2), view.cameraFieldOfView, GetSightFraction(view.zoomBlend));
    // With the camera exactly on the aim point there is no direction, and the former view point
    // stays.
    if (length > 0.0f)
        m_viewPoint = maVector3D(view.cameraPosition.x + toAim.x / length * distance,
                                 view.cameraPosition.y + toAim.y / length * distance,
                                 view.cameraPosition.z + toAim.z / length * distance);
    if (!view.hasPrimary)
        return;
    // Cleared first, so that each return below leaves no lead to draw.
    m_leadValid = false;
    if (view.leadOption == 0 || view.targetId < 0 || view.targetType < 0 || view.targetType > 2)
        return;
    const float speed = std::sqrt(view.targetVelocity.x * view.targetVelocity.x +
                                  view.targetVelocity.y * view.targetVelocity.y +
                                  view.targetVelocity.z * view.targetVelocity.z);
    // A negative stored speed takes the new one whole; after that each update closes 80% of the
    // gap, 100 towards 200 giving 180, whatever the time step.
    m_targetSpeed = m_targetSpeed < 0.0f ? speed : m_targetSpeed + (speed - m_targetSpeed) * 0.8f;
    const maVector3D relative(view.targetPosition.x - view.position.x, view.targetPosition.y - view.position.y,
                              view.targetPosition.z - view.position.z);
    const maVector3D relativeVelocity(view.targetVelocity.x - view.velocity.x, view.targetVelocity.y - view.velocity.y,
                                      view.targetVelocity.z - view.velocity.z);
    float t = 0.0f;
    if (!SolveIntercept(relative, relativeVelocity, view.projectileSpeedPrimary, &t))
        return;
    // The time was solved relative to the player, but the point is in world space, so the target's
    // own velocity carries it.
    const maVector3D intercept(view.targetPosition.x + view.targetVelocity.x * t,
                               view.targetPosition.y + view.targetVelocity.y * t,
                               view.targetPosition.z + view.targetVelocity.z * t);
    const float dx = intercept.x - view.position.x;
    const float dy = intercept.y - view.position.y;
    const float dz = intercept.z - view.position.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // From this distance on LeadFade would give 0.
    if (!(d < view.damageRange + GetFloat(14)))
        return;
    m_leadValid = true;
    m_leadPoint = intercept;
    m_leadTarget = view.targetPosition;
    m_leadFade = LeadFade(d, view.damageRange, GetFloat(14));
}

void gfxCrosshair::Render()
{
    const gfxHUDPlayerView& view = gfxHUD_GetPlayerView();
    if (!IsAlwaysDraw() && (!view.hasPlayer || view.deadOrDying || !view.hasPrimary))
        return;
    maVector2D centre;
    if (!utlScreenSpace_WorldToScreen(m_viewPoint, &centre) && !IsAlwaysDraw())
        return;
    const maVector2D size = gfxHUD_VirtualFractionToScreenFraction(
        maVector2D(GetSightFraction(view.zoomBlend), GetSightFraction(view.zoomBlend) * 1.7777778f));
    gfxHUD_DrawImageCentred(centre.x, centre.y, size.x, size.y, GetImage(0), 0xFFFFFF00u | 0xFFu);
    maVector2D lead;
    maVector2D leadTarget;
    const bool aceKillZone = view.aceKillState == 2 || view.aceKillState == 3;
    // The projections come last, so both screen points are filled whenever the block runs.
    if (view.leadOption != 0 && m_leadValid && !aceKillZone && utlScreenSpace_WorldToScreen(m_leadPoint, &lead) &&
        utlScreenSpace_WorldToScreen(m_leadTarget, &leadTarget))
    {
        const float dx = lead.x - leadTarget.x;
        const float dy = lead.y - leadTarget.y;
        // The factor of 100 turns screen fractions into percent: offsets of 0.03 and 0.04 give 5.
        const uint32_t alpha =
            LeadAlpha(view.leadOption, 100.0f * std::sqrt(dx * dx + dy * dy), GetFloat(10), GetFloat(11),
                      GetFloat(12), GetFloat(13), view.leadFactor, m_leadFade, false);
        const maVector2D screen = gfxHUD_GetScreenSize();
        // Scales the height's fraction so that the marker stays square in pixels.
        const float aspect = screen.y > 0.0f ? screen.x / screen.y : 1.0f;
        gfxHUD_DrawImageCentred(lead.x, lead.y, GetFloat(9), GetFloat(9) * aspect, GetImage(11),
                                gfxHUD_WithAlpha(GetColor(12), alpha));
    }
    gfxHUD_Apply2DState();
}
