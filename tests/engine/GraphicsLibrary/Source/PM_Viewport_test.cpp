// Viewports, their visibility volumes and clears; the viewport stack's change ids; the
// matrix stack's levels; the cached transforms and the pixel conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "PM_NullDevice.h"
#include "PM_TestSupport.h"
#include "PM_Viewport.h"

namespace
{
// The half extents make a window symmetric about the view axis. With halfWidth 1, near 1 and far
// 100, the volume test finds the frustum reaching x = 100 at the far plane.
maProjection Perspective(float halfWidth, float halfHeight, float near, float far)
{
    return maProjection{maProjectionKind_Perspective, -halfWidth, halfWidth, -halfHeight, halfHeight, near, far};
}

// Compares element by element with an absolute tolerance. A difference equal to the tolerance
// still passes, so 0.0f asks for exactly equal elements.
bool SameMatrix(const maMatrix4x4& a, const maMatrix4x4& b, float tolerance = 1e-5f)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(a.m[r][c] - b.m[r][c]) > tolerance)
                return false;
    return true;
}

// A camera at `eye` looking along +z (view x is world -x: camera matrices are right-handed).
maMatrix4x4 CameraAt(float x, float y, float z)
{
    maMatrix4x4 camera = maMatrix4x4_Identity;
    camera.m[0][0] = -1.0f;
    // The eye position goes into m[3][0] to m[3][2]. The view matrix is the inverse of this one,
    // so with the eye at z = -10 the world origin has view z = 10.
    camera.m[3][0] = x;
    camera.m[3][1] = y;
    camera.m[3][2] = z;
    return camera;
}
}  // namespace

TEST(PmViewport, ClearFlagsNameWhatIsCleared)
{
    // The rows fix the meaning of the bits: 0x80 asks for everything, 0x08 or 0x40 for colour,
    // 0x06 for depth and stencil, and 0x01 for nothing. Bits combine, so 0x0E (0x08 with 0x06)
    // also gives all three. Without a stencil buffer the stencil request is dropped and the rest
    // stays.
    const struct
    {
        uint32_t flags;
        bool hasStencil;
        bool colour, depth, stencil;
    } cases[] = {{0x80, true, true, true, true},   {0x08, true, true, false, false}, {0x40, true, true, false, false},
                 {0x06, true, false, true, true},  {0x06, false, false, true, false}, {0x01, true, false, false, false},
                 {0x80, false, true, true, false}, {0x0E, true, true, true, true}};
    for (const auto& c : cases)
    {
        const pmClearMask mask = pmViewport_ClearFlagsToMask(c.flags, true, c.hasStencil);
        EXPECT_EQ(mask.colour, c.colour) << std::hex << c.flags;
        EXPECT_EQ(mask.depth, c.depth) << std::hex << c.flags;
        EXPECT_EQ(mask.stencil, c.stencil) << std::hex << c.flags;
    }
    // 0x86 asks for colour, depth and stencil, but the second argument is now false. That removes
    // the stencil clear along with the depth clear, even though the third argument is still true.
    const pmClearMask none = pmViewport_ClearFlagsToMask(0x86, false, true);
    EXPECT_TRUE(none.colour);
    EXPECT_FALSE(none.depth);
    EXPECT_FALSE(none.stencil);
}

TEST(PmViewport, ANewViewportClearsTheDefaultTargetToTransparentBlack)
{
    pmNullDevice_Reset();
    // Declared before the viewport is made, so its destructor runs at the end of the scope, after
    // the viewport and the matrix stack have been released.
    pmTestControl control(pmBackEnd_Null, 320, 200);
    pmMatrixStack_Startup(32);
    pmViewport* viewport = pmViewport_Create();
    ASSERT_NE(viewport, nullptr);
    EXPECT_TRUE(SameMatrix(pmViewport_GetCameraMatrix(viewport), maMatrix4x4_Identity));
    EXPECT_TRUE(SameMatrix(pmViewport_GetViewMatrix(viewport), maMatrix4x4_Identity));
    EXPECT_TRUE(SameMatrix(pmViewport_GetProjectionMatrix(viewport), maMatrix4x4_Identity));
    ASSERT_EQ(pmRenderControl_BeginRender(), 1);
    // Emptied after the frame has begun, so the counts below cover just the two viewport passes.
    pmNullDevice_ClearLog();
    pmViewport_BeginRender(viewport, pmClear_All, 1.0f, 0);
    EXPECT_EQ(pmViewportStack_GetTop(), viewport);
    pmViewport_EndRender(viewport);
    // A second pass in the same frame, with a flag that selects no buffer. It still sets the
    // viewport rectangle, which is why SetViewport is expected twice but the full clear once.
    pmViewport_BeginRender(viewport, 0x01, 1.0f, 0);
    pmViewport_EndRender(viewport);
    pmRenderControl_EndRender();
    EXPECT_EQ(pmNullDevice_CountOf("SetViewport 0 0 320 200"), 2);
    // The numbers logged after the buffer names are the viewport's clear colour, then the depth 1
    // and stencil 0 handed to pmViewport_BeginRender.
    EXPECT_EQ(pmNullDevice_CountOf("Clear colour depth stencil 0x00000000 1 0"), 1) << pmNullDevice_GetLog();
    // Flag 0x01 clears nothing.
    EXPECT_EQ(pmNullDevice_CountOf("Clear 0x00000000"), 1);
    // Each pmViewport_EndRender takes its viewport off the stack again, so nothing is left on top
    // after two balanced passes.
    EXPECT_EQ(pmViewportStack_GetTop(), nullptr);
    pmViewport_Destroy(viewport);
    pmMatrixStack_Shutdown();
}

