#pragma once
// The controls debug pages are built from: labels, watched vectors, buttons, two-state buttons
// (free or bound to an integer record field), float sliders (free, bound to a float record field
// or to a float), colour editors and the HUD editor's position control. A page owns its controls, drives their Update and Render while it is open and
// activates the focused one; sliders and colour editors take keys of their own while they edit.

#include <cstdint>
#include <memory>

#include "Database/FW_Table.h"
#include "Input/SignalManager/CTL_InputData.h"
#include "Maths/MA_Vector.h"
#include "String/CR_String.h"

class twDebugInputConnections;

struct twDebugPoint
{
    float x, y;
};

class twDebugControl
{
public:
    twDebugControl() = default;
    virtual ~twDebugControl() = default;
    twDebugControl(const twDebugControl&) = delete;
    twDebugControl& operator=(const twDebugControl&) = delete;

    virtual void Update(float dt) { (void)dt; }
    virtual void Render() {}
    virtual void Activate() {}
    // The page closes while this control has the focus.
    virtual void OnFocusLost() {}
    virtual bool HitTest(const twDebugPoint& point) const
    {
        (void)point;
        return false;
    }
    virtual const char* GetText() const { return nullptr; }
    virtual void SetPosition(const twDebugPoint& point)
    {
        m_x = point.x;
        m_y = point.y;
    }

    bool IsHidden() const { return m_hidden != 0; }
    void SetHidden(bool hidden) { m_hidden = hidden ? 1 : 0; }
    bool IsFocused() const { return m_focused != 0; }
    void SetFocused(bool focused) { m_focused = focused ? 1 : 0; }
    bool IsFocusable() const { return m_focusable != 0; }
    float GetX() const { return m_x; }
    float GetY() const { return m_y; }
    float GetScale() const { return m_scale; }
    void SetScale(float scale) { m_scale = scale; }

protected:
    void SetFocusable(bool focusable) { m_focusable = focusable ? 1 : 0; }

    uint8_t m_hidden = 0;
    uint8_t m_focused = 0;
    uint8_t m_focusable = 1;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_scale = 1.0f;
};

class twDebugControlTextLabel : public twDebugControl
{
public:
    explicit twDebugControlTextLabel(const char* label);

    void Render() override;
    const char* GetText() const override { return m_label.c_str(); }
    void SetLabel(const char* label) { m_label = label; }
    void SetColour(uint32_t colour) { m_colour = colour; }
    uint32_t GetColour() const { return m_colour; }

protected:
    crString m_label;
    uint32_t m_colour = 0xFFFFFFFFu;
};

// The label, then the watched vector's components (nothing while no vector is set).
class twDebugControl_maVector3D : public twDebugControlTextLabel
{
public:
    twDebugControl_maVector3D(const char* label, const maVector3D* vector);

    void Render() override;
    void SetVector(const maVector3D* vector) { m_vector = vector; }

private:
    const maVector3D* m_vector;
};

class twDebugControlButton : public twDebugControlTextLabel
{
public:
    typedef void (*Callback)(void* userData);

    explicit twDebugControlButton(const char* label);

    // A left click on the focused button activates it.
    void Update(float dt) override;
    void Render() override;
    void Activate() override;
    // Strictly inside the box of the label's measured size.
    bool HitTest(const twDebugPoint& point) const override;
    void SetCallback(Callback callback, void* userData)
    {
        m_callback = callback;
        m_userData = userData;
    }

protected:
    void CallBack() const
    {
        if (m_callback != nullptr)
            m_callback(m_userData);
    }

    Callback m_callback = nullptr;
    void* m_userData = nullptr;
};

class twDebugControlRadioButton : public twDebugControlButton
{
public:
    twDebugControlRadioButton(const char* offLabel, const char* onLabel, bool state);

    void Activate() override;
    bool GetState() const { return m_state != 0; }
    // Follows a state changed elsewhere: the label with it, no callback.
    void SetState(bool state);

private:
protected:
    uint8_t m_state;
    crString m_offLabel;
    crString m_onLabel;
};

// A two-state button over an integer field of a record: "<field> : false" / "<field> : true",
// writing 1 or 0 on every toggle (a stale record is the cursor's fatal error).
class twDebugControlBooleanAsIntegerRecord : public twDebugControlRadioButton
{
public:
    twDebugControlBooleanAsIntegerRecord(const fwRecordItem& record, uint32_t field);

    void Activate() override;

private:
    fwRecordItem m_record;
    uint32_t m_field;
};

// The HUD editor's modal move: Activate hides the overlay and takes Up, Down, Left, Right,
// Activate, Cancel and the speed modifiers; Activate or Cancel gives them back and reopens the
// overlay on the current page. The movement itself is the owner's (a move hook).
class twDebugControlPosition : public twDebugControlTextLabel
{
public:
    // dx, dy in -1..1 for a direction key, speed from the modifiers (0 slow, 1, 2 fast).
    typedef void (*MoveCallback)(twDebugControlPosition* control, int32_t dx, int32_t dy, int32_t speed,
                                 void* userData);

    explicit twDebugControlPosition(const char* label);
    ~twDebugControlPosition() override;

    void Activate() override;
    void SetMoveCallback(MoveCallback callback, void* userData)
    {
        m_callback = callback;
        m_userData = userData;
    }
    bool IsMoving() const { return m_moving != 0; }
    const twDebugInputConnections& GetInputConnections() const { return *m_input; }

private:
    void Move(const ctlInputData& data, int32_t dx, int32_t dy);
    void Finish();
    bool OnUp(const ctlInputData& data);
    bool OnDown(const ctlInputData& data);
    bool OnLeft(const ctlInputData& data);
    bool OnRight(const ctlInputData& data);
    bool OnFinish(const ctlInputData& data);
    bool OnFast(const ctlInputData& data);
    bool OnSlow(const ctlInputData& data);

