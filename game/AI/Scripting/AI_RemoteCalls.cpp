/*
 * Moves remote calls through byte pipes. The Invoke functions pack arguments behind a procedure id
 * and post them to a target; the replay functions walk a pipe's records and hand those within an
 * id range to a handler, which reads the arguments back in the order they were packed. Several
 * targets can share a pipe, because records outside the range are stepped over. Weapon groups,
 * logic shutdown and the token and query targets hang on file-level pointers that must be set
 * first and are checked for null. The dispatcher binds pipes for a program's stream, runs it and
 * signals completion.
 */
#include "AI/Scripting/AI_RemoteCalls.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "AI/Sequences/AI_BattleCamera.h"
#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityList.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/World/AI_EntityModify.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Mission/AI_Waypoint.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "AI/Squads/AI_SquadManager.h"
#include "AI/Flight/AI_VectorHelpers.h"
#include "AI/Events/EV_DamageEvents.h"
#include "AI/Events/EV_EventQueue.h"
#include "Collision/CN_CollisionModel.h"
#include "Collision/CN_HitLocation.h"
#include "systemsproxy/DataFlow/DF_InstructionProcessor.h"
#include "Tracing/CR_Log.h"

namespace
{
// Not owned. Whoever sets it must keep it alive or set it back to null; while it is null, group
// selection does nothing and weapon specs come back zeroed.
aiWeaponGroupSource* s_weaponGroups = nullptr;
// Called by TerminateEntityLogic while its pipe is bound, so what it posts is replayed before that
// function returns.
aiLogicShutdown s_logicShutdown = nullptr;
// Receivers for the two targets whose procedures are not handled here. While one is null,
// aiReplayPipe only counts that target's records.
aiPipeReceiver s_tokenReceiver = nullptr;
aiPipeReceiver s_queryReceiver = nullptr;

// ---------------------------------------------------------------------------
// Reading records

// A fixed-size argument list read field by field.
struct Reader
{
    vnReceivePipe* pipe;
    // Starts from 0, so a read that delivers nothing gives 0 and not a stray value.
    int32_t Int()
    {
        int32_t v = 0;
        vnReceivePipe_Read(pipe, &v, 4);
        return v;
    }
    // The conversion keeps the bit pattern, so flag words posted as int32_t come back unchanged.
    uint32_t Word() { return uint32_t(Int()); }
    float Float()
    {
        float v = 0.0f;
        vnReceivePipe_Read(pipe, &v, 4);
        return v;
    }
    maVector3D Vector()
    {
        float v[3] = {};
        vnReceivePipe_Read(pipe, v, sizeof(v));
        return maVector3D(v[0], v[1], v[2]);
    }
    // Takes only 2 bytes, to match the 6-byte payload that PostHalf writes.
    uint16_t Half()
    {
        uint16_t v = 0;
        vnReceivePipe_Read(pipe, &v, 2);
        return v;
    }
};

// The common replay loop: handler(id, size, result, reader) returns true when it took the record
// (and read exactly its payload); other records are skipped and count unhandled.
template <class Handler>
aiReplayCounts ReplayRange(vnPipe* pipe, uint32_t first, uint32_t last, Handler handler)
{
    aiReplayCounts counts;
    // The loop reads through its own position and leaves the pipe as it was, so the same pipe can
    // be walked several times, as TerminateEntityLogic does.
    vnReceivePipe reader = {pipe->buffer, pipe->capacity, 0};
    // Taken once, so records added while a handler runs are not visited.
    const uint32_t used = vnPipe_GetCount(pipe);
    while (reader.position < used)
    {
        uint32_t header[3] = {};
        // Three words lead each record: procedure id, payload size in bytes and result slot.
        for (uint32_t& word : header)
            vnReceivePipe_Read(&reader, &word, 4);
        const uint32_t id = header[0];
        const uint32_t size = header[1];
        const uint32_t payloadStart = reader.position;
        ++counts.records;
        // An empty range such as 1 to 0 matches no id, so the loop then only counts records.
        if (id >= first && id <= last)
        {
            Reader args{&reader};
            if (handler(id, size, ivResult(header[2]), args))
                ++counts.handled;
            // Whatever the handler read, the next record starts after this one's payload.
            if (reader.position < payloadStart + size)
                vnReceivePipe_Skip(&reader, payloadStart + size - reader.position);
        }
        else
        {
            vnReceivePipe_Skip(&reader, size);
        }
        // With a payload starting at 12 and a size of 8, the reader must now stand at 20. A
        // handler that read 12 bytes would leave it at 24, in the middle of the next record, and
        // everything after would be misread.
        if (reader.position != payloadStart + size)
            break; // a fatal report returned; reading stops here
    }
    return counts;
}

// Sends exactly size bytes, so the caller's slot must expect the same width: 1 for the yes/no
// answers, 4 for a count.
void SendResult(ivResult result, const void* data, uint32_t size)
{
    if (result != ivResult_None)
        ivResult_Send(ivResults_GetGameRegistry(), result, data, size);
}

// Takes the entity's own id, not a placement id. Gives null when there is no entity manager, so
// handlers need a single check.
aiEntity* GetEntity(int32_t id)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    return manager != nullptr ? manager->GetEntity(id) : nullptr;
}

// The status lives in the component table of the entity's current type, at the entity's slot. No
// manager or no table counts as inactive.
bool IsActive(const aiEntity& entity)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    const aiEntityComponents* table = manager != nullptr ? manager->GetComponents(entity.currentType) : nullptr;
    return table != nullptr && table->GetStatus(entity.m_componentSlot) == aiComponentStatus_Active;
}

