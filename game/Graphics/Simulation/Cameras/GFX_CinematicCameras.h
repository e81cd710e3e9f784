#pragma once
// The cameras of weapons and scripted scenes: still (slot 0), the two cutscene cameras (12, 13),
// bombing (14), follow bomb (15), canned manoeuvre (17), spline (18), battle (20) and death (21).

#include <cstdint>
#include <memory>

#include "Collision/TW_PhysicsSceneManager.h"
#include "Graphics/Simulation/Cameras/GFX_CameraBlender.h"
#include "Maths/MA_Curve.h"

class utlPositionable;
struct gfxBombingCameraAttributes;

constexpr float gfxCamera_FiftyDegrees = 0.87266463f;

class gfxStillCameraManipulator : public gfxWeightedCameraManipulator
{
public:
    gfxStillCameraManipulator() : gfxWeightedCameraManipulator(0) {}
    void Update(slCamera* camera, float frameTime, slCameraContext* context) override;
};

// A cutscene camera: its eye from a position source (or a world point) and its target from a
// target source (or a world point); offsets run along the source's -X, Y and Z axes.
class gfxCutsceneCameraManipulator : public gfxWeightedCameraManipulator
{
public:
    explicit gfxCutsceneCameraManipulator(int32_t slot) : gfxWeightedCameraManipulator(slot) {}
    void Update(slCamera* camera, float frameTime, slCameraContext* context) override;

    // No source, the point as offset, the fixed height off.
    void SetPosition(const maVector3D& point);
    // The source plus offset; the orbit amplitudes circle it, the fixed height holds its current height.
    void SetPositionFromEntity(const utlPositionable* source, const maVector3D& offset, bool orbit, float sideways,
                               float vertical, bool fixedHeight);
    void SetLookAt(const maVector3D& point);
    void SetLookAtEntity(const utlPositionable* source, const maVector3D& offset);
    // Both sources, offsets, flags and the orbit's clock cleared.
    void ResetSources();
    void SetFieldOfView(float radians) { m_fieldOfView = radians; }
    float GetFieldOfView() const { return m_fieldOfView; }
    const utlPositionable* GetPositionSource() const { return m_positionSource; }
    const utlPositionable* GetTargetSource() const { return m_targetSource; }
    const maVector3D& GetPositionOffset() const { return m_positionOffset; }
    const maVector3D& GetTargetOffset() const { return m_targetOffset; }
    bool HasFixedHeight() const { return m_fixedHeightFlag != 0; }
    float GetFixedHeight() const { return m_fixedHeight; }
    float GetTime() const { return m_time; }

    // Offsets in the source's level frame instead of its own axes (for both cameras).
    static void SetOffsetsLocal(bool local);
    static bool GetOffsetsLocal();

private:
    const utlPositionable* m_positionSource = nullptr;
    maVector3D m_positionOffset = maVector3D(0.0f, 0.0f, 0.0f);
    const utlPositionable* m_targetSource = nullptr;
    maVector3D m_targetOffset = maVector3D(0.0f, 0.0f, 0.0f);
    float m_fieldOfView = gfxCamera_FiftyDegrees;
    uint8_t m_orbitFlag = 0;
    float m_orbitSideways = 0.0f;
    float m_orbitVertical = 0.0f;
    uint8_t m_fixedHeightFlag = 0;
    float m_fixedHeight = 0.0f;
    float m_time = 0.0f;
};

// Looks down past the pivot ahead of the entity's nose at the HUD's "BombIndicator" point
// (its floats 0 to 2); without that element the camera is left as it was.
class gfxBombingCameraManipulator : public gfxWeightedCameraManipulator
{
public:
    gfxBombingCameraManipulator() : gfxWeightedCameraManipulator(14) {}
    void Update(slCamera* camera, float frameTime, slCameraContext* context) override;
    void SetEntity(int32_t entityId) { m_entity = entityId; }
    int32_t GetEntity() const { return m_entity; }
    void SetAttributes(const gfxBombingCameraAttributes* attributes) { m_attributes = attributes; }
    const gfxBombingCameraAttributes* GetAttributes() const { return m_attributes; }

private:
    int32_t m_entity = -1;
    const gfxBombingCameraAttributes* m_attributes = nullptr;
};

