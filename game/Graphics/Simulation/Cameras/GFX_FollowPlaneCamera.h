#pragma once
// The chase camera of normal flight (blender slot 2): it follows one entity, normally the
// player's aircraft, with attribute sets picked by the plane's name and the camera style, and
// blends in a near-ground set by the height above the terrain.

#include <cstdint>
#include <string>
#include <vector>

#include "AI/Sequences/AI_AceKillEasedFloat.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "Graphics/Simulation/Cameras/GFX_CameraBlender.h"
#include "Graphics/Simulation/Cameras/GFX_CameraRecords.h"

class aiEntity;
struct aiFlightPhysicsRow;
class gfxSwarmActorPlaneProperties;
class cnCollisionModel;

// The mission's camera altitudes.
struct gfxNearGroundSettings
{
    float BlendCameraAltitudeHigh = 500.0f;
    float BlendCameraAltitudeLow = 50.0f;
    float HeightTestLookAheadTime = 2.5f;
    float MinBlendDuration = 5.0f;
};

// The camera hints the flight model gives for the player's aircraft (plane space); the values
// here are what any other entity, or a player without flight data, gets.
struct gfxFollowCameraHints
{
    maVector3D offset = maVector3D(0.0f, 3.0f, -20.0f);
    maVector3D lookAt = maVector3D(0.0f, 0.0f, 30.0f);
    float cameraRelativeWeight = 0.0f;
    float sideTarget = 0.0f;
    float sideRate = 0.0f;

    // The hints of the entity's flight data; false (and the values above) for anything but a
    // player's aircraft with its physics record.
    bool Read(const aiEntity* entity);
};

class gfxFollowPlaneCameraManipulator : public gfxWeightedCameraManipulator
{
public:
    explicit gfxFollowPlaneCameraManipulator(const aiEntity* entity = nullptr);

    void Activate() override;
    void Update(slCamera* camera, float frameTime, slCameraContext* context) override;
    bool UpdateWhenInactive() const override;

    // Stores the entity and looks its attribute sets up.
    void SetEntity(const aiEntity* entity);
    const aiEntity* GetEntity() const { return m_entity; }
    // Chooses the standard and near-ground sets; a missing collection or set is fatal.
    void LookUpAttributes();
    // The smoothed eye, target, up, lags, blends and ground test back to a new camera's, the
    // attribute sets kept (a mission start: a restart follows as a fresh load does).
    void ResetMotion();
    void SnapToPlayerPlane();
    // The orientation at the eye facing the look target with the camera up.
    maMatrix4x4 GetLookAtMatrix() const;
    // The camera frame the player's flight model keeps for its aircraft; false for any other
    // entity and while the player is dying.
    bool GetPlayerPlaneMatrix(maMatrix4x4* matrix) const;
    // The dynamic style (4): no position lag, offsets by the player's speed and side, the torpedo
    // view, the field of view by speed and zoom with the plane kept at its screen size. A snap
    // takes the up at once.
    void UpdateVerite(float frameTime, slCameraContext* context, bool snap);
    // The torpedo view's transition towards target (0 the normal offset, 1 the torpedo offset).
    void StartTorpedoTransition(float target, float duration);
    // Advances the transition and blends the offset towards the torpedo offset by its smoothed value.
    maVector3D GetTorpedoOffset(float frameTime, const maVector3D& offset, const maVector3D& torpedoOffset);
    const utlEasedFloat& GetTorpedoTransition() const { return m_torpedo; }
    float GetBankBlend() const { return m_bankBlend; }
    // The speed the torpedo view's bank blend compares the speed with: between the row's least and
    // greatest air speed (the default row's where they are 0) by the control value.
    static float ReferenceSpeed(const aiFlightPhysicsRow* row, float control);
    // The eye's distance behind the plane that keeps a plane of the size at the screen share it
    // had at the distance with the first field of view, under the second (degrees).
    static float KeepScreenSize(float distance, float size, float fromFov, float toFov);
    // Raises the camera (along the plane's up) while the plane hides the sight line from the eye
    // to its aim point or to the bomb crosshair, fading out as the plane nears the screen's bottom.
    void AvoidCrosshair(float frameTime, const slCameraContext& context);
    // One step of it from the two sight lines' clearances and the fade: the clearance moves
    // towards the smaller by at most 0.5 a second (never above 1); below 0.35 the height grows
    // with the shortfall (never above 4.5), else it sinks by 1.5 a second; then it is faded.
    void StepCrosshairAvoidance(float aimClearance, float crosshairClearance, float fade, float frameTime);
    // How closely the segment passes the model's hit-location boxes (where they will be after the
    // lead time), the bound when nothing comes nearer.
    static float SightLineClearance(const cnCollisionModel* model, const maVector3D& from, const maVector3D& to,
                                    float bound, float lead);
    float GetCrosshairClearance() const { return m_crosshairClearance; }
    float GetAvoidanceHeight() const { return m_avoidanceHeight; }
    // The professional controls: the followed entity is the player's aircraft and the profile's
    // flight controls are 2.
    bool IsProfessionalMode() const;
    // The professional mode's roll stabilisation: the up of the view from the eye along dir,
    // turned by the frame time towards the world's up (or down, when both the plane and the
    // camera are upside down) and, on steep views, towards the smoothed up.
    static maVector3D StabiliseRoll(const maVector3D& dir, const maVector3D& cameraUp, const maVector3D& smoothedUp,
                                    float planeUpY, float frameTime);

