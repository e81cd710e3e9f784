/*
 * Answers questions about the entity class family from constant tables, without touching an entity
 * except in aiEntity_GetClass. One table gives each class its parent, unit type and a bit mask of
 * kinds, a second maps a kind to its class, a third lists the permitted kind changes, and a fourth
 * spells out per operation which class supplies the code. The tables are indexed directly by enum
 * value, so their row order must follow the enums. Queries take plain integers and range-check
 * them first, which lets a result such as aiEntityClass_None be passed straight into the next
 * query.
 */
#include "AI/World/AI_EntityClasses.h"

#include <cstring>

#include "AI/Flight/AI_AircraftEntity.h"
#include "AI/Mission/AI_Anchor.h"
#include "AI/Flight/AI_BuildingEntity.h"
#include "AI/SkyDefences/AI_FlakGunEntity.h"
#include "AI/Flight/AI_LandMarkEntity.h"
#include "AI/Squads/AI_LittlePeopleGroupEntity.h"
#include "AI/Player/AI_PlayerAircraftEntity.h"
#include "AI/Flight/AI_ShipEntity.h"
#include "AI/SkyDefences/AI_SpotlightEntity.h"
#include "AI/Flight/AI_TrainEntities.h"
#include "AI/Flight/AI_VehicleEntity.h"

// The extern declaration in the header gives this const array external linkage. The array size is
// fixed by aiEntityClass_Count, so a class added to the enum without a name here leaves a null
// pointer at the end, not a compile error.
const char* const k_aiEntityClassNames[aiEntityClass_Count] = {
    "aiEntity",
    "aiAircraftEntity",
    "aiPlayerAircraftEntity",
    "aiBuildingEntity",
    "aiFlakGunEntity",
    "aiLandMarkEntity",
    "aiShipEntity",
    "aiSpotlightEntity",
    "aiTrainCarriageEntity",
    "aiTrainLocomotiveEntity",
    "aiVehicleEntity",
    "aiLittlePeopleGroupEntity",
    "aiAnchor",
};