    std::unique_ptr<twDebugInputConnections> m_input;
    MoveCallback m_callback = nullptr;
    void* m_userData = nullptr;
    uint8_t m_moving = 0;
    uint8_t m_fast = 0;
    uint8_t m_slow = 0;
};

class twDebugControlFloat : public twDebugControl
{
public:
    typedef void (*Callback)(twDebugControlFloat* control, void* userData);

    explicit twDebugControlFloat(const char* name);
    ~twDebugControlFloat() override;

    void Update(float dt) override;
    void Render() override;
    void OnFocusLost() override;
    bool HitTest(const twDebugPoint& point) const override;
    // "<name> = <value>", as the slider shows itself when not edited.
    const char* GetText() const override;
    // Rounds down to the step grid.
    virtual void SetValue(float value);
    // SetValue, then the change callback, as an edit gives.
    void Change(float value)
    {
        SetValue(value);
        CallBack();
    }

    void SetRange(float minimum, float maximum, float step)
    {
        m_minimum = minimum;
        m_maximum = maximum;
        m_step = step;
    }
    void SetCallback(Callback callback, void* userData)
    {
        m_callback = callback;
        m_userData = userData;
    }
    float GetValue() const { return m_value; }
    float GetMinimum() const { return m_minimum; }
    float GetMaximum() const { return m_maximum; }
    float GetStep() const { return m_step; }
    void SetName(const char* name) { m_name = name; }
    bool IsEditing() const { return m_editing != 0; }
    bool IsDragging() const { return m_dragging != 0; }
    const twDebugInputConnections& GetInputConnections() const { return *m_input; }

private:
    void CallBack()
    {
        if (m_callback != nullptr)
            m_callback(this, m_userData);
    }
    float HandleCentre() const;
    // The value rounded down to the step grid.
    float OnGrid(float value) const;
    bool OnDecrease(const ctlInputData& data);
    bool OnIncrease(const ctlInputData& data);
    bool OnFast(const ctlInputData& data);
    bool OnSlow(const ctlInputData& data);

    std::unique_ptr<twDebugInputConnections> m_input;
    Callback m_callback = nullptr;
    void* m_userData = nullptr;
    crString m_name;
    float m_minimum = 0.0f;
    float m_maximum = 1.0f;
    float m_step = 0.1f;
    float m_value = 0.0f;
    uint8_t m_editing = 0;
    uint8_t m_fast = 0;
    uint8_t m_slow = 0;
    uint8_t m_hover = 0;
    uint8_t m_dragging = 0;
    // A key or a drag changed the value since the focus came.
    uint8_t m_edited = 0;
    float m_valueAtFocus = 0.0f;
    float m_width = 250.0f;
    float m_height = 30.0f;
    float m_handleMargin = 5.0f;
    mutable char m_text[256] = {};
};

// A slider over a float field of a record: the record keeps the unrounded value, the control
// shows it rounded down to the step.
class twDebugControlFloatRecord : public twDebugControlFloat
{
public:
    twDebugControlFloatRecord(const char* name, const fwRecordItem& record, uint32_t field);
    // Named after the field.
    twDebugControlFloatRecord(const fwRecordItem& record, uint32_t field);

    void SetValue(float value) override;

private:
    fwRecordItem m_record;
    uint32_t m_field;
};

class twDebugControlFloatViaPointer : public twDebugControlFloat
{
public:
    twDebugControlFloatViaPointer(const char* name, float* target);

    // Writes the value unchanged through the target, then rounds it for the control.
    void SetValue(float value) override;
    void SetTarget(float* target);

private:
    float* m_target;
};

class twDebugControlColor : public twDebugControl
{
public:
    typedef void (*Callback)(twDebugControlColor* control, void* userData);

    explicit twDebugControlColor(const char* name);
    ~twDebugControlColor() override;

    void Update(float dt) override;
    void Render() override;
    // Starts the modal edit: the manager's and the page's keys give way to the colour's.
    void Activate() override;

    void SetColor(uint32_t colour)
    {
        m_colour = colour;
        m_committed = colour;
    }
    uint32_t GetColor() const { return m_colour; }
    void SetName(const char* name) { m_name = name; }
    void SetCallback(Callback callback, void* userData)
    {
        m_callback = callback;
        m_userData = userData;
    }
    bool IsEditing() const { return m_editing != 0; }
    int32_t GetChannel() const { return m_channel; }
    const twDebugInputConnections& GetInputConnections() const { return *m_input; }

private:
    void CallBack()
    {
        if (m_callback != nullptr)
            m_callback(this, m_userData);
    }
    int32_t Shift() const { return 24 - 8 * m_channel; }
    void Step(const ctlInputData& data, int32_t sign);
    bool OnDecrease(const ctlInputData& data);
    bool OnIncrease(const ctlInputData& data);
    bool OnPrevious(const ctlInputData& data);
    bool OnNext(const ctlInputData& data);
    bool OnCommit(const ctlInputData& data);
    bool OnRevert(const ctlInputData& data);
    bool OnFast(const ctlInputData& data);
    bool OnSlow(const ctlInputData& data);

    std::unique_ptr<twDebugInputConnections> m_input;
    Callback m_callback = nullptr;
    void* m_userData = nullptr;
    crString m_name;
    uint32_t m_colour = 0xFFFFFFFFu;
    uint32_t m_committed = 0xFFFFFFFFu;
    uint8_t m_editing = 0;
    uint8_t m_fast = 0;
    uint8_t m_slow = 0;
    int32_t m_channel = 0;  // 0 red, 1 green, 2 blue, 3 alpha
};
