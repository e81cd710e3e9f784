/*
 * Holds the low-level steps between a flat byte image and a usable block in memory. On the way in,
 * stored strings are checked and their byte ranges collected, the ranges are tested for overlap,
 * and only then are offset words resolved in place. On the way out, the writer grows one byte
 * vector and hands back offsets instead of pointers, because growth can move the storage.
 */
#include "Character/RG_Image.h"

#include <algorithm>

#include "Memory/MEM_PoolTable.h"

uint8_t* rgImage_NewBlock(const std::vector<uint8_t>& image)
{
    if (image.empty())
        return nullptr;
    uint8_t* block = static_cast<uint8_t*>(mem_AllocateAligned(image.size(), 16));
    if (block != nullptr)
        std::memcpy(block, image.data(), image.size());
    return block;
}

void rgImage_FreeBlock(void* block)
{
    mem_Free(block);
}

bool rgImageRegions::Disjoint()
{
    std::sort(m_regions.begin(), m_regions.end(),
              [](const Region& a, const Region& b) { return a.m_begin < b.m_begin; });
    // Once sorted by start, comparing neighbours is enough. Ends are exclusive, so ranges that
    // merely touch, such as 0-24 and 24-40, pass.
    for (size_t i = 1; i < m_regions.size(); ++i)
    {
        if (m_regions[i].m_begin < m_regions[i - 1].m_end)
            return false;
    }
    return true;
}

bool rgImage_CheckString(const uint8_t* image, uint32_t imageSize, uint32_t stringOffset, rgImageRegions* regions)
{
    if (!rgImage_Inside(stringOffset, 12, imageSize))
        return false;
    const uint32_t text = rgImage_Word(image, stringOffset + 4);
    const uint32_t flags = rgImage_Word(image, stringOffset + 8);
    const uint32_t stored = (flags >> 13) & 0x1FFFu;
    if (text == rgImage_None)
        return stored <= 1;
    if (text >= imageSize)
        return false;
    const void* end = std::memchr(image + text, 0, imageSize - text);
    if (end == nullptr)
        return false;
    const uint32_t length = uint32_t(static_cast<const uint8_t*>(end) - (image + text));
    // The stored value counts the terminator: the text abc needs 4, so its flags word holds 4 <<
    // 13 = 32768.
    if (stored != length + 1)
        return false;
    regions->Add(text, length + 1);
    return true;
}

void rgImage_ResolveWord(uint8_t* image, uint32_t imageSize, uint32_t wordOffset)
{
    if (rgImage_Word(image, wordOffset) == rgImage_None)
    {
        const uint32_t zero = 0;
        std::memcpy(image + wordOffset, &zero, 4);
        return;
    }
    crRelPtr_ResolveWord(image, wordOffset, imageSize);
}

void rgImage_ResolveString(uint8_t* image, uint32_t imageSize, uint32_t stringOffset)
{
    rgImage_ResolveWord(image, imageSize, stringOffset + 4);
}

uint32_t rgImageWriter::Reserve(size_t size, uint32_t alignment)
{
    size_t start = m_bytes.size();
    // Rounds up to a multiple of alignment, which must not be zero: 20 bytes at alignment 16 give
    // (20 + 15) / 16 * 16 = 32.
    start = (start + alignment - 1) / alignment * alignment;
    m_bytes.resize(start + size, 0);
    return uint32_t(start);
}

uint32_t rgImageWriter::Append(const void* data, size_t size, uint32_t alignment)
{
    const uint32_t at = Reserve(size, alignment);
    if (size != 0)
        std::memcpy(m_bytes.data() + at, data, size);
    return at;
}

uint32_t rgImageWriter::AppendText(const std::string& text)
{
    return Append(text.c_str(), text.size() + 1, 1);
}

void rgImageWriter::PutString(uint32_t offset, uint32_t textOffset, uint32_t length)
{
    PutWord(offset, 0);
    PutWord(offset + 4, textOffset);
    PutWord(offset + 8, textOffset == rgImage_None ? 0 : rgStoredString_Flags(length));
}
