/*
 * Finds when a projectile and a target meet by turning their relative motion into a quadratic and
 * picking a root. aiAim_InterceptPoint calls aiAim_InterceptTime, which builds the coefficients
 * for the root solver; a -1 travels back unchanged and fails the point function's test for t > 0.
 */
#include "AI/Combat/AI_AimGeometry.h"

#include <cmath>

#include "Maths/MA_Scalar.h"

float maSmallestNonNegativeQuadraticRoot(float a, float b, float c)
{
    constexpr float kLinear = 1e-5f;
    if (a - 0.0f <= kLinear && 0.0f - a <= kLinear)
    {
        // No quadratic term: the linear root as it is. Without a linear term either there is no
        // time to give (c / 0 would be an infinite or undefined time).
        if (b == 0.0f)
            return -1.0f;
        return -c / b;
    }
    // A product of two floats is exact in double, so near-equal b * b and 4ac are subtracted
    // without earlier rounding loss.
    const double twoA = 2.0 * double(a);
    const float d = float(double(b) * double(b) - 4.0 * double(a) * double(c));
    if (d < 0.0f)
        return -1.0f;
    if (!(d > 0.0f))
        return float(-double(b) / twoA);
    const float s = float(std::sqrt(double(d)));
    const float r1 = float((double(s) - double(b)) / twoA);
    const float r2 = float((-double(b) - double(s)) / twoA);
    // The sign of a decides which root is smaller. For a = 1, b = -5, c = 6, r1 is 3 and r2 is 2,
    // so r2 wins; for a = -1, b = 0, c = 4, r1 is -2 and r2 is 2.
    if (r1 >= 0.0f)
        return r2 >= 0.0f && r2 < r1 ? r2 : r1;
    if (r2 >= 0.0f)
        return r2;
    return -1.0f;
}

float aiAim_InterceptTime(const maVector3D& shooterPosition, const maVector3D& shooterVelocity,
                          const maVector3D& targetPosition, const maVector3D& targetVelocity, float speed)
{
    // Written as a negation so that a NaN speed is refused too.
    if (!(speed > 0.0f))
        return -1.0f;
    const maVector3D dp(targetPosition.x - shooterPosition.x, targetPosition.y - shooterPosition.y,
                        targetPosition.z - shooterPosition.z);
    const maVector3D dv(targetVelocity.x - shooterVelocity.x, targetVelocity.y - shooterVelocity.y,
                        targetVelocity.z - shooterVelocity.z);
    // |dp + dv t| = speed t, with the sums kept in double and each coefficient rounded once.
    const float a = float(double(dv.x) * dv.x + double(dv.y) * dv.y + double(dv.z) * dv.z -
                          double(speed) * double(speed));
    const float b = float(2.0 * (double(dp.x) * dv.x + double(dp.y) * dv.y + double(dp.z) * dv.z));
    const float c = float(double(dp.x) * dp.x + double(dp.y) * dp.y + double(dp.z) * dp.z);
    // Shooter at rest, target 100 ahead and receding at 10, speed 30: a = -800, b = 2000, c =
    // 10000, giving roots -2.5 and 5. At t = 5 both are at 150.
    return maSmallestNonNegativeQuadraticRoot(a, b, c);
}

bool aiAim_InterceptPoint(const maVector3D& shooterPosition, const maVector3D& shooterVelocity,
                          maVector3D& targetPosition, const maVector3D& targetVelocity, float speed)
{
    const float t = aiAim_InterceptTime(shooterPosition, shooterVelocity, targetPosition, targetVelocity, speed);
    if (!(t > 0.0f))
        return false;
    targetPosition.x += targetVelocity.x * t;
    targetPosition.y += targetVelocity.y * t;
    targetPosition.z += targetVelocity.z * t;
    return true;
}

float maAngleBetweenDirections(const maVector3D& u, const maVector3D& v)
{
    float dot = float(double(u.y) * v.y + double(u.x) * v.x + double(u.z) * v.z);
    // Rounding can carry the dot product of two unit vectors just past 1, outside the arc cosine's
    // domain.
    if (!(dot < 1.0f))
        dot = 1.0f;
    if (dot < -1.0f)
        dot = -1.0f;
    return maFastArcCos(dot);
}
