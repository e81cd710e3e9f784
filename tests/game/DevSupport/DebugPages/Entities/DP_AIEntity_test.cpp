// The entity inspector page over a mission of plain entities: goal names, selection, the kill
// rectangle, the context menu's rows and kills, the hidden buttons and the death-sequence list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AI/Decisions/AI_GoalNames.h"
#include "AI/Squads/AI_Squad.h"
#include "AI/Squads/AI_SquadManager.h"
#include "AI_EntityManagerTestSupport.h"
#include "Collision/CN_HitLocation.h"
#include "DS_TestFont.h"
#include "Database/DB_Folder.h"
#include "Database/DB_NamedObject.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "DevSupport/DebugPages/Entities/DP_AIEntity.h"
#include "DevSupport/TW_DebugControls.h"
#include "DevSupport/TW_DebugDrawing.h"
#include "PM_RenderControl.h"
#include "TW_TestSupport.h"

namespace
{
// The view the tests project through: world (x, z) is the screen pixel, always in front.
bool FlatProjection(const maVector3D& point, float* x, float* y)
{
    *x = point.x;
    *y = point.z;
    return true;
}

class AIEntityPageTest : public EntityManagerTest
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
        twDebugPage_SetWorldToScreen(&FlatProjection);
    }
    void TearDown() override
    {
        twDebugPage_SetWorldToScreen(nullptr);
        twDebugPageManager::DestroyInstance();
        twDebugInput::DestroyInstance();
        pmFont_ShutdownManagedFonts();
        EntityManagerTest::TearDown();
    }

    // Aircraft 0 and 1 (a squad), a vehicle 2, a building 3 and a far aircraft 4.
    dpAIEntity& MakeMission(bool squad = true)
    {
        Add({aiEntityType_ComplexAIAircraft, 100.0f, true, maVector3D(100.0f, 0.0f, 100.0f)});
        Add({aiEntityType_SimpleAIAircraft, 80.0f, true, maVector3D(120.0f, 0.0f, 100.0f)});
        Add({aiEntityType_ComplexVehicle, 50.0f, true, maVector3D(200.0f, 0.0f, 150.0f)});
        Add({aiEntityType_Building, 500.0f, true, maVector3D(110.0f, 0.0f, 110.0f)});
        Add({aiEntityType_SimpleAIAircraft, 60.0f, true, maVector3D(150.0f, 0.0f, 700.0f)});
        for (auto& entity : m_entities)
            entity->maxHealth = entity->currentHealth;
        Build().ActivateInitialEntities();
        if (squad)
        {
            // The entity manager made one without squads.
            aiSquadManager::DestroyInstance();
            aiSquadManager::CreateInstance(1u);
            const int32_t members[] = {0, 1};
            aiSquadManager::GetInstance()->GetSquadByIndex(0)->SetMembers(members, 2);
        }
        m_page = new dpAIEntity();
        twDebugPageManager::GetInstance()->AddPage(m_page);
        return *m_page;
    }
    bool Killed(int32_t id) const { return m_entities[size_t(id)]->currentHealth <= 0.0f; }

    twScopedEnvironment m_development{{"tarnwing", "-serve", "127.0.0.1"}};
    pmTestControl m_control{pmBackEnd_Null, 640, 360};
    pmTestFiles m_files;
    dpAIEntity* m_page = nullptr;
};
}  // namespace

