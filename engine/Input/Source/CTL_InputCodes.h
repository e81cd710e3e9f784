#pragma once
// Input codes: fixed numbers that name the same key, button or axis on every machine,
// and the tables that recognise device objects and read pad inputs by code.

#include <cstdint>

enum ctlInputCode : int32_t
{
    ctlInputCode_FirstKey = 0,
    ctlInputCode_LastKey = 101,
    ctlInputCode_MouseX = 102,
    ctlInputCode_MouseY = 103,
    ctlInputCode_MouseWheel = 104,
    ctlInputCode_MouseButton1 = 105,
    ctlInputCode_MouseButton8 = 112,
    ctlInputCode_JoyX = 113,
    ctlInputCode_JoyY = 114,
    ctlInputCode_JoyZ = 115,
    ctlInputCode_JoyXRotation = 116,
    ctlInputCode_JoyYRotation = 117,
    ctlInputCode_JoyZRotation = 118,
    ctlInputCode_JoySlider = 119,
    ctlInputCode_JoyButton1 = 120,
    ctlInputCode_JoyButton16 = 135,
    ctlInputCode_JoyHatUp = 136,
    ctlInputCode_JoyHatDown = 137,
    ctlInputCode_JoyHatLeft = 138,
    ctlInputCode_JoyHatRight = 139,
    ctlInputCode_FirstPad = 140,
    ctlInputCode_LastPad = 159,
    ctlInputCode_Count = 160,
    // The position a controller answers for a code that none of its inputs has.
    ctlInputCode_NotFound = 160
};

constexpr int32_t ctlInputCode_PadCount = 20;

// The kind of device an object belongs to.
enum ctlDeviceKind : int32_t
{
    ctlDeviceKind_None = 0,
    ctlDeviceKind_Keyboard,
    ctlDeviceKind_Mouse,
    ctlDeviceKind_Joystick
};

// The type of a device object.
enum ctlObjectType : int32_t
{
    ctlObjectType_None = 0,
    ctlObjectType_Key,
    ctlObjectType_XAxis,
    ctlObjectType_YAxis,
    ctlObjectType_ZAxis,
    ctlObjectType_RxAxis,
    ctlObjectType_RyAxis,
    ctlObjectType_RzAxis,
    ctlObjectType_Slider,
    ctlObjectType_Button,
    ctlObjectType_Hat
};

// One row of the device-object table: row n recognises the object of code n.
struct ctlDeviceObjectEntry
{
    int32_t instance;
    ctlObjectType objectType;
    ctlDeviceKind deviceKind;
    bool anyInstance; // the instance number is not compared
};

// The row of a code (null outside 0..159).
const ctlDeviceObjectEntry* ctlDeviceObject_GetEntry(int32_t code);
// The code of the first row, in code order, that matches the object (instances compared on
// their low 8 bits unless the row takes any instance), or -1.
int32_t ctlDeviceObject_FindCode(ctlDeviceKind deviceKind, ctlObjectType objectType, int32_t instance);
// The keyboard key code (set-1 scan code, 128 added for extended keys) of a key code 0..101,
// or -1.
int32_t ctlKeyCode_GetScanCode(int32_t code);

// One row of the pad input table (codes 140 to 159), read against the pad record.
struct ctlPadInputEntry
{
    const char* name;
    bool button;
    int32_t shift;
    uint32_t mask;
    int32_t offset; // byte offset of an analogue value in the pad record, -1 when none
    bool isSigned;
    int32_t minimum;
    int32_t maximum;
};

// The row of a pad input code (null outside 140..159).
const ctlPadInputEntry* ctlPadInput_GetEntry(int32_t code);

// The state record of a pad: buttons word, two trigger bytes, four signed thumb values.
struct ctlPadState
{
    uint16_t buttons;
    uint8_t leftTrigger;
    uint8_t rightTrigger;
    int16_t thumbLX;
    int16_t thumbLY;
    int16_t thumbRX;
    int16_t thumbRY;
};
static_assert(sizeof(ctlPadState) == 12, "the pad record is 12 bytes");

// Bits of the pad's buttons word.
enum ctlPadButton : uint16_t
{
    ctlPadButton_Up = 0x0001,
    ctlPadButton_Down = 0x0002,
    ctlPadButton_Left = 0x0004,
    ctlPadButton_Right = 0x0008,
    ctlPadButton_Start = 0x0010,
    ctlPadButton_Back = 0x0020,
    ctlPadButton_LeftThumb = 0x0040,
    ctlPadButton_RightThumb = 0x0080,
    ctlPadButton_LeftShoulder = 0x0100,
    ctlPadButton_RightShoulder = 0x0200,
    ctlPadButton_A = 0x1000,
    ctlPadButton_B = 0x2000,
    ctlPadButton_X = 0x4000,
    ctlPadButton_Y = 0x8000
};

// (value - minimum) / (maximum - minimum), or for signed values
// (value - minimum) * 2 / (maximum - minimum) - 1; not clamped.
float ctl_NormaliseRange(int32_t value, int32_t minimum, int32_t maximum, bool isSigned);

// The value of a pad input from the pad record; the thumbs are taken divided by 256 (rounding
// toward zero) first.
float ctlPadInput_Read(const ctlPadInputEntry& entry, const ctlPadState& state);
