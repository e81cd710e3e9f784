/*
 * Builds objects from an XML tree by recursion and gives creators read-only views of the elements.
 * Each element is turned into an object by its tag or an override type, then receives its
 * attributes as properties, then its children, depth first. A child that makes no object is handed
 * to its parent as a definition instead. The file and text entry points build a temporary tree,
 * run the same creation on it and destroy it before they return, so objects must copy what they
 * need while they are being built.
 */
#include "UTL_ObjectFactory.h"

#include "Tracing/CR_Log.h"

#include <cstdlib>
#include <cstring>

namespace
{
// One lasting object, because GetName and GetNameString return references and a temporary would
// leave them dangling.
const crString& EmptyString()
{
    static const crString empty("", false);
    return empty;
}

// A string of the first length bytes of text; texts longer than a string can
// hold are cut (with an error) instead of stopping the program.
crString MakeString(const char* text, size_t length)
{
    if (length > crString::kMaxCharacters)
    {
        crLog_Error("utlObjectDefinition: a text of %zu bytes is cut to %u.\n", length, crString::kMaxCharacters);
        length = crString::kMaxCharacters;
    }
    return crString(text, text + length);
}

// The "name" attribute of an element, empty text when absent.
const char* NameOf(const utlXmlElement* element)
{
    const char* name = element->GetAttribute("name");
    return name != nullptr ? name : "";
}

// An element without a "name" attribute counts as having an empty name, so an empty search name
// matches it. Lengths are compared first, which keeps memcmp inside both texts.
bool NameIs(const utlXmlElement* element, const crString& name)
{
    const char* own = NameOf(element);
    return std::strlen(own) == name.size() && std::memcmp(own, name.c_str(), name.size()) == 0;
}

void DeleteTree(utlXmlElement* document)
{
    document->Destroy();
    delete document;
}
}  // namespace

// ---------------------------------------------------------------------------
// utlObject

void utlObject::AddChild(utlObject*, const crString&)
{
}

// ---------------------------------------------------------------------------
// utlObjectDefinition

utlObjectDefinition::utlObjectDefinition() : m_element(nullptr), m_attribute(nullptr), m_factory(nullptr)
{
}

utlObjectDefinition::utlObjectDefinition(const utlXmlElement* element, utlObjectFactory_Base* factory)
    : m_element(element), m_attribute(nullptr), m_factory(factory)
{
}

utlObjectDefinition::utlObjectDefinition(const utlXmlAttribute* attribute)
    : m_element(nullptr), m_attribute(attribute), m_factory(nullptr)
{
}

const crString& utlObjectDefinition::GetName() const
{
    if (m_element != nullptr)
    {
        if (const utlXmlAttribute* name = m_element->FindAttribute("name"))
            return name->GetValue();
        return m_element->GetTag();
    }
    if (m_attribute != nullptr)
        return m_attribute->GetName();
    return EmptyString();
}

const crString& utlObjectDefinition::GetNameString() const
{
    if (m_element != nullptr)
        return m_element->GetTag();
    if (m_attribute != nullptr)
        return m_attribute->GetName();
    return EmptyString();
}

crString utlObjectDefinition::GetValue() const
{
    if (m_attribute != nullptr)
        return m_attribute->GetValue();
    if (m_element == nullptr)
        return EmptyString();
    const utlXmlElement* source = m_element;
    // The element's own text wins. For <speed><value>3</value></speed>, where speed has no text of
    // its own, the result is "3"; with neither text nor such a child it is empty.
    if (source->GetTextLength() == 0)
    {
        source = m_element->FindChild("value");
        if (source == nullptr)
            source = m_element->FindChild("Value");
        if (source == nullptr)
            return EmptyString();
    }
    return MakeString(source->GetText(), source->GetTextLength());
}

crString utlObjectDefinition::GetValue(const char* memberName) const
{
    return GetMember(memberName).GetValue();
}

// Reads the element's own text only, without the fallback to a "value" child that GetValue has.
// Text that does not start with a number gives 0, so -1 marks an empty definition only as long as
// -1 is not a legal value.
int32_t utlObjectDefinition::GetInt() const
{
    if (m_attribute != nullptr)
        return std::atoi(m_attribute->GetValueText());
    if (m_element != nullptr)
        return std::atoi(m_element->GetText());
    return -1;
}

