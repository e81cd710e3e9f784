// The runtime record, result logging, the frame ring's markers and the HSV colours.
#include <gtest/gtest.h>

#include "PM_Profile.h"
#include "PM_TestSupport.h"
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

// The frame's targets in the order first bound, each with the times it was bound after another
// one; the same mesh drawn into two targets is two distinct draws, each naming its target.
TEST(PmProfile, TargetsInTheOrderFirstBoundAndTheDrawsGoingIntoThem)
{
    const int vertices = 0, indices = 0;
    pmProfile_BindTarget(1, 640, 360, true, true);
    pmProfile_FrameBegin();  // the back buffer, bound before the frame began, counts once
    pmProfile_CountProgram(4);
    pmProfile_BindTarget(7, 2048, 2048, false, false);
    pmProfile_CountDraw(&vertices, &indices, 0, 36, 0, 3);
    pmProfile_BindTarget(7, 2048, 2048, false, false);  // bound again without a switch: not counted
    pmProfile_CountDraw(&vertices, &indices, 0, 36, 0, 3, 2);
    pmProfile_BindTarget(1, 640, 360, true, true);
    pmProfile_CountDraw(&vertices, &indices, 0, 36, 0, 3);
    pmProfile_BindTarget(9, 320, 180, true, false);
    pmProfile_BindTarget(1, 640, 360, true, true);
    pmProfile_CountDraw(&vertices, &indices, 0, 36, 0, 3);
    pmProfile_FrameEnd();
    pmProfile_FramePresented();

    const pmProfileTarget* targets = nullptr;
    ASSERT_EQ(pmProfile_GetTargetList(&targets), 3u);
    const struct
    {
        uint32_t id, width, height;
        bool colour, backBuffer;
        uint32_t binds;
    } expectedTargets[] = {{1, 640, 360, true, true, 3}, {7, 2048, 2048, false, false, 1}, {9, 320, 180, true, false, 1}};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(targets[i].id, expectedTargets[i].id) << i;
        EXPECT_EQ(targets[i].width, expectedTargets[i].width) << i;
        EXPECT_EQ(targets[i].height, expectedTargets[i].height) << i;
        EXPECT_EQ(targets[i].colour, expectedTargets[i].colour) << i;
        EXPECT_EQ(targets[i].backBuffer, expectedTargets[i].backBuffer) << i;
        EXPECT_EQ(targets[i].binds, expectedTargets[i].binds) << i;
    }
    const pmProfileDraw* draws = nullptr;
    ASSERT_EQ(pmProfile_GetDrawList(&draws), 2u);
    EXPECT_EQ(draws[0].target, 1u);
    EXPECT_EQ(draws[0].draws, 2u);
    EXPECT_EQ(draws[0].instances, 3u);
    EXPECT_EQ(draws[1].target, 0u);
    EXPECT_EQ(draws[1].draws, 2u);
    // Without a device nothing is measured.
    EXPECT_EQ(draws[0].pixels, 0u);

    // The next frame lists only the target bound at its begin until it binds another.
    pmProfile_FrameBegin();
    ASSERT_EQ(pmProfile_GetTargetList(&targets), 1u);
    EXPECT_EQ(targets[0].id, 1u);
    EXPECT_EQ(targets[0].binds, 1u);
    pmProfile_FrameEnd();
    pmProfile_FramePresented();
}

