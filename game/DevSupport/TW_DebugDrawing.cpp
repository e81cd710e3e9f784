/*
 * Puts debug text and world-space lines on the viewport and runs a small clickable pop-up list.
 * World points go through one replaceable projection function kept at file level, which world text
 * and the line batch share. Shapes are broken into straight lines when they are added to a batch,
 * and projection waits until Draw. The pop-up list is opened first and then needs Update and
 * Render while it is up, because a requested close takes effect in Update.
 */
#include "DevSupport/TW_DebugDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "DevSupport/TW_DebugPageManager.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Simulation/Cameras/GFX_CameraBlender.h"
#include "PM_FontLayout.h"
#include "PM_RenderControl.h"

namespace
{
// Starts with the game camera, so world text and line batches project without any setup. Replacing
// it changes both at once.
twDebugWorldToScreen s_twDebugWorldToScreen = &twDebugPage_ProjectThroughCamera;

// Null while there is no page manager, so callers have to cope with a missing font.
pmFont* twDebug_ManagerFont()
{
    const twDebugPageManager* manager = twDebugPageManager::GetInstance();
    return manager != nullptr ? manager->GetFont() : nullptr;
}

void twDebug_PrintFormattedAt(const maVector2D& point, uint32_t colour, const char* format, va_list arguments)
{
    // Text beyond 1023 characters is cut off; vsnprintf still ends the buffer with a null.
    char text[1024];
    std::vsnprintf(text, sizeof(text), format, arguments);
    twDebug_PrintText(text, point.x, point.y, 0.5f, colour);
}
} // namespace

// The font is looked up once, here. A cursor made before the page manager exists keeps a null font
// and prints nothing.
twDebugTextCursor::twDebugTextCursor(float x, float y, float scale, uint32_t colour)
    : twDebugTextCursor(twDebug_ManagerFont(), x, y, scale, colour)
{
}

twDebugTextCursor::twDebugTextCursor(pmFont* font, float x, float y, float scale, uint32_t colour)
    : m_font(font), m_colour(colour), m_x(x), m_y(y), m_lineStep(0.0f), m_scale(scale)
{
    // Without a font the line step stays 0, so Print neither draws nor moves down.
    if (m_font == nullptr)
        return;
    // A line height of 20 at scale 0.5 gives (20 + 3) x 0.5 = 11.5 pixels.
    m_lineStep = (pmFont_GetLineHeight(m_font) + 3.0f) * scale;
    pmFont_SetScaleAndRenderStates(m_font, scale, -1.0f, -1.0f);
}

void twDebugTextCursor::Print(const char* format, ...)
{
    if (m_font != nullptr)
    {
        char text[1024];
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(text, sizeof(text), format, arguments);
        va_end(arguments);
        // The font is shared, so entry 0 of its colour table is put back after the print and later
        // text is not affected.
        const uint32_t kept = pmFont_GetColorTableEntry(m_font, 0);
        pmFont_PrintAt(m_font, text, m_x, m_y, m_colour);
        pmFont_SetColorTableEntry(m_font, 0, kept);
    }
    m_y += m_lineStep;
}

void twDebugPage_PrintAt(const maVector2D& point, uint32_t colour, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    twDebug_PrintFormattedAt(point, colour, format, arguments);
    va_end(arguments);
}

void twDebugPage_PrintAtWorld(const maVector3D& point, const maVector2D& offset, uint32_t colour, const char* format,
                              ...)
{
    float x = 0.0f;
    float y = 0.0f;
    // Projecting first saves the formatting for points that have no place on the screen. The
    // offset is added in pixels afterwards, so it does not shrink with distance.
    if (s_twDebugWorldToScreen == nullptr || !s_twDebugWorldToScreen(point, &x, &y))
        return;
    va_list arguments;
    va_start(arguments, format);
    twDebug_PrintFormattedAt(maVector2D(x + offset.x, y + offset.y), colour, format, arguments);
    va_end(arguments);
}

void twDebugPage_SetWorldToScreen(twDebugWorldToScreen function) { s_twDebugWorldToScreen = function; }

// Scales the projected fractions by the viewport size: 0.5 across a width of 1280 becomes 640. The
// outputs are written on success only.
bool twDebugPage_ProjectThroughCamera(const maVector3D& point, float* x, float* y)
{
    const float width = float(pmRenderControl_GetViewportWidth());
    const float height = float(pmRenderControl_GetViewportHeight());
    float u = 0.0f;
    float v = 0.0f;
    // The size test comes first so that width / height is not evaluated for an empty viewport.
    if (width <= 0.0f || height <= 0.0f ||
        !gfxCamera_ProjectToScreen(gfxCamera_GetCameraTransform(), gfxCamera_GetFieldOfView(), width / height, point,
                                   &u, &v))
        return false;
    *x = u * width;
    *y = v * height;
    return true;
}

