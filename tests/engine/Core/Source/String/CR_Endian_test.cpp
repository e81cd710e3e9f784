/*
 * Tests the byte-order helpers and the CRC-32 name keys, mostly by properties that hold for any
 * input. Swapping twice must restore the data, pointers must survive the trip through offsets, and
 * different spellings of a path must give one key. The last test compares the fast CRC with a
 * plain table loop over many lengths.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "String/CR_Endian.h"
#include "String/CR_NameKey.h"

TEST(crEndianTest, SwapArrayReversesEachElement)
{
    // Odd sizes such as 3, 5 and 12 are included because they match no integer type.
    for (size_t size : {1u, 2u, 3u, 4u, 5u, 8u, 12u, 16u})
    {
        const size_t count = 3;
        std::vector<unsigned char> data(size * count);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<unsigned char>(i);
        crEndian_SwapArray(size, data.data(), count);
        // With size 4, element 1 starts as 4 5 6 7 and must become 7 6 5 4; elements keep their
        // places.
        for (size_t e = 0; e < count; ++e)
            for (size_t b = 0; b < size; ++b)
                EXPECT_EQ(e * size + (size - 1 - b), data[e * size + b]) << "size " << size;
        crEndian_SwapArray(size, data.data(), count);
        for (size_t i = 0; i < data.size(); ++i)
            EXPECT_EQ(i, data[i]) << "swapping twice restores, size " << size;
    }
    // Unaligned data.
    unsigned char raw[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    crEndian_SwapArray(8, raw + 1, 1);
    const unsigned char expected[9] = {0, 8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_EQ(0, std::memcmp(expected, raw, 9));

    uint32_t v = 0x11223344;
    crEndian_Swap4(&v);
    EXPECT_EQ(0x44332211u, v);
    EXPECT_EQ(0x2211u, crEndian_Swap16(0x1122));
    EXPECT_EQ(0x8877665544332211ull, crEndian_Swap64(0x1122334455667788ull));
}

// A slot keeps its pointer size but holds a 32-bit offset from base after conversion. Null becomes
// -1, because 0 is the valid offset of base itself.
TEST(crEndianTest, PointerSlotsRoundTrip)
{
    char base[256] = {};
    struct
    {
        void* a;
        void* b;
    } record{base + 100, nullptr};
    crEndian_PointerToOffset(&record.a, base, false);
    crEndian_PointerToOffset(&record.b, base, false);
    EXPECT_EQ(100, crEndian_ReadSlotOffset(&record.a));
    EXPECT_EQ(-1, crEndian_ReadSlotOffset(&record.b));
    // This call takes no swap flag: offsets must be in native byte order before they become
    // pointers again.
    crEndian_OffsetToPointer(&record.a, base);
    crEndian_OffsetToPointer(&record.b, base);
    EXPECT_EQ(base + 100, record.a);
    EXPECT_EQ(nullptr, record.b);

    record.a = base + 1;
    record.b = nullptr;
    crEndian_PointerToOffset(&record.a, base, true);
    crEndian_PointerToOffset(&record.b, base, true);
    EXPECT_EQ(0x01000000, crEndian_ReadSlotOffset(&record.a));
    EXPECT_EQ(-1, crEndian_ReadSlotOffset(&record.b));
}

TEST(crNameKeyTest, Crc32AndNameKeys)
{
    EXPECT_EQ(0x352441C2u, crCrc32_Compute("abc", 3));
    EXPECT_EQ(0xCBF43926u, crCrc32_Compute("123456789", 9));
    EXPECT_EQ(0u, crCrc32_Compute("", 0));
    // Update works on the raw state, so data can be fed in pieces: start with all ones and invert
    // once after the last piece.
    EXPECT_EQ(~crCrc32_Update(crCrc32_Update(0xFFFFFFFFu, "abc", 3), "def", 3), crCrc32_Compute("abcdef", 6));

    const uint32_t key = crCrc32_Compute("textures/sky/clouds.dds", 23);
    const char* const same[] = {"textures/sky/clouds.dds", "Textures/Sky/Clouds.DDS", "textures\\sky\\clouds.dds",
                                "TEXTURES//sky\\\\/clouds.dds"};
    // Case, backslashes and runs of separators are folded before hashing, so each spelling must
    // match the plain CRC of the first.
    for (const char* path : same)
        EXPECT_EQ(key, crNameKey_FromPath(path)) << path;
    EXPECT_NE(key, crNameKey_FromPath("textures/sky/clouds.dd"));
    EXPECT_EQ(0x352441C2u, crNameKey_FromPath("ABC"));
    // The limit counts characters of the input before runs collapse: four of them are "a//b",
    // hashed as "a/b".
    EXPECT_EQ(crNameKey_FromPath("a/b"), crNameKey_FromPathN("a//b/c", 4));
    EXPECT_EQ(0u, crNameKey_FromPath(nullptr));
    // Bytes above 127 are taken as they are.
    EXPECT_EQ(crCrc32_Compute("\xc9t\xc9", 3), crNameKey_FromPath("\xc9t\xc9"));

    uint32_t length = 0;
    EXPECT_EQ(0x352441C2u, crCrc32_ComputeMapped("AbC", crNameKey_FoldMap, &length));
    EXPECT_EQ(3u, length);
}

TEST(crNameKeyTest, FastCrcAgreesWithTheBytewiseDefinition)
{
    // One byte per step: the low byte of the state, XORed with the mapped character, picks the
    // table entry. The final inversion is included, so raw results from UpdateMapped are inverted
    // before comparing.
    auto reference = [](const unsigned char* p, size_t n, const unsigned char* map) {
        uint32_t state = 0xFFFFFFFFu;
        for (size_t i = 0; i < n; ++i)
            state = crCrc32_Table[(state ^ (map ? map[p[i]] : p[i])) & 0xFFu] ^ (state >> 8);
        return ~state;
    };
    unsigned char data[80];
    // A fixed seed gives the same bytes on every run, so a failing length can be reproduced.
    uint32_t seed = 12345;
    for (unsigned char& c : data)
    {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<unsigned char>((seed >> 16) | 1u); // no zero bytes
    }
    // Covers lengths 0 to 79, and so every remainder a loop working on larger blocks could leave.
    for (size_t n = 0; n < sizeof(data); ++n)
    {
        EXPECT_EQ(reference(data, n, nullptr), crCrc32_Compute(data, n)) << n;
        EXPECT_EQ(reference(data, n, crNameKey_FoldMap), ~crCrc32_UpdateMapped(0xFFFFFFFFu, data, n, crNameKey_FoldMap))
            << n;
        // Unaligned starts.
        EXPECT_EQ(reference(data + 1, n / 2, nullptr), crCrc32_Compute(data + 1, n / 2)) << n;
    }
}
