#include <gtest/gtest.h>

#include <cstring>

#include "Input/CTL_InputCodes.h"
#include "Input/CTL_KeyName.h"

namespace
{
struct NameCase
{
    int32_t code;
    const char* name;
};

TEST(ctlKeyName, NamesByCode)
{
    const NameCase cases[] = {
        {0, "key_up"},         {1, "key_left"},        {2, "key_right"},        {3, "key_down"},
        {67, "key_space"},     {101, "key_f12"},       {102, "mouse_x"},        {104, "mouse_wheel"},
        {105, "mouse_button_1"}, {112, "mouse_button_8"}, {113, "joy_x"},       {119, "joy_slider"},
        {135, "joy_button_16"}, {136, "joy_hat_up"},   {139, "joy_hat_right"},  {140, "button_up"},
        {150, "button_a"},     {155, "button_right_trigger"}, {156, "axis_left_x"}, {159, "axis_right_y"},
        {160, ""},             {-1, ""},               {100000, ""},
    };
    for (const NameCase& c : cases)
        EXPECT_STREQ(c.name, ctlKeyName_GetName(c.code)) << "code " << c.code;
}

TEST(ctlKeyName, EveryCodeHasOneNameThatLeadsBack)
{
    for (int32_t code = 0; code < ctlInputCode_Count; ++code)
    {
        const char* name = ctlKeyName_GetName(code);
        ASSERT_GT(std::strlen(name), 0u) << code;
        EXPECT_EQ(code, ctlKeyName_GetCode(name)) << name;
        EXPECT_EQ(code, ctlKeyName_GetCode(crString(name))) << name;
    }
}

TEST(ctlKeyName, CodesByName)
{
    const NameCase cases[] = {
        {67, "key_space"}, {150, "button_a"}, {156, "axis_left_x"},
        // Case, prefixes and trailing text do not match.
        {-1, "Key_Space"}, {-1, "key_spac"}, {-1, "key_space "}, {-1, ""}, {-1, "nonstandard_7"},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(c.code, ctlKeyName_GetCode(c.name)) << c.name;
    EXPECT_EQ(-1, ctlKeyName_GetCode(static_cast<const char*>(nullptr)));
}

TEST(ctlKeyName, AliasesComeFirstAndAreCleared)
{
    ctlKeyName_AddAlias("fire", 67);
    ctlKeyName_AddAlias("key_up", 3);
    EXPECT_EQ(67, ctlKeyName_GetCode("fire"));
    EXPECT_EQ(3, ctlKeyName_GetCode("key_up"));
    ctlKeyName_ClearAliases();
    EXPECT_EQ(-1, ctlKeyName_GetCode("fire"));
    EXPECT_EQ(0, ctlKeyName_GetCode("key_up"));
}

struct MatchCase
{
    ctlDeviceKind kind;
    ctlObjectType type;
    int32_t instance;
    int32_t code;
};

TEST(ctlDeviceObject, Matching)
{
    const MatchCase cases[] = {
        {ctlDeviceKind_Keyboard, ctlObjectType_Key, 200, 0},   // up arrow
        {ctlDeviceKind_Keyboard, ctlObjectType_Key, 208, 3},
        {ctlDeviceKind_Keyboard, ctlObjectType_Key, 57, 67},   // space
        {ctlDeviceKind_Keyboard, ctlObjectType_Key, 88, 101},  // F12
        {ctlDeviceKind_Keyboard, ctlObjectType_Key, 141, -1},  // numeric-pad equals: no row
        {ctlDeviceKind_Keyboard, ctlObjectType_Key, 200 + 256, 0}, // compared on the low 8 bits
        {ctlDeviceKind_Mouse, ctlObjectType_XAxis, 0, 102},
        {ctlDeviceKind_Mouse, ctlObjectType_ZAxis, 2, 104},
        {ctlDeviceKind_Mouse, ctlObjectType_Button, 3, 105},
        {ctlDeviceKind_Mouse, ctlObjectType_Button, 10, 112},
        {ctlDeviceKind_Mouse, ctlObjectType_Button, 2, -1},
        {ctlDeviceKind_Mouse, ctlObjectType_Button, 11, -1},
        {ctlDeviceKind_Joystick, ctlObjectType_XAxis, 0, 113},
        {ctlDeviceKind_Joystick, ctlObjectType_XAxis, 5, 113},  // a second X axis: any instance
        {ctlDeviceKind_Joystick, ctlObjectType_Slider, 1, 119},
        {ctlDeviceKind_Joystick, ctlObjectType_Button, 0, 120},
        {ctlDeviceKind_Joystick, ctlObjectType_Button, 15, 135},
        {ctlDeviceKind_Joystick, ctlObjectType_Button, 16, -1},
        {ctlDeviceKind_Joystick, ctlObjectType_Hat, 0, -1},     // hats are made directly
        {ctlDeviceKind_Joystick, ctlObjectType_Key, 200, -1},
        {ctlDeviceKind_None, ctlObjectType_None, 0, -1},
    };
    for (const MatchCase& c : cases)
        EXPECT_EQ(c.code, ctlDeviceObject_FindCode(c.kind, c.type, c.instance))
            << "kind " << c.kind << " type " << c.type << " instance " << c.instance;
}

TEST(ctlDeviceObject, RowsOfKeysCarryTheirScanCodes)
{
    for (int32_t code = 0; code <= ctlInputCode_LastKey; ++code)
    {
        const ctlDeviceObjectEntry* row = ctlDeviceObject_GetEntry(code);
        ASSERT_NE(nullptr, row);
        EXPECT_EQ(ctlKeyCode_GetScanCode(code), row->instance);
        EXPECT_EQ(code, ctlDeviceObject_FindCode(ctlDeviceKind_Keyboard, ctlObjectType_Key, row->instance));
    }
    EXPECT_EQ(nullptr, ctlDeviceObject_GetEntry(160));
    EXPECT_EQ(-1, ctlKeyCode_GetScanCode(102));
}

struct PadCase
{
    int32_t code;
    ctlPadState state;
    float value;
};

TEST(ctlPadInput, ReadsTheRecord)
{
    const PadCase cases[] = {
        {140, {ctlPadButton_Up, 0, 0, 0, 0, 0, 0}, 1.0f},
        {140, {ctlPadButton_Down, 0, 0, 0, 0, 0, 0}, 0.0f},
        {148, {ctlPadButton_LeftShoulder, 0, 0, 0, 0, 0, 0}, 1.0f},
        {150, {ctlPadButton_A, 0, 0, 0, 0, 0, 0}, 1.0f},
        {153, {ctlPadButton_Y, 0, 0, 0, 0, 0, 0}, 1.0f},
        {153, {ctlPadButton_X, 0, 0, 0, 0, 0, 0}, 0.0f},
        {154, {0, 255, 0, 0, 0, 0, 0}, 1.0f},
        {154, {0, 0, 255, 0, 0, 0, 0}, 0.0f},
        {155, {0, 0, 51, 0, 0, 0, 0}, 0.2f},
        {156, {0, 0, 0, -32768, 0, 0, 0}, -1.0f},
        {156, {0, 0, 0, 32767, 0, 0, 0}, 1.0f},
        {156, {0, 0, 0, 0, 0, 0, 0}, 1.0f / 255.0f},
        {156, {0, 0, 0, -255, 0, 0, 0}, 1.0f / 255.0f}, // rounds toward zero to 0
        {157, {0, 0, 0, 0, -32768, 0, 0}, -1.0f},
        {158, {0, 0, 0, 0, 0, 32767, 0}, 1.0f},
        {159, {0, 0, 0, 0, 0, 0, -32768}, -1.0f},
    };
    for (const PadCase& c : cases)
    {
        const ctlPadInputEntry* entry = ctlPadInput_GetEntry(c.code);
        ASSERT_NE(nullptr, entry);
        EXPECT_NEAR(c.value, ctlPadInput_Read(*entry, c.state), 1e-6f) << "code " << c.code;
    }
    EXPECT_STREQ("Button_Up", ctlPadInput_GetEntry(140)->name);
    EXPECT_STREQ("Axis_Ry", ctlPadInput_GetEntry(159)->name);
    EXPECT_EQ(nullptr, ctlPadInput_GetEntry(139));
    EXPECT_EQ(nullptr, ctlPadInput_GetEntry(160));
}

TEST(ctlPadInput, NormaliseRange)
{
    EXPECT_FLOAT_EQ(0.5f, ctl_NormaliseRange(50, 0, 100, false));
    EXPECT_FLOAT_EQ(0.0f, ctl_NormaliseRange(50, 0, 100, true));
    EXPECT_FLOAT_EQ(2.0f, ctl_NormaliseRange(200, 0, 100, false)); // not clamped
}
}  // namespace
