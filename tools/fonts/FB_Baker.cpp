/*
 * Turns a short text description and a TrueType face into one font file. fbTool_Main reads both
 * files, fbFontSource_Parse fills the settings, and fbFont_Bake draws the glyphs, packs them and
 * joins texture and metrics into a byte vector that is written last. A single error string links
 * these steps: each runs only while it is empty. Within the bake, one glyph list feeds the
 * packing, the pixel copy and the metrics, so positions must be assigned before either of the
 * latter two.
 */
#include "FB_Baker.h"
#include "TL_OutputFiles.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "PM_DDS.h"
#include "PM_Texture.h"

namespace
{
struct fbGlyph
{
    // The number written to the metrics; unicode only selects the shape. They differ for the
    // accents: code 128 is drawn from 0x60.
    uint32_t code;
    int unicode;
    int x, y, width, height;  // rectangle in the texture
    int advance;
    int left, top;            // box offsets from the pen on the baseline
    // One byte per texel, rows packed without padding, so the size is width * height; empty for a
    // glyph without ink, such as the space.
    std::vector<uint8_t> coverage;
};

// The accent marks stored under their reserved codes, with the characters drawn for them.
const int kAccentGlyphs[][2] = {{128, 0x60}, {129, 0xB4}, {130, 0x2C6}, {131, 0x2DC},
                                {180, 0xA8}, {133, 0x2DA}, {138, 0x2C7}};

// Lowest byte first, whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void fbPut32(std::vector<uint8_t>* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out->push_back(uint8_t(value >> (8 * i)));
}
// Copies the bits rather than converting the value: 1.0f is stored as 00 00 80 3F.
void fbPutFloat(std::vector<uint8_t>* out, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    fbPut32(out, bits);
}
// The length goes first and no terminator follows, so "METRICS1" takes 4 + 8 bytes.
void fbPutString(std::vector<uint8_t>* out, const std::string& text)
{
    fbPut32(out, uint32_t(text.size()));
    out->insert(out->end(), text.begin(), text.end());
}
}  // namespace

// Keys may come in any order and a repeated one overrides the earlier value. The source is filled
// as lines are read, so after a failure it may be partly changed.
bool fbFontSource_Parse(const std::string& text, fbFontSource* source, std::string* error)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line))
    {
        ++number;
        // Without a '#', find gives npos and substr keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string key, value;
        // Blank and comment-only lines are skipped after being counted, so the numbers in messages
        // match the file.
        if (!(words >> key))
            continue;
        // A value is a single word, so names cannot contain spaces.
        if (!(words >> value))
        {
            *error = "line " + std::to_string(number) + ": '" + key + "' needs a value";
            return false;
        }
        if (key == "face")
            source->face = value;
        else if (key == "pixels")
            source->pixels = std::strtof(value.c_str(), nullptr);
        else if (key == "metrics")
            source->metrics = value;
        else if (key == "texture")
            source->texture = value;
        else
        {
            *error = "line " + std::to_string(number) + ": unknown key '" + key + "'";
            return false;
        }
    }
    // The range test is negated so that NaN fails too; text that is no number reads as 0 and is
    // refused here.
    if (source->face.empty() || !(source->pixels >= 4.0f && source->pixels <= 256.0f) || source->texture.empty())
    {
        *error = "a description needs a face, pixels between 4 and 256 and a texture name";
        return false;
    }
    if (source->metrics != "bin" && source->metrics != "xml" && source->metrics != "asc")
    {
        *error = "metrics must be bin, xml or asc, not '" + source->metrics + "'";
        return false;
    }
    return true;
}

