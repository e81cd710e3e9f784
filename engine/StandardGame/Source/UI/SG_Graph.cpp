// Statistics graphs: lines over sample sources, their legend and spike lists.

#include "StandardGame/UI/SG_Graph.h"

#include <cfloat>
#include <cstdio>
#include <cstring>
#include <new>

#include "PM_Draw.h"
#include "PM_FontLayout.h"
#include "PM_RenderState.h"
#include "PM_ShaderSymbols.h"
#include "PM_VertexBuffer.h"
#include "PM_Viewport.h"
#include "StandardGame/UI/SG_Colour.h"
#include "Profiling/CR_Profiler.h"
#include "Tracing/CR_Log.h"

namespace
{
// The default text sink. It overwrites entry 0 of the font's colour table before each print, so
// the font keeps the last colour used. The colour goes in unconverted, unlike vertex colours. A
// null font prints nothing, so a graph can be initialised without one.
void sgGraph_PrintToFont(pmFont* font, const char* text, float x, float y, float scale, uint32_t colour)
{
    if (font == nullptr)
        return;
    pmFont_SetColorTableEntry(font, 0, colour);
    const pmTextTransform transform = {x, y, scale, scale, 0.0f};
    pmFont_PrintA(font, &transform, text, -1, 0);
}

// Shared by all graphs and never null, because sgGraph_SetTextSink puts the default back when
// given null; PrintText calls it without a test.
sgGraphTextSink s_textSink = &sgGraph_PrintToFont;

// Copies at most size - 1 bytes and terminates.
void sgGraph_CopyCut(char* to, size_t size, const char* from)
{
    // A null source counts as an empty string. The size must be at least 1, since size - 1 would
    // wrap at 0. With size 8, a ten-character name keeps its first seven characters.
    size_t length = from != nullptr ? strlen(from) : 0;
    if (length >= size)
        length = size - 1;
    if (length > 0)
        memcpy(to, from, length);
    to[length] = '\0';
}

// Exactly one float conversion (flags, width, precision, e/f/g) and "%%" escapes around it.
bool sgGraph_IsValueFormat(const char* format)
{
    // Guards the strings later passed to snprintf as formats, where a wrong conversion would read
    // an argument that is not there. "%4.1f" passes: width 4, precision 1, then f. "%d", "%*f" and
    // "%lf" are refused, as is a string with no conversion or with two.
    int conversions = 0;
    for (const char* at = format; *at != '\0'; ++at)
    {
        if (*at != '%')
            continue;
        ++at;
        if (*at == '%')
            continue;
        while (*at == '-' || *at == '+' || *at == ' ' || *at == '#' || *at == '0')
            ++at;
        while (*at >= '0' && *at <= '9')
            ++at;
        if (*at == '.')
        {
            ++at;
            while (*at >= '0' && *at <= '9')
                ++at;
        }
        // The end of the string is tested first because strchr also finds the terminator, which
        // would accept a lone "%" at the end and let the loop run past it.
        if (*at == '\0' || strchr("eEfFgG", *at) == nullptr)
            return false;
        ++conversions;
    }
    return conversions == 1;
}

void sgGraph_SetDrawStates()
{
    pmBlendState_Set(&pmBlendState_AlphaBlend, 0xffffffffu);
    pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
}

// Each vertex is a position, a colour and a last float pair, written in that order. Colours are
// converted here, so callers pass 0xRRGGBBAA: 0x11223344 is written as 0x44112233.
void sgGraph_WriteVertex(pmVertexWriteIterator* it, float px, float py, uint32_t colour)
{
    pmWrite_Float2(it, px, py);
    pmWrite_Colour2D(it, sgColour_ToImmediate2D(colour));
    pmWrite_Float2(it, 0.0f, 0.0f);
}
}  // namespace

void sgGraph_SetTextSink(sgGraphTextSink sink)
{
    s_textSink = sink != nullptr ? sink : &sgGraph_PrintToFont;
}

float sgGraphSampleSource::Read(uint32_t index) const
{
    // A non-null userData selects the callback, and the plain function is then not tried even when
    // the callback is null. A source with nothing set reads as 0.
    if (userData != nullptr)
        return callback != nullptr ? callback(userData, index) : 0.0f;
    if (function != nullptr)
        return function(index);
    return 0.0f;
}

// ---------------------------------------------------------------------------
// sgGraph

