/*
 * Turns airspeed into a smoothed correlation that scales a field of view, and into a separate
 * camera offset blend. SetSpeedRange must supply a non-zero maximum before Update does anything;
 * ApplyToFieldOfView then only reads the correlation that Update left behind. The tuning values
 * come from a database record, which aiSpeedFOVCorrelation_Find looks up.
 */
#include "AI/Player/AI_SpeedFOVCorrelation.h"

#include <algorithm>
#include <cmath>

#include "AI/World/AI_EntitySettings.h"
#include "Database/DB_Registration.h"

// Only the tuning fields are registered; the speed range and the smoothed values stay out of the
// record.
DB_REGISTER_CLASS(aiSpeedFOVCorrelation, dbNamedObject)
{
    DB_ATTRIBUTE(ScalePercent);
    DB_ATTRIBUTE(WarspeedExtraPercent);
    DB_ATTRIBUTE(Smoothing);
    DB_ATTRIBUTE(ZoomIn);
    DB_ATTRIBUTE(EnableInLoockback);
}

dbObjectType* aiSpeedFOVCorrelation::GetStaticObjectType()
{
    return dbClassTypeCache<aiSpeedFOVCorrelation>::Get();
}

namespace
{
constexpr float k_offsetBlendStep = 0.02f;

// (value - from) / span clamped to 0..1; a zero (or non-finite) span gives no effect: 0.
float Fraction(float value, float from, float span)
{
    if (span == 0.0f || !std::isfinite(span))
        return 0.0f;
    const float fraction = (value - from) / span;
    return std::isfinite(fraction) ? std::clamp(fraction, 0.0f, 1.0f) : 0.0f;
}
} // namespace

void aiSpeedFOVCorrelation::SetSpeedRange(float maxSpeed, float minSpeed, float warspeedMultiplier)
{
    m_maxSpeed = maxSpeed;
    m_minSpeed = minSpeed;
    m_warspeedMultiplier = warspeedMultiplier;
}

void aiSpeedFOVCorrelation::Update(float speed)
{
    const float hi = m_maxSpeed;
    const float lo = m_minSpeed;
    // No range has been set yet, so all smoothed values keep their state.
    if (hi == 0.0f)
        return;
    const float top = hi * m_warspeedMultiplier;
    float target = Fraction(speed, lo, hi - lo);
    if (speed > hi)
    {
        // hi x (m - 1) is zero without a warspeed range: the extra does not apply then.
        const float warspeed = Fraction(speed, hi, top - hi);
        // Continues from 1 at the maximum speed, so there is no jump. With a maximum of 100, a
        // multiplier of 1.5 and an extra of 1.2, a speed of 125 gives 0.2 x 0.5 + 1 = 1.1.
        target = (WarspeedExtraPercent - 1.0f) * warspeed + 1.0f;
    }
    m_correlation += (target - m_correlation) * Smoothing;

    m_speedFraction = Fraction(speed, lo, top - lo);
    const float gap = m_speedFraction - m_cameraOffsetBlend;
    // Moves at most 0.02 per call, so going from 0 to 1 takes about 50 calls. Within one step it
    // takes the target itself, which prevents swinging around it.
    if (std::fabs(gap) > k_offsetBlendStep)
        m_cameraOffsetBlend += gap > 0.0f ? k_offsetBlendStep : -k_offsetBlendStep;
    else
        m_cameraOffsetBlend = m_speedFraction;
}

float aiSpeedFOVCorrelation::ApplyToFieldOfView(float fieldOfView) const
{
    // A zero factor would divide by zero (zooming in) or shrink the view to nothing: no effect.
    if (ScalePercent == 0.0f || !std::isfinite(ScalePercent))
        return fieldOfView;
    // With zoom in, a scale of 0.8 and a view of 60, full is 75, and a correlation of 0.5 returns
    // 67.5. A correlation above 1 goes past full.
    const float full = ZoomIn ? fieldOfView / ScalePercent : fieldOfView * ScalePercent;
    return fieldOfView + m_correlation * (full - fieldOfView);
}

aiSpeedFOVCorrelation* aiSpeedFOVCorrelation_Find()
{
    return static_cast<aiSpeedFOVCorrelation*>(aiSettings_FindRecord("global/camera/SpeedFOVCorrelation",
                                                                     aiSpeedFOVCorrelation::GetStaticObjectType(),
                                                                     "speedFOVCorrelation not found in DB!, it will be "
                                                                     "disabled"));
}
