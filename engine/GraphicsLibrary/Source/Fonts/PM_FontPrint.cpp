// Text layout and printing with bitmap fonts.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "PM_Draw.h"
#include "PM_FontLayout.h"
#include "PM_RenderControl.h"
#include "PM_RenderState.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "String/CR_Utf8.h"
#include "Tracing/CR_Log.h"

namespace
{
// The largest finite float, used as a region size that no line outgrows.
constexpr float kFontPrintHuge = 3.4028235e38f;
// Glyphs a batch holds before it has to be drawn. FontBatchDraw sizes its accent marks by it too,
// so every batched glyph can carry one mark.
constexpr uint32_t kFontPrintBatchSize = 256;
// Lines in the stack arrays of pmFont_PrintA and pmFont_MeasureString; further lines are neither
// printed nor measured there.
constexpr uint32_t kFontPrintLines = 64;

// One decoded character: its code and the position after it.
struct FontPrintChar
{
    uint32_t code;
    const char* next;
};

// Needs at < end. A decoder that did not move means an undecodable byte; stepping over just that
// byte guarantees progress, which every scanning loop here relies on to end.
FontPrintChar FontPrintDecode(const char* at, const char* end)
{
    uint32_t code = 0;
    const char* next = utlUTF8Decoder(at, end).Decode(at, code);
    if (next == at)
        return {utlUTF8_Replacement, at + 1};
    return {code, next};
}

bool FontPrintIsWhitespace(uint32_t code)
{
    return code == ' ' || code == '\t' || code == '\n' || code == '\r';
}

// Other characters count as 0, so the result stays within 0..15 and can index the sixteen colours
// without a further check: "\cB" gives 11 and "\cg" gives 0.
int32_t FontPrintHexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

// The glyph a character draws with: its own, else the replacement's; -1 for none.
int32_t FontPrintGlyphOf(const pmFont* font, uint32_t code, int32_t allowControlCodes)
{
    // Glyph codes are stored in 16 bits, hence the mask.
    const int32_t own = pmFont_FindGlyph(font, code & 0xFFFFu, allowControlCodes);
    if (own >= 0)
        return own;
    const int32_t replacement = font->settings.replacement;
    if (replacement == 0)
        return -1;
    // The replacement is looked up with control codes disallowed, whatever the caller allows for
    // the text itself. If the font lacks it as well, the result is negative and callers draw
    // nothing.
    return pmFont_FindGlyph(font, uint32_t(replacement) & 0xFFFFu, 0);
}

// Searches the pairs in order and takes the first match. The result is in unscaled font pixels, so
// a caller working in screen pixels must multiply it by the x scale.
float FontPrintKerning(const pmFontGlyph& glyph, uint32_t nextCode)
{
    for (uint32_t i = 0; i < glyph.kerningCount; ++i)
        if (glyph.kerning[i].next == nextCode)
            return float(glyph.kerning[i].adjustment);
    return 0.0f;
}

// The next multiple of unit at or after x (x itself without a unit).
float FontPrintNextStop(float x, float unit)
{
    // Written as a negation so that a zero, negative or NaN unit returns early and never reaches
    // the division. With a unit of 20, an x of 25 gives 40, while 40 stays at 40.
    if (!(unit > 0.0f))
        return x;
    return std::ceil(x / unit) * unit;
}

// One character or escape of a text range.
enum FontTokenKind
{
    FontToken_Char,        // code: the character (also an escaped one)
    FontToken_Colour,      // code: the colour entry of "\c"
    FontToken_Newline,     // "\n"
    FontToken_Tab,         // "\t"
    FontToken_Space,       // "\~"
    FontToken_SoftHyphen,  // "\-"
    FontToken_CutHyphen,   // a backslash ending the range before a '-'
    FontToken_Skip,        // a line feed or carriage return
    FontToken_End,         // an escape cut off by the end of the range
};

// For an escape, next lies behind the whole sequence, so a loop continues from it without knowing
// the escape's length. The two cut-off kinds set it to the end of the range.
struct FontToken
{
    FontTokenKind kind;
    uint32_t code;
    const char* next;
};

// The token at at; the range ends at end, which lies within the text (its terminator at the
// latest), so the byte at end may be looked at.
FontToken FontPrintNextToken(const char* at, const char* end)
{
    const FontPrintChar c = FontPrintDecode(at, end);
    if (c.code == '\n' || c.code == '\r')
        return {FontToken_Skip, c.code, c.next};
    if (c.code != '\\')
        return {FontToken_Char, c.code, c.next};
    // The backslash is the last byte of the range. The byte behind it decides whether the range
    // cuts a "\-" in two or merely ends in an unfinished escape.
    if (c.next >= end)
        return {*c.next == '-' ? FontToken_CutHyphen : FontToken_End, 0, end};
    switch (*c.next)
    {
    case 'c':
        // "\c" needs its digit inside the range; without one the escape counts as cut off and no
        // colour is selected.
        if (c.next + 1 >= end)
            return {FontToken_End, 0, end};
        return {FontToken_Colour, uint32_t(FontPrintHexDigit(c.next[1])), c.next + 2};
    case 'n':
        return {FontToken_Newline, '\n', c.next + 1};
    case 't':
        return {FontToken_Tab, '\t', c.next + 1};
    case '~':
        return {FontToken_Space, ' ', c.next + 1};
    case '-':
        return {FontToken_SoftHyphen, '-', c.next + 1};
    default:
    {
        // The escaped character is decoded in full, because it may take several bytes; stepping
        // one byte would leave the rest to be read as separate characters.
        const FontPrintChar escaped = FontPrintDecode(c.next, end);
        return {FontToken_Char, escaped.code, escaped.next};
    }
    }
}

// The code of the character after a token, for kerning (0 at the end of the range).
uint32_t FontPrintNextCode(const char* next, const char* end)
{
    return next < end ? FontPrintDecode(next, end).code : 0;
}

// Reads the colour entries a range selects, starting from colour.
int32_t FontPrintColourAfter(const char* start, const char* end, int32_t colour)
{
    // The last "\c" in the range wins, and a range without one returns the colour passed in.
    // Layout uses this to carry a colour from one line to the next.
    for (const char* at = start; at < end;)
    {
        const FontToken t = FontPrintNextToken(at, end);
        if (t.kind == FontToken_End || t.kind == FontToken_CutHyphen)
            break;
        if (t.kind == FontToken_Colour)
            colour = int32_t(t.code);
        at = t.next;
    }
    return colour;
}

float FontPrintXScale(const pmFont* font, const pmTextTransform* transform)
{
    return transform->xScale * font->settings.xScale;
}

float FontPrintYScale(const pmFont* font, const pmTextTransform* transform)
{
    return transform->yScale * font->settings.yScale;
}
}  // namespace

