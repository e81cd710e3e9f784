// The entity classes as database types. They sit with the placement types so that the database
// tool knows them too; the tool has no entity code, so each type makes a plain record of its
// class's stored fields until the game installs the real class (aiEntity_InstallDatabaseClass).

#include "AI/World/AI_EntityTypes.h"

#include <new>
#include <string>

#include "AI/Flight/AI_AircraftEntity.h"
#include "AI/Mission/AI_Anchor.h"
#include "AI/Flight/AI_BuildingEntity.h"
#include "AI/World/AI_EntityClasses.h"
#include "AI/SkyDefences/AI_FlakGunEntity.h"
#include "AI/Flight/AI_LandMarkEntity.h"
#include "AI/Squads/AI_LittlePeopleGroupEntity.h"
#include "AI/Player/AI_PlayerAircraftEntity.h"
#include "AI/Flight/AI_ShipEntity.h"
#include "AI/SkyDefences/AI_SpotlightEntity.h"
#include "AI/Flight/AI_TrainEntities.h"
#include "AI/Flight/AI_VehicleEntity.h"
#include "Database/DB_Registration.h"

namespace
{
// What a type makes without the game: the placement's fields, then the class's own fields as
// bytes at the offsets the class gives them, so that its attributes read and write in place.
template <class T>
class aiEntityRecord final : public aiEntityPlacement
{
public:
    // This runs before the placement's own destructor, so the base fields are still whole here and
    // are ended once, by the base.
    ~aiEntityRecord() override { ReleaseClassStrings(); }
    // A record reports the type of the class it stands for, so attribute reads and writes treat it
    // as they would the live object.
    dbObjectType* GetObjectType() const override { return T::GetStaticObjectType(); }

private:
    // The class's text fields hold buffers once data sets them: end them as the class would.
    void ReleaseClassStrings()
    {
        // The placement type marks where the walk stops, because its strings belong to the base
        // destructor.
        const dbObjectType* placement = aiEntityPlacement::GetStaticObjectType();
        // Attributes are held per type, so the base chain has to be climbed to find inherited
        // ones. For aiPlayerAircraftEntity the walk visits that type, then aiAircraftEntity, then
        // aiEntity, and ends at the placement.
        for (const dbObjectType* type = T::GetStaticObjectType(); type != nullptr && type != placement;
             type = type->GetBaseType())
            for (size_t i = 0; i < type->GetAttributeCount(); ++i)
            {
                const dbAttributeType* attribute = type->GetAttribute(i);
                const int32_t offset = attribute->GetOffset();
                // An offset below the placement's size is a field the base class ends itself, and
                // ending it here too would free its buffer twice. An offset at or past sizeof(T)
                // lies outside the bytes this record owns.
                if (offset < int32_t(sizeof(aiEntityPlacement)) || size_t(offset) >= sizeof(T))
                    continue;
                // The record begins with the placement just as the class does, so an offset
                // measured in the class finds the same field here.
                void* field = reinterpret_cast<uint8_t*>(this) + offset;
                if (attribute->GetKind() == dbAttributeKind_CrString)
                    static_cast<crString*>(field)->~crString();
                else if (attribute->GetKind() == dbAttributeKind_StdString)
                    static_cast<std::string*>(field)->~basic_string();
            }
    }

