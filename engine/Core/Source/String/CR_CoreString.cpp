#include "String/CR_CoreString.h"

#include "String/CR_StringMemory.h"
#include "String/CR_Endian.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

#include <cctype>
#include <cstdarg>
#include <cstring>

namespace
{
char g_emptyText[1] = {0};

constexpr size_t kWorkBufferSize = 8192;
constexpr size_t kWorkMaxCharacters = 8190;

// Copies at most room characters of text into out (no terminator); answers
// the number copied.
size_t CopyPiece(char* out, size_t room, const char* text, size_t length)
{
    const size_t n = length < room ? length : room;
    std::memcpy(out, text, n);
    return n;
}
} // namespace

// ---------------------------------------------------------------------------

uint32_t CoreString::MeasureText(const char* text)
{
    if (!text)
        return 0;
    const size_t n = std::strlen(text);
    if (n > kMaxLength)
    {
        crLog_Fatal("CoreString - a text of %zu characters is longer than the %u a string can hold.", n,
                    static_cast<unsigned>(kMaxLength));
        return kMaxLength + 1;
    }
    return static_cast<uint32_t>(n + 1);
}

CoreString::CoreString(const char* text, uint32_t flags) : m_text(const_cast<char*>(text)), m_flags(flags)
{
    SetLengthPlusOne(MeasureText(text));
}

CoreString::~CoreString()
{
    if ((m_flags & (kOwned | kGrowable)) == (kOwned | kGrowable))
        crStringMemory_Free(m_text);
}

CoreString_Static::CoreString_Static(const char* text) : CoreString(text, kStatic)
{
    SetCapacity(GetLength());
}

CoreString_Temporary::CoreString_Temporary(const char* text) : CoreString(g_emptyText, 0)
{
    if (!text)
    {
        crLog_Fatal("Invalid NULL pointed to by string.");
        return;
    }
    m_text = const_cast<char*>(text);
    SetLengthPlusOne(MeasureText(text));
    SetCapacity(GetLength());
}

CoreString_Dynamic::CoreString_Dynamic() : CoreString(g_emptyText, kGrowable) {}

// --- assignment --------------------------------------------------------------

void CoreString::Assign(const CoreString& source, int32_t count)
{
    const uint32_t sourceLengthPlusOne = source.GetLengthPlusOne();

    // 1. Static text into a growable string: share it.
    if (source.IsStatic() && IsGrowable())
    {
        if (&source == this)
            return;
        if (IsOwned())
            crStringMemory_Free(m_text);
        m_text = source.m_text;
        m_flags &= ~kOwned;
        SetLengthPlusOne(sourceLengthPlusOne);
        return;
    }

    // 2. Neither growable nor owned: nothing may be written.
    if (!IsGrowable() && !IsOwned())
    {
        crLog_Fatal("You cannot assign values to this string.");
        return;
    }

    // 3. Make room.
    if (!IsOwned() || GetCapacity() < sourceLengthPlusOne)
    {
        if (!IsGrowable())
        {
            crLog_Fatal("You cannot assign a value to a string that is bigger than its allocated space.");
            return;
        }
        const size_t bytes = sourceLengthPlusOne ? sourceLengthPlusOne : 1;
        char* buffer;
        if (IsOwned())
            buffer = static_cast<char*>(crStringMemory_Reallocate(m_text, GetCapacity(), bytes));
        else
            buffer = static_cast<char*>(crStringMemory_Allocate(bytes));
        if (!buffer)
        {
            crLog_Fatal("CoreString - out of memory allocating %zu bytes.", bytes);
            return;
        }
        if (!IsOwned() && source.m_text == m_text)
        {
            // Assigning a string's shared text to itself: keep a copy.
            std::memcpy(buffer, m_text ? m_text : g_emptyText, bytes);
        }
        m_text = buffer;
        m_flags |= kOwned;
        SetCapacity(static_cast<uint32_t>(bytes));
    }

    // 4. Copy at most count characters (never more than capacity - 1).
    const char* from = (&source == this) ? m_text : (source.m_text ? source.m_text : g_emptyText);
    size_t n = sourceLengthPlusOne ? sourceLengthPlusOne - 1 : 0;
    if (count >= 0 && static_cast<size_t>(count) < n)
        n = static_cast<size_t>(count);
    const size_t capacity = GetCapacity();
    if (capacity == 0)
        return;
    if (n > capacity - 1)
        n = capacity - 1;
    // The source text may overlap the target buffer.
    const char* terminator = static_cast<const char*>(std::memchr(from, 0, n));
    if (terminator)
        n = static_cast<size_t>(terminator - from);
    if (from != m_text)
        std::memmove(m_text, from, n);
    m_text[n] = 0;

    // 5. The new length.
    SetLengthPlusOne(static_cast<uint32_t>(n + 1));
}

void CoreString::AssignCString(const char* text, int32_t count)
{
    CoreString_Temporary temporary(text);
    Assign(temporary, count);
}

