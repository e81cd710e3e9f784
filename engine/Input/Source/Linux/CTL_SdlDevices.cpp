/*
 * Feeds the engine's keyboard, mouse, joystick and pad reads from SDL. A static initializer
 * registers the maker, which builds a source only once SDL video is up; the source opens the
 * attached controllers and then answers each read from SDL's current state. Wheel turns and focus
 * changes arrive as events instead, so a watch gathers them in members until a read takes them.
 * The free functions convert SDL's codes and ranges into the engine's, and the key table they use
 * also lists the keyboard's objects, so both must agree on key codes.
 */
#include "Input/Linux/CTL_SdlDevices.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Input/CTL_Devices.h"
#include "Tracing/CR_Log.h"

namespace
{
// Pairs an SDL key with the engine's key code, which is also its index in the 256-byte key array.
// The codes must therefore stay below 256 and be unique, or two keys would share a byte.
struct ScancodeRow
{
    SDL_Scancode scancode;
    int32_t keyCode;
};

// Every key of the keyboard device, in key-code order.
const ScancodeRow k_scancodes[] = {
    {SDL_SCANCODE_ESCAPE, 1},        {SDL_SCANCODE_1, 2},
    {SDL_SCANCODE_2, 3},             {SDL_SCANCODE_3, 4},
    {SDL_SCANCODE_4, 5},             {SDL_SCANCODE_5, 6},
    {SDL_SCANCODE_6, 7},             {SDL_SCANCODE_7, 8},
    {SDL_SCANCODE_8, 9},             {SDL_SCANCODE_9, 10},
    {SDL_SCANCODE_0, 11},            {SDL_SCANCODE_MINUS, 12},
    {SDL_SCANCODE_EQUALS, 13},       {SDL_SCANCODE_BACKSPACE, 14},
    {SDL_SCANCODE_TAB, 15},          {SDL_SCANCODE_Q, 16},
    {SDL_SCANCODE_W, 17},            {SDL_SCANCODE_E, 18},
    {SDL_SCANCODE_R, 19},            {SDL_SCANCODE_T, 20},
    {SDL_SCANCODE_Y, 21},            {SDL_SCANCODE_U, 22},
    {SDL_SCANCODE_I, 23},            {SDL_SCANCODE_O, 24},
    {SDL_SCANCODE_P, 25},            {SDL_SCANCODE_LEFTBRACKET, 26},
    {SDL_SCANCODE_RIGHTBRACKET, 27}, {SDL_SCANCODE_RETURN, 28},
    {SDL_SCANCODE_LCTRL, 29},        {SDL_SCANCODE_A, 30},
    {SDL_SCANCODE_S, 31},            {SDL_SCANCODE_D, 32},
    {SDL_SCANCODE_F, 33},            {SDL_SCANCODE_G, 34},
    {SDL_SCANCODE_H, 35},            {SDL_SCANCODE_J, 36},
    {SDL_SCANCODE_K, 37},            {SDL_SCANCODE_L, 38},
    {SDL_SCANCODE_SEMICOLON, 39},    {SDL_SCANCODE_APOSTROPHE, 40},
    {SDL_SCANCODE_GRAVE, 41},        {SDL_SCANCODE_LSHIFT, 42},
    {SDL_SCANCODE_BACKSLASH, 43},    {SDL_SCANCODE_Z, 44},
    {SDL_SCANCODE_X, 45},            {SDL_SCANCODE_C, 46},
    {SDL_SCANCODE_V, 47},            {SDL_SCANCODE_B, 48},
    {SDL_SCANCODE_N, 49},            {SDL_SCANCODE_M, 50},
    {SDL_SCANCODE_COMMA, 51},        {SDL_SCANCODE_PERIOD, 52},
    {SDL_SCANCODE_SLASH, 53},        {SDL_SCANCODE_RSHIFT, 54},
    {SDL_SCANCODE_KP_MULTIPLY, 55},  {SDL_SCANCODE_LALT, 56},
    {SDL_SCANCODE_SPACE, 57},        {SDL_SCANCODE_CAPSLOCK, 58},
    {SDL_SCANCODE_F1, 59},           {SDL_SCANCODE_F2, 60},
    {SDL_SCANCODE_F3, 61},           {SDL_SCANCODE_F4, 62},
    {SDL_SCANCODE_F5, 63},           {SDL_SCANCODE_F6, 64},
    {SDL_SCANCODE_F7, 65},           {SDL_SCANCODE_F8, 66},
    {SDL_SCANCODE_F9, 67},           {SDL_SCANCODE_F10, 68},
    {SDL_SCANCODE_NUMLOCKCLEAR, 69}, {SDL_SCANCODE_SCROLLLOCK, 70},
    {SDL_SCANCODE_KP_7, 71},         {SDL_SCANCODE_KP_8, 72},
    {SDL_SCANCODE_KP_9, 73},         {SDL_SCANCODE_KP_MINUS, 74},
    {SDL_SCANCODE_KP_4, 75},         {SDL_SCANCODE_KP_5, 76},
    {SDL_SCANCODE_KP_6, 77},         {SDL_SCANCODE_KP_PLUS, 78},
    {SDL_SCANCODE_KP_1, 79},         {SDL_SCANCODE_KP_2, 80},
    {SDL_SCANCODE_KP_3, 81},         {SDL_SCANCODE_KP_0, 82},
    {SDL_SCANCODE_KP_PERIOD, 83},    {SDL_SCANCODE_NONUSBACKSLASH, 86},
    {SDL_SCANCODE_F11, 87},          {SDL_SCANCODE_F12, 88},
    {SDL_SCANCODE_F13, 100},         {SDL_SCANCODE_F14, 101},
    {SDL_SCANCODE_F15, 102},         {SDL_SCANCODE_KP_EQUALS, 141},
    {SDL_SCANCODE_KP_ENTER, 156},    {SDL_SCANCODE_RCTRL, 157},
    {SDL_SCANCODE_KP_COMMA, 179},    {SDL_SCANCODE_KP_DIVIDE, 181},
    {SDL_SCANCODE_PRINTSCREEN, 183}, {SDL_SCANCODE_RALT, 184},
    {SDL_SCANCODE_PAUSE, 197},       {SDL_SCANCODE_HOME, 199},
    {SDL_SCANCODE_UP, 200},          {SDL_SCANCODE_PAGEUP, 201},
    {SDL_SCANCODE_LEFT, 203},        {SDL_SCANCODE_RIGHT, 205},
    {SDL_SCANCODE_END, 207},         {SDL_SCANCODE_DOWN, 208},
    {SDL_SCANCODE_PAGEDOWN, 209},    {SDL_SCANCODE_INSERT, 210},
    {SDL_SCANCODE_DELETE, 211},      {SDL_SCANCODE_LGUI, 219},
    {SDL_SCANCODE_RGUI, 220},        {SDL_SCANCODE_APPLICATION, 221},
};

// Indexed by SDL axis number, in step with k_axisNames and with the field order in ReadJoystick.
// Changing the order in one place alone would report an axis under the wrong type or name.
const ctlObjectType k_joystickAxes[8] = {ctlObjectType_XAxis,  ctlObjectType_YAxis,  ctlObjectType_ZAxis,
                                         ctlObjectType_RxAxis, ctlObjectType_RyAxis, ctlObjectType_RzAxis,
                                         ctlObjectType_Slider, ctlObjectType_Slider};
const char* const k_axisNames[8] = {"X Axis", "Y Axis", "Z Axis", "X Rotation", "Y Rotation", "Z Rotation",
                                    "Slider", "Slider 2"};

// Rumble commands last this long unless renewed, so a stalled game does not rumble on.
constexpr Uint32 k_rumbleMilliseconds = 1000;

// Owns the SDL handles it opens. A joystick index or pad user index is a position in its own
// lists, not an SDL device index, so it keeps its meaning while devices come and go.
class ctlSdlDeviceSource : public ctlDeviceSource
{
public:
    // The flag says whether the maker got the joystick subsystems started; without them no device
    // is counted and only keyboard and mouse remain.
    explicit ctlSdlDeviceSource(bool joysticks) : m_joysticksStarted(joysticks)
    {
        const int32_t count = joysticks ? SDL_NumJoysticks() : 0;
        for (int32_t index = 0; index < count; ++index)
        {
            // A device goes into one list only: those SDL has a controller mapping for become
            // pads, the others plain joysticks. One that fails to open is skipped and takes no
            // index.
            if (SDL_IsGameController(index))
            {
                SDL_GameController* pad = SDL_GameControllerOpen(index);
                if (pad == nullptr)
                    continue;
                if (SDL_GameControllerHasRumble(pad))
                    crLog_Info("Force feedback available.\n");
                m_pads.push_back({pad, true});
            }
            else
            {
                SDL_Joystick* joystick = SDL_JoystickOpen(index);
                if (joystick == nullptr)
                    continue;
                if (SDL_JoystickHasRumble(joystick))
                    crLog_Info("Force feedback available.\n");
                m_joysticks.push_back(joystick);
            }
        }
        SDL_AddEventWatch(&WatchEvents, this);
    }

