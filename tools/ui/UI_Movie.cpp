// twui movie: UI movie files from their XML description and back.
//
//   <movie swap="0|1" version="1" header="..." width="..." height="...">
//     <characters> <character id="N"> one record </character> ... </characters>
//     <timeline> records of frame commands, in order </timeline>
//     <exports> <export name="..." id="N"/> ... </exports>
//     <imports> <import id="N" library="..." symbol="..."/> ... </imports>
//   </movie>
//
// A record is either a kind by its type name (attribute "version" when not the current one) or a
// raw record <record type="..." version="N"> of items <u32>, <i32>, <f32>, <byte>, <string>,
// <bytes> (hex) and nested <record>s, for kinds the tool does not know. The kinds:
//   frame commands qlnPlaceShape, qlnReplaceShape (both may hold <clipAction>s, or
//   clipActions="1" for an empty list), qlnMoveShape, qlnRemoveShape, qlnShowFrame, qlnEnd,
//   qlnSetBackgroundColor, qlnSetFrameLabel, qlnCommand;
//   qlnSprite frameCount="N" (unknown when absent) holding its timeline's records;
//   qlnButton, the same after its <clipAction>s;
//   <clipAction>: <condition event="Press" key="None"/>s (names or numbers) and one record;
//   qlnPindrelCommand holding its script as <script> (the movie-script source, UI_Script.h), as
//   <asm> (listing text, one instruction a line), as
//   <actions> (Flash action records <action code="0x96"> of items <byte>, <u16>, <i16>,
//   <u32>, <i32>, <f32>, <f64>, <text> (0-terminated), <bytes>, run through the action
//   translator, which closes the code with END) or as <code> (hex).
//   qlnBitmapShape orientation outlineWidth outlineColour bounds="x0 y0 x1 y1" holding
//   <fill bitmap="id" matrix="16 numbers"/>s and <path points="x y ..." fill="style"/>s;
//   qlnRasterisedShape colours="..." lineStyles="width colour ..." (bounds: those of the edges
//   unless given) holding <edge ends="x0 y0 x1 y1"/>, <polygon points="..."/> and
//   <rect box="x y w h"/>, each with fill="colour index" (1) and line="style index" (0);
//   qlnBitmap width height bpp format palette="entries" fill="pixel" holding <rect box colour/>s;
//   qlnDxtBitmap width height format dataSize colour="0xRRGGBB" (solid DXT5 blocks);
//   qlnDynamicText bounds font height colour text align margins="l r indent leading" variable
//   editable password maxLength; qlnStaticText bounds holding <run font colour x y height>text
//   </run>s (or <glyph index advance/>s inside a run);
//   qlnFont name values="a b c" with face="DejaVuSans.ttf" characters="..." (glyph codes, and
//   outlines as rasterised shapes, from the face), or codes="..." holding glyph records.
// The dump writes shapes, bitmaps, texts, fonts and kinds it does not know as raw records of
// <bytes>, and a script as <asm> when its listing assembles to the same bytes, else as <code>;
// building a dump gives the same file.
#include "UI_Movie.h"
#include "TL_OutputFiles.h"

#include "SF_RecordReader.h"
#include "UI/Core/QLN_SharedLibrary.h"
#include "UI/Resources/QLN_Animation.h"
#include "UI/Resources/QLN_Bitmap.h"
#include "UI/Resources/QLN_VectorShape.h"
#include "UI_MovieFont.h"
#include "UI_Script.h"
#include "UI/Resources/QLN_FrameCommands.h"
#include "UI/Resources/QLN_ResourceKinds.h"
#include "UI/Resources/QLN_Sprite.h"
#include "UI/Core/QLN_ActionTranslator.h"
#include "UI/Core/QLN_Debug.h"
#include "UI/Core/QLN_Language.h"

#include <expat.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// ---------------------------------------------------------------------------
// XML elements

struct Element
{
    std::string m_name;
    std::vector<std::pair<std::string, std::string>> m_attributes;
    std::vector<std::unique_ptr<Element>> m_children;
    std::string m_text;
    // The line of the start tag. Throw puts it in front of a message, so an error in an element's
    // text or attributes is reported at the line where the element opens.
    unsigned long m_line = 0;

    // A linear search in document order. The pointer goes into m_attributes, so it is good for as
    // long as the element lives unchanged. Null means absent, which callers can tell from an
    // attribute that is present but empty.
    const std::string* Find(const char* name) const
    {
        for (const auto& attribute : m_attributes)
            if (attribute.first == name)
                return &attribute.second;
        return nullptr;
    }
};

// The user data of the expat callbacks. m_root owns the whole tree and m_open is the stack of
// elements whose end tag has not come yet, innermost last. The raw pointers in it stay valid while
// siblings are added, because children are held by unique_ptr and growing the vector moves the
// pointers, not the elements.
struct ParseState
{
    XML_Parser m_parser;
    std::unique_ptr<Element> m_root;
    std::vector<Element*> m_open;
};

void OnStart(void* data, const XML_Char* name, const XML_Char** attributes)
{
    auto* state = static_cast<ParseState*>(data);
    auto element = std::make_unique<Element>();
    element->m_name = name;
    element->m_line = XML_GetCurrentLineNumber(state->m_parser);
    // expat passes names and values alternately in one array that a null ends, hence the step of
    // two.
    for (int i = 0; attributes[i] != nullptr; i += 2)
        element->m_attributes.emplace_back(attributes[i], attributes[i + 1]);
    // The raw pointer is taken before the element is moved into its parent, since element is null
    // afterwards. With no open element this is the root; otherwise the innermost open element
    // becomes the parent.
    Element* raw = element.get();
    if (state->m_open.empty())
        state->m_root = std::move(element);
    else
        state->m_open.back()->m_children.push_back(std::move(element));
    state->m_open.push_back(raw);
}

// expat itself reports an end tag that doesn't match, so a call here belongs to the element on top
// of the stack.
void OnEnd(void* data, const XML_Char*) { static_cast<ParseState*>(data)->m_open.pop_back(); }

// expat may hand over one run of text in several pieces, for instance around line breaks and
// entities, so the pieces are appended. A piece isn't 0-terminated, which is why the length
// counts. Text around child elements ends up joined in the parent's m_text.
void OnText(void* data, const XML_Char* text, int length)
{
    auto* state = static_cast<ParseState*>(data);
    if (!state->m_open.empty())
        state->m_open.back()->m_text.append(text, size_t(length));
}

// The error for bad input, whether XML or movie file. twuiMovie_Build and twuiMovie_Dump catch
// this type and turn it into their error string, so code below them reports a problem by throwing
// it.
struct MovieError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

[[noreturn]] void Throw(const Element& element, const std::string& message)
{
    throw MovieError("line " + std::to_string(element.m_line) + ": <" + element.m_name + ">: " + message);
}

// Parses the whole text in one call and returns the root element. The root is not null on success,
// because expat treats a document without an element as an error; twuiMovie_Build dereferences it
// on that ground.
std::unique_ptr<Element> ParseXml(const std::string& text)
{
    ParseState state;
    state.m_parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(state.m_parser, &state);
    XML_SetElementHandler(state.m_parser, OnStart, OnEnd);
    XML_SetCharacterDataHandler(state.m_parser, OnText);
    // The last argument marks this as the final piece, so a document that stops in the middle is
    // an error and not a wait for more text.
    const bool ok = XML_Parse(state.m_parser, text.data(), int(text.size()), 1) == XML_STATUS_OK;
    // The message and the line have to be fetched before the parser is freed, and the throw has to
    // come after that, or the parser would leak.
    const std::string error = ok ? "" : XML_ErrorString(XML_GetErrorCode(state.m_parser));
    const unsigned long line = XML_GetCurrentLineNumber(state.m_parser);
    XML_ParserFree(state.m_parser);
    if (!ok)
        throw MovieError("line " + std::to_string(line) + ": " + error);
    return std::move(state.m_root);
}

// Reads signed and unsigned 32-bit numbers into one word: -1 gives 0xFFFFFFFF, and so does
// 4294967295. Base 0 accepts decimal, 0x for hex and a leading 0 for octal, so "010" is 8. Blanks
// before the number are skipped, but anything after it is an error.
uint32_t ParseWord(const Element& element, const std::string& text)
{
    // strtoll sets errno on overflow but doesn't clear it on success, so an old value would look
    // like a failure here. The empty text needs its own test below, because strtoll leaves end at
    // the terminator for it.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || errno != 0 || value < INT32_MIN || value > int64_t(UINT32_MAX))
        Throw(element, "'" + text + "' is not a 32-bit number");
    return uint32_t(value);
}

float ParseFloat(const Element& element, const std::string& text)
{
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    if (text.empty() || *end != '\0')
        Throw(element, "'" + text + "' is not a number");
    return value;
}

// The fallback stands in for a missing attribute only. One that is present but malformed throws,
// and so does an empty one, so a mistyped value doesn't quietly turn into the default.
uint32_t WordAttribute(const Element& element, const char* name, uint32_t fallback)
{
    const std::string* text = element.Find(name);
    return text != nullptr ? ParseWord(element, *text) : fallback;
}

float FloatAttribute(const Element& element, const char* name, float fallback)
{
    const std::string* text = element.Find(name);
    return text != nullptr ? ParseFloat(element, *text) : fallback;
}

// Absent and empty both give an empty string. Callers to whom the difference matters ask Find
// instead.
std::string TextAttribute(const Element& element, const char* name)
{
    const std::string* text = element.Find(name);
    return text != nullptr ? *text : std::string();
}

// ---------------------------------------------------------------------------
// Writing

class Writer
{
public:
    explicit Writer(bool swap) : m_swap(swap) {}