// The argument checks layout and printing share.
bool pmFont_TextArgumentsValid(const char* operation, const char* outcome, const pmFont* font,
                               const pmTextTransform* transform, const char* text, const pmTextLayout* layout);

// Sums advances and kerning without the font's scale, so callers multiply the result by the x
// scale. The spaceUnit must be in font pixels too. Colour escapes, soft hyphens and raw line ends
// add nothing, and a null font or range gives 0. startX is taken off again at the end; it matters
// only for where tab stops fall.
float pmFont_GetStringLengthA(const pmFont* font, const char* start, const char* end, float startX, float spaceUnit,
                              uint32_t* glyphCount, int32_t allowControlCodes)
{
    uint32_t glyphs = 0;
    float x = startX;
    if (font != nullptr && start != nullptr && end != nullptr)
    {
        const auto addGlyph = [&](int32_t index, uint32_t nextCode) {
            // A character with neither a glyph nor a replacement takes no width and is not
            // counted.
            if (index < 0)
                return;
            x += font->glyphs[index].advance + FontPrintKerning(font->glyphs[index], nextCode);
            ++glyphs;
        };
        for (const char* at = start; at < end;)
        {
            const FontToken t = FontPrintNextToken(at, end);
            at = t.next;
            switch (t.kind)
            {
            case FontToken_End:
                at = end;
                break;
            case FontToken_CutHyphen:
                // The run ends inside a soft hyphen: the line's last character, a hyphen.
                addGlyph(FontPrintGlyphOf(font, '-', allowControlCodes), 0);
                at = end;
                break;
            // Both layout paths end their ranges before a "\n", so this is reached only when a
            // caller passes a range containing one; measuring stops there.
            case FontToken_Newline:
                crLog_Error("pmFont_GetStringLengthA() does not handle the newline code \"\\\\n\" very well. "
                            "Exclude it from strings.");
                at = end;
                break;
            case FontToken_Tab:
                // The stop is counted from x = 0, which is why a caller measuring a line in pieces
                // passes the width so far as startX. With a tabWidth of 4 and a space of 5, an x
                // of 25 moves to 40. The max keeps rounding from moving x backwards.
                x = std::max(x, FontPrintNextStop(x, font->settings.tabWidth * spaceUnit));
                break;
            case FontToken_Space:
            case FontToken_Char:
                // A font without a space glyph still advances by its spaceWidth, but such a space
                // is not added to the glyph count.
                if (t.code == ' ' && font->spaceGlyph < 0)
                    x += font->spaceWidth;
                else
                    addGlyph(t.kind == FontToken_Space ? font->spaceGlyph
                                                        : FontPrintGlyphOf(font, t.code, allowControlCodes),
                             FontPrintNextCode(t.next, end));
                break;
            default:
                break;
            }
        }
    }
    if (glyphCount != nullptr)
        *glyphCount = glyphs;
    return x - startX;
}

