#pragma once
// A squad: up to 60 aircraft of a mission flying together, one leader and the others in
// formation slots round it, under one squad objective at a time. The squad tells its members'
// own AI what to do through entity messages; the objective object lives in place inside the
// record. Main thread only.

#include <cstddef>
#include <cstdint>

#include "AI/Squads/AI_Formation.h"
#include "AI/Squads/AI_SquadObjective.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"

class aiEntity;
class aiSquadPlacement;
class utlSerializer;

// The room every objective class must fit in (each class asserts it).
constexpr size_t aiSquad_ObjectiveStorageBytes = 4096;
constexpr size_t aiSquad_ObjectiveStorageAlign = 16;
constexpr uint32_t aiSquad_MaxMembers = 60;
// Objective kinds 0..11 (aiSquadObjectiveType); -1 is none.
constexpr int32_t aiSquad_ObjectiveKindCount = 12;
// The owner player index of a squad no network player owns.
constexpr uint8_t aiSquad_NoOwner = 16;

// Knowledge flag bits squads keep on their members.
constexpr uint32_t aiKnowledgeFlag_SquadStart = 0x4;
constexpr uint32_t aiKnowledgeFlag_SquadMember = 0x20;
constexpr uint32_t aiKnowledgeFlag_SquadFollower = 0x100;

// The mission-wide objective counter, shared with the entities' forced orders: every new squad
// objective or vehicle-squad order increments it and takes the new value as its id.
int32_t aiSquadObjectiveCounter_Next();
int32_t aiSquadObjectiveCounter_Get();
// -1 again: the squad manager's creation with the entity manager.
void aiSquadObjectiveCounter_Reset();

class aiSquad
{
public:
    // The network player slot that owns the squad (aiSquad_NoOwner: none).
    uint8_t GetOwnerPlayerIndex() const { return m_ownerPlayerIndex; }
    aiSquad();
    ~aiSquad();
    aiSquad(const aiSquad&) = delete;
    aiSquad& operator=(const aiSquad&) = delete;

    // ---- Members (indices are positions in the member list) ----
    uint32_t GetMemberCount() const { return m_memberCount; }
    // -1 when the index is not below the count.
    int32_t GetMemberId(int32_t index) const;
    // Null when the index or the id is out of range.
    aiEntity* GetMember(int32_t index) const;
    // -1 when absent.
    int32_t IndexOfMember(int32_t entityId) const;
    // The first index whose entity exists and is neither dying nor dead; -1 when none.
    int32_t FirstLivingMember() const;
    // The id at the objective's leader index (without one, the first living member); -1 when
    // that index is outside the list.
    int32_t GetLeaderEntityId() const;
    int32_t GetLeaderIndex() const;
    bool HasActiveLivingMember() const;
    bool IsAlive() const { return m_logicEnabled && HasActiveLivingMember(); }
    // Used entries whose entity is missing, dying or dead.
    uint32_t CountGoneMembers() const;
    // Count = the list's length (at most 60 taken); the other entries -1.
    void SetMembers(const int32_t* ids, uint32_t count);
    // Swaps two member entries (the objective swaps its own per-member state).
    void SwapMemberEntries(int32_t a, int32_t b);
    // Empties the entry (a member that died keeps its slot empty).
    void ClearMemberEntry(int32_t index);

    // ---- Life ----
    void InitialiseFromPlacement(const aiSquadPlacement& placement);
    // Marks the members, resolves the Auto break type, places the members in formation and
    // starts a HoldingPattern (not for a squad that starts on the ground).
    void Start();
    // Logic off, no members.
    void Clear();
    // True when found: later entries move up, the count drops, the entity's marks are cleared.
    bool RemoveMember(int32_t entityId);
    // True when every activation succeeded; after the first failure the later members are not
    // activated; with spawn the spawned event is raised for every listed member regardless.
    bool Activate(bool spawn);
    bool Deactivate();
    void SetLogicEnabled(bool enabled);
    bool IsLogicEnabled() const { return m_logicEnabled; }
    void SetBreakType(int32_t breakType);
    void SetMemberMarks(int32_t entityId, bool on);

