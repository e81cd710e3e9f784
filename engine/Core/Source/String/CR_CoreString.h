// CoreString: a text pointer and one flags word (capacity, length, ownership).
//
// The subclasses decide where the text lives:
//   CoreString_Static     shared text that lives for the whole run
//   CoreString_Temporary  a caller's text borrowed for one call
//   CoreString_Fixed<N>   an inline buffer of N bytes (32 or 64)
//   CoreString_Dynamic    a buffer from the memory pools that grows on demand
// Only the target's flags decide what an assignment may do; every misuse
// (changing an unowned string, overflowing a fixed buffer, ...) is fatal and
// leaves the string unchanged.
#pragma once

#include <cstdint>

class CoreString
{
public:
    // Flags word.
    static constexpr uint32_t kCapacityMask = 0x1FFFu;     // bits 0-12
    static constexpr uint32_t kLengthShift = 13;           // bits 13-25: length + 1
    static constexpr uint32_t kLengthMask = 0x1FFFu << 13;
    static constexpr uint32_t kGrowable = 1u << 26;
    static constexpr uint32_t kOwned = 1u << 27;
    static constexpr uint32_t kStatic = 1u << 28;
    // Longest text: length + 1 must fit in 13 bits.
    static constexpr uint32_t kMaxLength = 8190;

    // The given text with the given flags; length + 1 is set from the text.
    CoreString(const char* text, uint32_t flags);
    virtual ~CoreString();

    CoreString(const CoreString&) = delete;
    CoreString& operator=(const CoreString& source)
    {
        Assign(source, -1);
        return *this;
    }
    CoreString& operator=(const char* text)
    {
        AssignCString(text, -1);
        return *this;
    }

    const char* GetText() const { return m_text; }
    const char* c_str() const { return m_text; }
    uint32_t GetFlags() const { return m_flags; }
    uint32_t GetCapacity() const { return m_flags & kCapacityMask; }
    // length + 1 as stored (0 for a null text).
    uint32_t GetLengthPlusOne() const { return (m_flags & kLengthMask) >> kLengthShift; }
    uint32_t GetLength() const
    {
        const uint32_t n = GetLengthPlusOne();
        return n ? n - 1 : 0;
    }
    bool IsGrowable() const { return (m_flags & kGrowable) != 0; }
    bool IsOwned() const { return (m_flags & kOwned) != 0; }
    bool IsStatic() const { return (m_flags & kStatic) != 0; }

    // --- assignment ---
    // count: the most characters to copy, -1 for all.
    void Assign(const CoreString& source, int32_t count = -1);
    void AssignCString(const char* text, int32_t count = -1);
    void AssignRange(const char* begin, const char* end);

    // --- searching ---
    // start: null for the beginning; a start outside the text is fatal.
    const char* Find(const char* pattern, const char* start = nullptr) const;
    const char* Find(const CoreString& pattern, const char* start = nullptr) const;
    const char* FindChar(char c, const char* start = nullptr) const;
    // The last position holding c, the terminator for c = 0; null when absent.
    const char* FindLastChar(char c) const;
    const char* FindLast(const char* pattern) const;
    const char* FindLast(const CoreString& pattern) const;
    uint32_t GetHash() const;

    // --- changing the text ---
    int32_t Replace(char from, char to, int32_t count = -1);
    void ToLower();
    void ToUpper();
    void Append(const char* text);
    void Append(const CoreString& text);
    void Append(char c);
    int32_t ReplaceAll(const char* pattern, const char* replacement, int32_t maximum = -1);
    int32_t ReplaceAll(const CoreString& pattern, const CoreString& replacement, int32_t maximum = -1);

    // --- data images ---
    // Turns the text pointer into an offset from base (-1 for null), stored in
    // the first four bytes of the text slot; with swap, the offset's bytes are
    // reversed and the flags word is rewritten in big-endian bit order.
    void ToOffset(const void* base, bool swap);
    // Turns a stored offset back into a text pointer (-1 gives null).
    void FromOffset(const void* base);

protected:
    void SetLengthPlusOne(uint32_t n) { m_flags = (m_flags & ~kLengthMask) | ((n & kCapacityMask) << kLengthShift); }
    void SetCapacity(uint32_t n) { m_flags = (m_flags & ~kCapacityMask) | (n & kCapacityMask); }
    static uint32_t MeasureText(const char* text);

    char* m_text;
    uint32_t m_flags;
};

bool operator==(const CoreString& a, const CoreString& b);
bool operator!=(const CoreString& a, const CoreString& b);
bool operator<(const CoreString& a, const CoreString& b);
bool operator<=(const CoreString& a, const CoreString& b);
bool operator>(const CoreString& a, const CoreString& b);
bool operator>=(const CoreString& a, const CoreString& b);
bool operator==(const CoreString& a, const char* b);
bool operator!=(const CoreString& a, const char* b);
bool operator<(const CoreString& a, const char* b);
bool operator<=(const CoreString& a, const char* b);
bool operator>(const CoreString& a, const char* b);
bool operator>=(const CoreString& a, const char* b);

// Shared text that lives for the whole run; assigning it to a dynamic string
// shares it without a copy.
class CoreString_Static : public CoreString
{
public:
    explicit CoreString_Static(const char* text);
    using CoreString::operator=;
};

// A caller's text borrowed for the duration of a call.
class CoreString_Temporary : public CoreString
{
public:
    explicit CoreString_Temporary(const char* text);
};

// A string in an inline buffer of N bytes (N - 1 characters).
template <uint32_t N>
class CoreString_Fixed : public CoreString
{
    static_assert(N >= 1 && N <= CoreString::kCapacityMask, "capacity must fit in 13 bits");

public:
    CoreString_Fixed() : CoreString(InitBuffer(m_buffer), N | kOwned) {}
    CoreString_Fixed(const CoreString_Fixed& other) : CoreString_Fixed() { Assign(other, -1); }
    CoreString_Fixed& operator=(const CoreString_Fixed& other)
    {
        Assign(other, -1);
        return *this;
    }
    using CoreString::operator=;

private:
    static char* InitBuffer(char* buffer)
    {
        buffer[0] = 0;
        return buffer;
    }
    char m_buffer[N];
};

// A string whose buffer comes from the calling thread's current pool and grows
// to the exact size needed.
class CoreString_Dynamic : public CoreString
{
public:
    CoreString_Dynamic();
    CoreString_Dynamic(const CoreString_Dynamic& other) : CoreString_Dynamic() { Assign(other, -1); }
    CoreString_Dynamic& operator=(const CoreString_Dynamic& other)
    {
        Assign(other, -1);
        return *this;
    }
    using CoreString::operator=;
};

// printf-style output into a caller buffer of 8191 bytes (at most 8190
// characters, always terminated). Answers crCStr_FormatV's result.
int CoreString_Format(char* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));
constexpr uint32_t CoreString_FormatBufferSize = 8191;

// Fields of up to 64 bits written one after another, most significant bit
// first; used to store a bit-field word in big-endian bit order.
struct crBitPackedIntegerList
{
    struct Entry
    {
        uint64_t value;
        uint32_t bitCount;
    };
    static constexpr uint32_t kMaxEntries = 64;

    void Clear() { count = 0; }
    void Add(uint64_t value, uint32_t bitCount);

    Entry entries[kMaxEntries];
    uint32_t count = 0;
};

// mode 2 (little to big) is the only mode: writes the entries' bits, each
// entry from its most significant bit down, filling each byte from bit 7 to
// bit 0.
void crBitPackedIntegerSwapEndian(const crBitPackedIntegerList& list, void* output, int mode);
