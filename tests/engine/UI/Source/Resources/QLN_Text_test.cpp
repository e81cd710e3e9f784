// Static and dynamic texts and fonts as movies store them: the defaults of older dynamic-text
// records, runs without glyphs, glyph lists that drop skipped records, and the static text's
// render command.
#include "QLN_MovieTestSupport.h"

#include "UI/Resources/QLN_Text.h"
#include "UI/Resources/QLN_VectorShape.h"
#include "UI/Stage/QLN_RenderCommands.h"
#include "Utility/UTL_LinearAllocator.h"

#include <cstring>

namespace uiTextTest
{
using namespace qlnMovieTest;

class UIText : public ::testing::Test
{
protected:
    void SetUp() override { RegisterKinds(); }

    // Wraps character elements in a movie without a timeline; ids and order are those of the given
    // text.
    std::string Movie(const std::string& characters)
    {
        return "<movie width=\"640\" height=\"480\"><characters>" + characters + "</characters></movie>";
    }
};

TEST_F(UIText, DynamicTextVersionsAndTheirDefaults)
{
    struct Case
    {
        uint32_t version;
        // From here on the fields are the values expected after reading, not the ones written to
        // the movie.
        uint32_t alignment;
        float leading;
        const char* variable;
        uint8_t editable, password;
        uint32_t maximumLength;
        int outOfDate;
    };
    // Going down the versions, fields fall back to defaults in steps: 5 loses the maximum length
    // (12 becomes 256), 4 the two flags, 3 the variable name, 2 the margins with the leading, and
    // 1 the alignment. Version 0 gives the same values as 1.
    const Case cases[] = {
        {6, 2, 4.0f, "score", 1, 1, 12, 0},
        {5, 2, 4.0f, "score", 1, 1, 256, 1},
        {4, 2, 4.0f, "score", 0, 0, 256, 1},
        {3, 2, 4.0f, "", 0, 0, 256, 1},
        {2, 2, 0.0f, "", 0, 0, 256, 1},
        {1, 0, 0.0f, "", 0, 0, 256, 1},
        {0, 0, 0.0f, "", 0, 0, 256, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        // The XML carries the same attributes for each version, so differences in the result come
        // from the version number alone. The fourth margin value is the one expected as leading.
        const std::string xml = Movie(
            "<character id=\"1\"><qlnDynamicText version=\"" + std::to_string(c.version) +
            "\" bounds=\"1 2 3 4\" font=\"9\" height=\"14\" colour=\"0x11223344\" text=\"Hello\" align=\"2\""
            " margins=\"1 2 3 4\" variable=\"score\" editable=\"1\" password=\"1\" maxLength=\"12\"/></character>");
        LogCapture log;
        qlnAnimation movie;
        ASSERT_TRUE(Read(Build(xml), movie)) << log.All();
        // The cast gives null for a missing resource and for one of another class, so the assert
        // below covers both.
        const auto* text = dynamic_cast<const qlnDynamicText*>(movie.GetResource(1));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->m_bounds[3], 4.0f);
        EXPECT_EQ(text->m_fontId, 9u);
        EXPECT_EQ(text->m_fontHeight, 14.0f);
        EXPECT_EQ(text->m_colour, 0x11223344u);
        EXPECT_STREQ(text->m_text.c_str(), "Hello");
        EXPECT_EQ(text->m_alignment, c.alignment);
        EXPECT_EQ(text->m_leading, c.leading);
        // The left margin has no column of its own: it is stored or defaulted together with the
        // leading, so 4 goes with 1 and 0 with 0.
        EXPECT_EQ(text->m_leftMargin, c.leading == 0.0f ? 0.0f : 1.0f);
        EXPECT_STREQ(text->m_variable.c_str(), c.variable);
        EXPECT_EQ(text->m_editable, c.editable);
        EXPECT_EQ(text->m_password, c.password);
        EXPECT_EQ(text->m_maximumLength, c.maximumLength);
        // A record older than version 6 is reported once, yet the movie still loads.
        EXPECT_EQ(log.Count(k_outOfDate), c.outOfDate);
        // Its font id names no font.
        EXPECT_EQ(text->GetFont(), nullptr);
    }
    // A new field: editable, 32 characters.
    const qlnDynamicText fresh;
    // These defaults differ from those given to old records, which get 0 and 256, so the two sets
    // must not be merged.
    EXPECT_EQ(fresh.m_editable, 1);
    EXPECT_EQ(fresh.m_maximumLength, 32u);
}

TEST_F(UIText, StaticTextRunsAndFonts)
{
    // A font of two codes with one glyph outline; the glyph list also holds a rasterised shape of
    // version 1, which is skipped and dropped.
    const std::string font =
        "<character id=\"2\"><qlnFont name=\"Futura\" values=\"1 2 3\" codes=\"65 66\">"
        "<qlnRasterisedShape colours=\"0 0xFFFFFFFF\"><rect box=\"0 -1 0.5 1\"/></qlnRasterisedShape>"
        "<qlnRasterisedShape version=\"1\"/></qlnFont></character>";
    // Three runs cover three cases: a complete one, one with only a font and an x, and one whose
    // font 5 does not exist.
    const std::string text =
        "<character id=\"1\"><qlnStaticText bounds=\"0 0 50 10\">"
        "<run font=\"2\" colour=\"0xFF0000FF\" x=\"3\" y=\"9\" height=\"10\"><glyph index=\"0\" advance=\"6\"/>"
        "<glyph index=\"1\" advance=\"7\"/></run>"
        "<run font=\"2\" x=\"20\"/>"
        "<run font=\"5\" height=\"2\"><glyph index=\"1\" advance=\"1\"/></run></qlnStaticText></character>";
    LogCapture log;
    qlnAnimation movie;
    // The text comes before the font it uses, so a reference to a character that appears later in
    // the movie has to work.
    ASSERT_TRUE(Read(Build(Movie(text + font)), movie)) << log.All();
    EXPECT_EQ(log.Count(k_unsupported), 1);
    const auto* fontResource = dynamic_cast<const qlnFont*>(movie.GetResource(2));
    ASSERT_NE(fontResource, nullptr);
    EXPECT_STREQ(fontResource->m_name.c_str(), "Futura");
    EXPECT_EQ(fontResource->m_values[2], 3u);
    EXPECT_EQ(fontResource->GetGlyphCode(1), 66u);
    // An index past the codes gives 0 instead of failing.
    EXPECT_EQ(fontResource->GetGlyphCode(2), 0u);
    // There are two codes but one glyph: dropping a skipped glyph shortens the glyph list and
    // leaves the codes alone.
    ASSERT_EQ(fontResource->GetGlyphCount(), 1u);
    const auto* glyph = dynamic_cast<const qlnRasterisedShape*>(fontResource->GetGlyphShape(0));
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->GetEdges().size(), 4u);
    // A glyph nested in a font is owned by the movie, not by the font.
    EXPECT_EQ(glyph->GetOwner(), &movie);
    EXPECT_EQ(fontResource->GetGlyphShape(1), nullptr);