// Sets or clears bit 0 of the state word of each turret and keeps the other bits: 6 becomes 7 when
// enabled, and 7 becomes 6 when disabled.
void SetTurretBits(aiEntity& entity, bool enable)
{
    const aiEntityComponentArray turrets = aiEntityComponentArray::FromTurrets(entity);
    for (uint32_t i = 0; i < turrets.count; ++i)
    {
        uint8_t* record = static_cast<uint8_t*>(turrets.At(i));
        uint32_t state;
        // Copied with memcpy because the word sits at a byte offset in an untyped record; a cast
        // pointer could break alignment and aliasing rules.
        std::memcpy(&state, record + aiTurret_StateWordOffset, 4);
        state = enable ? (state | 1u) : (state & ~1u);
        std::memcpy(record + aiTurret_StateWordOffset, &state, 4);
    }
    // Told after all the bits are written, so a source that looks at the turrets at once sees the
    // new state.
    if (s_weaponGroups != nullptr)
        s_weaponGroups->MarkTurretsChanged();
}

// Bits are only added, never cleared here. An entity without controls data ignores the call.
void OrControls(int32_t id, uint32_t bits, bool second)
{
    aiEntity* entity = GetEntity(id);
    aiControls* controls = entity != nullptr ? static_cast<aiControls*>(aiEntity_GetControlsData(*entity)) : nullptr;
    if (controls == nullptr)
        return;
    (second ? controls->controlFlags2 : controls->controlFlags) |= bits;
}

// Steps from the current group to the next that exists, wrapping; false when none does.
bool StepGroup(aiWeaponGroupSource& source, aiEntity& entity, int32_t count)
{
    int32_t group = source.GetCurrentGroup(entity);
    // At most count steps, which from a valid group ends on that group itself. If it is the only
    // one that exists, it is selected again and the result is true.
    for (int32_t i = 0; i < count; ++i)
    {
        // Wraps at the end: with 4 groups, group 3 leads to 0. A negative current group is brought
        // into range below: from -3, the remainder -2 plus 4 gives 2.
        group = (group + 1) % count;
        if (group < 0)
            group += count;
        if (source.GroupExists(entity, group))
        {
            source.SetCurrentGroup(entity, group);
            return true;
        }
    }
    return false;
}

// The mission's and squads' main-thread services (stand-ins until their subsystems come):
// their calls are recorded.
void RecordMissionCall(const char* what, int32_t a, int32_t b)
{
    crLog_Info("aiEntityManager remote call %s(%d, %d)\n", what, a, b);
}

// A waypoint visit: the mission's waypoint record (by placement id, the id the travel goals carry)
// names the waypoint to the visit scripts and, unless only the event is wanted, to the squad
// manager. A visit of a waypoint the mission does not have goes no further.
void VisitWaypointRecord(int32_t entityId, int32_t waypoint, bool tellSquads)
{
    // Without a current map there is no look-up, and the visit ends here without a report.
    const aiWaypointMap* map = aiWaypointMap::GetCurrent();
    const aiWaypoint* record = map != nullptr ? map->FindWaypoint(waypoint) : nullptr;
    if (record == nullptr)
        return; // the look-up has reported it
    // The scripts hear of the visit before the squads do.
    if (aiScriptManager* scripts = aiScriptManager::GetInstance())
        scripts->On_VisitWaypoint(entityId, record->PlacementID);
    if (tellSquads)
        if (aiSquadManager* squads = aiSquadManager::GetInstance())
            squads->OnEntityChoseNextWaypoint(entityId, record->PlacementID);
}

