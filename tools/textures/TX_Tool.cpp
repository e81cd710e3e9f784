/*
 * Builds textures from short text descriptions and writes them as DDS or PNG files. txTool_Parse
 * checks the text and fills a txDescription; the renderers turn that into RGBA bytes by computing
 * one blend factor a pixel and mixing two colours with it, except for "stops", which picks its
 * colours from a list. The encoders then convert the pixels to the file's format, level by level
 * and face by face. The pattern functions test little themselves and rely on the ranges the parser
 * enforces, such as a cell size above 0. No randomness is involved: noise comes from a hash, so
 * the same description gives the same pixels.
 */
#include "TX_Tool.h"
#include "TL_OutputFiles.h"

#include <stb_dxt.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "PM_DDS.h"
#include "PM_Texture.h"

namespace
{
bool TxColour(const std::string& word, uint32_t* out)
{
    char* end = nullptr;
    const unsigned long value = std::strtoul(word.c_str(), &end, 16);
    // Ten characters means "0x" and all eight digits, so "0xFF8000" without its alpha is refused.
    // The end test catches digits that are not hexadecimal.
    if (word.size() != 10 || word.compare(0, 2, "0x") != 0 || end == nullptr || *end != '\0')
        return false;
    *out = uint32_t(value);
    return true;
}

bool TxNumber(const std::string& word, uint32_t* out)
{
    char* end = nullptr;
    const unsigned long value = std::strtoul(word.c_str(), &end, 10);
    // The range test matters where unsigned long has 64 bits: 4294967296 is refused there instead
    // of being cut to 0.
    if (word.empty() || end == nullptr || *end != '\0' || value > 0xFFFFFFFFul)
        return false;
    *out = uint32_t(value);
    return true;
}

bool TxFloat(const std::string& word, float* out)
{
    char* end = nullptr;
    const float value = std::strtof(word.c_str(), &end);
    // strtof also accepts "inf" and "nan", which would spread through the pattern arithmetic, so
    // only finite values pass.
    if (word.empty() || end == nullptr || *end != '\0' || !std::isfinite(value))
        return false;
    *out = value;
    return true;
}

// Multiplications wrap in 32 bits, which unsigned arithmetic defines, so results are the same
// everywhere. The shifts fold high bits into the low ones, which the callers use.
uint32_t TxHash(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return h;
}

// Blends one byte of two packed colours; shift selects the byte. The 0.5 rounds to nearest: 0 to
// 255 at t = 0.5 gives 127.5 + 0.5 = 128. t must lie in 0 to 1, or the result leaves the range of
// a byte.
uint8_t TxMix(uint32_t a, uint32_t b, int shift, float t)
{
    const float from = float((a >> shift) & 0xFF), to = float((b >> shift) & 0xFF);
    return uint8_t(from + (to - from) * t + 0.5f);
}

bool TxFail(std::string* error, const std::string& text)
{
    if (error != nullptr)
        *error = text;
    return false;
}
}  // namespace

