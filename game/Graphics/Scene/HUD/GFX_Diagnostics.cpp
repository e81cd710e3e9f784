/*
 * Keeps a text line, a table of 3-D line slots and a set of plotted values, and draws them over
 * the scene. The free functions look the element up by name on each call and hand their data to
 * its setters. Update pushes one sample per live series into its ring and ages it; Render only
 * reads. A line stays until its slot is overwritten, while a series expires when it is no longer
 * fed. Boxes and spheres share the one slot table, so callers must pick ranges that don't overlap.
 */
#include "Graphics/Scene/HUD/GFX_Diagnostics.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "Graphics/Scene/HUD/GFX_HUDDraw.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "PM_Draw.h"
#include "PM_Font.h"
#include "PM_FontLayout.h"
#include "PM_Profile.h"
#include "PM_ShaderSymbols.h"
#include "PM_Viewport.h"
#include "PM_WriteIterators.h"
#include "UTL_ScreenSpace.h"

namespace
{
constexpr float kDegrees = 3.14159265f / 180.0f;

maVector3D Offset(const maVector3D& centre, float x, float y, float z)
{
    return maVector3D(centre.x + x, centre.y + y, centre.z + z);
}

gfxDiagnostics* FindDiagnostics()
{
    // Gives null both when no element has the name and when it is of another type, so each caller
    // tests the result.
    return dynamic_cast<gfxDiagnostics*>(gfxHUDManager_FindElement("Diagnostics"));
}
} // namespace

gfxDiagnostics::gfxDiagnostics(const char* name) : gfxHUDElement(name), m_lines(size_t(kLineSlots))
{
    m_font = gfxHUD_FindFont("TNR22");
    m_graph.Init(m_font, 0.75f, 0.05f, 0.2f, 0.4f, kMaxSeries);
    // The 150 samples match kSeriesLife, which also sizes each ring, so the graph spans as much as
    // a ring is set up for.
    m_graph.SetRange(100.0f, 150);
    m_series.reserve(kMaxSeries);
}

gfxDiagnostics::~gfxDiagnostics()
{
    // The rings are held by raw pointer and must go through RemoveSeries. Taking them from the
    // back means no entry has to be shifted.
    while (!m_series.empty())
        RemoveSeries(m_series.size() - 1);
    m_graph.Release();
}

void gfxDiagnostics::SetText(const char* text)
{
    // Longer text is cut to 255 characters and a terminator. Null becomes the empty string, which
    // Render takes as no text.
    std::snprintf(m_text, sizeof(m_text), "%s", text != nullptr ? text : "");
}

void gfxDiagnostics::SetLine(int32_t slot, const maVector3D& from, const maVector3D& to, uint32_t colour)
{
    // Callers may run past the end without harm to the table: sphere 9 fills slots 496 to 543, and
    // all the lines of sphere 10 are dropped here.
    if (slot < 0 || slot >= kLineSlots)
        return;
    // Writing colour 0 frees the slot again, since that is the only mark of a used one.
    m_lines[size_t(slot)] = LineSlot{from, to, colour};
}

int32_t gfxDiagnostics::CountUsedLines() const
{
    int32_t used = 0;
    for (const LineSlot& line : m_lines)
        used += line.colour != 0 ? 1 : 0;
    return used;
}

// The graph reads from the ring, so its line is removed before the ring is freed. Series has no
// destructor that releases the ring, so erasing the entry alone would leak it. Entries after the
// index move down by one.
void gfxDiagnostics::RemoveSeries(size_t index)
{
    m_graph.RemoveLine(m_series[index].name.c_str());
    m_series[index].ring->Free();
    delete m_series[index].ring;
    m_series.erase(m_series.begin() + ptrdiff_t(index));
}