bool sgGraph::Init(pmFont* graphFont, float left, float top, float graphWidth, float graphHeight,
                   uint32_t lineCapacity)
{
    // Frees the lines of an earlier Init before the fields are overwritten, so Init can be
    // repeated; every setting returns to its default.
    Release();
    font = graphFont;
    x = left;
    y = top;
    width = graphWidth;
    height = graphHeight;
    count = 0;
    range = 64.0f;
    samples = 300;
    legend = 0;
    legendThreshold = 0.0f;
    spikeMode = 0;
    lowThreshold = 0.0f;
    highThreshold = 0.0f;
    sgGraph_CopyCut(valueFormat, sizeof(valueFormat), "%4.1f");
    lineHeight = graphFont != nullptr ? pmFont_GetMetrics(graphFont)->values[2] : 0.0f;
    // Stays 0 until the line array exists, so after a failed allocation AddLine, RemoveLine and
    // Draw all return early. A capacity of 0 succeeds, but AddLine then refuses each line as one
    // too many.
    enabled = 0;
    capacity = 0;
    if (lineCapacity > 0)
    {
        lines = new (std::nothrow) sgGraphLine[lineCapacity];
        if (lines == nullptr)
        {
            crLog_Error("sgGraph::Init - cannot allocate %u graph lines; the graph stays disabled.\n", lineCapacity);
            return false;
        }
        memset(static_cast<void*>(lines), 0, sizeof(sgGraphLine) * lineCapacity);
    }
    capacity = lineCapacity;
    enabled = 1;
    return true;
}

void sgGraph::SetPosition(float left, float top)
{
    x = left;
    y = top;
}

void sgGraph::SetSize(float graphWidth, float graphHeight)
{
    width = graphWidth;
    height = graphHeight;
}

void sgGraph::SetRange(float topValue, uint32_t sampleCount)
{
    // A top value of 0 or less flattens the lines onto the bottom edge; a sample count of 0 draws
    // no lines.
    range = topValue;
    samples = sampleCount;
}

void sgGraph::SetSpikeMode(bool on, float low, float high)
{
    spikeMode = on ? 1 : 0;
    lowThreshold = low;
    highThreshold = high;
}

bool sgGraph::SetValueFormat(const char* format)
{
    char cut[kValueFormatSize];
    // The text is cut to size before it is checked, so a conversion split by the cut is refused
    // instead of stored. The old format stays in place on failure.
    sgGraph_CopyCut(cut, sizeof(cut), format);
    if (!sgGraph_IsValueFormat(cut))
    {
        crLog_Warning("sgGraph::SetValueFormat - \"%s\" is not one float conversion; the format stays \"%s\".\n", cut,
                      valueFormat);
        return false;
    }
    memcpy(valueFormat, cut, sizeof(valueFormat));
    return true;
}

bool sgGraph::AddLine(const char* name, uint32_t colour, void* userData, sgGraphSampleCallback callback,
                      sgGraphSampleFunction function)
{
    sgGraphSampleSource source;
    source.userData = userData;
    source.callback = callback;
    source.function = function;
    return AddLine(name, colour, source);
}

bool sgGraph::AddLine(const char* name, uint32_t colour, const sgGraphSampleSource& source)
{
    if (enabled == 0)
        return false;
    if (name == nullptr)
        name = "";
    if (count >= capacity)
    {
        crLog_Warning("sgGraph::AddLine - the graph is full (%u lines); \"%s\" is not added.\n", capacity, name);
        return false;
    }
    // Refused rather than cut: RemoveLine compares whole names, so a shortened one would no longer
    // match the name the caller knows.
    if (strlen(name) >= sgGraphLine::kNameSize)
    {
        crLog_Warning("sgGraph::AddLine - the line name \"%s\" is longer than %u characters; it is not added.\n", name,
                      sgGraphLine::kNameSize - 1);
        return false;
    }
    sgGraphLine& line = lines[count++];
    // The slot may still hold data of a removed line, since RemoveLine only lowers the count.
    memset(static_cast<void*>(&line), 0, sizeof(line));
    sgGraph_CopyCut(line.name, sizeof(line.name), name);
    line.colour = colour;
    line.source = source;
    return true;
}

