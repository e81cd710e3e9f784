/*
 * Registers two tuning records with the object database and finds them by fixed path. Both finders
 * go through one typed lookup that turns every failure into a warning and null, so their
 * static_casts only see null or an object of the right type. The zoom finder also clears the
 * runtime words kept inside the database object.
 */
#include "AI/World/AI_EntitySettings.h"

#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_Registration.h"
#include "Tracing/CR_Log.h"

DB_REGISTER_CLASS(aiObjectiveCycling, dbNamedObject)
{
    DB_ATTRIBUTE(ListLifetime);
    DB_ATTRIBUTE(ObjectiveHoldTime);
    DB_ATTRIBUTE(TotalPrimary);
    DB_ATTRIBUTE(TotalSecondary);
    DB_ATTRIBUTE(TotalOther);
    DB_ATTRIBUTE(AngleWeight);
    DB_ATTRIBUTE(DistanceWeight);
    DB_ATTRIBUTE(PrimaryModifier);
    DB_ATTRIBUTE(SecondaryModifier);
    // Stored data lists the three area modifiers in this order.
    DB_ATTRIBUTE(GroundModifier);
    DB_ATTRIBUTE(SeaModifier);
    DB_ATTRIBUTE(AirModifier);
}

DB_REGISTER_CLASS(aiPlayerCameraZoom, dbNamedObject)
{
    DB_ATTRIBUTE(DefaultFovChangeFactor);
    DB_ATTRIBUTE(TransitionTime);
    DB_ATTRIBUTE(PressAndHold);
    DB_ATTRIBUTE(AttenuateSpeedFOVChange);
    DB_ATTRIBUTE(AttenuateHandyCam);
}

dbObjectType* aiObjectiveCycling::GetStaticObjectType()
{
    return dbClassTypeCache<aiObjectiveCycling>::Get();
}

dbObjectType* aiPlayerCameraZoom::GetStaticObjectType()
{
    return dbClassTypeCache<aiPlayerCameraZoom>::Get();
}

void aiPlayerCameraZoom::ResetRuntimeState()
{
    m_runtimeState[0] = 0;
    m_runtimeState[1] = 0;
}

dbNamedObject* aiSettings_FindRecord(const char* path, dbObjectType* type, const char* without)
{
    dbObjectManager* objects = dbObjectManager::GetInstance();
    dbNamedObject* object = objects != nullptr ? objects->FindObjectByPath(path) : nullptr;
    // Order matters: the object, the wanted type and the object's own type are each tested for
    // null before IsA uses them. A missing object manager also ends here, as a null object.
    if (object == nullptr || type == nullptr || object->GetObjectType() == nullptr ||
        !object->GetObjectType()->IsA(type))
    {
        // The last argument completes the sentence, so callers pass a clause such as "the player
        // camera does not zoom".
        crLog_Warning("aiSettings_FindRecord - no \"%s\"; %s\n", path, without);
        return nullptr;
    }
    return object;
}

aiObjectiveCycling* aiObjectiveCycling_Find()
{
    return static_cast<aiObjectiveCycling*>(aiSettings_FindRecord(
        "global/ai/ObjectiveCycling", aiObjectiveCycling::GetStaticObjectType(), "the player's objectives do not cycle"));
}

aiPlayerCameraZoom* aiPlayerCameraZoom_Find()
{
    aiPlayerCameraZoom* zoom = static_cast<aiPlayerCameraZoom*>(aiSettings_FindRecord(
        "global/camera/PlayerCameraZoom", aiPlayerCameraZoom::GetStaticObjectType(), "the player camera does not zoom"));
    // The words live in the database object and outlast any one user; without this reset, a new
    // user would start with the zoom state left by the previous one.
    if (zoom != nullptr)
        zoom->ResetRuntimeState();
    return zoom;
}
