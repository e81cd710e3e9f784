// Font files in the three metrics encodings, accent composition, kerning and vertical
// metrics, malformed files, references and the managed-font map.
#include <gtest/gtest.h>

#include <cstring>

#include "PM_Font.h"
#include "PM_NullDevice.h"
#include "PM_TestSupport.h"
#include "PM_TextureTestSupport.h"

namespace
{
// One glyph as the metrics files describe it, with the rectangle in texels. TextMetrics and
// BinaryMetrics write the same records, which is what makes the encodings comparable.
struct TestGlyph
{
    uint32_t code;
    float u0, v0, u1, v1, advance, x, y;
};

// Glyphs of a 64 x 32 texture; 129 is the acute accent mark.
const std::vector<TestGlyph> kGlyphs = {
    {32, 0, 0, 8, 32, 8, 0, 0},   {46, 8, 0, 12, 32, 4.5f, 0.5f, 0},  {65, 12, 0, 28, 32, 16, 1, 2},
    {101, 28, 0, 40, 24, 12, -1, 3}, {129, 40, 0, 48, 8, 8, 0, 0},
};

// Appends the four bytes in the byte order of the machine running the test.
void PutU32(std::string* out, uint32_t value)
{
    out->append(reinterpret_cast<const char*>(&value), 4);
}
void PutF32(std::string* out, float value)
{
    out->append(reinterpret_cast<const char*>(&value), 4);
}
// Strings are stored as a 32-bit length and the bytes, without a terminator.
void PutString(std::string* out, const std::string& text)
{
    PutU32(out, uint32_t(text.size()));
    out->append(text);
}

// Writes the glyphs as plain text. The same text also serves as the content of the metrics element
// in the XML cases.
std::string TextMetrics(const std::vector<TestGlyph>& glyphs, float a = 2, float b = 32, float c = 1)
{
    // The loader has to skip "# magic" to the end of the line; otherwise '#' would be taken for
    // the texture name.
    std::string text = "METRICS1 # magic\nfonts/test\n";
    text += std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + "\n";
    // The texel coordinates are written as integers, but the advance and offsets keep their
    // fractions, such as the 4.5 of the period.
    for (const TestGlyph& g : glyphs)
        text += std::to_string(g.code) + " " + std::to_string(int(g.u0)) + " " + std::to_string(int(g.v0)) + " " +
                std::to_string(int(g.u1)) + " " + std::to_string(int(g.v1)) + " " + std::to_string(g.advance) + " " +
                std::to_string(g.x) + " " + std::to_string(g.y) + "\n";
    return text;
}

// The binary form of the same data: two strings, three floats, a glyph count and the records. A
// record is a 32-bit code and seven floats, 32 bytes, a size the malformed files below rely on.
std::string BinaryMetrics(const std::vector<TestGlyph>& glyphs, float a = 2, float b = 32, float c = 1)
{
    std::string out;
    PutString(&out, "METRICS1");
    PutString(&out, "fonts/test");
    PutF32(&out, a);
    PutF32(&out, b);
    PutF32(&out, c);
    // The count comes directly before the records, so a test can cut both off and put another
    // count in.
    PutU32(&out, uint32_t(glyphs.size()));
    for (const TestGlyph& g : glyphs)
    {
        PutU32(&out, g.code);
        for (float v : {g.u0, g.v0, g.u1, g.v1, g.advance, g.x, g.y})
            PutF32(&out, v);
    }
    return out;
}

// A font file: header, texture, kind and metrics.
std::string FontFile(const std::string& kind, const std::string& metrics, const std::string& texture)
{
    std::string out = "FNT1";
    PutU32(&out, 0);
    PutU32(&out, uint32_t(texture.size()));
    PutU32(&out, uint32_t(metrics.size()));
    out += texture;
    out += kind;
    out += metrics;
    return out;
}

std::string Texture()
{
    return pmTestDds(pmD3DFormat_A8R8G8B8, 64, 32, 1);
}

// Compares the floats exactly, because every encoding is expected to give identical values.
// Kerning is compared by its count alone, not by its pairs.
bool SameGlyph(const pmFontGlyph& a, const pmFontGlyph& b)
{
    return a.u0 == b.u0 && a.v0 == b.v0 && a.u1 == b.u1 && a.v1 == b.v1 && a.xOffset == b.xOffset &&
           a.yOffset == b.yOffset && a.advance == b.advance && a.kerningCount == b.kerningCount;
}

// Loads fonts in the two ways under test: LoadFile from one file with the texture inside, LoadText
// from metrics whose texture is a separate file.
class PmFont : public ::testing::Test
{
protected:
    pmFont* LoadFile(const std::string& kind, const std::string& metrics, const std::string& texture = Texture())
    {
        // The file is written with the .w32 ending but loaded without it, as the loader appends
        // it.
        m_files.Write("fonts/test.font.w32", FontFile(kind, metrics, texture));
        return pmFont_LoadFile("fonts/test.font");
    }
    pmFont* LoadText(const std::string& text, bool xml = false)
    {
        // Text metrics only name their texture, so the page must be on disk before the font is
        // loaded.
        m_files.Write("fonts/test.dds", Texture());
        return pmFont_LoadText(text.data(), text.size(), "test", nullptr, xml ? 1 : 0);
    }