    const auto* runs = dynamic_cast<const qlnStaticText*>(movie.GetResource(1));
    ASSERT_NE(runs, nullptr);
    ASSERT_EQ(runs->GetRunCount(), 3u);
    const qlnStaticText::Run& first = runs->m_runs[0];
    EXPECT_EQ(first.m_colour, 0xFF0000FFu);
    EXPECT_EQ(first.m_hasX, 1);
    EXPECT_EQ(first.m_y, 9.0f);
    EXPECT_EQ(first.m_height, 10.0f);
    ASSERT_EQ(first.m_glyphs.size(), 2u);
    EXPECT_EQ(first.m_glyphs[1].m_index, 1u);
    EXPECT_EQ(first.m_glyphs[1].m_advance, 7.0f);
    // A run of no glyphs is kept with its pen flags.
    const qlnStaticText::Run& empty = runs->m_runs[1];
    EXPECT_TRUE(empty.m_glyphs.empty());
    EXPECT_EQ(empty.m_hasX, 1);
    // Only x was written for this run, and the flag tells an absent y from a y of zero.
    EXPECT_EQ(empty.m_hasY, 0);
    EXPECT_EQ(empty.m_x, 20.0f);
    EXPECT_EQ(runs->GetFont(0), fontResource);
    EXPECT_EQ(runs->GetFont(2), nullptr);  // no character 5

    // Its render command: type 5 with the text.
    utlLinearAllocator buffer;
    buffer.Init(64);
    buffer.Reset();
    runs->BuildRenderCommand(&buffer);
    qlnRenderCommandHeader header{};
    // Copying the bytes out avoids reading the raw buffer through a pointer of the wrong type or
    // alignment.
    std::memcpy(&header, buffer.GetBuffer(), sizeof(header));
    EXPECT_EQ(header.m_type, uint32_t(qlnRenderCommand_StaticText));
    // The size covers the payload after the header, not the header itself.
    EXPECT_EQ(header.m_size, sizeof(void*));
    const qlnResource* written = nullptr;
    std::memcpy(&written, buffer.GetBuffer() + sizeof(header), sizeof(written));
    // The payload is the address of the text and not its contents, so the text must outlive any
    // use of the command.
    EXPECT_EQ(written, runs);
    // A dynamic text writes nothing by itself (the stage writes its command).
    qlnDynamicText field;
    field.BuildRenderCommand(&buffer);
    // The total is unchanged from the static text's single command, which shows that the call
    // added no bytes.
    EXPECT_EQ(buffer.GetUsed(), sizeof(header) + sizeof(void*));
}

// Truncated and oversized text and font bodies reject the movie with a reason.
TEST_F(UIText, DamagedBodiesRejectTheMovie)
{
    struct Case
    {
        const char* what;
        std::string record;
        const char* reason;
    };
    // Each body ends in a length or count that promises more than follows: 100, 1000 and
    // 4000000000. The last fits in 32 bits, but multiplied by an element size of 2 or more it
    // would wrap there, so the limit check must allow for that.
    const Case cases[] = {
        {"dynamic text without its text",
         "<record type=\"qlnDynamicText\" version=\"6\"><bytes>" + std::string(16 * 2 + 12 * 2, '0') +
             "</bytes><u32>100</u32></record>",
         "runs past the end of its block"},
        {"static text with too many runs",
         "<record type=\"qlnStaticText\" version=\"1\"><bytes>" + std::string(32, '0') + "</bytes><u32>1000</u32></record>",
         "block"},
        {"font with too many glyph codes",
         "<record type=\"qlnFont\" version=\"1\"><string>f</string><u32>0</u32><u32>0</u32><u32>0</u32>"
         "<u32>4000000000</u32></record>",
         "block"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        qlnAnimation movie;
        EXPECT_FALSE(Read(Build(Movie("<character id=\"1\">" + c.record + "</character>")), movie));
        // A failed read leaves no partly built resources behind.
        EXPECT_TRUE(movie.m_resources.empty());
        // The reason is a fragment that may occur in several messages, so at least one hit is
        // enough.
        EXPECT_GE(log.Count(c.reason), 1) << log.All();
    }
}
}  // namespace uiTextTest
