/*
 * Builds a tree of elements from XML text through expat's callbacks and answers queries on it. A
 * file, buffer or string ends up in Parse, where the start handler opens an element, the text
 * handler collects text and the end handler hands the element its text and children. The tree
 * returned is an unnamed document element that holds the top-level element as its child. Elements
 * own their children, so destroying one frees all below it. The first failure stops the parse,
 * frees the elements made so far and yields null.
 */
#include "UTL_XmlElement.h"

#include "Memory/MEM_PoolTable.h"
#include "SF_FileFunctionTable.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

#include <expat.h>

#include <climits>
#include <cstring>
#include <new>

int32_t utlXml_TemporaryPool = -1;

namespace
{
// Indexed by expat's error code, so the order must follow its XML_Error enumeration: code 7 gives
// the tag mismatch name. utlXml_GetErrorName checks the range.
const char* const kErrorNames[] = {
    "XML_ERROR_NONE",
    "XML_ERROR_NO_MEMORY",
    "XML_ERROR_SYNTAX",
    "XML_ERROR_NO_ELEMENTS",
    "XML_ERROR_INVALID_TOKEN",
    "XML_ERROR_UNCLOSED_TOKEN",
    "XML_ERROR_PARTIAL_CHAR",
    "XML_ERROR_TAG_MISMATCH",
    "XML_ERROR_DUPLICATE_ATTRIBUTE",
    "XML_ERROR_JUNK_AFTER_DOC_ELEMENT",
    "XML_ERROR_PARAM_ENTITY_REF",
    "XML_ERROR_UNDEFINED_ENTITY",
    "XML_ERROR_RECURSIVE_ENTITY_REF",
    "XML_ERROR_ASYNC_ENTITY",
    "XML_ERROR_BAD_CHAR_REF",
    "XML_ERROR_BINARY_ENTITY_REF",
    "XML_ERROR_ATTRIBUTE_EXTERNAL_ENTITY_REF",
    "XML_ERROR_MISPLACED_XML_PI",
    "XML_ERROR_UNKNOWN_ENCODING",
    "XML_ERROR_INCORRECT_ENCODING",
    "XML_ERROR_UNCLOSED_CDATA_SECTION",
    "XML_ERROR_EXTERNAL_ENTITY_HANDLING",
    "XML_ERROR_NOT_STANDALONE",
    "XML_ERROR_UNEXPECTED_STATE",
    "XML_ERROR_ENTITY_DECLARED_IN_PE",
    "XML_ERROR_FEATURE_REQUIRES_XML_DTD",
    "XML_ERROR_CANT_CHANGE_FEATURE_ONCE_PARSING",
    "XML_ERROR_UNBOUND_PREFIX",
    "XML_ERROR_UNDECLARING_PREFIX",
    "XML_ERROR_INCOMPLETE_PE",
    "XML_ERROR_XML_DECL",
    "XML_ERROR_TEXT_DECL",
    "XML_ERROR_PUBLICID",
    "XML_ERROR_SUSPENDED",
    "XML_ERROR_NOT_SUSPENDED",
    "XML_ERROR_ABORTED",
    "XML_ERROR_FINISHED",
    "XML_ERROR_SUSPEND_PE",
    "XML_ERROR_RESERVED_PREFIX_XML",
    "XML_ERROR_RESERVED_PREFIX_XMLNS",
    "XML_ERROR_RESERVED_NAMESPACE_URI",
};
static_assert(sizeof(kErrorNames) / sizeof(kErrorNames[0]) == 41, "error names 0 .. 40");

// name needs no terminator, so a caller can look up a part of a longer string: "item/sub" with
// length 4 finds "item". Comparing the lengths first keeps memcmp within both.
bool SameName(const crString& tag, const char* name, size_t length)
{
    return tag.size() == length && std::memcmp(tag.c_str(), name, length) == 0;
}

// Pushes a pool for one scope when it is set (not -1).
class ScopedPool
{
public:
    explicit ScopedPool(int32_t pool) : m_pushed(pool != -1)
    {
        if (m_pushed)
            mem_PushPool(pool);
    }
    ~ScopedPool()
    {
        if (m_pushed)
            mem_PopPool();
    }
    bool Pushed() const { return m_pushed; }

private:
    // Remembers the push, so that the pop matches it even if the global pool index changes in
    // between.
    bool m_pushed;
};

// A plain growable stack of trivially copyable items in the current pool
// (the parse's stacks, and the list that frees trees without recursion).
template <class T>
class PlainStack
{
public:
    ~PlainStack() { mem_Free(m_items); }
    bool Reserve(size_t count)
    {
        if (count <= m_capacity)
            return true;
        // Doubles from 64: a request for 200 items gives 256. When the memory cannot be had,
        // m_items and m_capacity are left as they were.
        size_t capacity = m_capacity != 0 ? m_capacity : 64;
        while (capacity < count)
            capacity *= 2;
        void* grown = mem_Reallocate(m_items, capacity * sizeof(T));
        if (grown == nullptr)
            return false;
        m_items = static_cast<T*>(grown);
        m_capacity = capacity;
        return true;
    }
    bool Push(const T& item)
    {
        if (m_count == m_capacity && !Reserve(m_count + 1))
            return false;
        m_items[m_count++] = item;
        return true;
    }
    bool Append(const T* items, size_t count)
    {
        if (!Reserve(m_count + count))
            return false;
        std::memcpy(m_items + m_count, items, count * sizeof(T));
        m_count += count;
        return true;
    }
    bool Pop(T& item)
    {
        if (m_count == 0)
            return false;
        item = m_items[--m_count];
        return true;
    }
    void Truncate(size_t count) { m_count = count < m_count ? count : m_count; }
    // Null before the first allocation. The pointer lasts until the next growth, which can move
    // the items. index may equal the count, which gives the start of an empty range.
    T* At(size_t index) { return m_items != nullptr ? m_items + index : nullptr; }
    size_t Size() const { return m_count; }
    bool Empty() const { return m_count == 0; }

private:
    T* m_items = nullptr;
    size_t m_count = 0;
    size_t m_capacity = 0;
};

typedef PlainStack<utlXmlElement*> ElementStack;

// Names and short values repeat: a direct-mapped cache of the strings made so
// far lets repeats share one buffer instead of allocating their own.
class StringCache
{
public:
    static constexpr size_t kSlots = 2048;
    static constexpr size_t kLongest = 64;

