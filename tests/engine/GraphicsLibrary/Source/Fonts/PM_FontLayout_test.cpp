// Font settings, regions and colour tables, and layout initialisation: copies, bounds and
// the errors of null and out-of-range arguments.
#include <gtest/gtest.h>

#include "PM_FontLayout.h"
#include "TW_TestSupport.h"

namespace
{
// A font record with its defaults, without a texture or glyphs.
struct BareFont
{
    // The constructor body runs after the font member is value-initialised, so only settings,
    // metrics and colours need values here.
    BareFont()
    {
        // In order: xScale, yScale, two more floats, tabWidth, slant and the replacement code,
        // where 95 is '_'.
        font.settings = pmFontSettings{1.0f, 1.0f, 1.0f, 1.0f, 4.0f, 0.0f, 95};
        font.metrics = pmFontMetrics{{24.0f, 26.0f, 19.0f}};
        // Each entry holds its own index, so a test can tell an untouched entry (3 still reads 3)
        // from a written one.
        for (uint32_t i = 0; i < pmFont_ColourCount; ++i)
            font.colours[i] = i;
    }
    pmFont font{};
};
}  // namespace

TEST(PmFontLayout, SettingsRegionsAndColourTables)
{
    BareFont bare;
    pmFont* font = &bare.font;
    // The values differ from one another and from the defaults, so a copy that swaps two fields or
    // skips one shows up.
    const pmFontSettings settings = {2.0f, 3.0f, 1.5f, 2.5f, 8.0f, 0.25f, 0};
    pmFont_SetSettings(font, &settings);
    EXPECT_EQ(pmFont_GetSettings(font)->yScale, 3.0f);
    EXPECT_EQ(pmFont_GetSettings(font)->slant, 0.25f);
    EXPECT_EQ(pmFont_GetSettings(font)->replacement, 0);
    const pmTextRegion region = {10.0f, 20.0f, 300.0f, 200.0f, 4, 0x9};
    pmFont_SetRegion(font, &region);
    EXPECT_EQ(pmFont_GetRegion(font)->width, 300.0f);
    EXPECT_EQ(pmFont_GetRegion(font)->alignment, 4);
    EXPECT_EQ(pmFont_GetRegion(font)->flags, 0x9u);
    EXPECT_EQ(pmFont_GetLineHeight(font), 26.0f);
    EXPECT_EQ(pmFont_GetMetrics(font)->values[2], 19.0f);

    twLogCapture log;
    pmFont_SetColorTableEntry(font, 15, 0x11223344u);
    EXPECT_EQ(pmFont_GetColorTableEntry(font, 15), 0x11223344u);
    // Index 16 is one past the last of the 16 entries: the getter logs it and answers opaque white
    // instead of reading beyond the table.
    EXPECT_EQ(pmFont_GetColorTableEntry(font, 16), 0xFFFFFFFFu);
    EXPECT_NE(log.Text().find("invalid index for entryIndex"), std::string::npos);
    pmFont_SetColorTableEntry(font, 16, 1);   // ignored
    // The source has four entries more than the table, so the later call with a count of 20
    // exercises the clamp while still reading valid memory.
    uint32_t colours[20];
    for (uint32_t i = 0; i < 20; ++i)
        colours[i] = 0xA0000000u + i;
    pmFont_SetColorTable(font, colours, 3);
    EXPECT_EQ(pmFont_GetColorTableEntry(font, 2), 0xA0000002u);
    EXPECT_EQ(pmFont_GetColorTableEntry(font, 3), 3u);   // beyond the count: kept
    log.Take();
    // The count of 20 is cut to 16, so entry 15 becomes 0xA000000F and the last four source
    // colours are dropped.
    pmFont_SetColorTable(font, colours, 20);
    EXPECT_EQ(pmFont_GetColorTableEntry(font, 15), 0xA000000Fu);
    EXPECT_NE(log.Text().find("entryCount value greater than 16. Using the first 16."), std::string::npos);
}

TEST(PmFontLayout, NullArgumentsAreReportedAndChangeNothing)
{
    BareFont bare;
    twLogCapture log;
    EXPECT_EQ(pmFont_GetSettings(nullptr), nullptr);
    EXPECT_EQ(pmFont_GetRegion(nullptr), nullptr);
    EXPECT_EQ(pmFont_GetMetrics(nullptr), nullptr);
    EXPECT_EQ(pmFont_GetLineHeight(nullptr), 0.0f);
    EXPECT_EQ(pmFont_GetColorTableEntry(nullptr, 0), 0xFFFFFFFFu);
    // Here the font is valid and only the second argument is null, so the record can be checked
    // for stray writes afterwards.
    pmFont_SetSettings(&bare.font, nullptr);
    pmFont_SetRegion(&bare.font, nullptr);
    pmFont_SetColorTable(&bare.font, nullptr, 4);
    const std::string text = log.Text();
    for (const char* message :
         {"pmFont_GetSettings() has been called with a NULL font parameter. Returning NULL.",
          "pmFont_SetSettings() has been called with a NULL fontSettings parameter. Aborting function.",
          "pmFont_SetRegion() has been called with a NULL textRegion parameter. Aborting function.",
          "pmFont_SetColorTable() has been called with a NULL colorTable parameter. Aborting function."})
        EXPECT_NE(text.find(message), std::string::npos) << message;
    // Both values are still those of the BareFont constructor, which shows that the setters
    // returned before writing.
    EXPECT_EQ(bare.font.settings.xScale, 1.0f);
    EXPECT_EQ(bare.font.colours[3], 3u);
}

TEST(PmFontLayout, InitialiseStoresTheArrayAndClearsTheCount)
{
    pmTextLayoutLine lines[4];
    // The layout starts with a stale count of 7 and two flag bits. Initialise has to clear the
    // count and the truncated bit but keep 0x2, which belongs to the caller.
    pmTextLayout layout = {7, nullptr, 0, pmTextLayoutFlag_Truncated | 0x2u};
    pmTextLayout_Initialise(&layout, lines, 4);
    EXPECT_EQ(layout.m_lineCount, 0u);
    EXPECT_EQ(layout.m_textLayoutLineArray, lines);
    EXPECT_EQ(layout.m_textLayoutLineArraySize, 4u);
    EXPECT_EQ(layout.m_flags, 0x2u);

    twLogCapture log;
    pmTextLayout_Initialise(nullptr, lines, 4);
    EXPECT_NE(log.Text().find("NULL textLayout parameter"), std::string::npos);
    // It starts with a real array, so a call with a null array that stored its argument would be
    // noticed.
    pmTextLayout other = {3, lines, 4, 0};
    pmTextLayout_Initialise(&other, nullptr, 4);
    EXPECT_NE(log.Text().find("NULL array parameter"), std::string::npos);
    EXPECT_EQ(other.m_textLayoutLineArray, lines);
    // A zero capacity is reported, and the array is stored all the same.
    pmTextLayout_Initialise(&other, lines + 1, 0);
    EXPECT_NE(log.Text().find("zero arraySize parameter"), std::string::npos);
    // Passing lines + 1 makes the store visible, since the pointer has to move on from the earlier
    // lines.
    EXPECT_EQ(other.m_textLayoutLineArray, lines + 1);
    EXPECT_EQ(other.m_textLayoutLineArraySize, 0u);
}
