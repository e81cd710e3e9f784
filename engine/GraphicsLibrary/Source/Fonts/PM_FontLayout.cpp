/*
 * Guards access to a font's settings, metrics, text region and colour table, and prepares a text
 * layout to be filled. The getters that return pointers point into the font itself, so the result
 * lives no longer than the font and shows later changes; the setters copy the caller's data in.
 * Two helpers log a missing argument under the caller's name, after which a getter returns a
 * fallback and a setter leaves the font as it was. The layout uses the caller's line array without
 * copying it, so that array must outlive the layout.
 */
#include "PM_FontLayout.h"

#include <algorithm>
#include <cstring>

#include "Tracing/CR_Log.h"

namespace
{
// The outcome text is passed in because callers fall back differently: null, 0, 0xFFFFFFFF or no
// change.
bool FontLayoutHasFont(const pmFont* font, const char* operation, const char* outcome)
{
    if (font != nullptr)
        return true;
    crLog_Error("%s() has been called with a NULL font parameter. %s", operation, outcome);
    return false;
}

bool FontLayoutHasArgument(const void* argument, const char* operation, const char* parameter)
{
    if (argument != nullptr)
        return true;
    crLog_Error("%s() has been called with a NULL %s parameter. Aborting function.", operation, parameter);
    return false;
}
}  // namespace

const pmFontSettings* pmFont_GetSettings(const pmFont* font)
{
    return FontLayoutHasFont(font, "pmFont_GetSettings", "Returning NULL.") ? &font->settings : nullptr;
}

void pmFont_SetSettings(pmFont* font, const pmFontSettings* settings)
{
    // The && stops at the first failed check, so a call logs one error at most, and the copy runs
    // only with both pointers present.
    if (FontLayoutHasFont(font, "pmFont_SetSettings", "Aborting function.") &&
        FontLayoutHasArgument(settings, "pmFont_SetSettings", "fontSettings"))
        font->settings = *settings;
}

const pmFontMetrics* pmFont_GetMetrics(const pmFont* font)
{
    return FontLayoutHasFont(font, "pmFont_GetMetrics", "Returning NULL.") ? &font->metrics : nullptr;
}

float pmFont_GetLineHeight(const pmFont* font)
{
    return FontLayoutHasFont(font, "pmFont_GetLineHeight", "Returning 0.") ? font->metrics.values[1] : 0.0f;
}

const pmTextRegion* pmFont_GetRegion(const pmFont* font)
{
    return FontLayoutHasFont(font, "pmFont_GetRegion", "Returning NULL.") ? &font->region : nullptr;
}

void pmFont_SetRegion(pmFont* font, const pmTextRegion* region)
{
    if (FontLayoutHasFont(font, "pmFont_SetRegion", "Aborting function.") &&
        FontLayoutHasArgument(region, "pmFont_SetRegion", "textRegion"))
        font->region = *region;
}

uint32_t pmFont_GetColorTableEntry(const pmFont* font, uint32_t index)
{
    if (!FontLayoutHasFont(font, "pmFont_GetColorTableEntry", "Returning 0xFFFFFFFF."))
        return 0xFFFFFFFFu;
    // The index is unsigned, so a caller's -1 arrives as 4294967295 and is caught by this one
    // comparison.
    if (index >= pmFont_ColourCount)
    {
        crLog_Error("pmFont_GetColorTableEntry() has been called with an invalid index for entryIndex. Aborting "
                    "function.");
        // An entry may hold this same value, so the result alone does not tell an error from a
        // colour.
        return 0xFFFFFFFFu;
    }
    return font->colours[index];
}

void pmFont_SetColorTableEntry(pmFont* font, uint32_t index, uint32_t colour)
{
    if (!FontLayoutHasFont(font, "pmFont_SetColorTableEntry", "Aborting function."))
        return;
    if (index >= pmFont_ColourCount)
    {
        crLog_Error("pmFont_SetColorTableEntry() has been called with an invalid index for entryIndex. Aborting "
                    "function.");
        return;
    }
    font->colours[index] = colour;
}

void pmFont_SetColorTable(pmFont* font, const uint32_t* colours, uint32_t count)
{
    if (!FontLayoutHasFont(font, "pmFont_SetColorTable", "Aborting function.") ||
        !FontLayoutHasArgument(colours, "pmFont_SetColorTable", "colorTable"))
        return;
    if (count > pmFont_ColourCount)
    {
        crLog_Error("pmFont_SetColorTable() has been called with an entryCount value greater than 16. Using the "
                    "first 16.");
        count = pmFont_ColourCount;
    }
    // Entries from count upwards keep their colours: a count of 4 replaces entries 0 to 3 and
    // leaves 4 to 15.
    std::copy(colours, colours + count, font->colours);
}

void pmTextLayout_Initialise(pmTextLayout* layout, pmTextLayoutLine* array, uint32_t capacity)
{
    if (layout == nullptr)
    {
        crLog_Error("pmTextLayout_Initialise has been passed a NULL textLayout parameter. Aborting function.");
        return;
    }
    if (array == nullptr)
    {
        crLog_Error("pmTextLayout_Initialise has been passed a NULL array parameter. Aborting function.");
        return;
    }
    if (capacity == 0)
        crLog_Error("pmTextLayout_Initialise has been passed a zero arraySize parameter. The arraySize must be "
                    "greater-than zero. Aborting function.");
    layout->m_lineCount = 0;
    layout->m_textLayoutLineArray = array;
    layout->m_textLayoutLineArraySize = capacity;
    // This reads m_flags and clears one bit, so the caller must have given the field a value
    // first; pmFont_PrintA zeroes the whole layout for that.
    layout->m_flags &= ~pmTextLayoutFlag_Truncated;
}
