// Engine cameras: the camera table, projection pushes only on change, stream installation, and
// one frame of update through a manipulator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Maths/MA_Projection.h"
#include "PM_Viewport.h"
#include "SL_Camera.h"
#include "SL_CameraContext.h"

namespace
{
// Records its calls in a shared log and moves the camera 5 along x.
class RecordingManipulator : public slCameraUpdateManipulator
{
public:
    RecordingManipulator(std::vector<std::string>* log, std::string name) : m_log(log), m_name(std::move(name)) {}
    void Activate() override { m_log->push_back(m_name + ".Activate"); }
    void Deactivate() override { m_log->push_back(m_name + ".Deactivate"); }
    // Reads the context as a matrix and writes it back without switching the form, so it works
    // whatever form the caller uses. The target distance of 12 is a marker that the test can look
    // for in the camera afterwards.
    void Update(slCamera*, float frameTime, slCameraContext* context) override
    {
        m_log->push_back(m_name + ".Update");
        lastFrameTime = frameTime;
        slCameraFrame frame;
        context->GetMatrix(&frame);
        frame.matrix.m[3][0] += 5.0f;
        frame.targetDistance = 12.0f;
        context->SetMatrix(frame, false);
    }
    float lastFrameTime = 0.0f;

private:
    std::vector<std::string>* m_log;
    std::string m_name;
};

class SlCameraTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order is field of view, aspect ratio, near plane and far plane, as the table test's
        // getters confirm.
        const float settings[4] = {0.7853982f, 1.5f, 1.0f, 8000.0f};
        slCamera_CreateAll(2, settings);
        m_viewport = pmViewport_Create();
        m_camera = slCamera_Get(0);
        // Camera 1 is left without a viewport on purpose; the test of skipped cameras relies on
        // it.
        m_camera->SetViewport(m_viewport);
    }
    void TearDown() override
    {
        // The cameras go first because camera 0 still points to the viewport.
        slCamera_DestroyAll();
        pmViewport_Destroy(m_viewport);
    }
    // The viewport's count keeps running, so tests take a starting value and compare differences.
    int32_t Pushes() const { return pmViewport_GetProjectionChangeCount(m_viewport); }

    std::vector<std::string> m_log;
    pmViewport* m_viewport = nullptr;
    slCamera* m_camera = nullptr;
};
} // namespace

TEST(SlCameraTable, CountIsZeroBeforeCreationAndAfterDestruction)
{
    // Holds only while no earlier test in the process leaves cameras behind, so whoever creates
    // the table must also destroy it.
    EXPECT_EQ(slCamera_GetCount(), 0);
    const float settings[4] = {0.5f, 2.0f, 3.0f, 400.0f};
    slCamera_CreateAll(3, settings);
    ASSERT_EQ(slCamera_GetCount(), 3);
    for (int32_t i = 0; i < 3; ++i)
    {
        const slCamera* camera = slCamera_Get(i);
        EXPECT_EQ(camera->GetIndex(), i);
        EXPECT_EQ(camera->GetFieldOfView(), 0.5f);
        EXPECT_EQ(camera->GetAspectRatio(), 2.0f);
        EXPECT_EQ(camera->GetNearPlane(), 3.0f);
        EXPECT_EQ(camera->GetFarPlane(), 400.0f);
        EXPECT_EQ(camera->GetViewport(), nullptr);
        EXPECT_EQ(camera->GetManipulatorStream(), nullptr);
        // The four settings do not include a target distance, so it starts at 1.
        EXPECT_EQ(camera->GetTargetDistance(), 1.0f);
    }
    slCamera_SetAspectRatioAll(1.25f);
    EXPECT_EQ(slCamera_Get(2)->GetAspectRatio(), 1.25f);
    slCamera_DestroyAll();
    EXPECT_EQ(slCamera_GetCount(), 0);
}

TEST(SlCameraTable, ADefaultCameraHasTheDocumentedValues)
{
    const slCamera camera;
    EXPECT_EQ(camera.GetFieldOfView(), 1.5707964f);
    EXPECT_FLOAT_EQ(camera.GetFieldOfViewDegrees(), 90.0f);
    EXPECT_EQ(camera.GetAspectRatio(), 1.7777778f);
    EXPECT_EQ(camera.GetNearPlane(), 0.001f);
    EXPECT_EQ(camera.GetFarPlane(), 1000.0f);
    // A new camera starts with its perspective marked, so its first update pushes a projection
    // even if no setter was called.
    EXPECT_TRUE(camera.IsPerspectiveDirty());
    EXPECT_FALSE(camera.IsOrthographicDirty());
    EXPECT_TRUE(camera.IsActive());
    // Half the size over the tangent of half the angle: 1 / tan(45 degrees) = 1.
    EXPECT_FLOAT_EQ(slCamera_DistanceForProjectedSize(2.0f, 1.5707964f, 1.0f), 1.0f);
}