void sgGraph::RemoveLine(const char* name)
{
    if (enabled == 0 || name == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (strcmp(lines[i].name, name) != 0)
            continue;
        // The last line fills the gap, so order is not kept: removing B from A, B, C, D leaves A,
        // D, C. Only the first line with the name goes. The figures are zeroed because they
        // belonged to the removed line; the next draw computes them again.
        const uint32_t last = count - 1;
        if (i != last)
        {
            memcpy(lines[i].name, lines[last].name, sizeof(lines[i].name));
            lines[i].colour = lines[last].colour;
            lines[i].source = lines[last].source;
            lines[i].total = 0.0f;
            lines[i].peak = 0.0f;
        }
        count = last;
        return;
    }
}

void sgGraph::Release()
{
    delete[] lines;
    lines = nullptr;
    count = 0;
    capacity = 0;
    enabled = 0;
}

// Resets the matrix for the print and restores it, but leaves the projection in pixels. Code that
// draws lines afterwards has to select the unit square again, as DrawFrame and DrawLine do.
void sgGraph::PrintText(const char* text, float px, float py, float scale, uint32_t colour)
{
    pmMatrixStack_PushIdentity();
    pmImmediate2D_SetProjectionMode(pmIm2DProjectionMode_TopLeftPixels);
    s_textSink(font, text, px, py, scale, colour);
    pmMatrixStack_PopMatrix();
}

// Rows are half a line height plus 5 pixels apart. With a target 720 high, y 0.1 and line height
// 20, row 0 is at 72 and row 2 at 102.
float sgGraph::LegendY(uint32_t row, float vh) const
{
    return vh * y + (lineHeight * 0.5f + 5.0f) * float(row);
}

void sgGraph::DrawFrame(float vw, float vh)
{
    // The graph's position and size are fractions of the target while text is placed in pixels,
    // hence the multiplication by the target's width and height.
    const float labelX = vw * (x + width + 0.001f);
    PrintText("0", labelX, vh * (y + height) + lineHeight * 0.25f, 0.5f, 0xffffffffu);
    char top[64];
    char format[kValueFormatSize];
    memcpy(format, valueFormat, sizeof(format));
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    snprintf(top, sizeof(top), format, double(range));
#pragma GCC diagnostic pop
    PrintText(top, labelX, vh * y + lineHeight * 0.25f, 0.5f, 0xffffffffu);

    pmImmediate2D_SetProjectionMode(pmIm2DProjectionMode_UnitSquare);
    // Five vertices for four corners: a line strip closes only when the first point is repeated.
    pmVertexWriteIterator* it = pmImmediate2D_Begin(pmPrimitive_LineStrip, 5);
    if (it == nullptr)
        return;
    sgGraph_WriteVertex(it, x, y, 0xffffffffu);
    sgGraph_WriteVertex(it, x + width, y, 0xffffffffu);
    sgGraph_WriteVertex(it, x + width, y + height, 0xffffffffu);
    sgGraph_WriteVertex(it, x, y + height, 0xffffffffu);
    sgGraph_WriteVertex(it, x, y, 0xffffffffu);
    pmImmediate2D_End();
}

void sgGraph::DrawLine(sgGraphLine& line)
{
    // Reset even when there are no samples, because DrawLegendEntry reads both figures right after
    // this call.
    line.total = 0.0f;
    line.peak = 0.0f;
    if (samples == 0)
        return;
    pmImmediate2D_SetProjectionMode(pmIm2DProjectionMode_UnitSquare);
    pmVertexWriteIterator* it = pmImmediate2D_Begin(pmPrimitive_LineStrip, samples);
    // Sample 0 lies on the right edge and later indices run left. With 300 samples, the last one
    // ends one step short of the left edge.
    const float step = width / float(samples);
    // With range 64, a value of 32 reaches half the height. Values are not clamped, so one above
    // the range is drawn above the frame.
    const float scale = range > 0.0f ? height / range : 0.0f;
    for (uint32_t i = 0; i < samples; ++i)
    {
        const float value = line.source.Read(i);
        // The figures are gathered even when no vertices can be written, so the legend stays
        // correct. The peak starts at 0, so a line with only negative samples reports 0.
        line.total += value;
        if (value > line.peak)
            line.peak = value;
        if (it != nullptr)
            sgGraph_WriteVertex(it, x + width - float(i) * step, y + height - value * scale, line.colour);
    }
    if (it != nullptr)
        pmImmediate2D_End();
}