namespace
{
// aiEntityClass_None is -1 and fails this test, which is what ends the walks up the parent chain.
bool IsClass(int32_t cls)
{
    return cls >= 0 && cls < aiEntityClass_Count;
}

// Has to pass before a kind is used as an index or as a shift count.
bool IsKind(int32_t kind)
{
    return kind >= 0 && kind < aiEntityType_Count;
}

// One row per class. A class is reached from its children through parent, never the other way
// round.
struct aiEntityClassRow
{
    aiEntityClass parent;
    // aiUnitType, or aiEntityClass_PlaneUnitType.
    int32_t unitType;
    // Bit n: the class may carry kind n (placed as it, or turned into it).
    uint32_t kinds;
};

// Builds the mask bit at compile time; a kind with value 3 gives 8. The mask has 32 bits, so kind
// values must stay below 32.
constexpr uint32_t Kind(aiEntityType kind)
{
    return 1u << kind;
}

// In class order.
constexpr aiEntityClassRow k_classes[aiEntityClass_Count] = {
    {aiEntityClass_None, aiUnitType_Unknown, 0},
    {aiEntityClass_Entity, aiEntityClass_PlaneUnitType,
     Kind(aiEntityType_SimpleAIAircraft) | Kind(aiEntityType_ComplexAIAircraft) | Kind(aiEntityType_DyingAircraft)},
    {aiEntityClass_Aircraft, aiEntityClass_PlaneUnitType,
     Kind(aiEntityType_PlayerAircraft) | Kind(aiEntityType_DyingAircraft)},
    {aiEntityClass_Entity, aiUnitType_Building, Kind(aiEntityType_Building)},
    {aiEntityClass_Entity, aiUnitType_FlakGun, Kind(aiEntityType_FlakGun)},
    {aiEntityClass_Entity, aiUnitType_LandMark, Kind(aiEntityType_LandMark)},
    {aiEntityClass_Entity, aiUnitType_Ship, Kind(aiEntityType_Ship) | Kind(aiEntityType_DyingShip)},
    {aiEntityClass_Entity, aiUnitType_Spotlight, Kind(aiEntityType_Spotlight)},
    {aiEntityClass_Entity, aiUnitType_Train, Kind(aiEntityType_TrainCarriage)},
    {aiEntityClass_TrainCarriage, aiUnitType_Train, Kind(aiEntityType_TrainLocomotive)},
    {aiEntityClass_Entity, aiUnitType_Car,
     Kind(aiEntityType_ComplexVehicle) | Kind(aiEntityType_SimpleVehicle) | Kind(aiEntityType_DyingVehicle)},
    {aiEntityClass_Entity, aiUnitType_LittlePeople, Kind(aiEntityType_LittlePeopleGroup)},
    {aiEntityClass_Entity, aiUnitType_Unknown, Kind(aiEntityType_Anchor)},
};

// The class that carries each kind as placed, in kind order.
constexpr aiEntityClass k_kindClasses[aiEntityType_Count] = {
    aiEntityClass_Aircraft,          // SimpleAIAircraft
    aiEntityClass_Aircraft,          // ComplexAIAircraft
    aiEntityClass_PlayerAircraft,    // PlayerAircraft
    aiEntityClass_Aircraft,          // DyingAircraft
    aiEntityClass_Building,          // Building
    aiEntityClass_LandMark,          // LandMark
    aiEntityClass_Vehicle,           // ComplexVehicle
    aiEntityClass_Vehicle,           // SimpleVehicle
    aiEntityClass_LittlePeopleGroup, // LittlePeopleGroup
    aiEntityClass_TrainLocomotive,   // TrainLocomotive
    aiEntityClass_TrainCarriage,     // TrainCarriage
    aiEntityClass_FlakGun,           // FlakGun
    aiEntityClass_Spotlight,         // Spotlight
    aiEntityClass_Ship,              // Ship
    aiEntityClass_Vehicle,           // DyingVehicle
    aiEntityClass_Ship,              // DyingShip
    aiEntityClass_Anchor,            // Anchor
};

// One permitted change for exactly one class. Rows are not inherited: the player aircraft derives
// from the aircraft but needs its own rows, so a change added for the aircraft does not reach the
// player.
struct aiKindChange
{
    aiEntityClass cls;
    aiEntityType from;
    aiEntityType to;
};

// Beginning to die, and for the aircraft classes respawning.
constexpr aiKindChange k_kindChanges[] = {
    {aiEntityClass_Aircraft, aiEntityType_SimpleAIAircraft, aiEntityType_DyingAircraft},
    {aiEntityClass_Aircraft, aiEntityType_ComplexAIAircraft, aiEntityType_DyingAircraft},
    {aiEntityClass_Aircraft, aiEntityType_DyingAircraft, aiEntityType_SimpleAIAircraft},
    {aiEntityClass_Aircraft, aiEntityType_DyingAircraft, aiEntityType_ComplexAIAircraft},
    {aiEntityClass_PlayerAircraft, aiEntityType_PlayerAircraft, aiEntityType_DyingAircraft},
    {aiEntityClass_PlayerAircraft, aiEntityType_DyingAircraft, aiEntityType_PlayerAircraft},
    {aiEntityClass_Vehicle, aiEntityType_ComplexVehicle, aiEntityType_DyingVehicle},
    {aiEntityClass_Vehicle, aiEntityType_SimpleVehicle, aiEntityType_DyingVehicle},
    {aiEntityClass_Ship, aiEntityType_Ship, aiEntityType_DyingShip},
};

// The letter string must hold twelve letters, one for each class from aiEntityClass_Aircraft to
// aiEntityClass_Anchor. A new class needs a new letter in every row, at the position its enum
// value gives it.
struct aiOperationRow
{
    const char* name;
    // One letter per class after the plain entity, in class order: 'o' own, 'i' the parent's,
    // '.' the plain entity's, '-' none.
    const char* classes;
};

// In operation order.
constexpr aiOperationRow k_operations[aiEntityOperation_Count] = {
    {"GetDamageScale", ".o.........."},
    {"CreateComponents", "ooooooo..ooo"},
    {"DestroyComponents", "ooooooooiooo"},
    {"GetModelScale", "oi.........."},
    {"SetPosition", ".o.........."},
    {"GetInitialHealth", ".o.........."},
    {"GetMaxHealth", ".o.........."},
    {"GetUnitType", "oiooooooioo."},
    {"GetConedTargetCount", "oi.........."},
    {"BindWeaponGroups", "oi.o........"},
    {"GetPrimaryWeaponGroup", "oi.........."},
    {"GetSelectedWeaponGroup", "oi.o........"},
    {"GetWeaponGroup", "oi.........."},
    {"FindWeaponGroupOfKind", "oi.........."},
    {"GetWeaponGroupCount", "oi.........."},
    {"GetWeaponPointCount", "oi.o.o.oi..."},
    {"GetWeaponPointTransform", "oi.o.o.oi..."},
    {"IsWeaponPointUsable", "oi.........."},
    {"TakeDamage", "ooo..o......"},
    {"IsInvulnerable", ".o.........."},
    {"GetLethalDamageScale", ".o.........."},
    {"IsOnGround", "oi.........."},
    {"AllocateModelInstance", "ooooooooioo."},
    {"DeallocateModelInstance", "oiooooooioo."},
    {"GetModelMatrix", "oi...o...o.."},
    {"OnActivate", "oi...oo.o.oo"},
    {"OnDeactivate", "oi...oo..oo."},
    {"CloneFromPrototype", "oi.o.o.oio.."},
    {"SyncFromCollisionModel", ".o.........."},
    {"OnBeginDying", "ooo..oo.oo.."},
    {"OnRespawn", "oo.........."},
    {"PickDeathType", "oi.........."},
    {"SerialiseState", "ooo.o......o"},
    {"OnCheckpointRestored", "oi........oo"},
    {"IgnoresDamage", ".....o......"},
    {"OnPositionChanged", "oi.......o.."},
    {"OnDead", "..oo..o....."},
    {"FinaliseRespawn", "oo.........."},
    {"StartSmokeTrail", "oi----------"},
    {"StopSmokeTrail", "oi----------"},
};
} // namespace