void gfxDiagnostics::PlotValue(const char* name, float value)
{
    if (name == nullptr)
        return;
    for (Series& series : m_series)
        if (series.name == name)
        {
            // Only the latest value is kept until Update samples it, so several calls between two
            // updates leave one sample.
            series.value = value;
            series.life = kSeriesLife;
            return;
        }
    if (m_series.size() >= kMaxSeries)
        return;
    Series series;
    series.name = name;
    series.life = kSeriesLife;
    series.value = value;
    // Allocated on its own so that the graph's binding stays valid when the vector copies or
    // shifts its entries.
    series.ring = new sgSampleRing();
    series.ring->Init(uint32_t(kSeriesLife));
    m_graph.AddLine(name, pmColour_FromHSV(float(m_nextHue), 1.0f, 1.0f), series.ring->Bind());
    // Steps of 135 degrees give 0, 135, 270, 45, 180, 315, 90 and 225 before a hue repeats, so
    // eight series added in a row all differ. The counter isn't wound back when a series ends.
    m_nextHue = (m_nextHue + 135) % 360;
    m_series.push_back(series);
}

void gfxDiagnostics::Update(float)
{
    for (size_t i = 0; i < m_series.size();)
    {
        m_series[i].ring->Push(m_series[i].value);
        // The index stays put after a removal, because the next series has moved into its place.
        // Without a new PlotValue the last value is pushed again on each update until life runs
        // out.
        if (--m_series[i].life <= 0)
            RemoveSeries(i);
        else
            ++i;
    }
}

void gfxDiagnostics::Render()
{
    const maVector2D screen = gfxHUD_GetScreenSize();
    const maVector2D position = GetPosition();
    if (m_font != nullptr && m_text[0] != '\0')
    {
        pmFont_SetScaleAndRenderStates(m_font, 1.0f, screen.x, screen.y);
        pmFont_PrintAt(m_font, m_text, position.x * screen.x, position.y * screen.y, 0xFFFFFFFFu);
    }
    // The used slots, projected on the screen (a line with an end behind the camera is left out).
    const int32_t used = CountUsedLines();
    if (used > 0)
    {
        pmImmediate2D_SetProjectionMode(pmIm2DProjectionMode_UnitSquare);
        pmCommonShaderSymbols_SetDiffuseTexture(nullptr);
        // The vertex count is promised here, so the loop must write exactly two vertices for each
        // used slot.
        if (pmVertexWriteIterator* it = pmImmediate2D_Begin(pmPrimitive_LineList, uint32_t(used) * 2))
        {
            for (const LineSlot& line : m_lines)
            {
                maVector2D a, b;
                const bool seen = line.colour != 0 && utlScreenSpace_WorldToScreen(line.from, &a) &&
                                  utlScreenSpace_WorldToScreen(line.to, &b);
                if (line.colour == 0)
                    continue;
                // A hidden line was counted, so it must still write its vertices. Both ends
                // collapse to one point outside the unit square, which also covers an end the
                // projection never filled in.
                if (!seen)
                    a = b = maVector2D(-1.0f, -1.0f);
                for (const maVector2D& p : {a, b})
                {
                    // The order of the writes is the vertex layout: position, colour, texture
                    // coordinate. The last is zero because no texture is bound.
                    pmWrite_Float2(it, p.x, p.y);
                    pmWrite_Colour2D(it, gfxHUD_ToVertexColour(line.colour));
                    pmWrite_Float2(it, 0.0f, 0.0f);
                }
            }
            pmImmediate2D_End();
        }
    }
    if (!m_series.empty())
        m_graph.Draw(0.0f);
    gfxHUD_Apply2DState();
}

void gfxDiagnostics_Printf(const char* format, ...)
{
    gfxDiagnostics* diagnostics = FindDiagnostics();
    if (diagnostics == nullptr || format == nullptr)
        return;
    // As large as the element's own buffer, so SetText cuts nothing further from what was
    // formatted here.
    char text[gfxDiagnostics::kTextSize];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    diagnostics->SetText(text);
}

void gfxDiagnostics_SetLine(int32_t slot, float fromX, float fromY, float fromZ, float toX, float toY, float toZ,
                            uint32_t colour)
{
    if (gfxDiagnostics* diagnostics = FindDiagnostics())
        diagnostics->SetLine(slot, maVector3D(fromX, fromY, fromZ), maVector3D(toX, toY, toZ), colour);
}

