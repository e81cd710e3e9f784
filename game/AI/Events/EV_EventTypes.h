#pragma once
// The game event types: numbers, payload records and their defaults. The numbers are part of
// every raise, registration and pipe message (id evEventPipeIdBase + type), so they never
// change. Payloads are plain records of fixed size, copied into the queue when raised.

#include <cstdint>

#include "AI/Events/EV_DamageEvents.h"

// X(number, name): the name without its evEvent_ prefix.
#define EV_EVENT_TYPES(X)                                                                                              \
    X(0, DamageEffect)                                                                                                 \
    X(1, EntityDying)                                                                                                  \
    X(2, EntityDead)                                                                                                   \
    X(3, EntityRespawn)                                                                                                \
    X(4, AceKillActivated)                                                                                             \
    X(5, AceKillStateChange)                                                                                           \
    X(6, ProjectileFired)                                                                                              \
    X(7, ProjectileRemoved)                                                                                            \
    X(8, CityscapeDamage)                                                                                              \
    X(9, ScriptMessage)                                                                                                \
    X(10, LandMark)                                                                                                    \
    X(11, FiringStarted)                                                                                               \
    X(12, FiringStopped)                                                                                               \
    X(13, Reserved13)                                                                                                  \
    X(14, Reserved14)                                                                                                  \
    X(15, PlayerObjectiveStateChange)                                                                                  \
    X(16, RecycleEntities)                                                                                             \
    X(17, VariableReplicationUpdate)                                                                                   \
    X(18, Reserved18)                                                                                                  \
    X(19, FlakFire)                                                                                                    \
    X(20, NetworkPlayerJoined)                                                                                         \
    X(21, NetworkPlayerLeft)                                                                                           \
    X(22, TurretTarget)                                                                                                \
    X(23, StatisticChange)                                                                                             \
    X(24, TeamStatisticChange)                                                                                         \
    X(25, StatisticsUpdate)                                                                                            \
    X(26, TokenRequest)                                                                                                \
    X(27, DogfightAttackCue)                                                                                           \
    X(28, DispatchEnd)

enum evEventType : int32_t
{
#define EV_EVENT_ENUM(number, name) evEventType_##name = number,
    EV_EVENT_TYPES(EV_EVENT_ENUM)
#undef EV_EVENT_ENUM
    evEventType_Count = 29,
};

// Pipe message id of type t: evEventPipeIdBase + t.
constexpr uint32_t evEventPipeIdBase = 0x0E1E1001u;

// Payload bytes per type, in type order.
inline constexpr uint32_t k_evEventPayloadSizes[evEventType_Count] = {
    108, 128, 4, 12, 32, 24, 28, 24, 136, 324, 20, 20, 16, 12, 1, 8, 280, 1024, 4, 16, 20, 20, 12, 16, 16, 68, 12, 8, 4};

// "evEvent_DamageEffect" ...; null outside 0..28.
const char* evEventType_GetName(int32_t type);

// Writes the default payload of the type (what a pipe message's bytes are read over); false
// outside 0..28.
bool evEvent_SetDefault(int32_t type, void* payload);

// ---------------------------------------------------------------------------
// Payloads of types 2 to 28 (types 0 and 1 are the damage and dying records).

struct evEvent_EntityDead
{
    int32_t entityId = -1;
};

struct evEvent_EntityRespawn
{
    int32_t entityId = -1;
    // Set when the respawn must not be announced to the other players (recycled entities).
    uint8_t informationalOnly = 0;
    uint8_t unused[3] = {};
    int32_t spawnerId = -1;
};

struct evEvent_AceKillActivated
{
    int32_t playerId = -1;
    int32_t targetId = -1;
    float charge = 1.0f;
    float slowMotion = -1.0f;
    int32_t value = 3;
    int32_t values[3] = {};
};

struct evEvent_AceKillStateChange
{
    int32_t playerId = -1;
    int32_t targetId = -1;
    int32_t state = 0; // 1 to 6
    float networkTime = -1.0f;
    float value = 1.0f;
    int32_t extra = 0;
};

struct evEvent_ProjectileFired
{
    int32_t projectileIndex = -1;
    int32_t launchPointIndex = -1;
    int32_t weaponKind = 0;
    int32_t weaponSet = 0; // 0 primary, 1 secondary
    float position[3] = {};
};

struct evEvent_ProjectileRemoved
{
    int32_t projectileIndex = -1;
    int32_t weaponKind = 0;
    uint8_t reason = 8;
    uint8_t unused[3] = {};
    float position[3] = {};
};

struct evEvent_CityscapeDamage
{
    int32_t blockKey[2] = {};
    float position[3] = {};
    int32_t sizeClass = 3;
    int32_t damagePoints = 0; // at least 1 when raised
    // Passed to every entity standing on the damaged block.
    evEvent_DamageEffect damage;