namespace
{
enum FontBreakKind
{
    FontBreak_Space,      // before a whitespace character
    FontBreak_Hyphen,     // after a '-'
    FontBreak_Any,        // after any character (flag bit 4)
    FontBreak_Soft,       // at "\-"
    FontBreak_Newline,    // at a line feed or "\n"
    FontBreak_Escape,     // at "\n" (two characters)
    FontBreak_End,
};

// A place where a line may end: at is the exclusive end of the line's text, and kind tells
// FontPrintPastBreak how many bytes to drop before the next line.
struct FontBreak
{
    const char* at;
    FontBreakKind kind;
};

// These kinds close the line even when more text would fit, so the wrapping loop never accepts one
// as a mere candidate and measures past it.
bool FontBreakEndsLine(FontBreakKind kind)
{
    return kind == FontBreak_Newline || kind == FontBreak_Escape || kind == FontBreak_End;
}

// The next break opportunity after from (a line's own start is no break unless it ends the line).
FontBreak FontPrintNextBreak(const char* lineStart, const char* from, const char* end, uint32_t flags)
{
    for (const char* at = from; at < end;)
    {
        const FontToken t = FontPrintNextToken(at, end);
        // Escaped characters do not open a break: a backslash before a space gives a space that
        // stays with its neighbours, as "\~" does.
        const bool raw = *at != '\\';
        switch (t.kind)
        {
        case FontToken_End:
        case FontToken_CutHyphen:
            return {at, FontBreak_End};
        case FontToken_Newline:
            return {at, FontBreak_Escape};
        case FontToken_SoftHyphen:
            // A break at the line's own start would give an empty line, so it is passed over here
            // and in the whitespace and hyphen cases below.
            if (at > lineStart)
                return {at, FontBreak_Soft};
            break;
        case FontToken_Skip:
            if (t.code == '\n')
                return {at, FontBreak_Newline};
            if (at > lineStart)
                return {at, FontBreak_Space};
            break;
        case FontToken_Char:
            if (raw && FontPrintIsWhitespace(t.code) && at > lineStart)
                return {at, FontBreak_Space};
            // The hyphen stays on the line it ends, so the break lies behind it. A leading one
            // does not count: "-5" at the start of a line is kept together.
            if (raw && t.code == '-' && at > lineStart)
                return {t.next, FontBreak_Hyphen};
            break;
        default:
            break;
        }
        // Tested after the switch, so whitespace and line breaks keep their own kinds. The last
        // character is left to the final return, which reports the end of the text instead of a
        // break with nothing behind it.
        if ((flags & pmTextRegionFlag_BreakAnywhere) != 0 && t.next < end)
            return {t.next, FontBreak_Any};
        at = t.next;
    }
    return {end, FontBreak_End};
}

// Where scanning goes on after a break that was not taken.
const char* FontPrintPastBreak(const FontBreak& b, const char* end)
{
    // Whitespace and a line feed are dropped as one decoded character, the two-byte escapes as two
    // bytes. The other kinds already point at the first character that follows.
    switch (b.kind)
    {
    case FontBreak_Space:
    case FontBreak_Newline:
        return FontPrintDecode(b.at, end).next;
    case FontBreak_Soft:
    case FontBreak_Escape:
        return std::min(b.at + 2, end);
    default:
        return b.at;
    }
}

// Spaces and "\~" codes of a range.
uint32_t FontPrintCountSpaces(const char* start, const char* end)
{
    // Must count what FontBatchDraw widens, since the justify factor is the missing width shared
    // among these spaces.
    uint32_t spaces = 0;
    for (const char* at = start; at < end;)
    {
        const FontToken t = FontPrintNextToken(at, end);
        if (t.kind == FontToken_End || t.kind == FontToken_CutHyphen)
            break;
        spaces += (t.kind == FontToken_Space || (t.kind == FontToken_Char && t.code == ' ')) ? 1u : 0u;
        at = t.next;
    }
    return spaces;
}

bool FontLayoutArgumentsValid(const pmFont* font, pmTextLayout* layout, const pmTextTransform* transform,
                              const char* text)
{
    if (layout == nullptr)
    {
        crLog_Error("pmFont_GenerateLayoutA() has been passed a NULL textLayout parameter. Returning 0.");
        return false;
    }
    // Reset before the other checks, so a failed call leaves an empty layout; pmFont_PrintA relies
    // on that to tell bad arguments from too many lines.
    layout->m_lineCount = 0;
    layout->m_flags &= ~pmTextLayoutFlag_Truncated;
    return pmFont_TextArgumentsValid("pmFont_GenerateLayoutA", "Returning 0.", font, transform, text, layout);
}

// The next line break at or after from: a line feed or "\n" (an escape cut off ends the text).
FontBreak FontPrintNextLineBreak(const char* from, const char* end)
{
    // Only a line feed breaks a line here. A carriage return is passed over, so "\r\n" characters
    // in the text give one break, not two.
    for (const char* at = from; at < end;)
    {
        const FontToken t = FontPrintNextToken(at, end);
        if (t.kind == FontToken_Skip && t.code == '\n')
            return {at, FontBreak_Newline};
        if (t.kind == FontToken_Newline)
            return {at, FontBreak_Escape};
        if (t.kind == FontToken_End || t.kind == FontToken_CutHyphen)
            return {at, FontBreak_End};
        at = t.next;
    }
    return {end, FontBreak_End};
}

// Alignment 0: a line per piece between line breaks.
int32_t FontLayoutUnwrapped(const pmFont* font, pmTextLayout* layout, const pmTextTransform* transform,
                            const char* text, const char* end, int32_t allow)
{
    // Here y starts at 0 and every x is 0, because lines are stored relative to the pen origin
    // that printing adds. The region's size and flags play no part.
    const float xs = FontPrintXScale(font, transform), ys = FontPrintYScale(font, transform);
    float y = 0.0f;
    int32_t colour = 0;
    const char* start = text;
    for (;;)
    {
        const FontBreak cut = FontPrintNextLineBreak(start, end);
        // The lines already written stay valid and m_lineCount equals the capacity, so a caller
        // may still print them after the 0.
        if (layout->m_lineCount >= layout->m_textLayoutLineArraySize)
            return 0;
        pmTextLayoutLine& line = layout->m_textLayoutLineArray[layout->m_lineCount++];
        line.colourIndex = colour;
        line.x = 0.0f;
        line.y = y;
        line.width = xs * pmFont_GetStringLengthA(font, start, cut.at, 0.0f, font->spaceWidth, nullptr, allow);
        line.spaceFactor = 1.0f;
        line.start = uint32_t(start - text);
        line.end = uint32_t(cut.at - text);
        colour = FontPrintColourAfter(start, cut.at, colour);
        // The height is scaled but lineGap is not: a line height of 20, a spacing of 1, a y scale
        // of 2 and a gap of 3 move down by 43.
        y += pmFont_GetLineHeight(font) * font->settings.newlineSpacing * ys + transform->lineGap;
        // Text ending in a line break goes round once more and gets a final empty line, which
        // pmFont_MeasureString counts in its height.
        if (cut.kind == FontBreak_End)
            return 1;
        start = FontPrintPastBreak(cut, end);
    }
}
}  // namespace

