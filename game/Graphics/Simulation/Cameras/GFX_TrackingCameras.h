#pragma once
// The cameras that track the base's source from a moving or offset viewpoint: the spectator
// (slot 22), free move (8) and maintain altitude (9).

#include <cstdint>

#include "Graphics/Simulation/Cameras/GFX_PlayerCameras.h"

// The steered orbit around another player's aircraft in network games.
class gfxSpectatorCameraManipulator : public gfxSteeredOrbitCameraManipulator
{
public:
    gfxSpectatorCameraManipulator() : gfxSteeredOrbitCameraManipulator(22) {}
    void Activate() override;
    void Update(slCamera* camera, float frameTime, slCameraContext* context) override;
    float GetMaximumDistance() const { return m_maximumDistance; }

private:
    float m_maximumDistance = 0.0f;
};

// Flies in a straight line at a speed that the lag factor changes per second, or (level flag
// bit 0) towards the source at the lag factor's speed, looking at the source.
class gfxFreeMoveTrackTargetCameraManipulator : public gfxWeightedCameraManipulator
{
public:
    gfxFreeMoveTrackTargetCameraManipulator() : gfxWeightedCameraManipulator(8) {}
    void Activate() override;
    void Update(slCamera* camera, float frameTime, slCameraContext* context) override;
    float GetSpeed() const { return m_speed; }
    const maVector3D& GetDirection() const { return m_direction; }

private:
    maVector3D m_direction = maVector3D(0.0f, 0.0f, 0.0f);
    float m_speed = 0.0f;
};

// Swoops in to the offset point over 0.7 seconds; once there (and not looking steeply down)
// it locks and never descends again.
class gfxMaintainAltitudeTrackTargetCameraManipulator : public gfxWeightedCameraManipulator
{
public:
    static constexpr float SwoopTime = 0.7f;

    gfxMaintainAltitudeTrackTargetCameraManipulator() : gfxWeightedCameraManipulator(9) {}
    void Activate() override;
    void Update(slCamera* camera, float frameTime, slCameraContext* context) override;
    bool IsLocked() const { return m_locked != 0; }
    float GetTimer() const { return m_timer; }
    const maVector3D& GetEye() const { return m_eye; }

    // The up square to the direction, leaning towards the reference.
    static maVector3D MakeUp(const maVector3D& direction, const maVector3D& reference);
    // The cubic Hermite value at t from p0 (slope m0) to p1 (slope m1).
    static float Hermite(float p0, float m0, float p1, float m1, float t);

private:
    maVector3D m_eye = maVector3D(0.0f, 0.0f, 0.0f);
    uint8_t m_locked = 0;
    uint8_t m_level = 0;
    float m_timer = 0.0f;
};