    void Byte(uint8_t value) { m_bytes.push_back(value); }
    // All 32-bit values that follow the movie's byte order pass through here, including string
    // lengths, versions and block indices. What must keep its bytes as they are goes to Raw.
    void Word(uint32_t value)
    {
        if (m_swap)
            value = __builtin_bswap32(value);
        Raw(&value, 4);
    }
    // The bits are copied into a word so that swapping works on an integer. Holding a swapped
    // value in a float could change its bits, as swapped bytes may form a NaN.
    void Float(float value)
    {
        uint32_t word;
        std::memcpy(&word, &value, 4);
        Word(word);
    }
    // A length word, then the bytes without a terminator. The length is swapped when the movie is;
    // the bytes are not.
    void Text(const std::string& text)
    {
        Word(uint32_t(text.size()));
        Raw(text.data(), text.size());
    }
    void Raw(const void* data, size_t size)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), bytes, bytes + size);
    }
    // Type name and block header; returns the block.
    size_t BeginRecord(const std::string& type, uint32_t version)
    {
        // Blocks are numbered in the order in which records begin, so a record has a lower index
        // than the records nested in it. The index stored in the header is the position of its
        // length in the table that Finish writes.
        Text(type);
        Word(version);
        const size_t index = m_blocks.size();
        Word(uint32_t(index));
        // Until EndRecord runs, the slot holds the offset at which the body starts, not its
        // length. Every BeginRecord therefore needs its EndRecord before Finish.
        m_blocks.push_back(uint32_t(m_bytes.size()));
        return index;
    }
    // Turns the start offset into a length: a body starting at offset 40 with the output now at
    // 100 gives 60. Nested records count with their headers and bodies, so this comes after they
    // are written.
    void EndRecord(size_t index) { m_blocks[index] = uint32_t(m_bytes.size()) - m_blocks[index]; }
    // Blocks of records that a raw body holds, by their lengths (they follow the body's own).
    void AddInnerBlocks(const std::vector<uint32_t>& lengths)
    {
        // The bytes of the raw body already contain block indices, which can't be renumbered.
        // Calling this straight after the body's own BeginRecord gives the lengths the table
        // positions those indices name; another record begun in between would shift them.
        m_blocks.insert(m_blocks.end(), lengths.begin(), lengths.end());
    }
    // The block table, as stored (never swapped).
    std::vector<uint8_t> Finish()
    {
        // The table goes behind all records because the lengths are known only then, and its count
        // comes last, so the table can be located from the end of the file. The bytes are moved
        // out, which leaves the writer spent.
        for (uint32_t length : m_blocks)
            Raw(&length, 4);
        const uint32_t count = uint32_t(m_blocks.size());
        Raw(&count, 4);
        return std::move(m_bytes);
    }

private:
    bool m_swap;
    std::vector<uint8_t> m_bytes;
    std::vector<uint32_t> m_blocks;
};

// Matches the exact type name. Null means the tool doesn't know the kind; <record> itself also
// gives null, so callers that check the kind let null pass and leave the decision to WriteRecord.
const qlnKindVersions* KindByName(const std::string& name)
{
    for (const qlnKindVersions& kind : qlnKinds)
        if (name == kind.m_type->GetName())
            return &kind;
    return nullptr;
}

// The fallbacks here form the identity placement. Dumper::Placement leaves out the values that
// equal those of a default qlnRenderParameters, so both sets of defaults have to agree, or a
// dumped movie would build to other values.
void WritePlacement(Writer& writer, const Element& element, uint32_t version)
{
    // Version 1 has no flag bytes, so the matrix and colour attributes have no effect there. From
    // version 2 any nonzero value is stored as 1.
    if (version >= 2)
    {
        writer.Byte(uint8_t(WordAttribute(element, "matrix", 0) != 0));
        writer.Byte(uint8_t(WordAttribute(element, "colour", 0) != 0));
    }
    writer.Float(FloatAttribute(element, "tx", 0.0f));
    writer.Float(FloatAttribute(element, "ty", 0.0f));
    writer.Float(FloatAttribute(element, "sx", 1.0f));
    writer.Float(FloatAttribute(element, "sy", 1.0f));
    writer.Float(FloatAttribute(element, "r0", 0.0f));
    writer.Float(FloatAttribute(element, "r1", 0.0f));
    writer.Float(FloatAttribute(element, "aspect", 1.0f));
    writer.Word(WordAttribute(element, "multiply", 0xFFFFFFFFu));
    writer.Word(WordAttribute(element, "add", 0));
}

// Blanks and line breaks are dropped first, so hex may be wrapped anywhere, even between the two
// digits of a byte: "0a 1" followed by "b" on the next line gives 0a 1b. An empty element gives no
// bytes.
std::vector<uint8_t> HexBytes(const Element& element)
{
    std::vector<uint8_t> bytes;
    std::string digits;
    for (char c : element.m_text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            digits += c;
    if (digits.size() % 2 != 0)
        Throw(element, "an odd number of hex digits");
    for (size_t i = 0; i < digits.size(); i += 2)
    {
        char* end = nullptr;
        const std::string pair = digits.substr(i, 2);
        const unsigned long value = std::strtoul(pair.c_str(), &end, 16);
        if (*end != '\0')
            Throw(element, "'" + pair + "' is not a hex byte");
        bytes.push_back(uint8_t(value));
    }
    return bytes;
}

void WriteHex(Writer& writer, const Element& element)
{
    const std::vector<uint8_t> bytes = HexBytes(element);
    writer.Raw(bytes.data(), bytes.size());
}

const qlnLanguage& Language()
{
    static const qlnLanguage language;
    return language;
}

// Listing text inside an element: each line without its leading blanks.
std::string ListingText(const std::string& text)
{
    // Each line of the element gives one line of output, blank ones included, so line numbers in
    // the assembler's messages count from the element's first line. An element whose text is a
    // line break, an indented instruction and a line break yields an empty line, the instruction
    // and another empty line.
    std::string out;
    size_t at = 0;
    while (at <= text.size())
    {
        // At the last line find returns npos, which min turns into the text's size. Then at
        // becomes size + 1 and the loop ends; with <= in the condition a last line without a line
        // break is still taken.
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        const size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos)
            out += line.substr(first);
        out += "\n";
        at = end + 1;
    }
    return out;
}

// Collects the messages of the action translator.
std::string* s_translationErrors = nullptr;
// The debug output hook is a plain function that receives just the text, so the destination comes
// from the file-level pointer. That pointer is set only while ScriptCode runs the translator.
void CollectTranslationError(const char* text)
{
    if (s_translationErrors != nullptr)
        *s_translationErrors += text;
}

// The items of an action record.
std::vector<uint8_t> ActionData(const Element& action)
{
    std::vector<uint8_t> data;
    // Appends a value as it lies in memory, whatever the movie's swap flag says. On a
    // little-endian host the u16 0x1234 gives 34 12, the same order in which ScriptCode writes the
    // length of an action record.
    auto put = [&](const void* value, size_t size) {
        const auto* bytes = static_cast<const uint8_t*>(value);
        data.insert(data.end(), bytes, bytes + size);
    };
    for (const auto& item : action.m_children)
    {
        const std::string& text = item->m_text;
        if (item->m_name == "byte" || item->m_name == "u16" || item->m_name == "i16")
        {
            const uint32_t value = ParseWord(*item, text);
            const bool byte = item->m_name == "byte";
            // ParseWord returns -5 as 0xFFFFFFFB; going back through int32_t restores the sign for
            // the i16 range test. So i16 takes -32768 to 32767, while u16 refuses -1, because that
            // arrives as 0xFFFFFFFF.
            const int64_t signedValue = int64_t(int32_t(value));
            if (byte ? value > 255 : (item->m_name == "u16" ? value > 0xFFFF : (signedValue < -32768 || signedValue > 32767)))
                Throw(*item, "'" + text + "' does not fit the item");
            // A byte item shares the 16-bit variable and copies just its first byte, which is the
            // low one on a little-endian host.
            const uint16_t half = uint16_t(value);
            put(&half, byte ? 1 : 2);
        }
        else if (item->m_name == "u32" || item->m_name == "i32")
        {
            const uint32_t value = ParseWord(*item, text);
            put(&value, 4);
        }
        else if (item->m_name == "f32")
        {
            const float value = ParseFloat(*item, text);
            put(&value, 4);
        }
        else if (item->m_name == "f64")
        {
            char* end = nullptr;
            const double value = std::strtod(text.c_str(), &end);
            if (text.empty() || *end != '\0')
                Throw(*item, "'" + text + "' is not a number");
            put(&value, 8);
        }
        else if (item->m_name == "text")
        {
            if (text.find('\0') != std::string::npos)
                Throw(*item, "a text holds no 0");
            // The size + 1 takes the terminator that c_str provides along with the text. A 0
            // inside would end the string early for a reader, hence the check before.
            put(text.c_str(), text.size() + 1);
        }
        else if (item->m_name == "bytes")
        {
            const std::vector<uint8_t> bytes = HexBytes(*item);
            put(bytes.data(), bytes.size());
        }
        else
            Throw(*item, "not an item of an action record");
    }
    return data;
}

// The byte code of a script element.
std::vector<uint8_t> ScriptCode(const Element& script)
{
    // The forms end in the same thing, byte code for the command's body. Hex is taken as it
    // stands, without assembling or checking, which lets the dump keep code whose listing doesn't
    // lead back to the same bytes.
    if (script.m_name == "code")
        return HexBytes(script);
    if (script.m_name == "script")
    {
        std::vector<uint8_t> code;
        std::string error;
        if (!twuiScript_CompileToCode(script.m_text, code, error))
            Throw(script, error);
        return code;
    }
    if (script.m_name == "asm")
    {
        // The indentation of the XML is stripped first, since the dump indents the listing to the
        // depth of its element.
        const pdrAssembly assembly = Language().Assemble(ListingText(script.m_text));
        if (!assembly.ok)
            Throw(script, assembly.error);
        return assembly.bytes;
    }
    if (script.m_name != "actions")
        Throw(script, "a script is <script>, <asm>, <actions> or <code>");
    std::vector<uint8_t> stream;
    for (const auto& action : script.m_children)
    {
        if (action->m_name != "action")
            Throw(*action, "an action stream holds <action>s");
        const uint32_t code = WordAttribute(*action, "code", 0);
        // A missing code attribute reads as 0 and is refused here too. Code 0 ends a Flash action
        // stream, so it can't stand for an action inside one.
        if (code == 0 || code > 255)
            Throw(*action, "an action code is 1 to 255");
        const std::vector<uint8_t> data = ActionData(*action);
        stream.push_back(uint8_t(code));
        // In Flash action records the top bit of the code says that a 16-bit length and that many
        // bytes follow. 300 bytes of data give the length bytes 2C 01, low byte first. A code
        // below 0x80 is a single byte, so data given for it would be read as further actions.
        if (code >= 0x80)
        {
            if (data.size() > 0xFFFF)
                Throw(*action, "an action record holds at most 65535 bytes");
            stream.push_back(uint8_t(data.size()));
            stream.push_back(uint8_t(data.size() >> 8));
            stream.insert(stream.end(), data.begin(), data.end());
        }
        else if (!data.empty())
            Throw(*action, "an action code below 0x80 has no data");
    }
    std::vector<uint8_t> code;
    std::string errors;
    // The order matters: the pointer is set before the hook goes in, and the previous hook is back
    // before the pointer is cleared and errors goes out of scope. Otherwise later debug output
    // would be written into a dead string.
    s_translationErrors = &errors;
    const qlnDebugOutputFunction previous = qlnSetDebugOutput(&CollectTranslationError);
    const bool translated = qlnTranslateActionStream(stream.data(), uint32_t(stream.size()), code);
    qlnSetDebugOutput(previous);
    s_translationErrors = nullptr;
    // A message counts as a failure even when the translator returns true, so an action it
    // complains about doesn't slip into the movie half translated.
    if (!translated || !errors.empty())
    {
        while (!errors.empty() && errors.back() == '\n')
            errors.pop_back();
        Throw(script, "the actions do not translate: " + errors);
    }
    return code;
}

// Declared ahead because the writers call each other: raw records, clip actions, command lists and
// fonts hold records, and those are written through here again.
void WriteRecord(Writer& writer, const Element& element);

