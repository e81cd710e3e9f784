/*
 * Routes XML reader events through a stack of element handlers: a start tag pushes the handler its
 * parent returns, text goes to the top entry, and an end tag finishes, deletes and pops it.
 * Reported errors are logged and remembered, so the outcome can be judged after the parse.
 */
#include "Database/DB_XmlHandler.h"

#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

#include <cstdarg>

void dbXmlErrorHandler::FatalError(const char* text)
{
    crLog_Error("%s", text != nullptr ? text : "");
    errorSeen = true;
}

void dbXmlErrorHandler::Error(const char* text)
{
    crLog_Error("%s%s%s", source != nullptr ? source : "", source != nullptr ? ": " : "", text != nullptr ? text : "");
    errorSeen = true;
}

void dbXmlReportError(utlXmlErrorHandler* handler, const char* format, ...)
{
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    crCStr_FormatV(text, sizeof(text), format, arguments);
    va_end(arguments);
    if (handler != nullptr)
        handler->Error(text);
    else
        crLog_Error("%s", text);
}

dbXmlDocumentContentHandler::dbXmlDocumentContentHandler(dbXmlElementContentHandler* document)
{
    m_stack.push_back(document);
}

dbXmlDocumentContentHandler::~dbXmlDocumentContentHandler()
{
    // Entry 0 belongs to the caller; null entries are harmless to delete.
    for (size_t i = 1; i < m_stack.size(); ++i)
        delete m_stack[i];
}

void dbXmlDocumentContentHandler::StartElement(const char* name, const utlXmlAttributes& attributes)
{
    dbXmlElementContentHandler* top = m_stack.empty() ? nullptr : m_stack.back();
    // Null is pushed as well, so that the matching end tag has an entry to pop; children of a null
    // entry get null too, which skips the whole subtree.
    m_stack.push_back(top != nullptr ? top->StartChild(name, attributes) : nullptr);
}

void dbXmlDocumentContentHandler::EndElement(const char*)
{
    // The document's own handler (the first entry) is never ended here.
    if (m_stack.size() <= 1)
        return;
    if (dbXmlElementContentHandler* top = m_stack.back())
    {
        // End comes before the delete, once the element's text and children are complete.
        top->End();
        delete top;
    }
    m_stack.pop_back();
}

void dbXmlDocumentContentHandler::Characters(const char* text, int32_t length, bool insideCData)
{
    if (!m_stack.empty() && m_stack.back() != nullptr)
        m_stack.back()->Characters(text, length, insideCData);
}

void dbXmlTextCollector::Add(const char* text, int32_t length, bool insideCData)
{
    // Only text inside CDATA sections belongs to the value.
    if (length > 0 && insideCData)
        m_value.append(text, size_t(length));
}
