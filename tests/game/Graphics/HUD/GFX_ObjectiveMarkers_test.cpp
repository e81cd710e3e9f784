// The objective markers: the marker and anchor lists with their limits, the checkpoint record,
// squads seen from afar, the target's settling icon, colour cycles, network visibility steps and
// what a render draws over a small world of the test's own (null device).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "DevSupport/Messages/DS_DebugMessage.h"
#include "GFX_RenderDevice.h"
#include "GFX_TestDevice.h"
#include "GFX_HUDTestDefinition.h"
#include "Graphics/Scene/HUD/GFX_HUDPlayerView.h"
#include "Graphics/Scene/HUD/GFX_ObjectiveElements.h"
#include "Maths/MA_Projection.h"
#include "PM_Viewport.h"
#include "UTL_Serializer.h"
#include "TW_TestSupport.h"

namespace
{
// The test's world: entities by id, one squad.
struct MarkerTestWorld
{
    std::vector<gfxMarkerEntity> entities;
    std::vector<int32_t> squad;
};
MarkerTestWorld s_testWorld;

bool TestFindEntity(int32_t id, gfxMarkerEntity* entity)
{
    if (id < 0 || size_t(id) >= s_testWorld.entities.size() || s_testWorld.entities[size_t(id)].id != id)
        return false;
    *entity = s_testWorld.entities[size_t(id)];
    return true;
}
int32_t TestCapacity() { return int32_t(s_testWorld.entities.size()); }
void TestVisitSquads(void* context, void (*visit)(void* context, const gfxMarkerSquad& squad))
{
    if (s_testWorld.squad.empty())
        return;
    gfxMarkerSquad squad;
    squad.index = 0;
    squad.members = s_testWorld.squad.data();
    squad.memberCount = int32_t(s_testWorld.squad.size());
    squad.centre = s_testWorld.entities[size_t(s_testWorld.squad[0])].position;
    squad.radius = 30.0f;
    visit(context, squad);
}
bool TestAreFriends(int32_t a, int32_t b) { return a == b; }

std::string MarkersLastReport()
{
    const std::vector<crString>& lines = dsDebugMessage::GetInstance()->GetMessages();
    return lines.empty() ? std::string() : std::string(lines.back().c_str());
}

class ObjectiveMarkersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dsDebugMessage::CreateInstance();
        s_testWorld = MarkerTestWorld();
        // 0 the player (team 0), 1..3 a hostile squad, 4 a friendly, 5 a hostile far off.
        for (int32_t id = 0; id < 6; ++id)
        {
            gfxMarkerEntity entity;
            entity.id = id;
            entity.team = id == 0 || id == 4 ? 0 : 1;
            entity.valid = true;
            entity.position = maVector3D(0.0f, 0.0f, 500.0f);
            s_testWorld.entities.push_back(entity);
        }
        gfxObjectiveMarkerWorld world;
        world.findEntity = &TestFindEntity;
        world.entityCapacity = &TestCapacity;
        world.visitSquads = &TestVisitSquads;
        world.areFriends = &TestAreFriends;
        gfxObjectiveMarkers_SetWorld(world);
        gfxHUDPlayerView& view = gfxHUD_EditPlayerView();
        view = gfxHUDPlayerView();
        view.hasPlayer = true;
        view.playerId = 0;
        // Icons 5 % of the screen high; squads group beyond 2000 and fade in over 500.
        const std::vector<float> floats = {50.0f, 100.0f, 0.0f,    0.0f,   1.0f, 1.2f, 0.5f, 0.7f, 0.8f,
                                           0.9f,  2000.0f, 100.0f, 500.0f, 1.0f, 2.0f, 0.8f, 0.8f, 2.0f};
        ASSERT_TRUE(gfxTest_DefineHUDElement("ObjectiveMarkers", "ObjectiveMarkers", 5.0f, 5.0f, floats));
        m_markers = std::make_unique<gfxObjectiveMarkers>("ObjectiveMarkers");
    }
    void TearDown() override
    {
        m_markers.reset();
        dbObjectManager::Instance()->Clear();
        gfxObjectiveMarkers_SetWorld(gfxObjectiveMarkerWorld());
        gfxHUD_EditPlayerView() = gfxHUDPlayerView();
        dsDebugMessage::DestroyInstance();
    }

    twScopedEnvironment m_environment{{"tests", "-serve"}};
    std::unique_ptr<gfxObjectiveMarkers> m_markers;
};

