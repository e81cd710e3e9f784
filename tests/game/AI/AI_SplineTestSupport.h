#pragma once
// Spline helpers the movement-path and road tests share: a point of a cubic spline and a vector
// compared per component.

#include <gtest/gtest.h>

#include "Maths/MA_Curve.h"
#include "Maths/MA_Vector.h"
#include "Utilities/TWU_Spline.h"

inline maVector3D aiTestPointAt(const twuSpline3D& s, float t)
{
    maVector3D r;
    return *maCubicBezier_Evaluate(&r, s.start, s.control1, s.control2, s.end, t);
}

inline void aiTestExpectNear(const maVector3D& actual, const maVector3D& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
