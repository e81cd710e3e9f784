// Sorted render phases and the scene record: admission, draw order by mode, clearing,
// repeated rendering, the fatal second Init, frustum planes and one-shot callbacks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Debugging/CR_Debug.h"
#include "SL_Scene.h"
#include "TW_TestSupport.h"

namespace
{
// Appends to the vector behind user, so the vector's order is the order of the draws; user must
// point to a std::vector<int32_t>.
void RecordDraw(void* user, int32_t argument)
{
    static_cast<std::vector<int32_t>*>(user)->push_back(argument);
}

// A phase looking down +z from the origin: keys are the z of the points.
void LookDownZ(slSortedRenderPhase* phase)
{
    // With d at 0 and a unit normal, the distance to plane 4 is z itself: (1, -2, 20) gives 0 * 1
    // + 0 * -2 + 1 * 20 = 20. The other planes stay zero.
    maPlane planes[6] = {};
    planes[4].normal = maVector3D(0.0f, 0.0f, 1.0f);
    planes[4].d = 0.0f;
    phase->SetView(planes, maVector3D(0.0f, 0.0f, 0.0f));
}

// Keeps the format string unexpanded and ignores its arguments. It returns to the caller, so code
// after the fatal error still runs in the test.
void RecordFatal(const char* format, va_list, void* user)
{
    *static_cast<std::string*>(user) = format;
}

// Outlives a single test, so a test that reads it sets it to 0 first.
int s_sceneCallbackCount = 0;
// Pushes user into the vector user itself points to, so the caller must pass a std::vector<void*>.
void CountCallback(void* user)
{
    ++s_sceneCallbackCount;
    static_cast<std::vector<void*>*>(user)->push_back(user);
}
} // namespace

TEST(SlSortedRenderPhase, DrawOrderFollowsTheSortMode)
{
    struct Case
    {
        int32_t mode;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {slSortMode_None, {5, 20, 10}},
        {slSortMode_FarToNear, {20, 10, 5}},
        {slSortMode_NearToFar, {5, 10, 20}},
    };
    for (const Case& c : cases)
    {
        slSortedRenderPhase phase;
        phase.Init(8, c.mode);
        LookDownZ(&phase);
        std::vector<int32_t> drawn;
        // The push order is neither rising nor falling, so the three modes give three different
        // lists. x and y are off the axis to show that they do not enter the key.
        for (int32_t depth : {5, 20, 10})
            ASSERT_TRUE(phase.PushPoint(RecordDraw, &drawn, depth, maVector3D(1.0f, -2.0f, float(depth))));
        phase.Render();
        EXPECT_EQ(drawn, c.expected) << "mode " << c.mode;
    }
}

// The planes are all zero, so a key taken from them would be the same for the three points. The
// order 2, 3, 1 has to come from the distances 30, 50 and 100.
TEST(SlSortedRenderPhase, PushByDistanceKeysOnTheDistanceFromTheCamera)
{
    slSortedRenderPhase phase;
    phase.Init(4, slSortMode_NearToFar);
    maPlane planes[6] = {};
    phase.SetView(planes, maVector3D(100.0f, 0.0f, 0.0f));
    std::vector<int32_t> drawn;
    phase.PushPointByDistance(RecordDraw, &drawn, 1, maVector3D(0.0f, 0.0f, 0.0f));     // 100 away
    phase.PushPointByDistance(RecordDraw, &drawn, 2, maVector3D(100.0f, 30.0f, 0.0f));  // 30 away
    phase.PushPointByDistance(RecordDraw, &drawn, 3, maVector3D(100.0f, 0.0f, -50.0f)); // 50 away
    phase.Render();
    EXPECT_EQ(drawn, (std::vector<int32_t>{2, 3, 1}));
}