void CoreString::AssignRange(const char* begin, const char* end)
{
    AssignCString(begin, static_cast<int32_t>(end - begin));
}

// --- searching -----------------------------------------------------------------

const char* CoreString::Find(const char* pattern, const char* start) const
{
    if (!m_text || !pattern)
        return nullptr;
    const char* terminator = m_text + GetLength();
    if (!start)
        start = m_text;
    if (start < m_text || start > terminator)
    {
        crLog_Fatal("You can't specify fromStart as outside the actual string you are finding within.");
        return nullptr;
    }
    if (start == terminator && pattern[0] != 0)
        return nullptr;
    return std::strstr(start, pattern);
}

const char* CoreString::Find(const CoreString& pattern, const char* start) const
{
    return Find(pattern.m_text, start);
}

const char* CoreString::FindChar(char c, const char* start) const
{
    if (!m_text)
        return nullptr;
    const char* terminator = m_text + GetLength();
    if (!start)
        start = m_text;
    if (start < m_text || start > terminator)
    {
        crLog_Fatal("You can't specify fromStart as outside the actual string you are finding within.");
        return nullptr;
    }
    return std::strchr(start, c);
}

const char* CoreString::FindLastChar(char c) const
{
    const uint32_t n = GetLengthPlusOne();
    if (!m_text || n == 0)
        return nullptr;
    for (const char* p = m_text + n - 1;; --p)
    {
        if (*p == c)
            return p;
        if (p == m_text)
            break;
    }
    return nullptr;
}

const char* CoreString::FindLast(const char* pattern) const
{
    if (!m_text || !pattern)
        return nullptr;
    const size_t length = GetLength();
    const size_t patternLength = std::strlen(pattern);
    if (patternLength > length)
        return nullptr;
    for (const char* p = m_text + (length - patternLength);; --p)
    {
        if (std::memcmp(p, pattern, patternLength) == 0)
            return p;
        if (p == m_text)
            break;
    }
    return nullptr;
}

const char* CoreString::FindLast(const CoreString& pattern) const
{
    return FindLast(pattern.m_text);
}

uint32_t CoreString::GetHash() const
{
    crLog_Warning("Effective hash algorithm not yet implemented.");
    uint32_t hash = 0;
    if (!m_text)
        return 0;
    for (uint32_t i = 0; i < 4; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(m_text[i]);
        if (c == 0)
            break;
        hash |= uint32_t(c) << (8 * i);
    }
    return hash;
}

// --- changing the text ------------------------------------------------------------

int32_t CoreString::Replace(char from, char to, int32_t count)
{
    if (!IsOwned())
    {
        crLog_Fatal("You cannot call Replace on an unowned string (eg CoreString_Temporary, CoreString_Static).");
        return 0;
    }
    int32_t replaced = 0;
    const uint32_t n = GetLength();
    for (uint32_t i = 0; i < n && (count < 0 || replaced < count); ++i)
    {
        if (m_text[i] == from)
        {
            m_text[i] = to;
            ++replaced;
        }
    }
    return replaced;
}

void CoreString::ToLower()
{
    if (!IsOwned())
    {
        crLog_Fatal("You cannot call ToLower on an unowned string (eg CoreString_Temporary, CoreString_Static).");
        return;
    }
    const uint32_t n = GetLength();
    for (uint32_t i = 0; i < n; ++i)
        m_text[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(m_text[i])));
}

void CoreString::ToUpper()
{
    if (!IsOwned())
    {
        crLog_Fatal("You cannot call ToUpper on an unowned string (eg CoreString_Temporary, CoreString_Static).");
        return;
    }
    const uint32_t n = GetLength();
    for (uint32_t i = 0; i < n; ++i)
        m_text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(m_text[i])));
}

void CoreString::Append(const char* text)
{
    if (!IsOwned() && !IsGrowable())
    {
        crLog_Fatal("You cannot call Append on an unowned string (eg CoreString_Temporary, CoreString_Static).");
        return;
    }
    if (!text)
        return;
    const size_t n = std::strlen(text);
    const uint32_t lengthPlusOne = GetLengthPlusOne();
    if (IsOwned() && lengthPlusOne + n < GetCapacity())
    {
        const uint32_t length = lengthPlusOne ? lengthPlusOne - 1 : 0;
        std::memcpy(m_text + length, text, n);
        m_text[length + n] = 0;
        SetLengthPlusOne(static_cast<uint32_t>(length + n + 1));
        return;
    }
    char buffer[kWorkBufferSize];
    CoreString_Format(buffer, "%s%s", m_text ? m_text : "", text);
    CoreString_Temporary temporary(buffer);
    Assign(temporary, -1);
}

void CoreString::Append(const CoreString& text)
{
    Append(text.m_text);
}

void CoreString::Append(char c)
{
    const char text[2] = {c, 0};
    Append(text);
}