TEST(PmViewport, ProjectionsMirrorViewXAndMatricesAreStoredAsGiven)
{
    pmViewport* viewport = pmViewport_Create();
    const maProjection ortho = {maProjectionKind_Orthographic, -4.0f, 4.0f, -3.0f, 3.0f, 1.0f, 100.0f};
    pmViewport_SetProjection(viewport, ortho);
    maMatrix4x4 plain;
    // The reference matrix comes straight from the maths library, without the mirroring that the
    // viewport adds.
    maProjection_ToMatrix(&plain, ortho);
    const maMatrix4x4& mirrored = pmViewport_GetProjectionMatrix(viewport);
    // Mirroring view x negates row 0 and leaves rows 1 to 3 alone. This equals negating a point's
    // x before it is projected.
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_EQ(mirrored.m[0][c], -plain.m[0][c]) << c;
        for (int r = 1; r < 4; ++r)
            EXPECT_EQ(mirrored.m[r][c], plain.m[r][c]) << r << c;
    }
    // Only the matrix is mirrored. The stored parameters keep their signs, so right reads back as
    // 4 and not -4.
    EXPECT_EQ(pmViewport_GetProjectionParams(viewport).right, 4.0f);
    const int32_t count = pmViewport_GetProjectionChangeCount(viewport);
    maMatrix4x4 given = plain;
    given.m[2][3] = 0.5f;
    // A matrix set directly is not mirrored: the zero tolerance below requires it back unchanged.
    // The call must also raise the change count by one and refresh the inverse.
    pmViewport_SetProjectionMatrix(viewport, given);
    EXPECT_TRUE(SameMatrix(pmViewport_GetProjectionMatrix(viewport), given, 0.0f));
    EXPECT_EQ(pmViewport_GetProjectionChangeCount(viewport), count + 1);
    maMatrix4x4 product;
    maMatrix4x4_Multiply(&product, pmViewport_GetInverseProjectionMatrix(viewport), given);
    EXPECT_TRUE(SameMatrix(product, maMatrix4x4_Identity));
    pmViewport_Destroy(viewport);
}

