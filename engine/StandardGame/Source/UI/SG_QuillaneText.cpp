/*
 * Draws static and dynamic text, through an engine font where one is managed under the movie
 * font's name. Static text walks its runs glyph by glyph with a moving pen and can fall back to
 * the font's own glyph shapes; dynamic text needs the engine font and lets it lay out a whole
 * region. For an editable field, PrepareFieldText first turns the script object's properties into
 * a display string, caret and scroll, and the clamped scroll is written back to the object after
 * drawing. Matrices are pushed around the prints, so a path that leaves after a push must pop.
 */
#include "StandardGame/UI/SG_QuillaneRender.h"

#include "PM_Draw.h"
#include "PM_Font.h"
#include "PM_FontLayout.h"
#include "PM_RenderState.h"
#include "PM_Viewport.h"
#include "Scripting/PDR_ScriptObject.h"
#include "String/CR_Utf8.h"
#include "Tracing/CR_Log.h"
#include "UI/Core/QLN_Debug.h"
#include "UI/Resources/QLN_Animation.h"
#include "UI/Resources/QLN_RenderParameters.h"
#include "UI/Resources/QLN_Text.h"
#include "UI/Resources/QLN_VectorShape.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace sgQuillane
{
namespace
{
constexpr uint32_t kLayoutLines = 64;

// The bytes are copied as they stand, so both matrix types must keep the same element order and
// size.
maMatrix4x4 LibraryMatrix(const qlnRenderParameters& transform)
{
    const qlnMatrix matrix = transform.ToMatrix();
    maMatrix4x4 out;
    std::memcpy(&out.m, &matrix.m, sizeof(out.m));
    return out;
}

// Null means that no managed font has this name. DrawStaticText then uses glyph shapes, while
// DrawDynamicText reports the font and draws nothing.
pmFont* EngineFont(const qlnFont* font)
{
    const char* name = font != nullptr ? font->m_name.c_str() : "";
    return pmFont_IsManagedFont(name) ? pmFont_FindManagedFont(name) : nullptr;
}

// The owning movie's stored size (1024 by 1024 without one, or for an empty size).
void MovieSize(const qlnShape* shape, float size[2])
{
    const qlnAnimation* movie = shape->GetOwner();
    // Each axis falls back by itself: a stored size of 1280 by 0 gives 1280 by 1024.
    size[0] = movie != nullptr && movie->m_width != 0.0f ? movie->m_width : 1024.0f;
    size[1] = movie != nullptr && movie->m_height != 0.0f ? movie->m_height : 1024.0f;
}

uint32_t CountCharacters(const std::string& text)
{
    return utlUTF8_CountCodePoints(text.data(), text.data() + text.size());
}

// The byte offset of a character index (the end for an index past the text).
size_t ByteOffset(const std::string& text, uint32_t index)
{
    size_t offset = 0;
    // In "aéb" the "é" takes two bytes, so index 2 gives offset 1 + 2 = 3. Stepping at least one
    // byte keeps the walk moving over a sequence whose span comes back as 0, and the final clamp
    // covers a span that runs past the end.
    for (uint32_t i = 0; i < index && offset < text.size(); ++i)
        offset += std::max<uint32_t>(1, utlUTF8_GetByteSpan(text.data() + offset, text.data() + text.size(), 0, 1));
    return std::min(offset, text.size());
}

// Three slanted lines, one unit apart, form the caret; the upper end of each is 11 units to the
// right of its lower end. The coordinates go through the matrix on the stack, so the caller draws
// it before popping the text's matrix.
void DrawCaret(float x, float top, float bottom)
{
    pmCommonShaderSymbols_SetDiffuseTexture(nullptr);
    pmVertexWriteIterator* writer = pmImmediate2D_Begin(pmPrimitive_LineList, 6);
    if (writer == nullptr)
        return;
    // A raw vertex colour: red 0xF9, green 0xF0, blue 0xE2, opaque.
    const uint32_t colour = 0xFFE2F0F9u;
    for (int i = 0; i < 3; ++i)
    {
        const float line[2][5] = {{x + 11.0f + float(i), top, 0.0f, 0.0f, 0.0f}, {x + float(i), bottom, 0.0f, 0.0f, 0.0f}};
        for (const auto& end : line)
        {
            // A vertex is 20 bytes: position (8), colour (4) and texture coordinates (8). The test
            // keeps the writes inside the space that the writer was given.
            if (writer->end - writer->at < 20)
                break;
            std::memcpy(writer->at, &end[0], 8);
            std::memcpy(writer->at + 8, &colour, 4);
            std::memcpy(writer->at + 12, &end[3], 8);
            writer->at += 20;
        }
    }
    pmImmediate2D_End();
}
}  // namespace

void PrepareFieldText(const qlnDynamicText* field, const char* text, const pdrScriptObject* object, FieldText& out)
{
    const char* shown = text != nullptr ? text : "";
    bool masked = field->m_password != 0;
    // The script property wins in both directions: a value of 0 shows the plain text of a field
    // whose own flag asks for masking.
    if (object != nullptr && object->HasProperty("password"))
        masked = object->GetProperty("password").GetInt() != 0;
    out.display.clear();
    if (masked)
        out.display.assign(std::strlen(shown), '*');
    else
        for (const char* at = shown; *at != '\0'; ++at)
        {
            out.display.push_back(*at);
            if (*at == '\\')
                out.display.push_back('\\');
        }
    out.caretActive = false;
    out.caret = 0;
    out.scroll = 0;
    if (object != nullptr && object->HasProperty("CaretActive"))
        out.caretActive = object->GetProperty("CaretActive").GetBool();
    if (out.caretActive && object != nullptr)
    {
        if (object->HasProperty("CaretPosition"))
            out.caret = object->GetProperty("CaretPosition").GetUInt();
        if (object->HasProperty("ScrollPosition"))
            out.scroll = object->GetProperty("ScrollPosition").GetUInt();
    }
    // The limits come from the display string, so it must be complete by now. With 5 characters, a
    // caret of 9 becomes 5 and a scroll of 7 becomes 4; with a caret of 2 that scroll drops
    // further to 2. DrawDynamicText relies on scroll not exceeding caret when it subtracts their
    // byte offsets.
    const uint32_t count = CountCharacters(out.display);
    out.caret = std::min(out.caret, count);
    out.scroll = count > 0 ? std::min(out.scroll, count - 1) : 0;
    out.scroll = std::min(out.scroll, out.caret);
}

// The engine font packs its table colour into the vertices for the default 2-D shader; the UI
// shader reads the vertex bytes as stored. A UI colour 0xRRGGBBAA goes into the table so that the
// UI shader reads it back as red, green, blue and alpha (before, text came out in other colours,
// and a colour without blue was drawn transparent).
uint32_t FontTableColour(uint32_t colour)
{
    // 0x11223344 splits into r 0x11, g 0x22, b 0x33 and a 0x44, and is returned as 0x22334411.
    const uint32_t r = colour >> 24, g = (colour >> 16) & 0xFFu, b = (colour >> 8) & 0xFFu, a = colour & 0xFFu;
    return g << 24 | b << 16 | a << 8 | r;
}

void DrawStaticText(const qlnStaticText* text, const qlnRenderParameters& transform)
{
    float movie[2];
    MovieSize(text, movie);
    const float xs = 1024.0f / movie[0];
    const float ys = 1024.0f / movie[1];
    // The pen lives outside the loop, so a run without its own x or y continues where the previous
    // run ended.
    float penX = 0.0f;
    float penY = 0.0f;
    for (uint32_t run = 0; run < text->GetRunCount(); ++run)
    {
        const qlnFont* font = text->GetFont(run);
        if (font == nullptr)
            continue;
        const qlnStaticText::Run& record = text->m_runs[run];
        pmFont* engineFont = EngineFont(font);
        const float fontHeight = engineFont != nullptr ? pmFont_GetMetrics(engineFont)->values[0] : 1.0f;
        const float invH = engineFont != nullptr && fontHeight != 0.0f ? 1.0f / fontHeight : 1.0f;
        // The engine font takes a finished colour, so the transform is applied here. The shape
        // path below instead passes the run's own colour into the concatenated parameters.
        const uint32_t colour = engineFont != nullptr ? transform.ApplyColour(record.m_colour) : record.m_colour;
        if (record.m_hasX != 0)
            penX = record.m_x;
        if (record.m_hasY != 0)
            penY = record.m_y;
        const float h = record.m_height;
        for (const qlnStaticText::Glyph& glyph : record.m_glyphs)
        {
            if (engineFont != nullptr)
            {
                const char character[2] = {char(font->GetGlyphCode(glyph.m_index)), '\0'};
                // Scaling by h / fontHeight brings the font's units to the run's height, and xs
                // and ys adjust for the movie's size. With h 16, a font height of 32 and a movie
                // 512 wide, the x scale is 16 / 32 * 2 = 1.
                const qlnRenderParameters place(penX, penY, h * invH * xs, h * invH * ys, 0.0f, 0.0f, 1.0f);
                pmMatrixStack_PushPreMultiplyMatrix(LibraryMatrix(transform.Concatenate(place)));
                pmFont_SetColorTableEntry(engineFont, 0, FontTableColour(colour));
                const pmTextTransform print = {0.0f, 0.0f, 1.0f, 1.0f, 0.0f};
                pmFont_PrintA(engineFont, &print, character, 1, 0);
                // The advance uses the same factors as the drawing scale, so the next glyph starts
                // where this one ends on screen. Measuring at scale 1 keeps the factors from being
                // counted twice.
                penX += pmFont_GetStringLengthA(engineFont, character, character + 1, 0.0f, 1.0f, nullptr, 0) * invH *
                        xs * h;
                pmMatrixStack_PopMatrix();
                continue;
            }
            const qlnVectorShape* shape = font->GetGlyphShape(glyph.m_index);
            // The type test makes the cast below valid. A glyph with no such shape draws nothing
            // but still advances the pen.
            if (shape != nullptr && shape->GetType()->IsDerivedFrom(&qlnTypeIdentity::RasterisedShape))
            {
                const qlnRenderParameters place(penX, penY, h, h, 0.0f, 0.0f, record.m_colour, 0, 1.0f);
                DrawRasterisedShape(static_cast<const qlnRasterisedShape*>(shape), transform.Concatenate(place), true);
            }
            penX += glyph.m_advance;
        }
    }
}

void DrawDynamicText(const qlnDynamicText* field, const qlnRenderParameters& transform, const float stageSize[2],
                     const char* text, pdrScriptObject* object)
{
    SetUIRenderState(&pmBlendState_AlphaBlend);
    // This comes after the common state, which sets samplers of its own and would otherwise
    // replace it.
    pmSamplerState_Set(&pmSamplerState_LinearClamp, 0);
    const char* shown = text != nullptr ? text : "";
    const qlnFont* font = field->GetFont();
    if (font == nullptr)
    {
        // The field is skipped (it stopped the program before); said once for each text.
        if (crLog_FirstReportOf("field without a font", shown))
            crLog_Error("Font not found. The message that was trying to display was: '%s'. See sgQuillane::Render()",
                        shown);
        return;
    }
    pmFont* engineFont = EngineFont(font);
    if (engineFont == nullptr)
    {
        // The field is not drawn; the screen's others are. Said once by the font's name.
        if (crLog_FirstReportOf("font", font->m_name.c_str()))
            qlnDebugError("Font <%s> is not loaded: the text fields in it are not drawn", font->m_name.c_str());
        return;
    }
    float movie[2];
    MovieSize(field, movie);
    const float mx = movie[0];
    const float my = movie[1];
    const float xs = 1024.0f / mx;
    const float ys = 1024.0f / my;
    const pmFontMetrics* metrics = pmFont_GetMetrics(engineFont);
    // Both heights are divisors further down, so a zero is replaced by 1.
    const float fontHeight = metrics->values[0] != 0.0f ? metrics->values[0] : 1.0f;
    const float h = field->m_fontHeight != 0.0f ? field->m_fontHeight : 1.0f;
    const float x0 = field->m_bounds[0], y0 = field->m_bounds[1], x1 = field->m_bounds[2], y1 = field->m_bounds[3];

    const qlnRenderParameters place(x0, y0, h * xs / fontHeight, h * ys / fontHeight, 0.0f, 0.0f, 1.0f);
    const qlnRenderParameters textTransform = transform.Concatenate(place);

    // The layout region is the field's box in the text's own space (font units from the box's
    // corner): the text transform above places and scales it. The stage-size form of the region
    // (its corner and size divided by the stage size again) made a box of about one pixel on a
    // movie of the screen's size, so every word of a field went onto a line of its own.
    (void)stageSize;
    pmTextRegion region = {0.0f, 0.0f, 0.0f, 0.0f, 0, 0};
    // The matrix multiplies by these factors, so the box is divided by them. With h 16, a font
    // height of 32 and a movie 1024 wide, unitsX is 0.5, and a box 200 wide gives (200 - 80 /
    // 1024) / 0.5, about 399.8 units.
    const float unitsX = h * xs / fontHeight, unitsY = h * ys / fontHeight;
    region.width = std::max(0.0f, (x1 - 80.0f / mx) - x0) / unitsX;
    region.height = std::max(0.0f, y1 - y0) / unitsY;
    // Field alignments 0 to 3 become 1 to 4, and a larger value becomes 0.
    region.alignment = field->m_alignment <= 3 ? int32_t(field->m_alignment) + 1 : 0;
    region.flags = field->m_editable != 0 ? uint32_t(pmTextRegionFlag_BreakAnywhere) : 0u;
    // The print and layout calls below take no region argument; they use the one set on the font,
    // so it has to be set first.
    pmFont_SetRegion(engineFont, &region);

    pmMatrixStack_PushPreMultiplyMatrix(LibraryMatrix(textTransform));
    const pmTextTransform print = {0.0f, fontHeight, 1.0f, 1.0f, metrics->values[1] * (field->m_leading / h * 0.9f)};
    pmFont_SetColorTableEntry(engineFont, 0, FontTableColour(transform.ApplyColour(field->m_colour)));
    if (field->m_editable == 0)
    {
        // Read-only text is printed as given: masking, backslash doubling, scrolling and the caret
        // belong to the editable path.
        pmFont_PrintA(engineFont, &print, shown, -1, 0);
        pmMatrixStack_PopMatrix();
        return;
    }
    if (shown[0] == '\0')
    {
        pmMatrixStack_PopMatrix();
        return;
    }

    FieldText state;
    PrepareFieldText(field, shown, object, state);
    const std::string& display = state.display;
    const bool caretActive = state.caretActive;
    const uint32_t caret = state.caret;
    const uint32_t scroll = state.scroll;

    // With the caret active, the characters before the scroll position are left out: "abcdef" with
    // scroll 2 prints "cdef". Without it, the text is shown from its start.
    const std::string from = display.substr(caretActive ? ByteOffset(display, scroll) : 0);
    pmTextLayoutLine lines[kLayoutLines];
    pmTextLayout layout;
    pmTextLayout_Initialise(&layout, lines, kLayoutLines);
    pmFont_GenerateLayoutA(engineFont, &layout, &print, from.c_str(), 0);
    pmFont_PrintLayoutA(engineFont, &print, from.c_str(), &layout, 0, -1);

    if (caretActive)
    {
        float x = region.x + (layout.m_lineCount > 0 ? lines[0].x : 0.0f);
        // The text between scroll and caret is laid out alone, and the width of its first line is
        // the caret's distance from the line's start. For "abcdef" with scroll 2 and caret 5 that
        // is the width of "cde".
        const std::string before = display.substr(ByteOffset(display, scroll),
                                                  ByteOffset(display, caret) - ByteOffset(display, scroll));
        if (!before.empty())
        {
            pmTextLayoutLine caretLines[kLayoutLines];
            pmTextLayout caretLayout;
            pmTextLayout_Initialise(&caretLayout, caretLines, kLayoutLines);
            pmFont_GenerateLayoutA(engineFont, &caretLayout, &print, before.c_str(), 0);
            if (caretLayout.m_lineCount > 0)
                x += caretLines[0].width;
        }
        // With a font height of 32 and a first line at y 0, bottom is 34 and top is 34 - 22 = 12.
        const float bottom = region.y + (layout.m_lineCount > 0 ? lines[0].y : 0.0f) + fontHeight + 2.0f;
        const float top = bottom - (fontHeight - 10.0f);
        // The font has printed since the state was last set, so it is set again for the caret's
        // untextured lines.
        SetUIRenderState(&pmBlendState_AlphaBlend);
        DrawCaret(x, top, bottom);
    }
    // Storing the clamped value makes the next draw start from a scroll that fits the text; a
    // field without an active caret goes back to 0.
    if (object != nullptr)
        object->SetProperty("ScrollPosition", pdrOperand(caretActive ? scroll : 0u));
    pmMatrixStack_PopMatrix();
}
}  // namespace sgQuillane