// Returns the first child of that name, or null. For the sections of a movie this means that the
// first <timeline>, <characters> and so on counts.
const Element* Child(const Element& element, const char* name)
{
    for (const auto& child : element.m_children)
        if (child->m_name == name)
            return child.get();
    return nullptr;
}


void WriteRawRecord(Writer& writer, const Element& element)
{
    const std::string* type = element.Find("type");
    if (type == nullptr)
        Throw(element, "a record needs a type");
    // The version falls back to 1 here, since a raw type may be unknown to the tool and then has
    // no current version to look up.
    const size_t block = writer.BeginRecord(*type, WordAttribute(element, "version", 1));
    // The lengths of the blocks that records inside the raw bytes refer to. If this record gets
    // index 4, inner="20 8" fills indices 5 and 6, and the next record begins with 7, just as in
    // the dumped file.
    if (const std::string* inner = element.Find("inner"))
    {
        std::vector<uint32_t> lengths;
        size_t at = 0;
        while ((at = inner->find_first_not_of(' ', at)) != std::string::npos)
        {
            const size_t end = std::min(inner->find(' ', at), inner->size());
            lengths.push_back(ParseWord(element, inner->substr(at, end - at)));
            at = end;
        }
        // A nested <record> would take a block index of its own, which would no longer fit the
        // indices fixed inside the bytes. With inner given, the body is therefore limited to
        // <bytes>.
        for (const auto& item : element.m_children)
            if (item->m_name != "bytes")
                Throw(element, "a record with inner blocks holds bytes only");
        writer.AddInnerBlocks(lengths);
    }
    for (const auto& item : element.m_children)
    {
        // Any name not listed here is taken as a nested record, so a misspelled item ends in
        // WriteRecord's message that it is not a record the tool writes.
        if (item->m_name == "u32" || item->m_name == "i32")
            writer.Word(ParseWord(*item, item->m_text));
        else if (item->m_name == "f32")
            writer.Float(ParseFloat(*item, item->m_text));
        else if (item->m_name == "byte")
        {
            const uint32_t value = ParseWord(*item, item->m_text);
            if (value > 255)
                Throw(*item, "a byte above 255");
            writer.Byte(uint8_t(value));
        }
        else if (item->m_name == "string")
            writer.Text(item->m_text);
        else if (item->m_name == "bytes")
            WriteHex(writer, *item);
        else
            WriteRecord(writer, *item);
    }
    writer.EndRecord(block);
}

// The name lookup goes first and the number second, so a text that is neither fails as "not a
// 32-bit number". The dump relies on this order: it writes names where it has them and numbers for
// the rest.
uint32_t NamedNumber(const Element& element, const char* attribute, bool (*find)(const char*, uint32_t&))
{
    const std::string* text = element.Find(attribute);
    if (text == nullptr)
        Throw(element, std::string("a condition needs its ") + attribute);
    uint32_t value = 0;
    return find(text->c_str(), value) ? value : ParseWord(element, *text);
}

// The clip actions among the element's children: the u32 count, then each action.
void WriteClipActions(Writer& writer, const Element& element)
{
    // The children are collected first because the count stands in front of them in the file. What
    // follows for an action is its condition count, an event and key word for each condition, and
    // its command as a full record.
    std::vector<const Element*> actions;
    for (const auto& child : element.m_children)
        if (child->m_name == "clipAction")
            actions.push_back(child.get());
    writer.Word(uint32_t(actions.size()));
    for (const Element* action : actions)
    {
        std::vector<const Element*> conditions;
        // Conditions and the command may come in any order in the XML; the file has the conditions
        // first. The first child that isn't a condition is the command, and a second one is an
        // error.
        const Element* command = nullptr;
        for (const auto& child : action->m_children)
        {
            if (child->m_name == "condition")
                conditions.push_back(child.get());
            else if (command == nullptr)
                command = child.get();
            else
                Throw(*action, "a clip action holds one command record");
        }
        if (command == nullptr)
            Throw(*action, "a clip action holds one command record");
        writer.Word(uint32_t(conditions.size()));
        for (const Element* condition : conditions)
        {
            writer.Word(NamedNumber(*condition, "event", &qlnFindClipEvent));
            writer.Word(NamedNumber(*condition, "key", &qlnFindKeyCode));
        }
        WriteRecord(writer, *command);
    }
}

// The records among the element's children (not its clip actions).
void WriteCommandList(Writer& writer, const Element& element)
{
    // A button keeps its clip actions among the same children and WriteRecord writes them before
    // this list, so they are left out of both the count and the records here.
    std::vector<const Element*> commands;
    for (const auto& child : element.m_children)
        if (child->m_name != "clipAction")
            commands.push_back(child.get());
    writer.Word(uint32_t(commands.size()));
    for (const Element* command : commands)
        WriteRecord(writer, *command);
}

// ---------------------------------------------------------------------------
// Shapes, bitmaps, texts and fonts

bool ReadWholeFile(const char* path, std::string& contents);

// Numbers of a list attribute ("1 2 3"), empty when absent.
template <typename T, typename Parse>
std::vector<T> ListAttribute(const Element& element, const char* name, Parse parse)
{
    std::vector<T> values;
    const std::string* text = element.Find(name);
    if (text == nullptr)
        return values;
    size_t at = 0;
    // Runs of separators count as one, so "1, 2,,3" gives three values. An attribute holding
    // nothing but separators gives an empty list, like an absent one; FloatsOf looks at Find to
    // tell them apart.
    while ((at = text->find_first_not_of(" \t\n,", at)) != std::string::npos)
    {
        const size_t end = std::min(text->find_first_of(" \t\n,", at), text->size());
        values.push_back(parse(element, text->substr(at, end - at)));
        at = end;
    }
    return values;
}
std::vector<float> Floats(const Element& element, const char* name)
{
    return ListAttribute<float>(element, name, &ParseFloat);
}
std::vector<uint32_t> Words(const Element& element, const char* name)
{
    return ListAttribute<uint32_t>(element, name, &ParseWord);
}

typedef std::vector<std::pair<float, uint32_t>> LineStyles;

// "width colour width colour ...": widths as numbers, colours as words.
LineStyles LineStylesOf(const Element& element)
{
    // The items stay text at first because widths and colours alternate. Read as words, a width of
    // 1.5 would be refused; read as floats, a 32-bit colour would lose its low bits.
    const std::vector<std::string> items =
        ListAttribute<std::string>(element, "lineStyles", [](const Element&, const std::string& text) { return text; });
    if (items.size() % 2 != 0)
        Throw(element, "line styles are pairs of width and colour");
    LineStyles styles;
    for (size_t i = 0; i < items.size(); i += 2)
        styles.emplace_back(ParseFloat(element, items[i]), ParseWord(element, items[i + 1]));
    return styles;
}

// Exactly count numbers, or the fallback when the attribute is absent.
std::vector<float> FloatsOf(const Element& element, const char* name, size_t count, std::vector<float> fallback)
{
    // Callers that require the attribute pass an empty fallback and treat an empty result as
    // missing. A present attribute must have exactly count numbers, so an empty one throws and
    // can't be mistaken for a missing one.
    std::vector<float> values = Floats(element, name);
    if (element.Find(name) == nullptr)
        return fallback;
    if (values.size() != count)
        Throw(element, std::string(name) + " takes " + std::to_string(count) + " numbers");
    return values;
}

typedef std::vector<std::pair<float, float>> Polygon;

Polygon PointsOf(const Element& element)
{
    // A missing attribute gives an empty polygon, which PolygonEdges turns into no edges. Odd
    // counts are refused, as the loop below reads two values at a time.
    const std::vector<float> values = Floats(element, "points");
    if (values.size() % 2 != 0)
        Throw(element, "points come in pairs");
    Polygon points;
    for (size_t i = 0; i < values.size(); i += 2)
        points.emplace_back(values[i], values[i + 1]);
    return points;
}

// Decodes UTF-8 text into code points (a bad sequence is an error).
std::vector<uint32_t> CodePoints(const Element& element, const std::string& text)
{
    std::vector<uint32_t> codes;
    for (size_t i = 0; i < text.size();)
    {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The high bits of the lead byte give the number of bytes after it: 110 means one, 1110
        // two, 11110 three. A continuation byte in lead position falls through to -1.
        const int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
        // The last byte of the sequence, at i + extra, has to lie inside the text before the loop
        // below reads it. For a single byte the added 1 makes this part of the test false.
        if (extra < 0 || i + size_t(extra) >= text.size() + (extra == 0 ? 1 : 0))
            Throw(element, "the text is not UTF-8");
        // The mask leaves the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or
        // three bytes after it. For C3 A9 that is 3, and 3 << 6 | 0x29 gives 0xE9.
        uint32_t code = extra == 0 ? lead : lead & (0x3Fu >> extra);
        for (int k = 1; k <= extra; ++k)
        {
            const auto next = static_cast<unsigned char>(text[i + size_t(k)]);
            if ((next >> 6) != 2)
                Throw(element, "the text is not UTF-8");
            code = code << 6 | (next & 0x3Fu);
        }
        codes.push_back(code);
        i += size_t(extra) + 1;
    }
    return codes;
}

// An edge as it goes into the file. PolygonEdges puts the upper end first, or the left one when
// the edge is horizontal, so y0 <= y1 holds; x0 may be greater than x1. The two nibbles of fills
// are colour indices, one for each side of the edge.
struct EdgeOut
{
    float x0, y0, x1, y1;
    uint8_t fills;
    uint8_t line;
};

// The edges of a polygon (closed when its last point is its first) with the fill on the side
// its low nibble names while the edge runs downwards as given: reversed edges swap the nibbles.
void PolygonEdges(const Element& element, const Polygon& points, uint32_t fill, uint32_t line,
                  std::vector<EdgeOut>& edges)
{
    // A fill index must fit a nibble of EdgeOut::fills and a line index must fit its byte.
    // Checking here, ahead of the casts below, keeps larger values from being cut down to a wrong
    // index.
    if (fill >= qlnRasterisedShape::MaxColours || line > 255)
        Throw(element, "a fill index is below 16, a line style index below 256");
    // Written as i + 1 < size, so that an empty polygon and a single point give no edges; size() -
    // 1 would wrap around for the empty one. No closing edge is added here.
    for (size_t i = 0; i + 1 < points.size(); ++i)
    {
        EdgeOut edge{points[i].first, points[i].second, points[i + 1].first, points[i + 1].second, uint8_t(fill),
                     uint8_t(line)};
        if (edge.x0 == edge.x1 && edge.y0 == edge.y1)
            continue;
        // Turning an edge round exchanges its left and right sides, so the nibbles change places:
        // fill 1 is 0x01 on an edge given downwards and 0x10 on one given upwards. The fill thus
        // stays on the same side of the outline all the way round.
        if (edge.y0 > edge.y1 || (edge.y0 == edge.y1 && edge.x0 > edge.x1))
        {
            std::swap(edge.x0, edge.x1);
            std::swap(edge.y0, edge.y1);
            edge.fills = uint8_t(edge.fills << 4 | edge.fills >> 4);
        }
        edges.push_back(edge);
    }
}

