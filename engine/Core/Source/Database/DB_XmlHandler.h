#pragma once
// The database side of XML reading: an error handler that logs and remembers,
// and a content handler that keeps a stack of per-element handlers.

#include "UTL_XmlReader.h"

#include <string>
#include <vector>

class dbXmlErrorHandler : public utlXmlErrorHandler
{
public:
    // A parse error: the reader's text names its file already.
    void FatalError(const char* text) override;
    // Logs the text (never as a format), after "<source>: " when a source is set, and remembers
    // that an error was seen.
    void Error(const char* text) override;

    bool errorSeen = false;
    const char* source = nullptr;  // the file being read, for messages
};

// Formats into 1024 bytes and hands the text to the handler's Error.
void dbXmlReportError(utlXmlErrorHandler* handler, const char* format, ...) __attribute__((format(printf, 2, 3)));

class dbXmlElementContentHandler
{
public:
    virtual ~dbXmlElementContentHandler() {}
    // The handler of a child element; null ignores it with everything inside it.
    virtual dbXmlElementContentHandler* StartChild(const char*, const utlXmlAttributes&) { return nullptr; }
    virtual void Characters(const char*, int32_t, bool) {}
    virtual void End() {}
};

class dbXmlDocumentContentHandler : public utlXmlContentHandler
{
public:
    // The document's handler stays the caller's; handlers pushed later belong to the stack.
    explicit dbXmlDocumentContentHandler(dbXmlElementContentHandler* document);
    // Deletes handlers left open by a document that ended early.
    ~dbXmlDocumentContentHandler() override;

    void Characters(const char* text, int32_t length, bool insideCData) override;
    void EndElement(const char* name) override;
    void ProcessingInstruction(const char*, const char*) override {}
    void StartElement(const char* name, const utlXmlAttributes& attributes) override;

private:
    std::vector<dbXmlElementContentHandler*> m_stack;
};

// Collects an element's value: text in CDATA sections, and text between two CDATA sections
// (characters the writer puts there as references); other text is dropped.
class dbXmlTextCollector
{
public:
    explicit dbXmlTextCollector(const char* initial) : m_value(initial != nullptr ? initial : "") {}
    void Add(const char* text, int32_t length, bool insideCData);
    const std::string& GetValue() const { return m_value; }

private:
    std::string m_value;
};
