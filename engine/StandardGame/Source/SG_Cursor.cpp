/*
 * Turns three input signals into pointer movement and callbacks, and passes the mouse between the
 * game and the system. Each handler gets its cursor back through the object pointer given at
 * connection. Leaving the bounds releases the mouse, and a pending window position, shared by all
 * cursors, brings it back at the next X signal. Init resets bounds and callbacks, so SetBounds,
 * SetCallbacks and Connect come after it.
 */
#include "StandardGame/SG_Cursor.h"

#include "Input/CTL_Devices.h"
#include "Input/SignalManager/CTL_SignalManager.h"
#include "Input/SignalManager/CTL_SignalName.h"

#include <cmath>

namespace
{
bool g_pending = false;
float g_pendingX = 0.0f;
float g_pendingY = 0.0f;
sgCursorPlacer g_placer = nullptr;

void SetMouse(bool held)
{
    ctl_SetMouseAcquired(held);
    ctl_SetMouseEnabled(held);
}
}  // namespace

// A user pointer selects the callback form even when callback is null; function is then not tried.
void sgCursor::Callback::Call(sgCursor* cursor) const
{
    if (user != nullptr)
    {
        if (callback != nullptr)
            callback(user, cursor);
    }
    else if (function != nullptr)
        function(cursor);
}

sgCursor::~sgCursor()
{
    m_click.Disconnect();
    m_yAxis.Disconnect();
    m_xAxis.Disconnect();
}

void sgCursor::Init(float x, float y)
{
    Disconnect();
    m_x = x;
    m_y = y;
    m_maximumX = 1.0f;
    m_maximumY = 1.0f;
    m_press = m_release = m_move = Callback();
}

void sgCursor::SetBounds(float maximumX, float maximumY)
{
    m_maximumX = maximumX;
    m_maximumY = maximumY;
}

void sgCursor::SetCallbacks(const Callback& press, const Callback& release, const Callback& move)
{
    m_press = press;
    m_release = release;
    m_move = move;
}

// Connections that are already linked only get the new priority, so a repeated call does not
// connect a handler twice. The signals hold this cursor's address, which is why it cannot be
// copied.
void sgCursor::Connect(utlCommandSignalInterface<ctlSignalManager, const ctlInputData&>& signals, int32_t priority)
{
    const struct
    {
        ctlInputConnection* connection;
        const char* name;
        ctlInputMethod handler;
    } links[] = {{&m_xAxis, "CursorXAxis", &sgCursor::OnXAxis},
                 {&m_yAxis, "CursorYAxis", &sgCursor::OnYAxis},
                 {&m_click, "CursorClick", &sgCursor::OnClick}};
    for (const auto& link : links)
    {
        link.connection->SetPriority(priority);
        if (!link.connection->IsLinked())
            signals.Connect(ctlSignalName_GetIndex(crString(link.name)), this, link.handler, nullptr, link.connection);
    }
}

void sgCursor::Disconnect()
{
    m_xAxis.Disconnect();
    m_yAxis.Disconnect();
    m_click.Disconnect();
}

// Removes the border on the near side, half the size difference. With a back buffer height of 1200
// and a widescreen height of 900, the border is 150, so m_y = 150 gives y = 0 and smaller values
// turn negative.
void sgCursor::ToUIPosition(const sgCursorScreen& screen, float& x, float& y) const
{
    x = m_x - (screen.backBufferWidth - screen.widescreenWidth) * 0.5f;
    y = m_y - (screen.backBufferHeight - screen.widescreenHeight) * 0.5f;
}

void sgCursor::ToViewportPosition(const sgCursorScreen& screen, float& x, float& y) const
{
    x = m_x - (screen.backBufferWidth - screen.viewportWidth) * 0.5f;
    y = m_y - (screen.backBufferHeight - screen.viewportHeight) * 0.5f;
}

void sgCursor::PlaceSystemCursor() const
{
    if (g_placer != nullptr)
        g_placer(int32_t(std::trunc(m_x)), int32_t(std::trunc(m_y)));
}

// A value of 1 moves the coordinate by a fifth of the maximum, against the sign of the value: with
// maximum 1000, value 0.5 takes 300 to 200. The result is not clamped, so the system cursor is
// placed at the position past the edge. The move callback runs in that case too.
void sgCursor::Move(float& coordinate, float maximum, float value)
{
    coordinate -= value * 0.2f * maximum;
    if (coordinate < 0.0f || coordinate > maximum)
    {
        SetMouse(false);
        PlaceSystemCursor();
    }
    m_move.Call(this);
}

// The pending position replaces both coordinates before this signal's own value is applied on top
// of it. A value of 0 still takes the position over but does not report a move.
bool sgCursor::OnXAxis(void* object, const ctlInputData& data)
{
    sgCursor* cursor = static_cast<sgCursor*>(object);
    if (g_pending)
    {
        SetMouse(true);
        g_pending = false;
        cursor->m_x = g_pendingX;
        cursor->m_y = g_pendingY;
    }
    if (data.GetValue() != 0.0f)
        cursor->Move(cursor->m_x, cursor->m_maximumX, data.GetValue());
    return true;
}

bool sgCursor::OnYAxis(void* object, const ctlInputData& data)
{
    sgCursor* cursor = static_cast<sgCursor*>(object);
    if (data.GetValue() != 0.0f)
        cursor->Move(cursor->m_y, cursor->m_maximumY, data.GetValue());
    return true;
}

bool sgCursor::OnClick(void* object, const ctlInputData& data)
{
    sgCursor* cursor = static_cast<sgCursor*>(object);
    if (data.IsPressed())
        cursor->m_press.Call(cursor);
    else if (data.IsReleased())
        cursor->m_release.Call(cursor);
    return true;
}

void sgCursor_SetPendingPosition(int32_t x, int32_t y)
{
    g_pendingX = float(x);
    g_pendingY = float(y);
    g_pending = true;
}

// The return value tells whether the coordinates are still waiting; they are written either way,
// and a position already taken over stays readable until it is cleared.
bool sgCursor_GetPendingPosition(float* x, float* y)
{
    if (x != nullptr)
        *x = g_pendingX;
    if (y != nullptr)
        *y = g_pendingY;
    return g_pending;
}

void sgCursor_ClearPendingPosition()
{
    g_pending = false;
    g_pendingX = 0.0f;
    g_pendingY = 0.0f;
}

// Returns the placer that was installed before, so a caller can put it back.
sgCursorPlacer sgCursor_SetSystemCursorPlacer(sgCursorPlacer placer)
{
    const sgCursorPlacer previous = g_placer;
    g_placer = placer;
    return previous;
}