// Colour table, edges, line styles and bounds (those of the edges when not given).
void WriteRasterisedBody(Writer& writer, const Element& element, const std::vector<uint32_t>& colours,
                         const std::vector<EdgeOut>& edges, const LineStyles& lineStyles,
                         const std::vector<float>& bounds)
{
    if (colours.empty() || colours.size() > qlnRasterisedShape::MaxColours)
        Throw(element, "a rasterised shape has 1 to 16 colours");
    if (edges.size() > qlnRasterisedShape::MaxEdges)
        Throw(element, "a rasterised shape has at most 1280 edges");
    writer.Word(uint32_t(colours.size()));
    for (uint32_t colour : colours)
        writer.Word(colour);
    writer.Word(uint32_t(edges.size()));
    // Stays all zero when there are no edges, so an empty shape gets empty bounds at the origin.
    float box[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < edges.size(); ++i)
    {
        const EdgeOut& e = edges[i];
        const bool horizontal = e.y0 == e.y1;
        writer.Float(e.x0);
        writer.Float(e.y0);
        writer.Float(e.x1);
        writer.Float(e.y1);
        // The change of x for a step of 1 in y: an edge from 0,0 to 10,5 gives 2. A horizontal
        // edge would divide by zero, so it gets 0 here and a 1 in the byte after it.
        writer.Float(horizontal ? 0.0f : (e.x1 - e.x0) / (e.y1 - e.y0));
        writer.Byte(horizontal ? 1 : 0);
        writer.Byte(0);
        writer.Byte(e.fills);
        writer.Byte(e.line);
        // The x values need sorting because PolygonEdges orders the ends by y. For y the order
        // holds already, so y0 serves as the minimum and y1 as the maximum below.
        const float xs[2] = {std::min(e.x0, e.x1), std::max(e.x0, e.x1)};
        // The first edge sets the box. Starting from the zeros would pull the origin into the
        // bounds of a shape that lies away from it.
        if (i == 0)
        {
            box[0] = xs[0];
            box[1] = e.y0;
            box[2] = xs[1];
            box[3] = e.y1;
        }
        box[0] = std::min(box[0], xs[0]);
        box[1] = std::min(box[1], e.y0);
        box[2] = std::max(box[2], xs[1]);
        box[3] = std::max(box[3], e.y1);
    }
    writer.Word(uint32_t(lineStyles.size()));
    for (const auto& style : lineStyles)
    {
        writer.Float(style.first);
        writer.Word(style.second);
    }
    for (int i = 0; i < 4; ++i)
        writer.Float(bounds.empty() ? box[i] : bounds[size_t(i)]);
}

void WriteRasterisedShape(Writer& writer, const Element& element)
{
    std::vector<EdgeOut> edges;
    for (const auto& child : element.m_children)
    {
        const uint32_t fill = WordAttribute(*child, "fill", 1);
        const uint32_t line = WordAttribute(*child, "line", 0);
        if (child->m_name == "edge")
        {
            const std::vector<float> ends = FloatsOf(*child, "ends", 4, {});
            if (ends.empty())
                Throw(*child, "an edge needs its ends \"x0 y0 x1 y1\"");
            // A single edge goes through PolygonEdges as an open polygon of two points, so it gets
            // the same ordering, nibble swap and index checks as the others.
            PolygonEdges(*child, {{ends[0], ends[1]}, {ends[2], ends[3]}}, fill, line, edges);
        }
        else if (child->m_name == "polygon")
        {
            Polygon points = PointsOf(*child);
            // PolygonEdges joins neighbouring points only, so the first point is repeated to close
            // the outline, unless the source has done so.
            if (!points.empty() && points.back() != points.front())
                points.push_back(points.front());
            PolygonEdges(*child, points, fill, line, edges);
        }
        else if (child->m_name == "rect")
        {
            const std::vector<float> r = FloatsOf(*child, "box", 4, {});
            if (r.empty())
                Throw(*child, "a rect needs its box \"x y width height\"");
            const float x1 = r[0] + r[2], y1 = r[1] + r[3];
            // The corners run along the top (with y growing downwards), down the right side and
            // back. For the box "0 0 10 5" with fill 1, the edge at x = 10 keeps 0x01 and the one
            // at x = 0 is turned and gets 0x10, so the fill lies between the two.
            PolygonEdges(*child, {{r[0], r[1]}, {x1, r[1]}, {x1, y1}, {r[0], y1}, {r[0], r[1]}}, fill, line, edges);
        }
        else
            Throw(*child, "a rasterised shape holds <edge>, <polygon> and <rect>");
    }
    const std::vector<uint32_t> colours = element.Find("colours") ? Words(element, "colours") : std::vector<uint32_t>{0};
    // Without the attribute there is one style of width 0, so the default line index 0 names an
    // existing entry. An attribute that is present but empty writes no styles.
    const LineStyles lines = element.Find("lineStyles") ? LineStylesOf(element) : LineStyles{{0.0f, 0u}};
    WriteRasterisedBody(writer, element, colours, edges, lines, FloatsOf(element, "bounds", 4, {}));
}

// Unlike the bounds of a rasterised shape, these are not worked out from the contents; without the
// attribute four zeros are written.
void WriteBounds(Writer& writer, const Element& element)
{
    for (float value : FloatsOf(element, "bounds", 4, {0, 0, 0, 0}))
        writer.Float(value);
}

void WriteBitmapShape(Writer& writer, const Element& element, uint32_t version)
{
    writer.Byte(uint8_t(WordAttribute(element, "orientation", 0) != 0));
    writer.Float(FloatAttribute(element, "outlineWidth", 0.0f));
    writer.Word(WordAttribute(element, "outlineColour", 0));
    if (version >= 2)
        WriteBounds(writer, element);
    // Fills and paths may be mixed in the XML, but the file holds all fills behind one count and
    // then all paths behind another, so they are sorted into two lists first. Within a list the
    // XML order is kept.
    std::vector<const Element*> fills, paths;
    for (const auto& child : element.m_children)
    {
        if (child->m_name == "fill")
            fills.push_back(child.get());
        else if (child->m_name == "path")
            paths.push_back(child.get());
        else
            Throw(*child, "a bitmap shape holds <fill> and <path>");
    }
    writer.Word(uint32_t(fills.size()));
    for (const Element* fill : fills)
    {
        writer.Word(WordAttribute(*fill, "bitmap", 0));
        // Without a matrix the fill gets the identity.
        for (float value : FloatsOf(*fill, "matrix", 16, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}))
            writer.Float(value);
    }
    writer.Word(uint32_t(paths.size()));
    for (const Element* path : paths)
    {
        const Polygon points = PointsOf(*path);
        writer.Word(uint32_t(points.size()));
        for (const auto& point : points)
        {
            writer.Float(point.first);
            writer.Float(point.second);
        }
        writer.Word(WordAttribute(*path, "fill", 0));
    }
}

// Pixels of a bitmap: a fill value and <rect box="x y w h" colour="..."/>s drawn over it, rows
// laid out as the version stores them (padded to 32 bits from version 2).
std::vector<uint8_t> BitmapPixels(const Element& element, uint32_t version, uint32_t width, uint32_t height,
                                  uint32_t bitsPerPixel)
{
    // The engine's own function gives the size, so row padding follows the version in one place.
    // The 64-bit result is held against the limit of 67108864 bytes before anything is allocated.
    const uint64_t size = qlnBitmap::PixelBytes(version, width, height, bitsPerPixel);
    if (size > (64u << 20))
        Throw(element, "a bitmap of more than 64 MB");
    std::vector<uint8_t> pixels(size_t(size), 0);
    // Below 8 bits per pixel this is 0 and the pixels stay zero: fill and <rect>s are not looked
    // at. Returning here for a height of 0 also keeps the division below from dividing by zero.
    const uint32_t bytesPerPixel = bitsPerPixel / 8;
    if (bytesPerPixel == 0 || height == 0)
        return pixels;
    // Dividing the total by the height gives the stored row length including its padding. A row of
    // 3 pixels at 24 bits has 9 bytes of pixels and takes 12 when padded to 32 bits.
    const size_t row = size_t(size / height);
    // Paints a rectangle, clipped at the right and bottom borders of the bitmap. The value goes in
    // lowest byte first, so 0x11223344 at 32 bits is stored as 44 33 22 11 whatever the movie's
    // byte order; bytes past the fourth are 0.
    auto paint = [&](uint32_t x0, uint32_t y0, uint32_t w, uint32_t h, uint32_t value) {
        for (uint32_t y = y0; y < std::min(height, y0 + h); ++y)
            for (uint32_t x = x0; x < std::min(width, x0 + w); ++x)
                for (uint32_t b = 0; b < bytesPerPixel && size_t(x + 1) * bytesPerPixel <= row; ++b)
                    pixels[y * row + x * bytesPerPixel + b] = uint8_t(b < 4 ? value >> (8 * b) : 0);
    };
    // The fill covers the whole bitmap and must come first. The rectangles then follow in document
    // order, a later one over an earlier one.
    paint(0, 0, width, height, WordAttribute(element, "fill", 0));
    for (const auto& child : element.m_children)
    {
        if (child->m_name != "rect")
            Throw(*child, "a bitmap holds <rect>s");
        const std::vector<uint32_t> box = Words(*child, "box");
        if (box.size() != 4)
            Throw(*child, "a rect needs its box \"x y width height\"");
        paint(box[0], box[1], box[2], box[3], WordAttribute(*child, "colour", 0));
    }
    return pixels;
}

void WriteBitmap(Writer& writer, const Element& element, uint32_t version)
{
    const uint32_t width = WordAttribute(element, "width", 1);
    const uint32_t height = WordAttribute(element, "height", 1);
    const uint32_t bitsPerPixel = WordAttribute(element, "bpp", 32);
    const uint32_t format = WordAttribute(element, "format", 0);
    const std::vector<uint32_t> palette = Words(element, "palette");
    writer.Word(width);
    writer.Word(height);
    writer.Word(bitsPerPixel);
    writer.Word(format);
    writer.Word(uint32_t(palette.size()));
    // Eight-bit bitmaps keep indices and palette; other formats than 0, 2 and 3 store no pixels.
    if (bitsPerPixel != 8 && format != 0 && format != 2 && format != 3)
        return;
    const std::vector<uint8_t> pixels = BitmapPixels(element, version, width, height, bitsPerPixel);
    // Pixels and palette entries go through Raw, so the movie's swap flag doesn't touch them. The
    // palette follows the pixels, while its count already stands in the header above.
    writer.Raw(pixels.data(), pixels.size());
    if (bitsPerPixel == 8)
        for (uint32_t entry : palette)
            writer.Raw(&entry, 4);
}

