// Helpers shared by the skeleton and animation images: the stored string record, reading
// 32-bit words of a raw image, the check that the regions an image's fix-up rewrites or reads
// as text do not overlap, and the writer that lays out new images.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "InPlaceData/CR_RelPtr.h"

constexpr uint32_t rgImage_None = 0xFFFFFFFFu;

// A stored string: a type word (not used in an image), the text and a flags word whose bits
// 13-25 hold length + 1.
struct rgStoredString
{
    uint32_t m_type;
    crRelPtr<const char> m_text;
    uint32_t m_flags;

    const char* Text() const { return m_text.Get(); }
    // The length held by the flags word (0 for none).
    uint32_t Length() const
    {
        const uint32_t stored = (m_flags >> 13) & 0x1FFFu;
        return stored == 0 ? 0 : stored - 1;
    }
    // Exact, byte-wise comparison; no text equals the empty text.
    bool Equals(const char* text) const
    {
        const char* mine = Text();
        return std::strcmp(mine != nullptr ? mine : "", text != nullptr ? text : "") == 0;
    }
};
static_assert(sizeof(rgStoredString) == 12, "a stored string is 12 bytes");

constexpr uint32_t rgStoredString_MaxLength = 0x1FFEu;
inline uint32_t rgStoredString_Flags(uint32_t length)
{
    return (length + 1) << 13;
}

inline uint32_t rgImage_Word(const uint8_t* image, uint32_t offset)
{
    uint32_t v;
    std::memcpy(&v, image + offset, 4);
    return v;
}

// True when [offset, offset + size) lies inside an image of imageSize bytes.
inline bool rgImage_Inside(uint64_t offset, uint64_t size, uint64_t imageSize)
{
    return offset <= imageSize && size <= imageSize - offset;
}

// The byte ranges of an image that a fix-up rewrites or reads as text: they must be disjoint,
// or resolving one word would change another record, or a text's terminator.
class rgImageRegions
{
public:
    void Add(uint32_t offset, uint32_t size)
    {
        if (size != 0)
            m_regions.push_back({offset, uint64_t(offset) + size});
    }
    bool Disjoint();

private:
    struct Region
    {
        uint64_t m_begin, m_end;
    };
    std::vector<Region> m_regions;
};

// Checks a stored string at stringOffset (inside the image): a text offset of none, or a
// zero-terminated text inside the image whose length the flags word gives; adds the text's
// region. False when it is malformed.
bool rgImage_CheckString(const uint8_t* image, uint32_t imageSize, uint32_t stringOffset, rgImageRegions* regions);
// Resolves the text word of a checked stored string.
void rgImage_ResolveString(uint8_t* image, uint32_t imageSize, uint32_t stringOffset);
// Resolves one offset word (none becomes null); the word was checked before.
void rgImage_ResolveWord(uint8_t* image, uint32_t imageSize, uint32_t wordOffset);

// A copy of an image in a new 16-byte aligned block of the current pool (null for none).
uint8_t* rgImage_NewBlock(const std::vector<uint8_t>& image);
void rgImage_FreeBlock(void* block);
// An image copied into a new block and fixed up there (fixUp: a loader's FixUp); the block is
// freed again when the fix-up refuses it.
template <typename T>
T* rgImage_FixUpCopy(const std::vector<uint8_t>& image, T* (*fixUp)(void*, size_t))
{
    uint8_t* block = rgImage_NewBlock(image);
    if (block == nullptr)
        return nullptr;
    T* result = fixUp(block, image.size());
    if (result == nullptr)
        rgImage_FreeBlock(block);
    return result;
}

// Lays out a new image: blocks are appended at an alignment and the words that hold offsets are
// written as image offsets (none as 0xFFFFFFFF).
class rgImageWriter
{
public:
    uint32_t Append(const void* data, size_t size, uint32_t alignment);
    uint32_t Reserve(size_t size, uint32_t alignment);
    uint32_t AppendText(const std::string& text);
    void PutWord(uint32_t offset, uint32_t value) { std::memcpy(m_bytes.data() + offset, &value, 4); }
    // Writes a stored string at offset whose text lies at textOffset (none for no text).
    void PutString(uint32_t offset, uint32_t textOffset, uint32_t length);
    uint32_t Size() const { return uint32_t(m_bytes.size()); }
    uint8_t* Data() { return m_bytes.data(); }
    std::vector<uint8_t>& Bytes() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};