bool sgGraph::DrawLegendEntry(sgGraphLine& line, uint32_t row, float dt, float vw, float vh)
{
    // Either figure reaching the threshold is enough. At threshold 0 each line is listed, since a
    // peak is never below 0. A false return tells Draw not to use up the row.
    if (!(line.total >= legendThreshold) && !(line.peak >= legendThreshold))
        return false;
    if (legendThreshold > 0.0f)
    {
        char format[128];
        // Builds the format in two steps: "%4.1f" gives "%s (av %4.1f/s %4.1f/f h %4.1f)". The
        // arguments line up only because SetValueFormat admits exactly one float conversion.
        snprintf(format, sizeof(format), "%%s (av %s/s %s/f h %s)", valueFormat, valueFormat, valueFormat);
        const float perFrame = samples > 0 ? line.total / float(samples) : 0.0f;
        // A total of 600 over 300 samples is 2 per frame; with dt 0.02 those samples span 6
        // seconds, giving 100 per second. Without a positive dt the total itself is shown.
        const float perSecond = dt > 0.0f && samples > 0 ? line.total / (float(samples) * dt) : line.total;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        snprintf(line.text, sizeof(line.text), format, line.name, double(perSecond), double(perFrame),
                 double(line.peak));
#pragma GCC diagnostic pop
    }
    else
        snprintf(line.text, sizeof(line.text), "%s", line.name);
    PrintText(line.text, vw * x + 10.0f, LegendY(row, vh), 1.0f, line.colour);
    return true;
}

void sgGraph::DrawSpikes(float vw, float vh)
{
    // All peaks are computed before any text, because both passes below compare them. DrawLine
    // does not run in spike mode, so nothing else fills them.
    for (uint32_t i = 0; i < count; ++i)
    {
        sgGraphLine& line = lines[i];
        line.peak = 0.0f;
        for (uint32_t k = 0; k < samples; ++k)
        {
            const float value = line.source.Read(k);
            if (value > line.peak)
                line.peak = value;
        }
    }
    uint32_t row = 0;
    // The first pass lists lines above the high threshold, the second those above the low one
    // only, with rows counting on. With thresholds 2 and 5, a peak of 7 comes first, 3 and exactly
    // 5 come second, and 2 is left out.
    for (int pass = 0; pass < 2; ++pass)
        for (uint32_t i = 0; i < count; ++i)
        {
            sgGraphLine& line = lines[i];
            const bool listed = pass == 0 ? line.peak > highThreshold
                                          : line.peak > lowThreshold && !(line.peak > highThreshold);
            if (!listed)
                continue;
            snprintf(line.text, sizeof(line.text), "%s ( Peak = %0.3f )", line.name, double(line.peak));
            PrintText(line.text, vw * x + 10.0f, LegendY(row, vh), 1.0f,
                      pass == 0 ? kSpikeHighColour : kSpikeLowColour);
            ++row;
        }
}

void sgGraph::Draw(float dt)
{
    if (enabled == 0)
        return;
    // The texts are placed in the pixels of the current viewport's target.
    pmViewport* viewport = pmViewportStack_GetTop();
    if (viewport == nullptr)
        return;
    const float vw = float(pmViewport_GetTargetWidth(viewport));
    const float vh = float(pmViewport_GetTargetHeight(viewport));
    // Held by value, since the next line replaces the current matrix. The view matrix is the only
    // state this function puts back; the blend, depth and rasteriser states and the cleared
    // texture stay as set.
    const maMatrix4x4 savedView = pmImmediate2D_GetViewMatrix();
    pmImmediate2D_SetViewMatrix(&maMatrix4x4_Identity);
    pmCommonShaderSymbols_SetDiffuseTexture(nullptr);
    sgGraph_SetDrawStates();
    if (spikeMode != 0)
        DrawSpikes(vw, vh);
    else
    {
        DrawFrame(vw, vh);
        uint32_t row = 0;
        for (uint32_t i = 0; i < count; ++i)
        {
            DrawLine(lines[i]);
            if (legend != 0 && DrawLegendEntry(lines[i], row, dt, vw, vh))
                ++row;
        }
    }
    pmImmediate2D_SetViewMatrix(&savedView);
}

// ---------------------------------------------------------------------------
// sgSampleRing

bool sgSampleRing::Init(uint32_t sampleCount)
{
    return Resize(sampleCount);
}

