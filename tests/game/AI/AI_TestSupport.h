#pragma once
// Placement elements built from XML text for the AI tests.

#include <gtest/gtest.h>

#include <string>

#include "UTL_XmlElement.h"

// A parsed document; Element() is its root element (the placement element).
class aiTestXml
{
public:
    explicit aiTestXml(const std::string& text)
        : m_document(utlXmlElement::CreateFromBuffer(text.data(), text.size()))
    {
    }
    ~aiTestXml()
    {
        if (m_document != nullptr)
        {
            m_document->Destroy();
            delete m_document;
        }
    }
    aiTestXml(const aiTestXml&) = delete;
    aiTestXml& operator=(const aiTestXml&) = delete;

    const utlXmlElement* Element() const
    {
        EXPECT_NE(m_document, nullptr);
        return m_document != nullptr ? m_document->GetFirstChild() : nullptr;
    }

private:
    utlXmlElement* m_document;
};

// "<tag>children</tag>"
inline std::string aiTestElement(const char* tag, const std::string& children)
{
    return std::string("<") + tag + ">" + children + "</" + tag + ">";
}

// "<name>text</name>"
inline std::string aiTestChild(const char* name, const std::string& text)
{
    return std::string("<") + name + ">" + text + "</" + name + ">";
}

#include <cstdint>
#include <cstring>
#include <vector>

#include "Memory/MEM_PoolTable.h"
#include "SF_Hunk.h"

// The record's image in a hunk written for the given byte order (0: this machine's, 1: reversed).
template <class T>
std::vector<uint8_t> aiTestHunkImage(const T& record, uint32_t mode)
{
    sfHunk hunk;
    hunk.SetByteOrderMode(mode);
    const void* key = hunk.RegisterBlock(&record, uint32_t(sizeof(T)));
    record.DeclareHunkLayout({&hunk, key});
    uint32_t size = 0;
    uint8_t* bytes = hunk.SaveToMemory(&size, 1);
    EXPECT_NE(bytes, nullptr);
    EXPECT_TRUE(hunk.CheckEndianSwaps());
    std::vector<uint8_t> image;
    if (bytes != nullptr && size >= sfHunk_HeaderSize + sizeof(T))
        image.assign(bytes + sfHunk_HeaderSize, bytes + sfHunk_HeaderSize + sizeof(T));
    mem_Free(bytes);
    return image;
}

// Fills every listed 4-byte word of the record with a distinct value whose bytes all differ,
// writes it for the other byte order and reads it back there: each listed word must read back
// as written, and every other byte must be written as it is.
template <class T>
void aiTestHunkRoundTrip(T& record, const std::vector<const void*>& words)
{
    const uint8_t* base = reinterpret_cast<const uint8_t*>(&record);
    std::vector<bool> listed(sizeof(T), false);
    uint32_t next = 0;
    for (const void* word : words)
    {
        const size_t offset = size_t(static_cast<const uint8_t*>(word) - base);
        ASSERT_LE(offset + 4, sizeof(T));
        const uint32_t value = 0x10203040u + next++;
        std::memcpy(const_cast<void*>(word), &value, 4);
        for (size_t i = 0; i < 4; ++i)
            listed[offset + i] = true;
    }
    const std::vector<uint8_t> same = aiTestHunkImage(record, 0);
    const std::vector<uint8_t> other = aiTestHunkImage(record, 1);
    ASSERT_EQ(same.size(), sizeof(T));
    ASSERT_EQ(other.size(), sizeof(T));
    EXPECT_EQ(std::memcmp(same.data(), base, sizeof(T)), 0);
    for (const void* word : words)
    {
        const size_t offset = size_t(static_cast<const uint8_t*>(word) - base);
        uint32_t written = 0;
        uint32_t original = 0;
        std::memcpy(&written, other.data() + offset, 4);
        std::memcpy(&original, base + offset, 4);
        EXPECT_EQ(__builtin_bswap32(written), original) << "word at offset " << offset;
    }
    for (size_t i = 0; i < sizeof(T); ++i)
    {
        if (!listed[i])
        {
            EXPECT_EQ(other[i], base[i]) << "byte " << i << " changed without being declared";
        }
    }
}

// The three words of a vector, the four of a quaternion.
template <class V>
void aiTestAddWords(std::vector<const void*>& words, const V& value)
{
    const float* components = reinterpret_cast<const float*>(&value);
    for (size_t i = 0; i < sizeof(V) / 4; ++i)
        words.push_back(components + i);
}
