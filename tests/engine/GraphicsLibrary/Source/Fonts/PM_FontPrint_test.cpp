// Text layout and printing: unwrapped and wrapped lines, alignment and justification, soft
// hyphens, colour escapes, ellipsis, budgets, replacement glyphs, escapes cut off by the end
// of the text, and the scale for the viewport. Printing is read back from the immediate 2-D
// vertices of the null device; on GL, the glyph cells are read back.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "PM_DDS.h"
#include "PM_Draw.h"
#include "PM_FontLayout.h"
#include "PM_GL.h"
#include "PM_RenderState.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_TestSupport.h"
#include "PM_TextureTestSupport.h"
#include "PM_VertexDecl.h"
#include "PM_Viewport.h"

namespace
{
// Glyph cells of 8 x 16 texels in a 256 x 64 texture, in this order.
const char kCells[] = "abcdefghijklmnopqrstuvwxyz .-_\\";

// Builds the plain text metrics of the test font: a header with the magic word, the texture name
// and three numbers, then one line for each glyph with code, u0, v0, u1, v1, advance, x and y
// offset. Both the null device tests and the GL test load this text, so a changed cell size or
// advance alters the expected widths in all of them.
std::string PrintMetrics()
{
    std::string text = "METRICS1 fonts/print 4 16 0\n";
    for (size_t i = 0; kCells[i] != '\0'; ++i)
    {
        // 32 cells of 8 texels fill the 256 texels of a row. The 31 characters of kCells therefore
        // all lie in the first row; '_' at index 29 starts at u 232, v 0.
        const int u = int(i % 32) * 8, v = int(i / 32) * 16;
        // The narrower period makes an ellipsis 3 * 4 = 12 wide, which cannot be mistaken for
        // three ordinary 8-wide cells.
        const float advance = kCells[i] == '.' ? 4.0f : 8.0f;
        // The cast through uint8_t keeps the code positive whether char is signed or not. The y
        // offset is 16 for every cell.
        text += std::to_string(int(uint8_t(kCells[i]))) + " " + std::to_string(u) + " " + std::to_string(v) + " " +
                std::to_string(u + 8) + " " + std::to_string(v + 16) + " " + std::to_string(advance) + " 0 16\n";
    }
    // The acute accent mark, below the letters.
    text += "129 0 16 8 20 8 0 0\n";
    return text;
}

// One glyph read back from the vertex data: two opposite corners on the screen, and the texture
// coordinates of the first corner, which identify the character.
struct Quad
{
    float x0, y0, x1, y1;
    float u0, v0;
    uint32_t colour;   // RGBA
};

// Runs each test on a null device of 1280 x 720 that keeps the vertices of its last draw. Layout
// checks the computed lines, while PrintLine and LastQuads check what was really drawn from them.
class PmFontPrint : public ::testing::Test
{
protected:
    // The systems start in dependency order and the font is loaded last; TearDown undoes exactly
    // this sequence in reverse.
    void SetUp() override
    {
        ASSERT_NE(m_control.Get(), nullptr);
        pmDrawImmediateVertices_Startup(1 << 18);
        pmVertexDeclDictionary_Create();
        pmShaderSymbols_Startup(64);
        pmCommonShaderSymbols_Startup();
        pmMatrixStack_Startup(8);
        pmImmediate2D_Startup();
        // The page has to exist before the font is loaded, because the metrics only refer to it by
        // the name fonts/print.
        m_files.Write("fonts/print.dds", pmTestDds(pmD3DFormat_A8R8G8B8, 256, 64, 1));
        const std::string metrics = PrintMetrics();
        m_font = pmFont_LoadText(metrics.data(), metrics.size(), "print", nullptr, 0);
        ASSERT_NE(m_font, nullptr);
        // Every entry gets its own opaque grey, for example 0x040404FF for entry 3, so the colour
        // of a quad tells which table entry drew it.
        for (uint32_t i = 0; i < pmFont_ColourCount; ++i)
            m_font->colours[i] = 0x01010100u * (i + 1) | 0xFFu;
        // Clears the statistics so that nothing drawn during startup counts towards a test.
        pmDrawStats_Reset();
    }
    void TearDown() override
    {
        pmFont_Destroy(m_font);
        pmImmediate2D_Shutdown();
        pmMatrixStack_Shutdown();
        pmCommonShaderSymbols_Shutdown();
        pmShaderSymbols_Shutdown();
        // Unsets the current declaration before the dictionary is destroyed, so that no
        // declaration stays current beyond it.
        pmVertexDecl_Set(nullptr);
        pmVertexDeclDictionary_Destroy();
        pmDrawImmediateVertices_Shutdown();
    }