bool sgSampleRing::Resize(uint32_t sampleCount)
{
    // Old samples are dropped, not carried over. The count is set again only once the new array is
    // filled, so after a failure Push ignores values and Read gives 0.
    Free();
    if (sampleCount == 0)
        return true;
    samples = new (std::nothrow) float[sampleCount];
    if (samples == nullptr)
    {
        crLog_Error("sgSampleRing::Resize - cannot allocate %u samples; the ring stays empty.\n", sampleCount);
        return false;
    }
    for (uint32_t i = 0; i < sampleCount; ++i)
        samples[i] = 0.0f;
    count = sampleCount;
    return true;
}

void sgSampleRing::Push(float value)
{
    if (count == 0)
        return;
    samples[writeIndex] = value;
    // The index runs backwards, so newer samples sit before older ones; adding the count first
    // keeps the unsigned sum from dropping below 0. With 4 samples, A goes to 0 and B to 3,
    // leaving the index at 2.
    writeIndex = (writeIndex + count - 1) % count;
}

float sgSampleRing::Read(uint32_t k) const
{
    if (count == 0)
        return 0.0f;
    // The slot after the write index is the newest: with the index at 2 of 4, k = 0 reads slot 3
    // and k = 1 slot 0, while k = 4 wraps back to slot 3. The sum is 64-bit so a large k cannot
    // overflow it.
    return samples[(uint64_t(writeIndex) + k + 1) % count];
}

float sgSampleRing::ReadSource(void* ring, uint32_t k)
{
    return static_cast<const sgSampleRing*>(ring)->Read(k);
}

// The source keeps a bare pointer to this ring, so the ring must outlive the graph lines that use
// it. Resizing is fine, because each read goes through the ring object.
sgGraphSampleSource sgSampleRing::Bind()
{
    sgGraphSampleSource source;
    source.userData = this;
    source.callback = &sgSampleRing::ReadSource;
    return source;
}

void sgSampleRing::Free()
{
    delete[] samples;
    samples = nullptr;
    count = 0;
    writeIndex = 0;
}

// ---------------------------------------------------------------------------
// sgProfilerSource

sgProfilerSource::sgProfilerSource(const char* scopeName)
    : profiler(crExecutionProfiling_GetThreadRecord()), matched{}
{
    sgGraph_CopyCut(name, sizeof(name), scopeName);
}

// Collects the slots that carry the scope's name, as one name may occupy several, up to kMaxSlots.
// Read calls it only while nothing is matched, so the set is fixed once a first match is found.
void sgProfilerSource::MatchSlots()
{
    if (profiler == nullptr)
        return;
    uint32_t found = 0;
    while (found < kMaxSlots && matched[found] != nullptr)
        ++found;
    for (uint32_t i = 0; i < profiler->m_slotsUsed && found < kMaxSlots; ++i)
    {
        crExecutionProfilerSlot* slot = &profiler->m_slots[i];
        if (slot->m_name != nullptr && strcmp(slot->m_name, name) == 0)
            matched[found++] = slot;
    }
}

float sgProfilerSource::Read(uint32_t k)
{
    // The scope may not have run yet, so the search is repeated on each read until it succeeds. A
    // null profiler never gets past this block, which is why the code below uses it untested.
    if (matched[0] == nullptr)
    {
        MatchSlots();
        if (matched[0] == nullptr)
            return 0.0f;
    }
    const uint32_t kept = profiler->m_historyLength;
    if (kept == 0)
        return 0.0f;
    const uint32_t current = profiler->m_currentIndex;
    // k + 1 frames before the current one, wrapping around the kept frames.
    const uint32_t back = (k % kept) + 1;
    // With 8 kept frames and current index 2, k = 0 reads frame 1 and k = 3 goes back 4, to 8 + 2
    // - 4 = 6. The branch avoids an unsigned result below 0.
    const uint32_t index = current >= back ? current - back : kept + current - back;
    float sum = 0.0f;
    for (uint32_t i = 0; i < kMaxSlots && matched[i] != nullptr; ++i)
        sum += matched[i]->m_times[index];
    return sum;
}

float sgProfilerSource::ReadSource(void* source, uint32_t k)
{
    return static_cast<sgProfilerSource*>(source)->Read(k);
}

// Binds by address, as the ring does: this object must stay in place while a line reads from it.
sgGraphSampleSource sgProfilerSource::Bind()
{
    sgGraphSampleSource source;
    source.userData = this;
    source.callback = &sgProfilerSource::ReadSource;
    return source;
}
