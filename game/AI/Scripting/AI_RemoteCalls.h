#pragma once
// Remote calls of the entity side: code that runs as a job (or inside the AI program) records
// calls to the entity manager and to aiEntityModify into pipes (IV_Invoke); the main thread
// replays each pipe at a fixed point of the frame through the procedure tables here. Also the
// dispatcher that runs an AI program with the five targets bound, and the logic shutdown of one
// entity with recording bound on the main thread.

#include <cstdint>

#include "Maths/MA_Vector.h"
#include "systemsproxy/Invoke/IV_Invoke.h"
#include "systemsproxy/VerennaProxy/VN_PipePool.h"

class aiEntity;
struct evEvent_EntityDying;

// Entity manager procedures.
enum aiEntityManagerProc : uint32_t
{
    aiEntityManagerProc_GetWeaponSpec = 0x2323001,
    aiEntityManagerProc_SelectWeaponGroup5 = 0x2323002,
    aiEntityManagerProc_SelectWeaponGroup7 = 0x2323003,
    aiEntityManagerProc_SelectNextWeaponGroup = 0x2323004,
    aiEntityManagerProc_GetListLiveCount = 0x2323005,
    aiEntityManagerProc_OrControlFlags = 0x2323006,
    aiEntityManagerProc_OrControlFlags2 = 0x2323007,
    aiEntityManagerProc_RequestAssistKill = 0x2323008,
    aiEntityManagerProc_ObjectiveFinished = 0x2323009,
    aiEntityManagerProc_WaypointProgress = 0x232300A,
    aiEntityManagerProc_VisitWaypoint = 0x232300B,
    aiEntityManagerProc_VisitWaypointEventOnly = 0x232300C,
    aiEntityManagerProc_EnableTurrets = 0x232300D,
    aiEntityManagerProc_DisableTurrets = 0x232300E,
    aiEntityManagerProc_TakeOff = 0x232300F,
    aiEntityManagerProc_VisitedValue = 0x2323010,
    aiEntityManagerProc_DestroyHitLocation = 0x2323011,
    aiEntityManagerProc_SetBattleCameraSubject = 0x2323012,
    aiEntityManagerProc_StartAceKill = 0x2323013,
};
constexpr uint32_t aiEntityManagerProc_First = 0x2323001;
constexpr uint32_t aiEntityManagerProc_Last = 0x2323013;

constexpr uint32_t aiWeaponSpec_Size = 56;
constexpr int32_t aiWeaponEffect_Primary = 16;
constexpr int32_t aiWeaponEffect_Selected = 32;
// Byte offset of the turret state word in a Turret record (bit 0: enabled), after the owner's
// entity id.
constexpr uint32_t aiTurret_StateWordOffset = 4;
// Hit-location kinds (ace-kill target types) the hit-location destruction distinguishes.
constexpr int32_t aiHitLocationKind_Turret = 5;
constexpr int32_t aiHitLocationKind_Engine = 7;

// {records read, records handled} of one replay.
struct aiReplayCounts
{
    int32_t records = 0;
    int32_t handled = 0;
};

// Replays the records of its own procedure range; other records are skipped and count as
// unhandled. Leaves the pipe's count word as it is (the caller clears it).
aiReplayCounts aiReplayEntityManagerPipe(vnPipe* pipe);
aiReplayCounts aiReplayEntityModifyPipe(vnPipe* pipe);
// The event manager's receiver (job events re-raised).
aiReplayCounts aiReplayEventPipe(vnPipe* pipe);
// The token system's and query manager's receivers: whatever their owners registered; until
// then nothing is handled.
typedef aiReplayCounts (*aiPipeReceiver)(vnPipe* pipe);
void aiRemoteCalls_SetReceiver(ivInvokeTarget target, aiPipeReceiver receiver);
aiReplayCounts aiReplayPipe(ivInvokeTarget target, vnPipe* pipe);
// For receivers kept elsewhere: replays the records of [first, last] through the handler, which
// reads its payload from in and returns true when it took the record; other records are skipped
// and count unhandled.
typedef bool (*aiProcHandler)(uint32_t id, uint32_t size, ivResult result, vnReceivePipe* in, void* user);
aiReplayCounts aiReplayProcRange(vnPipe* pipe, uint32_t first, uint32_t last, aiProcHandler handler, void* user);

// ---------------------------------------------------------------------------
// What the replay needs of the weapon system; registered by its owner. Without one an entity
// has no weapon groups.
class aiWeaponGroupSource
{
public:
    virtual ~aiWeaponGroupSource() = default;
    virtual int32_t GetGroupCount(const aiEntity& entity) const = 0;
    virtual bool GroupExists(const aiEntity& entity, int32_t group) const = 0;
    virtual int32_t GetGroupKind(const aiEntity& entity, int32_t group) const = 0;
    virtual bool IsGroupUsable(const aiEntity& entity, int32_t group) const = 0;
    virtual int32_t GetCurrentGroup(const aiEntity& entity) const = 0;
    virtual void SetCurrentGroup(aiEntity& entity, int32_t group) = 0;
    virtual int32_t GetPrimaryGroup(const aiEntity& entity) const = 0;
    // Copies the group's 56-byte weapon specification; false when it has none.
    virtual bool GetWeaponSpec(const aiEntity& entity, int32_t group, void* spec) const = 0;
    // The weapon system's turrets-changed mark.
    virtual void MarkTurretsChanged() = 0;
};
void aiRemoteCalls_SetWeaponGroupSource(aiWeaponGroupSource* source);
aiWeaponGroupSource* aiRemoteCalls_GetWeaponGroupSource();

