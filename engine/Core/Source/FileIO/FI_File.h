/*
 * Declares an owning file object and a path buffer that needs no heap memory. Both store their
 * path in an array of fiMaxPath characters inside the object, so the pointers they hand out live
 * only as long as the object and show later changes.
 */
#pragma once
// fiFile: a file handle with the path it was opened with. fiPathBuilder: a fixed-length path.

#include "FileIO/FI_FileSystem.h"

#include "String/CR_String.h"

class fiFile
{
public:
    fiFile();
    fiFile(const char* path, int32_t creationMode, int32_t kind);
    virtual ~fiFile();

    bool Open(const char* path, int32_t creationMode, int32_t kind);
    bool OpenOutsideWad(const char* path, int32_t creationMode, int32_t kind);  // fiOpenOutsideWad
    size_t Read(void* buffer, size_t length);
    size_t Write(const void* source, size_t length);
    int64_t Seek(int64_t offset, int32_t whence);
    int64_t Tell();
    uint64_t GetSize();
    void Close();
    bool IsOpen() const { return m_handle != nullptr; }

    // The handle still belongs to this object; closing it elsewhere would make the destructor
    // close it again.
    fiHandle* GetHandle() const { return m_handle; }
    const char* GetPath() const { return m_path; }

    static uint64_t GetSize(const char* path);

private:
    // Copying is ruled out because two objects would then close the same handle.
    fiFile(const fiFile&) = delete;
    fiFile& operator=(const fiFile&) = delete;

    fiHandle* m_handle;
    char m_path[fiMaxPath];
};

class fiPathBuilder
{
public:
    fiPathBuilder();
    explicit fiPathBuilder(const char* text);
    explicit fiPathBuilder(const crString& text);

    void Clear();
    void Append(const char* text);
    void Append(const crString& text);
    void AppendWithSlash(const char* text);
    void AppendWithSlash(const crString& text);

    const char* GetPath() const { return m_path; }
    operator const char*() const { return m_path; }

private:
    char m_path[fiMaxPath];
};