    ~ctlSdlDeviceSource() override
    {
        // The watch holds a raw pointer to this object, so it is removed before anything else is
        // torn down.
        SDL_DelEventWatch(&WatchEvents, this);
        SetRelativeMode(false);
        for (SDL_Joystick* joystick : m_joysticks)
            SDL_JoystickClose(joystick);
        for (Pad& pad : m_pads)
        {
            if (pad.controller != nullptr)
                SDL_GameControllerClose(pad.controller);
        }
        // Balances the maker's SDL_InitSubSystem, and comes after the handles are closed because
        // they belong to these subsystems.
        if (m_joysticksStarted)
            SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK);
    }

    bool HasKeyboard() const override { return true; }
    bool HasMouse() const override { return true; }
    int32_t GetJoystickCount() const override { return int32_t(m_joysticks.size()); }
    int32_t GetPadCount() const override { return int32_t(m_pads.size()); }

    // Appends to the list without clearing it. Each entry gives type, instance, offset and name; a
    // joystick index out of range adds nothing.
    void GetObjects(ctlDeviceKind kind, int32_t index, std::vector<ctlDeviceObject>& objects) const override
    {
        if (kind == ctlDeviceKind_Keyboard)
        {
            // Instance and offset are both the key code, the same index ctlSdl_FillKeys writes.
            for (const ScancodeRow& row : k_scancodes)
                objects.push_back({ctlObjectType_Key, row.keyCode, row.keyCode, SDL_GetScancodeName(row.scancode)});
        }
        else if (kind == ctlDeviceKind_Mouse)
        {
            objects.push_back({ctlObjectType_XAxis, 0, 0, "X Axis"});
            objects.push_back({ctlObjectType_YAxis, 1, 4, "Y Axis"});
            objects.push_back({ctlObjectType_ZAxis, 2, 8, "Wheel"});
            // Eight buttons are listed to match the eight-byte button array, though
            // ctlSdl_FillMouseButtons sets at most the first five.
            for (int32_t button = 0; button < 8; ++button)
                objects.push_back({ctlObjectType_Button, 3 + button, 12 + button, "Button " + std::to_string(button)});
        }
        else if (kind == ctlDeviceKind_Joystick && index >= 0 && size_t(index) < m_joysticks.size())
        {
            SDL_Joystick* joystick = m_joysticks[size_t(index)];
            // The limits keep the offset ranges apart: 8 axes of 4 bytes fill 0 to 31, 4 hats fill
            // 32 to 47, and 128 buttons fill 48 to 175.
            const int32_t axes = std::min(SDL_JoystickNumAxes(joystick), 8);
            // The two sliders share a type, so they are told apart by instance: axis 6 is slider 0
            // at offset 24, axis 7 is slider 1 at offset 28.
            for (int32_t axis = 0; axis < axes; ++axis)
                objects.push_back({k_joystickAxes[axis], axis < 6 ? 0 : axis - 6, 4 * axis, k_axisNames[axis]});
            const int32_t hats = std::min(SDL_JoystickNumHats(joystick), 4);
            for (int32_t hat = 0; hat < hats; ++hat)
                objects.push_back({ctlObjectType_Hat, hat, 32 + 4 * hat, "Hat " + std::to_string(hat)});
            const int32_t buttons = std::min(SDL_JoystickNumButtons(joystick), 128);
            for (int32_t button = 0; button < buttons; ++button)
                objects.push_back({ctlObjectType_Button, button, 48 + button, "Button " + std::to_string(button)});
        }
    }