    // The region starts at (100, 50). With the pen of m_transform at (10, 20), left-aligned text
    // is therefore drawn from x 110 and its first line from y 70; the expected positions below
    // build on these sums.
    void SetRegion(float width, int32_t alignment, uint32_t flags = 0)
    {
        const pmTextRegion region = {100.0f, 50.0f, width, 1000.0f, alignment, flags};
        pmFont_SetRegion(m_font, &region);
    }

    // Lays the text out into capacity lines.
    std::vector<pmTextLayoutLine> Layout(const char* text, uint32_t capacity = 16, int32_t* result = nullptr,
                                         uint32_t* flags = nullptr)
    {
        // The layout only points into this vector, so it must not be resized until the layout has
        // been generated.
        std::vector<pmTextLayoutLine> lines(capacity);
        pmTextLayout layout{};
        pmTextLayout_Initialise(&layout, lines.data(), capacity);
        const int32_t r = pmFont_GenerateLayoutA(m_font, &layout, &m_transform, text, 0);
        if (result != nullptr)
            *result = r;
        if (flags != nullptr)
            *flags = layout.m_flags;
        // Drops the unused lines, so the size of the result is the number of lines laid out and
        // callers can assert on it directly.
        lines.resize(layout.m_lineCount);
        return lines;
    }

    // Prints only the line of the layout at index (lines are drawn one batch each, so the last
    // draw holds it) and answers its glyph quads.
    std::vector<Quad> PrintLine(const char* text, uint32_t index, uint32_t capacity = 16, int32_t budget = -1)
    {
        // The text is laid out afresh rather than taken from Layout, because printing needs the
        // pmTextLayout itself together with its line array.
        std::vector<pmTextLayoutLine> lines(capacity);
        pmTextLayout layout{};
        pmTextLayout_Initialise(&layout, lines.data(), capacity);
        pmFont_GenerateLayoutA(m_font, &layout, &m_transform, text, 0);
        // A line that was not laid out gives no quads, so a test fails on the size instead of
        // reading a line that was never filled in.
        if (index >= layout.m_lineCount)
            return {};
        // Cutting the count after the wanted line makes that line the last draw. The lines before
        // it are still drawn, but their vertices are not read.
        layout.m_lineCount = index + 1;
        // Resetting here limits the draw count to this one print, which lets tests check it after
        // PrintLine returns.
        pmDrawStats_Reset();
        pmFont_PrintLayoutA(m_font, &m_transform, text, &layout, 0, budget);
        return LastQuads();
    }

    // Decodes the vertices of the last draw. The four corners of a quad are stored as 20 bytes
    // each: x, y, colour, u, v at offsets 0, 4, 8, 12 and 16.
    static std::vector<Quad> LastQuads()
    {
        std::vector<Quad> quads;
        // Without a draw since the last reset, the vertex data would belong to earlier output, so
        // nothing is read.
        if (pmDrawStats_Get().draws == 0)
            return quads;
        // The count is in indices, six for the two triangles of a quad, while the data advances by
        // four vertices, 4 * 20 = 80 bytes.
        const uint32_t count = pmDrawStats_Get().lastCount / 6;
        const uint8_t* data = pmDraw_GetLastVertices();
        for (uint32_t q = 0; q < count; ++q)
        {
            const uint8_t* v0 = data + q * 80;
            // The third vertex, two strides of 20 bytes further on, is the corner opposite the
            // first and so gives x1 and y1.
            const uint8_t* v2 = v0 + 40;
            Quad quad{};
            // The fields are copied bytewise because the data is only a byte pointer, with no
            // float objects to read through it.
            std::memcpy(&quad.x0, v0, 4);
            std::memcpy(&quad.y0, v0 + 4, 4);
            std::memcpy(&quad.u0, v0 + 12, 4);
            std::memcpy(&quad.v0, v0 + 16, 4);
            std::memcpy(&quad.x1, v2, 4);
            std::memcpy(&quad.y1, v2 + 4, 4);
            uint8_t c[4];
            std::memcpy(c, v0 + 8, 4);   // stored A, R, G, B
            // Moves alpha from the first stored byte to the lowest one, to match the RGBA colours
            // of the table: the bytes FF 04 04 04 become 0x040404FF.
            quad.colour = uint32_t(c[1]) << 24 | uint32_t(c[2]) << 16 | uint32_t(c[3]) << 8 | c[0];
            quads.push_back(quad);
        }
        return quads;
    }