// The draw list's text reads back as written.
TEST(PmProfileDrawList, TheTextReadsBackAsWritten)
{
    pmProfileDrawList list;
    list.coverage = true;
    list.targets = {{11, 640, 360, true, true, 4}, {3, 2048, 2048, false, false, 2}};
    list.draws = {{36, 3, true, 5, 2, 7, 24, 1, 5000000000ull}, {6, 4, false, 9, 1, 1, 6, 0, 0}};
    const std::string text = pmProfile_FormatDrawList(list);
    EXPECT_EQ(text.substr(text.find("coverage")), "coverage 1\n"
                                                  "target 0 11 640 360 colour 1 4\n"
                                                  "target 1 3 2048 2048 depth 0 2\n"
                                                  "draw 36 3 1 5 2 7 24 1 5000000000\n"
                                                  "draw 6 4 0 9 1 1 6 0 0\n");
    pmProfileDrawList read;
    std::string error;
    ASSERT_TRUE(pmProfile_ParseDrawList(text, &read, &error)) << error;
    EXPECT_TRUE(read.coverage);
    ASSERT_EQ(read.targets.size(), 2u);
    EXPECT_EQ(read.targets[1].id, 3u);
    EXPECT_FALSE(read.targets[1].colour);
    EXPECT_FALSE(read.targets[1].backBuffer);
    EXPECT_EQ(read.targets[1].binds, 2u);
    EXPECT_TRUE(read.targets[0].backBuffer);
    ASSERT_EQ(read.draws.size(), 2u);
    EXPECT_EQ(read.draws[0].pixels, 5000000000ull);
    EXPECT_EQ(read.draws[0].target, 1u);
    EXPECT_EQ(read.draws[0].vertices, 24u);
    EXPECT_EQ(read.draws[1].kind, 4);
    EXPECT_FALSE(read.draws[1].indexed);
    EXPECT_EQ(read.draws[1].program, 9u);
}

// A malformed line is refused with its number and what is wrong with it.
TEST(PmProfileDrawList, AMalformedLineIsRefusedWithItsNumber)
{
    const std::string good = "# header\ncoverage 1\ntarget 0 11 640 360 colour 1 4\n";
    const struct
    {
        std::string text;
        const char* error;
    } cases[] = {
        {"target 0 11 640 360 colour 1 4\n", "no coverage line"},
        {"coverage 2\n", "line 1: coverage is 0 or 1"},
        {"coverage 1\ncoverage 1\n", "line 2: the coverage line comes once"},
        {good + "target 2 3 64 64 depth 0 1\n", "line 4: the target's index is not the next one"},
        {good + "target 1 3 64 64 stencil 0 1\n", "line 4: a target is"},
        {good + "target 1 3 0 64 depth 0 1\n", "line 4: the target has no pixels"},
        {good + "target 1 3 64 64 depth 0\n", "line 4: a target is"},
        {good + "target 1 3 64 64 depth 0 1 9\n", "line 4: more fields"},
        {good + "draw 36 3 1 5 2 7 24 1 100\n", "line 4: the draw's target is not listed"},
        {good + "draw 36 6 1 5 2 7 24 0 100\n", "line 4: a draw is"},
        {good + "draw 36 3 1 5 2 7 24 0\n", "line 4: a draw is"},
        {good + "draw 36 3 1 5 2 -7 24 0 100\n", "line 4: a draw is"},
        {good + "draw 36 3 1 5 2 7x 24 0 100\n", "line 4: a draw is"},
        {good + "draw 4294967296 3 1 5 2 7 24 0 100\n", "line 4: a draw is"},
        {good + "draw 36 3 1 5 0 7 24 0 100\n", "line 4: the draw has no draws or instances"},
        {good + "draw 36 3 1 5 2 7 24 0 100\ntarget 1 3 64 64 depth 0 1\n", "line 5: a target after the draws"},
        {good + "36 3 1 5 2 7 24 0 100\n", "line 4: unknown record \"36\""},
    };
    for (const auto& c : cases)
    {
        pmProfileDrawList list;
        std::string error;
        EXPECT_FALSE(pmProfile_ParseDrawList(c.text, &list, &error)) << c.text;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave: " << error;
    }
}

