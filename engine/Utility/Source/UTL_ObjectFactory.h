#pragma once
// The object factory: builds trees of engine objects from XML descriptions.
// A description names the object's type by its element tag, gives constructor
// data in an "initialiser" child, properties as attributes and nested objects
// as child elements. Types are registered by name with a creator.

#include <cstdint>
#include <vector>

#include "Memory/MEM_PoolSTLAllocator.h"
#include "String/CR_String.h"
#include "UTL_XmlElement.h"
#include "Utility/CR_Singleton.h"

class utlObject;
class utlObjectFactory_Base;

// A read-only view of one XML element (with the factory that reads it), of one
// attribute, or of nothing. Views must not outlive the tree they look at.
class utlObjectDefinition
{
public:
    utlObjectDefinition();
    utlObjectDefinition(const utlXmlElement* element, utlObjectFactory_Base* factory);
    explicit utlObjectDefinition(const utlXmlAttribute* attribute);

    bool IsEmpty() const { return m_element == nullptr && m_attribute == nullptr; }
    const utlXmlElement* GetElement() const { return m_element; }
    const utlXmlAttribute* GetXmlAttribute() const { return m_attribute; }
    utlObjectFactory_Base* GetFactory() const { return m_factory; }

    // An element's "name" attribute, else its tag; an attribute's name.
    const crString& GetName() const;
    // The element's tag or the attribute's name.
    const crString& GetNameString() const;
    const crString& GetTag() const { return GetNameString(); }
    // An element's text, else the text of its child "value", else of its child
    // "Value"; an attribute's value. Empty for an empty definition.
    crString GetValue() const;
    // The value of the member of that name.
    crString GetValue(const char* memberName) const;
    // atoi of the element's text or the attribute's value; -1 for an empty definition.
    int32_t GetInt() const;
    // atof of the same; 0 for an empty definition.
    float GetFloat() const;

    // Members of an element: its attributes, then its child elements.
    utlObjectDefinition GetMember(const char* name) const;
    utlObjectDefinition GetMemberByIndex(int32_t index) const;
    int32_t GetMemberCount() const;
    utlObjectDefinition GetChild(const char* name) const { return GetMember(name); }
    utlObjectDefinition Get(const char* name) const { return GetMember(name); }
    utlObjectDefinition GetChildAt(int32_t index) const { return GetMemberByIndex(index); }
    utlObjectDefinition GetItem(int32_t index) const { return GetMemberByIndex(index); }
    int32_t GetChildCount() const { return GetMemberCount(); }
    int32_t GetCount() const { return GetMemberCount(); }

    // The object of the element's first child, made by this definition's factory.
    utlObject* CreateObject() const;

    static bool ContainsMarkup(const char* text);
    // The top-level element of a document whose "name" attribute equals text.
    static utlObjectDefinition FindByName(const utlXmlElement* document, const char* text,
                                          utlObjectFactory_Base* factory = nullptr);

private:
    const utlXmlElement* m_element;
    const utlXmlAttribute* m_attribute;
    utlObjectFactory_Base* m_factory;
};

// The base of factory-made objects. The factory calls the first five
// operations while it builds an object; the defaults hand each on to the
// second name it is known by, which does nothing.
class utlObject
{
public:
    utlObject() : m_kind(0) {}
    virtual ~utlObject() {}

    // A child element that did not make an object.
    virtual void AddDefinition(const utlObjectDefinition& definition) { ReadElement(definition); }
    virtual void SetProperty(const crString& name, const crString& value) { SetAttribute(name, value); }
    // A created child object (ownership passes) and the child's "name" attribute.
    virtual void AddChild(utlObject* child, const crString& name);
    // The factory for this object's children; null: the one that made this object.
    virtual utlObjectFactory_Base* GetChildFactory() { return nullptr; }
    // Called once the children are done, when GetChildFactory answered a factory.
    virtual void ReleaseChildFactory(utlObjectFactory_Base* factory) { EndChildren(factory); }

    virtual void ReadElement(const utlObjectDefinition&) {}
    virtual void SetAttribute(const crString&, const crString&) {}
    virtual void EndChildren(utlObjectFactory_Base*) {}

    // What kind of object this is (0: plain), set by derived constructors.
    int32_t GetKind() const { return m_kind; }

protected:
    void SetKind(int32_t kind) { m_kind = kind; }

private:
    int32_t m_kind;
};

typedef utlObject* (*utlObjectCreateWithValueFunction)(uint32_t value, const utlObjectDefinition& definition);
typedef utlObject* (*utlObjectCreateFunction)(const utlObjectDefinition& definition);
typedef bool (*utlObjectValidateFunction)(const utlObjectDefinition& definition);

class utlObjectFactory_Base
{
public:
    utlObjectFactory_Base();
    virtual ~utlObjectFactory_Base();

    // Appends a creator; names are not checked for duplicates (the first wins).
    void RegisterType(const crString& typeName, uint32_t value, utlObjectCreateWithValueFunction createWithValue,
                      utlObjectCreateFunction create, utlObjectValidateFunction validate);
    void RegisterType(const crString& typeName, utlObjectCreateFunction create,
                      utlObjectValidateFunction validate = nullptr)
    {
        RegisterType(typeName, 0, nullptr, create, validate);
    }
    // Removes the first creator of that name.
    void UnregisterType(const crString& typeName);
    void ClearTypes();
    void Clear() { ClearTypes(); }
    uint32_t GetTypeCount() const { return uint32_t(m_entries.size()); }

    utlObject* Create(const crString& typeName, const utlObjectDefinition& definition);
    utlObject* CreateFromElement(const utlXmlElement* element, const crString& typeOverride = crString());
    utlObject* CreateFromText(const crString& typeName, const crString& text);
    // "<type:value>" (or "<type>").
    utlObject* CreateFromTypedText(const char* text);
    // The root element or, failing it, the first of the root's children whose
    // "name" attribute equals name.
    utlObject* CreateNamed(const utlXmlElement* document, const crString& name);
    utlObject* CreateFirstChild(const utlXmlElement* element);
    utlObject* CreateFromFile(const crString& path, const crString& name);
    // Looks only at the top-level elements of the file.
    utlObject* CreateNamedFromFile(const crString& path, const crString& name,
                                   const crString& typeOverride = crString());
    utlObjectDefinition FindNamedDefinition(const utlXmlElement* element, const crString& name);

    // Nesting of created objects deeper than this is refused.
    static constexpr int32_t kMaxDepth = 256;

private:
    utlObjectFactory_Base(const utlObjectFactory_Base&) = delete;
    utlObjectFactory_Base& operator=(const utlObjectFactory_Base&) = delete;

    struct Entry
    {
        crString typeName;
        uint32_t value;
        utlObjectCreateWithValueFunction createWithValue;
        utlObjectCreateFunction create;
        utlObjectValidateFunction validate;
    };

    utlObject* CreateFromElementAt(const utlXmlElement* element, const crString& typeOverride, int32_t depth);

    std::vector<Entry, memPoolSTLAllocator<Entry>> m_entries;
};

// The program's factory.
class utlObjectFactory : public utlObjectFactory_Base, public crSingleton<utlObjectFactory>
{
};

// The pieces between commas, untrimmed; an empty piece after the last comma is dropped.
std::vector<crString> utl_SplitCommaList(const char* text);