// Each case reads its own payload. Only ObjectiveFinished looks at size; elsewhere the replay loop
// makes up for bytes a case leaves unread.
bool HandleEntityManagerProc(uint32_t id, uint32_t size, ivResult result, Reader& in)
{
    switch (id)
    {
    case aiEntityManagerProc_GetWeaponSpec:
    {
        const int32_t entityId = in.Int();
        const int32_t effect = in.Int();
        // Starts zeroed and is sent on each path, so a caller waiting for the spec gets a
        // full-size answer even for an illegal effect, an unknown entity or a missing source.
        uint8_t spec[aiWeaponSpec_Size] = {};
        aiEntity* entity = GetEntity(entityId);
        if (effect != aiWeaponEffect_Primary && effect != aiWeaponEffect_Selected)
            crLog_Error("Illegal weaponEffect parameter %d for aiEntityManager::GetWeaponSpec() on entity %d", effect,
                        entityId);
        else if (entity != nullptr && s_weaponGroups != nullptr)
        {
            const int32_t group = effect == aiWeaponEffect_Primary ? s_weaponGroups->GetPrimaryGroup(*entity)
                                                                   : s_weaponGroups->GetCurrentGroup(*entity);
            // A failed fill may have written part of the spec, so it is zeroed again. A negative
            // group means none, and the zeros from the start stand.
            if (group >= 0 && !s_weaponGroups->GetWeaponSpec(*entity, group, spec))
                std::memset(spec, 0, sizeof(spec));
        }
        SendResult(result, spec, sizeof(spec));
        return true;
    }
    case aiEntityManagerProc_SelectWeaponGroup5:
    case aiEntityManagerProc_SelectWeaponGroup7:
    {
        aiEntity* entity = GetEntity(in.Int());
        // One byte, 1 or 0. The && keeps a null entity away from the selection.
        const uint8_t found = entity != nullptr &&
                              aiWeaponGroups_SelectKind(*entity, id == aiEntityManagerProc_SelectWeaponGroup5 ? 5 : 7);
        SendResult(result, &found, 1);
        return true;
    }
    case aiEntityManagerProc_SelectNextWeaponGroup:
        if (aiEntity* entity = GetEntity(in.Int()))
            aiWeaponGroups_SelectNextUsable(*entity);
        return true;
    case aiEntityManagerProc_GetListLiveCount:
    {
        const aiEntityManager* manager = aiEntityManager::GetInstance();
        // Without a manager the list id stays unread; the replay loop then skips it as part of the
        // payload.
        const aiRuntimeEntityList* list = manager != nullptr ? manager->GetEntityList(in.Int()) : nullptr;
        const uint32_t live = list != nullptr ? list->GetLiveCount() : 0;
        SendResult(result, &live, 4);
        return true;
    }
    case aiEntityManagerProc_OrControlFlags:
    case aiEntityManagerProc_OrControlFlags2:
    {
        // Read into a local first, so that the bits are not taken before the id by an unlucky
        // evaluation order.
        const int32_t entityId = in.Int();
        OrControls(entityId, in.Word(), id == aiEntityManagerProc_OrControlFlags2);
        return true;
    }
    case aiEntityManagerProc_RequestAssistKill:
        // The two ids are left unread for the replay loop to skip, and the record counts as
        // handled.
        crLog_Info("RequestEntityAssistKill, Not implemented");
        return true;
    case aiEntityManagerProc_ObjectiveFinished:
    {
        // {entity, order id, status}; a record of another size is only noted.
        RecordMissionCall("ObjectiveFinished", int32_t(size), 0);
        // A record of the wrong size counts as handled too; its payload is skipped unread.
        if (size != sizeof(aiSquadFinishedRecord))
            return true;
        aiSquadFinishedRecord record;
        record.entityId = in.Int();
        record.objectiveId = in.Int();
        record.flag = in.Int();
        aiSquadManager_ReportObjectiveFinished(record);
        return true;
    }
    case aiEntityManagerProc_VisitedValue:
    {
        // The entity's visit hook, then the waypoint's own visit script.
        const int32_t entityId = in.Int();
        const int32_t value = in.Int();
        // The value goes to the scripts as it stands, without the map look-up of
        // VisitWaypointRecord, and the squads are not told.
        if (aiScriptManager* scripts = aiScriptManager::GetInstance())
            scripts->On_VisitWaypoint(entityId, value);
        return true;
    }
    case aiEntityManagerProc_WaypointProgress:
    {
        // The member heads for its next waypoint: its squad's objective hears of it.
        const int32_t entityId = in.Int();
        const int32_t waypoint = in.Int();
        // Only the squads hear of this one; no visit script runs, since the waypoint has been
        // chosen and not reached.
        if (aiSquadManager* squads = aiSquadManager::GetInstance())
            squads->OnEntityChoseNextWaypoint(entityId, waypoint);
        return true;
    }
    case aiEntityManagerProc_VisitWaypoint:
    case aiEntityManagerProc_VisitWaypointEventOnly:
    {
        const int32_t entityId = in.Int();
        const int32_t waypoint = in.Int();
        // Both ids carry the same payload; the event-only one leaves the squad manager out.
        VisitWaypointRecord(entityId, waypoint, id == aiEntityManagerProc_VisitWaypoint);
        return true;
    }
    case aiEntityManagerProc_EnableTurrets:
    {
        aiEntity* entity = GetEntity(in.Int());
        // Turrets of an entity whose components are not active are left as they are, and the
        // record still counts as handled.
        if (entity != nullptr && IsActive(*entity))
            SetTurretBits(*entity, true);
        return true;
    }
    case aiEntityManagerProc_DisableTurrets:
    {
        aiEntity* entity = GetEntity(in.Int());
        if (entity != nullptr && IsActive(*entity))
            SetTurretBits(*entity, false);
        return true;
    }
    case aiEntityManagerProc_TakeOff:
        RecordMissionCall("TakeOff", in.Int(), 0);
        return true;
    case aiEntityManagerProc_DestroyHitLocation:
    {
        const int32_t attacker = in.Int();
        const int32_t target = in.Int();
        const int32_t kind = in.Int();
        const int32_t occurrence = in.Int();
        // The four words are read into locals in payload order: attacker, target, kind,
        // occurrence.
        const uint8_t done = aiEntityManager_DestroyHitLocation(attacker, target, kind, occurrence);
        SendResult(result, &done, 1);
        return true;
    }
    case aiEntityManagerProc_StartAceKill:
    {
        const int32_t attacker = in.Int();
        const int32_t target = in.Int();
        in.Int();
        in.Int();
        RecordMissionCall("StartAceKill", attacker, target);
        return true;
    }
    case aiEntityManagerProc_SetBattleCameraSubject:
    {
        const int32_t subject = in.Int();
        RecordMissionCall("SetBattleCameraSubject", subject, 0);
        aiBattleCam* battleCam = aiBattleCam::GetInstance();
        const aiEntityManager* manager = aiEntityManager::GetInstance();
        // A negative subject, or a missing camera or manager, gives null here, and then nothing is
        // offered to the camera.
        if (aiEntity* entity = battleCam != nullptr && manager != nullptr && subject >= 0 ? manager->GetEntity(subject)
                                                                                          : nullptr)
            battleCam->OfferBattleCam(entity);
        return true;
    }
    default:
        return false;
    }
}