// The font info points into the face's bytes, so these must stay alive and unchanged until the
// kerning has been read.
bool fbFont_Bake(const fbFontSource& source, const std::vector<uint8_t>& face, std::vector<uint8_t>* out,
                 std::string* error)
{
    stbtt_fontinfo info;
    if (face.empty() || !stbtt_InitFont(&info, face.data(), stbtt_GetFontOffsetForIndex(face.data(), 0)))
    {
        *error = "not a TrueType face: " + source.face;
        return false;
    }
    const float scale = stbtt_ScaleForPixelHeight(&info, source.pixels);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    // Descent is negative in the face, hence the sign. With ascent 1900, descent -500 and 24
    // pixels the scale is 0.01, giving below 5 and line height 24.
    const float below = std::round(-descent * scale);
    const float lineHeight = std::round((ascent - descent) * scale);

    std::vector<fbGlyph> glyphs;
    const auto add = [&](uint32_t code, int unicode) {
        fbGlyph glyph{code, unicode, 0, 0, 0, 0, 0, 0, 0, {}};
        int advance = 0, bearing = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetCodepointHMetrics(&info, unicode, &advance, &bearing);
        // The box has y growing downwards from the baseline, so y0 is negative for ink above it.
        stbtt_GetCodepointBitmapBox(&info, unicode, scale, scale, &x0, &y0, &x1, &y1);
        glyph.advance = int(std::lround(advance * scale));
        glyph.left = x0;
        glyph.top = y0;
        glyph.width = std::max(0, x1 - x0);
        glyph.height = std::max(0, y1 - y0);
        glyph.coverage.assign(size_t(glyph.width) * size_t(glyph.height), 0);
        if (!glyph.coverage.empty())
            stbtt_MakeCodepointBitmap(&info, glyph.coverage.data(), glyph.width, glyph.height, glyph.width, scale,
                                      scale, unicode);
        glyphs.push_back(std::move(glyph));
    };
    for (uint32_t code = 32; code < 127; ++code)
        add(code, int(code));
    for (const auto& accent : kAccentGlyphs)
        add(uint32_t(accent[0]), accent[1]);

    // Shelf packing with a texel of space around each glyph.
    const int width = source.pixels <= 24.0f ? 256 : 512;
    int x = 1, y = 1, shelf = 0;
    for (fbGlyph& glyph : glyphs)
    {
        // The extra 1 keeps the right border free: in a width of 256 at x 240, a glyph 15 wide
        // fits and one 16 wide starts a new shelf.
        if (x + glyph.width + 1 > width)
        {
            x = 1;
            y += shelf + 1;
            shelf = 0;
        }
        glyph.x = x;
        glyph.y = y;
        x += glyph.width + 1;
        shelf = std::max(shelf, glyph.height);
    }
    // Smallest power of two that holds the last shelf and its border: y 50 with shelf 20 needs 71
    // and gives 128.
    int height = 1;
    while (height < y + shelf + 1)
        height *= 2;
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4, 0);
    // Texels outside the glyphs are white as well, with alpha 0, so filtering at an edge blends in
    // no dark colour.
    for (size_t i = 0; i < pixels.size(); i += 4)
        pixels[i] = pixels[i + 1] = pixels[i + 2] = 255;
    for (const fbGlyph& glyph : glyphs)
        for (int row = 0; row < glyph.height; ++row)
            for (int column = 0; column < glyph.width; ++column)
                pixels[(size_t(glyph.y + row) * size_t(width) + size_t(glyph.x + column)) * 4 + 3] =
                    glyph.coverage[size_t(row) * size_t(glyph.width) + size_t(column)];
    const pmDdsImage image = {pmD3DFormat_A8R8G8B8, uint32_t(width), uint32_t(height), 1, 1, 1, false, false,
                              pixels.data(), pixels.size()};
    std::vector<uint8_t> texture;
    if (!pmDds_Write(image, &texture))
    {
        *error = "the texture could not be written";
        return false;
    }

    // The pen sits on the baseline: x offset is the negated left edge, y offset the top edge
    // below the line's top.
    const auto xOffset = [](const fbGlyph& g) { return float(-g.left); };
    const auto yOffset = [&](const fbGlyph& g) { return lineHeight + float(g.top); };
    std::vector<uint8_t> metrics;
    if (source.metrics == "bin")
    {
        fbPutString(&metrics, "METRICS1");
        fbPutString(&metrics, source.texture);
        fbPutFloat(&metrics, below);
        fbPutFloat(&metrics, lineHeight);
        fbPutFloat(&metrics, std::round(gap * scale));
        fbPut32(&metrics, uint32_t(glyphs.size()));
        // Each record is 32 bytes: the code as an integer, then seven floats.
        for (const fbGlyph& g : glyphs)
        {
            fbPut32(&metrics, g.code);
            for (float value : {float(g.x), float(g.y), float(g.x + g.width), float(g.y + g.height), float(g.advance),
                                xOffset(g), yOffset(g)})
                fbPutFloat(&metrics, value);
        }
    }
    else
    {
        // This body serves both text kinds: "asc" stores it as it is, "xml" wraps it.
        std::ostringstream text;
        text << "METRICS1\n" << source.texture << "\n" << below << " " << lineHeight << " " << std::round(gap * scale)
             << "\n";
        text << "# code u0 v0 u1 v1 advance x-offset y-offset\n";
        for (const fbGlyph& g : glyphs)
            text << g.code << " " << g.x << " " << g.y << " " << g.x + g.width << " " << g.y + g.height << " "
                 << g.advance << " " << xOffset(g) << " " << yOffset(g) << "\n";
        std::string body = text.str();
        if (source.metrics == "xml")
        {
            std::ostringstream kerning;
            for (uint32_t first = 32; first < 127; ++first)
                for (uint32_t second = 32; second < 127; ++second)
                {
                    // Truncation goes towards zero: -1.6 becomes -1, while -0.9 becomes 0 and the
                    // pair is left out.
                    const int adjust = int(std::trunc(
                        stbtt_GetCodepointKernAdvance(&info, int(first), int(second)) * scale));
                    if (adjust != 0)
                        kerning << first << " " << second << " " << adjust << "\n";
                }
            body = "<?xml version=\"1.0\"?>\n<font>\n<metrics>\n" + body + "</metrics>\n<kerning>\n" +
                   kerning.str() + "</kerning>\n<verticalMetrics><ascender>" +
                   std::to_string(int(lineHeight - below)) + "</ascender><descender>" + std::to_string(int(below)) +
                   "</descender></verticalMetrics>\n</font>\n";
        }
        metrics.assign(body.begin(), body.end());
    }

    static const char kMagic[4] = {'F', 'N', 'T', '1'};
    out->assign(kMagic, kMagic + 4);
    fbPut32(out, 1);
    fbPut32(out, uint32_t(texture.size()));
    fbPut32(out, uint32_t(metrics.size()));
    out->insert(out->end(), texture.begin(), texture.end());
    // The kind has no length field and is not counted in the metrics size. Its place is fixed only
    // because the parser admits just three-letter kinds.
    out->insert(out->end(), source.metrics.begin(), source.metrics.end());
    out->insert(out->end(), metrics.begin(), metrics.end());
    return true;
}

