#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DS_TestFont.h"
#include "Database/FW_Table.h"
#include "DevSupport/TW_DebugControls.h"
#include "DevSupport/TW_DebugDrawing.h"
#include "DevSupport/TW_DebugPageManager.h"
#include "DevSupport/TW_DevSupportSystems.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "PM_FontLayout.h"
#include "PM_RenderControl.h"
#include "TW_TestSupport.h"

namespace
{
std::vector<std::string> s_clicked;
void Clicked(const char* text) { s_clicked.emplace_back(text); }

// The overlay's font, mouse and manager in a development run.
class DebugDrawingTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        s_clicked.clear();
        m_overlay = std::make_unique<dsTestOverlay>();
        ASSERT_NE(m_overlay->GetFont(), nullptr);
    }
    void TearDown() override { m_overlay.reset(); }

    static twDebugInput& Mouse() { return *twDebugInput::GetInstance(); }
    // A press at the point, handled by one update, the edges cleared after.
    static void ClickAt(twDebugPopupList& list, float x, float y)
    {
        Mouse().SetPosition(x, y);
        Mouse().SetButton(0, true);
        list.Update();
        Mouse().SetButton(0, false);
        Mouse().ClearEdges();
    }

    twScopedEnvironment m_development{{"tarnwing", "-serve", "127.0.0.1"}};
    std::unique_ptr<dsTestOverlay> m_overlay;
};

twDebugPopupList MakeList()
{
    twDebugPopupList list(120.0f);
    list.AddItem({"First", &Clicked, nullptr, false});
    list.AddItem({"Second", &Clicked, "Second again", false});
    list.AddItem({"Inert", &Clicked, nullptr, true});
    return list;
}
}  // namespace

// Rows are 16 pixels from the list's corner: a click inside a row calls its item once, a click on a
// border or outside the width hits nothing, inert items never call back and a toggled item with an
// alternate text hands that text over.
TEST_F(DebugDrawingTest, PopupListClicksHitRowsStrictlyInside)
{
    twDebugPopupList list = MakeList();
    EXPECT_EQ(list.FindItem("Second"), 1);
    EXPECT_EQ(list.FindItem("second"), -1);
    list.Open(maVector2D(100.0f, 50.0f));
    struct tClick
    {
        float x, y;
        const char* expected;  // null: nothing called
        int32_t hovered;
    };
    const tClick clicks[] = {
        {110.0f, 58.0f, "First", 0},         {110.0f, 66.0f, nullptr, -1},  // the border of rows 0 and 1
        {100.0f, 58.0f, nullptr, -1},        {220.0f, 58.0f, nullptr, -1},  // the left and right edges
        {110.0f, 70.0f, "Second", 1},        {110.0f, 70.0f, "Second again", 1},
        {110.0f, 90.0f, nullptr, 2},         {110.0f, 98.0f, nullptr, -1},  // inert, then past the rows
    };
    for (const tClick& click : clicks)
    {
        SCOPED_TRACE(testing::Message() << click.x << ", " << click.y);
        s_clicked.clear();
        ClickAt(list, click.x, click.y);
        EXPECT_EQ(list.GetHoveredRow(), click.hovered);
        if (click.expected == nullptr)
            EXPECT_TRUE(s_clicked.empty());
        else
            EXPECT_EQ(s_clicked, std::vector<std::string>{click.expected});
    }
    EXPECT_EQ(list.GetLastClickedRow(), 1);
    EXPECT_FALSE(list.IsToggled(2));
}

// Holding the button over several updates calls back once; Close then Update leaves the list
// closed and a closed list handles nothing; the next Open reopens it at the new point.
TEST_F(DebugDrawingTest, PopupListCallsOncePerPressAndClosesInTheSameUpdate)
{
    twDebugPopupList list = MakeList();
    list.Open(maVector2D(0.0f, 0.0f));
    Mouse().SetPosition(10.0f, 8.0f);
    Mouse().SetButton(0, true);
    for (int update = 0; update < 3; ++update)  // held over three updates
    {
        list.Update();
        Mouse().ClearEdges();
    }
    EXPECT_EQ(s_clicked.size(), 1u);
    Mouse().SetButton(0, false);
    list.Close();
    list.Update();
    EXPECT_FALSE(list.IsOpen());
    ClickAt(list, 10.0f, 8.0f);
    EXPECT_EQ(s_clicked.size(), 1u);
    list.Open(maVector2D(200.0f, 100.0f));
    EXPECT_TRUE(list.IsOpen());
    ClickAt(list, 10.0f, 8.0f);  // the old place
    EXPECT_EQ(s_clicked.size(), 1u);
    ClickAt(list, 210.0f, 108.0f);
    EXPECT_EQ(s_clicked, (std::vector<std::string>{"First", "First"}));
    EXPECT_EQ(list.GetItemCount(), 3u);
    list.Render();
}

