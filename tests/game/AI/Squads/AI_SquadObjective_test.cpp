// Squad objectives: the orders each objective sends, the break behaviour, the waypoint and
// combat objectives' steps, the bombing objectives and the checkpoint records.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "AI/Squads/AI_Formation.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Decisions/AI_Objective.h"
#include "AI/Mission/AI_PlacementRecords.h"
#include "AI/Squads/AI_Squad.h"
#include "AI/Squads/AI_SquadManager.h"
#include "AI/Squads/AI_SquadObjective.h"
#include "AI/Squads/AI_SquadObjectiveSupport.h"
#include "AI/Combat/AI_Tokens.h"
#include "AI_EntityLifeCycleTestSupport.h"
#include "Collision/CN_CollisionModelPrototype.h"
#include "UTL_Serializer.h"
#include "Utility/UTL_Random.h"
#include "WeaponSystem/WS_WeaponGroup.h"

namespace
{
// A plane of the squad tests: a unit type of its own and the weapon groups a test hands it.
class SquadTestPlane : public aiEntity
{
public:
    // The overrides read plain fields, so a test can change the unit type or hand over weapon
    // groups after the plane has joined the mission.
    aiUnitType GetUnitType() const override { return unitType; }
    wsWeaponGroup* GetPrimaryWeaponGroup() const override { return primary; }
    wsWeaponGroup* GetWeaponGroup(int32_t index) const override
    {
        // The sign is tested before the cast to size_t, and an index past the end gives null. With
        // one group, index 0 returns it and index 1 returns null.
        return index >= 0 && size_t(index) < groups.size() ? groups[size_t(index)] : nullptr;
    }
    int32_t GetWeaponGroupCount() const override { return int32_t(groups.size()); }

    aiUnitType unitType = aiUnitType_Fighter;
    wsWeaponGroup* primary = nullptr;
    // The plane does not own these groups. Whoever fills the list must keep them alive while the
    // plane may be asked for them, as CarpetBombTest does with m_groups.
    std::vector<wsWeaponGroup*> groups;
};

// The collision lookup is a bare function that receives just the entity, so the fixture's
// prototype has to reach it through a global. SetUp fills it and TearDown clears it.
cnCollisionModelPrototype* g_squadPrototype = nullptr;
// The entity is ignored: whichever one asks gets the same box.
cnCollisionModelPrototype* SquadPrototype(const aiEntity&)
{
    return g_squadPrototype;
}

// What one message should carry (the offset is checked where a case needs it).
struct ExpectedMessage
{
    // ExpectMessage compares these five fields with the message's type, senderId, otherId, value0
    // and flag. The row {26, 7, 2, 90.0f, true} therefore reads: message 26, waypoint 7, objective
    // id 2, parameter 90, final.
    int32_t kind;
    int32_t eId;
    int32_t oId;
    float first;
    bool final;
};

// This is also the length MakeMission pads the entity list to, which is what puts the friend at id
// 8 and the target at id 9. A mission with more than eight members would shift both.
constexpr int32_t kFriend = 8; // an allied plane outside the squad
constexpr int32_t kTarget = 9; // entity id of the squad's target in most fixtures
} // namespace

// Common ground of the objective tests. A test calls MakeMission, builds one objective in
// m_storage, starts it with Begin and steps it with Tick. It then reads the orders from the
// entities' message queues, clearing the queues in between so that each check sees just the orders
// of the step before it.
class SquadObjectiveTest : public LifeCycleTest
{
protected:
    void SetUp() override
    {
        LifeCycleTest::SetUp();
        maAlignedBox bounds;
        bounds.min = maVector3D(-2.0f, -2.0f, -2.0f);
        bounds.max = maVector3D(2.0f, 2.0f, 2.0f);
        // The prototype is made before its address goes into the global, and both are in place
        // before MakeMission adds an entity.
        m_prototype.reset(cnCollisionModelPrototype::CreateFromBounds(bounds, 100.0f, maVector3D(1.0f, 1.0f, 1.0f)));
        g_squadPrototype = m_prototype.get();
        aiEntity_SetCollisionPrototypeLookup(SquadPrototype);
        // Jink offsets and bomb release times are random. A fixed seed makes them come out the
        // same on each run.
        utlRandom_Seed(utlRandom_GetCurrent(), 1234u);
    }
    // The order matters: the objective goes first, while its squad and entities still exist, then
    // the base fixture, then the lookup and the global, and last the prototype they pointed to.
    void TearDown() override
    {
        // The objective was constructed in place in m_storage, so its destructor is called by
        // hand. Deleting it would try to free memory that belongs to the fixture.
        if (m_objective != nullptr)
            m_objective->~aiSquadObjective();
        m_objective = nullptr;
        m_squad = nullptr;
        LifeCycleTest::TearDown();
        aiEntity_SetCollisionPrototypeLookup(nullptr);
        g_squadPrototype = nullptr;
        m_prototype.reset();
    }

    // Adds an active, healthy allied plane at the end of the entity list. The returned pointer is
    // a borrowed one, since m_entities owns the plane.
    SquadTestPlane* AddPlane(const maVector3D& position, aiUnitType unitType = aiUnitType_Fighter,
                             aiEntityType type = aiEntityType_ComplexAIAircraft)
    {
        auto plane = std::make_unique<SquadTestPlane>();
        plane->type = type;
        // Both ids are the list's length before the push, so they equal the plane's index: the
        // first plane added becomes entity 0.
        plane->entityID = uint32_t(m_entities.size());
        plane->m_placementID = int32_t(m_entities.size());
        plane->SetName(("plane" + std::to_string(m_entities.size())).c_str());
        plane->currentHealth = plane->maxHealth = plane->initialHealth = 100.0f;
        plane->SetStatus(aiPlacementStatus_Active);
        plane->position = position;
        plane->team = aiTeam_Allies;
        plane->unitType = unitType;
        // The address is taken before the move, because the unique_ptr is null afterwards.
        SquadTestPlane* raw = plane.get();
        m_entities.push_back(std::move(plane));
        return raw;
    }

