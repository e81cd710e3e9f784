/*
 * Checks the path of a reported error from a formatted call to a "<channel> text" line in a
 * bounded list, its copy in the log, and the fade state and alpha that go with the list. The
 * fixture gives its tests a fresh singleton in a development environment, and time passes only
 * through explicit Update calls. The plain TEST cases set up their own environment, because they
 * need a retail run or no singleton at all.
 */
#include <gtest/gtest.h>

#include <string>

#include "DevSupport/Messages/DS_DebugMessage.h"
#include "TW_TestSupport.h"
#include "systemsproxy/Utilities/UTL_ErrorReport.h"

namespace
{
class DebugMessageTest : public ::testing::Test
{
protected:
    void SetUp() override { dsDebugMessage::CreateInstance(); }
    void TearDown() override { dsDebugMessage::DestroyInstance(); }

    // Dereferences the singleton unchecked, so call it only while an instance exists.
    static dsDebugMessage& Messages() { return *dsDebugMessage::GetInstance(); }
    static std::string Line(size_t i) { return Messages().GetMessages()[i].c_str(); }

    // Constructed before SetUp and destroyed after TearDown, so the development environment covers
    // the singleton's whole life.
    twScopedEnvironment m_development{{"tarnwing", "-serve", "127.0.0.1"}};
};
}  // namespace

TEST_F(DebugMessageTest, KeepsTheLastTenLinesOldestFirst)
{
    twLogCapture log;
    for (int i = 0; i < 11; ++i)
        dsReportError("script", "problem %d", i);
    ASSERT_EQ(Messages().GetMessages().size(), 10u);
    // Eleven reports into ten places push out "problem 0", so line i holds problem i + 1. The log
    // still gets all eleven.
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(Line(i), "<script> problem " + std::to_string(i + 1) + "\n");
    EXPECT_EQ(twCountOf(log.Text(), "<script> problem "), 11);
}

TEST_F(DebugMessageTest, RepeatWhileListedIsNeitherListedLoggedNorExtendsTheDisplay)
{
    dsReportError("ai", "stuck");
    Messages().Update(0.2f);  // faded in: showing with 4 s
    Messages().Update(1.0f);
    ASSERT_EQ(Messages().GetState(), dsDebugMessageState_Showing);
    const float timer = Messages().GetTimer();
    // Capture starts after the first report, so an empty log proves that the repeat wrote nothing.
    twLogCapture log;
    dsReportError("ai", "stuck");
    EXPECT_EQ(Messages().GetMessages().size(), 1u);
    EXPECT_EQ(log.Text(), "");
    EXPECT_FLOAT_EQ(Messages().GetTimer(), timer);
    // The same text on another channel is a different line.
    dsReportError("AI", "stuck");
    EXPECT_EQ(Messages().GetMessages().size(), 2u);
}

TEST_F(DebugMessageTest, DisplayStatesFollowTheFadeTimes)
{
    struct Step
    {
        float dt;
        dsDebugMessageState state;
        int32_t alpha;
    };
    dsReportError("db", "missing record");
    EXPECT_EQ(Messages().GetState(), dsDebugMessageState_FadingIn);
    EXPECT_EQ(Messages().GetAlpha(), 0);
    // Each fade lasts 0.1 s, so 0.05 s gives half of 255, about 127. The 3.99 s and 0.02 s steps
    // overrun the 4 s display by 0.01 s. That excess is not taken off the fade, or alpha would be
    // near 229 instead of 255.
    const Step steps[] = {{0.05f, dsDebugMessageState_FadingIn, 127},
                          {0.05f, dsDebugMessageState_Showing, 255},
                          {3.99f, dsDebugMessageState_Showing, 255},
                          {0.02f, dsDebugMessageState_FadingOut, 255},
                          {0.05f, dsDebugMessageState_FadingOut, 127},
                          {0.05f, dsDebugMessageState_Hidden, 0},
                          {1.0f, dsDebugMessageState_Hidden, 0}};
    for (const Step& step : steps)
    {
        Messages().Update(step.dt);
        EXPECT_EQ(Messages().GetState(), step.state) << step.dt;
        EXPECT_NEAR(Messages().GetAlpha(), step.alpha, 1) << step.dt;
    }
    // The list stays until it is cleared (nothing draws it yet).
    EXPECT_EQ(Messages().GetMessages().size(), 1u);
    Messages().Clear();
    EXPECT_TRUE(Messages().GetMessages().empty());
    EXPECT_EQ(Messages().GetState(), dsDebugMessageState_Hidden);
}

