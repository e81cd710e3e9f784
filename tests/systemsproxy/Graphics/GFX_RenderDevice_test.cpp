/*
 * Tests the render device at three levels. A recording subclass shows what the public wrappers
 * pass on to their virtual slots; a fixture on the null back end checks start-up, scenes, clearing
 * and shutdown through counters and logs; OpenGL tests read pixels back. The back end, cameras and
 * shaders are state shared by the whole process, so the fixture restores or destroys them and
 * checks that nothing stays loaded. The last test joins camera, viewport and sorted scene phase in
 * one frame.
 */
#include <gtest/gtest.h>

#include "GFX_DebugDraw.h"
#include "GFX_RenderDevice.h"
#include "GFX_TestDevice.h"
#include "GFX_SimpleShaderManager.h"
#include "PM_Draw.h"
#include "PM_NullDevice.h"
#include "PM_RenderControl.h"
#include "PM_Shader.h"
#include "PM_TestSupport.h"
#include "PM_Viewport.h"
#include "SL_Camera.h"
#include "SL_CameraContext.h"
#include "SL_Scene.h"

namespace
{
// A device that records what the wrappers call.
class CountingDevice : public gfxRenderDevice
{
public:
    // Public counters, read directly by the tests. They show which wrapper calls got through to
    // the slots, as a call the wrapper swallows leaves them unchanged.
    int initialises = 0;
    int shutdowns = 0;
    int begins = 0;
    int ends = 0;
    int lastPresentMode = 0;
    bool lastClear = false;
    // False by default, so a test sees a failing initialisation unless it sets this.
    bool initialiseResult = false;

protected:
    bool DoInitialise(void*, uint32_t, uint32_t, bool, bool) override
    {
        ++initialises;
        return initialiseResult;
    }
    bool DoShutdown() override
    {
        ++shutdowns;
        return true;
    }
    void DoBeginScene(bool clear) override
    {
        ++begins;
        lastClear = clear;
    }
    void DoEndScene(int32_t presentMode) override
    {
        ++ends;
        lastPresentMode = presentMode;
    }
};

// The manager with a device on the null back end, its "Default" viewport, and the
// start-up shaders in a data folder of the test's own.
class GfxRenderDeviceTest : public ::testing::Test
{
protected:
    // The shader files must exist and the back end must be chosen before Initialise, which loads
    // the one and creates its render control on the other.
    void SetUp() override
    {
        m_files.Write("startup/shaders/default.shader.w32", pmTestShaderText("default"));
        m_files.Write("startup/shaders/pm_im2dpct.shader.w32", pmTestShaderText("2d"));
        pmRenderControl_SetBackEnd(pmBackEnd_Null);
        m_manager = gfxRenderDeviceManager::CreateInstance();
        m_device = m_manager->CreateDevice();
        m_device->Initialise(nullptr, 320, 200, false, false);
        // The first value is the vertical view angle in radians (45 degrees), the second the
        // aspect ratio, 320 / 200 = 1.6, and the last the far distance.
        const float cameraSettings[4] = {0.7853982f, 1.6f, 1.0f, 8000.0f};
        // The cameras are made before the viewport is created, and the tests then expect that
        // viewport on camera 0.
        slCamera_CreateAll(1, cameraSettings);
        m_viewport = new gfxViewport("Default");
        m_device->SetMainViewport(m_viewport);
        m_viewport->Create();
    }
    // Also has to cope with a test that has already destroyed the device, in which case m_device
    // is null and DestroyDevice finds nothing to destroy.
    void TearDown() override
    {
        // The device is detached first, so that it doesn't keep a pointer to the viewport deleted
        // next.
        if (m_device != nullptr)
            m_device->SetMainViewport(nullptr);
        delete m_viewport;
        m_manager->DestroyDevice();
        gfxRenderDeviceManager::DestroyInstance();
        // The chosen back end is a global setting; left on null, it would also apply to later
        // tests in the same process.
        pmRenderControl_SetBackEnd(pmBackEnd_Auto);
        pmShader_SetLoadHook(nullptr);
        slCamera_DestroyAll();
        // Run after each test of the fixture: shutdown must leave no shader loaded and no current
        // render control.
        EXPECT_EQ(pmShader_GetLoadedCount(), 0);
        EXPECT_EQ(pmRenderControl_GetCurrent(), nullptr);
    }

