/*
 * Describes the camera records to the object database and finds them by path. The registration
 * blocks list the fields the database knows, and the look-ups at the end share one helper that
 * checks an object's type before it is cast. Records derived from dbNamedObject are returned as
 * the object itself, plain structs as the data inside it. Follow-camera sets come from a
 * collection that is searched by name, and one set can be blended towards another. Look-ups can
 * return null, which callers have to handle.
 */
#include "Graphics/Simulation/Cameras/GFX_CameraRecords.h"

#include <string>
#include <strings.h>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_Registration.h"
#include "Tracing/CR_Log.h"

DB_REGISTER_CLASS(gfxCameraGlobals, dbNamedObject)
{
    DB_ATTRIBUTE(TerrainCollisionBufferDistance);
}

// Six attributes of gfxHandyCamMode are of this type, so a change to these two fields reaches all
// of its ranges.
DB_REGISTER_CLASS(gfxParamRange, dbNamedObject)
{
    DB_ATTRIBUTE(Min);
    DB_ATTRIBUTE(Max);
}

DB_REGISTER_CLASS(gfxHandyCamMode, dbNamedObject)
{
    DB_ATTRIBUTE(TranslationalComponents);
    DB_ATTRIBUTE(RotationalComponents);
    DB_ATTRIBUTE(Strength);
    DB_ATTRIBUTE(CameraChangeMagnifier);
    DB_ATTRIBUTE(RotationalAmplitude);
    DB_ATTRIBUTE(RotationalTimeOut);
    DB_ATTRIBUTE(RotationalTimeBack);
    DB_ATTRIBUTE(TranslationalAmplitude);
    DB_ATTRIBUTE(TranslationalTimeOut);
    DB_ATTRIBUTE(TranslationalTimeBack);
    DB_ATTRIBUTE(DisableDuringCombat);
    DB_ATTRIBUTE(RampDownForCombatDuration);
    DB_ATTRIBUTE(RampUpAfterCombatDelay);
    DB_ATTRIBUTE(RampUpAfterCombatDuration);
}

DB_REGISTER_CLASS(gfxCockpitOffset, dbNamedObject)
{
    DB_ATTRIBUTE(Offset);
    DB_ATTRIBUTE(FOV);
    DB_ATTRIBUTE(NearPlane);
    DB_ATTRIBUTE(Pitch);
}

DB_REGISTER_CLASS(gfxLookToTargetAttributes, dbNamedObject)
{
    DB_ATTRIBUTE(LookToTargetButtonPressTime);
    DB_ATTRIBUTE(LookToTargetCameraTransitionTime);
    DB_ATTRIBUTE(PlayerScreenSpaceFraction);
    DB_ATTRIBUTE(VerticalOffset);
}

DB_REGISTER_CLASS(gfxFreeLookParameters, dbNamedObject)
{
    DB_ATTRIBUTE(MaxDistance);
    DB_ATTRIBUTE(MaxDistanceNearGround);
    DB_ATTRIBUTE(RotationRate);
    DB_ATTRIBUTE(PitchRate);
    DB_ATTRIBUTE(MaxAngle);
    DB_ATTRIBUTE(ZoomRate);
}

// A plain struct without a dbNamedObject base or a GetStaticObjectType, hence the separate macro
// and the look-up through gfxCameraRecords_FindStruct.
DB_REGISTER_STRUCT(gfxBombingCameraAttributes)
{
    DB_ATTRIBUTE(Fov);
    DB_ATTRIBUTE(Pivot);
    DB_ATTRIBUTE(Offset);
}

// GunElevation is not listed, so it keeps its default of 2.0 in every set that nothing else writes
// to.
DB_REGISTER_STRUCT(gfxOldFollowPlaneCameraParameters)
{
    DB_ATTRIBUTE(TargetLag);
    DB_ATTRIBUTE(Offset);
    DB_ATTRIBUTE(BankingPanDistance);
    DB_ATTRIBUTE(TargetOffset);
    DB_ATTRIBUTE(PositionLag);
    DB_ATTRIBUTE(MinDriftSpeed);
    DB_ATTRIBUTE(MaxDriftSpeed);
    DB_ATTRIBUTE(HeightOffset);
}

DB_REGISTER_CLASS(gfxFollowPlaneCameraManipulatorDB, dbNamedObject)
{
    DB_ATTRIBUTE(OLD);
    DB_ATTRIBUTE(Name);
    DB_ATTRIBUTE(Fov);
    DB_ATTRIBUTE(RollLag);
    DB_ATTRIBUTE(ScaleOffset);
    DB_ATTRIBUTE(OffsetZAtMinSpeed);
    DB_ATTRIBUTE(OffsetZAtMaxSpeed);
    DB_ATTRIBUTE(OffsetStiffness);
    DB_ATTRIBUTE(VeriteOffset);
    DB_ATTRIBUTE(VertiteChangeSideSensitivity);
    DB_ATTRIBUTE(ZoomFovChangeFactor);
}