// Fills a local description and copies it to out only on success, so a failed parse leaves the
// caller's untouched. Keys may come in any order and a later line replaces an earlier one, which
// is why the rules that join several keys wait until all lines are read.
bool txTool_Parse(const std::string& text, txDescription* out, std::string* error)
{
    txDescription d;
    d.format = pmD3DFormat_A8R8G8B8;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line))
    {
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty())
            continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        if (w[0] == "size")
        {
            if ((w.size() != 3 && w.size() != 4) || !TxNumber(w[1], &d.width) || !TxNumber(w[2], &d.height) ||
                d.width == 0 || d.height == 0 || d.width > 4096 || d.height > 4096)
                return TxFail(error, where + "size takes a width and a height of 1 to 4096");
            // Reset on every size line, so a flat size after a volume's does not keep the old
            // depth.
            d.depth = 1;
            if (w.size() == 4 && (!TxNumber(w[3], &d.depth) || d.depth < 2 || d.depth > 256))
                return TxFail(error, where + "a volume's depth is 2 to 256");
        }
        else if (w[0] == "format")
        {
            const struct
            {
                const char* name;
                uint32_t format;
            } formats[] = {{"argb", pmD3DFormat_A8R8G8B8}, {"xrgb", pmD3DFormat_X8R8G8B8}, {"dxt1", pmD3DFormat_DXT1},
                           {"dxt3", pmD3DFormat_DXT3},     {"dxt5", pmD3DFormat_DXT5},     {"l8", pmD3DFormat_L8}};
            // 0 marks "not found" for the test after the loop, so no format in the table may have
            // the value 0.
            d.format = 0;
            for (const auto& f : formats)
                if (w.size() == 2 && w[1] == f.name)
                    d.format = f.format;
            if (d.format == 0)
                return TxFail(error, where + "format is one of argb, xrgb, dxt1, dxt3, dxt5, l8");
        }
        else if (w[0] == "mips")
        {
            // "full" is stored as 0 and resolved by txTool_EncodeDds; a written "mips 0" is
            // refused so that it cannot mean the same by accident.
            if (w.size() == 2 && w[1] == "full")
                d.levels = 0;
            else if (w.size() != 2 || !TxNumber(w[1], &d.levels) || d.levels == 0)
                return TxFail(error, where + "mips takes \"full\" or a count of at least 1");
        }
        else if (w[0] == "cube")
        {
            if (w.size() != 2 || (w[1] != "yes" && w[1] != "no"))
                return TxFail(error, where + "cube takes yes or no");
            d.cube = w[1] == "yes";
        }
        else if (w[0] == "pattern")
        {
            bool ok = false;
            // Each branch tests the word count first, so the words it indexes exist. A line that
            // matches no branch leaves ok false and gets the message below.
            if (w.size() == 5 && w[1] == "gradient" && (w[2] == "vertical" || w[2] == "horizontal"))
            {
                d.vertical = w[2] == "vertical";
                ok = TxColour(w[3], &d.colours[0]) && TxColour(w[4], &d.colours[1]);
            }
            else if (w.size() == 5 && w[1] == "checker")
                ok = TxNumber(w[2], &d.cell) && d.cell > 0 && TxColour(w[3], &d.colours[0]) &&
                     TxColour(w[4], &d.colours[1]);
            else if (w.size() == 6 && w[1] == "noise")
                ok = TxNumber(w[2], &d.seed) && TxNumber(w[3], &d.cell) && d.cell > 0 &&
                     TxColour(w[4], &d.colours[0]) && TxColour(w[5], &d.colours[1]);
            else if (w.size() >= 7 && w.size() % 2 == 1 && w[1] == "stops" &&
                     (w[2] == "vertical" || w[2] == "horizontal"))
            {
                d.vertical = w[2] == "vertical";
                // An earlier stops line may have filled the lists, and appending to them would mix
                // the two.
                d.stopPositions.clear();
                d.stopColours.clear();
                ok = true;
                // Position and colour come in pairs after three leading words, so the count is odd
                // and two stops make the minimum of 3 + 2 x 2 = 7.
                for (size_t i = 3; ok && i < w.size(); i += 2)
                {
                    float at = 0.0f;
                    uint32_t colour = 0;
                    // Positions must rise strictly; equal ones would leave TxStopColour a segment
                    // of no length.
                    ok = TxFloat(w[i], &at) && at >= 0.0f && at <= 1.0f && TxColour(w[i + 1], &colour) &&
                         (d.stopPositions.empty() || at > d.stopPositions.back());
                    d.stopPositions.push_back(at);
                    d.stopColours.push_back(colour);
                }
            }
            else if (w.size() == 7 && w[1] == "blobs")
                ok = TxNumber(w[2], &d.cell) && d.cell > 0 && TxNumber(w[3], &d.seed) &&
                     TxFloat(w[4], &d.softness) && d.softness > 0.0f && TxColour(w[5], &d.colours[0]) &&
                     TxColour(w[6], &d.colours[1]);
            else if (w.size() == 6 && w[1] == "tilenoise")
                ok = TxNumber(w[2], &d.cell) && d.cell > 0 && TxNumber(w[3], &d.fineCell) && d.fineCell > 0 &&
                     TxColour(w[4], &d.colours[0]) && TxColour(w[5], &d.colours[1]);
            else if (w.size() == 5 && w[1] == "glow")
                ok = TxFloat(w[2], &d.softness) && d.softness > 0.0f && TxColour(w[3], &d.colours[0]) &&
                     TxColour(w[4], &d.colours[1]);
            else if (w.size() == 6 && w[1] == "disc")
                ok = TxNumber(w[2], &d.cell) && d.cell > 0 && TxFloat(w[3], &d.softness) && d.softness > 0.0f &&
                     TxColour(w[4], &d.colours[0]) && TxColour(w[5], &d.colours[1]);
            else if (w.size() == 6 && w[1] == "rings")
                ok = TxNumber(w[2], &d.cell) && d.cell >= 4 && TxFloat(w[3], &d.softness) && d.softness > 0.0f &&
                     d.softness < 1.0f && TxColour(w[4], &d.colours[0]) && TxColour(w[5], &d.colours[1]);
            else if (w.size() == 5 && w[1] == "digits")
                ok = TxNumber(w[2], &d.cell) && d.cell >= 4 && TxColour(w[3], &d.colours[0]) &&
                     TxColour(w[4], &d.colours[1]);
            else if (w.size() == 5 && w[1] == "arrow" &&
                     (w[2] == "left" || w[2] == "right" || w[2] == "up" || w[2] == "down"))
            {
                d.direction = w[2];
                ok = TxColour(w[3], &d.colours[0]) && TxColour(w[4], &d.colours[1]);
            }
            if (!ok)
                return TxFail(error, where +
                                         "pattern is \"gradient vertical|horizontal FROM TO\", \"checker CELL A B\", "
                                         "\"noise SEED CELL A B\", \"tilenoise COARSE FINE A B\", \"stops vertical|horizontal AT C AT C ...\" "
                                         "(two stops or more, rising in 0..1), \"blobs CELLS SEED SOFTNESS EDGE "
                                         "CENTRE\", \"glow SOFTNESS EDGE CENTRE\", \"arrow left|right|up|down BACKGROUND "
                                         "ARROW\", \"digits CELL BACKGROUND DIGIT\", \"disc BLADES SOFTNESS EDGE BLADE\" or \"rings CELL WIDTH BACKGROUND RING\" (cells of 4 "
                                         "pixels or more, the width a fraction of the radius below 1) with colours "
                                         "0xRRGGBBAA");
            // Set only once the arguments hold; the renderer chooses its function by this name.
            d.pattern = w[1];
        }
        else
            return TxFail(error, where + "unknown key \"" + w[0] + "\"");
    }
    if (d.width == 0 || d.pattern.empty())
        return TxFail(error, "a description needs a size and a pattern");
    if (d.cube && d.width != d.height)
        return TxFail(error, "a cube map needs square faces");
    // For blobs the cell value counts cells a side, not pixels: a width of 128 with 4 cells makes
    // cells 32 pixels wide. TxBlob blanks each cell's outer pixels, so a 4 x 4 cell is left with 2
    // x 2 usable ones.
    if (d.pattern == "blobs" && (d.width % d.cell != 0 || d.height % d.cell != 0 || d.width / d.cell < 4 ||
                                 d.height / d.cell < 4))
        return TxFail(error, "blobs need a size that splits into cells of at least 4 x 4 pixels");
    // Here the cell value is the ring cell's side in pixels; a size that does not divide would cut
    // the last rings off.
    if (d.pattern == "rings" && (d.width % d.cell != 0 || d.height % d.cell != 0))
        return TxFail(error, "rings need a size that splits into whole cells");
    if (d.pattern == "digits" && d.width < d.cell)
        return TxFail(error, "digits need a width of at least one cell");
    // The two conditions must agree: only txTool_RenderVolume draws tiling noise, and it draws
    // nothing else.
    if ((d.depth > 1) != (d.pattern == "tilenoise"))
        return TxFail(error, "tiling noise fills a volume and a volume takes tiling noise");
    // "mips full" is stored as 0 and is refused here too. Block formats are excluded because
    // txTool_BuildDds encodes all slices as one tall image, and 4 x 4 blocks could then span two
    // slices.
    if (d.depth > 1 && (d.cube || d.levels != 1 || pmDds_IsCompressed(d.format)))
        return TxFail(error, "a volume is one level of argb, xrgb or l8, not a cube");
    // A full chain, stored as 0, passes this test.
    if (d.levels > pmDds_FullChain(d.width, d.height))
        return TxFail(error, "more mip levels than the size has");
    *out = d;
    return true;
}