    crString Get(const char* text, size_t length)
    {
        if (length > kLongest)
            return crString(text, text + length);
        if (m_slots == nullptr)
        {
            m_slots = new crString[kSlots];
            if (m_slots == nullptr)
                return crString(text, text + length);
        }
        uint32_t hash = 2166136261u;
        for (size_t i = 0; i < length; ++i)
            hash = (hash ^ uint8_t(text[i])) * 16777619u;
        // kSlots must stay a power of two, as the mask keeps the low 11 bits for 2048 slots. A
        // slot holds one string, and another text with the same index replaces it, so a collision
        // costs sharing but never gives a wrong string.
        crString& slot = m_slots[hash & (kSlots - 1)];
        if (slot.size() != length || std::memcmp(slot.c_str(), text, length) != 0)
            slot = crString(text, text + length);
        return slot;
    }
    ~StringCache() { delete[] m_slots; }

private:
    crString* m_slots = nullptr;
};

// An element whose end tag has not come yet, with where its text and its
// closed children begin on the parse's stacks.
struct OpenElement
{
    utlXmlElement* element;
    // Example: a holds x, then a child b holding y, then z. The text of a starts at 0 and that of
    // b at 1, after x. When b ends it takes y and the stack shrinks back to x, so z lands behind x
    // and a ends with xz.
    size_t textStart;
    size_t childStart;
};

// One parse. The text and the closed children of every open element wait on
// two stacks and are handed over whole when the element ends, so that each
// element allocates its text and child list once, at their final size.
struct ParseContext
{
    XML_Parser parser;
    PlainStack<OpenElement> open;
    PlainStack<char> text;
    ElementStack closed;
    utlXmlElement* document;
    StringCache strings;
    bool failed;  // stopped by the handlers (too long a name or value, out of memory)
    const char* source;         // the file or buffer's name for messages, or null
    utlXmlParseError* error;    // told why the parse failed, or null
};

// "<source>: " for messages, or nothing.
struct SourcePrefix
{
    explicit SourcePrefix(const char* source)
    {
        crCStr_Format(text, sizeof(text), "%s%s", source != nullptr ? source : "", source != nullptr ? ": " : "");
    }
    char text[280];
};

void TellError(ParseContext* context, const char* reason, int32_t line)
{
    // The first reason stays. Abort gives the precise one, and stopping the parser then makes
    // Parse come here again with expat's name for an aborted parse.
    if (context->error == nullptr || context->error->reason[0] != '\0')
        return;
    context->error->line = line;
    crCStr_Copy(context->error->reason, reason, sizeof(context->error->reason));
}

void XmlElementDeleteTree(utlXmlElement* element)
{
    element->Destroy();
    delete element;
}

void Abort(ParseContext* context, const char* why)
{
    if (!context->failed)
    {
        // expat may still call a handler after it is told to stop, so the handlers test this flag
        // and return.
        context->failed = true;
        const int32_t line = int32_t(XML_GetCurrentLineNumber(context->parser));
        crLog_Error("utlXmlElement: %s%s at line %d.\n", SourcePrefix(context->source).text, why, int(line));
        TellError(context, why, line);
        // XML_FALSE makes the stop final: XML_Parse then returns an error, which ends the loop in
        // Parse.
        XML_StopParser(context->parser, XML_FALSE);
    }
}

void XMLCALL utlXmlParse_OnStartElement(void* user, const XML_Char* name, const XML_Char** attributes)
{
    ParseContext* context = static_cast<ParseContext*>(user);
    if (context->failed)
        return;
    const size_t nameLength = std::strlen(name);
    if (nameLength > crString::kMaxCharacters)
        return Abort(context, "element name too long");
    // Counting first lets the element and its attributes share one allocation of the right size.
    // expat lists names and values in turn, ended by a null.
    uint32_t count = 0;
    for (const XML_Char** a = attributes; a[0] != nullptr; a += 2)
        ++count;

    utlXmlElement* element = utlXmlElement::CreateWithAttributeRoom(count);
    if (element == nullptr)
        return Abort(context, "out of memory");
    element->SetTag(context->strings.Get(name, nameLength));
    element->SetLine(int32_t(XML_GetCurrentLineNumber(context->parser)));
    const char* problem = nullptr;
    for (const XML_Char** a = attributes; problem == nullptr && a[0] != nullptr; a += 2)
    {
        const size_t nameBytes = std::strlen(a[0]);
        const size_t valueBytes = std::strlen(a[1]);
        if (nameBytes > crString::kMaxCharacters || valueBytes > crString::kMaxCharacters)
            problem = "attribute name or value too long";
        else if (!element->AddAttribute(context->strings.Get(a[0], nameBytes), context->strings.Get(a[1], valueBytes)))
            problem = "out of memory";
    }
    // The stack sizes at this moment mark where the element's own text and children will begin.
    // Until this push succeeds nothing else refers to the element, so after a problem it must be
    // deleted here.
    if (problem == nullptr && !context->open.Push(OpenElement{element, context->text.Size(), context->closed.Size()}))
        problem = "out of memory";
    if (problem != nullptr)
    {
        XmlElementDeleteTree(element);
        return Abort(context, problem);
    }
}

// The element takes its children from the closed stack, from start on.
bool AdoptClosed(ParseContext* context, utlXmlElement* element, size_t start)
{
    // What lies above start are the direct children in document order: deeper elements were taken
    // off when their own parents ended.
    const size_t count = context->closed.Size() - start;
    if (count == 0)
        return true;
    // On failure the children stay on the closed stack, where Parse finds and frees them.
    if (count > UINT32_MAX || !element->AddChildren(context->closed.At(start), uint32_t(count)))
        return false;
    context->closed.Truncate(start);
    return true;
}

void XMLCALL utlXmlParse_OnEndElement(void* user, const XML_Char*)
{
    ParseContext* context = static_cast<ParseContext*>(user);
    if (context->failed)
        return;
    OpenElement open;
    if (!context->open.Pop(open))
        return;
    // Until it is on the closed stack the element belongs to nothing.
    const char* problem = nullptr;
    if (!open.element->SetText(context->text.At(open.textStart), context->text.Size() - open.textStart))
        problem = "out of memory";
    // Done after the copy above. What the parent had collected before this element is then on top
    // again.
    context->text.Truncate(open.textStart);
    if (problem == nullptr && !AdoptClosed(context, open.element, open.childStart))
        problem = "out of memory";
    // If this push fails, the children already belong to the element and go with its tree.
    if (problem == nullptr && !context->closed.Push(open.element))
        problem = "out of memory";
    if (problem != nullptr)
    {
        XmlElementDeleteTree(open.element);
        Abort(context, problem);
    }
}

// expat may deliver one run of text in several pieces, without a terminator, so they are collected
// here until the end tag.
void XMLCALL utlXmlParse_OnCharacterData(void* user, const XML_Char* text, int length)
{
    ParseContext* context = static_cast<ParseContext*>(user);
    if (context->failed || length <= 0 || context->open.Empty())
        return;
    // Pieces of any length are kept whole.
    if (!context->text.Append(text, size_t(length)))
        Abort(context, "out of memory");
}

utlXmlElement* Parse(const char* text, size_t length, const char* errorFormat, const char* source,
                     utlXmlParseError* error)
{
    // Declared before context, so that context's stacks and string cache are freed while the pool
    // is still pushed.
    ScopedPool pool(utlXml_TemporaryPool);

    ParseContext context;
    context.document = new utlXmlElement();
    context.failed = false;
    context.source = source;
    context.error = error;
    // TellError keeps a reason that is already set, so an old one must be cleared first.
    if (error != nullptr)
        *error = utlXmlParseError();
    context.parser = XML_ParserCreate(nullptr);
    if (context.document == nullptr || context.parser == nullptr)
    {
        crLog_Error("utlXmlElement: out of memory starting a parse.\n");
        if (context.parser != nullptr)
            XML_ParserFree(context.parser);
        delete context.document;
        return nullptr;
    }
    XML_SetElementHandler(context.parser, utlXmlParse_OnStartElement, utlXmlParse_OnEndElement);
    XML_SetCharacterDataHandler(context.parser, utlXmlParse_OnCharacterData);
    XML_SetUserData(context.parser, &context);

    // expat takes int lengths: very large texts go in pieces, the last marked final.
    constexpr size_t kMaxPiece = size_t(1) << 30;
    bool ok = true;
    // An empty text still makes one pass, with a final piece of length 0, which expat rejects
    // because it has no element. A text of five times 2^29 bytes goes as 2^30, 2^30 and a final
    // 2^29.
    do
    {
        size_t piece = length < kMaxPiece ? length : kMaxPiece;
        bool final = piece == length;
        ok = XML_Parse(context.parser, text, int(piece), final ? XML_TRUE : XML_FALSE) == XML_STATUS_OK;
        text += piece;
        length -= piece;
    } while (ok && length != 0);

    // The top-level elements go to the document element.
    if (ok && !context.failed && !AdoptClosed(&context, context.document, 0))
        Abort(&context, "out of memory");
    utlXmlElement* result = context.document;
    if (!ok || context.failed)
    {
        // After a handler has called Abort this is the name for an aborted parse; the handler's
        // own reason was logged there and stays in error.
        const char* name = utlXml_GetErrorName(int32_t(XML_GetErrorCode(context.parser)));
        const int32_t line = int32_t(XML_GetCurrentLineNumber(context.parser));
        crLog_Warning(errorFormat, SourcePrefix(source).text, name, int(line));
        TellError(&context, name, line);
        // Open elements and closed ones not yet handed to a parent belong to no tree.
        OpenElement open;
        while (context.open.Pop(open))
            XmlElementDeleteTree(open.element);
        utlXmlElement* closed = nullptr;
        while (context.closed.Pop(closed))
            XmlElementDeleteTree(closed);
        // The document has adopted nothing on this path, so the closed elements freed above are
        // not reached again.
        XmlElementDeleteTree(context.document);
        result = nullptr;
    }
    XML_ParserFree(context.parser);
    return result;
}
}  // namespace

