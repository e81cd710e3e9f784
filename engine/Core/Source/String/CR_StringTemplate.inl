// Member definitions of crStringTemplate. Included by CR_String.cpp, which
// instantiates crString; a test may include it to instantiate the template
// over an allocator of its own.
#pragma once

#include "String/CR_String.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

#include <cstring>

namespace crString_Detail
{
[[noreturn]] inline void crString_TooLong(size_t characters)
{
    crLog_Fatal("crString - %zu characters exceed the limit of 65534\n", characters);
    __builtin_trap();
}

[[noreturn]] inline void crString_OutOfMemory(uint32_t capacity, int32_t pool)
{
    crLog_Fatal("crString - out of memory allocating a buffer of %u characters in pool %d\n", capacity, pool);
    __builtin_trap();
}

// Capacity of a buffer that holds count characters and the terminator: at least
// 8, else the smallest multiple of 4 above count.
inline uint32_t GrowCapacity(uint32_t count)
{
    if (count + 1 <= 8)
        return 8;
    const uint32_t capacity = (count & ~3u) + 4;
    // The 16-bit capacity field tops out at 65535, which still holds the
    // longest text.
    return capacity > 0xFFFFu ? 0xFFFFu : capacity;
}
} // namespace crString_Detail

#define TW_CRSTRING_TEMPLATE template <typename CharT, typename Allocator, typename Traits>
#define TW_CRSTRING crStringTemplate<CharT, Allocator, Traits>

TW_CRSTRING_TEMPLATE
crStringBuffer* TW_CRSTRING::AllocateBuffer(uint32_t capacity, int32_t pool)
{
    void* block = Allocator::Allocate(size_t(capacity) + sizeof(crStringBuffer), pool);
    if (!block)
        return nullptr;
    crStringBuffer* buffer = static_cast<crStringBuffer*>(block);
    buffer->referenceCount = 1;
    buffer->length = 0;
    buffer->capacity = static_cast<uint16_t>(capacity);
    buffer->reserved = 0;
    buffer->pool = pool;
    buffer->reserved2 = 0;
    return buffer;
}

TW_CRSTRING_TEMPLATE
void TW_CRSTRING::Release(crStringBuffer* buffer)
{
    if (buffer)
        Allocator::Free(buffer);
}

TW_CRSTRING_TEMPLATE
void TW_CRSTRING::ConstructFromText(const CharT* text, bool copy)
{
    m_pool = Allocator::GetCurrentPool();
    m_reserved = 0;
    if (!text)
    {
        // Not allowed; taken as the empty string.
        m_characters = nullptr;
        m_length = 0;
        m_pooled = 1;
        return;
    }
    const size_t n = Traits::length(text);
    if (n > kMaxCharacters)
        crString_Detail::crString_TooLong(n);
    m_characters = const_cast<CharT*>(text);
    m_length = static_cast<uint16_t>(n + 1);
    m_pooled = 0;
    if (copy)
        MakeUnique();
}

TW_CRSTRING_TEMPLATE
void TW_CRSTRING::ConstructCopy(const crStringTemplate& other)
{
    m_pool = Allocator::GetCurrentPool();
    m_reserved = 0;
    m_characters = nullptr;
    m_length = 0;
    m_pooled = 1;
    TakeFrom(other);
}

TW_CRSTRING_TEMPLATE
void TW_CRSTRING::ConstructRange(const CharT* first, const CharT* last)
{
    m_pool = Allocator::GetCurrentPool();
    m_reserved = 0;
    m_characters = nullptr;
    m_length = 0;
    m_pooled = 1;
    const size_t n = static_cast<size_t>(last - first);
    if (n > kMaxCharacters)
        crString_Detail::crString_TooLong(n);
    Resize(static_cast<uint32_t>(n));
    std::memcpy(m_characters, first, n);
    m_characters[n] = 0;
}