    // members planes in a row 100 m apart at altitude 1000, then inactive fillers, an allied plane
    // (kFriend) behind them and the target (an enemy plane, kTarget) far ahead.
    void MakeMission(int32_t members, aiUnitType unitType = aiUnitType_Fighter)
    {
        // The members go in first, so member index and entity id agree at the start: with three
        // members, entities 0, 1 and 2 stand at x = 0, 100 and 200. They drift apart once an
        // objective swaps positions in the squad.
        for (int32_t i = 0; i < members; ++i)
            AddPlane(maVector3D(100.0f * float(i), 1000.0f, 0.0f), unitType);
        // For three members this adds buildings as entities 3 to 7. They are inactive and serve to
        // keep the ids of friend and target fixed.
        while (int32_t(m_entities.size()) < kFriend)
            AddEntity(aiEntityType_Building)->SetStatus(aiPlacementStatus_Inactive);
        AddPlane(maVector3D(0.0f, 1000.0f, -500.0f));
        aiEntity* target = AddEntity(aiEntityType_ComplexAIAircraft);
        target->position = maVector3D(0.0f, 1000.0f, 5000.0f);
        target->team = aiTeam_Axis;
        Build();
        m_manager->ActivateInitialEntities();
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < members; ++i)
            ids.push_back(i);
        // One squad, held by the squad manager as in a mission (finished orders reach it there).
        aiSquadManager::DestroyInstance();
        aiSquadManager::CreateInstance(1u);
        m_squad = aiSquadManager::GetInstance()->GetSquadByIndex(0);
        m_squad->SetMembers(ids.data(), uint32_t(ids.size()));
        m_squad->m_formationType = aiFormationType_V;
        // A test that needs another target has to overwrite this before Begin, since the opening
        // orders already carry it.
        m_squad->m_objectiveTarget = kTarget;
        // Setting the mission up may leave messages in the queues. Emptying them lets a test count
        // on seeing the objective's own orders.
        ClearAllMessages();
    }

    // Replaces the current objective with a new one of the given kind. The new one is not started:
    // the caller still has to call Begin, Initialise or Serialise. Nothing checks the cast, so T
    // must suit the kind.
    template <class T>
    T* Make(int32_t kind)
    {
        // There is one storage block, so the old objective must be destroyed before the new one is
        // built on top of it.
        if (m_objective != nullptr)
            m_objective->~aiSquadObjective();
        m_objective = aiSquadObjective_Construct(m_storage, kind);
        // The objective is built beside the squad and not through SetObjective, so the squad's
        // type field is set by hand to match.
        m_squad->m_currentObjectiveType = kind;
        return static_cast<T*>(m_objective);
    }

    aiEntity* Entity(int32_t id) const { return m_manager->GetEntity(id); }

    // Copies the occupied slots in slot order. Type 0 marks a free slot, and an entity without a
    // queue gives an empty list.
    std::vector<aiEntityMessage> Messages(int32_t id) const
    {
        std::vector<aiEntityMessage> found;
        const aiEntityMessageQueue* queue = aiMessagingRights_GetMessageQueue(*Entity(id));
        if (queue != nullptr)
            for (const aiEntityMessage& message : queue->slots)
                if (message.type != 0)
                    found.push_back(message);
        return found;
    }
    void ClearAllMessages()
    {
        // Zeroing a whole queue sets each slot's type to 0, which Messages takes for free.
        // Entities without a queue are passed over.
        for (int32_t id = 0; id < m_manager->GetEntityCount(); ++id)
            if (aiEntityMessageQueue* queue = aiMessagingRights_GetMessageQueue(*Entity(id)))
                std::memset(queue, 0, sizeof(*queue));
    }
    // A copy of the entity's queued message of the kind (kept for the test); null without one.
    const aiEntityMessage* Find(int32_t id, int32_t kind)
    {
        // The first match in slot order wins, so a second message of the same kind goes unnoticed.
        for (const aiEntityMessage& message : Messages(id))
            if (message.type == kind)
            {
                // Messages returns a temporary, so the match has to be copied out before a pointer
                // to it can be returned. The copy also survives ClearAllMessages.
                m_found.push_back(message);
                return &m_found.back();
            }
        return nullptr;
    }
    static void ExpectMessage(const aiEntityMessage* message, const ExpectedMessage& expected)
    {
        // A failed ASSERT leaves this helper but not the test that called it. Tests that go on to
        // read the message themselves therefore assert the pointer again.
        ASSERT_NE(message, nullptr) << "kind " << expected.kind;
        EXPECT_EQ(message->type, expected.kind);
        EXPECT_EQ(message->senderId, expected.eId) << "kind " << expected.kind;
        EXPECT_EQ(message->otherId, expected.oId) << "kind " << expected.kind;
        EXPECT_FLOAT_EQ(message->value0, expected.first) << "kind " << expected.kind;
        // These two values are the same in every order checked through this helper, so they are
        // not part of ExpectedMessage.
        EXPECT_FLOAT_EQ(message->value1, 10.0f);
        EXPECT_FLOAT_EQ(message->value2, 50.0f);
        EXPECT_EQ(message->flag, expected.final) << "kind " << expected.kind;
    }

    // Dereferences without a check, so the id must belong to an entity that has complex knowledge.
    aiKnowledgeComplex& Knowledge(int32_t id) { return *aiKnowledge_GetComplex(*Entity(id)); }
    // Recording comes first so that an entry for the attacker exists. The loop then overwrites
    // that entry's value with the wanted age.
    void Threaten(int32_t id, int32_t attacker, float age = 1.0f)
    {
        aiAttackerTable_Record(Knowledge(id).threats, attacker, 0.0f);
        for (aiAttackerRecord& threat : Knowledge(id).threats)
            if (threat.id == attacker)
                threat.value = age;
    }
    void ClearThreats(int32_t id) { aiAttackerTable_Clear(Knowledge(id).threats); }

    // Taken from the squad and not written as a number, so expected slot offsets are worked out
    // with the spacing the orders use.
    float Spacing() const { return m_squad->LeaderSpacing(); }

    std::unique_ptr<cnCollisionModelPrototype> m_prototype;
    // Owned by the squad manager, so TearDown just forgets the pointer.
    aiSquad* m_squad = nullptr;
    // Sized and aligned for the largest kind, so one of any kind can be built here, though not two
    // at once.
    alignas(aiSquadObjective_StorageAlignment) unsigned char m_storage[aiSquadObjective_LargestSize];
    aiSquadObjective* m_objective = nullptr;
    // A deque, because adding at its end leaves pointers to earlier elements valid. With a vector,
    // a second Find could invalidate the message returned by the first.
    std::deque<aiEntityMessage> m_found;
};

// ---------------------------------------------------------------------------
// The order each objective gives its leader when it starts, and the formation orders of the others.

struct StartCase
{
    const char* name;
    // The number given to aiSquadObjective_Construct. The rows below write it as a literal.
    int32_t kind;
    ExpectedMessage leader; // oId 100 stands for the objective id
    int32_t memberKind;     // what member 1 gets (0: nothing)
    // Compared just when memberKind is the formation order; otherwise it is ignored.
    bool memberFinal;
};

class SquadObjectiveStartTest : public SquadObjectiveTest, public ::testing::WithParamInterface<StartCase>
{
};

// Starts one objective per row on three fighters and checks the orders sent by Begin alone,
// without a Tick. Entity 0 is the leader and entity 1 stands for the other members.
TEST_P(SquadObjectiveStartTest, LeaderAndMembersGetTheObjectivesOrders)
{
    const StartCase& c = GetParam();
    MakeMission(3);
    // 41, 120, waypoint 7 and target 9 all differ, so an argument that lands in the wrong message
    // field makes the row fail.
    const int32_t id = 41;
    const float param = 120.0f;
    // The kinds take different arguments to Begin, so those with more or fewer than squad, id and
    // parameter need a case of their own.
    switch (c.kind)
    {
    case aiSquadObjectiveType_FollowWaypoints:
    case aiSquadObjectiveType_FollowPath:
    case aiSquadObjectiveType_FollowWaypointsThenPath:
        // The two flags come out as false, false for FollowWaypoints, true, false for FollowPath
        // and true, true for the combined kind. The table expects messages 26, 27 and 26 for them,
        // so the combined kind starts on the waypoints.
        Make<aiSquadObjective_FollowWaypoints>(c.kind)->Begin(
            m_squad, id, 7, param, c.kind != aiSquadObjectiveType_FollowWaypoints,
            c.kind == aiSquadObjectiveType_FollowWaypointsThenPath);
        break;
    case aiSquadObjectiveType_AttackFollowWaypoints:
        Make<aiSquadObjective_AttackFollowWaypoints>(c.kind)->Begin(m_squad, id, 7, param);
        break;
    case aiSquadObjectiveType_BreakFormation:
        Make<aiSquadObjective_BreakFormation>(c.kind)->Begin(m_squad, id);
        break;
    case aiSquadObjectiveType_CarpetBombGroundTarget:
        // 3.0 bounds the first release times and 0.15 is the value passed to the weapon groups, as
        // the carpet bombing tests further down show.
        Make<aiSquadObjective_CarpetBombGroundTarget>(c.kind)->Begin(m_squad, id, kTarget, 3.0f, 0.15f, param);
        break;
    case aiSquadObjectiveType_DestroyGroundTarget:
        Make<aiSquadObjective_DestroyGroundTarget>(c.kind)->Begin(m_squad, id, kTarget, param);
        break;
    default:
        Make<aiSquadObjective>(c.kind)->Begin(m_squad, id, param);
        break;
    }
    ExpectedMessage leader = c.leader;
    // Swaps the marker for the real id 41. A row with another number, such as HoldingPattern's -1,
    // keeps it.
    if (leader.oId == 100)
        leader.oId = id;
    ExpectMessage(Find(0, leader.kind), leader);
    // For these rows the check is just that no formation order went out. Under BreakFormation
    // member 1 does get a message, a break order, which has its own test below.
    if (c.memberKind == 0)
    {
        EXPECT_EQ(Find(1, aiSquadMessage_FlyInFormation), nullptr);
        return;
    }
    const aiEntityMessage* member = Find(1, c.memberKind);
    ASSERT_NE(member, nullptr);
    if (c.memberKind == aiSquadMessage_FlyInFormation)
    {
        // A formation order names the leader's entity, 0, as sender and leaves out the objective's
        // id and parameter: both fields are -1 although Begin was given 41 and 120.
        ExpectMessage(member, {7, 0, -1, -1.0f, c.memberFinal});
        EXPECT_EQ(member->integer0, aiUnitType_Fighter);
    }
}