TEST(PmViewport, TheVisibilityVolumeFollowsTheCameraAndCountsTouchingSpheres)
{
    pmViewport* viewport = pmViewport_Create();
    pmViewport_SetProjection(viewport, Perspective(1.0f, 1.0f, 1.0f, 100.0f));
    pmVisibilityVolume* volume = pmViewport_GetVisibilityVolume(viewport);
    ASSERT_NE(volume, nullptr);
    // The getter has already rebuilt the volume for the new projection, so the dirty mark is clear
    // when it returns.
    EXPECT_EQ(volume->dirty, 0u);
    EXPECT_TRUE(pmVisibilityVolume_TestSphere(volume, maBoundingSphere{maVector3D(0, 0, 10), 1.0f}));
    EXPECT_FALSE(pmVisibilityVolume_TestSphere(volume, maBoundingSphere{maVector3D(0, 0, -10), 1.0f}));
    // The near plane lies at z = 1 facing +z: a sphere at z = 0.5 with radius 0.5 touches it.
    EXPECT_TRUE(pmVisibilityVolume_TestSphere(volume, maBoundingSphere{maVector3D(0, 0, 0.5f), 0.5f}));
    // The sphere now reaches only z = 0.5 + 0.49 = 0.99, short of the near plane at z = 1, so it
    // counts as outside.
    EXPECT_FALSE(pmVisibilityVolume_TestSphere(volume, maBoundingSphere{maVector3D(0, 0, 0.5f), 0.49f}));
    const maAlignedBox* bounds = pmVisibilityVolume_GetBounds(volume);
    EXPECT_NEAR(bounds->min.z, 1.0f, 1e-3f);
    EXPECT_NEAR(bounds->max.z, 100.0f, 1e-2f);
    // The half width is 1 at the near distance 1 and grows with distance, so at the far plane it
    // is 1 * 100 = 100.
    EXPECT_NEAR(bounds->max.x, 100.0f, 1e-2f);

    // Moving the camera rebuilds the volume on the next request.
    pmViewport_SetCameraMatrix(viewport, CameraAt(0.0f, 0.0f, 50.0f));
    // The pointer fetched earlier still refers to the viewport's own volume, so it shows the mark.
    // Setting the camera only marks the volume; its planes stay old until the getter is called
    // again.
    EXPECT_EQ(volume->dirty, 1u);
    volume = pmViewport_GetVisibilityVolume(viewport);
    // The near plane has moved to z = 50 + 1 = 51. The sphere at z = 10 that was visible before is
    // now behind the camera, while the box from 60 to 61 lies 10 to 11 units ahead.
    EXPECT_FALSE(pmVisibilityVolume_TestSphere(volume, maBoundingSphere{maVector3D(0, 0, 10), 1.0f}));
    EXPECT_TRUE(pmVisibilityVolume_TestBox(volume, maAlignedBox{maVector3D(-1, -1, 60), maVector3D(1, 1, 61)}));
    EXPECT_FALSE(pmVisibilityVolume_TestBox(volume, maAlignedBox{maVector3D(-1, -1, 10), maVector3D(1, 1, 11)}));
    twLogCapture log;
    EXPECT_EQ(pmViewport_GetVisibilityVolume(nullptr), nullptr);
    EXPECT_NE(log.Text().find("pmViewport_GetVisibilityVolume() has been passed a NULL vp parameter. Returning NULL."),
              std::string::npos);
    pmViewport_Destroy(viewport);
}

// The capacity includes the base level that exists after start-up, so a stack of 32 takes 31
// pushes.
TEST(PmMatrixStack, ThirtyOnePushesFitADepthOf32)
{
    pmMatrixStack_Startup(32);
    std::set<uint32_t> versions = {pmMatrixStack_GetTopVersion()};
    for (int i = 0; i < 31; ++i)
        versions.insert(pmMatrixStack_PushIdentity());
    // The base level's version and the 31 returned by the pushes are all different. None is 0,
    // because 0 is what a failed push returns.
    EXPECT_EQ(versions.size(), 32u);
    EXPECT_EQ(versions.count(0u), 0u);
    twLogCapture log;
    EXPECT_EQ(pmMatrixStack_PushIdentity(), 0u);
    EXPECT_NE(log.Text().find("pmMatrixStack_Push() detects the matrix stack position is at stack capacity"),
              std::string::npos);
    // The stack is still full here, yet the message is about the NULL pointer, so a full stack
    // does not hide that mistake.
    EXPECT_EQ(pmMatrixStack_PushSetMatrix(nullptr), 0u);
    EXPECT_NE(log.Text().find("pmMatrixStack_PushSetMatrix() has been called with a NULL matrix pointer"),
              std::string::npos);
    // A frame that begins with levels pushed says so.
    pmMatrixStack_BeginFrame();
    EXPECT_NE(log.Text().find("pmMatrixStack_BeginFrame() The matrix stack is not empty."), std::string::npos);
    // Just the 31 successful pushes need undoing, since the refused ones added no level. The depth
    // then reads 0 with the base level still in place.
    for (int i = 0; i < 31; ++i)
        pmMatrixStack_PopMatrix();
    EXPECT_EQ(pmMatrixStack_GetDepth(), 0);

    // Pre-multiplication puts the given matrix after the top.
    maMatrix4x4 translate;
    maMatrix4x4_MakeTranslation(&translate, maVector3D(1.0f, 0.0f, 0.0f));
    maMatrix4x4 scale;
    maMatrix4x4_MakeScale(&scale, maVector3D(3.0f, 3.0f, 3.0f));
    maMatrix4x4 set = translate;
    pmMatrixStack_PushSetMatrix(&set);
    pmMatrixStack_PushPreMultiplyMatrix(scale);
    maVector3D p;
    maMatrix4x4_TransformPoint(&p, pmMatrixStack_GetTop(), maVector3D(0.0f, 0.0f, 0.0f));
    // The origin is first moved to x = 1 by the translation and then scaled by 3, giving 3. In the
    // other order the scale would leave the origin in place and the result would be 1.
    EXPECT_EQ(p.x, 3.0f);
    pmMatrixStack_PopMatrix();
    pmMatrixStack_PopMatrix();
    // Redundant start-ups and shutdowns are counted.
    pmMatrixStack_Startup(4);
    EXPECT_NE(log.Text().find("pmMatrixStack_Startup() has been called redundantly 1 times."), std::string::npos);
    // Two start-ups need two shutdowns. The first only cancels the redundant start-up, the second
    // really closes the stack, and the third finds it closed and logs that.
    pmMatrixStack_Shutdown();
    EXPECT_NE(log.Text().find("is matching call to redundant startup 1"), std::string::npos);
    pmMatrixStack_Shutdown();
    pmMatrixStack_Shutdown();
    EXPECT_NE(log.Text().find("already shut down matrix stack"), std::string::npos);
}

