// The avoidance overlay and the dogfight page over a mission of plain entities: switches off make
// no batch, empty neighbour slots draw nothing, the overlay outlives the page, and the dogfight
// page finds the aircraft engaged with the player.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AI/Combat/AI_EngageTarget.h"
#include "AI/Decisions/AI_Objective.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI_EntityManagerTestSupport.h"
#include "DS_TestFont.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "DevSupport/DebugPages/Entities/DP_AIAvoidance.h"
#include "DevSupport/DebugPages/Entities/DP_Dogfight.h"
#include "DevSupport/TW_DebugControls.h"
#include "DevSupport/TW_DebugDrawing.h"
#include "PM_RenderControl.h"
#include "TW_TestSupport.h"

namespace
{
bool BehaviourProjection(const maVector3D& point, float* x, float* y)
{
    *x = point.x;
    *y = point.z;
    return true;
}

class BehaviourPagesTest : public EntityManagerTest
{
protected:
    void SetUp() override
    {
        EntityManagerTest::SetUp();
        pmRenderControl_SetApplicationActive(true);
        ASSERT_NE(dsTest_ManageFont(m_files), nullptr);
        dbTypeManager::Instance()->ResolveAll();
        dbObjectManager::Instance();
        twDebugInput::CreateInstance();
        twDebugPageManager::CreateInstance();
        twDebugPage_SetWorldToScreen(&BehaviourProjection);
        meGameState::GetInstance()->SetPlayerEntityId(0);
        Add({aiEntityType_PlayerAircraft, 100.0f, true, maVector3D(0.0f, 100.0f, 0.0f)});
        Add({aiEntityType_ComplexAIAircraft, 100.0f, true, maVector3D(30.0f, 100.0f, 40.0f)});
        Add({aiEntityType_ComplexAIAircraft, 100.0f, true, maVector3D(-30.0f, 100.0f, 40.0f)});
        Build().ActivateInitialEntities();
    }
    void TearDown() override
    {
        twDebugPage_SetWorldToScreen(nullptr);
        twDebugPageManager::DestroyInstance();
        twDebugInput::DestroyInstance();
        pmFont_ShutdownManagedFonts();
        EntityManagerTest::TearDown();
    }
    template <class T>
    T* Component(int32_t id, int32_t component) const
    {
        return static_cast<T*>(m_manager->GetComponent(*m_manager->GetEntity(id), component, aiComponentAccess_Modification));
    }
    // Entity 1's Logic record as the AI leaves it in a dogfight against the player.
    void Engage(int32_t id, int32_t state)
    {
        aiLogicComplex* logic = Component<aiLogicComplex>(id, aiEntityComponentType_Logic);
        ASSERT_NE(logic, nullptr);
        logic->objective.head.m_update = aiObjectiveKind_Goal;
        logic->objective.goal.goalId = aiGoalId_EngageTarget;
        logic->objective.goal.goal.engage.mode = aiEngageMode_Dogfight;
        logic->objective.goal.goal.engage.restart = 0;
        logic->objective.goal.goal.engage.dogfight.targetId = 0;
        logic->objective.goal.goal.engage.dogfight.state = state;
        logic->objective.goal.goal.engage.dogfight.pursuing = 1;
    }

    twScopedEnvironment m_development{{"tarnwing", "-serve", "127.0.0.1"}};
    pmTestControl m_control{pmBackEnd_Null, 640, 360};
    pmTestFiles m_files;
};
}  // namespace

