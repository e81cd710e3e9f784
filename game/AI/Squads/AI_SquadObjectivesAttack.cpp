// Squad objectives: intercept, hold, break, defend, engage, dismiss.

#include "AI/Squads/AI_SquadObjective.h"
#include "AI/Network/AI_NetworkController.h"

#include "AI/World/AI_Entity.h"
#include "AI/Damage/AI_EntityDamage.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Squads/AI_QueryManager.h"
#include "AI/Squads/AI_Squad.h"
#include "AI/Squads/AI_SquadObjectiveSupport.h"
#include "AI/Combat/AI_TokenSystem.h"
#include "AI/Combat/AI_Tokens.h"

namespace
{
// Squared range at which an engaging squad's other members join the fight (1500 units).
constexpr float k_engageRangeSquared = 2250000.0f;
// No owning network player.
constexpr int32_t k_noOwner = 16;

// Without a query manager this does nothing, and callers still send their orders; the knowledge
// target and the order are independent steps.
void SetKnowledgeTarget(int32_t entityId, int32_t targetId)
{
    if (aiQueryManager* queries = aiQueryManager::GetInstance())
        queries->SetKnowledgeTarget(entityId, targetId);
}

// Gives back every token the entity holds. AssignAttackers passes over members that hold an attack
// token, so StartOnTarget calls this to make them available again.
void ReleaseAllTokens(int32_t entityId)
{
    if (aiTokenSystem* tokens = aiTokenSystem::GetInstance())
        tokens->ReleaseAllTokens(entityId);
}
} // namespace

// ---------------------------------------------------------------------------
// Objectives in formation on the leader

void aiSquadObjective_InFormation::Serialise(utlSerializer& serializer, aiSquad* squad)
{
    SerialiseBaseAndPhase(serializer, squad);
}

void aiSquadObjective_InFormation::ChooseNewLeader()
{
    ReplaceLeaderAndRestart();
}

void aiSquadObjective_InFormation::SendFormationOrder(int32_t memberIndex)
{
    SendSlotOrder(memberIndex);
}

// Breaks are handled in the Breaks phase alone, which InterceptTarget and HoldingPattern enter at
// the end of Start.
void aiSquadObjective_LeaderOrder::Update(float dt)
{
    if (m_phase == aiSquadObjectivePhase_Breaks)
        UpdateBreaks(dt);
}

// The id is ignored: the loss of a follower restarts the objective just as the loss of the leader
// does.
void aiSquadObjective_LeaderOrder::OnMemberBeginDying(int32_t entityId)
{
    (void)entityId;
    Restart();
}

// ---------------------------------------------------------------------------
// InterceptTarget and HoldingPattern

void aiSquadObjective_InterceptTarget::Start()
{
    // The leader alone is told about the target; the others get formation orders relative to the
    // leader. The phase below is set even without a leader, so Update keeps running its breaks.
    if (m_leaderIndex != -1)
    {
        SendToMember(m_leaderIndex, MakeOrder(aiSquadMessage_Intercept, GetTarget()));
        SendFormationOrdersFromLeader();
    }
    m_phase = aiSquadObjectivePhase_Breaks;
}

// Same shape as the intercept, but the leader's order names no entity (both ids are -1) and
// carries m_parameter as its first value.
void aiSquadObjective_HoldingPattern::Start()
{
    if (m_leaderIndex != -1)
    {
        // The one order that waits without being final.
        SendToMember(m_leaderIndex, aiSquadObjective_MakeMessage(aiSquadMessage_Wait, -1, -1,
                                                                 maVector3D(0.0f, 0.0f, 0.0f), m_parameter, 0, false));
        SendFormationOrdersFromLeader();
    }
    m_phase = aiSquadObjectivePhase_Breaks;
}

// ---------------------------------------------------------------------------
// BreakFormation

void aiSquadObjective_BreakFormation::Begin(aiSquad* squad, int32_t objectiveId)
{
    // Initialise comes first because it settles m_leaderIndex, which is tested just below. All the
    // work of this objective happens here, once; Start and Update are empty and the phase stays
    // Idle.
    Initialise(squad, objectiveId, -1.0f);
    m_phase = aiSquadObjectivePhase_Idle;
    if (squad == nullptr || m_leaderIndex == -1)
        return;
    const int32_t target = GetTarget();
    const int32_t count = int32_t(squad->GetMemberCount());
    // The walk begins at the leader, so with the leader at index 1 of four members the orders go
    // to 1, 2 and 3. The side of each depends on its index taken together with the leader's.
    for (int32_t i = m_leaderIndex; i < count; ++i)
    {
        const aiEntity* member = squad->GetMember(i);
        if (member == nullptr || member->IsDeadOrDying())
            continue;
        const int32_t kind =
            BreaksToFirstSide(i, m_leaderIndex) ? aiSquadMessage_BreakFirstSide : aiSquadMessage_BreakSecondSide;
        SendToMember(i, MakeOrder(kind, target));
    }
    // Switched off after the last order has gone out. An objective begun without a squad or leader
    // returns earlier and leaves the squad's logic as it was.
    squad->SetLogicEnabled(false);
}

