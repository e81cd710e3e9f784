/*
 * Ties the vehicle, train and searchlight records to the object database and gives typed access to
 * records whose type is known only at run time. Each accessor passes its record through RecordOf,
 * which checks the database type before casting, and the physics accessors make a second attempt
 * for a bare physics record. A record of the wrong type therefore comes back as null rather than
 * as a bad cast. The one piece of shared state is the held allVehicles pointer, which has to be
 * forgotten before its record goes away.
 */
#include "Graphics/Simulation/Swarms/GFX_SwarmActorVehicleProperties.h"

#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_Registration.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorShipProperties.h"

// The second name is the parent type: the three kinds below name this class as theirs and add just
// their own Physics.
DB_REGISTER_CLASS(gfxSwarmActorVehiclePropertiesBase, gfxSwarmActorProperties)
{
    DB_ATTRIBUTE(NumCorpseLODs);
    DB_ATTRIBUTE(CustomTextureOnCorpse);
    DB_ATTRIBUTE(Turrets);
    DB_ATTRIBUTE(WeaponsPrimary);
    DB_ATTRIBUTE(WeaponsSecondary);
    DB_ATTRIBUTE(LodThresholds);
    DB_ATTRIBUTE(Name);
    DB_ATTRIBUTE(ShadowEnabled);
}

DB_REGISTER_CLASS(gfxSwarmActorVehicleProperties, gfxSwarmActorVehiclePropertiesBase)
{
    DB_ATTRIBUTE(Physics);
}

DB_REGISTER_CLASS(gfxSwarmActorTrainProperties, gfxSwarmActorVehiclePropertiesBase)
{
    DB_ATTRIBUTE(Physics);
}

DB_REGISTER_CLASS(gfxSwarmActorSpotlightProperties, gfxSwarmActorVehiclePropertiesBase)
{
    DB_ATTRIBUTE(Physics);
}

DB_REGISTER_CLASS(gfxSwarmActorVehicleAllProperties, dbNamedObject)
{
    DB_ATTRIBUTE(ShadowAlpha);
    DB_ATTRIBUTE(ShadowWidthFactor);
    DB_ATTRIBUTE(ShadowLengthFactor);
}

dbObjectType* gfxSwarmActorVehiclePropertiesBase::GetStaticObjectType()
{
    return dbClassTypeCache<gfxSwarmActorVehiclePropertiesBase>::Get();
}

dbObjectType* gfxSwarmActorVehicleProperties::GetStaticObjectType()
{
    return dbClassTypeCache<gfxSwarmActorVehicleProperties>::Get();
}

dbObjectType* gfxSwarmActorTrainProperties::GetStaticObjectType()
{
    return dbClassTypeCache<gfxSwarmActorTrainProperties>::Get();
}

dbObjectType* gfxSwarmActorSpotlightProperties::GetStaticObjectType()
{
    return dbClassTypeCache<gfxSwarmActorSpotlightProperties>::Get();
}

dbObjectType* gfxSwarmActorVehicleAllProperties::GetStaticObjectType()
{
    return dbClassTypeCache<gfxSwarmActorVehicleAllProperties>::Get();
}

std::vector<float> gfxSwarmActorVehiclePropertiesBase::GetLODThresholds() const
{
    // The caller gets its own copy of the list, so changing it leaves the record as it was.
    if (LodThresholds.empty())
        return {0.09f, 0.035f};
    return std::vector<float>(LodThresholds.begin(), LodThresholds.end());
}

namespace
{
template <class T>
T* RecordOf(const dbNamedObject* record)
{
    // IsA also accepts derived types, so a train record passes when T is
    // gfxSwarmActorVehiclePropertiesBase.
    if (record == nullptr || record->GetObjectType() == nullptr || !record->GetObjectType()->IsA(T::GetStaticObjectType()))
        return nullptr;
    // The const is dropped so that one helper serves both the const and the writable accessors.
    return static_cast<T*>(const_cast<dbNamedObject*>(record));
}

// The physics record of a kind: the kind's properties record's, or a bare physics record.
template <class Properties, class Physics>
Physics* PhysicsOf(dbNamedObject* record)
{
    // The pointer returned here lies inside the properties record and lasts no longer than it
    // does.
    if (Properties* properties = RecordOf<Properties>(record))
        return &properties->Physics;
    return RecordOf<Physics>(record);
}

const gfxSwarmActorVehicleAllProperties* s_allVehicles = nullptr;
} // namespace

const gfxSwarmActorVehiclePropertiesBase* gfxSwarmActorVehicleProperties_AsBase(const dbNamedObject* record)
{
    return RecordOf<gfxSwarmActorVehiclePropertiesBase>(record);
}

aiVehiclePhysicsProperties* gfxSwarmActorVehicleProperties_VehiclePhysics(dbNamedObject* record)
{
    return PhysicsOf<gfxSwarmActorVehicleProperties, aiVehiclePhysicsProperties>(record);
}

aiTrainPhysicsProperties* gfxSwarmActorVehicleProperties_TrainPhysics(dbNamedObject* record)
{
    return PhysicsOf<gfxSwarmActorTrainProperties, aiTrainPhysicsProperties>(record);
}

aiSpotlightPhysicsProperties* gfxSwarmActorVehicleProperties_SpotlightPhysics(dbNamedObject* record)
{
    return PhysicsOf<gfxSwarmActorSpotlightProperties, aiSpotlightPhysicsProperties>(record);
}

aiShipPhysicsProperties* gfxSwarmActorVehicleProperties_ShipPhysics(dbNamedObject* record)
{
    return PhysicsOf<gfxSwarmActorShipProperties, aiShipPhysicsProperties>(record);
}

const gfxSwarmActorVehicleAllProperties* gfxSwarmActorVehicleAllProperties_Get()
{
    // A record of another type at this path also leaves the pointer null, so the lookup runs again
    // on the next call.
    if (s_allVehicles == nullptr)
        if (dbObjectManager* objects = dbObjectManager::Instance())
            s_allVehicles = RecordOf<gfxSwarmActorVehicleAllProperties>(
                objects->FindObjectByPath("/global/swarms/vehicles/allVehicles"));
    return s_allVehicles;
}

void gfxSwarmActorVehicleAllProperties_Forget()
{
    s_allVehicles = nullptr;
}