const char* utlXml_GetErrorName(int32_t code)
{
    if (code < 0 || code >= int32_t(sizeof(kErrorNames) / sizeof(kErrorNames[0])))
        return "Error code not recognised";
    return kErrorNames[code];
}

// ---------------------------------------------------------------------------
// utlXmlAttribute

const utlXmlAttribute* utlXmlAttribute::GetNext() const
{
    // The list is known to the owner alone, so an attribute without one has no next.
    return m_owner != nullptr ? m_owner->GetNextAttribute(this) : nullptr;
}

// ---------------------------------------------------------------------------
// utlXmlElement

utlXmlElement::utlXmlElement()
    : m_parent(nullptr),
      m_siblingIndex(0),
      m_attributes(nullptr),
      m_attributeCount(0),
      m_attributeCapacity(0),
      m_children(nullptr),
      m_childCount(0),
      m_childCapacity(0),
      m_text(nullptr),
      m_textLength(0),
      m_textCapacity(0),
      m_pool(mem_GetCurrentPool()),
      m_attributesInBlock(false)
{
}

void* utlXmlElement::operator new(size_t size)
{
    return mem_Allocate(size);
}

void utlXmlElement::operator delete(void* block)
{
    mem_Free(block);
}

utlXmlElement* utlXmlElement::CreateWithAttributeRoom(uint32_t count)
{
    // The attributes begin right behind the element, at element + 1, so the element's size must be
    // a multiple of their alignment.
    static_assert(sizeof(utlXmlElement) % alignof(utlXmlAttribute) == 0, "attributes follow the element");
    void* block = mem_Allocate(sizeof(utlXmlElement) + size_t(count) * sizeof(utlXmlAttribute));
    if (block == nullptr)
        return nullptr;
    // The global form is needed: the class's own operator new hides the placement one.
    utlXmlElement* element = ::new (block) utlXmlElement();
    if (count != 0)
    {
        element->m_attributes = reinterpret_cast<utlXmlAttribute*>(element + 1);
        element->m_attributeCapacity = count;
        // Marks the list as part of the element's block: it is given back with the element and
        // must not be freed by itself.
        element->m_attributesInBlock = true;
    }
    return element;
}