// On the device each draw runs inside a samples-passed query: the frame's end adds each draw's
// covered pixels to its distinct draw, which names the target (a target's, the back buffer) it
// went into.
TEST(PmProfileGL, CoverageCountsEachDrawsPixelsInItsTarget)
{
    pmTestControl control(pmBackEnd_Headless, 64, 64);
    PM_SKIP_WITHOUT_GL(control.Get() != nullptr && pmGL_IsAvailable());
    // The left half of the view: two triangles from the vertex index.
    const char* vertexText = "#version 330 core\nvoid main() {\n"
                             "  const vec2 p[6] = vec2[6](vec2(-1, -1), vec2(0, -1), vec2(-1, 1), vec2(-1, 1), vec2(0, -1),"
                             " vec2(0, 1));\n  gl_Position = vec4(p[gl_VertexID], 0.5, 1.0);\n}\n";
    const char* fragmentText = "#version 330 core\nout vec4 o_colour;\nvoid main() { o_colour = vec4(1.0); }\n";
    const GLuint program = pmGL.CreateProgram();
    for (const auto& [kind, text] : {std::pair{PM_GL_VERTEX_SHADER, vertexText}, std::pair{PM_GL_FRAGMENT_SHADER, fragmentText}})
    {
        const GLuint shader = pmGL.CreateShader(kind);
        pmGL.ShaderSource(shader, 1, &text, nullptr);
        pmGL.CompileShader(shader);
        pmGL.AttachShader(program, shader);
    }
    pmGL.LinkProgram(program);
    GLint linked = 0;
    pmGL.GetProgramiv(program, PM_GL_LINK_STATUS, &linked);
    ASSERT_NE(linked, 0);
    GLuint vao = 0;
    pmGL.GenVertexArrays(1, &vao);
    const pmTargetParameters params = {16, 8, 1, {11, 11, 11, 11}, pmTextureFormat_None, 0, 0};
    pmTarget* target = pmTarget_Create(&params, nullptr);
    pmTexture* texture = pmTarget_CreateMatchingColorTexture("coverage", target, 0, 1);
    pmTarget_SetColorTexture(target, texture, 0);
    const int marker = 0;
    const auto draw = [&] {
        pmProfile_CountDraw(&marker, nullptr, 0, 6, 0, 3);
        pmGL.DrawArrays(PM_GL_TRIANGLES, 0, 6);
        pmProfile_CountDrawEnd();
    };

    pmProfile_SetCoverage(true);
    ASSERT_EQ(pmRenderControl_BeginRender(), 1);
    pmGL.Disable(PM_GL_DEPTH_TEST);
    pmGL.Disable(PM_GL_SCISSOR_TEST);
    pmGL.Disable(PM_GL_CULL_FACE);
    pmGL.UseProgram(program);
    pmGL.BindVertexArray(vao);
    const pmTargetClear clear = {128, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0};
    pmTarget_Begin(target, &clear);
    pmGL.UseProgram(program);
    draw();
    pmTarget_End(target);  // begun with no target current: the back buffer is bound again by hand
    pmRenderControl_BindBackBuffer();
    pmGL.Viewport(0, 0, 64, 64);
    draw();
    draw();
    pmGL.BindVertexArray(0);
    pmRenderControl_EndRender();
    pmRenderControl_Present();
    pmProfile_SetCoverage(false);

    const pmProfileDrawList list = pmProfile_GetDrawListCopy();
    ASSERT_EQ(list.targets.size(), 2u);
    EXPECT_TRUE(list.targets[0].backBuffer);
    EXPECT_EQ(list.targets[0].width, 64u);
    EXPECT_EQ(list.targets[0].binds, 2u);  // at the frame's begin, and again after the target
    EXPECT_FALSE(list.targets[1].backBuffer);
    EXPECT_EQ(list.targets[1].width, 16u);
    EXPECT_EQ(list.targets[1].height, 8u);
    EXPECT_TRUE(list.targets[1].colour);
    ASSERT_EQ(list.draws.size(), 2u);
    EXPECT_EQ(list.draws[0].target, 1u);
    EXPECT_EQ(list.draws[0].pixels, 8u * 8u);
    EXPECT_EQ(list.draws[1].target, 0u);
    EXPECT_EQ(list.draws[1].draws, 2u);
    EXPECT_EQ(list.draws[1].pixels, 2u * 32u * 64u);
    EXPECT_EQ(pmGL.GetError(), PM_GL_NO_ERROR);
    pmTarget_Destroy(target);
    pmTexture_Destroy(texture);
    pmGL.DeleteVertexArrays(1, &vao);
    pmGL.DeleteProgram(program);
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
