// The render control on the recording null device: shared devices, callback tables, the
// letterbox, lost devices and resets in their order, window requests and the recoveries
// that give the control up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PM_Enumeration.h"
#include "PM_NullDevice.h"
#include "PM_Profile.h"
#include "PM_RenderControl.h"
#include "PM_TestSupport.h"

namespace
{
// Trace of the lost and reset callbacks in the order they ran. Each entry starts with the tag
// passed as user pointer at registration, so a test can compare the whole sequence with one
// string; the fixture empties it before each test.
std::string s_calls;

void OnLost(void* user)
{
    s_calls += static_cast<const char*>(user);
    s_calls += ";";
}

void OnReset(pmRenderControl*, uint32_t width, uint32_t height, void* user)
{
    s_calls += static_cast<const char*>(user) + std::to_string(width) + "x" + std::to_string(height) + ";";
}

// The lines of the null device's log that start with one of the prefixes, in order.
std::vector<std::string> LogLines(const std::vector<std::string>& prefixes)
{
    std::vector<std::string> lines;
    const std::string log = pmNullDevice_GetLog();
    size_t at = 0;
    while (at < log.size())
    {
        const size_t end = log.find('\n', at);
        // When the last line has no newline, end is npos and the length is huge; substr cuts it at
        // the end of the log. The same case ends the loop below by moving at to log.size().
        const std::string line = log.substr(at, end - at);
        for (const std::string& prefix : prefixes)
            if (line.compare(0, prefix.size(), prefix) == 0)
            {
                lines.push_back(line);
                // One match is enough: without the break, a line that fits two prefixes would be
                // listed twice and upset the comparison of the order.
                break;
            }
        at = end == std::string::npos ? log.size() : end + 1;
    }
    return lines;
}

// Puts the null device's script and log back on both sides of a test, so that counts of log lines
// start from nothing. The enumeration script is dropped as well, because the adapters it was given
// are a local of the test that set them and are gone by tear-down.
class NullDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pmNullDevice_Reset();
        s_calls.clear();
    }
    void TearDown() override
    {
        pmNullDevice_Reset();
        pmEnumeration_SetScript(nullptr);
    }
};

// Starts from the current control's settings and replaces only the windowed flag and the size, so
// formats and the rest stay as the device was made with. A control must be current, since the
// returned pointer is dereferenced unchecked.
pmDeviceSettings WindowedSettings(uint32_t width, uint32_t height)
{
    pmDeviceSettings settings = *pmRenderControl_GetSettings(pmRenderControl_GetCurrent());
    settings.windowed = 1;
    settings.backBufferWidth = width;
    settings.backBufferHeight = height;
    return settings;
}
}  // namespace

TEST_F(NullDevice, TheDefaultTargetLetterboxesTheRequestedSize)
{
    // The requested 1280 x 720 is 16:9, and the largest area of that shape is centred in each back
    // buffer. 1920 x 1200 takes 1920 * 9 / 16 = 1080 rows and splits the other 120 into 60 above
    // and below; 2560 x 1080 takes 1080 * 16 / 9 = 1920 columns and leaves 320 on each side.
    const struct
    {
        uint32_t backWidth, backHeight;
        pmTargetRect expected;
    } cases[] = {{1920, 1200, {0, 60, 1920, 1080, 0.0f, 1.0f}},
                 {2560, 1080, {320, 0, 1920, 1080, 0.0f, 1.0f}},
                 {1280, 1024, {0, 152, 1280, 720, 0.0f, 1.0f}},
                 {1280, 720, {0, 0, 1280, 720, 0.0f, 1.0f}}};
    pmTestControl control(pmBackEnd_Null, 1280, 720);
    ASSERT_NE(control.Get(), nullptr);
    for (const auto& c : cases)
    {
        const pmDeviceSettings settings = WindowedSettings(c.backWidth, c.backHeight);
        ASSERT_EQ(pmRenderControl_ChangeDevice(control.Get(), &settings, false, false), pmResult_Ok);
        const pmTargetRect rect = pmRenderControl_GetDefaultTargetRect();
        EXPECT_EQ(rect.x, c.expected.x) << c.backWidth << "x" << c.backHeight;
        EXPECT_EQ(rect.y, c.expected.y) << c.backWidth << "x" << c.backHeight;
        EXPECT_EQ(rect.width, c.expected.width) << c.backWidth << "x" << c.backHeight;
        EXPECT_EQ(rect.height, c.expected.height) << c.backWidth << "x" << c.backHeight;
        EXPECT_EQ(pmRenderControl_GetBackBufferWidth(), c.backWidth);
    }
    // 2560 x 1080 leaves a 1920 x 1080 viewport: the widescreen area is all of it.
    const pmDeviceSettings wide = WindowedSettings(2560, 1080);
    pmRenderControl_ChangeDevice(control.Get(), &wide, false, false);
    EXPECT_EQ(pmRenderControl_GetWidescreenWidth(), 1920);
    EXPECT_EQ(pmRenderControl_GetWidescreenHeight(), 1080);
}

