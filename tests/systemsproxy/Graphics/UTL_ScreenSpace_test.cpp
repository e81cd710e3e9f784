/*
 * Checks the conversions between world points, screen fractions, pixels and pick rays, mostly by
 * going one way and coming back. The functions under test take no viewport or device argument:
 * they work from the current device, its main viewport and the main camera, which the fixture sets
 * up and puts away again. SetCamera gives the camera and the viewport the same view, so both
 * routes to a projection can be compared. Small helpers read the camera's axes and build points
 * along a ray.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "GFX_RenderDevice.h"
#include "PM_RenderControl.h"
#include "PM_Viewport.h"
#include "SL_Camera.h"
#include "SL_CameraContext.h"
#include "TW_TestSupport.h"
#include "UTL_ScreenSpace.h"

namespace
{
// A device on the null back end with a 640x360 main viewport, and the main camera at
// a position of its own, turned about y, with the viewport following it.
class UtlScreenSpaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        twLogCapture quiet;  // no start-up shaders here
        // The back end is chosen before the device is created, so that no real graphics device is
        // needed.
        pmRenderControl_SetBackEnd(pmBackEnd_Null);
        m_manager = gfxRenderDeviceManager::CreateInstance();
        m_device = m_manager->CreateDevice();
        m_device->Initialise(nullptr, 640, 360, false, false);
        const float cameraSettings[4] = {0.7853982f, 16.0f / 9.0f, 1.0f, 8000.0f};
        // Camera 0 has to exist before SetCamera below fetches it; the field of view and aspect
        // ratio given here are replaced there.
        slCamera_CreateAll(1, cameraSettings);
        m_viewport = new gfxViewport("Default");
        m_device->SetMainViewport(m_viewport);
        m_viewport->Create();
        // The aspect ratio matches the 640x360 surface, and the turned, shifted camera keeps a
        // mixed-up axis or a forgotten translation from passing by luck.
        SetCamera(maVector3D(10.0f, 2.0f, -5.0f), 0.6f, 1.0f, 16.0f / 9.0f);
    }
    void TearDown() override
    {
        // Detached before it is deleted, so the device never holds a pointer to a destroyed
        // viewport.
        m_device->SetMainViewport(nullptr);
        delete m_viewport;
        m_manager->DestroyDevice();
        gfxRenderDeviceManager::DestroyInstance();
        // The back-end choice is global and is put back for the tests that follow.
        pmRenderControl_SetBackEnd(pmBackEnd_Auto);
        slCamera_DestroyAll();
    }

    // Writes one view to two places: the camera's own field of view and aspect ratio, and the
    // viewport's projection and matrix. They must stay equal, since the test without a device
    // expects the same screen positions from the camera alone.
    void SetCamera(const maVector3D& position, float yaw, float fov, float aspect, int32_t kind = 0)
    {
        maMatrix4x4 m = maMatrix4x4_Identity;
        // A turn about y with the axes in the rows: for a yaw of 0.6, row 0 is about (0.825, 0,
        // -0.565) and row 2 about (0.565, 0, 0.825). Row 3 takes the position.
        m.m[0][0] = std::cos(yaw);
        m.m[0][2] = -std::sin(yaw);
        m.m[2][0] = std::sin(yaw);
        m.m[2][2] = std::cos(yaw);
        maMatrix4x4_SetAxis(&m, 3, position, 1.0f);
        slCamera* camera = slCamera_Get(0);
        camera->SetFieldOfView(fov);
        camera->SetAspectRatio(aspect);
        maProjection projection;
        projection.kind = kind;
        maProjection_FromFieldOfView(&projection, maFieldOfView{fov, aspect, 0.5f, 1000.0f});
        if (kind == maProjectionKind_Orthographic)
        {
            // An orthographic view is bounded by a box and not by an angle, here 8 units wide and
            // high.
            projection.left = -4.0f;
            projection.right = 4.0f;
            projection.bottom = -4.0f;
            projection.top = 4.0f;
        }
        pmViewport_SetProjection(m_viewport->GetViewport(), projection);
        // The matrix must be set before BuildContext runs, or the camera would pick up the
        // previous one.
        pmViewport_SetCameraMatrix(m_viewport->GetViewport(), m);
        // The camera takes the viewport's matrix as it does before its manipulators run.
        slCameraContext context(slCameraContextForm_Matrix);
        camera->BuildContext(&context);
    }

    gfxRenderDeviceManager* m_manager = nullptr;
    gfxRenderDevice* m_device = nullptr;
    // Owned by the fixture; the device only points to it, which lets one test destroy the device
    // and attach the same viewport to a new one.
    gfxViewport* m_viewport = nullptr;
};

// The getter fills the local vector and returns a pointer, so the result is copied out before the
// local goes away.
maVector3D PositionOf(const slCamera* camera)
{
    maVector3D v;
    return *camera->GetPosition(&v);
}

maVector3D ForwardOf(const slCamera* camera)
{
    maVector3D v;
    return *camera->GetForwardAxis(&v);
}

// The distance counts in lengths of the direction, so it is in world units only for a unit vector.
// A negative one gives a point behind the origin.
maVector3D Along(const maVector3D& origin, const maVector3D& direction, float distance)
{
    return maVector3D(origin.x + direction.x * distance, origin.y + direction.y * distance,
                      origin.z + direction.z * distance);
}
}  // namespace

TEST_F(UtlScreenSpaceTest, PickRaysProjectBackToTheirPixel)
{
    // The centre, two opposite corners and two points off both axes, so a swapped or mirrored axis
    // shows up.
    const maVector2D pixels[] = {{320, 180}, {0, 0}, {639, 359}, {100, 300}, {600, 20}};
    for (const maVector2D& pixel : pixels)
    {
        maVector3D origin;
        maVector3D direction;
        utlScreenSpace_ScreenToWorldRay(pixel, &origin, &direction);
        EXPECT_NEAR(maVector3D::Length(direction), 1.0f, 1e-5f);
        // Distance 0 tests the ray's origin by itself; the farther points also test its direction,
        // since a small error in angle grows with distance.
        for (float distance : {0.0f, 3.0f, 250.0f})
        {
            maVector2D back;
            utlScreenSpace_WorldToPixels(Along(origin, direction, distance), &back);
            EXPECT_NEAR(back.x, pixel.x, 0.05f) << pixel.x << "," << pixel.y << " at " << distance;
            EXPECT_NEAR(back.y, pixel.y, 0.05f) << pixel.x << "," << pixel.y << " at " << distance;
        }
    }
}

TEST_F(UtlScreenSpaceTest, TheCentreRayRunsAlongTheCameraFromTheNearPlane)
{
    maVector3D origin;
    maVector3D direction;
    utlScreenSpace_ScreenToWorldRay(maVector2D(320, 180), &origin, &direction);
    const slCamera* camera = slCamera_Get(0);
    const maVector3D forward = ForwardOf(camera);
    // 0.5 is the near distance that SetCamera passes to the projection, and (320, 180) is the
    // middle of the 640x360 view.
    const maVector3D expected = Along(PositionOf(camera), forward, 0.5f);
    EXPECT_NEAR(origin.x, expected.x, 1e-5f);
    EXPECT_NEAR(origin.y, expected.y, 1e-5f);
    EXPECT_NEAR(origin.z, expected.z, 1e-5f);
    EXPECT_NEAR(direction.x, forward.x, 1e-6f);
    EXPECT_NEAR(direction.z, forward.z, 1e-6f);
}

TEST_F(UtlScreenSpaceTest, EdgesCountAsOnScreenAndPointsBehindDoNot)
{
    const slCamera* camera = slCamera_Get(0);
    maVector2D screen;
    // Straight ahead and straight behind both land on the centre.
    EXPECT_TRUE(utlScreenSpace_WorldToScreen(Along(PositionOf(camera), ForwardOf(camera), 20.0f), &screen));
    EXPECT_NEAR(screen.x, 0.5f, 1e-5f);
    // The point behind gets the same centre position as the one ahead, so only the return value
    // tells them apart.
    EXPECT_FALSE(utlScreenSpace_WorldToScreen(Along(PositionOf(camera), ForwardOf(camera), -20.0f), &screen));
    EXPECT_NEAR(screen.x, 0.5f, 1e-5f);
    EXPECT_NEAR(screen.y, 0.5f, 1e-5f);

    // A corner projects to exactly 0 and 1 through a matrix that maps it there.
    maMatrix4x4 flat = maMatrix4x4_Identity;
    const maVector3D ahead = Along(PositionOf(camera), ForwardOf(camera), 5.0f);
    // The translation cancels the point's own x and y and leaves -1 and 1, the top left corner.
    // Screen y runs downwards, so clip y = 1 becomes 0.
    maMatrix4x4_SetAxis(&flat, 3, maVector3D(-1.0f - ahead.x, 1.0f - ahead.y, 0.0f), 1.0f);
    EXPECT_TRUE(utlScreenSpace_Project(flat, ahead, &screen));
    EXPECT_EQ(screen.x, 0.0f);
    EXPECT_EQ(screen.y, 0.0f);
    maMatrix4x4_SetAxis(&flat, 3, maVector3D(1.0f - ahead.x, -1.0f - ahead.y, 0.0f), 1.0f);
    EXPECT_TRUE(utlScreenSpace_Project(flat, ahead, &screen));
    EXPECT_EQ(screen.x, 1.0f);
    EXPECT_EQ(screen.y, 1.0f);
    // Clip x = 1.01 becomes a screen x of 1.005, just past the edge that still counted above.
    maMatrix4x4_SetAxis(&flat, 3, maVector3D(1.01f - ahead.x, -1.0f - ahead.y, 0.0f), 1.0f);
    EXPECT_FALSE(utlScreenSpace_Project(flat, ahead, &screen));
}

TEST_F(UtlScreenSpaceTest, TheCameraMatrixFormAgreesWithTheCurrentTransform)
{
    const maVector3D point(14.0f, 3.0f, 7.0f);
    maVector2D a;
    maVector2D b;
    const bool onA = utlScreenSpace_WorldToScreen(point, &a);
    // Passing the main camera's own matrix has to give the same position and the same verdict as
    // the form that finds the transform itself.
    const bool onB = utlScreenSpace_WorldToScreenFromCamera(slCamera_Get(0)->GetCameraMatrix(), point, &b);
    EXPECT_EQ(onA, onB);
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
}

TEST_F(UtlScreenSpaceTest, OrthographicRaysAreParallelAndProjectBack)
{
    SetCamera(maVector3D(1.0f, 2.0f, 3.0f), -0.4f, 1.0f, 1.0f, maProjectionKind_Orthographic);
    maVector3D origin;
    maVector3D direction;
    maVector3D centreOrigin;
    maVector3D centreDirection;
    utlScreenSpace_ScreenToWorldRay(maVector2D(320, 180), &centreOrigin, &centreDirection);
    // An off-centre pixel: under perspective its direction would differ from the centre ray's,
    // while here only the origin may move.
    utlScreenSpace_ScreenToWorldRay(maVector2D(500, 40), &origin, &direction);
    EXPECT_NEAR(direction.x, centreDirection.x, 1e-6f);
    EXPECT_NEAR(direction.z, centreDirection.z, 1e-6f);
    maVector2D back;
    utlScreenSpace_WorldToPixels(Along(origin, direction, 10.0f), &back);
    EXPECT_NEAR(back.x, 500.0f, 0.05f);
    EXPECT_NEAR(back.y, 40.0f, 0.05f);
}

TEST_F(UtlScreenSpaceTest, AnUnknownProjectionCastsFromTheCamera)
{
    maProjection projection = pmViewport_GetProjectionParams(m_viewport->GetViewport());
    // Only the kind changes, to a value the ray code does not handle; the other projection values
    // stay as they were.
    projection.kind = 7;
    pmViewport_SetProjection(m_viewport->GetViewport(), projection);
    // Captures from here on, so the message found below comes from the ray call.
    twLogCapture log;
    maVector3D origin;
    maVector3D direction;
    utlScreenSpace_ScreenToWorldRay(maVector2D(10, 10), &origin, &direction);
    EXPECT_NE(log.Text().find("Unsupported projection type."), std::string::npos);
    const slCamera* camera = slCamera_Get(0);
    // The fallback starts at the camera itself and not on the near plane, and looks straight ahead
    // although the pixel is near a corner.
    EXPECT_NEAR(origin.x, PositionOf(camera).x, 1e-6f);
    EXPECT_NEAR(direction.z, ForwardOf(camera).z, 1e-6f);
}

TEST_F(UtlScreenSpaceTest, SizeDistanceAndViewConversionsAgree)
{
    // At the distance for the whole view, the size fills the view.
    const float distance = utlScreenSpace_DistanceForViewFraction(4.0f, 1.0f);
    EXPECT_NEAR(utlScreenSpace_FractionOfView(4.0f, distance), 1.0f, 1e-5f);
    // Half the size over the tangent of half the field of view: 2 / tan(0.5) is about 3.66 for the
    // fixture's field of view of 1.0.
    EXPECT_NEAR(distance, 2.0f / std::tan(0.5f), 1e-4f);
    const float forPixels = utlScreenSpace_DistanceForPixels(2.0f, 64.0f);
    // The two pixel functions are inverses, so the distance found for 64 pixels must give 64 back.
    EXPECT_NEAR(utlScreenSpace_PixelsAtDistance(2.0f, forPixels), 64.0f, 1e-3f);
    // Half of pi/2 has a tangent of 1, so a size of 2 exactly fills such a view at distance 1. The
    // three checks state this one relation from different sides.
    EXPECT_NEAR(utlScreenSpace_DistanceForAngle(2.0f, 3.14159265f / 2.0f, 1.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(utlScreenSpace_ViewFractionAtDistance(2.0f, 1.0f, 3.14159265f / 2.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(utlScreenSpace_AngleFraction(2.0f, 3.14159265f / 2.0f, 1.0f), 1.0f, 1e-6f);
}

// Headless runs and simulation tests have no device: the main camera's own field of view stands
// in for the viewport and puts points where the device would.
TEST_F(UtlScreenSpaceTest, WithoutADeviceTheMainCameraProjects)
{
    // The third point lies on the opposite side of the camera from the other two, so the verdict
    // is compared for both sides.
    const maVector3D points[] = {maVector3D(12.0f, 3.0f, 4.0f), maVector3D(16.0f, 0.0f, 2.0f),
                                 maVector3D(3.0f, 2.0f, -20.0f)};
    maVector2D withDevice[3];
    bool onScreen[3];
    // The reference results have to be taken while the device still exists.
    for (int i = 0; i < 3; ++i)
        onScreen[i] = utlScreenSpace_WorldToScreen(points[i], &withDevice[i]);
    // Detaches the viewport first, because it outlives this device and is used again below.
    m_device->SetMainViewport(nullptr);
    m_manager->DestroyDevice();
    ASSERT_EQ(gfxRenderDevice_Get(), nullptr);
    for (int i = 0; i < 3; ++i)
    {
        // Cleared for each point, so a result left over from the one before cannot pass.
        maVector2D screen(0.0f, 0.0f);
        EXPECT_EQ(utlScreenSpace_WorldToScreen(points[i], &screen), onScreen[i]) << i;
        EXPECT_NEAR(screen.x, withDevice[i].x, 1e-4f) << i;
        EXPECT_NEAR(screen.y, withDevice[i].y, 1e-4f) << i;
    }
    // TearDown detaches the viewport through the device and then destroys that device, so a new
    // one has to be in place when the test ends.
    m_device = m_manager->CreateDevice();
    m_device->Initialise(nullptr, 640, 360, false, false);
    m_device->SetMainViewport(m_viewport);
}