// The AI publishes through its hook: a fifth name is dropped, names nest as "%s[%s]", a reset
// empties the record and texts for slots beyond the table or null texts change nothing.
TEST_F(AIEntityPageTest, GoalNamesKeepFourAndDescribeAsNested)
{
    dpAIEntity& page = MakeMission();
    EXPECT_EQ(page.GetGoalTableSize(), 5u);
    EXPECT_EQ(page.DescribeGoal(0), "<none>");
    aiGoalNames_Set(0, "Engage");
    for (const char* name : {"Dogfight", "Evade", "Climb", "Dropped"})
        aiGoalNames_Push(0, name);
    EXPECT_EQ(page.DescribeGoal(0), "Climb[Evade[Dogfight[Engage]]]");
    aiGoalNames_Set(0, "Idle");
    EXPECT_EQ(page.DescribeGoal(0), "Idle");
    aiGoalNames_Set(5, "Beyond");
    aiGoalNames_Push(-1, "Negative");
    aiGoalNames_Set(1, nullptr);
    EXPECT_EQ(page.DescribeGoal(1), "<none>");
    EXPECT_EQ(page.DescribeGoal(5), "<none>");
    page.OnMissionRestart();
    EXPECT_EQ(page.DescribeGoal(0), "<none>");
    EXPECT_STREQ(aiGoalNames_GetGoalName(11), "AttackOrDefendTargetList");
    EXPECT_STREQ(aiGoalNames_GetGoalName(99), "Unknown");
    // Without a page the hooks are gone.
    twDebugPageManager::DestroyInstance();
    aiGoalNames_Set(0, "NoPage");
    twDebugPageManager::CreateInstance();
}

// Kill rectangles from a camera at the origin: a diagonal of 10 pixels or less kills nothing,
// the edges belong to the rectangle, buildings are never targets and nothing beyond 600 units.
struct RectangleCase
{
    const char* what;
    float x0, y0, x1, y1;
    std::vector<int32_t> killed;
};
class AIEntityRectangleTest : public AIEntityPageTest, public ::testing::WithParamInterface<RectangleCase>
{
};
TEST_P(AIEntityRectangleTest, KillsAircraftAndVehiclesInsideAndInRange)
{
    const RectangleCase& c = GetParam();
    dpAIEntity& page = MakeMission(false);
    EXPECT_EQ(page.KillInRectangle(c.x0, c.y0, c.x1, c.y1, maVector3D(0.0f, 0.0f, 0.0f)), int32_t(c.killed.size()));
    std::vector<int32_t> killed;
    for (int32_t id = 0; id < 5; ++id)
        if (Killed(id))
            killed.push_back(id);
    EXPECT_EQ(killed, c.killed) << c.what;
}
INSTANTIATE_TEST_SUITE_P(
    Rectangles, AIEntityRectangleTest,
    ::testing::Values(RectangleCase{"a diagonal of exactly 10 pixels", 95.0f, 95.0f, 101.0f, 103.0f, {}},
                      RectangleCase{"just over 10 pixels takes aircraft 0", 95.0f, 95.0f, 102.0f, 103.0f, {0}},
                      RectangleCase{"edges included, corners reversed", 120.0f, 100.0f, 100.0f, 110.0f, {0, 1}},
                      RectangleCase{"the vehicle, the building skipped", 105.0f, 105.0f, 210.0f, 160.0f, {2}},
                      RectangleCase{"the far aircraft never", 0.0f, 0.0f, 800.0f, 800.0f, {0, 1, 2}}));

// "Kill Squad" is listed only for squad members and shifts the rows after it; the menu's kills
// take the entity or every member; ids of no entity list nothing and kill nothing.
TEST_F(AIEntityPageTest, MenuRowsAndKills)
{
    dpAIEntity& page = MakeMission();
    auto labels = [&](int32_t id) {
        std::vector<std::string> texts;
        for (const dpAIEntity::MenuRow& row : page.BuildMenuRows(id))
            texts.push_back(row.label);
        return texts;
    };
    EXPECT_EQ(labels(1), (std::vector<std::string>{"ID: 1", "Kill", "Kill Squad"}));
    EXPECT_EQ(labels(2), (std::vector<std::string>{"ID: 2", "Kill"}));
    for (int32_t id : {-1, 5, 1000})
    {
        EXPECT_TRUE(labels(id).empty()) << id;
        EXPECT_FALSE(page.ChooseMenuRow(id, 1)) << id;
    }
    EXPECT_FALSE(page.ChooseMenuRow(2, 0));  // the id row
    EXPECT_FALSE(page.ChooseMenuRow(2, 2));  // no squad row, no parts
    EXPECT_FALSE(Killed(2));
    EXPECT_TRUE(page.ChooseMenuRow(2, 1));
    EXPECT_TRUE(Killed(2));
    EXPECT_TRUE(page.ChooseMenuRow(1, 2));
    EXPECT_TRUE(Killed(0));
    EXPECT_TRUE(Killed(1));
    EXPECT_FALSE(Killed(3));
}

