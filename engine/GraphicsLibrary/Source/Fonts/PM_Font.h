#pragma once
// Bitmap fonts: one glyph texture plus metrics (binary, XML or plain text) giving each
// glyph's texture rectangle, advance and offsets; accented Latin letters missing from a
// font are composed from a base letter and an accent mark. Fonts are reference counted
// and the game registers its fonts under short names in the managed-font map.

#include <cstddef>
#include <cstdint>

struct pmTexture;

struct pmFontKerning
{
    uint16_t next;        // code of the following character
    int32_t adjustment;   // pixels
};

struct pmFontGlyph
{
    float u0, v0, u1, v1;   // texture units
    float xOffset;          // the metrics' x offset negated
    float yOffset;
    float advance;          // pixels
    uint32_t kerningCount;
    pmFontKerning* kerning;
};

struct pmFontComposition
{
    int32_t accent;   // 0..6
    float xOffset;
    float yOffset;
};

struct pmFontAccent
{
    float u0, v0, u1, v1;   // texture units
};

struct pmFontSettings
{
    float xScale;
    float yScale;
    float wrapSpacing;      // line spacing of wrapped lines
    float newlineSpacing;   // line spacing after "\n"
    float tabWidth;         // in space widths
    float slant;
    int32_t replacement;    // character drawn for a missing glyph (0: none)
};

struct pmFontMetrics
{
    float values[3];   // [0] B, [1] line height, [2] B - A
};

struct pmTextRegion
{
    float x, y, width, height;
    int32_t alignment;
    uint32_t flags;
};

enum
{
    pmFont_NameSize = 260,
    pmFont_AccentCount = 7,
    pmFont_ColourCount = 16,
};

struct pmFont
{
    char name[pmFont_NameSize];
    pmTexture* texture;
    uint32_t glyphCount;
    uint16_t* glyphCodes;
    pmFontGlyph* glyphs;
    uint32_t compositionCount;
    uint16_t* compositionCodes;
    pmFontComposition* compositions;
    pmFontAccent* accents;
    pmFontSettings settings;
    pmFontMetrics metrics;
    pmTextRegion region;
    int32_t referenceCount;
    int32_t spaceGlyph;
    float spaceWidth;
    int32_t periodGlyph;
    float ellipsisWidth;
    uint32_t colours[pmFont_ColourCount];   // RGBA, red in the top byte
};

// Source of metrics values; each encoding has its own reader.
class pmFontMetricsReader
{
public:
    // The next string and its length (an empty text at the end).
    virtual const char* ReadString(uint32_t* length) = 0;
    // The next float (3.4028235e38 when nothing is left).
    virtual float ReadFloat() = 0;
    // The next 32-bit integer (0x7FFFFFFF when nothing is left).
    virtual int32_t ReadInt32() = 0;
    // Fills the glyph (texels, metrics' offsets) and returns its code; 0 at the end.
    virtual uint32_t ReadGlyph(pmFontGlyph* glyph) = 0;
    // The file name for messages.
    virtual const char* Name() const = 0;
    // True when the data ended early or held a value out of bounds.
    virtual bool Failed() const { return false; }
    virtual ~pmFontMetricsReader() = default;
};

pmFont* pmFont_LoadFile(const char* name);
pmFont* pmFont_LoadText(const char* text, size_t length, const char* name, pmTexture* texture, int32_t allowXml);
// Builds a font from the reader. A given texture gets a reference of the font's own;
// without one the texture named by the metrics is loaded.
pmFont* pmFont_Load(pmTexture* texture, pmFontMetricsReader* reader);
// Drops a reference; returns 1 when the font was freed.
int32_t pmFont_Destroy(pmFont* font);
pmFont* pmFont_AddReference(pmFont* font);

int32_t pmFont_FindGlyph(const pmFont* font, uint32_t code, int32_t allowControlCodes);
const pmFontGlyph* pmFont_GetGlyph(const pmFont* font, uint32_t code);
int32_t pmFont_FindComposition(const pmFont* font, uint32_t code);
pmTexture* pmFont_GetTexture(const pmFont* font);
// True for the fifteen codes reserved as control codes.
bool pmFont_IsControlCode(uint32_t code);

// Managed fonts.
void pmFont_StartupManagedFonts();
void pmFont_ShutdownManagedFonts();
void pmFont_ManageFont(pmFont* font, const char* name);
void pmFont_UnmanageFont(const char* name);
// Removes the name's entry whatever the font's count and hands the entry's reference to the
// caller (null when the name is not managed): the font lives on for whoever still holds it.
pmFont* pmFont_TakeManagedFont(const char* name);
pmFont* pmFont_FindManagedFont(const char* name);
int32_t pmFont_IsManagedFont(const char* name);
// The managed-font table exists (the queries above log an error otherwise).
bool pmFont_AreManagedFontsStarted();
pmFont* pmFont_LoadManagedFont(const char* fileName, const char* name);