TEST(SlSortedRenderPhase, CapacityAndNaNAreRefusedWithTheirWarnings)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    slSortedRenderPhase phase;
    phase.Init(2, slSortMode_None);
    std::vector<int32_t> drawn;
    {
        twLogCapture log;
        // NaN is tried in one component at a time, so a check that looked at x alone would fail
        // here.
        for (const maVector3D& bad : {maVector3D(nan, 0, 0), maVector3D(0, nan, 0), maVector3D(0, 0, nan)})
            EXPECT_FALSE(phase.PushPoint(RecordDraw, &drawn, 0, bad));
        EXPECT_NE(log.Text().find("Rejecting NaN object in slSortedRenderPhase::Push"), std::string::npos);
        EXPECT_EQ(phase.GetCount(), 0u);
    }
    // A refused point takes no room: after three refusals both places of the capacity of 2 are
    // still free.
    EXPECT_TRUE(phase.PushPoint(RecordDraw, &drawn, 1, maVector3D(0, 0, 1)));
    EXPECT_TRUE(phase.PushPoint(RecordDraw, &drawn, 2, maVector3D(0, 0, 2)));
    {
        // Full: the limit is reported first, even for a NaN point.
        twLogCapture log;
        EXPECT_FALSE(phase.PushPoint(RecordDraw, &drawn, 3, maVector3D(0, 0, 3)));
        EXPECT_FALSE(phase.PushPointByDistance(RecordDraw, &drawn, 4, maVector3D(nan, 0, 0)));
        EXPECT_NE(log.Text().find("have reached limit (2)"), std::string::npos);
        EXPECT_EQ(log.Text().find("Rejecting NaN"), std::string::npos);
    }
    // Clear makes room again and drops points 1 and 2, so the draw below gives 5 alone.
    phase.Clear();
    EXPECT_TRUE(phase.PushPoint(RecordDraw, &drawn, 5, maVector3D(0, 0, 5)));
    phase.Render();
    EXPECT_EQ(drawn, (std::vector<int32_t>{5}));
}

// Render leaves the entries in place, so emptying the phase between frames is up to the caller.
// Each of the two renders draws the farther point first, giving 2, 1, 2, 1.
TEST(SlSortedRenderPhase, RenderingTwiceWithoutClearDrawsTwice)
{
    slSortedRenderPhase phase;
    phase.Init(4, slSortMode_FarToNear);
    LookDownZ(&phase);
    std::vector<int32_t> drawn;
    phase.PushPoint(RecordDraw, &drawn, 1, maVector3D(0, 0, 1));
    phase.PushPoint(RecordDraw, &drawn, 2, maVector3D(0, 0, 2));
    phase.Render();
    phase.Render();
    EXPECT_EQ(drawn, (std::vector<int32_t>{2, 1, 2, 1}));
    phase.Clear();
    phase.Render();
    // Nothing was added by the render after Clear: the four draws are those from before it.
    EXPECT_EQ(drawn.size(), 4u);
}

TEST(SlSortedRenderPhase, ASecondInitIsFatal)
{
    std::string fatal;
    crDebug_SetFatalErrorHandler(RecordFatal, &fatal);
    slSortedRenderPhase phase;
    phase.Init(2, slSortMode_None);
    EXPECT_TRUE(fatal.empty());
    phase.Init(4, slSortMode_NearToFar);
    // The handler is taken off before the checks, because it holds the address of a local string
    // that ends with this test.
    crDebug_SetFatalErrorHandler(nullptr, nullptr);
    EXPECT_EQ(fatal, "slSortedRenderPhase::Init() called twice on the one object!!!");
    // The refused Init changes nothing: the capacity is still the 2 of the first call, not 4.
    EXPECT_EQ(phase.GetCapacity(), 2u);
}

TEST(SlScene, RunCallbacksRunsWhatWasPendingOnce)
{
    slScene scene(0, 2);
    std::vector<void*> calls;
    s_sceneCallbackCount = 0;
    scene.RunCallbacks();
    EXPECT_EQ(s_sceneCallbackCount, 0);
    EXPECT_EQ(scene.GetPendingCallbackCount(), 0u);
    // The same function and user added twice count as two entries; duplicates are not merged.
    scene.AddCallback(CountCallback, &calls);
    scene.AddCallback(CountCallback, &calls);
    scene.RunCallbacks();
    EXPECT_EQ(s_sceneCallbackCount, 2);
    EXPECT_EQ(scene.GetPendingCallbackCount(), 0u);
    // The list was emptied by the run before, so a second run calls nothing and the count stays at
    // 2.
    scene.RunCallbacks();
    EXPECT_EQ(s_sceneCallbackCount, 2);
}