namespace
{
float TxValueNoise(uint32_t x, uint32_t y, uint32_t cell, uint32_t seed)
{
    // Hashed corners of cells, blended smoothly.
    const uint32_t cx = x / cell, cy = y / cell;
    const float fx = float(x % cell) / float(cell), fy = float(y % cell) / float(cell);
    // Each corner's value in 0 to 1 depends only on its lattice position and the seed, so
    // neighbouring cells agree on the corners they share and the noise has no jumps.
    auto corner = [&](uint32_t i, uint32_t j) { return float(TxHash(i, j, seed) & 0xFFFF) / 65535.0f; };
    // The curve is flat at both ends, which hides the cell borders. With cells of 8, x = 10 lies
    // in cell 1 at fx = 0.25, and sx = 0.0625 x 2.5 = 0.15625.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float top = corner(cx, cy) + (corner(cx + 1, cy) - corner(cx, cy)) * sx;
    const float bottom = corner(cx, cy + 1) + (corner(cx + 1, cy + 1) - corner(cx, cy + 1)) * sx;
    return top + (bottom - top) * sy;
}

// Value noise on a lattice of cells x cells x cells over the volume, wrapping at its edges.
float TxTilingNoise(const txDescription& d, uint32_t cells, uint32_t x, uint32_t y, uint32_t z)
{
    const uint32_t size[3] = {d.width, d.height, d.depth};
    const uint32_t at[3] = {x, y, z};
    uint32_t lattice[3];
    float s[3];
    for (int i = 0; i < 3; ++i)
    {
        // Converts the pixel to lattice units: in a width of 64 with 4 cells, x = 40 gives 40 / 16
        // = 2.5, so lattice point 2 and halfway to point 3.
        const float f = float(at[i]) / (float(size[i]) / float(cells));
        lattice[i] = uint32_t(f);
        const float t = f - float(lattice[i]);
        s[i] = t * t * (3.0f - 2.0f * t);
    }
    float result = 0.0f;
    for (uint32_t k = 0; k < 8; ++k)
    {
        // The bits of k choose the near or far corner along x, y and z. The eight weights sum to
        // 1, so the result stays within 0 to 1 apart from rounding.
        const float w = ((k & 1) ? s[0] : 1.0f - s[0]) * ((k & 2) ? s[1] : 1.0f - s[1]) * ((k & 4) ? s[2] : 1.0f - s[2]);
        // Taking the far corner modulo cells makes the last cell blend towards lattice point 0,
        // which is what lets opposite edges join. The z coordinate takes the hash's seed place, so
        // the description's seed has no influence here.
        const uint32_t h = TxHash((lattice[0] + (k & 1)) % cells, (lattice[1] + ((k >> 1) & 1)) % cells,
                                  (lattice[2] + ((k >> 2) & 1)) % cells);
        result += w * float(h & 0xFFFFu) / 65535.0f;
    }
    return result;
}

// Where a position falls between the stops, as the colour it takes.
void TxStopColour(const txDescription& d, float at, uint8_t* p)
{
    size_t i = 0;
    // Finds the stop at or before the position. With stops at 0, 0.25 and 1, a position of 0.5
    // ends at i = 1 and blends by (0.5 - 0.25) / 0.75, a third of the way to the last colour.
    while (i + 1 < d.stopPositions.size() && at > d.stopPositions[i + 1])
        ++i;
    // Past the last stop i and j are the same, t becomes 0 and the last colour holds; before the
    // first stop the clamp keeps the first colour.
    const size_t j = std::min(i + 1, d.stopPositions.size() - 1);
    const float from = d.stopPositions[i], to = d.stopPositions[j];
    const float t = to > from ? std::clamp((at - from) / (to - from), 0.0f, 1.0f) : 0.0f;
    // Red sits in the top byte of a colour word and alpha in the lowest, so shifts of 24, 16, 8
    // and 0 give the bytes in RGBA order.
    for (int c = 0; c < 4; ++c)
        p[c] = TxMix(d.stopColours[i], d.stopColours[j], 24 - 8 * c, t);
}

// How much of a page cell's blob covers a pixel: 1 at its centre, 0 at and past its rim.
float TxBlob(const txDescription& d, uint32_t x, uint32_t y)
{
    const uint32_t cellWidth = d.width / d.cell, cellHeight = d.height / d.cell;
    const uint32_t column = x / cellWidth, row = y / cellHeight;
    const uint32_t inX = x % cellWidth, inY = y % cellHeight;
    // Keeps neighbouring blobs apart. At its limits a blob reaches 0.1 + 0.75 x 1.15 = 0.9625 of
    // the half cell, while in a 4-pixel cell the rim's pixel centres lie at 0.75, so the radius
    // alone would not leave them empty.
    if (inX == 0 || inY == 0 || inX == cellWidth - 1 || inY == cellHeight - 1)
        return 0.0f;
    // One hash a cell supplies three separate bytes: two for the offset and one for the radius.
    // Every pixel of the cell recomputes the same hash and so sees the same blob.
    const uint32_t h = TxHash(column, row, d.seed);
    // The centre moves by up to a tenth of the cell, the radius is 0.6 to 0.75 of the half cell.
    const float jitterX = (float(h & 0xFF) / 255.0f - 0.5f) * 0.2f;
    const float jitterY = (float((h >> 8) & 0xFF) / 255.0f - 0.5f) * 0.2f;
    const float radius = 0.6f + 0.15f * float((h >> 16) & 0xFF) / 255.0f;
    const float u = (float(inX) + 0.5f) / float(cellWidth) * 2.0f - 1.0f - jitterX;
    const float v = (float(inY) + 0.5f) / float(cellHeight) * 2.0f - 1.0f - jitterY;
    const uint32_t grain = std::max(1u, std::min(cellWidth, cellHeight) / 4);
    // Varies the radius by 0.85 to 1.15 from pixel to pixel for an uneven outline. It samples
    // image coordinates, not cell ones, so the outline differs between cells, and the changed seed
    // keeps it independent of the cell's own hash.
    const float ruffle = 0.85f + 0.3f * TxValueNoise(x, y, grain, d.seed ^ 0x5A5Au);
    const float r = std::sqrt(u * u + v * v) / (radius * ruffle);
    // The rim test must come before the power, since a negative base with a fractional exponent
    // gives NaN. With softness 2, halfway to the rim gives 0.5 x 0.5 = 0.25.
    return r >= 1.0f ? 0.0f : std::pow(1.0f - r, d.softness);
}

// One glow over the whole image: 1 at its centre, falling to 0 at the inscribed circle and past it.
float TxGlow(const txDescription& d, uint32_t x, uint32_t y)
{
    // The half pixel samples pixel centres and keeps the glow symmetric: a width of 4 gives -0.75,
    // -0.25, 0.25 and 0.75. Both axes are scaled separately, so an image that is not square gets
    // an ellipse.
    const float u = (float(x) + 0.5f) / float(d.width) * 2.0f - 1.0f;
    const float v = (float(y) + 0.5f) / float(d.height) * 2.0f - 1.0f;
    const float r = std::sqrt(u * u + v * v);
    return r >= 1.0f ? 0.0f : std::pow(1.0f - r, d.softness);
}

// A spinning propeller seen face on: each blade's blur is strongest along the blade and fades
// between blades ((0.5 + 0.5 cos(blades x angle))^softness), thinner towards the hub and nothing
// outside the inscribed circle.
float TxDisc(const txDescription& d, uint32_t x, uint32_t y)
{
    const float u = (float(x) + 0.5f) / float(d.width) * 2.0f - 1.0f;
    const float v = (float(y) + 0.5f) / float(d.height) * 2.0f - 1.0f;
    const float r = std::sqrt(u * u + v * v);
    // A small hole is left at the hub, where the angle changes too quickly from pixel to pixel to
    // show blades.
    if (r >= 1.0f || r < 0.08f)
        return 0.0f;
    // The cell value is the number of blades. Because it is whole, the cosine meets itself where
    // atan2 jumps from pi to -pi, and no seam shows. A higher softness narrows the blades.
    const float blur = std::pow(0.5f + 0.5f * std::cos(float(d.cell) * std::atan2(v, u)), d.softness);
    return blur * (0.35f + 0.65f * r);
}

// A ring in every cell: its outer edge on the cell's inscribed circle, softness the band's width
// as a fraction of the radius; a pixel's coverage is the band's overlap with its width (anti-aliased).
float TxRing(const txDescription& d, uint32_t x, uint32_t y)
{
    const float half = float(d.cell) * 0.5f;
    const float u = float(x % d.cell) + 0.5f - half, v = float(y % d.cell) + 0.5f - half;
    const float r = std::sqrt(u * u + v * v);
    // The outer edge stays half a pixel inside the cell so that its soft edge fits. A cell of 16
    // with a width of 0.25 has half = 8, outer = 7.5 and inner = 7.5 - 2 = 5.5.
    const float outer = half - 0.5f, inner = outer - d.softness * half;
    // Each edge fades over one pixel: for those radii, r = 7.5 gives in = 1 and out = 0.5, so the
    // pixel is half covered. The smaller of the two is the coverage.
    const float in = std::clamp(r - inner + 0.5f, 0.0f, 1.0f), out = std::clamp(outer - r + 0.5f, 0.0f, 1.0f);
    return std::min(in, out);
}

// 1 inside the arrow's triangle, else 0 (pixel centres).
float TxArrow(const txDescription& d, uint32_t x, uint32_t y)
{
    const float u = (float(x) + 0.5f) / float(d.width);
    const float v = (float(y) + 0.5f) / float(d.height);
    // Along the arrow from its base (0) to its tip (1), and across it from its middle.
    float along = u, across = v;
    // "right" needs no case, as the starting values already run from left to right. The other
    // directions flip or swap the axes, so one triangle test serves all four.
    if (d.direction == "left")
        along = 1.0f - u;
    else if (d.direction == "down")
        along = v, across = u;
    else if (d.direction == "up")
        along = 1.0f - v, across = u;
    const float base = 0.15f, tip = 0.85f, halfWidth = 0.35f;
    if (along < base || along > tip)
        return 0.0f;
    // The allowed distance from the middle line shrinks evenly from 0.35 at the base to 0 at the
    // tip; halfway, at along = 0.5, it is 0.35 x 0.35 / 0.7 = 0.175.
    return std::fabs(across - 0.5f) <= halfWidth * (tip - along) / (tip - base) ? 1.0f : 0.0f;
}

// Whether a point of a digit cell (u, v in 0..1, v down) lies on the glyph: cells 0 to 9 hold
// seven-segment digits, cell 10 the unlimited mark (two joined loops), later cells nothing.
bool TxOnGlyph(uint32_t glyph, float u, float v)
{
    if (glyph == 10)
    {
        const float dy = (v - 0.5f) / 0.2f;
        // The loops have an outer radius of 0.2 and centres 0.36 apart, so they overlap by 0.04
        // and read as one joined mark.
        for (const float centre : {0.32f, 0.68f})
        {
            const float dx = (u - centre) / 0.2f;
            const float r = std::sqrt(dx * dx + dy * dy);
            if (r <= 1.0f && r >= 0.45f)
                return true;
        }
        return false;
    }
    // Also guards the table below, which has ten entries.
    if (glyph > 9)
        return false;
    // Segments a (top), b (top right), c (bottom right), d (bottom), e (bottom left), f (top left)
    // and g (middle) in bits 0 to 6.
    static const uint8_t kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    const uint8_t lit = kSegments[glyph];
    const float left = 0.22f, right = 0.78f, top = 0.1f, bottom = 0.9f, middle = 0.5f, stroke = 0.15f;
    const bool inX = u >= left && u <= right, inY = v >= top && v <= bottom;
    if (!inX || !inY)
        return false;
    const bool atLeft = u <= left + stroke, atRight = u >= right - stroke;
    // The halves overlap by the stroke's thickness, from 0.425 to 0.575, so the upper and lower
    // side segments meet without a gap when both are lit.
    const bool upper = v <= middle + stroke * 0.5f, lower = v >= middle - stroke * 0.5f;
    return ((lit & 0x01) && v <= top + stroke) || ((lit & 0x08) && v >= bottom - stroke) ||
           ((lit & 0x40) && std::fabs(v - middle) <= stroke * 0.5f) || ((lit & 0x02) && atRight && upper) ||
           ((lit & 0x04) && atRight && lower) || ((lit & 0x10) && atLeft && lower) ||
           ((lit & 0x20) && atLeft && upper);
}

// The share of a pixel the glyph of its cell covers (4 x 4 samples).
float TxDigit(const txDescription& d, uint32_t x, uint32_t y)
{
    // Glyphs are laid out along x only, and each fills the full image height. Cells after the
    // eleventh find no glyph and stay background.
    const uint32_t glyph = x / d.cell;
    int covered = 0;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
        {
            // Samples sit at 1/8, 3/8, 5/8 and 7/8 of the pixel, so they never fall on its border.
            // The 16 yes-or-no results give edges 17 possible levels.
            const float u = (float(x % d.cell) + (float(i) + 0.5f) / 4.0f) / float(d.cell);
            const float v = (float(y) + (float(j) + 0.5f) / 4.0f) / float(d.height);
            covered += TxOnGlyph(glyph, u, v) ? 1 : 0;
        }
    return float(covered) / 16.0f;
}
}  // namespace

