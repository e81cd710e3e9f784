/*
 * Translates between input codes and their text names, and from key codes to scan codes. A name is
 * looked up in a changeable alias map first and then in the fixed name table; the way back from
 * code to name uses the table alone. The alias map is shared by the whole process and has no lock,
 * so changes to it must not run beside lookups on other threads. The scan codes sit in a separate
 * array that is indexed by code, not by name row.
 */
#include "Input/CTL_KeyName.h"

#include <cstring>
#include <map>
#include <string>

#include "Input/CTL_InputCodes.h"

namespace
{
struct ctlKeyNameRow
{
    const char* name;
    int32_t code;
};

// In code order, except that "key_down" is the second row: searches meet the rows in this order.
const ctlKeyNameRow k_keyNames[ctlInputCode_Count] = {
    {"key_up", 0},
    {"key_down", 3},
    {"key_left", 1},
    {"key_right", 2},
    {"key_a", 4},
    {"key_b", 5},
    {"key_c", 6},
    {"key_d", 7},
    {"key_e", 8},
    {"key_f", 9},
    {"key_g", 10},
    {"key_h", 11},
    {"key_i", 12},
    {"key_j", 13},
    {"key_k", 14},
    {"key_l", 15},
    {"key_m", 16},
    {"key_n", 17},
    {"key_o", 18},
    {"key_p", 19},
    {"key_q", 20},
    {"key_r", 21},
    {"key_s", 22},
    {"key_t", 23},
    {"key_u", 24},
    {"key_v", 25},
    {"key_w", 26},
    {"key_x", 27},
    {"key_y", 28},
    {"key_z", 29},
    {"key_1", 30},
    {"key_2", 31},
    {"key_3", 32},
    {"key_4", 33},
    {"key_5", 34},
    {"key_6", 35},
    {"key_7", 36},
    {"key_8", 37},
    {"key_9", 38},
    {"key_0", 39},
    {"key_minus", 40},
    {"key_equals", 41},
    {"key_openSquareBracket", 42},
    {"key_closeSquareBracket", 43},
    {"key_semiColon", 44},
    {"key_singleQuote", 45},
    {"key_grave", 46},
    {"key_backslash", 47},
    {"key_comma", 48},
    {"key_period", 49},
    {"key_forwardSlash", 50},
    {"key_numpad_asterix", 51},
    {"key_numpad_minus", 52},
    {"key_numpad_plus", 53},
    {"key_numpad_forwardSlash", 54},
    {"key_numpad_1", 55},
    {"key_numpad_2", 56},
    {"key_numpad_3", 57},
    {"key_numpad_4", 58},
    {"key_numpad_5", 59},
    {"key_numpad_6", 60},
    {"key_numpad_7", 61},
    {"key_numpad_8", 62},
    {"key_numpad_9", 63},
    {"key_numpad_0", 64},
    {"key_numpad_delete", 65},
    {"key_numpad_enter", 66},
    {"key_space", 67},
    {"key_enter", 68},
    {"key_esc", 69},
    {"key_backspace", 70},
    {"key_tab", 71},
    {"key_home", 72},
    {"key_end", 73},
    {"key_pageUp", 74},
    {"key_pageDown", 75},
    {"key_pause", 76},
    {"key_insert", 77},
    {"key_delete", 78},
    {"key_leftShift", 79},
    {"key_rightShift", 80},
    {"key_leftCtrl", 81},
    {"key_rightCtrl", 82},
    {"key_leftAlt", 83},
    {"key_rightAlt", 84},
    {"key_leftWindows", 85},
    {"key_rightWindows", 86},
    {"key_capsLock", 87},
    {"key_numLock", 88},
    {"key_scrollLock", 89},
    {"key_f1", 90},
    {"key_f2", 91},
    {"key_f3", 92},
    {"key_f4", 93},
    {"key_f5", 94},
    {"key_f6", 95},
    {"key_f7", 96},
    {"key_f8", 97},
    {"key_f9", 98},
    {"key_f10", 99},
    {"key_f11", 100},
    {"key_f12", 101},
    {"mouse_x", 102},
    {"mouse_y", 103},
    {"mouse_wheel", 104},
    {"mouse_button_1", 105},
    {"mouse_button_2", 106},
    {"mouse_button_3", 107},
    {"mouse_button_4", 108},
    {"mouse_button_5", 109},
    {"mouse_button_6", 110},
    {"mouse_button_7", 111},
    {"mouse_button_8", 112},
    {"joy_x", 113},
    {"joy_y", 114},
    {"joy_z", 115},
    {"joy_xRotation", 116},
    {"joy_yRotation", 117},
    {"joy_zRotation", 118},
    {"joy_slider", 119},
    {"joy_button_1", 120},
    {"joy_button_2", 121},
    {"joy_button_3", 122},
    {"joy_button_4", 123},
    {"joy_button_5", 124},
    {"joy_button_6", 125},
    {"joy_button_7", 126},
    {"joy_button_8", 127},
    {"joy_button_9", 128},
    {"joy_button_10", 129},
    {"joy_button_11", 130},
    {"joy_button_12", 131},
    {"joy_button_13", 132},
    {"joy_button_14", 133},
    {"joy_button_15", 134},
    {"joy_button_16", 135},
    {"joy_hat_up", 136},
    {"joy_hat_down", 137},
    {"joy_hat_left", 138},
    {"joy_hat_right", 139},
    {"button_up", 140},
    {"button_down", 141},
    {"button_left", 142},
    {"button_right", 143},
    {"button_start", 144},
    {"button_back", 145},
    {"button_left_thumb", 146},
    {"button_right_thumb", 147},
    {"button_left_shoulder", 148},
    {"button_right_shoulder", 149},
    {"button_a", 150},
    {"button_b", 151},
    {"button_x", 152},
    {"button_y", 153},
    {"button_left_trigger", 154},
    {"button_right_trigger", 155},
    {"axis_left_x", 156},
    {"axis_left_y", 157},
    {"axis_right_x", 158},
    {"axis_right_y", 159}};

// Scan codes of the keys 0..101 (set 1, 128 added for the extended keys).
const int16_t k_keyScanCodes[ctlInputCode_LastKey + 1] = {
    200, 203, 205, 208, 30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38,
    50, 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44, 2, 3,
    4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 26, 27, 39, 40, 41, 43,
    51, 52, 53, 55, 74, 78, 181, 79, 80, 81, 75, 76, 77, 71, 72, 73,
    82, 83, 156, 57, 28, 1, 14, 15, 199, 207, 201, 209, 197, 210, 211, 42,
    54, 29, 157, 56, 184, 219, 220, 58, 69, 70, 59, 60, 61, 62, 63, 64,
    65, 66, 67, 68, 87, 88};

// A function-local static is built on first use, so aliases can be added even from another file's
// static initialisation.
std::map<std::string, int32_t>& AliasMap()
{
    static std::map<std::string, int32_t> s_aliases;
    return s_aliases;
}

// Both public GetCode overloads end here. The match is exact and case-sensitive, and since the
// length is passed in, the name needs no terminator.
int32_t FindCode(const char* name, size_t length)
{
    std::map<std::string, int32_t>& aliases = AliasMap();
    // With no aliases set, which the map tells cheaply, no temporary std::string has to be made
    // for the lookup.
    if (!aliases.empty())
    {
        auto it = aliases.find(std::string(name, length));
        // An alias wins over a table row of the same text, so an alias "key_a" set to 5 makes that
        // name answer 5 instead of 4.
        if (it != aliases.end())
            return it->second;
    }
    for (const ctlKeyNameRow& row : k_keyNames)
    {
        // Comparing lengths first keeps "key_f1" from matching "key_f10" and keeps memcmp inside
        // both texts.
        if (std::strlen(row.name) == length && std::memcmp(row.name, name, length) == 0)
            return row.code;
    }
    return -1;
}
}  // namespace