    pmTestFiles m_files;
    gfxRenderDeviceManager* m_manager = nullptr;
    // Owned by the manager. A test that destroys the device must set this to null, or TearDown
    // would use a deleted object.
    gfxRenderDevice* m_device = nullptr;
    // Owned by the fixture and deleted in TearDown; the device merely points to it.
    gfxViewport* m_viewport = nullptr;
};
}  // namespace

// Checks the bookkeeping in the base class: begin is forwarded once per scene, while end is
// forwarded even without a scene.
TEST(GfxRenderDeviceWrappers, BracketTheSlots)
{
    CountingDevice device;
    // The flag is set whatever the initialisation answers.
    EXPECT_FALSE(device.Initialise(nullptr, 1, 1, false, false));
    EXPECT_TRUE(device.IsInitialised());

    device.BeginScene();
    // Already in a scene, so this second call stops at the wrapper and the slot's count stays at
    // 1.
    device.BeginScene();
    EXPECT_EQ(device.begins, 1);
    EXPECT_TRUE(device.IsInScene());
    device.EndScene(2);
    EXPECT_EQ(device.lastPresentMode, 2);
    EXPECT_FALSE(device.IsInScene());
    // No scene is open, yet the slot is still called, which brings the count to 2.
    device.EndScene(1);
    EXPECT_EQ(device.ends, 2);
    // The extra end has done no harm to the state: a new scene can begin.
    device.BeginScene();
    EXPECT_EQ(device.begins, 2);

    device.Shutdown();
    EXPECT_FALSE(device.IsInitialised());
    EXPECT_EQ(device.shutdowns, 1);
    // The base answers nothing of its own.
    EXPECT_EQ(device.GetViewport(), nullptr);
    EXPECT_EQ(device.GetShaderManager(), nullptr);
    EXPECT_EQ(device.GetViewportWidth(), 0u);
}

// The same rules as for the wrappers, now seen from the render control: one begin for two calls,
// and a present for each end.
TEST_F(GfxRenderDeviceTest, BeginSceneTwiceBeginsOneFrameAndEndSceneAlwaysPresents)
{
    m_device->BeginScene();
    m_device->BeginScene();
    pmRenderControlStats stats = pmRenderControl_GetStats();
    EXPECT_EQ(stats.beginRenders, 1u);
    EXPECT_EQ(static_cast<gfxRenderDevicePrismel*>(m_device)->GetSceneCount(), 1u);
    // The main viewport stays on the stack for the length of the scene, and EndScene takes it off
    // again.
    EXPECT_EQ(pmViewportStack_GetTop(), m_viewport->GetViewport());
    m_device->EndScene(1);
    EXPECT_EQ(pmViewportStack_GetDepth(), 0);

    {
        twLogCapture log;
        // An end without a begin. Its log output is captured for this block but not checked.
        m_device->EndScene(2);
    }
    // The statistics were returned into a local copy, so they have to be fetched again. The totals
    // now differ: one begin, but two ends and two presents.
    stats = pmRenderControl_GetStats();
    EXPECT_EQ(stats.beginRenders, 1u);
    EXPECT_EQ(stats.endRenders, 2u);
    EXPECT_EQ(stats.presents, 2u);
}