// Fills lines greedily: each line extends from break to break while it fits the region's width,
// then falls back to the last break that fitted. When the array is full, a wrapped text still
// returns 1 and the rest is left out; only the unwrapped path reports that as 0.
int32_t pmFont_GenerateLayoutA(const pmFont* font, pmTextLayout* layout, const pmTextTransform* transform,
                               const char* text, int32_t allowControlCodes)
{
    if (!FontLayoutArgumentsValid(font, layout, transform, text))
        return 0;
    const char* end = text + std::strlen(text);
    const pmTextRegion& region = font->region;
    if (region.alignment == pmTextAlign_None)
        return FontLayoutUnwrapped(font, layout, transform, text, end, allowControlCodes);

    const float xs = FontPrintXScale(font, transform), ys = FontPrintYScale(font, transform);
    const float spaceUnit = font->spaceWidth * xs;
    const float ellipsis = font->ellipsisWidth * xs;
    const bool wantEllipsis = (region.flags & pmTextRegionFlag_Ellipsis) != 0;
    float y = transform->y;
    int32_t colour = 0;
    const char* lineStart = text;
    while (lineStart < end && layout->m_lineCount < layout->m_textLayoutLineArraySize)
    {
        // Only the line that fills the array can be truncated, so only it reserves room for the
        // ellipsis.
        const bool lastLine = layout->m_lineCount + 1 == layout->m_textLayoutLineArraySize;
        // Widths are in screen pixels; measuring goes on from the last accepted break.
        const char* good = nullptr;
        FontBreak goodBreak = {nullptr, FontBreak_End};
        float goodWidth = 0.0f;
        FontBreak chosen = {nullptr, FontBreak_End};
        float chosenWidth = 0.0f;
        const char* from = lineStart;
        for (;;)
        {
            const FontBreak b = FontPrintNextBreak(lineStart, from, end, region.flags);
            // An accepted break lies before its space, so the next piece begins with that space
            // and its width is counted once the line goes on past it.
            const char* measuredFrom = good != nullptr ? good : lineStart;
            const float width =
                goodWidth + xs * pmFont_GetStringLengthA(font, measuredFrom, b.at, goodWidth / std::max(xs, 1e-30f),
                                                          font->spaceWidth, nullptr, allowControlCodes);
            // The ellipsis counts towards the fit but not towards width, as goodWidth must remain
            // the width of the text alone.
            float total = width;
            if (wantEllipsis && lastLine && b.at < end)
                total += ellipsis;
            const bool fits = total <= region.width;
            // With a region of 100, words of 40 and spaces of 10, the breaks measure 40, 90 and
            // 140. The first two are accepted, the third does not fit, and the line ends at 90.
            if (fits && !FontBreakEndsLine(b.kind))
            {
                good = b.at;
                goodBreak = b;
                goodWidth = width;
                from = FontPrintPastBreak(b, end);
                // Hyphen and any-character breaks already lie behind their character, so resuming
                // at b.at is progress for them; other kinds must move on by at least a byte.
                if (from <= b.at && b.kind != FontBreak_Hyphen && b.kind != FontBreak_Any)
                    from = b.at + 1;
                continue;
            }
            // Without an accepted break even the first piece is too wide. It is then taken whole
            // and overruns the region, because stopping before it would place no text at all.
            if (!fits && good != nullptr)
            {
                chosen = goodBreak;
                chosenWidth = goodWidth;
            }
            else
            {
                chosen = b;
                chosenWidth = width;
            }
            break;
        }

        // Where the next line starts.
        const char* next = FontPrintPastBreak(chosen, end);
        // Blanks after the break would otherwise indent the next line. This also removes
        // indentation after a line break; with the break-anywhere flag the blanks are kept as
        // text.
        if ((region.flags & pmTextRegionFlag_BreakAnywhere) == 0)
            while (next < end && (*next == ' ' || *next == '\t' || *next == '\r'))
                ++next;
        // Trailing blanks alone do not count as more text, so they cause neither an ellipsis nor
        // justification.
        const bool textFollows = next < end;

        pmTextLayoutLine& line = layout->m_textLayoutLineArray[layout->m_lineCount++];
        line.colourIndex = colour;
        line.width = chosenWidth;
        if (wantEllipsis && lastLine && textFollows)
        {
            line.width += ellipsis;
            layout->m_flags |= pmTextLayoutFlag_Truncated;
        }
        line.spaceFactor = 1.0f;
        line.start = uint32_t(lineStart - text);
        line.end = uint32_t(chosen.at - text);
        // Must follow the store to colourIndex above, which needs the colour before this line's
        // own escapes.
        colour = FontPrintColourAfter(lineStart, chosen.at, colour);

        line.x = transform->x;
        if (region.alignment == pmTextAlign_Right)
            line.x = region.width - line.width;
        else if (region.alignment == pmTextAlign_Centre)
            line.x = (region.width - line.width) * 0.5f;
        else if (region.alignment == pmTextAlign_Justify && textFollows && !FontBreakEndsLine(chosen.kind) &&
                 line.width < region.width && spaceUnit > 0.0f)
        {
            // Takes the spaces out of the line's width and shares what remains of the region among
            // them. A region of 100, a line of 90 and two spaces of 5 leave 100 - 80 = 20, or 10
            // per space, so the factor is 2.
            const uint32_t spaces = FontPrintCountSpaces(lineStart, chosen.at);
            if (spaces > 0)
                line.spaceFactor =
                    (region.width - (line.width - spaceUnit * float(spaces))) / float(spaces) / spaceUnit;
        }
        // Printing adds transform->x again, so right and centred lines follow the region and not
        // the pen. With a region of 200, a line of 50 and a pen x of 10, the stored x is 140 and
        // the line prints 150 from the region's left edge.
        line.x -= transform->x;
        line.y = y - transform->y;

        const bool newline = chosen.kind == FontBreak_Newline || chosen.kind == FontBreak_Escape;
        // The spacing depends on how this line ended, so a hard line break can leave a different
        // gap from a wrap.
        y += pmFont_GetLineHeight(font) * (newline ? font->settings.newlineSpacing : font->settings.wrapSpacing) * ys +
             transform->lineGap;
        if (chosen.kind == FontBreak_End)
            break;
        // A line that took nothing still moves on.
        lineStart = next > lineStart ? next : lineStart + 1;
    }
    return 1;
}

