#pragma once
// The camera records of "global/camera": what designers tune about the cameras. Angles are in
// degrees, times in seconds, distances in world units.

#include <cstdint>

#include "Database/DB_NamedObject.h"
#include "Database/DB_Vector.h"
#include "Maths/MA_Vector.h"

class dbObjectType;

// "global/camera/globals".
class gfxCameraGlobals : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    // Least height of the camera above the ground.
    float TerrainCollisionBufferDistance = 1.25f;
};

// A range embedded in other records.
class gfxParamRange : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    gfxParamRange() = default;
    gfxParamRange(float min, float max) : Min(min), Max(max) {}

    float Min = 0.01f;
    float Max = 1.0f;
};

// One hand-held camera mode of "global/camera/handycammodes".
class gfxHandyCamMode : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    static constexpr uint32_t MaxComponents = 12;

    uint32_t TranslationalComponents = 0;
    uint32_t RotationalComponents = 0;
    float Strength = 1.0f;
    float CameraChangeMagnifier = 0.0f;
    gfxParamRange RotationalAmplitude{0.001f, 0.015f}; // radians
    gfxParamRange RotationalTimeOut{0.5f, 1.25f};
    gfxParamRange RotationalTimeBack{0.4f, 0.75f};
    gfxParamRange TranslationalAmplitude{0.001f, 0.05f};
    gfxParamRange TranslationalTimeOut{0.5f, 1.5f};
    gfxParamRange TranslationalTimeBack{0.5f, 1.5f};
    bool DisableDuringCombat = false;
    float RampDownForCombatDuration = 2.0f;
    float RampUpAfterCombatDelay = 3.5f;
    float RampUpAfterCombatDuration = 4.0f;
};

// One cockpit of "global/camera/cockpitoffsets/".
class gfxCockpitOffset : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    maVector3D Offset = maVector3D(0.0f, 0.0f, 0.0f);
    float FOV = 45.0f;
    float NearPlane = 1.0f;
    float Pitch = 1.0f;
};

// "global/camera/LookToTarget".
class gfxLookToTargetAttributes : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    float LookToTargetButtonPressTime = 1.35f;
    float LookToTargetCameraTransitionTime = 1.4f;
    float PlayerScreenSpaceFraction = 1.45f;
    float VerticalOffset = 3.0f;
};

// "global/camera/FreeLook".
class gfxFreeLookParameters : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    float MaxDistance = 50.0f;
    float MaxDistanceNearGround = 10.0f;
    float RotationRate = 45.0f;
    float PitchRate = 45.0f;
    float MaxAngle = 60.0f;
    float ZoomRate = 100.0f;
};

// The data of "global/camera/BombingCamera".
struct gfxBombingCameraAttributes
{
    float Fov = 38.0f;
    float Pivot = 9.6f;
    float Offset = 19.6f;
};

// The OLD block of every follow-camera attribute set.
struct gfxOldFollowPlaneCameraParameters
{
    float TargetLag = 0.8f;
    float Offset = 1.0f;
    float BankingPanDistance = 4.0f;
    // Not read from the records.
    float GunElevation = 2.0f;
    maVector3D TargetOffset = maVector3D(0.0f, 0.0f, 400.0f);
    maVector3D PositionLag = maVector3D(0.6f, 1.2f, 0.6f);
    float MinDriftSpeed = 160.0f;
    float MaxDriftSpeed = 1500.0f;
    float HeightOffset = 0.2f;
};

// One attribute set of the follow-plane camera.
class gfxFollowPlaneCameraManipulatorDB : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    gfxFollowPlaneCameraManipulatorDB();
    gfxFollowPlaneCameraManipulatorDB(const gfxFollowPlaneCameraManipulatorDB& other) = default;
    gfxFollowPlaneCameraManipulatorDB& operator=(const gfxFollowPlaneCameraManipulatorDB& other) = default;

    // Moves every blended field towards the other set's by t; Name and ZoomFovChangeFactor stay.
    void Blend(const gfxFollowPlaneCameraManipulatorDB& other, float t);

    gfxOldFollowPlaneCameraParameters OLD;
    crString Name;
    float Fov = 50.0f;
    float RollLag = 0.04f;
    maVector2D ScaleOffset = maVector2D(1.0f, 1.0f);
    float OffsetZAtMinSpeed = 12.0f;
    float OffsetZAtMaxSpeed = 22.0f;
    maVector2D OffsetStiffness = maVector2D(0.0f, 0.0f);
    float VeriteOffset = 3.5f;
    float VertiteChangeSideSensitivity = 2.5f;
    float ZoomFovChangeFactor = -1.0f;
};

// The data of "global/camera/FollowCamerasCollection".
struct gfxFollowPlaneCameraManipulatorDBCollection
{
    // The set named by the last name of the list (case ignored), else the one before, and so
    // on; null when none matches.
    const gfxFollowPlaneCameraManipulatorDB* FindAttributes(const char* const* names, int32_t count) const;

    dbVector<gfxFollowPlaneCameraManipulatorDB> CameraAttributes;
    float ProControlsAdditionalRollLag = 1.0f;
    float TorpedoBankOffsetBlendSpeed = 1.0f;
};

// Look-ups. Paths below "global/camera"; an object of another type counts as missing.
gfxCameraGlobals* gfxCameraRecords_FindGlobals();
gfxFreeLookParameters* gfxCameraRecords_FindFreeLook();
gfxLookToTargetAttributes* gfxCameraRecords_FindLookToTarget();
gfxBombingCameraAttributes* gfxCameraRecords_FindBombingCamera();
gfxFollowPlaneCameraManipulatorDBCollection* gfxCameraRecords_FindFollowCameras();
// The cockpit's offsets, else (with a warning naming the plane) "default"; null without either.
gfxCockpitOffset* gfxCameraRecords_FindCockpitOffset(const char* cockpit, const char* planeName);
