#pragma once
// The family of entity classes as tables: which class carries each entity kind and which kind
// changes a class makes, the unit type each class answers, and which class specialises which
// entity operation. The classes' code follows these tables; the tests hold the two together.

#include <cstdint>

#include "AI/Mission/AI_Enumerations.h"

class aiEntity;

// The concrete entity classes, the plain entity first; the order after it is the column order of
// the specialisation table.
enum aiEntityClass : int32_t
{
    aiEntityClass_None = -1,
    aiEntityClass_Entity = 0,
    aiEntityClass_Aircraft,
    aiEntityClass_PlayerAircraft,
    aiEntityClass_Building,
    aiEntityClass_FlakGun,
    aiEntityClass_LandMark,
    aiEntityClass_Ship,
    aiEntityClass_Spotlight,
    aiEntityClass_TrainCarriage,
    aiEntityClass_TrainLocomotive,
    aiEntityClass_Vehicle,
    aiEntityClass_LittlePeopleGroup,
    aiEntityClass_Anchor,
    aiEntityClass_Count,
};

// "aiEntity", "aiAircraftEntity", ... in class order.
extern const char* const k_aiEntityClassNames[aiEntityClass_Count];

// The class name, or "none" out of range.
const char* aiEntityClass_GetName(int32_t cls);
// The direct base among the entity classes: the aircraft for the player aircraft, the carriage
// for the locomotive, the plain entity for every other class; none for the plain entity.
aiEntityClass aiEntityClass_GetParent(int32_t cls);
// True when cls is base or derives from it.
bool aiEntityClass_DerivesFrom(int32_t cls, int32_t base);
// The class of a live entity (its most derived entity class).
aiEntityClass aiEntity_GetClass(const aiEntity& entity);

// The class that carries a kind as placed: the aircraft for the two computer aircraft kinds and
// for DyingAircraft, the vehicle for both vehicle kinds and DyingVehicle, the ship for Ship and
// DyingShip; none for values out of range.
aiEntityClass aiEntityClass_ForKind(int32_t kind);
// True when an entity of the class may be of the kind: the kinds it is placed as and the kinds it
// turns into (the player aircraft also carries DyingAircraft).
bool aiEntityClass_CarriesKind(int32_t cls, int32_t kind);
// True when the class changes from one kind to the other: into its dying kind on beginning to
// die (aircraft, player aircraft, vehicle, ship), and for the aircraft classes back out of
// DyingAircraft on respawn (into a computer aircraft kind, or PlayerAircraft for the player).
// Every other change, and a "change" to the same kind, is refused.
bool aiEntityClass_AllowsKindChange(int32_t cls, int32_t from, int32_t to);

// The unit type a class answers whatever its data: aiEntityClass_PlaneUnitType for the aircraft
// classes (they answer their plane type's unit type), aiUnitType_Unknown for the plain entity and
// for values out of range.
constexpr int32_t aiEntityClass_PlaneUnitType = -1;
int32_t aiEntityClass_GetUnitType(int32_t cls);

// The entity operations that some class specialises, in slot order.
enum aiEntityOperation : int32_t
{
    aiEntityOperation_GetDamageScale = 0,
    aiEntityOperation_CreateComponents,
    aiEntityOperation_DestroyComponents,
    aiEntityOperation_GetModelScale,
    aiEntityOperation_SetPosition,
    aiEntityOperation_GetInitialHealth,
    aiEntityOperation_GetMaxHealth,
    aiEntityOperation_GetUnitType,
    aiEntityOperation_GetConedTargetCount,
    aiEntityOperation_BindWeaponGroups,
    aiEntityOperation_GetPrimaryWeaponGroup,
    aiEntityOperation_GetSelectedWeaponGroup,
    aiEntityOperation_GetWeaponGroup,
    aiEntityOperation_FindWeaponGroupOfKind,
    aiEntityOperation_GetWeaponGroupCount,
    aiEntityOperation_GetWeaponPointCount,
    aiEntityOperation_GetWeaponPointTransform,
    aiEntityOperation_IsWeaponPointUsable,
    aiEntityOperation_TakeDamage,
    aiEntityOperation_IsInvulnerable,
    aiEntityOperation_GetLethalDamageScale,
    aiEntityOperation_IsOnGround,
    aiEntityOperation_AllocateModelInstance,
    aiEntityOperation_DeallocateModelInstance,
    aiEntityOperation_GetModelMatrix,
    aiEntityOperation_OnActivate,
    aiEntityOperation_OnDeactivate,
    aiEntityOperation_CloneFromPrototype,
    aiEntityOperation_SyncFromCollisionModel,
    aiEntityOperation_OnBeginDying,
    aiEntityOperation_OnRespawn,
    aiEntityOperation_PickDeathType,
    aiEntityOperation_SerialiseState,
    aiEntityOperation_OnCheckpointRestored,
    aiEntityOperation_IgnoresDamage,
    aiEntityOperation_OnPositionChanged,
    aiEntityOperation_OnDead,
    aiEntityOperation_FinaliseRespawn,
    aiEntityOperation_StartSmokeTrail,
    aiEntityOperation_StopSmokeTrail,
    aiEntityOperation_Count,
};

// The operation's name, or "none" out of range.
const char* aiEntityOperation_GetName(int32_t operation);

// How a class comes by an operation.
enum aiEntitySpecialisation : int32_t
{
    // The class keeps the plain entity's behaviour.
    aiEntitySpecialisation_Base = 0,
    // The class replaces the operation.
    aiEntitySpecialisation_Own,
    // The class takes its parent class's replacement.
    aiEntitySpecialisation_Inherited,
    // The class has no such operation.
    aiEntitySpecialisation_Absent,
};

// The plain entity has every operation but the aircraft's own (Base or Absent); out-of-range
// arguments give Absent.
aiEntitySpecialisation aiEntityClass_GetSpecialisation(int32_t cls, int32_t operation);
// The class whose version of the operation runs for an entity of the class: the class itself,
// its parent, or the plain entity; none when the class has no such operation.
aiEntityClass aiEntityClass_GetProvider(int32_t cls, int32_t operation);