    pmTestFiles m_files;
    pmTestControl m_control{pmBackEnd_Null, 640, 480};
};
}  // namespace

TEST_F(PmFont, ThreeEncodingsBuildOneGlyphTable)
{
    const std::string xml = "<font><metrics>" + TextMetrics(kGlyphs) + "</metrics></font>";
    struct Case
    {
        const char* kind;
        std::string metrics;
    };
    // Two of the kinds are spelt in another case, since the kind is matched without regard to
    // case.
    const Case cases[] = {{"bin", BinaryMetrics(kGlyphs)}, {"asc", TextMetrics(kGlyphs)}, {"xml", xml},
                          {"XML", xml}, {"Bin", BinaryMetrics(kGlyphs)}};
    // The first font is kept as the reference until the end; the others are compared with it and
    // destroyed at once.
    pmFont* reference = nullptr;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        pmFont* font = LoadFile(c.kind, c.metrics);
        ASSERT_NE(font, nullptr);
        EXPECT_STREQ(font->name, "fonts/test.font.w32");
        // A count of 1 although the reference with the same name is still loaded: each load builds
        // a font of its own.
        EXPECT_EQ(font->referenceCount, 1);
        EXPECT_EQ(font->metrics.values[0], 32.0f);
        EXPECT_EQ(font->metrics.values[1], 32.0f);
        EXPECT_EQ(font->metrics.values[2], 30.0f);
        // ' ', '.', 'A', 'e', 'é' and the accented letters of A (6) and e (4).
        ASSERT_EQ(font->glyphCount, 4u + 6u + 4u);
        const pmFontGlyph* a = pmFont_GetGlyph(font, 'A');
        ASSERT_NE(a, nullptr);
        // Texels are divided by the size of the page, here 12 / 64 = 0.1875.
        EXPECT_FLOAT_EQ(a->u0, 12.0f / 64.0f);
        EXPECT_FLOAT_EQ(a->u1, 28.0f / 64.0f);
        EXPECT_FLOAT_EQ(a->v1, 1.0f);
        // The x offset changes sign on loading: the file has 1 for 'A'. Its y offset of 2 is kept
        // because the glyph is as high as the line, 32.
        EXPECT_EQ(a->xOffset, -1.0f);
        EXPECT_EQ(a->yOffset, 2.0f);
        EXPECT_EQ(a->advance, 16.0f);
        // 'e' is 24 texels high: its y offset drops by 32 - 24.
        EXPECT_EQ(pmFont_GetGlyph(font, 'e')->yOffset, 3.0f - 8.0f);
        // Code 129 does not become an ordinary glyph. It fills slot 1 of the accents, the slot
        // that the acute compositions refer to.
        EXPECT_FLOAT_EQ(font->accents[1].u0, 40.0f / 64.0f);
        EXPECT_FLOAT_EQ(font->accents[1].v1, 8.0f / 32.0f);
        EXPECT_EQ(font->spaceWidth, 8.0f);
        // Three periods with an advance of 4.5 each.
        EXPECT_EQ(font->ellipsisWidth, 13.5f);
        EXPECT_EQ(pmFont_GetTexture(font) != nullptr, true);
        if (reference == nullptr)
            reference = font;
        else
        {
            for (uint32_t i = 0; i < font->glyphCount; ++i)
            {
                // The codes are compared by position, so the order of the table has to agree as
                // well, not just its content.
                EXPECT_EQ(font->glyphCodes[i], reference->glyphCodes[i]);
                EXPECT_TRUE(SameGlyph(font->glyphs[i], reference->glyphs[i])) << font->glyphCodes[i];
            }
            EXPECT_EQ(pmFont_Destroy(font), 1);
        }
    }
    EXPECT_EQ(pmFont_Destroy(reference), 1);
}

