/*
 * Fills static text, dynamic text and font objects from a record stream, resolves the fonts they
 * name, and hands text fields to the script side. qlnRegisterTextTypes ties each reader to its
 * type identity and factory. A reader stops at the first failed read and returns the stream, so an
 * object may stay partly filled. Texts store only a font id; FindFont looks it up through the
 * owning movie on each query, so m_owner must be set before a font can be found.
 */
#include "QLN_Text.h"

#include "QLN_Animation.h"
#include "QLN_ResourceKinds.h"
#include "QLN_VectorShape.h"
#include "SF_RecordReader.h"
#include "Scripting/PDR_Operand.h"
#include "Scripting/PDR_ScriptObject.h"
#include "UI/Stage/QLN_RenderCommands.h"

#include <memory>

namespace
{
// Not owned here. It is null until qlnSetTextFieldPrototype is called, and a text field published
// before that gets a null parent.
pdrScriptObject* s_textFieldPrototype = nullptr;

// A run: font, colour, two flags, the offset pair, height and the glyph count.
constexpr uint32_t k_runBytes = 4 + 4 + 1 + 1 + 8 + 4 + 4;
// The glyph's index and its advance, four bytes each.
constexpr uint32_t k_glyphBytes = 8;

// Gives null without an owner, for an unknown id, and for an id that names another kind of
// resource. The identity test is what makes the downcast valid.
const qlnFont* FindFont(const qlnAnimation* owner, uint32_t id)
{
    const qlnResource* resource = owner != nullptr ? owner->GetResource(id) : nullptr;
    if (resource == nullptr || !resource->GetType()->IsDerivedFrom(&qlnTypeIdentity::Font))
        return nullptr;
    return static_cast<const qlnFont*>(resource);
}

// The reads follow the record's field order, so they can't be rearranged. On false the run is
// partly filled and the caller drops it.
bool ReadRun(sfStream& reader, qlnStaticText::Run& run)
{
    uint32_t glyphs = 0;
    if (!sfRecord_ReadU32(reader, run.m_fontId) || !sfRecord_ReadU32(reader, run.m_colour) ||
        !sfRecord_ReadByte(reader, run.m_hasX) || !sfRecord_ReadByte(reader, run.m_hasY) ||
        !sfRecord_ReadPair(reader, run.m_x, run.m_y) || !sfRecord_ReadF32(reader, run.m_height) ||
        !sfRecord_ReadCount(reader, k_glyphBytes, glyphs))
        return false;
    run.m_glyphs.resize(glyphs);
    for (qlnStaticText::Glyph& glyph : run.m_glyphs)
    {
        if (!sfRecord_ReadU32(reader, glyph.m_index) || !sfRecord_ReadF32(reader, glyph.m_advance))
            return false;
    }
    return true;
}

sfStream& SerialiseStaticText(sfStream& reader, sfSerialisable* object)
{
    auto* text = static_cast<qlnStaticText*>(object);
    uint32_t count = 0;
    if (!qlnReadBounds(reader, text->m_bounds) || !sfRecord_ReadCount(reader, k_runBytes, count))
        return reader;
    // Earlier runs are dropped only once the bounds and the count have been read. Each run is
    // added after it is complete: if the third of five fails, the first two stay.
    text->m_runs.clear();
    text->m_runs.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        qlnStaticText::Run run;
        if (!ReadRun(reader, run))
            return reader;
        text->m_runs.push_back(std::move(run));
    }
    return reader;
}

// Later block versions append fields. Each group is set to its default before its version test, so
// an older record still ends with defined values: version 3 reads the alignment and the four
// margins, then leaves the variable empty, both flags 0 and the maximum length 256. These defaults
// differ from the class initialisers (editable 1, length 32), which remain when an earlier read
// fails.
sfStream& SerialiseDynamicText(sfStream& reader, sfSerialisable* object)
{
    auto* text = static_cast<qlnDynamicText*>(object);
    const uint32_t version = reader.GetBlockVersion();
    if (!qlnReadBounds(reader, text->m_bounds) || !sfRecord_ReadU32(reader, text->m_fontId) ||
        !sfRecord_ReadF32(reader, text->m_fontHeight) || !sfRecord_ReadU32(reader, text->m_colour) ||
        !sfRecord_ReadString(reader, text->m_text))
        return reader;
    text->m_alignment = 0;
    if (version >= 2 && !sfRecord_ReadU32(reader, text->m_alignment))
        return reader;
    text->m_leftMargin = text->m_rightMargin = text->m_indent = text->m_leading = 0.0f;
    if (version >= 3 && !(sfRecord_ReadF32(reader, text->m_leftMargin) && sfRecord_ReadF32(reader, text->m_rightMargin) &&
                          sfRecord_ReadF32(reader, text->m_indent) && sfRecord_ReadF32(reader, text->m_leading)))
        return reader;
    text->m_variable = crString();
    if (version >= 4 && !sfRecord_ReadString(reader, text->m_variable))
        return reader;
    text->m_editable = text->m_password = 0;
    if (version >= 5 && !(sfRecord_ReadByte(reader, text->m_editable) && sfRecord_ReadByte(reader, text->m_password)))
        return reader;
    text->m_maximumLength = 256;
    if (version >= 6)
        sfRecord_ReadU32(reader, text->m_maximumLength);
    return reader;
}

