#include "Graphics/HUD/GFX_Crosshair.h"

#include <algorithm>
#include <cmath>

#include "Graphics/HUD/GFX_FlightInstruments.h"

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
    if (!m_raySet || squared < 1.1920929e-7f)
        return maVector3D(0.0f, 0.0f, 0.0f);
    const float inverse = 1.0f / std::sqrt(squared);
    return maVector3D(x * inverse, y * inverse, z * inverse);
}

gfxCrosshairHit gfxCrosshair::QueryHit() const
{
    ++m_hitQueries;
    return m_hit;
}

gfxCrosshair* gfxCrosshair_Find()
{
    return dynamic_cast<gfxCrosshair*>(gfxHUDManager_FindElement(gfxCrosshair::ElementName));
}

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

float gfxCrosshair::LeadFade(float distance, float damageRange, float fadeDistance)
{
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
    if (leadOption == 2)
        alpha *= difficultyFactor;
    const float level = std::clamp(leadFade * alpha, 0.0f, 1.0f);
    return std::isfinite(level) ? uint32_t(level * 255.0f) : 0u;
}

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
