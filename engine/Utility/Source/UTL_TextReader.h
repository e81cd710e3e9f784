#pragma once
// Whole-file text reading with line access.

#include <cstddef>
#include <cstdint>
#include <string>

// Pool index pushed while text files are read (-1: none; reading logs an
// error). Set by the game together with utlXml_TemporaryPool.
extern int32_t utlTextReader_TemporaryPool;

class utlTextReader
{
public:
    utlTextReader() : m_data(nullptr), m_position(0), m_size(0) {}
    ~utlTextReader() { Close(); }

    // Reads the whole file through the file functions; the reader stays empty
    // when it does not open. False when nothing was read.
    bool Open(const char* path);
    void Close();

    // Copies the next line (its carriage return and line feed kept) into
    // buffer: up to a line feed that follows a carriage return, size - 1
    // bytes, or the end of the data. Null at the end or when size is below 2.
    char* ReadLine(char* buffer, int32_t size);

    const char* GetData() const { return m_data; }
    int32_t GetSize() const { return m_size; }
    int32_t GetPosition() const { return m_position; }

private:
    utlTextReader(const utlTextReader&) = delete;
    utlTextReader& operator=(const utlTextReader&) = delete;

    char* m_data;
    int32_t m_position;
    int32_t m_size;
};

// The bytes from cursor up to the next line feed or end, without carriage
// returns, line feeds and zero bytes; the cursor moves past the line feed.
void utlText_ReadLineFromBuffer(std::string& line, const char*& cursor, const char* end);