TEST_F(NullDevice, CallbackTablesHoldSixteenAndReportUnknownRemovals)
{
    pmTestControl control(pmBackEnd_Null, 320, 200);
    char tag[] = "r";
    // Registration answers the slot it used. The same function and tag may be registered
    // repeatedly, so this fills slots 0 to 15; the call after the loop gets 16, the table's size,
    // which stands for no slot.
    for (int32_t i = 0; i < pmRenderControl_MaxCallbacks; ++i)
        EXPECT_EQ(pmRenderControl_AddDeviceResetCallback(OnReset, tag), i);
    EXPECT_EQ(pmRenderControl_AddDeviceResetCallback(OnReset, tag), 16);
    // OnLost was not registered, and the full reset table does not matter here: the two kinds have
    // separate tables. Removing OnReset then frees the first slot that holds it, slot 0, and
    // leaves the other fifteen.
    EXPECT_EQ(pmRenderControl_RemoveDeviceLostCallback(OnLost), 16);
    EXPECT_EQ(pmRenderControl_RemoveDeviceResetCallback(OnReset), 0);
    // The hole is taken by the next registration.
    EXPECT_EQ(pmRenderControl_AddDeviceResetCallback(OnReset, tag), 0);
    pmRenderControl_ClearCallbacks();
    EXPECT_EQ(pmRenderControl_AddDeviceLostCallback(OnLost, tag), 0);
    EXPECT_EQ(pmRenderControl_RemoveDeviceLostCallback(OnLost), 0);
    EXPECT_EQ(pmRenderControl_RemoveDeviceLostCallback(OnLost), 16);
}

TEST_F(NullDevice, ALostDeviceIsWaitedOutThenResetWithTheLibrarysHandlersInOrder)
{
    pmTestControl control(pmBackEnd_Null, 320, 200);
    char lost[] = "lost";
    char reset[] = "reset";
    pmRenderControl_AddDeviceLostCallback(OnLost, lost);
    pmRenderControl_AddDeviceResetCallback(OnReset, reset);
    // Static, so that the handlers below can use it without a capture.
    static std::string s_handlers;
    s_handlers.clear();
    pmRenderControl_SetLibraryHandler(pmLibraryHandler_Shaders, [] { s_handlers += "shaders-lost;"; },
                                      [] { s_handlers += "shaders-reset;"; });
    pmRenderControl_SetLibraryHandler(pmLibraryHandler_Textures, [] { s_handlers += "textures-lost;"; },
                                      [] { s_handlers += "textures-reset;"; });

    pmNullDeviceScript* script = pmNullDevice_GetScript();
    // The next present reports the loss, and the device then answers two cooperative-level tests
    // with lost before it says that it can be reset. That makes two frames that do not begin and a
    // third that recovers.
    script->presentLost = 1;
    script->lostFrames = 2;
    ASSERT_EQ(pmRenderControl_BeginRender(), 1);
    pmRenderControl_EndRender();
    pmRenderControl_Present();
    EXPECT_TRUE(pmRenderControl_IsDeviceLost(control.Get()));
    pmNullDevice_ClearLog();
    // Still lost: nothing is drawn.
    EXPECT_EQ(pmRenderControl_BeginRender(), 0);
    EXPECT_EQ(pmRenderControl_BeginRender(), 0);
    EXPECT_TRUE(s_calls.empty());
    // Then it can be reset.
    EXPECT_EQ(pmRenderControl_BeginRender(), 1);
    pmRenderControl_EndRender();
    EXPECT_FALSE(pmRenderControl_IsDeviceLost(control.Get()));
    // The caller's lost callbacks run before the library's handlers, and the caller's reset
    // callbacks after them, so the reset callback comes once the library's handlers have run. The
    // library's handlers keep the same order in both directions, and the scene begins only when
    // everything is done.
    const std::vector<std::string> expected = {
        "TestCooperativeLevel lost",
        "TestCooperativeLevel lost",
        "TestCooperativeLevel not reset",
        "Lost table",
        "Lost handler dynamic vertex buffers",
        "Lost handler shaders",
        "Lost handler targets",
        "Lost handler textures",
        "Lost handler queries",
        "Lost handler render-target pool",
        "Reset 320x200 windowed 1",
        "Reset handler dynamic vertex buffers",
        "Reset handler shaders",
        "Reset handler targets",
        "Reset handler textures",
        "Reset handler queries",
        "Reset handler render-target pool",
        "Reset table",
        "BeginScene",
    };
    EXPECT_EQ(LogLines({"TestCooperativeLevel", "Lost", "Reset", "BeginScene"}), expected) << pmNullDevice_GetLog();
    EXPECT_EQ(s_calls, "lost;reset320x200;");
    EXPECT_EQ(s_handlers, "shaders-lost;textures-lost;shaders-reset;textures-reset;");
    // Empties every handler slot, so that a device lost in a later test does not call the lambdas
    // above and append to s_handlers.
    for (int32_t which = 0; which < pmLibraryHandler_Count; ++which)
        pmRenderControl_SetLibraryHandler(which, nullptr, nullptr);
}