utlXmlElement::~utlXmlElement()
{
    Destroy();
}

utlXmlElement* utlXmlElement::CreateFromFile(const crString& path, utlXmlParseError* error)
{
    if (error != nullptr)
        *error = utlXmlParseError();
    if (utlXml_TemporaryPool == -1)
        crLog_Error("utlXmlElement::CreateFromFile(%s) has been called, but there is no temporary pool set.  It may "
                    "fragment memory.\n",
                    path.c_str());
    ScopedPool pool(utlXml_TemporaryPool);

    sfFile* file = sfFile_Open(path.c_str(), "rb");
    // A file that did not open gets -1, so one test covers both failures. A size of 0 passes here
    // and is rejected by the parse.
    int32_t size = file != nullptr ? sfFile_Size(file) : -1;
    if (size < 0)
    {
        if (file != nullptr)
            sfFile_Close(file);
        if (error != nullptr)
            crCStr_Copy(error->reason, "the file cannot be read", sizeof(error->reason));
        return nullptr;
    }
    char* data = static_cast<char*>(mem_Allocate(size_t(size) + 1));
    if (data == nullptr)
    {
        crLog_Error("utlXmlElement::CreateFromFile(%s): cannot allocate %d bytes.\n", path.c_str(), size);
        sfFile_Close(file);
        return nullptr;
    }
    size_t got = sfFile_Read(data, 1, size_t(size), file);
    sfFile_Close(file);
    // From here on the length read counts, not the size asked for; the extra byte allocated above
    // leaves room for this zero.
    data[got] = 0;
    utlXmlElement* result = CreateFromBuffer(data, got, path.c_str(), error);
    mem_Free(data);
    return result;
}