int32_t CoreString::ReplaceAll(const char* pattern, const char* replacement, int32_t maximum)
{
    if (maximum == 0 || !pattern || pattern[0] == 0 || !m_text)
        return 0;
    if (!replacement)
        replacement = "";
    const size_t patternLength = std::strlen(pattern);
    const size_t replacementLength = std::strlen(replacement);

    char buffer[kWorkBufferSize];
    size_t used = 0;
    int32_t replaced = 0;
    const char* p = m_text;
    while (maximum < 0 || replaced < maximum)
    {
        const char* hit = std::strstr(p, pattern);
        if (!hit)
            break;
        used += CopyPiece(buffer + used, kWorkMaxCharacters - used, p, static_cast<size_t>(hit - p));
        used += CopyPiece(buffer + used, kWorkMaxCharacters - used, replacement, replacementLength);
        p = hit + patternLength;
        ++replaced;
    }
    if (replaced == 0)
        return 0;
    used += CopyPiece(buffer + used, kWorkMaxCharacters - used, p, std::strlen(p));
    buffer[used] = 0;
    AssignCString(buffer, -1);
    return replaced;
}

int32_t CoreString::ReplaceAll(const CoreString& pattern, const CoreString& replacement, int32_t maximum)
{
    return ReplaceAll(pattern.m_text, replacement.m_text, maximum);
}

// --- data images --------------------------------------------------------------------

void CoreString::ToOffset(const void* base, bool swap)
{
    crEndian_PointerToOffset(&m_text, base, swap);
    if (!swap)
        return;
    crBitPackedIntegerList list;
    list.Clear();
    list.Add(m_flags & kCapacityMask, 13);
    list.Add((m_flags & kLengthMask) >> kLengthShift, 13);
    list.Add((m_flags >> 26) & 1u, 1);
    list.Add((m_flags >> 27) & 1u, 1);
    list.Add((m_flags >> 28) & 1u, 1);
    list.Add((m_flags >> 29) & 7u, 3);
    crBitPackedIntegerSwapEndian(list, &m_flags, 2);
}

void CoreString::FromOffset(const void* base)
{
    crEndian_OffsetToPointer(&m_text, base);
}

// --- comparison ----------------------------------------------------------------------

namespace
{
int Compare(const char* a, const char* b)
{
    return crCStr_Compare(a ? a : "", b ? b : "");
}
} // namespace

bool operator==(const CoreString& a, const CoreString& b) { return Compare(a.GetText(), b.GetText()) == 0; }
bool operator!=(const CoreString& a, const CoreString& b) { return Compare(a.GetText(), b.GetText()) != 0; }
bool operator<(const CoreString& a, const CoreString& b) { return Compare(a.GetText(), b.GetText()) < 0; }
bool operator<=(const CoreString& a, const CoreString& b) { return Compare(a.GetText(), b.GetText()) <= 0; }
bool operator>(const CoreString& a, const CoreString& b) { return Compare(a.GetText(), b.GetText()) > 0; }
bool operator>=(const CoreString& a, const CoreString& b) { return Compare(a.GetText(), b.GetText()) >= 0; }
bool operator==(const CoreString& a, const char* b) { return Compare(a.GetText(), b) == 0; }
bool operator!=(const CoreString& a, const char* b) { return Compare(a.GetText(), b) != 0; }
bool operator<(const CoreString& a, const char* b) { return Compare(a.GetText(), b) < 0; }
bool operator<=(const CoreString& a, const char* b) { return Compare(a.GetText(), b) <= 0; }
bool operator>(const CoreString& a, const char* b) { return Compare(a.GetText(), b) > 0; }
bool operator>=(const CoreString& a, const char* b) { return Compare(a.GetText(), b) >= 0; }

// --- formatting and bit packing ----------------------------------------------------------

int CoreString_Format(char* buffer, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int result = crCStr_FormatV(buffer, CoreString_FormatBufferSize, format, arguments);
    va_end(arguments);
    return result;
}

void crBitPackedIntegerList::Add(uint64_t value, uint32_t bitCount)
{
    if (count >= kMaxEntries || bitCount > 64)
    {
        crLog_Fatal("crBitPackedIntegerList::Add - the list holds at most %u entries of at most 64 bits.",
                    static_cast<unsigned>(kMaxEntries));
        return;
    }
    entries[count].value = value;
    entries[count].bitCount = bitCount;
    ++count;
}

void crBitPackedIntegerSwapEndian(const crBitPackedIntegerList& list, void* output, int mode)
{
    if (mode != 2)
    {
        crLog_Fatal("crBitPackedIntegerSwapEndian currently only supports little to big conversion.");
        return;
    }
    unsigned char* out = static_cast<unsigned char*>(output);
    size_t byte = 0;
    int bit = 7;
    out[0] = 0;
    for (uint32_t e = 0; e < list.count; ++e)
    {
        const uint64_t value = list.entries[e].value;
        for (int b = static_cast<int>(list.entries[e].bitCount) - 1; b >= 0; --b)
        {
            if (bit < 0)
            {
                ++byte;
                bit = 7;
                out[byte] = 0;
            }
            out[byte] |= static_cast<unsigned char>(((value >> b) & 1u) << bit);
            --bit;
        }
    }
}
