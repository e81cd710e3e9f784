/*
 * Two constant tables indexed by input code: one ties codes to keyboard, mouse and joystick
 * objects, the other says how a pad input is read from the pad record. A device object becomes a
 * code by a linear search of the first table, and a pad reading becomes a float through
 * ctlPadInput_Read, which scales analogue values with ctl_NormaliseRange. The first table is
 * filled during static initialisation, its keyboard rows from the scan codes kept with the key
 * names; after that neither table changes.
 */
#include "Input/CTL_InputCodes.h"

#include <cstring>

namespace
{
// Row n recognises the device object of code n; rows without an object never match.
struct ctlDeviceObjectTable
{
    ctlDeviceObjectEntry rows[ctlInputCode_Count];

    // rows() zeroes the table first, so the codes not set below, the joystick hats (136 to 139)
    // and the pad codes (140 to 159), keep kind and type None.
    ctlDeviceObjectTable() : rows()
    {
        // ctlKeyCode_GetScanCode reads an array of literal constants, which is ready before
        // dynamic initialisation starts, so the order in which source files are initialised does
        // not matter here.
        for (int32_t code = 0; code <= ctlInputCode_LastKey; ++code)
            rows[code] = {ctlKeyCode_GetScanCode(code), ctlObjectType_Key, ctlDeviceKind_Keyboard, false};
        rows[ctlInputCode_MouseX] = {0, ctlObjectType_XAxis, ctlDeviceKind_Mouse, true};
        rows[ctlInputCode_MouseY] = {0, ctlObjectType_YAxis, ctlDeviceKind_Mouse, true};
        rows[ctlInputCode_MouseWheel] = {0, ctlObjectType_ZAxis, ctlDeviceKind_Mouse, true};
        // The mouse numbers its three axes 0 to 2, so the buttons start at instance 3.
        for (int32_t button = 0; button < 8; ++button)
            rows[ctlInputCode_MouseButton1 + button] = {3 + button, ctlObjectType_Button, ctlDeviceKind_Mouse, false};
        const ctlObjectType axes[7] = {ctlObjectType_XAxis,  ctlObjectType_YAxis,  ctlObjectType_ZAxis, ctlObjectType_RxAxis,
                                       ctlObjectType_RyAxis, ctlObjectType_RzAxis, ctlObjectType_Slider};
        for (int32_t axis = 0; axis < 7; ++axis)
            rows[ctlInputCode_JoyX + axis] = {0, axes[axis], ctlDeviceKind_Joystick, true};
        for (int32_t button = 0; button < 16; ++button)
            rows[ctlInputCode_JoyButton1 + button] = {button, ctlObjectType_Button, ctlDeviceKind_Joystick, false};
    }
};

const ctlDeviceObjectTable k_deviceObjects;

// Row 0 belongs to code 140. A button's bit is mask << shift, so Button_A is 0x10 << 8 = 0x1000; a
// row with an offset is read from that byte of ctlPadState instead, such as 2 for the left
// trigger, and its mask and shift go unused.
const ctlPadInputEntry k_padInputs[ctlInputCode_PadCount] = {
    {"Button_Up", true, 0, 0x01, -1, false, 0, 0},
    {"Button_Down", true, 0, 0x02, -1, false, 0, 0},
    {"Button_Left", true, 0, 0x04, -1, false, 0, 0},
    {"Button_Right", true, 0, 0x08, -1, false, 0, 0},
    {"Button_Start", true, 0, 0x10, -1, false, 0, 0},
    {"Button_Back", true, 0, 0x20, -1, false, 0, 0},
    {"Button_LeftThumb", true, 0, 0x40, -1, false, 0, 0},
    {"Button_RightThumb", true, 0, 0x80, -1, false, 0, 0},
    {"Button_LeftShoulder", true, 8, 0x01, -1, false, 0, 255},
    {"Button_RightShoulder", true, 8, 0x02, -1, false, 0, 255},
    {"Button_A", true, 8, 0x10, -1, false, 0, 255},
    {"Button_B", true, 8, 0x20, -1, false, 0, 255},
    {"Button_X", true, 8, 0x40, -1, false, 0, 255},
    {"Button_Y", true, 8, 0x80, -1, false, 0, 255},
    {"Button_LeftTrigger", false, -1, 0xFF, 2, false, 0, 255},
    {"Button_RightTrigger", false, -1, 0xFF, 3, false, 0, 255},
    {"Axis_Lx", false, -1, 0xFF, 4, true, -128, 127},
    {"Axis_Ly", false, -1, 0xFF, 6, true, -128, 127},
    {"Axis_Rx", false, -1, 0xFF, 8, true, -128, 127},
    {"Axis_Ry", false, -1, 0xFF, 10, true, -128, 127},
};
}  // namespace

const ctlDeviceObjectEntry* ctlDeviceObject_GetEntry(int32_t code)
{
    return code >= 0 && code < ctlInputCode_Count ? &k_deviceObjects.rows[code] : nullptr;
}

int32_t ctlDeviceObject_FindCode(ctlDeviceKind deviceKind, ctlObjectType objectType, int32_t instance)
{
    // Unset rows hold None in both fields, so without this test a search for None could match the
    // first hat row and answer 136.
    if (deviceKind == ctlDeviceKind_None || objectType == ctlObjectType_None)
        return -1;
    for (int32_t code = 0; code < ctlInputCode_Count; ++code)
    {
        const ctlDeviceObjectEntry& row = k_deviceObjects.rows[code];
        if (row.deviceKind != deviceKind || row.objectType != objectType)
            continue;
        // An instance of 0x1CB is compared as 0xCB, 203, and so finds the key of code 1.
        if (row.anyInstance || (row.instance & 0xFF) == (instance & 0xFF))
            return code;
    }
    return -1;
}

const ctlPadInputEntry* ctlPadInput_GetEntry(int32_t code)
{
    return code >= ctlInputCode_FirstPad && code <= ctlInputCode_LastPad ? &k_padInputs[code - ctlInputCode_FirstPad]
                                                                         : nullptr;
}

float ctl_NormaliseRange(int32_t value, int32_t minimum, int32_t maximum, bool isSigned)
{
    // The two limits must differ. Unsigned 0..255 maps 255 to 1; signed -128..127 maps -128 to -1
    // and 127 to 255 * 2 / 255 - 1 = 1, while 0 gives 256 / 255 - 1, about 0.004.
    const float range = float(maximum - minimum);
    if (isSigned)
        return float(value - minimum) * 2.0f / range - 1.0f;
    return float(value - minimum) / range;
}

float ctlPadInput_Read(const ctlPadInputEntry& entry, const ctlPadState& state)
{
    if (entry.offset != -1)
    {
        // The record is copied to bytes so that a field can be picked by offset; memcpy keeps the
        // int16_t read below free of alignment and aliasing trouble.
        unsigned char record[sizeof(ctlPadState)];
        std::memcpy(record, &state, sizeof(record));
        int32_t value = 0;
        if (entry.isSigned)
        {
            int16_t raw = 0;
            std::memcpy(&raw, record + entry.offset, sizeof(raw));
            // Integer division rounds toward zero: -32768..32767 becomes -128..127.
            value = int32_t(raw) / 256;
        }
        else
        {
            value = record[entry.offset];
        }
        return ctl_NormaliseRange(value, entry.minimum, entry.maximum, entry.isSigned);
    }
    if (entry.button)
        return (uint32_t(state.buttons) & (entry.mask << entry.shift)) != 0 ? 1.0f : 0.0f;
    return 0.0f;
}