float utlObjectDefinition::GetFloat() const
{
    if (m_attribute != nullptr)
        return float(std::atof(m_attribute->GetValueText()));
    if (m_element != nullptr)
        return float(std::atof(m_element->GetText()));
    return 0.0f;
}

utlObjectDefinition utlObjectDefinition::GetMember(const char* name) const
{
    if (m_element == nullptr || name == nullptr)
        return utlObjectDefinition();
    // An attribute hides a child element of the same name. Its view carries no factory, so
    // CreateObject on it gives null.
    if (const utlXmlAttribute* attribute = m_element->FindAttribute(name))
        return utlObjectDefinition(attribute);
    if (const utlXmlElement* child = m_element->FindChild(name))
        return utlObjectDefinition(child, m_factory);
    return utlObjectDefinition();
}

utlObjectDefinition utlObjectDefinition::GetMemberByIndex(int32_t index) const
{
    if (m_element == nullptr || index < 0)
        return utlObjectDefinition();
    // Attributes take the low indices. With 2 attributes and 3 children, index 1 is the second
    // attribute, index 2 is child 0, and index 5 asks for child 3, whose null answer becomes an
    // empty definition.
    const uint32_t attributes = m_element->GetAttributeCount();
    if (uint32_t(index) < attributes)
        return utlObjectDefinition(m_element->GetAttributeAt(uint32_t(index)));
    if (const utlXmlElement* child = m_element->GetChild(uint32_t(index) - attributes))
        return utlObjectDefinition(child, m_factory);
    return utlObjectDefinition();
}

int32_t utlObjectDefinition::GetMemberCount() const
{
    if (m_element == nullptr)
        return 0;
    return int32_t(m_element->GetAttributeCount() + m_element->GetChildCount());
}

utlObject* utlObjectDefinition::CreateObject() const
{
    // A view made without a factory, as FindByName does by default, can be read but cannot create.
    if (m_element == nullptr || m_factory == nullptr)
        return nullptr;
    return m_factory->CreateFirstChild(m_element);
}

bool utlObjectDefinition::ContainsMarkup(const char* text)
{
    return text != nullptr && text[0] != 0 && std::strchr(text, '<') != nullptr;
}

utlObjectDefinition utlObjectDefinition::FindByName(const utlXmlElement* document, const char* text,
                                                    utlObjectFactory_Base* factory)
{
    if (document == nullptr || text == nullptr)
        return utlObjectDefinition();
    for (const utlXmlElement* top = document->GetFirstChild(); top != nullptr; top = top->GetNextSibling())
        if (std::strcmp(NameOf(top), text) == 0)
            return utlObjectDefinition(top, factory);
    return utlObjectDefinition();
}

// ---------------------------------------------------------------------------
// utlObjectFactory_Base

utlObjectFactory_Base::utlObjectFactory_Base()
{
}

utlObjectFactory_Base::~utlObjectFactory_Base()
{
}

void utlObjectFactory_Base::RegisterType(const crString& typeName, uint32_t value,
                                         utlObjectCreateWithValueFunction createWithValue,
                                         utlObjectCreateFunction create, utlObjectValidateFunction validate)
{
    m_entries.push_back(Entry{typeName, value, createWithValue, create, validate});
}

void utlObjectFactory_Base::UnregisterType(const crString& typeName)
{
    for (auto entry = m_entries.begin(); entry != m_entries.end(); ++entry)
    {
        if (entry->typeName == typeName)
        {
            // The erase invalidates the iterator, so the loop must end here. A later entry of the
            // same name stays and now becomes the one that Create finds.
            m_entries.erase(entry);
            return;
        }
    }
}

void utlObjectFactory_Base::ClearTypes()
{
    m_entries.clear();
}