maVector4D twDebugColour_ToFloats(uint32_t colour)
{
    return maVector4D(float((colour >> 24) & 0xFFu) / 255.0f, float((colour >> 16) & 0xFFu) / 255.0f,
                      float((colour >> 8) & 0xFFu) / 255.0f, float(colour & 0xFFu) / 255.0f);
}

uint32_t twDebugColour_FromFloats(const maVector4D& colour)
{
    // The clamp has to precede the conversion, because turning a negative float into an unsigned
    // integer is undefined. A channel of 0.5 gives 127.5, which becomes 127.
    auto byte = [](float channel) { return uint32_t(std::clamp(channel, 0.0f, 1.0f) * 255.0f) & 0xFFu; };
    return (byte(colour.x) << 24) | (byte(colour.y) << 16) | (byte(colour.z) << 8) | byte(colour.w);
}

float twDebug_LineStep(float scale, float gap)
{
    const twDebugPageManager* manager = twDebugPageManager::GetInstance();
    const pmFont* font = manager != nullptr ? manager->GetFont() : nullptr;
    // The gap is added unscaled: without a font, scale 0.5 and gap 2 give 16 x 0.5 + 2 = 10.
    return (font != nullptr ? pmFont_GetLineHeight(font) : 16.0f) * scale + gap;
}

void twDebug_PrintLines(const std::vector<twDebugTextLine>& lines, float scale)
{
    for (const twDebugTextLine& line : lines)
        twDebug_PrintText(line.text.c_str(), line.x, line.y, scale, line.colour);
}

void twDebugLineBatch::AddArrow(const maVector3D& from, const maVector3D& to, float headSize, uint32_t colour)
{
    Add(from, to, colour, colour);
    const float length = maVector3D::Distance(from, to);
    // A zero-length arrow keeps the shaft added above but gets no head, since it has no direction
    // and the division below would be by zero.
    if (length <= 0.0f)
        return;
    const maVector3D direction((to.x - from.x) / length, (to.y - from.y) / length, (to.z - from.z) / length);
    maVector3D side;
    // The side vector is at right angles to the shaft and a reference axis. The reference changes
    // for a nearly vertical shaft, because the cross product with a parallel axis is close to
    // zero.
    maVector3D::Cross(&side, direction,
                      std::fabs(direction.y) > 0.999f ? maVector3D(1.0f, 0.0f, 0.0f) : maVector3D(0.0f, 1.0f, 0.0f));
    maVector3D::SafeNormalised(&side, side, maVector3D(1.0f, 0.0f, 0.0f));
    const float half = 0.5f * headSize;
    // Each head line runs from the tip back by the head size and sideways by half of it; a size of
    // 2 ends 2 back and 1 out.
    for (const float sign : {1.0f, -1.0f})
        Add(to,
            maVector3D(to.x - direction.x * headSize + sign * side.x * half, to.y - direction.y * headSize + sign * side.y * half,
                       to.z - direction.z * headSize + sign * side.z * half),
            colour, colour);
}

void twDebugLineBatch::AddBox(const maVector3D& minimum, const maVector3D& maximum, uint32_t colour)
{
    // The bits of the corner number choose the maximum on x (1), y (2) and z (4), so corner 5 is
    // maximum x, minimum y, maximum z.
    auto corner = [&](int32_t i) {
        return maVector3D((i & 1) != 0 ? maximum.x : minimum.x, (i & 2) != 0 ? maximum.y : minimum.y,
                          (i & 4) != 0 ? maximum.z : minimum.z);
    };
    // An edge joins two corners that differ in one bit. Starting from the corner with the bit
    // clear adds each edge once: corner 0 gives three edges, corner 5 just the one to corner 7.
    for (int32_t i = 0; i < 8; ++i)
        for (int32_t bit : {1, 2, 4})
            if ((i & bit) == 0)
                Add(corner(i), corner(i | bit), colour, colour);
}

