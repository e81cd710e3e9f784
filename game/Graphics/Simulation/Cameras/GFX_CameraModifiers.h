#pragma once
// The stages of the main camera chain after the blender: the shake layers, the field-of-view
// override and the terrain clearance.

#include <cstdint>

#include "Collision/TW_PhysicsSceneManager.h"
#include "SL_CameraContext.h"

// One oscillator preset of the shake layers; equal presets share a layer.
struct gfxShakeLayerSettings
{
    float periods[6]; // seconds: position x, y, z, then look-at x, y, z
    float decay;      // applied to every amplitude once per update
    float positionScale;
    float targetScale;
    float limit; // largest amplitude of any axis

    bool operator==(const gfxShakeLayerSettings& other) const;
};

// The preset that game code shakes the camera with.
extern const gfxShakeLayerSettings gfxShakeLayerSettings_Basic;

struct gfxShakeLayer
{
    gfxShakeLayerSettings settings;
    float phases[6];
    float amplitudes[6];
};

// Decaying oscillations added to the camera, in up to eight layers.
class gfxShakeCameraManipulator : public slCameraUpdateManipulator
{
public:
    static constexpr int32_t MaxLayers = 8;

    void Update(slCamera* camera, float frameTime, slCameraContext* context) override;
    // Adds the amplitudes to the layer of those settings (a new one when none has them).
    void AddShake(const maVector3D& position, const maVector3D& target, const gfxShakeLayerSettings& settings);
    void RemoveAllLayers() { m_layerCount = 0; }
    int32_t GetLayerCount() const { return m_layerCount; }
    const gfxShakeLayer& GetLayer(int32_t index) const { return m_layers[index]; }

private:
    gfxShakeLayer m_layers[MaxLayers] = {};
    int32_t m_layerCount = 0;
};

// Overrides the field of view with a fixed value or a timed change.
class gfxFOVCameraManipulator : public slCameraUpdateManipulator
{
public:
    void Update(slCamera* camera, float frameTime, slCameraContext* context) override;
    // Radians.
    void Start(float start, float end, float duration, int32_t curve);
    void Reset();
    bool IsActive() const { return m_active; }
    // The field of view the next update gives (radians).
    float GetValue() const;
    float GetElapsed() const { return m_elapsed; }
    float GetDuration() const { return m_duration; }

private:
    int32_t m_curve = 0;
    float m_start = 0.5235988f;
    float m_end = 0.87266463f;
    float m_duration = -1.0f;
    float m_elapsed = 0.0f;
    bool m_active = false;
};

// Keeps the camera a least height above the ground.
class gfxTerrainCollisionCameraManipulator : public slCameraUpdateManipulator
{
public:
    void Update(slCamera* camera, float frameTime, slCameraContext* context) override;

private:
    twTerrainQueryHint m_hint;
};