TEST_F(PmFont, AccentedLettersAreComposedOnlyWhenMissing)
{
    pmFont* composed = LoadText(TextMetrics(kGlyphs));
    ASSERT_NE(composed, nullptr);
    // 233 is e acute, which kGlyphs does not contain.
    const int32_t index = pmFont_FindComposition(composed, 233);
    // An assertion rather than an expectation, because -1 would be used as an array index below.
    ASSERT_GE(index, 0);
    EXPECT_EQ(composed->compositions[index].accent, 1);
    EXPECT_EQ(composed->compositions[index].xOffset, 0.0f);
    EXPECT_EQ(composed->compositions[index].yOffset, -22.0f);
    // The composed character shares the cell and the advance of the plain letter; only the
    // composition adds the mark.
    EXPECT_TRUE(SameGlyph(*pmFont_GetGlyph(composed, 233), *pmFont_GetGlyph(composed, 'e')));
    // 'A' gives the capital compositions (without accent marks of their own they still compose).
    const int32_t capital = pmFont_FindComposition(composed, 193);
    ASSERT_GE(capital, 0);
    EXPECT_EQ(composed->compositions[capital].xOffset, 4.0f);
    EXPECT_EQ(composed->compositions[capital].yOffset, -28.0f);
    EXPECT_EQ(composed->compositionCount, 6u + 4u);
    // A plain letter is not a composition, so the answer is -1 even though it is the base of
    // several.
    EXPECT_EQ(pmFont_FindComposition(composed, 'e'), -1);
    pmFont_Destroy(composed);

    std::vector<TestGlyph> own = kGlyphs;
    // The advance of 9 differs from the 12 of 'e', so it shows which glyph was taken.
    own.push_back({233, 48, 0, 56, 32, 9, 0, 0});
    pmFont* kept = LoadText(TextMetrics(own));
    ASSERT_NE(kept, nullptr);
    // The font's own glyph takes precedence, and no composition is made for that code.
    EXPECT_EQ(pmFont_FindComposition(kept, 233), -1);
    EXPECT_EQ(pmFont_GetGlyph(kept, 233)->advance, 9.0f);
    EXPECT_FLOAT_EQ(pmFont_GetGlyph(kept, 233)->u0, 48.0f / 64.0f);
    pmFont_Destroy(kept);
}

