// The readiness pass answers the attack and defend tests exactly as a walk over the list does,
// for every asker of a mixed crowd: dead, dying and inactive members, full and tokenless ones,
// tokens held, members far off or at non-finite positions; its quiet forms give the same answers
// from several threads at once or leave the asker to the main thread. The evaluation of every
// slot on the job workers gives the slots and the reports of one pass in order.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "AI/Combat/AI_TokenSystem.h"
#include "AI/Combat/AI_Tokens.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Decisions/AI_Priorities.h"
#include "AI/Decisions/AI_PriorityReadiness.h"
#include "AI_PriorityTestSupport.h"
#include "AI_EntityLifeCycleTestSupport.h"
#include "Job/JOB_TestSupport.h"
#include "systemsproxy/DataFlow/DF_Constants.h"
#include "systemsproxy/DataFlow/DF_Store.h"

namespace
{
constexpr int32_t A = aiTokenType_Attack;

// The tests as first written: every member of the list in turn.
bool WalkAttackReady(int32_t asker, const aiRuntimeEntityList& list)
{
    const aiTokenSystem& tokens = *aiTokenSystem::GetInstance();
    const aiEntityManager& manager = *aiEntityManager::GetInstance();
    for (const aiEntity* member : list.GetActiveMembers())
    {
        if (member == nullptr || member->GetId() == asker || member->IsDeadOrDying())
            continue;
        const aiEntityComponents* table = manager.GetComponents(member->currentType);
        if (table == nullptr || table->GetStatus(member->m_componentSlot) != aiComponentStatus_Active)
            continue;
        if (tokens.HoldsTokenOn(asker, member->GetId(), A) || tokens.HasFreeToken(member->GetId(), A, asker))
            return true;
    }
    return false;
}

bool WalkDefendReady(const aiEntity* self, const maVector3D& p, float half, const aiRuntimeEntityList& list)
{
    const maVector3D low(p.x - half, p.y - half, p.z - half), high(p.x + half, p.y + half, p.z + half);
    return list.FindNearestMemberInBox(p, self, aiRuntimeEntityList::AnyMember, low, high) >= 0;
}

class PriorityReadinessTest : public LifeCycleTest
{
protected:
    static aiTokenSystem& System() { return *aiTokenSystem::GetInstance(); }
};
} // namespace