// The debug ace kill of a part: wings, cockpit, fuel tank and bomb bay take the aircraft; a turret
// only itself; an engine the aircraft only when every other engine is destroyed.
TEST(AIEntityPageAceKill, WholeKillByPartKind)
{
    struct Case
    {
        int32_t kind;
        std::vector<int32_t> otherEngines;
        bool whole;
    };
    const Case cases[] = {{cnAKZTargetType_LeftWing, {}, true},   {cnAKZTargetType_Cockpit, {}, true},
                          {cnAKZTargetType_BombBay, {}, true},    {cnAKZTargetType_Turret, {}, false},
                          {cnAKZTargetType_Engine, {0}, false},   {cnAKZTargetType_Engine, {1}, true},
                          {cnAKZTargetType_Engine, {1, 2}, false}, {cnAKZTargetType_Engine, {}, true}};
    for (const Case& c : cases)
        EXPECT_EQ(dpAIEntity_IsWholeKill(c.kind, c.otherEngines), c.whole) << c.kind << " " << c.otherEngines.size();
}

// Kills are development-run actions: a retail run's page kills nothing.
TEST_F(AIEntityPageTest, RetailRunsKillNothing)
{
    dpAIEntity& page = MakeMission();
    twScopedEnvironment retail({"tarnwing"});
    EXPECT_FALSE(page.ChooseMenuRow(2, 1));
    EXPECT_EQ(page.KillInRectangle(0.0f, 0.0f, 800.0f, 800.0f, maVector3D(0.0f, 0.0f, 0.0f)), 0);
    EXPECT_FALSE(Killed(2));
}

// The nearest active entity (ties to the later one) is picked; a death of the selected entity
// drops the selection; without one buttons 0-5 hide while button 6 and the sliders stay.
TEST_F(AIEntityPageTest, SelectionNearestDeathAndHiddenButtons)
{
    dpAIEntity& page = MakeMission();
    page.Render();
    for (int32_t i = 0; i < dpAIEntity::Button_Count; ++i)
        EXPECT_EQ(page.GetButton(dpAIEntity::Button(i))->IsHidden(), i < dpAIEntity::Button_FollowCamera) << i;
    for (int32_t i = 0; i < dpAIEntity::Slider_Count; ++i)
        EXPECT_FALSE(page.GetSlider(dpAIEntity::Slider(i))->IsHidden()) << i;
    EXPECT_TRUE(page.BuildLines().empty());

    page.SelectNearestEntity(maVector3D(110.0f, 0.0f, 95.0f));  // 0 and 1 tie, the building is further
    EXPECT_EQ(page.GetSelectedEntity(), 1);
    EXPECT_EQ(page.GetSlider(dpAIEntity::Slider_Select)->GetValue(), 1.0f);
    EXPECT_EQ(page.GetSlider(dpAIEntity::Slider_Health)->GetValue(), 80.0f);
    page.Render();
    EXPECT_FALSE(page.GetButton(dpAIEntity::Button_Axis)->IsHidden());
    const std::vector<std::string> lines = page.BuildLines();
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[0], "Entity ID: 1 (1)Team[" + std::to_string(int32_t(m_entities[1]->team)) +
                            "]Comp[0:" + std::to_string(m_entities[1]->m_componentSlot) + "]<Active> [Squad ID: " +
                            std::to_string(aiSquadManager::GetInstance()->FindSquadIdOfEntity(1)) + " 1/0] ");
    EXPECT_EQ(lines[2], "Health: 80");
    EXPECT_EQ(lines[3], "Damage: ");
    EXPECT_EQ(lines[5], "Speed: 0.00");

    page.PressButton(dpAIEntity::Button_Axis);
    ASSERT_NE(page.FindToggles(1), nullptr);
    EXPECT_TRUE(page.FindToggles(1)->drawEntityAxis);
    page.OnEntityDied(0);
    EXPECT_EQ(page.GetSelectedEntity(), 1);
    page.OnEntityDied(1);
    EXPECT_EQ(page.GetSelectedEntity(), -1);
    // A stale selection acts on nothing; the toggles stay for the page's life.
    page.PressButton(dpAIEntity::Button_ControlSurfaces);
    EXPECT_FALSE(page.FindToggles(1)->drawControlSurfaces);
    // The slider selects by id; an id of no entity selects nothing that acts.
    page.SelectEntity(7);
    page.PressButton(dpAIEntity::Button_Axis);
    EXPECT_EQ(page.FindToggles(7), nullptr);
}

