#pragma once
// Entity control behind the script functions and the entity methods: forced AI behaviours
// (queued as entity messages that the entity's AI picks up in its next job run), speeds,
// priorities, payloads and projectile queries.
//
// The aiEntityScript_ functions name entities by placement id (the first entity in table order
// with that id) and report problems on the "script" channel with messages that begin with the
// script function's name; one that cannot act returns its neutral result and changes nothing.
// The aiEntityControl_ functions act on an entity the caller already holds.

#include <cstdint>

class aiEntity;

// Message kinds of the forced behaviours.
enum aiForcedMessage : int32_t
{
    aiForcedMessage_Wait = 11,
    aiForcedMessage_FlyStraight = 19,
    aiForcedMessage_CrashInto = 20,
    aiForcedMessage_AceKill = 23,
    aiForcedMessage_Manoeuvre = 25,
    aiForcedMessage_FollowWaypoints = 26,
    aiForcedMessage_FollowWaypointsTakeOff = 27,
    aiForcedMessage_Taxi = 28,
    aiForcedMessage_End = 30,
};

// The forced state (the Logic record's current priority slot): forced, none, or an escort slot 0..2.
constexpr int32_t aiForcedState_Forced = -2;
constexpr int32_t aiForcedState_None = -1;

// Priority levels of the Knowledge record; slots 0-2 come from the placement or a group.
constexpr int32_t aiPriority_LevelCount = 4;
constexpr int32_t aiPriority_GroupLevels = 3;

// The head of one priority slot of the complex Knowledge record.
struct aiPrioritySlotHead
{
    int32_t priorityIndex;   // in the mission's priority table; -1 none
    uint32_t slotFlags;
    int32_t slotState;       // 0 not possible, 1 possible, 2 ready
    int32_t strategicValue;
};

// ---- Behaviour ids ----
// A global counter, incremented before each use: the new value names the forced behaviour.
int32_t aiForcedBehaviour_NewId();
// The last id handed out.
int32_t aiForcedBehaviour_GetLastId();
// -1 again (a new mission's entity manager): the next id is 0.
void aiForcedBehaviour_ResetIds();

// ---- Logic and Knowledge fields ----
// False when the entity's Logic record does not hold the current slot (simple and player logic).
bool aiEntity_GetForcedState(const aiEntity& entity, int32_t* state);
bool aiEntity_SetForcedState(aiEntity& entity, int32_t state);
// The flight flags of an aircraft's Physics record; false for other types and without one.
bool aiEntity_GetFlightFlags(const aiEntity& entity, uint16_t* flags);
// False when the level is outside 0..3 or the entity has no complex Knowledge record.
bool aiEntity_GetPrioritySlot(const aiEntity& entity, int32_t level, aiPrioritySlotHead* slot);

// ---- Operations on an entity (the entity methods call these) ----
// Only for ComplexAIAircraft: a new behaviour id, message 25, forced state -2; the id. Other
// types report and get -1.
int32_t aiEntityControl_ForceManoeuvre(aiEntity& entity, int32_t manoeuvre, int32_t secondValue, float amount);
// For a living entity: forced state -1 and message 30.
void aiEntityControl_EndForcedBehaviour(aiEntity& entity);
// Sets DropPayloadPending and gives the selected weapon group the release count.
void aiEntityControl_DropPayload(aiEntity& entity, int32_t count);
// Disables (true) or re-enables the primary weapon group, when there is one.
void aiEntityControl_DisablePrimaryWeapon(aiEntity& entity, bool disable);
// True for the aircraft types; for another entity the two lines saying that the call (as the
// script made it, "Entity_EnforceSpeedCap(3, 1)") supports aircraft only are reported.
bool aiEntityScript_IsAircraftOrReport(const aiEntity& entity, const char* call);
// Aircraft only: clears (enforce) or sets the speed-cap-off flight flag; another type reports
// that Entity_EnforceSpeedCap supports aircraft only.
void aiEntityControl_EnforceSpeedCap(aiEntity& entity, bool enforce);
// The killer starts a scripted ace kill of the target.
void aiEntityControl_AceKill(aiEntity& killer, aiEntity& target, int32_t first, int32_t second);

// ---- Script functions' operations, by placement id ----
int32_t aiEntityScript_ForceManoeuvre(int32_t placementId, int32_t manoeuvre, int32_t secondValue, float amount);
void aiEntityScript_ForceFlyStraight(int32_t placementId, float duration);
void aiEntityScript_ForceWait(int32_t placementId);
void aiEntityScript_ForceCrashInto(int32_t crasherId, int32_t targetId);
int32_t aiEntityScript_Taxi(int32_t placementId, int32_t waypoint, float speed);
// Always -1; the offsets are passed only when either differs from -1.
int32_t aiEntityScript_ForceFollowWaypoints(int32_t placementId, int32_t waypoint, float speed, bool takeOff,
                                            int32_t secondWaypoint, float offsetA, float offsetB);
void aiEntityScript_EndForcedBehaviour(int32_t placementId);
void aiEntityScript_ForceAceKill(int32_t targetId, int32_t killerId, float value, int32_t first, int32_t second);
bool aiEntityScript_AceKill(int32_t targetId, int32_t killerId, int32_t first, int32_t second);

void aiEntityScript_SetSpeed(int32_t placementId, float speed);
float aiEntityScript_GetSpeed(int32_t placementId);
float aiEntityScript_GetMaxSpeed(int32_t placementId);

// The priority of a placement id as an index of the mission's priority table; -1 for -1, and
// -1 reported as "<function>(a, b, c) - priority not found" for an id without an entry.
int32_t aiEntityScript_LookUpPriority(const char* function, int32_t a, int32_t b, int32_t priorityId);
void aiEntityScript_SetPriority(int32_t placementId, int32_t level, int32_t priorityId);
void aiEntityScript_SetPriorityGroup(int32_t placementId, int32_t groupId);

void aiEntityScript_DropPayload(int32_t placementId, int32_t count);
bool aiEntityScript_HasActiveProjectiles(int32_t placementId, int32_t kind);