namespace
{
bool s_inFront = true;
bool Project(const maVector3D& point, float* x, float* y)
{
    *x = point.x;
    *y = point.y;
    return s_inFront;
}
}  // namespace

// Text lines step by (line height + 3) x scale; a world point behind the camera prints nothing
// (and neither does one without a projection), one in front prints at the point plus the offset.
TEST_F(DebugDrawingTest, TextHelpersStepLinesAndSkipPointsBehindTheCamera)
{
    twDebugTextCursor cursor(10.0f, 20.0f, 0.5f, 0xFFFFFFFFu);
    const float step = (pmFont_GetLineHeight(twDebugPageManager::GetInstance()->GetFont()) + 3.0f) * 0.5f;
    EXPECT_FLOAT_EQ(cursor.GetLineStep(), step);
    cursor.Print("%s %d", "line", 1);
    cursor.Print("%zu", size_t(2));
    EXPECT_FLOAT_EQ(cursor.GetY(), 20.0f + 2.0f * step);
    twDebugTextCursor fontless(nullptr, 0.0f, 0.0f, 1.0f, 0u);
    fontless.Print("nothing");
    EXPECT_EQ(fontless.GetY(), 0.0f);

    int32_t calls = 0;
    twDebugPage_SetWorldToScreen(nullptr);
    twDebugPage_PrintAtWorld(maVector3D(1.0f, 2.0f, 3.0f), maVector2D(0.0f, 0.0f), 0xFFFFFFFFu, "%d", ++calls);
    twDebugPage_SetWorldToScreen(&Project);
    s_inFront = false;
    twDebugPage_PrintAtWorld(maVector3D(1.0f, 2.0f, 3.0f), maVector2D(0.0f, 0.0f), 0xFFFFFFFFu, "%d", ++calls);
    s_inFront = true;
    twDebugPage_PrintAtWorld(maVector3D(1.0f, 2.0f, 3.0f), maVector2D(4.0f, 5.0f), 0xFFFFFFFFu, "%d", ++calls);
    twDebugPage_SetWorldToScreen(nullptr);
    // The format's arguments are only read for a point that is printed.
    EXPECT_EQ(calls, 3);
}

namespace
{
// A table of one record: "Flag" (integer 3) and "Speed" (float 0.57).
struct tRecordTable
{
    tRecordTable()
    {
        definition.AddField(crString("Flag"), fwFieldType(fwFieldType_Integer), 4, false, false, crString());
        definition.AddField(crString("Speed"), fwFieldType(fwFieldType_Float), 4, false, false, crString());
        table.reset(new fwTable(crString("Tweaks"), definition));
        record = table->AddRecord();
        record.SetInt(0u, 3);
        record.SetFloat(1u, 0.57f);
    }
    fwDataDefinition definition;
    std::unique_ptr<fwTable> table;
    fwRecordItem record;
};

void CountToggle(void* counter) { ++*static_cast<int*>(counter); }
}  // namespace

// Record-bound controls: the boolean reads "not 0", is labelled with the field's name and writes 1
// or 0 after its callback; the float record keeps the unrounded value in the record and shows the
// rounded one.
TEST_F(DebugDrawingTest, RecordControlsWriteTheirFields)
{
    tRecordTable tweaks;
    twDebugControlBooleanAsIntegerRecord flag(tweaks.record, 0u);
    EXPECT_TRUE(flag.GetState());
    EXPECT_STREQ(flag.GetText(), "Flag : true");
    int toggles = 0;
    flag.SetCallback(&CountToggle, &toggles);
    flag.Activate();
    EXPECT_EQ(tweaks.record.GetInt(0u), 0);
    EXPECT_STREQ(flag.GetText(), "Flag : false");
    flag.Activate();
    EXPECT_EQ(tweaks.record.GetInt(0u), 1);
    EXPECT_EQ(toggles, 2);

    twDebugControlFloatRecord speed(tweaks.record, 1u);
    EXPECT_NEAR(speed.GetValue(), 0.5f, 1e-5f);
    EXPECT_EQ(tweaks.record.GetFloat(1u), 0.57f);  // reading writes nothing
    speed.SetValue(0.83f);
    EXPECT_EQ(tweaks.record.GetFloat(1u), 0.83f);
    EXPECT_NEAR(speed.GetValue(), 0.8f, 1e-5f);
    speed.Render();
    twDebugControlFloatRecord named("Named", tweaks.record, 1u);
    EXPECT_NEAR(named.GetValue(), 0.8f, 1e-5f);
}