void aiSquadObjective_BreakFormation::Update(float dt)
{
    (void)dt;
}

void aiSquadObjective_BreakFormation::Serialise(utlSerializer& serializer, aiSquad* squad)
{
    SerialiseBaseAndPhase(serializer, squad);
}

void aiSquadObjective_BreakFormation::ChooseNewLeader() {}

void aiSquadObjective_BreakFormation::Start() {}

void aiSquadObjective_BreakFormation::SendFormationOrder(int32_t memberIndex)
{
    (void)memberIndex;
}

// ---------------------------------------------------------------------------
// DefendTarget and EngageTarget

void aiSquadObjective_TargetCombat::OnMemberFinishedObjective(const aiSquadFinishedRecord& record)
{
    // A member that reports its own order finished is not left idle: it is put under squad
    // control, pointed at the objective's target and sent circling it. The record may name an
    // entity that no longer exists, which ends the call.
    aiEntity* member = aiSquadObjective_FindEntity(record.entityId);
    if (member == nullptr || m_squad == nullptr)
        return;
    const int32_t target = GetTarget();
    aiSquadObjective_SetSquadDriven(*member);
    SetKnowledgeTarget(record.entityId, target);
    SendToMember(m_squad->IndexOfMember(record.entityId), MakeOrder(aiSquadMessage_CircleTarget, target));
}

// Shared opening of DefendTarget, EngageTarget and Dismissed. The leader gets the given message
// and the target, the others form up on it, and then every living member drops its tokens.
// squadDriven also puts those members' Logic records at the squad's priority; DefendTarget asks
// for that, the other two do not.
void aiSquadObjective::StartOnTarget(int32_t leaderMessage, bool squadDriven)
{
    if (m_squad == nullptr)
        return;
    const int32_t target = GetTarget();
    if (m_leaderIndex != -1)
    {
        SetKnowledgeTarget(m_squad->GetMemberId(m_leaderIndex), target);
        SendToMember(m_leaderIndex, MakeOrder(leaderMessage, target));
        SendFormationOrdersFromLeader();
    }
    // This pass includes the leader and also runs when there is none, so tokens are returned even
    // if no order could be sent.
    const int32_t count = int32_t(m_squad->GetMemberCount());
    for (int32_t i = 0; i < count; ++i)
    {
        aiEntity* member = m_squad->GetMember(i);
        if (!aiSquadObjective_IsLiving(member))
            continue;
        if (squadDriven)
            aiSquadObjective_SetSquadDriven(*member);
        ReleaseAllTokens(member->GetId());
    }
}

// Appends to m_attackers the youngest threat of each threatened living member. It does not clear
// the list, so the caller must do that first, and it reads m_squad unchecked. Two members chased
// by the same entity add its id twice, which does no harm in AssignAttackers beyond a repeated
// test.
void aiSquadObjective_TargetCombat::CollectMemberThreats()
{
    // Stays null when the objective's target no longer exists; gone threats are then removed from
    // the member's slots alone.
    aiAttackerRecord* targetThreats = nullptr;
    if (const aiEntity* target = aiSquadObjective_FindEntity(GetTarget()))
        targetThreats = aiSquadObjective_GetThreats(*target);
    const aiTokenSystem* tokens = aiTokenSystem::GetInstance();
    const int32_t count = int32_t(m_squad->GetMemberCount());
    for (int32_t i = 0; i < count; ++i)
    {
        aiEntity* member = m_squad->GetMember(i);
        if (!aiSquadObjective_IsLiving(member) || member->GetKnowledgeData() == nullptr ||
            !aiSquadObjective_IsThreatened(*member))
            continue;
        // One threat per member and update. A member with two gone threats loses the youngest now
        // and the other in a later update, provided that it still counts as threatened.
        const int32_t threat = aiSquadObjective_NearestThreat(*member, nullptr);
        if (!aiSquadObjective_IsGone(aiSquadObjective_FindEntity(threat)))
        {
            m_attackers.push_back(threat);
            continue;
        }
        // A threat that is gone: forget it (the member's own slot too, so that it stops
        // counting as threatened) and give back the token held on the member's target.
        if (targetThreats != nullptr)
            aiAttackerTable_Remove(targetThreats, threat);
        aiAttackerTable_Remove(aiSquadObjective_GetThreats(*member), threat);
        const int32_t enemy = aiSquadObjective_GetEnemyTarget(*member);
        // The local pointer is const, so the instance is fetched again to call the releasing
        // method.
        if (tokens != nullptr && enemy != -1)
            aiTokenSystem::GetInstance()->ReleaseToken(member->GetId(), enemy, aiTokenType_Attack);
    }
}