// Most orders to the leader carry the objective's id and are final. HoldingPattern is an exception
// with otherId -1 and no final flag. In the CarpetBombGroundTarget row the leader's order is final
// and the members' formation orders are not. Dismissed opens with the same orders as EngageTarget;
// they differ from the first Tick on.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SquadObjectiveStartTest,
    ::testing::Values(
        StartCase{"FollowWaypoints", 0, {26, 7, 100, 120.0f, true}, 7, true},
        StartCase{"FollowPath", 1, {27, 7, 100, 120.0f, true}, 7, true},
        StartCase{"FollowWaypointsThenPath", 2, {26, 7, 100, 120.0f, true}, 7, true},
        StartCase{"InterceptTarget", 3, {10, kTarget, 100, 120.0f, true}, 7, true},
        StartCase{"DestroyGroundTargetFarAwayWithoutFlightProperties", 4, {15, 0, -1, -1.0f, false}, 0, false},
        StartCase{"BreakFormationLeaderFirstSide", 5, {8, kTarget, 100, -1.0f, true}, 0, false},
        StartCase{"HoldingPatternNotFinal", 6, {11, -1, -1, 120.0f, false}, 7, true},
        StartCase{"CarpetBombGroundTarget", 7, {14, kTarget, 100, 120.0f, true}, 7, false},
        StartCase{"AttackFollowWaypoints", 8, {26, 7, 100, 120.0f, true}, 7, true},
        StartCase{"DefendTarget", 9, {12, kTarget, 100, 120.0f, true}, 7, true},
        StartCase{"EngageTarget", 10, {29, kTarget, 100, 120.0f, true}, 7, true},
        StartCase{"Dismissed", 11, {29, kTarget, 100, 120.0f, true}, 7, true}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return info.param.name; });

// Begin does the whole job here. The orders are out, the squad's logic is off and the phase is
// Idle before any Tick. The -1 in the orders is the parameter, which this Begin does not take.
TEST_F(SquadObjectiveTest, BreakFormationSendsEveryMemberAwayAndSwitchesTheLogicOff)
{
    MakeMission(3);
    Make<aiSquadObjective_BreakFormation>(aiSquadObjectiveType_BreakFormation)->Begin(m_squad, 5);
    // V slots: 1 lies left of the leader, 2 right of it.
    ExpectMessage(Find(1, 9), {9, kTarget, 5, -1.0f, true});
    // The side follows from the formation slot: member 1 on the left gets message 9, member 2 on
    // the right message 8.
    ExpectMessage(Find(2, 8), {8, kTarget, 5, -1.0f, true});
    EXPECT_FALSE(m_squad->m_logicEnabled);
    EXPECT_EQ(m_objective->GetPhase(), aiSquadObjectivePhase_Idle);
}

TEST_F(SquadObjectiveTest, InitialiseFindsTheCommonUnitTypeAndTheLeader)
{
    MakeMission(3);
    // One bomber beside two fighters leaves no common type, which is reported as 0.
    static_cast<SquadTestPlane*>(Entity(2))->unitType = aiUnitType_Bomber;
    // A dying member cannot lead, so the search passes over index 0 and settles on 1.
    Entity(0)->m_stateFlags |= aiEntityFlag_Dying;
    auto* objective = Make<aiSquadObjective_InterceptTarget>(aiSquadObjectiveType_InterceptTarget);
    objective->Initialise(m_squad, 3, -1.0f);
    EXPECT_EQ(objective->GetCommonUnitType(), 0);
    EXPECT_EQ(objective->GetStoredLeaderIndex(), 1);
    static_cast<SquadTestPlane*>(Entity(2))->unitType = aiUnitType_Fighter;
    objective->Initialise(m_squad, 3, -1.0f);
    EXPECT_EQ(objective->GetCommonUnitType(), aiUnitType_Fighter);
}

// ---------------------------------------------------------------------------
// Breaks

TEST_F(SquadObjectiveTest, BreakTypeNoneKeepsThreatenedMembersInFormation)
{
    MakeMission(3);
    m_squad->m_breakType = aiSquadBreakType_None;
    Make<aiSquadObjective_HoldingPattern>(aiSquadObjectiveType_HoldingPattern)->Begin(m_squad, 1, -1.0f);
    // Begin has already sent member 1 its formation order. With that removed, anything found later
    // must come from Tick.
    ClearAllMessages();
    Threaten(1, kTarget);
    // Ten steps of 0.5 s make 5 s, longer than the 1.5 s a jinking member waits at most between
    // two orders.
    for (int32_t frame = 0; frame < 10; ++frame)
        m_objective->Tick(0.5f);
    EXPECT_TRUE(Messages(1).empty());
    // Break state 0 means the member is still in formation.
    EXPECT_EQ(m_objective->GetBreakState(1), 0);
}

struct JinkCase
{
    float multiplier;
    float bound; // the jink offset stays within it
};

class SquadJinkTest : public SquadObjectiveTest, public ::testing::WithParamInterface<JinkCase>
{
};