// Returns rows from the top down, four bytes a pixel in RGBA order. "tilenoise" has no case here;
// volumes go through txTool_RenderVolume.
std::vector<uint8_t> txTool_Render(const txDescription& d, uint32_t face)
{
    std::vector<uint8_t> rgba(size_t(d.width) * d.height * 4);
    for (uint32_t y = 0; y < d.height; ++y)
        for (uint32_t x = 0; x < d.width; ++x)
        {
            float t = 0.0f;
            if (d.pattern == "gradient")
            {
                const uint32_t along = d.vertical ? y : x, length = d.vertical ? d.height : d.width;
                // Dividing by length - 1 lets the last row or column take the second colour
                // exactly. An image one pixel long would divide by zero, so it takes the first
                // colour.
                t = length > 1 ? float(along) / float(length - 1) : 0.0f;
            }
            else if (d.pattern == "checker")
                t = ((x / d.cell) + (y / d.cell)) % 2 == 0 ? 0.0f : 1.0f;
            else if (d.pattern == "blobs")
                t = TxBlob(d, x, y);
            else if (d.pattern == "noise")
                t = TxValueNoise(x, y, d.cell, d.seed);
            else if (d.pattern == "glow")
                t = TxGlow(d, x, y);
            else if (d.pattern == "arrow")
                t = TxArrow(d, x, y);
            else if (d.pattern == "disc")
                t = TxDisc(d, x, y);
            else if (d.pattern == "rings")
                t = TxRing(d, x, y);
            else if (d.pattern == "digits")
                t = TxDigit(d, x, y);
            uint8_t* p = &rgba[(size_t(y) * d.width + x) * 4];
            if (d.pattern == "stops")
            {
                const uint32_t along = d.vertical ? y : x, length = d.vertical ? d.height : d.width;
                TxStopColour(d, length > 1 ? float(along) / float(length - 1) : 0.0f, p);
            }
            else
                for (int c = 0; c < 4; ++c)
                    p[c] = TxMix(d.colours[0], d.colours[1], 24 - 8 * c, t);
            // Tints faces 1 to 5 of a cube so they can be told apart. Faces 1 and 2 halve one
            // channel and add 63, faces 3 to 5 add 127: on face 4 a green of 200 becomes 100 + 127
            // = 227. The largest result is 254, so the byte never overflows.
            if (face != 0)
                p[face % 3] = uint8_t(p[face % 3] / 2 + 64 * (face / 3 + 1) - 1);
        }
    return rgba;
}