// Rides a dropped bomb (a projectile slot), and looks at it from 100 up when it nears the ground.
class gfxFollowBombCameraManipulator : public gfxWeightedCameraManipulator
{
public:
    gfxFollowBombCameraManipulator() : gfxWeightedCameraManipulator(15) {}
    void Update(slCamera* camera, float frameTime, slCameraContext* context) override;
    // The projectile slot (-1 none).
    void SetBomb(int32_t slot) { m_bomb = slot; }
    int32_t GetBomb() const { return m_bomb; }

    // The bomb's place; false when the slot holds no flying projectile.
    typedef bool (*BombLookup)(int32_t slot, maVector3D* position, maQuaternion* orientation);
    // Null: the weapon system's projectile pool.
    static void SetBombLookup(BombLookup lookup);

private:
    int32_t m_bomb = -1;
    twTerrainQueryHint m_hint;
};

// Eases the eye from the start point onto the source by the lag factor each update.
class gfxCannedManoeuvreCameraManipulator : public gfxWeightedCameraManipulator
{
public:
    gfxCannedManoeuvreCameraManipulator() : gfxWeightedCameraManipulator(17) {}
    // A new manoeuvre starts from the start point again.
    void Activate() override;
    void Update(slCamera* camera, float frameTime, slCameraContext* context) override;
    const maVector3D& GetEye() const { return m_eye; }

private:
    maVector3D m_eye = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D m_target = maVector3D(0.0f, 0.0f, 0.0f);
};

// Eye and target along two splines over a duration of real seconds.
class gfxSplineCameraManipulator : public gfxWeightedCameraManipulator
{
public:
    gfxSplineCameraManipulator() : gfxWeightedCameraManipulator(18) {}
    void Update(slCamera* camera, float frameTime, slCameraContext* context) override;

    // Splines through the points (fewer than three points give a spline without segments).
    void Start(const maVector3D* eyePoints, int32_t eyeCount, const maVector3D* targetPoints, int32_t targetCount,
               float duration, float startTime);
    // The splines deleted, duration and start time 0.
    void Reset();
    bool HasSplines() const { return m_eye != nullptr || m_target != nullptr; }
    float GetDuration() const { return m_duration; }
    float GetStartTime() const { return m_startTime; }

    // The spline at u: three cubics, s = u (n - 1) over n segments; (0, 0, 0) when missing or
    // without segments.
    static maVector3D Evaluate(const maNaturalSpline* spline, float u);

private:
    std::unique_ptr<maNaturalSpline> m_eye;
    std::unique_ptr<maNaturalSpline> m_target;
    float m_duration = 0.0f;
    float m_fieldOfView = gfxCamera_FiftyDegrees;
    float m_startTime = 0.0f;
};

// The battle (slot 20) and death (21) cameras: the look-to-target camera's view from the viewer
// at the subject, at 35 degrees.
class gfxSubjectViewerCameraManipulator : public gfxWeightedCameraManipulator
{
public:
    explicit gfxSubjectViewerCameraManipulator(int32_t slot) : gfxWeightedCameraManipulator(slot) {}
    void Update(slCamera* camera, float frameTime, slCameraContext* context) override;
    void SetSubject(int32_t entityId) { m_subject = entityId; }
    int32_t GetSubject() const { return m_subject; }
    void SetViewer(int32_t entityId) { m_viewer = entityId; }
    int32_t GetViewer() const { return m_viewer; }

private:
    int32_t m_subject = -1;
    int32_t m_viewer = -1;
};

class gfxBattleCameraManipulator : public gfxSubjectViewerCameraManipulator
{
public:
    gfxBattleCameraManipulator() : gfxSubjectViewerCameraManipulator(20) {}
};

class gfxDeathCameraManipulator : public gfxSubjectViewerCameraManipulator
{
public:
    gfxDeathCameraManipulator() : gfxSubjectViewerCameraManipulator(21) {}
};
