/*
 * Turns glyph metrics, in a binary or a text form, into a pmFont and keeps a registry of shared
 * fonts by name. pmFont_LoadFile unpacks a container holding a texture image and metrics,
 * pmFont_LoadText takes text alone, and both feed pmFont_Load through a reader object that hides
 * the format. pmFont_Load leaves code arrays in ascending order, since lookups are binary
 * searches, and FontApplyDefaults must run after it to give the font its first reference, name and
 * cached space and period data. The registry holds plain references, and apart from the started
 * query its functions do nothing useful until pmFont_StartupManagedFonts has run.
 */
#include "PM_Font.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "FileIO/FI_FileSystem.h"
#include "Memory/MEM_PoolTable.h"
#include "PM_Texture.h"
#include "SF_Archive.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

namespace
{
// Returned by ReadFloat when no value could be read. FontApplyDefaults also uses it for the two
// large values of the default text region.
constexpr float kFontNoFloat = 3.4028235e38f;
constexpr int32_t kFontNoInt = 0x7FFFFFFF;
// Exclusive limit: a stored length of 1023 is accepted, 1024 is refused.
constexpr uint32_t kFontMaxBinaryString = 1024;
// Four bytes of character code plus seven 4-byte floats, as ReadGlyph reads them.
constexpr uint32_t kFontBinaryGlyphSize = 32;

// Character codes of the seven accent marks, in accent order.
constexpr uint32_t kFontAccentCodes[pmFont_AccentCount] = {128, 129, 130, 131, 180, 133, 138};

// pmFont_FindGlyph hides these codes unless its caller passes a nonzero allowControlCodes, even
// when the font has glyphs for them.
constexpr uint32_t kFontControlCodes[] = {170, 183, 124, 167, 222, 162, 164, 248, 136, 172, 134, 245, 166, 135, 165};

// FontApplyDefaults copies as many bytes as the font's own colour array holds, so this table must
// not be the smaller of the two.
constexpr uint32_t kFontDefaultColours[pmFont_ColourCount] = {
    0xFFFFFFFF, 0x000000FF, 0xFF3F3FFF, 0xFF0000FF, 0x5F0000FF, 0xFF8000FF, 0xA07000FF, 0xFFFF00FF,
    0x3FFF3FFF, 0x00FF00FF, 0x005F00FF, 0x00FFFFFF, 0x3F3FFFFF, 0x0000FFFF, 0x00005FFF, 0xFF00FFFF,
};

// One accented letter that can be built from a plain one. The accent is an index into
// kFontAccentCodes, not a character code, and x and y go unchanged into the font's
// pmFontComposition.
struct FontCompositionEntry
{
    uint16_t code;
    char base;
    int32_t accent;
    float x, y;
};

#define FONT_CAP(code, base, accent) {code, base, accent, 4.0f, -28.0f}
#define FONT_CAP_I(code, accent) {code, 'I', accent, 0.0f, -28.0f}
#define FONT_SMALL(code, base, accent) {code, base, accent, 0.0f, -22.0f}
// Example: code 193 is 'A' with accent 1, the mark read under code 129, at offset (4, -28). Rows
// are not in code order (138 follows 214), so pmFont_Load sorts what it takes from here.
constexpr FontCompositionEntry kFontCompositionTable[] = {
    FONT_CAP(192, 'A', 0), FONT_CAP(193, 'A', 1), FONT_CAP(194, 'A', 2), FONT_CAP(195, 'A', 3),
    FONT_CAP(196, 'A', 4), FONT_CAP(197, 'A', 5),
    FONT_CAP(200, 'E', 0), FONT_CAP(201, 'E', 1), FONT_CAP(202, 'E', 2), FONT_CAP(203, 'E', 4),
    FONT_CAP_I(204, 0), FONT_CAP_I(205, 1), FONT_CAP_I(206, 2), FONT_CAP_I(207, 4),
    FONT_CAP(209, 'N', 3),
    FONT_CAP(210, 'O', 0), FONT_CAP(211, 'O', 1), FONT_CAP(212, 'O', 2), FONT_CAP(213, 'O', 3),
    FONT_CAP(214, 'O', 4),
    FONT_CAP(138, 'S', 6),
    FONT_CAP(217, 'U', 0), FONT_CAP(218, 'U', 1), FONT_CAP(219, 'U', 2), FONT_CAP(220, 'U', 4),
    FONT_CAP(221, 'Y', 1),
    FONT_SMALL(224, 'a', 0), FONT_SMALL(225, 'a', 1), FONT_SMALL(226, 'a', 2), FONT_SMALL(227, 'a', 3),
    FONT_SMALL(228, 'a', 4), FONT_SMALL(229, 'a', 5),
    FONT_SMALL(232, 'e', 0), FONT_SMALL(233, 'e', 1), FONT_SMALL(234, 'e', 2), FONT_SMALL(235, 'e', 4),
    FONT_SMALL(236, 'i', 0), FONT_SMALL(237, 'i', 1), FONT_SMALL(238, 'i', 2), FONT_SMALL(239, 'i', 4),
    FONT_SMALL(241, 'n', 3),
    FONT_SMALL(242, 'o', 0), FONT_SMALL(243, 'o', 1), FONT_SMALL(244, 'o', 2), FONT_SMALL(245, 'o', 3),
    FONT_SMALL(246, 'o', 4),
    FONT_SMALL(154, 's', 6),
    FONT_SMALL(249, 'u', 0), FONT_SMALL(250, 'u', 1), FONT_SMALL(251, 'u', 2), FONT_SMALL(252, 'u', 4),
    FONT_SMALL(253, 'y', 1),
    FONT_SMALL(255, 'y', 4),
};
#undef FONT_CAP
#undef FONT_CAP_I
#undef FONT_SMALL
static_assert(sizeof(kFontCompositionTable) / sizeof(kFontCompositionTable[0]) == 53);

// Binary metrics read straight from an open font file; every read is bounded by the file's
// end, and a value past it marks the reader failed.
class FontBinaryReader final : public pmFontMetricsReader
{
public:
    // The reader starts at the file's current position and does not close the file. The end is an
    // absolute file offset, and the name is kept as a pointer, so it must outlive the reader.
    FontBinaryReader(fiHandle* file, const char* name, uint64_t end) : m_file(file), m_name(name), m_end(end) {}