namespace
{
// Holds what drawing needs once the token is gone. The code is kept beside the glyph index because
// kerning pairs are keyed by character code.
struct FontBatchGlyph
{
    int32_t glyph;   // -1: a space the font has no glyph for
    uint32_t code;
    uint32_t colour;
    int32_t composition;
};

// An accent waiting for the second pass, with the left and bottom edges of its base glyph and that
// glyph's pen height, so both lean by the same rule.
struct FontAccentMark
{
    float x0, bottom;
    float penY;
    int32_t composition;
    uint32_t colour;
};

// The batch of one line: glyphs drawn together, the pen advancing over them.
struct FontBatch
{
    // The scales, space factor and pen must be set before anything is drawn. Drawing empties the
    // glyphs but keeps the pen, so a line can continue over several batches.
    const pmFont* font;
    float sx, sy;
    float spaceFactor;
    float penX, penY;
    uint32_t count;
    FontBatchGlyph glyphs[kFontPrintBatchSize];
};

// The 2-D vertex colour of a table entry (0xRRGGBBAA).
uint32_t FontPrintVertexColour(uint32_t rgba)
{
    // Moves alpha from the lowest byte to the highest: 0x11223344 becomes 0x44112233.
    return (rgba >> 8) | (rgba << 24);
}

// Slant shifts each corner by its height above the pen line: with a slant of 0.2, a corner 20
// pixels above moves 4 to the right, one on the line stays, and one below moves left.
void FontPrintQuad(pmVertexWriteIterator* it, float x0, float top, float x1, float bottom, float penY, float slant,
                   float u0, float v0, float u1, float v1, uint32_t colour)
{
    const float corners[4][4] = {{x0, top, u0, v0}, {x1, top, u1, v0}, {x1, bottom, u1, v1}, {x0, bottom, u0, v1}};
    for (const auto& c : corners)
    {
        pmWrite_Float2(it, c[0] + slant * (penY - c[1]), c[1]);
        pmWrite_Colour2D(it, FontPrintVertexColour(colour));
        pmWrite_Float2(it, c[2], c[3]);
    }
}

// Draws the pending glyphs in one primitive and their accents in a second, moving the pen over
// each glyph. The pen is right only after this call, since adding glyphs does not move it.
void FontBatchDraw(FontBatch* batch)
{
    if (batch->count == 0)
        return;
    const pmFont* font = batch->font;
    const float w = float(pmTexture_GetWidth(font->texture)), h = float(pmTexture_GetHeight(font->texture));
    const float slant = font->settings.slant;
    // The vertex count must be known when the primitive begins, so the entries that really emit a
    // quad are counted first.
    uint32_t drawn = 0;
    for (uint32_t i = 0; i < batch->count; ++i)
        drawn += batch->glyphs[i].glyph >= 0 ? 1u : 0u;
    FontAccentMark marks[kFontPrintBatchSize];
    uint32_t markCount = 0;
    // A null iterator skips the quads only; the loop still runs, so the pen ends where it should.
    pmVertexWriteIterator* it =
        drawn > 0 ? pmImmediate2D_BeginExtended(pmExtendedPrimitive_QuadList, drawn * 4) : nullptr;
    for (uint32_t i = 0; i < batch->count; ++i)
    {
        const FontBatchGlyph& g = batch->glyphs[i];
        if (g.glyph < 0)
        {
            // A space without a glyph emits no quad but is still widened on a justified line.
            batch->penX += font->spaceWidth * batch->sx * batch->spaceFactor;
            continue;
        }
        const pmFontGlyph& glyph = font->glyphs[g.glyph];
        const float x0 = batch->penX + glyph.xOffset * batch->sx;
        const float bottom = batch->penY + glyph.yOffset * batch->sy;
        // Texture units times the texture's height give pixels: a v range of 0.25 to 0.5 in a
        // texture 128 high is 32 pixels, or 64 at a y scale of 2. y grows downwards, so the top is
        // the smaller value.
        const float top = bottom - batch->sy * (glyph.v1 - glyph.v0) * h;
        const float x1 = x0 + (glyph.u1 - glyph.u0) * w * batch->sx;
        if (it != nullptr)
            FontPrintQuad(it, x0, top, x1, bottom, batch->penY, slant, glyph.u0, glyph.v0, glyph.u1, glyph.v1,
                          g.colour);
        float advance = glyph.advance * batch->sx;
        if (g.glyph == font->spaceGlyph)
            advance *= batch->spaceFactor;
        // Kerning needs the next entry, so the last glyph of a batch gets none.
        if (i + 1 < batch->count)
            advance += FontPrintKerning(glyph, batch->glyphs[i + 1].code) * batch->sx;
        batch->penX += advance;
        // Accents have to wait, because the open primitive was sized for the base glyphs alone.
        if (g.composition >= 0)
            marks[markCount++] = {x0, bottom, batch->penY, g.composition, g.colour};
    }
    if (it != nullptr)
        pmImmediate2D_End();
    // Emptied before the early return below, so that the batch can be refilled on every path.
    batch->count = 0;
    if (markCount == 0 || font->accents == nullptr)
        return;
    it = pmImmediate2D_BeginExtended(pmExtendedPrimitive_QuadList, markCount * 4);
    if (it == nullptr)
        return;
    for (uint32_t i = 0; i < markCount; ++i)
    {
        const FontAccentMark& m = marks[i];
        const pmFontComposition& composition = font->compositions[m.composition];
        // The clamp keeps an accent number from the font data inside the table of seven.
        const pmFontAccent& accent = font->accents[std::clamp(composition.accent, 0, pmFont_AccentCount - 1)];
        // Composition offsets are relative to the base glyph's left and bottom edges, not to the
        // pen, and scale with the text.
        const float x0 = m.x0 + composition.xOffset * batch->sx;
        const float bottom = m.bottom + composition.yOffset * batch->sy;
        const float top = bottom - batch->sy * (accent.v1 - accent.v0) * h;
        const float x1 = x0 + (accent.u1 - accent.u0) * w * batch->sx;
        FontPrintQuad(it, x0, top, x1, bottom, m.penY, slant, accent.u0, accent.v0, accent.u1, accent.v1, m.colour);
    }
    pmImmediate2D_End();
}

void FontBatchAdd(FontBatch* batch, int32_t glyph, uint32_t code, uint32_t colour)
{
    // A full batch is drawn first, which keeps the store below within the array; the pen carries
    // on from there.
    if (batch->count == kFontPrintBatchSize)
        FontBatchDraw(batch);
    // Looked up by the character's code, not by the glyph, since a composition belongs to the
    // accented letter.
    const int32_t composition = glyph >= 0 ? pmFont_FindComposition(batch->font, code & 0xFFFFu) : -1;
    batch->glyphs[batch->count++] = {glyph, code, colour, composition};
}

bool FontPrintArgumentsValid(const pmFont* font, const pmTextTransform* transform, const char* text,
                             const pmTextLayout* layout)
{
    if (!pmFont_TextArgumentsValid("pmFont_PrintLayoutA", "Aborting function.", font, transform, text, layout))
        return false;
    // Reported only as a warning, unlike the bad arguments above.
    if (layout->m_lineCount == 0)
    {
        crLog_Warning("pmFont_PrintLayoutA() has been passed a textLayout structure with an m_lineCount of zero. "
                      "Aborting function.");
        return false;
    }
    return true;
}
}  // namespace