    // 1 for weapon kinds 1, 2 and 9; 2 for 3, 4, 5 and 8; 3 for every other kind.
    static int32_t SizeClassOfWeapon(int32_t weaponKind);
};

struct evEvent_ScriptMessage
{
    int32_t targetId = -1; // peer or player the message is for
    char eventName[64] = {};
    char arguments[256] = {};
};

struct evEvent_LandMark
{
    int32_t landmarkId = -1;
    int32_t value = 0;
    float position[3] = {};
};

struct evEvent_FiringStarted
{
    int32_t entityId = -1;
    int32_t weaponKind = 0;
    uint8_t flags = 1; // turret machine-gun groups raise 2
    uint8_t unused[3] = {};
    int32_t weaponIndex = -1; // weapon point or group
    int32_t value = 0;
};

struct evEvent_FiringStopped
{
    int32_t entityId = -1;
    int32_t weaponKind = 0;
    uint8_t flags = 1;
    uint8_t unused[3] = {};
    int32_t weaponIndex = -1;
};

struct evEvent_Reserved13
{
    int32_t id = -1;
    float value = 0.0f;
    uint8_t flag = 0;
    uint8_t unused[3] = {};
};

struct evEvent_Reserved14
{
    uint8_t value = 0;
};

struct evEvent_PlayerObjectiveStateChange
{
    int32_t objectiveId = -1;
    int32_t state = -1;
};

struct evEvent_RecycleEntities
{
    static constexpr int32_t kMaxEntities = 64;
    static constexpr int32_t kMaxCountLimit = 16;

    int32_t recyclerId = -1;
    uint8_t recyclerSlot = 0;
    uint8_t unused[3] = {};
    int32_t id = -1;
    int32_t countLimit = kMaxCountLimit;
    int32_t secondId = -1;
    int32_t callerValue = -1;
    // Ended by -1 when fewer than 64.
    int32_t entityIds[kMaxEntities] = {-1};

    // Limits above 16 become 16.
    void SetCountLimit(int32_t limit) { countLimit = limit > kMaxCountLimit ? kMaxCountLimit : limit; }
    // Copies up to 64 ids; -1 follows the last when there are fewer.
    void SetEntities(const int32_t* ids, int32_t count);
};

struct evEvent_VariableReplicationUpdate
{
    // Zero-terminated; an event with an empty text is never raised.
    char text[1024] = {};
};

struct evEvent_Reserved18
{
    int32_t id = -1;
};

struct evEvent_FlakFire
{
    int32_t batteryId = -1;      // the battery's placement id
    int32_t targetId = -1;       // entity id of the marked aircraft
    float arrivalTime = 0.0f;    // network time at which the target reaches the marker
    int32_t shots = 0;
};

struct evEventNetworkPlayer
{
    int32_t playerId = -1;
    char name[16] = {};
};
struct evEvent_NetworkPlayerJoined : evEventNetworkPlayer
{
};
struct evEvent_NetworkPlayerLeft : evEventNetworkPlayer
{
};

struct evEvent_TurretTarget
{
    int32_t ownerId = -1;
    int32_t turretIndex = 0;
    int32_t targetId = -1;
};

struct evEvent_StatisticChange
{
    int32_t ownerId = -1;
    int32_t statisticId = -1;
    float value = 0.0f;
    int32_t mode = 3;
};

struct evEvent_TeamStatisticChange
{
    int32_t team = 4; // the network listener ignores teams above 4
    int32_t statisticId = -1;
    float value = 0.0f;
    int32_t mode = 3;
};

struct evEvent_StatisticsUpdate
{
    int32_t ownerId = -1;
    uint8_t playerSlot = 16; // 16: no player
    uint8_t unused[3] = {};
    float values[15] = {};
};

struct evEvent_TokenRequest
{
    int32_t requesterId = -1;
    int32_t targetId = -1; // -1: every target
    uint8_t attack = 1;    // 1 attack token, 0 defend token
    uint8_t action = 0;    // 0 request, 1 release, 2 release every token the entity holds
    uint8_t unused[2] = {};
};

struct evEvent_DogfightAttackCue
{
    int32_t attackerId = -1;
    int32_t targetId = -1;
};

struct evEvent_DispatchEnd
{
    int32_t value = 0;
};

// Every payload has its type's size.
#define EV_EVENT_CHECK_SIZE(number, name)                                                                              \
    static_assert(sizeof(evEvent_##name) == k_evEventPayloadSizes[number], "evEvent_" #name " has the wrong size");
EV_EVENT_TYPES(EV_EVENT_CHECK_SIZE)
#undef EV_EVENT_CHECK_SIZE
