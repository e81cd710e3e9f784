// Squad objectives against ground targets: carpet bombing and the two-element ground attack.

#include <cmath>
#include <utility>

#include "AI/Decisions/AI_Action.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Mission/AI_Mission.h"
#include "AI/Decisions/AI_Objective.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Mission/AI_PlacementRecords.h"
#include "AI/Flight/AI_PlaneSpeedLimits.h"
#include "AI/Combat/AI_SimpleFire.h"
#include "AI/Squads/AI_Squad.h"
#include "AI/Squads/AI_SquadManager.h"
#include "AI/Squads/AI_SquadObjective.h"
#include "AI/Squads/AI_SquadObjectiveSupport.h"
#include "AI/Decisions/AI_SteeringActions.h"
#include "UTL_Serializer.h"
#include "WeaponSystem/WS_WeaponGroup.h"

namespace
{
// The formation kind that stands for the squad's own formation in bombing orders.
constexpr int32_t k_squadFormation = 9;
// Controls: the bomb-release bit, and the bomb-bay door value (1 when fully open).
constexpr uint32_t k_bombReleaseBit = 0x20;
// Added per second while bombing, so a closed door at 0 is fully open after two seconds.
constexpr float k_bombBayOpenRate = 0.5f;
// Staggered releases after the first.
constexpr float k_releaseInterval = 0.25f;
// Upper bound of the random part. Each interval falls between 0.25 and just under 0.4 seconds,
// which keeps the members from dropping in step.
constexpr float k_releaseJitter = 0.15f;
// The wing's strafing fire: weapon selection, cone and range.
constexpr int32_t k_wingFireSelection = 16;
constexpr float k_wingFireConeDegrees = 5.0f;
constexpr float k_wingFireRange = 550.0f;
constexpr float k_degreesToRadians = 0.017453292f;
// Degrees by which the second element's stand-off point is turned away from the line between
// target and squad; Split converts them and applies them with a negative sign.
constexpr float k_standOffTurnMin = 20.0f;
constexpr float k_standOffTurnMax = 50.0f;
// Element members: A is (0, 2), B is (3, 1).
constexpr int32_t k_elementMembers[2][2] = {{0, 2}, {3, 1}};

// The first secondary weapon group; null without one.
wsWeaponGroup* GetSecondaryGroup(const aiEntity& entity)
{
    const int32_t count = entity.GetWeaponGroupCount();
    for (int32_t i = 0; i < count; ++i)
        if (wsWeaponGroup* group = entity.GetWeaponGroup(i); group != nullptr && group->GetFlag() == 1)
            return group;
    return nullptr;
}

// A member without a secondary group counts as empty, so it cannot hold up the end of the bombing.
bool HasAmmunition(const wsWeaponGroup* group)
{
    return group != nullptr && group->GetAmmunition() > 0;
}

// Height is left out on purpose of the measure: a squad high above the target is as near as one at
// ground level when it comes to the attack radius.
float HorizontalDistance(const maVector3D& a, const maVector3D& b)
{
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// The member was shot at this frame: a kind-1 message without an entity among its messages.
bool ReceivedFireMessage(const aiEntity* member)
{
    // Accepts null, so callers can pass the result of GetMember directly; a missing member or one
    // without knowledge has not been shot at.
    const void* knowledge = member != nullptr ? member->GetKnowledgeData() : nullptr;
    if (knowledge == nullptr)
        return false;
    const aiEntityMessageQueue& messages = static_cast<const aiKnowledgeSimple*>(knowledge)->messages;
    for (const aiEntityMessage& message : messages.slots)
        if (message.type == aiEntityMessageType_Attacked && message.senderId == 0)
            return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// CarpetBombGroundTarget

void aiSquadObjective_CarpetBombGroundTarget::Begin(aiSquad* squad, int32_t objectiveId, int32_t target,
                                                    float maxFirstDelay, float salvoValue, float parameter)
{
    Initialise(squad, objectiveId, parameter);
    m_target = target;
    m_salvoValue = salvoValue;
    m_maxFirstDelay = maxFirstDelay;
    const int32_t count = squad != nullptr ? int32_t(squad->GetMemberCount()) : 0;
    // One timer per member index, sized once from the count at this moment. Update tests the size
    // before it reads a timer, so an index beyond it drops nothing but still counts for
    // ammunition.
    m_releaseTimers.assign(size_t(count), 0.0f);
    for (float& timer : m_releaseTimers)
        timer = aiSquadObjective_Uniform(0.0f, maxFirstDelay);
    if (m_leaderIndex == -1)
        return;
    // Start orders the leader alone, so the followers need the second call. ChooseNewLeader
    // repeats the same pair.
    Start();
    SendBombingOrders();
}

void aiSquadObjective_CarpetBombGroundTarget::Start()
{
    if (m_leaderIndex == -1)
        return;
    // The leader gets the real attack order; followers stay in formation and release by their
    // timers once the leader has begun.
    SendToMember(m_leaderIndex, MakeOrder(aiSquadMessage_AttackGround, m_target));
    m_phase = aiSquadObjectivePhase_RunIn;
}

void aiSquadObjective_CarpetBombGroundTarget::SendBombingOrders() const
{
    const int32_t count = m_squad != nullptr ? int32_t(m_squad->GetMemberCount()) : 0;
    for (int32_t i = 0; i < count; ++i)
        if (i != m_leaderIndex)
            SendBombingOrder(i, m_leaderIndex, k_squadFormation);
}

void aiSquadObjective_CarpetBombGroundTarget::SendBombingOrder(int32_t memberIndex, int32_t leaderIndex,
                                                               int32_t formationType) const
{
    if (m_squad == nullptr)
        return;
    const int32_t type = formationType == k_squadFormation ? m_squad->m_formationType : formationType;
    SendFormationMessage(memberIndex, leaderIndex, type, maVector3D(0.0f, 0.0f, 0.0f), false);
}

// RunIn waits for the leader's release bit; Bombing then opens the bays and drops each member's
// load on its own timer until no member has ammunition left. The release that ends RunIn is seen
// on one update and the timers start to run on the next.
void aiSquadObjective_CarpetBombGroundTarget::Update(float dt)
{
    if (m_squad == nullptr)
        return;
    if (m_phase == aiSquadObjectivePhase_RunIn)
    {
        UpdateBreaks(dt);
        const aiEntity* leader = GetLeaderEntity();
        const void* controls = leader != nullptr ? leader->GetControlsData() : nullptr;
        if (controls != nullptr && (static_cast<const aiControls*>(controls)->controlFlags & k_bombReleaseBit) != 0)
            m_phase = aiSquadObjectivePhase_Bombing;
        return;
    }
    if (m_phase != aiSquadObjectivePhase_Bombing)
        return;

    bool bombing = false;
    const int32_t count = int32_t(m_squad->GetMemberCount());
    for (int32_t i = 0; i < count; ++i)
    {
        const aiEntity* member = m_squad->GetMember(i);
        if (member == nullptr)
            continue;
        // The type test must stay with the cast: the controls are treated as flight controls only
        // for types up to the dying aircraft. The door opens whether or not the member still has
        // bombs.
        if (void* controls = member->GetControlsData();
            controls != nullptr && member->type <= aiEntityType_DyingAircraft)
            static_cast<aiFlightControls*>(controls)->m_groundValues[1] += k_bombBayOpenRate * dt;
        wsWeaponGroup* group = GetSecondaryGroup(*member);
        const bool loaded = HasAmmunition(group);
        // Noted before the timer is looked at, so a loaded member that is still waiting keeps the
        // objective running.
        bombing = bombing || loaded;
        if (size_t(i) >= m_releaseTimers.size())
            continue;
        float& timer = m_releaseTimers[size_t(i)];
        // Zero counts as expired: a timer of 0.5 with steps of 0.25 fires on the second update. At
        // most one release is started per member and update, however long the step.
        timer -= dt;
        if (timer > 0.0f)
            continue;
        if (loaded)
        {
            // The release value is set before firing starts, so the salvo that begins here uses
            // it.
            group->SetReleaseValue(m_salvoValue);
            group->StartFiring();
        }
        // Restarted for an empty member as well. The old remainder is dropped, not carried over,
        // so a long step delays later releases instead of bunching them.
        timer = k_releaseInterval + aiSquadObjective_Uniform(0.0f, k_releaseJitter);
    }
    if (bombing)
        return;
    // Leaving the Bombing phase makes later updates return early, so the finish is reported once.
    // Ammunition is read before each release, so this comes at least one update after the last
    // bomb was started.
    m_phase = aiSquadObjectivePhase_Finished;
    aiSquadManager_ReportObjectiveFinished({m_squad->GetLeaderEntityId(), m_objectiveId, 1});
}

void aiSquadObjective_CarpetBombGroundTarget::Serialise(utlSerializer& serializer, aiSquad* squad)
{
    // The same calls read and write, so their order and sizes are the stored layout and a change
    // to them breaks existing data.
    SerialiseBase(serializer, squad);
    serializer.Serialise(&m_target, 4);
    serializer.Serialise(&m_salvoValue, 4);
    serializer.Serialise(&m_maxFirstDelay, 4);
}

// Only the leader's loss matters here. The successor gets the attack order and the rest form on
// it, but Start is not called: that would put a squad already bombing back into the run-in.
void aiSquadObjective_CarpetBombGroundTarget::OnMemberBeginDying(int32_t entityId)
{
    if (m_squad == nullptr || m_leaderIndex < 0 || m_squad->GetMemberId(m_leaderIndex) != entityId)
        return;
    m_leaderIndex = m_squad->FirstLivingMember();
    if (m_leaderIndex == -1)
        return;
    SendToMember(m_leaderIndex, MakeOrder(aiSquadMessage_AttackGround, m_target));
    SendBombingOrders();
}

void aiSquadObjective_CarpetBombGroundTarget::ChooseNewLeader()
{
    // With a new leader the run begins again from RunIn, unlike after a leader's death, where the
    // phase is kept.
    if (!TakeLeaderCandidate())
        return;
    Start();
    SendBombingOrders();
}

void aiSquadObjective_CarpetBombGroundTarget::SendFormationOrder(int32_t memberIndex)
{
    SendBombingOrder(memberIndex, m_leaderIndex, k_squadFormation);
}

// ---------------------------------------------------------------------------
// Attack elements

bool aiSquadAttackElement::IsMemberGone(int32_t memberIndex) const
{
    // A missing owner, squad or member all count as gone, so callers need no null tests of their
    // own. A dying aircraft counts as gone too, though it still exists.
    const aiSquad* squad = owner != nullptr ? owner->GetSquad() : nullptr;
    const aiEntity* member = squad != nullptr ? squad->GetMember(memberIndex) : nullptr;
    return member == nullptr || member->IsDead() || member->type == aiEntityType_DyingAircraft;
}

bool aiSquadAttackElement::IsWipedOut() const
{
    return IsMemberGone(lead) && IsMemberGone(wing);
}

// Returns the wing even when both are gone. Run and Split therefore test IsWipedOut before they
// rely on the result.
int32_t aiSquadAttackElement::GetActingMember() const
{
    return IsMemberGone(lead) ? wing : lead;
}

// Sends the element at the target, displaced by the offset: the acting member attacks and the
// other follows it. An element already attacking is left alone, so repeated calls do not restart
// its run.
void aiSquadAttackElement::Run(const maVector3D& offset)
{
    if (owner == nullptr || state == aiSquadAttackElementState_Attacking || IsWipedOut())
        return;
    const int32_t acting = GetActingMember();
    owner->SendToMember(acting, aiSquadObjective_MakeMessage(aiSquadMessage_AttackGround, owner->m_target,
                                                             owner->GetObjectiveId(), offset, owner->GetParameter(),
                                                             0, true));
    owner->SendForgetTargets(acting);
    // The formation order needs both members; a lone survivor has already had the attack order
    // above.
    if (!IsMemberGone(lead) && !IsMemberGone(wing))
    {
        owner->SendBombingOrderInElement(wing, lead);
        owner->SendForgetTargets(wing);
    }
    state = aiSquadAttackElementState_Attacking;
}

// Keeps the time under fire and, for a machine-gun element, has the wing fire while the lead makes
// the attack. The timer runs up while shots arrive and down while they do not.
void aiSquadAttackElement::Update(float dt)
{
    const aiSquad* squad = owner != nullptr ? owner->GetSquad() : nullptr;
    if (squad == nullptr)
        return;
    const bool shotAt = ReceivedFireMessage(squad->GetMember(lead)) || ReceivedFireMessage(squad->GetMember(wing));
    // A change of state restarts the count, so the sign tells which state holds and the size how
    // long. Three updates of 0.5 under fire give 1.5; the first quiet one resets it and leaves
    // -0.5.
    if (shotAt != (underFire != 0))
    {
        underFire = shotAt ? 1 : 0;
        timer = 0.0f;
    }
    timer += shotAt ? dt : -dt;

    // Supporting fire needs a complete element: once one member is gone, the other is the attacker
    // and there is no wing to support it.
    if (state != aiSquadAttackElementState_Attacking || weaponType != wsWeaponType_MachineGun || IsMemberGone(lead) ||
        IsMemberGone(wing))
        return;
    const aiEntity* gunner = squad->GetMember(wing);
    const void* physics = gunner->GetPhysicsData();
    void* controls = gunner->GetControlsData();
    if (physics == nullptr || controls == nullptr)
        return;
    aiAimCone cone;
    // The cone is given by its cosine, about 0.9962 for 5 degrees, hence the conversion to radians
    // first.
    cone.cosine = std::cos(k_wingFireConeDegrees * k_degreesToRadians);
    cone.range = k_wingFireRange;
    // Aims at the position the objective refreshed just before this update. The controls are
    // passed writable, since firing is requested through them.
    aiSimple_FireWeapon(*static_cast<const aiPhysics*>(physics), k_wingFireSelection, owner->m_targetPosition, cone,
                        *static_cast<aiControls*>(controls));
}

void aiSquadAttackElement::Serialise(utlSerializer& serializer)
{
    // The owner is not stored. It is set by the objective's constructor and stays valid across
    // loading.
    serializer.Serialise(&state, 4);
    serializer.Serialise(&weaponType, 4);
    serializer.Serialise(&underFire, 1);
    serializer.Serialise(&timer, 4);
    serializer.Serialise(&lead, 4);
    serializer.Serialise(&wing, 4);
}

// ---------------------------------------------------------------------------
// DestroyGroundTarget

aiSquadObjective_DestroyGroundTarget::aiSquadObjective_DestroyGroundTarget()
{
    // Elements reach the squad, target and messages through this pointer. A plain memberwise copy
    // of the objective would leave the copied elements pointing at the source.
    for (aiSquadAttackElement& element : m_elements)
        element.owner = this;
}

void aiSquadObjective_DestroyGroundTarget::Begin(aiSquad* squad, int32_t objectiveId, int32_t target, float parameter)
{
    Initialise(squad, objectiveId, parameter);
    // Until Split picks an element, the leader is the one the base class gives.
    m_activeElement = ActiveElement_None;
    if (m_leaderIndex == -1)
    {
        m_phase = aiSquadObjectivePhase_ElementAttack;
        return;
    }
    const aiEntity* leader = GetLeaderEntity();
    if (leader == nullptr)
        return;
    // The leader's weapon stands for the whole squad: its secondary group if it has one, otherwise
    // its primary. Both elements get the same type, and it decides whether the wings give
    // supporting fire.
    const wsWeaponGroup* group = GetSecondaryGroup(*leader);
    if (group == nullptr)
        group = leader->GetPrimaryWeaponGroup();
    const int32_t weaponType = group != nullptr ? group->GetWeaponType() : int32_t(wsWeaponType_Unknown);
    for (int32_t e = 0; e < 2; ++e)
    {
        aiSquadAttackElement& element = m_elements[e];
        element.state = aiSquadAttackElementState_Idle;
        element.weaponType = weaponType;
        element.underFire = 0;
        element.timer = 0.0f;
        element.lead = k_elementMembers[e][0];
        element.wing = k_elementMembers[e][1];
    }
    // The radius is horizontal. The stand-off distance and height set below place the waiting
    // point of the second element.
    m_attackRadius = 1000.0f;
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    m_playerAircraftId = manager != nullptr ? manager->GetPlayerEntityId() : -1;
    m_standOffDistance = 600.0f;
    m_standOffHeight = 300.0f;
    m_target = target;
    // Must come last. A squad that begins inside the radius splits straight away, and that needs
    // the target, the distances, the player's id and both elements.
    ApproachStep();
}

void aiSquadObjective_DestroyGroundTarget::RefreshTargetPosition()
{
    // When the target has ceased to exist the last known position is kept, so distances and
    // supporting fire still have a point to work with.
    if (m_target == -1)
        return;
    if (const aiEntity* target = aiSquadObjective_FindEntity(m_target))
        m_targetPosition = target->GetPosition();
}

// Either splits the squad at once, when the leader is inside the radius and both elements have
// someone left, or sends the leader towards the target with the others in formation. Start and
// SendFormationOrder come through here as well.
void aiSquadObjective_DestroyGroundTarget::ApproachStep()
{
    RefreshTargetPosition();
    aiEntity* leader = GetLeaderEntity();
    if (leader == nullptr)
        return;
    const maVector3D position = leader->GetPosition();
    if (HorizontalDistance(position, m_targetPosition) < m_attackRadius && !m_elements[0].IsWipedOut() &&
        !m_elements[1].IsWipedOut())
    {
        Split();
        return;
    }
    SendToMember(m_leaderIndex, aiSquadObjective_MakeMessage(aiSquadMessage_StandBy, 0, -1,
                                                             maVector3D(0.0f, 0.0f, 0.0f), -1.0f, 0, false));
    float minimum = 0.0f, maximum = 0.0f;
    // Only a complex AI aircraft has the logic record with the action queue, so the type is tested
    // before the cast below. Any other leader gets the stand-by order and no flight action.
    void* logic = leader->type == aiEntityType_ComplexAIAircraft ? leader->GetLogicData() : nullptr;
    if (logic != nullptr && aiPlaneSpeedLimits_Get(*leader, &minimum, &maximum))
    {
        // A parameter of 1 or less means no speed was asked for, and the middle of the aircraft's
        // range is used: limits of 100 and 300 give 200.
        const float speed = m_parameter > 1.0f ? m_parameter : 0.5f * (minimum + maximum);
        // The destination takes the target's x and z but the leader's own height, so the approach
        // is level.
        if (aiAction* action = aiActionQueue_Push(static_cast<aiLogicComplex*>(logic)->actionQueue))
            aiAction_FlyToPosition_Init(*action, maVector3D(m_targetPosition.x, position.y, m_targetPosition.z), speed,
                                        true);
        SendFormationOrdersFromLeader();
    }
    m_phase = aiSquadObjectivePhase_Approach;
}

// Decides which element attacks now and which goes to a stand-off point, then starts both. The
// roles depend on height, the point on where the squad stands relative to the target.
void aiSquadObjective_DestroyGroundTarget::Split()
{
    aiSquadAttackElement* first = &m_elements[0];
    aiSquadAttackElement* second = &m_elements[1];
    if (!first->IsWipedOut() && !second->IsWipedOut())
    {
        const aiEntity* a = m_squad->GetMember(first->GetActingMember());
        const aiEntity* b = m_squad->GetMember(second->GetActingMember());
        const float altitudeA = a != nullptr ? a->GetPosition().y : 0.0f;
        const float altitudeB = b != nullptr ? b->GetPosition().y : 0.0f;
        // A low element A trades places with a higher B. With A at 200 and B at 500, B attacks
        // first; with A at 350, which is above the stand-off height of 300, or with B at 150, the
        // order stays A then B.
        if (altitudeA < m_standOffHeight && altitudeA < altitudeB)
            std::swap(first, second);
    }
    // From here on GetLeaderIndex answers with the acting member of this element instead of the
    // squad's leader.
    if (!first->IsWipedOut())
        m_activeElement = first == &m_elements[0] ? ActiveElement_A : ActiveElement_B;
    const aiEntity* reference = int32_t(m_squad->GetMemberCount()) > 0 ? m_squad->GetMember(0) : nullptr;
    if (reference != nullptr)
    {
        const maVector3D position = reference->GetPosition();
        float vx = position.x - m_targetPosition.x, vz = position.z - m_targetPosition.z;
        const float length = std::sqrt(vx * vx + vz * vz);
        // Directly over the target there is no direction to normalise. The vector then stays zero
        // and the stand-off point lies straight above the target.
        if (length > 0.0f)
        {
            vx /= length;
            vz /= length;
        }
        const float theta = -aiSquadObjective_Uniform(k_standOffTurnMin * k_degreesToRadians,
                                                      k_standOffTurnMax * k_degreesToRadians);
        // Turns the unit vector from target to squad about the vertical axis. For (1, 0) and -30
        // degrees this gives (0.866, -0.5), so the offset is about (520, 300, -300).
        const float rx = vx * std::cos(theta) - vz * std::sin(theta);
        const float rz = vx * std::sin(theta) + vz * std::cos(theta);
        // The first element gets no offset and goes for the target itself. Run ignores an element
        // that has been wiped out, so neither call needs a test.
        first->Run(maVector3D(0.0f, 0.0f, 0.0f));
        second->Run(maVector3D(m_standOffDistance * rx, m_standOffHeight, m_standOffDistance * rz));
    }
    m_phase = aiSquadObjectivePhase_ElementAttack;
}

void aiSquadObjective_DestroyGroundTarget::Update(float dt)
{
    if (m_squad == nullptr)
        return;
    if (m_phase == aiSquadObjectivePhase_Approach)
    {
        UpdateBreaks(dt);
        // Read again on each update, so a moving target is measured where it is now.
        RefreshTargetPosition();
        const aiEntity* leader = GetLeaderEntity();
        // Without a leader nobody can bring the squad in, so the approach ends and the elements'
        // own updates take over.
        if (leader == nullptr)
            m_phase = aiSquadObjectivePhase_ElementAttack;
        else if (HorizontalDistance(leader->GetPosition(), m_targetPosition) < m_attackRadius)
            Split();
        return;
    }
    if (m_phase != aiSquadObjectivePhase_ElementAttack)
        return;
    // Must precede the element updates, which aim the wings' fire at this position.
    RefreshTargetPosition();
    m_elements[0].Update(dt);
    m_elements[1].Update(dt);
}

void aiSquadObjective_DestroyGroundTarget::Serialise(utlSerializer& serializer, aiSquad* squad)
{
    if (!serializer.IsLoading())
        RefreshTargetPosition();
    SerialiseBase(serializer, squad);
    serializer.Serialise(&m_target, 4);
    serializer.Serialise(&m_attackRadius, 4);
    serializer.Serialise(&m_standOffDistance, 4);
    serializer.Serialise(&m_standOffHeight, 4);
    serializer.Serialise(&m_playerAircraftId, 4);
    m_elements[0].Serialise(serializer);
    m_elements[1].Serialise(serializer);
    if (serializer.IsLoading())
    {
        // The phase is not stored: a squad whose elements had started resumes their attack.
        const bool started = m_elements[0].state != aiSquadAttackElementState_Idle ||
                             m_elements[1].state != aiSquadAttackElementState_Idle;
        m_phase = started ? aiSquadObjectivePhase_ElementAttack : aiSquadObjectivePhase_Approach;
        // Neither the active element nor the target position is in the stored data. The leader
        // falls back to the base class's choice, and the position is read again from the restored
        // target id.
        m_activeElement = ActiveElement_None;
        RefreshTargetPosition();
    }
}

// Handles a loss in two steps: within the element the other member takes over the attack, or the
// element is done if there is none; then, once one element is done, the other is sent at the
// target.
void aiSquadObjective_DestroyGroundTarget::OnMemberBeginDying(int32_t entityId)
{
    if (m_squad == nullptr)
        return;
    for (aiSquadAttackElement& element : m_elements)
    {
        const bool isLead = m_squad->GetMemberId(element.lead) == entityId;
        const bool isWing = m_squad->GetMemberId(element.wing) == entityId;
        if (entityId == -1 || (!isLead && !isWing))
            continue;
        // An id of -1 has been ruled out above, so the dying member is the wing whenever it is not
        // the lead.
        const int32_t other = isLead ? element.wing : element.lead;
        if (element.IsMemberGone(other))
        {
            element.state = aiSquadAttackElementState_Done;
            continue;
        }
        // The dying member may not count as gone yet: the survivor takes the attack.
        SendToMember(other, aiSquadObjective_MakeMessage(aiSquadMessage_AttackGround, m_target, m_objectiveId,
                                                         maVector3D(0.0f, 0.0f, 0.0f), m_parameter, 0, true));
        // The order went out directly because Run would not do it: it ignores an attacking
        // element, and its choice of acting member could still be the dying lead. The zero offset
        // also brings a survivor of the waiting element onto the target itself.
        element.state = aiSquadAttackElementState_Attacking;
    }
    aiSquadAttackElement* runner = nullptr;
    if (m_elements[0].state == aiSquadAttackElementState_Done)
        runner = &m_elements[1];
    else if (m_elements[1].state == aiSquadAttackElementState_Done)
        runner = &m_elements[0];
    if (runner == nullptr)
        return;
    // Has an effect when the remaining element has not begun its attack. If it is attacking
    // already, or is wiped out as well, Run returns at once.
    runner->Run(maVector3D(0.0f, 0.0f, 0.0f));
    m_phase = aiSquadObjectivePhase_ElementAttack;
}

int32_t aiSquadObjective_DestroyGroundTarget::GetLeaderIndex()
{
    // The active element's value doubles as the index into m_elements, so A and B must remain 0
    // and 1. If the element's lead is gone, its wing is returned.
    if (m_activeElement == ActiveElement_A || m_activeElement == ActiveElement_B)
        return m_elements[m_activeElement].GetActingMember();
    return aiSquadObjective::GetLeaderIndex();
}

// Takes the new leader without restarting the approach or sending orders, so elements already
// attacking are not disturbed.
void aiSquadObjective_DestroyGroundTarget::ChooseNewLeader()
{
    TakeLeaderCandidate();
}

void aiSquadObjective_DestroyGroundTarget::Start()
{
    ApproachStep();
}

// A single member cannot be ordered on its own here: the whole approach step runs again, which
// repeats the leader's orders or splits the squad if it is now within range.
void aiSquadObjective_DestroyGroundTarget::SendFormationOrder(int32_t memberIndex)
{
    (void)memberIndex;
    ApproachStep();
}

// Names the player's aircraft as the entity, or -1 if there was no entity manager at Begin. Run
// sends it right after an attack order.
void aiSquadObjective_DestroyGroundTarget::SendForgetTargets(int32_t memberIndex) const
{
    SendToMember(memberIndex, aiSquadObjective_MakeMessage(aiSquadMessage_ForgetTargets, m_playerAircraftId, -1,
                                                           maVector3D(0.0f, 0.0f, 0.0f), -1.0f, 0, false));
}

// The wing follows its own lead in line astern, whatever formation the squad as a whole uses.
void aiSquadObjective_DestroyGroundTarget::SendBombingOrderInElement(int32_t wing, int32_t lead) const
{
    SendFormationMessage(wing, lead, aiFormationType_LineAstern, maVector3D(0.0f, 0.0f, 0.0f), false);
}