// Writes slice after slice, each as rows from the top, so the pixels can be encoded as one image
// of height x depth rows.
std::vector<uint8_t> txTool_RenderVolume(const txDescription& d)
{
    std::vector<uint8_t> rgba(size_t(d.width) * d.height * d.depth * 4);
    uint8_t* p = rgba.data();
    for (uint32_t z = 0; z < d.depth; ++z)
        for (uint32_t y = 0; y < d.height; ++y)
            for (uint32_t x = 0; x < d.width; ++x, p += 4)
            {
                // The coarse and fine weights sum to 1; the clamp only catches rounding, which
                // could otherwise push TxMix outside a byte.
                const float t = std::clamp(0.65f * TxTilingNoise(d, d.cell, x, y, z) +
                                               0.35f * TxTilingNoise(d, d.fineCell, x, y, z),
                                           0.0f, 1.0f);
                for (int c = 0; c < 4; ++c)
                    p[c] = TxMix(d.colours[0], d.colours[1], 24 - 8 * c, t);
            }
    return rgba;
}

namespace
{
// Appends one level in the file's format.
void TxEncode(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height, uint32_t format,
              std::vector<uint8_t>* out)
{
    if (pmDds_IsCompressed(format))
    {
        for (uint32_t by = 0; by < height; by += 4)
            for (uint32_t bx = 0; bx < width; bx += 4)
            {
                uint8_t block[64];
                for (uint32_t k = 0; k < 16; ++k)
                {
                    // Levels whose sides are not multiples of 4 repeat their last column and row
                    // to fill the block: with a width of 6, the second block reads columns 4, 5,
                    // 5, 5.
                    const uint32_t x = std::min(width - 1, bx + (k & 3)), y = std::min(height - 1, by + (k >> 2));
                    std::copy_n(&rgba[(size_t(y) * width + x) * 4], 4, &block[k * 4]);
                }
                uint8_t encoded[16] = {};
                if (format == pmD3DFormat_DXT3)
                {
                    // DXT3 stores alpha as 4 bits a pixel, the first pixel of each pair in the low
                    // half of the byte: alphas 255 and 128 pack to 0x0F | 0x80 = 0x8F.
                    for (uint32_t k = 0; k < 16; k += 2)
                        encoded[k / 2] = uint8_t((block[k * 4 + 3] >> 4) | (block[k * 4 + 7] & 0xF0));
                    // The colour block follows the 8 alpha bytes and is compressed without alpha,
                    // which has just been stored.
                    stb_compress_dxt_block(encoded + 8, block, 0, STB_DXT_HIGHQUAL);
                }
                else
                    stb_compress_dxt_block(encoded, block, format == pmD3DFormat_DXT5 ? 1 : 0, STB_DXT_HIGHQUAL);
                // A DXT1 block takes 8 bytes; the other two formats take 16, with alpha in the
                // first half.
                out->insert(out->end(), encoded, encoded + (format == pmD3DFormat_DXT1 ? 8 : 16));
            }
        return;
    }
    for (size_t i = 0; i < rgba.size(); i += 4)
    {
        // The integer weights for red, green and blue sum to 256 and the 128 rounds, so white
        // stays at exactly 255.
        if (format == pmD3DFormat_L8)
            out->push_back(uint8_t((rgba[i] * 77 + rgba[i + 1] * 150 + rgba[i + 2] * 29 + 128) >> 8));
        else
        {
            // These formats are 32-bit little-endian words with blue in the lowest byte, so the
            // order in the file is B, G, R, A. xrgb ignores the source alpha and fills that byte
            // with 0xFF.
            out->push_back(rgba[i + 2]);
            out->push_back(rgba[i + 1]);
            out->push_back(rgba[i]);
            out->push_back(format == pmD3DFormat_X8R8G8B8 ? 0xFF : rgba[i + 3]);
        }
    }
}
}  // namespace

