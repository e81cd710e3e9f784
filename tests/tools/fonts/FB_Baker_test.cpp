// The font baker: descriptions, and one face baked in the three metrics encodings loading
// into the same glyph tables with the glyphs' pixels where the metrics put them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "FB_Baker.h"
#include "PM_Font.h"
#include "PM_NullDevice.h"
#include "PM_TestSupport.h"
#include "PM_Texture.h"

namespace
{
std::vector<uint8_t> Face(const char* name)
{
    std::ifstream file(std::string("/usr/share/fonts/truetype/dejavu/") + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
}  // namespace

TEST(FbFontSource, ParsesDescriptionsAndRejectsBadOnes)
{
    fbFontSource source;
    std::string error;
    ASSERT_TRUE(fbFontSource_Parse("# c\nface A.ttf\npixels 22 # px\nmetrics xml\ntexture gdata/fonts/A\n", &source,
                                   &error))
        << error;
    EXPECT_EQ(source.face, "A.ttf");
    EXPECT_EQ(source.pixels, 22.0f);
    EXPECT_EQ(source.metrics, "xml");
    EXPECT_EQ(source.texture, "gdata/fonts/A");
    const char* bad[] = {
        "face A.ttf\npixels 22\ntexture t\ncolour red\n",     // unknown key
        "face A.ttf\npixels\ntexture t\n",                    // missing value
        "face A.ttf\npixels 2\ntexture t\n",                  // too small
        "pixels 22\ntexture t\n",                             // no face
        "face A.ttf\npixels 22\ntexture t\nmetrics txt\n",    // unknown encoding
    };
    for (const char* text : bad)
    {
        fbFontSource other;
        error.clear();
        EXPECT_FALSE(fbFontSource_Parse(text, &other, &error)) << text;
        EXPECT_FALSE(error.empty());
    }
    std::vector<uint8_t> out;
    EXPECT_FALSE(fbFont_Bake(source, std::vector<uint8_t>(), &out, &error));
}

TEST(FbFont, ThreeEncodingsLoadTheSameGlyphs)
{
    pmTestFiles files;
    pmTestControl control{pmBackEnd_Null, 640, 480};
    const std::vector<uint8_t> face = Face("DejaVuSans.ttf");
    ASSERT_FALSE(face.empty());
    pmFont* fonts[3] = {};
    const char* kinds[3] = {"bin", "xml", "asc"};
    for (int i = 0; i < 3; ++i)
    {
        fbFontSource source;
        source.face = "DejaVuSans.ttf";
        source.pixels = 20.0f;
        source.metrics = kinds[i];
        source.texture = "fonts/dejavu";
        std::vector<uint8_t> out;
        std::string error;
        ASSERT_TRUE(fbFont_Bake(source, face, &out, &error)) << error;
        const std::string name = std::string("fonts/") + kinds[i] + ".font";
        files.Write(name + ".w32", std::string(out.begin(), out.end()));
        fonts[i] = pmFont_LoadFile(name.c_str());
        ASSERT_NE(fonts[i], nullptr) << kinds[i];
    }
    // 95 printable characters and the 53 composed letters (the accent marks are not glyphs).
    EXPECT_EQ(fonts[0]->glyphCount, 95u + 53u);
    EXPECT_EQ(fonts[0]->compositionCount, 53u);
    for (int i = 1; i < 3; ++i)
    {
        ASSERT_EQ(fonts[i]->glyphCount, fonts[0]->glyphCount);
        for (uint32_t g = 0; g < fonts[0]->glyphCount; ++g)
        {
            const pmFontGlyph& a = fonts[0]->glyphs[g];
            const pmFontGlyph& b = fonts[i]->glyphs[g];
            EXPECT_EQ(fonts[i]->glyphCodes[g], fonts[0]->glyphCodes[g]);
            EXPECT_EQ(a.u0, b.u0);
            EXPECT_EQ(a.v1, b.v1);
            EXPECT_EQ(a.xOffset, b.xOffset);
            EXPECT_EQ(a.yOffset, b.yOffset);
            EXPECT_EQ(a.advance, b.advance);
        }
        EXPECT_EQ(fonts[i]->metrics.values[0], fonts[0]->metrics.values[0]);
        EXPECT_EQ(fonts[i]->metrics.values[2], fonts[0]->metrics.values[2]);
    }
    // The XML metrics carry kerning ("AV" pulls together) and the line height of their
    // vertical metrics, which matches the others.
    const pmFontGlyph* a = pmFont_GetGlyph(fonts[1], 'A');
    ASSERT_NE(a, nullptr);
    bool kernsV = false;
    for (uint32_t k = 0; k < a->kerningCount; ++k)
        kernsV = kernsV || (a->kerning[k].next == 'V' && a->kerning[k].adjustment < 0);
    EXPECT_TRUE(kernsV);
    EXPECT_EQ(fonts[1]->metrics.values[1], fonts[0]->metrics.values[1]);
    // Glyph boxes lie inside the texture; the period is small, the space empty; a capital's
    // top sits about the ascent above the baseline.
    const pmFont* font = fonts[0];
    for (uint32_t g = 0; g < font->glyphCount; ++g)
    {
        EXPECT_GE(font->glyphs[g].u0, 0.0f);
        EXPECT_LE(font->glyphs[g].u1, 1.0f);
        EXPECT_LE(font->glyphs[g].v1, 1.0f);
    }
    EXPECT_EQ(pmFont_GetGlyph(font, ' ')->u0, pmFont_GetGlyph(font, ' ')->u1);
    EXPECT_GT(font->spaceWidth, 3.0f);
    EXPECT_GT(font->ellipsisWidth, 0.0f);
    const pmFontGlyph* h = pmFont_GetGlyph(font, 'H');
    const float texels = (h->v1 - h->v0) * float(pmTexture_GetHeight(font->texture));
    const float top = h->yOffset - texels;   // relative to the pen on the baseline
    EXPECT_NEAR(top, -(font->metrics.values[2]) + 5.0f, 5.0f);
    EXPECT_NEAR(h->yOffset, 0.0f, 1.0f);   // capitals stand on the baseline
    for (pmFont* f : fonts)
        EXPECT_EQ(pmFont_Destroy(f), 1);
}
