#pragma once
// Data of the older rigid-body flight model that each plane type still carries: the database
// records a plane's properties embed, the process-wide list of entries built from them (one per
// plane type, rebuilt for every mission), the lookups by name and index, the editor write-back
// and the legacy state the player's physics record keeps.

#include <cstddef>
#include <cstdint>

#include "Database/DB_NamedObject.h"
#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"

class dbObjectType;

class lgcyFlightModelDataProxy : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~lgcyFlightModelDataProxy() override {}

    // No defaults: read from the database (a new record is all zero).
    float Throttle = 0.0f;
    float YawAmount = 0.0f;
    float RudderAmount = 0.0f;
    float PitchSpeed = 0.0f;
    float LeftRollSpeed = 0.0f;
    float RightRollSpeed = 0.0f;
    float InitialVelocityMag = 0.0f;
    float DropTurnAmount = 0.0f;
    float StabalizerDampen = 0.0f;
    float EnginePower = 0.0f;
    float AirResist = 0.0f;
    float PitchFast = 0.0f;
    float PitchMedium = 0.0f;
    float PitchSlow = 0.0f;
    float YawFast = 0.0f;
    float YawMedium = 0.0f;
    float YawSlow = 0.0f;
    float RollFast = 0.0f;
    float RollMedium = 0.0f;
    float RollSlow = 0.0f;
    float RudderFast = 0.0f;
    float RudderMedium = 0.0f;
    float RudderSlow = 0.0f;
    float AirBrake = 0.0f;
    float SlowSpeed = 0.0f;
    float MediumSpeed = 0.0f;
    float FastSpeed = 0.0f;
    float Gravity = 0.0f;
    float CruisingSpeed = 0.0f;
    float Mass = 0.0f;
    float WarspeedThrottleScalar = 0.0f;
    float WarspeedOverheatTime = 0.0f;
    float WarspeedCooldownTime = 0.0f;
    float WingSurfaceMovementSpeed = 0.0f;
    float TailSurfaceMovementSpeed = 0.0f;
    float RudderSurfaceMovementSpeed = 0.0f;
    float ThrottleMovementSpeed = 0.0f;
    float DiveAttackAngle = 0.0f;
    float DiveAttackTime = 0.0f;
    float DiveAttackThrottle = 0.0f;
    float DiveAttackDamageMultiplier = 0.0f;
    int32_t DiveAttackHitsToKill = 0;
};

class LgcyDeprecatedPhysics : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~LgcyDeprecatedPhysics() override {}

    lgcyFlightModelDataProxy SinglePlayer;
    lgcyFlightModelDataProxy MultiPlayer;   // -1: as single player
};

constexpr int32_t lgcyFlightModelData_NameLength = 32;

// One plane type's entry of the list.
struct lgcyFlightModelData
{
    char name[lgcyFlightModelData_NameLength];   // cut to 31 characters and terminated
    float Throttle;
    float YawAmount;
    float RudderAmount;
    float PitchSpeed;
    float LeftRollSpeed;
    float RightRollSpeed;
    float InitialVelocityMag;
    float DropTurnAmount;
    float StabalizerDampen;
    float EnginePower;
    float AirResist;
    float Gravity;
    float PitchFast;
    float PitchMedium;
    float PitchSlow;
    float RollFast;
    float RollMedium;
    float RollSlow;
    float YawFast;
    float YawMedium;
    float YawSlow;
    float RudderFast;
    float RudderMedium;
    float RudderSlow;
    float AirBrake;
    float SlowSpeed;
    float MediumSpeed;
    float FastSpeed;
    float m_fixed72_5;          // 72.5
    float CruisingSpeed;
    float Mass;
    float InverseMass;          // 1 / Mass (0 for a massless entry)
    float WarspeedThrottleScalar;
    float WarspeedOverheatTime;
    float WarspeedCooldownTime;
    float WingSurfaceMovementSpeed;
    float TailSurfaceMovementSpeed;
    float RudderSurfaceMovementSpeed;
    float ThrottleMovementSpeed;
    float m_fixed0_05;          // 0.05
    float m_fixed0_025;         // 0.025
    float DiveAttackAngle;
    float DiveAttackTime;
    float DiveAttackThrottle;
    float DiveAttackDamageMultiplier;
    int32_t DiveAttackHitsToKill;
};

// Record(s) -> entry: with a fallback, every entry field at -1 takes the fallback's value; then
// the fixed values and the inverse mass.
void lgcyFlightModelData_CopyFromProxy(const lgcyFlightModelDataProxy& record, const lgcyFlightModelDataProxy* fallback,
                                       const char* name, lgcyFlightModelData& entry);
// Entry -> record (write-back): fields equal to the fallback's are written as -1.
void lgcyFlightModelData_CopyToProxy(const lgcyFlightModelData& entry, const lgcyFlightModelDataProxy* fallback,
                                     lgcyFlightModelDataProxy& record);

// (Re)builds the list from every plane properties object of "global/swarms/planes": the
// MultiPlayer record with SinglePlayer fallback in a network game, else SinglePlayer. The old
// list is dropped first, so a new mission never appends to the last one's.
void lgcyFlightModelData_BuildList(bool networkGame);
// Empties the list and frees its storage (done when the mission ends).
void lgcyFlightModelData_ClearList();
// The pool the list's storage comes from (the pool current at program start) and the storage it
// holds (none until it is first built, and none again once cleared).
int32_t lgcyFlightModelData_GetListPool();
size_t lgcyFlightModelData_GetListCapacity();
// Null (FATAL log "GetFlightModelData() index out of bounds") outside the list.
const lgcyFlightModelData* lgcyFlightModelData_Get(int32_t index);
// First entry whose name equals the given one ignoring case; 0 with a warning when none.
int32_t lgcyFlightModelData_FindIndex(const char* name);
const lgcyFlightModelData* lgcyFlightModelData_Find(const char* name);
// Null for an empty list.
const lgcyFlightModelData* lgcyFlightModelData_First();
int32_t lgcyFlightModelData_Count();
// Writes an entry into the plane's "global/swarms/planes/<name>" legacy block (the MultiPlayer
// record with SinglePlayer as fallback in a network game). False (warning) when missing.
bool lgcyFlightModelData_Write(const char* planeName, const lgcyFlightModelData& entry, bool networkGame);

// The legacy state kept in the player's physics record.
struct lgcyFlightState
{
    int32_t m_dataIndex;        // entry of the list
    int32_t m_mode;             // 6, or 7 when asked
    maVector3D m_velocity;
    float m_engine;
    uint32_t m_flags;
    float m_timers[4];
    maMatrix4x4 m_orientation;
    maMatrix4x4 m_previousOrientation;
};
static_assert(sizeof(lgcyFlightState) == 172);

// Sets the player's legacy state: entry index, mode 6 (7 with alternateMode), velocity = the
// initial direction times the entry's InitialVelocityMag (unscaled for mode 0 or without an
// entry), engine 0 with engineOff else 40.0, flags and timers cleared, identity matrices.
void lgcyFlightState_Initialise(lgcyFlightState& state, int32_t dataIndex, bool alternateMode,
                                const maVector3D& direction, bool engineOff);
// The entry of a state (null, logged, when its index is outside the list).
const lgcyFlightModelData* lgcyFlightModelData_GetForRecord(const lgcyFlightState& state);