// Takes other's characters into a string that holds none, with this string's
// pool deciding between sharing and copying.
TW_CRSTRING_TEMPLATE
void TW_CRSTRING::TakeFrom(const crStringTemplate& other)
{
    if (other.HasBuffer())
    {
        crStringBuffer* source = other.GetBuffer();
        if (other.m_pool == m_pool && source->referenceCount < 0xFFFFu)
        {
            ++source->referenceCount;
            m_characters = other.m_characters;
            m_length = other.m_length;
            m_pooled = 1;
            return;
        }
        // Another pool (or a buffer shared by the most strings a count can
        // hold): a buffer of exactly the source's length in this pool.
        crStringBuffer* buffer = AllocateBuffer(other.m_length, m_pool);
        if (!buffer)
            crString_Detail::crString_OutOfMemory(other.m_length, m_pool);
        std::memcpy(buffer->GetCharacters(), other.m_characters, other.m_length);
        buffer->length = other.m_length;
        m_characters = buffer->GetCharacters();
        m_length = other.m_length;
        m_pooled = 1;
        return;
    }
    // Borrowed or empty: borrow the same characters.
    m_characters = other.m_characters;
    m_length = other.m_length;
    m_pooled = other.m_pooled;
}

TW_CRSTRING_TEMPLATE
TW_CRSTRING TW_CRSTRING::PrintfV(const char* format, va_list arguments)
{
    char scratch[1024];
    crCStr_FormatV(scratch, sizeof(scratch), format, arguments);
    return crStringTemplate(scratch, true);
}

TW_CRSTRING_TEMPLATE
TW_CRSTRING TW_CRSTRING::Printf(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    char scratch[1024];
    crCStr_FormatV(scratch, sizeof(scratch), format, arguments);
    va_end(arguments);
    return crStringTemplate(scratch, true);
}

TW_CRSTRING_TEMPLATE
void TW_CRSTRING::DropBuffer()
{
    if (HasBuffer())
    {
        crStringBuffer* buffer = GetBuffer();
        if (--buffer->referenceCount == 0)
            Release(buffer);
    }
}

TW_CRSTRING_TEMPLATE
void TW_CRSTRING::Assign(const crStringTemplate& other)
{
    if (&other == this)
        return;
    if (HasBuffer() && other.m_characters == m_characters)
        return; // already sharing that buffer
    // Keep the old buffer until the new characters are taken: other may
    // borrow from it.
    const bool hadBuffer = HasBuffer();
    crStringBuffer* old = hadBuffer ? GetBuffer() : nullptr;
    m_characters = nullptr;
    m_length = 0;
    m_pooled = 1;
    TakeFrom(other);
    if (old && --old->referenceCount == 0)
        Release(old);
}

TW_CRSTRING_TEMPLATE
void TW_CRSTRING::AssignCopy(const crStringTemplate& other)
{
    if (&other == this)
    {
        MakeUnique();
        return;
    }
    if (m_characters && other.m_characters && other.m_characters >= m_characters &&
        other.m_characters < m_characters + m_length && HasBuffer() && GetBuffer()->referenceCount == 1)
    {
        // other borrows from this string's own buffer: copy it out first.
        const crStringTemplate copy(other.c_str(), true);
        AssignCopy(copy);
        return;
    }
    const uint32_t n = other.size();
    // An empty private text, then the other's characters.
    if (!(HasBuffer() && GetBuffer()->referenceCount == 1))
    {
        Clear();
        MakeUnique();
    }
    m_length = 1;
    m_characters[0] = 0;
    GetBuffer()->length = 1;
    AppendChars(other.c_str(), n);
}

// --- reading ---------------------------------------------------------------

TW_CRSTRING_TEMPLATE
bool TW_CRSTRING::Contains(const crStringTemplate& other) const
{
    if (other.empty())
        return true;
    if (empty())
        return false;
    return std::strstr(c_str(), other.c_str()) != nullptr;
}

TW_CRSTRING_TEMPLATE
int32_t TW_CRSTRING::FindChar(CharT character, int32_t start) const
{
    const int32_t n = static_cast<int32_t>(size());
    if (start < 0)
        start = 0;
    for (int32_t i = start; i < n; ++i)
    {
        if (m_characters[i] == character)
            return i;
    }
    return -1;
}

