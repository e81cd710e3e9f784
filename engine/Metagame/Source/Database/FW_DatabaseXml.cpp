// Database files: the XML a database writes and reads back into equal tables.

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "Database/FW_Database.h"
#include "Database/FW_Table.h"
#include "SF_FileFunctionTable.h"

namespace
{
// Texts go into the file escaped, so that any value reads back as it was written.
void AppendEscaped(std::string& out, const char* text)
{
    // Each character is looked at once, so the ampersand of an escape is not escaped again: a<b&c
    // becomes a&lt;b&amp;c.
    for (const char* c = text; *c != 0; ++c)
    {
        switch (*c)
        {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        // XML readers turn a raw carriage return into a line feed; written as a character
        // reference it survives.
        case '\r': out += "&#13;"; break;
        default: out += *c; break;
        }
    }
}

std::string Escaped(const char* text)
{
    std::string out;
    AppendEscaped(out, text);
    return out;
}

void AppendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Appends formatted text of any length: short results come from the stack buffer, longer ones from
// a second pass into a string of the exact size.
void AppendFormat(std::string& out, const char* format, ...)
{
    char buffer[512];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    if (length < 0)
        return;
    // vsnprintf returns the full length without the terminator, even when it had to cut. A length
    // of 511 still fits the 512 bytes; 512 does not.
    if (size_t(length) < sizeof(buffer))
    {
        out.append(buffer, size_t(length));
        return;
    }
    std::string large(size_t(length) + 1, '\0');
    // The first pass used up the argument list, so it has to be started again.
    va_start(arguments, format);
    std::vsnprintf(large.data(), large.size(), format, arguments);
    va_end(arguments);
    // The string is one character longer than the text, to give vsnprintf room for its terminator,
    // which is not appended.
    out.append(large.data(), size_t(length));
}

void WriteLine(sfFile* file, const std::string& line)
{
    if (!line.empty())
        sfFile_Write(line.data(), 1, line.size(), file);
}

// Puts the number together byte by byte, so the result depends neither on the machine's byte order
// nor on alignment: 01 02 00 00 gives 513.
uint32_t ReadLittle32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// The bytes of a variant field as its description lays them out.
void AppendVariant(std::string& out, const uint8_t* bytes, uint32_t size, const char* description)
{
    uint32_t at = 0;
    for (const char* letter = description; *letter != 0 && at < size; ++letter)
    {
        const uint32_t left = size - at;
        switch (*letter)
        {
        case 'B':
            AppendFormat(out, "<Byte>%d</Byte>\n\t\t\t\t", int(bytes[at]));
            at += 1;
            break;
        case 'F':
            if (left < 4)
                break;
            {
                float value;
                // Copied rather than read through a float pointer, because packed fields need not
                // be aligned for a float.
                std::memcpy(&value, bytes + at, 4);
                AppendFormat(out, "<Float>%.8f</Float>\n\t\t\t\t", double(value));
            }
            at += 4;
            break;
        case 'I':
            if (left < 4)
                break;
            AppendFormat(out, "<Integer>%d</Integer>\n\t\t\t\t", int32_t(ReadLittle32(bytes + at)));
            at += 4;
            break;
        case 'S':
        {
            const char* text = reinterpret_cast<const char*>(bytes + at);
            // The text may fill the field without a terminator, so the search stops at the field's
            // end. The std::string copy below adds the terminator that AppendEscaped relies on.
            const size_t length = strnlen(text, left);
            out += "<String>";
            AppendEscaped(out, std::string(text, length).c_str());
            out += "</String>\n";
            // A string uses up the rest of the field, even when its text is shorter, so nothing
            // after it is written.
            at = size;
            break;
        }
        default:
            // An unknown letter takes no bytes and writes nothing.
            break;
        }
    }
    // A letter that asks for more than is left stops the layout; the rest goes out as bytes.
    for (; at < size; ++at)
        AppendFormat(out, "<Byte>%d</Byte>", int(bytes[at]));
}
}