    ctlDeviceResult Acquire(ctlDeviceKind kind, int32_t index) override
    {
        if (kind == ctlDeviceKind_Mouse)
        {
            m_mouseAcquired = true;
            // Exclusive use maps to SDL's relative mode, which hides the cursor and keeps
            // reporting motion at the window's edge.
            SetRelativeMode(m_exclusive);
            return ctlDeviceResult_Ok;
        }
        if (kind == ctlDeviceKind_Joystick)
            return JoystickAttached(index) ? ctlDeviceResult_Ok : ctlDeviceResult_Unplugged;
        return ctlDeviceResult_Ok;
    }

    void Unacquire(ctlDeviceKind kind, int32_t) override
    {
        // Relative mode is left only if the mouse had been acquired; other kinds hold nothing to
        // release.
        if (kind == ctlDeviceKind_Mouse && m_mouseAcquired)
        {
            m_mouseAcquired = false;
            SetRelativeMode(false);
        }
    }

    // Only stores the wish; it takes effect at the next Acquire of the mouse.
    void SetMouseExclusive(bool exclusive) override { m_exclusive = exclusive; }

    // Reading clears the flag, so several focus changes between two calls are reported as one.
    bool TakeActivationChange() override
    {
        const bool changed = m_activationChanged;
        m_activationChanged = false;
        return changed;
    }