TEST_F(BehaviourPagesTest, AvoidanceSwitchesBatchesAndEmptySlots)
{
    dpAIAvoidance* page = new dpAIAvoidance();
    twDebugPageManager::GetInstance()->AddPage(page);
    for (int32_t id = 0; id < 3; ++id)
        if (aiAvoidanceData* record = Component<aiAvoidanceData>(id, aiEntityComponentType_AvoidanceData))
            for (aiAvoidanceNeighbour& slot : record->neighbours)
                slot.radius = -1.0f;
    aiAvoidanceData* avoidance = Component<aiAvoidanceData>(1, aiEntityComponentType_AvoidanceData);
    ASSERT_NE(avoidance, nullptr);
    // Both switches off: nothing drawn, no batch made.
    page->RenderAlways();
    EXPECT_EQ(page->GetBoxBatch(), nullptr);
    EXPECT_EQ(page->GetCandidateBatch(), nullptr);
    EXPECT_STREQ(page->GetCandidateSwitch()->GetText(), "Show candidate lists");

    page->Open();
    page->GetCandidateSwitch()->Activate();
    EXPECT_STREQ(page->GetCandidateSwitch()->GetText(), "Hide candidate lists");
    page->Update(0.5f);
    page->RenderAlways();
    ASSERT_NE(page->GetCandidateBatch(), nullptr);
    EXPECT_TRUE(page->GetCandidateBatch()->lines.empty());  // every slot empty (negative)
    EXPECT_EQ(page->GetBoxBatch(), nullptr);

    // One neighbour on a collision course: two lines (to its predicted position, the steering)
    // and one label; closing the page keeps the overlay.
    avoidance->neighbours[2].radius = 5.0f;
    avoidance->neighbours[2].state = aiPhysicsState_Make(maVector3D(31.0f, 100.0f, 60.0f), maQuaternion(1, 0, 0, 0), 10.0f);
    page->Close();
    page->RenderAlways();
    ASSERT_EQ(page->GetCandidateBatch()->lines.size(), 2u);
    EXPECT_EQ(page->GetLabels().size(), 1u);
    const twDebugLineBatch::Line& toNeighbour = page->GetCandidateBatch()->lines[0];
    EXPECT_FLOAT_EQ(toNeighbour.to.z, 60.0f + 0.5f * 10.0f);  // predicted over the page's time step
    EXPECT_EQ(toNeighbour.toColour, 0x000000FFu);

    page->GetBoxSwitch()->Activate();
    page->RenderAlways();
    ASSERT_NE(page->GetBoxBatch(), nullptr);
    EXPECT_EQ(page->GetBoxBatch()->lines.size() % 12u, 0u);
}

TEST_F(BehaviourPagesTest, DogfightPageFindsTheEngagedAircraft)
{
    dpDogfight* page = new dpDogfight();
    twDebugPageManager::GetInstance()->AddPage(page);
    page->Render();
    EXPECT_EQ(page->GetOpponent(), nullptr);
    EXPECT_TRUE(page->GetButton()->IsHidden());
    EXPECT_EQ(page->BuildLines(), (std::vector<std::string>{"Not in a dogfight..."}));

    Engage(1, aiDogfightState_Attack);
    page->Render();
    ASSERT_EQ(page->GetOpponent(), m_manager->GetEntity(1));
    EXPECT_FALSE(page->GetButton()->IsHidden());
    const std::vector<std::string> lines = page->BuildLines();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "Dogfight against entity1");
    EXPECT_EQ(lines[1], "State: Attack");
    EXPECT_EQ(lines[2], "Attack State: Attack run");
    EXPECT_EQ(lines[3], "Distance: 50.0");
    EXPECT_EQ(lines[5], "Offset (from players perspective) x:30.0 z:40.0");
    EXPECT_EQ(lines[6], "Angle (from players perspective) degrees:36.87 cosAngle:0.80");

    // A second opponent: the later one wins.
    Engage(2, aiDogfightState_Evade);
    page->FindOpponent();
    EXPECT_EQ(page->GetOpponent(), m_manager->GetEntity(2));
    EXPECT_EQ(page->BuildLines()[1], "State: Evade");
    for (const auto& c : {std::pair<int32_t, const char*>{2, "Search"}, {3, "Unknown"}, {4, "SpecialAttack"}})
        EXPECT_STREQ(dpDogfight_StateName(c.first), c.second);
}