// Hands out targets greedily: each free member walks m_attackers from the front and takes the
// first one that still has an attack token for it. With attackers {7, 9} and no free token on 7,
// the member is sent against 9. Without a token system nothing limits the choice, and every member
// takes the first attacker.
void aiSquadObjective_TargetCombat::AssignAttackers()
{
    aiTokenSystem* tokens = aiTokenSystem::GetInstance();
    const int32_t count = int32_t(m_squad->GetMemberCount());
    for (int32_t i = 0; i < count; ++i)
    {
        const aiEntity* member = m_squad->GetMember(i);
        if (!aiSquadObjective_IsLiving(member) || member->GetKnowledgeData() == nullptr)
            continue;
        const int32_t memberId = member->GetId();
        // A member with an attack token is already fighting. Skipping it keeps this method, which
        // runs on each update of the Attack phase, from sending it a new order every time.
        if (tokens != nullptr && tokens->HoldsAnyToken(memberId, aiTokenType_Attack))
            continue;
        for (const int32_t attacker : m_attackers)
        {
            if (tokens != nullptr && !tokens->HasFreeToken(attacker, aiTokenType_Attack, memberId))
                continue;
            // Knowledge is set before the order goes out, so both name the same attacker. The
            // break then limits the member to one order per update.
            SetKnowledgeTarget(memberId, attacker);
            SendToMember(i, MakeOrder(aiSquadMessage_Engage, attacker));
            break;
        }
    }
}

// The leader circles the target instead of attacking it, and the squad watches until Update finds
// a threat.
void aiSquadObjective_DefendTarget::Start()
{
    StartOnTarget(aiSquadMessage_CircleTarget, true);
    m_phase = aiSquadObjectivePhase_Watch;
}

// Watch waits for a threat to the target or to a member; Attack rebuilds the list of attackers and
// distributes it. The switch from Watch returns at once, so the first attack orders go out on the
// following update.
void aiSquadObjective_DefendTarget::Update(float dt)
{
    (void)dt;
    if (m_squad == nullptr)
        return;
    aiEntity* target = aiSquadObjective_FindEntity(GetTarget());
    // A target that is dead, dying or without knowledge is left out of both phases, but threats to
    // the members still count.
    const bool targetWatched = aiSquadObjective_IsLiving(target) && target->GetKnowledgeData() != nullptr;
    if (m_phase == aiSquadObjectivePhase_Watch)
    {
        bool threatened = targetWatched && aiSquadObjective_IsThreatened(*target);
        const int32_t count = int32_t(m_squad->GetMemberCount());
        // The loop condition stops the search at the first threatened member, and skips it
        // entirely when the target itself is threatened.
        for (int32_t i = 0; i < count && !threatened; ++i)
        {
            const aiEntity* member = m_squad->GetMember(i);
            threatened = aiSquadObjective_IsLiving(member) && member->GetKnowledgeData() != nullptr &&
                         aiSquadObjective_IsThreatened(*member);
        }
        if (threatened)
            m_phase = aiSquadObjectivePhase_Attack;
        return;
    }
    if (m_phase != aiSquadObjectivePhase_Attack)
        return;

    // Rebuilt from nothing on each update, so attackers that have died or lost interest drop out
    // by themselves.
    m_attackers.clear();
    if (targetWatched)
    {
        // The target's own threat goes in first. AssignAttackers searches from the front, so
        // defenders fill that attacker's tokens before they turn to those chasing squad members.
        const int32_t threat = aiSquadObjective_NearestThreat(*target, nullptr);
        if (threat != -1)
        {
            if (aiSquadObjective_IsGone(aiSquadObjective_FindEntity(threat)))
                aiAttackerTable_Remove(aiSquadObjective_GetThreats(*target), threat);
            else
                m_attackers.push_back(threat);
        }
    }
    CollectMemberThreats();
    if (m_attackers.empty())
    {
        // Nothing left to fight: re-form round the target.
        Restart();
        return;
    }
    AssignAttackers();
}