    ctlDeviceResult ReadKeyboard(uint8_t keys[256]) override
    {
        int32_t count = 0;
        // SDL owns this array and refreshes it when events are pumped, so the keys are as fresh as
        // the last pump.
        const Uint8* state = SDL_GetKeyboardState(&count);
        if (state == nullptr)
            return ctlDeviceResult_Failed;
        ctlSdl_FillKeys(state, count, keys);
        return ctlDeviceResult_Ok;
    }

    ctlDeviceResult ReadMouse(ctlMouseState& state) override
    {
        int x = 0;
        int y = 0;
        // SDL returns the motion since the previous call and starts again from 0, so each movement
        // is delivered to one read only.
        const Uint32 buttons = SDL_GetRelativeMouseState(&x, &y);
        state.x = x;
        state.y = y;
        state.z = m_wheel;
        // The wheel is used up like the motion; otherwise one notch would be reported again by
        // every later read.
        m_wheel = 0;
        ctlSdl_FillMouseButtons(buttons, state.buttons);
        return ctlDeviceResult_Ok;
    }

    ctlDeviceResult PollJoystick(int32_t index) override
    {
        return JoystickAttached(index) ? ctlDeviceResult_Ok : ctlDeviceResult_Unplugged;
    }

    // Writes only the axes and buttons the device has; the remaining ones keep what the caller put
    // in the state.
    ctlDeviceResult ReadJoystick(int32_t index, ctlJoystickState& state) override
    {
        if (!JoystickAttached(index))
            return ctlDeviceResult_Unplugged;
        SDL_Joystick* joystick = m_joysticks[size_t(index)];
        int32_t* const axes[8] = {&state.x,  &state.y,  &state.z,          &state.rx,
                                  &state.ry, &state.rz, &state.sliders[0], &state.sliders[1]};
        const int32_t axisCount = std::min(SDL_JoystickNumAxes(joystick), 8);
        for (int32_t axis = 0; axis < axisCount; ++axis)
            *axes[axis] = ctlSdl_AxisToRange(SDL_JoystickGetAxis(joystick, axis));
        // All hats are set to centred first because 0 means up: a hat the device lacks would
        // otherwise read as held up if the state was zeroed.
        for (uint32_t& hat : state.hats)
            hat = ctlHat_Centred;
        const int32_t hatCount = std::min(SDL_JoystickNumHats(joystick), 4);
        for (int32_t hat = 0; hat < hatCount; ++hat)
            state.hats[hat] = ctlSdl_HatToDegrees(SDL_JoystickGetHat(joystick, hat));
        const int32_t buttonCount = std::min(SDL_JoystickNumButtons(joystick), 128);
        for (int32_t button = 0; button < buttonCount; ++button)
            state.buttons[button] = SDL_JoystickGetButton(joystick, button) ? 0x80 : 0;
        return ctlDeviceResult_Ok;
    }

