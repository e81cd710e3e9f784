// The UI pointer: moves by its axis signals, hands the mouse over past the screen's edge, takes a
// pending window position at the next X update, reports clicks; its UI and viewport positions.
#include "StandardGame/SG_Cursor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Input/CTL_Devices.h"
#include "Input/SignalManager/CTL_SignalManager.h"
#include "Input/SignalManager/CTL_SignalName.h"

namespace sgCursorTest
{
// Drives a cursor through three hand-made signal heads and checks where it goes, which callbacks
// run and whether the mouse stays acquired and enabled. The fixture adds the heads, sets bounds
// and callbacks and connects the cursor, then Send pushes a value into one head. Callbacks and the
// placer only append to g_calls and g_placed, which the tests compare. The pending position and
// the placer are set through free functions, not on a cursor, so the fixture resets them around
// each of its tests.
std::vector<std::string> g_calls;
std::vector<std::pair<int32_t, int32_t>> g_placed;

void Placer(int32_t x, int32_t y) { g_placed.emplace_back(x, y); }

class SgCursor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_calls.clear();
        g_placed.clear();
        // A position left pending by an earlier test would be taken by the first X update here.
        sgCursor_ClearPendingPosition();
        m_previous = sgCursor_SetSystemCursorPlacer(&Placer);
        // The order fixes the numbers Send takes: 0 is X, 1 is Y, 2 is the click.
        for (const char* name : {"CursorXAxis", "CursorYAxis", "CursorClick"})
            m_heads.push_back(m_signals.AddSignal(ctlSignalName_GetIndex(crString(name))));
        m_cursor.Init(640.0f, 360.0f);
        m_cursor.SetBounds(1280.0f, 720.0f);
        sgCursor::Callback press, release, move;
        press.function = [](sgCursor*) { g_calls.push_back("press"); };
        // Release uses the form with a user pointer, press and move the plain one, so both kinds
        // of callback are exercised.
        release.user = this;
        release.callback = [](void*, sgCursor*) { g_calls.push_back("release"); };
        move.function = [](sgCursor*) { g_calls.push_back("move"); };
        m_cursor.SetCallbacks(press, release, move);
        m_cursor.Connect(m_signals, 0);
        // Starts from true, so the false values in the edge test show a change made by the cursor.
        ctl_SetMouseAcquired(true);
        ctl_SetMouseEnabled(true);
    }
    void TearDown() override
    {
        m_cursor.Disconnect();
        sgCursor_SetSystemCursorPlacer(m_previous);
        sgCursor_ClearPendingPosition();
    }
    void Send(int signal, float value, float change = 0.0f)
    {
        // The data carries only the address of this local, which is valid just until Send returns.
        const crString name("signal");
        ctlInputData data;
        data.name = &name;
        data.value = value;
        data.change = change;
        m_heads[size_t(signal)]->Send(data);
    }

    // Declared before the cursor, so the cursor is destroyed first, while the heads still exist.
    ctlSignalInterface m_signals;
    std::vector<ctlSignalHead*> m_heads;
    sgCursor m_cursor;
    sgCursorPlacer m_previous = nullptr;
};

// The step is value x 0.2 x bound, subtracted: 640 - 0.5 x 0.2 x 1280 = 512, and for Y 360 + 1 x
// 0.2 x 720 = 504.
TEST_F(SgCursor, AxesMoveByAFifthOfTheBounds)
{
    const struct
    {
        int signal;
        float value;
        float x, y;
    } cases[] = {
        {0, 0.5f, 512.0f, 360.0f},
        {0, -0.5f, 768.0f, 360.0f},
        {1, 0.5f, 640.0f, 288.0f},
        {1, -1.0f, 640.0f, 504.0f},
        {0, 0.0f, 640.0f, 360.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.signal * 10 + int(c.value * 2));
        // Back to the centre, or the steps of the cases would add up.
        m_cursor.Init(640.0f, 360.0f);
        m_cursor.SetBounds(1280.0f, 720.0f);
        m_cursor.Connect(m_signals, 0);
        Send(c.signal, c.value);
        EXPECT_FLOAT_EQ(m_cursor.GetX(), c.x);
        EXPECT_FLOAT_EQ(m_cursor.GetY(), c.y);
    }
}