// Takes the faces by value because each one is overwritten by its smaller levels as they are made.
// The data holds every level of the first face, then every level of the next.
bool txTool_EncodeDds(std::vector<std::vector<uint8_t>> faces, uint32_t width, uint32_t height, uint32_t format,
                      uint32_t levels, bool cube, std::vector<uint8_t>* file, std::string* error)
{
    if (levels == 0)
        levels = pmDds_FullChain(width, height);
    std::vector<uint8_t> data;
    for (std::vector<uint8_t>& rgba : faces)
    {
        // TxEncode and the halving index by width and height alone, so a short face has to be
        // refused before them.
        if (rgba.size() != size_t(width) * height * 4)
            return TxFail(error, "a face is not width x height RGBA pixels");
        for (uint32_t level = 0; level < levels; ++level)
        {
            const uint32_t w = pmDds_MipSize(width, level), h = pmDds_MipSize(height, level);
            // Each level comes from the one before, so the source size is that of level - 1. This
            // has to run before the encode, which expects pixels of the current size.
            if (level > 0)
                rgba = pmImage_HalveRGBA(rgba, pmDds_MipSize(width, level - 1), pmDds_MipSize(height, level - 1));
            TxEncode(rgba, w, h, format, &data);
        }
    }
    // The image description only points into data, which must stay alive and unchanged until the
    // write below.
    const pmDdsImage image = {format, width, height, 1, levels, uint32_t(faces.size()), cube, false, data.data(),
                              data.size()};
    if (!pmDds_Write(image, file))
        return TxFail(error, "the image cannot be written as DDS");
    return true;
}