// Applies changes to a single entity. The result slot is ignored: no procedure of this target
// sends an answer.
bool HandleEntityModifyProc(uint32_t id, uint32_t, ivResult, Reader& in)
{
    namespace m = aiEntityModify;
    // Each record of this target starts with the entity id, so it is read once before the switch,
    // also for an id that turns out to have no case.
    const int32_t entity = in.Int();
    switch (id)
    {
    case m::Id_Jolt: m::Jolt(entity, in.Float()); return true;
    case m::Id_SetPosition: m::SetPosition(entity, in.Vector(), true); return true;
    case m::Id_PointAt: m::PointAt(entity, in.Vector()); return true;
    case m::Id_SetPhysicsStateBits: m::SetPhysicsStateBits(entity, in.Word()); return true;
    case m::Id_BeginDying:
    {
        // The event follows the id as raw bytes, just as aiEntityModifyInvoke::BeginDying packs
        // it.
        evEvent_EntityDying dying;
        vnReceivePipe_Read(in.pipe, &dying, sizeof(dying));
        m::BeginDying(entity, dying);
        return true;
    }
    // The flight flags are 2 bytes wide; reading a whole word here would run into the next record.
    case m::Id_ClearFlightFlags: m::ClearFlightFlags(entity, in.Half()); return true;
    case m::Id_SetFlightFlags: m::SetFlightFlags(entity, in.Half()); return true;
    case m::Id_ClearKnowledgeFlags: m::ClearKnowledgeFlags(entity, in.Word()); return true;
    case m::Id_SetKnowledgeFlags: m::SetKnowledgeFlags(entity, in.Word()); return true;
    case m::Id_RecordAttacker: m::RecordAttacker(entity, in.Int()); return true;
    case m::Id_RemoveAttacker: m::RemoveAttacker(entity, in.Int()); return true;
    case m::Id_SendEscortFormationMove:
    {
        // Read ahead of the vector, since two reads in one call have no fixed order.
        const int32_t squad = in.Int();
        m::SendEscortFormationMove(entity, squad, in.Vector());
        return true;
    }
    case m::Id_SendEscortSlotMove:
    {
        const int32_t squad = in.Int();
        m::SendEscortSlotMove(entity, squad, in.Int());
        return true;
    }
    case m::Id_SetMinimumSpeedOverride:
    {
        const int32_t other = in.Int();
        m::SetMinimumSpeedOverride(entity, other, in.Float());
        return true;
    }
    case m::Id_DropHeldToken:
    case m::Id_DropTokenHolder:
    {
        // Both procedures take the same words, so the id only chooses the function to call. They
        // must keep the same signature for that choice to compile.
        const int32_t kind = in.Int();
        const int32_t other = in.Int();
        (id == m::Id_DropHeldToken ? m::DropHeldToken : m::DropTokenHolder)(entity, kind, other);
        return true;
    }
    case m::Id_GainConedTarget: m::GainConedTarget(entity, in.Int()); return true;
    case m::Id_LoseConedTarget: m::LoseConedTarget(entity, in.Int()); return true;
    case m::Id_SetDogfightValue: m::SetDogfightValue(entity, in.Float()); return true;
    default: return false;
    }
}

// ---------------------------------------------------------------------------
// Writing records

template <class... Words>
void PostWords(ivInvokeTarget target, uint32_t id, ivResult result, Words... words)
{
    // Each argument must be exactly 4 bytes, as bit_cast demands equal sizes. A float travels as
    // its bits, so 1.0f goes as 0x3F800000, and three arguments make a payload of 12 bytes. Their
    // order is the order in which the handler must read them.
    const uint32_t payload[] = {std::bit_cast<uint32_t>(words)...};
    ivInvoke_Post(target, id, payload, sizeof(payload), result);
}

void PostManager(uint32_t id, ivResult result, int32_t a)
{
    PostWords(ivInvokeTarget_EntityManager, id, result, a);
}
void PostManager(uint32_t id, ivResult result, int32_t a, int32_t b)
{
    PostWords(ivInvokeTarget_EntityManager, id, result, a, b);
}
// Changes have no answer, so the result slot is always ivResult_None. The first word must be the
// entity id, which HandleEntityModifyProc reads before anything else.
template <class... Words>
void PostModify(uint32_t id, Words... words)
{
    PostWords(ivInvokeTarget_EntityModify, id, ivResult_None, words...);
}
} // namespace

// ---------------------------------------------------------------------------
aiReplayCounts aiReplayEntityManagerPipe(vnPipe* pipe)
{
    return ReplayRange(pipe, aiEntityManagerProc_First, aiEntityManagerProc_Last, HandleEntityManagerProc);
}

aiReplayCounts aiReplayEntityModifyPipe(vnPipe* pipe)
{
    // The two ids are the bounds of the range, so a procedure numbered outside them would be
    // skipped even with a case in the handler.
    return ReplayRange(pipe, aiEntityModify::Id_Jolt, aiEntityModify::Id_SetDogfightValue, HandleEntityModifyProc);
}

aiReplayCounts aiReplayProcRange(vnPipe* pipe, uint32_t first, uint32_t last, aiProcHandler handler, void* user)
{
    // Fits an outside handler to the loop: it gets the bare pipe and may use a reader of its own,
    // while the loop still keeps the record boundaries.
    return ReplayRange(pipe, first, last, [&](uint32_t id, uint32_t size, ivResult result, Reader& in) {
        return handler(id, size, result, in.pipe, user);
    });
}

aiReplayCounts aiReplayEventPipe(vnPipe* pipe)
{
    evEventManager* events = evEventManager::GetInstance();
    // The handler is never called with this empty range; it only gives the template a type.
    if (events == nullptr)
        return ReplayRange(pipe, 1, 0, HandleEntityModifyProc); // counts only
    // The event manager walks this pipe itself, from a private position, and its two counts are
    // turned into the common form.
    vnReceivePipe reader = {pipe->buffer, pipe->capacity, 0};
    const evJobEventCounts counts = events->ReadJobEvents(&reader);
    return {counts.read, counts.recognised};
}

// Passing null takes a receiver away again. Any other target is ignored, because its replay is
// fixed in aiReplayPipe.
void aiRemoteCalls_SetReceiver(ivInvokeTarget target, aiPipeReceiver receiver)
{
    if (target == ivInvokeTarget_TokenSystem)
        s_tokenReceiver = receiver;
    else if (target == ivInvokeTarget_QueryManager)
        s_queryReceiver = receiver;
}