// Runs 200 frames of 0.05 s, which is 10 s, with members 0 and 1 both under threat, and notes when
// member 1 is sent a formation order. The jink offset is checked in every frame, also in those
// without an order.
TEST_P(SquadJinkTest, ThreatenedMemberIsResentItsSlotEveryOneToOneAndAHalfSeconds)
{
    MakeMission(3);
    m_squad->m_breakType = aiSquadBreakType_Jink;
    m_squad->m_jinkSpaceMultiplier = GetParam().multiplier;
    Make<aiSquadObjective_HoldingPattern>(aiSquadObjectiveType_HoldingPattern)->Begin(m_squad, 1, -1.0f);
    Threaten(1, kTarget);
    Threaten(0, kTarget); // the leader never jinks
    std::vector<float> sendTimes;
    const float dt = 0.05f;
    for (int32_t frame = 0; frame < 200; ++frame)
    {
        // Emptied each frame, so a formation order found after the Tick was sent in that very
        // frame.
        ClearAllMessages();
        for (aiAttackerRecord& threat : Knowledge(1).threats)
            if (threat.id == kTarget)
                threat.value = 1.0f; // kept fresh
        m_objective->Tick(dt);
        if (Find(1, aiSquadMessage_FlyInFormation) != nullptr)
            sendTimes.push_back(float(frame) * dt);
        EXPECT_EQ(Find(0, aiSquadMessage_FlyInFormation), nullptr);
        const maVector3D jink = m_objective->GetJinkOffset(1);
        EXPECT_LE(std::fabs(jink.x), GetParam().bound);
        EXPECT_LE(std::fabs(jink.y), GetParam().bound);
        EXPECT_LE(std::fabs(jink.z), GetParam().bound);
    }
    // Gaps of at most about 1.55 s give more than five orders in 10 s. The check also guards the
    // read of element 0 below.
    ASSERT_GE(sendTimes.size(), 5u);
    EXPECT_FLOAT_EQ(sendTimes[0], 0.05f); // the first step comes one frame after the break
    for (size_t i = 1; i < sendTimes.size(); ++i)
    {
        // The interval can run out between two frames and is then noticed at the next one: 1.48 s
        // is seen at 1.50 s. Hence the extra dt on the upper limit; the 1e-3 covers float
        // rounding.
        EXPECT_GE(sendTimes[i] - sendTimes[i - 1], 1.0f - 1e-3f);
        EXPECT_LE(sendTimes[i] - sendTimes[i - 1], 1.5f + dt + 1e-3f);
    }
}

// Multiplier 0 must give an offset of exactly zero. Multipliers 1 and 2 share the limit of 10 on
// each axis, so doubling the multiplier does not double the limit.
INSTANTIATE_TEST_SUITE_P(Multipliers, SquadJinkTest,
                         ::testing::Values(JinkCase{0.0f, 0.0f}, JinkCase{1.0f, 10.0f}, JinkCase{2.0f, 10.0f}));

TEST_F(SquadObjectiveTest, JinkWithMultiplierZeroSendsThePlainSlot)
{
    MakeMission(3);
    m_squad->m_breakType = aiSquadBreakType_Jink;
    m_squad->m_jinkSpaceMultiplier = 0.0f;
    Make<aiSquadObjective_HoldingPattern>(aiSquadObjectiveType_HoldingPattern)->Begin(m_squad, 1, -1.0f);
    Threaten(2, kTarget);
    // The first Tick notices the threat and starts the break; the second sends the order. Clearing
    // in between leaves that second order alone in the queue.
    m_objective->Tick(0.1f);
    ClearAllMessages();
    m_objective->Tick(0.1f);
    const aiEntityMessage* order = Find(2, aiSquadMessage_FlyInFormation);
    ASSERT_NE(order, nullptr);
    // With no jink added, the order must hold exactly the V offset of slot 2.
    const maVector3D slot = aiFormation_GetSlotOffset(aiFormationType_V, 2, Spacing(), false);
    EXPECT_FLOAT_EQ(order->offset[0], slot.x);
    EXPECT_FLOAT_EQ(order->offset[1], slot.y);
    EXPECT_FLOAT_EQ(order->offset[2], slot.z);
}

// A single Tick has to do both steps in order: first pass the lead to entity 2, then send the two
// threatened members away. Had the break come first, the old leader would still be in slot 0 and
// have no side to break to.
TEST_F(SquadObjectiveTest, LeaveFormationHandsTheLeadToAnUnthreatenedMemberBeforeBreaking)
{
    MakeMission(3);
    m_squad->m_breakType = aiSquadBreakType_LeaveFormation;
    Make<aiSquadObjective_FollowWaypoints>(aiSquadObjectiveType_FollowWaypoints)
        ->Begin(m_squad, 2, 7, 90.0f, false, false);
    Threaten(0, kTarget);
    Threaten(1, kTarget);
    ClearAllMessages();
    m_objective->Tick(0.1f);
    // Member 2 (entity 2) was the only unthreatened one: it takes position 0 and the lead.
    EXPECT_EQ(m_squad->GetMemberId(0), 2);
    // The swap exchanges positions 0 and 2. Entity 1 keeps position 1, which is why
    // GetBreakState(1) below still speaks of entity 1.
    EXPECT_EQ(m_squad->GetMemberId(2), 0);
    EXPECT_EQ(m_objective->GetStoredLeaderIndex(), 0);
    ExpectMessage(Find(2, aiSquadMessage_FollowWaypoints), {26, 7, 2, 90.0f, true});
    // The old leader now flies slot 2 (right of the lead): first side; entity 1 the other.
    ExpectMessage(Find(0, aiSquadMessage_BreakFirstSide), {8, kTarget, 2, 90.0f, true});
    ExpectMessage(Find(1, aiSquadMessage_BreakSecondSide), {9, kTarget, 2, 90.0f, true});

    // The threat passes: entity 1 is sent back to its slot.
    ClearThreats(1);
    ClearAllMessages();
    m_objective->Tick(0.1f);
    const aiEntityMessage* back = Find(1, aiSquadMessage_FlyInFormation);
    ASSERT_NE(back, nullptr);
    // The sender of a formation order is the leader's entity id, which is now 2.
    EXPECT_EQ(back->senderId, 2);
    EXPECT_EQ(m_objective->GetBreakState(1), 0);
}

// ---------------------------------------------------------------------------
// Waypoint objectives

TEST_F(SquadObjectiveTest, FollowWaypointsThenPathSwitchesToThePathAtTheFirstNewWaypoint)
{
    MakeMission(2);
    auto* objective = Make<aiSquadObjective_FollowWaypoints>(aiSquadObjectiveType_FollowWaypointsThenPath);
    objective->Begin(m_squad, 3, 70, 100.0f, true, true);
    ClearAllMessages();
    objective->OnLeaderNextWaypoint(70); // the same waypoint changes nothing
    EXPECT_TRUE(Messages(0).empty());
    objective->OnLeaderNextWaypoint(71);
    // The path order names waypoint 70, the one held before the change, and not the new waypoint
    // 71.
    ExpectMessage(Find(0, aiSquadMessage_FollowPath), {27, 70, 3, 100.0f, true});
    ClearAllMessages();
    // Once on the path, further waypoints are stored without an order. The stored one is needed
    // when the lead changes.
    objective->OnLeaderNextWaypoint(72);
    EXPECT_TRUE(Messages(0).empty());
    EXPECT_EQ(objective->GetWaypoint(), 72);

    // A new leader follows the waypoints again until its next waypoint.
    Entity(0)->m_stateFlags |= aiEntityFlag_Dying;
    // The dying flag is set before the call, because the new leader is picked from the members
    // that are not dying. Entity 1 moves up to position 0.
    objective->OnMemberBeginDying(0);
    EXPECT_EQ(m_squad->GetMemberId(0), 1);
    // The new leader starts from the stored waypoint 72, not from 70 where the objective began.
    ExpectMessage(Find(1, aiSquadMessage_FollowWaypoints), {26, 72, 3, 100.0f, true});
    ClearAllMessages();
    objective->OnLeaderNextWaypoint(73);
    ExpectMessage(Find(1, aiSquadMessage_FollowPath), {27, 72, 3, 100.0f, true});
}

