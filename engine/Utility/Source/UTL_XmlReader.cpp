/*
 * Streams XML through expat and passes each event to a content handler as it is met, without
 * building a tree. A parse call installs the callbacks, feeds the text in pieces, reports a
 * failure and then resets the parser, so one reader can serve several parses in turn. The static
 * callbacks get the reader back from expat's user pointer. Events delivered before an error are
 * not taken back. The attribute helpers look names up in expat's flat name/value array and convert
 * the text found there.
 */
#include "UTL_XmlReader.h"

#include "FileIO/FI_File.h"
#include "Memory/MEM_PoolTable.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

#include <expat.h>

#include <climits>
#include <cstring>

namespace
{
// Decimal number: leading blanks, then as crCStr_ParseInt32.
int32_t ParseDecimal(const char* text)
{
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\v' || *text == '\f')
        ++text;
    return crCStr_ParseInt32(text);
}

// The 99 for a non-digit is above every base used here, so a loop testing for a value below the
// base also stops at the terminating zero.
int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 99;
}

// Unsigned number whose base follows its prefix: "0x" hexadecimal, a leading
// "0" octal, otherwise decimal. Saturates at the 32-bit limit.
uint32_t ParseUnsignedWithBase(const char* text)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    int base = 10;
    // "0x1F" gives 31 and "017" gives 15. "09" gives 0, because 9 is no octal digit and ends the
    // number. A sign is not accepted, so "-5" gives 0.
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    {
        base = 16;
        text += 2;
    }
    else if (text[0] == '0')
        base = 8;
    uint64_t value = 0;
    for (; DigitValue(*text) < base; ++text)
    {
        value = value * uint64_t(base) + uint64_t(DigitValue(*text));
        // Clamping at each digit keeps the 64-bit product from overflowing however long the number
        // is; once at the limit, further digits leave it there.
        if (value > UINT32_MAX)
            value = UINT32_MAX;
    }
    return static_cast<uint32_t>(value);
}
}  // namespace

// ---------------------------------------------------------------------------
// utlXmlAttributes

int32_t utlXmlAttributes::IndexOf(const char* name) const
{
    if (m_attributes == nullptr || name == nullptr)
        return -1;
    // An index counts pairs, not pointers: pair i has its name at i * 2 and its value right after
    // it.
    for (int32_t i = 0; i < m_count; ++i)
    {
        if (std::strcmp(m_attributes[i * 2], name) == 0)
            return i;
    }
    return -1;
}

const char* utlXmlAttributes::GetValue(const char* name) const
{
    // A missing name arrives as -1, which the range check in GetValueAt turns into null.
    return GetValueAt(IndexOf(name));
}

const char* utlXmlAttributes::GetNameAt(int32_t index) const
{
    if (index < 0 || index >= m_count)
        return nullptr;
    return m_attributes[index * 2];
}

const char* utlXmlAttributes::GetValueAt(int32_t index) const
{
    if (index < 0 || index >= m_count)
        return nullptr;
    return m_attributes[index * 2 + 1];
}

// A missing attribute stores 0, so a default the caller placed in *out beforehand is lost.
void utlXmlAttributes::GetInt(const char* name, int32_t* out) const
{
    *out = 0;
    const char* value = GetValue(name);
    if (value != nullptr)
        *out = ParseDecimal(value);
}

void utlXmlAttributes::GetUnsigned(const char* name, uint32_t* out) const
{
    *out = 0;
    const char* value = GetValue(name);
    if (value != nullptr)
        *out = ParseUnsignedWithBase(value);
}

// ---------------------------------------------------------------------------
// Raw attribute arrays

const char* utlXmlFindAttribute(const char** attributes, const char* name)
{
    if (attributes == nullptr || name == nullptr)
        return nullptr;
    // There is no count here; the array ends at a null name.
    for (; attributes[0] != nullptr && attributes[1] != nullptr; attributes += 2)
    {
        if (std::strcmp(attributes[0], name) == 0)
            return attributes[1];
    }
    return nullptr;
}

