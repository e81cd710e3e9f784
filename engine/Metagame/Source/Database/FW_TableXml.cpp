// Tables built from XML: the "initialiser" definition, shared definition files and
// "Record" elements.

#include <cstring>
#include <map>

#include "Database/FW_Table.h"
#include "Database/FW_XmlAccess.h"
#include "Memory/MEM_PoolTable.h"
#include "Tracing/CR_Log.h"

namespace
{
// Definition files may name further definition files; a chain this deep is a loop.
constexpr int32_t kMaxDefinitionDepth = 8;
// Largest variant value built from a record.
constexpr uint32_t kMaxVariantBytes = 4096;
// Largest storage reserved up front for a table.
constexpr size_t kMaxReservedBytes = size_t(64) << 20;

struct DefinitionCache
{
    std::map<crString, utlXmlElement*> m_documents;
    bool m_on = false;
    uint32_t m_parseCount = 0;
};

DefinitionCache& Cache()
{
    static DefinitionCache cache;
    return cache;
}

utlXmlElement* ParseDefinitionFile(const crString& path)
{
    ++Cache().m_parseCount;
    return utlXmlElement::CreateFromFile(path);
}

// The bytes of a variant value: the text and a terminator, or the bytes its children give.
uint32_t BuildVariant(const fwXmlMember& member, uint8_t* block)
{
    uint32_t used = 0;
    auto append = [&](const void* bytes, uint32_t count) {
        if (count > kMaxVariantBytes - used)
            count = kMaxVariantBytes - used;
        std::memcpy(block + used, bytes, count);
        used += count;
    };
    if (member.m_element == nullptr || member.m_element->GetFirstChild() == nullptr)
    {
        const char* text = fwXml_Value(member);
        append(text, uint32_t(std::strlen(text)) + 1);
        return used;
    }
    for (const utlXmlElement* child = member.m_element->GetFirstChild(); child != nullptr;
         child = child->GetNextSibling())
    {
        fwXmlMember item;
        item.m_element = child;
        if (fwXml_TagIs(child, "Byte"))
        {
            const uint8_t value = uint8_t(fwXml_Int(item));
            append(&value, 1);
        }
        else if (fwXml_TagIs(child, "Integer"))
        {
            const int32_t value = fwXml_Int(item);
            uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
            append(bytes, 4);
        }
        else if (fwXml_TagIs(child, "Float"))
        {
            const float value = fwXml_Float(item);
            append(&value, 4);
        }
        else if (fwXml_TagIs(child, "String"))
        {
            const char* text = fwXml_Value(item);
            append(text, uint32_t(std::strlen(text)) + 1);
        }
    }
    return used;
}

float ComponentOf(const fwXmlMember& member, const char* name)
{
    return member.m_element != nullptr ? fwXml_Float(fwXml_GetMember(member.m_element, name)) : 0.0f;
}
}

void fwTable_SetDefinitionFileCaching(bool on) { Cache().m_on = on; }

void fwTable_ClearDefinitionFileCache()
{
    for (auto& entry : Cache().m_documents)
        fwXml_Free(entry.second);
    Cache().m_documents.clear();
}

uint32_t fwTable_GetDefinitionFileParseCount() { return Cache().m_parseCount; }

fwTable::fwTable(const utlXmlElement* initialiser)
    : m_name(initialiser != nullptr ? fwXml_Name(fwXmlMember{initialiser, nullptr}) : ""),
      m_defaultField(fwField_None), m_storage(nullptr), m_valid(nullptr), m_capacity(0), m_count(0),
      m_recordSize(0), m_generation(fwTable_NextGeneration()), m_pool(mem_GetCurrentPool())
{
    SetKind(kKindXml);
    int32_t reserved = 0;
    const fwXmlMember space = fwXml_GetMember(initialiser, "ReservedSpace");
    if (space.IsPresent() && fwXml_Value(space)[0] != 0)
        reserved = fwXml_Int(space);
    ReadFields(initialiser, 0);
    m_recordSize = m_definition.GetRecordSize();
    if (reserved > 0)
    {
        if (size_t(reserved) * (m_recordSize + 1) > kMaxReservedBytes)
            crLog_Warning("fwTable (%s) - ReservedSpace %d is too large; nothing reserved\n", m_name.c_str(), reserved);
        else
            Reserve(reserved);
    }
    m_defaultField = m_definition.FindFirstPrimaryField();
}