TEST_F(PriorityReadinessTest, AttackAndDefendAnswersMatchTheWalkOverEveryMember)
{
    std::mt19937 random(1234);
    constexpr int32_t kCount = 48;
    const float inf = std::numeric_limits<float>::infinity();
    for (int32_t i = 0; i < kCount; ++i)
    {
        aiEntity* entity = AddEntity(aiEntityType_ComplexAIAircraft);
        // Clustered within a few defend cubes, a few far away or not finite.
        const float spread = 9000.0f;
        entity->position = maVector3D(std::uniform_real_distribution<float>(-spread, spread)(random),
                                      std::uniform_real_distribution<float>(0.0f, 4000.0f)(random),
                                      std::uniform_real_distribution<float>(-spread, spread)(random));
        if (i % 17 == 5)
            entity->position.x = 5.0e9f;
        if (i % 19 == 7)
            entity->position.y = std::nanf("");
        if (i % 23 == 11)
            entity->position.z = -inf;
        // Maxima 0, 1 and 2: some never give a token, some fill up.
        entity->attackTokensOnMe = i % 3;
        entity->defendTokensOnMe = 1;
    }
    std::string members;
    for (int32_t i = 0; i < kCount; i += 2)
        members += (members.empty() ? "" : ",") + std::to_string(i);
    // A repeated member and the odd ones in the other list.
    members += ",0";
    std::string others;
    for (int32_t i = 1; i < kCount; i += 2)
        others += (others.empty() ? "" : ",") + std::to_string(i);
    AddList(1, members.c_str());
    AddList(2, others.c_str());
    // Only members that can give a token: the quiet attack test answers there.
    std::string givers;
    for (int32_t i = 1; i < kCount; i += 3)
        givers += (givers.empty() ? "" : ",") + std::to_string(i);
    AddList(3, givers.c_str());
    aiEntityManager& manager = Build();
    manager.ActivateInitialEntities();
    meGameState::GetInstance()->SetPlayerEntityId(3);
    // Tokens taken at random (most slots end up held), then some dead, dying and inactive members.
    for (int32_t n = 0; n < 400; ++n)
        System().RequestToken(int32_t(random() % kCount), int32_t(random() % kCount), A);
    // Every slot of the first list's members taken: there only held tokens make an asker ready.
    for (int32_t holder = 0; holder < kCount; ++holder)
        for (int32_t target = 0; target < kCount; target += 2)
            System().RequestToken(holder, target, A);
    for (int32_t i = 0; i < kCount; ++i)
    {
        if (i % 7 == 3)
            manager.GetEntity(i)->m_stateFlags |= aiEntityFlag_Dying;
        if (i % 11 == 4)
            manager.GetEntity(i)->m_stateFlags |= aiEntityFlag_Dead;
    }
    manager.DeactivateEntity(10);
    manager.DeactivateEntity(13);
    using Answer = aiPriorityReadiness::Answer;
    for (int32_t listId : {1, 2, 3})
    {
        aiRuntimeEntityList& list = *manager.GetEntityList(listId);
        list.UpdateBounds();
        aiPriorityReadiness pass;
        // Asked by four threads at once; each list gathered by whichever asks first.
        aiPriorityReadiness quiet;
        quiet.Prepare(list);
        constexpr int32_t kThreads = 4;
        constexpr int32_t kAskers = kCount + 2;
        std::vector<std::vector<Answer>> answers(kThreads, std::vector<Answer>(size_t(kAskers) * 2));
        std::vector<std::thread> threads;
        for (int32_t t = 0; t < kThreads; ++t)
            threads.emplace_back(
                [&, t]
                {
                    for (int32_t asker = -1; asker < kCount + 1; ++asker)
                    {
                        const aiEntity* self = manager.GetEntity(asker);
                        const maVector3D at = self != nullptr ? self->GetPosition() : maVector3D(100.0f, 50.0f, -20.0f);
                        answers[size_t(t)][size_t(asker + 1) * 2] = quiet.TryAttackReady(asker, list);
                        answers[size_t(t)][size_t(asker + 1) * 2 + 1] = quiet.TryDefendReady(self, at, 3000.0f, list);
                    }
                });
        for (std::thread& thread : threads)
            thread.join();
        int32_t ready = 0;
        for (int32_t asker = -1; asker < kCount + 1; ++asker)
        {
            const bool walked = WalkAttackReady(asker, list);
            EXPECT_EQ(pass.AttackReady(asker, list), walked) << "list " << listId << " asker " << asker;
            ready += walked ? 1 : 0;
            const aiEntity* self = manager.GetEntity(asker);
            const maVector3D at = self != nullptr ? self->GetPosition() : maVector3D(100.0f, 50.0f, -20.0f);
            for (float half : {3000.0f, 1500.0f, 50.0f})
                EXPECT_EQ(pass.DefendReady(self, at, half, list), WalkDefendReady(self, at, half, list))
                    << "list " << listId << " asker " << asker << " half " << half;
            // Lists 1 and 2 hold members that never give a token: their askers are left to the
            // main thread, which reports them in order.
            const Answer attack = listId == 3 ? (walked ? Answer::Answer_Yes : Answer::Answer_No) : Answer::Answer_Defer;
            const Answer defend =
                WalkDefendReady(self, at, 3000.0f, list) ? Answer::Answer_Yes : Answer::Answer_No;
            for (int32_t t = 0; t < kThreads; ++t)
            {
                EXPECT_EQ(answers[size_t(t)][size_t(asker + 1) * 2], attack) << "list " << listId << " asker " << asker;
                EXPECT_EQ(answers[size_t(t)][size_t(asker + 1) * 2 + 1], defend)
                    << "list " << listId << " asker " << asker;
            }
        }
        // Both answers occur.
        EXPECT_GT(ready, 0) << listId;
        EXPECT_LT(ready, kCount + 2) << listId;
        // A list that was not prepared is always left to the main thread.
        aiPriorityReadiness unprepared;
        EXPECT_EQ(unprepared.TryAttackReady(0, list), Answer::Answer_Defer);
        EXPECT_EQ(unprepared.TryDefendReady(nullptr, maVector3D(0.0f, 0.0f, 0.0f), 3000.0f, list), Answer::Answer_Defer);
    }
}

TEST_F(PriorityReadinessTest, TheAskersOwnFreeTokenDoesNotCountAndHeldTokensDo)
{
    for (int32_t i = 0; i < 3; ++i)
        AddEntity(aiEntityType_ComplexAIAircraft)->attackTokensOnMe = 1;
    AddList(1, "0,1");
    aiEntityManager& manager = Build();
    manager.ActivateInitialEntities();
    aiRuntimeEntityList& list = *manager.GetEntityList(1);
    list.UpdateBounds();
    // 2 takes 1's only token: 0 is left the only free member.
    ASSERT_EQ(System().RequestToken(2, 1, A), 1);
    aiPriorityReadiness pass;
    EXPECT_FALSE(pass.AttackReady(0, list));
    EXPECT_TRUE(pass.AttackReady(1, list));
    // 2 holds a token on 1 and 0 is free.
    EXPECT_TRUE(pass.AttackReady(2, list));
    // Once 0 is taken too, only the holders are ready, each through its own token.
    ASSERT_EQ(System().RequestToken(1, 0, A), 1);
    aiPriorityReadiness later;
    EXPECT_TRUE(later.AttackReady(1, list));
    EXPECT_TRUE(later.AttackReady(2, list));
    EXPECT_FALSE(later.AttackReady(0, list));
}