TEST(PmViewportStack, ChangeIdsNeverRepeatWithinAFrame)
{
    pmViewport* first = pmViewport_Create();
    pmViewport* second = pmViewport_Create();
    pmViewportStack_ResetCounters();
    // The view and projection ids are stored as a pair, and only the pair has to be new. One of
    // the two may repeat as long as the other differs.
    std::set<std::pair<int32_t, int32_t>> seen;
    auto note = [&seen]() {
        const auto ids = std::make_pair(pmViewportStack_GetViewChangeId(), pmViewportStack_GetProjectionChangeId());
        EXPECT_TRUE(seen.insert(ids).second) << ids.first << " " << ids.second;
    };
    pmViewportStack_Push(first);
    note();
    // Changing the camera of the viewport on top must give new ids even though nothing was pushed
    // or popped.
    pmViewport_SetCameraMatrix(first, CameraAt(1, 2, 3));
    note();
    pmViewportStack_Push(second);
    note();
    // This brings back the first viewport with an unchanged camera, yet the pair must still be
    // new. Going back to an earlier id would let a cache keyed on the ids take stale values for
    // current ones.
    pmViewportStack_Pop();
    note();
    pmViewportStack_Push(second);
    note();
    pmViewportStack_Pop();
    note();
    pmViewportStack_Pop();
    EXPECT_EQ(pmViewportStack_GetViewChangeId(), 0);
    EXPECT_EQ(pmViewportStack_GetTop(), nullptr);

    twLogCapture log;
    // The same viewport may be on the stack several times. Filling it with first and then offering
    // second makes the refusal visible, as first must remain on top.
    for (int i = 0; i < pmViewportStack_Capacity; ++i)
        pmViewportStack_Push(first);
    pmViewportStack_Push(second);
    EXPECT_NE(log.Text().find("pmViewportStack_Push() has been called when the viewport stack is full. Increase the "
                              "stack from its current size of 8."),
              std::string::npos);
    EXPECT_EQ(pmViewportStack_GetTop(), first);
    for (int i = 0; i < pmViewportStack_Capacity; ++i)
        pmViewportStack_Pop();
    // The loop has removed exactly as many entries as were accepted, so this extra pop meets an
    // empty stack and only logs.
    pmViewportStack_Pop();
    EXPECT_NE(log.Text().find("pmViewportStack_Pop() has been called when the stack is already empty."),
              std::string::npos);
    pmViewport_Destroy(first);
    pmViewport_Destroy(second);
}