// Members are not marked as squad driven here. Followers fly in formation until Update releases
// them to attack.
void aiSquadObjective_EngageTarget::Start()
{
    StartOnTarget(aiSquadMessage_Engage, false);
    m_phase = aiSquadObjectivePhase_Approach;
}

// In Approach the followers hold formation until the leader is close enough, then all are told to
// engage the target. In Attack the squad fights whoever threatens its members, and turns to
// guarding its owner once the target is gone and no threats remain.
void aiSquadObjective_EngageTarget::Update(float dt)
{
    if (m_squad == nullptr)
        return;
    const int32_t targetId = GetTarget();
    const aiEntity* target = aiSquadObjective_FindEntity(targetId);
    if (m_phase == aiSquadObjectivePhase_Approach)
    {
        UpdateBreaks(dt);
        // Stays false when the leader or the target is missing, so in that case only a bomber
        // squad goes on to attack.
        bool close = false;
        const aiEntity* leader = GetLeaderEntity();
        if (leader != nullptr && target != nullptr)
        {
            const maVector3D a = leader->GetPosition();
            const maVector3D b = target->GetPosition();
            const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
            // Comparing squares avoids a root. The limit itself is outside: offsets of 900 and
            // 1200 units with no height difference give 810000 + 1440000 = 2250000, which is not
            // below the limit.
            close = dx * dx + dy * dy + dz * dz < k_engageRangeSquared;
        }
        // Bomber squads do not wait for the range; their followers get the engage order on the
        // first update in this phase.
        const bool bombers = m_commonUnitType == aiUnitType_FighterBomber ||
                             m_commonUnitType == aiUnitType_DiveBomber || m_commonUnitType == aiUnitType_Bomber;
        if (!close && !bombers)
            return;
        const int32_t count = int32_t(m_squad->GetMemberCount());
        for (int32_t i = 0; i < count; ++i)
        {
            // The leader has had its engage order since Start.
            if (i == m_leaderIndex)
                continue;
            SetKnowledgeTarget(m_squad->GetMemberId(i), targetId);
            SendToMember(i, MakeOrder(aiSquadMessage_Engage, targetId));
        }
        m_phase = aiSquadObjectivePhase_Attack;
        return;
    }
    if (m_phase != aiSquadObjectivePhase_Attack)
        return;

    m_attackers.clear();
    CollectMemberThreats();
    if (m_attackers.empty())
    {
        // While the target lives, an empty list just means that nobody is chasing the squad, and
        // the members carry on with the orders they have. A squad without an owning player has
        // nobody to guard and stays here too.
        if (!aiSquadObjective_IsGone(target) || m_squad->m_ownerPlayerIndex == k_noOwner)
            return;
        // The target is gone and nobody fights: guard the owning player's aircraft.
        const int32_t owner = aiNetwork_GetNetPlayerEntity(m_squad->m_ownerPlayerIndex);
        // Already guarding that player: setting the same objective again would restart it.
        if (m_squad->m_currentObjectiveType == aiSquadObjectiveType_DefendTarget && m_squad->m_objectiveTarget == owner)
            return;
        // Replaces this objective in the squad's storage: nothing may touch it afterwards.
        m_squad->SetObjective(aiSquadObjectiveType_DefendTarget, owner, 0.0f, 0.0f, false, -1.0f);
        return;
    }
    AssignAttackers();
}

// ---------------------------------------------------------------------------
// Dismissed

void aiSquadObjective_Dismissed::Start()
{
    StartOnTarget(aiSquadMessage_Engage, false);
    m_phase = aiSquadObjectivePhase_Dismissing;
}

// The phase is never left here, so any member found living on a later update is destroyed then.
// Members already dying or dead are passed over.
void aiSquadObjective_Dismissed::Update(float dt)
{
    if (m_squad == nullptr || m_phase != aiSquadObjectivePhase_Dismissing)
        return;
    UpdateBreaks(dt);
    // Damage may clear the squad's list under the walk: the count is read every time.
    for (int32_t i = 0; i < int32_t(m_squad->GetMemberCount()); ++i)
    {
        aiEntity* member = m_squad->GetMember(i);
        if (!aiSquadObjective_IsLiving(member))
            continue;
        // The flag must be set before the damage is applied, since it is meant for that one hit.
        // One point more than the remaining health exceeds it whatever its value: 80 left means 81
        // dealt.
        member->m_stateFlags |= aiEntityFlag_IgnoreInvulnerableOnce;
        ApplyDamage(*member, member->currentHealth + 1.0f);
    }
}