const char* ctlKeyName_GetName(int32_t code)
{
    // The row number is not the code: row 1 is "key_down" with code 3, and codes 1 and 2 stand in
    // rows 2 and 3. Indexing by code would swap the names of the arrow keys. Aliases are not
    // consulted, so an alias of 67 still reads back as "key_space".
    for (const ctlKeyNameRow& row : k_keyNames)
    {
        if (row.code == code)
            return row.name;
    }
    return "";
}

int32_t ctlKeyName_GetCode(const crString& name)
{
    return FindCode(name.c_str(), name.size());
}

int32_t ctlKeyName_GetCode(const char* name)
{
    // A null name answers -1, the same as an unknown one.
    return name != nullptr ? FindCode(name, std::strlen(name)) : -1;
}

// The code is stored without a range check and comes back from ctlKeyName_GetCode as it is, so a
// caller that indexes with the result must check it. A null name is ignored.
void ctlKeyName_AddAlias(const char* name, int32_t code)
{
    if (name != nullptr)
        AliasMap()[name] = code;
}

void ctlKeyName_ClearAliases()
{
    // Table names that an alias was hiding answer with their own codes again after this.
    AliasMap().clear();
}

int32_t ctlKeyCode_GetScanCode(int32_t code)
{
    // Code 68 (main enter) gives 28 and code 66 (numpad enter) gives 28 + 128 = 156. The mouse,
    // joystick and pad codes, from 102 on, give -1.
    return code >= 0 && code <= ctlInputCode_LastKey ? k_keyScanCodes[code] : -1;
}