int32_t gfxDiagnostics_AddBox(int32_t first, float minX, float minY, float minZ, float maxX, float maxY, float maxZ,
                              const float rotation[9], const maVector3D& translation, uint32_t colour)
{
    gfxDiagnostics* diagnostics = FindDiagnostics();
    // The answer is the same without an element, so callers that chain boxes by slot keep the same
    // numbering.
    if (diagnostics == nullptr)
        return first + 12;
    maVector3D corners[8];
    for (int32_t i = 0; i < 8; ++i)
    {
        // The bits of the index choose the side on each axis: 1 for x, 2 for y, 4 for z. Corner 5
        // is maxX, minY, maxZ.
        const float x = (i & 1) != 0 ? maxX : minX;
        const float y = (i & 2) != 0 ? maxY : minY;
        const float z = (i & 4) != 0 ? maxZ : minZ;
        // Row vectors: the corner times the rotation's rows, then the translation.
        corners[i] = maVector3D(x * rotation[0] + y * rotation[3] + z * rotation[6] + translation.x,
                                x * rotation[1] + y * rotation[4] + z * rotation[7] + translation.y,
                                x * rotation[2] + y * rotation[5] + z * rotation[8] + translation.z);
    }
    // Each edge joins two corners whose indexes differ in one bit: four edges along x, then four
    // along y, then four along z. The table depends on the bit order used above.
    static const int32_t kEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                          {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (int32_t e = 0; e < 12; ++e)
        diagnostics->SetLine(first + e, corners[kEdges[e][0]], corners[kEdges[e][1]], colour);
    return first + 12;
}

void gfxDiagnostics_AddSphere(int32_t number, float x, float y, float z, float radius, uint32_t colour)
{
    gfxDiagnostics* diagnostics = FindDiagnostics();
    if (diagnostics == nullptr)
        return;
    // Sphere 2 takes slots 160 to 207. Slots below 64 stay free of spheres for numbers from 0 up,
    // which is room for five boxes.
    int32_t slot = gfxDiagnostics::kSphereFirstSlot + gfxDiagnostics::kSphereLines * number;
    const maVector3D centre(x, y, z);
    constexpr int32_t kSegments = 8;
    // Circles of latitude: radius x cos, raised by radius x sin.
    for (const float latitude : {-90.0f, -30.0f, 30.0f})
    {
        // At latitude 30 the circle has 0.866 of the radius and lies half a radius above the
        // centre.
        const float ring = radius * std::cos(latitude * kDegrees);
        const float height = radius * std::sin(latitude * kDegrees);
        for (int32_t s = 0; s < kSegments; ++s)
        {
            // Each segment covers 45 degrees, and the last one ends at 360, which closes the
            // circle.
            const float a0 = float(s) * 360.0f / kSegments * kDegrees;
            const float a1 = float(s + 1) * 360.0f / kSegments * kDegrees;
            diagnostics->SetLine(slot++, Offset(centre, ring * std::cos(a0), height, ring * std::sin(a0)),
                                 Offset(centre, ring * std::cos(a1), height, ring * std::sin(a1)), colour);
        }
    }
    // Circles through the poles at their longitudes.
    for (const float longitude : {-180.0f, -120.0f, -60.0f})
    {
        // These turn a vertical circle about the y axis. Each is a full circle through both poles,
        // so three of them 60 degrees apart show six meridians.
        const float cx = std::cos(longitude * kDegrees);
        const float cz = std::sin(longitude * kDegrees);
        for (int32_t s = 0; s < kSegments; ++s)
        {
            const float a0 = float(s) * 360.0f / kSegments * kDegrees;
            const float a1 = float(s + 1) * 360.0f / kSegments * kDegrees;
            diagnostics->SetLine(
                slot++, Offset(centre, radius * std::cos(a0) * cx, radius * std::sin(a0), radius * std::cos(a0) * cz),
                Offset(centre, radius * std::cos(a1) * cx, radius * std::sin(a1), radius * std::cos(a1) * cz), colour);
        }
    }
}

void gfxDiagnostics_Plot(const char* name, float value)
{
    if (gfxDiagnostics* diagnostics = FindDiagnostics())
    {
        diagnostics->PlotValue(name, value);
        // The flag outlasts the series: nothing in this element clears it when they expire.
        diagnostics->SetAlwaysDraw(true);
    }
}