TEST_F(PriorityReadinessTest, MembersThatNeverGiveATokenAreReportedOncePerPassAndNotToThePlayer)
{
    for (int32_t i = 0; i < 4; ++i)
        AddEntity(aiEntityType_ComplexAIAircraft)->attackTokensOnMe = i == 1 ? 0 : 2;
    AddList(1, "0,1");
    aiEntityManager& manager = Build();
    manager.ActivateInitialEntities();
    meGameState::GetInstance()->SetPlayerEntityId(3);
    aiRuntimeEntityList& list = *manager.GetEntityList(1);
    list.UpdateBounds();
    const std::string message = "Someone is trying to get a attack token on 1, but they will fail, as he has no "
                                "tokens (EVER)";
    const auto count = [&] {
        int32_t n = 0;
        for (const std::string& line : Reports())
            n += line.find(message) != std::string::npos ? 1 : 0;
        return n;
    };
    aiPriorityReadiness pass;
    EXPECT_TRUE(pass.AttackReady(3, list));
    EXPECT_EQ(count(), 0);
    EXPECT_TRUE(pass.AttackReady(2, list));
    EXPECT_EQ(count(), 1);
    // The same pass does not say it again (the on-screen list would keep one line anyway).
    dsDebugMessage::GetInstance()->Clear();
    EXPECT_FALSE(pass.AttackReady(0, list));
    EXPECT_EQ(count(), 0);
    aiPriorityReadiness next;
    EXPECT_TRUE(next.AttackReady(2, list));
    EXPECT_EQ(count(), 1);
}

namespace
{
bool SameSlot(const aiPrioritySlot& a, const aiPrioritySlot& b)
{
    return a.priorityIndex == b.priorityIndex && a.slotState == b.slotState && a.strategicValue == b.strategicValue &&
           a.slotFlags == b.slotFlags && a.centre[0] == b.centre[0] && a.centre[1] == b.centre[1] &&
           a.centre[2] == b.centre[2] && a.innerDistance == b.innerDistance && a.outerDistance == b.outerDistance;
}
} // namespace

