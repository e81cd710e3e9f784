// Self-relative 32-bit pointers: the pointer form of records inside loaded data
// images (in-place data and memory hunks). The stored word is the distance in
// bytes from the word to its target; 0 is null.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

template <typename T>
class crRelPtr
{
public:
    crRelPtr() = default;

    T* Get() const
    {
        if (m_offset == 0)
            return nullptr;
        return reinterpret_cast<T*>(const_cast<char*>(reinterpret_cast<const char*>(this)) + m_offset);
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    T& operator[](ptrdiff_t i) const { return Get()[i]; }
    explicit operator bool() const { return m_offset != 0; }
    bool IsNull() const { return m_offset == 0; }

    // Points the word at target; false (word unchanged) when the distance does
    // not fit in 32 bits or target is the word itself.
    bool Set(const T* target)
    {
        if (target == nullptr)
        {
            m_offset = 0;
            return true;
        }
        const ptrdiff_t d = reinterpret_cast<const char*>(target) - reinterpret_cast<const char*>(this);
        if (d == 0 || d < INT32_MIN || d > INT32_MAX)
            return false;
        m_offset = int32_t(d);
        return true;
    }

    int32_t GetRaw() const { return m_offset; }
    void SetRaw(int32_t value) { m_offset = value; }

private:
    int32_t m_offset = 0;
};

static_assert(sizeof(crRelPtr<int>) == 4, "a relative pointer is one 32-bit word");

// Turns the word at image offset slotOffset, which holds its target's image
// offset, into a self-relative offset. False (nothing written) when the word or
// its target lies outside the image's first limit bytes; a target may be the
// end itself (limit). The caller checks slotOffset % 4 where it matters.
inline bool crRelPtr_ResolveWord(uint8_t* image, uint32_t slotOffset, uint32_t limit)
{
    if (slotOffset > limit || limit - slotOffset < 4)
        return false;
    uint32_t target;
    std::memcpy(&target, image + slotOffset, 4);
    if (target > limit || target == slotOffset)
        return false;
    const int32_t relative = int32_t(int64_t(target) - int64_t(slotOffset));
    std::memcpy(image + slotOffset, &relative, 4);
    return true;
}

// Undoes crRelPtr_ResolveWord (used to put an image back when a later word fails).
inline void crRelPtr_UnresolveWord(uint8_t* image, uint32_t slotOffset)
{
    int32_t relative;
    std::memcpy(&relative, image + slotOffset, 4);
    const uint32_t target = uint32_t(int64_t(slotOffset) + relative);
    std::memcpy(image + slotOffset, &target, 4);
}