// Walks through what Initialise sets up, then shuts down by hand and checks that the same things
// are gone.
TEST_F(GfxRenderDeviceTest, InitialisationMakesTheStartUpState)
{
    // The cast is unchecked and relies on the manager having created this type of device.
    gfxRenderDevicePrismel* device = static_cast<gfxRenderDevicePrismel*>(m_device);
    ASSERT_NE(device->GetRenderControl(), nullptr);
    EXPECT_EQ(m_device->GetViewportWidth(), 320u);
    EXPECT_EQ(m_device->GetViewportHeight(), 200u);
    EXPECT_EQ(m_device->GetViewport(), m_viewport->GetViewport());
    EXPECT_EQ(slCamera_Get(0)->GetViewport(), m_viewport->GetViewport());

    // The start-up "default" shader is current; the light constants and the shared
    // globals are registered.
    gfxSimpleShaderManager* shaders = m_device->GetShaderManager();
    ASSERT_NE(shaders, nullptr);
    EXPECT_STREQ(pmShader_GetName(pmShader_GetCurrent()), "default");
    EXPECT_EQ(pmShader_GetCurrent(), shaders->GetShader(gfxSimpleShader_Default));
    for (const char* light : {"LightDir", "LightColor1"})
        EXPECT_GE(pmShaderSymbols_GetId(light), 0) << light;
    gfxShaderGlobals* globals = gfxShaderGlobals::GetInstance();
    ASSERT_NE(globals, nullptr);
    for (int32_t i = 0; i < gfxShaderGlobals::Count; ++i)
        EXPECT_STRCASEEQ(pmShaderSymbolId_GetName(globals->GetId(i)), gfxShaderGlobals::GetSymbolName(i)) << i;
    EXPECT_TRUE(gfxDebugDraw_AreVertexFormatsReady());

    // Called while the viewport is still the device's main one; the fixture deletes the viewport
    // object later.
    m_device->Shutdown();
    EXPECT_FALSE(m_device->IsInitialised());
    EXPECT_EQ(gfxShaderGlobals::GetInstance(), nullptr);
    EXPECT_FALSE(gfxDebugDraw_AreVertexFormatsReady());
    EXPECT_EQ(pmRenderControl_GetCurrent(), nullptr);
    EXPECT_EQ(pmShader_GetLoadedCount(), 0);
    // The manager finds the device shut down and only deletes it.
    m_manager->DestroyDevice();
    EXPECT_EQ(m_manager->GetDevice(), nullptr);
    EXPECT_FALSE(m_manager->IsCreated());
    // Tells TearDown that the device is gone, so it skips detaching the viewport.
    m_device = nullptr;
}

TEST_F(GfxRenderDeviceTest, TheClearColourTakesEffectAtTheNextScene)
{
    // A new viewport starts with an alpha of 0.5. The values set below are only fields of the
    // viewport object until BeginScene hands them to the underlying viewport.
    EXPECT_EQ(m_viewport->clearColour[3], 0.5f);
    m_viewport->clearColour[0] = 0.5f;
    m_viewport->clearColour[1] = 0.35f;
    m_device->BeginScene();
    const float* applied = pmViewport_GetClearColor(m_viewport->GetViewport());
    EXPECT_EQ(applied[0], 0.5f);
    EXPECT_EQ(applied[1], 0.35f);
    m_device->EndScene(1);
}

// A frame that clears the main viewport itself begins the scene without the clear (on a software
// rasteriser a clear left without draws is a scene of its own).
TEST_F(GfxRenderDeviceTest, TheSceneClearsTheMainViewportUnlessAskedNotTo)
{
    struct Case
    {
        // The argument for BeginScene, and below it how many colour and depth clears must show up
        // in the device log.
        bool clear;
        int32_t clears;
    };
    for (const Case c : {Case{true, 1}, Case{false, 0}})
    {
        pmNullDevice_SetRecording(true);
        // Emptied for each case, so that the count covers this scene alone.
        pmNullDevice_ClearLog();
        m_device->BeginScene(c.clear);
        // Skipping the clear must not skip the viewport: it is pushed in both cases.
        EXPECT_EQ(pmViewportStack_GetTop(), m_viewport->GetViewport()) << c.clear;
        EXPECT_EQ(pmNullDevice_CountOf("Clear colour depth"), c.clears) << c.clear << ": " << pmNullDevice_GetLog();
        m_device->EndScene(1);
        pmNullDevice_SetRecording(false);
    }
    CountingDevice device;
    device.BeginScene(false);
    EXPECT_FALSE(device.lastClear);
    // The scene has to end here, because a second BeginScene inside an open one would not reach
    // the slot and lastClear would stay false.
    device.EndScene(1);
    device.BeginScene();
    // Called without an argument, BeginScene asks for the clear.
    EXPECT_TRUE(device.lastClear);
}

