#pragma once
// Tuning records that designers edit in the object database: the weights of the player's
// objective cycling ("global/ai/ObjectiveCycling") and the player camera's zoom behaviour
// ("global/camera/PlayerCameraZoom"). Users keep pointers to the database objects; a missing
// object leaves the pointer null and users treat that as absent.

#include <cstdint>

#include "Database/DB_NamedObject.h"

class dbObjectType;

class aiObjectiveCycling : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    aiObjectiveCycling() = default;
    ~aiObjectiveCycling() override {}

    float ListLifetime = 0.5f;
    float ObjectiveHoldTime = 1.0f;
    uint32_t TotalPrimary = 10;
    uint32_t TotalSecondary = 10;
    uint32_t TotalOther = 10;
    float AngleWeight = 1000.0f;
    float DistanceWeight = 1.0f;
    float PrimaryModifier = 0.5f;
    float SecondaryModifier = 0.75f;
    // The database record always gives these two; a record made in code weighs them neutrally.
    float AirModifier = 1.0f;
    float SeaModifier = 1.0f;
    float GroundModifier = 1.5f;
};

class aiPlayerCameraZoom : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    aiPlayerCameraZoom() = default;
    ~aiPlayerCameraZoom() override {}

    // Clears the runtime words (done when the player's aircraft takes the record).
    void ResetRuntimeState();

    float DefaultFovChangeFactor = 0.75f;
    float TransitionTime = 1.0f;
    bool PressAndHold = false;
    float AttenuateSpeedFOVChange = 1.0f;
    float AttenuateHandyCam = 1.0f;
    // Zoom state of the running game; not attributes, never stored.
    uint32_t m_runtimeState[2] = {0, 0};
};

// The named object at path when it is of the given type (or derived from it); otherwise null,
// with a warning naming the record and what the game does without it.
dbNamedObject* aiSettings_FindRecord(const char* path, dbObjectType* type, const char* without);

// "ObjectiveCycling" of "global/ai", or null when missing or of another type.
aiObjectiveCycling* aiObjectiveCycling_Find();
// "PlayerCameraZoom" of "global/camera" with its runtime words cleared, or null when missing
// or of another type.
aiPlayerCameraZoom* aiPlayerCameraZoom_Find();