void fwTable::ReadFields(const utlXmlElement* definition, int32_t depth)
{
    fwXml_ForEachMember(definition, [&](const fwXmlMember& member) {
        const char* tag = member.m_attribute != nullptr ? member.m_attribute->GetNameText()
                                                        : member.m_element->GetTagText();
        if (std::strcmp(tag, "DefinitionFile") == 0)
        {
            m_definitionFile = fwTable_MakeString(fwXml_Value(member));
            if (depth >= kMaxDefinitionDepth)
            {
                crLog_Warning("fwTable (%s) - definition files nest too deeply at '%s'\n", m_name.c_str(),
                              m_definitionFile.c_str());
                return;
            }
            utlXmlElement* document = nullptr;
            if (Cache().m_on)
            {
                auto found = Cache().m_documents.find(m_definitionFile);
                if (found != Cache().m_documents.end())
                {
                    document = found->second;
                }
                else
                {
                    document = ParseDefinitionFile(m_definitionFile);
                    if (document != nullptr)
                        Cache().m_documents.emplace(m_definitionFile, document);
                }
            }
            else
            {
                document = ParseDefinitionFile(m_definitionFile);
            }
            const utlXmlElement* top = nullptr;
            for (const utlXmlElement* child = document != nullptr ? document->GetFirstChild() : nullptr;
                 child != nullptr && top == nullptr; child = child->GetNextSibling())
            {
                if (fwXml_TagIs(child, "DataDefinition"))
                    top = child;
            }
            if (top != nullptr)
            {
                // Read into a copy of the path: a nested file replaces it.
                const crString path = m_definitionFile;
                ReadFields(top->FindChild(m_name.c_str()), depth + 1);
                m_definitionFile = path;
            }
            if (!Cache().m_on)
                fwXml_Free(document);
        }
        else if (std::strcmp(tag, "Field") == 0 && member.m_element != nullptr)
        {
            const utlXmlElement* field = member.m_element;
            const fwXmlMember nameMember = fwXml_GetMember(field, "name");
            const crString name = fwTable_MakeString(nameMember.IsPresent() ? fwXml_Value(nameMember) : "Field");
            const fwFieldType type(fwXml_Value(fwXml_GetMember(field, "type")));
            const int32_t size = fwXml_Int(fwXml_GetMember(field, "size"));
            const bool unique = fwXml_Int(fwXml_GetMember(field, "unique")) != 0;
            const bool primary = fwXml_Int(fwXml_GetMember(field, "primary")) != 0;
            crString extra;
            if (type.GetCode() == fwFieldType_Enumeration)
                extra = fwTable_MakeString(fwXml_Value(fwXml_GetMember(field, "enumerates")));
            else if (type.GetCode() == fwFieldType_Variant)
                extra = fwTable_MakeString(fwXml_Value(fwXml_GetMember(field, "description")));
            m_definition.AddField(name, type, uint32_t(size), unique, primary, extra);
        }
    });
}

void fwTable::ReadElement(const utlXmlElement* element)
{
    if (!fwXml_TagIs(element, "Record"))
        return;
    fwRecordItem item = AddRecord();
    if (!item.IsValid())
        return;
    fwXml_ForEachMember(element, [&](const fwXmlMember& member) {
        const uint32_t index = m_definition.FindField(fwXml_Name(member));
        if (index == fwField_None)
            return;
        switch (m_definition.GetField(index).m_type)
        {
        case fwFieldType_Integer:
        case fwFieldType_Enumeration:
            item.SetInt(index, fwXml_Int(member));
            break;
        case fwFieldType_String:
        case fwFieldType_VariableString:
            item.SetFieldFromString(index, fwXml_Value(member));
            break;
        case fwFieldType_Float:
            item.SetFloat(index, fwXml_Float(member));
            break;
        case fwFieldType_Vector3:
            item.SetVector3(index, maVector3D(ComponentOf(member, "x"), ComponentOf(member, "y"),
                                              ComponentOf(member, "z")));
            break;
        case fwFieldType_Vector4:
            item.SetVector4(index, maVector4D(ComponentOf(member, "x"), ComponentOf(member, "y"),
                                              ComponentOf(member, "z"), ComponentOf(member, "w")));
            break;
        case fwFieldType_Variant:
        {
            uint8_t block[kMaxVariantBytes];
            const uint32_t used = BuildVariant(member, block);
            item.SetVariant(index, block, used);
            break;
        }
        default:
            break;
        }
    });
}