// Main-thread operations behind the procedures (also callable directly).
// Steps through the groups for one of the kind that is usable; falls back to any usable group.
bool aiWeaponGroups_SelectKind(aiEntity& entity, int32_t kind);
void aiWeaponGroups_SelectNextUsable(aiEntity& entity);
// Destroys the occurrence-th intact hit location of the kind; true.
bool aiEntityManager_DestroyHitLocation(int32_t attacker, int32_t target, int32_t kind, int32_t occurrence);

// ---------------------------------------------------------------------------
// Job side: each writes one record into the bound pipe (fatal when unbound).
namespace aiEntityManagerInvoke
{
void GetWeaponSpec(int32_t entity, int32_t weaponEffect, ivResult result);
void SelectWeaponGroup5(int32_t entity, ivResult result);
void SelectWeaponGroup7(int32_t entity, ivResult result);
void SelectNextWeaponGroup(int32_t entity);
void GetListLiveCount(int32_t listId, ivResult result);
void OrControlFlags(int32_t entity, uint32_t bits);
void OrControlFlags2(int32_t entity, uint32_t bits);
void RequestAssistKill(int32_t first, int32_t second);
void ObjectiveFinished(const void* record, uint32_t size);
void WaypointProgress(int32_t squadMember, int32_t value);
void VisitWaypoint(int32_t entity, int32_t waypointRecord);
void VisitWaypointEventOnly(int32_t entity, int32_t waypointRecord);
void EnableTurrets(int32_t entity);
void DisableTurrets(int32_t entity);
void TakeOff(int32_t entity);
void VisitedValue(int32_t entity, int32_t value);
void DestroyHitLocation(int32_t attacker, int32_t target, int32_t kind, int32_t occurrence, ivResult result);
void SetBattleCameraSubject(int32_t entity);
// The ace-kill sequence of the pair (accepted and logged until the sequence player takes it).
void StartAceKill(int32_t attacker, int32_t target, int32_t sequence0, int32_t sequence1);
} // namespace aiEntityManagerInvoke

namespace aiEntityModifyInvoke
{
void Jolt(int32_t entity, float strength);
void SetPosition(int32_t entity, const maVector3D& position);
void PointAt(int32_t entity, const maVector3D& point);
void SetPhysicsStateBits(int32_t entity, uint32_t bits);
void BeginDying(int32_t entity, const evEvent_EntityDying& dying);
void ClearFlightFlags(int32_t entity, uint16_t bits);
void SetFlightFlags(int32_t entity, uint16_t bits);
void ClearKnowledgeFlags(int32_t entity, uint32_t bits);
void SetKnowledgeFlags(int32_t entity, uint32_t bits);
void RecordAttacker(int32_t entity, int32_t attacker);
void RemoveAttacker(int32_t entity, int32_t attacker);
void SendEscortFormationMove(int32_t entity, int32_t squadId, const maVector3D& offset);
void SendEscortSlotMove(int32_t entity, int32_t squadId, int32_t escortSlot);
void SetMinimumSpeedOverride(int32_t entity, int32_t other, float factor);
void DropHeldToken(int32_t entity, int32_t tokenKind, int32_t target);
void DropTokenHolder(int32_t entity, int32_t tokenKind, int32_t holder);
void GainConedTarget(int32_t searchlight, int32_t target);
void LoseConedTarget(int32_t searchlight, int32_t target);
void SetDogfightValue(int32_t entity, float value);
} // namespace aiEntityModifyInvoke

// ---------------------------------------------------------------------------
// The dispatcher: runs one AI program stream (registered as the pipe pool's consumer). The
// stream's data blocks, after its 8-byte header: the results-buffer id (4 bytes), then five
// {pipe, capacity} blocks (ivPipeBlock) in target order; then instructions to the end.
void aiRemoteCallDispatcher_Consume(vnPipeReadView* view, uint32_t value);
// Writes the leading data blocks of a program.
void aiRemoteCallDispatcher_WriteBlocks(vnStreamWriter& writer, uint32_t resultsBufferId,
                                        const ivPipeBlock pipes[ivInvokeTarget_Count]);
// Bytes the leading blocks take.
uint32_t aiRemoteCallDispatcher_GetBlockBytes();

// Runs the entity's logic shutdown on the main thread with the entity manager, token system,
// entity-modify and query targets bound to the terminate-logic pipe (1024 bytes), then replays
// the pipe through the four receivers. The shutdown itself is given (the AI's, later).
typedef void (*aiLogicShutdown)(aiEntity& entity);
void aiRemoteCalls_SetLogicShutdown(aiLogicShutdown shutdown);
// The results buffer current meanwhile: the entity's group buffer of the AI aircraft job set
// (slot / 8), when the caller gives the set's buffers.
void TerminateEntityLogic(aiEntity& entity, ivResultsBuffer* const* groupBuffers = nullptr, uint32_t groupCount = 0);
constexpr uint32_t aiTerminateLogicPipeBytes = 1024;
