#pragma once
// The query manager's remote calls, sender side: code that runs inside jobs (or in the AI update
// on the main thread with the manager's own pipe bound) writes each call into the pipe bound to
// the query-manager slot of its thread; the manager carries the calls out on the main thread
// (aiQueryManager::DispatchRemoteCall). Calls that answer reserve a slot in the calling thread's
// current results buffer first, tagged with the method id; the answer is in that slot once the
// pipe has been read (deferred queries: a frame later).
//
// Record: method id, payload bytes, result handle (0: no answer or no slot), then the arguments
// packed in order with no padding (aiQuery 48 bytes, ids and masks 4, fall-back flags 1).

#include <cstdint>

#include "AI/Squads/AI_QueryRecords.h"
#include "Maths/MA_Vector.h"
#include "systemsproxy/Invoke/IV_Results.h"

struct aiQuery;

enum aiQueryMethod : uint32_t
{
    aiQueryMethod_FindNearestUntargetedInList = 0x111001, // querier, list -> entity id
    aiQueryMethod_FindNearestEnemy = 0x111002,            // querier, kind -> entity id
    aiQueryMethod_FindNearestHarassingInList = 0x111003,  // querier, list -> entity id
    aiQueryMethod_GetTargetRecord = 0x111004,             // entity -> aiTargetRecord
    aiQueryMethod_FindEntity = 0x111005,                  // query -> entity id (deferred)
    aiQueryMethod_FindEntityInList = 0x111006,            // query, list, fall back -> entity id
    aiQueryMethod_FindTargetRecord = 0x111007,            // query -> aiTargetRecord (deferred)
    aiQueryMethod_FindTargetRecordInList = 0x111008,      // query, list, fall back -> aiTargetRecord
    aiQueryMethod_FindNearestWaypoint = 0x111009,         // point, hint mask -> waypoint id
    aiQueryMethod_ChooseWaypointNear = 0x11100A,          // point, hint mask -> aiWaypointPositionAnswer
    aiQueryMethod_ChooseNextWaypoint = 0x11100B,          // entity, waypoint, hint mask -> aiWaypointPositionAnswer
    aiQueryMethod_GetWaypointPosition = 0x11100C,         // waypoint -> aiWaypointPositionAnswer
    aiQueryMethod_FindMovementPath = 0x11100D,            // waypoint, waypoint -> path index
    aiQueryMethod_GetMovementPath = 0x11100E,             // path index -> aiMovementPath
    aiQueryMethod_CompletePathSequence = 0x11100F,        // waypoint, hint mask -> aiPathSequence
    aiQueryMethod_GetTargetingKnowledge = 0x111010,       // entity -> aiTargetingKnowledge
    aiQueryMethod_ForceTurretTarget = 0x111011,           // entity, turret (negative: all), target
    aiQueryMethod_SetTurretTargetEntity = 0x111012,       // entity, turret, target
    aiQueryMethod_SetTurretTargetFromQuery = 0x111013,    // query, entity, turret (deferred)
    aiQueryMethod_SetTurretTargetFromList = 0x111014,     // query, entity, turret, list, fall back
    aiQueryMethod_SetSharedTurretTarget = 0x111015,       // entity, turret, target
    aiQueryMethod_SetSharedTurretTargetFromQuery = 0x111016, // query, entity, turret (deferred)
    aiQueryMethod_SetSharedTurretTargetFromList = 0x111017,  // query, entity, turret, list, fall back
    aiQueryMethod_SetKnowledgeTarget = 0x111018,          // entity, target
    aiQueryMethod_SetKnowledgeTargetToPlayer = 0x111019,  // entity
    aiQueryMethod_SetKnowledgeTargetFromQuery = 0x11101A, // query (deferred)
    aiQueryMethod_GetCloudFactor = 0x11101B,              // entity, entity -> float
    aiQueryMethod_AllocateApproachSector = 0x11101C,      // entity -> aiApproachSector
    aiQueryMethod_ReleaseApproachSector = 0x11101D,       // entity, sector, band
};
constexpr uint32_t aiQueryMethod_First = aiQueryMethod_FindNearestUntargetedInList;
constexpr uint32_t aiQueryMethod_Last = aiQueryMethod_ReleaseApproachSector;

// Payload bytes of a method's arguments; 0 for an id outside the set.
uint32_t aiQueryMethod_GetPayloadSize(uint32_t method);

// One proxy per method. Those that answer return the result handle (ivResult_None when no slot
// was free; nothing is sent then).
namespace aiQueryInvoke
{
ivResult FindNearestUntargetedInList(int32_t querier, int32_t listId);
ivResult FindNearestEnemy(int32_t querier, int32_t kind);
ivResult FindNearestHarassingInList(int32_t querier, int32_t listId);
ivResult GetTargetRecord(int32_t entity);
ivResult FindEntity(const aiQuery& query);
ivResult FindEntityInList(const aiQuery& query, int32_t listId, bool fallBack);
ivResult FindTargetRecord(const aiQuery& query);
ivResult FindTargetRecordInList(const aiQuery& query, int32_t listId, bool fallBack);
ivResult FindNearestWaypoint(const maVector3D& point, uint32_t hintMask);
ivResult ChooseWaypointNear(const maVector3D& point, uint32_t hintMask);
ivResult ChooseNextWaypoint(int32_t entity, int32_t waypoint, uint32_t hintMask);
ivResult GetWaypointPosition(int32_t waypoint);
ivResult FindMovementPath(int32_t fromWaypoint, int32_t toWaypoint);
ivResult GetMovementPath(int32_t pathIndex);
ivResult CompletePathSequence(int32_t startWaypoint, uint32_t hintMask);
ivResult GetTargetingKnowledge(int32_t entity);
void ForceTurretTarget(int32_t entity, int32_t turret, int32_t target);
void SetTurretTargetEntity(int32_t entity, int32_t turret, int32_t target);
void SetTurretTargetFromQuery(const aiQuery& query, int32_t entity, int32_t turret);
void SetTurretTargetFromList(const aiQuery& query, int32_t entity, int32_t turret, int32_t listId, bool fallBack);
void SetSharedTurretTarget(int32_t entity, int32_t turret, int32_t target);
void SetSharedTurretTargetFromQuery(const aiQuery& query, int32_t entity, int32_t turret);
void SetSharedTurretTargetFromList(const aiQuery& query, int32_t entity, int32_t turret, int32_t listId,
                                   bool fallBack);
void SetKnowledgeTarget(int32_t entity, int32_t target);
void SetKnowledgeTargetToPlayer(int32_t entity);
void SetKnowledgeTargetFromQuery(const aiQuery& query);
ivResult GetCloudFactor(int32_t first, int32_t second);
ivResult AllocateApproachSector(int32_t entity);
void ReleaseApproachSector(int32_t entity, int32_t sector, int32_t band);
} // namespace aiQueryInvoke