TW_CRSTRING_TEMPLATE
int32_t TW_CRSTRING::ReverseFind(CharT character, int32_t skip) const
{
    const int32_t n = static_cast<int32_t>(size()) - (skip > 0 ? skip : 0);
    for (int32_t i = n - 1; i >= 0; --i)
    {
        if (m_characters[i] == character)
            return i;
    }
    return -1;
}

TW_CRSTRING_TEMPLATE
int32_t TW_CRSTRING::FindFirstOf(const crStringTemplate& set, int32_t start) const
{
    const int32_t n = static_cast<int32_t>(size());
    const uint32_t setSize = set.size();
    if (start < 0)
        start = 0;
    for (int32_t i = start; i < n; ++i)
    {
        if (std::memchr(set.c_str(), m_characters[i], setSize))
            return i;
    }
    return -1;
}

TW_CRSTRING_TEMPLATE
int32_t TW_CRSTRING::FindLastOf(const crStringTemplate& set, int32_t skip) const
{
    const int32_t n = static_cast<int32_t>(size()) - (skip > 0 ? skip : 0);
    const uint32_t setSize = set.size();
    for (int32_t i = n - 1; i >= 0; --i)
    {
        if (std::memchr(set.c_str(), m_characters[i], setSize))
            return i;
    }
    return -1;
}

TW_CRSTRING_TEMPLATE
void TW_CRSTRING::Substr(crStringTemplate& out, uint32_t position, uint32_t count) const
{
    const uint32_t n = size();
    if (position >= n)
    {
        out.Clear();
        return;
    }
    const uint32_t k = (count < n - position) ? count : n - position;
    if (&out == this)
    {
        crStringTemplate copy(*this);
        copy.Substr(out, position, count);
        return;
    }
    if (!(out.HasBuffer() && out.GetBuffer()->referenceCount == 1))
    {
        out.Clear();
        out.MakeUnique();
    }
    out.Reserve(k);
    std::memcpy(out.m_characters, m_characters + position, k);
    out.m_characters[k] = 0;
    out.m_length = static_cast<uint16_t>(k + 1);
    out.GetBuffer()->length = out.m_length;
}

TW_CRSTRING_TEMPLATE
void TW_CRSTRING::SubstrFrom(crStringTemplate& out, uint32_t position) const
{
    Substr(out, position, 0xFFFFFFFFu);
}

TW_CRSTRING_TEMPLATE
bool TW_CRSTRING::operator<(const crStringTemplate& other) const
{
    const uint32_t a = size();
    const uint32_t b = other.size();
    const uint32_t n = a < b ? a : b;
    const unsigned char* x = reinterpret_cast<const unsigned char*>(m_characters);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(other.m_characters);
    uint32_t i = 0;
    // Eight bytes at a time up to the first difference (little-endian: the
    // lowest differing bit belongs to the first differing byte).
    for (; i + 8 <= n; i += 8)
    {
        uint64_t u, v;
        std::memcpy(&u, x + i, 8);
        std::memcpy(&v, y + i, 8);
        if (u != v)
        {
            i += static_cast<uint32_t>(__builtin_ctzll(u ^ v) >> 3);
            return static_cast<signed char>(x[i]) < static_cast<signed char>(y[i]);
        }
    }
    for (; i < n; ++i)
    {
        if (x[i] != y[i])
            return static_cast<signed char>(x[i]) < static_cast<signed char>(y[i]);
    }
    return a < b;
}

TW_CRSTRING_TEMPLATE
bool TW_CRSTRING::operator==(const crStringTemplate& other) const
{
    const uint32_t n = size();
    if (n != other.size())
        return false;
    if (n == 0 || m_characters == other.m_characters)
        return true;
    return std::memcmp(m_characters, other.m_characters, n) == 0;
}

TW_CRSTRING_TEMPLATE
bool TW_CRSTRING::operator==(const CharT* text) const
{
    if (!text)
        return empty();
    return std::strcmp(c_str(), text) == 0;
}