TEST_F(PmFont, TextGlyphLinesAndMissingGlyphs)
{
    // Without advance and offsets: advance u1 - u0, offsets 0; a short line ends the list.
    pmFont* font = LoadText("METRICS1 fonts/test 0 32 0\n65 0 0 16 32\n66 1 2 3\n67 0 0 4 4\n");
    ASSERT_NE(font, nullptr);
    // Only the line for 65 counts, plus the six accented letters composed from 'A'. Reading stops
    // at the short line for 66, so the complete line for 67 is not used either.
    ASSERT_EQ(font->glyphCount, 1u + 6u);
    const pmFontGlyph* a = pmFont_GetGlyph(font, 'A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->advance, 16.0f);
    EXPECT_EQ(a->xOffset, 0.0f);
    EXPECT_EQ(a->yOffset, 0.0f);
    EXPECT_EQ(pmFont_GetGlyph(font, 'C'), nullptr);
    // No ' ' and no '.'.
    EXPECT_EQ(font->spaceGlyph, -1);
    EXPECT_EQ(font->spaceWidth, 8.0f);
    EXPECT_EQ(font->periodGlyph, -1);
    EXPECT_EQ(font->ellipsisWidth, 0.0f);
    // Defaults.
    EXPECT_EQ(font->settings.replacement, 95);
    EXPECT_EQ(font->settings.tabWidth, 4.0f);
    // This is the largest float, so text does not wrap until a region has been set.
    EXPECT_EQ(font->region.width, 3.4028235e38f);
    EXPECT_EQ(font->colours[0], 0xFFFFFFFFu);
    EXPECT_EQ(font->colours[8], 0x3FFF3FFFu);
    EXPECT_EQ(font->colours[15], 0xFF00FFFFu);
    pmFont_Destroy(font);
}

TEST_F(PmFont, ControlCodesAreFoundOnlyWhenAllowed)
{
    std::vector<TestGlyph> glyphs = kGlyphs;
    glyphs.push_back({124, 0, 0, 4, 32, 4, 0, 0});   // '|' is a control code
    glyphs.push_back({126, 0, 0, 4, 32, 4, 0, 0});
    pmFont* font = LoadText(TextMetrics(glyphs));
    ASSERT_NE(font, nullptr);
    // The last argument decides: with 0 a control code is refused even if the font has a glyph for
    // it, with 1 it is looked up like any other. 126 is not a control code and is found either
    // way.
    EXPECT_EQ(pmFont_FindGlyph(font, 124, 0), -1);
    EXPECT_GE(pmFont_FindGlyph(font, 124, 1), 0);
    EXPECT_GE(pmFont_FindGlyph(font, 126, 0), 0);
    // The low 16 bits are 0x41, the code of 'A', so a lookup that cut the code to 16 bits would
    // wrongly find that letter.
    EXPECT_EQ(pmFont_FindGlyph(font, 0x10041, 1), -1);
    for (uint32_t code : {170u, 183u, 124u, 167u, 222u, 162u, 164u, 248u, 136u, 172u, 134u, 245u, 166u, 135u, 165u})
        EXPECT_TRUE(pmFont_IsControlCode(code)) << code;
    EXPECT_FALSE(pmFont_IsControlCode('A'));
    pmFont_Destroy(font);
}

TEST_F(PmFont, XmlKerningAndVerticalMetrics)
{
    // The kerning is a run of triples, code, next code and adjustment, which may be split over
    // lines anywhere. The spaces around the ascender have to be accepted too.
    const std::string xml = "<?xml?><font><metrics>" + TextMetrics(kGlyphs) +
                            "</metrics><kerning>65 101 -2.7\n65 32 1.9 101 65 3</kerning>"
                            "<verticalMetrics><ascender> 20.5 </ascender><descender>6</descender>"
                            "</verticalMetrics></font>";
    pmFont* font = LoadText(xml, true);
    ASSERT_NE(font, nullptr);
    const pmFontGlyph* a = pmFont_GetGlyph(font, 'A');
    // Both triples that start with 65 belong to 'A' and keep the order of the file, though a line
    // break separates them.
    ASSERT_EQ(a->kerningCount, 2u);
    EXPECT_EQ(a->kerning[0].next, 101);
    // Adjustments are cut towards zero, not rounded: -2.7 becomes -2 and 1.9 becomes 1.
    EXPECT_EQ(a->kerning[0].adjustment, -2);
    EXPECT_EQ(a->kerning[1].next, 32);
    EXPECT_EQ(a->kerning[1].adjustment, 1);
    ASSERT_EQ(pmFont_GetGlyph(font, 'e')->kerningCount, 1u);
    EXPECT_EQ(pmFont_GetGlyph(font, 'e')->kerning[0].adjustment, 3);
    EXPECT_EQ(pmFont_GetGlyph(font, ' ')->kerningCount, 0u);
    // Ascender and descender together, 20.5 + 6, replace the line height of 32 that the metrics
    // text gives.
    EXPECT_EQ(font->metrics.values[1], 26.5f);
    pmFont_Destroy(font);

    // Only one of the two: the other counts 0. XML not allowed: the text is read as plain.
    pmFont* half = LoadText("<font><metrics>" + TextMetrics(kGlyphs) +
                                "</metrics><verticalMetrics><descender>7</descender></verticalMetrics></font>",
                            true);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->metrics.values[1], 7.0f);
    pmFont_Destroy(half);
    twLogCapture log;
    // Read as plain text, the file starts with a tag instead of the magic word, so loading fails.
    EXPECT_EQ(LoadText("<font><metrics>" + TextMetrics(kGlyphs) + "</metrics></font>", false), nullptr);
    // XML is allowed here, but the metrics element is missing, so there is nothing to build the
    // glyphs from.
    EXPECT_EQ(LoadText("<font>" + TextMetrics(kGlyphs) + "</font>", true), nullptr);
}