utlObject* utlObjectFactory_Base::Create(const crString& typeName, const utlObjectDefinition& definition)
{
    // Points into m_entries and is still read after validate returns, so a validate function must
    // not register or remove types.
    const Entry* found = nullptr;
    for (const Entry& entry : m_entries)
    {
        if (entry.typeName == typeName)
        {
            found = &entry;
            break;
        }
    }
    if (found == nullptr)
        return nullptr;
    // A refusal is final: a later entry with the same name is not tried.
    if (found->validate != nullptr && !found->validate(definition))
        return nullptr;
    utlObject* object = nullptr;
    // The registered value picks the creator. A nonzero value uses only createWithValue and zero
    // uses only create; there is no fallback from one to the other, and a null creator gives no
    // object.
    if (found->value != 0)
        object = found->createWithValue != nullptr ? found->createWithValue(found->value, definition) : nullptr;
    else if (found->create != nullptr)
        object = found->create(definition);
    // Set before the element's attributes, so an object learns its type first. Under an override
    // this is the override's name, not the tag.
    if (object != nullptr)
        object->SetProperty(crString("ConstructorType", false), typeName);
    return object;
}

utlObject* utlObjectFactory_Base::CreateFromElement(const utlXmlElement* element, const crString& typeOverride)
{
    return CreateFromElementAt(element, typeOverride, 0);
}