const char* aiEntityClass_GetName(int32_t cls)
{
    return IsClass(cls) ? k_aiEntityClassNames[cls] : "none";
}

// The plain entity's row holds aiEntityClass_None, so the top of the chain and a bad argument give
// the same answer.
aiEntityClass aiEntityClass_GetParent(int32_t cls)
{
    return IsClass(cls) ? k_classes[cls].parent : aiEntityClass_None;
}

bool aiEntityClass_DerivesFrom(int32_t cls, int32_t base)
{
    if (!IsClass(base))
        return false;
    // Climbs one parent at a time. For the locomotive (9) the steps are 9, 8 (carriage), 0 (plain
    // entity), then -1, where IsClass fails and the loop ends.
    for (int32_t c = cls; IsClass(c); c = aiEntityClass_GetParent(c))
        if (c == base)
            return true;
    return false;
}

// A dynamic_cast also succeeds for a base class, so the player aircraft must be tried before the
// aircraft and the locomotive before the carriage; swapped, the derived class would never be
// reported. The remaining classes are siblings and their order does not matter. A new class
// derived from one of these has to be tested ahead of its parent.
aiEntityClass aiEntity_GetClass(const aiEntity& entity)
{
    // Most derived classes first.
    if (dynamic_cast<const aiPlayerAircraftEntity*>(&entity) != nullptr)
        return aiEntityClass_PlayerAircraft;
    if (dynamic_cast<const aiAircraftEntity*>(&entity) != nullptr)
        return aiEntityClass_Aircraft;
    if (dynamic_cast<const aiTrainLocomotiveEntity*>(&entity) != nullptr)
        return aiEntityClass_TrainLocomotive;
    if (dynamic_cast<const aiTrainCarriageEntity*>(&entity) != nullptr)
        return aiEntityClass_TrainCarriage;
    if (dynamic_cast<const aiBuildingEntity*>(&entity) != nullptr)
        return aiEntityClass_Building;
    if (dynamic_cast<const aiFlakGunEntity*>(&entity) != nullptr)
        return aiEntityClass_FlakGun;
    if (dynamic_cast<const aiLandMarkEntity*>(&entity) != nullptr)
        return aiEntityClass_LandMark;
    if (dynamic_cast<const aiShipEntity*>(&entity) != nullptr)
        return aiEntityClass_Ship;
    if (dynamic_cast<const aiSpotlightEntity*>(&entity) != nullptr)
        return aiEntityClass_Spotlight;
    if (dynamic_cast<const aiVehicleEntity*>(&entity) != nullptr)
        return aiEntityClass_Vehicle;
    if (dynamic_cast<const aiLittlePeopleGroupEntity*>(&entity) != nullptr)
        return aiEntityClass_LittlePeopleGroup;
    if (dynamic_cast<const aiAnchor*>(&entity) != nullptr)
        return aiEntityClass_Anchor;
    // An entity that matches none of the casts counts as the plain entity, so there is no failure
    // value here.
    return aiEntityClass_Entity;
}