TEST_F(NullDevice, ACreationThatReportsLossIsRetriedByEveryBeginRender)
{
    // Two creations report loss: the control's own uses up the first and the first BeginRender the
    // second. The control exists all the same, without a device and marked as lost.
    pmNullDevice_GetScript()->createLostCount = 2;
    pmTestControl control(pmBackEnd_Null, 320, 200);
    ASSERT_NE(control.Get(), nullptr);
    EXPECT_FALSE(pmRenderControl_HasDevice(control.Get()));
    EXPECT_TRUE(pmRenderControl_IsDeviceLost(control.Get()));
    // The first retry is lost again, the second makes the device: neither frame draws.
    EXPECT_EQ(pmRenderControl_BeginRender(), 0);
    EXPECT_FALSE(pmRenderControl_HasDevice(control.Get()));
    EXPECT_EQ(pmRenderControl_BeginRender(), 0);
    EXPECT_TRUE(pmRenderControl_HasDevice(control.Get()));
    EXPECT_EQ(pmNullDevice_CountOf("CreateDevice lost"), 2);
    // The size was kept through the failed creations: the first frame that draws has the viewport
    // width asked for at the start.
    EXPECT_EQ(pmRenderControl_BeginRender(), 1);
    pmRenderControl_EndRender();
    EXPECT_EQ(pmRenderControl_GetViewportWidth(), 320u);
}

TEST_F(NullDevice, DestroyingTheOwnerHandsTheDeviceToTheSecondControl)
{
    pmTestControl first(pmBackEnd_Null, 320, 200);
    pmRenderControlParams params = {2, 160, 100, 3, 2, 2, nullptr, 0, 0};
    pmRenderControl* second = pmRenderControl_Create(&params);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(pmRenderControl_OwnsDevice(first.Get()));
    EXPECT_FALSE(pmRenderControl_OwnsDevice(second));
    // Creating the second control changed which one is current. The first is made current again so
    // that its destruction has to pass on both the device and the current control.
    pmRenderControl_SetCurrent(first.Get());
    pmRenderControl_Destroy(first.Get());
    EXPECT_EQ(pmRenderControl_GetCurrent(), second);
    EXPECT_TRUE(pmRenderControl_OwnsDevice(second));
    EXPECT_TRUE(pmRenderControl_HasDevice(second));
    // One creation in the whole log shows that the device was handed over and not made anew.
    EXPECT_EQ(pmNullDevice_CountOf("CreateDevice"), 1);
    EXPECT_EQ(pmRenderControl_BeginRender(), 1);
    pmRenderControl_EndRender();
    pmRenderControl_Destroy(second);
    EXPECT_EQ(pmRenderControl_GetCurrent(), nullptr);
}

TEST_F(NullDevice, ACreationThatFailsLeavesThePreviousControlCurrent)
{
    pmTestControl first(pmBackEnd_Null, 320, 200);
    twLogCapture log;
    // The failure is switched on only around this one creation, because the setting outlives the
    // call and would fail later creations too.
    pmDirect3D_SetFailInterface(true);
    pmRenderControlParams params = {2, 160, 100, 3, 2, 2, nullptr, 0, 0};
    EXPECT_EQ(pmRenderControl_Create(&params), nullptr);
    pmDirect3D_SetFailInterface(false);
    EXPECT_NE(log.Text().find("IDirect3D9 was not correctly created"), std::string::npos);
    EXPECT_EQ(pmRenderControl_GetCurrent(), first.Get());
    EXPECT_EQ(pmRenderControl_GetControlCount(), 1);
    EXPECT_EQ(pmRenderControl_BeginRender(), 1);
    pmRenderControl_EndRender();
}

