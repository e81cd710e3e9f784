#include "Database/DB_ObjectPath.h"

#include "Utility/CR_CStr.h"
#include "Utility/CR_PathText.h"

#include <cstring>

void dbObjectPath::Clear()
{
    std::memset(m_buffer, 0, sizeof(m_buffer));
    m_absolute = false;
    m_folder = nullptr;
    m_name = m_buffer;
    m_attribute = nullptr;
    m_length = 0;
}

void dbObjectPath::Parse(const char* text)
{
    Clear();
    if (text == nullptr)
        return;
    m_length = static_cast<uint32_t>(std::strlen(text));
    crCStr_Copy(m_buffer, text, sizeof(m_buffer));
    m_absolute = m_buffer[0] == '/' || m_buffer[0] == '\\';

    int last = crCStr_FindLastOf(m_buffer, "/\\");
    if (last > 0)
    {
        m_buffer[last] = '\0';
        m_folder = m_buffer;
    }
    m_name = last >= 0 ? m_buffer + last + 1 : m_buffer;

    if (char* dot = std::strchr(const_cast<char*>(m_name), '.'))
    {
        *dot = '\0';
        m_attribute = dot + 1;
    }
}

const char* dbObjectPath::GetFolderPart() const
{
    if (m_folder != nullptr)
        return m_folder;
    return m_absolute ? "/" : "";
}

void dbObjectPath::BuildFolderPath(char* out, size_t size) const
{
    if (out == nullptr || size == 0)
        return;
    out[0] = '\0';
    if (m_absolute || m_folder != nullptr)
    {
        const char* folder = GetFolderPart();
        crCStr_Copy(out, folder, size);
        if (!crCStr_EndsWithAnyOf(folder, "/\\"))
            crCStr_Append(out, size, "/");
    }
    crCStr_Append(out, size, GetName());
}

dbPathTokenizer::dbPathTokenizer(const char* path) : m_componentLength(0), m_totalLength(0), m_start(-1)
{
    crCStr_Copy(m_buffer, path != nullptr ? path : "", sizeof(m_buffer));
    m_totalLength = static_cast<int32_t>(std::strlen(m_buffer));
}

bool dbPathTokenizer::Next(char* out, size_t size)
{
    // The first component starts at 0; later ones after the "/" that ended the previous one.
    int32_t start = m_start < 0 ? 0 : m_start + m_componentLength + 1;
    if (start > m_totalLength)
        return false;
    // An empty text has no components; a trailing "/" gives no empty last component.
    if (start == m_totalLength && (m_totalLength == 0 || m_start >= 0))
        return false;
    const char* end = std::strchr(m_buffer + start, '/');
    int32_t length = end != nullptr ? static_cast<int32_t>(end - (m_buffer + start)) : m_totalLength - start;
    m_start = start;
    m_componentLength = length;
    crCStr_CopyN(out, size, m_buffer + start, size_t(length));
    return true;
}