// A watched vector draws only once it is set; the position control hides the overlay and takes the
// eight keys while it moves.
TEST_F(DebugDrawingTest, VectorAndPositionControls)
{
    twDebugControl_maVector3D watched("Velocity", nullptr);
    EXPECT_FALSE(watched.IsFocusable());
    EXPECT_STREQ(watched.GetText(), "Velocity");
    watched.Render();
    const maVector3D velocity(1.0f, 2.0f, 3.0f);
    watched.SetVector(&velocity);
    watched.Render();

    twDebugPageManager& manager = *twDebugPageManager::GetInstance();
    twDebugPage* page = new twDebugPage("HUD", "Owner", twDebugPage::kInputFlag);
    twDebugControlPosition* position = new twDebugControlPosition("Radar");
    page->AddControl(position);
    manager.AddPage(page);
    manager.OpenPage();
    ASSERT_TRUE(manager.IsShown());
    EXPECT_TRUE(position->IsFocusable());
    position->Activate();
    EXPECT_TRUE(position->IsMoving());
    EXPECT_FALSE(manager.IsShown());
    EXPECT_FALSE(page->IsOpen());
    EXPECT_EQ(position->GetInputConnections().GetCount(), 8u);
    EXPECT_EQ(position->GetInputConnections().GetCapacity(), 32u);
}

// Both systems are acquired by name; the game's own handles keep them alive after a flow node's
// handle goes.
TEST(DevSupportSystems, AcquiredByNameAndKeptForTheRun)
{
    fwSystemManager manager;
    twDevSupportSystems_Register(&manager);
    EXPECT_TRUE(manager.IsRegistered(crString("RemoteDebug")));
    EXPECT_TRUE(manager.IsRegistered(crString("Profiler")));
    fwSystemObject* run = twDevSupportSystems_AcquireForRun(&manager);
    ASSERT_NE(twRemoteDebugManager::GetInstance(), nullptr);
    ASSERT_NE(twProfileSystem::GetInstance(), nullptr);
    EXPECT_EQ(twProfileSystem::GetInstance()->GetHandleCount(), 1);
    fwSystemObject* node = manager.Acquire(fwSystemEntry(crString("Profiler")));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(twProfileSystem::GetInstance()->GetHandleCount(), 2);
    delete node;
    ASSERT_NE(twProfileSystem::GetInstance(), nullptr);
    twRemoteDebugManager::GetInstance()->OnMissionLoaded();
    twRemoteDebugManager::GetInstance()->OnMissionTeardown();
    delete run;
    EXPECT_EQ(twProfileSystem::GetInstance(), nullptr);
    EXPECT_EQ(twRemoteDebugManager::GetInstance(), nullptr);
}

// Eight threads registering and unregistering leave a consistent map: every id taken once, the
// kept entries all present.
TEST(DevSupportSystems, ProfileRegistryIsConsistentUnderThreads)
{
    twProfileSystem* profile = twProfileSystem::CreateInstance();
    constexpr int kThreads = 8;
    constexpr int kEach = 500;
    std::vector<std::vector<uint32_t>> kept(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([profile, t, &kept] {
            for (int i = 0; i < kEach; ++i)
            {
                const uint32_t id = profile->RegisterEntry(uint32_t(t), uint32_t(i), 0u);
                if (i % 2 == 0)
                    profile->UnregisterEntry(id);
                else
                    kept[size_t(t)].push_back(id);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(profile->GetNextId(), uint32_t(kThreads * kEach));
    EXPECT_EQ(profile->GetEntryCount(), size_t(kThreads * kEach / 2));
    for (const std::vector<uint32_t>& ids : kept)
        for (uint32_t id : ids)
            EXPECT_TRUE(profile->HasEntry(id));
    profile->UnregisterEntry(999999u);  // absent: nothing happens
    EXPECT_EQ(profile->GetEntryCount(), size_t(kThreads * kEach / 2));
    twProfileSystem::DestroyInstance();
}

// The default projection is the game camera's steady view over the viewport: a point straight
// ahead lands at the centre, one to the right and above lands right of and above it, one behind
// the camera is not projected.
TEST_F(DebugDrawingTest, TheDefaultProjectionIsTheGameCamerasView)
{
    const maMatrix4x4 kept = gfxCamera_GetCameraTransform();
    maMatrix4x4 camera = maMatrix4x4_Identity;
    camera.m[3][2] = -10.0f;  // at z -10, looking along +z
    gfxCamera_SetCameraTransform(camera);
    float x = -1.0f;
    float y = -1.0f;
    ASSERT_TRUE(twDebugPage_ProjectThroughCamera(maVector3D(0.0f, 0.0f, 0.0f), &x, &y));
    EXPECT_NEAR(x, 320.0f, 1e-3f);
    EXPECT_NEAR(y, 180.0f, 1e-3f);
    ASSERT_TRUE(twDebugPage_ProjectThroughCamera(maVector3D(1.0f, 1.0f, 0.0f), &x, &y));
    EXPECT_GT(x, 320.0f);
    EXPECT_LT(y, 180.0f) << "y grows downwards";
    EXPECT_FALSE(twDebugPage_ProjectThroughCamera(maVector3D(0.0f, 0.0f, -20.0f), &x, &y));
    gfxCamera_SetCameraTransform(kept);
}