// Sends a pipe to the code that reads its target's records. A target without a reader is not an
// error here: the result shows records with none handled, and the caller can judge.
aiReplayCounts aiReplayPipe(ivInvokeTarget target, vnPipe* pipe)
{
    switch (target)
    {
    case ivInvokeTarget_EntityManager: return aiReplayEntityManagerPipe(pipe);
    case ivInvokeTarget_EntityModify: return aiReplayEntityModifyPipe(pipe);
    case ivInvokeTarget_EventManager: return aiReplayEventPipe(pipe);
    case ivInvokeTarget_TokenSystem:
        if (s_tokenReceiver != nullptr)
            return s_tokenReceiver(pipe);
        break;
    case ivInvokeTarget_QueryManager:
        if (s_queryReceiver != nullptr)
            return s_queryReceiver(pipe);
        break;
    default: break;
    }
    // No receiver yet: every record counts, none is handled.
    return ReplayRange(pipe, 1, 0, HandleEntityModifyProc);
}

// ---------------------------------------------------------------------------
void aiRemoteCalls_SetWeaponGroupSource(aiWeaponGroupSource* source)
{
    s_weaponGroups = source;
}

aiWeaponGroupSource* aiRemoteCalls_GetWeaponGroupSource()
{
    return s_weaponGroups;
}

// Searches forward from the group after the current one and leaves the first usable group of the
// kind selected. False means no such group was found, but the selection may still have moved.
bool aiWeaponGroups_SelectKind(aiEntity& entity, int32_t kind)
{
    aiWeaponGroupSource* source = s_weaponGroups;
    if (source == nullptr)
        return false;
    const int32_t n = source->GetGroupCount(entity);
    if (n < 1)
        return false;
    // Runs n + 1 steps, so the group it started from is tested as well, after the others: with 3
    // groups and group 1 current, the order is 2, 0, 1 and once more 2.
    for (int32_t i = 0; i <= n; ++i)
    {
        if (!StepGroup(*source, entity, n))
            break;
        const int32_t group = source->GetCurrentGroup(entity);
        if (source->GetGroupKind(entity, group) == kind && source->IsGroupUsable(entity, group))
            return true;
    }
    // The failed search has moved the selection, possibly to a group that cannot be used. This
    // goes on to the first usable group of any kind, testing the current one before stepping.
    for (int32_t i = 0; i <= n; ++i)
    {
        const int32_t group = source->GetCurrentGroup(entity);
        if (source->GroupExists(entity, group) && source->IsGroupUsable(entity, group))
            break;
        if (!StepGroup(*source, entity, n))
            break;
    }
    return false;
}

void aiWeaponGroups_SelectNextUsable(aiEntity& entity)
{
    aiWeaponGroupSource* source = s_weaponGroups;
    const int32_t n = source != nullptr ? source->GetGroupCount(entity) : 0;
    // With fewer than two groups there is nothing to change to.
    if (n < 2)
        return;
    // The starting group comes up last. If all groups exist and none is usable, n steps bring the
    // selection back to where it began.
    for (int32_t i = 0; i < n; ++i)
    {
        if (!StepGroup(*source, entity, n))
            return;
        if (source->IsGroupUsable(entity, source->GetCurrentGroup(entity)))
            return;
    }
}