// The checks layout and printing share; each failure is reported with the operation's name
// and what it does instead.
bool pmFont_TextArgumentsValid(const char* operation, const char* outcome, const pmFont* font,
                               const pmTextTransform* transform, const char* text, const pmTextLayout* layout)
{
    // Picks the first missing argument, so one error is logged per call. It has to come before the
    // test for empty text, which reads text[0].
    const char* missing = font == nullptr        ? "font"
                          : transform == nullptr ? "transform"
                          : text == nullptr      ? "text"
                                                 : nullptr;
    if (missing != nullptr)
    {
        crLog_Error("%s() has been passed a NULL %s parameter. %s", operation, missing, outcome);
        return false;
    }
    if (text[0] == '\0')
    {
        crLog_Error("%s() has been passed an empty text string. %s", operation, outcome);
        return false;
    }
    if (layout == nullptr)
    {
        crLog_Error("%s() has been passed a NULL textLayout parameter. %s", operation, outcome);
        return false;
    }
    if (layout->m_textLayoutLineArray == nullptr)
    {
        crLog_Error("%s() has been passed a textLayout structure with a NULL m_textLayoutLineArray member. This "
                    "member must point to a valid user allocated array. %s",
                    operation, outcome);
        return false;
    }
    if (layout->m_textLayoutLineArraySize == 0)
    {
        crLog_Error("%s() has been passed a textLayout structure with an invalid m_textLayoutLineArraySize member. "
                    "This member must be greater-than zero. %s",
                    operation, outcome);
        return false;
    }
    return true;
}

