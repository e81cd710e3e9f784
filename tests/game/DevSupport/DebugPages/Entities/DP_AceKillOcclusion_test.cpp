// The ace-kill occlusion page over a mission of plain entities whose aircraft carry collision
// models of boxes: picking stops over the buttons, a press on empty sky clears the selection, the
// lines and buttons follow the hit locations and occlusion zones, indexes wrap, and the boxes and
// zones drawn sit where the model is.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AI/Mission/AI_PlacementCounts.h"
#include "AI_EntityManagerTestSupport.h"
#include "CN_CollisionTestSupport.h"
#include "Collision/CN_CollisionModel.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "DS_ReplayTestSupport.h"
#include "DS_TestFont.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "DevSupport/DebugPages/Entities/DP_AIEntity.h"
#include "DevSupport/DebugPages/Entities/DP_AceKillOcclusion.h"
#include "DevSupport/DebugPages/Game/DP_ScratchPad.h"
#include "DevSupport/TW_DebugControls.h"
#include "PHY_CollisionMesh.h"
#include "PM_RenderControl.h"

namespace
{
bool AceKillProjection(const maVector3D& point, float* x, float* y)
{
    *x = point.x;
    *y = point.z;
    return true;
}

class AceKillPageTest : public EntityManagerTest
{
protected:
    void SetUp() override
    {
        EntityManagerTest::SetUp();
        aiMissionSpec_GetPlacementCounts() = aiPlacementCounts();
        aiMissionSpec_GetPlacementCounts().counts[0] = 4;
        pmRenderControl_SetApplicationActive(true);
        ASSERT_NE(dsTest_ManageFont(m_files), nullptr);
        dbTypeManager::Instance()->ResolveAll();
        dbObjectManager::Instance();
        twPhysicsSceneManager::CreateInstance();
        twDebugInput::CreateInstance();
        twDebugPageManager::CreateInstance();
        twDebugPage_SetWorldToScreen(&AceKillProjection);
        // Aircraft 0 of five boxes, aircraft 1 of one box, a vehicle 2.
        Add({aiEntityType_ComplexAIAircraft, 100.0f, true, maVector3D(100.0f, 50.0f, 100.0f)});
        Add({aiEntityType_SimpleAIAircraft, 100.0f, true, maVector3D(300.0f, 50.0f, 100.0f)});
        Add({aiEntityType_SimpleVehicle, 100.0f, true, maVector3D(500.0f, 0.0f, 100.0f)});
        Build().ActivateInitialEntities();
        Give(0, {{"COL_LeftWing", maVector3D(-4, 0, 0), maVector3D(3, 0.3f, 1.2f), 1, 0.0f},
                 {"COL_RightWing", maVector3D(4, 0, 0), maVector3D(3, 0.3f, 1.2f), 1, 0.0f},
                 {"COL_Fuselage", maVector3D(0, 0.2f, -1), maVector3D(0.8f, 0.8f, 4), 0, 0.0f},
                 {"COL_Tail", maVector3D(0, 1, -5), maVector3D(0.2f, 1, 0.8f), 0, 0.0f},
                 {"COL_Engine", maVector3D(0, 0, 3.5f), maVector3D(0.6f, 0.6f, 0.6f), 1, 0.0f}});
        Give(1, {{"COL_Cockpit", maVector3D(0, 1, 0), maVector3D(1, 1, 1), 1, 0.0f}});
        // The engine hides behind two zones, the cockpit behind one.
        AddZones(0, 4, {2, 4});
        AddZones(1, 0, {3});
    }
    void TearDown() override
    {
        // The models the test gave (the vehicle's comes from the manager's pool).
        for (int32_t id : {0, 1})
            if (cnCollisionModel* model = m_entities[size_t(id)]->GetCollisionModel())
            {
                model->Release();
                delete model;
                m_entities[size_t(id)]->m_collisionModel = nullptr;
            }
        m_prototypes.clear();
        // The entities first: the vehicle's pooled model gives its shapes back to the physics
        // scene, which must still be there.
        EntityManagerTest::TearDown();
        twDebugPage_SetWorldToScreen(nullptr);
        twDebugPageManager::DestroyInstance();
        twDebugInput::DestroyInstance();
        twPhysicsSceneManager::DestroyInstance();
        pmFont_ShutdownManagedFonts();
        aiMissionSpec_GetPlacementCounts() = aiPlacementCounts();
    }