    // The bytes are sized so that the record is as large as the class: were the class 400 bytes
    // and the placement 160, this would hold 240. They start at zero, so a field no data sets
    // reads as zero.
    alignas(8) uint8_t m_classFields[sizeof(T) - sizeof(aiEntityPlacement)] = {};
};

// One slot for each class, indexed by aiEntityClass. A null slot means the type makes a plain
// record.
dbCreateFunction g_createFunctions[aiEntityClass_Count] = {};
void (*g_registrationHook)() = nullptr;
bool g_registered = false;

// The guard for indexing g_createFunctions and the name table with a number from outside; negative
// numbers and aiEntityClass_Count itself are refused.
bool IsClass(int32_t cls)
{
    return cls >= 0 && cls < aiEntityClass_Count;
}

// In the given storage, else in new storage (null when there is none).
template <class T, aiEntityClass Cls>
dbNamedObject* CreateEntity(dbObjectType* type, void* memory, void* extra)
{
    // The slot is read at each creation, not at registration, so a function installed later serves
    // the next object made. Objects that already exist keep the form they were made in.
    if (g_createFunctions[Cls] != nullptr)
        return g_createFunctions[Cls](type, memory, extra);
    // A caller that passes memory sizes it for the class, so a larger record would write past its
    // end. Padding added by the alignment of m_classFields would be caught here as well.
    static_assert(sizeof(aiEntityRecord<T>) <= sizeof(T), "records fit the class's storage");
    if (memory != nullptr)
        return ::new (memory) aiEntityRecord<T>();
    return new aiEntityRecord<T>();
}

// Through the virtual destructor, whichever class or record the object is.
void DestroyEntity(dbNamedObject* object, bool inPlace)
{
    // The flag has to match how the object was made: storage handed in by the caller is only
    // destructed, while an object from new is also freed. Null is accepted and does nothing.
    if (object == nullptr)
        return;
    if (inPlace)
        object->~dbNamedObject();
    else
        delete object;
}
} // namespace

