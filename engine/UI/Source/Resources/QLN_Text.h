#pragma once
// The text characters of a movie: static text (runs of glyphs fixed when the movie was made),
// dynamic text fields (whose text the scripts change) and the fonts that draw both.

#include "QLN_Shape.h"
#include "String/CR_String.h"

#include <cstdint>
#include <vector>

class qlnFont;
class qlnVectorShape;

class qlnStaticText : public qlnShape
{
public:
    struct Glyph
    {
        uint32_t m_index = 0;  // into the font's glyph codes
        float m_advance = 0.0f;
    };
    struct Run
    {
        uint32_t m_fontId = 0;
        uint32_t m_colour = 0xFFFFFFFFu;
        uint8_t m_hasX = 0;
        uint8_t m_hasY = 0;
        float m_x = 0.0f;
        float m_y = 0.0f;
        float m_height = 1.0f;
        std::vector<Glyph> m_glyphs;
    };

    const utlRTTI* GetType() const override { return &qlnTypeIdentity::StaticText; }
    void BuildRenderCommand(utlLinearAllocator* allocator) const override;

    uint32_t GetRunCount() const { return uint32_t(m_runs.size()); }
    // The run's font, or null when its id names no font of the movie.
    const qlnFont* GetFont(uint32_t run) const;

    std::vector<Run> m_runs;
};

class qlnDynamicText : public qlnShape
{
public:
    const utlRTTI* GetType() const override { return &qlnTypeIdentity::DynamicText; }
    // Parent: the text-field prototype; "text" and (with a name) "variable" defined unless the
    // object or its parents have them.
    void PublishProperties(pdrScriptObject* object) const override;
    const qlnFont* GetFont() const;

    uint32_t m_fontId = 0;
    float m_fontHeight = 0.0f;
    uint32_t m_colour = 0;
    crString m_text;
    uint32_t m_alignment = 0;
    float m_leftMargin = 0.0f;
    float m_rightMargin = 0.0f;
    float m_indent = 0.0f;
    float m_leading = 0.0f;
    crString m_variable;
    uint8_t m_editable = 1;
    uint8_t m_password = 0;
    uint32_t m_maximumLength = 32;
};

class qlnFont : public qlnResource
{
public:
    qlnFont() = default;
    ~qlnFont() override;
    qlnFont(const qlnFont&) = delete;
    qlnFont& operator=(const qlnFont&) = delete;
    const utlRTTI* GetType() const override { return &qlnTypeIdentity::Font; }
    // Links the glyph shapes to the movie too.
    void Link(qlnAnimation* animation) override;

    uint32_t GetGlyphCount() const { return uint32_t(m_glyphShapes.size()); }
    const qlnVectorShape* GetGlyphShape(uint32_t index) const
    {
        return index < m_glyphShapes.size() ? m_glyphShapes[index] : nullptr;
    }
    // The character code of the glyph index, 0 outside the table.
    uint32_t GetGlyphCode(uint32_t index) const { return index < m_glyphCodes.size() ? m_glyphCodes[index] : 0; }

    crString m_name;
    uint32_t m_values[3] = {0, 0, 0};
    std::vector<uint32_t> m_glyphCodes;
    std::vector<qlnVectorShape*> m_glyphShapes;  // owned
};

// The one object every text field's script object has as its parent (the UI host makes it).
void qlnSetTextFieldPrototype(pdrScriptObject* prototype);
pdrScriptObject* qlnGetTextFieldPrototype();

// Registers qlnStaticText, qlnDynamicText and qlnFont with the record reader.
void qlnRegisterTextTypes();