// The order of CameraAttributes matters when two sets share a name, because FindAttributes returns
// the first match.
DB_REGISTER_STRUCT(gfxFollowPlaneCameraManipulatorDBCollection)
{
    DB_ATTRIBUTE(CameraAttributes);
    DB_ATTRIBUTE(ProControlsAdditionalRollLag);
    DB_ATTRIBUTE(TorpedoBankOffsetBlendSpeed);
}

// This type serves two sides of the same check: the virtual GetObjectType reports it for an
// object, and gfxCameraRecords_FindClass passes it on as the type wanted. The functions below do
// the same for their classes.
dbObjectType* gfxCameraGlobals::GetStaticObjectType()
{
    return dbClassTypeCache<gfxCameraGlobals>::Get();
}
dbObjectType* gfxParamRange::GetStaticObjectType()
{
    return dbClassTypeCache<gfxParamRange>::Get();
}
dbObjectType* gfxHandyCamMode::GetStaticObjectType()
{
    return dbClassTypeCache<gfxHandyCamMode>::Get();
}
dbObjectType* gfxCockpitOffset::GetStaticObjectType()
{
    return dbClassTypeCache<gfxCockpitOffset>::Get();
}
dbObjectType* gfxLookToTargetAttributes::GetStaticObjectType()
{
    return dbClassTypeCache<gfxLookToTargetAttributes>::Get();
}
dbObjectType* gfxFreeLookParameters::GetStaticObjectType()
{
    return dbClassTypeCache<gfxFreeLookParameters>::Get();
}
dbObjectType* gfxFollowPlaneCameraManipulatorDB::GetStaticObjectType()
{
    return dbClassTypeCache<gfxFollowPlaneCameraManipulatorDB>::Get();
}

// The object's own name and the Name field are separate. FindAttributes compares the field, so a
// set whose Name was never changed is found as "default" in any case.
gfxFollowPlaneCameraManipulatorDB::gfxFollowPlaneCameraManipulatorDB()
    : dbNamedObject("FollowPlaneCameraProperties"), Name("Default")
{
}

namespace
{
// The weight is not clamped: 0 gives a, 1 gives b, and values outside that range run past the
// ends.
float gfxCameraRecords_Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

// Overwrites its first argument; the new vector is complete before it is assigned, so no component
// is mixed from an already changed one.
void gfxCameraRecords_Lerp3(maVector3D& a, const maVector3D& b, float t)
{
    a = maVector3D(gfxCameraRecords_Lerp(a.x, b.x, t), gfxCameraRecords_Lerp(a.y, b.y, t),
                   gfxCameraRecords_Lerp(a.z, b.z, t));
}

void gfxCameraRecords_Lerp2(maVector2D& a, const maVector2D& b, float t)
{
    a = maVector2D(gfxCameraRecords_Lerp(a.x, b.x, t), gfxCameraRecords_Lerp(a.y, b.y, t));
}
} // namespace

// Changes this set in place, so calls compound: two calls with t = 0.5 go 75% of the way. A Fov of
// 50 blended towards 38 with t = 0.25 becomes 47. FindAttributes returns const sets, so copy one
// first and blend the copy. A new field that should blend needs its own line here.
void gfxFollowPlaneCameraManipulatorDB::Blend(const gfxFollowPlaneCameraManipulatorDB& other, float t)
{
    gfxOldFollowPlaneCameraParameters& a = OLD;
    const gfxOldFollowPlaneCameraParameters& b = other.OLD;
    a.TargetLag = gfxCameraRecords_Lerp(a.TargetLag, b.TargetLag, t);
    a.Offset = gfxCameraRecords_Lerp(a.Offset, b.Offset, t);
    a.BankingPanDistance = gfxCameraRecords_Lerp(a.BankingPanDistance, b.BankingPanDistance, t);
    // Blended although it is not a registered attribute, so a value set in code carries over.
    a.GunElevation = gfxCameraRecords_Lerp(a.GunElevation, b.GunElevation, t);
    gfxCameraRecords_Lerp3(a.TargetOffset, b.TargetOffset, t);
    gfxCameraRecords_Lerp3(a.PositionLag, b.PositionLag, t);
    a.MinDriftSpeed = gfxCameraRecords_Lerp(a.MinDriftSpeed, b.MinDriftSpeed, t);
    a.MaxDriftSpeed = gfxCameraRecords_Lerp(a.MaxDriftSpeed, b.MaxDriftSpeed, t);
    a.HeightOffset = gfxCameraRecords_Lerp(a.HeightOffset, b.HeightOffset, t);
    Fov = gfxCameraRecords_Lerp(Fov, other.Fov, t);
    RollLag = gfxCameraRecords_Lerp(RollLag, other.RollLag, t);
    gfxCameraRecords_Lerp2(ScaleOffset, other.ScaleOffset, t);
    OffsetZAtMinSpeed = gfxCameraRecords_Lerp(OffsetZAtMinSpeed, other.OffsetZAtMinSpeed, t);
    OffsetZAtMaxSpeed = gfxCameraRecords_Lerp(OffsetZAtMaxSpeed, other.OffsetZAtMaxSpeed, t);
    gfxCameraRecords_Lerp2(OffsetStiffness, other.OffsetStiffness, t);
    VeriteOffset = gfxCameraRecords_Lerp(VeriteOffset, other.VeriteOffset, t);
    VertiteChangeSideSensitivity = gfxCameraRecords_Lerp(VertiteChangeSideSensitivity, other.VertiteChangeSideSensitivity, t);
}