TEST_F(NullDevice, ARecoveryThatFindsNoDeviceGivesTheControlUpOnce)
{
    pmTestControl control(pmBackEnd_Null, 320, 200);
    twLogCapture log;
    // The desktop turned 16-bit while the device was lost; the headless adapter has no
    // windowed 16-bit combination.
    pmNullDeviceScript* script = pmNullDevice_GetScript();
    script->desktopFormat = pmFormat_R5G6B5;
    script->presentLost = 1;
    pmRenderControl_Present();
    // The recovery looks for a device that suits the new desktop format, finds none and gives the
    // control up, so the frame does not begin and afterwards no control is current or counted.
    EXPECT_EQ(pmRenderControl_BeginRender(), 0);
    EXPECT_NE(log.Text().find("could not find a compatible device"), std::string::npos);
    EXPECT_EQ(pmRenderControl_GetCurrent(), nullptr);
    EXPECT_EQ(pmRenderControl_GetControlCount(), 0);
    // Without a control nothing begins, and requests find nothing to act on.
    EXPECT_EQ(pmRenderControl_BeginRender(), 0);
    pmRenderControl_EndRender();
    EXPECT_EQ(pmRenderControl_HandleMessage(nullptr, pmWindowMessage_AltEnter, 0, 0), 0);
}

TEST_F(NullDevice, ADesktopFormatChangeIsFollowedAndTheFrameBeginsItsScene)
{
    std::vector<pmAdapterDescription> adapters(1);
    pmAdapterDescription& adapter = adapters[0];
    adapter.description = "Scripted";
    adapter.desktop = pmDisplayMode{1280, 720, 60, pmFormat_X8R8G8B8};
    // The same size is listed in both formats, so the search for a device still succeeds after the
    // desktop turns 16-bit. In the test before this one there is no such combination and the
    // control is given up.
    adapter.modes = {{1280, 720, 60, pmFormat_X8R8G8B8}, {1280, 720, 60, pmFormat_R5G6B5}};
    adapter.multiSampleTypes = {0};
    adapter.depthFormats = {pmFormat_D16, pmFormat_D24S8};
    adapter.presentIntervalCaps = 0x80000001u;
    adapter.hardwareTransformAndLighting = true;
    pmEnumeration_SetScript(&adapters);
    pmTestControl control(pmBackEnd_Null, 640, 360);
    ASSERT_NE(control.Get(), nullptr);
    EXPECT_EQ(pmRenderControl_GetSettings(control.Get())->adapterFormat, pmFormat_X8R8G8B8);

    // The desktop format is changed in two places, the scripted adapter that the enumeration
    // describes and the null device's own script, so that both tell the same story when the
    // recovery looks again.
    adapter.desktop.format = pmFormat_R5G6B5;
    pmNullDeviceScript* script = pmNullDevice_GetScript();
    script->desktopFormat = pmFormat_R5G6B5;
    script->presentLost = 1;
    pmRenderControl_Present();
    pmNullDevice_ClearLog();
    // Recovery and frame happen within this one call. The counts below check that the scene was
    // begun once, and not left out or begun again because the device was changed on the way.
    EXPECT_EQ(pmRenderControl_BeginRender(), 1);
    pmRenderControl_EndRender();
    EXPECT_EQ(pmRenderControl_GetSettings(control.Get())->adapterFormat, pmFormat_R5G6B5);
    EXPECT_EQ(pmRenderControl_GetSettings(control.Get())->backBufferFormat, pmFormat_R5G6B5);
    EXPECT_EQ(pmNullDevice_CountOf("BeginScene"), 1) << pmNullDevice_GetLog();
    EXPECT_EQ(pmNullDevice_CountOf("EndScene"), 1);
}