    // The texture u of a character's cell.
    static float CellU(char c)
    {
        // The character has to be in kCells, since a null result of strchr is not handled. For
        // example, 'e' has index 4, so its cell starts at 32 / 256 = 0.125.
        const size_t i = std::strchr(kCells, c) - kCells;
        return float(i % 32) * 8.0f / 256.0f;
    }

    // Turns quads back into text by matching the first corner of each with the cells. Exact
    // comparison works because the coordinates are multiples of 1/32, which floats hold exactly.
    // Spaces come back as ' ', and a quad that matches no cell, such as the accent mark at v 0.25,
    // adds nothing.
    std::string Letters(const std::vector<Quad>& quads) const
    {
        std::string out;
        for (const Quad& q : quads)
            for (size_t i = 0; kCells[i] != '\0'; ++i)
                if (q.u0 == CellU(kCells[i]) && q.v0 == float(i / 32) * 16.0f / 64.0f)
                    out += kCells[i];
        return out;
    }

    // Members are destroyed in reverse order, so the control goes away before the test files do.
    pmTestFiles m_files;
    pmTestControl m_control{pmBackEnd_Null, 1280, 720};
    pmFont* m_font = nullptr;
    pmTextTransform m_transform = {10.0f, 20.0f, 1.0f, 1.0f, 0.0f};
};
}  // namespace

TEST_F(PmFontPrint, UnwrappedTextCutsAtLineBreaksAndPrintsAtMost64Lines)
{
    SetRegion(1.0f, pmTextAlign_None);
    // The text has one real newline at 3 and one two-character escape at 9. Both end a line and
    // belong to neither side, so the second line is 4 to 9 and the third starts at 11, after both
    // characters of the escape.
    const std::vector<pmTextLayoutLine> lines = Layout("abc\ndefgh\\nxy");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].width, 24.0f);   // no wrapping in a narrow region
    EXPECT_EQ(lines[1].width, 40.0f);
    EXPECT_EQ(lines[1].start, 4u);
    EXPECT_EQ(lines[1].end, 9u);
    EXPECT_EQ(lines[2].start, 11u);
    // Two line heights of 16 down from the first line.
    EXPECT_EQ(lines[2].y, 32.0f);
    EXPECT_EQ(lines[2].x, 0.0f);

    // 70 lines are six more than a layout of 64 can hold.
    std::string seventy;
    for (int i = 0; i < 70; ++i)
        seventy += i == 0 ? "ab" : "\nab";
    // It starts at -1, so that the 0 expected below must have come from the call: that is the
    // answer when the array fills up before the text ends.
    int32_t result = -1;
    EXPECT_EQ(Layout(seventy.c_str(), 64, &result).size(), 64u);
    EXPECT_EQ(result, 0);
    twLogCapture log;
    pmDrawStats_Reset();
    // PrintA gets no layout from the caller. It draws the first 64 lines, one draw each, and
    // reports the surplus once rather than for each line.
    pmFont_PrintA(m_font, &m_transform, seventy.c_str(), -1, 0);
    EXPECT_EQ(pmDrawStats_Get().draws, 64u);
    EXPECT_EQ(twCountOf(log.Text(), "generated more than 64 lines of text"), 1);
}

TEST_F(PmFontPrint, WrappedLinesAreAlignedInTheRegionWhateverThePen)
{
    // "abcd efgh ijkl" is 112 wide; the region holds two words (72).
    struct Case
    {
        int32_t alignment;
        float firstX;
    } cases[] = {{pmTextAlign_Left, 0.0f}, {pmTextAlign_Right, 80.0f - 72.0f - 10.0f},
                 {pmTextAlign_Centre, 4.0f - 10.0f}};
    // The printed x is pen + region + line x, so right and centre take the pen's 10 back out.
    // Right gives 80 - 72 - 10 = -2, which puts the line at 108 and its end at 180, the edge of
    // the region; centre gives (80 - 72) / 2 - 10 = -6.
    for (const Case& c : cases)
    {
        SetRegion(80.0f, c.alignment);
        const std::vector<pmTextLayoutLine> lines = Layout("abcd efgh ijkl");
        ASSERT_EQ(lines.size(), 2u) << c.alignment;
        EXPECT_EQ(lines[0].width, 72.0f);
        // The space at 9 where the line breaks belongs to neither line: it is not part of the
        // width of 72, and the next line starts at 10.
        EXPECT_EQ(lines[0].end, 9u);
        EXPECT_EQ(lines[1].start, 10u);
        EXPECT_EQ(lines[1].width, 32.0f);
        EXPECT_FLOAT_EQ(lines[0].x, c.firstX) << c.alignment;
        EXPECT_EQ(lines[0].y, 0.0f);
        EXPECT_EQ(lines[1].y, 16.0f);
        EXPECT_EQ(lines[0].spaceFactor, 1.0f);
    }
    // A word wider than the region stands alone on its line.
    SetRegion(20.0f, pmTextAlign_Left);
    const std::vector<pmTextLayoutLine> wide = Layout("abcdefgh ij");
    // The first word is 64 wide in a region of 20. It is kept whole, and the break comes at the
    // space after it.
    ASSERT_EQ(wide.size(), 2u);
    EXPECT_EQ(wide[0].width, 64.0f);
}

