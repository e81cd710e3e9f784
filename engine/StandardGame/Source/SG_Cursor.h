#pragma once
// sgCursor: the on-screen pointer of the UI screens. It moves by the input signals "CursorXAxis"
// and "CursorYAxis" and reports presses and releases of "CursorClick". Pushed past an edge of the
// screen it lets the mouse go and places the system cursor at the same spot of the window; the
// next mouse position the window reports (sgCursor_SetPendingPosition) is taken over by the next
// X update, which takes the mouse back. Headless, nothing places a system cursor: only replayed
// signals move the pointer.

#include "Input/SignalManager/CTL_InputConnection.h"

#include <cstdint>

class ctlSignalManager;
template <class Owner, class Arg>
class utlCommandSignalInterface;

class sgCursor;
typedef void (*sgCursorCallback)(void* user, sgCursor* cursor);
typedef void (*sgCursorFunction)(sgCursor* cursor);

// The sizes the pointer's positions are converted with (pixels).
struct sgCursorScreen
{
    float backBufferWidth = 0.0f;
    float backBufferHeight = 0.0f;
    float widescreenWidth = 0.0f;
    float widescreenHeight = 0.0f;
    float viewportWidth = 0.0f;
    float viewportHeight = 0.0f;
};

class sgCursor
{
public:
    struct Callback
    {
        void* user = nullptr;
        sgCursorCallback callback = nullptr;
        sgCursorFunction function = nullptr;

        // The callback with its user data, else the plain function, else nothing.
        void Call(sgCursor* cursor) const;
    };

    sgCursor() = default;
    // Takes the three connections out (click, Y axis, X axis).
    ~sgCursor();
    sgCursor(const sgCursor&) = delete;
    sgCursor& operator=(const sgCursor&) = delete;

    // Position (x, y), bounds (1, 1), no connections or callbacks.
    void Init(float x, float y);
    void SetBounds(float maximumX, float maximumY);
    void SetCallbacks(const Callback& press, const Callback& release, const Callback& move);
    // Connects the three signals the interface publishes with the priority.
    void Connect(utlCommandSignalInterface<ctlSignalManager, const ctlInputData&>& signals, int32_t priority);
    // Takes the connections out: X axis, Y axis, click.
    void Disconnect();

    float GetX() const { return m_x; }
    float GetY() const { return m_y; }
    float GetMaximumX() const { return m_maximumX; }
    float GetMaximumY() const { return m_maximumY; }
    // The position inside the centred 16:9 area of the UI, and inside the centred viewport.
    void ToUIPosition(const sgCursorScreen& screen, float& x, float& y) const;
    void ToViewportPosition(const sgCursorScreen& screen, float& x, float& y) const;
    // Moves the system cursor to the position (whole pixels) through the installed placer.
    void PlaceSystemCursor() const;

    bool IsConnected() const { return m_xAxis.IsLinked() || m_yAxis.IsLinked() || m_click.IsLinked(); }

private:
    static bool OnXAxis(void* cursor, const ctlInputData& data);
    static bool OnYAxis(void* cursor, const ctlInputData& data);
    static bool OnClick(void* cursor, const ctlInputData& data);
    // Moves one coordinate by the value; past 0 or the maximum the mouse goes to the system.
    void Move(float& coordinate, float maximum, float value);

    float m_maximumX = 1.0f;
    float m_maximumY = 1.0f;
    float m_x = 0.0f;
    float m_y = 0.0f;
    ctlInputConnection m_xAxis;
    ctlInputConnection m_yAxis;
    ctlInputConnection m_click;
    Callback m_press;
    Callback m_release;
    Callback m_move;
};

// The window's mouse position (client pixels) for the next X update of a connected pointer.
void sgCursor_SetPendingPosition(int32_t x, int32_t y);
// Whether a position is pending, and which.
bool sgCursor_GetPendingPosition(float* x, float* y);
void sgCursor_ClearPendingPosition();

// The platform's placement of the system cursor in the game window (client pixels); null: none.
typedef void (*sgCursorPlacer)(int32_t x, int32_t y);
sgCursorPlacer sgCursor_SetSystemCursorPlacer(sgCursorPlacer placer);