std::vector<uint8_t> WriteMarkers(gfxObjectiveMarkers& markers)
{
    utlSerialSizer sizer;
    markers.Save(sizer);
    std::vector<uint8_t> bytes(sizer.GetSize());
    utlSerialSaver saver(bytes.data(), uint32_t(bytes.size()));
    EXPECT_TRUE(markers.Save(saver));
    return bytes;
}
bool ReadMarkers(gfxObjectiveMarkers& markers, const std::vector<uint8_t>& bytes)
{
    utlSerialLoader loader(bytes.data(), uint32_t(bytes.size()));
    return markers.Save(loader);
}

// A null device whose main viewport looks down +z from the origin.
class MarkerNullView
{
public:
    MarkerNullView() : m_device(640, 360, pmBackEnd_Null)
    {
        if (!m_device.Ready())
            return;
        pmViewport* viewport = gfxRenderDevice_Get()->GetViewport();
        pmViewport_SetCameraMatrix(viewport, maMatrix4x4_Identity);
        maProjection projection;
        maProjection_FromFieldOfView(&projection, maFieldOfView{1.0471976f, 640.0f / 360.0f, 1.0f, 50000.0f});
        pmViewport_SetProjection(viewport, projection);
    }
    bool Ready() const { return m_device.Ready(); }
    template <class Draw> void Frame(Draw draw)
    {
        m_device.Device()->BeginScene();
        draw();
        m_device.Device()->EndScene(1);
    }

private:
    gfxTestGLDevice m_device;
};
} // namespace

// A dynamic entry takes a later objective kind but the add still counts as refused.
TEST_F(ObjectiveMarkersTest, ADynamicEntryTakesTheObjectiveKind)
{
    EXPECT_TRUE(m_markers->AddMarker(3, -1));
    EXPECT_EQ(m_markers->GetMarkerKind(3), -1);
    EXPECT_TRUE(m_markers->HasMarker(3));
    EXPECT_FALSE(m_markers->AddMarker(3, 0));
    EXPECT_EQ(m_markers->GetMarkerKind(3), 0);
    EXPECT_FALSE(m_markers->AddMarker(3, 1));
    EXPECT_EQ(m_markers->GetMarkerKind(3), 0);
    EXPECT_EQ(m_markers->GetMarkerCount(), 1u);
    EXPECT_TRUE(m_markers->RemoveMarker(3));
    EXPECT_FALSE(m_markers->RemoveMarker(3));
    EXPECT_EQ(m_markers->GetMarkerKind(3), -1);
}

TEST_F(ObjectiveMarkersTest, TheHundredAndFirstMarkerIsReportedOnGfx)
{
    for (int32_t id = 0; id < 100; ++id)
        ASSERT_TRUE(m_markers->AddMarker(1000 + id, 0));
    EXPECT_FALSE(m_markers->AddMarker(5000, 1));
    EXPECT_EQ(MarkersLastReport(), "<gfx> Objective marker list exceeds limit (100)\n");
    EXPECT_EQ(m_markers->GetMarkerCount(), 100u);
    EXPECT_FALSE(m_markers->HasMarker(5000));
    EXPECT_TRUE(m_markers->RemoveMarker(1050));
    EXPECT_TRUE(m_markers->AddMarker(5000, 1));
}

// Ten anchors at most; the eleventh, and an anchor listed already, refused without a report.
TEST_F(ObjectiveMarkersTest, AnchorsAreRefusedSilently)
{
    for (int32_t id = 0; id < 10; ++id)
        ASSERT_TRUE(m_markers->AddAnchorMarker(200 + id, id));
    dsDebugMessage::GetInstance()->Clear();
    EXPECT_FALSE(m_markers->AddAnchorMarker(300, 3));
    EXPECT_FALSE(m_markers->AddAnchorMarker(205, 9));
    EXPECT_TRUE(dsDebugMessage::GetInstance()->GetMessages().empty());
    int32_t icon = -1;
    ASSERT_TRUE(m_markers->GetAnchorMarker(205, icon));
    EXPECT_EQ(icon, 5);
    EXPECT_EQ(m_markers->GetAnchorMarkerCount(), 10u);
    // An anchor entity counts as marked through its anchor.
    s_testWorld.entities[4].anchorId = 207;
    EXPECT_TRUE(m_markers->IsMarked(4));
    EXPECT_TRUE(m_markers->RemoveAnchorMarker(207));
    EXPECT_FALSE(m_markers->IsMarked(4));
    EXPECT_FALSE(m_markers->RemoveAnchorMarker(207));
}