// DXT5 blocks of one colour (0xRRGGBB), width x height bytes.
void WriteDxtBitmap(Writer& writer, const Element& element)
{
    const uint32_t width = WordAttribute(element, "width", 4);
    const uint32_t height = WordAttribute(element, "height", 4);
    const uint32_t format = WordAttribute(element, "format", 3);
    // DXT5 takes 16 bytes for a block of 4 x 4 pixels, which is one byte a pixel. The product is
    // formed in 64 bits so that large sides can't wrap around and pass the limit.
    const uint64_t size = uint64_t(width) * height;
    if (size > (64u << 20))
        Throw(element, "a bitmap of more than 64 MB");
    writer.Word(width);
    writer.Word(height);
    writer.Word(format);
    writer.Word(WordAttribute(element, "dataSize", uint32_t(size)));
    // For other formats the record ends after its header, as the block built below is DXT5.
    if (format != 3)
        return;
    const uint32_t rgb = WordAttribute(element, "colour", 0);
    // Keeps the top 5, 6 and 5 bits of red, green and blue. 0xFF8040 gives 31, 32 and 8, which is
    // 0xFC08, stored as 08 FC.
    const uint16_t colour565 = uint16_t(((rgb >> 19) & 0x1F) << 11 | ((rgb >> 10) & 0x3F) << 5 | ((rgb >> 3) & 0x1F));
    // Both alpha ends are 255 and both colour ends are the same, and all pixel indices are 0, so
    // each pixel takes the first end: opaque and in the given colour. As all blocks are equal,
    // their order in the image doesn't matter.
    const uint8_t block[16] = {255, 255, 0, 0, 0, 0, 0, 0, uint8_t(colour565), uint8_t(colour565 >> 8),
                               uint8_t(colour565), uint8_t(colour565 >> 8), 0, 0, 0, 0};
    std::vector<uint8_t> pixels(static_cast<size_t>(size));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = block[i % 16];
    writer.Raw(pixels.data(), pixels.size());
}

void WriteDynamicText(Writer& writer, const Element& element, uint32_t version)
{
    WriteBounds(writer, element);
    writer.Word(WordAttribute(element, "font", 0));
    writer.Float(FloatAttribute(element, "height", 12.0f));
    writer.Word(WordAttribute(element, "colour", 0xFFFFFFFFu));
    writer.Text(TextAttribute(element, "text"));
    // The later fields are added version by version in the order of the file. A text written as
    // version 3 has align and margins but none of the fields after them, and their attributes are
    // then not looked at.
    if (version >= 2)
        writer.Word(WordAttribute(element, "align", 0));
    if (version >= 3)
        for (float value : FloatsOf(element, "margins", 4, {0, 0, 0, 0}))
            writer.Float(value);
    if (version >= 4)
        writer.Text(TextAttribute(element, "variable"));
    if (version >= 5)
    {
        writer.Byte(uint8_t(WordAttribute(element, "editable", 0) != 0));
        writer.Byte(uint8_t(WordAttribute(element, "password", 0) != 0));
    }
    if (version >= 6)
        writer.Word(WordAttribute(element, "maxLength", 32));
}

// A font's glyphs: its codes and the outline and advance of each (faces only).
struct FontGlyphs
{
    // The two lists run in parallel: outline i belongs to code i. WriteStaticText finds an index
    // in codes and uses it in outlines and as the glyph index in the file.
    std::vector<uint32_t> codes;
    std::vector<twuiGlyphOutline> outlines;
};

// What the writers need to know beyond their own element, for the length of one twuiMovie_Build
// call. BuildMovie fills the fonts before it writes any character, so a static text may stand
// before its font.
struct BuildContext
{
    std::string fontFolder;
    std::map<uint32_t, FontGlyphs> fonts;  // by character id
    uint32_t character = 0;                // the character being written
};
// Points to the context on the stack of twuiMovie_Build and is null outside it. As it is shared by
// the whole file, builds have to run one after the other.
BuildContext* s_build = nullptr;

// The glyphs of a <qlnFont face="..." characters="...">: the face read from the font folder.
FontGlyphs FaceGlyphs(const Element& element)
{
    FontGlyphs glyphs;
    const std::string face = TextAttribute(element, "face");
    // The name is joined to the font folder below, so it may not contain a slash: a face is looked
    // up in that folder itself and not by a path.
    if (face.empty() || face.find('/') != std::string::npos)
        Throw(element, "a face is a file name of the font folder");
    glyphs.codes = CodePoints(element, TextAttribute(element, "characters"));
    const std::string folder = s_build != nullptr ? s_build->fontFolder : twuiFont_DefaultFolder();
    std::string bytes;
    if (!ReadWholeFile((folder + "/" + face).c_str(), bytes))
        Throw(element, "cannot read the face " + folder + "/" + face);
    std::string error;
    // There has to be one outline for each code, in the same order, because the index of a code is
    // used for its outline too.
    if (!twuiFont_Outlines(std::vector<uint8_t>(bytes.begin(), bytes.end()), glyphs.codes, glyphs.outlines, error))
        Throw(element, face + ": " + error);
    return glyphs;
}

void WriteFont(Writer& writer, const Element& element, uint32_t id)
{
    writer.Text(TextAttribute(element, "name"));
    const std::vector<uint32_t> values = Words(element, "values");
    // An absent attribute means three zeros. A present one must have all three, so an empty
    // values="" is an error and doesn't count as absent.
    if (element.Find("values") != nullptr && values.size() != 3)
        Throw(element, "values takes 3 numbers");
    for (size_t i = 0; i < 3; ++i)
        writer.Word(values.empty() ? 0 : values[i]);
    const FontGlyphs* glyphs = nullptr;
    if (element.Find("face") != nullptr && s_build != nullptr)
    {
        // BuildMovie has normally read the face already under this id. It is read here for a font
        // its first pass doesn't see, such as one nested in a raw <record>. The pointer taken
        // below stays valid, as map entries don't move.
        auto found = s_build->fonts.find(id);
        if (found == s_build->fonts.end())
            found = s_build->fonts.emplace(id, FaceGlyphs(element)).first;
        glyphs = &found->second;
    }
    const std::vector<uint32_t> codes = glyphs != nullptr ? glyphs->codes : Words(element, "codes");
    writer.Word(uint32_t(codes.size()));
    for (uint32_t code : codes)
        writer.Word(code);
    // Without a face the codes come from the attribute and the glyphs from the child records. The
    // two counts are written separately and are not compared.
    if (glyphs == nullptr)
    {
        writer.Word(uint32_t(element.m_children.size()));
        for (const auto& child : element.m_children)
            WriteRecord(writer, *child);
        return;
    }
    // Each glyph a rasterised shape: colour 1 inside its contours.
    writer.Word(uint32_t(glyphs->outlines.size()));
    for (const twuiGlyphOutline& outline : glyphs->outlines)
    {
        // The glyphs are records nested in the font's block, so they take the block indices after
        // the font's own, and the font's length covers them.
        const size_t block = writer.BeginRecord(qlnTypeIdentity::RasterisedShape.GetName(), 2);
        std::vector<EdgeOut> edges;
        // The contours are used as they come: PolygonEdges adds no closing edge. Fill 1 names the
        // second of the two colours written below. A glyph without contours still gets its record,
        // with no edges and bounds of zero, so the glyph indices stay in step with the codes.
        for (const auto& contour : outline.contours)
            PolygonEdges(element, contour, 1, 0, edges);
        WriteRasterisedBody(writer, element, {0, 0xFFFFFFFFu}, edges, {{0.0f, 0u}}, {});
        writer.EndRecord(block);
    }
}

// Runs of glyphs: <run font="id" colour x y height>text</run> takes the glyphs and advances of a
// font made from a face in this movie; <glyph index advance/>s inside a run give them directly.
void WriteStaticText(Writer& writer, const Element& element)
{
    WriteBounds(writer, element);
    writer.Word(uint32_t(element.m_children.size()));
    for (const auto& run : element.m_children)
    {
        if (run->m_name != "run")
            Throw(*run, "a static text holds <run>s");
        const uint32_t fontId = WordAttribute(*run, "font", 0);
        const float height = FloatAttribute(*run, "height", 1.0f);
        writer.Word(fontId);
        writer.Word(WordAttribute(*run, "colour", 0xFFFFFFFFu));
        // The two flags say whether the run gives a position of its own, which a 0 in the value
        // can't express. The values are written in either case, so the record keeps its length.
        writer.Byte(run->Find("x") != nullptr ? 1 : 0);
        writer.Byte(run->Find("y") != nullptr ? 1 : 0);
        writer.Float(FloatAttribute(*run, "x", 0.0f));
        writer.Float(FloatAttribute(*run, "y", 0.0f));
        writer.Float(height);
        std::vector<std::pair<uint32_t, float>> glyphs;
        for (const auto& glyph : run->m_children)
            glyphs.emplace_back(WordAttribute(*glyph, "index", 0), FloatAttribute(*glyph, "advance", 0.0f));
        std::string text = run->m_text;
        // The text counts only when the run has no child elements; with <glyph>s inside, the
        // blanks between them are ignored. Without them each character of the text needs a glyph,
        // line breaks and indentation included.
        if (run->m_children.empty() && !text.empty())
        {
            const auto font = s_build != nullptr ? s_build->fonts.find(fontId) : std::map<uint32_t, FontGlyphs>::iterator();
            if (s_build == nullptr || font == s_build->fonts.end())
                Throw(*run, "the text of a run needs a font made from a face in this movie");
            for (uint32_t code : CodePoints(*run, text))
            {
                // The first match wins, so a character listed twice in the font uses its first
                // glyph.
                const auto at = std::find(font->second.codes.begin(), font->second.codes.end(), code);
                if (at == font->second.codes.end())
                    Throw(*run, "the font has no glyph for the character " + std::to_string(code));
                const size_t index = size_t(at - font->second.codes.begin());
                // The advances of the outlines are for a height of 1 and are scaled to the run:
                // 0.5 at a height of 12 gives 6.
                glyphs.emplace_back(uint32_t(index), font->second.outlines[index].advance * height);
            }
        }
        writer.Word(uint32_t(glyphs.size()));
        for (const auto& glyph : glyphs)
        {
            writer.Word(glyph.first);
            writer.Float(glyph.second);
        }
    }
}