TEST_F(SquadObjectiveTest, AttackFollowWaypointsRegroupsWhenNobodyHasAnythingToFight)
{
    MakeMission(3);
    auto* objective = Make<aiSquadObjective_AttackFollowWaypoints>(aiSquadObjectiveType_AttackFollowWaypoints);
    objective->Begin(m_squad, 4, 12, 80.0f);
    // A threat makes member 1 engage its attacker, one member per frame.
    Threaten(1, kTarget);
    ClearAllMessages();
    m_objective->Tick(0.1f);
    ExpectMessage(Find(1, aiSquadMessage_Engage), {29, kTarget, 4, 80.0f, true});
    EXPECT_TRUE(objective->IsEngaged(1));
    // The attacker dies and nobody else has a target: the squad regroups on the waypoints.
    ClearThreats(1);
    // A leftover target is planted on purpose. Regrouping has to reset it to -1, or the member
    // would hold on to a dead plane.
    Knowledge(1).hostileTarget.targetId = kTarget;
    Entity(kTarget)->m_stateFlags |= aiEntityFlag_Dead;
    ClearAllMessages();
    m_objective->Tick(0.1f);
    // The regroup order repeats waypoint 12 and parameter 80 from Begin.
    ExpectMessage(Find(0, aiSquadMessage_FollowWaypoints), {26, 12, 4, 80.0f, true});
    EXPECT_NE(Find(1, aiSquadMessage_FlyInFormation), nullptr);
    EXPECT_FALSE(objective->IsEngaged(1));
    EXPECT_EQ(Knowledge(1).hostileTarget.targetId, -1);
}

// ---------------------------------------------------------------------------
// Combat objectives

TEST_F(SquadObjectiveTest, InterceptMemberDyingResendsEveryOrder)
{
    MakeMission(3);
    Make<aiSquadObjective_InterceptTarget>(aiSquadObjectiveType_InterceptTarget)->Begin(m_squad, 6, -1.0f);
    ClearAllMessages();
    Entity(1)->m_stateFlags |= aiEntityFlag_Dying;
    // The lost member is not the leader, so entity 0 keeps the lead, and yet its intercept order
    // is sent again along with the formation order of member 2.
    m_objective->OnMemberBeginDying(1);
    ExpectMessage(Find(0, aiSquadMessage_Intercept), {10, kTarget, 6, -1.0f, true});
    EXPECT_NE(Find(2, aiSquadMessage_FlyInFormation), nullptr);
}

TEST_F(SquadObjectiveTest, DefendTargetWatchesUntilTheFirstThreat)
{
    MakeMission(2);
    // Replaces the enemy set by MakeMission with the plane to be defended. From here on kTarget is
    // just the attacker.
    m_squad->m_objectiveTarget = kFriend;
    aiTokenSystem_SetAttackTokens(kTarget, 2);
    Make<aiSquadObjective_DefendTarget>(aiSquadObjectiveType_DefendTarget)->Begin(m_squad, 8, -1.0f);
    ExpectMessage(Find(0, aiSquadMessage_CircleTarget), {12, kFriend, 8, -1.0f, true});
    EXPECT_EQ(static_cast<aiLogicComplex*>(Entity(1)->GetLogicData())->currentSlot, -2);
    // Half a second without a threat must leave the phase alone.
    for (int32_t frame = 0; frame < 5; ++frame)
        m_objective->Tick(0.1f);
    EXPECT_EQ(m_objective->GetPhase(), aiSquadObjectivePhase_Watch);
    Threaten(kFriend, kTarget); // the enemy goes for the defended plane
    m_objective->Tick(0.1f);
    EXPECT_EQ(m_objective->GetPhase(), aiSquadObjectivePhase_Attack);
    // The Tick above changed the phase. Clearing here makes the checks below look at the orders of
    // the next Tick, the first one that starts in the attack phase.
    ClearAllMessages();
    m_objective->Tick(0.1f);
    // Neither member holds a token: both are sent at the defended plane's attacker.
    ExpectMessage(Find(0, aiSquadMessage_Engage), {29, kTarget, 8, -1.0f, true});
    ExpectMessage(Find(1, aiSquadMessage_Engage), {29, kTarget, 8, -1.0f, true});
}

TEST_F(SquadObjectiveTest, DefendTargetReformsWhenEveryThreatIsGone)
{
    MakeMission(2);
    m_squad->m_objectiveTarget = kFriend;
    Make<aiSquadObjective_DefendTarget>(aiSquadObjectiveType_DefendTarget)->Begin(m_squad, 8, -1.0f);
    // The threat is to a member and not to the defended plane, which is also enough to start the
    // attack.
    Threaten(1, kTarget);
    m_objective->Tick(0.1f);
    ASSERT_EQ(m_objective->GetPhase(), aiSquadObjectivePhase_Attack);
    // The attacker is marked dead but its threat record is left in place, so Tick itself has to
    // drop the record before it can go back to watching.
    Entity(kTarget)->m_stateFlags |= aiEntityFlag_Dead;
    ClearAllMessages();
    m_objective->Tick(0.1f);
    // The dead threat is forgotten and the squad circles the defended plane again.
    EXPECT_FALSE(aiSquadObjective_IsThreatened(*Entity(1)));
    EXPECT_EQ(m_objective->GetPhase(), aiSquadObjectivePhase_Watch);
    ExpectMessage(Find(0, aiSquadMessage_CircleTarget), {12, kFriend, 8, -1.0f, true});
}

TEST_F(SquadObjectiveTest, EngageTargetOfBombersHandsTheTargetToEveryMemberAtOnce)
{
    MakeMission(3, aiUnitType_Bomber);
    Make<aiSquadObjective_EngageTarget>(aiSquadObjectiveType_EngageTarget)->Begin(m_squad, 9, -1.0f);
    ClearAllMessages();
    m_objective->Tick(0.1f);
    // The target is still 5000 m away. Bombers attack on the first Tick regardless, while the
    // fighters of the next test keep approaching at that distance.
    EXPECT_EQ(m_objective->GetPhase(), aiSquadObjectivePhase_Attack);
    ExpectMessage(Find(1, aiSquadMessage_Engage), {29, kTarget, 9, -1.0f, true});
    ExpectMessage(Find(2, aiSquadMessage_Engage), {29, kTarget, 9, -1.0f, true});
    // The leader was given its engage order by Begin and is not sent it again.
    EXPECT_EQ(Find(0, aiSquadMessage_Engage), nullptr);
}

TEST_F(SquadObjectiveTest, EngageTargetOfFightersWaitsUntilInRange)
{
    MakeMission(2);
    Make<aiSquadObjective_EngageTarget>(aiSquadObjectiveType_EngageTarget)->Begin(m_squad, 9, -1.0f);
    m_objective->Tick(0.1f);
    EXPECT_EQ(m_objective->GetPhase(), aiSquadObjectivePhase_Approach);
    // At 5000 m the fighters still approach and at 1400 m they attack, so the range that triggers
    // the change lies between the two.
    Entity(kTarget)->SetPosition(maVector3D(0.0f, 1000.0f, 1400.0f), false);
    m_objective->Tick(0.1f);
    EXPECT_EQ(m_objective->GetPhase(), aiSquadObjectivePhase_Attack);
}

TEST_F(SquadObjectiveTest, EngageTargetWithoutOwnerKeepsAttackingNothingWhenTheTargetDies)
{
    MakeMission(2, aiUnitType_Bomber);
    m_squad->m_ownerPlayerIndex = 16;
    Make<aiSquadObjective_EngageTarget>(aiSquadObjectiveType_EngageTarget)->Begin(m_squad, 9, -1.0f);
    m_objective->Tick(0.1f);
    Entity(kTarget)->m_stateFlags |= aiEntityFlag_Dead;
    ClearAllMessages();
    m_objective->Tick(0.1f);
    // With the target gone the objective neither finishes nor falls back: phase and type stay as
    // they were and the leader gets no new order.
    EXPECT_EQ(m_objective->GetPhase(), aiSquadObjectivePhase_Attack);
    EXPECT_EQ(m_squad->m_currentObjectiveType, aiSquadObjectiveType_EngageTarget);
    EXPECT_TRUE(Messages(0).empty());
}

