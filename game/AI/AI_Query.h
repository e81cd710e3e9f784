#pragma once
// Queries that per-entity code posts to the query manager from inside jobs, and their answers.
// A query is a remote call on the bound query-manager pipe with a result handle; the answer is
// in the handle's slot from the next step on. Until the full query service comes, the query
// manager answers entity-state and waypoint queries from the entity table and the mission's
// waypoint map.

#include <cstdint>

#include "Maths/MA_Vector.h"
#include "systemsproxy/Invoke/IV_Results.h"

struct ivResultDatabase;

enum aiQueryProcedure : uint32_t
{
    aiQueryProcedure_EntityState = 0x111004,      // int32 entity id -> aiEntityStateAnswer
    aiQueryProcedure_NearestWaypoint = 0x111009,  // aiNearestWaypointRequest -> int32 waypoint id
    aiQueryProcedure_Waypoint = 0x11100b,         // int32 waypoint id -> aiWaypointAnswer
    aiQueryProcedure_NextWaypoint = 0x11100c,     // int32 waypoint id -> its successor's answer
    aiQueryProcedure_Targeting = 0x111018,        // aiTargetingRequest -> the asker's target record
    aiQueryProcedure_BoxSearch = 0x11101A,
    aiQueryProcedure_PickTargetFromList = 0x111001,  // aiListPickRequest -> int32 entity id or -1
    aiQueryProcedure_PickAttackerOfList = 0x111003,  // aiListPickRequest -> int32 entity id or -1        // aiBoxSearchRequest -> the asker's target records
};

// 64 bytes: position first, health at word 11. Unknown entities answer id -1, health 0.
struct aiEntityStateAnswer
{
    float position[3];
    float speed;
    float orientation[4];          // w, x, y, z
    int32_t entityType;
    int32_t unitType;
    int32_t team;
    float health;                  // the health fraction, 0..1
    int32_t entityId;
    uint32_t m_unused[3];
};
static_assert(sizeof(aiEntityStateAnswer) == 64);

struct aiNearestWaypointRequest
{
    float position[3];
    int32_t filter;                // hint-flag mask; 0 any waypoint
};

// A waypoint by its placement id; id -1 when there is none. The successor is the waypoint of
// its first link (-1 none).
struct aiWaypointAnswer
{
    int32_t waypointId;
    int32_t successorId;
    int32_t hintFlags;
    float position[3];
    float orientation[4];
};
static_assert(sizeof(aiWaypointAnswer) == 40);

// The targeting request: the asker's hostile or friendly target record (by the target's team)
// is rewritten with what the target is now. No result handle.
struct aiTargetingRequest
{
    int32_t entityId;
    int32_t targetId;
};

// Words 2, 4 and 5 of a box search.
enum aiBoxSearchRelation : int32_t
{
    aiBoxSearchRelation_Friendly = 0,
    aiBoxSearchRelation_Hostile = 1,
    aiBoxSearchRelation_Both = 2,
};
enum aiBoxSearchMode : int32_t
{
    aiBoxSearchMode_FillEmpty = 1,  // only a target record with no living target is written
    aiBoxSearchMode_Replace = 2,    // the nearest replaces what the record holds
};

// The box search (12 words): the nearest entity inside the box that passes the masks, of the
// relation asked, is written into the asker's hostile or friendly target record. The masks
// have one bit per aiEntityType and per aiUnitType (-1: any).
struct aiBoxSearchRequest
{
    int32_t entityTypeMask;
    int32_t unitTypeMask;
    int32_t relation;              // aiBoxSearchRelation
    int32_t entityId;              // the asker
    int32_t mode;                  // aiBoxSearchMode
    int32_t livingOnly;            // 1: entities that are neither dying nor dead
    float boxMin[3];
    float boxMax[3];
};
static_assert(sizeof(aiBoxSearchRequest) == 48);

