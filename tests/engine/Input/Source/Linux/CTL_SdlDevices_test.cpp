/*
 * Checks how SDL input data turns into the engine's own: scancodes into key codes, hats into
 * angles, axes and wheel steps into the engine's ranges, a game controller into a pad record. The
 * table tests feed constants straight to the ctlSdl functions and need no window or device. The
 * last test starts SDL video on the dummy driver, installs the SDL device source and reads a
 * controller through it. SDL and the device list belong to the whole process, so that test also
 * has to take down what it set up, in reverse order.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Input/CTL_Controller.h"
#include "Input/CTL_DeviceImplementor.h"
#include "Input/CTL_Devices.h"
#include "Input/CTL_KeyName.h"
#include "Input/Linux/CTL_SdlDevices.h"

namespace
{
struct ScancodeCase
{
    SDL_Scancode scancode;
    int32_t keyCode;
    const char* keyName; // the name of the input code the key code matches, or ""
};

TEST(ctlSdl, ScancodesGiveKeyCodes)
{
    const ScancodeCase cases[] = {
        {SDL_SCANCODE_UP, 200, "key_up"},
        {SDL_SCANCODE_DOWN, 208, "key_down"},
        {SDL_SCANCODE_SPACE, 57, "key_space"},
        {SDL_SCANCODE_ESCAPE, 1, "key_esc"},
        {SDL_SCANCODE_A, 30, "key_a"},
        {SDL_SCANCODE_KP_ENTER, 156, "key_numpad_enter"},
        {SDL_SCANCODE_KP_DIVIDE, 181, "key_numpad_forwardSlash"},
        {SDL_SCANCODE_RCTRL, 157, "key_rightCtrl"},
        {SDL_SCANCODE_RALT, 184, "key_rightAlt"},
        {SDL_SCANCODE_LGUI, 219, "key_leftWindows"},
        {SDL_SCANCODE_PAUSE, 197, "key_pause"},
        {SDL_SCANCODE_F12, 88, "key_f12"},
        {SDL_SCANCODE_KP_EQUALS, 141, ""}, // a key without an input code
        {SDL_SCANCODE_F13, 100, ""},
        {SDL_SCANCODE_UNKNOWN, -1, ""},
        {SDL_SCANCODE_MUTE, -1, ""},
    };
    for (const ScancodeCase& c : cases)
    {
        const int32_t keyCode = ctlSdl_ScancodeToKeyCode(c.scancode);
        EXPECT_EQ(c.keyCode, keyCode) << SDL_GetScancodeName(c.scancode);
        // A key code of -1 never reaches the lookup; it is used as the input code itself, whose
        // name must be empty. Key codes 141 and 100 are looked up and must end at the same empty
        // name, so a key code need not have an input code.
        const int32_t code = keyCode >= 0 ? ctlDeviceObject_FindCode(ctlDeviceKind_Keyboard, ctlObjectType_Key, keyCode) : -1;
        EXPECT_STREQ(c.keyName, ctlKeyName_GetName(code));
    }
}

TEST(ctlSdl, EveryKeyedInputCodeHasAScancode)
{
    for (int32_t code = 0; code <= ctlInputCode_LastKey; ++code)
    {
        bool found = false;
        // The opposite direction to the test above: some scancode has to produce this code's scan
        // code, or no SDL key could ever press the input. The search ends at the first match.
        for (int32_t scancode = 0; scancode < SDL_NUM_SCANCODES && !found; ++scancode)
            found = ctlSdl_ScancodeToKeyCode(SDL_Scancode(scancode)) == ctlKeyCode_GetScanCode(code);
        EXPECT_TRUE(found) << ctlKeyName_GetName(code);
    }
}

TEST(ctlSdl, KeyboardStateBecomesTheKeyArray)
{
    Uint8 sdlKeys[SDL_NUM_SCANCODES] = {};
    sdlKeys[SDL_SCANCODE_UP] = 1;
    sdlKeys[SDL_SCANCODE_SPACE] = 1;
    // Mute has no key code (-1), so it must leave the array alone instead of writing before its
    // start.
    sdlKeys[SDL_SCANCODE_MUTE] = 1;
    uint8_t keys[256];
    // An entry that ctlSdl_FillKeys skipped would still read 0xAA, so the fill proves that
    // released keys are written as 0 too.
    std::memset(keys, 0xAA, sizeof(keys));
    ctlSdl_FillKeys(sdlKeys, SDL_NUM_SCANCODES, keys);
    for (int32_t i = 0; i < 256; ++i)
        EXPECT_EQ(i == 200 || i == 57 ? 0x80 : 0, keys[i]) << i;
    // A short state array is not read beyond its end.
    ctlSdl_FillKeys(sdlKeys, SDL_SCANCODE_A, keys);
    // SDL_SCANCODE_A is 4 and serves as the length here, so up (82) lies past the end although it
    // is set in sdlKeys. Entry 200 held 0x80 from the first call and must have been cleared.
    EXPECT_EQ(0, keys[200]);
}

struct HatCase
{
    Uint8 hat;
    // Hundredths of a degree, clockwise from up: right is 9000 and left 27000. A centred hat needs
    // the separate value ctlHat_Centred, as 0 already means up.
    uint32_t degrees;
    float up, down, left, right;
};

TEST(ctlSdl, HatsGiveDirections)
{
    // A diagonal sets two directions at once. Up and down together have no angle, so they count as
    // centred and not as one of the two.
    const HatCase cases[] = {
        {SDL_HAT_CENTERED, ctlHat_Centred, 0, 0, 0, 0}, {SDL_HAT_UP, 0, 1, 0, 0, 0},
        {SDL_HAT_RIGHTUP, 4500, 1, 0, 0, 1},             {SDL_HAT_RIGHT, 9000, 0, 0, 0, 1},
        {SDL_HAT_RIGHTDOWN, 13500, 0, 1, 0, 1},          {SDL_HAT_DOWN, 18000, 0, 1, 0, 0},
        {SDL_HAT_LEFTDOWN, 22500, 0, 1, 1, 0},           {SDL_HAT_LEFT, 27000, 0, 0, 1, 0},
        {SDL_HAT_LEFTUP, 31500, 1, 0, 1, 0},             {SDL_HAT_UP | SDL_HAT_DOWN, ctlHat_Centred, 0, 0, 0, 0},
    };
    for (const HatCase& c : cases)
    {
        const uint32_t degrees = ctlSdl_HatToDegrees(c.hat);
        EXPECT_EQ(c.degrees, degrees) << int(c.hat);
        float directions[4];
        ctlHat_GetDirections(degrees, directions);
        EXPECT_EQ(c.up, directions[0]);
        EXPECT_EQ(c.down, directions[1]);
        EXPECT_EQ(c.left, directions[2]);
        EXPECT_EQ(c.right, directions[3]);
    }
}

TEST(ctlSdl, AxesOnTheRangeOfAHundred)
{
    // Results round to the nearest whole number: 163 * 100 / 32767 is 0.497 and gives 0, while 164
    // reaches 0.5005 and gives 1. The negative side of a Sint16 is one longer, yet -32768 must
    // stay at -100.
    const std::pair<Sint16, int32_t> cases[] = {{0, 0}, {32767, 100}, {-32768, -100}, {-32767, -100},
                                                {16384, 50}, {-16384, -50}, {163, 0}, {164, 1}, {-164, -1}};
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(expected, ctlSdl_AxisToRange(value)) << value;
}

TEST(ctlSdl, MouseButtonsAndWheel)
{
    uint8_t buttons[8];
    ctlSdl_FillMouseButtons(SDL_BUTTON_LMASK | SDL_BUTTON_MMASK | SDL_BUTTON_X2MASK, buttons);
    // SDL numbers the middle button 2 and the right one 3, but this array has right at index 1 and
    // middle at 2. Copying the mask bit by bit would swap them.
    const uint8_t expected[8] = {0x80, 0, 0x80, 0, 0x80, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(expected, buttons, 8));
    EXPECT_EQ(1, ctlSdl_MouseButtonIndex(SDL_BUTTON_RIGHT));
    EXPECT_EQ(-1, ctlSdl_MouseButtonIndex(9));
    SDL_MouseWheelEvent wheel = {};
    wheel.y = 2;
    // One wheel step counts as 120, so 2 gives 240. The flipped direction reverses the sign.
    EXPECT_EQ(240, ctlSdl_WheelDelta(wheel));
    wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    EXPECT_EQ(-240, ctlSdl_WheelDelta(wheel));
}

TEST(ctlSdl, GameControllerBecomesThePadRecord)
{
    bool buttons[SDL_CONTROLLER_BUTTON_MAX] = {};
    Sint16 axes[SDL_CONTROLLER_AXIS_MAX] = {};
    buttons[SDL_CONTROLLER_BUTTON_A] = true;
    buttons[SDL_CONTROLLER_BUTTON_DPAD_LEFT] = true;
    buttons[SDL_CONTROLLER_BUTTON_RIGHTSHOULDER] = true;
    buttons[SDL_CONTROLLER_BUTTON_GUIDE] = true; // not on the pad record
    axes[SDL_CONTROLLER_AXIS_TRIGGERLEFT] = 32767;
    axes[SDL_CONTROLLER_AXIS_TRIGGERRIGHT] = 0;
    axes[SDL_CONTROLLER_AXIS_LEFTX] = -32768;
    axes[SDL_CONTROLLER_AXIS_LEFTY] = -32768; // stick pushed up
    axes[SDL_CONTROLLER_AXIS_RIGHTY] = 32767;
    const ctlPadState state = ctlSdl_MakePadState(buttons, axes);
    EXPECT_EQ(ctlPadButton_A | ctlPadButton_Left | ctlPadButton_RightShoulder, state.buttons);
    EXPECT_EQ(255, state.leftTrigger);
    EXPECT_EQ(0, state.rightTrigger);
    EXPECT_EQ(-32768, state.thumbLX);
    // SDL's y axes grow downwards and the record's upwards, so the sign turns. The negative of
    // -32768 does not fit in 16 bits, hence 32767 here; 32767 in turn must come out as -32768.
    EXPECT_EQ(32767, state.thumbLY);
    EXPECT_EQ(0, state.thumbRX);
    EXPECT_EQ(-32768, state.thumbRY);
    struct Case
    {
        int32_t code;
        float value;
    };
    // A stick at -32768 has to read as -1 within 1e-6 (codes 156 and 159). Dividing by 32767 alone
    // would give -1.00003 and fail.
    const Case cases[] = {{150, 1}, {142, 1}, {149, 1}, {151, 0}, {154, 1}, {155, 0}, {156, -1}, {157, 1}, {159, -1}};
    for (const Case& c : cases)
        EXPECT_NEAR(c.value, ctlPadInput_Read(*ctlPadInput_GetEntry(c.code), state), 1e-6f) << c.code;
}

TEST(ctlSdl, ActivationEvents)
{
    SDL_Event event = {};
    event.type = SDL_WINDOWEVENT;
    const std::pair<Uint8, bool> cases[] = {{SDL_WINDOWEVENT_FOCUS_LOST, true}, {SDL_WINDOWEVENT_FOCUS_GAINED, true},
                                            {SDL_WINDOWEVENT_MOVED, false}, {SDL_WINDOWEVENT_CLOSE, false}};
    for (const auto& [windowEvent, change] : cases)
    {
        event.window.event = windowEvent;
        EXPECT_EQ(change, ctlSdl_IsActivationChange(event)) << int(windowEvent);
    }
    event.type = SDL_KEYDOWN;
    EXPECT_FALSE(ctlSdl_IsActivationChange(event));
}

TEST(ctlSdl, HeadlessRunsGetNoSource)
{
    // Without the video subsystem (no game window) there is no SDL source.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
    {
        EXPECT_EQ(nullptr, ctlSdl_MakeDeviceSource());
    }
}

TEST(ctlSdl, DummyVideoGivesKeyboardAndMouseInputs)
{
    // SDL chooses its video driver inside SDL_InitSubSystem, so the variable has to be set before
    // that call.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        GTEST_SKIP() << "no dummy video driver: " << SDL_GetError();
    ctlDeviceSource* source = ctlSdl_MakeDeviceSource();
    ASSERT_NE(nullptr, source);
    EXPECT_TRUE(source->HasKeyboard());
    std::vector<ctlDeviceObject> keys;
    source->GetObjects(ctlDeviceKind_Keyboard, 0, keys);
    ctl_InitialiseDevicesWith(source);
    ctl_SetMouseEnabled(true);
    {
        // The inner scope destroys the controller before ctl_ShutdownDevices ends the devices it
        // was built on.
        ctlController controller;
        ASSERT_NE(nullptr, dynamic_cast<ctlControllerImplementor_Devices*>(controller.GetImplementor()));
        // With the mouse enabled, 11 inputs are expected besides the keys. Pads that happen to be
        // attached to the machine add 20 each, which are taken off so that the count holds
        // anywhere.
        EXPECT_EQ(keys.size() + 11u, controller.GetInputs().size() - 20u * size_t(source->GetPadCount()));
        const int32_t space = controller.GetInputPosition(67);
        ASSERT_LT(space, 160);
        EXPECT_TRUE(controller.GetInputs()[size_t(space)]->GetName() == "Space");
        EXPECT_EQ(57, controller.GetInputs()[size_t(space)]->GetDeviceOffset());
        // SDL refreshes its keyboard state while pumping events, so this has to come before the
        // update that reads it.
        SDL_PumpEvents();
        controller.Update();
        // Nothing is pressed on the dummy keyboard.
        for (int32_t code = 0; code <= ctlInputCode_LastKey; ++code)
            EXPECT_FLOAT_EQ(0.0f, controller.GetInputs()[size_t(controller.GetInputPosition(code))]->GetValue());
    }
    ctl_SetMouseEnabled(false);
    ctl_ShutdownDevices();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
}  // namespace
