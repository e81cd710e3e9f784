#pragma once
// The chase camera's field of view follows the player aircraft's airspeed: the tuning record
// "SpeedFOVCorrelation" of "global/camera" and the smoothed values it keeps. The player aircraft
// sets the speed range and feeds the speed each frame; the follow-plane camera asks it to adjust
// its field of view and reads the camera offset blend.

#include "Database/DB_NamedObject.h"

class dbObjectType;

class aiSpeedFOVCorrelation : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    aiSpeedFOVCorrelation() = default;
    ~aiSpeedFOVCorrelation() override {}

    // Maximum and minimum airspeed and how many times the maximum the warspeed top speed is.
    void SetSpeedRange(float maxSpeed, float minSpeed, float warspeedMultiplier);
    // One smoothing step towards the speed's target (per call, whatever the frame time).
    void Update(float speed);
    // The field of view given, widened or narrowed by the correlation (any angle unit).
    float ApplyToFieldOfView(float fieldOfView) const;

    float GetCorrelation() const { return m_correlation; }
    float GetSpeedFraction() const { return m_speedFraction; }
    float GetCameraOffsetBlend() const { return m_cameraOffsetBlend; }

    // ---- Attributes ----
    float ScalePercent = 1.0f;
    float WarspeedExtraPercent = 1.0f;
    float Smoothing = 0.1f;
    bool ZoomIn = true;
    bool EnableInLoockback = false;

    // ---- Run-time values, never stored ----
    float m_maxSpeed = 0.0f;
    float m_minSpeed = 0.0f;
    float m_warspeedMultiplier = 0.0f;
    float m_correlation = 0.0f;
    float m_speedFraction = 0.0f;
    float m_cameraOffsetBlend = 0.0f;
};

// "SpeedFOVCorrelation" of "global/camera", or null (with the warning the player aircraft gives)
// when missing or of another type.
aiSpeedFOVCorrelation* aiSpeedFOVCorrelation_Find();
