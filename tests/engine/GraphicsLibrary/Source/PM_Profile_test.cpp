// The runtime record, result logging, the frame ring's markers and the HSV colours.
#include <gtest/gtest.h>

#include "PM_Profile.h"
#include "Utility/CR_Time.h"
#include "TW_TestSupport.h"

TEST(PmDirect3D, StartUpsAreCountedAndTheLastShutdownReleases)
{
    ASSERT_EQ(pmDirect3D_GetInterface(), nullptr);
    EXPECT_EQ(pmDirect3D_Startup(), 1);
    void* runtime = pmDirect3D_GetInterface();
    EXPECT_NE(runtime, nullptr);
    EXPECT_EQ(pmDirect3D_Startup(), 1);
    EXPECT_EQ(pmDirect3D_GetStartupCount(), 2);
    pmDirect3D_Shutdown();
    EXPECT_EQ(pmDirect3D_GetInterface(), runtime);
    pmDirect3D_Shutdown();
    EXPECT_EQ(pmDirect3D_GetInterface(), nullptr);
    pmDirect3D_Shutdown();
    EXPECT_EQ(pmDirect3D_GetStartupCount(), 0);
}

TEST(PmLogHResult, OnlyFailuresAreLoggedAndTheResultComesBack)
{
    twLogCapture log;
    for (int32_t result : {0, 1, 0x7FFFFFFF})
        EXPECT_EQ(pmLog_HResult(result, __FILE__, __LINE__), result);
    EXPECT_TRUE(log.Text().empty());
    EXPECT_EQ(pmLog_HResult(pmResult_DeviceLost, __FILE__, __LINE__), pmResult_DeviceLost);
    EXPECT_NE(log.Text().find("pmHResult: -2005530520:D3DERR_DEVICELOST"), std::string::npos) << log.Text();
    EXPECT_STREQ(pmResult_GetName(pmResult_ResettingDeviceObjects), "PM_ERR_RESETTING_DEVICE_OBJECTS");
    EXPECT_STREQ(pmResult_GetName(0x1234), "unknown");
}

TEST(PmProfile, A513thMarkerIsRefusedAndReported)
{
    pmProfile_FrameBegin();
    const int32_t index = pmProfile_GetCurrentIndex();
    twLogCapture log;
    for (int32_t i = 0; i < 513; ++i)
        pmProfile_Viewport_Begin();
    const pmProfileFrame* frame = pmProfile_GetFrame(index);
    EXPECT_EQ(frame->markerCount, 512);
    EXPECT_EQ(frame->depth, 512);
    EXPECT_EQ(frame->markers[511].depth, 512);
    EXPECT_NE(log.Text().find("pmProfile_Viewport_Begin() has been called after reaching the maximum number of "
                              "profile viewport changes (512)"),
              std::string::npos);
    pmProfile_Viewport_End();
    EXPECT_NE(log.Text().find("pmProfile_Viewport_End() has been called after reaching"), std::string::npos);
    pmProfile_FrameEnd();
    pmProfile_FramePresented();
    EXPECT_EQ(pmProfile_GetCurrentIndex(), (index + 1) % 3);
    EXPECT_GE(frame->presentTime, frame->beginRenderTime);

    // A fresh record: markers nest, and an extra end is reported but recorded.
    pmProfile_FrameBegin();
    pmProfile_Viewport_Begin();
    pmProfile_Viewport_Begin();
    pmProfile_Viewport_End();
    pmProfile_Viewport_End();
    twLogCapture unbalanced;
    pmProfile_Viewport_End();
    const pmProfileFrame* next = pmProfile_GetFrame(pmProfile_GetCurrentIndex());
    ASSERT_EQ(next->markerCount, 5);
    const int32_t depths[5] = {1, 2, 2, 1, 0};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(next->markers[i].depth, depths[i]) << i;
    EXPECT_NE(unbalanced.Text().find("called more times than pmProfile_Viewport_Begin()"), std::string::npos);
    pmProfile_FramePresented();
}

namespace
{
uint64_t s_profileClock = 0;  // nanoseconds
uint64_t ProfileClock()
{
    return s_profileClock;
}
}  // namespace