TEST_F(SquadObjectiveTest, DismissedKillsEvenInvulnerableMembers)
{
    MakeMission(2);
    Entity(1)->m_stateFlags |= aiEntityFlag_Invulnerable;
    Make<aiSquadObjective_Dismissed>(aiSquadObjectiveType_Dismissed)->Begin(m_squad, 10, -1.0f);
    // Begin leaves the members alive. The kill comes with the first Tick.
    EXPECT_FALSE(Entity(0)->IsDeadOrDying());
    m_objective->Tick(0.1f);
    EXPECT_TRUE(Entity(0)->IsDeadOrDying());
    EXPECT_TRUE(Entity(1)->IsDeadOrDying());
}

// ---------------------------------------------------------------------------
// Carpet bombing

class CarpetBombTest : public SquadObjectiveTest
{
protected:
    // Builds four bombers with a weapon group of three bombs each and starts the objective, so
    // each test begins in the run-in with release times already drawn.
    void SetUp() override
    {
        SquadObjectiveTest::SetUp();
        MakeMission(4, aiUnitType_Bomber);
        for (int32_t i = 0; i < 4; ++i)
        {
            // The fixture owns the groups; the planes get bare pointers to them.
            m_groups.push_back(std::make_unique<wsWeaponGroup>(nullptr, i, 1));
            m_groups.back()->SetAmmunition(3);
            static_cast<SquadTestPlane*>(Entity(i))->groups = {m_groups.back().get()};
        }
        // Built without Make, so the squad's own objective type is not changed. The test of the
        // finished report sets an objective on the squad itself for that reason.
        m_objective = aiSquadObjective_Construct(m_storage, aiSquadObjectiveType_CarpetBombGroundTarget);
        Carpet()->Begin(m_squad, 12, kTarget, 3.0f, 0.2f, -1.0f);
    }
    aiSquadObjective_CarpetBombGroundTarget* Carpet()
    {
        return static_cast<aiSquadObjective_CarpetBombGroundTarget*>(m_objective);
    }
    // Sets one bit in the leader's control flags and keeps the others. The objective reads that
    // bit from the leader, and no member but entity 0 is touched.
    void Release() { static_cast<aiControls*>(Entity(0)->GetControlsData())->controlFlags |= 0x20; }

    std::vector<std::unique_ptr<wsWeaponGroup>> m_groups;
};

TEST_F(CarpetBombTest, StaysInTheRunInUntilTheLeaderReleases)
{
    // Begin drew these times from the delay of 3 s, with 0 possible and 3 itself excluded.
    for (const float timer : Carpet()->GetReleaseTimers())
    {
        EXPECT_GE(timer, 0.0f);
        EXPECT_LT(timer, 3.0f);
    }
    // Ten seconds is well past the longest release time of 3 s. Nothing has fired by then, so it
    // is the leader's release and not the clock that starts the bombing.
    for (int32_t frame = 0; frame < 100; ++frame)
        m_objective->Tick(0.1f);
    EXPECT_EQ(m_objective->GetPhase(), aiSquadObjectivePhase_RunIn);
    for (const auto& group : m_groups)
        EXPECT_FALSE(group->IsFiring());
    Release();
    m_objective->Tick(0.1f);
    EXPECT_EQ(m_objective->GetPhase(), aiSquadObjectivePhase_Bombing);
}

TEST_F(CarpetBombTest, FirstReleasesSpreadOverTheDelayThenEveryQuarterToFourTenthsOfASecond)
{
    // This is a copy, and it must be taken before the first Tick because the timers change as they
    // run.
    const std::vector<float> first = Carpet()->GetReleaseTimers();
    Release();
    m_objective->Tick(0.01f); // into the bombing phase
    std::vector<std::vector<float>> releases(4);
    const float dt = 0.01f;
    for (int32_t frame = 1; frame <= 500; ++frame)
    {
        // Firing is switched off before each Tick, so a group found firing afterwards released in
        // this frame.
        for (const auto& group : m_groups)
            group->StopFiring();
        m_objective->Tick(dt);
        for (int32_t i = 0; i < 4; ++i)
            if (m_groups[size_t(i)]->IsFiring())
            {
                releases[size_t(i)].push_back(float(frame) * dt);
                EXPECT_FLOAT_EQ(m_groups[size_t(i)]->GetReleaseValue(), 0.2f);
            }
    }
    for (int32_t i = 0; i < 4; ++i)
    {
        // 500 frames cover 5 s. A first release just under 3 s and two gaps of at most 0.4 s put
        // the third at about 3.8 s, inside the run.
        ASSERT_GE(releases[size_t(i)].size(), 3u) << "member " << i;
        EXPECT_NEAR(releases[size_t(i)][0], first[size_t(i)], dt + 1e-4f);
        for (size_t k = 1; k < releases[size_t(i)].size(); ++k)
        {
            const float gap = releases[size_t(i)][k] - releases[size_t(i)][k - 1];
            EXPECT_GE(gap, 0.25f - 1e-4f);
            // A release is noticed at a frame's end, so a gap can exceed 0.4 s by up to one frame
            // of 0.01 s.
            EXPECT_LE(gap, 0.4f + dt + 1e-4f);
        }
    }
}

TEST_F(CarpetBombTest, ReportsItselfFinishedWhenNoMemberHasBombsLeft)
{
    // The groups are emptied before the squad's objective is set, so it starts with no bombs at
    // all.
    for (const auto& group : m_groups)
        group->SetAmmunition(0);
    // The squad's own objective, so that the report reaches the squad.
    m_squad->SetObjective(aiSquadObjectiveType_CarpetBombGroundTarget, kTarget, 3.0f, 0.2f, true, -1.0f);
    // This is a second objective, which belongs to the squad. The one from SetUp stays in
    // m_storage and is still destroyed by TearDown.
    aiSquadObjective* objective = m_squad->GetObjective();
    ASSERT_NE(objective, nullptr);
    Release();
    // Two steps are needed: the first leaves the run-in because of the release, the second finds
    // no bombs and finishes.
    objective->Tick(0.1f);
    EXPECT_EQ(objective->GetPhase(), aiSquadObjectivePhase_Bombing);
    objective->Tick(0.1f);
    EXPECT_EQ(objective->GetPhase(), aiSquadObjectivePhase_Finished);
    EXPECT_EQ(m_squad->m_currentObjectiveType, aiSquadObjectiveType_None);
    EXPECT_EQ(m_squad->GetObjective(), objective); // it stays until replaced
}

TEST_F(CarpetBombTest, BombingOrdersPlaceMembersInTheSquadFormationWithoutTheFinalFlag)
{
    ClearAllMessages();
    Entity(0)->m_stateFlags |= aiEntityFlag_Dying;
    m_objective->OnMemberBeginDying(0);
    // The lead goes to index 1 while the members keep their positions, so the leader no longer
    // flies in slot 0.
    EXPECT_EQ(m_objective->GetStoredLeaderIndex(), 1);
    ExpectMessage(Find(1, aiSquadMessage_AttackGround), {14, kTarget, 12, -1.0f, true});
    const aiEntityMessage* order = Find(3, aiSquadMessage_FlyInFormation);
    ExpectMessage(order, {7, 1, -1, -1.0f, false});
    ASSERT_NE(order, nullptr);
    const maVector3D slot3 = aiFormation_GetSlotOffset(aiFormationType_V, 3, Spacing(), false);
    const maVector3D slot1 = aiFormation_GetSlotOffset(aiFormationType_V, 1, Spacing(), false);
    // Offsets are relative to the leader. With the leader in slot 1, member 3 must get the
    // difference of the two slots and not the plain offset of slot 3.
    EXPECT_FLOAT_EQ(order->offset[0], slot3.x - slot1.x);
    EXPECT_FLOAT_EQ(order->offset[2], slot3.z - slot1.z);
}