// The type's name is the class name turned into text, so renaming a class renames its database
// type. The parentheses around the create function keep the comma between its template arguments
// from splitting the macro's own arguments. The braces after each use hold the attributes that the
// class adds to its base.
#define AI_REGISTER_ENTITY_TYPE(T, Cls, B) \
    DB_REGISTRATION_BODY(T, #T, (&CreateEntity<T, Cls>), &DestroyEntity, dbReg.template Base<B>())

// Each type below stands after the type it names as its base, for example the train carriage
// before the locomotive; keep that order when adding one.
AI_REGISTER_ENTITY_TYPE(aiEntity, aiEntityClass_Entity, aiEntityPlacement) {}

AI_REGISTER_ENTITY_TYPE(aiAircraftEntity, aiEntityClass_Aircraft, aiEntity)
{
    DB_ATTRIBUTE(SpawnAsCorpse);
    DB_ATTRIBUTE(HasFlareWeapon);
    DB_ATTRIBUTE(IsTaxiing);
}

AI_REGISTER_ENTITY_TYPE(aiPlayerAircraftEntity, aiEntityClass_PlayerAircraft, aiAircraftEntity) {}

AI_REGISTER_ENTITY_TYPE(aiBuildingEntity, aiEntityClass_Building, aiEntity)
{
    DB_ATTRIBUTE(ManagedPlacementArea);
}

// An empty body adds no attributes, yet the type still has those of its base chain.
AI_REGISTER_ENTITY_TYPE(aiFlakGunEntity, aiEntityClass_FlakGun, aiEntity) {}
AI_REGISTER_ENTITY_TYPE(aiLandMarkEntity, aiEntityClass_LandMark, aiEntity) {}
AI_REGISTER_ENTITY_TYPE(aiShipEntity, aiEntityClass_Ship, aiEntity) {}
AI_REGISTER_ENTITY_TYPE(aiSpotlightEntity, aiEntityClass_Spotlight, aiEntity) {}
AI_REGISTER_ENTITY_TYPE(aiTrainCarriageEntity, aiEntityClass_TrainCarriage, aiEntity) {}
AI_REGISTER_ENTITY_TYPE(aiTrainLocomotiveEntity, aiEntityClass_TrainLocomotive, aiTrainCarriageEntity) {}
AI_REGISTER_ENTITY_TYPE(aiVehicleEntity, aiEntityClass_Vehicle, aiEntity) {}
AI_REGISTER_ENTITY_TYPE(aiLittlePeopleGroupEntity, aiEntityClass_LittlePeopleGroup, aiEntity)
{
    DB_ATTRIBUTE(PersonCount);
    DB_ATTRIBUTE(FormationType);
    DB_ATTRIBUTE(FormationParameters);
    DB_ATTRIBUTE(RandomOrientation);
    DB_ATTRIBUTE(AIPersistence);
    DB_ATTRIBUTE(TextureVariants);
    DB_ATTRIBUTE(EquippedWithGun);
    DB_ATTRIBUTE(EquippedWithHelmet);
    DB_ATTRIBUTE(HelmetType);
    DB_ATTRIBUTE(ReservedForBailouts);
}

AI_REGISTER_ENTITY_TYPE(aiAnchor, aiEntityClass_Anchor, aiEntity)
{
    DB_ATTRIBUTE(RelativeToEntityID);
    // Data knows this attribute as "ProximityEffect", while the member is called
    // ProximityEffectType.
    DB_ATTRIBUTE_AS("ProximityEffect", ProximityEffectType);
}

DB_REGISTER_ENUM(aiAnchor::ProximityEffect, "None", "Birds")
DB_REGISTER_ENUM(aiAircraftEntitySmokeTrailType, "SmokeTrailType_Red", "SmokeTrailType_White", "SmokeTrailType_Black")
DB_REGISTER_ENUM(aiLittlePeopleFormationType, "RandomWithinRadius", "NColumns", "RandomWithinQuad")
DB_REGISTER_ENUM(aiLittlePeoplePersistence, "Persistent", "Transient")

namespace
{
// After every type above, at start-up and whenever the registry is filled anew.
void aiEntityTypes_Registered()
{
    // A hook set before this point runs from here, and one set afterwards is run by
    // aiEntityTypes_SetRegistrationHook itself. Because this may run again when the registry is
    // refilled, a hook must stand being called more than once.
    g_registered = true;
    if (g_registrationHook != nullptr)
        g_registrationHook();
}
// Keep this below the registrations: statics in one source file are initialised from top to
// bottom, and the hook expects the types to exist.
dbStaticRegistrar<&aiEntityTypes_Registered> s_entityTypesRegistered;
} // namespace

dbObjectType* aiEntity::GetStaticObjectType() { return dbClassTypeCache<aiEntity>::Get(); }
dbObjectType* aiAircraftEntity::GetStaticObjectType() { return dbClassTypeCache<aiAircraftEntity>::Get(); }
dbObjectType* aiPlayerAircraftEntity::GetStaticObjectType() { return dbClassTypeCache<aiPlayerAircraftEntity>::Get(); }
dbObjectType* aiBuildingEntity::GetStaticObjectType() { return dbClassTypeCache<aiBuildingEntity>::Get(); }
dbObjectType* aiFlakGunEntity::GetStaticObjectType() { return dbClassTypeCache<aiFlakGunEntity>::Get(); }
dbObjectType* aiLandMarkEntity::GetStaticObjectType() { return dbClassTypeCache<aiLandMarkEntity>::Get(); }
dbObjectType* aiShipEntity::GetStaticObjectType() { return dbClassTypeCache<aiShipEntity>::Get(); }
dbObjectType* aiSpotlightEntity::GetStaticObjectType() { return dbClassTypeCache<aiSpotlightEntity>::Get(); }
dbObjectType* aiTrainCarriageEntity::GetStaticObjectType() { return dbClassTypeCache<aiTrainCarriageEntity>::Get(); }
dbObjectType* aiTrainLocomotiveEntity::GetStaticObjectType()
{
    return dbClassTypeCache<aiTrainLocomotiveEntity>::Get();
}
dbObjectType* aiVehicleEntity::GetStaticObjectType() { return dbClassTypeCache<aiVehicleEntity>::Get(); }
dbObjectType* aiLittlePeopleGroupEntity::GetStaticObjectType()
{
    return dbClassTypeCache<aiLittlePeopleGroupEntity>::Get();
}

dbObjectType* aiAnchor::GetStaticObjectType() { return dbClassTypeCache<aiAnchor>::Get(); }

dbObjectType* aiEntityTypes_GetObjectType(int32_t cls)
{
    switch (cls)
    {
    case aiEntityClass_Entity: return aiEntity::GetStaticObjectType();
    case aiEntityClass_Aircraft: return aiAircraftEntity::GetStaticObjectType();
    case aiEntityClass_PlayerAircraft: return aiPlayerAircraftEntity::GetStaticObjectType();
    case aiEntityClass_Building: return aiBuildingEntity::GetStaticObjectType();
    case aiEntityClass_FlakGun: return aiFlakGunEntity::GetStaticObjectType();
    case aiEntityClass_LandMark: return aiLandMarkEntity::GetStaticObjectType();
    case aiEntityClass_Ship: return aiShipEntity::GetStaticObjectType();
    case aiEntityClass_Spotlight: return aiSpotlightEntity::GetStaticObjectType();
    case aiEntityClass_TrainCarriage: return aiTrainCarriageEntity::GetStaticObjectType();
    case aiEntityClass_TrainLocomotive: return aiTrainLocomotiveEntity::GetStaticObjectType();
    case aiEntityClass_Vehicle: return aiVehicleEntity::GetStaticObjectType();
    case aiEntityClass_LittlePeopleGroup: return aiLittlePeopleGroupEntity::GetStaticObjectType();
    case aiEntityClass_Anchor: return aiAnchor::GetStaticObjectType();
    default: return nullptr;
    }
}

const char* aiEntityTypes_GetTypeName(int32_t cls)
{
    // The class number is the index, so the order must follow aiEntityClass. A class added to the
    // enum but not here would still compile and would leave a null name at the end.
    static const char* const names[aiEntityClass_Count] = {
        "aiEntity",          "aiAircraftEntity",      "aiPlayerAircraftEntity",  "aiBuildingEntity",
        "aiFlakGunEntity",   "aiLandMarkEntity",      "aiShipEntity",            "aiSpotlightEntity",
        "aiTrainCarriageEntity", "aiTrainLocomotiveEntity", "aiVehicleEntity", "aiLittlePeopleGroupEntity",
        "aiAnchor",
    };
    return IsClass(cls) ? names[cls] : "none";
}

void aiEntityTypes_SetCreateFunction(int32_t cls, dbCreateFunction create)
{
    if (IsClass(cls))
        g_createFunctions[cls] = create;
}

dbCreateFunction aiEntityTypes_GetCreateFunction(int32_t cls)
{
    return IsClass(cls) ? g_createFunctions[cls] : nullptr;
}

void aiEntityTypes_SetRegistrationHook(void (*hook)())
{
    // The hook is stored even when it runs at once, since a later refill of the registry has to
    // call it again. Passing null removes it.
    g_registrationHook = hook;
    if (hook != nullptr && g_registered)
        hook();
}

int32_t aiEntity_GetSwarmKind(int32_t entityType)
{
    // Dying forms share the kind of their living type. Types not listed, buildings among them, get
    // 2, and no type is given 4.
    switch (entityType)
    {
    case aiEntityType_SimpleAIAircraft:
    case aiEntityType_ComplexAIAircraft:
    case aiEntityType_PlayerAircraft:
    case aiEntityType_DyingAircraft:
        return 0;
    case aiEntityType_ComplexVehicle:
    case aiEntityType_SimpleVehicle:
    case aiEntityType_FlakGun:
    case aiEntityType_DyingVehicle:
        return 1;
    case aiEntityType_TrainLocomotive:
    case aiEntityType_TrainCarriage:
        return 3;
    case aiEntityType_Spotlight:
        return 5;
    case aiEntityType_Ship:
    case aiEntityType_DyingShip:
        return 6;
    case aiEntityType_LandMark:
        return 7;
    default:
        return 2;
    }
}