    // ---- Objectives ----
    // The counter's value (or -1 for an unknown kind, which leaves no objective); the same kind
    // and target without forced changes nothing and returns the counter's present value.
    int32_t SetObjective(int32_t kind, int32_t target, float a, float b, bool forced, float param);
    void BreakFormation();
    aiSquadObjective* GetObjective() const { return m_objective; }
    int32_t GetObjectiveType() const { return m_currentObjectiveType; }
    int32_t GetObjectiveTarget() const { return m_objectiveTarget; }

    // ---- Formation (AI_SquadFormation.cpp) ----
    // Fly-in-formation orders (message 7) to every member but the leader; sets the in-formation flag.
    void SendFormationOrders(int32_t leaderIndex, float spacing);
    // The leader's heading as a rotation about +y; the zero quaternion (warned) without a leader.
    maQuaternion GetFormationOrientation() const;
    // The member's slot in world space; (0, 0, 0) (warned) when the leader or member is missing.
    maVector3D GetFormationPositionWorldSpace(int32_t entityId) const;
    // The first living member's collision radius times its plane type's default scale (while
    // default scaling is on); 0 (logged) without one.
    float LeaderSpacing() const;
    // Offset from this squad's leader at which the entity escorts it (the caller adds the
    // leader's position).
    maVector3D GetEscortPosition(int32_t entityId, const maVector3D& offset, bool rotateSlot) const;
    // Slot after this squad's members (or firstSlot) plus the entity's own index in its squad,
    // relative to this squad's leader slot.
    maVector3D GetEscortSlotOffset(int32_t entityId, int32_t firstSlot) const;

    // ---- Per frame and events ----
    void Update(float dt);
    void UpdateBounds();
    // The first living member, not the player, whose Logic follows an active priority (0..2).
    int32_t FindMemberWithPriority() const;
    bool MembersShareActivePriority() const;
    void ReleaseToPriorities(int32_t entityId);
    void OnMemberBeginDying(int32_t entityId);
    void OnMemberFinishedObjective(const aiSquadFinishedRecord& record);

    // The record's fields and its objective; false (logged, nothing applied) when a loaded
    // record is refused: member count over 60 or an objective kind outside -1..11.
    bool Serialise(utlSerializer& serializer);

    // ---- Fields, in order ----
    int32_t m_currentObjectiveType = aiSquadObjectiveType_None;
    int32_t m_objectiveTarget = -1;
    bool m_logicEnabled = true;
    bool m_inFormation = false;
    int32_t m_unitType = 0;
    maVector3D m_centre = maVector3D(0.0f, 0.0f, 0.0f);
    float m_radius = 0.0f;
    int32_t m_squadId = -1;
    int32_t m_formationType = aiFormationType_None;
    uint32_t m_memberCount = 0;
    int32_t m_breakType = 0;
    float m_jinkSpaceMultiplier = 1.0f;
    int32_t m_members[aiSquad_MaxMembers];
    uint8_t m_ownerPlayerIndex = aiSquad_NoOwner;

private:
    // Replaces the objective by a new one of the kind (constructed in place, then started).
    void ReplaceObjective(int32_t kind, int32_t target, float a, float b, float param);
    void DestroyObjective();
    // Constructs the class of the kind in the storage (not started); null for an unknown kind.
    aiSquadObjective* ConstructObjective(int32_t kind);

    alignas(aiSquad_ObjectiveStorageAlign) unsigned char m_objectiveStorage[aiSquad_ObjectiveStorageBytes];
    aiSquadObjective* m_objective = nullptr;
};

// ---- Script-facing operations (script functions call these; misuse reported on "script") ----
bool aiSquad_ScriptActivate(int32_t squadId);
bool aiSquad_ScriptSpawn(int32_t squadId);
bool aiSquad_ScriptDeactivate(int32_t squadId);
bool aiSquad_ScriptSetLogicEnabled(int32_t squadId, bool enabled);
bool aiSquad_ScriptSetBreakType(int32_t squadId, int32_t breakType);
bool aiSquad_ScriptRemoveFromSquad(int32_t squadId, int32_t placementId);
// The squad's SetObjective with forced = the game is a network game; -1 without the squad.
int32_t aiSquad_ScriptForceObjective(int32_t squadId, int32_t kind, int32_t target, float a, float b, float param);
