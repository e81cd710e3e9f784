#pragma once
// The cameras the player or a developer steers, or that follow a fixed rule around one entity:
// free look (slot 19), orbit (1), cockpit (3), turret (11) and look to target (10), and the
// controller orbit and slew cameras that run outside the blender. Entities are held by id and
// looked up every update: a camera whose entity is gone leaves the camera as it was.

#include <cstdint>

#include "Collision/TW_PhysicsSceneManager.h"
#include "Graphics/Simulation/Cameras/GFX_CameraBlender.h"
#include "Input/SignalManager/CTL_InputConnection.h"

class ctlSignalManager;
class utlPositionable;
class gfxCockpitOffset;
class gfxFreeLookParameters;
class gfxLookToTargetAttributes;

// Base speeds of the steered cameras: turn rate in radians and move speed in units per second.
constexpr float gfxCamera_SteerTurnRate = 2.5f;
constexpr float gfxCamera_SteerMoveSpeed = 75.0f;

// A fixed array of input connections that the owner connects on activation and unlinks on
// deactivation.
template <int32_t Capacity>
class gfxCameraInputConnections
{
public:
    ~gfxCameraInputConnections() { DisconnectAll(); }
    // Links the next record to the named signal; false when the array is full or the signal unknown.
    bool Connect(ctlSignalManager& signals, const char* name, void* object, ctlInputMethod method, int32_t priority);
    void DisconnectAll()
    {
        for (int32_t i = 0; i < m_count; ++i)
            m_records[i].Disconnect();
        m_count = 0;
        m_connected = false;
    }
    int32_t GetCount() const { return m_count; }
    bool IsConnected() const { return m_connected; }
    const ctlInputConnection& GetRecord(int32_t i) const { return m_records[i]; }

private:
    ctlInputConnection m_records[Capacity];
    int32_t m_count = 0;
    bool m_connected = false;
};

// The signal manager the steered cameras listen to (the input manager's first receiver), or null.
ctlSignalManager* gfxCamera_GetInputSignals();

// An orbit around a centre that the player steers with yaw, pitch and zoom inputs, with a ray
// test against the scene every fifth update. The free-look and spectator cameras are its two
// forms.
class gfxSteeredOrbitCameraManipulator : public gfxWeightedCameraManipulator
{
public:
    explicit gfxSteeredOrbitCameraManipulator(int32_t slot) : gfxWeightedCameraManipulator(slot) {}

    // Written by the player's controls.
    float yawInput = 0.0f;
    float pitchInput = 0.0f;
    float zoomInput = 0.0f;

    float GetDistance() const { return m_distance; }
    float GetBaseDistance() const { return m_baseDistance; }
    float GetObstructionLimit() const { return m_obstructionLimit; }
    const maQuaternion& GetOrientation() const { return m_orientation; }

protected:
    struct Limits
    {
        float yawRate;  // radians per second
        float pitchRate;
        float minPitch; // radians
        float maxPitch;
        float zoomRate; // units per second
        float maxDistance;
    };
    // Starts the orbit at the distance facing the direction, with the fallback rotation.
    void Start(const maVector3D& offset, const maVector3D& up, const maQuaternion& fallback);
    // One step around the centre; writes the look-at.
    void Steer(const maVector3D& centre, float frameTime, const Limits& limits, slCameraContext* context);

    float m_distance = 0.0f;
    float m_baseDistance = 0.0f;
    maQuaternion m_orientation = maQuaternion_Identity;
    float m_obstructionLimit = 3.4028235e38f;
    int8_t m_testCounter = 0;
};

class gfxFreeLookCameraManipulator : public gfxSteeredOrbitCameraManipulator
{
public:
    gfxFreeLookCameraManipulator() : gfxSteeredOrbitCameraManipulator(19) {}

    void Activate() override;
    void Update(slCamera* camera, float frameTime, slCameraContext* context) override;

    void SetParameters(const gfxFreeLookParameters* parameters) { m_parameters = parameters; }
    const gfxFreeLookParameters* GetParameters() const { return m_parameters; }
    // The allowed distance for a height above the ground.
    float DistanceLimit(float height) const;

private:
    const gfxFreeLookParameters* m_parameters = nullptr;
    twTerrainQueryHint m_hint;
};

