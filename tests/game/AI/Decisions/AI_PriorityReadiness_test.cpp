// The readiness pass answers the attack and defend tests exactly as a walk over the list does,
// for every asker of a mixed crowd: dead, dying and inactive members, full and tokenless ones,
// tokens held, members far off or at non-finite positions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "AI/Combat/AI_TokenSystem.h"
#include "AI/Combat/AI_Tokens.h"
#include "AI/Decisions/AI_PriorityReadiness.h"
#include "AI_EntityLifeCycleTestSupport.h"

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
    for (int32_t listId : {1, 2})
    {
        aiRuntimeEntityList& list = *manager.GetEntityList(listId);
        list.UpdateBounds();
        aiPriorityReadiness pass;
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
        }
        // Both answers occur.
        EXPECT_GT(ready, 0) << listId;
        EXPECT_LT(ready, kCount + 2) << listId;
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