TEST_F(PmFontPrint, JustifiedLinesReachBothEdgesExceptAParagraphsLast)
{
    // Four words (152) fit a region of 160, five do not.
    SetRegion(160.0f, pmTextAlign_Justify);
    const char* text = "aaaa bbbb cccc dddd eeee\nffff gggg";
    const std::vector<pmTextLayoutLine> lines = Layout(text);
    ASSERT_EQ(lines.size(), 3u);
    // The 16 letters take 128, leaving 32 for three spaces, about 10.67 each. Divided by the
    // space's own width of 8, that is a factor of about 1.33.
    EXPECT_FLOAT_EQ(lines[0].spaceFactor, (160.0f - 128.0f) / 3.0f / 8.0f);
    EXPECT_EQ(lines[1].spaceFactor, 1.0f);   // ends its paragraph
    EXPECT_EQ(lines[2].spaceFactor, 1.0f);   // ends the text
    const std::vector<Quad> first = PrintLine(text, 0);
    // 16 letters and three spaces: spaces are drawn as quads as well.
    ASSERT_EQ(first.size(), 19u);
    EXPECT_FLOAT_EQ(first.front().x0, 10.0f + 100.0f);
    // The stretched spaces push the last letter exactly to the right edge, 110 + 160 = 270.
    EXPECT_FLOAT_EQ(first.back().x1, 10.0f + 100.0f + 160.0f);
    const std::vector<Quad> last = PrintLine(text, 2);
    // The last line keeps its natural width of nine cells, 72, and so ends at 182, well before the
    // edge.
    EXPECT_FLOAT_EQ(last.back().x1, 10.0f + 100.0f + 72.0f);
}

TEST_F(PmFontPrint, SoftHyphensBreakWithoutADrawnHyphen)
{
    const char* text = "abcd\\-efgh";
    SetRegion(40.0f, pmTextAlign_Left);
    const std::vector<pmTextLayoutLine> narrow = Layout(text);
    ASSERT_EQ(narrow.size(), 2u);
    // The escape takes the bytes 4 and 5. A break there ends the first line before the backslash
    // and starts the next one after the hyphen.
    EXPECT_EQ(narrow[0].end, 4u);
    EXPECT_EQ(narrow[1].start, 6u);
    EXPECT_EQ(Letters(PrintLine(text, 0)), "abcd");
    EXPECT_EQ(Letters(PrintLine(text, 1)), "efgh");
    SetRegion(400.0f, pmTextAlign_Left);
    ASSERT_EQ(Layout(text).size(), 1u);
    // With room for the whole word the escape adds no width: eight letters of 8 make 64.
    EXPECT_EQ(Layout(text)[0].width, 64.0f);
    EXPECT_EQ(Letters(PrintLine(text, 0)), "abcdefgh");
    // A hard hyphen breaks after itself and is drawn.
    SetRegion(40.0f, pmTextAlign_Left);
    // The whole word would need 64 of the 40 available, while "abc-" needs 32.
    EXPECT_EQ(Letters(PrintLine("abc-defg", 0)), "abc-");
}

