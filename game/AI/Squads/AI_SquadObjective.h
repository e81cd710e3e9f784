#pragma once
// Squad objectives: what a squad is doing (following waypoints, intercepting, holding, attacking,
// ...). One object lives in the squad record's objective storage, is started when the squad gets
// the objective and runs one step a frame from the squad's update. The objectives steer the
// members only through entity messages; the members' own AI does the flying.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Maths/MA_Vector.h"

class aiEntity;
class aiSquad;
class utlSerializer;
struct aiEntityMessage;

// The squad's objective kinds (the squad's m_currentObjectiveType).
enum aiSquadObjectiveType : int32_t
{
    aiSquadObjectiveType_None = -1,
    aiSquadObjectiveType_FollowWaypoints = 0,
    aiSquadObjectiveType_FollowPath = 1,
    aiSquadObjectiveType_FollowWaypointsThenPath = 2,
    aiSquadObjectiveType_InterceptTarget = 3,
    aiSquadObjectiveType_DestroyGroundTarget = 4,
    aiSquadObjectiveType_BreakFormation = 5,
    aiSquadObjectiveType_HoldingPattern = 6,
    aiSquadObjectiveType_CarpetBombGroundTarget = 7,
    aiSquadObjectiveType_AttackFollowWaypoints = 8,
    aiSquadObjectiveType_DefendTarget = 9,
    aiSquadObjectiveType_EngageTarget = 10,
    aiSquadObjectiveType_Dismissed = 11,
};

// The per-frame step an objective is in. The values are stored in checkpoints.
enum aiSquadObjectivePhase : int32_t
{
    aiSquadObjectivePhase_None = 0,
    aiSquadObjectivePhase_Following = 1,
    aiSquadObjectivePhase_Breaks = 2,
    aiSquadObjectivePhase_Idle = 3,
    aiSquadObjectivePhase_Watch = 4,
    aiSquadObjectivePhase_Attack = 5,
    aiSquadObjectivePhase_Approach = 6,
    aiSquadObjectivePhase_Dismissing = 7,
    aiSquadObjectivePhase_RunIn = 8,
    aiSquadObjectivePhase_Bombing = 9,
    aiSquadObjectivePhase_Finished = 10,
    aiSquadObjectivePhase_ElementAttack = 11,
    aiSquadObjectivePhase_Count
};

// Member positions an objective keeps state for (the squad's member list length).
constexpr int32_t aiSquadObjective_MemberSlots = 60;

// Entity message kinds the objectives send.
enum aiSquadMessage : int32_t
{
    aiSquadMessage_ForgetTargets = 5,
    aiSquadMessage_FlyInFormation = 7,
    aiSquadMessage_BreakFirstSide = 8,
    aiSquadMessage_BreakSecondSide = 9,
    aiSquadMessage_Intercept = 10,
    aiSquadMessage_Wait = 11,
    aiSquadMessage_CircleTarget = 12,
    aiSquadMessage_AttackGround = 14,
    aiSquadMessage_StandBy = 15,
    aiSquadMessage_FollowWaypoints = 26,
    aiSquadMessage_FollowPath = 27,
    aiSquadMessage_Engage = 29,
};

// A member's report of a finished order: {entity id, objective id, flag}.
struct aiSquadFinishedRecord
{
    int32_t entityId;
    int32_t objectiveId;
    int32_t flag;
};

class aiSquadObjective
{
public:
    aiSquadObjective() = default;
    aiSquadObjective(const aiSquadObjective&) = delete;
    aiSquadObjective& operator=(const aiSquadObjective&) = delete;

    // ---- Virtual operations, in table order ----
    virtual ~aiSquadObjective() = default;
    // Runs the current phase.
    virtual void Update(float dt);
    virtual void OnLeaderNextWaypoint(int32_t waypoint);
    // One routine sizes, saves and loads (little-endian). Loading with an objective id other
    // than -1 attaches the objective to squad.
    virtual void Serialise(utlSerializer& serializer, aiSquad* squad);
    virtual void OnMemberBeginDying(int32_t entityId);
    // The squad's first living member.
    virtual int32_t GetLeaderIndex();
    virtual void OnMemberFinishedObjective(const aiSquadFinishedRecord& record);
    virtual void ChooseNewLeader() = 0;
    virtual void Start() = 0;
    virtual void SendFormationOrder(int32_t memberIndex) = 0;