class gfxOrbitCameraManipulator : public gfxWeightedCameraManipulator
{
public:
    gfxOrbitCameraManipulator() : gfxWeightedCameraManipulator(1) {}

    void Activate() override;
    void Update(slCamera* camera, float frameTime, slCameraContext* context) override;
    float GetPhase() const { return m_phase; }

private:
    maQuaternion m_orientation = maQuaternion_Identity;
    float m_phase = 0.0f;
};

class gfxCockpitCameraManipulator : public gfxWeightedCameraManipulator
{
public:
    gfxCockpitCameraManipulator() : gfxWeightedCameraManipulator(3) {}

    void Update(slCamera* camera, float frameTime, slCameraContext* context) override;
    void SetEntity(int32_t entityId) { m_entity = entityId; }
    int32_t GetEntity() const { return m_entity; }
    void SetOffsets(const gfxCockpitOffset* offsets) { m_offsets = offsets; }

private:
    int32_t m_entity = -1;
    const gfxCockpitOffset* m_offsets = nullptr;
};

class gfxTurretCameraManipulator : public gfxWeightedCameraManipulator
{
public:
    gfxTurretCameraManipulator() : gfxWeightedCameraManipulator(11) {}

    void Update(slCamera* camera, float frameTime, slCameraContext* context) override;

    void SetEntity(int32_t entityId) { m_entity = entityId; }
    int32_t GetEntity() const { return m_entity; }
    void SetTrackedTarget(int32_t entityId) { m_tracked = entityId; }
    int32_t GetTrackedTarget() const { return m_tracked; }
    void SetInput(float pitchInput, float yawInput)
    {
        m_pitchInput = pitchInput;
        m_yawInput = yawInput;
    }
    void ClearInput()
    {
        m_pitchInput = m_yawInput = 0.0f;
        m_pitch = m_yaw = 0.0f;
    }
    float GetPitch() const { return m_pitch; }
    float GetYaw() const { return m_yaw; }
    void SetAngles(float pitch, float yaw)
    {
        m_pitch = pitch;
        m_yaw = yaw;
    }
    // False without an entity, or when the entity is its own tracked target.
    bool HasView() const;
    const maVector3D& GetAimOffset() const { return m_aimOffset; }
    const maVector3D& GetEntityPosition() const { return m_entityPosition; }
    maVector3D GetAimPoint() const;

    // The pitch and yaw of the unit direction in the frame's axes.
    static void GetAnglesToTarget(const maMatrix4x4& frame, const maVector3D& direction, float* pitch, float* yaw);
    // Moves the angles towards the targets by (L + 0.25) t along the shorter way, never past them.
    static void TurnTowards(float* pitch, float* yaw, float targetPitch, float targetYaw, float frameTime);

private:
    int32_t m_entity = -1;
    int32_t m_tracked = -1;
    float m_pitchInput = 0.0f;
    float m_yawInput = 0.0f;
    float m_pitch = 0.0f;
    float m_yaw = 0.0f;
    maVector3D m_entityPosition = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D m_aimOffset = maVector3D(0.0f, 0.0f, 0.0f);
};

class gfxLookToTargetCameraManipulator : public gfxWeightedCameraManipulator
{
public:
    gfxLookToTargetCameraManipulator() : gfxWeightedCameraManipulator(10) {}

    void Update(slCamera* camera, float frameTime, slCameraContext* context) override;

    void SetEntity(int32_t entityId) { m_entity = entityId; }
    int32_t GetEntity() const { return m_entity; }
    void SetPrimaryTarget(int32_t entityId) { m_primary = entityId; }
    int32_t GetPrimaryTarget() const { return m_primary; }
    void SetAlternativeTarget(int32_t entityId) { m_alternative = entityId; }
    int32_t GetAlternativeTarget() const { return m_alternative; }
    void SetUseAlternative(bool use) { m_useAlternative = use ? 1 : 0; }
    // The alternative target when asked for, else the primary one.
    int32_t GetTarget() const { return m_useAlternative != 0 ? m_alternative : m_primary; }
    void SetAttributes(const gfxLookToTargetAttributes* attributes) { m_attributes = attributes; }

private:
    int32_t m_entity = -1;
    int32_t m_primary = -1;
    int32_t m_alternative = -1;
    int32_t m_useAlternative = 0;
    const gfxLookToTargetAttributes* m_attributes = nullptr;
};

