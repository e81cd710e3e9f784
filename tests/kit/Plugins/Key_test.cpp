// Keys: bytes, the hexadecimal text form both ways (only lower-case digits are read), random
// keys from the system source, resizing, copies and comparison.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "PluginTestSupport.h"
#include "kit/Plugins/Key.h"

namespace
{
using Ostrel::Key;
using Ostrel::String;
using pluginTest::Bytes;

Bytes BytesOfKey(const Key& key)
{
    return key.GetLength() > 0 ? Bytes(key.GetContent(), key.GetContent() + key.GetLength()) : Bytes();
}

TEST(KitKey, TheHexadecimalTextFormBothWays)
{
    struct Case
    {
        const char* text;
        Bytes bytes;
    };
    const Case cases[] = {
        {"0aff", {0x0a, 0xff}},
        {"", {}},
        {"00", {0x00}},
        {"0123456789abcdef", {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}},
        {"0af", {0x0a}},
        // Anything but '0'-'9' and 'a'-'f' gives an empty key, never garbage bytes.
        {"0AFF", {}},
        {"0g", {}},
        {" 0a", {}},
        {"0a-", {}},
        {"0a\xff" "0", {}},
        {"0x0a", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const Key key{String(c.text)};
        EXPECT_EQ(BytesOfKey(key), c.bytes);
        const std::string text = key.ToString().CStr();
        EXPECT_EQ(text, pluginTest::Hex(c.bytes));
        EXPECT_EQ(Key(key.ToString()), key);
    }
    EXPECT_EQ(Key().GetContent(), nullptr);
    EXPECT_STREQ(Key().ToString().CStr(), "");
}

TEST(KitKey, RandomKeysFromTheSystemSource)
{
    std::set<Bytes> seen;
    for (int i = 0; i < 16; ++i)
    {
        const Key key(uint32_t(16));
        ASSERT_EQ(key.GetLength(), 16u);
        seen.insert(BytesOfKey(key));
    }
    EXPECT_EQ(seen.size(), 16u) << "16 random 16-byte keys are all different";
    EXPECT_EQ(Key(uint32_t(0)).GetLength(), 0u);
    EXPECT_EQ(Key(uint32_t(300)).GetLength(), 300u);
}

TEST(KitKey, ResizeCopiesAndComparison)
{
    const uint8_t bytes[] = {1, 2, 3};
    Key key(bytes, 3);
    uint8_t* grown = key.Resize(6);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(BytesOfKey(key), Bytes({1, 2, 3, 0, 0, 0}));
    grown[5] = 9;
    key.Resize(2);
    EXPECT_EQ(BytesOfKey(key), Bytes({1, 2}));
    key.Resize(4);
    EXPECT_EQ(BytesOfKey(key), Bytes({1, 2, 0, 0})) << "bytes cut off are not brought back";
    EXPECT_EQ(key.Resize(0), nullptr);
    EXPECT_EQ(key.GetLength(), 0u);

    const Key a(bytes, 3);
    Key b(a);
    EXPECT_TRUE(a == b);
    EXPECT_EQ(b.GetRefCount(), 1) << "a copy is a new object";
    b.Resize(3)[2] = 4;
    EXPECT_TRUE(a != b);
    b = a;
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(Key(bytes, 2) != a);
    EXPECT_TRUE(Key() == Key(String("")));
    b.Clear();
    EXPECT_EQ(b.GetLength(), 0u);
    EXPECT_EQ(BytesOfKey(a), Bytes({1, 2, 3}));
}
}  // namespace
