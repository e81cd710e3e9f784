/*
 * Draws developer read-outs as HUD elements: a frame-rate line, a graph of profiler sections or a
 * draw-call line, and a list of overflowed memory pools. The graph and the pool list gather their
 * state in Update and draw it in Render, while the frame-rate line reads shared counters when it
 * draws. Text goes out in pixels, so Render multiplies screen fractions up first. Each Render
 * finishes with the font's scale at 1.0.
 */
#include "Graphics/Scene/HUD/GFX_DebugReadouts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Graphics/Scene/HUD/GFX_HUDDraw.h"
#include "Memory/MEM_PoolTable.h"
#include "Profiling/CR_Profiler.h"
#include "PM_Draw.h"
#include "PM_Font.h"
#include "PM_FontLayout.h"
#include "PM_RenderControl.h"
#include "PM_Viewport.h"

namespace
{
// Shared by the constructor, the static functions and Render of the counter. It holds pointers the
// caller owns, and each is tested for null on its own.
gfxFrameRateSource s_frameRates;

// Packed RGBA with alpha in the low byte, so the trailing FF makes each colour opaque.
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kYellow = 0xFFFF00FFu;
constexpr uint32_t kOrange = 0xFF8000FFu;
constexpr uint32_t kRed = 0xFF0000FFu;
constexpr uint32_t kGreen = 0x00FF00FFu;
constexpr int32_t kMemoryPools = 64;
// 20 of 720: the draw-call line under a GPU graph.
constexpr float kGpuTextHeight = 0.027777778f;

// The requested render size (the default target's viewport).
maVector2D RenderSize()
{
    return gfxHUD_GetScreenSize();
}
} // namespace

// Copies the pointers, not the numbers. The counters are read again at each draw, so they must
// outlive the elements that use them.
void gfxFPSCounter_SetSource(const gfxFrameRateSource& source) { s_frameRates = source; }

gfxFPSCounter::gfxFPSCounter(const char* name) : gfxHUDElement(name)
{
    m_font = gfxHUD_FindFont("TNR22");
    // The totals belong to the source, not to the element, so constructing another counter
    // restarts the average for every counter.
    if (s_frameRates.sum != nullptr)
        *s_frameRates.sum = 0;
    if (s_frameRates.count != nullptr)
        *s_frameRates.count = 0;
}

uint32_t gfxFPSCounter::GetCurrentRate() { return s_frameRates.current != nullptr ? *s_frameRates.current : 0; }

std::string gfxFPSCounter::Text()
{
    const uint32_t current = GetCurrentRate();
    const uint32_t count = s_frameRates.count != nullptr ? *s_frameRates.count : 0;
    const uint64_t sum = s_frameRates.sum != nullptr ? *s_frameRates.sum : 0;
    char text[64];
    // The zero test avoids a division by zero before the first full second. The average is cut to
    // a whole number: a sum of 1750 over 60 seconds prints 29.
    std::snprintf(text, sizeof(text), "FPS: %d ( avg %d )", int32_t(current), count != 0 ? int32_t(sum / count) : 0);
    return text;
}

uint32_t gfxFPSCounter::Colour(uint32_t rate)
{
    if (rate >= 30)
        return kWhite;
    if (rate >= 26)
        return kYellow;
    if (rate >= 21)
        return kOrange;
    return kRed;
}

void gfxFPSCounter::Render()
{
    if (m_font == nullptr)
        return;
    const maVector2D size = RenderSize();
    const maVector2D position = GetPosition();
    pmFont_SetScaleAndRenderStates(m_font, 1.0f, size.x, size.y);
    const uint32_t current = s_frameRates.current != nullptr ? *s_frameRates.current : 0;
    pmFont_PrintAt(m_font, Text().c_str(), position.x * size.x, position.y * size.y, Colour(current));
    gfxHUD_Apply2DState();
}

gfxProfileGraph::gfxProfileGraph(const char* name) : gfxHUDElement(name)
{
    m_font = gfxHUD_FindFont("TNR22");
    // The mode is fixed here from the name, and the match is case sensitive. Init, Update and
    // Render all branch on it.
    m_gpu = std::strstr(GetName(), "Gpu") != nullptr;
    // The rectangle starts empty; Update fills in position, size and range from the element's
    // properties.
    m_graph.Init(m_font, 0.0f, 0.0f, 0.0f, 0.0f, kMaxSeries);
    m_graph.SetValueFormat("%2.0fms");
}

gfxProfileGraph::~gfxProfileGraph() { m_graph.Release(); }

void gfxProfileGraph::Init()
{
    // Without the thread's profiler there is nothing to sample.
    if (m_gpu || !crExecutionProfiling_HasThreadRecord())
        return;
    // Strings past the eighth are ignored, which keeps the lines within the limit given to the
    // graph.
    const int32_t count = std::min(int32_t(GetStringCount()), int32_t(kMaxSeries));
    for (int32_t i = 0; i < count; ++i)
    {
        const crString section = GetString(i);
        // Each source has its own heap allocation, so its address holds when push_back makes the
        // vector move its pointers.
        m_sources.push_back(std::make_unique<sgProfilerSource>(section.c_str()));
        m_graph.AddLine(section.c_str(), GetColor(i), m_sources.back()->Bind());
    }
}

