/*
 * Wraps the handle functions of the file system in an owning object, and builds paths in a fixed
 * buffer. fiFile keeps at most one handle: opening closes the previous one, and the destructor
 * closes the last. Reads, writes and seeks pass straight through, so a closed fiFile behaves as
 * those functions do for a null handle. fiPathBuilder funnels its appends through one length
 * check.
 */
#include "FileIO/FI_File.h"

#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

#include <cstring>

fiFile::fiFile() : m_handle(nullptr)
{
    m_path[0] = '\0';
}

fiFile::fiFile(const char* path, int32_t creationMode, int32_t kind) : m_handle(nullptr)
{
    m_path[0] = '\0';
    Open(path, creationMode, kind);
}

fiFile::~fiFile()
{
    Close();
}

bool fiFile::Open(const char* path, int32_t creationMode, int32_t kind)
{
    Close();
    crCStr_Copy(m_path, path != nullptr ? path : "", sizeof(m_path));
    m_handle = fiOpen(m_path, creationMode, kind);
    return m_handle != nullptr;
}

bool fiFile::OpenOutsideWad(const char* path, int32_t creationMode, int32_t kind)
{
    Close();
    crCStr_Copy(m_path, path != nullptr ? path : "", sizeof(m_path));
    m_handle = fiOpenOutsideWad(m_path, creationMode, kind);
    return m_handle != nullptr;
}

size_t fiFile::Read(void* buffer, size_t length)
{
    return fiRead(m_handle, buffer, length);
}

size_t fiFile::Write(const void* source, size_t length)
{
    return fiWrite(m_handle, source, length);
}

int64_t fiFile::Seek(int64_t offset, int32_t whence)
{
    // Reports only success or failure, not the new position; Tell gives that. Without an open
    // handle the result is 0, because fiSeek accepts null.
    return fiSeek(m_handle, offset, whence) == 0 ? 0 : -1;
}

int64_t fiFile::Tell()
{
    return fiTell(m_handle);
}

uint64_t fiFile::GetSize()
{
    return fiGetSize(m_handle);
}

void fiFile::Close()
{
    if (m_handle != nullptr)
    {
        fiClose(m_handle);
        m_handle = nullptr;
    }
}

uint64_t fiFile::GetSize(const char* path)
{
    return fiGetFileSize(path);
}

// ---------------------------------------------------------------------------

fiPathBuilder::fiPathBuilder()
{
    m_path[0] = '\0';
}

fiPathBuilder::fiPathBuilder(const char* text)
{
    m_path[0] = '\0';
    Append(text);
}

void fiPathBuilder::Clear()
{
    m_path[0] = '\0';
}

void fiPathBuilder::Append(const char* text)
{
    if (text == nullptr)
        return;
    const size_t length = std::strlen(m_path);
    const size_t extra = std::strlen(text);
    // One place is kept for the terminator. If fiMaxPath were 260, a path of 250 characters could
    // take 9 more but not 10.
    if (length + extra > fiMaxPath - 1)
    {
        crLog_Fatal("Appending '%s' to path '%s' would exceed maximum path length of '%d' characters; append "
                    "ignored.",
                    text, m_path, fiMaxPath);
        return;
    }
    // Copies one byte beyond the text, which moves the terminator along.
    std::memcpy(m_path + length, text, extra + 1);
}

void fiPathBuilder::AppendWithSlash(const char* text)
{
    // The slash is added even when the path is empty or already ends in one. It also stays if the
    // text after it does not fit.
    Append("/");
    Append(text);
}

fiPathBuilder::fiPathBuilder(const crString& text)
{
    m_path[0] = '\0';
    Append(text.c_str());
}

void fiPathBuilder::Append(const crString& text)
{
    Append(text.c_str());
}

void fiPathBuilder::AppendWithSlash(const crString& text)
{
    AppendWithSlash(text.c_str());
}