    // The near-ground weight's step; a negative frame time jumps to the target.
    void UpdateNearGroundBlend(float frameTime);
    // The same for a test point (the entity's position ahead by the look-ahead time).
    void UpdateNearGroundBlendAt(const maVector3D& point, float frameTime);
    // The standard and near-ground name lists for the plane name and camera style, most specific last.
    static void BuildNameLists(const char* planeName, int32_t style, std::vector<std::string>* standard,
                               std::vector<std::string>* nearGround);
    // The view looking back: mirrored through the plane's position along the view line, it looks
    // from the far side of the plane at the old eye.
    static gfxCameraLookAt MirrorLookBack(const gfxCameraLookAt& view, const maVector3D& planePosition);
    // The depth factor of the target offset for the entity's speed.
    static float DriftFactor(float speed, float minSpeed, float maxSpeed);

    const gfxFollowPlaneCameraManipulatorDB* GetStandardSet() const { return m_standard; }
    const gfxFollowPlaneCameraManipulatorDB* GetNearGroundSet() const { return m_nearGround; }
    void SetAttributeSets(const gfxFollowPlaneCameraManipulatorDB* standard, const gfxFollowPlaneCameraManipulatorDB* nearGround,
                          const gfxFollowPlaneCameraManipulatorDBCollection* collection = nullptr)
    {
        m_standard = standard;
        m_nearGround = nearGround;
        m_collection = collection;
    }
    void SetNearGroundSettings(const gfxNearGroundSettings* settings) { m_nearGroundSettings = settings; }
    float GetNearGroundWeight() const { return m_nearGroundWeight; }
    float GetNearGroundTarget() const { return m_nearGroundTarget; }
    float GetHeightAboveGround() const { return m_heightAboveGround; }
    const maVector3D& GetEyePosition() const { return m_eye; }
    const maVector3D& GetFocusPoint() const { return m_focus; }
    // The height the ground query answers for a point (a test may replace it).
    typedef float (*GroundHeightFunction)(const maVector3D& point, float margin);
    static void SetGroundHeightFunction(GroundHeightFunction function);
    // The name the attribute sets and cockpit offsets are found by ("" without an entity).
    static std::string PlaneName(const aiEntity* entity);
    static float GroundHeightNear(const maVector3D& point, float margin, twTerrainQueryHint* hint);
    // The Fov (degrees) of the standard set blended towards the near-ground set.
    float GetBlendedFov() const { return BlendedAttributes().Fov; }
    // The camera style (0 to 4) the attribute sets are chosen by.
    static void SetStyleOverride(int32_t style);
    // The flight controls the professional mode is tested with (-1: the profile's).
    static void SetFlightControlsOverride(int32_t controls);
    float GetSide() const { return m_side; }
    const maVector3D& GetCameraUp() const { return m_cameraUp; }
    const maVector3D& GetLookTarget() const { return m_lookTarget; }

private:
    maMatrix4x4 PlaneMatrix() const;
    // The standard set blended towards the near-ground set by the near-ground weight.
    gfxFollowPlaneCameraManipulatorDB BlendedAttributes() const;
    void UpdateStandard(float frameTime, slCameraContext* context);

    maVector3D m_focus = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D m_eye = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D m_smoothedTarget = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D m_smoothedUp = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D m_lookTarget = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D m_cameraUp = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D m_laggedForward = maVector3D(0.0f, 0.0f, 0.0f);
    const gfxFollowPlaneCameraManipulatorDBCollection* m_collection = nullptr;
    const gfxFollowPlaneCameraManipulatorDB* m_standard = nullptr;
    const gfxFollowPlaneCameraManipulatorDB* m_nearGround = nullptr;
    const aiEntity* m_entity = nullptr;
    float m_crosshairClearance = 1.0f;
    float m_avoidanceHeight = 0.0f;
    float m_bankBlend = 1.0f;
    utlEasedFloat m_torpedo;
    int32_t m_lastWeaponType = 0;
    // The followed plane's type record (torpedo view), looked up with the attribute sets.
    const gfxSwarmActorPlaneProperties* m_planeProperties = nullptr;
    const gfxNearGroundSettings* m_nearGroundSettings = nullptr;
    gfxNearGroundSettings m_missionSettings;
    float m_nearGroundWeight = 0.0f;
    float m_nearGroundTarget = 0.0f;
    float m_heightAboveGround = 3.4028235e38f;
    float m_side = 0.0f;
    // The last plane matrix, kept while the player has none (dying).
    maMatrix4x4 m_lastPlaneMatrix = maMatrix4x4_Identity;
    twTerrainQueryHint m_hint;
};