int32_t utlXmlGetAttributeInt(const char** attributes, const char* name, int32_t defaultValue)
{
    const char* value = utlXmlFindAttribute(attributes, name);
    // The default stands in only for a missing attribute; one that is present but empty still goes
    // through ParseDecimal.
    return value != nullptr ? ParseDecimal(value) : defaultValue;
}

bool utlXmlGetAttributeBool(const char** attributes, const char* name, bool defaultValue)
{
    const char* value = utlXmlFindAttribute(attributes, name);
    if (value == nullptr)
        return defaultValue;
    // Any other value that is present means false, even when the default is true: "on" gives
    // false.
    return crCStr_EqualNoCase(value, "true") || crCStr_EqualNoCase(value, "yes") || std::strcmp(value, "1") == 0;
}

// ---------------------------------------------------------------------------
// utlXmlReader

utlXmlReader::utlXmlReader() : m_parser(nullptr), m_errorHandler(nullptr), m_contentHandler(nullptr), m_insideCData(false)
{
    // The parser's memory comes from the calling thread's current pool.
    static const XML_Memory_Handling_Suite memory = {mem_Allocate, mem_Reallocate, mem_Free};
    // The null encoding lets the document declare its own, and without a namespace separator
    // prefixes stay part of the names. If creation fails, the parse methods return without
    // delivering events.
    m_parser = XML_ParserCreate_MM(nullptr, &memory, nullptr);
    if (m_parser == nullptr)
        crLog_Error("utlXmlReader: unable to create the XML parser");
}

utlXmlReader::~utlXmlReader()
{
    m_errorHandler = nullptr;
    m_contentHandler = nullptr;
    if (m_parser != nullptr)
        XML_ParserFree(m_parser);
}

// Needed before every parse, because the reset in Finish also clears expat's handlers and user
// pointer.
void utlXmlReader::WireEvents()
{
    m_insideCData = false;
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(m_parser, OnStartElement, OnEndElement);
    XML_SetCharacterDataHandler(m_parser, OnCharacters);
    XML_SetProcessingInstructionHandler(m_parser, OnProcessingInstruction);
    XML_SetCdataSectionHandler(m_parser, OnCDataStart, OnCDataEnd);
}

void utlXmlReader::Finish()
{
    // Unhook and reset so that the reader can parse again.
    XML_SetUserData(m_parser, nullptr);
    // The reset wipes the error code and position too, so ReportError has to run before Finish.
    XML_ParserReset(m_parser, nullptr);
    m_insideCData = false;
    // The name is borrowed from the caller and is kept no longer than the parse.
    m_source = nullptr;
}

void utlXmlReader::ReportError()
{
    const char* description = XML_ErrorString(XML_GetErrorCode(m_parser));
    if (description == nullptr)
        description = "unknown error";
    const char* source = m_source != nullptr ? m_source : "";
    const char* colon = m_source != nullptr ? ": " : "";
    if (m_errorHandler != nullptr)
    {
        char text[1024];
        crCStr_Format(text, sizeof(text), "%s%s%s (line %lu, column %lu)", source, colon, description,
                      static_cast<unsigned long>(XML_GetCurrentLineNumber(m_parser)),
                      static_cast<unsigned long>(XML_GetCurrentColumnNumber(m_parser)));
        // The text lives on this stack frame, so a handler that wants to keep it must copy it.
        m_errorHandler->FatalError(text);
    }
    else
        crLog_Error("Error parsing XML: %s%s%s (line %lu)", source, colon, description,
                    static_cast<unsigned long>(XML_GetCurrentLineNumber(m_parser)));
}