// Later names take priority: for {"Default", "Bomber"} all sets are tried against "Bomber" before
// any is tried against "Default". A count of zero gives null. The result points into
// CameraAttributes, so it must not be kept across a change to that vector.
const gfxFollowPlaneCameraManipulatorDB* gfxFollowPlaneCameraManipulatorDBCollection::FindAttributes(
    const char* const* names, int32_t count) const
{
    for (int32_t i = count - 1; i >= 0; --i)
    {
        // Callers may leave a slot of the list null; strcasecmp must not be given a null pointer.
        if (names[i] == nullptr)
            continue;
        for (const gfxFollowPlaneCameraManipulatorDB& set : CameraAttributes)
            if (strcasecmp(set.Name.c_str(), names[i]) == 0)
                return &set;
    }
    return nullptr;
}

namespace
{
// The object at the path when it has the type (or a type derived from it).
dbNamedObject* gfxCameraRecords_Find(const char* path, dbObjectType* type)
{
    dbObjectManager* objects = dbObjectManager::GetInstance();
    if (objects == nullptr || type == nullptr)
        return nullptr;
    dbNamedObject* object = objects->FindObjectByPath(path);
    // This check is what makes the static casts in the two templates below valid; without it, a
    // record of another class at the path would be read with the wrong layout.
    if (object == nullptr || object->GetObjectType() == nullptr || !object->GetObjectType()->IsA(type))
        return nullptr;
    return object;
}

// For record classes derived from dbNamedObject, where the object found is itself the record. A
// null result passes through the cast unchanged.
template <class T>
T* gfxCameraRecords_FindClass(const char* path)
{
    return static_cast<T*>(gfxCameraRecords_Find(path, T::GetStaticObjectType()));
}

// For plain structs: the object found is only a holder, and the record is the data it carries. The
// type comes straight from the cache, as these structs have no GetStaticObjectType.
template <class T>
T* gfxCameraRecords_FindStruct(const char* path)
{
    dbNamedObject* object = gfxCameraRecords_Find(path, dbClassTypeCache<T>::Get());
    return object != nullptr ? static_cast<T*>(object->GetData()) : nullptr;
}
} // namespace

gfxCameraGlobals* gfxCameraRecords_FindGlobals()
{
    return gfxCameraRecords_FindClass<gfxCameraGlobals>("global/camera/globals");
}

gfxFreeLookParameters* gfxCameraRecords_FindFreeLook()
{
    return gfxCameraRecords_FindClass<gfxFreeLookParameters>("global/camera/FreeLook");
}

gfxLookToTargetAttributes* gfxCameraRecords_FindLookToTarget()
{
    return gfxCameraRecords_FindClass<gfxLookToTargetAttributes>("global/camera/LookToTarget");
}

// BombingCamera is registered as a struct, so the class look-up would not compile for it.
gfxBombingCameraAttributes* gfxCameraRecords_FindBombingCamera()
{
    return gfxCameraRecords_FindStruct<gfxBombingCameraAttributes>("global/camera/BombingCamera");
}

gfxFollowPlaneCameraManipulatorDBCollection* gfxCameraRecords_FindFollowCameras()
{
    return gfxCameraRecords_FindStruct<gfxFollowPlaneCameraManipulatorDBCollection>(
        "global/camera/FollowCamerasCollection");
}

gfxCockpitOffset* gfxCameraRecords_FindCockpitOffset(const char* cockpit, const char* planeName)
{
    // A null cockpit is replaced first, since appending a null pointer to a std::string is
    // undefined.
    const std::string path = std::string("global/camera/cockpitoffsets/") + (cockpit != nullptr ? cockpit : "");
    if (gfxCockpitOffset* offset = gfxCameraRecords_FindClass<gfxCockpitOffset>(path.c_str()))
        return offset;
    // The plane name only serves this message; the cockpit name alone selects the record. An
    // object of the wrong type also ends up here.
    crLog_Warning("Failed to find cockpit offsets for %s, using defaults", planeName != nullptr ? planeName : "");
    // This second look-up can fail as well, so the result may still be null.
    return gfxCameraRecords_FindClass<gfxCockpitOffset>("global/camera/cockpitoffsets/default");
}