// Orbits any positionable object, steered by the camera input signals (asset viewer, debug pages).
class gfxControllerOrbitCameraManipulator : public slCameraUpdateManipulator
{
public:
    gfxControllerOrbitCameraManipulator() = default;
    ~gfxControllerOrbitCameraManipulator() override { m_connections.DisconnectAll(); }

    void Activate() override;
    void Deactivate() override;
    void Update(slCamera* camera, float frameTime, slCameraContext* context) override;

    void SetTarget(const utlPositionable* target) { m_target = target; }
    const utlPositionable* GetTarget() const { return m_target; }
    float GetDistance() const { return m_distance; }
    const gfxCameraInputConnections<20>& GetConnections() const { return m_connections; }

    bool OnPitch(const ctlInputData& data);
    bool OnYaw(const ctlInputData& data);
    bool OnForwardBack(const ctlInputData& data);
    bool OnFastMove(const ctlInputData& data);
    bool OnSlowMove(const ctlInputData& data);

private:
    gfxCameraInputConnections<20> m_connections;
    float m_pitchInput = 0.0f;
    float m_yawInput = 0.0f;
    float m_forwardBackInput = 0.0f;
    float m_pitch = 0.0f;
    float m_yaw = 0.0f;
    float m_distance = 5.0f;
    const utlPositionable* m_target = nullptr;
    uint8_t m_fast = 0;
    uint8_t m_slow = 0;
};

// The developer's free-flying camera, steered by the slew input signals.
class gfxSlewCameraManipulator : public slCameraUpdateManipulator
{
public:
    gfxSlewCameraManipulator();
    ~gfxSlewCameraManipulator() override;

    void Activate() override;
    void Deactivate() override;
    void Update(slCamera* camera, float frameTime, slCameraContext* context) override;

    void SetSpeedScale(float scale) { m_speedScale = scale; }
    float GetSpeedScale() const { return m_speedScale; }
    float GetYaw() const { return m_yaw; }
    float GetPitch() const { return m_pitch; }
    float GetRoll() const { return m_roll; }
    const gfxCameraInputConnections<40>& GetConnections() const { return m_connections; }

    bool OnPitch(const ctlInputData& data);
    bool OnYaw(const ctlInputData& data);
    bool OnForwardBack(const ctlInputData& data);
    bool OnUpDown(const ctlInputData& data);
    bool OnStrafe(const ctlInputData& data);
    bool OnFastMove(const ctlInputData& data);
    bool OnSlowMove(const ctlInputData& data);
    bool OnChangeFOV(const ctlInputData& data);
    bool OnRealignCamera(const ctlInputData& data);
    bool OnRoll(const ctlInputData& data);

private:
    float m_yaw = 0.0f;
    float m_pitch = 0.0f;
    float m_roll = 0.0f;
    float m_pitchInput = 0.0f;
    float m_yawInput = 0.0f;
    float m_forwardBackInput = 0.0f;
    float m_upDownInput = 0.0f;
    float m_strafeInput = 0.0f;
    float m_rollInput = 0.0f;
    uint8_t m_fast = 0;
    uint8_t m_slow = 0;
    uint8_t m_changeFov = 0;
    gfxCameraInputConnections<40> m_connections;
    uint8_t m_realign = 0;
    float m_speedScale = 1.0f;
};

// The source's world matrix: with allowLevel and the level flag 1, rebuilt level from its
// position, the horizontal part of its forward axis and the parameters' up; otherwise with the
// attachment's transform (a matrix held by the reference) applied first. The source must be set.
maMatrix4x4 gfxCamera_GetSourceMatrix(const gfxCameraBlendParameters& parameters, bool allowLevel);

// Yaw about (0, 1, 0) times pitch about (1, 0, 0) times roll about (0, 0, 1).
maQuaternion gfxEulerToQuaternion(float roll, float pitch, float yaw);
