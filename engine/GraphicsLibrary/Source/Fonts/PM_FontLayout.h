#pragma once
// Font settings, text regions and colour tables, the text layout that breaks a string into
// lines inside a font's region, and printing: one textured quad per glyph through immediate
// 2-D drawing, coloured from the font's colour table by "\c" escapes in the text.
//
// Text is 8-bit, decoded as UTF-8 where it decodes (else one byte of code 21). Escapes: "\n"
// line break, "\c" and a hexadecimal digit colour entry, "\t" tab, "\-" soft hyphen, "\~"
// non-breaking space, "\\" backslash; any other escaped character stands for itself; an
// escape cut off by the end of the text ends the text. Main (render) thread only.

#include <cstdint>

#include "PM_Font.h"

// Pen origin, scales (multiplied with the font's) and the extra gap after every line.
struct pmTextTransform
{
    float x, y;
    float xScale, yScale;
    float lineGap;
};

struct pmTextLayoutLine
{
    int32_t colourIndex;   // colour table entry at the start of the line
    float x, y;            // relative to the pen origin
    float width;           // screen pixels
    float spaceFactor;     // 1.0, or the widening of spaces on a justified line
    uint32_t start, end;   // byte offsets of the line in the text
};

enum : uint32_t
{
    pmTextLayoutFlag_Truncated = 1u << 0,   // the last line gets an ellipsis
};

// Alignments and flags of a text region.
enum : int32_t
{
    pmTextAlign_None = 0,   // no wrapping: lines end only at line breaks
    pmTextAlign_Left = 1,
    pmTextAlign_Right = 2,
    pmTextAlign_Centre = 3,
    pmTextAlign_Justify = 4,
};
enum : uint32_t
{
    pmTextRegionFlag_SkipAbove = 1u << 0,
    pmTextRegionFlag_SkipBelow = 1u << 1,
    pmTextRegionFlag_Squeeze = 1u << 2,
    pmTextRegionFlag_Ellipsis = 1u << 3,
    pmTextRegionFlag_BreakAnywhere = 1u << 4,
};

struct pmFontStringSize
{
    float width, height;
};

struct pmTextLayout
{
    uint32_t m_lineCount;
    pmTextLayoutLine* m_textLayoutLineArray;
    uint32_t m_textLayoutLineArraySize;
    uint32_t m_flags;
};

const pmFontSettings* pmFont_GetSettings(const pmFont* font);
void pmFont_SetSettings(pmFont* font, const pmFontSettings* settings);
const pmFontMetrics* pmFont_GetMetrics(const pmFont* font);
float pmFont_GetLineHeight(const pmFont* font);
const pmTextRegion* pmFont_GetRegion(const pmFont* font);
void pmFont_SetRegion(pmFont* font, const pmTextRegion* region);
uint32_t pmFont_GetColorTableEntry(const pmFont* font, uint32_t index);
void pmFont_SetColorTableEntry(pmFont* font, uint32_t index, uint32_t colour);
void pmFont_SetColorTable(pmFont* font, const uint32_t* colours, uint32_t count);

void pmTextLayout_Initialise(pmTextLayout* layout, pmTextLayoutLine* array, uint32_t capacity);

// Scales the font for the current viewport against a reference resolution (negative: the
// requested window size) and sets the 2-D text render states.
void pmFont_SetScaleAndRenderStates(pmFont* font, float scale, float referenceWidth, float referenceHeight);
// Lays the text out in the font's region; 1, or 0 on bad arguments and when an unwrapped
// text has more lines than the layout holds.
int32_t pmFont_GenerateLayoutA(const pmFont* font, pmTextLayout* layout, const pmTextTransform* transform,
                               const char* text, int32_t allowControlCodes);
// Draws a layout; at most budget characters (-1: all).
void pmFont_PrintLayoutA(const pmFont* font, const pmTextTransform* transform, const char* text,
                         const pmTextLayout* layout, int32_t allowControlCodes, int32_t budget);
// Lays out into 64 lines and prints.
void pmFont_PrintA(const pmFont* font, const pmTextTransform* transform, const char* text, int32_t budget,
                   int32_t allowControlCodes);
// Prints at a pen position with unit scale in one colour (entry 0 of the table, which keeps it).
void pmFont_PrintAt(pmFont* font, const char* text, float x, float y, uint32_t colour);
void pmFont_MeasureString(pmFontStringSize* result, pmFont* font, const char* text, int32_t allowControlCodes);
// Width of the characters from start to end in font pixels and the glyphs measured.
float pmFont_GetStringLengthA(const pmFont* font, const char* start, const char* end, float startX, float spaceUnit,
                              uint32_t* glyphCount, int32_t allowControlCodes);