    // ---- Common operations ----
    // Stores the squad, id and parameter, clears every member's break state, works out the
    // common unit type and takes the first living member as leader.
    void Initialise(aiSquad* squad, int32_t objectiveId, float parameter);
    // Initialise, then Start: how most objectives start (InterceptTarget, HoldingPattern,
    // DefendTarget, EngageTarget, Dismissed) and restart.
    void Begin(aiSquad* squad, int32_t objectiveId, float parameter);
    void Restart() { Begin(m_squad, m_objectiveId, m_parameter); }
    // Every frame from the squad: repairs a missing leader; waits while a member is on the ground.
    void Tick(float dt);
    // Swaps the per-member state and the squad's member entries of two positions.
    void SwapMembers(int32_t a, int32_t b);
    // First living, unthreatened member with Knowledge data; else the first living active one; -1.
    int32_t ChooseLeaderCandidate() const;
    // The break behaviour the squad's break type selects.
    void UpdateBreaks(float dt);
    // True when the leader was replaced.
    bool UpdateMemberBreak(bool threatened, int32_t memberIndex, float dt);
    // Clears every member's jink offset, timer and break state (the squad's break type change).
    void ResetBreakState();
    // Break message 8 rather than 9: the member is the leader or its slot lies not left of it.
    bool BreaksToFirstSide(int32_t memberIndex, int32_t leaderIndex) const;

    // Sends one message to the member at a position (nothing for -1 or an empty entry).
    void SendToMember(int32_t memberIndex, const aiEntityMessage& message) const;
    // The standard message: oID the objective id, no offset, floats parameter, 10, 50, final 1.
    aiEntityMessage MakeOrder(int32_t kind, int32_t eId) const;
    // Message 7 with the member's unjittered slot offset from the leader's slot.
    void SendSlotOrder(int32_t memberIndex) const;
    // Message 7 to a member: its unjittered slot in the formation type relative to the leader
    // position's slot, plus extra; final is the message's final flag.
    void SendFormationMessage(int32_t memberIndex, int32_t leaderIndex, int32_t formationType,
                              const maVector3D& extra, bool final) const;
    // Candidate, swap and restart: the usual leader replacement.
    void ReplaceLeaderAndRestart();
    // Candidate and swap; false (leader index -1) when no member can lead.
    bool TakeLeaderCandidate();
    // The squad's formation orders round the leader index at the leader's spacing.
    void SendFormationOrdersFromLeader();
    // Leader: knowledge target, the message on the objective target, the formation orders; then
    // every living member's tokens released (with squadDriven also priority -2 first).
    void StartOnTarget(int32_t leaderMessage, bool squadDriven);
    // The squad's objective target.
    int32_t GetTarget() const;
    // The entity at the leader index; null without one.
    aiEntity* GetLeaderEntity() const;

    aiSquad* GetSquad() const { return m_squad; }
    int32_t GetObjectiveId() const { return m_objectiveId; }
    float GetParameter() const { return m_parameter; }
    int32_t GetCommonUnitType() const { return m_commonUnitType; }
    int32_t GetStoredLeaderIndex() const { return m_leaderIndex; }
    aiSquadObjectivePhase GetPhase() const { return m_phase; }
    uint8_t GetBreakState(int32_t memberIndex) const;
    float GetBreakTimer(int32_t memberIndex) const;
    maVector3D GetJinkOffset(int32_t memberIndex) const;

    // ---- Fields, in order ----
    aiSquad* m_squad = nullptr;
    int32_t m_objectiveId = -1;
    float m_parameter = -1.0f;
    int32_t m_commonUnitType = 0;
    float m_jinkOffset[aiSquadObjective_MemberSlots][3] = {};
    float m_breakTimer[aiSquadObjective_MemberSlots] = {};
    uint8_t m_breakState[aiSquadObjective_MemberSlots] = {};
    int32_t m_leaderIndex = -1;
    aiSquadObjectivePhase m_phase = aiSquadObjectivePhase_None;

protected:
    // The base record.
    void SerialiseBase(utlSerializer& serializer, aiSquad* squad);
    void SerialisePhase(utlSerializer& serializer);
    // The base record plus the phase.
    void SerialiseBaseAndPhase(utlSerializer& serializer, aiSquad* squad);
};

// FollowWaypoints, FollowPath and FollowWaypointsThenPath.
class aiSquadObjective_FollowWaypoints : public aiSquadObjective
{
public:
    // Initialise (parameter speed), order the leader, send the formation orders; phase following.
    void Begin(aiSquad* squad, int32_t objectiveId, int32_t waypoint, float speed, bool pathFlag,
               bool switchPending);

    void Update(float dt) override;
    void OnLeaderNextWaypoint(int32_t waypoint) override;
    void Serialise(utlSerializer& serializer, aiSquad* squad) override;
    void OnMemberBeginDying(int32_t entityId) override;
    int32_t GetLeaderIndex() override;
    void ChooseNewLeader() override;
    void Start() override;
    void SendFormationOrder(int32_t memberIndex) override;
    // The following phase's member step: the break behaviour.
    virtual void UpdateMembers(float dt);