// Destroys the underlying viewport while the device and camera 0 still refer to it. The
// gfxViewport object itself lives on until TearDown, but its pointer and the camera's must both
// become null.
TEST_F(GfxRenderDeviceTest, DestroyingTheViewportLeavesNoDanglingPointer)
{
    m_viewport->Destroy();
    EXPECT_FALSE(m_viewport->IsCreated());
    EXPECT_EQ(m_viewport->GetViewport(), nullptr);
    EXPECT_EQ(slCamera_Get(0)->GetViewport(), nullptr);
    // Scenes go on without a viewport.
    m_device->BeginScene();
    m_device->EndScene(1);
    // The frame is presented all the same.
    EXPECT_EQ(pmRenderControl_GetStats().presents, 1u);
}

TEST(GfxRenderDeviceManagerDeath, ASecondManagerIsFatal)
{
    // The statement runs in a child process, so the manager it creates doesn't exist in this one.
    // The text is matched against what the child writes to its error output.
    EXPECT_DEATH(
        {
            gfxRenderDeviceManager::CreateInstance();
            gfxRenderDeviceManager::CreateInstance();
        },
        "Singleton initialised twice");
}

TEST(GfxRenderDeviceGL, DrawsADebugTriangleWithTheStartUpShaderOfTheData)
{
    gfxTestGLDevice gl(64, 48);
    GFX_SKIP_WITHOUT_GL(gl);
    gfxRenderDevice* device = gl.Device();
    gfxViewport& viewport = gl.viewport;
    viewport.clearColour[0] = 0.5f;
    viewport.clearColour[3] = 1.0f;
    // A start-up shader must already be current, as the test sets none of its own.
    ASSERT_NE(pmShader_GetCurrent(), nullptr);

    device->BeginScene();
    // Declaration and colour are current state, so both are set before the triangle.
    pmVertexDecl_Set(gfxDebugDraw_GetVertexFormatPC());
    gfxDebugDraw_SetColour(0.0f, 1.0f, 0.0f, 1.0f);
    // In front of the camera, round the centre of the view.
    gfxDebugDraw_Triangle(maVector3D(-1, -1, 5), maVector3D(1, -1, 5), maVector3D(0, 1, 5), true);
    device->EndScene(1);
    // Back to white, since the colour outlasts the scene and this test.
    gfxDebugDraw_SetColour(1.0f, 1.0f, 1.0f, 1.0f);

    uint8_t centre[4] = {};
    uint8_t corner[4] = {};
    EXPECT_TRUE(pmRenderControl_ReadPixels(32, 24, 1, 1, centre));
    EXPECT_TRUE(pmRenderControl_ReadPixels(1, 1, 1, 1, corner));
    EXPECT_EQ(centre[0], 0);
    EXPECT_EQ(centre[1], 255);
    // The clear colour's red of 0.5 is 127.5 of 255, expected here as 128. The corner is outside
    // the triangle and so shows the background.
    EXPECT_EQ(corner[0], 128);
    EXPECT_EQ(corner[1], 0);

    gl.Destroy();
    EXPECT_EQ(pmShader_GetLoadedCount(), 0);
}

namespace
{
// Puts the camera at a position looking at a target.
class LookAtManipulator : public slCameraUpdateManipulator
{
public:
    void Update(slCamera*, float, slCameraContext* context) override
    {
        slCameraLookAt lookAt;
        lookAt.position = maVector4D(position.x, position.y, position.z, 0.0f);
        lookAt.target = maVector4D(target.x, target.y, target.z, 0.0f);
        // Up is fixed at +y, which suits the test's views along z.
        lookAt.up = maVector4D(0.0f, 1.0f, 0.0f, 0.0f);
        context->SetLookAt(lookAt, true);
    }
    // The test changes these between frames; the stream refers to this object, so the next camera
    // update picks them up.
    maVector3D position{0.0f, 0.0f, 0.0f};
    maVector3D target{0.0f, 0.0f, 1.0f};
};

// Draws a debug triangle of its colour round a point straight ahead at depth 5.
struct SceneTriangle
{
    float green;
    float blue;
    // Callback for a scene phase. The user pointer is the triangle itself, which must stay alive
    // until the phase has been rendered; the integer argument is unused.
    static void Draw(void* user, int32_t)
    {
        const SceneTriangle* t = static_cast<const SceneTriangle*>(user);
        pmVertexDecl_Set(gfxDebugDraw_GetVertexFormatPC());
        gfxDebugDraw_SetColour(0.0f, t->green, t->blue, 1.0f);
        gfxDebugDraw_Triangle(maVector3D(-1, -1, 5), maVector3D(1, -1, 5), maVector3D(0, 1, 5), true);
    }
};
}  // namespace