    // Returns false, with the state untouched, when the slot does not exist or its pad is gone and
    // no replacement can be opened.
    bool ReadPad(int32_t userIndex, ctlPadState& state) override
    {
        if (userIndex < 0 || size_t(userIndex) >= m_pads.size())
            return false;
        Pad& pad = m_pads[size_t(userIndex)];
        // A detached pad is looked for again on each read, so a pad plugged back in resumes in the
        // same slot without rebuilding the source.
        if (pad.controller == nullptr || !SDL_GameControllerGetAttached(pad.controller))
        {
            if (!Reopen(pad))
                return false;
        }
        bool buttons[SDL_CONTROLLER_BUTTON_MAX];
        for (int32_t button = 0; button < SDL_CONTROLLER_BUTTON_MAX; ++button)
            buttons[button] = SDL_GameControllerGetButton(pad.controller, SDL_GameControllerButton(button)) != 0;
        Sint16 axes[SDL_CONTROLLER_AXIS_MAX];
        for (int32_t axis = 0; axis < SDL_CONTROLLER_AXIS_MAX; ++axis)
            axes[axis] = SDL_GameControllerGetAxis(pad.controller, SDL_GameControllerAxis(axis));
        state = ctlSdl_MakePadState(buttons, axes);
        return true;
    }

    // Returns 0 when the command was accepted or is being ignored, and -1 for a slot without a pad
    // or for the first failed command.
    int32_t SetPadMotors(int32_t userIndex, uint16_t low, uint16_t high) override
    {
        if (userIndex < 0 || size_t(userIndex) >= m_pads.size() || m_pads[size_t(userIndex)].controller == nullptr)
            return -1;
        Pad& pad = m_pads[size_t(userIndex)];
        // After a failure, commands are dropped and answered with 0 until Reopen puts a new
        // controller in the slot.
        if (!pad.canRumble)
            return 0;
        if (SDL_GameControllerRumble(pad.controller, low, high, k_rumbleMilliseconds) == 0)
            return 0;
        // A pad without motors answers this every time: it is reported once.
        pad.canRumble = false;
        return -1;
    }

private:
    struct Pad
    {
        SDL_GameController* controller;
        bool canRumble;
    };

    // SDL calls this as events enter the queue, so wheel and focus changes are noted without
    // taking them from the code that handles the window's events. SDL ignores a watch's return
    // value.
    static int SDLCALL WatchEvents(void* user, SDL_Event* event)
    {
        ctlSdlDeviceSource* source = static_cast<ctlSdlDeviceSource*>(user);
        if (event->type == SDL_MOUSEWHEEL)
            source->m_wheel += ctlSdl_WheelDelta(event->wheel);
        else if (ctlSdl_IsActivationChange(*event))
            source->m_activationChanged = true;
        return 1;
    }

    void SetRelativeMode(bool relative) { SDL_SetRelativeMouseMode(relative ? SDL_TRUE : SDL_FALSE); }

    bool JoystickAttached(int32_t index) const
    {
        return index >= 0 && size_t(index) < m_joysticks.size() && SDL_JoystickGetAttached(m_joysticks[size_t(index)]);
    }