void gfxProfileGraph::Update(float)
{
    // A negative float can't be converted to an unsigned integer with a defined result, so zero
    // and below become 0 samples.
    const float samples = GetFloat(0);
    m_graph.SetRange(GetFloat(1), samples > 0.0f ? uint32_t(samples) : 0u);
    const maVector2D position = GetPosition();
    const maVector2D size = GetSize();
    m_graph.SetPosition(position.x, position.y);
    m_graph.SetSize(size.x, m_gpu ? size.y - kGpuTextHeight : size.y);
}

std::string gfxProfileGraph::DrawCallText(uint32_t draws, uint32_t vertices)
{
    char text[96];
    std::snprintf(text, sizeof(text), "%d draw calls ( %d vertices )", int32_t(draws), int32_t(vertices));
    return text;
}

uint32_t gfxProfileGraph::DrawCallColour(uint32_t draws)
{
    return draws <= 2000 ? kGreen : draws <= 2500 ? kOrange : kRed;
}

// Shows either the graph or the draw-call line, never both. The line sits at the bottom edge of
// the element's rectangle, so it hangs below it.
void gfxProfileGraph::Render()
{
    const maVector2D size = RenderSize();
    if (m_font != nullptr)
        pmFont_SetScaleAndRenderStates(m_font, 0.8f, size.x, size.y);
    if (!m_gpu)
        m_graph.Draw(0.0f);
    gfxHUD_Apply2DState();
    if (m_gpu && m_font != nullptr)
    {
        // The overlay states and pixel projection of the font again (the 2-D state set is the
        // unit square's).
        pmFont_SetScaleAndRenderStates(m_font, 0.8f, size.x, size.y);
        const pmDrawStats& stats = pmDrawStats_Get();
        const maVector2D position = GetPosition();
        const maVector2D extent = GetSize();
        pmFont_PrintAt(m_font, DrawCallText(stats.draws, stats.vertices).c_str(), position.x * size.x,
                       (position.y + extent.y) * size.y, DrawCallColour(stats.draws));
    }
    // Takes the font back from 0.8 to 1.0, so that later text in it doesn't come out small.
    if (m_font != nullptr)
        pmFont_SetScaleAndRenderStates(m_font, 1.0f, size.x, size.y);
}

float gfxProfileGraph::GetFloatMin(int32_t index) const
{
    // Index 0 is the number of samples along X and index 1 the milliseconds on Y, the order in
    // which Update reads them.
    return index == 0 ? 1.0f : index == 1 ? 16.0f : 0.0f;
}

float gfxProfileGraph::GetFloatMax(int32_t index) const
{
    return index == 0 ? 1000.0f : index == 1 ? 500.0f : 0.0f;
}

float gfxProfileGraph::GetFloatStep(int32_t index) const { return index == 0 || index == 1 ? 16.0f : 0.0f; }

crString gfxProfileGraph::GetFloatLabel(int32_t index) const
{
    return index == 0 ? "Max frames along X axis" : index == 1 ? "Max millis on Y axis" : "Undefined property";
}

gfxMemoryBudgets::gfxMemoryBudgets(const char* name) : gfxHUDElement(name)
{
    m_font = gfxHUD_FindFont("TNR22");
    // Room for every pool index that Update scans; clear keeps this capacity between updates.
    m_blown.reserve(kMemoryPools);
}

void gfxMemoryBudgets::Update(float)
{
    m_blown.clear();
    // The list is rebuilt on each update. A pool must meet all three conditions, so one that
    // overflowed with no fallback allowed isn't listed.
    for (int32_t index = 0; index < kMemoryPools; ++index)
        if (mem_IsPoolInUse(index) && mem_HasPoolOverflowed(index) && mem_IsPoolFallbackAllowed(index))
        {
            const char* name = mem_GetPoolName(index);
            // A pool without a name still gets an entry, which takes up a blank line in the list.
            m_blown.emplace_back(name != nullptr ? name : "");
        }
}

void gfxMemoryBudgets::Render()
{
    if (m_blown.empty() || m_font == nullptr)
        return;
    const maVector2D size = RenderSize();
    pmFont_SetScaleAndRenderStates(m_font, 1.0f, size.x, size.y);
    const float fontLine = pmFont_GetLineHeight(m_font) * 1.1f;
    float lineHeight = fontLine;
    const float available = GetSize().y * 720.0f;
    const float count = float(m_blown.size());
    float scale = 1.0f;
    // Too many names shrink the spacing and the font together. With a font line of 24.2 and 242
    // available, 20 names get 12.1 each at scale 0.5.
    if (lineHeight * count > available && count > 0.0f)
    {
        lineHeight = available / count;
        scale = lineHeight / fontLine;
        pmFont_SetScaleAndRenderStates(m_font, scale, size.x, size.y);
    }
    const maVector2D position = GetPosition();
    const float x = position.x * size.x;
    // The list grows upwards: the first name goes on the bottom line and each later one a line
    // higher. The heading takes the line above the last name, which is over the top of the box
    // when the names fill it.
    float y = position.y * 720.0f + available - lineHeight;
    for (const std::string& name : m_blown)
    {
        pmFont_PrintAt(m_font, name.c_str(), x, y, kRed);
        y -= lineHeight;
    }
    // The heading keeps this fixed scale even when the names were shrunk.
    pmFont_SetScaleAndRenderStates(m_font, 0.7f, size.x, size.y);
    pmFont_PrintAt(m_font, "Blown memory:", x, y, kRed);
    pmFont_SetScaleAndRenderStates(m_font, 1.0f, size.x, size.y);
    gfxHUD_Apply2DState();
}