TEST_F(ObjectiveMarkersTest, CheckpointRecordRoundTripsAndRefusesBadCounts)
{
    m_markers->AddMarker(7, 0);
    m_markers->AddMarker(9, -1);
    m_markers->AddAnchorMarker(40, 21);
    m_markers->SetMarkAll(true);
    const std::vector<uint8_t> bytes = WriteMarkers(*m_markers);
    ASSERT_EQ(bytes.size(), 4u + 2 * 8 + 4 + 8 + 1);
    const uint8_t head[] = {2, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 40};
    EXPECT_EQ(std::memcmp(bytes.data(), head, sizeof(head)), 0);
    EXPECT_EQ(bytes.back(), 1u);

    gfxObjectiveMarkers restored("ObjectiveMarkers");
    ASSERT_TRUE(ReadMarkers(restored, bytes));
    EXPECT_EQ(restored.GetMarkerKind(7), 0);
    EXPECT_TRUE(restored.HasMarker(9));
    EXPECT_EQ(restored.GetMarkerKind(9), -1);
    int32_t icon = 0;
    EXPECT_TRUE(restored.GetAnchorMarker(40, icon));
    EXPECT_EQ(icon, 21);
    EXPECT_TRUE(restored.IsMarkAll());
    EXPECT_EQ(WriteMarkers(restored), bytes);

    std::vector<std::vector<uint8_t>> bad = {{}, {2, 0, 0}};
    bad.emplace_back(bytes.begin(), bytes.end() - 1);
    std::vector<uint8_t> tooMany = bytes;
    tooMany[0] = 101;
    bad.push_back(tooMany);
    std::vector<uint8_t> anchors = bytes;
    anchors[20] = 11;
    bad.push_back(anchors);
    gfxObjectiveMarkers fresh("ObjectiveMarkers");
    fresh.AddMarker(1, 1);
    for (size_t i = 0; i < bad.size(); ++i)
    {
        EXPECT_FALSE(ReadMarkers(fresh, bad[i])) << i;
        EXPECT_EQ(fresh.GetMarkerCount(), 1u) << i;
        EXPECT_EQ(fresh.GetAnchorMarkerCount(), 0u) << i;
        EXPECT_FALSE(fresh.IsMarkAll()) << i;
    }
    // A reset empties everything but the mark-all flag.
    restored.Reset();
    EXPECT_EQ(restored.GetMarkerCount(), 0u);
    EXPECT_EQ(restored.GetAnchorMarkerCount(), 0u);
}

// Three marked members far off: one squad marker; nearer than Float 10 the members are alone.
TEST_F(ObjectiveMarkersTest, AFarSquadOfThreeMarkedMembersIsOneMarker)
{
    s_testWorld.squad = {1, 2, 3};
    for (int32_t id : s_testWorld.squad)
    {
        m_markers->AddMarker(id, id == 2 ? 1 : 0);
        s_testWorld.entities[size_t(id)].position = maVector3D(float(id) * 10.0f, 0.0f, 3000.0f);
    }
    m_markers->Update(0.1f);
    ASSERT_EQ(m_markers->GetSquadMarkers().size(), 1u);
    const gfxObjectiveMarkers::SquadMarker& squad = m_markers->GetSquadMarkers()[0];
    EXPECT_EQ(squad.members, (std::vector<int32_t>{1, 2, 3}));
    // 3000 away: (3000 - 2000) / 500 clamps to 1.
    EXPECT_FLOAT_EQ(squad.fade, 1.0f);
    for (int32_t id : s_testWorld.squad)
        EXPECT_EQ(m_markers->GetSquadMarkerOf(id), 0) << id;
    EXPECT_EQ(m_markers->GetSquadMarkerOf(4), -1);
    EXPECT_EQ(m_markers->GetSquadMarkerOf(99), -1);

    // Fading in between 2000 and 2500.
    for (int32_t id : s_testWorld.squad)
        s_testWorld.entities[size_t(id)].position.z = 2250.0f;
    m_markers->Update(0.1f);
    ASSERT_EQ(m_markers->GetSquadMarkers().size(), 1u);
    EXPECT_NEAR(m_markers->GetSquadMarkers()[0].fade, 0.5f, 1e-3f);

    // Nearer than 2000, or only one marked member: no squad marker.
    for (int32_t id : s_testWorld.squad)
        s_testWorld.entities[size_t(id)].position.z = 1500.0f;
    m_markers->Update(0.1f);
    EXPECT_TRUE(m_markers->GetSquadMarkers().empty());
    EXPECT_EQ(m_markers->GetSquadMarkerOf(1), -1);
    for (int32_t id : s_testWorld.squad)
        s_testWorld.entities[size_t(id)].position.z = 3000.0f;
    m_markers->RemoveMarker(2);
    m_markers->RemoveMarker(3);
    m_markers->Update(0.1f);
    EXPECT_TRUE(m_markers->GetSquadMarkers().empty());
    // No grouping distance: nothing is grouped (and nothing divides by it).
    m_markers->AddMarker(2, 0);
    m_markers->SetFloat(10, 0.0f);
    m_markers->Update(0.1f);
    EXPECT_TRUE(m_markers->GetSquadMarkers().empty());
}