// Writes one element as a record of its kind: header, then the fields in file order, then the
// block length. The order of the writes and the version tests below are the file format itself,
// and Dumper reads the same fields back through the engine.
void WriteRecord(Writer& writer, const Element& element)
{
    if (element.m_name == "record")
        return WriteRawRecord(writer, element);
    const qlnKindVersions* kind = KindByName(element.m_name);
    const bool sprite = kind != nullptr && kind->m_type->IsDerivedFrom(&qlnTypeIdentity::Sprite);
    if (kind == nullptr)
        Throw(element, "not a record the tool writes (a <record> writes any kind)");
    // The version attribute picks an older layout, and the tests below then leave out the fields
    // it doesn't have. The dump gives the attribute just where a record wasn't of the current
    // version.
    const uint32_t version = WordAttribute(element, "version", kind->m_current);
    const size_t block = writer.BeginRecord(element.m_name, version);
    const utlRTTI* type = kind->m_type;
    if (type == &qlnTypeIdentity::PlaceShape || type == &qlnTypeIdentity::ReplaceShape)
    {
        writer.Word(WordAttribute(element, "depth", 0));
        if (version >= 3)
        {
            // Presence of the attribute sets the flag, so clipDepth="0" is a clip depth of 0 and
            // differs from having none. The word follows in both cases.
            writer.Byte(uint8_t(element.Find("clipDepth") != nullptr));
            writer.Word(WordAttribute(element, "clipDepth", 0));
        }
        writer.Word(WordAttribute(element, "character", 0));
        if (type == &qlnTypeIdentity::ReplaceShape && version >= 4)
            writer.Byte(uint8_t(WordAttribute(element, "takePlacement", 1) != 0));
        WritePlacement(writer, element, version);
        writer.Text(TextAttribute(element, "name"));
        // clipActions="1" without <clipAction> children writes the flag and a count of 0, an empty
        // list, which is not the same bytes as no list. Dumper::Command gives the attribute for
        // just that case.
        const bool hasActions = WordAttribute(element, "clipActions", 0) != 0 || Child(element, "clipAction") != nullptr;
        writer.Byte(hasActions ? 1 : 0);
        if (hasActions)
            WriteClipActions(writer, element);
    }
    else if (sprite)
    {
        // Buttons derive from sprites and share this branch. Their clip actions stand in front of
        // the frame count and the command list.
        if (type == &qlnTypeIdentity::Button)
            WriteClipActions(writer, element);
        // An unknown frame count is stored as a reserved value. Dumper::Resource leaves the
        // attribute out for it, which leads back here to the same word.
        writer.Word(WordAttribute(element, "frameCount", qlnSprite::UnknownFrameCount));
        WriteCommandList(writer, element);
    }
    else if (type == &qlnTypeIdentity::PindrelCommand)
    {
        if (element.m_children.size() != 1)
            Throw(element, "a script command holds one script: <script>, <asm>, <actions> or <code>");
        const std::vector<uint8_t> code = ScriptCode(*element.m_children[0]);
        writer.Word(uint32_t(code.size()));
        writer.Raw(code.data(), code.size());
    }
    else if (type == &qlnTypeIdentity::MoveShape)
    {
        writer.Word(WordAttribute(element, "depth", 0));
        WritePlacement(writer, element, version);
    }
    else if (type == &qlnTypeIdentity::RemoveShape)
        writer.Word(WordAttribute(element, "depth", 0));
    else if (type == &qlnTypeIdentity::SetBackgroundColor)
        writer.Word(WordAttribute(element, "colour", 0));
    else if (type == &qlnTypeIdentity::SetFrameLabel)
        writer.Text(TextAttribute(element, "label"));
    else if (type == &qlnTypeIdentity::BitmapShape)
        WriteBitmapShape(writer, element, version);
    else if (type == &qlnTypeIdentity::RasterisedShape)
        WriteRasterisedShape(writer, element);
    else if (type == &qlnTypeIdentity::Bitmap)
        WriteBitmap(writer, element, version);
    else if (type == &qlnTypeIdentity::DxtBitmap)
        WriteDxtBitmap(writer, element);
    else if (type == &qlnTypeIdentity::DynamicText)
        WriteDynamicText(writer, element, version);
    else if (type == &qlnTypeIdentity::StaticText)
        WriteStaticText(writer, element);
    else if (type == &qlnTypeIdentity::Font)
        WriteFont(writer, element, s_build != nullptr ? s_build->character : 0);
    // Kinds without a branch above, such as qlnShowFrame, arrive here with nothing written since
    // the header, so their block length is 0.
    writer.EndRecord(block);
}

// Writes the sections in the fixed order of the file: header, characters, timeline, exports,
// imports. Each of the four lists has its count even when its element is missing, because
// Dumper::Dump expects a count at that place.
std::vector<uint8_t> BuildMovie(const Element& movie)
{
    if (movie.m_name != "movie")
        Throw(movie, "the root element must be <movie>");
    const bool swap = WordAttribute(movie, "swap", 0) != 0;
    Writer writer(swap);
    // The byte-order flag is a single byte at the very start, so it can be read before the order
    // of the words is known.
    writer.Byte(swap ? 1 : 0);
    writer.Word(WordAttribute(movie, "version", 1));
    writer.Word(WordAttribute(movie, "header", 0xFFFFFFFFu));
    writer.Float(FloatAttribute(movie, "width", 0.0f));
    writer.Float(FloatAttribute(movie, "height", 0.0f));
    const Element* characters = Child(movie, "characters");
    // Fonts made from faces first: static texts take their glyphs and advances.
    if (characters != nullptr && s_build != nullptr)
        for (const auto& character : characters->m_children)
            if (character->m_children.size() == 1 && character->m_children[0]->m_name == "qlnFont" &&
                character->m_children[0]->Find("face") != nullptr)
                s_build->fonts.emplace(WordAttribute(*character, "id", 0), FaceGlyphs(*character->m_children[0]));
    writer.Word(characters != nullptr ? uint32_t(characters->m_children.size()) : 0);
    if (characters != nullptr)
        for (const auto& character : characters->m_children)
        {
            if (character->m_children.size() != 1)
                Throw(*character, "a character holds one record");
            // Null gets past this test, since it may be a raw <record>. An unknown name gets past
            // as well and is refused by WriteRecord.
            const qlnKindVersions* kind = KindByName(character->m_children[0]->m_name);
            if (kind != nullptr && kind->m_type->IsDerivedFrom(&qlnTypeIdentity::Command))
                Throw(*character->m_children[0], "a character is no frame command");
            writer.Word(WordAttribute(*character, "id", 0));
            // WriteFont looks up its glyphs by this id, so it is set before the record is written.
            if (s_build != nullptr)
                s_build->character = WordAttribute(*character, "id", 0);
            WriteRecord(writer, *character->m_children[0]);
        }
    const Element* timeline = Child(movie, "timeline");
    writer.Word(timeline != nullptr ? uint32_t(timeline->m_children.size()) : 0);
    if (timeline != nullptr)
        for (const auto& command : timeline->m_children)
        {
            const qlnKindVersions* kind = KindByName(command->m_name);
            // The counterpart of the test for characters: a known kind must be a command here,
            // while a raw <record> is taken on trust of its type name.
            if (kind != nullptr && !kind->m_type->IsDerivedFrom(&qlnTypeIdentity::Command))
                Throw(*command, "a timeline holds frame commands");
            WriteRecord(writer, *command);
        }
    const Element* exports = Child(movie, "exports");
    writer.Word(exports != nullptr ? uint32_t(exports->m_children.size()) : 0);
    if (exports != nullptr)
        for (const auto& entry : exports->m_children)
        {
            writer.Text(TextAttribute(*entry, "name"));
            writer.Word(WordAttribute(*entry, "id", 0));
        }
    const Element* imports = Child(movie, "imports");
    writer.Word(imports != nullptr ? uint32_t(imports->m_children.size()) : 0);
    if (imports != nullptr)
        for (const auto& entry : imports->m_children)
        {
            // The name is checked before anything of the entry is written. An entry without a
            // library attribute has an empty name and is refused here as well.
            if (!qlnIsValidLibraryName(TextAttribute(*entry, "library").c_str()))
                Throw(*entry, "a library name has 1 to 32 characters");
            writer.Word(WordAttribute(*entry, "id", 0));
            writer.Text(TextAttribute(*entry, "library"));
            writer.Text(TextAttribute(*entry, "symbol"));
        }
    // The block table goes out last, so no record may follow this call.
    return writer.Finish();
}

// ---------------------------------------------------------------------------
// Dumping

std::string Escape(const std::string& text)
{
    std::string out;
    // The unsigned type matters: the bytes of a UTF-8 sequence are 0x80 and above and would be
    // negative in a signed char, so they would pass for control characters below.
    for (unsigned char c : text)
    {
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            // A raw tab or line break inside an attribute is read back as a space by an XML
            // parser; as a numeric reference it keeps its value. The longest, for 31, has five
            // characters and fits the buffer.
            if (c < 0x20)
            {
                char entity[8];
                std::snprintf(entity, sizeof(entity), "&#%u;", c);
                out += entity;
            }
            else
                out += char(c);
        }
    }
    return out;
}

// Nine significant digits are enough to give back the exact float: 0.1f is written as 0.100000001,
// and ParseFloat turns that into the same bits.
std::string FloatText(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.9g", double(value));
    return text;
}

std::string HexWord(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08" PRIX32, value);
    return text;
}

// Reads a movie in the order BuildMovie writes it and collects the XML in m_out. A read error
// doesn't throw at once: the stream keeps its failed state, the loops stop on it, and Dump throws
// at its end, so partial text isn't returned.
class Dumper
{
public:
    explicit Dumper(sfStream& reader) : m_reader(reader) {}

    std::string Dump()
    {
        uint8_t swap = 0;
        sfRecord_ReadByte(m_reader, swap);
        // Has to happen before the first word is read, because the version after it already
        // follows the movie's byte order.
        m_reader.SetSwapped(swap != 0);
        uint32_t version = 0, header = 0;
        float width = 0, height = 0;
        sfRecord_ReadU32(m_reader, version);
        sfRecord_ReadU32(m_reader, header);
        sfRecord_ReadPair(m_reader, width, height);
        Line(0, "<movie swap=\"" + std::to_string(swap != 0 ? 1 : 0) + "\" version=\"" + std::to_string(version) +
                    "\" header=\"" + HexWord(header) + "\" width=\"" + FloatText(width) + "\" height=\"" +
                    FloatText(height) + "\">");
        uint32_t count = 0;
        // The first argument is the least an entry can take. A character needs 16 bytes: its id,
        // the length of the type name, the version and the block index. An export needs 8 and an
        // import 12, their strings being empty but for the length.
        if (Count(16, count) && count > 0)
        {
            Line(1, "<characters>");
            for (uint32_t i = 0; i < count && !m_reader.HasFailed(); ++i)
            {
                uint32_t id = 0;
                sfRecord_ReadU32(m_reader, id);
                Line(2, "<character id=\"" + std::to_string(id) + "\">");
                Record(3, &qlnTypeIdentity::Resource);
                Line(2, "</character>");
            }
            Line(1, "</characters>");
        }
        if (Count(sfRecord_MinimumBytes, count) && count > 0)
        {
            Line(1, "<timeline>");
            for (uint32_t i = 0; i < count && !m_reader.HasFailed(); ++i)
                Record(2, &qlnTypeIdentity::Command);
            Line(1, "</timeline>");
        }
        if (Count(8, count) && count > 0)
        {
            Line(1, "<exports>");
            for (uint32_t i = 0; i < count && !m_reader.HasFailed(); ++i)
            {
                crString name;
                uint32_t id = 0;
                sfRecord_ReadString(m_reader, name);
                sfRecord_ReadU32(m_reader, id);
                Line(2, "<export name=\"" + Escape(Text(name)) + "\" id=\"" + std::to_string(id) + "\"/>");
            }
            Line(1, "</exports>");
        }
        if (Count(12, count) && count > 0)
        {
            Line(1, "<imports>");
            for (uint32_t i = 0; i < count && !m_reader.HasFailed(); ++i)
            {
                uint32_t id = 0;
                crString library, symbol;
                sfRecord_ReadU32(m_reader, id);
                sfRecord_ReadString(m_reader, library);
                sfRecord_ReadString(m_reader, symbol);
                Line(2, "<import id=\"" + std::to_string(id) + "\" library=\"" + Escape(Text(library)) +
                            "\" symbol=\"" + Escape(Text(symbol)) + "\"/>");
            }
            Line(1, "</imports>");
        }
        Line(0, "</movie>");
        // The one place where a failure turns into an exception. It must come before the marks are
        // resolved, since a failed read may leave the indices incomplete.
        if (m_reader.HasFailed())
            throw MovieError(m_reader.GetFailure());
        ResolveRawMarks();
        return m_out;
    }

private:
    static std::string Text(const crString& text) { return std::string(text.c_str(), text.size()); }