bool txTool_BuildDds(const txDescription& d, std::vector<uint8_t>* file, std::string* error)
{
    if (d.depth > 1)
    {
        std::vector<uint8_t> data;
        // All slices are encoded in one call as a single tall image, which works because the
        // parser allows volumes only in formats without blocks.
        TxEncode(txTool_RenderVolume(d), d.width, d.height * d.depth, d.format, &data);
        const pmDdsImage image = {d.format, d.width, d.height, d.depth, 1, 1, false, true, data.data(), data.size()};
        if (!pmDds_Write(image, file))
            return TxFail(error, "the volume cannot be written as DDS");
        return true;
    }
    std::vector<std::vector<uint8_t>> faces;
    for (uint32_t face = 0; face < (d.cube ? 6u : 1u); ++face)
        faces.push_back(txTool_Render(d, face));
    return txTool_EncodeDds(std::move(faces), d.width, d.height, d.format, d.levels, d.cube, file, error);
}

// Writes a single flat image: the description's format, mip levels and cube setting have no effect
// on it.
bool txTool_BuildPng(const txDescription& d, std::vector<uint8_t>* file, std::string* error)
{
    if (d.depth > 1)
        return TxFail(error, "a volume has no PNG form");
    const std::vector<uint8_t> rgba = txTool_Render(d, 0);
    // The encoder's callback appends to this vector, so anything left in it would end up in front
    // of the PNG data.
    file->clear();
    const int ok = stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<uint8_t>*>(context);
            out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        file, int(d.width), int(d.height), 4, rgba.data(), int(d.width * 4));
    if (ok == 0)
        return TxFail(error, "the PNG encoder failed");
    return true;
}