utlObject* utlObjectFactory_Base::CreateFromElementAt(const utlXmlElement* element, const crString& typeOverride,
                                                      int32_t depth)
{
    if (element == nullptr)
        return nullptr;
    // The outermost element is at depth 0, so depths 0 to 255 can make objects. An element at
    // depth 256 gives null here, and its parent then receives it as a definition.
    if (depth >= kMaxDepth)
    {
        crLog_Error("utlObjectFactory: objects nested deeper than %d at '%s'; the rest is skipped.\n", kMaxDepth,
                    element->GetTagText());
        return nullptr;
    }
    // Without an "initialiser" child this is an empty definition, and the validator and creator
    // still get it; GetInt on it gives -1. With an override the initialiser is not used: the
    // creator gets the element's tag as its text.
    const utlObjectDefinition constructor(element->FindChild("initialiser"), this);
    utlObject* object = typeOverride.empty() ? Create(element->GetTag(), constructor)
                                             : CreateFromText(typeOverride, element->GetTag());
    // Stops before the children are visited, so nothing below an element that makes no object is
    // created here. Its parent can still reach that content through the definition it receives.
    if (object == nullptr)
        return nullptr;

    for (const utlXmlAttribute* attribute = element->GetFirstAttribute(); attribute != nullptr;
         attribute = attribute->GetNext())
        object->SetProperty(attribute->GetName(), attribute->GetValue());

    utlObjectFactory_Base* ownFactory = object->GetChildFactory();
    // The recursion runs on this factory, so one supplied by an object serves the whole subtree
    // below it until a descendant supplies another.
    utlObjectFactory_Base* childFactory = ownFactory != nullptr ? ownFactory : this;
    for (const utlXmlElement* child = element->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
    {
        // The "initialiser" element is among the children walked here, so it too ends in
        // AddDefinition unless it makes an object.
        if (utlObject* made = childFactory->CreateFromElementAt(child, typeOverride, depth + 1))
        {
            const utlXmlAttribute* name = child->FindAttribute("name");
            object->AddChild(made, name != nullptr ? name->GetValue() : EmptyString());
        }
        else
            object->AddDefinition(utlObjectDefinition(child, this));
    }
    // Only a factory the object itself supplied is given back, and only after the last child,
    // since the recursion was running on it.
    if (ownFactory != nullptr)
        object->ReleaseChildFactory(ownFactory);
    return object;
}

utlObject* utlObjectFactory_Base::CreateFromText(const crString& typeName, const crString& text)
{
    // The element lives on the stack just for this call. A creator may read the text through its
    // definition but must not keep the definition, because the element is destroyed before the
    // object is returned.
    utlXmlElement element;
    element.SetText(text.c_str(), text.size());
    utlObject* object = Create(typeName, utlObjectDefinition(&element, this));
    element.Destroy();
    return object;
}

utlObject* utlObjectFactory_Base::CreateFromTypedText(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const char* open = std::strchr(text, '<');
    if (open == nullptr)
        return nullptr;
    const char* typeStart = open + 1;
    const char* close = std::strchr(typeStart, '>');
    if (close == nullptr)
        return nullptr;
    // A colon counts only inside the brackets. "<Int:5>" gives type "Int" and text "5", while
    // "<Int>:5" gives type "Int" and empty text. With several colons the first one splits, so
    // "<A:b:c>" gives the text "b:c".
    const char* colon = std::strchr(typeStart, ':');
    if (colon != nullptr && colon < close)
        return CreateFromText(MakeString(typeStart, size_t(colon - typeStart)),
                              MakeString(colon + 1, size_t(close - colon - 1)));
    return CreateFromText(MakeString(typeStart, size_t(close - typeStart)), crString());
}

utlObject* utlObjectFactory_Base::CreateNamed(const utlXmlElement* document, const crString& name)
{
    if (document == nullptr)
        return nullptr;
    const utlXmlElement* root = document->GetFirstChild();
    if (root == nullptr)
        return nullptr;
    const utlXmlElement* chosen = nullptr;
    // The root is tested before its children, and a match there keeps the loop from running.
    // Deeper elements are not searched, and among children of equal name the first is chosen.
    if (NameIs(root, name))
        chosen = root;
    for (const utlXmlElement* child = root->GetFirstChild(); chosen == nullptr && child != nullptr;
         child = child->GetNextSibling())
        if (NameIs(child, name))
            chosen = child;
    if (chosen == nullptr)
        return nullptr;
    utlObject* object = CreateFromElement(chosen);
    if (object == nullptr)
        crLog_Warning("utlObjectFactory: '%s' is of type '%s', which makes no object.\n", name.c_str(),
                      chosen->GetTagText());
    return object;
}

utlObject* utlObjectFactory_Base::CreateFirstChild(const utlXmlElement* element)
{
    return element != nullptr ? CreateFromElement(element->GetFirstChild()) : nullptr;
}

utlObject* utlObjectFactory_Base::CreateFromFile(const crString& path, const crString& name)
{
    utlXmlElement* document = utlXmlElement::CreateFromFile(path);
    if (document == nullptr)
        return nullptr;
    utlObject* object = CreateNamed(document, name);
    // The object outlives the tree, so any definition it received while being built is invalid
    // from here on.
    DeleteTree(document);
    return object;
}

utlObject* utlObjectFactory_Base::CreateNamedFromFile(const crString& path, const crString& name,
                                                      const crString& typeOverride)
{
    utlXmlElement* document = utlXmlElement::CreateFromFile(path);
    if (document == nullptr)
        return nullptr;
    utlObject* object = nullptr;
    for (const utlXmlElement* top = document->GetFirstChild(); top != nullptr; top = top->GetNextSibling())
    {
        if (NameIs(top, name))
        {
            object = CreateFromElement(top, typeOverride);
            if (object == nullptr)
                crLog_Warning("utlObjectFactory: '%s' in %s is of type '%s', which makes no object.\n", name.c_str(),
                              path.c_str(), top->GetTagText());
            // The first element of that name ends the search even when it made no object; a later
            // one with the same name is not tried.
            break;
        }
    }
    DeleteTree(document);
    return object;
}

utlObjectDefinition utlObjectFactory_Base::FindNamedDefinition(const utlXmlElement* element, const crString& name)
{
    if (element == nullptr)
        return utlObjectDefinition();
    for (const utlXmlElement* child = element->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
        if (NameIs(child, name))
            return utlObjectDefinition(child, this);
    return utlObjectDefinition();
}

// Walks the text once, treating the closing zero as one more separator. "a,,b," gives "a", "" and
// "b"; "," gives one empty piece; empty or null text gives none.
std::vector<crString> utl_SplitCommaList(const char* text)
{
    std::vector<crString> pieces;
    if (text == nullptr)
        return pieces;
    const char* start = text;
    for (const char* at = text;; ++at)
    {
        if (*at == ',' || *at == 0)
        {
            // The piece after the last comma is kept only when it is not empty.
            if (*at == ',' || at != start)
                pieces.push_back(MakeString(start, size_t(at - start)));
            // Must come before start moves on, which would otherwise step past the end of the
            // text.
            if (*at == 0)
                break;
            start = at + 1;
        }
    }
    return pieces;
}