TEST_F(SgCursor, PastTheEdgeTheMouseGoesToTheSystem)
{
    m_cursor.Init(123.0f, 50.0f);
    m_cursor.SetBounds(1280.0f, 720.0f);
    sgCursor::Callback none, move;
    move.function = [](sgCursor*) { g_calls.push_back("move"); };
    m_cursor.SetCallbacks(none, none, move);
    m_cursor.Connect(m_signals, 0);
    // 123 - 0.5 x 0.2 x 1280 = -5: kept, the mouse released, the system cursor placed.
    Send(0, 0.5f);
    EXPECT_FLOAT_EQ(m_cursor.GetX(), -5.0f);
    EXPECT_FALSE(ctl_IsMouseAcquired());
    EXPECT_FALSE(ctl_IsMouseEnabled());
    ASSERT_EQ(g_placed.size(), 1u);
    EXPECT_EQ(g_placed[0], std::make_pair(-5, 50));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"move"}));

    // The window reports the mouse; a Y update leaves it pending, the next X update (even of 0)
    // takes the mouse back and the pointer jumps there.
    sgCursor_SetPendingPosition(300, 200);
    Send(1, 0.0f);
    EXPECT_FLOAT_EQ(m_cursor.GetX(), -5.0f);
    // Asking with null pointers only tells whether a position is pending; it does not use it up,
    // as the jump below still happens.
    EXPECT_TRUE(sgCursor_GetPendingPosition(nullptr, nullptr));
    Send(0, 0.0f);
    EXPECT_FALSE(sgCursor_GetPendingPosition(nullptr, nullptr));
    EXPECT_FLOAT_EQ(m_cursor.GetX(), 300.0f);
    EXPECT_FLOAT_EQ(m_cursor.GetY(), 200.0f);
    EXPECT_TRUE(ctl_IsMouseAcquired());
    EXPECT_TRUE(ctl_IsMouseEnabled());
}

TEST_F(SgCursor, ClicksReportPressesAndReleases)
{
    // The change decides: 1 presses, 0 while held reports nothing, -1 releases.
    Send(2, 1.0f, 1.0f);
    Send(2, 1.0f, 0.0f);
    Send(2, 0.0f, -1.0f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"press", "release"}));
}

TEST_F(SgCursor, DisconnectedOrDestroyedItHearsNothing)
{
    m_cursor.Disconnect();
    EXPECT_FALSE(m_cursor.IsConnected());
    // Still connected, this would move X by 256 to 384.
    Send(0, 1.0f);
    EXPECT_FLOAT_EQ(m_cursor.GetX(), 640.0f);
    {
        // Goes out of scope while connected. The fixture's cursor is already off the heads, so
        // they are empty afterwards only if the destructor unlinks this one.
        sgCursor other;
        other.Init(10.0f, 10.0f);
        other.Connect(m_signals, 5);
        EXPECT_TRUE(other.IsConnected());
    }
    for (ctlSignalHead* head : m_heads)
        EXPECT_TRUE(head->IsEmpty());
}

// Half the surplus of the first size over the second comes off for the UI, over the third for the
// viewport. In the last case X is 400 - (1600 - 1280) / 2 = 240 and 400 - (1600 - 1440) / 2 = 320.
TEST(SgCursorPositions, UIAndViewportPositionsAreCentred)
{
    sgCursor cursor;
    cursor.Init(400.0f, 500.0f);
    const struct
    {
        sgCursorScreen screen;
        float uiX, uiY, viewportX, viewportY;
    } cases[] = {
        {{1280, 720, 1280, 720, 1280, 720}, 400, 500, 400, 500},
        {{1280, 1024, 1280, 720, 1280, 1024}, 400, 348, 400, 500},
        {{1600, 900, 1280, 720, 1440, 900}, 240, 410, 320, 500},
    };
    for (const auto& c : cases)
    {
        float x = 0.0f, y = 0.0f;
        cursor.ToUIPosition(c.screen, x, y);
        EXPECT_FLOAT_EQ(x, c.uiX);
        EXPECT_FLOAT_EQ(y, c.uiY);
        cursor.ToViewportPosition(c.screen, x, y);
        EXPECT_FLOAT_EQ(x, c.viewportX);
        EXPECT_FLOAT_EQ(y, c.viewportY);
    }
}
}  // namespace sgCursorTest
