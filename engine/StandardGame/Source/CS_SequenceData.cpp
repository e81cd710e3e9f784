/*
 * Describes the cutscene records to the database, so that objects it loads carry their fields
 * under these attribute names and their enum values under these strings. Each class also gets a
 * cached type object, which the virtual GetObjectType in the header returns. A sequence is a plain
 * structure held in a wrapper object, so callers reach it through sequenceData_FromObject. The
 * remaining functions are read-only queries on loaded records.
 */
#include "StandardGame/CS_SequenceData.h"

#include "Database/DB_Registration.h"

DB_REGISTER_CLASS(cameraDetails, dbNamedObject)
{
    DB_ATTRIBUTE(eID);
    DB_ATTRIBUTE(vector);
    DB_ATTRIBUTE(cameraType);
    DB_ATTRIBUTE(chunk);
    DB_ATTRIBUTE(locator);
    DB_ATTRIBUTE(startingAngle);
    DB_ATTRIBUTE(clockwise);
    DB_ATTRIBUTE(distance);
    DB_ATTRIBUTE(rotationsPerSecond);
    DB_ATTRIBUTE(rateOfSpiralPerSecond);
}

// Two attributes are stored under other names than their members: "luaFunctions" fills
// luaFunctionsText and "changeCamera" fills changeCameraRecord. Both attribute names are also
// class names here. functionName is set at runtime and is not registered.
DB_REGISTER_CLASS(csKeyframe, dbNamedObject)
{
    DB_ATTRIBUTE_AS("luaFunctions", luaFunctionsText);
    DB_ATTRIBUTE(time);
    DB_ATTRIBUTE(endTime);
    DB_ATTRIBUTE(track);
    DB_ATTRIBUTE(keyframeNum);
    DB_ATTRIBUTE(oneShot);
    DB_ATTRIBUTE_AS("changeCamera", changeCameraRecord);
}

DB_REGISTER_CLASS(csSeqKeyframe, dbNamedObject)
{
    DB_ATTRIBUTE(sectionObject);
    DB_ATTRIBUTE(sectionType);
    DB_ATTRIBUTE(sectionName);
    DB_ATTRIBUTE(startTime);
    DB_ATTRIBUTE(endTime);
    DB_ATTRIBUTE(keyframeNum);
    DB_ATTRIBUTE(track);
    DB_ATTRIBUTE(oneShot);
    DB_ATTRIBUTE(sectionId);
    DB_ATTRIBUTE(keyframeType);
    DB_ATTRIBUTE(arguments);
}

// appliedAt is left out because it is runtime state, not part of the stored record.
DB_REGISTER_CLASS(changeCamera, dbNamedObject)
{
    DB_ATTRIBUTE(position);
    DB_ATTRIBUTE(target);
    DB_ATTRIBUTE(transtionTime);
    DB_ATTRIBUTE(duration);
    DB_ATTRIBUTE(transitionType);
}

DB_REGISTER_CLASS(csSequenceTrackManager, dbNamedObject)
{
    DB_ATTRIBUTE(arguments);
    DB_ATTRIBUTE(parentTrack);
    DB_ATTRIBUTE(childTracks);
    DB_ATTRIBUTE(parentTrackType);
    DB_ATTRIBUTE(parentTrackName);
}

// Registered as a structure because it does not derive from dbNamedObject. The members marked
// runtime in the header, such as totalDuration and beginKeyframe, are not attributes.
DB_REGISTER_STRUCT(sequenceData)
{
    DB_ATTRIBUTE(Arguments);
    DB_ATTRIBUTE(FakePlayerName);
    DB_ATTRIBUTE(Keyframes);
    DB_ATTRIBUTE(Level);
    DB_ATTRIBUTE(LineArguments);
    DB_ATTRIBUTE(SequenceType);
    DB_ATTRIBUTE(SequenceTypeArguments);
    DB_ATTRIBUTE(SkipToTime);
    DB_ATTRIBUTE(TrackList);
    DB_ATTRIBUTE(Version);
    DB_ATTRIBUTE(CameraStartPosition);
    DB_ATTRIBUTE(CameraTargetPosition);
}

DB_REGISTER_CLASS(luaFunctions, dbNamedObject)
{
    DB_ATTRIBUTE(LuaFunctions);
}