// Finds the given occurrence of a kind of hit location, decides whether its loss kills the target,
// and delivers the result as one damage event. It returns true on both paths, also when either
// entity is gone, so the answer says that the call was dealt with and not that something broke.
bool aiEntityManager_DestroyHitLocation(int32_t attackerId, int32_t targetId, int32_t kind, int32_t occurrence)
{
    aiEntity* attacker = GetEntity(attackerId);
    aiEntity* target = GetEntity(targetId);
    if (attacker == nullptr || target == nullptr)
        return true;
    const cnCollisionModel* model = target->GetCollisionModel();
    // A missing model gives a count of 0, so the loop does not run and found stays -1. That is why
    // model needs no check where found is used.
    const int32_t count = model != nullptr ? model->GetHitLocationCount() : 0;
    int32_t found = -1;
    int32_t seen = 0;
    int32_t intactEngines = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const cnHitLocation* location = model->GetHitLocation(i);
        if (location == nullptr || location->GetTemplate() == nullptr)
            continue;
        const int32_t type = int32_t(location->GetTemplate()->AKZTargetType);
        if (type != kind)
            continue;
        // Occurrences count from 0 among locations of the kind. With engines at indices 2, 5 and 7
        // and an occurrence of 1, found becomes 5, while 2 and 7 are counted as intact if unbroken
        // and with health left.
        if (seen++ == occurrence)
            found = i;
        else if (kind == aiHitLocationKind_Engine && !location->IsBroken() && location->GetHealth() > 0.0f)
            ++intactEngines;
    }
    bool kills = false;
    // Losing an engine kills only when no other is intact: a twin whose second engine is already
    // broken dies, while one with both running loses just the one.
    if (kind == aiHitLocationKind_Engine)
        kills = intactEngines == 0;
    else if (kind >= 1 && kind <= 6 && kind != aiHitLocationKind_Turret)
        kills = true;

    cnHitLocation* location = found >= 0 ? model->GetHitLocation(found) : nullptr;
    if (kind == aiHitLocationKind_Turret && location != nullptr)
    {
        // The turret whose location it is stops; the entity lives on.
        const aiEntityComponentArray turrets = aiEntityComponentArray::FromTurrets(*target);
        const int32_t turret = location->GetTemplate()->GetTurretIndex();
        if (uint8_t* record = static_cast<uint8_t*>(turrets.At(uint32_t(turret))))
        {
            // The same bit 0 that SetTurretBits clears, but for this turret alone; the others keep
            // firing.
            uint32_t state;
            std::memcpy(&state, record + aiTurret_StateWordOffset, 4);
            state &= ~1u;
            std::memcpy(record + aiTurret_StateWordOffset, &state, 4);
        }
        // Needed here too, because this path changes a turret's state without going through
        // SetTurretBits.
        if (s_weaponGroups != nullptr)
            s_weaponGroups->MarkTurretsChanged();
    }

    evEvent_DamageEffect damage;
    damage.m_source = attackerId;
    damage.m_target = targetId;
    const maVector3D aim = target->GetAimPoint();
    const maVector3D from = attacker->GetPosition();
    // Points from the attacker to the target's aim point and is normalised below; the length
    // itself is not needed afterwards.
    const maVector3D direction(aim.x - from.x, aim.y - from.y, aim.z - from.z);
    float length = 0.0f;
    damage.m_direction = maVector3_NormaliseWithLength(direction, &length, direction);
    // One more than the health left, so a target at 80 takes 81 and cannot survive on rounding.
    // Without a kill the entity itself takes 0.
    damage.m_amount = kills ? target->currentHealth + 1.0f : 0.0f;
    damage.m_hitLocations[0] = found;
    // The counterpart of the amount above: when the entity lives, a location at 40 takes 41. In a
    // kill the location gets 0, as the whole damage goes to the entity.
    damage.m_hitLocationDamages[0] = location != nullptr && !kills ? location->GetHealth() + 1.0f : 0.0f;
    if (location != nullptr)
    {
        // Row 3 of the matrix holds the translation, so the impact lies at the location's origin.
        // Without a location the event keeps its default point.
        const maMatrix4x4 local = location->GetLocalTransform();
        damage.m_localSpaceImpactPoint = maVector3D(local.m[3][0], local.m[3][1], local.m[3][2]);
    }
    damage.m_flags = evDamageFlag_AceKill;
    damage.m_weaponType = 1;
    target->TakeDamage(damage);
    // Set only after the event, so TakeDamage starts with the location in its earlier state.
    if (location != nullptr)
        location->SetStateFlag(cnHitLocationState_Broken);
    return true;
}

// ---------------------------------------------------------------------------
namespace aiEntityManagerInvoke
{
// These functions only post records; the work happens when the pipe is replayed. The argument
// order must match the reads in the same case of HandleEntityManagerProc, so change both together.
void GetWeaponSpec(int32_t entity, int32_t weaponEffect, ivResult result)
{
    PostManager(aiEntityManagerProc_GetWeaponSpec, result, entity, weaponEffect);
}
// The answer is a single byte, as it is for group 7.
void SelectWeaponGroup5(int32_t entity, ivResult result)
{
    PostManager(aiEntityManagerProc_SelectWeaponGroup5, result, entity);
}
void SelectWeaponGroup7(int32_t entity, ivResult result)
{
    PostManager(aiEntityManagerProc_SelectWeaponGroup7, result, entity);
}
void SelectNextWeaponGroup(int32_t entity)
{
    PostManager(aiEntityManagerProc_SelectNextWeaponGroup, ivResult_None, entity);
}
// The answer is a 4-byte unsigned count, 0 when the list is not found.
void GetListLiveCount(int32_t listId, ivResult result)
{
    PostManager(aiEntityManagerProc_GetListLiveCount, result, listId);
}
void OrControlFlags(int32_t entity, uint32_t bits)
{
    // The cast keeps the bits: 0x80000000 goes out as a negative number and comes back whole
    // through Reader::Word.
    PostManager(aiEntityManagerProc_OrControlFlags, ivResult_None, entity, int32_t(bits));
}
void OrControlFlags2(int32_t entity, uint32_t bits)
{
    PostManager(aiEntityManagerProc_OrControlFlags2, ivResult_None, entity, int32_t(bits));
}
void RequestAssistKill(int32_t first, int32_t second)
{
    PostManager(aiEntityManagerProc_RequestAssistKill, ivResult_None, first, second);
}
void ObjectiveFinished(const void* record, uint32_t size)
{
    // The record is posted as raw bytes. Its size must equal that of aiSquadFinishedRecord, or the
    // handler notes it and reads nothing.
    ivInvoke_Post(ivInvokeTarget_EntityManager, aiEntityManagerProc_ObjectiveFinished, record, size);
}
void WaypointProgress(int32_t squadMember, int32_t value)
{
    PostManager(aiEntityManagerProc_WaypointProgress, ivResult_None, squadMember, value);
}
void VisitWaypoint(int32_t entity, int32_t waypointRecord)
{
    PostManager(aiEntityManagerProc_VisitWaypoint, ivResult_None, entity, waypointRecord);
}
void VisitWaypointEventOnly(int32_t entity, int32_t waypointRecord)
{
    // Same payload as VisitWaypoint; the id alone tells the handler to leave out the squads.
    PostManager(aiEntityManagerProc_VisitWaypointEventOnly, ivResult_None, entity, waypointRecord);
}
void EnableTurrets(int32_t entity)
{
    PostManager(aiEntityManagerProc_EnableTurrets, ivResult_None, entity);
}
void DisableTurrets(int32_t entity)
{
    PostManager(aiEntityManagerProc_DisableTurrets, ivResult_None, entity);
}
void TakeOff(int32_t entity)
{
    PostManager(aiEntityManagerProc_TakeOff, ivResult_None, entity);
}
void VisitedValue(int32_t entity, int32_t value)
{
    PostManager(aiEntityManagerProc_VisitedValue, ivResult_None, entity, value);
}
void DestroyHitLocation(int32_t attacker, int32_t target, int32_t kind, int32_t occurrence, ivResult result)
{
    // Four words are more than the PostManager overloads take, so this posts directly. The answer
    // is one byte.
    PostWords(ivInvokeTarget_EntityManager, aiEntityManagerProc_DestroyHitLocation, result, attacker, target, kind,
              occurrence);
}
void SetBattleCameraSubject(int32_t entity)
{
    PostManager(aiEntityManagerProc_SetBattleCameraSubject, ivResult_None, entity);
}
void StartAceKill(int32_t attacker, int32_t target, int32_t sequence0, int32_t sequence1)
{
    PostWords(ivInvokeTarget_EntityManager, aiEntityManagerProc_StartAceKill, ivResult_None, attacker, target,
              sequence0, sequence1);
}
} // namespace aiEntityManagerInvoke