int txTool_Main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "build" && argc == 4)
    {
        std::ifstream in(argv[2], std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        txDescription d;
        std::string error;
        // An empty file still counts as read, as the failed copy marks the text stream and not the
        // input; the parser then reports the missing size and pattern.
        if (!in || !txTool_Parse(text.str(), &d, &error))
        {
            std::fprintf(stderr, "twtex: %s: %s\n", argv[2], in ? error.c_str() : "cannot be read");
            return 1;
        }
        const std::string output = argv[3];
        // The output's name picks the encoder, and any name that does not end in ".png" gets a
        // DDS.
        const bool png = output.size() > 4 && output.compare(output.size() - 4, 4, ".png") == 0;
        std::vector<uint8_t> file;
        if (!(png ? txTool_BuildPng(d, &file, &error) : txTool_BuildDds(d, &file, &error)))
        {
            std::fprintf(stderr, "twtex: %s: %s\n", argv[2], error.c_str());
            return 1;
        }
        // Refuses before writing when the output would replace its own description.
        if (tlRefuseOutputsThatAreInputs("twtex", {output}, {argv[2]}))
            return 2;
        // Written whole or not at all: a failure leaves the old texture.
        if (!tlWriteFile(output, file, error))
        {
            std::fprintf(stderr, "twtex: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (command == "info" && argc == 3)
    {
        std::ifstream in(argv[2], std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        pmDdsImage image;
        const char* reason = nullptr;
        if (!pmDds_Parse(bytes.data(), bytes.size(), &image, &reason))
        {
            std::fprintf(stderr, "twtex: %s: %s\n", argv[2], reason);
            return 1;
        }
        std::printf("%ux%u levels %u faces %u format 0x%X data %zu bytes\n", image.width, image.height, image.levels,
                    image.faces, image.format, image.dataSize);
        return 0;
    }
    std::fprintf(stderr, "usage: twtex build <source.txt> <output.dds|output.png>\n       twtex info <file.dds>\n");
    return 2;
}