TEST_F(ObjectiveMarkersTest, TheTargetIconStartsLargerAndSettles)
{
    gfxHUD_EditPlayerView().targetId = 5;
    m_markers->Update(0.05f);
    EXPECT_EQ(m_markers->GetTarget(), 5);
    EXPECT_FLOAT_EQ(m_markers->GetTargetTime(), 0.0f);
    const float settled = 1.2f;
    EXPECT_FLOAT_EQ(gfxObjectiveMarkers::TargetScale(m_markers->GetTargetTime(), 1.2f, 1.0f), settled + 0.4f);
    m_markers->Update(0.1f);
    EXPECT_FLOAT_EQ(gfxObjectiveMarkers::TargetScale(m_markers->GetTargetTime(), 1.2f, 1.0f), settled + 0.24f);
    m_markers->Update(0.15f);
    EXPECT_FLOAT_EQ(gfxObjectiveMarkers::TargetScale(m_markers->GetTargetTime(), 1.2f, 1.0f), settled);
    m_markers->Update(1.0f);
    EXPECT_FLOAT_EQ(gfxObjectiveMarkers::TargetScale(m_markers->GetTargetTime(), 1.2f, 1.0f), settled);
    // The alpha grows with the squared distance over g², up to its largest value.
    EXPECT_FLOAT_EQ(gfxObjectiveMarkers::TargetAlpha(2500.0f, 100.0f, 0.9f), 0.25f);
    EXPECT_FLOAT_EQ(gfxObjectiveMarkers::TargetAlpha(1.0e6f, 100.0f, 0.9f), 0.9f);
    EXPECT_FLOAT_EQ(gfxObjectiveMarkers::TargetAlpha(10.0f, 0.0f, 0.9f), 0.9f);
}

TEST_F(ObjectiveMarkersTest, ColourCycleAndPhase)
{
    // Half way at the start of the period, fully the second colour a quarter in.
    EXPECT_EQ(gfxObjectiveMarkers::CycleColour(0x00000000u, 0xFF80400Au, 0.0f, 2.0f), 0x7F402005u);
    EXPECT_EQ(gfxObjectiveMarkers::CycleColour(0x00000000u, 0xFF80400Au, 0.5f, 2.0f), 0xFF80400Au);
    EXPECT_EQ(gfxObjectiveMarkers::CycleColour(0x10203040u, 0xFF80400Au, 1.5f, 2.0f), 0x10203040u);
    // No period: the first colour.
    EXPECT_EQ(gfxObjectiveMarkers::CycleColour(0x10203040u, 0xFF80400Au, 0.3f, 0.0f), 0x10203040u);
    for (int32_t i = 0; i < 7; ++i)
        m_markers->Update(0.5f);
    EXPECT_NEAR(m_markers->GetCyclePhase(), 1.5f, 1e-5f);
    m_markers->SetFloat(14, 0.0f);
    m_markers->Update(0.5f);
    EXPECT_FLOAT_EQ(m_markers->GetCyclePhase(), 0.0f);
}

