#pragma once
// XmlWriter: writes XML text element by element, one tab of indentation per level, escaped
// attribute values and text, CDATA sections, and " />" for elements without content.
// Text that the declared encoding (us-ascii) cannot hold is written as character references.

#include "Memory/MEM_PoolSTLAllocator.h"
#include "String/CR_String.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class fiFile;

// Where the writer's bytes go: an open file or a text in memory.
struct XmlWriterSink
{
    fiFile* file = nullptr;
    std::string* text = nullptr;
    void Put(const char* bytes, size_t length) const;
};

class XmlWriter
{
public:
    // Takes the file and closes it when destroyed.
    explicit XmlWriter(fiFile* file);
    // Appends to the text, which must outlive the writer.
    explicit XmlWriter(std::string* text);
    ~XmlWriter();

    void WriteHeader();
    void BeginElement(const char* name);
    void EndElement();

    void WriteAttribute(const char* name, const char* value);
    void WriteAttributeInt(const char* name, int32_t value);
    void WriteAttributeUInt(const char* name, uint32_t value);
    void WriteAttributeDouble(const char* name, double value);
    void WriteAttributeFloat(const char* name, float value);

    void WriteCData(const char* text);
    void WriteText(const char* text);
    void CloseStartTag();
    void WriteRaw(const char* text);
    void WriteIndent(int32_t count);

    uint32_t GetDepth() const { return static_cast<uint32_t>(m_stack.size()); }

private:
    struct Element
    {
        crString m_name;
        bool m_startTagOpen;
    };

    XmlWriter(const XmlWriter&) = delete;
    XmlWriter& operator=(const XmlWriter&) = delete;

    void Write(const char* text);

    XmlWriterSink m_sink;
    bool m_started;
    std::vector<Element, memPoolSTLAllocator<Element>> m_stack;   // in the pool current at creation
};

// Opens path (create always, write) and answers a writer, or null when the file did not open.
XmlWriter* XmlWriter_Create(const char* path);

// Writes text with the five XML entities; characters outside us-ascii become character
// references, and characters XML cannot hold become U+FFFD.
void XmlWriter_WriteEscaped(const char* text, fiFile* file);