int fbTool_Main(int argc, char** argv)
{
    std::string folder = "/usr/share/fonts/truetype/dejavu";
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--fonts") == 0 && i + 1 < argc)
            folder = argv[++i];
        else
            args.emplace_back(argv[i]);
    }
    if (args.size() != 3 || args[0] != "bake")
    {
        std::fprintf(stderr, "usage: twfont bake <description> <output> [--fonts <folder>]\n");
        return 2;
    }
    const auto readAll = [](const std::string& path, std::vector<uint8_t>* bytes) {
        std::ifstream file(path, std::ios::binary);
        if (!file)
            return false;
        bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        return true;
    };
    std::vector<uint8_t> description, face, out;
    fbFontSource source;
    std::string error;
    if (!readAll(args[1], &description))
        error = "cannot read " + args[1];
    else if (fbFontSource_Parse(std::string(description.begin(), description.end()), &source, &error) &&
             !readAll(folder + "/" + source.face, &face))
        error = "cannot read the face " + folder + "/" + source.face;
    // Must precede the write, which would otherwise replace the description or the face.
    if (error.empty() && tlRefuseOutputsThatAreInputs("twfont", {args[2]}, {args[1], folder + "/" + source.face}))
        return 2;
    if (error.empty())
        fbFont_Bake(source, face, &out, &error);
    // Written whole or not at all: a failure leaves the old font.
    if (error.empty())
        tlWriteFile(args[2], out, error);
    if (!error.empty())
    {
        std::fprintf(stderr, "twfont: %s: %s\n", args[1].c_str(), error.c_str());
        return 1;
    }
    return 0;
}