TEST(SlScene, SetViewDerivesPlanesKeepsThePreviousOnesAndFeedsThePhases)
{
    slScene scene(0, 2);
    scene.InitPhase(0, 16, slSortMode_None);
    scene.InitPhase(1, 16, slSortMode_FarToNear);
    maProjection projection;
    projection.kind = maProjectionKind_Perspective;
    maProjection_FromFieldOfView(&projection, maFieldOfView{1.0f, 1.5f, 1.0f, 1000.0f});

    maMatrix4x4 first = maMatrix4x4_Identity;
    maMatrix4x4_SetAxis(&first, 3, maVector3D(10.0f, 20.0f, 30.0f), 1.0f);
    scene.SetView(first, projection, 0.5f);
    EXPECT_EQ(scene.GetViewValue(), 0.5f);
    EXPECT_EQ(scene.GetCameraPosition().y, 20.0f);
    // A copy is taken now, because after the second SetView the scene's current planes are those
    // of the new view.
    maPlane firstPlanes[6];
    std::memcpy(firstPlanes, scene.GetFrustumPlanes(), sizeof(firstPlanes));

    // Turned half round, somewhere else.
    maMatrix4x4 second = maMatrix4x4_Identity;
    // Negating both the x and z axes is a half turn about y, which keeps the matrix a rotation;
    // negating one alone would mirror it. Forward becomes world -z.
    second.m[0][0] = -1.0f;
    second.m[2][2] = -1.0f;
    maMatrix4x4_SetAxis(&second, 3, maVector3D(-5.0f, 0.0f, 2.0f), 1.0f);
    scene.SetView(second, projection, 1.0f);
    EXPECT_EQ(scene.GetPreviousCameraPosition().x, 10.0f);
    // Compared byte for byte: the previous planes must be the old ones kept as they were, not
    // values worked out again with rounding.
    EXPECT_EQ(std::memcmp(scene.GetPreviousFrustumPlanes(), firstPlanes, sizeof(firstPlanes)), 0);
    for (int i = 0; i < 6; ++i)
    {
        const maPlane& plane = scene.GetFrustumPlanes()[i];
        const maPlane& shrunk = scene.GetShrunkFrustumPlanes()[i];
        EXPECT_EQ(shrunk.normal.x, plane.normal.x) << i;
        EXPECT_EQ(shrunk.normal.y, plane.normal.y) << i;
        EXPECT_EQ(shrunk.normal.z, plane.normal.z) << i;
        // Same normals with d less by 50, so each plane moves 50 inwards: a point 30 inside the
        // full plane is at -20 from the shrunk one.
        EXPECT_EQ(shrunk.d, plane.d - 50.0f) << i;
    }
    // The near plane faces along the camera's forward axis from 1 in front of it.
    const maPlane& nearPlane = scene.GetFrustumPlanes()[maFrustumPlane_Near];
    // The camera is at z = 2 and looks along -z, so the near plane lies at z = 1 with d = 1. The
    // point at z = 1 gives -1 + 1 = 0, and the one at z = 50 gives -49.
    EXPECT_NEAR(nearPlane.normal.z, -1.0f, 1e-5f);
    EXPECT_NEAR(maPlane_DistanceToPoint(maVector3D(-5.0f, 0.0f, 1.0f), nearPlane), 0.0f, 1e-3f);
    // Points in front of and behind the camera are inside and outside every plane set.
    maVector3D ahead(-5.0f, 0.0f, -100.0f);
    for (int i = 0; i < 6; ++i)
        EXPECT_GT(maPlane_DistanceToPoint(ahead, scene.GetFrustumPlanes()[i]), 0.0f) << i;
    EXPECT_LT(maPlane_DistanceToPoint(maVector3D(-5.0f, 0.0f, 50.0f), nearPlane), 0.0f);

    // Phase keys are depths in front of the new camera.
    std::vector<int32_t> drawn;
    // From the camera at z = 2 these points lie 12 and 502 ahead, so far-to-near draws 2 before 1.
    // Phase 1 is rendered before phase 0, which puts 3 last.
    scene.GetPhase(1)->PushPoint(RecordDraw, &drawn, 1, maVector3D(-5.0f, 0.0f, -10.0f));
    scene.GetPhase(1)->PushPoint(RecordDraw, &drawn, 2, maVector3D(-5.0f, 0.0f, -500.0f));
    scene.GetPhase(0)->PushPoint(RecordDraw, &drawn, 3, maVector3D(0.0f, 0.0f, 0.0f));
    scene.RenderPhase(1);
    scene.RenderPhase(0);
    EXPECT_EQ(drawn, (std::vector<int32_t>{2, 1, 3}));
    // ClearPhase empties the one phase named and leaves the two points of phase 1; ClearPhases
    // then empties that one too.
    scene.ClearPhase(0);
    EXPECT_EQ(scene.GetPhase(0)->GetCount(), 0u);
    EXPECT_EQ(scene.GetPhase(1)->GetCount(), 2u);
    scene.ClearPhases();
    EXPECT_EQ(scene.GetPhase(1)->GetCount(), 0u);
}
