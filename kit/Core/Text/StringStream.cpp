/*
 * Builds text by appending at a write pointer into one contiguous buffer, which stays terminated
 * so that CStr can be read between appends. A value is written only after Reserve has made room
 * for it; when Reserve fails, the value is dropped without a report and the earlier text stays
 * whole. Manipulators other than Endl only set flags that later numbers, pointers and bools
 * consult. Those flags last until another manipulator changes them, and Reset does not restore
 * them.
 */
#include "kit/Core/Text/StringStream.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "kit/Core/Text/String.h"

namespace Ostrel
{
namespace
{
// Room for any integer's text, its terminator and the "0x" prefix.
constexpr uint32_t kNumberRoom = 34;
}  // namespace

StringStream::StringStream() : m_start(m_inline), m_capacity(sizeof(m_inline)), m_write(m_inline)
{
    m_inline[0] = 0;
}

StringStream::~StringStream()
{
    if (m_start != m_inline)
        FreeStringBuffer(m_start);
}

void StringStream::Reset()
{
    // The inline array is part of the object, so only a buffer that differs from it came from the
    // kit's allocator and may be freed.
    if (m_start != m_inline)
        FreeStringBuffer(m_start);
    m_start = m_inline;
    m_capacity = sizeof(m_inline);
    m_write = m_inline;
    m_inline[0] = 0;
}

// The caller counts the terminator in n. With 250 bytes used and n = 400, the capacity goes 256,
// 384, 576, 864 and stops, the first value to hold 650. The sum is kept in 64 bits so that growth
// cannot wrap.
bool StringStream::Reserve(uint32_t n)
{
    const uint64_t used = uint64_t(m_write - m_start);
    if (used + n <= m_capacity)
        return true;
    uint64_t capacity = m_capacity;
    while (capacity < used + n)
        capacity += capacity / 2;
    if (capacity > 0xffffffffu)
        return false;
    char* grown = AllocateStringBuffer(uint32_t(capacity));
    if (grown == nullptr)
        return false;
    // The extra byte carries the terminator over, so the grown buffer is readable at once.
    memcpy(grown, m_start, size_t(used) + 1);
    if (m_start != m_inline)
        FreeStringBuffer(m_start);
    m_start = grown;
    m_capacity = uint32_t(capacity);
    m_write = grown + used;
    return true;
}

void StringStream::Append(const char* text, uint32_t length)
{
    if (!Reserve(length + 1))
        return;
    memcpy(m_write, text, length);
    m_write += length;
    *m_write = 0;
}

void StringStream::WriteBase()
{
    if (m_showBase)
    {
        memcpy(m_write, "0x", 3);
        m_write += 2;
    }
}

StringStream& StringStream::operator<<(const char* text)
{
    if (text == nullptr)
        text = "(null)";
    Append(text, uint32_t(strlen(text)));
    return *this;
}

StringStream& StringStream::operator<<(const String& text)
{
    // A null String adds nothing, unlike a null char pointer, which adds "(null)".
    return *this << (text.IsNull() ? "" : text.CStr());
}

template <class Signed, class Unsigned>
void StringStream::WriteInteger(Signed value)
{
    if (!Reserve(kNumberRoom))
        return;
    std::to_chars_result written;
    if (m_hex)
    {
        // Hexadecimal shows the bits, as "%x" does for a signed value.
        WriteBase();
        // The unsigned cast makes int32_t -1 come out as ffffffff; to_chars on the signed value
        // would write "-1".
        written = std::to_chars(m_write, m_write + 32, static_cast<Unsigned>(value), 16);
    }
    else
        written = std::to_chars(m_write, m_write + 32, value);
    // to_chars writes no terminator, so it is added here. The longest text, a 64-bit minimum in
    // decimal, takes 20 characters.
    m_write = written.ptr;
    *m_write = 0;
}

StringStream& StringStream::operator<<(uint32_t value)
{
    WriteInteger<uint32_t, uint32_t>(value);
    return *this;
}

StringStream& StringStream::operator<<(int32_t value)
{
    WriteInteger<int32_t, uint32_t>(value);
    return *this;
}

StringStream& StringStream::operator<<(uint64_t value)
{
    WriteInteger<uint64_t, uint64_t>(value);
    return *this;
}

StringStream& StringStream::operator<<(int64_t value)
{
    WriteInteger<int64_t, uint64_t>(value);
    return *this;
}

StringStream& StringStream::operator<<(bool value)
{
    if (m_boolAlpha)
        return *this << (value ? "true" : "false");
    // The number path applies the base flags too: after Hex, true becomes "0x1".
    return *this << int32_t(value ? 1 : 0);
}

StringStream& StringStream::operator<<(double value)
{
    // "%f" of a large value runs to hundreds of digits: room for the whole text.
    const int needed = snprintf(nullptr, 0, "%f", value);
    if (needed < 0 || !Reserve(uint32_t(needed) + 1))
        return *this;
    snprintf(m_write, size_t(needed) + 1, "%f", value);
    m_write += needed;
    return *this;
}

StringStream& StringStream::operator<<(const void* pointer)
{
    if (!Reserve(kNumberRoom))
        return *this;
    // Pointers are hexadecimal whatever m_hex says; only the prefix follows the flags.
    WriteBase();
    const int written = snprintf(m_write, 32, "%" PRIxPTR, reinterpret_cast<uintptr_t>(pointer));
    if (written > 0)
        m_write += written < 32 ? written : 31;
    return *this;
}

StringStream& StringStream::operator<<(const StringStream& other)
{
    if (&other == this)
    {
        // Copy first: growing may move the text being appended.
        String copy(m_start);
        return *this << copy;
    }
    Append(other.m_start, other.GetLength());
    return *this;
}

StringStream& StringStream::operator<<(Manipulator manipulator)
{
    switch (manipulator)
    {
    case Hex:
        m_hex = true;
        break;
    case Dec:
        m_hex = false;
        break;
    case ShowBase:
        m_showBase = true;
        break;
    case NoShowBase:
        m_showBase = false;
        break;
    case BoolAlpha:
        m_boolAlpha = true;
        break;
    case NoBoolAlpha:
        m_boolAlpha = false;
        break;
    case Endl:
        Append("\n", 1);
        break;
    }
    return *this;
}
}  // namespace Ostrel