    // A pad plugged in again comes back as a new device: take the first game controller that
    // none of the pads has open.
    bool Reopen(Pad& pad)
    {
        const int32_t count = SDL_NumJoysticks();
        for (int32_t index = 0; index < count; ++index)
        {
            if (!SDL_IsGameController(index))
                continue;
            // Device indices shift as devices come and go, so an open pad is recognized by its
            // instance id, which stays with one connection.
            const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
            bool open = false;
            for (const Pad& other : m_pads)
            {
                // Only attached pads count as holding a device; the detached pad being replaced
                // therefore never blocks the search.
                if (other.controller != nullptr && SDL_GameControllerGetAttached(other.controller) &&
                    SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(other.controller)) == id)
                    open = true;
            }
            if (open)
                continue;
            SDL_GameController* controller = SDL_GameControllerOpen(index);
            if (controller == nullptr)
                continue;
            // The old handle is closed only once the new one is open, so a failed search leaves
            // the slot as it was.
            if (pad.controller != nullptr)
                SDL_GameControllerClose(pad.controller);
            pad.controller = controller;
            // The new controller may have motors even if the last command to the old one failed.
            pad.canRumble = true;
            return true;
        }
        return false;
    }

    bool m_joysticksStarted;
    // Starts true, so acquiring the mouse turns relative mode on unless SetMouseExclusive(false)
    // came first.
    bool m_exclusive = true;
    bool m_mouseAcquired = false;
    // Wheel movement gathered by WatchEvents since the last ReadMouse.
    int32_t m_wheel = 0;
    bool m_activationChanged = false;
    std::vector<SDL_Joystick*> m_joysticks;
    std::vector<Pad> m_pads;
};

// The comma expression exists for its side effect: initializing this constant registers the maker
// during static initialization.
const bool s_makerRegistered = (ctl_SetDeviceSourceMaker(&ctlSdl_MakeDeviceSource), true);
}  // namespace

// Searches the table in order and returns -1 for a key the keyboard device does not have.
int32_t ctlSdl_ScancodeToKeyCode(SDL_Scancode scancode)
{
    for (const ScancodeRow& row : k_scancodes)
    {
        if (row.scancode == scancode)
            return row.keyCode;
    }
    return -1;
}

// Every byte is cleared first, so released keys and codes without a table row read 0, and a null
// array reads as no key down.
void ctlSdl_FillKeys(const Uint8* sdlKeys, int32_t count, uint8_t keys[256])
{
    std::memset(keys, 0, 256);
    if (sdlKeys == nullptr)
        return;
    for (const ScancodeRow& row : k_scancodes)
    {
        // The count check comes before the access and keeps the index inside SDL's array.
        if (int32_t(row.scancode) < count && sdlKeys[row.scancode] != 0)
            keys[row.keyCode] = 0x80;
    }
}

// Angles are in hundredths of a degree, clockwise from up, so right is 9000. Centred and any
// combination not listed give ctlHat_Centred, since 0 is already taken by up.
uint32_t ctlSdl_HatToDegrees(Uint8 hat)
{
    switch (hat)
    {
    case SDL_HAT_UP:
        return 0;
    case SDL_HAT_RIGHTUP:
        return 4500;
    case SDL_HAT_RIGHT:
        return 9000;
    case SDL_HAT_RIGHTDOWN:
        return 13500;
    case SDL_HAT_DOWN:
        return 18000;
    case SDL_HAT_LEFTDOWN:
        return 22500;
    case SDL_HAT_LEFT:
        return 27000;
    case SDL_HAT_LEFTUP:
        return 31500;
    default:
        return ctlHat_Centred;
    }
}

// Maps a stick's range to -100..100. Half the divisor is added away from zero before the
// truncating division: 500 gives (100000 + 32767) / 65534 = 2, where the exact value is about
// 1.53.
int32_t ctlSdl_AxisToRange(Sint16 value)
{
    // Round to the nearest step; -32768 would give -100.003.
    const int32_t scaled = (int32_t(value) * 200 + (value >= 0 ? 32767 : -32767)) / (2 * 32767);
    return std::clamp(scaled, -100, 100);
}

// SDL numbers left, middle, right as 1, 2, 3, while the engine's order is left, right, middle, so
// the last two swap places.
int32_t ctlSdl_MouseButtonIndex(int32_t sdlButton)
{
    switch (sdlButton)
    {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    case SDL_BUTTON_X1:
        return 3;
    case SDL_BUTTON_X2:
        return 4;
    default:
        return -1;
    }
}

void ctlSdl_FillMouseButtons(Uint32 mask, uint8_t buttons[8])
{
    std::memset(buttons, 0, 8);
    for (int32_t sdlButton = 1; sdlButton <= 5; ++sdlButton)
    {
        // The loop covers just SDL's five buttons, each of which has an index, so the -1 answer
        // never reaches the array. The right button, SDL's 3, sets byte 1.
        if ((mask & SDL_BUTTON(sdlButton)) != 0)
            buttons[ctlSdl_MouseButtonIndex(sdlButton)] = 0x80;
    }
}