// Shown steps 0.01 a frame towards the goal, snaps within 0.02, stays within 0.15..1; a line
// that clears restarts at 0.15.
TEST_F(ObjectiveMarkersTest, NetworkVisibilitySteps)
{
    const struct
    {
        float shown, target, next;
    } cases[] = {
        {0.15f, 1.0f, 0.16f}, {0.5f, 0.15f, 0.49f}, {0.99f, 1.0f, 1.0f}, {0.5f, 0.515f, 0.515f},
        {0.15f, 0.0f, 0.15f}, {1.0f, 1.0f, 1.0f},   {0.0f, 0.0f, 0.15f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(gfxObjectiveMarkers::StepVisibility(c.shown, c.target), c.next) << c.shown << " " << c.target;
    m_markers->SetVisibilityTarget(3, 0.15f, false);
    m_markers->Update(0.0f);
    EXPECT_FLOAT_EQ(m_markers->GetVisibility(3).shown, 0.15f);
    m_markers->SetVisibilityTarget(3, 1.0f, true);
    EXPECT_EQ(m_markers->GetVisibility(3).clearLine, 1u);
    for (int32_t frame = 1; frame <= 20; ++frame)
    {
        m_markers->Update(0.0f);
        EXPECT_NEAR(m_markers->GetVisibility(3).shown, 0.15f + 0.01f * float(frame), 1e-4f) << frame;
    }
    for (int32_t frame = 0; frame < 100; ++frame)
        m_markers->Update(0.0f);
    EXPECT_FLOAT_EQ(m_markers->GetVisibility(3).shown, 1.0f);
}

TEST_F(ObjectiveMarkersTest, IconsSizeFactorsAndEditorRanges)
{
    const struct
    {
        int32_t kind;
        bool hostile, skinned, plain;
        int32_t icon;
        float size;
    } cases[] = {
        {-1, false, false, false, 8, 0.7f}, {-1, true, true, false, 17, 0.7f}, {0, false, true, false, 1, 1.0f},
        {0, true, false, false, 11, 1.0f},  {1, true, true, false, 11, 1.0f},  {1, false, false, false, 3, 1.0f},
        {0, true, false, true, 9, 1.0f},
    };
    for (const auto& c : cases)
    {
        float size = 0.0f;
        EXPECT_EQ(gfxObjectiveMarkers::IconIndex(c.kind, c.hostile, c.skinned, c.plain, 0.7f, &size), c.icon)
            << c.kind << c.hostile << c.skinned << c.plain;
        EXPECT_FLOAT_EQ(size, c.size);
    }
    EXPECT_FLOAT_EQ(gfxObjectiveMarkers::ArrowScale(50.0f), 1.5f);
    EXPECT_FLOAT_EQ(gfxObjectiveMarkers::ArrowScale(550.0f), 1.25f);
    EXPECT_FLOAT_EQ(gfxObjectiveMarkers::ArrowScale(5000.0f), 1.0f);
    EXPECT_STREQ(m_markers->GetFloatLabel(10).c_str(), "SquadGroupDistance");
    EXPECT_STREQ(m_markers->GetFloatLabel(17).c_str(), "AttackMarkerFadeTime");
    EXPECT_FLOAT_EQ(m_markers->GetFloatMin(11), -10000.0f);
    EXPECT_FLOAT_EQ(m_markers->GetFloatMax(4), 1.0f);
    EXPECT_FLOAT_EQ(m_markers->GetFloatStep(11), 100.0f);
    EXPECT_FLOAT_EQ(m_markers->GetFloatStep(12), 0.0001f);
}

// A dead objective leaves the list at the next render; the far squad draws one marker instead
// of its members; the target without an entry is drawn too.
TEST_F(ObjectiveMarkersTest, RenderDropsTheDeadAndGroupsFarSquads)
{
    MarkerNullView view;
    ASSERT_TRUE(view.Ready());
    m_markers->AddMarker(4, 0);
    m_markers->AddMarker(5, 0);
    s_testWorld.entities[5].valid = false;
    view.Frame([&] { m_markers->Render(); });
    EXPECT_FALSE(m_markers->HasMarker(5));
    EXPECT_TRUE(m_markers->HasMarker(4));
    ASSERT_EQ(m_markers->GetDrawn().size(), 1u);
    EXPECT_EQ(m_markers->GetDrawn()[0].entity, 4);
    EXPECT_TRUE(m_markers->GetDrawn()[0].onScreen);

    s_testWorld.squad = {1, 2, 3};
    for (int32_t id : s_testWorld.squad)
    {
        m_markers->AddMarker(id, 0);
        s_testWorld.entities[size_t(id)].position = maVector3D(float(id) * 10.0f, 0.0f, 3000.0f);
    }
    gfxHUD_EditPlayerView().targetId = 5;
    s_testWorld.entities[5].valid = true;
    m_markers->Update(0.1f);
    view.Frame([&] { m_markers->Render(); });
    int32_t squads = 0, members = 0, target = 0;
    for (const gfxObjectiveMarkers::Drawn& drawn : m_markers->GetDrawn())
    {
        squads += drawn.entity == -1 ? 1 : 0;
        members += drawn.entity >= 1 && drawn.entity <= 3 ? 1 : 0;
        target += drawn.entity == 5 ? 1 : 0;
    }
    EXPECT_EQ(squads, 1);
    EXPECT_EQ(members, 0);
    // The hostile target: icon (dynamic kind draws none) and ring.
    EXPECT_EQ(target, 1);
    // Nothing at all while an ace-kill sequence runs.
    gfxObjectiveMarkerWorld world = gfxObjectiveMarkers_GetWorld();
    world.aceKillIdle = [] { return false; };
    gfxObjectiveMarkers_SetWorld(world);
    view.Frame([&] { m_markers->Render(); });
    EXPECT_TRUE(m_markers->GetDrawn().empty());
}

// Behind the camera: an arrow on the ellipse with both chevrons, pointing away from the centre.
TEST_F(ObjectiveMarkersTest, AnEntityBehindGetsAnArrowAndChevrons)
{
    MarkerNullView view;
    ASSERT_TRUE(view.Ready());
    m_markers->AddMarker(5, 0);
    s_testWorld.entities[5].position = maVector3D(100.0f, 0.0f, -800.0f);
    view.Frame([&] { m_markers->Render(); });
    const std::vector<gfxObjectiveMarkers::Drawn>& drawn = m_markers->GetDrawn();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_FALSE(drawn[0].onScreen);
    EXPECT_EQ(drawn[1].image, 22);
    EXPECT_EQ(drawn[2].image, 23);
    // On the ellipse (0.35 by 0.41665 about the centre), the chevrons further out.
    const auto radius = [](const maVector2D& p) {
        const float x = (p.x - 0.5f) / 0.35f, y = (p.y - 0.5f) / 0.41665f;
        return std::sqrt(x * x + y * y);
    };
    EXPECT_NEAR(radius(drawn[0].centre), 1.0f, 1e-3f);
    EXPECT_GT(radius(drawn[1].centre), radius(drawn[0].centre));
    EXPECT_GT(radius(drawn[2].centre), radius(drawn[1].centre));
}

// The player's attackers: arrows from the centre on the ellipse of Floats[15] and [16], 1.5
// layout sizes, the hostile ring colour fading in over Floats[17]; drawn before every marker.
TEST_F(ObjectiveMarkersTest, AttackersGetArrowsThatFadeIn)
{
    MarkerNullView view;
    ASSERT_TRUE(view.Ready());
    // Off to the right of the view (x grows leftwards on this camera's screen), and behind.
    s_testWorld.entities[5].position = maVector3D(-800.0f, 0.0f, 500.0f);
    s_testWorld.entities[3].position = maVector3D(0.0f, 0.0f, -500.0f);
    m_markers->AddMarker(4, 0);
    gfxHUDPlayerView& player = gfxHUD_EditPlayerView();
    player.attackers[0] = {5, 1.0f};
    player.attackers[1] = {42, 5.0f}; // gone from the world: no arrow
    player.attackers[2] = {3, 3.0f};
    player.attackerCount = 3;
    view.Frame([&] { m_markers->Render(); });
    const std::vector<gfxObjectiveMarkers::Drawn>& drawn = m_markers->GetDrawn();
    ASSERT_GE(drawn.size(), 3u);
    const uint32_t ring = m_markers->GetColor(2);
    const float size = m_markers->GetSize().y * 1.5f;
    for (int32_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(drawn[size_t(i)].image, 27) << i;
        EXPECT_FALSE(drawn[size_t(i)].onScreen) << i;
        EXPECT_FLOAT_EQ(drawn[size_t(i)].size.y, size) << i;
        EXPECT_EQ(drawn[size_t(i)].colour & 0xFFFFFF00u, ring & 0xFFFFFF00u) << i;
        const float x = (drawn[size_t(i)].centre.x - 0.5f) / 0.4f, y = (drawn[size_t(i)].centre.y - 0.5f) / 0.4f;
        EXPECT_NEAR(std::sqrt(x * x + y * y), 1.0f, 1e-3f) << i;
    }
    // Entity 5 to the right at half the fade time; entity 3 behind, faded in.
    EXPECT_EQ(drawn[0].entity, 5);
    EXPECT_NEAR(drawn[0].centre.x, 0.9f, 1e-3f);
    EXPECT_EQ(drawn[0].colour & 0xFFu, 127u);
    EXPECT_EQ(drawn[1].entity, 3);
    EXPECT_EQ(drawn[1].colour & 0xFFu, 255u);
    EXPECT_EQ(drawn[2].entity, 4); // then the marker
    EXPECT_NE(drawn[2].image, 27);

    // Without a fade time an attacker shows at once.
    m_markers->SetFloat(17, 0.0f);
    player.attackers[0] = {5, 0.0f};
    player.attackerCount = 1;
    view.Frame([&] { m_markers->Render(); });
    ASSERT_GE(m_markers->GetDrawn().size(), 1u);
    EXPECT_EQ(m_markers->GetDrawn()[0].image, 27);
    EXPECT_EQ(m_markers->GetDrawn()[0].colour & 0xFFu, 255u);
}

// The attackers' hold times: kept ones count on by the step, new ones start at 0, ones that let go
// are forgotten (a return starts again), repeats and holders past the view's room are dropped.
TEST(HUDMarkers, AttackerClockCountsHoldTimes)
{
    gfxHUDAttackerClock clock;
    gfxHUDPlayerView view;
    const int32_t first[] = {7, 9};
    clock.Advance(first, 2, 0.5f, &view);
    ASSERT_EQ(view.attackerCount, 2);
    EXPECT_EQ(view.attackers[0].entity, 7);
    EXPECT_FLOAT_EQ(view.attackers[0].time, 0.0f);
    clock.Advance(first, 2, 0.5f, &view);
    clock.Advance(first, 2, 0.25f, &view);
    EXPECT_FLOAT_EQ(view.attackers[1].time, 0.75f);
    const int32_t second[] = {9, 3, 9};
    gfxHUDPlayerView next;
    clock.Advance(second, 3, 0.25f, &next);
    ASSERT_EQ(next.attackerCount, 2);
    EXPECT_EQ(next.attackers[0].entity, 9);
    EXPECT_FLOAT_EQ(next.attackers[0].time, 1.0f);
    EXPECT_EQ(next.attackers[1].entity, 3);
    EXPECT_FLOAT_EQ(next.attackers[1].time, 0.0f);
    clock.Advance(first, 2, 0.25f, &next);
    EXPECT_FLOAT_EQ(next.attackers[0].time, 0.0f); // 7 came back
    std::vector<int32_t> many;
    for (int32_t id = 0; id < 20; ++id)
        many.push_back(id);
    clock.Advance(many.data(), int32_t(many.size()), 0.1f, &next);
    EXPECT_EQ(next.attackerCount, gfxHUDPlayerView::kMaxAttackers);
    clock.Clear();
    clock.Advance(first, 2, 0.5f, &next);
    EXPECT_FLOAT_EQ(next.attackers[0].time, 0.0f);
}

// A network player's visibility goal from its line of sight.
TEST(HUDMarkers, NetworkVisibilityGoals)
{
    const struct
    {
        bool blocked;
        int32_t layers;
        float squaredDistance, maximumRange, goal;
        bool clear;
    } cases[] = {
        {true, 0, 100.0f, 1000.0f, 0.15f, false},          // the terrain in the way
        {false, 5, 100.0f, 1000.0f, 0.15f, false},         // five cloud layers
        {false, 2, 100.0f, 1000.0f, 0.6f, true},           // two layers
        {false, 0, 100.0f, 1000.0f, 1.0f, true},           // a clear line
        {false, 0, 600000.0f, 1000.0f, 0.5f, true},        // half the range squared past 100000
        {false, 1, 5.0e6f, 1000.0f, 0.0f, true},           // past it altogether
        {false, 0, 600000.0f, 0.0f, 1.0f, true},           // no range: not scaled
    };
    for (const auto& c : cases)
    {
        bool clear = !c.clear;
        EXPECT_NEAR(gfxObjectiveMarkers::VisibilityGoal(c.blocked, c.layers, c.squaredDistance, c.maximumRange, &clear),
                    c.goal, 1e-5f)
            << c.layers << " " << c.squaredDistance;
        EXPECT_EQ(clear, c.clear) << c.layers << " " << c.squaredDistance;
    }
}

// Icons of a network game: ace types by team, other squads' entities the plain variant (buildings
// sized by Floats[13]), the own squad variant 2.
TEST(HUDMarkers, NetworkIcons)
{
    const struct
    {
        int32_t slot, aceType;
        bool axis, ownSquad, building, hostile;
        int32_t icon;
        float factor;
    } cases[] = {
        {3, 35, true, false, false, true, 1, 1.0f},  {3, 35, false, false, false, false, 9, 1.0f},
        {3, 41, true, true, false, true, 0, 1.0f},   {3, 41, false, true, false, false, 8, 1.0f},
        {3, 0, false, true, false, true, 11, 1.0f},  {-1, 35, true, true, false, false, 2, 1.0f},
        {-1, 0, false, false, true, true, 17, 0.3f}, {-1, 0, false, false, false, false, 8, 1.0f},
    };
    for (const auto& c : cases)
    {
        gfxMarkerEntity entity;
        entity.playerSlot = c.slot;
        entity.aceType = c.aceType;
        entity.axis = c.axis;
        entity.ownSquad = c.ownSquad;
        entity.building = c.building;
        float factor = 0.0f;
        EXPECT_EQ(gfxObjectiveMarkers::NetworkIconIndex(entity, c.hostile, 0.3f, &factor), c.icon) << c.aceType;
        EXPECT_FLOAT_EQ(factor, c.factor) << c.aceType;
    }
}

namespace
{
bool s_lineBlocked = false;
int32_t TestSlotEntity(int32_t slot) { return slot == 3 ? 4 : -1; }
bool TestLineBlocked(const maVector3D&, const maVector3D&) { return s_lineBlocked; }
int32_t TestCloudLayers(const maVector3D&, const maVector3D&) { return 1; }
} // namespace

// Every eighth frame a network player's line of sight sets its goal; a line that clears starts the
// shown value again at 0.15.
TEST_F(ObjectiveMarkersTest, NetworkPlayersLineOfSightEveryEighthFrame)
{
    gfxObjectiveMarkerWorld world = gfxObjectiveMarkers_GetWorld();
    world.slotEntity = &TestSlotEntity;
    world.lineBlocked = &TestLineBlocked;
    world.cloudLayersBetween = &TestCloudLayers;
    gfxObjectiveMarkers_SetWorld(world);
    gfxHUD_EditPlayerView().network = true;
    s_lineBlocked = true;
    for (int32_t frame = 0; frame < 7; ++frame)
        m_markers->Update(0.0f);
    EXPECT_EQ(m_markers->GetVisibility(3).clearLine, 1u); // not tested yet
    m_markers->Update(0.0f);
    EXPECT_EQ(m_markers->GetVisibility(3).clearLine, 0u);
    EXPECT_FLOAT_EQ(m_markers->GetVisibility(3).target, 0.15f);
    for (int32_t frame = 0; frame < 100; ++frame)
        m_markers->Update(0.0f);
    s_lineBlocked = false;
    for (int32_t frame = 0; frame < 8 && m_markers->GetVisibility(3).clearLine == 0; ++frame)
        m_markers->Update(0.0f);
    EXPECT_EQ(m_markers->GetVisibility(3).clearLine, 1u);
    // One cloud layer; 500 units away (squared past 100000 by 150000 of the range's 10^10).
    EXPECT_NEAR(m_markers->GetVisibility(3).target, 0.8f * (1.0f - 1.5e5f / 1.0e10f), 1e-6f);
    EXPECT_FLOAT_EQ(m_markers->GetVisibility(3).shown, 0.16f);
    // Slots without a player keep their start.
    EXPECT_FLOAT_EQ(m_markers->GetVisibility(2).target, 1.0f);
}

// A network game marks what its rules let through: players of slots in play at their visibility,
// with their names while the flag is on; never network-held entities, types 11 and 16, or players
// of slots out of play.
TEST_F(ObjectiveMarkersTest, NetworkGameRulesAndPlayerNames)
{
    MarkerNullView view;
    ASSERT_TRUE(view.Ready());
    gfxHUDPlayerView& player = gfxHUD_EditPlayerView();
    player.network = true;
    player.showPlayerNames = true;
    player.maximumMarkerRange = 100000.0f;
    for (gfxMarkerEntity& entity : s_testWorld.entities)
        entity.type = 0;
    s_testWorld.squad.clear();
    // 4: a friendly player of slot 3, no squad (kind 0); 5: held by the network; 1: type 11;
    // 2: a hostile player whose slot is out of play; 3: a hostile of another squad, not a player.
    s_testWorld.entities[4].playerSlot = 3;
    s_testWorld.entities[4].slotInPlay = true;
    std::snprintf(s_testWorld.entities[4].playerName, sizeof(s_testWorld.entities[4].playerName), "Ginger");
    s_testWorld.entities[5].networkControlled = true;
    s_testWorld.entities[1].type = 11;
    s_testWorld.entities[2].playerSlot = 6;
    s_testWorld.entities[3].inSquad = true;
    m_markers->SetVisibilityTarget(3, 0.5f, true);
    for (int32_t frame = 0; frame < 60; ++frame)
        m_markers->Update(0.0f);
    view.Frame([&] { m_markers->Render(); });
    const std::vector<gfxObjectiveMarkers::Drawn>& drawn = m_markers->GetDrawn();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].entity, 4);
    EXPECT_EQ(drawn[0].image, 8); // another squad's friendly
    EXPECT_EQ(drawn[0].colour & 0xFFu, 127u);
    ASSERT_EQ(m_markers->GetLabels().size(), 1u);
    EXPECT_EQ(m_markers->GetLabels()[0].text, "Ginger");
    EXPECT_FLOAT_EQ(m_markers->GetLabels()[0].scale, 0.4f + 0.2f * (1.0e7f - 250000.0f) / 1.0e7f); // 500 units
    EXPECT_EQ(m_markers->GetLabels()[0].colour & 0xFFu, 127u);
    // A nameless player is named by its slot; the flag off shows no names.
    s_testWorld.entities[4].playerName[0] = '\0';
    view.Frame([&] { m_markers->Render(); });
    ASSERT_EQ(m_markers->GetLabels().size(), 1u);
    EXPECT_EQ(m_markers->GetLabels()[0].text, "NoNamePlayer_03");
    player.showPlayerNames = false;
    view.Frame([&] { m_markers->Render(); });
    EXPECT_TRUE(m_markers->GetLabels().empty());
    EXPECT_EQ(m_markers->GetDrawn().size(), 1u);
}