TEST_F(PmFontPrint, ColourEscapesSelectEntriesAndCarryToTheNextLine)
{
    SetRegion(80.0f, pmTextAlign_Left);
    const char* text = "\\c3abcd \\c0efgh \\cAijkl";
    // The escapes take no width, so this wraps like "abcd efgh ijkl" in a region of 80, with two
    // words on the first line.
    const std::vector<pmTextLayoutLine> lines = Layout(text);
    ASSERT_EQ(lines.size(), 2u);
    // A line records the colour in force where it starts. The first starts with entry 0, before
    // its own escape; the second inherits 0 from the last escape on the line above.
    EXPECT_EQ(lines[0].colourIndex, 0);
    EXPECT_EQ(lines[1].colourIndex, 0);
    const std::vector<Quad> first = PrintLine(text, 0);
    // Eight letters and the space between the words. Index 4 is that space, so index 5 is the 'e'
    // after the second escape.
    ASSERT_EQ(first.size(), 9u);
    EXPECT_EQ(first[0].colour, m_font->colours[3]);
    EXPECT_EQ(first[3].colour, m_font->colours[3]);
    EXPECT_EQ(first[5].colour, m_font->colours[0]);
    // The digit after the c is hexadecimal, so A selects entry 10.
    EXPECT_EQ(PrintLine(text, 1)[0].colour, m_font->colours[10]);

    const char* carried = "\\c3abcd efgh ijkl";
    const std::vector<pmTextLayoutLine> carriedLines = Layout(carried);
    ASSERT_EQ(carriedLines.size(), 2u);
    // The second line has no escape of its own. Its stored index is what lets it be drawn in the
    // right colour even though the escape stands on the line before.
    EXPECT_EQ(carriedLines[1].colourIndex, 3);
    EXPECT_EQ(PrintLine(carried, 1)[0].colour, m_font->colours[3]);
}

TEST_F(PmFontPrint, TheLastLineALayoutHoldsEndsInAnEllipsis)
{
    SetRegion(80.0f, pmTextAlign_Left, pmTextRegionFlag_Ellipsis);
    const char* text = "abcd efgh ijkl mnop qrst";
    uint32_t flags = 0;
    // Five words need three lines here, so a capacity of 2 forces the text to be cut.
    const std::vector<pmTextLayoutLine> lines = Layout(text, 2, nullptr, &flags);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(flags & pmTextLayoutFlag_Truncated, 0u);
    // The second line keeps room for the three periods (12).
    EXPECT_LE(lines[1].width, 80.0f);
    // "ijkl mnop" would be 72 and, with the 12 of the periods, 84, more than the 80 available. The
    // line therefore falls back to "ijkl", 32 + 12 = 44.
    EXPECT_EQ(lines[1].width, 32.0f + 12.0f);
    const std::vector<Quad> last = PrintLine(text, 1, 2);
    EXPECT_EQ(Letters(last), "ijkl...");
    // Room enough: no ellipsis.
    Layout(text, 8, nullptr, &flags);
    // Three lines now fit into eight, so the flag, set by the earlier call with two lines, must be
    // clear in this layout.
    EXPECT_EQ(flags & pmTextLayoutFlag_Truncated, 0u);
}

TEST_F(PmFontPrint, BudgetsReplacementsAndUtf8)
{
    SetRegion(1000.0f, pmTextAlign_Left);
    // A budget of 5 stops the drawing after five characters, although the layout itself holds the
    // whole line.
    EXPECT_EQ(Letters(PrintLine("abcde fghij", 0, 16, 5)), "abcde");
    EXPECT_EQ(pmDrawStats_Get().draws, 1u);
    EXPECT_EQ(Letters(PrintLine("ab\\c1cd", 0, 16, 3)), "abc");   // escapes use no budget
    // '~' and '|' are missing (and '|' is a control code): the replacement '_' each.
    EXPECT_EQ(Letters(PrintLine("a~b|", 0)), "a_b_");
    pmFontSettings settings = *pmFont_GetSettings(m_font);
    settings.replacement = 0;
    pmFont_SetSettings(m_font, &settings);
    EXPECT_EQ(Letters(PrintLine("a~b", 0)), "ab");
    // Back to '_', which the undecodable byte at the end of this test relies on.
    settings.replacement = 95;
    pmFont_SetSettings(m_font, &settings);
    // Two bytes of UTF-8 are one character: e acute is composed from 'e' and its accent mark,
    // drawn in a second batch at the composition's offsets.
    pmDrawStats_Reset();
    const std::vector<pmTextLayoutLine> lines = Layout("x\xC3\xA9y");
    ASSERT_EQ(lines.size(), 1u);
    // Three cells of 8: the accent adds nothing to the width, although its glyph has an advance of
    // its own.
    EXPECT_EQ(lines[0].width, 24.0f);
    PrintLine("x\xC3\xA9y", 0);
    // The base letters are one batch and the accents another, so the last draw holds only the
    // accent.
    EXPECT_EQ(pmDrawStats_Get().draws, 2u);
    const std::vector<Quad> accent = LastQuads();
    ASSERT_EQ(accent.size(), 1u);
    // The accent sits over the second character, one cell of 8 after the line start at 110.
    EXPECT_FLOAT_EQ(accent[0].x0, 110.0f + 8.0f);
    // From the first line at y 70: 70 + 16 - 22 = 64, where -22 is the y offset of the
    // composition.
    EXPECT_FLOAT_EQ(accent[0].y1, 70.0f + 16.0f - 22.0f);
    // A byte that does not decode is code 21, which the font lacks.
    EXPECT_EQ(Letters(PrintLine("a\xFF" "b", 0)), "a_b");
}