// Preparation scopes add up over the frame, nested ones count once, an unpaired end is ignored
// and the next frame starts from nothing.
TEST(PmProfile, PreparationScopesSumOverTheFrame)
{
    s_profileClock = 1000000000ull;
    crTime_SetCounterSource(&ProfileClock);
    const uint64_t ms = crTime_GetFrequency() / 1000;
    pmProfile_FrameBegin();
    const int32_t index = pmProfile_GetCurrentIndex();
    pmProfile_PrepareEnd();
    pmProfile_PrepareBegin();
    s_profileClock += 2000000;
    pmProfile_PrepareBegin();
    s_profileClock += 1000000;
    pmProfile_PrepareEnd();
    s_profileClock += 1000000;
    pmProfile_PrepareEnd();
    s_profileClock += 5000000;  // submission
    pmProfile_PrepareBegin();
    s_profileClock += 3000000;
    pmProfile_PrepareEnd();
    pmProfile_PrepareEnd();
    pmProfile_FrameEnd();
    pmProfile_FramePresented();
    const pmProfileFrame* frame = pmProfile_GetFrame(index);
    EXPECT_EQ(frame->prepareTicks, 7 * ms);
    EXPECT_EQ(frame->endRenderTime - frame->beginRenderTime, 12 * ms);

    pmProfile_FrameBegin();
    EXPECT_EQ(pmProfile_GetFrame(pmProfile_GetCurrentIndex())->prepareTicks, 0u);
    pmProfile_FrameEnd();
    pmProfile_FramePresented();
    crTime_SetCounterSource(nullptr);
}

// The submission counts of a frame: every draw and change counts; the instanced floor keeps one
// draw for each distinct mesh range under its program and one change for each program.
TEST(PmProfile, SubmissionCountsAndTheirInstancedFloor)
{
    const int vertices = 0, indices = 0, others = 0;
    pmProfile_FrameBegin();
    const int32_t index = pmProfile_GetCurrentIndex();
    pmProfile_CountProgram(7);
    for (int i = 0; i < 3; ++i)
        pmProfile_CountDraw(&vertices, &indices, 0, 36, 0, 3);  // one mesh, three instances
    pmProfile_CountDraw(&vertices, &indices, 36, 12, 0, 3);      // another range of the buffers
    pmProfile_CountDraw(&others, nullptr, 0, 6, 0, 3);
    pmProfile_CountStateChange();
    pmProfile_CountProgram(9);
    pmProfile_CountDraw(&vertices, &indices, 0, 36, 0, 3);  // the first mesh under another program
    pmProfile_CountProgram(7);
    pmProfile_CountDraw(&vertices, &indices, 0, 36, 0, 3, 4);  // the first mesh again, four instances at once
    pmProfile_CountDraw(&vertices, &indices, 0, 36, 8, 3);  // another base vertex
    const pmProfileFrame* frame = pmProfile_GetFrame(index);
    EXPECT_EQ(frame->drawCalls, 8u);
    EXPECT_EQ(frame->stateChanges, 4u);
    EXPECT_EQ(frame->distinctDraws, 5u);
    EXPECT_EQ(frame->distinctPrograms, 2u);
    pmProfile_FrameEnd();
    pmProfile_FramePresented();

    // The distinct draws in the order first drawn, each with its draws and instances, readable
    // after the present until the next frame begins.
    const struct
    {
        uint32_t count;
        bool indexed;
        uint32_t program, draws, instances;
    } expected[] = {{36, true, 7, 4, 7}, {12, true, 7, 1, 1}, {6, false, 7, 1, 1}, {36, true, 9, 1, 1}, {36, true, 7, 1, 1}};
    const pmProfileDraw* list = nullptr;
    ASSERT_EQ(pmProfile_GetDrawList(&list), 5u);
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(list[i].count, expected[i].count) << i;
        EXPECT_EQ(list[i].kind, 3) << i;
        EXPECT_EQ(list[i].indexed, expected[i].indexed) << i;
        EXPECT_EQ(list[i].program, expected[i].program) << i;
        EXPECT_EQ(list[i].draws, expected[i].draws) << i;
        EXPECT_EQ(list[i].instances, expected[i].instances) << i;
    }

    // The next frame counts afresh.
    pmProfile_FrameBegin();
    pmProfile_CountDraw(&vertices, &indices, 0, 36, 0, 3);
    const pmProfileFrame* next = pmProfile_GetFrame(pmProfile_GetCurrentIndex());
    EXPECT_EQ(next->drawCalls, 1u);
    EXPECT_EQ(next->distinctDraws, 1u);
    EXPECT_EQ(next->stateChanges, 0u);
    ASSERT_EQ(pmProfile_GetDrawList(&list), 1u);
    EXPECT_EQ(list[0].draws, 1u);
    pmProfile_FrameEnd();
    pmProfile_FramePresented();
}