// --- modification ----------------------------------------------------------

TW_CRSTRING_TEMPLATE
void TW_CRSTRING::Clear()
{
    DropBuffer();
    m_characters = nullptr;
    m_length = 0;
    m_pooled = 1;
}

TW_CRSTRING_TEMPLATE
void TW_CRSTRING::MakeUnique()
{
    if (HasBuffer())
    {
        crStringBuffer* old = GetBuffer();
        if (old->referenceCount == 1)
            return;
        // Shared: a private buffer of exactly the current length.
        crStringBuffer* buffer = AllocateBuffer(m_length, m_pool);
        if (!buffer)
            crString_Detail::crString_OutOfMemory(m_length, m_pool);
        std::memcpy(buffer->GetCharacters(), m_characters, m_length);
        buffer->length = m_length;
        --old->referenceCount;
        m_characters = buffer->GetCharacters();
        return;
    }
    // Borrowed or empty.
    const uint32_t capacity = m_length <= 8 ? 8 : ((uint32_t(m_length) + 3u) & ~3u);
    crStringBuffer* buffer = AllocateBuffer(capacity > 0xFFFFu ? 0xFFFFu : capacity, m_pool);
    if (!buffer)
        crString_Detail::crString_OutOfMemory(capacity, m_pool);
    if (m_length)
    {
        std::memcpy(buffer->GetCharacters(), m_characters, m_length);
    }
    else
    {
        // An empty private text.
        buffer->GetCharacters()[0] = 0;
        m_length = 1;
    }
    buffer->length = m_length;
    m_characters = buffer->GetCharacters();
    m_pooled = 1;
}

TW_CRSTRING_TEMPLATE
void TW_CRSTRING::Reserve(uint32_t count)
{
    if (count > kMaxCharacters)
        crString_Detail::crString_TooLong(count);
    if (capacity() >= count + 1)
        return;
    Reallocate(crString_Detail::GrowCapacity(count));
}

// Moves the text into a new buffer of the given capacity that this string owns
// alone; a shared buffer loses one reference.
TW_CRSTRING_TEMPLATE
void TW_CRSTRING::Reallocate(uint32_t newCapacity)
{
    crStringBuffer* buffer = AllocateBuffer(newCapacity, m_pool);
    if (!buffer)
        crString_Detail::crString_OutOfMemory(newCapacity, m_pool);
    if (m_length)
        std::memcpy(buffer->GetCharacters(), m_characters, m_length);
    DropBuffer();
    m_characters = buffer->GetCharacters();
    m_pooled = 1;
    if (m_length == 0)
        m_length = 1;
    m_characters[m_length - 1] = 0;
    buffer->length = m_length;
}

// MakeUnique followed by Reserve (count), without the intermediate copy when
// the private copy would have to grow at once.
TW_CRSTRING_TEMPLATE
void TW_CRSTRING::ReservePrivate(uint32_t count)
{
    if (count > kMaxCharacters)
        crString_Detail::crString_TooLong(count);
    if (HasBuffer() && GetBuffer()->referenceCount == 1)
    {
        Reserve(count);
        return;
    }
    // The capacity MakeUnique would give a shared, borrowed or empty string.
    const uint32_t uniqueCapacity = HasBuffer() ? m_length : (m_length <= 8 ? 8u : ((uint32_t(m_length) + 3u) & ~3u));
    if (uniqueCapacity >= count + 1)
        MakeUnique();
    else
        Reallocate(crString_Detail::GrowCapacity(count));
}

TW_CRSTRING_TEMPLATE
void TW_CRSTRING::Resize(uint32_t count)
{
    if (count > kMaxCharacters)
        crString_Detail::crString_TooLong(count);
    ReservePrivate(count);
    m_length = static_cast<uint16_t>(count + 1);
    m_characters[count] = 0;
    GetBuffer()->length = m_length;
}

TW_CRSTRING_TEMPLATE
void TW_CRSTRING::SetLength(uint32_t count)
{
    if (count == 0 && HasBuffer() && GetBuffer()->referenceCount > 1)
    {
        Clear();
        return;
    }
    Resize(count);
}