TEST_F(DebugMessageTest, NewLineDuringFadeOutReturnsToFullOpacityWithFourSeconds)
{
    dsReportError("gfx", "first");
    Messages().Update(0.1f);
    Messages().Update(4.1f);
    // Halfway through the fade-out, so a restarted fade-in would show as an alpha below 255.
    Messages().Update(0.05f);
    ASSERT_EQ(Messages().GetState(), dsDebugMessageState_FadingOut);
    dsReportError("gfx", "second");
    EXPECT_EQ(Messages().GetState(), dsDebugMessageState_Showing);
    EXPECT_EQ(Messages().GetAlpha(), 255);
    EXPECT_FLOAT_EQ(Messages().GetTimer(), 4.0f);
}

TEST_F(DebugMessageTest, PercentInTheMessageIsKeptAsItStands)
{
    // The text arrives as an argument. Formatting the finished line a second time would make its
    // "%d" read an argument that was never passed.
    dsReportError("script", "%s", "100% done %d");
    dsReportErrorBuffered("Lua", "%s", "50%s left");
    ASSERT_EQ(Messages().GetMessages().size(), 2u);
    EXPECT_EQ(Line(0), "<script> 100% done %d\n");
    EXPECT_EQ(Line(1), "<Lua> 50%s left\n");
}

TEST_F(DebugMessageTest, LongMessagesAreCutToTheLineBuffer)
{
    const std::string longText(3000, 'x');
    dsReportErrorBuffered("ai", "%s", longText.c_str());
    dsReportError("me", "%s", longText.c_str());
    ASSERT_EQ(Messages().GetMessages().size(), 2u);
    // The limit covers the whole line, channel prefix included: 1023 characters plus the
    // terminator.
    for (size_t i = 0; i < 2; ++i)
        EXPECT_LE(Messages().GetMessages()[i].size(), 1023u);
}

TEST(DebugMessageDropped, RetailRunsListNothing)
{
    twScopedEnvironment retail({"tarnwing", "-serve", "127.0.0.1", "-forceretail"});
    // The list exists here, so it is the retail run alone that drops the reports.
    dsDebugMessage::CreateInstance();
    twLogCapture log;
    dsReportError("script", "hidden");
    dsReportErrorBuffered("ai", "hidden");
    EXPECT_TRUE(dsDebugMessage::GetInstance()->GetMessages().empty());
    EXPECT_EQ(log.Text(), "");
    dsDebugMessage::DestroyInstance();
}

TEST(DebugMessageDropped, WithoutTheSingletonReportsAreDropped)
{
    twScopedEnvironment development({"tarnwing", "-serve", "127.0.0.1"});
    // Relies on every earlier test having destroyed its instance.
    ASSERT_EQ(dsDebugMessage::GetInstance(), nullptr);
    twLogCapture log;
    dsReportError("script", "nobody listens");
    EXPECT_EQ(log.Text(), "");
}

TEST_F(DebugMessageTest, ReportsFromBelowTheGameArriveWhileTheListExists)
{
    utlReportError("VFX", "effect %d missing %s", 7, "100%");
    ASSERT_EQ(Messages().GetMessages().size(), 1u);
    EXPECT_EQ(Line(0), "<VFX> effect 7 missing 100%\n");
    dsDebugMessage::DestroyInstance();
    EXPECT_EQ(utlErrorReport_GetHook(), nullptr);
    utlReportError("VFX", "dropped");  // no list: nothing happens
    // Gives TearDown an instance to destroy, and shows that a new list starts empty.
    dsDebugMessage::CreateInstance();
    EXPECT_TRUE(Messages().GetMessages().empty());
}
