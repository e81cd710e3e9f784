// The entity inspector page over a mission of plain entities: goal names, selection, the kill
// rectangle, the context menu's rows and kills, the hidden buttons, the death-sequence list, and
// over render instances the forced level of detail, the door and gear sliders and the fire points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AI/Decisions/AI_GoalNames.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Events/EV_EventQueue.h"
#include "Core/CO_TimeManager.h"
#include "AI/Decisions/AI_Objective.h"
#include "AI/Decisions/AI_SteeringActions.h"
#include "AI/Decisions/AI_TrajectoryActions.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Squads/AI_Squad.h"
#include "AI/World/AI_ComponentAccess.h"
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
#include "Graphics/Scene/Swarms/GFX_SwarmPlaneRegistry.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorVehicle.h"
#include "PM_RenderControl.h"
#include "TW_TestSupport.h"
#include "WeaponSystem/WS_GroundTurrets.h"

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

namespace
{
std::vector<evEvent_AceKillStateChange> s_aceKillChanges;
void RecordAceKillChange(const void* payload)
{
    s_aceKillChanges.push_back(*static_cast<const evEvent_AceKillStateChange*>(payload));
}
}  // namespace

// After a debug ace kill the player's time scale entry slows down and recovers over the kind's
// success duration, and one state change names the kill; without a positive duration or an entry
// for the player the scales stay as they are.
TEST(AIEntityPageAceKill, TheAftermathSlowsThePlayerAndRaisesTheStateChange)
{
    coTimeManager::CreateInstance()->CreateEventStorage(4);
    evEventManager::CreateInstance()->AddAceKillStateChangeListener(&RecordAceKillChange);
    s_aceKillChanges.clear();
    const struct
    {
        int32_t player;
        int32_t kind;
        bool whole;
        float duration;
        float scale, rate;  // the player's entry after it
        int32_t state;
    } cases[] = {
        {2, cnAKZTargetType_Engine, false, 4.0f, 0.2f, 0.2f, 4},
        {1, cnAKZTargetType_Cockpit, true, 2.0f, 0.2f, 0.4f, 5},
        {3, cnAKZTargetType_LeftWing, true, 0.0f, 1.0f, 0.0f, 5},
        {9, cnAKZTargetType_Turret, false, 4.0f, 1.0f, 0.0f, 4},
    };
    for (const auto& c : cases)
    {
        coTimeManager::GetInstance()->ResetAllEvents();
        dpAIEntity::AceKillAftermath(c.player, 7, c.kind, c.whole, 0.2f, c.duration);
        if (uint32_t(c.player) < coTimeManager::GetInstance()->GetEventCount())
        {
            const coTemporalEvent entry = coTimeManager::GetInstance()->GetEvent(uint32_t(c.player));
            EXPECT_FLOAT_EQ(entry.scale, c.scale) << c.player;
            EXPECT_FLOAT_EQ(entry.rate, c.rate) << c.player;
            EXPECT_FLOAT_EQ(entry.target, 1.0f) << c.player;
        }
        evEventManager::GetInstance()->DispatchEvents();
        ASSERT_EQ(s_aceKillChanges.size(), 1u) << c.player;
        const evEvent_AceKillStateChange& change = s_aceKillChanges.back();
        EXPECT_EQ(change.playerId, c.player);
        EXPECT_EQ(change.targetId, 7);
        EXPECT_EQ(change.state, c.state);
        EXPECT_EQ(change.networkTime, -1.0f) << "no network game";
        EXPECT_FLOAT_EQ(change.value, 0.2f);
        EXPECT_EQ(change.extra, c.kind);
        s_aceKillChanges.clear();
    }
    evEventManager::DestroyInstance();
    coTimeManager::GetInstance()->DestroyEventStorage();
    coTimeManager::DestroyInstance();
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

// The buttons stand 10 below the running text (70 without a selection), each shown one a font
// line + 10 below the previous; a complex aircraft's long text pushes them down past its last line.
TEST_F(AIEntityPageTest, ButtonsStandBelowTheRunningText)
{
    dpAIEntity& page = MakeMission();
    const float step = twDebug_LineStep(1.0f, 10.0f);
    const auto expectBelow = [&page, step](float textEnd, const char* what) {
        float y = textEnd + 10.0f;
        for (int32_t i = 0; i < dpAIEntity::Button_Count; ++i)
        {
            const twDebugControlButton* button = page.GetButton(dpAIEntity::Button(i));
            EXPECT_EQ(button->GetX(), 64.0f) << what << " " << i;
            EXPECT_EQ(button->GetY(), y) << what << " " << i;
            if (!button->IsHidden())
                y += step;
        }
    };
    page.Render();
    expectBelow(70.0f, "no selection");
    for (int32_t id : {0, 2})
    {
        page.SelectEntity(id);
        page.Render();
        const size_t lines = page.BuildLines().size();
        expectBelow(83.0f + 23.0f * float(lines), id == 0 ? "complex aircraft" : "vehicle");
        EXPECT_GT(page.GetButton(dpAIEntity::Button(0))->GetY(), 83.0f + 23.0f * float(lines - 1))
            << "below the last line";
    }
    EXPECT_GT(step, 10.0f);
}

// A page made before the mission's entities (as the game makes its pages) has no entity to
// select until it opens: the selection slider then spans the entities there are.
TEST_F(AIEntityPageTest, TheSelectionSliderSpansTheEntitiesThereAreWhenThePageOpens)
{
    Add({aiEntityType_ComplexAIAircraft, 100.0f, true, maVector3D(100.0f, 0.0f, 100.0f)});
    Add({aiEntityType_SimpleAIAircraft, 80.0f, true, maVector3D(120.0f, 0.0f, 100.0f)});
    Add({aiEntityType_ComplexVehicle, 50.0f, true, maVector3D(200.0f, 0.0f, 150.0f)});
    m_page = new dpAIEntity();
    twDebugPageManager::GetInstance()->AddPage(m_page);
    EXPECT_EQ(m_page->GetSlider(dpAIEntity::Slider_Select)->GetMaximum(), 0.0f);
    Build().ActivateInitialEntities();
    m_page->OnActivate();
    EXPECT_EQ(m_page->GetSlider(dpAIEntity::Slider_Select)->GetMaximum(), 2.0f);
    m_page->OnDeactivate();
}

// The controls a selected entity's type has: the table of types and what shows.
// An entity that moves by physics is where its trajectory is, not where it was placed (the
// entity record keeps its placement): the nearest entity and the kill rectangle go by the
// trajectory's position.
TEST_F(AIEntityPageTest, AMovingEntityIsPickedAndKilledWhereItsTrajectoryIs)
{
    dpAIEntity& page = MakeMission(false);
    aiPhysics physics;
    physics.m_trajectory.m_position = maVector3D(300.0f, 0.0f, 300.0f);  // placed at (150, 0, 700), out of range
    aiEntity& moving = *m_entities[4];
    moving.m_componentCache[aiEntityComponentType_Physics] = &physics;
    moving.m_componentCacheMask |= 1u << aiEntityComponentType_Physics;

    page.SelectNearestEntity(maVector3D(305.0f, 0.0f, 300.0f));
    EXPECT_EQ(page.GetSelectedEntity(), 4);
    // The count of entities the rectangle sends their killing damage.
    EXPECT_EQ(page.KillInRectangle(140.0f, 690.0f, 160.0f, 710.0f, maVector3D(0.0f, 0.0f, 0.0f)), 0);
    EXPECT_EQ(page.KillInRectangle(290.0f, 290.0f, 310.0f, 310.0f, maVector3D(0.0f, 0.0f, 0.0f)), 1);
    moving.m_componentCacheMask &= ~(1u << aiEntityComponentType_Physics);
    moving.m_componentCache[aiEntityComponentType_Physics] = nullptr;
}

TEST_F(AIEntityPageTest, ControlsFollowTheSelectedType)
{
    dpAIEntity& page = MakeMission();
    const struct
    {
        int32_t id;
        bool surfaces, train, firePoints, lod, bombDoor, gear;
    } cases[] = {
        {1, true, false, true, true, false, false},      // an aircraft of no plane type: no doors, no gear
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

TEST(AIEntityPageFlightModes, WordsOfTheFlightModeBitsInTheirOrder)
{
    const struct
    {
        uint32_t flags;
        const char* words;
    } cases[] = {
        {0u, ""},
        {0x1u, "[taxiing] "},
        {0x10u | 0x2u, "[swaying] [uncapped] "},  // printed in the table's order, not the bits'
        {0x1u | 0x2u | 0x10u | 0x40u | 0x80u | 0x100u | 0x400u,
         "[taxiing] [swaying] [assisted] [assistedSpeedOnly] [invisible] [uncapped] [vsPlayerMaxSpeed] "},
        {0x4u | 0x8u | 0x20u | 0x200u, ""},  // bomber, reserved, no ground push and contrail phase name no mode
    };
    for (const auto& c : cases)
        EXPECT_EQ(dpAIEntity::FlightModeWords(c.flags), c.words) << std::hex << c.flags;
}

// One line a priority slot to its centre, coloured by the slot's state; an empty slot's is colour 0.
TEST(AIEntityPageKnowledge, ALineToEachPrioritySlotColouredByItsState)
{
    aiKnowledgeComplex knowledge{};
    aiKnowledge_InitialiseAt(knowledge, 0.0f);
    const struct
    {
        int32_t index, state;
        float x;
        uint32_t colour;
    } slots[] = {{3, aiPrioritySlotState_Ready, 10.0f, 0x00FF00FFu},
                 {1, aiPrioritySlotState_Possible, 20.0f, 0xFF0000FFu},
                 {0, aiPrioritySlotState_NotPossible, 30.0f, 0x000000FFu},
                 {-1, aiPrioritySlotState_Ready, 40.0f, 0u}};
    for (int32_t i = 0; i < aiKnowledge_PrioritySlotCount; ++i)
    {
        knowledge.prioritySlots[i].priorityIndex = slots[i].index;
        knowledge.prioritySlots[i].slotState = slots[i].state;
        knowledge.prioritySlots[i].centre[0] = slots[i].x;
    }
    twDebugLineBatch batch;
    dpAIEntity::AddKnowledgeLines(batch, maVector3D(1.0f, 2.0f, 3.0f), knowledge);
    ASSERT_EQ(batch.lines.size(), 4u);
    for (size_t i = 0; i < batch.lines.size(); ++i)
    {
        EXPECT_EQ(batch.lines[i].from.y, 2.0f) << i;
        EXPECT_EQ(batch.lines[i].to.x, slots[i].x) << i;
        EXPECT_EQ(batch.lines[i].fromColour, slots[i].colour) << i;
        EXPECT_EQ(batch.lines[i].toColour, slots[i].colour) << i;
    }
}

TEST(AIEntityPageControls, TheControlsLineSignsEachSurfaceAndMarksBitEight)
{
    aiFlightControls controls{};
    EXPECT_EQ(dpAIEntity::ControlsLine(controls), "Controls: al +0.00 el +0.00 ru +0.00 th +0.00 band +0.00");
    controls.controlFlags = 0x100u | 0x10u;
    controls.yaw = 0.5f;
    controls.throttle = -0.25f;
    const std::string line = dpAIEntity::ControlsLine(controls);
    EXPECT_EQ(line.rfind("Controls<AG>: al -0.50 el ", 0), 0u) << line;
    EXPECT_NE(line.find(" th -0.25 band +0.00"), std::string::npos) << line;
    controls.controlFlags = 0xFEFFu;  // every bit but 8
    EXPECT_EQ(dpAIEntity::ControlsLine(controls).rfind("Controls: ", 0), 0u);
}

TEST(AIEntityPageTurrets, EachTurretShowsItsTargetAndAimAsStored)
{
    aiTurret turrets[3] = {};
    const int32_t ids[3][2] = {{-1, -1}, {7, -1}, {12, 12}};
    for (int32_t i = 0; i < 3; ++i)
    {
        turrets[i].target.entityId = ids[i][0];
        turrets[i].aimedAtId = ids[i][1];
    }
    EXPECT_EQ(dpAIEntity::TurretsLine(turrets, 3), "Turrets: [-1/-1][7/-1][12/12]");
    EXPECT_EQ(dpAIEntity::TurretsLine(turrets + 1, 1), "Turrets: [7/-1]");
    EXPECT_EQ(dpAIEntity::TurretsLine(nullptr, 2), "Turrets: ");
}

TEST(AIEntityPageExperience, TheLevelsNameTheRecordAndItsIndex)
{
    const struct
    {
        int32_t level;
        const char* logic;
        int32_t index;
        const char* line;
    } cases[] = {
        {0, "Boss", 3, "Experience Level: Boss    Logic: Boss (3)"},
        {3, "Pilot", 0, "Experience Level: Pilot    Logic: Pilot (0)"},
        {5, "Rookie2", 12, "Experience Level: RookieMinus    Logic: Rookie2 (12)"},
        {9, "Odd", 1, "Experience Level: Unknown    Logic: Odd (1)"},
        {-1, nullptr, -1, "Experience Level: Unknown    Logic: Unknown (-1)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dpAIEntity::ExperienceLine(c.level, c.logic, c.index), c.line) << c.level;
}

// The plan's front action as the page names it.
TEST(AIEntityPageAction, TheFrontActionIsDescribedByItsType)
{
    struct Case
    {
        int32_t type;
        int32_t value;  // target, dive stage or path kind
        const char* text;
    };
    const Case cases[] = {
        {aiActionType_AttainTrajectory, 7, "Attain Trajectory (tgt 7)"},
        {aiActionType_DiveBomb, 0, "DiveBombing(Flip)"},
        {aiActionType_DiveBomb, 2, "DiveBombing(Roll)"},
        {aiActionType_DiveBomb, 3, "DiveBombing(Unknown)"},
        {aiActionType_DiveBomb, 4, "Undefined"},
        {aiActionType_FollowPath, 2, "FollowPath (type 'taxi' tgtSpd 12.5 gear 0.250)"},
        {aiActionType_FollowPath, 9, "FollowPath (type 'unknown' tgtSpd 12.5 gear 0.250)"},
        {aiActionType_HoldingPattern, 0, "HoldingPattern"},
        {aiActionType_LittlePeopleMoveAlongPath, 0, "LittlePeopleMoveAlongPath"},
        {aiActionType_None, 0, "Undefined"},
        {aiActionType_Count, 0, "Undefined"},
    };
    for (const Case& c : cases)
    {
        aiActionQueue queue;
        aiActionQueue_Init(queue);
        aiAction& action = *aiActionQueue_Push(queue);
        action.m_update = c.type;
        if (c.type == aiActionType_AttainTrajectory)
            action.As<aiAction_AttainTrajectory>().targetId = c.value;
        else if (c.type == aiActionType_DiveBomb)
            action.As<aiAction_DiveBomb>().phase = c.value;
        else if (c.type == aiActionType_FollowPath)
        {
            action.As<aiAction_FollowPath>().kind = c.value;
            action.As<aiAction_FollowPath>().speed = 12.5f;
            action.As<aiAction_FollowPath>().gear = 0.25f;
        }
        EXPECT_EQ(dpAIEntity::DescribeAction(queue), c.text) << c.type << " " << c.value;
        // Only the front action is described.
        aiActionQueue_Push(queue)->m_update = aiActionType_Loop;
        EXPECT_EQ(dpAIEntity::DescribeAction(queue), c.text) << c.type << " " << c.value;
        queue.last = -1;
    }
    aiActionQueue empty;
    aiActionQueue_Init(empty);
    EXPECT_EQ(dpAIEntity::DescribeAction(empty), "Empty Plan (no action)");
}

// The objective line's prefix by the slot in force and its kind's name; a forced goal objective
// follows squad orders in a squad, script orders outside one.
TEST(AIEntityPageObjective, SlotPrefixAndKindName)
{
    const struct
    {
        int32_t slot;
        int32_t kind;
        bool squad;
        const char* text;
    } cases[] = {
        {-2, aiObjectiveKind_Goal, true, "<F>Objective: FollowSquadOrders (id=3)"},
        {-2, aiObjectiveKind_Goal, false, "<F>Objective: FollowScriptOrders (id=3)"},
        {-1, aiObjectiveKind_Goal, true, "<N>Objective: Priority Based Objective (id=3)"},
        {0, aiObjectiveKind_Travel, false, "<1>Objective: Patrol (id=3)"},
        {3, aiObjectiveKind_AttackTarget, false, "<4>Objective: SearchAndDestroy (id=3)"},
        {1, aiObjectiveKind_Idle, false, "<2>Objective: Wait (id=3)"},
        {1, aiObjectiveKind_None, false, "<2>Objective: Undefined (id=3)"},
        {1, 9, false, "<2>Objective: Undefined (id=3)"},
    };
    for (const auto& c : cases)
    {
        aiLogicComplex logic{};
        logic.currentSlot = c.slot;
        logic.objective.head.m_update = c.kind;
        logic.objective.head.orderId = 3;
        EXPECT_EQ(dpAIEntity::ObjectiveLine(logic, c.squad), c.text) << c.slot << " " << c.kind;
    }
}

// The targets line counts the known enemies and the friendly target and lists the priority slots that hold a priority, in
// slot order, with their states and strategic marks.
TEST(AIEntityPageTargets, CountsAndTheSlotsThatHoldAPriority)
{
    aiKnowledgeComplex knowledge{};
    knowledge.hostileTarget.targetId = -1;
    knowledge.friendlyTarget.targetId = -1;
    for (aiPrioritySlot& slot : knowledge.prioritySlots)
        slot.priorityIndex = -1;
    for (aiAttackerRecord& threat : knowledge.threats)
        threat = {-1, 0.0f};
    EXPECT_EQ(dpAIEntity::TargetsLine(knowledge), "Targets: enemy 0 friend 0");
    knowledge.friendlyTarget.targetId = 0;
    knowledge.prioritySlots[0] = {2, 0u, aiPrioritySlotState_Possible, 0, {}, 0.0f, 0.0f};
    knowledge.prioritySlots[3] = {5, 0u, aiPrioritySlotState_NotPossible, 0, {}, 0.0f, 0.0f};
    EXPECT_EQ(dpAIEntity::TargetsLine(knowledge), "Targets: enemy 0 friend 1 P(1 ) C(0 )");
    knowledge.hostileTarget.targetId = 12;
    knowledge.prioritySlots[2] = {0, 0u, aiPrioritySlotState_Ready, 0, {}, 0.0f, 0.0f};
    EXPECT_EQ(dpAIEntity::TargetsLine(knowledge), "Targets: enemy 1 friend 1 P(1 ) T(2 ) C(0 )");
    // The mark: ' ' for strategic value 0, 'S' for 1, '?' for the 2 of a slot not evaluated yet (and any other).
    const struct
    {
        int32_t strategicValue;
        const char* text;
    } marks[] = {{0, "P(1 )"}, {1, "P(1S)"}, {2, "P(1?)"}, {-1, "P(1?)"}};
    for (const auto& m : marks)
    {
        knowledge.prioritySlots[0].strategicValue = m.strategicValue;
        EXPECT_EQ(dpAIEntity::TargetsLine(knowledge),
                  std::string("Targets: enemy 1 friend 1 ") + m.text + " T(2 ) C(0 )") << m.strategicValue;
    }
    knowledge.prioritySlots[0].strategicValue = 0;

    // The enemies known: the hostile target and the attackers among the threats, each once.
    const struct
    {
        int32_t hostile;
        std::vector<int32_t> attackers;
        int32_t enemies;
    } cases[] = {
        {-1, {}, 0},
        {-1, {4}, 1},          // attacked by one it does not target
        {12, {12}, 1},         // its target attacks it: one enemy
        {12, {4, 7, 4}, 3},    // an attacker twice counts once
        {-1, {-1, 9, -1}, 1},  // empty threat records count none
    };
    for (const auto& c : cases)
    {
        knowledge.hostileTarget.targetId = c.hostile;
        for (int32_t i = 0; i < aiKnowledge_ThreatCount; ++i)
            knowledge.threats[i] = {size_t(i) < c.attackers.size() ? c.attackers[size_t(i)] : -1, 0.0f};
        EXPECT_EQ(aiKnowledge_CountKnownFoes(knowledge), c.enemies) << c.hostile << " " << c.attackers.size();
    }
    EXPECT_EQ(dpAIEntity::TargetsLine(knowledge), "Targets: enemy 1 friend 1 P(1 ) T(2 ) C(0 )");
}

// "SpotsOnMe" counts the living enemies whose knowledge targets the aircraft; friends, the dying,
// the dead and those that target another do not count; the count changes no record.
TEST_F(AIEntityPageTest, SpotsOnMeCountsTheLivingEnemiesThatTargetTheAircraft)
{
    // Three complex aircraft: 0 is looked at, 1 and 2 may spot it.
    for (float x : {100.0f, 200.0f, 300.0f})
        Add({aiEntityType_ComplexAIAircraft, 100.0f, true, maVector3D(x, 0.0f, 100.0f)});
    Build().ActivateInitialEntities();
    auto* page = new dpAIEntity();
    twDebugPageManager::GetInstance()->AddPage(page);
    aiEntity& target = *m_entities[0];
    aiEntity& spotter = *m_entities[1];
    aiEntity& second = *m_entities[2];
    target.team = aiTeam_Allies;
    second.team = aiTeam_Axis;
    aiKnowledgeComplex& knowledge = *aiKnowledge_GetComplex(spotter);
    aiKnowledge_GetComplex(target)->hostileTarget.targetId = 1;  // a target of its own: not a spotter of itself
    const struct
    {
        const char* what;
        bool enemy;
        int32_t targetId;
        uint32_t flags;
        bool secondSpots;
        int32_t spotters;
    } cases[] = {
        {"a friend targets it", false, 0, 0u, false, 0},
        {"an enemy targets it", true, 0, 0u, false, 1},
        {"two enemies target it", true, 0, 0u, true, 2},
        {"an enemy targets another", true, 2, 0u, false, 0},
        {"a dying enemy", true, 0, aiEntityFlag_Dying, true, 1},
        {"a dead enemy", true, 0, aiEntityFlag_Dead, false, 0},
        {"no target", true, -1, 0u, false, 0},
    };
    const uint32_t flags = spotter.m_stateFlags;
    page->SelectEntity(0);
    for (const auto& c : cases)
    {
        spotter.team = c.enemy ? aiTeam_Axis : aiTeam_Allies;
        knowledge.hostileTarget.targetId = c.targetId;
        spotter.m_stateFlags = flags | c.flags;
        aiKnowledge_GetComplex(second)->hostileTarget.targetId = c.secondSpots ? 0 : -1;
        EXPECT_EQ(dpAIEntity::SpottersOf(target), c.spotters) << c.what;
        std::string conductor;
        for (const std::string& line : page->BuildLines())
            if (line.rfind("Conductor ", 0) == 0)
                conductor = line;
        EXPECT_EQ(conductor, twDebug_Format("Conductor Fitness/Accuracy/SpotsOnMe/BombsLeft: 0.00 / 0.00 / %d / 0 KF(0)",
                                            c.spotters))
            << c.what;
        EXPECT_EQ(knowledge.hostileTarget.targetId, c.targetId) << c.what;
    }
    spotter.m_stateFlags = flags;
}

// An aircraft's lines after the entity flags: its mode words, plane model and push vector, then
// the distance to the local player; a vehicle has none of the aircraft lines; without a player
// there is no distance line.
TEST_F(AIEntityPageTest, AircraftLinesAndTheDistanceToThePlayer)
{
    dpAIEntity& page = MakeMission();
    const auto find = [&page](const std::string& prefix) {
        for (const std::string& line : page.BuildLines())
            if (line.rfind(prefix, 0) == 0)
                return line;
        return std::string();
    };
    page.SelectEntity(1);
    EXPECT_EQ(find("Distance To Player:"), "");
    meGameState::GetInstance()->SetPlayerEntityId(0);
    EXPECT_EQ(find("Flags: "), "Flags: ");
    EXPECT_EQ(find("Plane Model:"), "Plane Model: ");
    EXPECT_EQ(find("Avoidance+Rubberband:"), "Avoidance+Rubberband: [0.00, 0.00, 0.00]");
    EXPECT_EQ(find("Distance To Player:"), "Distance To Player: 20.0 m");
    const std::vector<std::string> lines = page.BuildLines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[lines.size() - 4].rfind("Flags: ", 0), 0u) << "the aircraft lines follow the entity flags";
    EXPECT_EQ(lines.back(), "Distance To Player: 20.0 m");

    EXPECT_EQ(find("Experience Level:"), "") << "a simple aircraft has no logic line";
    page.SelectEntity(0);
    EXPECT_EQ(find("Experience Level:"), "Experience Level: Unknown    Logic: Unknown (-1)");
    EXPECT_EQ(find("Goal:"), "Goal: <none>");
    // The complex aircraft's conductor and AI lines come from its knowledge and logic records.
    EXPECT_EQ(find("Conductor "), "Conductor Fitness/Accuracy/SpotsOnMe/BombsLeft: 0.00 / 0.00 / 0 / 0 KF(0)");
    aiKnowledgeComplex& knowledge = *aiKnowledge_GetComplex(*m_entities[0]);
    knowledge.battleFitness = 0.75f;
    knowledge.hostileTarget.targetId = 1;
    knowledge.prioritySlots[1].priorityIndex = 0;
    knowledge.prioritySlots[1].slotState = aiPrioritySlotState_Ready;
    EXPECT_EQ(find("Conductor "), "Conductor Fitness/Accuracy/SpotsOnMe/BombsLeft: 0.75 / 0.00 / 0 / 0 KF(0)");
    EXPECT_EQ(find("Targets:"), "Targets: enemy 1 friend 0 S(2?)") << "a slot as made: strategic value 2";
    // KF: the known foes the last knowledge update counted (the hostile target and the attackers,
    // each once), not the record as it is now; a held "forget targets" message drops the target
    // at the update after its own.
    {
        aiAvoidanceData avoidance{};
        aiEntityMessageQueue incoming{};
        knowledge.threats[0] = {4, 0.0f};
        knowledge.threats[1] = {1, 0.0f};
        EXPECT_EQ(find("Conductor "), "Conductor Fitness/Accuracy/SpotsOnMe/BombsLeft: 0.75 / 0.00 / 0 / 0 KF(0)");
        incoming.slots[0].type = aiEntityMessageType_ForgetTargets;
        aiKnowledge_UpdateComplexEntity(0, avoidance, incoming, knowledge, 0.1f);
        EXPECT_EQ(find("Conductor "), "Conductor Fitness/Accuracy/SpotsOnMe/BombsLeft: 0.75 / 0.00 / 0 / 0 KF(2)");
        aiKnowledge_UpdateComplexEntity(0, avoidance, incoming, knowledge, 0.1f);
        EXPECT_EQ(knowledge.hostileTarget.targetId, -1);
        EXPECT_EQ(find("Conductor "), "Conductor Fitness/Accuracy/SpotsOnMe/BombsLeft: 0.75 / 0.00 / 0 / 0 KF(2)")
            << "the attacker 1 stays known";
        knowledge.threats[1] = {-1, 0.0f};
        aiKnowledge_UpdateComplexEntity(0, avoidance, incoming, knowledge, 0.1f);
        EXPECT_EQ(find("Conductor "), "Conductor Fitness/Accuracy/SpotsOnMe/BombsLeft: 0.75 / 0.00 / 0 / 0 KF(1)");
        // Ids beyond the kept table are neither kept nor read.
        aiKnowledge_UpdateComplexEntity(uint32_t(aiKnowledge_KeptEntityCount), avoidance, incoming, knowledge, 0.1f);
        EXPECT_EQ(aiKnowledge_GetKnownFoeCount(aiKnowledge_KeptEntityCount), 0);
        EXPECT_EQ(aiKnowledge_GetKnownFoeCount(-1), 0);
        knowledge.threats[0] = {-1, 0.0f};
        knowledge.hostileTarget.targetId = 1;
    }
    auto& logic = *static_cast<aiLogicComplex*>(aiEntity_GetLogicData(*m_entities[0]));
    EXPECT_EQ(find("<N>Objective:"), "<N>Objective: Undefined (id=-1)") << "no objective started";
    aiObjective_StartIdle(logic.objective);
    logic.objective.head.orderId = 4;
    logic.currentSlot = 1;
    EXPECT_EQ(find("<2>Objective:"), "<2>Objective: Wait (id=4)");
    EXPECT_EQ(find("Action:"), "Action: Empty Plan (no action)");
    aiActionQueue_Push(logic.actionQueue)->m_update = aiActionType_Climb;
    EXPECT_EQ(find("Action:"), "Action: Climb");
    {
        // The AI lines run Targets, Objective, Goal, Action, then the controls.
        const std::vector<std::string> all = page.BuildLines();
        const auto at = [&all](const char* prefix) {
            for (size_t i = 0; i < all.size(); ++i)
                if (all[i].find(prefix) != std::string::npos)
                    return int32_t(i);
            return -1;
        };
        EXPECT_LT(at("Conductor "), at("Experience Level:"));
        EXPECT_LT(at("Avoidance+Rubberband:"), at("Targets:"));
        EXPECT_EQ(at("Objective:"), at("Targets:") + 1);
        EXPECT_EQ(at("Goal:"), at("Objective:") + 1);
        EXPECT_EQ(at("Action:"), at("Goal:") + 1);
    }
    aiActionQueue_Clear(logic.actionQueue);
    page.Render();
    ASSERT_NE(aiKnowledge_GetComplex(*m_entities[0]), nullptr);
    EXPECT_EQ(page.GetTargetLines().lines.size(), 4u) << "one line a priority slot";
    // The plan line: to a FlyToPosition's point; to an AttainTrajectory's target (entity 1, 20 to
    // the right), short of it by the stand-off when the approach keeps one; none without a target.
    {
        aiAction& fly = *aiActionQueue_Push(logic.actionQueue);
        fly.m_update = aiActionType_FlyToPosition;
        fly.As<aiAction_FlyToPosition>().target = maVector3D(5.0f, 6.0f, 7.0f);
        page.Render();
        ASSERT_EQ(page.GetTargetLines().lines.size(), 5u);
        EXPECT_EQ(page.GetTargetLines().lines.back().to.z, 7.0f);
        EXPECT_EQ(page.GetTargetLines().lines.back().fromColour, 0xFF00FFFFu);
        aiActionQueue_Clear(logic.actionQueue);
        aiAction& pursue = *aiActionQueue_Push(logic.actionQueue);
        pursue.m_update = aiActionType_AttainTrajectory;
        auto& pursuit = pursue.As<aiAction_AttainTrajectory>();
        pursuit = {};
        pursuit.targetId = 1;
        maVector3D point;
        ASSERT_TRUE(dpAIEntity::PlanPoint(logic.actionQueue, maVector3D(100.0f, 0.0f, 100.0f), &point));
        EXPECT_NEAR(point.x, 120.0f, 1e-4f);
        pursuit.overshootEnabled = 1;
        pursuit.approachStandOff = 5.0f;
        ASSERT_TRUE(dpAIEntity::PlanPoint(logic.actionQueue, maVector3D(100.0f, 0.0f, 100.0f), &point));
        EXPECT_NEAR(point.x, 115.0f, 1e-4f);
        EXPECT_NEAR(point.z, 100.0f, 1e-4f);
        pursuit.targetId = 99;
        EXPECT_FALSE(dpAIEntity::PlanPoint(logic.actionQueue, maVector3D(100.0f, 0.0f, 100.0f), &point));
        page.Render();
        EXPECT_EQ(page.GetTargetLines().lines.size(), 4u);
        aiActionQueue_Clear(logic.actionQueue);
    }

    page.SelectEntity(2);
    page.Render();
    EXPECT_TRUE(page.GetTargetLines().lines.empty()) << "a vehicle has no knowledge lines";
    EXPECT_EQ(find("Flags: "), "");
    EXPECT_EQ(find("Plane Model:"), "");
    EXPECT_EQ(find("Distance To Player:"), "Distance To Player: 111.8 m");
    meGameState::GetInstance()->SetPlayerEntityId(-1);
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

namespace
{
// The mission with render instances: the two aircraft on plane type slot 3 (instances 0 and 1),
// the vehicle on instance 1 of a vehicle actor of slot 0.
class AIEntityRenderInstanceTest : public AIEntityPageTest
{
protected:
    void SetUp() override
    {
        AIEntityPageTest::SetUp();
        gfxSwarmPlaneRegistry::CreateInstance();
        m_type.name = "Blenheim";
        m_type.pool = &m_planes;
        gfxSwarmPlaneRegistry::GetInstance()->SetPlaneType(3, &m_type);
        m_vehicleRegistry.SetActor(0, &m_vehicles);
        gfxSwarmRegistry_Set(gfxSwarmFamily_Vehicle, &m_vehicleRegistry);
    }
    void TearDown() override
    {
        gfxSwarmRegistry_Set(gfxSwarmFamily_Vehicle, nullptr);
        gfxSwarmPlaneRegistry::DestroyInstance();
        AIEntityPageTest::TearDown();
    }
    dpAIEntity& MakeInstancedMission()
    {
        dpAIEntity& page = MakeMission(false);
        m_entities[0]->swarmActorID = 3;
        m_entities[1]->swarmActorID = 3;
        m_manager->SetSwarmInstance(0, 0, 3);
        m_manager->SetSwarmInstance(1, 1, 3);
        m_manager->SetSwarmInstance(2, 1, 0);
        return page;
    }
    gfxSwarmPlaneInstance& Plane(int32_t index) { return *m_planes.GetInstance(index); }

    gfxSwarmPlanePool m_planes{2};
    gfxPlaneType m_type;
    gfxSwarmActorVehicle m_vehicles{2};
    gfxSwarmRegistry m_vehicleRegistry;
};
}  // namespace

// "Force LOD" holds the selected entity's render instance to the slider's level, clamped to its
// type's levels; -1 gives the choice back to the renderer; the slider shows -1 again every frame
// while the instance keeps the level. Entities without an instance take nothing.
TEST_F(AIEntityRenderInstanceTest, ForceLodHoldsTheRenderInstance)
{
    dpAIEntity& page = MakeInstancedMission();
    twDebugControlFloat* slider = page.GetSlider(dpAIEntity::Slider_ForceLOD);
    const struct
    {
        int32_t entity;
        float value;
        int32_t planeLevel0, planeLevel1, vehicleLevel;  // plane instances 0, 1 and the vehicle's after it
    } cases[] = {
        {0, 3.0f, 3, -1, -1},   // the aircraft's instance alone
        {0, 4.0f, 4, -1, -1},   // its last level
        {0, -1.0f, -1, -1, -1}, // back to the renderer's choice
        {1, 2.0f, -1, 2, -1},   // the other aircraft's instance
        {2, 2.0f, -1, 2, 2},    // the vehicle's last level
        {2, 0.0f, -1, 2, 0},
        {3, 1.0f, -1, 2, 0},    // a building has none
    };
    for (const auto& c : cases)
    {
        page.SelectEntity(c.entity);
        page.Render();  // the range follows the type
        slider->Change(c.value);
        EXPECT_EQ(Plane(0).forcedLevel, c.planeLevel0) << c.entity << " " << c.value;
        EXPECT_EQ(Plane(1).forcedLevel, c.planeLevel1) << c.entity << " " << c.value;
        EXPECT_EQ(m_vehicles.GetInstance(1)->forcedLod, c.vehicleLevel) << c.entity << " " << c.value;
        page.Render();
        EXPECT_FLOAT_EQ(slider->GetValue(), -1.0f);
    }
    EXPECT_EQ(m_vehicles.GetInstance(0)->forcedLod, -1);  // the vehicle actor's other instance

    // Levels beyond the type's are clamped; no instance, no entity or no selection take nothing.
    const struct
    {
        int32_t entity, level;
        bool taken;
        int32_t forced;
    } clamps[] = {{0, 9, true, 4}, {0, -5, true, -1}, {2, 7, true, 2}, {3, 1, false, 0}, {-1, 1, false, 0}, {9, 1, false, 0}};
    for (const auto& c : clamps)
    {
        EXPECT_EQ(dpAIEntity::ForceRenderLod(c.entity, c.level), c.taken) << c.entity << " " << c.level;
        if (c.taken)
        {
            EXPECT_EQ(*dpAIEntity::FindRenderLod(c.entity).forced, c.forced) << c.entity << " " << c.level;
        }
    }
    page.SelectEntity(-1);
    Plane(0).forcedLevel = -1;
    slider->Change(0.0f);
    EXPECT_EQ(Plane(0).forcedLevel, -1);
}

// The first line names the instance's level: "LOD %d of [0 -> %d] (%s)" for an aircraft with an
// instance, nothing for the building.
TEST_F(AIEntityRenderInstanceTest, FirstLineNamesTheDrawnLevel)
{
    dpAIEntity& page = MakeInstancedMission();
    Plane(1).currentLod = 2;
    const struct
    {
        int32_t entity;
        const char* ending;
    } cases[] = {{0, "<Active> LOD 0 of [0 -> 4] (Blenheim)"}, {1, "<Active> LOD 2 of [0 -> 4] (Blenheim)"},
                 {3, "<Active> "}};
    for (const auto& c : cases)
    {
        page.SelectEntity(c.entity);
        const std::string first = page.BuildLines().at(0);
        const std::string ending = c.ending;
        ASSERT_GE(first.size(), ending.size()) << first;
        EXPECT_EQ(first.substr(first.size() - ending.size()), ending) << first;
    }
    EXPECT_EQ(dpAIEntity::DescribeLod(-1), "");
}

// The door and gear sliders show for an aircraft whose plane type has them; the plane type learns
// them from its model: wheel effect points are landing gear.
TEST_F(AIEntityRenderInstanceTest, BombDoorAndGearSlidersFollowThePlaneType)
{
    dpAIEntity& page = MakeInstancedMission();
    const struct
    {
        bool doors, gear;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& c : cases)
    {
        m_type.hasBombDoors = c.doors;
        m_type.hasLandingGear = c.gear;
        page.SelectEntity(0);
        page.Render();
        EXPECT_EQ(page.GetSlider(dpAIEntity::Slider_BombDoor)->IsHidden(), !c.doors) << c.doors << c.gear;
        EXPECT_EQ(page.GetSlider(dpAIEntity::Slider_Gear)->IsHidden(), !c.gear) << c.doors << c.gear;
        page.SelectEntity(2);  // the vehicle never
        page.Render();
        EXPECT_TRUE(page.GetSlider(dpAIEntity::Slider_BombDoor)->IsHidden());
        EXPECT_TRUE(page.GetSlider(dpAIEntity::Slider_Gear)->IsHidden());
    }

    gfxPlaneType_ReadFittings(m_type);
    EXPECT_FALSE(m_type.hasLandingGear);
    EXPECT_FALSE(m_type.hasBombDoors);  // no collision prototype
    Plane(0).effectPoints[1].push_back(maMatrix4x4_Identity);
    gfxPlaneType_ReadFittings(m_type);
    EXPECT_TRUE(m_type.hasLandingGear);
    gfxPlaneType bare;
    bare.hasLandingGear = true;
    gfxPlaneType_ReadFittings(bare);
    EXPECT_FALSE(bare.hasLandingGear);
}

// Weapon points by category, then effect points by kind: each its axes (three lines of 0.75) and a
// "%s[%d]" label at the point placed through the instance's matrix with its scale.
TEST_F(AIEntityRenderInstanceTest, FirePointsOfAPlaneAreLabelledAndDrawn)
{
    dpAIEntity& page = MakeInstancedMission();
    gfxSwarmPlaneInstance& plane = Plane(0);
    maMatrix4x4 matrix = maMatrix4x4_Identity;
    maMatrix4x4_SetAxis(&matrix, 3, maVector3D(100.0f, 0.0f, 100.0f), 1.0f);
    plane.State().matrix = matrix;
    plane.SetModelScale(2.0f);
    auto at = [](float x, float y, float z) {
        maMatrix4x4 m = maMatrix4x4_Identity;
        maMatrix4x4_SetAxis(&m, 3, maVector3D(x, y, z), 1.0f);
        return m;
    };
    plane.weaponPoints.assign(8, {});
    plane.weaponPoints[0] = {{at(-1.0f, 0.0f, 1.0f), -1}, {at(1.0f, 0.0f, 1.0f), -1}};
    plane.weaponPoints[2] = {{at(0.0f, -0.5f, 0.0f), -1}};
    plane.weaponPoints[7] = {{at(0.0f, 1.0f, 0.0f), -1}};
    plane.effectPoints[4].push_back(at(0.0f, 0.0f, -2.0f));  // an exhaust
    plane.effectPoints[1].push_back(at(0.0f, -1.0f, 0.5f));  // a wheel
    const struct
    {
        const char* text;
        maVector3D position;
    } expected[] = {{"Gun[0]", {98.0f, 0.0f, 102.0f}},  {"Gun[1]", {102.0f, 0.0f, 102.0f}},
                    {"Bomb[0]", {100.0f, -1.0f, 100.0f}}, {"Jazz[0]", {100.0f, 2.0f, 100.0f}},
                    {"Exhaust[0]", {100.0f, 0.0f, 96.0f}}, {"Tire[0]", {100.0f, -2.0f, 101.0f}}};
    twDebugLineBatch batch;
    const std::vector<dpAIEntity::PointLabel> labels = dpAIEntity::AddFirePoints(batch, 0);
    ASSERT_EQ(labels.size(), std::size(expected));
    for (size_t i = 0; i < labels.size(); ++i)
    {
        EXPECT_EQ(labels[i].text, expected[i].text) << i;
        EXPECT_NEAR(labels[i].position.x, expected[i].position.x, 1e-4f) << expected[i].text;
        EXPECT_NEAR(labels[i].position.y, expected[i].position.y, 1e-4f) << expected[i].text;
        EXPECT_NEAR(labels[i].position.z, expected[i].position.z, 1e-4f) << expected[i].text;
    }
    ASSERT_EQ(batch.lines.size(), 3u * labels.size());
    // The axes are 0.75 long whatever the scale: the first point's x axis.
    EXPECT_NEAR(batch.lines[0].to.x - batch.lines[0].from.x, 0.75f, 1e-4f);
    // Nothing for the other aircraft's empty instance, the vehicle without weapon points, the building.
    for (int32_t id : {1, 2, 3, -1})
    {
        twDebugLineBatch none;
        EXPECT_TRUE(dpAIEntity::AddFirePoints(none, id).empty()) << id;
        EXPECT_TRUE(none.lines.empty()) << id;
    }
    // The toggle draws them every frame, the page open or not.
    page.SelectEntity(0);
    page.PressButton(dpAIEntity::Button_FirePoints);
    page.RenderAlways();
    EXPECT_EQ(page.GetBatch().lines.size(), 3u * labels.size());
    page.PressButton(dpAIEntity::Button_FirePoints);
    page.RenderAlways();
    EXPECT_TRUE(page.GetBatch().lines.empty());
}