aiEntityClass aiEntityClass_ForKind(int32_t kind)
{
    return IsKind(kind) ? k_kindClasses[kind] : aiEntityClass_None;
}

bool aiEntityClass_CarriesKind(int32_t cls, int32_t kind)
{
    // The range checks come first because && stops at the first false: a negative or too large
    // shift count would be undefined behaviour.
    return IsClass(cls) && IsKind(kind) && (k_classes[cls].kinds & (1u << kind)) != 0;
}

// Needs all three values to match one row. DyingAircraft to SimpleAIAircraft is found for the
// aircraft class but not for the player aircraft, whose only way back is PlayerAircraft.
bool aiEntityClass_AllowsKindChange(int32_t cls, int32_t from, int32_t to)
{
    for (const aiKindChange& change : k_kindChanges)
        if (change.cls == cls && change.from == from && change.to == to)
            return true;
    return false;
}

int32_t aiEntityClass_GetUnitType(int32_t cls)
{
    // For the two aircraft classes this is the marker -1, which a caller must replace with the
    // plane's own unit type before using it as one.
    return IsClass(cls) ? k_classes[cls].unitType : int32_t(aiUnitType_Unknown);
}

const char* aiEntityOperation_GetName(int32_t operation)
{
    return operation >= 0 && operation < aiEntityOperation_Count ? k_operations[operation].name : "none";
}

aiEntitySpecialisation aiEntityClass_GetSpecialisation(int32_t cls, int32_t operation)
{
    if (!IsClass(cls) || operation < 0 || operation >= aiEntityOperation_Count)
        return aiEntitySpecialisation_Absent;
    // The plain entity has no letter of its own, and cls - 1 would be -1 for it, so it is answered
    // before the lookup. The two smoke trail rows are the ones that contain '-'.
    if (cls == aiEntityClass_Entity)
    {
        // Operations that some class lacks are the aircraft's own additions.
        return std::strchr(k_operations[operation].classes, '-') != nullptr ? aiEntitySpecialisation_Absent
                                                                             : aiEntitySpecialisation_Base;
    }
    // Class 1 reads letter 0 and class 12 reads letter 11. In GetWeaponPointCount the locomotive
    // (9) reads letter 8, an 'i', and the carriage (8) reads letter 7, an 'o'.
    switch (k_operations[operation].classes[cls - 1])
    {
    case 'o':
        return aiEntitySpecialisation_Own;
    case 'i':
        return aiEntitySpecialisation_Inherited;
    case '.':
        return aiEntitySpecialisation_Base;
    default:
        return aiEntitySpecialisation_Absent;
    }
}

// Turns the letter into a class. For the locomotive and GetWeaponPointCount, 'i' leads to the
// carriage, whose 'o' makes the carriage the provider.
aiEntityClass aiEntityClass_GetProvider(int32_t cls, int32_t operation)
{
    switch (aiEntityClass_GetSpecialisation(cls, operation))
    {
    case aiEntitySpecialisation_Own:
        return aiEntityClass(cls);
    case aiEntitySpecialisation_Inherited:
        // The recursion ends after one step, because 'i' appears just for the player aircraft and
        // the locomotive, and each time their parent's letter is 'o'. An 'i' under a class whose
        // parent is the plain entity would yield the plain entity or none.
        return aiEntityClass_GetProvider(aiEntityClass_GetParent(cls), operation);
    case aiEntitySpecialisation_Base:
        return aiEntityClass_Entity;
    default:
        return aiEntityClass_None;
    }
}