// Walks the stored lines, turns each one's tokens into batched glyphs and draws at tabs, on a full
// batch and at the line's end. The text must be the one the layout was made from, as lines hold
// only byte offsets into it.
void pmFont_PrintLayoutA(const pmFont* font, const pmTextTransform* transform, const char* text,
                         const pmTextLayout* layout, int32_t allowControlCodes, int32_t budget)
{
    if (!FontPrintArgumentsValid(font, transform, text, layout))
        return;
    // Set once for all lines, since the accents lie in the same texture as the glyphs.
    pmCommonShaderSymbols_SetDiffuseTexture(font->texture);
    const pmTextRegion& region = font->region;
    // B - (B - A) leaves A, the distance below the pen used by the skip test: with 20 and 15 it is
    // 5.
    const float a = font->metrics.values[0] - font->metrics.values[2];
    const float xs = FontPrintXScale(font, transform), ys = FontPrintYScale(font, transform);
    const float spaceUnit = font->spaceWidth * xs;
    const size_t textLength = std::strlen(text);
    // Held in 64 bits so that "all" is a count no text reaches and the loops need only test left >
    // 0.
    int64_t left = budget < 0 ? INT64_MAX : budget;
    FontBatch batch;
    batch.font = font;
    batch.count = 0;
    // Limits a layout whose count exceeds its array.
    const uint32_t lines = std::min(layout->m_lineCount, layout->m_textLayoutLineArraySize);
    for (uint32_t index = 0; index < lines && left > 0; ++index)
    {
        const pmTextLayoutLine& line = layout->m_textLayoutLineArray[index];
        batch.penX = transform->x + region.x + line.x;
        batch.penY = transform->y + region.y + line.y;
        // With A = 5, a region starting at y = 100 and a pen at 90, the line reaches down to 95
        // and is skipped. Skipped lines use up none of the budget.
        if ((region.flags & pmTextRegionFlag_SkipAbove) != 0 && region.y > batch.penY + a)
            continue;
        if ((region.flags & pmTextRegionFlag_SkipBelow) != 0 &&
            batch.penY - font->metrics.values[2] > region.y + region.height)
            continue;
        batch.sx = xs;
        batch.sy = ys;
        // Narrows the glyphs only and leaves their height: a line of 200 in a region of 100 is
        // drawn at half the x scale. The second width test avoids dividing by zero.
        if ((region.flags & pmTextRegionFlag_Squeeze) != 0 && line.width > region.width && line.width > 0.0f)
            batch.sx = xs * region.width / line.width;
        batch.spaceFactor = line.spaceFactor;
        // The mask keeps the index inside the sixteen entries, even for a layout filled in by the
        // caller.
        uint32_t colour = font->colours[uint32_t(line.colourIndex) & 15u];
        // Offsets are clamped to the text's length, so a layout made for a longer text cannot read
        // past the terminator.
        const char* at = text + std::min<size_t>(line.start, textLength);
        const char* end = text + std::min<size_t>(line.end, textLength);
        const auto addCharacter = [&](uint32_t code) {
            // Spaces and characters without a glyph use up budget too; colour escapes and tabs do
            // not.
            --left;
            if (code == ' ' && font->spaceGlyph < 0)
                FontBatchAdd(&batch, -1, code, colour);
            else if (const int32_t glyph = FontPrintGlyphOf(font, code, allowControlCodes); glyph >= 0)
                FontBatchAdd(&batch, glyph, code, colour);
        };
        while (at < end && left > 0)
        {
            const FontToken t = FontPrintNextToken(at, end);
            at = t.next;
            switch (t.kind)
            {
            case FontToken_End:
                at = end;
                break;
            case FontToken_CutHyphen:
                addCharacter('-');
                at = end;
                break;
            case FontToken_Colour:
                // Affects only the characters added from here on, because each batched glyph
                // stores its own colour.
                colour = font->colours[t.code];
                break;
            case FontToken_Tab:
                // Pending glyphs must be drawn first, as penX still stands at the start of the
                // batch until then.
                FontBatchDraw(&batch);
                // A space is added before rounding, so a pen already on a stop moves to the next
                // one: at 40, with a space of 5 and stops every 20, 45 rounds up to 60.
                batch.penX = FontPrintNextStop(batch.penX + spaceUnit, font->settings.tabWidth * spaceUnit);
                break;
            case FontToken_SoftHyphen:
                // Drawn only as the line's last character.
                if (t.next >= end)
                    addCharacter('-');
                break;
            case FontToken_Space:
            case FontToken_Char:
                addCharacter(t.code);
                break;
            default:
                break;
            }
        }
        // The dots appear only once the budget has covered the whole line. They are not charged to
        // it, and they take the colour in force at the line's end.
        if (left > 0 && (layout->m_flags & pmTextLayoutFlag_Truncated) != 0 && index + 1 == layout->m_lineCount &&
            font->periodGlyph >= 0)
            for (int i = 0; i < 3; ++i)
                FontBatchAdd(&batch, font->periodGlyph, '.', colour);
        // Must run before the next line replaces the pen and scales, which the pending glyphs
        // still need.
        FontBatchDraw(&batch);
    }
}

void pmFont_PrintA(const pmFont* font, const pmTextTransform* transform, const char* text, int32_t budget,
                   int32_t allowControlCodes)
{
    // Empty text is accepted quietly here, whereas the layout would log it as an error. A null
    // text goes on and is reported there.
    if (text != nullptr && text[0] == '\0')
        return;
    pmTextLayoutLine lines[kFontPrintLines];
    // Zeroed because pmTextLayout_Initialise clears one flag bit and leaves the rest of m_flags as
    // it finds it.
    pmTextLayout layout{};
    pmTextLayout_Initialise(&layout, lines, kFontPrintLines);
    if (pmFont_GenerateLayoutA(font, &layout, transform, text, allowControlCodes) == 0)
    {
        // Bad arguments leave the count at 0, while an unwrapped text with too many lines leaves
        // it at 64; in that case the lines that fitted are still printed.
        if (layout.m_lineCount < kFontPrintLines)
            return;   // bad arguments, already reported
        crLog_Warning("pmFont_PrintA() detected that the call to pmFont_GenerateLayoutA() generated more than %d "
                      "lines of text, and the remainder were discarded.",
                      int32_t(kFontPrintLines));
    }
    pmFont_PrintLayoutA(font, transform, text, &layout, allowControlCodes, budget);
}