// Posting (from a job with the query manager bound): the handle, or 0 when no result slot or
// no room in the pipe.
ivResult aiQuery_EntityState(int32_t entityId);
ivResult aiQuery_FindNearestWaypoint(const maVector3D& position, int32_t filter);
ivResult aiQuery_Waypoint(int32_t waypointId);
ivResult aiQuery_NextWaypoint(int32_t waypointId);
// Calls without an answer handle: false when the pipe has no room.
bool aiQuery_RequestTargeting(int32_t entityId, int32_t targetId);
bool aiQuery_BoxSearch(const aiBoxSearchRequest& request);

// The answers (main thread, from the entity table and the current waypoint map).
aiEntityStateAnswer aiQuery_AnswerEntityState(int32_t entityId);
int32_t aiQuery_AnswerNearestWaypoint(const aiNearestWaypointRequest& request);
aiWaypointAnswer aiQuery_AnswerWaypoint(int32_t waypointId);
// Rewrite the asker's knowledge target records (main thread, between the job stages). False
// when the asker has no complex knowledge record or nothing was written.
bool aiQuery_AnswerTargeting(const aiTargetingRequest& request);
bool aiQuery_AnswerBoxSearch(const aiBoxSearchRequest& request);

// Answers one replayed call of the procedures above (payload of its size): true when the code
// is one of them. A short payload answers as for id -1 (calls without a handle: nothing).
bool aiQuery_AnswerCall(uint32_t code, const void* payload, uint32_t size, const ivResultDatabase* registry,
                        ivResult handle);

// Target choice from an entity list (attack) or among the list's attackers (defend).
struct aiListPickRequest
{
    int32_t entityId;
    int32_t listId;
};
ivResult aiQuery_PickTargetFromList(int32_t entityId, int32_t listId);
ivResult aiQuery_PickAttackerOfList(int32_t entityId, int32_t listId);
// The living member nearest the asker (never the asker), -1 for none. Until the threat
// knowledge of lists is kept, no attacker of a list is known: -1.
int32_t aiQuery_AnswerPickTargetFromList(const aiListPickRequest& request);
int32_t aiQuery_AnswerPickAttackerOfList(const aiListPickRequest& request);

// ---------------------------------------------------------------------------
// Waypoint paths, clock-face positions and the player notice (AI_QueryWaypoints.cpp).
enum aiQueryProcedureWaypoints : uint32_t
{
    aiQueryProcedure_Path = 0x11100f,                 // aiPathRequest -> aiPathAnswer
    aiQueryProcedure_TellAboutPlayer = 0x111019,      // int32 entity id; no answer
    aiQueryProcedure_ClockPosition = 0x11101c,        // aiClockPositionRequest -> two int32 words
    aiQueryProcedure_ReleaseClockPosition = 0x11101d, // aiClockPositionRelease; no answer
};

// Most points a path answer holds (the answer fills a 132-byte result slot).
constexpr int32_t aiPathAnswer_MaxPoints = 32;

// A path from the start waypoint along the links to the nearest waypoint (fewest links, links
// in order) whose hint flags share a bit with the end kind.
struct aiPathRequest
{
    int32_t startWaypoint;
    int32_t endKind;               // aiWaypointHint bits: 2 take-off, 16 taxi end, 128 path end
};

// The waypoints' placement ids from the start to the end; count 0 when there is no such path.
struct aiPathAnswer
{
    int32_t count;
    int32_t waypoints[aiPathAnswer_MaxPoints];
};
static_assert(sizeof(aiPathAnswer) == 132);

struct aiClockPositionRequest
{
    int32_t entityId;
    int32_t targetId;
};

struct aiClockPositionRelease
{
    int32_t targetId;
    int32_t clockPosition;
    int32_t heightCode;
};

ivResult aiQuery_Path(int32_t startWaypoint, int32_t endKind);
void aiQuery_TellAboutPlayer(int32_t entityId);
ivResult aiQuery_ClockPosition(int32_t entityId, int32_t targetId);
void aiQuery_ReleaseClockPosition(int32_t targetId, int32_t clockPosition, int32_t heightCode);

aiPathAnswer aiQuery_AnswerPath(const aiPathRequest& request);
// Answers one replayed call of the procedures above: true when the code is one of them.
bool aiQuery_AnswerWaypointCall(uint32_t code, const void* payload, uint32_t size, const ivResultDatabase* registry,
                                ivResult handle);
