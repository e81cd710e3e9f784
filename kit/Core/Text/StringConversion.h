#pragma once
// Text conversions at the kit's borders: UTF-8 and Latin-1 for marshalled strings, UTF-16 for
// 16-bit texts, hexadecimal text for byte blocks. Every conversion stops rather than write past
// its destination, and terminates what it wrote; a destination size of 0 writes nothing.

#include <cstddef>
#include <cstdint>

#include "kit/Core/MemoryManager.h"

namespace Ostrel
{
void Latin1ToUtf8(const char* source, char* destination, uint32_t size);
// Stops at the first byte that cannot start a character of at most two bytes (logged at
// level 6 with its character index).
void Utf8ToLatin1(const char* source, char* destination, uint32_t size);
uint32_t GetNeededLatin1ToUtf8Size(const char* source);
// Bytes written, terminator not counted.
uint32_t UnicodeToUtf8(const char16_t* source, char* destination, uint32_t size);
uint32_t GetNeededUtf8BufferSize(const char16_t* source);
// Destination size in 16-bit characters; returns the count of source characters taken.
uint32_t Utf8ToUnicode(const char* source, char16_t* destination, uint32_t size);
uint32_t GetNeededWideCharBufferSize(const char* source);
// Two upper-case digits per byte; false, writing nothing, when size < 2 * count + 1.
bool BytesToHex(const uint8_t* bytes, uint32_t count, char* destination, uint32_t size);
// One byte per pair of upper-case digits (a trailing odd digit is ignored); false, writing
// nothing, when the destination is short or a digit is not 0-9 or A-F.
bool HexToBytes(const char* text, uint8_t* destination, uint32_t size);
uint32_t HexDigitValue(char digit);
// "%02X" per byte into a destination of at least 2 * count + 1 characters; characters written.
uint32_t BytesToHexText(const uint8_t* bytes, char* destination, uint32_t count);
// Copies with the terminator; a source that does not fit is cut and terminated.
void CopyText(const char* source, char* destination, uint32_t size);

// The scratch buffer of the UTF-8/Latin-1 conversion of marshalled strings.
class StringConverter : public RootObject
{
public:
    explicit StringConverter(int32_t n);
    ~StringConverter();
    StringConverter(const StringConverter&) = delete;
    StringConverter& operator=(const StringConverter&) = delete;

    void SetFromLatin1(const char* text, bool terminate);
    void ToLatin1(char* destination, uint32_t size, bool terminate) const;
    uint32_t Truncate(uint32_t n);
    char* GetBuffer() const { return m_buffer; }
    int32_t GetCapacity() const { return m_capacity; }

private:
    char* m_buffer = nullptr;
    int32_t m_capacity;
};

// Splits a text at delimiter characters (runs collapse); keeps at most MaxTokens tokens, the
// rest of the text is dropped.
class Tokenizer : public RootObject
{
public:
    static constexpr uint32_t MaxTokens = 32;

    Tokenizer(const char* text, const char* delimiters);
    Tokenizer(const char* text, char delimiter);
    ~Tokenizer();
    Tokenizer(const Tokenizer&) = delete;
    Tokenizer& operator=(const Tokenizer&) = delete;

    uint32_t GetCount() const { return m_count; }
    const char* operator[](uint32_t index) const { return index < m_count ? m_tokens[index] : nullptr; }

private:
    void Split(const char* text, const char* delimiters);

    char* m_tokens[MaxTokens] = {};
    uint32_t m_count = 0;
};
}  // namespace Ostrel
