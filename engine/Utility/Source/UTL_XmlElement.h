#pragma once
// The XML element tree: small XML files are read whole into a tree of elements
// that callers walk by tag name. The tree is read-only after parsing.
//
// Every parse returns a nameless document element whose children are the
// top-level elements of the text; GetFirstChild reaches the root element. A
// tree is freed with Destroy on the document element followed by delete.

#include <cstddef>
#include <cstdint>

#include "String/CR_String.h"

class utlXmlElement;

// Pool index pushed while trees are read (-1: none, the current pool is used
// and reading from a file logs an error). Set by the game around loading.
extern int32_t utlXml_TemporaryPool;

// Name of an expat error code (0 .. 40), or "Error code not recognised".
const char* utlXml_GetErrorName(int32_t code);

// Why a parse gave no tree: the reason and its line (0: the file could not be read).
struct utlXmlParseError
{
    int32_t line = 0;
    char reason[160] = "";
};

class utlXmlAttribute
{
public:
    utlXmlAttribute(const crString& name, const crString& value, utlXmlElement* owner)
        : m_name(name), m_value(value), m_owner(owner)
    {
    }

    const crString& GetName() const { return m_name; }
    const crString& GetValue() const { return m_value; }
    const char* GetNameText() const { return m_name.c_str(); }
    const char* GetValueText() const { return m_value.c_str(); }
    utlXmlElement* GetOwner() const { return m_owner; }
    // The next attribute of the owner, or null.
    const utlXmlAttribute* GetNext() const;

    bool operator==(const utlXmlAttribute& other) const
    {
        return m_owner == other.m_owner && m_name == other.m_name && m_value == other.m_value;
    }
    bool operator!=(const utlXmlAttribute& other) const { return !(*this == other); }

private:
    friend class utlXmlElement;
    crString m_name;
    crString m_value;
    utlXmlElement* m_owner;
};

class utlXmlElement
{
public:
    // An empty element; its lists allocate from the pool current now.
    utlXmlElement();
    // Frees what Destroy frees.
    ~utlXmlElement();

    // Elements live in the calling thread's current pool whatever the program's
    // operator new does.
    static void* operator new(size_t size);
    static void operator delete(void* block);
    // An empty element with room for count attributes in its own block.
    static utlXmlElement* CreateWithAttributeRoom(uint32_t count);

    // Each returns the document element, or null (file missing, parse error). A parse error is
    // logged with the source's name (the file, or the name given for a buffer) and, when error is
    // given, told there too.
    static utlXmlElement* CreateFromFile(const crString& path, utlXmlParseError* error = nullptr);
    static utlXmlElement* CreateFromBuffer(const char* text, size_t length, const char* source = nullptr,
                                           utlXmlParseError* error = nullptr);
    static utlXmlElement* CreateFromString(const crString& text);
    static utlXmlElement* CreateFromText(const crString& text) { return CreateFromString(text); }

    // Frees the children (recursively), the text, the attributes and the tag.
    void Destroy();

    // --- queries ---
    const crString& GetTag() const { return m_tag; }
    const char* GetTagText() const { return m_tag.c_str(); }
    // All character data directly inside the element, in order; never null.
    const char* GetText() const { return m_text != nullptr ? m_text : ""; }
    size_t GetTextLength() const { return m_textLength; }
    utlXmlElement* GetParent() const { return m_parent; }
    // The line of the start tag in the text it was parsed from (1 for the first); 0 when the
    // element was built in code.
    int32_t GetLine() const { return m_line; }
    void SetLine(int32_t line) { m_line = line; }

    utlXmlElement* GetFirstChild() const { return m_childCount != 0 ? m_children[0] : nullptr; }
    utlXmlElement* GetChild(uint32_t index) const { return index < m_childCount ? m_children[index] : nullptr; }
    uint32_t GetChildCount() const { return m_childCount; }
    utlXmlElement* GetNextSibling() const;
    // Names compare as strings do: same length, same bytes, case-sensitive.
    utlXmlElement* GetNextSiblingNamed(const crString& name) const { return GetNextSiblingNamed(name.c_str(), name.size()); }
    utlXmlElement* GetNextSiblingNamed(const char* name) const;
    utlXmlElement* FindNextSibling(const crString& name) const { return GetNextSiblingNamed(name); }
    utlXmlElement* FindNextSibling(const char* name) const { return GetNextSiblingNamed(name); }
    utlXmlElement* FindChild(const crString& name) const { return FindChild(name.c_str(), name.size()); }
    utlXmlElement* FindChild(const char* name) const;
    uint32_t CountChildrenNamed(const crString& name) const { return CountChildrenNamed(name.c_str(), name.size()); }
    uint32_t CountChildrenNamed(const char* name) const;

    const utlXmlAttribute* GetFirstAttribute() const { return m_attributeCount != 0 ? &m_attributes[0] : nullptr; }
    const utlXmlAttribute* GetNextAttribute(const utlXmlAttribute* attribute) const;
    const utlXmlAttribute* GetAttributeAt(uint32_t index) const
    {
        return index < m_attributeCount ? &m_attributes[index] : nullptr;
    }
    uint32_t GetAttributeCount() const { return m_attributeCount; }
    const utlXmlAttribute* FindAttribute(const crString& name) const { return FindAttribute(name.c_str(), name.size()); }
    const utlXmlAttribute* FindAttribute(const char* name) const;
    // The value text, or null when the element has no such attribute.
    const char* GetAttribute(const crString& name) const { return GetAttribute(name.c_str(), name.size()); }
    const char* GetAttribute(const char* name) const;

    // --- building ---
    void SetTag(const crString& tag) { m_tag = tag; }
    // Each returns false (and logs) when memory runs out.
    bool AddAttribute(const utlXmlAttribute& attribute);  // the copy is owned by this element
    bool AddAttribute(const crString& name, const crString& value);
    bool ReserveAttributes(uint32_t count);
    // The element takes ownership of the child and becomes its parent.
    bool AddChild(utlXmlElement* child);
    bool AddChildren(utlXmlElement* const* children, uint32_t count);
    void SetParent(utlXmlElement* parent) { m_parent = parent; }
    // SetText allocates exactly what the text needs; AppendText grows by doubling.
    bool SetText(const char* text);
    bool SetText(const char* text, size_t length);
    bool AppendText(const char* text, size_t length);

private:
    utlXmlElement(const utlXmlElement&) = delete;
    utlXmlElement& operator=(const utlXmlElement&) = delete;

    utlXmlElement* GetNextSiblingNamed(const char* name, size_t length) const;
    utlXmlElement* FindChild(const char* name, size_t length) const;
    uint32_t CountChildrenNamed(const char* name, size_t length) const;
    const utlXmlAttribute* FindAttribute(const char* name, size_t length) const;
    const char* GetAttribute(const char* name, size_t length) const;
    void FreeAttributes();
    bool GrowAttributes(uint32_t capacity);
    bool ReserveText(size_t length, bool exact);

    crString m_tag;
    utlXmlElement* m_parent;
    uint32_t m_siblingIndex;  // position in the parent's child list
    utlXmlAttribute* m_attributes;
    uint32_t m_attributeCount;
    uint32_t m_attributeCapacity;
    utlXmlElement** m_children;
    uint32_t m_childCount;
    uint32_t m_childCapacity;
    char* m_text;
    size_t m_textLength;
    size_t m_textCapacity;
    int32_t m_pool;            // pool current at construction: the lists allocate here
    int32_t m_line = 0;        // the start tag's line in the parsed text, 0 when built in code
    bool m_attributesInBlock;  // the attribute array follows the element in its block
};
