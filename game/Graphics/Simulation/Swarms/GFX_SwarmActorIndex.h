#pragma once
// The actor index of a level: per actor type, the named actor types with their instance
// counts. Missions carry one in their database; placements name an actor by its position in
// the list of its type.

#include <cstdint>

#include "Database/DB_NamedObject.h"
#include "Database/DB_Vector.h"
#include "Maths/MA_Vector.h"
#include "String/CR_String.h"

class dbFolder;
class mePlanePack;
class soVehicleType;

enum gfxSwarmActorType : int32_t
{
    gfxSwarmActorType_Plane = 0,
    gfxSwarmActorType_Vehicle,
    gfxSwarmActorType_Building,
    gfxSwarmActorType_Train,
    gfxSwarmActorType_LittlePerson,
    gfxSwarmActorType_Spotlight,
    gfxSwarmActorType_Ship,
    gfxSwarmActorType_Landmark,
    gfxSwarmActorType_None,
    gfxSwarmActorType_Count = gfxSwarmActorType_None,
};

// The value name of a type ("None" outside 0..7).
const char* gfxSwarmActorType_GetName(int32_t type);

// A vehicle type's death explosion.
enum gfxVehicleDeathEffect : int32_t
{
    gfxVehicleDeathEffect_Default = 0,
    gfxVehicleDeathEffect_Balloon,
    gfxVehicleDeathEffect_SeaMine,
    gfxVehicleDeathEffect_Large,
};

// The properties record of an actor type ("global/swarms/<Type>s/<name>"). The rendering and
// physics of each kind add their own fields; until then a record only has to exist.
class gfxSwarmActorProperties : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    // A vehicle with weapon points (weapon names under "global/weapons") is a flak gun.
    dbVector<crString> WeaponPoints;

    // Until the ship and vehicle models and their own type records come: a vehicle's death
    // explosion and whether it leaves a burning tank; a ship's model size, its death effect
    // (an effect name) and its model's smokestack (kind 0) and wake (kind 1) points.
    gfxVehicleDeathEffect DeathEffect = gfxVehicleDeathEffect_Default;
    bool IsTank = false;
    float Size = 0.0f;
    crString DyingEffectName;
    dbVector<maVector3D> SmokeStackPoints;
    dbVector<maVector3D> WakePoints;
    // A vehicle's sounds (its engine loop and hits), until the vehicle properties record comes.
    soVehicleType* AudioProperties = nullptr;
};

class gfxSwarmActor : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    gfxSwarmActor();

    crString name;
    int32_t maxInstances = 1;
    // Found by ResolveActorProperties; not stored.
    dbNamedObject* properties = nullptr;
    gfxSwarmActorType actorType = gfxSwarmActorType_None;
    uint32_t id = 0;
};

class gfxSwarmActorList : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    // The actor of that name (case ignored), or null.
    gfxSwarmActor* FindActorByName(const char* name);

    dbVector<gfxSwarmActor> actors;
    gfxSwarmActorType actorType = gfxSwarmActorType_None;
};

class gfxSwarmActorIndex : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    // Eight lists, actor types 0 to 7 in order.
    gfxSwarmActorIndex();

    // The list of that type; logs and answers null when no list has it.
    gfxSwarmActorList* GetActorList(int32_t actorType);
    int32_t GetActorCount(int32_t actorType);
    // The actor at a position of a type's list, or null.
    gfxSwarmActor* GetActor(int32_t actorType, int32_t position);
    // Position of the first actor of that name (case ignored), or -1.
    int32_t FindActor(int32_t actorType, const char* name);
    // The name ("" past the end, maxInstances then untouched).
    const char* GetActorName(int32_t actorType, int32_t position, int32_t* maxInstances);
    dbNamedObject* GetActorProperties(int32_t actorType, int32_t position);

    // Adds to the list of the actor's type; an actor of the same name takes the new count on
    // top of its own. The position in the list, or -1 when no list has the type.
    int32_t AddActorRecord(const gfxSwarmActor& actor);
    int32_t AddActor(int32_t actorType, const char* name, int32_t maxInstances);

    // Merges the actors of every index in the mission folder into this one; the planes of the
    // placements' aircraft (placement folder) are replaced by planes of the pack: per placement
    // the first unused pack plane of its team and unit type, else of any aircraft unit type, else
    // (not used up) the same from the whole pack. A placement with health takes the plane's.
    void AddPlanePackPlanes(const dbFolder* missionFolder, const mePlanePack& planePack,
                            const dbFolder* placementFolder);

    // Links every actor to "global/swarms/<Type>s/<name>", else ".../default".
    void ResolveActorProperties();
    void ClearActorProperties();
    // Empties every list and forgets the player actor.
    void Clear();
    void Dump();

    int32_t GetPlayerPlaneActor() const { return m_playerPlaneActor; }
    void SetPlayerPlaneActor(int32_t actor) { m_playerPlaneActor = actor; }

    dbVector<gfxSwarmActorList> actorLists;

private:
    int32_t m_playerPlaneActor = -1;
};