    const char* ReadString(uint32_t* length) override
    {
        // A string is a 4-byte length followed by that many bytes. The buffer is reused, so a
        // returned pointer holds only until the next ReadString.
        m_string.clear();
        uint32_t size = 0;
        // The length is checked against both the limit and the rest of the file before the buffer
        // grows, so a corrupt length causes no large allocation.
        if (!ReadRaw(&size, 4) || size >= kFontMaxBinaryString || !Fits(size))
            return Fail(length);
        m_string.resize(size);
        if (size != 0 && !ReadRaw(m_string.data(), size))
            return Fail(length);
        *length = size;
        return m_string.c_str();
    }
    float ReadFloat() override
    {
        float value = 0.0f;
        return ReadRaw(&value, 4) ? value : kFontNoFloat;
    }
    int32_t ReadInt32() override
    {
        int32_t value = 0;
        return ReadRaw(&value, 4) ? value : kFontNoInt;
    }
    // The first call also reads the glyph count, and later calls count it down. Zero means either
    // the end of the list or a failure, so the caller has to ask Failed() once it stops.
    uint32_t ReadGlyph(pmFontGlyph* glyph) override
    {
        if (m_remaining < 0)
        {
            const int32_t count = ReadInt32();
            // The product is taken in 64 bits so that a huge count cannot wrap and pass. A count
            // of 3 needs 96 bytes before the end.
            if (m_failed || count < 0 || !Fits(uint64_t(uint32_t(count)) * kFontBinaryGlyphSize))
            {
                // Set by hand because a negative or oversized count was itself read without error.
                m_failed = true;
                return 0;
            }
            m_remaining = count;
        }
        if (m_remaining == 0)
            return 0;
        --m_remaining;
        uint32_t code = 0;
        // In the file the advance is the fifth float, ahead of the two offsets, while pmFontGlyph
        // has it after them; hence the order 5, 6, 4 below.
        float values[7];
        if (!ReadRaw(&code, 4) || !ReadRaw(values, sizeof(values)))
            return 0;
        *glyph = pmFontGlyph{values[0], values[1], values[2], values[3], values[5], values[6], values[4], 0, nullptr};
        return code;
    }
    const char* Name() const override { return m_name; }
    bool Failed() const override { return m_failed; }

private:
    // A read that stops exactly at the end still fits.
    bool Fits(uint64_t bytes) const { return uint64_t(fiTell(m_file)) + bytes <= m_end; }
    bool ReadRaw(void* out, uint32_t bytes)
    {
        // Failure is sticky: after one bad read the later ones are refused too, so a caller can
        // read several values and check once.
        if (m_failed || !Fits(bytes) || fiRead(m_file, out, bytes) != bytes)
        {
            m_failed = true;
            return false;
        }
        return true;
    }
    // Gives back an empty string rather than null, so pmFont_Load can compare or copy the result
    // without a null check.
    const char* Fail(uint32_t* length)
    {
        m_failed = true;
        m_string.clear();
        *length = 0;
        return m_string.c_str();
    }

    fiHandle* m_file;
    const char* m_name;
    uint64_t m_end;
    std::string m_string;
    // -1 means the glyph count has not been read yet; 0 means the list is used up.
    int64_t m_remaining = -1;
    bool m_failed = false;
};

// A zero byte counts as a blank, so zero padding in a text buffer is skipped instead of becoming
// part of a token.
bool FontIsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '\0';
}

// Parses a whole token as a decimal number.
bool FontParseNumber(const std::string& token, double* value)
{
    if (token.empty())
        return false;
    char* end = nullptr;
    *value = std::strtod(token.c_str(), &end);
    // The number must use up the whole token, so "12px" fails, as do infinities and NaN. The
    // output is written even on failure; only the return value tells whether it counts.
    return end == token.c_str() + token.size() && std::isfinite(*value);
}