sfStream& SerialiseFont(sfStream& reader, sfSerialisable* object)
{
    auto* font = static_cast<qlnFont*>(object);
    if (!sfRecord_ReadString(reader, font->m_name))
        return reader;
    for (uint32_t& value : font->m_values)
        if (!sfRecord_ReadU32(reader, value))
            return reader;
    uint32_t count = 0;
    if (!sfRecord_ReadCount(reader, 4, count))
        return reader;
    font->m_glyphCodes.resize(count);
    for (uint32_t& code : font->m_glyphCodes)
        if (!sfRecord_ReadU32(reader, code))
            return reader;
    // The shapes have a count of their own, so this table need not be as long as the code table;
    // GetGlyphCount goes by the shapes.
    if (!sfRecord_ReadCount(reader, sfRecord_MinimumBytes, count))
        return reader;
    font->m_glyphShapes.reserve(count);
    for (uint32_t i = 0; i < count && !reader.HasFailed(); ++i)
    {
        // Only non-null shapes are stored, which lets Link and the destructor use each pointer
        // without a test. Shapes read before a failure stay in the font, which deletes them.
        sfSerialisable* glyph = sfRecord_Read(reader, &qlnTypeIdentity::VectorShape);
        if (glyph != nullptr)
            font->m_glyphShapes.push_back(static_cast<qlnVectorShape*>(glyph));
    }
    return reader;
}

}  // namespace

void qlnStaticText::BuildRenderCommand(utlLinearAllocator* allocator) const
{
    qlnWriteResourceCommand(allocator, qlnRenderCommand_StaticText, this);
}

const qlnFont* qlnStaticText::GetFont(uint32_t run) const
{
    return run < m_runs.size() ? FindFont(m_owner, m_runs[run].m_fontId) : nullptr;
}

void qlnDynamicText::PublishProperties(pdrScriptObject* object) const
{
    if (object == nullptr)
        return;
    // The parent is set before the properties are defined, because a property that the prototype
    // already has is not to be defined again.
    object->SetParent(s_textFieldPrototype);
    object->DefineProperty(pdrString("text"), pdrOperand(m_text.c_str()), false);
    if (!m_variable.empty())
        object->DefineProperty(pdrString("variable"), pdrOperand(m_variable.c_str()), false);
}

const qlnFont* qlnDynamicText::GetFont() const { return FindFont(m_owner, m_fontId); }

qlnFont::~qlnFont()
{
    for (qlnVectorShape* glyph : m_glyphShapes)
        delete glyph;
}

void qlnFont::Link(qlnAnimation* animation)
{
    for (qlnVectorShape* glyph : m_glyphShapes)
        glyph->Link(animation);
}

void qlnSetTextFieldPrototype(pdrScriptObject* prototype) { s_textFieldPrototype = prototype; }

pdrScriptObject* qlnGetTextFieldPrototype() { return s_textFieldPrototype; }

// The reader and the factory in one call must belong to the same class, since the reader downcasts
// the new object without checking its type.
void qlnRegisterTextTypes()
{
    qlnRegisterKind(&qlnTypeIdentity::StaticText, &SerialiseStaticText, &qlnCreateKind<qlnStaticText>);
    qlnRegisterKind(&qlnTypeIdentity::DynamicText, &SerialiseDynamicText, &qlnCreateKind<qlnDynamicText>);
    qlnRegisterKind(&qlnTypeIdentity::Font, &SerialiseFont, &qlnCreateKind<qlnFont>);
}
