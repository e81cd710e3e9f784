// crString: the engine's 8-bit string with a 16-bit length.
//
// A string either borrows a caller's zero-terminated text (no copy) or owns
// its characters in a reference-counted buffer from a memory pool. Copies in
// the same pool share the buffer; a string is made private only when it is
// modified (copy on write). Each string remembers the pool that was current on
// the thread that constructed it and takes its buffers from there; a copy into
// a string of another pool gets its own buffer.
//
// Strings that share a buffer must be used by one thread at a time (the
// reference count is a plain counter).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

// Buffer allocation for crString: blocks come from a named pool and are freed
// even while the main pool is locked against allocations.
struct crStringAllocator
{
    static void* Allocate(size_t bytes, int32_t pool);
    static void Free(void* block);
    static int32_t GetCurrentPool();
};

// Header of a string buffer; the characters follow it directly.
struct crStringBuffer
{
    uint16_t referenceCount; // strings sharing the buffer; 1 when allocated
    uint16_t length;         // the sharing strings' length (terminator included)
    uint16_t capacity;       // character bytes after the header
    uint16_t reserved;
    int32_t pool;            // pool the buffer came from
    uint32_t reserved2;

    char* GetCharacters() { return reinterpret_cast<char*>(this + 1); }
    static crStringBuffer* FromCharacters(const char* characters)
    {
        return reinterpret_cast<crStringBuffer*>(const_cast<char*>(characters)) - 1;
    }
};
static_assert(sizeof(crStringBuffer) == 16, "crStringBuffer header must be 16 bytes");

template <typename CharT, typename Allocator, typename Traits>
class crStringTemplate
{
    static_assert(sizeof(CharT) == 1, "crString holds 8-bit characters");

public:
    // Longest text a string can hold (the length counts the terminator).
    static constexpr uint32_t kMaxCharacters = 65534;

    // Empty string in the current pool.
    crStringTemplate() : m_characters(nullptr), m_length(0), m_reserved(0), m_pooled(1), m_pool(Allocator::GetCurrentPool()) {}
    // Private copy of text (the text must not be null).
    crStringTemplate(const CharT* text) { ConstructFromText(text, true); }
    // Borrows text when copy is false (the text must outlive the string), else
    // makes a private copy.
    crStringTemplate(const CharT* text, bool copy) { ConstructFromText(text, copy); }
    // The characters first .. last - 1.
    crStringTemplate(const CharT* first, const CharT* last) { ConstructRange(first, last); }
    crStringTemplate(const crStringTemplate& other) { ConstructCopy(other); }
    ~crStringTemplate() { Clear(); }

    crStringTemplate& operator=(const crStringTemplate& other)
    {
        Assign(other);
        return *this;
    }

    // printf-style construction (formatted into 1024 characters at most).
    static crStringTemplate Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static crStringTemplate PrintfV(const char* format, va_list arguments);

    void Assign(const crStringTemplate& other);
    // Private copy of other's characters in this string's own buffer (never shared).
    void AssignCopy(const crStringTemplate& other);

    // --- reading ---
    const CharT* c_str() const { return m_characters ? m_characters : ""; }
    uint32_t size() const { return m_length ? uint32_t(m_length) - 1 : 0; }
    uint32_t length() const { return size(); }
    bool empty() const { return m_length <= 1; }
    uint32_t capacity() const { return HasBuffer() ? GetBuffer()->capacity : m_length; }
    CharT operator[](uint32_t index) const { return m_characters[index]; }

    bool Contains(const crStringTemplate& other) const;
    int32_t FindChar(CharT character, int32_t start = 0) const;
    int32_t ReverseFind(CharT character, int32_t skip = 0) const;
    int32_t FindFirstOf(const crStringTemplate& set, int32_t start = 0) const;
    int32_t FindLastOf(const crStringTemplate& set, int32_t skip = 0) const;
    void Substr(crStringTemplate& out, uint32_t position, uint32_t count) const;
    void SubstrFrom(crStringTemplate& out, uint32_t position) const;

    // Signed byte order; a proper prefix orders first.
    bool operator<(const crStringTemplate& other) const;
    bool operator==(const crStringTemplate& other) const;
    bool operator!=(const crStringTemplate& other) const { return !(*this == other); }
    bool operator==(const CharT* text) const;
    bool operator!=(const CharT* text) const { return !(*this == text); }

    // --- modification (each makes the string private first) ---
    void Clear();
    void MakeUnique();
    void Reserve(uint32_t count);
    void Resize(uint32_t count);
    void SetLength(uint32_t count);
    void Append(const crStringTemplate& other);
    crStringTemplate& operator+=(const crStringTemplate& other)
    {
        Append(other);
        return *this;
    }
    void AppendText(const CharT* text);
    void AppendChar(CharT character);
    void Insert(uint32_t position, const CharT* first, const CharT* last);
    void Erase(uint32_t position, uint32_t count);
    // Formats into the string's buffer without growing past one more character
    // than its capacity; answers crCStr_FormatV's result.
    int Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int FormatV(const char* format, va_list arguments);

    // Destroys the strings first .. last - 1 (constructed in place).
    static void DestroyRange(crStringTemplate* first, crStringTemplate* last)
    {
        for (; first != last; ++first)
            first->~crStringTemplate();
    }

    // --- buffers ---
    static crStringBuffer* AllocateBuffer(uint32_t capacity, int32_t pool);
    static void Release(crStringBuffer* buffer);

    // --- record fields ---
    // Length including the terminator (0 for an empty string).
    uint16_t GetLengthField() const { return m_length; }
    bool IsPooled() const { return m_pooled != 0; }
    int32_t GetPool() const { return m_pool; }
    // Reference count of the buffer, 0 when the string has none.
    uint32_t GetReferenceCount() const { return HasBuffer() ? GetBuffer()->referenceCount : 0; }
    bool HasBuffer() const { return m_pooled != 0 && m_characters != nullptr; }

private:
    void ConstructFromText(const CharT* text, bool copy);
    void ConstructCopy(const crStringTemplate& other);
    void ConstructRange(const CharT* first, const CharT* last);
    void TakeFrom(const crStringTemplate& other);
    void AppendChars(const CharT* text, uint32_t count);
    void Reallocate(uint32_t newCapacity);
    void ReservePrivate(uint32_t count);
    crStringBuffer* GetBuffer() const { return crStringBuffer::FromCharacters(m_characters); }
    void DropBuffer();

    CharT* m_characters;
    uint16_t m_length;
    uint16_t m_reserved;
    uint32_t m_pooled;
    int32_t m_pool;
};

extern template class crStringTemplate<char, crStringAllocator, std::char_traits<char>>;
typedef crStringTemplate<char, crStringAllocator, std::char_traits<char>> crString;