    int32_t GetWaypoint() const { return m_waypoint; }
    bool GetPathFlag() const { return m_pathFlag != 0; }
    bool GetSwitchPending() const { return m_switchPending != 0; }

    int32_t m_waypoint = -1;
    uint8_t m_pathFlag = 0;
    uint8_t m_switchPending = 0;
    int32_t m_reserved = -1;
};

// Waypoint following that sends members to engage what comes near the leader.
class aiSquadObjective_AttackFollowWaypoints : public aiSquadObjective_FollowWaypoints
{
public:
    // FollowWaypoints with both flags false.
    void Begin(aiSquad* squad, int32_t objectiveId, int32_t waypoint, float speed);
    void UpdateMembers(float dt) override;
    bool IsEngaged(int32_t memberIndex) const { return GetBreakState(memberIndex) != 0; }

    uint8_t m_unusedMark = 1;
};

// Objectives whose members fly in formation on the leader: the standard leader replacement,
// the slot order, and the base record plus the phase.
class aiSquadObjective_InFormation : public aiSquadObjective
{
public:
    void Serialise(utlSerializer& serializer, aiSquad* squad) override;
    void ChooseNewLeader() override;
    void SendFormationOrder(int32_t memberIndex) override;
};

// One order to the leader and the break behaviour; any member's death starts it again.
class aiSquadObjective_LeaderOrder : public aiSquadObjective_InFormation
{
public:
    void Update(float dt) override;
    void OnMemberBeginDying(int32_t entityId) override;
};

// The leader intercepts the target, the others fly in formation.
class aiSquadObjective_InterceptTarget : public aiSquadObjective_LeaderOrder
{
public:
    void Start() override;
};

// The leader flies a holding pattern, the others in formation; every started squad's default.
class aiSquadObjective_HoldingPattern : public aiSquadObjective_LeaderOrder
{
public:
    void Start() override;
};

// Every member breaks away; the squad logic goes off.
class aiSquadObjective_BreakFormation : public aiSquadObjective
{
public:
    // Parameter -1.
    void Begin(aiSquad* squad, int32_t objectiveId);
    void Update(float dt) override;
    void Serialise(utlSerializer& serializer, aiSquad* squad) override;
    void ChooseNewLeader() override;
    void Start() override;
    void SendFormationOrder(int32_t memberIndex) override;
};

// DefendTarget and EngageTarget: hand out attackers to members without an attack token.
class aiSquadObjective_TargetCombat : public aiSquadObjective_InFormation
{
public:
    // The reporting member rejoins: priority -2, knowledge target and circle order on the target.
    void OnMemberFinishedObjective(const aiSquadFinishedRecord& record) override;

    const std::vector<int32_t>& GetAttackers() const { return m_attackers; }

protected:
    explicit aiSquadObjective_TargetCombat(size_t reserve) { m_attackers.reserve(reserve); }
    // Adds the living threatened members' nearest threats to the attackers list.
    void CollectMemberThreats();
    // Members without an attack token get the first attacker that can still grant one.
    void AssignAttackers();

    std::vector<int32_t> m_attackers;
};

class aiSquadObjective_DefendTarget : public aiSquadObjective_TargetCombat
{
public:
    aiSquadObjective_DefendTarget() : aiSquadObjective_TargetCombat(61) {}
    void Update(float dt) override;
    void Start() override;
};

class aiSquadObjective_EngageTarget : public aiSquadObjective_TargetCombat
{
public:
    aiSquadObjective_EngageTarget() : aiSquadObjective_TargetCombat(60) {}
    void Update(float dt) override;
    void Start() override;
};

// The members engage the target and are destroyed: dismissed squads die.
class aiSquadObjective_Dismissed : public aiSquadObjective_InFormation
{
public:
    void Update(float dt) override;
    void Start() override;
};

// Bombers follow the leader's bombing run and release on staggered timers.
class aiSquadObjective_CarpetBombGroundTarget : public aiSquadObjective
{
public:
    void Begin(aiSquad* squad, int32_t objectiveId, int32_t target, float maxFirstDelay, float salvoValue,
               float parameter);
    void Update(float dt) override;
    void Serialise(utlSerializer& serializer, aiSquad* squad) override;
    void OnMemberBeginDying(int32_t entityId) override;
    void ChooseNewLeader() override;
    void Start() override;
    void SendFormationOrder(int32_t memberIndex) override;