namespace aiEntityModifyInvoke
{
namespace m = aiEntityModify;
void Jolt(int32_t entity, float strength)
{
    PostModify(m::Id_Jolt, entity, strength);
}
void SetPosition(int32_t entity, const maVector3D& p)
{
    // The vector goes as three separate words after the id, 16 bytes in all, which Reader::Vector
    // takes back as one block of 12.
    PostModify(m::Id_SetPosition, entity, p.x, p.y, p.z);
}
void PointAt(int32_t entity, const maVector3D& p)
{
    PostModify(m::Id_PointAt, entity, p.x, p.y, p.z);
}
void SetPhysicsStateBits(int32_t entity, uint32_t bits)
{
    PostModify(m::Id_SetPhysicsStateBits, entity, bits);
}
void BeginDying(int32_t entity, const evEvent_EntityDying& dying)
{
    // The event is no single word, so PostWords cannot pack it. The id is put in front of its raw
    // bytes by hand, which needs an event that can be copied with memcpy.
    uint8_t payload[4 + sizeof(evEvent_EntityDying)];
    std::memcpy(payload, &entity, 4);
    std::memcpy(payload + 4, &dying, sizeof(dying));
    ivInvoke_Post(ivInvokeTarget_EntityModify, m::Id_BeginDying, payload, sizeof(payload));
}
// The flight flags travel as 2 bytes after the entity.
void PostHalf(uint32_t id, int32_t entity, uint16_t bits)
{
    // Packed by hand into 6 bytes; a struct of the same two members would normally be padded to 8
    // and no longer match Reader::Half.
    uint8_t payload[6];
    std::memcpy(payload, &entity, 4);
    std::memcpy(payload + 4, &bits, 2);
    ivInvoke_Post(ivInvokeTarget_EntityModify, id, payload, sizeof(payload));
}
void ClearFlightFlags(int32_t entity, uint16_t bits)
{
    PostHalf(m::Id_ClearFlightFlags, entity, bits);
}
void SetFlightFlags(int32_t entity, uint16_t bits)
{
    PostHalf(m::Id_SetFlightFlags, entity, bits);
}
void ClearKnowledgeFlags(int32_t entity, uint32_t bits)
{
    PostModify(m::Id_ClearKnowledgeFlags, entity, bits);
}
void SetKnowledgeFlags(int32_t entity, uint32_t bits)
{
    PostModify(m::Id_SetKnowledgeFlags, entity, bits);
}
void RecordAttacker(int32_t entity, int32_t attacker)
{
    PostModify(m::Id_RecordAttacker, entity, attacker);
}
void RemoveAttacker(int32_t entity, int32_t attacker)
{
    PostModify(m::Id_RemoveAttacker, entity, attacker);
}
void SendEscortFormationMove(int32_t entity, int32_t squadId, const maVector3D& o)
{
    // Five words, 20 bytes: entity, squad, then the vector, in the order in which the handler
    // reads them.
    PostModify(m::Id_SendEscortFormationMove, entity, squadId, o.x, o.y, o.z);
}
void SendEscortSlotMove(int32_t entity, int32_t squadId, int32_t escortSlot)
{
    PostModify(m::Id_SendEscortSlotMove, entity, squadId, escortSlot);
}
void SetMinimumSpeedOverride(int32_t entity, int32_t other, float factor)
{
    // The float travels as its bits after two ids and must be read back with Float, not Int.
    PostModify(m::Id_SetMinimumSpeedOverride, entity, other, factor);
}
void DropHeldToken(int32_t entity, int32_t tokenKind, int32_t target)
{
    PostModify(m::Id_DropHeldToken, entity, tokenKind, target);
}
void DropTokenHolder(int32_t entity, int32_t tokenKind, int32_t holder)
{
    PostModify(m::Id_DropTokenHolder, entity, tokenKind, holder);
}
void GainConedTarget(int32_t searchlight, int32_t target)
{
    // The searchlight takes the place of the entity id, so the change is applied to it and the
    // target is only an argument.
    PostModify(m::Id_GainConedTarget, searchlight, target);
}
void LoseConedTarget(int32_t searchlight, int32_t target)
{
    PostModify(m::Id_LoseConedTarget, searchlight, target);
}
void SetDogfightValue(int32_t entity, float value)
{
    PostModify(m::Id_SetDogfightValue, entity, value);
}
} // namespace aiEntityModifyInvoke

// ---------------------------------------------------------------------------
uint32_t aiRemoteCallDispatcher_GetBlockBytes()
{
    // Each block: its tag and length words, then the bytes.
    return 8 + 4 + ivInvokeTarget_Count * (8 + sizeof(ivPipeBlock));
}