// Whitespace-separated tokens over a private copy of the text; '#' comments run to the end
// of their line.
class FontTextReader final : public pmFontMetricsReader
{
public:
    FontTextReader(const char* text, size_t length, const char* name) : m_text(text, length), m_name(name) {}

    const char* ReadString(uint32_t* length) override
    {
        // Kept in a member so the returned pointer lasts until the next ReadString. The numeric
        // reads use temporaries and leave it alone.
        m_token = NextToken();
        *length = uint32_t(m_token.size());
        return m_token.c_str();
    }
    float ReadFloat() override
    {
        double value = 0.0;
        // The range is tested while the value is still a double, because converting one beyond the
        // float range is undefined.
        if (!FontParseNumber(NextToken(), &value) || std::fabs(value) > double(FLT_MAX))
            return kFontNoFloat;
        return float(value);
    }
    int32_t ReadInt32() override
    {
        double value = 0.0;
        // The upper bound leaves out 2147483647 itself, so a parsed number cannot be mistaken for
        // kFontNoInt. Fractions are cut toward zero: 7.9 gives 7.
        if (!FontParseNumber(NextToken(), &value) || value < -2147483648.0 || value >= 2147483647.0)
            return kFontNoInt;
        return int32_t(value);
    }
    // Reads one glyph per line: code, u0, v0, u1, v1, then optionally advance, x and y. The first
    // line that does not fit ends the list for good, and the glyphs read before it stand.
    uint32_t ReadGlyph(pmFontGlyph* glyph) override
    {
        if (m_ended)
            return 0;
        // Also passes line ends and comment lines, so the line taken below starts at its first
        // token.
        SkipBlanks();
        // The glyph's line runs to its end or to a comment.
        size_t end = m_position;
        while (end < m_text.size() && m_text[end] != '\n' && m_text[end] != '#')
            ++end;
        const std::string line = m_text.substr(m_position, end - m_position);
        m_position = end;
        double numbers[8];
        int count = 0;
        size_t at = 0;
        // Stops at the eighth number or at the first token that is not one; the rest of the line
        // is ignored.
        while (count < 8)
        {
            while (at < line.size() && FontIsSpace(line[at]))
                ++at;
            size_t tokenEnd = at;
            while (tokenEnd < line.size() && !FontIsSpace(line[tokenEnd]))
                ++tokenEnd;
            if (tokenEnd == at || !FontParseNumber(line.substr(at, tokenEnd - at), &numbers[count]))
                break;
            ++count;
            at = tokenEnd;
        }
        // The code and four coordinates are required. The lower bound of 1 keeps a real glyph from
        // returning 0, which means the end, and the upper one keeps codes within 16 bits.
        if (count < 5 || numbers[0] < 1.0 || numbers[0] > 65535.0)
        {
            m_ended = true;
            return 0;
        }
        // Only the texture coordinates are cut to whole texels; advance and offsets keep their
        // fractions.
        for (int i = 1; i < 5; ++i)
            numbers[i] = std::trunc(numbers[i]);
        const float u0 = float(numbers[1]), v0 = float(numbers[2]), u1 = float(numbers[3]), v1 = float(numbers[4]);
        // Without an advance the glyph's width serves: the line "65 10 20 26 44" gives code 65,
        // advance 16 and offsets 0.
        const float advance = count > 5 ? float(numbers[5]) : u1 - u0;
        const float x = count > 6 ? float(numbers[6]) : 0.0f;
        const float y = count > 7 ? float(numbers[7]) : 0.0f;
        *glyph = pmFontGlyph{u0, v0, u1, v1, x, y, advance, 0, nullptr};
        return uint32_t(numbers[0]);
    }
    const char* Name() const override { return m_name; }

private:
    void SkipBlanks()
    {
        while (m_position < m_text.size())
        {
            const char c = m_text[m_position];
            if (c == '#')
            {
                // Stops on the line end, which the next pass skips as a blank.
                while (m_position < m_text.size() && m_text[m_position] != '\n')
                    ++m_position;
            }
            else if (FontIsSpace(c))
                ++m_position;
            else
                break;
        }
    }
    std::string NextToken()
    {
        SkipBlanks();
        const size_t start = m_position;
        // A '#' ends a token even without a space before it, so "12#x" gives "12". At the end of
        // the text the token is empty, which FontParseNumber rejects.
        while (m_position < m_text.size() && !FontIsSpace(m_text[m_position]) && m_text[m_position] != '#')
            ++m_position;
        return m_text.substr(start, m_position - start);
    }

    std::string m_text;
    const char* m_name;
    std::string m_token;
    size_t m_position = 0;
    bool m_ended = false;
};

// Keeps a code together with its glyph while pmFont_Load sorts; the two are split into parallel
// arrays afterwards.
struct FontEntry
{
    uint32_t code;
    pmFontGlyph glyph;
};

