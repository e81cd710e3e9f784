// Self-relative 32-bit pointers: the pointer form of records inside loaded data
// images (in-place data and memory hunks). The stored word is the distance in
// bytes from the word to its target; 0 is null, and a word that points at
// itself (distance 0) is stored as crRelPtr_Self, the one distance no word uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The stored form of a pointer to its own word: -2^31, a distance that cannot reach any
// target (images are far smaller than 2 GiB), so it is free to stand for 0.
constexpr int32_t crRelPtr_Self = INT32_MIN;

// The stored form of a distance in bytes; false when no 32-bit word holds it.
inline bool crRelPtr_Encode(int64_t distance, int32_t* stored)
{
    if (distance <= int64_t(INT32_MIN) || distance > int64_t(INT32_MAX))
        return false;
    *stored = distance == 0 ? crRelPtr_Self : int32_t(distance);
    return true;
}

template <typename T>
class crRelPtr
{
public:
    crRelPtr() = default;

    T* Get() const
    {
        if (m_offset == 0)
            return nullptr;
        char* self = const_cast<char*>(reinterpret_cast<const char*>(this));
        return reinterpret_cast<T*>(m_offset == crRelPtr_Self ? self : self + m_offset);
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    T& operator[](ptrdiff_t i) const { return Get()[i]; }
    explicit operator bool() const { return m_offset != 0; }
    bool IsNull() const { return m_offset == 0; }

    // Points the word at target (the word itself included); false (word unchanged)
    // when the distance does not fit in 32 bits.
    bool Set(const T* target)
    {
        if (target == nullptr)
        {
            m_offset = 0;
            return true;
        }
        const ptrdiff_t d = reinterpret_cast<const char*>(target) - reinterpret_cast<const char*>(this);
        return crRelPtr_Encode(int64_t(d), &m_offset);
    }

    int32_t GetRaw() const { return m_offset; }
    void SetRaw(int32_t value) { m_offset = value; }

private:
    int32_t m_offset = 0;
};

static_assert(sizeof(crRelPtr<int>) == 4, "a relative pointer is one 32-bit word");

// Turns the word at image offset slotOffset, which holds its target's image
// offset, into a self-relative offset. False (nothing written) when the word
// lies outside the image's first limit bytes, or its target beyond targetLimit
// (a target may be targetLimit itself) or out of a 32-bit distance. The caller
// checks slotOffset % 4 where it matters.
inline bool crRelPtr_ResolveWord(uint8_t* image, uint32_t slotOffset, uint32_t limit, uint32_t targetLimit)
{
    if (slotOffset > limit || limit - slotOffset < 4)
        return false;
    uint32_t target;
    std::memcpy(&target, image + slotOffset, 4);
    int32_t relative;
    if (target > targetLimit || !crRelPtr_Encode(int64_t(target) - int64_t(slotOffset), &relative))
        return false;
    std::memcpy(image + slotOffset, &relative, 4);
    return true;
}

// The same with targets inside the image (or at its end).
inline bool crRelPtr_ResolveWord(uint8_t* image, uint32_t slotOffset, uint32_t limit)
{
    return crRelPtr_ResolveWord(image, slotOffset, limit, limit);
}

// Undoes crRelPtr_ResolveWord (used to put an image back when a later word fails).
inline void crRelPtr_UnresolveWord(uint8_t* image, uint32_t slotOffset)
{
    int32_t relative;
    std::memcpy(&relative, image + slotOffset, 4);
    const uint32_t target = relative == crRelPtr_Self ? slotOffset : uint32_t(int64_t(slotOffset) + relative);
    std::memcpy(image + slotOffset, &target, 4);
}