utlXmlElement* utlXmlElement::CreateFromBuffer(const char* text, size_t length, const char* source,
                                               utlXmlParseError* error)
{
    return Parse(text != nullptr ? text : "", text != nullptr ? length : 0, "%s'%s' reading xml at line %d.\n", source,
                 error);
}

utlXmlElement* utlXmlElement::CreateFromString(const crString& text)
{
    return Parse(text.c_str(), text.size(), "%sError '%s' reading xml at line %d.\n", nullptr, nullptr);
}

// Leaves an empty element that can be filled again; the link to its parent is not touched.
void utlXmlElement::Destroy()
{
    // Children are freed without recursion so that deep trees cannot overflow the stack.
    if (m_childCount != 0)
    {
        ElementStack pending;
        for (uint32_t i = 0; i < m_childCount; ++i)
            if (!pending.Push(m_children[i]))
                crLog_Fatal("utlXmlElement::Destroy - out of memory\n");
        m_childCount = 0;
        utlXmlElement* element = nullptr;
        // Each popped element first passes its children to pending and sets its count to 0, so
        // that its destructor finds no children and does not start a walk of its own.
        while (pending.Pop(element))
        {
            for (uint32_t i = 0; i < element->m_childCount; ++i)
                if (!pending.Push(element->m_children[i]))
                    crLog_Fatal("utlXmlElement::Destroy - out of memory\n");
            element->m_childCount = 0;
            delete element;
        }
    }
    mem_Free(m_children);
    m_children = nullptr;
    m_childCapacity = 0;
    mem_Free(m_text);
    m_text = nullptr;
    m_textLength = 0;
    m_textCapacity = 0;
    FreeAttributes();
    m_tag.Clear();
}