// Frees the font itself as well as its arrays, and drops its texture reference. It also serves
// half-built fonts: pmFont_Load zero-initialises the structure, and deleting null pointers does
// nothing.
void FontFreeArrays(pmFont* font)
{
    // Each glyph owns its kerning array, so these go before the glyph array that points to them.
    if (font->glyphs != nullptr)
        for (uint32_t i = 0; i < font->glyphCount; ++i)
            delete[] font->glyphs[i].kerning;
    delete[] font->glyphCodes;
    delete[] font->glyphs;
    delete[] font->compositionCodes;
    delete[] font->compositions;
    delete[] font->accents;
    if (font->texture != nullptr)
        pmTexture_Destroy(font->texture);
    delete font;
}

// Needs the glyph arrays from pmFont_Load for the lookups below. The reference count of 1 set here
// is the one the first pmFont_Destroy gives back.
void FontApplyDefaults(pmFont* font, const char* name)
{
    crCStr_Copy(font->name, name != nullptr ? name : "", sizeof(font->name));
    font->referenceCount = 1;
    font->settings = pmFontSettings{1.0f, 1.0f, 1.0f, 1.0f, 4.0f, 0.0f, 95};
    font->region = pmTextRegion{0.0f, 0.0f, kFontNoFloat, kFontNoFloat, 0, 0};
    std::memcpy(font->colours, kFontDefaultColours, sizeof(font->colours));
    // The index is -1 when the font has no space glyph, and the width then falls back to 8.
    font->spaceGlyph = pmFont_FindGlyph(font, ' ', 0);
    font->spaceWidth = font->spaceGlyph >= 0 ? font->glyphs[font->spaceGlyph].advance : 8.0f;
    font->periodGlyph = pmFont_FindGlyph(font, '.', 0);
    // An ellipsis is measured as three periods: an advance of 5 gives 15. Without a period glyph
    // it is 0.
    font->ellipsisWidth = font->periodGlyph >= 0 ? 3.0f * font->glyphs[font->periodGlyph].advance : 0.0f;
}

// The text between two tags (npos when either is missing).
bool FontFindSection(const std::string& text, const char* open, const char* close, std::string* body)
{
    const size_t start = text.find(open);
    if (start == std::string::npos)
        return false;
    const size_t from = start + std::strlen(open);
    // The search starts behind the opening tag, so a stray closing tag before it is not matched.
    // The output stays untouched when either tag is missing.
    const size_t end = text.find(close, from);
    if (end == std::string::npos)
        return false;
    *body = text.substr(from, end - from);
    return true;
}

// Reads triples of first code, second code and adjustment. They are grouped by first code so that
// each glyph gets one array of its own: "65 86 -2" gives glyph 65 the pair {86, -2}. Composed
// letters do not inherit their base letter's pairs and need triples under their own code.
void FontApplyKerning(pmFont* font, const std::string& body)
{
    std::map<uint32_t, std::vector<pmFontKerning>> groups;
    FontTextReader reader(body.data(), body.size(), font->name);
    for (;;)
    {
        uint32_t length = 0;
        double first = 0.0, second = 0.0, adjustment = 0.0;
        // The end of the text yields an empty token, which fails to parse and ends the loop; an
        // incomplete last triple is dropped.
        if (!FontParseNumber(reader.ReadString(&length), &first) ||
            !FontParseNumber(reader.ReadString(&length), &second) ||
            !FontParseNumber(reader.ReadString(&length), &adjustment))
            break;
        // An out-of-range triple is skipped whole, so reading stays in step. The limit on the
        // adjustment keeps the cast to int32_t in range.
        if (first < 0.0 || first > 65535.0 || second < 0.0 || second > 65535.0 || std::fabs(adjustment) > 2.0e9)
            continue;
        groups[uint32_t(first)].push_back(pmFontKerning{uint16_t(second), int32_t(adjustment)});
    }
    for (const auto& [code, pairs] : groups)
    {
        // Control codes are allowed here, so their glyphs can carry kerning as well. Pairs for
        // codes the font lacks are dropped.
        const int32_t index = pmFont_FindGlyph(font, code, 1);
        if (index < 0)
            continue;
        pmFontGlyph& glyph = font->glyphs[index];
        delete[] glyph.kerning;
        glyph.kerning = new pmFontKerning[pairs.size()];
        std::copy(pairs.begin(), pairs.end(), glyph.kerning);
        glyph.kerningCount = uint32_t(pairs.size());
    }
}

// Sets the flag on success but does not clear it on failure, so several calls can share one flag
// that tells whether at least one value was found. A missing value counts as 0.
float FontXmlValue(const std::string& fragment, const char* open, const char* close, bool* present)
{
    std::string body;
    double value = 0.0;
    if (!FontFindSection(fragment, open, close, &body))
        return 0.0f;
    // Blanks around the number are trimmed because FontParseNumber accepts nothing after it.
    size_t a = 0, b = body.size();
    while (a < b && FontIsSpace(body[a]))
        ++a;
    while (b > a && FontIsSpace(body[b - 1]))
        --b;
    if (!FontParseNumber(body.substr(a, b - a), &value))
        return 0.0f;
    *present = true;
    return float(value);
}