void utlXmlReader::ParseFile(const char* path)
{
    fiFile file(path, fiOpen_Existing, fiKind_Read);
    if (!file.IsOpen())
    {
        // This goes to the log even when an error handler is set.
        crLog_Error("Unable to open input file '%s' for parse.", path != nullptr ? path : "");
        return;
    }
    if (m_parser == nullptr)
        return;
    WireEvents();
    m_source = path;
    char buffer[kChunkSize];
    for (;;)
    {
        size_t got = file.Read(buffer, sizeof(buffer));
        // A short read marks the end. A file of exactly two chunks takes a third read of 0 bytes,
        // and that empty call tells expat the document is complete. An empty file ends the same
        // way and is reported as an error, having no root element.
        bool final = got < sizeof(buffer);
        if (XML_Parse(m_parser, buffer, static_cast<int>(got), final ? 1 : 0) == XML_STATUS_ERROR)
        {
            ReportError();
            break;
        }
        if (final)
            break;
    }
    Finish();
    file.Close();
}

void utlXmlReader::ParseString(const char* text, const char* source)
{
    if (m_parser == nullptr)
        return;
    // Null is parsed as empty text, which expat rejects for lacking a root element, so the caller
    // gets an error report instead of silence.
    if (text == nullptr)
        text = "";
    WireEvents();
    m_source = source;
    // One parse call for the whole text; texts beyond the parser's int length go in pieces.
    size_t length = std::strlen(text);
    // 2^30 fits in an int. A text of 2.5 * 2^30 bytes goes in as two full pieces and a final half
    // piece; one of exactly 2^30 bytes is a single final piece.
    const size_t maxPiece = size_t(1) << 30;
    for (;;)
    {
        size_t piece = length < maxPiece ? length : maxPiece;
        bool final = piece == length;
        if (XML_Parse(m_parser, text, static_cast<int>(piece), final ? 1 : 0) == XML_STATUS_ERROR)
        {
            ReportError();
            break;
        }
        if (final)
            break;
        text += piece;
        length -= piece;
    }
    Finish();
}

void utlXmlReader::OnStartElement(void* user, const char* name, const char** attributes)
{
    utlXmlReader* reader = static_cast<utlXmlReader*>(user);
    if (reader == nullptr || reader->m_contentHandler == nullptr)
        return;
    // Expat passes name, value, name, value, null: two attributes give 4 pointers and a count of
    // 2.
    int32_t pointers = 0;
    while (attributes[pointers] != nullptr)
        ++pointers;
    // The view points into expat's own array, which is valid only during this callback.
    utlXmlAttributes view(attributes, pointers / 2);
    reader->m_contentHandler->StartElement(name, view);
}

void utlXmlReader::OnEndElement(void* user, const char* name)
{
    utlXmlReader* reader = static_cast<utlXmlReader*>(user);
    if (reader != nullptr && reader->m_contentHandler != nullptr)
        reader->m_contentHandler->EndElement(name);
}

void utlXmlReader::OnCharacters(void* user, const char* text, int length)
{
    utlXmlReader* reader = static_cast<utlXmlReader*>(user);
    // The text is not zero-terminated, so length must be used, and expat may split one run of text
    // over several calls.
    if (reader != nullptr && reader->m_contentHandler != nullptr)
        reader->m_contentHandler->Characters(text, length, reader->m_insideCData);
}

void utlXmlReader::OnProcessingInstruction(void* user, const char* target, const char* data)
{
    utlXmlReader* reader = static_cast<utlXmlReader*>(user);
    if (reader != nullptr && reader->m_contentHandler != nullptr)
        reader->m_contentHandler->ProcessingInstruction(target, data);
}

// Expat sends the section's text through OnCharacters between this call and OnCDataEnd; the flag
// lets the content handler tell it from ordinary text.
void utlXmlReader::OnCDataStart(void* user)
{
    utlXmlReader* reader = static_cast<utlXmlReader*>(user);
    if (reader != nullptr)
        reader->m_insideCData = true;
}

void utlXmlReader::OnCDataEnd(void* user)
{
    utlXmlReader* reader = static_cast<utlXmlReader*>(user);
    if (reader != nullptr)
        reader->m_insideCData = false;
}
