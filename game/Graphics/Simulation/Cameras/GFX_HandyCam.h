#pragma once
// The hand-held camera: a mode record says how many slow random drifts of the camera's position
// and orientation run at once and how large and long they are. The drift grows when the camera
// turns quickly and fades out in combat, while the look-to-target camera is shown, at low speed
// and while the player zooms.

#include <cstdint>
#include <vector>

#include "Graphics/Simulation/Cameras/GFX_CameraRecords.h"
#include "Maths/MA_Matrix.h"
#include "SL_CameraContext.h"

struct utlRandom;

// One drift: out to its peak, then back, then idle until it is rolled again.
struct gfxHandyCamComponent
{
    float elapsed = 0.0f;
    int32_t state = 0; // 0 idle, 1 going out, 2 coming back
    float timeOut = 0.0f;
    float timeBack = 0.0f;
    float peak[2] = {0.0f, 0.0f};

    // The drift's offset after the time step.
    void Advance(float dt, float* u, float* v);
};

class gfxHandyCamManipulator : public slCameraUpdateManipulator
{
public:
    static constexpr int32_t RingSize = 25;

    gfxHandyCamManipulator();

    void Activate() override;
    void Update(slCamera* camera, float frameTime, slCameraContext* context) override;
    // The drift of one frame with the given game frame time (the update reads it from the time
    // manager).
    void UpdateWithTime(float dt, slCameraContext* context);

    // Returns the mode that was current.
    const gfxHandyCamMode* SetMode(const gfxHandyCamMode* mode);
    bool SetModeByName(const char* name);
    void PopMode();
    const gfxHandyCamMode* GetMode() const { return m_mode; }
    const gfxHandyCamMode* GetPreviousMode() const { return m_previousMode; }

    // The camera as it entered this stage in the last update.
    const maMatrix4x4& GetSteadyMatrix() const { return m_steady; }
    void SetSteadyMatrix(const maMatrix4x4& matrix) { m_steady = matrix; }

    float GetCombatFactor() const { return m_combatFactor; }
    float GetLookToTargetFactor() const { return m_lookToTargetFactor; }
    float GetSpeedFactor() const { return m_speedFactor; }
    float GetChangeMagnification() const { return m_changeMagnification; }
    // The camera change's step in the last update that moved the camera, and that step smoothed
    // (a tenth of the way each such update).
    float GetChangeDerivative() const { return m_changeDerivative; }
    float GetSmoothedChangeDerivative() const { return m_smoothedChangeDerivative; }
    // What the camera keeps of its change, each frame: the change magnification, its step, the
    // step smoothed, the turn change added to the ring and the turn speed.
    static constexpr uint32_t ChangeSampleCount = 5;
    void GetChangeSamples(float samples[ChangeSampleCount]) const;
    const gfxHandyCamComponent& GetTranslationalComponent(int32_t i) const { return m_translational[i]; }
    const gfxHandyCamComponent& GetRotationalComponent(int32_t i) const { return m_rotational[i]; }

    // Back to its state at construction (no mode).
    void Reset();

    // The combat, look-to-target and speed factors for the frame time.
    void UpdateScaleFactors(float dt);
    // The drift's share at the player's speed: full at 0.8 of the type's reference speed and
    // above, less when slower, by as much as the chase and free-look cameras are shown (their
    // weights summed); 1 without a reference speed.
    static float SpeedFactor(float speed, float referenceSpeed, float chaseWeight);
    // The combat factor's step alone, with whether an enemy is close ahead.
    void UpdateCombatFactor(float dt, bool enemyAhead);

private:
    void RollTranslational(gfxHandyCamComponent& component);
    void RollRotational(gfxHandyCamComponent& component);

    float m_changeMagnification = 1.0f;
    float m_previousTurnChange = 0.0f;
    const gfxHandyCamMode* m_mode = nullptr;
    maMatrix4x4 m_steady = maMatrix4x4_Identity;
    uint32_t m_ringIndex = 0;
    std::vector<float> m_ring;
    const gfxHandyCamMode* m_previousMode = nullptr;
    gfxHandyCamComponent m_rotational[gfxHandyCamMode::MaxComponents];
    gfxHandyCamComponent m_translational[gfxHandyCamMode::MaxComponents];
    float m_previousTurnSpeed = 0.0f;
    float m_turnChange = 0.0f;
    float m_averagedTurnChange = 0.0f;
    float m_changeDerivative = 0.0f;
    float m_smoothedChangeDerivative = 0.0f;
    float m_combatFreeTimer = 3.4028235e38f;
    float m_combatFactor = 1.0f;
    float m_combatFree = 1.0f;
    float m_lookToTargetFactor = 1.0f;
    float m_speedFactor = 1.0f;
};

// The mode of that name in "global/camera/handycammodes": null when the folder has none; without
// the folder, a warning and one default mode.
gfxHandyCamMode* gfxHandyCamManipulator_FindMode(const char* name);
// The camera's own generator: main thread only, seeded once, drawn in a fixed order.
utlRandom* gfxCamera_GetRandom();
// Reseeds it (mission start).
void gfxCamera_SeedRandom(uint32_t seed);