TEST_F(PmFont, MalformedFilesFailWithNothingBuilt)
{
    const std::string bin = BinaryMetrics(kGlyphs);
    std::string longString;
    PutString(&longString, "METRICS1");
    PutString(&longString, std::string(1024, 'x'));
    // Cuts off the glyph records, 32 bytes each, and the four bytes of the count before them, so
    // that another count can take its place.
    std::string hugeCount = bin.substr(0, bin.size() - kGlyphs.size() * 32 - 4);
    // 0x10000000 records of 32 bytes are 2^33 bytes, which is 0 in 32-bit arithmetic. A check that
    // multiplied in 32 bits would let this count through.
    PutU32(&hugeCount, 0x10000000);
    std::string wrongTexture = FontFile("bin", bin, Texture());
    const uint32_t past = uint32_t(wrongTexture.size());
    // Offset 8 is the texture size. The size of the whole file always reaches past its end, since
    // the texture starts after the header.
    std::memcpy(&wrongTexture[8], &past, 4);
    std::string wrongMetrics = FontFile("asc", TextMetrics(kGlyphs), Texture());
    const uint32_t pastMetrics = 100000;
    // Offset 12 is the metrics size, set far beyond the length of the file.
    std::memcpy(&wrongMetrics[12], &pastMetrics, 4);
    struct Case
    {
        const char* what;
        std::string file;
        const char* message;
    };
    const Case cases[] = {
        {"string of 1024 bytes", FontFile("bin", longString, Texture()), "unable to read a font texture name"},
        {"glyph count past the end", FontFile("bin", hugeCount, Texture()), "failed to parse parameters"},
        {"glyphs cut short", FontFile("bin", bin.substr(0, bin.size() - 10), Texture()), "failed to parse"},
        {"metrics floats cut", FontFile("bin", bin.substr(0, 40), Texture()), "failed to parse parameters"},
        {"texture past the end", wrongTexture, "Invalid .font file header [FNT1]"},
        {"metrics past the end", wrongMetrics, "Invalid .font file header [FNT1]"},
        {"bad magic", "FNT2" + FontFile("bin", bin, Texture()).substr(4), "Invalid .font file header [FNT2]"},
        {"short header", "FNT1\0\0", "Invalid .font file header"},
        {"unknown kind", FontFile("txt", bin, Texture()), "has invalid met data type [txt]"},
        {"kind cut", FontFile("b", "", Texture()), "Invalid .font file header"},
        {"bad text magic", FontFile("asc", "METRICS2 t 0 1 0", Texture()), "magic number"},
        {"text numbers missing", FontFile("asc", "METRICS1 t 0 x 0", Texture()), "failed to parse parameters"},
        {"empty text", FontFile("asc", "", Texture()), "not able to load a font"},
    };
    // Taken before the loads, because a load may fail after its texture has been created and then
    // has to release it.
    const int32_t textures = pmTextureDictionary_GetCount();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new capture for each case, so that a message from an earlier one cannot satisfy the
        // check.
        twLogCapture log;
        m_files.Write("fonts/test.font.w32", c.file);
        EXPECT_EQ(pmFont_LoadFile("fonts/test.font"), nullptr);
        EXPECT_NE(log.Text().find(c.message), std::string::npos) << log.Text();
        EXPECT_EQ(pmTextureDictionary_GetCount(), textures);
    }
    twLogCapture log;
    EXPECT_EQ(pmFont_LoadFile("fonts/none"), nullptr);
    // The message names the file with the appended ending, which is the name that was really
    // looked for.
    EXPECT_NE(log.Text().find("Can't open font file 'fonts/none.w32'."), std::string::npos);
}