// Must write exactly the bytes that aiRemoteCallDispatcher_GetBlockBytes promises: 12 for the
// results id block, then 8 plus the size of a pipe block for each target. The order is the one in
// which aiRemoteCallDispatcher_Consume reads them back.
void aiRemoteCallDispatcher_WriteBlocks(vnStreamWriter& writer, uint32_t resultsBufferId,
                                        const ivPipeBlock pipes[ivInvokeTarget_Count])
{
    writer.WriteWord(dfOpcode_CustomData);
    writer.WriteWord(4);
    writer.WriteWord(resultsBufferId);
    for (uint32_t t = 0; t < ivInvokeTarget_Count; ++t)
    {
        // Each target gets a block, even one without a buffer, because the reader tells targets
        // apart by position alone.
        writer.WriteWord(dfOpcode_CustomData);
        writer.WriteWord(sizeof(ivPipeBlock));
        writer.WriteBytes(&pipes[t], sizeof(ivPipeBlock));
    }
}

void aiRemoteCallDispatcher_Consume(vnPipeReadView* view, uint32_t)
{
    dfInstructionProcessor processor;
    if (!dfInstructionProcessor_Init(&processor, view->buffer, view->capacity))
        return;
    uint32_t resultsId = 0;
    // Zeroed, so blocks that were not read have a null buffer.
    ivPipeBlock blocks[ivInvokeTarget_Count] = {};
    // Each block must have its exact size. The first that does not clears ok, which stops the
    // reading, the binding and the run of the stream alike.
    bool ok = dfInstructionProcessor_ReadBlock(&processor, &resultsId, 4) == 4;
    for (uint32_t t = 0; ok && t < ivInvokeTarget_Count; ++t)
        ok = dfInstructionProcessor_ReadBlock(&processor, &blocks[t], sizeof(ivPipeBlock)) == sizeof(ivPipeBlock);
    if (!ok)
        crLog_Error("aiRemoteCallDispatcher - the program's pipe blocks are malformed\n");
    {
        // The inner braces end this scope before the completion counter is raised, so the pipes
        // are no longer bound when a waiter goes on.
        ivInvokeScope scope(ivResultDatabase_GetBuffer(ivResults_GetGameRegistry(), resultsId));
        ivInvoke_GetThreadRecord().resultsBufferId = resultsId;
        for (uint32_t t = 0; ok && t < ivInvokeTarget_Count; ++t)
            if (blocks[t].buffer != nullptr)
                scope.Bind(ivInvokeTarget(t), blocks[t]);
        // The body is empty because each Update call does the work; the loop ends when the stream
        // does.
        while (ok && dfInstructionProcessor_Update(&processor) != dfUpdate_EndStream)
        {
        }
    }
    // Also after a malformed stream, so that nobody waits for ever.
    if (processor.completionCounter != nullptr)
        std::atomic_ref<int32_t>(*processor.completionCounter).fetch_add(1, std::memory_order_acq_rel);
}

// ---------------------------------------------------------------------------
void aiRemoteCalls_SetLogicShutdown(aiLogicShutdown shutdown)
{
    s_logicShutdown = shutdown;
}

// Shuts down one entity's logic and carries out at once all that the shutdown posts. The calls are
// gathered in a local pipe and replayed target by target, so they take effect in the order
// manager, tokens, modify, queries, and not in the order they were posted.
void TerminateEntityLogic(aiEntity& entity, ivResultsBuffer* const* groupBuffers, uint32_t groupCount)
{
    // Static, so the buffer is shared by all calls: two must not overlap, be it from another
    // thread or from within the shutdown.
    alignas(16) static uint8_t s_pipe[aiTerminateLogicPipeBytes + 4];
    // Results buffers belong to groups of 8 component slots: slot 19 uses buffer 2. A group past
    // the end, or no buffers at all, gives a scope with null results.
    const uint32_t group = uint32_t(entity.m_componentSlot) / 8;
    ivResultsBuffer* results = groupBuffers != nullptr && group < groupCount ? groupBuffers[group] : nullptr;
    {
        ivInvokeScope scope(results);
        // Four targets write into one pipe, so their id ranges must not overlap, or a record would
        // be carried out twice. Event manager calls are not bound here.
        scope.Bind(ivInvokeTargetBit(ivInvokeTarget_EntityManager) | ivInvokeTargetBit(ivInvokeTarget_TokenSystem) |
                       ivInvokeTargetBit(ivInvokeTarget_EntityModify) | ivInvokeTargetBit(ivInvokeTarget_QueryManager),
                   {s_pipe, aiTerminateLogicPipeBytes});
        if (s_logicShutdown != nullptr)
            s_logicShutdown(entity);
    }
    // A fresh view of the same bytes, made after the scope has closed and nothing more is posted
    // through it.
    vnPipe pipe = {s_pipe, aiTerminateLogicPipeBytes, vnPipe_NotOpen};
    const aiReplayCounts manager = aiReplayEntityManagerPipe(&pipe);
    const aiReplayCounts tokens = aiReplayPipe(ivInvokeTarget_TokenSystem, &pipe);
    const aiReplayCounts modify = aiReplayEntityModifyPipe(&pipe);
    const aiReplayCounts queries = aiReplayPipe(ivInvokeTarget_QueryManager, &pipe);
    const int32_t handled = manager.handled + tokens.handled + modify.handled + queries.handled;
    // Each replay walks the whole pipe, so manager.records is already the total. With 5 records,
    // of which 2 are manager calls and one belongs to each other target, the sum must reach 5;
    // without a token receiver it stops at 4 and the error is logged.
    if (handled != manager.records)
        crLog_Error("Didn't handle all Invoke procs (%d of %d) when terminating AI logic for entity ID=%d", handled,
                    manager.records, int32_t(entity.entityID));
    // Leaves the static buffer empty, so the next call does not replay these records.
    vnPipe_ClearCount(&pipe);
}
