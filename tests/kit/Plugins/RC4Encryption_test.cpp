// RC4 as the payload cipher: the published keystream, a keystream that restarts per buffer,
// key lengths, the payload key setting, the in-place and two-buffer forms, the base's in-place
// form over a work buffer, the error text, and one object shared by threads.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "PluginTestSupport.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Plugins/Key.h"
#include "kit/Plugins/RC4Encryption.h"

namespace
{
using Ostrel::Buffer;
using Ostrel::Key;
using Ostrel::RC4Encryption;
using pluginTest::Bytes;
using pluginTest::BytesOf;
using pluginTest::Fill;

Bytes Encrypted(RC4Encryption& rc4, const Bytes& plain)
{
    Buffer buffer;
    Fill(buffer, plain);
    EXPECT_EQ(rc4.Encrypt(buffer), 0);
    return BytesOf(buffer);
}

Key KeyOf(const Bytes& bytes)
{
    return Key(bytes.data(), uint32_t(bytes.size()));
}

// Puts the payload key setting back when the test ends.
class PayloadKeyScope
{
public:
    PayloadKeyScope() { m_length = RC4Encryption::PayloadKey.GetValue(m_saved); }
    ~PayloadKeyScope()
    {
        m_saved[m_length] = 0;
        RC4Encryption::PayloadKey.SetValue(reinterpret_cast<const char*>(m_saved));
    }

private:
    uint8_t m_saved[Ostrel::SystemTextSetting::MaxLength + 1] = {};
    uint32_t m_length = 0;
};

TEST(KitRC4Encryption, ThePublishedKeystreamRestartedForEveryBuffer)
{
    RC4Encryption rc4;
    ASSERT_TRUE(rc4.SetKey(KeyOf({1, 2, 3, 4, 5})));
    // RFC 6229, the 40-bit key 0x0102030405: the keystream's first 16 bytes.
    EXPECT_EQ(pluginTest::Hex(Encrypted(rc4, Bytes(16, 0))), "b2396305f03dc027ccc3524a0a1118a8");
    const Bytes plain = pluginTest::TextBytes("two equal payloads, one after the other");
    const Bytes first = Encrypted(rc4, plain);
    EXPECT_NE(first, plain);
    EXPECT_EQ(Encrypted(rc4, plain), first) << "each buffer decrypts on its own";
    Buffer buffer;
    Fill(buffer, first);
    EXPECT_EQ(rc4.Decrypt(buffer), 0);
    EXPECT_EQ(BytesOf(buffer), plain);

    // The raw-memory forms are the same transformation.
    Bytes raw = plain;
    rc4.EncryptBytes(raw.data(), uint32_t(raw.size()));
    EXPECT_EQ(raw, first);
    rc4.DecryptBytes(raw.data(), uint32_t(raw.size()));
    EXPECT_EQ(raw, plain);

    // An empty buffer comes back unchanged.
    Buffer empty;
    EXPECT_EQ(rc4.Encrypt(empty), 0);
    EXPECT_EQ(empty.GetLength(), 0u);
}

TEST(KitRC4Encryption, KeysOf5To64BytesAndTheOldKeyKeptOnARefusal)
{
    RC4Encryption rc4;
    const Bytes plain = pluginTest::TextBytes("payload");
    ASSERT_TRUE(rc4.SetKey(KeyOf(Bytes(5, 0x11))));
    const Bytes before = Encrypted(rc4, plain);
    struct Case
    {
        size_t length;
        bool accepted;
    };
    const Case cases[] = {{0, false}, {4, false}, {65, false}, {200, false}, {5, true}, {16, true}, {64, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        ASSERT_TRUE(rc4.SetKey(KeyOf(Bytes(5, 0x11))));
        EXPECT_EQ(rc4.SetKey(KeyOf(Bytes(c.length, 0x22))), c.accepted);
        if (c.accepted)
        {
            EXPECT_EQ(rc4.GetKey().GetLength(), c.length);
            EXPECT_NE(Encrypted(rc4, plain), before);
        }
        else
        {
            EXPECT_EQ(rc4.GetKey().GetLength(), 5u);
            EXPECT_EQ(Encrypted(rc4, plain), before) << "the old schedule stays in force";
        }
    }
}

TEST(KitRC4Encryption, ANewObjectTakesThePayloadKeySetting)
{
    PayloadKeyScope restore;
    uint8_t value[Ostrel::SystemTextSetting::MaxLength];
    const uint32_t length = RC4Encryption::PayloadKey.GetValue(value);
    ASSERT_EQ(length, 5u);
    for (uint32_t i = 0; i < length; ++i)
        EXPECT_TRUE(value[i] > 0x20 && value[i] < 0x7F) << "printable";
    EXPECT_EQ(Ostrel::SystemTextSetting::Find("PayloadKey"), &RC4Encryption::PayloadKey);

    const Bytes plain = pluginTest::TextBytes("secure stream payload");
    RC4Encryption byDefault;
    EXPECT_EQ(byDefault.GetKey(), Key(value, length));
    const Bytes underDefault = Encrypted(byDefault, plain);

    // A key out of bounds is refused by the setting itself.
    EXPECT_FALSE(RC4Encryption::PayloadKey.SetValue("abcd"));
    EXPECT_FALSE(RC4Encryption::PayloadKey.SetValue(std::string(65, 'k').c_str()));
    ASSERT_TRUE(RC4Encryption::PayloadKey.SetValue("another payload key"));
    RC4Encryption byOther;
    EXPECT_EQ(byOther.GetKey().GetLength(), 19u);
    EXPECT_NE(Encrypted(byOther, plain), underDefault);
    EXPECT_EQ(Encrypted(byDefault, plain), underDefault) << "an object made before keeps its key";
}

// An encryption whose two-buffer forms write a mark or fail, to watch the base's in-place forms.
class MarkingEncryption : public Ostrel::EncryptionAlgorithm
{
public:
    MarkingEncryption() : EncryptionAlgorithm(1, 8) {}
    int Encrypt(const Buffer& in, Buffer& out) override { return Mark(in, out, 'E'); }
    int Decrypt(const Buffer& in, Buffer& out) override { return Mark(in, out, 'D'); }
    using EncryptionAlgorithm::Decrypt;
    using EncryptionAlgorithm::Encrypt;
    int result = 0;

private:
    int Mark(const Buffer& in, Buffer& out, char mark)
    {
        out.Assign(in);
        out.WriteAt(&mark, 1, -1);
        return result;
    }
};

TEST(KitRC4Encryption, TwoBufferFormsAndTheBasesInPlaceForms)
{
    RC4Encryption rc4;
    const Bytes plain = pluginTest::TextBytes("from one buffer into another");
    Buffer in, out;
    Fill(in, plain);
    EXPECT_EQ(rc4.Encrypt(in, out), 0);
    EXPECT_EQ(BytesOf(in), plain);
    EXPECT_EQ(BytesOf(out), Encrypted(rc4, plain));
    Buffer back;
    EXPECT_EQ(rc4.Decrypt(out, back), 0);
    EXPECT_EQ(BytesOf(back), plain);

    MarkingEncryption marking;
    Buffer buffer;
    Fill(buffer, {1, 2});
    EXPECT_EQ(marking.Encrypt(buffer), 0);
    EXPECT_EQ(BytesOf(buffer), Bytes({1, 2, 'E'}));
    EXPECT_EQ(marking.Decrypt(buffer), 0);
    EXPECT_EQ(BytesOf(buffer), Bytes({1, 2, 'E', 'D'}));
    marking.result = 3;
    EXPECT_EQ(marking.Encrypt(buffer), 3);
    EXPECT_EQ(BytesOf(buffer), Bytes({1, 2, 'E', 'D'})) << "a failure leaves the buffer";
}

TEST(KitRC4Encryption, TheErrorTextNeedsMoreThan16Bytes)
{
    RC4Encryption rc4;
    char text[32];
    memset(text, 'x', sizeof(text));
    EXPECT_FALSE(rc4.GetErrorDescription(text, 16));
    EXPECT_EQ(text[0], 'x');
    EXPECT_TRUE(rc4.GetErrorDescription(text, 17));
    EXPECT_STREQ(text, "Encryption Error");
    EXPECT_EQ(text[17], 'x');
}

TEST(KitRC4Encryption, OneObjectSharedByFourThreads)
{
    RC4Encryption rc4;
    const Bytes plain = pluginTest::NoiseBytes(963, 3);
    const Bytes expected = Encrypted(rc4, plain);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&] {
            for (int i = 0; i < 300; ++i)
            {
                if (Encrypted(rc4, plain) != expected)
                    ++wrong;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}
}  // namespace
