#pragma once
// The kit's 8-bit string. Its buffer is a kit string buffer (a 32-bit capacity, terminator
// included, before the characters); a buffer has one owner, copies always allocate. A null
// pointer is the null string, which compares as an empty text.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "kit/Core/MemoryManager.h"

namespace Ostrel
{
// Kit string buffers: the character pointer is handed out, the header sits before it.
char* AllocateStringBuffer(uint32_t capacity);
char16_t* AllocateWideStringBuffer(uint32_t capacity);
void FreeStringBuffer(void* characters);
uint32_t GetStringBufferCapacity(const void* characters);

class String : public RootObject
{
public:
    String();
    String(const char* text);
    String(const String& other);
    String(String&& other) noexcept : m_text(other.m_text) { other.m_text = nullptr; }
    ~String();

    String& operator=(const char* text);
    String& operator=(const String& other);
    String& operator=(String&& other) noexcept;

    const char* CStr() const { return m_text; }
    bool IsNull() const { return m_text == nullptr; }
    bool IsEmpty() const { return m_text == nullptr || m_text[0] == 0; }
    uint32_t GetLength() const;
    uint32_t GetCapacity() const { return GetStringBufferCapacity(m_text); }

    // Replaces the text with an empty buffer of the capacity (the old text is lost).
    void Reserve(uint32_t capacity);
    char* GetBuffer() { return m_text; }
    // printf-style; the result holds at most 4095 characters.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void ToUpper();
    void ToLower();
    // Byte offset of the first occurrence, -1 when either text is empty or it does not occur.
    int32_t Find(const char* pattern) const;
    int32_t FindNoCase(const char* pattern) const;
    String Left(uint32_t count) const;

    bool operator==(const String& other) const;
    bool operator==(const char* other) const;
    bool operator<(const String& other) const;
    String& operator+=(const String& other);

    // Adopts a kit string buffer.
    static String Adopt(char* buffer);

private:
    char* m_text;
};

String operator+(const String& left, const String& right);
String operator+(const String& left, const char* right);
String operator+(const char* left, const String& right);
}  // namespace Ostrel