TEST_F(PmFontPrint, EscapesCutOffByTheEndOfTheTextEndIt)
{
    SetRegion(1000.0f, pmTextAlign_Left);
    // The three endings are a lone backslash, a colour escape without its digit, and a colour
    // escape with a backslash where the digit belongs. Each has to end the text without drawing
    // anything.
    for (const char* text : {"ab\\", "ab\\c", "ab\\c\\"})
    {
        // Exactly the text's bytes, so that a read past the terminator is caught under ASan.
        const size_t size = std::strlen(text) + 1;
        std::unique_ptr<char[]> copy(new char[size]);
        std::memcpy(copy.get(), text, size);
        const std::vector<pmTextLayoutLine> lines = Layout(copy.get());
        ASSERT_EQ(lines.size(), 1u) << text;
        EXPECT_EQ(lines[0].width, 16.0f) << text;
        EXPECT_EQ(Letters(PrintLine(copy.get(), 0)), "ab") << text;
        // The end pointer is the terminator itself, so measuring too must stop at the unfinished
        // escape and count only the 16 of "ab".
        EXPECT_EQ(pmFont_GetStringLengthA(m_font, copy.get(), copy.get() + size - 1, 0.0f, 8.0f, nullptr, 0), 16.0f);
        // Without alignment the text takes the unwrapped path, so the same endings are tried
        // there; the wide region is put back for the next round.
        SetRegion(1.0f, pmTextAlign_None);
        EXPECT_EQ(Layout(copy.get()).size(), 1u) << text;
        SetRegion(1000.0f, pmTextAlign_Left);
    }
    // Other escapes stand for their character; "\\" is a backslash.
    EXPECT_EQ(Letters(PrintLine("\\a\\\\b", 0)), "a\\b");
}

TEST_F(PmFontPrint, MeasuringTabsAndMeasureString)
{
    // In memory this is five characters: a, b, a backslash, t and c.
    const char* text = "ab\\tc";
    uint32_t glyphs = 0;
    // Tab stops every 4 spaces (32): a tab after 16 moves to 32.
    EXPECT_EQ(pmFont_GetStringLengthA(m_font, text, text + 5, 0.0f, 8.0f, &glyphs, 0), 40.0f);
    // The tab moves the pen but is not counted as a glyph.
    EXPECT_EQ(glyphs, 3u);
    // A run ending inside a soft hyphen measures the hyphen.
    const char* soft = "ab\\-c";
    // The end lies between the backslash and the hyphen, as when a line is broken there: a, b and
    // the hyphen make 24.
    EXPECT_EQ(pmFont_GetStringLengthA(m_font, soft, soft + 3, 0.0f, 8.0f, &glyphs, 0), 24.0f);
    // The whole text also gives 24, but for another reason: here the soft hyphen takes no width
    // and the c is measured.
    EXPECT_EQ(pmFont_GetStringLengthA(m_font, soft, soft + 5, 0.0f, 8.0f, &glyphs, 0), 24.0f);
    twLogCapture log;
    const char* newline = "ab\\ncd";
    // Measuring handles a single line, so it stops at the newline escape with the 16 of "ab" and
    // logs a message.
    EXPECT_EQ(pmFont_GetStringLengthA(m_font, newline, newline + 6, 0.0f, 8.0f, nullptr, 0), 16.0f);
    EXPECT_NE(log.Text().find("does not handle the newline code"), std::string::npos);

    // A narrow, right-aligned region with an ellipsis would affect the measurement if it were
    // used.
    SetRegion(5.0f, pmTextAlign_Right, pmTextRegionFlag_Ellipsis);
    pmFontStringSize size{};
    pmFont_MeasureString(&size, m_font, "abcd\nab", 0);
    // The width is that of the widest line, "abcd", and the height is two lines of 16. The
    // region's width of 5 has caused no wrapping.
    EXPECT_EQ(size.width, 32.0f);
    EXPECT_EQ(size.height, 32.0f);
    EXPECT_EQ(pmFont_GetRegion(m_font)->width, 5.0f);   // restored
    EXPECT_EQ(pmFont_GetRegion(m_font)->alignment, pmTextAlign_Right);
}