// ---------------------------------------------------------------------------
// Ground attack in two elements

class DestroyGroundTest : public SquadObjectiveTest
{
protected:
    // members planes, the target on the ground 500 m ahead of the first (within the attack radius).
    void Start(int32_t members)
    {
        // Prepares the mission and builds the objective but does not call Begin. A test can still
        // set altitudes or move the target, which Begin takes into account when it splits the
        // squad.
        MakeMission(members);
        Entity(kTarget)->SetPosition(maVector3D(0.0f, 0.0f, 500.0f), false);
        m_objective = aiSquadObjective_Construct(m_storage, aiSquadObjectiveType_DestroyGroundTarget);
    }
    aiSquadObjective_DestroyGroundTarget* Destroy()
    {
        return static_cast<aiSquadObjective_DestroyGroundTarget*>(m_objective);
    }
    void Altitude(int32_t id, float y)
    {
        // Keeps x and z, so the distance over the ground to the target does not change.
        maVector3D position = Entity(id)->GetPosition();
        position.y = y;
        Entity(id)->SetPosition(position, false);
    }
};

TEST_F(DestroyGroundTest, SingleMemberAttacksStraightIn)
{
    Start(1);
    Destroy()->Begin(m_squad, 20, kTarget, -1.0f);
    // The start-up splits only with both elements there; the first step splits anyway.
    EXPECT_EQ(m_objective->GetPhase(), aiSquadObjectivePhase_Approach);
    m_objective->Tick(0.1f);
    EXPECT_EQ(m_objective->GetPhase(), aiSquadObjectivePhase_ElementAttack);
    const aiEntityMessage* attack = Find(0, aiSquadMessage_AttackGround);
    ExpectMessage(attack, {14, kTarget, 20, -1.0f, true});
    ASSERT_NE(attack, nullptr);
    // A height offset of 0 marks the straight run at the target, as opposed to the 300 of the
    // stand-off point.
    EXPECT_FLOAT_EQ(attack->offset[1], 0.0f);
    ExpectMessage(Find(0, aiSquadMessage_ForgetTargets), {5, -1, -1, -1.0f, false});
    // Element B never had a member here. It counts as wiped out and stays idle, so nothing waits
    // for it.
    EXPECT_TRUE(Destroy()->m_elements[1].IsWipedOut());
    EXPECT_EQ(Destroy()->m_elements[1].state, aiSquadAttackElementState_Idle);
}

// With four members, element A is entity 0 with wing 2, and element B is entity 3 with wing 1.
// Here A's lead is at 250 and B's at 400, so B gets the straight run and becomes the active
// element, and its lead becomes the objective's leader.
TEST_F(DestroyGroundTest, TheLowerElementGoesToTheStandOffPoint)
{
    Start(4);
    Altitude(0, 250.0f); // A's lead
    Altitude(3, 400.0f); // B's lead
    Destroy()->Begin(m_squad, 20, kTarget, -1.0f);
    const aiEntityMessage* straight = Find(3, aiSquadMessage_AttackGround);
    ASSERT_NE(straight, nullptr);
    EXPECT_FLOAT_EQ(straight->offset[1], 0.0f);
    const aiEntityMessage* standOff = Find(0, aiSquadMessage_AttackGround);
    ASSERT_NE(standOff, nullptr);
    EXPECT_FLOAT_EQ(standOff->offset[1], 300.0f);
    // The stand-off point lies 600 m from the target over the ground. Measuring with hypot leaves
    // the direction open.
    EXPECT_NEAR(std::hypot(standOff->offset[0], standOff->offset[2]), 600.0f, 0.01f);
    EXPECT_EQ(Destroy()->m_activeElement, aiSquadObjective_DestroyGroundTarget::ActiveElement_B);
    EXPECT_EQ(m_objective->GetLeaderIndex(), 3);

    // Each wing flies 7.5 spacings behind (A) or ahead of (B) its lead.
    const aiEntityMessage* wingA = Find(2, aiSquadMessage_FlyInFormation);
    const aiEntityMessage* wingB = Find(1, aiSquadMessage_FlyInFormation);
    ASSERT_NE(wingA, nullptr);
    ASSERT_NE(wingB, nullptr);
    // With a spacing of 0 both wing offsets would be 0 and the two signs below would prove
    // nothing.
    ASSERT_GT(Spacing(), 0.0f);
    EXPECT_FLOAT_EQ(wingA->offset[2], -7.5f * Spacing());
    EXPECT_FLOAT_EQ(wingB->offset[2], 7.5f * Spacing());
    // A wing follows the lead of its own element, so the sender is entity 3 and not the squad's
    // first member.
    EXPECT_EQ(wingB->senderId, 3);
    EXPECT_FALSE(wingB->flag);
}

// A's lead is 50 m below B's here and still keeps the straight run, while at 250 against 400 it
// was sent to the stand-off point. Being lower is therefore not enough by itself to lose the
// straight run.
TEST_F(DestroyGroundTest, HigherOrEqualElementAKeepsTheStraightRun)
{
    Start(4);
    Altitude(0, 350.0f);
    Altitude(3, 400.0f);
    Destroy()->Begin(m_squad, 20, kTarget, -1.0f);
    const aiEntityMessage* a = Find(0, aiSquadMessage_AttackGround);
    const aiEntityMessage* b = Find(3, aiSquadMessage_AttackGround);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(a->offset[1], 0.0f);
    EXPECT_FLOAT_EQ(b->offset[1], 300.0f);
}

TEST_F(DestroyGroundTest, LossesInAnElementHandTheAttackOn)
{
    Start(4);
    Destroy()->Begin(m_squad, 20, kTarget, -1.0f);
    ClearAllMessages();
    // A's lead dies, its wing lives: the wing takes the attack.
    Entity(0)->m_stateFlags |= aiEntityFlag_Dying;
    m_objective->OnMemberBeginDying(0);
    ExpectMessage(Find(2, aiSquadMessage_AttackGround), {14, kTarget, 20, -1.0f, true});
    // An element goes on attacking while one of its two members lives.
    EXPECT_EQ(Destroy()->m_elements[0].state, aiSquadAttackElementState_Attacking);
    // Then A's wing: A is done, and B (already attacking) carries on.
    Entity(0)->m_stateFlags |= aiEntityFlag_Dead;
    Entity(2)->m_stateFlags |= aiEntityFlag_Dying;
    m_objective->OnMemberBeginDying(2);
    EXPECT_EQ(Destroy()->m_elements[0].state, aiSquadAttackElementState_Done);
}