void utlXmlElement::FreeAttributes()
{
    // The list is raw memory with objects constructed in place, so they are destroyed by hand
    // before the memory goes.
    for (uint32_t i = 0; i < m_attributeCount; ++i)
        m_attributes[i].~utlXmlAttribute();
    if (!m_attributesInBlock)
        mem_Free(m_attributes);
    // Room in the element's block is given up here: attributes added later get a list of their
    // own.
    m_attributesInBlock = false;
    m_attributes = nullptr;
    m_attributeCount = 0;
    m_attributeCapacity = 0;
}

utlXmlElement* utlXmlElement::GetNextSibling() const
{
    if (m_parent == nullptr)
        return nullptr;
    // The kept index makes the step direct. AddChildren sets it, and checking that the parent
    // holds this element at that place catches a link without a valid index.
    uint32_t index = m_siblingIndex;
    if (index >= m_parent->m_childCount || m_parent->m_children[index] != this)
    {
        // Linked by SetParent alone: find it.
        for (index = 0; index < m_parent->m_childCount && m_parent->m_children[index] != this; ++index)
        {
        }
    }
    // If the search found nothing, index equals the count and the result is null.
    return index + 1 < m_parent->m_childCount ? m_parent->m_children[index + 1] : nullptr;
}

utlXmlElement* utlXmlElement::GetNextSiblingNamed(const char* name) const
{
    // name must not be null, here and in the other lookups that take no length, since it is
    // measured at once.
    return GetNextSiblingNamed(name, std::strlen(name));
}

utlXmlElement* utlXmlElement::GetNextSiblingNamed(const char* name, size_t length) const
{
    for (utlXmlElement* sibling = GetNextSibling(); sibling != nullptr; sibling = sibling->GetNextSibling())
        if (SameName(sibling->m_tag, name, length))
            return sibling;
    return nullptr;
}

