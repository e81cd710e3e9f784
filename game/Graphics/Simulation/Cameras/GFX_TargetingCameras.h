#pragma once
// The cameras that frame a fight between two entities: the ace-kill zone's two stages (slots 4
// and 5), target to target (6), frame two targets (7) and the enemy-kill-zone stage 2 (16).
// What they read of the ace-kill and enemy-kill-zone modes comes through one snapshot, which
// tests may replace.

#include <cstdint>

#include "Graphics/Simulation/Cameras/GFX_CameraBlender.h"

// What the targeting cameras read of the player support.
struct gfxAceKillCameraInputs
{
    bool zoneListActive = false; // the zone holds targets
    bool inTheZone = false;
    int32_t currentTarget = -1;
    maVector3D zonePoint = maVector3D(0.0f, 0.0f, 0.0f);
    float zoneRadius = 0.0f;
    maVector3D aimPoint = maVector3D(0.0f, 0.0f, 0.0f); // the mode's aim point without a hit location
    float Stage1TargetOnScreenFraction = 1.0f;
    float Stage1VerticalOffset = 0.0f;
    float Stage2CameraFOV = 50.0f;
    float Stage2DistanceBehindTarget = 0.0f;
    float Stage2VerticalOffset = 0.0f;
    bool sequenceRunning = false; // an enemy-kill-zone sequence
    int32_t sequenceEntity = -1;
};

// The snapshot of the running game's modes (or of the replacement).
gfxAceKillCameraInputs gfxCamera_ReadAceKillInputs();
typedef gfxAceKillCameraInputs (*gfxAceKillCameraInputsFunction)();
// Null: the running game's.
void gfxCamera_SetAceKillInputsFunction(gfxAceKillCameraInputsFunction function);
// The game's default field of view (degrees).
float gfxCamera_GetDefaultFov();

class gfxAKZStage1CameraManipulator : public gfxWeightedCameraManipulator
{
public:
    gfxAKZStage1CameraManipulator() : gfxWeightedCameraManipulator(4) {}
    void Update(slCamera* camera, float frameTime, slCameraContext* context) override;
    void SetEntity(int32_t entityId) { m_entity = entityId; }
    int32_t GetEntity() const { return m_entity; }

private:
    int32_t m_entity = -1;
};

// The attachment of its blend parameters holds the ace-kill hit location (aiAceKillHitLocation).
class gfxAKZStage2CameraManipulator : public gfxWeightedCameraManipulator
{
public:
    gfxAKZStage2CameraManipulator() : gfxWeightedCameraManipulator(5) {}
    void Update(slCamera* camera, float frameTime, slCameraContext* context) override;
    void SetEntity(int32_t entityId) { m_entity = entityId; }
    int32_t GetEntity() const { return m_entity; }

private:
    int32_t m_entity = -1;
};

class gfxTargetToTargetCameraManipulator : public gfxWeightedCameraManipulator
{
public:
    gfxTargetToTargetCameraManipulator() : gfxWeightedCameraManipulator(6) {}
    void Update(slCamera* camera, float frameTime, slCameraContext* context) override;
    void SetTarget(int32_t entityId) { m_target = entityId; }
    int32_t GetTarget() const { return m_target; }

private:
    int32_t m_target = -1;
};

class gfxFrameTwoTargetsCameraManipulator : public gfxWeightedCameraManipulator
{
public:
    gfxFrameTwoTargetsCameraManipulator() : gfxWeightedCameraManipulator(7) {}
    void Update(slCamera* camera, float frameTime, slCameraContext* context) override;
    void SetTarget(int32_t entityId) { m_target = entityId; }
    int32_t GetTarget() const { return m_target; }

private:
    int32_t m_target = -1;
};

class gfxEKZStage2CameraManipulator : public gfxWeightedCameraManipulator
{
public:
    gfxEKZStage2CameraManipulator() : gfxWeightedCameraManipulator(16) {}
    void Activate() override;
    void Update(slCamera* camera, float frameTime, slCameraContext* context) override;
    void SetEntity(int32_t entityId) { m_entity = entityId; }
    const maQuaternion& GetSmoothedOrientation() const { return m_smoothed; }

private:
    int32_t m_entity = -1;
    maQuaternion m_smoothed = maQuaternion_Identity;
    float m_distance = 10.0f;
};