TEST_F(SlCameraTest, ProjectionIsPushedAtTheFirstUpdateAndThenOnlyOnChange)
{
    RecordingManipulator manipulator(&m_log, "m");
    m_camera->SetManipulatorStream(&manipulator);
    // Taken after the viewport and the stream are installed, so pushes caused by the set-up are
    // not counted.
    const int32_t before = Pushes();
    m_camera->Update(0.25f);
    EXPECT_EQ(Pushes(), before + 1);
    const maProjection& pushed = pmViewport_GetProjectionParams(m_viewport);
    EXPECT_EQ(pushed.kind, maProjectionKind_Perspective);
    EXPECT_EQ(pushed.near, 1.0f);
    EXPECT_EQ(pushed.far, 8000.0f);
    // The top is tan(0.3927), about 0.4142, and the right is 1.5 times that, about 0.6213.
    EXPECT_NEAR(pushed.top, std::tan(0.7853982f * 0.5f), 1e-6f);
    EXPECT_NEAR(pushed.right, 1.5f * std::tan(0.7853982f * 0.5f), 1e-6f);

    m_camera->Update(0.25f);
    EXPECT_EQ(Pushes(), before + 1);

    // Changes within the float epsilon count as none; anything beyond pushes once.
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*set)(slCamera*, float);
        float value;
        bool pushes;
    };
    // The cases build on each other, so their order matters. Floats near 1.5 are 1.19e-7 apart:
    // the aspect goes to 1.5 plus one step, then plus two, then plus four. The second move stays
    // within epsilon only because the first value was stored although it pushed nothing. The third
    // moves two steps and pushes.
    const Case cases[] = {
        {"equal field of view", [](slCamera* c, float v) { c->SetFieldOfView(v); }, 0.7853982f, false},
        {"aspect within epsilon", [](slCamera* c, float v) { c->SetAspectRatio(v); }, 1.5f + 1.0e-7f, false},
        {"aspect one step on", [](slCamera* c, float v) { c->SetAspectRatio(v); }, 1.5f + 2.5e-7f, false},
        {"aspect beyond epsilon", [](slCamera* c, float v) { c->SetAspectRatio(v); }, 1.5f + 5.0e-7f, true},
        {"new field of view", [](slCamera* c, float v) { c->SetFieldOfView(v); }, 1.0f, true},
        {"new near plane", [](slCamera* c, float v) { c->SetNearPlane(v); }, 2.0f, true},
        {"equal far plane", [](slCamera* c, float v) { c->SetFarPlane(v); }, 8000.0f, false},
        {"new far plane", [](slCamera* c, float v) { c->SetFarPlane(v); }, 9000.0f, true},
    };
    for (const Case& c : cases)
    {
        const int32_t start = Pushes();
        c.set(m_camera, c.value);
        m_camera->Update(0.25f);
        EXPECT_EQ(Pushes(), start + (c.pushes ? 1 : 0)) << c.what;
    }
    EXPECT_EQ(pmViewport_GetProjectionParams(m_viewport).far, 9000.0f);
}

TEST_F(SlCameraTest, PlaneSettersMarkBothProjectionsAndTheFieldOfViewOnlyPerspective)
{
    // Kind 0 is the perspective projection and kind 1 the orthographic one. Each call clears the
    // mark of its own kind, so both are needed for a clean start.
    m_camera->ForceProjection(0);
    m_camera->ApplyProjection(1);
    ASSERT_FALSE(m_camera->IsPerspectiveDirty());
    ASSERT_FALSE(m_camera->IsOrthographicDirty());
    m_camera->SetNearPlane(5.0f);
    EXPECT_TRUE(m_camera->IsPerspectiveDirty());
    EXPECT_TRUE(m_camera->IsOrthographicDirty());
    m_camera->ForceProjection(0);
    m_camera->ApplyProjection(1);
    EXPECT_TRUE(m_camera->SetFarPlane(10.0f));
    // The setter returns whether the value changed. A repeated value returns false but must not
    // clear the mark that the first call left.
    EXPECT_FALSE(m_camera->SetFarPlane(10.0f));
    EXPECT_TRUE(m_camera->IsOrthographicDirty());
    m_camera->ApplyProjection(1);
    m_camera->ApplyProjection(0);
    // The orthographic volume does not depend on the field of view, so only the perspective mark
    // may appear.
    m_camera->SetFieldOfView(0.3f);
    EXPECT_TRUE(m_camera->IsPerspectiveDirty());
    EXPECT_FALSE(m_camera->IsOrthographicDirty());
}