// Writes one table element: first the initialiser with name, capacity and field layout, then the
// valid records in slot order. The file stays open, because SaveToFile calls this for one table
// after another.
void fwTable::WriteXml(sfFile* file) const
{
    std::string line;
    WriteLine(file, "\t<fwTable>\n");
    line.clear();
    AppendFormat(line, "\t\t<initialiser name=\"%s\">\n", Escaped(m_name.c_str()).c_str());
    WriteLine(file, line);
    line.clear();
    AppendFormat(line, "\t\t\t<ReservedSpace>%d</ReservedSpace>\n", int32_t(m_capacity));
    WriteLine(file, line);
    // A table whose layout came from a definition file names that file instead of listing its
    // fields.
    if (!m_definitionFile.empty())
    {
        line.clear();
        AppendFormat(line, "\t\t\t<DefinitionFile>%s</DefinitionFile>\n", Escaped(m_definitionFile.c_str()).c_str());
        WriteLine(file, line);
    }
    else
    {
        for (uint32_t i = 0; i < m_definition.GetFieldCount(); ++i)
        {
            const fwFieldDefinition& field = m_definition.GetField(i);
            const crString enumerates = m_definition.GetEnumerationName(i);
            const crString description = m_definition.GetDescription(i);
            line.clear();
            AppendFormat(line, "\t\t\t<Field name=\"%s\" size=\"%d\" unique=\"%d\" primary=\"%d\" type=\"%s\"",
                         Escaped(field.m_name.c_str()).c_str(), int32_t(field.m_size), m_definition.IsUnique(i) ? 1 : 0,
                         m_definition.IsPrimary(i) ? 1 : 0, fwFieldType::GetName(field.m_type).c_str());
            // At most one of the two texts is filled, since the first is given only for an
            // Enumeration field and the second only for a Variant.
            if (!enumerates.empty())
                AppendFormat(line, " enumerates=\"%s\"", Escaped(enumerates.c_str()).c_str());
            else if (!description.empty())
                AppendFormat(line, " description=\"%s\"", Escaped(description.c_str()).c_str());
            line += "/>\n";
            WriteLine(file, line);
        }
    }
    WriteLine(file, "\t\t</initialiser>\n");

    fwTable* self = const_cast<fwTable*>(this);
    for (uint32_t slot = 0; slot < m_count; ++slot)
    {
        // Slots below m_count can hold records that are no longer valid. They are skipped, so the
        // file holds fewer records than m_count in that case.
        if (m_valid[slot] == 0)
            continue;
        const fwRecordItem item = self->GetRecordAt(slot);
        WriteLine(file, "\t\t<Record>\n");
        for (uint32_t i = 0; i < m_definition.GetFieldCount(); ++i)
        {
            const fwFieldDefinition& field = m_definition.GetField(i);
            const char* name = field.m_name.c_str();
            line.clear();
            if (field.m_type == fwFieldType_Variant)
            {
                AppendFormat(line, "\t\t\t<%s>\n\t\t\t\t", name);
                // The slot is widened before the multiplication, as the product can pass 32 bits:
                // 300 records of 16777216 bytes already do. With a record size of 40, slot 3 and
                // offset 8 give byte 128.
                AppendVariant(line, m_storage + size_t(slot) * m_recordSize + field.m_offset, field.m_size,
                              field.m_extra.c_str());
                AppendFormat(line, "\n\t\t\t</%s>\n", name);
                WriteLine(file, line);
                continue;
            }
            AppendFormat(line, "\t\t\t<%s>", name);
            switch (field.m_type)
            {
            case fwFieldType_Integer:
            case fwFieldType_Enumeration:
                // An enumeration is written as its number, like an integer.
                AppendFormat(line, "%d", item.GetInt(i));
                break;
            case fwFieldType_String:
            {
                const char* text = reinterpret_cast<const char*>(m_storage + size_t(slot) * m_recordSize + field.m_offset);
                // A String field lies inside the record and may be full to its last byte, so the
                // length is bounded by the field size before the text is copied and escaped.
                AppendEscaped(line, std::string(text, strnlen(text, field.m_size)).c_str());
                break;
            }
            case fwFieldType_VariableString:
                // Here the record holds a pointer and not the characters, so the text is fetched
                // through the item.
                AppendEscaped(line, item.GetText(i));
                break;
            case fwFieldType_Float:
                AppendFormat(line, "%0.8f", double(item.GetFloat(i)));
                break;
            case fwFieldType_Vector3:
            {
                const maVector3D v = item.GetVector3(i);
                AppendFormat(line, "<x>%f</x><y>%f</y><z>%f</z>", double(v.x), double(v.y), double(v.z));
                break;
            }
            case fwFieldType_Vector4:
            {
                const maVector4D v = item.GetVector4(i);
                AppendFormat(line, "<x>%f</x><y>%f</y><z>%f</z><w>%f</w>", double(v.x), double(v.y), double(v.z),
                             double(v.w));
                break;
            }
            // A field of unknown type still gets its element, with nothing in it.
            default:
                break;
            }
            AppendFormat(line, "</%s>\n", name);
            WriteLine(file, line);
        }
        WriteLine(file, "\t\t</Record>\n");
    }
    WriteLine(file, "\t</fwTable>\n");
}