DB_REGISTER_CLASS(csMethodCall, dbNamedObject)
{
    DB_ATTRIBUTE(MethodCall);
}

DB_REGISTER_CLASS(splineData, dbNamedObject)
{
    DB_ATTRIBUTE(position);
    DB_ATTRIBUTE(control1);
    DB_ATTRIBUTE(control2);
    DB_ATTRIBUTE(up);
}

DB_REGISTER_CLASS(splineManagerData, dbNamedObject)
{
    DB_ATTRIBUTE(splinePoints);
    DB_ATTRIBUTE(splineName);
}

// The strings stand in the order of the enumerators, which count up from 0: "Entity" is 0, "Orbit"
// 8 and "None" 10. Insert a new value at the same place in both lists, or later names shift onto
// the wrong value.
DB_REGISTER_ENUM(csCameraType, "Entity", "EntityOffset", "Chunk", "ChunkOffset", "Locator", "LocatorOffset", "Vector",
                 "WorldPosition", "Orbit", "Spiral", "None");
DB_REGISTER_ENUM(cameraTransitionType, "EaseIn", "EaseInExtreme", "EaseOut", "EaseOutExtreme", "EaseInOut", "Linear",
                 "None");
DB_REGISTER_ENUM(csKeyframeType, "Normal", "Begin", "End");

dbObjectType* cameraDetails::GetStaticObjectType() { return dbClassTypeCache<cameraDetails>::Get(); }
dbObjectType* changeCamera::GetStaticObjectType() { return dbClassTypeCache<changeCamera>::Get(); }
dbObjectType* luaFunctions::GetStaticObjectType() { return dbClassTypeCache<luaFunctions>::Get(); }
dbObjectType* csMethodCall::GetStaticObjectType() { return dbClassTypeCache<csMethodCall>::Get(); }
dbObjectType* csSeqKeyframe::GetStaticObjectType() { return dbClassTypeCache<csSeqKeyframe>::Get(); }
dbObjectType* csSequenceTrackManager::GetStaticObjectType() { return dbClassTypeCache<csSequenceTrackManager>::Get(); }
dbObjectType* csKeyframe::GetStaticObjectType() { return dbClassTypeCache<csKeyframe>::Get(); }
dbObjectType* splineData::GetStaticObjectType() { return dbClassTypeCache<splineData>::Get(); }
dbObjectType* splineManagerData::GetStaticObjectType() { return dbClassTypeCache<splineManagerData>::Get(); }

dbObjectType* sequenceData_GetObjectType() { return dbClassTypeCache<sequenceData>::Get(); }

// Accepts exactly the sequenceData type, compared by pointer. The comparison must come before the
// cast, since static_cast checks nothing at runtime. The result points into the object's data, so
// the caller does not own it.
sequenceData* sequenceData_FromObject(dbNamedObject* object)
{
    if (object == nullptr)
        return nullptr;
    const dbObjectType* type = object->GetObjectType();
    if (type == nullptr || type != sequenceData_GetObjectType())
        return nullptr;
    return static_cast<sequenceData*>(object->GetData());
}

// Only the type of position decides; target is not looked at. An Orbit position gives true, while
// a Vector position with a Locator target gives false.
bool changeCamera::IsContinuous() const
{
    switch (position.cameraType)
    {
    case csCameraType_Locator:
    case csCameraType_LocatorOffset:
    case csCameraType_Orbit:
    case csCameraType_Spiral:
        return true;
    default:
        return false;
    }
}

// Groups are searched in list order and the first match wins, with a group's parent tested before
// its children. For a group with parent "A" and children "B" and "C", both "A" and "C" give "A". A
// name found nowhere gives an empty string, and a null name is looked up as an empty one.
crString sequenceData::GetParentTrack(const char* trackName) const
{
    const char* name = trackName != nullptr ? trackName : "";
    for (const csSequenceTrackManager& group : TrackList)
    {
        if (group.parentTrack == name)
            return group.parentTrack;
        for (const crString& child : group.childTracks)
            if (child == name)
                return group.parentTrack;
    }
    return crString();
}

// Unlike GetParentTrack, a name that is listed only as a child gives false.
bool sequenceData::IsParentTrack(const char* name) const
{
    const char* text = name != nullptr ? name : "";
    for (const csSequenceTrackManager& group : TrackList)
        if (group.parentTrack == text)
            return true;
    return false;
}
