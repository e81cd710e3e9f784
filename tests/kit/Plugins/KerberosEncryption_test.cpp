// The login's blob encryption: RC4 then HMAC-MD5 of the ciphertext, checked against bare Nettle
// on the same bytes; blobs that must not open (short, any byte changed, another key); the empty
// plain text; key lengths each part takes or refuses; the keyed one-off form.

#include <gtest/gtest.h>

#include <nettle/arcfour.h>
#include <nettle/hmac.h>

#include "PluginTestSupport.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Plugins/KerberosEncryption.h"
#include "kit/Plugins/Key.h"

namespace
{
using Ostrel::Buffer;
using Ostrel::KerberosEncryption;
using Ostrel::Key;
using pluginTest::Bytes;
using pluginTest::BytesOf;
using pluginTest::Fill;

Key BlobKeyOf(const Bytes& bytes)
{
    return Key(bytes.data(), uint32_t(bytes.size()));
}

// RC4 from the keystream's start, then HMAC-MD5 of the ciphertext: the blob by hand.
Bytes NettleBlob(const Bytes& key, const Bytes& plain)
{
    Bytes blob(plain.size());
    arcfour_ctx rc4;
    arcfour_set_key(&rc4, key.size(), key.data());
    if (!plain.empty())
        arcfour_crypt(&rc4, plain.size(), blob.data(), plain.data());
    hmac_md5_ctx mac;
    hmac_md5_set_key(&mac, key.size(), key.data());
    hmac_md5_update(&mac, blob.size(), blob.data());
    uint8_t digest[MD5_DIGEST_SIZE];
    hmac_md5_digest(&mac, sizeof(digest), digest);
    blob.insert(blob.end(), digest, digest + sizeof(digest));
    return blob;
}

TEST(KitKerberosBlob, MatchesBareNettleAndOpensBack)
{
    const Bytes key = pluginTest::NoiseBytes(16, 7);
    for (const size_t length : {size_t(0), size_t(1), size_t(12), size_t(20), size_t(48), size_t(1500)})
    {
        SCOPED_TRACE(length);
        const Bytes plain = pluginTest::NoiseBytes(length, uint32_t(length) + 1);
        KerberosEncryption kerberos;
        ASSERT_TRUE(kerberos.SetKey(BlobKeyOf(key)));
        Buffer in;
        Fill(in, plain);
        Buffer blob;
        ASSERT_TRUE(kerberos.Encrypt(in, blob));
        EXPECT_EQ(BytesOf(blob), NettleBlob(key, plain));
        Buffer out;
        ASSERT_TRUE(kerberos.Decrypt(blob, out));
        EXPECT_EQ(BytesOf(out), plain);
        // The one-off keyed form writes and reads the same bytes.
        Buffer keyed;
        ASSERT_TRUE(KerberosEncryption::Encrypt(in, keyed, BlobKeyOf(key)));
        EXPECT_EQ(BytesOf(keyed), BytesOf(blob));
        Buffer keyedOut;
        ASSERT_TRUE(KerberosEncryption::Decrypt(keyed, keyedOut, BlobKeyOf(key)));
        EXPECT_EQ(BytesOf(keyedOut), plain);
    }
}

TEST(KitKerberosBlob, BlobsThatMustNotOpen)
{
    const Bytes key = pluginTest::NoiseBytes(16, 3);
    const Bytes good = NettleBlob(key, pluginTest::NoiseBytes(20, 4));
    KerberosEncryption kerberos;
    ASSERT_TRUE(kerberos.SetKey(BlobKeyOf(key)));
    // Every single changed byte, ciphertext or checksum, fails.
    for (size_t i = 0; i < good.size(); ++i)
    {
        Bytes changed = good;
        changed[i] ^= 0x01;
        Buffer blob;
        Fill(blob, changed);
        Buffer out;
        Fill(out, {0xAA});
        EXPECT_FALSE(kerberos.Decrypt(blob, out)) << "byte " << i;
        EXPECT_EQ(BytesOf(out), Bytes({0xAA})) << "a refused blob leaves the output alone";
    }
    // Shorter than a checksum, or cut anywhere.
    for (const size_t length : {size_t(0), size_t(1), size_t(15), size_t(35)})
    {
        Buffer blob;
        Fill(blob, Bytes(good.begin(), good.begin() + long(length)));
        Buffer out;
        EXPECT_FALSE(kerberos.Decrypt(blob, out)) << length;
    }
    // Another key.
    KerberosEncryption other;
    ASSERT_TRUE(other.SetKey(BlobKeyOf(pluginTest::NoiseBytes(16, 99))));
    Buffer blob;
    Fill(blob, good);
    Buffer out;
    EXPECT_FALSE(other.Decrypt(blob, out));
    EXPECT_FALSE(KerberosEncryption::Decrypt(blob, out, BlobKeyOf(pluginTest::NoiseBytes(16, 99))));
}

TEST(KitKerberosBlob, AChecksumAloneOpensToEmpty)
{
    const Bytes key = pluginTest::NoiseBytes(16, 5);
    const Bytes checksumOnly = NettleBlob(key, {});
    ASSERT_EQ(checksumOnly.size(), 16u);
    KerberosEncryption kerberos;
    ASSERT_TRUE(kerberos.SetKey(BlobKeyOf(key)));
    Buffer blob;
    Fill(blob, checksumOnly);
    Buffer out;
    Fill(out, {1, 2, 3});
    ASSERT_TRUE(kerberos.Decrypt(blob, out));
    EXPECT_EQ(out.GetLength(), 0u);
}

TEST(KitKerberosBlob, KeyLengths)
{
    struct Case
    {
        size_t length;
        bool accepted;
    };
    // The checksum part decides: 8 to 64 bytes. A 6-byte key is refused although RC4 takes it.
    const Case cases[] = {{0, false}, {6, false}, {7, false}, {8, true}, {16, true}, {64, true}, {65, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        const Key key = BlobKeyOf(pluginTest::NoiseBytes(c.length, 11));
        KerberosEncryption kerberos;
        EXPECT_EQ(kerberos.SetKey(key), c.accepted);
        Buffer plain;
        Fill(plain, {1, 2, 3});
        Buffer blob;
        EXPECT_EQ(KerberosEncryption::Encrypt(plain, blob, key), c.accepted);
    }
    // Without any key nothing is sealed or opened.
    KerberosEncryption unkeyed;
    Buffer plain;
    Fill(plain, {1, 2, 3});
    Buffer blob;
    EXPECT_FALSE(unkeyed.Encrypt(plain, blob));
}
}  // namespace