// An engine camera moved by its stream drives the main viewport; a scene's sorted phase draws
// through it on llvmpipe.
TEST(GfxRenderDeviceGL, AnEngineCameraMovesTheViewThatTheScenePhasesDrawInto)
{
    const float settings[4] = {0.7853982f, 64.0f / 48.0f, 1.0f, 8000.0f};
    // Created before the device, whose viewport is then expected on camera 0, and destroyed after
    // the block has ended and the device with it.
    slCamera_CreateAll(1, settings);
    {
        gfxTestGLDevice gl(64, 48);
        GFX_SKIP_WITHOUT_GL(gl);
        slCamera* camera = slCamera_Get(0);
        ASSERT_EQ(camera->GetViewport(), gl.viewport.GetViewport());
        gl.viewport.clearColour[0] = 0.5f;
        gl.viewport.clearColour[3] = 1.0f;
        LookAtManipulator manipulator;
        slCameraManipulatorStream stream;
        stream.Add(&manipulator, 0);
        // The camera now refers to a stream on the stack, so it is unset again before the block
        // ends.
        camera->SetManipulatorStream(&stream);

        slScene scene(0, 1);
        scene.InitPhase(0, 4, slSortMode_FarToNear);
        SceneTriangle green = {1.0f, 0.0f};
        SceneTriangle blue = {0.0f, 1.0f};
        struct Case
        {
            // Position and target feed the manipulator; the three bytes are the colour expected at
            // the centre pixel.
            maVector3D position;
            maVector3D target;
            uint8_t red, greenByte, blueByte;
        };
        // Looking at the triangles (the one pushed nearer is drawn last), then from beyond them away.
        const Case cases[] = {
            {{0, 0, -5}, {0, 0, 5}, 0, 0, 255},
            {{0, 0, 20}, {0, 0, 40}, 128, 0, 0},
        };
        for (const Case& c : cases)
        {
            manipulator.position = c.position;
            manipulator.target = c.target;
            // Must come after the manipulator is set and before the scene takes its view, or the
            // frame would be drawn from the previous case's position.
            slCamera_UpdateAll(1.0f / 30.0f);
            const maProjection& projection = pmViewport_GetProjectionParams(camera->GetViewport());
            // The first camera setting is the full vertical angle, so the top at unit distance is
            // tan(22.5 degrees), about 0.414.
            EXPECT_NEAR(projection.top, std::tan(0.7853982f * 0.5f), 1e-6f);
            EXPECT_EQ(projection.far, 8000.0f);
            maVector3D position;
            camera->GetPosition(&position);
            EXPECT_EQ(position.z, c.position.z);

            // Drops the previous case's entries; otherwise the triangles would pile up from frame
            // to frame.
            scene.ClearPhases();
            scene.SetView(camera->GetCameraMatrix(), projection, 0.0f);
            // Both triangles lie at depth 5; the keys put blue nearer so it is drawn last.
            ASSERT_TRUE(scene.GetPhase(0)->PushPoint(SceneTriangle::Draw, &blue, 0, maVector3D(0, 0, 4)));
            ASSERT_TRUE(scene.GetPhase(0)->PushPoint(SceneTriangle::Draw, &green, 0, maVector3D(0, 0, 6)));
            gl.Device()->BeginScene();
            scene.RenderPhase(0);
            gl.Device()->EndScene(1);
            uint8_t centre[4] = {};
            ASSERT_TRUE(pmRenderControl_ReadPixels(32, 24, 1, 1, centre));
            // In the second case the camera stands at z = 20 looking towards 40, with the
            // triangles behind it, so the centre shows the clear colour: red 0.5, read as 128.
            EXPECT_EQ(centre[0], c.red) << c.position.z;
            EXPECT_EQ(centre[1], c.greenByte) << c.position.z;
            EXPECT_EQ(centre[2], c.blueByte) << c.position.z;
        }
        gfxDebugDraw_SetColour(1.0f, 1.0f, 1.0f, 1.0f);
        // Undone while the stream, the manipulator and the device still exist.
        camera->SetManipulatorStream(nullptr);
        gl.Destroy();
    }
    slCamera_DestroyAll();
}