// Builds the pad state from plain arrays without calling SDL, so it can be run without a device.
// Buttons missing from the table, such as the guide button, are dropped.
ctlPadState ctlSdl_MakePadState(const bool buttons[SDL_CONTROLLER_BUTTON_MAX], const Sint16 axes[SDL_CONTROLLER_AXIS_MAX])
{
    struct ButtonBit
    {
        SDL_GameControllerButton button;
        uint16_t bit;
    };
    static const ButtonBit k_bits[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, ctlPadButton_Up},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, ctlPadButton_Down},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, ctlPadButton_Left},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, ctlPadButton_Right},
        {SDL_CONTROLLER_BUTTON_START, ctlPadButton_Start},
        {SDL_CONTROLLER_BUTTON_BACK, ctlPadButton_Back},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, ctlPadButton_LeftThumb},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, ctlPadButton_RightThumb},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, ctlPadButton_LeftShoulder},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, ctlPadButton_RightShoulder},
        {SDL_CONTROLLER_BUTTON_A, ctlPadButton_A},
        {SDL_CONTROLLER_BUTTON_B, ctlPadButton_B},
        {SDL_CONTROLLER_BUTTON_X, ctlPadButton_X},
        {SDL_CONTROLLER_BUTTON_Y, ctlPadButton_Y},
    };
    ctlPadState state;
    // Fields that nothing below fills, and the bits of buttons that are up, stay 0.
    std::memset(&state, 0, sizeof(state));
    for (const ButtonBit& entry : k_bits)
    {
        if (buttons[entry.button])
            state.buttons = uint16_t(state.buttons | entry.bit);
    }
    // Scales a trigger to 0..255, rounding down: 16384 gives 127 and 32767 gives 255. Negative
    // values are held at 0, as they would wrap in the unsigned byte.
    auto trigger = [](Sint16 value) { return uint8_t(std::clamp(int32_t(value), 0, 32767) * 255 / 32767); };
    // -1 - y turns -32768..32767 into 32767..-32768 exactly.
    auto flip = [](Sint16 value) { return int16_t(-1 - int32_t(value)); };
    state.leftTrigger = trigger(axes[SDL_CONTROLLER_AXIS_TRIGGERLEFT]);
    state.rightTrigger = trigger(axes[SDL_CONTROLLER_AXIS_TRIGGERRIGHT]);
    state.thumbLX = axes[SDL_CONTROLLER_AXIS_LEFTX];
    // SDL's stick y grows downward; the flip makes up positive. The x axes already run the same
    // way and are copied as they are.
    state.thumbLY = flip(axes[SDL_CONTROLLER_AXIS_LEFTY]);
    state.thumbRX = axes[SDL_CONTROLLER_AXIS_RIGHTX];
    state.thumbRY = flip(axes[SDL_CONTROLLER_AXIS_RIGHTY]);
    return state;
}

// Each notch counts 120. A flipped wheel reports its y with the opposite sign, so y = -2 on one
// gives 240.
int32_t ctlSdl_WheelDelta(const SDL_MouseWheelEvent& wheel)
{
    const int32_t notches = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -wheel.y : wheel.y;
    return notches * 120;
}

// Gaining and losing focus both count; the caller learns that activation changed, not in which
// direction.
bool ctlSdl_IsActivationChange(const SDL_Event& event)
{
    return event.type == SDL_WINDOWEVENT &&
           (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || event.window.event == SDL_WINDOWEVENT_FOCUS_LOST);
}

// Returns null when SDL video has not been started, so the window must exist in SDL's terms before
// the source is made.
ctlDeviceSource* ctlSdl_MakeDeviceSource()
{
    // Keyboard and mouse come through the game window; without one the run is headless.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return nullptr;
    // Failure here is not fatal: the source is still made, with keyboard and mouse only, and its
    // destructor then leaves these subsystems alone.
    const bool joysticks = SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0;
    if (!joysticks)
        crLog_Warning("ctlSdl_MakeDeviceSource - no joysticks or game controllers: %s\n", SDL_GetError());
    return new ctlSdlDeviceSource(joysticks);
}
