/*
 * Writes indented XML in us-ascii to a file or a string, with the sink choosing between the two. A
 * stack of open elements gives the indent depth and the names for the end tags. A start tag stays
 * open after BeginElement so that attributes can follow; the first child, text or CDATA closes it,
 * and ending the element while it is still open gives the short " />" form. Characters outside
 * us-ascii go out as numeric references.
 */
#include "Utility/UTL_XmlWriter.h"

#include "FileIO/FI_File.h"
#include "String/CR_Utf8.h"
#include "Utility/CR_CStr.h"

#include <cstring>

namespace
{
const char* const k_declaration = "<?xml version=\"1.0\" encoding=\"us-ascii\" ?>\n";

void fiWriteBytes(const XmlWriterSink& sink, const char* bytes, size_t length)
{
    if (length > 0)
        sink.Put(bytes, length);
}

// Leaves out surrogates, 0xFFFE, 0xFFFF and the control characters other than tab, line feed and
// carriage return.
inline bool utlXml_IsCharacter(uint32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Takes the character at p that us-ascii cannot hold (a byte from 0x80, or a control character):
// answers the code point to reference and the position after it. Bytes that do not decode as
// UTF-8 are read as Latin-1; characters that XML cannot hold at all become U+FFFD.
const char* utlXml_TakeForeign(const char* p, const char* end, uint32_t& codePoint)
{
    const unsigned char byte = static_cast<unsigned char>(*p);
    // Callers pass only bytes that are not plain, so one below 0x80 is a control character XML
    // cannot hold.
    if (byte < 0x80)
    {
        codePoint = 0xFFFD;
        return p + 1;
    }
    utlUTF8Decoder decoder(p, end);
    uint32_t decoded = 0;
    const char* next = decoder.Decode(p, decoded);
    // No progress means the bytes did not decode. Taking one byte as Latin-1 keeps the caller's
    // loop moving: a lone 0xE9 becomes code point 0xE9, the same as the valid pair 0xC3 0xA9.
    if (next == p)
    {
        codePoint = byte;
        return p + 1;
    }
    codePoint = utlXml_IsCharacter(decoded) ? decoded : 0xFFFD;
    return next;
}

// True for a byte that goes out as it is (us-ascii, and a character XML allows).
inline bool utlXml_IsPlain(unsigned char byte)
{
    return byte < 0x80 && (byte >= 0x20 || byte == 0x9 || byte == 0xA || byte == 0xD);
}

void utlXml_WriteReference(const XmlWriterSink& file, uint32_t codePoint)
{
    // The longest reference, "&#x10FFFF;", has 10 characters and fits with its terminator.
    char reference[16];
    int length = crCStr_Format(reference, sizeof(reference), "&#x%X;", codePoint);
    fiWriteBytes(file, reference, static_cast<size_t>(length));
}
}

namespace
{
// In attribute values, tabs and line breaks go out as references: a reader turns literal ones
// into blanks.
void utlXml_WriteEscaped(const char* text, const XmlWriterSink& file, bool inAttribute)
{
    if (text == nullptr || (file.file == nullptr && file.text == nullptr))
        return;
    const char* end = text + std::strlen(text);
    // Start of the plain bytes not yet written. They go out in one piece when a special byte or
    // the end is reached: a<b is written as "a", "&lt;" and "b".
    const char* run = text;
    const char* p = text;
    while (p < end)
    {
        const unsigned char byte = static_cast<unsigned char>(*p);
        const char* entity = nullptr;
        switch (byte)
        {
            case '<': entity = "&lt;"; break;
            case '>': entity = "&gt;"; break;
            case '"': entity = "&quot;"; break;
            case '\'': entity = "&apos;"; break;
            case '&': entity = "&amp;"; break;
            default: break;
        }
        if (entity == nullptr && utlXml_IsPlain(byte) && !(inAttribute && byte < 0x20))
        {
            ++p;
            continue;
        }
        fiWriteBytes(file, run, static_cast<size_t>(p - run));
        if (entity != nullptr)
        {
            fiWriteBytes(file, entity, std::strlen(entity));
            ++p;
        }
        else if (byte < 0x80 && utlXml_IsPlain(byte))
        {
            utlXml_WriteReference(file, byte);
            ++p;
        }
        else
        {
            uint32_t codePoint = 0;
            p = utlXml_TakeForeign(p, end, codePoint);
            utlXml_WriteReference(file, codePoint);
        }
        run = p;
    }
    fiWriteBytes(file, run, static_cast<size_t>(p - run));
}
}  // namespace

// The file wins when both targets are set; with neither, the bytes are dropped.
void XmlWriterSink::Put(const char* bytes, size_t length) const
{
    if (file != nullptr)
        file->Write(bytes, length);
    else if (text != nullptr)
        text->append(bytes, length);
}

void XmlWriter_WriteEscaped(const char* text, fiFile* file)
{
    XmlWriterSink sink;
    sink.file = file;
    utlXml_WriteEscaped(text, sink, false);
}

// Answers null when the file cannot be opened; otherwise the caller owns the writer, which in turn
// owns the file.
XmlWriter* XmlWriter_Create(const char* path)
{
    fiFile* file = new fiFile(path, fiCreate_Always, fiKind_Write);
    if (!file->IsOpen())
    {
        delete file;
        return nullptr;
    }
    return new XmlWriter(file);
}

XmlWriter::XmlWriter(fiFile* file) : m_started(false)
{
    m_sink.file = file;
}

// The string is borrowed: it must outlive the writer, whose destructor deletes only a file.
XmlWriter::XmlWriter(std::string* text) : m_started(false)
{
    m_sink.text = text;
}

XmlWriter::~XmlWriter()
{
    delete m_sink.file;
}

void XmlWriter::Write(const char* text)
{
    // Set even for an empty text, after which WriteHeader does nothing.
    m_started = true;
    fiWriteBytes(m_sink, text, std::strlen(text));
}

// Has an effect only before any other output, since the declaration must come first in the
// document.
void XmlWriter::WriteHeader()
{
    if (m_started)
        return;
    Write(k_declaration);
}

void XmlWriter::CloseStartTag()
{
    if (!m_stack.empty() && m_stack.back().m_startTagOpen)
    {
        Write(">\n");
        m_stack.back().m_startTagOpen = false;
    }
}

void XmlWriter::WriteIndent(int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        Write("\t");
}

void XmlWriter::BeginElement(const char* name)
{
    // The parent's tag must be closed before the child is indented and pushed. The indent is the
    // number of open ancestors, so the root gets none and its child one tab.
    CloseStartTag();
    WriteIndent(static_cast<int32_t>(m_stack.size()));
    m_stack.push_back(Element{crString(name != nullptr ? name : ""), true});
    Write("<");
    Write(m_stack.back().m_name.c_str());
}

void XmlWriter::EndElement()
{
    // Ending with no open element is ignored.
    if (m_stack.empty())
        return;
    Element& element = m_stack.back();
    if (element.m_startTagOpen)
        Write(" />");
    else
    {
        // The element is still on the stack, so one is taken off to line up with its start tag.
        WriteIndent(static_cast<int32_t>(m_stack.size()) - 1);
        Write("</");
        Write(element.m_name.c_str());
        Write(">");
    }
    Write("\n");
    // Popped last because element refers into the stack.
    m_stack.pop_back();
}

// Call this after BeginElement and before any content, while the start tag is open. The name goes
// out as given and only the value is escaped; a null value gives an empty one.
void XmlWriter::WriteAttribute(const char* name, const char* value)
{
    Write(" ");
    Write(name != nullptr ? name : "");
    Write("=\"");
    utlXml_WriteEscaped(value, m_sink, true);
    Write("\"");
}

void XmlWriter::WriteAttributeInt(const char* name, int32_t value)
{
    char text[128];
    crCStr_Format(text, sizeof(text), "%d", value);
    WriteAttribute(name, text);
}

void XmlWriter::WriteAttributeUInt(const char* name, uint32_t value)
{
    char text[128];
    crCStr_Format(text, sizeof(text), "%u", value);
    WriteAttribute(name, text);
}

void XmlWriter::WriteAttributeDouble(const char* name, double value)
{
    char text[128];
    // The %g format keeps six significant digits, so 1234567 is written as 1.23457e+06.
    crCStr_Format(text, sizeof(text), "%g", value);
    WriteAttribute(name, text);
}

void XmlWriter::WriteAttributeFloat(const char* name, float value)
{
    char text[128];
    crCStr_Format(text, sizeof(text), "%g", static_cast<double>(value));
    WriteAttribute(name, text);
}

// Markup characters such as < and & pass through unescaped, as a CDATA section allows.
void XmlWriter::WriteCData(const char* text)
{
    CloseStartTag();
    Write("<![CDATA[");
    if (text != nullptr)
    {
        // A section cannot hold its own terminator or characters outside us-ascii: the terminator
        // is split across two sections and such characters go between sections as references.
        const char* end = text + std::strlen(text);
        const char* run = text;
        const char* p = text;
        while (p < end)
        {
            const unsigned char byte = static_cast<unsigned char>(*p);
            if (byte == ']' && end - p >= 3 && p[1] == ']' && p[2] == '>')
            {
                // The two brackets end this section and the > opens the next: a]]>b becomes
                // <![CDATA[a]]]]><![CDATA[>b]]>.
                fiWriteBytes(m_sink, run, static_cast<size_t>(p + 2 - run));
                Write("]]><![CDATA[");
                p += 2;
                run = p;
                continue;
            }
            if (utlXml_IsPlain(byte))
            {
                ++p;
                continue;
            }
            fiWriteBytes(m_sink, run, static_cast<size_t>(p - run));
            uint32_t codePoint = 0;
            p = utlXml_TakeForeign(p, end, codePoint);
            // A reference inside a section would be read as literal text, so the section is closed
            // around it.
            Write("]]>");
            utlXml_WriteReference(m_sink, codePoint);
            Write("<![CDATA[");
            run = p;
        }
        fiWriteBytes(m_sink, run, static_cast<size_t>(p - run));
    }
    Write("]]>\n");
}

void XmlWriter::WriteText(const char* text)
{
    CloseStartTag();
    // The escaped text goes straight to the sink and bypasses Write, so the flag is set here.
    m_started = true;
    utlXml_WriteEscaped(text, m_sink, false);
}

// Neither escapes the text nor closes an open start tag, so the caller must supply text that fits
// the current position.
void XmlWriter::WriteRaw(const char* text)
{
    Write(text != nullptr ? text : "");
}
