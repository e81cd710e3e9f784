#pragma once
// Reading the table formats from an XML element tree: an element's members are its
// attributes, in order, then its child elements, in order.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Database/FW_Table.h"
#include "UTL_XmlElement.h"

struct fwXmlMember
{
    const utlXmlElement* m_element = nullptr;
    const utlXmlAttribute* m_attribute = nullptr;

    bool IsPresent() const { return m_element != nullptr || m_attribute != nullptr; }
};

inline bool fwXml_TagIs(const utlXmlElement* element, const char* tag)
{
    return element != nullptr && std::strcmp(element->GetTagText(), tag) == 0;
}

// The attribute of that name, else the first child element with that tag.
inline fwXmlMember fwXml_GetMember(const utlXmlElement* element, const char* name)
{
    fwXmlMember member;
    if (element == nullptr)
        return member;
    member.m_attribute = element->FindAttribute(name);
    if (member.m_attribute == nullptr)
        member.m_element = element->FindChild(name);
    return member;
}

// An attribute's name; an element's "name" attribute, else its tag.
inline const char* fwXml_Name(const fwXmlMember& member)
{
    if (member.m_attribute != nullptr)
        return member.m_attribute->GetNameText();
    if (member.m_element != nullptr)
    {
        const char* name = member.m_element->GetAttribute("name");
        return name != nullptr ? name : member.m_element->GetTagText();
    }
    return "";
}

// An attribute's value; an element's text, else the text of its "value" or "Value" child.
inline const char* fwXml_Value(const fwXmlMember& member)
{
    if (member.m_attribute != nullptr)
        return member.m_attribute->GetValueText();
    if (member.m_element == nullptr)
        return "";
    const char* text = member.m_element->GetText();
    if (text[0] != 0)
        return text;
    for (const char* tag : {"value", "Value"})
    {
        if (const utlXmlElement* child = member.m_element->FindChild(tag))
            return child->GetText();
    }
    return "";
}

// The decimal integer at the start of the value; -1 when absent or for an element without text.
inline int32_t fwXml_Int(const fwXmlMember& member)
{
    const char* text = member.m_attribute != nullptr ? member.m_attribute->GetValueText()
                       : member.m_element != nullptr ? member.m_element->GetText()
                                                     : "";
    if (member.m_attribute == nullptr && text[0] == 0)
        return -1;
    return fwTable_ParseInt(text);
}

inline float fwXml_Float(const fwXmlMember& member)
{
    const char* text = member.m_attribute != nullptr ? member.m_attribute->GetValueText()
                       : member.m_element != nullptr ? member.m_element->GetText()
                                                     : "";
    return fwTable_ParseFloat(text);
}

// Calls visit(member) for every attribute, then every child element.
template <class Visitor>
void fwXml_ForEachMember(const utlXmlElement* element, Visitor&& visit)
{
    if (element == nullptr)
        return;
    for (const utlXmlAttribute* attribute = element->GetFirstAttribute(); attribute != nullptr;
         attribute = element->GetNextAttribute(attribute))
    {
        fwXmlMember member;
        member.m_attribute = attribute;
        visit(member);
    }
    for (const utlXmlElement* child = element->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
    {
        fwXmlMember member;
        member.m_element = child;
        visit(member);
    }
}

// Destroys and deletes a parsed document.
inline void fwXml_Free(utlXmlElement* document)
{
    if (document != nullptr)
    {
        document->Destroy();
        delete document;
    }
}