    bool Count(uint32_t itemBytes, uint32_t& count)
    {
        // The variable is reused from section to section, so it is cleared first; a failed read
        // then can't leave the count of the section before.
        count = 0;
        return sfRecord_ReadCount(m_reader, itemBytes, count);
    }

    void Line(int depth, const std::string& text) { m_out += std::string(size_t(depth) * 2, ' ') + text + "\n"; }

    // A place for the inner-blocks attribute of a raw record, filled once the next record's
    // block index is known: the blocks between the two lie inside the raw body.
    std::string RawMark(uint32_t index)
    {
        // Record has just added this record's index to m_indices, so size() - 1 is its position
        // there. The mark is framed by the character 1, which Escape doesn't let through from
        // names, so finding it again is unambiguous.
        m_raws.push_back({m_indices.size() - 1, index});
        return "\x01" + std::to_string(m_raws.size() - 1) + "\x01";
    }

    void ResolveRawMarks()
    {
        const std::vector<uint32_t>& table = m_reader.GetBlockTable();
        for (size_t k = 0; k < m_raws.size(); ++k)
        {
            const size_t order = m_raws[k].first;
            const uint32_t index = m_raws[k].second;
            // The index of the next record in the file bounds the blocks of this one; after the
            // last record the table's size does. With index 4 here and 7 next, entries 5 and 6
            // belong to the raw body, and their lengths 20 and 8 give inner="20 8".
            const uint64_t next = order + 1 < m_indices.size() ? m_indices[order + 1] : table.size();
            std::string attribute;
            for (uint64_t inner = uint64_t(index) + 1; inner < next && inner < table.size(); ++inner)
                attribute += (attribute.empty() ? "" : " ") + std::to_string(table[size_t(inner)]);
            if (!attribute.empty())
                attribute = " inner=\"" + attribute + "\"";
            const std::string mark = "\x01" + std::to_string(k) + "\x01";
            // The mark is replaced in any case: without inner blocks the attribute is empty and
            // the mark just disappears.
            m_out.replace(m_out.find(mark), mark.size(), attribute);
        }
    }

    // A record of a kind the engine reads is decoded by the engine; any other is kept as bytes.
    void Record(int depth, const utlRTTI* base)
    {
        // Remembered because the engine's reader wants the record from its type name on, while the
        // name has to be read here first to choose between decoding and raw bytes.
        const int32_t at = m_reader.Tell();
        crString name;
        if (!sfRecord_ReadString(m_reader, name))
            return;
        // The block index, for the blocks that raw bodies hold.
        uint32_t peekVersion = 0, peekIndex = 0;
        const int32_t header = m_reader.Tell();
        if (!sfRecord_ReadU32(m_reader, peekVersion) || !sfRecord_LoadBlockTable(m_reader) ||
            !sfRecord_ReadU32(m_reader, peekIndex))
            return;
        m_reader.Seek(header, 0);
        // Added for decoded records too, as they bound the blocks of a raw record in front of
        // them. Records nested in a decoded sprite don't pass through here and aren't needed: only
        // the record following a raw one matters.
        m_indices.push_back(peekIndex);
        // Shapes, bitmaps, texts and fonts stay raw records: their bodies come back byte for byte.
        const sfTypeRegistry::Entry* entry = sfTypeRegistry::Instance().FindByName(name.c_str());
        if (entry != nullptr && (entry->m_type->IsDerivedFrom(&qlnTypeIdentity::Command) ||
                                 entry->m_type->IsDerivedFrom(&qlnTypeIdentity::Sprite)))
        {
            m_reader.Seek(at, 0);
            sfSerialisable* object = sfRecord_Read(m_reader, base);
            // The base type asked for decides the cast: in the timeline the object is a command,
            // among the characters a resource.
            if (object != nullptr && base == &qlnTypeIdentity::Command)
                Command(depth, *static_cast<qlnCommand*>(object));
            else if (object != nullptr)
                Resource(depth, *static_cast<qlnResource*>(object));
            delete object;
            // The versions are kept by object address. The objects are deleted by now and a later
            // one may get the same address, so old entries would give it a wrong version.
            s_versions.clear();
            return;
        }
        uint32_t version = 0, index = 0;
        if (!sfRecord_ReadU32(m_reader, version) || !sfRecord_LoadBlockTable(m_reader) ||
            !sfRecord_ReadU32(m_reader, index))
            return;
        const std::vector<uint32_t>& table = m_reader.GetBlockTable();
        // The index comes from the file, so it is checked before it is used to look up the body's
        // length.
        if (index >= table.size())
        {
            m_reader.Fail("block index " + std::to_string(index) + " is outside the block table");
            return;
        }
        std::vector<uint8_t> body(table[index]);
        if (!body.empty() && !sfRecord_ReadBytes(m_reader, body.data(), uint32_t(body.size())))
            return;
        std::string hex;
        for (uint8_t byte : body)
        {
            char digits[4];
            std::snprintf(digits, sizeof(digits), "%02x", byte);
            hex += digits;
        }
        Line(depth, "<record type=\"" + Escape(Text(name)) + "\" version=\"" + std::to_string(version) + "\"" +
                        RawMark(index) + "><bytes>" + hex + "</bytes></record>");
    }

    static std::string Placement(const qlnRenderParameters& p, bool withFlags)
    {
        std::string text;
        if (withFlags && p.m_hasMatrix)
            text += " matrix=\"1\"";
        if (withFlags && p.m_hasColourTransform)
            text += " colour=\"1\"";
        const std::pair<const char*, float> floats[] = {{"tx", p.m_translateX}, {"ty", p.m_translateY},
                                                       {"sx", p.m_scaleX},     {"sy", p.m_scaleY},
                                                       {"r0", p.m_rotateSkew0}, {"r1", p.m_rotateSkew1},
                                                       {"aspect", p.m_aspect}};
        const qlnRenderParameters identity;
        const float defaults[] = {identity.m_translateX, identity.m_translateY, identity.m_scaleX,
                                  identity.m_scaleY,     identity.m_rotateSkew0, identity.m_rotateSkew1,
                                  identity.m_aspect};
        for (size_t i = 0; i < 7; ++i)
            if (std::memcmp(&floats[i].second, &defaults[i], 4) != 0)
                text += std::string(" ") + floats[i].first + "=\"" + FloatText(floats[i].second) + "\"";
        if (p.m_colourMultiply != identity.m_colourMultiply)
            text += " multiply=\"" + HexWord(p.m_colourMultiply) + "\"";
        if (p.m_colourAdd != identity.m_colourAdd)
            text += " add=\"" + HexWord(p.m_colourAdd) + "\"";
        return text;
    }

    // The block version a record was read with, and the open tag with it when not the current one.
    static std::string OpenTag(const sfSerialisable& object)
    {
        // Returns the tag still open, so that callers can add attributes. The version is named
        // only when it differs from the current one, because WriteRecord assumes the current
        // version when the attribute is missing.
        const utlRTTI* type = object.GetRTTI();
        const qlnKindVersions* kind = qlnFindKind(type);
        const auto found = s_versions.find(&object);
        std::string text = std::string("<") + type->GetName();
        if (kind != nullptr && found != s_versions.end() && found->second != kind->m_current)
            text += " version=\"" + std::to_string(found->second) + "\"";
        return text;
    }
    static uint32_t VersionOf(const sfSerialisable& object)
    {
        const auto found = s_versions.find(&object);
        return found != s_versions.end() ? found->second : qlnFindKind(object.GetRTTI())->m_current;
    }

    // The element with its children, or closed at once when it has none.
    void WriteElement(int depth, const std::string& open, const utlRTTI* type, const std::vector<std::string>& children)
    {
        // The children come as finished text with their own indentation, so they are appended as
        // they are and not through Line.
        if (children.empty())
        {
            Line(depth, open + "/>");
            return;
        }
        Line(depth, open + ">");
        for (const std::string& child : children)
            m_out += child;
        Line(depth, std::string("</") + type->GetName() + ">");
    }

    // Renders into a separate text (for nesting).
    template <typename F>
    std::string Capture(F&& render)
    {
        // The text so far is parked in saved while render writes into an empty m_out; the second
        // swap puts it back and leaves the new text in saved. Captures can nest, since each keeps
        // the outer text in its own local variable.
        std::string saved;
        saved.swap(m_out);
        render();
        saved.swap(m_out);
        return saved;
    }

    static std::string NameOrNumber(const char* name, uint32_t value)
    {
        return name != nullptr ? std::string(name) : std::to_string(value);
    }

    std::vector<std::string> ClipActions(int depth, const qlnClipActionList* list)
    {
        std::vector<std::string> out;
        // A missing list and an empty one both give no children. Command tells them apart with the
        // clipActions attribute.
        if (list == nullptr)
            return out;
        for (const qlnClipAction* action : list->m_actions)
            out.push_back(Capture([&] {
                Line(depth, "<clipAction>");
                for (const qlnClipCondition& condition : action->m_conditions)
                    Line(depth + 1, "<condition event=\"" + NameOrNumber(qlnClipEventName(condition.m_event), condition.m_event) +
                                        "\" key=\"" + NameOrNumber(qlnKeyCodeName(condition.m_key), condition.m_key) + "\"/>");
                if (action->m_command != nullptr)
                    Command(depth + 1, *action->m_command);
                Line(depth, "</clipAction>");
            }));
        return out;
    }

