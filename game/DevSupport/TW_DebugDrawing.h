#pragma once
// Text helpers of the debug pages in the page manager's font and a small pop-up list of named
// items that call back when clicked. Pixels of the current viewport, colours 0xRRGGBBAA.

#include <cstdint>
#include <string>
#include <vector>

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"
#include "String/CR_String.h"

struct pmFont;

// Prints lines one below the other: each Print moves down by (line height + 3) x scale.
class twDebugTextCursor
{
public:
    twDebugTextCursor(float x, float y, float scale, uint32_t colour);
    twDebugTextCursor(pmFont* font, float x, float y, float scale, uint32_t colour);

    void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));

    float GetX() const { return m_x; }
    float GetY() const { return m_y; }
    float GetLineStep() const { return m_lineStep; }
    void SetColour(uint32_t colour) { m_colour = colour; }

private:
    pmFont* m_font;
    uint32_t m_colour;
    float m_x;
    float m_y;
    float m_lineStep;
    [[maybe_unused]] float m_scale;
};

// A line of a page's text where it is printed (viewport pixels), in its colour.
struct twDebugTextLine
{
    float x = 0.0f;
    float y = 0.0f;
    uint32_t colour = 0xFFFFFFFFu;
    std::string text;

    bool operator==(const twDebugTextLine&) const = default;
};
// Each line at its place in the manager's font at the scale.
void twDebug_PrintLines(const std::vector<twDebugTextLine>& lines, float scale);

// printf into a string of any length (a page's text lines).
std::string twDebug_Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A colour control's value (0xRRGGBBAA) as four floats of byte / 255, and back (each float
// clamped to 0..1, x 255 truncated).
maVector4D twDebugColour_ToFloats(uint32_t colour);
uint32_t twDebugColour_FromFloats(const maVector4D& colour);

// The manager's font's line height times the scale plus the gap (16 pixels high without a font).
float twDebug_LineStep(float scale, float gap);

// The manager's font at scale 0.5 at the point.
void twDebugPage_PrintAt(const maVector2D& point, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// The world point projected to the screen plus the offset; nothing for a point behind the camera.
void twDebugPage_PrintAtWorld(const maVector3D& point, const maVector2D& offset, uint32_t colour, const char* format,
                              ...) __attribute__((format(printf, 4, 5)));

// The projection PrintAtWorld uses: viewport pixels of a world point, false behind the camera.
// The game camera's view by default; with none set (null) nothing is printed.
typedef bool (*twDebugWorldToScreen)(const maVector3D& point, float* x, float* y);
void twDebugPage_SetWorldToScreen(twDebugWorldToScreen function);
// The game camera's steady view (without the hand-held movement) at its field of view, over the
// current viewport.
bool twDebugPage_ProjectThroughCamera(const maVector3D& point, float* x, float* y);
// The registered projection; false without one.
bool twDebugPage_WorldToScreen(const maVector3D& point, float* x, float* y);

// The world lines of one overlay of a frame, drawn projected on the screen.
struct twDebugLineBatch
{
    struct Line
    {
        maVector3D from, to;
        uint32_t fromColour, toColour;
    };
    std::vector<Line> lines;

    void Add(const maVector3D& from, const maVector3D& to, uint32_t fromColour, uint32_t toColour)
    {
        lines.push_back({from, to, fromColour, toColour});
    }
    // The shaft and two head lines of the head size at the end, in the plane of the shaft and the
    // world up axis (the world x axis for a vertical shaft).
    void AddArrow(const maVector3D& from, const maVector3D& to, float headSize, uint32_t colour);
    // The 12 edges of the box.
    void AddBox(const maVector3D& minimum, const maVector3D& maximum, uint32_t colour);
    // The box's 12 edges placed by the matrix (rows: axes, then the position).
    void AddBox(const maVector3D& minimum, const maVector3D& maximum, const maMatrix4x4& placement, uint32_t colour);
    // A circle of the segments around the centre in the plane of the world x and z axes.
    void AddHorizontalCircle(const maVector3D& centre, float radius, int32_t segments, uint32_t colour);
    // A sphere as its three great circles in the world's axis planes (xz, xy, yz), segments each.
    void AddSphere(const maVector3D& centre, float radius, int32_t segments, uint32_t colour);
    // A wire sphere: the rings across (circles of latitude about the world y axis, evenly spaced
    // between the poles, which they leave out) and the great circles around through both poles
    // (evenly spaced about the y axis, the first in the xy plane), segments each.
    void AddWireSphere(const maVector3D& centre, float radius, int32_t rings, int32_t meridians, int32_t segments,
                       uint32_t colour);
    // Each line projected through the pages' projection (lines with an end behind the camera are
    // left out).
    void Draw() const;
};

class twDebugPopupList
{
public:
    typedef void (*Callback)(const char* text);

    struct Item
    {
        const char* label;
        Callback callback;
        const char* alternate;  // shown to the callback while toggled; may be null
        bool inert;             // drawn, never clicked
    };

    static constexpr float kRowHeight = 16.0f;

    explicit twDebugPopupList(float width);

    int32_t AddItem(const Item& item);
    int32_t FindItem(const char* label) const;
    void Open(const maVector2D& point);
    void Close() { m_closeRequested = 1; }
    void Update();
    void Render() const;
    // The mouse over the rows: hover, and a click's callback; true when an item was clicked.
    bool HandleMouse();

    bool IsOpen() const { return m_open != 0; }
    int32_t GetHoveredRow() const { return m_hoveredRow; }
    int32_t GetLastClickedRow() const { return m_lastClickedRow; }
    bool WasClicked() const { return m_clicked != 0; }
    bool IsToggled(int32_t index) const { return m_toggled[size_t(index)]; }
    size_t GetItemCount() const { return m_labels.size(); }

private:
    float m_x = 0.0f;
    float m_y = 0.0f;
    uint8_t m_closeRequested = 0;
    uint8_t m_open = 0;
    uint8_t m_handled = 0;
    int32_t m_scrollOffset = 0;
    [[maybe_unused]] int32_t m_highlightedRow = -1;
    float m_width;
    uint8_t m_clicked = 0;
    int32_t m_lastClickedRow = -1;
    int32_t m_hoveredRow = -1;
    std::vector<crString> m_labels;
    std::vector<crString> m_alternates;
    std::vector<Callback> m_callbacks;
    std::vector<bool> m_toggled;
    std::vector<bool> m_inert;
};