TEST_F(DestroyGroundTest, WhenBothOfAAreLostBIsSentStraightIn)
{
    Start(4);
    // Far from the target: the squad approaches and no element has started.
    Entity(kTarget)->SetPosition(maVector3D(0.0f, 0.0f, 9000.0f), false);
    Destroy()->Begin(m_squad, 20, kTarget, -1.0f);
    ASSERT_EQ(m_objective->GetPhase(), aiSquadObjectivePhase_Approach);
    // The wing is marked dead without a call to the objective. The single call for the lead must
    // therefore find out by itself that both are gone.
    Entity(2)->m_stateFlags |= aiEntityFlag_Dead;
    ClearAllMessages();
    Entity(0)->m_stateFlags |= aiEntityFlag_Dying;
    m_objective->OnMemberBeginDying(0);
    EXPECT_EQ(Destroy()->m_elements[0].state, aiSquadAttackElementState_Done);
    const aiEntityMessage* attack = Find(3, aiSquadMessage_AttackGround);
    ASSERT_NE(attack, nullptr);
    EXPECT_FLOAT_EQ(attack->offset[1], 0.0f);
    // The target is still 9000 m off. Losing A starts B's attack at once instead of waiting for
    // the attack radius.
    EXPECT_EQ(m_objective->GetPhase(), aiSquadObjectivePhase_ElementAttack);
}

// ---------------------------------------------------------------------------
// Checkpoint records

struct RecordCase
{
    const char* name;
    int32_t kind;
    // The full size of the record, the base part included.
    uint32_t bytes;
};

class SquadObjectiveRecordTest : public SquadObjectiveTest, public ::testing::WithParamInterface<RecordCase>
{
};

// Saves a started objective, loads it into a second one and saves that again. Equal bytes show
// that loading restored what was written, including fields that have no getter to compare.
TEST_P(SquadObjectiveRecordTest, RoundTripsByteEqualWithTheRecordsSize)
{
    MakeMission(4);
    aiSquadObjective* objective = aiSquadObjective_Construct(m_storage, GetParam().kind);
    m_objective = objective;
    // As in the start test, the kinds differ in what Begin takes. Starting them gives the records
    // real ids and parameters instead of the values of a fresh object.
    switch (GetParam().kind)
    {
    case aiSquadObjectiveType_FollowWaypoints:
    case aiSquadObjectiveType_AttackFollowWaypoints:
        static_cast<aiSquadObjective_FollowWaypoints*>(objective)->Begin(m_squad, 31, 5, 70.0f, false, false);
        break;
    case aiSquadObjectiveType_CarpetBombGroundTarget:
        static_cast<aiSquadObjective_CarpetBombGroundTarget*>(objective)->Begin(m_squad, 31, kTarget, 2.0f, 0.3f,
                                                                              70.0f);
        break;
    case aiSquadObjectiveType_DestroyGroundTarget:
        static_cast<aiSquadObjective_DestroyGroundTarget*>(objective)->Begin(m_squad, 31, kTarget, 70.0f);
        break;
    case aiSquadObjectiveType_BreakFormation:
        static_cast<aiSquadObjective_BreakFormation*>(objective)->Begin(m_squad, 31);
        break;
    default:
        objective->Begin(m_squad, 31, 70.0f);
        break;
    }
    // Different values at different indices, so a loader that mixes up the arrays or their order
    // does not pass unnoticed.
    objective->m_jinkOffset[2][1] = 4.5f;
    objective->m_breakTimer[3] = 1.25f;
    objective->m_breakState[3] = 1;

    // The same Serialise call measures, writes and reads, depending on the serializer it is given.
    // The measuring pass has to come first because it sets the buffer's size.
    utlSerialSizer sizer;
    objective->Serialise(sizer, m_squad);
    ASSERT_EQ(sizer.GetSize(), GetParam().bytes);
    std::vector<uint8_t> saved(sizer.GetSize());
    utlSerialSaver saver(saved.data(), uint32_t(saved.size()));
    objective->Serialise(saver, m_squad);
    ASSERT_FALSE(saver.HasFailed());

    // The copy gets storage of its own, since the original is still alive in m_storage.
    alignas(aiSquadObjective_StorageAlignment) unsigned char storage[aiSquadObjective_LargestSize];
    aiSquadObjective* loaded = aiSquadObjective_Construct(storage, GetParam().kind);
    utlSerialLoader loader(saved.data(), uint32_t(saved.size()));
    // The squad is passed in and not restored from the record, so the loaded objective is tied to
    // whichever squad the caller names.
    loaded->Serialise(loader, m_squad);
    ASSERT_FALSE(loader.HasFailed());
    EXPECT_EQ(loaded->GetSquad(), m_squad);
    EXPECT_EQ(loaded->GetObjectiveId(), 31);
    EXPECT_FLOAT_EQ(loaded->GetJinkOffset(2).y, 4.5f);

    std::vector<uint8_t> again(saved.size());
    utlSerialSaver second(again.data(), uint32_t(again.size()));
    loaded->Serialise(second, m_squad);
    EXPECT_EQ(saved, again);
    // TearDown knows just m_objective, so this copy has to be destroyed here.
    loaded->~aiSquadObjective();
}

// Base record: leader, id, parameter, unit type and 60 x (jink 12, timer 4, state 1).
constexpr uint32_t kBase = 16 + 60 * 17;

// The base part is 16 + 60 * 17 = 1036 bytes. FollowWaypoints adds 12 and comes to 1048, and
// DestroyGroundTarget adds 20 and two elements of 21 bytes, which makes 1098. A field added to a
// record changes these sums.
INSTANTIATE_TEST_SUITE_P(Kinds, SquadObjectiveRecordTest,
                         ::testing::Values(RecordCase{"FollowWaypoints", 0, kBase + 12},
                                           RecordCase{"InterceptTarget", 3, kBase + 4},
                                           RecordCase{"DestroyGroundTarget", 4, kBase + 20 + 2 * 21},
                                           RecordCase{"BreakFormation", 5, kBase + 4},
                                           RecordCase{"HoldingPattern", 6, kBase + 4},
                                           RecordCase{"CarpetBombGroundTarget", 7, kBase + 12},
                                           RecordCase{"AttackFollowWaypoints", 8, kBase + 12},
                                           RecordCase{"DefendTarget", 9, kBase + 4},
                                           RecordCase{"EngageTarget", 10, kBase + 4},
                                           RecordCase{"Dismissed", 11, kBase + 4}),
                         [](const ::testing::TestParamInfo<RecordCase>& info) { return info.param.name; });

TEST_F(SquadObjectiveTest, AnObjectiveLoadedWithIdMinusOneKeepsNoSquadAndDoesNothing)
{
    MakeMission(2);
    // Begin is not called on this one, so its id is still -1 when it is saved. Saving has to work
    // with a null squad too.
    aiSquadObjective_HoldingPattern empty;
    utlSerialSizer sizer;
    empty.Serialise(sizer, nullptr);
    std::vector<uint8_t> saved(sizer.GetSize());
    utlSerialSaver saver(saved.data(), uint32_t(saved.size()));
    empty.Serialise(saver, nullptr);

    auto* loaded = Make<aiSquadObjective_HoldingPattern>(aiSquadObjectiveType_HoldingPattern);
    utlSerialLoader loader(saved.data(), uint32_t(saved.size()));
    loaded->Serialise(loader, m_squad);
    // A squad was passed to the load, yet the id of -1 makes the objective drop it.
    EXPECT_EQ(loaded->GetSquad(), nullptr);
    // Tick has to cope with the missing squad and return without an order.
    loaded->Tick(0.1f);
    EXPECT_TRUE(Messages(0).empty());
}

// The valid kinds run from 0 to 11, so -1 and 12 are the nearest values outside on either side.
// The result is null and there is nothing to destroy afterwards.
TEST(SquadObjectiveConstructTest, KindsOutsideTheTableConstructNothing)
{
    alignas(aiSquadObjective_StorageAlignment) unsigned char storage[aiSquadObjective_LargestSize];
    EXPECT_EQ(aiSquadObjective_Construct(storage, -1), nullptr);
    EXPECT_EQ(aiSquadObjective_Construct(storage, 12), nullptr);
}
