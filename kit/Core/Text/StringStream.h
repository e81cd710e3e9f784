#pragma once
// The growable text stream in which every kit log line is built: the first 256 bytes go to an
// inline buffer; beyond that it grows by half its capacity into kit string buffers.

#include <cstdint>

#include "kit/Core/MemoryManager.h"

namespace Ostrel
{
class String;

class StringStream : public RootObject
{
public:
    enum Manipulator
    {
        Hex,
        Dec,
        ShowBase,
        NoShowBase,
        BoolAlpha,
        NoBoolAlpha,
        Endl
    };

    StringStream();
    ~StringStream();
    StringStream(const StringStream&) = delete;
    StringStream& operator=(const StringStream&) = delete;

    StringStream& operator<<(const char* text);
    StringStream& operator<<(const String& text);
    StringStream& operator<<(uint32_t value);
    StringStream& operator<<(int32_t value);
    StringStream& operator<<(uint64_t value);
    StringStream& operator<<(int64_t value);
    StringStream& operator<<(uint8_t value) { return *this << int32_t(value); }
    StringStream& operator<<(bool value);
    StringStream& operator<<(double value);
    StringStream& operator<<(float value) { return *this << double(value); }
    StringStream& operator<<(const void* pointer);
    StringStream& operator<<(const StringStream& other);
    StringStream& operator<<(Manipulator manipulator);

    void Reset();
    uint32_t GetLength() const { return uint32_t(m_write - m_start); }
    uint32_t GetCapacity() const { return m_capacity; }
    const char* CStr() const { return m_start; }

private:
    // Makes room for n more bytes after the write position.
    bool Reserve(uint32_t n);
    void Append(const char* text, uint32_t length);
    void WriteBase();
    template <class Signed, class Unsigned>
    void WriteInteger(Signed value);

    char* m_start;
    uint32_t m_capacity;
    char* m_write;
    char m_inline[256];
    bool m_hex = false;
    bool m_showBase = true;
    bool m_boolAlpha = true;
};
}  // namespace Ostrel
