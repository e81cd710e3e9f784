// UTF-8 helpers for engine text: decoding one code point, counting code
// points, measuring ranges of code points, validation and Latin-1 encoding.
//
// Decoding follows RFC 3629: continuation bytes must be 10xxxxxx, overlong
// forms, UTF-16 surrogates (U+D800-U+DFFF) and values above U+10FFFF are not
// decoded. Where nothing decodes, callers step over one byte and use
// utlUTF8_Replacement in its place.
#pragma once

#include "String/CR_String.h"

#include <cstdint>

constexpr uint32_t utlUTF8_Replacement = 21;

class utlUTF8Decoder
{
public:
    utlUTF8Decoder(const char* start, const char* end) : m_start(start), m_end(end) {}
    // Decodes a crString's characters (the terminator is not part of the range).
    explicit utlUTF8Decoder(const crString& text) : m_start(text.c_str()), m_end(text.c_str() + text.size()) {}

    // Decodes the code point at position. Answers the position after it, or
    // position itself (and leaves outCodePoint alone) when nothing decodes.
    const char* Decode(const char* position, uint32_t& outCodePoint) const;

    const char* GetStart() const { return m_start; }
    const char* GetEnd() const { return m_end; }

private:
    const char* m_start;
    const char* m_end;
};

// Number of code points; every undecodable byte counts as one.
uint32_t utlUTF8_CountCodePoints(const crString& text);
uint32_t utlUTF8_CountCodePoints(const char* begin, const char* end);

// Number of bytes taken by the code points startIndex .. endIndex - 1.
// Indices out of range are corrected with a warning.
uint32_t utlUTF8_GetByteSpan(const crString& text, int32_t startIndex, int32_t endIndex);
uint32_t utlUTF8_GetByteSpan(const char* begin, const char* end, int32_t startIndex, int32_t endIndex);

// True when every code point of the range decodes and none is utlUTF8_Replacement.
bool utlUTF8_IsValid(const char* begin, const char* end);

// Writes a Latin-1 character (0-255) as UTF-8: two bytes for codes from 128,
// else the code and a zero.
void utlUTF8_EncodeLatin1(uint32_t code, unsigned char out[2]);