utlXmlElement* utlXmlElement::FindChild(const char* name) const
{
    return FindChild(name, std::strlen(name));
}

utlXmlElement* utlXmlElement::FindChild(const char* name, size_t length) const
{
    // Looks at direct children, not deeper ones, and the first in list order wins.
    for (uint32_t i = 0; i < m_childCount; ++i)
        if (SameName(m_children[i]->m_tag, name, length))
            return m_children[i];
    return nullptr;
}

uint32_t utlXmlElement::CountChildrenNamed(const char* name) const
{
    return CountChildrenNamed(name, std::strlen(name));
}

uint32_t utlXmlElement::CountChildrenNamed(const char* name, size_t length) const
{
    uint32_t count = 0;
    for (uint32_t i = 0; i < m_childCount; ++i)
        count += SameName(m_children[i]->m_tag, name, length) ? 1 : 0;
    return count;
}

const utlXmlAttribute* utlXmlElement::GetNextAttribute(const utlXmlAttribute* attribute) const
{
    // A pointer from outside this element's list has no next. With two attributes the first leads
    // to index 1 and the second gives null.
    if (attribute == nullptr || attribute < m_attributes || attribute >= m_attributes + m_attributeCount)
        return nullptr;
    uint32_t next = uint32_t(attribute - m_attributes) + 1;
    return next < m_attributeCount ? &m_attributes[next] : nullptr;
}

const utlXmlAttribute* utlXmlElement::FindAttribute(const char* name) const
{
    return FindAttribute(name, std::strlen(name));
}

const utlXmlAttribute* utlXmlElement::FindAttribute(const char* name, size_t length) const
{
    for (uint32_t i = 0; i < m_attributeCount; ++i)
        if (SameName(m_attributes[i].m_name, name, length))
            return &m_attributes[i];
    return nullptr;
}

const char* utlXmlElement::GetAttribute(const char* name) const
{
    return GetAttribute(name, std::strlen(name));
}

const char* utlXmlElement::GetAttribute(const char* name, size_t length) const
{
    const utlXmlAttribute* attribute = FindAttribute(name, length);
    return attribute != nullptr ? attribute->GetValueText() : nullptr;
}

bool utlXmlElement::GrowAttributes(uint32_t capacity)
{
    if (capacity <= m_attributeCapacity)
        return true;
    // m_pool was noted at construction, so the list grows in the element's own pool, even after
    // the parse has popped it. Growth moves the attributes, so pointers to them do not outlive it.
    void* block = mem_AllocateFromPool(m_pool, size_t(capacity) * sizeof(utlXmlAttribute), alignof(utlXmlAttribute));
    if (block == nullptr)
        return false;
    utlXmlAttribute* grown = static_cast<utlXmlAttribute*>(block);
    // Strings of one pool share their buffers: the copies only count references.
    for (uint32_t i = 0; i < m_attributeCount; ++i)
    {
        new (&grown[i]) utlXmlAttribute(m_attributes[i]);
        // Destroyed after it was copied, so that a shared buffer keeps a reference throughout.
        m_attributes[i].~utlXmlAttribute();
    }
    if (!m_attributesInBlock)
        mem_Free(m_attributes);
    m_attributesInBlock = false;
    m_attributes = grown;
    m_attributeCapacity = capacity;
    return true;
}

bool utlXmlElement::ReserveAttributes(uint32_t count)
{
    if (GrowAttributes(count))
        return true;
    crLog_Error("utlXmlElement: out of memory for %u attributes.\n", count);
    return false;
}

bool utlXmlElement::AddAttribute(const utlXmlAttribute& attribute)
{
    return AddAttribute(attribute.m_name, attribute.m_value);
}

bool utlXmlElement::AddAttribute(const crString& name, const crString& value)
{
    // A full list doubles and an empty one starts at 4. A parsed element has room for just its own
    // attributes, so one with 3 grows to 6 for a fourth.
    if (m_attributeCount == m_attributeCapacity && !ReserveAttributes(m_attributeCapacity != 0 ? m_attributeCapacity * 2 : 4))
        return false;
    new (&m_attributes[m_attributeCount]) utlXmlAttribute(name, value, this);
    ++m_attributeCount;
    return true;
}