TW_CRSTRING_TEMPLATE
void TW_CRSTRING::AppendChars(const CharT* text, uint32_t count)
{
    if (count == 0)
        return;
    const uint32_t n = size();
    if (size_t(n) + count > kMaxCharacters)
        crString_Detail::crString_TooLong(size_t(n) + count);
    // The text may lie inside this string's own buffer, which may move.
    const bool inside = m_characters && text >= m_characters && text < m_characters + m_length;
    const ptrdiff_t offset = inside ? text - m_characters : 0;
    ReservePrivate(n + count);
    if (inside)
        text = m_characters + offset;
    std::memmove(m_characters + n, text, count);
    m_length = static_cast<uint16_t>(n + count + 1);
    m_characters[n + count] = 0;
    GetBuffer()->length = m_length;
}

TW_CRSTRING_TEMPLATE
void TW_CRSTRING::Append(const crStringTemplate& other)
{
    if (other.empty())
        return;
    if (&other == this)
    {
        const crStringTemplate copy(other);
        AppendChars(copy.c_str(), copy.size());
        return;
    }
    AppendChars(other.c_str(), other.size());
}

TW_CRSTRING_TEMPLATE
void TW_CRSTRING::AppendText(const CharT* text)
{
    if (!text)
        return;
    const size_t n = Traits::length(text);
    if (n > kMaxCharacters)
        crString_Detail::crString_TooLong(n);
    AppendChars(text, static_cast<uint32_t>(n));
}

TW_CRSTRING_TEMPLATE
void TW_CRSTRING::AppendChar(CharT character)
{
    AppendChars(&character, 1);
}

TW_CRSTRING_TEMPLATE
void TW_CRSTRING::Insert(uint32_t position, const CharT* first, const CharT* last)
{
    const uint32_t n = size();
    if (last <= first)
        return;
    const size_t k = static_cast<size_t>(last - first);
    if (position > n)
        position = n;
    if (n + k > kMaxCharacters)
        crString_Detail::crString_TooLong(n + k);
    if (m_characters && first < m_characters + m_length && last > m_characters)
    {
        // The range lies in this string: insert from a copy.
        const crStringTemplate copy(first, last);
        Insert(position, copy.c_str(), copy.c_str() + k);
        return;
    }
    ReservePrivate(static_cast<uint32_t>(n + k));
    std::memmove(m_characters + position + k, m_characters + position, n - position + 1);
    std::memcpy(m_characters + position, first, k);
    m_length = static_cast<uint16_t>(n + k + 1);
    GetBuffer()->length = m_length;
}

TW_CRSTRING_TEMPLATE
void TW_CRSTRING::Erase(uint32_t position, uint32_t count)
{
    const uint32_t n = size();
    if (count == 0 || position >= n)
        return;
    if (count >= n - position)
    {
        SetLength(position);
        return;
    }
    MakeUnique();
    std::memmove(m_characters + position, m_characters + position + count, n - position - count + 1);
    m_length = static_cast<uint16_t>(m_length - count);
    GetBuffer()->length = m_length;
}

TW_CRSTRING_TEMPLATE
int TW_CRSTRING::FormatV(const char* format, va_list arguments)
{
    const uint32_t room = capacity();
    MakeUnique();
    Reserve(room < kMaxCharacters ? room : kMaxCharacters);
    crStringBuffer* buffer = GetBuffer();
    const int result = crCStr_FormatV(m_characters, buffer->capacity, format, arguments);
    // The length always follows the text now in the buffer (also when the
    // output was empty).
    const size_t n = Traits::length(m_characters);
    m_length = static_cast<uint16_t>(n + 1);
    buffer->length = m_length;
    return result;
}

TW_CRSTRING_TEMPLATE
int TW_CRSTRING::Format(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int result = FormatV(format, arguments);
    va_end(arguments);
    return result;
}

#undef TW_CRSTRING
#undef TW_CRSTRING_TEMPLATE
