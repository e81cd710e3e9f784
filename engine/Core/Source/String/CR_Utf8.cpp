/*
 * Reads UTF-8 one code point at a time and stays inside the given range. Counting, measuring and
 * validating share utlUTF8Decoder::Decode and its single failure signal, a returned position equal
 * to the one passed in. The counting and measuring loops then step over one byte, while validation
 * stops with false. Measuring counts the range first to correct its indices and then walks it
 * again. The Latin-1 encoder works without the decoder.
 */
#include "String/CR_Utf8.h"

#include "Tracing/CR_Log.h"

namespace
{
inline bool IsContinuation(unsigned char b) { return (b & 0xC0u) == 0x80u; }
} // namespace

// The lead byte selects the sequence length, and the remaining bytes are checked before any
// continuation byte is read, so a sequence cut off by m_end fails instead of reading beyond it. A
// null position or one at the end also comes back unchanged.
const char* utlUTF8Decoder::Decode(const char* position, uint32_t& outCodePoint) const
{
    if (!position || position >= m_end)
        return position;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(position);
    const ptrdiff_t remaining = m_end - position;
    const unsigned char a = p[0];
    if (a < 0x80u)
    {
        outCodePoint = a;
        return position + 1;
    }
    if ((a & 0xE0u) == 0xC0u)
    {
        // C0 and C1 could only start overlong forms.
        if (a < 0xC2u || remaining < 2 || !IsContinuation(p[1]))
            return position;
        // C3 A9 gives (3 << 6) | 0x29 = 233, which is U+00E9.
        outCodePoint = (uint32_t(a & 0x1Fu) << 6) | (p[1] & 0x3Fu);
        return position + 2;
    }
    if ((a & 0xF0u) == 0xE0u)
    {
        if (remaining < 3 || !IsContinuation(p[1]) || !IsContinuation(p[2]))
            return position;
        const uint32_t cp = (uint32_t(a & 0x0Fu) << 12) | (uint32_t(p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
        // Overlong forms show up only in the assembled value: E0 80 80 gives 0, which needs one
        // byte, not three.
        if (cp < 0x800u || (cp >= 0xD800u && cp <= 0xDFFFu))
            return position;
        outCodePoint = cp;
        return position + 3;
    }
    if ((a & 0xF8u) == 0xF0u)
    {
        if (remaining < 4 || !IsContinuation(p[1]) || !IsContinuation(p[2]) || !IsContinuation(p[3]))
            return position;
        const uint32_t cp = (uint32_t(a & 0x07u) << 18) | (uint32_t(p[1] & 0x3Fu) << 12) |
                            (uint32_t(p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
        if (cp < 0x10000u || cp > 0x10FFFFu)
            return position;
        outCodePoint = cp;
        return position + 4;
    }
    return position;
}

uint32_t utlUTF8_CountCodePoints(const char* begin, const char* end)
{
    const utlUTF8Decoder decoder(begin, end);
    uint32_t count = 0;
    const char* p = begin;
    while (p && p < end)
    {
        uint32_t cp;
        const char* next = decoder.Decode(p, cp);
        p = (next == p) ? p + 1 : next;
        ++count;
    }
    return count;
}

uint32_t utlUTF8_CountCodePoints(const crString& text)
{
    return utlUTF8_CountCodePoints(text.c_str(), text.c_str() + text.size());
}

uint32_t utlUTF8_GetByteSpan(const char* begin, const char* end, int32_t startIndex, int32_t endIndex)
{
    const uint32_t count = utlUTF8_CountCodePoints(begin, end);
    uint32_t start = static_cast<uint32_t>(startIndex);
    uint32_t stop = static_cast<uint32_t>(endIndex);
    // The indices were converted to unsigned, so a negative one is huge and fails the same
    // comparison as one past the count. A bad start becomes 0 and a bad end becomes the count; an
    // endIndex of -1 therefore measures to the end of the text.
    if (start > count)
    {
        crLog_Warning("the startIndex less than 0, adjusting to 0.");
        start = 0;
    }
    if (stop > count)
    {
        crLog_Warning("the endIndex is greater than the string size, adjusting to size of string.");
        stop = count;
    }
    if (start > stop)
    {
        crLog_Warning("the startIndex is greater than the endIndex, switching them around");
        const uint32_t t = start;
        start = stop;
        stop = t;
    }

    const utlUTF8Decoder decoder(begin, end);
    const char* p = begin;
    const char* startPosition = begin;
    uint32_t index = 0;
    while (p && p < end && index < stop)
    {
        if (index == start)
            startPosition = p;
        uint32_t cp;
        const char* next = decoder.Decode(p, cp);
        p = (next == p) ? p + 1 : next;
        ++index;
    }
    // A start index equal to the number of code points begins at the end.
    if (index == start)
        startPosition = p;
    // For "a" followed by a two-byte character, indices 1 to 2 put startPosition at byte 1 and p
    // at byte 3, so the answer is 2.
    return static_cast<uint32_t>(p - startPosition);
}

uint32_t utlUTF8_GetByteSpan(const crString& text, int32_t startIndex, int32_t endIndex)
{
    return utlUTF8_GetByteSpan(text.c_str(), text.c_str() + text.size(), startIndex, endIndex);
}

bool utlUTF8_IsValid(const char* begin, const char* end)
{
    const utlUTF8Decoder decoder(begin, end);
    const char* p = begin;
    while (p && p < end)
    {
        uint32_t cp = 0;
        const char* next = decoder.Decode(p, cp);
        if (next == p || cp == utlUTF8_Replacement)
            return false;
        p = next;
    }
    return true;
}

void utlUTF8_EncodeLatin1(uint32_t code, unsigned char out[2])
{
    if (code >= 128)
    {
        // Code 233 gives C3 A9: its top two bits go into the first byte and its low six into the
        // second.
        out[0] = static_cast<unsigned char>(0xC0u | ((code >> 6) & 3u));
        out[1] = static_cast<unsigned char>(0x80u | (code & 0x3Fu));
    }
    else
    {
        out[0] = static_cast<unsigned char>(code);
        out[1] = 0;
    }
}