    void Script(int depth, const qlnPindrelCommand& command)
    {
        const std::vector<uint8_t>& code = command.GetCode();
        const std::vector<std::string> listing = Language().ListProgram(code.data(), uint32_t(code.size()));
        std::string text;
        // The first two lines of a listing and the part of a line up to its first tab are not
        // instruction text. A line without a tab is kept whole, as npos + 1 is 0.
        for (size_t i = 2; i < listing.size(); ++i)
            text += listing[i].substr(listing[i].find('\t') + 1) + "\n";
        // The listing is assembled again as a trial, and <asm> is written only if that gives
        // exactly the same bytes. In all other cases, empty code included, the script goes out as
        // hex, so building the dump restores the code either way.
        const pdrAssembly assembly = Language().Assemble(text);
        if (!code.empty() && assembly.ok && assembly.bytes == code && text.find('\r') == std::string::npos)
        {
            Line(depth, "<asm>");
            for (size_t i = 2; i < listing.size(); ++i)
                Line(depth + 1, Escape(listing[i].substr(listing[i].find('\t') + 1)));
            Line(depth, "</asm>");
            return;
        }
        std::string hex;
        for (uint8_t byte : code)
        {
            char digits[4];
            std::snprintf(digits, sizeof(digits), "%02x", byte);
            hex += digits;
        }
        Line(depth, hex.empty() ? "<code/>" : "<code>" + hex + "</code>");
    }

    void Resource(int depth, const qlnResource& resource)
    {
        if (!resource.GetType()->IsDerivedFrom(&qlnTypeIdentity::Sprite))
            return;
        const auto& sprite = static_cast<const qlnSprite&>(resource);
        std::string open = OpenTag(resource);
        // The unknown count is left out, because WriteRecord fills it in when the attribute is
        // missing.
        if (sprite.m_frameCount != qlnSprite::UnknownFrameCount)
            open += " frameCount=\"" + std::to_string(sprite.m_frameCount) + "\"";
        std::vector<std::string> children;
        // The clip actions go in front of the commands, as in the file. WriteRecord sorts them by
        // element name, so the position helps the reader rather than the build.
        if (resource.GetType() == &qlnTypeIdentity::Button)
            children = ClipActions(depth + 1, &static_cast<const qlnButton&>(resource).m_actions);
        for (const qlnCommand* command : sprite.m_commands)
            children.push_back(Capture([&] { Command(depth + 1, *command); }));
        WriteElement(depth, open, resource.GetType(), children);
    }

    void Command(int depth, const qlnCommand& command)
    {
        // The version the record was read with, not the current one. It decides which attributes
        // are given, so that fields the old layout lacks don't appear with values made up by the
        // engine.
        const uint32_t version = VersionOf(command);
        const utlRTTI* type = command.GetType();
        std::string text = OpenTag(command);
        std::vector<std::string> children;
        auto shape = [&](uint32_t depthValue, bool hasClip, uint32_t clip, uint32_t character) {
            text += " depth=\"" + std::to_string(depthValue) + "\"";
            if (version >= 3 && hasClip)
                text += " clipDepth=\"" + std::to_string(clip) + "\"";
            text += " character=\"" + std::to_string(character) + "\"";
        };
        // Called last in its branches, since it may still add an attribute and then sets the
        // children. An empty list is marked with clipActions="1", which makes WriteRecord write
        // the flag with a count of 0.
        auto clipActions = [&](const qlnClipActionList* list) {
            if (list != nullptr && list->m_actions.empty())
                text += " clipActions=\"1\"";
            children = ClipActions(depth + 1, list);
        };
        if (type == &qlnTypeIdentity::PlaceShape)
        {
            const auto& c = static_cast<const qlnPlaceShape&>(command);
            shape(c.m_depth, c.m_hasClipDepth, c.m_clipDepth, c.m_characterId);
            text += Placement(c.m_placement, version >= 2);
            if (!c.m_name.empty())
                text += " name=\"" + Escape(Text(c.m_name)) + "\"";
            clipActions(c.m_clipActions);
        }
        else if (type == &qlnTypeIdentity::ReplaceShape)
        {
            const auto& c = static_cast<const qlnReplaceShape&>(command);
            shape(c.m_depth, c.m_hasClipDepth, c.m_clipDepth, c.m_characterId);
            if (version >= 4 && !c.m_takePlacement)
                text += " takePlacement=\"0\"";
            text += Placement(c.m_placement, version >= 2);
            if (!c.m_name.empty())
                text += " name=\"" + Escape(Text(c.m_name)) + "\"";
            clipActions(c.m_clipActions);
        }
        else if (type == &qlnTypeIdentity::MoveShape)
        {
            const auto& c = static_cast<const qlnMoveShape&>(command);
            text += " depth=\"" + std::to_string(c.m_depth) + "\"" + Placement(c.m_placement, version >= 2);
        }
        else if (type == &qlnTypeIdentity::RemoveShape)
            text += " depth=\"" + std::to_string(static_cast<const qlnRemoveShape&>(command).m_depth) + "\"";
        else if (type == &qlnTypeIdentity::SetBackgroundColor)
            text += " colour=\"" + HexWord(static_cast<const qlnSetBackgroundColor&>(command).m_colour) + "\"";
        else if (type == &qlnTypeIdentity::SetFrameLabel && !static_cast<const qlnSetFrameLabel&>(command).m_label.empty())
            text += " label=\"" + Escape(Text(static_cast<const qlnSetFrameLabel&>(command).m_label)) + "\"";
        else if (type == &qlnTypeIdentity::PindrelCommand)
            children.push_back(Capture([&] { Script(depth + 1, static_cast<const qlnPindrelCommand&>(command)); }));
        // Commands without contents, such as qlnShowFrame, close in their open tag.
        WriteElement(depth, text, type, children);
    }

public:
    // The block version of each object read (kept by the serialise wrapper).
    static std::map<const sfSerialisable*, uint32_t> s_versions;

private:
    sfStream& m_reader;
    std::string m_out;
    std::vector<uint32_t> m_indices;                   // block index of each record, in file order
    std::vector<std::pair<size_t, uint32_t>> m_raws;  // raw records: position in m_indices, block index
};
// Static because RecordVersionThenRead, a plain function called by the engine, fills it without
// knowing the Dumper. Record clears it after each decoded record.
std::map<const sfSerialisable*, uint32_t> Dumper::s_versions;

// The dump needs each record's block version: wrap the registered serialise functions.
std::map<std::string, sfTypeRegistry::SerialiseFunction>& WrappedFunctions()
{
    // Holds the engine's own serialise functions by type name, so that the wrapper can pass the
    // call on.
    static std::map<std::string, sfTypeRegistry::SerialiseFunction> functions;
    return functions;
}

sfStream& RecordVersionThenRead(sfStream& reader, sfSerialisable* object)
{
    // Noted before the wrapped function runs: a sprite reads its nested records inside that call,
    // and those come through here with versions of their own.
    Dumper::s_versions[object] = reader.GetBlockVersion();
    return WrappedFunctions()[object->GetRTTI()->GetName()](reader, object);
}

void RegisterForDump()
{
    // The engine's types have to be registered first, as the loop replaces their entries.
    qlnRegisterResourceTypes();
    for (const qlnKindVersions& kind : qlnKinds)
    {
        const sfTypeRegistry::Entry* entry = sfTypeRegistry::Instance().FindByName(kind.m_type->GetName());
        // A second wrapping would store the wrapper as its own original, and it would then call
        // itself without end.
        if (entry == nullptr || entry->m_serialise == &RecordVersionThenRead)
            continue;
        WrappedFunctions()[kind.m_type->GetName()] = entry->m_serialise;
        // Registers the type again with everything as it was except the serialise function, so
        // versions and creation work as in the engine.
        sfTypeRegistry::Instance().Register(entry->m_type, entry->m_currentVersion, entry->m_minimumVersion,
                                            &RecordVersionThenRead, entry->m_create);
    }
}

bool ReadWholeFile(const char* path, std::string& contents)
{
    // Binary mode keeps the bytes as they are, which movie files and font faces need.
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    contents.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}
}  // namespace

// Returns true with the movie, or false with a message that names the line. The movie is assigned
// only after the whole build has succeeded, so a failure leaves the caller's bytes unchanged. A
// null fontFolder means the default one.
bool twuiMovie_Build(const std::string& xml, std::vector<uint8_t>& movie, std::string& error, const char* fontFolder)
{
    try
    {
        const std::unique_ptr<Element> root = ParseXml(xml);
        BuildContext context{fontFolder != nullptr ? fontFolder : twuiFont_DefaultFolder(), {}, 0};
        s_build = &context;
        // The inner try is there to clear s_build whatever is thrown, as it points to a local that
        // is about to go. The exception then travels on, and the outer handler turns a MovieError
        // into the message.
        try
        {
            movie = BuildMovie(*root);
        }
        catch (...)
        {
            s_build = nullptr;
            throw;
        }
        s_build = nullptr;
        return true;
    }
    catch (const MovieError& failure)
    {
        error = failure.what();
        return false;
    }
}

bool twuiMovie_Dump(const std::vector<uint8_t>& movie, std::string& xml, std::string& error)
{
    // A static initialiser runs once in the program, so repeated dumps don't register the types
    // again.
    static const bool registered = (RegisterForDump(), true);
    (void)registered;
    sfMemoryBuffer buffer(const_cast<uint8_t*>(movie.data()), uint32_t(movie.size()), false, false);
    sfMemoryStream reader(&buffer);
    // Ends reading at the movie's size, so lengths in a damaged file can't lead past the bytes
    // given.
    reader.SetReadLimit(uint32_t(movie.size()));
    try
    {
        xml = Dumper(reader).Dump();
        return true;
    }
    catch (const MovieError& failure)
    {
        error = failure.what();
        return false;
    }
}

int twuiMovie_Main(int argc, char** argv)
{
    // The argument count is tested first, so argv[0] is looked at only when it is there. The
    // arguments start after the word "movie": the command itself is argv[0].
    const bool build = argc == 3 && std::strcmp(argv[0], "build") == 0;
    const bool dump = (argc == 2 || argc == 3) && std::strcmp(argv[0], "dump") == 0;
    if (!build && !dump)
    {
        std::fprintf(stderr, "usage: twui movie build <xml> <movie> | twui movie dump <movie> [<xml>]\n");
        return 2;
    }
    std::string input;
    if (!ReadWholeFile(argv[1], input))
    {
        std::fprintf(stderr, "twui: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string error;
    std::string text;
    std::vector<uint8_t> movie;
    // Runs the one that was asked for; both leave their message in error. A dump fills text, a
    // build fills movie.
    if (build ? !twuiMovie_Build(input, movie, error)
              : !twuiMovie_Dump(std::vector<uint8_t>(input.begin(), input.end()), text, error))
    {
        std::fprintf(stderr, "twui: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (dump && argc == 2)
    {
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    // Checked before anything is written, as an output that is also the input would replace the
    // source. This ends with code 2, like wrong usage, while failures of reading, converting and
    // writing end with 1.
    if (tlRefuseOutputsThatAreInputs("twui", {argv[2]}, {argv[1]}))
        return 2;
    // Written whole or not at all: a failure leaves the old file.
    const bool written = build ? tlWriteFile(argv[2], movie, error) : tlWriteFile(argv[2], text, error);
    if (!written)
    {
        std::fprintf(stderr, "twui: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
