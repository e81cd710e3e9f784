#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>

#include "String/CR_NameKey.h"

namespace
{
// The key one character at a time, as the definition reads: fold, collapse runs
// of separators, XOR the seed into the first character, CRC-32.
uint32_t ReferenceKey(const std::string& path, size_t length, uint32_t seed)
{
    uint32_t state = 0xFFFFFFFFu;
    bool first = true;
    bool lastWasSeparator = false;
    for (size_t i = 0; i < path.size() && i < length; ++i)
    {
        unsigned char c = static_cast<unsigned char>(path[i]);
        if (c == 0)
            break;
        if (c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c - 'A' + 'a');
        if (c == '\\')
            c = '/';
        if (c == '/')
        {
            if (lastWasSeparator)
                continue;
            lastWasSeparator = true;
        }
        else
            lastWasSeparator = false;
        if (first)
            c = static_cast<unsigned char>(c ^ (seed & 0xFFu));
        first = false;
        state ^= c;
        for (int k = 0; k < 8; ++k)
            state = (state & 1u) ? (0xEDB88320u ^ (state >> 1)) : (state >> 1);
    }
    return ~state;
}
} // namespace

TEST(NameKey, KnownValuesAndFolding)
{
    EXPECT_EQ(crNameKey_FromPath("abc"), 0x352441C2u);
    EXPECT_EQ(crNameKey_FromPath(""), 0u);
    EXPECT_EQ(crNameKey_FromPath(nullptr), 0u);
    EXPECT_EQ(crNameKey_FromPathSeeded("", 100, 0x35), 0u); // nothing hashed: no seed either
    EXPECT_EQ(crNameKey_FromPath("Textures\\\\Sky.DDS"), crNameKey_FromPath("textures/sky.dds"));
    EXPECT_EQ(crNameKey_FromPath("a//b///c\\/d"), crNameKey_FromPath("a/b/c/d"));
    EXPECT_EQ(crNameKey_FromPathSeeded("abc", 100, 0x1235), crCrc32_Compute("Tbc", 3));
    EXPECT_EQ(crNameKey_FromPathN("textures/sky.dds-and-more", 16), crNameKey_FromPath("textures/sky.dds"));
}

// Names of every length around the word size, with letters of both cases,
// separators alone and in runs across word boundaries, bytes above 127 and the
// characters just outside A-Z, under several seeds and length limits.
TEST(NameKey, MatchesTheDefinitionOnRandomNames)
{
    std::mt19937 random(12);
    static const char alphabet[] = "aZAz@[`{/\\\\09._-\x80\xC1\xDA\xFF";
    for (int round = 0; round < 20000; ++round)
    {
        std::string name;
        const size_t length = random() % 40;
        for (size_t i = 0; i < length; ++i)
            name.push_back(alphabet[random() % (sizeof(alphabet) - 1)]);
        const uint32_t seed = round % 3 == 0 ? 0u : static_cast<uint32_t>(random());
        const size_t limit = round % 5 == 0 ? random() % 45 : static_cast<size_t>(-1);
        ASSERT_EQ(crNameKey_FromPathSeeded(name.c_str(), limit, seed), ReferenceKey(name, limit, seed))
            << "name '" << name << "' seed " << seed << " limit " << limit;
    }
}

// The key reads names a word at a time: names that end on the last bytes of a page, before
// one that may not be read, are hashed without touching it, whatever their alignment.
TEST(NameKey, NamesThatEndAtAPageEdgeBeforeAnUnreadablePage)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    void* memory = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    char* base = static_cast<char*>(memory);
    ASSERT_EQ(mprotect(base + page, page, PROT_NONE), 0);
    const std::string name = "Textures//Level07\\File00042.DDS";
    for (size_t length = 0; length <= name.size(); ++length)
    {
        // The terminator is the page's last byte.
        char* at = base + page - length - 1;
        std::memcpy(at, name.data(), length);
        at[length] = '\0';
        const std::string expected(name, 0, length);
        EXPECT_EQ(crNameKey_FromPath(at), length == 0 ? 0u : ReferenceKey(expected, size_t(-1), 0)) << length;
        EXPECT_EQ(crNameKey_FromPathSeeded(at, length / 2, 7), length / 2 == 0 ? 0u : ReferenceKey(expected, length / 2, 7))
            << length;
    }
    munmap(memory, 2 * page);
}