void pmFont_PrintAt(pmFont* font, const char* text, float x, float y, uint32_t colour)
{
    if (font == nullptr)
    {
        crLog_Error("pmFont_PrintAt() has been called with a NULL font parameter. Aborting function.");
        return;
    }
    pmMatrixStack_PushIdentity();
    // The huge width means that only line breaks in the text end a line. This region stays in the
    // font after the call, so a caller with its own region must set it again.
    const pmTextRegion region = {0.0f, 0.0f, kFontPrintHuge, kFontPrintHuge, pmTextAlign_Left, 0};
    pmFont_SetRegion(font, &region);
    pmFont_SetColorTableEntry(font, 0, colour);
    const pmTextTransform transform = {x, y, 1.0f, 1.0f, 0.0f};
    pmFont_PrintA(font, &transform, text, -1, 0);
    pmMatrixStack_PopMatrix();
}

void pmFont_MeasureString(pmFontStringSize* result, pmFont* font, const char* text, int32_t allowControlCodes)
{
    if (result == nullptr || font == nullptr)
    {
        crLog_Error("pmFont_MeasureString() has been called with a NULL %s parameter. Aborting function.",
                    result == nullptr ? "result" : "font");
        return;
    }
    *result = {0.0f, 0.0f};
    // The layout reads the region from the font, so it is swapped for an unwrapped one and put
    // back at the end. Any return added in between would have to restore it as well.
    const pmTextRegion kept = font->region;
    font->region = {0.0f, -kFontPrintHuge, kFontPrintHuge, kFontPrintHuge, pmTextAlign_None, 0};
    pmTextLayoutLine lines[kFontPrintLines];
    pmTextLayout layout{};
    pmTextLayout_Initialise(&layout, lines, kFontPrintLines);
    const pmTextTransform transform = {0.0f, 0.0f, 1.0f, 1.0f, 0.0f};
    // Null and empty texts skip the layout and measure 0 by 0. The return value is not needed: a
    // text of more than 64 lines is measured by its first 64.
    if (text != nullptr && text[0] != '\0')
        pmFont_GenerateLayoutA(font, &layout, &transform, text, allowControlCodes);
    float widest = 0.0f;
    for (uint32_t i = 0; i < layout.m_lineCount; ++i)
        widest = std::max(widest, lines[i].width);
    // Uses B for every line, without the y scale or the spacing settings.
    result->height = float(layout.m_lineCount) * font->metrics.values[0];
    // Layout widths include the font's x scale, which is divided out again: at a scale of 2, a
    // line of 100 screen pixels gives 50 font pixels. The test avoids dividing by zero.
    result->width = font->settings.xScale != 0.0f ? widest / font->settings.xScale : 0.0f;
    font->region = kept;
}

void pmFont_SetScaleAndRenderStates(pmFont* font, float scale, float referenceWidth, float referenceHeight)
{
    if (font == nullptr)
    {
        crLog_Error("pmFont_SetScaleAndRenderStates() has been called with a NULL font parameter. Aborting "
                    "function.");
        return;
    }
    // Each dimension is replaced on its own, so a caller may fix one and take the other from the
    // window.
    if (referenceWidth < 0.0f)
        referenceWidth = float(pmRenderControl_GetRequestedWidth());
    if (referenceHeight < 0.0f)
        referenceHeight = float(pmRenderControl_GetRequestedHeight());
    const pmViewport* viewport = pmViewportStack_GetTop();
    if (viewport == nullptr)
        crLog_Error("pmFont_SetScaleAndRenderStates() has been called but there is no current viewport! "
                    "pmFont_SetScaleAndRenderStates() must be called between pmViewport_BeginRender() and "
                    "pmViewport_EndRender(). The Scale may be incorrect.");
    else if (referenceWidth > 0.0f && referenceHeight > 0.0f)
    {
        const float vw = float(pmViewport_GetViewportRectWidth(viewport));
        const float vh = float(pmViewport_GetViewportRectHeight(viewport));
        // The smaller ratio keeps the whole reference area inside the viewport: 1280 by 720
        // against 640 by 480 gives 2 and 1.5, so 1.5 is used for both axes and glyphs keep their
        // proportions.
        const float ratio = std::min(vw / referenceWidth, vh / referenceHeight);
        // Replaces the font's earlier scale instead of multiplying it, so repeated calls do not
        // build up. With a zero reference size the old scale stays.
        font->settings.xScale = scale * ratio;
        font->settings.yScale = scale * ratio;
    }
    // These states are set even without a viewport; only the projection mode is left alone in that
    // case.
    pmBlendState_Set(&pmBlendState_AlphaBlend, 0xFFFFFFFFu);
    pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    if (viewport != nullptr)
        pmImmediate2D_SetProjectionMode(pmIm2DProjectionMode_TopLeftPixels);
    // Clears the texture here; pmFont_PrintLayoutA sets the font's own before it draws.
    pmCommonShaderSymbols_SetDiffuseTexture(nullptr);
}
