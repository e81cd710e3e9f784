#pragma once
// Font settings, text regions and colour tables, and the text layout records that break a
// string into lines inside a font's region.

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
