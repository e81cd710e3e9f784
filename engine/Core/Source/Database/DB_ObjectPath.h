#pragma once
// Database paths: "folder/.../name.attribute.path". "/" and "\" separate the
// folder part from the name at the last separator; the first "." of the name
// starts the attribute part. Folder walks split at "/" only.

#include <cstddef>
#include <cstdint>

class dbObjectPath
{
public:
    static constexpr size_t kSize = 1024;

    dbObjectPath() { Clear(); }
    explicit dbObjectPath(const char* text) { Parse(text); }

    void Parse(const char* text);

    bool IsAbsolute() const { return m_absolute; }
    bool HasFolderPart() const { return m_folder != nullptr; }
    // The folder part; "/" for an absolute path without one; else empty.
    const char* GetFolderPart() const;
    const char* GetName() const { return m_name != nullptr ? m_name : ""; }
    const char* GetAttribute() const { return m_attribute != nullptr ? m_attribute : ""; }
    bool HasAttribute() const { return m_attribute != nullptr; }
    uint32_t GetLength() const { return m_length; }

    // The text a folder walk follows: the folder part (or "/" when absolute without
    // one) and "/" unless it ends with a separator, then the name. The attribute is dropped.
    void BuildFolderPath(char* out, size_t size) const;

private:
    void Clear();

    char m_buffer[kSize];
    bool m_absolute;
    const char* m_folder;
    const char* m_name;
    const char* m_attribute;
    uint32_t m_length;
};

// Splits a folder path into its "/"-separated components; components may be empty.
class dbPathTokenizer
{
public:
    static constexpr size_t kSize = 1024;

    explicit dbPathTokenizer(const char* path);

    // Copies the next component into out (cut to size - 1); false when there are no more.
    bool Next(char* out, size_t size);

private:
    char m_buffer[kSize];
    int32_t m_componentLength;
    int32_t m_totalLength;
    int32_t m_start;
};