// Orders the registry by crCStr_Compare, so names which that function rates equal share one entry.
struct FontNameLess
{
    bool operator()(const std::string& a, const std::string& b) const
    {
        return crCStr_Compare(a.c_str(), b.c_str()) < 0;
    }
};

// The map holds one reference to each font it lists, taken over from whoever registered it.
struct FontManaged
{
    bool started = false;
    std::map<std::string, pmFont*, FontNameLess> fonts;
};

FontManaged& FontManagedState()
{
    // Built on first use, so it does not depend on the order in which static objects are
    // initialised.
    static FontManaged state;
    return state;
}

// Index of a code in an ascending code array, or -1.
int32_t FontFindCode(const uint16_t* codes, uint32_t count, uint32_t code)
{
    // Must come before the cast to 16 bits below, or code 0x10041 would match 0x41.
    if (code > 0xFFFF || codes == nullptr)
        return -1;
    const uint16_t* end = codes + count;
    const uint16_t* it = std::lower_bound(codes, end, uint16_t(code));
    return it != end && *it == code ? int32_t(it - codes) : -1;
}

// Logs an error when the registry is not started; pmFont_AreManagedFontsStarted asks the same
// without logging.
bool FontManagedReady()
{
    if (FontManagedState().started)
        return true;
    crLog_Error("Managed font system not started for this operation");
    return false;
}
}  // namespace

bool pmFont_IsControlCode(uint32_t code)
{
    return std::find(std::begin(kFontControlCodes), std::end(kFontControlCodes), code) != std::end(kFontControlCodes);
}