TEST_F(PmFontPrint, BadArgumentsAreReported)
{
    pmTextLayoutLine lines[2];
    pmTextLayout layout{};
    pmTextLayout_Initialise(&layout, lines, 2);
    twLogCapture log;
    EXPECT_EQ(pmFont_GenerateLayoutA(m_font, nullptr, &m_transform, "a", 0), 0);
    EXPECT_EQ(pmFont_GenerateLayoutA(nullptr, &layout, &m_transform, "a", 0), 0);
    EXPECT_EQ(pmFont_GenerateLayoutA(m_font, &layout, &m_transform, "", 0), 0);
    // None of the failed calls above added a line, so the layout still has a count of zero, which
    // printing refuses.
    pmFont_PrintLayoutA(m_font, &m_transform, "a", &layout, 0, -1);
    pmDrawStats_Reset();
    // An empty text is also harmless for PrintA: it draws nothing, as the count below shows.
    pmFont_PrintA(m_font, &m_transform, "", -1, 0);
    EXPECT_EQ(pmDrawStats_Get().draws, 0u);
    const std::string text = log.Text();
    for (const char* message : {"pmFont_GenerateLayoutA() has been passed a NULL textLayout parameter. Returning 0.",
                                "pmFont_GenerateLayoutA() has been passed a NULL font parameter. Returning 0.",
                                "pmFont_GenerateLayoutA() has been passed an empty text string. Returning 0.",
                                "pmFont_PrintLayoutA() has been passed a textLayout structure with an m_lineCount of "
                                "zero. Aborting function."})
        EXPECT_NE(text.find(message), std::string::npos) << message;
}

TEST_F(PmFontPrint, ScaleForTheViewportAndPrintAt)
{
    pmViewport* viewport = pmViewport_Create();
    twLogCapture log;
    // Called before a viewport is pushed on purpose, to get the message about the missing one.
    pmFont_SetScaleAndRenderStates(m_font, 1.0f, 640.0f, 480.0f);
    EXPECT_NE(log.Text().find("there is no current viewport"), std::string::npos);
    pmViewportStack_Push(viewport);
    struct Case
    {
        float scale, width, height, expected;
    } cases[] = {{1.0f, 640.0f, 480.0f, 1.5f},   // 1280 x 720: the height ratio
                 {2.0f, -1.0f, -1.0f, 2.0f},     // the requested 1280 x 720
                 {1.0f, 2560.0f, 360.0f, 0.5f},  // the width ratio
                 {1.0f, -1.0f, 360.0f, 1.0f}};
    // The result is scale times the smaller ratio of the real size to the reference size. For 640
    // x 480 the ratios are 1280 / 640 = 2 and 720 / 480 = 1.5, giving 1.5; for 2560 x 360 they are
    // 0.5 and 2, giving 0.5. A size of -1 counts as a ratio of 1.
    for (const Case& c : cases)
    {
        pmFont_SetScaleAndRenderStates(m_font, c.scale, c.width, c.height);
        EXPECT_FLOAT_EQ(pmFont_GetSettings(m_font)->xScale, c.expected) << c.width;
        EXPECT_FLOAT_EQ(pmFont_GetSettings(m_font)->yScale, c.expected) << c.width;
    }
    // Only the scales change; the other settings, such as the tab width, have to survive the call.
    EXPECT_EQ(pmFont_GetSettings(m_font)->tabWidth, 4.0f);

    pmFontSettings settings = *pmFont_GetSettings(m_font);
    settings.xScale = settings.yScale = 2.0f;
    pmFont_SetSettings(m_font, &settings);
    pmDrawStats_Reset();
    // Prints at the given point in the given colour, without a region or transform from the
    // caller.
    pmFont_PrintAt(m_font, "ab", 30.0f, 40.0f, 0x11223344u);
    const std::vector<Quad> quads = LastQuads();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].colour, 0x11223344u);
    EXPECT_FLOAT_EQ(quads[0].x0, 30.0f);
    // One cell of 8 at a scale of 2 is 16, so the second letter starts at 46.
    EXPECT_FLOAT_EQ(quads[1].x0, 46.0f);   // the font's own scale stays
    EXPECT_FLOAT_EQ(quads[0].y1 - quads[0].y0, 32.0f);
    // The colour is passed by way of table entry 0, and it stays there after the call.
    EXPECT_EQ(pmFont_GetColorTableEntry(m_font, 0), 0x11223344u);
    EXPECT_EQ(pmFont_GetRegion(m_font)->alignment, pmTextAlign_Left);
    // A depth of 0 shows that whatever was pushed for printing has been popped again.
    EXPECT_EQ(pmMatrixStack_GetDepth(), 0);
    // Popped before it is destroyed, so that the stack never holds a dead viewport.
    pmViewportStack_Pop();
    pmViewport_Destroy(viewport);
}