TEST_F(PmFont, ReferencesAndDestroyErrors)
{
    pmFont* font = LoadFile("bin", BinaryMetrics(kGlyphs));
    ASSERT_NE(font, nullptr);
    pmTexture* texture = pmFont_GetTexture(font);
    // The font holds the only reference to its texture, so the texture should go when the font
    // does.
    EXPECT_EQ(pmTexture_GetReferenceCount(texture), 1);
    pmFont_AddReference(font);
    // Destroy gives up one reference and answers 0 as long as another remains, so the font may
    // still be used on the next line.
    EXPECT_EQ(pmFont_Destroy(font), 0);
    EXPECT_EQ(font->referenceCount, 1);
    EXPECT_EQ(pmFont_Destroy(font), 1);
    // The embedded texture is registered under the name of the font file. It has left the
    // dictionary together with the last reference to the font.
    EXPECT_EQ(pmTextureDictionary_Find("fonts/test.font.w32"), nullptr);

    twLogCapture log;
    EXPECT_EQ(pmFont_Destroy(nullptr), 0);
    EXPECT_NE(log.Text().find("called with a NULL font parameter. Aborting function."), std::string::npos);
}

TEST_F(PmFont, ManagedFontMap)
{
    {
        // The braces end the capture, so that each stage of the test looks only at its own
        // messages.
        twLogCapture log;
        EXPECT_EQ(pmFont_FindManagedFont("TNR22"), nullptr);
        EXPECT_EQ(pmFont_LoadManagedFont("fonts/test", "TNR22"), nullptr);
        EXPECT_NE(log.Text().find("Managed font system not started for this operation"), std::string::npos);
    }
    pmFont_StartupManagedFonts();
    {
        twLogCapture log;
        // The second startup is refused with a message; the system goes on running from the first.
        pmFont_StartupManagedFonts();
        EXPECT_NE(log.Text().find("Managed fonts system already started! Ignoring additional startup call."),
                  std::string::npos);
        pmFont_ManageFont(nullptr, "none");
        EXPECT_NE(log.Text().find("NULL font parameter. (font name is none)"), std::string::npos);
    }
    // With no font managed yet there is nothing to fall back on, so an unknown name gives null.
    EXPECT_EQ(pmFont_FindManagedFont("Zed"), nullptr);
    m_files.Write("fonts/test.dds", Texture());
    m_files.Write("fonts/zulu.met", TextMetrics(kGlyphs));
    // This file is XML under the same .met ending, so the managed load has to accept both forms.
    // It has the single glyph 'A', which gives 1 + 6 glyphs below.
    m_files.Write("fonts/alpha.met", "<font><metrics>" + TextMetrics({kGlyphs[2]}) + "</metrics></font>");
    pmFont* zulu = pmFont_LoadManagedFont("fonts/zulu", "Zulu");
    pmFont* alpha = pmFont_LoadManagedFont("fonts/alpha", "Alpha");
    ASSERT_NE(zulu, nullptr);
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->glyphCount, 1u + 6u);
    EXPECT_EQ(pmFont_IsManagedFont("Zulu"), 1);
    EXPECT_EQ(pmFont_IsManagedFont("Mike"), 0);
    EXPECT_EQ(pmFont_FindManagedFont("Zulu"), zulu);
    {
        twLogCapture log;
        EXPECT_EQ(pmFont_FindManagedFont("Mike"), alpha);
        EXPECT_NE(log.Text().find("Failed to find managed font Mike"), std::string::npos);
    }
    // A second load of the name shares the font; unmanaging keeps it while held.
    EXPECT_EQ(pmFont_LoadManagedFont("fonts/other", "Zulu"), zulu);
    EXPECT_EQ(zulu->referenceCount, 2);
    // Gives up one of the two references, and the entry stays. The second call gives up the last
    // one, which removes the entry and ends the font, so zulu must not be used after it.
    pmFont_UnmanageFont("Zulu");
    EXPECT_EQ(pmFont_IsManagedFont("Zulu"), 1);
    EXPECT_EQ(zulu->referenceCount, 1);
    pmFont_UnmanageFont("Zulu");
    EXPECT_EQ(pmFont_IsManagedFont("Zulu"), 0);
    // Taking a name out removes it although the font is still held, and hands over the entry's
    // reference; a name not managed gives nothing.
    pmFont* held = LoadText(TextMetrics(kGlyphs));
    // The entry takes over the reference passed in, so the test adds one first to keep its own:
    // the count is 2.
    pmFont_ManageFont(pmFont_AddReference(held), "Held");
    EXPECT_EQ(pmFont_TakeManagedFont("Held"), held);
    EXPECT_EQ(pmFont_IsManagedFont("Held"), 0);
    // Still 2, because taking the name out moves the entry's reference to the caller instead of
    // dropping it. That is why held is destroyed twice below.
    EXPECT_EQ(held->referenceCount, 2);
    EXPECT_EQ(pmFont_TakeManagedFont("Held"), nullptr);
    EXPECT_EQ(pmFont_TakeManagedFont(nullptr), nullptr);
    EXPECT_EQ(pmFont_Destroy(held), 0);
    EXPECT_EQ(pmFont_Destroy(held), 1);
    // An existing entry of a name is kept.
    pmFont_AddReference(alpha);
    pmFont* other = LoadText(TextMetrics(kGlyphs));
    // The name is already in use, so other is not taken over and stays with the test, which
    // destroys it.
    pmFont_ManageFont(other, "Alpha");
    EXPECT_EQ(pmFont_FindManagedFont("Alpha"), alpha);
    pmFont_Destroy(other);
    pmFont_ShutdownManagedFonts();
    // The shutdown gives up only the map's reference; the one added by the test keeps alpha alive
    // until it is destroyed.
    EXPECT_EQ(alpha->referenceCount, 1);
    EXPECT_EQ(pmFont_Destroy(alpha), 1);
    twLogCapture log;
    // After the shutdown, a query behaves as it did before the startup: it reports the system as
    // not started and answers 0.
    EXPECT_EQ(pmFont_IsManagedFont("Alpha"), 0);
    EXPECT_NE(log.Text().find("not started"), std::string::npos);
}
