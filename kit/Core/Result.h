#pragma once
// Outcome of a kit operation: a 32-bit return code (bit 31 set: failure; bits 16-26 the
// facility; bits 0-15 the code) with the source file and line that produced it.

#include <cstdint>

namespace Ostrel
{
class String;
class StringStream;

class Result
{
public:
    static constexpr uint32_t Success = 0x00010001;
    static constexpr uint32_t Failure = 0x80010001;

    Result() : m_code(Failure), m_file("Result"), m_line(20) {}
    Result(uint32_t code) : m_code(code), m_file("Result"), m_line(27) {}
    Result(bool success) : m_code(success ? Success : Failure), m_file("Result"), m_line(41) {}
    Result(uint32_t code, const char* file, int32_t line) : m_code(code), m_file(file), m_line(line) {}
    // A code held as a signed number keeps a line of its own.
    Result(int32_t code) : m_code(uint32_t(code)), m_file("Result"), m_line(81) {}

    bool IsSuccess() const { return (m_code & 0x80000000u) == 0; }
    uint32_t GetReturnCode() const { return m_code; }
    uint32_t GetFacility() const { return (m_code >> 16) & 0x7FF; }
    uint32_t GetCode() const { return m_code & 0xFFFF; }
    const char* GetOriginFile() const { return m_file; }
    int32_t GetOriginLine() const { return m_line; }

    bool operator==(const Result& other) const { return m_code == other.m_code; }
    bool operator==(bool success) const { return IsSuccess() == success; }

    void ToString(String& out) const;
    // Logs the stream's text at the level (when the event log lets it through) and makes the
    // result.
    static Result Logged(int32_t level, uint32_t code, const char* file, int32_t line, const StringStream& text);

private:
    uint32_t m_code;
    const char* m_file;
    int32_t m_line;
};

// "ReturnCode 0x...", then " (origin <file>, line <line>)" when the origin is known.
StringStream& operator<<(StringStream& stream, const Result& result);
}  // namespace Ostrel
