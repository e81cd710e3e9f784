#pragma once
// Cutscene sequence records: a sequence, its keyframes and track groups, and the three things a
// keyframe can point at (a Lua function body, a database method call, a camera change). The
// records only carry data; the cutscene manager and its players give them behaviour.

#include <cstdint>

#include "Database/DB_NamedObject.h"
#include "Database/DB_Vector.h"
#include "Maths/MA_Vector.h"
#include "String/CR_String.h"

enum csCameraType : int32_t
{
    csCameraType_Entity = 0,
    csCameraType_EntityOffset,
    csCameraType_Chunk,
    csCameraType_ChunkOffset,
    csCameraType_Locator,
    csCameraType_LocatorOffset,
    csCameraType_Vector,
    csCameraType_WorldPosition,
    csCameraType_Orbit,
    csCameraType_Spiral,
    csCameraType_None,
};

enum cameraTransitionType : int32_t
{
    cameraTransitionType_EaseIn = 0,
    cameraTransitionType_EaseInExtreme,
    cameraTransitionType_EaseOut,
    cameraTransitionType_EaseOutExtreme,
    cameraTransitionType_EaseInOut,
    cameraTransitionType_Linear,
    cameraTransitionType_None,
};

enum csKeyframeType : int32_t
{
    csKeyframeType_Normal = 0,
    csKeyframeType_Begin,
    csKeyframeType_End,
};

// One end of a camera shot.
class cameraDetails : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~cameraDetails() override {}

    int32_t eID = -1;
    maVector3D vector = maVector3D(0.0f, 0.0f, 0.0f);
    csCameraType cameraType = csCameraType_None;
    int32_t chunk = -1;
    int32_t locator = 0;
    float startingAngle = 0.0f;
    uint32_t clockwise = 0;
    float distance = 0.0f;
    float rotationsPerSecond = 0.0f;
    float rateOfSpiralPerSecond = 0.0f;
};

// A camera change keyframe's record.
class changeCamera : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~changeCamera() override {}

    // The position types that keep a change alive after it was applied.
    bool IsContinuous() const;

    cameraDetails position;
    cameraDetails target;
    float transtionTime = 0.0f;
    float duration = 0.0f;
    float appliedAt = 0.0f;  // runtime
    cameraTransitionType transitionType = cameraTransitionType_None;
};

// The body of a keyframe's generated Lua function.
class luaFunctions : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~luaFunctions() override {}

    crString LuaFunctions;
    crString functionName;  // runtime
};

// A database method call: "path.Method(arguments)".
class csMethodCall : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~csMethodCall() override {}

    crString MethodCall;
};

class csSeqKeyframe : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    csSeqKeyframe() = default;
    csSeqKeyframe(const csSeqKeyframe&) = default;
    csSeqKeyframe& operator=(const csSeqKeyframe&) = default;
    ~csSeqKeyframe() override {}

    dbNamedObject* sectionObject = nullptr;
    crString sectionType;
    crString sectionName;
    float startTime = -1.0f;
    float endTime = -1.0f;
    uint32_t keyframeNum = 0;
    crString track;
    bool oneShot = true;
    crString sectionId;
    csKeyframeType keyframeType = csKeyframeType_Normal;
    dbVector<crString> arguments;
};

class csSequenceTrackManager : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    csSequenceTrackManager() = default;
    csSequenceTrackManager(const csSequenceTrackManager&) = default;
    csSequenceTrackManager& operator=(const csSequenceTrackManager&) = default;
    ~csSequenceTrackManager() override {}

    dbVector<crString> arguments;
    crString parentTrack;
    dbVector<crString> childTracks;
    crString parentTrackType;
    crString parentTrackName;
};

// One cutscene sequence (a plain structure; the database wraps it).
struct sequenceData
{
    static constexpr int32_t kMaxKeyframes = 256;
    static constexpr size_t kNameSize = 96;

    // The parent track of a track: the group whose parent is the name or lists it as a child.
    crString GetParentTrack(const char* trackName) const;
    bool IsParentTrack(const char* name) const;

    dbVector<crString> Arguments;
    dbVector<csSeqKeyframe> Keyframes;
    dbVector<csSequenceTrackManager> TrackList;
    crString SequenceType;
    crString SequenceTypeArguments;
    crString Level;
    crString Version = crString("1.0");
    float SkipToTime = -1.0f;
    dbVector<crString> LineArguments;
    char sequenceName[kNameSize] = {};  // runtime
    float totalDuration = 0.0f;          // runtime
    crString FakePlayerName;
    dbVector<int32_t> cutsceneOnlyEntities;  // runtime
    dbVector<int32_t> suppressedEntities;    // runtime
    const csSeqKeyframe* beginKeyframe = nullptr;  // runtime
    const csSeqKeyframe* endKeyframe = nullptr;    // runtime
    maVector3D CameraStartPosition = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D CameraTargetPosition = maVector3D(0.0f, 0.0f, 0.0f);
};

// Records the runtime does not read; registered so that databases holding them load.
class csKeyframe : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~csKeyframe() override {}

    crString luaFunctionsText;
    float time = -1.0f;
    float endTime = -1.0f;
    uint32_t track = 0;
    uint32_t keyframeNum = 0;
    bool oneShot = true;
    crString functionName;  // runtime
    changeCamera* changeCameraRecord = nullptr;
};

class splineData : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~splineData() override {}

    maVector3D position = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D control1 = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D control2 = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D up = maVector3D(0.0f, 0.0f, 0.0f);
};

class splineManagerData : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~splineManagerData() override {}

    dbVector<splineData> splinePoints;
    crString splineName;
};

// The sequence a database object holds (its wrapper's data), null for any other object.
sequenceData* sequenceData_FromObject(dbNamedObject* object);
// The object type of sequenceData.
dbObjectType* sequenceData_GetObjectType();