    void Give(int32_t id, const std::vector<cnTestBox>& boxes, const maMatrix4x4& bodyPlacement = maMatrix4x4_Identity,
              phyCollisionMesh* mesh = nullptr)
    {
        m_prototypes.emplace_back(cnTest_BuildPrototype(boxes, bodyPlacement, mesh));
        aiEntity& entity = *m_entities[size_t(id)];
        cnCollisionModel::Params params;
        params.entityId = id;
        params.entityType = entity.type;
        auto* model = new cnCollisionModel;
        model->Init(params, m_prototypes.back().get(), entity.position, maQuaternion_Identity);
        entity.m_collisionModel = model;
    }
    void AddZones(int32_t id, int32_t location, const std::vector<uint32_t>& faces)
    {
        cnTest_AddOcclusionZones(*m_entities[size_t(id)]->GetCollisionModel()->GetHitLocation(location)->GetTemplate(),
                                 faces, 45.0f);
    }
    static std::vector<std::string> Texts(const dpAceKillOcclusion::Layout& layout)
    {
        std::vector<std::string> texts;
        for (const dpAceKillOcclusion::Line& line : layout.lines)
            texts.push_back(line.text);
        return texts;
    }
    // One update with the mouse at the point and, when asked, a left press.
    static void Click(dpAceKillOcclusion& page, float x, float y, bool press)
    {
        twDebugInput* input = twDebugInput::GetInstance();
        input->SetPosition(x, y);
        input->SetButton(0, press);
        page.UpdateOpenPage(0.033f);
        input->SetButton(0, false);
        input->ClearEdges();
    }