// ---------------------------------------------------------------------------
// On GL

namespace
{
// Has the signature of the shader load hook and finds the startup shaders in the test data.
char* FontPrintStartupShaderHook(const char* name, const char* extension, size_t* size)
{
    return pmTestDataShaderFile("wads/startup/startup/shaders/", name, extension, size);
}

// Builds a DDS file of opaque white texels in memory. With such a page every pixel of a glyph cell
// is lit, so coverage can be counted without knowing any letter shapes.
std::string WhiteDds(uint32_t width, uint32_t height)
{
    pmDdsImage image = {pmD3DFormat_A8R8G8B8, width, height, 1, 1, 1, false, false, nullptr, 0};
    std::vector<uint8_t> data(size_t(width) * height * 4, 0xFF);
    // The image does not own its texels. It points into the vector, which has to live until the
    // file has been written.
    image.data = data.data();
    image.dataSize = data.size();
    std::vector<uint8_t> file;
    pmDds_Write(image, &file);
    // Built from iterators, since the file contains zero bytes that would end a C string.
    return std::string(file.begin(), file.end());
}
}  // namespace

// Checks on real pixels what the other tests read from vertices: the whole path from font and
// shader to the frame buffer, with white cells on a black ground.
TEST(PmFontPrintGL, PrintAtInksTheGlyphCellsFromThePen)
{
    pmTestControl control(pmBackEnd_Headless, 64, 64);
    // Skips before any system is started, so that nothing has to be shut down on a machine without
    // GL.
    PM_SKIP_WITHOUT_GL(control.Get() != nullptr && pmGL_IsAvailable());
    pmTestFiles files;
    pmDrawImmediateVertices_Startup(1 << 16);
    pmVertexDeclDictionary_Create();
    pmShaderSymbols_Startup(1024);
    pmCommonShaderSymbols_Startup();
    pmMatrixStack_Startup(8);
    // Set before the 2-D drawing starts, so that the shader it needs can come from the test data.
    pmShader_SetLoadHook(FontPrintStartupShaderHook);
    pmImmediate2D_Startup();
    ASSERT_NE(pmImmediate2D_GetShader(), nullptr);
    files.Write("fonts/print.dds", WhiteDds(256, 64));
    const std::string metrics = PrintMetrics();
    pmFont* font = pmFont_LoadText(metrics.data(), metrics.size(), "print", nullptr, 0);
    ASSERT_NE(font, nullptr);
    pmViewport* viewport = pmViewport_Create();
    pmViewport_SetClearColor(viewport, 0.0f, 0.0f, 0.0f, 1.0f);
    ASSERT_EQ(pmRenderControl_BeginRender(), 1);
    pmViewport_BeginRender(viewport, pmClear_All, 1.0f, 0);
    // The reference size equals the target size, so the scale is 1 and one texel covers one pixel.
    pmFont_SetScaleAndRenderStates(font, 1.0f, 64.0f, 64.0f);
    // Two 8 x 16 cells of a white page from the pen at (8, 40), each 16 below it (its y offset).
    pmFont_PrintAt(font, "ab", 8.0f, 40.0f, 0xFFFFFFFFu);
    pmViewport_EndRender(viewport);
    pmRenderControl_EndRender();
    pmRenderControl_Present();
    // Four bytes for each of the 64 x 64 pixels.
    std::vector<uint8_t> rgba(64 * 64 * 4);
    ASSERT_TRUE(pmRenderControl_ReadPixels(0, 0, 64, 64, rgba.data()));
    int inside = 0, outside = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            // The red byte is enough to tell white from black, and the threshold of 128 leaves
            // room for rounding.
            const bool lit = rgba[size_t(y * 64 + x) * 4] > 128;
            (x >= 8 && x < 24 && y >= 40 && y < 56 ? inside : outside) += lit ? 1 : 0;
        }
    // Two cells of 8 x 16 side by side cover 16 x 16 = 256 pixels, and each one must be lit.
    EXPECT_EQ(inside, 16 * 16);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(pmGL.GetError(), PM_GL_NO_ERROR);
    pmViewport_Destroy(viewport);
    pmFont_Destroy(font);
    pmImmediate2D_Shutdown();
    // The hook is removed so that later tests do not load their shaders through it.
    pmShader_SetLoadHook(nullptr);
    pmMatrixStack_Shutdown();
    pmCommonShaderSymbols_Shutdown();
    pmShaderSymbols_Shutdown();
    pmVertexDecl_Set(nullptr);
    pmVertexDeclDictionary_Destroy();
    pmDrawImmediateVertices_Shutdown();
}