TEST_F(PriorityReadinessTest, EverySlotOnTheWorkersGivesTheSerialSlotsAndTheReportsInOrder)
{
    // 600 aircraft (three blocks of the active list): the odd ones in list 1, every one able to
    // give a token except 8 (in list 2 with 0 and 2) and 12 (list 3 alone).
    constexpr int32_t kCount = 600;
    std::mt19937 random(99);
    for (int32_t i = 0; i < kCount; ++i)
    {
        aiEntity* entity = AddEntity(aiEntityType_ComplexAIAircraft);
        entity->position = maVector3D(std::uniform_real_distribution<float>(-20000.0f, 20000.0f)(random), 1000.0f,
                                      std::uniform_real_distribution<float>(-20000.0f, 20000.0f)(random));
        entity->attackTokensOnMe = i == 8 || i == 12 ? 0 : 1;
    }
    std::string odd;
    for (int32_t i = 1; i < kCount; i += 2)
        odd += (odd.empty() ? "" : ",") + std::to_string(i);
    AddList(1, odd.c_str());
    AddList(2, "0,8,2");
    AddList(3, "12");
    aiEntityManager& manager = Build();
    manager.ActivateInitialEntities();
    manager.GetActiveList().Refresh();
    for (int32_t i = 0; i < kCount; ++i)
        if (i % 5 == 1)
            System().RequestToken(i - 1, i, A);
    for (const auto& list : {1, 2, 3})
        manager.GetEntityList(list)->UpdateBounds();
    // Entity 20 is the player: its asking the tokenless lists reports nothing.
    meGameState::GetInstance()->SetPlayerEntityId(20);
    aiPriority_ReleaseTable();
    const bool ownsConstants = !dfConstants_IsInitialised();
    if (ownsConstants)
        dfConstants_Initialise(dfConstants_GameMaxID, dfConstants_GameSmallLimit);
    std::vector<aiPriorityRecord> records = {
        twPriorityRecord(9101, aiPriorityType_Attack, aiPriorityTarget_EntityList, 1),
        twPriorityRecord(9102, aiPriorityType_Defend, aiPriorityTarget_EntityList, 1),
        twPriorityRecord(9103, aiPriorityType_Attack, aiPriorityTarget_EntityList, 2),
        twPriorityRecord(9104, aiPriorityType_Attack, aiPriorityTarget_EntityList, 3),
        twPriorityRecord(9105, aiPriorityType_Hold, aiPriorityTarget_Squad, 1),
        twPriorityRecord(9106, aiPriorityType_Escort, aiPriorityTarget_Squad, 77),
        twPriorityRecord(9107, aiPriorityType_Attack, aiPriorityTarget_Anchor, 1),
        twPriorityRecord(9108, aiPriorityType_Hold, aiPriorityTarget_WaypointEnd, -1),
    };
    dfStore store(uint32_t(records.size()), uint32_t(sizeof(aiPriorityRecord)), records.data());
    dfConstants_RegisterLarge(aiPriorityLargeConstant_Table, &store);
    // Most slots attack and defend list 1; the bad records, one each, in the second and third
    // blocks and in reverse of their table order; the tokenless lists asked by the player (block
    // 0) and by 450 (list 2) only: list 3 is asked by the player alone.
    std::vector<aiEntity*> askers;
    for (aiEntity* entity : manager.GetActiveList().GetEntities())
    {
        aiKnowledgeComplex* knowledge = aiKnowledge_GetComplex(*entity);
        ASSERT_NE(knowledge, nullptr);
        const int32_t id = entity->GetId();
        int32_t slots[aiKnowledge_PrioritySlotCount] = {0, 1, -1, id % 3 == 0 ? 7 : -1};
        if (id == 20)
        {
            slots[1] = 2;
            slots[2] = 3;
        }
        if (id == 450)
            slots[0] = 2;
        if (id == 300)
            slots[2] = 6;
        if (id == 520)
            slots[2] = 5;
        if (id == 590)
            slots[1] = 4;
        for (int32_t s = 0; s < aiKnowledge_PrioritySlotCount; ++s)
        {
            knowledge->prioritySlots[s] = {};
            knowledge->prioritySlots[s].priorityIndex = slots[s];
        }
        askers.push_back(entity);
    }
    ASSERT_EQ(askers.size(), size_t(kCount));
    // The slots as one pass over the list evaluates them, one slot at a time.
    std::vector<aiPrioritySlot> expected;
    for (aiEntity* entity : askers)
    {
        const aiKnowledgeComplex& knowledge = *aiKnowledge_GetComplex(*entity);
        const auto& physics = *static_cast<const aiPhysics*>(aiEntity_GetPhysicsData(*entity));
        for (aiPrioritySlot slot : knowledge.prioritySlots)
        {
            if (const aiPriorityRecord* record = aiPriority_GetRecord(slot.priorityIndex))
                aiPriority_Evaluate(slot, physics, *record);
            expected.push_back(slot);
        }
    }
    aiPriority_ReleaseTable();
    dsDebugMessage::GetInstance()->Clear();
    EXPECT_TRUE(Reports().empty()) << ::testing::PrintToString(Reports());
    EXPECT_EQ(manager.GetPlayerEntityId(), 20);
    jobTestSystem jobs(4);
    twLogCapture log;
    aiPriority_EvaluateAll();
    size_t at = 0;
    for (aiEntity* entity : askers)
        for (const aiPrioritySlot& slot : aiKnowledge_GetComplex(*entity)->prioritySlots)
            EXPECT_TRUE(SameSlot(slot, expected[at++])) << "entity " << entity->GetId() << " slot " << (at - 1) % 4;
    // The bad records' warnings in the slots' order.
    std::vector<std::string> order;
    for (aiEntity* entity : askers)
        for (const aiPrioritySlot& slot : aiKnowledge_GetComplex(*entity)->prioritySlots)
            if (slot.priorityIndex >= 4 && slot.priorityIndex <= 6)
                order.push_back("Priority " + std::to_string(records[size_t(slot.priorityIndex)].placementId) + " is");
    ASSERT_EQ(order.size(), 3u);
    const std::vector<std::string> lines = log.Take();
    size_t next = 0;
    for (const std::string& line : lines)
        if (next < order.size() && line.find(order[next]) != std::string::npos)
            ++next;
    EXPECT_EQ(next, order.size()) << ::testing::PrintToString(lines);
    int32_t tokenless8 = 0, tokenless12 = 0;
    for (const std::string& line : Reports())
    {
        tokenless8 += line.find("attack token on 8, but they will fail") != std::string::npos ? 1 : 0;
        tokenless12 += line.find("attack token on 12, but they will fail") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(tokenless8, 1);
    EXPECT_EQ(tokenless12, 0) << ::testing::PrintToString(Reports());
    dfConstants_UnregisterLarge(aiPriorityLargeConstant_Table, &store);
    aiPriority_ReleaseTable();
    if (ownsConstants)
        dfConstants_Shutdown();
}