    twScopedEnvironment m_development{{"tarnwing", "-serve", "127.0.0.1"}};
    pmTestControl m_control{pmBackEnd_Null, 640, 360};
    pmTestFiles m_files;
    std::vector<std::unique_ptr<cnCollisionModelPrototype>> m_prototypes;
};

// A tetrahedron of four triangles: (0,0,0), (1,0,2), (0,2,0), (0,0,3).
phyCollisionMesh* Tetrahedron()
{
    const float positions[] = {0, 0, 0, 1, 0, 2, 0, 2, 0, 0, 0, 3};
    const uint16_t triangles[] = {0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 3, 2};
    auto* mesh = new phyCollisionMesh;
    mesh->BuildFromGeometry(positions, 4, triangles, 4, 2, 0.0f);
    mesh->BuildQuadTree();
    return mesh;
}

// World lines the pages' projection was asked for (each end once).
int32_t s_projectedPoints = 0;
bool CountingProjection(const maVector3D& point, float* x, float* y)
{
    ++s_projectedPoints;
    return AceKillProjection(point, x, y);
}

TEST_F(AceKillPageTest, PickingStopsOverControlsAndEmptySkyClears)
{
    dpAceKillOcclusion page;
    page.Open();
    // The table of one update's picking: aircraft under the mouse, over a control, left press.
    const struct
    {
        int32_t under;
        bool overControl, press;
        int32_t hovered, selected;
    } steps[] = {
        {0, false, false, 0, -1},   // hovering only
        {0, false, true, 0, 0},     // a press selects
        {1, true, true, -1, 0},     // over a control: nothing changes
        {1, false, true, 1, 1},     // another aircraft
        {-1, false, false, -1, 1},  // moving off keeps it
        {-1, false, true, -1, -1},  // a press on empty sky clears it
    };
    for (const auto& s : steps)
    {
        page.Pick(s.under, s.overControl, s.press);
        EXPECT_EQ(page.GetHovered(), s.hovered) << s.under << s.overControl << s.press;
        EXPECT_EQ(page.GetSelected(), s.selected) << s.under << s.overControl << s.press;
    }

    // Through the mouse: a press on the shown "Cycle hit locations" button cycles and keeps the
    // selection; a press elsewhere (no collision manager: nothing under the mouse) clears it.
    page.Select(0);
    page.Render();
    ASSERT_FALSE(page.GetHitLocationButton()->IsHidden());
    Click(page, 60.0f, 55.0f, true);
    EXPECT_EQ(page.GetSelected(), 0);
    EXPECT_EQ(page.GetHitLocationIndex(), 1u);
    Click(page, 400.0f, 300.0f, true);
    EXPECT_EQ(page.GetSelected(), -1);
    EXPECT_EQ(dpAceKillOcclusion::HitAircraft(maVector3D(0, 50, 100), maVector3D(1, 0, 0)), -1);
}

TEST_F(AceKillPageTest, LinesAndButtonsFollowTheHitLocationsAndZones)
{
    dpAceKillOcclusion page;
    EXPECT_TRUE(page.BuildLayout().lines.empty());  // nothing selected
    page.Select(0);
    dpAceKillOcclusion::Layout layout = page.BuildLayout();
    std::vector<std::string> texts = Texts(layout);
    ASSERT_EQ(texts.size(), 9u);
    EXPECT_EQ(texts[0], "[Selected:  eID=0 pID=0]");  // plain entities have no plane type
    EXPECT_EQ(texts[1], "Hit location: COL_LeftWing (COL_LeftWing) [0/4]");
    EXPECT_EQ(texts[2], "Face ids from the pilots position are:");  // the wing has no zones
    EXPECT_EQ(texts[8], "  5 - Towards the front");
    EXPECT_FLOAT_EQ(layout.lines[0].y, 140.0f);
    EXPECT_FLOAT_EQ(layout.lines[1].y, 160.0f);
    EXPECT_FLOAT_EQ(layout.lines[2].y, 200.0f);
    EXPECT_TRUE(layout.showHitLocationButton);
    EXPECT_FALSE(layout.showZoneButton);

    // Four presses on to the engine: two zones, the zone button shown; the zone index wraps.
    for (int32_t i = 0; i < 4; ++i)
        page.GetHitLocationButton()->Activate();
    layout = page.BuildLayout();
    texts = Texts(layout);
    EXPECT_EQ(texts[1], "Hit location: COL_Engine (COL_Engine) [4/4]");
    EXPECT_EQ(texts[2], "Occlusion zone: 0/1");
    EXPECT_FLOAT_EQ(layout.lines[2].y, 180.0f);
    EXPECT_FLOAT_EQ(layout.lines[3].y, 220.0f);
    EXPECT_TRUE(layout.showZoneButton);
    for (int32_t i = 0; i < 3; ++i)
        page.GetZoneButton()->Activate();
    EXPECT_EQ(Texts(page.BuildLayout())[2], "Occlusion zone: 1/1");
    EXPECT_EQ(page.GetZoneIndex(), 1u);
    page.GetHitLocationButton()->Activate();  // past the last: back to the first
    EXPECT_EQ(Texts(page.BuildLayout())[1], "Hit location: COL_LeftWing (COL_LeftWing) [0/4]");

    // One hit location with one zone: both buttons hidden, the indexes still wrap.
    page.Select(1);
    EXPECT_EQ(page.GetHitLocationIndex(), 0u);
    page.GetHitLocationButton()->Activate();
    page.GetZoneButton()->Activate();
    layout = page.BuildLayout();
    texts = Texts(layout);
    EXPECT_EQ(texts[1], "Hit location: COL_Cockpit (COL_Cockpit) [0/0]");
    EXPECT_EQ(texts[2], "Occlusion zone: 0/0");
    EXPECT_FALSE(layout.showHitLocationButton);
    EXPECT_FALSE(layout.showZoneButton);
    page.Render();
    EXPECT_TRUE(page.GetHitLocationButton()->IsHidden());
    EXPECT_TRUE(page.GetZoneButton()->IsHidden());

    // A model without hit locations: the selection line and the face ids only.
    layout = page.BuildLayout("Spitfire", 7, 9, nullptr);
    texts = Texts(layout);
    ASSERT_EQ(texts.size(), 8u);
    EXPECT_EQ(texts[0], "[Selected: Spitfire eID=7 pID=9]");
    EXPECT_FLOAT_EQ(layout.lines[1].y, 180.0f);
}

TEST_F(AceKillPageTest, DrawnBoxesAndZonesSitOnTheModel)
{
    const cnCollisionModel& model = *m_entities[0]->GetCollisionModel();
    twDebugLineBatch batch;
    dpAceKillOcclusion::AddHitLocationBox(batch, model, 4, 0x12345678u);
    ASSERT_EQ(batch.lines.size(), 12u);
    // The engine box: 0.6 about (0, 0, 3.5) of the model at (100, 50, 100).
    for (const twDebugLineBatch::Line& line : batch.lines)
    {
        EXPECT_NEAR(std::abs(line.from.x - 100.0f), 0.6f, 1e-3f);
        EXPECT_NEAR(std::abs(line.from.y - 50.0f), 0.6f, 1e-3f);
        EXPECT_NEAR(std::abs(line.from.z - 103.5f), 0.6f, 1e-3f);
        EXPECT_EQ(line.fromColour, 0x12345678u);
    }
    batch.lines.clear();
    dpAceKillOcclusion::AddModelBoxes(batch, model, 0xFFFFFFFFu);
    EXPECT_EQ(batch.lines.size(), 5u * 12u);
    batch.lines.clear();
    dpAceKillOcclusion::AddOcclusionZone(batch, model, 4, 1);  // face 4: along -z... from the centre
    ASSERT_EQ(batch.lines.size(), 5u);
    EXPECT_NEAR(batch.lines[0].from.z, 103.5f, 1e-3f);
    const maVector3D face = cnAceKillOcclusionZone::GetFaceDirection(4);
    EXPECT_NEAR(batch.lines[0].to.z - batch.lines[0].from.z, 5.0f * face.z, 1e-3f);
    EXPECT_EQ(batch.lines[0].toColour, 0xFFFFFFFFu);
    EXPECT_EQ(batch.lines[1].toColour, 0xFF0000FFu);
    batch.lines.clear();
    dpAceKillOcclusion::AddOcclusionZone(batch, model, 0, 0);  // the wing has none
    dpAceKillOcclusion::AddOcclusionZone(batch, model, 4, 2);  // out of range
    EXPECT_TRUE(batch.lines.empty());

    // The page's frame with aircraft 1 hovered and 0 selected on the engine.
    dpAceKillOcclusion page;
    page.Pick(1, false, false);
    page.Select(0);
    for (int32_t i = 0; i < 4; ++i)
        page.GetHitLocationButton()->Activate();
    page.Render();
    // Aircraft 1's box, aircraft 0's five, a zone of five lines and the engine box again.
    EXPECT_EQ(page.GetBatch().lines.size(), 12u + 60u + 5u + 12u);
    EXPECT_EQ(page.GetBatch().lines.back().fromColour, twDebugColour_FromFloats(maVector4D(1.0f, 0.4f, 0.0f, 1.0f)));
}
// Driven by replayed keys and clicks through the manager: a click on "Cycle hit locations" cycles
// and keeps the selection, a click on empty sky (nothing under the mouse) clears it.
TEST_F(AceKillPageTest, ReplayedClicksOnTheButtonsAndTheSky)
{
    const struct
    {
        const char* what;
        std::vector<tClick> clicks;
        int32_t selected;
        uint32_t hitLocation;
    } cases[] = {
        {"one click on the button", {{60, 55, 0}}, 0, 1u},
        {"two clicks", {{60, 55, 0}, {60, 55, 0}}, 0, 2u},
        {"the button, then the sky", {{60, 55, 0}, {400, 300, 0}}, -1, 0u},
    };
    for (const auto& c : cases)
    {
        // The replay makes the input first, then the overlay that links its keys to it.
        twDebugPageManager::DestroyInstance();
        twDebugInput::DestroyInstance();
        DebugReplay replay;
        ASSERT_TRUE(replay.Start(PageClicksRecording(c.clicks)));
        auto* page = new dpAceKillOcclusion();
        twDebugPageManager::GetInstance()->AddPage(page);
        page->Select(0);
        replay.Run(true);
        EXPECT_TRUE(page->IsOpen()) << c.what;
        EXPECT_EQ(page->GetSelected(), c.selected) << c.what;
        EXPECT_EQ(page->GetHitLocationIndex(), c.hitLocation) << c.what;
        replay.Stop();
    }
}

// The entity page draws a toggled entity's collision model: its bounds in the model colour and
// the hit-location boxes by their set (query key 0 or 1).
TEST_F(AceKillPageTest, TheEntityPageDrawsAToggledCollisionModelBySet)
{
    // Binding keeps key 1 only for ace-kill targets: give the wings and the engine set 1.
    const cnCollisionModel& model = *m_entities[0]->GetCollisionModel();
    for (int32_t box : {0, 1, 4})
        model.GetHitLocation(box)->GetTemplate()->GetHitBox()->queryKey = 1;
    dpAIEntity page;
    page.RenderAlways();
    EXPECT_TRUE(page.GetBatch().lines.empty());
    page.SelectEntity(0);
    page.PressButton(dpAIEntity::Button_CollisionModel);
    page.RenderAlways();
    const std::vector<twDebugLineBatch::Line>& lines = page.GetBatch().lines;
    ASSERT_EQ(lines.size(), 12u + 5u * 12u);
    EXPECT_EQ(lines[0].fromColour, twDebugColour_FromFloats(maVector4D(1.0f, 0.25f, 0.0f, 1.0f)));
    const uint32_t set0 = twDebugColour_FromFloats(maVector4D(0.0f, 0.8f, 0.4f, 1.0f));
    const uint32_t set1 = twDebugColour_FromFloats(maVector4D(0.4f, 0.0f, 0.8f, 1.0f));
    const uint32_t byBox[5] = {set1, set1, set0, set0, set1};
    for (int32_t box = 0; box < 5; ++box)
        EXPECT_EQ(lines[size_t(12 + 12 * box)].fromColour, byBox[box]) << box;
    page.PressButton(dpAIEntity::Button_CollisionModel);
    page.RenderAlways();
    EXPECT_TRUE(page.GetBatch().lines.empty());
}

// A model with a collision mesh is drawn as the mesh's triangles where the model sits (its node
// turned half round and raised 1, the model at (300, 50, 100)) by the three pages that show a
// collision model; a model of boxes only keeps its boxes (above).
TEST_F(AceKillPageTest, PagesDrawTheCollisionMeshWhereTheModelSits)
{
    cnCollisionModel* old = m_entities[1]->GetCollisionModel();
    old->Release();
    delete old;
    m_entities[1]->m_collisionModel = nullptr;
    // The prototype's geometry takes the mesh.
    Give(1, {{"COL_Cockpit", maVector3D(0, 1, 0), maVector3D(1, 1, 1), 0, 0.0f}},
         cnTest_Placement(maVector3D(0, 1, 0), 3.14159265f), Tetrahedron());
    const cnCollisionModel& model = *m_entities[1]->GetCollisionModel();

    twDebugLineBatch batch;
    ASSERT_TRUE(dpAceKillOcclusion::AddModelMeshes(batch, model, 0x11223344u));
    ASSERT_EQ(batch.lines.size(), 4u * 3u);
    // The first triangle's edges: (0,0,0) -> (1,0,2) -> (0,2,0) -> back, each turned and placed.
    const maVector3D first[3] = {{300, 51, 100}, {299, 51, 98}, {300, 53, 100}};
    for (int32_t edge = 0; edge < 3; ++edge)
    {
        const twDebugLineBatch::Line& line = batch.lines[size_t(edge)];
        const maVector3D& from = first[edge];
        const maVector3D& to = first[(edge + 1) % 3];
        EXPECT_NEAR(line.from.x, from.x, 1e-3f) << edge;
        EXPECT_NEAR(line.from.y, from.y, 1e-3f) << edge;
        EXPECT_NEAR(line.from.z, from.z, 1e-3f) << edge;
        EXPECT_NEAR(line.to.x, to.x, 1e-3f) << edge;
        EXPECT_NEAR(line.to.y, to.y, 1e-3f) << edge;
        EXPECT_NEAR(line.to.z, to.z, 1e-3f) << edge;
        EXPECT_EQ(line.fromColour, 0x11223344u);
    }
    batch.lines.clear();
    EXPECT_FALSE(dpAceKillOcclusion::AddModelMeshes(batch, *m_entities[0]->GetCollisionModel(), 0u));
    EXPECT_TRUE(batch.lines.empty());

    const uint32_t hovered = twDebugColour_FromFloats(maVector4D(1.0f, 0.25f, 0.0f, 1.0f));
    const uint32_t selected = twDebugColour_FromFloats(maVector4D(1.0f, 0.8f, 0.8f, 0.3f));
    // The occlusion page: the mesh hovered, then selected (its cockpit box and zone after it).
    dpAceKillOcclusion page;
    page.Pick(1, false, false);
    page.Render();
    ASSERT_EQ(page.GetBatch().lines.size(), 12u);
    EXPECT_EQ(page.GetBatch().lines[0].fromColour, hovered);
    page.Pick(-1, false, true);
    page.Select(1);
    page.Render();
    ASSERT_EQ(page.GetBatch().lines.size(), 12u + 12u);
    EXPECT_EQ(page.GetBatch().lines[0].fromColour, selected);
    EXPECT_EQ(page.GetBatch().lines[11].fromColour, selected);

    // The entity page's collision model switch: the mesh, no bounds, then the box by its set.
    dpAIEntity entityPage;
    entityPage.SelectEntity(1);
    entityPage.PressButton(dpAIEntity::Button_CollisionModel);
    entityPage.RenderAlways();
    ASSERT_EQ(entityPage.GetBatch().lines.size(), 12u + 12u);
    EXPECT_EQ(entityPage.GetBatch().lines[11].fromColour, hovered);
    EXPECT_EQ(entityPage.GetBatch().lines[12].fromColour, twDebugColour_FromFloats(maVector4D(0.0f, 0.8f, 0.4f, 1.0f)));

    // The scratch pad's selection, counted as the lines it projects.
    dpScratchPad pad;
    pad.Select(1);
    twDebugPage_SetWorldToScreen(&CountingProjection);
    s_projectedPoints = 0;
    pad.Render();
    EXPECT_EQ(s_projectedPoints, 2 * 12);
    pad.Select(0);  // five boxes, no mesh
    s_projectedPoints = 0;
    pad.Render();
    EXPECT_EQ(s_projectedPoints, 2 * 5 * 12);
    twDebugPage_SetWorldToScreen(&AceKillProjection);
}
}  // namespace