void twDebugLineBatch::AddBox(const maVector3D& minimum, const maVector3D& maximum, const maMatrix4x4& placement,
                              uint32_t colour)
{
    // Corners are chosen in the box's own space and then transformed, so a rotated placement gives
    // a rotated box.
    auto corner = [&](int32_t i) {
        const maVector3D local((i & 1) != 0 ? maximum.x : minimum.x, (i & 2) != 0 ? maximum.y : minimum.y,
                               (i & 4) != 0 ? maximum.z : minimum.z);
        maVector3D world;
        maMatrix4x4_TransformPoint(&world, placement, local);
        return world;
    };
    for (int32_t i = 0; i < 8; ++i)
        for (int32_t bit : {1, 2, 4})
            if ((i & bit) == 0)
                Add(corner(i), corner(i | bit), colour, colour);
}

void twDebugLineBatch::AddHorizontalCircle(const maVector3D& centre, float radius, int32_t segments, uint32_t colour)
{
    for (int32_t i = 0; i < segments; ++i)
    {
        // The end angle uses i + 1 in the same formula, so neighbouring segments meet. With 4
        // segments the first runs from 0 to a quarter turn; a count of zero or less adds nothing.
        const float a0 = 6.2831853f * float(i) / float(segments), a1 = 6.2831853f * float(i + 1) / float(segments);
        Add(maVector3D(centre.x + radius * std::cos(a0), centre.y, centre.z + radius * std::sin(a0)),
            maVector3D(centre.x + radius * std::cos(a1), centre.y, centre.z + radius * std::sin(a1)), colour, colour);
    }
}

void twDebugLineBatch::AddSphere(const maVector3D& centre, float radius, int32_t segments, uint32_t colour)
{
    AddHorizontalCircle(centre, radius, segments, colour);
    for (int32_t i = 0; i < segments; ++i)
    {
        // The horizontal circle is already in; each step adds one segment of the xy circle and one
        // of the yz circle, 3 x segments lines in total.
        const float a0 = 6.2831853f * float(i) / float(segments), a1 = 6.2831853f * float(i + 1) / float(segments);
        const float c0 = radius * std::cos(a0), s0 = radius * std::sin(a0);
        const float c1 = radius * std::cos(a1), s1 = radius * std::sin(a1);
        Add(maVector3D(centre.x + c0, centre.y + s0, centre.z), maVector3D(centre.x + c1, centre.y + s1, centre.z), colour,
            colour);
        Add(maVector3D(centre.x, centre.y + s0, centre.z + c0), maVector3D(centre.x, centre.y + s1, centre.z + c1), colour,
            colour);
    }
}

void twDebugLineBatch::AddWireSphere(const maVector3D& centre, float radius, int32_t rings, int32_t meridians,
                                     int32_t segments, uint32_t colour)
{
    constexpr float kPi = 3.14159265f;
    for (int32_t ring = 1; ring <= rings; ++ring)
    {
        // Dividing by rings + 1 keeps the poles out: 3 rings lie at -45, 0 and 45 degrees. Each
        // ring's radius shrinks with the cosine of its latitude.
        const float latitude = -0.5f * kPi + kPi * float(ring) / float(rings + 1);
        AddHorizontalCircle(maVector3D(centre.x, centre.y + radius * std::sin(latitude), centre.z),
                            radius * std::cos(latitude), segments, colour);
    }
    for (int32_t meridian = 0; meridian < meridians; ++meridian)
    {
        // Half a turn of headings is enough, because a great circle also covers the opposite
        // heading; 2 meridians stand at 0 and 90 degrees.
        const float heading = kPi * float(meridian) / float(meridians);
        const float ux = std::cos(heading), uz = std::sin(heading);
        const auto point = [&](int32_t i) {
            const float a = 2.0f * kPi * float(i) / float(segments);
            const float across = radius * std::cos(a);
            return maVector3D(centre.x + across * ux, centre.y + radius * std::sin(a), centre.z + across * uz);
        };
        for (int32_t i = 0; i < segments; ++i)
            Add(point(i), point(i + 1), colour, colour);
    }
}

void twDebugLineBatch::Draw() const
{
    for (const Line& line : lines)
    {
        float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
        // Both ends must project, as a line is not clipped at the camera.
        if (twDebugPage_WorldToScreen(line.from, &x0, &y0) && twDebugPage_WorldToScreen(line.to, &x1, &y1))
            twDebug_DrawLine(x0, y0, x1, y1, line.toColour);
    }
}

