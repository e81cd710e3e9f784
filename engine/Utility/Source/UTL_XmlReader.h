#pragma once
// Event-driven XML reading over expat: the reader delivers element, text and
// processing-instruction events to a content handler and parse errors to an
// error handler. Nothing is kept between documents.

#include <cstdint>

struct XML_ParserStruct;

// A view of the attribute array of one start tag (alternating name and value
// pointers, ended by a null name). Owns nothing.
class utlXmlAttributes
{
public:
    utlXmlAttributes(const char** attributes, int32_t count) : m_attributes(attributes), m_count(count) {}

    int32_t GetCount() const { return m_count; }
    // Index of the first pair whose name equals name exactly; -1 when none.
    int32_t IndexOf(const char* name) const;
    const char* GetValue(const char* name) const;
    const char* GetNameAt(int32_t index) const;
    const char* GetValueAt(int32_t index) const;
    // 0 when absent; otherwise the value read as a decimal number.
    void GetInt(const char* name, int32_t* out) const;
    // 0 when absent; otherwise "0x" hexadecimal, a leading "0" octal, else decimal.
    void GetUnsigned(const char* name, uint32_t* out) const;

private:
    const char** m_attributes;
    int32_t m_count;
};

class utlXmlContentHandler
{
public:
    virtual ~utlXmlContentHandler() {}
    // The text is not terminated.
    virtual void Characters(const char* text, int32_t length, bool insideCData) = 0;
    virtual void EndElement(const char* name) = 0;
    virtual void ProcessingInstruction(const char* target, const char* data) = 0;
    virtual void StartElement(const char* name, const utlXmlAttributes& attributes) = 0;
};

class utlXmlDefaultContentHandler : public utlXmlContentHandler
{
public:
    void Characters(const char*, int32_t, bool) override {}
    void EndElement(const char*) override {}
    void ProcessingInstruction(const char*, const char*) override {}
    void StartElement(const char*, const utlXmlAttributes&) override {}
};

class utlXmlErrorHandler
{
public:
    virtual ~utlXmlErrorHandler() {}
    virtual void FatalError(const char* text) = 0;
    virtual void Error(const char* text) = 0;
};

class utlXmlReader
{
public:
    utlXmlReader();
    ~utlXmlReader();

    void SetErrorHandler(utlXmlErrorHandler* handler) { m_errorHandler = handler; }
    void SetContentHandler(utlXmlContentHandler* handler) { m_contentHandler = handler; }
    utlXmlErrorHandler* GetErrorHandler() const { return m_errorHandler; }
    utlXmlContentHandler* GetContentHandler() const { return m_contentHandler; }

    // Streams the file through the parser in 4096-byte pieces; a parse error names the file.
    void ParseFile(const char* path);
    // Parses a zero-terminated text in one piece; a parse error names the source when given.
    void ParseString(const char* text, const char* source = nullptr);

    static constexpr int32_t kChunkSize = 4096;

private:
    utlXmlReader(const utlXmlReader&) = delete;
    utlXmlReader& operator=(const utlXmlReader&) = delete;

    void WireEvents();
    void Finish();
    void ReportError();

    static void OnStartElement(void* user, const char* name, const char** attributes);
    static void OnEndElement(void* user, const char* name);
    static void OnCharacters(void* user, const char* text, int length);
    static void OnProcessingInstruction(void* user, const char* target, const char* data);
    static void OnCDataStart(void* user);
    static void OnCDataEnd(void* user);

    XML_ParserStruct* m_parser;
    utlXmlErrorHandler* m_errorHandler;
    utlXmlContentHandler* m_contentHandler;
    bool m_insideCData;
    const char* m_source = nullptr;  // the document being parsed, for messages
};

// On a raw attribute array: pairs are searched until a null name or value.
const char* utlXmlFindAttribute(const char** attributes, const char* name);
int32_t utlXmlGetAttributeInt(const char** attributes, const char* name, int32_t defaultValue);
// True for "true" or "yes" in any case, or exactly "1"; the default when absent.
bool utlXmlGetAttributeBool(const char** attributes, const char* name, bool defaultValue);
