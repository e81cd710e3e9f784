// The avoidance overlay and the dogfight page over a mission of plain entities: switches off make
// no batch, empty neighbour slots draw nothing, the overlay outlives the page, the physics-scene
// boxes, and the dogfight page finds the aircraft engaged with the player.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AI/Combat/AI_EngageTarget.h"
#include "AI/Decisions/AI_Objective.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Mission/AI_PlacementCounts.h"
#include "AI_EntityManagerTestSupport.h"
#include "CN_CollisionTestSupport.h"
#include "Collision/CN_CollisionModel.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "PHY_Scene.h"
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

// The physics scene's boxes: each entity's actor box (white, blue while the entity is inactive) and
// its model's bounds placed at the entity (green); a disabled actor and an entity without a model
// draw nothing.
namespace
{
// An active aircraft (0) and an inactive one (2) with one-box collision models in a physics scene,
// and an aircraft without a model (1).
class AvoidanceSceneTest : public EntityManagerTest
{
protected:
    void SetUp() override
    {
        EntityManagerTest::SetUp();
        // The scene is sized by the mission's placements.
        aiMissionSpec_GetPlacementCounts() = aiPlacementCounts();
        aiMissionSpec_GetPlacementCounts().counts[0] = 4;
        twPhysicsSceneManager::CreateInstance();
        Add({aiEntityType_ComplexAIAircraft, 100.0f, true, maVector3D(100.0f, 50.0f, 200.0f)});
        Add({aiEntityType_ComplexAIAircraft, 100.0f, true, maVector3D(0.0f, 50.0f, 0.0f)});
        Add({aiEntityType_ComplexAIAircraft, 100.0f, false, maVector3D(-300.0f, 50.0f, 400.0f)});
        Build().ActivateInitialEntities();
        m_prototype.reset(
            cnTest_BuildPrototype({{"COL_Fuselage", maVector3D(0, 0, 0), maVector3D(1, 2, 3), 0, 0.0f}}, maMatrix4x4_Identity));
        for (int32_t id : {0, 2})
        {
            aiEntity& entity = *m_entities[size_t(id)];
            cnCollisionModel::Params params;
            params.entityId = id;
            params.entityType = entity.type;
            auto* model = new cnCollisionModel;
            model->Init(params, m_prototype.get(), entity.position, maQuaternion_Identity);
            entity.m_collisionModel = model;
        }
    }
    void TearDown() override
    {
        for (int32_t id : {0, 2})
        {
            m_entities[size_t(id)]->m_collisionModel->Release();
            delete m_entities[size_t(id)]->m_collisionModel;
            m_entities[size_t(id)]->m_collisionModel = nullptr;
        }
        m_prototype.reset();
        EntityManagerTest::TearDown();
        twPhysicsSceneManager::DestroyInstance();
        aiMissionSpec_GetPlacementCounts() = aiPlacementCounts();
    }
    std::unique_ptr<cnCollisionModelPrototype> m_prototype;
};
}  // namespace

// The physics scene's boxes: each entity's actor box (white, blue for an inactive entity) then its
// model's bounds placed at the entity (green), both about the entity; a disabled actor and an
// entity without a model draw nothing.
TEST_F(AvoidanceSceneTest, ActorBoxesAndModelBoundsOfTheScene)
{
    phyActor* actor = m_entities[0]->GetCollisionModel()->GetActor();
    ASSERT_NE(actor, nullptr);
    const struct
    {
        const char* what;
        bool disableFirst;
        std::vector<int32_t> entities;  // drawn, in order
    } cases[] = {{"both", false, {0, 2}}, {"the first's actor disabled", true, {2}}};
    for (const auto& c : cases)
    {
        actor->body.properties.flags = c.disableFirst ? (actor->body.properties.flags | phyActorFlags_Disabled)
                                                      : (actor->body.properties.flags & ~uint32_t(phyActorFlags_Disabled));
        twDebugLineBatch batch;
        dpAIAvoidance::AddSceneBoxes(batch);
        ASSERT_EQ(batch.lines.size(), 24u * c.entities.size()) << c.what;
        for (size_t e = 0; e < c.entities.size(); ++e)
        {
            const aiEntity& entity = *m_entities[size_t(c.entities[e])];
            EXPECT_EQ(batch.lines[24 * e].fromColour, entity.IsActive() ? 0xFFFFFFFFu : 0x0000FFFFu) << c.what;
            EXPECT_EQ(batch.lines[24 * e + 12].fromColour, 0x00FF00FFu) << c.what;
            for (size_t i = 24 * e; i < 24 * (e + 1); ++i)
            {
                EXPECT_NEAR(batch.lines[i].from.x, entity.position.x, 10.0f) << c.what << " line " << i;
                EXPECT_NEAR(batch.lines[i].from.z, entity.position.z, 10.0f) << c.what << " line " << i;
            }
        }
    }
    EXPECT_TRUE(m_entities[0]->IsActive());
    EXPECT_FALSE(m_entities[2]->IsActive());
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