std::string twDebug_Format(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // The measuring pass uses up its argument list, so it works on a copy and the original is left
    // for the writing pass.
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A formatting error (negative length) gives an empty string, as an empty result does.
    std::string text(size_t(length > 0 ? length : 0), '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    va_end(arguments);
    return text;
}

bool twDebugPage_WorldToScreen(const maVector3D& point, float* x, float* y)
{
    return s_twDebugWorldToScreen != nullptr && s_twDebugWorldToScreen(point, x, y);
}

// ---------------------------------------------------------------------------------------------
// Pop-up list

twDebugPopupList::twDebugPopupList(float width) : m_width(width) {}

// The item's parts go into parallel vectors under one index, so every vector must grow here
// together. A null alternate is kept as an empty string, which HandleMouse takes as none.
int32_t twDebugPopupList::AddItem(const Item& item)
{
    m_labels.emplace_back(item.label != nullptr ? item.label : "");
    m_alternates.emplace_back(item.alternate != nullptr ? item.alternate : "");
    m_callbacks.push_back(item.callback);
    m_toggled.push_back(false);
    m_inert.push_back(item.inert);
    return int32_t(m_labels.size()) - 1;
}

// Compares exactly, including case, and returns the first of several equal labels. The label must
// not be null.
int32_t twDebugPopupList::FindItem(const char* label) const
{
    for (size_t i = 0; i < m_labels.size(); ++i)
        if (std::strcmp(m_labels[i].c_str(), label) == 0)
            return int32_t(i);
    return -1;
}

void twDebugPopupList::Open(const maVector2D& point)
{
    m_x = point.x;
    m_y = point.y;
    m_open = 1;
    // Drops a close requested earlier, which would otherwise shut the list at the next Update.
    m_closeRequested = 0;
}

void twDebugPopupList::Update()
{
    if (m_open == 0)
        return;
    // An owner may have called HandleMouse already in this frame; running it again would call a
    // clicked item's callback twice.
    if (m_handled == 0)
        HandleMouse();
    m_handled = 0;
    // Close only leaves a request, so a callback can close the list while HandleMouse is still
    // going through the rows.
    if (m_closeRequested != 0)
    {
        m_open = 0;
        m_closeRequested = 0;
    }
}

bool twDebugPopupList::HandleMouse()
{
    m_hoveredRow = -1;
    // Set before the early returns, so a call that hits nothing still counts as this frame's
    // handling.
    m_handled = 1;
    const twDebugInput* input = twDebugInput::GetInstance();
    if (input == nullptr)
        return false;
    const float cx = input->GetX();
    const float cy = input->GetY();
    if (!(cx > m_x && cx < m_x + m_width))
        return false;
    bool clicked = false;
    for (size_t i = 0; i + size_t(m_scrollOffset) < m_labels.size(); ++i)
    {
        // Rows are 16 high and exclude their borders: with the list at y 100, a cursor at 120 is
        // in row 1 (116 to 132), and one at exactly 116 is in none.
        const float top = m_y + kRowHeight * float(i);
        if (!(cy > top && cy < top + kRowHeight))
            continue;
        m_hoveredRow = int32_t(i);
        const size_t item = i + size_t(m_scrollOffset);
        if (input->GetButton(0).pressed == 0 || m_inert[item])
            continue;
        m_lastClickedRow = int32_t(i);
        m_clicked = 1;
        clicked = true;
        if (m_callbacks[item] != nullptr)
        {
            // The callback gets the text for the state before this click: the label first, then
            // the alternate if there is one. The toggle flips only after the call.
            const bool alternate = m_toggled[item] && !m_alternates[item].empty();
            m_callbacks[item](alternate ? m_alternates[item].c_str() : m_labels[item].c_str());
        }
        m_toggled[item] = !m_toggled[item];
    }
    return clicked;
}

void twDebugPopupList::Render() const
{
    if (m_open == 0)
        return;
    const size_t n = m_labels.size();
    twDebug_FillRect(m_x, m_y, m_width, kRowHeight * float(n), 0x999999FFu);
    for (size_t i = 0; i < n; ++i)
    {
        const float top = m_y + kRowHeight * float(i);
        // An inert row shows no highlight, although it can be the hovered row.
        if (int32_t(i) == m_hoveredRow && !m_inert[i])
            twDebug_FillRect(m_x, top, m_width, kRowHeight, 0x404050FFu);
        if (i > 0)
            twDebug_DrawLine(m_x, top, m_x + m_width, top, twDebugColour_Black);
        twDebug_PrintText(m_labels[i].c_str(), m_x + 3.0f, top + 12.8f, 0.6f, twDebugColour_White);
    }
    // Drawn last so that the row fills do not cover the border.
    twDebug_OutlineRect(m_x, m_y, m_width, kRowHeight * float(n), twDebugColour_Black);
}