// The controls a selected entity's type has: the table of types and what shows.
TEST_F(AIEntityPageTest, ControlsFollowTheSelectedType)
{
    dpAIEntity& page = MakeMission();
    const struct
    {
        int32_t id;
        bool surfaces, train, firePoints, lod, bombDoor, gear;
    } cases[] = {
        {1, true, false, true, true, true, true},        // an aircraft
        {2, false, false, true, true, false, false},     // a vehicle
        {3, false, false, false, false, false, false},   // a building: none of them
    };
    for (const auto& c : cases)
    {
        page.SelectEntity(c.id);
        page.Render();
        EXPECT_EQ(page.GetButton(dpAIEntity::Button_ControlSurfaces)->IsHidden(), !c.surfaces) << c.id;
        EXPECT_EQ(page.GetButton(dpAIEntity::Button_TrainDebug)->IsHidden(), !c.train) << c.id;
        EXPECT_EQ(page.GetButton(dpAIEntity::Button_FirePoints)->IsHidden(), !c.firePoints) << c.id;
        EXPECT_FALSE(page.GetButton(dpAIEntity::Button_Axis)->IsHidden()) << c.id;
        EXPECT_FALSE(page.GetButton(dpAIEntity::Button_OrbitCamera)->IsHidden()) << c.id;
        EXPECT_EQ(page.GetSlider(dpAIEntity::Slider_ForceLOD)->IsHidden(), !c.lod) << c.id;
        EXPECT_EQ(page.GetSlider(dpAIEntity::Slider_BombDoor)->IsHidden(), !c.bombDoor) << c.id;
        EXPECT_EQ(page.GetSlider(dpAIEntity::Slider_Gear)->IsHidden(), !c.gear) << c.id;
        EXPECT_FLOAT_EQ(page.GetSlider(dpAIEntity::Slider_ForceLOD)->GetValue(), -1.0f) << c.id;  // reset each frame
    }
    // Deselected: buttons 0-5 hide again, the sliders stay as they were.
    page.SelectEntity(7);
    page.Render();
    EXPECT_TRUE(page.GetButton(dpAIEntity::Button_FirePoints)->IsHidden());
    EXPECT_FALSE(page.GetButton(dpAIEntity::Button_FollowCamera)->IsHidden());
    EXPECT_TRUE(page.GetSlider(dpAIEntity::Slider_ForceLOD)->IsHidden());
}

TEST(AIEntityPageDamage, WordsOfThePhysicsDamageBits)
{
    const struct
    {
        uint32_t word;
        const char* words;
    } cases[] = {
        {0u, ""},
        {0x2u, "engine "},
        {0x20u | 0x200u, "pilot rudder "},
        {0x3E2u, "engine pilot aileronL aileronR elevator rudder "},
        {0x64000u | 0x1u | 0x4u | 0x400u, ""},  // the health bits, bit 0, engine two and smoke name no part
    };
    for (const auto& c : cases)
        EXPECT_EQ(dpAIEntity::DamageWords(c.word), c.words) << std::hex << c.word;
}