TEST(PmColour, FromHSV)
{
    const struct
    {
        float h, s, v;
        uint32_t expected;
    } cases[] = {{0.0f, 1.0f, 1.0f, 0xFF0000FFu},   {120.0f, 1.0f, 1.0f, 0x00FF00FFu}, {240.0f, 1.0f, 0.5f, 0x00007FFFu},
                 {360.0f, 1.0f, 1.0f, 0xFF0000FFu}, {77.0f, 0.0f, 1.0f, 0xFFFFFFFFu},  {200.0f, 0.5f, 0.0f, 0x000000FFu},
                 {300.0f, 1.0f, 1.0f, 0xFF00FFFFu}};
    for (const auto& c : cases)
        EXPECT_EQ(pmColour_FromHSV(c.h, c.s, c.v), c.expected) << c.h << " " << c.s << " " << c.v;
}

// The flush list: which calls end the scene being binned (a draw or a clear since the framebuffer
// was bound) and with how many draws; a blit is a scene of its own; a present ends the frame's list.
TEST(PmFlushTrace, ScenesEndAtFramebufferChangesBlitsAndReadBacks)
{
    constexpr uint32_t k_framebuffer = 0x8D40, k_read = 0x8CA8;
    struct Step
    {
        pmFlushKind kind;
        uint32_t object;
        uint32_t target;
        uint32_t drawsBefore;  // draws counted before the call
        pmFlushKind logged;
        bool endsScene;
        uint32_t sceneDraws;
    };
    const Step steps[] = {
        {pmFlush_Bind, 1, k_framebuffer, 0, pmFlush_Bind, false, 0},
        {pmFlush_Clear, 0, 0, 0, pmFlush_Clear, false, 0},
        // A clear alone is a scene: binding away from it runs it.
        {pmFlush_Bind, 2, k_framebuffer, 0, pmFlush_Bind, true, 0},
        {pmFlush_Bind, 2, k_framebuffer, 3, pmFlush_BindSame, false, 0},
        {pmFlush_Bind, 9, k_read, 0, pmFlush_KindCount, false, 0},  // a read framebuffer is not logged
        {pmFlush_Attach, 2, k_framebuffer, 0, pmFlush_Attach, true, 3},
        {pmFlush_Bind, 3, k_framebuffer, 0, pmFlush_Bind, false, 0},
        {pmFlush_Blit, 0, 0, 2, pmFlush_Blit, true, 2},
        {pmFlush_ReadBack, 0, 0, 0, pmFlush_ReadBack, false, 0},
        {pmFlush_TexUpload, 0, 0, 1, pmFlush_TexUpload, false, 0},
        {pmFlush_Present, 0, 0, 0, pmFlush_Present, true, 1},
    };
    pmFlushTrace_Enable(true);
    pmFlushTrace_SetLabel("step");
    size_t logged = 0;
    for (const Step& step : steps)
    {
        for (uint32_t i = 0; i < step.drawsBefore; ++i)
            pmFlushTrace_CountDraw();
        pmFlushTrace_Record(step.kind, step.object, step.target);
        logged += step.logged != pmFlush_KindCount ? 1 : 0;
    }
    const pmFlushFrame& frame = pmFlushTrace_GetLastFrame();
    ASSERT_EQ(frame.events.size(), logged);
    size_t e = 0;
    for (const Step& step : steps)
    {
        if (step.logged == pmFlush_KindCount)
            continue;
        const pmFlushEvent& event = frame.events[e++];
        EXPECT_EQ(event.kind, step.logged) << e;
        EXPECT_EQ(event.endsScene, step.endsScene) << e;
        EXPECT_EQ(event.sceneDraws, step.sceneDraws) << e;
        ASSERT_LT(event.label, frame.labels.size());
        EXPECT_EQ(frame.labels[event.label], "step");
    }
    // The clear's, the attach's, the blit's own and the present's; the blit ended nothing else.
    EXPECT_EQ(frame.scenes, 5u);
    EXPECT_EQ(pmFlushTrace_GetFrames(), 1u);
    EXPECT_EQ(pmFlushTrace_GetTotal(pmFlush_Bind), 3u);
    pmFlushTrace_Enable(false);
    pmFlushTrace_Record(pmFlush_Present);
    EXPECT_EQ(pmFlushTrace_GetFrames(), 0u);
}
