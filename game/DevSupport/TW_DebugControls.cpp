/*
 * Draws the controls of the debug pages and turns clicks, drags and keys into changed values.
 * Mouse state is polled from twDebugInput in Update, while keys arrive through handlers that a
 * control connects only for the time it edits. A slider edits as long as it has the focus; the
 * position and colour controls are modal, taking input from the page manager in Activate and
 * handing it back when the edit ends. Changes reach the owner through callbacks, and the bound
 * variants also write to a record field or a float through their overrides.
 */
#include "DevSupport/TW_DebugControls.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "DevSupport/TW_DebugPageManager.h"

namespace
{
constexpr uint32_t kLightGrey = 0xBDBDBDFFu;  // (0.74, 0.74, 0.74)
constexpr uint32_t kOutline = 0x909090FFu;

// The edges themselves do not count, so a box of no width or height is never hit.
bool twDebug_Inside(const twDebugPoint& point, float left, float top, float right, float bottom)
{
    return point.x > left && point.x < right && point.y > top && point.y < bottom;
}

// Null while no twDebugInput exists, so callers test it before reading the button.
const twDebugInput::Button* twDebug_LeftButton()
{
    const twDebugInput* input = twDebugInput::GetInstance();
    return input != nullptr ? &input->GetButton(0) : nullptr;
}

// Without input the cursor is put at (-1, -1); twDebug_LeftButton is null in the same case, so no
// press can go with that position.
twDebugPoint twDebug_Cursor()
{
    const twDebugInput* input = twDebugInput::GetInstance();
    return input != nullptr ? twDebugPoint{input->GetX(), input->GetY()} : twDebugPoint{-1.0f, -1.0f};
}

void DrawBoxedControlLabel(const char* text, float x, float y, bool focused)
{
    twDebug_DrawBoxedLabel(text, x, y, focused ? 0xBEBEBEFFu : 0x7F7F7FFFu, focused ? twDebugColour_Magenta : twDebugColour_White);
}

// The text centred in the width at y + its height / 2, scale 0.6 of the control's.
void DrawEditTitle(const char* text, float x, float y, float width, float scale)
{
    // The scale arrives already reduced by the caller. A text 100 wide in a width of 250 starts at
    // x + 75; one wider than the width sticks out equally on both sides.
    float textWidth = 0.0f;
    float textHeight = 0.0f;
    twDebug_MeasureText(text, scale, &textWidth, &textHeight);
    twDebug_PrintText(text, x + (width - textWidth) * 0.5f, y + textHeight * 0.5f, scale, twDebugColour_Magenta);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Labels and buttons

twDebugControlTextLabel::twDebugControlTextLabel(const char* label) : m_label(label) { SetFocusable(false); }

void twDebugControlTextLabel::Render() { twDebug_PrintText(m_label.c_str(), m_x, m_y, m_scale, m_colour); }

// The vector is watched through its pointer and read at each Render, so it must outlive the
// control or be replaced with SetVector.
twDebugControl_maVector3D::twDebugControl_maVector3D(const char* label, const maVector3D* vector)
    : twDebugControlTextLabel(label), m_vector(vector)
{
}

void twDebugControl_maVector3D::Render()
{
    if (m_vector == nullptr)
        return;
    twDebugControlTextLabel::Render();
    float width = 0.0f;
    twDebug_MeasureText(m_label.c_str(), 1.0f, &width, nullptr);
    // Three values near the largest float would need more than 128 characters; snprintf cuts them
    // instead of running over.
    char text[128];
    std::snprintf(text, sizeof(text), "< %.2f , %.2f , %.2f >", double(m_vector->x), double(m_vector->y),
                  double(m_vector->z));
    twDebug_PrintText(text, m_x + width + 5.0f, m_y, 1.0f, twDebugColour_White);
}

twDebugControlButton::twDebugControlButton(const char* label) : twDebugControlTextLabel(label)
{
    m_colour = 0xFF00FFFFu;
    // The label base has just switched this off, so it must be switched on again after that
    // constructor has run.
    SetFocusable(true);
}

void twDebugControlButton::Update(float)
{
    // The focus is needed as well as the hit: a click on an unfocused button does nothing here.
    // Activate is virtual, so a click on a two-state button toggles it, and one bound to a record
    // also writes its field.
    const twDebugInput::Button* left = twDebug_LeftButton();
    if (IsFocused() && left != nullptr && left->pressed != 0 && HitTest(twDebug_Cursor()))
        Activate();
}

void twDebugControlButton::Render() { DrawBoxedControlLabel(m_label.c_str(), m_x, m_y, IsFocused()); }

void twDebugControlButton::Activate() { CallBack(); }

// Measured from the current label, so the box changes size when a two-state button swaps its
// labels.
bool twDebugControlButton::HitTest(const twDebugPoint& point) const
{
    float width = 0.0f;
    float height = 0.0f;
    twDebug_MeasureText(m_label.c_str(), 1.0f, &width, &height);
    return twDebug_Inside(point, m_x, m_y, m_x + width, m_y + height);
}

// The base receives the label of the starting state, so text and state agree before the first
// toggle.
twDebugControlRadioButton::twDebugControlRadioButton(const char* offLabel, const char* onLabel, bool state)
    : twDebugControlButton(state ? onLabel : offLabel), m_state(state ? 1 : 0), m_offLabel(offLabel),
      m_onLabel(onLabel)
{
}

// State and label change before the callback, which therefore sees the new state in GetState.
void twDebugControlRadioButton::Activate()
{
    m_state = m_state != 0 ? 0 : 1;
    m_label = m_state != 0 ? m_onLabel : m_offLabel;
    CallBack();
}

void twDebugControlRadioButton::SetState(bool state)
{
    m_state = state ? 1 : 0;
    m_label = state ? m_onLabel : m_offLabel;
}

namespace
{
// The format must hold exactly one %s, for the field's name. A record without a definition or a
// field past the count gives an empty name, so "%s : true" becomes " : true". Longer results are
// cut to 255 characters.
crString twDebug_FieldLabel(const fwRecordItem& record, uint32_t field, const char* format)
{
    const fwDataDefinition* definition = record.GetDataDefinition();
    const char* name = definition != nullptr && field < definition->GetFieldCount()
                           ? definition->GetField(field).m_name.c_str()
                           : "";
    char text[256];
    std::snprintf(text, sizeof(text), format, name);
    return crString(text);
}
} // namespace

// Any non-zero integer reads as true: a field holding 5 shows true and keeps its 5 until the first
// toggle writes 0; the next one writes 1. The field is read only here, so later changes from
// elsewhere need SetState.
twDebugControlBooleanAsIntegerRecord::twDebugControlBooleanAsIntegerRecord(const fwRecordItem& record, uint32_t field)
    : twDebugControlRadioButton(twDebug_FieldLabel(record, field, "%s : false").c_str(),
                                twDebug_FieldLabel(record, field, "%s : true").c_str(), record.GetInt(field) != 0),
      m_record(record), m_field(field)
{
}

// The callback runs inside the base call, before the field is written, so a callback should read
// GetState and not the record.
void twDebugControlBooleanAsIntegerRecord::Activate()
{
    twDebugControlRadioButton::Activate();
    m_record.SetInt(m_field, m_state != 0 ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------
// Position (the HUD editor's modal move)

twDebugControlPosition::twDebugControlPosition(const char* label)
    : twDebugControlTextLabel(label), m_input(new twDebugInputConnections(this, 32))
{
    SetFocusable(true);
}

// The handlers are bound to this control, so they must be disconnected before it goes.
twDebugControlPosition::~twDebugControlPosition() { m_input->Disconnect(); }

void twDebugControlPosition::Activate()
{
    // A second activation during a move would connect the same handlers again.
    if (m_moving != 0)
        return;
    // Moving before the overlay hides: the page it closes sees the edit going on.
    m_moving = 1;
    if (twDebugPageManager* manager = twDebugPageManager::GetInstance())
    {
        // The manager lets go of its input before the connections below are made, so the two do
        // not compete for the same keys. Without a manager the move works just the same.
        manager->DisconnectInput();
        manager->HideOverlay();
    }
    typedef twDebugControlPosition C;
    m_input->Connect("Up", ctlInputMethodOf<C, &C::OnUp>);
    m_input->Connect("Down", ctlInputMethodOf<C, &C::OnDown>);
    m_input->Connect("Left", ctlInputMethodOf<C, &C::OnLeft>);
    m_input->Connect("Right", ctlInputMethodOf<C, &C::OnRight>);
    // Both keys end the move alike. There is no undo: the steps already reported to the callback
    // stand.
    m_input->Connect("Activate", ctlInputMethodOf<C, &C::OnFinish>);
    m_input->Connect("Cancel", ctlInputMethodOf<C, &C::OnFinish>);
    m_input->Connect("SlewCamera_FastMove", ctlInputMethodOf<C, &C::OnFast>);
    m_input->Connect("SlewCamera_SlowMove", ctlInputMethodOf<C, &C::OnSlow>);
}

// The slow modifier wins over the fast one. A press of Right reports (1, 0) at speed 1, or at
// speed 2 with fast held, and holding it adds nothing; with slow held it reports (1, 0) at speed 0
// on every call while the key is down.
void twDebugControlPosition::Move(const ctlInputData& data, int32_t dx, int32_t dy)
{
    // Once a press; every update while held with the slow modifier.
    if ((data.IsPressed() || (m_slow != 0 && data.IsDown())) && m_callback != nullptr)
        m_callback(this, dx, dy, m_slow != 0 ? 0 : (m_fast != 0 ? 2 : 1), m_userData);
}

// Releases the move's own keys first, then clears the moving flag before the page opens, so the
// page sees the edit as over. The manager takes its input back last.
void twDebugControlPosition::Finish()
{
    m_input->Disconnect();
    m_moving = 0;
    if (twDebugPageManager* manager = twDebugPageManager::GetInstance())
    {
        manager->OpenPage();
        manager->ConnectInput();
    }
}

// Y grows downwards, so up is -1.
bool twDebugControlPosition::OnUp(const ctlInputData& data)
{
    Move(data, 0, -1);
    return true;
}

bool twDebugControlPosition::OnDown(const ctlInputData& data)
{
    Move(data, 0, 1);
    return true;
}

bool twDebugControlPosition::OnLeft(const ctlInputData& data)
{
    Move(data, -1, 0);
    return true;
}

bool twDebugControlPosition::OnRight(const ctlInputData& data)
{
    Move(data, 1, 0);
    return true;
}

// Ends on a press alone, so still holding or releasing the key that started the move does not
// finish it.
bool twDebugControlPosition::OnFinish(const ctlInputData& data)
{
    if (data.IsPressed())
        Finish();
    return true;
}

bool twDebugControlPosition::OnFast(const ctlInputData& data)
{
    m_fast = data.IsDown() ? 1 : 0;
    return false;
}

bool twDebugControlPosition::OnSlow(const ctlInputData& data)
{
    m_slow = data.IsDown() ? 1 : 0;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Float slider

twDebugControlFloat::twDebugControlFloat(const char* name)
    : m_input(new twDebugInputConnections(this, 16)), m_name(name)
{
}

twDebugControlFloat::~twDebugControlFloat() { m_input->Disconnect(); }

// Maps the value onto the track between the two margins: with x 100, width 250 and margin 5, the
// value 0.5 in 0 to 1 lies at 100 + 5 + 0.5 x 240 = 225. An empty range puts the handle at the
// left end instead of dividing by zero. The value is not clamped here.
float twDebugControlFloat::HandleCentre() const
{
    const float range = m_maximum - m_minimum;
    const float t = range != 0.0f ? (m_value - m_minimum) / range : 0.0f;
    return m_x + m_handleMargin + t * (m_width - 2.0f * m_handleMargin);
}

// Only the height follows the scale, as in the background that Render fills.
bool twDebugControlFloat::HitTest(const twDebugPoint& point) const
{
    return twDebug_Inside(point, m_x, m_y, m_x + m_width, m_y + m_height * m_scale);
}

namespace
{
// The step as the decimal it was written as (0.1f is 0.100000001490116): 381 of them then make
// the float nearest 38.1, not 38.100002.
double twDebug_DecimalStep(float step)
{
    char text[32];
    // to_chars writes the shortest text that reads back as the same float, "0.1" for 0.1f, and
    // from_chars turns that into the nearest double. If writing fails, the plainly widened step is
    // used.
    const std::to_chars_result written = std::to_chars(text, text + sizeof(text), step);
    double decimal = double(step);
    if (written.ec == std::errc())
        std::from_chars(text, written.ptr, decimal);
    return decimal;
}
}  // namespace

// The grid starts at zero, not at the minimum, and the step must not be zero. With a step of 0.1,
// 0.37 becomes 0.3 and -0.25 becomes -0.3, since floor goes down and not towards zero.
float twDebugControlFloat::OnGrid(float value) const
{
    // Down to the step, but a value on the step (0.25 / 0.001 is 249.99998 in floats, 1500 / 0.1
    // is 14999.9998) keeps its step: the floats' error grows with the count of steps.
    const double step = twDebug_DecimalStep(m_step);
    const double steps = double(value) / step;
    const double nearest = std::round(steps);
    // Counted in steps: 1e-4 up to 100 steps, then a millionth of the count. For 14999.9998 the
    // tolerance is 0.015, so it snaps to 15000 instead of falling to 14999.
    const double tolerance = std::max(1e-4, std::fabs(nearest) * 1e-6);
    return float(step * (std::fabs(steps - nearest) < tolerance ? nearest : std::floor(steps)));
}

// Does not clamp to the range; the key and drag code does that before calling.
void twDebugControlFloat::SetValue(float value) { m_value = OnGrid(value); }

// Gaining and losing the focus is noticed here, by comparing the focus flag with m_editing, so
// keys are taken or released only at the next Update after the focus moves.
void twDebugControlFloat::Update(float)
{
    if (IsFocused() && m_editing == 0)
    {
        m_input->Connect("Left", ctlInputMethodOf<twDebugControlFloat, &twDebugControlFloat::OnDecrease>);
        m_input->Connect("Right", ctlInputMethodOf<twDebugControlFloat, &twDebugControlFloat::OnIncrease>);
        m_input->Connect("SlewCamera_FastMove", ctlInputMethodOf<twDebugControlFloat, &twDebugControlFloat::OnFast>);
        m_input->Connect("SlewCamera_SlowMove", ctlInputMethodOf<twDebugControlFloat, &twDebugControlFloat::OnSlow>);
        m_editing = 1;
        m_edited = 0;
        // Kept so that a SetValue made from outside during the focus also counts as an edit on
        // leaving.
        m_valueAtFocus = m_value;
    }
    else if (!IsFocused() && m_editing != 0)
    {
        // Only an edit (a key, a drag or a value set while focused) calls back on leaving: a
        // pass through the slider must not write its rounded value over the unrounded one it
        // shows.
        if (m_edited != 0 || m_value != m_valueAtFocus)
            CallBack();
        m_input->Disconnect();
        m_editing = 0;
        m_edited = 0;
    }
    if (!IsFocused() || m_editing == 0)
        return;
    const float h = m_height * m_scale;
    const float cx = HandleCentre();
    const twDebugPoint cursor = twDebug_Cursor();
    // The handle is 6 wide and its grab area reaches 5 further on every side: a centre at 225 is
    // grabbed between 217 and 233.
    m_hover = twDebug_Inside(cursor, cx - 3.0f - 5.0f, m_y + 2.0f - 5.0f, cx + 3.0f + 5.0f, m_y + h - 2.0f + 5.0f) ? 1 : 0;
    const twDebugInput::Button* left = twDebug_LeftButton();
    // A drag starts only with a press on the handle, not on the track, and then goes on when the
    // cursor leaves the handle, until the button is up.
    if (left != nullptr && left->pressed != 0 && m_hover != 0)
        m_dragging = 1;
    if (left == nullptr || left->down == 0)
        m_dragging = 0;
    if (m_dragging != 0)
    {
        // With the track from 105 to 345, a cursor at 165 gives t = 0.25. In a range of 0 to 1
        // with step 0.1 the slider then holds 0.2, while a bound record or float receives the
        // unrounded 0.25.
        const float trackLength = m_width - 2.0f * m_handleMargin;
        float t = trackLength > 0.0f ? (cursor.x - (m_x + m_handleMargin)) / trackLength : 0.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        SetValue(std::clamp(m_minimum + (m_maximum - m_minimum) * t, m_minimum, m_maximum));
        m_edited = 1;
        // Called on every update of the drag, even while the cursor rests.
        CallBack();
    }
}

// Ends the edit without the callback that Update gives on leaving. With m_editing cleared, a
// control that still has the focus connects its keys again at its next Update.
void twDebugControlFloat::OnFocusLost()
{
    m_input->Disconnect();
    m_editing = 0;
    m_edited = 0;
}

bool twDebugControlFloat::OnDecrease(const ctlInputData& data)
{
    // Slow does not shrink the step; it allows one step for each press, where otherwise a held key
    // steps on every call. It also overrides fast.
    if (m_slow != 0)
    {
        if (!data.IsPressed())
            return false;
        // Rounded before SetValue, because the bound sliders pass on what they are given
        // unchanged.
        SetValue(std::max(m_minimum, OnGrid(m_value - m_step)));
    }
    else
    {
        if (!data.IsPressed() && !data.IsDown())
            return false;
        SetValue(std::max(m_minimum, OnGrid(m_value - (m_fast != 0 ? 2.0f * m_step : m_step))));
    }
    m_edited = 1;
    CallBack();
    return true;
}

bool twDebugControlFloat::OnIncrease(const ctlInputData& data)
{
    // The 1.01 lets the step survive the rounding down. A key writes the value on the step, so
    // a record or target bound to the slider holds (and saves) the value shown.
    if (m_slow != 0)
    {
        if (!data.IsPressed())
            return false;
        // From 0.2 with step 0.1 this gives 0.301, which is 3.01 steps and rounds down to 0.3.
        SetValue(std::min(m_maximum, OnGrid(m_value + m_step * 1.01f)));
    }
    else
    {
        if (!data.IsPressed() && !data.IsDown())
            return false;
        // The fast step works the same way: 0.2 + 0.202 = 0.402, rounded down to 0.4.
        SetValue(std::min(m_maximum, OnGrid(m_value + (m_fast != 0 ? 2.0f * m_step : m_step) * 1.01f)));
    }
    m_edited = 1;
    CallBack();
    return true;
}

bool twDebugControlFloat::OnFast(const ctlInputData& data)
{
    m_fast = data.IsDown() ? 1 : 0;
    return false;
}

bool twDebugControlFloat::OnSlow(const ctlInputData& data)
{
    m_slow = data.IsDown() ? 1 : 0;
    return false;
}

// Returns the control's own buffer, which the next call overwrites, so callers copy the text to
// keep it. Three decimals are shown, so finer steps are not visible.
const char* twDebugControlFloat::GetText() const
{
    std::snprintf(m_text, sizeof(m_text), "%s = %0.3f", m_name.c_str(), double(m_value));
    return m_text;
}

void twDebugControlFloat::Render()
{
    if (m_editing == 0)
    {
        DrawBoxedControlLabel(GetText(), m_x, m_y, IsFocused());
        return;
    }
    char text[256];
    // Height and handle centre are computed as in Update, so the drawn handle lies within its grab
    // area; a change to one needs the same change in the other.
    const float h = m_height * m_scale;
    twDebug_FillRect(m_x, m_y, m_width, h, kLightGrey);
    twDebug_DrawLine(m_x + m_handleMargin, m_y + h * 0.5f, m_x + m_width - m_handleMargin, m_y + h * 0.5f, twDebugColour_Black);
    const float cx = HandleCentre();
    twDebug_FillRect(cx - 3.0f, m_y + 2.0f, 6.0f, h - 4.0f, m_hover != 0 || m_dragging != 0 ? 0x999999FFu : twDebugColour_Black);
    twDebug_OutlineRect(cx - 3.0f, m_y + 2.0f, 6.0f, h - 4.0f, kOutline);
    std::snprintf(text, sizeof(text), "<< %s = %0.3f >>", m_name.c_str(), double(m_value));
    DrawEditTitle(text, m_x, m_y, m_width, m_scale * 0.6f);
}

twDebugControlFloatRecord::twDebugControlFloatRecord(const char* name, const fwRecordItem& record, uint32_t field)
    : twDebugControlFloat(name), m_record(record), m_field(field)
{
    // The base version is named explicitly: the override would write the value straight back to
    // the record during construction.
    twDebugControlFloat::SetValue(m_record.GetFloat(m_field));
}

twDebugControlFloatRecord::twDebugControlFloatRecord(const fwRecordItem& record, uint32_t field)
    : twDebugControlFloatRecord(twDebug_FieldLabel(record, field, "%s").c_str(), record, field)
{
}

// The edits in the base class reach this through the virtual call, so the record is already
// written when their callback runs.
void twDebugControlFloatRecord::SetValue(float value)
{
    m_record.SetFloat(m_field, value);
    twDebugControlFloat::SetValue(value);
}

twDebugControlFloatViaPointer::twDebugControlFloatViaPointer(const char* name, float* target)
    : twDebugControlFloat(name), m_target(nullptr)
{
    // Loads the starting value as well as storing the pointer, which must stay valid until it is
    // replaced.
    SetTarget(target);
}

void twDebugControlFloatViaPointer::SetValue(float value)
{
    if (m_target != nullptr)
        *m_target = value;
    twDebugControlFloat::SetValue(value);
}

// Writing the target's own value back leaves it unchanged and shows it rounded in the control. A
// null target detaches the slider, which keeps its last value.
void twDebugControlFloatViaPointer::SetTarget(float* target)
{
    m_target = target;
    if (m_target != nullptr)
        SetValue(*m_target);
}

// ---------------------------------------------------------------------------------------------
// Colour editor

twDebugControlColor::twDebugControlColor(const char* name)
    : m_input(new twDebugInputConnections(this, 32)), m_name(name)
{
}

twDebugControlColor::~twDebugControlColor() { m_input->Disconnect(); }

// Closes the current page and takes over its keys. The end of the edit is split: commit and revert
// only clear m_editing, and Update hands the input back.
void twDebugControlColor::Activate()
{
    if (m_editing != 0)
        return;
    twDebugPageManager* manager = twDebugPageManager::GetInstance();
    if (manager != nullptr)
    {
        manager->DisconnectInput();
        if (twDebugPage* page = manager->GetCurrentPage())
            page->Close();
    }
    typedef twDebugControlColor C;
    m_input->Connect("Left", ctlInputMethodOf<C, &C::OnDecrease>);
    m_input->Connect("Right", ctlInputMethodOf<C, &C::OnIncrease>);
    m_input->Connect("Up", ctlInputMethodOf<C, &C::OnPrevious>);
    m_input->Connect("Down", ctlInputMethodOf<C, &C::OnNext>);
    m_input->Connect("Activate", ctlInputMethodOf<C, &C::OnCommit>);
    m_input->Connect("Cancel", ctlInputMethodOf<C, &C::OnRevert>);
    m_input->Connect("SlewCamera_FastMove", ctlInputMethodOf<C, &C::OnFast>);
    m_input->Connect("SlewCamera_SlowMove", ctlInputMethodOf<C, &C::OnSlow>);
    m_editing = 1;
}

void twDebugControlColor::Update(float)
{
    // Connected keys without an edit mean that one has just ended. Update must still be called at
    // that point, or the page stays closed and the manager without input.
    if (m_editing != 0 || !m_input->IsConnected())
        return;
    m_input->Disconnect();
    if (twDebugPageManager* manager = twDebugPageManager::GetInstance())
    {
        if (twDebugPage* page = manager->GetCurrentPage())
            page->Open();
        manager->ConnectInput();
    }
}

// Changes one byte of the packed colour: with green chosen (shift 16), a fast step up turns
// 0x102030FF into 0x102230FF. The callback runs for each step, so the owner can follow the edit
// live.
void twDebugControlColor::Step(const ctlInputData& data, int32_t sign)
{
    int32_t a = int32_t((m_colour >> Shift()) & 0xFFu);
    if (m_slow != 0)
    {
        if (!data.IsPressed())
            return;
        a += sign;
    }
    else
    {
        if (!data.IsPressed() && !data.IsDown())
            return;
        a += sign * (m_fast != 0 ? 2 : 1);
    }
    // Without the clamp, 255 + 1 would carry into the neighbouring channel.
    a = std::clamp(a, 0, 255);
    m_colour = (m_colour & ~(0xFFu << Shift())) | (uint32_t(a) << Shift());
    CallBack();
}

bool twDebugControlColor::OnDecrease(const ctlInputData& data)
{
    Step(data, -1);
    return true;
}

bool twDebugControlColor::OnIncrease(const ctlInputData& data)
{
    Step(data, 1);
    return true;
}

bool twDebugControlColor::OnPrevious(const ctlInputData& data)
{
    if (data.IsPressed())
        m_channel = (m_channel + 3) % 4;
    return true;
}

bool twDebugControlColor::OnNext(const ctlInputData& data)
{
    if (data.IsPressed())
        m_channel = (m_channel + 1) % 4;
    return true;
}

bool twDebugControlColor::OnCommit(const ctlInputData& data)
{
    if (data.IsPressed())
    {
        // The callback runs while IsEditing is still true; the colour becomes the one that a later
        // revert returns to.
        CallBack();
        m_committed = m_colour;
        m_editing = 0;
    }
    return true;
}

bool twDebugControlColor::OnRevert(const ctlInputData& data)
{
    if (data.IsPressed())
    {
        // Goes back to the colour of the last SetColor or commit, and the callback lets the owner
        // undo the steps it was given during the edit.
        m_colour = m_committed;
        CallBack();
        m_editing = 0;
    }
    return true;
}

bool twDebugControlColor::OnFast(const ctlInputData& data)
{
    m_fast = data.IsDown() ? 1 : 0;
    return false;
}

bool twDebugControlColor::OnSlow(const ctlInputData& data)
{
    m_slow = data.IsDown() ? 1 : 0;
    return false;
}

void twDebugControlColor::Render()
{
    const uint32_t r = m_colour >> 24;
    const uint32_t g = (m_colour >> 16) & 0xFFu;
    const uint32_t b = (m_colour >> 8) & 0xFFu;
    const uint32_t a = m_colour & 0xFFu;
    // Two swatches: the colour with full alpha, and white with the colour's alpha, so each can be
    // judged apart from the other.
    const uint32_t opaque = m_colour | 0xFFu;
    const uint32_t alpha = 0xFFFFFF00u | a;
    char text[256];
    if (m_editing == 0)
    {
        std::snprintf(text, sizeof(text), "%s ( R = %i, G = %i, B = %i, A = %i )", m_name.c_str(), int(r), int(g),
                      int(b), int(a));
        DrawBoxedControlLabel(text, m_x, m_y, IsFocused());
        float width = 0.0f;
        twDebug_MeasureText(text, 1.0f, &width, nullptr);
        twDebug_FillRect(m_x + width + 5.0f, m_y, 30.0f, 30.0f, opaque);
        twDebug_OutlineRect(m_x + width + 5.0f, m_y, 30.0f, 30.0f, twDebugColour_Black);
        twDebug_FillRect(m_x + width + 40.0f, m_y, 30.0f, 30.0f, alpha);
        twDebug_OutlineRect(m_x + width + 40.0f, m_y, 30.0f, 30.0f, twDebugColour_Black);
        return;
    }
    static const char* const kTitles[4] = {"<< %s ( Red = %i ) >>", "<< %s ( Green = %i ) >>",
                                           "<< %s ( Blue = %i ) >>", "<< %s ( Alpha = %i ) >>"};
    const int32_t value = int32_t((m_colour >> Shift()) & 0xFFu);
    twDebug_FillRect(m_x, m_y, 250.0f, 30.0f, kLightGrey);
    twDebug_DrawLine(m_x + 5.0f, m_y + 15.0f, m_x + 245.0f, m_y + 15.0f, twDebugColour_Black);
    // Left edge of the handle, whose centre runs along the track: 0 gives x + 2 with the centre at
    // x + 5, and 255 gives x + 242 with the centre at x + 245.
    const float handle = m_x + float(value) / 255.0f * 240.0f + 5.0f - 3.0f;
    twDebug_FillRect(handle, m_y + 2.0f, 6.0f, 26.0f, 0xFF8000FFu);
    twDebug_OutlineRect(handle, m_y + 2.0f, 6.0f, 26.0f, kOutline);
    // The channel stays within 0 to 3 through the modulo in OnPrevious and OnNext, which keeps
    // this index valid. Each title must take the name first and then the integer.
    std::snprintf(text, sizeof(text), kTitles[m_channel], m_name.c_str(), value);
    DrawEditTitle(text, m_x, m_y, 250.0f, 0.6f);
    twDebug_FillRect(m_x + 255.0f, m_y, 30.0f, 30.0f, opaque);
    twDebug_OutlineRect(m_x + 255.0f, m_y, 30.0f, 30.0f, twDebugColour_Black);
    twDebug_FillRect(m_x + 290.0f, m_y, 30.0f, 30.0f, alpha);
    twDebug_OutlineRect(m_x + 290.0f, m_y, 30.0f, 30.0f, twDebugColour_Black);
}