TEST_F(SlCameraTest, OrthographicExtentsPushTheOrthographicVolume)
{
    m_camera->SetOrthographicExtents(4.0f, 3.0f);
    const int32_t before = Pushes();
    m_camera->ApplyProjection(1);
    const maProjection& p = pmViewport_GetProjectionParams(m_viewport);
    EXPECT_EQ(p.kind, maProjectionKind_Orthographic);
    // The extents are half sizes: 4 and 3 give a volume 8 wide and 6 high, centred on the axis.
    EXPECT_EQ(p.left, -4.0f);
    EXPECT_EQ(p.right, 4.0f);
    EXPECT_EQ(p.bottom, -3.0f);
    EXPECT_EQ(p.top, 3.0f);
    EXPECT_EQ(p.near, 1.0f);
    // Equal extents still mark the volume; RefreshProjection follows the viewport's kind.
    m_camera->SetOrthographicExtents(4.0f, 3.0f);
    m_camera->RefreshProjection();
    // One push comes from ApplyProjection and one from RefreshProjection. The viewport holds an
    // orthographic projection by now, so the refresh picks that kind.
    EXPECT_EQ(Pushes(), before + 2);
    m_camera->RefreshProjection();
    // The refresh before cleared the mark, so a second one has nothing to push.
    EXPECT_EQ(Pushes(), before + 2);
}

TEST_F(SlCameraTest, InstallingTheInstalledStreamDeactivatesThenActivatesIt)
{
    RecordingManipulator a(&m_log, "a");
    RecordingManipulator b(&m_log, "b");
    m_camera->SetManipulatorStream(&a);
    // Installing the same stream is not skipped: it gets a Deactivate and then a new Activate, so
    // a manipulator that resets itself on activation starts afresh.
    m_camera->SetManipulatorStream(&a);
    m_camera->SetManipulatorStream(&b);
    // Null removes the stream: b is deactivated and nothing is activated in its place.
    m_camera->SetManipulatorStream(nullptr);
    const std::vector<std::string> expected = {"a.Activate", "a.Deactivate", "a.Activate",
                                               "a.Deactivate", "b.Activate", "b.Deactivate"};
    EXPECT_EQ(m_log, expected);
    EXPECT_EQ(m_camera->GetManipulatorStream(), nullptr);
}

TEST_F(SlCameraTest, UpdateRunsTheStreamOnTheViewportMatrixAndPushesTheResult)
{
    maMatrix4x4 start = maMatrix4x4_Identity;
    maMatrix4x4_SetAxis(&start, 3, maVector3D(1.0f, 2.0f, 3.0f), 1.0f);
    // The start is placed in the viewport, not in the camera, because Update takes its starting
    // matrix from there.
    pmViewport_SetCameraMatrix(m_viewport, start);
    RecordingManipulator manipulator(&m_log, "m");
    m_camera->SetManipulatorStream(&manipulator);
    m_camera->Update(0.5f);
    EXPECT_EQ(manipulator.lastFrameTime, 0.5f);
    maVector3D position;
    m_camera->GetPosition(&position);
    // The viewport's x of 1 plus the manipulator's 5. Starting from the origin would give 5 and z
    // = 0.
    EXPECT_EQ(position.x, 6.0f);
    EXPECT_EQ(position.z, 3.0f);
    // The moved matrix is written back to the viewport, which makes it the start of the next
    // frame.
    EXPECT_EQ(pmViewport_GetCameraMatrix(m_viewport).m[3][0], 6.0f);
    EXPECT_EQ(m_camera->GetTargetDistance(), 12.0f);
    maVector3D forward, up, right;
    m_camera->GetForwardAxis(&forward);
    m_camera->GetUpAxis(&up);
    m_camera->GetRightAxis(&right);
    EXPECT_EQ(forward.z, 1.0f);
    EXPECT_EQ(up.y, 1.0f);
    EXPECT_EQ(right.x, 1.0f);
}

TEST_F(SlCameraTest, CamerasWithoutViewportStreamOrActivityAreSkipped)
{
    RecordingManipulator manipulator(&m_log, "m");
    m_camera->SetManipulatorStream(&manipulator);
    slCamera_Get(1)->SetManipulatorStream(&manipulator);  // no viewport
    // Drops the two Activate entries, so the log shows nothing but what UpdateAll causes.
    m_log.clear();
    m_camera->SetActive(false);
    slCamera_UpdateAll(0.1f);
    // Camera 0 has a viewport but is inactive, and camera 1 is active but has no viewport. Either
    // reason alone must keep the manipulator from running.
    EXPECT_TRUE(m_log.empty());
    m_camera->SetActive(true);
    slCamera_UpdateAll(0.1f);
    // A single entry: camera 0 runs again while camera 1, which shares the manipulator, is still
    // skipped.
    EXPECT_EQ(m_log, std::vector<std::string>{"m.Update"});
    slCamera_Get(1)->SetManipulatorStream(nullptr);
}