TEST(PmTransform, TransformsAreCachedAndFollowTheirInputs)
{
    pmNullDevice_Reset();
    pmTestControl control(pmBackEnd_Null, 320, 200);
    pmMatrixStack_Startup(32);
    pmViewport* viewport = pmViewport_Create();
    // The half extents match the shape of the render control: 200 / 320 = 0.625.
    pmViewport_SetProjection(viewport, Perspective(1.0f, 0.625f, 1.0f, 1000.0f));
    pmViewport_SetCameraMatrix(viewport, CameraAt(0.0f, 0.0f, -10.0f));
    ASSERT_EQ(pmRenderControl_BeginRender(), 1);

    // Outside a viewport pass: the identity, and a message.
    {
        twLogCapture log;
        // Starts as something other than the identity, so the check below proves that the call
        // wrote its output.
        maMatrix4x4 out = CameraAt(1, 1, 1);
        pmTransform_GetWorldToView(&out, 0);
        EXPECT_TRUE(SameMatrix(out, maMatrix4x4_Identity));
        EXPECT_NE(log.Text().find("pmTransform_GetWorldToView() called without a current viewport."),
                  std::string::npos);
    }

    pmViewport_BeginRender(viewport, 0, 1.0f, 0);
    maMatrix4x4 view;
    pmTransform_GetWorldToView(&view, 0);
    EXPECT_TRUE(SameMatrix(view, pmViewport_GetViewMatrix(viewport)));
    maMatrix4x4 transposed;
    pmTransform_GetWorldToView(&transposed, pmTransform_Inverse | pmTransform_Transpose);
    maMatrix4x4 expected;
    maMatrix4x4_Transpose(&expected, view);
    EXPECT_TRUE(SameMatrix(transposed, expected));
    maMatrix4x4 inverse;
    pmTransform_GetWorldToView(&inverse, pmTransform_Inverse);
    // The view matrix is the inverse of the camera matrix, so inverting it gives the camera matrix
    // back.
    EXPECT_TRUE(SameMatrix(inverse, pmViewport_GetCameraMatrix(viewport)));

    // Change counts move only when the inputs do.
    const uint32_t localCount = pmTransform_GetLocalToWorldChangeCount();
    const uint32_t viewCount = pmTransform_GetWorldToViewChangeCount();
    EXPECT_EQ(pmTransform_GetLocalToWorldChangeCount(), localCount);
    maMatrix4x4 translate;
    maMatrix4x4_MakeTranslation(&translate, maVector3D(0.0f, 0.0f, 5.0f));
    // The push alters only the local-to-world input, so that count rises by one and the
    // world-to-view count stays. The translation stays on the stack for the checks that follow.
    pmMatrixStack_PushPostMultiplyMatrix(translate);
    EXPECT_EQ(pmTransform_GetLocalToWorldChangeCount(), localCount + 1);
    EXPECT_EQ(pmTransform_GetWorldToViewChangeCount(), viewCount);
    // These are the values the camera already has, yet the count rises: it follows the call that
    // sets the matrix, not a comparison of its contents.
    pmViewport_SetCameraMatrix(viewport, CameraAt(0.0f, 0.0f, -10.0f));
    EXPECT_EQ(pmTransform_GetWorldToViewChangeCount(), viewCount + 1);

    // The local-to-projection product is local · view · projection.
    maMatrix4x4 local, world, viewToProjection, all, product, step;
    pmTransform_GetLocalToWorld(&local, 0);
    pmTransform_GetWorldToView(&world, 0);
    pmTransform_GetViewToProjection(&viewToProjection, 0);
    pmTransform_GetLocalToProjection(&all, 0);
    // The second operand of maMatrix4x4_Multiply is applied first. Step therefore takes local
    // space to view space, and the next product adds the projection.
    maMatrix4x4_Multiply(&step, world, local);
    maMatrix4x4_Multiply(&product, viewToProjection, step);
    EXPECT_TRUE(SameMatrix(all, product));

    // The origin the camera looks at lands on the centre pixel; (5, 0, 0) lies to one side.
    const float points[8] = {0.0f, 0.0f, -5.0f, 0.0f, 5.0f, 0.0f, -5.0f, 0.0f};
    float pixels[8] = {};
    pmTransform_LocalPointsToScreenPixels(pixels, points, 2);
    EXPECT_NEAR(pixels[0], 160.0f, 1e-3f);
    EXPECT_NEAR(pixels[1], 100.0f, 1e-3f);
    // The third float of a result is the depth, which lies strictly between 0 and 1 for a point
    // between the near and far planes.
    EXPECT_GT(pixels[2], 0.0f);
    EXPECT_LT(pixels[2], 1.0f);
    EXPECT_NE(pixels[4], 160.0f);
    EXPECT_NEAR(pixels[5], 100.0f, 1e-3f);
    // And the centre pixel goes back along the view direction.
    const float centre[2] = {160.0f, 100.0f};
    // Input pixels are pairs and the resulting vectors are triples. Only the sign of z is checked,
    // so the test does not rely on the vector's length.
    float direction[3] = {};
    pmTransform_ScreenPixelsToWorldVectors(direction, centre, 1);
    EXPECT_NEAR(direction[0], 0.0f, 1e-2f);
    EXPECT_NEAR(direction[1], 0.0f, 1e-2f);
    EXPECT_GT(direction[2], 0.0f);

    // Undoes the translation pushed for the change count checks, so the matrix stack is back at
    // its base level before the frame ends.
    pmMatrixStack_PopMatrix();
    pmViewport_EndRender(viewport);
    pmRenderControl_EndRender();
    pmViewport_Destroy(viewport);
    pmMatrixStack_Shutdown();
}
