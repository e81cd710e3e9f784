/*
 * Loads a whole text file into one block and hands it out piece by piece. Open fills the block and
 * its length, ReadLine then walks a position through it to the end, and Close, also run by Open
 * and the destructor, frees the block. The free function at the end splits a caller's buffer into
 * lines and shares no state with the reader.
 */
#include "UTL_TextReader.h"

#include "Memory/MEM_PoolTable.h"
#include "SF_FileFunctionTable.h"
#include "Tracing/CR_Log.h"

#include <cstring>

int32_t utlTextReader_TemporaryPool = -1;

bool utlTextReader::Open(const char* path)
{
    Close();
    sfFile* file = sfFile_Open(path, "rb");
    if (file == nullptr)
        return false;
    const bool pushed = utlTextReader_TemporaryPool != -1;
    if (pushed)
        mem_PushPool(utlTextReader_TemporaryPool);
    else
        crLog_Error("The utlTextReader is reading a file %s without loading into a temporary pool.  It may fragment "
                    "memory.\n",
                    path);
    const int32_t size = sfFile_Size(file);
    if (size > 0)
    {
        m_data = static_cast<char*>(mem_Allocate(size_t(size)));
        if (m_data != nullptr)
            m_size = int32_t(sfFile_Read(m_data, 1, size_t(size), file));
        else
            crLog_Error("utlTextReader: cannot allocate %d bytes for %s.\n", size, path);
    }
    sfFile_Close(file);
    if (pushed)
        mem_PopPool();
    return m_size > 0;
}

void utlTextReader::Close()
{
    mem_Free(m_data);
    m_data = nullptr;
    m_position = 0;
    m_size = 0;
}

char* utlTextReader::ReadLine(char* buffer, int32_t size)
{
    if (buffer == nullptr || m_position >= m_size || size < 2)
        return nullptr;
    int32_t copied = 0;
    while (copied < size - 1 && m_position < m_size)
    {
        const char c = m_data[m_position++];
        buffer[copied++] = c;
        // The test looks at the data and not at buffer, so a pair split over two calls still ends
        // the line. A lone line feed does not: "a\nb\r\n" is one line of five bytes.
        if (c == '\n' && m_position >= 2 && m_data[m_position - 2] == '\r')
            break;
    }
    buffer[copied] = 0;
    return buffer;
}

void utlText_ReadLineFromBuffer(std::string& line, const char*& cursor, const char* end)
{
    line.clear();
    const char* stop = cursor;
    while (stop < end && *stop != '\n')
        ++stop;
    line.reserve(size_t(stop - cursor));
    for (const char* c = cursor; c < stop; ++c)
        if (*c != '\r' && *c != 0)
            line.push_back(*c);
    cursor = stop < end ? stop + 1 : stop;
}