// Reads, in this order, the magic string, a texture name, three floats and the glyphs. The result
// is not ready for use: the callers still set metrics.values[1] and run FontApplyDefaults.
pmFont* pmFont_Load(pmTexture* texture, pmFontMetricsReader* reader)
{
    uint32_t length = 0;
    const char* magic = reader->ReadString(&length);
    if (length != 8 || std::memcmp(magic, "METRICS1", 8) != 0)
    {
        crLog_Error("pmFont_Load() loaded a MET file but the file's magic number doesn't match. Returning NULL.");
        return nullptr;
    }
    pmFont* font = new (std::nothrow) pmFont{};
    if (font == nullptr)
    {
        crLog_Error("pmFont_Load() is unable to allocate memory for the pmFont structure. Returning NULL.");
        return nullptr;
    }
    // Copied because the reader may reuse its buffer on the next read.
    const std::string textureName = reader->ReadString(&length);
    if (textureName.empty())
        crLog_Error("pmFont_Load() is unable to read a font texture name from font file \"%s\". Returning NULL.",
                    reader->Name());
    // Either way the font ends up with a reference of its own. A texture passed in takes
    // precedence over the name in the metrics.
    font->texture = texture != nullptr ? pmTexture_AddReference(texture) : pmTexture_Load(textureName.c_str());
    if (font->texture == nullptr)
    {
        crLog_Error("pmFont_Load() is unable to load font texture \"%s\". Returning NULL.", textureName.c_str());
        FontFreeArrays(font);
        return nullptr;
    }
    // Separate initialisers run from left to right, which keeps the reads in file order. The third
    // value is only checked, not stored. With a = 6 and b = 32, values[0] is 32 and values[2] is
    // 26.
    const float a = reader->ReadFloat(), b = reader->ReadFloat(), c = reader->ReadFloat();
    font->metrics.values[0] = b;
    font->metrics.values[2] = b - a;
    const auto parseFailed = [&] {
        crLog_Error("pmFont_Load() failed to parse parameters from the font file \"%s\". Returning NULL.",
                    reader->Name());
        FontFreeArrays(font);
        return nullptr;
    };
    if (a == kFontNoFloat || b == kFontNoFloat || c == kFontNoFloat)
        return parseFailed();

    // Zero-initialised, so marks the font does not list keep an empty rectangle.
    font->accents = new pmFontAccent[pmFont_AccentCount]{};
    std::vector<FontEntry> entries;
    for (;;)
    {
        pmFontGlyph glyph{};
        const uint32_t code = reader->ReadGlyph(&glyph);
        if (code == 0)
            break;
        // Accent marks go to their own array and not among the glyphs. Code 138 is both a mark and
        // a composed 'S': as read it is always the mark, so the letter under 138 is composed
        // whenever the font has an 'S'.
        const uint32_t* accent = std::find(std::begin(kFontAccentCodes), std::end(kFontAccentCodes), code);
        if (accent != std::end(kFontAccentCodes))
            font->accents[accent - kFontAccentCodes] = pmFontAccent{glyph.u0, glyph.v0, glyph.u1, glyph.v1};
        else if (code <= 0xFFFF)
            entries.push_back(FontEntry{code, glyph});
    }
    // Tested only now because ReadGlyph returns 0 both at the end and on failure.
    if (reader->Failed())
        return parseFailed();

    // Compose the accented letters the font lacks from their base letters.
    const auto byCode = [](const FontEntry& x, const FontEntry& y) { return x.code < y.code; };
    // Stable, so among duplicate codes the first one read stays in front, where the binary search
    // finds it.
    std::stable_sort(entries.begin(), entries.end(), byCode);
    // Composed letters are appended behind this point, unsorted. findRead searches only the sorted
    // part before it.
    const size_t readCount = entries.size();
    const auto findRead = [&](uint32_t code) -> const FontEntry* {
        const auto end = entries.begin() + ptrdiff_t(readCount);
        const auto it = std::lower_bound(entries.begin(), end, FontEntry{code, {}}, byCode);
        return it != end && it->code == code ? &*it : nullptr;
    };
    std::vector<std::pair<uint16_t, pmFontComposition>> compositions;
    for (const FontCompositionEntry& entry : kFontCompositionTable)
    {
        // A letter is composed only when the font has its base and not the letter itself. With 'A'
        // present and 193 missing, glyph 193 becomes a copy of 'A' and a composition records
        // accent 1 at (4, -28).
        const FontEntry* base = findRead(uint32_t(uint8_t(entry.base)));
        if (findRead(entry.code) != nullptr || base == nullptr)
            continue;
        // Copied first because base points into entries, and the push_back may move them.
        const pmFontGlyph copy = base->glyph;
        entries.push_back(FontEntry{entry.code, copy});
        compositions.push_back({entry.code, pmFontComposition{entry.accent, entry.x, entry.y}});
    }
    // pmFont_FindComposition does a binary search on these codes.
    std::stable_sort(compositions.begin(), compositions.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    font->compositionCount = uint32_t(compositions.size());
    font->compositionCodes = new uint16_t[compositions.size()];
    font->compositions = new pmFontComposition[compositions.size()];
    for (size_t i = 0; i < compositions.size(); ++i)
    {
        font->compositionCodes[i] = compositions[i].first;
        font->compositions[i] = compositions[i].second;
    }

    // Sorted again to move the appended letters into place, as pmFont_FindGlyph needs ascending
    // codes.
    std::stable_sort(entries.begin(), entries.end(), byCode);
    const uint32_t width = pmTexture_GetWidth(font->texture), height = pmTexture_GetHeight(font->texture);
    // At least 1, so a texture reporting size 0 causes no division by zero.
    const float w = float(std::max<uint32_t>(width, 1)), h = float(std::max<uint32_t>(height, 1));
    font->glyphCount = uint32_t(entries.size());
    font->glyphCodes = new uint16_t[entries.size()];
    font->glyphs = new pmFontGlyph[entries.size()];
    for (size_t i = 0; i < entries.size(); ++i)
    {
        pmFontGlyph glyph = entries[i].glyph;
        // The height has to be taken before v0 and v1 are divided down to texture space. With
        // values[0] = 32 and v from 20 to 44 it is 24, so a yOffset of 0 becomes -8.
        const float texels = glyph.v1 - glyph.v0;
        glyph.u0 /= w;
        glyph.u1 /= w;
        glyph.v0 /= h;
        glyph.v1 /= h;
        glyph.xOffset = -glyph.xOffset;
        glyph.yOffset -= font->metrics.values[0] - texels;
        glyph.kerningCount = 0;
        glyph.kerning = nullptr;
        font->glyphCodes[i] = uint16_t(entries[i].code);
        font->glyphs[i] = glyph;
    }
    for (int i = 0; i < pmFont_AccentCount; ++i)
    {
        font->accents[i].u0 /= w;
        font->accents[i].u1 /= w;
        font->accents[i].v0 /= h;
        font->accents[i].v1 /= h;
    }
    return font;
}

// Accepts tagged text when allowXml is nonzero and a <font> pair is present in order, and plain
// metrics otherwise. The texture may be null, in which case the one named in the metrics is
// loaded.
pmFont* pmFont_LoadText(const char* text, size_t length, const char* name, pmTexture* texture, int32_t allowXml)
{
    // A private copy, so the caller may free its buffer as soon as this returns. A null text
    // counts as empty.
    const std::string all(text != nullptr ? text : "", text != nullptr ? length : 0);
    const char* label = name != nullptr ? name : "";
    const size_t open = all.find("<font>");
    const size_t close = all.find("</font>");
    pmFont* font = nullptr;
    if (allowXml && open != std::string::npos && close != std::string::npos && open < close)
    {
        std::string body;
        if (!FontFindSection(all, "<metrics>", "</metrics>", &body))
            return nullptr;
        FontTextReader reader(body.data(), body.size(), label);
        font = pmFont_Load(texture, &reader);
        if (font == nullptr)
            return nullptr;
        std::string kerning;
        if (FontFindSection(all, "<kerning>", "</kerning>", &kerning) && !body.empty())
            FontApplyKerning(font, kerning);
        // The fallback, replaced below if at least one of the two vertical values is found:
        // ascender 24 and descender 6 give 30, ascender 24 alone gives 24.
        font->metrics.values[1] = font->metrics.values[0];
        std::string vertical;
        if (FontFindSection(all, "<verticalMetrics>", "</verticalMetrics>", &vertical))
        {
            bool present = false;
            const float ascender = FontXmlValue(vertical, "<ascender>", "</ascender>", &present);
            const float descender = FontXmlValue(vertical, "<descender>", "</descender>", &present);
            if (present)
                font->metrics.values[1] = ascender + descender;
        }
    }
    else
    {
        if (all.empty())
        {
            crLog_Error("pmFont_Load() is not able to load a font called \"%s\". Returning NULL.", label);
            return nullptr;
        }
        FontTextReader reader(all.data(), all.size(), label);
        font = pmFont_Load(texture, &reader);
        if (font == nullptr)
            return nullptr;
        font->metrics.values[1] = font->metrics.values[0];
    }
    FontApplyDefaults(font, label);
    return font;
}

// The file holds a 4-byte magic, three 32-bit words, the texture image, a 3-letter metrics kind
// and the metrics. The fixed parts take 4 + 12 + 3 = 19 bytes, which the size check adds to the
// image size in 64 bits so the sum cannot wrap.
pmFont* pmFont_LoadFile(const char* name)
{
    char path[512];
    crCStr_Format(path, sizeof(path), "%s.w32", name != nullptr ? name : "");
    fiHandle* file = fiOpen(path, fiOpen_Existing, fiKind_Read);
    if (file == nullptr)
    {
        crLog_Error("Can't open font file '%s'.", path);
        return nullptr;
    }
    const uint64_t size = fiGetSize(file);
    // One byte longer than what is read, so the text stays terminated for the log; kind below does
    // the same.
    char magic[5] = {};
    uint32_t header[3] = {};
    if (fiRead(file, magic, 4) != 4 || std::memcmp(magic, "FNT1", 4) != 0 ||
        fiRead(file, header, sizeof(header)) != sizeof(header) || uint64_t(header[1]) + 19 > size)
    {
        crLog_Error("Invalid .font file header [%s] encountered in %s", magic, path);
        fiClose(file);
        return nullptr;
    }
    const uint32_t textureSize = header[1], metricsSize = header[2];
    // Allocated only after the size check, so the image cannot be larger than the file.
    std::vector<uint8_t> image(textureSize);
    pmTexture* texture = nullptr;
    char kind[4] = {};
    if (fiRead(file, image.data(), textureSize) == textureSize)
        texture = pmTexture_CreateFromMemory(path, image.data(), image.size());
    // Assigning a new vector gives the image memory back before the metrics are read; clear()
    // would keep it.
    image = std::vector<uint8_t>();
    pmFont* font = nullptr;
    if (texture == nullptr || fiRead(file, kind, 3) != 3)
        crLog_Error("Invalid .font file header [%s] encountered in %s", magic, path);
    else if (crCStr_EqualNoCase(kind, "bin"))
    {
        // Reads on from just behind the kind, bounded by the end of the file rather than by
        // metricsSize.
        FontBinaryReader reader(file, path, size);
        font = pmFont_Load(texture, &reader);
        if (font != nullptr)
        {
            font->metrics.values[1] = font->metrics.values[0];
            FontApplyDefaults(font, path);
        }
    }
    else if (crCStr_EqualNoCase(kind, "xml") || crCStr_EqualNoCase(kind, "asc"))
    {
        // Checked before the buffer below is allocated with this size.
        if (uint64_t(fiTell(file)) + metricsSize > size)
            crLog_Error("Invalid .font file header [%s] encountered in %s", magic, path);
        else
        {
            std::string text(metricsSize, '\0');
            if (fiRead(file, text.data(), metricsSize) == metricsSize)
                font = pmFont_LoadText(text.data(), text.size(), path, texture, crCStr_EqualNoCase(kind, "xml"));
        }
    }
    else
        crLog_Error("Font file %s has invalid met data type [%s]\n", path, kind);
    // The font holds a reference of its own.
    if (texture != nullptr)
        pmTexture_Destroy(texture);
    fiClose(file);
    return font;
}

pmFont* pmFont_AddReference(pmFont* font)
{
    if (font != nullptr)
        ++font->referenceCount;
    return font;
}

// Returns 1 only when the last reference went and the font was freed. pmFont_UnmanageFont relies
// on this to know when to remove its entry.
int32_t pmFont_Destroy(pmFont* font)
{
    if (font == nullptr)
    {
        crLog_Error("pmFont_Destroy() has been called with a NULL font parameter. Aborting function.");
        return 0;
    }
    if (font->referenceCount <= 0)
    {
        crLog_Error("pmFont_Destroy() detected the font parameter has a zero or negative reference count. Has this "
                    "texture already been destroyed? Aborting function.");
        return 0;
    }
    if (--font->referenceCount > 0)
        return 0;
    FontFreeArrays(font);
    return 1;
}

int32_t pmFont_FindGlyph(const pmFont* font, uint32_t code, int32_t allowControlCodes)
{
    if (font == nullptr || (!allowControlCodes && pmFont_IsControlCode(code)))
        return -1;
    return FontFindCode(font->glyphCodes, font->glyphCount, code);
}

// The pointer leads into the font's own array and is good only while the font lives.
const pmFontGlyph* pmFont_GetGlyph(const pmFont* font, uint32_t code)
{
    const int32_t index = pmFont_FindGlyph(font, code, 0);
    return index >= 0 ? &font->glyphs[index] : nullptr;
}

// Returns -1 also for an accented letter the font brought itself, since only composed ones are
// listed.
int32_t pmFont_FindComposition(const pmFont* font, uint32_t code)
{
    return font != nullptr ? FontFindCode(font->compositionCodes, font->compositionCount, code) : -1;
}

// Adds no reference; the texture still belongs to the font.
pmTexture* pmFont_GetTexture(const pmFont* font)
{
    return font != nullptr ? font->texture : nullptr;
}

void pmFont_StartupManagedFonts()
{
    FontManaged& state = FontManagedState();
    if (state.started)
    {
        crLog_Warning("Managed fonts system already started! Ignoring additional startup call.");
        return;
    }
    state.started = true;
}

// Gives up the registry's one reference per font, so a font with further references outlives this
// call. The system can be started again afterwards.
void pmFont_ShutdownManagedFonts()
{
    if (!FontManagedReady())
        return;
    FontManaged& state = FontManagedState();
    for (auto& [name, font] : state.fonts)
        pmFont_Destroy(font);
    state.fonts.clear();
    state.started = false;
}

void pmFont_ManageFont(pmFont* font, const char* name)
{
    if (!FontManagedReady())
        return;
    if (font == nullptr)
    {
        crLog_Error("pmFont_ManageFont() has been called with a NULL font parameter. (font name is %s)",
                    name != nullptr ? name : "");
        return;
    }
    // Takes over the caller's reference without adding one. An entry already under this name stays
    // as it is, and the new font is then not registered.
    FontManagedState().fonts.emplace(name != nullptr ? name : "", font);
}

void pmFont_UnmanageFont(const char* name)
{
    if (!FontManagedReady() || name == nullptr)
        return;
    auto& fonts = FontManagedState().fonts;
    const auto it = fonts.find(name);
    // The entry goes only when the font was really freed. After two pmFont_LoadManagedFont calls
    // the count is 2, so the first call here leaves the entry and the second removes it.
    if (it != fonts.end() && pmFont_Destroy(it->second))
        fonts.erase(it);
}

// Hands the registry's reference to the caller, who must then destroy the font; the count does not
// change.
pmFont* pmFont_TakeManagedFont(const char* name)
{
    if (!FontManagedReady() || name == nullptr)
        return nullptr;
    auto& fonts = FontManagedState().fonts;
    const auto it = fonts.find(name);
    if (it == fonts.end())
        return nullptr;
    pmFont* font = it->second;
    fonts.erase(it);
    return font;
}

// Adds no reference. An unknown name yields the first font in name order with a warning, so null
// comes back only when the registry is empty or not started.
pmFont* pmFont_FindManagedFont(const char* name)
{
    if (!FontManagedReady())
        return nullptr;
    auto& fonts = FontManagedState().fonts;
    const auto it = fonts.find(name != nullptr ? name : "");
    if (it != fonts.end())
        return it->second;
    if (fonts.empty())
        return nullptr;
    static int32_t s_fontMissing = 0;
    crLog_WarningRepeated(++s_fontMissing, "Failed to find managed font %s\n", name != nullptr ? name : "");
    return fonts.begin()->second;
}

bool pmFont_AreManagedFontsStarted() { return FontManagedState().started; }

int32_t pmFont_IsManagedFont(const char* name)
{
    if (!FontManagedReady() || name == nullptr)
        return 0;
    return FontManagedState().fonts.count(name) != 0 ? 1 : 0;
}

pmFont* pmFont_LoadManagedFont(const char* fileName, const char* name)
{
    if (!FontManagedReady() || fileName == nullptr || name == nullptr)
        return nullptr;
    auto& fonts = FontManagedState().fonts;
    const auto it = fonts.find(name);
    // Each repeated load adds a reference, to be matched by one pmFont_UnmanageFont; fileName is
    // not looked at in this case.
    if (it != fonts.end())
        return pmFont_AddReference(it->second);
    char path[512];
    crCStr_Format(path, sizeof(path), "%s.met", fileName);
    uint32_t size = 0;
    void* text = sfLoadFileIntoAllocation_Aligned(&size, path, 0, 0);
    pmFont* font = pmFont_LoadText(static_cast<const char*>(text), text != nullptr ? size : 0, fileName, nullptr, 1);
    // On the first load the returned font carries a single reference, the one the registry now
    // holds. A failed load registers nothing.
    pmFont_ManageFont(font, name);
    if (text != nullptr)
        mem_Free(text);
    return font;
}