// Writes the tables in entry order inside one root element. The root name is what a later load has
// to ask for; a null one is written as an empty name. A null path returns false before any file is
// opened.
bool fwDatabase::SaveToFile(const char* path, const char* rootName) const
{
    if (path == nullptr)
        return false;
    // Opening with "wb" empties an existing file, so anything still needed from it must have been
    // read before. SaveTableToSource builds its database from the file first for that reason.
    sfFile* file = sfFile_Open(path, "wb");
    if (file == nullptr)
        return false;
    WriteLine(file, "<?xml version=\"1.0\" standalone=\"no\" ?>\n");
    std::string line;
    AppendFormat(line, "<fwDatabase name=\"%s\">\n", Escaped(rootName != nullptr ? rootName : "").c_str());
    WriteLine(file, line);
    for (const Entry& entry : m_entries)
    {
        if (entry.m_table != nullptr)
            entry.m_table->WriteXml(file);
    }
    WriteLine(file, "</fwDatabase>\n");
    sfFile_Close(file);
    return true;
}

// Makes a short text of one record for display, separate from the format that WriteXml stores:
// floats get six decimals and a variant shows only a placeholder.
crString fwRecordItem::WriteXmlText() const
{
    std::string text = "<record>\n";
    const fwDataDefinition* definition = GetDataDefinition();
    // Without a definition the loop does not run, and the result is an empty record element.
    for (uint32_t i = 0; definition != nullptr && i < definition->GetFieldCount(); ++i)
    {
        const fwFieldDefinition& field = definition->GetField(i);
        const char* name = field.m_name.c_str();
        std::string line;
        switch (field.m_type)
        {
        case fwFieldType_Integer:
            AppendFormat(line, "<%s>%d</%s>\n", name, GetInt(i), name);
            break;
        case fwFieldType_String:
            AppendFormat(line, "<%s>%s</%s>\n", name, GetStringField(i).c_str(), name);
            break;
        case fwFieldType_Float:
            AppendFormat(line, "<%s>%0.6f</%s>\n", name, double(GetFloat(i)), name);
            break;
        case fwFieldType_Variant:
            AppendFormat(line, "<%s>[variant]</%s>\n", name, name);
            break;
        // Vectors, variable strings and enumerations leave the line empty, so they do not appear
        // in the text.
        default:
            break;
        }
        // Display lines are cut to 255 characters.
        if (line.size() > 255)
            line.resize(255);
        text += line;
    }
    text += "</record>\n";
    return fwTable_MakeString(text.c_str(), text.size());
}