// The drawings of a pose turned a quarter about y (right axis -z, forward +x).
TEST(AIEntityPageDrawings, ControlSurfacesAndTrainCarAtAPose)
{
    maQuaternion q;
    maQuaternion_FromAxisAngle(&q, maRotationAboutAxis{1.5707964f, maVector3D(0.0f, 1.0f, 0.0f)});
    const maVector3D at(10.0f, 20.0f, 30.0f);
    twDebugLineBatch batch;
    dpAIEntity::AddControlSurfaces(batch, at, q, 0.5f, 0.2f, -0.4f);
    ASSERT_EQ(batch.lines.size(), 14u);
    // The arc runs from angle 0 (the right axis) to a quarter turn (the up axis), 2.5 out.
    EXPECT_NEAR(batch.lines[0].from.z, 30.0f - 2.5f, 1e-4f);
    EXPECT_NEAR(batch.lines[11].to.y, 22.5f, 1e-4f);
    EXPECT_NEAR(batch.lines[11].to.z, 30.0f, 1e-4f);
    EXPECT_EQ(batch.lines[0].fromColour, 0xFF0000FFu);
    // The rudder line along the right axis to -5 x rudder, the elevator's along up to -5 x elevator.
    EXPECT_NEAR(batch.lines[12].to.z, 30.0f - 2.0f, 1e-4f);
    EXPECT_EQ(batch.lines[12].toColour, 0xFFFF00FFu);
    EXPECT_NEAR(batch.lines[13].to.y, 20.0f - 1.0f, 1e-4f);
    // A negative aileron turns the arc the other way.
    batch.lines.clear();
    dpAIEntity::AddControlSurfaces(batch, at, q, -0.5f, 0.0f, 0.0f);
    EXPECT_NEAR(batch.lines[0].from.y, 17.5f, 1e-4f);

    batch.lines.clear();
    dpAIEntity::AddTrainCar(batch, at, q, 5.0f, 4.0f, 9.0f, 8.0f);
    ASSERT_EQ(batch.lines.size(), 10u + 10u + 3u + 1u);
    EXPECT_NEAR(batch.lines[0].from.x, 10.0f + 5.0f + 0.2f, 1e-4f);  // the front bogie's circle
    EXPECT_NEAR(batch.lines[10].from.x, 10.0f - 4.0f + 0.2f, 1e-4f);
    EXPECT_NEAR(batch.lines[23].from.x, 19.0f, 1e-4f);
    EXPECT_NEAR(batch.lines[23].to.x, 2.0f, 1e-4f);
}

// The death-sequence list holds the objects of "cutscenes/deathsequences/planes" in folder order.
TEST_F(AIEntityPageTest, DeathSequencesComeFromTheDatabaseFolder)
{
    dbFolder* folder = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("cutscenes/deathsequences/planes");
    for (const char* name : {"SpinOut", "WingOff"})
    {
        dbNamedObject* object = new dbNamedObject();
        object->SetName(name);
        folder->AddObject(object, false);
    }
    dpAIEntity& page = MakeMission();
    EXPECT_EQ(page.GetDeathSequenceNames(), (std::vector<std::string>{"SpinOut", "WingOff"}));
    EXPECT_EQ(page.GetDeathSequenceList().GetItemCount(), 2u);
    EXPECT_FALSE(page.KillWithDeathSequence("SpinOut"));  // nothing selected
    dbFolder* root = dbObjectManager::Instance()->GetRootFolder();
    dbFolder* cutscenes = root->FindSubFolder("cutscenes");
    dbDeleteNamedObject(&cutscenes);
}