// The parent owns the child from here on and deletes it in Destroy, so a child must come from new
// or CreateWithAttributeRoom and stand in one list only.
bool utlXmlElement::AddChild(utlXmlElement* child)
{
    return child != nullptr && AddChildren(&child, 1);
}

bool utlXmlElement::AddChildren(utlXmlElement* const* children, uint32_t count)
{
    if (count > UINT32_MAX - m_childCount)
        return false;
    const uint32_t needed = m_childCount + count;
    if (needed > m_childCapacity)
    {
        // A first list is made at its size (the parse hands all children at once); later ones grow by doubling.
        uint32_t capacity = m_childCapacity == 0 ? needed : m_childCapacity;
        // A full list of 3 that needs room for 4 grows to 6. Above half of UINT32_MAX doubling
        // would wrap, so the needed count itself is used.
        while (capacity < needed)
            capacity = capacity > UINT32_MAX / 2 ? needed : capacity * 2;
        void* grown = mem_ReallocateFromPool(m_pool, m_children, size_t(capacity) * sizeof(utlXmlElement*), 0);
        if (grown == nullptr)
        {
            crLog_Error("utlXmlElement: out of memory for %u children.\n", capacity);
            return false;
        }
        m_children = static_cast<utlXmlElement**>(grown);
        m_childCapacity = capacity;
    }
    // Linking starts once the room is there, so a failed call changes no child.
    for (uint32_t i = 0; i < count; ++i)
    {
        utlXmlElement* child = children[i];
        child->m_parent = this;
        child->m_siblingIndex = m_childCount;
        m_children[m_childCount++] = child;
    }
    return true;
}

bool utlXmlElement::ReserveText(size_t length, bool exact)
{
    if (length + 1 <= m_textCapacity)
        return true;
    size_t capacity = length + 1;
    if (!exact)
    {
        // Appending 20 bytes to an empty text needs 21 with the terminator and so gets 32; an
        // exact request would get 21.
        capacity = m_textCapacity != 0 ? m_textCapacity : 16;
        while (capacity < length + 1)
            capacity *= 2;
    }
    void* grown = mem_ReallocateFromPool(m_pool, m_text, capacity, 0);
    if (grown == nullptr)
        return false;
    m_text = static_cast<char*>(grown);
    m_textCapacity = capacity;
    return true;
}

bool utlXmlElement::SetText(const char* text)
{
    return SetText(text, text != nullptr ? std::strlen(text) : 0);
}

bool utlXmlElement::SetText(const char* text, size_t length)
{
    if (text == nullptr || length == 0)
    {
        // The buffer is kept for later texts, and an element that never had a text still allocates
        // nothing.
        m_textLength = 0;
        if (m_text != nullptr)
            m_text[0] = 0;
        return true;
    }
    // A part of the element's own text always fits, so the buffer does not move under text.
    if (!ReserveText(length, true))
    {
        crLog_Error("utlXmlElement: out of memory for a text of %zu bytes.\n", length);
        return false;
    }
    // The text may be a part of this element's own.
    std::memmove(m_text, text, length);
    m_textLength = length;
    m_text[length] = 0;
    return true;
}

bool utlXmlElement::AppendText(const char* text, size_t length)
{
    if (text == nullptr || length == 0)
        return true;
    // The first test catches a sum that wraps.
    if (m_textLength + length < m_textLength || !ReserveText(m_textLength + length, false))
    {
        crLog_Error("utlXmlElement: out of memory for a text of %zu bytes.\n", m_textLength + length);
        return false;
    }
    // Unlike in SetText, text must not lie in this element's own buffer, which growing may have
    // moved.
    std::memcpy(m_text + m_textLength, text, length);
    m_textLength += length;
    m_text[m_textLength] = 0;
    return true;
}