TEST_F(NullDevice, WindowRequestsInsideAFrameWaitForItsEnd)
{
    pmTestControl control(pmBackEnd_Null, 320, 200);
    ASSERT_EQ(pmRenderControl_BeginRender(), 1);
    // The message is answered with 1 at once, yet the toggle is only noted as pending: the device
    // cannot change under an open scene. EndRender carries it out.
    EXPECT_EQ(pmRenderControl_HandleMessage(nullptr, pmWindowMessage_AltEnter, 0, 0), 1);
    EXPECT_FALSE(pmRenderControl_IsFullScreen());
    EXPECT_EQ(pmRenderControl_GetPendingRequests(control.Get()), pmRequest_Toggle);
    pmRenderControl_EndRender();
    EXPECT_TRUE(pmRenderControl_IsFullScreen());
    // Back to windowed: the windowed size returns.
    pmRenderControl_RequestModeChange(control.Get(), 0);
    EXPECT_FALSE(pmRenderControl_IsFullScreen());
    EXPECT_EQ(pmRenderControl_GetBackBufferWidth(), 320u);
    EXPECT_EQ(pmRenderControl_GetBackBufferHeight(), 200u);

    // A size message: the device takes the client size; a minimise only records the state;
    // a client area of height 0 changes nothing.
    pmRenderControl_HandleMessage(nullptr, pmWindowMessage_Size, 0, 400 | int64_t(300) << 16);
    EXPECT_EQ(pmRenderControl_GetBackBufferWidth(), 400u);
    EXPECT_EQ(pmRenderControl_GetBackBufferHeight(), 300u);
    pmRenderControl_HandleMessage(nullptr, pmWindowMessage_Size, 1, 0);
    EXPECT_TRUE(pmRenderControl_IsHidden());
    EXPECT_EQ(pmRenderControl_BeginRender(), 0);
    pmRenderControl_EndRender();
    // Only the width is packed here, so the height reads as 0. The control stays hidden and keeps
    // its 400 columns until a size with both parts arrives.
    pmRenderControl_HandleMessage(nullptr, pmWindowMessage_Size, 0, 400);
    EXPECT_TRUE(pmRenderControl_IsHidden());
    EXPECT_EQ(pmRenderControl_GetBackBufferWidth(), 400u);
    pmRenderControl_HandleMessage(nullptr, pmWindowMessage_Size, 0, 400 | int64_t(300) << 16);
    EXPECT_FALSE(pmRenderControl_IsHidden());

    // Close: the control reports it once the frame is over.
    pmRenderControl_HandleMessage(nullptr, pmWindowMessage_Close, 0, 0);
    EXPECT_TRUE(pmRenderControl_IsCloseRequested());
}

TEST(PmRenderControlVideoMemory, TotalsRoundUpAsDriversReportThem)
{
    constexpr uint32_t MiB = 1024u * 1024u;
    const struct
    {
        // Sizes go up to the next step and a size already on a step stays: 17 MiB gives 32, 64 MiB
        // stays 64. The smallest step is 8 MiB, which even one byte reaches, while 0 remains 0.
        uint32_t total, expected;
    } cases[] = {{0, 0},         {1, 8 * MiB},         {10 * MiB, 16 * MiB}, {16 * MiB, 16 * MiB},
                 {17 * MiB, 32 * MiB}, {48 * MiB, 64 * MiB}, {64 * MiB, 64 * MiB}, {100 * MiB, 128 * MiB},
                 {128 * MiB, 128 * MiB}};
    for (const auto& c : cases)
        EXPECT_EQ(pmRenderControl_RoundVideoMemory(c.total), c.expected) << c.total;

    // This test has no fixture, so it resets the null device itself here and at its end.
    pmNullDevice_Reset();
    pmTestControl control(pmBackEnd_Null, 320, 200);
    EXPECT_EQ(pmRenderControl_GetVideoMemory(), 0u);
    pmNullDeviceScript* script = pmNullDevice_GetScript();
    script->driverCount = 3;
    script->videoMemory[0] = 10 * MiB;
    script->videoMemory[1] = 48 * MiB;
    script->videoMemory[2] = 100 * MiB;
    script->driverNames[0] = "primary";
    script->driverNames[1] = "\\\\.\\DISPLAY2";
    script->driverNames[2] = "\\\\.\\DISPLAY3";
    // The adapter has no device name yet, so the first driver answers: 10 MiB, rounded up to 16.
    EXPECT_EQ(pmRenderControl_GetVideoMemory(), 16 * MiB);
    // The driver of the adapter's device name wins.
    script->deviceName = "\\\\.\\display2";
    EXPECT_EQ(pmRenderControl_GetVideoMemory(), 64 * MiB);
    script->deviceName = "\\\\.\\DISPLAY3";
    EXPECT_EQ(pmRenderControl_GetVideoMemory(), 128 * MiB);
    pmNullDevice_Reset();
}