    // Message 7 placing the member in the formation kind relative to leader position (kind 9:
    // the squad's own formation).
    void SendBombingOrder(int32_t memberIndex, int32_t leaderIndex, int32_t formationType) const;
    // The bombing order (squad formation) to every member but the leader.
    void SendBombingOrders() const;
    const std::vector<float>& GetReleaseTimers() const { return m_releaseTimers; }

    int32_t m_target = -1;
    float m_salvoValue = 0.15f;
    float m_maxFirstDelay = 3.0f;
    std::vector<float> m_releaseTimers;
};

class aiSquadObjective_DestroyGroundTarget;

enum aiSquadAttackElementState : int32_t
{
    aiSquadAttackElementState_Idle = 0,
    aiSquadAttackElementState_Attacking = 1,
    aiSquadAttackElementState_Done = 2,
};

// Two members that attack together: the lead acts while it lives, else the wing.
struct aiSquadAttackElement
{
    int32_t state = aiSquadAttackElementState_Idle;
    int32_t weaponType = 0;
    // Set while the members are shot at (the timer counts up), clear while it counts down.
    uint8_t underFire = 0;
    float timer = 0.0f;
    int32_t lead = -1;
    int32_t wing = -1;
    aiSquadObjective_DestroyGroundTarget* owner = nullptr;

    bool IsMemberGone(int32_t memberIndex) const;
    bool IsWipedOut() const;
    int32_t GetActingMember() const;
    // Attack order with the offset, then forget-targets; the wing's bombing order; attacking.
    void Run(const maVector3D& offset);
    // Timer bookkeeping, then the state's step.
    void Update(float dt);
    void Serialise(utlSerializer& serializer);
};

// Approach in formation, then split into a straight-in element and a stand-off element.
class aiSquadObjective_DestroyGroundTarget : public aiSquadObjective
{
public:
    enum ActiveElement : int32_t
    {
        ActiveElement_None = -1,
        ActiveElement_A = 0,
        ActiveElement_B = 1,
    };

    aiSquadObjective_DestroyGroundTarget();
    aiSquadObjective_DestroyGroundTarget(const aiSquadObjective_DestroyGroundTarget&) = delete;
    aiSquadObjective_DestroyGroundTarget& operator=(const aiSquadObjective_DestroyGroundTarget&) = delete;

    void Begin(aiSquad* squad, int32_t objectiveId, int32_t target, float parameter);
    void Update(float dt) override;
    void Serialise(utlSerializer& serializer, aiSquad* squad) override;
    void OnMemberBeginDying(int32_t entityId) override;
    int32_t GetLeaderIndex() override;
    void ChooseNewLeader() override;
    // The approach step with the leader.
    void Start() override;
    void SendFormationOrder(int32_t memberIndex) override;

    void ApproachStep();
    void Split();
    void RefreshTargetPosition();
    // Message 5: forget the targets (eID the player aircraft).
    void SendForgetTargets(int32_t memberIndex) const;
    // The wing's place behind or ahead of its lead: LineAstern slots, final flag 0.
    void SendBombingOrderInElement(int32_t wing, int32_t lead) const;

    int32_t m_target = -1;
    maVector3D m_targetPosition = maVector3D(0.0f, 0.0f, 0.0f);
    float m_attackRadius = 1000.0f;
    float m_standOffDistance = 600.0f;
    float m_standOffHeight = 300.0f;
    int32_t m_playerAircraftId = -1;
    aiSquadAttackElement m_elements[2];
    int32_t m_activeElement = ActiveElement_None;
};

// Room for the largest objective and the alignment the storage must have.
constexpr size_t aiSquadObjective_LargestSize = [] {
    size_t sizes[] = {sizeof(aiSquadObjective_FollowWaypoints),  sizeof(aiSquadObjective_AttackFollowWaypoints),
                      sizeof(aiSquadObjective_InterceptTarget),  sizeof(aiSquadObjective_HoldingPattern),
                      sizeof(aiSquadObjective_BreakFormation),   sizeof(aiSquadObjective_DefendTarget),
                      sizeof(aiSquadObjective_EngageTarget),     sizeof(aiSquadObjective_Dismissed),
                      sizeof(aiSquadObjective_CarpetBombGroundTarget),
                      sizeof(aiSquadObjective_DestroyGroundTarget)};
    size_t largest = 0;
    for (size_t size : sizes)
        largest = size > largest ? size : largest;
    return largest;
}();
constexpr size_t aiSquadObjective_StorageAlignment = alignof(aiSquadObjective_DestroyGroundTarget);

// Constructs the class of the kind in the storage (FollowWaypoints for 0 to 2), not started;
// null (nothing constructed) for a kind outside 0..11. The caller destroys it in place.
aiSquadObjective* aiSquadObjective_Construct(void* storage, int32_t kind);

